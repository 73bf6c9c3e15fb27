// The main menu scene: the cached static layers (backdrop, "etail" picture, title frame, ring
// mark), the looping clips behind the three large entries, the eight labels and the version line.
#include "main_menu.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app.hpp"
#include "core/pixel_math.hpp"
#include "core/utf8.hpp"
#include "input_dispatch.hpp"

namespace qm_view {

namespace menu = vornakel::menu;
using vornakel::round_i32;

namespace {

// Colours are written 0xRRGGBB, the same layout that draw_ring and draw_label_mask take apart with
// shifts of 16, 8 and 0.
constexpr std::uint32_t LABEL_GREEN = 0x66E335;
constexpr std::uint32_t LABEL_HOVERED = 0xC4FF7C;
constexpr std::uint32_t FIRST_LETTER = 0xD0FF83;
constexpr std::uint32_t LABEL_INACTIVE = 0x2D6E2D;
constexpr std::uint32_t FIRST_INACTIVE = 0x556E55;
constexpr std::uint32_t VERSION_BLUE = 0xC6DAFF;
constexpr std::uint32_t SQUARE_FILL = 0x060303;
constexpr std::uint32_t SQUARE_LINE = 0x961919;

// Indexes into App's fonts, whose slots may be empty. Without the label font the entries are
// measured with the fallback; without the version font the version line is left out.
constexpr std::size_t VERSION_FONT = 6;
constexpr std::size_t LABEL_FONT = 5;
constexpr std::size_t FALLBACK_FONT = 0;

// Presence is what counts: a variable set to "0" or to nothing is still set.
bool env_set(const char* name) { return std::getenv(name) != nullptr; }

// Limits a 64-bit sum to the 32-bit range instead of letting it wrap: 3000000000 becomes
// 2147483647.
std::int32_t sat(std::int64_t v) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)); }

// The first control with the id, searched in list order.
const vornakel::UiControl* glumain_control(const vornakel::GlueArt& art, std::uint32_t id) {
    // Gives null both when the "glumain" layout is absent and when it has no such control, so
    // callers test one pointer.
    return art.glumain ? dispatch::control_with_id(*art.glumain, id) : nullptr;
}

// The ring mark above the title: a green ring that brightens from left to right.
void draw_ring(vornakel::Framebuffer& fb, const menu::FrameGeometry& g) {
    // Centre, radius and half thickness grow with the scene. At scale 3 with origin_x 0 the centre
    // is (1546.5, 507), the radius 28.5 and the half thickness 3.
    const float s = g.scale;
    const float px = static_cast<float>(g.origin_x) + 515.5f * s, py = 169.0f * s;
    const float r = 9.5f * s, f = s;
    // The box of pixels that can touch the ring, rounded outwards. The loops cut it to the frame,
    // so a ring partly or wholly outside writes nothing out of range.
    const auto y0 = static_cast<std::int64_t>(std::floor(py - r - f)), y1 = static_cast<std::int64_t>(std::ceil(py + r + f));
    const auto x0 = static_cast<std::int64_t>(std::floor(px - r - f)), x1 = static_cast<std::int64_t>(std::ceil(px + r + f));
    for (std::int64_t y = std::max<std::int64_t>(y0, 0); y <= std::min<std::int64_t>(y1, std::int64_t{fb.height} - 1); ++y)
        for (std::int64_t x = std::max<std::int64_t>(x0, 0); x <= std::min<std::int64_t>(x1, std::int64_t{fb.width} - 1);
             ++x) {
            // Distances are taken from the pixel's centre, hence the added 0.5.
            const float dx = static_cast<float>(x) + 0.5f - px, dy = static_cast<float>(y) + 0.5f - py;
            const float d = std::sqrt(dx * dx + dy * dy);
            const float v = std::clamp(1.0f - std::max(std::fabs(d - r) - f, 0.0f), 0.0f, 1.0f);
            // Keeps the band between the inner and outer edge; at scale 3 these are the distances
            // 25.5 to 31.5 from the centre.
            if (v <= 0.0f || d < r - f || d > r + f)
                continue;
            // Green runs from 70 at the left end of the circle to 250 at the right, with 160 at
            // the centre. The clamp holds the part of the band outside the radius at those ends,
            // and the lower bound of 1 keeps a tiny scale from dividing by almost nothing.
            const auto green = static_cast<std::uint32_t>(
                std::lround(std::clamp((static_cast<float>(x) + 0.5f - px + r) / std::max(2.0f * r, 1.0f), 0.0f, 1.0f) * 180.0f +
                            70.0f));
            const auto a = static_cast<std::uint32_t>(std::clamp<long>(std::lround(v * 255.0f), 0, 255));
            std::uint32_t& p = fb.pixels[static_cast<std::size_t>(y) * fb.width + static_cast<std::size_t>(x)];
            // The ring's own colour is (0, green, 4), so red is merely faded by the coverage while
            // green and blue are mixed with the old pixel.
            const std::uint32_t red = (p >> 16 & 0xFF) * (255 - a) / 255;
            const std::uint32_t grn = ((p >> 8 & 0xFF) * (255 - a) + green * a) / 255;
            const std::uint32_t blu = ((p & 0xFF) * (255 - a) + 4 * a) / 255;
            p = red << 16 | grn << 8 | blu;
        }
}

// The title frame pictures on their "glumain" controls, else the placeholder square.
void frame_art(const std::optional<vornakel::GlueArt>& glue_art, vornakel::Framebuffer& fb, std::int32_t inset) {
    // The inset is added in frame pixels and is not scaled. It moves the pictures and the
    // placeholder alike.
    const menu::FrameGeometry g = menu::frame_geometry(fb.width, fb.height);
    const float s = g.scale;
    const std::int64_t left = std::int64_t{g.origin_x} + inset;
    bool drawn = false;
    // Both pictures are drawn at a quarter of their pixel size, scaled with the scene.
    const auto place = [&](const vornakel::DdsImage& p, const vornakel::UiControl& c, std::int64_t dx) {
        // The control supplies just the position; the size comes from the picture. One 400 pixels
        // wide covers 300 pixels at scale 3. The extra dx is in unscaled pixels too.
        p.draw_scaled(fb, sat(left + round_i32(static_cast<float>(c.abs_rect.x) * s) + dx),
                      round_i32(static_cast<float>(c.abs_rect.y) * s), round_i32(static_cast<float>(p.width) * s * 0.25f),
                      round_i32(static_cast<float>(p.height) * s * 0.25f));
        drawn = true;
    };
    if (glue_art && glue_art->glumain) {
        // The background goes first because the overlay is drawn on top of it. Each needs both its
        // control and its picture, and one of them is enough to suppress the placeholder.
        if (const vornakel::UiControl* c = glumain_control(*glue_art, 22); c && glue_art->mainmenu_titleframe_bg)
            place(*glue_art->mainmenu_titleframe_bg, *c, -3);
        if (const vornakel::UiControl* c = glumain_control(*glue_art, 23); c && glue_art->mainmenu_titleframe_overlay)
            place(*glue_art->mainmenu_titleframe_overlay, *c, 0);
    }
    if (drawn)
        return;
    // The placeholder is a square of 205 scene units at (413, 66). At scale 3 with no origin or
    // inset that is 615 pixels at (1239, 198).
    const std::int32_t x = sat(left + round_i32(413.0f * s)), y = round_i32(66.0f * s), d = round_i32(205.0f * s);
    fb.rect(x, y, d, d, SQUARE_FILL);
    fb.rect_outline(x, y, d, d, SQUARE_LINE);
}

}  // namespace

// Further cases: "de" gives "DE", "KOKRX" gives "koKR", and an empty code stays empty.
std::string version_locale(std::string_view code) {
    const std::size_t n = std::min<std::size_t>(code.size(), 4);
    // The cast matters where char is signed: a byte such as 0xC3 would be negative there and pass
    // as ASCII.
    for (std::size_t i = 0; i < n; ++i)
        if (static_cast<unsigned char>(code[i]) >= 0x80)
            return std::string(code);  // splitting the bytes could cut a character
    // Plain ASCII mapping, so the result does not depend on the process locale as std::tolower
    // would.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    std::string out;
    if (code.size() < 4) {
        for (const char c : code)
            out.push_back(upper(c));
        return out;
    }
    // Indexing up to 3 is valid because shorter codes have already returned.
    out = {lower(code[0]), lower(code[1]), upper(code[2]), upper(code[3])};
    return out;
}

std::string version_text(std::string_view locale) { return fmt::format("1.8.4.10257 | {} | 64-bit", version_locale(locale)); }

void draw_label_mask(vornakel::Framebuffer& fb, std::int32_t box_x, const LabelMask& m) {
    // Widened to size_t before multiplying: two 16-bit sizes would be promoted to int, and 65535 x
    // 65535 overflows it.
    const std::size_t w = m.width, h = m.height;
    if (m.coverage.size() < w * h)
        return;
    for (std::size_t r = 0; r < h; ++r)
        for (std::size_t c = 0; c < w; ++c) {
            const std::uint32_t a = m.coverage[r * w + c];
            if (a == 0)
                continue;
            // Positions are summed in 64 bits and clipped pixel by pixel, so a mask may hang over
            // any edge of the frame.
            const std::int64_t x = std::int64_t{box_x} + m.x + static_cast<std::int64_t>(c);
            const std::int64_t y = std::int64_t{m.y} + static_cast<std::int64_t>(r);
            if (x < 0 || y < 0 || x >= fb.width || y >= fb.height)
                continue;
            // The split is measured from the box edge like m.x, not from the mask's first column:
            // with x 100 and split 120, column 20 is the first in the second colour. A split of 0
            // or less means one colour throughout.
            const bool second = m.split > 0 && std::int64_t{m.x} + static_cast<std::int64_t>(c) >= m.split;
            const auto& colour = second ? m.second : m.colour;
            std::uint32_t& p = fb.pixels[static_cast<std::size_t>(y) * fb.width + static_cast<std::size_t>(x)];
            std::uint32_t out = 0;
            for (int ch = 0; ch < 3; ++ch) {
                // Channels 0, 1 and 2 are red, green and blue at shifts 16, 8 and 0.
                const int shift = 16 - 8 * ch;
                const std::uint32_t old = p >> shift & 0xFF;
                // Coverage 128 over an old value of 100 with a colour value of 200 gives (100 x
                // 127 + 200 x 128) / 255 = 150, rounded down.
                out |= ((old * (255 - a) + std::uint32_t{colour[static_cast<std::size_t>(ch)]} * a) / 255) << shift;
            }
            p = out;
        }
}

void App::copy_menu_static(vornakel::Framebuffer& fb, bool with_ring) {
    note_call(fmt::format("copy_menu_static {}", with_ring));
    // The versions with and without the ring have separate slots, so switching between them does
    // not force a redraw.
    std::optional<vornakel::Framebuffer>& cache = menu_static[with_ring ? 1 : 0];
    // The frame size is the whole key. A change of glue_art or of VK_NO_TEXT does not refresh a
    // filled slot here; the slot has to be reset for that.
    if (!cache || cache->width != fb.width || cache->height != fb.height || cache->pixels.size() != fb.pixels.size()) {
        const menu::FrameGeometry g = menu::frame_geometry(fb.width, fb.height);
        // The layers are painted into a fresh buffer from back to front: backdrop, "etail"
        // picture, title frame, ring. The slot is replaced after the last one, so it never holds a
        // half-drawn scene.
        vornakel::Framebuffer b(fb.width, fb.height);
        draw_menu_backdrop_plain(b);
        if (glue_art && glue_art->mainmenu_etail)
            if (const vornakel::UiControl* c = glumain_control(*glue_art, 1))
                glue_art->mainmenu_etail->draw_scaled(b, g.scene_x(static_cast<float>(c->abs_rect.x)),
                                                      g.scene_y(static_cast<float>(c->abs_rect.y)),
                                                      g.scene_len(static_cast<float>(c->abs_rect.w)),
                                                      g.scene_len(static_cast<float>(c->abs_rect.h)));
        frame_art(glue_art, b, 0);
        // VK_NO_TEXT drops the ring along with the text.
        if (with_ring && !env_set("VK_NO_TEXT"))
            draw_ring(b, g);
        cache = std::move(b);
    }
    // A 0x0 frame has no pixel storage, and memcpy may not be given a null pointer.
    std::copy(cache->pixels.begin(), cache->pixels.end(), fb.pixels.begin());
}

// Paints the title frame straight into the given frame, bypassing the cache, so that it can be
// shifted by an inset.
void App::draw_menu_frame_art(vornakel::Framebuffer& fb, std::int32_t inset) {
    note_call(fmt::format("draw_menu_frame_art {}", inset));
    frame_art(glue_art, fb, inset);
}

void App::draw_menu_clips(vornakel::Framebuffer& fb) {
    note_call("draw_menu_clips");
    if (!menu_layers)
        return;
    const menu::FrameGeometry g = menu::frame_geometry(fb.width, fb.height);
    for (const MenuClipSlot& slot : MENU_CLIP_ORDER) {
        const std::size_t row = menu_clip_row(slot.entry, slot.hover);
        // The slot's row selects both the clip and its rectangle, so the two tables must keep the
        // same order.
        std::optional<vornakel::video::MenuClip>& clip = menu_layers->clips[row];
        if (!clip)
            continue;
        const vornakel::video::SharedRgbaFrame frame = clip->frame();  // hover clips keep running unseen
        // An empty main_hover equals no entry, which hides the hover clips. Idle clips are drawn
        // whether or not their entry is hovered.
        if (slot.hover && main_hover != slot.entry)
            continue;
        if (!frame)
            continue;
        const MenuClipRect& r = MENU_CLIP_RECTS[row];
        // Entry 1 while hovered uses row 3: base (78, 190) plus offset (-52, -2) puts the clip at
        // scene point (26, 188).
        const auto [bx, by] = menu_entry_base(slot.entry);
        const vornakel::ui::Rect rect{g.scene_x(bx + r.x), g.scene_y(by + r.y), g.scene_len(r.w), g.scene_len(r.h)};
        // MenuClip judges the opacity from its first frame, before handing that frame out.
        const bool opaque = !clip->has_alpha();
        vornakel::ui::draw_poster_rgba_additive(fb, {frame->rgba, frame->width, frame->height}, rect, opaque, 0.0f);
    }
}

void App::draw_menu_entries(vornakel::Framebuffer& fb, bool active) {
    note_call(fmt::format("draw_menu_entries {} {}", active, main_hover.has_value()));
    if (env_set("VK_NO_TEXT"))
        return;
    const menu::FrameGeometry g = menu::frame_geometry(fb.width, fb.height);
    const float s = g.scale;
    // An inactive menu shows no hover, whatever main_hover holds.
    const std::optional<std::uint64_t> hovered = active ? main_hover : std::nullopt;

    const char* masks = std::getenv("VK_TEXT_MASKS");
    // Masks replace the text at scene scale 3 alone. Hover masks are meant for entries 0 and 1, so
    // hovering a later entry falls through to drawn text.
    if (active && masks && std::string_view(masks) == "1" && !env_set("VK_RAW_RENDER") && !(hovered && *hovered > 1) &&
        std::fabs(s - 3.0f) < 0.01f) {
        // The index doubles as the entry number, which holds while MENU_ENTRIES lists entries 0 to
        // 7 in order.
        for (std::size_t i = 0; i < MENU_ENTRIES.size(); ++i) {
            const LabelMask* m = nullptr;
            if (hovered && *hovered == i && i < LABEL_HOVER_MASKS.size())
                m = &LABEL_HOVER_MASKS[i];
            else if (!(hovered && *hovered == i) && i < LABEL_MASKS.size())
                m = &LABEL_MASKS[i];
            if (m)
                draw_label_mask(fb, g.box_x, *m);
        }
        return;
    }

    const std::uint32_t first_colour = active ? FIRST_LETTER : FIRST_INACTIVE;
    // This font serves for measuring the first letter; when neither slot is filled, 8 scene units
    // per character are assumed.
    vornakel::text::UiFont* font =
        fonts[LABEL_FONT] ? &*fonts[LABEL_FONT] : (fonts[FALLBACK_FONT] ? &*fonts[FALLBACK_FONT] : nullptr);
    for (const MenuEntry& e : MENU_ENTRIES) {
        const std::string label = ui_text(e.key, e.fallback);
        // Centred entries store their middle: "Options" at 79 with width 75 starts at 41.5.
        const float left = e.centred ? e.x - e.width / 2.0f : e.x;
        // The length of the first character in bytes, so a multi-byte letter is not cut in two. An
        // empty label leaves it 0 and both parts empty.
        std::size_t first_len = 0;
        if (!label.empty())
            (void)vornakel::utf8_next(label, first_len);
        const std::string_view first = std::string_view(label).substr(0, first_len);
        const std::string_view rest = std::string_view(label).substr(first.size());
        const std::uint32_t colour = !active ? LABEL_INACTIVE : (hovered == e.entry ? LABEL_HOVERED : LABEL_GREEN);
        draw_hd_text(fb, first, false, g.origin_x, left, e.y, 1.0f, 16.0f, s, first_colour, true);
        // Measured in pixels, then divided by the scale because the layout is in scene units: 30
        // pixels at scale 3 move the rest of the label by 10.
        const float first_w = font ? static_cast<float>(font->measure_scaled(first, std::max(16.0f * s, 7.0f), 0.0f)) / s
                                   : 8.0f * static_cast<float>(vornakel::utf8_count(first));
        // The rest gets what the first letter leaves of the entry's width, but at least 1 unit, so
        // a wide letter cannot make it zero or negative.
        if (!rest.empty())
            draw_hd_text(fb, rest, false, g.origin_x, left + first_w, e.y, std::max(e.width - first_w, 1.0f), 16.0f, s,
                         colour, true);
    }
}

void App::draw_menu_frame_text(vornakel::Framebuffer& fb) {
    note_call("draw_menu_frame_text");
    if (env_set("VK_NO_TEXT") || !fonts[VERSION_FONT])
        return;
    vornakel::text::UiFont& font = *fonts[VERSION_FONT];
    const menu::FrameGeometry g = menu::frame_geometry(fb.width, fb.height);
    const float s = g.scale;
    const std::string text = version_text(locale);
    const float z = 10.333333f * s;
    const std::int32_t w = font.measure_scaled(text, z, 0.0f);
    // Right-aligned: the measured width is subtracted from the right edge, so a longer locale
    // grows to the left. At scale 3 with origin_x 0 the edge is pixel 1903.
    const std::int32_t x = sat(std::int64_t{g.origin_x} + round_i32(634.33f * s) - w);
    const float y = static_cast<float>(std::int64_t{round_i32(469.0f * s)} + round_i32(0.67f * z));
    // The shadow is offset by one scene unit, but by no less than one pixel, so it stays visible
    // at small scales. It is drawn before the blue text, which must lie over it.
    const std::int32_t o = std::max(round_i32(s), 1);
    font.draw_at_scaled_xy_phase(fb, sat(std::int64_t{x} + o), 0.0f, y + static_cast<float>(o), text, z, 0x000000, 0.0f,
                                 1.0f, 1.0f, false);
    font.draw_at_scaled_xy_phase(fb, x, 0.0f, y, text, z, VERSION_BLUE, 0.0f, 1.0f, 1.0f, false);
}

}  // namespace qm_view

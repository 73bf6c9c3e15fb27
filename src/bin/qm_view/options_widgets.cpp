// The options screen's widget painters, its background plate and the plate's cached layer.
#include "options_widgets.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "app.hpp"
#include "core/pixel_math.hpp"
#include "menu.hpp"

namespace qm_view {

namespace ui = vornakel::ui;
using vornakel::Framebuffer;
using vornakel::text::UiFont;

namespace {

// Paints the option controls and the plate behind them by turning design measurements into pixel
// rectangles and passing those to the shared shape and text painters. Widgets work in frame pixels
// through an identity map and scale their offsets by the caller's factor; the plate works in
// reference units through a map built from the frame geometry. Text goes through opt_text and
// opt_text_width, which must agree on size and spacing for labels to line up. The widget painters
// keep no state and paint back to front, so call order decides what covers what. Only
// App::draw_options_background keeps something between frames: one composed plate, rebuilt when
// its key changes.
constexpr ui::LayoutMap PIXELS{0, 1, 1};
// Letter spacing as a share of the text size. Measuring and drawing both use it; if they differed,
// right-aligned texts, button labels and info disks would drift from their measured places.
constexpr float SPACING = 0.00125f;

// A filled rounded rectangle (a disk when the radius is half its side) in pixels.
void fill_shape(Framebuffer& fb, ui::RectF r, std::uint32_t colour, float radius) {
    ui::web_band(fb, PIXELS, r, colour, {}, radius, 0, 1);
}

// An outline of the given width. The width must be above 0, because 0 is how fill_shape asks for a
// solid shape.
void ring_shape(Framebuffer& fb, ui::RectF r, std::uint32_t colour, float radius, float width) {
    ui::web_band(fb, PIXELS, r, colour, {}, radius, width, 1);
}

ui::RectF around(float cx, float cy, float half) { return {cx - half, cy - half, cx + half, cy + half}; }

// A filled disk with a "?" centred on it.
void info_glyph_disk(Framebuffer& fb, UiFont& font, float cx, float cy, float radius, float glyph_size,
                     std::uint32_t colour) {
    fill_shape(fb, around(cx, cy, radius), colour, radius);
    const float w = UiFont::measure_web(font.data(), "?", glyph_size, 0);
    // Drawn with spacing 0, as measured, so half the width centres it. The baseline lies 0.36 of
    // the glyph size below the centre, which balances the height of the mark around cy.
    font.draw_web(fb, "?", OPT_INFO_GLYPH, OPT_INFO_GLYPH, cx - w / 2.0f, cy + 0.36f * glyph_size, glyph_size, 0);
}

}  // namespace

// Alternates between skipping blanks and taking a run of non-blanks, so repeated, leading and
// trailing blanks give no empty words: "  ab c " gives "ab" and "c". The results are views into
// the argument, whose characters must outlive them.
std::vector<std::string_view> blank_words(std::string_view text) {
    // Compares against fixed ASCII values, so the bytes of a multi-byte UTF-8 character, negative
    // where char is signed, never count as blank.
    const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    std::vector<std::string_view> words;
    std::size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && blank(text[pos]))
            ++pos;
        std::size_t end = pos;
        while (end < text.size() && !blank(text[end]))
            ++end;
        // False only when trailing blanks ran to the end of the text.
        if (end > pos)
            words.push_back(text.substr(pos, end - pos));
        pos = end;
    }
    return words;
}

// Picks one of three fixed sizes from the request at scale 1, then scales it back up. With k = 2,
// a request of 40 becomes 20, falls in the first tier and gives size 41.4 and baseline 28.5; a
// request of 60 becomes 30 and gives 59.8 and 41.
TierSize size_tier(float requested, float k) {
    // The floor only keeps the division defined for a zero or tiny k; the results are still
    // multiplied by k itself.
    const float r = requested / std::max(k, 0.01f);
    if (r < 21.5f)
        return {20.7f * k, 14.25f * k};
    if (r < 27.0f)
        return {23.8f * k, 15.4f * k};
    return {29.9f * k, 20.5f * k};
}

void opt_text(Framebuffer& fb, UiFont* font, std::string_view text, float x, float baseline, float size,
              std::uint32_t first, std::uint32_t rest) {
    if (font) {
        font->draw_web(fb, text, first, rest, x, baseline, size, SPACING * size);
        return;
    }
    // Bitmap glyphs scale in whole steps: size 23.8 gives 2.975, so 3, and a size of 3 rounds to 0
    // and is raised to 1. This path takes a top edge rather than a baseline, hence the shift up.
    const std::int32_t scale = std::max(vornakel::round_i32(size / 8.0f), 1);
    fb.text(vornakel::round_i32(x), vornakel::round_i32(baseline - 0.67f * size), text, first, scale);
}

float opt_text_width(const UiFont* font, std::string_view text, float size) {
    return font ? UiFont::measure_web(font->data(), text, size, SPACING * size) : 0.0f;
}

void opt_checkbox(Framebuffer& fb, UiFont* font, std::int32_t x, std::int32_t y, std::int32_t size,
                  std::string_view label, CheckboxLook look) {
    // The offsets below are measured on a 29 pixel box, so h is 1 at that size. There the ring
    // runs from x - 0.3 to x + 29.6, slightly outside the nominal square, and the label starts at
    // x + 41.875.
    const float h = static_cast<float>(size) / 29.0f;
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    const ui::RectF box{fx - 0.3f * h, fy - 0.5f * h, fx - 0.3f * h + 29.9f * h, fy - 0.5f * h + 30.0f * h};
    ring_shape(fb, box, look.enabled ? OPT_RING : OPT_RING_OFF, 5.0f * h, 2.9f * h);
    if (look.checked) {
        // The mark is centred on the ring's rectangle, not on the nominal square, so the two stay
        // concentric.
        const float cx = (box.x0 + box.x1) / 2.0f, cy = (box.y0 + box.y1) / 2.0f;
        ui::soft_box(fb, around(cx, cy, 7.45f * h), look.enabled ? OPT_MARK : OPT_MARK_OFF, 0, 3.7f * h);
    }
    // white_label wins over enabled, and the info disk takes the same colour.
    const std::uint32_t colour = look.white_label ? OPT_WHITE : look.enabled ? OPT_LABEL : OPT_LABEL_OFF;
    const float lx = fx + static_cast<float>(size) + std::round(13.0f * h) - 0.125f * h;
    const float size_px = 23.8f * h;
    opt_text(fb, font, label, lx, fy + 23.375f * h, size_px, colour, colour);
    // The disk's place depends on the measured label width, which is 0 without a font, and its "?"
    // needs the font too. The glyph is held at 6 pixels or more, which takes effect for boxes
    // smaller than about 12 pixels.
    if (look.info && font) {
        const float w = opt_text_width(font, label, size_px);
        info_glyph_disk(fb, *font, lx + w + 13.44f * h, fy + 8.5f * h, 9.0f * h, std::max(0.62f * size_px, 6.0f),
                        colour);
    }
}

// The circle's size and the text metrics come from s alone; size only moves the label, so the two
// must be chosen together.
void opt_radio(Framebuffer& fb, UiFont* font, std::int32_t x, std::int32_t y, std::int32_t size, bool selected,
               float s, std::string_view label) {
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    const float cx = fx + 17.55f * s, cy = fy + 18.15f * s;
    // The radius equals half the side, which turns the rounded rectangle into a circle.
    ring_shape(fb, around(cx, cy, 17.85f * s), OPT_RING, 17.85f * s, 2.7f * s);
    if (selected)
        ui::soft_box(fb, around(cx, cy, 8.8f * s), OPT_MARK, 8.8f * s, 4.3f * s);
    const std::uint32_t colour = selected ? OPT_SELECTED : OPT_LABEL;
    opt_text(fb, font, label, fx + static_cast<float>(size) + 14.5f * s, fy + 25.75f * s, 23.75f * s, colour, colour);
}

void opt_dropdown(Framebuffer& fb, UiFont* font, std::int32_t x, std::int32_t width, std::string_view text,
                  std::int32_t y, float f, bool enabled) {
    const float fx = static_cast<float>(x), fy = static_cast<float>(y), fw = static_cast<float>(width);
    if (enabled) {
        ring_shape(fb, {fx - 0.4f * f, fy, fx + fw + 0.5f * f, fy + 45.0f * f}, OPT_RING, 7.0f * f, 3.0f * f);
        // The arrow: a downward triangle, 4 x 4 samples a pixel, its colour by pixel row.
        const float c = fx + fw + 0.5f * f - 25.9f * f;
        // The triangle's flat side is at top, with half its width on either side of c, and its tip
        // is height lower.
        const float top = fy + 16.5f * f, height = 15.6f * f, half = 15.9f * f;
        // Rows and columns are cut to the frame here, because the loop writes to the pixel array
        // directly. A box partly or wholly outside the frame just gives shorter or empty ranges.
        const std::int64_t r0 = std::max<std::int64_t>(vornakel::floor_i32(top), 0);
        const std::int64_t r1 = std::min<std::int64_t>(vornakel::ceil_i32(top + height), fb.height);
        const std::int64_t c0 = std::max<std::int64_t>(vornakel::floor_i32(c - half), 0);
        const std::int64_t c1 = std::min<std::int64_t>(vornakel::ceil_i32(c + half), fb.width);
        // The height test skips the arrow at a zero or negative scale, where the divisions by
        // height would have no meaning.
        for (std::int64_t py = r0; py < r1 && height > 0; ++py) {
            // The row's position is taken at its pixel centre and clamped, since the first and
            // last rows may reach beyond the triangle. The colour runs from (111, 104, 9) at the
            // top to (196, 198, 14) at the tip.
            const float t = std::clamp((static_cast<float>(py) + 0.5f - top) / height, 0.0f, 1.0f);
            const std::uint32_t colour = (vornakel::round_u32(111 + 85 * t) << 16) |
                                         (vornakel::round_u32(104 + 94 * t) << 8) | vornakel::round_u32(9 + 5 * t);
            for (std::int64_t px = c0; px < c1; ++px) {
                std::uint32_t covered = 0;
                for (float sy : {0.125f, 0.375f, 0.625f, 0.875f}) {
                    const float yy = static_cast<float>(py) + sy;
                    if (yy < top || yy >= top + height)
                        continue;
                    // Half the triangle's width at this sample row: all of it at the top, 0 at the
                    // tip. At f = 1, 7.8 pixels down, it is 7.95.
                    const float reach = half * (1.0f - (yy - top) / height);
                    for (float sx : {0.125f, 0.375f, 0.625f, 0.875f})
                        covered += std::abs(static_cast<float>(px) + sx - c) < reach ? 1u : 0u;
                }
                if (covered > 0) {
                    std::uint32_t& p = fb.pixels[static_cast<std::size_t>(py) * fb.width + static_cast<std::size_t>(px)];
                    // The share of the 16 samples inside becomes the blend weight: 4 hits give
                    // 63.75, rounded to 64, and 16 give the full 255. This smooths the slanted
                    // edges.
                    p = vornakel::render::blend(p, colour, vornakel::round_byte(static_cast<float>(covered) / 16.0f * 255.0f));
                }
            }
        }
    } else {
        ring_shape(fb, {fx - 0.36f * f, fy, fx + fw + 0.6f * f, fy + 45.0f * f}, OPT_RING_OFF, 8.0f * f, 3.0f * f);
    }
    const std::uint32_t colour = enabled ? OPT_DROP_TEXT : OPT_LABEL_OFF;
    opt_text(fb, font, text, fx + 8.75f * f, fy + 30.0f * f, 23.8f * f, colour, colour);
}

std::uint32_t slider_knob_tick(float value, std::uint32_t ticks) {
    // With 0 ticks, ticks - 1 would wrap round to a huge unsigned number; with 1 the knob has only
    // tick 0.
    if (ticks < 2)
        return 0;
    // NaN is replaced first because std::clamp passes it through. For 7 ticks, a value of 0.6 then
    // gives 3.6 and so tick 4.
    const float v = std::clamp(std::isnan(value) ? 0.0f : value, 0.0f, 1.0f);
    // The upper limit matters for very large counts, where turning ticks - 1 into a float can
    // round it up past the last index.
    return std::min(vornakel::round_u32(v * static_cast<float>(ticks - 1)), ticks - 1);
}

float slider_tick_x(const SliderLook& look, std::uint32_t j) {
    // The end ticks are inset from the track's ends by about the knob's radius of 18 f, so the
    // knob stays roughly within the track. With x0 = 100, x1 = 500, f = 1 and 7 ticks, they sit at
    // 118.4 and 482.55, and tick 3 at 300.475.
    const float a = look.x0 + 18.4f * look.f, b = look.x1 - 17.45f * look.f;
    if (look.ticks < 2)
        return a;
    return a + static_cast<float>(j) * (b - a) / static_cast<float>(look.ticks - 1);
}

// Paints the track first, then the ticks over it, then the knob, whose larger disk hides the tick
// it sits on. Shapes scale with look.f, while the end texts use look.g and k, so the two can be
// sized separately.
void opt_slider_look(Framebuffer& fb, UiFont* font, const SliderLook& look, std::string_view left,
                     std::string_view right, float k) {
    const auto [ring, disk, dot, text] = look.colours;
    // Half a pixel down puts the line at the centre of pixel row y.
    const float f = look.f, line = look.y + 0.5f;
    fill_shape(fb, {look.x0 - 0.4f, line - 3.0f * f, look.x1 + 0.5f, line + 3.0f * f}, ring, 3.0f * f);
    for (std::uint32_t j = 0; j < look.ticks; ++j) {
        const float px = slider_tick_x(look, j);
        fill_shape(fb, around(px, line, 12.0f * f), disk, 12.0f * f);
        ring_shape(fb, around(px, line, 12.0f * f), ring, 12.0f * f, 3.0f * f);
    }
    // With no ticks there is no place for a knob, and only the track and the end texts appear.
    if (look.ticks > 0) {
        const float px = slider_tick_x(look, slider_knob_tick(look.value, look.ticks));
        fill_shape(fb, around(px, line, 18.0f * f), disk, 18.0f * f);
        ring_shape(fb, around(px, line, 18.0f * f), ring, 18.0f * f, 3.0f * f);
        ui::soft_box(fb, around(px, line, 8.5f * f), dot, 8.5f * f, 4.0f * f);
    }
    const TierSize t = size_tier(look.g, k);
    opt_text(fb, font, left, look.x0 - 0.375f * k, look.text_y + t.baseline, t.size, text, text);
    opt_text_right(fb, font, look.x1, look.text_y, right, look.g, text, k);
}

void opt_text_right(Framebuffer& fb, UiFont* font, float right_x, float y, std::string_view text, float g,
                    std::uint32_t colour, float k) {
    const TierSize t = size_tier(g, k);
    // Measured at the tier's size, not at g, because the tier's size is what gets drawn.
    const float w = opt_text_width(font, text, t.size);
    opt_text(fb, font, text, right_x - w + 0.4f * k, y + t.baseline, t.size, colour, colour);
}

void opt_info_disk(Framebuffer& fb, UiFont* font, float cx, float cy, float k, std::uint32_t colour) {
    if (!font)
        return;
    info_glyph_disk(fb, *font, cx, cy, 9.0f * k, std::max(0.62f * 23.5f * k, 6.0f), colour);
}

// The field has one look, with the disabled ring colour and grey text. The text is neither
// measured nor cut, so a long one can run past the right edge.
void opt_apm_field(Framebuffer& fb, UiFont* font, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                   float s, std::string_view text) {
    const float fx0 = static_cast<float>(x0), fy0 = static_cast<float>(y0);
    ring_shape(fb, {fx0 - 0.58f * s, fy0, static_cast<float>(x1) + 0.48f * s, static_cast<float>(y1) - 0.17f * s},
               OPT_RING_OFF, 8.0f * s, 3.0f * s);
    opt_text(fb, font, text, fx0 + 10.0f * s, fy0 + 29.5f * s, 21.35f * s, 0xAAAAB0, 0xAAAAB0);
}

void opt_button(Framebuffer& fb, UiFont* font, ui::Rect outer, ui::Rect inner, float k, std::string_view label) {
    // The translucent backing, 204 of 255 or 80 percent, goes down first so that both outlines
    // stay at full strength on top of it.
    ui::rounded_fill_alpha(fb, outer.x, outer.y, outer.w, outer.h, 10.0f * k, 204);
    ui::rounded_band(fb, outer.x, outer.y, outer.w, outer.h, 0, 10.0f * k, 5, OPT_RIM);
    ui::rounded_band(fb, inner.x, inner.y, inner.w, inner.h, 0, 4.0f * k, 3, OPT_RING);
    // Returning here leaves a framed button without a label; the bitmap fallback of opt_text is
    // not used.
    if (!font)
        return;
    const float size = 30.0f * k;
    const float w = opt_text_width(font, label, size);
    // Centred on the outer rectangle, while the baseline is taken from the inner one.
    const float x = static_cast<float>(outer.x) + static_cast<float>(outer.w) / 2.0f - w / 2.0f + 0.35f * k;
    font->draw_web(fb, label, OPT_SELECTED, OPT_DROP_TEXT, x, static_cast<float>(inner.y) + 41.875f * k, size,
                   SPACING * size);
}

void draw_options_plate(Framebuffer& fb, ui::LayoutMap map, const std::array<float, 5>& tab_tops, std::uint8_t tab) {
    using R = ui::RectF;
    // An index past the last tab is treated as the last one, here and again in tab_rings; the two
    // must agree on which tab is open.
    const float T = tab_tops[std::min<std::size_t>(tab, 4)];
    const auto band = [&](R r, std::uint32_t colour, std::initializer_list<R> clips, float radius, float ring,
                          float opacity) {
        // The clips limit painting to the union of their rectangles, and an empty list leaves the
        // shape whole. The span only borrows the list for the length of the call.
        ui::web_band(fb, map, r, colour, std::span<const R>(clips.begin(), clips.size()), radius, ring, opacity);
    };
    // 1. The content panel darkened, right of the tab column.
    band({500, 172.4f, 2049.9f, 1152}, 0x000000, {R{841.9f, 0, 3000, 1500}}, 9.5f, 0, 0.902f);
    // 2. Black boxes behind the title and the tabs.
    const float box_alpha = 230.0f / 255.0f;
    band({513.1f, 172.4f, 841.9f, 355.5f}, 0x000000, {}, 4.5f, 0, box_alpha);
    for (float ti : tab_tops)
        band({513.1f, ti + 16.5f, 841.9f, ti + 103.5f}, 0x000000, {}, 4.5f, 0, box_alpha);
    // 3. The content frame without its left edge.
    band({520.8f, 180, 2042.25f, 1144.5f}, OPT_RING, {R{848.9f, 0, 3000, 190}, R{844.9f, 190, 3000, 1500}}, 10, 3, 1);
    // 4. The title frame, open toward the content.
    band({520.8f, 180, 851.9f, 348}, OPT_RING, {R{0, 0, 530, 400}, R{0, 180, 847.9f, 183.5f}, R{0, 344.5f, 847.9f, 400}},
         5, 3, 1);
    // The tabs' rings: every other tab whole, the current one open on its right toward the
    // content, then the strips of the vertical edge above and below that opening.
    struct TabRing {
        float top, bottom, right, open_right;  // offsets from a tab's top; right edges
        float clip_x, edge_x0, edge_x1;        // the current tab's ring left of clip_x, or of edge_x1 ...
        float open_top, open_bottom;           // ... above T + open_top and below T + open_bottom
        float strip_from, strip_to;            // the edge strips' outer ends
        std::uint32_t colour;
        float radius, ring;
    };
    // Draws the closed tabs as complete rings and the current one wider, with its right side
    // clipped away. For T = 438 the frame spans 462 to 534; its top and bottom edges run on to x =
    // 847.9, but between 465.5 and 530.5 nothing is drawn right of 844.5.
    const auto tab_rings = [&](const TabRing& r, float left) {
        for (std::size_t i = 0; i < tab_tops.size(); ++i)
            if (i != std::min<std::size_t>(tab, 4))
                band({left, tab_tops[i] + r.top, r.right, tab_tops[i] + r.bottom}, r.colour, {}, r.radius, r.ring, 1);
        band({left, T + r.top, r.open_right, T + r.bottom}, r.colour,
             {R{0, 0, r.clip_x, 2000}, R{0, 0, r.edge_x1, T + r.open_top}, R{0, T + r.open_bottom, r.edge_x1, 2000}},
             r.radius, r.ring, 1);
        // Handing the measurements back lets the call sit inside the argument list of edge_strips,
        // so the rings are painted before the strips and both use the same numbers.
        return r;
    };
    // Fills the vertical edge on both sides of the opening. For the frame with T = 438 that means
    // 349.5 to 466 and 536 to 1144.5. Each test drops a strip that would have no height or a
    // negative one.
    const auto edge_strips = [&](const TabRing& r, float gap_top, float gap_bottom) {
        if (T + gap_top > r.strip_from)
            band({r.edge_x0, r.strip_from, r.edge_x1, T + gap_top}, r.colour, {}, 0, 0, 1);
        if (T + gap_bottom < r.strip_to)
            band({r.edge_x0, T + gap_bottom, r.edge_x1, r.strip_to}, r.colour, {}, 0, 0, 1);
    };
    // 5. Tab frames; 6. the content frame's left edge around the opening.
    edge_strips(tab_rings({24, 96, 841.9f, 851.9f, 844.5f, 844.9f, 847.9f, 27.5f, 92.5f, 349.5f, 1144.5f, OPT_RING, 5, 3},
                          520.8f),
                28, 98);
    // 7. The outer rim: the panel, the title box, the tabs and the tab column's edge.
    band({513.1f, 172.4f, 2049.9f, 1152}, OPT_RIM, {R{530, 0, 3000, 177.5f}, R{837.2f, 177.5f, 3000, 1500}}, 9.5f,
         4.6f, 1);
    band({513.1f, 172.4f, 841.9f, 355.5f}, OPT_RIM, {R{0, 0, 530, 400}, R{0, 350.5f, 841.9f, 400}}, 4.5f, 4.6f, 1);
    // The rim starts at T + 16.5 and is 4.6 thick, so its inner edges fall at T + 21.1 and T +
    // 98.9. The opening and the strips use those same offsets, which makes them meet without a
    // gap; change them together.
    edge_strips(tab_rings({16.5f, 103.5f, 841.9f, 845.9f, 837.2f, 837.2f, 841.9f, 21.1f, 98.9f, 349.55f, 1152, OPT_RIM,
                           4.5f, 4.6f},
                          513.1f),
                21.1f, 98.9f);
}

void App::draw_options_background(Framebuffer& fb, std::uint8_t tab) {
    const vornakel::menu::FrameGeometry g = vornakel::menu::frame_geometry(fb.width, fb.height);
    // Clamped before the key is built, so out-of-range tabs share the last tab's layer instead of
    // forcing rebuilds.
    const std::uint8_t t = std::min<std::uint8_t>(tab, 4);
    // The key has to name whatever the plate's pixels depend on. The scale is left out because the
    // geometry is computed from the frame's width and height, which are in it. A new input to the
    // plate must be added here, or an outdated layer would be reused.
    const std::string key = fmt::format("{}x{} box {}+{} tab {}", fb.width, fb.height, g.box_x, g.box_w, t);
    // Only one layer is kept, so changing tab or frame size replaces it, and changing back builds
    // it again.
    if (!options_layer || options_layer->first != key) {
        const ui::LayoutMap map{static_cast<float>(g.box_x), g.ref_scale, g.ref_scale};
        Framebuffer black(fb.width, fb.height);
        draw_options_plate(black, map, OPTIONS_TAB_TOPS, t);
        // The same plate over a second backdrop shows how much of the background comes through.
        // The panel's black at 0.902 leaves white at about 25 of 255, so about a tenth of the
        // frame shows there, while an opaque ring looks the same on both. Both passes must use
        // identical arguments.
        Framebuffer white(fb.width, fb.height);
        std::fill(white.pixels.begin(), white.pixels.end(), 0xFFFFFFu);
        draw_options_plate(white, map, OPTIONS_TAB_TOPS, t);
        options_layer.emplace(key, ui::LayerCache(black, white.pixels));
        // Counts builds, not frames: it stays put while the key matches.
        ++options_plate_builds;
    }
    options_layer->second.apply(fb);
}

}  // namespace qm_view

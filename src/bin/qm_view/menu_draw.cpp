// The menu text and the glue widgets: localized strings by key with their fallbacks, labels in
// the UI fonts over scene units, the web-style faces over reference units, the classic button
// label and the classic list dialog.
#include "menu_draw.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app.hpp"
#include "core/pixel_math.hpp"
#include "core/utf8.hpp"

namespace qm_view {

namespace text = vornakel::text;
using vornakel::round_i32;

namespace {

// The label inks as 0xRRGGBB. LIT_COLOUR serves two cases: a highlighted list row, and the first
// character of an enabled button, whose remaining characters take REST_COLOUR.
constexpr std::uint32_t TITLE_COLOUR = 0xC6DAFF;
constexpr std::uint32_t REST_COLOUR = 0x5CED30;
constexpr std::uint32_t LIT_COLOUR = 0xDAFF8C;
constexpr std::uint32_t DISABLED_COLOUR = 0x6A6A6A;
// In scene units. label_width measures at this size, so a caller that passes its result to
// draw_hd_text must draw at this size too, or the label gets stretched or squeezed to fit.
constexpr float LABEL_SIZE = 16.0f;

// Indices into the App's fonts array, the same array that face_slots indexes.
constexpr std::size_t PRIMARY_FONT = 0;
constexpr std::size_t ALTERNATE_FONT = 5;

// The result is a view into the caller's characters, so it must not outlive them. A string of
// blanks only comes back empty, which usable_text relies on.
std::string_view trimmed(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

// A key whose value is blank or a placeholder counts as missing, so callers reach their fallback
// in both cases. The value is returned untrimmed.
std::optional<std::string> lookup(const vornakel::JsonStrings& map, const std::string& key) {
    const auto it = map.find(key);
    if (it == map.end() || !usable_text(it->second))
        return std::nullopt;
    return it->second;
}

// The characters of a UTF-8 line, walked as the fonts walk them.
std::vector<char32_t> chars_of(std::string_view s) {
    std::vector<char32_t> out;
    for (std::size_t pos = 0; pos < s.size();)
        out.push_back(vornakel::utf8_next(s, pos));
    return out;
}

// The fonts a web-style face tries, in order.
std::span<const std::size_t> face_slots(std::uint8_t face) {
    // The arrays are static because the returned span points into them after the call. Face 3, for
    // example, takes the first loaded font of slots 4, 3 and 0. An unknown face gets an empty
    // span, which face_font turns into null.
    static constexpr std::size_t F0[] = {3, 0}, F1[] = {1, 0}, F2[] = {2, 5}, F3[] = {4, 3, 0};
    switch (face) {
    case 0: return F0;
    case 1: return F1;
    case 2: return F2;
    case 3: return F3;
    default: return {};
    }
}

// Reference units: the content box's left edge and the one factor of the frame geometry.
std::pair<float, float> reference_mapping(const App& app) {
    return {static_cast<float>(app.menu_geometry.box_x), app.menu_geometry.ref_scale};
}

}  // namespace

MenuSwitches MenuSwitches::from_values(const char* no_label_shadow) {
    MenuSwitches s;
    s.no_label_shadow = no_label_shadow != nullptr;
    return s;
}

// The environment is read once, on the first call. Later changes to the variable have no effect in
// this process.
const MenuSwitches& MenuSwitches::process() {
    static const MenuSwitches read = from_values(std::getenv("VK_NO_LABEL_SHADOW"));
    return read;
}

bool usable_text(std::string_view value) {
    return !trimmed(value).empty() && value.find("PLACEHOLDER") == std::string_view::npos;
}

std::string_view tileset_key(std::string_view name) {
    static constexpr std::string_view KEYS[] = {"gameMapERA",  "gameMapERA1", "gameMapERA2", "gameMapERA3",
                                                "gameMapERA4", "gameMapERA5", "gameMapERA6"};
    // This name is matched before the loop and does not depend on what tileset_label returns. The
    // other names are compared with the label of each index, and one that matches none gets the
    // last key, gameMapERA7.
    if (name == "Ashworld")
        return KEYS[3];
    for (std::uint32_t i = 0; i < std::size(KEYS); ++i)
        if (name == tileset_label(i))
            return KEYS[i];
    return "gameMapERA7";
}

// ---- text lookup ----

std::string App::ui_text(std::string_view key, std::string_view fallback) {
    return lookup(ui_strings, std::string(key)).value_or(std::string(fallback));
}

std::string App::web_text(std::string_view key, std::string_view fallback) {
    return lookup(web_strings, std::string(key)).value_or(std::string(fallback));
}

// Tries the web strings under keys built from the English label, from the most exact to the
// loosest, and falls back to the label itself. "Game Speed" is looked up as lobbyScreen_GameSpeed,
// then as lobbyScreen_gamespeed, and is otherwise shown unchanged with its space.
std::string App::lobby_label(std::string_view label) {
    if (label == "Select Race")
        return web_text("lobbyScreen_selectRace", "Select Race");
    if (label.empty())
        return {};
    std::string t;
    for (const char c : label)
        if (c != ' ')
            t.push_back(c);
    if (auto v = lookup(web_strings, "lobbyScreen_" + t))
        return *v;
    std::string lower = t;
    // Only ASCII letters are lowered, so the bytes of multi-byte characters pass through untouched
    // and the key does not depend on the locale.
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    if (auto v = lookup(web_strings, "lobbyScreen_" + lower))
        return *v;
    return std::string(label);
}

std::string App::tileset_label(std::string_view name) { return web_text(tileset_key(name), name); }

// ---- labels in scene units ----

vornakel::text::UiFont* App::label_font(bool alternate) {
    // A missing alternate font falls back to the primary one, but a missing primary font does not
    // fall back to the alternate. The pointer refers into the App's own fonts array, and callers
    // must handle null.
    if (alternate && fonts[ALTERNATE_FONT])
        return &*fonts[ALTERNATE_FONT];
    return fonts[PRIMARY_FONT] ? &*fonts[PRIMARY_FONT] : nullptr;
}

// Draws one label at scene position x, y, tuning the letter spacing so that it approaches the
// wanted width. With centred set, x is the middle of the label instead of its left edge.
void App::draw_hd_text(vornakel::Framebuffer& fb, std::string_view label, bool centred, std::int32_t origin_x, float x,
                       float y, float width, float size, float scale, std::uint32_t colour, bool alternate) {
    // The sum is made in 64 bits and clamped, so a far-off origin cannot overflow the 32-bit pixel
    // column.
    const std::int32_t X = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(std::int64_t{origin_x} + round_i32(x * scale), INT32_MIN, INT32_MAX));
    const std::int32_t Y = round_i32(y * scale);
    const std::int64_t n = static_cast<std::int64_t>(vornakel::utf8_count(label));
    text::UiFont* font = label_font(alternate);
    // Without a font the built-in bitmap text is used at a whole factor of 1 to 3, taking 8 * k
    // pixels per character. Five centred characters at k = 2 are 80 pixels wide and start 40 left
    // of X. Width, size and the shadow play no part here.
    if (!font) {
        const std::int32_t k = std::clamp(round_i32(scale), 1, 3);
        const std::int64_t left = std::int64_t{X} - (centred ? 8 * k * n / 2 : 0);
        fb.text(static_cast<std::int32_t>(std::clamp<std::int64_t>(left, INT32_MIN, INT32_MAX)), Y, label, colour, k);
        return;
    }
    // Text does not shrink below 7 pixels. label_width applies the same floor, so the two must
    // change together.
    const float p = std::max(size * scale, 7.0f);
    const float natural = static_cast<float>(font->measure_scaled(label, p, 0.0f));
    // The missing width is shared among the n - 1 gaps; the max avoids a division by zero for
    // labels of one character or none. With width 60, scale 2, a natural width of 100 and 5
    // characters, each gap gets (120 - 100) / 4 = 5 pixels. The clamp then keeps a badly fitting
    // width from tearing the letters apart or piling them up: at p = 32 the limits are -1.28 and
    // 11.2.
    const float stretch = (width * scale - natural) / static_cast<float>(std::max<std::int64_t>(n - 1, 1));
    const float spacing = std::clamp(stretch, -0.04f * p, 0.35f * p);
    const float baseline = static_cast<float>(std::int64_t{Y} + round_i32(0.67f * p));
    std::int64_t left = X;
    // Measured again with the final spacing, since the natural width would put a stretched label
    // off centre.
    if (centred)
        left -= font->measure_scaled(label, p, spacing) / 2;
    const auto at = [](std::int64_t v) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)); };
    // The shadow is drawn first so that the label covers it. Its offset grows with the scale but
    // is at least one pixel.
    if (!menu_switches.no_label_shadow) {
        const std::int32_t d = std::max(round_i32(scale), 1);
        font->draw_at_scaled_xy_phase(fb, at(left + d), 0.0f, baseline + static_cast<float>(d), label, p, 0x000000,
                                      spacing, 1.0f, 1.0f, false);
    }
    font->draw_at_scaled_xy_phase(fb, at(left), 0.0f, baseline, label, p, colour, spacing, 1.0f, 1.0f, false);
}

// The natural width of a label in scene units: measured at the label size with the font in use.
float App::label_width(std::string_view label, bool alternate, float scale) {
    // Dividing the pixel width by the scale makes the result fit draw_hd_text's width argument:
    // multiplied back, it leaves practically no stretch. This holds below the 7 pixel floor as
    // well, because the floored size is the one measured. The scale must not be zero.
    text::UiFont* font = label_font(alternate);
    if (!font)
        return 8.0f * static_cast<float>(vornakel::utf8_count(label));
    const float p = std::max(LABEL_SIZE * scale, 7.0f);
    return static_cast<float>(font->measure_scaled(label, p, 0.0f)) / scale;
}

// ---- web-style text in reference units ----

vornakel::text::UiFont* App::face_font(std::uint8_t face) {
    for (const std::size_t slot : face_slots(face))
        if (fonts[slot])
            return &*fonts[slot];
    return nullptr;
}

// Draws the label one character at a time, so that a single character can take the highlight ink,
// and returns the pen's end position in reference units. A caller can pass that as the x of the
// next run. Without a font nothing is drawn and x comes back unchanged.
float App::glue_text_face(vornakel::Framebuffer& fb, std::string_view label, std::uint32_t colour,
                          std::optional<GlueHighlight> highlight, float x, float y, float size, std::uint8_t face) {
    // The record lets the screens' tests follow what was asked for without reading pixels.
    note_call(fmt::format("glue_text_face {:?} 0x{:06X} {} {} {} {} {}", label, colour, highlight.has_value(), x, y,
                          size, face));
    text::UiFont* font = face_font(face);
    if (!font)
        return x;
    const auto [x0, g] = reference_mapping(*this);
    float pen = x0 + x * g;
    const float pen_y = y * g;
    const float p = size * g;
    // Faces 0 to 2 get a small extra gap per character, proportional to the size. glue_measure
    // uses the same rule, and the two must agree for measured text to line up with drawn text.
    const float gap = face <= 2 ? 0.00125f * p : 0.0f;
    std::size_t index = 0;
    char32_t previous = 0;
    std::string one;
    for (std::size_t pos = 0; pos < label.size(); ++index) {
        const std::size_t from = pos;
        const char32_t c = vornakel::utf8_next(label, pos);
        // Each character is drawn by its own call, which knows nothing of its neighbour, so the
        // pair kerning has to be added to the pen here.
        if (index > 0)
            pen += text::UiFont::kerning(font->data(), previous, c, p);
        // The highlight index counts characters, not bytes, so accented letters before it do not
        // shift it.
        const std::uint32_t ink = highlight && highlight->index == index ? highlight->colour : colour;
        one.assign(label.substr(from, pos - from));
        pen = font->draw_web(fb, one, ink, ink, pen, pen_y, p, 0.0f) + gap;
        previous = c;
    }
    return (pen - x0) / g;
}

// The width of a label in the unit of the size passed in; no frame scale is applied. A test's
// stub, when set, replaces the measurement after the call has been noted.
float App::glue_measure(std::string_view label, std::uint8_t face, float size) {
    note_call(fmt::format("glue_measure {:?} {} {}", label, face, size));
    if (stub_results.glue_measure)
        return stub_results.glue_measure(label, face, size);
    text::UiFont* font = face_font(face);
    if (!font)
        return 0.0f;
    const std::vector<char32_t> cs = chars_of(label);
    float kern = 0.0f;
    for (std::size_t i = 1; i < cs.size(); ++i)
        kern += text::UiFont::kerning(font->data(), cs[i - 1], cs[i], size);
    return kern + text::UiFont::measure_web(font->data(), label, size, face <= 2 ? 0.00125f * size : 0.0f);
}

// ---- widgets ----

void App::draw_glue_button(vornakel::Framebuffer& fb, std::string_view label, vornakel::menu::SceneRect r,
                           bool enabled) {
    // An empty label leaves its place blank. The early return also guarantees that there is a
    // first character to split off below.
    if (label.empty())
        return;
    const float s = menu_geometry.scale;
    // Decoding one character moves split past all its bytes, so a multi-byte first letter is not
    // cut in half.
    std::size_t split = 0;
    (void)vornakel::utf8_next(label, split);
    const std::string_view first = label.substr(0, split), rest = label.substr(split);
    const float first_w = label_width(first, true, s);
    const float rest_w = rest.empty() ? 0.0f : label_width(rest, true, s);
    // Both parts are centred as one label. In a button 100 wide, with parts of 10 and 50, the
    // first starts 20 from the left edge and the rest follows at 30.
    const float left = r.x + (r.w - first_w - rest_w) / 2.0f;
    const float top = r.y + r.h / 2.0f - 6.0f;
    const std::int32_t ox = menu_geometry.origin_x;
    draw_hd_text(fb, first, false, ox, left, top, first_w, LABEL_SIZE, s, enabled ? LIT_COLOUR : DISABLED_COLOUR, true);
    if (!rest.empty())
        draw_hd_text(fb, rest, false, ox, left + first_w, top, rest_w, LABEL_SIZE, s,
                     enabled ? REST_COLOUR : DISABLED_COLOUR, true);
}

bool App::glue_texts_visible() {
    switch (screen_transition.phase) {
    case ScreenTransition::Phase::Idle: return true;
    case ScreenTransition::Phase::SlideOut: return false;
    case ScreenTransition::Phase::SlideIn: break;
    }
    // The offset snaps to 0 once it drops below 2, so the texts appear when the panel has come to
    // rest. With SLIDE_AMPLITUDE that takes 19 frames: 469.33 * 0.75^18 is about 2.65, and one
    // more step gives about 1.99.
    return slide_in_offset(SLIDE_AMPLITUDE, slide_frames(screen_transition.start, now())) < 2.0f;
}

void App::draw_glue_list(vornakel::Framebuffer& fb, const vornakel::menu::GlueListDialog& dialog,
                         const vornakel::DdsImage* panel, std::string_view title, std::span<const GlueRow> rows,
                         std::span<const GlueButton> buttons) {
    draw_moon_backdrop(fb);
    // The three pieces share one transition but start from different distances, so on the way in
    // the smaller amplitudes settle earlier. On the way out swish_offset ignores the amplitude and
    // all three get the same offset.
    const float panel_offset = swish_offset(SLIDE_AMPLITUDE);
    const float plate1_offset = swish_offset(311.0f);
    const float plate2_offset = swish_offset(124.0f);
    const vornakel::menu::FrameGeometry& g = menu_geometry;
    const float s = g.scale;
    if (glue_art) {
        if (panel) {
            // The panel picture holds four pixels per scene unit. It is anchored by its right
            // edge, so its width only moves the left side, and the slide offset pushes it to the
            // left.
            const std::int32_t w = round_i32(static_cast<float>(panel->width) * s / 4.0f);
            const std::int32_t h = round_i32(static_cast<float>(panel->height) * s / 4.0f);
            const std::int32_t right = g.scene_x(dialog.panel.x + dialog.panel.w);
            const std::int32_t x = vornakel::sat_i32_f64(static_cast<double>(right) - w - std::round(double{panel_offset} * s));
            panel->draw_scaled(fb, x, g.scene_y(dialog.panel.y), w, h);
        }
        // Places a plate given in reference units and shifts it by a slide offset given in scene
        // units, which is why dx and dy are multiplied by s. A length that rounds to nothing is
        // drawn one pixel wide or high.
        const auto plate = [&](const std::optional<vornakel::DdsImage>& art, float rx, float ry, float rw, float rh,
                               float dx, float dy) {
            if (!art)
                return;
            const std::int32_t x = vornakel::sat_i32_f64(static_cast<double>(g.ref_x(rx)) + std::round(double{dx} * s));
            const std::int32_t y = vornakel::sat_i32_f64(static_cast<double>(g.ref_y(ry)) + std::round(double{dy} * s));
            art->draw_scaled(fb, x, y, std::max(g.ref_len(rw), 1), std::max(g.ref_len(rh), 1));
        };
        plate(glue_art->palnl_pok, 1627, 1006, 1062, 214, plate1_offset, 0);
        plate(glue_art->palnl_pcancel, 1734, 1068, 940, 273, 0, plate2_offset);
    }
    if (!glue_texts_visible())
        return;
    const bool alt = dialog.alt_font == 1;
    draw_hd_text(fb, title, false, g.origin_x, dialog.title.x, dialog.title.y + 16.0f / 3.0f,
                 label_width(title, alt, s), LABEL_SIZE, s, TITLE_COLOUR, alt);
    for (std::size_t i = 0; i < rows.size(); ++i)
        draw_hd_text(fb, rows[i].text, false, g.origin_x, dialog.list.x + 7.0f / 3.0f,
                     dialog.list.y + 16.0f / 3.0f + 19.0f * static_cast<float>(i), label_width(rows[i].text, false, s),
                     LABEL_SIZE, s, rows[i].highlighted ? LIT_COLOUR : REST_COLOUR, false);
    // Buttons are matched to places by index: third when the dialog has one, then extra, ok and
    // cancel. Without third, the first button lands on extra. A caller skips a place by passing an
    // empty label, and buttons beyond the last place are not drawn.
    std::vector<vornakel::menu::SceneRect> slots;
    if (dialog.third)
        slots.push_back(*dialog.third);
    slots.insert(slots.end(), {dialog.extra, dialog.ok, dialog.cancel});
    for (std::size_t i = 0; i < buttons.size() && i < slots.size(); ++i)
        draw_glue_button(fb, buttons[i].label, slots[i], buttons[i].enabled);
}

}  // namespace qm_view

// The retail glue dialogs drawn in one house style from their layouts: the stepped panel, the
// title lines, the wrapped body, the check box and the rimmed push buttons, all text in the glue
// fonts over a drop shadow.
#include "glue_dialog.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <fmt/format.h>

#include "app.hpp"
#include "core/pixel_math.hpp"
#include "core/utf8.hpp"

namespace qm_view {

namespace {

using vornakel::Framebuffer;
using vornakel::round_i32;
using vornakel::ui::Rect;

// The colour of glue_shadow_text when the caller passes none, and of the check box label.
constexpr std::uint32_t TEXT_COLOUR = 0xDFDFFF;
constexpr std::uint32_t WHITE = 0xFFFFFF;
constexpr std::uint32_t RIM_NORMAL = 0x2117B8;
constexpr std::uint32_t RIM_DEFAULT = 0x0C48CC;
constexpr std::uint32_t RIM_DISABLED = 0x6E6E78;
constexpr std::uint32_t LABEL_NORMAL = 0xFCFC38;
constexpr std::uint32_t LABEL_DISABLED = 0x8C8C96;
constexpr std::uint32_t BOX_FRAME = 0x8F1B00, BOX_INSIDE = 0x0E0200;
constexpr std::uint32_t CHECKED_FRAME = 0x0C3091, CHECKED_INSIDE = 0x493012, CROSS = 0xFCFC38;
// Text sizes share the units of ref_x and ref_len, not window pixels, so measured widths can be
// compared directly with control widths.
constexpr float TEXT_SIZE = 47.4f;
constexpr float SMALL_SIZE = 31.2f;
// Several controls may carry this id. The title loop walks them all, while find would stop at the
// first.
constexpr std::int32_t TITLE_ID = -1;

// The layouts whose button labels sit lower on the button.
constexpr std::array<std::string_view, 6> LOW_LABEL_LAYOUTS = {"gamemenu", "abrtmenu", "quit2mnu",
                                                               "helpmenu", "quit",     "restart"};

// x / 255 for x up to 65025, without a division.
inline std::uint32_t div255(std::uint32_t x) { return (x + 1 + (x >> 8)) >> 8; }

// Blends pixels [from, to) of one row with one colour.
void blend_span(std::uint32_t* row, std::int64_t from, std::int64_t to, std::uint32_t colour, std::uint32_t a) {
    // The span must already be clipped to the row, and a must be at most 255, or keep wraps round.
    // With a = 190, keep is 65: an old channel of 255 under a new one of 54 gives 16575 + 10260 =
    // 26835, which div255 turns into 105.
    const std::uint32_t keep = 255 - a;
    const std::uint32_t r = ((colour >> 16) & 0xFF) * a, g = ((colour >> 8) & 0xFF) * a, b = (colour & 0xFF) * a;
    std::int64_t x = from;
#if defined(__SSE2__)
    // Four pixels at a time, each channel in a 16-bit lane: old x keep + new x a stays below 65536.
    const __m128i zero = _mm_setzero_si128();
    // The casts to short only carry bits. Products up to 65025 do not fit a signed short, but the
    // low 16 bits of the multiply and the add are the same either way.
    const __m128i keep16 = _mm_set1_epi16(static_cast<short>(keep));
    const __m128i add = _mm_setr_epi16(static_cast<short>(b), static_cast<short>(g), static_cast<short>(r), 0,
                                       static_cast<short>(b), static_cast<short>(g), static_cast<short>(r), 0);
    const __m128i one = _mm_set1_epi16(1);
    const __m128i rgb = _mm_set1_epi32(0x00FFFFFF);
    // The same sum as div255, lane by lane. The largest value is 65025 + 1 + 254 = 65280, so no
    // lane overflows, and the shifts must be the logical ones because the top bit can be set.
    const auto lanes = [&](__m128i v) {
        v = _mm_add_epi16(_mm_mullo_epi16(v, keep16), add);
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(v, one), _mm_srli_epi16(v, 8)), 8);
    };
    for (; x + 4 <= to; x += 4) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        const __m128i lo = lanes(_mm_unpacklo_epi8(p, zero)), hi = lanes(_mm_unpackhi_epi8(p, zero));
        // The mask clears the top byte, which otherwise would keep a scaled copy of the old one.
        // The scalar loop writes zero there too, so both paths give equal pixels.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), _mm_and_si128(_mm_packus_epi16(lo, hi), rgb));
    }
#endif
    // Finishes the up to three pixels left by the vector loop, or does the whole span when SSE2 is
    // not there.
    for (; x < to; ++x) {
        const std::uint32_t p = row[x];
        const std::uint32_t nr = div255(((p >> 16) & 0xFF) * keep + r);
        const std::uint32_t ng = div255(((p >> 8) & 0xFF) * keep + g);
        const std::uint32_t nb = div255((p & 0xFF) * keep + b);
        row[x] = (nr << 16) | (ng << 8) | nb;
    }
}

// Sets one pixel when it lies inside the frame.
void put(Framebuffer& fb, std::int64_t x, std::int64_t y, std::uint32_t colour) {
    // The test comes before the casts to size_t, since a negative coordinate would turn into a
    // huge index.
    if (x >= 0 && y >= 0 && x < fb.width && y < fb.height)
        fb.pixels[static_cast<std::size_t>(y) * fb.width + static_cast<std::size_t>(x)] = colour;
}

// One layout control placed in window pixels. kind is a view, so the text behind it has to outlive
// the list.
struct IdEntry {
    std::int32_t id = 0;
    Rect rect;
    std::string_view kind;
};

// The lines of a text split at line feeds, a trailing carriage return dropped from each.
std::vector<std::string_view> split_lines(std::string_view text) {
    // The pieces are views into text. "a\r\nb" gives "a" and "b", "a\n" gives "a" and an empty
    // line, and an empty text gives one empty line, so the result is never empty.
    std::vector<std::string_view> lines;
    std::size_t from = 0;
    while (true) {
        const std::size_t end = text.find('\n', from);
        std::string_view line = text.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos)
            break;
        from = end + 1;
    }
    return lines;
}

// The words of a line, split at Unicode white space.
std::vector<std::string_view> words_of(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t pos = 0, start = 0;
    bool in_word = false;
    while (pos < text.size()) {
        // utf8_next moves pos past the character, so its first byte is kept here: a word must end
        // before the space, not after it.
        const std::size_t at = pos;
        const char32_t c = vornakel::utf8_next(text, pos);
        const bool space = vornakel::is_white_space(c);
        if (space && in_word)
            words.push_back(text.substr(start, at - start));
        if (!space && !in_word)
            start = at;
        in_word = !space;
    }
    // A word that reaches the end of the text has no space after it to close it.
    if (in_word)
        words.push_back(text.substr(start));
    return words;
}

}  // namespace

// Each row becomes at most three spans, outline, inside, outline. With r = 3 on a 100 by 100
// panel, row 0 is inset by 9 and all outline, row 3 covers [3, 97) with inside [9, 91), and row 12
// covers [0, 100) with inside [3, 97).
void draw_glue_panel(Framebuffer& fb, Rect panel, std::int32_t r) {
    const std::int64_t w = panel.w, h = panel.h, rr = std::max(r, 1);
    if (w <= 0 || h <= 0)
        return;
    // d is the distance to the nearer of the top and bottom edges, which makes the panel
    // symmetric.
    const auto inset = [&](std::int64_t row) -> std::int64_t {
        const std::int64_t d = std::min(row, h - 1 - row);
        return d < rr ? 3 * rr : d < 3 * rr ? rr : 0;
    };
    // Only the rows and columns inside the frame are visited.
    const std::int64_t row_from = std::max<std::int64_t>(0, -std::int64_t{panel.y});
    // The subtraction is done in 64 bits, so a panel placed far outside the frame gives an empty
    // range and not an overflow.
    const std::int64_t row_to = std::min<std::int64_t>(h, std::int64_t{fb.height} - panel.y);
    for (std::int64_t row = row_from; row < row_to; ++row) {
        const std::int64_t in = inset(row);
        // On a panel too narrow for its inset the two sides meet, and the row has nothing to
        // cover.
        const std::int64_t left = in, right = w - in;  // covered columns [left, right)
        if (left >= right)
            continue;
        // Interior: r covered pixels on both sides in the row, and in the r rows above and below
        // (each covered row is one span, so its widest inset decides).
        std::int64_t lo = right, hi = right;  // interior columns [lo, hi)
        // A row nearer than rr to the top or bottom lacks covered rows on one side, so lo and hi
        // stay equal and it is drawn as outline.
        if (row - rr >= 0 && row + rr <= h - 1) {
            std::int64_t m = in + rr;
            for (std::int64_t k = 1; k <= rr; ++k)
                m = std::max({m, inset(row - k), inset(row + k)});
            if (m < w - m) {
                lo = m;
                hi = w - m;
            }
        }
        // row starts at row_from, so panel.y + row is not negative here and the cast is sound.
        std::uint32_t* line = fb.pixels.data() + static_cast<std::size_t>(panel.y + row) * fb.width;
        // Takes columns relative to the panel and clips them to the frame, which is what
        // blend_span relies on.
        const auto span = [&](std::int64_t a, std::int64_t b, std::uint32_t colour, std::uint32_t alpha) {
            a = std::max<std::int64_t>(a + panel.x, 0);
            b = std::min<std::int64_t>(b + panel.x, fb.width);
            if (a < b)
                blend_span(line, a, b, colour, alpha);
        };
        if (lo >= hi) {
            span(left, right, GLUE_PANEL_OUTLINE, GLUE_PANEL_OUTLINE_ALPHA);
            continue;
        }
        // The three spans touch but do not overlap. A pixel blended twice would come out with too
        // much of the panel's colour.
        span(left, lo, GLUE_PANEL_OUTLINE, GLUE_PANEL_OUTLINE_ALPHA);
        span(lo, hi, GLUE_PANEL_INSIDE, GLUE_PANEL_INSIDE_ALPHA);
        span(hi, right, GLUE_PANEL_OUTLINE, GLUE_PANEL_OUTLINE_ALPHA);
    }
}

// Byte 0x04 switches to white, 0x01 back to the base colour, and other bytes below 0x20 are
// dropped. "\x04Q\x01uit" is drawn as a white "Q" followed by "uit" in the base colour.
void App::glue_shadow_text(Framebuffer& fb, std::string_view text, bool use_colour, std::uint32_t colour, float x,
                           float y) {
    note_call(fmt::format("glue_shadow_text {:?} {} 0x{:06X} {} {}", text, use_colour, colour, x, y));
    const std::uint32_t base = use_colour ? colour : TEXT_COLOUR;
    struct Segment {
        std::string text;
        std::uint32_t colour;
    };
    std::vector<Segment> segments;
    Segment current{{}, base};
    // Empty runs are left out, so colour codes in a row, or at either end, add no segment.
    const auto finish = [&] {
        if (!current.text.empty())
            segments.push_back(current);
        current.text.clear();
    };
    for (const char c : text) {
        if (c == '\x04') {
            finish();
            current.colour = WHITE;
        } else if (c == '\x01') {
            finish();
            // The cast matters where char is signed: without it the bytes of multi-byte UTF-8
            // characters would be negative and be dropped as control codes.
            current.colour = base;
        } else if (static_cast<unsigned char>(c) >= 0x20) {
            current.text += c;
        }
    }
    finish();
    // The whole shadow goes down before any coloured text, so the shadow of a later segment cannot
    // cover the letters of an earlier one. The pen carries on from segment to segment.
    float pen = x + 2.0f;
    for (const Segment& s : segments)
        pen = glue_text_face(fb, s.text, 0x000000, std::nullopt, pen, y + 2.0f, TEXT_SIZE, 1);
    pen = x;
    for (const Segment& s : segments)
        pen = glue_text_face(fb, s.text, s.colour, std::nullopt, pen, y, TEXT_SIZE, 1);
}

void App::draw_glue_dialog_full(Framebuffer& fb, std::string_view dialog, std::string_view title,
                                std::span<const DialogButton> buttons, std::optional<GlueBody> body,
                                GlueCheckBox check, std::optional<std::int32_t> hover) {
    // split_lines would make one empty line of an empty title, so that case is handled apart.
    const std::vector<std::string_view> title_lines =
        title.empty() ? std::vector<std::string_view>{} : split_lines(title);
    std::string call = fmt::format("draw_glue_dialog_full {} {}", dialog, title_lines.size());
    for (const DialogButton& b : buttons)
        call += fmt::format(" {} {:?} {}", b.control, b.label, b.enabled);
    // The call is noted before the layout is looked up, so it is recorded even when nothing can be
    // drawn.
    note_call(std::move(call));

    const vornakel::UiDialog* layout = console_art ? console_art->layout(dialog) : nullptr;
    if (!layout)
        return;
    // g is window pixels per reference unit, on a scale where the game area is 1440 units high. A
    // height of 720 gives g = 0.5, so 48 units are 24 pixels. Zero has to be turned away because
    // ref_x and ref_len divide by g.
    const float g = static_cast<float>(game_rect.h) / 1440.0f;
    if (!(g > 0.0f))
        return;
    const float ax = static_cast<float>(game_rect.x);
    // Text is placed in reference units counted from the left of the game area, while rectangles
    // stay in window pixels; px goes the other way, from units to pixels.
    const auto ref_x = [&](std::int32_t x) { return (static_cast<float>(x) - ax) / g; };
    const auto ref_len = [&](std::int32_t v) { return static_cast<float>(v) / g; };
    const auto px = [&](float units) { return round_i32(units * g); };

    // 1. The panel.
    const Rect whole = hud_rect(dialog, {layout->rect.x, layout->rect.y, layout->rect.w, layout->rect.h});
    // At g = 1 the panel starts 2 pixels left of the layout's rectangle and ends 23 pixels right
    // of it. The sums are made as doubles, so adding cannot overflow a 32-bit integer.
    draw_glue_panel(fb,
                    {vornakel::sat_i32_f64(static_cast<double>(whole.x) + px(-2.0f)), whole.y,
                     vornakel::sat_i32_f64(static_cast<double>(whole.w) + px(25.0f)), whole.h},
                    std::max(px(3.0f), 1));

    // 2. The controls with an id, in layout order; the first of an id counts.
    std::vector<IdEntry> ids;
    for (const vornakel::UiControl& c : layout->controls)
        if (c.id != 0)
            ids.push_back({static_cast<std::int32_t>(c.id),
                           hud_rect(dialog, {c.abs_rect.x, c.abs_rect.y, c.abs_rect.w, c.abs_rect.h}), c.kind});
    // The pointer leads into ids, so ids must not grow once a result is in use.
    const auto find = [&](std::int32_t id) -> const IdEntry* {
        for (const IdEntry& e : ids)
            if (e.id == id)
                return &e;
        return nullptr;
    };

    // 3. Title lines over the title controls, as many as both have.
    std::size_t line = 0;
    for (const IdEntry& e : ids) {
        if (line >= title_lines.size())
            break;
        if (e.id != TITLE_ID)
            continue;
        // An empty title line still uses up a control, which lets a title skip one.
        const std::string_view text = title_lines[line++];
        const float wd = glue_measure(text, 1, TEXT_SIZE);
        // Centres the measured line: 300 units of text in a 400 unit control start 50 - 3 = 47
        // units from its left edge.
        glue_shadow_text(fb, text, false, 0, ref_x(e.rect.x) + (ref_len(e.rect.w) - wd) * 0.5f - 3.0f,
                         ref_len(e.rect.y) + 48.0f);
    }

    // 4. The body, wrapped word by word to its control's width.
    if (body)
        if (const IdEntry* e = find(body->control)) {
            const float x0 = ref_x(e->rect.x), y0 = ref_len(e->rect.y), w0 = ref_len(e->rect.w);
            std::vector<std::string> lines;
            for (const std::string_view part : split_lines(body->text)) {
                std::string current;
                for (const std::string_view word : words_of(part)) {
                    // The first word of a line is taken without measuring, so a word wider than
                    // the control gets a line of its own instead of being split or lost.
                    if (current.empty()) {
                        current = word;
                        continue;
                    }
                    std::string candidate = current + " " + std::string(word);
                    if (glue_measure(candidate, 1, TEXT_SIZE) > w0) {
                        lines.push_back(std::move(current));
                        current = word;
                    } else {
                        current = std::move(candidate);
                    }
                }
                // Pushed even when empty: a blank line in the body holds its place and keeps
                // paragraphs apart.
                lines.push_back(std::move(current));
            }
            // Lines are 64 units apart: the first three lie 48, 112 and 176 units below the
            // control's top.
            for (std::size_t k = 0; k < lines.size(); ++k)
                glue_shadow_text(fb, lines[k], false, 0, x0 - 1.0f, y0 + 48.0f + 64.0f * static_cast<float>(k));
        }

    // 5. The check box and its label.
    if (check.state != 2)
        if (const IdEntry* e = find(check.control)) {
            // State 2 leaves the box and label out, 1 draws the box checked, and other values draw
            // it unchecked.
            const Rect& c = e->rect;
            const std::int64_t s = px(48.0f), b = px(3.0f);
            const std::int64_t x = std::int64_t{c.x} - px(2.0f);
            const bool checked = check.state == 1;
            const auto fill = [&](std::int64_t fx, std::int64_t fy, std::int64_t fw, std::int64_t fh,
                                  std::uint32_t colour) {
                using vornakel::sat_i32_f64;
                fb.rect(sat_i32_f64(static_cast<double>(fx)), sat_i32_f64(static_cast<double>(fy)),
                        sat_i32_f64(static_cast<double>(fw)), sat_i32_f64(static_cast<double>(fh)), colour);
            };
            fill(x, c.y, s, s, checked ? CHECKED_FRAME : BOX_FRAME);
            // The inside is painted over the frame colour, leaving a border b wide: at g = 1, a 42
            // pixel square within 48.
            fill(x + b, std::int64_t{c.y} + b, s - 2 * b, s - 2 * b, checked ? CHECKED_INSIDE : BOX_INSIDE);
            if (checked) {
                const std::int64_t n = s - 2 * b, t = 3 * b;
                const std::int64_t ox = x + b, oy = std::int64_t{c.y} + b;
                for (std::int64_t i = 0; i < n; ++i)
                    for (std::int64_t j = 0; j < t; ++j) {
                        // Centres a stroke t pixels high on the diagonal and keeps it within the
                        // inside. At g = 1, t is 9, so column 0 asks for rows -4 to 4 and paints 0
                        // to 4. The loop runs only for n above zero, so the clamp's bounds are in
                        // order.
                        const std::int64_t row = std::clamp<std::int64_t>(i - t / 2 + j, 0, n - 1);
                        put(fb, ox + i, oy + row, CROSS);
                        // The mirrored column draws the cross's other diagonal.
                        put(fb, ox + n - 1 - i, oy + row, CROSS);
                    }
            }
            const float lx = ref_x(c.x) + 59.0f, ly = ref_len(c.y) + 30.0f;
            // The label skips glue_shadow_text, so its shadow is drawn here first, and colour
            // codes in it are not interpreted by this method.
            glue_text_face(fb, check.label, 0x000000, std::nullopt, lx + 2.0f, ly + 2.0f, SMALL_SIZE, 3);
            glue_text_face(fb, check.label, TEXT_COLOUR, std::nullopt, lx, ly, SMALL_SIZE, 3);
        }

    // 6. The buttons in list order.
    const bool low_labels =
        std::find(LOW_LABEL_LAYOUTS.begin(), LOW_LABEL_LAYOUTS.end(), dialog) != LOW_LABEL_LAYOUTS.end();
    for (const DialogButton& button : buttons) {
        const IdEntry* e = find(button.control);
        if (!e)
            continue;
        const Rect& p = e->rect;
        // A button is disabled when either the caller or the dialog_disabled list says so, and a
        // disabled button takes neither the hover nor the default colour.
        const bool disabled = !button.enabled || std::find(dialog_disabled.begin(), dialog_disabled.end(),
                                                           button.control) != dialog_disabled.end();
        const bool hovered = !disabled && hover && *hover == button.control;
        const std::uint32_t outer = disabled ? RIM_DISABLED : button.is_default ? RIM_DEFAULT : RIM_NORMAL;
        const std::int64_t left = std::int64_t{p.x} - px(2.0f);
        const std::int64_t width = std::int64_t{p.w} + px(1.0f);
        using vornakel::sat_i32_f64;
        const auto i32 = [](std::int64_t v) { return sat_i32_f64(static_cast<double>(v)); };
        vornakel::ui::draw_rounded_rim(fb, {i32(left), p.y, i32(width), p.h}, outer, 4.0f * g, 3.0f * g);
        // The default button gets two more bars, outside its rim along the top and the left; both
        // start at the same corner.
        if (button.is_default) {
            const std::int64_t d = px(3.0f);
            fb.rect(i32(left - d), i32(std::int64_t{p.y} - d), i32(width + d), i32(d), outer);
            fb.rect(i32(left - d), i32(std::int64_t{p.y} - d), i32(d), i32(std::int64_t{p.h} + d), outer);
        }
        // At g = 1 the inner rim leaves 7 pixels on the left, 10 on the right and 9 above and
        // below, measured from the control's rectangle.
        vornakel::ui::draw_rounded_rim(fb,
                                       {i32(std::int64_t{p.x} + px(7.0f)), i32(std::int64_t{p.y} + px(9.0f)),
                                        i32(std::int64_t{p.w} - px(17.0f)), i32(std::int64_t{p.h} - px(18.0f))},
                                       disabled ? RIM_DISABLED : RIM_NORMAL, 8.0f * g, 3.0f * g);
        // The first byte of a label is dropped whatever it is, so labels must carry a leading byte
        // that is not to be shown. The test for empty is needed because remove_prefix on an empty
        // view is undefined.
        std::string_view shown = button.label;
        if (!shown.empty())
            shown.remove_prefix(1);
        // Widths are measured without control codes. The disabled and hovered states also draw
        // this copy, so no code inside the label can change their single colour.
        std::string plain;
        for (const char c : shown)
            if (static_cast<unsigned char>(c) >= 0x20)
                plain += c;
        const float wd = glue_measure(plain, 1, TEXT_SIZE);
        // This is the kind from the layout, separate from button.is_default: the one moves the
        // label, the other picks the rim.
        const bool def_type = e->kind == "DEFPUSHBUTTON";
        const float o = low_labels ? (def_type ? 9.0f : 14.0f) : (def_type ? 14.0f : 8.0f);
        const float x = ref_x(p.x) + (ref_len(p.w) - wd) * 0.5f;
        const float y = ref_len(p.y) + ref_len(p.h) * 0.5f + o;
        if (disabled)
            glue_shadow_text(fb, plain, true, LABEL_DISABLED, x, y);
        else if (hovered)
            glue_shadow_text(fb, plain, true, WHITE, x, y);
        else
            glue_shadow_text(fb, shown, true, LABEL_NORMAL, x, y);
    }
}

}  // namespace qm_view

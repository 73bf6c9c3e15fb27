// The in-game dialogs drawn over the match: the generic glue picture of each kind, then what some
// kinds draw on top of it (the keystroke help list with its scroll bar, the save name box and the
// list of saved games), and the fixed tips and objectives pictures for screenshots.
#include <algorithm>
#include <chrono>
#include <cmath>

#include "app.hpp"
#include "core/pixel_math.hpp"
#include "core/unicode_text.hpp"
#include "game_dialog.hpp"
#include "game_input_parts.hpp"
#include "input_dispatch.hpp"
#include "user_folders.hpp"

namespace qm_view {

namespace {

using vornakel::Framebuffer;
using vornakel::round_i32;
using vornakel::menu::GameDialog;
using vornakel::ui::Rect;

constexpr std::uint32_t TEXT_COLOUR = 0xDFDFFF;
constexpr std::uint32_t WHITE = 0xFFFFFF;
constexpr std::uint32_t BAR_COLOUR = 0x0C48CC;
constexpr std::uint32_t THUMB_COLOUR = 0x6E8CFF;
constexpr std::uint32_t LIST_OUTER = 0x0A0E28, LIST_INNER = 0x464A60;
constexpr std::uint32_t ROW_RIM = 0xDCDCE6;
// In reference units, of which the game area is 1440 high.
constexpr float SMALL_SIZE = 31.2f;
constexpr std::int32_t TIPS_BODY = -10;
// This number both filters the tips button list in renderer_buttons and identifies the check box
// handed to the renderer, so the two uses must stay equal.
constexpr std::int32_t TIPS_CHECK = 2;
constexpr std::int32_t OBJECTIVES_BODY = 2;
constexpr std::string_view TIPS_FALLBACK = "Tips are read from your Quellmark installation.";
constexpr std::string_view SHOW_TIPS = "Show Tips at Startup";

// Cuts toward zero, so 7.9 becomes 7 and -0.9 becomes 0.
std::int32_t trunc_i32(float v) { return vornakel::sat_i32(std::trunc(v)); }

// The renderer's button list of a dialog kind, its default marked; the tips dialog's check box
// stands in for its button 2.
std::vector<DialogButton> renderer_buttons(GameDialog kind, bool shared) {
    const std::int32_t d = game_dialog_default(kind);
    std::vector<DialogButton> out;
    for (const vornakel::menu::DialogButton& b : vornakel::menu::buttons(kind, shared)) {
        if (kind == GameDialog::Tips && b.control == TIPS_CHECK)
            continue;
        out.push_back({b.control, std::string(b.label), true, b.control == d});
    }
    return out;
}

// The window rectangle of the first control with `id` of the named layout.
std::optional<Rect> control_rect(App& app, std::string_view layout, std::int32_t id) {
    const vornakel::UiDialog* dialog = app.console_art ? app.console_art->layout(layout) : nullptr;
    // Ids are looked up unsigned: the -1 that the load dialog uses for its title goes in as
    // 4294967295.
    const vornakel::UiControl* c = dialog ? dispatch::control_with_id(*dialog, static_cast<std::uint32_t>(id)) : nullptr;
    if (!c)
        return std::nullopt;
    return app.hud_rect(layout, {c->abs_rect.x, c->abs_rect.y, c->abs_rect.w, c->abs_rect.h});
}

// A rectangle in reference units of the game area.
struct RefRect {
    float x0, y0, w0, h0;
};
// Undoes the scaling of the window: with g 0.75 and a game area starting at x 240, a pixel x of
// 300 becomes 80. Only x has an offset taken off, so y is counted from the top of the frame. g
// must be above 0, which draw_game_dialog checks before calling the functions that use this.
RefRect to_ref(const App& app, const Rect& r, float g) {
    return {(static_cast<float>(r.x) - static_cast<float>(app.game_rect.x)) / g, static_cast<float>(r.y) / g,
            static_cast<float>(r.w) / g, static_cast<float>(r.h) / g};
}

// Text in one colour over its black shadow, 2 reference units right and down; the pen's end x.
float shadowed(App& app, Framebuffer& fb, std::string_view text, std::uint32_t colour, float x, float y, float size,
               std::uint8_t face) {
    // The shadow goes first so that the coloured text covers it. Its own end position is dropped,
    // because the caller continues from the end of the unshifted text.
    app.glue_text_face(fb, text, 0x000000, std::nullopt, x + 2.0f, y + 2.0f, size, face);
    return app.glue_text_face(fb, text, colour, std::nullopt, x, y, size, face);
}

// Draws the part of help_lines that fits at the current scroll position, then the scroll bar.
// Nothing is drawn when the layout has no control 1.
void draw_help_list(App& app, Framebuffer& fb, float g) {
    const auto area = control_rect(app, "help", 1);
    if (!area)
        return;
    const Rect& r = *area;
    const RefRect u = to_ref(app, r, g);
    // Lines are 48 units apart and only whole ones count: a list 500 units high shows 10, one
    // below 48 shows none.
    const std::uint64_t rows = u.h0 >= 48.0f ? static_cast<std::uint64_t>(std::floor(u.h0 / 48.0f)) : 0;
    const std::uint64_t n = app.help_lines.size();
    const std::uint64_t max_scroll = rows >= n ? 0 : n - rows;
    // The scroll position is corrected here and written back, so a value past the end does not
    // last beyond the next drawing. With 30 lines and 10 rows the largest is 20.
    app.help_scroll = static_cast<std::uint32_t>(std::min<std::uint64_t>(app.help_scroll, max_scroll));
    const std::uint64_t first = app.help_scroll;
    if (rows > 0 && first < n) {
        const std::uint64_t shown = std::min(rows, n - first);
        for (std::uint64_t k = 0; k < shown; ++k) {
            const std::string& line = app.help_lines[first + k];
            float x = u.x0 + 8.0f;
            const float y = u.y0 + 30.0f + 48.0f * static_cast<float>(k);
            std::uint32_t colour = TEXT_COLOUR;
            std::size_t from = 0;
            // Draws the bytes from `from` up to `to` in the current colour and moves x to where
            // they end, so the next piece joins on. An empty piece, as between two colour codes in
            // a row, is skipped.
            const auto segment = [&](std::size_t to) {
                if (to > from)
                    x = shadowed(app, fb, std::string_view(line).substr(from, to - from), colour, x, y, SMALL_SIZE, 3);
            };
            for (std::size_t i = 0; i < line.size(); ++i) {
                // Bytes 1 to 4 are colour switches and are not drawn; all others, those of
                // multi-byte characters included, stay in the text. A line "\x03F1\x01 Help" gives
                // "F1" in 0xFCFC38 and " Help" in the normal colour.
                const char c = line[i];
                if (c < 1 || c > 4)
                    continue;
                // The text before the code must be drawn first, while the old colour still holds.
                segment(i);
                colour = c == 3 ? 0xFCFC38 : c == 4 ? WHITE : TEXT_COLOUR;
                from = i + 1;
            }
            // The rest of the line after its last code, or the whole line when it has none.
            segment(line.size());
        }
    }
    // The scroll bar: a track, an arrow at each end and the thumb.
    const std::int64_t a = round_i32(28.0f * g), sw = round_i32(24.0f * g);
    // The bar is 24 units wide and starts 34 from the right edge, which leaves 10 units free
    // beside it.
    const std::int64_t xt = std::int64_t{app.game_rect.x} + round_i32((u.x0 + u.w0 - 34.0f) * g);
    const std::int64_t yt = std::int64_t{r.y} + a;
    // What remains between the two arrows: a list 400 pixels high at g 0.75 has arrows of 21 and a
    // track of 358.
    const std::int64_t track = std::int64_t{r.h} - 2 * a;
    const auto i32 = [](std::int64_t v) { return vornakel::sat_i32_f64(static_cast<double>(v)); };
    fb.rect_outline(i32(xt), i32(yt), i32(sw), i32(track), BAR_COLOUR);
    const std::int64_t c = xt + sw / 2;
    // In a list lower than one arrow the arrows are cut to the list's height, so they do not run
    // outside it.
    const std::int64_t last_row = std::min<std::int64_t>(a, std::int64_t{r.h});
    for (std::int64_t l = 0; l < last_row; ++l) {
        // Half the arrow's width on this row, growing from 0 at the tip: with a 21 and sw 18, row
        // 20 gives 360 / 42 = 8. The same width serves the top arrow and its mirror image at the
        // bottom.
        const std::int64_t hw = l * sw / (2 * std::max<std::int64_t>(a, 1));
        for (const std::int64_t row : {std::int64_t{r.y} + l, std::int64_t{r.y} + r.h - 1 - l}) {
            // The pixels are written directly, so rows and columns off the frame have to be cut
            // off here.
            if (row < 0 || row >= fb.height)
                continue;
            const std::int64_t from = std::max<std::int64_t>(c - hw, 0), to = std::min<std::int64_t>(c + hw, fb.width - 1);
            for (std::int64_t x = from; x <= to; ++x)
                fb.pixels[static_cast<std::size_t>(row) * fb.width + static_cast<std::size_t>(x)] = BAR_COLOUR;
        }
    }
    // The thumb moves over the track less its own height: with a track of 358, a thumb cell of 18
    // and scroll 5 of 20, it sits 340 * 5 / 20 = 85 down. When all lines fit, max_scroll is 0, and
    // the test on rows keeps it out of the division.
    const std::int64_t offset =
        rows < n ? (track - sw) * static_cast<std::int64_t>(app.help_scroll) / static_cast<std::int64_t>(max_scroll) : 0;
    fb.rect_outline(i32(xt + 2), i32(yt + offset + 2), i32(sw - 4), i32(sw - 4), THUMB_COLOUR);
}

// Adds what the generic picture lacks: the title, the name box when saving, and the rows. Each
// part is left out on its own if the layout has no control for it.
void draw_save_parts(App& app, Framebuffer& fb, GameDialog kind, float g) {
    const bool saving = kind == GameDialog::SaveGame;
    const std::string_view layout = game_dialog_layout(kind);
    const auto i32 = [](std::int64_t v) { return vornakel::sat_i32_f64(static_cast<double>(v)); };
    if (const auto t = control_rect(app, layout, saving ? 4 : -1)) {
        const RefRect u = to_ref(app, *t, g);
        const std::string_view text = game_dialog_title(kind);
        const float width = app.glue_measure(text, 2, 47.5f);
        // Centred by the measured width, so face 2 and size 47.5 must be the same in measuring and
        // drawing. A title 400 wide in a control 600 wide starts 100 in.
        shadowed(app, fb, text, TEXT_COLOUR, u.x0 + (u.w0 - width) * 0.5f, u.y0 + 52.0f, 47.5f, 2);
    }
    if (saving)
        if (const auto box = control_rect(app, layout, 2)) {
            const Rect& r = *box;
            fb.rect_outline(r.x, r.y, r.w, r.h, BAR_COLOUR);
            fb.rect_outline(i32(std::int64_t{r.x} + 1), i32(std::int64_t{r.y} + 1), i32(std::int64_t{r.w} - 2),
                            i32(std::int64_t{r.h} - 2), BAR_COLOUR);
            const RefRect u = to_ref(app, r, g);
            // 10.92 is 0.35 of SMALL_SIZE and lowers the baseline so that the text sits around the
            // middle of the box. It has to follow a change of that size, here and in the rows
            // below.
            const float y = u.y0 + u.h0 * 0.5f + 10.92f;
            // The end position places the caret, 2 units after the name.
            const float e = app.glue_text_face(fb, app.save_name, WHITE, std::nullopt, u.x0 + 8.0f, y, SMALL_SIZE, 3);
            const auto now = app.now();
            // The caret blinks by half seconds: at 1200 ms, 1200 / 500 is 2, which is even, so it
            // shows; at 700 ms it is hidden. A clock reading before the start shows it too.
            const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - app.started_at).count();
            if (now < app.started_at || (elapsed / 500) % 2 == 0)
                fb.rect(i32(std::int64_t{app.game_rect.x} + trunc_i32((e + 2.0f) * g)), trunc_i32((u.y0 + 8.0f) * g),
                        trunc_i32(std::max(2.0f * g, 1.0f)), trunc_i32((u.h0 - 16.0f) * g), WHITE);
            const std::string tag = "| " + vornakel::input_language_tag(app.locale);
            // Measured first because the tag is set against the right edge of the box, 10 units
            // in.
            const float tw = app.glue_measure(tag, 3, SMALL_SIZE);
            app.glue_text_face(fb, tag, WHITE, std::nullopt, u.x0 + u.w0 - tw - 10.0f, y, SMALL_SIZE, 3);
        }
    const auto list = control_rect(app, layout, 1);
    if (!list)
        return;
    const Rect& r = *list;
    fb.rect_outline(r.x, r.y, r.w, r.h, LIST_OUTER);
    fb.rect_outline(i32(std::int64_t{r.x} + 1), i32(std::int64_t{r.y} + 1), i32(std::int64_t{r.w} - 2),
                    i32(std::int64_t{r.h} - 2), LIST_INNER);
    const std::vector<std::string> names = app.save_names();
    const std::vector<Rect> rows = app.dialog_list_rows(layout, names.size());
    // The list does not scroll: saves past the rows that fit are not shown.
    for (std::size_t k = 0; k < std::min(rows.size(), names.size()); ++k) {
        const Rect& row = rows[k];
        // An empty selection equals no row, so nothing is marked then.
        if (app.save_selection == k)
            vornakel::ui::draw_rounded_rim(fb, row, ROW_RIM, 4.0f * g, std::max(2.0f * g, 1.0f));
        const RefRect u = to_ref(app, row, g);
        app.glue_text_face(fb, names[k], WHITE, std::nullopt, u.x0 + 6.0f, u.y0 + u.h0 * 0.5f + 10.92f, SMALL_SIZE, 3);
    }
}

}  // namespace

// The objective is a string number counted from 1, so number 1 reads strings[0]. No triggers, a
// player without an entry, number 0, a number past the strings or a blank text all lead to the
// default sentence.
std::string App::objectives_text() const {
    if (world.triggers && local_player < world.triggers->objectives.size())
        if (const auto n = world.triggers->objectives[local_player]; n && *n > 0 && *n <= scenario.strings.size()) {
            std::string text;
            const std::string& raw = scenario.strings[*n - 1];
            // Line ends of the form "\r\n" become "\n", the separator used for lines in these
            // dialogs; a "\r" standing alone is kept.
            for (std::size_t i = 0; i < raw.size(); ++i) {
                if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')
                    continue;
                text += raw[i];
            }
            if (!vornakel::trim_white(text).empty())
                return text;
        }
    return std::string(DEFAULT_OBJECTIVES);
}

void App::draw_game_dialog(Framebuffer& fb, GameDialog kind) {
    // Where the match may not be paused, the dialog gets the shared form of its button list.
    const bool shared = !game_input::may_pause(*this);
    const std::vector<DialogButton> buttons = renderer_buttons(kind, shared);
    const std::string_view layout = game_dialog_layout(kind);
    std::optional<std::int32_t> hover;
    if (hovered_control)
        hover = static_cast<std::int32_t>(*hovered_control);
    // The disabled controls reach the drawing through this member rather than an argument. It is
    // emptied again at the end, so that a later picture, such as the tips panel, does not inherit
    // them.
    dialog_disabled = game_dialog_disabled(kind);
    // Pixels for one reference unit: a game area 1080 high gives 0.75. The list drawing divides by
    // it, hence the tests for a value above 0 below.
    const float g = static_cast<float>(game_rect.h) / 1440.0f;
    switch (kind) {
    case GameDialog::Objectives: {
        const std::string text = objectives_text();
        draw_glue_dialog_full(fb, layout, game_dialog_title(kind), buttons, GlueBody{OBJECTIVES_BODY, text}, {},
                              hover);
        break;
    }
    case GameDialog::Tips: {
        // Without tips, or with an index past them, the body is empty.
        const std::string_view tip = tip_index < tips.size() ? std::string_view(tips[tip_index]) : std::string_view{};
        draw_glue_dialog_full(fb, layout, game_dialog_title(kind), buttons, GlueBody{TIPS_BODY, tip},
                              GlueCheckBox{SHOW_TIPS, TIPS_CHECK, static_cast<std::uint8_t>(live_options.tips_at_startup)},
                              hover);
        break;
    }
    case GameDialog::KeystrokeHelp:
        draw_glue_dialog_full(fb, layout, game_dialog_title(kind), buttons, std::nullopt, {}, hover);
        if (g > 0.0f)
            draw_help_list(*this, fb, g);
        break;
    case GameDialog::SaveGame:
    case GameDialog::LoadGame:
        // The title is passed empty because draw_save_parts places it itself in a control of the
        // layout.
        draw_glue_dialog_full(fb, layout, {}, buttons, std::nullopt, {}, hover);
        if (g > 0.0f)
            draw_save_parts(*this, fb, kind, g);
        break;
    default: draw_glue_dialog_full(fb, layout, game_dialog_title(kind), buttons, std::nullopt, {}, hover); break;
    }
    dialog_disabled.clear();
}

// Takes nothing from the loaded tips, the options or the hovered control: the text is fixed and
// the check box is off, so these cannot alter the picture.
void App::draw_tips_panel(Framebuffer& fb) {
    const std::vector<DialogButton> buttons = renderer_buttons(GameDialog::Tips, false);
    draw_glue_dialog_full(fb, "tips_dlg", game_dialog_title(GameDialog::Tips), buttons,
                          GlueBody{TIPS_BODY, TIPS_FALLBACK}, GlueCheckBox{SHOW_TIPS, TIPS_CHECK, 0});
}

// Uses the default sentence even when the map sets objectives, and the button list of a match that
// can be paused.
void App::draw_objectives_panel(Framebuffer& fb) {
    const std::vector<DialogButton> buttons = renderer_buttons(GameDialog::Objectives, false);
    draw_glue_dialog_full(fb, "objctdlg", game_dialog_title(GameDialog::Objectives), buttons,
                          GlueBody{OBJECTIVES_BODY, DEFAULT_OBJECTIVES});
}

}  // namespace qm_view

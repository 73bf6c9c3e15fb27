// The options screen's pop-up layers (the open list, the hover tooltip, the language dialog), the
// shared confirmation dialog, the Restore to Default prompt with its defaults, and the APM commit.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "app.hpp"
#include "core/ascii.hpp"
#include "core/pixel_math.hpp"
#include "core/saturating.hpp"
#include "core/utf8.hpp"
#include "menu.hpp"
#include "options_widgets.hpp"
#include "text_wrap.hpp"

namespace qm_view {

namespace ui = vornakel::ui;
namespace menu = vornakel::menu;
using vornakel::Framebuffer;
using vornakel::text::UiFont;

namespace {

constexpr std::uint32_t POPUP_FILL = 0x020204;
constexpr std::uint32_t TOOLTIP_TEXT = 0xE1E1EB;
constexpr std::uint32_t DIALOG_TITLE = 0xA2B1F5;
constexpr std::uint32_t DIALOG_BODY = 0xDDDDDD;
constexpr std::uint32_t CLOSE_MARK = 0xDCDCDC;
// In reference units, 24.9 for every pop-up text; the painters multiply it by the frame's scale k
// before measuring or drawing.
constexpr float POPUP_TEXT = 3.0f * 8.3f;
// These boxes are absolute reference coordinates, not offsets inside the dialog, so moving the
// dialog means moving each of them too. The same button boxes are used for painting and for hit
// tests.
constexpr RefBox RESET_DIALOG = {744, 490, 1076, 460};
constexpr RefBox CONTINUE_BUTTON = {996, 813, 360, 66};
constexpr RefBox CANCEL_BUTTON = {1387, 813, 360, 66};
// Straddles the dialog's top right corner at (1820, 490). Its centre, (1840, 472), is the point on
// which draw_confirm_dialog draws the cross.
constexpr RefBox CLOSE_BOX = {1815, 447, 50, 50};
constexpr RefBox EXIT_BUTTON = {1391, 813, 360, 66};

// Points into the slot itself and is null when no face is loaded there, so a pointer taken before
// a slot is refilled must be fetched again.
UiFont* slot(FontSlots& fonts, std::size_t i) { return fonts[i] ? &*fonts[i] : nullptr; }

ui::Rect to_pixels(const menu::FrameGeometry& g, RefBox r) {
    return {g.ref_x(r.x), g.ref_y(r.y), g.ref_len(r.w), g.ref_len(r.h)};
}

// A list or tooltip box: opaque, with max(round(2k), 1) one-pixel outlines.
void popup_frame(Framebuffer& fb, const menu::FrameGeometry& g, RefBox r) {
    const ui::Rect p = to_pixels(g, r);
    fb.rect(p.x, p.y, p.w, p.h, POPUP_FILL);
    // The floor of 1 keeps an outline on small frames: at scale 0.2, 2k is 0.4 and would round to
    // no ring at all. At scale 1.5 there are three.
    const std::int32_t n = std::max(vornakel::round_i32(2.0f * g.ref_scale), 1);
    // Each ring moves in by one pixel and loses two from both lengths, so the rings nest without
    // gaps and the box never grows beyond its own edge.
    for (std::int32_t i = 0; i < n; ++i)
        fb.rect_outline(p.x + i, p.y + i, p.w - 2 * i, p.h - 2 * i, OPT_RING);
}

// Reference point of the pointer, when it lies inside the reference area.
std::optional<std::pair<float, float>> pointer_ref(const menu::FrameGeometry& g,
                                                   const std::optional<std::pair<std::int32_t, std::int32_t>>& p) {
    if (!p)
        return std::nullopt;
    const float xr = g.to_ref_x(p->first), yr = g.to_ref_y(p->second);
    // Written as a negated in-range test so that a NaN coordinate is rejected as well. The far
    // edges, 2560 and 1440, are already outside.
    if (!(xr >= 0 && xr < 2560 && yr >= 0 && yr < 1440))
        return std::nullopt;
    return std::pair{xr, yr};
}

// utf8_next moves pos on past each character it reads. Glyph 0 is the face's missing-glyph entry,
// so one such character fails the whole text; an empty text passes.
bool has_every_glyph(const UiFont& font, std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();)
        if (font.glyph_id(vornakel::utf8_next(text, pos)) == 0)
            return false;
    return true;
}

// One line on the bitmap path at a pixel size with its horizontal scale.
void bitmap_line(Framebuffer& fb, UiFont* font, std::int32_t x, float baseline, std::string_view text, float size,
                 std::uint32_t colour, float spacing, float scale) {
    // A face that failed to load simply leaves its line out, so the dialogs call this without
    // checking first.
    if (font)
        font->draw_at_scaled_xy_phase(fb, x, 0, baseline, text, size, colour, spacing, scale, 1.0f, false);
}

// The baseline of a text whose top is at reference y: round(y k) + round(size x scale x 0.67).
float dialog_baseline(const menu::FrameGeometry& g, float y, float size, float scale) {
    // The top and the drop to the baseline are rounded separately. A 36 pixel title at scale 1.083
    // drops 36 x 1.083 x 0.67 = 26.1, hence 26 whole pixels.
    return static_cast<float>(g.ref_y(y) + vornakel::round_i32(size * scale * 0.67f));
}

// Indexed by tab number, in the order of TAB_LABELS and of the cases in restore_option_defaults: 0
// speed, 1 sound, 2 video, 3 game, 4 network.
constexpr std::array<std::string_view, 5> TAB_KEYS = {
    "glue_optionsPanel_reset_speed_settings", "glue_optionsPanel_reset_sound_settings",
    "glue_optionsPanel_reset_video_settings", "glue_optionsPanel_reset_game_settings",
    "glue_optionsPanel_reset_network_settings",
};

}  // namespace

// Both edges are scaled from reference space and then truncated, instead of adding a truncated
// width, so boxes that touch in reference units share one pixel edge with no gap or overlap. At
// scale 0.5 the Continue button covers 498 to 677 across, plus box_x, and 406 to 438 down. The
// 64-bit sums keep box_x plus a large edge from overflowing.
bool ref_hit(const menu::FrameGeometry& g, RefBox r, std::pair<std::int32_t, std::int32_t> p) {
    const float k = g.ref_scale;
    const std::int64_t x0 = std::int64_t{g.box_x} + vornakel::trunc_to_i32(r.x * k);
    const std::int64_t x1 = std::int64_t{g.box_x} + vornakel::trunc_to_i32((r.x + r.w) * k);
    const std::int64_t y0 = vornakel::trunc_to_i32(r.y * k), y1 = vornakel::trunc_to_i32((r.y + r.h) * k);
    return p.first >= x0 && p.first < x1 && p.second >= y0 && p.second < y1;
}

// Takes reference coordinates. The first matching row wins, so table order decides between
// overlapping areas. The result points into OPTIONS_TOOLTIPS and is null when nothing matches.
const OptionsTooltip* tooltip_at(std::uint8_t tab, float xr, float yr) {
    for (const OptionsTooltip& t : OPTIONS_TOOLTIPS)
        if (t.tab == tab && xr >= t.x0 && xr < t.x1 && yr >= t.y0 && yr < t.y1)
            return &t;
    return nullptr;
}

// The height is 18 per line plus 16 of padding, so two lines give 52, and the bottom edge sits 6
// above the anchor.
RefBox tooltip_box(const OptionsTooltip& tip, std::size_t lines) {
    const float h = 18.0f * static_cast<float>(lines) + 16.0f;
    float x = tip.anchor_x;
    // The right limit is applied before the left one, so a box too wide for both keeps its left
    // edge at 8. A 400 wide box can start at 2148 at most.
    if (x > 2560.0f - tip.width - 12.0f)
        x = 2560.0f - tip.width - 12.0f;
    if (x < 8.0f)
        x = 8.0f;
    return {x, tip.anchor_y - h - 6.0f, tip.width, h};
}

// Size and max_width are both in pixels. The returned lines own their text and do not depend on
// the argument afterwards.
std::vector<std::string> wrap_tooltip(const UiFont* font, std::string_view text, float size, float max_width) {
    const auto width = [&](std::string_view line) {
        // Without a face, 5 pixels per byte stands in for the width, so the text still breaks into
        // lines and the caller can still size its box.
        return font ? UiFont::measure_web(font->data(), line, size, 0) : 5.0f * static_cast<float>(line.size());
    };
    const std::vector<std::string_view> words = blank_words(text);
    std::vector<std::string> lines;
    fill_lines(words, max_width, width, [&](std::string line) { lines.push_back(std::move(line)); });
    return lines;
}

void App::draw_options_list(Framebuffer& fb) {
    // The option doubles as the open flag: empty means no list is open, otherwise it says which of
    // the two lists to paint.
    if (!options_drop)
        return;
    const bool language = *options_drop == menu::OptionsDrop::Language;
    // The flag is set before the search, so a run in which no candidate loads does not search
    // again on every frame. This has to come before slot 7 is read for the rows below.
    if (language && !cjk_font_tried) {
        // The collections are large: searched for once a run, only when the list opens.
        cjk_font_tried = true;
        // Candidates are tried in order and the first one that loads is kept. If none does, the
        // rows that need this face are skipped later.
        for (const std::filesystem::path& path : cjk_font_candidates)
            if (auto f = UiFont::load(path)) {
                fonts[7] = std::move(f);
                break;
            }
    }
    const menu::FrameGeometry g = menu::frame_geometry(fb.width, fb.height);
    const ListLayout list = language ? LANGUAGE_LIST : DISPLAY_MODE_LIST;
    popup_frame(fb, g, {list.x, list.top, LIST_WIDTH, list.row_height * static_cast<float>(list.rows)});
    UiFont* regular = slot(fonts, 0);
    if (!regular)
        return;
    // Hovering is judged in reference units while the text is placed in pixels; without a pointer
    // inside the reference area no row lights up.
    const auto at = pointer_ref(g, pointer);
    const float k = g.ref_scale, size = POPUP_TEXT * k;
    const float x = static_cast<float>(g.ref_x(list.x)) + 10.0f * k;
    for (std::size_t row = 0; row < list.rows; ++row) {
        const float top = list.top + static_cast<float>(row) * list.row_height;
        const std::string text =
            language ? web_text(fmt::format("glue_optionsPanel_language_{}", LANGUAGE_ROWS[row].key), LANGUAGE_ROWS[row].fallback)
                     : web_text(DISPLAY_MODE_ROWS[row].key, DISPLAY_MODE_ROWS[row].fallback);
        // The face is chosen for the whole row: one glyph missing from the regular face sends all
        // of its text to slot 7, so a name never mixes two faces.
        UiFont* face = has_every_glyph(*regular, text) ? regular : slot(fonts, 7);
        // Skipping a row does not shift the others, because every position is computed from the
        // row index.
        if (!face)
            continue;
        // The lower edge belongs to the next row, so a pointer on the border lights one row, not
        // two.
        const bool lit = at && at->first >= list.x && at->first < list.x + LIST_WIDTH && at->second >= top &&
                         at->second < top + list.row_height;
        // Only the list's top is rounded; the row offset is added unrounded, so rounding errors do
        // not pile up down the list. The baseline lies 28 reference units below the row's top.
        const float baseline = static_cast<float>(g.ref_y(list.top)) +
                               (static_cast<float>(row) * list.row_height + 28.0f) * k;
        face->draw_web(fb, text, lit ? OPT_SELECTED : OPT_DROP_TEXT, OPT_DROP_TEXT, x, baseline, size, 0);
    }
}

void App::draw_options_tooltip(Framebuffer& fb, std::uint8_t tab) {
    const menu::FrameGeometry g = menu::frame_geometry(fb.width, fb.height);
    const auto at = pointer_ref(g, pointer);
    // A pointer that is absent or outside the reference area means no tooltip.
    if (!at)
        return;
    const OptionsTooltip* tip = tooltip_at(tab, at->first, at->second);
    if (!tip)
        return;
    UiFont* regular = slot(fonts, 0);
    const float k = g.ref_scale, size = POPUP_TEXT * k;
    // The text has a margin of 10 reference units on both sides, hence the 20 taken off. The limit
    // is multiplied by k because the font measures in pixels.
    const std::vector<std::string> lines =
        wrap_tooltip(regular, web_text(tip->key, tip->fallback), size, (tip->width - 20.0f) * k);
    // The wrap has to come first, since the number of lines sets the height and, as the box stands
    // on its anchor, the top as well.
    const RefBox box = tooltip_box(*tip, lines.size());
    popup_frame(fb, g, box);
    if (!regular)
        return;
    const float x = static_cast<float>(g.ref_x(box.x)) + 10.0f * k;
    const float top = static_cast<float>(g.ref_y(box.y));
    // The first baseline is 26 below the box top and the rest follow at 18. With n lines the last
    // one is at 18n + 8 in a box 18n + 16 high, leaving 8 underneath.
    for (std::size_t i = 0; i < lines.size(); ++i)
        regular->draw_web(fb, lines[i], TOOLTIP_TEXT, TOOLTIP_TEXT, x,
                          top + (static_cast<float>(i + 1) * 18.0f + 8.0f) * k, size, 0);
}

void App::draw_language_dialog(Framebuffer& fb) {
    if (!language_restart_prompt)
        return;
    const menu::FrameGeometry g = menu::frame_geometry(fb.width, fb.height);
    const float k = g.ref_scale;
    // Covers the whole content box, so the list, the tooltip and the widgets painted earlier this
    // frame all recede behind the dialog.
    ui::fill_alpha_rect(fb, g.box_x, 0, g.box_w, g.box_h, 96);
    const ui::Rect d = to_pixels(g, {744, 490, 1076, 460});
    const float r = static_cast<float>(vornakel::round_i32(16.0f * k));
    const std::int32_t t = vornakel::round_i32(3.0f * k);
    ui::rounded_fill(fb, d.x, d.y, d.w, d.h, r);
    ui::rounded_band(fb, d.x, d.y, d.w, d.h, 0, r, t, OPT_RIM);
    // The offset is rounded from 6k directly, whereas draw_confirm_dialog doubles the rounded line
    // width. The two can differ by a pixel: at k = 0.45 this gives 3 and the other 2.
    ui::rounded_band(fb, d.x, d.y, d.w, d.h, vornakel::round_i32(6.0f * k), r, t, OPT_RING);
    UiFont* regular = slot(fonts, 0);
    UiFont* extended = slot(fonts, 5);
    const std::int32_t x = g.ref_x(826);
    bitmap_line(fb, extended, x, dialog_baseline(g, 572, 36.0f * k, 1.083f),
                web_text("glue_optionsPanel_language_dialog_title", "Changing Language"), 36.0f * k, DIALOG_TITLE, 0,
                1.083f);
    bitmap_line(fb, regular, x, dialog_baseline(g, 640, 27.0f * k, 1.0f),
                web_text("glue_optionsPanel_language_dialog_body", "Restart the game to change the language"), 27.0f * k,
                DIALOG_BODY, 0.23f, 1.0f);
    const ui::Rect b = to_pixels(g, EXIT_BUTTON);
    const float br = static_cast<float>(vornakel::round_i32(6.0f * k));
    ui::rounded_fill(fb, b.x, b.y, b.w, b.h, br);
    ui::rounded_band(fb, b.x, b.y, b.w, b.h, 0, br, t, OPT_RING);
    if (extended) {
        const std::string label = web_text("glue_optionsPanel_language_dialog_button", "Exit");
        const float size = 30.0f * k;
        const std::int32_t w = extended->measure_scaled(label, size, 0);
        // The inset and the drop are rounded one by one: at k = 1 that is 21 plus 30 x 1.1 x 0.67
        // = 22.1, so 43 pixels below the button's top.
        const float baseline = static_cast<float>(b.y + vornakel::round_i32(21.0f * k) +
                                                  vornakel::round_i32(size * 1.1f * 0.67f));
        bitmap_line(fb, extended, b.x + b.w / 2 - w / 2, baseline, label, size, OPT_DROP_TEXT, 0, 1.1f);
    }
}

// The body text is drawn as the title line, above a fixed explanation. The rect moves only the
// frame: texts, buttons and cross keep their own reference positions, so a caller's rect has to
// surround those. Dimming what lies behind is left to the caller.
void App::draw_confirm_dialog(Framebuffer& fb, std::string_view body, RefBox rect, bool close_mark) {
    const menu::FrameGeometry g = menu::frame_geometry(fb.width, fb.height);
    const float k = g.ref_scale;
    const std::int32_t line = vornakel::round_i32(3.0f * k);
    const ui::Rect d = to_pixels(g, rect);
    const float r = static_cast<float>(vornakel::round_i32(16.0f * k));
    ui::rounded_fill(fb, d.x, d.y, d.w, d.h, r);
    ui::rounded_band(fb, d.x, d.y, d.w, d.h, 0, r, line, OPT_RIM);
    ui::rounded_band(fb, d.x, d.y, d.w, d.h, 2 * line, r, line, OPT_RING);
    if (close_mark) {
        const std::int64_t cx = g.ref_x(1840), cy = g.ref_y(472);
        const std::int32_t e = vornakel::round_i32(11.0f * k);
        // At least one pixel, so the cross does not vanish on a frame where 3k rounds to 0.
        const std::int64_t run = std::max(line, 1);
        // Each step i marks one run on row cy + i and one on cy - i, which traces both diagonals
        // at once. At k = 1, e is 11 and a run is 3 pixels starting one left of cx + i, so the
        // cross is 23 rows high and 25 columns wide.
        for (std::int64_t i = -e; i <= e; ++i)
            for (std::int64_t row : {cy + i, cy - i}) {
                // The loop writes to the pixel array directly, so rows and columns have to be
                // clipped here. A run wholly outside the frame ends up with x1 at or below x0 and
                // draws nothing.
                if (row < 0 || row >= fb.height)
                    continue;
                const std::int64_t x0 = std::max<std::int64_t>(cx + i - 1, 0);
                const std::int64_t x1 = std::min<std::int64_t>(cx + i - 1 + run, fb.width);
                for (std::int64_t x = x0; x < x1; ++x)
                    fb.pixels[static_cast<std::size_t>(row) * fb.width + static_cast<std::size_t>(x)] = CLOSE_MARK;
            }
    }
    UiFont* regular = slot(fonts, 0);
    UiFont* extended = slot(fonts, 5);
    const std::int32_t x = g.ref_x(826);
    const float title = 36.0f * k;
    bitmap_line(fb, extended, x, dialog_baseline(g, 572, title, 1.083f), body, title, DIALOG_TITLE, 0, 1.083f);
    // The same explanation under both prompts.
    bitmap_line(fb, regular, x, dialog_baseline(g, 628, 27.0f * k, 1.0f),
                web_text("glue_hotkeysPanel_restoreDefaultsExplanation", "Discard your unsaved changes?"), 27.0f * k,
                DIALOG_BODY, 0.23f, 1.0f);
    const float br = static_cast<float>(vornakel::round_i32(6.0f * k));
    const float size = 30.0f * k;
    // These are the boxes handle_options_reset tests, so moving a button here moves its click area
    // with it.
    const std::array<std::pair<RefBox, std::string>, 2> buttons = {{
        {CONTINUE_BUTTON, web_text("glue_hotkeysPanel_continue_button", "Continue")},
        {CANCEL_BUTTON, web_text("glue_hotkeysPanel_cancel_button", "Cancel")},
    }};
    for (const auto& [ref, label] : buttons) {
        const ui::Rect b = to_pixels(g, ref);
        ui::rounded_fill(fb, b.x, b.y, b.w, b.h, br);
        ui::rounded_band(fb, b.x, b.y, b.w, b.h, 0, br, line, OPT_RING);
        // Without the extended face the buttons still appear, only unlabelled; going on to the
        // next one keeps the second frame from being lost.
        if (!extended)
            continue;
        const std::int32_t w = extended->measure_scaled(label, size, 0);
        const float baseline = static_cast<float>(b.y + vornakel::round_i32(21.0f * k) +
                                                  vornakel::round_i32(size * 1.1f * 0.67f));
        bitmap_line(fb, extended, b.x + b.w / 2 - w / 2, baseline, label, size, OPT_DROP_TEXT, 0, 1.1f);
    }
}

void App::draw_options_reset(Framebuffer& fb, std::uint8_t tab) {
    const menu::FrameGeometry g = menu::frame_geometry(fb.width, fb.height);
    ui::fill_alpha_rect(fb, g.box_x, 0, g.box_w, g.box_h, 153);
    // An unknown tab falls back to 0, just as restore_option_defaults sends it to the speed
    // defaults, so the question names the group that would be reset. It also keeps the TAB_KEYS
    // index in range.
    const std::uint8_t t = tab <= 4 ? tab : 0;
    const std::string name = vornakel::ascii_lowered(menu::name_of(static_cast<menu::OptionsTab>(t)));
    draw_confirm_dialog(fb, web_text(TAB_KEYS[t], fmt::format("Reset {} settings?", name)), RESET_DIALOG, true);
}

// Writes only the fields of the given tab and leaves the rest of the options as they are. Nothing
// is saved here; the caller passes the live options.
void restore_option_defaults(vornakel::profile::GameOptions& o, std::uint8_t tab) {
    switch (tab) {
    case 1:
        o.music_volume = 0.25f;
        o.sfx_volume = 0.5f;
        o.music_enabled = o.sfx_enabled = true;
        o.unit_speech = o.unit_acks = o.sound_background = o.building_sounds = true;
        o.cinematic_subtitles = o.subtitles = true;
        o.original_voice_overs = o.original_release_campaign = false;
        return;
    case 2:
        o.video_fps_cap = o.video_vsync = o.video_hd = o.video_environment = o.video_lighting = true;
        o.video_smooth_turning = o.video_shadow_stacking = true;
        o.video_pillarbox = false;
        // Both are slider positions, so 1.0 is the right-hand end: the one labelled 300 for the
        // frame limit and Filtered for the SD filter.
        o.video_fps_limit = 1.0f;
        o.video_sd_filter = 1.0f;
        return;
    case 3:
        o.game_timer = false;
        o.game_color_cycling = o.game_language_filter = o.game_bonus_skins = o.game_friend_notifications = true;
        o.show_fps = false;
        // Portraits and minimap position are indexes into the radio rows of the options screen, so
        // 0 selects the first button of each.
        o.portraits = 0;
        o.minimap_position = 0;
        // A plain number of actions, not a slider fraction; commit_apm_input keeps typed values
        // between 0 and 1000.
        o.apm_threshold = 60.0f;
        o.apm_display = o.apm_alert = o.apm_color_text = o.apm_play_sound = false;
        return;
    case 4:
        o.network_prefer_6112 = false;
        o.network_latency = 0;
        return;
    // Tab 0 and any number without a case of its own. Game speed runs from 0.5 to 1.0, so 1.0 is
    // the fast end, while 0.5 is the middle of the scroll sliders.
    default:
        o.game_speed = 1.0f;
        o.key_scroll = o.mouse_scroll = o.mouse_sensitivity = 0.5f;
        o.use_mouse_sensitivity = true;
        o.mouse_scaling = false;
        o.hardware_cursor = true;
        return;
    }
}

void App::handle_options_reset(const MenuInput& input, std::uint8_t tab) {
    using panewick::Key;
    // Stays empty when no answering key came in. When several did in one frame, the last one
    // counts.
    std::optional<bool> confirm;
    for (Key key : input.keys) {
        if (key == Key::Enter || key == Key::Space || key == Key::NumPadEnter)
            confirm = true;
        else if (key == Key::Escape)
            confirm = false;
    }
    // Every way out goes through here, so the prompt is dropped and the click sounds once whether
    // or not the defaults were applied.
    const auto close = [&](bool restore) {
        if (restore)
            restore_option_defaults(live_options, tab);
        options_reset_prompt = false;
        play("ui_click");
    };
    // The latch makes a held button count as one press. It is set on the press and follows
    // left_down in the other branch, so it clears on release; a press that began without a pointer
    // position does not fire when the pointer turns up.
    if (input.pointer && input.left_down && !button_latch) {
        button_latch = true;
        const menu::FrameGeometry& g = menu_geometry;
        // A hit returns at once, so a click on a button outranks any key of the same frame. A
        // press elsewhere falls through to the keys and leaves the prompt open.
        if (ref_hit(g, CONTINUE_BUTTON, *input.pointer))
            return close(true);
        if (ref_hit(g, CANCEL_BUTTON, *input.pointer) || ref_hit(g, CLOSE_BOX, *input.pointer))
            return close(false);
    } else {
        button_latch = input.left_down;
    }
    if (confirm)
        close(*confirm);
}

std::optional<float> parse_apm_text(std::string_view text) {
    // Decimal only, no blanks; a leading plus is allowed as well as a minus.
    std::string_view digits = text;
    // from_chars takes a minus but not a plus, so the plus is removed by hand. A second sign must
    // then be refused, or "+-5" would read as -5.
    if (!digits.empty() && digits.front() == '+') {
        digits.remove_prefix(1);
        if (!digits.empty() && (digits.front() == '-' || digits.front() == '+'))
            return std::nullopt;
    }
    // from_chars also reads the form nan(...), which the parenthesis test keeps out. Plain "nan"
    // and "inf" still pass and are dealt with by commit_apm_input.
    if (digits.empty() || digits.find('(') != std::string_view::npos)
        return std::nullopt;
    float value = 0;
    const char* end = digits.data() + digits.size();
    const auto [ptr, ec] = std::from_chars(digits.data(), end, value, std::chars_format::general);
    // The whole text has to be used up, so "60x" and "60 " are refused. An out-of-range number
    // still reports its full length and reaches the next test.
    if (ptr != end)
        return std::nullopt;
    // from_chars leaves value untouched here, so the side is read from the text. "1e99" has no
    // minus after the e and becomes infinity, "1e-99" becomes 0, and without an exponent an
    // integer part of nothing but zeros counts as tiny.
    if (ec == std::errc::result_out_of_range) {
        // Too large or too small for a float: only the side matters once clamped.
        std::string_view mantissa = digits;
        const bool negative = mantissa.front() == '-';
        if (negative)
            mantissa.remove_prefix(1);
        const std::size_t e = mantissa.find_first_of("eE");
        const bool tiny = e != std::string_view::npos
                              ? e + 1 < mantissa.size() && mantissa[e + 1] == '-'
                              : mantissa.substr(0, mantissa.find('.')).find_first_not_of('0') == std::string_view::npos;
        if (tiny)
            return 0.0f;
        return negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    }
    if (ec != std::errc())
        return std::nullopt;
    return value;
}

// Ends the editing whatever was typed: after a refused text the field shows the old threshold
// again.
void App::commit_apm_input() {
    std::optional<std::string> text = std::move(apm_input);
    // Moving from an optional leaves it engaged, so it needs the reset to stop counting as an open
    // edit.
    apm_input.reset();
    if (!text)
        return;
    const std::optional<float> v = parse_apm_text(*text);
    // A text that reads as not-a-number is refused like any other non-number.
    if (!v || std::isnan(*v))
        return;
    // Infinities land on the limits: "1e99" gives 1000 and "-1e99" gives 0. NaN had to be turned
    // away before this, since clamp would hand it straight back.
    live_options.apm_threshold = std::clamp(*v, 0.0f, 1000.0f);
}

}  // namespace qm_view

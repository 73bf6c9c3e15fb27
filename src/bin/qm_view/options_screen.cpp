// The options screen's painter: the main menu underneath (outside a match), the dimmed content box,
// the cached plate, the title and tabs, the current tab's widgets, the two buttons and the pop-ups.
// Every reference point goes through the front end's one mapping, the same scale on both axes, so
// a 4:3 box shrinks the whole panel rather than squeezing it sideways.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <span>

#include <fmt/format.h>

#include "app.hpp"
#include "core/pixel_math.hpp"
#include "menu.hpp"
#include "options_widgets.hpp"

namespace qm_view {

namespace menu = vornakel::menu;
namespace ui = vornakel::ui;
namespace profile = vornakel::profile;
using vornakel::Framebuffer;
using vornakel::text::UiFont;

namespace {

// In reference units: the left column runs from 900 to 1416 and the right one from 1456 to 1972,
// with 40 between them.
constexpr float COL1 = 900, COL2 = 1456, COL_W = 516;
constexpr std::uint32_t TAB_DIM = 0x4CC428;
// Marks the gamma label and its info disk, whose slider is drawn in the disabled colours.
constexpr std::uint32_t GREY = 0x808080;

// The member pointer lets one loop paint a column of checkboxes: draw_options reads the state as
// o.*setting, so a new option needs a row here and no further drawing code.
struct ToggleRow {
    bool profile::GameOptions::*setting;
    std::string_view key;
    std::string_view fallback;
};

// Rows appear in table order, 54 reference units apart from 341, which puts the eighth at 719.
constexpr std::array<ToggleRow, 8> SOUND_CHECKS = {{
    {&profile::GameOptions::unit_speech, "glue_optionsPanel_sound_label_unitSpeech", "Unit Speech"},
    {&profile::GameOptions::unit_acks, "glue_optionsPanel_sound_label_unitAck", "Unit Acknowledgments"},
    {&profile::GameOptions::sound_background, "glue_optionsPanel_sound_label_soundPlaysInBackground",
     "Sound Plays While In Background"},
    {&profile::GameOptions::building_sounds, "glue_optionsPanel_sound_label_buildingSounds", "Building Sounds"},
    {&profile::GameOptions::subtitles, "glue_optionsPanel_sound_label_gameSubtitles", "Game Subtitles"},
    {&profile::GameOptions::cinematic_subtitles, "glue_optionsPanel_sound_label_cinematicSubtitles",
     "Cinematic Subtitles"},
    {&profile::GameOptions::original_voice_overs, "glue_optionsPanel_sound_label_originalUnitVO",
     "Original Unit Voice Overs"},
    {&profile::GameOptions::original_release_campaign, "glue_optionsPanel_sound_label_originalCampaignVO",
     "Original release campaign"},
}};

// The order matters beyond the layout: draw_options picks out rows 2 and 3, environment effects
// and lighting, by their index.
constexpr std::array<ToggleRow, 7> VIDEO_CHECKS = {{
    {&profile::GameOptions::video_vsync, "glue_optionsPanel_video_label_vsync", "Enable Vertical Sync"},
    {&profile::GameOptions::video_hd, "glue_optionsPanel_video_label_hd", "HD Graphics"},
    {&profile::GameOptions::video_environment, "glue_optionsPanel_video_label_environmentEffects",
     "Environment Effects"},
    {&profile::GameOptions::video_lighting, "glue_optionsPanel_video_label_realTimeLighting", "Real-Time Lighting"},
    {&profile::GameOptions::video_smooth_turning, "glue_optionsPanel_video_label_smoothAnimations",
     "Smooth Unit Turning"},
    {&profile::GameOptions::video_shadow_stacking, "glue_optionsPanel_video_label_shadowStacking", "Shadow Stacking"},
    {&profile::GameOptions::video_pillarbox, "glue_optionsPanel_video_label_aspect_ratio_letterbox", "Pillarbox"},
}};

// Starts at 390 in the left column and ends at 552, just above the minimap label at 611; a fifth
// row would land at 606 and run into it.
constexpr std::array<ToggleRow, 4> GAMEPLAY_CHECKS = {{
    {&profile::GameOptions::game_timer, "glue_optionsPanel_game_label_gameTimer", "Game Timer"},
    {&profile::GameOptions::game_color_cycling, "glue_optionsPanel_game_label_colorCycling", "Enable Color Cycling"},
    {&profile::GameOptions::game_language_filter, "glue_optionsPanel_game_label_languageFilter",
     "Mature Language Filter"},
    {&profile::GameOptions::game_bonus_skins, "glue_optionsPanel_game_label_bonusSkins", "Show Bonus Skins"},
}};

// A row's index in its table is the value stored in the option, so reordering rows changes what
// saved settings mean. The x is given per row because labels differ in length.
struct RadioRow {
    float x;
    std::string_view key;
    std::string_view fallback;
};

constexpr std::array<RadioRow, 3> PORTRAIT_RADIOS = {{
    {900, "glue_optionsPanel_game_label_unitPortraits_animated", "Animated"},
    {1075, "glue_optionsPanel_game_label_unitPortraits_still", "Still"},
    {1190, "glue_optionsPanel_game_label_unitPortraits_disable", "Disabled"},
}};
constexpr std::array<RadioRow, 2> MINIMAP_RADIOS = {{
    {900, "glue_optionsPanel_game_label_consolePosition_leftCorner", "Left Corner"},
    {1096, "glue_optionsPanel_game_label_consolePosition_standard", "Standard"},
}};
// Compared with network_latency, so 0 is Low, 1 is High and 2 is Extra High.
constexpr std::array<RadioRow, 3> LATENCY_RADIOS = {{
    {896, "glue_optionsPanel_network_label_lowLat", "Low"},
    {1018, "glue_optionsPanel_network_label_highLat", "High"},
    {1144, "glue_optionsPanel_network_label_extraHighLat", "Extra High"},
}};

// Runs parallel to OPTIONS_TAB_TOPS and to the cases of the switch in draw_options; the three have
// to keep the same order.
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> TAB_LABELS = {{
    {"glue_optionsPanel_tabs_speed", "Speed"},
    {"glue_optionsPanel_tabs_sound", "Sound"},
    {"glue_optionsPanel_tabs_video", "Video"},
    {"glue_optionsPanel_tabs_game", "Game"},
    {"glue_optionsPanel_tabs_network", "Network"},
}};

// Puts the words from blank_words back together with a single space between them, whatever blanks
// the text had there before. No words give an empty string.
std::string joined(std::span<const std::string_view> words) {
    std::string s;
    for (std::string_view w : words) {
        if (!s.empty())
            s += ' ';
        s += w;
    }
    return s;
}

// The painters' shared state for one frame: the mapping, the faces and the options drawn.
struct Painter {
    // The framebuffer and the geometry are references to the caller's objects, so a Painter must
    // not outlive the draw call that made it.
    Framebuffer& fb;
    const menu::FrameGeometry& g;
    UiFont* regular;
    float k;

    // The mapped coordinate is a whole pixel, cast to float only because the text and slider
    // helpers take floats. Offsets added afterwards, such as the 0.375k in label, are not rounded.
    float x(float ref) const { return static_cast<float>(g.ref_x(ref)); }
    float y(float ref) const { return static_cast<float>(g.ref_y(ref)); }
    // Sliders end here and the sensitivity percentage is aligned to it, so both share one right
    // edge at any scale.
    float right_of(float col) const { return x(col) + static_cast<float>(g.ref_len(COL_W)); }

    // A section label or description line with its top at reference y.
    void label(float col, float top, float tier, std::string_view text, std::uint32_t colour) const {
        // The tier is scaled to pixels first; size_tier then returns the size to draw together
        // with the matching baseline offset, so the two should be used as a pair.
        const TierSize t = size_tier(tier * k, k);
        opt_text(fb, regular, text, x(col) - 0.375f * k, y(top) + t.baseline, t.size, colour, colour);
    }
    void checkbox(float col, float top, std::string_view text, CheckboxLook look) const {
        // The look is a copy, so setting this flag does not touch the caller's value, and whatever
        // the caller put in it is overwritten.
        look.white_label = text == "Music Volume" || text == "Digital Volume" || text == "Mouse Sensitivity";
        opt_checkbox(fb, regular, g.ref_x(col), g.ref_y(top), g.ref_len(29), text, look);
    }
    // Track and texts are two separate reference heights: the line itself and the captions at its
    // ends. The ends come from the column, so a slider always has the full column width.
    void slider(float col, float track, float texts, float value, std::uint32_t ticks, std::string_view left,
                std::string_view right, bool enabled = true) const {
        SliderLook look;
        look.x0 = x(col);
        look.x1 = right_of(col);
        look.y = y(track);
        look.value = value;
        look.f = k;
        look.g = 20.0f * k;
        look.text_y = y(texts);
        look.ticks = ticks;
        // Disabling changes only the colours; the value and the captions are drawn as usual.
        look.colours = enabled ? SLIDER_NORMAL : SLIDER_DISABLED;
        opt_slider_look(fb, regular, look, left, right, k);
    }
    void radio(float rx, float top, bool selected, std::string_view text) const {
        opt_radio(fb, regular, g.ref_x(rx), g.ref_y(top), g.ref_len(36), selected, k, text);
    }
    // Paints the closed field only. An open list is a separate layer that draw_options_list adds
    // at the end of the frame.
    void dropdown(float col, float top, std::string_view text, bool enabled) const {
        opt_dropdown(fb, regular, g.ref_x(col), g.ref_len(COL_W), text, g.ref_y(top), k, enabled);
    }
};

}  // namespace

// Without a precision, to_chars writes the shortest text that reads back as the same float and
// ignores the locale: 60.0f gives "60" and 62.5f gives "62.5". This is what the APM field shows
// when it is not being edited.
std::string shortest_decimal(float value) {
    std::array<char, 32> buf{};
    const auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), value);
    // The buffer is not zero-terminated, so the length has to come from the end pointer. A failed
    // conversion gives an empty string.
    return ec == std::errc() ? std::string(buf.data(), end) : std::string();
}

void App::draw_options(Framebuffer& fb, menu::OptionsTab tab) {
    note_call(fmt::format("draw_options {}", menu::name_of(tab)));
    // Besides leaving out the menu background, this decides which of two contents the network tab
    // shows.
    const bool in_match = options_from_game;
    if (!in_match)
        draw_main_background(fb);  // keeps the entries' hover for after this frame
    const menu::FrameGeometry g = menu::frame_geometry(fb.width, fb.height);
    const float k = g.ref_scale;
    ui::dim_screen(fb, g.box_x, g.box_w, g.box_h);
    const bool on_options = menu::kind_of(menu_screen) == menu::MenuKind::Options;
    // On any screen other than the options one the first tab is drawn, whatever was passed. The
    // limit of 4 matters because t is the index of the selected label and is handed to the plate
    // and the tooltips.
    const std::uint8_t t = on_options ? std::min<std::uint8_t>(static_cast<std::uint8_t>(tab), 4) : 0;
    draw_options_background(fb, t);

    UiFont* regular = fonts[0] ? &*fonts[0] : nullptr;
    UiFont* extended = fonts[5] ? &*fonts[5] : nullptr;
    const Painter p{fb, g, regular, k};
    // Without the extended face the title and the tab names are left out, but the tab's widgets
    // are still painted.
    if (extended) {
        // The menu's own string serves as the fallback of the web text, with the English word as
        // the last resort. The tab names follow the same pattern.
        const std::string title = web_text("glue_optionsPanel_general_title", ui_text("gluMain-5", "Options"));
        extended->draw_web(fb, title, OPT_WHITE, OPT_WHITE, p.x(581.5f), p.y(267.06f), 41.5f * k, 0);
        for (std::size_t i = 0; i < TAB_LABELS.size(); ++i) {
            const std::string text = web_text(TAB_LABELS[i].first, ui_text("options-2", TAB_LABELS[i].second));
            const float size = 30.05f * k;
            // Measured at the size used for drawing, so taking off half the width centres each
            // name on reference x 680. The baseline sits 69 below the tab's top.
            const float w = UiFont::measure_web(extended->data(), text, size, 0);
            const float top = OPTIONS_TAB_TOPS[i];
            extended->draw_web(fb, text, OPT_SELECTED, i == t ? OPT_SELECTED : TAB_DIM, p.x(680) - w / 2.0f,
                               p.y(top + 69), size, 0);
        }
    }

    // Read straight from the live options, so a changed or restored value shows on the next frame.
    // The const reference keeps painting from altering them.
    const profile::GameOptions& o = live_options;
    const auto text = [&](std::string_view key, std::string_view fallback) { return web_text(key, fallback); };
    const std::string slow = text("glue_optionsPanel_general_label_slow", "slow");
    const std::string fast = text("glue_optionsPanel_general_label_fast", "fast");
    const std::string min_text = text("glue_optionsPanel_general_label_min", "min");
    const std::string max_text = text("glue_optionsPanel_general_label_max", "max");
    switch (t) {
    case 0: {
        p.label(COL1, 346, 23.5f, text("glue_optionsPanel_speed_label_gameSpeed", "Game Speed"), OPT_WHITE);
        // The stored speed covers 0.5 to 1.0 and is stretched over the whole track: 0.75 gives
        // (0.75 - 0.5) x 2 = 0.5, the middle. The inner clamp stops a lower value such as 0.2 from
        // going negative.
        const float shown = std::clamp((std::clamp(o.game_speed, 0.5f, 1.0f) - 0.5f) * 2.0f, 0.0f, 1.0f);
        p.slider(COL1, 391, 426, shown, 7, slow, fast);
        p.label(COL1, 499, 23.5f, text("glue_optionsPanel_speed_label_keyScroll", "Key Scroll Speed"), OPT_WHITE);
        p.slider(COL1, 544, 579, o.key_scroll, 7, slow, fast);
        p.label(COL1, 652, 23.5f, text("glue_optionsPanel_speed_label_mouseScroll", "Mouse Scroll Speed"), OPT_WHITE);
        p.slider(COL1, 697, 732, o.mouse_scroll, 7, slow, fast);
        p.checkbox(COL2, 341, text("glue_optionsPanel_speed_label_mouseSensitivity", "Mouse Sensitivity"),
                   {o.use_mouse_sensitivity, true, true});
        p.slider(COL2, 394, 429, o.mouse_sensitivity, 7, slow, fast);
        // NaN is replaced before the clamp, which would pass it through to the rounding. A
        // sensitivity of 0.5 prints as 50%, and one above 1 as 100%.
        const float percent = std::clamp(std::isnan(o.mouse_sensitivity) ? 0.0f : o.mouse_sensitivity, 0.0f, 1.0f);
        opt_text_right(fb, regular, p.right_of(COL2), p.y(349), fmt::format("{}%", vornakel::round_i32(percent * 100)),
                       24.0f * k, OPT_WHITE, k);
        p.checkbox(COL2, 497, text("glue_optionsPanel_speed_label_mouseScaling", "Use Mouse Scaling"),
                   {o.mouse_scaling, true, true});
        p.checkbox(COL2, 551, text("optionsPanel_speed_hardwareCursor_label", "Hardware Cursor"),
                   {o.hardware_cursor, true, true});
        // The state is a constant here, not read from the options, so this box looks the same
        // whatever the settings are.
        p.checkbox(COL2, 605, text("optionsPanel_speed_mouseConfine_label", "Use Mouse Confine"), {true, false, true});
        break;
    }
    case 1:
        p.checkbox(COL1, 341, text("glue_optionsPanel_sound_label_musicVolume", "Music Volume"), {o.music_enabled});
        // The slider does not depend on the checkbox above it: with music switched off it keeps
        // its position and its normal colours.
        p.slider(COL1, 394, 429, o.music_volume, 7, min_text, max_text);
        p.checkbox(COL1, 497, text("glue_optionsPanel_sound_label_digitalVolume", "Digital Volume"), {o.sfx_enabled});
        p.slider(COL1, 550, 585, o.sfx_volume, 7, min_text, max_text);
        for (std::size_t i = 0; i < SOUND_CHECKS.size(); ++i)
            p.checkbox(COL2, 341.0f + 54.0f * static_cast<float>(i), text(SOUND_CHECKS[i].key, SOUND_CHECKS[i].fallback),
                       {o.*SOUND_CHECKS[i].setting});
        break;
    case 2: {
        p.label(COL1, 346, 23.5f, text("glue_optionsPanel_video_label_windowMode", "Display Mode"), OPT_LABEL);
        opt_info_disk(fb, regular, p.x(1046), p.y(349.5f), k, OPT_LABEL);
        // The stored number is limited to the last row, so a value above 2 shows that row's name
        // instead of reading past the table.
        const OptionsRow& mode = DISPLAY_MODE_ROWS[std::min<std::size_t>(display_mode, 2)];
        p.dropdown(COL1, 373.5f, text(mode.key, mode.fallback), true);
        p.label(COL1, 448, 23.5f, text("glue_optionsPanel_video_label_monitor", "Monitor"), OPT_LABEL);
        // One fixed entry, drawn disabled; no option stands behind it.
        p.dropdown(COL1, 475.5f, "1. " + text("optionsPanel_game_console_default_label", "Default"), false);
        p.label(COL1, 550, 23.5f, text("glue_optionsPanel_video_label_gamma", "Gamma Correction"), GREY);
        opt_info_disk(fb, regular, p.x(1105), p.y(553.5f), k, GREY);
        // Gamma has no option either: the knob rests at the middle, in the disabled colours.
        p.slider(COL1, 595, 630, 0.5f, 7, min_text, max_text, false);
        p.checkbox(COL2, 341, text("glue_optionsPanel_video_label_fpsCap", "Enable FPS Cap"), {o.video_fps_cap});
        // The option holds the slider's position, not a frame rate. The two captions are plain
        // digits and need no lookup.
        p.slider(COL2, 412, 447, o.video_fps_limit, 7, "100", "300");
        p.label(COL2, 520, 23.3f, text("optionsPanel_video_Filtering_label", "SD Graphics Filter"), OPT_WHITE);
        // Four ticks here, where the other sliders have seven.
        p.slider(COL2, 565, 600, o.video_sd_filter, 4, text("optionsPanel_video_Sharp_label", "Sharp"),
                 text("optionsPanel_video_Filtered_label", "Filtered"));
        // Rows run from 668 to 992. The last flag is set for indexes 2 and 3, environment effects
        // and lighting, so a row inserted above them in VIDEO_CHECKS means changing these numbers
        // too.
        for (std::size_t i = 0; i < VIDEO_CHECKS.size(); ++i)
            p.checkbox(COL2, 668.0f + 54.0f * static_cast<float>(i), text(VIDEO_CHECKS[i].key, VIDEO_CHECKS[i].fallback),
                       {o.*VIDEO_CHECKS[i].setting, true, i == 2 || i == 3});
        break;
    }
    case 3: {
        p.label(COL1, 346, 30, text("glue_optionsPanel_game_subtitle_gameplay", "Gameplay"), OPT_WHITE);
        for (std::size_t i = 0; i < GAMEPLAY_CHECKS.size(); ++i)
            p.checkbox(COL1, 390.0f + 54.0f * static_cast<float>(i),
                       text(GAMEPLAY_CHECKS[i].key, GAMEPLAY_CHECKS[i].fallback), {o.*GAMEPLAY_CHECKS[i].setting});
        // Looked up once because it heads both the drop-down at 611 and the radio buttons at 830.
        const std::string minimap = text("glue_optionsPanel_game_label_consolePosition", "Mini-Map Position");
        p.label(COL1, 611, 24, minimap, OPT_LABEL);
        p.dropdown(COL1, 638.17f, text("optionsPanel_game_console_default_label", "Default"), true);
        p.label(COL1, 713, 24, text("glue_optionsPanel_game_label_portraits", "Portraits"), OPT_LABEL);
        // The option is compared with the row index, so a stored value beyond the last row leaves
        // every button empty.
        for (std::size_t i = 0; i < PORTRAIT_RADIOS.size(); ++i)
            p.radio(PORTRAIT_RADIOS[i].x, 752, o.portraits == i, text(PORTRAIT_RADIOS[i].key, PORTRAIT_RADIOS[i].fallback));
        p.label(COL1, 830, 24, minimap, OPT_LABEL);
        for (std::size_t i = 0; i < MINIMAP_RADIOS.size(); ++i)
            p.radio(MINIMAP_RADIOS[i].x, 869, o.minimap_position == i,
                    text(MINIMAP_RADIOS[i].key, MINIMAP_RADIOS[i].fallback));
        p.checkbox(COL1, 942, "Friends presence text notifications", {o.game_friend_notifications});
        p.label(COL2, 346, 30, text("glue_optionsPanel_game_subtitle_language", "Language"), OPT_WHITE);
        const std::string description =
            text("glue_optionsPanel_game_language_description", "Changing the language requires a game restart.");
        // The words are views into description, which therefore has to stay a named local until
        // both lines are drawn.
        const std::vector<std::string_view> words = blank_words(description);
        // Rounds up, so the first line takes the odd word. The English fallback has seven words
        // and splits as "Changing the language requires" and "a game restart."
        const std::size_t half = (words.size() + 1) / 2;
        p.label(COL2, 395, 23.3f, joined(std::span(words).first(half)), OPT_LABEL);
        p.label(COL2, 422, 23.3f, joined(std::span(words).subspan(half)), OPT_LABEL);
        // Limited to 12, the highest row used here. The key is built the same way as in
        // draw_options_list, so the closed field and the open list show the same name.
        const OptionsRow& lang = LANGUAGE_ROWS[std::min<std::size_t>(locale_index, 12)];
        p.dropdown(COL2, 449.17f, text(fmt::format("glue_optionsPanel_language_{}", lang.key), lang.fallback), true);
        p.label(COL2, 554, 30, text("glue_optionsPanel_game_subtitle_apmTracking", "Actions Per Minute Tracking"),
                OPT_WHITE);
        p.checkbox(COL2, 598, text("glue_optionsPanel_game_label_apm", "Display APM In Game"), {o.apm_display});
        p.checkbox(COL2, 652, text("glue_optionsPanel_game_label_epm", "Alert when APM falls below"), {o.apm_alert});
        // Takes two corners, not a corner and a size. While apm_input holds text the raw typing is
        // shown, even if it is no valid number yet; otherwise the stored threshold appears.
        opt_apm_field(fb, regular, g.ref_x(1780), g.ref_y(642), g.ref_x(1855), g.ref_y(688), k,
                      apm_input ? *apm_input : shortest_decimal(o.apm_threshold));
        // Set 42 in from the column to show that it belongs to the alert above. Its second flag
        // follows apm_alert, as does that of Play Sound, so both change their look with that
        // checkbox.
        p.checkbox(1498, 712, text("glue_optionsPanel_game_label_colorText", "Color Text"),
                   {o.apm_color_text, o.apm_alert});
        p.checkbox(1498, 766, text("glue_optionsPanel_game_label_playSound", "Play Sound"),
                   {o.apm_play_sound, o.apm_alert});
        break;
    }
    // Since t is at most 4 this is the network tab alone. Outside a match it offers only the port
    // option, and the break leaves the switch before the latency part, which is for matches only.
    default:
        if (!in_match) {
            p.checkbox(COL1, 341, text("glue_optionsPanel_network_label_preferPort6112", "Prefer port 6112"),
                       {o.network_prefer_6112});
            break;
        }
        {
            const std::string description = text(
                "glue_optionsPanel_network_description",
                "Lower latency shortens the delay between your click and the unit's response. Higher latency smooths "
                "play on slow or lossy networks. Choose the setting that matches your connection.");
            const std::vector<std::string_view> words = blank_words(description);
            // Rounds up to spread the words over at most three lines: the 28 words of the English
            // fallback give 10, 10 and 8. The split goes by word count, not by measured width.
            const std::size_t per_line = std::max<std::size_t>((words.size() + 2) / 3, 1);
            // The tops are 362, 388 and 414, which clears the latency heading at 472. The last
            // line takes whatever words are left.
            for (std::size_t i = 0, line = 0; i < words.size(); i += per_line, ++line)
                p.label(897, 362.0f + 26.0f * static_cast<float>(line), 22,
                        joined(std::span(words).subspan(i, std::min(per_line, words.size() - i))), OPT_LABEL);
            p.label(897, 472, 28, text("glue_optionsPanel_network_subtitle_defaultLatency", "Latency"), OPT_WHITE);
            for (std::size_t i = 0; i < LATENCY_RADIOS.size(); ++i)
                p.radio(LATENCY_RADIOS[i].x, 516, o.network_latency == i,
                        text(LATENCY_RADIOS[i].key, LATENCY_RADIOS[i].fallback));
        }
        break;
    }

    // Outer and inner box are mapped to pixels independently, so each lands on its own rounded
    // position, and the label is drawn in the extended face.
    const auto button = [&](RefBox outer, RefBox inner, const std::string& label) {
        const auto px = [&](RefBox r) { return ui::Rect{g.ref_x(r.x), g.ref_y(r.y), g.ref_len(r.w), g.ref_len(r.h)}; };
        opt_button(fb, extended, px(outer), px(inner), k, label);
    };
    button({513, 1212, 389, 84}, {523, 1221, 370, 65}, web_text("glue_optionsPanel_general_restore", "Restore to Default"));
    button({1672, 1212, 378, 84}, {1682, 1221, 357, 65}, ui_text("gluCreat-2", "Ok"));

    // The pop-ups come last so that they cover the widgets and both buttons, and the language
    // dialog comes after the other two because it dims them. The tooltip gets t, not tab, so it
    // matches the contents actually drawn.
    draw_options_list(fb);
    draw_options_tooltip(fb, t);
    draw_language_dialog(fb);
}

}  // namespace qm_view

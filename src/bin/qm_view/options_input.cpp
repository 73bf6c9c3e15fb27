// The options screen's input: its pointer targets in hit order, what a press edge on each does, the
// keys, the language file and the restart dialog.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include <fmt/format.h>

#include "app.hpp"
#include "core/ascii.hpp"
#include "core/files.hpp"
#include "menu.hpp"
#include "options_widgets.hpp"
#include "user_folders.hpp"

namespace qm_view {

namespace menu = vornakel::menu;
namespace profile = vornakel::profile;
using panewick::Key;

namespace {

using Options = profile::GameOptions;

// A pointer position becomes a MenuHit by testing boxes in reference units, and the hit's index is
// the position in the table of the current tab. options_press looks the index up in the same
// table, so the order of entries there carries meaning. Changes go straight into live_options,
// except that an APM threshold being typed waits in apm_input until it is committed.
// handle_options_input lets the two dialogs take all input first, then handles the pointer, then
// the keys.
constexpr RefBox EXIT_BUTTON = {1391, 813, 360, 66};
constexpr RefBox RESTORE_BOX = {513, 1212, 387, 84};
constexpr RefBox OK_BOX = {1672, 1212, 378, 84};
constexpr RefBox APM_BOX = {1780, 642, 75, 46};
// Indexed by tab - 2: the first box belongs to tab 2 and the second to tab 3. options_press casts
// the same number to OptionsDrop, so the order must match that enum too.
constexpr std::array<RefBox, 2> COMBO_BOXES = {{{900, 373.5f, 516, 45}, {1456, 449.17f, 516, 45}}};

// A slider's box and where its track starts for the press position.
struct SliderTarget {
    RefBox box;
    // The track begins 16 units inside the box, and options_press takes it as 483 units long: 916
    // to 1399 in a box from 900 to 1416.
    float x0;
};

// Sliders per tab, 516 x 40 each.
constexpr std::array<SliderTarget, 4> SPEED_SLIDERS = {{
    {{900, 371, 516, 40}, 916}, {{900, 524, 516, 40}, 916}, {{900, 677, 516, 40}, 916}, {{1456, 374, 516, 40}, 1472},
}};
// The order decides what is set: the first entry is the music volume, the second the effects
// volume.
constexpr std::array<SliderTarget, 2> SOUND_SLIDERS = {{{{900, 374, 516, 40}, 916}, {{900, 530, 516, 40}, 916}}};
// The first entry sets the frame rate limit and the second the SD filter, which has its own steps.
constexpr std::array<SliderTarget, 2> VIDEO_SLIDERS = {{{{1456, 392, 516, 40}, 1472}, {{1456, 545, 516, 40}, 1472}}};

// Tabs without sliders get an empty span, so loops over it do nothing and index checks against it
// fail.
std::span<const SliderTarget> sliders_of(std::uint8_t tab) {
    switch (tab) {
    case 0: return SPEED_SLIDERS;
    case 1: return SOUND_SLIDERS;
    case 2: return VIDEO_SLIDERS;
    default: return {};
    }
}

// A toggle's box and the switch it flips (none: a radio or a toggle without a setting).
struct ToggleTarget {
    RefBox box;
    bool Options::*setting;
};

constexpr std::array<ToggleTarget, 4> SPEED_TOGGLES = {{
    {{1456, 341, 430, 29}, &Options::use_mouse_sensitivity},
    {{1456, 497, 430, 29}, &Options::mouse_scaling},
    {{1456, 551, 430, 29}, &Options::hardware_cursor},
    {{1456, 605, 430, 29}, nullptr},
}};
constexpr std::array<ToggleTarget, 10> SOUND_TOGGLES = {{
    {{1456, 341, 430, 29}, &Options::unit_speech},
    {{1456, 395, 430, 29}, &Options::unit_acks},
    {{1456, 449, 430, 29}, &Options::sound_background},
    {{1456, 503, 430, 29}, &Options::building_sounds},
    {{1456, 557, 430, 29}, &Options::subtitles},
    {{1456, 611, 430, 29}, &Options::cinematic_subtitles},
    {{1456, 665, 430, 29}, &Options::original_voice_overs},
    {{1456, 719, 430, 29}, &Options::original_release_campaign},
    {{900, 341, 300, 29}, &Options::music_enabled},
    {{900, 497, 300, 29}, &Options::sfx_enabled},
}};
constexpr std::array<ToggleTarget, 8> VIDEO_TOGGLES = {{
    {{1456, 341, 430, 29}, &Options::video_fps_cap},
    {{1456, 668, 430, 29}, &Options::video_vsync},
    {{1456, 722, 430, 29}, &Options::video_hd},
    {{1456, 776, 430, 29}, &Options::video_environment},
    {{1456, 830, 430, 29}, &Options::video_lighting},
    {{1456, 884, 430, 29}, &Options::video_smooth_turning},
    {{1456, 938, 430, 29}, &Options::video_shadow_stacking},
    {{1456, 992, 430, 29}, &Options::video_pillarbox},
}};
// 0..9 in the common order; 10..13 follow the APM field; 5..7 portraits and 8, 9 the minimap radios.
constexpr std::array<ToggleTarget, 14> GAME_TOGGLES = {{
    {{900, 389, 430, 29}, &Options::game_timer},
    {{900, 443, 430, 29}, &Options::game_color_cycling},
    {{900, 497, 430, 29}, &Options::game_language_filter},
    {{900, 551, 430, 29}, &Options::game_bonus_skins},
    {{900, 941, 430, 29}, &Options::game_friend_notifications},
    {{896, 746, 165, 46}, nullptr},
    {{1071, 746, 110, 46}, nullptr},
    {{1186, 746, 120, 46}, nullptr},
    {{896, 863, 190, 46}, nullptr},
    {{1092, 863, 160, 46}, nullptr},
    {{1456, 598, 300, 29}, &Options::apm_display},
    {{1456, 652, 300, 29}, &Options::apm_alert},
    {{1498, 712, 260, 29}, &Options::apm_color_text},
    {{1498, 766, 260, 29}, &Options::apm_play_sound},
}};
constexpr std::array<ToggleTarget, 1> NETWORK_TOGGLES = {{{{900, 341, 430, 29}, &Options::network_prefer_6112}}};
// The position of the entry is the value stored in network_latency, 0 to 2.
constexpr std::array<ToggleTarget, 3> LATENCY_TOGGLES = {{
    {{896, 516, 110, 36}, nullptr}, {{1018, 516, 116, 36}, nullptr}, {{1144, 516, 190, 36}, nullptr},
}};

// in_match matters only for the last tab. options_hit and options_press must pass the same flag,
// or an index found in one table would be applied to the other.
std::span<const ToggleTarget> toggles_of(std::uint8_t tab, bool in_match) {
    switch (tab) {
    case 0: return SPEED_TOGGLES;
    case 1: return SOUND_TOGGLES;
    case 2: return VIDEO_TOGGLES;
    case 3: return GAME_TOGGLES;
    default: return in_match ? std::span<const ToggleTarget>(LATENCY_TOGGLES) : std::span<const ToggleTarget>(NETWORK_TOGGLES);
    }
}

// Values past the last tab count as tab 4, so the number can be used without a further range
// check.
std::uint8_t tab_number(menu::OptionsTab tab) { return std::min<std::uint8_t>(static_cast<std::uint8_t>(tab), 4); }

MenuHit hit_of(std::uint8_t kind, std::uint64_t index = 0, std::uint8_t sub = 0) {
    MenuHit h;
    h.kind = kind;
    h.index = index;
    h.sub = sub;
    return h;
}

}  // namespace

// The first box that matches wins, so the tests run from what lies on top downwards: the rows of
// an open list come before the controls they may cover. menu_screen must hold the options screen,
// otherwise std::get throws.
MenuHit App::options_hit(std::int32_t px, std::int32_t py) {
    const menu::FrameGeometry& g = menu_geometry;
    const std::pair p{px, py};
    const std::uint8_t tab = tab_number(std::get<menu::Options>(menu_screen).tab);
    if (options_drop) {
        const ListLayout list = *options_drop == menu::OptionsDrop::Language ? LANGUAGE_LIST : DISPLAY_MODE_LIST;
        for (std::size_t r = 0; r < list.rows; ++r)
            if (ref_hit(g, {list.x, list.top + list.row_height * static_cast<float>(r), LIST_WIDTH, list.row_height}, p))
                return hit_of(MenuHit::DropEntry, r);
    }
    if ((tab == 2 || tab == 3) && ref_hit(g, COMBO_BOXES[tab - 2u], p))
        return hit_of(MenuHit::DropHeader, 0, static_cast<std::uint8_t>(tab - 2u));
    for (std::uint64_t i = 0; i < 5; ++i)
        if (ref_hit(g, {521, 345.0f + 93.0f * static_cast<float>(i), 327, 93}, p))
            return hit_of(MenuHit::Tab, i);
    const std::span<const SliderTarget> sliders = sliders_of(tab);
    for (std::size_t i = 0; i < sliders.size(); ++i)
        if (ref_hit(g, sliders[i].box, p))
            return hit_of(MenuHit::Slider, i);
    const std::span<const ToggleTarget> toggles = toggles_of(tab, options_from_game);
    // On the game tab only the first ten toggles are always present; the others are tested after
    // the APM field.
    const std::size_t common = tab == 3 ? 10 : toggles.size();
    for (std::size_t i = 0; i < common; ++i)
        if (ref_hit(g, toggles[i].box, p))
            return hit_of(MenuHit::Check, i);
    if (tab == 3) {
        if (ref_hit(g, APM_BOX, p))
            return hit_of(MenuHit::ApmField);
        // Entries 12 and 13, the coloured text and the sound, can be pressed only while the APM
        // alert is on.
        const std::size_t last = live_options.apm_alert ? 14 : 12;
        for (std::size_t i = 10; i < last; ++i)
            if (ref_hit(g, toggles[i].box, p))
                return hit_of(MenuHit::Check, i);
    }
    if (ref_hit(g, RESTORE_BOX, p))
        return hit_of(MenuHit::Restore);
    if (ref_hit(g, OK_BOX, p))
        return hit_of(MenuHit::Ok);
    return {};
}

// Writes the lower-case key of the row to the saved locale file and asks for a restart. The index
// and the prompt change only after the write has succeeded; a failure is reported on stderr and in
// the status line and keeps the old language. The row must be within LANGUAGE_ROWS.
void App::choose_language(std::size_t row) {
    const std::filesystem::path path = vornakel::saved_locale_path(vornakel::Env::process());
    const std::string code = vornakel::ascii_lowered(LANGUAGE_ROWS[row].key);
    const auto fail = [&](const std::string& why) {
        const std::string line = fmt::format("cannot write {}: {}", path.string(), why);
        std::fprintf(stderr, "%s\n", line.c_str());
        status(line);
    };
    // The player's own folder: made owner-only when missing, an existing one left as it is.
    if (auto made = vornakel::create_folders(path.parent_path(), 0700); !made)
        return fail(made.error().detail);
    // Only a view of code, which therefore has to live until the write is done.
    const vornakel::ByteSpan bytes(reinterpret_cast<const std::uint8_t*>(code.data()), code.size());
    if (auto written = vornakel::write_file_atomic(path, bytes, 0600); !written)
        return fail(written.error().detail);
    locale_index = static_cast<std::uint8_t>(row);
    language_restart_prompt = true;
}

// Applies one press. A press on nothing commits a typed APM value and closes the list without a
// sound. Otherwise, a control other than the APM field commits the value as well before it acts.
void App::options_press(const MenuHit& hit, const MenuInput& input, menu::OptionsTab tab) {
    if (hit.kind == MenuHit::Nothing) {
        commit_apm_input();
        options_drop.reset();
        return;
    }
    if (hit.kind == MenuHit::ApmField) {
        options_drop.reset();
        // Editing starts from the stored threshold, so pressing the field again during an edit
        // replaces what was typed.
        apm_input = shortest_decimal(live_options.apm_threshold);
        play("ui_click");
        return;
    }
    commit_apm_input();
    // A press closes the open list at once, but its identity is kept: DropHeader needs it to tell
    // opening from closing, and DropEntry to know which list the row belongs to.
    const std::optional<menu::OptionsDrop> old_drop = std::exchange(options_drop, std::nullopt);
    const std::uint8_t t = tab_number(tab);
    Options& o = live_options;
    switch (hit.kind) {
    case MenuHit::Ok:
        menu_screen = menu::Main{};
        menu_cursor = 2;
        break;
    case MenuHit::Restore: options_reset_prompt = true; break;
    case MenuHit::Tab: menu_screen = menu::Options{static_cast<menu::OptionsTab>(std::min<std::uint64_t>(hit.index, 4))}; break;
    case MenuHit::Slider: {
        const std::span<const SliderTarget> sliders = sliders_of(t);
        if (!input.pointer || hit.index >= sliders.size())
            break;
        const menu::FrameGeometry& g = menu_geometry;
        const float xr = g.to_ref_x(input.pointer->first);
        // Places the pointer on the track as 0 to 1. At x 1100 with a track from 916, f is 184 /
        // 483 = 0.38, which v below snaps to 2/6 = 0.33.
        const float f = std::clamp((xr - sliders[hit.index].x0) / 483.0f, 0.0f, 1.0f);
        const float v = std::round(f * 6.0f) / 6.0f;
        if (t == 0) {
            // In the order of SPEED_SLIDERS. Game speed alone is mapped to 0.5 to 1.0, so v = 0.33
            // becomes about 0.67; the others take v itself.
            float* const targets[] = {&o.game_speed, &o.key_scroll, &o.mouse_scroll, &o.mouse_sensitivity};
            *targets[hit.index] = hit.index == 0 ? 0.5f + 0.5f * v : v;
        } else if (t == 1) {
            (hit.index == 0 ? o.music_volume : o.sfx_volume) = v;
        } else if (hit.index == 0) {
            o.video_fps_limit = v;
        } else {
            // Four stops, rounded from f rather than v because rounding twice can end on another
            // stop: f = 0.45 gives 1/3 here, while v = 0.5 would give 2/3.
            o.video_sd_filter = std::round(f * 3.0f) / 3.0f;
        }
        break;
    }
    case MenuHit::Check: {
        const std::span<const ToggleTarget> toggles = toggles_of(t, options_from_game);
        if (hit.index >= toggles.size())
            break;
        // An entry with a setting is flipped. One without is a radio whose value is its distance
        // from the first of its group, so index 6 sets portraits to 1. The last entry of the speed
        // tab matches no branch and changes nothing.
        if (bool Options::*setting = toggles[hit.index].setting)
            o.*setting = !(o.*setting);
        else if (t == 3 && hit.index >= 5 && hit.index <= 7)
            o.portraits = static_cast<std::uint8_t>(hit.index - 5);
        else if (t == 3 && (hit.index == 8 || hit.index == 9))
            o.minimap_position = static_cast<std::uint8_t>(hit.index - 8);
        else if (t == 4)
            o.network_latency = static_cast<std::uint8_t>(std::min<std::uint64_t>(hit.index, 2));
        break;
    }
    case MenuHit::DropHeader: {
        const auto combo = static_cast<menu::OptionsDrop>(std::min<std::uint8_t>(hit.sub, 1));
        // Pressing the header of the list that was open leaves it closed; the other header opens
        // its own list.
        if (old_drop != combo)
            options_drop = combo;
        break;
    }
    case MenuHit::DropEntry:
        // options_drop has been cleared by now, so only old_drop tells which list was pressed.
        if (old_drop == menu::OptionsDrop::DisplayMode) {
            display_mode = static_cast<std::uint8_t>(std::min<std::uint64_t>(hit.index, 2));
            fullscreen_request = hit.index != 0;  // both other rows ask for fullscreen
        } else if (old_drop == menu::OptionsDrop::Language) {
            const std::size_t row = std::min<std::uint64_t>(hit.index, 12);
            // Picking the current language writes no file and shows no restart dialog.
            if (row != locale_index)
                choose_language(row);
        }
        break;
    default: break;
    }
    // Reached from each branch of the switch, including presses that changed nothing.
    play("ui_click");
}

void App::options_key(Key key, menu::OptionsTab tab) {
    // While the APM field is being edited it takes all keys, so Enter and Escape end the edit and
    // not the screen. Enter and Space commit the text, Escape drops it.
    if (apm_input) {
        if (key == Key::Backspace) {
            if (!apm_input->empty())
                apm_input->pop_back();
        } else if (key == Key::Enter || key == Key::Space) {
            commit_apm_input();
        } else if (key == Key::Escape) {
            apm_input.reset();
        } else if (key >= Key::Key0 && key <= Key::Key9 && apm_input->size() <= 2) {
            // Relies on Key0 to Key9 being consecutive in the enum.
            apm_input->push_back(static_cast<char>('0' + (static_cast<int>(key) - static_cast<int>(Key::Key0))));
        }
        return;
    }
    Options& o = live_options;
    switch (key) {
    case Key::F:
        o.fog = !o.fog;
        play("ui_click");
        return;
    case Key::S:
        o.subtitles = !o.subtitles;
        play("ui_click");
        return;
    case Key::Up:
        // The keys move the speed in steps of 0.1 between 0.2 and 3.0, a wider range than the
        // slider's 0.5 to 1.0.
        o.game_speed = std::min(o.game_speed + 0.1f, 3.0f);
        play("ui_move");
        return;
    case Key::Down:
        o.game_speed = std::max(o.game_speed - 0.1f, 0.2f);
        play("ui_move");
        return;
    case Key::Enter:
    case Key::Space:
        menu_screen = menu::Main{};
        menu_cursor = 2;
        play("ui_click");
        return;
    case Key::Escape:
        // The first Escape closes an open list, and only the next one leaves the screen.
        if (options_drop) {
            options_drop.reset();
        } else {
            menu_screen = menu::back_destination(menu::MenuKind::Options).value_or(menu::Main{});
            menu_cursor = 2;
        }
        play("ui_click");
        return;
    case Key::Tab:
        // Wraps around: from tab 4 the next is (4 + 1) % 5 = 0.
        menu_screen = menu::Options{static_cast<menu::OptionsTab>((tab_number(tab) + 1) % 5)};
        play("ui_click");
        return;
    default: return;
    }
}

// Takes one frame of input. Each dialog returns before the controls are looked at, so nothing
// beneath it reacts, and the reset dialog comes first if both are set.
void App::handle_options_input(const MenuInput& input, menu::OptionsTab tab) {
    note_call(fmt::format("handle_options_input {}", menu::name_of(tab)));
    if (options_reset_prompt) {
        handle_options_reset(input, tab_number(tab));
        return;
    }
    if (language_restart_prompt) {
        // Only Exit and Escape act while the dialog is shown.
        if (input.pointer && input.left_down && !button_latch && ref_hit(menu_geometry, EXIT_BUTTON, *input.pointer))
            quit_requested = true;
        if (std::find(input.keys.begin(), input.keys.end(), Key::Escape) != input.keys.end()) {
            language_restart_prompt = false;
            play("ui_click");
        }
        // This branch returns before menu_pointer is called, so it has to record the button state
        // itself.
        button_latch = input.left_down;
        return;
    }
    const MenuHit hit = menu_pointer(input);
    if (hit.clicked)
        options_press(hit, input, tab);
    for (const Key key : input.keys) {
        // A key that left the screen (Ok, Enter, Escape) ends the frame's keys.
        if (menu::kind_of(menu_screen) != menu::MenuKind::Options)
            return;
        // The tab is read anew for each key because an earlier one may have changed it: two Tab
        // keys in one frame move from tab 1 to tab 3.
        options_key(key, std::get<menu::Options>(menu_screen).tab);
    }
}

}  // namespace qm_view

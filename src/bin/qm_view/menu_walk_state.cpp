// The walk log's state text: one line of "key=value" pairs per step, the screen part chosen by
// the current menu screen and, outside the menus, where the App stands in its flow.
#include "menu_walk.hpp"

#include <algorithm>
#include <variant>

#include <fmt/format.h>

#include "debug_form.hpp"
#include "menu.hpp"
#include "replay.hpp"

namespace qm_view::menu_walk {

namespace {

namespace df = debug_form;
namespace menu = vornakel::menu;

// Returns a view into the argument without copying, so the text behind it must outlive the result.
std::string_view trimmed(std::string_view s) {
    // A fixed set of characters, so the result does not depend on the locale.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

// The first line that is not blank, trimmed; empty when there is none.
std::string_view first_line(std::string_view text) {
    while (!text.empty()) {
        // Without a newline `nl` is npos and substr takes the whole rest, which is then the last
        // line tried.
        const std::size_t nl = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, nl));
        if (!line.empty())
            return line;
        if (nl == std::string_view::npos)
            break;
        // Dropping the newline along with its line shortens the text on every pass, so the loop
        // ends. "\n  \n Go \nX" gives "Go".
        text.remove_prefix(nl + 1);
    }
    return {};
}

// An unset index and one past the end of the map list both read "-".
std::string map_title(const App& app, std::optional<std::size_t> index) {
    return index && *index < app.maps.size() ? app.maps[*index].title : std::string("-");
}

std::string bool_option(const std::optional<bool>& v) { return df::optional(v); }

std::string campaign_name(vornakel::campaign_progress::Campaign c) {
    using C = vornakel::campaign_progress::Campaign;
    switch (c) {
    case C::Veveda: return "Veveda";
    case C::Vare: return "Vare";
    case C::Vedadod: return "Vedadod";
    case C::ExpVedadod: return "ExpVedadod";
    case C::ExpVeveda: return "ExpVeveda";
    case C::ExpVare: return "ExpVare";
    }
    // Reached by a value outside the enumerators, which is possible because the Episode screen
    // casts a raw byte to this type. It prints as its number.
    return fmt::format("{}", static_cast<int>(c));
}

// The selected profile, else the first, else null. The pointer leads into the App's own list and
// is good only while that list is unchanged.
const vornakel::profile::Profile* progress_profile(const App& app) {
    const auto& store = app.profiles;
    if (store.selected && *store.selected < store.profiles.size())
        return &store.profiles[*store.selected];
    return store.profiles.empty() ? nullptr : &store.profiles.front();
}

// Empty without a session. The parts are joined by '/' and ':' instead of blanks and '=', so that
// they read as one value inside the LAN row.
std::string network_part(const App& app) {
    if (!app.net)
        return {};
    const NetSession& net = *app.net;
    // Only the first half of the pair is logged; the second is left out.
    const std::optional<std::uint8_t> waiting =
        net.waiting ? std::optional<std::uint8_t>(net.waiting->first) : std::nullopt;
    const std::optional<std::uint32_t> attempt =
        net.reconnect ? std::optional<std::uint32_t>(net.reconnect->tries) : std::nullopt;
    return fmt::format("turn:{}/peers:{}/waiting:{}/reconnect:{}/last:{}", net.lockstep.turn, net.transports.size(),
                       df::optional(waiting, [](std::uint8_t p) { return fmt::format("{}", p); }),
                       df::optional(attempt), app.status_text);
}

std::string lan_part(const App& app) {
    const LanUi& lan = app.lan_ui;
    std::string lobby;
    // The count is one more than the joined peers: two joined with a capacity of 4 print "3/4".
    // Without peers the field stays empty.
    if (lan.peers)
        lobby = fmt::format("{}/{}", lan.peers->joined.size() + 1, lan.peers->capacity);
    std::string map;
    if (lan.map_index < app.maps.size())
        map = app.maps[lan.map_index].path.filename().string();
    // The map is given by file name without its folder, so the log does not change with the place
    // where the maps are stored.
    return fmt::format("lan_sel={} entries={} lobby={} net={} map={} status={}", lan.selected, lan.found.size(), lobby,
                       network_part(app), map, lan.status);
}

// Shared by the Connection, Games, MpCreate and MpLobby screens. The per-player lists keep the
// order of world.players, so the same position means the same player in colors, defeated, units
// and teams.
std::string multiplayer_part(const App& app) {
    const auto& players = app.world.players;
    std::vector<int> colours, teams;
    std::vector<std::size_t> units(players.size(), 0);
    std::string defeated;
    for (const auto& p : players) {
        // -1 stands for a player without a colour, which keeps the list as long as the player
        // list.
        colours.push_back(p.colour ? int{*p.colour} : -1);
        teams.push_back(p.team);
        // One character per player: with three players of which the last is beaten, the text is
        // "..D".
        defeated += p.defeated ? 'D' : '.';
    }
    // Counts living units only. The owner is checked against the player count because it is used
    // as an index; units of any other owner are left out.
    for (const auto& u : app.world.units)
        if (u.alive && u.owner < units.size())
            ++units[u.owner];
    std::vector<int> lobby_colours;
    if (app.mp.lobby)
        for (const auto& slot : app.mp.lobby->slots)
            lobby_colours.push_back(slot.color);
    std::string net = "none";
    // The state hash is computed only when a session exists. It prints as 16 hex digits with
    // leading zeros, so that two logs can be compared as text.
    if (app.net)
        net = fmt::format("{} desync={} hash={:016x}", app.net->is_client ? "client" : "host", app.net->desynced,
                          vornakel::replay::state_hash(app.world));
    std::size_t computers = 0;
    if (app.mp.match_setup)
        computers = static_cast<std::size_t>(std::count_if(app.mp.match_setup->slots.begin(),
                                                           app.mp.match_setup->slots.end(),
                                                           [](const auto& s) {
                                                               return s.occupant.kind ==
                                                                      vornakel::multiplayer::SetupOccupant::Kind::Computer;
                                                           }));
    // The arguments must keep the order of the names in the text, since many share a type and a
    // swap would only mislabel them. lobby_game tells whether a match setup exists, not whether a
    // lobby does, and in_game is the reverse of the menu being shown.
    return fmt::format(
        "colors={} lobby_colors={} net={} defeated={} units={} winner={} in_game={} tick={} lobby_game={} local={} "
        "computers={} ais={} teams={} countdown={} result={}",
        df::list(colours), df::list(lobby_colours), net, defeated, df::list(units),
        df::optional(app.world.winner, [](std::uint8_t w) { return fmt::format("{}", w); }), !app.menu_shown,
        app.world.tick, app.mp.match_setup.has_value(), app.local_player, computers, app.simple_ais.size(),
        df::list(teams), app.mp.countdown_since.has_value(), bool_option(app.game_result));
}

std::string options_part(const App& app, menu::OptionsTab tab) {
    const vornakel::profile::GameOptions& o = app.live_options;
    // The flags are logged as a row of digits known only by position, so inserting or reordering
    // one shifts the meaning of the rest. `portraits` takes two digits: 1 gives "10", 2 gives "01"
    // and any other value "00". If a flag is removed without lowering the 28, the last digit
    // silently becomes 0.
    const bool flags[28] = {
        o.video_fps_cap, o.video_vsync, o.video_hd, o.video_environment, o.video_lighting, o.video_smooth_turning,
        o.video_shadow_stacking, o.video_pillarbox, o.game_timer, o.game_color_cycling, o.game_language_filter,
        o.game_bonus_skins, o.game_friend_notifications, o.portraits == 1, o.portraits == 2,
        o.minimap_position == 1, o.network_prefer_6112, o.unit_speech, o.unit_acks, o.sound_background,
        o.building_sounds, o.subtitles, o.cinematic_subtitles, o.original_voice_overs,
        o.original_release_campaign, o.use_mouse_sensitivity, o.mouse_scaling, o.hardware_cursor};
    std::string digits;
    for (const bool f : flags)
        digits += f ? '1' : '0';
    const std::string drop = df::optional(app.options_drop, [](menu::OptionsDrop d) {
        return std::string(d == menu::OptionsDrop::DisplayMode ? "DisplayMode" : "Language");
    });
    // Two decimals hide finer differences: 0.501 and 0.504 both print as 0.50.
    return fmt::format(
        "tab={} drop={} display={} language={} speed={:.2f} key={:.2f} mouse={:.2f} sens={:.2f} music={:.2f} "
        "sfx={:.2f} flags={}",
        menu::name_of(tab), drop, app.display_mode, app.locale_index, o.game_speed, o.key_scroll, o.mouse_scroll,
        o.mouse_sensitivity, o.music_volume, o.sfx_volume, digits);
}

// A character as a debug character is written: in single quotes, the quote and backslash escaped.
std::string key_char(char32_t c) {
    if (c == U'\'' || c == U'\\')
        return fmt::format("'\\{}'", static_cast<char>(c));
    // Printable ASCII fits in a char, so the cast loses nothing.
    if (c >= 0x20 && c < 0x7f)
        return fmt::format("'{}'", static_cast<char>(c));
    return fmt::format("'\\u{{{:x}}}'", static_cast<std::uint32_t>(c));
}

std::string hotkeys_part(const App& app, menu::HotkeyRace race) {
    std::optional<char32_t> key;
    // `key` stays empty in three cases: no action is being captured, its index lies past the
    // bindings, or the action has no binding. The "action" field still shows the index in the last
    // two.
    if (app.hotkey_capture && *app.hotkey_capture < app.hotkey_bindings.size())
        if (const auto& bind = app.hotkey_bindings[*app.hotkey_capture])
            key = bind->key;
    const auto number = [](std::uint16_t v) { return fmt::format("{}", v); };
    return fmt::format("race={} sel={} action={} key={} reset={} error={}", menu::name_of(race),
                       df::optional(app.hotkey_selected_unit, number), df::optional(app.hotkey_capture, number),
                       df::optional(key, key_char), app.hotkey_restore_prompt,
                       app.hotkey_unbound_warning);
}

std::string screen_part(const App& app) {
    // The lambda is compiled once for each screen type. `if constexpr` is needed because members
    // such as `episode`, `tab` and `race` exist only on some of them, and the written return type
    // lets the last branch return an empty string with {}.
    return std::visit(
        [&](const auto& s) -> std::string {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, menu::Registry>) {
                return fmt::format("ids={} sel={} active={}", df::list(app.profiles.names()), app.menu_cursor,
                                   app.active_name());
            } else if constexpr (std::is_same_v<S, menu::Episode>) {
                return fmt::format(
                    "hover={} prompt={} profile={}",
                    df::optional(app.episode_hover, [](std::uint8_t v) { return fmt::format("{}", v); }),
                    df::optional(app.campaign_prompt,
                                 [](std::uint8_t c) {
                                     return campaign_name(static_cast<vornakel::campaign_progress::Campaign>(c));
                                 }),
                    app.active_name());
            } else if constexpr (std::is_same_v<S, menu::Mission>) {
                const vornakel::profile::Profile* p = progress_profile(app);
                // Without a profile the default progress is shown, so the row keeps its "next"
                // field.
                const vornakel::campaign_progress::Progress progress = p ? p->progress : vornakel::campaign_progress::Progress{};
                return fmt::format("episode={} len={} sel={} top={} profile={} next={} result={}", s.episode,
                                   app.mission_list.count, app.mission_list.cursor, app.mission_list.top,
                                   app.active_name(), df::list(progress.next), bool_option(app.game_result));
            } else if constexpr (std::is_same_v<S, menu::Lan>) {
                return lan_part(app);
            } else if constexpr (std::is_same_v<S, menu::Connection> || std::is_same_v<S, menu::Games> ||
                                 std::is_same_v<S, menu::MpCreate> || std::is_same_v<S, menu::MpLobby>) {
                return multiplayer_part(app);
            } else if constexpr (std::is_same_v<S, menu::Lobby>) {
                return "races=" + df::list(app.lobby_choices, [](CustomRace r) { return std::string(name_of(r)); });
            } else if constexpr (std::is_same_v<S, menu::Options>) {
                return options_part(app, s.tab);
            } else if constexpr (std::is_same_v<S, menu::Hotkeys>) {
                return hotkeys_part(app, s.race);
            } else {
                // Screens without a part of their own give an empty text, which state_text trims
                // away when a flow part follows.
                return {};
            }
        },
        app.menu_screen);
}

std::string game_flow(const App& app) {
    return fmt::format("flow=game map={} result={} next={} dialog={} tab={}", map_title(app, app.map_index),
                       bool_option(app.game_result), map_title(app, app.next_map), app.result_panel, app.score_tab);
}

// String numbers count from 1: number 1 reads strings[0]. Zero and numbers past the end give an
// empty text.
std::string scenario_string(const App& app, std::uint32_t number) {
    return number >= 1 && number <= app.scenario.strings.size() ? app.scenario.strings[number - 1] : std::string();
}

// The order of the tests decides the result: a playing intro comes before everything else, then a
// game when no briefing is shown, then the plain briefing pages, and last the ready room, which is
// read only once it is known to exist.
std::string flow_part(const App& app) {
    if (app.intro_playing) {
        std::string clips;
        // Lists the clips from the current one on, joined by '+'. An index past the end of the
        // playlist gives an empty list.
        for (std::size_t i = std::min(app.intro_index, app.intro_playlist.size()); i < app.intro_playlist.size(); ++i) {
            if (!clips.empty())
                clips += '+';
            clips += app.intro_playlist[i];
        }
        return fmt::format("flow=intro clips={} pending={}", clips, map_title(app, app.intro_map));
    }
    if (!app.briefing_shown)
        return game_flow(app);
    if (!app.ready_room) {
        const std::string first = app.briefing_pages.empty() ? std::string()
                                                             : std::string(first_line(app.briefing_pages.front().text));
        return fmt::format("flow=briefing map={} pages={} first={}", map_title(app, app.map_index),
                           app.briefing_pages.size(), df::quoted(first));
    }
    const BriefingRun& room = *app.ready_room;
    std::vector<std::optional<std::uint16_t>> portraits;
    // A hidden slot is kept as an empty entry, so the others hold their positions in the list.
    for (const auto& slot : room.portrait_slots)
        portraits.push_back(slot.shown ? std::optional<std::uint16_t>(slot.unit_type) : std::nullopt);
    std::string line;
    if (room.transmission) {
        // trimmed() returns a view into the temporary string of scenario_string(), so it has to be
        // copied within this statement; a kept view would dangle on the next line.
        const std::string text(trimmed(scenario_string(app, room.transmission->string)));
        // Cut to 24 bytes to keep the row short; a shorter text is kept whole.
        line = text.substr(0, std::min<std::size_t>(text.size(), 24));
    }
    // The view from first_line() also points into a temporary and is copied before the statement
    // ends.
    const std::string objectives =
        room.objectives ? std::string(first_line(scenario_string(app, *room.objectives))) : std::string();
    const auto number = [](const auto& v) { return fmt::format("{}", v); };
    // `finished` turns true once the next action lies past the last one, so a room without actions
    // is finished from the start.
    return fmt::format(
        "flow=ready map={} t={} portraits={} speaking={} line={} objectives={} finished={}",
        map_title(app, app.map_index), ready_clock(app),
        df::list(portraits, [&](const std::optional<std::uint16_t>& p) { return df::optional(p, number); }),
        df::optional(room.speaking ? std::optional<std::uint64_t>(room.speaking->slot) : std::nullopt, number),
        df::quoted(line), df::quoted(objectives), room.next_action >= room.actions.size());
}

}  // namespace

// Reads 0 when the App has no briefing time.
std::uint64_t ready_clock(const App& app) { return app.briefing_time().value_or(0); }

std::string state_text(const App& app) {
    const std::string screen = screen_part(app);
    // In the menus the flow part is left out, even if the intro or briefing flags are set.
    if (app.menu_shown)
        return screen;
    // The screen part stays in front outside the menus too. When it is empty, trimming removes the
    // joining blank, so the text starts with "flow=". The copy to a string is needed because the
    // trimmed view points into a temporary.
    return std::string(trimmed(screen + " " + flow_part(app)));
}

}  // namespace qm_view::menu_walk

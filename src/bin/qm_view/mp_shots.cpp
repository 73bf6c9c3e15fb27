// The screenshot scenes of the multiplayer and score screens: a fixed, repeatable state for each
// scene name, set up through the screens' own operations with no network, then one drawn frame.
#include <algorithm>
#include <chrono>
#include <string>

#include <fmt/format.h>

#include "ai.hpp"
#include "app.hpp"
#include "multiplayer.hpp"

namespace qm_view {

namespace {

namespace menu = vornakel::menu;
namespace mpl = vornakel::multiplayer;

// The host of every lobby scene; the lobby takes it as its game name too.
constexpr std::string_view SHOT_HOST = "Kessa";
constexpr std::uint8_t TOP_VS_BOTTOM = 12;
// Simulation ticks, not drawn frames. At the score screen's 42 ms a tick this is 119,994 ms, just
// under two minutes.
constexpr std::uint64_t OBSERVE_GAME_STEPS = 2857;
constexpr std::uint64_t SCORE_STEPS = 1857;

// One row of the create-screen table: the part of the scene name after "mp-create-", the game type
// and team split to set, and the list that an "-open" ending unfolds.
struct CreateScene {
    std::string_view suffix;
    std::uint8_t type;
    std::pair<std::uint8_t, std::uint8_t> split;
    MpTarget list;
};

constexpr CreateScene CREATE_SCENES[] = {
    {"melee", 0, {2, 0}, MpTarget::Type},
    {"ffa", 1, {2, 0}, MpTarget::Type},
    {"one", 2, {2, 0}, MpTarget::Type},
    {"ctf", 3, {2, 0}, MpTarget::Type},
    {"greed", 4, {2, 0}, MpTarget::Resources},
    {"slaughter", 5, {2, 0}, MpTarget::Minutes},
    {"sudden", 6, {2, 0}, MpTarget::Type},
    {"ums", 8, {2, 0}, MpTarget::Type},
    {"team", 9, {2, 0}, MpTarget::Split},
    {"teamffa", 10, {2, 0}, MpTarget::Split},
    {"teamctf", 11, {2, 0}, MpTarget::Split},
    {"trappers", 12, {4, 4}, MpTarget::Split},
};
// Serves plain "mp-create" and any suffix missing from the table. It has the same type as the
// trappers scene but a split of 1 and 1.
constexpr CreateScene OTHER_CREATE_SCENE{"", TOP_VS_BOTTOM, {1, 1}, MpTarget::Type};

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The first player map of the list whose title contains `part`; the current map otherwise.
void choose_map(App& app, std::string_view part) {
    // Campaign maps are passed over, and the first match wins, so the choice depends on the order
    // of the map list.
    for (std::size_t i = 0; i < app.maps.size(); ++i)
        if (!app.maps[i].campaign && contains(app.maps[i].title, part)) {
            app.map_index = i;
            return;
        }
}

void create_scene(App& app, std::string_view suffix) {
    bool open = false;
    // The ending is cut off before the lookup: "team-open" becomes "team" with its split list
    // open.
    if (suffix.size() >= 5 && suffix.ends_with("-open")) {
        suffix.remove_suffix(5);
        open = true;
    }
    choose_map(app, suffix == "trappers" ? "The Trappers" : "Bottleneck");
    const auto found = std::find_if(std::begin(CREATE_SCENES), std::end(CREATE_SCENES),
                                    [&](const CreateScene& s) { return s.suffix == suffix; });
    const CreateScene& scene = found != std::end(CREATE_SCENES) ? *found : OTHER_CREATE_SCENE;
    // The map and the type are set before the create screen is entered; the scroll position and
    // split come after, so that they replace whatever entering leaves there.
    app.mp.create_type = scene.type;
    app.mp_enter_create();
    app.mp.create_top = 0;
    app.mp.create_split = scene.split;
    if (suffix == "trappers") {
        // The scroll position is a row of the displayed list, not an index into maps, so the rows
        // are searched for the title. If it isn't found, the list stays at the top.
        const auto rows = app.mp_map_rows();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].kind == ClassicRow::Kind::Map && rows[i].map < app.maps.size() &&
                contains(app.maps[rows[i].map].title, "Red meadows")) {
                app.mp.create_top = i;
                break;
            }
    }
    // Last, so the list opens over the finished state.
    if (open)
        app.mp_open_combo(scene.list, 0);
}

// Starts the match from the lobby and plays `steps` ticks with the computer players.
void game_run(App& app, std::uint64_t steps) {
    app.mp_start_game();
    // The computer players are moved out while the match is stepped and handed back after it, so
    // app.simple_ais is empty during the loop.
    std::vector<vornakel::ai::SimpleAi> ais = std::exchange(app.simple_ais, {});
    // Narrowed to a byte by capping, so a larger player number becomes 255 rather than wrapping
    // onto a real player.
    const auto enemy = static_cast<std::uint8_t>(std::min<std::uint32_t>(app.local_player, 255));
    for (std::uint64_t i = 0; i < steps; ++i)
        vornakel::ai::step_match(app.world, ais, enemy, nullptr);
    app.simple_ais = std::move(ais);
    app.menu_shown = false;
}

// The lobby scenes; false when the scene ends without a frame (no usable map).
enum class LobbyEnd { Nothing, Menu, Game };

// Builds the lobby in a local value, stores it in the app, then applies what is special to the
// scene. An unknown name ends as a plain lobby filled with computers.
LobbyEnd lobby_scene(App& app, std::string_view name) {
    app.mp.create_type = TOP_VS_BOTTOM;
    app.mp_enter_create();
    // Without a map there is no lobby to build, and mp_shot then returns leaving the framebuffer
    // untouched.
    if (!app.mp.create_map)
        return LobbyEnd::Nothing;
    const auto info = app.mp_info(*app.mp.create_map);
    if (!info)
        return LobbyEnd::Nothing;
    mpl::Lobby lobby = mpl::Lobby::new_host(std::string(SHOT_HOST), info->title, info->players,
                                            mpl::GameType::TopVsBottom, 7, 1);
    if (name != "mp-lobby") {
        lobby.slots[0].race = mpl::LobbyRace::Random;
        // Starts at 1 because slot 0 belongs to the host.
        for (std::size_t i = 1; i < lobby.slots.size(); ++i)
            lobby.set_occupant(i, mpl::Occupant::computer());
        lobby.observers.fill(mpl::Occupant::open());
        // The prefix covers "mp-observe" and "mp-observe-game" alike.
        if (name.starts_with("mp-observe")) {
            lobby.move_to_observer(0);
            // Moving the host to the observers can leave slot 0 without a human; a computer then
            // takes it.
            if (!lobby.slots[0].occupant.is_human())
                lobby.set_occupant(0, mpl::Occupant::computer());
        }
    }
    app.mp.chat.clear();
    app.mp.chat.push_back("Availability set to offline.");
    if (name == "mp-countdown")
        app.mp.chat.push_back(std::string(SHOT_HOST) + ": hola");
    // The local lobby is spent after this move; later changes must go through app.mp.lobby.
    app.mp.lobby = std::move(lobby);
    app.mp.lobby_map = *app.mp.create_map;
    app.menu_screen = menu::MpLobby{};

    // The lists open only now, once the lobby and its screen are in place.
    if (name == "mp-lobby") {
        app.mp_open_combo(MpTarget::Race, 0);
    } else if (name == "mp-lobby-color") {
        app.mp.lobby->slots[0].race = mpl::LobbyRace::Random;
        app.mp_open_combo(MpTarget::Colour, 0);
    } else if (name == "mp-countdown") {
        // Backdating the start by 2300 ms shows the countdown partway through without waiting for
        // it.
        app.mp.countdown_since = app.now() - std::chrono::milliseconds(2300);
    } else if (name == "mp-observe-game") {
        game_run(app, OBSERVE_GAME_STEPS);
        return LobbyEnd::Game;
    } else if (name.starts_with("score-")) {
        game_run(app, SCORE_STEPS);
        // Set after the run, so it overrides anything the match left. Each "score-" name other
        // than "score-victory" shows a defeat.
        app.game_result = name == "score-victory";
        return LobbyEnd::Game;
    }
    return LobbyEnd::Menu;
}

}  // namespace

// Sets up the state for one scene name, then draws it through the menu or the game, depending on
// how the setup ended.
void App::mp_shot(std::string_view name, vornakel::Framebuffer& fb) {
    note_call(fmt::format("mp_shot {}", name));
    intro_playing = false;
    menu_shown = true;
    // The starting map for every scene; create_scene chooses again for its own.
    choose_map(*this, "The Trappers");

    LobbyEnd end = LobbyEnd::Menu;
    if (name == "mp-games") {
        menu_screen = menu::Games{};
    } else if (name == "mp-connection" || name == "mp-connection-lan") {
        mp.provider_sel = 0;
        mp.provider_selected_at.reset();
        mp.registry_from_mp = false;
        menu_screen = menu::Connection{};
    } else if (name == "mp-creating") {
        mp.create_type = TOP_VS_BOTTOM;
        mp_enter_create();
        // Stamped after entering the create screen, so the wait is counted from this moment.
        mp.creating_since = now();
    } else if (name == "mp-create") {
        create_scene(*this, "");
    } else if (name.starts_with("mp-create-")) {
        // Ten is the length of "mp-create-", which leaves just the suffix.
        create_scene(*this, name.substr(10));
    } else {
        // All remaining names go here, the "score-" scenes included.
        end = lobby_scene(*this, name);
    }
    switch (end) {
    case LobbyEnd::Nothing: return;
    case LobbyEnd::Game: draw(fb); return;
    case LobbyEnd::Menu: draw_menu(fb, now()); return;
    }
}

}  // namespace qm_view

// A match for the game-screen input tests: the command tests' World and button table, a
// battlefield 640 x 320 window pixels high with the console below it, and GameInput frames.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "commands_fixture.hpp"

namespace qm_view::testing_app {

struct Mods {
    bool ctrl = false, alt = false, shift = false;
};

inline GameInput keys(std::vector<panewick::Key> pressed, Mods m = {}) {
    GameInput in;
    in.keys = std::move(pressed);
    in.ctrl = m.ctrl;
    in.alt = m.alt;
    in.shift = m.shift;
    return in;
}

// A 64 x 64 tile match with a battlefield 640 x 320 window pixels high, the console below.
struct InputScene : CommandScene {
    explicit InputScene(const std::vector<Placed>& units, bool lan = false) : CommandScene(units, lan) {
        (void)vornakel::button_sets::INSTALL_SETS.set(command_sets());
        app().view_size = {640, 320};
        app().saves_dir = test().root() / "saves";
        app().replays_dir = test().root() / "replays";
    }
    void frame(const GameInput& in) { app().handle_game_input(in); }
    std::size_t sounds(std::string_view name) {
        std::size_t n = 0;
        for (const std::string& s : test().sounds()) n += s == name;
        return n;
    }
};

}  // namespace qm_view::testing_app

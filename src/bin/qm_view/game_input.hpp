// One frame of game-screen input, as the frame loop hands it to App::handle_game_input.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "gamepad.hpp"
#include "panewick/key.hpp"

namespace qm_view {

struct GameInput {
    // The window's pressed keys, then the pad's game keys when the pad is active.
    std::vector<panewick::Key> keys;
    PadFrame pad;                        // empty unless the pad is active
    std::pair<float, float> pad_motion;  // the pad's pan unless a radial menu is open
    std::optional<std::pair<std::int32_t, std::int32_t>> pointer;
    float wheel = 0;
    bool ctrl = false, alt = false, shift = false;
    bool left = false, right = false, up = false, down = false;
    bool mouse_left = false, mouse_right = false;
};

}  // namespace qm_view

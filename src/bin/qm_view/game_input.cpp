// Game-screen input of the App.
#include <fmt/format.h>

#include "app.hpp"

namespace qm_view {

void App::handle_game_input(const GameInput&) {
    // Selection, orders, camera, control groups and chat come with the game screen.
    note_call("handle_game_input");
}

void App::center_on_base() {
    // Finding the town hall, start location or first unit comes with the camera operations.
    note_call("center_on_base");
}

std::optional<std::uint32_t> App::unit_at(std::int32_t x, std::int32_t y) {
    note_call(fmt::format("unit_at {} {}", x, y));
    return std::nullopt;
}

}  // namespace qm_view

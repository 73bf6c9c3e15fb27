// Game-screen input of the App.
#include <fmt/format.h>

#include "app.hpp"

namespace qm_view {

void App::handle_game_input(const GameInput&) {
    // Selection, orders, camera, control groups and chat come with the game screen.
    stub_calls.emplace_back("handle_game_input");
}

void App::center_on_base() {
    // Finding the town hall, start location or first unit comes with the camera operations.
    stub_calls.emplace_back("center_on_base");
}

std::optional<std::uint32_t> App::unit_at(std::int32_t x, std::int32_t y) {
    stub_calls.push_back(fmt::format("unit_at {} {}", x, y));
    return std::nullopt;
}

}  // namespace qm_view

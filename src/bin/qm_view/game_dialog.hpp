// What the in-game dialogs are made of, by dialog kind: the console layout that places the
// dialog, its title lines and the control Enter presses.
#pragma once

#include <cstdint>
#include <string_view>

#include "menu.hpp"

namespace qm_view {

std::string_view game_dialog_layout(vornakel::menu::GameDialog kind);
// Title lines separated by line feeds.
std::string_view game_dialog_title(vornakel::menu::GameDialog kind);
std::int32_t game_dialog_default(vornakel::menu::GameDialog kind);

// The objectives body when the map sets none for the local player.
inline constexpr std::string_view DEFAULT_OBJECTIVES = "Destroy all enemy buildings to win.";

}  // namespace qm_view

// What the two halves of the game-screen input share: opening an in-game dialog with the pause
// rule, and the pointer half of a frame.
#pragma once

#include <cstdint>

#include "app.hpp"
#include "game_input.hpp"
#include "menu.hpp"

namespace qm_view::game_input {

// QM_VIEW_DEBUG is set to valid UTF-8: the game screen prints its pointer and click lines.
bool debug_on();

// The match pauses for a dialog only without a game setup and a LAN session.
bool may_pause(const App& app);
// Opens `dialog` and resets its transient input; pauses when `may_pause` allows it, and with
// `first_only` only when no dialog was open before.
void open_dialog(App& app, vornakel::menu::GameDialog dialog, bool first_only);

// The buttons and the minimap of one frame: steps 8 to 10 of the frame, the pointer at `p`.
void pointer_step(App& app, const GameInput& in, std::pair<std::int32_t, std::int32_t> p, bool over);

}  // namespace qm_view::game_input

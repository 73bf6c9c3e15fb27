// The least forms of the HUD pieces that come with the selection panel, the command card drawing
// and the leaderboards: each draws nothing and records its call; their own work replaces these
// bodies.
#include "app.hpp"

namespace qm_view {

void App::draw_hud_selection(vornakel::Framebuffer&) { note_call("draw_hud_selection"); }

void App::draw_command_card(vornakel::Framebuffer&) { note_call("draw_command_card"); }

void App::draw_hud_tooltip(vornakel::Framebuffer&) { note_call("draw_hud_tooltip"); }

void App::draw_player_list(vornakel::Framebuffer&) { note_call("draw_player_list"); }

void App::draw_mission_stats(vornakel::Framebuffer&) { note_call("draw_mission_stats"); }

}  // namespace qm_view

// The console HUD of the App.
#include <fmt/format.h>

#include "app.hpp"

namespace qm_view {

vornakel::ui::Rect App::hud_rect(std::string_view layout, vornakel::ui::Rect console_rect) {
    // Placing console elements in the frame comes with the console geometry; until then the
    // rectangle stays where it is.
    note_call(fmt::format("hud_rect {}", layout));
    return console_rect;
}

void App::reset_pad_radial() {
    // The radial menus' pages, page and focus come with the gamepad radials; until then only the
    // open flag is kept.
    pad_radial_open = false;
    note_call("reset_pad_radial");
}

}  // namespace qm_view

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

}  // namespace qm_view

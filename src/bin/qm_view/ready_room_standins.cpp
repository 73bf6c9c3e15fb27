// The least forms of the ready room that the briefing hands over to: each records its call, and
// entering it starts the run from the map's template. Each one's own work replaces its body.
#include <fmt/format.h>

#include "app.hpp"

namespace qm_view {

std::optional<panewick::Key> App::ready_button_at(std::int32_t x, std::int32_t y) {
    if (stub_results.ready_button_at)
        return stub_results.ready_button_at(x, y);
    return std::nullopt;
}

void App::enter_ready_room() {
    note_call("enter_ready_room");
    ready_room = map_briefing;
    ready_room_shown = ready_room.has_value();
}

void App::update_ready_room() { note_call("update_ready_room"); }

void App::ready_room_key(panewick::Key key) { note_call(fmt::format("ready_room_key {}", panewick::key_name(key))); }

void App::draw_ready_room(vornakel::Framebuffer&) { note_call("draw_ready_room"); }

}  // namespace qm_view

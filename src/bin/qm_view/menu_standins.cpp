// The input of the front-end screens whose own work comes later: each records its call, so the
// dispatch can be followed, and leaves the App alone otherwise.
#include <fmt/format.h>

#include "app.hpp"

namespace qm_view {

namespace {

std::string describe(const MenuInput& input) {
    return fmt::format("{} keys{}{}", input.keys.size(), input.pointer ? fmt::format(" at {},{}", input.pointer->first, input.pointer->second) : std::string(),
                       input.left_down ? " down" : "");
}

}  // namespace

void App::handle_saved_input(const MenuInput& input) { note_call("handle_saved_input " + describe(input)); }

void App::handle_replays_input(const MenuInput& input) { note_call("handle_replays_input " + describe(input)); }

// The painters of the screens whose drawing comes later: each records its call and draws nothing.
void App::draw_saved(vornakel::Framebuffer&) { note_call("draw_saved"); }

void App::draw_replay_browser(vornakel::Framebuffer&) { note_call("draw_replay_browser"); }

}  // namespace qm_view

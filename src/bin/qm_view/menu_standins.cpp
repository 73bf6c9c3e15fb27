// The input of the front-end screens whose own work comes later: each records its call, so the
// dispatch can be followed, and leaves the App alone otherwise.
#include <fmt/format.h>

#include "app.hpp"

namespace qm_view {

namespace menu = vornakel::menu;

namespace {

std::string describe(const MenuInput& input) {
    return fmt::format("{} keys{}{}", input.keys.size(), input.pointer ? fmt::format(" at {},{}", input.pointer->first, input.pointer->second) : std::string(),
                       input.left_down ? " down" : "");
}

}  // namespace

void App::handle_list_input(const MenuInput& input, menu::MenuKind screen) {
    note_call(fmt::format("handle_list_input {} {}", menu::name_of(screen), describe(input)));
}

// The painters of the screens whose drawing comes later: each records its call and draws nothing.
void App::draw_saved(vornakel::Framebuffer&) { note_call("draw_saved"); }

void App::draw_replay_browser(vornakel::Framebuffer&) { note_call("draw_replay_browser"); }

}  // namespace qm_view

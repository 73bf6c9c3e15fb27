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

void App::handle_mission_input(const MenuInput& input) { note_call("handle_mission_input " + describe(input)); }

void App::handle_lan_input(const MenuInput& input) { note_call("handle_lan_input " + describe(input)); }

}  // namespace qm_view

// The least forms of the screenshot screens' painters and the calibration fixtures, until the
// reference scenes and capture land. Each records its call; each one's own work replaces its body.
#include <fmt/format.h>

#include "headless.hpp"

namespace qm_view {

namespace calibration {

std::optional<CalibrationFixture> load(std::string_view) { return std::nullopt; }

}  // namespace calibration

void App::mp_shot(std::string_view name, vornakel::Framebuffer&) { note_call(fmt::format("mp_shot {}", name)); }

void App::prepare_ingame_shot(vornakel::Framebuffer&) { note_call("prepare_ingame_shot"); }

}  // namespace qm_view

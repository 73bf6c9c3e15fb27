// The least forms of the scripted runs, the screenshot screens' painters and the calibration
// fixtures, until scripted automation and capture land. Each records its call; each one's own work
// replaces its body.
#include <fmt/format.h>

#include "headless.hpp"

namespace qm_view {

int run_game_script(App& app, vornakel::Framebuffer&, const std::filesystem::path& path, std::string_view text) {
    app.note_call(fmt::format("run_game_script {} ({} bytes)", path.string(), text.size()));
    return 0;
}

int run_menu_script(App& app, vornakel::Framebuffer&, const std::filesystem::path& path, std::string_view text) {
    app.note_call(fmt::format("run_menu_script {} ({} bytes)", path.string(), text.size()));
    return 0;
}

namespace calibration {

std::optional<CalibrationFixture> load(std::string_view) { return std::nullopt; }

}  // namespace calibration

void App::mp_shot(std::string_view name, vornakel::Framebuffer&) { note_call(fmt::format("mp_shot {}", name)); }

void App::prepare_ingame_shot(vornakel::Framebuffer&) { note_call("prepare_ingame_shot"); }

}  // namespace qm_view

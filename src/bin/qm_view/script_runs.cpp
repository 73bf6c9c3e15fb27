// The least forms of the scripted runs, until scripted automation lands. Each records its call;
// each one's own work replaces its body.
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

}  // namespace qm_view

// The least form of the menu walk, until it lands: it records its call. The game script runs in
// game_script.cpp.
#include <fmt/format.h>

#include "headless.hpp"

namespace qm_view {

int run_menu_script(App& app, vornakel::Framebuffer&, const std::filesystem::path& path, std::string_view text) {
    app.note_call(fmt::format("run_menu_script {} ({} bytes)", path.string(), text.size()));
    return 0;
}

}  // namespace qm_view

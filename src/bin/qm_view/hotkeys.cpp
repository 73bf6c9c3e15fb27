// The hotkey editor's Save.
#include <fmt/format.h>

#include "app.hpp"
#include "user_folders.hpp"

namespace qm_view {

std::expected<void, std::string> App::save_hotkeys() {
    return save_hotkeys(vornakel::hotkey_save_path(vornakel::Env::process()));
}

std::expected<void, std::string> App::save_hotkeys(const std::optional<std::filesystem::path>& path) {
    if (!path) {
        fmt::print(stderr, "cannot save hotkeys: no data folder\n");
        return std::unexpected(std::string("no data folder"));
    }
    // The committed copy is what Cancel brings back: it must stay what the file holds, so a
    // failed write leaves it alone.
    if (auto saved = vornakel::hotkey_data::save_bindings(*path, hotkey_bindings); !saved) {
        fmt::print(stderr, "cannot save hotkeys {}: {}\n", path->string(), saved.error().detail);
        return std::unexpected(saved.error().detail);
    }
    saved_hotkey_bindings = hotkey_bindings;
    return {};
}

}  // namespace qm_view

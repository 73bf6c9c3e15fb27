// Saved games and replays on disk, as the dialogs and the score screens list them. Writing a
// replay comes later; rebuilding a match from a file is the sessions' (session_save.cpp).
#include <algorithm>
#include <system_error>

#include <fmt/format.h>

#include "app.hpp"
#include "core/utf8.hpp"

namespace qm_view {

std::vector<std::filesystem::path> App::save_list(std::uint8_t kind) {
    const std::filesystem::path& folder = kind == 0 ? saves_dir : replays_dir;
    const std::string_view ext = kind == 0 ? "vksave" : "vkrep";
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const std::size_t dot = name.rfind('.');
        // ".." and a name whose only dot leads it have no extension.
        if (dot == std::string::npos || dot == 0 || name == "..")
            continue;
        if (std::string_view(name).substr(dot + 1) == ext)
            out.push_back(folder / name);
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> App::save_names() {
    std::vector<std::string> names;
    for (const std::filesystem::path& p : save_list(0)) {
        std::string stem = p.stem().string();
        names.push_back(vornakel::is_valid_utf8(stem) ? std::move(stem) : std::string{});
    }
    return names;
}

std::optional<std::filesystem::path> App::save_replay() {
    note_call("save_replay");
    return stub_results.save_replay;
}


}  // namespace qm_view

// Game sessions of the App: maps, saves and replays.
#include <fmt/format.h>

#include "app.hpp"

namespace qm_view {

void App::load_map(std::size_t index) {
    // Building the match from the catalogue entry comes with the sessions.
    note_call(fmt::format("load_map {}", index));
}

void App::load_save(const std::filesystem::path& path, bool as_replay) {
    // Rebuilding the World from the file comes with the sessions.
    note_call(fmt::format("load_save {} {}", path.string(), as_replay ? "replay" : "save"));
}

}  // namespace qm_view

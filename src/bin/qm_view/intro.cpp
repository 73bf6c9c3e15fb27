// The intro playlist of the App. The videos themselves are decoded and drawn with the cinematics.
#include <fmt/format.h>

#include "app.hpp"

namespace qm_view {

void App::begin_intro(std::vector<std::string> videos, std::optional<std::size_t> then_map) {
    intro_playlist = std::move(videos);
    intro_index = 0;
    intro_map = then_map;
    intro_playing = true;
    intro_started = now();
    note_call(fmt::format("begin_intro {}", intro_playlist.empty() ? "" : intro_playlist.front()));
}

void App::advance_intro() {
    if (intro_index + 1 < intro_playlist.size()) {
        ++intro_index;
        intro_started = now();
        return;
    }
    intro_playing = false;
    if (intro_map) {
        const std::size_t map = *intro_map;
        intro_map.reset();
        load_map(map);
        return;
    }
    menu_shown = true;
    play_music("title");
}

}  // namespace qm_view

// The score screen and end-of-game panel of the App.
#include <fmt/format.h>

#include "app.hpp"

namespace qm_view {

void App::result_key(panewick::Key key) {
    // The score screen's keys come with the score screen.
    note_call(fmt::format("result_key {}", static_cast<int>(key)));
}

std::optional<std::size_t> App::resolve_next_map() {
    // The campaign's next mission comes with the sessions.
    note_call("resolve_next_map");
    return std::nullopt;
}

void App::record_game_result(bool won) {
    // Storing the result in the profile comes with the sessions.
    note_call(fmt::format("record_game_result {}", won));
}

void App::finish_score(std::uint8_t how) {
    // Leaving the score screen comes with the score screen.
    note_call(fmt::format("finish_score {}", how));
}

void App::update_briefing() {
    // The briefing's frame comes with the briefing screen.
    note_call("update_briefing");
}

void App::update_replay() {
    // Replay playback comes with the replay viewer.
    note_call("update_replay");
}

}  // namespace qm_view

// The score screen, the end-of-game panel and the finished game's record in the profile.
#include <algorithm>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "app.hpp"

namespace qm_view {

void App::result_key(panewick::Key key) {
    // The score screen's keys come with the score screen.
    note_call(fmt::format("result_key {}", static_cast<int>(key)));
}

void App::record_game_result(bool won) {
    if (replay)
        return;
    vornakel::profile::Profile* profile = active_profile();
    if (!profile)
        return;
    if (local_player < world.players.size()) {
        using S = vornakel::profile::ProfileStats;
        using vornakel::sim::Race;
        const vornakel::sim::Player& p = world.players[local_player];
        S& s = profile->stats;
        // The simulation's counters are signed; a negative one adds nothing.
        const auto plus = [](std::int32_t v) { return static_cast<std::uint64_t>(std::max(v, 0)); };
        s[S::Games] += 1;
        s[won ? S::Wins : S::Losses] += 1;
        const auto [games, wins] = [&]() -> std::pair<std::optional<S::Counter>, std::optional<S::Counter>> {
            switch (p.race) {
            case Race::Vare: return {S::GamesAsVare, S::WinsAsVare};
            case Race::Veveda: return {S::GamesAsVeveda, S::WinsAsVeveda};
            case Race::Vedadod: return {S::GamesAsVedadod, S::WinsAsVedadod};
            case Race::Neutral: break;
            }
            return {std::nullopt, std::nullopt};
        }();
        if (games)
            s[*games] += 1;
        if (won && wins)
            s[*wins] += 1;
        s[S::Kills] += plus(p.kills);
        s[S::UnitsLost] += plus(p.losses);
        s[S::Razings] += plus(p.buildings_razed);
        s[S::MineralsGathered] += plus(p.minerals_gathered);
        s[S::GasGathered] += plus(p.gas_gathered);
        s[S::BestScore] = std::max(s[S::BestScore], plus(p.score_values[0]));
        s[S::TimePlayed] += game_result ? result_tick : world.tick;
    }
    if (won)
        if (const auto m = map_mission(map_index))
            profile->progress.record_win(*m);
    if (!std::holds_alternative<vornakel::menu::Options>(menu_screen))
        flush_profiles(now());
}

void App::finish_score(std::uint8_t how) {
    // Leaving the score screen comes with the score screen.
    note_call(fmt::format("finish_score {}", how));
}

void App::update_replay() {
    // Replay playback comes with the replay viewer.
    note_call("update_replay");
}

}  // namespace qm_view

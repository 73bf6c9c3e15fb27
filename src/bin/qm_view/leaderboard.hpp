// The score-like displays over a match: the map triggers' leaderboard rows and countdown text,
// and the numbers of the player list and the mission statistics, apart from drawing them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "map.hpp"
#include "sim/world.hpp"

namespace qm_view {

struct LeaderboardRow {
    std::int64_t value = 0;
    std::uint32_t player = 0;
    bool operator==(const LeaderboardRow&) const = default;
};

// The leaderboard's players (the map's used human and computer slots that name a player; never a
// rescuable one; computers only when the leaderboard includes them), largest value first, equal
// values by the lower player index. Empty without a shown leaderboard.
std::vector<LeaderboardRow> leaderboard_rows(const vornakel::sim::World& world, const vornakel::map::Scenario& map);

// The leaderboard's label: the map string it names, trimmed; empty for 0 or past the strings.
std::string leaderboard_label(const vornakel::map::Scenario& map, std::uint32_t number);

// "m:ss" of the countdown's seconds.
std::string countdown_text(std::uint32_t seconds);

// The swatch colour of a leaderboard player, by index mod 8.
std::uint32_t leaderboard_colour(std::uint32_t player);

// Rows of the player list and the mission statistics: the first 8 players.
inline constexpr std::size_t PANEL_ROWS = 8;

// The units a player made minus those it lost, never below 0.
std::int64_t units_left(const vornakel::sim::Player& player);
// The total score the player list shows.
std::int64_t player_score(const vornakel::sim::Player& player);

}  // namespace qm_view

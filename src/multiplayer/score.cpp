// The rows of the score table, from the World players' counters.
#include <algorithm>
#include <limits>

#include "multiplayer.hpp"
#include "sim/world.hpp"

namespace vornakel::multiplayer {

namespace {

// Indexes of Player::score_values.
constexpr std::size_t UNIT_SCORE = 1;
constexpr std::size_t STRUCTURE_SCORE = 2;
constexpr std::size_t KILL_SCORE = 4;
constexpr std::size_t RAZING_SCORE = 5;

// Sums are taken in 64 bits and shown clamped: counters of a long game may sit near the limit.
std::int32_t clamp32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// The type number indexes both tables, so the walk stops at the end of the shorter one and a type
// without a definition or a counter adds nothing.
std::int64_t losses_where(const sim::Player& p, const GameData& data, bool (*counts)(const UnitType&)) {
    std::int64_t sum = 0;
    for (std::size_t t = 0; t < p.lost_by_type.size() && t < data.units.size(); ++t)
        if (counts(data.units[t])) sum += p.lost_by_type[t];
    return sum;
}

}  // namespace

// Rows follow the order of `players`. A number past the World's players gives no row and a
// repeated one a repeated row, so identify a row by its `player`, not by its position.
std::vector<ScoreLine> score_table(const sim::World& world, std::span<const std::uint8_t> players,
                                   ScoreTab tab) {
    std::vector<ScoreLine> rows;
    for (const std::uint8_t n : players) {
        if (n >= world.players.size()) continue;
        const sim::Player& p = world.players[n];
        const std::int64_t minerals = std::int64_t{p.starting_minerals} + p.minerals_gathered;
        const std::int64_t gas = std::int64_t{p.starting_gas} + p.gas_gathered;
        // Worked out whichever tab is asked for, because the row's total is built from these three
        // sums.
        const std::array<std::int64_t, 3> overview = {
            std::int64_t{p.score_values[UNIT_SCORE]} + p.score_values[KILL_SCORE],
            std::int64_t{p.score_values[STRUCTURE_SCORE]} + p.score_values[RAZING_SCORE],
            minerals + gas};
        std::array<std::int64_t, 3> v{};
        switch (tab) {
            case ScoreTab::Overview:
                v = overview;
                break;
            case ScoreTab::Units:
                // Razed buildings are taken out of the kills: 10 kills with 3 razed show 7, and a
                // negative difference shows 0.
                v = {p.units_built, std::max<std::int64_t>(std::int64_t{p.kills} - p.buildings_razed, 0),
                     losses_where(p, *world.game_data, counts_as_unit)};
                break;
            case ScoreTab::Structures:
                v = {p.buildings_built, p.buildings_razed,
                     losses_where(p, *world.game_data, counts_as_structure)};
                break;
            // Each resource is floored at 0 by itself, so a surplus of one cannot hide spending of
            // the other: 1000 minerals with 1200 left and 500 gas with 100 left give 0 + 400.
            case ScoreTab::Resources:
                // What was spent: all there was minus what is left.
                v = {minerals, gas,
                     std::max<std::int64_t>(minerals - p.minerals, 0) +
                         std::max<std::int64_t>(gas - p.gas, 0)};
                break;
        }
        ScoreLine row;
        for (std::size_t i = 0; i < 3; ++i) row.values[i] = clamp32(v[i]);
        // Adds the sums before clamping, so the total does not depend on the tab.
        row.total = clamp32(overview[0] + overview[1] + overview[2]);
        row.player = n;
        row.race = p.race;
        rows.push_back(row);
    }
    return rows;
}

}  // namespace vornakel::multiplayer

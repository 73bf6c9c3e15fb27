/*
 * Checks the rows that score_table builds from a World's player counters, one row per valid listed
 * player for the chosen tab. score_world gives player 1 of three its own set of counters, and the
 * tests use it as it is or push single counters out of their natural range. The row total does not
 * depend on the tab, so the same 1730 is expected for all four.
 */
#include <gtest/gtest.h>

#include "fixtures/world_builder.hpp"
#include "multiplayer.hpp"

namespace vornakel::multiplayer {
namespace {

using sim::Race;

// Unit types by score class: 0 a unit, 1 a structure, 2 both bits (a unit), 3 neither, 4 a
// structure with another group bit.
sim::World score_world() {
    fixtures::GameDataBuilder b;
    b.unit(0).group_flags = 0x08;
    b.unit(1).group_flags = 0x10;
    b.unit(2).group_flags = 0x18;
    b.unit(3).group_flags = 0x01;
    b.unit(4).group_flags = 0x12;
    sim::World w = fixtures::WorldBuilder(b.build()).players({Race::Vare, Race::Vedadod, Race::Veveda}).build();
    sim::Player& p = w.players[1];
    p.score_values = {0, 100, 200, 0, 40, 30, 0, 0};
    p.units_built = 7;
    p.buildings_built = 3;
    p.kills = 9;
    p.buildings_razed = 2;
    // Types 0 and 2 make 5 + 13 = 18 lost units, types 1 and 4 make 11 + 19 = 30 lost structures,
    // and the 17 of type 3 goes into neither.
    p.lost_by_type[0] = 5;
    p.lost_by_type[1] = 11;
    p.lost_by_type[2] = 13;
    p.lost_by_type[3] = 17;
    p.lost_by_type[4] = 19;
    p.starting_minerals = 50;
    p.starting_gas = 10;
    p.minerals_gathered = 1000;
    p.gas_gathered = 300;
    p.minerals = 250;
    p.gas = 110;
    return w;
}

TEST(ScoreTable, OneRowPerTabFromThePlayersCounters) {
    const sim::World w = score_world();
    const std::uint8_t one[] = {1};
    // Overview: 100 + 40, 200 + 30, 1000 + 300 + 50 + 10.
    const std::int32_t total = 140 + 230 + 1360;
    // The third Resources value is what was spent: 1050 - 250 = 800 minerals plus 310 - 110 = 200
    // gas, so 1000.
    struct Case {
        ScoreTab tab;
        std::array<std::int32_t, 3> values;
    } cases[] = {
        {ScoreTab::Overview, {140, 230, 1360}},
        {ScoreTab::Units, {7, 9 - 2, 5 + 13}},
        {ScoreTab::Structures, {3, 2, 11 + 19}},
        {ScoreTab::Resources, {1050, 310, (1050 - 250) + (310 - 110)}},
    };
    for (const auto& c : cases) {
        const auto rows = score_table(w, one, c.tab);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].values, c.values) << int(c.tab);
        EXPECT_EQ(rows[0].total, total) << int(c.tab);
        EXPECT_EQ(rows[0].player, 1);
        EXPECT_EQ(rows[0].race, Race::Vedadod);
    }
}

TEST(ScoreTable, ListOrderAndPlayersPastTheCountSkipped) {
    const sim::World w = score_world();
    // With three players the valid indexes are 0 to 2, so 3 tests the boundary itself and 200 lies
    // far past it.
    const std::uint8_t listed[] = {2, 3, 1, 200, 0};
    const auto rows = score_table(w, listed, ScoreTab::Overview);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].player, 2);
    EXPECT_EQ(rows[0].race, Race::Veveda);
    EXPECT_EQ(rows[1].player, 1);
    EXPECT_EQ(rows[2].player, 0);
    // A fresh player has its 50 starting minerals.
    EXPECT_EQ(rows[2].values, (std::array<std::int32_t, 3>{0, 0, 50}));
    EXPECT_EQ(rows[2].total, 50);
}

TEST(ScoreTable, DifferencesStopAtZeroAndSumsAtTheLimit) {
    sim::World w = score_world();
    sim::Player& p = w.players[1];
    p.buildings_razed = 12;  // more than the kills
    p.minerals = 5000;       // more than ever gathered (a cheat)
    p.gas = 0;
    const std::uint8_t one[] = {1};
    EXPECT_EQ(score_table(w, one, ScoreTab::Units)[0].values[1], 0);
    // Minerals give 1050 - 5000, held at 0, and gas gives 310 - 0. Clamping only the sum of both
    // would lose the 310.
    EXPECT_EQ(score_table(w, one, ScoreTab::Resources)[0].values[2], 310);

    // The 50 starting minerals would push the sum past the int32 range, so the addition must
    // saturate, not wrap.
    p.minerals_gathered = std::numeric_limits<std::int32_t>::max();
    const auto row = score_table(w, one, ScoreTab::Resources)[0];
    EXPECT_EQ(row.values[0], std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(row.total, std::numeric_limits<std::int32_t>::max());
}

}  // namespace
}  // namespace vornakel::multiplayer

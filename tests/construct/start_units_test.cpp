/*
 * Checks which units stand on the map when a game begins, and the creep around a starting
 * hatchery. Construction takes over the units placed on the map first; if none besides resources
 * belongs to an existing player, it adds a town hall and workers for each occupied player at a
 * start point. The tests read the result largely through placed, which gives type, owner and
 * position in the order of World::units, so they pin down the order as well as the positions.
 */
#include <gtest/gtest.h>

#include "construct_map.hpp"

namespace vornakel::construct_test {
namespace {

using sim::Race;

// Units are added player by player. The fourth player has race Neutral and gets the same command
// center and four SCVs as Veveda, while the race stored for that player stays Neutral.
TEST(StartUnits, EachRaceGetsItsUnitsAtTheirOffsets) {
    MapSpec m;
    m.units = {start_rec(0, 400, 300), start_rec(1, 1600, 300), start_rec(2, 400, 1600),
               start_rec(3, 1600, 1600)};
    const auto w = build(scenario_of(m), {Race::Vare, Race::Veveda, Race::Vedadod, Race::Neutral});
    const std::vector<Placed> want = {
        {HATCHERY, 0, 400, 300},   {DRONE, 0, 351, 345},       {DRONE, 0, 411, 345},
        {DRONE, 0, 439, 345},      {DRONE, 0, 454, 300},
        {OVERLORD, 0, 400 + 99, 300 + 65},
        {LARVA, 0, 400, 342},      {LARVA, 0, 400, 342},
        {COMMAND_CENTER, 1, 1600, 300}, {SCV, 1, 1552, 353}, {SCV, 1, 1576, 353},
        {SCV, 1, 1600, 353},       {SCV, 1, 1624, 353},
        {NEXUS, 2, 400, 1600},     {PROBE, 2, 352, 1653},      {PROBE, 2, 376, 1653},
        {PROBE, 2, 400, 1653},     {PROBE, 2, 424, 1653},
        {COMMAND_CENTER, 3, 1600, 1600}, {SCV, 3, 1552, 1653}, {SCV, 3, 1576, 1653},
        {SCV, 3, 1600, 1653},      {SCV, 3, 1624, 1653},
    };
    EXPECT_EQ(placed(w), want);
    for (std::size_t i = 0; i < w.units.size(); ++i) {
        EXPECT_EQ(w.units[i].id, i + 1) << i;
        // id_map is indexed by id minus one and holds the position in units; right after
        // construction the two run in step.
        EXPECT_EQ(w.id_map[i], i);
    }
    // The larvae belong to the hatchery; nothing else has a parent.
    for (std::size_t i = 0; i < w.units.size(); ++i) {
        // spawner holds an id, not an index, so the larvae must name 1 for the hatchery at index
        // 0.
        const auto want_parent = w.units[i].unit_type == LARVA ? std::optional(w.units[0].id)
                                                               : std::nullopt;
        EXPECT_EQ(w.units[i].spawner, want_parent) << i;
    }
    for (const auto& p : w.players) {
        EXPECT_EQ(p.minerals, 50);
        EXPECT_FALSE(p.defeated);
    }
    EXPECT_EQ(w.players[0].race, Race::Vare);
    EXPECT_EQ(w.players[3].race, Race::Neutral);
}

// The two axes are decided separately: a coordinate below 1024 sends the overlord right or down,
// one from 1024 up sends it left or up. So x = 1023 gives 1122, while x = 1024 gives 925.
TEST(StartUnits, OverlordWaitsOnTheSideFacingTheMiddle) {
    struct Case {
        std::uint32_t x, y;
        std::int32_t ox, oy;
    };
    // 64 x 64 tiles: the halves split at 1024 pixels.
    const Case cases[] = {{400, 300, 400 + 99, 300 + 65},   {1023, 1023, 1023 + 99, 1023 + 65},
                          {1024, 300, 1024 - 99, 300 + 65}, {400, 1024, 400 + 99, 1024 - 65},
                          {1900, 1900, 1900 - 99, 1900 - 65}};
    for (const auto& c : cases) {
        MapSpec m;
        m.units = {start_rec(0, c.x, c.y)};
        const auto w = build(scenario_of(m), {Race::Vare});
        // One hatchery, four drones, one overlord and two larvae, in that order; the indices 5 and
        // 6 below rely on it.
        ASSERT_EQ(w.units.size(), 8u);
        EXPECT_EQ(placed(w)[5], (Placed{OVERLORD, 0, c.ox, c.oy})) << c.x << "," << c.y;
        EXPECT_EQ(placed(w)[6], (Placed{LARVA, 0, std::int32_t(c.x), std::int32_t(c.y) + 42}));
    }
}

// Resources keep their map order, but their owner is replaced by 0 (the records name 5 and 3), and
// they do not hold back the start units. They fill indices 0 and 1, so player 0's five units begin
// at 2 and player 1's at 7.
TEST(StartUnits, ResourcesComeFirstAndBelongToPlayerZero) {
    MapSpec m;
    m.units = {unit_rec(1, MINERALS, 5, 100, 100), start_rec(1, 1600, 300),
               unit_rec(2, GEYSER, 3, 200, 100), start_rec(0, 400, 300)};
    const auto w = build(scenario_of(m), {Race::Veveda, Race::Vedadod});
    ASSERT_EQ(w.units.size(), 2u + 5u + 5u);
    EXPECT_EQ(placed(w)[0], (Placed{MINERALS, 0, 100, 100}));
    EXPECT_EQ(placed(w)[1], (Placed{GEYSER, 0, 200, 100}));
    // Player 0's own start location wins over its order in the list.
    EXPECT_EQ(placed(w)[2], (Placed{COMMAND_CENTER, 0, 400, 300}));
    EXPECT_EQ(placed(w)[7], (Placed{NEXUS, 1, 1600, 300}));
    EXPECT_FALSE(w.scripted_map);
}

// A single placed unit that is not a resource turns off start units for the whole map: player 1
// gets nothing although the marine is player 0's. The placed units keep the order of their
// records.
TEST(StartUnits, OnePlacedUnitMeansNoStartUnitsForAnyone) {
    MapSpec m;
    m.units = {start_rec(0, 400, 300), start_rec(1, 1600, 300), unit_rec(1, MARINE, 0, 500, 500),
               unit_rec(2, MINERALS, 0, 100, 100)};
    const auto w = build(scenario_of(m), {Race::Vare, Race::Veveda});
    EXPECT_EQ(placed(w), (std::vector<Placed>{{MARINE, 0, 500, 500}, {MINERALS, 0, 100, 100}}));
    // Without start units the creep is not grown in advance, unlike in the StartCreep tests, where
    // this flag ends up false.
    EXPECT_TRUE(w.creep_dirty);  // left to the step's creep pass
    for (auto level : w.creep_level) ASSERT_EQ(level, 0);
}

// A record whose owner does not exist is dropped before start units are decided on, so the same
// map gives different armies for different player counts.
TEST(StartUnits, UnitsOfHighPlayersCountWhenThePlayerExists) {
    MapSpec m;
    m.units = {start_rec(0, 400, 300), unit_rec(1, MARINE, 8, 500, 500)};
    m.triggers = {fixtures::TrigRecord{}};
    // With nine players the marine of player 8 is placed and stops the start units.
    const std::vector<Race> nine(9, Race::Veveda);
    const auto with = build(scenario_of(m), nine);
    EXPECT_EQ(placed(with), (std::vector<Placed>{{MARINE, 8, 500, 500}}));
    EXPECT_FALSE(with.scripted_map);  // players 8 and up never make a map scripted
    // With two players it is skipped and both players get their start units.
    const auto without = build(scenario_of(m), {Race::Veveda, Race::Veveda});
    // Two command centers with four SCVs each. The map has one start location, so both players
    // begin at the same point.
    EXPECT_EQ(without.units.size(), 10u);
    EXPECT_EQ(without.units[0].unit_type, COMMAND_CENTER);
}

// A player whose slot is not occupied still exists and keeps its index, but is marked defeated and
// gets no start units. No list means that everyone plays and an empty list means that nobody does,
// so the two must not be treated alike.
TEST(StartUnits, UnoccupiedSlotsAreDefeatedWithoutUnits) {
    MapSpec m;
    m.units = {start_rec(0, 400, 300), start_rec(1, 1600, 300), start_rec(2, 400, 1600)};
    const auto s = scenario_of(m);
    const std::vector<Race> races(3, Race::Veveda);
    struct Case {
        const char* name;
        std::optional<std::vector<bool>> occupied;
        std::array<bool, 3> defeated;
    };
    const Case cases[] = {
        {"none given", std::nullopt, {false, false, false}},
        {"true false", std::vector<bool>{true, false}, {false, true, true}},  // a missing entry
        {"false true true", std::vector<bool>{false, true, true}, {true, false, false}},
        {"empty", std::vector<bool>{}, {true, true, true}},
    };
    for (const auto& c : cases) {
        const auto w = build(s, races, c.occupied);
        std::size_t units = 0;
        for (std::size_t p = 0; p < 3; ++p) {
            EXPECT_EQ(w.players[p].defeated, c.defeated[p]) << c.name << " " << p;
            const auto owned = std::count_if(w.units.begin(), w.units.end(),
                                             [&](const auto& u) { return u.owner == p; });
            EXPECT_EQ(owned, c.defeated[p] ? 0 : 5) << c.name << " " << p;
            units += static_cast<std::size_t>(owned);
        }
        // The three counts must add up to the whole list, so no unit may belong to an owner
        // outside 0 to 2.
        EXPECT_EQ(w.units.size(), units) << c.name;
    }
}

// A player's own start location comes first, then the entry at the player's index in the map's
// list, then a point made from the index. With locations for players 2 and 5, player 1 takes entry
// 1 and lands on 900, 800, while players 0 and 2 share 300, 200. A list of one serves all three.
// With no list, x is 16 * (index + 1) and y is 16.
TEST(StartUnits, StartPointFallbacks) {
    struct Case {
        const char* name;
        std::vector<map::MapUnit> units;
        std::vector<Placed> halls;  // town hall of each player, in player order
    };
    const Case cases[] = {
        {"one start location for three",
         {start_rec(0, 300, 200)},
         {{COMMAND_CENTER, 0, 300, 200}, {COMMAND_CENTER, 1, 300, 200}, {COMMAND_CENTER, 2, 300, 200}}},
        {"no start locations",
         {},
         {{COMMAND_CENTER, 0, 16, 16}, {COMMAND_CENTER, 1, 32, 16}, {COMMAND_CENTER, 2, 48, 16}}},
        // Without one of its own a player takes the start location of its index in the list.
        {"only another player's",
         {start_rec(2, 300, 200), start_rec(5, 900, 800)},
         {{COMMAND_CENTER, 0, 300, 200}, {COMMAND_CENTER, 1, 900, 800}, {COMMAND_CENTER, 2, 300, 200}}},
        {"own beats the list",
         {start_rec(1, 300, 200), start_rec(0, 900, 800), start_rec(2, 1500, 1500)},
         {{COMMAND_CENTER, 0, 900, 800}, {COMMAND_CENTER, 1, 300, 200}, {COMMAND_CENTER, 2, 1500, 1500}}},
    };
    for (const auto& c : cases) {
        MapSpec m;
        m.units = c.units;
        const auto w = build(scenario_of(m), std::vector<Race>(3, Race::Veveda));
        std::vector<Placed> halls;
        for (const auto& p : placed(w))
            if (p.unit_type == COMMAND_CENTER) halls.push_back(p);
        EXPECT_EQ(halls, c.halls) << c.name;
    }
}

// Resources are stored under player 0, so an empty race list must drop the mineral record too.
TEST(StartUnits, NoPlayersNoUnits) {
    MapSpec m;
    m.units = {start_rec(0, 300, 200), unit_rec(1, MINERALS, 0, 100, 100)};
    const auto w = build(scenario_of(m), {});
    EXPECT_TRUE(w.players.empty());
    EXPECT_TRUE(w.units.empty());  // resources need a player 0
}

}  // namespace
}  // namespace vornakel::construct_test

namespace vornakel::construct_test {
namespace {

// Position 656, 656 lies in tile 20, 20 at 32 pixels a tile. The area reaches 10 tiles to each
// side and 6 up and down, so columns 10 and 30 are in and 9 and 31 out, rows 14 and 26 in and 13
// and 27 out. Level 3 throughout means that the creep need not spread first.
TEST(StartCreep, CreepAroundEachHatcheryStartsFullyGrown) {
    MapSpec m;
    m.units = {start_rec(0, 656, 656), start_rec(1, 1600, 1600), unit_rec(1, MINERALS, 0, 100, 1900),
               unit_rec(2, GEYSER, 0, 1900, 100)};
    const auto w = build(scenario_of(m), {sim::Race::Vare, sim::Race::Veveda});
    EXPECT_FALSE(w.creep_dirty);
    const std::size_t width = 64;
    // Tiles are stored row by row: tile 20, 14 is at 14 * 64 + 20 = 916.
    auto at = [&](std::size_t tx, std::size_t ty) { return ty * width + tx; };
    std::size_t covered = 0;
    // The three creep arrays must agree on each tile: target 1, level 3 and creep 1 inside the
    // area, zeros outside it.
    for (std::size_t i = 0; i < w.creep_target.size(); ++i) {
        if (w.creep_target[i] == 1) {
            ++covered;
            ASSERT_EQ(w.creep_level[i], 3) << i;
            ASSERT_EQ(w.creep[i], 1) << i;
        } else {
            ASSERT_EQ(w.creep_level[i], 0) << i;
            ASSERT_EQ(w.creep[i], 0) << i;
        }
    }
    // The footprint alone is 4 by 3 tiles, so a count above 12 shows that the creep reaches past
    // the building.
    EXPECT_GT(covered, 12u);
    // The hatchery's footprint and the ends of the ellipse around it.
    for (std::size_t tx = 18; tx <= 21; ++tx)
        for (std::size_t ty = 19; ty <= 21; ++ty) EXPECT_EQ(w.creep_level[at(tx, ty)], 3);
    for (auto [tx, ty] : {std::pair<std::size_t, std::size_t>{10, 20}, {30, 20}, {20, 14}, {20, 26}})
        EXPECT_EQ(w.creep_target[at(tx, ty)], 1) << tx << "," << ty;
    for (auto [tx, ty] : {std::pair<std::size_t, std::size_t>{9, 20}, {31, 20}, {20, 13}, {20, 27}})
        EXPECT_EQ(w.creep_target[at(tx, ty)], 0) << tx << "," << ty;
    // Nothing around the command center of player 1.
    EXPECT_EQ(w.creep_target[at(50, 50)], 0);
}

// Start units without a hatchery also leave creep_dirty false, in contrast to the map with a
// placed marine, where it stays true.
TEST(StartCreep, MapsWithoutHatcheriesHaveNoCreep) {
    MapSpec m;
    m.units = {start_rec(0, 656, 656)};
    const auto w = build(scenario_of(m), {sim::Race::Vedadod});
    EXPECT_FALSE(w.creep_dirty);
    for (auto c : w.creep) ASSERT_EQ(c, 0);
}

}  // namespace
}  // namespace vornakel::construct_test

/*
 * Checks the parts of a freshly built World that come from the map's settings: teams, explored
 * tiles, starting techs and upgrades, slot roles and the trigger system. The tests fill a MapSpec,
 * turn it into a scenario with scenario_of, hand that to build with a race list, and compare
 * fields of the World that comes back. The length of the race list sets the number of players, so
 * a test can have fewer or more players than the map's tables have slots.
 */
#include <gtest/gtest.h>

#include "construct_map.hpp"

namespace vornakel::construct_test {
namespace {

using sim::Race;

// Collects the teams in player order, so one comparison covers the number of players as well as
// the values.
std::vector<std::uint8_t> teams(const sim::World& w) {
    std::vector<std::uint8_t> t;
    for (const auto& p : w.players) t.push_back(p.team);
    return t;
}

// Two rules join slots once a map is scripted: computers with a start location share a team, and
// so do the members of a force whose flags contain 2. The rules add up: where a force joins 1 and
// 5, slot 5 is also a computer like 2, so 1, 2 and 5 all end on team 1.
TEST(Teams, ComputerSlotsAndAlliedForcesJoinOnScriptedMaps) {
    struct Case {
        const char* name;
        bool triggers;
        std::array<std::uint8_t, 8> forces;
        std::array<std::uint8_t, 4> force_flags;
        std::size_t players;
        // A joined group carries its lowest slot index, so {0, 1, 2, 3, 4, 2} says that slot 5
        // joined slot 2.
        std::vector<std::uint8_t> want;
    };
    // Slots: 0, 1 and 3 human; 2, 4 and 5 computers, 4 without a start location.
    const Case cases[] = {
        {"computers with start locations", true, {1, 1, 1, 1, 1, 1, 1, 1}, {}, 6, {0, 1, 2, 3, 4, 2}},
        {"no triggers: not scripted", false, {}, {2, 2, 2, 2}, 6, {0, 1, 2, 3, 4, 5}},
        {"allied force holds 3 and 4", true, {0, 0, 0, 1, 1, 0, 0, 0}, {0, 2, 0, 0}, 6,
         {0, 1, 2, 3, 3, 2}},
        {"force without the allies bit", true, {0, 0, 0, 1, 1, 0, 0, 0}, {0, 1 | 4 | 8, 0, 0}, 6,
         {0, 1, 2, 3, 4, 2}},
        {"everyone in one allied force", true, {}, {2, 0, 0, 0}, 6, {0, 0, 0, 0, 0, 0}},
        {"a force joins 1 and 5, the computers 2 and 5", true, {0, 2, 0, 0, 0, 2, 0, 0},
         {0, 0, 2, 0}, 6, {0, 1, 1, 3, 4, 1}},
        {"slots from 8 on keep their index", true, {}, {2, 0, 0, 0}, 10,
         {0, 0, 0, 0, 0, 0, 0, 0, 8, 9}},
        {"fewer players than slots", true, {}, {}, 4, {0, 1, 2, 3}},
    };
    for (const auto& c : cases) {
        MapSpec m;
        m.owners = {6, 6, 5, 6, 5, 5, 0, 0, 0, 0, 0, 0};
        // The ten-player row expects slots 6 and 7 on team 0 with the others, so they become human
        // instead of keeping controller 0.
        if (c.players == 10) m.owners[6] = m.owners[7] = 6;
        // The marine matters: with triggers but nothing placed except resources and start
        // locations, the map would not count as scripted, as the next test shows.
        m.units = {start_rec(0, 100, 100), start_rec(1, 200, 100), start_rec(2, 300, 100),
                   start_rec(3, 400, 100), start_rec(5, 500, 100),
                   unit_rec(1, MARINE, 0, 600, 600)};
        if (c.triggers) m.triggers = {fixtures::TrigRecord{}};
        m.forces = c.forces;
        m.force_flags = c.force_flags;
        const auto w = build(scenario_of(m), std::vector<Race>(c.players, Race::Veveda));
        EXPECT_EQ(w.scripted_map, c.triggers) << c.name;
        EXPECT_EQ(teams(w), c.want) << c.name;
    }
}

// Both slots are computers with start locations and would share a team on a scripted map, so teams
// 0 and 1 back up the false flag. The trigger system exists all the same, because it depends on
// the trigger data and not on scripted_map.
TEST(Teams, OnlyResourcesAndStartLocationsNeverMakeAMapScripted) {
    MapSpec m;
    m.owners = {5, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    m.units = {start_rec(0, 100, 100), start_rec(1, 900, 900), unit_rec(1, MINERALS, 0, 300, 300),
               unit_rec(2, GEYSER, 1, 400, 300)};
    m.triggers = {fixtures::TrigRecord{}};
    const auto w = build(scenario_of(m), {Race::Veveda, Race::Veveda});
    EXPECT_FALSE(w.scripted_map);
    EXPECT_EQ(teams(w), (std::vector<std::uint8_t>{0, 1}));
    EXPECT_TRUE(w.triggers.has_value());
}

// Mask bytes are stored inverted: 0xFE becomes 0x01 and 0x7F becomes 0x80. Tiles past the end of a
// short mask stay unexplored. All eight bits are kept although one player is built, since 0x00
// gives 0xFF.
TEST(Setup, ExploredTilesComeFromTheMask) {
    struct Case {
        const char* name;
        std::optional<Bytes> mask;
        std::vector<std::uint32_t> first;  // explored bits of the first tiles
    };
    const Case cases[] = {
        {"no mask", std::nullopt, {0, 0, 0, 0}},
        {"short mask", Bytes{0xFE, 0x00, 0x7F}, {0x01, 0xFF, 0x80, 0}},
        {"full mask", Bytes(64 * 64, 0xF0), {0x0F, 0x0F, 0x0F, 0x0F}},
    };
    for (const auto& c : cases) {
        MapSpec m;
        m.mask = c.mask;
        const auto w = build(scenario_of(m), {Race::Veveda});
        ASSERT_TRUE(w.vision) << c.name;
        ASSERT_EQ(w.vision->explored.size(), 64u * 64u) << c.name;
        EXPECT_EQ(w.vision->width, 64u);
        EXPECT_EQ(w.vision->height, 64u);
        for (std::size_t i = 0; i < c.first.size(); ++i) {
            EXPECT_EQ(w.vision->explored[i], c.first[i]) << c.name << " " << i;
        }
        // The first four tiles were compared above. Past them a full mask repeats its inverted
        // byte, while the missing and the three-byte mask leave nothing explored.
        const std::uint32_t rest = c.mask && c.mask->size() == 64 * 64 ? 0x0F : 0;
        for (std::size_t i = 4; i < w.vision->explored.size(); ++i) {
            ASSERT_EQ(w.vision->explored[i], rest) << c.name << " " << i;
        }
        for (auto v : w.vision->visible) ASSERT_EQ(v, 0u);
    }
}

// The tables are flat, with one row of 44 techs or 61 upgrades for each of 12 slots, so entry i of
// player p is at p * count + i. A non-zero player_use_defaults entry selects the global value and
// zero selects the player's own. That choice is made per entry, not per player.
TEST(Setup, StartingTechsAndUpgradeLevels) {
    map::TechRestrictions t;
    t.count = 44;
    t.player_available.assign(12 * 44, 1);
    t.player_researched.assign(12 * 44, 0);
    t.global_available.assign(44, 1);
    t.global_researched.assign(44, 0);
    t.player_use_defaults.assign(12 * 44, 0);
    for (std::size_t i = 0; i < 44; ++i) t.player_use_defaults[i] = 1;  // player 0
    t.global_researched[3] = 1;
    t.player_researched[0 * 44 + 7] = 1;  // ignored: player 0 uses the defaults
    t.player_researched[1 * 44 + 5] = 1;
    // The very last cell, index 527 of 528, would expose an off-by-one in the row arithmetic.
    t.player_researched[11 * 44 + 43] = 1;
    map::UpgradeRestrictions u;
    u.count = 61;
    u.player_max_level.assign(12 * 61, 3);
    u.player_start_level.assign(12 * 61, 0);
    u.global_max_level.assign(61, 3);
    u.global_start_level.assign(61, 0);
    u.player_use_defaults.assign(12 * 61, 0);
    // One entry of player 0 uses the defaults, so levels(0) must mix its sources: level 1 for
    // upgrade 2 from the global row, level 2 for upgrade 9 from the player's own.
    u.player_use_defaults[0 * 61 + 2] = 1;
    u.global_start_level[2] = 1;
    u.player_start_level[0 * 61 + 9] = 2;  // player 0 uses its own row for the others
    u.player_start_level[1 * 61 + 4] = 3;
    // Player 1 does not use the defaults, so this zero must win over the global level 1 and
    // upgrade 2 must be absent from levels(1).
    u.player_start_level[1 * 61 + 2] = 0;
    MapSpec m;
    m.extra_sections = {{"PTEx", fixtures::chk_tech_restrictions(t)},
                        {"PUPx", fixtures::chk_upgrade_restrictions(u)}};
    // Thirteen players are one more than the tables have rows; player 12 must start with nothing
    // instead of reading past the end.
    const auto w = build(scenario_of(m), std::vector<Race>(13, Race::Veveda));
    auto researched = [&](std::size_t p) {
        std::vector<std::size_t> out;
        for (std::size_t i = 0; i < sim::TECH_COUNT; ++i)
            if (w.players[p].researched[i]) out.push_back(i);
        return out;
    };
    auto levels = [&](std::size_t p) {
        std::vector<std::pair<std::size_t, int>> out;
        for (std::size_t i = 0; i < sim::UPGRADE_COUNT; ++i)
            if (w.players[p].upgrade_levels[i]) out.push_back({i, w.players[p].upgrade_levels[i]});
        return out;
    };
    EXPECT_EQ(researched(0), (std::vector<std::size_t>{3}));
    EXPECT_EQ(researched(1), (std::vector<std::size_t>{5}));
    EXPECT_EQ(researched(11), (std::vector<std::size_t>{43}));
    EXPECT_EQ(researched(12), std::vector<std::size_t>{});
    EXPECT_EQ(levels(0), (std::vector<std::pair<std::size_t, int>>{{2, 1}, {9, 2}}));
    EXPECT_EQ(levels(1), (std::vector<std::pair<std::size_t, int>>{{4, 3}}));
    EXPECT_EQ(levels(12), (std::vector<std::pair<std::size_t, int>>{}));
}

// Controller 3 marks a slot rescuable and 7 marks it neutral. Player 12 lies beyond the twelve
// owners and gets neither mark.
TEST(Setup, ControllersMarkRescuableAndNeutralSlots) {
    MapSpec m;
    m.owners = {3, 7, 6, 5, 3, 0, 0, 0, 0, 0, 0, 7};
    const auto w = build(scenario_of(m), std::vector<Race>(13, Race::Veveda));
    for (std::size_t p = 0; p < 13; ++p) {
        EXPECT_EQ(w.players[p].rescuable, p == 0 || p == 4) << p;
        EXPECT_EQ(w.players[p].neutral, p == 1 || p == 11) << p;
        EXPECT_EQ(w.players[p].team, p) << p;
        EXPECT_FALSE(w.players[p].is_computer) << p;  // the match set-up decides
    }
}

// force_listed follows the map's eight slots, not the players built: slot 7 has controller 3 and
// is listed although the game has three players, while slots 3 to 6 have controller 0 and are not.
TEST(Setup, TriggerSystemTakesTheMapsLocationsPropertiesAndForces) {
    MapSpec m;
    m.owners = {6, 6, 5, 0, 0, 0, 0, 3, 0, 0, 0, 0};
    m.forces = {0, 1, 2, 3, 0, 1, 2, 3};
    // Location edges are unsigned in the map and signed in the trigger system, so 0xFFFFFFF0 must
    // arrive as -16 and not as a huge coordinate.
    m.locations = {{.left = 0, .top = 32, .right = 64, .bottom = 96},
                   {.left = 0xFFFFFFF0u, .top = 1, .right = 2, .bottom = 3}};
    map::UnitProperties up;
    up.valid_elements = 2;
    up.hit_points = 50;
    up.resources = 70000;
    m.unit_properties = {up};
    fixtures::TrigRecord r;
    r.actions = {{.string = 1, .kind = 9}};
    m.triggers = {r, r, fixtures::TrigRecord{}};
    const auto s = scenario_of(m);
    const auto w = build(s, std::vector<Race>(3, Race::Veveda));
    ASSERT_TRUE(w.triggers);
    const TriggerSystem& t = *w.triggers;
    EXPECT_EQ(t.triggers.size(), 3u);
    EXPECT_EQ(t.locations, (std::vector<TriggerRect>{{0, 32, 64, 96}, {-16, 1, 2, 3}}));
    EXPECT_EQ(t.unit_properties, s.unit_properties);
    ASSERT_FALSE(t.unit_properties.empty());
    EXPECT_EQ(t.unit_properties[0], up);
    EXPECT_EQ(t.force_listed, (std::array<bool, 8>{true, true, true, false, false, false, false, true}));
    EXPECT_EQ(t.force_of, m.forces);
    EXPECT_EQ(t.objectives, (std::vector<std::optional<std::uint32_t>>(3)));
    EXPECT_EQ(t.preserved, (std::vector<std::vector<bool>>(3, std::vector<bool>(3, false))));
    EXPECT_TRUE(t.fired.empty() && t.wake_tick.empty() && t.resume.empty());
    EXPECT_EQ(t.triggers[0].actions.size(), 1u);
}

// Even a fragment of trigger data creates the system, but just whole records become triggers. A
// record takes 2400 bytes, so 3600 bytes hold one and the other 1200 are dropped.
TEST(Setup, TriggerSystemOnlyWithTriggerBytes) {
    struct Case {
        const char* name;
        Bytes raw;
        bool present;
        std::size_t triggers;
    };
    const Case cases[] = {
        {"none", {}, false, 0},
        {"a short piece", Bytes(100, 0), true, 0},
        {"one and a half records", Bytes(3600, 0), true, 1},
    };
    for (const auto& c : cases) {
        MapSpec m;
        if (!c.raw.empty()) m.extra_sections = {{"TRIG", c.raw}};
        const auto w = build(scenario_of(m), {Race::Veveda});
        ASSERT_EQ(w.triggers.has_value(), c.present) << c.name;
        if (w.triggers) {
            EXPECT_EQ(w.triggers->triggers.size(), c.triggers) << c.name;
        }
    }
}

// Equal inputs must give equal Worlds, which rules out a clock or a shared random source in the
// construction.
TEST(Setup, ConstructionIsAPureFunctionOfItsInputs) {
    MapSpec m;
    m.units = {start_rec(0, 400, 300), start_rec(1, 1600, 1600), unit_rec(1, MINERALS, 0, 600, 300)};
    m.triggers = {fixtures::TrigRecord{}};
    m.mask = Bytes(64 * 64, 0xAA);
    const auto s = scenario_of(m);
    const auto a = build(s, {Race::Vare, Race::Vedadod});
    const auto b = build(s, {Race::Vare, Race::Vedadod});
    EXPECT_TRUE(a == b);
    EXPECT_EQ(a.tick, 0u);
    // Ids run from 1 without gaps. One mineral field, eight Vare units and five Vedadod units make
    // 14, so the next id is 15.
    EXPECT_EQ(a.next_unit_id, a.units.size() + 1);
    // The generator must match that of a bare World, so placing units may not use up random
    // numbers.
    EXPECT_EQ(a.rng, sim::World(a.game_data, a.terrain, a.rules, {}).rng);
    EXPECT_FALSE(a.act_log || a.winner || a.time_limit || a.resource_goal || a.ctf);
    EXPECT_FALSE(a.sudden_death);
    EXPECT_EQ(a.creep.size(), 64u * 64u);
    EXPECT_EQ(a.player_regions.size(), 2u);
    EXPECT_EQ(a.player_regions[0].size(), a.region_map.regions.size());
    EXPECT_EQ(a.terrain.cell_width, 256u);
    // A different race list gives a different World.
    EXPECT_FALSE(a == build(s, {Race::Veveda, Race::Vedadod}));
}

}  // namespace
}  // namespace vornakel::construct_test

/*
 * Checks the lookups a World answers from its game tables, the map's rules and its live units:
 * stats, limits, availability, sight, energy, town halls, minimap entries and producer matching.
 * Tests build small worlds through make_world, which lays per-map rules over the one table from
 * sample_data, and compare the answers with that table. Values in the table and in the rules
 * differ, so an expected number also tells which source was used. Ids, players and list lengths
 * just past the end are tried throughout, because these lookups answer with a fallback there.
 */
#include <gtest/gtest.h>

#include "fixtures/world_builder.hpp"
#include "sim/world.hpp"

namespace vornakel::sim {
namespace {

using fixtures::GameDataBuilder;
using fixtures::WorldBuilder;

// Type 0 gets a full set of costs so that map overrides can be told from it. The other types get
// just the field a test looks at, such as sight for 1 and 42 or the placement size of 106, which
// comes back in the minimap entry.
GameDataBuilder sample_data() {
    GameDataBuilder b;
    UnitType& marine = b.unit(0);
    // Hit points are held in steps of 1/256, so 40 is stored as 10240. Shields are whole points in
    // this record and get scaled when a unit is spawned.
    marine.hit_points = 40 * 256;
    marine.shields_enabled = true;
    marine.shields = 10;
    marine.armor = 1;
    marine.build_time = 360;
    marine.mineral_cost = 50;
    marine.gas_cost = 5;
    marine.sight_range = 7;
    b.unit(1).sight_range = 9;   // ghost
    b.unit(42).sight_range = 8;  // overlord
    b.unit(42).flags = unit_flags::FLYER;
    b.unit(77).flags = unit_flags::HERO;
    b.unit(106).flags = unit_flags::BUILDING;
    b.unit(106).placement_width = 128;
    b.unit(106).placement_height = 96;
    // The maximum of 3 differs from the limits 2 and 1 in upgrade_restrictions, so the answer
    // shows whether the table, the player's row or the global row decided.
    b.upgrade(5, UpgradeType{.mineral_cost_base = 100, .mineral_cost_per_level = 50, .gas_cost_base = 100,
                             .gas_cost_per_level = 50, .research_time_base = 4000,
                             .research_time_per_level = 480, .max_level = 3});
    b.tech(3, TechType{.mineral_cost = 100, .gas_cost = 100, .research_time = 1200, .energy_cost = 50});
    return b;
}

// The table is static, so it is built on the first call and later worlds start from the same one.
// Passing 13 players makes player 12 a real player who still has no row in the map's 12-row
// tables.
World make_world(map::ScenarioRules rules = {}, std::size_t players = 4) {
    static const SharedGameData data = sample_data().build();
    return WorldBuilder(data).players(std::vector<Race>(players, Race::Veveda)).rules(rules).build();
}

TEST(UnitStats, MapSettingsOverrideOnlyTypesThatDoNotUseDefaults) {
    World plain = make_world();
    EXPECT_EQ(plain.unit_stats(0), plain.game_data->units[0]);

    map::UnitSettings s;
    // With the flag at 1 a type ignores the map's numbers. Clearing entry 0 leaves type 0 as the
    // one overridden type.
    s.use_defaults.fill(1);
    s.use_defaults[0] = 0;
    s.hit_points[0] = 60 * 256;
    // A map value of 0 also has to switch off shields_enabled, which the table sets to true for
    // this type.
    s.shields[0] = 0;
    s.armor[0] = 3;
    s.build_time[0] = 100;
    s.mineral_cost[0] = 75;
    s.gas_cost[0] = 25;
    s.hit_points[1] = 999;  // type 1 uses the defaults
    map::ScenarioRules rules;
    rules.unit_settings = s;
    World w = make_world(rules);
    const UnitType t = w.unit_stats(0);
    EXPECT_EQ(t.hit_points, 60 * 256);
    EXPECT_EQ(t.shields, 0);
    EXPECT_FALSE(t.shields_enabled);
    EXPECT_EQ(t.armor, 3);
    EXPECT_EQ(t.build_time, 100);
    EXPECT_EQ(t.mineral_cost, 75);
    EXPECT_EQ(t.gas_cost, 25);
    EXPECT_EQ(t.sight_range, 7);  // not a map setting
    EXPECT_EQ(w.unit_stats(1), w.game_data->units[1]);

    // The first world was built from the old settings, so a second one is needed to see a non-zero
    // shield value turn the flag on. Spawning then scales it: 30 points become 30 * 256 = 7680,
    // while hit points are taken over as they are.
    s.shields[0] = 30;
    rules.unit_settings = s;
    World shielded = make_world(rules);
    EXPECT_TRUE(shielded.unit_stats(0).shields_enabled);
    EXPECT_EQ(shielded.units.size(), 0u);
    auto i = shielded.spawn(0, 0, 0, 0);
    ASSERT_TRUE(i);
    EXPECT_EQ(shielded.units[*i].hp, 60 * 256);
    EXPECT_EQ(shielded.units[*i].shields, 30 * 256);

    EXPECT_EQ(w.unit_stats(228), UnitType{});  // outside the table: a blank record
}

// Each list is checked against the index by itself. A list too short for the id makes that one
// field fall back to the game table while its neighbours still come from the map; max_level has no
// map list and stays at 3.
TEST(UpgradeAndTechStats, MapValuesApplyPerListLength) {
    map::UpgradeSettings us;
    us.use_defaults = std::vector<std::uint8_t>(61, 0);
    us.mineral_base = std::vector<std::uint16_t>(61, 7);
    // Three entries cover ids 0 to 2, so the factor for upgrade 5 stays at the table's 50 instead
    // of becoming 1.
    us.mineral_factor = std::vector<std::uint16_t>(3, 1);  // too short for upgrade 5
    us.gas_base = std::vector<std::uint16_t>(61, 8);
    us.gas_factor = std::vector<std::uint16_t>(61, 9);
    us.time_base = std::vector<std::uint16_t>(61, 10);
    us.time_factor = std::vector<std::uint16_t>(61, 11);
    map::TechSettings ts;
    ts.use_defaults = std::vector<std::uint8_t>(44, 0);
    ts.use_defaults[4] = 1;
    ts.mineral_cost = std::vector<std::uint16_t>(44, 1);
    ts.gas_cost = std::vector<std::uint16_t>(44, 2);
    ts.research_time = std::vector<std::uint16_t>(2, 3);  // too short for tech 3
    ts.energy_cost = std::vector<std::uint16_t>(44, 4);
    map::ScenarioRules rules;
    rules.upgrade_settings = us;
    rules.tech_settings = ts;
    World w = make_world(rules);

    auto u = w.upgrade_stats(5);
    ASSERT_TRUE(u);
    EXPECT_EQ(u->mineral_cost_base, 7);
    EXPECT_EQ(u->mineral_cost_per_level, 50);  // from the game table
    EXPECT_EQ(u->gas_cost_base, 8);
    EXPECT_EQ(u->gas_cost_per_level, 9);
    EXPECT_EQ(u->research_time_base, 10);
    EXPECT_EQ(u->research_time_per_level, 11);
    EXPECT_EQ(u->max_level, 3);
    // The table holds ids 0 to 60. The first id past it gives an empty optional, unlike
    // unit_stats, which returns a blank record.
    EXPECT_FALSE(w.upgrade_stats(61));
    EXPECT_FALSE(w.upgrade_stats(255));

    auto t = w.tech_stats(3);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->mineral_cost, 1);
    EXPECT_EQ(t->gas_cost, 2);
    EXPECT_EQ(t->research_time, 1200);
    EXPECT_EQ(t->energy_cost, 4);
    EXPECT_EQ(*w.tech_stats(4), w.game_data->techs[4]);  // uses the defaults
    EXPECT_FALSE(w.tech_stats(44));

    // Without a first cost list long enough, nothing of the map applies.
    ts.mineral_cost.resize(3);
    // The rules hold their own copy of ts, so the shortened list must be assigned again. Entry 3
    // is now missing from mineral_cost, and the whole record has to equal the table's, even though
    // gas_cost and energy_cost are still long enough.
    rules.tech_settings = ts;
    EXPECT_EQ(*make_world(rules).tech_stats(3), w.game_data->techs[3]);
}

// The per-player lists are flat, with 12 rows of 61 entries, indexed by player * 61 + upgrade.
// Player rows say 2 and the global row says 1, so the two cannot be confused.
map::UpgradeRestrictions upgrade_restrictions() {
    map::UpgradeRestrictions r;
    r.count = 61;
    r.player_max_level = std::vector<std::uint8_t>(12 * 61, 2);
    r.player_start_level = std::vector<std::uint8_t>(12 * 61, 0);
    r.global_max_level = std::vector<std::uint8_t>(61, 1);
    r.global_start_level = std::vector<std::uint8_t>(61, 0);
    r.player_use_defaults = std::vector<std::uint8_t>(12 * 61, 0);
    // Entry 1 * 61 + 5 = 66 sends player 1 to the global row for upgrade 5 and leaves that
    // player's other upgrades alone.
    r.player_use_defaults[1 * 61 + 5] = 1;
    return r;
}

TEST(UpgradeMaxLevel, TableCases) {
    map::ScenarioRules restricted;
    restricted.upgrade_restrictions = upgrade_restrictions();
    map::ScenarioRules short_lists = restricted;
    // Ten entries still cover player 0, upgrade 5, but not player 3, whose index is 3 * 61 + 5 =
    // 188. Player 2 is sent to the global list, where two entries do not reach index 5.
    short_lists.upgrade_restrictions->player_max_level.resize(10);
    short_lists.upgrade_restrictions->global_max_level.resize(2);
    short_lists.upgrade_restrictions->player_use_defaults[2 * 61 + 5] = 1;
    // When restrictions exist but hold no entry for the question, the answer is 255. Without
    // restrictions the game table decides, and an id it does not know gives 0.
    struct Case {
        const char* name;
        const map::ScenarioRules* rules;
        std::uint8_t player, upgrade, want;
    } cases[] = {
        {"no restrictions: game table", nullptr, 0, 5, 3},
        {"no restrictions: id past the table", nullptr, 0, 200, 0},
        {"restricted: id past count", &restricted, 0, 200, 255},
        {"restricted: player 12", &restricted, 12, 5, 255},
        {"restricted: player 11", &restricted, 11, 5, 2},
        {"player's own row", &restricted, 0, 5, 2},
        {"player uses the global row", &restricted, 1, 5, 1},
        {"player entry outside its list", &short_lists, 3, 5, 255},
        {"global entry outside its list", &short_lists, 2, 5, 255},
    };
    for (const auto& c : cases) {
        World w = make_world(c.rules ? *c.rules : map::ScenarioRules{}, 13);
        EXPECT_EQ(w.upgrade_max_level(c.player, c.upgrade), c.want) << c.name;
    }
}

// Player rows start as all 0 and global rows as all 1, so a yes must come from a global row, from
// a single entry set below, or from the fallback for an index the lists do not cover.
TEST(TechAndUnitAvailability, TableCases) {
    map::TechRestrictions t;
    t.count = 44;
    t.player_available = std::vector<std::uint8_t>(12 * 44, 0);
    t.player_researched = std::vector<std::uint8_t>(12 * 44, 0);
    t.global_available = std::vector<std::uint8_t>(44, 1);
    t.global_researched = std::vector<std::uint8_t>(44, 0);
    t.player_use_defaults = std::vector<std::uint8_t>(12 * 44, 0);
    // The flags use the same row layout as the lists: 1 * 44 + 3 is player 1, tech 3, and further
    // down 1 * 228 + 7 is player 1, unit type 7.
    t.player_use_defaults[1 * 44 + 3] = 1;
    t.player_available[2 * 44 + 3] = 1;
    map::UnitAvailability a;
    a.player_available.fill(0);
    a.global_available.fill(1);
    a.player_use_defaults.fill(0);
    a.player_use_defaults[1 * 228 + 7] = 1;
    a.player_available[2 * 228 + 7] = 1;
    map::ScenarioRules rules;
    rules.tech_restrictions = t;
    rules.unit_availability = a;
    World w = make_world(rules, 13);
    World free = make_world({}, 13);
    // One number serves as tech id and as unit type in the same row. Id 200 shows the difference:
    // it is past the 44 techs and therefore allowed, yet still a valid unit type that player 0's
    // own row forbids.
    struct Case {
        std::uint8_t player, id;
        bool tech, unit;
    } cases[] = {
        {0, 3, false, false},  // the player's own row says no
        {1, 3, true, false},   // global row for the tech; type 3 still the player's row
        {1, 7, false, true},   // the unit uses the global row
        {2, 3, true, false},
        {2, 7, false, true},
        {12, 3, true, true},   // above 11: always allowed
        {0, 200, true, false}, // tech id past count
    };
    for (const auto& c : cases) {
        EXPECT_EQ(w.tech_available(c.player, c.id), c.tech) << int{c.player} << "/" << int{c.id};
        EXPECT_EQ(w.unit_available(c.player, c.id), c.unit) << int{c.player} << "/" << int{c.id};
        EXPECT_TRUE(free.tech_available(c.player, c.id));
        EXPECT_TRUE(free.unit_available(c.player, c.id));
    }
    EXPECT_TRUE(w.unit_available(0, 228));
    // A per-player list too short for the index answers yes.
    rules.tech_restrictions->player_available.resize(2);
    // The index for player 0, tech 3 is 3, past the two entries left. The same question was
    // answered with no while the list was whole.
    EXPECT_TRUE(make_world(rules).tech_available(0, 3));
}

// Types 1, 42, 70 and 84 see 11 tiles once their own upgrade has at least one level; level 2 gives
// no more than level 1.
TEST(SightRange, FourTypesReachElevenWithTheirUpgrade) {
    World w = make_world();
    w.players[0].upgrade_levels[20] = 1;
    w.players[0].upgrade_levels[25] = 2;
    w.players[1].upgrade_levels[25] = 0;
    // Player 9 is not among the four players, so the type's base range is returned. Type 228 is
    // outside the unit table and has a range of 0.
    struct Case {
        std::uint8_t player;
        std::uint16_t type;
        std::uint8_t want;
    } cases[] = {
        {0, 1, 11}, {0, 42, 11}, {1, 1, 9}, {1, 42, 8}, {0, 0, 7}, {9, 1, 9}, {0, 228, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(w.sight_range(c.player, c.type), c.want) << c.type;
    w.players[2].upgrade_levels[41] = 1;
    w.players[2].upgrade_levels[38] = 1;
    EXPECT_EQ(w.sight_range(2, 70), 11);
    EXPECT_EQ(w.sight_range(2, 84), 11);
    EXPECT_EQ(w.sight_range(2, 1), 9);  // the ghost's upgrade is 20, not 41
}

// The fixed-point results are in steps of 1/256: 51200 is the normal limit of 200 and 64000 the
// raised one of 250. A type with the HERO flag, such as 77, has the raised limit without any
// upgrade.
TEST(MaxEnergy, HeroesAndUpgradedCasters) {
    const auto& units = make_world().game_data->units;
    std::array<std::uint8_t, 61> none{};
    EXPECT_EQ(unit_max_energy_fixed(units, 77, none), 64000);
    EXPECT_EQ(unit_max_energy_fixed(units, 9, none), 51200);
    const std::pair<std::uint16_t, std::uint8_t> casters[] = {
        {1, 21}, {8, 22}, {9, 19}, {12, 23}, {34, 51}, {45, 31},
        {46, 32}, {60, 47}, {63, 49}, {67, 40}, {71, 44}};
    for (auto [type, upgrade] : casters) {
        std::array<std::uint8_t, 61> levels{};
        levels[upgrade] = 1;
        EXPECT_EQ(unit_max_energy_fixed(units, type, levels), 64000) << type;
        // Type 0 has no energy upgrade, so none of these levels may raise its limit.
        EXPECT_EQ(unit_max_energy_fixed(units, 0, levels), 51200) << type;
        levels[upgrade] = 0;
        // Raising the neighbour instead catches a lookup that is off by one. Several neighbours
        // are another caster's upgrade, such as 22 next to 21.
        levels[(upgrade + 1) % 61] = 1;
        EXPECT_EQ(unit_max_energy_fixed(units, type, levels), 51200) << type;
    }
    EXPECT_EQ(unit_max_energy_fixed(units, 228, none), 51200);
    // An empty list of levels counts as nothing upgraded instead of being indexed.
    EXPECT_EQ(unit_max_energy_fixed(units, 1, std::span<const std::uint8_t>{}), 51200);
}

TEST(EnemyTownHall, PreferredEnemyThenTheScan) {
    // Players 0 and 1 share team 0; 2 and 3 are on their own teams.
    World w = make_world();
    w.players[1].team = 0;
    // Every hall gets y = 7 and its own x, so the returned point tells which building was chosen.
    auto hall = [&](std::uint8_t owner, std::uint16_t type, std::int32_t x) {
        return w.spawn(owner, type, x, 7).value();  // a refusal fails the test
    };
    hall(1, 131, 100);
    hall(2, 130, 150);  // an infested command center is no town hall
    // This hall comes before the one at 210, so the scan has to pass over a dead building to reach
    // the expected answer.
    const std::size_t dead = hall(2, 154, 200);
    w.kill_unit(dead);
    hall(2, 133, 210);
    hall(3, 106, 300);
    hall(3, 132, 310);
    // The preferred enemy is taken when it is in the list and on another team; otherwise the
    // players are scanned. For player 2 the scan finds nothing of player 0 and ends at player 1's
    // hall at 100. Player 9 has no team to compare, so the preferred player is accepted.
    struct Case {
        const char* name;
        std::uint8_t player, preferred;
        std::optional<Point> want;
    } cases[] = {
        {"preferred enemy on another team", 0, 3, Point{300, 7}},
        {"preferred enemy on the own team: the scan", 0, 1, Point{210, 7}},
        {"preferring itself: the scan", 2, 2, Point{100, 7}},
        {"preferred enemy outside the list", 0, 9, Point{210, 7}},
        {"player outside the list takes the preferred", 9, 1, Point{100, 7}},
    };
    for (const auto& c : cases) EXPECT_EQ(w.enemy_town_hall(c.player, c.preferred), c.want) << c.name;

    // A defeated preferred enemy still yields its hall; the scan skips defeated players.
    w.players[3].defeated = true;
    EXPECT_EQ(w.enemy_town_hall(0, 3), (Point{300, 7}));
    EXPECT_EQ(w.enemy_town_hall(2, 2), (Point{100, 7}));
    // With 0, 1 and 3 defeated, player 2 is the only one left and cannot be its own enemy, so
    // there is no hall to return.
    w.players[0].defeated = true;
    w.players[1].defeated = true;
    EXPECT_EQ(w.enemy_town_hall(2, 2), std::nullopt);
    // A player outside the list scans everyone who is not defeated.
    EXPECT_EQ(w.enemy_town_hall(9, 9), (Point{210, 7}));
}

TEST(Minimap, EntriesAndColours) {
    World w = make_world();
    w.players[0].colour = 3;
    w.players[1].colour = 0;
    w.players[2].colour = 23;
    ASSERT_TRUE(w.spawn(0, 106, 100, 200));
    ASSERT_TRUE(w.spawn(1, 0, 1900, 10));
    ASSERT_TRUE(w.spawn(2, 176, 5, 5));
    ASSERT_TRUE(w.spawn(3, 188, 5, 5));
    const auto dead = w.spawn(3, 0, 5, 5);
    w.kill_unit(*dead);
    // 13 mod 12 is 1, so this unit must show the same colour as slot 1 has without a chosen
    // colour, 0x0050FF.
    ASSERT_TRUE(w.spawn_px(13, 0, 1, 1));  // owner past the list: slot colour 13 mod 12
    // Six units were spawned and the dead one is left out. The remaining entries keep the order of
    // spawning, which the indexes below depend on.
    auto entries = w.minimap_units(0, 0);
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[0], (MinimapEntry{128, 96, 100, 200, 0xDCBE96, 0, true, false}));
    EXPECT_EQ(entries[1].colour, 0xE6E6E6u);  // colour number 0
    EXPECT_EQ(entries[1].x, 1900);
    EXPECT_FALSE(entries[1].building);
    EXPECT_EQ(entries[2].colour, 0xE6E6E6u);  // colour number 23
    EXPECT_TRUE(entries[2].resource);
    EXPECT_EQ(entries[3].colour, 0xA03CDCu);  // no colour: slot 3
    EXPECT_TRUE(entries[3].resource);
    EXPECT_EQ(entries[4].colour, 0x0050FFu);
    EXPECT_EQ(entries[4].owner, 13);

    // A chosen colour number goes before the slot's own colour. Number 14 on slot 0 gives the
    // colour that slot 1 has by default.
    struct ColourCase {
        std::optional<std::uint8_t> colour;
        std::uint8_t slot;
        std::uint32_t want;
    } colours[] = {
        {1, 0, 0xFFAAD2}, {22, 0, 0x282828}, {14, 0, 0x0050FF}, {std::nullopt, 0, 0xFF2323},
        {std::nullopt, 1, 0x0050FF}, {std::nullopt, 3, 0xA03CDC},
    };
    for (const auto& c : colours) {
        World v = make_world();
        v.players[c.slot].colour = c.colour;
        EXPECT_EQ(v.minimap_colour(c.slot), c.want);
    }
    EXPECT_EQ(w.minimap_colour(11), 0xB4B478u);
    EXPECT_EQ(w.minimap_colour(20), 0x28B446u);  // slot 20 mod 12 = 8
}

TEST(Minimap, FogHidesUnseenUnitsOfOtherOwners) {
    World w = make_world();
    w.vision = Vision(64, 64);
    w.fog_enabled = true;
    ASSERT_TRUE(w.spawn(0, 0, 40, 40));   // own unit, unseen tile
    ASSERT_TRUE(w.spawn(1, 0, 40, 40));   // enemy, unseen tile
    ASSERT_TRUE(w.spawn(1, 0, 100, 10));  // enemy on a tile player 0 sees
    auto revealed = w.spawn(1, 0, 40, 40);
    w.units[*revealed].status.revealed_timer = 5;
    // Tiles are stored row by row and are 32 pixels wide, so x = 100, y = 10 falls on tile (3, 0).
    // Each player has one bit in the entry, and bit 0 belongs to player 0.
    w.vision->visible[0 * 64 + 3] = 1u << 0;  // tile (3, 0)
    // With 1 as the second argument fog applies: the own unit, the enemy on the visible tile and
    // the revealed enemy remain. With 0 or 2 all four are listed although fog is enabled.
    EXPECT_EQ(w.minimap_units(0, 1).size(), 3u);
    EXPECT_EQ(w.minimap_units(0, 0).size(), 4u);
    EXPECT_EQ(w.minimap_units(0, 2).size(), 4u);
}

// The match works in one direction: 133 can do what is listed for 132 or 131, but 131 cannot stand
// in for 132. Likewise 137 covers 141, and both 144 and 146 cover 143.
TEST(ProducerMatch, LaterFormsDoTheWorkOfEarlierOnes) {
    struct Case {
        std::uint16_t building, listed;
        bool ok;
    } cases[] = {
        {131, 131, true}, {132, 131, true}, {133, 131, true}, {133, 132, true}, {133, 133, true},
        {131, 132, false}, {132, 133, false}, {137, 141, true}, {137, 137, true}, {141, 137, false},
        {144, 143, true}, {146, 143, true}, {143, 144, false}, {106, 131, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(producer_type_matches(c.building, c.listed), c.ok) << c.building << " " << c.listed;
    }
    World w = make_world();
    auto hive = w.spawn(0, 133, 0, 0);
    auto hatchery = w.spawn(0, 131, 0, 0);
    const std::uint16_t lair_work[] = {132};
    const std::uint16_t any_hall[] = {106, 131};
    EXPECT_TRUE(w.producer_matches(lair_work, *hive));
    EXPECT_FALSE(w.producer_matches(lair_work, *hatchery));
    EXPECT_TRUE(w.producer_matches(any_hall, *hatchery));
    // An empty list accepts no building, and neither does an index with no unit behind it.
    EXPECT_FALSE(w.producer_matches({}, *hatchery));
    EXPECT_FALSE(w.producer_matches(any_hall, 99));
}

TEST(UnitQueries, GasBuildingsAirUnitsAndCounts) {
    World w = make_world();
    const auto refinery = *w.spawn(0, 110, 0, 0);
    const auto depot = *w.spawn(0, 106, 0, 0);
    const auto worker = *w.spawn(0, 7, 0, 0);
    SimUnit& u = w.units[worker];
    // A gather order names its target by unit id, while the query takes the worker's index in
    // units; the two must not be mixed up.
    u.order = Order::Gather{w.units[refinery].id};
    EXPECT_FALSE(w.inside_gas_building(worker));  // countdown 0: outside
    // The countdown stays at 30 for the cases that follow, so each later no is caused by the
    // target, the order or the worker's death.
    u.gather_timer = 30;
    EXPECT_TRUE(w.inside_gas_building(worker));
    u.order = Order::Gather{w.units[depot].id};
    EXPECT_FALSE(w.inside_gas_building(worker));  // not a gas building
    u.order = Order::Gather{4242};
    EXPECT_FALSE(w.inside_gas_building(worker));  // unknown id
    u.order = Order::Move{{0, 0}};
    EXPECT_FALSE(w.inside_gas_building(worker));
    // The valid target is put back first, so that death is the one thing left to turn the answer
    // to no.
    u.order = Order::Gather{w.units[refinery].id};
    w.kill_unit(worker);
    EXPECT_FALSE(w.inside_gas_building(worker));
    EXPECT_FALSE(w.inside_gas_building(1000));

    const auto overlord = *w.spawn(1, 42, 0, 0);
    EXPECT_TRUE(w.is_air_unit(overlord));
    EXPECT_FALSE(w.is_air_unit(depot));
    // Lifting makes a building count as an air unit even though its type lacks the FLYER flag.
    w.units[depot].lifted = true;
    EXPECT_TRUE(w.is_air_unit(depot));

    // Player 1 now has two of type 42, and the one of player 2 must not be added to them.
    ASSERT_TRUE(w.spawn(1, 42, 0, 0));
    ASSERT_TRUE(w.spawn(2, 42, 0, 0));
    EXPECT_EQ(w.count_units(1, 42), 2u);
    w.kill_unit(overlord);
    EXPECT_EQ(w.count_units(1, 42), 1u);
    EXPECT_EQ(w.count_units(0, 7), 0u);
}

}  // namespace
}  // namespace vornakel::sim

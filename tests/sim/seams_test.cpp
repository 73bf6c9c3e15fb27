/*
 * Runs single World operations on a few hand-placed units and checks both the result and the
 * refusals. The Worlds here, apart from one with a cut tech table, share the game data from
 * sample_data, and make_world gives a fresh map of 32 by 32 tiles. Units are spawned at pixel
 * positions but their records hold 1/256 pixel, hence the factors of 256. The helper add returns
 * an index into units, while commands such as lift_building take the unit's id, so the tests pass
 * w.units[i].id.
 */
#include <gtest/gtest.h>

#include "expect_fail.hpp"
#include "fixtures/world_builder.hpp"
#include "sim/world.hpp"

namespace vornakel::sim {
namespace {

using fixtures::GameDataBuilder;
using fixtures::WorldBuilder;

// The table is built on the first call and then shared, so a test that needs different data must
// build its own, as the Casting test does.
SharedGameData sample_data() {
    static const SharedGameData data = [] {
        GameDataBuilder b;
        UnitType& marine = b.unit(0);
        marine.extent_left = marine.extent_right = 8;
        marine.extent_up = marine.extent_down = 8;
        // Both weapon slots name weapon 0, whose target flags hold GROUND alone; that is why the
        // bunker test can expect a refusal against a flyer.
        marine.ground_weapon = 0;
        marine.air_weapon = 0;
        marine.build_time = 360;
        marine.hit_points = 40 * 256;
        marine.size = 3;  // hits land in full
        b.unit(42).flags = unit_flags::FLYER;
        b.unit(106).placement_width = 128;
        b.unit(106).placement_height = 96;
        b.weapon(0, WeaponType{.target_flags = target_flags::GROUND, .min_range = 0, .max_range = 128,
                               .damage_type = 3, .behaviour = 4, .explosion_type = 1, .damage_amount = 6,
                               .cooldown = 15});
        b.tech(8, TechType{.energy_cost = 150});
        b.tech(3, TechType{.research_time = 1200});
        b.upgrade(4, UpgradeType{.research_time_base = 4000, .research_time_per_level = 480});
        return b.build();
    }();
    return data;
}

World make_world() { return WorldBuilder(sample_data()).size(32, 32).build(); }

std::size_t add(World& w, std::uint8_t owner, std::uint16_t type, std::int32_t x, std::int32_t y) {
    return w.spawn(owner, type, x, y).value();  // a refusal fails the test
}

// With 8 px boxes, a target at x = 308 has its left edge at 300 and the passenger's right edge is
// at 108, a gap of 192 = 128 + 64. One pixel more is refused.
TEST(BunkerFire, RangeIsMeasuredFromTheBunkerWithSixtyFourPixelsMore) {
    struct Case {
        const char* name;
        std::int32_t target_x;
        bool fires;
    } cases[] = {
        // The passenger's box (8 px each side) at the bunker (100, 100); the target's box the same.
        {"just inside", 100 + 16 + 128 + 64, true},
        {"one pixel too far", 100 + 16 + 128 + 64 + 1, false},
    };
    for (const auto& c : cases) {
        World w = make_world();
        // The passenger's own record lies far out of range at (500, 500), so a hit shows that the
        // range is taken from the position passed in.
        const auto p = add(w, 0, 0, 500, 500);
        const auto t = add(w, 1, 0, c.target_x, 100);
        EXPECT_EQ(w.bunker_fire_at(p, w.units[t].id, 100 * 256, 100 * 256), c.fires) << c.name;
        EXPECT_EQ(w.units[t].hp < 40 * 256, c.fires) << c.name;
        if (c.fires) {
            EXPECT_EQ(w.units[p].facing, 64) << c.name;  // turned to the right
            EXPECT_EQ(w.units[p].cooldown, 15) << c.name;
        }
    }
    World w = make_world();
    const auto p = add(w, 0, 0, 100, 100);
    const auto t = add(w, 1, 0, 120, 100);
    const auto flyer = add(w, 1, 42, 120, 100);
    // One obstacle is set at a time and cleared before the next call, so that each refusal has a
    // single cause.
    w.units[p].cooldown = 1;
    EXPECT_FALSE(w.bunker_fire_at(p, w.units[t].id, 100 * 256, 100 * 256));
    w.units[p].cooldown = 0;
    w.units[p].status.maelstrom_timer = 2;
    EXPECT_FALSE(w.bunker_fire_at(p, w.units[t].id, 100 * 256, 100 * 256));
    w.units[p].status.maelstrom_timer = 0;
    EXPECT_FALSE(w.bunker_fire_at(p, w.units[flyer].id, 100 * 256, 100 * 256));  // ground weapon
    EXPECT_FALSE(w.bunker_fire_at(p, 12345, 100 * 256, 100 * 256));
    w.kill_unit(t);
    EXPECT_FALSE(w.bunker_fire_at(p, w.units[t].id, 100 * 256, 100 * 256));
}

TEST(Casting, IonlanceCostAndTheComputerSpellSwitch) {
    World w = make_world();
    const auto d = add(w, 0, 12, 0, 0);
    EXPECT_EQ(w.ionlance_charge_cost(d), 150 * 256);
    w.players[0].cheat_free_energy = true;
    EXPECT_EQ(w.ionlance_charge_cost(d), 0);

    // Cut to 8 entries, the table ends at tech 7, so tech 8 has no record and its cost is 0.
    GameDataBuilder small;
    small.data().techs.resize(8);
    World few = WorldBuilder(small.build()).build();
    EXPECT_EQ(few.ionlance_charge_cost(*few.spawn(0, 12, 0, 0)), 0);

    w.players[1].is_computer = true;
    const auto c = add(w, 1, 9, 0, 0);
    w.computer_spells_blocked = true;
    EXPECT_FAILS_WITH(w.cast_unrecorded(w.units[c].id, Spell::Irradiate, SpellTarget::none()),
                      SimError::MissingTech);
    // An unknown caster is reported as BadUnit even while computer spells are blocked.
    EXPECT_FAILS_WITH(w.cast_unrecorded(999, Spell::Irradiate, SpellTarget::none()), SimError::BadUnit);
    EXPECT_EQ(World::spell_range_px(*w.game_data, Spell::SpiderMines), 5120);
}

TEST(Production, NextTrainingItemBecomesTheOrderWithItsTime) {
    World w = make_world();
    const auto b = add(w, 0, 111, 0, 0);
    SimUnit& u = w.units[b];
    w.start_next_production(b);  // nothing queued
    EXPECT_EQ(u.order, Order{Order::Idle{}});
    // Only training is ever queued: anything else is dropped without starting.
    u.production_queue = {Order::Research{3}, Order::Upgrade{4, 2}, Order::Train{0}};
    // One call takes one item off the front: the first two calls drop the research and the
    // upgrade, and the third starts the training with the marine's build time of 360.
    w.start_next_production(b);
    w.start_next_production(b);
    EXPECT_EQ(u.order, Order{Order::Idle{}});
    EXPECT_EQ(u.work_timer, 0);
    w.start_next_production(b);
    EXPECT_EQ(u.order, Order{Order::Train{0}});
    EXPECT_EQ(u.work_timer, 360);
    EXPECT_EQ(u.work_time_total, 360);
    EXPECT_TRUE(u.production_queue.empty());
}

TEST(Lift, TransitionMovesAPixelPerTickForFortyTwoTicks) {
    World w = make_world();
    const auto b = add(w, 0, 106, 320, 320);
    ASSERT_TRUE(w.lift_building(w.units[b].id));
    EXPECT_TRUE(w.units[b].lifted);
    EXPECT_FAILS_WITH(w.lift_building(w.units[b].id), SimError::ProducerBusy);
    EXPECT_FAILS_WITH(w.lift_building(777), SimError::BadUnit);
    EXPECT_TRUE(w.advance_lift_phase(b));  // no transition running
    w.units[b].lift_transition = LiftTransition{false, 0};
    // Starts at 1 because the final call, the one that returns true, does not run the loop body.
    int ticks = 1;
    while (!w.advance_lift_phase(b)) ++ticks;
    EXPECT_EQ(ticks, 42);
    EXPECT_EQ(w.units[b].y, (320 - 42) * 256);
    EXPECT_FALSE(w.units[b].lift_transition);

    EXPECT_FAILS_WITH(w.land_building(w.units[b].id, 5000, 5000), SimError::InvalidTarget);
    // The landing point is taken as given, without the snapping that placement_tiles does.
    ASSERT_TRUE(w.land_building(w.units[b].id, 200, 200));
    EXPECT_FALSE(w.units[b].lifted);
    EXPECT_EQ(w.units[b].x, 200 * 256);
    EXPECT_EQ(w.units[b].y, 200 * 256);
}

TEST(Placement, SpotSnapsToTilesAndEveryFootprintTileGetsAVerdict) {
    World w = make_world();  // 1024 x 1024 pixels
    // The 128 x 96 footprint centred on (200, 200) has its corner at (136, 152). That goes to the
    // nearest tile corner, (128, 160), and adding half the footprint gives (192, 208).
    auto p = w.placement_tiles(106, 200, 200, false, 0);
    EXPECT_EQ(p.spot, (Point{192, 208}));  // corner (128, 160)
    EXPECT_EQ(p.verdicts, std::vector<std::uint8_t>(12, 1));  // 4 x 3 tiles
    auto edge = w.placement_tiles(106, 1000, 100, false, 0);  // corner (928, 64)
    ASSERT_EQ(edge.verdicts.size(), 12u);
    EXPECT_EQ(edge.verdicts[0], 1);
    EXPECT_EQ(edge.verdicts[3], 0);  // past the right edge
    // Verdicts run row by row, four to a row: index 0 lies at y = -32, off the map, and index 4
    // begins the second row at y = 0.
    auto above = w.placement_tiles(106, 100, 20, false, 0);  // corner (32, -32)
    EXPECT_EQ(above.verdicts[0], 0);
    EXPECT_EQ(above.verdicts[4], 1);
    EXPECT_TRUE(w.placement_tiles(228, 0, 0, false, 0).verdicts.empty());
}

TEST(Nuke, LaunchTakesTheSilosNukeAndAppendsAStrike) {
    World w = make_world();
    const auto ghost = add(w, 0, 1, 10, 10);
    const std::uint32_t gid = w.units[ghost].id;
    EXPECT_FAILS_WITH(w.launch_nuke(gid, 50, 60), SimError::MissingRequirements);
    const auto silo = add(w, 0, 108, 0, 0);
    // The silo needs both the nuke and the attached flag set here before the launch is tried
    // again.
    w.units[silo].has_nuke = true;
    w.units[silo].addon_attached = true;
    ASSERT_TRUE(w.launch_nuke(gid, 50, 60));
    ASSERT_EQ(w.nuke_strikes.size(), 1u);
    EXPECT_EQ(w.nuke_strikes[0], (NukeStrike{50 * 256, 60 * 256, gid, w.units[silo].id, 90, 0, 0, 1, 0}));
    EXPECT_FALSE(w.units[silo].has_nuke);
    EXPECT_FAILS_WITH(w.launch_nuke(gid, 50, 60), SimError::ProducerBusy);
    EXPECT_FAILS_WITH(w.launch_nuke(4444, 50, 60), SimError::BadUnit);
}

}  // namespace
}  // namespace vornakel::sim

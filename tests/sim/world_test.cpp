/*
 * Checks a simulation world through its public members: random draws, starting values, unit ids,
 * spawn limits, the text of orders and errors, the action log, status merging and unit energy.
 * Tests that need a world take a fresh one from plain_world, and those worlds are built on the one
 * game data object held by blank_data, so spawns and draws in one test do not reach another. The
 * status and energy tests work on bare records without a world. Several tests walk a table of
 * cases and print the input on failure, which leads back to the row that broke.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "fixtures/world_builder.hpp"
#include "sim/world.hpp"

namespace vornakel::sim {
namespace {

// The function-local static is built on the first call and lives until the program ends, so the
// returned reference stays valid for any world built from it.
const SharedGameData& blank_data() {
    static const SharedGameData data = fixtures::GameDataBuilder().build();
    return data;
}

// The players all get the same race, so only their number varies between callers.
World plain_world(std::size_t players = 2) {
    return fixtures::WorldBuilder(blank_data())
        .players(std::vector<Race>(players, Race::Veveda))
        .build();
}

TEST(WorldRandom, DrawsFollowTheGeneratorFromTheFixedStart) {
    World w = plain_world();
    // Worked out apart from the code, from the start value and the published constants.
    const std::uint32_t want[] = {1313055740u, 4210549649u, 1301994278u, 4345524u};
    for (std::uint32_t v : want) EXPECT_EQ(w.draw(), v);
    // A draw shows 32 bits of a 64-bit state, so comparing the whole state also catches a
    // difference in bits that the four draws did not expose.
    EXPECT_EQ(w.rng.state, 0x00424eb4568157bfull);

    World fresh = plain_world();
    // Overwriting the state replaces the fixed start. Each roll uses up one draw, so four rolls
    // must match four successive draws.
    fresh.rng.state = 0;
    const std::uint8_t rolls[] = {126, 17, 34, 233};  // low bytes of the draws from state 0
    for (std::uint8_t r : rolls) EXPECT_EQ(fresh.roll(), r);
}

TEST(WorldRandom, TwoWorldsFromTheSameInputsDrawTheSameSequence) {
    World a = plain_world();
    World b = plain_world();
    // ASSERT stops at the first difference, because once two sequences part the later mismatches
    // say nothing new. The index printed is the draw where they parted.
    for (int i = 0; i < 100; ++i) ASSERT_EQ(a.draw(), b.draw()) << i;
    EXPECT_EQ(a, b);
}

TEST(WorldConstruction, PlayersAndMembersStartAtTheirConstructionValues) {
    World w = plain_world(3);
    ASSERT_EQ(w.players.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        // Each player's team is their own index, so three players start on three different teams.
        EXPECT_EQ(w.players[i].team, i);
        EXPECT_EQ(w.players[i].minerals, 50);
        EXPECT_EQ(w.players[i].starting_minerals, 50);
        EXPECT_EQ(w.players[i].gas, 0);
        EXPECT_FALSE(w.players[i].defeated);
    }
    EXPECT_EQ(w.tick, 0u);
    EXPECT_EQ(w.next_unit_id, 1u);
    EXPECT_EQ(w.projectile_serial, 1u);
    EXPECT_TRUE(w.creep_dirty);
    EXPECT_FALSE(w.act_log.has_value());
    // One creep entry for each tile of the 64 x 64 map, 4096 in all.
    EXPECT_EQ(w.creep.size(), 64u * 64u);
    EXPECT_EQ(w.player_regions.size(), 3u);
    // Without this check the loop below would also pass on a map with no regions, comparing empty
    // vectors with empty vectors.
    EXPECT_FALSE(w.region_map.regions.empty());
    for (const auto& bytes : w.player_regions) {
        EXPECT_EQ(bytes, std::vector<std::uint8_t>(w.region_map.regions.size(), 0));
    }
}

// Ids count up from 1 and slots from 0, and killing a unit does not erase its slot. That keeps
// index equal to id - 1 for the whole run, which a removed or reused slot would break.
TEST(WorldIds, IdsStartAtOneAndDeadUnitsKeepTheirSlots) {
    World w = plain_world();
    for (int i = 0; i < 10; ++i) {
        auto index = w.spawn(0, 0, 10 * i, 10);
        ASSERT_TRUE(index);
        EXPECT_EQ(*index, static_cast<std::size_t>(i));
        EXPECT_EQ(w.units[*index].id, static_cast<std::uint32_t>(i + 1));
    }
    // All ten units die before the next spawn, so a world that recycled slots or ids would hand
    // out slot 0 or id 1 here instead of slot 10 and id 11.
    for (std::size_t i = 0; i < 10; ++i) w.kill_unit(i);
    auto next = w.spawn(1, 0, 0, 0);
    ASSERT_TRUE(next);
    EXPECT_EQ(w.units[*next].id, 11u);
    EXPECT_EQ(*next, 10u);
    for (std::uint32_t id = 1; id <= 10; ++id) {
        ASSERT_TRUE(w.index_of(id)) << id;
        EXPECT_EQ(*w.index_of(id), id - 1);
        ASSERT_NE(w.unit(id), nullptr);
        EXPECT_FALSE(w.unit(id)->alive);
    }
    // Ids 1 to 11 are in use by now, so 0 and 12 are the nearest values on either side that name
    // no unit.
    EXPECT_FALSE(w.index_of(0));
    EXPECT_FALSE(w.index_of(12));
    EXPECT_EQ(w.unit(99), nullptr);
}

// A pixel is 256 fixed-point steps. 8388607 * 256 = 2147483392 is the largest product that fits in
// 32 bits, and one pixel more would be 2147483648, so it stops at the maximum. On the negative
// side -8388608 * 256 is exactly the minimum, and saturation begins one pixel further. The minimum
// is written as a subtraction because 2147483648 does not fit in a 32-bit int.
TEST(WorldPositions, PixelsSaturateAtTheI32Limits) {
    struct Case {
        std::int32_t px;
        std::int32_t stored;
    } cases[] = {
        {0, 0},
        {10, 2560},
        {-10, -2560},
        {8388607, 2147483392},
        {8388608, 2147483647},
        {INT32_MAX, 2147483647},
        {-8388608, -2147483647 - 1},
        {-8388609, -2147483647 - 1},
        {INT32_MIN, -2147483647 - 1},
    };
    for (const auto& c : cases) EXPECT_EQ(px_to_fixed(c.px), c.stored) << c.px;
    // -2815 / 256 is about -10.996. Truncation gives -10, while rounding down, as an arithmetic
    // shift does, would give -11.
    EXPECT_EQ(fixed_to_px(-2560 - 255), -10);  // toward zero
    EXPECT_EQ(fixed_to_px(2560 + 255), 10);
}

TEST(WorldPositions, SpawnsOnlyOnTheMap) {
    World w = plain_world();  // 64 x 64 tiles: pixels 0 to 2047
    struct Case {
        std::int32_t x, y;
        bool on_map;
    } cases[] = {
        {0, 0, true},         {2047, 2047, true},   {2047, 0, true},     {0, 2047, true},
        {-1, 10, false},      {10, -1, false},      {2048, 10, false},   {10, 2048, false},
        {INT32_MIN, 5, false}, {5, INT32_MAX, false}, {INT32_MAX, INT32_MIN, false},
    };
    for (const auto& c : cases) {
        // The world is not reset between cases and the accepted spawns pile up in it, so the copy
        // to compare with has to be taken anew for each one.
        const World before = w;
        const auto index = w.spawn_px(0, 0, c.x, c.y);
        if (c.on_map) {
            ASSERT_TRUE(index) << c.x << "," << c.y;
            // On-map coordinates reach 2047, so this product stays at or below 524032. The refused
            // extremes must not get here, since INT32_MAX * 256 overflows.
            EXPECT_EQ(w.units[*index].x, c.x * 256);
            EXPECT_EQ(w.units[*index].y, c.y * 256);
            continue;
        }
        ASSERT_FALSE(index) << c.x << "," << c.y;
        EXPECT_EQ(index.error(), SimError::InvalidTarget);
        EXPECT_TRUE(w == before) << c.x << "," << c.y;
        // The owner check of spawn comes first; the variants refuse the same points.
        ASSERT_FALSE(w.spawn(9, 0, c.x, c.y));
        // Owner 9 does not exist in a two-player world and the point is bad as well, so the error
        // returned shows which check ran first.
        EXPECT_EQ(w.spawn(9, 0, c.x, c.y).error(), SimError::BadOwner);
        ASSERT_FALSE(w.spawn(0, 0, c.x, c.y));
        EXPECT_EQ(w.spawn(0, 0, c.x, c.y).error(), SimError::InvalidTarget);
        // This variant takes fixed-point positions, so it depends on px_to_fixed saturating.
        // INT32_MIN * 256 cut to 32 bits is 0, which would turn the case (INT32_MIN, 5) into the
        // valid point (0, 5).
        EXPECT_FALSE(w.spawn_temporary(0, 0, px_to_fixed(c.x), px_to_fixed(c.y), 10));
        EXPECT_TRUE(w == before);
    }
}

TEST(WorldTypes, SimErrorDisplaysItsVariantName) {
    struct Case {
        SimError e;
        const char* text;
    } cases[] = {
        {SimError::BadUnit, "BadUnit"},
        {SimError::BadOwner, "BadOwner"},
        {SimError::NotEnoughSupply, "NotEnoughSupply"},
        {SimError::MissingRequirements, "MissingRequirements"},
        {SimError::QueueFull, "QueueFull"},
        {SimError::NotEnoughEnergy, "NotEnoughEnergy"},
        {static_cast<SimError>(13), "Unsupported"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(to_string(c.e), c.text);
        std::ostringstream os;
        os << c.e;
        EXPECT_EQ(os.str(), c.text);
    }
    // Pinning the number as well as the name makes a reordered or inserted enumerator fail here.
    EXPECT_EQ(static_cast<int>(SimError::Unpowered), 12);
    EXPECT_EQ(race_name(Race::Vedadod), "Vedadod");
    EXPECT_EQ(static_cast<int>(Race::Neutral), 3);
}

TEST(WorldTypes, OrderTagsEqualityAndDebugForm) {
    EXPECT_EQ(Order{}.tag(), 0);
    EXPECT_EQ(Order{Order::Die{}}.tag(), 26);
    EXPECT_EQ(Order{Order::Cast{}}.tag(), 15);
    EXPECT_EQ(Order{Order::Land{}}.tag(), 25);

    // The two patrols differ only in the direction flag, which therefore has to count in equality.
    const Order p1 = Order::Patrol{{1, 2}, {3, 4}, true};
    const Order p2 = Order::Patrol{{1, 2}, {3, 4}, false};
    EXPECT_NE(p1, p2);
    // The outer parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(p1, (Order::Patrol{{1, 2}, {3, 4}, true}));
    EXPECT_NE(Order(Order::Build{106, {5, 5}}), Order(Order::Build{107, {5, 5}}));
    EXPECT_NE(Order(Order::Build{106, {5, 5}}), Order(Order::Build{106, {5, 6}}));
    // Same payload, different kind of order: equality has to compare the tag and not just the
    // position.
    EXPECT_NE(Order(Order::Move{{1, 1}}), Order(Order::AttackMove{{1, 1}}));
    // Unused payload words take no part in spell-target equality.
    SpellTarget a = SpellTarget::none();
    SpellTarget b = SpellTarget::none();
    b.x = 7;
    EXPECT_EQ(a, b);
    EXPECT_NE(SpellTarget::unit_id(3), SpellTarget::unit_id(4));

    struct Case {
        Order o;
        const char* text;
    } cases[] = {
        {Order::Idle{}, "Idle"},
        {Order::Move{{10, -20}}, "Move { pos: (10, -20) }"},
        {Order::Build{106, {10, 20}}, "Build { unit_type: 106, pos: (10, 20) }"},
        {Order::Patrol{{1, 2}, {3, 4}, true}, "Patrol { a: (1, 2), b: (3, 4), forward: true }"},
        {Order::Upgrade{5, 2}, "Upgrade { upgrade_id: 5, level: 2 }"},
        {Order::Cast{Spell::Lockdown, SpellTarget::unit_id(9)},
         "Cast { spell: Lockdown, target: Unit(9) }"},
        {Order::Die{}, "Die"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.o.debug(), c.text);
}

TEST(WorldRecording, RecordAppendsOnlyWhileTheLogIsPresent) {
    World w = plain_world();
    // With no log this entry is dropped rather than held back. The size of 1 checked below shows
    // that it does not turn up once a log exists.
    w.record(RecAct::SpawnLarva{5});
    EXPECT_FALSE(w.act_log);
    w.act_log.emplace();
    // The tick is set by hand so that the entry's stamp, 7, can be told from the starting tick of
    // 0.
    w.tick = 7;
    w.record(RecAct::Issue{3, Order::Stop{}});
    ASSERT_EQ(w.act_log->size(), 1u);
    EXPECT_EQ((*w.act_log)[0], (ActEntry{7, RecAct::Issue{3, Order::Stop{}}}));
}

TEST(StatusRecord, MergeKeepsTheLargerTimersAndMovesPairsTogether) {
    Status a;
    a.matrix_timer = 10;
    a.matrix_hp = 9000;
    a.stim_timer = 50;
    a.blind_timer = 0;
    a.revealed_timer = 5;
    a.stack_count = 1;
    a.stack_timers[0] = 9;
    a.effect_a = 0x01;
    Status b;
    b.matrix_timer = 20;
    b.matrix_hp = 100;
    b.stim_timer = 20;
    b.blind_timer = 600;
    b.lockdown_timer = -5;
    b.revealed_timer = 400;
    b.stack_count = 2;
    b.stack_timers = {1, 2, 0, 0, 0, 0, 0, 0, 0};
    b.effect_a = 0x10;
    b.effect_b = 0x02;
    b.parasite = true;
    // Plain timers take the larger value, so stim keeps 50 over 20 and a lockdown of -5 loses to
    // 0. Effect bits are joined: 0x01 | 0x10 = 0x11.
    a.merge_from(b);
    EXPECT_EQ(a.matrix_timer, 20);
    EXPECT_EQ(a.matrix_hp, 100);  // the pair moves even though the hit points are smaller
    EXPECT_EQ(a.stim_timer, 50);
    EXPECT_EQ(a.blind_timer, 600);
    EXPECT_EQ(a.lockdown_timer, 0);
    EXPECT_EQ(a.revealed_timer, 5);  // not merged
    EXPECT_EQ(a.stack_count, 2);
    // The stack timers travel with the larger count. b has 2 stacks against 1, so its timer of 1
    // replaces the 9 even though 9 is larger.
    EXPECT_EQ(a.stack_timers[0], 1);
    EXPECT_EQ(a.effect_a, 0x11);
    EXPECT_EQ(a.effect_b, 0x02);
    EXPECT_TRUE(a.parasite);

    // The reverse of the matrix case above: the incoming timer of 3 is below 5, so neither half of
    // the pair moves.
    Status c;
    c.matrix_timer = 5;
    c.matrix_hp = 64000;
    Status d = c;
    d.matrix_timer = 3;
    d.matrix_hp = 1;
    c.merge_from(d);
    EXPECT_EQ(c.matrix_hp, 64000);
}

// Each row sets its effect through a captureless lambda, which converts to the plain function
// pointer in the table. Timers have to be above zero to count, so a lockdown of -3 reads as no
// effect.
TEST(StatusRecord, RemovableEffects) {
    struct Case {
        const char* name;
        void (*set)(Status&);
        bool removable;
    } cases[] = {
        {"none", [](Status&) {}, false},
        {"lockdown", [](Status& s) { s.lockdown_timer = 1; }, true},
        {"irradiate", [](Status& s) { s.irradiate_timer = 1; }, true},
        {"plague", [](Status& s) { s.plague_timer = 1; }, true},
        {"ensnare", [](Status& s) { s.ensnare_timer = 1; }, true},
        {"maelstrom", [](Status& s) { s.maelstrom_timer = 1; }, true},
        {"blind", [](Status& s) { s.blind_timer = 600; }, true},
        {"stacks", [](Status& s) { s.stack_count = 1; }, true},
        {"parasite", [](Status& s) { s.parasite = true; }, true},
        {"stasis", [](Status& s) { s.stasis_timer = 50; }, false},
        {"stim", [](Status& s) { s.stim_timer = 50; }, false},
        {"web", [](Status& s) { s.web_timer = 50; }, false},
        {"revealed", [](Status& s) { s.revealed_timer = 50; }, false},
        {"matrix", [](Status& s) { s.matrix_timer = 50; s.matrix_hp = 64000; }, false},
        {"negative lockdown", [](Status& s) { s.lockdown_timer = -3; }, false},
    };
    for (const auto& c : cases) {
        // A fresh record for each row, so an effect set by an earlier row cannot make a later one
        // look removable.
        Status s;
        c.set(s);
        EXPECT_EQ(s.has_removable_effect(), c.removable) << c.name;
    }
}

// Energy is kept in whole points plus a fraction of 256ths, while the maximum is in 256ths
// throughout: 51200 / 256 = 200 points. Hitting the maximum clears the fraction, since 200 points
// and 200/256 would exceed it. Going below zero clears it too, but 3 - 3 lands exactly on zero and
// keeps its 100/256. The INT32_MAX and INT32_MIN rows demand a clamp that does not wrap, as 100 +
// INT32_MAX does not fit in 32 bits.
TEST(UnitEnergy, AddEnergyPointsStaysBetweenZeroAndTheMaximum) {
    struct Case {
        std::int32_t energy, fraction, max, points;
        std::int32_t want_energy, want_fraction;
    } cases[] = {
        {10, 128, 51200, 5, 15, 128},
        {199, 200, 51200, 5, 200, 0},
        {3, 100, 51200, -5, 0, 0},
        {3, 100, 51200, -3, 0, 100},
        {0, 0, 64000, 250, 250, 0},
        {100, 0, 51200, INT32_MAX, 200, 0},
        {100, 0, 51200, INT32_MIN, 0, 0},
    };
    for (const auto& c : cases) {
        SimUnit u;
        u.energy = c.energy;
        u.energy_fraction = c.fraction;
        u.max_energy = c.max;
        u.add_energy_points(c.points);
        EXPECT_EQ(u.energy, c.want_energy) << c.points;
        EXPECT_EQ(u.energy_fraction, c.want_fraction) << c.points;
    }
}

}  // namespace
}  // namespace vornakel::sim

/*
 * Drives the order phase of a World by calling dispatch_orders directly, one call per tick, so no
 * other phase moves units between the checks. A Scene owns a small world; tests place units with
 * hand-set orders, adjust the throttle byte or status fields, tick, and then read the units and
 * the handler_hits counters. Two things are kept apart: whether a tick is counted on an order's
 * row, and whether the unit acts on the order, which several orders also do while the throttle
 * byte is above zero. Units are placed in whole pixels but read back in 1/256 px.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "fixtures/iscript.hpp"
#include "fixtures/world_builder.hpp"
#include "handlers.hpp"
#include "sim/world.hpp"

namespace vornakel::sim {
namespace {

using fixtures::GameDataBuilder;
using fixtures::WorldBuilder;

constexpr std::uint16_t WALKER = 0;   // 2 px per tick
constexpr std::uint16_t STATUE = 2;   // cannot move
constexpr std::uint16_t GHOST = 1;
constexpr std::uint16_t COMMAND_CENTER = 106;

SharedGameData dispatch_data() {
    static const SharedGameData data = [] {
        GameDataBuilder b;
        b.flingy(1, FlingyType{.top_speed = 512});
        b.unit(WALKER).flingy = 1;
        b.unit(GHOST).flingy = 1;
        // Flingy 0 gets no entry in this table, so no top speed is set for it; flingy 1 gives 512
        // / 256 = 2 px a tick.
        b.unit(STATUE).flingy = 0;
        UnitType& cc = b.unit(COMMAND_CENTER);
        cc.placement_width = 128;
        cc.placement_height = 96;
        b.tech(8, TechType{.energy_cost = 150});
        b.weapon(32, WeaponType{.max_range = 160});  // the Lockdown row approaches to its range
        return b.build();
    }();
    return data;
}

struct Scene {
    World w = WorldBuilder(dispatch_data()).size(32, 32).build();  // 1024 x 1024 px

    std::size_t add(std::uint16_t type, std::int32_t x, std::int32_t y, Order order = Order::Idle{},
                    std::uint8_t owner = 0) {
        const std::size_t i = w.spawn_px(owner, type, x, y).value();  // a refusal fails the test
        w.units[i].order = order;
        // The unit holds its order twice, as a variant and as a numeric id, so both are set here
        // to agree from the start.
        w.units[i].retail_order = handlers::retail_order_id(order);
        return i;
    }
    SimUnit& u(std::size_t i) { return w.units[i]; }
    void tick(int n = 1) {
        for (int k = 0; k < n; ++k) w.dispatch_orders(w.units.size());
    }
    std::uint64_t total_hits() const {
        // The 64-bit start value sets the type of the sum; a plain 0 would add up in int.
        return std::accumulate(w.handler_hits.begin(), w.handler_hits.end(), std::uint64_t{0});
    }
};

// A byte of 0 wraps to 8 and another value drops by one, a cycle of nine ticks. It is therefore 0
// before ticks 1, 10 and 19.
TEST(Dispatch, ThrottleByteCyclesFromEightToZero) {
    Scene s;
    const auto i = s.add(STATUE, 100, 100);
    EXPECT_EQ(s.u(i).order_throttle, 0);
    std::vector<int> seen;
    for (int k = 0; k < 11; ++k) {
        s.tick();
        seen.push_back(s.u(i).order_throttle);
    }
    EXPECT_EQ(seen, (std::vector<int>{8, 7, 6, 5, 4, 3, 2, 1, 0, 8, 7}));
}

TEST(Dispatch, OrdersAreCountedOnTheirRowsAtTheirRate) {
    // 19 ticks from a new unit: throttled orders are counted on ticks 1, 10 and 19.
    constexpr int NONE = -1;
    // A row of NONE means the order may not be counted anywhere, so the total alone is checked.
    // Over 19 ticks a full-rate order gives 19 hits and a throttled one 3.
    struct Case {
        Order order;
        int row;
        std::uint64_t hits;
    } cases[] = {
        {Order::Idle{}, 23, 19},
        {Order::Move{{900, 900}}, 58, 3},
        {Order::AttackMove{{900, 900}}, NONE, 0},
        {Order::HoldPosition{}, 81, 19},
        {Order::Patrol{{900, 900}, {800, 800}, true}, 74, 19},
        {Order::Train{WALKER}, NONE, 0},
        {Order::Research{3}, 91, 3},
        {Order::Upgrade{4, 1}, 113, 19},
        {Order::Die{}, 23, 19},  // counted, though never dispatched
    };
    for (const auto& c : cases) {
        Scene s;
        // A walker: a unit that cannot move counts as arrived, which would end the walking orders.
        const auto i = s.add(WALKER, 100, 100, c.order);
        // At 2 px a tick the walker covers 38 px at most, far short of the goals, so arrival
        // cannot end an order here.
        s.tick(19);
        EXPECT_EQ(s.u(i).order, c.order) << c.order;
        // The sum over the whole table rules out hits on a wrong row; the check below then pins
        // the right one.
        EXPECT_EQ(s.total_hits(), c.hits) << c.order;
        if (c.row != NONE) {
            EXPECT_EQ(s.w.handler_hits[c.row], c.hits) << c.order;
        }
    }
}

// The byte is tested before it counts down. Starting at 1 it reaches 0 during the tick, yet that
// tick is not counted; the count needs a tick that begins at 0.
TEST(Dispatch, MoveIsCountedOnlyWhenTheThrottleByteWasZero) {
    Scene s;
    const auto i = s.add(WALKER, 100, 100, Order::Move{{900, 900}});
    for (std::uint8_t start = 1; start <= 8; ++start) {
        s.u(i).order_throttle = start;
        s.tick();
        EXPECT_EQ(s.w.handler_hits[58], 0u) << int{start};
    }
    s.u(i).order_throttle = 0;
    s.tick();
    EXPECT_EQ(s.w.handler_hits[58], 1u);
}

// Stop suits this test because a free unit obeys it at once, becoming Idle and losing its target.
// Finding both unchanged shows that the unit was held, while the throttle byte and row 62 show
// that it was still visited.
TEST(Dispatch, HeldUnitsTickAndCountButDoNotAct) {
    const struct {
        const char* name;
        void (*hold)(SimUnit&);
    } holds[] = {
        {"stasis", [](SimUnit& u) { u.status.stasis_timer = 3; }},
        {"lockdown", [](SimUnit& u) { u.status.lockdown_timer = 3; }},
        {"maelstrom", [](SimUnit& u) { u.status.maelstrom_timer = 3; }},
        {"burrowed", [](SimUnit& u) { u.status.burrowed = true; }},
    };
    for (const auto& h : holds) {
        Scene s;
        const auto i = s.add(WALKER, 100, 100, Order::Stop{});
        s.u(i).target = 4;
        h.hold(s.u(i));
        s.tick();
        EXPECT_EQ(s.u(i).order, Order{Order::Stop{}}) << h.name;
        EXPECT_EQ(s.u(i).target, std::optional<std::uint32_t>{4}) << h.name;
        EXPECT_EQ(s.u(i).order_throttle, 8) << h.name;
        EXPECT_EQ(s.w.handler_hits[62], 1u) << h.name;
    }
}

TEST(Dispatch, BurrowedUnitUnburrowsOnlyOnFullRateTicks) {
    Scene s;
    const auto i = s.add(WALKER, 100, 100, Order::Unburrow{});
    s.u(i).status.burrowed = true;
    // A byte of 4 makes this a throttled tick, so the order may neither run nor count, and it has
    // to survive for a later tick.
    s.u(i).order_throttle = 4;
    s.tick();
    EXPECT_TRUE(s.u(i).status.burrowed);
    EXPECT_EQ(s.u(i).order, Order{Order::Unburrow{}});
    EXPECT_EQ(s.w.handler_hits[124], 0u);
}

TEST(Dispatch, OnlyLiveUnitsBelowTheCountAreVisited) {
    Scene s;
    const auto a = s.add(STATUE, 100, 100);
    const auto dead = s.add(STATUE, 200, 100);
    const auto late = s.add(STATUE, 300, 100);
    s.w.kill_unit(dead);
    // Indices 0 and 1 fall below the count: the first is alive, the second is dead and keeps its
    // byte at 0. Index 2 lies past the count.
    s.w.dispatch_orders(2);
    EXPECT_EQ(s.u(a).order_throttle, 8);
    EXPECT_EQ(s.u(dead).order_throttle, 0);
    EXPECT_EQ(s.u(late).order_throttle, 0);
    EXPECT_EQ(s.w.handler_hits[23], 1u);
    s.w.dispatch_orders(99);  // more than there are
    EXPECT_EQ(s.u(late).order_throttle, 8);
}

TEST(Dispatch, StopMoveAndPatrol) {
    Scene s;
    // Stop works on throttled ticks too.
    const auto stop = s.add(WALKER, 100, 100, Order::Stop{});
    s.u(stop).order_throttle = 3;
    s.u(stop).target = 1;
    s.u(stop).waypoints = {Point{5, 5}};
    s.u(stop).path_goal = Point{5, 5};
    // Reaching the goal ends a Move and starts the next queued order.
    const auto move = s.add(WALKER, 200, 200, Order::Move{{198, 200}});
    // The goal is 2 px away, exactly one step, so the Move ends and the queued order takes its
    // place within the same tick.
    s.u(move).order_queue = {Order::HoldPosition{}};
    // A patrol that reached its far point turns round.
    const auto patrol = s.add(WALKER, 500, 500, Order::Patrol{{100, 100}, {500, 502}, true});
    // Far away: walks.
    const auto walker = s.add(WALKER, 100, 800, Order::Move{{900, 800}});
    s.tick();
    EXPECT_EQ(s.u(stop).order, Order{Order::Idle{}});
    EXPECT_FALSE(s.u(stop).target);
    EXPECT_TRUE(s.u(stop).waypoints.empty());
    EXPECT_FALSE(s.u(stop).path_goal);
    EXPECT_EQ(s.u(move).order, Order{Order::HoldPosition{}});
    // Taking an order from the queue must refresh the numeric id too. 106 is that id for
    // HoldPosition, while its counter row is 81.
    EXPECT_EQ(s.u(move).retail_order, 106);
    EXPECT_EQ(s.u(patrol).order, (Order{Order::Patrol{{100, 100}, {500, 502}, false}}));
    EXPECT_GT(s.u(walker).x, 100 * 256);
    EXPECT_EQ(s.u(walker).order, (Order{Order::Move{{900, 800}}}));
}

// The limit is inclusive: 116 - 100 = 16 px turns into Unload at once, 117 - 100 = 17 px goes on
// walking. The change also clears the special timer and the path, so nothing of the walk carries
// over into the unloading.
TEST(Dispatch, MoveUnloadTurnsIntoUnloadWithinSixteenPixels) {
    Scene s;
    const auto near = s.add(WALKER, 100, 100, Order::MoveUnload{{116, 100}});
    s.u(near).special_timer = 5;
    s.u(near).waypoints = {Point{1, 1}};
    s.u(near).path_goal = Point{1, 1};
    const auto far = s.add(WALKER, 100, 300, Order::MoveUnload{{117, 300}});
    s.u(far).order_throttle = 2;  // behaviour does not wait for the full-rate tick
    s.tick();
    EXPECT_EQ(s.u(near).order, Order{Order::Unload{}});
    EXPECT_EQ(s.u(near).special_timer, 0);
    EXPECT_TRUE(s.u(near).waypoints.empty());
    EXPECT_FALSE(s.u(near).path_goal);
    EXPECT_EQ(s.u(far).order, (Order{Order::MoveUnload{{117, 300}}}));
    EXPECT_GT(s.u(far).x, 100 * 256);
}

// At 165 - 100 = 65 px the builder still walks, at 164 - 100 = 64 px it stands. The byte of 5
// makes the tick a throttled one for both, so the approach does not wait for byte zero.
TEST(Dispatch, BuildApproachesOnThrottledTicksUntilSixtyFourPixels) {
    Scene s;
    const auto far = s.add(WALKER, 100, 100, Order::Build{COMMAND_CENTER, {165, 100}});
    const auto near = s.add(WALKER, 100, 300, Order::Build{COMMAND_CENTER, {164, 300}});
    s.u(far).order_throttle = 5;
    s.u(near).order_throttle = 5;
    s.tick();
    EXPECT_GT(s.u(far).x, 100 * 256);
    EXPECT_EQ(s.u(near).x, 100 * 256);
    EXPECT_EQ(s.u(far).order, (Order{Order::Build{COMMAND_CENTER, {165, 100}}}));
}

TEST(Dispatch, IonlanceChargeCountsDownThenCastsOrKeepsTheEnergySpent) {
    struct Case {
        const char* name;
        std::int32_t energy;  // 1/256 points, before the last charge tick
        std::int32_t after;
    } cases[] = {
        {"the energy stays spent", 10000, 10000},
        // The refund is clamped at the maximum before it is taken back.
        {"clamped near the maximum", 51200, 51200 - 150 * 256},
    };
    for (const auto& c : cases) {
        Scene s;
        // A target that is gone by the end of the charge: the cast is refused.
        const auto g = s.add(GHOST, 100, 100,
                             Order::Cast{Spell::IonlanceGun, SpellTarget::unit_id(999)});
        SimUnit& ghost = s.u(g);
        ghost.max_energy = 51200;
        ghost.energy = c.energy / 256;
        ghost.energy_fraction = c.energy % 256;
        // Two charge ticks are left: the first lowers the timer to 1 and changes nothing else
        // checked here, the second reaches 0 and tries the cast. That is refused for the missing
        // target, and the order ends as Idle.
        ghost.special_timer = 2;
        s.tick();
        EXPECT_EQ(s.u(g).special_timer, 1) << c.name;
        EXPECT_EQ(s.u(g).energy_fixed(), c.energy) << c.name;
        EXPECT_TRUE(s.u(g).order.is<Order::Cast>()) << c.name;
        EXPECT_EQ(s.u(g).x, 100 * 256) << c.name;  // no approach during the charge
        s.tick();
        EXPECT_EQ(s.u(g).special_timer, 0) << c.name;
        EXPECT_EQ(s.u(g).order, Order{Order::Idle{}}) << c.name;
        // The cost of 150 points is 38400 in 1/256 points. From 10000 the refund gives 48400,
        // below the maximum of 51200, and taking it back leaves 10000. From 51200 the refund is
        // cut to 51200, and taking it back leaves 12800.
        EXPECT_EQ(s.u(g).energy_fixed(), c.after) << c.name;
    }
}

TEST(Dispatch, CastApproachesOnThrottledTicksOnlyWhileOutOfRange) {
    struct Case {
        Spell spell;
        std::int32_t fallback_px;
    } cases[] = {
        {Spell::Lockdown, 288}, {Spell::ScannerSweep, 384}, {Spell::DefensiveMatrix, 320},
        {Spell::StimPacks, 32}, {Spell::TankSiegeMode, 32},  {Spell::Healing, 288},
    };
    for (const auto& c : cases) {
        // The range comes in 1/256 px. When the lookup returns nothing, the fallback of the table
        // is used, scaled up first so that one division serves both.
        const std::int32_t r =
            World::spell_range_px(*dispatch_data(), c.spell).value_or(c.fallback_px * 256) / 256;
        Scene s;
        // With a range of 288 px the two points lie at x = 389 and 388: one pixel outside makes
        // the ghost walk, exactly on the range does not.
        const auto out = s.add(GHOST, 100, 100, Order::Cast{c.spell, SpellTarget::point(101 + r, 100)});
        const auto in = s.add(GHOST, 100, 300, Order::Cast{c.spell, SpellTarget::point(100 + r, 300)});
        const auto target = s.add(WALKER, 100 + r + 1, 500);
        const auto at_unit = s.add(
            GHOST, 100, 500, Order::Cast{c.spell, SpellTarget::unit_id(s.u(target).id)});
        const auto none = s.add(GHOST, 100, 700, Order::Cast{c.spell, SpellTarget::none()});
        // A byte of 4 makes this a throttled tick, so movement seen afterwards is the approach and
        // not part of a cast.
        for (auto i : {out, in, at_unit, none}) s.u(i).order_throttle = 4;
        s.tick();
        EXPECT_GT(s.u(out).x, 100 * 256) << c.spell;
        EXPECT_EQ(s.u(in).x, 100 * 256) << c.spell;
        EXPECT_GT(s.u(at_unit).x, 100 * 256) << c.spell;
        EXPECT_EQ(s.u(none).x, 100 * 256) << c.spell;
        EXPECT_TRUE(s.u(out).order.is<Order::Cast>()) << c.spell;
    }
}

TEST(Dispatch, LiftStartsTheTransitionAndEndsWithIt) {
    Scene s;
    const auto cc = s.add(COMMAND_CENTER, 400, 400, Order::Lift{});
    s.tick();
    EXPECT_TRUE(s.u(cc).lifted);
    ASSERT_TRUE(s.u(cc).lift_transition);
    EXPECT_EQ(s.u(cc).lift_transition->progress, 1);  // the first phase step runs at once
    EXPECT_EQ(s.u(cc).y, (400 - 1) * 256);
    // Starts at 1 because one tick has already run. The bound turns a lift that does not end into
    // a failed check instead of a hang.
    int ticks = 1;
    while (s.u(cc).order.is<Order::Lift>() && ticks < 500) {
        s.tick();
        ++ticks;
    }
    EXPECT_GE(ticks, 42);
    EXPECT_EQ(s.u(cc).order, Order{Order::Idle{}});
    EXPECT_FALSE(s.u(cc).lift_transition);

    // Already in the air: the order just ends.
    const auto up = s.add(COMMAND_CENTER, 700, 700, Order::Lift{});
    s.u(up).lifted = true;
    s.tick();
    EXPECT_EQ(s.u(up).order, Order{Order::Idle{}});
    EXPECT_FALSE(s.u(up).lift_transition);
}

TEST(Dispatch, LandHoversOverTheSpotThenComesDown) {
    Scene s;
    // Spot (192, 208) for a 128 x 96 footprint asked at (200, 200); the hover point is 42 px up.
    const auto cc = s.add(COMMAND_CENTER, 193, 166, Order::Land{{200, 200}});
    s.u(cc).lifted = true;
    s.u(cc).waypoints = {Point{1, 1}};
    s.tick();
    // The hover point is (192, 208 - 42) = (192, 166). One pixel beside it is near enough: the
    // building ends exactly on it and the landing starts in the same tick.
    EXPECT_EQ(s.u(cc).x, 192 * 256);
    EXPECT_EQ(s.u(cc).y, 166 * 256);
    EXPECT_TRUE(s.u(cc).waypoints.empty());
    ASSERT_TRUE(s.u(cc).lift_transition);
    EXPECT_TRUE(s.u(cc).lift_transition->landing);
    int ticks = 1;
    while (s.u(cc).order.is<Order::Land>() && ticks < 500) {
        s.tick();
        ++ticks;
    }
    EXPECT_EQ(s.u(cc).order, Order{Order::Idle{}});
    EXPECT_FALSE(s.u(cc).lifted);
    EXPECT_EQ(s.u(cc).x, 192 * 256);
    EXPECT_EQ(s.u(cc).y, 208 * 256);
}

TEST(Dispatch, LandEndsOnARefusedTileAndRisesWhenTheLandingFails) {
    Scene s;
    // The footprint asked at the right edge runs off the map.
    const auto edge = s.add(COMMAND_CENTER, 900, 100, Order::Land{{1000, 100}});
    s.u(edge).lifted = true;
    s.tick();
    EXPECT_EQ(s.u(edge).order, Order{Order::Idle{}});
    EXPECT_EQ(s.u(edge).x, 900 * 256);
    EXPECT_FALSE(s.u(edge).lift_transition);

    // The last landing tick: land_building refuses a building that is no longer lifted.
    const auto cc = s.add(COMMAND_CENTER, 400, 400, Order::Land{{400, 400}});
    // Progress 41 is one step before the end of a landing, so the next tick makes the last step
    // and asks for the landing itself.
    s.u(cc).lift_transition = LiftTransition{true, 41};
    s.tick();
    EXPECT_EQ(s.u(cc).order, Order{Order::Idle{}});
    // The last step goes 1 px down, then the refusal lifts the building by 42 px: 400 + 1 - 42 =
    // 359.
    EXPECT_EQ(s.u(cc).y, (400 + 1 - 42) * 256);
}

TEST(Dispatch, AttackMoveWithoutATargetWalksAndEndsOnArrival) {
    Scene s;
    const auto a = s.add(WALKER, 100, 100, Order::AttackMove{{102, 100}});
    const auto b = s.add(WALKER, 100, 300, Order::AttackMove{{900, 300}});
    s.tick();
    EXPECT_EQ(s.u(a).order, Order{Order::Idle{}});
    EXPECT_EQ(s.u(a).retail_order, 0);
    EXPECT_FALSE(s.u(b).saved_order);
    EXPECT_GT(s.u(b).x, 100 * 256);
}

// The order phase ticks a unit's running script once a tick, as ticking it alone does, until the
// script ends; a unit without one is left without.
TEST(Dispatch, TheOrderPhaseTicksRunningScriptsOnly) {
    const auto file = fixtures::assemble_iscript(R"(
.script 300 26 init
init: wait 1
face 40
wait 2
turn_ccw 3
wait 1
end
)");
    auto scripts = Iscript::parse(file.bytes);
    ASSERT_TRUE(scripts);
    GameDataBuilder b;
    // The shared tables are copied into this builder, so giving the statue a script leaves
    // dispatch_data() as it was for the other tests.
    b.data() = *dispatch_data();
    b.flingy(5, FlingyType{.sprite = 12});
    b.sprite(12, SpriteType{.image = 99});
    b.image(99, ImageType{.iscript = 300});
    b.unit(STATUE).flingy = 5;
    b.iscript(std::move(*scripts));
    const SharedGameData data = b.build();
    World phase = WorldBuilder(data).size(32, 32).build();
    const std::size_t scripted = phase.spawn_px(0, STATUE, 100, 100).value();
    const std::size_t plain = phase.spawn_px(0, WALKER, 300, 300).value();
    ASSERT_TRUE(phase.units[scripted].anim);
    ASSERT_FALSE(phase.units[plain].anim);
    const std::uint8_t start_facing = phase.units[scripted].facing;
    // Copied after the spawns, so both worlds start at the same place in the script; from here on
    // they differ in what ticks it.
    World alone = phase;
    // The waits add up to 1 + 2 + 1 = 4 ticks, so eight passes reach the end and go beyond it.
    for (int t = 1; t <= 8; ++t) {
        phase.dispatch_orders(phase.units.size());
        alone.tick_animation(scripted);
        EXPECT_EQ(phase.units[scripted].anim, alone.units[scripted].anim) << t;
        EXPECT_EQ(phase.units[scripted].facing, alone.units[scripted].facing) << t;
        EXPECT_FALSE(phase.units[plain].anim) << t;
    }
    // The script ran to its end and turned the unit.
    EXPECT_FALSE(phase.units[scripted].anim);
    EXPECT_NE(phase.units[scripted].facing, start_facing);
}

}  // namespace
}  // namespace vornakel::sim

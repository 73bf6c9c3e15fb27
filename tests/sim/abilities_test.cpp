/*
 * Exercises the special abilities of units in the simulation: cloaking, shield batteries, medics,
 * siege mode and burrowing. Each test builds a small world from one shared set of unit data, adds
 * units, sets their energy, tech or orders directly, and then calls the world's methods. Commands
 * such as cloaking name units by id and report errors, whereas order handlers and medic queries
 * take an index into the unit list, and a refused order simply falls back to idle. Shields and hit
 * points of a unit are counted in 1/256 of a point, while energy is split into a whole part and a
 * fraction.
 */
#include <gtest/gtest.h>

#include <vector>

#include "expect_fail.hpp"
#include "fixtures/world_builder.hpp"
#include "sim/world.hpp"

namespace vornakel::sim {

namespace {

using fixtures::GameDataBuilder;
using fixtures::WorldBuilder;

constexpr std::uint16_t TROOPER = 0;   // not cloakable
constexpr std::uint16_t GHOST = 1;     // tech 10
constexpr std::uint16_t TANK = 5;
constexpr std::uint16_t SIEGED = 30;
constexpr std::uint16_t WRAITH = 8;    // tech 9
constexpr std::uint16_t MEDIC = 34;
constexpr std::uint16_t HERO_GHOST = 16;
constexpr std::uint16_t DIGGER = 41;   // may burrow
constexpr std::uint16_t ZEALOT = 65;   // has shields
constexpr std::uint16_t DEPOT = 109;   // a building
constexpr std::uint16_t BATTERY = 172;

// Gives the unit a box reaching h pixels from its centre on each side. Distance and overlap tests
// below depend on these sizes.
void set_box(UnitType& t, std::uint16_t h) {
    t.extent_left = t.extent_right = t.extent_up = t.extent_down = h;
}

SharedGameData ability_data() {
    // Built on first use and then shared by all worlds of this file, so a change to these numbers
    // affects each test that relies on them.
    static const SharedGameData data = [] {
        GameDataBuilder b;
        for (std::uint16_t t : {TROOPER, GHOST, WRAITH, HERO_GHOST, DIGGER, MEDIC}) {
            set_box(b.unit(t), 8);
            b.unit(t).hit_points = 60 * 256;
            b.unit(t).flags = unit_flags::ORGANIC | unit_flags::HAS_ENERGY;
        }
        b.unit(HERO_GHOST).flags |= unit_flags::HERO;
        b.tech(9, TechType{.energy_cost = 25});
        b.tech(10, TechType{.energy_cost = 25});
        set_box(b.unit(ZEALOT), 10);
        b.unit(ZEALOT).shields_enabled = true;
        // The type states shields in whole points, whereas the shields of a spawned unit are in
        // 1/256, so a full unit holds 60 * 256.
        b.unit(ZEALOT).shields = 60;
        b.unit(ZEALOT).hit_points = 100 * 256;
        set_box(b.unit(BATTERY), 16);
        b.unit(BATTERY).flags = unit_flags::BUILDING;
        // With shields enabled on the battery, its refusal as its own target can't be explained by
        // a lack of shields.
        b.unit(BATTERY).shields_enabled = true;
        for (std::uint16_t t : {TANK, SIEGED}) set_box(b.unit(t), 16);
        // The turn radius of 10 is what the siege tests see as 10 facing steps per call.
        b.unit(TANK).flingy = 3;
        b.flingy(3, FlingyType{.top_speed = 1000, .turn_radius = 10});
        set_box(b.unit(DEPOT), 32);
        b.unit(DEPOT).flags = unit_flags::BUILDING;
        return b.build();
    }();
    return data;
}

World world() { return WorldBuilder(ability_data()).players({Race::Veveda, Race::Vedadod}).build(); }

// Returns the index into w.units, not the id that commands take. The spawn result is dereferenced
// unchecked, so the place and type must be valid.
std::size_t add(World& w, std::uint8_t owner, std::uint16_t type, std::int32_t x, std::int32_t y) {
    return *w.spawn(owner, type, x, y);
}

// The fraction is in 1/256 of a point. The maximum is stored in those units too, while the current
// energy is a whole number beside its fraction.
void set_energy(SimUnit& u, std::int32_t whole, std::int32_t fraction = 0) {
    u.max_energy = 250 * 256;
    u.energy = whole;
    u.energy_fraction = fraction;
}

TEST(Cloak, EachTypeNeedsItsTechAndPaysOnce) {
    World w = world();
    const std::size_t ghost = add(w, 0, GHOST, 100, 100);
    const std::size_t wraith = add(w, 0, WRAITH, 200, 100);
    const std::size_t trooper = add(w, 0, TROOPER, 300, 100);
    for (std::size_t u : {ghost, wraith}) set_energy(w.units[u], 100);
    const std::uint32_t g = w.units[ghost].id, r = w.units[wraith].id;

    EXPECT_FAILS_WITH(w.set_cloak(w.units[trooper].id, true), SimError::Unsupported);
    EXPECT_FAILS_WITH(w.set_cloak(w.units[trooper].id, false), SimError::Unsupported);
    EXPECT_FAILS_WITH(w.set_cloak(999, false), SimError::BadUnit);

    // The array is indexed by tech number. Giving only tech 9 shows that each type looks up its
    // own tech, since the ghost is still refused.
    w.players[0].researched[9] = 1;  // the wraith's tech, not the ghost's
    EXPECT_FAILS_WITH(w.set_cloak(g, true), SimError::MissingTech);
    EXPECT_FALSE(w.units[ghost].status.cloaked);
    ASSERT_TRUE(w.set_cloak(r, true));
    EXPECT_TRUE(w.units[wraith].status.cloaked);
    EXPECT_EQ(w.units[wraith].energy, 75);

    w.players[0].researched[10] = 1;
    // Recording starts only here, so the wraith's earlier cloak isn't in the log. The three
    // accepted calls that follow are, including the one that changes nothing.
    w.act_log.emplace();
    ASSERT_TRUE(w.set_cloak(g, true));
    EXPECT_EQ(w.units[ghost].energy, 75);
    ASSERT_TRUE(w.set_cloak(g, true));  // already cloaked: free, still recorded
    EXPECT_EQ(w.units[ghost].energy, 75);
    w.players[0].researched[10] = 0;
    ASSERT_TRUE(w.set_cloak(g, false));  // off needs no tech and costs nothing
    EXPECT_FALSE(w.units[ghost].status.cloaked);
    EXPECT_EQ(w.units[ghost].energy, 75);
    ASSERT_EQ(w.act_log->size(), 3u);
    EXPECT_EQ(w.act_log->back().act, (RecAct{RecAct::Cloak{g, false}}));
}

TEST(Cloak, EnergyHeroesAndCheats) {
    World w = world();
    const std::size_t ghost = add(w, 0, GHOST, 100, 100);
    const std::size_t hero = add(w, 0, HERO_GHOST, 200, 100);
    w.players[0].researched[10] = 1;
    // 24 and 255/256 is as close to the cost of 25 as energy can get, which shows that only the
    // whole part counts and nothing is rounded up.
    set_energy(w.units[ghost], 24, 255);
    w.act_log.emplace();
    EXPECT_FAILS_WITH(w.set_cloak(w.units[ghost].id, true), SimError::NotEnoughEnergy);
    // A refused command must leave no trace in the log.
    EXPECT_TRUE(w.act_log->empty());
    w.units[ghost].energy = 25;
    ASSERT_TRUE(w.set_cloak(w.units[ghost].id, true));
    EXPECT_EQ(w.units[ghost].energy, 0);
    EXPECT_EQ(w.units[ghost].energy_fraction, 255);

    // The tech is withdrawn so that only the hero flag can let this cloak through. The energy is
    // still charged: 30 - 25 = 5.
    w.players[0].researched[10] = 0;
    set_energy(w.units[hero], 30);
    ASSERT_TRUE(w.set_cloak(w.units[hero].id, true)) << "heroes need no tech";
    EXPECT_EQ(w.units[hero].energy, 5);

    const std::size_t other = add(w, 0, GHOST, 300, 100);
    set_energy(w.units[other], 0);
    // Both cheats are needed here: the tech was taken away above and this ghost has no energy at
    // all.
    w.players[0].cheat_all_techs = true;
    w.players[0].cheat_free_energy = true;
    ASSERT_TRUE(w.set_cloak(w.units[other].id, true));
    EXPECT_EQ(w.units[other].energy, 0);
}

// The units are kept as indices, not pointers, so they stay valid when the scene is returned by
// value or the unit list grows.
struct BatteryScene {
    World w = world();
    std::size_t battery = 0;
    std::size_t zealot = 0;
};

// The missing shields are given in 1/256 of a point. The log is opened last, after the units are
// in place, so it holds only what the test itself does.
BatteryScene battery_scene(std::int32_t energy, std::int32_t fraction, std::int32_t missing_shields) {
    BatteryScene s;
    s.battery = add(s.w, 0, BATTERY, 100, 100);
    s.zealot = add(s.w, 0, ZEALOT, 900, 900);  // far away: distance plays no part
    set_energy(s.w.units[s.battery], energy, fraction);
    s.w.units[s.zealot].shields = 60 * 256 - missing_shields;
    s.w.act_log.emplace();
    return s;
}

TEST(ShieldBattery, RechargeAmountsAndEnergy) {
    struct Case {
        const char* name;
        std::int32_t energy, fraction, missing;
        std::uint32_t restored;      // whole points returned
        std::int32_t shields_gained;  // 1/256
        std::int32_t energy_after;
        bool recorded;
    };
    // One energy restores two shield points, so 3 energy gives 6 of the 10 missing, and 60 points
    // cost 30 of 200. A part of a point still costs a whole energy: 128/256 takes 50 down to 49,
    // yet returns 0 and isn't recorded. Full shields succeed with 0 even when the battery is
    // empty.
    const Case cases[] = {
        {"3 energy, 10 missing", 3, 0, 10 * 256, 6, 6 * 256, 0, true},
        {"5.9 energy, 10 missing", 5, 230, 10 * 256, 10, 10 * 256, 0, true},
        {"half a point", 50, 0, 128, 0, 128, 49, false},
        {"plenty", 200, 0, 60 * 256, 60, 60 * 256, 170, true},
        {"full shields", 0, 0, 0, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        BatteryScene s = battery_scene(c.energy, c.fraction, c.missing);
        const std::int32_t before = s.w.units[s.zealot].shields;
        const auto r = s.w.shield_battery(s.w.units[s.battery].id, s.w.units[s.zealot].id);
        ASSERT_TRUE(r) << c.name;
        EXPECT_EQ(*r, c.restored) << c.name;
        EXPECT_EQ(s.w.units[s.zealot].shields - before, c.shields_gained) << c.name;
        EXPECT_EQ(s.w.units[s.battery].energy, c.energy_after) << c.name;
        // The fraction is neither spent nor rounded: 5 and 230/256 energy pays for 10 points and
        // leaves 0 and 230/256.
        EXPECT_EQ(s.w.units[s.battery].energy_fraction, c.fraction) << c.name;
        EXPECT_EQ(s.w.act_log->size(), c.recorded ? 1u : 0u) << c.name;
    }
}

TEST(ShieldBattery, Refusals) {
    BatteryScene s = battery_scene(50, 0, 10 * 256);
    World& w = s.w;
    const std::size_t enemy = add(w, 1, ZEALOT, 300, 100);
    const std::size_t trooper = add(w, 0, TROOPER, 400, 100);
    const std::size_t unfinished = add(w, 0, BATTERY, 500, 100);
    w.units[unfinished].completed = false;
    const std::size_t dead = add(w, 0, ZEALOT, 600, 100);
    w.units[dead].alive = false;
    // Gets no set_energy call on purpose: it is a finished battery that can fail only for want of
    // energy.
    const std::size_t empty_battery = add(w, 0, BATTERY, 700, 100);
    const std::uint32_t b = w.units[s.battery].id, z = w.units[s.zealot].id;
    struct Case {
        const char* name;
        std::uint32_t battery, target;
        SimError error;
    };
    const Case cases[] = {
        {"unknown target", b, 999, SimError::BadUnit},
        {"unknown battery", 999, z, SimError::BadUnit},
        {"not a battery", w.units[trooper].id, z, SimError::InvalidTarget},
        {"unfinished battery", w.units[unfinished].id, z, SimError::InvalidTarget},
        {"dead target", b, w.units[dead].id, SimError::BadUnit},
        {"enemy target", b, w.units[enemy].id, SimError::InvalidTarget},
        {"target without shields", b, w.units[trooper].id, SimError::InvalidTarget},
        {"itself", b, b, SimError::InvalidTarget},
        {"no energy", w.units[empty_battery].id, z, SimError::NotEnoughEnergy},
    };
    // A copy of the whole world, compared after the loop, shows that no refusal changes anything,
    // not even partly.
    const World before = w;
    for (const Case& c : cases) {
        const auto r = w.shield_battery(c.battery, c.target);
        EXPECT_FAILS_WITH(r, c.error) << c.name;
    }
    EXPECT_EQ(w, before);
    // The query must agree with the command: it accepts the pair that differs from the refused
    // ones only in the flaw under test.
    EXPECT_TRUE(w.can_shield_battery_target(b, z));
    EXPECT_FALSE(w.can_shield_battery_target(b, w.units[enemy].id));
    EXPECT_FALSE(w.can_shield_battery_target(b, w.units[dead].id));
}

TEST(Medic, KeepsItsPatientBeyond160PixelsAndHealsOnlyClose) {
    World w = world();
    const std::size_t medic = add(w, 0, MEDIC, 100, 100);
    const std::size_t far = add(w, 0, TROOPER, 400, 100);   // 300 px
    const std::size_t near = add(w, 0, TROOPER, 150, 100);  // 50 px
    set_energy(w.units[medic], 50);
    w.units[far].hp = 10 * 256;
    w.units[near].hp = 10 * 256;
    w.units[medic].target = w.units[far].id;
    // The distant patient is kept although a hurt trooper stands much closer, because a medic with
    // a valid target doesn't search again.
    EXPECT_EQ(w.medic_pick_target(medic, {}), far);
    EXPECT_FALSE(w.medic_is_healing(medic)) << "too far to heal";
    // Holds the indices of units that other medics already look after. Finding the current target
    // in it makes the medic choose anew.
    const std::vector<std::size_t> claimed{far};
    EXPECT_EQ(w.medic_pick_target(medic, claimed), near) << "a claimed patient is given up";

    // The centres are 25 px apart and each box reaches 8 px, which leaves 25 - 8 - 8 = 9.
    w.units[near].x = 125 * 256;  // the boxes now 9 px apart
    w.units[medic].target = w.units[near].id;
    EXPECT_TRUE(w.medic_is_healing(medic));
    // The whole and fractional parts count together against the threshold of 100/256, so 0 and
    // 99/256 falls one short and 0 and 100/256 is just enough.
    w.units[medic].energy = 0;
    w.units[medic].energy_fraction = 99;
    EXPECT_FALSE(w.medic_is_healing(medic)) << "below 100/256 energy";
    w.units[medic].energy_fraction = 100;
    EXPECT_TRUE(w.medic_is_healing(medic));
    w.units[near].hp = 60 * 256;
    EXPECT_FALSE(w.medic_is_healing(medic)) << "nothing left to heal";
    EXPECT_FALSE(w.medic_is_healing(near)) << "not a medic";
    // An index beyond the unit list must give false instead of being used to read a unit.
    EXPECT_FALSE(w.medic_is_healing(9999));
}

// Calls of order_siege until the order ends, at most `limit`.
int calls_until_done(World& w, std::size_t tank, bool siege, int limit = 400) {
    int calls = 0;
    // Both siege orders count as unfinished, so the loop works in either direction. The limit ends
    // it if the order never completes, and the returned limit then fails the caller's comparison.
    while (calls < limit && (w.units[tank].order.is<Order::Siege>() || w.units[tank].order.is<Order::Unsiege>())) {
        w.order_siege(tank, siege);
        ++calls;
    }
    return calls;
}

TEST(Siege, TurnsThenTakes65CallsAndUnsiegeWaitsForTheTurret) {
    World w = world();
    w.players[0].researched[5] = 1;
    const std::size_t tank = add(w, 0, TANK, 500, 500);
    w.units[tank].facing = 0;
    w.units[tank].turret_facing = 96;
    w.units[tank].order = Order::Siege{};
    // A leftover path goal is planted so that the check below can show the order dropping it.
    w.units[tank].path_goal = Point{1, 1};

    // Turns 10 steps a call toward 96.
    std::vector<int> facings;
    // The recorded facings are 10, 20 and so on up to 90, then 96: the last step is shortened and
    // does not overshoot. The change of unit type ends the loop, and the cap of 20 guards against
    // a tank that never arrives.
    while (w.units[tank].unit_type == TANK && facings.size() < 20) {
        w.order_siege(tank, true);
        facings.push_back(w.units[tank].facing);
    }
    EXPECT_EQ(facings.front(), 10);
    EXPECT_EQ(facings.size(), 10u);  // 9 calls of turning, the 10th arrives at 96 and sets up
    EXPECT_FALSE(w.units[tank].path_goal);
    EXPECT_EQ(w.units[tank].unit_type, SIEGED);
    EXPECT_TRUE(w.units[tank].status.sieged);
    EXPECT_EQ(w.units[tank].special_timer, 65);
    // The timer set to 65 at the change of type goes down once per call, and the order becomes
    // idle when it runs out.
    EXPECT_EQ(calls_until_done(w, tank, true), 65);
    EXPECT_TRUE(w.units[tank].order.is<Order::Idle>());

    w.units[tank].order = Order::Unsiege{};
    // The sieged turret has to reach 224 before unsieging starts. At 200 five calls leave the
    // timer untouched, so the wait is not counted as part of the change.
    w.units[tank].turret_facing = 200;
    for (int k = 0; k < 5; ++k) w.order_siege(tank, false);
    EXPECT_EQ(w.units[tank].special_timer, 0) << "waits for the turret";
    w.units[tank].turret_facing = 224;
    w.order_siege(tank, false);
    // The call that finds the turret in place leaves 64 on the timer, so 64 further calls finish
    // the order.
    EXPECT_EQ(w.units[tank].special_timer, 64);
    EXPECT_EQ(calls_until_done(w, tank, false), 64);
    EXPECT_EQ(w.units[tank].unit_type, TANK);
    EXPECT_FALSE(w.units[tank].status.sieged);
}

TEST(Siege, OppositeFacingTurnsThePositiveWay) {
    World w = world();
    w.players[0].cheat_all_techs = true;
    const std::size_t tank = add(w, 0, TANK, 500, 500);
    // Facings wrap at 256, and a half turn is equally long both ways. The tie goes to the positive
    // side, so the first step is 224 + 10 = 234 and not 214.
    w.units[tank].facing = 224;  // 96 - 224 = -128 -> +128
    w.units[tank].order = Order::Siege{};
    w.order_siege(tank, true);
    EXPECT_EQ(w.units[tank].facing, 234);
}

TEST(Siege, WithoutTechOrOnABuildingOrTheWrongType) {
    World w = world();
    const std::size_t tank = add(w, 0, TANK, 500, 500);
    w.units[tank].order = Order::Siege{};
    // A stale timer is planted to show that giving up the order clears it.
    w.units[tank].special_timer = 9;
    w.order_siege(tank, true);
    EXPECT_TRUE(w.units[tank].order.is<Order::Idle>()) << "no siege tech";
    EXPECT_EQ(w.units[tank].special_timer, 0);
    EXPECT_EQ(w.units[tank].unit_type, TANK);

    w.players[0].researched[5] = 1;
    const std::size_t trooper = add(w, 0, TROOPER, 100, 100);
    // The tech is researched by now, so only the unit type can be the reason for the refusal.
    w.units[trooper].order = Order::Siege{};
    w.order_siege(trooper, true);
    EXPECT_TRUE(w.units[trooper].order.is<Order::Idle>());

    // Box 516 meets the depot's 516: touching counts.
    const std::size_t depot = add(w, 1, DEPOT, 548, 500);
    (void)depot;
    // Body and turret already point at 96, so no call is spent on turning and the first one
    // reaches the check for buildings in the way. The tank dies there without having changed its
    // type.
    w.units[tank].facing = 96;
    w.units[tank].turret_facing = 96;
    w.units[tank].order = Order::Siege{};
    w.order_siege(tank, true);
    EXPECT_FALSE(w.units[tank].alive);
    EXPECT_EQ(w.units[tank].unit_type, TANK);
}

TEST(Burrow, NeedsTheTechAndAUnitThatCanBurrow) {
    World w = world();
    const std::size_t digger = add(w, 0, DIGGER, 100, 100);
    const std::size_t trooper = add(w, 0, TROOPER, 200, 100);
    // The digger is a type that may burrow, so the missing tech alone stops it. The order still
    // ends as idle instead of being tried again.
    w.units[digger].order = Order::Burrow{};
    w.order_burrow(digger, true);
    EXPECT_FALSE(w.units[digger].status.burrowed) << "no burrow tech";
    EXPECT_TRUE(w.units[digger].order.is<Order::Idle>());

    w.players[0].researched[11] = 1;
    w.units[trooper].order = Order::Burrow{};
    w.order_burrow(trooper, true);
    EXPECT_FALSE(w.units[trooper].status.burrowed) << "not a burrowing type";
    EXPECT_TRUE(w.units[trooper].order.is<Order::Idle>());

    w.units[digger].order = Order::Burrow{};
    w.order_burrow(digger, true);
    EXPECT_TRUE(w.units[digger].status.burrowed);
    EXPECT_TRUE(w.units[digger].order.is<Order::Idle>());
    // The tech is withdrawn while the unit is underground, so that the way back up is proved
    // independent of it.
    w.players[0].researched[11] = 0;
    w.units[digger].order = Order::Unburrow{};
    w.order_burrow(digger, false);
    EXPECT_FALSE(w.units[digger].status.burrowed) << "unburrowing needs nothing";
}

TEST(Burrow, TakesEffectOnTheNextFullRateTick) {
    World w = world();
    w.players[0].researched[11] = 1;
    const std::size_t digger = add(w, 0, DIGGER, 100, 100);
    w.units[digger].order = Order::Burrow{};
    // The throttle must run down from 3 to 0 first, so three ticks pass without effect and the
    // fourth carries out the order.
    w.units[digger].order_throttle = 3;  // full rate after three more ticks
    int ticks = 0;
    // The bound of 20 keeps a burrow that never happens from looping forever; the count then fails
    // the check below.
    while (!w.units[digger].status.burrowed && ticks < 20) {
        w.dispatch_orders(w.units.size());
        ++ticks;
    }
    EXPECT_EQ(ticks, 4);
}

}  // namespace
}  // namespace vornakel::sim

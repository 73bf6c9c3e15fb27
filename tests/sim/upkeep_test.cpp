/*
 * Checks the per-unit upkeep step of the simulation by building a small world, placing a unit or a
 * few in it, setting fields by hand and calling upkeep_unit directly. The world's tick is set
 * before the calls that depend on it, because upkeep uses it to tell ordinary ticks from multiples
 * of eight, on which the slower timers, irradiation and plague act. Upkeep is run for one unit
 * index at a time, though irradiation can also hurt neighbours or a carrier. Hit points, shields
 * and energy are compared as integers in 1/256 of a point. Table cases each get a fresh world, so
 * no state passes between them.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "sim/world.hpp"
#include "step_data.hpp"

namespace vornakel::sim {
namespace {

using namespace step_test;

TEST(Upkeep, ShieldsRegenerationBurningAndTimers) {
    struct Case {
        const char* name;
        std::uint16_t type;
        std::int32_t hp;       // -1: the type's full hit points
        std::int32_t shields;  // -1: as spawned
        // Expected values are raw 1/256 units, so "gains 7" means 100 becomes 107, far less than
        // one whole point.
        std::int32_t want_hp;
        std::int32_t want_shields;
        bool dies;
    } cases[] = {
        {"shields gain 7", ZEALOT, -1, 100, 100 * 256, 107, false},
        {"shields stop at full", ZEALOT, -1, 60 * 256 - 3, 100 * 256, 60 * 256, false},
        {"regeneration gains 4", HYDRA, 100, -1, 104, 0, false},
        {"regeneration stops at full", HYDRA, 80 * 256 - 1, -1, 80 * 256, 0, false},
        {"no regeneration at 0 hit points", HYDRA, 0, -1, 0, 0, false},
        {"no regeneration without the flag", MARINE, 100, -1, 100, 0, false},
        {"burning building loses 20", HALL, 1000, -1, 980, 0, false},
        {"burning building at 21 drops to 1", HALL, 21, -1, 1, 0, false},
        {"burning building at 20 dies", HALL, 20, -1, 0, 0, true},
        {"a third or more does not burn", HALL, HALL_HP / 3, -1, HALL_HP / 3, 0, false},
        {"just under a third burns", HALL, HALL_HP / 3 - 1, -1, HALL_HP / 3 - 21, 0, false},
    };
    for (const auto& c : cases) {
        World w = step_world();
        const auto i = add(w, 0, c.type, 500, 500);
        // Zero is a real input here, since a unit at 0 hit points must neither regenerate nor be
        // killed by upkeep. Only negative values keep what add() set up.
        if (c.hp >= 0) w.units[i].hp = c.hp;
        if (c.shields >= 0) w.units[i].shields = c.shields;
        // Tick 3 is not a multiple of eight, so shields, regeneration and burning are shown to act
        // on ordinary ticks too.
        w.tick = 3;
        w.upkeep_unit(i);
        EXPECT_EQ(w.units[i].hp, c.want_hp) << c.name;
        EXPECT_EQ(w.units[i].shields, c.want_shields) << c.name;
        EXPECT_EQ(w.units[i].alive, !c.dies) << c.name;
        // The counter goes up by one even in the case where the building burns down during the
        // call.
        EXPECT_EQ(w.units[i].upkeep_ticks, 1u) << c.name;
    }
    // An incomplete building does not burn.
    World w = step_world();
    const auto hall = add(w, 0, HALL, 500, 500);
    w.units[hall].completed = false;
    // 10 is below the 20 that burning takes, so a completed hall would die here.
    w.units[hall].hp = 10;
    w.upkeep_unit(hall);
    EXPECT_EQ(w.units[hall].hp, 10);
}

TEST(Upkeep, TimersOfEveryTickAndOfEveryEighthTick) {
    // One tick just before a multiple of eight and one on it: 7 may move only the fast timers, 8
    // moves both groups.
    for (std::uint64_t tick : {7u, 8u}) {
        World w = step_world();
        const auto i = add(w, 0, MARINE, 500, 500);
        Status& s = w.units[i].status;
        s.stim_timer = 5;
        s.web_timer = 0;
        s.revealed_timer = 2;
        s.storm_guard = 1;
        s.lockdown_timer = 3;
        s.ensnare_timer = 1;
        s.maelstrom_timer = 0;
        // On tick 8 the running timers 2, 1 and 3 become 1, 0 and 2. The count is taken after that
        // step, so it drops from 3 to 2; on tick 7 both stay as they are.
        s.stack_timers = {2, 1, 0, 0, 0, 0, 0, 0, 3};
        s.stack_count = 3;
        w.units[i].cooldown = 4;
        w.units[i].launch_delay = 2;
        w.units[i].recharged = true;
        w.tick = tick;
        w.upkeep_unit(i);
        const Status& a = w.units[i].status;
        const bool eighth = tick == 8;
        EXPECT_EQ(a.stim_timer, 4) << tick;
        EXPECT_EQ(a.web_timer, 0) << tick;
        EXPECT_EQ(a.revealed_timer, 1) << tick;
        EXPECT_EQ(a.storm_guard, 0) << tick;
        EXPECT_EQ(w.units[i].cooldown, 3) << tick;
        EXPECT_EQ(w.units[i].launch_delay, 1) << tick;
        EXPECT_FALSE(w.units[i].recharged) << tick;
        EXPECT_EQ(a.lockdown_timer, eighth ? 2 : 3) << tick;
        EXPECT_EQ(a.ensnare_timer, eighth ? 0 : 1) << tick;
        EXPECT_EQ(a.maelstrom_timer, 0) << tick;
        EXPECT_EQ(a.stack_count, eighth ? 2 : 3) << tick;
        EXPECT_EQ(a.stack_timers[1], eighth ? 0 : 1) << tick;
    }
}

// Each timer running alone, against the plain rule: down by one on its ticks and never below
// zero, a negative one set to zero, and the stack count the stack timers still running.
TEST(Upkeep, EachTimerCountsDownAlone) {
    struct Case {
        const char* name;
        // A pointer to member lets one loop body drive all these timers, but it fits only fields
        // declared as std::int32_t.
        std::int32_t Status::*timer;
        bool eighth_only;
    } cases[] = {
        {"stim", &Status::stim_timer, false},           {"web", &Status::web_timer, false},
        {"revealed", &Status::revealed_timer, false},   {"lockdown", &Status::lockdown_timer, true},
        {"irradiate", &Status::irradiate_timer, true},  {"plague", &Status::plague_timer, true},
        {"ensnare", &Status::ensnare_timer, true},      {"maelstrom", &Status::maelstrom_timer, true},
    };
    for (const std::uint64_t tick : {7u, 8u}) {
        for (const auto& c : cases) {
            for (const std::int32_t v : {1, 3, -2}) {
                World w = step_world();
                const auto i = add(w, 0, MARINE, 500, 500);
                w.units[i].status.*c.timer = v;
                Status want = w.units[i].status;
                // On tick 8 the inputs 1, 3 and -2 give 0, 2 and 0. On tick 7 an eighth-tick timer
                // keeps its value, so even -2 is left uncorrected.
                if (!c.eighth_only || tick == 8) want.*c.timer = std::max(v - 1, 0);
                w.tick = tick;
                w.upkeep_unit(i);
                // Comparing the whole Status also catches a timer that disturbs another field. Hit
                // points are outside it, so the damage done by irradiation and plague on tick 8
                // does not matter here.
                EXPECT_EQ(w.units[i].status, want) << c.name << " at " << v << ", tick " << tick;
            }
        }
        // The small timers and the stack count, each alone.
        struct Small {
            const char* name;
            void (*set)(Status&);
            // Edits a copy of the prepared status, so it has to write only the fields that upkeep
            // should change.
            void (*want)(Status&, bool eighth);
        } small[] = {
            {"storm guard", [](Status& s) { s.storm_guard = 2; }, [](Status& s, bool) { s.storm_guard = 1; }},
            {"matrix", [](Status& s) { s.matrix_timer = 3; },
             [](Status& s, bool e) { s.matrix_timer = e ? 2 : 3; }},
            {"last stack timer", [](Status& s) { s.stack_timers[8] = 1; },
             [](Status& s, bool e) { s.stack_timers[8] = e ? 0 : 1; }},
            {"middle stack timer and its count",
             [](Status& s) {
                 // The count has to agree with the one running timer, because upkeep recounts on
                 // the eighth tick and would otherwise change it.
                 s.stack_timers[4] = 5;
                 s.stack_count = 1;
             },
             [](Status& s, bool e) { s.stack_timers[4] = e ? 4 : 5; }},
            {"a count without timers", [](Status& s) { s.stack_count = 2; },
             [](Status& s, bool e) { s.stack_count = e ? 0 : 2; }},
        };
        // The weapon cooldown runs down on every tick until it stands at zero; a negative one
        // keeps on going down.
        for (const auto& [cooldown, want] : {std::pair{1, 0}, {3, 2}, {0, 0}, {-2, -3}}) {
            World w = step_world();
            const auto i = add(w, 0, MARINE, 500, 500);
            w.units[i].cooldown = cooldown;
            w.tick = tick;
            w.upkeep_unit(i);
            EXPECT_EQ(w.units[i].cooldown, want) << cooldown << ", tick " << tick;
        }
        for (const auto& c : small) {
            World w = step_world();
            const auto i = add(w, 0, MARINE, 500, 500);
            c.set(w.units[i].status);
            Status want = w.units[i].status;
            c.want(want, tick == 8);
            w.tick = tick;
            w.upkeep_unit(i);
            EXPECT_EQ(w.units[i].status, want) << c.name << ", tick " << tick;
        }
    }
}

TEST(Upkeep, StasisFreezesEverythingButItsOwnTimer) {
    World w = step_world();
    const auto i = add(w, 0, ZEALOT, 500, 500);
    // Shields start below full so that any regeneration during stasis would show.
    w.units[i].shields = 0;
    w.units[i].status.stasis_timer = 2;
    w.units[i].status.stim_timer = 9;
    w.units[i].cooldown = 5;
    // Of ticks 1 to 8 only the last moves the stasis timer, from 2 to 1.
    for (std::uint64_t t = 1; t <= 8; ++t) {
        w.tick = t;
        w.upkeep_unit(i);
    }
    EXPECT_EQ(w.units[i].status.stasis_timer, 1);
    EXPECT_EQ(w.units[i].shields, 0);
    EXPECT_EQ(w.units[i].status.stim_timer, 9);
    EXPECT_EQ(w.units[i].cooldown, 5);
    // Frozen ticks are not counted as upkeep at all.
    EXPECT_EQ(w.units[i].upkeep_ticks, 0u);
    for (std::uint64_t t = 9; t <= 16; ++t) {
        w.tick = t;
        w.upkeep_unit(i);
    }
    EXPECT_EQ(w.units[i].status.stasis_timer, 0);
    w.tick = 17;
    w.upkeep_unit(i);
    // Exactly 7, one tick's gain: tick 16, on which stasis ran out, was still frozen, and normal
    // upkeep resumed on tick 17.
    EXPECT_EQ(w.units[i].shields, 7);
}

TEST(Upkeep, TimedLifeEndsOnTheDeathTick) {
    // Tick 101 shows that the limit is "at or after" expire_tick, so a unit whose exact tick was
    // missed still dies.
    for (std::uint64_t tick : {99u, 100u, 101u}) {
        World w = step_world();
        const auto i = add(w, 0, MARINE, 500, 500);
        w.units[i].expire_tick = 100;
        w.tick = tick;
        w.upkeep_unit(i);
        EXPECT_EQ(w.units[i].alive, tick < 100) << tick;
    }
}

TEST(Upkeep, EnergyRegenerationAndCloakDrain) {
    struct Case {
        const char* name;
        std::uint16_t type;
        bool cloaked;
        bool hallucination;
        bool free_energy;
        std::int32_t energy;  // 1/256 points
        std::int32_t want;
        bool still_cloaked;
    } cases[] = {
        {"regenerates 8", GHOST, false, false, false, 1000, 1008, false},
        {"stops at the maximum", GHOST, false, false, false, 51200 - 3, 51200, false},
        {"ghost pays 10", GHOST, true, false, false, 1000, 990, true},
        {"wraith pays 13", WRAITH, true, false, false, 1000, 987, true},
        {"exactly enough", GHOST, true, false, false, 10, 0, true},
        {"too little decloaks and keeps it", GHOST, true, false, false, 9, 9, false},
        {"free energy neither pays nor gains", GHOST, true, false, true, 1000, 1000, true},
        {"a non-drain type regenerates cloaked", VESSEL, true, false, false, 1000, 1008, true},
        {"a hallucination regenerates", GHOST, true, true, false, 1000, 1008, true},
        {"no energy flag, no change", MARINE, false, false, false, 1000, 1000, false},
    };
    for (const auto& c : cases) {
        World w = step_world();
        const auto i = add(w, 0, c.type, 500, 500);
        SimUnit& u = w.units[i];
        u.max_energy = 51200;
        // Energy is stored as whole points plus a fraction of 256, so 1000 becomes 3 and 232.
        // energy_fixed() joins them again for the check, while max_energy is already in 1/256
        // units: 51200 is 200 points.
        u.energy = c.energy / 256;
        u.energy_fraction = c.energy % 256;
        u.status.cloaked = c.cloaked;
        u.status.hallucination = c.hallucination;
        // The cheat belongs to the player, and the unit was added for player 0.
        w.players[0].cheat_free_energy = c.free_energy;
        w.tick = 1;
        w.upkeep_unit(i);
        EXPECT_EQ(w.units[i].energy_fixed(), c.want) << c.name;
        EXPECT_EQ(w.units[i].status.cloaked, c.still_cloaked) << c.name;
    }
}

TEST(Upkeep, DefensiveMatrixEndsOnTheEighthTickWithAnEffectEvent) {
    // A negative matrix strength checks that the event reports 0 instead of -50.
    for (std::int32_t matrix_hp : {300, -50}) {
        World w = step_world();
        const auto i = add(w, 0, MARINE, 321, 654);
        w.units[i].status.matrix_timer = 2;
        w.units[i].status.matrix_hp = matrix_hp;
        // Stops at 15, so just one eighth tick has passed and the matrix is still up with no event
        // recorded.
        for (std::uint64_t t = 1; t < 16; ++t) {
            w.tick = t;
            w.upkeep_unit(i);
        }
        EXPECT_EQ(w.units[i].status.matrix_timer, 1);
        EXPECT_TRUE(w.matrix_hits.empty());
        w.tick = 16;
        w.upkeep_unit(i);
        EXPECT_EQ(w.units[i].status.matrix_timer, 0);
        EXPECT_EQ(w.units[i].status.matrix_hp, 0);
        // Ends the test on a wrong count, which keeps the index below from reading an empty list.
        ASSERT_EQ(w.matrix_hits.size(), 1u);
        // The event carries the strength from before the reset, 300 in the first round, although
        // the unit's own field is already 0.
        EXPECT_EQ(w.matrix_hits[0], (EffectEvent{w.units[i].id, 321, 654, std::max(matrix_hp, 0), 1}));
    }
}

TEST(Upkeep, IrradiateHitsOrganicUnitsNearbyOrTheTransportOnly) {
    // Multiplying first matters in integer arithmetic: 64000 / 75 is 853, while 250 / 75 * 256
    // would give 768.
    constexpr std::int32_t D = 250 * 256 / 75;
    World w = step_world();
    const auto src = add(w, 0, MARINE, 500, 500);
    // The centres are 48 apart and 16 of that is taken up by the units themselves, leaving a gap
    // of 32, the last distance that is hit.
    const auto near = add(w, 1, MARINE, 500 + 16 + 32, 500);      // gap 32
    const auto far = add(w, 1, MARINE, 500 + 16 + 33, 500);       // gap 33
    // Like the burrowed marine, it stands only 20 from the source, so distance cannot be what
    // spares it.
    const auto mech = add(w, 1, ZEALOT, 500, 520);                // not organic
    const auto burrowed = add(w, 1, MARINE, 500, 480);
    w.units[burrowed].status.burrowed = true;
    // A timer of 1 still deals its damage on the tick that brings it to 0.
    w.units[src].status.irradiate_timer = 1;
    w.tick = 8;
    w.upkeep_unit(src);
    EXPECT_EQ(w.units[src].hp, 40 * 256 - D);
    EXPECT_EQ(w.units[near].hp, 40 * 256 - D);
    EXPECT_EQ(w.units[near].last_damage_tick, 8u);
    EXPECT_EQ(w.units[far].hp, 40 * 256);
    EXPECT_EQ(w.units[mech].hp, 100 * 256);
    EXPECT_EQ(w.units[burrowed].hp, 40 * 256);
    EXPECT_EQ(w.units[src].status.irradiate_timer, 0);
    // The timer fell to 0 on that tick: nothing more on the next eighth tick.
    w.tick = 16;
    w.upkeep_unit(src);
    EXPECT_EQ(w.units[near].hp, 40 * 256 - D);

    // Burrowed: only itself.
    w.units[burrowed].status.irradiate_timer = 3;
    // The tick still stands at 16, a multiple of eight, which this hit needs.
    w.upkeep_unit(burrowed);
    EXPECT_EQ(w.units[burrowed].hp, 40 * 256 - D);
    EXPECT_EQ(w.units[near].hp, 40 * 256 - D);

    // Carried: the carrier when it qualifies, never the passenger.
    for (std::uint16_t carrier_type : {MARINE, ZEALOT}) {
        World t = step_world();
        const auto carrier = add(t, 0, carrier_type, 800, 800);
        const auto rider = add(t, 0, MARINE, 800, 800);
        // The link holds the carrier's id, not its index in units. Both stand on the same spot, so
        // only this link can keep the rider unhurt.
        t.units[rider].carried_by = t.units[carrier].id;
        t.units[rider].status.irradiate_timer = 2;
        const std::int32_t before = t.units[carrier].hp;
        t.tick = 8;
        t.upkeep_unit(rider);
        EXPECT_EQ(t.units[rider].hp, 40 * 256) << carrier_type;
        EXPECT_EQ(t.units[carrier].hp, carrier_type == MARINE ? before - D : before) << carrier_type;
    }

    // Lethal, and the invulnerability cheat protects.
    World k = step_world();
    const auto a = add(k, 0, MARINE, 500, 500);
    const auto b = add(k, 1, MARINE, 520, 500);
    k.units[a].status.irradiate_timer = 1;
    // Hit points equal to the damage end at 0, which kills. Plague treats the same situation
    // differently.
    k.units[b].hp = D;
    // Covers only player 0's unit: the source takes no damage itself but still harms its
    // neighbour.
    k.players[0].cheat_invulnerable = true;
    k.tick = 8;
    k.upkeep_unit(a);
    EXPECT_EQ(k.units[a].hp, 40 * 256);
    EXPECT_FALSE(k.units[b].alive);
}

TEST(Upkeep, PlagueNeverKills) {
    constexpr std::int32_t D = 300 * 256 / 76;
    struct Case {
        std::int32_t hp;
        std::int32_t want;
    } cases[] = {{D + 1, 1}, {D, D}, {1000 * 5, 1000 * 5 - D}};
    for (const auto& c : cases) {
        World w = step_world();
        const auto i = add(w, 0, MARINE, 500, 500);
        w.units[i].hp = c.hp;
        w.units[i].status.plague_timer = 1;
        w.tick = 8;
        w.upkeep_unit(i);
        EXPECT_EQ(w.units[i].hp, c.want) << c.hp;
        EXPECT_TRUE(w.units[i].alive) << c.hp;
        // The timer runs down even when the damage was withheld.
        EXPECT_EQ(w.units[i].status.plague_timer, 0) << c.hp;
    }
    // Not on other ticks.
    World w = step_world();
    const auto i = add(w, 0, MARINE, 500, 500);
    w.units[i].status.plague_timer = 4;
    w.tick = 9;
    w.upkeep_unit(i);
    EXPECT_EQ(w.units[i].hp, 40 * 256);
}

}  // namespace
}  // namespace vornakel::sim

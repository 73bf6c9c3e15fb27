/*
 * Checks what one World::step does to timers, event lists and newly trained units, and that long
 * runs are deterministic. The short tests set fields by hand in a small world, then count steps.
 * The long ones start from scenario() and call play() before each step, so every change lands
 * between steps and depends only on the tick and the world's state. One compares two such runs
 * with each other, another compares a run with a pinned digest, and the last checks that
 * serialize() notices edits to many parts of the world.
 */
#include <gtest/gtest.h>

#include "core/bytes.hpp"
#include "core/sha256.hpp"
#include "sim/world.hpp"
#include "step_data.hpp"

namespace vornakel::sim {
namespace {

using namespace step_test;

TEST(Step, AUnitTrainedInTheUnitLoopWaitsForTheNextStep) {
    World w = step_world();
    const auto old = add(w, 0, MARINE, 300, 300);
    const auto hall = add(w, 0, HALL, 1000, 1000);
    w.units[hall].order = Order::Train{MARINE};
    // With one tick of work left, the training ends inside the first step, while the unit loop is
    // running.
    w.units[hall].work_timer = 1;
    w.step();
    // Fatal on purpose, since the next line reads the third unit.
    ASSERT_EQ(w.units.size(), 3u);
    const SimUnit& made = w.units[2];
    EXPECT_EQ(made.unit_type, MARINE);
    EXPECT_EQ(made.upkeep_ticks, 0u);  // not upkept in the step that made it
    EXPECT_EQ(w.units[old].upkeep_ticks, 1u);
    // Nor dispatched: its animation and throttle are as a fresh unit's.
    World fresh = step_world();
    // The reference marine lives in a world that is never stepped, so it shows the values a unit
    // has straight after spawning.
    const SimUnit& ref = fresh.units[add(fresh, 0, MARINE, 1024, 1024)];
    EXPECT_EQ(made.anim, ref.anim);
    EXPECT_EQ(made.order_throttle, ref.order_throttle);
    w.step();
    EXPECT_EQ(w.units[2].upkeep_ticks, 1u);
}

TEST(Step, TickRemovalTimersAndTheEighthTick) {
    World empty = step_world();
    for (int i = 0; i < 3; ++i) empty.step();
    EXPECT_EQ(empty.tick, 3u);

    World w = step_world();
    const auto a = add(w, 0, MARINE, 300, 300);
    const auto b = add(w, 1, MARINE, 600, 300);
    w.units[b].status.lockdown_timer = 5;
    w.kill_unit(a);
    // Replaces the timer set by the kill with a short one. It reads 1 after the first step and
    // must stop at 0 over the next six, with the dead unit still in the list so that indices hold.
    w.units[a].corpse_timer = 2;
    w.matrix_hits.push_back(EffectEvent{});
    w.nuke_alerts.push_back(Point{1, 2});
    w.step();
    EXPECT_EQ(w.tick, 1u);
    EXPECT_TRUE(w.matrix_hits.empty());
    EXPECT_TRUE(w.nuke_alerts.empty());
    EXPECT_EQ(w.units[a].corpse_timer, 1);
    // One step is done, so six more reach tick 7, where the lockdown timer must still be 5; only
    // the eighth step lowers it.
    for (int i = 0; i < 6; ++i) w.step();
    EXPECT_EQ(w.units[a].corpse_timer, 0);
    EXPECT_EQ(w.units.size(), 2u);
    EXPECT_EQ(w.units[b].status.lockdown_timer, 5);  // tick 7
    w.step();
    EXPECT_EQ(w.units[b].status.lockdown_timer, 4);  // tick 8
}

// A match of a few hundred ticks' worth of production, spells and cheats, played from a script
// of changes applied between steps.
World scenario() {
    World w = fixtures::WorldBuilder(step_data())
                  .size(64, 64)
                  .players({Race::Veveda, Race::Vare, Race::Vedadod, Race::Veveda})
                  .build();
    w.players[3].rescuable = true;
    // Owners cycle by three and types by two, so players 0 to 2 get two ghosts and two marines
    // each.
    for (int i = 0; i < 12; ++i) {
        add(w, static_cast<std::uint8_t>(i % 3), static_cast<std::uint16_t>(i % 2 ? MARINE : GHOST),
            200 + 90 * i, 300 + 37 * (i % 5));
    }
    // The rescuable player's marine stands between the first two units of the loop, at (200, 300)
    // and (290, 337).
    add(w, 3, MARINE, 260, 340);
    for (std::uint8_t p = 0; p < 3; ++p) {
        const auto hall = add(w, p, HALL, 400 + 600 * p, 1200);
        w.units[hall].rally = Point{300 + 600 * p, 1500};
    }
    const auto site = add(w, 0, REFINERY, 1600, 1600);
    add(w, 0, GEYSER, 1610, 1600);
    w.units[site].completed = false;
    w.units[site].work_timer = 900;
    // Remaining and total work are equal, so the site starts with nothing built, and its 900 ticks
    // replace the table's build time of 600.
    w.units[site].work_time_total = 900;
    // Falls inside the 5000-tick runs, so they also cover the steps after the limit.
    w.time_limit = 4000;
    w.vision.emplace(64, 64);
    return w;
}

void play(World& w, std::uint64_t tick) {
    if (tick % 97 == 0) {
        for (std::size_t i = 0; i < w.units.size(); ++i) {
            SimUnit& u = w.units[i];
            if (u.alive && u.unit_type == HALL && u.production_queue.size() < 3) {
                // Since 97 is odd, its multiples alternate in parity: tick 97 queues a marine, 194
                // a ghost, 291 a marine again.
                u.production_queue.push_back(tick % 2 ? Order(Order::Train{MARINE}) : Order(Order::Train{GHOST}));
            }
        }
    }
    if (tick % 131 == 0 && !w.units.empty()) {
        // Walks the list one unit per event: tick 131 picks index 1, tick 262 index 2, wrapping at
        // the list's size. The check for an empty list keeps the remainder from dividing by zero.
        // Dead units are picked too.
        SimUnit& u = w.units[(tick / 131) % w.units.size()];
        u.status.irradiate_timer = 4;
        u.status.cloaked = !u.status.cloaked;
        u.status.matrix_timer = 3;
        u.status.matrix_hp = 200;
    }
    if (tick == 1500) w.players[1].cheat_fast_build = true;
    // Raw 1/256ths, so the unit is left with less than a tenth of a point.
    if (tick == 2500) w.units[w.units.size() / 2].hp = 21;
}

TEST(Step, TwoWorldsFromTheSameScriptStayIdentical) {
    World a = scenario();
    World b = scenario();
    for (std::uint64_t t = 1; t <= 5000; ++t) {
        play(a, t);
        play(b, t);
        a.step();
        b.step();
        // Bytes are compared ten times over the run, so a divergence is narrowed down to a window
        // of 500 ticks.
        if (t % 500 == 0) {
            ASSERT_EQ(a.serialize(), b.serialize()) << t;
        }
    }
    EXPECT_TRUE(a == b);
    // The run did something worth comparing.
    EXPECT_GT(a.units.size(), 40u);
    EXPECT_GT(std::count_if(a.units.begin(), a.units.end(), [](const SimUnit& u) { return !u.alive; }), 0);
    EXPECT_EQ(a.tick, 5000u);
}

// Two runs in one build would agree even if a phase's rules had changed; a pinned digest also
// catches that.
TEST(Step, FixedScenarioDigestAfterFiveThousandTicks) {
    World w = scenario();
    for (std::uint64_t t = 1; t <= 5000; ++t) {
        play(w, t);
        w.step();
    }
    const Bytes state = w.serialize();
    const auto digest = sha256(state);
    // The same in every build (Release, sanitizers); repin when a phase's behaviour changes.
    EXPECT_EQ(to_hex(digest), "f4838d13239157997343b4176972aee6f065ed28aa421f92c5b9241aedd3a6df") << "serialised " << state.size() << " bytes";
}

TEST(Serialize, EveryMemberChangesTheBytes) {
    const World base = scenario();
    const Bytes ref = base.serialize();
    struct Case {
        const char* name;
        void (*edit)(World&);
    } cases[] = {
        {"a unit's last member", [](World& w) { w.units[3].retail_order = 9; }},
        {"a unit's status", [](World& w) { w.units[3].status.stack_timers[8] = 1; }},
        {"a unit's order payload", [](World& w) { w.units[3].order = Order::Move{Point{0, 1}}; }},
        {"a player's upgrade level", [](World& w) { w.players[1].upgrade_levels[60] = 1; }},
        {"the generator", [](World& w) { w.draw(); }},
        {"the last World member", [](World& w) { w.creep_dirty = !w.creep_dirty; }},
        {"the vision grid", [](World& w) { w.vision->explored[5] ^= 1; }},
        {"the capture-the-flag state", [](World& w) { w.start_ctf(); }},
        {"the act log", [](World& w) { w.act_log.emplace(); }},
        {"the terrain", [](World& w) { w.terrain.elevation[7] = 2; }},
    };
    for (const auto& c : cases) {
        // Each case edits its own copy, so one edit cannot hide behind another. The act log case
        // only emplaces a default log, so its presence alone must show in the bytes.
        World w = base;
        c.edit(w);
        EXPECT_NE(w.serialize(), ref) << c.name;
    }
    // An unedited copy must give equal bytes, which shows that the differences above come from the
    // edits and not from copying.
    EXPECT_EQ(World(base).serialize(), ref);
}

}  // namespace
}  // namespace vornakel::sim

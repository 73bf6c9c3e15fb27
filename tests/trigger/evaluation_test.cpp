/*
 * Drives the trigger system through small simulated worlds and checks two things: on which ticks
 * action lists start, wait, resume and release a pause, and which conditions hold for a given
 * world state. Cases place a TriggerSystem in w.triggers, push triggers, step ticks, then read the
 * effects back from minerals, switches, the countdown and the pause fields. Switches serve as
 * probes: a switch turned on by an action proves that the list got that far. State carries over
 * between successive run_ticks calls on one world, so the tick ranges have to follow each other in
 * order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "trigger_world.hpp"

namespace vornakel {
namespace {

using namespace trigger_test;

// WAIT and SET share the value 4 without clashing, because WAIT is an action kind and SET is
// stored in the modifier field. The same holds for the other names here: the first four are kinds,
// the last two are modifiers.
constexpr std::uint8_t SET_SWITCH = 13, SET_RESOURCES = 26, WAIT = 4, PAUSE = 5, ADD = 8, SET = 4;

// Group 13 stands for the player whose list is running, so one trigger shared by several players
// pays each of them separately. Expected totals build on the 50 minerals that the test worlds
// start with.
TriggerAction add_minerals(std::uint32_t n, std::uint32_t group = 13) {
    TriggerAction a = action(SET_RESOURCES);
    a.group = group;
    a.number = n;
    a.modifier = ADD;
    return a;
}

TriggerAction set_switch(std::uint32_t n) {
    TriggerAction a = action(SET_SWITCH);
    a.number = n;
    a.modifier = SET;
    return a;
}

// The delay is given in milliseconds and becomes a whole number of ticks through
// trigger::wait_ticks, so 1000 here means 24 ticks.
TriggerAction wait_ms(std::uint32_t ms) {
    TriggerAction a = action(WAIT);
    a.time = ms;
    return a;
}

TEST(TriggerSchedule, ConditionTicksAreOneAndEveryThirtieth) {
    sim::World w = trigger_world(2);
    w.triggers = TriggerSystem{};
    w.triggers->triggers.push_back(for_players({0}, {}, {add_minerals(1)}, TRIGGER_PRESERVE));
    std::vector<std::uint64_t> ran;
    for (std::uint64_t t = 1; t <= 120; ++t) {
        const std::int32_t before = w.players[0].minerals;
        // Both bounds of run_ticks are inclusive. Stepping a single tick at a time lets a change
        // in minerals be pinned to the exact tick that caused it.
        run_ticks(w, t, t);
        if (w.players[0].minerals != before) ran.push_back(t);
    }
    EXPECT_EQ(ran, (std::vector<std::uint64_t>{1, 30, 60, 90, 120}));
    EXPECT_EQ(w.players[1].minerals, 50);  // not listed for player 1
}

TEST(TriggerSchedule, TriggerWithoutPreserveFiresOncePerPlayer) {
    sim::World w = trigger_world(3);
    w.triggers = TriggerSystem{};
    // Entry 17: every player, each scanned on its own.
    w.triggers->triggers.push_back(for_players({TRIGGER_ALL_PLAYERS_ENTRY}, {}, {add_minerals(5)}));
    run_ticks(w, 1, 100);
    // 50 + 5 = 55 for all three players. Ticks 1 to 100 contain four condition ticks (1, 30, 60,
    // 90), so a trigger that fired again would give more than 55, and a fired flag shared between
    // players would leave some at 50.
    for (const auto& p : w.players) EXPECT_EQ(p.minerals, 55);
}

TEST(TriggerSchedule, ForceEntriesFollowForceFlags) {
    sim::World w = trigger_world(4);
    w.triggers = TriggerSystem{};
    // Both tables are indexed by player. Players 1, 2 and 3 belong to force 2, and clearing
    // force_listed[2] takes out player 2 alone, not the whole force. Player 0 has force value 0
    // and so does not match the entry.
    w.triggers->force_of = {0, 2, 2, 2, 0, 0, 0, 0};
    w.triggers->force_listed[2] = false;
    w.triggers->triggers.push_back(for_players({TRIGGER_FORCE_ENTRY + 2}, {}, {add_minerals(1)}));
    run_ticks(w, 1, 1);
    EXPECT_EQ(w.players[0].minerals, 50);
    EXPECT_EQ(w.players[1].minerals, 51);
    EXPECT_EQ(w.players[2].minerals, 50);  // force flag off
    EXPECT_EQ(w.players[3].minerals, 51);
}

TEST(TriggerSchedule, CountdownEverySixteenTicksRespectingPauses) {
    struct Case {
        std::string name;
        bool countdown_paused;
        bool game_paused;
        std::uint32_t start;
        std::uint32_t want;
    };
    // The second range, ticks 16 to 64, holds four multiples of 16, so 10 drops to 6. A start of 2
    // gets the same four chances and must stop at 0, since the counter is unsigned and would
    // otherwise wrap to a huge value.
    const Case cases[] = {
        {"running", false, false, 10, 6},   // ticks 16, 32, 48, 64
        {"stops at zero", false, false, 2, 0},
        {"timer paused", true, false, 10, 10},
        {"game paused", false, true, 10, 10},
    };
    for (const auto& c : cases) {
        sim::World w = trigger_world(2);
        w.triggers = TriggerSystem{};
        w.triggers->countdown = c.start;
        w.triggers->countdown_paused = c.countdown_paused;
        w.triggers->game_paused = c.game_paused;
        // Tick 0 is a multiple of 16 too, yet the countdown must still be untouched after this
        // range.
        run_ticks(w, 0, 15);
        EXPECT_EQ(w.triggers->countdown, c.start) << c.name;
        run_ticks(w, 16, 64);
        EXPECT_EQ(w.triggers->countdown, c.want) << c.name;
    }
}

TEST(TriggerSchedule, PauseEndsWhenItsOwnerIsDefeatedOrGone) {
    // Owner 1 exists in a two-player world and owner 7 does not. The first must keep its pause
    // until it is defeated, while the second loses it on the first step.
    for (const std::uint32_t owner : {1u, 7u}) {
        sim::World w = trigger_world(2);
        w.triggers = TriggerSystem{};
        w.triggers->game_paused = true;
        w.triggers->pause_owner = TriggerPause{owner, 0};
        // Ticks 2 and 3 are not condition ticks, so the owner check has to happen on ordinary
        // ticks as well. Otherwise a paused game would hang on until tick 30.
        run_ticks(w, 2, 2);
        EXPECT_EQ(w.triggers->game_paused, owner == 1u);  // 7 is no player
        w.players[1].defeated = true;
        run_ticks(w, 3, 3);
        EXPECT_FALSE(w.triggers->game_paused) << owner;
        EXPECT_FALSE(w.triggers->pause_owner) << owner;
    }
}

TEST(TriggerSchedule, WaitLengths) {
    struct Case {
        std::uint32_t ms;
        std::uint64_t ticks;
    };
    // The rows fit 24 ticks per second with a minimum of one tick. 41 ms is 0.984 ticks and gives
    // 1 through the minimum; 42 ms is 1.008 and must not be rounded up to 2; 1500 ms gives 36. The
    // largest value times 24 exceeds 32 bits, so the product needs a wider type.
    for (const auto& c : {Case{0, 1}, Case{1, 1}, Case{41, 1}, Case{42, 1}, Case{1000, 24},
                          Case{1500, 36}, Case{4294967295u, 103079215}}) {
        EXPECT_EQ(trigger::wait_ticks(c.ms), c.ticks) << c.ms;
    }
}

// Trigger 0 waits after its first action; trigger 1 may run only after trigger 0's list ends.
TEST(TriggerSchedule, WaitSuspendsTheListAndTheScan) {
    for (const std::uint32_t ms : {0u, 1u, 1000u, 1500u}) {
        sim::World w = trigger_world(2);
        w.triggers = TriggerSystem{};
        w.triggers->triggers.push_back(for_players({0}, {}, {add_minerals(1), wait_ms(ms), set_switch(1)}));
        w.triggers->triggers.push_back(for_players({0}, {}, {set_switch(2)}));
        // The list starts on tick 1, so the four waits resume on ticks 2, 2, 25 and 37. None of
        // these is a multiple of 30, which is why switch 2 has to be still off when switch 1 comes
        // on.
        const std::uint64_t resume = 1 + trigger::wait_ticks(ms);
        run_ticks(w, 1, resume - 1);
        EXPECT_EQ(w.players[0].minerals, 51) << ms;
        EXPECT_FALSE(w.triggers->switches[1]) << ms;
        EXPECT_FALSE(w.triggers->switches[2]) << ms;
        run_ticks(w, resume, resume);
        EXPECT_TRUE(w.triggers->switches[1]) << ms;
        // The scan goes on with trigger 1 only at the next condition tick.
        EXPECT_EQ(w.triggers->switches[2], resume % 30 == 0) << ms;
        // Reaching tick 60 covers the next condition tick for every wait: 30 for the first three
        // and 60 for the one resuming on 37. Minerals staying at 51 shows that resuming continues
        // after the wait instead of replaying the list from its start.
        run_ticks(w, resume + 1, 60);
        EXPECT_TRUE(w.triggers->switches[2]) << ms;
        EXPECT_EQ(w.players[0].minerals, 51) << ms;
    }
}

TEST(TriggerSchedule, DefeatedPlayersStillFinishTheirWaitingList) {
    sim::World w = trigger_world(2);
    w.triggers = TriggerSystem{};
    // 100 ms is 2.4 ticks, cut to 2, so the list started on tick 1 resumes on tick 3, after the
    // defeat below. The later condition ticks 30, 60 and 90 then offer three chances to start
    // trigger 1, and none may be taken.
    w.triggers->triggers.push_back(for_players({0}, {}, {wait_ms(100), set_switch(1)}));
    w.triggers->triggers.push_back(for_players({0}, {}, {set_switch(2)}));
    run_ticks(w, 1, 1);
    w.players[0].defeated = true;
    run_ticks(w, 2, 90);
    EXPECT_TRUE(w.triggers->switches[1]);
    EXPECT_FALSE(w.triggers->switches[2]);  // no scanning once defeated
}

// A wait of 2000 ms is 48 ticks, so the pausing list runs on ticks 1, 49 and 97. Everything else
// has to stand still in between: player 1's scans on ticks 30, 60 and 90, and the countdown steps
// from tick 16 to 96.
TEST(TriggerSchedule, PausedGameAdvancesOnlyThePausingList) {
    sim::World w = trigger_world(2);
    w.triggers = TriggerSystem{};
    // Player 0 pauses and waits; player 1 would add minerals each condition tick.
    w.triggers->triggers.push_back(
        for_players({0}, {}, {action(PAUSE), wait_ms(2000), set_switch(3), wait_ms(2000), set_switch(4)}));
    w.triggers->triggers.push_back(for_players({1}, {}, {add_minerals(1)}, TRIGGER_PRESERVE));
    w.triggers->countdown = 100;
    // Player 0 is scanned before player 1, so the pause already applies to player 1 within this
    // same tick.
    run_ticks(w, 1, 1);
    EXPECT_TRUE(w.triggers->game_paused);
    EXPECT_EQ(w.players[1].minerals, 50);  // skipped while player 0's pause holds
    run_ticks(w, 2, 49);
    EXPECT_TRUE(w.triggers->switches[3]);  // tick 49
    EXPECT_TRUE(w.triggers->game_paused);   // waiting again, still paused
    EXPECT_EQ(w.players[1].minerals, 50);
    EXPECT_EQ(w.triggers->countdown, 100u);
    run_ticks(w, 50, 97);
    EXPECT_TRUE(w.triggers->switches[4]);
    EXPECT_FALSE(w.triggers->game_paused);  // released where the list ended
    EXPECT_FALSE(w.triggers->pause_owner);
    EXPECT_EQ(w.triggers->countdown, 100u);
    // Only tick 120 is a condition tick in this range, hence exactly one mineral for player 1.
    // Scans and countdown steps missed during the pause are not made up afterwards.
    run_ticks(w, 98, 120);
    EXPECT_EQ(w.players[1].minerals, 51);
    EXPECT_EQ(w.triggers->countdown, 99u);  // tick 112
}

// With no wait in the list, the pause begins and ends inside one tick. The release is tied to the
// end of the list, not to a later tick.
TEST(TriggerSchedule, PauseThenEndReleasesAtOnce) {
    sim::World w = trigger_world(2);
    w.triggers = TriggerSystem{};
    w.triggers->triggers.push_back(for_players({0}, {}, {action(PAUSE), set_switch(1)}));
    run_ticks(w, 1, 1);
    EXPECT_TRUE(w.triggers->switches[1]);
    EXPECT_FALSE(w.triggers->game_paused);
}

TEST(TriggerSchedule, ComputerPlayersCannotPause) {
    sim::World w = trigger_world(2);
    w.players[0].is_computer = true;
    w.triggers = TriggerSystem{};
    // The wait keeps the list open past tick 1. Without it the pause would be released at the end
    // of the list anyway, and the check below could not tell whether it had ever been taken.
    w.triggers->triggers.push_back(for_players({0}, {}, {action(PAUSE), wait_ms(1000)}));
    run_ticks(w, 1, 1);
    EXPECT_FALSE(w.triggers->game_paused);
}

TEST(TriggerSchedule, ListsAreRebuiltForThePlayerCount) {
    sim::World w = trigger_world(3);
    w.triggers = TriggerSystem{};
    w.triggers->triggers.push_back(for_players({0}, {}, {}));
    // The fired table has one row per player and one column per trigger. A single row in a
    // three-player world does not match, so the per-player tables are brought to three entries
    // before the scan uses them.
    w.triggers->fired = {{true}};  // one player's worth: stale
    run_ticks(w, 1, 1);
    ASSERT_EQ(w.triggers->fired.size(), 3u);
    EXPECT_EQ(w.triggers->fired[0], std::vector<bool>{true});  // fired again after the reset
    EXPECT_EQ(w.triggers->fired[1], std::vector<bool>{false});
    EXPECT_EQ(w.triggers->wake_tick.size(), 3u);
    EXPECT_EQ(w.triggers->resume.size(), 3u);
    EXPECT_EQ(w.triggers->objectives.size(), 3u);
}

TEST(TriggerSchedule, SystemIsOutOfTheWorldWhileItRuns) {
    sim::World w = trigger_world(2);
    w.triggers = TriggerSystem{};
    // An empty World stays without a system.
    sim::World none = trigger_world(2);
    // Stepping a world that has no trigger system must do nothing, and must not create one.
    none.step_triggers();
    EXPECT_FALSE(none.triggers);
    w.triggers->triggers.push_back(for_players({0}, {}, {add_minerals(1)}));
    run_ticks(w, 1, 1);
    // After the step the system has to be back in the world together with what the run changed,
    // here the fired flag of player 0. The ASSERT guards the dereference that follows.
    ASSERT_TRUE(w.triggers);
    EXPECT_EQ(w.triggers->fired[0][0], true);
}

// The World every condition row reads; player 0 is the current player.
sim::World condition_world() {
    sim::World w = trigger_world(3);
    auto& p0 = w.players[0];
    p0.minerals = 100;
    p0.gas = 20;
    p0.minerals_gathered = 300;
    p0.gas_gathered = 40;
    p0.kills = 5;
    p0.kills_by_type[MARINE] = 3;
    p0.kills_by_type[BASE] = 2;
    p0.losses = 4;
    p0.lost_by_type[MARINE] = 1;
    // Indexed by score kind. Slot 0 stays 0 because kind 0 is a sum: 10 + 20 + 30 + 40 = 100,
    // leaving out the custom 7 in the last slot. Kind 3 is likewise the sum of kinds 1 and 2,
    // which gives 30.
    p0.score_values = {0, 10, 20, 0, 30, 40, 0, 7};
    // Separate teams make every other player a foe. The opponents row still expects 1 rather than
    // 2, because player 2 is marked defeated below.
    for (std::uint8_t i = 0; i < 3; ++i) w.players[i].team = i;
    w.players[1].kills = 1;
    w.players[2].defeated = true;
    (void)w.spawn_px(0, MARINE, 100, 100);
    (void)w.spawn_px(0, MARINE, 300, 300);
    (void)w.spawn_px(1, MARINE, 150, 150);
    (void)w.spawn_px(0, BASE, 500, 500);
    (void)w.spawn_px(0, MINERALS, 110, 110);  // counts as player 11's
    (void)w.spawn_px(1, MARINE, 120, 120);
    // Must come right after the spawn it refers to. If dead units were counted, marines of all
    // owners would be 4 instead of 3, and those of the foes 2 instead of 1.
    w.units.back().alive = false;
    // Elapsed time is counted in units of 16 ticks, so 960 / 16 = 60: the row asking for at least
    // 60 holds and the one asking for 61 does not.
    w.tick = 960;
    return w;
}

TriggerSystem condition_system() {
    TriggerSystem s;
    // Conditions number locations from 1, and 0 means anywhere. Location 1 is therefore this first
    // rectangle, which holds one living marine each of player 0 and player 1.
    s.locations = {{0, 0, 200, 200}};
    s.countdown = 42;
    s.switches[5] = true;
    return s;
}

TEST(TriggerConditions, EveryKind) {
    struct Case {
        std::string name;
        TriggerCondition c;
        bool want;
        std::uint32_t player = 0;
    };
    // The meaning of subtype depends on the kind: the switch number for kind 11, the resource
    // choice for kind 4, the score kind for kind 21. The defaults let simple rows name only kind,
    // comparison and quantity.
    auto c = [](std::uint8_t kind, std::uint8_t cmp, std::int32_t q, std::uint32_t group = 13,
                std::uint16_t type = 0, std::uint32_t location = 0, std::uint8_t subtype = 0) {
        TriggerCondition x = condition(kind, cmp, q);
        x.group = group;
        x.unit_type = type;
        x.location = location;
        x.subtype = subtype;
        return x;
    };
    // Comparison 0 is at least, 1 at most and 10 equal; for switches, 2 is set and 3 is clear. The
    // most and least kinds yield 1 or 0, and that result is compared with the quantity. So "lowest
    // score" with quantity 0 holds because player 0 is not lowest, and "most, quantity 0" holds
    // for player 1 because 0 is at least 0. A tie counts as most.
    const Case cases[] = {
        {"0 empty kind", c(0, 99, 0), true},
        {"1 countdown equal", c(1, 10, 42), true},
        {"1 countdown at least", c(1, 0, 43), false},
        {"1 countdown at most", c(1, 1, 42), true},
        {"2 command", c(2, 10, 2, 13, MARINE), true},
        {"2 command any unit", c(2, 10, 3, 13, TRIGGER_ANY_UNIT), true},
        {"2 command men", c(2, 10, 2, 13, TRIGGER_MEN), true},
        {"2 command buildings", c(2, 10, 1, 13, TRIGGER_FACTORIES), true},
        {"2 command 228 matches nothing", c(2, 10, 0, 12, 228), true},
        {"2 command resource as player 11", c(2, 10, 1, 11, MINERALS), true},
        {"2 command resource not player 0", c(2, 10, 0, 0, MINERALS), true},
        {"2 command all owners", c(2, 10, 3, 12, MARINE), true},
        {"2 command foes", c(2, 10, 1, 14, MARINE), true},
        {"2 command bad comparison", c(2, 2, 2, 13, MARINE), false},
        {"3 bring at location", c(3, 10, 1, 13, MARINE, 1), true},
        {"3 bring anywhere", c(3, 10, 2, 13, MARINE, 0), true},
        {"3 bring beyond the list", c(3, 10, 0, 13, MARINE, 2), true},
        {"3 bring 64 is not anywhere", c(3, 10, 0, 13, MARINE, 64), true},
        {"4 accumulate minerals", c(4, 10, 300, 13, 0, 0, 0), true},
        {"4 accumulate gas", c(4, 10, 40, 13, 0, 0, 1), true},
        {"4 accumulate both", c(4, 10, 340, 13, 0, 0, 9), true},
        {"5 kills of a type", c(5, 10, 3, 13, MARINE), true},
        {"5 kills of buildings", c(5, 10, 2, 13, TRIGGER_BUILDINGS), true},
        {"5 kills of men", c(5, 10, 3, 13, TRIGGER_MEN), true},
        {"5 kills total", c(5, 10, 5, 13, TRIGGER_ANY_UNIT), true},
        {"6 command most", c(6, 10, 1, 13, MARINE), true},
        {"6 command most, player 1", c(6, 10, 1, 13, MARINE), false, 1},
        {"6 command most, quantity 0", c(6, 0, 0, 13, MARINE), true, 1},
        {"7 command most at, tied", c(7, 10, 1, 13, MARINE, 1), true, 1},
        {"8 most kills", c(8, 10, 1, 13, TRIGGER_ANY_UNIT), true},
        {"8 most kills, player 1", c(8, 10, 1, 13, TRIGGER_ANY_UNIT), false, 1},
        {"9 highest score", c(9, 10, 1, 13, 0, 0, 0), true},
        {"10 most resources", c(10, 10, 1, 13, 0, 0, 0), true},
        {"10 most resources, player 1", c(10, 10, 1, 13, 0, 0, 0), false, 1},
        {"11 switch set", c(11, 2, 0, 13, 0, 0, 5), true},
        {"11 switch clear", c(11, 3, 0, 13, 0, 0, 5), false},
        {"11 other switch clear", c(11, 3, 0, 13, 0, 0, 6), true},
        {"11 other comparison", c(11, 0, 0, 13, 0, 0, 5), false},
        {"12 elapsed time", c(12, 0, 60), true},
        {"12 elapsed time, not yet", c(12, 0, 61), false},
        {"13 never", c(13, 0, 0), false},
        {"14 opponents", c(14, 10, 1), true},
        {"15 deaths of a type", c(15, 10, 1, 13, MARINE), true},
        {"15 deaths total", c(15, 10, 4, 13, 228), true},
        {"16 command least", c(16, 10, 1, 13, MARINE), false},
        {"16 command least, defeated player counts", c(16, 10, 1, 13, MARINE), true, 2},
        {"17 command least at", c(17, 10, 1, 13, MARINE, 1), true, 2},
        {"18 least kills", c(18, 10, 1, 13, TRIGGER_ANY_UNIT), false},
        {"18 least kills, player 2", c(18, 10, 1, 13, TRIGGER_ANY_UNIT), true, 2},
        {"19 lowest score", c(19, 10, 0, 13, 0, 0, 0), true},
        {"20 least resources", c(20, 10, 0, 13, 0, 0, 1), true},
        {"21 score custom", c(21, 10, 7, 13, 0, 0, 7), true},
        {"21 score units and buildings", c(21, 10, 30, 13, 0, 0, 3), true},
        {"21 score all", c(21, 10, 100, 13, 0, 0, 0), true},
        {"21 score kind 8", c(21, 10, 0, 13, 0, 0, 8), true},
        {"22 always", c(22, 99, 0), true},
        {"23 never", c(23, 0, 0), false},
        {"200 never", c(200, 0, 0), false},
    };
    const sim::World w = condition_world();
    const TriggerSystem s = condition_system();
    for (const auto& k : cases) EXPECT_EQ(s.condition_holds(w, k.player, k.c), k.want) << k.name;

    // The scan reads its counts from per-tick tables; they must agree with the plain counts.
    sim::World scanned = condition_world();
    // The scan only tests conditions on tick 1 and on multiples of 30. The 960 set by
    // condition_world is one as well, but 30 changes the elapsed time, so the kind 12 rows are
    // left out below.
    scanned.tick = 30;
    scanned.triggers = condition_system();
    std::vector<std::size_t> rows;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Elapsed time depends on the tick; defeated players are not scanned.
        if (cases[i].c.kind == 12 || cases[i].player == 2) continue;
        const TriggerCondition cond = cases[i].c;
        // Probe switches start at 10 so that they cannot disturb switches 5 and 6, which the kind
        // 11 rows read during the same scan. Skipped cases leave gaps in the case index, so rows
        // maps trigger r back to its case.
        scanned.triggers->triggers.push_back(
            for_players({cases[i].player}, {cond}, {set_switch(static_cast<std::uint32_t>(10 + rows.size()))}));
        rows.push_back(i);
    }
    scanned.step_triggers();
    for (std::size_t r = 0; r < rows.size(); ++r) {
        EXPECT_EQ(scanned.triggers->switches[10 + r], cases[rows[r]].want) << "scan: " << cases[rows[r]].name;
    }
}

// The three triggers run in order within tick 1. The first reads a marine count of 0, the second
// creates one, and the third must read 1. A count kept from the first read would leave switch 2
// off.
TEST(TriggerConditions, CountsSeeUnitsMadeEarlierInTheSameScan) {
    sim::World w = trigger_world(2);
    w.triggers = TriggerSystem{};
    TriggerAction create = action(44);
    create.group = 13;
    create.unit_type = MARINE;
    TriggerCondition none = condition(2, 10, 0);
    none.group = 13;
    TriggerCondition one = none;
    one.quantity = 1;
    w.triggers->triggers.push_back(for_players({0}, {none}, {set_switch(1)}));
    w.triggers->triggers.push_back(for_players({0}, {}, {create}));
    w.triggers->triggers.push_back(for_players({0}, {one}, {set_switch(2)}));
    run_ticks(w, 1, 1);
    EXPECT_TRUE(w.triggers->switches[1]);
    EXPECT_TRUE(w.triggers->switches[2]);
}

// A count read before an action that moves units, hands them over or moves a location, and
// read again after it in the same scan, sees the change.
TEST(TriggerConditions, BringCountsSeeMovedGivenUnitsAndMovedLocations) {
    TriggerAction move_units = action(39);  // player 0's ghosts at location 1 to location 2
    move_units.group = 13;
    move_units.unit_type = GHOST;
    move_units.location = 1;
    move_units.number = 2;
    TriggerAction give_units = action(48);  // player 0's ghosts at location 1 to player 1
    give_units.group = 13;
    give_units.unit_type = GHOST;
    give_units.location = 1;
    give_units.number = 1;
    TriggerAction move_location = action(38);  // location 3 onto the ghost
    move_location.unit_type = GHOST;
    move_location.location = 3;
    move_location.number = 3;
    struct Case {
        const char* name;
        TriggerAction act;
        std::uint32_t group;  // whose ghosts are counted
        std::uint32_t location;
    } cases[] = {
        {"move units", move_units, 13, 2},
        {"give units", give_units, 1, 1},
        {"move location", move_location, 13, 3},
    };
    for (const auto& c : cases) {
        sim::World w = trigger_world(2);
        (void)w.spawn_px(0, GHOST, 100, 100);
        w.triggers = TriggerSystem{};
        // The ghost at (100, 100) lies in location 1 only. Before the action, each case therefore
        // counts 0: locations 2 and 3 are empty, and player 1 owns no ghost.
        w.triggers->locations = {{0, 0, 200, 200}, {1000, 1000, 1200, 1200}, {2000, 2000, 2100, 2100}};
        TriggerCondition there = condition(3, 10, 1);  // at least one
        there.group = c.group;
        there.unit_type = GHOST;
        there.location = c.location;
        w.triggers->triggers.push_back(for_players({0}, {there}, {set_switch(1)}));
        w.triggers->triggers.push_back(for_players({0}, {}, {c.act}));
        w.triggers->triggers.push_back(for_players({0}, {there}, {set_switch(2)}));
        run_ticks(w, 1, 1);
        // The same condition is tested before and after the action. The first test has to fail,
        // both to show the starting count and to make the system read it before the change.
        EXPECT_FALSE(w.triggers->switches[1]) << c.name;
        EXPECT_TRUE(w.triggers->switches[2]) << c.name;
    }
}

TEST(TriggerConditions, FoesFollowAlliancesMadeInTheSameScan) {
    sim::World w = trigger_world(3);
    // Different teams make player 1 a foe at the start, so its one marine is the whole foe count
    // of player 0.
    for (std::uint8_t i = 0; i < 3; ++i) w.players[i].team = i;
    (void)w.spawn_px(1, MARINE, 100, 100);
    w.triggers = TriggerSystem{};
    TriggerCondition foes = condition(2, 10, 1);
    foes.group = 14;
    TriggerCondition no_foes = foes;
    no_foes.quantity = 0;
    TriggerAction ally = action(57);
    ally.group = 1;
    ally.unit_type = 1;
    w.triggers->triggers.push_back(for_players({0}, {foes}, {set_switch(1)}));
    // The alliance changes no unit, only who counts as a foe. The marine is still there, but the
    // foe count must fall from 1 to 0 for the next trigger, and player 0's action alone is enough
    // for that.
    w.triggers->triggers.push_back(for_players({0}, {}, {ally}));
    w.triggers->triggers.push_back(for_players({0}, {no_foes}, {set_switch(2)}));
    run_ticks(w, 1, 1);
    EXPECT_TRUE(w.triggers->switches[1]);
    EXPECT_TRUE(w.triggers->switches[2]);
}

TEST(TriggerConditions, FirstFalseConditionStopsTheTest) {
    sim::World w = trigger_world(2);
    w.triggers = TriggerSystem{};
    TriggerCondition yes = condition(22);
    TriggerCondition no = condition(13);
    // The true condition after the false one must not rescue the trigger, since all conditions
    // have to hold.
    w.triggers->triggers.push_back(for_players({0}, {yes, no, yes}, {set_switch(1)}));
    w.triggers->triggers.push_back(for_players({0}, {yes, yes}, {set_switch(2)}));
    run_ticks(w, 1, 1);
    EXPECT_FALSE(w.triggers->switches[1]);
    EXPECT_TRUE(w.triggers->switches[2]);
    // A trigger whose conditions fail is not used up. Its fired flag stays clear, so a later scan
    // can still run it.
    EXPECT_FALSE(w.triggers->fired[0][0]);
}

}  // namespace
}  // namespace vornakel

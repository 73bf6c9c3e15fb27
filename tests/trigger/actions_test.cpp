/*
 * Runs single trigger actions against a small world and compares what changed with what should
 * have. action_world() and action_system() build the starting states; the large table passes
 * through check(), which compares the whole world and the whole trigger system, so an unexpected
 * side effect fails a row too. The later tests look at fields one by one where many inputs lead to
 * one value, such as switches, transmission lengths and leaderboard values. Unless a test says
 * otherwise, player 0 runs the action as trigger 0.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "trigger_world.hpp"

namespace vornakel {
namespace {

using namespace trigger_test;

// Unit indexes of action_world().
enum : std::size_t { M0, M1, M_P1, Z0, G0, C0, MIN0, D0, B0, UNIT_COUNT };

// The order of the spawns must match the enum above, because tests use its names as indexes into
// w.units. Positions matter as well: location 1 spans 0 to 200, so it holds the units near (100,
// 100) to (160, 160) but not M1 at (300, 300), and B0 at (500, 500) is the one unit in location 2.
sim::World action_world() {
    sim::World w = trigger_world(3);
    (void)w.spawn_px(0, MARINE, 100, 100);
    (void)w.spawn_px(0, MARINE, 300, 300);
    (void)w.spawn_px(1, MARINE, 150, 150);
    (void)w.spawn_px(0, ZEALOT, 120, 120);
    (void)w.spawn_px(0, GHOST, 130, 130);
    (void)w.spawn_px(0, CARRIER, 140, 140);
    (void)w.spawn_px(0, MINERALS, 110, 110);
    // A known starting amount, so a row that sets the resource amount has something to change.
    w.units[MIN0].resource_amount = 1500;
    (void)w.spawn_px(0, DOODAD, 160, 160);
    w.units[D0].doodad_enabled = true;
    (void)w.spawn_px(0, BASE, 500, 500);
    // Each player starts on a team of its own, so the alliance rows see every change of team.
    for (std::uint8_t i = 0; i < 3; ++i) w.players[i].team = i;
    // Wake ticks in the rows count from here: a wait that ends at 124 lasts 24 ticks.
    w.tick = 100;
    return w;
}

// Builds a trigger system with three locations, one property record and one empty trigger. Actions
// number locations and records from 1, so location 2 is s.locations[1] and record 1 is
// s.unit_properties[0].
TriggerSystem action_system(std::size_t players = 3) {
    TriggerSystem s;
    s.locations = {{0, 0, 200, 200}, {400, 400, 600, 600}, {1000, 1000, 1100, 1100}};
    map::UnitProperties r;
    r.valid_elements = 0x3E;
    r.valid_properties = 0x1F;
    r.state_flags = 0x1F;
    // Hit points, shields and energy are percentages of the unit type's maximum, not points.
    r.hit_points = 50;
    r.shields = 200;  // counts as 100
    r.energy = 50;
    // Wider than 16 bits on purpose: a mineral field made with this record ends up with 0x2345.
    r.resources = 0x12345;
    r.hangar = 9;
    s.unit_properties = {r};
    // The rows run as trigger 0, so that index must exist in the list and in the flags below.
    s.triggers.push_back(Trigger{});
    // The per-player lists have one entry for each player, and the flag lists inside them one
    // entry for each trigger. A caller with a larger world must pass the same player count here.
    s.fired.assign(players, {false});
    s.preserved.assign(players, {false});
    s.wake_tick.assign(players, 0);
    s.resume.assign(players, std::nullopt);
    s.objectives.assign(players, std::nullopt);
    return s;
}

// Group 13 is the default because it means the player who runs the trigger, player 0 in these
// tests. The parameters are plain integers and number comes before location, so swapped arguments
// would compile without a word. Fields not listed here, such as time, string, sound and flags, are
// set by the caller afterwards.
TriggerAction act(std::uint8_t kind, std::uint32_t group = 13, std::uint16_t unit_type = 0,
                  std::uint8_t modifier = 0, std::uint32_t number = 0, std::uint32_t location = 0) {
    TriggerAction a = action(kind);
    a.group = group;
    a.unit_type = unit_type;
    a.modifier = modifier;
    a.number = number;
    a.location = location;
    return a;
}

// Waits, transmissions and preserve go through the list runner, the rest straight to execute.
void run_one(TriggerSystem& s, sim::World& w, const TriggerAction& a) {
    if (a.kind == 3 || a.kind == 4 || a.kind == 7) {
        // The list holds this one action, so after a wait the next index is 1; that is the second
        // value of TriggerResume{0, 1} in the rows.
        s.run_actions(w, 0, 0, std::span<const TriggerAction>(&a, 1), 0);
    } else {
        s.execute(w, 0, 0, a);
    }
}

// One row of the table. A null `before` means the standard state is used as it is, and a null
// `want` means the action must change nothing.
struct Case {
    std::string name;
    TriggerAction a;
    std::function<void(sim::World&, TriggerSystem&)> before;
    std::function<void(sim::World&, TriggerSystem&)> want;  // edits a copy of the before state
};

// Each row: the World and the system after the action equal the state before with `want`
// applied, so a row also catches changes it does not expect.
void check(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        sim::World w = action_world();
        TriggerSystem s = action_system();
        // The setup has to run before the copies are taken; otherwise its own changes would count
        // as effects of the action.
        if (c.before) c.before(w, s);
        sim::World want_w = w;
        TriggerSystem want_s = s;
        // The expected edits go to the copies, so `want` never sees what the action did.
        if (c.want) c.want(want_w, want_s);
        run_one(s, w, c.a);
        EXPECT_TRUE(w == want_w) << c.name;
        EXPECT_TRUE(s == want_s) << c.name;
    }
}

// Applies the expected traces of a trigger kill: the unit stays in the list, so later indexes
// hold, but is dead with a Die order. Losses and kills are left alone, so a row fails if the
// action counts a death.
void killed(sim::World& w, std::initializer_list<std::size_t> units) {
    for (const std::size_t i : units) {
        w.units[i].alive = false;
        w.units[i].order = sim::Order::Die{};
    }
}

// A door after the units of action_world(), closed (blocking paths) or open.
constexpr std::uint16_t DOOR = 205;
// Returns a setup step for check(). The door becomes the unit at index UNIT_COUNT, the first after
// the named ones, and the expected states rely on that index.
std::function<void(sim::World&, TriggerSystem&)> add_door(bool closed) {
    return [closed](sim::World& w, TriggerSystem&) {
        const auto door = w.spawn_px(0, DOOR, 170, 170);
        // ASSERT_TRUE needs a function returning void, which this lambda is. A failure leaves just
        // the lambda; the row itself still runs on.
        ASSERT_TRUE(door);
        ASSERT_EQ(*door, std::size_t{UNIT_COUNT});
        w.units[UNIT_COUNT].doodad_enabled = closed;
        // The flag must agree with doodad_enabled: a closed door is enabled and blocks with 3, an
        // open one is disabled and has 2.
        w.units[UNIT_COUNT].blocker_flag = closed ? 3 : 2;
    };
}

TriggerLeaderboard board(std::uint8_t kind, std::optional<std::uint32_t> goal,
                         std::optional<std::uint32_t> location, std::uint16_t unit_type) {
    // 77 is the string that the lb helper below puts into its actions. The unit type fills two
    // fields, which hold the same value in every board built here.
    return {goal, location, 0, 77, unit_type, unit_type, kind};
}

// The number that starts a row's name is the action kind. A kind may have several rows, for its
// modifiers, its limits and the inputs that must change nothing.
TEST(TriggerActions, EveryKind) {
    using W = sim::World;
    using S = TriggerSystem;
    TriggerAction text = act(9);
    text.string = 12;
    // With these flags the text cue below carries true; the transmission leaves its flags at zero
    // and its text cue carries false.
    text.flags = 4 | 1;
    // Modifier 9 subtracts the number from the time: 2000 - 3000 would be negative, so the length
    // is held at 0 ms.
    TriggerAction transmission = act(7, 13, ZEALOT, 9, 3000, 2);
    transmission.time = 2000;
    transmission.string = 21;
    transmission.sound = 22;
    TriggerAction sound = act(8);
    sound.sound = 5;
    TriggerAction wait = act(4);
    wait.time = 1000;
    TriggerAction countdown = act(14, 0, 0, 8);
    countdown.time = 30;
    TriggerAction objectives = act(12);
    objectives.string = 9;
    TriggerAction portrait = act(29, 0, GHOST);
    portrait.time = 1500;
    TriggerAction next = act(41);
    next.string = 5;
    // Goal number and location are passed for every kind, also for those that use neither, so the
    // rows expecting std::nullopt show that these kinds ignore them.
    auto lb = [](std::uint8_t kind, std::uint16_t unit_type, std::uint32_t number, std::uint32_t location) {
        TriggerAction a = act(kind, 0, unit_type, 0, number, location);
        a.string = 77;
        return a;
    };
    // Numbers behind some rows: in row 38 the base at (500, 500) is 400 pixels right of and below
    // the centre of location 1, (100, 100), so location 2 moves from 400..600 to 800..1000. In
    // rows 39 and 46 `number` is the destination and `location` selects the units, which is why M0
    // is affected and M1 is not. Where a modifier gives a count, as in rows 25 and 48, units are
    // taken in list order.
    const std::vector<Case> cases = {
        {"1 victory", act(1), [](W& w, S&) { w.players[0].defeated = true; },
         [](W& w, S&) {
             // The setup marks the winner as defeated, so the row shows that victory also clears
             // that flag.
             w.players[0].defeated = false;
             w.winner = 0;
         }},
        {"2 defeat", act(2), nullptr,
         [](W& w, S&) {
             w.players[0].defeated = true;
             killed(w, {M0, M1, Z0, G0, C0, D0, B0});  // not the mineral field
         }},
        {"3 preserve", act(3), nullptr, [](W&, S& s) { s.preserved[0][0] = true; }},
        {"4 wait 1000 ms", wait, nullptr,
         [](W&, S& s) {
             // 1000 ms come to 24 ticks, counted from tick 100. The runner stores where to go on:
             // trigger 0, action 1.
             s.wake_tick[0] = 124;
             s.resume[0] = TriggerResume{0, 1};
         }},
        {"5 pause game", act(5), nullptr,
         [](W&, S& s) {
             // The owner is recorded as player 0, trigger 0.
             s.game_paused = true;
             s.pause_owner = TriggerPause{0, 0};
         }},
        {"6 unpause game", act(6),
         [](W&, S& s) {
             // The pause belongs to another player and trigger, yet player 0 may end it.
             s.game_paused = true;
             s.pause_owner = TriggerPause{2, 4};
         },
         [](W&, S& s) {
             s.game_paused = false;
             s.pause_owner.reset();
         }},
        {"7 transmission, subtracting the number", transmission, nullptr,
         [](W&, S& s) {
             // The last value is the length, held at 0 as worked out above.
             s.transmissions.push_back({0, 21, ZEALOT, 0});
             s.transmission_pings.push_back({0, 2});
             s.cues.push_back({TriggerCue::Sound{22, 0}});
             s.cues.push_back({TriggerCue::Text{false, 21, 0, 0}});
             // Even a transmission of length 0 makes the list wait until the next tick, 100 + 1.
             s.wake_tick[0] = 101;
             s.resume[0] = TriggerResume{0, 1};
         }},
        {"8 play sound", sound, nullptr, [](W&, S& s) { s.cues.push_back({TriggerCue::Sound{5, 0}}); }},
        {"9 display text", text, nullptr,
         [](W&, S& s) { s.cues.push_back({TriggerCue::Text{true, 12, 0, 0}}); }},
        {"10 center view", act(10, 0, 0, 0, 0, 3), nullptr,
         [](W&, S& s) { s.view_centers.push_back({0, 3}); }},
        {"11 create with properties", act(11, 13, ZEALOT, 2, 1, 1), nullptr,
         [](W& w, S&) {
             // For kind 11 the modifier is the count, here 2, and the number picks property record
             // 1. Both units appear at the centre of location 1.
             for (int n = 0; n < 2; ++n) {
                 const std::size_t i = *w.spawn_px(0, ZEALOT, 100, 100);
                 sim::SimUnit& u = w.units[i];
                 // Hit points and shields are stored in 1/256 of a point: 50 percent of 100 is 50,
                 // and the record's 200 percent for shields is held to 100, which gives 60. Energy
                 // is stored in whole points.
                 u.hp = 50 * 256;
                 u.shields = 60 * 256;
                 u.energy = 100;  // half of 200 points
                 u.status.cloaked = true;
                 u.status.burrowed = true;
                 u.status.hallucination = true;
                 u.invincible = true;  // not lifted: zealots cannot lift off
             }
         }},
        {"12 mission objectives", objectives, nullptr, [](W&, S& s) { s.objectives[0] = 9u; }},
        {"13 set switch", act(13, 0, 0, 4, 7), nullptr, [](W&, S& s) { s.switches[7] = true; }},
        {"14 countdown add", countdown, [](W&, S& s) { s.countdown = 10; },
         [](W&, S& s) {
             // 10 seconds set up plus 30 added. Changing the countdown also makes it visible.
             s.countdown = 40;
             s.countdown_shown = true;
         }},
        {"15 run AI script", act(15, 0, 0, 0, 0x44434241), nullptr,
         [](W&, S& s) { s.script_requests.push_back({0, 0x44434241, 0, 0, 0}); }},
        {"16 run AI script at location", act(16, 0, 0, 0, 7, 2), nullptr,
         [](W&, S& s) { s.script_requests.push_back({0, 7, 1, 500, 500}); }},
        {"16 run AI script at a missing location", act(16, 0, 0, 0, 7, 9), nullptr,
         [](W&, S& s) { s.script_requests.push_back({0, 7, 0, 0, 0}); }},
        {"17 leaderboard control", lb(17, MARINE, 5, 2), nullptr,
         [](W&, S& s) { s.leaderboard = board(17, std::nullopt, std::nullopt, MARINE); }},
        {"18 leaderboard control at", lb(18, MARINE, 5, 2), nullptr,
         [](W&, S& s) { s.leaderboard = board(18, std::nullopt, 2u, MARINE); }},
        {"19 leaderboard resources", lb(19, 1, 5, 2), nullptr,
         [](W&, S& s) { s.leaderboard = board(19, std::nullopt, std::nullopt, 1); }},
        {"20 leaderboard kills", lb(20, MARINE, 5, 2), nullptr,
         [](W&, S& s) { s.leaderboard = board(20, std::nullopt, std::nullopt, MARINE); }},
        {"21 leaderboard score", lb(21, 3, 5, 2), nullptr,
         [](W&, S& s) { s.leaderboard = board(21, std::nullopt, std::nullopt, 3); }},
        {"22 kill units", act(22, 13, MARINE), nullptr, [](W& w, S&) { killed(w, {M0, M1}); }},
        {"22 kill resources as player 11", act(22, 11, TRIGGER_ANY_UNIT), nullptr,
         [](W& w, S&) { killed(w, {MIN0}); }},
        {"23 kill units at location", act(23, 13, TRIGGER_ANY_UNIT, 0, 0, 1), nullptr,
         [](W& w, S&) { killed(w, {M0, Z0, G0, C0, D0}); }},
        {"24 remove units", act(24, 17, MARINE), nullptr, [](W& w, S&) { killed(w, {M0, M1, M_P1}); }},
        {"25 remove units at location, two of them", act(25, 13, TRIGGER_ANY_UNIT, 2, 0, 1), nullptr,
         [](W& w, S&) { killed(w, {M0, Z0}); }},
        {"26 set resources: subtract below zero", act(26, 13, 0, 9, 100), nullptr,
         [](W& w, S&) { w.players[0].minerals = -50; }},
        {"26 set resources: add both, saturating", act(26, 1, 2, 8, 0xFFFFFFFFu),
         [](W& w, S&) { w.players[1].gas = 5; },
         [](W& w, S&) {
             // Unit type 2 selects both resources. Adding 0xFFFFFFFF to gas 5 would overflow, so
             // both stop at the largest 32-bit signed value.
             w.players[1].minerals = 2147483647;
             w.players[1].gas = 2147483647;
         }},
        {"27 set score: kind 0 set to 10", act(27, 13, 0, 7, 10), nullptr,
         [](W& w, S&) {
             // Kind 0 spreads the number over four entries: 10 / 4 = 2, and the remainder is
             // dropped.
             for (std::size_t k : {1, 2, 4, 5}) w.players[0].score_values[k] = 2;
         }},
        {"27 set score: kind 0 set to -6", act(27, 13, 0, 7, static_cast<std::uint32_t>(-6)), nullptr,
         [](W& w, S&) {
             // The number is read as signed, and the division goes toward zero: -6 / 4 = -1, not
             // -2.
             for (std::size_t k : {1, 2, 4, 5}) w.players[0].score_values[k] = -1;
         }},
        {"27 set score: kind 6 add 9", act(27, 13, 6, 8, 9), nullptr,
         [](W& w, S&) {
             // Kind 6 covers two entries, so each gets 9 / 2 = 4.
             w.players[0].score_values[4] = 4;
             w.players[0].score_values[5] = 4;
         }},
        {"27 set score: kind 7 subtract", act(27, 13, 7, 9, 3), nullptr,
         [](W& w, S&) { w.players[0].score_values[7] = -3; }},
        {"28 minimap ping", act(28, 0, 0, 0, 0, 2), nullptr,
         [](W&, S& s) { s.minimap_pings.push_back({0, 2}); }},
        {"29 talking portrait", portrait, nullptr, [](W&, S& s) { s.portraits.push_back({0, GHOST, 1500}); }},
        {"30 mute unit speech", act(30), nullptr, [](W&, S& s) { s.speech_muted = true; }},
        {"31 unmute unit speech", act(31), [](W&, S& s) { s.speech_muted = true; },
         [](W&, S& s) { s.speech_muted = false; }},
        {"32 leaderboard computer players toggled", act(32, 0, 0, 6), nullptr,
         [](W&, S& s) { s.leaderboard_computers = false; }},
        {"33 leaderboard goal control", lb(33, MARINE, 5, 2), nullptr,
         [](W&, S& s) { s.leaderboard = board(33, 5u, std::nullopt, MARINE); }},
        {"34 leaderboard goal control at", lb(34, MARINE, 5, 2), nullptr,
         [](W&, S& s) { s.leaderboard = board(34, 5u, 2u, MARINE); }},
        {"35 leaderboard goal resources", lb(35, 0, 5, 2), nullptr,
         [](W&, S& s) { s.leaderboard = board(35, 5u, std::nullopt, 0); }},
        {"36 leaderboard goal kills", lb(36, MARINE, 5, 2), nullptr,
         [](W&, S& s) { s.leaderboard = board(36, 5u, std::nullopt, MARINE); }},
        {"37 leaderboard goal score", lb(37, 1, 5, 2), nullptr,
         [](W&, S& s) { s.leaderboard = board(37, 5u, std::nullopt, 1); }},
        {"38 move location by a unit's offset", act(38, 0, BASE, 0, 2, 1), nullptr,
         [](W&, S& s) { s.locations[1] = {800, 800, 1000, 1000}; }},
        {"38 move location with unit type 0", act(38, 0, 0, 0, 2, 1), nullptr, nullptr},
        {"38 move location, no such unit", act(38, 0, 150, 0, 2, 1), nullptr, nullptr},
        {"39 move units", act(39, 13, MARINE, 0, 2, 1), [](W& w, S&) { w.units[M0].waypoints.push_back({1, 2}); },
         [](W& w, S&) {
             // Positions are in 1/256 pixel, and the target is the centre of location 2. The old
             // waypoints must go, or the unit would walk on along a path from its former place.
             w.units[M0].x = 500 * 256;
             w.units[M0].y = 500 * 256;
             w.units[M0].waypoints.clear();
         }},
        {"39 move units to location 64", act(39, 13, MARINE, 0, 64, 1), nullptr, nullptr},
        {"40 leaderboard greed", lb(40, MARINE, 500, 2), nullptr,
         [](W&, S& s) { s.leaderboard = TriggerLeaderboard{500u, std::nullopt, 0, 77, 0, 0, 40}; }},
        {"41 next scenario", next, nullptr, [](W&, S& s) { s.next_scenario = 4u; }},
        {"41 next scenario 0", act(41), nullptr, [](W&, S& s) { s.next_scenario = 0u; }},
        {"42 doodad cleared", act(42, 0, DOODAD, 5), nullptr,
         [](W& w, S&) { w.units[D0].doodad_enabled = false; }},
        {"42 doodad toggled", act(42, 0, DOODAD, 6, 0, 1), nullptr,
         [](W& w, S&) { w.units[D0].doodad_enabled = false; }},
        {"42 doodad set, other modifiers keep", act(42, 0, DOODAD, 9), nullptr, nullptr},
        {"42 doodad outside the location", act(42, 0, DOODAD, 5, 0, 2), nullptr, nullptr},
        {"42 door opened stops blocking paths", act(42, 0, DOOR, 5), add_door(true),
         [](W& w, S&) {
             // Both fields change together; a disabled door that kept flag 3 would look open and
             // still block.
             w.units[UNIT_COUNT].doodad_enabled = false;
             w.units[UNIT_COUNT].blocker_flag = 2;
         }},
        {"42 door closed blocks paths", act(42, 0, DOOR, 6), add_door(false),
         [](W& w, S&) {
             w.units[UNIT_COUNT].doodad_enabled = true;
             w.units[UNIT_COUNT].blocker_flag = 3;
         }},
        {"43 invulnerable", act(43, 13, MARINE, 4, 0, 1), nullptr, [](W& w, S&) { w.units[M0].invincible = true; }},
        {"44 create units, all players", act(44, 17, MARINE, 0, 0, 2), nullptr,
         [](W& w, S&) {
             // A count of 0 still makes one unit for each player.
             for (std::uint8_t o = 0; o < 3; ++o) (void)w.spawn_px(o, MARINE, 500, 500);
         }},
        {"45 set deaths add", act(45, 13, MARINE, 8, 5), [](W& w, S&) { w.players[0].lost_by_type[MARINE] = 2; },
         [](W& w, S&) { w.players[0].lost_by_type[MARINE] = 7; }},
        {"45 set deaths of a group sets the total", act(45, 13, TRIGGER_MEN, 7, 3000000000u), nullptr,
         [](W& w, S&) { w.players[0].losses = static_cast<std::int32_t>(3000000000u); }},
        {"45 set deaths subtract stops at 0", act(45, 13, MARINE, 9, 5), [](W& w, S&) { w.players[0].lost_by_type[MARINE] = 2; },
         [](W& w, S&) { w.players[0].lost_by_type[MARINE] = 0; }},
        {"46 order patrol", act(46, 13, MARINE, 1, 2, 1), [](W& w, S&) { w.act_log.emplace(); },
         [](W& w, S&) { w.units[M0].order = sim::Order::Patrol{{100, 100}, {500, 500}, true}; }},
        {"47 comment", act(47, 13, MARINE, 7, 5, 1), nullptr, nullptr},
        {"48 give units", act(48, 13, MARINE, 1, 1), nullptr, [](W& w, S&) { w.units[M0].owner = 1; }},
        {"49 hit points at 0 percent", act(49, 13, MARINE, 0, 0), nullptr,
         [](W& w, S&) { w.units[M0].hp = w.units[M1].hp = 1; }},
        {"49 hit points at 50 percent", act(49, 13, MARINE, 1, 50), nullptr,
         [](W& w, S&) { w.units[M0].hp = 20 * 256; }},
        {"50 energy", act(50, 13, GHOST, 0, 50), nullptr, [](W& w, S&) { w.units[G0].energy = 100; }},
        {"51 shields", act(51, 13, ZEALOT, 0, 150), [](W& w, S&) { w.units[Z0].shields = 0; },
         [](W& w, S&) { w.units[Z0].shields = 60 * 256; }},
        {"51 shields of a type without them", act(51, 13, MARINE, 0, 50), nullptr, nullptr},
        {"52 resource amount", act(52, 11, 0, 0, 0x10005), nullptr,
         [](W& w, S&) { w.units[MIN0].resource_amount = 5; }},
        {"52 resource amount outside the location", act(52, 11, 0, 0, 5, 2), nullptr, nullptr},
        {"53 hangar", act(53, 13, CARRIER, 0, 3), nullptr, [](W& w, S&) { w.units[C0].hangar_count = 3; }},
        {"53 hangar up to capacity", act(53, 13, CARRIER, 0, 300), nullptr,
         [](W& w, S&) { w.units[C0].hangar_count = 4; }},
        {"54 pause timer", act(54), nullptr, [](W&, S& s) { s.countdown_paused = true; }},
        {"55 unpause timer", act(55), [](W&, S& s) { s.countdown_paused = true; },
         [](W&, S& s) { s.countdown_paused = false; }},
        {"56 draw", act(56), [](W& w, S&) { w.winner = 1; }, [](W& w, S&) { w.winner.reset(); }},
        {"57 alliance: ally", act(57, 1, 1), nullptr, [](W& w, S&) { w.players[1].team = 0; }},
        {"57 alliance: allied victory", act(57, 17, 2), nullptr,
         [](W& w, S&) {
             // Allying gives the other player one's own team number. The group covers everybody,
             // and player 0's own entry stays as it was.
             w.players[1].team = 0;
             w.players[2].team = 0;
             w.players[0].allied_victory = true;
         }},
        {"57 alliance: enemy", act(57, 1, 0), [](W& w, S&) { w.players[1].team = 0; },
         [](W& w, S&) { w.players[1].team = 1; }},
        {"57 alliance with oneself", act(57, 13, 2), nullptr, nullptr},
        {"58 unknown kind", act(58), nullptr, nullptr},
    };
    // The rows share no state, since check() builds a new world and system for each one.
    check(cases);
}

TEST(TriggerActions, SwitchModifiers) {
    struct Case {
        std::uint8_t modifier;
        bool before;
        bool after;
    };
    // 4 sets, 5 clears and 6 toggles, tested both ways; 11 is tested from on alone, where the
    // switch ends up off. 7 and 0 are no switch modifiers here and leave the value as it was.
    const Case cases[] = {{4, false, true}, {5, true, false}, {11, true, false}, {6, true, false},
                          {6, false, true}, {7, true, true},  {0, false, false}};
    for (const auto& c : cases) {
        sim::World w = action_world();
        TriggerSystem s = action_system();
        // 255 is the last switch; 256 is tested as out of range further down.
        s.switches[255] = c.before;
        s.execute(w, 0, 0, act(13, 0, 0, c.modifier, 255));
        EXPECT_EQ(s.switches[255], c.after) << int(c.modifier);
    }
}

TEST(TriggerActions, TransmissionLengths) {
    struct Case {
        std::uint8_t modifier;
        std::uint32_t time, number, ms;
    };
    // 7 takes the number instead of the time, 8 adds it, 9 subtracts it, and another modifier
    // leaves the time alone. Results are held to the unsigned 32-bit range: 4294967000 + 3000
    // becomes 4294967295, and 2000 - 3000 becomes 0.
    const Case cases[] = {{7, 2000, 3000, 3000}, {8, 2000, 3000, 5000}, {8, 4294967000u, 3000, 4294967295u},
                          {9, 2000, 3000, 0},    {9, 3000, 2000, 1000}, {0, 2000, 3000, 2000}};
    for (const auto& c : cases) {
        TriggerAction a = act(7, 0, 0, c.modifier, c.number);
        a.time = c.time;
        EXPECT_EQ(trigger::transmission_ms(a), c.ms) << int(c.modifier) << " " << c.time;
    }
}

TEST(TriggerActions, CreateUnitsPlacesAndCounts) {
    struct Case {
        std::string name;
        std::uint32_t group, location, number;
        std::uint8_t modifier;
        std::size_t made;
        std::int32_t x, y;
    };
    // Location 64, 0 and beyond the list: the middle of the 64 x 64 tile map.
    const Case cases[] = {
        {"one per listed player with count 0", 17, 1, 0, 0, 3, 100, 100},
        {"three for the current player", 13, 2, 0, 3, 3, 500, 500},
        {"location 64", 13, 64, 0, 1, 1, 1024, 1024},
        {"location 0", 13, 0, 0, 1, 1, 1024, 1024},
        {"location beyond the list", 13, 4, 0, 1, 1, 1024, 1024},
        {"absent players are skipped", 9, 1, 0, 1, 0, 0, 0},
        {"group 27 means the current player", 27, 1, 0, 1, 1, 100, 100},
    };
    for (const auto& c : cases) {
        sim::World w = action_world();
        TriggerSystem s = action_system();
        s.execute(w, 0, 0, act(44, c.group, MARINE, c.modifier, c.number, c.location));
        // The size is asserted first so that the loop can visit just the new units, which follow
        // the named ones.
        ASSERT_EQ(w.units.size(), UNIT_COUNT + c.made) << c.name;
        for (std::size_t i = UNIT_COUNT; i < w.units.size(); ++i) {
            // The middle of a 64-tile side is 64 * 32 / 2 = 1024 pixels, stored as 1024 * 256.
            EXPECT_EQ(w.units[i].x, c.x * 256) << c.name;
            EXPECT_EQ(w.units[i].y, c.y * 256) << c.name;
            EXPECT_EQ(w.units[i].hp, 40 * 256) << c.name;  // no property record
        }
    }
    // Group 17 tries all twelve slots: with twelve players each gets one.
    sim::World w = trigger_world(12);
    // Both helpers get the same count, so the per-player lists cover all twelve players. This
    // world starts without units, so index and owner can be compared directly.
    TriggerSystem s = action_system(12);
    s.execute(w, 0, 0, act(44, 17, MARINE));
    ASSERT_EQ(w.units.size(), 12u);
    for (std::uint8_t o = 0; o < 12; ++o) EXPECT_EQ(w.units[o].owner, o);
}

TEST(TriggerActions, PropertyRecordsApplyOnlyWhenValid) {
    struct Case {
        std::uint32_t number;
        std::uint16_t unit_type;
        bool applied;
    };
    // The system holds one record. Number 0 names none, 2 lies past the end and 65 far past it; in
    // these cases the unit is still made, but with its normal values.
    for (const auto& c : {Case{1, MARINE, true}, Case{0, MARINE, false}, Case{2, MARINE, false},
                          Case{65, MARINE, false}}) {
        sim::World w = action_world();
        TriggerSystem s = action_system();
        s.execute(w, 0, 0, act(11, 13, c.unit_type, 1, c.number, 1));
        ASSERT_EQ(w.units.size(), UNIT_COUNT + 1);
        // The record's 50 percent of a marine's 40 hit points is 20.
        EXPECT_EQ(w.units.back().hp, c.applied ? 20 * 256 : 40 * 256) << c.number;
        EXPECT_EQ(w.units.back().invincible, c.applied) << c.number;
    }
    // Lifting, resources and the hangar apply only to units that have them.
    sim::World w = action_world();
    // One world serves the four actions below. Each adds one unit, so units.back() is the one just
    // made.
    TriggerSystem s = action_system();
    s.execute(w, 0, 0, act(11, 13, BASE, 1, 1, 1));
    EXPECT_TRUE(w.units.back().lifted);
    s.execute(w, 0, 0, act(11, 13, MINERALS, 1, 1, 1));
    // The amount keeps the low 16 bits of the record's value: 0x12345 becomes 0x2345.
    EXPECT_EQ(w.units.back().resource_amount, 0x2345);
    s.execute(w, 0, 0, act(11, 13, CARRIER, 1, 1, 1));
    EXPECT_EQ(w.units.back().hangar_count, 4);  // 9 held to the capacity
    s.execute(w, 0, 0, act(11, 13, GHOST, 1, 1, 1));
    EXPECT_EQ(w.units.back().energy, 100);
}

TEST(TriggerActions, BadRecordsAreIgnored) {
    const TriggerAction bad[] = {
        act(44, 13, 228),                 // unit type above the table
        act(11, 13, 65535, 1, 1),
        act(13, 0, 0, 4, 256),            // switch beyond the list
        act(13, 0, 0, 4, 0xFFFFFFFFu),
        act(23, 13, MARINE, 0, 0, 4),     // location beyond the list selects nothing
        act(39, 13, MARINE, 0, 0, 1),     // destination 0
        act(39, 13, MARINE, 0, 64, 1),    // destination 64
        act(39, 13, MARINE, 0, 4, 1),     // destination beyond the list
        act(46, 13, MARINE, 0, 4000000000u, 1),
        act(38, 0, BASE, 0, 4, 1),        // move location: destination beyond the list
        act(38, 0, BASE, 0, 1, 99),
        act(45, 13, 229, 7, 9),           // deaths of 229: nothing
        act(45, 13, 1000, 7, 9),
        act(26, 40, 0, 7, 9),             // made a resource kind that changes nothing below
        act(42, 0, MARINE, 4),            // no doodad of that type
        act(52, 11, 0, 0, 5, 1000),
        act(16, 0, 0, 0, 1, 0xFFFFFFFFu),
    };
    for (std::size_t i = 0; i < std::size(bad); ++i) {
        sim::World w = action_world();
        TriggerSystem s = action_system();
        TriggerAction a = bad[i];
        // Without this the row would test just the group number; with it the resource kind is out
        // of range too.
        if (a.kind == 26) a.unit_type = 3;  // a resource kind that changes nothing
        // Taken before the action, so the comparison covers the whole world and system and not
        // just the field a row aims at.
        const sim::World before_w = w;
        TriggerSystem before_s = s;
        s.execute(w, 0, 0, a);
        // A script request is still queued when its location does not exist; it then carries zeros
        // in place of a position.
        if (a.kind == 16) before_s.script_requests.push_back({0, 1, 0, 0, 0});
        EXPECT_TRUE(w == before_w) << "row " << i;
        EXPECT_TRUE(s == before_s) << "row " << i;
    }
}

TEST(TriggerActions, OrderPatrolRecordsNothing) {
    sim::World w = action_world();
    // The log is optional, so it must exist for an empty log to prove that trigger orders are not
    // recorded.
    w.act_log.emplace();
    TriggerSystem s = action_system();
    s.execute(w, 0, 0, act(46, 17, MARINE, 1, 2, 1));
    EXPECT_TRUE(w.act_log->empty());
    // The patrol starts where the unit stands when ordered and ends at the centre of location 2,
    // so the two marines get different first points.
    EXPECT_EQ(w.units[M0].order, (sim::Order::Patrol{{100, 100}, {500, 500}, true}));
    EXPECT_EQ(w.units[M_P1].order, (sim::Order::Patrol{{150, 150}, {500, 500}, true}));
    EXPECT_TRUE(w.units[M1].order.is<sim::Order::Idle>());  // outside the location
}

TEST(TriggerActions, OrdersMoveAndAttackMoveWithoutRecording) {
    struct Case {
        std::uint8_t modifier;
        sim::Order want;
    };
    // 0 moves and 2 attack-moves; 7 stands for an unknown modifier, which is treated as a move.
    // Modifier 1, patrol, has its own test above.
    const Case cases[] = {{0, sim::Order::Move{{500, 500}}},
                          {2, sim::Order::AttackMove{{500, 500}}},
                          {7, sim::Order::Move{{500, 500}}}};
    for (const auto& c : cases) {
        sim::World w = action_world();
        w.act_log.emplace();
        // A queued order must be dropped along with the current one, or the unit would go back to
        // its old plans after the trigger's order.
        w.units[M0].order_queue.push_back(sim::Order::Stop{});
        TriggerSystem s = action_system();
        s.execute(w, 0, 0, act(46, 13, MARINE, c.modifier, 2, 1));
        EXPECT_EQ(w.units[M0].order, c.want) << int(c.modifier);
        EXPECT_TRUE(w.units[M0].order_queue.empty()) << int(c.modifier);
        EXPECT_TRUE(w.units[M1].order.is<sim::Order::Idle>()) << int(c.modifier);  // outside
        EXPECT_TRUE(w.act_log->empty()) << int(c.modifier);
    }
    // No destination: nothing is ordered.
    sim::World w = action_world();
    TriggerSystem s = action_system();
    // Location 64 serves as a place for creating units but not as a destination for orders.
    s.execute(w, 0, 0, act(46, 13, MARINE, 0, 64, 1));
    EXPECT_TRUE(w.units[M0].order.is<sim::Order::Idle>());
}

TEST(TriggerActions, LeaderboardValues) {
    sim::World w = action_world();
    w.players[0].minerals = 70;
    w.players[0].gas = 30;
    w.players[0].kills_by_type[MARINE] = 4;
    // Distinct powers of two show which entries a sum took: all scores is 1 + 2 + 4 + 8 = 15, and
    // the custom score is 16 at index 7.
    w.players[0].score_values = {0, 1, 2, 0, 4, 8, 0, 16};
    TriggerSystem s = action_system();
    EXPECT_EQ(s.leaderboard_value(w, 0), 0);  // none yet
    struct Case {
        std::string name;
        TriggerLeaderboard board;
        std::int64_t want;
    };
    // The plain control row counts M0 and M1 but not player 1's marine, and location 1 leaves just
    // M0. Resource kind 2 adds both amounts, 70 + 30. The kills row for group 229 gives 0,
    // although marine kills are set.
    const Case cases[] = {
        {"control", {std::nullopt, std::nullopt, 0, 0, MARINE, MARINE, 17}, 2},
        {"control at", {std::nullopt, 1u, 0, 0, MARINE, MARINE, 18}, 1},
        {"goal control of men", {5u, std::nullopt, 0, 0, TRIGGER_MEN, TRIGGER_MEN, 33}, 6},
        {"resources: minerals", {std::nullopt, std::nullopt, 0, 0, 0, 0, 19}, 70},
        {"resources: gas", {std::nullopt, std::nullopt, 0, 0, 1, 1, 35}, 30},
        {"resources: both", {std::nullopt, std::nullopt, 0, 0, 2, 2, 19}, 100},
        {"kills", {std::nullopt, std::nullopt, 0, 0, MARINE, MARINE, 20}, 4},
        {"kills of a group", {std::nullopt, std::nullopt, 0, 0, 229, 229, 36}, 0},
        {"score, all", {std::nullopt, std::nullopt, 0, 0, 0, 0, 21}, 15},
        {"score, custom", {std::nullopt, std::nullopt, 0, 0, 7, 7, 37}, 16},
        {"greed", {500u, std::nullopt, 0, 0, 0, 0, 40}, 0},
    };
    for (const auto& c : cases) {
        s.leaderboard = c.board;
        EXPECT_EQ(s.leaderboard_value(w, 0), c.want) << c.name;
        // The world has players 0 to 2, so index 3 must give 0 and not read past the list.
        EXPECT_EQ(s.leaderboard_value(w, 3), 0) << c.name;  // not a player
    }
}

// Taking entries moves the reader's own position and leaves the queue as it is. That is how
// several readers can follow one queue without stealing from each other.
TEST(TriggerActions, QueueReadersTakeOnlyNewEntries) {
    TriggerSystem s;
    TriggerQueueReader<TriggerCue> a;
    TriggerQueueReader<TriggerCue> b;
    s.cues.push_back({TriggerCue::Sound{1, 0}});
    EXPECT_EQ(a.take(s.cues).size(), 1u);
    s.cues.push_back({TriggerCue::Sound{2, 0}});
    s.cues.push_back({TriggerCue::Sound{3, 0}});
    const auto fresh = a.take(s.cues);
    ASSERT_EQ(fresh.size(), 2u);
    // Entries come oldest first, and the one taken before is not repeated.
    EXPECT_EQ(std::get<TriggerCue::Sound>(fresh[0].cue).string, 2u);
    EXPECT_TRUE(a.take(s.cues).empty());
    EXPECT_EQ(b.take(s.cues).size(), 3u);  // each reader has its own position
}

// Killing by a trigger leaves nothing pointing at the dead: its passengers go with it, strikes it
// called are dropped, orders aimed at it end; yet no death is counted.
TEST(TriggerActions, KillTidiesLinksWithoutCountingDeaths) {
    sim::World w = action_world();
    TriggerSystem s = action_system();
    // The link is set on both sides: the carrier lists its passenger and the passenger names its
    // carrier.
    w.units[C0].passengers = {w.units[M1].id};
    w.units[M1].carried_by = w.units[C0].id;
    w.units[M_P1].order = sim::Order::AttackUnit{w.units[C0].id};
    w.units[M_P1].target = w.units[C0].id;
    sim::NukeStrike strike;
    // The carrier stands in as the caller of the strike, so killing it must drop the strike
    // although the silo still lives.
    strike.ghost = w.units[C0].id;
    strike.silo = w.units[B0].id;
    w.nuke_strikes.push_back(strike);
    // The counts are read before the action, since the point is that they stay the same.
    const auto losses = w.players[0].losses;
    const auto kills = w.players[1].kills;

    s.execute(w, 0, 0, act(22, 13, CARRIER));  // kill units: the current player's carriers

    EXPECT_FALSE(w.units[C0].alive);
    EXPECT_TRUE(w.units[C0].order.is<sim::Order::Die>());
    EXPECT_FALSE(w.units[M1].alive) << "the passenger leaves play with its carrier";
    EXPECT_TRUE(w.nuke_strikes.empty());
    EXPECT_FALSE(w.units[M_P1].target.has_value());
    // Both the target field and the order named the dead unit, so both must be cleared.
    EXPECT_FALSE(w.units[M_P1].order.is<sim::Order::AttackUnit>());
    EXPECT_EQ(w.players[0].losses, losses);
    EXPECT_EQ(w.players[1].kills, kills);
    // A unit of the same owner with no link to the carrier must survive.
    EXPECT_TRUE(w.units[M0].alive);
}

}  // namespace
}  // namespace vornakel

// A small scripted map played headless to its end: its triggers create units, run a countdown,
// move a location onto a unit, move units, wait, and declare victory and defeat.
#include <gtest/gtest.h>

#include "core/sha256.hpp"
#include "fixtures/chk.hpp"
#include "trigger_world.hpp"

namespace vornakel {
namespace {

using namespace trigger_test;

fixtures::TrigAction act(std::uint8_t kind, std::uint32_t group = 13, std::uint16_t unit_type = 0,
                         std::uint8_t modifier = 0, std::uint32_t number = 0, std::uint32_t location = 0) {
    fixtures::TrigAction a;
    a.kind = kind;
    a.group = group;
    a.unit_type = unit_type;
    a.modifier = modifier;
    a.number = number;
    a.location = location;
    return a;
}

fixtures::TrigCondition cond(std::uint8_t kind, std::uint8_t comparison, std::int32_t quantity,
                             std::uint32_t group = 13, std::uint16_t unit_type = 0,
                             std::uint32_t location = 0, std::uint8_t subtype = 0) {
    return {location, group, quantity, unit_type, comparison, kind, subtype};
}

fixtures::TrigRecord record(std::size_t player, std::vector<fixtures::TrigCondition> c,
                            std::vector<fixtures::TrigAction> a) {
    fixtures::TrigRecord r;
    r.players[player] = 1;
    r.conditions = std::move(c);
    r.actions = std::move(a);
    r.filler = 0xA5;
    return r;
}

Bytes scripted_chk() {
    fixtures::SimpleMap m;
    m.owners[0] = 6;
    m.owners[1] = 6;
    map::MapUnit cc0;
    cc0.serial = 1;
    cc0.unit_type = BASE;
    cc0.x = 400;
    cc0.y = 400;
    cc0.owner = 0;
    map::MapUnit cc1 = cc0;
    cc1.serial = 2;
    cc1.x = 1700;
    cc1.y = 1700;
    cc1.owner = 1;
    m.units = {cc0, cc1};
    m.strings = {"Arrival", "Reinforcements are on their way."};

    const std::vector<map::MapLocation> locations = {
        {100, 100, 300, 300, 0, 0},      // 1: landing zone
        {900, 900, 1100, 1100, 0, 0},    // 2: goal
        {0, 0, 64, 64, 0, 0},            // 3: beacon, moved onto the first marine
    };
    map::UnitProperties half;
    half.valid_elements = 1u << 1;
    half.hit_points = 50;

    fixtures::TrigAction text = act(9);
    text.string = 2;
    fixtures::TrigAction countdown = act(14, 0, 0, 7);
    countdown.time = 5;
    fixtures::TrigAction wait = act(4);
    wait.time = 500;
    const std::vector<fixtures::TrigRecord> triggers = {
        // 0: three ghosts at the landing zone, a five-second countdown.
        record(0, {cond(22, 0, 0)},
               {act(44, 13, GHOST, 3, 0, 1), countdown, text, act(13, 0, 0, 4, 1)}),
        // 1: when the countdown runs out, mark the first ghost, send the squad to the goal,
        // and after half a second add a wounded ghost at the mark.
        record(0, {cond(11, 2, 0, 0, 0, 0, 1), cond(1, 10, 0)},
               {act(38, 0, GHOST, 0, 3, 3), act(39, 13, GHOST, 0, 2, 1), wait,
                act(13, 0, 0, 4, 2), act(11, 13, GHOST, 1, 1, 3)}),
        // 2: three ghosts at the goal win.
        record(0, {cond(11, 2, 0, 0, 0, 0, 2), cond(3, 0, 3, 0, GHOST, 2)}, {act(1)}),
        // 3: player 1 loses once player 0 commands four ghosts.
        record(1, {cond(2, 0, 4, 0, GHOST)}, {act(2)}),
    };
    m.extra_sections.push_back({"FORC", fixtures::chk_forc({0, 0, 0, 0, 0, 0, 0, 0}, {}, {})});
    m.extra_sections.push_back({"MRGN", fixtures::chk_mrgn(locations)});
    m.extra_sections.push_back({"UPRP", fixtures::chk_uprp(std::span(&half, 1))});
    m.extra_sections.push_back({"TRIG", fixtures::chk_triggers(triggers)});
    return fixtures::simple_chk(m);
}

sim::World scripted_world(SharedGameData data) {
    auto scenario = map::Scenario::parse(scripted_chk());
    EXPECT_TRUE(scenario);
    const fixtures::Vf4Megatile tile = fixtures::vf4_uniform(map::VF4_WALKABLE);
    const Bytes vf4 = fixtures::vf4_bytes(std::span(&tile, 1));
    const std::vector<sim::Race> races = {sim::Race::Veveda, sim::Race::Veveda};
    return sim::World::from_scenario_occupied(*scenario, std::move(data), vf4, std::nullopt, races,
                                              std::nullopt);
}

// Steps until the match has a winner, at most `limit` ticks.
void play(sim::World& w, std::uint64_t limit) {
    while (!w.winner && w.tick < limit) w.step();
}

TEST(TriggerScriptedMap, PlaysToItsEnd) {
    const SharedGameData data = trigger_data();
    sim::World w = scripted_world(data);
    ASSERT_TRUE(w.triggers);
    ASSERT_EQ(w.triggers->triggers.size(), 4u);
    ASSERT_EQ(w.units.size(), 2u);
    play(w, 2000);

    // The countdown ends at tick 80, trigger 1 runs at the condition tick 90 and waits 12
    // ticks, and the win comes at the condition tick 120.
    EXPECT_EQ(w.tick, 120u);
    EXPECT_EQ(w.winner, std::optional<std::uint8_t>(0));
    EXPECT_FALSE(w.players[0].defeated);
    EXPECT_TRUE(w.players[1].defeated);

    // Types, owners, life and hit points come from the triggers alone; exact positions also
    // depend on crowd separation, so they are checked against the locations the units were
    // sent to, and the digest below pins them.
    struct Golden {
        std::uint16_t type;
        std::uint8_t owner;
        bool alive;
        std::int32_t hp;
    };
    const Golden golden[] = {
        {BASE, 0, true, 1500 * 256},  {BASE, 1, false, 1500 * 256}, {GHOST, 0, true, 45 * 256},
        {GHOST, 0, true, 45 * 256},   {GHOST, 0, true, 45 * 256},
        {GHOST, 0, true, 45 * 128},  // half its hit points from the property record
    };
    ASSERT_EQ(w.units.size(), std::size(golden));
    for (std::size_t i = 0; i < std::size(golden); ++i) {
        const auto& u = w.units[i];
        const auto& g = golden[i];
        EXPECT_EQ(u.unit_type, g.type) << i;
        EXPECT_EQ(u.owner, g.owner) << i;
        EXPECT_EQ(u.alive, g.alive) << i;
        EXPECT_EQ(u.hp, g.hp) << i;
    }
    EXPECT_EQ(w.units[0].x, 400 * 256);
    EXPECT_TRUE(w.units[1].order.is<sim::Order::Die>());

    const TriggerSystem& t = *w.triggers;
    const auto in = [](const TriggerRect& r, const sim::SimUnit& u) {
        const std::int32_t x = u.x / 256, y = u.y / 256;
        return r.left <= x && x < r.right && r.top <= y && y < r.bottom;
    };
    for (std::size_t i = 2; i < 5; ++i) EXPECT_TRUE(in(t.locations[1], w.units[i])) << i;
    // The beacon kept its size, was moved onto the first ghost inside the landing zone, and the
    // last ghost was created at its centre.
    const TriggerRect beacon = t.locations[2];
    EXPECT_EQ(beacon.right - beacon.left, 64);
    EXPECT_EQ(beacon.bottom - beacon.top, 64);
    const auto [bx, by] = beacon.centre();
    EXPECT_TRUE(bx >= 100 && bx < 300 && by >= 100 && by < 300) << bx << " " << by;
    EXPECT_EQ(w.units[5].x, bx * 256);
    EXPECT_EQ(w.units[5].y, by * 256);
    EXPECT_EQ(t.locations[0], (TriggerRect{100, 100, 300, 300}));
    EXPECT_EQ(t.countdown, 0u);
    EXPECT_TRUE(t.countdown_shown);
    EXPECT_TRUE(t.switches[1]);
    EXPECT_TRUE(t.switches[2]);
    ASSERT_EQ(t.cues.size(), 1u);
    EXPECT_EQ(t.cues[0], (TriggerCue{TriggerCue::Text{false, 2, 0, 0}}));
    EXPECT_EQ(t.fired[0], (std::vector<bool>{true, true, true, false}));
    EXPECT_EQ(t.fired[1], (std::vector<bool>{false, false, false, true}));
    EXPECT_EQ(t.resume[0], std::nullopt);
    EXPECT_EQ(t.wake_tick[0], 102u);

    // The whole final state, trigger system included. Every phase of the step feeds it, so a
    // phase that changes behaviour changes this digest too.
    const auto digest = sha256(w.serialize());
    EXPECT_EQ(to_hex(digest), "458349f8f8c9ca7f930efbd80f2e3260cbb2b9e486b9b870ec7224703965fc23") << "the scripted map's final state changed";

    // The same map plays out the same way.
    sim::World again = scripted_world(data);
    play(again, 2000);
    EXPECT_TRUE(again == w);
}

}  // namespace
}  // namespace vornakel

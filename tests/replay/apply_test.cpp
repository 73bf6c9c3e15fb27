/*
 * Checks replay::apply_act, which carries out a recorded action on a World. scene() builds the
 * same small world for each test from the shared tables in data(), with the act log switched on.
 * The tests compare applied actions with direct calls of the commands, look at what is logged on
 * success and on refusal, and try the cheat codes one by one. The last two run whole matches: one
 * replays its own log and must reach the same state, the other must end in a fixed hash. Both rely
 * on the simulation giving the same result from the same start and the same actions.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "fixtures/world_builder.hpp"
#include "replay.hpp"

using namespace vornakel;
using sim::Order;
using sim::RecAct;
using sim::SimError;
using sim::World;
namespace ra = sim::rec_act;

namespace {

constexpr std::uint16_t MARINE = 0;
constexpr std::uint16_t COMMAND_CENTER = 106;
constexpr std::uint16_t HATCHERY = 131;

// The tables are built on the first call and kept until the process ends, so the scenes of all
// tests start from the same data.
const SharedGameData& data() {
    static const SharedGameData d = [] {
        fixtures::GameDataBuilder b;
        b.unit(COMMAND_CENTER).flags = unit_flags::BUILDING;
        b.unit(HATCHERY).flags = unit_flags::BUILDING;
        // Four different extents, so mixing up two sides changes the building's box: it reaches 40
        // to the left but 44 to the right, 30 up but 20 down.
        b.unit(HATCHERY).extent_left = 40;
        b.unit(HATCHERY).extent_up = 30;
        b.unit(HATCHERY).extent_right = 44;
        b.unit(HATCHERY).extent_down = 20;
        // Move queues.
        b.order(6, OrderType{.queueable = true, .icon = 3});
        return b.build();
    }();
    return d;
}

// Unit ids: 1 marine (player 0), 2 command centre (0), 3 hatchery (1), 4 marine (1).
World scene() {
    // Ids follow the order of the unit() calls, starting at 1. The tests name units by these
    // numbers, so a new unit belongs after the last one.
    World w = fixtures::WorldBuilder(data())
                  .size(32, 32)
                  .players({sim::Race::Veveda, sim::Race::Vedadod})
                  .unit(0, MARINE, 100, 100)
                  .unit(0, COMMAND_CENTER, 300, 300)
                  .unit(1, HATCHERY, 600, 600)
                  .unit(1, MARINE, 200, 200)
                  .build();
    // The log is optional and must be engaged here: the tests dereference act_log without asking,
    // and nothing is recorded while it is empty.
    w.act_log.emplace();
    return w;
}

}  // namespace

// Applying an action gives the World that calling its command directly gives, act log included.
TEST(ApplyAct, EachKindCallsItsCommand) {
    // The direct function makes the same change without apply_act. Where the World method it calls
    // leaves the log alone, the row records the action itself, and only if the method reports
    // success.
    struct Case {
        const char* name;
        RecAct act;
        std::function<void(World&)> direct;
    };
    // A row need not succeed in this scene. If the command refuses, both worlds have to stay as
    // they were, which the same comparison proves.
    const Case cases[] = {
        {"Issue", ra::Issue{1, Order::Move{{50, 60}}},
         [](World& w) { (void)w.issue(1, Order::Move{{50, 60}}); }},
        {"Issue refused", ra::Issue{99, Order::Stop{}}, [](World&) {}},
        {"Train", ra::Train{2, MARINE}, [](World& w) { (void)w.train(2, MARINE); }},
        {"Morph", ra::Morph{3, 37}, [](World& w) { (void)w.morph(3, 37); }},
        {"MorphBuilding", ra::MorphBuilding{3, 132}, [](World& w) { (void)w.morph_building(3, 132); }},
        {"Research", ra::Research{2, 1}, [](World& w) { (void)w.research(2, 1); }},
        {"Upgrade", ra::Upgrade{2, 1}, [](World& w) { (void)w.upgrade(2, 1); }},
        {"Cancel", ra::Cancel{2}, [](World& w) { (void)w.cancel_production(2); }},
        {"Rally", ra::Rally{2, 40, 50}, [](World& w) { (void)w.set_rally(2, 40, 50); }},
        {"Addon", ra::Addon{2, 107}, [](World& w) { (void)w.build_addon(2, 107); }},
        {"Cast", ra::Cast{1, sim::Spell::StimPacks, sim::SpellTarget::none()},
         [](World& w) {
             // The unrecorded variant adds no log entry, so the row adds one after success.
             // Without it the two logs would differ.
             if (w.cast_unrecorded(1, sim::Spell::StimPacks, sim::SpellTarget::none()))
                 w.record(ra::Cast{1, sim::Spell::StimPacks, sim::SpellTarget::none()});
         }},
        {"CancelBuild", ra::CancelBuild{2},
         [](World& w) {
             if (w.cancel_construction_unrecorded(2)) w.record(ra::CancelBuild{2});
         }},
        {"UnloadOne", ra::UnloadOne{2, 1}, [](World& w) { (void)w.unload_unit(2, 1); }},
        {"MorphUnit", ra::MorphUnit{1, 3},
         [](World& w) {
             if (w.morph_unit_unrecorded(1, 3)) w.record(ra::MorphUnit{1, 3});
         }},
        {"Cloak", ra::Cloak{1, true}, [](World& w) { (void)w.set_cloak(1, true); }},
        {"Nuke", ra::Nuke{1, 10, 10}, [](World& w) { (void)w.launch_nuke(1, 10, 10); }},
        {"ShieldBattery", ra::ShieldBattery{2, 1}, [](World& w) { (void)w.shield_battery(2, 1); }},
        {"Hangar", ra::Hangar{2}, [](World& w) { (void)w.build_hangar_unit(2); }},
        {"SpawnLarva", ra::SpawnLarva{3}, [](World& w) { (void)w.spawn_larva(3); }},
        {"CancelAddon", ra::CancelAddon{2},
         [](World& w) {
             if (w.cancel_addon_unrecorded(2)) w.record(ra::CancelAddon{2});
         }},
        {"CancelMorph", ra::CancelMorph{3}, [](World& w) { (void)w.cancel_morph(3); }},
        {"Cheat", ra::Cheat{0, 1},
         [](World& w) {
             // Code 1 gives 500 minerals. The row writes the field and the log entry by hand
             // instead of going through a command.
             w.players[0].minerals += 500;
             w.record(ra::Cheat{0, 1});
         }},
        {"Beacon", ra::Beacon{0, 10, 10}, [](World& w) { (void)w.move_beacon(0, 10, 10); }},
        {"Dequeue", ra::Dequeue{2}, [](World& w) { (void)w.dequeue_production(2); }},
        {"QueueOrder", ra::QueueOrder{1, Order::Move{{70, 80}}},
         [](World& w) {
             if (w.queue_order(1, Order::Move{{70, 80}})) w.record(ra::QueueOrder{1, Order::Move{{70, 80}}});
         }},
        {"AiSpawn", ra::AiSpawn{1, MARINE, 40, 5000},
         [](World& w) {
             // The map is 32 tiles of 32 pixels high, so its last pixel row is 1023. The requested
             // y of 5000 is clamped to that for the spawn, while the log keeps 5000 as it was
             // asked for.
             if (w.spawn_px(1, MARINE, 40, 32 * 32 - 1)) w.record(ra::AiSpawn{1, MARINE, 40, 5000});
         }},
    };
    // One flag per action tag. A new action kind without a row leaves its flag false and fails the
    // loop at the end.
    std::vector<bool> kinds(RecAct::KIND_COUNT, false);
    for (const auto& c : cases) {
        // Two separate worlds, so that neither run sees what the other changed.
        World applied = scene();
        World direct = scene();
        replay::apply_act(applied, c.act);
        c.direct(direct);
        EXPECT_TRUE(applied == direct) << c.name;
        // The hash is computed apart from operator==, so this also shows that equal worlds hash
        // alike.
        EXPECT_EQ(replay::state_hash(applied), replay::state_hash(direct)) << c.name;
        // One entry after success, none after a refusal. Comparing the worlds would miss a case
        // where both sides record twice.
        EXPECT_LE(applied.act_log->size(), 1u) << c.name;
        kinds[c.act.tag()] = true;
    }
    for (std::size_t k = 0; k < kinds.size(); ++k) EXPECT_TRUE(kinds[k]) << "no row for tag " << k;
}

// One world is carried through three accepted actions, and its state is then the baseline for the
// refusals.
TEST(ApplyAct, RecordsOnceOnSuccessAndNothingOnRefusal) {
    World w = scene();
    EXPECT_TRUE(replay::apply_act(w, ra::Issue{1, Order::Move{{50, 60}}}));
    ASSERT_EQ(w.act_log->size(), 1u);
    // The queued order is entered once, like an Issue.
    EXPECT_TRUE(replay::apply_act(w, ra::QueueOrder{1, Order::Move{{70, 80}}}));
    ASSERT_EQ(w.act_log->size(), 2u);
    EXPECT_EQ((*w.act_log)[1].act, (RecAct{ra::QueueOrder{1, Order::Move{{70, 80}}}}));
    // units counts from 0, so unit 1 is units[0]. After an Issue and a QueueOrder its queue holds
    // a single order.
    EXPECT_EQ(w.units[0].order_queue.size(), 1u);
    EXPECT_TRUE(replay::apply_act(w, ra::SpawnLarva{3}));
    EXPECT_EQ(w.act_log->size(), 3u);

    // Refusals: the command's error comes back, nothing changes, nothing is appended. A rally
    // point for an unknown unit is ignored by its command, which never refuses.
    const World before = w;
    // An empty error means that the row does not check which error comes back. The cheat rows sit
    // just past the limits: player 2 in a game of players 0 and 1, and code 16 after the last
    // code, 15.
    const struct {
        RecAct act;
        std::optional<sim::SimError> error;
    } refusals[] = {
        {ra::Issue{99, Order::Stop{}}, sim::SimError::BadUnit},
        {ra::QueueOrder{99, Order::Stop{}}, sim::SimError::BadUnit},
        {ra::SpawnLarva{1}, std::nullopt},
        {ra::Cast{99, sim::Spell::Healing, {}}, sim::SimError::BadUnit},
        {ra::Cheat{2, 0}, sim::SimError::BadOwner},
        {ra::Cheat{0, 16}, sim::SimError::Unsupported},
        {ra::Rally{99, 1, 1}, std::nullopt},
    };
    for (const auto& c : refusals) {
        const auto r = replay::apply_act(w, c.act);
        // The one row that reports success. It still goes through the comparison below, so an
        // ignored rally point must leave the log alone too.
        if (c.act.is<ra::Rally>()) {
            EXPECT_TRUE(r);
        } else {
            // Stops the test on an unexpected success, because reading error() from a result that
            // holds a value is not allowed.
            ASSERT_FALSE(r) << c.act;
            if (c.error) {
                EXPECT_EQ(r.error(), *c.error) << c.act;
            }
        }
        EXPECT_TRUE(w == before) << c.act;
    }
    // With the act log off nothing is recorded, but the action still applies.
    World quiet = scene();
    quiet.act_log.reset();
    replay::apply_act(quiet, ra::Cheat{0, 0});
    EXPECT_FALSE(quiet.act_log.has_value());
    // The scene starts player 0 with 50 minerals, and code 0 adds 10000.
    EXPECT_EQ(quiet.players[0].minerals, 50 + 10000);
}

TEST(ApplyAct, CheatCodes) {
    struct Case {
        std::uint8_t code;
        std::function<bool(const World&)> check;
    };
    // A fresh scene gives player 0 50 minerals and no gas, hence 10050 and 10000 after code 0, and
    // 550 and 0 after code 1. Code 9 raises the upgrade levels by one; indexes 0 and 60 are
    // sampled.
    const Case cases[] = {
        {0, [](const World& w) { return w.players[0].minerals == 10050 && w.players[0].gas == 10000; }},
        {1, [](const World& w) { return w.players[0].minerals == 550 && w.players[0].gas == 0; }},
        {2, [](const World& w) { return w.players[0].gas == 500; }},
        {3, [](const World& w) { return w.players[0].cheat_invulnerable; }},
        {4, [](const World& w) { return w.players[0].cheat_free_energy; }},
        {5, [](const World& w) { return w.players[0].cheat_unlimited_supply; }},
        {6, [](const World& w) { return w.players[0].cheat_map_revealed; }},
        {7, [](const World& w) { return w.players[0].cheat_map_revealed; }},
        {8, [](const World& w) { return w.players[0].cheat_fast_build; }},
        {9, [](const World& w) { return w.players[0].upgrade_levels[0] == 1 && w.players[0].upgrade_levels[60] == 1; }},
        {10, [](const World& w) { return w.players[0].cheat_all_techs && w.players[0].cheat_instant_upgrade; }},
        {11, [](const World& w) { return w.players[0].cheat_no_requirements; }},
        {12, [](const World& w) { return w.winner == std::optional<std::uint8_t>(0); }},
        {13, [](const World& w) { return w.players[0].defeated; }},
        {14, [](const World& w) { return w.players[0].cheat_never_lose; }},
        {15, [](const World& w) { return w.computer_spells_blocked; }},
    };
    for (const auto& c : cases) {
        World w = scene();
        replay::apply_act(w, ra::Cheat{0, c.code});
        EXPECT_TRUE(c.check(w)) << "code " << int(c.code);
        EXPECT_EQ(w.act_log->size(), 1u) << "code " << int(c.code);
    }
    // Codes 6 and 7 toggle the same flag; 9 stops at level 3.
    World w = scene();
    replay::apply_act(w, ra::Cheat{0, 6});
    replay::apply_act(w, ra::Cheat{0, 7});
    // Code 6 switched the flag on and code 7 switched it off again.
    EXPECT_FALSE(w.players[0].cheat_map_revealed);
    // One upgrade already at the limit and one just below it: code 9 must leave the 3 alone and
    // take the 2 to 3.
    w.players[0].upgrade_levels[4] = 3;
    w.players[0].upgrade_levels[5] = 2;
    replay::apply_act(w, ra::Cheat{0, 9});
    EXPECT_EQ(w.players[0].upgrade_levels[4], 3);
    EXPECT_EQ(w.players[0].upgrade_levels[5], 3);
    // Resource additions wrap.
    w.players[1].minerals = 0x7FFFFF00;
    replay::apply_act(w, ra::Cheat{1, 1});
    // 0x7FFFFF00 is 2147483392, and 500 more is past the largest int32, so the stored value
    // becomes -2147483404. The expected value is added as unsigned, since signed overflow is
    // undefined.
    EXPECT_EQ(w.players[1].minerals, static_cast<std::int32_t>(0x7FFFFF00u + 500u));
}

// A recorded match replays to the same state: the act log applied to a fresh World tick by tick.
TEST(ApplyAct, ReplayingTheActLogReachesTheSameHash) {
    World live = scene();
    // Ticks must ascend: the cursor below moves forward only and would get stuck on an entry whose
    // tick has passed.
    const std::vector<std::pair<std::uint64_t, RecAct>> script = {
        {3, ra::Issue{1, Order::Move{{500, 400}}}},
        {10, ra::Issue{4, Order::Move{{120, 130}}}},
        {20, ra::QueueOrder{1, Order::Move{{50, 50}}}},
        {30, ra::Cheat{0, 1}},
        {40, ra::SpawnLarva{3}},
        {50, ra::Issue{4, Order::AttackUnit{1}}},
    };
    std::size_t next = 0;
    for (int t = 0; t < 300; ++t) {
        while (next < script.size() && script[next].first == live.tick) replay::apply_act(live, script[next++].second);
        // The step comes after the actions of its tick. The replay loop keeps the same order,
        // otherwise an action would take effect one tick off.
        live.step();
    }
    const std::vector<sim::ActEntry> log = *live.act_log;
    // The script has six actions and a refused one leaves no entry, so this allows for one refusal
    // but not for a nearly empty log that would prove little.
    ASSERT_GE(log.size(), 5u);

    World again = scene();
    next = 0;
    for (int t = 0; t < 300; ++t) {
        while (next < log.size() && log[next].tick == again.tick) replay::apply_act(again, log[next++].act);
        again.step();
    }
    // Applying the log records it anew, so the second log has to match in ticks as well as in
    // actions.
    EXPECT_EQ(*again.act_log, log);
    EXPECT_EQ(replay::state_hash(again), replay::state_hash(live));
    EXPECT_TRUE(again == live);
}

// The hash after a scripted match of 5,000 ticks is pinned, so the Release and the sanitizer
// builds (and every later change) are checked against one value. Repin only for an intended
// change of the simulation's behaviour.
TEST(ApplyAct, ScriptedMatchHashAfterFiveThousandTicks) {
    World w = scene();
    for (int t = 0; t < 5000; ++t) {
        // The target moves with t: (105, 595) at tick 5, (505, 195) at tick 405. The three
        // conditions leave remainders 5, 7 and 9 modulo 100, so no tick applies two actions.
        if (t % 400 == 5) replay::apply_act(w, ra::Issue{1, Order::Move{{100 + t % 700, 600 - t % 500}}});
        if (t % 300 == 7) replay::apply_act(w, ra::Issue{4, Order::Patrol{{200, 200}, {800, 300}, true}});
        if (t % 1000 == 9) replay::apply_act(w, ra::SpawnLarva{3});
        w.step();
    }
    // On a mismatch the actual hash is printed in hexadecimal, in the form the constant is written
    // in.
    EXPECT_EQ(replay::state_hash(w), 0x56f10d36bf7edb09ull) << std::hex << replay::state_hash(w);
}

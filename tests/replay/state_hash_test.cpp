#include <gtest/gtest.h>

#include <functional>

#include "fixtures/world_builder.hpp"
#include "replay.hpp"

using namespace vornakel;
using sim::Order;
using sim::World;

namespace {

const SharedGameData& data() {
    static const SharedGameData d = fixtures::GameDataBuilder().build();
    return d;
}

World small_world() {
    return fixtures::WorldBuilder(data()).size(16, 16).unit(0, 0, 40, 40).unit(1, 0, 90, 60).build();
}

}  // namespace

TEST(StateHash, CountersAndPlayersFollowTheFixedStream) {
    World w = fixtures::WorldBuilder(data()).size(8, 8).players({sim::Race::Vare}).build();
    w.tick = 0x0102030405060708ull;
    w.rng.state = 0x1112131415161718ull;
    w.winner = 3;
    w.next_unit_id = 0x21222324;
    w.sudden_death = true;
    w.resource_goal = 10000;
    w.time_limit.reset();
    w.computer_spells_blocked = false;
    sim::Player& p = w.players[0];
    p.minerals = -50;
    p.gas = 7;
    p.researched[2] = 1;
    p.upgrade_levels[60] = 3;
    p.cheat_never_lose = true;
    p.colour = 9;

    // Written out by hand from the stream's definition, field by field.
    ByteWriter e;
    e.u64le(0x0102030405060708ull);
    e.u64le(0x1112131415161718ull);
    e.u8(1);
    e.u8(3);
    e.u32le(0x21222324);
    e.u8(1);
    e.u64le(1);
    e.u32le(10000);
    e.u64le(0);
    e.u8(0);
    e.u8(0);  // no capture-the-flag state
    e.u8(0);  // race Vare
    e.u8(0);  // team
    e.u8(0);  // victory
    e.i32le(-50);
    e.i32le(7);
    e.u64le(44);
    for (int i = 0; i < 44; ++i) e.u8(i == 2 ? 1 : 0);
    e.u64le(61);
    for (int i = 0; i < 61; ++i) e.u8(i == 60 ? 3 : 0);
    e.u8(0);  // defeated
    for (int i = 0; i < 9; ++i) e.u8(i == 8 ? 1 : 0);
    e.i32le(0);  // minerals gathered
    e.i32le(0);
    e.i32le(0);
    for (int i = 0; i < 4; ++i) e.i32le(0);
    e.i32le(0);  // gas gathered
    e.u64le(8);
    for (int i = 0; i < 8; ++i) e.i32le(0);
    e.i32le(p.starting_minerals);
    e.i32le(p.starting_gas);
    e.u16le(0);
    e.i32le(0);
    e.u64le(1);
    e.u8(9);
    e.i32le(0);
    const Bytes expected = e.take();

    const Bytes stream = replay::state_hash_stream(w);
    ASSERT_GE(stream.size(), expected.size());
    EXPECT_EQ(Bytes(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(expected.size())),
              expected);
    // The stream ends with the unit count and the projectile count (none of either here).
    ASSERT_GE(stream.size(), expected.size() + 16);
    const Bytes tail(stream.end() - 16, stream.end());
    EXPECT_EQ(tail, Bytes(16, 0));
    EXPECT_EQ(replay::state_hash(w), replay::siphash13(stream));
}

TEST(StateHash, OrdersAreFedWithTheirLength) {
    World w = small_world();
    w.units[0].order = Order::Move{{5, 6}};
    const Bytes stream = replay::state_hash_stream(w);
    // u64 length 9, wire tag 2, x 5, y 6.
    const Bytes needle = {9, 0, 0, 0, 0, 0, 0, 0, 2, 5, 0, 0, 0, 6, 0, 0, 0};
    EXPECT_NE(std::search(stream.begin(), stream.end(), needle.begin(), needle.end()), stream.end());
}

TEST(StateHash, AnyFieldThatDecidesTheMatchChangesIt) {
    const World base = small_world();
    const std::uint64_t h0 = replay::state_hash(base);
    EXPECT_EQ(replay::state_hash(base), h0) << "hashing twice gives the same value";

    struct Case {
        const char* name;
        std::function<void(World&)> change;
    };
    const Case cases[] = {
        {"tick", [](World& w) { w.tick += 1; }},
        {"random state", [](World& w) { w.draw(); }},
        {"winner", [](World& w) { w.winner = 0; }},
        {"time limit", [](World& w) { w.time_limit = 0; }},
        {"ctf present", [](World& w) { w.ctf.emplace(); }},
        {"ctf flag carrier", [](World& w) { w.ctf.emplace().flag_list.emplace_back().carrier = 1; }},
        {"minerals", [](World& w) { w.players[1].minerals += 1; }},
        {"upgrade level", [](World& w) { w.players[0].upgrade_levels[5] = 1; }},
        {"cheat", [](World& w) { w.players[0].cheat_fast_build = true; }},
        {"units built", [](World& w) { w.players[0].units_built = 1; }},
        {"unit attacks", [](World& w) { w.units[0].attacks = 1; }},
        {"stuck ticks", [](World& w) { w.units[1].stuck_ticks = 3; }},
        {"work charge", [](World& w) { w.units[0].work_charge.gas = 1; }},
        {"queued charge", [](World& w) { w.units[0].production_charges.push_back({}); }},
        {"x by 1/256 px", [](World& w) { w.units[1].x += 1; }},
        {"hit points", [](World& w) { w.units[0].hp -= 1; }},
        {"energy fraction", [](World& w) { w.units[0].energy_fraction += 1; }},
        {"status timer", [](World& w) { w.units[0].status.web_timer = 3; }},
        {"stack timer", [](World& w) { w.units[0].status.stack_timers[8] = 1; }},
        {"facing", [](World& w) { w.units[0].facing += 1; }},
        {"throttle", [](World& w) { w.units[0].order_throttle = 5; }},
        {"order", [](World& w) { w.units[0].order = Order::Stop{}; }},
        {"saved order Idle", [](World& w) { w.units[0].saved_order = Order::Idle{}; }},
        {"waypoint", [](World& w) { w.units[0].waypoints.push_back({1, 1}); }},
        {"rally", [](World& w) { w.units[0].rally = sim::Point{0, 0}; }},
        {"passenger", [](World& w) { w.units[0].passengers.push_back(2); }},
        {"carried by", [](World& w) { w.units[1].carried_by = 1; }},
        {"repair cost owed", [](World& w) { w.units[0].repair_cost_acc = 3; }},
        {"alive", [](World& w) { w.units[1].alive = false; }},
        {"animation frame", [](World& w) { w.units[0].anim.emplace().frame = 2; }},
        {"projectile", [](World& w) { w.projectiles.emplace_back(); }},
        {"projectile attacker", [](World& w) { w.projectiles.emplace_back().attacker = 1; }},
    };
    for (const auto& c : cases) {
        World w = base;
        c.change(w);
        EXPECT_NE(replay::state_hash(w), h0) << c.name;
    }
}

TEST(StateHash, QueueOrderMatters) {
    World a = small_world();
    World b = a;
    a.units[0].order_queue = {Order::Move{{1, 1}}, Order::Stop{}};
    b.units[0].order_queue = {Order::Stop{}, Order::Move{{1, 1}}};
    EXPECT_NE(replay::state_hash(a), replay::state_hash(b));
    // A saved order of none and one of Idle differ too.
    World c = small_world();
    World d = c;
    d.units[0].saved_order = Order::Idle{};
    EXPECT_NE(replay::state_hash(c), replay::state_hash(d));
}

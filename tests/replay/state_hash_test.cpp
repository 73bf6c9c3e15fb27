/*
 * Checks that the replay hash covers the state of a world, using both the raw byte stream and the
 * final hash value. One test compares the stream of a tiny world with bytes written out by hand,
 * and others change a single thing in a copy and expect another hash. The broadest check walks a
 * record with a visitor that changes one numbered member per pass, so a member added to the record
 * later is tested without a new case. These tests compare copies against the hash of an untouched
 * base world, so each change has to start from a fresh copy.
 */
#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <functional>
#include <optional>
#include <type_traits>
#include <vector>

#include "core/field_visit.hpp"
#include "fixtures/world_builder.hpp"
#include "replay.hpp"

using namespace vornakel;
using sim::Order;
using sim::World;

namespace {

// Built on the first call and kept until the program ends, so the returned reference stays valid
// for every test that builds a world from it.
const SharedGameData& data() {
    static const SharedGameData d = fixtures::GameDataBuilder().build();
    return d;
}

// The tests below index units[0], units[1] and players[1] of this world without checking, so it
// must keep at least two units and two players.
World small_world() {
    return fixtures::WorldBuilder(data()).size(16, 16).unit(0, 0, 40, 40).unit(1, 0, 90, 60).build();
}

}  // namespace

TEST(StateHash, CountersAndPlayersFollowTheFixedStream) {
    World w = fixtures::WorldBuilder(data()).size(8, 8).players({sim::Race::Vare}).build();
    // Each byte of the large values differs from its neighbours, so a wrong byte order or two
    // exchanged fields cannot go unnoticed. In little-endian order the tick starts with 08 07 06.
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
    p.kills = 4;
    p.kills_by_type[0] = 5;
    p.lost_by_type[227] = 6;
    p.neutral = true;

    // Written out by hand from the stream's definition, field by field.
    ByteWriter e;
    e.u64le(0x0102030405060708ull);
    e.u64le(0x1112131415161718ull);
    // An optional winner takes two bytes: a presence byte of 1, then the value 3.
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
    // A table is preceded by its length as a 64-bit number, here 44 entries, of which only
    // researched[2] is set.
    e.u64le(44);
    for (int i = 0; i < 44; ++i) e.u8(i == 2 ? 1 : 0);
    e.u64le(61);
    // Index 60 is the last of the 61 levels, so a stream that stops one entry early fails here.
    for (int i = 0; i < 61; ++i) e.u8(i == 60 ? 3 : 0);
    e.u8(0);  // defeated
    // These flags have no length in front. The ninth is the one set, for cheat_never_lose.
    for (int i = 0; i < 9; ++i) e.u8(i == 8 ? 1 : 0);
    e.i32le(0);  // minerals gathered
    e.i32le(0);
    e.i32le(0);
    for (int i = 0; i < 4; ++i) e.i32le(0);
    e.i32le(0);  // gas gathered
    e.u64le(8);
    for (int i = 0; i < 8; ++i) e.i32le(0);
    // The test does not set the starting amounts, so the expected bytes take whatever the builder
    // gave the player.
    e.i32le(p.starting_minerals);
    e.i32le(p.starting_gas);
    e.u16le(0);
    e.i32le(0);
    e.u64le(1);
    e.u8(9);
    e.i32le(0);
    const Bytes expected = e.take();

    const Bytes stream = replay::state_hash_stream(w);
    // Must stop the test on failure: with a shorter stream, begin() plus the expected size would
    // point past the end.
    ASSERT_GE(stream.size(), expected.size());
    EXPECT_EQ(Bytes(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(expected.size())),
              expected);
    // Then the unit count and the projectile count (none of either here), and last the tallies
    // and controller flags of each player.
    ByteWriter t;
    t.u64le(0);
    t.u64le(0);
    t.i32le(4);  // kills
    t.i32le(0);  // deaths
    t.i32le(0);  // razings
    t.u64le(228);
    // The two tables are marked at opposite ends, index 0 here and index 227 below, so exchanging
    // them or shifting an entry changes the bytes.
    for (int i = 0; i < 228; ++i) t.i32le(i == 0 ? 5 : 0);
    t.u64le(228);
    for (int i = 0; i < 228; ++i) t.i32le(i == 227 ? 6 : 0);
    t.u8(0);  // computer
    t.u8(0);  // rescuable
    t.u8(1);  // neutral
    const Bytes tail = t.take();
    // With the head and the tail compared separately, equal total length proves that nothing lies
    // between them and that they do not overlap.
    ASSERT_EQ(stream.size(), expected.size() + tail.size());
    EXPECT_EQ(Bytes(stream.end() - static_cast<std::ptrdiff_t>(tail.size()), stream.end()), tail);
    // Ties the hash to the stream, so what is shown about the bytes above holds for the hash as
    // well.
    EXPECT_EQ(replay::state_hash(w), replay::siphash13(stream));
}

TEST(StateHash, OrdersAreFedWithTheirLength) {
    World w = small_world();
    w.units[0].order = Order::Move{{5, 6}};
    const Bytes stream = replay::state_hash_stream(w);
    // u64 length 9, wire tag 2, x 5, y 6.
    const Bytes needle = {9, 0, 0, 0, 0, 0, 0, 0, 2, 5, 0, 0, 0, 6, 0, 0, 0};
    // The order is searched for anywhere, since its offset depends on all fields fed before it.
    // The length 9 is one tag byte plus two 4-byte coordinates.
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
    // Some cases store a zero where nothing was set: winner 0, time limit 0 and rally {0, 0}. They
    // pass only if presence is hashed apart from the value.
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
        // A fresh copy for each case; if changes piled up, one detected case would make all later
        // ones pass.
        World w = base;
        c.change(w);
        EXPECT_NE(replay::state_hash(w), h0) << c.name;
    }
}

// --- every member of a hashed record is hashed ---

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};
template <class T>
struct is_array : std::false_type {};
// std::array is itself an aggregate, so it has to be recognised before the walk falls through to
// the branch for records.
template <class T, std::size_t N>
struct is_array<std::array<T, N>> : std::true_type {};
template <class T>
struct is_list : std::false_type {};
template <class T>
struct is_list<std::vector<T>> : std::true_type {};
// A deque is treated like a vector because the walk needs nothing but emplace_back from either.
template <class T>
struct is_list<std::deque<T>> : std::true_type {};

// Walks a record's members down to single values in declaration order and changes the one
// numbered `target`: a number by one, a flag, an order to another, an optional's presence, a
// list's length; arrays at both ends; nested records and present optionals member by member.
struct ChangeOne {
    std::size_t target;
    // Counts the candidates offered so far, across nested records too. The walk does not stop
    // after the change, so this runs on past the target.
    std::size_t seen = 0;
    // Still null after a walk when target is not below the number of candidates, which is how the
    // caller learns that it has finished.
    const void* changed = nullptr;  // the member that was changed, once it was

    // Numbers each candidate by the order in which it is offered: with target 2, the first two
    // calls return false and the third returns true.
    bool take(const void* member) {
        if (seen++ != target) return false;
        changed = member;
        return true;
    }
    template <class T>
    void operator()(T& v) {
        // bool must come before the integral branch, because it counts as integral and true plus
        // one converts back to true, leaving a set flag unchanged.
        if constexpr (std::is_same_v<T, bool>) {
            if (take(&v)) v = !v;
        } else if constexpr (std::is_enum_v<T>) {
            // The result need not be a named enumerator; the hash only has to see a different
            // number.
            if (take(&v)) v = static_cast<T>(static_cast<std::underlying_type_t<T>>(v) + 1);
        } else if constexpr (std::is_integral_v<T>) {
            if (take(&v)) v = static_cast<T>(v + 1);
        } else if constexpr (std::is_same_v<T, Order>) {
            // Stop becomes Idle and any other order becomes Stop, so the kind of order differs
            // whatever was there.
            if (take(&v)) v = v.template is<Order::Stop>() ? Order{Order::Idle{}} : Order{Order::Stop{}};
        } else if constexpr (is_optional<T>::value) {
            // An empty optional takes one number and gets filled. One that is present takes a
            // number for its removal and then further numbers for its contents, which are reached
            // only when the optional itself is not the target.
            if (take(&v)) {
                if (v) {
                    v.reset();
                } else {
                    v.emplace();
                }
            } else if (v) {
                (*this)(*v);
            }
        } else if constexpr (is_array<T>::value) {
            (*this)(v.front());
            // In an array of one, front and back are the same element, which would otherwise be
            // numbered twice.
            if (v.size() > 1) (*this)(v.back());
        } else if constexpr (is_list<T>::value) {
            // Only the length is changed; elements already in the list are not visited.
            if (take(&v)) v.emplace_back();
        } else {
            // A member type without a branch stops the build instead of being skipped silently.
            static_assert(std::is_aggregate_v<T>, "a member type this walk cannot change");
            core::visit_fields(v, *this);
        }
    }
};

// Byte ranges of members that the hash leaves out on purpose, as (offset, size) in the record.
using Exclusions = std::vector<std::pair<std::size_t, std::size_t>>;

// Changes every member of the record `pick` finds in `base` in turn and expects the hash to
// change, or to stay for an excluded member. Returns how many members were changed.
template <class T>
std::size_t expect_every_member_hashed(const World& base, T& (*pick)(World&), const Exclusions& excluded,
                                       const char* record) {
    const std::uint64_t h0 = replay::state_hash(base);
    // The loop needs no count in advance. For a record with three plain numbers, k = 0, 1 and 2
    // each change one, k = 3 finds nothing to change and 3 is returned.
    for (std::size_t k = 0;; ++k) {
        World w = base;
        // Picked from the copy, after copying, so that the change lands in w and base stays as it
        // was hashed.
        T& r = pick(w);
        ChangeOne change{k};
        change(r);
        if (!change.changed) return k;  // every member was changed once
        // The offset is meaningful because the walk changes only things stored inside the record:
        // nested records, arrays and optionals lie in place, and a list is changed as a whole.
        const std::size_t offset = static_cast<std::size_t>(static_cast<const char*>(change.changed) -
                                                            reinterpret_cast<const char*>(&r));
        // Ranges are half open: an exclusion of (8, 4) covers bytes 8 to 11, including nested
        // members that start there.
        const bool left_out = std::ranges::any_of(excluded, [&](const auto& e) {
            return offset >= e.first && offset < e.first + e.second;
        });
        // An excluded member is checked as well: if it starts to affect the hash, the exclusion is
        // reported as wrong.
        if (left_out) {
            EXPECT_EQ(replay::state_hash(w), h0) << record << " member " << k << " at byte " << offset;
        } else {
            EXPECT_NE(replay::state_hash(w), h0)
                << record << " member " << k << " at byte " << offset << " is not hashed";
        }
    }
}

// A unit with every optional present, so that their contents are changed one by one too.
World full_world() {
    World w = small_world();
    sim::SimUnit& u = w.units[0];
    // The animation state must exist, since the test below dereferences it to pick the ScriptState
    // record.
    u.anim.emplace();
    u.anim->call_stack = {3};
    u.target = 2;
    u.last_resource = 2;
    u.addon = 2;
    u.carried_by = 2;
    u.link = 2;
    u.spawner = 2;
    u.path_goal = sim::Point{1, 2};
    u.rally = sim::Point{3, 4};
    u.morph_target = 5;
    u.lift_transition = sim::LiftTransition{false, 6};
    u.saved_order = Order::Idle{};
    u.doodad_enabled = true;
    w.players[0].colour = 3;
    sim::projectile::Projectile p;
    p.target = 1;
    p.previous_target = 2;
    w.projectiles.push_back(p);
    return w;
}

TEST(StateHash, EveryMemberOfAUnitAPlayerAProjectileAndAnAnimationStateIsHashed) {
    const World base = full_world();
    const Exclusions none;  // every member of these records decides the match
    const std::size_t unit_members = expect_every_member_hashed<sim::SimUnit>(
        base, [](World& w) -> sim::SimUnit& { return w.units[0]; }, none, "SimUnit");
    const std::size_t player_members = expect_every_member_hashed<sim::Player>(
        base, [](World& w) -> sim::Player& { return w.players[0]; }, none, "Player");
    const std::size_t projectile_members = expect_every_member_hashed<sim::projectile::Projectile>(
        base, [](World& w) -> sim::projectile::Projectile& { return w.projectiles[0]; }, none,
        "Projectile");
    const std::size_t anim_members = expect_every_member_hashed<ScriptState>(
        base, [](World& w) -> ScriptState& { return *w.units[0].anim; }, none, "ScriptState");
    // The walk reached nested records: more changes than the records have top-level members.
    EXPECT_GT(unit_members, core::FIELD_COUNT<sim::SimUnit> + core::FIELD_COUNT<sim::Status>);
    // Strictly more, because array ends and the contents of present optionals add numbers beyond
    // one for each top-level member.
    EXPECT_GT(player_members, core::FIELD_COUNT<sim::Player>);
    EXPECT_GT(projectile_members, core::FIELD_COUNT<sim::projectile::Projectile>);
    // Exact here, so giving ScriptState a nested record, a longer array or a present optional
    // makes this count differ.
    EXPECT_EQ(anim_members, core::FIELD_COUNT<ScriptState>);
}

TEST(StateHash, QueueOrderMatters) {
    World a = small_world();
    World b = a;
    // Both queues hold the same two orders, so a hash that ignored their positions would come out
    // equal.
    a.units[0].order_queue = {Order::Move{{1, 1}}, Order::Stop{}};
    b.units[0].order_queue = {Order::Stop{}, Order::Move{{1, 1}}};
    EXPECT_NE(replay::state_hash(a), replay::state_hash(b));
    // A saved order of none and one of Idle differ too.
    World c = small_world();
    World d = c;
    d.units[0].saved_order = Order::Idle{};
    EXPECT_NE(replay::state_hash(c), replay::state_hash(d));
}

/*
 * Checks the byte format of recorded actions and of the orders inside them, their text form, and
 * the SipHash code. every_act() and every_order() supply one value per kind, which the tests
 * encode, decode again and compare. A round trip cannot notice a mistake that encoder and decoder
 * share, so further tests pin exact bytes, tags and lengths. Malformed and shortened input has to
 * give a particular DecodeError.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <vector>

#include "replay.hpp"

using namespace vornakel;
using namespace vornakel::replay;
using sim::Order;
using sim::RecAct;
using sim::Spell;
using sim::SpellTarget;
namespace ra = sim::rec_act;

namespace {

// Gives the bytes of one action. An action struct or an Order can be passed directly, as the
// argument type picks between this and the next overload.
Bytes encode(const RecAct& a) {
    ByteWriter w;
    encode_act(w, a);
    return w.take();
}

// Encodes a bare order, without the action tag and unit id in front, so byte 0 is the order's own
// wire tag.
Bytes encode(const Order& o) {
    ByteWriter w;
    encode_order(w, o);
    return w.take();
}

// One order per kind, each with distinct payload values.
std::vector<Order> every_order() {
    // The wire tag test needs each of the 27 kinds here exactly once, so a new kind must be added.
    // The values strain the field widths: 70000 does not fit in 16 bits, -5 needs a sign, and
    // 0xDEADBEEF has its top bit set.
    return {
        Order::Idle{},
        Order::Stop{},
        Order::Move{{-5, 70000}},
        Order::AttackMove{{1, 2}},
        Order::AttackUnit{0xDEADBEEF},
        Order::HoldPosition{},
        Order::Patrol{{1, 2}, {-3, -4}, true},
        Order::Gather{77},
        Order::ReturnCargo{78},
        Order::Build{106, {320, 480}},
        Order::Repair{79},
        Order::Construct{80},
        Order::Train{7},
        Order::Research{43},
        Order::Upgrade{60, 3},
        Order::Cast{Spell::Healing, SpellTarget::point(-1, 9)},
        Order::EnterTransport{81},
        Order::PickupTransport{82},
        Order::Unload{},
        Order::MoveUnload{{11, 12}},
        Order::Burrow{},
        Order::Unburrow{},
        Order::Siege{},
        Order::Unsiege{},
        Order::Lift{},
        Order::Land{{13, 14}},
        Order::Die{},
    };
}

// One action per kind, in tag order: the entry at index i must have tag i, which the round trip
// test asserts. A new kind goes at the position of its tag.
std::vector<RecAct> every_act() {
    return {
        ra::Issue{1, Order::Move{{2, 3}}},
        ra::Train{2, 7},
        ra::Morph{3, 37},
        ra::MorphBuilding{4, 132},
        ra::Research{5, 1},
        ra::Upgrade{6, 60},
        ra::Cancel{7},
        ra::Rally{8, -9, 10},
        ra::Addon{9, 107},
        ra::Cast{10, Spell::Lockdown, SpellTarget::unit_id(11)},
        ra::CancelBuild{12},
        ra::UnloadOne{13, 14},
        ra::MorphUnit{15, 103},
        ra::Cloak{16, true},
        ra::Nuke{17, 100, -200},
        ra::ShieldBattery{18, 19},
        ra::Hangar{20},
        ra::SpawnLarva{21},
        ra::CancelAddon{22},
        ra::CancelMorph{23},
        ra::Cheat{1, 15},
        ra::Beacon{2, 30, 40},
        ra::Dequeue{24},
        ra::QueueOrder{25, Order::Patrol{{1, 1}, {2, 2}, false}},
        ra::AiSpawn{3, 37, -100, 70000},
    };
}

}  // namespace

TEST(ActCodec, EveryActionRoundTripsAndConsumesExactlyItsBytes) {
    const auto acts = every_act();
    ASSERT_EQ(acts.size(), RecAct::KIND_COUNT);
    for (std::size_t i = 0; i < acts.size(); ++i) {
        // Together with the size check above, this shows that the tags run from 0 to 24 without a
        // gap.
        ASSERT_EQ(acts[i].tag(), i);
        const Bytes bytes = encode(acts[i]);
        EXPECT_EQ(bytes[0], i);
        ByteReader r(bytes);
        auto back = decode_act(r);
        ASSERT_TRUE(back) << "tag " << i << ": " << back.error();
        EXPECT_EQ(*back, acts[i]) << "tag " << i;
        // Catches a field that is written but not read back. In a log, the next entry would then
        // be read from the wrong place.
        EXPECT_TRUE(r.at_end()) << "tag " << i;
    }
}

TEST(ActCodec, EveryEncodingLiesBetweenTheShortestAndTheLongestAction) {
    // Readers bound act counts by the bytes left with the shortest size.
    std::vector<RecAct> acts = every_act();
    // The length of an Issue depends on the order it carries, so each order is measured inside
    // one.
    for (const Order& o : every_order()) acts.push_back(ra::Issue{9, o});
    std::size_t shortest = MAX_ACT_BYTES, longest = 0;
    for (const RecAct& a : acts) {
        const std::size_t n = encode(a).size();
        shortest = std::min(shortest, n);
        longest = std::max(longest, n);
    }
    // Both limits must be reached, not merely respected. A Cheat takes 3 bytes (tag, player,
    // code); an Issue with a Patrol takes 23.
    EXPECT_EQ(shortest, MIN_ACT_BYTES);
    EXPECT_EQ(longest, MAX_ACT_BYTES);
}

// Checks the readable form of actions: a name, then the fields in braces.
TEST(RecActText, NamesAndFieldsInDeclarationOrder) {
    const auto acts = every_act();
    std::set<std::string_view> names;
    for (const RecAct& a : acts) {
        names.insert(a.name());
        EXPECT_TRUE(a.debug().starts_with(std::string(a.name()) + " { ")) << a.debug();
    }
    // The set drops duplicates, so the sizes agree only if no two kinds share a name.
    EXPECT_EQ(names.size(), RecAct::KIND_COUNT);
    // Samples of what can go wrong in the text: negative numbers, a bool as a word, an order
    // nested in an action, and a spell and target shown by name.
    const std::pair<RecAct, std::string_view> cases[] = {
        {ra::Cheat{1, 15}, "Cheat { player: 1, code: 15 }"},
        {ra::AiSpawn{1, 37, -5, 6}, "AiSpawn { player: 1, unit: 37, x: -5, y: 6 }"},
        {ra::Cloak{16, true}, "Cloak { unit: 16, cloaked: true }"},
        {ra::Rally{8, -9, 10}, "Rally { unit: 8, x: -9, y: 10 }"},
        {ra::Research{5, 200}, "Research { building: 5, tech: 200 }"},
        {ra::Issue{1, Order::Move{{2, 3}}}, "Issue { unit: 1, order: Move { pos: (2, 3) } }"},
        {ra::Cast{10, Spell::Lockdown, SpellTarget::unit_id(11)},
         "Cast { caster: 10, spell: Lockdown, target: Unit(11) }"},
    };
    for (const auto& [act, text] : cases) {
        EXPECT_EQ(act.debug(), text);
        // Streaming an action must give the same text as debug().
        std::ostringstream os;
        os << act;
        EXPECT_EQ(os.str(), text);
    }
}

TEST(ActCodec, EveryOrderAndTargetRoundTripsInsideIssueAndCast) {
    for (const Order& o : every_order()) {
        const RecAct act = ra::Issue{42, o};
        const Bytes bytes = encode(act);
        ByteReader r(bytes);
        auto back = decode_act(r);
        ASSERT_TRUE(back) << o;
        EXPECT_EQ(*back, act) << o;
        EXPECT_TRUE(r.at_end()) << o;
    }
    // The three forms a target can take. They differ in length, so the at_end check matters here
    // too.
    for (const SpellTarget& t :
         {SpellTarget::none(), SpellTarget::unit_id(5), SpellTarget::point(-7, 8)}) {
        const RecAct act = ra::Cast{3, Spell::Maelstrom, t};
        const Bytes bytes = encode(act);
        ByteReader r(bytes);
        auto back = decode_act(r);
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, act);
        EXPECT_TRUE(r.at_end());
    }
}

// An order's tag in the bytes is not its position in the list. Construct stands at index 11 of
// every_order() but is written as 24, and Train at index 12 is written as 11. Reordering the kinds
// must not change these numbers.
TEST(ActCodec, WireTagsDifferFromDeclarationPositions) {
    struct Case {
        Order order;
        std::uint8_t wire;
    };
    const Case cases[] = {
        {Order::Idle{}, 0},      {Order::Repair{1}, 10},        {Order::Construct{1}, 24},
        {Order::Train{1}, 11},   {Order::EnterTransport{1}, 15}, {Order::PickupTransport{1}, 26},
        {Order::Unload{}, 16},   {Order::MoveUnload{}, 25},      {Order::Burrow{}, 17},
        {Order::Die{}, 23},      {Order::Land{}, 22},
    };
    for (const auto& c : cases) {
        // The lookup function and the encoder are checked separately, so one cannot change without
        // the other.
        EXPECT_EQ(order_wire_tag(c.order), c.wire) << c.order;
        EXPECT_EQ(encode(c.order)[0], c.wire) << c.order;
    }
    // Every wire tag 0..26 is used exactly once.
    std::vector<int> seen(27, 0);
    // at() throws for a tag above 26, which fails the test instead of writing outside the vector.
    for (const Order& o : every_order()) seen.at(order_wire_tag(o))++;
    for (int n : seen) EXPECT_EQ(n, 1);
}

TEST(ActCodec, ExactBytesOfCastAndLongestAction) {
    // Cast: tag 9, caster, then the Cast order (14, spell, target); a None target is one byte.
    EXPECT_EQ(encode(ra::Cast{0x01020304, Spell::Healing, SpellTarget::none()}),
              (Bytes{9, 4, 3, 2, 1, 14, 32, 0}));
    // A unit target is its tag 1 and then the id, lowest byte first: 0x0A0B0C0D becomes 0D 0C 0B
    // 0A.
    EXPECT_EQ(encode(ra::Cast{1, Spell::Lockdown, SpellTarget::unit_id(0x0A0B0C0D)}),
              (Bytes{9, 1, 0, 0, 0, 14, 1, 1, 0x0D, 0x0C, 0x0B, 0x0A}));
    // The longest action: an Issue carrying a Patrol, 23 bytes.
    EXPECT_EQ(encode(ra::Issue{1, Order::Patrol{{1, 2}, {3, 4}, true}}).size(), 23u);
    // A QueueOrder is as long as an Issue: action tag 1, unit 4, order tag 1, four coordinates 16,
    // direction flag 1, which makes 23.
    EXPECT_EQ(encode(ra::QueueOrder{1, Order::Patrol{}}).size(), 23u);
    // The player takes one byte, and -1 is written in two's complement as four FF bytes.
    EXPECT_EQ(encode(ra::Beacon{2, -1, 1}), (Bytes{21, 2, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0}));
    EXPECT_EQ(encode(ra::AiSpawn{2, 0x0125, -1, 0x01020304}),
              (Bytes{24, 2, 0x25, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 4, 3, 2, 1}));
}

TEST(ActCodec, MalformedInputIsRefusedNeverPartlyRead) {
    struct Case {
        const char* name;
        Bytes bytes;
        DecodeError error;
    };
    // Each row with a bad value has enough bytes around it that the value, not a shortage, is the
    // fault. Action 25, order 27, spell 33 and target 3 are each one above the last valid number.
    // The cast holding a move contains a well-formed order of the wrong kind.
    const Case cases[] = {
        {"empty", {}, DecodeError::Truncated},
        {"action tag 25", {25, 0, 0, 0, 0}, DecodeError::UnknownActTag},
        {"action tag 255", {255}, DecodeError::UnknownActTag},
        {"order tag 27", {0, 1, 0, 0, 0, 27}, DecodeError::UnknownOrderTag},
        {"spell 33", {0, 1, 0, 0, 0, 14, 33, 0}, DecodeError::BadSpell},
        {"target tag 3", {0, 1, 0, 0, 0, 14, 1, 3}, DecodeError::BadTargetTag},
        {"cast holding a move", {9, 1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0}, DecodeError::NotACast},
        {"cast spell 33", {9, 1, 0, 0, 0, 14, 33, 0}, DecodeError::BadSpell},
    };
    for (const auto& c : cases) {
        ByteReader r(c.bytes);
        auto got = decode_act(r);
        ASSERT_FALSE(got) << c.name;
        EXPECT_EQ(got.error(), c.error) << c.name;
    }
    // Every strict prefix of every encoding is truncated.
    std::vector<RecAct> acts = every_act();
    for (const Order& o : every_order()) acts.push_back(ra::QueueOrder{9, o});
    for (const RecAct& a : acts) {
        const Bytes full = encode(a);
        // Starts with no bytes at all and stops one short of the full length, which would decode.
        for (std::size_t n = 0; n < full.size(); ++n) {
            ByteReader r(ByteSpan(full.data(), n));
            auto got = decode_act(r);
            ASSERT_FALSE(got) << "tag " << int(a.tag()) << " cut at " << n;
            EXPECT_EQ(got.error(), DecodeError::Truncated);
        }
    }
}

TEST(ActCodec, BoolsReadAsNotZero) {
    // Tag 13, unit 5, then 2 as the flag. Any value but 0 counts as true, so the result equals a
    // Cloak made with true.
    const Bytes cloak_bytes = {13, 5, 0, 0, 0, 2};
    ByteReader r1(cloak_bytes);
    auto cloak = decode_act(r1);
    ASSERT_TRUE(cloak);
    EXPECT_EQ(*cloak, (RecAct{ra::Cloak{5, true}}));
    // Order tag 6, sixteen zero bytes for the four coordinates, then 7 as the flag.
    const Bytes patrol = {6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7};
    ByteReader r2(patrol);
    auto o = decode_order(r2);
    ASSERT_TRUE(o);
    EXPECT_TRUE(o->get<Order::Patrol>()->forward);
}

TEST(SipHash, MatchesTheReferenceVectors) {
    // SipHash-2-4 vector of its authors' paper: key 00..0f, message 00..0e.
    Bytes msg;
    // Fifteen bytes make one whole eight-byte word and a tail of seven, so both paths of the hash
    // are used.
    for (int i = 0; i < 15; ++i) msg.push_back(static_cast<std::uint8_t>(i));
    // The key bytes 00 to 0f are read as two little-endian words, so byte 00 ends up lowest in the
    // first.
    SipHasher h24(2, 4, 0x0706050403020100ull, 0x0f0e0d0c0b0a0908ull);
    h24.update(msg);
    EXPECT_EQ(h24.finish(), 0xa129ca6149be45e5ull);

    // SipHash-1-3 with both keys 0 over 00, 01, ..., computed by hand from the round function.
    struct Case {
        std::size_t length;
        std::uint64_t hash;
    };
    // The lengths lie around the eight-byte word: empty, a short tail, one byte less than a word,
    // exactly a word, one byte more, and the same near sixteen.
    const Case cases[] = {
        {0, 0xd1fba762150c532cull},  {1, 0x68a914128e01e473ull},  {7, 0x2f098ab0c751325aull},
        {8, 0xead411e67ebe2eeaull},  {9, 0x75927f9d95124362ull},  {15, 0xf30eb725bb91c9eaull},
        {16, 0x8972188433a5c5b7ull}, {63, 0x385d3e39e5f37359ull},
    };
    for (const auto& c : cases) {
        Bytes m;
        for (std::size_t i = 0; i < c.length; ++i) m.push_back(static_cast<std::uint8_t>(i));
        EXPECT_EQ(siphash13(m), c.hash) << c.length;
        // Fed in uneven pieces, the result is the same.
        SipHasher h(1, 3);
        std::size_t at = 0, piece = 1;
        while (at < m.size()) {
            // The pieces are 1, 3, 5, 2, 4 and 6 bytes long, then 3 again, so they end at changing
            // offsets within a word. The minimum keeps the last one inside the message. For length
            // 0 the loop does not run, and finish() is called without an update.
            const std::size_t n = std::min(piece, m.size() - at);
            h.update(ByteSpan(m.data() + at, n));
            at += n;
            piece = piece % 5 + 2;
        }
        EXPECT_EQ(h.finish(), c.hash) << c.length;
    }
}

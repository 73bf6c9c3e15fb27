/*
 * Checks the binary form of network messages in both directions, comparing encoded messages with
 * hand-written bytes and feeding the decoder good and damaged bodies. Small builders write the
 * fields after the header, net_body puts the header in front, and the result goes through decode.
 * A refusal has one kind and one text whatever its cause, so many limits are tested in pairs, with
 * a body that just fits beside one that is a single step too large. The tests share no mutable
 * state and can run in any order.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "fixtures/lobby.hpp"
#include "fixtures/net_wire.hpp"
#include "fixtures/save_file.hpp"
#include "net.hpp"
#include "samples.hpp"

namespace vornakel::net {
namespace {

using namespace samples;

using fixtures::net_body;
using sim::Race;
using sim::RecAct;
namespace ra = sim::rec_act;

std::expected<Msg, IoError> decode(const Bytes& body) { return Msg::decode(body); }

// The fatal assertion must come first, because reading error() from a result that holds a message
// is undefined. It leaves only this helper, so the calling test goes on to its next case. As the
// error text is the same for each refusal, `what` is the only thing that tells a reader which case
// failed.
void expect_bad_message(const Bytes& body, const std::string& what) {
    const auto r = decode(body);
    ASSERT_FALSE(r.has_value()) << what << " decoded as " << r->debug();
    EXPECT_EQ(r.error().kind, IoError::Kind::InvalidData) << what;
    EXPECT_EQ(r.error().text, "bad message") << what;
}

// A round trip alone would not notice two tags being swapped in both encoder and decoder, so the
// tag byte is also compared with a fixed table. The table is indexed by position in the variant:
// index 5 must carry tag 11, index 9 tag 6. A new message kind needs its entry here at its
// declaration position.
TEST(Msg, EveryKindRoundTripsWithItsWireTag) {
    const std::vector<Msg> all = every_msg();
    ASSERT_EQ(all.size(), Msg::KIND_COUNT);
    // Declaration order against wire tags: the lobby messages were numbered after Bye.
    const std::uint8_t tags[] = {1, 2, 3, 4, 5, 11, 12, 13, 14, 6, 7, 9, 10, 8};
    for (std::size_t i = 0; i < all.size(); ++i) {
        // The sample list has to follow the variant's declaration order, since i selects both the
        // sample and its expected tag.
        ASSERT_EQ(all[i].value.index(), i);
        const Bytes body = all[i].encode();
        // Stops the test before the three header bytes are indexed in a body that is too short.
        ASSERT_GE(body.size(), 3u);
        EXPECT_EQ(body[0], 4) << all[i].name();
        EXPECT_EQ(body[1], 0) << all[i].name();
        EXPECT_EQ(body[2], tags[i]) << all[i].name();
        EXPECT_EQ(all[i].wire_tag(), tags[i]);
        const auto back = decode(body);
        ASSERT_TRUE(back) << all[i].name() << ": " << back.error();
        EXPECT_EQ(*back, all[i]) << all[i].debug();
    }
}

// The payloads are written field by field instead of being taken from encode, so a layout mistake
// made alike in encoder and decoder still shows. Multi-byte numbers are little-endian, and the
// distinct bytes in Sum (01020304 and 11 to 18) would expose a wrong byte order.
TEST(Msg, FieldsLieAtTheirOffsets) {
    ByteWriter sum;
    sum.u32le(0x01020304);
    sum.u64le(0x1112131415161718ull);
    ByteWriter desync;
    desync.u32le(5);
    desync.u8(6);
    ByteWriter rejoin;
    rejoin.u8(3);
    rejoin.bytes(ByteSpan(digest_of(40)));
    rejoin.u64le(99);
    ByteWriter join;
    join.u16le(4);
    join.bytes(ByteSpan(digest_of(1)));
    join.u64le(7);
    join.u8(2);
    fixtures::put_raw_str(join, "Bob");
    ByteWriter chat;
    chat.u8(2);
    fixtures::put_u32_text(chat, "hi");
    ByteWriter setup;
    setup.u8(2);
    setup.u8(1);
    setup.bytes(ByteSpan(digest_of(9)));
    setup.u64le(8);
    // The race list is a four-byte count followed by one byte per race, here 0 for Vare and 2 for
    // Vedadod.
    setup.u32le(2);
    setup.u8(0);
    setup.u8(2);
    setup.u32le(4);
    const Bytes game_setup = two_slot_setup().encode();
    // The game setup block has a one-byte length in front, so an encoded setup must stay within
    // 255 bytes to be described correctly.
    setup.u8(static_cast<std::uint8_t>(game_setup.size()));
    setup.bytes(game_setup);
    ByteWriter turn;
    turn.u32le(6);
    turn.u32le(2);
    turn.bytes(fixtures::cheat_act(1, 2));
    turn.bytes(fixtures::cancel_act(3));
    ByteWriter resync;
    resync.u32le(9);
    resync.u32le(2);
    resync.u8(0xAA);
    resync.u8(0xBB);

    struct Case {
        Msg msg;
        Bytes body;
    } cases[] = {
        {msg::Sum{0x01020304, 0x1112131415161718ull}, net_body(5, sum.data())},
        {msg::Desync{5, 6}, net_body(6, desync.data())},
        {msg::Rejoin{3, digest_of(40), 99}, net_body(10, rejoin.data())},
        {msg::Join{4, digest_of(1), 7, Race::Vedadod, "Bob"}, net_body(1, join.data())},
        {msg::Chat{2, "hi"}, net_body(7, chat.data())},
        {msg::Setup{2, 1, digest_of(9), 8, {Race::Vare, Race::Vedadod}, 4, two_slot_setup()}, net_body(2, setup.data())},
        {msg::Turn{6, {ra::Cheat{1, 2}, ra::Cancel{3}}}, net_body(3, turn.data())},
        {msg::Resync{9, {0xAA, 0xBB}}, net_body(9, resync.data())},
        {msg::LobbyCountdown{true}, net_body(14, Bytes{1})},
        {msg::Bye{}, net_body(8, {})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.msg.encode(), c.body) << c.msg.name();
        const auto back = decode(c.body);
        ASSERT_TRUE(back) << c.msg.name();
        EXPECT_EQ(*back, c.msg);
    }
    // Sizes include the three header bytes: Sum is 3 + 4 + 8 = 15, and Rejoin is 3 + 1 + 32 + 8 =
    // 44. Join has 47 bytes before the name: 3 + 2 + 32 + 8 + 1 + 1, the last being the name
    // length.
    EXPECT_EQ(net_body(5, sum.data()).size(), 15u);
    EXPECT_EQ(net_body(6, desync.data()).size(), 8u);
    EXPECT_EQ(net_body(10, rejoin.data()).size(), 44u);
    EXPECT_EQ(net_body(1, join.data()).size(), 47u + 3);
}

TEST(MsgDecode, HeaderAndTagFaultsAreBadMessages) {
    expect_bad_message({}, "empty");
    expect_bad_message({4}, "one byte");
    expect_bad_message({4, 0}, "no tag");
    expect_bad_message(net_body(8, {}, 3), "version 3 of older builds");
    expect_bad_message(net_body(8, {}, 2), "version 2");
    // Tags 0 and 15 lie just outside the used range of 1 to 14.
    expect_bad_message(net_body(0, {}), "tag 0");
    expect_bad_message(net_body(15, {}), "tag 15");
    expect_bad_message(net_body(255, {}), "tag 255");

    // The same tag with no payload decodes under the default version, which shows that the two
    // version cases above fail because of the version and not the tag.
    const auto bye = decode(net_body(8, {}));
    ASSERT_TRUE(bye);
    EXPECT_TRUE(bye->is<msg::Bye>());
    expect_bad_message(net_body(8, Bytes{0}), "Bye with a fourth byte");
}

// These kinds hold no counted data, so just one body length is right for each. The unchanged body
// is decoded first to prove that the added or missing byte is what causes the refusal.
TEST(MsgDecode, FixedSizeMessagesAreRefusedOneByteShortOrLong) {
    for (const Msg& m : every_msg()) {
        if (!(m.is<msg::Sum>() || m.is<msg::Desync>() || m.is<msg::Rejoin>() || m.is<msg::LobbyColor>() ||
              m.is<msg::LobbyRace>() || m.is<msg::LobbyCountdown>()))
            continue;
        Bytes body = m.encode();
        ASSERT_TRUE(decode(body)) << m.name();
        Bytes longer = body;
        longer.push_back(0);
        expect_bad_message(longer, std::string(m.name()) + " one byte long");
        body.pop_back();
        expect_bad_message(body, std::string(m.name()) + " one byte short");
    }
}

// The loop stops before the full size, because the whole body is valid. It decodes each message
// once per byte of its length, so the work grows with the square of the sample size and large
// samples would make this slow.
TEST(MsgDecode, EveryStrictPrefixOfEveryMessageIsRefused) {
    for (const Msg& m : every_msg()) {
        const Bytes body = m.encode();
        for (std::size_t n = 0; n < body.size(); ++n)
            expect_bad_message(Bytes(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(n)),
                               std::string(m.name()) + " cut to " + std::to_string(n));
    }
}

// Builds the Join fields without the header. Passing `length` replaces the name's length byte
// while the name bytes stay as they are, which lets a test claim more text than it supplies.
Bytes join_fields(std::uint8_t race, std::string_view name, std::optional<std::uint8_t> length = {}) {
    ByteWriter w;
    w.u16le(4);
    w.bytes(ByteSpan(digest_of(1)));
    w.u64le(sim::RANDOM_START);
    w.u8(race);
    fixtures::put_raw_str(w, name, length);
    return w.take();
}

TEST(MsgDecode, JoinLimits) {
    const std::string name32(32, 'n');
    // Race 3 and a 32-byte name are both the largest accepted values, so one body covers the upper
    // edge of each.
    const auto ok = decode(net_body(1, join_fields(3, name32)));
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->get<msg::Join>()->name, name32);
    EXPECT_EQ(ok->get<msg::Join>()->race, Race::Neutral);
    // The protocol inside Join is the handshake's to judge.
    Bytes other_protocol = join_fields(0, "a");
    // The protocol is the first field and little-endian, so changing payload byte 0 turns 4 into
    // 3.
    other_protocol[0] = 3;
    const auto old = decode(net_body(1, other_protocol));
    ASSERT_TRUE(old);
    EXPECT_EQ(old->get<msg::Join>()->protocol, 3);

    expect_bad_message(net_body(1, join_fields(4, "a")), "race 4");
    expect_bad_message(net_body(1, join_fields(0, std::string(33, 'n'))), "name length 33");
    expect_bad_message(net_body(1, join_fields(0, "ab\xFF")), "invalid UTF-8 name");
    // 0xC3 opens a two-byte UTF-8 character, and here the name ends before its second byte.
    expect_bad_message(net_body(1, join_fields(0, "ab\xC3")), "name cut inside a character");
    expect_bad_message(net_body(1, join_fields(0, "abc", 4)), "name length past the end");
}

// Writes `races` twice, as the leading byte and as the four-byte list count, then repeats the same
// race that many times. An empty block gets length 0, which decodes as no setup at all;
// `setup_len` overrides the length without touching the block.
Bytes setup_fields(std::size_t races, std::uint8_t race, ByteSpan setup_block, std::optional<std::uint8_t> setup_len = {}) {
    ByteWriter w;
    w.u8(static_cast<std::uint8_t>(races));
    w.u8(0);
    w.bytes(ByteSpan(digest_of(2)));
    w.u64le(sim::RANDOM_START);
    w.u32le(static_cast<std::uint32_t>(races));
    for (std::size_t i = 0; i < races; ++i) w.u8(race);
    w.u32le(4);
    w.u8(setup_len.value_or(static_cast<std::uint8_t>(setup_block.size())));
    w.bytes(setup_block);
    return w.take();
}

TEST(MsgDecode, SetupLimits) {
    const auto twelve = decode(net_body(2, setup_fields(12, 2, {})));
    ASSERT_TRUE(twelve);
    EXPECT_EQ(twelve->get<msg::Setup>()->races, std::vector<Race>(12, Race::Vedadod));
    expect_bad_message(net_body(2, setup_fields(13, 2, {})), "13 races");
    expect_bad_message(net_body(2, setup_fields(1, 4, {})), "race 4");

    const auto none = decode(net_body(2, setup_fields(0, 0, {})));
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->get<msg::Setup>()->races.empty());
    EXPECT_FALSE(none->get<msg::Setup>()->setup.has_value());

    const Bytes good = two_slot_setup().encode();
    const auto with = decode(net_body(2, setup_fields(2, 0, good)));
    ASSERT_TRUE(with);
    EXPECT_EQ(with->get<msg::Setup>()->setup, two_slot_setup());
    // A setup that does not decode, or whose length leaves a byte of it outside.
    const Bytes bad_type = fixtures::setup_bytes({13, {}, {{}}, {}});
    expect_bad_message(net_body(2, setup_fields(0, 0, bad_type)), "game type 13");
    Bytes longer = good;
    longer.push_back(0);
    // Here the length byte counts the extra zero too, so the block is complete as far as the outer
    // message goes. The refusal shows that the setup inside must use up its whole block.
    expect_bad_message(net_body(2, setup_fields(0, 0, longer)), "setup with a byte after it");
    expect_bad_message(net_body(2, setup_fields(0, 0, good, static_cast<std::uint8_t>(good.size() + 1))),
                       "setup length past the end");
}

// Appends to the caller's writer, so fields written earlier, such as the turn number, stay in
// front and are part of the returned bytes. `count` is what the message claims and `real` is how
// many acts follow; giving different values makes a false claim.
Bytes acts_fields(std::uint32_t count, std::size_t real, ByteWriter& w) {
    w.u32le(count);
    for (std::size_t i = 0; i < real; ++i) w.bytes(fixtures::cheat_act(1, 2));
    return w.data();
}

TEST(MsgDecode, TurnAndBundleLimits) {
    for (std::uint32_t n : {0u, 1u, 4096u}) {
        ByteWriter w;
        w.u32le(1);
        const auto t = decode(net_body(3, acts_fields(n, n, w)));
        ASSERT_TRUE(t) << n;
        EXPECT_EQ(t->get<msg::Turn>()->acts.size(), n);
    }
    ByteWriter over;
    over.u32le(1);
    // All 4,097 acts are really present, so the count is over the limit but the data is not short.
    // The next case is the reverse: 4,096 is an allowed count, but only 10 acts follow.
    expect_bad_message(net_body(3, acts_fields(4097, 4097, over)), "Turn with 4,097 acts");
    ByteWriter claim;
    claim.u32le(1);
    expect_bad_message(net_body(3, acts_fields(4096, 10, claim)), "Turn claiming more acts than it holds");
    ByteWriter bad_act;
    bad_act.u32le(1);
    bad_act.u32le(1);
    bad_act.u8(24);  // no such action
    bad_act.u8(0);
    bad_act.u8(0);
    expect_bad_message(net_body(3, bad_act.data()), "an act that does not decode");

    auto bundle = [](std::uint32_t peers, std::uint32_t acts_each) {
        ByteWriter w;
        w.u32le(2);
        w.u32le(peers);
        // The returned bytes are ignored because the acts have already been appended to w. Each
        // peer gets its own act count, so lists of zero acts still take four bytes.
        for (std::uint32_t p = 0; p < peers; ++p) acts_fields(acts_each, acts_each, w);
        return net_body(4, w.data());
    };
    const auto eight = decode(bundle(8, 2));
    ASSERT_TRUE(eight);
    EXPECT_EQ(eight->get<msg::Bundle>()->per_peer, std::vector<std::vector<RecAct>>(8, {ra::Cheat{1, 2}, ra::Cheat{1, 2}}));
    expect_bad_message(bundle(9, 0), "Bundle of 9 peers");
    ASSERT_TRUE(decode(bundle(1, 4096)));
    expect_bad_message(bundle(1, 4097), "Bundle peer with 4,097 acts");
}

TEST(MsgDecode, ChatLimitsAndLossyText) {
    auto chat = [](std::string_view text, std::optional<std::uint32_t> length = {}) {
        ByteWriter w;
        w.u8(1);
        fixtures::put_u32_text(w, text, length);
        return net_body(7, w.data());
    };
    const auto full = decode(chat(std::string(512, 'c')));
    ASSERT_TRUE(full);
    EXPECT_EQ(full->get<msg::Chat>()->text, std::string(512, 'c'));
    expect_bad_message(chat(std::string(513, 'c')), "chat of 513 bytes");
    expect_bad_message(chat("abc", 4), "chat length past the end");
    // The text starts at body offset 8, and 8 + 4,294,967,295 wraps to 7 in 32-bit arithmetic. A
    // length check done by such an addition would let this body through.
    expect_bad_message(chat("abc", 0xFFFFFFFF), "chat length 2^32 - 1");

    // Invalid UTF-8 in chat is replaced, while in a Join name it is refused. The byte 0xFF becomes
    // U+FFFD, which takes three bytes, so three bytes on the wire become five in memory. The
    // literal is split because "b" is a hex digit and would otherwise be read as part of the
    // escape.
    const auto lossy = decode(chat("a\xFF" "b"));
    ASSERT_TRUE(lossy);
    EXPECT_EQ(lossy->get<msg::Chat>()->text, "a\xEF\xBF\xBD" "b");
}

TEST(MsgDecode, LobbyLimits) {
    auto state = [](ByteSpan blob, std::optional<std::uint32_t> length = {}) {
        ByteWriter w;
        w.u8(1);
        w.u32le(length.value_or(static_cast<std::uint32_t>(blob.size())));
        w.bytes(blob);
        return net_body(11, w.data());
    };
    fixtures::RawLobby raw;
    raw.slots = {{3, 0, 0, 1, "Host"}, {0, 0, 4, 0, ""}};
    const auto ok = decode(state(fixtures::lobby_blob(raw)));
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->get<msg::LobbyState>()->you, 1);
    EXPECT_EQ(ok->get<msg::LobbyState>()->lobby.slots.size(), 2u);
    // 4,097 bytes are refused before the blob is read; a bad blob within the limit is refused too.
    raw.trailing = Bytes(4097 - fixtures::lobby_blob(raw).size(), 0);
    // The padding was computed from the size of the blob before it was added, so this confirms
    // that the total lands exactly one byte over the limit.
    ASSERT_EQ(fixtures::lobby_blob(raw).size(), 4097u);
    expect_bad_message(state(fixtures::lobby_blob(raw)), "lobby blob of 4,097 bytes");
    raw.trailing = {0};
    expect_bad_message(state(fixtures::lobby_blob(raw)), "a lobby blob with a byte after it");
    raw.trailing = {};
    expect_bad_message(state(fixtures::lobby_blob(raw), 5000), "lobby blob length past the end");

    // Colours 0 to 22 are accepted. The cast to int makes a failure print a number, since a
    // uint8_t would be streamed as a character.
    for (std::uint8_t c = 0; c <= 22; ++c) ASSERT_TRUE(decode(net_body(13, Bytes{c}))) << int{c};
    expect_bad_message(net_body(13, Bytes{23}), "LobbyColor 23");
    for (std::uint8_t on : {0, 1}) {
        const auto m = decode(net_body(14, Bytes{on}));
        ASSERT_TRUE(m);
        EXPECT_EQ(m->get<msg::LobbyCountdown>()->on, on == 1);
    }
    // The flag must be exactly 0 or 1; other values are not treated as true.
    expect_bad_message(net_body(14, Bytes{2}), "LobbyCountdown 2");
    // LobbyRace keeps the raw byte and does not check it against the known races, unlike Join,
    // where 4 is already refused.
    const auto race = decode(net_body(12, Bytes{200}));
    ASSERT_TRUE(race);
    EXPECT_EQ(race->get<msg::LobbyRace>()->race, 200);
}

TEST(MsgDecode, ResyncCarriesAsMuchAsOneFrame) {
    auto resync = [](std::size_t log_bytes) {
        ByteWriter w;
        w.u32le(1);
        w.u32le(static_cast<std::uint32_t>(log_bytes));
        w.zeros(log_bytes);
        return net_body(9, w.data());
    };
    // Header, turn and log length take 3 + 4 + 4 = 11 bytes, and 1,048,565 + 11 = 1,048,576, the
    // frame limit. One more log byte makes the body too large.
    const Bytes full = resync(1'048'565);
    EXPECT_EQ(full.size(), MAX_FRAME_BYTES);
    const auto m = decode(full);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->get<msg::Resync>()->log.size(), 1'048'565u);
    expect_bad_message(resync(1'048'566), "a log larger than a frame can carry");

    ByteWriter lie;
    lie.u32le(1);
    // A million is below the frame limit, so this length must be refused because only one byte
    // follows it.
    lie.u32le(1'000'000);
    lie.u8(0);
    expect_bad_message(net_body(9, lie.data()), "a log length past the end");
}

// An overlong text is shortened when encoded, not refused, and the cut moves back to the start of
// a character it would split. With 31 letters and a two-byte character, the character fills bytes
// 32 and 33, so just 31 bytes are sent; with 29 letters and a three-byte one, all 32 fit.
TEST(MsgEncode, TextsAreCutAtCharacterBoundaries) {
    struct Case {
        std::string name;
        std::size_t sent;
    } names[] = {
        {std::string(40, 'a'), 32},
        {std::string(32, 'a'), 32},
        {std::string(31, 'a') + "\xC3\xA9" + "zz", 31},          // é across byte 32
        {std::string(30, 'a') + "\xE2\x9C\x93" + "z", 30},       // ✓ across byte 32
        {std::string(29, 'a') + "\xE2\x9C\x93" + "z", 32},       // ✓ ends at byte 32
    };
    for (const Case& c : names) {
        const Bytes body = Msg{msg::Join{4, {}, 1, Race::Vare, c.name}}.encode();
        // Offset 46 is the name length byte: 3 header bytes, then 2 for the protocol, 32 for the
        // digest, 8 for the seed and 1 for the race.
        EXPECT_EQ(body[46], c.sent) << c.name;
        const auto back = decode(body);
        ASSERT_TRUE(back) << c.name;
        EXPECT_EQ(back->get<msg::Join>()->name, c.name.substr(0, c.sent));
    }

    struct ChatCase {
        std::string text;
        std::size_t sent;
    } chats[] = {
        {std::string(600, 'c'), 512},
        {std::string(511, 'c') + "\xC3\xA9", 511},  // a 2-byte character across byte 512
        {std::string(510, 'c') + "\xC3\xA9", 512},
    };
    for (const ChatCase& c : chats) {
        const Bytes body = Msg{msg::Chat{0, c.text}}.encode();
        // The 8 bytes before the text are the header (3), the sender (1) and the text length (4).
        ASSERT_EQ(body.size(), 8 + c.sent);
        const auto back = decode(body);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->get<msg::Chat>()->text, c.text.substr(0, c.sent));
    }
}

// Pins the exact debug text, which the other tests print when they fail. Strings are quoted with
// quotes and newlines escaped, the Resync log appears only as a byte count, and LobbyRace prints
// its number where Join prints a race name.
TEST(MsgDebug, NameThenFieldsInDeclarationOrder) {
    Sha256Digest two{};
    two[0] = 1;
    two[31] = 255;
    // The digest: 1, thirty zeros, 255.
    std::string rejoin = "Rejoin { peer: 1, map_hash: [1";
    for (int i = 0; i < 30; ++i) rejoin += ", 0";
    rejoin += ", 255], seed: 5 }";
    struct Case {
        Msg msg;
        std::string text;
    } cases[] = {
        {msg::Chat{1, "hi"}, R"(Chat { from: 1, text: "hi" })"},
        {msg::Chat{0, "say \"x\"\n"}, R"(Chat { from: 0, text: "say \"x\"\n" })"},
        {msg::Bye{}, "Bye"},
        {msg::Sum{3, 42}, "Sum { turn: 3, hash: 42 }"},
        {msg::Desync{7, 2}, "Desync { turn: 7, peer: 2 }"},
        {msg::LobbyCountdown{true}, "LobbyCountdown { on: true }"},
        {msg::LobbyColor{22}, "LobbyColor { color: 22 }"},
        {msg::LobbyRace{200}, "LobbyRace { race: 200 }"},
        {msg::Turn{2, {ra::Cheat{1, 4}, ra::Cloak{5, false}}},
         "Turn { turn: 2, acts: [Cheat { player: 1, code: 4 }, Cloak { unit: 5, cloaked: false }] }"},
        {msg::Bundle{1, {{}, {ra::Cancel{9}}}}, "Bundle { turn: 1, per_peer: [[], [Cancel { building: 9 }]] }"},
        {msg::Resync{4, Bytes(10)}, "Resync { turn: 4, log: [10 bytes] }"},
        {msg::Rejoin{1, two, 5}, rejoin},
    };
    for (const Case& c : cases) EXPECT_EQ(c.msg.debug(), c.text);

    const Msg join = msg::Join{4, {}, 9, Race::Vedadod, "Al"};
    // Only the start and end are compared, which avoids spelling out all 32 bytes of the digest.
    EXPECT_TRUE(join.debug().starts_with("Join { protocol: 4, map_hash: [0, 0, ")) << join.debug();
    EXPECT_TRUE(join.debug().ends_with(", seed: 9, race: Vedadod, name: \"Al\" }")) << join.debug();
    const Msg setup = msg::Setup{2, 1, {}, 9, {Race::Vare, Race::Veveda}, 4, {}};
    EXPECT_TRUE(setup.debug().ends_with(", seed: 9, races: [Vare, Veveda], ticks_per_turn: 4, setup: none }"))
        << setup.debug();
    std::ostringstream os;
    os << Msg{msg::Bye{}};
    EXPECT_EQ(os.str(), "Bye");
}

// 0 and 1,048,577 lie just outside the lengths a frame may have, the latter being one over
// MAX_FRAME_BYTES. The function only builds the error and does not judge the number, so 7 gives an
// InvalidData error as well.
TEST(MsgErrors, FrameLengthText) {
    EXPECT_EQ(bad_frame_length(0).text, "bad frame length 0");
    EXPECT_EQ(bad_frame_length(1'048'577).text, "bad frame length 1048577");
    EXPECT_EQ(bad_frame_length(7).kind, IoError::Kind::InvalidData);
    EXPECT_EQ(to_string(IoError::Kind::UnexpectedEnd), "unexpected end");
}

}  // namespace
}  // namespace vornakel::net

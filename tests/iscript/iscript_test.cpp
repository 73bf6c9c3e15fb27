// The file reader, the scans over the bytecode and the walk tables.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "fixtures/iscript.hpp"
#include "iscript.hpp"

namespace vornakel {
namespace {

// Uses EXPECT because a fatal assertion can only return from a void function. After a failed parse
// the caller goes on with an empty Iscript. The conditional keeps error() from being called on a
// result that holds a value.
Iscript parse_ok(const std::string& source) {
    auto file = fixtures::assemble_iscript(source);
    auto is = Iscript::parse(file.bytes);
    EXPECT_TRUE(is.has_value()) << (is ? "" : is.error().display());
    return is ? std::move(*is) : Iscript{};
}

// Two lengths are demanded in turn: 8 bytes for any file, then the table offset from the first
// four bytes plus 4. Offset 100 therefore needs 104 bytes and offset 6 needs 10.
TEST(IscriptParse, TooShortFilesFailWithTheirLengths) {
    struct Case {
        const char* name;
        Bytes file;
        const char* message;
    };
    ByteWriter far;
    far.u32le(100);
    far.zeros(46);
    ByteWriter edge;  // the table offset + 4 just past the end
    edge.u32le(6);
    edge.zeros(5);
    const Case cases[] = {
        {"empty", {}, "iscript.bin is too short: expected at least 8 bytes, got 0"},
        {"seven bytes", Bytes(7, 0), "iscript.bin is too short: expected at least 8 bytes, got 7"},
        {"table offset 100 in 50 bytes", far.take(), "iscript.bin is too short: expected at least 104 bytes, got 50"},
        {"table offset 6 in 9 bytes", edge.take(), "iscript.bin is too short: expected at least 10 bytes, got 9"},
    };
    for (const auto& c : cases) {
        auto r = Iscript::parse(c.file);
        ASSERT_FALSE(r.has_value()) << c.name;
        EXPECT_EQ(r.error().kind, DataError::Kind::TooShort) << c.name;
        EXPECT_EQ(r.error().display(), c.message) << c.name;
    }
    // The largest offset does not overflow the needed length.
    ByteWriter huge;
    // 0xFFFFFFFF + 4 is 0x100000003; in 32 bits the sum would wrap to 3 and this 8-byte file would
    // pass as long enough.
    huge.u32le(0xFFFFFFFF);
    huge.zeros(4);
    auto r = Iscript::parse(huge.data());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().expected, 0x100000003ull);
}

// The smallest file that parses: offset 4 points straight at an end row, id 0xFFFF, so there are
// no entries. The bytes are kept whole, with the table offset still in front.
TEST(IscriptParse, EightByteFileParses) {
    ByteWriter w;
    w.u32le(4);
    w.u16le(0xFFFF);
    w.u16le(0);
    auto r = Iscript::parse(w.data());
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->animations.empty());
    EXPECT_EQ(r->bytes, w.data());
}

// The expected count is the type with its lowest bit dropped, plus 2: type 1 gives 0 + 2 = 2 and
// type 27 gives 26 + 2 = 28. Slots the source does not name hold 0.
TEST(IscriptParse, HeaderTypesGiveTheirSlotCounts) {
    struct Case {
        std::uint32_t type;
        std::size_t slots;
    };
    for (auto c : {Case{0, 2}, Case{1, 2}, Case{2, 4}, Case{26, 28}, Case{27, 28}}) {
        auto is = parse_ok(".script 3 " + std::to_string(c.type) + " a b\na: end\nb: end");
        ASSERT_EQ(is.animations.count(3), 1u);
        const auto& list = is.animations.at(3);
        EXPECT_EQ(list.size(), c.slots) << c.type;
        ASSERT_GE(list.size(), 2u);
        EXPECT_NE(list[0], 0);
        EXPECT_EQ(list[1], list[0] + 1);
        for (std::size_t k = 2; k < list.size(); ++k) EXPECT_EQ(list[k], 0) << c.type;
    }
}

TEST(IscriptParse, EntryTableRules) {
    // Without an end marker the walk stops at the last whole entry in the file.
    {
        // The slots are plain numbers here. 200 lies past the end of this short file, yet the
        // parse keeps it as it is, so the scans have to cope with such offsets themselves.
        auto file = fixtures::assemble_iscript(".script 1 0 100\n.script 2 0 200\n.noend");
        Bytes bytes = file.bytes;
        bytes.push_back(0x07);  // half an entry
        bytes.push_back(0x00);
        auto is = Iscript::parse(bytes);
        ASSERT_TRUE(is);
        EXPECT_EQ(is->animations.size(), 2u);
        EXPECT_EQ(is->animations.at(2)[0], 200);
    }
    // A later entry with the same id replaces the earlier one.
    {
        // The second header has four slots and nothing in slot 0. A size of 4 with a 0 in front
        // shows that the list was replaced as a whole, not merged slot by slot.
        auto is = parse_ok(".script 5 0 first\n.script 5 2 - second\nfirst: end\nsecond: end");
        ASSERT_EQ(is.animations.count(5), 1u);
        EXPECT_EQ(is.animations.at(5).size(), 4u);
        EXPECT_EQ(is.animations.at(5)[0], 0);
        EXPECT_NE(is.animations.at(5)[1], 0);
    }
    // A header past the file skips its entry; one whose offsets start right at the end is kept empty.
    {
        auto file = fixtures::assemble_iscript(".script 1 0 x\n.entry 9 60000\nx: end");
        auto is = Iscript::parse(file.bytes);
        ASSERT_TRUE(is);
        EXPECT_EQ(is->animations.count(9), 0u);
        EXPECT_EQ(is->animations.count(1), 1u);

        ByteWriter w;
        w.u32le(4);
        w.u16le(7);
        w.u16le(12);  // header at 12: its 8 bytes end exactly at the end of the file
        w.u16le(0xFFFF);
        w.u16le(0);
        w.bytes(std::string_view("SCPE"));
        // The type asks for 28 slots, but they would start at 20, the file's length, so the list
        // stays empty. Id 9 above has its whole header outside the file and gets no list at all.
        w.u32le(26);
        auto edge = Iscript::parse(w.data());
        ASSERT_TRUE(edge);
        ASSERT_EQ(edge->animations.count(7), 1u);
        EXPECT_TRUE(edge->animations.at(7).empty());
    }
    // Entries after the end marker are not read.
    {
        // `.noend` leaves out the assembler's own end row, so the hand-written 0xFFFF entry is the
        // only one and script 2 sits behind it. The walk table has no row for script 2 either.
        auto is = parse_ok(".script 1 0 x\n.entry 0xFFFF 0\n.script 2 0 x\n.noend\nx: end");
        EXPECT_EQ(is.animations.count(1), 1u);
        EXPECT_EQ(is.animations.count(2), 0u);
        EXPECT_EQ(is.walk_speed.count(2), 0u);
    }
}

TEST(IscriptParse, OffsetListsStopAtTheEndOfTheFile) {
    // Header type 26 asks for 28 offsets; the file ends after three of them.
    ByteWriter w;
    w.u32le(4);
    w.u16le(4);
    w.u16le(12);
    w.u16le(0xFFFF);
    w.u16le(0);
    w.bytes(std::string_view("SCPE"));
    w.u32le(26);
    w.u16le(1);
    w.u16le(2);
    w.u16le(3);
    w.u8(9);  // an odd trailing byte is not an offset
    // The offsets start at 20 and the file has 27 bytes: the pairs at 20, 22 and 24 are whole, and
    // byte 26 has no partner.
    auto is = Iscript::parse(w.data());
    ASSERT_TRUE(is);
    EXPECT_EQ(is->animations.at(4), (std::vector<std::uint16_t>{1, 2, 3}));

    // The largest header type cannot make the list longer than the file.
    ByteWriter big;
    big.u32le(4);
    big.u16le(4);
    big.u16le(12);
    big.u16le(0xFFFF);
    big.u16le(0);
    big.bytes(std::string_view("SCPE"));
    // Adding 2 to this type in 32 bits would wrap to 1. The bytes that are left set the length
    // instead, 40 / 2 = 20, and offsets of 0 still take up slots.
    big.u32le(0xFFFFFFFF);
    big.zeros(40);
    auto b = Iscript::parse(big.data());
    ASSERT_TRUE(b);
    EXPECT_EQ(b->animations.at(4).size(), 20u);
}

TEST(IscriptParse, StartAnimation) {
    auto is = parse_ok(".script 2 2 a - b\na: end\nb: end");
    auto s = is.start_animation(2, 2);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->pc, is.animations.at(2)[2]);
    EXPECT_EQ(s->slot, 2);
    EXPECT_EQ(s->script_id, 2);
    // A start fills in these three fields only; comparing against an otherwise default state also
    // covers the wait, the flags and the call stack.
    ScriptState fresh;
    fresh.pc = s->pc;
    fresh.slot = 2;
    fresh.script_id = 2;
    EXPECT_EQ(*s, fresh);
    EXPECT_FALSE(is.start_animation(2, 1));  // offset 0
    EXPECT_FALSE(is.start_animation(2, 4));  // past the list
    EXPECT_FALSE(is.start_animation(3, 0));  // unknown script
}

// Each query has to accept ids that are in no table. Most then give zero, false or an empty
// result, but unit_speed falls back to the top speed it was passed, 640.
TEST(IscriptParse, EmptySetFindsNothing) {
    const Iscript empty{};
    EXPECT_TRUE(empty.bytes.empty());
    EXPECT_TRUE(empty.animations.empty());
    EXPECT_TRUE(empty.walk_speed.empty());
    EXPECT_TRUE(empty.walk_profile.empty());
    EXPECT_FALSE(empty.start_animation(0, 0));
    EXPECT_EQ(empty.frames_until(0, op::ATTACK), (FramesUntil{false, 0}));
    const std::array<std::uint8_t, 1> cast = {op::CAST};
    EXPECT_FALSE(empty.animation_has_opcode(0, 0, cast));
    EXPECT_EQ(empty.walk_speed_of(0), 0);
    EXPECT_TRUE(empty.walk_profile_of(0).empty());
    EXPECT_TRUE(empty.unit_walk_cycle(0, 0).empty());
    EXPECT_EQ(empty.unit_speed(0, 640, 0), 640);
}

// The result pairs whether the opcode was found with the sum of the waits passed on the way. The
// opcode is compared before the instruction takes effect, so a search for `wait` gives 0. Jumps
// are followed: the goto row adds 1 + 2 = 3 and never counts the 50. The two-instruction loop
// passes 128 waits of 1 before the cap of 256.
TEST(IscriptScan, FramesUntil) {
    struct Case {
        const char* name;
        std::string code;
        std::uint8_t opcode;
        FramesUntil expected;
    };
    const Case cases[] = {
        {"after two waits", "a: frame 1\nwait 2\nframe 2\nwait 3\nattack\nend", op::ATTACK, {true, 5}},
        {"the first instruction", "a: attack\nend", op::ATTACK, {true, 0}},
        {"the wait itself", "a: wait 4\nwait 2", op::WAIT, {true, 0}},
        {"ends first", "a: wait 2\nend\nattack", op::ATTACK, {false, 2}},
        {"holds first", "a: wait 2\nhold\nattack", op::ATTACK, {false, 2}},
        {"returns first", "a: wait 1\nreturn\nattack", op::ATTACK, {false, 1}},
        {"follows goto", "a: wait 1\ngoto b\nwait 50\nb: wait 2\ncast", op::CAST, {true, 3}},
        {"skips counted operands", "a: sound_pick 0x2727 0x2727\nwait 1\ncast", op::CAST, {true, 1}},
        {"skips fixed operands", "a: frame 0x2727\nsound_range 0x2727 0x2727\ncast", op::CAST, {true, 0}},
        {"256 instructions at most", "a: wait 1\ngoto a", op::ATTACK, {false, 128}},
        {"runs off the file", "a: wait 7", op::ATTACK, {false, 7}},
        {"wait operand cut off", "a: wait 1\n.byte 0x05", op::ATTACK, {false, 1}},
    };
    for (const auto& c : cases) {
        auto is = parse_ok(".script 1 0 a\n" + c.code);
        EXPECT_EQ(is.frames_until(1, c.opcode), c.expected) << c.name;
    }
    // Slot 1 leads to an attack here, yet nothing is found, because the scan starts from slot 0.
    auto none = parse_ok(".script 1 0 - a\na: attack");
    EXPECT_EQ(none.frames_until(1, op::ATTACK), (FramesUntil{false, 0}));
    EXPECT_EQ(none.frames_until(2, op::ATTACK), (FramesUntil{false, 0}));
}

// Unlike frames_until, this scan does not follow a goto: it stops there, as it does at end, hold
// and return. One hit from the given set of opcodes is enough.
TEST(IscriptScan, AnimationHasOpcode) {
    const std::array<std::uint8_t, 6> attacks = {op::ATTACK, op::ATTACK_INSTANT, op::ATTACK_KIND,
                                                 op::ATTACK_2, op::ATTACK_AHEAD, op::ATTACK_GROUND};
    const std::array<std::uint8_t, 1> cast = {op::CAST};
    struct Case {
        const char* name;
        std::string code;
        bool attack;
        bool casts;
    };
    const Case cases[] = {
        {"attack after a wait", "a: frame 1\nwait 2\nattack_ahead 3\nend", true, false},
        {"each attack opcode", "a: attack_kind 1\nend", true, false},
        {"ground attack", "a: attack_ground\nend", true, false},
        {"cast", "a: wait 1\ncast\nend", false, true},
        {"behind a goto", "a: goto b\nb: attack\nend", false, false},
        {"behind end", "a: end\nattack", false, false},
        {"behind hold", "a: hold\nattack", false, false},
        {"behind return", "a: return\nattack", false, false},
        {"operand bytes are skipped", "a: frame 0x1B1B\nsound_pick 0x2727 0x1B1B\nend", false, false},
        {"the opcode test comes first", "a: .byte 0x07", false, false},
        {"runs off the file", "a: frame 1", false, false},
    };
    for (const auto& c : cases) {
        auto is = parse_ok(".script 1 2 - - a\n" + c.code);
        EXPECT_EQ(is.animation_has_opcode(1, 2, attacks), c.attack) << c.name;
        EXPECT_EQ(is.animation_has_opcode(1, 2, cast), c.casts) << c.name;
    }
    auto is = parse_ok(".script 1 0 a\na: attack");
    const std::array<std::uint8_t, 1> go = {op::GOTO};
    // A goto stops the scan only after it has been compared, so a search for GOTO itself succeeds.
    auto g = parse_ok(".script 1 0 a\na: goto a");
    EXPECT_TRUE(g.animation_has_opcode(1, 0, go));
    EXPECT_FALSE(is.animation_has_opcode(1, 1, attacks));  // offset 0
    EXPECT_FALSE(is.animation_has_opcode(1, 2, attacks));  // past the list
    EXPECT_FALSE(is.animation_has_opcode(2, 0, attacks));  // unknown script
    auto beyond = parse_ok(".script 1 0 60000");
    EXPECT_FALSE(beyond.animation_has_opcode(1, 0, attacks));
    // 512 instructions at most: the attack is instruction 513.
    std::string nops = "a:\n";
    // The label line holds no instruction, so 512 nops make the attack number 513; with 511 it is
    // number 512 and still within reach.
    for (int i = 0; i < 512; ++i) nops += "nop\n";
    EXPECT_FALSE(parse_ok(".script 1 0 a\n" + nops + "attack").animation_has_opcode(1, 0, attacks));
    nops = "a:\n";
    for (int i = 0; i < 511; ++i) nops += "nop\n";
    EXPECT_TRUE(parse_ok(".script 1 0 a\n" + nops + "attack").animation_has_opcode(1, 0, attacks));
}

// A script whose walking slot (11) starts at the label "walk".
Iscript walker(const std::string& code) { return parse_ok(".script 1 10 - - - - - - - - - - - walk\n" + code); }

std::string repeat(const std::string& line, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += line + "\n";
    return s;
}

// A profile has one entry per tick waited, holding the speed in force at the time; set_speed
// counts in steps of 256, so 4 gives 1024. The scan follows a goto forward, or backward while
// nothing has been waited yet. A backward goto after a wait closes the cycle.
TEST(IscriptWalk, Profiles) {
    struct Case {
        const char* name;
        std::string code;
        std::vector<std::int32_t> profile;
        std::int32_t speed;
    };
    // In the third row the waits record 0 and 256; the override of 512 fills only the 0, and (512
    // + 256) / 2 = 384. In the next row 1280 / 3 is cut to 426. If no entry is above zero the
    // profile is dropped, so three waited ticks without a speed leave it empty.
    const Case cases[] = {
        {"set_speed and a loop", "walk: set_speed 4\nwait 2\ngoto walk", {1024, 1024}, 1024},
        {"explicit speed fills the zero entries", "walk: set_speed_override 300\nwait 2\ngoto walk", {300, 300}, 300},
        {"explicit speed keeps set entries", "walk: wait 1\nset_speed 1\nwait 1\nset_speed_override 512\ngoto walk",
         {512, 256}, 384},
        {"average rounds toward zero", "walk: set_speed 1\nwait 1\nset_speed 2\nwait 2\ngoto walk", {256, 512, 512}, 426},
        {"no speed above zero", "walk: frame 1\nwait 3\ngoto walk", {}, 0},
        {"a forward goto is followed", "walk: set_speed 2\ngoto w2\nframe 9\nw2: wait 3\ngoto walk", {512, 512, 512}, 512},
        {"a backward goto before any wait is followed",
         "walk: goto w2\nw1: wait 1\ngoto walk\nw2: set_speed 3\ngoto w1", {768}, 768},
        {"end stops", "walk: set_speed 2\nwait 1\nend\nwait 1", {512}, 512},
        {"hold stops", "walk: set_speed 2\nwait 2\nhold\nwait 1", {512, 512}, 512},
        {"a goto past the file steps over it", "walk: set_speed 2\ngoto 60000\nwait 1\ngoto walk", {512}, 512},
        {"counted operands are skipped", "walk: set_speed 2\nsound_pick 0x0505 0x0505\nwait 1\ngoto walk", {512}, 512},
        {"an opcode on the last byte is not read", "walk: set_speed 2\nwait 1\n.byte 0x05", {512}, 512},
        {"an operand on the last byte is read", "walk: set_speed 2\nwait 1\nwait 2", {512, 512, 512}, 512},
        {"an override of 0 is no explicit speed", "walk: set_speed_override 0\nwait 1\ngoto walk", {}, 0},
    };
    for (const auto& c : cases) {
        auto is = walker(c.code);
        EXPECT_EQ(std::vector<std::int32_t>(is.walk_profile_of(1).begin(), is.walk_profile_of(1).end()), c.profile)
            << c.name;
        EXPECT_EQ(is.walk_speed_of(1), c.speed) << c.name;
        // at() throws for a missing id, so this shows that the table has a row of its own and that
        // the lookup did not just give a default.
        EXPECT_EQ(is.walk_speed.at(1), c.speed) << c.name;
    }
}

// Type 8 has 10 slots, so its last index is 9. Each script still gets a row in both tables, with
// speed 0 and an empty profile.
TEST(IscriptWalk, ScriptsWithoutAWalk) {
    // Fewer than 12 slots, slot 11 absent, slot 11 at the last byte of the file.
    for (const std::string& src : {std::string(".script 1 8 - - - - - - - - - a\na: set_speed 4\nwait 2\ngoto a"),
                                  std::string(".script 1 10 a\na: set_speed 4\nwait 2\ngoto a"),
                                  std::string(".script 1 10 - - - - - - - - - - - a\nset_speed 4\nwait 2\na: .byte 0x05")}) {
        auto is = parse_ok(src);
        ASSERT_EQ(is.walk_speed.count(1), 1u) << src;
        EXPECT_EQ(is.walk_speed.at(1), 0) << src;
        EXPECT_TRUE(is.walk_profile.at(1).empty()) << src;
    }
}

TEST(IscriptWalk, Caps) {
    // More than 1023 entries stops the scan after the wait that passed it.
    auto is = walker("walk: set_speed 4\n" + repeat("wait 1", 1024) + "set_speed 8\nwait 10\nend");
    // The 1024th wait passes the limit and ends the scan, so `set_speed 8` and `wait 10` have no
    // share in the average.
    EXPECT_EQ(is.walk_profile_of(1).size(), 1024u);
    EXPECT_EQ(is.walk_speed_of(1), 1024);
    // A wait may overshoot by up to 255 entries.
    is = walker("walk: set_speed 2\n" + repeat("wait 255", 5) + "wait 1\nend");
    // Four waits give 1020, still within 1023, so the fifth is added in full: 1275. The `wait 1`
    // behind it is not reached.
    EXPECT_EQ(is.walk_profile_of(1).size(), 1275u);
    // 8192 instructions at most: the wait is the 8192nd, or the 8193rd.
    is = walker("walk: set_speed 4\n" + repeat("nop", 8190) + "wait 1\nend");
    EXPECT_EQ(is.walk_profile_of(1).size(), 1u);
    is = walker("walk: set_speed 4\n" + repeat("nop", 8191) + "wait 1\nend");
    EXPECT_TRUE(is.walk_profile_of(1).empty());
    // A loop that never waits ends at the instruction cap.
    is = walker("walk: set_speed 4\ngoto walk");
    // With nothing waited, the backward goto is followed every time, so only the cap ends this
    // loop.
    EXPECT_TRUE(is.walk_profile_of(1).empty());
}

TEST(IscriptWalk, ScriptsSharingAWalkGetTheSameTables) {
    auto is = parse_ok(".script 1 10 - - - - - - - - - - - walk\n.script 2 10 - - - - - - - - - - - walk\n"
                       ".script 3 0 walk\nwalk: set_speed 3\nwait 1\ngoto walk");
    EXPECT_EQ(is.walk_speed_of(1), 768);
    EXPECT_EQ(is.walk_speed_of(2), 768);
    // Script 3 reaches the same code from slot 0 but has no slot 11, so it has no walk speed.
    EXPECT_EQ(is.walk_speed_of(3), 0);
    EXPECT_EQ(is.walk_profile.at(2), (std::vector<std::int32_t>{768}));
}

TEST(IscriptWalk, UnitQueries) {
    auto is = parse_ok(".script 1 10 - - - - - - - - - - - walk\n.script 2 0 idle\n"
                       "walk: set_speed 4\nwait 2\ngoto walk\nidle: wait 1\ngoto idle");
    struct Case {
        const char* name;
        std::uint32_t flags;
        std::optional<std::int32_t> top;
        std::optional<std::uint32_t> script;
        std::size_t cycle;
        std::int32_t speed;
    };
    // A building or an unknown flingy has speed 0. Otherwise the walk's average counts if there is
    // one, and failing that the top speed, raised to 0 when negative. Only the low 16 bits of the
    // script id are used, so 0x10001 means 1.
    const Case cases[] = {
        {"walking script", 0, 640, 1, 2, 1024},
        {"script id's high bits do not count", 0, 640, 0x10001, 2, 1024},
        {"building", 0x1, 640, 1, 0, 0},
        {"unknown flingy", 0, std::nullopt, 1, 2, 0},
        {"no walk: the flingy's top speed", 0, 640, 2, 0, 640},
        {"unknown sprite or image", 0, 640, std::nullopt, 0, 640},
        {"unknown script", 0, 640, 77, 0, 640},
        {"negative top speed", 0, -5, 2, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is.unit_walk_cycle(c.flags, c.script).size(), c.cycle) << c.name;
        EXPECT_EQ(is.unit_speed(c.flags, c.top, c.script), c.speed) << c.name;
    }
}

}  // namespace
}  // namespace vornakel

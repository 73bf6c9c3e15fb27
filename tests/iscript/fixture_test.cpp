// The assembler of the fixture kit writes the layout it promises, byte for byte.
#include <gtest/gtest.h>

#include "fixtures/iscript.hpp"

namespace vornakel {
namespace {

TEST(IscriptFixture, WritesHeadersEntriesAndCode) {
    auto g = fixtures::assemble_iscript(".script 7 2 a - b\n.entry 9 0x1234\n"
                                        "a: frame 0x0102 ; comment\nsound_pick 5 6\nb: goto a\nspawn_pad 3\n.byte 0xFF -1");
    const Bytes want = {
        20, 0, 0, 0,                       // entry table at 20
        'S', 'C', 'P', 'E', 2, 0, 0, 0,    // header at 4, type 2: four slots
        32, 0, 0, 0, 41, 0, 0, 0,          // slots a, 0, b, 0
        7, 0, 4, 0, 9, 0, 0x34, 0x12,      // entries
        0xFF, 0xFF, 0, 0,                  // end row
        0x00, 0x02, 0x01,                  // a (32): frame 0x0102
        0x19, 2, 5, 0, 6, 0,               // sound_pick with its count
        0x07, 32, 0,                       // b (41): goto a
        0x0D, 3, 0, 0, 0,                  // spawn_pad with two unused bytes
        0xFF, 0xFF,
    };
    EXPECT_EQ(g.bytes, want);
    EXPECT_EQ(g.at("a"), 32);
    EXPECT_EQ(g.at("b"), 41);
    EXPECT_EQ(g.table_offset, 20u);
    EXPECT_EQ(g.code_offset, 32u);
}

TEST(IscriptFixture, AtPadsToAnAbsoluteOffset) {
    auto f = fixtures::assemble_iscript(".script 1 0 x\n.at 40\nx: end\n.noend");
    ASSERT_EQ(f.bytes.size(), 41u);  // 4 + 12 of header + 4 of entry, then zeros to 40
    EXPECT_EQ(f.at("x"), 40);
    EXPECT_EQ(f.bytes[40], 0x16);
    EXPECT_EQ(f.bytes[20], 0);
    EXPECT_EQ(fixtures::iscript_opcode("attack_ground"), 0x44);
    EXPECT_EQ(fixtures::iscript_opcode("no_such"), -1);
}

}  // namespace
}  // namespace vornakel

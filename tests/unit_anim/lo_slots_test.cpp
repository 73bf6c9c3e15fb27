/*
 * Feeds parse_lo_slots files made by lo_file and checks which are refused and which slots come
 * out. A refused file gives nullopt, while a file with only blank pairs gives an empty list. The
 * limits are tested on both sides, and then the contents of frame 0.
 */
#include <gtest/gtest.h>

#include "fixtures/lo_file.hpp"
#include "unit_anim.hpp"

namespace vornakel::unit_anim {
namespace {

using fixtures::LoFile;
using fixtures::lo_file;

// A frame-0 offset near the top of the u32 range, where offset + table wraps in 32 bits.
Bytes far_offset() {
    // Bytes 8 to 11 hold frame 0's offset, lowest byte first, so it becomes 0xFFFFFFFE. Adding the
    // 4 bytes of two pairs wraps to 2 in 32 bits, which would look as if it lay inside the file.
    Bytes b = lo_file({.pairs = {{1, 2}, {3, 4}}});
    for (std::size_t i = 8; i < 12; ++i) b[i] = 0xFF;
    b[8] = 0xFE;
    return b;
}

TEST(LoSlots, RejectsHeadersAndTablesThatDoNotFit) {
    const std::vector<std::pair<std::int8_t, std::int8_t>> two = {{1, 2}, {3, 4}};
    const struct {
        const char* what;
        Bytes bytes;
        bool accepted;
    } rows[] = {
        {"11 bytes", Bytes(11, 1), false},
        {"0 frames", lo_file({.frames = 0, .pairs = two}), false},
        {"4097 frames", lo_file({.frames = 4097, .pairs = two}), false},
        {"4096 frames", lo_file({.frames = 4096, .pairs = two}), true},
        {"0 slots", lo_file({.pairs = two, .slots = 0}), false},
        {"256 slots", lo_file({.pairs = std::vector<std::pair<std::int8_t, std::int8_t>>(256, {1, 1})}), false},
        {"255 slots", lo_file({.pairs = std::vector<std::pair<std::int8_t, std::int8_t>>(255, {1, 1})}), true},
        {"table ends at the end", lo_file({.pairs = two}), true},
        {"table one byte short", lo_file({.pairs = two, .cut = 1}), false},
        {"more slots than the table", lo_file({.pairs = two, .slots = 3}), false},
        {"offset far out", far_offset(), false},
    };
    for (const auto& r : rows) {
        const auto got = parse_lo_slots(r.bytes);
        EXPECT_EQ(got.has_value(), r.accepted) << r.what;
    }
}

TEST(LoSlots, KeepsSlotIndicesAndSkipsOnlyFullyEmptyPairs) {
    const Bytes file = lo_file({.frames = 3, .pairs = {{127, 127}, {3, -2}, {127, 5}}});
    const auto got = parse_lo_slots(file);
    ASSERT_TRUE(got);
    // Slot 0 is blank, yet the others keep the indices 1 and 2, and a single 127 is a normal
    // coordinate.
    EXPECT_EQ(*got, (LoSlots{{1, 3, -2}, {2, 127, 5}}));
    // Only frame 0 is read: what lies past its table does not matter.
    Bytes longer = file;
    longer.insert(longer.end(), {9, 9, 9});
    EXPECT_EQ(parse_lo_slots(longer), got);

    const auto empty = parse_lo_slots(lo_file({.pairs = {{127, 127}, {127, 127}}}));
    ASSERT_TRUE(empty);
    // Blank slots are no error: the result exists and holds nothing.
    EXPECT_TRUE(empty->empty());
    // A table placed at an offset of its own.
    const auto moved = parse_lo_slots(lo_file({.pairs = {{-1, 7}}, .table_offset = 40}));
    ASSERT_TRUE(moved);
    // Pair bytes are signed, so -1 comes back as -1.
    EXPECT_EQ(*moved, (LoSlots{{0, -1, 7}}));
}

}  // namespace
}  // namespace vornakel::unit_anim

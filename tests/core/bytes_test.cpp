/*
 * Runs the byte reader and writer over small fixed buffers, then the macros that pass errors
 * upward, and last the hex text. Reads hand back a value or an error, and the tests dereference
 * the result directly where success is expected. A reader carries its position from one read to
 * the next, so within a test the order of the reads matters and each expectation builds on those
 * before it.
 */
#include <gtest/gtest.h>

#include "core/bytes.hpp"
#include "core/result.hpp"

namespace vornakel {
namespace {

TEST(ByteReader, ReadsEachWidthInItsByteOrder) {
    const Bytes buf = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    struct Case {
        const char* name;
        // Lambdas without captures convert to this plain function pointer, and widening each
        // result to 64 bits lets one table hold reads of different widths.
        std::uint64_t (*read)(ByteReader&);
        std::uint64_t expected;
        std::size_t consumed;
    };
    const Case cases[] = {
        {"u8", [](ByteReader& r) -> std::uint64_t { return *r.u8(); }, 0x01, 1},
        {"u16le", [](ByteReader& r) -> std::uint64_t { return *r.u16le(); }, 0x0201, 2},
        {"u32le", [](ByteReader& r) -> std::uint64_t { return *r.u32le(); }, 0x04030201, 4},
        {"u64le", [](ByteReader& r) -> std::uint64_t { return *r.u64le(); }, 0x0807060504030201, 8},
        {"u16be", [](ByteReader& r) -> std::uint64_t { return *r.u16be(); }, 0x0102, 2},
        {"u24be", [](ByteReader& r) -> std::uint64_t { return *r.u24be(); }, 0x010203, 3},
        {"u32be", [](ByteReader& r) -> std::uint64_t { return *r.u32be(); }, 0x01020304, 4},
        {"u40be", [](ByteReader& r) -> std::uint64_t { return *r.u40be(); }, 0x0102030405, 5},
        {"u64be", [](ByteReader& r) -> std::uint64_t { return *r.u64be(); }, 0x0102030405060708, 8},
    };
    for (const auto& c : cases) {
        // A fresh reader for each case starts at 0, so the final position equals the width
        // consumed.
        ByteReader r(buf);
        EXPECT_EQ(c.read(r), c.expected) << c.name;
        EXPECT_EQ(r.pos(), c.consumed) << c.name;
    }
}

TEST(ByteReader, SignedReadsKeepTheSign) {
    const Bytes buf = {0xFF, 0xFE, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF};
    ByteReader r(buf);
    // The lone FF is -1. FE FF read low byte first is 0xFFFE, which is -2; in the other order it
    // would be 0xFEFF, or -257.
    EXPECT_EQ(*r.i8(), -1);
    EXPECT_EQ(*r.i16le(), -2);
    EXPECT_EQ(*r.i32le(), -2);
}

TEST(ByteReader, FailsAtTheEndWithoutMovingOrReadingPast) {
    const Bytes buf = {1, 2, 3};
    ByteReader r(buf);
    ASSERT_TRUE(r.u16le());
    auto v = r.u32le();
    ASSERT_FALSE(v);
    // The error holds the position 2, the 4 bytes asked for and the buffer length 3.
    EXPECT_EQ(v.error(), (EndOfData{2, 4, 3}));
    EXPECT_EQ(r.pos(), 2u);  // a failed read consumes nothing
    EXPECT_EQ(*r.u8(), 3);
    EXPECT_FALSE(r.u8());
    EXPECT_TRUE(r.at_end());
}

TEST(ByteReader, BytesSkipAndSeekAreBounded) {
    const Bytes buf = {10, 11, 12, 13};
    ByteReader r(buf);
    EXPECT_FALSE(r.bytes(5));
    EXPECT_FALSE(r.bytes(SIZE_MAX));  // no wrap-around in the bound check
    EXPECT_FALSE(r.skip(SIZE_MAX));
    // The refused calls above moved nothing: after skipping one byte the next two are 11 and 12.
    ASSERT_TRUE(r.skip(1));
    auto b = r.bytes(2);
    ASSERT_TRUE(b);
    EXPECT_EQ((*b)[0], 11);
    EXPECT_EQ((*b)[1], 12);
    EXPECT_TRUE(r.seek(4));  // the end is a valid position
    EXPECT_TRUE(r.at_end());
    EXPECT_FALSE(r.seek(5));
    EXPECT_EQ(r.pos(), 4u);
    ASSERT_TRUE(r.seek(0));
    EXPECT_EQ(*r.u8(), 10);
}

TEST(ByteReader, Strings) {
    const Bytes buf = {'a', 'b', 0, 'z', 'c', 'd', 0, 'e'};
    ByteReader r(buf);
    // Takes all four bytes but ends the text at the first zero, so 'z' is dropped and the next
    // read starts at 'c'.
    EXPECT_EQ(*r.fixed_string(4), "ab");
    EXPECT_EQ(*r.c_string(), "cd");
    EXPECT_FALSE(r.c_string());  // "e" has no terminator
    EXPECT_EQ(r.pos(), 7u);
}

TEST(ByteWriter, RoundTripsThroughTheReader) {
    ByteWriter w;
    w.u8(0xAB);
    w.u16le(0x1234);
    w.u32le(0xDEADBEEF);
    w.u64le(0x0102030405060708ull);
    w.i32le(-5);
    w.u16be(0x1234);
    w.u24be(0xABCDEF);
    w.u32be(0xCAFEBABE);
    w.u40be(0x123456789Aull);
    // The width is exact: "hello" is cut to three bytes and "ab" is filled up to four.
    w.fixed_string("hello", 3);
    w.fixed_string("ab", 4);
    // The patch covers offsets 1 to 4. The u32le at 3 to 6 was stored as EF BE AD DE, so AD DE
    // survives and reads back as 0xDEAD.
    w.put_u32le_at(1, 0x77665544);  // overwrites u16le and half of u32le
    Bytes out = w.take();
    ByteReader r(out);
    EXPECT_EQ(*r.u8(), 0xAB);
    EXPECT_EQ(*r.u32le(), 0x77665544u);
    EXPECT_EQ(*r.u16le(), 0xDEADu);
    EXPECT_EQ(*r.u64le(), 0x0102030405060708ull);
    EXPECT_EQ(*r.i32le(), -5);
    EXPECT_EQ(*r.u16be(), 0x1234u);
    EXPECT_EQ(*r.u24be(), 0xABCDEFu);
    EXPECT_EQ(*r.u32be(), 0xCAFEBABEu);
    EXPECT_EQ(*r.u40be(), 0x123456789Aull);
    EXPECT_EQ(*r.fixed_string(3), "hel");
    EXPECT_EQ(*r.fixed_string(4), "ab");
    EXPECT_TRUE(r.at_end());
}

enum class ParseError { Short, Bad };

std::expected<int, ParseError> parse_positive(ByteReader& r) {
    auto v = VK_TRY_MAP(r.i8(), [](EndOfData) { return ParseError::Short; });
    // The byte is signed, so 0xFF arrives as -1 and is Bad; zero is refused too.
    if (v <= 0)
        return std::unexpected(ParseError::Bad);
    return v;
}

std::expected<int, ParseError> sum_two(ByteReader& r) {
    // A failure here returns at once, so {0, 4} gives Bad without reading the 4.
    int a = VK_TRY(parse_positive(r));
    int b = VK_TRY(parse_positive(r));
    return a + b;
}

TEST(Try, PropagatesTheFirstError) {
    struct Case {
        Bytes input;
        std::expected<int, ParseError> expected;
    };
    const Case cases[] = {
        {{3, 4}, 7},
        {{3}, std::unexpected(ParseError::Short)},
        {{0, 4}, std::unexpected(ParseError::Bad)},
        {{5, 0xFF}, std::unexpected(ParseError::Bad)},
    };
    for (const auto& c : cases) {
        ByteReader r(c.input);
        EXPECT_EQ(sum_two(r), c.expected) << to_hex(c.input);
    }
}

TEST(Hex, LowerCase) { EXPECT_EQ(to_hex(Bytes{0x00, 0xAB, 0x7F}), "00ab7f"); }

}  // namespace
}  // namespace vornakel

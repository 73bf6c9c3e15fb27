/*
 * Checks the built-in 8x8 font, the text drawing built on it, and the UTF-8 decoder. Most drawing
 * tests render the same picture in two ways, for instance a whole string against single letters
 * placed by hand, and compare the frames. The others compare a frame with a row pattern, where '#'
 * marks the ink colour. Several cases use huge scales or far-off origins, whose positions do not
 * fit in 32 bits.
 */
#include <gtest/gtest.h>

#include "core/utf8.hpp"
#include "pixels.hpp"
#include "render.hpp"

namespace vornakel {
namespace {

using test::ascii;
using Rows = std::vector<std::string>;

// Has to differ from black, since the patterns and comparisons tell ink from blank by colour
// alone.
constexpr std::uint32_t C = 0x00FFEE00;

// The lowest bit of a glyph byte is the leftmost pixel: the first byte, 0x0C, has bits 2 and 3 set
// and so gives "..##....".
const Rows GLYPH_A = {"..##....", ".####...", "##..##..", "##..##..",
                      "######..", "##..##..", "##..##..", "........"};

// Copies a frame shifted by (dx, dy), black where nothing lands.
Framebuffer shifted(const Framebuffer& src, int dx, int dy) {
    Framebuffer out(src.width, src.height);
    for (int y = 0; y < static_cast<int>(src.height); ++y)
        for (int x = 0; x < static_cast<int>(src.width); ++x) {
            // Works backwards from the target: with dx = -3, output column 0 reads source column
            // 3. The test below skips positions that lie outside the source.
            const int sx = x - dx, sy = y - dy;
            if (sx >= 0 && sy >= 0 && sx < static_cast<int>(src.width) && sy < static_cast<int>(src.height))
                out.pixels[y * src.width + x] = src.pixels[sy * src.width + sx];
        }
    return out;
}

TEST(BuiltinFont, GlyphTableBitOrder) {
    Framebuffer fb(8, 8);
    fb.text(0, 0, "A", C, 1);
    EXPECT_EQ(ascii(fb, C), GLYPH_A);
    const std::uint8_t* a = render::builtin_glyph('A');
    // The next check reads 8 bytes through this pointer, so a null must end the test here.
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(std::vector<std::uint8_t>(a, a + 8),
              (std::vector<std::uint8_t>{0x0C, 0x1E, 0x33, 0x33, 0x3F, 0x33, 0x33, 0x00}));
}

TEST(BuiltinFont, BlankAndMissingGlyphs) {
    struct Case {
        std::uint32_t cp;
        bool present;
        bool blank;
    };
    // Control characters, space and 0x7F do have a glyph, just one without ink. The cases from
    // 0x80 up have none and give a null pointer.
    const Case cases[] = {{0x00, true, true},  {0x0A, true, true},  {0x1F, true, true},
                          {0x20, true, true},  {0x7F, true, true},  {'0', true, false},
                          {'z', true, false},  {'~', true, false},  {0x80, false, true},
                          {0xE9, false, true}, {0x10FFFF, false, true}};
    for (const Case& c : cases) {
        const std::uint8_t* g = render::builtin_glyph(c.cp);
        EXPECT_EQ(g != nullptr, c.present) << c.cp;
        if (g) {
            bool blank = true;
            for (int i = 0; i < 8; ++i)
                blank = blank && g[i] == 0;
            EXPECT_EQ(blank, c.blank) << c.cp;
        }
    }
    // Every printable character has ink.
    for (std::uint32_t cp = 0x21; cp < 0x7F; ++cp) {
        const std::uint8_t* g = render::builtin_glyph(cp);
        ASSERT_NE(g, nullptr);
        int ink = 0;
        for (int i = 0; i < 8; ++i)
            ink |= g[i];
        EXPECT_NE(ink, 0) << char(cp);
    }
}

TEST(Text, ScaleBlocksAndPenAdvance) {
    // The frame is larger than the text, leaving columns 32 to 39 and rows 16 to 19 to reveal
    // stray pixels.
    Framebuffer ab(40, 20);
    ab.text(0, 0, "AB", C, 2);
    // Everything lies in the two 16x16 cells.
    for (std::uint32_t y = 0; y < ab.height; ++y)
        for (std::uint32_t x = 0; x < ab.width; ++x) {
            if (x >= 32 || y >= 16) {
                EXPECT_EQ(test::at(ab, x, y), 0u) << x << "," << y;
            }
        }
    Framebuffer a(40, 20), b(40, 20);
    a.text(0, 0, "A", C, 2);
    b.text(16, 0, "B", C, 2);
    // The two cells do not overlap, so a bitwise or of the separate frames equals both letters
    // drawn together.
    for (std::size_t i = 0; i < ab.pixels.size(); ++i)
        EXPECT_EQ(ab.pixels[i], a.pixels[i] | b.pixels[i]) << i;
    // Scale 2 doubles each font pixel of A.
    for (std::uint32_t y = 0; y < 16; ++y)
        for (std::uint32_t x = 0; x < 16; ++x)
            EXPECT_EQ(test::at(a, x, y) == C, GLYPH_A[y / 2][x / 2] == '#') << x << "," << y;
}

TEST(Text, LayoutCases) {
    struct Piece {
        const char* text;
        int x, y;
    };
    struct Case {
        const char* name;
        const char* text;
        int x, y, scale;
        std::vector<Piece> same_as;  // drawn one by one, each with the same scale
    };
    // A character moves the pen by 8 * scale and a line feed moves it down by the same amount: at
    // scale 2, B lands on y = 1 + 16 = 17. Literals such as "\xFF" "B" are split because a hex
    // escape would otherwise take in the B as another digit.
    const Case cases[] = {
        {"line feed returns to x", "A\nB", 3, 1, 2, {{"A", 3, 1}, {"B", 3, 17}}},
        {"two line feeds", "A\n\nB", 0, 0, 1, {{"A", 0, 0}, {"B", 0, 16}}},
        {"code point above 127 leaves a blank cell", "A\xC3\xA9" "B", 0, 0, 1, {{"A", 0, 0}, {"B", 16, 0}}},
        {"malformed byte is one blank cell", "A\xFF" "B", 0, 0, 1, {{"A", 0, 0}, {"B", 16, 0}}},
        {"space moves the pen", "A B", 2, 2, 1, {{"A", 2, 2}, {"B", 18, 2}}},
        {"line feed after a blank cell", "\xE2\x82\xAC\nA", 5, 0, 1, {{"A", 5, 8}}},
    };
    for (const Case& c : cases) {
        Framebuffer got(48, 40), want(48, 40);
        got.text(c.x, c.y, c.text, C, c.scale);
        for (const Piece& p : c.same_as)
            want.text(p.x, p.y, p.text, C, c.scale);
        EXPECT_EQ(got.pixels, want.pixels) << c.name;
    }
}

TEST(Text, NothingDrawn) {
    const struct {
        const char* name;
        const char* text;
        int x, y, scale;
    } cases[] = {
        {"empty", "", 0, 0, 1},        {"scale 0", "A", 0, 0, 0},        {"negative scale", "A", 0, 0, -2},
        {"controls", "\t\r\x01", 0, 0, 1}, {"left of the frame", "AB", -16, 0, 1}, {"below", "A", 0, 16, 1},
    };
    for (const auto& c : cases) {
        Framebuffer fb(16, 16);
        fb.text(c.x, c.y, c.text, C, c.scale);
        EXPECT_EQ(fb.pixels, Framebuffer(16, 16).pixels) << c.name;
    }
}

TEST(Text, ClipsAtNegativeOrigin) {
    Framebuffer ref(24, 12), got(24, 12);
    // The 16x8 text fits wholly inside this frame, so shifting it loses nothing but what clipping
    // should remove.
    ref.text(0, 0, "AW", C, 1);
    got.text(-3, -2, "AW", C, 1);
    EXPECT_EQ(got.pixels, shifted(ref, -3, -2).pixels);
    // A huge scale starting above-left still covers the frame with the glyph's ink.
    Framebuffer big(4, 4);
    // The first cell is 8 * 2^20 pixels wide, so the frame sees just the blank 0x7F glyph and the
    // A starts far to the right.
    big.text(-1000, -1000, "\x7F" "A", C, 1 << 20);
    EXPECT_EQ(ascii(big, C), (Rows{"....", "....", "....", "...."}));
    big.text(0, 0, "A", C, 1 << 20);  // font pixel (0,0) of A is blank
    EXPECT_EQ(ascii(big, C), (Rows{"....", "....", "....", "...."}));
    // Frame column 0 is 2^21 pixels into the glyph, and 2^21 / 2^20 = 2.
    big.text(-(1 << 21), 0, "A", C, 1 << 20);  // column 2 of row 0 is ink
    EXPECT_EQ(ascii(big, C), (Rows{"####", "####", "####", "####"}));
    // Font pixel (row 1, column 1) of A is ink and covers the frame from the far corner.
    Framebuffer corner(4, 4);
    // The distance from the origin to the frame is 2^31, one more than INT32_MAX. Divided by the
    // scale it gives font pixel 1 on both axes; in 32-bit arithmetic it would overflow.
    corner.text(INT32_MIN, INT32_MIN, "A", C, INT32_MAX);
    EXPECT_EQ(ascii(corner, C), (Rows{"####", "####", "####", "####"}));
}

TEST(Text, CenteredStartsHalfTheCharacterCountLeft) {
    struct Case {
        const char* text;
        int scale;
        int start_offset;
    };
    // The offset is count * 8 * scale / 2, so "AB" at scale 3 starts 24 to the left. The count is
    // of code points, not bytes, and includes the line feed: "A\nB" counts as 3 and gives 12.
    const Case cases[] = {{"ABCD", 1, -16}, {"ABCD", 2, -32}, {"AB", 3, -24},
                          {"A\nB", 1, -12}, {"\xC3\xA9" "A", 1, -8}, {"", 1, 0}};
    for (const Case& c : cases) {
        Framebuffer got(80, 20), want(80, 20);
        got.text_centered(40, 2, c.text, C, c.scale);
        want.text(40 + c.start_offset, 2, c.text, C, c.scale);
        EXPECT_EQ(got.pixels, want.pixels) << c.text;
    }
    // The start lies left of the 32-bit range; the last glyph, A, still reaches the frame with
    // its font column 2, which covers the whole frame at this scale.
    const std::int32_t s = 1 << 20;
    std::string spaces_then_a(513, ' ');
    spaces_then_a.back() = 'A';
    Framebuffer far(8, 8);
    // The text is 513 * 8 * s wide, so it starts at -2046s - 2052s = -4098s. The A follows 512
    // blank cells, or 4096s, and so begins at -2s, which puts font column 2 over the frame.
    far.text_centered(-2046 * s, 0, spaces_then_a, C, s);
    EXPECT_EQ(ascii(far, C), (Rows(8, "########")));
}

TEST(Utf8, DecodeCountAndValidity) {
    struct Case {
        const char* name;
        // A std::string keeps its length, which the case with an embedded NUL needs.
        std::string s;
        std::vector<char32_t> want;
        bool valid;
    };
    // In the malformed cases each rejected byte yields its own 0xFFFD: the three bytes of the
    // surrogate give three, not one.
    const Case cases[] = {
        {"ascii", "ab", {'a', 'b'}, true},
        {"two bytes", "\xC3\xA9", {0xE9}, true},
        {"three bytes", "\xE2\x82\xAC", {0x20AC}, true},
        {"four bytes", "\xF0\x9F\x98\x80", {0x1F600}, true},
        {"stray continuation", "\x80" "a", {0xFFFD, 'a'}, false},
        {"truncated", "\xE2\x82", {0xFFFD, 0xFFFD}, false},
        {"overlong", "\xC0\xAF", {0xFFFD, 0xFFFD}, false},
        {"surrogate", "\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}, false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}, false},
        {"embedded NUL", std::string("a\0b", 3), {'a', 0, 'b'}, true},
    };
    for (const Case& c : cases) {
        std::vector<char32_t> got;
        // The loop has no step of its own: utf8_next must move pos forward on bad input too, or it
        // would never end.
        for (std::size_t pos = 0; pos < c.s.size();)
            got.push_back(utf8_next(c.s, pos));
        EXPECT_EQ(got, c.want) << c.name;
        // The count has to agree with the decoder on malformed input as well, one for each
        // replacement character.
        EXPECT_EQ(utf8_count(c.s), c.want.size()) << c.name;
        EXPECT_EQ(is_valid_utf8(c.s), c.valid) << c.name;
    }
}

}  // namespace
}  // namespace vornakel

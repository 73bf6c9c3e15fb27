#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "fixtures/grp.hpp"
#include "render/grp.hpp"
#include "render/grp_flat.hpp"

namespace {

using namespace vornakel;
namespace fg = vornakel::fixtures::grp;
using render::Palette;

Palette test_palette() {
    Palette p{};
    for (std::uint32_t i = 0; i < 256; ++i)
        p[i] = (i << 16) | ((255 - i) << 8) | 0x11;
    return p;
}

// One row per frame row: the palette index drawn at each pixel (by inverting test_palette), '.'
// for untouched black pixels.
std::vector<std::string> indices(const Framebuffer& fb) {
    std::vector<std::string> rows;
    for (std::uint32_t y = 0; y < fb.height; ++y) {
        std::string row;
        for (std::uint32_t x = 0; x < fb.width; ++x) {
            const std::uint32_t p = fb.pixels[y * fb.width + x];
            if (p == 0)
                row += '.';
            else if ((p & 0xFF) == 0x11 && ((p >> 16) & 0xFF) <= 9)
                row += static_cast<char>('0' + ((p >> 16) & 0xFF));
            else
                row += '?';
        }
        rows.push_back(row);
    }
    return rows;
}

fg::Frame empty_frame(std::uint8_t x = 0, std::uint8_t y = 0) { return fg::Frame{x, y, 0, 0, {}, std::nullopt}; }

TEST(GrpParse, HeaderAndFrameBounds) {
    const auto many = [](std::size_t n) { return std::vector<fg::Frame>(n, empty_frame()); };
    Bytes short_header = fg::write_grp(4, 4, many(3));
    short_header.resize(6 + 8 * 3 - 1);  // last frame header ends one byte beyond the data
    struct Case {
        const char* name;
        Bytes bytes;
        bool ok;
    } cases[] = {
        {"count 2400", fg::write_grp(8, 8, many(2400)), true},
        {"count 2401", fg::write_grp(8, 8, many(2401)), false},
        {"count 0", fg::write_grp(8, 8, {}), false},
        {"cell width 0", fg::write_grp(0, 8, many(1)), false},
        {"cell height 0", fg::write_grp(8, 0, many(1)), false},
        {"five bytes", Bytes{1, 0, 8, 0, 8}, false},
        {"header one byte short", short_header, false},
        {"count claims more headers than present", fg::write_grp(8, 8, many(2), 3), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Grp::parse(c.bytes).has_value(), c.ok) << c.name;
}

TEST(GrpParse, EmptyFramesKeepOffsets) {
    fg::Frame zero_w{3, 7, 0, 5, {}, std::nullopt};
    const Bytes probe = fg::write_grp(16, 16, {zero_w, empty_frame()});
    // Frame 1 claims 2x2 with its row table at exactly the end of the data.
    fg::Frame at_end{5, 6, 2, 2, {}, static_cast<std::uint32_t>(probe.size())};
    const auto grp = Grp::parse(fg::write_grp(16, 16, {zero_w, at_end}));
    ASSERT_TRUE(grp);
    ASSERT_EQ(grp->frames.size(), 2u);
    for (const auto& [i, x, y] : {std::tuple{0, 3u, 7u}, std::tuple{1, 5u, 6u}}) {
        const GrpFrame& f = grp->frames[i];
        EXPECT_EQ(f.w, 0u) << i;
        EXPECT_EQ(f.h, 0u) << i;
        EXPECT_TRUE(f.pixels.empty()) << i;
        EXPECT_EQ(f.x, x) << i;
        EXPECT_EQ(f.y, y) << i;
    }
    Framebuffer fb(16, 16);
    render::draw_grp_posed(fb, *grp, 0, test_palette(), 8, 8, false, {});
    render::draw_grp_posed(fb, *grp, 1, test_palette(), 8, 8, true, {});
    EXPECT_EQ(fb.pixels, std::vector<std::uint32_t>(256, 0));
}

TEST(GrpParse, RowOpcodes) {
    struct Case {
        const char* name;
        std::uint8_t w;
        std::vector<fg::Op> row;
        std::vector<std::uint8_t> want;  // empty: the parse fails
    } cases[] = {
        {"skip, repeat, copy", 8, {fg::skip(2), fg::repeat(3, 5), fg::copy({1, 2, 3})}, {0, 0, 5, 5, 5, 1, 2, 3}},
        {"repeat of 10 in a 6-wide frame", 6, {fg::repeat(10, 4)}, {4, 4, 4, 4, 4, 4}},
        {"copy past the width drops pixels", 4, {fg::skip(2), fg::copy({7, 8, 9})}, {0, 0, 7, 8}},
        {"skip past the width ends the row", 3, {fg::copy({1}), fg::skip(100)}, {1, 0, 0}},
        {"no-op opcodes are used and passed", 3,
         {fg::skip(0), fg::repeat(0, 9), fg::copy({}), fg::copy({1, 2, 3})}, {1, 2, 3}},
        {"skip of 127 fills a row", 5, {fg::raw({0xFF})}, {0, 0, 0, 0, 0}},
        {"row runs out of data", 6, {fg::copy({1, 2, 3})}, {}},
        {"repeat value missing", 6, {fg::skip(5), fg::raw({0x41})}, {}},
        {"copy byte missing", 6, {fg::skip(3), fg::raw({0x03, 1, 2})}, {}},
    };
    for (const auto& c : cases) {
        fg::Frame f{0, 0, c.w, 1, {c.row}, std::nullopt};
        const auto grp = Grp::parse(fg::write_grp(16, 4, {f}));
        if (c.want.empty()) {
            EXPECT_FALSE(grp) << c.name;
            continue;
        }
        ASSERT_TRUE(grp) << c.name;
        EXPECT_EQ(grp->frames[0].pixels, c.want) << c.name;
    }
}

TEST(GrpParse, CopyBytesPastTheWidthAreNotRead) {
    // The file ends right after the two pixels the 2-wide row keeps of a 5-byte copy.
    fg::Frame f{0, 0, 2, 1, {{fg::raw({0x05, 3, 4})}}, std::nullopt};
    const auto grp = Grp::parse(fg::write_grp(4, 4, {f}));
    ASSERT_TRUE(grp);
    EXPECT_EQ(grp->frames[0].pixels, (std::vector<std::uint8_t>{3, 4}));
}

TEST(GrpParse, RowTableBounds) {
    const fg::Frame good = fg::frame_from_pixels(0, 0, 2, 2, std::vector<std::uint8_t>{1, 2, 3, 4});
    Bytes whole = fg::write_grp(4, 4, {good});
    ASSERT_TRUE(Grp::parse(whole));

    // Row table with one entry of two: the second entry lies beyond the data.
    Bytes entry_outside = whole;
    const std::uint32_t table = whole[10] | (whole[11] << 8);
    entry_outside.resize(table + 3);
    entry_outside[table] = 2;  // row 0 starts right after the one entry...
    entry_outside[table + 1] = 0;
    entry_outside[table + 2] = 0x80 | 2;  // ...and is a skip of the whole row
    // Row 1 points past the end of the data.
    Bytes start_outside = whole;
    start_outside[table + 2] = 0xF0;
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {{"row-table entry outside", entry_outside}, {"row start outside", start_outside}};
    for (const auto& c : cases)
        EXPECT_FALSE(Grp::parse(c.bytes)) << c.name;
}

TEST(GrpParse, BadLaterFrameDiscardsTheSheet) {
    const fg::Frame good = fg::frame_from_pixels(0, 0, 2, 1, std::vector<std::uint8_t>{1, 2});
    fg::Frame bad{0, 0, 4, 1, {{fg::copy({1})}}, std::nullopt};
    EXPECT_TRUE(Grp::parse(fg::write_grp(4, 4, {good, good})));
    // The bad row reads on into nothing: it is the last thing in the file.
    EXPECT_FALSE(Grp::parse(fg::write_grp(4, 4, {good, bad})));
}

TEST(GrpParse, EncoderRoundTrip) {
    std::vector<std::uint8_t> px(40 * 3);
    for (std::size_t i = 0; i < px.size(); ++i)
        px[i] = i % 17 < 5 ? 0 : i % 13 < 6 ? 9 : static_cast<std::uint8_t>(i * 7);
    const auto grp = Grp::parse(fg::write_grp(64, 64, {fg::frame_from_pixels(1, 2, 40, 3, px)}));
    ASSERT_TRUE(grp);
    EXPECT_EQ(grp->frames[0].pixels, px);
    EXPECT_EQ(grp->frames[0].x, 1u);
    EXPECT_EQ(grp->frames[0].y, 2u);
}

// A sheet of `n` one-pixel frames, frame i of palette index i % 9 + 1, at the cell's top left.
Grp numbered_sheet(std::size_t n) {
    std::vector<fg::Frame> frames;
    for (std::size_t i = 0; i < n; ++i)
        frames.push_back(fg::frame_from_pixels(0, 0, 1, 1, std::vector<std::uint8_t>{static_cast<std::uint8_t>(i % 9 + 1)}));
    return *Grp::parse(fg::write_grp(2, 2, frames));
}

TEST(GrpDraw, FrameNumberIsClampedToTheLast) {
    const Grp grp = numbered_sheet(17);
    for (const auto& [frame, want] : {std::pair{0u, "1"}, std::pair{9u, "1"}, std::pair{16u, "8"}, std::pair{1000u, "8"}}) {
        Framebuffer fb(1, 1);
        render::draw_grp_posed(fb, grp, frame, test_palette(), 1, 1, false, {});
        EXPECT_EQ(indices(fb)[0], want) << frame;
    }
}

TEST(GrpDraw, PlacementMirroringAndClipping) {
    // A 3x2 frame at (1, 1) in a 7x5 cell.
    const Grp grp = *Grp::parse(fg::write_grp(7, 5, {fg::frame_from_pixels(1, 1, 3, 2, std::vector<std::uint8_t>{1, 2, 0, 4, 0, 6})}));
    struct Case {
        const char* name;
        std::int32_t x, y;
        bool mirrored;
        std::vector<std::string> want;
    } cases[] = {
        // Cell left = 4 - 7/2 = 1, top = 3 - 5/2 = 1: the frame starts at (2, 2).
        {"plain", 4, 3, false, {"........", "........", "..12....", "..4.6...", "........"}},
        // Mirrored: frame x = 7 - 1 - 3 = 3, rows read right to left.
        {"mirrored", 4, 3, true, {"........", "........", ".....21.", "....6.4.", "........"}},
        {"clipped left and top", 0, 0, false, {"6.......", "........", "........", "........", "........"}},
        {"clipped right and bottom", 9, 5, false, {"........", "........", "........", "........", ".......1"}},
        {"clipped mirrored", -2, 4, true, {"........", "........", "........", "1.......", "4......."}},
        {"wholly outside", -100, 1000, false, {"........", "........", "........", "........", "........"}},
    };
    for (const auto& c : cases) {
        Framebuffer fb(8, 5);
        render::draw_grp_posed(fb, grp, 0, test_palette(), c.x, c.y, c.mirrored, {});
        EXPECT_EQ(indices(fb), c.want) << c.name;
    }
}

TEST(GrpDraw, MirroredFrameColumnInAWideCell) {
    // A 10-wide frame at x offset 2 of a 64-wide cell lands at cell column 52 when mirrored.
    std::vector<std::uint8_t> px(10, 3);
    px[0] = 1;
    const Grp grp = *Grp::parse(fg::write_grp(64, 1, {fg::frame_from_pixels(2, 0, 10, 1, px)}));
    Framebuffer fb(64, 1);
    render::draw_grp_posed(fb, grp, 0, test_palette(), 32, 0, true, {});
    EXPECT_EQ(indices(fb)[0], std::string(52, '.') + "3333333331" + std::string(2, '.'));
    Framebuffer plain(64, 1);
    render::draw_grp_posed(plain, grp, 0, test_palette(), 32, 0, false, {});
    EXPECT_EQ(indices(plain)[0], ".." + std::string("1333333333") + std::string(52, '.'));
}

TEST(GrpDraw, GlowAddsTintedLight) {
    const auto one = [](std::uint8_t v) {
        return *Grp::parse(fg::write_grp(1, 1, {fg::frame_from_pixels(0, 0, 1, 1, std::vector<std::uint8_t>{v})}));
    };
    struct Case {
        const char* name;
        std::uint8_t v;
        std::uint32_t tint, under, want;
    } cases[] = {
        // White tint, g = 48: base 255, added (255 * 48) >> 6 = 191.
        {"full white", 48, 0xFFFFFF, 0x102030, 0xCFDFEF},
        {"values above 48 act as 48", 200, 0xFFFFFF, 0x102030, 0xCFDFEF},
        {"saturates", 48, 0xFFFFFF, 0xF0F0F0, 0xFFFFFF},
        // Black tint, g = 24: base (255 * 24 * 10923) >> 19 = 127, added (127 * 24) >> 6 = 47.
        {"half toward black", 24, 0x000000, 0x000000, 0x2F2F2F},
        // Red tint at g = 48 adds only red: base red 255, others 0.
        {"red tint", 48, 0xFF0000, 0x000000, 0xBF0000},
        {"top byte cleared", 48, 0xFF0000, 0xAA000000, 0xBF0000},
    };
    for (const auto& c : cases) {
        Framebuffer fb(1, 1);
        fb.pixels[0] = c.under;
        render::draw_grp_posed(fb, one(c.v), 0, test_palette(), 0, 0, false, {GrpPaint::Glow, c.tint});
        EXPECT_EQ(fb.pixels[0], c.want) << c.name;
    }
    // Index 0 is transparent under every paint.
    const Grp clear = *Grp::parse(fg::write_grp(1, 1, {fg::Frame{0, 0, 1, 1, {{fg::skip(1)}}, std::nullopt}}));
    Framebuffer fb(1, 1);
    fb.pixels[0] = 0x123456;
    render::draw_grp_posed(fb, clear, 0, test_palette(), 0, 0, false, {GrpPaint::Glow, 0xFFFFFF});
    EXPECT_EQ(fb.pixels[0], 0x123456u);
}

TEST(GrpDraw, FlatDrawsFrameZeroUnmirroredInOneColour) {
    const Grp grp = *Grp::parse(fg::write_grp(
        4, 1,
        {fg::frame_from_pixels(0, 0, 3, 1, std::vector<std::uint8_t>{5, 0, 9}),
         fg::frame_from_pixels(0, 0, 4, 1, std::vector<std::uint8_t>{1, 1, 1, 1})}));
    Framebuffer fb(4, 1);
    grp_flat::draw_grp_flat(fb, grp, 2, 0, 0x00ABCDEF);
    EXPECT_EQ(fb.pixels, (std::vector<std::uint32_t>{0xABCDEF, 0, 0xABCDEF, 0}));
}

TEST(GrpDraw, RemapUsesNearestColourColumnAndValueRow) {
    RemapTable t;
    t.rows = 2;
    t.table.assign(512, 0);
    for (int c = 0; c < 256; ++c) {
        t.table[c] = static_cast<std::uint8_t>(c + 1);    // row 0
        t.table[256 + c] = static_cast<std::uint8_t>(c + 100);  // row 1
    }
    for (std::uint32_t i = 0; i < 256; ++i)
        t.palette[i] = i < 4 ? i * 0x101010 : 0x800000 + i;  // 0 black, 1 0x101010, 2 0x202020...
    t.palette[3] = 0x101010;  // a tie with index 1: the lower index wins

    // Values 1 and 2 pick rows 0 and 1; value 9 clamps to the last row.
    const Grp grp = *Grp::parse(fg::write_grp(4, 1, {fg::frame_from_pixels(0, 0, 4, 1, std::vector<std::uint8_t>{1, 2, 9, 0})}));
    Framebuffer fb(4, 1);
    fb.pixels = {0x000000, 0x000000, 0x121110, 0x777777};
    render::draw_grp_remapped(fb, grp, 0, 2, 0, false, t);
    EXPECT_EQ(fb.pixels[0], t.palette[1]);          // black -> column 0 -> row 0 gives index 1
    EXPECT_EQ(fb.pixels[1], t.palette[100]);        // row 1, column 0
    EXPECT_EQ(fb.pixels[2], t.palette[101]);        // nearest to 0x121110 is index 1 (not 3)
    EXPECT_EQ(fb.pixels[3], 0x777777u);             // transparent
    EXPECT_EQ(t.memo.size(), 2u);
    EXPECT_EQ(t.memo.at(0x121110), 1);
}

// A frame of more distinct colours than the memo holds: it starts over instead of growing, and
// every answer stays the nearest colour, before and after it starts over.
TEST(GrpDraw, RemapMemoIsBoundedAndKeepsItsAnswers) {
    RemapTable t;
    t.rows = 1;
    t.table.resize(256);
    for (int c = 0; c < 256; ++c) {
        t.table[c] = static_cast<std::uint8_t>(c);
        t.palette[c] = static_cast<std::uint32_t>(c) * 0x010203u * 37u & 0xFFFFFF;
    }
    const auto nearest = [&](std::uint32_t colour) {
        int best = 0, best_d = 1 << 30;
        for (int i = 0; i < 256; ++i) {
            int d = 0;
            for (const int shift : {0, 8, 16}) {
                const int k = static_cast<int>((colour >> shift) & 0xFF) - static_cast<int>((t.palette[i] >> shift) & 0xFF);
                d += k * k;
            }
            if (d < best_d)
                best_d = d, best = i;
        }
        return t.palette[best];
    };
    // 320 x 320 distinct colours under an opaque 255 x 255 frame drawn at two places: the first
    // nearly fills the memo, the second brings more new colours than are left.
    const Grp grp = *Grp::parse(fg::write_grp(255, 255, {fg::frame_from_pixels(0, 0, 255, 255, std::vector<std::uint8_t>(255 * 255, 1))}));
    Framebuffer fb(320, 320);
    for (std::size_t i = 0; i < fb.pixels.size(); ++i)
        fb.pixels[i] = static_cast<std::uint32_t>(i * 2654435761u) & 0xFFFFFF;
    std::vector<std::uint32_t> want = fb.pixels;
    std::size_t largest = 0;
    const std::pair<std::int32_t, std::int32_t> spots[] = {{127, 127}, {192, 192}};
    for (const auto& [x, y] : spots) {
        for (std::int32_t r = y - 127; r < y + 128; ++r)
            for (std::int32_t c = x - 127; c < x + 128; ++c)
                want[static_cast<std::size_t>(r) * 320 + c] = nearest(want[static_cast<std::size_t>(r) * 320 + c]);
        render::draw_grp_remapped(fb, grp, 0, x, y, false, t);
        largest = std::max(largest, t.memo.size());
    }
    EXPECT_EQ(fb.pixels, want);
    EXPECT_LE(largest, RemapTable::MEMO_LIMIT);
    EXPECT_GT(largest, RemapTable::MEMO_LIMIT / 2);
}

}  // namespace

namespace {

TEST(GrpDraw, PosedMatchesThePerPixelRuleOnWideFrames) {
    // A frame of many opaque runs, drawn at every kind of clipping, against the placement rule
    // applied pixel by pixel.
    const std::int64_t fw = 200, fh = 5, cell_w = 231, cell_h = 9;
    std::vector<std::uint8_t> px(fw * fh);
    std::uint32_t s = 7;
    // Short runs on the first rows, long ones (past 16 pixels) on the last.
    for (std::size_t i = 0; i < px.size(); ++i) {
        s = s * 1103515245 + 12345;
        const std::uint32_t gap = i < 2 * 200 ? 5 : 40;
        px[i] = (s >> 16) % gap == 0 ? 0 : static_cast<std::uint8_t>(1 + (s >> 24) % 255);
    }
    px[3 * 200 + 7] = 0;
    const Grp grp = *Grp::parse(fg::write_grp(231, 9, {fg::frame_from_pixels(13, 2, 200, 5, px)}));
    const Palette pal = test_palette();
    for (const bool mirrored : {false, true})
        for (const std::int32_t x : {-150, -1, 0, 57, 115, 230, 300, 400}) {
            Framebuffer fb(240, 8);
            render::draw_grp_posed(fb, grp, 0, pal, x, 4, mirrored, {});
            std::vector<std::uint32_t> want(240 * 8, 0);
            const std::int64_t fx = mirrored ? cell_w - 13 - fw : 13;
            for (std::int64_t r = 0; r < fh; ++r)
                for (std::int64_t c = 0; c < fw; ++c) {
                    const std::uint8_t v = px[r * fw + (mirrored ? fw - 1 - c : c)];
                    const std::int64_t X = x - cell_w / 2 + fx + c, Y = 4 - cell_h / 2 + 2 + r;
                    if (v && X >= 0 && X < 240 && Y >= 0 && Y < 8)
                        want[Y * 240 + X] = pal[v];
                }
            EXPECT_EQ(fb.pixels, want) << "x " << x << (mirrored ? " mirrored" : "");
        }
}

}  // namespace

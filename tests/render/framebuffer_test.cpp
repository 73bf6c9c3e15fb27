/*
 * Checks drawing into a frame, blending colours, saving and fading a rectangle, and writing the
 * frame as a BMP picture. Shapes go into tiny frames and are compared with pictures in text, where
 * a clipping error shows as a shifted mark. Fading depends on order: save_rect copies the old
 * pixels, drawing changes the frame, then fade_rect blends the changed pixels between the copy and
 * the drawing. The file tests read the picture back, compare it with bmp_bytes and check what is
 * left in the folder.
 */
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <vector>
#include <fstream>

#include "core/bytes.hpp"
#include "core/files.hpp"
#include "fixtures/temp_dir.hpp"
#include "render.hpp"
#include "pixels.hpp"

namespace vornakel {
namespace {

using test::ascii;
using test::at;
using Rows = std::vector<std::string>;

constexpr std::uint32_t C = 0x00AB12CD;

TEST(Framebuffer, NewFrameIsBlackAndSized) {
    Framebuffer fb(5, 3);
    EXPECT_EQ(fb.width, 5u);
    EXPECT_EQ(fb.height, 3u);
    ASSERT_EQ(fb.pixels.size(), 15u);
    for (std::uint32_t p : fb.pixels)
        EXPECT_EQ(p, 0u);
    EXPECT_TRUE(Framebuffer().pixels.empty());
}

TEST(Framebuffer, RectClipsPerPixel) {
    struct Case {
        const char* name;
        std::int32_t x, y, w, h;
        Rows want;
    };
    const Case cases[] = {
        {"inside", 1, 1, 3, 2, {"......", ".###..", ".###..", "......"}},
        {"negative origin", -5, -5, 7, 7, {"##....", "##....", "......", "......"}},
        {"past right and bottom", 4, 2, 9, 9, {"......", "......", "....##", "....##"}},
        {"covers all", -1, -1, 100, 100, {"######", "######", "######", "######"}},
        {"zero width", 1, 1, 0, 2, {"......", "......", "......", "......"}},
        {"zero height", 1, 1, 2, 0, {"......", "......", "......", "......"}},
        {"negative size", 3, 3, -2, -2, {"......", "......", "......", "......"}},
        {"wholly left", -10, 0, 10, 4, {"......", "......", "......", "......"}},
        {"wholly below", 0, 4, 6, 4, {"......", "......", "......", "......"}},
        {"huge extent", INT_MIN, INT_MIN, INT_MAX, INT_MAX, {"......", "......", "......", "......"}},
        {"huge width from inside", 5, 3, INT_MAX, INT_MAX, {"......", "......", "......", ".....#"}},
    };
    // The filled area is the overlap of the frame with x up to x + w and y up to y + h: from -5
    // with size 7, columns and rows 0 and 1 remain. 5 + INT_MAX does not fit in 32 bits, yet the
    // last case must still fill the corner pixel.
    for (const Case& c : cases) {
        Framebuffer fb(6, 4);
        fb.rect(c.x, c.y, c.w, c.h, C);
        EXPECT_EQ(ascii(fb, C), c.want) << c.name;
    }
}

TEST(Framebuffer, RectFromMinusFiveFillsOnlyTheCorner) {
    Framebuffer fb(10, 10);
    fb.rect(-5, -5, 10, 10, C);
    for (std::uint32_t y = 0; y < 10; ++y)
        for (std::uint32_t x = 0; x < 10; ++x)
            EXPECT_EQ(at(fb, x, y), (x < 5 && y < 5) ? C : 0u) << x << "," << y;
}

TEST(Framebuffer, RectOutline) {
    struct Case {
        const char* name;
        std::int32_t x, y, w, h;
        Rows want;
    };
    const Case cases[] = {
        {"box", 1, 0, 4, 3, {".####.", ".#..#.", ".####.", "......"}},
        {"height one is one row", 0, 1, 5, 1, {"......", "#####.", "......", "......"}},
        {"width one is one column", 2, 0, 1, 3, {"..#...", "..#...", "..#...", "......"}},
        {"clipped at negative origin", -2, -1, 5, 4, {"..#...", "..#...", "###...", "......"}},
        {"nothing when both empty", 1, 1, 0, 0, {"......", "......", "......", "......"}},
        {"two by two", 4, 2, 2, 2, {"......", "......", "....##", "....##"}},
    };
    // Edges outside the frame are dropped, not moved to its border. The clipped box has its right
    // edge at -2 + 5 - 1 = 2 and its bottom at -1 + 4 - 1 = 2, so those two edges show and the
    // left and top ones do not.
    for (const Case& c : cases) {
        Framebuffer fb(6, 4);
        fb.rect_outline(c.x, c.y, c.w, c.h, C);
        EXPECT_EQ(ascii(fb, C), c.want) << c.name;
    }
}

TEST(Framebuffer, CircleOutline) {
    struct Case {
        const char* name;
        std::int32_t cx, cy, r;
        Rows want;
    };
    const Case cases[] = {
        {"radius -1", 3, 3, -1, {".......", ".......", ".......", ".......", ".......", ".......", "......."}},
        {"radius 0", 3, 3, 0, {".......", ".......", ".......", "...#...", ".......", ".......", "......."}},
        {"radius 1", 3, 3, 1, {".......", ".......", "...#...", "..#.#..", "...#...", ".......", "......."}},
        {"radius 3", 3, 3, 3, {"..###..", ".#...#.", "#.....#", "#.....#", "#.....#", ".#...#.", "..###.."}},
        {"clipped at the corner", 0, 0, 3, {"...#...", "...#...", "..#....", "##.....", ".......", ".......", "......."}},
        {"edge of a huge circle", -1000, 3, 1003, {"...#...", "...#...", "...#...", "...#...", "...#...", "...#...", "...#..."}},
        {"huge radius, box misses", -20, 3, INT32_MAX - 100, {".......", ".......", ".......", ".......", ".......", ".......", "......."}},
        {"wholly outside", -20, 3, 5, {".......", ".......", ".......", ".......", ".......", ".......", "......."}},
    };
    // Radius 0 is a single pixel and a negative radius draws nothing. With centre -1000 and radius
    // 1003 the rim crosses the frame at column 3; three rows away from the centre it bends by less
    // than a hundredth of a pixel, so a straight column is wanted. The square of the largest
    // radius needs more than 32 bits.
    for (const Case& c : cases) {
        Framebuffer fb(7, 7);
        fb.circle_outline(c.cx, c.cy, c.r, C);
        EXPECT_EQ(ascii(fb, C), c.want) << c.name;
    }
}

TEST(Framebuffer, ZeroSizedFrameAcceptsEveryCall) {
    Framebuffer fb(0, 0);
    fb.rect(-1, -1, 5, 5, C);
    fb.rect_outline(0, 0, 3, 3, C);
    fb.circle_outline(0, 0, 2, C);
    fb.text(0, 0, "Hi", C, 1);
    fb.text_centered(0, 0, "Hi", C, 1);
    // The copy is clamped to the empty frame and has width 0, so the fade after it has no pixel to
    // touch.
    SavedRect s = fb.save_rect(0, 0, 4, 4);
    EXPECT_EQ(s.w, 0);
    fb.fade_rect(s, 128);
    render::mask_pillarbox(fb, 0, 0);
    EXPECT_TRUE(fb.pixels.empty());
}

TEST(Blend, ChannelsAndEnds) {
    struct Case {
        std::uint32_t d, s, a, want;
    };
    // The channels are worked out apart and rounded down: red 255 with blue 255 over it at 128
    // gives 255 * 127 / 255 = 0x7F red and 0x80 blue. The top byte comes out as 0 even at alpha 0,
    // where the rest of the pixel is kept.
    const Case cases[] = {
        {0x00FF0000, 0x000000FF, 128, 0x007F0080},
        {0x12345678, 0xFFAABBCC, 0, 0x00345678},
        {0x12345678, 0xFFAABBCC, 255, 0x00AABBCC},
        {0x00FFFFFF, 0x00000000, 1, 0x00FEFEFE},
        {0x00102030, 0x00000000, 255, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(render::blend(c.d, c.s, c.a), c.want) << std::hex << c.d << " " << c.s << " " << c.a;
    // Darkening equals blending towards black: 0x80 * 127 / 255 = 63.75 is cut to 0x3F, and 0x40
    // becomes 0x1F.
    EXPECT_EQ(render::darken(0x00FF8040, 128), 0x007F3F1F);
}

TEST(Blend, MatchesIntegerDivisionEverywhere) {
    // Every (d, s, a) channel triple against the plain formula, one channel at a time.
    std::size_t mismatches = 0;
    for (std::uint32_t a = 0; a < 256; ++a)
        for (std::uint32_t d = 0; d < 256; ++d)
            for (std::uint32_t s = 0; s < 256; ++s) {
                const std::uint32_t want = (d * (255 - a) + s * a) / 255;
                // Working in the middle channel and comparing the whole word also catches a carry
                // or borrow that leaks into the channels beside it.
                const std::uint32_t got = render::blend(d << 8, s << 8, a);
                mismatches += got != want << 8;
            }
    // One check on the count keeps a broken formula from reporting up to 16777216 separate
    // failures.
    EXPECT_EQ(mismatches, 0u);
}

TEST(SaveFade, SaveClampsIntoTheFrame) {
    Framebuffer fb(4, 3);
    for (std::size_t i = 0; i < fb.pixels.size(); ++i)
        fb.pixels[i] = static_cast<std::uint32_t>(i + 1);
    struct Case {
        const char* name;
        std::int32_t x, y, w, h;
        std::int32_t want_x, want_y, want_w, want_h;
        std::vector<std::uint32_t> want;
    };
    // Each axis is clamped on its own, so a rectangle wholly to the right has width 0 but keeps
    // its height of 3. From y = -2 with height 3 only row 0 is left, and from x = -1 with width 3
    // columns 0 and 1, which hold the values 1 and 2.
    const Case cases[] = {
        {"inside", 1, 1, 2, 2, 1, 1, 2, 2, {6, 7, 10, 11}},
        {"negative origin", -1, -2, 3, 3, 0, 0, 2, 1, {1, 2}},
        {"past the edges", 3, 2, 5, 5, 3, 2, 1, 1, {12}},
        {"wholly right", 4, 0, 3, 3, 4, 0, 0, 3, {}},
        {"wholly above", 0, -5, 3, 3, 0, 0, 3, 0, {}},
        {"negative size", 2, 2, -1, 1, 2, 2, 0, 1, {}},
    };
    for (const Case& c : cases) {
        const SavedRect s = fb.save_rect(c.x, c.y, c.w, c.h);
        EXPECT_EQ(s.x, c.want_x) << c.name;
        EXPECT_EQ(s.y, c.want_y) << c.name;
        EXPECT_EQ(s.w, c.want_w) << c.name;
        EXPECT_EQ(s.h, c.want_h) << c.name;
        EXPECT_EQ(s.pixels, c.want) << c.name;
    }
}

TEST(SaveFade, FadeBlendsOnlyChangedPixels) {
    struct Case {
        std::uint8_t alpha;
        std::uint32_t want_changed;
    };
    // Saved red, drawn blue (with a stray top byte, which the blend drops).
    const Case cases[] = {{0, 0x00FF0000}, {255, 0x000000FF}, {128, 0x007F0080}};
    // Alpha weighs the drawing against the copy: 0 brings the saved red back, 255 keeps the drawn
    // blue, and 128 mixes them.
    for (const Case& c : cases) {
        Framebuffer fb(3, 2);
        fb.rect(0, 0, 3, 2, 0x00FF0000);
        fb.pixels[5] = 0x55000000;  // unchanged by the drawing: stays as it is, top byte included
        const SavedRect s = fb.save_rect(0, 0, 3, 2);
        // Covers pixels 1 and 2 only. The others still equal the copy and must come through the
        // fade untouched.
        fb.rect(1, 0, 2, 1, 0x770000FF);
        fb.fade_rect(s, c.alpha);
        EXPECT_EQ(fb.pixels[0], 0x00FF0000u) << int(c.alpha);
        EXPECT_EQ(fb.pixels[1], c.want_changed) << int(c.alpha);
        EXPECT_EQ(fb.pixels[2], c.want_changed) << int(c.alpha);
        EXPECT_EQ(fb.pixels[3], 0x00FF0000u) << int(c.alpha);
        EXPECT_EQ(fb.pixels[5], 0x55000000u) << int(c.alpha);
    }
}

TEST(SaveFade, WideRowsMatchPerPixelBlend) {
    // Rows long enough for the vector path, with changed and unchanged pixels interleaved.
    Framebuffer fb(97, 3);
    for (std::size_t i = 0; i < fb.pixels.size(); ++i)
        fb.pixels[i] = static_cast<std::uint32_t>(i * 2654435761u) & 0x00FFFFFF;
    // The copy leaves out columns 0 and 96, which must not fade. Its width of 95 is odd, so a loop
    // that takes several pixels at a time has some left over at the end of a row.
    const SavedRect s = fb.save_rect(1, 0, 95, 3);
    // The saved pixels have a top byte of 0, so setting it to 0xFF makes sure that each pixel
    // written here differs from its copy. As 97 is not a multiple of 3, the changed columns shift
    // from row to row.
    for (std::size_t i = 0; i < fb.pixels.size(); i += 3)
        fb.pixels[i] = static_cast<std::uint32_t>(i * 40503u) | 0xFF000000;
    // fade_rect overwrites the frame, so the drawn colours are kept here to work out the wanted
    // ones.
    const Framebuffer drawn = fb;
    fb.fade_rect(s, 77);
    for (std::uint32_t y = 0; y < 3; ++y)
        for (std::uint32_t x = 0; x < 97; ++x) {
            const std::uint32_t c = at(drawn, x, y);
            std::uint32_t want = c;
            if (x >= 1 && x < 96) {
                // The copy has its own row length of 95 and starts at column 1, hence x - 1.
                const std::uint32_t sv = s.pixels[y * 95 + (x - 1)];
                if (sv != c) {
                    // Starting from 0 and adding three channels leaves the top byte 0, while an
                    // unchanged pixel keeps its own top byte.
                    want = 0;
                    for (int sh : {0, 8, 16})
                        want |= ((((sv >> sh) & 0xFF) * (255 - 77) + ((c >> sh) & 0xFF) * 77) / 255) << sh;
                }
            }
            EXPECT_EQ(at(fb, x, y), want) << x << "," << y;
        }
}

TEST(SaveFade, OutsideRectangleFadesNothing) {
    Framebuffer fb(3, 3);
    const SavedRect s = fb.save_rect(5, 5, 2, 2);
    EXPECT_EQ(s.w, 0);
    fb.rect(0, 0, 3, 3, C);
    // Alpha 0 would put saved pixels back wherever the copy reaches, so a wrongly placed fade
    // would show at once.
    fb.fade_rect(s, 0);
    for (std::uint32_t p : fb.pixels)
        EXPECT_EQ(p, C);
}

TEST(SaveFade, MismatchedCopyStaysInBounds) {
    // A copy from a larger frame faded into a smaller one touches only the overlap.
    Framebuffer big(6, 6);
    // The copy covers columns and rows 2 to 5, and the smaller frame ends at 3. Only the 2 by 2
    // corner overlaps, and alpha 0 turns it to the saved black.
    const SavedRect s = big.save_rect(2, 2, 4, 4);
    Framebuffer small(4, 4);
    small.rect(0, 0, 4, 4, C);
    small.fade_rect(s, 0);
    EXPECT_EQ(ascii(small, C), (Rows{"####", "####", "##..", "##.."}));
    SavedRect short_copy = s;
    // A 4 by 4 copy needs 16 pixels. Three would be enough for the overlap in its first row, yet
    // the whole fade must be skipped.
    short_copy.pixels.resize(3);
    small.rect(0, 0, 4, 4, C);
    small.fade_rect(short_copy, 0);
    EXPECT_EQ(ascii(small, C), (Rows{"####", "####", "####", "####"}));
}

// The fields up to bpp take 30 bytes and rest takes 24, together the 54 bytes in front of the
// pixels.
struct BmpHeader {
    std::string magic;
    std::uint32_t file_size, reserved, offset, info_size;
    std::int32_t width, height;
    std::uint16_t planes, bpp;
    Bytes rest;
};

BmpHeader read_header(const Bytes& b) {
    // The reader moves forward with each call, so the calls must stay in file order; swapping two
    // of different size would shift every field after them.
    ByteReader r(b);
    BmpHeader h;
    h.magic = r.fixed_string(2).value();
    h.file_size = r.u32le().value();
    h.reserved = r.u32le().value();
    h.offset = r.u32le().value();
    h.info_size = r.u32le().value();
    h.width = r.i32le().value();
    h.height = r.i32le().value();
    h.planes = r.u16le().value();
    h.bpp = r.u16le().value();
    const auto rest = r.bytes(24).value();
    h.rest.assign(rest.begin(), rest.end());
    return h;
}

TEST(Bmp, HeaderAndSizes) {
    struct Case {
        std::uint32_t w, h;
        std::size_t row_size;
    };
    // A row takes 3 bytes a pixel, rounded up to a multiple of 4: 5 pixels need 15 bytes and take
    // 16, so 5 x 3 makes 54 + 48 = 102 bytes. A frame of width 0 has no pixel bytes but still
    // records its height of 7.
    const Case cases[] = {{0, 0, 0}, {1, 1, 4}, {3, 2, 12}, {4, 1, 12}, {5, 3, 16}, {0, 7, 0}};
    for (const Case& c : cases) {
        const Bytes b = Framebuffer(c.w, c.h).bmp_bytes();
        // The size is asserted first because read_header needs all 54 header bytes to be there.
        ASSERT_EQ(b.size(), 54 + c.row_size * c.h) << c.w << "x" << c.h;
        const BmpHeader h = read_header(b);
        EXPECT_EQ(h.magic, "BM");
        EXPECT_EQ(h.file_size, b.size());
        EXPECT_EQ(h.reserved, 0u);
        EXPECT_EQ(h.offset, 54u);
        EXPECT_EQ(h.info_size, 40u);
        EXPECT_EQ(h.width, static_cast<std::int32_t>(c.w));
        EXPECT_EQ(h.height, static_cast<std::int32_t>(c.h));
        EXPECT_EQ(h.planes, 1);
        EXPECT_EQ(h.bpp, 24);
        EXPECT_EQ(h.rest, Bytes(24, 0));
    }
    EXPECT_EQ(Framebuffer(0, 0).bmp_bytes().size(), 54u);
    EXPECT_EQ(Framebuffer(1, 1).bmp_bytes().size(), 58u);
}

TEST(Bmp, PixelRowsBottomUpBgrPadded) {
    Framebuffer one(1, 1);
    one.pixels[0] = 0xEE112233;
    const Bytes b1 = one.bmp_bytes();
    // Blue comes first, the top byte 0xEE is dropped, and one zero fills the row to 4 bytes.
    EXPECT_EQ(Bytes(b1.begin() + 54, b1.end()), (Bytes{0x33, 0x22, 0x11, 0x00}));

    Framebuffer fb(3, 2);
    fb.pixels = {0x010203, 0x040506, 0x070809,   // top row
                 0x0A0B0C, 0x0D0E0F, 0x101112};  // bottom row
    const Bytes b = fb.bmp_bytes();
    // The bottom row is stored first. Each row has 9 colour bytes and 3 zeros of padding.
    const Bytes want = {0x0C, 0x0B, 0x0A, 0x0F, 0x0E, 0x0D, 0x12, 0x11, 0x10, 0, 0, 0,
                        0x03, 0x02, 0x01, 0x06, 0x05, 0x04, 0x09, 0x08, 0x07, 0, 0, 0};
    EXPECT_EQ(Bytes(b.begin() + 54, b.end()), want);
}

TEST(Bmp, WriteLeavesTheFileAndNoTemporary) {
    fixtures::TempDir dir;
    Framebuffer fb(3, 2);
    fb.rect(0, 0, 2, 1, C);
    const auto path = dir.path() / "shot.bmp";
    ASSERT_TRUE(fb.write_bmp(path).has_value());
    EXPECT_EQ(read_file(path).value(), fb.bmp_bytes());
    // Overwriting replaces the whole file.
    Framebuffer small(1, 1);
    ASSERT_TRUE(small.write_bmp(path).has_value());
    // The second picture has 58 bytes against 78 for the first, so an overwrite that did not
    // shorten the file would leave a tail and fail here.
    EXPECT_EQ(read_file(path).value(), small.bmp_bytes());
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path()))
        ++entries;
    EXPECT_EQ(entries, 1u);
}

// A write that fails part way (here the file-size limit, as a full disk would) reports it and
// leaves the old picture whole, with no temporary beside it.
TEST(Bmp, FailedOverwriteKeepsTheOldFile) {
    fixtures::TempDir dir;
    const auto path = dir.path() / "shot.bmp";
    Framebuffer old(1, 1);
    old.pixels[0] = C;
    ASSERT_TRUE(old.write_bmp(path).has_value());
    const Framebuffer big(64, 64);
    // A default expected<void> holds success, so the check for failure below passes only if
    // write_bmp reports one.
    std::expected<void, FileError> r;
    {
        // The 64 x 64 picture needs 54 + 192 * 64 = 12342 bytes, well over the limit. The block
        // ends the limit before the later reads and the write that must succeed.
        const fixtures::FileSizeLimit limit(1000);
        r = big.write_bmp(path);
    }
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().kind, FileError::Kind::Io);
    EXPECT_EQ(read_file(path).value(), old.bmp_bytes());
    std::vector<std::filesystem::path> entries;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        entries.push_back(e.path().filename());
    EXPECT_EQ(entries, std::vector<std::filesystem::path>{"shot.bmp"});
    // Without the limit the same write goes through.
    ASSERT_TRUE(big.write_bmp(path).has_value());
    EXPECT_EQ(read_file(path).value(), big.bmp_bytes());
}

TEST(Bmp, WriteFailuresAreReported) {
    fixtures::TempDir dir;
    Framebuffer fb(2, 2);
    // The parent folder does not exist, and write_bmp must report that rather than create it.
    const auto missing = dir.path() / "no-such-folder" / "shot.bmp";
    const auto r1 = fb.write_bmp(missing);
    ASSERT_FALSE(r1.has_value());
    EXPECT_FALSE(r1.error().message().empty());
    EXPECT_FALSE(std::filesystem::exists(missing));

    // A folder in the way stays as it was.
    const auto folder = dir.path() / "taken";
    std::filesystem::create_directory(folder);
    // A file inside makes it visible if the folder were emptied or replaced by the picture.
    dir.write("taken/keep.txt", std::string("x"));
    EXPECT_FALSE(fb.write_bmp(folder).has_value());
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_TRUE(std::filesystem::exists(folder / "keep.txt"));
}

}  // namespace
}  // namespace vornakel

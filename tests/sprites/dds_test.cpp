/*
 * Feeds hand-built files to dds::parse and DdsGrp::parse and checks the decoded pixels or the
 * refusal. Block and file builders from the fixtures supply the bytes, while the small helpers
 * here join byte runs and fill the selectors of a block. Tests mostly run a table of named cases
 * through one loop, so a failure prints the name of its case. The single-picture tests cover
 * limits, block colours, alpha and channel masks; the sheet tests cover record sizes, which decide
 * the size of each decoded frame.
 */
#include <gtest/gtest.h>

#include <vector>

#include "dds.hpp"
#include "fixtures/dds.hpp"

namespace {

using namespace vornakel;
namespace fd = vornakel::fixtures::dds;

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Gives all pixels of a block the same selector, so the block shows a single palette entry.
fd::Indices all(std::uint8_t i) {
    fd::Indices x;
    x.fill(i);
    return x;
}

// Column x of each row selects entry x, so the top row alone shows all four entries of a block's
// colour table.
fd::Indices ramp4() { return {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3}; }

TEST(DdsParse, Refusals) {
    const Bytes block = fd::dxt1_block(0xFFFF, 0, all(0));
    // The intact file holds the 4 magic bytes, a 124-byte header and one block. Cutting it to 127
    // bytes leaves it one short of magic plus header.
    Bytes short_file = fd::dxt_file(1, 1, "DXT1", block);
    short_file.resize(127);
    Bytes bad_magic = fd::dxt_file(1, 1, "DXT1", block);
    bad_magic[3] = '!';
    fd::Header neither;
    // With no format flags set, the pixels are declared neither FourCC-compressed nor RGB, so no
    // decoder applies even though 16 data bytes follow.
    neither.pf_flags = 0;
    fd::Header unknown_cc;
    unknown_cc.pf_flags = fd::PF_FOURCC;
    unknown_cc.fourcc = "DXT2";
    // Each case aims at one reason to refuse. The 16385 cases carry all their data, since (16385 +
    // 3) / 4 = 4097 blocks of 8 bytes, so only the side limit can reject them. The 5 x 3 case
    // needs two blocks and has one, and "pixels short" has three of its four pixels.
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"127 bytes", short_file},
        {"magic DDS!", bad_magic},
        {"width 0", fd::dxt_file(0, 1, "DXT1", block)},
        {"height 0", fd::dxt_file(1, 0, "DXT1", block)},
        {"width 16385", fd::dxt_file(16385, 1, "DXT1", Bytes(4097 * 8, 0))},
        {"height 16385", fd::dxt_file(1, 16385, "DXT1", Bytes(4097 * 8, 0))},
        {"header alone claiming 16384 x 16384", fd::dxt_file(16384, 16384, "DXT5", {})},
        {"one block short", fd::dxt_file(5, 3, "DXT1", block)},
        {"unknown FourCC", cat({fd::header(unknown_cc), Bytes(16, 0)})},
        {"neither compressed nor RGB", cat({fd::header(neither), Bytes(16, 0)})},
        {"bit count 7", fd::rgb_file(1, 1, 7, {0xFF, 0, 0, 0}, {1, 1})},
        {"bit count 40", fd::rgb_file(1, 1, 40, {0xFF, 0, 0, 0}, {1, 1})},
        {"pixels short", fd::rgb_file(2, 2, 16, {0xF800, 0x07E0, 0x001F, 0}, {1, 2, 3})},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(dds::parse(c.bytes)) << c.name;
}

// Pairs with the 16385 refusals to pin the limit from both sides: 16384 / 4 = 4096 blocks is the
// largest row or column of blocks accepted.
TEST(DdsParse, LargestSidesAccepted) {
    for (const auto& [w, h] : {std::pair{16384u, 1u}, std::pair{1u, 16384u}}) {
        const auto img = dds::parse(fd::dxt_file(w, h, "DXT1", Bytes(4096 * 8, 0)));
        ASSERT_TRUE(img) << w << "x" << h;
        EXPECT_EQ(img->width, w);
        EXPECT_EQ(img->height, h);
        EXPECT_EQ(img->pixels.size(), 16384u);
    }
}

TEST(DdsParse, PartialBlocksAreCropped) {
    // 5 x 3 needs 2 x 1 blocks: block 0 pure white, block 1 pure blue with index 1 = black.
    fd::Indices right = all(1);
    // Selector 0 is the block's top left pixel, which lands at column 4 of row 0. It is the one
    // pixel of this block that stays blue.
    right[0] = 0;
    const Bytes img_bytes = fd::dxt_file(5, 3, "DXT1",
                                         cat({fd::dxt1_block(0xFFFF, 0, all(0)), fd::dxt1_block(0x001F, 0, right)}));
    const auto img = dds::parse(img_bytes);
    ASSERT_TRUE(img);
    ASSERT_EQ(img->pixels.size(), 15u);
    const std::uint32_t W = 0xFFFFFFFF, B = 0xFF0000FF, K = 0xFF000000;
    // Of the second block only its first column survives, and the fourth row of both blocks is
    // dropped. Rows are packed at the picture's width of 5, not at the 8 pixels the blocks cover.
    EXPECT_EQ(img->pixels, (std::vector<std::uint32_t>{W, W, W, W, B,  //
                                                       W, W, W, W, K,  //
                                                       W, W, W, W, K}));
}

TEST(DdsParse, BlockColours) {
    // As 16-bit numbers red (0xF800) is greater than green (0x07E0). The order in which a case
    // passes them therefore selects the DXT1 mode: red first gives four colours, green first gives
    // three and a transparent entry.
    const std::uint16_t red = fd::rgb565(31, 0, 0), green = fd::rgb565(0, 63, 0);
    const std::uint16_t dim = fd::rgb565(1, 1, 1);  // widens to 8, 4, 8
    // Interpolated entries round down. Red then green gives (2 * 255 + 0) / 3 = 170 and 255 / 3 =
    // 85, hence 0xAA5500, and the three-colour average is 255 / 2 = 127, hence 0x7F7F00. DXT3
    // alpha widens a nibble by 17, so 14 becomes 0xEE. DXT5 with ends 200 and 60 gives (6 * 200 +
    // 60) / 7 = 180 at index 2, and with ends 10 and 110 it gives (4 * 10 + 110) / 5 = 30. In the
    // six-value mode, indices 6 and 7 are fixed at 0 and 255.
    struct Case {
        const char* name;
        Bytes file;
        std::vector<std::uint32_t> first4;  // pixels of the block's top row
    } cases[] = {
        {"DXT1 four-colour", fd::dxt_file(4, 1, "DXT1", fd::dxt1_block(red, green, ramp4())),
         {0xFFFF0000, 0xFF00FF00, 0xFFAA5500, 0xFF55AA00}},
        {"DXT1 c0 == c1: average and transparent", fd::dxt_file(4, 1, "DXT1", fd::dxt1_block(dim, dim, ramp4())),
         {0xFF080408, 0xFF080408, 0xFF080408, 0x00000000}},
        {"DXT1 c0 < c1: three-colour", fd::dxt_file(4, 1, "DXT1", fd::dxt1_block(green, red, ramp4())),
         {0xFF00FF00, 0xFFFF0000, 0xFF7F7F00, 0x00000000}},
        {"DXT3 c0 < c1 still four-colour",
         fd::dxt_file(4, 1, "DXT3", fd::dxt3_block({0, 1, 14, 15}, green, red, ramp4())),
         {0x0000FF00, 0x11FF0000, 0xEE55AA00, 0xFFAA5500}},
        {"DXT5 eight-value alpha",
         fd::dxt_file(4, 1, "DXT5", fd::dxt5_block(200, 60, {0, 1, 2, 7}, red, red, all(0))),
         {0xC8FF0000, 0x3CFF0000, 0xB4FF0000, 0x50FF0000}},
        {"DXT5 a0 == a1 six-value alpha",
         fd::dxt_file(4, 1, "DXT5", fd::dxt5_block(128, 128, {2, 5, 6, 7}, red, red, all(0))),
         {0x80FF0000, 0x80FF0000, 0x00FF0000, 0xFFFF0000}},
        {"DXT5 a0 < a1 six-value alpha",
         fd::dxt_file(4, 1, "DXT5", fd::dxt5_block(10, 110, {2, 3, 4, 5}, red, red, all(0))),
         {0x1EFF0000, 0x32FF0000, 0x46FF0000, 0x5AFF0000}},
    };
    for (const auto& c : cases) {
        const auto img = dds::parse(c.file);
        ASSERT_TRUE(img) << c.name;
        // Taking four pixels relies on every case being 4 wide and 1 high, which makes them the
        // whole picture.
        EXPECT_EQ(std::vector<std::uint32_t>(img->pixels.begin(), img->pixels.begin() + 4), c.first4) << c.name;
    }
}

TEST(DdsParse, Uncompressed) {
    // Masks narrower than 8 bits scale to the full range: 4-bit alpha 8 becomes 8 * 17 = 0x88.
    // Wider ones drop low bits: 10-bit 0x200 becomes 0x200 >> 2 = 0x80. A zero mask reads as 255
    // for colour as well as alpha, which is why the scattered case, with a red mask only, expects
    // opaque white. A bit count of 12 is 12 / 8 = 1 byte per pixel.
    struct Case {
        const char* name;
        Bytes file;
        std::vector<std::uint32_t> want;
    } cases[] = {
        {"565 without alpha", fd::rgb_file(3, 1, 16, {0xF800, 0x07E0, 0x001F, 0}, {0xF800, 0x07E0, 0x0821}),
         {0xFFFF0000, 0xFF00FF00, 0xFF080408}},
        {"bit count 12 reads one byte", fd::rgb_file(2, 1, 12, {0xE0, 0x1C, 0x03, 0}, {0xE0, 0x03}),
         {0xFFFF0000, 0xFF0000FF}},
        {"24-bit", fd::rgb_file(1, 1, 24, {0xFF0000, 0xFF00, 0xFF, 0}, {0x123456}), {0xFF123456}},
        {"32-bit with alpha mask", fd::rgb_file(1, 1, 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, {0x80123456}),
         {0x80123456}},
        {"4-bit alpha scales", fd::rgb_file(1, 1, 16, {0x0F00, 0x00F0, 0x000F, 0xF000}, {0x8F01}),
         {0x88FF0011}},
        {"10-bit masks keep the top 8", fd::rgb_file(1, 1, 32, {0x3FF00000, 0xFFC00, 0x3FF, 0}, {0x3FF00200}),
         {0xFFFF0080}},
        {"scattered mask stays a byte", fd::rgb_file(1, 1, 32, {0x80000001, 0, 0, 0}, {0x80000001}),
         {0xFFFFFFFF}},
    };
    for (const auto& c : cases) {
        const auto img = dds::parse(c.file);
        ASSERT_TRUE(img) << c.name;
        EXPECT_EQ(img->pixels, c.want) << c.name;
    }
}

TEST(DdsGrp, Sheets) {
    const Bytes a = fd::argb_file(2, 1, {0xFF112233, 0x80445566});
    const Bytes b = fd::dxt_file(4, 4, "DXT1", fd::dxt1_block(0xFFFF, 0xFFFF, all(0)));
    Bytes corrupt = b;
    // Breaks the magic of the second picture only; the intact first frame must not be returned on
    // its own.
    corrupt[1] = 'X';
    Bytes truncated = fd::dds_grp({{2, 1, a}, {4, 4, b}});
    truncated.pop_back();
    // The first two numbers of a record are the wanted frame size, and the picture inside may
    // differ from them. Sides are raised to at least 1 and refused above 4096, a lower cap than
    // the 16384 that a single picture may have.
    struct Case {
        const char* name;
        Bytes bytes;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes;  // empty: refused
    } cases[] = {
        {"two frames", fd::dds_grp({{2, 1, a}, {4, 4, b}}), {{2, 1}, {4, 4}}},
        {"second frame corrupt", fd::dds_grp({{2, 1, a}, {4, 4, corrupt}}), {}},
        {"last record truncated", truncated, {}},
        {"total size beyond the data", fd::dds_grp({{2, 1, a}}, 1000), {}},
        {"no frames", fd::dds_grp({}), {}},
        {"five bytes", Bytes{5, 0, 0, 0, 1}, {}},
        {"record size resamples", fd::dds_grp({{8, 2, a}}), {{8, 2}}},
        {"record size 0 resamples to 1", fd::dds_grp({{0, 0, b}}), {{1, 1}}},
        {"record side above the cap", fd::dds_grp({{4097, 1, a}}), {}},
        {"record side at the cap", fd::dds_grp({{4096, 1, a}}), {{4096, 1}}},
    };
    for (const auto& c : cases) {
        const auto sheet = DdsGrp::parse(c.bytes);
        if (c.sizes.empty()) {
            EXPECT_FALSE(sheet) << c.name;
            // A refused sheet has no frames to look at, so the checks below must be skipped.
            continue;
        }
        ASSERT_TRUE(sheet) << c.name;
        ASSERT_EQ(sheet->frames.size(), c.sizes.size()) << c.name;
        for (std::size_t i = 0; i < c.sizes.size(); ++i) {
            EXPECT_EQ(sheet->frames[i].width, c.sizes[i].first) << c.name << " " << i;
            EXPECT_EQ(sheet->frames[i].height, c.sizes[i].second) << c.name << " " << i;
            // Widening one factor to size_t first keeps the product out of 32-bit arithmetic.
            EXPECT_EQ(sheet->frames[i].pixels.size(), std::size_t{c.sizes[i].first} * c.sizes[i].second) << c.name;
        }
    }
    // The table compares sizes only. Here the record size equals the picture size, so the pixels
    // must come through unchanged, the half-transparent one included.
    const auto two = DdsGrp::parse(fd::dds_grp({{2, 1, a}, {4, 4, b}}));
    ASSERT_TRUE(two);
    EXPECT_EQ(two->frames[0].pixels, (std::vector<std::uint32_t>{0xFF112233, 0x80445566}));
}

// All records are valid 1 x 1 pictures, so the step from 4096 to 4097 is the only thing that can
// change the result.
TEST(DdsGrp, FrameCountLimits) {
    const Bytes a = fd::argb_file(1, 1, {0xFF010203});
    EXPECT_TRUE(DdsGrp::parse(fd::dds_grp(std::vector<fd::Record>(4096, {1, 1, a}))));
    EXPECT_FALSE(DdsGrp::parse(fd::dds_grp(std::vector<fd::Record>(4097, {1, 1, a}))));
}

TEST(DdsGrp, RecordSmallerThanPictureResamples) {
    // With one uniform colour, averaging and picking single pixels give the same result, so the
    // test fixes the output size and colour without depending on the filter.
    std::vector<std::uint32_t> px(128 * 128, 0xFF336699);
    const auto sheet = DdsGrp::parse(fd::dds_grp({{64, 64, fd::argb_file(128, 128, px)}}));
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->frames.size(), 1u);
    EXPECT_EQ(sheet->frames[0].width, 64u);
    EXPECT_EQ(sheet->frames[0].height, 64u);
    EXPECT_EQ(sheet->frames[0].pixels, std::vector<std::uint32_t>(64 * 64, 0xFF336699));
}

}  // namespace

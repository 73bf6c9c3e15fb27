// The four placement routines: sampling, bands, centring, cutting, padding and zero sizes.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "panewick/scalers.hpp"

namespace pw = panewick;
using u32 = std::uint32_t;
using u64 = std::uint64_t;

namespace {

// Marks a destination pixel that has no source behind it. It differs from DIRTY, so a test can
// tell a pixel the routine filled with background from one it never touched.
constexpr u32 BG = 0x00abcdef;
constexpr u32 PAD = 0x00ff00ff;  // written between width and stride; must never be copied
// Fills a destination before the call. A pixel that still holds it afterwards was not written,
// which is how the tests check both full coverage and a refusal to write.
constexpr u32 DIRTY = 0x00123456;

// A source whose pixel (x, y) is 0x010000 + y * 256 + x, with padding up to the stride.
std::vector<u32> make_source(u32 w, u32 h, u32 stride) {
    // The last row is stride pixels long like the others, so PAD stands after each row whenever
    // stride is larger than w.
    std::vector<u32> s(std::size_t{stride} * h, PAD);
    for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x) s[std::size_t{y} * stride + x] = 0x010000 + y * 256 + x;
    return s;
}

// These two undo the encoding of make_source: 0x010203 gives x = 3 and y = 2. They hold only while
// x is below 256, because x = 256 carries into the row bits and would read back as x = 0, one row
// further down.
u32 src_x(u32 px) { return px & 0xff; }
u32 src_y(u32 px) { return (px - 0x010000) >> 8; }

struct Box {
    u32 x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Box&) const = default;
};

// The rectangle of non-background pixels.
Box non_background(const std::vector<u32>& d, u32 w, u32 h) {
    // The minimums start at the far edges and the maximums at 0, so the first hit sets all four.
    // x1 and y1 are one past the last hit, hence the + 1 below.
    u32 x0 = w, y0 = h, x1 = 0, y1 = 0;
    for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x)
            if (d[std::size_t{y} * w + x] != BG) {
                x0 = std::min(x0, x), y0 = std::min(y0, y);
                x1 = std::max(x1, x + 1), y1 = std::max(y1, y + 1);
            }
    // A hit stores at least 1 in x1, so 0 here means that no pixel differed. Without this return
    // the width would be 0 - w, which wraps around.
    if (x1 == 0) return {};
    // This is a bounding box and does not show background pixels inside it, so the tests that use
    // it compare the pixels within as well.
    return {x0, y0, x1 - x0, y1 - y0};
}

// Every pixel of the tw x th rectangle at (bx, by) is the nearest source pixel by the floor rule.
::testing::AssertionResult sampled_by_floor_rule(const std::vector<u32>& d, u32 dw, Box band,
                                                 const std::vector<u32>& src, u32 sw, u32 sh,
                                                 u32 stride) {
    for (u32 i = 0; i < band.h; ++i)
        for (u32 j = 0; j < band.w; ++j) {
            // The products are taken in 64 bits because the widest case passes 32: with 70001
            // source columns on 69999, j = 69998 gives about 4.9e9. As i is below band.h, the
            // quotient is already below sh, and the min only states that bound. For 3 columns on
            // 7, j = 5 gives 15 / 7 = 2.
            const u64 r = std::min<u64>(u64{i} * sh / band.h, sh - 1);
            const u64 c = std::min<u64>(u64{j} * sw / band.w, sw - 1);
            const u32 want = src[r * stride + c];
            const u32 got = d[std::size_t{band.y + i} * dw + band.x + j];
            // Stopping at the first mismatch gives one message for a broken image instead of one
            // for each of up to a million pixels.
            if (got != want)
                return ::testing::AssertionFailure()
                       << "band pixel (" << j << "," << i << ") is " << std::hex << got
                       << " not " << want;
        }
    return ::testing::AssertionSuccess();
}

TEST(Stretch, NearestColumnsByTheFloorRule) {
    struct Case {
        u32 sw, dw;
        std::vector<u32> columns;
    };
    // Column j of the result shows source column j * sw / dw, rounded down. For 2 on 5 the
    // quotients are 0, 2/5, 4/5, 6/5 and 8/5, hence 0, 0, 0, 1, 1; for 5 on 2 they are 0 and 5/2,
    // hence 0, 2.
    const std::vector<Case> cases = {
        {2, 5, {0, 0, 0, 1, 1}}, {5, 2, {0, 2}}, {3, 3, {0, 1, 2}}, {1, 4, {0, 0, 0, 0}},
        {4, 1, {0}},             {3, 7, {0, 0, 0, 1, 1, 2, 2}},
    };
    for (const auto& c : cases) {
        const auto src = make_source(c.sw, 1, c.sw);
        std::vector<u32> dst(c.dw, DIRTY);
        pw::image_resize_linear(dst, c.dw, 1, src, c.sw, 1, c.sw);
        std::vector<u32> cols;
        for (u32 px : dst) cols.push_back(src_x(px));
        EXPECT_EQ(cols, c.columns) << c.sw << " -> " << c.dw;
    }
}

TEST(Stretch, WholeImageMatchesTheFloorRuleForManySizes) {
    struct Case {
        u32 sw, sh, stride, dw, dh;
    };
    // The sizes mix growing and shrinking, strides equal to the width and larger, single pixels,
    // and axes that scale by very different factors, such as 255 to 17 across and 3 to 250 down.
    const std::vector<Case> cases = {
        {7, 5, 7, 13, 11},      {13, 11, 16, 7, 5},    {64, 48, 80, 200, 150},
        {200, 150, 200, 64, 48}, {1, 1, 1, 9, 9},       {9, 9, 9, 1, 1},
        {160, 100, 161, 1366, 768}, {255, 3, 260, 17, 250},
        {65521, 1, 65521, 65519, 1},  // near the width where the stepping changes method
        {3, 2, 3, 70000, 3},          // wider than that
        {70001, 1, 70001, 69999, 1},
    };
    for (const auto& c : cases) {
        const auto src = make_source(c.sw, c.sh, c.stride);
        std::vector<u32> dst(std::size_t{c.dw} * c.dh, DIRTY);
        pw::image_resize_linear(dst, c.dw, c.dh, src, c.sw, c.sh, c.stride);
        EXPECT_TRUE(sampled_by_floor_rule(dst, c.dw, {0, 0, c.dw, c.dh}, src, c.sw, c.sh, c.stride))
            << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh;
    }
}

TEST(Stretch, ZeroSizesWriteNothing) {
    const auto src = make_source(4, 4, 4);
    // Each row is destination width, destination height, source width, source height, with one of
    // them zero in turn.
    const std::vector<std::vector<u32>> sizes = {{0, 4, 4, 4}, {4, 0, 4, 4}, {4, 4, 0, 4}, {4, 4, 4, 0}};
    for (const auto& s : sizes) {
        std::vector<u32> dst(16, DIRTY);
        pw::image_resize_linear(dst, s[0], s[1], src, s[2], s[3], 4);
        EXPECT_EQ(dst, std::vector<u32>(16, DIRTY));
    }
}

TEST(AspectFit, BandsOfTheExamples) {
    struct Case {
        u32 sw, sh, dw, dh;
        Box band;
    };
    // The tighter axis sets the scale and the rest is split in half, rounding down. For 640 x 480
    // in 1280 x 720 the height limits: 720 * 640 / 480 = 960 columns, and (1280 - 960) / 2 = 160
    // is the left edge. For 100 x 1 in 10 x 10 the one raised row starts at (10 - 1) / 2 = 4.
    const std::vector<Case> cases = {
        {640, 480, 1280, 720, {160, 0, 960, 720}},
        {1280, 720, 640, 480, {0, 60, 640, 360}},
        {1280, 720, 1280, 1024, {0, 152, 1280, 720}},
        {1280, 720, 1920, 1080, {0, 0, 1920, 1080}},
        {640, 480, 1366, 768, {171, 0, 1024, 768}},
        {100, 1, 10, 10, {0, 4, 10, 1}},    // a band cut to zero rows is raised to one
        {1, 100, 10, 10, {4, 0, 1, 10}},
    };
    for (const auto& c : cases) {
        // Pixel values only need to differ from the background; the sampled content is checked too.
        std::vector<u32> s(std::size_t{c.sw} * c.sh);
        // The set top byte keeps each value apart from BG, whose top byte is 0. The index stays
        // below 2^24 at these sizes, so the pixels are also distinct from one another.
        for (std::size_t i = 0; i < s.size(); ++i) s[i] = 0x01000000u | static_cast<u32>(i);
        std::vector<u32> dst(std::size_t{c.dw} * c.dh, DIRTY);
        pw::image_resize_linear_aspect_fill(dst, c.dw, c.dh, s, c.sw, c.sh, c.sw, BG);
        EXPECT_EQ(non_background(dst, c.dw, c.dh), c.band) << c.sw << "x" << c.sh << " in " << c.dw
                                                             << "x" << c.dh;
        EXPECT_TRUE(sampled_by_floor_rule(dst, c.dw, c.band, s, c.sw, c.sh, c.sw));
    }
}

TEST(Centre, PlacesAndCutsByIntegerHalves) {
    struct Case {
        u32 sw, sh, dw, dh;
        Box placed;             // where source pixels land
        u32 first_col, first_row;  // source pixel shown at the box's corner
    };
    // Both axes are handled on their own. A smaller source is moved in by half the spare room, a
    // larger one loses half the excess at its start: 5 columns in 2 begin at source column (5 - 2)
    // / 2 = 1, and 6 x 2 in 3 x 8 is cut across but moved down by 3.
    const std::vector<Case> cases = {
        {2, 1, 5, 1, {1, 0, 2, 1}, 0, 0},
        {5, 1, 2, 1, {0, 0, 2, 1}, 1, 0},
        {4, 4, 9, 7, {2, 1, 4, 4}, 0, 0},
        {9, 7, 4, 4, {0, 0, 4, 4}, 2, 1},
        {6, 2, 3, 8, {0, 3, 3, 2}, 1, 0},
    };
    for (const auto& c : cases) {
        const u32 stride = c.sw + 3;
        const auto src = make_source(c.sw, c.sh, stride);
        std::vector<u32> dst(std::size_t{c.dw} * c.dh, DIRTY);
        pw::image_center(dst, c.dw, c.dh, src, c.sw, c.sh, stride, BG);
        // This stops the test on a wrong box, since the comparisons below would then only repeat
        // the same failure pixel by pixel.
        ASSERT_EQ(non_background(dst, c.dw, c.dh), c.placed) << c.sw << " in " << c.dw;
        for (u32 y = 0; y < c.placed.h; ++y)
            for (u32 x = 0; x < c.placed.w; ++x) {
                const u32 px = dst[std::size_t{c.placed.y + y} * c.dw + c.placed.x + x];
                EXPECT_EQ(src_x(px), c.first_col + x);
                EXPECT_EQ(src_y(px), c.first_row + y);
            }
    }
}

TEST(TopLeft, CopiesTheOverlapAtTheOrigin) {
    struct Case {
        u32 sw, sh, dw, dh;
    };
    const std::vector<Case> cases = {{3, 2, 5, 4}, {5, 4, 3, 2}, {5, 1, 2, 3}, {1, 5, 3, 2}};
    for (const auto& c : cases) {
        const u32 stride = c.sw + 2;
        const auto src = make_source(c.sw, c.sh, stride);
        std::vector<u32> dst(std::size_t{c.dw} * c.dh, DIRTY);
        pw::image_upper_left(dst, c.dw, c.dh, src, c.sw, c.sh, stride, BG);
        for (u32 y = 0; y < c.dh; ++y)
            for (u32 x = 0; x < c.dw; ++x) {
                const u32 px = dst[std::size_t{y} * c.dw + x];
                // Both conditions must hold for a copied pixel. With 5 x 1 in 2 x 3, row 0 shows
                // columns 0 and 1, and rows 1 and 2 must be background rather than DIRTY.
                if (x < c.sw && y < c.sh)
                    EXPECT_EQ(px, src[std::size_t{y} * stride + x]);
                else
                    EXPECT_EQ(px, BG);
            }
    }
}

TEST(BackgroundRoutines, EmptySourceLeavesAllBackground) {
    // The span has real pixels in it, so what makes the source empty below is the size passed, and
    // a stray copy would show up as 0x777777.
    const std::vector<u32> src(16, 0x777777);
    using Fn = void (*)(std::span<u32>, u32, u32, std::span<const u32>, u32, u32, u32, u32);
    const std::vector<std::pair<const char*, Fn>> fns = {
        {"aspect", pw::image_resize_linear_aspect_fill},
        {"centre", pw::image_center},
        {"top-left", pw::image_upper_left},
    };
    for (const auto& [name, fn] : fns) {
        for (auto [sw, sh] : {std::pair<u32, u32>{0, 4}, {4, 0}}) {
            std::vector<u32> dst(6 * 5, DIRTY);
            fn(dst, 6, 5, src, sw, sh, 4, BG);
            EXPECT_EQ(dst, std::vector<u32>(30, BG)) << name << " " << sw << "x" << sh;
        }
        // Zero destination rows: nothing to fill and nothing copied.
        std::vector<u32> dst(4, DIRTY);
        fn(dst, 4, 0, src, 4, 4, 4, BG);
        EXPECT_EQ(dst, std::vector<u32>(4, DIRTY)) << name;
    }
}

TEST(AllRoutines, StridePaddingIsNeverRead) {
    const u32 sw = 5, sh = 4, stride = 9;
    const auto src = make_source(sw, sh, stride);
    using Fn = void (*)(std::span<u32>, u32, u32, std::span<const u32>, u32, u32, u32, u32);
    const std::vector<std::pair<const char*, Fn>> fns = {
        {"aspect", pw::image_resize_linear_aspect_fill},
        {"centre", pw::image_center},
        {"top-left", pw::image_upper_left},
    };
    // In turn these shrink both axes, grow both, change only the width, and match the source size.
    // The last matters because a copy of whole blocks that ignored the stride would pick up the
    // four PAD pixels after each row.
    for (auto [dw, dh] : {std::pair<u32, u32>{3, 3}, {11, 7}, {17, 4}, {5, 4}}) {
        std::vector<u32> dst(std::size_t{dw} * dh, DIRTY);
        pw::image_resize_linear(dst, dw, dh, src, sw, sh, stride);
        for (u32 px : dst) EXPECT_NE(px, PAD) << "stretch " << dw << "x" << dh;
        for (const auto& [name, fn] : fns) {
            std::vector<u32> d(std::size_t{dw} * dh, DIRTY);
            fn(d, dw, dh, src, sw, sh, stride, BG);
            for (u32 px : d) EXPECT_NE(px, PAD) << name << " " << dw << "x" << dh;
        }
    }
}

TEST(AllRoutines, ShortSpansAreRefusedWithoutWriting) {
    const auto src = make_source(4, 4, 4);
    // A 4 x 4 image needs 16 pixels, so 10 are too few for the destination, and further down 14
    // are too few for the source.
    std::vector<u32> small_dst(10, DIRTY);
    pw::image_resize_linear(small_dst, 4, 4, src, 4, 4, 4);
    pw::image_center(small_dst, 4, 4, src, 4, 4, 4, BG);
    EXPECT_EQ(small_dst, std::vector<u32>(10, DIRTY));
    std::vector<u32> dst(16, DIRTY);
    // The expected content is DIRTY and not BG: a refused call must not even fill the background.
    pw::image_upper_left(dst, 4, 4, std::span(src).first(14), 4, 4, 4, BG);
    pw::image_resize_linear_aspect_fill(dst, 4, 4, std::span(src).first(14), 4, 4, 4, BG);
    EXPECT_EQ(dst, std::vector<u32>(16, DIRTY));
}

}  // namespace

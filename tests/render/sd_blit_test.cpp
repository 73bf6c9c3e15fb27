// The classic scaler's band worker: nearest and smooth sampling, partial rows, the column table,
// caller errors and the band split.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "render/sd_blit.hpp"

namespace vornakel::sd_blit {
namespace {

// A w x h source whose pixel (x, y) is y << 8 | x.
std::vector<std::uint32_t> coords(std::size_t w, std::size_t h) {
    // Storing the position in the value lets a test read off which source pixel was sampled. Keep
    // x below 256, or it spills into the bits of y.
    std::vector<std::uint32_t> s(w * h);
    for (std::size_t y = 0; y < h; ++y)
        for (std::size_t x = 0; x < w; ++x)
            s[y * w + x] = static_cast<std::uint32_t>(y << 8 | x);
    return s;
}

// Sets just the destination index. That is enough for nearest sampling, which works out the source
// column from dst, origin_x and scale, not from x0, x1 or weight.
std::vector<Column> every_column(std::size_t n) {
    std::vector<Column> c(n);
    for (std::size_t i = 0; i < n; ++i)
        c[i].dst = i;
    return c;
}

TEST(SdBlit, NearestAtScale2) {
    const auto src = coords(4, 4);
    const auto cols = every_column(10);
    BlitParams p{.row_width = 10, .mode = NEAREST, .scale = 2.0f, .last_row = 3.0f, .stride = 4,
                 .columns = cols, .origin_x = 1, .last_column = 3.0f, .source = src, .source_rows = 4};
    std::vector<std::uint32_t> out(10 * 8, 0xDEAD);
    BandWorker{p}(0, out);
    const auto px = [&](std::size_t x, std::size_t y) { return out[y * 10 + x]; };
    EXPECT_EQ(px(4, 0), 0x01u);  // rows 0 and 1 take source row 0; column (4 - 1) / 2 = 1
    EXPECT_EQ(px(4, 1), 0x01u);
    EXPECT_EQ(px(4, 5), 0x201u);  // row 5 takes source row 2
    // (0 - 1) / 2 is negative, so without the clamp the source index would fall before the row.
    EXPECT_EQ(px(0, 0), 0x00u);   // left of the origin: clamped to column 0
    EXPECT_EQ(px(9, 7), 0x303u);  // beyond the last column and row: clamped
    // Column (2 - 1) / 2 truncates to 0 and row 3 / 2 to 1.
    EXPECT_EQ(px(2, 3), 0x100u);
    // A band starting further down counts its rows from its first row.
    std::vector<std::uint32_t> band(10 * 2);
    BandWorker{p}(5, band);
    // Index 4 of this band is frame pixel (4, 5), so it must match px(4, 5) above.
    EXPECT_EQ(band[4], 0x201u);
}

// One source column of two rows: 0 above, 255 blue below.
struct Smooth {
    // Row 0 holds 0x7F80FF and black, row 1 holds 0x0000FF twice. With weight 0 the black
    // neighbour must not show in the result.
    std::vector<std::uint32_t> src{0x7F80FF, 0x000000, 0x0000FF, 0x0000FF};
    std::vector<Column> cols{{0, 0, 1, 0}};
    // The initializer reads cols and src, so both have to be declared before p.
    BlitParams p{.row_width = 1, .mode = 0, .scale = 2.0f, .last_row = 1.0f, .stride = 2,
                 .columns = cols, .source = src, .source_rows = 2};
    std::vector<std::uint32_t> run(std::size_t rows) {
        std::vector<std::uint32_t> out(rows, 0xDEAD);
        BandWorker{p}(0, out);
        return out;
    }
};

TEST(SdBlit, SmoothRowsAndWeights) {
    Smooth s;
    auto out = s.run(4);
    // Row 0 maps to 0.5 / 2 - 0.5 = -0.25, which is clamped to 0, so the second source row has no
    // share.
    EXPECT_EQ(out[0], 0x7F80FFu);  // wy 0, weight 0: pixel a exactly, no rounding up
    // Row 1: fy 0.25, wy 64: blue (0 * 192 + 255 * 64) / 256 rounded, the others 0x7F, 0x80 of 192.
    EXPECT_EQ(out[1] & 0xFF, (255u * 256 * 64 + 0xFFu * 256 * 192 + 32768) >> 16);
    // Red is 127 in the upper row and 0 in the lower: 127 * 192 / 256 = 95.25, which rounds to 95.
    EXPECT_EQ((out[1] >> 16) & 0xFF, (0x7Fu * 256 * 192 + 32768) >> 16);
    // Row 3 maps to 3.5 / 2 - 0.5 = 1.25 and is clamped to last_row, 1.
    EXPECT_EQ(out[3], 0x0000FFu);  // fy reaches the last row: y0 = y1 = 1
    // Weight 128 halfway between a and b.
    s.src = {0x000000, 0xC8C8C8, 0, 0};
    s.cols = {{0, 0, 1, 128}};
    // p was filled from the earlier vectors, so both fields are set again once src and cols have
    // new contents.
    s.p.columns = s.cols;
    s.p.source = s.src;
    // 0xC8 is 200, and half of it is 100, or 0x64, in each channel.
    EXPECT_EQ(s.run(1)[0], 0x646464u);
}

TEST(SdBlit, OnlyWholeRowsAndListedColumnsAreWritten) {
    const auto src = coords(4, 4);
    const std::vector<Column> cols{{1, 0, 0, 0}, {3, 0, 0, 0}};
    for (const std::uint8_t mode : {NEAREST, std::uint8_t{2}}) {
        BlitParams p{.row_width = 4, .mode = mode, .scale = 1.0f, .last_row = 3.0f, .stride = 4,
                     .columns = cols, .last_column = 3.0f, .source = src, .source_rows = 4};
        // Two whole rows of 4 plus 3 spare pixels. The largest value in the source is 0x303, so
        // 0xDEAD can only mean that a pixel was left alone.
        std::vector<std::uint32_t> out(4 * 2 + 3, 0xDEAD);
        BandWorker{p}(0, out);
        EXPECT_EQ(out[0], 0xDEADu);
        EXPECT_NE(out[1], 0xDEADu);
        EXPECT_EQ(out[2], 0xDEADu);
        for (std::size_t i = 8; i < out.size(); ++i)
            EXPECT_EQ(out[i], 0xDEADu) << "partial row " << i;
        // With an empty column table the worker must write nothing, even though the rows are
        // whole.
        p.columns = {};
        std::vector<std::uint32_t> untouched(16, 0xBEEF);
        BandWorker{p}(0, untouched);
        EXPECT_EQ(untouched, std::vector<std::uint32_t>(16, 0xBEEF));
    }
}

TEST(SdBlit, CallerErrorsAreReportedNotThrown) {
    const auto src = coords(4, 4);
    const auto cols = every_column(4);
    struct Case {
        const char* what;
        BlitParams p;
        const char* error;
    };
    // The valid baseline. Each bad case starts as a copy of it, so the reported error comes from
    // the fields changed there.
    const BlitParams good{.row_width = 4, .mode = NEAREST, .scale = 1.0f, .last_row = 3.0f, .stride = 4,
                          .columns = cols, .last_column = 3.0f, .source = src, .source_rows = 4};
    auto zero = good;
    zero.row_width = 0;
    auto tall = good;
    tall.last_row = 9.0f;  // rows beyond the source
    auto narrow = good;
    narrow.row_width = 2;  // columns beyond the row
    auto smooth = good;
    smooth.mode = 0;
    smooth.last_row = 9.0f;
    const Case cases[] = {{"zero width", zero, "chunk size must be non-zero"},
                          {"tall", tall, "source index beyond the buffer"},
                          {"narrow", narrow, "column beyond the row"},
                          {"smooth tall", smooth, "source index beyond the buffer"}};
    for (const Case& c : cases) {
        // At width 4 this gives 200 rows, enough to go past source row 3. In a 4-row output the
        // raised last_row would never be reached by nearest sampling at scale 1.
        std::vector<std::uint32_t> out(4 * 200);
        const auto r = blit_scaled_at(out, c.p, 4);
        // Asserted, not just expected, because error() may be read only when there is no value.
        ASSERT_FALSE(r.has_value()) << c.what;
        EXPECT_EQ(r.error(), c.error) << c.what;
    }
    std::vector<std::uint32_t> out(16);
    EXPECT_TRUE(blit_scaled_at(out, good, 4).has_value());
    // At scale 1 index 5 is pixel (1, 1), copied straight from the source.
    EXPECT_EQ(out[5], 0x101u);
}

TEST(SdBlit, BandsGiveTheSameFrameAsOneThread) {
    const std::size_t sw = 853, sh = 345, ww = 1920, wh = 720;
    std::vector<std::uint32_t> src(sw * sh);
    std::iota(src.begin(), src.end(), 0x10203u);
    // The unsigned multiplication wraps and scatters the consecutive values, so neighbouring
    // pixels differ and an off-by-one sample shows. The mask leaves the top byte zero, as the
    // expected values below assume.
    for (auto& v : src)
        v = (v * 2654435761u) & 0xFFFFFF;
    const float scale = 2.25f;
    std::vector<Column> cols(ww);
    for (std::size_t i = 0; i < ww; ++i) {
        // Maps pixel centres: i = 2 gives 2.5 / 2.25 - 0.5 = 0.611, so x0 = 0 and weight = 156.
        // For i = 0 the result is negative, and without the clamp the conversion of the weight to
        // unsigned would be undefined.
        const float fx = std::max(0.0f, (i + 0.5f) / scale - 0.5f);
        const auto x0 = std::min<std::size_t>(static_cast<std::size_t>(fx), sw - 1);
        // At the right edge x1 falls back to x0, so the blend never reads past the source row.
        cols[i] = {i, x0, std::min(x0 + 1, sw - 1), static_cast<std::uint32_t>((fx - x0) * 256)};
    }
    for (const std::uint8_t mode : {NEAREST, std::uint8_t{0}}) {
        const BlitParams p{.row_width = ww, .mode = mode, .scale = scale, .last_row = sh - 1.0f, .stride = sw,
                           .columns = cols, .last_column = sw - 1.0f, .source = src, .source_rows = sh};
        std::vector<std::uint32_t> one(ww * wh), eight(ww * wh);
        ASSERT_TRUE(blit_scaled_at(one, p, 1).has_value());
        ASSERT_TRUE(blit_scaled_at(eight, p, 8).has_value());
        EXPECT_TRUE(one == eight) << int(mode);
        // Every pixel as the sampling rule states it, one channel at a time.
        std::size_t wrong = 0;
        // Steps of 7 rows and 3 columns check 103 * 640 pixels per mode; the comparison of the two
        // frames above covers the rest only against each other.
        for (std::size_t y = 0; y < wh; y += 7) {
            for (std::size_t i = 0; i < ww; i += 3) {
                std::uint32_t want = 0;
                if (mode == NEAREST) {
                    // Nearest divides the plain index with no half-pixel shift, unlike the smooth
                    // branch: y = 7 gives 7 / 2.25 = 3.11, hence row 3.
                    const auto sy = std::min<std::size_t>(static_cast<std::size_t>(std::floor(y / scale)), sh - 1);
                    const auto sx = std::min<std::size_t>(static_cast<std::size_t>(std::floor(i / scale)), sw - 1);
                    want = src[sy * sw + sx];
                } else {
                    const float fy = std::min(sh - 1.0f, std::max(0.0f, (y + 0.5f) / scale - 0.5f));
                    const auto y0 = static_cast<std::size_t>(std::floor(fy)), y1 = std::min(y0 + 1, sh - 1);
                    const auto wy = static_cast<std::uint32_t>((fy - std::floor(fy)) * 256);
                    const Column& c = cols[i];
                    const std::uint32_t a = src[y0 * sw + c.x0], b = src[y0 * sw + c.x1];
                    const std::uint32_t cc = src[y1 * sw + c.x0], d = src[y1 * sw + c.x1];
                    for (unsigned k = 0; k < 24; k += 8) {
                        const auto ch = [k](std::uint32_t v) { return (v >> k) & 0xFFu; };
                        // The four weights add up to 256 * 256 = 65536, so adding 32768 before the
                        // shift by 16 rounds to nearest. The largest sum, 255 * 65536 + 32768,
                        // still fits in 32 bits.
                        const std::uint32_t v = ((ch(b) * c.weight + ch(a) * (256 - c.weight)) * (256 - wy) +
                                                 (ch(d) * c.weight + ch(cc) * (256 - c.weight)) * wy + 32768) >> 16;
                        want |= std::min(v, 255u) << k;
                    }
                }
                // Mismatches are counted and reported once per mode, not once per pixel.
                wrong += one[y * ww + i] != want;
            }
        }
        EXPECT_EQ(wrong, 0u) << int(mode);
    }
}

}  // namespace
}  // namespace vornakel::sd_blit

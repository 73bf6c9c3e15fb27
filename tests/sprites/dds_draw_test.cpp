/*
 * Checks how pictures are resampled and blended into a framebuffer: scaled draws, draws of a part,
 * own-size draws, resizing, covering a box, and a cache of scaled results. Small tables give
 * hand-computed pixels, and larger random pictures are compared with reference_scaled, which
 * applies the rule one pixel at a time. The cache is in turn compared with draw_scaled, so its
 * tests rely on the scaled draw being right. Random input comes from small seeded generators, so a
 * failing seed can be run again with the same pixels. Picture pixels hold alpha in the top byte,
 * then red, green and blue; framebuffer pixels in these tests leave the top byte at 0.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "dds.hpp"

namespace {

using namespace vornakel;

// The pixels are taken row by row and moved into the image. Nothing here checks the count, so the
// caller has to pass exactly w * h of them.
DdsImage image(std::uint32_t w, std::uint32_t h, std::vector<std::uint32_t> px) { return {std::move(px), w, h}; }

// Replaces the starting pixels with one colour, so a test can tell a pixel left alone from one
// drawn black.
Framebuffer filled(std::uint32_t w, std::uint32_t h, std::uint32_t c) {
    Framebuffer fb(w, h);
    fb.pixels.assign(static_cast<std::size_t>(w) * h, c);
    return fb;
}

TEST(DdsDrawScaled, Cases) {
    const DdsImage one = image(1, 1, {0x80FF0000});
    const DdsImage quad = image(2, 2, {0xFF010203, 0xFF040506, 0xFF070809, 0xFF0A0B0C});
    const DdsImage ramp = image(2, 1, {0xFF000000, 0xFFFFFFFF});
    const DdsImage clear = image(2, 2, std::vector<std::uint32_t>(4, 0x00FFFFFF));
    const DdsImage empty = image(0, 0, {});
    struct Case {
        const char* name;
        // The row holds a reference, not a copy, so the images have to be declared before the
        // table and outlive it.
        const DdsImage& img;
        std::uint32_t fb_w, fb_h, under;
        std::int32_t x, y, w, h;
        // The whole framebuffer after the draw, row by row, which also catches writes outside the
        // rectangle. With quad at (-1, -1) only its last pixel, 0x0A0B0C, lands on the frame, at
        // index 0. In the bilinear row, weight 64 gives (255 * 64 + 128) / 256 = 64, or 0x40, and
        // weight 192 gives 191, or 0xBF.
        std::vector<std::uint32_t> want;
    } cases[] = {
        // (255 * 128 + 0 * 127) / 255 = 128 red, (0 * 128 + 255 * 127) / 255 = 127 blue.
        {"1x1 into 3x3 blends by alpha", one, 3, 3, 0x0000FF, 0, 0, 3, 3, std::vector<std::uint32_t>(9, 0x80007F)},
        {"own size reproduces", quad, 2, 2, 0, 0, 0, 2, 2, {0x010203, 0x040506, 0x070809, 0x0A0B0C}},
        {"transparent changes nothing", clear, 2, 2, 0x123456, 0, 0, 2, 2, std::vector<std::uint32_t>(4, 0x123456)},
        {"negative position clips", quad, 3, 3, 0, -1, -1, 2, 2, {0x0A0B0C, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"right and bottom clip", quad, 3, 3, 0, 2, 2, 2, 2, {0, 0, 0, 0, 0, 0, 0, 0, 0x010203}},
        // Columns sample at -0.25 (clamped), 0.25, 0.75 and 1.25 (clamped): weights 0, 64, 192, 0.
        {"bilinear weights", ramp, 4, 1, 0, 0, 0, 4, 1, {0x000000, 0x404040, 0xBFBFBF, 0xFFFFFF}},
        {"zero width draws nothing", quad, 2, 2, 7, 0, 0, 0, 2, std::vector<std::uint32_t>(4, 7)},
        {"empty image draws nothing", empty, 2, 2, 7, 0, 0, 2, 2, std::vector<std::uint32_t>(4, 7)},
        {"wholly outside", quad, 2, 2, 7, 5, 0, 2, 2, std::vector<std::uint32_t>(4, 7)},
    };
    for (const auto& c : cases) {
        Framebuffer fb = filled(c.fb_w, c.fb_h, c.under);
        c.img.draw_scaled(fb, c.x, c.y, c.w, c.h);
        EXPECT_EQ(fb.pixels, c.want) << c.name;
    }
}

// With a single source pixel both neighbours on each axis are that same pixel, so the weights
// cancel out and the rectangle must come out flat. Columns and rows 0 and 11 are a one-pixel
// border that has to stay untouched.
TEST(DdsDrawScaled, OneColourFillsAnyRectangle) {
    const DdsImage one = image(1, 1, {0xFF00FF00});
    Framebuffer fb(12, 12);
    one.draw_scaled(fb, 1, 1, 10, 10);
    for (std::uint32_t y = 0; y < 12; ++y)
        for (std::uint32_t x = 0; x < 12; ++x)
            EXPECT_EQ(fb.pixels[y * 12 + x], (x >= 1 && x <= 10 && y >= 1 && y <= 10) ? 0x00FF00u : 0u) << x << "," << y;
}

TEST(DdsDrawScaled, MatchesTheFourSampleFormulaOnAnOddScale) {
    // Straight from the per-pixel formula, for a picture shrunk on one axis and grown on the other.
    // Translucent pixels (alpha 0 among them), then the same picture wholly opaque.
    for (const bool opaque : {false, true}) {
    std::vector<std::uint32_t> px(7 * 3);
    // Alpha steps by 37 modulo 256, so pixel 0 is fully clear and pixel 7 has 259 - 256 = 3. The
    // large multiplier scatters the colours, so that neighbouring pixels differ and a wrong sample
    // shows.
    for (std::size_t i = 0; i < px.size(); ++i)
        px[i] = (opaque ? 255u : static_cast<std::uint32_t>((i * 37) % 256)) << 24 |
                static_cast<std::uint32_t>(i * 2654435761u & 0xFFFFFF);
    const DdsImage img = image(7, 3, px);
    const std::int32_t W = 5, H = 11;
    Framebuffer fb = filled(W, H, 0x405060);
    img.draw_scaled(fb, 0, 0, W, H);
    // Maps the centre of destination pixel i onto a source axis and gives the two neighbours with
    // the weight of the second in 256ths. Column 1 of 7 drawn as 5 lies at 1.5 * 7 / 5 - 0.5 =
    // 1.6, so it mixes columns 1 and 2 with a weight of round(0.6 * 256) = 154.
    const auto geo = [](int i, int s, int d, int& s0, int& s1, std::uint32_t& wt) {
        float v = ((static_cast<float>(i) + 0.5f) * static_cast<float>(s)) / static_cast<float>(d) - 0.5f;
        // Clamping before the floor keeps both indices inside the picture. At the far end v is s -
        // 1, so both neighbours are the last pixel and the weight is 0.
        v = std::clamp(v, 0.0f, static_cast<float>(s - 1));
        s0 = static_cast<int>(std::floor(v));
        s1 = std::min(s0 + 1, s - 1);
        wt = std::min<std::uint32_t>(static_cast<std::uint32_t>(std::round((v - s0) * 256.0f)), 256);
    };
    for (int r = 0; r < H; ++r) {
        int y0, y1;
        std::uint32_t fy;
        geo(r, 3, H, y0, y1, fy);
        for (int c = 0; c < W; ++c) {
            int x0, x1;
            std::uint32_t fx;
            geo(c, 7, W, x0, x1, fx);
            const auto ch = [&](int x, int y, int s) { return (px[y * 7 + x] >> s) & 0xFF; };
            std::uint32_t k[4];
            // Two weights in 256ths multiply to 65536ths, so adding 32768 before the shift rounds
            // to nearest. The largest sum, 255 * 65536 + 32768, fits in 32 bits. Colour is
            // averaged without regard to alpha, so the colour stored in a clear neighbour still
            // takes part in the mix.
            for (int s = 0; s < 4; ++s)
                k[s] = ((ch(x0, y0, 8 * s) * (256 - fx) + ch(x1, y0, 8 * s) * fx) * (256 - fy) +
                        (ch(x0, y1, 8 * s) * (256 - fx) + ch(x1, y1, 8 * s) * fx) * fy + 32768) >> 16;
            std::uint32_t want = 0x405060;
            // Blends with the mixed alpha, k[3], and the division by 255 rounds down. In the
            // opaque pass k[3] is 255, so the background drops out and the mixed colour is what
            // remains.
            if (k[3] != 0) {
                want = 0;
                for (int s = 0; s < 3; ++s)
                    want |= ((k[s] * k[3] + ((0x405060u >> (8 * s)) & 0xFF) * (255 - k[3])) / 255) << (8 * s);
            }
            EXPECT_EQ(fb.pixels[r * W + c], want) << c << "," << r << (opaque ? " opaque" : "");
        }
    }
    }
}

// The per-pixel rule of draw_scaled, written out directly.
void reference_scaled(const DdsImage& img, std::vector<std::uint32_t>& fb, std::int32_t fw, std::int32_t fh,
                      std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
    // Positions are 64-bit here so that x + c and y + r cannot overflow. The picture must not be
    // empty, because at size 0 the unsigned s - 1 wraps around.
    const auto geo = [](std::int64_t i, std::uint32_t s, std::int64_t d, std::uint32_t& s0, std::uint32_t& s1,
                        std::uint32_t& wt) {
        float v = ((static_cast<float>(i) + 0.5f) * static_cast<float>(s)) / static_cast<float>(d) - 0.5f;
        v = std::clamp(v, 0.0f, static_cast<float>(s - 1));
        s0 = static_cast<std::uint32_t>(std::floor(v));
        s1 = std::min(s0 + 1, s - 1);
        wt = std::min<std::uint32_t>(static_cast<std::uint32_t>(std::round((v - static_cast<float>(s0)) * 256.0f)), 256);
    };
    for (std::int64_t r = 0; r < h; ++r) {
        const std::int64_t Y = y + r;
        // Rows off the frame are skipped, but r still counts from the top of the rectangle and not
        // from the first visible row. A draw at y = -13 first shows r = 13; restarting at 0 there
        // would slide the picture instead of clipping it.
        if (Y < 0 || Y >= fh)
            continue;
        std::uint32_t y0, y1, fy;
        geo(r, img.height, h, y0, y1, fy);
        for (std::int64_t c = 0; c < w; ++c) {
            const std::int64_t X = x + c;
            if (X < 0 || X >= fw)
                continue;
            std::uint32_t x0, x1, fx;
            geo(c, img.width, w, x0, x1, fx);
            const auto ch = [&](std::uint32_t sx, std::uint32_t sy, int sh) {
                return (img.pixels[static_cast<std::size_t>(sy) * img.width + sx] >> sh) & 0xFF;
            };
            std::uint32_t k[4];
            for (int s = 0; s < 4; ++s)
                k[s] = ((ch(x0, y0, 8 * s) * (256 - fx) + ch(x1, y0, 8 * s) * fx) * (256 - fy) +
                        (ch(x0, y1, 8 * s) * (256 - fx) + ch(x1, y1, 8 * s) * fx) * fy + 32768) >> 16;
            if (k[3] == 0)
                continue;
            // d is the background and the target at once. The result is gathered in out first,
            // because writing one channel at a time into d would spoil the channels still to be
            // read.
            std::uint32_t& d = fb[static_cast<std::size_t>(Y) * fw + X];
            std::uint32_t out = 0;
            for (int s = 0; s < 3; ++s)
                out |= ((k[s] * k[3] + ((d >> (8 * s)) & 0xFF) * (255 - k[3])) / 255) << (8 * s);
            d = out;
        }
    }
}

TEST(DdsDrawScaled, WideDrawsMatchThePerPixelRule) {
    // Rows wide enough for the vector loops, random pictures with opaque, clear and translucent
    // rows, drawn grown, shrunk and at their own size, clipped at each framebuffer edge and not at all.
    const std::int32_t FW = 97, FH = 41;
    struct Rect {
        std::int32_t x, y, w, h;
    };
    const Rect rects[] = {{3, 2, 90, 37}, {-29, 5, 80, 30}, {40, -13, 70, 35}, {20, 10, 95, 50},
                          {-7, -9, 120, 60}, {0, 0, 97, 41}, {5, 3, 33, 17}};
    for (const std::uint32_t seed : {1u, 7u, 12345u, 99991u}) {
        std::uint32_t s = seed;
        // Returns the upper 24 bits of a 32-bit state. The lowest bits of such a generator repeat
        // after a few steps (bit 0 simply alternates), so next() % 4 on the raw state would cycle
        // through the row kinds in a fixed pattern.
        const auto next = [&] {
            s = s * 1103515245 + 12345;
            return s >> 8;
        };
        // Widths run from 2 to 151 and heights from 2 to 71, so the same rectangles enlarge some
        // pictures and shrink others.
        const std::uint32_t iw = 2 + next() % 150, ih = 2 + next() % 70;
        std::vector<std::uint32_t> px(static_cast<std::size_t>(iw) * ih);
        for (std::uint32_t r = 0; r < ih; ++r) {
            const std::uint32_t kind = next() % 4;  // opaque, clear, translucent, mixed
            for (std::uint32_t c = 0; c < iw; ++c) {
                const std::uint32_t v = next();
                // In a mixed row a pixel is opaque unless v is a multiple of 3, so opaque runs are
                // short and broken by other alphas.
                const std::uint32_t a = kind == 0 ? 255 : kind == 1 ? 0 : kind == 2 ? v % 256 : (v % 3 ? 255 : v % 256);
                px[static_cast<std::size_t>(r) * iw + c] = a << 24 | (next() & 0xFFFFFF);
            }
        }
        const DdsImage img = image(iw, ih, px);
        // The same picture at its own size too, inside and over each edge.
        const auto w = static_cast<std::int32_t>(iw), h = static_cast<std::int32_t>(ih);
        std::vector<Rect> all(std::begin(rects), std::end(rects));
        // At its own size the sample position is exactly i, so the weights are 0 and the pixels
        // are not mixed. Half the picture hangs over the left, right and bottom edges in turn, and
        // a third of it over the top.
        for (const Rect own : {Rect{2, 1, w, h}, Rect{-w / 2, 3, w, h}, Rect{FW - w / 2, -h / 3, w, h},
                               Rect{1, FH - h / 2, w, h}, Rect{-1, -1, w, h}})
            all.push_back(own);
        for (const Rect& rc : all) {
            Framebuffer fb(FW, FH);
            for (std::uint32_t& p : fb.pixels)
                p = next() & 0xFFFFFF;
            // The copy has to be taken before the draw, since both paths must blend over the same
            // random background.
            std::vector<std::uint32_t> want = fb.pixels;
            img.draw_scaled(fb, rc.x, rc.y, rc.w, rc.h);
            reference_scaled(img, want, FW, FH, rc.x, rc.y, rc.w, rc.h);
            EXPECT_EQ(fb.pixels, want) << "seed " << seed << " rect " << rc.x << "," << rc.y << " " << rc.w << "x" << rc.h;
        }
    }
}

// draw_sub takes the nearest source pixel and does not mix neighbours, so doubling the size
// repeats pixels. Source pixel (1, 1) has alpha 128 over black: red 255 * 128 / 255 = 128 and blue
// 5 * 128 / 255 = 2, giving 0x800002. In the clipped case the destination starts at x = -1, so the
// first visible column shows source column 1, and the next is the clear pixel, which is skipped.
TEST(DdsDrawSub, Cases) {
    const DdsImage img = image(3, 2, {0xFF000001, 0xFF000002, 0x00000003, 0xFF000004, 0x80FF0005, 0xFF000006});
    struct Case {
        const char* name;
        DdsRect src, dst;
        std::vector<std::uint32_t> want;  // 4x4 frame
    } cases[] = {
        {"twice the size repeats pixels", {0, 0, 2, 2}, {0, 0, 4, 4},
         {1, 1, 2, 2, 1, 1, 2, 2, 4, 4, 0x800002, 0x800002, 4, 4, 0x800002, 0x800002}},
        {"alpha 0 skipped", {1, 0, 2, 1}, {0, 0, 2, 1}, {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"source outside the image skipped", {2, 1, 2, 2}, {2, 2, 2, 2}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 6, 0, 0, 0, 0, 0}},
        {"destination clipped", {0, 0, 3, 2}, {-1, 3, 3, 2}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0}},
        {"empty source", {0, 0, 0, 2}, {0, 0, 4, 4}, std::vector<std::uint32_t>(16, 0)},
        {"empty destination", {0, 0, 2, 2}, {0, 0, 4, -1}, std::vector<std::uint32_t>(16, 0)},
    };
    for (const auto& c : cases) {
        Framebuffer fb(4, 4);
        img.draw_sub(fb, c.src, c.dst);
        EXPECT_EQ(fb.pixels, c.want) << c.name;
    }
}

TEST(DdsResample, ResizeAndCover) {
    // Resizing does not blend: alpha is interpolated like any colour channel and stays in the
    // result.
    const DdsImage ramp = image(2, 1, {0x00000000, 0xFFFFFFFF});
    const DdsImage r4 = ramp.resize(4, 1);
    // 0.25 * 255 = 63.75 and 0.75 * 255 = 191.25, alpha alike.
    EXPECT_EQ(r4.pixels, (std::vector<std::uint32_t>{0x00000000, 0x40404040, 0xBFBFBFBF, 0xFFFFFFFF}));

    const DdsImage empty = image(0, 0, {});
    // An empty picture has nothing to sample, yet the result still has the size asked for, filled
    // with clear pixels, so 4 x 4 yields 16 zeros. A size with a zero side yields no pixels at
    // all.
    const DdsImage e4 = empty.resize(4, 4);
    EXPECT_EQ(e4.width, 4u);
    EXPECT_EQ(e4.height, 4u);
    EXPECT_EQ(e4.pixels, std::vector<std::uint32_t>(16, 0));
    const DdsImage zero = ramp.resize(0, 3);
    EXPECT_TRUE(zero.pixels.empty());
    EXPECT_EQ(empty.cover(3, 2).pixels, std::vector<std::uint32_t>(6, 0));

    // 200 x 100 covering 100 x 100 keeps its middle 100 columns.
    std::vector<std::uint32_t> px(200 * 100);
    // Each pixel stores its own column in green and its row in blue, both below 256, so a wrong
    // pixel names the place it was taken from.
    for (std::uint32_t y = 0; y < 100; ++y)
        for (std::uint32_t x = 0; x < 200; ++x)
            px[y * 200 + x] = 0xFF000000 | (x << 8) | y;
    const DdsImage wide = image(200, 100, px);
    // The scale is the larger of 100 / 200 and 100 / 100, so it is 1 and no pixels are mixed. What
    // remains is the crop, (200 - 100) / 2 = 50 columns from the left.
    const DdsImage c = wide.cover(100, 100);
    ASSERT_EQ(c.width, 100u);
    ASSERT_EQ(c.height, 100u);
    for (std::uint32_t y = 0; y < 100; y += 33)
        for (std::uint32_t x = 0; x < 100; x += 7)
            EXPECT_EQ(c.pixels[y * 100 + x], px[y * 200 + x + 50]) << x << "," << y;

    // Covering a taller box scales up: 2 x 1 into 2 x 2 resizes to 4 x 2 and keeps columns 1..2.
    const DdsImage tall = ramp.cover(2, 2);
    EXPECT_EQ(tall.pixels, (std::vector<std::uint32_t>{0x40404040, 0xBFBFBFBF, 0x40404040, 0xBFBFBFBF}));
}

// Cover is the centre window of the whole resized picture, to the pixel, on odd ratios both ways.
TEST(DdsResample, CoverIsTheCentreOfTheFullResize) {
    const struct {
        std::uint32_t sw, sh, w, h;
    } cases[] = {{7, 5, 4, 9}, {5, 3, 13, 2}, {3, 11, 2, 2}, {1, 37, 6, 1}, {9, 2, 3, 7}, {6, 6, 5, 5}, {4, 7, 9, 3}};
    for (const auto& c : cases) {
        std::vector<std::uint32_t> px(std::size_t{c.sw} * c.sh);
        for (std::size_t i = 0; i < px.size(); ++i)
            px[i] = static_cast<std::uint32_t>(i * 0x9E3779B1u) | 0x10000000u * static_cast<std::uint32_t>(i % 16);
        const DdsImage src = image(c.sw, c.sh, px);
        // The larger ratio makes the resized picture reach across the box on both axes. For 7 x 5
        // into 4 x 9 it is 9 / 5 = 1.8 rather than 4 / 7.
        const float scale = std::max(static_cast<float>(c.w) / static_cast<float>(c.sw),
                                     static_cast<float>(c.h) / static_cast<float>(c.sh));
        // Rounded up, so 7 * 1.8 = 12.6 becomes 13 columns. The sums stay in float because a tiny
        // difference in the product can move the ceiling by one and shift the whole window.
        const auto rw = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::ceil(static_cast<float>(c.sw) * scale)));
        const auto rh = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::ceil(static_cast<float>(c.sh) * scale)));
        const DdsImage full = src.resize(rw, rh);
        // The comparison guards the unsigned subtraction, which would wrap if the resized side
        // were shorter than the box. An odd excess is cut one more on the far side: 13 - 4 = 9
        // leaves 4 columns off the left and 5 off the right.
        const std::uint32_t ox = rw > c.w ? (rw - c.w) / 2 : 0, oy = rh > c.h ? (rh - c.h) / 2 : 0;
        std::vector<std::uint32_t> want(std::size_t{c.w} * c.h, 0);
        for (std::uint32_t y = 0; y < c.h && oy + y < rh; ++y)
            for (std::uint32_t x = 0; x < c.w && ox + x < rw; ++x)
                want[std::size_t{y} * c.w + x] = full.pixels[std::size_t{oy + y} * rw + ox + x];
        const DdsImage got = src.cover(c.w, c.h);
        EXPECT_EQ(got.width, c.w);
        EXPECT_EQ(got.height, c.h);
        EXPECT_EQ(got.pixels, want) << c.sw << "x" << c.sh << " -> " << c.w << "x" << c.h;
    }
}

}  // namespace

namespace {

// A picture whose rows are opaque, clear, translucent or mixed, from a small generator.
struct Noise {
    // Seed and running state in one. Pictures and frames draw from the same sequence, so adding,
    // removing or reordering calls in a test changes the random input that follows.
    std::uint32_t s;
    std::uint32_t next() {
        s = s * 1103515245 + 12345;
        return s >> 8;
    }
    DdsImage picture(std::uint32_t iw, std::uint32_t ih) {
        std::vector<std::uint32_t> px(static_cast<std::size_t>(iw) * ih);
        for (std::uint32_t r = 0; r < ih; ++r) {
            const std::uint32_t kind = next() % 4;
            for (std::uint32_t c = 0; c < iw; ++c) {
                const std::uint32_t v = next();
                const std::uint32_t a = kind == 0 ? 255 : kind == 1 ? 0 : kind == 2 ? v % 256 : (v % 3 ? 255 : v % 256);
                px[static_cast<std::size_t>(r) * iw + c] = a << 24 | (next() & 0xFFFFFF);
            }
        }
        return image(iw, ih, std::move(px));
    }
    // Continues the sequence, so two frames in a row differ. A test that needs equal backgrounds
    // has to copy one frame, not ask for a second.
    Framebuffer frame(std::uint32_t w, std::uint32_t h) {
        Framebuffer fb(w, h);
        for (std::uint32_t& p : fb.pixels)
            p = next() & 0xFFFFFF;
        return fb;
    }
};

}  // namespace

TEST(DdsScaleCache, DrawsTheSamePixelsAsThePlainPathAtEverySizeAndClip) {
    // Grown, shrunk, one axis each way and at the picture's own size, inside the frame, over each
    // edge and each corner, and wholly outside; each drawn twice through the cache (a fill, then a
    // hit) over a fresh random frame and compared with draw_scaled over the same frame.
    const std::uint32_t FW = 101, FH = 53;
    struct Size {
        std::int32_t w, h;
    };
    for (const std::uint32_t seed : {3u, 11u, 4242u}) {
        Noise noise{seed};
        const std::uint32_t iw = 9 + noise.next() % 60, ih = 5 + noise.next() % 30;
        const DdsImage img = noise.picture(iw, ih);
        const auto w0 = static_cast<std::int32_t>(iw), h0 = static_cast<std::int32_t>(ih);
        // Seven distinct sizes, which the entry count at the end depends on. 130 x 70 is larger
        // than the frame on both axes, and 1 x 1 is the smallest result that still draws.
        const Size sizes[] = {{w0 * 3 + 1, h0 * 2 + 3}, {w0 / 2 + 1, h0 / 3 + 1}, {w0 * 2, h0 / 2 + 1},
                              {w0 / 3 + 1, h0 * 3}, {w0, h0}, {1, 1}, {130, 70}};
        // A new cache for each seed, so the count below covers one picture's sizes only.
        DdsScaleCache cache;
        for (const Size& z : sizes) {
            // Signed copies, because an expression such as FW - z.w / 2 would turn unsigned and
            // could not hold a negative position.
            const std::int32_t fw = FW, fh = FH;
            const std::int32_t places[][2] = {{3, 2},
                                              {-z.w / 2, 4},
                                              {fw - z.w / 2, 5},
                                              {6, -z.h / 2},
                                              {2, fh - z.h / 2},
                                              {-z.w / 3, -z.h / 3},
                                              {fw - z.w / 3, fh - z.h / 3},
                                              {-z.w - 1, 0},
                                              {fw, fh}};
            // The size stays the same while the position changes, and the final count still allows
            // one entry for each size, so position must not set entries apart.
            for (const auto& at : places)
                for (int pass = 0; pass < 2; ++pass) {
                    // Each pass gets another background. A cache that kept pixels already blended
                    // with the frame, rather than the scaled picture, would fail on the second
                    // pass.
                    Framebuffer fb = noise.frame(FW, FH);
                    Framebuffer want = fb;
                    cache.draw(fb, img, at[0], at[1], z.w, z.h);
                    img.draw_scaled(want, at[0], at[1], z.w, z.h);
                    // The loop below indexes both buffers, so the sizes have to match first.
                    // Counting the differences keeps a failure to one number instead of two
                    // printed frames of 5353 pixels each.
                    ASSERT_EQ(fb.pixels.size(), want.pixels.size());
                    std::size_t wrong = 0;
                    for (std::size_t i = 0; i < fb.pixels.size(); ++i)
                        wrong += fb.pixels[i] != want.pixels[i];
                    EXPECT_EQ(wrong, 0u) << "seed " << seed << " size " << z.w << "x" << z.h << " at " << at[0] << ","
                                         << at[1] << " pass " << pass;
                }
        }
        // Every size but the picture's own was kept, once.
        EXPECT_EQ(cache.entries(), std::size(sizes) - 1) << "seed " << seed;
    }
}

TEST(DdsScaleCache, StaysWithinItsBoundAndForgetsTheLeastRecentlyDrawn) {
    Noise noise{77};
    const DdsImage a = noise.picture(16, 8), b = noise.picture(12, 12);
    // Room for two 32 x 16 results (2 KiB each) and not a third.
    DdsScaleCache cache(2 * 32 * 16 * 4 + 100);
    Framebuffer fb(64, 64);
    cache.draw(fb, a, 0, 0, 32, 16);
    cache.draw(fb, b, 0, 0, 32, 16);
    EXPECT_EQ(cache.entries(), 2u);
    EXPECT_EQ(cache.bytes(), 2u * 32 * 16 * 4);
    // Drawn at another position and still a hit. It also refreshes the entry, which decides what
    // is dropped next.
    cache.draw(fb, a, 1, 1, 32, 16);  // a hit: a is now the more recent
    // 16 x 32 takes 2048 bytes as well, so a third result would bring the total to 6144 against a
    // bound of 4196. One entry has to go, and b's was drawn longest ago.
    cache.draw(fb, a, 0, 0, 16, 32);  // b goes
    EXPECT_EQ(cache.entries(), 2u);
    EXPECT_LE(cache.bytes(), cache.max_bytes());
    // b's result is mixed again, a's 32 x 16 is still there and the older 16 x 32 goes.
    cache.draw(fb, b, 0, 0, 32, 16);
    cache.draw(fb, a, 0, 0, 32, 16);
    EXPECT_EQ(cache.entries(), 2u);
    // A size whose pixels alone pass the bound is drawn the plain way and not kept.
    Framebuffer plain = noise.frame(64, 64), through = plain;
    // 80 x 90 at 4 bytes a pixel is 28800 bytes, far above 4196. The count of 2 afterwards shows
    // that nothing was dropped to make room for it.
    a.draw_scaled(plain, -10, -20, 80, 90);
    cache.draw(through, a, -10, -20, 80, 90);
    EXPECT_EQ(through.pixels, plain.pixels);
    EXPECT_EQ(cache.entries(), 2u);
    EXPECT_LE(cache.bytes(), cache.max_bytes());
    // A copy starts empty: its keys would name the other owner's pictures.
    const DdsScaleCache copy = cache;
    EXPECT_EQ(copy.entries(), 0u);
    // The bound is a setting rather than content, so it is copied although the entries are not.
    EXPECT_EQ(copy.max_bytes(), cache.max_bytes());
    // The byte total has to return to 0 together with the entries, or later draws would be
    // measured against space that is no longer taken.
    cache.clear();
    EXPECT_EQ(cache.entries(), 0u);
    EXPECT_EQ(cache.bytes(), 0u);
}

// Object, picture size and drawn size are the same in both draws, so none of them can tell the old
// pixels from the new. A cache that looked only at those would return the first picture.
TEST(DdsScaleCache, APictureGivenNewPixelsIsMixedAgain) {
    Noise noise{5};
    DdsImage img = noise.picture(10, 6);
    DdsScaleCache cache;
    Framebuffer fb(40, 30);
    cache.draw(fb, img, 0, 0, 25, 17);
    // The new picture is built while img still holds the old pixels, so the two buffers exist at
    // the same time and cannot share an address.
    img = noise.picture(10, 6);  // the same object, a new buffer
    Framebuffer through = noise.frame(40, 30), plain = through;
    cache.draw(through, img, 2, 3, 25, 17);
    img.draw_scaled(plain, 2, 3, 25, 17);
    EXPECT_EQ(through.pixels, plain.pixels);
}

// The 23 x 11 picture fits the 31 x 13 frame at (0, 0). The other positions cut it at the left, at
// the top and right together, leave it wholly outside, and cut it at the bottom, where 9 + 11 = 20
// passes 13. Passing 23 x 11 as the drawn size makes the reference weights 0, so it copies or
// blends single source pixels.
TEST(DdsDrawAt, IsTheOwnSizeDrawClippedAtEveryEdge) {
    Noise noise{19};
    const DdsImage img = noise.picture(23, 11);
    for (const auto& at : {std::pair{0, 0}, std::pair{-5, 2}, std::pair{20, -4}, std::pair{-30, 0}, std::pair{7, 9}}) {
        Framebuffer fb = noise.frame(31, 13), want = fb;
        img.draw_at(fb, at.first, at.second);
        reference_scaled(img, want.pixels, 31, 13, at.first, at.second, 23, 11);
        EXPECT_EQ(fb.pixels, want.pixels) << at.first << "," << at.second;
    }
}

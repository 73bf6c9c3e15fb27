/*
 * Checks render::draw_fog_smooth and render::stretch_columns on small frames held in memory. The
 * fog tests turn a per-tile state into a Vision, draw over a white or random frame and read pixels
 * back. The first ones compare against values worked out by hand; the last two compare whole
 * frames with fog_in_floats, a slow reference that must match to the last bit. Both functions draw
 * in place, so a reference or copy has to be taken before the call. Random input comes from fixed
 * seeds and is the same on every run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "render/fog.hpp"

namespace vornakel {
namespace {

// The values are exactly the remainders of a division by 3, so the pattern lambdas below can
// return "% 3" directly as a state.
constexpr std::uint32_t SEEN = 0, EXPLORED = 1, DARK = 2;

// A Vision for player 3 from a per-tile state.
template <class F>
Vision vision_of(std::uint32_t w, std::uint32_t h, F state) {
    Vision v;
    v.width = w;
    v.height = h;
    // state is called once per tile, row by row, so a state that draws from a random sequence
    // gives a repeatable map.
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            const std::uint32_t s = state(x, y);
            // Bit 0 is set on every tile, whatever its state. Code that read another player's bit
            // would find dark tiles seen, and the tests would fail.
            v.visible.push_back(s == SEEN ? (1u << 3) | 1u : 1u);
            v.explored.push_back(s != DARK ? (1u << 3) | 1u : 1u);
        }
    return v;
}

Framebuffer white(std::uint32_t w, std::uint32_t h) {
    Framebuffer fb(w, h);
    fb.rect(0, 0, static_cast<std::int32_t>(w), static_cast<std::int32_t>(h), 0xFFFFFF);
    return fb;
}

std::uint32_t at(const Framebuffer& fb, std::uint32_t x, std::uint32_t y) { return fb.pixels.at(std::size_t{y} * fb.width + x); }

TEST(Fog, UniformAreas) {
    struct Case {
        const char* name;
        std::uint32_t state;
        std::uint32_t pixel;
    };
    // Explored ground has fog alpha 150, so white keeps 255 * (255 - 150) / 255 = 105 = 0x69 per
    // channel; dark ground has alpha 255 and keeps nothing.
    const Case cases[] = {{"seen", SEEN, 0xFFFFFF}, {"explored", EXPLORED, 0x696969}, {"unexplored", DARK, 0}};
    for (const Case& c : cases) {
        const Vision v = vision_of(64, 64, [&](std::uint32_t, std::uint32_t) { return c.state; });
        Framebuffer fb = white(320, 200);
        render::draw_fog_smooth(fb, 64, 64, &v, 3, 500, 1.0f, 400, {0, 0, 320, 200});
        EXPECT_EQ(fb.pixels, std::vector<std::uint32_t>(320 * 200, c.pixel)) << c.name;
    }
    // Bits are read modulo 32: player 35 is player 3.
    const Vision v = vision_of(8, 8, [](std::uint32_t, std::uint32_t) { return DARK; });
    // 35 % 32 = 3, and bit 3 is clear all over this map, so the pixel must turn black.
    Framebuffer fb = white(64, 64);
    render::draw_fog_smooth(fb, 8, 8, &v, 35, 0, 1.0f, 0, {0, 0, 64, 64});
    EXPECT_EQ(at(fb, 10, 10), 0u);
}

TEST(Fog, WithoutVisionOrViewNothingChanges) {
    // The map is wholly dark, so if one of the four calls drew anything, black pixels would show
    // in the single comparison at the end. The calls cover a null vision, an empty view, a view
    // beyond the frame and a zero scale.
    const Vision v = vision_of(8, 8, [](std::uint32_t, std::uint32_t) { return DARK; });
    Framebuffer fb = white(64, 64);
    render::draw_fog_smooth(fb, 8, 8, nullptr, 3, 0, 1.0f, 0, {0, 0, 64, 64});
    render::draw_fog_smooth(fb, 8, 8, &v, 3, 0, 1.0f, 0, {0, 0, 0, 64});
    render::draw_fog_smooth(fb, 8, 8, &v, 3, 0, 1.0f, 0, {64, 0, 10, 64});  // right of the frame
    render::draw_fog_smooth(fb, 8, 8, &v, 3, 0, 0.0f, 0, {0, 0, 64, 64});
    EXPECT_EQ(fb.pixels, std::vector<std::uint32_t>(64 * 64, 0xFFFFFFu));
}

TEST(Fog, SingleSeenTileStaysDark) {
    // Tile (10, 10) seen, everything else unexplored; camera so the tile's centre is pixel (100, 100).
    const Vision v = vision_of(32, 32, [](std::uint32_t x, std::uint32_t y) { return x == 10 && y == 10 ? SEEN : DARK; });
    Framebuffer fb = white(200, 200);
    // cam = 236, and the tile's centre is at map pixel 10 * 32 + 16 = 336, which lands on 336 -
    // 236 = 100.
    const std::int32_t cam = 10 * 32 + 16 - 100;
    render::draw_fog_smooth(fb, 32, 32, &v, 3, cam, 1.0f, cam, {0, 0, 200, 200});
    // Blurred value at the centre is about 221: the pixel keeps 255 * 34 / 255 = 34 or so.
    const std::uint32_t c = at(fb, 100, 100) & 0xFF;
    // The 11 x 11 blur window holds all 16 fine cells of the seen tile, so the mean is (121 - 16)
    // * 255 / 121 = 221.3. One seen tile can therefore never clear to white.
    EXPECT_GE(c, 30u);
    EXPECT_LE(c, 38u);
    EXPECT_EQ(at(fb, 100, 100), c * 0x010101u);
    EXPECT_EQ(at(fb, 10, 10), 0u);
}

TEST(Fog, MapEdgeRepeatsAndTransitionIsSmooth) {
    // Columns 0..3 seen, the rest explored; camera (0, 0): the grid starts at tile (-4, -4).
    const Vision v = vision_of(16, 16, [](std::uint32_t x, std::uint32_t) { return x < 4 ? SEEN : EXPLORED; });
    Framebuffer fb = white(512, 256);
    render::draw_fog_smooth(fb, 16, 16, &v, 3, 0, 1.0f, 0, {0, 0, 512, 256});
    // Left of and above the map the seen first column repeats: the top-left pixels stay white.
    EXPECT_EQ(at(fb, 0, 0), 0xFFFFFFu);
    EXPECT_EQ(at(fb, 60, 0), 0xFFFFFFu);
    EXPECT_EQ(at(fb, 300, 200), 0x696969u);
    // Across the border the brightness falls monotonically.
    std::uint32_t last = 0xFF;
    // The fade runs from about x = 68 to x = 156, so the loop also crosses the flat explored part;
    // equal neighbours are allowed because alpha is a whole number.
    for (std::uint32_t x = 90; x < 200; ++x) {
        const std::uint32_t c = at(fb, x, 100) & 0xFF;
        EXPECT_LE(c, last) << x;
        last = c;
    }
    // At x = 128 the two blended cells have 7 and 8 of their 11 window columns explored: 150 * 7.5
    // / 11 = 102, which leaves 255 - 102 = 153, between the two limits.
    EXPECT_LT(at(fb, 128, 100) & 0xFF, 0xFFu);
    EXPECT_GT(at(fb, 128, 100) & 0xFF, 0x69u);
}

TEST(Fog, OnlyTheViewChanges) {
    const Vision v = vision_of(8, 8, [](std::uint32_t, std::uint32_t) { return DARK; });
    Framebuffer fb = white(100, 100);
    render::draw_fog_smooth(fb, 8, 8, &v, 3, 0, 2.0f, 0, {10, 20, 30, 40});
    // The view covers columns 10 to 39 and rows 20 to 59: two opposite inner corners must be
    // black, and the pixels just outside each side still white.
    EXPECT_EQ(at(fb, 10, 20), 0u);
    EXPECT_EQ(at(fb, 39, 59), 0u);
    EXPECT_EQ(at(fb, 9, 20), 0xFFFFFFu);
    EXPECT_EQ(at(fb, 40, 20), 0xFFFFFFu);
    EXPECT_EQ(at(fb, 10, 60), 0xFFFFFFu);
    EXPECT_EQ(at(fb, 10, 19), 0xFFFFFFu);
}

// The fog drawn the plain way, in floats: every fine cell's 11 x 11 mean, then per pixel two
// horizontal steps and one vertical, the alpha rounded from the float result.
Framebuffer fog_in_floats(Framebuffer fb, std::uint32_t map_w, std::uint32_t map_h, const Vision& v,
                          std::int32_t cam_x, float scale, std::int32_t cam_y, DdsRect view) {
    // The 9 extra tiles are a margin of 4 on each side plus one for a partly covered tile. Four
    // tiles are 16 fine cells, more than the 5 the blur reaches.
    const std::int64_t cols = static_cast<std::int64_t>(std::ceil(static_cast<float>(view.w) / scale / 32.0f)) + 9;
    const std::int64_t rows = static_cast<std::int64_t>(std::ceil(static_cast<float>(view.h) / scale / 32.0f)) + 9;
    const std::int64_t gx0 = cam_x / 32 - 4, gy0 = cam_y / 32 - 4;
    const std::int64_t fw = 4 * cols, fh = 4 * rows;
    // Gives the alpha of one fine cell, a quarter tile or 8 map pixels wide. The inner clamp keeps
    // the index inside the grid, so the division by 4 never sees a negative; the outer one repeats
    // the map's edge tiles. Explored is tested first, so an unexplored tile is 255 whatever its
    // visible bit says.
    const auto coarse = [&](std::int64_t i, std::int64_t j) {
        const std::int64_t tx = std::clamp<std::int64_t>(gx0 + std::clamp<std::int64_t>(i, 0, fw - 1) / 4, 0, map_w - 1);
        const std::int64_t ty = std::clamp<std::int64_t>(gy0 + std::clamp<std::int64_t>(j, 0, fh - 1) / 4, 0, map_h - 1);
        if (!v.explored_by(3, tx, ty)) return 255u;
        return v.sees(3, tx, ty) ? 0u : 150u;
    };
    std::vector<float> fine(static_cast<std::size_t>(fw * fh));
    for (std::int64_t j = 0; j < fh; ++j)
        for (std::int64_t i = 0; i < fw; ++i) {
            std::uint32_t sum = 0;
            for (std::int64_t b = -5; b <= 5; ++b)
                for (std::int64_t a = -5; a <= 5; ++a) sum += coarse(i + a, j + b);
            fine[static_cast<std::size_t>(j * fw + i)] = static_cast<float>(sum) / 121.0f;
        }
    // Clamps while still in float, since converting an out-of-range float to an integer is
    // undefined.
    const auto g = [&](float f, std::int64_t n) { return static_cast<std::int64_t>(std::clamp(f, 0.0f, static_cast<float>(n - 1))); };
    // Only the loop bounds are cut to the frame; positions still count from view.y, so a view
    // starting at -10 shows its eleventh row on frame row 0. The 64-bit sum keeps view.y + view.h
    // from overflowing.
    for (std::int64_t py = std::max(view.y, 0); py < std::min<std::int64_t>(std::int64_t{view.y} + view.h, fb.height); ++py) {
        const float sy = (static_cast<float>(py - view.y) / scale + static_cast<float>(cam_y) - static_cast<float>(gy0 * 32)) / 8.0f - 0.5f;
        const float fy = sy - std::floor(sy);
        const std::int64_t y0 = g(std::floor(sy), fh), y1 = g(std::floor(sy) + 1.0f, fh);
        for (std::int64_t px = std::max(view.x, 0); px < std::min<std::int64_t>(std::int64_t{view.x} + view.w, fb.width); ++px) {
            // The 0.5 puts samples at cell centres. Horizontally 16 map pixels, two fine cells,
            // are added that the vertical formula lacks. Results are compared exactly, so even
            // reordering these float operations could change a rounded alpha.
            const float sx = (static_cast<float>(cam_x) + static_cast<float>(px - view.x) / scale + 16.0f -
                              static_cast<float>(gx0 * 32)) / 8.0f - 0.5f;
            const float fx = sx - std::floor(sx);
            const std::int64_t x0 = g(std::floor(sx), fw), x1 = g(std::floor(sx) + 1.0f, fw);
            const float g00 = fine[static_cast<std::size_t>(y0 * fw + x0)], g01 = fine[static_cast<std::size_t>(y0 * fw + x1)];
            const float g10 = fine[static_cast<std::size_t>(y1 * fw + x0)], g11 = fine[static_cast<std::size_t>(y1 * fw + x1)];
            const float top = g00 + (g01 - g00) * fx, bottom = g10 + (g11 - g10) * fx;
            const float value = top + (bottom - top) * fy;
            // Exactly 0.5 stays 0, although lround alone would make it 1. The cap at 255 keeps 255
            // - a from wrapping below zero.
            const std::uint32_t a = value > 0.5f ? static_cast<std::uint32_t>(std::lround(std::min(value, 255.0f))) : 0;
            std::uint32_t& d = fb.pixels[static_cast<std::size_t>(py) * fb.width + static_cast<std::size_t>(px)];
            const std::uint32_t k = 255 - a;
            std::uint32_t out = 0;
            for (unsigned sh : {0u, 8u, 16u}) out |= (((d >> sh) & 0xFF) * k / 255) << sh;
            // With alpha 0 the pixel is left as it was, including its top byte, which out does not
            // carry.
            if (a != 0) d = out;
        }
    }
    return fb;
}

// Scales, cameras (also off the map) and views over a random mix of seen, explored and dark
// tiles: every pixel equals the float form's.
TEST(Fog, SameAsTheFloatForm) {
    std::uint64_t seed = 77;
    const auto next = [&](std::uint32_t n) {
        // A 64-bit linear congruential step; the result is taken from the high bits because the
        // low ones repeat after short periods. Each call moves the shared seed, so an added or
        // removed call changes all later input.
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::uint32_t>((seed >> 33) % n);
    };
    struct Case {
        float scale;
        std::int32_t cam_x, cam_y;
        DdsRect view;
    };
    const Case cases[] = {
        {1.0f, 100, 60, {0, 0, 320, 200}},     {1.0f, -90, -40, {0, 0, 320, 200}},
        {2.0f, 333, 517, {12, 7, 300, 180}},   {0.5f, 0, 0, {0, 0, 320, 200}},
        {1.25f, 1111, 905, {0, 0, 320, 200}},  {0.8f, 47, 13, {5, 3, 310, 190}},
        {1.37f, 700, 800, {0, 0, 320, 200}},   {3.0f, 1500, 1490, {-20, -10, 400, 260}},
        {1.5f, 1201, 31, {40, 0, 240, 200}},   {0.6666667f, 250, 250, {0, 20, 320, 160}},
    };
    for (int smooth = 0; smooth < 2; ++smooth) {
        // A noisy map, then one of blobs, so that both sharp and gentle slopes are met.
        const Vision v = vision_of(48, 48, [&](std::uint32_t x, std::uint32_t y) {
            if (smooth == 0) return next(3);
            const std::uint32_t cx = x / 6, cy = y / 5;
            // Gives blobs of 6 x 5 tiles. Tile (7, 11) has cx = 1 and cy = 2: (7 + 6 + 3) % 3 = 1,
            // explored.
            return (cx * 7 + cy * 3 + (cx ^ cy)) % 3;
        });
        for (const Case& c : cases) {
            Framebuffer fb(320, 200);
            for (auto& p : fb.pixels) p = next(0x1000000);
            // The reference takes its frame by value and must run before the call below, which
            // overwrites fb.
            const Framebuffer want = fog_in_floats(fb, 48, 48, v, c.cam_x, c.scale, c.cam_y, c.view);
            render::draw_fog_smooth(fb, 48, 48, &v, 3, c.cam_x, c.scale, c.cam_y, c.view);
            std::size_t differ = 0;
            // Differences are counted instead of comparing the vectors, so a failure prints one
            // number and not 64000 pixels.
            for (std::size_t i = 0; i < fb.pixels.size(); ++i) differ += fb.pixels[i] != want.pixels[i] ? 1 : 0;
            EXPECT_EQ(differ, 0u) << "scale " << c.scale << " camera " << c.cam_x << "," << c.cam_y << " map " << smooth;
            // Guards against an empty agreement, where both frames are simply black.
            EXPECT_NE(fb.pixels, std::vector<std::uint32_t>(fb.pixels.size(), 0)) << c.scale;
        }
    }
}

// Random scales (some far out), cameras and views (also cut by the frame) over random maps, of blocks of
// one state so that long runs of equal cells meet gradients: every pixel equals the float form's.
TEST(Fog, SameAsTheFloatFormAtRandom) {
    std::uint64_t seed = 4242;
    const auto next = [&](std::uint32_t n) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::uint32_t>((seed >> 33) % n);
    };
    for (int k = 0; k < 24; ++k) {
        const std::uint32_t block = 1 + next(8);
        const std::uint32_t salt = next(1000);
        const Vision v = vision_of(40, 40, [&](std::uint32_t x, std::uint32_t y) {
            // 13 and 7 both leave 1 when divided by 3, so the state moves on by one with each
            // block to the right or down, and neighbouring blocks always differ. With block 4 and
            // salt 10, tile (9, 5) gives (26 + 7 + 10) % 3 = 1.
            return ((x / block) * 13 + (y / block) * 7 + salt) % 3;
        });
        // Every sixth view is so far out that one pixel spans several cells.
        const float scale = k % 6 == 5 ? 0.03f + static_cast<float>(next(90)) / 1000.0f
                                       : 0.4f + static_cast<float>(next(2600)) / 1000.0f;
        // Ranges from -200 to 1299 while the map is 40 * 32 = 1280 pixels wide, so a camera can
        // start left of the map or past its right edge.
        const auto cam_x = static_cast<std::int32_t>(next(1500)) - 200;
        const auto cam_y = static_cast<std::int32_t>(next(1500)) - 200;
        // Braces evaluate their values from left to right, which keeps the order of the random
        // draws fixed; ordinary call arguments would not promise that.
        const DdsRect view{static_cast<std::int32_t>(next(60)) - 20, static_cast<std::int32_t>(next(40)) - 15,
                           static_cast<std::int32_t>(100 + next(260)), static_cast<std::int32_t>(60 + next(180))};
        Framebuffer fb(240, 160);
        for (auto& p : fb.pixels) p = next(0x1000000);
        const Framebuffer want = fog_in_floats(fb, 40, 40, v, cam_x, scale, cam_y, view);
        render::draw_fog_smooth(fb, 40, 40, &v, 3, cam_x, scale, cam_y, view);
        std::size_t differ = 0;
        for (std::size_t i = 0; i < fb.pixels.size(); ++i) differ += fb.pixels[i] != want.pixels[i] ? 1 : 0;
        EXPECT_EQ(differ, 0u) << "case " << k << " scale " << scale << " camera " << cam_x << "," << cam_y;
    }
}

TEST(Stretch, TwoToFour) {
    Framebuffer fb(8, 2);
    const std::uint32_t A = 0x000040FF, B = 0x00FF8000;
    for (std::uint32_t y = 0; y < 2; ++y) {
        fb.pixels[y * 8 + 2] = A;
        fb.pixels[y * 8 + 3] = B;
        // A marker left of the span; together with the still zero column 6 it shows that nothing
        // outside columns 2 to 5 is written.
        fb.pixels[y * 8 + 0] = 0x123456;
    }
    render::stretch_columns(fb, 2, 2, 4);
    const auto mix = [](std::uint32_t a, std::uint32_t b, std::uint32_t w) {
        std::uint32_t out = 0;
        for (unsigned sh : {0u, 8u, 16u})
            out |= (((((a >> sh) & 0xFF) * (256 - w) + ((b >> sh) & 0xFF) * w + 128) >> 8) & 0xFF) << sh;
        return out;
    };
    // Output column i samples the source at (i + 0.5) * 2 / 4 - 0.5, that is -0.25, 0.25, 0.75 and
    // 1.25. The outer two clamp to A and B; the inner two mix with weights 64 and 192 of 256.
    for (std::uint32_t y = 0; y < 2; ++y) {
        EXPECT_EQ(fb.pixels[y * 8 + 2], A);
        EXPECT_EQ(fb.pixels[y * 8 + 3], mix(A, B, 64));
        EXPECT_EQ(fb.pixels[y * 8 + 4], mix(A, B, 192));
        EXPECT_EQ(fb.pixels[y * 8 + 5], B);
        EXPECT_EQ(fb.pixels[y * 8 + 0], 0x123456u);
        EXPECT_EQ(fb.pixels[y * 8 + 6], 0u);
    }
    // Pins the helper itself to a literal, so an error in mix can't hide one in the function.
    // Green, for example: (64 * 192 + 128 * 64 + 128) >> 8 = 80 = 0x50.
    EXPECT_EQ(mix(A, B, 64), 0x004050BFu);
}

TEST(Stretch, RefusedSpans) {
    Framebuffer fb(8, 2);
    // Each pixel gets its own value, so any write that moves or blends pixels shows up.
    for (std::uint32_t i = 0; i < 16; ++i) fb.pixels[i] = i;
    const auto before = fb.pixels;
    render::stretch_columns(fb, 6, 2, 4);   // output past the right edge
    render::stretch_columns(fb, -1, 2, 4);
    render::stretch_columns(fb, 0, 0, 4);
    render::stretch_columns(fb, 0, 2, 0);
    EXPECT_EQ(fb.pixels, before);
    // Stretching a frame of many rows on bands touches every row.
    Framebuffer big(100, 300);
    // Each row holds its own number in the single source column. Stretching one column repeats it,
    // so finding y in column 99 proves that this row was processed.
    for (std::uint32_t y = 0; y < 300; ++y) big.pixels[std::size_t{y} * 100] = y;
    render::stretch_columns(big, 0, 1, 100);
    for (std::uint32_t y = 0; y < 300; ++y) EXPECT_EQ(big.pixels[std::size_t{y} * 100 + 99], y) << y;
}

}  // namespace
}  // namespace vornakel

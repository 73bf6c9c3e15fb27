#include <gtest/gtest.h>

#include <limits>

#include "core/rng.hpp"
#include "ui.hpp"

namespace vornakel::ui {
namespace {

std::uint32_t px(const Framebuffer& fb, std::int64_t x, std::int64_t y) {
    return fb.pixels.at(static_cast<std::size_t>(y) * fb.width + static_cast<std::size_t>(x));
}
Framebuffer filled(std::uint32_t w, std::uint32_t h, std::uint32_t colour) {
    Framebuffer fb(w, h);
    std::fill(fb.pixels.begin(), fb.pixels.end(), colour);
    return fb;
}
std::uint32_t grey(std::uint32_t v) { return (v << 16) | (v << 8) | v; }

// A cache from one pixel's two renders at (3, 2) of an 8 x 6 frame.
LayerCache one_pixel(std::uint32_t over_black, std::uint32_t over_white) {
    Framebuffer black(8, 6);
    std::vector<std::uint32_t> white(48, 0xFFFFFF);
    black.pixels[2 * 8 + 3] = over_black;
    white[2 * 8 + 3] = over_white;
    return LayerCache(black, white);
}

TEST(LayerCache, NothingDrawnGivesAnEmptyCache) {
    Framebuffer black(8, 6);
    std::vector<std::uint32_t> white(48, 0xFFFFFF);
    white[5] = 0xAAFFFFFF;  // the top bytes are not looked at
    black.pixels[6] = 0xAA000000;
    const LayerCache c(black, white);
    EXPECT_EQ(c.width, 0);
    EXPECT_TRUE(c.add.empty());
    EXPECT_TRUE(c.mul.empty());
    Framebuffer f = filled(8, 6, 0x123456);
    c.apply(f);
    EXPECT_EQ(f.pixels, filled(8, 6, 0x123456).pixels);
    EXPECT_EQ(LayerCache(Framebuffer(), {}).width, 0);
    EXPECT_EQ(LayerCache(black, std::span(white).first(47)).width, 0);  // renders of different sizes
}

TEST(LayerCache, SpecialPixels) {
    struct Case {
        const char* name;
        std::uint32_t black, white, add, mul, over, applied;
    };
    const Case cases[] = {
        {"opaque red", 0xFF0000, 0xFF0000, 0xFF0000, 0, 0x00FF00, 0xFF0000},
        {"half black veil", 0, 0x7F7F7F, 0, grey(127), grey(255), grey(127)},
        {"half black veil on 200", 0, 0x7F7F7F, 0, grey(127), grey(200), grey(100)},
        {"glow over black", 0x202020, 0xFFFFFF, 0x202020, grey(223), 0, 0x202020},
        {"glow over white", 0x202020, 0xFFFFFF, 0x202020, grey(223), 0xFFFFFF, 0xFFFFFF},
        {"white darker than black", 0x80FF40, 0x40FF80, 0x80FF40, 0x000040, 0xFFFFFF, 0x80FF80},
    };
    for (const Case& c : cases) {
        const LayerCache cache = one_pixel(c.black, c.white);
        ASSERT_EQ(cache.width, 1) << c.name;
        EXPECT_EQ(cache.x, 3);
        EXPECT_EQ(cache.y, 2);
        ASSERT_EQ(cache.add.size(), 1u);
        EXPECT_EQ(cache.add[0], c.add) << c.name;
        EXPECT_EQ(cache.mul[0], c.mul) << c.name;
        Framebuffer f = filled(8, 6, c.over);
        cache.apply(f);
        EXPECT_EQ(px(f, 3, 2), c.applied) << c.name;
        EXPECT_EQ(px(f, 2, 2), c.over);
    }
}

TEST(LayerCache, BoxHoldsUntouchedPixelsAsPassThrough) {
    Framebuffer black(10, 8);
    std::vector<std::uint32_t> white(80, 0xFFFFFF);
    black.pixels[1 * 10 + 2] = 0x400000;
    white[1 * 10 + 2] = 0x40BFBF;
    white[5 * 10 + 6] = 0x000000;  // a black pixel: add 0, factor 0
    const LayerCache c(black, white);
    EXPECT_EQ(c.x, 2);
    EXPECT_EQ(c.y, 1);
    EXPECT_EQ(c.width, 5);
    ASSERT_EQ(c.add.size(), 25u);
    EXPECT_EQ(c.mul[1], 0xFFFFFFu);
    EXPECT_EQ(c.add[1], 0u);
    EXPECT_EQ(c.mul[24], 0u);
    Framebuffer f = filled(10, 8, 0xFF00FF00);  // the top byte of untouched pixels stays
    c.apply(f);
    EXPECT_EQ(px(f, 3, 1), 0xFF00FF00u);
    EXPECT_EQ(px(f, 6, 5), 0u);
    EXPECT_EQ(px(f, 2, 1), 0x40BF00u);  // add 0x400000, factors 0, 0xBF, 0xBF
}

TEST(LayerCache, ClipsToTheFrameAndShortLastRow) {
    LayerCache c;
    c.x = -2;
    c.y = -1;
    c.width = 4;
    c.add.assign(10, 0x000010);  // two full rows of 4 and a last row of 2
    c.mul.assign(10, 0);
    Framebuffer f = filled(5, 5, 0x111111);
    c.apply(f);
    EXPECT_EQ(px(f, 0, 0), 0x10u);
    EXPECT_EQ(px(f, 1, 0), 0x10u);
    EXPECT_EQ(px(f, 2, 0), 0x111111u);
    EXPECT_EQ(px(f, 0, 1), 0x111111u);  // the short last row covers columns -2 and -1 only
    // A smaller frame than the cache was built from takes what fits.
    c.x = 3;
    c.y = 3;
    Framebuffer small = filled(4, 4, 0x111111);
    c.apply(small);
    EXPECT_EQ(px(small, 3, 3), 0x10u);
    EXPECT_EQ(px(small, 2, 3), 0x111111u);
    // Unequal arrays: the shorter one decides the rows.
    c.x = 0;
    c.y = 0;
    c.mul.resize(4);
    Framebuffer f2 = filled(5, 5, 0x111111);
    c.apply(f2);
    EXPECT_EQ(px(f2, 3, 0), 0x10u);
    EXPECT_EQ(px(f2, 0, 1), 0x111111u);
}

// Laying the cache over a frame comes within rounding of drawing the layer over it.
TEST(LayerCache, ApplyMatchesDrawingTheLayer) {
    const auto draw_layer = [](Framebuffer& f) {
        for (std::uint32_t y = 10; y < 40; ++y)
            for (std::uint32_t x = 5; x < 60; ++x) {
                std::uint32_t& p = f.pixels[y * f.width + x];
                p = render::blend(p, 0x3060C0 + x * 0x10101, (x * 7 + y * 3) % 256);
            }
        f.rect(20, 20, 4, 4, 0xFF8800);
    };
    Framebuffer black(64, 48);
    draw_layer(black);
    Framebuffer white = filled(64, 48, 0xFFFFFF);
    draw_layer(white);
    const LayerCache cache(black, white.pixels);
    EXPECT_EQ(cache.x, 5);
    EXPECT_EQ(cache.y, 10);
    EXPECT_EQ(cache.width, 55);
    Lcg rng{99};
    Framebuffer base(64, 48);
    for (auto& p : base.pixels)
        p = rng.next() & 0xFFFFFF;
    Framebuffer direct = base, cached = base;
    draw_layer(direct);
    cache.apply(cached);
    for (std::size_t i = 0; i < base.pixels.size(); ++i)
        for (int s = 0; s <= 16; s += 8) {
            const int a = (direct.pixels[i] >> s) & 0xFF, b = (cached.pixels[i] >> s) & 0xFF;
            ASSERT_LE(std::abs(a - b), 2) << i;
        }
    EXPECT_EQ(cached.pixels[21 * 64 + 21], 0xFF8800u);
    EXPECT_EQ(cached.pixels[0], base.pixels[0]);

    // Row ranges cover exactly their rows: bands in any split give the whole apply.
    for (const std::int64_t cut : {-5, 0, 10, 11, 25, 39, 40, 48, 60}) {
        Framebuffer banded = base;
        cache.apply_rows(banded, std::numeric_limits<std::int64_t>::min(), cut);
        const Framebuffer top = banded;
        for (std::size_t i = 0; i < base.pixels.size(); ++i)
            ASSERT_EQ(top.pixels[i], static_cast<std::int64_t>(i / 64) < cut ? cached.pixels[i] : base.pixels[i])
                << cut << " " << i;
        cache.apply_rows(banded, cut, 48);
        EXPECT_EQ(banded.pixels, cached.pixels) << cut;
    }
}

}  // namespace
}  // namespace vornakel::ui

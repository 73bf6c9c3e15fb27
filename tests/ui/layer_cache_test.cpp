/*
 * Checks LayerCache, which turns two renders of the same drawing, one over black and one over
 * white, into an add and a mul value per pixel of the drawn box, and can then lay that drawing
 * over other frames. Small hand-made cases pin the values, the box and the clipping. Larger ones
 * compare the result with drawing directly, within rounding, and random layers are compared
 * exactly with the one-pixel rule in layer_rule.hpp. Applying by row ranges, or without the runs,
 * must give the same pixels as the whole apply.
 */
#include <gtest/gtest.h>

#include <limits>

#include "core/rng.hpp"
#include "ui.hpp"
#include "layer_rule.hpp"

namespace vornakel::ui {
namespace {

// at() catches an index past the end of the pixels, but an x beyond the width silently reads from
// the next row.
std::uint32_t px(const Framebuffer& fb, std::int64_t x, std::int64_t y) {
    return fb.pixels.at(static_cast<std::size_t>(y) * fb.width + static_cast<std::size_t>(x));
}
Framebuffer filled(std::uint32_t w, std::uint32_t h, std::uint32_t colour) {
    Framebuffer fb(w, h);
    std::fill(fb.pixels.begin(), fb.pixels.end(), colour);
    return fb;
}
// v must be at most 255, or it spills into the next channel.
std::uint32_t grey(std::uint32_t v) { return (v << 16) | (v << 8) | v; }

// A cache from one pixel's two renders at (3, 2) of an 8 x 6 frame.
LayerCache one_pixel(std::uint32_t over_black, std::uint32_t over_white) {
    // All other pixels stay black in one render and white in the other, which counts as not drawn,
    // so the box shrinks to this single pixel.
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
    // Applying an empty cache must leave the frame as it was.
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
    // Per channel, add is the render over black and mul is white minus black, held at 0 when white
    // is darker. The veil has mul 127, so over 200 it gives (127 * 200 + 127) / 255 = 100. In the
    // last case red is 0x40 - 0x80, hence 0, and blue is 0x80 - 0x40 = 0x40.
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
        // Stops here on an empty cache, before the array reads below.
        ASSERT_EQ(cache.width, 1) << c.name;
        EXPECT_EQ(cache.x, 3);
        EXPECT_EQ(cache.y, 2);
        ASSERT_EQ(cache.add.size(), 1u);
        EXPECT_EQ(cache.add[0], c.add) << c.name;
        EXPECT_EQ(cache.mul[0], c.mul) << c.name;
        Framebuffer f = filled(8, 6, c.over);
        cache.apply(f);
        EXPECT_EQ(px(f, 3, 2), c.applied) << c.name;
        // The neighbour lies outside the box and must not change.
        EXPECT_EQ(px(f, 2, 2), c.over);
    }
}

TEST(LayerCache, BoxHoldsUntouchedPixelsAsPassThrough) {
    Framebuffer black(10, 8);
    std::vector<std::uint32_t> white(80, 0xFFFFFF);
    black.pixels[1 * 10 + 2] = 0x400000;
    white[1 * 10 + 2] = 0x40BFBF;
    white[5 * 10 + 6] = 0x000000;  // a black pixel: add 0, factor 0
    // The two drawn pixels, (2, 1) and (6, 5), span columns 2 to 6 and rows 1 to 5, so the box is
    // 5 x 5 with 25 cells. Cell 1 is the untouched (3, 1) and cell 24 is (6, 5).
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
    // A drawn pixel loses its top byte, while the untouched one above keeps it.
    EXPECT_EQ(px(f, 6, 5), 0u);
    EXPECT_EQ(px(f, 2, 1), 0x40BF00u);  // add 0x400000, factors 0, 0xBF, 0xBF
}

TEST(LayerCache, ClipsToTheFrameAndShortLastRow) {
    // Filled by hand rather than from renders, so apply has to cope with offsets and array lengths
    // that the constructor would not give here.
    LayerCache c;
    c.x = -2;
    c.y = -1;
    c.width = 4;
    c.add.assign(10, 0x000010);  // two full rows of 4 and a last row of 2
    c.mul.assign(10, 0);
    Framebuffer f = filled(5, 5, 0x111111);
    c.apply(f);
    // Cache row 0 lies above the frame. Row 1 lands on frame row 0, where its columns -2 and -1
    // are cut off and only columns 0 and 1 get drawn.
    EXPECT_EQ(px(f, 0, 0), 0x10u);
    EXPECT_EQ(px(f, 1, 0), 0x10u);
    EXPECT_EQ(px(f, 2, 0), 0x111111u);
    EXPECT_EQ(px(f, 0, 1), 0x111111u);  // the short last row covers columns -2 and -1 only
    // A smaller frame than the cache was built from takes what fits.
    c.x = 3;
    c.y = 3;
    Framebuffer small = filled(4, 4, 0x111111);
    c.apply(small);
    // Only the cache's first cell still falls inside the 4 x 4 frame.
    EXPECT_EQ(px(small, 3, 3), 0x10u);
    EXPECT_EQ(px(small, 2, 3), 0x111111u);
    // Unequal arrays: the shorter one decides the rows.
    c.x = 0;
    c.y = 0;
    // With 4 factors against 10 add values, only the first row of 4 cells counts.
    c.mul.resize(4);
    Framebuffer f2 = filled(5, 5, 0x111111);
    c.apply(f2);
    EXPECT_EQ(px(f2, 3, 0), 0x10u);
    EXPECT_EQ(px(f2, 0, 1), 0x111111u);
}

// Laying the cache over a frame comes within rounding of drawing the layer over it.
TEST(LayerCache, ApplyMatchesDrawingTheLayer) {
    // The colour adds x to each channel; at x = 59 the lowest reaches 0xC0 + 59 = 251, so nothing
    // carries into the next one. The alpha runs through many values, and the opaque block drawn
    // last gives pixels that must come out exact.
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
            // The two renders are already rounded to 8 bits when the cache is built, and apply
            // rounds again, so each channel may differ from the direct drawing by up to 2.
            const int a = (direct.pixels[i] >> s) & 0xFF, b = (cached.pixels[i] >> s) & 0xFF;
            ASSERT_LE(std::abs(a - b), 2) << i;
        }
    EXPECT_EQ(cached.pixels[21 * 64 + 21], 0xFF8800u);
    EXPECT_EQ(cached.pixels[0], base.pixels[0]);

    // Row ranges cover exactly their rows: bands in any split give the whole apply.
    for (const std::int64_t cut : {-5, 0, 10, 11, 25, 39, 40, 48, 60}) {
        Framebuffer banded = base;
        // The end row is not part of the range: row cut belongs to the second call. The cuts
        // include both edges of the box, rows 10 and 40, and values outside the frame.
        cache.apply_rows(banded, std::numeric_limits<std::int64_t>::min(), cut);
        const Framebuffer top = banded;
        for (std::size_t i = 0; i < base.pixels.size(); ++i)
            ASSERT_EQ(top.pixels[i], static_cast<std::int64_t>(i / 64) < cut ? cached.pixels[i] : base.pixels[i])
                << cut << " " << i;
        // For a cut of 60 this range ends before it starts and must draw nothing. A row covered by
        // both calls would be multiplied twice and show up as a difference.
        cache.apply_rows(banded, cut, 48);
        EXPECT_EQ(banded.pixels, cached.pixels) << cut;
    }
}

// The cache laid over a frame pixel by pixel from its arrays alone.
void apply_reference(const LayerCache& c, Framebuffer& f) {
    // The shorter array decides, as in apply. The width must not be 0, since it divides the index
    // below.
    const std::size_t cells = std::min(c.add.size(), c.mul.size());
    for (std::size_t i = 0; i < cells; ++i) {
        // Cell 7 of a cache 4 wide at (-2, -1) is column 3 of row 1, so it lands on (1, 0).
        const std::int64_t fx = c.x + static_cast<std::int64_t>(i % c.width), fy = c.y + static_cast<std::int64_t>(i / c.width);
        if (fx < 0 || fy < 0 || fx >= f.width || fy >= f.height)
            continue;
        std::uint32_t& p = f.pixels[static_cast<std::size_t>(fy) * f.width + static_cast<std::size_t>(fx)];
        p = test::layer_rule(c.add[i], c.mul[i], p);
    }
}

// Random layers (opaque blocks, veils, noise of every alpha, holes) laid over frames of other
// sizes at offsets off every edge, whole, in row ranges and without their runs: every pixel is
// the plain rule's. The large cases run in bands.
TEST(LayerCache, RandomLayersMatchThePlainRuleAtEveryPixel) {
    Lcg rng{4242};
    // Both ends are included, so hi must not be below lo. The generator has a fixed seed, so the
    // iteration number in a failure message is enough to find the case again.
    const auto uniform = [&](std::int64_t lo, std::int64_t hi) {
        return lo + static_cast<std::int64_t>(rng.next() % static_cast<std::uint32_t>(hi - lo + 1));
    };
    for (int iter = 0; iter < 40; ++iter) {
        const bool large = iter % 4 == 0;
        const auto w = static_cast<std::uint32_t>(large ? uniform(500, 900) : uniform(1, 90));
        const auto h = static_cast<std::uint32_t>(large ? uniform(300, 600) : uniform(1, 70));
        struct Shape {
            std::int32_t x, y, w, h;
            std::uint32_t colour, alpha;
            int kind;
        };
        // With no shapes nothing is drawn, the cache is empty and the iteration is skipped further
        // down.
        std::vector<Shape> shapes(static_cast<std::size_t>(uniform(0, 8)));
        // Braced values are evaluated from left to right, so the order of the random draws is
        // fixed.
        for (Shape& sh : shapes)
            sh = {static_cast<std::int32_t>(uniform(-20, w)), static_cast<std::int32_t>(uniform(-20, h)),
                  static_cast<std::int32_t>(uniform(1, w)), static_cast<std::int32_t>(uniform(1, h)),
                  rng.next() & 0xFFFFFF, rng.next() & 0xFF, static_cast<int>(rng.next() % 3)};
        const std::uint64_t noise_seed = rng.next();
        const auto draw = [&](Framebuffer& f) {
            // Restarted from the same seed on every call, so the black and the white render get
            // the same alphas. Taking them from rng would give two different drawings, and the
            // cache would mean nothing.
            Lcg noise{noise_seed};
            for (const Shape& sh : shapes) {
                if (sh.kind == 0)
                    f.rect(sh.x, sh.y, sh.w, sh.h, sh.colour);
                else if (sh.kind == 1)
                    fill_alpha_rect(f, sh.x, sh.y, sh.w, sh.h, sh.alpha);
                else
                    for (std::int64_t py = std::max(sh.y, 0); py < std::min<std::int64_t>(sh.y + sh.h, f.height); ++py)
                        for (std::int64_t px = std::max(sh.x, 0); px < std::min<std::int64_t>(sh.x + sh.w, f.width); ++px) {
                            std::uint32_t& p = f.pixels[static_cast<std::size_t>(py) * f.width + static_cast<std::size_t>(px)];
                            const std::uint32_t n = noise.next();
                            // Alphas of 0 and 255 often, so short runs of kept and covered pixels appear.
                            const std::uint32_t a = n % 4 == 0 ? 0 : n % 4 == 1 ? 255 : (n >> 8) & 0xFF;
                            p = render::blend(p, sh.colour, a);
                        }
            }
        };
        Framebuffer black(w, h);
        draw(black);
        Framebuffer white = filled(w, h, 0xFFFFFF);
        draw(white);
        LayerCache cache(black, white.pixels);
        // Also guards the divisions by the width below and in apply_reference.
        if (cache.width == 0)
            continue;
        // One entry more than the box has rows.
        ASSERT_EQ(cache.row_runs.size(), cache.add.size() / static_cast<std::size_t>(cache.width) + 1);
        // A frame larger or smaller than the renders, the cache moved off its edges.
        const auto fw = static_cast<std::uint32_t>(large ? uniform(400, 1000) : uniform(1, 100));
        const auto fh = static_cast<std::uint32_t>(large ? uniform(250, 700) : uniform(1, 80));
        // The range runs from wholly off the left edge to wholly off the right one, so some cases
        // may draw nothing at all.
        cache.x = static_cast<std::int32_t>(uniform(-cache.width, fw));
        cache.y = static_cast<std::int32_t>(uniform(-static_cast<std::int64_t>(h), fh));
        Framebuffer base(fw, fh);
        // Not masked to 24 bits, so the comparison also covers the top byte, which kept pixels
        // hold on to and drawn ones lose.
        for (auto& p : base.pixels)
            p = rng.next();
        Framebuffer want = base;
        apply_reference(cache, want);
        Framebuffer got = base;
        cache.apply(got);
        ASSERT_EQ(got.pixels, want.pixels) << "iter " << iter << " box " << cache.width << " at " << cache.x << ","
                                           << cache.y << " frame " << fw << "x" << fh;
        // May fall above or below the frame, which leaves one of the two bands empty.
        const auto cut = uniform(-5, fh + 5);
        Framebuffer banded = base;
        // The lower band goes first here; the order does not matter because the bands share no
        // row.
        cache.apply_rows(banded, cut, std::numeric_limits<std::int64_t>::max());
        cache.apply_rows(banded, std::numeric_limits<std::int64_t>::min(), cut);
        ASSERT_EQ(banded.pixels, want.pixels) << "iter " << iter << " cut " << cut;
        // Without its runs the cache has only add and mul to work from, and the pixels must still
        // be the same.
        LayerCache plain = cache;
        plain.runs.clear();
        plain.row_runs.clear();
        Framebuffer mixed = base;
        plain.apply(mixed);
        ASSERT_EQ(mixed.pixels, want.pixels) << "iter " << iter << " without runs";
    }
}

}  // namespace
}  // namespace vornakel::ui

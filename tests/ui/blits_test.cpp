/*
 * Draws small pictures, polygons and boxed frames into framebuffers and compares single pixels or
 * whole buffers with values worked out by hand or by a formula in the test. Frames usually start
 * from one known colour, so a pixel just outside the target shows whether a draw wrote too far.
 * The picture tests cover plain copies, faded posters, tinted silhouettes and the gold overlay
 * with its sampling filters; the later ones cover polygon coverage and the centred game area. The
 * test that sets environment variables has to do so before the first read of the settings, because
 * later changes are ignored.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ui.hpp"

namespace vornakel::ui {
namespace {

// Appends bytes one at a time (GCC 12 misreads a range insert of a short list).
void append(std::vector<std::uint8_t>& v, std::initializer_list<std::uint8_t> bytes) {
    for (std::uint8_t b : bytes)
        v.push_back(b);
}

// at() throws for an index past the end of the buffer, but an x beyond the width lands in a later
// row without any error.
std::uint32_t px(const Framebuffer& fb, std::int64_t x, std::int64_t y) {
    return fb.pixels.at(static_cast<std::size_t>(y) * fb.width + static_cast<std::size_t>(x));
}
// The fill colour acts as a marker: a pixel that still holds it was not drawn on.
Framebuffer filled(std::uint32_t w, std::uint32_t h, std::uint32_t colour) {
    Framebuffer fb(w, h);
    std::fill(fb.pixels.begin(), fb.pixels.end(), colour);
    return fb;
}
// v must be below 256, or it spills into the next channel.
std::uint32_t grey(std::uint32_t v) { return (v << 16) | (v << 8) | v; }
// Gives n pixels of four bytes each, in the order red, green, blue, alpha.
std::vector<std::uint8_t> rgba_fill(std::uint32_t n, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    std::vector<std::uint8_t> v;
    for (std::uint32_t i = 0; i < n; ++i)
        append(v, {r, g, b, a});
    return v;
}

// The source has three bytes per pixel and no alpha. Each source pixel becomes a 2 x 2 block:
// target pixel (3, 2) maps to index (2 / 2) * 2 + 3 / 2 = 3, the colour 0x0A0B0C.
TEST(BlitOpaque, TwoByTwoIntoFourByFourMakesBlocks) {
    const std::vector<std::uint8_t> bytes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    Framebuffer fb = filled(6, 6, 0xFFFFFF);
    blit_opaque({bytes, 2, 2}, fb, 1, 1, 4, 4);
    const std::uint32_t c[4] = {0x010203, 0x040506, 0x070809, 0x0A0B0C};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(px(fb, 1 + x, 1 + y), c[(y / 2) * 2 + x / 2]) << x << "," << y;
    // The target covers 1 to 4 on both axes, so these two corners lie one pixel outside it.
    EXPECT_EQ(px(fb, 0, 0), 0xFFFFFFu);
    EXPECT_EQ(px(fb, 5, 5), 0xFFFFFFu);
}

// A picture with too few bytes, no columns, or a target with no width must be skipped whole, with
// no partial rows written.
TEST(BlitOpaque, ShortOrEmptyPicturesDrawNothing) {
    const std::vector<std::uint8_t> bytes(11, 0x80);
    Framebuffer fb = filled(6, 6, 0x123456);
    const auto before = fb.pixels;
    blit_opaque({bytes, 2, 2}, fb, 0, 0, 4, 4);  // 11 bytes for 12
    blit_opaque({bytes, 0, 2}, fb, 0, 0, 4, 4);
    blit_opaque({bytes, 1, 1}, fb, 0, 0, 0, 4);
    EXPECT_EQ(fb.pixels, before);
    // The target spans -2 to 1 on both axes, so (1, 1) is the last pixel covered and (2, 2) the
    // first one left alone.
    blit_opaque({bytes, 1, 1}, fb, -2, -2, 4, 4);  // clipped
    EXPECT_EQ(px(fb, 1, 1), 0x808080u);
    EXPECT_EQ(px(fb, 2, 2), 0x123456u);
}

// Fade runs backwards from opacity: 1 hides the poster and 0 shows it in full. The rectangle is
// position and size, so {1, 1, 7, 7} covers pixels 1 to 7 and (8, 8) is outside.
TEST(Poster, FadeOneLeavesTheFrameAndFadeZeroWritesWhite) {
    const auto white = rgba_fill(9, 255, 255, 255, 255);
    Framebuffer fb = filled(10, 10, 0x203040);
    const auto before = fb.pixels;
    draw_poster_rgba_additive(fb, {white, 3, 3}, {1, 1, 7, 7}, false, 1.0f);
    EXPECT_EQ(fb.pixels, before);
    draw_poster_rgba_additive(fb, {white, 3, 3}, {1, 1, 7, 7}, false, 0.0f);
    EXPECT_EQ(px(fb, 1, 1), 0xFFFFFFu);
    EXPECT_EQ(px(fb, 7, 7), 0xFFFFFFu);
    EXPECT_EQ(px(fb, 8, 8), 0x203040u);
}

TEST(Poster, AdditiveSaturates) {
    const auto grey80 = rgba_fill(4, 0x80, 0x80, 0x80, 255);
    Framebuffer fb = filled(4, 4, 0xC0C0C0);
    // 0xC0 + 0x80 is 0x140, which has to stop at 0xFF and not carry into the next channel.
    draw_poster_rgba_additive(fb, {grey80, 2, 2}, {0, 0, 4, 4}, true, 0.0f);
    EXPECT_EQ(px(fb, 2, 2), 0xFFFFFFu);
    // Dimmed: S = (255 * 64 + 127) / 255 = 64, adds 0x80 * 64 / 255 = 32.
    Framebuffer dim = filled(4, 4, 0x101010);
    // A fade of 0.75 takes about 191 of 255 away, which leaves the 64 used above.
    draw_poster_rgba_additive(dim, {grey80, 2, 2}, {0, 0, 4, 4}, true, 0.75f);
    EXPECT_EQ(px(dim, 1, 1), grey(0x10 + 32));
}

// With one source pixel all four bilinear taps read the same texel, so no blending with a
// neighbour can change the colour. The rectangle starts at column -3 and is 15 wide, so it ends
// after column 11; rows 2 to 6 are covered.
TEST(Poster, OnePixelPictureFillsWithItsColour) {
    const auto one = rgba_fill(1, 0x12, 0x34, 0x56, 255);
    Framebuffer fb(20, 10);
    draw_poster_rgba_additive(fb, {one, 1, 1}, {-3, 2, 15, 5}, false, 0.0f);
    for (int y = 2; y < 7; ++y)
        for (int x = 0; x < 12; ++x)
            ASSERT_EQ(px(fb, x, y), 0x123456u) << x << "," << y;
    EXPECT_EQ(px(fb, 12, 3), 0u);
    EXPECT_EQ(px(fb, 3, 1), 0u);
}

TEST(Poster, BilinearMatchesTheFourTapFormula) {
    // A 3 x 2 picture with distinct channels, drawn at 7 x 5, against the formula done per pixel.
    std::vector<std::uint8_t> pic;
    // Pixel 2 has alpha 0 and the others range from 60 to 210, so the interpolated alpha varies
    // across the frame.
    for (int i = 0; i < 6; ++i)
        append(pic, {static_cast<std::uint8_t>(i * 40), static_cast<std::uint8_t>(250 - i * 30),
                               static_cast<std::uint8_t>(i * 11), static_cast<std::uint8_t>(i == 2 ? 0 : 60 + i * 30)});
    for (bool additive : {false, true}) {
        Framebuffer fb = filled(7, 5, 0x405060);
        draw_poster_rgba_additive(fb, {pic, 3, 2}, {0, 0, 7, 5}, additive, 0.25f);
        // Maps the centre of target pixel j to a source position, then splits it into two
        // neighbours and a weight in 256ths. With src 3 and dst 7, j = 2 gives s = 0.571, so the
        // taps are 0 and 1 with f = 146, while j = 0 falls below zero and is clamped to texel 0.
        const auto tap = [](int j, int src, int dst, int& i0, int& i1, int& f) {
            const float s = std::clamp((j + 0.5f) * src / dst - 0.5f, 0.0f, float(src - 1));
            i0 = int(std::floor(s));
            // At the last texel both taps are the same one, which keeps the read inside the row.
            i1 = std::min(i0 + 1, src - 1);
            f = std::min(int(std::round((s - i0) * 256)), 256);
        };
        // 0.25 * 255 is 63.75, rounded to 64, so 191 of 255 remains.
        const std::uint32_t keep = 255 - 64;
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x) {
                int x0, x1, fx, y0, y1, fy;
                tap(x, 3, 7, x0, x1, fx);
                tap(y, 2, 5, y0, y1, fy);
                std::uint32_t v[4];
                for (int c = 0; c < 4; ++c) {
                    const auto p = [&](int sx, int sy) { return std::uint32_t(pic[(sy * 3 + sx) * 4 + c]); };
                    // The four weights add up to 65536, so adding 32768 before the shift rounds to
                    // nearest. The largest sum still fits in 32 bits.
                    v[c] = ((p(x0, y0) * (256 - fx) + p(x1, y0) * fx) * (256 - fy) +
                            (p(x0, y1) * (256 - fx) + p(x1, y1) * fx) * fy + 32768) >> 16;
                }
                std::uint32_t want = 0x405060;
                // Where the interpolated alpha is 0, the frame colour is expected unchanged.
                if (v[3] != 0) {
                    // Alpha and fade combine into one strength: an alpha of 60 gives (60 * 191 +
                    // 127) / 255 = 45.
                    const std::uint32_t S = (v[3] * keep + 127) / 255;
                    want = 0;
                    for (int c = 0; c < 3; ++c) {
                        const std::uint32_t d = (0x405060u >> (16 - 8 * c)) & 0xFF;
                        // The two modes round differently. Additive truncates the scaled colour
                        // and caps the sum at 255, while the normal blend adds 127 to round to
                        // nearest; an exact comparison needs both as they are.
                        const std::uint32_t o = additive ? std::min(d + v[c] * S / 255, 255u) : (d * (255 - S) + v[c] * S + 127) / 255;
                        want |= o << (16 - 8 * c);
                    }
                }
                EXPECT_EQ(px(fb, x, y), want) << additive << " " << x << "," << y;
            }
    }
}

// The picture's grey acts as a strength, doubled and capped: 0x80 already gives the full tint, and
// 0x28 gives 80 of 255. The tint channels are then scaled and truncated, so 252 * 80 / 255 = 79
// and 76 * 80 / 255 = 23.
TEST(DrawTinted, SilhouetteScalesTheTint) {
    const std::vector<std::uint32_t> img = {0xFF808080, 0xFF282828, 0x00FFFFFF, 0x80FFFFFF};
    Framebuffer fb = filled(4, 1, 0x000000);
    draw_tinted(fb, {img, 4, 1}, {0, 0, 4, 1}, 0xFCFC4C);
    EXPECT_EQ(px(fb, 0, 0), 0xFCFC4Cu);
    EXPECT_EQ(px(fb, 1, 0), (79u << 16) | (79u << 8) | 23u);  // k = 80 / 255
    EXPECT_EQ(px(fb, 2, 0), 0u);                              // transparent
    // White gives the full tint, and the picture's alpha of 0x80 then blends it over black.
    EXPECT_EQ(px(fb, 3, 0), render::blend(0, 0xFCFC4C, 0x80));
    // Scaled down: sy, sx pick the texel under each destination centre.
    Framebuffer small(2, 1);
    // Four texels go into two pixels: the centres 0.5 and 1.5 scale to 1 and 3, so texels 1 and 3
    // are read and the others are skipped, not averaged.
    draw_tinted(small, {img, 4, 1}, {0, 0, 2, 1}, 0xFFFFFF);
    EXPECT_EQ(px(small, 0, 0), (80u << 16) | (80u << 8) | 80u);  // texel 1
    EXPECT_EQ(px(small, 1, 0), render::blend(0, 0xFFFFFF, 0x80));
}

// Each setting falls back to its own default when it is null or unusable, so one bad value does
// not spoil the rest.
TEST(IconSampling, ParsesTheSettings) {
    const IconSampling d = IconSampling::from_values(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(d.offset_x, 0.4f);
    EXPECT_EQ(d.offset_y, 0.35f);
    EXPECT_EQ(d.filter, IconSampling::Filter::bilinear);
    EXPECT_EQ(d.tent_radius, 1.5f);
    const IconSampling s = IconSampling::from_values("0.25", "-1", "bic", "2.5");
    EXPECT_EQ(s.offset_x, 0.25f);
    EXPECT_EQ(s.offset_y, -1.0f);
    EXPECT_EQ(s.filter, IconSampling::Filter::bicubic);
    EXPECT_EQ(s.tent_radius, 2.5f);
    // Text such as "abc" and the word "nan" leave the default offsets, and the filter name is
    // matched with its case, so "Tent" is not the tent filter.
    const IconSampling bad = IconSampling::from_values("abc", "nan", "Tent", "1.5x");
    EXPECT_EQ(bad.offset_x, 0.4f);
    EXPECT_EQ(bad.offset_y, 0.35f);
    EXPECT_EQ(bad.filter, IconSampling::Filter::bilinear);
    EXPECT_EQ(bad.tent_radius, 1.5f);
    EXPECT_EQ(IconSampling::from_values("", "", "tent", "").filter, IconSampling::Filter::tent);
    // A trailing space is enough to miss the name, which leaves the bilinear filter.
    EXPECT_EQ(IconSampling::from_values("", "", "bic ", "").filter, IconSampling::Filter::bilinear);
}

// The overlay is yellow with no blue. A dark channel is doubled where the overlay is full and
// becomes 0 where it is empty, so grey 100 turns into 200, 200, 0.
TEST(BlitTintedRgba, GoldOverlayOverBlack) {
    const IconSampling def = IconSampling::from_values(nullptr, nullptr, nullptr, nullptr);
    const auto g100 = rgba_fill(16, 100, 100, 100, 255);
    Framebuffer fb(6, 6);
    blit_tinted_rgba({g100, 4, 4}, fb, 1, 1, 4, 4, def);
    EXPECT_EQ(px(fb, 2, 2), (200u << 16) | (200u << 8));
    EXPECT_EQ(px(fb, 0, 0), 0u);

    const auto clear = rgba_fill(16, 255, 255, 255, 0);
    Framebuffer black(4, 4);
    // The icon's own colour is white, but with alpha 0 it must not show: black under it stays
    // black.
    blit_tinted_rgba({clear, 4, 4}, black, 0, 0, 4, 4, def);
    EXPECT_EQ(black.pixels, Framebuffer(4, 4).pixels);
    // Every pixel is rewritten: a clear icon over grey 128 still gets the overlay.
    Framebuffer mid = filled(4, 4, 0x808080);
    blit_tinted_rgba({clear, 4, 4}, mid, 0, 0, 4, 4, def);
    // This matches the usual overlay formula for values above half, 255 - 2 * (255 - v) * (255 -
    // t) / 255: for v = 128, t = 255 gives 255 and t = 0 gives 255 - 254 = 1.
    EXPECT_EQ(px(mid, 1, 1), 0xFFFF01u);
}

TEST(BlitTintedRgba, BicubicSamplesAtTheOffsetColumn) {
    // A horizontal ramp: cubic convolution reproduces it, so column j reads the ramp at j + 0.4.
    std::vector<std::uint8_t> pic;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 8; ++x) {
            // The ramp ends at 94, so the overlay stays in its doubling half and red can be
            // compared with twice the ramp.
            const auto v = static_cast<std::uint8_t>(10 + 12 * x);
            append(pic, {v, v, v, 255});
        }
    const IconSampling bic = IconSampling::from_values("0.4", "0", "bic", nullptr);
    Framebuffer fb(8, 3);
    blit_tinted_rgba({pic, 8, 3}, fb, 0, 0, 8, 3, bic);
    // Columns 1 to 5 keep all four cubic taps inside the eight-pixel row. Column 0 and columns
    // from 6 on would have taps repeated at an edge, which bends the ramp.
    for (int j = 1; j <= 5; ++j) {
        const float v = 10 + 12 * (j + 0.4f);
        const auto want = static_cast<std::int32_t>(std::round(2 * v));
        // Column 2 samples 10 + 12 * 2.4 = 38.8, doubled to 77.6, so 78 is wanted. The tolerance
        // of 1 allows for rounding before the doubling as well as after it.
        EXPECT_NEAR(static_cast<std::int32_t>(px(fb, j, 1) >> 16), want, 1) << j;
        EXPECT_EQ(px(fb, j, 1) & 0xFF, 0u);
    }
    // The last column's sample clamps to x = 7.
    EXPECT_EQ(px(fb, 7, 1) >> 16, 2u * (10 + 12 * 7));
}

// Filter weights must add up to one everywhere, including at the borders where taps run off the
// picture. Otherwise some of the 81 pixels would differ from 60 doubled to 120.
TEST(BlitTintedRgba, TentAndBilinearOfAFlatPictureKeepItsColour) {
    const auto flat = rgba_fill(25, 60, 60, 60, 255);
    for (const char* f : {"tent", "lin"}) {
        Framebuffer fb(9, 9);
        blit_tinted_rgba({flat, 5, 5}, fb, 0, 0, 9, 9, IconSampling::from_values(nullptr, nullptr, f, nullptr));
        for (auto p : fb.pixels)
            ASSERT_EQ(p, (120u << 16) | (120u << 8)) << f;
    }
}

TEST(AaPolygons, EvenOddAndCoverage) {
    const std::vector<PointF> tri = {{2, 2}, {18, 2}, {2, 18}};
    Framebuffer same(20, 20);
    // The same triangle passed twice covers every point an even number of times, so nothing is
    // filled.
    aa_polygons(same, tri, tri, 0xE40000);
    EXPECT_EQ(same.pixels, Framebuffer(20, 20).pixels);

    Framebuffer fb(40, 20);
    const std::vector<PointF> other = {{22, 2}, {38, 2}, {22, 18}};
    // Separate triangles are both filled, because each point lies in at most one of them. (20, 4)
    // is in the gap between them, and (16, 16) is beyond the first one's slanted side.
    aa_polygons(fb, tri, other, 0xFF0000);
    EXPECT_EQ(px(fb, 4, 4), 0xFF0000u);
    EXPECT_EQ(px(fb, 24, 4), 0xFF0000u);
    EXPECT_EQ(px(fb, 20, 4), 0u);
    EXPECT_EQ(px(fb, 16, 16), 0u);
    // On the hypotenuse: partly covered.
    const std::uint32_t edge = px(fb, 10, 9);  // samples with x + y from 19.25 to 20.75
    // The slanted side is the line x + y = 20, which splits these samples, so the pixel must be
    // neither black nor full red. Green and blue stay 0.
    EXPECT_NE(edge, 0u);
    EXPECT_NE(edge, 0xFF0000u);
    EXPECT_EQ(edge & 0xFFFF, 0u);
}

TEST(AaPolygons, NanPointsAreLeftOut) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<PointF> tri = {{2, 2}, {18, 2}, {2, 18}};
    // One NaN coordinate is enough to drop a point. Without the two bad points the list is the
    // same triangle as tri, in the same order.
    const std::vector<PointF> with_nan = {{2, 2}, {nan, 5}, {18, 2}, {2, 18}, {3, nan}};
    Framebuffer a(20, 20), b(20, 20);
    aa_polygons(a, tri, {}, 0xFF0000);
    aa_polygons(b, with_nan, {}, 0xFF0000);
    EXPECT_EQ(a.pixels, b.pixels);
    Framebuffer none(20, 20);
    const std::vector<PointF> all_nan = {{nan, nan}, {nan, 1}};
    // Lists that are empty, or become empty once the NaN points are dropped, must draw nothing.
    aa_polygons(none, all_nan, all_nan, 0xFF0000);
    aa_polygons(none, {}, {}, 0xFF0000);
    EXPECT_EQ(none.pixels, Framebuffer(20, 20).pixels);
}

TEST(DrawInBox, SixteenByNineFrameDrawsDirectly) {
    Framebuffer fb(1920, 1080);
    std::optional<Framebuffer> cache;
    const Framebuffer* seen = nullptr;
    // Keeping the address shows that the callback gets the frame itself and not a copy, and the
    // cache must then stay empty.
    draw_in_box(fb, cache, false, [&](Framebuffer& f) {
        seen = &f;
        f.pixels[0] = 7;
    });
    EXPECT_EQ(seen, &fb);
    EXPECT_EQ(fb.pixels[0], 7u);
    EXPECT_FALSE(cache.has_value());
}

// At height 1080 the 16:9 area is 1920 wide, which leaves (2560 - 1920) / 2 = 320 columns on each
// side. The game area is therefore columns 320 to 2239, and the side columns keep what the frame
// held before.
TEST(DrawInBox, WideFrameCentresTheGameArea) {
    Framebuffer fb = filled(2560, 1080, 0x111111);
    std::optional<Framebuffer> cache;
    int calls = 0;
    const auto draw = [&](Framebuffer& f) {
        EXPECT_EQ(f.width, 1920u);
        EXPECT_EQ(f.height, 1080u);
        // The first call paints the whole frame and the second only checks it. Pixel 5 is checked
        // because pixel 0 is overwritten on both calls. A draw callback must therefore paint all
        // it needs, as old contents remain.
        if (calls++ == 0)
            std::fill(f.pixels.begin(), f.pixels.end(), 0xABCDEF);
        else
            EXPECT_EQ(f.pixels[5], 0xABCDEFu);  // reused, not cleared
        f.pixels[0] = 0x010101;
    };
    draw_in_box(fb, cache, false, draw);
    ASSERT_TRUE(cache.has_value());
    const std::uint32_t* kept = cache->pixels.data();
    EXPECT_EQ(px(fb, 319, 500), 0x111111u);
    EXPECT_EQ(px(fb, 320, 0), 0x010101u);
    EXPECT_EQ(px(fb, 321, 0), 0xABCDEFu);
    EXPECT_EQ(px(fb, 2239, 1079), 0xABCDEFu);
    EXPECT_EQ(px(fb, 2240, 1079), 0x111111u);
    // The size is unchanged, so the same pixel storage must be used again.
    draw_in_box(fb, cache, false, draw);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(cache->pixels.data(), kept);

    // Pillarbox: 1920 x 1080 has a 1440-column game area from column 240.
    Framebuffer pb = filled(1920, 1080, 0x222222);
    // With the flag set the area is 4:3: 1080 * 4 / 3 = 1440 columns, starting at (1920 - 1440) /
    // 2 = 240. The cache from the wide frame has the wrong width and must be replaced.
    draw_in_box(pb, cache, true, [](Framebuffer& f) {
        EXPECT_EQ(f.width, 1440u);
        std::fill(f.pixels.begin(), f.pixels.end(), 0x00FF00);
    });
    EXPECT_EQ(px(pb, 239, 10), 0x222222u);
    EXPECT_EQ(px(pb, 240, 10), 0x00FF00u);
    EXPECT_EQ(px(pb, 1679, 10), 0x00FF00u);
    EXPECT_EQ(px(pb, 1680, 10), 0x222222u);
    EXPECT_EQ(cache->width, 1440u);
}

TEST(DrawInBox, FramesWithoutRowsOrColumns) {
    std::optional<Framebuffer> cache;
    Framebuffer no_cols(0, 5);
    // The callback fills whatever it is given, so the test holds whether or not it is called.
    draw_in_box(no_cols, cache, false, [](Framebuffer& f) { std::fill(f.pixels.begin(), f.pixels.end(), 1u); });
    EXPECT_TRUE(no_cols.pixels.empty());
    Framebuffer no_rows(10, 0);
    int calls = 0;
    // The callback still runs, on an area raised to one row, so it does not have to cope with a
    // height of 0. There is no row in the frame to copy the result to.
    draw_in_box(no_rows, cache, false, [&](Framebuffer& f) {
        ++calls;
        EXPECT_EQ(f.height, 1u);
        EXPECT_EQ(f.width, 2u);  // round(1 * 16 / 9)
    });
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace vornakel::ui

namespace vornakel::ui {
namespace {

// The only test of this binary that reads the environment's settings: they are read once.
TEST(IconSampling, EnvironmentIsReadOnce) {
    setenv("VK_CMD_OFFX", "0.125", 1);
    setenv("VK_CMD_FILTER", "tent", 1);
    // Cleared so that values from the caller's shell cannot replace the defaults checked below.
    unsetenv("VK_CMD_OFFY");
    unsetenv("VK_TENT_R");
    // This first call fixes the settings for the rest of the process, so the variables must be set
    // before it.
    const IconSampling& s = IconSampling::from_env();
    EXPECT_EQ(s.offset_x, 0.125f);
    EXPECT_EQ(s.offset_y, 0.35f);
    EXPECT_EQ(s.filter, IconSampling::Filter::tent);
    setenv("VK_CMD_OFFX", "0.5", 1);
    EXPECT_EQ(IconSampling::from_env().offset_x, 0.125f);
    // The plain form samples with them.
    std::vector<std::uint8_t> pic;
    // Red changes from pixel to pixel, so a different offset or filter would show in the result; a
    // flat picture would hide it.
    for (int i = 0; i < 16; ++i)
        append(pic, {static_cast<std::uint8_t>(i * 15), 40, 200, 255});
    Framebuffer a(8, 8), b(8, 8);
    blit_tinted_rgba({pic, 4, 4}, a, 0, 0, 8, 8);
    blit_tinted_rgba({pic, 4, 4}, b, 0, 0, 8, 8, s);
    EXPECT_EQ(a.pixels, b.pixels);
    // This clears the variables but not the settings already read, which stay as they are.
    unsetenv("VK_CMD_OFFX");
    unsetenv("VK_CMD_FILTER");
}

}  // namespace
}  // namespace vornakel::ui

/*
 * Paints into small framebuffers with the shape functions of ui.hpp and checks single pixels,
 * whole frames or a slow reference built pixel by pixel. The plain fills and bands are judged at
 * the pixel centre by a distance that is negative inside, the rim at sub-pixel columns, and the
 * soft box by a fade across its outline. corner_distance supplies that distance for the
 * whole-frame reference and for one corner pixel of the alpha fill. The tests share no state,
 * because each builds its own frames. The last two cover clipping and sizes that must leave the
 * frame alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "ui.hpp"

namespace vornakel::ui {
namespace {

// Coordinates must lie in the frame: at() throws only when the combined index leaves the vector,
// so an x past the width silently reads from the next row.
std::uint32_t px(const Framebuffer& fb, std::int64_t x, std::int64_t y) {
    return fb.pixels.at(static_cast<std::size_t>(y) * fb.width + static_cast<std::size_t>(x));
}
Framebuffer filled(std::uint32_t w, std::uint32_t h, std::uint32_t colour) {
    Framebuffer fb(w, h);
    std::fill(fb.pixels.begin(), fb.pixels.end(), colour);
    return fb;
}
// Takes v from 0 to 255; a larger value would spill into the neighbouring channel. grey(25) is
// 0x191919.
std::uint32_t grey(std::uint32_t v) { return (v << 16) | (v << 8) | v; }

// The corner distance straight from its definition, for whole-frame comparisons.
float corner_distance(float L, float T, float w, float h, float r, float sx, float sy) {
    // The caller must clamp r to half the smaller side first. Negative qx and qy are cut to 0, so
    // the distance is flat at -r over the whole interior instead of falling towards the middle.
    // Bands thicker than r and alpha fills with a tiny r depend on that.
    const float hw = w / 2, hh = h / 2;
    const float qx = std::fabs(sx - (L + hw)) + r - hw, qy = std::fabs(sy - (T + hh)) + r - hh;
    const float mx = std::max(qx, 0.0f), my = std::max(qy, 0.0f);
    return std::sqrt(mx * mx + my * my) - r;
}

TEST(RoundedFill, LargeRadiusOnWideRectangleIsAStadium) {
    Framebuffer fb = filled(24, 14, 0xFFFFFF);
    rounded_fill(fb, 2, 2, 20, 10, 100.0f);
    // r clamps to 5: the points within 5 of the segment (7, 7) .. (17, 7).
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 24; ++x) {
            // Pixels are judged at their centres. Pixel (2, 7) has centre (2.5, 7.5) and nearest
            // segment point (7, 7), giving hypot(4.5, 0.5) = 4.53, which is within 5, so it turns
            // black.
            const float cx = x + 0.5f, cy = y + 0.5f;
            const float nx = std::clamp(cx, 7.0f, 17.0f);
            const bool inside = std::hypot(cx - nx, cy - 7.0f) <= 5.0f;
            EXPECT_EQ(px(fb, x, y), inside ? 0u : 0xFFFFFFu) << x << "," << y;
        }
}

TEST(RoundedFill, ZeroAndNegativeRadiusFillTheRectangle) {
    for (float radius : {0.0f, -3.0f}) {
        Framebuffer fb = filled(10, 10, 0xFFFFFF);
        rounded_fill(fb, 1, 2, 7, 5, radius);
        int black = 0;
        for (auto p : fb.pixels)
            black += p == 0;
        // The 7 x 5 rectangle covers columns 1 to 7 and rows 2 to 6, which makes 35 pixels. A
        // negative radius counts as 0, so no corner pixel is lost.
        EXPECT_EQ(black, 35) << radius;
        EXPECT_EQ(px(fb, 1, 2), 0u);
        EXPECT_EQ(px(fb, 7, 6), 0u);
        EXPECT_EQ(px(fb, 8, 6), 0xFFFFFFu);
    }
}

TEST(RoundedBand, ThinRingLeavesTheMiddleAndThickOneFills) {
    Framebuffer fb = filled(50, 40, 0x123456);
    // The arguments after the size are inset, radius, thickness and colour. At (5, 20) the centre
    // is 19.5 left of the middle, so qx = 19.5 + 8 - 20 = 7.5 and dc = 7.5 - 8 = -0.5.
    rounded_band(fb, 5, 5, 40, 30, 0, 8.0f, 3, 0xAA0000);
    EXPECT_EQ(px(fb, 5, 20), 0xAA0000u);   // dc = -0.5
    EXPECT_EQ(px(fb, 7, 20), 0xAA0000u);   // dc = -2.5
    EXPECT_EQ(px(fb, 8, 20), 0x123456u);   // dc = -3.5
    EXPECT_EQ(px(fb, 25, 20), 0x123456u);  // the middle
    EXPECT_EQ(px(fb, 25, 7), 0xAA0000u);
    // Both q values are 7.5 here, so dc = 10.61 - 8 = 2.61, which is positive and therefore
    // outside.
    EXPECT_EQ(px(fb, 5, 5), 0x123456u);    // outside the corner arc
    // The interior distance bottoms out at -r = -8, and -9 < -8, so a thickness of 9 takes in the
    // middle as well. With thickness 3 the same -8 fell in the hole.
    rounded_band(fb, 5, 5, 40, 30, 0, 8.0f, 9, 0x00BB00);
    EXPECT_EQ(px(fb, 25, 20), 0x00BB00u);
    EXPECT_EQ(px(fb, 12, 14), 0x00BB00u);
}

TEST(RoundedBand, InsetThatEatsTheWidthDrawsNothing) {
    Framebuffer fb = filled(30, 50, 0x010203);
    const auto before = fb.pixels;
    // The inset is taken off both sides: 20 - 2 * 10 leaves a width of 0, although the height is
    // still 20.
    rounded_band(fb, 2, 2, 20, 40, 10, 4.0f, 3, 0xFFFFFF);
    EXPECT_EQ(fb.pixels, before);
    rounded_band(fb, 2, 2, 20, 40, 3, 4.0f, 1, 0xFFFFFF);  // inset shape (5, 5, 14, 34), r = 1
    EXPECT_EQ(px(fb, 5, 20), 0xFFFFFFu);
    EXPECT_EQ(px(fb, 4, 20), 0x010203u);
}

// The interior runs must give what the per-pixel rule gives, for every size and radius.
TEST(RoundedRows, RunsMatchThePerPixelRule) {
    struct Case {
        int w, h;
        float radius;
    };
    // The cases mix odd and even sizes with radii that clamp (9 x 9 with 100 gives 4.5) and radii
    // below the band thickness of 2, where the band becomes solid.
    const Case cases[] = {{40, 30, 8}, {41, 17, 3.3f}, {9, 9, 100}, {30, 6, 0.2f}, {12, 40, 2.5f}, {3, 3, 1}};
    for (const Case& c : cases) {
        // The functions get the raw radius, but corner_distance needs it already clamped, so the
        // reference clamps it here.
        const float r = std::max(std::min({c.radius, c.w / 2.0f, c.h / 2.0f}), 0.0f);
        for (int mode = 0; mode < 3; ++mode) {
            Framebuffer fb = filled(60, 50, grey(200));
            // The reference starts as a copy because darkening depends on the old pixel value. The
            // loops below touch only the rectangle, so anything drawn outside it shows up as a
            // difference.
            Framebuffer ref = fb;
            const int thickness = 2;
            if (mode == 0)
                rounded_fill(fb, 3, 4, c.w, c.h, c.radius);
            else if (mode == 1)
                rounded_band(fb, 3, 4, c.w, c.h, 0, c.radius, thickness, 0x00FF00);
            else
                rounded_fill_alpha(fb, 3, 4, c.w, c.h, c.radius, 205);
            for (int y = 4; y < 4 + c.h; ++y)
                for (int x = 3; x < 3 + c.w; ++x) {
                    const float dc = corner_distance(3, 4, c.w, c.h, r, x + 0.5f, y + 0.5f);
                    std::uint32_t& p = ref.pixels[y * 60 + x];
                    if (mode == 0 && dc <= 0)
                        p = 0;
                    // The ring is open at its inner edge and closed at the outer one: dc = 0 is
                    // drawn, dc = -2 is not.
                    if (mode == 1 && -thickness < dc && dc <= 0)
                        p = 0x00FF00;
                    if (mode == 2) {
                        // Coverage falls from 1 to 0 over one pixel centred on the outline. With r
                        // = 0.2 the interior distance is only -0.2, so even the middle gets 0.7,
                        // and a = trunc(0.7 * 205) = 143.
                        const float cov = std::clamp(0.5f - dc, 0.0f, 1.0f);
                        const auto a = static_cast<std::uint32_t>(std::clamp(cov * 205.0f, 0.0f, 255.0f));
                        if (a > 0)
                            p = render::darken(p, a);
                    }
                }
            EXPECT_EQ(fb.pixels, ref.pixels) << c.w << "x" << c.h << " r" << c.radius << " mode " << mode;
        }
    }
}

TEST(RoundedFillAlpha, AlphaZeroChangesNothingAndFullAlphaBlackens) {
    Framebuffer fb = filled(30, 30, 0xFFFFFF);
    const auto before = fb.pixels;
    rounded_fill_alpha(fb, 2, 2, 20, 20, 6.0f, 0);
    EXPECT_EQ(fb.pixels, before);
    rounded_fill_alpha(fb, 2, 2, 20, 20, 6.0f, 0x1FF);  // only the low byte counts
    EXPECT_EQ(px(fb, 12, 12), 0u);
    EXPECT_EQ(px(fb, 2, 12), 0u);  // c = clamp(0.5 + 0.5) = 1
    // A corner pixel darkened in proportion to its ramp coverage.
    const float dc = corner_distance(2, 2, 20, 20, 6, 3.5f, 3.5f);
    // For pixel (3, 3) both q values are 8.5 + 6 - 10 = 4.5, so dc = 6.364 - 6 = 0.364 and c =
    // 0.136. The alpha is trunc(34.69) = 34, and white drops to 221.
    const float c = std::clamp(0.5f - dc, 0.0f, 1.0f);
    // These two checks make sure the pixel really lies on the ramp; at 0 or 1 the comparison below
    // would not test partial coverage.
    ASSERT_GT(c, 0.0f);
    ASSERT_LT(c, 1.0f);
    EXPECT_EQ(px(fb, 3, 3), grey(255 * (255 - static_cast<std::uint32_t>(c * 255)) / 255));
    // One pixel further out dc is about 1.78, so the ramp has already reached 0.
    EXPECT_EQ(px(fb, 2, 2), 0xFFFFFFu);
}

TEST(RoundedFillAlpha, SmallRadiusDarkensRunsBySeventyPercentOfAlpha) {
    Framebuffer fb = filled(40, 20, 0xFFFFFF);
    // The flat interior distance of -0.2 gives coverage 0.5 + 0.2 = 0.7 across the rectangle, so
    // the middle is not darkened by the full alpha either.
    rounded_fill_alpha(fb, 0, 0, 40, 20, 0.2f, 200);  // trunc(0.7 * 200) = 140
    EXPECT_EQ(px(fb, 20, 10), grey(255 * 115 / 255));
}

TEST(TopRoundedFill, RowsBelowTheCornersDarkenBy230) {
    Framebuffer fb = filled(30, 30, 0xFFFFFF);
    top_rounded_fill(fb, 5, 5, 20, 20, 6.0f);
    // Radius 6 makes rows 5 to 10 the corner rows, and row 11 is the first full one. White
    // darkened by 230 leaves 255 - 230 = 25. The bottom corners stay square, as (24, 24) shows.
    EXPECT_EQ(px(fb, 5, 11), grey(25));
    EXPECT_EQ(px(fb, 24, 24), grey(25));
    EXPECT_EQ(px(fb, 15, 5), grey(25));      // a middle column of a corner row: d = 5.5
    EXPECT_EQ(px(fb, 5, 5), 0xFFFFFFu);      // outside the left arc
    EXPECT_EQ(px(fb, 24, 5), 0xFFFFFFu);     // outside the right arc
    EXPECT_EQ(px(fb, 25, 24), 0xFFFFFFu);
}

TEST(TabBorderRounded, SmallRadiusGrowsToLineWidthPlusOne) {
    Framebuffer fb(30, 30);
    tab_border_rounded(fb, {5, 5, 20, 15}, 2, 1, 0, 0xFFFFFF);  // R = 3
    EXPECT_EQ(px(fb, 8, 5), 0xFFFFFFu);    // top bar from x + 3
    EXPECT_EQ(px(fb, 21, 6), 0xFFFFFFu);   // to x + w - 4
    EXPECT_EQ(px(fb, 5, 8), 0xFFFFFFu);    // side bars from y + 3
    EXPECT_EQ(px(fb, 24, 19), 0xFFFFFFu);  // to y + h - 1
    EXPECT_EQ(px(fb, 5, 20), 0u);          // open bottom, extend 0
    EXPECT_EQ(px(fb, 8, 8), 0u);           // inside the tab
    EXPECT_NE(px(fb, 6, 6), 0u);           // on the arc
    EXPECT_EQ(px(fb, 12, 12), 0u);
    Framebuffer ext(30, 30);
    // An extend of -5 ends the side bars five rows early: the last row moves from 5 + 15 - 1 = 19
    // to 14.
    tab_border_rounded(ext, {5, 5, 20, 15}, 2, 1, -5, 0xFFFFFF);
    EXPECT_EQ(px(ext, 5, 14), 0xFFFFFFu);
    EXPECT_EQ(px(ext, 5, 15), 0u);
}

TEST(RoundedRim, PixelWhollyInTheRingGetsTheColour) {
    Framebuffer fb = filled(40, 40, 0x204060);
    // The ring is 2.5 wide, so column 1 is wholly in it, column 3 is wholly past it, and column 2
    // is split. There 8 of 16 samples count, and the integer division 8 * 255 / 16 gives an alpha
    // of 127.
    draw_rounded_rim(fb, {0, 0, 40, 40}, 0xFF8000, 6.0f, 2.5f);
    EXPECT_EQ(px(fb, 1, 20), 0xFF8000u);
    EXPECT_EQ(px(fb, 20, 20), 0x204060u);
    EXPECT_EQ(px(fb, 3, 20), 0x204060u);
    // Sample columns 2.125 and 2.375 lie within 2.5 of the edge, 2.625 and 2.875 do not.
    EXPECT_EQ(px(fb, 2, 20), render::blend(0x204060, 0xFF8000, 8 * 255 / 16));
}

TEST(RoundedBoxAlpha, BodyAndRimColours) {
    Framebuffer fb = filled(40, 40, 0x000000);
    draw_rounded_box_alpha(fb, {0, 0, 40, 40}, 0x102030, 0xC0C0C0, 255, 4.0f, 2.0f);
    EXPECT_EQ(px(fb, 20, 20), 0x102030u);
    EXPECT_EQ(px(fb, 0, 20), 0xC0C0C0u);
    Framebuffer half = filled(40, 40, 0xFFFFFF);
    draw_rounded_box_alpha(half, {0, 0, 40, 40}, 0x000000, 0xC0C0C0, 128, 4.0f, 2.0f);
    EXPECT_EQ(px(half, 20, 20), render::blend(0xFFFFFF, 0, 128));
}

TEST(SoftBox, HalfCoverageOnTheOutline) {
    Framebuffer fb(40, 40);
    // The box edge at 10.5 runs through the centre of column 10, where db = 0 and coverage is one
    // half. The expected values fit c = 0.5 - db / 4 with the feather of 4, rounded to a byte:
    // 127.5 gives 128 and 63.75 gives 64.
    soft_box(fb, {10.5f, 10.5f, 30.5f, 30.5f}, 0xFFFFFF, 3.0f, 4.0f);
    EXPECT_EQ(px(fb, 10, 20), grey(128));
    EXPECT_EQ(px(fb, 20, 20), 0xFFFFFFu);
    EXPECT_EQ(px(fb, 8, 20), 0u);          // db = 2: the feather ends there
    EXPECT_EQ(px(fb, 9, 20), grey(64));    // db = 1: c = 0.25
    Framebuffer none(10, 10);
    // A feather of 0 draws nothing even though the box has a size; the next call has a feather but
    // zero width.
    soft_box(none, {1, 1, 8, 8}, 0xFFFFFF, 1.0f, 0.0f);
    soft_box(none, {5, 1, 5, 8}, 0xFFFFFF, 1.0f, 2.0f);
    EXPECT_EQ(none.pixels, Framebuffer(10, 10).pixels);
}

TEST(FillAlphaRect, DarkensEveryPixel) {
    Framebuffer fb = filled(10, 10, 0xFFFFFF);
    // The height of 20 runs past the 10-row frame and must be cut at the bottom. White darkened by
    // 153 leaves 102, which is 0x66.
    fill_alpha_rect(fb, 2, 2, 3, 20, 153);
    EXPECT_EQ(px(fb, 2, 9), 0x666666u);
    EXPECT_EQ(px(fb, 5, 9), 0xFFFFFFu);
}

TEST(DimScreen, ScalesBy106Over255) {
    Framebuffer fb(256, 3);
    // Both rows get the same ramp, but only row 0 is dimmed. Green runs against red and blue, so
    // mixing it up with either of them would show.
    for (std::uint32_t c = 0; c < 256; ++c)
        fb.pixels[c] = fb.pixels[256 + c] = (c << 16) | ((255 - c) << 8) | c;
    dim_screen(fb, 0, 256, 1);
    for (std::uint32_t c = 0; c < 256; ++c)
        ASSERT_EQ(fb.pixels[c], ((c * 106 / 255) << 16) | (((255 - c) * 106 / 255) << 8) | (c * 106 / 255)) << c;
    EXPECT_EQ(fb.pixels[255] & 0xFF, 106u);
    EXPECT_EQ(fb.pixels[3] & 0xFF, 1u);
    EXPECT_EQ(fb.pixels[256 + 5], (5u << 16) | (250u << 8) | 5u);  // row 1 untouched

    Framebuffer band = filled(30, 4, 0xFFFFFF);
    // The third argument is a width, not an end column: -10 + 20 ends the band before column 10.
    // The height of 99 is cut to the 4 rows.
    dim_screen(band, -10, 20, 99);
    EXPECT_EQ(px(band, 9, 3), grey(106));
    EXPECT_EQ(px(band, 10, 3), 0xFFFFFFu);
    const auto before = band.pixels;
    dim_screen(band, 0, 30, 0);
    dim_screen(band, 30, 5, 4);
    EXPECT_EQ(band.pixels, before);
}

// Every member drawn partly off the frame equals the same drawing cropped out of a larger frame.
TEST(RoundedShapes, ClipAtTheFrameEdges) {
    using Draw = std::function<void(Framebuffer&, std::int32_t, std::int32_t)>;
    // Each entry draws a 30 x 20 shape at the given position, so one loop can compare the
    // functions. The soft box uses binary fractions, which stay exact when the position is moved.
    const std::pair<const char*, Draw> members[] = {
        {"rounded_fill", [](Framebuffer& f, int x, int y) { rounded_fill(f, x, y, 30, 20, 6); }},
        {"rounded_band", [](Framebuffer& f, int x, int y) { rounded_band(f, x, y, 30, 20, 2, 8, 3, 0xFF0000); }},
        {"rounded_fill_alpha", [](Framebuffer& f, int x, int y) { rounded_fill_alpha(f, x, y, 30, 20, 6, 128); }},
        {"top_rounded_fill", [](Framebuffer& f, int x, int y) { top_rounded_fill(f, x, y, 30, 20, 6); }},
        {"tab_border_rounded", [](Framebuffer& f, int x, int y) { tab_border_rounded(f, {x, y, 30, 20}, 2, 6, 3, 0x00FF00); }},
        {"draw_rounded_rim", [](Framebuffer& f, int x, int y) { draw_rounded_rim(f, {x, y, 30, 20}, 0x0000FF, 6, 2); }},
        {"draw_rounded_box_alpha",
         [](Framebuffer& f, int x, int y) { draw_rounded_box_alpha(f, {x, y, 30, 20}, 0x102030, 0xFFFF00, 200, 6, 2); }},
        {"soft_box",
         [](Framebuffer& f, int x, int y) { soft_box(f, {x + 0.25f, y + 0.5f, x + 30.25f, y + 20.5f}, 0xFF00FF, 6, 3); }},
        {"fill_alpha_rect", [](Framebuffer& f, int x, int y) { fill_alpha_rect(f, x, y, 30, 20, 96); }},
    };
    for (const auto& [name, draw] : members) {
        Framebuffer small = filled(16, 12, grey(180));
        Framebuffer big = filled(60, 50, grey(180));
        // The 16 x 12 frame sees columns 10 to 25 and rows 6 to 17 of the shape, so it is cut on
        // all four sides. In the big frame the shape fits whole, shifted by 20 + 10 = 30 and 16 +
        // 6 = 22, which are the offsets compared below.
        draw(small, -10, -6);
        draw(big, 20, 16);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x)
                ASSERT_EQ(px(small, x, y), px(big, x + 30, y + 22)) << name << " at " << x << "," << y;
    }
}

TEST(RoundedShapes, EmptySizesDrawNothing) {
    Framebuffer fb = filled(20, 20, 0xABCDEF);
    const auto before = fb.pixels;
    rounded_fill(fb, 2, 2, 0, 5, 2);
    rounded_band(fb, 2, 2, 5, -1, 0, 2, 2, 0);
    rounded_fill_alpha(fb, 2, 2, 0, 0, 2, 255);
    top_rounded_fill(fb, 2, 2, -4, 5, 2);
    draw_rounded_rim(fb, {2, 2, 0, 5}, 0, 2, 2);
    draw_rounded_box_alpha(fb, {2, 2, 5, 0}, 0, 0, 255, 2, 1);
    fill_alpha_rect(fb, 2, 2, 5, 0, 255);
    rounded_fill(fb, 100, 100, 5, 5, 2);
    // The right edge would be 2147483645 + 2147483647 = 4294967292, which does not fit in 32
    // signed bits, so edges have to be computed in a wider type before clipping.
    rounded_fill(fb, INT32_MAX - 2, INT32_MAX - 2, INT32_MAX, INT32_MAX, 2);
    EXPECT_EQ(fb.pixels, before);
}

}  // namespace
}  // namespace vornakel::ui

/*
 * Tests web_band, which draws filled or ring-shaped rounded rectangles with clips and opacity, and
 * render_credit_line_mask, which turns text runs into a byte mask. Band pixels are measured by 16
 * samples in a 4 x 4 grid, and the count times the opacity becomes the blend alpha. One test
 * rebuilds this sampling without shortcuts and compares whole frames over many shapes. The mask
 * tests draw the same runs with UiFont directly and compare one channel with the mask.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "fixtures/ttf.hpp"
#include "text.hpp"
#include "ui.hpp"

namespace vornakel::ui {
namespace {

// The unnamed namespace gives this helper internal linkage, so a helper of the same name in
// another test source cannot clash with it at link time.
std::uint32_t px(const Framebuffer& fb, std::int64_t x, std::int64_t y) {
    return fb.pixels.at(static_cast<std::size_t>(y) * fb.width + static_cast<std::size_t>(x));
}
// The fields are a horizontal offset, a horizontal scale and a vertical scale; this value leaves
// layout coordinates unchanged.
const LayoutMap IDENTITY{0, 1, 1};

TEST(WebBand, LargeRadiusMakesAStadiumWithExactInterior) {
    Framebuffer fb(40, 30);
    // The rectangle is given by its edges, not by a size. After the clips come radius, ring width
    // and opacity, and a ring width of 0 means filled. The radius of 100 is cut to 5, half the
    // height, so columns 15 to 24 lie between the round ends.
    web_band(fb, IDENTITY, {10, 10, 30, 20}, 0xFFFFFF, {}, 100, 0, 1);
    for (int x = 15; x < 25; ++x)
        for (int y = 10; y < 20; ++y)
            EXPECT_EQ(px(fb, x, y), 0xFFFFFFu) << x << "," << y;
    EXPECT_EQ(px(fb, 12, 15), 0xFFFFFFu);
    EXPECT_EQ(px(fb, 10, 15), 0xFFFFFFu);  // sub-sampled: all 16 samples inside
    const std::uint32_t corner = px(fb, 10, 10);
    EXPECT_LT(corner & 0xFF, 0x80u);  // outside the r = 5 arc for most samples
    EXPECT_EQ(px(fb, 9, 15), 0u);     // no margin beyond the rectangle
    EXPECT_EQ(px(fb, 30, 15), 0u);
}

TEST(WebBand, RingBandAndHole) {
    Framebuffer fb(60, 50);
    web_band(fb, IDENTITY, {10, 10, 50, 40}, 0xFFFFFF, {}, 5, 3, 1);
    EXPECT_EQ(px(fb, 10, 25), 0xFFFFFFu);  // centre 0.5 inside: sub-sampled, all samples in (-3, 0]
    EXPECT_EQ(px(fb, 11, 25), 0xFFFFFFu);  // 1.5 inside: whole
    EXPECT_EQ(px(fb, 30, 11), 0xFFFFFFu);
    EXPECT_EQ(px(fb, 12, 25), 0xFFFFFFu);  // samples 2.125 .. 2.875 inside
    EXPECT_EQ(px(fb, 13, 25), 0u);         // samples 3.125 .. 3.875 inside
    EXPECT_EQ(px(fb, 30, 25), 0u);
    Framebuffer thin(60, 50);
    // Of the sample columns in pixel 12 only 2.125 and 2.375 lie within 2.5 of the edge. That
    // makes 8 of 16 samples, and 127.5 rounds up to 128, or 0x80.
    web_band(thin, IDENTITY, {10, 10, 50, 40}, 0xFFFFFF, {}, 5, 2.5f, 1);
    EXPECT_EQ(px(thin, 12, 25), 0x808080u);  // samples 2.125 and 2.375 count: 8 of 16
    EXPECT_EQ(px(thin, 13, 25), 0u);
}

TEST(WebBand, OpacityScalesAlpha) {
    Framebuffer fb(20, 20);
    // 0.9019608 * 255 is 230, so full coverage blends white over black to 0xE6.
    web_band(fb, IDENTITY, {0, 0, 20, 20}, 0xFFFFFF, {}, 2, 0, 0.9019608f);
    EXPECT_EQ(px(fb, 10, 10), 0xE6E6E6u);  // a = 230
    Framebuffer zero(20, 20);
    web_band(zero, IDENTITY, {0, 0, 20, 20}, 0xFFFFFF, {}, 2, 0, 0);
    EXPECT_EQ(zero.pixels, Framebuffer(20, 20).pixels);
}

TEST(WebBand, LayoutMapScalesAndOffsets) {
    Framebuffer mapped(140, 40), direct(140, 40);
    // The map turns x into 100 + 2x and y into 3y, so the 10 x 10 square becomes {100, 0, 120,
    // 30}. The radius follows the vertical scale, from 1 to 3, which is why the direct call passes
    // 3.
    web_band(mapped, {100, 2, 3}, {0, 0, 10, 10}, 0xFFFFFF, {}, 1, 0, 1);
    web_band(direct, IDENTITY, {100, 0, 120, 30}, 0xFFFFFF, {}, 3, 0, 1);
    EXPECT_EQ(mapped.pixels, direct.pixels);
    EXPECT_EQ(px(mapped, 110, 15), 0xFFFFFFu);
    EXPECT_EQ(px(mapped, 99, 15), 0u);
    EXPECT_EQ(px(mapped, 120, 15), 0u);
    EXPECT_EQ(px(mapped, 110, 30), 0u);
    EXPECT_NE(px(mapped, 110, 29), 0u);
    EXPECT_NE(px(mapped, 100, 0), 0xFFFFFFu);  // rounded corner, r = 3
}

TEST(WebBand, ClipsCutBySampleColumns) {
    // The clip ends in the middle of column 20, where the sample columns 20.125 and 20.375 are
    // kept and 20.625 and 20.875 are dropped.
    const RectF left[] = {{0, 0, 20.5f, 40}};
    Framebuffer fb(40, 40);
    web_band(fb, IDENTITY, {0, 0, 40, 40}, 0xFFFFFF, left, 4, 0, 1);
    EXPECT_EQ(px(fb, 10, 20), 0xFFFFFFu);
    EXPECT_EQ(px(fb, 19, 20), 0xFFFFFFu);
    EXPECT_EQ(px(fb, 20, 20), 0x808080u);  // 8 samples
    for (int x = 21; x < 40; ++x)
        for (int y = 0; y < 40; ++y)
            ASSERT_EQ(px(fb, x, y), 0u) << x << "," << y;
    // Only whole sample columns ever count on the border column.
    for (int y = 0; y < 40; ++y) {
        // A vertical clip edge removes samples four at a time, so the count is 0, 4, 8, 12 or 16.
        // With rounding these give 0, 64, 128, 191 and 255.
        const std::uint32_t v = px(fb, 20, y) & 0xFF;
        EXPECT_TRUE(v == 0 || v == 64 || v == 128 || v == 191 || v == 255) << y << ": " << v;
    }
    // Overlapping clips do not count a sample twice.
    const RectF twice[] = {{0, 0, 20.5f, 40}, {10, 0, 20.5f, 40}};
    Framebuffer two(40, 40);
    web_band(two, IDENTITY, {0, 0, 40, 40}, 0xFFFFFF, twice, 4, 0, 1);
    EXPECT_EQ(two.pixels, fb.pixels);
}

TEST(WebBand, OnlyTheFirstThreeClipsCount) {
    // The fourth clip covers the whole frame. If it counted, ring parts such as the right edge
    // above row 30 would light up in one frame and not in the other.
    const RectF five[] = {{0, 0, 5.3f, 40}, {10.6f, 0, 15, 40}, {0, 30.25f, 40, 40}, {0, 0, 40, 40}, {20, 0, 40, 40}};
    Framebuffer a(40, 40), b(40, 40);
    web_band(a, IDENTITY, {0, 0, 40, 40}, 0x3366FF, five, 6, 2.5f, 0.8f);
    web_band(b, IDENTITY, {0, 0, 40, 40}, 0x3366FF, std::span(five, 3), 6, 2.5f, 0.8f);
    EXPECT_EQ(a.pixels, b.pixels);
    EXPECT_EQ(px(a, 30, 5), 0u);
    EXPECT_NE(px(a, 1, 20), 0u);
}

// The shortcuts (outside, hole, whole pixel) must agree with sub-sampling every pixel.
TEST(WebBand, ShortcutsMatchFullSubSampling) {
    // The slow reference: it tests all 16 samples in every pixel the rectangle touches, with no
    // early exits. It takes coordinates already in pixels, so it only matches calls that use
    // IDENTITY.
    const auto reference = [](Framebuffer& fb, RectF s, std::uint32_t colour, std::span<const RectF> clips, float r,
                              float t, float opacity) {
        const float hw = (s.x1 - s.x0) / 2, hh = (s.y1 - s.y0) / 2;
        r = std::max(std::min({r, hw, hh}), 0.0f);
        const float sub[4] = {0.125f, 0.375f, 0.625f, 0.875f};
        for (std::uint32_t y = 0; y < fb.height; ++y)
            for (std::uint32_t x = 0; x < fb.width; ++x) {
                if (x < std::floor(s.x0) || x >= std::ceil(s.x1) || y < std::floor(s.y0) || y >= std::ceil(s.y1))
                    continue;
                int n = 0;
                for (float b : sub)
                    for (float a : sub) {
                        const float sx = x + a, sy = y + b;
                        const float qx = std::fabs(sx - (s.x0 + hw)) + r - hw, qy = std::fabs(sy - (s.y0 + hh)) + r - hh;
                        const float mx = std::max(qx, 0.0f), my = std::max(qy, 0.0f);
                        // The min term lets the distance keep falling inside the rectangle instead
                        // of stopping at -r. With radius 0 and ring 6 on {10, 10, 50, 40}, the
                        // middle has db = -15 and stays a hole.
                        const float db = std::sqrt(mx * mx + my * my) + std::min(std::max(qx, qy), 0.0f) - r;
                        // A ring width of 0 or less means filled. Otherwise the inner edge is
                        // excluded and the outer one included.
                        bool in = db <= 0 && (t <= 0 || db > -t);
                        // An empty clip list means no clipping, not that everything is clipped
                        // away.
                        if (in && !clips.empty()) {
                            bool any = false;
                            // Clips include their left and top edges but not the right and bottom
                            // ones, so clips that touch do not share a sample. One match is
                            // enough, and entries after the third are ignored.
                            for (std::size_t k = 0; k < std::min<std::size_t>(clips.size(), 3); ++k)
                                any = any || (clips[k].x0 <= sx && sx < clips[k].x1 && clips[k].y0 <= sy && sy < clips[k].y1);
                            in = any;
                        }
                        n += in;
                    }
                if (n == 0)
                    continue;
                // Rounding happens once, after opacity is applied: 8 samples at opacity 0.5 give
                // 63.75, which becomes 64.
                const float a = std::round(n / 16.0f * opacity * 255.0f);
                fb.pixels[y * fb.width + x] = render::blend(fb.pixels[y * fb.width + x], colour, std::uint32_t(std::clamp(a, 0.0f, 255.0f)));
            }
    };
    const RectF clips[] = {{3.3f, 2.0f, 30.7f, 20.2f}, {25.0f, 15.5f, 58.0f, 44.0f}, {0, 40.4f, 20, 50}};
    struct Case {
        RectF rect;
        float radius, ring, opacity;
        int nclips;
    };
    // The shapes have fractional edges, hang over the frame, or are only 1.3 pixels wide. Radius
    // 30 is cut to 24.5. A ring of 0.4 catches the samples 0.125 and 0.375 inside a whole-pixel
    // edge but not 0.625, so pixels along that edge are half covered.
    const Case cases[] = {{{2.3f, 1.7f, 57.2f, 46.9f}, 9, 0, 1, 0},  {{2.3f, 1.7f, 57.2f, 46.9f}, 9, 3.5f, 0.7f, 0},
                          {{0.5f, 0.5f, 59.5f, 49.5f}, 30, 0, 1, 3}, {{-5, -5, 45, 40}, 4, 1.2f, 0.5f, 2},
                          {{10, 10, 50, 40}, 0, 6, 1, 1},    {{40, 5, 100, 45}, 8, 1.0f, 1, 3},
                          {{-30, -10, 20, 30}, 50, 2, 0.9f, 0}, {{20.6f, 3.1f, 21.9f, 48}, 3, 0, 1, 0},
                          {{5, 5, 55, 45}, 12, 0.4f, 1, 2}};
    for (const Case& c : cases) {
        Framebuffer fb(60, 50), ref(60, 50);
        std::fill(fb.pixels.begin(), fb.pixels.end(), 0x204080);
        ref.pixels = fb.pixels;
        const std::span<const RectF> cl(clips, static_cast<std::size_t>(c.nclips));
        web_band(fb, IDENTITY, c.rect, 0xFFC000, cl, c.radius, c.ring, c.opacity);
        reference(ref, c.rect, 0xFFC000, cl, c.radius, c.ring, c.opacity);
        EXPECT_EQ(fb.pixels, ref.pixels) << c.radius << " " << c.ring << " " << c.nclips;
    }
}

TEST(WebBand, EmptyShapesDrawNothing) {
    Framebuffer fb(20, 20);
    // This zero-width rectangle sits exactly on the sample column 5 + 0.125, where db = 0 counts
    // as inside. The sample rule alone would light it, so the empty width has to be caught on its
    // own.
    web_band(fb, IDENTITY, {5.125f, 2, 5.125f, 10}, 0xFFFFFF, {}, 0, 0, 1);
    web_band(fb, IDENTITY, {2, 5, 10, 5}, 0xFFFFFF, {}, 0, 0, 1);
    // Here x0 is greater than x1. The last call below has a horizontal scale of 0, which flattens
    // a normal rectangle to no width.
    web_band(fb, IDENTITY, {12, 5, 10, 8}, 0xFFFFFF, {}, 0, 0, 1);
    web_band(fb, IDENTITY, {30, 30, 40, 40}, 0xFFFFFF, {}, 0, 0, 1);
    web_band(fb, {0, 0, 1}, {2, 2, 10, 10}, 0xFFFFFF, {}, 0, 0, 1);
    EXPECT_EQ(fb.pixels, Framebuffer(20, 20).pixels);
}

text::UiFont sample_font() {
    auto f = text::UiFont::from_bytes(fixtures::sample_ttf(), "sample");
    // EXPECT is used because the ASSERT macros return without a value and do not compile in a
    // function that returns a font.
    EXPECT_TRUE(f.has_value());
    return std::move(*f);
}

TEST(CreditMask, NoRunsGiveAnEmptyMask) {
    text::UiFont font = sample_font();
    const auto mask = render_credit_line_mask(30, 12, {}, font, {}, 2, 10, 16, 0, 0, 0);
    EXPECT_EQ(mask, std::vector<std::uint8_t>(30 * 12, 0));
}

TEST(CreditMask, RunsDrawWhiteFromTheAdvancingPen) {
    text::UiFont def = sample_font();
    const std::vector<CreditRun> one = {{0, "a"}};
    const auto m1 = render_credit_line_mask(64, 24, one, def, {}, 2, 18, 16, 0, 0, 0);
    ASSERT_EQ(m1.size(), 64u * 24u);
    // The mask holds one byte per pixel, row after row, so this reads column 4 of row 12.
    EXPECT_EQ(m1[12 * 64 + 4], 255);  // inside the 8 x 8 square glyph, baseline 18
    EXPECT_EQ(m1[12 * 64 + 20], 0);

    // Two runs, the second from a font table entry: it starts at the first's end plus spacing.
    std::vector<text::UiFont> table;
    table.push_back(sample_font());
    // Font number 0 is the default font and number n is table entry n - 1, so the second run uses
    // table[0].
    const std::vector<CreditRun> two = {{0, "a"}, {1, "ab"}};
    const float spacing = 3;
    const auto m2 = render_credit_line_mask(64, 24, two, def, table, 2, 18, 16, spacing, 0.5f, -1);
    Framebuffer want(64, 24);
    text::UiFont f1 = sample_font(), f2 = sample_font();
    // Drawing starts at 2 + 0.5 = 2.5 on baseline 18 - 1 = 17, as the last two mask arguments
    // shift it. draw_web returns where the pen ended, and the spacing is added once more between
    // the runs.
    const float pen = f1.draw_web(want, "a", 0xFFFFFF, 0xFFFFFF, 2.5f, 17, 16, spacing) + spacing;
    f2.draw_web(want, "ab", 0xFFFFFF, 0xFFFFFF, pen, 17, 16, spacing);
    std::vector<std::uint8_t> expect(want.pixels.size());
    for (std::size_t i = 0; i < expect.size(); ++i)
        expect[i] = static_cast<std::uint8_t>(want.pixels[i] & 0xFF);
    EXPECT_EQ(m2, expect);
    int lit = 0;
    for (auto v : m2)
        lit += v != 0;
    // Without this check two blank images would pass the comparison above.
    EXPECT_GT(lit, 100);
    // A run naming a font past the table is left out.
    const std::vector<CreditRun> missing = {{2, "a"}};
    EXPECT_EQ(render_credit_line_mask(16, 16, missing, def, table, 0, 12, 16, 0, 0, 0), std::vector<std::uint8_t>(256, 0));
}

}  // namespace
}  // namespace vornakel::ui

/*
 * Checks the way from glyph outlines to segments, from segments to coverage and from coverage to
 * pixels, together with the text measures that have to agree with the drawing. Most tests build a
 * small font in memory with 1024 units per em, so at 16 px a pixel is 64 units and the expected
 * numbers can be worked out by hand. Drawing goes through a UiFont, which keeps rasterised glyphs
 * in a cache that several tests inspect after a draw. Measuring works on the font bytes directly
 * and needs no earlier draw.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "fixtures/ttf.hpp"
#include "render.hpp"
#include "text.hpp"
#include "text/raster.hpp"
#include "text/sfnt.hpp"

namespace vornakel::text {
namespace {

using fixtures::sample_ttf;
using render::Framebuffer;

constexpr const char* DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

UiFont sample_font() {
    auto f = UiFont::from_bytes(sample_ttf(), "sample");
    if (!f)
        ADD_FAILURE() << "the sample font did not build";
    return std::move(*f);
}

// Puts one byte in the three channels: grey(74) is 0x4A4A4A. White text on a black frame gives
// such pixels, so a pixel can be compared directly with the byte that web_gamma returns for its
// coverage.
std::uint32_t grey(std::uint32_t v) { return (v << 16) | (v << 8) | v; }

TEST(Flatten, QuadraticBecomesEightSegments) {
    Flatten f;
    f.move_to(0, 0);
    f.quad_to(0, 8, 8, 8);
    ASSERT_EQ(f.segments.size(), 8u);
    // At t = 1/8 the curve is at x = 8/64 = 0.125 and y = 2 * 1/8 * 7/8 * 8 + 8/64 = 1.875. The
    // sign of y flips because font units count upwards and pixel rows downwards.
    EXPECT_EQ(f.segments[0], (Flatten::Segment{0, 0, 0.125f, -1.875f}));
    EXPECT_EQ(f.segments[1].x0, 0.125f);
    EXPECT_EQ(f.segments[7].x1, 8.0f);
    EXPECT_EQ(f.segments[7].y1, -8.0f);
    // Compared exactly, not nearly: a closed contour has to stay closed after flattening, or its
    // coverage would not sum back to zero on the far side.
    for (std::size_t i = 1; i < 8; ++i) {
        EXPECT_EQ(f.segments[i].x0, f.segments[i - 1].x1);
        EXPECT_EQ(f.segments[i].y0, f.segments[i - 1].y1);
    }
    EXPECT_EQ(f.current.x, 8.0f);
    EXPECT_EQ(f.current.y, -8.0f);
}

TEST(Flatten, CubicLinesAndClose) {
    Flatten f;
    // A point maps to (x * scale + x_offset, y_offset - y * scale), so the end of the curve at (4,
    // 0) lands at (3, 10).
    f.scale = 0.5f;
    f.x_offset = 1;
    f.y_offset = 10;
    f.move_to(0, 0);
    EXPECT_TRUE(f.segments.empty());
    EXPECT_EQ(f.start.x, 1.0f);
    EXPECT_EQ(f.start.y, 10.0f);
    f.curve_to(0, 4, 4, 4, 4, 0);
    ASSERT_EQ(f.segments.size(), 12u);
    EXPECT_EQ(f.segments[11].x1, 3.0f);
    EXPECT_EQ(f.segments[11].y1, 10.0f);
    // At t = 1/2 the curve is at (2, 3) in font units.
    EXPECT_FLOAT_EQ(f.segments[5].x1, 2.0f);
    // Segment 5 ends at 6/12 of the curve. Height 3 becomes 10 - 3 * 0.5 = 8.5.
    EXPECT_FLOAT_EQ(f.segments[5].y1, 8.5f);
    // The curve ended at (3, 10) and the contour began at (1, 10), so closing adds one more
    // segment and puts the current point back at the start.
    f.close();
    ASSERT_EQ(f.segments.size(), 13u);
    EXPECT_EQ(f.segments[12], (Flatten::Segment{3, 10, 1, 10}));
    EXPECT_EQ(f.current.x, 1.0f);

    // A contour that already came back to its start gets no closing segment.
    Flatten g;
    g.move_to(0, 0);
    g.line_to(4, 0);
    g.line_to(4, 4);
    g.line_to(0, 0);
    g.close();
    EXPECT_EQ(g.segments.size(), 3u);
}

TEST(WebCoverage, AreaOfEdges) {
    auto run = [](std::vector<std::array<float, 2>> poly, std::size_t w, std::size_t h) {
        std::vector<Flatten::Segment> segs;
        for (std::size_t i = 0; i < poly.size(); ++i) {
            // The modulo joins the last corner to the first, so the cases list their corners
            // without repeating the start.
            auto a = poly[i], b = poly[(i + 1) % poly.size()];
            segs.push_back({a[0], a[1], b[0], b[1]});
        }
        return accumulate_coverage(segs, w, h);
    };
    struct Case {
        const char* name;
        std::vector<std::array<float, 2>> poly;
        std::size_t w, h;
        std::vector<float> cover;
    };
    // With the edge from (4, 0) to (0, 1), column c is covered to a height of 1 - (c + 0.5) / 4,
    // which gives 7/8, 5/8, 3/8 and 1/8. The cases also pin that an edge beyond the right side
    // still fills the cells before it, that the winding direction does not change the result, and
    // that horizontal edges add nothing.
    const std::vector<Case> cases = {
        {"half-pixel rectangle", {{0.5f, 0}, {2.5f, 0}, {2.5f, 1}, {0.5f, 1}}, 4, 1, {0.5f, 1, 0.5f, 0}},
        {"diagonal", {{0, 0}, {2, 0}, {0, 2}}, 3, 2, {1, 0.5f, 0, 0.5f, 0, 0}},
        {"shallow edge over four columns", {{0, 0}, {4, 0}, {0, 1}}, 5, 1,
         {7.0f / 8, 5.0f / 8, 3.0f / 8, 1.0f / 8, 0}},
        {"edge over two columns", {{0, 0}, {2, 0}, {0, 1}}, 2, 1, {3.0f / 4, 1.0f / 4}},
        {"shallow edge over three columns", {{0, 0}, {3, 0}, {0, 1}}, 3, 1, {5.0f / 6, 1.0f / 2, 1.0f / 6}},
        {"edge past the right side", {{0, 0}, {9, 0}, {9, 1}, {0, 1}}, 3, 1, {1, 1, 1}},
        {"reversed winding", {{0.5f, 1}, {2.5f, 1}, {2.5f, 0}, {0.5f, 0}}, 4, 1, {0.5f, 1, 0.5f, 0}},
        {"horizontal only", {{0, 0.5f}, {3, 0.5f}}, 3, 1, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        auto got = run(c.poly, c.w, c.h);
        ASSERT_EQ(got.size(), c.cover.size()) << c.name;
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.cover[i], 1e-5) << c.name << " cell " << i;
    }
}

TEST(WebCoverage, WindingsSaturateAndCancel) {
    std::vector<Flatten::Segment> same, opposite;
    // Reversing swaps the ends of each edge, which turns the winding round. The order of the edges
    // in the list can stay, since each one adds its own share to the sum.
    auto square = [](std::vector<Flatten::Segment>& s, bool reverse) {
        const float p[4][2] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
        for (int i = 0; i < 4; ++i) {
            auto a = p[i], b = p[(i + 1) % 4];
            if (reverse)
                s.push_back({b[0], b[1], a[0], a[1]});
            else
                s.push_back({a[0], a[1], b[0], b[1]});
        }
    };
    square(same, false);
    square(same, false);
    square(opposite, false);
    square(opposite, true);
    // Two squares wound the same way sum to 2 in each cell, which has to be cut to 1.
    for (float v : accumulate_coverage(same, 2, 2))
        EXPECT_EQ(v, 1.0f);
    // Opposite windings sum to +1 - 1 = 0, so the shape disappears instead of being filled twice.
    for (float v : accumulate_coverage(opposite, 2, 2))
        EXPECT_EQ(v, 0.0f);
}

TEST(WebCoverage, GammaBytes) {
    // The curve lifts the middle: half coverage becomes 144, where a linear scale would give about
    // 128. The ends stay at 0 and 255, so empty cells add nothing and full cells take the whole
    // colour.
    const std::pair<float, int> cases[] = {{0, 0}, {0.25f, 74}, {0.5f, 144}, {0.75f, 207}, {1, 255}};
    for (auto [c, b] : cases)
        EXPECT_EQ(web_gamma(c), b) << c;
}

TEST(WebDraw, SquareFillsWholePixels) {
    UiFont f = sample_font();
    Framebuffer fb(32, 32);
    // The glyph is 512 units wide, 512 * 16 / 1024 = 8 pixels, so the pen goes from 4 to 12. The
    // second colour differs from the first so that a wrong choice for the first character would
    // show up in the pixels.
    const float end = f.draw_web(fb, "a", 0xFFFFFF, 0x00FF00, 4.0f, 20.0f, 16.0f, 0.0f);
    EXPECT_EQ(end, 12.0f);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // The y given to draw_web is the baseline: with 20 the square fills the rows 12 to 19
            // above it.
            const bool inside = x >= 4 && x < 12 && y >= 12 && y < 20;
            EXPECT_EQ(fb.pixels[y * 32 + x], inside ? 0xFFFFFFu : 0u) << x << "," << y;
        }
    ASSERT_EQ(f.web_cache().size(), 1u);
    const auto& [key, g] = *f.web_cache().begin();
    // The key holds the glyph, the size in 64ths of a pixel (16 * 64 = 1024), then the x and y
    // phase in sixteenths of a pixel.
    EXPECT_EQ(key, (WebGlyphKey{fixtures::SAMPLE_SQUARE, 1024, 0, 0}));
    EXPECT_EQ(g.width, 9u);  // one column and one row more than the box spans
    EXPECT_EQ(g.height, 9u);
    EXPECT_EQ(g.left, 0);
    // Counted from the baseline with rows growing downwards, so 8 rows above it is -8.
    EXPECT_EQ(g.top, -8);
}

TEST(WebDraw, WindingsOfGlyphContours) {
    UiFont f = sample_font();
    Framebuffer a(32, 32), d(32, 32), e(32, 32);
    f.draw_web(a, "a", 0xFFFFFF, 0xFFFFFF, 4, 20, 16, 0);
    f.draw_web(d, "d", 0xFFFFFF, 0xFFFFFF, 4, 20, 16, 0);
    f.draw_web(e, "e", 0xFFFFFF, 0xFFFFFF, 4, 20, 16, 0);
    // The whole-glyph side of saturating and cancelling windings: "d" has to give exactly the
    // pixels of "a", and "e" has to leave the frame black.
    EXPECT_EQ(d.pixels, a.pixels);
    for (std::uint32_t p : e.pixels)
        EXPECT_EQ(p, 0u);
}

TEST(WebDraw, PhaseRoundsToSixteenths) {
    UiFont f = sample_font();
    Framebuffer near_whole(40, 32), whole(40, 32);
    // The fraction 0.96875 is 15.5 sixteenths and rounds up to 16. That has to carry into the next
    // whole pixel with phase 0, not become a phase of 16. The returned pen is not rounded:
    // 10.96875 + 8 = 18.96875.
    EXPECT_EQ(f.draw_web(near_whole, "a", 0xFFFFFF, 0xFFFFFF, 10.96875f, 20, 16, 0), 18.96875f);
    f.draw_web(whole, "a", 0xFFFFFF, 0xFFFFFF, 11.0f, 20, 16, 0);
    EXPECT_EQ(near_whole.pixels, whole.pixels);
    // One entry after two draws shows that both positions ended up at the same phase and shared
    // the bitmap.
    EXPECT_EQ(f.web_cache().size(), 1u);
    EXPECT_TRUE(f.web_cache().contains(WebGlyphKey{fixtures::SAMPLE_SQUARE, 1024, 0, 0}));

    Framebuffer half(40, 32);
    // A fraction of 0.5 is phase 8 in both directions. The square now spans x 10.5 to 18.5 and y
    // 12.5 to 20.5, touching 9 columns and 9 rows, which is why the bitmap has one more of each
    // than the box.
    f.draw_web(half, "a", 0xFFFFFF, 0xFFFFFF, 10.5f, 20.5f, 16, 0);
    EXPECT_TRUE(f.web_cache().contains(WebGlyphKey{fixtures::SAMPLE_SQUARE, 1024, 8, 8}));
    // Half a pixel right and down: corner cells a quarter covered, edges a half, inside full.
    EXPECT_EQ(half.pixels[12 * 40 + 10], grey(74));
    EXPECT_EQ(half.pixels[12 * 40 + 11], grey(144));
    EXPECT_EQ(half.pixels[15 * 40 + 10], grey(144));
    EXPECT_EQ(half.pixels[15 * 40 + 14], grey(255));
    EXPECT_EQ(half.pixels[20 * 40 + 18], grey(74));
    EXPECT_EQ(half.pixels[11 * 40 + 14], 0u);
}

TEST(WebDraw, FirstCharacterTakesTheFirstColour) {
    UiFont f = sample_font();
    Framebuffer fb(48, 32);
    f.draw_web(fb, "aaa", 0xFF0000, 0x0000FF, 4, 20, 16, 0);
    // The three squares start at x = 4, 12 and 20, so columns 6, 14 and 22 each sample a different
    // character.
    EXPECT_EQ(fb.pixels[15 * 48 + 6], 0xFF0000u);
    EXPECT_EQ(fb.pixels[15 * 48 + 14], 0x0000FFu);
    EXPECT_EQ(fb.pixels[15 * 48 + 22], 0x0000FFu);
}

TEST(WebDraw, PenSpacingAndMeasure) {
    UiFont f = sample_font();
    Framebuffer fb(64, 32);
    // advance(a) = 8 and advance(b) = 9 pixels at 16 px.
    EXPECT_EQ(f.draw_web(fb, "ab", 0xFFFFFF, 0xFFFFFF, 3, 20, 16, 1), 3.0f + 8 + 9 + 2);
    // Measuring counts spacing between characters, 8 + 9 + 1 = 18, while the pen returned by
    // draw_web also moves past the spacing after the last one, 8 + 9 + 2 = 19.
    EXPECT_EQ(UiFont::measure_web(f.data(), "ab", 16, 1), 8.0f + 9 + 1);
    EXPECT_EQ(UiFont::measure_web(f.data(), "a", 16, 1), 8.0f);
    EXPECT_EQ(UiFont::measure_web(f.data(), "", 16, 1), 0.0f);
    EXPECT_EQ(UiFont::measure_web(f.data(), "Z", 16, 0), 8.0f);  // glyph 0
    // Bytes that are no font measure as 0 instead of failing.
    EXPECT_EQ(UiFont::measure_web(Bytes{1, 2, 3}, "ab", 16, 1), 0.0f);

    // Empty text and px 0 draw nothing and leave the pen.
    Framebuffer clean(64, 32);
    EXPECT_EQ(f.draw_web(clean, "", 0xFFFFFF, 0xFFFFFF, 5.5f, 20, 16, 1), 5.5f);
    EXPECT_EQ(f.draw_web(clean, "ab", 0xFFFFFF, 0xFFFFFF, 5.5f, 20, 0, 1), 5.5f);
    EXPECT_EQ(f.draw_web(clean, "ab", 0xFFFFFF, 0xFFFFFF, 5.5f, 20, -2, 1), 5.5f);
    for (std::uint32_t p : clean.pixels)
        ASSERT_EQ(p, 0u);

    // A space advances, draws nothing and is cached empty.
    EXPECT_EQ(f.draw_web(clean, " ", 0xFFFFFF, 0xFFFFFF, 5.5f, 20, 16, 0), 9.5f);
    for (std::uint32_t p : clean.pixels)
        ASSERT_EQ(p, 0u);
    // The empty glyph is stored under the phase of its pen, just as one with ink would be: x = 5.5
    // gives phase 8, y = 20 gives 0.
    auto it = f.web_cache().find(WebGlyphKey{fixtures::SAMPLE_SPACE, 1024, 8, 0});
    ASSERT_NE(it, f.web_cache().end());
    EXPECT_EQ(it->second.width, 0u);
    EXPECT_EQ(it->second.height, 0u);
    EXPECT_TRUE(it->second.coverage.empty());
}

TEST(WebDraw, QuadraticAndOffCurveContours) {
    UiFont f = sample_font();
    Framebuffer c(32, 32), o(32, 32);
    f.draw_web(c, "c", 0xFFFFFF, 0xFFFFFF, 4, 20, 16, 0);
    f.draw_web(o, "o", 0xFFFFFF, 0xFFFFFF, 4, 20, 16, 0);
    // The D shape: its left half is square, its right corners are cut by the curves.
    for (int y = 12; y < 20; ++y)
        for (int x = 4; x < 8; ++x)
            EXPECT_EQ(c.pixels[y * 32 + x], 0xFFFFFFu) << x << "," << y;
    // The box covers columns 4 to 11 and rows 12 to 19, so these two checks read its right-hand
    // corner pixels. The low byte is enough, because white on black gives equal channels.
    EXPECT_LT(c.pixels[12 * 32 + 11] & 0xFF, 64u);
    EXPECT_LT(c.pixels[19 * 32 + 11] & 0xFF, 64u);
    EXPECT_GT(c.pixels[16 * 32 + 11] & 0xFF, 240u);  // the curves meet at x = 8, y = 4
    // Only off-curve points: a round shape, full in the middle, empty in the corners.
    EXPECT_EQ(o.pixels[16 * 32 + 8], 0xFFFFFFu);
    EXPECT_EQ(o.pixels[12 * 32 + 4], 0u);
    EXPECT_EQ(o.pixels[19 * 32 + 11], 0u);
    // Its leftmost point is one pixel in, halfway up.
    EXPECT_EQ(o.pixels[16 * 32 + 4], 0u);
    // Tested as a bound, since the exact byte depends on how the curve is cut into segments.
    EXPECT_GT(o.pixels[16 * 32 + 5] & 0xFF, 0u);
}

TEST(WebDraw, GlyphSizeLimit) {
    fixtures::TtfSpec s;
    s.units_per_em = 1024;
    // This entry becomes glyph 0, the one used for characters without a glyph, so "w" is glyph 1
    // and "s" glyph 2 in the keys below.
    s.glyphs.push_back({{}, {}, 512, {}});
    // With the extra column and row this rectangle needs 1100 x 1000 = 1,100,000 cells, more than
    // the 1,048,576 of 1024 x 1024.
    s.glyphs.push_back({{fixtures::ttf_rect(0, 0, 1099, 999)}, {}, 1100, {U'w'}});
    // One unit short of 1024, so that the extra column and row bring it to exactly 1024 x 1024,
    // which is still accepted.
    s.glyphs.push_back({{fixtures::ttf_rect(0, 0, 1023, 1023)}, {}, 1024, {U's'}});
    auto f = UiFont::from_bytes(fixtures::write_ttf(s), "big");
    ASSERT_TRUE(f);
    Framebuffer fb(1200, 1100);
    // At 1024 px a font unit is a pixel: 1100 x 1000 cells are too many, 1024 x 1024 are not.
    EXPECT_EQ(f->draw_web(fb, "w", 0xFFFFFF, 0xFFFFFF, 0, 1050, 1024, 0), 1100.0f);
    // The refused glyph moves the pen by its full advance but leaves no ink. The frame also has to
    // be blank here for the next glyph to be judged on its own.
    for (std::uint32_t p : fb.pixels)
        ASSERT_EQ(p, 0u);
    // The refused glyph still gets a cache entry, one without cells. The size in the key is 1024 *
    // 64 = 65536.
    const auto& wide = f->web_cache().at(WebGlyphKey{1, 65536, 0, 0});
    EXPECT_EQ(wide.width * wide.height, 0u);
    f->draw_web(fb, "s", 0xFFFFFF, 0xFFFFFF, 0, 1050, 1024, 0);
    const auto& square = f->web_cache().at(WebGlyphKey{2, 65536, 0, 0});
    EXPECT_EQ(square.width, 1024u);
    EXPECT_EQ(square.height, 1024u);
    EXPECT_EQ(fb.pixels[1000 * 1200 + 500], 0xFFFFFFu);
}

TEST(WebMeasure, InkBounds) {
    const Bytes font = sample_ttf();
    struct Case {
        const char* text;
        float spacing;
        std::optional<std::array<float, 4>> box;
    };
    // Boxes are left, right, top, bottom, relative to the starting pen and the baseline, with
    // negative values above it. In " a" with spacing 2 the space takes 4 + 2 pixels, so the square
    // spans 6 to 14. In "Za" glyph 0 begins at 64 / 64 = 1 and reaches 640 / 64 = 10 up, and the
    // square after its advance of 8 ends at 16. A trailing space does not widen the box, and text
    // without ink has no box at all, which is different from an empty one at 0.
    const Case cases[] = {
        {"", 0, std::nullopt},
        {" ", 0, std::nullopt},
        {"   ", 0, std::nullopt},
        {"a", 0, std::array<float, 4>{0, 8, -8, 0}},
        {" a", 0, std::array<float, 4>{4, 12, -8, 0}},
        {" a", 2, std::array<float, 4>{6, 14, -8, 0}},
        {"a ", 0, std::array<float, 4>{0, 8, -8, 0}},
        {"Za", 0, std::array<float, 4>{1, 16, -10, 0}},  // glyph 0 is 64..448 x 0..640
        {"f", 0, std::array<float, 4>{0, 17.375f, -8, 0}},  // composite: square, triangle at 600
    };
    for (const auto& c : cases) {
        auto got = UiFont::ink_bounds_web(font, c.text, 16, c.spacing);
        ASSERT_EQ(got.has_value(), c.box.has_value()) << c.text;
        if (!got)
            continue;
        EXPECT_FLOAT_EQ(got->left, (*c.box)[0]) << c.text;
        EXPECT_FLOAT_EQ(got->right, (*c.box)[1]) << c.text;
        EXPECT_FLOAT_EQ(got->top, (*c.box)[2]) << c.text;
        EXPECT_FLOAT_EQ(got->bottom, (*c.box)[3]) << c.text;
    }
    EXPECT_FALSE(UiFont::ink_bounds_web(Bytes{}, "a", 16, 0));
}

TEST(WebMeasure, KerningFromTheFirstHorizontalSubtable) {
    // The kern table is written with both header layouts of the fixture, and the values must not
    // depend on which one is used.
    for (bool wide : {false, true}) {
        auto spec = fixtures::sample_ttf_spec();
        spec.kern_wide_header = wide;
        const Bytes font = fixtures::write_ttf(spec);
        struct Case {
            char32_t l, r;
            float px, value;
        };
        // A value is units * px / 1024: -64 at 16 px is -1 and 48 is 0.75. These are exact in
        // binary, so they can be compared with plain equality. The pair is ordered, so "ba" does
        // not take the value of "ab".
        const Case cases[] = {
            {U'a', U'b', 16, -1.0f},    // -64 units, first horizontal subtable
            {U'a', U'b', 32, -2.0f},
            {U'b', U'a', 16, 0},        // listed only in the vertical subtable
            {U'b', U'c', 16, 0.75f},    // 48 units, second horizontal subtable
            {U'a', U'a', 16, 0},        // listed nowhere
            {U'Z', U'b', 16, 0},        // no glyph for Z
            {U'\u25A0', U'b', 16, -1.0f},
        };
        for (const auto& c : cases)
            EXPECT_EQ(UiFont::kerning(font, c.l, c.r, c.px), c.value)
                << wide << " " << std::uint32_t(c.l) << " " << std::uint32_t(c.r);
    }
    auto plain = fixtures::sample_ttf_spec();
    // Without pairs, or with bytes that do not parse, the kerning is 0, so a caller can add it
    // without a check of its own.
    plain.kern.clear();
    EXPECT_EQ(UiFont::kerning(fixtures::write_ttf(plain), U'a', U'b', 16), 0.0f);
    EXPECT_EQ(UiFont::kerning(Bytes{0, 1, 0, 0}, U'a', U'b', 16), 0.0f);
}

TEST(WebMeasure, EmMetricsFromOs2) {
    struct Case {
        const char* name;
        std::optional<fixtures::TtfOs2> os2;
        std::int16_t hhea_gap;
        std::optional<std::array<float, 3>> metrics;
    };
    auto os2 = [](std::size_t length, std::uint16_t fs_selection, std::int16_t typo_gap) {
        fixtures::TtfOs2 o;
        // The length cuts the table short, which removes fields at its end. The Windows ascent
        // takes bytes 74 and 75 and the descent bytes 76 and 77, hence the cases at 75, 76 and 78
        // bytes.
        o.length = length;
        o.fs_selection = fs_selection;
        o.typo_line_gap = typo_gap;
        return o;
    };
    // One font unit as a fraction of the em.
    const float u = 1.0f / 1024;
    // Ascent and descent come from the Windows fields, and the gap is what another height has left
    // beyond them. With an hhea gap of 400 that is 800 + 200 + 400 - (900 + 300) = 200. Missing
    // Windows fields count as 0, so the gap grows to 500 and then to 1400. Flags 0x00C0 add bit 7
    // to 0x0040, which selects the typographic height instead: 1000 + 500 - 1200 = 300.
    const Case cases[] = {
        // hhea 800 - (-200) + 0 = 1000 is less than 900 + 300: the gap is clamped to 0.
        {"typographic height below the Windows one", os2(96, 0x0040, 0), 0, std::array{900 * u, 300 * u, 0.0f}},
        {"hhea gap", os2(96, 0x0040, 0), 400, std::array{900 * u, 300 * u, 200 * u}},
        {"typographic metrics by flag", os2(96, 0x00C0, 500), 0, std::array{900 * u, 300 * u, 300 * u}},
        {"no Windows descent below 78 bytes", os2(76, 0x0040, 0), 400, std::array{900 * u, 0.0f, 500 * u}},
        {"no Windows ascent below 76 bytes", os2(75, 0x0040, 0), 400, std::array{0.0f, 0.0f, 1400 * u}},
        {"78 bytes", os2(78, 0x0040, 0), 400, std::array{900 * u, 300 * u, 200 * u}},
        {"no OS/2", std::nullopt, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        auto spec = fixtures::sample_ttf_spec();
        spec.os2 = c.os2;
        spec.line_gap = c.hhea_gap;
        auto m = EmMetrics::from_font(fixtures::write_ttf(spec));
        ASSERT_EQ(m.has_value(), c.metrics.has_value()) << c.name;
        if (!m)
            continue;
        EXPECT_FLOAT_EQ(m->ascent, (*c.metrics)[0]) << c.name;
        EXPECT_FLOAT_EQ(m->descent, (*c.metrics)[1]) << c.name;
        EXPECT_FLOAT_EQ(m->line_gap, (*c.metrics)[2]) << c.name;
    }
    // A Windows descent with the top bit set reads as a signed value and counts positive.
    auto spec = fixtures::sample_ttf_spec();
    spec.os2->win_descent = 0xFF00;  // -256
    auto m = EmMetrics::from_font(fixtures::write_ttf(spec));
    ASSERT_TRUE(m);
    EXPECT_FLOAT_EQ(m->descent, 256 * u);
    EXPECT_FALSE(EmMetrics::from_font(Bytes(100, 0)));
}

TEST(WebDraw, RealFontKeepsMeasureAndPenInStep) {
    if (!std::filesystem::exists(DEJAVU))
        GTEST_SKIP() << "fonts-dejavu-core is not installed";
    auto f = UiFont::load(DEJAVU);
    ASSERT_TRUE(f);
    // Contains two accented letters of two UTF-8 bytes each, so stepping by bytes instead of
    // characters would put the pen off.
    const std::string text = "Briefing: Duskvane \xc3\xa9\xc3\xa0 (Q&A) 1,600";
    Framebuffer fb(600, 60);
    const float end = f->draw_web(fb, text, 0xFFFFFF, 0xC0C0C0, 10.3f, 40.7f, 22.5f, 0);
    // The two agree because the spacing is 0; otherwise the pen would be ahead by the spacing
    // after the last character.
    EXPECT_FLOAT_EQ(end - 10.3f, UiFont::measure_web(f->data(), text, 22.5f, 0));
    auto ink = UiFont::ink_bounds_web(f->data(), text, 22.5f, 0);
    ASSERT_TRUE(ink);
    // Every drawn pixel lies inside the ink box moved to the pen, widened by the rounding cell.
    int drawn = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 600; ++x)
            if (fb.pixels[y * 600 + x]) {
                ++drawn;
                // The margin of one pixel is needed because rounding the phase to a sixteenth can
                // move a glyph by up to 1/32 of a pixel, enough to cross into the neighbouring
                // column or row.
                EXPECT_GE(x, std::floor(10.3f + ink->left) - 1) << x;
                EXPECT_LE(x, std::ceil(10.3f + ink->right) + 1) << x;
                EXPECT_GE(y, std::floor(40.7f + ink->top) - 1) << y;
                EXPECT_LE(y, std::ceil(40.7f + ink->bottom) + 1) << y;
            }
    // Without this a blank frame would pass, since the loop above checks drawn pixels alone.
    EXPECT_GT(drawn, 500);
    // Redrawing from the cache gives the same pixels.
    Framebuffer again(600, 60);
    // Taken after the first draw. An unchanged count then shows that the second draw found its
    // glyphs in the cache.
    const std::size_t cached = f->web_cache().size();
    f->draw_web(again, text, 0xFFFFFF, 0xC0C0C0, 10.3f, 40.7f, 22.5f, 0);
    EXPECT_EQ(f->web_cache().size(), cached);
    EXPECT_EQ(again.pixels, fb.pixels);
    EXPECT_TRUE(EmMetrics::from_font(f->data()));
    EXPECT_NE(UiFont::kerning(f->data(), U'A', U'V', 20), 0.0f);
}

TEST(Sfnt, ReaderBasics) {
    const Bytes font = sample_ttf();
    auto face = sfnt::Face::parse(font);
    ASSERT_TRUE(face);
    EXPECT_EQ(face->units_per_em(), 1024);
    EXPECT_EQ(face->glyph_count(), 9);
    EXPECT_EQ(face->glyph_id(U'a'), fixtures::SAMPLE_SQUARE);
    EXPECT_EQ(face->glyph_id(U'f'), fixtures::SAMPLE_COMPOSITE);
    // An unmapped character is reported as missing, not as glyph 0; falling back to glyph 0
    // happens further up, as the width measured for "Z" shows.
    EXPECT_EQ(face->glyph_id(U'Z'), std::nullopt);
    EXPECT_EQ(face->glyph_id(U'\U0001F600'), std::nullopt);
    EXPECT_EQ(face->advance(fixtures::SAMPLE_TRIANGLE), 576);
    EXPECT_EQ(face->advance(500), 0);
    EXPECT_EQ(face->bounding_box(fixtures::SAMPLE_SPACE), std::nullopt);
    // The box of a composite joins its parts: the triangle is moved by 600 units, so the right
    // side is 600 + 512 = 1112.
    EXPECT_EQ(face->bounding_box(fixtures::SAMPLE_COMPOSITE), (sfnt::GlyphBox{0, 0, 1112, 512}));
    EXPECT_EQ(face->bounding_box(fixtures::SAMPLE_ROUND), (sfnt::GlyphBox{0, 0, 512, 512}));

    // In a collection the table offsets count from the start of the whole file, so a reader that
    // counts them from the face would miss the tables.
    auto ttc = fixtures::wrap_ttc(font);
    auto in_collection = sfnt::Face::parse(ttc);
    ASSERT_TRUE(in_collection);
    EXPECT_EQ(in_collection->glyph_id(U'b'), fixtures::SAMPLE_TRIANGLE);
    EXPECT_EQ(in_collection->bounding_box(fixtures::SAMPLE_TRIANGLE), (sfnt::GlyphBox{0, 0, 512, 512}));

    auto long_spec = fixtures::sample_ttf_spec();
    // The long form stores glyph offsets as 32-bit values, the short one as 16-bit values of half
    // the offset.
    long_spec.long_loca = true;
    auto long_font = fixtures::write_ttf(long_spec);
    auto long_face = sfnt::Face::parse(long_font);
    ASSERT_TRUE(long_face);
    EXPECT_EQ(long_face->bounding_box(fixtures::SAMPLE_QUAD), (sfnt::GlyphBox{0, 0, 512, 512}));

    // Every cut of the file parses or fails cleanly.
    for (std::size_t n = 0; n < font.size(); n += 7) {
        // Each cut gets a buffer of its own size, so a read past its end also leaves the
        // allocation, where a memory checker can notice it.
        const Bytes cut(font.begin(), font.begin() + static_cast<std::ptrdiff_t>(n));
        // A cut may still parse, and then the lookups have to cope with tables that end early. The
        // results do not matter here, only that the calls return.
        if (auto f = sfnt::Face::parse(cut)) {
            (void)f->bounding_box(fixtures::SAMPLE_COMPOSITE);
            (void)f->kerning(fixtures::SAMPLE_SQUARE, fixtures::SAMPLE_TRIANGLE);
        }
        (void)UiFont::from_bytes(cut, "cut");
    }
}

}  // namespace
}  // namespace vornakel::text

namespace vornakel::text {
namespace {

TEST(WebDraw, CharstringOutlinesDrawLikeTrueTypeOnes) {
    auto spec = fixtures::sample_ttf_spec();
    spec.cff = true;
    const Bytes cff_bytes = fixtures::write_ttf(spec);
    auto face = sfnt::Face::parse(cff_bytes);
    ASSERT_TRUE(face);
    EXPECT_TRUE(face->has_cff_outlines());
    auto cff = UiFont::from_bytes(cff_bytes, "cff");
    ASSERT_TRUE(cff);
    auto tt = UiFont::from_bytes(fixtures::sample_ttf(), "tt");
    ASSERT_TRUE(tt);

    // Lines only: the same segments, so the same pixels, on both paths.
    Framebuffer a(48, 32), b(48, 32);
    // The fractions 0.25 and 0.5 give partly covered edges, so the comparison takes in more than
    // full and empty pixels.
    EXPECT_EQ(cff->draw_web(a, "ab", 0xFFFFFF, 0xFFFFFF, 3.25f, 20.5f, 16, 0),
              tt->draw_web(b, "ab", 0xFFFFFF, 0xFFFFFF, 3.25f, 20.5f, 16, 0));
    EXPECT_EQ(a.pixels, b.pixels);
    // Rules out that the frames are equal because both are blank.
    EXPECT_NE(a.pixels[15 * 48 + 6], 0u);
    Framebuffer c(48, 32), d(48, 32);
    // The same comparison through the other drawing call, which takes the whole pixel and the
    // fraction of x separately.
    cff->draw_at_scaled_xy_phase(c, 3, 0.5f, 20, "ab", 16, 0xFFFFFF, 0, 1.0f, 1.0f, false);
    tt->draw_at_scaled_xy_phase(d, 3, 0.5f, 20, "ab", 16, 0xFFFFFF, 0, 1.0f, 1.0f, false);
    EXPECT_EQ(c.pixels, d.pixels);

    auto ink = UiFont::ink_bounds_web(cff_bytes, "a", 16, 0);
    ASSERT_TRUE(ink);
    EXPECT_FLOAT_EQ(ink->left, 0);
    EXPECT_FLOAT_EQ(ink->right, 8);
    EXPECT_FLOAT_EQ(ink->top, -8);
    EXPECT_FLOAT_EQ(ink->bottom, 0);
    EXPECT_FALSE(UiFont::ink_bounds_web(cff_bytes, " ", 16, 0));

    // A cubic: the D shape's straight left half is full, its cut corners nearly empty.
    Framebuffer e(32, 32);
    // Not compared with the TrueType glyph pixel by pixel: quadratics are cut into 8 segments and
    // cubics into 12, so curved edges may differ slightly.
    cff->draw_web(e, "c", 0xFFFFFF, 0xFFFFFF, 4, 20, 16, 0);
    EXPECT_EQ(e.pixels[14 * 32 + 5], 0xFFFFFFu);
    EXPECT_LT(e.pixels[12 * 32 + 11] & 0xFF, 64u);
    EXPECT_GT(e.pixels[16 * 32 + 10] & 0xFF, 200u);
}

}  // namespace
}  // namespace vornakel::text

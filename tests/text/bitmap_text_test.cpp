/*
 * Tests the interface font from its bytes to pixels: loading, rasterising into a glyph cache,
 * measuring and drawing into a framebuffer. Most tests use small fonts made by the fixtures, whose
 * shapes fall on whole pixels at the chosen sizes, so that expected pixels can be worked out by
 * hand. Measuring and drawing both rest on the cached glyph advances, and the last test compares
 * the two on a real font. Tests that need that font are skipped where it is not installed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "fixtures/temp_dir.hpp"
#include "fixtures/ttf.hpp"
#include "render.hpp"
#include "text.hpp"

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

// The pixel left on black by white ink of strength v, with the same value in all three channels.
std::uint32_t grey(std::uint32_t v) { return (v << 16) | (v << 8) | v; }

// A font whose glyph 1 ('t') is a triangle over rows 2..12 and glyph 2 ('r') a rectangle over the
// same rows, at 1000 units per em: at 20 px both are 10 rows high with ymin 2.
Bytes raised_font() {
    fixtures::TtfSpec s;
    s.units_per_em = 1000;
    // Glyph ids follow the order of these calls. Glyph 0 comes first and has no character, as it
    // is the one used for characters the font lacks.
    s.glyphs.push_back({{fixtures::ttf_rect(0, 0, 400, 600)}, {}, 500, {}});
    s.glyphs.push_back({{{{0, 100, true}, {250, 600, true}, {500, 100, true}}}, {}, 550, {U't'}});
    s.glyphs.push_back({{fixtures::ttf_rect(0, 100, 500, 600)}, {}, 550, {U'r'}});
    return fixtures::write_ttf(s);
}

TEST(UiFontLoad, BuildsFromTrueTypeBytesAndCollections) {
    auto f = UiFont::from_bytes(sample_ttf(), "sample");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->name(), "sample");
    EXPECT_EQ(Bytes(f->data().begin(), f->data().end()), sample_ttf());
    // Loading rasterises nothing; the caches fill on request.
    EXPECT_TRUE(f->glyph_cache().empty());
    EXPECT_TRUE(f->web_cache().empty());
    EXPECT_EQ(f->glyph_id(U'a'), fixtures::SAMPLE_SQUARE);
    EXPECT_EQ(f->glyph_id(U'\u25A0'), fixtures::SAMPLE_SQUARE);
    // A character outside the map gives glyph 0 and not an error.
    EXPECT_EQ(f->glyph_id(U'Z'), 0);

    auto ttc = UiFont::from_bytes(fixtures::wrap_ttc(sample_ttf()), "ttc");
    ASSERT_TRUE(ttc);
    EXPECT_EQ(ttc->glyph_id(U'b'), fixtures::SAMPLE_TRIANGLE);
}

TEST(UiFontLoad, UnusableBytesGiveNoFont) {
    const Bytes good = sample_ttf();
    struct Case {
        const char* name;
        Bytes bytes;
    };
    // The cuts keep the beginning intact and drop what it refers to: 12 bytes are just the sfnt
    // header, which announces tables that are no longer there.
    std::vector<Case> cases = {
        {"empty", {}},
        {"text", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'f', 'o', 'n', 't'}},
        {"header only", Bytes(good.begin(), good.begin() + 12)},
        {"directory only", Bytes(good.begin(), good.begin() + 200)},
        {"zeros", Bytes(4096, 0)},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(UiFont::from_bytes(c.bytes, c.name)) << c.name;
}

TEST(UiFontLoad, NameIsTheFileStem) {
    fixtures::TempDir dir;
    struct Case {
        const char* rel;
        const char* name;
    };
    // The last extension is removed and no more, and a dot at the very start does not begin an
    // extension. A lone dot at the end goes away.
    const Case cases[] = {
        {"fonts/.hidden", ".hidden"},
        {"a/b.c.ttf", "b.c"},
        {"plain", "plain"},
        {"Sans.ttf", "Sans"},
        {"trailing.", "trailing"},
    };
    for (const auto& c : cases) {
        const auto path = dir.write(c.rel, sample_ttf());
        auto f = UiFont::load(path);
        ASSERT_TRUE(f) << c.rel;
        EXPECT_EQ(f->name(), c.name) << c.rel;
    }
    EXPECT_FALSE(UiFont::load(dir.path() / "missing.ttf"));
    EXPECT_FALSE(UiFont::load(dir.path()));  // a folder is not a font file
    EXPECT_FALSE(UiFont::load(dir.write("broken.ttf", std::string_view("not a font"))));
}

TEST(UiFontLoad, RealFontLoads) {
    if (!std::filesystem::exists(DEJAVU))
        GTEST_SKIP() << "fonts-dejavu-core is not installed";
    auto f = UiFont::load(DEJAVU);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->name(), "DejaVuSans");
    EXPECT_NE(f->glyph_id(U'A'), 0);
    // A loose lower bound, since the exact width depends on the installed font.
    EXPECT_GT(f->measure_scaled("Hello, world", 16, 0), 60);
}

TEST(UiFontGlyphs, SquareRasterisesOnWholePixels) {
    UiFont f = sample_font();
    // The em is 1024 units and the square 512, so at 16 px it is 512 * 16 / 1024 = 8 pixels wide.
    // Its edges lie on pixel borders, which is why no cell is partly covered.
    const CachedGlyph& g = f.glyph_index(fixtures::SAMPLE_SQUARE, 16, 1.0f);
    EXPECT_EQ(g.width, 8u);
    EXPECT_EQ(g.height, 8u);
    EXPECT_EQ(g.xmin, 0);
    EXPECT_EQ(g.ymin, 0);
    EXPECT_FLOAT_EQ(g.advance_width, 8.0f);
    ASSERT_EQ(g.coverage.size(), 64u);
    for (std::uint8_t v : g.coverage)
        EXPECT_EQ(v, 255);

    const CachedGlyph& space = f.glyph_index(fixtures::SAMPLE_SPACE, 16, 1.0f);
    // The product is compared because a single zero side is enough for an empty bitmap. The
    // advance must still be there, or words would run together.
    EXPECT_EQ(space.width * space.height, 0u);
    EXPECT_FLOAT_EQ(space.advance_width, 4.0f);

    // Size 0 gives an empty glyph without an advance, on which the zero-size measurements further
    // down depend.
    const CachedGlyph& zero = f.glyph_index(fixtures::SAMPLE_SQUARE, 0, 1.0f);
    EXPECT_EQ(zero.width, 0u);
    EXPECT_EQ(zero.height, 0u);
    EXPECT_EQ(zero.advance_width, 0.0f);
}

TEST(UiFontGlyphs, CacheKeyIsQuarterPixelsAndHundredthsOfStretch) {
    UiFont f = sample_font();
    // The size is keyed in rounded quarter pixels: 12.1 * 4 = 48.4 and 12.05 * 4 = 48.2 both give
    // 48, while 12.2 * 4 = 48.8 gives 49. Comparing addresses proves that the same entry came
    // back. It also requires entries to stay where they are when others are added, since the first
    // one is compared again after a second insertion.
    const CachedGlyph& a = f.glyph_index(fixtures::SAMPLE_SQUARE, 12.1f, 1.0f);
    const CachedGlyph& b = f.glyph_index(fixtures::SAMPLE_SQUARE, 12.05f, 1.0f);
    EXPECT_EQ(&a, &b);
    EXPECT_EQ(f.glyph_cache().size(), 1u);
    // Rasterised at the first request's size.
    EXPECT_NEAR(b.advance_width, 512.0f * 12.1f / 1024.0f, 1e-4);
    const CachedGlyph& c = f.glyph_index(fixtures::SAMPLE_SQUARE, 12.2f, 1.0f);
    EXPECT_NE(&a, &c);
    EXPECT_EQ(f.glyph_cache().size(), 2u);
    EXPECT_NEAR(c.advance_width, 512.0f * 12.2f / 1024.0f, 1e-4);
    // Stretch 1.004 rounds to 100 hundredths like 1.0.
    EXPECT_EQ(&f.glyph_index(fixtures::SAMPLE_SQUARE, 12.1f, 1.004f), &a);
    EXPECT_EQ(f.glyph_cache().size(), 2u);
}

TEST(UiFontGlyphs, VerticalStretch) {
    auto f = UiFont::from_bytes(raised_font(), "raised");
    ASSERT_TRUE(f);
    // A copy and not a reference, so the later requests that add to the cache can't affect the
    // glyph the others are compared with.
    const CachedGlyph plain = f->glyph_index(1, 20, 1.0f);
    ASSERT_EQ(plain.height, 10u);
    ASSERT_EQ(plain.ymin, 2);
    const std::size_t w = plain.width;
    ASSERT_GT(w, 0u);
    // Cuts out one row of coverage, row 0 being the top. It uses the plain glyph's width, which
    // holds for the stretched one too because stretching acts on the height alone.
    auto row = [w](const CachedGlyph& g, std::size_t r) {
        return std::vector<std::uint8_t>(g.coverage.begin() + r * w, g.coverage.begin() + (r + 1) * w);
    };
    // If these rows were alike, the comparisons of the top and bottom rows below would prove
    // nothing.
    ASSERT_NE(row(plain, 0), row(plain, 9));  // the triangle is narrow on top

    // 10 rows * 1.1 make 11, and the bottom edge of 2 * 1.1 = 2.2 rounds back to 2. Row 0 samples
    // 0.5 / 1.1 - 0.5, slightly below 0, and row 10 samples about 9.05, past the last row. Both
    // are held at the edge, so they equal the plain glyph's first and last rows.
    const CachedGlyph& tall = f->glyph_index(1, 20, 1.1f);
    EXPECT_EQ(tall.height, 11u);
    EXPECT_EQ(tall.width, w);
    EXPECT_EQ(tall.ymin, 2);
    EXPECT_EQ(tall.xmin, plain.xmin);
    EXPECT_EQ(tall.advance_width, plain.advance_width);
    EXPECT_EQ(row(tall, 0), row(plain, 0));
    EXPECT_EQ(row(tall, 10), row(plain, 9));
    // Row 5 samples s = 5.5 / 1.1 - 0.5 = 4.5: halfway between rows 4 and 5.
    for (std::size_t c = 0; c < w; ++c) {
        const float mixed = (plain.coverage[5 * w + c] * 0.5f + plain.coverage[4 * w + c] * 0.5f);
        // Half-way mixes may end in .5, so rounding to a byte can be off by half a step.
        EXPECT_NEAR(tall.coverage[5 * w + c], mixed, 0.51f) << c;
    }

    // The distance from the baseline is stretched along with the height: 2 * 2 = 4.
    const CachedGlyph& doubled = f->glyph_index(2, 20, 2.0f);
    EXPECT_EQ(doubled.height, 20u);
    EXPECT_EQ(doubled.ymin, 4);

    // 10.05 rows round to 10 and the coverage is unchanged. Resampling at this factor would have
    // mixed a little of row 8 into row 9, since 9.5 / 1.005 - 0.5 is about 8.95.
    const CachedGlyph& near_one = f->glyph_index(1, 20, 1.005f);
    EXPECT_EQ(near_one.height, 10u);
    EXPECT_EQ(near_one.coverage, plain.coverage);
    EXPECT_EQ(near_one.ymin, 2);
}

TEST(UiFontMeasure, AdvancesAndSpacing) {
    UiFont f = sample_font();
    struct Case {
        const char* text;
        float px, spacing;
        std::int32_t width;
    };
    // Spacing goes between characters, not after the last, and the sum is rounded once at the end:
    // 24 + 0.8 = 24.8 gives 25. The broken byte becomes a replacement character, which the font
    // lacks, so it advances like glyph 0: 8 + 8 = 16.
    const Case cases[] = {
        {"", 16, 0.4f, 0},
        {"a", 16, 0.4f, 8},        // one character: no spacing
        {"aaa", 16, 0.4f, 25},     // 24 + 2 x 0.4
        {"ab", 16, 0, 17},         // 8 + 9
        {"a b", 16, 0, 21},        // the space advances 4
        {"aaa", 0, 0.4f, 1},       // size 0 measures only round(0.8)
        {"aaaa", 0, 0.4f, 1},      // round(1.2)
        {"Z", 16, 0, 8},           // outside the map: glyph 0, advance 512 units
        {"a\xff", 16, 0, 16},      // a broken byte is one replacement character
    };
    for (const auto& c : cases)
        EXPECT_EQ(f.measure_scaled(c.text, c.px, c.spacing), c.width) << c.text << " " << c.px;
}

TEST(UiFontDraw, WholePixelsDrawOneSplat) {
    UiFont f = sample_font();
    Framebuffer fb(32, 32);
    // The y position is the baseline. The square stands on it, so with a baseline of 20 its eight
    // rows are 12 to 19.
    f.draw_at_scaled_xy_phase(fb, 4, 0.0f, 20.0f, "a", 16, 0xFFFFFF, 0, 1.0f, 1.0f, false);
    for (std::int32_t y = 0; y < 32; ++y)
        for (std::int32_t x = 0; x < 32; ++x) {
            const bool inside = x >= 4 && x < 12 && y >= 12 && y < 20;
            EXPECT_EQ(fb.pixels[y * 32 + x], inside ? 0xFFFFFFu : 0u) << x << "," << y;
        }
}

TEST(UiFontDraw, HalfPixelPhaseSplatsTwiceAtHalfAlpha) {
    UiFont f = sample_font();
    Framebuffer fb(32, 32);
    f.draw_at_scaled_xy_phase(fb, 4, 0.5f, 20.0f, "a", 16, 0xFFFFFF, 0, 1.0f, 1.0f, false);
    // Column 4 gets the left splat (128), 5..11 both (128, then 128 of white over it: 191),
    // 12 the right splat only: ink reaches one column past the bitmap.
    const std::uint32_t expected[] = {0, 128, 191, 191, 191, 191, 191, 191, 191, 128, 0};
    for (std::int32_t x = 3; x <= 13; ++x)
        EXPECT_EQ(fb.pixels[15 * 32 + x], grey(expected[x - 3])) << x;
    // A shift to the side must not spill into the rows directly above and below the glyph.
    EXPECT_EQ(fb.pixels[11 * 32 + 6], 0u);
    EXPECT_EQ(fb.pixels[20 * 32 + 6], 0u);

    // The same on a baseline of 10.5, split over two rows.
    Framebuffer vb(32, 32);
    f.draw_at_scaled_xy_phase(vb, 4, 0.0f, 10.5f, "a", 16, 0xFFFFFF, 0, 1.0f, 1.0f, false);
    // The square now reaches from 2.5 to 10.5, so rows 2 and 10 get half the ink and rows 3 to 9
    // both splats. That is the same profile as before, read downwards.
    for (std::int32_t y = 1; y <= 11; ++y)
        EXPECT_EQ(vb.pixels[y * 32 + 6], grey(expected[y - 1])) << y;
}

TEST(UiFontDraw, ShadowDarkensBeforeTheGlyph) {
    UiFont f = sample_font();
    Framebuffer fb(32, 32);
    // The ground is white because a shadow that darkens would not show on black.
    fb.rect(0, 0, 32, 32, 0xFFFFFF);
    f.draw_at_scaled_xy_phase(fb, 4, 0.0f, 20.0f, "a", 16, 0xFF0000, 0, 1.0f, 1.0f, true);
    // Glyph cells x 4..11, y 12..19; the shadow is the same square one pixel lower right.
    EXPECT_EQ(fb.pixels[20 * 32 + 12], grey(55));   // shadow only
    EXPECT_EQ(fb.pixels[13 * 32 + 12], grey(55));
    // This cell lies in both squares. Pure red shows that the shadow was drawn first and is fully
    // covered.
    EXPECT_EQ(fb.pixels[13 * 32 + 5], 0xFF0000u);   // the glyph over its shadow
    // This cell is right of the glyph and above the shadow; the next one is below the glyph and
    // left of the shadow.
    EXPECT_EQ(fb.pixels[12 * 32 + 12], 0xFFFFFFu);  // neither
    EXPECT_EQ(fb.pixels[20 * 32 + 4], 0xFFFFFFu);
}

TEST(UiFontDraw, BlitCoverageExponentAndAlpha) {
    CachedGlyph g;
    g.width = 2;
    g.height = 1;
    g.coverage = {128, 0};
    struct Case {
        float exponent;
        std::uint8_t alpha;
        std::uint32_t out;
    };
    // The exponent works on coverage as a fraction, and one below 1 strengthens thin edges: (128 /
    // 255) ^ 0.9 * 255 is about 137. Alpha then scales the result, so 128 * 128 / 255 gives 64.
    const Case cases[] = {{0.9f, 255, 137}, {1.0f, 255, 128}, {1.0f, 128, 64}, {0.9f, 0, 0}};
    for (const auto& c : cases) {
        Framebuffer fb(3, 2);
        blit_coverage(fb, g, 1, 1, 0xFFFFFF, c.alpha, c.exponent);
        EXPECT_EQ(fb.pixels[1 * 3 + 1], grey(c.out)) << c.exponent << " " << int(c.alpha);
        EXPECT_EQ(fb.pixels[1 * 3 + 2], 0u);  // zero coverage is skipped
        EXPECT_EQ(fb.pixels[0], 0u);
    }
    Framebuffer fb(3, 2);
    // An empty glyph, one wholly off the top left, and one starting at column 3 of a framebuffer 3
    // wide must all leave it untouched.
    blit_coverage(fb, CachedGlyph{}, 0, 0, 0xFFFFFF, 255, 1.0f);
    blit_coverage(fb, g, -5, -5, 0xFFFFFF, 255, 1.0f);
    blit_coverage(fb, g, 3, 0, 0xFFFFFF, 255, 1.0f);
    for (std::uint32_t p : fb.pixels)
        EXPECT_EQ(p, 0u);
}

TEST(UiFontDraw, EmptyTextZeroSizeAndMissingCharacters) {
    UiFont f = sample_font();
    Framebuffer fb(32, 32);
    // The shadow is switched on in these calls, but on black it would not show, so the check is
    // about the white ink.
    f.draw_at_scaled_xy_phase(fb, 4, 0.0f, 20.0f, "", 16, 0xFFFFFF, 0, 1.0f, 1.0f, true);
    f.draw_at_scaled_xy_phase(fb, 4, 0.0f, 20.0f, "a", 0, 0xFFFFFF, 0, 1.0f, 1.0f, true);
    f.draw_at_scaled_xy_phase(fb, 4, 0.0f, 20.0f, "a", -3, 0xFFFFFF, 0, 1.0f, 1.0f, true);
    for (std::uint32_t p : fb.pixels)
        ASSERT_EQ(p, 0u);

    // Characters the map lacks draw glyph 0, the 64..448 x 0..640 rectangle.
    Framebuffer z(32, 32), snow(32, 32);
    f.draw_at_scaled_xy_phase(z, 4, 0.0f, 20.0f, "Z", 16, 0xFFFFFF, 0, 1.0f, 1.0f, false);
    f.draw_at_scaled_xy_phase(snow, 4, 0.0f, 20.0f, "\u2603", 16, 0xFFFFFF, 0, 1.0f, 1.0f, false);
    EXPECT_EQ(z.pixels, snow.pixels);
    // At 16 px glyph 0 covers columns 1 to 6 from the pen and 640 * 16 / 1024 = 10 rows. From pen
    // 4 and baseline 20 its top left cell is therefore (5, 10), and column 4 stays empty.
    EXPECT_EQ(z.pixels[10 * 32 + 5], 0xFFFFFFu);
    EXPECT_EQ(z.pixels[10 * 32 + 4], 0u);
}

TEST(UiFontDraw, ClipsPerPixel) {
    UiFont f = sample_font();
    Framebuffer fb(16, 16);
    // The glyph covers -4 to 3 in both directions, so a 4 x 4 corner remains. Testing the whole
    // framebuffer also catches cut-off pixels that wrap round to the end of another row. The
    // shadow is black on black and leaves no trace.
    f.draw_at_scaled_xy_phase(fb, -4, 0.0f, 4.0f, "a", 16, 0xFFFFFF, 0, 1.0f, 1.0f, true);
    for (std::int32_t y = 0; y < 16; ++y)
        for (std::int32_t x = 0; x < 16; ++x)
            EXPECT_EQ(fb.pixels[y * 16 + x], (x < 4 && y < 4) ? 0xFFFFFFu : 0u) << x << "," << y;
    // Far outside, and with positions no pixel can hold: nothing is drawn, nothing breaks.
    Framebuffer none(16, 16);
    // Converting a NaN, an infinity or a float out of range to an integer is undefined in C++, so
    // such positions have to be dealt with before a pixel is computed from them.
    const float far[] = {1e9f, -1e9f, INFINITY, -INFINITY, NAN};
    for (float p : far) {
        f.draw_at_scaled_xy_phase(none, 0, p, 8.0f, "ab", 16, 0xFFFFFF, 0, 1.0f, 1.0f, true);
        f.draw_at_scaled_xy_phase(none, 0, 0.0f, p, "ab", 16, 0xFFFFFF, 0, 1.0f, 1.0f, true);
    }
    // At the ends of the integer range, adding a glyph offset or the shadow's pixel to the start
    // could overflow.
    f.draw_at_scaled_xy_phase(none, INT32_MAX, 0.0f, 8.0f, "ab", 16, 0xFFFFFF, 0, 1.0f, 1.0f, true);
    f.draw_at_scaled_xy_phase(none, INT32_MIN, 0.0f, 8.0f, "ab", 16, 0xFFFFFF, 0, 1.0f, 1.0f, true);
    for (std::uint32_t p : none.pixels)
        EXPECT_EQ(p, 0u);
}

TEST(UiFontDraw, MeasuredWidthMatchesThePenAtAnyStretch) {
    if (!std::filesystem::exists(DEJAVU))
        GTEST_SKIP() << "fonts-dejavu-core is not installed";
    auto f = UiFont::load(DEJAVU);
    ASSERT_TRUE(f);
    const std::string text = "Quellmark: 1,600 units";
    // Measuring takes no stretch, while the sum below asks for glyphs stretched by 1.1. The two
    // agree because stretching leaves the advance alone.
    const std::int32_t w = f->measure_scaled(text, 14.5f, 0.25f);
    float sum = 0;
    // The text is ASCII, so a byte is a character. The cast keeps a signed char from turning
    // negative on the way to a code point.
    for (char ch : text)
        sum += f->glyph_index(f->glyph_id(static_cast<unsigned char>(ch)), 14.5f, 1.1f).advance_width + 0.25f;
    // The loop adds spacing after the last character as well, so one is taken off before rounding.
    EXPECT_EQ(w, static_cast<std::int32_t>(std::round(sum - 0.25f)));
    // Drawing puts ink only after the pen start and before its end plus the splat column.
    Framebuffer fb(400, 40);
    f->draw_at_scaled_xy_phase(fb, 10, 0.3f, 25.0f, text, 14.5f, 0xFFFFFF, 0.25f, 1.1f, 0.9f, false);
    // Starting values beyond both sides: if nothing were drawn, max_x would stay at -1 and fail
    // the last check.
    std::int32_t min_x = 400, max_x = -1;
    for (std::int32_t y = 0; y < 40; ++y)
        for (std::int32_t x = 0; x < 400; ++x)
            if (fb.pixels[y * 400 + x]) {
                min_x = std::min(min_x, x);
                max_x = std::max(max_x, x);
            }
    EXPECT_GE(min_x, 10);
    EXPECT_LE(max_x, 10 + w + 2);
    // The lower limit makes sure that the text was drawn to its end and did not merely stay inside
    // the bounds.
    EXPECT_GT(max_x, 10 + w - 4);
}

}  // namespace
}  // namespace vornakel::text

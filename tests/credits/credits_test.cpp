// The credits roll's pieces: the script scan, the layout by style, the frame measures, the
// fixed-rate scrolling, the mask placement, the halo and the compositing.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "credits.hpp"
#include "fixtures/credits.hpp"
#include "fixtures/ttf.hpp"
#include "render.hpp"
#include "text.hpp"

namespace vornakel::credits {
namespace {

using fixtures::CreditRecord;
using fixtures::credits_script;

// Copies the characters into raw bytes, so "\xff" in a script literal reaches the scan as the
// single byte 0xFF.
Bytes bytes_of(std::string_view s) { return Bytes(s.begin(), s.end()); }

// The scan never reports an error. It starts at the first list marker and stops at the first
// record that does not match, keeping what it had read before. Spacing is strict, since a blank
// after the comma already ends the list, while surplus braces and a missing comma are tolerated.
TEST(CreditsScan, ReadsRecordsAsWritten) {
    struct Case {
        const char* what;
        std::string script;
        // Text after unescaping and repair, and the style clamped to 255, so "300" is expected as
        // 255 and not as 300 modulo 256, which would be 44.
        std::vector<CreditEntry> expected;
    };
    const Case cases[] = {
        {"two records", "x=[{name:\"Lead\",style:2},{name:\"Ann Bell\",style:4}];",
         {{"Lead", 2}, {"Ann Bell", 4}}},
        {"a backslash keeps the quote", R"(c=[{name:"say \"hi\"",style:3}])", {{"say \"hi\"", 3}}},
        {"a backslash before n is the letter", R"(c=[{name:"a\nb",style:4}])", {{"anb", 4}}},
        {"a backslash before a backslash", R"(c=[{name:"a\\",style:4}])", {{"a\\", 4}}},
        {"300 saturates to 255", "c=[{name:\"a\",style:300}]", {{"a", 255}}},
        {"007 reads 7", "c=[{name:\"a\",style:007}]", {{"a", 7}}},
        {"no digit reads 0", "c=[{name:\"a\",style:}]", {{"a", 0}}},
        {"a space after the comma ends the list", "c=[{name:\"a\",style:2}, {name:\"b\",style:3}]", {{"a", 2}}},
        {"braces are skipped, the comma is not needed", "c=[{name:\"a\",style:2}}}{name:\"b\",style:3}]",
         {{"a", 2}, {"b", 3}}},
        {"a malformed record ends the list", "c=[{name:\"a\",style:2},{name:\"b\" ,style:3}]", {{"a", 2}}},
        {"a name cut by the end is dropped", "c=[{name:\"a\",style:2},{name:\"b", {{"a", 2}}},
        {"a backslash at the end is dropped", "c=[{name:\"a\",style:2},{name:\"b\\", {{"a", 2}}},
        {"no start marker", "c=[ {name:\"a\",style:2}]", {}},
        {"an empty list", "c=[{name:\"\",style:6}]", {{"", 6}}},
        {"the first marker starts the scan", "[{name:\"a\",style:1}][{name:\"b\",style:2}]", {{"a", 1}}},
        {"invalid bytes become U+FFFD", std::string("c=[{name:\"a\xff\",style:2}]"), {{"a\xEF\xBF\xBD", 2}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scan(bytes_of(c.script)), c.expected) << c.what;
}

// Quotes and backslashes must survive writing by the fixture and reading by the scan, which ties
// the two escaping rules together: a change to one needs the other.
TEST(CreditsScan, TheFixtureScriptRoundTripsAndStopsAt5001Records) {
    const std::vector<CreditRecord> few = {{"Quellmark \"Team\"", "1"}, {"C:\\path", "2"}, {"", "6"}};
    EXPECT_EQ(scan(credits_script(few)),
              (std::vector<CreditEntry>{{"Quellmark \"Team\"", 1}, {"C:\\path", 2}, {"", 6}}));

    std::vector<CreditRecord> many;
    // Writes n0 to n5001, one record more than the limit. The 5001st record is n5000, so the
    // surplus one is dropped from the end and not from the start.
    for (int i = 0; i < 5002; ++i)
        many.push_back({fmt::format("n{}", i), "4"});
    const auto read = scan(credits_script(many));
    ASSERT_EQ(read.size(), MAX_RECORDS);
    EXPECT_EQ(read.back().text, "n5000");
}

// Ascent and descent add up to one em and there is no gap, so the unrounded height equals the font
// size and expected positions are easy to work out by hand.
constexpr text::EmMetrics EVEN{0.8f, 0.2f, 0.0f};

TEST(CreditsLayout, PlacesLinesByStyle) {
    struct Case {
        const char* what;
        std::vector<CreditEntry> entries;
        // Text lines and rules are measured with separate metrics. Most cases pass the same pair
        // for both; the rule case differs on purpose, to show which one is used.
        text::EmMetrics text_m, rule_m;
        float u;
        // The y of a line is its baseline, not its top. For the title that is 26.8 of space, 2 for
        // half of the 4 pixel gap, and the ascent of 32, which gives 60.8.
        std::vector<CreditLine> lines;
        float height;
    };
    // Heights include the space after the last line: one style 2 record takes 50, so two of them
    // give baselines 23 and 73 and a height of 100. In the rule case the metrics at size 16 are
    // 12, 4 and a gap of 1.6 rounded to 2, which add up to the 18 at the end of the expected
    // height.
    const Case cases[] = {
        // Style 3's descent 4.4 rounds to 4, so it becomes 5 and the ascent 17.
        {"style 2 then 3", {{"a", 2}, {"b", 3}}, EVEN, EVEN, 1, {{"a", 28, 23, false, false}, {"b", 22, 78, false, false}}, 92},
        {"empty records keep the larger gap", {{"", 2}, {"", 5}}, EVEN, EVEN, 1, {}, 50},
        {"the pending gap goes before the next line", {{"", 2}, {"", 5}, {"x", 4}}, EVEN, EVEN, 1,
         {{"x", 18, 65, false, false}}, 70},
        {"styles 0 and 9 leave nothing", {{"a", 0}, {"b", 9}, {"c", 255}}, EVEN, EVEN, 1, {}, 0},
        {"style 0 between two lines", {{"a", 2}, {"z", 0}, {"b", 2}}, EVEN, EVEN, 1,
         {{"a", 28, 23, false, false}, {"b", 28, 73, false, false}}, 100},
        {"a rule ignores its text and the pending gap's raise", {{"a", 5}, {"hello", 6}}, EVEN, {0.75f, 0.25f, 0.1f}, 1,
         {{"a", 14, 12, false, false}, {"", 16, 16 + 50 + 1 + 12 - 4, false, true}}, 16 + 50 + 18},
        {"a title takes the font's line height", {{"T", 1}}, {0.8f, 0.2f, 0.1f}, EVEN, 1,
         {{"T", 40, 26.8f + 2 + 32, true, false}}, 26.8f + 44 + 26.8f},
        {"credit units scale everything", {{"a", 2}}, EVEN, EVEN, 2, {{"a", 56, 46, false, false}}, 100},
    };
    for (const Case& c : cases) {
        const CreditsLayout layout = lay_out(c.entries, c.text_m, c.rule_m, c.u);
        // Must stop the test on a mismatch, because the loop below indexes both lists by the
        // expected count.
        ASSERT_EQ(layout.lines.size(), c.lines.size()) << c.what;
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_EQ(layout.lines[i].text, c.lines[i].text) << c.what;
            // Sizes and positions are sums of floats such as 26.8f, so they are compared with a
            // tolerance of a few units in the last place.
            EXPECT_FLOAT_EQ(layout.lines[i].size, c.lines[i].size) << c.what;
            EXPECT_FLOAT_EQ(layout.lines[i].y, c.lines[i].y) << c.what;
            EXPECT_EQ(layout.lines[i].title, c.lines[i].title) << c.what;
            EXPECT_EQ(layout.lines[i].rule, c.lines[i].rule) << c.what;
        }
        EXPECT_FLOAT_EQ(layout.height, c.height) << c.what;
    }
}

// Ascent, descent and gap are rounded one by one. When the descent loses its fraction, one pixel
// moves over from the ascent, so their sum stays the same: at size 22, 17.6 and 4.4 round to 18
// and 4, then become 17 and 5. With an ascent of 0 nothing moves, or it would turn negative.
TEST(CreditsLayout, RoundedMetricsMoveLostDescentIntoTheAscentOnlyWhenThereIsSome) {
    struct Case {
        text::EmMetrics m;
        float size;
        float a, d, g;
    };
    const Case cases[] = {
        {EVEN, 22, 17, 5, 0},                 // 4.4 rounds down: taken from the ascent
        {EVEN, 28, 22, 6, 0},                 // 5.6 rounds up: kept
        {{0.01f, 0.14f, 0.05f}, 10, 0, 1, 1},  // no ascent to take from
        {{0.5f, 0.25f, 0.0f}, 16, 8, 4, 0},    // exact
    };
    for (const Case& c : cases) {
        const RoundedMetrics r = rounded_metrics(c.m, c.size);
        // Exact comparison is right here, since rounded metrics are whole numbers.
        EXPECT_EQ(r.ascent, c.a) << c.size;
        EXPECT_EQ(r.descent, c.d) << c.size;
        EXPECT_EQ(r.gap, c.g) << c.size;
    }
}

TEST(CreditsFrame, ColumnAndWindowFollowTheHeightAndTheContentBox) {
    const CreditsFrame f = frame_measures(1920, 1080, 2000);
    // One credit unit is the window height over 960, so 1080 gives 1.125.
    EXPECT_FLOAT_EQ(f.u, 1.125f);
    EXPECT_FLOAT_EQ(f.left, 240 + 0.23f * 1440);
    EXPECT_FLOAT_EQ(f.column_width, 0.57f * 1440);
    // The integer edges are the rounded float ones: 240 + 331.2 = 571.2 gives 571, and adding the
    // column width of 820.8 gives 1392.
    EXPECT_EQ(f.left_i, 571);
    EXPECT_EQ(f.right_i, 1392);
    EXPECT_EQ(f.top_i, 110);
    EXPECT_EQ(f.bottom_i, 1007);
    // The layout height is in pixels but the scroll position is in credit units, hence the
    // division: (2000 - 896.4) / 1.125 is about 980.98. Mixing the two would only show at heights
    // other than 960.
    EXPECT_NEAR(f.pos_max, (2000 - 0.83f * 1080) / 1.125f, 1e-3);
    // A wider window centres the 16:9 box; a short layout cannot scroll.
    const CreditsFrame wide = frame_measures(2560, 1080, 100);
    EXPECT_FLOAT_EQ(wide.left, f.left + 320);
    EXPECT_EQ(wide.pos_max, 0.0f);
    const CreditsFrame empty = frame_measures(0, 0, 10);
    // A window of height 0 is measured as if it were 1 pixel high, which keeps u above zero for
    // the divisions by it.
    EXPECT_FLOAT_EQ(empty.u, 1.0f / 960);
}

// Ticks run at 59.5 per second and the fraction is dropped: 3.0 s is 178.5, so 178, less 4 is 174.
// Times that would give a negative count, and NaN, yield 0, and a huge time saturates instead of
// overflowing the conversion.
TEST(CreditsTicks, DueTicksCountFromTheOpeningLessFour) {
    EXPECT_EQ(ticks_due(3.0), 174u);
    EXPECT_EQ(ticks_due(0), 0u);
    // 5 / 59.5 s is exactly the fifth tick; the extra nanosecond keeps float error from rounding
    // it down to the fourth.
    EXPECT_EQ(ticks_due(5.0 / 59.5 + 1e-9), 1u);
    EXPECT_EQ(ticks_due(-1), 0u);
    EXPECT_EQ(ticks_due(std::nan("")), 0u);
    EXPECT_EQ(ticks_due(1e300), UINT64_MAX);
}

TEST(CreditsTicks, TheRollStartsAfterThePauseAndAWheelStepStopsIt) {
    CreditsScroll s;
    // The second argument is the total tick count to reach, not a number of ticks to add, so the
    // next call with 121 runs a single tick.
    advance(s, 120, false, false, 1000);
    EXPECT_EQ(s.pos, 0.0f);
    advance(s, 121, false, false, 1000);
    EXPECT_EQ(s.pos, 1.0f);
    advance(s, 174, false, false, 1000);
    EXPECT_EQ(s.pos, 54.0f);  // the shot at 3.0 s

    // One wheel step moves 100 units at once and restarts the 120 tick pause, so the position
    // holds at 154 until the 121st tick. Steps are clamped to the range: 155 - 300 gives 0, and 20
    // steps from there stop at 1000.
    apply_wheel(s, 1, 1000);
    EXPECT_EQ(s.pos, 154.0f);
    for (int i = 1; i <= 120; ++i) {
        tick(s, false, false, 1000);
        ASSERT_EQ(s.pos, 154.0f) << i;
    }
    tick(s, false, false, 1000);
    EXPECT_EQ(s.pos, 155.0f);
    apply_wheel(s, -3, 1000);
    EXPECT_EQ(s.pos, 0.0f);
    apply_wheel(s, 20, 1000);
    EXPECT_EQ(s.pos, 1000.0f);
}

// A held key starts at speed 5 and gains 1 per tick up to 50, so index 45 is the first at full
// speed. After the release the speed falls by 2 per tick, while the pause is counted from the
// release and not from the moment the roll stands still.
TEST(CreditsTicks, HoldingAKeyGrowsTheSpeedAndLettingGoBrakesDuringThePause) {
    CreditsScroll s;
    std::vector<float> speeds;
    for (int i = 0; i < 50; ++i) {
        tick(s, true, false, 1000);
        // The position is already at its lower limit, so holding Up changes only the speed.
        ASSERT_EQ(s.pos, 0.0f);
        speeds.push_back(s.vel);
    }
    EXPECT_EQ(speeds[0], -5.0f);
    EXPECT_EQ(speeds[1], -6.0f);
    EXPECT_EQ(speeds[45], -50.0f);
    EXPECT_EQ(speeds[49], -50.0f);
    // Up wins over Down.
    tick(s, true, true, 1000);
    EXPECT_EQ(s.vel, -50.0f);

    std::vector<float> braking;
    for (int i = 0; i < 120; ++i) {
        tick(s, false, false, 1000);
        braking.push_back(s.vel);
        ASSERT_TRUE(s.wait) << i;
    }
    EXPECT_EQ(braking[0], -48.0f);
    // From -50, 24 ticks of braking leave -50 + 48 = -2, and the next one reaches 0.
    EXPECT_EQ(braking[23], -2.0f);
    EXPECT_EQ(braking[24], 0.0f);
    EXPECT_EQ(braking[119], 0.0f);
    tick(s, false, false, 1000);
    EXPECT_EQ(s.vel, 1.0f);  // the 121st tick after the release rolls again
    EXPECT_EQ(s.pos, 1.0f);

    CreditsScroll d;
    for (int i = 0; i < 3; ++i)
        tick(d, false, true, 1000);
    EXPECT_EQ(d.pos, 5.0f + 6.0f + 7.0f);
    std::vector<float> forward;
    for (int i = 0; i < 5; ++i) {
        tick(d, false, false, 1000);
        forward.push_back(d.vel);
    }
    // From 7 the steps are 5, 3, 1, and then 0: braking stops at zero and does not swing to -1.
    // The position still takes in the braking speeds, 9 units in all.
    EXPECT_EQ(forward, (std::vector<float>{5, 3, 1, 0, 0}));
    EXPECT_EQ(d.pos, 18.0f + 5 + 3 + 1);
}

// The cap keeps a very late frame from running an unbounded loop. The rest is not lost: 3600 s are
// 214196 due ticks, so the first call runs 200000 and the second the remaining 14196.
TEST(CreditsTicks, NothingMovesWithoutRoomAndAFrameRunsAtMost200000Ticks) {
    CreditsScroll s;
    advance(s, 1000, false, true, 0);
    apply_wheel(s, 5, 0);
    EXPECT_EQ(s.pos, 0.0f);

    CreditsScroll late;
    const std::uint64_t due = ticks_due(3600.0);
    EXPECT_EQ(advance(late, due, false, false, 1e9f), MAX_TICKS_PER_FRAME);
    EXPECT_EQ(late.ticks, MAX_TICKS_PER_FRAME);
    EXPECT_EQ(advance(late, due, false, false, 1e9f), due - MAX_TICKS_PER_FRAME);
    EXPECT_EQ(late.ticks, due);
}

// Index 0 is the credits font and the number passed to runs_of counts the fallbacks after it.
// Neighbouring characters with the same font share a run, so a character that no font has falls
// back to 0 and does not split the text around it.
TEST(CreditsRuns, EachCharacterTakesTheFirstFontThatHasIt) {
    // Font 0 lacks 'X' and 'Y', font 1 lacks 'X', font 2 has only 'X'.
    const auto has = [](std::size_t k, char32_t c) {
        if (k == 0)
            return c != 'X' && c != 'Y';
        if (k == 1)
            return c != 'X';
        return c == 'X';
    };
    const auto runs = runs_of("abXYc\xC3\xA9", 2, has);
    ASSERT_EQ(runs.size(), 4u);
    const std::pair<std::uint32_t, std::string> expected[] = {{0, "ab"}, {2, "X"}, {1, "Y"}, {0, "c\xC3\xA9"}};
    for (std::size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].font, expected[i].first) << i;
        EXPECT_EQ(runs[i].text, expected[i].second) << i;
    }
    // Without fallbacks, or when nobody has it, the credits font draws it.
    const auto alone = runs_of("aXb", 0, has);
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_EQ(alone[0].text, "aXb");
    const auto none = runs_of("aQb", 1, [](std::size_t k, char32_t c) { return k == 0 && c != 'Q'; });
    ASSERT_EQ(none.size(), 1u);
}

// The extra pixel is letter spacing given to the measure and applies in each run, so "abc" and
// "oa" together grow by 3 + 2 = 5.
TEST(CreditsMask, ATitleIsOnePixelWiderPerCharacter) {
    const Bytes font = fixtures::sample_ttf();
    const MeasureRun measure = [&](std::uint32_t, std::string_view t, float size, float sp) {
        return text::UiFont::measure_web(font, t, size, sp);
    };
    const std::vector<ui::CreditRun> runs = {{0, "abc"}, {1, "oa"}};
    EXPECT_NEAR(line_width(runs, 24, 1, measure) - line_width(runs, 24, 0, measure), 5.0f, 1e-3);
    EXPECT_NEAR(line_width(runs, 24, 0, measure),
                text::UiFont::measure_web(font, "abc", 24, 0) + text::UiFont::measure_web(font, "oa", 24, 0), 1e-3);
}

// With a width of 100 the pen belongs at floor(314.8 + 294.4 - 1) = 608. The mask starts 9 pixels
// left of it, and dx counts from the floored column edge 294, so dx is 305.
TEST(CreditsMask, PlacementCentresThePenAndCutsLongLinesToTheColumn) {
    const CreditsFrame f = frame_measures(1280, 960, 0);
    ASSERT_FLOAT_EQ(f.left, 294.4f);
    const MaskPlacement p = place_mask(100, 20, f);
    EXPECT_EQ(p.w, 118);
    EXPECT_EQ(p.h, 50);
    EXPECT_EQ(p.pen_x, 9.0f);
    EXPECT_EQ(p.baseline, 30);
    EXPECT_EQ(p.dx, 608 - 9 - 294);
    EXPECT_EQ(p.dy, -30);
    // These widths run from empty through exactly the column width to far beyond it. For the long
    // ones the mask is cut and pen_x goes negative instead, so the middle of the text still shows
    // and the memory stays bounded.
    for (const float width : {0.0f, 100.0f, 729.6f, 1e5f, 1e7f}) {
        const MaskPlacement m = place_mask(width, 20, f);
        // The pen lands where the uncut mask would put it...
        EXPECT_EQ(std::floor(f.left) + static_cast<float>(m.dx) + m.pen_x,
                  std::floor((f.column_width - width) / 2 + f.left - 1))
            << width;
        // ...and the canvas never reaches far past the column.
        EXPECT_LE(m.w, static_cast<std::int32_t>(f.column_width) + 2 * halo_radius(f.u) + 3 + 18) << width;
        EXPECT_GE(static_cast<float>(m.dx), -halo_radius(f.u) - 1.0f) << width;
    }
}

// Equal values beside and above the centre show that both passes use the same weights. At the
// border the weights that fall outside are dropped and the others are not scaled up, so ink in the
// corner spreads with the same 254 and 104 as in the middle.
TEST(CreditsMask, TheHaloIsASeparableGaussianWithoutEdgeRenormalisation) {
    std::vector<std::uint8_t> ink(9 * 9, 0);
    ink[4 * 9 + 4] = 255;
    ink[0] = 255;
    const auto halo = halo_of(ink, 9, 9, 1.0f);
    EXPECT_EQ(halo[4 * 9 + 4], 254);
    EXPECT_EQ(halo[4 * 9 + 5], 104);
    EXPECT_EQ(halo[3 * 9 + 4], 104);
    EXPECT_EQ(halo[5 * 9 + 5], 17);
    EXPECT_EQ(halo[4 * 9 + 6], 0);
    EXPECT_EQ(halo[4 * 9 + 7], 0);
    EXPECT_EQ(halo[0], 254);  // the corner keeps the weights it has
    EXPECT_EQ(halo[1], 104);
    EXPECT_EQ(halo_radius(1.0f), 2);
    EXPECT_EQ(halo_radius(0.1f), 1);
    EXPECT_EQ(halo_radius(4.0f), 6);
}

// Order matters: the halo darkens the background first, then the ink is mixed over it. For column
// 13 grey 128 becomes 128 * 191 / 255 = 95, and mixing in red 180 at 128 / 255 gives 137, which is
// 0x89. Both divisions round down.
TEST(CreditsMask, CompositingDarkensByTheHaloThenBlendsTheInk) {
    CreditsFrame f;
    // The mask is placed from the floored left edge, 10, while clipping uses left_i, 11, so the
    // first mask column falls outside the window.
    f.left = 10.5f;
    f.left_i = 11;
    f.right_i = 14;
    f.top_i = 5;
    f.bottom_i = 7;
    CreditMask m;
    m.w = 4;
    m.h = 3;
    m.dx = 0;  // columns 10..13
    m.dy = -1;  // rows 4..6 for line row 5
    m.ink = {255, 255, 0, 128, 255, 255, 0, 128, 255, 255, 0, 128};
    m.halo = {255, 255, 255, 64, 255, 255, 255, 64, 255, 255, 255, 64};
    Framebuffer fb(20, 10);
    std::fill(fb.pixels.begin(), fb.pixels.end(), 0x808080u);
    fb.pixels[5 * 20 + 11] = 0x123456;
    draw_mask(fb, m, 5, f);
    EXPECT_EQ(fb.pixels[5 * 20 + 11], 0xB4FC74u);  // ink 255, halo 255, whatever lay below
    EXPECT_EQ(fb.pixels[5 * 20 + 12], 0x000000u);  // ink 0, halo 255
    EXPECT_EQ(fb.pixels[5 * 20 + 13], 0x89AD69u);  // ink 128, halo 64 over grey
    EXPECT_EQ(fb.pixels[6 * 20 + 11], 0xB4FC74u);
    // Outside the text window: column 10 (left of left_i), row 4 (above top_i), row 7 (bottom).
    EXPECT_EQ(fb.pixels[5 * 20 + 10], 0x808080u);
    EXPECT_EQ(fb.pixels[4 * 20 + 11], 0x808080u);
    EXPECT_EQ(fb.pixels[7 * 20 + 11], 0x808080u);
    // A mask hanging off the frame is clipped, not written past it.
    Framebuffer tiny(2, 2);
    CreditsFrame open = f;
    open.left = 0;
    open.left_i = -100;
    open.right_i = 100;
    open.top_i = -100;
    open.bottom_i = 100;
    // Mask columns -1 to 2 meet a frame two pixels wide, so only the second and third mask
    // columns, with ink 255 and 0, are visible.
    m.dx = -1;
    draw_mask(tiny, m, 0, open);
    EXPECT_EQ(tiny.pixels, (std::vector<std::uint32_t>{0xB4FC74, 0x000000, 0xB4FC74, 0x000000}));
}

// A rule is a dark row with a row in the text colour under it. The second call starts on row 3 and
// paints the first rule's light row dark, which is why both rows are expected dark. Right and
// bottom edges are exclusive.
TEST(CreditsRule, TwoRowsInsideTheColumnAndTheWindow) {
    CreditsFrame f;
    f.left_i = 2;
    f.right_i = 6;
    f.top_i = 1;
    f.bottom_i = 4;
    Framebuffer fb(8, 6);
    draw_rule(fb, 2, f);
    draw_rule(fb, 3, f);  // its second row (4) is below the window
    for (std::uint32_t y = 0; y < 6; ++y)
        for (std::uint32_t x = 0; x < 8; ++x) {
            const bool in = x >= 2 && x < 6;
            const std::uint32_t want = !in ? 0 : y == 2 ? RULE_DARK : y == 3 ? RULE_DARK : 0;
            EXPECT_EQ(fb.pixels[y * 8 + x], want) << x << "," << y;
        }
    Framebuffer g(8, 6);
    draw_rule(g, 1, f);
    EXPECT_EQ(g.pixels[1 * 8 + 3], RULE_DARK);
    EXPECT_EQ(g.pixels[2 * 8 + 3], TEXT_COLOUR);
}

// At position 30 the line sits on row 68, and 68 + 30 just touches the top edge 98; one unit
// further it ends at 97 and is skipped. Below, row 924 still reaches up to 894, while row 926
// reaches only 896, past the bottom at 895.
TEST(CreditsRows, ALineIsDrawnWhileItsReachTouchesTheWindow) {
    const CreditsFrame f = frame_measures(1280, 960, 5000);  // u = 1, top 97.92, bottom 894.72
    ASSERT_EQ(f.top_i, 98);
    ASSERT_EQ(f.bottom_i, 895);
    const CreditLine line{"a", 20, 0, false, false};  // reach 30
    EXPECT_EQ(line_row(line, 0, f), std::optional<std::int32_t>(98));
    EXPECT_EQ(line_row(line, 30, f), std::optional<std::int32_t>(68));
    EXPECT_EQ(line_row(line, 31, f), std::nullopt);
    CreditLine low = line;
    low.y = 826;  // row 924 = bottom + 29
    EXPECT_TRUE(line_row(low, 0, f));
    low.y = 828;
    EXPECT_FALSE(line_row(low, 0, f));
}

// Both masks use the same text, size and font without fallbacks, so the differences come from the
// title flag alone. The test compares counts of non-zero pixels rather than exact values, which
// leaves the rasteriser some freedom.
TEST(CreditsMask, ATitleMaskIsBolderAndHaloed) {
    auto font = text::UiFont::from_bytes(fixtures::sample_ttf(), "sample");
    ASSERT_TRUE(font);
    const CreditsFrame f = frame_measures(1280, 960, 0);
    CreditLine line{"abc", 40, 0, false, false};
    const CreditMask plain = make_mask(line, *font, {}, f);
    line.title = true;
    const CreditMask title = make_mask(line, *font, {}, f);
    const auto covered = [](const std::vector<std::uint8_t>& v) { return std::count_if(v.begin(), v.end(), [](auto b) { return b > 0; }); };
    ASSERT_EQ(plain.ink.size(), plain.w * plain.h);
    ASSERT_EQ(title.halo.size(), title.w * title.h);
    EXPECT_GT(covered(plain.ink), 100);
    EXPECT_GT(covered(title.ink), covered(plain.ink));
    EXPECT_GT(covered(plain.halo), covered(plain.ink));
    EXPECT_EQ(title.w, plain.w + 3);  // three characters, one more pixel each
    EXPECT_EQ(plain.dy, -(14 + 42));
}

}  // namespace
}  // namespace vornakel::credits

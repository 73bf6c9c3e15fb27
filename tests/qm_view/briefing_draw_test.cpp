// The briefing's drawing: where page texts go and how video texts wrap (from the glue text
// record), the shading band and the darkened text band, the cached cover of the background, and
// the text briefing's parts on the starfield.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "briefing_kit.hpp"

namespace qm_view {
namespace {

using testing_app::begin_briefing;
using testing_app::FakeVideos;
using testing_app::page_of;
using testing_app::pixel;
using testing_app::rows_with;
using testing_app::TestApp;
using vornakel::Framebuffer;

// The glue text calls of the record, without the measuring ones.
std::vector<std::string> texts_of(const std::vector<std::string>& calls) {
    // The prefix is 15 characters long with its space, so what remains is the quoted text, colour,
    // flag, x, y, size and face.
    std::vector<std::string> out;
    for (const std::string& c : calls)
        if (c.starts_with("glue_text_face "))
            out.push_back(c.substr(15));
    return out;
}

// The block grows upwards from a fixed last row. Lines are 58 units apart and the last one is at
// 1358, so three lines start at 1358 - 2 x 58 = 1242 and a single line sits at 1358. A black
// shadow, 3 units right and down, is drawn before its coloured line.
TEST(BriefingDraw, TextPageLinesEndAtTheSameRow) {
    struct Case {
        const char* text;
        std::vector<std::string> drawn;
    };
    const Case cases[] = {
        {"one\ntwo\nthree",
         {R"("one" 0x000000 false 68 1245 47.5 2)", R"("one" 0xBEEC70 false 65 1242 47.5 2)",
          R"("two" 0x000000 false 68 1303 47.5 2)", R"("two" 0xBEEC70 false 65 1300 47.5 2)",
          R"("three" 0x000000 false 68 1361 47.5 2)", R"("three" 0xBEEC70 false 65 1358 47.5 2)"}},
        // A blank line keeps its row; lines are trimmed; line feeds around the block are dropped.
        {"\n\n  one \n\n three\n",
         {R"("one" 0x000000 false 68 1245 47.5 2)", R"("one" 0xBEEC70 false 65 1242 47.5 2)",
          R"("three" 0x000000 false 68 1361 47.5 2)", R"("three" 0xBEEC70 false 65 1358 47.5 2)"}},
        {"single", {R"("single" 0x000000 false 68 1361 47.5 2)", R"("single" 0xBEEC70 false 65 1358 47.5 2)"}},
        {"  \n ", {}},
    };
    for (const Case& c : cases) {
        TestApp t;
        begin_briefing(t, {page_of(c.text)});
        Framebuffer fb(1280, 720);
        // Drops the calls recorded while the briefing was set up, so that the record holds this
        // one frame.
        t.clear_records();
        t->draw_briefing(fb);
        EXPECT_EQ(texts_of(t.calls()), c.drawn) << c.text;
    }
}

// Lines on a video page run downwards from 1228 in steps of 50, the opposite of a text page, whose
// last row is fixed. Any white space between words is drawn as one space.
TEST(BriefingDraw, VideoPageTextWrapsByMeasuredWidth) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> drawn;  // the coloured lines only
    };
    // Ten units a byte: 156 bytes fit the 1560-unit column.
    const std::string w50(50, 'w'), w60(60, 'x'), w200(200, 'y');
    // Three words of 50 bytes and two spaces measure 1520 units and fit in 1560; adding a space
    // and "zzzzzz" gives 1590, so that word moves to the next line. A line feed ends the line, and
    // a blank line widens the step from 50 to 114, from 1228 to 1342. A 200-byte word measures
    // 2000 and is drawn whole rather than split.
    const Case cases[] = {
        {"words join while they fit", "aa bb\tcc",
         {R"("aa bb cc" 0xBEEC70 false 460 1228 31.2 3)"}},
        {"a line breaks before the word that overflows", w50 + " " + w50 + " " + w50 + " zzzzzz",
         {"\"" + w50 + " " + w50 + " " + w50 + "\" 0xBEEC70 false 460 1228 31.2 3",
          R"("zzzzzz" 0xBEEC70 false 460 1278 31.2 3)"}},
        {"a blank line is a paragraph break", "one\n \ntwo\nthree",
         {R"("one" 0xBEEC70 false 460 1228 31.2 3)", R"("two" 0xBEEC70 false 460 1342 31.2 3)",
          R"("three" 0xBEEC70 false 460 1392 31.2 3)"}},
        {"a word wider than the column stands alone", w200 + " " + w60,
         {"\"" + w200 + "\" 0xBEEC70 false 460 1228 31.2 3", "\"" + w60 + "\" 0xBEEC70 false 460 1278 31.2 3"}},
    };
    for (const Case& c : cases) {
        TestApp t;
        FakeVideos v;
        testing_app::install(t.app(), v);
        // The measuring must use the face and size the text is drawn with, or the wrapping would
        // not match what is seen.
        t->stub_results.glue_measure = [](std::string_view s, std::uint8_t face, float size) {
            EXPECT_EQ(face, 3);
            EXPECT_EQ(size, 31.2f);
            return 10.0f * static_cast<float>(s.size());
        };
        begin_briefing(t, {page_of(c.text, "clip")});
        Framebuffer fb(1280, 720);
        t.clear_records();
        t->draw_briefing(fb);
        // Splits the record by colour, since shadows and coloured lines are expected in equal
        // number. The shadow offset here is 2 units, against 3 on a text page.
        std::vector<std::string> coloured, shadows;
        for (const std::string& s : texts_of(t.calls()))
            (s.find("0xBEEC70") != std::string::npos ? coloured : shadows).push_back(s);
        EXPECT_EQ(coloured, c.drawn) << c.name;
        ASSERT_EQ(shadows.size(), coloured.size()) << c.name;
        if (!shadows.empty()) {
            EXPECT_TRUE(shadows[0].ends_with("0x000000 false 462 1230 31.2 3")) << shadows[0];
        }
    }
}

// The wrapped lines are kept between frames and worked out again only when the page text changes.
// Three words cost two measurements and two words cost one, so the count goes from 2 to 3 on the
// second page.
TEST(BriefingDraw, VideoPageTextIsMeasuredOncePerText) {
    TestApp t;
    int measured = 0;
    t->stub_results.glue_measure = [&](std::string_view s, std::uint8_t, float) {
        ++measured;
        return 10.0f * static_cast<float>(s.size());
    };
    begin_briefing(t, {page_of("one two three", "clip"), page_of("four five", "clip")});
    Framebuffer fb(320, 180);
    t->draw_briefing(fb);
    EXPECT_EQ(measured, 2);
    t->draw_briefing(fb);
    EXPECT_EQ(measured, 2) << "the next frame draws the same lines";
    // Moves on to the second page, whose text has not been measured yet.
    t->briefing_key(panewick::Key::Down);
    t.clear_records();
    t->draw_briefing(fb);
    EXPECT_EQ(measured, 3);
    // The position is the same as in a 1280 x 720 frame although this one is 320 x 180, so the
    // recorded units do not depend on the frame size.
    EXPECT_EQ(texts_of(t.calls()).back(), R"("four five" 0xBEEC70 false 460 1228 31.2 3)");
}

// No measuring stub is set here, so 601 bytes stay on one line that would be far too wide at ten
// units a byte. The two calls are the shadow and then the coloured line.
TEST(BriefingDraw, WithoutAFontEveryWordFits) {
    TestApp t;
    begin_briefing(t, {page_of(std::string(300, 'a') + " " + std::string(300, 'b'), "clip")});
    Framebuffer fb(1280, 720);
    t.clear_records();
    t->draw_briefing(fb);
    const auto drawn = texts_of(t.calls());
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_TRUE(drawn[1].starts_with("\"" + std::string(300, 'a') + " " + std::string(300, 'b') + "\""));
}

TEST(BriefingDraw, ShadingBandOnlyOnPagesWithoutVideoOrLowerLeftFlag) {
    // Over a grey picture at 1280 x 720: the band spans rows 290 to 439, darker towards its foot.
    const struct {
        // Row 290 is in the band but still has the full grey, so the band shows only further down:
        // 0x69 is about 82% of 0x80 and 0x53 about 65%. Rows 289 and 440 fix its limits.
        std::uint32_t row;
        std::uint32_t banded;
    } rows[] = {{289, 0x808080}, {290, 0x808080}, {365, 0x696969}, {439, 0x535353}, {440, 0x808080}};
    struct Case {
        const char* name;
        vornakel::campaign::BriefingPage page;
        bool band;
    };
    // The page texts are empty so that no glyph or text band can alter the sampled pixels.
    vornakel::campaign::BriefingPage lower_left = page_of("");
    lower_left.screen_lower_left = true;
    const Case cases[] = {
        {"plain page", page_of(""), true},
        {"video page", page_of("", "clip"), false},
        {"lower-left page", lower_left, false},
    };
    for (const Case& c : cases) {
        TestApp t;
        begin_briefing(t, {c.page});
        t->briefing_background = testing_app::solid_image(16, 9, 0xFF808080);
        Framebuffer fb(1280, 720);
        t->draw_briefing(fb);
        for (const auto& r : rows)
            for (const std::uint32_t x : {0u, 640u, 1279u})
                EXPECT_EQ(pixel(fb, x, r.row), c.band ? r.banded : 0x808080u) << c.name << " row " << r.row;
    }
}

// The darkened band covers rows 585 to 719 and only the width of the 16:9 box, not the bars beside
// it.
TEST(BriefingDraw, VideoTextDarkensTheBoxBelowItsTopAndAnEmptyTextDoesNot) {
    for (const char* text : {"", "words"}) {
        TestApp t;
        FakeVideos v;
        // The clip has the same grey as the background, so the expected pixels are the same
        // whichever of the two fills the box.
        v.add("clip", 1000, testing_app::solid_frame(4, 4, 0x808080));
        v.player_opens = false;
        testing_app::install(t.app(), v);
        begin_briefing(t, {page_of(text, "clip")});
        t->briefing_background = testing_app::solid_image(4, 4, 0xFF808080);
        // At 720 rows a 16:9 box is 1280 wide, which leaves (1600 - 1280) / 2 = 160 columns on
        // either side.
        Framebuffer fb(1600, 720);  // a box of 1280 from column 160
        t->draw_briefing(fb);
        const bool dark = *text != '\0';
        for (const std::uint32_t x : {160u, 800u, 1439u}) {
            EXPECT_EQ(pixel(fb, x, 584), 0x808080u) << text;
            EXPECT_EQ(pixel(fb, x, 585), dark ? 0x434343u : 0x808080u) << text << " column " << x;
            EXPECT_EQ(pixel(fb, x, 719), dark ? 0x434343u : 0x808080u) << text << " column " << x;
        }
        for (const std::uint32_t x : {0u, 159u, 1440u, 1599u})
            EXPECT_EQ(pixel(fb, x, 719), 0x808080u) << "outside the box, column " << x;
    }
}

// The scaled background is kept in background_cover and reused while both the frame size and the
// match generation stay the same.
TEST(BriefingDraw, TheBackgroundCoverIsBuiltOncePerSizeAndMatch) {
    TestApp t;
    begin_briefing(t, {page_of("", "clip")});
    t->briefing_background = testing_app::solid_image(8, 8, 0x80405060);
    Framebuffer fb(320, 180);
    t->draw_briefing(fb);
    EXPECT_EQ(pixel(fb, 5, 5), 0x405060u) << "copied with the top byte cleared";
    ASSERT_TRUE(t->background_cover);
    // Comparing the buffer's address shows that the cover was reused, which equal pixels alone
    // would not.
    const std::uint32_t* built = t->background_cover->pixels.data();
    t->draw_briefing(fb);
    EXPECT_EQ(t->background_cover->pixels.data(), built) << "the same size reuses the cover";

    Framebuffer small(160, 90);
    t->draw_briefing(small);
    EXPECT_EQ(t->background_cover->width, 160u);
    EXPECT_EQ(t->background_cover->height, 90u);
    EXPECT_EQ(pixel(small, 159, 89), 0x405060u);

    // The next mission's picture at the same size is not the last one's cover.
    t->briefing_background = testing_app::solid_image(8, 8, 0xFF102030);
    // The frame size has not changed, so this counter is what makes the old cover stale.
    ++t->match_generation;
    t->draw_briefing(small);
    EXPECT_EQ(pixel(small, 5, 5), 0x102030u);

    // The generation is not raised here: a missing picture must give the plain fill even while a
    // cover of the right size exists.
    t->briefing_background.reset();
    t->draw_briefing(small);
    EXPECT_EQ(pixel(small, 5, 5), 0x04050Au) << "without a picture";
}

// The text briefing of a map with these strings: title, description, objectives.
struct TextBriefing {
    TestApp t;
    Framebuffer fb{1280, 720};
    explicit TextBriefing(std::vector<std::string> strings, std::string map_title = "Map Title") {
        // The strings and the map entry are in place before the briefing begins. With no pages
        // given, the text briefing is drawn, and the frame is ready for checks once the
        // constructor returns.
        t->scenario.strings = std::move(strings);
        t->maps.push_back(MapEntry{"/maps/m.chk", std::move(map_title), std::nullopt, 2});
        begin_briefing(t, {});
        t->draw_briefing(fb);
    }
};

// The pixels of one colour in rows [top, top + height), as a mask.
std::vector<bool> mask(const Framebuffer& fb, std::uint32_t colour, std::uint32_t top, std::uint32_t height) {
    // The mask goes row by row, so for frames of equal width two masks match only if the coloured
    // pixels are in the same places.
    std::vector<bool> m;
    for (std::uint32_t y = top; y < top + height; ++y)
        for (std::uint32_t x = 0; x < fb.width; ++x)
            m.push_back(pixel(fb, x, y) == colour);
    return m;
}

TEST(BriefingTextDraw, ABlankTitleShowsTheMapListTitle) {
    for (const char* title : {"  ", "Own Title"}) {
        TextBriefing b({title, "Some description."});
        Framebuffer expected(1280, 720);
        const std::string shown = *title == ' ' ? "Map Title" : title;
        // At scale 2 a character is 16 pixels wide, so 8 per character is half the text's width:
        // "Map Title" has 9 characters and starts at 640 - 72 = 568.
        expected.text(640 - static_cast<std::int32_t>(shown.size()) * 8, 66, shown, 0xE1EBF5, 2);
        EXPECT_EQ(mask(b.fb, 0xE1EBF5, 66, 16), mask(expected, 0xE1EBF5, 66, 16)) << title;
        // Two empty masks would be equal too, so this makes sure that a title was drawn at all.
        EXPECT_FALSE(rows_with(b.fb, 0xE1EBF5).empty());
    }
}

// The parts are told apart by colour, and their rows show where each one was cut off. Both texts
// are longer than their limits, 25 lines against 20 and 12 against 8.
TEST(BriefingTextDraw, DescriptionShowsTwentyLinesAndObjectivesEight) {
    std::string description, objectives = "- Objective 1";
    for (int i = 1; i <= 25; ++i)
        description += "Line " + std::to_string(i) + "\n";
    for (int i = 2; i <= 12; ++i)
        objectives += "\n- Objective " + std::to_string(i);
    TextBriefing b({"Title", description, objectives});
    // 20 lines end at row 124 + 14 x 20 = 404; the heading and the list follow from there.
    const auto desc = rows_with(b.fb, 0xC8D2DC);
    ASSERT_FALSE(desc.empty());
    // The 20th line takes rows 390 to 403, so the last coloured row must fall in that span; a 21st
    // line would push it to 404 or beyond.
    EXPECT_GE(desc.back(), 124u + 14 * 19);
    EXPECT_LT(desc.back(), 124u + 14 * 20);
    const auto heading = rows_with(b.fb, 0xFFD264);
    ASSERT_FALSE(heading.empty());
    EXPECT_GE(heading.front(), 404u + 18);
    EXPECT_LT(heading.back(), 404u + 18 + 16);
    const auto listed = rows_with(b.fb, 0xF0E1A0);
    ASSERT_FALSE(listed.empty());
    EXPECT_GE(listed.front(), 404u + 44);
    // The eighth objective takes rows 546 to 559, counted from the list's start at 448.
    EXPECT_GE(listed.back(), 404u + 44 + 14 * 7);
    EXPECT_LT(listed.back(), 404u + 44 + 14 * 8) << "the ninth objective line is not shown";
}

// The scenario has no third string, so the heading is left out while the description, footer and
// box are still drawn.
TEST(BriefingTextDraw, BlankObjectivesHaveNoHeading) {
    TextBriefing b({"Title", "Just a description."});
    EXPECT_TRUE(rows_with(b.fb, 0xFFD264).empty());
    EXPECT_FALSE(rows_with(b.fb, 0xC8D2DC).empty());
    EXPECT_FALSE(rows_with(b.fb, 0x96B4D2).empty()) << "the footer";
    EXPECT_FALSE(rows_with(b.fb, 0x0C101A).empty()) << "the box";
}

// A title alone does not make a briefing: the box, the footer and even the title are left out. The
// sky still runs from a dark top row to a lighter bottom row, and the briefing still counts as
// shown.
TEST(BriefingTextDraw, WithoutTheScenariosBriefingOnlySkyAndStars) {
    TextBriefing b({"Title only"});
    EXPECT_EQ(pixel(b.fb, 0, 0), 0x060A18u);
    EXPECT_EQ(pixel(b.fb, 0, 719), 0x17213Fu);
    for (const std::uint32_t colour : {0x466E96u, 0x0C101Au, 0xFFD65Au, 0xE1EBF5u, 0x96B4D2u})
        EXPECT_TRUE(rows_with(b.fb, colour).empty()) << std::hex << colour;
    // Star i sits at ((31 + 197 i) mod W, (17 + 89 i) mod (H / 2)).
    EXPECT_EQ(pixel(b.fb, 31, 17), 0x96A0BEu);
    // The last of the 80 stars, number 79, falls at column 15594 mod 1280 = 234 and row 7048 mod
    // 360 = 208.
    EXPECT_EQ(pixel(b.fb, (31 + 197 * 79) % 1280, (17 + 89 * 79) % 360), 0x96A0BEu);
    EXPECT_TRUE(b.t->briefing_shown);
}

// The star row is taken modulo H / 2, which is 0 for a frame one pixel high, so such a frame must
// skip the stars rather than divide by zero.
TEST(BriefingTextDraw, FramesUnderTwoPixelsHighHaveNoStars) {
    TestApp t;
    t->scenario.strings = {"Title", "Description"};
    begin_briefing(t, {});
    for (const std::uint32_t h : {1u, 2u, 3u}) {
        Framebuffer fb(1000, h);
        t->draw_briefing(fb);
        // All 80 stars fall on row 0 while H / 2 is 1, each in a column of its own.
        const auto stars = std::count(fb.pixels.begin(), fb.pixels.begin() + 1000, 0x96A0BEu);
        // With 80 stars in separate columns, the other 920 pixels of row 0 must be plain sky.
        const auto sky = std::count(fb.pixels.begin(), fb.pixels.begin() + 1000, 0x060A18u);
        EXPECT_EQ(stars, h >= 2 ? 80 : 0) << h;
        EXPECT_EQ(sky, 1000 - stars) << h;
    }
    // An empty frame has no pixels to check; the draw only has to return.
    Framebuffer none(0, 0);
    t->draw_briefing(none);
}

}  // namespace
}  // namespace qm_view

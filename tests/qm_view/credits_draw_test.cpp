// The credits screen's frame: the script read until it gives records, the layout per frame
// height, the ticks from the clock or the shot time, the wheel, and the fallback fonts.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app.hpp"
#include "credits.hpp"
#include "fixtures/credits.hpp"
#include "fixtures/ttf.hpp"
#include "memory_retail.hpp"
#include "test_app.hpp"

namespace qm_view {
namespace {

namespace credits = vornakel::credits;
using testing_app::MemoryRetail;
using vornakel::Bytes;
using vornakel::Framebuffer;

// Each frame is filled with this value before drawing, so a pixel that still holds it counts as
// untouched.
constexpr std::uint32_t BACKDROP = 0x202020;
const std::string PATH(credits::SCRIPT_PATH);
const std::string NIMBUS = "webui/dist/lib/fonts/nimbus(tarrowinglobal).ttf";
const std::string UDTYPOS = "webui/dist/lib/fonts/udtypos510b_p_h.ttf";

// A font with the letter 'Z' alone.
Bytes z_font() {
    vornakel::fixtures::TtfSpec s;
    // Glyph 0 of a TrueType font stands in for missing characters, so it maps to none; only the
    // second glyph maps to 'Z'.
    s.glyphs.push_back({{vornakel::fixtures::ttf_rect(64, 0, 448, 640)}, {}, 512, {}});
    s.glyphs.push_back({{vornakel::fixtures::ttf_rect(0, 0, 400, 600)}, {}, 480, {U'Z'}});
    return vornakel::fixtures::write_ttf(s);
}

// The result has n + 2 records: a text line, a rule, then n equal lines. roll(5) therefore gives 7
// cards.
std::vector<vornakel::fixtures::CreditRecord> roll(std::size_t n) {
    std::vector<vornakel::fixtures::CreditRecord> r = {{"abc", "1"}, {"", "6"}};
    for (std::size_t i = 0; i < n; ++i)
        r.push_back({"ab co", "4"});
    return r;
}

class CreditsScreen : public ::testing::Test {
protected:
    void SetUp() override {
        // The credits cannot be laid out without fonts[5]; the first test resets it to show this.
        app.fonts[5] = vornakel::text::UiFont::from_bytes(vornakel::fixtures::sample_ttf(), "alt");
        app.fonts[0] = vornakel::text::UiFont::from_bytes(vornakel::fixtures::sample_ttf(), "primary");
        files.attach(app);
    }
    // Only the credit lines are drawn, on a new framebuffer. Scroll, layout and masks live in the
    // App, so repeated calls act as successive frames of one screen.
    Framebuffer frame(std::uint32_t w = 1280, std::uint32_t h = 960) {
        Framebuffer fb(w, h);
        std::fill(fb.pixels.begin(), fb.pixels.end(), BACKDROP);
        app.draw_credit_lines(fb);
        return fb;
    }
    // The whole 32-bit value must match, so a pixel blended between two colours counts for
    // neither.
    static std::size_t count(const Framebuffer& fb, std::uint32_t colour) {
        return static_cast<std::size_t>(std::count(fb.pixels.begin(), fb.pixels.end(), colour));
    }

    // Must stay declared before app: members are initialised in declaration order, and app binds
    // to what t.app() returns.
    testing_app::TestApp t;
    App& app = t.app();
    MemoryRetail files;
};

TEST_F(CreditsScreen, WithoutAScriptOrFontsNothingIsDrawnAndTheScrollIsLeftAlone) {
    // These wheel steps are pending. They must survive every frame that cannot scroll and be used
    // up by the first one that can.
    app.credits_scroll = 3;
    app.shot_mode = true;
    app.menu_at = 3.0f;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(count(frame(), BACKDROP), 1280u * 960u);
    EXPECT_EQ(files.reads(PATH), 3u);  // tried again every frame
    // Bytes that give no records count as a failed read, so the next frame reads the file again.
    files.files[PATH] = Bytes{'n', 'o', 'n', 'e'};
    frame();
    EXPECT_TRUE(app.credit_cards.empty());

    files.files[PATH] = vornakel::fixtures::credits_script(roll(5));
    app.fonts[5].reset();
    EXPECT_EQ(count(frame(), BACKDROP), 1280u * 960u);
    // The script is parsed and kept although the font is missing; only the layout and the scroll
    // wait for the font.
    EXPECT_EQ(app.credit_cards.size(), 7u);
    EXPECT_FALSE(app.credits.layout);
    EXPECT_EQ(app.credits.scroll, credits::CreditsScroll{});
    EXPECT_EQ(app.credits_scroll, 3);

    app.fonts[5] = vornakel::text::UiFont::from_bytes(vornakel::fixtures::sample_ttf(), "alt");
    frame();
    // Three reads without a file, one of the bad bytes and one that gave the records make 5.
    EXPECT_EQ(files.reads(PATH), 5u);  // the list is kept: no more reads
    frame();
    EXPECT_EQ(files.reads(PATH), 5u);
    EXPECT_EQ(app.credits_scroll, 0);
}

TEST_F(CreditsScreen, TheShotTimeDrivesTheTicksAndTheLinesStayInsideTheWindow) {
    files.files[PATH] = vornakel::fixtures::credits_script(roll(200));
    app.shot_mode = true;
    app.menu_at = 3.0f;
    const Framebuffer fb = frame();
    // Three seconds give 174 ticks, or 58 a second. The clock test expects the same pair of ticks
    // and position.
    EXPECT_EQ(app.credits.scroll.ticks, 174u);
    EXPECT_EQ(app.credits.scroll.pos, 54.0f);
    // Passing the height of the layout just drawn yields the same window the frame was drawn in.
    const credits::CreditsFrame f = credits::frame_measures(1280, 960, app.credits.layout->second.height);
    std::size_t ink = 0, outside = 0;
    for (std::uint32_t y = 0; y < fb.height; ++y)
        for (std::uint32_t x = 0; x < fb.width; ++x) {
            if (fb.pixels[y * fb.width + x] == BACKDROP)
                continue;
            // The window is half-open: the left column and top row belong to it, the right column
            // and bottom row do not.
            const bool in = static_cast<std::int32_t>(x) >= f.left_i && static_cast<std::int32_t>(x) < f.right_i &&
                            static_cast<std::int32_t>(y) >= f.top_i && static_cast<std::int32_t>(y) < f.bottom_i;
            // Both operands are lvalues of the same type, so the increment reaches whichever
            // counter is chosen.
            ++(in ? ink : outside);
        }
    EXPECT_GT(ink, 1000u);
    EXPECT_EQ(outside, 0u);
    EXPECT_GT(count(fb, credits::TEXT_COLOUR), 0u);
    // Only the lines in view have masks.
    EXPECT_FALSE(app.credits.masks.empty());
    EXPECT_LT(app.credits.masks.size(), app.credits.layout->second.lines.size() / 2);
}

TEST_F(CreditsScreen, TheClockCountsFromTheOpeningAndTheWheelJumps) {
    files.files[PATH] = vornakel::fixtures::credits_script(roll(200));
    frame();
    EXPECT_EQ(app.credits.scroll.ticks, 0u);  // never opened: no start
    // Opening the credits sets the start that the ticks are counted from.
    app.activate_main_item(5);
    t.clock().advance(std::chrono::seconds(3));
    frame();
    EXPECT_EQ(app.credits.scroll.ticks, 174u);
    EXPECT_EQ(app.credits.scroll.pos, 54.0f);
    // The clock stands still between these two frames, so the whole move comes from the wheel: 54
    // + 2 x 100 = 254.
    app.credits_scroll = 2;
    frame();
    EXPECT_EQ(app.credits.scroll.pos, 254.0f);
    EXPECT_EQ(app.credits_scroll, 0);
    // Opening again starts over; the list and its layout stay.
    const auto masks = app.credits.masks.size();
    app.activate_main_item(5);
    // Opening resets the scroll at once, before any frame is drawn.
    EXPECT_EQ(app.credits.scroll, credits::CreditsScroll{});
    frame();
    EXPECT_EQ(app.credits.scroll.pos, 0.0f);
    // The first frame, at tick 0, already made the masks for the top of the list, so going back
    // there adds none.
    EXPECT_EQ(app.credits.masks.size(), masks);
}

TEST_F(CreditsScreen, AHeightChangeRebuildsLayoutAndMasksAndKeepsThePosition) {
    files.files[PATH] = vornakel::fixtures::credits_script(roll(200));
    app.shot_mode = true;
    app.menu_at = 3.0f;
    frame(1280, 960);
    ASSERT_TRUE(app.credits.layout);
    EXPECT_EQ(app.credits.layout->first, 960);
    const float tall_height = app.credits.layout->second.height;
    const std::uint64_t tall_w = app.credits.masks.begin()->second.w;
    // The address of the ink identifies the mask: if it is unchanged after the next frame, the
    // mask was not rebuilt. It is only compared, never read through.
    const std::uint8_t* kept = app.credits.masks.begin()->second.ink.data();
    frame(1600, 960);  // the width alone keeps both
    EXPECT_EQ(app.credits.masks.begin()->second.ink.data(), kept);
    frame(640, 480);
    EXPECT_EQ(app.credits.layout->first, 480);
    // Half the frame height gives about half the layout height; the 4 allows for rounding.
    EXPECT_NEAR(app.credits.layout->second.height, tall_height / 2, 4.0f);
    EXPECT_LT(app.credits.masks.begin()->second.w, tall_w);
    EXPECT_EQ(app.credits.scroll.pos, 54.0f);
}

TEST_F(CreditsScreen, RulesAreTwoRowsAcrossTheColumn) {
    files.files[PATH] = vornakel::fixtures::credits_script({{"", "6"}, {"", "6"}});
    const Framebuffer fb = frame();
    // Only the left and right edges are used here, so the text height can be 0.
    const credits::CreditsFrame f = credits::frame_measures(1280, 960, 0);
    const auto width = static_cast<std::size_t>(f.right_i - f.left_i);
    // Each rule is one dark row and one row in the text colour, so two rules give two full rows of
    // each.
    EXPECT_EQ(count(fb, credits::RULE_DARK), 2 * width);
    EXPECT_EQ(count(fb, credits::TEXT_COLOUR), 2 * width);
}

TEST_F(CreditsScreen, FallbackFontsAreReadOnceWhenALineNeedsACharacterTheCreditsFontLacks) {
    // Two lines need 'Z', yet each font file may be read only once.
    files.files[PATH] = vornakel::fixtures::credits_script({{"abc", "2"}, {"aZa", "2"}, {"Zed", "4"}, {"b", "2"}});
    files.files[UDTYPOS] = z_font();
    const Framebuffer fb = frame();
    EXPECT_EQ(files.reads(NIMBUS), 1u);
    EXPECT_EQ(files.reads(UDTYPOS), 1u);
    // The first font file is absent, so it is tried once and leaves no entry in the list.
    ASSERT_EQ(app.credits.fonts.size(), 1u);
    EXPECT_EQ(app.credits.fonts[0].name(), UDTYPOS);
    frame();
    EXPECT_EQ(files.reads(UDTYPOS), 1u);

    // Lines the credits font covers read no fonts.
    testing_app::TestApp plain;
    MemoryRetail only;
    only.files[PATH] = vornakel::fixtures::credits_script({{"abc", "2"}});
    only.files[UDTYPOS] = z_font();
    only.attach(plain.app());
    plain->fonts[5] = vornakel::text::UiFont::from_bytes(vornakel::fixtures::sample_ttf(), "alt");
    plain->fonts[0] = vornakel::text::UiFont::from_bytes(vornakel::fixtures::sample_ttf(), "primary");
    Framebuffer other(1280, 960);
    plain->draw_credit_lines(other);
    EXPECT_EQ(only.reads(UDTYPOS), 0u);
    EXPECT_TRUE(plain->credits.fonts.empty());
}

TEST_F(CreditsScreen, TheFallbackFontDrawsTheCharacterTheCreditsFontLacks) {
    const auto ink_of = [&](bool with_fallback) {
        // A new App for each run keeps fonts and masks of one run out of the other.
        testing_app::TestApp fresh;
        MemoryRetail retail;
        retail.files[PATH] = vornakel::fixtures::credits_script({{"ZZZZ", "2"}});
        if (with_fallback)
            retail.files[NIMBUS] = z_font();
        retail.attach(fresh.app());
        fresh->fonts[5] = vornakel::text::UiFont::from_bytes(vornakel::fixtures::sample_ttf(), "alt");
        fresh->fonts[0] = vornakel::text::UiFont::from_bytes(vornakel::fixtures::sample_ttf(), "primary");
        Framebuffer fb(1280, 960);
        fresh->draw_credit_lines(fb);
        const auto& mask = fresh->credits.masks.at(0);
        return std::pair{mask.w, static_cast<std::size_t>(std::count_if(mask.ink.begin(), mask.ink.end(),
                                                                        [](std::uint8_t v) { return v > 0; }))};
    };
    // The missing-glyph box of the credits font is 512 wide; the fallback's Z is 480 wide.
    const auto without = ink_of(false), with = ink_of(true);
    EXPECT_NE(without, with);
    // Four letters advance 4 x 480 = 1920 font units with the fallback, against 4 x 512 = 2048
    // without it.
    EXPECT_LT(with.first, without.first);
}

}  // namespace
}  // namespace qm_view

// The menu text: lookups with their fallbacks, the labels of scene units with their shadow and
// bitmap fallback, the web faces, and the classic button and list widgets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "app.hpp"
#include "app_fixture.hpp"
#include "core/pixel_math.hpp"
#include "menu_draw.hpp"

namespace qm_view {
namespace {

using testing_app::bare_app;
using vornakel::Framebuffer;
using vornakel::text::UiFont;

// An absolute path to a system font, so each test that calls dejavu() needs that file on the
// machine. The tests of the built-in font load nothing and run without it.
constexpr const char* DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Loads the face anew on each call and hands it over by value. Two slots filled by two calls
// therefore hold separate UiFont objects with separate glyph caches, which is what lets the tests
// below tell slots apart by address.
UiFont dejavu() {
    auto f = UiFont::load(DEJAVU);
    EXPECT_TRUE(f) << "fonts-dejavu-core is a package of scripts/setup";
    // EXPECT_TRUE only records the failure and goes on, and gtest's ASSERT macros cannot be used
    // in a function that returns a value. The abort keeps the empty result from being dereferenced
    // below.
    if (!f)
        std::abort();
    return std::move(*f);
}

// Counts pixels equal to the whole 32-bit value. The blended edge pixels of smooth glyphs do not
// count, so a test that asks for a colour relies on some pixel being fully covered. With colour 0
// it counts the untouched pixels of a new frame.
std::size_t count_colour(const Framebuffer& fb, std::uint32_t colour) {
    return static_cast<std::size_t>(std::count(fb.pixels.begin(), fb.pixels.end(), colour));
}

TEST(MenuText, LookupsTakeOnlyUsableValues) {
    struct Case {
        const char* value;
        const char* want;
    };
    // A value is unusable when it is empty, is nothing but white space, or holds PLACEHOLDER
    // anywhere in it. A usable one comes back as it is: " padded " keeps its blanks, so the blank
    // test must not trim the result.
    const Case cases[] = {
        {"Single Player", "Single Player"}, {"   ", "fallback"}, {"", "fallback"}, {" \t\n", "fallback"},
        {"PLACEHOLDER", "fallback"},        {"x PLACEHOLDER y", "fallback"},     {" padded ", " padded "},
    };
    for (const Case& c : cases) {
        App app = bare_app();
        app.ui_strings["gluMain-5"] = c.value;
        app.web_strings["glue_key"] = c.value;
        EXPECT_EQ(app.ui_text("gluMain-5", "fallback"), c.want) << '"' << c.value << '"';
        EXPECT_EQ(app.web_text("glue_key", "fallback"), c.want) << '"' << c.value << '"';
        // The two maps are apart, and a missing key falls back.
        EXPECT_EQ(app.ui_text("glue_key", "fallback"), "fallback");
        // Each map was given only its own key above, so asking for the other map's key shows that
        // neither lookup reads across.
        EXPECT_EQ(app.web_text("gluMain-5", "fallback"), "fallback");
    }
}

TEST(MenuText, LobbyLabelsTryTheSpacelessKeyThenItsLowerCase) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> strings;
        std::string label, want;
    };
    // For "Game Type" the order is lobbyScreen_GameType, then lobbyScreen_gametype, then the label
    // itself; a blank or PLACEHOLDER value passes the search on to the next step. "Select Race" is
    // an exception with its own key, lobbyScreen_selectRace, and the regular spelling is not read
    // for it. An empty label stays empty even when the bare prefix exists as a key.
    const Case cases[] = {
        {{{"lobbyScreen_GameType", "Spieltyp"}, {"lobbyScreen_gametype", "other"}}, "Game Type", "Spieltyp"},
        {{{"lobbyScreen_GameType", "PLACEHOLDER"}, {"lobbyScreen_gametype", "spieltyp"}}, "Game Type", "spieltyp"},
        {{{"lobbyScreen_GameType", "  "}, {"lobbyScreen_gametype", "PLACEHOLDER"}}, "Game Type", "Game Type"},
        {{}, "Game Type", "Game Type"},
        {{{"lobbyScreen_selectRace", "Volk"}, {"lobbyScreen_SelectRace", "wrong"}}, "Select Race", "Volk"},
        {{{"lobbyScreen_SelectRace", "wrong"}}, "Select Race", "Select Race"},
        {{{"lobbyScreen_", "wrong"}}, "", ""},
    };
    for (const Case& c : cases) {
        App app = bare_app();
        for (const auto& [k, v] : c.strings)
            app.web_strings[k] = v;
        EXPECT_EQ(app.lobby_label(c.label), c.want) << c.label;
    }
}

TEST(MenuText, TilesetLabelsByTheirEnglishNames) {
    App app = bare_app();
    // Names match exactly, case included. "Ash World" and "Ashworld" share one key, while the
    // lower-case "ashworld" and "ice" match no name and end at gameMapERA7, the same key as
    // Twilight.
    const std::pair<const char*, const char*> keys[] = {
        {"Badlands", "gameMapERA"}, {"Space", "gameMapERA1"},     {"Installation", "gameMapERA2"},
        {"Ash World", "gameMapERA3"}, {"Ashworld", "gameMapERA3"}, {"Jungle", "gameMapERA4"},
        {"Desert", "gameMapERA5"},  {"Ice", "gameMapERA6"},       {"Twilight", "gameMapERA7"},
        {"ashworld", "gameMapERA7"}, {"ice", "gameMapERA7"},
    };
    for (const auto& [name, key] : keys) {
        EXPECT_EQ(tileset_key(name), key) << name;
        // Clears what the last round stored. Without this "Ashworld" would find the string left by
        // "Ash World" under their common key, and the fallback to the English name would not be
        // seen.
        app.web_strings.clear();
        EXPECT_EQ(app.tileset_label(name), name);
        app.web_strings[key] = std::string("L-") + key;
        EXPECT_EQ(app.tileset_label(name), std::string("L-") + key) << name;
    }
}

TEST(MenuText, TheShadowSwitchCountsAnyValueEvenAnEmptyOne) {
    // Only a null pointer, meaning no value at all, leaves the shadow on. "0" switches it off just
    // as an empty string does, so the content must not be parsed as a number or a flag.
    EXPECT_FALSE(MenuSwitches::from_values(nullptr).no_label_shadow);
    EXPECT_TRUE(MenuSwitches::from_values("").no_label_shadow);
    EXPECT_TRUE(MenuSwitches::from_values("0").no_label_shadow);
}

TEST(HdText, TheShadowIsDrawnBlackOneScaleStepDownRightUnlessSwitchedOff) {
    for (const bool off : {false, true}) {
        App app = bare_app();
        app.fonts[0] = dejavu();
        app.menu_switches.no_label_shadow = off;
        Framebuffer fb(200, 60);
        // Mid grey leaves room on both sides: white text can only raise a pixel above 0x80 and a
        // black shadow can only lower it. On the black of a new frame the shadow could not be
        // seen.
        std::fill(fb.pixels.begin(), fb.pixels.end(), 0x808080u);
        app.draw_hd_text(fb, "Shadow", false, 0, 10, 5, 60, 16, 2.0f, 0xFFFFFF, false);
        // The text is lighter than the ground; only a shadow darkens it.
        const std::size_t darker = static_cast<std::size_t>(
            std::count_if(fb.pixels.begin(), fb.pixels.end(), [](std::uint32_t p) { return (p & 0xFF) < 0x80; }));
        // The comparison covers both rounds: with the switch off some pixel must be darker than
        // the ground, with it on none may be. The count of white pixels then shows that the text
        // itself is drawn either way.
        EXPECT_EQ(darker > 0, !off) << off;
        EXPECT_GT(count_colour(fb, 0xFFFFFF), 0u);
    }
}

TEST(HdText, ASmallWindowDrawsAtTheSmallestSizeNotBelowIt) {
    App app = bare_app();
    app.fonts[0] = dejavu();
    app.update_view(320, 240);
    // 240 rows over the scene's 480 give 0.5, so sizes are halved here and a small label falls
    // under the limit.
    ASSERT_FLOAT_EQ(app.menu_geometry.scale, 0.5f);
    Framebuffer fb(320, 240);
    app.draw_hd_text(fb, "Label", false, app.menu_geometry.origin_x, 10, 10, 30, 12, app.menu_geometry.scale, 0xFFFFFF,
                     false);
    // The cache key records the size at which a glyph was made, so the cache tells the size used
    // without measuring pixels. The font was loaded for this test, so it holds glyphs of this one
    // draw only.
    std::vector<std::uint32_t> sizes;
    for (const auto& [key, glyph] : app.fonts[0]->glyph_cache())
        sizes.push_back(key.size_quarters);
    // all_of is true for an empty range, so without this check a label that draws nothing would
    // pass. The sizes are in quarters of a pixel: 28 / 4 = 7.
    ASSERT_FALSE(sizes.empty());
    EXPECT_TRUE(std::all_of(sizes.begin(), sizes.end(), [](std::uint32_t q) { return q == 28; }));  // 7 px
}

TEST(HdText, WithoutFontsTheBuiltInFontDrawsAtTheRoundedScale) {
    struct Case {
        bool centred;
        float scale;
        // left is the x of the first character and k the whole-number enlargement of the built-in
        // font. k is held between 1 and 3: scale 0.5 draws at 1 and scale 5 at 3. In the last case
        // X = 30 + 500 = 530, and half of 5 characters of 8 x 3 pixels is 60.
        std::int32_t left, k;
    };
    // X = 30 + round(100 * scale); a centred 5-character label starts 8k * 5 / 2 left of it.
    const Case cases[] = {
        {true, 2.0f, 230 - 40, 2}, {false, 2.0f, 230, 2}, {true, 0.5f, 80 - 20, 1}, {true, 5.0f, 530 - 60, 3},
    };
    for (const Case& c : cases) {
        App app = bare_app();
        Framebuffer fb(700, 200), want(700, 200);
        app.draw_hd_text(fb, "Hello", c.centred, 30, 100, 20, 50, 16, c.scale, 0x00FF00, false);
        want.text(c.left, vornakel::round_i32(20 * c.scale), "Hello", 0x00FF00, c.k);
        EXPECT_EQ(fb.pixels, want.pixels) << c.centred << " " << c.scale;
        // Two blank frames would compare equal too, so this makes sure that something was drawn.
        EXPECT_GT(count_colour(fb, 0x00FF00), 0u);
    }
}

TEST(HdText, TheAlternateFontIsTakenOnlyWhenAskedAndLoaded) {
    App app = bare_app();
    app.fonts[5] = dejavu();
    // Asked but the primary one is missing: the alternate draws.
    EXPECT_EQ(app.label_font(true), &*app.fonts[5]);
    // The alternate does not stand in for a missing primary font unless it was asked for. The
    // reverse holds at the end of the test: an alternate that is asked for but not loaded gives
    // way to slot 0.
    EXPECT_EQ(app.label_font(false), nullptr);
    app.fonts[0] = dejavu();
    EXPECT_EQ(app.label_font(false), &*app.fonts[0]);
    app.fonts[5].reset();
    EXPECT_EQ(app.label_font(true), &*app.fonts[0]);
}

TEST(GlueFaces, EachFaceFallsBackInItsOrder) {
    struct Case {
        std::uint8_t face;
        std::vector<std::size_t> loaded;
        std::optional<std::size_t> want;
    };
    // Read as slot orders: face 0 takes 3 then 0, face 1 takes 1 then 0, face 2 takes 2 then 5 and
    // does not fall back to 0, face 3 takes 4, 3, 0. Face 4 has no font even with all six slots
    // loaded. The order inside loaded has no meaning.
    const Case cases[] = {
        {0, {3, 0}, 3}, {0, {0}, 0},    {0, {1, 2, 4, 5}, std::nullopt}, {1, {1, 0}, 1},    {1, {0}, 0},
        {2, {2, 5}, 2}, {2, {5, 0}, 5}, {2, {0}, std::nullopt},          {3, {4, 3, 0}, 4}, {3, {3, 0}, 3},
        {3, {0}, 0},    {4, {0, 1, 2, 3, 4, 5}, std::nullopt},
    };
    for (const Case& c : cases) {
        App app = bare_app();
        for (const std::size_t slot : c.loaded)
            app.fonts[slot] = dejavu();
        const UiFont* got = app.face_font(c.face);
        // Compares addresses, not font contents, since all slots hold the same face and only the
        // address tells which slot was picked.
        EXPECT_EQ(got, c.want ? &*app.fonts[*c.want] : nullptr) << int{c.face};
    }
}

TEST(GlueFaces, MeasuresAndPensAgreeWithKerningAndTheFaceSpacing) {
    App app = bare_app();
    app.fonts[3] = dejavu();  // face 0
    app.fonts[4] = dejavu();  // face 3
    app.fonts[2] = dejavu();  // face 2, spaced as face 0
    app.update_view(2560, 1440);  // one reference unit a pixel
    const UiFont& f = *app.fonts[3];
    const std::string text = "AVATAR To";
    // Sums the kerning of the 8 neighbouring pairs in the 9 characters at size 40. The expected
    // widths below add this sum to measure_web, so glue_measure has to contribute it on top of the
    // plain advances and the spacing.
    float kern = 0;
    for (std::size_t i = 1; i < text.size(); ++i)
        kern += UiFont::kerning(f.data(), static_cast<unsigned char>(text[i - 1]), static_cast<unsigned char>(text[i]), 40);
    ASSERT_NE(kern, 0.0f) << "the sample pairs kern in DejaVu";
    const float face0 = app.glue_measure(text, 0, 40);
    const float face3 = app.glue_measure(text, 3, 40);
    // The spacing of 0.05 is 0.00125 x 40 and belongs to face 0; face 3 has none. The same font
    // sits in both slots, so the difference in width comes from the spacing alone.
    EXPECT_NEAR(face0, kern + UiFont::measure_web(f.data(), text, 40, 0.05f), 1e-3);
    EXPECT_NEAR(face3, kern + UiFont::measure_web(f.data(), text, 40, 0.0f), 1e-3);
    EXPECT_GT(face0, face3);
    EXPECT_EQ(app.glue_measure(text, 1, 40), 0.0f);  // no font of face 1

    // The pen ends where the measure says, offset by the start.
    Framebuffer fb(2560, 200);
    // At size 40 the spacing adds up to about 9 x 0.05 = 0.45, which is inside the tolerance of
    // 0.5. The check at size 160 is the one that shows it in the pen, with 9 x 0.2 = 1.8.
    EXPECT_NEAR(app.glue_text_face(fb, text, 0xFFFFFF, std::nullopt, 100, 80, 40, 0), 100 + face0, 0.5);
    EXPECT_NEAR(app.glue_text_face(fb, text, 0xFFFFFF, std::nullopt, 100, 140, 40, 3), 100 + face3, 0.5);
    EXPECT_NEAR(app.glue_measure(text, 2, 40), face0, 1e-3);
    // At a large size the spacing of 0.00125 x size a character shows in the pen.
    EXPECT_NEAR(app.glue_text_face(fb, text, 0xFFFFFF, std::nullopt, 100, 190, 160, 2),
                100 + app.glue_measure(text, 2, 160), 0.5);
    // Without a font of the face nothing is drawn and the pen stays.
    Framebuffer empty(64, 64);
    EXPECT_EQ(app.glue_text_face(empty, text, 0xFFFFFF, std::nullopt, 7, 30, 40, 1), 7.0f);
    EXPECT_EQ(count_colour(empty, 0), empty.pixels.size());
}

TEST(GlueFaces, TheHighlightColoursOnlyItsCharacter) {
    App app = bare_app();
    app.fonts[3] = dejavu();
    app.update_view(2560, 1440);
    const auto draw = [&](std::optional<GlueHighlight> h) {
        Framebuffer fb(400, 100);
        app.glue_text_face(fb, "Cancel", 0x00FF00, h, 10, 60, 40, 0);
        return fb;
    };
    // The index counts characters from 0, so 6 is one past the end of "Cancel". Such a highlight
    // has to be ignored and leave the very same picture as no highlight.
    const Framebuffer plain = draw(std::nullopt), first = draw(GlueHighlight{0, 0xFF0000}),
                      past = draw(GlueHighlight{6, 0xFF0000});
    EXPECT_EQ(past.pixels, plain.pixels);
    // The red pixels all lie in the first letter's columns, left of every green one that stays.
    std::int64_t red_right = -1, green_left = 400;
    // Pixels are stored row by row, 400 to a row, so i % 400 is the column. Only pure red and pure
    // green are looked at; blended edges belong to neither.
    for (std::size_t i = 0; i < first.pixels.size(); ++i) {
        const std::int64_t x = static_cast<std::int64_t>(i % 400);
        if (first.pixels[i] == 0xFF0000)
            red_right = std::max(red_right, x);
        if (first.pixels[i] == 0x00FF00)
            green_left = std::min(green_left, x);
    }
    // With no red at all red_right would still be -1 and the comparison below would hold for
    // nothing, so red is required first.
    ASSERT_GE(red_right, 0);
    EXPECT_LT(red_right, green_left);
}

// ---- widgets ----

Framebuffer buttons_only(App& app, const vornakel::menu::GlueListDialog& d, std::span<const GlueButton> buttons) {
    Framebuffer fb(640, 480);
    // Title and rows are left empty, so two frames of the same dialog can differ only in their
    // buttons. An empty button list gives the bare dialog on which the expected pictures are
    // built.
    app.draw_glue_list(fb, d, nullptr, "", {}, buttons);
    return fb;
}

TEST(GlueList, ButtonsTakeThirdExtraOkCancelInOrder) {
    namespace menu = vornakel::menu;
    struct Case {
        const menu::GlueListDialog* dialog;
        std::vector<GlueButton> buttons;
        std::vector<menu::SceneRect> rects;
    };
    // SAVED_LIST has no third rectangle, so its first label lands on extra. REGISTRY_LIST has one,
    // and there the first label goes to it and the others move along by one.
    const Case cases[] = {
        {&menu::SAVED_LIST,
         {{"Delete", true}, {"Ok", true}, {"Cancel", false}},
         {menu::SAVED_LIST.extra, menu::SAVED_LIST.ok, menu::SAVED_LIST.cancel}},
        {&menu::REGISTRY_LIST,
         {{"New", true}, {"Delete", true}, {"Ok", true}, {"Cancel", true}},
         {*menu::REGISTRY_LIST.third, menu::REGISTRY_LIST.extra, menu::REGISTRY_LIST.ok, menu::REGISTRY_LIST.cancel}},
        // More buttons than rectangles: the rest are dropped.
        {&menu::SAVED_LIST,
         {{"A", true}, {"B", true}, {"C", true}, {"D", true}},
         {menu::SAVED_LIST.extra, menu::SAVED_LIST.ok, menu::SAVED_LIST.cancel}},
    };
    for (const Case& c : cases) {
        App app = bare_app();
        app.update_view(640, 480);
        const Framebuffer got = buttons_only(app, *c.dialog, c.buttons);
        Framebuffer want = buttons_only(app, *c.dialog, {});
        // Runs over the rectangles, not the buttons, so the fourth label "D" is never put into the
        // expected picture. Equality then proves that draw_glue_list left it out as well.
        for (std::size_t i = 0; i < c.rects.size(); ++i)
            app.draw_glue_button(want, c.buttons[i].label, c.rects[i], c.buttons[i].enabled);
        EXPECT_EQ(got.pixels, want.pixels) << c.buttons.size();
        EXPECT_NE(got.pixels, buttons_only(app, *c.dialog, {}).pixels);
    }
}

TEST(GlueButton, TheFirstLetterIsLitAndAnEmptyLabelDrawsNothing) {
    App app = bare_app();
    app.update_view(640, 480);
    const vornakel::menu::SceneRect r{100, 100, 152, 22};
    struct Case {
        const char* label;
        bool enabled;
        bool lit, rest, grey;
    };
    // Each button label uses up to two of three colours: the first letter lit and the rest green
    // when enabled, the whole label grey when disabled. "O" has no rest, so plain green must be
    // absent.
    const Case cases[] = {
        {"", true, false, false, false},
        {"O", true, true, false, false},
        {"Ok", true, true, true, false},
        {"Ok", false, false, false, true},
    };
    for (const Case& c : cases) {
        Framebuffer fb(640, 480);
        app.draw_glue_button(fb, c.label, r, c.enabled);
        EXPECT_EQ(count_colour(fb, 0xDAFF8C) > 0, c.lit) << c.label;
        EXPECT_EQ(count_colour(fb, 0x5CED30) > 0, c.rest) << c.label;
        EXPECT_EQ(count_colour(fb, 0x6A6A6A) > 0, c.grey) << c.label;
        if (std::string_view(c.label).empty()) {
            EXPECT_EQ(count_colour(fb, 0), fb.pixels.size());
        }
    }
    // Without fonts 8 units a character: "Ok" is centred, 16 wide, 6 above the middle.
    Framebuffer fb(640, 480), want(640, 480);
    // At 640 x 480 the scene scale is 1. "Ok" starts at 100 + (152 - 16) / 2 = 168, its second
    // letter at 176, and both at y = 100 + 11 - 6 = 105. The two letters are separate draws
    // because their colours differ.
    app.draw_glue_button(fb, "Ok", r, true);
    want.text(app.menu_geometry.scene_x(100 + (152 - 16) / 2.0f), app.menu_geometry.scene_y(100 + 11 - 6), "O", 0xDAFF8C, 1);
    want.text(app.menu_geometry.scene_x(100 + (152 - 16) / 2.0f + 8), app.menu_geometry.scene_y(105), "k", 0x5CED30, 1);
    EXPECT_EQ(fb.pixels, want.pixels);
}

TEST(GlueList, TextsWaitForTheSlideInAndNeverShowWhileSlidingOut) {
    App app = bare_app();
    // Starts an hour past the clock's epoch, so the slide-out at the end can have begun an hour
    // ago without a time before the epoch. The clock source reads t by reference, so adding to t
    // moves the app's time.
    Clock::time_point t = Clock::time_point{} + std::chrono::hours(1);
    app.clock_source = [&] { return t; };
    app.update_view(640, 480);
    const GlueRow rows[] = {{"Row one", false}, {"Row two", true}};
    const auto texts = [&] {
        Framebuffer fb(640, 480);
        app.draw_glue_list(fb, vornakel::menu::SAVED_LIST, nullptr, "Title", rows, {});
        return count_colour(fb, 0xC6DAFF) + count_colour(fb, 0x5CED30) + count_colour(fb, 0xDAFF8C);
    };
    EXPECT_GT(texts(), 0u);  // idle
    app.screen_transition = {ScreenTransition::Phase::SlideIn, std::nullopt, t};
    // 469.33 x 0.75^f drops below 2 at frame 19.
    t += std::chrono::milliseconds(18 * 1000 / 30 + 10);
    // 610 ms at 30 frames a second is still frame 18, where the offset is about 2.6. One more
    // frame time leads to 643 ms and frame 19, with about 1.98. The extra 10 ms keep both instants
    // clear of a frame boundary.
    EXPECT_EQ(texts(), 0u);
    t += std::chrono::milliseconds(1000 / 30);
    EXPECT_GT(texts(), 0u);
    // The slide-out is given a start long past, so its motion is over by any measure. The texts
    // must still be absent: for this phase the elapsed time does not matter.
    app.screen_transition = {ScreenTransition::Phase::SlideOut, vornakel::menu::Main{}, t - std::chrono::hours(1)};
    EXPECT_EQ(texts(), 0u);
}

}  // namespace
}  // namespace qm_view

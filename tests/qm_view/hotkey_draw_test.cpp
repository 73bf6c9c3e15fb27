// The hotkey editor's drawing: where cells and buttons go and what their hit lists say, the
// icons' stand-ins, badges and darkening, the hint, prompt and details box, the development
// switches, and frames of every size over bad data.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "commands_fixture.hpp"
#include "hotkey_draw_kit.hpp"

namespace qm_view {
namespace {

namespace menu = vornakel::menu;
namespace fixtures = vornakel::fixtures;
using hotkey_draw_kit::at;
using hotkey_draw_kit::cache_icon;
using hotkey_draw_kit::count;
using hotkey_draw_kit::count_if;
using hotkey_draw_kit::frame;
using hotkey_draw_kit::GREEN;
using hotkey_draw_kit::LABEL;
using hotkey_draw_kit::LIT;
using hotkey_draw_kit::SLOT;
using hotkey_kit::Editor;
using vornakel::KeyBind;

// Keeps the order of the hits, and an id that occurs twice stays twice, so a comparison with the
// result checks the drawing order as well as which ids are there.
std::vector<std::uint16_t> ids(const std::vector<HotkeyHit>& hits) {
    std::vector<std::uint16_t> out;
    for (const HotkeyHit& h : hits)
        out.push_back(h.id);
    return out;
}

// Returns the first hit with the id. A missing one is a non-fatal failure and yields a static
// default hit, so the caller's comparison still runs. The reference points into the list, so it
// must not be kept across a change to it, such as drawing another frame.
const HotkeyHit& hit(const std::vector<HotkeyHit>& hits, std::uint16_t id) {
    for (const HotkeyHit& h : hits)
        if (h.id == id)
            return h;
    ADD_FAILURE() << "no hit for " << id;
    static const HotkeyHit none;
    return none;
}

// A unit in the ground group without command cards. The id goes into its texts, so several of them
// stay distinct.
fixtures::PanelUnit ground(std::uint16_t id) { return {"unit_" + std::to_string(id), "ground", "g" + std::to_string(id), {}}; }

// A unit with `cards` command cards, the first titled generalLifted and the others Basic. Each
// card gets its own copy of the same action list, so the hits to expect are cards times drawable
// actions: 8 cards of 6 give 48. Zero cards leave the list empty.
fixtures::PanelUnit carded(std::uint16_t id, std::size_t cards, std::vector<std::uint16_t> actions = {3}) {
    fixtures::PanelUnit u{"unit_" + std::to_string(id), "ground", "u" + std::to_string(id), {}};
    for (std::size_t c = 0; c < cards; ++c)
        u.cards.push_back({c == 0 ? "generalLifted" : "Basic", actions});
    return u;
}

TEST(HotkeyDrawSwitches, UnparsableAndNonFiniteTextsTakeTheDefault) {
    struct Case {
        const char* text;
        float expected;
    };
    // The whole text must be a finite number: letters after it, as in "12x", or a blank before it,
    // as in " 12", lose the value instead of being cut off. "1e999" is too large for a float and
    // takes the default too.
    const Case cases[] = {
        {nullptr, 20.5f}, {"", 20.5f},    {"abc", 20.5f},  {"nan", 20.5f}, {"inf", 20.5f}, {"-inf", 20.5f},
        {"12x", 20.5f},   {" 12", 20.5f}, {"1e999", 20.5f}, {"12", 12.0f}, {"-0.25", -0.25f}, {"3e1", 30.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(drawing_switch(c.text, 20.5f), c.expected) << (c.text ? c.text : "(unset)");

    ::setenv("VK_KEY_PX", "abc", 1);
    ::setenv("VK_KEY_YS", "nan", 1);
    ::setenv("VK_DEF_YS", "0.5", 1);
    ::setenv("VK_UNIT_OFFX", "-1.5", 1);
    const HotkeyDrawSwitches s = HotkeyDrawSwitches::from_env();
    // The environment belongs to the whole process, so the variables are removed before anything
    // is checked. The comparison with the defaults below, and later tests, would otherwise still
    // see them.
    for (const char* v : {"VK_KEY_PX", "VK_KEY_YS", "VK_DEF_YS", "VK_UNIT_OFFX"})
        ::unsetenv(v);
    // The two unparsable texts leave their fields at the default, and the two good ones change
    // just their own.
    HotkeyDrawSwitches expected;
    expected.default_scale = 0.5f;
    expected.unit_offset_x = -1.5f;
    EXPECT_EQ(s, expected);
    EXPECT_EQ(HotkeyDrawSwitches::from_env(), HotkeyDrawSwitches{});
    EXPECT_EQ(HotkeyDrawSwitches{}.key_px, 20.5f);
}

TEST(HotkeyDrawTexts, CardTitlesUnitLinesLabelLinesAndTheDefaultRow) {
    EXPECT_EQ(hotkey_card_title("generalSiegeMode"),
              (std::pair<std::string_view, std::string_view>{"glue_hotkeysPanel_siegeMode_actionCard", "General - Siege Mode"}));
    EXPECT_EQ(hotkey_card_title("advancedStructure").second, "Advanced Structure");
    // The comparison is exact: wrong case or a trailing blank falls back to the general title, as
    // an empty name does.
    for (const char* other : {"", "Basic", "generallifted", "generalLifted "})
        EXPECT_EQ(hotkey_card_title(other),
                  (std::pair<std::string_view, std::string_view>{"glue_hotkeysPanel_general_actionCard", "General"}))
            << other;

    struct Line {
        const char* name;
        const char* shown;
    };
    // The race name goes in front unless the name already begins with it, compared with case. Runs
    // of blanks and tabs shrink to one blank and trailing ones go, yet an empty rest keeps the
    // blank after the race name: "" and "Veveda" both give "Veveda ".
    const Line lines[] = {
        {"Veveda Marine", "Veveda Marine"}, {"Marine", "Veveda Marine"}, {"Veveda   Siege Tank \t", "Veveda Siege Tank"},
        {"", "Veveda "},                    {"Veveda", "Veveda "},       {"veveda Marine", "Veveda veveda Marine"},
    };
    for (const Line& l : lines)
        EXPECT_EQ(hotkey_unit_line("Veveda", l.name), l.shown) << l.name;

    using Lines = std::pair<std::string_view, std::optional<std::string_view>>;
    // The label splits at the first line break, a carriage return before the break is dropped, and
    // a third line is ignored. An empty second line counts as none, while an empty first line
    // stays as "".
    EXPECT_EQ(hotkey_label_lines("Move"), (Lines{"Move", std::nullopt}));
    EXPECT_EQ(hotkey_label_lines("Move\nGo there"), (Lines{"Move", "Go there"}));
    EXPECT_EQ(hotkey_label_lines("Move\r\nGo there\r\nthird line"), (Lines{"Move", "Go there"}));
    EXPECT_EQ(hotkey_label_lines("Move\r\n"), (Lines{"Move", std::nullopt}));
    EXPECT_EQ(hotkey_label_lines("\nsecond"), (Lines{"", "second"}));

    // Without the flag the row depends on whether the count is above one: 2 gives 1172, while 1
    // and 0 give 1143. The share line test below looks for the drawn text at these same two rows.
    EXPECT_EQ(hotkey_default_row(true, 5), 1190.0f);
    EXPECT_EQ(hotkey_default_row(false, 2), 1172.0f);
    EXPECT_EQ(hotkey_default_row(false, 1), 1143.0f);
    EXPECT_EQ(hotkey_default_row(false, 0), 1143.0f);
}

TEST(HotkeyDrawGrid, CellsGoInRowsOfThreeAtThePitchOfTheFrameWidth) {
    struct Case {
        std::uint32_t w, h;
        std::int32_t left, air, top, pitch, side;
    };
    // 1280 x 720: X(423) = round(211.5), P = round(52.5), D = 48; the wider frame centres its box.
    const Case cases[] = {{2560, 1440, 423, 768, 309, 105, 96}, {1280, 720, 212, 384, 155, 53, 48},
                          {2000, 720, 360 + 212, 360 + 384, 155, 53, 48}};
    for (const Case& c : cases) {
        Editor e;
        hotkey_draw_kit::use_data(e, hotkey_draw_kit::data_with("veveda", {ground(40), ground(41), ground(42)}));
        hotkey_draw_kit::frame(e.app, c.w, c.h);
        // Soldier, fabricator, then the three added; the post among the buildings.
        ASSERT_EQ(ids(e.app.hotkey_units), (std::vector<std::uint16_t>{0, 7, 40, 41, 42, 106})) << c.w;
        // The pitch is rounded once and then multiplied. At 1280 wide the third column therefore
        // starts at 212 + 2 x 53 = 318, not at half of 633.
        const std::int32_t s = c.side;
        EXPECT_EQ(hit(e.app.hotkey_units, 0), (HotkeyHit{0, c.left, c.top, s, s})) << c.w;
        EXPECT_EQ(hit(e.app.hotkey_units, 7), (HotkeyHit{7, c.left + c.pitch, c.top, s, s})) << c.w;
        EXPECT_EQ(hit(e.app.hotkey_units, 40), (HotkeyHit{40, c.left + 2 * c.pitch, c.top, s, s})) << c.w;
        // Units fill the grid row by row: 41 is number 3 counted from 0, so it opens the second
        // row at column 0.
        EXPECT_EQ(hit(e.app.hotkey_units, 41), (HotkeyHit{41, c.left, c.top + c.pitch, s, s})) << c.w;
        EXPECT_EQ(hit(e.app.hotkey_units, 42), (HotkeyHit{42, c.left + c.pitch, c.top + c.pitch, s, s})) << c.w;
        // The buildings start at 783 in the full-size frame; half of that, 391.5, rounds up to
        // 392.
        EXPECT_EQ(hit(e.app.hotkey_units, 106).y, c.h == 1440 ? 783 : 392) << c.w;
    }
    // The air group has a column of its own.
    Editor e;
    e.app.menu_screen = menu::Hotkeys{menu::HotkeyRace::Vedadod};
    frame(e.app);
    // No ground unit is listed here, yet 58 keeps the air column at 768 and 65 the buildings' row
    // at 783: an empty group does not pull the others into its place.
    EXPECT_EQ(e.app.hotkey_units, (std::vector<HotkeyHit>{{58, 768, 309, 96, 96}, {65, 423, 783, 96, 96}}));
}

TEST(HotkeyDrawGrid, TheShownTabIsTheScreensOrVevedaUnderAnotherScreen) {
    Editor e;
    e.app.menu_screen = menu::Hotkeys{menu::HotkeyRace::Vare};
    frame(e.app);
    EXPECT_EQ(ids(e.app.hotkey_units), (std::vector<std::uint16_t>{37, 131}));

    e.app.menu_screen = menu::Main{};
    vornakel::Framebuffer fb(2560, 1440);
    // The race passed here does not choose the tab: with the main menu as the screen, Vare still
    // gives Veveda's units.
    e.app.draw_hotkeys(fb, menu::HotkeyRace::Vare);
    EXPECT_EQ(ids(e.app.hotkey_units), (std::vector<std::uint16_t>{0, 7, 106}));
    EXPECT_TRUE(e.app.hotkey_cards.empty());
}

TEST(HotkeyDrawGrid, TabLabelsLightWhenSelectedOrHovered) {
    Editor e;
    hotkey_draw_kit::load_fonts(e.app);
    // Draws a new frame on each call, so a hovered tab set between two calls takes effect, then
    // counts the light green pixels in the 261 x 75 rectangle of the tab that starts at x. The
    // tabs start at 811, 1090 and 1369, which is 279 apart.
    const auto lit_in_tab = [&](std::int32_t x) {
        const vornakel::Framebuffer fb = frame(e.app);
        return count_if(fb, hotkey_draw_kit::light_green, x, 42, x + 261, 117);
    };
    // NO_PICK8 means that no tab is hovered, so what is lit here comes from the selection alone.
    e.app.hotkey_race_tab = NO_PICK8;
    EXPECT_GT(lit_in_tab(811), 20u);   // the selected Veveda tab
    EXPECT_EQ(lit_in_tab(1090), 0u);
    e.app.hotkey_race_tab = 1;
    EXPECT_GT(lit_in_tab(1090), 20u);  // hovered
    e.app.hotkey_race_tab = 0;
    EXPECT_GT(lit_in_tab(811), 20u);   // hovered and selected
    EXPECT_EQ(lit_in_tab(1369), 0u);
    const vornakel::Framebuffer fb = frame(e.app);
    // A tab that is neither selected nor hovered has its label in dark green. The selected one has
    // no dark pixel left, so its label changes colour instead of getting a light copy on top.
    EXPECT_GT(count_if(fb, hotkey_draw_kit::dark_green, 1369, 42, 1369 + 261, 117), 20u);
    EXPECT_EQ(count_if(fb, hotkey_draw_kit::dark_green, 811, 42, 811 + 261, 117), 0u);
}

// Gives the cells a three-frame sheet to fall back on when an icon is missing. The frames use
// different palette indices, so a pixel from the middle of a cell tells which frame was taken:
// index 1 means frame 0, index 3 means frame 2.
class HotkeyDrawCells : public ::testing::Test {
protected:
    void SetUp() override {
        // The console art is optional and must hold a value before its sheet and palette can be
        // set.
        e.app.console_art.emplace();
        // Soldier 0 takes frame 0; the fabricator (7) and post (106) lie past the sheet: frame 2.
        e.app.console_art->wirefram = hotkey_draw_kit::sheet(3, [](std::size_t f) { return f == 0 ? 1 : f == 1 ? 0 : 3; });
        e.app.console_art->unit_pal[1] = 0x646464;
        e.app.console_art->unit_pal[3] = 0x000000;  // darker than the floor of the grey
        e.app.console_art->unit_pal[4] = 0xFFFFFF;
    }
    Editor e;
};

TEST_F(HotkeyDrawCells, SpriteStandInsIconsEdgesAndOutlines) {
    e.app.hotkey_selected_unit = 0;
    e.app.hotkey_hover_unit = 0;
    cache_icon(e.app, "soldier", 96, hotkey_draw_kit::solid(0, 0, 0xFF00FF00));        // zero-sized: missing
    cache_icon(e.app, "post", 96, hotkey_draw_kit::solid(2, 2, 0xFFC02010));           // opaque
    vornakel::Framebuffer fb = frame(e.app);
    // A point 50 pixels into a 96 pixel cell lies clear of edges and outlines, so it shows the
    // picture itself.
    EXPECT_EQ(at(fb, 423 + 50, 309 + 50), 0x646464u);   // soldier: grey of its frame
    EXPECT_EQ(at(fb, 528 + 50, 309 + 50), 0x282828u);   // fabricator: frame 2, grey at least 40
    EXPECT_EQ(at(fb, 423 + 50, 783 + 50), 0xC02010u);   // post: its icon
    // Edges; the selected and hovered soldier has the selected outline only, L = 3 deep.
    EXPECT_EQ(at(fb, 528 + 50, 309), 0x2A2A2Au);
    EXPECT_EQ(at(fb, 528, 309 + 50), 0x303030u);
    EXPECT_EQ(at(fb, 528 + 95, 309 + 50), 0x1D1D1Du);
    EXPECT_EQ(at(fb, 528 + 50, 309 + 95), 0x2A2A2Au);
    // The outline covers the cell's edge: columns 423 to 425 are lit, and 426 is picture again.
    for (std::int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(at(fb, 423 + i, 309 + 50), LIT) << i;
    EXPECT_EQ(at(fb, 423 + 3, 309 + 50), 0x646464u);

    e.app.hotkey_selected_unit = 106;
    e.app.hotkey_hover_unit = 7;
    e.app.console_art->unit_pal[3] = 0xFFFFFF;
    fb = frame(e.app);
    EXPECT_EQ(at(fb, 528, 309 + 50), GREEN);
    EXPECT_EQ(at(fb, 528 + 2, 309 + 50), GREEN);
    EXPECT_EQ(at(fb, 528 + 50, 309 + 50), 0xEBEBEBu);  // grey at most 235
    // The plain left edge is back, so each frame takes its outlines from the current selection and
    // hover.
    EXPECT_EQ(at(fb, 423, 309 + 50), 0x303030u);       // neither any more
    EXPECT_EQ(at(fb, 423, 783 + 50), LIT);

    // Without icon or sheet: black with its edges.
    e.app.console_art.reset();
    fb = frame(e.app);
    EXPECT_EQ(at(fb, 423 + 50, 309 + 50), 0u);
    EXPECT_EQ(at(fb, 423 + 95, 309 + 50), 0x1D1D1Du);
    EXPECT_EQ(at(fb, 423 + 50, 309 + 95), 0x2A2A2Au);
    EXPECT_EQ(at(fb, 528 + 50, 309 + 50), 0u);
    // The icons are cached apart from the console art, so the post keeps its picture after the
    // reset.
    EXPECT_EQ(at(fb, 423 + 50, 783 + 50), 0xC02010u);
}

TEST_F(HotkeyDrawCells, IconsSampleBilinearlyOverBlackWithTheOffsets) {
    // Left half red, right half blue, transparent bottom row: a 2 x 2 picture over the 96 cell.
    vornakel::DdsImage icon = hotkey_draw_kit::solid(2, 2, 0);
    // The pixels run row by row, each with alpha on top, then red, green and blue. The bottom row
    // is clear white, so colour leaking out of clear pixels would show as green in row 47, where
    // pure dark red is expected.
    icon.pixels = {0xFFFF0000, 0xFF0000FF, 0x00FFFFFF, 0x00FFFFFF};
    cache_icon(e.app, "soldier", 96, icon);
    // White at alpha 1: coverage 0.0039, at most the threshold, leaves the cell black.
    cache_icon(e.app, "post", 96, hotkey_draw_kit::solid(1, 1, 0x01FFFFFF));
    vornakel::Framebuffer fb = frame(e.app);
    EXPECT_EQ(at(fb, 423 + 50, 783 + 50), 0u);
    // Samples stop at the picture's ends: column 10 lies at 10.5 / 48 - 0.5 = -0.28 and is pure
    // red, column 85 lies at 1.28 and is pure blue.
    EXPECT_EQ(at(fb, 423 + 10, 309 + 10), 0xFF0000u);
    EXPECT_EQ(at(fb, 423 + 85, 309 + 10), 0x0000FFu);
    // Column 47 samples x = 47.5 / 48 - 0.5: 51 % red, 49 % blue.
    EXPECT_EQ(at(fb, 423 + 47, 309 + 10), 0x82007Du);
    EXPECT_EQ(at(fb, 423 + 10, 309 + 85), 0u);  // coverage 0 leaves black
    // Row 47: 51 % coverage of red over black.
    EXPECT_EQ(at(fb, 423 + 10, 309 + 47), 0x820000u);
    // Column 40 samples x = 40.5 / 48 - 0.5 = 0.34: 66 % of 255 is 167 (A7) of red, and the other
    // 34 % is 88 (58) of blue.
    EXPECT_EQ(at(fb, 423 + 40, 309 + 10), 0xA70058u);

    // One texel to the right: column 40 samples past the middle, all blue.
    ::setenv("VK_UNIT_OFFX", "1", 1);
    fb = frame(e.app);
    ::unsetenv("VK_UNIT_OFFX");
    EXPECT_EQ(at(fb, 423 + 40, 309 + 10), 0x0000FFu);
    // The offset moves x alone: row 47 still has its 51 % coverage, now of blue, which is 130, or
    // 82 in hexadecimal.
    EXPECT_EQ(at(fb, 423 + 40, 309 + 47), 0x000082u);
}

TEST_F(HotkeyDrawCells, AnUnboundUnitGetsItsBadge) {
    // Draws a frame with just these units unbound and reads the soldier's cell at three points: in
    // the badge's box but outside the disc, at the middle of the disc, and past the box.
    const auto badge_pixels = [&](std::vector<std::uint16_t> unbound) {
        e.app.unbound_units = std::move(unbound);
        const vornakel::Framebuffer fb = frame(e.app);
        return std::array<std::uint32_t, 3>{at(fb, 423 + 5, 309 + 5), at(fb, 423 + 19, 309 + 18), at(fb, 423 + 40, 309 + 40)};
    };
    // Without the badge the three points show the plain grey of 100. The box then keeps 40 % of
    // it, which is 40, or 28 in hexadecimal.
    EXPECT_EQ(badge_pixels({}), (std::array<std::uint32_t, 3>{0x646464, 0x646464, 0x646464}));
    // The box at 40 %, the red disc, nothing past the box.
    EXPECT_EQ(badge_pixels({0}), (std::array<std::uint32_t, 3>{0x282828, 0xCC0E00, 0x646464}));
    // Another unit in the list leaves the soldier's cell unmarked.
    EXPECT_EQ(badge_pixels({7}), (std::array<std::uint32_t, 3>{0x646464, 0x646464, 0x646464}));
    // The disc's rim is blended: half coverage at the radius.
    e.app.unbound_units = {0};
    const vornakel::Framebuffer fb = frame(e.app);
    EXPECT_EQ(at(fb, 423 + 19 + 12, 309 + 18), 0x7A1B14u);  // half (40, 40, 40), half (204, 14, 0)
}

class HotkeyDrawCards : public ::testing::Test {
protected:
    // Buttons are drawn for the chosen unit's cards; without a choice here or in the game the list
    // of card hits stays empty.
    void SetUp() override { e.app.hotkey_selected_unit = 7; }
    Editor e;
};

TEST_F(HotkeyDrawCards, TheFabricatorsButtonsSlotsAndHitsAtBothSizes) {
    struct Case {
        std::uint32_t w, h;
        std::int32_t left, second, top, pitch, side;
    };
    // The second card starts 340 pixels to the right of the first at full size: three pitches of
    // 105 and a gap of 25. At half size the starts halve exactly, while the pitch of 52.5 rounds
    // to 53.
    const Case cases[] = {{2560, 1440, 1164, 1504, 304, 105, 96}, {1280, 720, 582, 752, 152, 53, 48}};
    for (const Case& c : cases) {
        const vornakel::Framebuffer fb = frame(e.app, c.w, c.h);
        const std::int32_t p = c.pitch, s = c.side;
        // Action 17 sits at column 4, row 5: not drawn, no hit. 13 and 15 share a slot.
        EXPECT_EQ(e.app.hotkey_cards, (std::vector<HotkeyHit>{{3, c.left, c.top, s, s},
                                                              {5, c.left + p, c.top, s, s},
                                                              {9, c.left, c.top + 2 * p, s, s},
                                                              {13, c.second, c.top, s, s},
                                                              {15, c.second, c.top, s, s}}))
            << c.w;
        // A slot without a button shows the slot colour in its middle. The points are column 2,
        // row 1 of the first card and two places in the second; the first card's occupied first
        // slot has to differ.
        EXPECT_EQ(at(fb, c.left + 2 * p + s / 2, c.top + p + s / 2), SLOT) << c.w;
        EXPECT_EQ(at(fb, c.second + p + s / 2, c.top + s / 2), SLOT) << c.w;
        EXPECT_EQ(at(fb, c.second + 2 * p + s / 2, c.top + 2 * p + s / 2), SLOT) << c.w;
        EXPECT_NE(at(fb, c.left + s / 2, c.top + s / 2), SLOT) << c.w;
        // Nothing drawn in the third card column.
        EXPECT_EQ(count(fb, SLOT, c.w * 1843 / 2560, c.top, c.w * 2150 / 2560, c.top + 3 * p), 0u) << c.w;
    }
}

TEST_F(HotkeyDrawCards, AClickOnTwoButtonsInOneSlotCapturesTheOneOnTop) {
    // A click is looked up in the hit lists the last frame left, so a frame has to be drawn first.
    frame(e.app);
    // The list holds 13 before 15 at the same place. The later one is painted last and lies on
    // top, so for card buttons the last matching hit has to win.
    e.click({1504 + 10, 304 + 10});
    EXPECT_EQ(e.app.hotkey_capture, 15);
    // A click during a capture moves the capture to the other button; it need not be ended first.
    e.click({1164 + 10, 304 + 10});
    EXPECT_EQ(e.app.hotkey_capture, 3);
    // The unit cells keep the first hit.
    e.app.hotkey_units = {{40, 0, 0, 50, 50}, {41, 0, 0, 50, 50}};
    e.click({10, 10});
    EXPECT_EQ(e.app.hotkey_selected_unit, 40);
}

TEST_F(HotkeyDrawCards, AnActionOutsideTheGridIsNotDrawnAndItsSlotStaysEmpty) {
    vornakel::StringTable strings = fixtures::editor_panel_strings();
    // Text ids count from 1, so id 33 is strings[32], and the table has to grow before the loop
    // writes there.
    strings.strings.resize(40);
    for (const std::size_t id : {27u, 29u, 31u, 33u})
        strings.strings[id - 1] = "K\x01Outside";
    // Column 0, row 4, column 4, row 0; then move at (1, 1).
    const std::vector<fixtures::PanelAction> outside = {
        {27, 0, 1, "cmdicons_x"}, {29, 2, 4, "cmdicons_y"}, {31, 4, 2, "cmdicons_z"}, {33, 3, 0, "cmdicons_w"}};
    // Columns and rows count from 1 to 3, so the 0 and 4 used above are the nearest values outside
    // on either side.
    hotkey_draw_kit::use_data(e, hotkey_draw_kit::data_with("veveda", {carded(91, 1, {27, 29, 31, 33, 3})}, outside, strings));
    e.app.hotkey_selected_unit = 91;
    const vornakel::Framebuffer fb = frame(e.app);
    // An action without a place in the grid gets no hit, so a click cannot capture it.
    EXPECT_EQ(e.app.hotkey_cards, (std::vector<HotkeyHit>{{3, 1164, 304, 96, 96}}));
    // Slots run row by row: slot 5 is column 2, row 1, with its middle at 1164 + 210 + 48 = 1422
    // and 304 + 105 + 48 = 457.
    for (std::int32_t slot = 1; slot < 9; ++slot)
        EXPECT_EQ(at(fb, 1164 + slot % 3 * 105 + 48, 304 + slot / 3 * 105 + 48), SLOT) << slot;
}

TEST_F(HotkeyDrawCards, ASeventhCardOpensAThirdRowOfCards) {
    // Each card holds just action 3, which sits in the first slot, so the seven hits give the
    // corners of the seven cards in card order.
    hotkey_draw_kit::use_data(e, hotkey_draw_kit::data_with("vare", {carded(90, 7)}));
    e.app.hotkey_selected_unit = 90;
    frame(e.app);
    // Row pitch round(30) + 3 x 105.
    const std::vector<std::pair<std::int32_t, std::int32_t>> expected = {
        {1164, 304}, {1504, 304}, {1844, 304}, {1164, 649}, {1504, 649}, {1844, 649}, {1164, 994}};
    // The size is asserted first because the loop indexes the hits by the length of the expected
    // list.
    ASSERT_EQ(e.app.hotkey_cards.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ((std::pair{e.app.hotkey_cards[i].x, e.app.hotkey_cards[i].y}), expected[i]) << i;
}

TEST_F(HotkeyDrawCards, StandInIconsUnboundDarkeningBadgesAndTheCaptureOutline) {
    e.app.console_art.emplace();
    // Frames 0..9: frame 5 dark, the rest bright; ids past the sheet take frame 9.
    e.app.console_art->cmdicons = hotkey_draw_kit::sheet(10, [](std::size_t f) { return f == 5 ? 2 : 1; });
    e.app.console_art->unit_pal[1] = 0x808080;
    e.app.console_art->unit_pal[2] = 0x383838;  // 168 in all: not above 169
    // The table now ends at index 3, so a lookup by action id has to check the size before it
    // reads.
    e.app.hotkey_bindings.resize(4);            // 5, 9, 13 and 15 past the table: unbound
    e.app.hotkey_capture = 9;
    const vornakel::Framebuffer fb = frame(e.app);
    // An unbound button keeps 80 % of each channel, cut to a whole number: FC E2 28 is 252, 226,
    // 40 and becomes 201, 180, 32, or C9 B4 20. The badge's 40 % gives 100, 90, 16, or 64 5A 10.
    EXPECT_EQ(at(fb, 1164 + 60, 304 + 60), 0xFCE228u);        // 3, bound
    EXPECT_EQ(at(fb, 1164 + 4, 304 + 4), 0x645A10u);          // its key badge at 40 %
    EXPECT_EQ(at(fb, 1164 + 105 + 60, 304 + 60), 0x09090Bu);  // 5: dark, at 80 %
    EXPECT_EQ(at(fb, 1164 + 105 + 4, 304 + 4), 0x09090Bu);    // no badge
    // 13 is unbound as well, but its darkening does not add to that of 15, which would leave red
    // at 160 instead of 201.
    EXPECT_EQ(at(fb, 1504 + 60, 304 + 60), 0xC9B420u);        // 15 over 13: frame 9 at 80 %
    // Edges of 3; the captured 9 keeps its outline.
    EXPECT_EQ(at(fb, 1164 + 60, 304), 0x191919u);
    EXPECT_EQ(at(fb, 1164, 304 + 60), 0x191919u);
    EXPECT_EQ(at(fb, 1164 + 95, 304 + 60), 0x2A2A2Au);
    EXPECT_EQ(at(fb, 1164 + 60, 304 + 95), 0x2A2A2Au);
    // The outline has its full colour although 9 is unbound, so the darkening must not reach it;
    // the picture inside, from the fourth column on, is dark.
    for (std::int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(at(fb, 1164 + i, 514 + 60), LIT) << i;
    EXPECT_EQ(at(fb, 1164 + 3, 514 + 60), 0xC9B420u);
}

TEST_F(HotkeyDrawCards, Unit64TakesItsOwnIconsForTheTwoSpecialActions) {
    const std::vector<fixtures::PanelAction> special = {{678, 1, 2, "cmdicons_a"}, {679, 2, 2, "cmdicons_b"}};
    vornakel::StringTable strings = fixtures::editor_panel_strings();
    // Ids 678 and 679 are entries 677 and 678 of the table, which must first grow past them.
    strings.strings.resize(700);
    strings.strings[677] = "Q\x01Left";
    strings.strings[678] = "W\x01Right";
    // Unit 63 is the control: it has the same card and actions but takes the icons named in the
    // action definitions.
    for (const std::uint16_t unit : {64, 63}) {
        // A new editor for each unit starts with its own icon cache; names cached for unit 64
        // would otherwise still be found for 63.
        Editor ed;
        hotkey_draw_kit::use_data(ed, hotkey_draw_kit::data_with("vare", {carded(unit, 1, {3, 678, 679})}, special,
                                                            strings));
        ed.app.hotkey_selected_unit = unit;
        frame(ed.app);
        ASSERT_EQ(ids(ed.app.hotkey_cards), (std::vector<std::uint16_t>{3, 678, 679})) << unit;
        const bool own = unit == 64;
        // The cache keeps an entry for a failed icon too, so its keys tell which names and sizes
        // the drawing asked for, whether or not there was a picture.
        EXPECT_EQ(ed.app.hotkey_icons.contains("cmdicons.272.png@96x96"), own) << unit;
        EXPECT_EQ(ed.app.hotkey_icons.contains("cmdicons.273.png@96x96"), own) << unit;
        EXPECT_EQ(ed.app.hotkey_icons.contains("cmdicons_a@96x96"), !own) << unit;
        EXPECT_EQ(ed.app.hotkey_icons.contains("cmdicons_b@96x96"), !own) << unit;
        EXPECT_TRUE(ed.app.hotkey_icons.contains("cmdicons_move@96x96")) << unit;
    }
}

TEST_F(HotkeyDrawCards, ALowerCaseKeyShowsUpperCase) {
    hotkey_draw_kit::load_fonts(e.app);
    e.app.hotkey_capture = 3;  // the key box shows it as well
    const auto with = [&](char32_t key) {
        // The number stays 109, the code of m, in each binding, so the frames can differ through
        // the shown character alone.
        e.app.hotkey_bindings[3] = KeyBind{key, 109};
        return frame(e.app).pixels;
    };
    const auto upper = with(U'M');
    EXPECT_EQ(with(U'm'), upper);
    // Without this the equality above would prove little: it would also hold if the key were not
    // drawn at all.
    EXPECT_NE(with(U'W'), upper);
}

TEST_F(HotkeyDrawCards, TheGameSelectionsFirstUnitShowsItsCardsWhenTheEditorChoseNone) {
    using testing_app::FAB;
    using testing_app::MARINE;
    // The units get the numbers 1 and 2 in this order, so the selection {1, 2} begins with the
    // fabricator.
    testing_app::CommandScene s({{0, FAB, 300, 300}, {0, MARINE, 340, 300}});
    Editor ed;  // the data and bindings
    App& app = s.app();
    // The app drawn here is the scene's and not the editor's, so data, bindings, geometry and
    // screen are set on it by hand. The editor's own choice of a unit stays unset, which lets the
    // game selection count.
    app.hotkey_data_source = ed.data;
    app.hotkey_bindings = ed.defaults;
    app.menu_geometry = menu::frame_geometry(2560, 1440);
    app.menu_screen = menu::Hotkeys{};
    app.selection = {1, 2};
    frame(app);
    EXPECT_EQ(ids(app.hotkey_cards), (std::vector<std::uint16_t>{3, 5, 9, 13, 15}));
    app.handle_menu_input(hotkey_kit::at({1164 + 10, 304 + 10}, true));
    EXPECT_EQ(app.hotkey_capture, 3);

    app.selection.clear();
    // The click above left action 3 captured. It is cleared so that the following frames start
    // without a capture.
    app.hotkey_capture.reset();
    frame(app);
    EXPECT_TRUE(app.hotkey_cards.empty());
    app.selection = {2, 1};  // the marine first: unit type 0, the soldier's cards
    frame(app);
    EXPECT_EQ(ids(app.hotkey_cards), (std::vector<std::uint16_t>{3, 5, 7, 11}));
}

// The capture area with the DejaVu faces: the hint's row, the prompt's colour and the details box.
class HotkeyDrawCapture : public ::testing::Test {
protected:
    void SetUp() override { hotkey_draw_kit::load_fonts(e.app); }
    template <class Pred>
    std::size_t in_rows(const vornakel::Framebuffer& fb, Pred pred, std::int32_t y0, std::int32_t y1) {
        // The columns end at 1950, short of the key box that starts at 1966, so the grey of its
        // line does not count as text.
        return count_if(fb, pred, 1287, y0, 1950, y1);
    }
    Editor e;
};

TEST_F(HotkeyDrawCapture, TheHintSitsBelowTheCardsOrLowerFromFourCards) {
    struct Case {
        std::size_t cards;
        bool high;
    };
    // Three cards fill one row, whose buttons end at 304 + 210 + 96 = 610, which leaves room for
    // the hint at 630. A fourth card opens a row that ends at 649 + 306 = 955, so the hint has to
    // move below that.
    for (const Case c : {Case{0, true}, Case{1, true}, Case{3, true}, Case{4, false}}) {
        Editor ed;
        hotkey_draw_kit::load_fonts(ed.app);
        hotkey_draw_kit::use_data(ed, hotkey_draw_kit::data_with("veveda", {carded(90, c.cards)}));
        ed.app.hotkey_selected_unit = 90;
        // The strip searched below starts after the second card column, whose buttons end at 1504
        // + 306 = 1810, and stops before the third one at 1844.
        const vornakel::Framebuffer fb = frame(ed.app);
        // Between the second and third card columns, clear of titles and buttons.
        const std::size_t high = count_if(fb, hotkey_draw_kit::bluish, 1811, 630, 1843, 670);
        const std::size_t low = count_if(fb, hotkey_draw_kit::bluish, 1811, 990, 1843, 1030);
        // Both places are checked for each count, so a hint drawn twice fails as well as a missing
        // one.
        EXPECT_EQ(high > 0, c.high) << c.cards;
        EXPECT_EQ(low > 0, !c.high) << c.cards;
    }
    // A unit type without a definition shows the hint as well.
    e.app.hotkey_selected_unit = 500;
    const vornakel::Framebuffer fb = frame(e.app);
    EXPECT_TRUE(e.app.hotkey_cards.empty());
    EXPECT_GT(count_if(fb, hotkey_draw_kit::bluish, 1811, 630, 1843, 670), 0u);
}

TEST_F(HotkeyDrawCapture, ThePromptFollowsTheWarningAndTheBoxShowsTheCommand) {
    e.app.hotkey_selected_unit = 7;
    // A capture of a known action brings up the prompt and the details box in place of the hint.
    e.app.hotkey_capture = 3;
    e.app.hotkey_unbound_warning = true;
    vornakel::Framebuffer fb = frame(e.app);
    EXPECT_GT(in_rows(fb, hotkey_draw_kit::reddish, 1000, 1030), 20u);
    // The warning colours the whole prompt: no grey may be left in its rows.
    EXPECT_EQ(in_rows(fb, hotkey_draw_kit::greyish, 1000, 1030), 0u);
    EXPECT_EQ(at(fb, 1120, 1060), 0x1C1C1Cu);  // the box
    EXPECT_EQ(at(fb, 1600, 1053), 0x1E1E1Eu);  // its top line
    EXPECT_EQ(at(fb, 1600, 1247), 0x1E1E1Eu);  // its bottom line
    EXPECT_EQ(at(fb, 1113, 1150), 0x1E1E1Eu);  // its left line
    EXPECT_EQ(at(fb, 2192, 1150), 0u);         // no right line
    EXPECT_EQ(at(fb, 1164, 1140), 0x2D2D2Du);  // the icon square's outline
    // The key box has a line three pixels deep: 1966 to 1968 are light, and 1969 is already its
    // filling.
    EXPECT_EQ(at(fb, 1966, 1130), 0x808080u);  // the key box
    EXPECT_EQ(at(fb, 1968, 1130), 0x808080u);
    EXPECT_EQ(at(fb, 1969, 1130), 0x232323u);
    EXPECT_EQ(count_if(fb, hotkey_draw_kit::bluish, 1811, 630, 1843, 670), 0u);  // no hint

    e.app.hotkey_unbound_warning = false;
    fb = frame(e.app);
    EXPECT_EQ(in_rows(fb, hotkey_draw_kit::reddish, 1000, 1030), 0u);
    EXPECT_GT(in_rows(fb, hotkey_draw_kit::greyish, 1000, 1030), 20u);
}

TEST_F(HotkeyDrawCapture, TheShareLineShowsAboveOneAndTheDefaultLineMovesUp) {
    e.app.hotkey_selected_unit = 7;
    struct Case {
        std::uint16_t action;  // move: four units share it; train soldier: the post only
        bool share;
    };
    for (const Case c : {Case{3, true}, Case{19, false}}) {
        // The captured action need not be on a card of the chosen unit: 19 is not among the
        // fabricator's, and its details are drawn all the same.
        e.app.hotkey_capture = c.action;
        const vornakel::Framebuffer fb = frame(e.app);
        // Rows 1140 to 1158 can hold either line, so the colour tells them apart: blue for the
        // share line, grey for the default line.
        EXPECT_EQ(in_rows(fb, hotkey_draw_kit::bluish, 1130, 1158) > 0, c.share) << c.action;
        // The default line at 1172 with the share line, else at 1143.
        EXPECT_EQ(in_rows(fb, hotkey_draw_kit::greyish, 1166, 1195) > 0, c.share) << c.action;
        EXPECT_EQ(in_rows(fb, hotkey_draw_kit::greyish, 1140, 1160) > 0, !c.share) << c.action;
    }
}

TEST_F(HotkeyDrawCapture, ACaptureMissingFromTheDefinitionsShowsTheHintAndStillRebinds) {
    e.app.hotkey_selected_unit = 7;
    // The table grows so that index 999 exists, while the action still has no definition.
    e.app.hotkey_bindings.resize(1000);
    e.app.hotkey_capture = 999;
    const vornakel::Framebuffer fb = frame(e.app);
    EXPECT_NE(at(fb, 1120, 1060), 0x1C1C1Cu);
    EXPECT_GT(count_if(fb, hotkey_draw_kit::bluish, 1811, 630, 1843, 670), 0u);
    // Rebinding needs just the captured id and a table that reaches it, and it leaves the capture
    // open. The key is stored as the capital Q together with 113, the code of the small q.
    e.press(panewick::Key::Q);
    EXPECT_EQ(e.app.hotkey_capture, 999);
    EXPECT_EQ(e.bind(999), (KeyBind{U'Q', 113}));
}

TEST(HotkeyDrawFrame, TheRestorePromptAndTheStatusLineLieOverTheEditor) {
    Editor e;
    const vornakel::Framebuffer plain = frame(e.app);
    e.app.hotkey_restore_prompt = true;
    const vornakel::Framebuffer prompt = frame(e.app);
    // The cells are darkened by 153 / 255; the dialog lies over the middle.
    EXPECT_EQ(at(plain, 423 + 50, 309), 0x2A2A2Au);
    EXPECT_EQ(at(prompt, 423 + 50, 309), vornakel::render::darken(0x2A2A2A, 153));
    EXPECT_NE(at(plain, 1200, 600), at(prompt, 1200, 600));
    // The hit list is filled behind the prompt as well, so an open prompt cannot be recognised by
    // an empty list.
    EXPECT_EQ(ids(e.app.hotkey_units), (std::vector<std::uint16_t>{0, 7, 106}));

    e.app.hotkey_restore_prompt = false;
    e.app.status("cannot save hotkeys: disk full");
    const std::uint32_t status = 0xFFF08C;
    EXPECT_GT(count(frame(e.app), status, 744, 1290, 1453, 1390), 50u);
    // The test's clock is moved instead of waiting. After five seconds the line is gone from the
    // next frame without a call that clears it.
    e.t.clock().advance(std::chrono::seconds(5));
    EXPECT_EQ(count(frame(e.app), status, 744, 1290, 1453, 1390), 0u);
}

TEST(HotkeyDrawFrame, BadDataAndEveryFrameSizeDrawOnlyInsideTheFrame) {
    Editor e;
    // Eight cards of seven actions; with 17 out of the grid, six are left on each, which makes the
    // 48 hits expected below.
    hotkey_draw_kit::use_data(e, hotkey_draw_kit::data_with("veveda", {carded(900, 8, {3, 5, 7, 9, 11, 13, 17})}));
    e.app.console_art.emplace();
    // With one frame in the sheet, the ids other than 0 lie past its end and need the fallback.
    e.app.console_art->wirefram = hotkey_draw_kit::sheet(1, [](std::size_t) { return 1; });
    e.app.console_art->cmdicons = hotkey_draw_kit::sheet(2, [](std::size_t) { return 1; });
    e.app.console_art->cmdicons->frames[1].w = 0;  // an empty frame for every id past the sheet
    // The table ends at index 5, so the captured 9 and the actions from 7 up have no binding to
    // read.
    e.app.hotkey_bindings.resize(6);
    e.app.hotkey_selected_unit = 900;  // past the name table
    e.app.hotkey_capture = 9;
    e.app.hotkey_restore_prompt = true;
    e.app.unbound_units = {0, 7, 900};
    e.app.status("status");
    hotkey_draw_kit::load_fonts(e.app);
    // At a height of 1 a cell of 96 shrinks to 96 / 1440, less than a tenth of a pixel, so the
    // sizes exercise rounding towards nothing as well as long, thin frames.
    for (const auto& [w, h] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{
             {1, 1}, {7, 3}, {3, 700}, {2560, 10}, {640, 480}, {3000, 1440}}) {
        vornakel::Framebuffer fb(w, h);
        // The pixels are one flat array, so a point past the right edge would land in the next row
        // and one past the bottom outside the array. The drawing has to clip to both width and
        // height.
        e.app.draw_hotkeys(fb, menu::HotkeyRace::Veveda);
        EXPECT_EQ(fb.pixels.size(), std::size_t{w} * h);
        // The hits do not depend on what fits: even the 1 x 1 frame has one for each button.
        EXPECT_EQ(e.app.hotkey_cards.size(), 8u * 6u) << w << "x" << h;  // 17 lies outside the grid
        // The four are 0, 7 and 106 of the basic data and the added 900.
        EXPECT_EQ(e.app.hotkey_units.size(), 4u) << w << "x" << h;
    }
}

}  // namespace
}  // namespace qm_view

// The mission list's input: the scroll bar's thumb, arrows and track, the bar's place in a 5:4
// window, the wheel, the rows and buttons, and the keys that leave or launch.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app.hpp"
#include "campaign_progress.hpp"
#include "session_fixture.hpp"
#include "test_app.hpp"

namespace qm_view {
namespace {

namespace cp = vornakel::campaign_progress;
namespace menu = vornakel::menu;
using panewick::Key;
using testing_app::TestApp;
using Point = std::pair<std::int32_t, std::int32_t>;

// The mission list of the first campaign at one pixel a reference unit.
struct MissionApp {
    // Declared before app, because members initialise in declaration order and app is a reference
    // into t.
    TestApp t;
    App& app = t.app();
    // The list is given as count, cursor, top, and is put straight into the app, so a case can
    // start from any scroll position. The geometry is set here because frame() handles input
    // without drawing first, and the pointer positions in these tests are reference units that
    // need a scale of one.
    explicit MissionApp(cp::MissionList list) {
        app.menu_geometry = menu::frame_geometry(2560, 1440);
        app.menu_screen = menu::Mission{1};
        app.mission_list = list;
    }
    // Feeds one frame of input to the app. A null pointer stands for a mouse outside the window.
    // down is the state of the button and not an event: the app tells a press from a hold by what
    // it kept from the frame before, so a hold is written as repeated calls with down true.
    void frame(std::optional<Point> pointer, bool down, std::vector<Key> keys = {}, std::int32_t wheel = 0) {
        MenuInput in;
        in.pointer = pointer;
        in.left_down = down;
        in.keys = std::move(keys);
        in.wheel = wheel;
        app.handle_menu_input(in);
    }
    // A press, then the release that ends it.
    void click(Point p) {
        frame(p, true);
        frame(p, false);
    }
    // Counts since the records were last cleared, so a test that presses several times must clear
    // them between presses.
    std::size_t clicks() const {
        return static_cast<std::size_t>(std::count(t.sounds().begin(), t.sounds().end(), "ui_click"));
    }
};

// The middle of the bar, whose columns run from 1771 to 1818.
constexpr std::int32_t BAR_X = 1795;
// The middle of row r of the list, left of the scroll bar.
Point row(std::uint64_t r) { return {1200, static_cast<std::int32_t>(470 + 57 * r + 28)}; }

// With the first row on top the thumb starts at y 519, and it has 315 units of travel for the
// count - 8 positions the top can take, eight rows being visible. A pointer at y therefore asks
// for top (y - grab - 519) / 315 * (count - 8), rounded to the nearest row and held within the
// range.
TEST(MissionThumb, ADragMovesTheTopOverTheWholeRangeAndTheReleaseEndsIt) {
    struct Case {
        std::uint64_t count;
        std::int32_t to_y;  // where the pointer is dragged, with the thumb grabbed 21 below its top
        std::uint64_t top;
    };
    // With 20 missions the last top is 12. Dragging to 900 puts the thumb's top at 879, beyond its
    // end at 834, so it stops at 12 just as 1400 does. Nine missions leave one step, and eight or
    // fewer leave none, yet the thumb can still be grabbed.
    const Case cases[] = {
        {20, 1400, 12}, {20, 900, 12}, {20, 608, 3},  // 68 of 315 is 2.59 rows: the nearest row
        {20, 300, 0},   {9, 1400, 1},  {8, 1400, 0}, {5, 1400, 0},
    };
    for (const Case& c : cases) {
        MissionApp m({c.count, 0, 0});
        // The press lands at 540 on a thumb that starts at 519, so the grab offset is 21.
        m.frame(Point{BAR_X, 540}, true);
        ASSERT_EQ(m.app.mission_drag, 21.0f) << c.count;
        EXPECT_EQ(m.app.mission_list.top, 0u);
        EXPECT_TRUE(m.app.button_latch);
        EXPECT_EQ(m.t.sounds(), std::vector<std::string>{"ui_click"});

        // Held: only the thumb follows, the keys of the frame are not read.
        m.frame(Point{BAR_X + 300, c.to_y}, true, {Key::Escape, Key::Down});
        EXPECT_EQ(m.app.mission_list.top, c.top) << c.count << " to " << c.to_y;
        EXPECT_EQ(m.app.mission_list.cursor, 0u);
        EXPECT_EQ(m.app.menu_screen, menu::MenuScreen(menu::Mission{1}));
        // Losing the pointer while the button is held neither moves the list nor ends the drag.
        m.frame(std::nullopt, true);  // the pointer left the window
        EXPECT_EQ(m.app.mission_list.top, c.top);

        // The release comes at 300, which would scroll to the first row if it still counted as a
        // move. The top must stay where the last held frame left it.
        m.frame(Point{BAR_X, 300}, false);
        EXPECT_FALSE(m.app.mission_drag) << c.count;
        EXPECT_FALSE(m.app.button_latch);
        EXPECT_EQ(m.app.mission_list.top, c.top);
        EXPECT_EQ(m.t.sounds(), std::vector<std::string>{"ui_click"});
    }
}

TEST(MissionThumb, TheGrabOffsetKeepsTheThumbUnderThePointer) {
    // Top 6 of 12 puts the thumb at 676.5; grabbed 30 below, a move of 105 down is 4 rows.
    MissionApp m({20, 6, 6});
    m.frame(Point{BAR_X, 707}, true);
    ASSERT_TRUE(m.app.mission_drag);
    EXPECT_FLOAT_EQ(*m.app.mission_drag, 30.5f);
    // Holding still must not move the list. The thumb's top is 707 - 30.5 = 676.5, which is row 6
    // again; without the offset the pointer itself would give (707 - 519) / 315 * 12 = 7.16, a
    // jump to row 7.
    m.frame(Point{BAR_X, 707}, true);
    EXPECT_EQ(m.app.mission_list.top, 6u);
    // 812 - 30.5 = 781.5, which is 262.5 of the 315 units, and so exactly 10 of 12.
    m.frame(Point{BAR_X, 812}, true);
    EXPECT_EQ(m.app.mission_list.top, 10u);
}

// An arrow moves the top by one row, the track by a page of eight, and both stop at 0 and at count
// - 8: from 3 a page up gives 0, from 20 of 30 a page down gives 22. The thumb's edges are
// fractional, so with its top at 519 + 315 * 10 / 22 = 662.2 the pixel row 662 is still track and
// 663 is the first on the thumb.
TEST(MissionScrollBar, ThePressesOfTheArrowsAndTheTrack) {
    struct Case {
        const char* name;
        std::uint64_t count, top;
        Point at;
        std::uint64_t to_top;
        bool drag;
    };
    // 30 missions at top 10: the thumb spans 662.2 to 704.2.
    const Case cases[] = {
        {"up arrow", 20, 5, {BAR_X, 480}, 4, false},
        {"up arrow's top edge", 20, 5, {BAR_X, 459}, 4, false},
        {"up arrow's bottom row", 20, 5, {BAR_X, 510}, 4, false},
        {"up arrow at the first row", 20, 0, {BAR_X, 480}, 0, false},
        {"down arrow", 20, 5, {BAR_X, 900}, 6, false},
        {"down arrow's top edge", 20, 5, {BAR_X, 881}, 6, false},
        {"down arrow's bottom row", 20, 5, {BAR_X, 930}, 6, false},
        {"down arrow at the last rows", 20, 12, {BAR_X, 900}, 12, false},
        {"bar's left column", 20, 5, {1771, 480}, 4, false},
        {"bar's right column", 20, 5, {1818, 900}, 6, false},
        {"track above the thumb", 30, 10, {BAR_X, 600}, 2, false},
        {"track just above the thumb", 30, 10, {BAR_X, 662}, 2, false},
        {"track above the thumb near the top", 30, 3, {BAR_X, 520}, 0, false},
        {"track below the thumb", 30, 10, {BAR_X, 705}, 18, false},
        {"track's last row", 30, 10, {BAR_X, 880}, 18, false},
        {"track below the thumb near the end", 30, 20, {BAR_X, 880}, 22, false},
        {"thumb's first row", 30, 10, {BAR_X, 663}, 10, true},
        {"thumb's last row", 30, 10, {BAR_X, 704}, 10, true},
    };
    for (const Case& c : cases) {
        MissionApp m({c.count, 7, c.top});
        m.frame(c.at, true);
        EXPECT_EQ(m.app.mission_list.top, c.to_top) << c.name;
        // Scrolling moves only the view; the highlighted mission stays the same.
        EXPECT_EQ(m.app.mission_list.cursor, 7u) << c.name;
        EXPECT_EQ(m.app.mission_drag.has_value(), c.drag) << c.name;
        EXPECT_TRUE(m.app.button_latch) << c.name;
        EXPECT_EQ(m.t.sounds(), std::vector<std::string>{"ui_click"}) << c.name;
        // Holding after a press on the thumb is a drag, which the MissionThumb tests cover.
        if (c.drag)
            continue;
        // Holding the button is one press: nothing repeats.
        m.frame(c.at, true);
        EXPECT_EQ(m.app.mission_list.top, c.to_top) << c.name;
        EXPECT_EQ(m.clicks(), 1u) << c.name;
    }
}

TEST(MissionScrollBar, APressBesideTheBarIsARowOrNothing) {
    struct Case {
        const char* name;
        Point at;
        std::uint64_t cursor;
    };
    // One column outside the bar the press falls through to the rows: (900 - 470) / 57 is 7.5, so
    // row 7, and with top 5 that is mission index 12. One row above or below the bar the pointer
    // is also outside the rows, which run from 470 to 926, so the cursor stays at 7.
    const Case cases[] = {
        {"left of the bar", {1770, 900}, 12},  // row 7 of top 5
        {"right of the bar", {1819, 900}, 12},
        {"above the up arrow", {BAR_X, 458}, 7},
        {"below the down arrow", {BAR_X, 931}, 7},
    };
    for (const Case& c : cases) {
        MissionApp m({20, 7, 5});
        m.frame(c.at, true);
        EXPECT_EQ(m.app.mission_list.top, 5u) << c.name;
        EXPECT_EQ(m.app.mission_list.cursor, c.cursor) << c.name;
        EXPECT_FALSE(m.app.mission_drag) << c.name;
    }
}

TEST(MissionScrollBar, InAFiveByFourWindowThePixelsOfTheDrawnArrowsScroll) {
    MissionApp m({20, 0, 3});
    m.app.menu_at = 0;
    vornakel::Framebuffer fb(1280, 1024);
    // Drawing replaces the 2560 by 1440 geometry of the constructor with that of this buffer. It
    // has to come before the presses, which are tested against the geometry last drawn.
    m.app.draw_menu(fb, m.app.now());
    ASSERT_FLOAT_EQ(m.app.menu_geometry.ref_scale, 0.5f);
    // Both arrows are drawn in this red, the thumb in a brighter one; the down arrow lies below
    // 881 reference units. Its first drawn pixel is at its wide top, its last at its tip.
    std::vector<Point> up, down;
    // The scan runs row by row from the top, so front() is an arrow's highest drawn pixel and
    // back() its lowest. At half scale 881 becomes 440.5, hence the split at 441.
    for (std::uint32_t y = 0; y < fb.height; ++y)
        for (std::uint32_t x = 0; x < fb.width; ++x)
            if (fb.pixels[std::size_t{y} * fb.width + x] == 0xE40000)
                (y >= 441 ? down : up).push_back({static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)});
    ASSERT_FALSE(up.empty());
    ASSERT_FALSE(down.empty());
    ASSERT_LT(up.back().second, 260);
    const std::pair<Point, std::uint64_t> presses[] = {
        {down.front(), 4}, {down.back(), 4}, {up.front(), 2}, {up.back(), 2},
    };
    // Starting from 3 of a range of 0 to 12, a step either way is visible and neither end cuts it
    // off.
    for (const auto& [p, top] : presses) {
        m.t.clear_records();
        m.app.mission_list.top = 3;
        m.frame(p, true);
        m.frame(p, false);
        EXPECT_EQ(m.app.mission_list.top, top) << p.first << "," << p.second;
        EXPECT_EQ(m.clicks(), 1u) << p.first << "," << p.second;
    }
}

// A positive wheel step scrolls towards the end of the list, one row a step: 5 to 6, then back
// over 5 to 4.
TEST(MissionList, TheWheelMovesTheRowsAndLeavesTheCursor) {
    MissionApp m({20, 2, 5});
    m.frame(std::nullopt, false, {}, 1);
    EXPECT_EQ(m.app.mission_list, (cp::MissionList{20, 2, 6}));
    m.frame(std::nullopt, false, {}, -1);
    m.frame(std::nullopt, false, {}, -1);
    EXPECT_EQ(m.app.mission_list, (cp::MissionList{20, 2, 4}));
    // The thumb's drag ignores the wheel.
    m.app.mission_drag = 10.0f;
    // The button is held here because a frame with it up would end the drag and not show that the
    // wheel is ignored during one.
    m.frame(std::nullopt, true, {}, 1);
    EXPECT_EQ(m.app.mission_list.top, 4u);
}

TEST(MissionList, AClickedRowBecomesTheCursorWhenItHoldsAMission) {
    struct Case {
        std::uint64_t count, top, row;
        std::optional<std::uint64_t> cursor;  // none: the click does nothing
    };
    // The index is top + row, so row 7 at top 12 is 19, the last of 20. With three missions rows 3
    // and 7 are empty, and a click there makes no sound and leaves the cursor at its starting 1.
    const Case cases[] = {
        {3, 0, 2, 2}, {3, 0, 0, 0}, {3, 0, 3, std::nullopt}, {3, 0, 7, std::nullopt}, {20, 4, 7, 11}, {20, 12, 7, 19},
    };
    for (const Case& c : cases) {
        MissionApp m({c.count, 1, c.top});
        m.click(row(c.row));
        EXPECT_EQ(m.app.mission_list.cursor, c.cursor.value_or(1)) << c.count << " row " << c.row;
        EXPECT_EQ(m.app.mission_list.top, c.top);
        EXPECT_EQ(m.clicks(), c.cursor ? 1u : 0u) << c.count << " row " << c.row;
        EXPECT_EQ(m.app.menu_screen, menu::MenuScreen(menu::Mission{1}));
    }
}

TEST(MissionList, BackCAndEscapeReturnToTheEpisodeScreen) {
    const std::pair<const char*, std::function<void(MissionApp&)>> cases[] = {
        {"back", [](MissionApp& m) { m.click({1477, 1015}); }},
        {"C", [](MissionApp& m) { m.frame(std::nullopt, false, {Key::C}); }},
        {"Escape", [](MissionApp& m) { m.frame(std::nullopt, false, {Key::Escape}); }},
    };
    for (const auto& [name, act] : cases) {
        MissionApp m({20, 3, 0});
        act(m);
        EXPECT_EQ(m.app.menu_screen, menu::MenuScreen(menu::Episode{})) << name;
        EXPECT_EQ(m.clicks(), 1u) << name;
        // Leaving the screen keeps the cursor and the scroll position.
        EXPECT_EQ(m.app.mission_list, (cp::MissionList{20, 3, 0})) << name;
        EXPECT_TRUE(m.app.menu_shown) << name;
    }
}

TEST(MissionList, UpAndDownStepTheCursorAndBringItIntoView) {
    struct Case {
        std::vector<Key> keys;
        cp::MissionList from, to;
    };
    // The top moves only as far as the cursor needs. From cursor 7 at top 0, the last visible row,
    // Down gives 8 and the top becomes 1; Up from the top row 5 takes both to 4. Two keys in one
    // frame are two steps.
    const Case cases[] = {
        {{Key::Down}, {20, 0, 0}, {20, 1, 0}},
        {{Key::Up}, {20, 0, 0}, {20, 0, 0}},
        {{Key::Down}, {20, 7, 0}, {20, 8, 1}},
        {{Key::Up}, {20, 5, 5}, {20, 4, 4}},
        {{Key::Down, Key::Down}, {3, 1, 0}, {3, 2, 0}},
    };
    for (const Case& c : cases) {
        MissionApp m(c.from);
        m.frame(std::nullopt, false, c.keys);
        EXPECT_EQ(m.app.mission_list, c.to) << c.from.cursor;
        // Each key sounds, even an Up that cannot move from the first row.
        EXPECT_EQ(m.t.sounds(), std::vector<std::string>(c.keys.size(), "ui_move"));
    }
}

// The first campaign's list over maps of its missions 1 to 4 and the second's first, mission 12,
// with a profile four missions into the first.
struct CampaignList {
    testing_app::SessionApp s;
    App& app = s.app;
    // Thirteen entries let the mission numbers 1 to 12 index directly. Those without a map, and
    // the unused 0, stay 0.
    std::vector<std::size_t> entry = std::vector<std::size_t>(13, 0);  // by mission number
    CampaignList() {
        const std::size_t melee = s.add_map("melee.chk", vornakel::fixtures::session::melee_map(), "Melee Map");
        // The missions all use the melee map's path, so each launch has a map file behind it; the
        // tests tell them apart by their index in maps.
        for (const std::uint16_t mission : {1, 2, 3, 4, 12}) {
            const cp::MissionKey& key = cp::MISSION_KEYS[mission - 1];
            app.maps.push_back(MapEntry{app.maps[melee].path, "Mission " + std::to_string(mission),
                                        MapCampaign{std::string(key.campaign), "", std::string(key.mission),
                                                    std::nullopt, std::nullopt},
                                        2});
            entry[mission] = app.maps.size() - 1;
        }
        app.profiles = vornakel::profile::ProfileStore::fresh(0);
        // The maps, the profile and the progress are in place before enter_campaign, which opens
        // the mission screen from them. It counts campaigns from 0, while the screen it opens is
        // Mission{1}.
        cp::Progress p;
        p[cp::Campaign::Veveda] = 4;
        app.set_progress(p);
        app.menu_geometry = menu::frame_geometry(2560, 1440);
        app.map_index = melee;
        app.menu_shown = true;
        app.enter_campaign(0);
    }
};

// Each input carries a second key that would leave a trace if it were read after the launch: Up
// would take the cursor from 1 to 0, and Escape would return to the episode screen.
TEST(MissionLaunch, OkOEnterAndSpaceStartTheHighlightedMissionAndEndTheFrame) {
    const std::pair<const char*, std::function<void(App&)>> cases[] = {
        {"ok", [](App& a) {
             MenuInput in;
             in.pointer = Point{1087, 1015};
             in.left_down = true;
             in.keys = {Key::Up};
             a.handle_menu_input(in);
         }},
        {"O", [](App& a) { a.handle_menu_input(MenuInput{{Key::O, Key::Up}, {}, 0, false, false}); }},
        {"Enter", [](App& a) { a.handle_menu_input(MenuInput{{Key::Enter, Key::Up}, {}, 0, false, false}); }},
        {"Space", [](App& a) { a.handle_menu_input(MenuInput{{Key::Space, Key::Escape}, {}, 0, false, false}); }},
    };
    for (const auto& [name, act] : cases) {
        CampaignList c;
        ASSERT_EQ(c.app.menu_screen, menu::MenuScreen(menu::Mission{1})) << name;
        c.app.mission_list.cursor = 1;
        // Drops what entering the campaign may have played, so the count below covers the
        // launching frame alone.
        c.app.played_sounds.clear();
        act(c.app);
        // The second row of the first campaign is its second mission; the keys after it are not read.
        EXPECT_FALSE(c.app.menu_shown) << name << ": " << c.app.status_text;
        EXPECT_EQ(c.app.map_index, c.entry[2]) << name;
        EXPECT_EQ(c.app.mission_list.cursor, 1u) << name;
        EXPECT_EQ(c.app.menu_screen, menu::MenuScreen(menu::Mission{1})) << name;
        EXPECT_EQ(std::count(c.app.played_sounds.begin(), c.app.played_sounds.end(), "ui_click"), 1) << name;
    }
}

// The fixture entered the first campaign, and then only the screen is changed. Row 0 must give
// mission 12 on screen 2, so the launch follows the screen's number and not the campaign entered
// before.
TEST(MissionLaunch, TheScreensOwnCampaignIsLaunched) {
    const std::pair<std::uint8_t, std::uint16_t> cases[] = {{1, 1}, {2, 12}};
    for (const auto& [episode, mission] : cases) {
        CampaignList c;
        c.app.menu_screen = menu::Mission{episode};
        c.app.mission_list.cursor = 0;
        c.app.handle_menu_input(MenuInput{{Key::Enter}, {}, 0, false, false});
        // Widened for the message, since a std::uint8_t would print as a character.
        EXPECT_FALSE(c.app.menu_shown) << unsigned{episode};
        EXPECT_EQ(c.app.map_index, c.entry[mission]) << unsigned{episode};
    }
}

}  // namespace
}  // namespace qm_view

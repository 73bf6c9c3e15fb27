// The screens the menu frame draws itself: the text LAN screen's lines and highlight, the
// mission-select dialog, the fit of the reference layout in a 5:4 window, the cached layers of
// the collections and credits screens, and golden frames of each.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app.hpp"
#include "core/bytes.hpp"
#include "core/pixel_math.hpp"
#include "core/sha256.hpp"
#include "menu_draw.hpp"
#include "test_app.hpp"

namespace qm_view {
namespace {

namespace menu = vornakel::menu;
using testing_app::TestApp;
using vornakel::Framebuffer;

// One frame of `screen` without a slide.
Framebuffer frame_of(App& app, const menu::MenuScreen& screen, std::uint32_t w, std::uint32_t h) {
    // A fixed menu time gives the screen at rest on its first frame. The app is the caller's, so
    // cached layers and recorded calls last from one call to the next, which the cache tests below
    // rely on.
    app.menu_at = 0;
    app.menu_screen = screen;
    Framebuffer fb(w, h);
    app.draw_menu(fb, app.now());
    return fb;
}

// Counts exact matches, so pixels blended at an edge are left out.
std::size_t count_colour(const Framebuffer& fb, std::uint32_t colour) {
    return static_cast<std::size_t>(std::count(fb.pixels.begin(), fb.pixels.end(), colour));
}

// The starting values mean that nothing was found: x1 stays at -1, which a caller can test for,
// and the first match replaces all four.
struct Box {
    std::int64_t x0 = INT64_MAX, y0 = INT64_MAX, x1 = -1, y1 = -1;  // inclusive
};
// The box spans every pixel of the colour anywhere in the frame, so it measures one element only
// if nothing else there uses that exact colour.
Box box_of(const Framebuffer& fb, std::uint32_t colour) {
    Box b;
    for (std::size_t i = 0; i < fb.pixels.size(); ++i)
        if (fb.pixels[i] == colour) {
            const std::int64_t x = static_cast<std::int64_t>(i % fb.width), y = static_cast<std::int64_t>(i / fb.width);
            b.x0 = std::min(b.x0, x), b.x1 = std::max(b.x1, x), b.y0 = std::min(b.y0, y), b.y1 = std::max(b.y1, y);
        }
    return b;
}

// Game i gets port 6112 + i and i + 1 players, so every row reads differently. `selected` is
// stored as given and may lie past the list.
void found_games(App& app, std::size_t n, std::size_t selected) {
    for (std::size_t i = 0; i < n; ++i) {
        vornakel::net::Announce a;
        a.title = "Game " + std::to_string(i);
        a.port = static_cast<std::uint16_t>(6112 + i);
        a.players = static_cast<std::uint8_t>(i + 1);
        app.lan_ui.found.emplace_back(
            vornakel::net::SocketAddrV4{vornakel::net::Ipv4::of(10, 0, 0, static_cast<std::uint8_t>(i + 2)), 7000}, a);
    }
    app.lan_ui.selected = selected;
}

TEST(LanScreen, TheSelectedGameIsMarkedAndItsRowLit) {
    TestApp t;
    t->maps.push_back(MapEntry{"/maps/a.qmm", "Arena", std::nullopt, 2});
    t->lan_ui.status = "scanning";
    found_games(t.app(), 3, 1);
    EXPECT_EQ(t->lan_screen_lines(),
              (std::vector<std::string>{"Map: Arena", "scanning", "  Game 0 - 10.0.0.2 [6112] 1 player(s)",
                                        "> Game 1 - 10.0.0.3 [6113] 2 player(s)",
                                        "  Game 2 - 10.0.0.4 [6114] 3 player(s)"}));
    // At 2560 x 1440 reference units are pixels: the lit row is line 3 of a panel of five lines.
    const Framebuffer fb = frame_of(t.app(), menu::Lan{}, 2560, 1440);
    const std::int32_t top = vornakel::round_i32((1440 - (5 * 42 + 108 + 66)) / 2.0f);
    const Box lit = box_of(fb, 0x64BEFF);
    // The row is 1008 wide and centred in 2560, which leaves 776 on either side.
    EXPECT_EQ(lit.x0, 776);
    EXPECT_EQ(lit.x1, 776 + 1008 - 1);
    EXPECT_EQ(lit.y0, top + 108 + 3 * 42);
    EXPECT_EQ(lit.y1, top + 108 + 4 * 42 - 1);
    EXPECT_GT(count_colour(fb, 0x243A52), 0u);

    // No games, no map: the placeholders; a selection past the list lights nothing.
    TestApp empty;
    empty->lan_ui.status = "idle";
    EXPECT_EQ(empty->lan_screen_lines(), (std::vector<std::string>{"Map: (no map)", "idle", "(no games found)"}));
    // Index 5 with two games is past the end of the list: no row may light up, and the lookup must
    // not run over.
    found_games(empty.app(), 2, 5);
    EXPECT_EQ(count_colour(frame_of(empty.app(), menu::Lan{}, 2560, 1440), 0x64BEFF), 0u);
}

TEST(LanScreen, AHostedLobbyListsItsSeats) {
    LanHosting h;
    h.capacity = 4;
    h.host_race = vornakel::sim::Race::Vare;
    h.peers.push_back({"192.0.2.7", vornakel::sim::Race::Vedadod});
    // While hosting, the lobby takes the place of the found games, so the entry passed in must not
    // appear. The host takes the first seat and is counted, so one peer makes 2 of 4, and the
    // seats left are listed as open.
    EXPECT_EQ(lan_lines("Arena", "hosting", {{"ignored", "1.2.3.4", 1, 1}}, 0, h),
              (std::vector<std::string>{"Map: Arena", "hosting", "Lobby 2/4 players - ENTER starts",
                                        "  1. You (host) - Vare", "  2. 192.0.2.7 - Vedadod", "  3. (open)",
                                        "  4. (open)"}));
    // With no peers the host alone still counts as one player. An empty status keeps its line, so
    // the lines below it do not move up.
    h.peers.clear();
    h.capacity = 2;
    EXPECT_EQ(lan_lines("Arena", "", {}, 0, h),
              (std::vector<std::string>{"Map: Arena", "", "Lobby 1/2 players - ENTER starts",
                                        "  1. You (host) - Vare", "  2. (open)"}));
}

TEST(MissionDialog, TheThumbFollowsTheWindowTop) {
    // Eight rows are visible, so the window can move total - 8 steps, and the thumb runs from 519
    // to 834 over them: 12 missions end at top 4, 9 missions at top 1. With 8 missions there is
    // nothing to scroll, and the thumb stays at 519 whatever the top is, with no division by zero.
    EXPECT_FLOAT_EQ(mission_thumb_top(12, 4), 834.0f);
    EXPECT_FLOAT_EQ(mission_thumb_top(12, 0), 519.0f);
    EXPECT_FLOAT_EQ(mission_thumb_top(8, 3), 519.0f);
    EXPECT_FLOAT_EQ(mission_thumb_top(9, 1), 834.0f);
    // Drawn: at one reference unit a pixel the thumb's top ring starts at row 834.
    TestApp t;
    t->mission_list = {12, 4, 4};
    const Framebuffer fb = frame_of(t.app(), menu::Mission{1}, 2560, 1440);
    const Box thumb = box_of(fb, 0xFF0000);
    // One pixel of tolerance allows for the ring's smoothed edge, where the full colour may start
    // a row or column later.
    EXPECT_NEAR(static_cast<double>(thumb.y0), 834, 1);
    EXPECT_NEAR(static_cast<double>(thumb.y1), 834 + 42, 1);
    EXPECT_NEAR(static_cast<double>(thumb.x0), 1773.4, 1);
}

TEST(MissionDialog, AnEpisodeOutsideTheCampaignsShowsTheFirstOnesRows) {
    // Gathers the text calls of the mission rows, recognised by the size and last argument that
    // end their record. The frame itself is not needed. If the row text is given another size,
    // this filter has to follow.
    const auto rows_of = [](std::uint8_t episode) {
        TestApp t;
        t->mission_list = {20, 0, 0};
        frame_of(t.app(), menu::Mission{episode}, 640, 480);
        std::vector<std::string> rows;
        for (const std::string& c : t.calls())
            if (c.starts_with("glue_text_face") && c.ends_with(" 47.4 1"))
                rows.push_back(c);
        return rows;
    };
    // Episodes count from 1 and campaigns from 0, so episode 6 gives 5, and both 0 and 7 fall back
    // to 0.
    EXPECT_EQ(mission_campaign(0), 0u);
    EXPECT_EQ(mission_campaign(7), 0u);
    EXPECT_EQ(mission_campaign(6), 5u);
    const auto first = rows_of(1);
    // Two empty lists would compare equal, so the rows must exist before the fallbacks are
    // compared with them. Episode 2 then shows that the rows do depend on the episode.
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(rows_of(0), first);
    EXPECT_EQ(rows_of(7), first);
    EXPECT_NE(rows_of(2), first);
    // The cursor's row is the light one.
    EXPECT_NE(first.front().find("0xD0FF83"), std::string::npos) << first.front();
}

TEST(ReferenceLayout, AFiveByFourWindowHoldsEveryDialogWhole) {
    struct Case {
        menu::MenuScreen screen;
        std::uint32_t outline;
    };
    const Case cases[] = {{menu::Lan{}, 0x6E96B9}, {menu::Mission{1}, 0x6C0000}, {menu::Mission{1}, 0xE40000},
                          {menu::GameType{}, 0x787882}};
    for (const Case& c : cases) {
        TestApp t;
        t->mission_list = {12, 0, 0};
        const Framebuffer fb = frame_of(t.app(), c.screen, 1280, 1024);
        // The width decides the scale here: 1280 / 2560 is 0.5, while 1024 / 1440 would be about
        // 0.71 and would push the dialogs over the sides.
        ASSERT_FLOAT_EQ(t->menu_geometry.ref_scale, 0.5f);
        const Box b = box_of(fb, c.outline);
        // An outline that was never drawn leaves the box at its starting values, and those would
        // pass all four checks below.
        ASSERT_GE(b.x1, 0) << menu::to_string(c.screen);
        // Wholly inside, clear of the edges, so nothing of it was cut.
        EXPECT_GT(b.x0, 0);
        EXPECT_GT(b.y0, 0);
        EXPECT_LT(b.x1, 1279) << menu::to_string(c.screen);
        EXPECT_LT(b.y1, 1023) << menu::to_string(c.screen);
    }
}

TEST(CollectionsLayer, IsRebuiltOnlyWhenItsKeyChanges) {
    TestApp t;
    // The count runs over the whole test and is never reset. Each rebuild adds two, so an
    // unchanged number means that the cached layer was used again.
    const auto builds = [&] {
        return static_cast<std::size_t>(std::count(t.calls().begin(), t.calls().end(), "draw_collections_chrome"));
    };
    const auto step = [&](auto change) {
        change();
        frame_of(t.app(), menu::Collections{}, 320, 200);
        return builds();
    };
    EXPECT_EQ(step([] {}), 2u);  // over black and over white
    EXPECT_EQ(step([] {}), 2u);
    EXPECT_EQ(step([&] { t->collections_scroll = 0.4f; }), 2u);  // rounds to the same key
    // From here each step changes one more part of the key, and the earlier changes stay in place,
    // so every step must add exactly one rebuild.
    EXPECT_EQ(step([&] { t->collections_scroll = 12.0f; }), 4u);
    EXPECT_EQ(step([&] { t->collections_sel = 3; }), 6u);
    EXPECT_EQ(step([&] { t->live_options.game_unit_skin = 1; }), 8u);
    EXPECT_EQ(step([&] { t->live_options.game_console_skin = 1; }), 10u);
    EXPECT_EQ(step([&] { t->live_options.game_announcer = 2; }), 12u);
    EXPECT_EQ(step([] {}), 12u);
    // The frame size is part of the key too: the same state at a new height is built again.
    frame_of(t.app(), menu::Collections{}, 320, 240);
    EXPECT_EQ(builds(), 14u);
}

TEST(CreditsBackdrop, IsDrawnOncePerSizeAndCopiedAfterwards) {
    TestApp t;
    const Framebuffer first = frame_of(t.app(), menu::Credits{}, 640, 360);
    ASSERT_TRUE(t->credits_backdrop);
    // The first frame is the backdrop alone, so the cached copy must match it pixel for pixel.
    EXPECT_EQ(t->credits_backdrop->pixels, first.pixels);
    // The fallback: the gradient's top row and the panel's outline.
    EXPECT_EQ(first.pixels[10], 14u << 16 | 12u << 8 | 10u);
    EXPECT_GT(count_colour(first, 0x962814), 0u);
    // Overwriting the cache with a marker colour shows where the next frame comes from: all 640 *
    // 360 pixels must carry the marker, which a fresh drawing would not give.
    std::fill(t->credits_backdrop->pixels.begin(), t->credits_backdrop->pixels.end(), 0x123456u);
    EXPECT_EQ(count_colour(frame_of(t.app(), menu::Credits{}, 640, 360), 0x123456), 640u * 360u);
    // At another size the marked copy must be dropped; a single marker pixel left would mean that
    // the old cache was reused.
    const Framebuffer resized = frame_of(t.app(), menu::Credits{}, 800, 450);
    EXPECT_EQ(count_colour(resized, 0x123456), 0u);
    EXPECT_EQ(t->credits_backdrop->width, 800u);
}

}  // namespace
}  // namespace qm_view

// The score-like displays over a match: the trigger leaderboard's rows, swatches and label, the
// countdown, the player list and the mission statistics.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "hud_panel_scene.hpp"
#include "leaderboard.hpp"

namespace qm_view {
namespace {

using namespace panel_scene;
namespace sim = vornakel::sim;

// Kind bytes for board(). The first ranks players by their minerals, as the row tests below show;
// the other two serve boards built with a location or a unit type.
constexpr std::uint8_t RESOURCES = 19, CONTROL_AT = 18, KILLS = 20;

// A match of `n` players, every one of the first eight seated by the map, on a leaderboard of
// minerals labelled by map string 1.
struct Board {
    App app;
    std::vector<HudText> texts;
    explicit Board(std::size_t n)
        : app(vornakel::fixtures::WorldBuilder(panel_data())
                  .size(16, 16)
                  .players(std::vector<sim::Race>(n, sim::Race::Veveda))
                  .build()) {
        app.menu_shown = false;
        app.local_player = 0;
        app.game_data = app.world.game_data;
        // Eight owner bytes are set whatever `n` is, so a Board of ten has two players without one
        // from here.
        for (std::size_t i = 0; i < 8; ++i)
            app.scenario.owners[i] = 6;
        // The blanks around the word are part of the setup: the drawn lines are expected as "900
        // Gold", so the label has to be trimmed on its way to the screen.
        app.scenario.strings = {"  Gold \t"};
        // The leaderboard lives inside the optional trigger state, which must exist before the
        // next line writes through it.
        app.world.triggers.emplace();
        app.world.triggers->leaderboard = board(RESOURCES, 1);
        // The probe holds the address of this Board, so a Board must stay where it was built; a
        // copy or move would leave the probe appending to the old object's `texts`.
        app.hud_text_probe = [this](const HudText& t) { texts.push_back(t); };
    }
    // Computes the rows afresh from the world at each call, so a test can change one field and
    // compare again without rebuilding the Board.
    std::vector<std::uint32_t> order() const {
        std::vector<std::uint32_t> out;
        for (const LeaderboardRow& r : leaderboard_rows(app.world, app.scenario))
            out.push_back(r.player);
        return out;
    }
};

TEST(TriggerLeaderboard, RowsGoByValueThenByTheLowerIndex) {
    Board b(4);
    auto& p = b.app.world.players;
    // Player 3 leads with 100, players 1 and 2 tie at 80 and fall back to their index, and player
    // 0 ends with 50. Player 3 is a computer and still leads, so computers count until the switch
    // is turned off.
    p[0].minerals = 50, p[1].minerals = 80, p[2].minerals = 80, p[3].minerals = 100;
    p[3].is_computer = true;
    EXPECT_EQ(b.order(), (std::vector<std::uint32_t>{3, 1, 2, 0}));
    // Computers left out when asked, even when they lead.
    b.app.world.triggers->leaderboard_computers = false;
    EXPECT_EQ(b.order(), (std::vector<std::uint32_t>{1, 2, 0}));
    // A rescuable player never counts.
    b.app.world.triggers->leaderboard_computers = true;
    p[1].rescuable = true;
    EXPECT_EQ(b.order(), (std::vector<std::uint32_t>{3, 2, 0}));
    // No leaderboard, no rows; no trigger system either.
    b.app.world.triggers->leaderboard.reset();
    // The trigger state has to be reset after the leaderboard, since the leaderboard is reached
    // through it.
    EXPECT_TRUE(b.order().empty());
    b.app.world.triggers.reset();
    EXPECT_TRUE(b.order().empty());
}

TEST(TriggerLeaderboard, SwatchesLabelsAndTheCountdownText) {
    // The colours start over after eight players: 8 has the colour of 0, and 9 that of 1.
    const struct {
        std::uint32_t player, colour;
    } swatches[] = {{0, 0xF40404}, {1, 0x0C48CC}, {7, 0xFCFC38}, {8, 0xF40404}, {9, 0x0C48CC}};
    for (const auto& s : swatches)
        EXPECT_EQ(leaderboard_colour(s.player), s.colour) << s.player;
    // Minutes are never folded into hours, so 3600 gives "60:00", and seconds are padded to two
    // digits. The largest 32-bit value is 71582788 x 60 + 15, which must come out without
    // overflow.
    const struct {
        std::uint32_t seconds;
        const char* text;
    } clocks[] = {{0, "0:00"}, {59, "0:59"}, {65, "1:05"}, {3600, "60:00"}, {4294967295u, "71582788:15"}};
    for (const auto& c : clocks)
        EXPECT_EQ(countdown_text(c.seconds), c.text) << c.seconds;
    vornakel::map::Scenario map;
    map.strings = {" \tGold\n", "", "x"};
    // Numbers count from 1, and 0 means no label. Here 2 names a string that is itself empty,
    // while 4 and the largest 32-bit number lie past the three strings; all of them give an empty
    // label instead of a read out of bounds.
    const struct {
        std::uint32_t number;
        const char* label;
    } labels[] = {{0, ""}, {1, "Gold"}, {2, ""}, {3, "x"}, {4, ""}, {4294967295u, ""}};
    for (const auto& l : labels)
        EXPECT_EQ(leaderboard_label(map, l.number), l.label) << l.number;
}

TEST(TriggerLeaderboard, DrawsASwatchAndAShadowedLinePerRowAndTheCountdown) {
    Board b(3);
    b.app.world.players[1].minerals = 900;
    b.app.world.triggers->countdown = 65;
    b.app.world.triggers->countdown_shown = true;
    // Ten units per character whatever the font or size, so positions can be worked out by hand:
    // "1:05" is 40 wide and, centred on 1418.25, starts 20 to the left of it.
    b.app.stub_results.glue_measure = [](std::string_view s, std::uint8_t, float) {
        return 10.0f * static_cast<float>(s.size());
    };
    vornakel::Framebuffer fb(1920, 1080);
    // The view is laid out first because the console geometry is taken from `game_rect`.
    b.app.update_view(1920, 1080);
    const ConsoleGeometry c = console_geometry(b.app.game_rect);
    b.app.draw_hud_text(fb, c);
    // Rows: player 1 (900), player 0 (50), player 2 (50); squares of round(30 x 0.75) = 23 pixels.
    const std::uint32_t colours[] = {0x0C48CC, 0xF40404, 0x2CB494};
    for (std::size_t i = 0; i < 3; ++i) {
        // Rows are 36 layout units apart, starting at 6, and scaled by 0.75: 4.5, 31.5 and 58.5
        // round to the pixel rows 5, 32 and 59.
        const std::int32_t top = vornakel::round_i32((36.0f * static_cast<float>(i) + 6.0f) * 0.75f);
        EXPECT_EQ(pixel(fb, 5, top), colours[i]) << i;  // left edge round(6 x 0.75) = 5 (4.5 rounds up)
        // The last pixel inside the 23-pixel square, at 27 across; the check after it takes the
        // first one outside, at 28, so a square one pixel too large or too small fails.
        EXPECT_EQ(pixel(fb, 5 + 22, top + 22), colours[i]) << i;
        EXPECT_NE(pixel(fb, 5 + 23, top), colours[i]) << i;
    }
    // Positions are in unscaled layout units, hence the step of 36 between rows. Each black shadow
    // lies 2 units right and down and comes before its green line, so that the line is drawn over
    // it.
    const std::vector<HudText> want = {
        {"900 Gold", 0x000000, 50.0f, 32.0f, 31.1f, 3}, {"900 Gold", 0x48F94A, 48.0f, 30.0f, 31.1f, 3},
        {"50 Gold", 0x000000, 50.0f, 68.0f, 31.1f, 3},  {"50 Gold", 0x48F94A, 48.0f, 66.0f, 31.1f, 3},
        {"50 Gold", 0x000000, 50.0f, 104.0f, 31.1f, 3}, {"50 Gold", 0x48F94A, 48.0f, 102.0f, 31.1f, 3},
        {"1:05", 0xDFDFFF, 1418.25f - 20.0f, 46.0f, 45.5f, 1},
    };
    EXPECT_EQ(b.texts, want);
    // The countdown stands alone once the leaderboard goes.
    b.texts.clear();
    b.app.world.triggers->leaderboard.reset();
    b.app.draw_hud_text(fb, c);
    EXPECT_EQ(b.texts, std::vector<HudText>{want.back()});
}

TEST(MissionStatistics, UnitsLeftNeverGoBelowZero) {
    const struct {
        std::int32_t units, buildings, losses;
        std::int64_t left;
    } cases[] = {{5, 2, 3, 4}, {1, 0, 4, 0}, {0, 0, 0, 0}, {2147483647, 2147483647, -5, 4294967299LL}};
    // Units and buildings are added and losses taken off: 5 + 2 - 3 = 4, while 1 + 0 - 4 stops at
    // 0. The last row sums to 4294967299, which fits only if the addition is done in 64 bits.
    for (const auto& c : cases) {
        sim::Player p;
        p.units_built = c.units;
        p.buildings_built = c.buildings;
        p.losses = c.losses;
        EXPECT_EQ(units_left(p), c.left) << c.units << " " << c.losses;
    }
}

// Pixels of a colour in the rows y .. y + 7.
std::int64_t in_band(const vornakel::Framebuffer& fb, std::int32_t y, std::uint32_t colour) {
    std::int64_t n = 0;
    // Rows above or below the framebuffer are skipped, so a band that lies partly outside counts
    // its visible part and one wholly outside gives 0.
    for (std::int32_t r = std::max(y, 0); r < y + 8 && r < static_cast<std::int32_t>(fb.height); ++r)
        for (std::uint32_t x = 0; x < fb.width; ++x)
            n += fb.pixels[static_cast<std::size_t>(r) * fb.width + x] == colour;
    return n;
}

TEST(MissionStatistics, BothPanelsShowTheFirstEightPlayersOnly) {
    // Ten players leave two beyond the limit, so a ninth row would be drawn if the panels did not
    // stop at eight.
    Board b(10);
    b.app.console_art = panel_art(1);
    b.app.update_view(640, 480);
    for (auto& p : b.app.world.players)
        p.losses = 3;
    b.app.world.players[2].defeated = true;
    b.app.leaderboard_shown = true;
    b.app.show_mission_stats = true;
    vornakel::Framebuffer fb(640, 480);
    b.app.draw_mission_stats(fb);
    // "msnstats" (0, 0, 340, 230) at s = 1: left 160, top 120; rows 22 apart from top + 28.
    for (std::int32_t i = 0; i < 9; ++i)
        EXPECT_EQ(in_band(fb, 120 + 28 + 22 * i, 0xBECDDC) > 0, i < 8) << i;
    EXPECT_GT(in_band(fb, 120 + 28 + 22 * 2, 0xD27878), 0);  // "OUT"
    EXPECT_EQ(in_band(fb, 120 + 28 + 22 * 1, 0xD27878), 0);
    EXPECT_EQ(pixel(fb, 160, 120), 0x7891AFu);
    EXPECT_GT(in_band(fb, 120 + 230 - 18, 0xA0AFC3), 0);  // the footer

    // A fresh framebuffer, so that nothing left by the statistics panel is counted as part of the
    // list.
    vornakel::Framebuffer list(640, 480);
    b.app.draw_player_list(list);
    // "statlb" (10, 60, 200, 124): rows from 60 + 24, 14 apart; the local player's, a defeated one's.
    EXPECT_GT(in_band(list, 84, 0xFFEB96), 0);
    EXPECT_GT(in_band(list, 84 + 28, 0x828791), 0);
    // A row may be in the ordinary, the local player's or the defeated colour, so the three counts
    // are added; any of them shows that the row was drawn.
    for (std::int32_t i = 0; i < 9; ++i)
        EXPECT_EQ(in_band(list, 84 + 14 * i, 0xCDD7E6) + in_band(list, 84 + 14 * i, 0xFFEB96) +
                          in_band(list, 84 + 14 * i, 0x828791) >
                      0,
                  i < 8)
            << i;
}

TEST(MissionStatistics, PanelsNeedTheirSwitchAndALayout) {
    Board b(2);
    b.app.update_view(640, 480);
    const auto blank = [](const vornakel::Framebuffer& fb) {
        return std::all_of(fb.pixels.begin(), fb.pixels.end(), [](std::uint32_t p) { return p == 0; });
    };
    vornakel::Framebuffer fb(640, 480);
    b.app.leaderboard_shown = b.app.show_mission_stats = true;
    b.app.draw_player_list(fb);
    b.app.draw_mission_stats(fb);
    EXPECT_TRUE(blank(fb));  // no console art, no menu art
    // Now the art is there and the switches are off, so each of the two conditions is seen to stop
    // the drawing alone.
    b.app.console_art = panel_art(1);
    b.app.leaderboard_shown = b.app.show_mission_stats = false;
    b.app.draw_player_list(fb);
    b.app.draw_mission_stats(fb);
    EXPECT_TRUE(blank(fb));  // switched off
    // The menu art's dialog wins over the console's.
    vornakel::GlueArt glue;
    glue.msnstats = vornakel::UiDialog{};
    glue.msnstats->rect = {20, 10, 100, 50};
    b.app.glue_art = std::move(glue);
    b.app.show_mission_stats = true;
    b.app.draw_mission_stats(fb);
    // The dialog's own rectangle is placed from (160, 120), which puts its corner at 160 + 20, 120
    // + 10. The next check finds nothing at the corner the console's dialog would have used.
    EXPECT_EQ(pixel(fb, 180, 130), 0x7891AFu);
    EXPECT_EQ(pixel(fb, 160, 120), 0u);
}

TEST(TriggerLeaderboard, ValuesFromOutOfRangeLocationsAndTypesDrawAsZero) {
    const struct {
        std::uint8_t kind;
        std::optional<std::uint32_t> location;
        std::uint16_t unit_type;
        std::uint32_t label;
    } cases[] = {
        {CONTROL_AT, 99, 0, 1}, {CONTROL_AT, 0, 300, 0}, {KILLS, std::nullopt, 228, 2}, {KILLS, std::nullopt, 65535, 99},
    };
    for (const auto& c : cases) {
        // A new Board for each case, as `texts` would otherwise carry over from the case before.
        Board b(3);
        b.app.world.triggers->leaderboard =
            board(c.kind, c.label, c.location, c.unit_type);
        vornakel::Framebuffer fb(640, 480);
        b.app.update_view(640, 480);
        b.app.draw_hud_text(fb, console_geometry(b.app.game_rect));
        // Three players give three rows of a shadow and a line each, so a bad location or type
        // must not drop a row. The check stops the test on failure because the next line indexes
        // the list.
        ASSERT_EQ(b.texts.size(), 6u) << int(c.kind);
        // Entry 1 is the first row's line, above its shadow. Without a usable label the space
        // after the value stays, hence "0 ".
        EXPECT_EQ(b.texts[1].text, c.label == 1 ? "0 Gold" : "0 ") << int(c.kind);
    }
}

}  // namespace
}  // namespace qm_view

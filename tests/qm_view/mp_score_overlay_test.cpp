// The multiplayer score overlay: its pointer targets in reference units, the rows by total, the
// bars against the column maxima, the tint table, the game time, the cleared box, the row names,
// and art files that are missing, broken or short.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "app.hpp"
#include "memory_retail.hpp"
#include "core/sha256.hpp"
#include "episode_kit.hpp"
#include "fake_window.hpp"
#include "fixtures/dds.hpp"
#include "fixtures/temp_dir.hpp"
#include "test_app.hpp"

namespace qm_view {
namespace {

namespace dds_fx = vornakel::fixtures::dds;
using testing_app::MemoryRetail;
namespace mpl = vornakel::multiplayer;
namespace sim = vornakel::sim;
using testing_app::TestApp;
using vornakel::Bytes;
using vornakel::Framebuffer;

Bytes solid_dds(std::uint32_t w, std::uint32_t h, std::uint32_t argb) {
    // Widening w before the multiplication keeps the pixel count from wrapping in 32 bits. The top
    // byte of argb is the alpha, so 0 is fully see-through.
    return dds_fx::argb_file(w, h, std::vector<std::uint32_t>(std::size_t{w} * h, argb));
}

// The score frames of tint 0: three race icons at 3..5, a filled bar in red, green and blue at
// 6..8 and a see-through outline at 9..11; `count` cuts the list short.
Bytes score_frames(std::size_t count = 12) {
    std::vector<dds_fx::Record> frames;
    // The three bar pieces differ in colour, and the outline is fully transparent so that it adds
    // no lit pixels when a test counts the bar's length.
    const std::uint32_t colours[12] = {0xFF808080, 0xFF808080, 0xFF808080, 0xFF808080, 0xFF808080, 0xFF808080,
                                       0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0,          0,          0};
    // count may be at most 12, the size of the colour table. With 8, frames 6 and 7 exist but the
    // bar's right piece, frame 8, does not.
    for (std::size_t i = 0; i < count; ++i)
        frames.push_back({4, 4, solid_dds(4, 4, colours[i])});
    return dds_fx::dds_grp(frames);
}

// A finished multiplayer match of `n` Veveda players of colour Red, each with `minerals[i]`
// mined (and so that total); slot 1 is a computer, the others humans.
void finished_match(App& app, const std::vector<std::int32_t>& minerals) {
    // Players and setup slots share one index, so both lists are rebuilt together at the same
    // length; slot i describes player i.
    app.world.players.assign(minerals.size(), sim::Player{});
    mpl::GameSetup setup;
    for (std::size_t i = 0; i < minerals.size(); ++i) {
        sim::Player& p = app.world.players[i];
        p.race = sim::Race::Veveda;
        // Colour 2 uses tint 0, the one tint that score_frames supplies.
        p.colour = 2;
        // With nothing at the start and all that was gathered still in hand, the amount spent is
        // 0. Tests that need spending lower minerals afterwards.
        p.starting_minerals = 0;
        p.minerals_gathered = minerals[i];
        p.minerals = minerals[i];
        mpl::SetupSlot slot;
        slot.occupant = i == 1 ? mpl::SetupOccupant::computer() : mpl::SetupOccupant::human(static_cast<std::uint8_t>(i));
        setup.slots.push_back(slot);
    }
    // Tests may edit this setup or the players after the call, but before the first draw that is
    // to show the change.
    app.mp.match_setup = setup;
    app.game_result = true;
    app.result_panel = false;
    app.local_player = 0;
}

// The texts the overlay asked for, in order, without their colours.
std::vector<std::string> texts(const App& app) {
    std::vector<std::string> out;
    // The prefix up to and including the opening quote is 12 characters, and the last quote closes
    // the text: from mp_ui_text "Units" 0xB4FC74 this takes Units.
    for (const std::string& c : app.stub_calls)
        if (c.starts_with("mp_ui_text \""))
            out.push_back(c.substr(12, c.rfind('"') - 12));
    return out;
}

bool asked(const App& app, std::string_view text, std::uint32_t colour) {
    // {:?} writes the text quoted and escaped, as the record has it. The whole line must match, so
    // the right text in a wrong colour counts as not asked for.
    const std::string call = fmt::format("mp_ui_text {:?} 0x{:06X}", text, colour);
    return std::find(app.stub_calls.begin(), app.stub_calls.end(), call) != app.stub_calls.end();
}

// lround takes halves away from zero, and the expected places below depend on the overlay rounding
// in the same way.
std::int32_t round_px(double v) { return static_cast<std::int32_t>(std::lround(v)); }

TEST(MpScoreOverlay, RegistersTabsAndButtonsAtTheirReferencePlacesWithoutFontsOrArt) {
    struct Case {
        std::uint32_t w, h;
        std::int32_t box_x;
    };
    // The 16:9 box is centred: at 3000 x 1440 it is 2560 wide, leaving (3000 - 2560) / 2 = 220 on
    // each side. The third size checks a scale of 0.75.
    for (const Case& c : {Case{2560, 1440, 0}, Case{3000, 1440, 220}, Case{1920, 1080, 0}}) {
        TestApp t;
        finished_match(t.app(), {10, 20});
        Framebuffer fb(c.w, c.h);
        t->draw_overlay(fb);
        const double g = c.h / 1440.0;
        // Reference units are scaled by the frame's height, and the box offset is added after
        // rounding. Tab 1 starts at (232 + 99) * 3 + 320 = 1313 units, which at 1080 lines is
        // 984.75 and so pixel 985. Sizes are kept to at least one pixel.
        const auto at = [&](double x, double y, double w, double h) {
            return MpHit{c.box_x + round_px(x * g), round_px(y * g), std::max(round_px(w * g), 1),
                         std::max(round_px(h * g), 1)};
        };
        // Four tabs and three buttons must be there although no font or art is loaded. The check
        // ends the test on a mismatch, because the code below indexes all seven.
        ASSERT_EQ(t->mp.hits.size(), 7u) << c.w;
        for (std::uint64_t m = 0; m < 4; ++m) {
            MpHit want = at((232.0 + 99.0 * m) * 3 + 320, 36, 279, 96);
            want.target = MpTarget::ScoreTab;
            want.index = m;
            EXPECT_EQ(t->mp.hits[m], want) << c.w << " tab " << m;
            // The tab's index has to survive the step from pointer target to action, as it is what
            // chooses the tab.
            EXPECT_EQ(dispatch::score_action_of(t->mp.hits[m].target, t->mp.hits[m].index),
                      (ScoreAction{ScoreAction::Kind::Select, m}));
        }
        const struct {
            double x, w;
            MpTarget target;
            ScoreAction::Kind kind;
        } buttons[] = {{40, 210, MpTarget::SaveReplay, ScoreAction::Kind::SaveReplay},
                       {260, 210, MpTarget::WatchReplay, ScoreAction::Kind::WatchReplay},
                       {480, 138, MpTarget::Ok, ScoreAction::Kind::Leave}};
        // The buttons follow the tabs, at places 4 to 6. Whole MpHit values are compared, so their
        // index must keep its default.
        for (std::size_t b = 0; b < 3; ++b) {
            MpHit want = at(3 * buttons[b].x + 320, 1290, 3 * buttons[b].w, 90);
            want.target = buttons[b].target;
            EXPECT_EQ(t->mp.hits[4 + b], want) << c.w << " button " << b;
            EXPECT_EQ(dispatch::score_action_of(t->mp.hits[4 + b].target, 0), (ScoreAction{buttons[b].kind}));
        }
        // These pin the numeric values of the targets: an enumerator inserted ahead of them fails
        // here.
        EXPECT_EQ(static_cast<int>(MpTarget::ScoreTab), 19);
        EXPECT_EQ(static_cast<int>(MpTarget::SaveReplay), 22);
        EXPECT_EQ(static_cast<int>(MpTarget::WatchReplay), 23);
        EXPECT_EQ(static_cast<int>(MpTarget::Ok), 9);
    }
}

TEST(MpScoreOverlay, ShowsTheEightBestTotalsTiesToTheLowerIndexWithTheirNames) {
    TestApp t;
    ASSERT_TRUE(testing_app::dejavu_fonts(t.app()));
    finished_match(t.app(), {50, 70, 10, 90, 70, 5, 30, 40, 20, 60});
    // Left in, player 9 with 60 would take the fourth place. Nine players remain, one more than
    // the overlay shows.
    t->mp.match_setup->slots[9].occupant = mpl::SetupOccupant::empty();  // not listed at all
    Framebuffer fb(1280, 720);
    t->draw_overlay(fb);
    // The overlay also asks for titles, column heads and numbers; the filter keeps names alone, in
    // drawing order. A shown number is the player's index plus one, so player 3 appears as "Player
    // 4".
    std::vector<std::string> names;
    for (const std::string& s : texts(t.app()))
        if (s == t->active_name() || s == "Computer" || s.starts_with("Player "))
            names.push_back(s);
    // Totals 90 (3), 70 (1, the computer), 70 (4), 50 (0, local), 40 (7), 30 (6), 20 (8), 10 (2);
    // 5 (5) is the ninth and left out.
    EXPECT_EQ(names, (std::vector<std::string>{"Player 4", "Computer", "Player 5", t->active_name(), "Player 8",
                                               "Player 7", "Player 9", "Player 3"}));
    // The local player's name has a colour of its own; the computer and the other humans share
    // another.
    EXPECT_TRUE(asked(t.app(), t->active_name(), 0xE6E6E6));
    EXPECT_TRUE(asked(t.app(), "Computer", 0xC6DAFF));
    EXPECT_TRUE(asked(t.app(), "Player 4", 0xC6DAFF));
    EXPECT_TRUE(asked(t.app(), "Victory!", 0xE6E6E6));
}

TEST(MpScoreOverlay, RankingSortsByTotalThenPlayer) {
    std::vector<mpl::ScoreLine> rows(4);
    // The two fives arrive as player 7 and then player 3, so a sort that merely kept equal totals
    // in their input order would fail.
    const std::int32_t totals[] = {5, 9, 5, -1};
    const std::uint8_t players[] = {7, 2, 3, 0};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i].total = totals[i];
        rows[i].player = players[i];
    }
    rank_score_rows(rows);
    std::vector<int> order;
    for (const auto& r : rows)
        order.push_back(r.player);
    EXPECT_EQ(order, (std::vector<int>{2, 3, 7, 0}));
}

// The lit pixels of bar row k, column c, on a 2560 x 1440 frame (one reference unit a pixel).
std::size_t bar_pixels(const Framebuffer& fb, std::size_t k, std::size_t c) {
    // One scan line through the bar is enough. Row 0, column 0 is read at y = 267 from x = 884.
    // Columns are 312 pixels apart and 288 are read, so a neighbouring bar is not counted.
    const std::size_t y = (40 * k + 80) * 3 + 6 + 21, x0 = (104 * c + 188) * 3 + 320;
    std::size_t n = 0;
    // The mask drops the top byte. Any non-black pixel counts, so this measures a bar only while
    // no backdrop, inset or text lies on the line.
    for (std::size_t x = x0; x < x0 + 288; ++x)
        n += (fb.pixels[y * fb.width + x] & 0xFFFFFF) != 0;
    return n;
}

TEST(MpScoreOverlay, BarsScaleToTheColumnMaximumOverAllRows) {
    TestApp t;
    MemoryRetail retail;
    retail.files["glue/scoretv/iscore.dds.grp"] = score_frames();
    retail.attach(t.app());
    // Minerals 1000 (the maximum), 500, 2 (just above half a unit), 1 (below), -100 (negative).
    finished_match(t.app(), {1000, 500, 1, 2, -100});
    t->world.players[4].starting_minerals = -100;
    t->world.players[4].minerals_gathered = 0;
    t->mp.mp_score_tab = 3;  // Resources: minerals, gas, spent
    Framebuffer fb(2560, 1440);
    t->draw_overlay(fb);
    // Rows by total: 1000, 500, 2, 1, -100.
    const std::size_t want[] = {276, 138, 1, 0, 0};
    for (std::size_t k = 0; k < 5; ++k) {
        // Long bars may be off by one pixel, but the counts of 1 and 0 must be exact, as they are
        // what tests the rounding.
        EXPECT_NEAR(static_cast<double>(bar_pixels(fb, k, 0)), static_cast<double>(want[k]), want[k] > 1 ? 1.0 : 0.0)
            << "row " << k;
        EXPECT_EQ(bar_pixels(fb, k, 1), 0u) << "no gas at all: no bars";
    }

    // Nine players: the one left out spent the most, and that still sets the maximum.
    TestApp u;
    retail.attach(u.app());
    finished_match(u.app(), {900, 800, 700, 600, 500, 400, 300, 200, 100});
    for (sim::Player& p : u->world.players)
        p.minerals = p.minerals_gathered - 10;  // each spent 10
    // 100 gathered less 80 in hand is 20 spent. This player has the lowest total and so no row.
    u->world.players[8].minerals = 80;           // the ninth spent 20
    u->mp.mp_score_tab = 3;
    Framebuffer fb2(2560, 1440);
    u->draw_overlay(fb2);
    // The leader's 10 against a maximum of 20 is half a bar. Taking the maximum over the eight
    // visible rows would make it 10 and the bar a full 276.
    EXPECT_NEAR(static_cast<double>(bar_pixels(fb2, 0, 2)), 138.0, 1.0);
}

TEST(MpScoreOverlay, BarTintsFollowTheNearestTintRule) {
    // The fixed table is checked against the rule that computes the nearest tint, for each of the
    // 23 colours. The cast to int prints a number where a uint8_t would print a character.
    for (std::uint8_t c = 0; c < 23; ++c)
        EXPECT_EQ(score_bar_tint(c), nearest_score_tint(c)) << int(c);
    // Values written out by hand catch the case where table and rule change together and still
    // agree.
    const std::uint8_t named[][2] = {{1, 10}, {2, 0}, {3, 6}, {8, 7}, {9, 9}, {10, 6}, {15, 1}, {22, 6}};
    for (const auto& [c, tint] : named)
        EXPECT_EQ(score_bar_tint(c), tint) << int(c);
    // Colours past the table must give tint 6 rather than read beyond its end.
    for (std::uint8_t c : {23, 24, 255})
        EXPECT_EQ(score_bar_tint(c), 6) << int(c);
}

TEST(MpScoreOverlay, ElapsedTimeIsMinutesAndSeconds) {
    // Milliseconds are cut off, not rounded, and minutes run on past 99 with no hours field.
    EXPECT_EQ(elapsed_clock(61'000), "01:01");
    EXPECT_EQ(elapsed_clock(100 * 60'000), "100:00");
    EXPECT_EQ(elapsed_clock(999), "00:00");
    TestApp t;
    ASSERT_TRUE(testing_app::dejavu_fonts(t.app()));
    finished_match(t.app(), {1});
    // A tick is 42 ms here. Tick 1452 gives 60,984 ms, still 01:00, so this is the first tick that
    // shows 01:01.
    t->result_tick = 1453;  // 61,026 ms
    Framebuffer fb(640, 360);
    t->draw_overlay(fb);
    EXPECT_TRUE(asked(t.app(), "Elapsed Time: 01:01", 0xC6DAFF));
}

TEST(MpScoreOverlay, ClearsOnlyTheBoxColumnsAndFollowsTheTab) {
    TestApp t;
    ASSERT_TRUE(testing_app::dejavu_fonts(t.app()));
    finished_match(t.app(), {1, 2});
    Framebuffer fb(3000, 1440);  // the 16:9 box is 2560 wide at 220
    // A marker colour that the overlay does not use tells untouched pixels from cleared ones.
    std::fill(fb.pixels.begin(), fb.pixels.end(), 0x123456u);
    t->mp.mp_score_tab = 2;
    // Tab 2 is selected and tab 1 hovered, so one draw shows all three tab colours: selected,
    // hovered and idle.
    t->mp.hover = std::pair{MpTarget::ScoreTab, std::uint64_t{1}};
    t->draw_overlay(fb);
    const std::size_t row = 1430 * fb.width;
    EXPECT_EQ(fb.pixels[row + 219], 0x123456u);
    EXPECT_EQ(fb.pixels[row + 220], 0u);
    EXPECT_EQ(fb.pixels[row + 2779], 0u);
    EXPECT_EQ(fb.pixels[row + 2780], 0x123456u);
    EXPECT_TRUE(asked(t.app(), "Structures", 0xDAFF8C));
    EXPECT_TRUE(asked(t.app(), "Units", 0xB4FC74));
    EXPECT_TRUE(asked(t.app(), "Overview", 0x5CED30));
    EXPECT_TRUE(asked(t.app(), "Constructed", 0xC6DAFF));
    EXPECT_TRUE(asked(t.app(), "Razed", 0xC6DAFF));
}

TEST(MpScoreOverlay, BrokenArtIsLeftOutAndAFailedReadIsNotRetried) {
    TestApp t;
    MemoryRetail retail;
    // Half of the file keeps a good header but lacks pixels, a different failure from the next
    // entry, which is no DDS at all.
    Bytes truncated = solid_dds(4, 4, 0xFF00FF00);
    truncated.resize(truncated.size() / 2);
    retail.files["glue/paltv/backgnd.dds"] = truncated;
    retail.files["glue/scoretv/pmain.dds"] = Bytes{'n', 'o', 't', ' ', 'd', 'd', 's'};
    retail.files["glue/scoretv/pinset.dds"] = solid_dds(8, 8, 0xFFFFFF00);
    retail.files["glue/scoretv/iscore.dds.grp"] = score_frames(8);  // the outline frames are missing
    retail.attach(t.app());
    finished_match(t.app(), {100});
    Framebuffer fb(2560, 1440);
    t->draw_overlay(fb);
    // Four files are supplied, yet five reads are logged: a read counts when it is asked for,
    // whether or not it succeeds.
    EXPECT_EQ(retail.read_log.size(), 5u);
    EXPECT_EQ(bar_pixels(fb, 0, 0), 0u) << "the fill lacks its right piece: no bar";
    // This pixel lies on the first row's inset. Its yellow shows that one bad file does not keep
    // the others from being drawn.
    EXPECT_EQ(fb.pixels[std::size_t{230} * fb.width + 412] & 0xFFFFFFu, 0xFFFF00u) << "the inset is drawn";
    EXPECT_EQ(t->mp.hits.size(), 7u);
    // The failed pieces are remembered together with the good ones; otherwise every frame would
    // try the broken files again.
    t->draw_overlay(fb);
    EXPECT_EQ(retail.read_log.size(), 5u) << "not read again for the same race and result";
    // Race and result together choose the art, so changing either one loads a new set of five. The
    // backdrop is read first, which makes log entries 5 and 10 the start of the second and third
    // loads.
    t->game_result = false;
    t->draw_overlay(fb);
    EXPECT_EQ(retail.read_log.size(), 10u);
    EXPECT_EQ(retail.read_log[5], "glue/paltd/backgnd.dds");
    t->world.players[0].race = sim::Race::Vare;
    t->draw_overlay(fb);
    EXPECT_EQ(retail.read_log.size(), 15u);
    EXPECT_EQ(retail.read_log[10], "glue/palzd/backgnd.dds");
}

}  // namespace
}  // namespace qm_view

namespace qm_view {
namespace {

// The frame loop's own input over what the overlay drew: the centre of a registered target.
void click_target(App& app, testing_app::FakeWindow& w, MpTarget target, std::uint64_t index = 0) {
    // The targets are those of the last draw_overlay, so a test must draw before it clicks.
    const auto hit = std::find_if(app.mp.hits.begin(), app.mp.hits.end(),
                                  [&](const MpHit& h) { return h.target == target && h.index == index; });
    // In a helper this ends the helper alone: the test goes on after the failure, with no click
    // made.
    ASSERT_NE(hit, app.mp.hits.end());
    w.mouse = {static_cast<float>(hit->x + hit->w / 2), static_cast<float>(hit->y + hit->h / 2)};
    // The first release clears a button still held from before, so the press that follows is a
    // fresh one. Each state needs its own dispatch_input to be noticed.
    w.left(false);
    app.dispatch_input(w);
    w.left(true);
    app.dispatch_input(w);
    w.left(false);
    app.dispatch_input(w);
}

TEST(MpScoreOverlayInput, AClickOnTabTwoShowsTheStructuresRows) {
    TestApp t;
    ASSERT_TRUE(testing_app::dejavu_fonts(t.app()));
    finished_match(t.app(), {10, 20});
    t->menu_shown = false;
    // The game rectangle equals the framebuffer, so the places registered while drawing are the
    // same ones the mouse is put at.
    t->game_rect = {0, 0, 640, 480};
    t->world.players[1].buildings_built = 7;
    Framebuffer fb(640, 480);
    t->draw_overlay(fb);
    // This shows that the later finds come from the click: before it the Structures columns are
    // not drawn and Resources is an idle tab.
    EXPECT_FALSE(asked(t.app(), "Constructed", 0xC6DAFF));
    EXPECT_TRUE(asked(t.app(), "Resources", 0x5CED30));
    testing_app::FakeWindow w;
    click_target(t.app(), w, MpTarget::ScoreTab, 2);
    // Without this the records of the first draw would still be there, and a text could be found
    // that the second draw did not ask for.
    t.clear_records();
    t->draw_overlay(fb);
    EXPECT_TRUE(asked(t.app(), "Structures", 0xDAFF8C));
    EXPECT_TRUE(asked(t.app(), "Constructed", 0xC6DAFF));
    EXPECT_TRUE(asked(t.app(), "7", 0xE6E6E6)) << "the computer's structures built";
}

TEST(MpScoreOverlayInput, WatchReplaySavesTheReplayAgainAndLoadsIt) {
    TestApp t;
    finished_match(t.app(), {10, 20});
    t->menu_shown = false;
    t->game_rect = {0, 0, 640, 480};
    vornakel::fixtures::TempDir dir;
    // Set before any click, so that both replays are written below the temporary folder.
    t->replays_dir = dir.path();
    Framebuffer fb(640, 480);
    t->draw_overlay(fb);
    testing_app::FakeWindow w;
    click_target(t.app(), w, MpTarget::SaveReplay);
    EXPECT_TRUE(t->status_text.starts_with("Replay saved ")) << t->status_text;
    const std::size_t saved = t->save_list(1).size();
    EXPECT_EQ(saved, 1u);
    // The overlay is drawn again so that the second click works from fresh targets.
    t->draw_overlay(fb);
    click_target(t.app(), w, MpTarget::WatchReplay);
    // This bare match has no map, so the load of the fresh replay reports it.
    EXPECT_TRUE(t->status_text.starts_with("Bad save map")) << t->status_text;
    // The second save must add a file rather than replace the first.
    EXPECT_EQ(t->save_list(1).size(), 2u) << "saved again after Save Replay";
}

}  // namespace
}  // namespace qm_view

namespace qm_view {
namespace {

// The overlay drawn through the kept layer against the plain order, over random frames: art of
// random alpha, eight rows, every tab, two frame sizes. The names' glyph boxes reach the race icons
// below them, so those icons are drawn in order rather than composed into the layer.
TEST(MpScoreOverlay, TheKeptLayerGivesThePlainPixelsOverAnyFrame) {
    // The fixed seed gives the same art and frames on every run. Art and backgrounds share the
    // generator, so one more number drawn early changes all that follow.
    std::mt19937 rng(8600);
    const auto noise = [&rng](std::uint32_t w, std::uint32_t h) {
        std::vector<std::uint32_t> px(std::size_t{w} * h);
        // All four bytes are random, alpha included, so nearly every pixel is blended and an error
        // in the order of layers shows in the result.
        for (std::uint32_t& p : px)
            p = static_cast<std::uint32_t>(rng());
        return dds_fx::argb_file(w, h, px);
    };
    TestApp t;
    ASSERT_TRUE(testing_app::dejavu_fonts(t.app()));
    MemoryRetail retail;
    retail.files["glue/paltv/backgnd.dds"] = noise(64, 48);
    retail.files["glue/scoretv/pmain.dds"] = noise(400, 300);
    retail.files["glue/scoretv/pinset.dds"] = noise(2340, 140);
    retail.files["glue/scoretv/scorebox.dds"] = noise(24, 8);
    std::vector<dds_fx::Record> frames;
    for (int i = 0; i < 78; ++i)
        frames.push_back({8, 6, noise(8, 6)});
    retail.files["glue/scoretv/iscore.dds.grp"] = dds_fx::dds_grp(frames);
    retail.attach(t.app());
    finished_match(t.app(), {3000, 1800, 2400, 600, 5000, 0, 1200, 2400});
    for (std::size_t i = 0; i < 8; ++i) {
        // Colours 0, 3 and so on up to 21 stay within the tint table and give the rows different
        // bars.
        t->world.players[i].colour = static_cast<std::uint8_t>(3 * i);
        t->world.players[i].units_built = static_cast<std::int32_t>(9 * i);
    }
    const auto load = [&](bool keep) {
        // The art is loaded by hand, not by the overlay, so that two equal sets exist that differ
        // in keep_layers alone.
        auto art = std::make_shared<ScoreArt>(ScoreArt::load(
            [&](std::string_view path) { return t->read_retail(path); },
            vornakel::score_letters(static_cast<std::uint8_t>(sim::Race::Veveda), true)));
        art->keep_layers = keep;
        return art;
    };
    const std::shared_ptr<ScoreArt> kept = load(true), plain = load(false);
    // Missing pieces would be missing from both drawings and the comparison would prove little;
    // the checks below also dereference these pictures.
    ASSERT_TRUE(kept->inset && kept->score_box && kept->bar_frames.size() == 78);
    const auto draw = [&](const std::shared_ptr<ScoreArt>& art, Framebuffer& fb) {
        // The entry carries the letter and result of a won Veveda match, so the overlay takes the
        // given art as already loaded instead of reading its own.
        t->mp.score_art = ScoreArtCache{'t', 1, art};
        t->draw_overlay(fb);
    };
    for (const auto& [w, h] : {std::pair{1920u, 1080u}, std::pair{1280u, 720u}}) {
        for (std::uint64_t tab = 0; tab < 4; ++tab) {
            t->mp.mp_score_tab = tab;
            // The hovered tab is the one after the selected tab, with tab 3 going round to 0, so
            // the two never coincide.
            t->mp.hover = {MpTarget::ScoreTab, (tab + 1) % 4};
            Framebuffer fb(w, h);
            // A random background shows any place where the layer blends differently from drawing
            // straight onto the frame.
            for (std::uint32_t& p : fb.pixels)
                p = rng() & 0xFFFFFF;
            // Both drawings must start from the same pixels, so the copy is taken before the first
            // one.
            Framebuffer want = fb;
            draw(kept, fb);
            draw(plain, want);
            ASSERT_EQ(fb.pixels.size(), want.pixels.size());
            std::size_t differ = 0;
            for (std::size_t i = 0; i < fb.pixels.size(); ++i)
                differ += fb.pixels[i] != want.pixels[i];
            EXPECT_EQ(differ, 0u) << w << "x" << h << " tab " << tab;
            // With keep_layers off the layer must stay empty, which shows that the two drawings
            // really took different paths.
            EXPECT_TRUE(plain->box_layer.pixels.empty());
            // Twelve keys for the frame and base, then eight for each piece composed into the
            // layer, the picture's address first.
            ASSERT_FALSE(kept->box_layer.pixels.empty());
            const std::vector<std::int64_t>& key = kept->box_layer.key;
            // This counts the pieces in the key that came from one picture, by comparing
            // addresses. It works because the art object is the same one that was drawn; an equal
            // copy would have other addresses.
            const auto composed = [&](const vornakel::DdsImage& im) {
                std::size_t n = 0;
                for (std::size_t i = 12; i + 8 <= key.size(); i += 8)
                    n += key[i] == static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(&im));
                return n;
            };
            // Eight rows use one inset and one score box each. The count shows that they went into
            // the layer, which equal pixels alone would not tell.
            EXPECT_EQ(composed(*kept->inset), 8u);
            EXPECT_EQ(composed(*kept->score_box), 8u);
            EXPECT_EQ(composed(kept->bar_frames[4]), 0u) << "every icon lies under its row's name";
        }
    }
}

}  // namespace
}  // namespace qm_view

namespace qm_view {
namespace {

// Golden frames of the four tabs at 1920 x 1080: a four-player result with a small art set and the
// DejaVu fonts, compared by the SHA-256 of their BMP; VK_GOLDEN_DIR=folder writes them.
TEST(MpScoreOverlayGolden, TheFourTabsAt1920) {
    TestApp t;
    ASSERT_TRUE(testing_app::dejavu_fonts(t.app()));
    MemoryRetail retail;
    const auto gradient = [](std::uint32_t w, std::uint32_t h, std::uint32_t tint) {
        std::vector<std::uint32_t> px(std::size_t{w} * h);
        for (std::size_t i = 0; i < px.size(); ++i)
            px[i] = 0xFF000000u | tint | static_cast<std::uint32_t>(i % w * 200 / w);
        return dds_fx::argb_file(w, h, px);
    };
    retail.files["glue/paltv/backgnd.dds"] = gradient(64, 48, 0x200000);
    retail.files["glue/scoretv/pmain.dds"] = gradient(400, 300, 0x002000);
    retail.files["glue/scoretv/pinset.dds"] = gradient(2340, 140, 0x303000);
    retail.files["glue/scoretv/scorebox.dds"] = gradient(24, 8, 0x400040);
    retail.files["glue/scoretv/iscore.dds.grp"] = score_frames();
    retail.attach(t.app());
    finished_match(t.app(), {3000, 1800, 2400, 600});
    // The figures rise or fall from player to player, so that a swapped row or column changes the
    // frame. The structures built, for example, are 12, 9, 6 and 3.
    for (std::size_t i = 0; i < 4; ++i) {
        sim::Player& p = t->world.players[i];
        p.units_built = static_cast<std::int32_t>(10 * i + 4);
        p.kills = static_cast<std::int32_t>(7 * i);
        p.buildings_built = static_cast<std::int32_t>(12 - 3 * i);
        p.buildings_razed = static_cast<std::int32_t>(i);
        p.gas_gathered = static_cast<std::int32_t>(500 * i);
        p.minerals = 100;
    }
    // At 42 ms a tick this is 840,000 ms, shown as 14:00.
    t->result_tick = 20000;
    // One hash for each tab, in the order of the names below. A single changed pixel breaks a
    // hash, so after an intended change of the drawing, look at the written frames before
    // replacing them.
    const char* want[] = {
        "9831e7d0038271df54305efca71e2d06472757f05ef46a422e76f1bdbc0b6af0",
        "8f3ee1c157d32f321edafb9a303a2e7806e5b1275cb02daa50d8aac5c74d3518",
        "5c2f96fb7aafe0a85854712515d4e108b7aa181ed82deb22df69a30f78ec32f4",
        "797770f55c760edba969b5d672b985a7b94ce153de8cc8e08c9a5214753b1f9d",
    };
    const char* names[] = {"overview", "units", "structures", "resources"};
    for (std::uint64_t tab = 0; tab < 4; ++tab) {
        t->mp.mp_score_tab = tab;
        Framebuffer fb(1920, 1080);
        t->draw_overlay(fb);
        // The frame is written before the comparison, so a failing run leaves its pictures to look
        // at. The result of the write is dropped on purpose: a folder that cannot be written does
        // not fail the test.
        if (const char* dir = std::getenv("VK_GOLDEN_DIR"))
            (void)fb.write_bmp(std::filesystem::path(dir) / fmt::format("mp-score-{}-1920.bmp", names[tab]));
        // The hash covers the whole BMP, header included, so a wrong frame size fails too.
        EXPECT_EQ(vornakel::to_hex(vornakel::sha256(fb.bmp_bytes())), want[tab]) << names[tab];
    }
}

}  // namespace
}  // namespace qm_view

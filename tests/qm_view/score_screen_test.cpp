// The single-player score screen: its clock and slide, the count-up, the keys of the overlay and
// the screen, the values and rows it shows, the nation labels of "network.json", the art cache,
// and the way on after a victory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app.hpp"
#include "campaign_progress.hpp"
#include "fixtures/score_screen.hpp"
#include "fixtures/temp_dir.hpp"
#include "score_screen.hpp"
#include "session_fixture.hpp"
#include "test_app.hpp"

namespace qm_view {
namespace {

namespace fx = vornakel::fixtures::score_screen;
namespace sim = vornakel::sim;
using namespace std::chrono_literals;
using panewick::Key;
using testing_app::TestApp;
using vornakel::Framebuffer;

// Counts whole-string matches, so a record that merely begins with the wanted text is not counted.
// The key tests rely on this to count exact "finish_score" records.
std::size_t count_of(const std::vector<std::string>& v, std::string_view s) {
    return static_cast<std::size_t>(std::count(v.begin(), v.end(), s));
}

// The texts of glue_text_face records, in drawing order.
std::vector<std::string> drawn_texts(const std::vector<std::string>& calls) {
    // The order of the records is kept and repeats stay in, so a text drawn in several cells
    // appears several times.
    std::vector<std::string> out;
    for (const std::string& c : calls) {
        if (!c.starts_with("glue_text_face \""))
            continue;
        // The prefix up to and including the opening quote is 16 characters long, so the text
        // starts at index 16 and runs to the next quote. A text that holds a quote itself would be
        // cut there.
        const std::size_t end = c.find('"', 16);
        out.push_back(c.substr(16, end - 16));
    }
    return out;
}

// Compares whole texts: "7" is not found in "70". It does not tell where on the screen a text
// stands, so a "0" from any cell satisfies it.
bool drew(const std::vector<std::string>& calls, std::string_view text) {
    const auto t = drawn_texts(calls);
    return std::find(t.begin(), t.end(), text) != t.end();
}

// Three listed players (human 0, computers 1 and 2) over the kit's layout and art.
void three_players(App& app) {
    // Assigning new players also zeroes the counters, so a test sets just the ones it wants to
    // see. No start time is set here either: the first draw starts the screen's clock.
    app.world.players.assign(3, sim::Player{});
    app.world.players[0].race = sim::Race::Veveda;
    app.world.players[1].race = sim::Race::Vare;
    app.world.players[2].race = sim::Race::Vedadod;
    app.scenario.owners = {6, 5, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    app.scenario.units.clear();
    app.local_player = 0;
    app.glue_art.emplace();
    app.glue_art->gluscore = fx::gluscore();
    app.game_result = true;
    app.result_panel = false;
}

// The mask drops the top byte, so a pixel compares equal to a plain RGB constant whatever its
// alpha. There is no bounds check: x must stay below the width, or the pixel is taken from the
// next row.
std::uint32_t at(const Framebuffer& fb, std::int32_t x, std::int32_t y) {
    return fb.pixels[static_cast<std::size_t>(y) * fb.width + static_cast<std::size_t>(x)] & 0xFFFFFF;
}

TEST(ScoreClock, OffsetRowsAndLeaveByTime) {
    // Before 0.63 s the offset is this large fixed value, which puts the panel far outside the
    // frame instead of at the start of its slide.
    const double off = -10000.0;
    struct Case {
        double t;
        std::optional<double> leaving;
        double d;
        bool rows, black;
    };
    // The slide-in follows -2240 * exp(-8.44 * (t - 0.63)): at 1.0 s that is about -98.6 units.
    // Leaving is linear: 0.1 s of the 0.25 s gives 0.4 * -3360 = -1344, after which the offset
    // holds at -3360 until black at 1.5 s. The pairs 1.374 / 1.375 and 1.49 / 1.5 pin down the two
    // switches from both sides.
    const Case cases[] = {
        {0.0, {}, off, false, false},
        {0.629, {}, off, false, false},
        {0.7, {}, -2240.0 * std::exp(-8.44 * 0.07), false, false},
        {1.0, {}, -2240.0 * std::exp(-8.44 * 0.37), false, false},
        {1.374, {}, -2240.0 * std::exp(-8.44 * 0.744), false, false},
        {1.375, {}, -2240.0 * std::exp(-8.44 * 0.745), true, false},
        {1.4, {}, -2240.0 * std::exp(-8.44 * 0.77), true, false},
        // D falls below 1 at about 1.542 s: the panel stands still.
        {1.55, {}, 0.0, true, false},
        {5.0, 0.0, 0.0, true, false},
        {5.0, 0.1, -2240.0 * 1.5 * 0.4, true, false},
        {5.0, 0.25, -3360.0, true, false},
        {5.0, 1.49, -3360.0, true, false},
        {5.0, 1.5, -3360.0, true, true},
    };
    for (const Case& c : cases) {
        // The arguments are the seconds since the screen began, since the last tab switch and
        // since leaving began, then whether the clock is frozen and the fixed time. An absent
        // value means that the event has not happened.
        const ScoreFrameTime f = score_frame_time(c.t, std::nullopt, c.leaving, false, std::nullopt);
        EXPECT_NEAR(f.d, c.d, 1e-6) << c.t << " " << c.leaving.value_or(-1);
        EXPECT_EQ(f.rows, c.rows) << c.t;
        EXPECT_EQ(f.black, c.black) << c.t;
        EXPECT_FALSE(f.full);
        // Without a tab switch the count-up clock starts when the rows appear at 1.375 s, so it is
        // negative before that and count_up must cope with it.
        EXPECT_NEAR(f.t2, c.t - 1.375, 1e-9);
    }
    // A tab switch runs the count-up from its own time.
    EXPECT_DOUBLE_EQ(score_frame_time(9.0, 0.25, std::nullopt, false, std::nullopt).t2, 0.25);
    // Frozen: the fixed time stands for both clocks, else the final state.
    const ScoreFrameTime fixed = score_frame_time(50.0, 0.1, 0.2, true, 0.7f);
    // The tolerance is wider than in the table because 0.7f is not exactly 0.7, and the steep
    // slide turns that small difference into roughly 1e-4 units. The result also shows that the
    // leaving time of 0.2 s is ignored while frozen, as it would have put the panel at -2688.
    EXPECT_NEAR(fixed.d, -2240.0 * std::exp(-8.44 * 0.07), 1e-3);
    EXPECT_NEAR(fixed.t2, 0.7 - 1.375, 1e-6);
    // The fixed moment 0.7 s lies before 1.375 s, so the rows are still hidden although the clock
    // passed in says 50 s.
    EXPECT_FALSE(fixed.rows);
    const ScoreFrameTime final_state = score_frame_time(0.0, std::nullopt, 0.2, true, std::nullopt);
    // Frozen without a fixed time means everything at rest: rows shown, no black and no offset,
    // even though the start time is 0 and a leave is under way.
    EXPECT_TRUE(final_state.full && final_state.rows && !final_state.black);
    EXPECT_EQ(final_state.d, 0.0);
}

TEST(ScoreClock, CountUpFromZeroToTheValue) {
    struct Case {
        std::int64_t v;
        double t2;
        std::int64_t want;
    };
    // At 1.4 s the remainder of 1000 is about 0.62, which rounds to 1 and shows 999; at 1.6 s it
    // is about 0.22 and the value is whole. Small values arrive sooner: 1 is already complete at
    // 0.2 s. Negative values run down from 0 in the same way.
    const Case cases[] = {
        {1000, -0.5, 0}, {1000, 0.0, 0},  {1000, 0.1, 1000 - std::lround(1000 * std::exp(-0.5276))},
        {1000, 0.5, 1000 - std::lround(1000 * std::exp(-2.638))},
        // Below half a unit left the value shows whole.
        {1000, 1.4, 999}, {1000, 1.6, 1000}, {3, 0.1, 3 - std::lround(3 * std::exp(-0.5276))}, {1, 0.2, 1},
        {-400, 0.3, -400 - std::lround(-400 * std::exp(-1.5828))}, {0, 0.2, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(count_up(c.v, c.t2), c.want) << c.v << " at " << c.t2;
}

// The panel's right edge at 2240 + d, on a frame of the reference size (one pixel a unit).
TEST(ScoreScreen, OnlyTheBackgroundBefore063ThenThePanelSlidesIn) {
    TestApp t;
    three_players(t.app());
    t->asset_root = t.root();
    fx::write_art(t.root(), 't', 'v');
    Framebuffer fb(2560, 1440);
    struct Step {
        Clock::duration after;  // since the first frame
        std::int32_t last_panel_column;  // -1: no panel
        bool rows;
    };
    // The panel is 800 pixels wide: 600 reference units.
    const Step steps[] = {{0ms, -1, false}, {620ms, -1, false}, {700ms, 998, false},
                          {1000ms, 2140, false}, {1400ms, 2236, true}, {3000ms, 2239, true}};
    // The first draw must take place at this moment, as every step below is measured from it.
    const Clock::time_point start = t.clock().now();
    for (const Step& s : steps) {
        // The test clock moves by differences, so the step's absolute time is turned into the
        // distance from now. The steps must therefore be in rising order.
        t.clock().advance(start + s.after - t.clock().now());
        t.clear_records();
        t->draw_score_screen(fb);
        // The start is stored by the first draw and must survive the later ones, or the panel
        // would never finish its slide.
        EXPECT_EQ(t->score_started_at, start);
        // The background covers the frame wherever the panel is not.
        EXPECT_EQ(at(fb, 2559, 700), fx::BACKGND);
        if (s.last_panel_column < 0) {
            // Sampling every seventh column is enough to catch a panel of 600 columns, and ASSERT
            // stops at the first wrong pixel instead of reporting hundreds.
            for (std::int32_t x = 0; x < 2560; x += 7)
                ASSERT_EQ(at(fb, x, 1300), fx::BACKGND) << x;
        } else {
            // The edge is 2240 + d rounded to whole pixels: at 0.7 s d is about -1240.7, so the
            // edge is 999 and the last panel column 998. At 1.4 s d is about -3.4, which gives
            // 2237 and column 2236.
            EXPECT_EQ(at(fb, s.last_panel_column, 1300), fx::PANEL) << s.last_panel_column;
            EXPECT_EQ(at(fb, s.last_panel_column + 1, 1300), fx::BACKGND) << s.last_panel_column;
            // The left edge is checked as well, so that a stretched or clipped panel fails: at 0.7
            // s columns 399 to 998 belong to it and column 398 does not.
            EXPECT_EQ(at(fb, s.last_panel_column - 599, 1300), fx::PANEL);
            EXPECT_EQ(at(fb, s.last_panel_column - 600, 1300), fx::BACKGND);
        }
        // The title and the elapsed time belong to the rows, so they must be missing while the
        // panel is still sliding in before 1.375 s.
        EXPECT_EQ(drew(t.calls(), "Victory!"), s.rows);
        EXPECT_EQ(drew(t.calls(), "Elapsed Time: 00:00"), s.rows);
    }
}

TEST(ScoreScreen, LeavingSlidesOutTurnsBlackAndFinishesAtTwoSeconds) {
    TestApp t;
    three_players(t.app());
    t->asset_root = t.root();
    fx::write_art(t.root(), 't', 'v');
    // Cleared beforehand so that a true value at the end can come from nothing but the stored
    // Escape.
    t->menu_shown = false;
    Framebuffer fb(2560, 1440);
    t->draw_score_screen(fb);
    // Three seconds put the panel at rest, so that what follows is the leaving slide alone.
    t.clock().advance(3s);
    t->result_key(Key::Escape);
    ASSERT_TRUE(t->score_finish_at.has_value());
    // The stored pair holds the time of the key press and the key as a byte; the game loop needs
    // both to know when to leave and where to.
    EXPECT_EQ(t->score_finish_at->second, static_cast<std::uint8_t>(Key::Escape));
    // At a quarter second the panel is past the left edge.
    t.clock().advance(250ms);
    t->draw_score_screen(fb);
    for (std::int32_t x = 0; x < 2560; x += 5)
        ASSERT_NE(at(fb, x, 1300), fx::PANEL) << x;
    EXPECT_EQ(at(fb, 100, 1300), fx::BACKGND);
    // Together with the 250 ms before, this is 1499 ms after the key, the last millisecond with
    // the background still in view.
    t.clock().advance(1249ms);
    t->draw_score_screen(fb);
    EXPECT_EQ(at(fb, 100, 1300), fx::BACKGND);
    t.clock().advance(1ms);
    t->draw_score_screen(fb);
    // The whole pixel is compared with 0 here, without the mask of at(), and over the full frame,
    // so neither the panel nor a text may be left.
    EXPECT_TRUE(std::all_of(fb.pixels.begin(), fb.pixels.end(), [](std::uint32_t p) { return p == 0; }));
    // The game loop leaves at 2.0 s with the stored key: Escape opens the menus.
    t.clock().advance(499ms);
    // Now 1999 ms after the key. Drawing alone never ends the screen in this test: update() is
    // what compares the time and acts on the stored key.
    t->update();
    EXPECT_TRUE(t->score_finish_at.has_value());
    EXPECT_FALSE(t->menu_shown);
    t.clock().advance(1ms);
    t->update();
    // The entry is cleared when it is used, so a later update() does not leave a second time.
    EXPECT_FALSE(t->score_finish_at.has_value());
    EXPECT_TRUE(t->menu_shown);
}

TEST(ScoreScreen, FrozenClockDrawsTheFinalStateOrTheFixedTime) {
    TestApp t;
    three_players(t.app());
    t->world.players[1].units_built = 7;
    t->score_tab = 1;
    t->asset_root = t.root();
    fx::write_art(t.root(), 't', 'v');
    t->shot_mode = true;
    Framebuffer fb(2560, 1440);
    // The very first draw, with no time passed at all: with a running clock this frame would show
    // the background alone.
    t->draw_score_screen(fb);
    // The panel at rest and the full value at once.
    EXPECT_EQ(at(fb, 2239, 1300), fx::PANEL);
    EXPECT_EQ(at(fb, 2240, 1300), fx::BACKGND);
    // With a running clock the count-up would start at 0, so the full value in the first frame
    // shows that the frozen state skips it.
    EXPECT_TRUE(drew(t.calls(), "7"));
    // A fixed time: the frame of that moment, whatever the clocks say.
    t->fixed_time = 1.0f;
    // The ten seconds would bring a running panel to rest at column 2239. The fixed time of 1.0 s
    // must win and keep the edge at 2141.
    t.clock().advance(10s);
    t->draw_score_screen(fb);
    EXPECT_EQ(at(fb, 2140, 1300), fx::PANEL);
    EXPECT_EQ(at(fb, 2141, 1300), fx::BACKGND);
}

TEST(ScoreScreen, ATabSwitchRestartsTheCountUpTheShownTabOnlyClicks) {
    TestApp t;
    three_players(t.app());
    t->world.players[0].units_built = 1000;
    t->world.players[0].buildings_built = 1000;
    // No art is written for this test: it reads the recorded texts and not the pixels, so a small
    // frame is enough.
    Framebuffer fb(640, 360);
    t->draw_score_screen(fb);
    // Five seconds end both the slide and the first count-up, so a count that starts again at 0
    // below is due to the tab switch.
    t.clock().advance(5s);
    t.clear_records();
    t->draw_score_screen(fb);
    EXPECT_FALSE(drew(t.calls(), "1000"));  // the Overview shows scores, not counts

    t->result_key(Key::U);
    EXPECT_EQ(t->score_tab, 1u);
    // The switch time is what restarts the count-up. The screen's own start is left alone, so the
    // panel does not slide in again.
    EXPECT_EQ(t->tab_switched_at, t.clock().now());
    EXPECT_EQ(t.sounds(), std::vector<std::string>{"ui_click"});
    t.clear_records();
    t->draw_score_screen(fb);
    // Other counters of these players are 0 too, so this line alone would prove little; the
    // missing "1000" on the next line is the stricter half of the check.
    EXPECT_TRUE(drew(t.calls(), "0"));
    EXPECT_FALSE(drew(t.calls(), "1000"));
    t.clock().advance(100ms);
    t.clear_records();
    t->draw_score_screen(fb);
    // The expected text comes from count_up itself, 410 here. The formula has its own test; this
    // one checks that the time since the switch is fed into it.
    const std::string early = std::to_string(count_up(1000, 0.1));
    EXPECT_TRUE(drew(t.calls(), early)) << early;
    t.clock().advance(2s);
    t.clear_records();
    t->draw_score_screen(fb);
    // At 2.1 s after the switch the remainder of 1000 is about 0.015, so the full value shows.
    EXPECT_TRUE(drew(t.calls(), "1000"));

    // The key of the shown tab clicks and changes nothing.
    const auto switched = t->tab_switched_at;
    t.clear_records();
    t->result_key(Key::U);
    // If the time were stored again, the count-up would restart each time the player pressed the
    // key of the tab already in view.
    EXPECT_EQ(t->tab_switched_at, switched);
    EXPECT_EQ(t.sounds(), std::vector<std::string>{"ui_click"});
    t->draw_score_screen(fb);
    EXPECT_TRUE(drew(t.calls(), "1000"));
    // Another tab starts over; the selected tab is drawn lit.
    t->result_key(Key::T);
    t.clear_records();
    t->draw_score_screen(fb);
    EXPECT_EQ(t->score_tab, 2u);
    EXPECT_TRUE(drew(t.calls(), "0"));
    EXPECT_FALSE(drew(t.calls(), "1000"));
    // The colour is the first thing after the text in a record, so the prefix match finds a tab
    // name only where it is drawn in the lit colour.
    const auto lit = [&](std::string_view name) {
        return std::count_if(t.calls().begin(), t.calls().end(), [&](const std::string& c) {
            return c.starts_with(fmt::format("glue_text_face \"{}\" 0xD0FF83", name));
        });
    };
    EXPECT_EQ(lit("Structures"), 1);
    EXPECT_EQ(lit("Units"), 0);
}

TEST(ResultKeys, TheOverlayWaitsForItsCountdownThenTakesFiveKeys) {
    for (const Key k : {Key::O, Key::V, Key::Enter, Key::Escape, Key::Space}) {
        // A new App for each key, because the overlay is gone once a key has closed it.
        TestApp t;
        t->game_result = true;
        t->result_panel = true;
        t->result_countdown = 3;
        // A key during the countdown is dropped: the overlay stays and there is not even a click.
        t->result_key(k);
        EXPECT_TRUE(t->result_panel) << static_cast<int>(k);
        EXPECT_TRUE(t.sounds().empty());
        t->result_countdown = 0;
        // Nothing of the lost key is left over.
        t->result_key(Key::M);
        // M is a leave key of the score screen but not one of the five keys here. If the earlier
        // key had been kept for later, the overlay would be closed by now.
        EXPECT_TRUE(t->result_panel);
        t->result_key(k);
        EXPECT_FALSE(t->result_panel) << static_cast<int>(k);
        EXPECT_EQ(t.sounds(), std::vector<std::string>{"ui_click"});
        // One press does one thing. Enter, Escape, Space and O would leave the score screen, but
        // the press that closes the overlay must not also start leaving.
        EXPECT_FALSE(t->score_finish_at.has_value());
        EXPECT_EQ(t->score_tab, 0u);
    }
}

TEST(ResultKeys, TabsLeaveKeysAndQuit) {
    struct Case {
        Key key;
        std::optional<bool> result;
        std::uint8_t tab;
        std::optional<Key> leave;  // the stored leave key
        bool quits;
        bool restarts;
    };
    // R has two meanings: with a result it opens the Resources tab, without one it restarts the
    // map. O is stored as Enter, so later code has one key fewer to tell apart. V selects the tab
    // already shown and still clicks, while A is no key of this screen and stays silent.
    const Case cases[] = {
        {Key::V, true, 0, {}, false, false},
        {Key::U, true, 1, {}, false, false},
        {Key::T, false, 2, {}, false, false},
        {Key::R, true, 3, {}, false, false},
        {Key::R, std::nullopt, 0, {}, false, true},
        {Key::M, true, 0, Key::M, false, false},
        {Key::Enter, true, 0, Key::Enter, false, false},
        {Key::Escape, false, 0, Key::Escape, false, false},
        {Key::Space, true, 0, Key::Space, false, false},
        {Key::O, true, 0, Key::Enter, false, false},
        {Key::Q, true, 0, {}, true, false},
        {Key::A, true, 0, {}, false, false},
    };
    for (const Case& c : cases) {
        TestApp t;
        t->game_result = c.result;
        t->menu_shown = false;
        t->result_key(c.key);
        const int k = static_cast<int>(c.key);
        EXPECT_EQ(t->score_tab, c.tab) << k;
        EXPECT_EQ(t->score_finish_at.has_value(), c.leave.has_value()) << k;
        // The second condition keeps a failed check above from reading an empty optional.
        if (c.leave && t->score_finish_at) {
            EXPECT_EQ(t->score_finish_at->second, static_cast<std::uint8_t>(*c.leave)) << k;
            // The transition is timed from the press itself and not from the next frame.
            EXPECT_EQ(t->score_finish_at->first, t.clock().now());
        }
        EXPECT_EQ(t->quit_requested, c.quits) << k;
        // A restart goes straight through finish_score with R instead of being stored, so it is
        // seen as a call. For the other rows the count must be 0, R with a result included.
        EXPECT_EQ(count_of(t.calls(), fmt::format("finish_score {}", static_cast<int>(Key::R))), c.restarts ? 1u : 0u);
        // Derived from the key instead of being another column: the tabs and the leave keys click,
        // while Q, A and the restart do not.
        const bool clicks = c.key != Key::Q && c.key != Key::A && !c.restarts;
        EXPECT_EQ(t.sounds(), clicks ? std::vector<std::string>{"ui_click"} : std::vector<std::string>{}) << k;
        EXPECT_FALSE(t->menu_shown) << k;  // nothing leaves before the transition ends
    }
}

TEST(ResultKeys, OneLeaveAtATimeTabsStillWork) {
    TestApp t;
    t->game_result = true;
    t->result_key(Key::Enter);
    const auto first = t->score_finish_at;
    ASSERT_TRUE(first.has_value());
    // The pause makes a second leave visible: if a later key stored a new entry, its time would
    // differ from the first by 300 ms.
    t.clock().advance(300ms);
    for (const Key k : {Key::Escape, Key::M, Key::Space, Key::O, Key::Enter})
        t->result_key(k);
    EXPECT_EQ(t->score_finish_at, first);
    // Just the first press has clicked; the five ignored leave keys are silent.
    EXPECT_EQ(t.sounds(), std::vector<std::string>{"ui_click"});
    t->result_key(Key::T);
    EXPECT_EQ(t->score_tab, 2u);
}

TEST(ResultKeys, F6SavesAndWLoadsTheReplayUnlessSavingFailed) {
    testing_app::SessionApp s;
    const std::size_t map = s.add_map("melee.chk", vornakel::fixtures::session::melee_map(), "Melee");
    s.app.load_map(map);
    ASSERT_FALSE(s.app.menu_shown) << s.app.status_text;
    // The folder lies in the test's temporary directory, so the numbering of the replays starts at
    // 001.
    s.app.replays_dir = s.dir.path() / "replays";
    s.app.game_result = true;
    s.app.result_panel = false;

    s.app.result_key(Key::F6);
    EXPECT_TRUE(std::filesystem::is_regular_file(s.app.replays_dir / "replay-001.vkrep"));
    // F6 writes the file and stays on the screen; a loaded replay would be the effect of W.
    EXPECT_FALSE(s.app.replay.has_value());

    s.app.result_key(Key::W);
    // W saves a file of its own before loading, even right after F6, and takes the next number
    // instead of overwriting the first.
    EXPECT_TRUE(std::filesystem::is_regular_file(s.app.replays_dir / "replay-002.vkrep"));
    EXPECT_TRUE(s.app.replay.has_value()) << s.app.status_text;

    // A file where the folder should be: the save fails and nothing is loaded.
    testing_app::SessionApp f;
    f.app.load_map(f.add_map("melee.chk", vornakel::fixtures::session::melee_map(), "Melee"));
    // A plain file with the folder's name makes it impossible to create the folder or to write
    // into it, so the save fails without any change of permissions.
    f.dir.write("replays", "not a folder");
    f.app.replays_dir = f.dir.path() / "replays";
    f.app.game_result = true;
    f.app.result_panel = false;
    f.app.stub_calls.clear();
    f.app.result_key(Key::W);
    EXPECT_TRUE(f.app.status_text.starts_with("Replay save failed")) << f.app.status_text;
    EXPECT_FALSE(f.app.replay.has_value());
    // The result must survive a failed save: the player is still on the score screen and can try
    // again or leave.
    EXPECT_TRUE(f.app.game_result.has_value());
}

TEST(ScoreValues, TabsAndTheirTotals) {
    sim::Player p;
    // The score slots come in pairs: 1 and 4 add up to the units score, 100 + 30 = 130, and 2 and
    // 5 to the structures score, 200 + 40 = 240.
    p.score_values = {0, 100, 200, 0, 30, 40, 0, 0};
    p.minerals_gathered = 500;
    p.gas_gathered = 250;
    p.minerals_spent = 320;
    p.gas_spent = 80;
    p.units_built = 12;
    p.kills = 3;
    p.buildings_razed = 5;
    p.units_lost = 4;
    p.buildings_built = 6;
    p.buildings_lost = 2;
    // The last column is the sum of the other three: 130 + 240 + 750 = 1120, with 750 being the
    // minerals and gas gathered.
    EXPECT_EQ(score_values(p, 0), (std::array<std::int64_t, 4>{130, 240, 750, 1120}));
    // Killed never goes below 0: 3 kills and 5 razings.
    EXPECT_EQ(score_values(p, 1), (std::array<std::int64_t, 4>{12, 0, 4, 130}));
    // Razed buildings count here as they are. They are taken off the kills of the Units tab, so
    // that nothing is counted on both tabs.
    EXPECT_EQ(score_values(p, 2), (std::array<std::int64_t, 4>{6, 5, 2, 240}));
    // The order is gas, minerals, spent and total. Spent adds both resources, 320 + 80 = 400,
    // while the total counts what was gathered.
    EXPECT_EQ(score_values(p, 3), (std::array<std::int64_t, 4>{250, 500, 400, 750}));
    p.kills = 9;
    // With 9 kills the 5 razings leave 4, so the limit at 0 above was not just a constant.
    EXPECT_EQ(score_values(p, 1)[1], 4);
    // Counters near the 32-bit limit add up exactly.
    p.score_values[1] = p.score_values[4] = INT32_MAX;
    // The sum is 4294967294, beyond a signed 32-bit number, so the addition has to be done after
    // widening to 64 bits.
    EXPECT_EQ(score_values(p, 1)[3], std::int64_t{INT32_MAX} * 2);
}

TEST(ScoreValues, ElapsedTimeApmAndBarLengths) {
    EXPECT_EQ(elapsed_text(0), "Elapsed Time: 00:00");
    // A tick lasts 42 ms: 6000 ticks are 252 s, or 4 minutes 12 seconds.
    EXPECT_EQ(elapsed_text(6000), "Elapsed Time: 04:12");
    // 4200 s: the minutes run on past 59 and no hours are shown.
    EXPECT_EQ(elapsed_text(100000), "Elapsed Time: 70:00");
    // The digits are left open for the largest tick count; the call has to return a text with the
    // usual beginning.
    EXPECT_EQ(elapsed_text(UINT64_MAX).substr(0, 14), "Elapsed Time: ");
    // 6000 ticks are 4.2 minutes, and 420 / 4.2 = 100.
    EXPECT_EQ(actions_per_minute(420, 6000), 100);
    EXPECT_EQ(actions_per_minute(0, 6000), 0);
    // Within the first second the divisor is 1/60 minute.
    EXPECT_EQ(actions_per_minute(2, 0), 120);
    // 20 ticks are 0.84 s, still below one second, so the divisor stays at 1/60 minute and the
    // result equals that of tick 0. Without this floor, tick 0 would divide by zero.
    EXPECT_EQ(actions_per_minute(2, 20), 120);
    EXPECT_EQ(actions_per_minute(2, 24), 119);  // 1.008 s: 119.05
    EXPECT_EQ(bar_length(0, 200, 10), 0);
    // The length is the value's share of the largest one: 5 / 10 of 200 is 100.
    EXPECT_EQ(bar_length(5, 200, 10), 100);
    EXPECT_EQ(bar_length(10, 200, 10), 200);
    EXPECT_EQ(bar_length(3, 200, 0), 200);  // a largest value below 1 counts as 1
    EXPECT_EQ(bar_length(-4, 200, 10), 0);
}

TEST(ScoreRows, ListedSlotsNamesForcesAndApm) {
    TestApp t;
    three_players(t.app());
    // Five players for six owned slots, so that slot 5 has an owner but no player behind it.
    // Reading it without a check would run past the end of the vector.
    t->world.players.resize(5);
    // Slot 3 is rescuable, slot 4 is not in use, slot 5 lies past the World's players.
    t->scenario.owners = {6, 5, 5, 3, 0, 5, 0, 0, 0, 0, 0, 0};
    t->world.players[3].rescuable = true;
    t->world.players[2].race = sim::Race::Vedadod;
    t->scenario.strings = {"Map", "Alliance", "Brood"};
    t->scenario.forces = {0, 1, 2, 0, 0, 0, 0, 0};
    // The numbers count strings from 1, with 0 for no name: 2 is "Alliance" and 3 is "Brood".
    t->scenario.force_names = {2, 3, 0, 0};
    t->world.act_log.emplace(420);
    // Deliberately different from the result's tick: with 9999 ticks the rate would be about 60
    // instead of 100, so the check below tells which of the two was used.
    t->world.tick = 9999;
    t->result_tick = 6000;
    t->retail_files = [](std::string_view path) -> std::optional<vornakel::Bytes> {
        if (path == "locales/enus/assets/rez/network.json")
            return fx::network_json({{"strNATION_VEDADOD_2", "Tal'darim"}});
        return std::nullopt;
    };
    const std::vector<ScoreRow> rows = t->score_rows();
    // Slots 3, 4 and 5 each drop out for a different reason, which leaves the human and the two
    // computers.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].player, 0u);
    EXPECT_TRUE(rows[0].is_local);
    EXPECT_EQ(rows[0].name, "Player");  // the active profile name without profiles
    EXPECT_EQ(rows[0].apm, 100);
    EXPECT_EQ(rows[0].force_name, "Alliance");
    // The file has no label for this player's race and slot, so the numbered name stands in. It
    // counts from 1, so player 1 becomes "Player 2".
    EXPECT_EQ(rows[1].name, "Player 2");
    // An empty value, unlike 0, says that no rate is known: the log covers the local player.
    EXPECT_FALSE(rows[1].apm.has_value());
    EXPECT_EQ(rows[1].force_name, "Brood");
    EXPECT_EQ(rows[2].name, "Tal'darim");
    EXPECT_EQ(rows[2].force_name, "");  // force 2 has no name string
    EXPECT_EQ(rows[2].player, 2u);

    // Recording off: APM 0; no result: the World's tick.
    t->world.act_log.reset();
    // Without a log the local player still has a rate, namely 0, and not an empty value as the
    // computers have.
    EXPECT_EQ(t->score_rows()[0].apm, 0);
    t->world.act_log.emplace(420);
    t->game_result.reset();
    EXPECT_EQ(t->score_rows()[0].apm, actions_per_minute(420, 9999));
    // A force string past the table gives no name.
    t->scenario.force_names = {9, 3, 0, 0};
    // Only three strings exist, so number 9 must be caught before the lookup.
    EXPECT_EQ(t->score_rows()[0].force_name, "");
}

TEST(ScoreRows, NamesWithoutALabelCountFromOne) {
    // The number in a key is the player's index from 0, while the name made up without a label
    // counts from 1: index 9 looks for "_9" and falls back to "Player 10".
    const NationLabels labels = {{"strNATION_VARE_1", "Garm Brood"}, {"strNATION_VEVEDA_9", "Kel-Morian"}};
    EXPECT_EQ(score_name(labels, sim::Race::Vare, 1), "Garm Brood");
    EXPECT_EQ(score_name(labels, sim::Race::Vedadod, 9), "Player 10");
    EXPECT_EQ(score_name(labels, sim::Race::Veveda, 9), "Kel-Morian");
    EXPECT_EQ(score_name(labels, sim::Race::Neutral, 9), "Kel-Morian");  // any other race reads VEVEDA
    EXPECT_EQ(score_name({}, sim::Race::Vare, 0), "Player 1");
}

TEST(NationLabels, BadFilesGiveFewerLabelsOrNone) {
    using vornakel::Bytes;
    const auto text = [](std::string_view s) { return Bytes(s.begin(), s.end()); };
    struct Case {
        const char* name;
        Bytes file;
        NationLabels want;
    };
    // Built in three parts because the stray byte 0xFF must end up inside the value, between "x"
    // and "y", where no string literal of JSON text would hold it.
    Bytes invalid_utf8 = text(R"([{"Key": "a", "Value": "x)");
    invalid_utf8.push_back(0xFF);
    for (const char c : std::string_view(R"(y"}])"))
        invalid_utf8.push_back(static_cast<std::uint8_t>(c));
    // Bad elements are dropped one by one and the good ones kept, while a file that is not an
    // array gives no labels at all. No case may throw, as the score screen must still be drawn
    // with its numbered names.
    const Case cases[] = {
        {"with a byte-order mark", fx::network_json({{"a", "A"}, {"b", "B"}}, true), {{"a", "A"}, {"b", "B"}}},
        {"not JSON", text("[{\"Key\": \"a\", \"Value\": "), {}},
        {"an object at the top", text(R"({"Key": "a", "Value": "A"})"), {}},
        {"elements that are not objects or lack strings",
         text(R"([1, "x", {"Key": "a"}, {"Key": 2, "Value": "B"}, {"Key": "c", "Value": 3}, {"Key": "d", "Value": "D"}])"),
         {{"d", "D"}}},
        {"invalid UTF-8 is replaced", invalid_utf8, {{"a", "x\xEF\xBF\xBDy"}}},
        {"empty", {}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse_nation_labels(c.file), c.want) << c.name;
}

TEST(NationLabels, TheLocaleFileThenEnglishReadOnceNeverRetried) {
    TestApp t;
    three_players(t.app());
    t->locale = "dede";
    // Each request is logged, the failed ones too, so the tests can check both the order and the
    // number of reads.
    std::vector<std::string> reads;
    std::map<std::string, vornakel::Bytes, std::less<>> files;
    t->retail_files = [&](std::string_view path) -> std::optional<vornakel::Bytes> {
        reads.emplace_back(path);
        // The map's transparent comparison allows a lookup by string_view. Both containers are
        // captured by reference, so files added later are seen by the copies of this function that
        // other Apps get.
        const auto f = files.find(path);
        return f == files.end() ? std::nullopt : std::optional(f->second);
    };
    files["locales/enus/assets/rez/network.json"] = fx::network_json({{"strNATION_VARE_1", "Englisch"}});
    EXPECT_EQ(t->score_rows()[1].name, "Englisch");
    // The locale's own path is asked for first, and English only after it was not found.
    EXPECT_EQ(reads, (std::vector<std::string>{"locales/dede/assets/rez/network.json",
                                               "locales/enus/assets/rez/network.json"}));
    (void)t->score_rows();
    // The second call finds the labels in the App; score_rows() runs for drawing, so reading the
    // file each time would be costly.
    EXPECT_EQ(reads.size(), 2u);

    // The locale's own file wins; a broken one is not read again.
    TestApp b;
    three_players(b.app());
    b->locale = "dede";
    // The log is shared by all three Apps, so it is emptied before each one's reads are looked at.
    reads.clear();
    b->retail_files = t->retail_files;
    files["locales/dede/assets/rez/network.json"] = fx::network_json({{"strNATION_VARE_1", "Deutsch"}});
    EXPECT_EQ(b->score_rows()[1].name, "Deutsch");
    TestApp broken;
    three_players(broken.app());
    broken->retail_files = t->retail_files;
    reads.clear();
    files["locales/enus/assets/rez/network.json"] = {'[', '{'};
    // The file ends in the middle of an object, so it gives no labels and the numbered name is
    // used.
    EXPECT_EQ(broken->score_rows()[1].name, "Player 2");
    (void)broken->score_rows();
    // Two calls but one read: a failed parse is remembered like a good one. The locale was not set
    // here, so the English path is the first and sole request.
    EXPECT_EQ(reads, std::vector<std::string>{"locales/enus/assets/rez/network.json"});
}

TEST(ScoreScreen, UnitsBarsAreEmptyHalfAndFull) {
    TestApp t;
    three_players(t.app());
    t->asset_root = t.root();
    fx::write_art(t.root(), 't', 'v');
    t->shot_mode = true;  // the final state
    t->score_tab = 1;
    Framebuffer fb(2560, 1440);
    const std::int32_t w = 3 * fx::CELL_W;  // 264 pixels at one pixel a unit
    // On this frame a unit of the kit's layout is 3 pixels, and the layout's left edge lies at x =
    // 320.
    const auto cell_left = 3 * fx::CELL_X[0] + 320;
    // A row 27 pixels below the top of the cell crosses the bar. The track is measured 2 pixels
    // below the top instead, where even a full bar does not cover it.
    const auto bar_row = [&](std::size_t k) { return 3 * (fx::ROW_TOP + fx::ROW_PITCH * static_cast<std::int32_t>(k) + fx::CELL_DY) + 27; };
    // The bar colours of player p: frames 6p + 6 .. 6p + 8, the track 6p + 9 .. 6p + 11.
    const auto bar_columns = [&](std::size_t k, std::size_t player) {
        std::int32_t n = 0;
        for (std::int32_t x = cell_left; x < cell_left + w; ++x) {
            const std::uint32_t p = at(fb, x, bar_row(k));
            // The caps share a colour: one count a pixel.
            if (p == fx::sheet_colour(player * 6 + 6) || p == fx::sheet_colour(player * 6 + 7))
                ++n;
        }
        return n;
    };
    const auto track_columns = [&](std::size_t k, std::size_t player) {
        std::int32_t n = 0;
        const std::int32_t y = 3 * (fx::ROW_TOP + fx::ROW_PITCH * static_cast<std::int32_t>(k) + fx::CELL_DY) + 2;
        // Five extra pixels on each side, so a track that is too wide gives a count above w
        // instead of passing unnoticed.
        for (std::int32_t x = cell_left - 5; x < cell_left + w + 5; ++x)
            if (at(fb, x, y) == fx::sheet_colour(player * 6 + 9) || at(fb, x, y) == fx::sheet_colour(player * 6 + 10))
                ++n;
        return n;
    };
    // The largest value, 10, sets the scale: 0, 5 and 10 become 0, 132 and 264 columns.
    const std::int32_t produced[] = {0, 5, 10};
    for (std::size_t i = 0; i < 3; ++i)
        t->world.players[i].units_built = produced[i];
    t->draw_score_screen(fb);
    EXPECT_EQ(bar_columns(0, 0), 0);
    EXPECT_EQ(bar_columns(1, 1), w / 2);
    EXPECT_EQ(bar_columns(2, 2), w);
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_EQ(track_columns(k, k), w) << k;

    // All zero: tracks only.
    for (auto& p : t->world.players)
        p.units_built = 0;
    // With nothing produced the largest value would be 0; it counts as 1, so the bars get length 0
    // and there is no division by zero.
    t->draw_score_screen(fb);
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(bar_columns(k, k), 0) << k;
        EXPECT_EQ(track_columns(k, k), w) << k;
    }
}

// Settled frames copy the art under the texts from an earlier frame: each must equal the frame a
// new App draws, whatever the framebuffer held before, and new art or a new size draws anew.
TEST(ScoreScreen, KeptArtDrawsLikeAFreshFrame) {
    const auto settled = [](TestApp& t) {
        three_players(t.app());
        t->asset_root = t.root();
        fx::write_art(t.root(), 't', 'v');
        t->shot_mode = true;  // the final state, whatever the clock
    };
    // Puts a new picture in the App without touching race, outcome or files, so the kept layer has
    // to notice the change of the art itself. The backdrop must have been read by an earlier draw,
    // or there is nothing to copy.
    const auto recolour = [](App& app) {
        vornakel::DdsImage b = *app.score_backdrop;
        std::fill(b.pixels.begin(), b.pixels.end(), 0xFF204060u);
        app.score_backdrop = std::move(b);
    };
    // Drawn first: every App of this thread shares the kept layer.
    const auto fresh = [&](std::uint32_t w, std::uint32_t h, bool new_backdrop) {
        // A new App for every reference frame: its art is newly read, so a layer kept for another
        // App must not be taken for its own.
        TestApp f;
        settled(f);
        Framebuffer fb(w, h);
        f->draw_score_screen(fb);  // reads the art
        if (new_backdrop)
            recolour(f.app());
        f->draw_score_screen(fb);
        return fb.pixels;
    };
    const std::vector<std::uint32_t> big = fresh(1920, 1080, false), small = fresh(1280, 720, false),
                                     recoloured = fresh(1920, 1080, true);
    // If the new colour did not show, the last two comparisons of this test would pass even with a
    // stale layer.
    ASSERT_FALSE(big == recoloured);

    TestApp t;
    settled(t);
    auto now = Clock::time_point{} + 1h;
    t->clock_source = [&now] { return now; };
    const auto frame = [&](std::uint32_t w, std::uint32_t h) {
        // Time moves on between the frames, so equal pixels also show that a settled frame does
        // not depend on the clock.
        now += 1s;
        Framebuffer fb(w, h);
        // A pixel that neither the kept layer nor the texts write keeps this colour and makes the
        // comparison fail.
        std::fill(fb.pixels.begin(), fb.pixels.end(), 0xFF123456u);  // left from other screens
        t->draw_score_screen(fb);
        return fb.pixels;
    };
    // Repeated because the first frame may build the layer and the later ones copy it; both ways
    // must give the same pixels.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(frame(1920, 1080) == big) << i;
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(frame(1280, 720) == small) << i;
    // Going back to the first size must not bring up a layer made for the smaller one.
    EXPECT_TRUE(frame(1920, 1080) == big);
    recolour(t.app());
    EXPECT_TRUE(frame(1920, 1080) == recoloured);
    // The second frame checks the layer kept after the change, the first one the redraw itself.
    EXPECT_TRUE(frame(1920, 1080) == recoloured);
}

TEST(ScoreScreen, NoResultDrawsDefeatWithTheWorldsTickAndRRestarts) {
    testing_app::SessionApp s;
    s.app.clock_source = [] { return Clock::time_point{} + 1h; };
    const std::size_t map = s.add_map("melee.chk", vornakel::fixtures::session::melee_map(), "Melee");
    s.app.load_map(map);
    ASSERT_FALSE(s.app.menu_shown) << s.app.status_text;
    s.app.glue_art.emplace();
    s.app.glue_art->gluscore = fx::gluscore();
    s.app.game_result.reset();
    // A trap: 50 ticks would read 00:02. Without a result this value is meaningless, and the
    // World's tick of 6000 has to give 04:12.
    s.app.result_tick = 50;
    s.app.world.tick = 6000;
    s.app.shot_mode = true;
    Framebuffer fb(640, 360);
    s.app.stub_calls.clear();
    s.app.draw_score_screen(fb);
    EXPECT_TRUE(drew(s.app.stub_calls, "Defeat!"));
    EXPECT_TRUE(drew(s.app.stub_calls, "Elapsed Time: 04:12"));
    ASSERT_TRUE(s.app.score_race_art.has_value());
    EXPECT_FALSE(std::get<1>(*s.app.score_race_art));  // the defeat art

    // Any tick other than 0, so that the 0 below can come from nothing but a new start of the map.
    s.app.world.tick = 7000;
    s.app.result_key(Key::R);
    EXPECT_EQ(s.app.world.tick, 0u);  // the map started again
    EXPECT_EQ(s.app.map_index, map);
    EXPECT_EQ(s.app.score_tab, 0u);
}

TEST(ScoreScreen, ArtIsReadAgainOnlyWhenRaceOrOutcomeChanges) {
    TestApp t;
    three_players(t.app());
    t->asset_root = t.root();
    t->world.players[0].race = sim::Race::Vare;
    t->game_result = false;
    // The two letters end up in the folder names: 'z' for this race and 'd' for a defeat give
    // glue/palzd and glue/scorezd.
    fx::write_art(t.root(), 'z', 'd');
    Framebuffer fb(640, 360);
    t->draw_score_screen(fb);
    ASSERT_TRUE(t->score_race_art.has_value());
    const auto& parts = std::get<2>(*t->score_race_art);
    EXPECT_TRUE(parts[0] && parts[1] && parts[2]);  // glue/palzd/backgnd, glue/scorezd/pinset, scorebox
    EXPECT_TRUE(t->score_frames && t->score_backdrop);

    // The files gone, the same race and outcome: what was read stays.
    std::filesystem::remove_all(t.root() / "glue");
    t->draw_score_screen(fb);
    EXPECT_TRUE(std::get<2>(*t->score_race_art)[0].has_value());
    EXPECT_TRUE(t->score_frames.has_value());
    // A victory reads the other folder pair (missing here): every picture is left out, and the
    // frame is still drawn.
    t->game_result = true;
    // Two seconds bring the clock past 1.375 s, from when on the texts are drawn.
    t.clock().advance(2s);
    t.clear_records();
    t->draw_score_screen(fb);
    EXPECT_FALSE(std::get<2>(*t->score_race_art)[0] || std::get<2>(*t->score_race_art)[1] ||
                 std::get<2>(*t->score_race_art)[2]);
    // The button frames and the backdrop go with the rest. Keeping them would mix the defeat's art
    // into the victory screen.
    EXPECT_FALSE(t->score_frames || t->score_backdrop);
    EXPECT_TRUE(drew(t.calls(), "Victory!"));

    // A corrupt picture leaves only itself out.
    fx::write_art(t.root(), 'p', 'v');
    {
        // The file keeps its 4-byte signature and nothing else, so it opens but cannot be decoded.
        // The enclosing block closes the stream, which puts the bytes on disk before the draw
        // reads them.
        std::ofstream cut(t.root() / "glue/scorepv/pinset.dds", std::ios::binary | std::ios::trunc);
        cut << "DDS ";
    }
    // The change of race is what triggers the new read; new files on disk alone would go
    // unnoticed.
    t->world.players[0].race = sim::Race::Vedadod;
    t->draw_score_screen(fb);
    EXPECT_TRUE(std::get<2>(*t->score_race_art)[0].has_value());
    EXPECT_FALSE(std::get<2>(*t->score_race_art)[1].has_value());
    EXPECT_TRUE(std::get<2>(*t->score_race_art)[2].has_value());
    EXPECT_TRUE(t->score_frames.has_value());

    // Without a layout nothing is drawn after the art check.
    t->glue_art->gluscore.reset();
    fb.rect(0, 0, 640, 360, 0x123456);
    t->draw_score_screen(fb);
    // The marker colour is untouched: without a layout not even the background is painted.
    EXPECT_EQ(at(fb, 10, 10), 0x123456u);
}

// Campaign entries for missions on one map file, behind a melee map at index 0.
struct CampaignScore : testing_app::SessionApp {
    // Maps a mission number to its index in app.maps, so the tests can name missions instead of
    // counting entries.
    std::map<std::uint16_t, std::size_t> entry;
    explicit CampaignScore(std::vector<std::uint16_t> missions) {
        const std::size_t melee = add_map("melee.chk", vornakel::fixtures::session::melee_map(), "Melee Map");
        for (std::uint16_t m : missions) {
            // Missions count from 1 and the table from 0, so a mission number of 0 is not allowed
            // here.
            const auto& key = vornakel::campaign_progress::MISSION_KEYS[m - 1];
            // Every mission shares the melee map's path, so loading one works without a campaign
            // map in the fixture.
            app.maps.push_back(MapEntry{app.maps[melee].path, "Mission " + std::to_string(m),
                                        MapCampaign{std::string(key.campaign), "", std::string(key.mission),
                                                    std::nullopt, std::nullopt},
                                        2});
            entry[m] = app.maps.size() - 1;
        }
        app.load_map(melee);
        // Set after load_map, because starting a map clears the result.
        app.game_result = true;
        app.result_panel = false;
    }
};

TEST(ScoreWayOn, AfterAVictoryTheCinematicTheNextMissionOrTheMenus) {
    {
        // Veveda 3 is followed by a cinematic before mission 4: it plays, then mission 4 loads.
        CampaignScore c({3, 4});
        // Setting the index makes the running game count as this mission without loading it;
        // finish_score looks at the index and at next_map.
        c.app.map_index = c.entry[3];
        c.app.next_map = c.entry[4];
        // Loading the melee map may have left sounds behind; front() below must be the first one
        // of finish_score.
        c.app.played_sounds.clear();
        // Called directly, which skips the two-second transition: what is tested is the decision
        // and not its timing.
        c.app.finish_score(static_cast<std::uint8_t>(Key::Enter));
        EXPECT_EQ(c.app.played_sounds.front(), "ui_swish");
        EXPECT_TRUE(c.app.intro_playing);
        EXPECT_EQ(c.app.intro_playlist, vornakel::campaign_progress::cinematic_movies(6));
        // The next mission is kept until the videos are over instead of being loaded beneath them.
        EXPECT_EQ(c.app.intro_map, c.entry[4]);
    }
    {
        // The cinematic without a next map entry: the videos, then the menus.
        CampaignScore c({3});
        c.app.map_index = c.entry[3];
        c.app.next_map.reset();
        c.app.finish_score(static_cast<std::uint8_t>(Key::Space));
        EXPECT_TRUE(c.app.intro_playing);
        EXPECT_FALSE(c.app.intro_map.has_value());
    }
    {
        // No cinematic before the next mission: it starts at once.
        CampaignScore c({4, 5});
        c.app.map_index = c.entry[4];
        c.app.next_map = c.entry[5];
        c.app.finish_score(static_cast<std::uint8_t>(Key::Enter));
        EXPECT_FALSE(c.app.intro_playing);
        EXPECT_FALSE(c.app.menu_shown);
        EXPECT_EQ(c.app.map_index, c.entry[5]);
        // The load has cleared the result, so the new mission does not begin on a score screen.
        EXPECT_FALSE(c.app.game_result.has_value());
    }
    {
        // No next map: back to the menus.
        CampaignScore c({4});
        c.app.map_index = c.entry[4];
        c.app.next_map.reset();
        c.app.finish_score(static_cast<std::uint8_t>(Key::Enter));
        EXPECT_FALSE(c.app.intro_playing);
        EXPECT_TRUE(c.app.menu_shown);
    }
    {
        // A defeat leaves to the menu whatever follows.
        CampaignScore c({3, 4});
        c.app.map_index = c.entry[3];
        c.app.next_map = c.entry[4];
        c.app.game_result = false;
        c.app.played_sounds.clear();
        c.app.finish_score(static_cast<std::uint8_t>(Key::Enter));
        EXPECT_FALSE(c.app.intro_playing);
        EXPECT_TRUE(c.app.menu_shown);
        // The swish belongs to going on after a victory; a return to the menu after a defeat goes
        // without it.
        EXPECT_EQ(count_of(c.app.played_sounds, "ui_swish"), 0u);
    }
    {
        // M leaves to the menu after a victory too; Q quits; other keys do nothing.
        CampaignScore c({3, 4});
        c.app.map_index = c.entry[3];
        c.app.next_map = c.entry[4];
        // The three keys run in one App, which works because A changes nothing and Q just sets a
        // flag. M comes last, as it opens the menu.
        c.app.finish_score(static_cast<std::uint8_t>(Key::A));
        EXPECT_FALSE(c.app.menu_shown);
        EXPECT_FALSE(c.app.quit_requested);
        c.app.finish_score(static_cast<std::uint8_t>(Key::Q));
        EXPECT_TRUE(c.app.quit_requested);
        c.app.finish_score(static_cast<std::uint8_t>(Key::M));
        EXPECT_TRUE(c.app.menu_shown);
        EXPECT_FALSE(c.app.intro_playing);
    }
}

TEST(ScoreWayOn, TheStepTableDecides) {
    // An empty list (no cinematic step) with a next map starts it; without one the menus follow.
    EXPECT_TRUE(score_way_on(4, 7).videos.empty());
    // The map passes through unchanged when no cinematic lies in between.
    EXPECT_EQ(score_way_on(4, 7).map, 7u);
    EXPECT_EQ(score_way_on(3, 9).videos, vornakel::campaign_progress::cinematic_movies(6));
    // The videos do not depend on a next map, but nothing may be loaded after them if there is
    // none.
    EXPECT_FALSE(score_way_on(3, std::nullopt).map.has_value());
    // No mission means a map outside the campaign, and 99 is not in the table: both give no videos
    // rather than an error.
    EXPECT_TRUE(score_way_on(std::nullopt, 2).videos.empty());
    EXPECT_TRUE(score_way_on(99, 2).videos.empty());
    EXPECT_EQ(score_way_on(99, 2).map, 2u);
}

}  // namespace
}  // namespace qm_view

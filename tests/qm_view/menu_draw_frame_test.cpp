// The front-end frame: screen changes and their slides and sounds on a clock the test moves, the
// slide offsets, and which painters each screen hands over to.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app.hpp"
#include "menu_draw.hpp"
#include "test_app.hpp"

namespace qm_view {
namespace {

namespace menu = vornakel::menu;
using Phase = ScreenTransition::Phase;
using testing_app::TestApp;
using vornakel::Framebuffer;

// 34 ms a frame: frame n lies at 1.02 n frames of 30 a second, so its count is n until n = 49.
constexpr auto FRAME = std::chrono::milliseconds(34);

// Bundles a recording app with a small frame. Time moves on only when frame() is called, so the
// number of frames spent in each phase is exact and does not depend on how fast the machine runs.
struct Menu {
    TestApp t;
    Framebuffer fb{64, 36};
    // One frame at the clock's time, then the clock moves on by a frame.
    Phase frame() {
        // The frame is drawn before the clock moves, so the returned phase belongs to the time
        // before the advance and the first frame after a screen change has a frame count of 0.
        t->draw_menu(fb, t.clock().now());
        t.clock().advance(FRAME);
        return t->screen_transition.phase;
    }
    // Shows `from` for a frame, then changes to `to`; gives the phase after each frame from the
    // change on until the transition has been idle for a frame, and the sounds of those frames.
    std::vector<Phase> change(menu::MenuScreen from, menu::MenuScreen to) {
        t->menu_screen = from;
        // Setting `from` may itself start a slide. It is run out here so that the phases gathered
        // below belong to the change to `to` alone.
        while (frame() != Phase::Idle) {
        }
        // Drops the sounds made on the way to `from`; a test that reads sounds() after this call
        // sees those of the measured change.
        t.clear_records();
        t->menu_screen = to;
        std::vector<Phase> phases;
        // The limit ends a transition that never settles. The list then holds 100 phases without a
        // closing Idle and cannot equal what runs() gives for a short slide.
        for (int i = 0; i < 100; ++i) {
            phases.push_back(frame());
            if (phases.back() == Phase::Idle)
                break;
        }
        return phases;
    }
};

MenuInput down() {
    MenuInput in;
    in.keys = {panewick::Key::Down};
    return in;
}

// Builds the list that change() should return: `out` frames sliding out, `in` frames sliding in,
// then the one idle frame that stops the loop. runs(10, 19) has 30 entries, and runs(0, 0) is a
// single Idle, meaning the new screen stood still from its first frame.
std::vector<Phase> runs(std::size_t out, std::size_t in) {
    std::vector<Phase> v;
    for (std::size_t i = 0; i < out + in; ++i)
        v.push_back(i < out ? Phase::SlideOut : Phase::SlideIn);
    v.push_back(Phase::Idle);
    return v;
}

TEST(MenuTransitions, ScreenChangesSlideAndSoundAsTheirScreensSay) {
    struct Case {
        menu::MenuScreen from, to;
        std::vector<Phase> phases;
        std::vector<std::string> sounds;
    };
    // Sound and slide are separate properties: Episode to Main plays a swish without moving, and
    // Registry to Main slides out and then shows Main at rest, yet plays both sounds. A change of
    // tab or mission within one kind of screen does neither.
    const Case cases[] = {
        {menu::Main{}, menu::Registry{}, runs(0, 19), {"ui_swish"}},
        {menu::Registry{}, menu::Main{}, runs(10, 0), {"ui_swish_out", "ui_swish"}},
        {menu::Registry{}, menu::Episode{}, runs(10, 19), {"ui_swish_out", "ui_swish"}},
        {menu::Main{}, menu::Episode{}, runs(0, 19), {"ui_swish"}},
        {menu::MpLobby{}, menu::Games{}, runs(10, 19), {"ui_swish_out", "ui_swish"}},
        {menu::Main{}, menu::Options{}, runs(0, 0), {}},
        {menu::Main{}, menu::Collections{}, runs(0, 0), {}},
        {menu::Main{}, menu::Credits{}, runs(0, 0), {}},
        {menu::Main{}, menu::GameType{}, runs(0, 0), {}},
        {menu::GameType{}, menu::Main{}, runs(0, 0), {}},
        {menu::Episode{}, menu::Main{}, runs(0, 0), {"ui_swish"}},
        {menu::Options{menu::OptionsTab::Speed}, menu::Options{menu::OptionsTab::Video}, runs(0, 0), {}},
        {menu::Mission{1}, menu::Mission{3}, runs(0, 0), {}},
    };
    // Each case gets a new app, so neither the last screen nor a leftover transition carries over
    // from the case before.
    for (const Case& c : cases) {
        Menu m;
        const std::string what = menu::to_string(c.from) + " -> " + menu::to_string(c.to);
        EXPECT_EQ(m.change(c.from, c.to), c.phases) << what;
        EXPECT_EQ(m.t.sounds(), c.sounds) << what;
    }
}

TEST(MenuTransitions, AFixedClockPlaysTheSoundsButNeverSlides) {
    // The clock can be fixed in two ways, by a phase for a named screen or by menu_at for the
    // whole menu. Both must suppress slides.
    for (const bool phases : {false, true}) {
        Menu m;
        if (phases)
            m.t->menu_phases["main"] = 0.5f;
        else
            m.t->menu_at = 2.0f;
        // The first frame starts idle even with a transition left over.
        m.t->screen_transition = {Phase::SlideIn, std::nullopt, m.t.clock().now()};
        EXPECT_EQ(m.frame(), Phase::Idle);
        // The changes share one app, and change() clears the records each time, so each sound list
        // below covers the latest change. The sounds match those of the sliding cases; only the
        // phases differ.
        EXPECT_EQ(m.change(menu::Main{}, menu::Registry{}), runs(0, 0));
        EXPECT_EQ(m.t.sounds(), (std::vector<std::string>{"ui_swish"}));
        EXPECT_EQ(m.change(menu::Registry{}, menu::Main{}), runs(0, 0));
        EXPECT_EQ(m.t.sounds(), (std::vector<std::string>{"ui_swish_out", "ui_swish"}));
        EXPECT_EQ(m.change(menu::Main{}, menu::Options{}), runs(0, 0));
        EXPECT_TRUE(m.t.sounds().empty());
    }
}

TEST(MenuTransitions, InputWorksWhileSlidingInAndIsIgnoredWhileSlidingOut) {
    Menu m;
    m.t->profiles = vornakel::profile::ProfileStore::fresh(1);
    m.change(menu::Main{}, menu::Registry{});
    // Leaving the registry is a change that slides out first, which gives the test a frame in
    // which input must be ignored. The name dialog is opened and the hit list emptied before that
    // frame, so any button registered by it would show.
    m.t->menu_screen = menu::Main{};
    m.t->registry_name_input.emplace();
    m.t->mp.hits.clear();
    m.t.clear_records();
    ASSERT_EQ(m.frame(), Phase::SlideOut);
    const std::uint64_t cursor = m.t->menu_cursor;
    m.t->handle_menu_input(down());
    EXPECT_EQ(m.t->menu_cursor, cursor);
    // The outgoing registry is drawn alone: its open dialog registers no buttons.
    EXPECT_TRUE(m.t->mp.hits.empty());
    // The dialog is closed before the slide is run out, so the next key press is tried with no
    // dialog open.
    m.t->registry_name_input.reset();
    while (m.frame() != Phase::Idle) {
    }
    // The same key that did nothing during the slide out now moves the cursor, which shows that
    // the phase blocked it and not the screen.
    m.t->handle_menu_input(down());
    EXPECT_NE(m.t->menu_cursor, cursor);

    m.t->menu_screen = menu::Registry{};
    // Main to Registry has no slide out, so the next frame is already sliding in. Starting the
    // cursor at 0 makes the expected 1 exact.
    m.t->menu_cursor = 0;
    ASSERT_EQ(m.frame(), Phase::SlideIn);
    m.t->handle_menu_input(down());
    EXPECT_EQ(m.t->menu_cursor, 1u) << "the registry list moved while sliding in";
}

TEST(MenuTransitions, TheSlideIsTimedFromTheEndOfItsFirstFrame) {
    Menu m;
    m.t->menu_screen = menu::Main{};
    m.frame();
    m.t->menu_screen = menu::Registry{};
    // A time two seconds ahead of the test clock tells the two apart: the start must equal the
    // time handed to draw_menu, or a slow first frame would use up part of the slide.
    const Clock::time_point drawn = m.t.clock().now() + std::chrono::seconds(2);
    m.t->draw_menu(m.fb, drawn);
    EXPECT_EQ(m.t->screen_transition.start, drawn);
    EXPECT_FALSE(m.t->menu_transition_began);
    // A later frame without a change keeps the start.
    m.t->draw_menu(m.fb, drawn + std::chrono::seconds(1));
    EXPECT_EQ(m.t->screen_transition.start, drawn);
}

TEST(MenuTransitions, AClockRunningBackwardsCountsAsFrameZero) {
    const Clock::time_point t = Clock::time_point{} + std::chrono::hours(1);
    // A start later than the present counts as zero frames instead of wrapping to a huge unsigned
    // number. 340 ms is 10.2 frames and rounds down to 10, and the widest possible span saturates
    // at the largest 32-bit value.
    EXPECT_EQ(slide_frames(t, t - std::chrono::seconds(5)), 0u);
    EXPECT_EQ(slide_frames(t, t + std::chrono::milliseconds(340)), 10u);
    EXPECT_EQ(slide_frames(Clock::time_point::min(), Clock::time_point::max()), 0xFFFFFFFFu);

    Menu m;
    m.t->screen_transition = {Phase::SlideIn, std::nullopt, m.t.clock().now() + std::chrono::seconds(3)};
    EXPECT_FLOAT_EQ(m.t->swish_offset(311.0f), 311.0f);
    EXPECT_EQ(m.t->swish_frames, 0u);
    EXPECT_EQ(m.t->swish_phase, 1);
    // Drawn frames do not end such a slide either.
    m.t->menu_screen = menu::Registry{};
    // With the last screen equal to the current one, draw_menu sees no change and does not start a
    // new transition over the one set above.
    m.t->last_menu_screen = menu::Registry{};
    EXPECT_EQ(m.frame(), Phase::SlideIn);
}

TEST(SwishOffset, FollowsThePhaseAndItsFrames) {
    struct Case {
        Phase phase;
        std::uint32_t frames;
        float amplitude, want;
        std::uint8_t swish_phase;
    };
    // Sliding in multiplies the amplitude by 0.75 per frame, so 100 after 2 frames is 56.25, and
    // anything below 2 becomes 0. Sliding out ignores the amplitude and gives 2^n - 1, so 3 frames
    // give 7; the exponent stops at 30, which is why 40 frames give 1073741823.
    const Case cases[] = {
        {Phase::Idle, 5, 100, 0, 2},
        {Phase::SlideIn, 0, 469.33334f, 469.33334f, 1},
        {Phase::SlideIn, 2, 100, 56.25f, 1},
        {Phase::SlideIn, 12, 100, 3.1676352f, 1},
        {Phase::SlideIn, 13, 100, 2.3757264f, 1},
        {Phase::SlideIn, 14, 100, 0, 1},  // 1.78: below 2
        {Phase::SlideIn, 45, 100, 0, 1},
        {Phase::SlideOut, 0, 100, 0, 0},
        {Phase::SlideOut, 3, 100, 7, 0},
        {Phase::SlideOut, 40, 5, 1073741823.0f, 0},
    };
    for (const Case& c : cases) {
        Menu m;
        const Clock::time_point now = m.t.clock().now();
        // Puts the start the wanted number of frames in the past. Each count here is below 50, so
        // the extra 0.02 of a frame in FRAME never adds up to a whole one.
        m.t->screen_transition = {c.phase, std::nullopt, now - c.frames * FRAME};
        EXPECT_FLOAT_EQ(m.t->swish_offset(c.amplitude), c.want) << int(c.phase) << " " << c.frames;
        EXPECT_EQ(m.t->swish_phase, c.swish_phase);
        EXPECT_EQ(m.t->swish_frames, c.phase == Phase::Idle ? 0u : c.frames);
    }
    // The slide lasts until its offset reaches 0. For an amplitude of 469.33, frame 18 still gives
    // about 2.65, while frame 19 would give 1.98, which is below the cut at 2.
    EXPECT_EQ(SLIDE_IN_FRAMES, 19u);
    EXPECT_GE(slide_in_offset(SLIDE_AMPLITUDE, 18), 2.0f);
    EXPECT_EQ(slide_in_offset(SLIDE_AMPLITUDE, 19), 0.0f);
}

TEST(MenuPainters, EachScreenHandsOverToItsPainters) {
    struct Case {
        menu::MenuScreen screen;
        std::vector<std::string> calls;
    };
    // The main menu as drawn behind another screen. The order counts, since the lists are compared
    // whole: the options painter runs before this background, the collections layers after it.
    const std::vector<std::string> background = {"copy_menu_static false", "draw_menu_frame_text", "draw_menu_clips",
                                                 "draw_menu_entries true false"};
    const auto with = [](std::vector<std::string> a, std::vector<std::string> b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const Case cases[] = {
        {menu::Main{}, {"copy_menu_static true", "draw_menu_clips", "draw_menu_entries true true", "draw_menu_frame_text"}},
        {menu::Registry{}, {}},
        {menu::GameType{}, background},
        {menu::Episode{}, {"draw_episode_static true"}},
        {menu::SavedGames{}, {}},  // no saves: rows drawn without records
        {menu::Replays{},
         {"custom_game_text \"[Cloud]\" 0x5CED30", "custom_game_text \"[Popular Maps]\" 0x5CED30",
          "custom_game_text \"[AutoSave]\" 0x5CED30", "replay_pane_text \"Replay Information\" 0xFFFFFF"}},
        {menu::Lobby{}, {}},  // no maps: no row, slot or pane text
        {menu::Connection{}, {"draw_mp Connection"}},
        {menu::MpCreate{}, {"draw_mp MpCreate"}},
        {menu::Options{menu::OptionsTab::Network}, with({"draw_options Network"}, background)},
        {menu::Hotkeys{menu::HotkeyRace::Vare}, {"draw_hotkeys Vare"}},
        {menu::Collections{}, with(background, {"draw_collections_chrome", "draw_collections_chrome"})},
        {menu::Credits{}, {"draw_credit_lines"}},
        {menu::Intro{}, {"play_music title"}},  // the intro player with an empty playlist
    };
    for (const Case& c : cases) {
        Menu m;
        m.t->menu_at = 0;  // no slide
        // Drawing the main menu as a background must not leave its hover changed; a value set
        // beforehand shows whether it is put back.
        m.t->main_hover = 3;
        m.t->menu_screen = c.screen;
        m.t.clear_records();
        m.frame();
        std::vector<std::string> calls;
        // Text and picture helpers record calls too. Dropping them by prefix leaves the painters,
        // so an empty list in the table means that none was called, not that nothing was drawn.
        for (const std::string& s : m.t.calls())
            if (!s.starts_with("glue_") && !s.starts_with("mp_") && s != "draw_menu_screen")
                calls.push_back(s);
        EXPECT_EQ(calls, c.calls) << menu::to_string(c.screen);
        EXPECT_EQ(m.t->main_hover, std::optional<std::uint64_t>(3));  // put back after the background
    }
}

}  // namespace
}  // namespace qm_view

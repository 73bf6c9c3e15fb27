// The per-frame input dispatch: which screen gets the frame, and the handlers of the intro, the
// ready room, the score screens, the in-game dialogs, the replay keys and the game input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app.hpp"
#include "app_fixture.hpp"
#include "fake_window.hpp"
#include "fixtures/temp_dir.hpp"
#include "input_dispatch.hpp"
#include "ready_room_kit.hpp"
#include "session_fixture.hpp"

namespace qm_view {
namespace {

using panewick::Key;
using testing_app::FakeWindow;
using vornakel::menu::GameDialog;
using Point = std::pair<std::int32_t, std::int32_t>;

// Only whole records match, so "ready_room_key R" is counted apart from the same handler called
// with another key; a record that carries arguments needs them spelled out in `entry`.
std::size_t count_of(const std::vector<std::string>& list, std::string_view entry) {
    return static_cast<std::size_t>(std::count(list.begin(), list.end(), entry));
}

// Records that begin with `prefix` (a handler's name, whatever its arguments).
std::size_t count_starting(const std::vector<std::string>& list, std::string_view prefix) {
    // Used where the recorded argument varies or is beside the point, as with
    // "handle_options_input", which is recorded together with its tab.
    return static_cast<std::size_t>(
        std::count_if(list.begin(), list.end(), [&](const std::string& e) { return e.starts_with(prefix); }));
}

// An App in a running single-player game with nothing shown over it.
App game_app() {
    App app = testing_app::bare_app();
    // The menus come before the briefing, the dialogs and the game in the dispatch, so with this
    // flag left on, a test's keys and clicks would stop at the menu.
    app.menu_shown = false;
    // A 640 x 480 game area: console units are window pixels.
    app.game_rect = {0, 0, 640, 480};
    return app;
}

// A layout whose controls have the given ids and console rectangles.
vornakel::UiDialog layout_of(std::initializer_list<std::pair<std::int32_t, vornakel::UiRect>> controls) {
    vornakel::UiDialog d;
    // Puts an empty control at index 0, so the controls of the caller start at index 1 and take no
    // part in the root's role.
    d.controls.emplace_back();  // the root
    for (const auto& [id, rect] : controls) {
        vornakel::UiControl c;
        // Ids are given signed because layouts use negative ones. The cast wraps them, so -3
        // becomes 4294967293, and a test that reads `hovered_control` must cast its expected id
        // the same way.
        c.id = static_cast<std::uint32_t>(id);
        // Both rectangles get the same value, so it makes no difference to a test whether the code
        // reads the control's own rectangle or the absolute one.
        c.rect = c.abs_rect = rect;
        d.controls.push_back(c);
    }
    return d;
}

// The console art is created on first use, so a test can add layouts to an App that has none. A
// second layout under the same name replaces the first.
void add_layout(App& app, std::string name, vornakel::UiDialog layout) {
    if (!app.console_art)
        app.console_art.emplace();
    app.console_art->layouts.insert_or_assign(std::move(name), std::move(layout));
}

// Walks a four-video intro by key, by mouse and by pad, watching `intro_index` go 0, 1, 2, 3.
// Enter and Space arrive in one frame yet move it by one. Only the key skip adds a swish, so that
// count stays at 1 through the two button skips.
TEST(DispatchIntro, EnterSkipsOneVideoWithASwishAndAHeldButtonSkipsOnce) {
    App app = testing_app::bare_app();  // the menus are up behind the intro
    app.begin_intro({"a", "b", "c", "d"}, std::nullopt);
    FakeWindow w;
    w.press({Key::Enter, Key::Space});
    app.dispatch_input(w);
    EXPECT_EQ(app.intro_index, 1u);
    EXPECT_EQ(count_of(app.played_sounds, "ui_swish"), 1u);

    // Drops the Enter and Space presses. A press stays in the fake window until it is replaced or
    // cleared, so without this the frames below would skip by key as well as by button.
    w.next();
    w.left(true);
    for (int frame = 0; frame < 3; ++frame)
        app.dispatch_input(w);
    EXPECT_EQ(app.intro_index, 2u);
    w.left(false);
    // A frame with the button up has to be dispatched before the next press counts as new, since a
    // click is the change from up to down between two frames.
    app.dispatch_input(w);
    app.pad_frame.a_held = true;  // the pad's confirm button clicks the same way
    // Two frames with the pad button down, but one step from 2 to 3, which is the last of the four
    // videos.
    app.dispatch_input(w);
    app.dispatch_input(w);
    EXPECT_EQ(app.intro_index, 3u);
    EXPECT_EQ(count_of(app.played_sounds, "ui_swish"), 1u);  // clicks skip silently

    app.pad_frame.a_held = false;
    w.press({Key::Escape});
    app.dispatch_input(w);
    EXPECT_FALSE(app.intro_playing);
    EXPECT_EQ(app.current_music, "title");
    // Nothing of the intro's frames reached the menus or the game.
    EXPECT_FALSE(app.quit_requested);  // Escape on the main menu would quit
    EXPECT_FALSE(app.open_dialog);  // the game screen's Escape would open the game menu
}

// Checks the order menu, briefing, result, options, dialog, replay, game. A case turns on its own
// screen together with state belonging to later ones, such as a replay under an open dialog, so a
// frame that fell through would show up as another handler's record. Escape serves as the probe
// because each of these screens reacts to it in its own way.
TEST(DispatchOrder, EachFrameReachesTheFirstScreenShownOnly) {
    struct Case {
        const char* name;
        void (*set)(App&);
        const char* handler;
    } cases[] = {
        {"menu",
         [](App& a) {
             a.menu_shown = true;
             a.briefing_shown = true;
             a.ready_room.emplace();
             a.paused = true;
             a.menu_screen = vornakel::menu::Registry{};
         },
         nullptr},
        {"briefing", [](App& a) { a.briefing_shown = true; a.ready_room.emplace(); a.game_result = true; },
         "ready_room_key Escape"},
        {"result", [](App& a) { a.game_result = false; a.options_from_game = true; }, "result_key 70"},
        {"options", [](App& a) { a.options_from_game = true; a.menu_screen = vornakel::menu::Options{}; a.paused = true; },
         "handle_options_input"},
        {"dialog", [](App& a) { a.open_dialog = GameDialog::Objectives; a.replay.emplace(); },
         "game_dialog_action 0"},
        {"replay", [](App& a) { a.replay.emplace(); }, nullptr},
        {"game", [](App&) {}, nullptr},
    };
    // The records that Escape leaves in the stubbed handlers. The number after "result_key" is the
    // key's enum value. Menu, replay and game have no entry here, so their cases are proved by the
    // state they change, checked further down.
    const char* handlers[] = {"handle_options_input", "ready_room_key Escape", "result_key 70", "game_dialog_action 0"};
    for (const Case& c : cases) {
        // A new App for each case, so flags set by one case and records left by it can't reach the
        // next.
        App app = game_app();
        c.set(app);
        FakeWindow w;
        w.press({Key::Escape});
        app.dispatch_input(w);
        // The case's own handler must have run exactly once and the others not at all. A null
        // `handler` expects 0 throughout, and the `&&` keeps that null from being compared as a
        // string.
        for (const char* h : handlers)
            EXPECT_EQ(count_starting(app.stub_calls, h), c.handler && std::string_view(h) == c.handler ? 1u : 0u)
                << c.name << ": " << h;
        if (std::string_view(c.name) == "menu") {
            EXPECT_EQ(app.menu_screen, vornakel::menu::MenuScreen{vornakel::menu::Main{}}) << "the registry took Escape";
        }
        if (std::string_view(c.name) == "replay") {
            EXPECT_TRUE(app.menu_shown) << "Escape leaves the replay";
        }
        if (std::string_view(c.name) == "game") {
            EXPECT_EQ(app.open_dialog, GameDialog::GameMenu) << "the game screen's Escape opens the game menu";
        }
    }
}

// Covers hover and click in the ready room and the order in which keys are passed on. Hover is
// tracked from frame to frame: the sound plays when the pointer comes onto a button it wasn't on
// in the frame before, and the click needs a fresh press over a button.
TEST(DispatchReadyRoom, HoverSoundsOncePerButtonAndAHeldButtonClicksOnce) {
    App app = game_app();
    app.briefing_shown = true;
    app.glue_art = ready_kit::room_art();
    app.map_briefing = BriefingRun{{ready_kit::act(1, 60'000)}};
    app.enter_ready_room();
    app.update_view(1920, 1080);
    // At 1920 x 1080 Start spans columns 1365..1634 and Replay 1095..1342, rows 945..1034.
    FakeWindow w;
    // `moves` is a running total. 1400 enters Start (1) and 1500 is still on it (1); 1100 enters
    // Replay (2); 1350 lies in the gap between 1342 and 1365, which clears the hover without a
    // sound; so 1100 counts as entering again (3).
    const struct {
        std::int32_t x;
        std::size_t moves;
        std::optional<Key> hovered;
    } path[] = {{1400, 1, Key::S}, {1500, 1, Key::S}, {1100, 2, Key::R}, {1350, 2, std::nullopt}, {1100, 3, Key::R}};
    for (const auto& step : path) {
        app.pointer = Point{step.x, 990};
        app.dispatch_input(w);
        EXPECT_EQ(count_of(app.played_sounds, "ui_move"), step.moves) << step.x;
        EXPECT_EQ(app.hovered_ready_button, step.hovered) << step.x;
    }
    app.pointer = Point{1100, 990};
    w.left(true);
    for (int frame = 0; frame < 3; ++frame)
        app.dispatch_input(w);
    EXPECT_EQ(count_of(app.stub_calls, "ready_room_key R"), 1u);
    // Without this released frame the press over no button below would merely be the old one still
    // held, and the check would prove nothing.
    w.left(false);
    app.dispatch_input(w);
    w.left(true);
    app.pointer = Point{10, 5};  // a press over no button clicks nothing
    app.dispatch_input(w);
    EXPECT_EQ(count_of(app.stub_calls, "ready_room_key R"), 1u);

    // The left button is still down from the step above, but that is no new press, so only keys
    // add records here. The window's keys come before the pad's menu keys.
    w.press({Key::A, Key::T});
    app.pad_frame.menu_keys = {Key::B};
    app.dispatch_input(w);
    // Looks at the last three records only, which leaves out what entering the room and the
    // earlier click recorded. It needs at least three records to exist.
    const std::vector<std::string> tail(app.stub_calls.end() - 3, app.stub_calls.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"ready_room_key A", "ready_room_key T", "ready_room_key B"}));
}

// The button state of the last frame is kept across a change of screen. A button that went down on
// one screen and is still down on the next is therefore no click there, and the player must let go
// and press again. Shown first from the menu to the ready room, then from the game to its menu.
TEST(DispatchClicks, APressCarriedOverFromAnotherScreenIsNoClick) {
    App app = testing_app::bare_app();
    app.glue_art = ready_kit::room_art();
    app.map_briefing = BriefingRun{{ready_kit::act(1, 60'000)}};
    app.update_view(1920, 1080);
    app.pointer = Point{1400, 990};  // over Start
    FakeWindow w;
    w.left(true);
    app.dispatch_input(w);  // pressed on the menu
    app.menu_shown = false;
    app.briefing_shown = true;
    app.enter_ready_room();
    app.dispatch_input(w);
    EXPECT_EQ(count_of(app.stub_calls, "ready_room_key S"), 0u);
    w.left(false);
    app.dispatch_input(w);
    w.left(true);
    app.dispatch_input(w);
    EXPECT_EQ(count_of(app.stub_calls, "ready_room_key S"), 1u);

    App game = game_app();
    // Control -3 covers x 0 to 49 and y 0 to 19, so the mouse at (10, 10) is over it from the
    // first frame on.
    add_layout(game, "gamemenu", layout_of({{-3, {0, 0, 50, 20}}}));
    w.mouse = {10.0f, 10.0f};
    game.dispatch_input(w);  // held on the game screen, which opens the menu
    game.open_dialog = GameDialog::GameMenu;
    game.dispatch_input(w);
    // The held button leaves the dialog open although the pointer is on the control: hovering
    // works in this frame, clicking doesn't.
    EXPECT_EQ(game.open_dialog, std::optional{GameDialog::GameMenu});
    EXPECT_EQ(game.hovered_control, std::optional<std::uint32_t>(static_cast<std::uint32_t>(-3)));
    w.left(false);
    game.dispatch_input(w);
    w.left(true);
    game.dispatch_input(w);
    // After a release and a new press the same control does act, and closes the menu.
    EXPECT_FALSE(game.open_dialog);
}

// With e = height / 1440, a control covers x = game_x + e * (3x + 320), y = e * 3y, and its size
// times 3e. For the second row e is 0.5, so x is 0.5 * (30 + 320) = 175 and the width 0.5 * 90 =
// 45. In the third row 40 + (30 + 320) / 3 is 156.67 and comes out as 156.
TEST(DispatchScore, TabRectanglesFollowTheGlueLayoutFormula) {
    const struct {
        vornakel::UiRect control;
        std::int32_t game_x, height;
        vornakel::ui::Rect want;
    } cases[] = {
        {{0, 0, 100, 20}, 0, 1440, {320, 0, 300, 60}},
        {{10, 20, 30, 40}, 0, 720, {175, 30, 45, 60}},
        {{10, 20, 30, 40}, 40, 480, {156, 20, 30, 40}},
        {{1, 1, 1, 1}, 0, 1000, {224, 2, 2, 2}},  // truncated, not rounded
    };
    for (const auto& c : cases) {
        const auto r = dispatch::score_tab_rect(c.control, c.game_x, c.height);
        EXPECT_EQ(std::tie(r.x, r.y, r.w, r.h), std::tie(c.want.x, c.want.y, c.want.w, c.want.h))
            << c.control.x << " " << c.height;
    }
}

// Tabs and the panel's button are turned into the keys they stand for, so a click leaves the same
// "result_key" record as typing does. The test follows one App through the glue layout, the
// console layout used in its place, and the two result panels, with the counts running on from
// step to step.
TEST(DispatchScore, ClickingTabFourActsAsUAndThePanelButtonAsEnter) {
    App app = game_app();
    app.game_result = true;
    app.game_rect = {0, 0, 1280, 1440};  // e = 1: a control at (x, y, w, h) covers (3x + 320, 3y, 3w, 3h)
    app.glue_art.emplace();
    // Control 7 lies exactly over control 4, and the click must still be taken as tab 4.
    app.glue_art->gluscore = layout_of({{3, {0, 0, 50, 10}}, {4, {60, 0, 50, 10}}, {7, {60, 0, 50, 10}}});
    FakeWindow w;
    // x = 530 and y = 15 fall in control 4, which covers x 500 to 649 and y 0 to 29 at this
    // height.
    app.pointer = Point{3 * 70 + 320, 15};
    w.left(true);
    app.dispatch_input(w);
    app.dispatch_input(w);  // held: no second click
    w.left(false);
    w.press({Key::U});
    app.dispatch_input(w);
    const auto u = std::to_string(static_cast<int>(Key::U));
    // One record from the click and one from the U key; the frame with the button held adds none.
    EXPECT_EQ(count_of(app.stub_calls, "result_key " + u), 2u);
    EXPECT_EQ(count_of(app.stub_calls, "result_key " + std::to_string(static_cast<int>(Key::Enter))), 0u);

    // Without the glue layout the console's "gluscore" serves.
    app.glue_art->gluscore.reset();
    add_layout(app, "gluscore", layout_of({{5, {60, 0, 50, 10}}}));
    // Clears the U press, which would otherwise be recorded again next to the click on control 5.
    // The pointer stays at (530, 15).
    w.next();
    w.left(true);
    app.dispatch_input(w);
    EXPECT_EQ(count_of(app.stub_calls, "result_key " + std::to_string(static_cast<int>(Key::T))), 1u);

    app.result_panel = true;
    app.game_rect = {0, 0, 640, 480};  // the panels' dialogs at the console's own size
    // The won and lost panels have their button, -2, in different places, so a click at one spot
    // tells which of the two layouts was used.
    add_layout(app, "wmission", layout_of({{5, {0, 0, 10, 10}}, {-2, {500, 500, 20, 20}}}));
    add_layout(app, "lmission", layout_of({{-2, {0, 0, 10, 10}}}));
    const auto enter = "result_key " + std::to_string(static_cast<int>(Key::Enter));
    const struct {
        bool won;
        Point at;
        std::size_t enters;
    } clicks[] = {{true, {505, 505}, 1}, {true, {5, 5}, 1}, {false, {5, 5}, 2}, {false, {505, 505}, 2}};
    // `enters` runs on over the rows. Won, (505, 505) hits -2 and makes 1; won, (5, 5) is on
    // control 5 and adds nothing; lost, (5, 5) hits -2 and makes 2; lost, (505, 505) hits nothing.
    for (const auto& c : clicks) {
        app.game_result = c.won;
        app.result_panel = true;  // a click that reached the panel's button dismissed it
        app.pointer = c.at;
        // A frame with the button up comes first in each round, because the button is still down
        // from the round before and would not count as a new press.
        w.left(false);
        app.dispatch_input(w);
        w.left(true);
        app.dispatch_input(w);
        EXPECT_EQ(count_of(app.stub_calls, enter), c.enters) << c.won << " " << c.at.first;
    }
}

// Several keys in one frame lead to one outcome, that of the last key that decides anything. With
// W and Escape the frame leaves and nothing is saved, so the keys before the last one have no
// effect of their own. A and Space decide nothing and change nothing.
TEST(DispatchMpScore, TheLastDecidingKeyInCodeOrderWins) {
    enum Outcome { Leave, Save, Watch, Nothing };
    const struct {
        std::vector<Key> keys;
        Outcome outcome;
    } cases[] = {
        {{Key::O}, Leave},          {{Key::S}, Save},          {{Key::W}, Watch},
        {{Key::O, Key::S}, Save},   {{Key::S, Key::Enter}, Leave}, {{Key::S, Key::W}, Watch},
        {{Key::W, Key::Escape}, Leave}, {{Key::A, Key::Space}, Nothing},
    };
    for (const auto& c : cases) {
        App app = game_app();
        app.mp.match_setup.emplace();
        app.game_result = true;
        // The saved replay of this bare game has no map, so watching it reports the load's failure.
        vornakel::fixtures::TempDir dir;
        // A directory for this case alone, so the number of saves below starts at 0 and shows what
        // this one frame wrote.
        app.replays_dir = dir.path();
        FakeWindow w;
        w.keys = c.keys;
        app.dispatch_input(w);
        const auto label = std::to_string(c.keys.size()) + " keys, first " + std::string(panewick::key_name(c.keys[0]));
        EXPECT_EQ(app.menu_shown, c.outcome == Leave) << label;
        EXPECT_EQ(std::holds_alternative<vornakel::menu::Games>(app.menu_screen), c.outcome == Leave) << label;
        // Watching saves the replay first and then loads it, so it leaves one file just as saving
        // does; the two are told apart by the status text.
        EXPECT_EQ(app.save_list(1).size(), c.outcome == Save || c.outcome == Watch ? 1u : 0u) << label;
        EXPECT_EQ(app.status_text.starts_with("Replay saved "), c.outcome == Save) << label << ": " << app.status_text;
        EXPECT_EQ(app.status_text.starts_with("Bad save map"), c.outcome == Watch) << label << ": " << app.status_text;
        // Leaving gives one click sound, while saving and watching give two.
        EXPECT_EQ(count_of(app.played_sounds, "ui_click"), c.outcome == Nothing ? 0u : c.outcome == Leave ? 1u : 2u)
            << label;
    }
}

// Works on the list of hit rectangles in `mp.hits`. Where rectangles overlap, the later entry
// wins, and entries whose target isn't part of this screen are passed over for both hover and
// click.
TEST(DispatchMpScore, HoverAndClicksUseTheLastTargetUnderThePointer) {
    App app = game_app();
    app.mp.match_setup.emplace();
    app.game_result = true;
    using Hover = std::optional<std::pair<MpTarget, std::uint64_t>>;
    app.mp.hits = {
        {0, 0, 100, 100, MpTarget::ScoreTab, 1},
        {50, 0, 100, 100, MpTarget::ScoreTab, 2},
        {300, 0, 10, 10, MpTarget::Ok, 0},
        {400, 0, 10, 10, MpTarget::Row, 0},  // not a target of this screen
    };
    FakeWindow w;
    const Hover tab1 = std::pair{MpTarget::ScoreTab, std::uint64_t{1}};
    const Hover tab2 = std::pair{MpTarget::ScoreTab, std::uint64_t{2}};
    // The two tabs overlap from x = 50 to 99. So 10 gives tab 1, 60 and 70 give tab 2 with one
    // sound between them, 200 gives none, and 20 gives tab 1 again with a third sound. 405 is on
    // the Row entry, which clears the hover silently.
    const struct {
        float x;
        Hover hover;
        std::size_t moves;
    } path[] = {{10, tab1, 1}, {60, tab2, 2}, {70, tab2, 2}, {200, std::nullopt, 2}, {20, tab1, 3},
                {405, std::nullopt, 3}};
    for (const auto& step : path) {
        w.mouse = {step.x, 5.0f};
        app.dispatch_input(w);
        EXPECT_EQ(app.mp.hover, step.hover) << step.x;
        EXPECT_EQ(count_of(app.played_sounds, "ui_move"), step.moves) << step.x;
    }
    w.left(true);  // on the foreign target: nothing happens
    app.dispatch_input(w);
    EXPECT_EQ(app.mp.mp_score_tab, 0u);
    EXPECT_EQ(count_of(app.played_sounds, "ui_click"), 0u);
    w.mouse = {60.0f, 5.0f};
    w.left(false);
    app.dispatch_input(w);
    w.left(true);
    app.dispatch_input(w);
    EXPECT_EQ(app.mp.mp_score_tab, 2u);
    app.frame_offset = {0, 300};  // the mouse is read less the frame offset
    // Less the offset of 300 this is (305, 5), inside the Ok rectangle, which covers x 300 to 309
    // and y 0 to 9. Read without the offset it would miss every entry.
    w.mouse = {305.0f, 305.0f};
    w.left(false);
    app.dispatch_input(w);
    w.left(true);
    w.press({Key::O});  // the click left already: the key does not leave a second time
    app.dispatch_input(w);
    EXPECT_TRUE(app.menu_shown);
    EXPECT_TRUE(std::holds_alternative<vornakel::menu::Games>(app.menu_screen));
    EXPECT_EQ(app.mp.mp_score_tab, 0u) << "leaving goes back to the first tab";
}

// The options opened from a game use the same `menu_screen` as the main menu, and they count as
// left as soon as that holds something other than Options. The handler is a stub here, so the test
// changes the screen by hand between the two frames.
TEST(DispatchOptions, LeavingTheOptionsGoesBackToTheGame) {
    App app = game_app();
    app.options_from_game = true;
    app.menu_screen = vornakel::menu::Options{vornakel::menu::OptionsTab::Sound};
    app.open_dialog = GameDialog::GameMenu;
    app.hovered_control = 3;
    app.paused = true;
    FakeWindow w;
    app.dispatch_input(w);
    EXPECT_TRUE(app.options_from_game);
    EXPECT_TRUE(app.paused);
    EXPECT_EQ(app.open_dialog, std::optional{GameDialog::GameMenu});

    app.menu_screen = vornakel::menu::Main{};  // as the options screen leaves
    app.dispatch_input(w);
    EXPECT_FALSE(app.options_from_game);
    EXPECT_EQ(vornakel::menu::kind_of(app.menu_screen), vornakel::menu::MenuKind::Main);
    // Leaving drops the game menu that had been open underneath, along with its hover and the
    // pause, so play goes on at once.
    EXPECT_FALSE(app.open_dialog);
    EXPECT_FALSE(app.hovered_control);
    EXPECT_FALSE(app.paused);
    // The record carries the tab, and only the first frame was dispatched with Sound showing.
    EXPECT_EQ(count_starting(app.stub_calls, "handle_options_input Sound"), 1u);
}

// On a paused screen with no dialog, Escape, F10 or a click opens the game menu, in multiplayer
// too, while other keys do nothing. The pause stays on.
TEST(DispatchDialogs, PausedScreenOpensTheGameMenu) {
    const struct {
        std::vector<Key> keys;
        bool click;
        bool multiplayer;
        bool opens;
    } cases[] = {
        {{Key::Escape}, false, false, true}, {{Key::F10}, false, false, true}, {{}, true, false, true},
        {{Key::A, Key::Enter}, false, false, false}, {{Key::Escape}, false, true, true},
    };
    for (const auto& c : cases) {
        App app = game_app();
        app.paused = true;
        if (c.multiplayer)
            app.mp.match_setup.emplace();
        FakeWindow w;
        w.keys = c.keys;
        w.left(c.click);
        app.dispatch_input(w);
        EXPECT_EQ(app.open_dialog.has_value(), c.opens) << c.keys.size() << c.click;
        if (c.opens) {
            EXPECT_EQ(*app.open_dialog, GameDialog::GameMenu);
        }
        EXPECT_TRUE(app.paused);
        // Nothing else in the opening frame: the game menu's own keys wait for the next one.
        EXPECT_EQ(count_of(app.stub_calls, "game_dialog_action 11"), 0u);
    }
    // Opened by the game screen's pause key: only a single-player game stops.
    for (const bool multiplayer : {false, true}) {
        App app = game_app();
        if (multiplayer)
            app.mp.match_setup.emplace();
        FakeWindow w;
        w.press({Key::F10});
        // Called directly, with neither a dialog nor a pause beforehand. A match setup marks the
        // game as multiplayer, and there the menu opens while the game runs on.
        app.handle_game_dialog_input(w);
        EXPECT_EQ(app.open_dialog, std::optional{GameDialog::GameMenu});
        EXPECT_EQ(app.paused, !multiplayer);
    }
}

TEST(DispatchDialogs, F10ClosesTheGameMenuButNotTheSaveDialog) {
    App app = game_app();
    app.open_dialog = GameDialog::GameMenu;
    app.paused = true;
    FakeWindow w;
    w.press({Key::F10});
    app.dispatch_input(w);
    EXPECT_FALSE(app.open_dialog);
    EXPECT_FALSE(app.paused);

    // F10 is still pressed from above. The save dialog neither closes nor takes the key as text,
    // so the name stays empty.
    app.open_dialog = GameDialog::SaveGame;
    app.paused = true;
    app.dispatch_input(w);
    EXPECT_EQ(app.open_dialog, std::optional{GameDialog::SaveGame});
    EXPECT_EQ(app.save_name, "");

    // Hotkeys of the game menu: S opens the save dialog, Escape returns to the game.
    app.open_dialog = GameDialog::GameMenu;
    // S acts first and Escape is then dropped. Had Escape gone on to the save dialog it would have
    // led back to the game menu, and had it reached the game menu first no save dialog would be
    // open.
    w.press({Key::S, Key::Escape});
    app.dispatch_input(w);
    EXPECT_EQ(app.open_dialog, std::optional{GameDialog::SaveGame});
}

// Shift makes letters capital and changes 0, 9 and minus to ), ( and _, while 1 stays 1. Function
// keys, the comma and the number pad type nothing, and Backspace on an empty name is harmless.
TEST(DispatchDialogs, SaveNameTyping) {
    const struct {
        std::vector<std::pair<Key, bool>> typed;  // key, shift
        std::string name;
    } cases[] = {
        {{{Key::Minus, true}}, "_"},
        {{{Key::Key0, true}}, ")"},
        {{{Key::Key1, true}}, "1"},
        {{{Key::Key9, true}, {Key::Key9, false}, {Key::Key0, false}, {Key::Minus, false}}, "(90-"},
        {{{Key::A, false}, {Key::B, true}, {Key::Period, false}, {Key::Space, false}, {Key::Key8, false}}, "aB. 8"},
        {{{Key::F1, false}, {Key::Comma, false}, {Key::NumPad1, false}}, ""},
        {{{Key::A, false}, {Key::Backspace, false}, {Key::Backspace, false}}, ""},
    };
    for (const auto& c : cases) {
        App app = game_app();
        app.open_dialog = GameDialog::SaveGame;
        FakeWindow w;
        for (const auto& [key, shift] : c.typed) {
            // Shift is set anew for each key and each key gets a frame of its own, so the order
            // typed is the order handled, whatever the key codes are.
            w.hold(Key::LeftShift, shift);
            w.press({key});
            app.dispatch_input(w);
        }
        EXPECT_EQ(app.save_name, c.name) << c.typed.size();
    }

    App app = game_app();
    app.open_dialog = GameDialog::SaveGame;
    // Five bytes in three characters. Backspace must remove the last three bytes together; taking
    // one byte would leave broken UTF-8 in the name.
    app.save_name = "ab\xE2\x82\xAC";  // a three-byte character last
    FakeWindow w;
    w.press({Key::Backspace});
    app.dispatch_input(w);
    EXPECT_EQ(app.save_name, "ab");
    app.pad_frame.active = true;
    app.pad_frame.lt_held = true;  // the pad's shift
    w.press({Key::Minus});
    app.dispatch_input(w);
    EXPECT_EQ(app.save_name, "ab_");
}

// The name holds 32 characters at most: 31 plus the "5" still fit, and the next letter is no
// longer taken as text. It is then looked up as a hotkey, which in the save dialog finds no
// button, so neither the name nor the dialog changes.
TEST(DispatchDialogs, TheThirtyThirdLetterIsAHotkeyNotText) {
    App app = game_app();
    app.open_dialog = GameDialog::SaveGame;
    app.save_name = std::string(31, 'x');
    FakeWindow w;
    w.press({Key::Key5});
    app.dispatch_input(w);
    ASSERT_EQ(app.save_name.size(), 32u);
    w.press({Key::C});  // Cancel's letter; the save dialog's letters have no button
    app.dispatch_input(w);
    EXPECT_EQ(app.save_name, std::string(31, 'x') + "5");
    EXPECT_EQ(app.open_dialog, std::optional{GameDialog::SaveGame});
    w.press({Key::Escape});
    app.dispatch_input(w);
    EXPECT_EQ(app.open_dialog, std::optional{GameDialog::GameMenu});  // Cancel goes back

    // In a dialog whose letters are buttons, the same key acts at once.
    app.open_dialog = GameDialog::EndMission;
    w.press({Key::R});
    app.dispatch_input(w);
    EXPECT_EQ(app.open_dialog, std::optional{GameDialog::RestartConfirm});
}

// A button that is disabled can't be hovered. Rectangles leave out their right and bottom edges:
// Cancel at x 120, 50 wide and 20 high, takes x 120 to 169 and y 0 to 19.
TEST(DispatchDialogs, PointerHoversEnabledButtonsAndClicksThem) {
    App app = game_app();
    app.open_dialog = GameDialog::SaveGame;
    add_layout(app, "savegame", layout_of({{1, {0, 100, 300, 200}}, {-2, {0, 0, 50, 20}}, {3, {60, 0, 50, 20}},
                                           {-3, {120, 0, 50, 20}}}));
    FakeWindow w;
    const struct {
        float x, y;
        std::optional<std::uint32_t> hovered;
    } cases[] = {
        {10, 10, std::nullopt},                            // Save, disabled while the name is empty
        {70, 10, std::nullopt},                            // Delete, disabled without a selection
        {130, 10, static_cast<std::uint32_t>(-3)},         // Cancel
        {169, 19, static_cast<std::uint32_t>(-3)},
        {170, 10, std::nullopt},                           // right edge outside
        {130, 20, std::nullopt},                           // bottom edge outside
    };
    for (const auto& c : cases) {
        w.mouse = {c.x, c.y};
        app.dispatch_input(w);
        EXPECT_EQ(app.hovered_control, c.hovered) << c.x << "," << c.y;
    }
    // A name that isn't empty enables Save, so the spot that gave no hover in the first row now
    // gives -2.
    app.save_name = "keep";
    w.mouse = {10.0f, 10.0f};
    app.dispatch_input(w);
    EXPECT_EQ(app.hovered_control, std::optional<std::uint32_t>(static_cast<std::uint32_t>(-2)));

    w.mouse = {130.0f, 10.0f};
    w.left(true);
    app.dispatch_input(w);
    EXPECT_EQ(app.open_dialog, std::optional{GameDialog::GameMenu});
}

// The list holds files ending in exactly ".vksave", sorted by name and shown without the ending.
// Capitals in the ending, a further ending or another type keep a file out.
TEST(DispatchDialogs, ClickingASaveListRowSelectsItAndTakesItsName) {
    vornakel::fixtures::TempDir dir;
    for (const char* name : {"beta.vksave", "alpha.vksave", "notes.txt", "gamma.VKSAVE", "zeta.vksave.bak"})
        std::ofstream(dir.path() / name) << "x";
    App app = game_app();
    app.saves_dir = dir.path();
    EXPECT_EQ(app.save_names(), (std::vector<std::string>{"alpha", "beta"}));
    app.open_dialog = GameDialog::SaveGame;
    app.game_rect = {0, 0, 640, 480};  // rows 16 px high; console units are window pixels
    add_layout(app, "savegame", layout_of({{1, {10, 100, 300, 200}}}));
    FakeWindow w;
    w.mouse = {20.0f, 130.0f};  // row 1 covers 118 .. 133
    w.left(true);
    app.dispatch_input(w);
    EXPECT_EQ(app.save_selection, std::optional<std::size_t>{1});
    // "beta" was created first but sorts second, so row 1 names it.
    EXPECT_EQ(app.save_name, "beta");
    EXPECT_EQ(count_of(app.played_sounds, "ui_click"), 1u);

    w.left(false);
    app.dispatch_input(w);
    w.mouse = {20.0f, 150.0f};  // row 2: no third save
    w.left(true);
    app.dispatch_input(w);
    // A click below the last save keeps the selection and makes no sound.
    EXPECT_EQ(app.save_selection, std::optional<std::size_t>{1});
    EXPECT_EQ(count_of(app.played_sounds, "ui_click"), 1u);
}

// The scroll position stops at 0, and one wheel event moves it by one line whatever its size: -2
// gives one line down.
TEST(DispatchDialogs, HelpListScrollsByKeysWheelAndItsEnds) {
    App app = game_app();
    app.open_dialog = GameDialog::KeystrokeHelp;
    app.game_rect = {0, 0, 1280, 960};  // 18 px from each end
    // Twice the console units: the list covers (100, 100, 400, 300) of the window.
    add_layout(app, "help", layout_of({{1, {50, 50, 200, 150}}}));
    FakeWindow w;
    w.press({Key::Down, Key::Up, Key::Down});
    app.dispatch_input(w);  // key-code order: Down, Down, Up
    EXPECT_EQ(app.help_scroll, 1u);
    w.press({Key::Up});
    app.dispatch_input(w);
    // The Up press is still there in the second frame; the position has already reached 0 and
    // stays.
    app.dispatch_input(w);
    EXPECT_EQ(app.help_scroll, 0u);
    w.next();
    w.scroll = std::pair{0.0f, -2.0f};
    app.dispatch_input(w);
    EXPECT_EQ(app.help_scroll, 1u);
    w.scroll = std::pair{0.0f, 1.0f};
    app.dispatch_input(w);
    app.dispatch_input(w);
    EXPECT_EQ(app.help_scroll, 0u);
    // The wheel value would be read again in each frame below and would spoil the click counts.
    w.scroll.reset();

    // `scroll` runs on from 0. The bottom end is y 382 to 399 and the top end y 100 to 117. So 381
    // does nothing, 382 and 383 go to 1 and 2, 117 goes back to 1, 118 does nothing, 100 gives 0,
    // 399 gives 1, and 400 is already outside.
    const struct {
        float y;
        std::uint32_t scroll;
    } clicks[] = {{381, 0}, {382, 1}, {383, 2}, {117, 1}, {118, 1}, {100, 0}, {399, 1}, {400, 1}};
    for (const auto& c : clicks) {
        w.mouse = {200.0f, c.y};
        w.left(false);
        app.dispatch_input(w);
        w.left(true);
        app.dispatch_input(w);
        EXPECT_EQ(app.help_scroll, c.scroll) << c.y;
    }
    w.press({Key::Enter});  // the list's OK goes back to the help menu
    app.dispatch_input(w);
    EXPECT_EQ(app.open_dialog, std::optional{GameDialog::Help});
}

// A press multiplies or divides the speed by 1.25 and the result is kept within 0.25 and 4. Three
// steps up give 1.953125, shown as 1.95; 3.5 would become 4.375 and stops at 4; seven steps down
// would reach about 0.21 and stop at 0.25. At a limit the status line is still written.
TEST(DispatchReplay, SpeedStepsAndTheirStatusLine) {
    const struct {
        float from;
        Key key;
        int presses;
        float speed;
        const char* status;
    } cases[] = {
        {1.0f, Key::Equal, 3, 1.953125f, "Replay speed 1.95x"},
        {4.0f, Key::NumPadPlus, 1, 4.0f, "Replay speed 4.00x"},
        {3.5f, Key::Equal, 1, 4.0f, "Replay speed 4.00x"},
        {0.25f, Key::Minus, 1, 0.25f, "Replay speed 0.25x"},
        {1.0f, Key::NumPadMinus, 1, 0.8f, "Replay speed 0.80x"},
        {1.0f, Key::Minus, 7, 0.25f, "Replay speed 0.25x"},
    };
    for (const auto& c : cases) {
        App app = game_app();
        app.replay.emplace();
        app.game_speed = c.from;
        FakeWindow w;
        for (int i = 0; i < c.presses; ++i) {
            w.press({c.key});
            app.dispatch_input(w);
        }
        EXPECT_EQ(app.game_speed, c.speed) << c.from << " " << panewick::key_name(c.key);
        EXPECT_EQ(app.status_text, c.status) << c.from << " " << panewick::key_name(c.key);
    }
}

// Follows one replay through pausing, a restart that fails, one that works, and leaving. A failed
// rebuild must leave the cursor and the AIs as they were, so the viewer keeps the replay that was
// running.
TEST(DispatchReplay, PauseRestartQuitAndLeave) {
    testing_app::SessionApp s;
    App& app = s.app;
    app.menu_shown = false;
    app.replay.emplace();  // no map in it: a rebuild fails
    app.replay->map_name = "Lost Temple";
    app.simple_ais.emplace_back(1);
    FakeWindow w;
    w.press({Key::Space});
    app.dispatch_input(w);
    EXPECT_TRUE(app.replay_paused);
    EXPECT_EQ(app.status_text, "Replay paused");
    // Space is still pressed in the fake window, so this second frame switches the pause back off.
    app.dispatch_input(w);
    EXPECT_FALSE(app.replay_paused);
    EXPECT_EQ(app.status_text, "Replaying");

    app.replay_cursor = 40;
    app.replay_paused = true;
    w.press({Key::R});
    app.dispatch_input(w);  // the rebuild fails: nothing changes but the click
    EXPECT_EQ(app.replay_cursor, 40u);
    EXPECT_EQ(app.simple_ais.size(), 1u);
    EXPECT_NE(app.status_text, "Replaying from start");
    // A map and races for two players are what the rebuild lacked. The R press is still in place,
    // so the next frame tries again.
    app.replay->map_bytes = vornakel::fixtures::simple_chk(vornakel::fixtures::session::melee_map());
    app.replay->races.assign(2, vornakel::sim::Race::Veveda);
    app.dispatch_input(w);
    EXPECT_EQ(app.replay_cursor, 0u);
    EXPECT_FALSE(app.replay_paused);
    EXPECT_TRUE(app.simple_ais.empty());
    EXPECT_EQ(app.status_text, "Replaying from start");
    // Two for Space and two for R, the failed restart among them.
    EXPECT_EQ(count_of(app.played_sounds, "ui_click"), 4u);

    w.press({Key::M, Key::Q});  // Q after leaving finds no replay
    app.dispatch_input(w);
    EXPECT_FALSE(app.replay);
    EXPECT_TRUE(app.menu_shown);
    // Q alone would have set this, as the second App below shows.
    EXPECT_FALSE(app.quit_requested);
    EXPECT_EQ(app.status_text, "");
    EXPECT_EQ(app.current_music, "title");

    App quitting = game_app();
    quitting.replay.emplace();
    w.press({Key::Q});
    quitting.dispatch_input(w);
    EXPECT_TRUE(quitting.quit_requested);
    EXPECT_TRUE(quitting.replay);
}

// The pad's share counts only while the pad is active: its keys follow the window's, its wheel
// adds to the mouse's (1 + 3 = 4), its pointer replaces the mouse's, and its held buttons join the
// keyboard's. An open radial menu holds back the pan and the pad's arrows and leaves the rest.
TEST(DispatchGameInput, AssembledFromTheWindowAndThePad) {
    struct Case {
        const char* name;
        bool active, radial;
        std::vector<Key> keys;
        std::optional<Point> pointer;
        float wheel;
        bool ctrl, shift, left, down;
        std::pair<float, float> motion;
    } cases[] = {
        {"inactive", false, false, {Key::A}, Point{5, 6}, 1.0f, false, false, true, false, {0, 0}},
        {"active", true, false, {Key::A, Key::Home}, Point{70, 80}, 4.0f, true, true, true, true, {3, -2}},
        {"radial", true, true, {Key::A, Key::Home}, Point{70, 80}, 4.0f, true, true, true, false, {0, 0}},
    };
    for (const Case& c : cases) {
        App app = game_app();
        app.pointer = Point{5, 6};
        app.pad_pointer = {70, 80};
        app.pad_radial_open = c.radial;
        PadFrame& pad = app.pad_frame;
        // The pad fields below are filled in for the inactive case too, so that case shows they
        // are ignored.
        pad.active = c.active;
        pad.keys = {Key::Home};
        pad.pan = {3, -2};
        pad.wheel = 3;
        pad.ctrl_held = pad.lt_held = true;
        pad.arrows_held = {false, false, false, true};
        FakeWindow w;
        w.press({Key::A});
        w.scroll = std::pair{0.0f, 1.0f};
        // Left and Alt come from the keyboard, so they are expected in the inactive and radial
        // cases as well. Down comes from the pad's arrows alone and appears in the active case
        // only.
        w.hold(Key::Left);
        w.hold(Key::RightAlt);
        w.buttons = {false, false, true};
        const GameInput& in = app.assemble_game_input(w);
        EXPECT_EQ(in.keys, c.keys) << c.name;
        EXPECT_EQ(in.pad.active, c.active) << c.name;
        EXPECT_EQ(in.pad.keys.size(), c.active ? 1u : 0u) << c.name;
        EXPECT_EQ(in.pad_motion, c.motion) << c.name;
        EXPECT_EQ(in.pointer, c.pointer) << c.name;
        EXPECT_EQ(in.wheel, c.wheel) << c.name;
        EXPECT_EQ(in.ctrl, c.ctrl) << c.name;
        EXPECT_TRUE(in.alt) << c.name;
        EXPECT_EQ(in.shift, c.shift) << c.name;
        EXPECT_EQ(in.left, c.left) << c.name;
        EXPECT_FALSE(in.right || in.up) << c.name;
        EXPECT_EQ(in.down, c.down) << c.name;
        EXPECT_FALSE(in.mouse_left) << c.name;
        EXPECT_TRUE(in.mouse_right) << c.name;
    }

    App app = game_app();  // a frame without wheel or keys leaves nothing of the last one
    app.pad_frame.active = true;
    app.pad_frame.keys = {Key::Home};
    FakeWindow w;
    w.press({Key::A});
    app.assemble_game_input(w);
    // An empty pad frame and a cleared window stand for an idle frame; Home, A or an active pad
    // seen after this would be left over from the frame before.
    app.pad_frame = PadFrame{};
    w.next();
    const GameInput& in = app.assemble_game_input(w);
    EXPECT_TRUE(in.keys.empty());
    EXPECT_TRUE(in.pad.keys.empty());
    EXPECT_FALSE(in.pad.active);
    EXPECT_EQ(in.wheel, 0.0f);
    EXPECT_FALSE(in.pointer);
}

}  // namespace
}  // namespace qm_view

// The options screen's input, fed frame by frame with MenuInput as the front end builds it: the
// hit targets and their order, sliders, toggles, radios, lists, the language file and its dialog,
// the APM field, the keys, and the screen opened over a running match.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "fixtures/temp_dir.hpp"
#include "game_input_fixture.hpp"
#include "menu.hpp"
#include "options_widgets.hpp"
#include "qm_view/fake_window.hpp"
#include "qm_view/test_app.hpp"
#include "render.hpp"

namespace qm_view {
namespace {

using panewick::Key;
namespace menu = vornakel::menu;
namespace profile = vornakel::profile;
using testing_app::FakeWindow;

// The options screen at 1280 x 720: half a pixel per reference unit, the content box from x 0.
struct Screen {
    testing_app::TestApp t;
    explicit Screen(menu::OptionsTab tab = menu::OptionsTab::Speed) {
        t->menu_screen = menu::Options{tab};
        t->menu_geometry = menu::frame_geometry(1280, 720);
        // Cleared last, so that a test's sound counts start at zero whatever setting up the app
        // recorded.
        t.clear_records();
    }
    App* operator->() { return &t.app(); }
    // Rounds toward zero, so a press can land up to two reference units left of or above the point
    // asked for: 901 gives pixel 450, which is reference 900. Points taken close to an edge have
    // to allow for that.
    static std::pair<std::int32_t, std::int32_t> pixel(float x, float y) {
        return {static_cast<std::int32_t>(x * 0.5f), static_cast<std::int32_t>(y * 0.5f)};
    }
    void frame(const MenuInput& in) { t->handle_menu_input(in); }
    // Press and release at a reference point.
    void click(float x, float y) {
        // Two frames: the press acts, and the release lets the next click count as a new press.
        // The pointer stays put on the release, so the hover target does not change between them.
        MenuInput in;
        in.pointer = pixel(x, y);
        in.left_down = true;
        frame(in);
        in.left_down = false;
        frame(in);
    }
    void keys(std::vector<Key> ks) {
        // The whole list arrives in a single frame, in order. A key that ends the frame's keys
        // therefore hides those after it, which two calls in a row would not do.
        MenuInput in;
        in.keys = std::move(ks);
        frame(in);
    }
    std::size_t sounds(std::string_view name) const {
        // Counts over everything recorded since the constructor, so the numbers expected in a test
        // are running totals and not the sounds of the last step.
        return static_cast<std::size_t>(std::count(t.sounds().begin(), t.sounds().end(), name));
    }
    // Comparing the result with MenuScreen{Options{tab}} checks the screen and its tab in one go.
    menu::MenuScreen screen() { return t->menu_screen; }
};

// VORNAKEL_SAVES set for one test, put back after it.
class SavesEnv {
public:
    explicit SavesEnv(const std::filesystem::path& root) {
        // Copied into a string before setenv runs, since the pointer from getenv may stop being
        // valid once the variable changes.
        if (const char* old = std::getenv("VORNAKEL_SAVES"))
            old_ = old;
        ::setenv("VORNAKEL_SAVES", root.c_str(), 1);
    }
    // Two of these may nest in one test: they go in reverse order, so the inner one puts back the
    // outer folder and the outer one the value from before the test.
    ~SavesEnv() {
        if (old_)
            ::setenv("VORNAKEL_SAVES", old_->c_str(), 1);
        else
            ::unsetenv("VORNAKEL_SAVES");
    }

private:
    // Empty when the variable was not set at all, which differs from being set to an empty text;
    // the destructor unsets it in the first case and writes the text back in the second.
    std::optional<std::string> old_;
};

// A file that cannot be opened reads as an empty string, the same as an empty file, so a test that
// cares about the difference has to check that the file exists.
std::string read_all(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

unsigned mode_of(const std::filesystem::path& p) {
    struct stat st {};
    // The check does not stop the function: after a failed stat the zeroed struct gives mode 0,
    // and the caller's comparison fails as well.
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    // Keeps the nine permission bits and drops the file type, so a folder compares equal to a
    // plain 0700.
    return st.st_mode & 0777;
}

// ---- sliders, toggles, radios ----

TEST(OptionsInput, SlidersTakeTheirSnappedValueFromThePressPosition) {
    struct Case {
        menu::OptionsTab tab;
        float x, y;  // reference press point
        // A pointer to member lets one loop preset and read a different setting for each row.
        float profile::GameOptions::*setting;
        // The press position is cut to a step of the track: 0.4 of it is 2.4 sixths and gives 2/6,
        // 0.8 is 4.8 sixths and gives 5/6. Game speed then maps that onto 0.5 to 1.0, so 2/6
        // becomes 0.667. Presses a little outside the track, as at 901 and 1414 for a track from
        // 916 to 1399, take the nearer end.
        float expected;
    };
    // x0 is 916 (column 1) or 1472 (column 2); 483 units span the track.
    const Case cases[] = {
        {menu::OptionsTab::Speed, 901, 380, &profile::GameOptions::game_speed, 0.5f},
        {menu::OptionsTab::Speed, 1414, 380, &profile::GameOptions::game_speed, 1.0f},
        {menu::OptionsTab::Speed, 916 + 483 * 0.4f, 380, &profile::GameOptions::game_speed, 0.5f + 0.5f * 2 / 6},
        {menu::OptionsTab::Speed, 916 + 483 * 0.4f, 540, &profile::GameOptions::key_scroll, 2.0f / 6},
        {menu::OptionsTab::Speed, 916 + 483 * 0.8f, 690, &profile::GameOptions::mouse_scroll, 5.0f / 6},
        {menu::OptionsTab::Speed, 1472 + 483 * 0.4f, 390, &profile::GameOptions::mouse_sensitivity, 2.0f / 6},
        {menu::OptionsTab::Sound, 916 + 483 * 0.4f, 390, &profile::GameOptions::music_volume, 2.0f / 6},
        {menu::OptionsTab::Sound, 1410, 545, &profile::GameOptions::sfx_volume, 1.0f},
        {menu::OptionsTab::Video, 1472 + 483 * 0.4f, 410, &profile::GameOptions::video_fps_limit, 2.0f / 6},
        // The SD filter snaps to thirds: 0.4 of the track is 1.2 thirds.
        {menu::OptionsTab::Video, 1472 + 483 * 0.4f, 560, &profile::GameOptions::video_sd_filter, 1.0f / 3},
        // 0.53 of the track: two thirds, but three sixths.
        {menu::OptionsTab::Video, 1728, 560, &profile::GameOptions::video_sd_filter, 2.0f / 3},
        {menu::OptionsTab::Video, 1728, 410, &profile::GameOptions::video_fps_limit, 0.5f},
        {menu::OptionsTab::Video, 1460, 560, &profile::GameOptions::video_sd_filter, 0.0f},
    };
    for (const Case& c : cases) {
        // A new screen for each row keeps the click count at exactly one and the button released
        // at the start.
        Screen s(c.tab);
        // 0.77 is neither a sixth nor a third and equals none of the expected values, so a press
        // that missed the slider cannot pass by luck.
        s->live_options.*c.setting = 0.77f;
        s.click(c.x, c.y);
        EXPECT_FLOAT_EQ(s->live_options.*c.setting, c.expected) << c.x << "," << c.y;
        EXPECT_EQ(s.sounds("ui_click"), 1u);
    }
}

TEST(OptionsInput, HoldingOrDraggingAfterThePressChangesNothing) {
    Screen s(menu::OptionsTab::Speed);
    MenuInput in;
    in.pointer = Screen::pixel(901, 380);
    in.left_down = true;
    s.frame(in);
    EXPECT_FLOAT_EQ(s->live_options.game_speed, 0.5f);
    // Had the drag counted, the speed would now read 1.0, the value of the right end.
    in.pointer = Screen::pixel(1414, 380);  // dragged to the right end, still held
    s.frame(in);
    EXPECT_FLOAT_EQ(s->live_options.game_speed, 0.5f);
    // The release happens at the right end too, which rules out a slider that takes its value when
    // the button comes up.
    in.left_down = false;
    s.frame(in);
    EXPECT_FLOAT_EQ(s->live_options.game_speed, 0.5f);
    EXPECT_EQ(s.sounds("ui_click"), 1u);
}

TEST(OptionsInput, TogglesFlipTheirSwitchAndRadiosSelect) {
    struct Case {
        menu::OptionsTab tab;
        float x, y;
        bool profile::GameOptions::*setting;
    };
    // Rows of a toggle column are 54 reference units apart, so a row is reached from the first
    // one's point: 350 + 54 * 7 = 728 is the eighth toggle of the Sound column, 398 + 54 * 3 = 560
    // the fourth of the Game column.
    const Case flips[] = {
        {menu::OptionsTab::Speed, 1500, 350, &profile::GameOptions::use_mouse_sensitivity},
        {menu::OptionsTab::Speed, 1500, 560, &profile::GameOptions::hardware_cursor},
        {menu::OptionsTab::Sound, 1500, 350, &profile::GameOptions::unit_speech},
        {menu::OptionsTab::Sound, 1500, 350 + 54 * 7, &profile::GameOptions::original_release_campaign},
        {menu::OptionsTab::Sound, 950, 505, &profile::GameOptions::sfx_enabled},
        {menu::OptionsTab::Video, 1500, 350, &profile::GameOptions::video_fps_cap},
        {menu::OptionsTab::Video, 1500, 677 + 54 * 6, &profile::GameOptions::video_pillarbox},
        {menu::OptionsTab::Game, 950, 398 + 54 * 3, &profile::GameOptions::game_bonus_skins},
        {menu::OptionsTab::Game, 950, 950, &profile::GameOptions::game_friend_notifications},
        {menu::OptionsTab::Game, 1500, 660, &profile::GameOptions::apm_alert},
        {menu::OptionsTab::Network, 950, 350, &profile::GameOptions::network_prefer_6112},
    };
    for (const Case& c : flips) {
        Screen s(c.tab);
        // Read from the new screen instead of written down, so the table holds whether a switch
        // starts on or off.
        const bool before = s->live_options.*c.setting;
        s.click(c.x, c.y);
        EXPECT_EQ(s->live_options.*c.setting, !before) << c.y;
        // The second click tells a flip from a plain switching on, and needs the release sent by
        // the first one to count as a press.
        s.click(c.x, c.y);
        EXPECT_EQ(s->live_options.*c.setting, before) << c.y;
        EXPECT_EQ(s.sounds("ui_click"), 2u);
    }

    Screen game(menu::OptionsTab::Game);
    game.click(1100, 760);
    EXPECT_EQ(game->live_options.portraits, 1);
    game.click(1200, 760);
    EXPECT_EQ(game->live_options.portraits, 2);
    game.click(1150, 880);
    EXPECT_EQ(game->live_options.minimap_position, 1);
    // Value 1 was picked just before, so the 0 here is a real selection and not a setting that was
    // left alone.
    game.click(950, 880);
    EXPECT_EQ(game->live_options.minimap_position, 0);

    // The mouse-confine row has no setting: nothing changes, but it clicks.
    Screen speed(menu::OptionsTab::Speed);
    // A copy of the whole struct, so that a change to some other setting would show as well, not
    // just one to a neighbour of the row.
    const profile::GameOptions before = speed->live_options;
    speed.click(1500, 615);
    EXPECT_EQ(speed->live_options, before);
    EXPECT_EQ(speed.sounds("ui_click"), 1u);
}

TEST(OptionsInput, ApmSubTogglesAnswerOnlyWhileTheAlertIsOn) {
    for (const bool alert : {false, true}) {
        Screen s(menu::OptionsTab::Game);
        s->live_options.apm_alert = alert;
        s.click(1520, 720);
        s.click(1520, 775);
        // Both sub-toggles start off. With the alert off the clicks are ignored and they stay
        // false; with it on each flips once to true. The expected value is thus the alert itself,
        // and an ignored click is silent.
        EXPECT_EQ(s->live_options.apm_color_text, alert);
        EXPECT_EQ(s->live_options.apm_play_sound, alert);
        EXPECT_EQ(s.sounds("ui_click"), alert ? 2u : 0u);
    }
}

TEST(OptionsInput, NetworkTabHasThePortSwitchInTheMenuAndTheLatencyRadiosInAMatch) {
    Screen menu_screen(menu::OptionsTab::Network);
    // The tab lays out different controls in the same area depending on options_from_game, so a
    // press where a match would have a radio must leave the latency at 0 here.
    menu_screen.click(1150, 525);  // where the in-match High Extra radio lies
    EXPECT_EQ(menu_screen->live_options.network_latency, 0);

    Screen match(menu::OptionsTab::Network);
    // This flag alone turns the tab into its in-match form; no running match is needed for it.
    match->options_from_game = true;
    match.click(950, 350);  // the port switch's place
    EXPECT_FALSE(match->live_options.network_prefer_6112);
    match.click(1200, 525);
    EXPECT_EQ(match->live_options.network_latency, 2);
    // Goes from 2 down to 1, so neither result can be left over from the radio pressed before it.
    match.click(1050, 525);
    EXPECT_EQ(match->live_options.network_latency, 1);
}

// ---- tabs, buttons, hover ----

TEST(OptionsInput, TabsOkAndRestore) {
    Screen s(menu::OptionsTab::Speed);
    // Tabs are 93 reference units apart from 345 down, and 40 more lands inside the box: 345 + 93
    // * 3 + 40 = 664 is tab 3.
    s.click(600, 345 + 93 * 3 + 40);
    EXPECT_EQ(s.screen(), menu::MenuScreen{menu::Options{menu::OptionsTab::Game}});
    s.click(600, 345 + 93 * 4 + 40);
    EXPECT_EQ(s.screen(), menu::MenuScreen{menu::Options{menu::OptionsTab::Network}});
    s.click(600, 1250);
    EXPECT_TRUE(s->options_reset_prompt);
    // Closed by hand, so that the press on Ok below is tested without the prompt in front.
    s->options_reset_prompt = false;
    // Moved off 2 so that the 2 expected further down can come only from leaving the screen.
    s->menu_cursor = 5;
    // Sent without a release: the screen changes on the press itself, and the checks below look
    // before the button comes up.
    MenuInput press;
    press.pointer = Screen::pixel(1700, 1250);
    press.left_down = true;
    s.frame(press);
    EXPECT_EQ(s.screen(), menu::MenuScreen{menu::Main{}});
    EXPECT_EQ(s->menu_cursor, 2u);
    // One click each for the two tabs, Restore and Ok.
    EXPECT_EQ(s.sounds("ui_click"), 4u);
}

TEST(OptionsInput, HitBoxesEndBeforeTheirFarEdge) {
    // The Ok box is (1672, 1212, 378 x 84): pixels 836..1024 across at half scale.
    Screen s;
    MenuInput in;
    in.left_down = true;
    // Pixel 1025 is reference 2050, which is 1672 + 378 and so the first place outside the box.
    // Pixel 1024 is reference 2048 and still inside.
    in.pointer = {1025, 630};
    s.frame(in);
    EXPECT_EQ(s.screen(), menu::MenuScreen{menu::Options{}});
    // The button has to come up in between, or the press at 1024 would count as the first one
    // still being held.
    in.left_down = false;
    s.frame(in);
    in.left_down = true;
    in.pointer = {1024, 630};
    s.frame(in);
    EXPECT_EQ(s.screen(), menu::MenuScreen{menu::Main{}});
}

TEST(OptionsInput, AChangedHoverTargetPlaysAMoveAndNoTargetClearsItSilently) {
    Screen s(menu::OptionsTab::Sound);
    // Sends a frame with no button pressed and returns the total of move sounds so far, so an
    // unchanged number means that the step was silent.
    const auto move = [&](float x, float y) {
        MenuInput in;
        in.pointer = Screen::pixel(x, y);
        s.frame(in);
        return s.sounds("ui_move");
    };
    EXPECT_EQ(move(1500, 350), 1u);   // toggle 0
    EXPECT_EQ(move(1510, 352), 1u);   // the same toggle
    EXPECT_EQ(move(1500, 404), 2u);   // toggle 1
    EXPECT_EQ(move(600, 390), 3u);    // tab 0
    EXPECT_EQ(move(600, 480), 4u);    // tab 1
    // Clearing the hover makes no sound, but it does forget tab 1. That is why going back to the
    // same tab next raises the count from 4 to 5.
    EXPECT_EQ(move(1300, 1000), 4u);  // nothing, silently
    EXPECT_EQ(s->menu_hover.kind, MenuHit::Nothing);
    EXPECT_EQ(move(600, 480), 5u);    // the same tab again after nothing
    EXPECT_EQ(s.sounds("ui_click"), 0u);
}

// ---- drop-down lists ----

TEST(OptionsInput, ComboOpensASecondClickClosesARowPicksAndCloses) {
    Screen s(menu::OptionsTab::Video);
    s.click(1000, 390);
    EXPECT_EQ(s->options_drop, std::optional{menu::OptionsDrop::DisplayMode});
    s.click(1000, 390);
    EXPECT_FALSE(s->options_drop);
    // Rows lie over the monitor box and the gamma slider and are tested first.
    struct Row {
        float y;
        std::uint8_t mode;
        bool fullscreen;
    };
    // Rows are 45 reference units high from 418.5, and 20 more lies near the middle: 418.5 + 45 *
    // 2 + 20 = 528.5 is row 2. The order 2, 0, 1 makes each pick differ from the one before, so a
    // row that does nothing is noticed.
    for (const Row r : {Row{418.5f + 45 * 2 + 20, 2, true}, Row{418.5f + 20, 0, false}, Row{418.5f + 45 + 20, 1, true}}) {
        s.click(1000, 390);
        // Stops the test when the list is not open, since the next click would then land on the
        // controls beneath the rows.
        ASSERT_TRUE(s->options_drop);
        // Emptied before the pick, so the request found afterwards comes from this row and not
        // from an earlier turn; rows 1 and 2 both ask for full screen.
        s->fullscreen_request.reset();
        s.click(1000, r.y);
        EXPECT_EQ(s->display_mode, r.mode);
        EXPECT_EQ(s->fullscreen_request, std::optional{r.fullscreen});
        EXPECT_FALSE(s->options_drop);
    }
}

TEST(OptionsInput, TabKeyCyclesAndLeavesAListOpenEscapeClosesItThenLeaves) {
    Screen s(menu::OptionsTab::Game);
    s.click(1500, 470);
    ASSERT_EQ(s->options_drop, std::optional{menu::OptionsDrop::Language});
    // Tab goes from Game to Network and then wraps round to Speed. The list stays open on both,
    // although its box belongs to the Game tab.
    s.keys({Key::Tab});
    EXPECT_EQ(s.screen(), menu::MenuScreen{menu::Options{menu::OptionsTab::Network}});
    EXPECT_EQ(s->options_drop, std::optional{menu::OptionsDrop::Language});
    s.keys({Key::Tab});
    EXPECT_EQ(s.screen(), menu::MenuScreen{menu::Options{menu::OptionsTab::Speed}});
    s->menu_cursor = 6;
    // The list takes the first Escape and the screen stays; just the second one leaves. The cursor
    // value 6 set above shows that leaving writes the 2.
    s.keys({Key::Escape});
    EXPECT_FALSE(s->options_drop);
    EXPECT_EQ(s.screen(), menu::MenuScreen{menu::Options{menu::OptionsTab::Speed}});
    s.keys({Key::Escape});
    EXPECT_EQ(s.screen(), menu::MenuScreen{menu::Main{}});
    EXPECT_EQ(s->menu_cursor, 2u);
    // The box, two Tab keys and two Escape keys make one click each.
    EXPECT_EQ(s.sounds("ui_click"), 5u);
}

TEST(OptionsInput, APressOutsideEveryTargetClosesTheListAndCommitsTheApmText) {
    Screen s(menu::OptionsTab::Game);
    // Both states are set directly, so one press at an empty spot has to end the list and the
    // editing together.
    s->options_drop = menu::OptionsDrop::Language;
    s->apm_input = "75";
    s.click(100, 100);
    EXPECT_FALSE(s->options_drop);
    EXPECT_FALSE(s->apm_input);
    EXPECT_FLOAT_EQ(s->live_options.apm_threshold, 75);
    EXPECT_EQ(s.sounds("ui_click"), 0u);
}

// ---- the language file and its dialog ----

TEST(OptionsLanguage, ARowWritesTheCodeInOwnerOnlyFoldersAndOpensTheDialog) {
    // Declared before SavesEnv, so the variable is put back before the folder is removed.
    vornakel::fixtures::TempDir root;
    // Neither level exists yet, so the write has to create both, and the mode of each is checked
    // below.
    const std::filesystem::path data = root.path() / "new" / "deeper";
    SavesEnv env(data);
    Screen s(menu::OptionsTab::Game);
    s.click(1500, 470);
    // Language rows are 43 reference units high from 494.17: 494.17 + 43 + 20 = 557.17 falls in
    // row 1, whose index is also the locale_index expected below.
    s.click(1500, 494.17f + 43 * 1 + 20);  // Français
    EXPECT_EQ(read_all(data / "locale.txt"), "frfr");
    EXPECT_EQ(std::filesystem::file_size(data / "locale.txt"), 4u);
    // The code goes through this temporary name on its way to locale.txt, so a finished write must
    // leave none behind.
    EXPECT_FALSE(std::filesystem::exists(data / "locale.txt.tmp"));
    EXPECT_EQ(mode_of(data), 0700u);
    EXPECT_EQ(mode_of(root.path() / "new"), 0700u);
    EXPECT_TRUE(s->language_restart_prompt);
    EXPECT_EQ(s->locale_index, 1);
    EXPECT_FALSE(s->options_drop);
    EXPECT_EQ(s.sounds("ui_click"), 2u);

    // An existing folder keeps its mode; the last row of thirteen is Russian.
    Screen again(menu::OptionsTab::Game);
    // The mode is then set outright, because the one create_directories gives depends on the umask
    // of the process.
    std::filesystem::create_directories(root.path() / "open");
    ::chmod((root.path() / "open").c_str(), 0755);
    // Replaces the first folder for the rest of the test; the first screen is not used again.
    SavesEnv env2(root.path() / "open");
    again.click(1500, 470);
    again.click(1500, 494.17f + 43 * 12 + 20);
    EXPECT_EQ(read_all(root.path() / "open" / "locale.txt"), "ruru");
    EXPECT_EQ(mode_of(root.path() / "open"), 0755u);
}

TEST(OptionsLanguage, TheCurrentLanguageAgainOnlyClicks) {
    vornakel::fixtures::TempDir root;
    SavesEnv env(root.path());
    Screen s(menu::OptionsTab::Game);
    // Row 3 is clicked next, so the choice equals the current language: the list closes with a
    // click, but nothing is written and no restart is asked for.
    s->locale_index = 3;
    s.click(1500, 470);
    s.click(1500, 494.17f + 43 * 3 + 20);
    EXPECT_FALSE(std::filesystem::exists(root.path() / "locale.txt"));
    EXPECT_FALSE(s->language_restart_prompt);
    EXPECT_FALSE(s->options_drop);
    EXPECT_EQ(s.sounds("ui_click"), 2u);
}

TEST(OptionsLanguage, AFailedWriteKeepsTheOldFileAndOpensNoDialog) {
    struct Case {
        const char* name;
        // The two cases fail at different steps. A folder at the temporary name stops the text
        // from being written at all; a folder at locale.txt stops the finished temporary file from
        // taking its place.
        bool tmp_folder;  // else a folder stands where locale.txt goes
    };
    for (const Case c : {Case{"temporary is a folder", true}, Case{"target is a folder", false}}) {
        vornakel::fixtures::TempDir root;
        SavesEnv env(root.path());
        const std::filesystem::path file = root.path() / "locale.txt";
        if (c.tmp_folder) {
            // Some text that row 1 would not write, so an untouched file can be told from a
            // rewritten or emptied one.
            std::ofstream(file, std::ios::binary) << "dede";
            std::filesystem::create_directory(root.path() / "locale.txt.tmp");
        } else {
            std::filesystem::create_directory(file);
        }
        Screen s(menu::OptionsTab::Game);
        s.click(1500, 470);
        s.click(1500, 494.17f + 43 * 1 + 20);
        EXPECT_FALSE(s->language_restart_prompt) << c.name;
        // Row 1 was clicked, so 0 shows that the language changes only after a write that worked.
        EXPECT_EQ(s->locale_index, 0) << c.name;
        // rfind with position 0 tests for a prefix. The reason after the colon comes with the
        // failure and is left open here.
        EXPECT_EQ(s->status_text.rfind("cannot write " + file.string() + ": ", 0), 0u) << s->status_text;
        if (c.tmp_folder)
            EXPECT_EQ(read_all(file), "dede") << c.name;
        else
            EXPECT_TRUE(std::filesystem::is_directory(file)) << c.name;
    }
}

TEST(OptionsLanguage, DialogTakesOnlyExitAndEscape) {
    Screen s(menu::OptionsTab::Game);
    s->language_restart_prompt = true;
    // Copied before the clicks, so the comparisons after the clicks and after the keys both reach
    // back to the state in which the dialog opened.
    const profile::GameOptions before = s->live_options;
    // Over the Ok button, a tab and a toggle: nothing.
    for (const auto& [x, y] : {std::pair{1700.0f, 1250.0f}, {600.0f, 400.0f}, {950.0f, 398.0f}, {1380.0f, 830.0f}})
        s.click(x, y);
    EXPECT_EQ(s.screen(), menu::MenuScreen{menu::Options{menu::OptionsTab::Game}});
    EXPECT_EQ(s->live_options, before);
    EXPECT_TRUE(s.t.sounds().empty());
    EXPECT_FALSE(s->quit_requested);
    EXPECT_TRUE(s->language_restart_prompt);
    // A key other than Escape does nothing either.
    s.keys({Key::F, Key::Tab});
    EXPECT_EQ(s->live_options, before);
    // The point (1380, 830) in the list above was silent and this one answers, so the button's
    // left edge lies between reference 1380 and 1400.
    s.click(1400, 830);  // Exit
    EXPECT_TRUE(s->quit_requested);
    // Exit asks to quit without needing the dialog closed, and Escape takes it down. Together the
    // two make a single click sound.
    s.keys({Key::Escape});
    EXPECT_FALSE(s->language_restart_prompt);
    EXPECT_EQ(s.sounds("ui_click"), 1u);
}

// ---- keys ----

TEST(OptionsKeys, LettersArrowsAndEnter) {
    Screen s(menu::OptionsTab::Video);
    // Neither setting belongs to the Video tab: the letters work whichever tab is open.
    const bool fog = s->live_options.fog, subtitles = s->live_options.subtitles;
    s.keys({Key::F});
    EXPECT_EQ(s->live_options.fog, !fog);
    s.keys({Key::S});
    EXPECT_EQ(s->live_options.subtitles, !subtitles);
    EXPECT_EQ(s.sounds("ui_click"), 2u);

    // A step is 0.1, so 2.95 would reach 3.05 and is held at 3.0, where the second press stays
    // too. The arrows cover 0.2 to 3.0, more than the slider's 0.5 to 1.0.
    s->live_options.game_speed = 2.95f;
    s.keys({Key::Up, Key::Up});
    EXPECT_FLOAT_EQ(s->live_options.game_speed, 3.0f);
    s->live_options.game_speed = 1.0f;
    s.keys({Key::Up});
    EXPECT_NEAR(s->live_options.game_speed, 1.1f, 1e-6);
    // One step down would be 0.15, held at the lower limit 0.2.
    s->live_options.game_speed = 0.25f;
    s.keys({Key::Down, Key::Down});
    EXPECT_FLOAT_EQ(s->live_options.game_speed, 0.2f);
    // Two, one and two presses: an arrow makes its sound even when the value is already at its
    // limit.
    EXPECT_EQ(s.sounds("ui_move"), 5u);

    // Set to 0 so that the 2 found after leaving was written by the Enter key.
    s->menu_cursor = 0;
    s.keys({Key::Enter, Key::F});  // the key that leaves ends the frame's keys
    EXPECT_EQ(s.screen(), menu::MenuScreen{menu::Main{}});
    EXPECT_EQ(s->menu_cursor, 2u);
    EXPECT_EQ(s->live_options.fog, !fog);
}

TEST(OptionsKeys, ApmFieldTakesTopRowDigitsUpToThreeAndEnterStores) {
    Screen s(menu::OptionsTab::Game);
    s->live_options.apm_threshold = 60;
    s.click(1800, 660);
    ASSERT_EQ(s->apm_input, std::optional<std::string>{"60"});
    EXPECT_EQ(s.sounds("ui_click"), 1u);
    // One Backspace more than there are digits: on an empty text it does nothing. The field then
    // holds an empty string, which still means editing; no value at all means that it is closed.
    s.keys({Key::Backspace, Key::Backspace, Key::Backspace});
    EXPECT_EQ(s->apm_input, std::optional<std::string>{""});
    s.keys({Key::NumPad5, Key::A, Key::F});
    EXPECT_EQ(s->apm_input, std::optional<std::string>{""});
    // The fourth digit is dropped and does not push out the first, so the text stays 123.
    s.keys({Key::Key1, Key::Key2, Key::Key3, Key::Key4});
    EXPECT_EQ(s->apm_input, std::optional<std::string>{"123"});
    // While the field is edited Enter goes to it, which is why the options screen is still there
    // below.
    s.keys({Key::Enter});
    EXPECT_FALSE(s->apm_input);
    EXPECT_FLOAT_EQ(s->live_options.apm_threshold, 123);
    EXPECT_EQ(s.screen(), menu::MenuScreen{menu::Options{menu::OptionsTab::Game}});

    // Escape ends editing without a change; an empty text committed leaves the threshold.
    s.click(1800, 660);
    // The text opens as 123 and is full, so the 9 is refused; Escape then closes the field and the
    // threshold stays as it was.
    s.keys({Key::Key9, Key::Escape});
    EXPECT_FALSE(s->apm_input);
    EXPECT_FLOAT_EQ(s->live_options.apm_threshold, 123);
    s.click(1800, 660);
    // Space commits just as Enter does, here with an empty text.
    s.keys({Key::Backspace, Key::Backspace, Key::Backspace, Key::Space});
    EXPECT_FALSE(s->apm_input);
    EXPECT_FLOAT_EQ(s->live_options.apm_threshold, 123);
    EXPECT_EQ(s.screen(), menu::MenuScreen{menu::Options{menu::OptionsTab::Game}});
}

// ---- in a match ----

App match_app() {
    App app = testing_app::bare_app();
    // No menu is up, as during play; options_from_game, which the tests set, is what puts the
    // options over the match.
    app.menu_shown = false;
    app.game_rect = {0, 0, 1280, 720};
    // Set by hand because no frame is drawn here to work it out. Window pixels are half the
    // reference units, as in Screen.
    app.menu_geometry = menu::frame_geometry(1280, 720);
    return app;
}

TEST(OptionsInMatch, LeavingEndsTheOptionsClosesTheDialogAndResumes) {
    App app = match_app();
    // The state of a paused match whose options were opened from the game menu: the flag, the
    // screen, the dialog and the pause all have to be undone by one press.
    app.options_from_game = true;
    app.menu_screen = menu::Options{menu::OptionsTab::Sound};
    app.open_dialog = menu::GameDialog::GameMenu;
    app.paused = true;
    FakeWindow w;
    // Reference (1700, 1250), inside the Ok box.
    w.mouse = {850.0f, 625.0f};  // over Ok
    w.left(true);
    app.dispatch_input(w);
    // The frame that left the screen hands back to the game at once.
    EXPECT_FALSE(app.options_from_game);
    EXPECT_EQ(app.menu_screen, menu::MenuScreen{menu::Main{}});
    EXPECT_FALSE(app.open_dialog);
    EXPECT_FALSE(app.paused);
}

TEST(OptionsInMatch, TheGameKeyPausesASinglePlayerMatchButNotALanOne) {
    for (const bool lan : {false, true}) {
        testing_app::InputScene s({}, lan);
        // Alt and O open the options on the Speed tab in both kinds of match; the pause is the one
        // thing that differs.
        s.frame(testing_app::keys({Key::O}, {.alt = true}));
        EXPECT_TRUE(s->options_from_game) << lan;
        EXPECT_EQ(s->menu_screen, menu::MenuScreen{menu::Options{menu::OptionsTab::Speed}}) << lan;
        EXPECT_EQ(s->paused, !lan) << lan;
    }
}

TEST(OptionsInMatch, TheResetPromptWorksOverTheMatch) {
    App app = match_app();
    app.options_from_game = true;
    app.menu_screen = menu::Options{menu::OptionsTab::Sound};
    // Away from its default of 0.25, so the last check shows that the restore took place.
    app.live_options.music_volume = 0.9f;
    FakeWindow w;
    w.mouse = {300.0f, 625.0f};  // Restore to Default
    w.left(true);
    app.dispatch_input(w);
    ASSERT_TRUE(app.options_reset_prompt);
    // The button has to come up first: the press that opened the prompt must not also count as a
    // press on one of its buttons.
    w.left(false);
    app.dispatch_input(w);
    // Doubled this is reference (1120, 840), inside the box that runs from 996 to 1356 and from
    // 813 to 879.
    w.mouse = {560.0f, 420.0f};  // Continue at (996, 813, 360 x 66)
    w.left(true);
    app.dispatch_input(w);
    EXPECT_FALSE(app.options_reset_prompt);
    EXPECT_FLOAT_EQ(app.live_options.music_volume, 0.25f);
    // Continue closes the prompt alone; the options stay open over the match.
    EXPECT_TRUE(app.options_from_game);
}

}  // namespace
}  // namespace qm_view

// Menu walks: the walk log's state text per screen and flow, the step matcher and number readers,
// each step's frames and fixtures, the frame images and sounds column, and whole walks with their
// outputs and failures.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app.hpp"
#include "core/files.hpp"
#include "fixtures/temp_dir.hpp"
#include "menu.hpp"
#include "menu_walk.hpp"
#include "retail_discovery.hpp"
#include "test_app.hpp"

namespace qm_view {
namespace {

namespace fs = std::filesystem;
namespace mw = menu_walk;
namespace menu = vornakel::menu;
using panewick::Key;
using testing_app::TestApp;
using vornakel::Env;
using vornakel::Framebuffer;

// Gives the file's bytes as text. A failed read becomes the visible text <missing>, so a
// comparison against it fails with a readable message instead of dereferencing an empty optional.
std::string read_text(const fs::path& path) {
    const auto bytes = vornakel::read_file(path);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<missing>");
}

// substr clamps the length to what s holds, so a text shorter than the prefix compares unequal and
// does not throw.
bool starts_with(const std::string& s, std::string_view p) { return s.substr(0, p.size()) == p; }

// ---- state text ----

constexpr std::string_view DEFAULT_FLAGS = "1111111001111000011111100101";

// These screens add no state of their own while the menus are up, so the log's last column is
// expected to be empty for them. The screen's name is streamed to tell which loop pass failed.
TEST(WalkState, MainAndTheOtherBareScreensAreEmptyInTheMenus) {
    TestApp t;
    for (const menu::MenuScreen s : {menu::MenuScreen{menu::Main{}}, menu::MenuScreen{menu::GameType{}},
                                     menu::MenuScreen{menu::Credits{}}, menu::MenuScreen{menu::Intro{}}}) {
        t->menu_screen = s;
        EXPECT_EQ(mw::state_text(t.app()), "") << menu::to_string(s);
    }
}

TEST(WalkState, OptionsShowTabDropSettingsAndTwentyEightFlags) {
    TestApp t;
    // Resets the options so that the speeds, volumes and flags expected below are the defaults of
    // the options type, whatever the test App set up.
    t->live_options = {};
    t->menu_screen = menu::Options{};
    EXPECT_EQ(mw::state_text(t.app()),
              "tab=Speed drop=None display=1 language=0 speed=1.00 key=0.50 mouse=0.50 sens=0.50 music=0.25 "
              "sfx=0.50 flags=" + std::string(DEFAULT_FLAGS));
    // Each flag digit is its own field: flip the ends and the choice digits.
    t->menu_screen = menu::Options{menu::OptionsTab::Video};
    t->options_drop = menu::OptionsDrop::Language;
    t->display_mode = 2;
    t->locale_index = 4;
    t->live_options.game_speed = 1.5f;
    t->live_options.video_fps_cap = false;
    t->live_options.hardware_cursor = false;
    t->live_options.portraits = 2;
    t->live_options.minimap_position = 1;
    const std::string text = mw::state_text(t.app());
    EXPECT_TRUE(starts_with(text, "tab=Video drop=Some(Language) display=2 language=4 speed=1.50 ")) << text;
    // Compared with DEFAULT_FLAGS, four digits change: the first and the last go from 1 to 0, and
    // the 15th and 16th from 0 to 1. A choice value of 2 still prints as the digits 0 and 1, so
    // the row stays 28 characters long. Cutting from "flags=" to the end also proves that nothing
    // follows the flags.
    EXPECT_EQ(text.substr(text.find("flags=")), "flags=0111111001111011011111100100");
}

TEST(WalkState, HotkeysRegistryLobbyAndMission) {
    TestApp t;
    t->menu_screen = menu::Hotkeys{menu::HotkeyRace::Vare};
    EXPECT_EQ(mw::state_text(t.app()), "race=Vare sel=None action=None key=None reset=false error=false");
    t->hotkey_bindings.assign(4, std::nullopt);
    // Of the four table slots just made, index 2 is the one with a binding. The captured action is
    // an index into this table: 2 prints the bound character, 3 finds an empty slot, and 9 must be
    // range-checked before the table is read. The 7 stored beside the character does not show in
    // the state text.
    t->hotkey_bindings[2] = vornakel::KeyBind{U'M', 7};
    t->hotkey_selected_unit = 12;
    t->hotkey_capture = 2;
    t->hotkey_restore_prompt = true;
    EXPECT_EQ(mw::state_text(t.app()), "race=Vare sel=Some(12) action=Some(2) key=Some('M') reset=true error=false");
    t->hotkey_capture = 3;  // no binding
    EXPECT_NE(mw::state_text(t.app()).find("action=Some(3) key=None"), std::string::npos);
    t->hotkey_capture = 9;  // beyond the table
    EXPECT_NE(mw::state_text(t.app()).find("action=Some(9) key=None"), std::string::npos);

    t->profiles = {};
    ASSERT_TRUE(t->profiles.create("Ada", 1).has_value());
    ASSERT_TRUE(t->profiles.create("Bo", 2).has_value());
    // The selection counts from zero, so 1 is the second profile, Bo. It stays in force for the
    // mission text further down, which names the same profile and reads its progress.
    t->profiles.selected = 1;
    t->menu_cursor = 1;
    t->menu_screen = menu::Registry{};
    EXPECT_EQ(mw::state_text(t.app()), "ids=[\"Ada\", \"Bo\"] sel=1 active=Bo");

    t->menu_screen = menu::Lobby{};
    // Clears all slots to Random first, so the two set below are the ones that differ. Slots 1 and
    // 7 show that the list keeps slot order and reaches its eighth and last entry.
    t->lobby_choices = {};
    t->lobby_choices[1] = CustomRace::Vare;
    t->lobby_choices[7] = CustomRace::Computer;
    EXPECT_EQ(mw::state_text(t.app()),
              "races=[Random, Vare, Random, Random, Random, Random, Random, Computer]");

    t->menu_screen = menu::Mission{2};
    t->mission_list.count = 9;
    t->mission_list.cursor = 3;
    t->mission_list.top = 1;
    // Changes the first episode's entry of the selected profile, which is why the expected list
    // starts with 5 while the other five numbers keep their starting values.
    t->profiles.profiles[1].progress.next[0] = 5;
    t->game_result = true;
    EXPECT_EQ(mw::state_text(t.app()),
              "episode=2 len=9 sel=3 top=1 profile=Bo next=[5, 12, 22, 32, 40, 49] result=Some(true)");
    // With no profiles left the text falls back to the name Player and a fresh progress list,
    // whose first entry is 1 again. The selection made earlier must not be used to index the
    // emptied list.
    t->profiles = {};
    t->game_result.reset();
    EXPECT_EQ(mw::state_text(t.app()),
              "episode=2 len=9 sel=3 top=1 profile=Player next=[1, 12, 22, 32, 40, 49] result=None");
}

TEST(WalkState, MultiplayerScreensWithoutANetworkSayNoneAndLanLeavesItEmpty) {
    TestApp t;
    // The four multiplayer screens share one text layout, so the same fragments are checked on
    // each. The parts between them, such as the full colour and team lists, are left unchecked
    // here.
    for (const menu::MenuScreen s : {menu::MenuScreen{menu::Connection{}}, menu::MenuScreen{menu::Games{}},
                                     menu::MenuScreen{menu::MpCreate{}}, menu::MenuScreen{menu::MpLobby{}}}) {
        t->menu_screen = s;
        const std::string text = mw::state_text(t.app());
        EXPECT_TRUE(starts_with(text, "colors=[")) << text;
        EXPECT_NE(text.find(" lobby_colors=[] net=none defeated="), std::string::npos) << text;
        EXPECT_NE(text.find(" in_game=false tick=0 lobby_game=false local=0 computers=0 ais=0 teams=["),
                  std::string::npos)
            << text;
        EXPECT_TRUE(text.ends_with(" countdown=false result=None")) << text;
    }
    // The defeated column has one character per player in index order: a dot for a player still
    // in, D for a beaten one. Player 1 beaten therefore gives ".D" at the start. In the colour
    // list a player without a colour prints as -1.
    t->world.players[1].defeated = true;
    t->world.players[0].colour = 5;
    t->menu_screen = menu::Games{};
    const std::string text = mw::state_text(t.app());
    EXPECT_TRUE(starts_with(text, "colors=[5, -1")) << text;
    EXPECT_NE(text.find("defeated=.D"), std::string::npos) << text;

    // The LAN screen has its own layout, and its empty fields keep their label with nothing after
    // the equals sign, as in "lobby= net= map=".
    t->menu_screen = menu::Lan{};
    t->lan_ui.status = "Scanning";
    EXPECT_EQ(mw::state_text(t.app()), "lan_sel=0 entries=0 lobby= net= map= status=Scanning");
}

TEST(WalkState, TheFlowPartOutsideTheMenus) {
    TestApp t;
    t->menu_screen = menu::Main{};
    // Hiding the menus adds the flow part. The Main screen contributes no text, so the flow part
    // stands alone until a screen with its own state is set.
    t->menu_shown = false;
    t->map_index = 3;  // outside the (empty) map list
    EXPECT_EQ(mw::state_text(t.app()), "flow=game map=- result=None next=- dialog=false tab=0");
    t->maps.push_back(MapEntry{"/m/a.chk", "Alpha", std::nullopt, 2});
    // Both the current and the next map now point at the one entry, so each prints its title.
    // Before this, the index outside the list and the unset next map both printed a dash.
    t->map_index = 0;
    t->next_map = 0;
    t->game_result = false;
    t->result_panel = true;
    t->score_tab = 2;
    EXPECT_EQ(mw::state_text(t.app()), "flow=game map=Alpha result=Some(false) next=Alpha dialog=true tab=2");
    // The screen part comes first when it has anything.
    t->menu_screen = menu::Lobby{};
    EXPECT_TRUE(starts_with(mw::state_text(t.app()), "races=[Random")) << mw::state_text(t.app());
    t->menu_screen = menu::Main{};

    t->intro_playing = true;
    t->intro_playlist = {"a", "b", "c"};
    // The clip list starts at the clip now playing, so index 1 of a, b, c leaves "b+c". The
    // pending map is the one to load when the intro ends, shown by its title.
    t->intro_index = 1;
    t->intro_map = 0;
    EXPECT_EQ(mw::state_text(t.app()), "flow=intro clips=b+c pending=Alpha");
    t->intro_playing = false;

    // No pages are loaded yet, so the page count is 0 and the first line is an empty quoted
    // string. The text must not read a first page that is not there.
    t->briefing_shown = true;
    EXPECT_EQ(mw::state_text(t.app()), "flow=briefing map=Alpha pages=0 first=\"\"");
    t->briefing_pages.resize(1);
    // The first line shown is the first one that is not blank, trimmed at both ends and with its
    // quotes escaped. Here two blank lines are skipped and "next" is left out.
    t->briefing_pages[0].text = "\n  \n  Hello \"you\"  \nnext";
    EXPECT_EQ(mw::state_text(t.app()), "flow=briefing map=Alpha pages=1 first=\"Hello \\\"you\\\"\"");

    t->ready_room = BriefingRun{};
    // A fixed phase stands in for the running clock, so t=777 does not depend on when the ready
    // room began.
    t->briefing_phase = 777;
    t->ready_room->portrait_slots[1] = {true, 40};
    t->ready_room->speaking = BriefingRun::Speaking{1, 900};
    // The spoken line is trimmed and then cut to 24 characters, which ends it at "spee". The
    // objectives take the first line that is not blank. The value 2 for the objectives picks the
    // second string of this list, so that number counts from one.
    t->scenario.strings = {"  A very long line of speech that goes on ", "\n Win the map \nmore"};
    t->ready_room->transmission = BriefingRun::Shown{0, 1, 100};
    t->ready_room->objectives = 2;
    EXPECT_EQ(mw::state_text(t.app()),
              "flow=ready map=Alpha t=777 portraits=[None, Some(40), None, None] speaking=Some(1) "
              "line=\"A very long line of spee\" objectives=\"Win the map\" finished=true");
    // Ready-room state outside a briefing is the game's flow.
    t->briefing_shown = false;
    EXPECT_TRUE(starts_with(mw::state_text(t.app()), "flow=game map=Alpha")) << mw::state_text(t.app());
}

// The lead-in is 1050 ms. After 1000 ms the clock still reads 0; after 2300 ms it reads 2300 -
// 1050 = 1250. A start in the future must clamp to 0 and not wrap round as an unsigned number. A
// fixed phase wins over all of this, even with that future start still set.
TEST(WalkState, TheReadyClockIsSinceTheStartLessTheLeadInAtLeastZeroOrTheFixedValue) {
    TestApp t;
    t->ready_room_started = t.clock().now();
    t.clock().advance(std::chrono::milliseconds(1000));
    EXPECT_EQ(mw::ready_clock(t.app()), 0u);
    t.clock().advance(std::chrono::milliseconds(1300));
    EXPECT_EQ(mw::ready_clock(t.app()), 1250u);
    t->ready_room_started = t.clock().now() + std::chrono::seconds(5);  // in the future
    EXPECT_EQ(mw::ready_clock(t.app()), 0u);
    t->briefing_phase = 42;
    EXPECT_EQ(mw::ready_clock(t.app()), 42u);
}

// ---- matcher and numbers ----

TEST(WalkSteps, ExactFormsMustBeWholeAndPrefixFormsTakeTheRest) {
    using K = mw::StepKind;
    // The argument is whatever follows the matched prefix, unparsed, so "key:" and "shot:" still
    // match with an empty argument and the step itself decides what to do with it. A text that
    // does not match gives None and an empty argument. Matching is case-sensitive, and a trailing
    // space is enough to spoil an exact form.
    const struct {
        std::string_view text;
        K kind;
        std::string_view arg;
    } cases[] = {
        {"hold", K::Hold, ""},
        {"holds", K::None, ""},
        {"click", K::Click, ""},
        {"release", K::Release, ""},
        {"fixture:win", K::FixtureWin, ""},
        {"fixture:winner", K::None, ""},
        {"fixture:win ", K::None, ""},
        {"intro:end", K::IntroEnd, ""},
        {"intro:endx", K::None, ""},
        {"key:Escape", K::Key, "Escape"},
        {"key:", K::Key, ""},
        {"move:1:2", K::Move, "1:2"},
        {"wheel:-3", K::Wheel, "-3"},
        {"type:Ab", K::Type, "Ab"},
        {"result:R", K::Result, "R"},
        {"briefing-key:S", K::BriefingKey, "S"},
        {"ready-at:5", K::ReadyAt, "5"},
        {"shot:", K::Shot, ""},
        {"wait:10", K::Wait, "10"},
        {"wait-draw:10", K::WaitDraw, "10"},
        {"fixture:progress:1=2", K::FixtureProgress, "1=2"},
        {"fixture:lan-map:3", K::FixtureLanMap, "3"},
        {"fixture:lan-peer", K::FixtureLanPeer, ""},
        {"fixture:lan-peer:7000", K::FixtureLanPeer, "7000"},
        {"fixture:lan-peerx", K::None, ""},
        {"Key:A", K::None, ""},
        {"", K::None, ""},
    };
    for (const auto& c : cases) {
        const mw::Step s = mw::match_step(c.text);
        EXPECT_EQ(s.kind, c.kind) << c.text;
        EXPECT_EQ(s.arg, c.arg) << c.text;
    }
}

TEST(WalkSteps, NumberReaders) {
    // This is the largest 64-bit value; the refused number ending in 616 is one more and must not
    // wrap to 0. One leading plus is accepted, but a sign without digits, a second sign, spaces
    // and trailing letters make the whole text unreadable.
    EXPECT_EQ(mw::unsigned_number("18446744073709551615"), UINT64_MAX);
    EXPECT_EQ(mw::unsigned_number("+12"), 12u);
    for (const char* bad : {"", "+", "18446744073709551616", "-1", "1x", " 1", "++1", "abc"})
        EXPECT_FALSE(mw::unsigned_number(bad).has_value()) << bad;
    // The optional second argument is an inclusive upper limit: 255 passes and 256 is refused, not
    // clamped.
    EXPECT_EQ(mw::unsigned_number("255", 255), 255u);
    EXPECT_FALSE(mw::unsigned_number("256", 255).has_value());
    EXPECT_EQ(mw::signed_number("-2147483648"), INT32_MIN);
    EXPECT_EQ(mw::signed_number("+7"), 7);
    for (const char* bad : {"", "+", "-", "+-1", "2147483648", "1.5", "x"})
        EXPECT_FALSE(mw::signed_number(bad).has_value()) << bad;
    EXPECT_EQ(mw::move_point("10:-20"), (mw::Point{10, -20}));
    // The text is split at its first colon and each half is read alone, with 0 for a half that is
    // no number. In "10:5:3" the second half is "5:3", so y becomes 0. Without a colon both
    // coordinates are 0, even though "10" is a number.
    EXPECT_EQ(mw::move_point("x:5"), (mw::Point{0, 5}));
    EXPECT_EQ(mw::move_point("10:5:3"), (mw::Point{10, 0}));
    EXPECT_EQ(mw::move_point("10"), (mw::Point{0, 0}));
}

TEST(WalkSteps, DeadlinesSaturate) {
    const Clock::time_point now = Clock::time_point{} + std::chrono::hours(1);
    // Adding such a wait to the time directly would overflow the clock's signed count and could
    // put the deadline in the past. The largest time point is used instead, also when the start is
    // already there.
    EXPECT_EQ(mw::deadline(now, UINT64_MAX), Clock::time_point::max());
    EXPECT_EQ(mw::deadline(Clock::time_point::max(), 1), Clock::time_point::max());
    EXPECT_EQ(mw::deadline(now, 250), now + std::chrono::milliseconds(250));
    EXPECT_EQ(mw::deadline(now, 0), now);
}

TEST(WalkSteps, ImageNamesAndScreenNames) {
    EXPECT_EQ(mw::frame_image_name(0, "Main"), "walk-00-Main.bmp");
    EXPECT_EQ(mw::frame_image_name(9, "Lan"), "walk-09-Lan.bmp");
    // Step numbers are padded to at least two digits and grow beyond that without being cut.
    EXPECT_EQ(mw::frame_image_name(100, "Options"), "walk-100-Options.bmp");
    // The name is that of the screen alone; the tab or episode it carries is left out, so a tab
    // change does not alter the name.
    EXPECT_EQ(mw::screen_name(menu::Options{menu::OptionsTab::Video}), "Options");
    EXPECT_EQ(mw::screen_name(menu::Mission{1}), "Mission");
    EXPECT_EQ(mw::screen_name(menu::Main{}), "Main");
}

TEST(WalkSteps, TheSoundsColumnNeverSlicesPastACutLog) {
    EXPECT_EQ(mw::fresh_sounds(3, 5), 2u);
    EXPECT_EQ(mw::fresh_sounds(5, 5), 0u);
    // 512 entries, one more play: the log drops 256 and holds 257, one of them new.
    EXPECT_EQ(mw::fresh_sounds(512, 257), 1u);
    // A count lower than before means the log dropped its oldest 256 entries. Of the 400 known
    // ones 144 are left, so 300 - 144 = 156 are new.
    EXPECT_EQ(mw::fresh_sounds(400, 300), 156u);
    // Here the arithmetic would go far below zero. The result must stay within the 3 entries that
    // exist, since it is used to take that many from the end of the log.
    EXPECT_LE(mw::fresh_sounds(10000, 3), 3u);
}

// ---- the walk ----

// A walk on a test App with its clock: sleeps move the clock, frames are recorded.
struct WalkScene {
    // Member order matters: the walk is built from the App, folder, picture and streams above it,
    // so it has to be declared after them and is destroyed before them.
    TestApp t;
    vornakel::fixtures::TempDir dir;
    Framebuffer fb{64, 48};
    std::ostringstream out, err;
    std::vector<MenuInput> inputs;
    bool pass_input = false;
    mw::Walk walk;
    // The sleep function moves the test clock by the time asked for, so waits finish at once in
    // real time yet still reach their deadlines. It and the input function capture this, so a
    // scene has to stay where it was built.
    explicit WalkScene(bool fps = false, bool pass = false)
        : pass_input(pass),
          walk(t.app(), fb, dir.path() / "out", out, err, fps, [this](std::chrono::milliseconds ms) {
              t.clock().advance(ms);
          }) {
        // Input is recorded and reaches the App only when pass was asked for. Otherwise a step
        // such as key:Escape cannot change the screen, and the tests set menu_screen themselves.
        // This is set before start() so that no frame can go past the record.
        walk.input = [this](const MenuInput& in) {
            inputs.push_back(in);
            if (pass_input)
                t->handle_menu_input(in);
        };
        walk.start();
    }
    fs::path out_dir() const { return dir.path() / "out"; }
};

TEST(WalkRun, TypeDeliversOneCallPerKeptCharacterWithShiftForCapitals) {
    WalkScene s;
    // The minus sign has no key here and is dropped, which leaves A, b, space and 1. Each kept
    // character gets its own input call, so repeated letters would not merge into one key press.
    s.walk.step(0, "type:Ab -1");
    ASSERT_EQ(s.inputs.size(), 5u);  // four characters, then the common frame
    const std::pair<Key, bool> want[] = {{Key::A, true}, {Key::B, false}, {Key::Space, false}, {Key::Key1, false}};
    for (std::size_t i = 0; i < 4; ++i) {
        ASSERT_EQ(s.inputs[i].keys.size(), 1u);
        EXPECT_EQ(s.inputs[i].keys[0], want[i].first) << i;
        EXPECT_EQ(s.inputs[i].shift_down, want[i].second) << i;
        EXPECT_FALSE(s.inputs[i].left_down);
    }
    // The frame that ends the step carries no keys, so the last typed character is not delivered
    // twice.
    EXPECT_TRUE(s.inputs[4].keys.empty());
}

TEST(WalkRun, HoldMoveReleaseAndClickAndKeys) {
    WalkScene s;
    // Script positions are window positions. The frame offset is taken off before the input is
    // delivered, so the move to 100:50 arrives as 100, 50 - 12 = 38.
    s.t->frame_offset = {0, 12};
    s.walk.step(0, "click");
    s.walk.step(1, "hold");
    s.walk.step(2, "move:100:50");
    s.walk.step(3, "release");
    s.walk.step(4, "key:Escape");
    s.walk.step(5, "wheel:-2");
    s.walk.step(6, "key:nothing");
    // Each of these seven steps delivers exactly one input, so an index below is also a step
    // number. The button stays down from hold until release, the pointer is empty until the first
    // move and is then kept, and an unknown key name still arrives, as Key::Unknown.
    ASSERT_EQ(s.inputs.size(), 7u);
    EXPECT_TRUE(s.inputs[0].left_down);
    EXPECT_FALSE(s.inputs[0].pointer.has_value());
    EXPECT_TRUE(s.inputs[1].left_down);
    EXPECT_TRUE(s.inputs[2].left_down);
    EXPECT_EQ(s.inputs[2].pointer, (mw::Point{100, 38}));
    EXPECT_FALSE(s.inputs[3].left_down);
    EXPECT_EQ(s.inputs[4].keys, std::vector<Key>{Key::Escape});
    EXPECT_EQ(s.inputs[4].pointer, (mw::Point{100, 38}));
    EXPECT_EQ(s.inputs[5].wheel, -2);
    EXPECT_EQ(s.inputs[6].keys, std::vector<Key>{Key::Unknown});
}

TEST(WalkRun, WaitsFollowTheClockAndReadyAtFixesOrClearsTheClock) {
    WalkScene s;
    const Clock::time_point t0 = s.t.clock().now();
    s.walk.step(0, "wait:letters");
    // An unreadable wait is no wait at all, and the frame every step ends with does not move the
    // clock either.
    EXPECT_EQ(s.t.clock().now(), t0);
    s.walk.step(1, "wait:+35");
    EXPECT_EQ(s.t.clock().now(), t0 + std::chrono::milliseconds(40));  // four 10 ms passes
    s.walk.step(2, "ready-at:1500");
    EXPECT_EQ(s.t->briefing_phase, 1500u);
    // An unreadable time is not ignored: it removes the fixed value set by the step before, so the
    // ready clock runs from its start again.
    s.walk.step(3, "ready-at:soon");
    EXPECT_FALSE(s.t->briefing_phase.has_value());
}

TEST(WalkRun, WaitDrawPrintsItsTimingLineOnlyWithVkFps) {
    for (const bool fps : {false, true}) {
        WalkScene s(fps);
        const std::size_t before = s.inputs.size();
        // Twelve frames would reach 192 ms, which is short of 200, so a thirteenth is drawn. The
        // count is the same with and without the timing line, as that setting affects the report
        // alone.
        s.walk.step(0, "wait-draw:200");
        // 13 frames of 16 ms reach 208 ms, plus the common frame.
        EXPECT_EQ(s.inputs.size() - before, 14u);
        const std::string err = s.err.str();
        if (fps)
            EXPECT_EQ(err, "draw Main: 13 frames, mean 0.0 ms, worst 0.0 ms\n");
        else
            EXPECT_EQ(err, "");
    }
}

TEST(WalkRun, ProgressFixtureSetsTheSelectedProfilesSlot) {
    WalkScene s;
    s.t->profiles = {};
    // With an empty profile list there is no slot to write, and the step must pass without
    // touching one.
    s.walk.step(0, "fixture:progress:+2=+12");  // no profile: nothing
    ASSERT_TRUE(s.t->profiles.create("Ada", 1).has_value());
    ASSERT_TRUE(s.t->profiles.create("Bo", 1).has_value());
    s.t->profiles.selected = 7;  // invalid: the first profile
    const auto before = s.t->profiles.profiles;
    // Each of these breaks one rule: the episode number must be 1 to 6, the equals sign and a
    // value must be there, and the value must not exceed 65535. The comparison that follows covers
    // all profiles, so a write to the wrong one would show too.
    for (const char* step : {"fixture:progress:0=5", "fixture:progress:7=5", "fixture:progress:2=",
                             "fixture:progress:2", "fixture:progress:2=65536", "fixture:progress:256=1"})
        s.walk.step(1, step);
    EXPECT_EQ(s.t->profiles.profiles, before);
    s.walk.step(2, "fixture:progress:+2=+12");
    // Episodes count from one in the script and from zero in the list, so 2 lands in next[1].
    EXPECT_EQ(s.t->profiles.profiles[0].progress.next[1], 12);
    s.t->profiles.selected = 1;
    s.walk.step(3, "fixture:progress:6=65535");
    EXPECT_EQ(s.t->profiles.profiles[1].progress.next[5], 65535);
}

TEST(WalkRun, LanMapLooksForTheTaggedMeleeMapWithEnoughPlayers) {
    WalkScene s;
    s.t->maps = {MapEntry{"/m/c.chk", "(2) Campaign", std::nullopt, 2}, MapEntry{"/m/a.chk", "(2) Small", std::nullopt, 1},
                 MapEntry{"/m/b.chk", "(2) Duel", std::nullopt, 2}, MapEntry{"/m/d.chk", "(4) Four", std::nullopt, 4}};
    // The search begins at index 1, so the first entry is passed over although it has two players.
    // An unreadable number counts as 2; "(2) Small" offers a single player, which leaves index 2
    // as the first fit.
    s.t->melee_start = 1;
    s.walk.step(0, "fixture:lan-map:letters");
    EXPECT_EQ(s.t->lan_ui.map_index, 2u);
    s.walk.step(1, "fixture:lan-map:4");
    EXPECT_EQ(s.t->lan_ui.map_index, 3u);
    s.walk.step(2, "fixture:lan-map:8");  // none: the selection stays
    EXPECT_EQ(s.t->lan_ui.map_index, 3u);
}

TEST(WalkRun, LanPeersAreAddedLocallyWithTheMapHash) {
    WalkScene s;
    // The map is a real file with known bytes, because the peer's hash is computed from the file's
    // contents and compared below with a hash of the same nine bytes.
    s.t->maps = {MapEntry{s.dir.write("m.chk", "map bytes"), "(2) M", std::nullopt, 2}};
    s.t->lan_ui.map_index = 0;
    s.walk.step(0, "fixture:lan-peer");
    s.walk.step(1, "fixture:lan-peer:bad");
    s.walk.step(2, "fixture:lan-peer:+7000");
    // This refers to the App's own list, not a copy, so the check at the end of the test sees the
    // fourth peer as well.
    const auto& found = s.t->lan_ui.found;
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].second.title, "Peer1");
    EXPECT_EQ(found[1].second.title, "Peer2");
    EXPECT_EQ(found[0].second.port, 6112);
    EXPECT_EQ(found[1].second.port, 6112);
    EXPECT_EQ(found[2].second.port, 7000);
    // The sender address is the same for all three, also for the one announcing port 7000: the
    // port in the script goes into the announcement alone. A missing or unreadable port becomes
    // 6112.
    for (const auto& [addr, a] : found) {
        EXPECT_EQ(addr.to_string(), "127.0.0.1:6112");
        EXPECT_EQ(a.map_hash, vornakel::sha256(vornakel::ByteSpan(reinterpret_cast<const std::uint8_t*>("map bytes"), 9)));
        EXPECT_EQ(a.players, 1);
        EXPECT_FALSE(a.starting);
        EXPECT_EQ(a.speed, 6);
    }
    // Index 5 lies beyond the single map. The peer is still added, but with an empty digest in
    // place of a file's hash.
    s.t->lan_ui.map_index = 5;
    s.walk.step(3, "fixture:lan-peer");
    EXPECT_EQ(found.back().second.map_hash, vornakel::Sha256Digest{});
}

TEST(WalkRun, ImagesOnAScreenChangeAndOnEveryLanOrHotkeysStepAndTheMagicMove) {
    WalkScene s;
    s.walk.step(0, "");
    s.walk.step(1, "click");
    // The screen is still Main, and the click before it wrote no image. This one position asks for
    // an image by itself, which is where walk-02-Main.bmp comes from.
    s.walk.step(2, "move:1122:1039");
    s.t->menu_screen = menu::Lan{};
    s.walk.step(3, "");
    s.walk.step(4, "");
    s.t->menu_screen = menu::Hotkeys{};
    s.walk.step(5, "");
    s.walk.step(6, "");
    s.t->menu_screen = menu::Options{};
    s.walk.step(7, "");
    s.walk.step(8, "");
    s.walk.step(100, "");
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(s.out_dir()))
        if (e.path().extension() == ".bmp")
            files.push_back(e.path().filename().string());
    // Directory iteration has no set order, so the names are sorted before they are compared.
    // Steps 1, 8 and 100 are absent because the screen had not changed.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"walk-00-Main.bmp", "walk-02-Main.bmp", "walk-03-Lan.bmp",
                                               "walk-04-Lan.bmp", "walk-05-Hotkeys.bmp", "walk-06-Hotkeys.bmp",
                                               "walk-07-Options.bmp"}));
    s.t->menu_screen = menu::Lan{};
    s.walk.step(100, "");
    EXPECT_TRUE(fs::exists(s.out_dir() / "walk-100-Lan.bmp"));
}

TEST(WalkRun, WinShowsTheResultAtOnce) {
    WalkScene s;
    s.t->menu_shown = true;
    s.walk.step(0, "fixture:win");
    EXPECT_FALSE(s.t->menu_shown);
    EXPECT_FALSE(s.t->briefing_shown);
    // Every slot except the local player's is marked as beaten, whether or not it was in use.
    for (std::size_t i = 0; i < s.t->world.players.size(); ++i)
        EXPECT_EQ(s.t->world.players[i].defeated, i != s.t->local_player) << i;
    EXPECT_EQ(s.t->game_result, true);
    EXPECT_EQ(s.t->result_countdown, 0u);
}

TEST(WalkRun, IntroEndLoadsThePendingMapElseGoesToTheMenusWithTheTitleMusic) {
    {
        WalkScene s;
        s.t->intro_playing = true;
        s.t->menu_shown = false;
        s.t->intro_playlist = {"a"};
        s.walk.step(0, "intro:end");
        EXPECT_FALSE(s.t->intro_playing);
        EXPECT_TRUE(s.t->intro_playlist.empty());
        EXPECT_TRUE(s.t->menu_shown);
        EXPECT_NE(std::find(s.t.calls().begin(), s.t.calls().end(), "play_music title"), s.t.calls().end())
            << ::testing::PrintToString(s.t.calls());
    }
    {
        WalkScene s;
        s.t->intro_playing = true;
        s.t->menu_shown = false;
        s.t->intro_map = 0;  // outside the empty list: load_map reports it and loads nothing
        // The generation tells whether a match was loaded. It must stay as it was here, while the
        // pending map is used up all the same and the menus stay hidden, unlike in the case
        // without a pending map.
        const std::uint64_t generation = s.t->match_generation;
        s.walk.step(0, "intro:end");
        EXPECT_FALSE(s.t->intro_map.has_value());
        EXPECT_FALSE(s.t->menu_shown);
        EXPECT_EQ(s.t->match_generation, generation);
    }
}

TEST(WalkRun, ShotsWriteTheirImageAndReportTheSlideAndBadNamesAreRefused) {
    WalkScene s;
    s.walk.step(0, "shot:x");
    EXPECT_TRUE(fs::exists(s.out_dir() / "shot-x.bmp"));
    s.walk.step(1, "shot:");
    EXPECT_TRUE(fs::exists(s.out_dir() / "shot-.bmp"));
    s.walk.step(2, "shot:../y");
    // The length is given because the text holds a zero byte; built from the bare literal, the
    // view would end at "shot:a" and be a valid name.
    s.walk.step(3, std::string_view("shot:a\0b", 8));
    EXPECT_FALSE(fs::exists(s.dir.path() / "y.bmp"));
    EXPECT_FALSE(fs::exists(s.out_dir() / "shot-..") );
    const std::string err = s.err.str();
    // An empty name is allowed and is reported with nothing between "shot " and the colon. The
    // zero byte in the refused name is escaped in its message, so it stays readable.
    EXPECT_TRUE(starts_with(err, "shot x: settled\nshot : settled\n")) << err;
    EXPECT_NE(err.find("menu script: bad file name \"../y\"\n"), std::string::npos) << err;
    EXPECT_NE(err.find("menu script: bad file name \"a\\u{0}b\"\n"), std::string::npos) << err;
    // One refused name is enough to turn the walk's status to 1, although the other shots were
    // written.
    EXPECT_EQ(s.walk.finish(), 1);
}

TEST(WalkRun, TheLogRowsCarryScreenSoundsAndState) {
    WalkScene s;
    s.t->play("ui_move");  // after the start: counted with the first step
    s.t->play("ui_click");
    s.walk.step(0, "");
    s.walk.step(1, "");
    s.t->menu_screen = menu::Options{};
    s.walk.step(2, "x");
    const std::string log = s.walk.log();
    // Sounds are joined with a plus and belong to the step in which they are first seen, so the
    // second row's column is empty. The unknown action x is logged like any other and still gets
    // its screen and state.
    EXPECT_TRUE(starts_with(log, "step\taction\tscreen\tsounds\tstate\n0\t\tMain\tui_move+ui_click\t\n1\t\tMain\t\t\n2\tx\tOptions\t"))
        << log;
    EXPECT_NE(log.find("\ttab=Speed drop=None"), std::string::npos) << log;
}

TEST(WalkRun, UnwritableOutputsAreReportedTheWalkGoesOnAndTheStatusIsOne) {
    TestApp t;
    vornakel::fixtures::TempDir dir;
    // A path below a plain file cannot be created, even by a user with full rights, so each write
    // fails in the same way wherever the test runs.
    const fs::path blocker = dir.write("file", "x");  // a file where the folder should be
    Framebuffer fb{32, 24};
    std::ostringstream out, err;
    const int status = mw::run(t.app(), fb, "click,shot:s", Env::from({{"VK_WALK_DIR", (blocker / "out").string()}}),
                               out, err, [&](std::chrono::milliseconds ms) { t.clock().advance(ms); });
    EXPECT_EQ(status, 1);
    const std::string e = err.str();
    EXPECT_NE(e.find("sounds.tsv write failed: "), std::string::npos) << e;
    EXPECT_NE(e.find("walk.tsv write failed: "), std::string::npos) << e;
    EXPECT_NE(e.find("walk-00-Main.bmp write failed: "), std::string::npos) << e;
    EXPECT_NE(e.find("shot-s.bmp write failed: "), std::string::npos) << e;
    // The shot's report does not depend on its image having been written, and the log is still
    // printed in full.
    EXPECT_NE(e.find("shot s: settled\n"), std::string::npos) << e;
    const std::string printed = out.str();
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 3);  // header and two rows
}

TEST(WalkRun, AWholeWalkWritesItsFilesAndPrintsTheLog) {
    TestApp t;
    vornakel::fixtures::TempDir dir;
    Framebuffer fb{64, 48};
    std::ostringstream out, err;
    // Neither folder exists yet, so the walk has to create the parent as well as the folder
    // itself.
    const fs::path walk_dir = dir.path() / "a" / "b";
    const int status = mw::run(t.app(), fb, "move:100:50,click,key:Escape,shot:x",
                               Env::from({{"VK_WALK_DIR", walk_dir.string()}}), out, err,
                               [&](std::chrono::milliseconds ms) { t.clock().advance(ms); });
    EXPECT_EQ(status, 0) << err.str();
    // The printed log and the file have to match byte for byte; the counts that follow need to
    // look at one of them only.
    EXPECT_EQ(out.str(), read_text(walk_dir / "walk.tsv"));
    const std::string printed = out.str();
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 5);
    EXPECT_TRUE(starts_with(out.str(), "step\taction\tscreen\tsounds\tstate\n0\tmove:100:50\tMain\t"));
    const std::string sounds = read_text(walk_dir / "sounds.tsv");
    // The sound table lists its cues whether or not any samples were loaded for them; here each
    // has 0.
    EXPECT_TRUE(starts_with(sounds, "cue\tloaded_samples\nui_move\t0\nui_click\t0\nui_swish\t0\nui_swish_out\t0\n"))
        << sounds;
    EXPECT_TRUE(fs::exists(walk_dir / "walk-00-Main.bmp"));
    EXPECT_TRUE(fs::exists(walk_dir / "shot-x.bmp"));
    // The struct keyword is needed because stat is also the name of the function called below.
    struct stat st {};
    // Looks at the parent folder, as the restricted mode has to hold for the folders made on the
    // way too. The mask 0077 picks out the rights of the group and of others.
    ASSERT_EQ(::stat(walk_dir.parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0077, 0u);  // made for the player alone
    // No file under the temporary name may be left beside the finished log.
    EXPECT_FALSE(fs::exists(walk_dir / "walk.tsv.tmp"));
}

TEST(WalkRun, TheOutputFolderIsTheWalkFolderElseBelowTheDataRoot) {
    vornakel::fixtures::TempDir t;
    TestApp app;
    Framebuffer fb{16, 12};
    std::ostringstream out, err;
    // VK_WALK_DIR is left out on purpose, so the folder is derived from the data root. An empty
    // script still succeeds and writes its log. The sleep function does nothing here, which suits
    // a script with no waits: a wait would not reach its deadline.
    const Env env = Env::from({{"VORNAKEL_SAVES", t.path().string()}});
    EXPECT_EQ(mw::run(app.app(), fb, "", env, out, err, [](std::chrono::milliseconds) {}), 0) << err.str();
    EXPECT_TRUE(fs::exists(t.path() / "script-output" / "walk" / "walk.tsv"));
}

}  // namespace
}  // namespace qm_view

// The run after the App stands: the first frame and its layout, the choice of run, the script
// files, the screenshot's set-ups, benchmark, calibration and output, and the camera override.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app_fixture.hpp"
#include "commands_fixture.hpp"
#include "fixtures/world_builder.hpp"
#include "core/files.hpp"
#include "fixtures/temp_dir.hpp"
#include "headless.hpp"

namespace qm_view {
namespace {

namespace fs = std::filesystem;
using testing_app::bare_app;
using testing_app::options_of;
using vornakel::Env;
using vornakel::Framebuffer;

// The whole recorded string must match, so "draw" does not also find "draw_menu_screen".
bool called(const App& app, std::string_view call) {
    return std::find(app.stub_calls.begin(), app.stub_calls.end(), call) != app.stub_calls.end();
}

TEST(FirstFrame, SizesTheFrameAndLaysOutTheGameArea) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
        std::uint32_t fw, fh;
        std::pair<int, int> offset;
        bool supersampled;
    };
    // A frame taller than 16:9 is cut to width x 9 / 16 and centred: 1000 x 1000 gives 562.5,
    // rounded to 563, and (1000 - 563) / 2 is truncated to 218. Supersampling needs both --shot
    // and the exact value "1"; it then takes 3413 x 1920 whatever size was asked for, with no cut
    // and no offset.
    const Case cases[] = {
        {"taller than 16:9", {"--shot", "a.bmp", "--width", "1000", "--height", "1000"}, {}, 1000, 563, {0, 218}, false},
        {"exactly 16:9", {"--shot", "a.bmp", "--width", "1920", "--height", "1080"}, {}, 1920, 1080, {0, 0}, false},
        {"wider than 16:9", {"--width", "1000", "--height", "300"}, {}, 1000, 300, {0, 0}, false},
        {"supersampled", {"--shot", "a.bmp"}, {{"VK_SUPERSAMPLE", "1"}}, 3413, 1920, {0, 0}, true},
        {"supersampled skips the cut", {"--shot", "a.bmp", "--width", "1000", "--height", "1000"},
         {{"VK_SUPERSAMPLE", "1"}}, 3413, 1920, {0, 0}, true},
        {"another value", {"--shot", "a.bmp"}, {{"VK_SUPERSAMPLE", "true"}}, 1280, 720, {0, 0}, false},
        {"no shot", {}, {{"VK_SUPERSAMPLE", "1"}}, 1280, 720, {0, 0}, false},
        {"zero counts as one", {"--width", "0", "--height", "0"}, {}, 1, 1, {0, 0}, false},
        // 8 x 9 / 16 = 4.5 rounds away from zero.
        {"a half rounds up", {"--width", "8", "--height", "100"}, {}, 8, 5, {0, 47}, false},
    };
    for (const Case& c : cases) {
        App app = bare_app();
        const Env env = Env::from(c.env);
        const FirstFrame f = first_frame(app, options_of(c.args), env);
        EXPECT_EQ(f.frame.width, c.fw) << c.name;
        EXPECT_EQ(f.frame.height, c.fh) << c.name;
        // The frame must start out all zero, since the bars and anything a scene leaves unpainted
        // show these pixels.
        EXPECT_EQ(f.frame.pixels, std::vector<std::uint32_t>(std::size_t{c.fw} * c.fh, 0)) << c.name;
        EXPECT_EQ(app.frame_offset, c.offset) << c.name;
        EXPECT_EQ(f.supersampled, c.supersampled) << c.name;
    }
}

TEST(FirstFrame, LayoutOf1280x720AndThePillarbox) {
    App app = bare_app();
    // The game's layout is under test here, so the menu is switched off before first_frame
    // computes it.
    app.menu_shown = false;
    first_frame(app, options_of({}), Env::from({}));
    // The numbers hang together: 1280 / 1.5 is 853.3, truncated to a view width of 853, and an
    // origin of 160 on both sides leaves 960 of the 1280 pixels between the margins.
    EXPECT_FLOAT_EQ(app.ui_scale, 1.5f);
    EXPECT_EQ(app.ui_origin, (std::pair{160, 0}));
    EXPECT_EQ(app.view_size, (std::pair{853, 345}));
    EXPECT_EQ(app.game_rect.w, 1280);

    App boxed = bare_app();
    boxed.menu_shown = false;
    // With the pillarbox on, the game area is 4:3: 720 x 4 / 3 = 960 wide, starting at (1280 -
    // 960) / 2 = 160.
    boxed.live_options.video_pillarbox = true;
    first_frame(boxed, options_of({"--chk", "m.chk"}), Env::from({}));
    EXPECT_TRUE(vornakel::GAME_PILLARBOX.load());
    EXPECT_EQ(boxed.game_rect.w, 960);
    EXPECT_EQ(boxed.game_x, 160);
    // first_frame turned this global on. It outlives the test, so it is put back here, or later
    // tests in the same process would lay out a boxed game. The checks above are EXPECTs, which
    // let the test reach this line even when one fails.
    vornakel::GAME_PILLARBOX = false;
}

// The cap is inclusive: a file of exactly SCRIPT_CAP bytes is read whole, and one more byte is
// refused. The byte 0xFF can't occur anywhere in UTF-8, so bad.txt fails even though it begins
// with plain text.
TEST(ScriptFile, OnlyASmallRegularUtf8FileIsRead) {
    vornakel::fixtures::TempDir dir;
    const fs::path good = dir.write("good.txt", std::string(SCRIPT_CAP, 'a'));
    const fs::path big = dir.write("big.txt", std::string(SCRIPT_CAP + 1, 'a'));
    const fs::path bad = dir.write("bad.txt", std::string("ok\xFF", 3));
    fs::create_directories(dir.path() / "folder");
    const auto read = read_script(good);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->size(), SCRIPT_CAP);
    struct Case {
        fs::path path;
        std::string reason;
    };
    const Case cases[] = {
        {dir.path() / "missing.txt", "not found"},
        {dir.path() / "folder", "is a folder"},
        {big, "larger than 1048576 bytes"},
        {bad, "not valid UTF-8"},
    };
    for (const Case& c : cases) {
        const auto r = read_script(c.path);
        ASSERT_FALSE(r.has_value()) << c.path;
        EXPECT_EQ(r.error(), c.reason) << c.path;
    }
}

// Runners that remember what they were given and answer a set status.
struct Runs {
    std::vector<std::string> calls;
    int status = 0;
    // The runners capture this, so the Runs object must stay alive and in place for as long as the
    // returned parts are in use.
    HeadlessParts parts() {
        HeadlessParts p;
        p.game_script = [this](App&, Framebuffer&, const fs::path& path, std::string_view text) {
            calls.push_back(fmt::format("game {} {}", path.filename().string(), text));
            return status;
        };
        // The menu runner also records the App's state at the moment it is called, which shows
        // what dispatch_run prepared before handing over.
        p.menu_script = [this](App& app, Framebuffer&, const fs::path& path, std::string_view text) {
            calls.push_back(fmt::format("menu {} {} intro {} menu {} main {} cursor {}", path.filename().string(), text,
                                        app.intro_playing, app.menu_shown,
                                        std::holds_alternative<vornakel::menu::Main>(app.menu_screen), app.menu_cursor));
            return status;
        };
        return p;
    }
};

// With both scripts and a shot requested, the game script alone runs, and its status becomes the
// result, whether 0 or 1. The shot is not taken and nothing is printed.
TEST(Dispatch, ScriptsComeFirstAndEndWithTheirRunnersStatus) {
    vornakel::fixtures::TempDir dir;
    const std::string game = dir.write("game.txt", "walk").string();
    const std::string menu = dir.write("menu.txt", "click").string();
    for (const int status : {0, 1}) {
        App app = bare_app();
        Runs runs;
        runs.status = status;
        std::ostringstream err;
        auto first = first_frame(app, options_of({}), Env::from({}));
        const auto r = dispatch_run(app, first,
                                options_of({"--game-script", game, "--menu-script", menu, "--shot", "x.bmp"}),
                                Env::from({}), err, runs.parts());
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(*r, status);
        EXPECT_EQ(runs.calls, std::vector<std::string>{"game game.txt walk"});
        EXPECT_EQ(err.str(), "");
    }
    App app = bare_app();
    // These four values are all the opposite of what a menu script should find. The recorded call
    // shows them reset before the runner starts: intro off, menu shown, the main screen, cursor 0.
    app.intro_playing = true;
    app.menu_shown = false;
    app.menu_screen = vornakel::menu::Registry{};
    app.menu_cursor = 4;
    Runs runs;
    // A successful shot ends with 0, so a status of 1 shows that the result came from the menu
    // script.
    runs.status = 1;
    std::ostringstream err;
    auto first = first_frame(app, options_of({}), Env::from({}));
    EXPECT_EQ(dispatch_run(app, first, options_of({"--menu-script", menu, "--shot", "x.bmp"}), Env::from({}), err,
                       runs.parts()),
              std::optional<int>(1));
    EXPECT_EQ(runs.calls, std::vector<std::string>{"menu menu.txt click intro false menu true main true cursor 0"});
}

// A script that can't be read ends the run with 2, apart from the 0 or 1 of the runners here. The
// message carries the full path as given and the same reason texts as read_script, and no runner
// is called.
TEST(Dispatch, AnUnreadableScriptRunsNothingAndEndsWith2) {
    vornakel::fixtures::TempDir dir;
    const std::string big = dir.write("big.txt", std::string(SCRIPT_CAP + 1, 'a')).string();
    // 0xC3 opens a two-byte UTF-8 sequence, so on its own it is a character cut short.
    const std::string bad = dir.write("bad.txt", std::string("\xC3", 1)).string();
    fs::create_directories(dir.path() / "folder");
    const std::string missing = (dir.path() / "missing.txt").string();
    const std::string folder = (dir.path() / "folder").string();
    struct Case {
        std::string path, reason;
    };
    const Case cases[] = {{missing, "not found"}, {folder, "is a folder"}, {big, "larger than 1048576 bytes"},
                          {bad, "not valid UTF-8"}};
    for (const char* option : {"--game-script", "--menu-script"})
        for (const Case& c : cases) {
            App app = bare_app();
            Runs runs;
            std::ostringstream err;
            auto first = first_frame(app, options_of({}), Env::from({}));
            const auto r = dispatch_run(app, first, options_of({option, c.path}), Env::from({}), err, runs.parts());
            ASSERT_TRUE(r.has_value()) << c.path;
            EXPECT_EQ(*r, 2) << c.path;
            EXPECT_EQ(err.str(), fmt::format("cannot read script {}: {}\n", c.path, c.reason));
            EXPECT_TRUE(runs.calls.empty()) << c.path;
        }
}

TEST(Dispatch, ShotMapIsClampedToTheCatalogue) {
    vornakel::fixtures::TempDir dir;
    const std::string game = dir.write("game.txt", "g").string();
    struct Case {
        std::size_t maps;
        std::string n;
        std::size_t want;
    };
    // 99 with ten maps is clamped to the last index, 9. With no maps the answer must be 0: taking
    // the last index as size - 1 would wrap round on an unsigned type.
    const Case cases[] = {{10, "99", 9}, {10, "3", 3}, {0, "99", 0}};
    for (const Case& c : cases)
        for (const bool scripted : {true, false}) {
            App app = bare_app();
            app.maps.resize(c.maps);
            // 5 differs from every expected index, so a run that ignored --shot-map would be
            // noticed.
            app.map_index = 5;
            Runs runs;
            std::ostringstream err;
            auto first = first_frame(app, options_of({}), Env::from({}));
            HeadlessParts parts = runs.parts();
            // An empty set-up keeps the start-screen path from drawing or loading a map, so
            // map_index shows what dispatch_run alone chose.
            parts.set_up = [](App&, std::string_view, Framebuffer&) {};
            const auto args = scripted ? std::vector<std::string>{"--game-script", game, "--shot-map", c.n}
                                       : std::vector<std::string>{"--start-screen", "hud", "--shot-map", c.n};
            dispatch_run(app, first, options_of(args), Env::from({}), err, parts);
            EXPECT_EQ(app.map_index, c.want) << c.maps << " maps, " << c.n << (scripted ? " scripted" : " start");
        }
}

// An empty result tells the caller to open the window, where a number would end the program. No
// parts are passed, so the default set-up runs and leaves its calls in stub_calls. --freeze sets
// the game speed to 0, with or without a start screen.
TEST(Dispatch, AStartScreenIsSetUpAndGoesOnToTheWindow) {
    App app = bare_app();
    app.profiles = vornakel::profile::ProfileStore::fresh(1);
    std::ostringstream err;
    auto first = first_frame(app, options_of({}), Env::from({}));
    const auto r = dispatch_run(app, first, options_of({"--start-screen", "options", "--freeze"}), Env::from({}), err);
    EXPECT_FALSE(r.has_value());
    EXPECT_TRUE(called(app, "set_up options"));
    EXPECT_TRUE(called(app, "draw_menu_screen"));
    EXPECT_EQ(app.profiles.selected, std::optional<std::size_t>(1));
    EXPECT_EQ(app.game_speed, 0.0f);
    EXPECT_EQ(err.str(), "");

    // Without a screen option the window follows at once, frozen or not.
    for (const bool freeze : {false, true}) {
        App plain = bare_app();
        auto f = first_frame(plain, options_of({}), Env::from({}));
        const auto args = freeze ? std::vector<std::string>{"--freeze"} : std::vector<std::string>{};
        EXPECT_FALSE(dispatch_run(plain, f, options_of(args), Env::from({}), err).has_value());
        EXPECT_EQ(plain.game_speed, freeze ? 0.0f : 1.0f);
        EXPECT_TRUE(plain.stub_calls.empty());
    }
}

// A map file that is never there: loading it leaves its path in the status line.
const std::filesystem::path MISSING_MAP = "/proc/vk-none/map-2.qmm";
// Only the start is compared, because the text goes on after the path. A match shows that a load
// was tried and that it used the map the index pointed at.
bool loaded_map_2(const App& app) { return app.status_text.starts_with("Cannot read /proc/vk-none/map-2.qmm"); }

// A new screen name has to be added to set_up_names and to the count here. Each name tested in the
// loop must reach an entry of its own rather than the fallback, and "menu" is the one name whose
// entry is called something else, "main".
TEST(SetUp, EveryNameReachesItsOwnEntry) {
    const auto& names = set_up_names();
    EXPECT_EQ(names.size(), 110u);
    for (const std::string_view name : names) {
        if (name.starts_with("score-"))
            continue;  // the score scenes are multiplayer scenes: below
        App app = bare_app();
        app.maps.resize(3);
        app.maps[2].path = MISSING_MAP;  // a load of it reports its path
        // Index 2, not 0, so that a scene which always loaded the first map would not leave the
        // expected path.
        app.map_index = 2;
        app.intro_playing = true;
        Framebuffer fb(4, 4);
        set_up_screen(app, name, fb);
        const std::string entry = name == "menu" ? "set_up main" : fmt::format("set_up {}", name);
        ASSERT_FALSE(app.stub_calls.empty()) << name;
        EXPECT_EQ(app.stub_calls.front(), entry);
        EXPECT_FALSE(app.intro_playing) << name;
        const bool front = called(app, "draw_menu_screen");
        // A scene draws either the menu or the game, never both and never neither. The next two
        // checks tie the rest to that choice: the menu is shown only for menu scenes, and the
        // current map is loaded only for game scenes.
        EXPECT_NE(front, called(app, "draw")) << name;
        EXPECT_EQ(app.menu_shown, front) << name;
        EXPECT_EQ(loaded_map_2(app), !front) << name << ": " << app.status_text;
    }
    struct Case {
        std::string name;
        std::vector<std::string> calls;
    };
    // Names are matched exactly and with case, so "Menu" is unknown and goes to the fallback.
    // "hotkeys-any-larva" is handled by the entry of "hotkeys-any", which is why its first call
    // carries both names.
    const Case cases[] = {
        {"hotkeys-any-larva", {"set_up hotkeys-any hotkeys-any-larva", "draw_menu_screen"}},
        {"mp-lobby", {"mp_shot mp-lobby"}},
        {"score-victory", {"mp_shot score-victory"}},
        {"score-defeat", {"mp_shot score-defeat"}},
        {"no-such-screen", {"set_up fallback no-such-screen"}},
        {"Menu", {"set_up fallback Menu"}},
    };
    for (const Case& c : cases) {
        App app = bare_app();
        app.maps.resize(3);
        app.maps[2].path = MISSING_MAP;
        app.map_index = 2;
        Framebuffer fb(4, 4);
        set_up_screen(app, c.name, fb);
        ASSERT_GE(app.stub_calls.size(), c.calls.size()) << c.name;
        // Just the first calls are compared, since a scene may record more after them. The ASSERT
        // above keeps the range inside the vector.
        EXPECT_EQ(std::vector<std::string>(app.stub_calls.begin(), app.stub_calls.begin() + c.calls.size()), c.calls);
        // This picks out the two fallback cases: an unknown name still loads the current map and
        // ends by drawing the game.
        if (c.name.starts_with("no") || c.name == "Menu") {
            EXPECT_FALSE(app.menu_shown) << c.name;
            EXPECT_TRUE(loaded_map_2(app)) << c.name;
            EXPECT_EQ(app.stub_calls.back(), "draw") << c.name;
        }
    }
}

// The name must match in full: "gamemenu-tips" contains two known names and "Tips" differs by
// case, and both give 0.
TEST(SetUp, ShotDialogFollowsTheName) {
    const std::pair<std::string_view, int> cases[] = {
        {"objectives", 1}, {"tips", 2}, {"gamemenu", 3}, {"gamemenu-tips", 0}, {"menu", 0}, {"Tips", 0}};
    for (const auto& [name, want] : cases) {
        EXPECT_EQ(shot_dialog_of(name), want) << name;
        App app = bare_app();
        std::ostringstream err;
        auto first = first_frame(app, options_of({}), Env::from({}));
        HeadlessParts parts;
        int seen = -1;  // the panel the scene's own draw shows
        // Checking the App after the run would not be enough: the dialog must already be set when
        // the scene is drawn. The starting value -1 would remain if the set-up were never called.
        parts.set_up = [&seen](App& a, std::string_view, Framebuffer&) { seen = a.shot_dialog; };
        dispatch_run(app, first, options_of({"--start-screen", std::string(name)}), Env::from({}), err, parts);
        EXPECT_EQ(app.shot_dialog, want) << name;
        EXPECT_EQ(seen, want) << name;
    }
}

// A clock that moves on by `step` at every reading.
struct SteppedClock {
    Clock::time_point t{};
    Clock::duration step = std::chrono::milliseconds(10);
};

// Runs a benchmark on the "hud" start screen and returns what it printed. Any set_up in the passed
// parts is replaced by an empty one, so the scene reads no clock and adds no draw of its own; the
// other parts are kept.
std::string bench_run(App& app, std::map<std::string, std::string> env, HeadlessParts parts = {}) {
    // The clock is shared with the function stored in the App, which outlives this call. A plain
    // local would leave that function with a dangling reference.
    auto clock = std::make_shared<SteppedClock>();
    // The time moves on before it is returned, so two readings in a row are always 10 ms apart and
    // never equal.
    app.clock_source = [clock] { return clock->t += clock->step; };
    parts.set_up = [](App&, std::string_view, Framebuffer&) {};
    std::ostringstream err;
    auto first = first_frame(app, options_of({}), Env::from({}));
    dispatch_run(app, first, options_of({"--start-screen", "hud"}), Env::from(env), err, parts);
    return err.str();
}

TEST(Bench, PrintsItsLinesOnAFakeClock) {
    {
        App app = bare_app();
        // Zero is a valid count: no frame runs, yet both summary lines are printed, with averages
        // of 0.00 instead of a division by zero.
        EXPECT_EQ(bench_run(app, {{"VK_BENCH", "0"}}),
                  "bench after 10 frames: worst 0.00 ms; 0 frames over 16.7 ms\n"
                  "bench hud 1280x720: 0 frames, update 0.00 ms, draw 0.00 ms, worst 0.00 ms, tick 0\n");
    }
    // A value that is not a whole number of zero or more turns the benchmark off silently, with no
    // line and no frame. The empty string counts as such a value here, unlike for VK_BENCH_SLOW
    // below.
    for (const char* off : {"abc", "-1", "", "1.5"}) {
        App app = bare_app();
        EXPECT_EQ(bench_run(app, {{"VK_BENCH", off}}), "") << off;
        EXPECT_TRUE(app.stub_calls.empty()) << off;
    }
    {
        // Every reading is 10 ms on, and App::update and App::draw read the clock once
        // themselves: each frame takes 20 ms to update and 20 ms to draw.
        App app = bare_app();
        // A leading plus is accepted in the count. VK_BENCH_SLOW works by being set, even to an
        // empty value, and adds a line for each slow frame; at 40 ms all twelve qualify.
        const std::string out = bench_run(app, {{"VK_BENCH", "+12"}, {"VK_BENCH_SLOW", ""}});
        std::string want;
        for (int i = 0; i < 12; ++i)
            want += fmt::format("slow frame {}: 40.0 ms (update 20.0) camera (0, 0) tick 0\n", i);
        want += "bench after 10 frames: worst 40.00 ms; 12 frames over 16.7 ms\n"
                "bench hud 1280x720: 12 frames, update 20.00 ms, draw 20.00 ms, worst 40.00 ms, tick 0\n";
        EXPECT_EQ(out, want);
        EXPECT_EQ(std::count(app.stub_calls.begin(), app.stub_calls.end(), "draw"), 12);
    }
}

// Both ways of scrolling run through the whole benchmark first, then bench_scroll is checked on
// its own around the frames where the direction turns.
TEST(Bench, ScrollsByEdgeOrStick) {
    for (const bool stick : {false, true}) {
        App app = bare_app();
        // A map of 128 x 128 tiles leaves the camera room to move.
        app.world = vornakel::fixtures::WorldBuilder(testing_app::command_data()).size(128, 128).build();
        app.camera = {100, 50};
        app.frame_dt = 1.0f / 60;
        // A held LT that the gamepad's part of the game screen lets go once it sees a pad frame.
        app.lt_hold = std::pair{std::uint64_t{0}, true};
        HeadlessParts parts;
        std::vector<std::optional<std::uint8_t>> edges;
        // The wrapper records the edge and then calls the real set_edge_scroll, because the camera
        // must really move for the distances below.
        parts.set_edge_scroll = [&](App& a, std::optional<std::uint8_t> d) {
            edges.push_back(d);
            set_edge_scroll(a, d);
        };
        const std::string out =
            bench_run(app, {{"VK_BENCH", "30"}, {"VK_BENCH_SCROLL", stick ? "pad" : "1"}}, parts);
        // The edge is set once for every frame, also in the pad run, where it is cleared each time
        // so that the two ways of scrolling don't add up.
        ASSERT_EQ(edges.size(), 30u);
        EXPECT_EQ(edges.front(), stick ? std::nullopt : std::optional<std::uint8_t>(3));
        // The pad's frames reach the gamepad's part of the game screen; the edge frames do not.
        EXPECT_EQ(app.lt_hold.has_value(), !stick);
        // 30 frames down-right: the stick's 14 px or the edge's 32 px a frame on each axis.
        const std::string line = stick ? "bench scroll: camera (100, 50) -> (520, 470), 840 px moved\n"
                                       : "bench scroll: camera (100, 50) -> (1060, 1010), 1920 px moved\n";
        EXPECT_TRUE(out.starts_with(line)) << out;
    }
    struct Case {
        std::uint64_t i;
        std::optional<std::uint8_t> edge;
        std::int32_t pan;
    };
    // The direction turns every 120 frames: 0 to 119 go down-right, 120 to 239 up-left, and 240
    // starts over. The 30 frames above therefore stay within the first stretch.
    const Case cases[] = {{0, 3, 14}, {119, 3, 14}, {120, 7, -14}, {239, 7, -14}, {240, 3, 14}};
    for (const Case& c : cases) {
        EXPECT_EQ(bench_scroll(c.i, false).edge, c.edge) << c.i;
        EXPECT_FALSE(bench_scroll(c.i, false).input.pad.active) << c.i;
        const BenchScroll s = bench_scroll(c.i, true);
        EXPECT_EQ(s.edge, std::nullopt) << c.i;
        EXPECT_TRUE(s.input.pad.active) << c.i;
        EXPECT_EQ(s.input.pad.pan.x, c.pan) << c.i;
        EXPECT_EQ(s.input.pad.pan.y, c.pan) << c.i;
    }
}

TEST(Calibration, LinesOnlyWithProfileAndTheClampedAdd) {
    // A fixture holds three signed values per pixel, one for each channel, so its length must be
    // width x height x 3.
    const auto fixture_of = [](std::uint32_t w, std::uint32_t h, std::int16_t s) {
        return CalibrationFixture{w, h, std::vector<std::int16_t>(std::size_t{w} * h * 3, s)};
    };
    struct Case {
        const char* name;
        std::map<std::string, std::string> env;
        std::optional<CalibrationFixture> fixture;
        std::string lines;
        std::uint32_t pixel;  // the frame's grey 0x808080 after it
    };
    const std::map<std::string, std::string> none;
    // VK_PROFILE alone decides whether lines are printed, and being set to an empty value is
    // enough. The add happens without it too. Raw render stops before the fixture is used, and a
    // fixture that differs from the frame by one row or one column is not applied at all. For the
    // applied ones 0x80 + 5 is 0x85, while -200 and 32767 end at 0 and 0xFF.
    const Case cases[] = {
        {"nothing set", {}, fixture_of(1280, 720, 5), "", 0x808080},
        {"no key", {{"VK_PROFILE", "1"}}, fixture_of(1280, 720, 5), "calibration: call\ncalibration: no key\n", 0x808080},
        {"raw render", {{"VK_PROFILE", ""}, {"VK_RAW_RENDER", ""}, {"VK_CALIBRATED_CAPTURE", "k"}},
         fixture_of(1280, 720, 5), "calibration: call\n", 0x808080},
        {"load failed", {{"VK_PROFILE", ""}, {"VK_CALIBRATED_CAPTURE", "k7"}}, std::nullopt,
         "calibration: call\ncalibration: load failed k7\n", 0x808080},
        {"load failed, quiet", {{"VK_CALIBRATED_CAPTURE", "k7"}}, std::nullopt, "", 0x808080},
        {"wrong size", {{"VK_PROFILE", ""}, {"VK_CALIBRATED_CAPTURE", "k"}}, fixture_of(1280, 719, 5),
         "calibration: call\n", 0x808080},
        {"wrong width", {{"VK_PROFILE", ""}, {"VK_CALIBRATED_CAPTURE", "k"}}, fixture_of(1279, 720, 5),
         "calibration: call\n", 0x808080},
        {"applied", {{"VK_PROFILE", ""}, {"VK_CALIBRATED_CAPTURE", "k"}}, fixture_of(1280, 720, 5),
         "calibration: call\ncalibration k: 1280x720\n", 0x858585},
        {"applied, quiet", {{"VK_CALIBRATED_CAPTURE", "k"}}, fixture_of(1280, 720, -200), "", 0},
        {"clamped high", {{"VK_CALIBRATED_CAPTURE", "k"}}, fixture_of(1280, 720, 32767), "", 0xFFFFFF},
    };
    for (const Case& c : cases) {
        App app = bare_app();
        HeadlessParts parts;
        // The set-up paints the frame grey, so the pixels checked afterwards show that the
        // calibration is added after the scene is drawn.
        parts.set_up = [](App&, std::string_view, Framebuffer& fb) { fb.rect(0, 0, 1280, 720, 0x808080); };
        // The loader ignores the key and returns the case's own fixture; an empty one stands for a
        // failed load.
        parts.calibration_load = [&](std::string_view) { return c.fixture; };
        std::ostringstream err;
        auto first = first_frame(app, options_of({}), Env::from({}));
        dispatch_run(app, first, options_of({"--start-screen", "hud"}), Env::from(c.env), err, parts);
        EXPECT_EQ(err.str(), c.lines) << c.name;
        EXPECT_EQ(first.frame.pixels[0], c.pixel) << c.name;
        EXPECT_EQ(first.frame.pixels.back(), c.pixel) << c.name;
    }
    // Channel by channel, each clamped on its own.
    Framebuffer fb(2, 1);
    fb.pixels = {0x10F005, 0x000000};
    // The values go red, green, blue. First pixel: 0x10 - 0x20 stops at 0, 0xF0 + 0x20 stops at
    // 0xFF and 0x05 + 1 is 0x06. Second pixel: 0 + 255 is 0xFF, 0 stays, and 0 - 1 stops at 0. No
    // channel carries or borrows into its neighbour.
    ASSERT_TRUE(apply_calibration(fb, CalibrationFixture{2, 1, {-0x20, 0x20, 1, 255, 0, -1}}));
    EXPECT_EQ(fb.pixels, (std::vector<std::uint32_t>{0x00FF06, 0xFF0000}));
}

TEST(CamOverride, TwoNumbersMoveTheCamera) {
    struct Case {
        std::string text;
        std::optional<std::pair<int, int>> camera;
    };
    // The text is split at commas, spaces around a piece are ignored, and pieces that are not
    // 32-bit numbers are dropped. Exactly two numbers must remain: "100,x,200" works, while
    // "2147483648,1" loses its first piece to the range and is left with one. "1 2" is not a
    // number, so "1 2,3" fails as well.
    const Case cases[] = {
        {"100, 200", std::pair{100, 200}},
        {"100,x,200", std::pair{100, 200}},
        {" +7 ,\t-8 ", std::pair{7, -8}},
        {"-2147483648,2147483647", std::pair{INT32_MIN, INT32_MAX}},
        {"5", std::nullopt},
        {"1,2,3", std::nullopt},
        {"2147483648,1", std::nullopt},
        {"+,1,2", std::pair{1, 2}},
        {"+-1,2", std::nullopt},
        {"1 2,3", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        App app = bare_app();
        // A text that is refused must leave the camera where it was, so it starts at a place that
        // no case asks for.
        app.camera = {9, 9};
        EXPECT_EQ(app.cam_override(c.text), c.camera.has_value()) << c.text;
        EXPECT_EQ(app.camera, c.camera.value_or(std::pair{9, 9})) << c.text;
    }
}

// The pixels of a 24-bit bottom-up BMP file as rows top to bottom.
std::vector<std::uint32_t> bmp_pixels(const vornakel::Bytes& b, std::uint32_t& w, std::uint32_t& h) {
    // BMP numbers are little-endian. The top byte is widened to unsigned before the shift, since
    // shifting a large byte by 24 as an int would run into the sign bit.
    const auto u32 = [&](std::size_t at) { return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t{b[at + 3]} << 24; };
    w = u32(18);
    h = u32(22);
    // Each BMP row is padded to a multiple of four bytes: 3 pixels take 9 bytes and are stored in
    // 12.
    const std::size_t stride = (w * 3 + 3) / 4 * 4;
    std::vector<std::uint32_t> out(std::size_t{w} * h);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            // The pixels begin after the 14-byte file header and the 40-byte info header. Rows are
            // stored from the bottom up, so the top row, y = 0, is the last one in the file.
            const std::size_t at = 54 + std::size_t{h - 1 - y} * stride + x * 3;
            // The file stores blue, green, red, which puts blue in the low byte as in the
            // Framebuffer's 0xRRGGBB.
            out[std::size_t{y} * w + x] = b[at] | b[at + 1] << 8 | std::uint32_t{b[at + 2]} << 16;
        }
    return out;
}

TEST(Shot, WritesTheFramePlacedInTheOutputSize) {
    vornakel::fixtures::TempDir dir;
    struct Case {
        const char* name;
        std::vector<std::string> size;
        std::map<std::string, std::string> env;
        std::uint32_t w, h;
        std::uint32_t first_row, last_row;  // white rows
    };
    // The letterboxed frame is 563 rows high and starts at 218, so it ends at row 780 with black
    // above and below. The supersampled frame is 3413 x 1920 and is scaled to fill the whole 1000
    // x 1000 output, so no bars remain.
    const Case cases[] = {
        {"letterboxed", {"--width", "1000", "--height", "1000"}, {}, 1000, 1000, 218, 780},
        {"unchanged", {"--width", "1920", "--height", "1080"}, {}, 1920, 1080, 0, 1079},
        {"supersampled", {"--width", "1000", "--height", "1000"}, {{"VK_SUPERSAMPLE", "1"}}, 1000, 1000, 0, 999},
    };
    for (const Case& c : cases) {
        App app = bare_app();
        HeadlessParts parts;
        std::pair<std::uint32_t, std::uint32_t> drawn;
        parts.set_up = [&](App&, std::string_view, Framebuffer& fb) {
            drawn = {fb.width, fb.height};
            // The whole frame is painted white, so every black pixel in the file must come from
            // the bars.
            fb.rect(0, 0, static_cast<int>(fb.width), static_cast<int>(fb.height), 0xFFFFFF);
        };
        const fs::path out = dir.path() / "out.bmp";
        std::vector<std::string> args = {"--shot", out.string()};
        args.insert(args.end(), c.size.begin(), c.size.end());
        const auto options = options_of(args);
        // The same options go to first_frame and dispatch_run: the first call fixes the frame's
        // size and offset, and the second places that frame in the output size.
        std::ostringstream err;
        auto first = first_frame(app, options, Env::from(c.env));
        EXPECT_EQ(dispatch_run(app, first, options, Env::from(c.env), err, parts), std::optional<int>(0)) << c.name;
        EXPECT_EQ(err.str(), fmt::format("screenshot: {} ({}x{})\n", out.string(), c.w, c.h));
        // Without supersampling the scene is drawn at its final size, so its height must equal the
        // number of white rows, 780 - 218 + 1 = 563 in the first case.
        if (c.env.empty())
            EXPECT_EQ(drawn.second, c.last_row - c.first_row + 1) << c.name;
        else
            EXPECT_EQ(drawn, (std::pair<std::uint32_t, std::uint32_t>{3413, 1920})) << c.name;
        const auto bytes = vornakel::read_file(out);
        ASSERT_TRUE(bytes.has_value()) << c.name;
        std::uint32_t w = 0, h = 0;
        const auto px = bmp_pixels(*bytes, w, h);
        ASSERT_EQ(w, c.w) << c.name;
        ASSERT_EQ(h, c.h) << c.name;
        for (std::uint32_t y = 0; y < h; ++y) {
            // Checking the first and last pixel of each row is enough to find a frame that is
            // shifted, too narrow or off by one row.
            const std::uint32_t want = y >= c.first_row && y <= c.last_row ? 0xFFFFFF : 0;
            ASSERT_EQ(px[std::size_t{y} * w], want) << c.name << " row " << y;
            ASSERT_EQ(px[std::size_t{y} * w + w - 1], want) << c.name << " row " << y;
        }
        // No temporary file may be left beside the finished picture.
        EXPECT_FALSE(fs::exists(dir.path() / "out.bmp.tmp")) << c.name;
    }
}

// /proc takes no new files, even from a privileged user, so the write fails wherever the test runs
// on Linux. The reason after the path depends on the system, so the test checks just the start of
// the message and that it is a single line.
TEST(Shot, AnUnwritablePathEndsWith1) {
    App app = bare_app();
    const auto options = options_of({"--shot", "/proc/nope.bmp"});
    std::ostringstream err;
    auto first = first_frame(app, options, Env::from({}));
    const auto r = dispatch_run(app, first, options, Env::from({}), err);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(*r, 1);
    const std::string line = err.str();
    EXPECT_TRUE(line.starts_with("cannot write /proc/nope.bmp: ")) << line;
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
}

}  // namespace
}  // namespace qm_view

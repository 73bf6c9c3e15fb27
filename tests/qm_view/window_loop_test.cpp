// The frame loop on a scripted window: display choice, frame cap, geometry, presentation, the
// frame log and rate lines, the debug box, capture, full screen and the exit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <sstream>

#include <fmt/format.h>

#include "core/files.hpp"
#include "fixtures/game_data_builder.hpp"
#include "fixtures/temp_dir.hpp"
#include "fixtures/world_builder.hpp"
#include "test_app.hpp"
#include "window_loop.hpp"
#include "window_loop_fake.hpp"

namespace qm_view {
namespace {

namespace fs = std::filesystem;
using panewick::Backend;
using panewick::Key;
using testing_app::FakeLoopWindow;
using testing_app::options_of;
using testing_app::TestApp;

// Each channel is 200, which gives the debug-box test a known value to darken. Both colours are
// non-zero, so neither can be mistaken for the black bars around the frame.
constexpr std::uint32_t GREY = 0xC8C8C8;
constexpr std::uint32_t RED = 0xFF0000;

// Drawing the test can read: the frame grey, the cursor a red top-left pixel; the update and the
// drawing each take the clock forward by their given time.
struct StubFrames {
    // Held by reference, and the callbacks from parts() capture `this`, so both the TestApp and
    // this object must outlive the frame loop that runs them.
    TestApp& t;
    // Read when the callback runs, not when parts() is called: a test that changes these durations
    // between presents changes the length of the next frame.
    Clock::duration update_time{};
    Clock::duration draw_time{};

    FrameParts parts() const {
        FrameParts p;
        p.update = [this](App&) { t.clock().advance(update_time); };
        p.draw = [this](App&, vornakel::Framebuffer& fb) {
            std::fill(fb.pixels.begin(), fb.pixels.end(), GREY);
            t.clock().advance(draw_time);
        };
        // One red pixel is enough to tell a picture taken before the cursor was drawn from one
        // taken after it.
        p.draw_cursor = [](App&, vornakel::Framebuffer& fb) { fb.pixels[0] = RED; };
        return p;
    }
};

// Status starts at -1, a value that no test here expects, so an unfilled result cannot pass as a
// normal end (0) or a failed one (1).
struct LoopRun {
    int status = -1;
    std::string err;
};

// Runs the loop to its end on the scripted window. The loop's environment comes from `env` and not
// from the process, so a variable is set for a test only when that test names it. Without `frames`
// the stub drawing takes no clock time.
LoopRun run(TestApp& t, FakeLoopWindow& w, const std::vector<std::string>& args = {"--windowed"},
        std::map<std::string, std::string> env = {}, const StubFrames* frames = nullptr) {
    const StubFrames plain{t};
    const vornakel::LaunchOptions options = options_of(args);
    // What the first frame leaves: a 1280 x 720 frame, laid out.
    vornakel::Framebuffer first(1280, 720);
    // The layout has to agree with the 1280 x 720 frame handed over. The loop then prints a
    // "window:" line only for a different size, which is why a run at the default size leaves
    // `err` empty.
    t.app().update_view(1280, 720);
    std::ostringstream err;
    // Both operands are const lvalues of one type, so the conditional yields the caller's object
    // itself and not a copy. The callbacks therefore see durations the test changes while the loop
    // runs.
    const auto parts = (frames ? *frames : plain).parts();
    const int status = run_frames(t.app(), std::move(first), w, options, vornakel::Env::from(std::move(env)), err,
                                  parts);
    return {status, err.str()};
}

TEST(WindowLoop, TheDisplayChoiceIsABackEndPreference) {
    using vornakel::Env;
    // A row with a back end expects success, and its line and status are not compared. A row
    // without one expects an error with exactly that line and status.
    struct Case {
        std::optional<std::string> value;
        std::map<std::string, std::string> env;
        std::optional<Backend> backend;
        std::string line;
        int status = 0;
    };
    // The value is trimmed and compared without case, and a blank one counts as absent. Inner
    // spaces stay, so "x 11" is refused, and the message shows the trimmed lower-case text. For
    // "wayland" it matters that WAYLAND_DISPLAY is set, not what it holds: the empty value is
    // accepted with Auto. A missing session ends with status 1, an unknown word with 2.
    const Case cases[] = {
        {std::nullopt, {}, Backend::Auto, "", 0},
        {"", {}, Backend::Auto, "", 0},
        {" \t", {}, Backend::Auto, "", 0},
        {" AUTO ", {}, Backend::Auto, "", 0},
        {"x11", {{"WAYLAND_DISPLAY", "wayland-0"}}, Backend::X11Only, "", 0},
        {"Xorg", {}, Backend::X11Only, "", 0},
        {" XWayland ", {}, Backend::X11Only, "", 0},
        {"wayland", {{"WAYLAND_DISPLAY", ""}}, Backend::Auto, "", 0},
        {"Wayland", {{"WAYLAND_DISPLAY", "wl-test"}}, Backend::Auto, "", 0},
        {"wayland", {}, std::nullopt, "--display wayland: no Wayland session (WAYLAND_DISPLAY is unset)", 1},
        {"bogus", {}, std::nullopt, "--display bogus: expected wayland, x11 or auto", 2},
        {" BoGus\n", {}, std::nullopt, "--display bogus: expected wayland, x11 or auto", 2},
        {"x 11", {}, std::nullopt, "--display x 11: expected wayland, x11 or auto", 2},
    };
    for (const Case& c : cases) {
        const auto got = display_choice(c.value, Env::from(c.env));
        const std::string what = c.value.value_or("(absent)");
        if (c.backend) {
            // ASSERT rather than EXPECT, because the next line dereferences the result, which is
            // undefined when it holds an error.
            ASSERT_TRUE(got.has_value()) << what;
            EXPECT_EQ(*got, *c.backend) << what;
        } else {
            ASSERT_FALSE(got.has_value()) << what;
            EXPECT_EQ(got.error().line, c.line) << what;
            EXPECT_EQ(got.error().status, c.status) << what;
        }
    }
}

TEST(WindowLoop, TheFrameCapComesFromTheSettingsEveryFrame) {
    struct Case {
        bool cap;
        float limit;
        bool vsync;
        std::optional<std::uint64_t> fps;
    };
    // With the cap on, the limit is held to 0..1 and mapped to 100..300 fps: 0.5 gives 100 + 0.5 x
    // 200 = 200, -3 gives 100 and 7 gives 300. NaN falls to the low end. The cap wins over vsync,
    // as the second row shows; with the cap off, vsync means 60 and otherwise there is no limit.
    const Case cases[] = {
        {true, 0.5f, false, 200},
        {true, -3.0f, true, 100},
        {true, 7.0f, false, 300},
        {true, 0.0025f, false, 101},  // 100.5 rounds away from zero
        {true, std::numeric_limits<float>::quiet_NaN(), false, 100},
        {false, 0.5f, true, 60},
        {false, 0.5f, false, std::nullopt},
    };
    for (const Case& c : cases) {
        vornakel::profile::GameOptions o;
        o.video_fps_cap = c.cap;
        o.video_fps_limit = c.limit;
        o.video_vsync = c.vsync;
        EXPECT_EQ(frame_cap(o), c.fps) << c.cap << " " << c.limit << " " << c.vsync;
    }

    // The window gets 1 / fps before the loop and at every frame, so a change counts at once.
    TestApp t;
    t->live_options.video_fps_cap = true;
    t->live_options.video_fps_limit = 0.5f;
    FakeLoopWindow w;
    w.close_after = 2;
    // Runs after the first present, when the intervals for the start and for frame 1 are already
    // set, so the change can first show in frame 2.
    w.between = [&](FakeLoopWindow&, std::size_t) {
        t->live_options.video_fps_cap = false;
        t->live_options.video_vsync = false;
    };
    ASSERT_EQ(run(t, w).status, 0);
    // One interval before the loop and one for each of the two frames. The first two are 1 / 200 s
    // = 5,000,000 ns; the third is empty because cap and vsync are both off by then.
    ASSERT_EQ(w.intervals.size(), 3u);
    for (std::size_t i = 0; i < 2; ++i) {
        ASSERT_TRUE(w.intervals[i].has_value()) << i;
        EXPECT_NEAR(static_cast<double>(w.intervals[i]->count()), 5e6, 1.0) << i;
    }
    EXPECT_EQ(w.intervals[2], std::nullopt);
    EXPECT_EQ(w.rate_calls, 2u);
}

TEST(WindowLoop, TheFrameFollowsTheWindowSize) {
    struct Case {
        std::pair<std::size_t, std::size_t> window;
        std::size_t shown_w, shown_h;
        std::uint32_t frame_h;
        std::int32_t offset_y;
        std::string line;
    };
    // The frame spans the window's width at 16:9 and is centred vertically: in 1280 x 1024 it is
    // 720 high, leaving (1024 - 720) / 2 = 152 rows above it. A window below 640 x 360 is still
    // presented at that size, as 500 x 300 shows.
    const Case cases[] = {
        {{1280, 720}, 1280, 720, 720, 0, ""},
        {{1280, 1024}, 1280, 1024, 720, 152, "window: 1280x1024\n"},
        {{500, 300}, 640, 360, 360, 0, "window: 640x360\n"},
        {{1920, 1080}, 1920, 1080, 1080, 0, "window: 1920x1080\n"},
    };
    for (const Case& c : cases) {
        const std::string what = fmt::format("{}x{}", c.window.first, c.window.second);
        TestApp t;
        FakeLoopWindow w;
        w.input.size = c.window;
        const LoopRun r = run(t, w);
        ASSERT_EQ(r.status, 0) << what;
        EXPECT_EQ(r.err, c.line) << what;
        EXPECT_EQ(t->frame_offset, std::make_pair(0, c.offset_y)) << what;
        EXPECT_EQ(t->game_rect.h, static_cast<std::int32_t>(c.frame_h)) << what;
        ASSERT_EQ(w.shown.size(), 1u) << what;
        const auto& s = w.shown[0];
        EXPECT_EQ(s.width, c.shown_w) << what;
        EXPECT_EQ(s.height, c.shown_h) << what;
        EXPECT_EQ(s.stride, c.shown_w) << what;
        // Must hold before the pixel lookups below, which index the buffer without a bounds check.
        ASSERT_EQ(s.pixels.size(), c.shown_w * c.shown_h) << what;
        // Black bars above and below the frame, the frame (with its cursor pixel) between.
        const auto at = [&](std::size_t x, std::size_t y) { return s.pixels[y * c.shown_w + x]; };
        const auto top = static_cast<std::size_t>(c.offset_y);
        EXPECT_EQ(at(0, top), RED) << what;
        EXPECT_EQ(at(1, top), GREY) << what;
        EXPECT_EQ(at(c.shown_w - 1, top + c.frame_h - 1), GREY) << what;
        // The rows tested are the last one above the frame and the first one below it: 151 and 872
        // for the 1280 x 1024 window.
        if (top > 0) {
            EXPECT_EQ(at(1, top - 1), 0u) << what;
            EXPECT_EQ(at(1, top + c.frame_h), 0u) << what;
        }
    }
}

TEST(WindowLoop, AResizeLaysTheFrameOutOnceAndForgetsThePointerHistory) {
    TestApp t;
    // A sensitivity of 1.5: with its history the pointer would move by 1.5 times the mouse.
    t->live_options.use_mouse_sensitivity = true;
    t->live_options.mouse_sensitivity = 1.0f;
    FakeLoopWindow w;
    w.close_after = 3;
    w.input.mouse = {{100, 100}};
    std::optional<std::pair<std::int32_t, std::int32_t>> after_resize;
    // The script acts after a present, so what it sets at n == 1 is the input of frame 2, and the
    // pointer it reads at n == 2 is the one frame 2 worked out.
    w.between = [&](FakeLoopWindow& win, std::size_t n) {
        if (n == 1) {
            win.input.size = {1920, 1080};
            win.input.mouse = {{200, 200}};
        }
        if (n == 2)
            after_resize = t->pointer;
    };
    const LoopRun r = run(t, w);
    ASSERT_EQ(r.status, 0);
    // A single line although two frames ran at the new size: the size is reported when it changes,
    // not while it lasts.
    EXPECT_EQ(r.err, "window: 1920x1080\n");
    // The mouse went from 100 to 200. With the old position kept, the pointer would have gone 1.5
    // x 100 further and reached 250; with the history dropped it takes the mouse position as it
    // is.
    EXPECT_EQ(after_resize, std::make_pair(200, 200));
    // The scale grows with the window, 1920 / 2.25 being about 853, so the larger window shows the
    // same 853 x 345 view that a 1280 x 720 window has.
    EXPECT_FLOAT_EQ(t->ui_scale, 2.25f);
    EXPECT_EQ(t->view_size, std::make_pair(853, 345));
    EXPECT_EQ(w.shown.back().width, 1920u);
}

TEST(WindowLoop, TheFrameLogAndTheRateLinesMeasureEachFrame) {
    TestApp t;
    fs::path log = t.root() / "frames.log";
    FakeLoopWindow w;
    w.close_after = 6;
    // Not const, and changed from the script below. Update and drawing together take 240 + 10 =
    // 250 ms, which makes four frames to the second.
    StubFrames frames{t, std::chrono::milliseconds(240), std::chrono::milliseconds(10)};
    // The fifth frame takes 1.5 s, the sixth is the only one of its second.
    w.between = [&](FakeLoopWindow& win, std::size_t n) {
        if (n == 4)
            frames.update_time = std::chrono::milliseconds(1490);
        if (n == 5) {
            frames.update_time = std::chrono::milliseconds(240);
            win.input.focus = false;
        }
    };
    t->camera = {32, 64};
    t->live_options.sound_background = false;
    // VK_FPS is set to an empty text: its presence turns the rate lines on.
    const LoopRun r = run(t, w, {"--windowed"}, {{"VK_FRAME_LOG", log.string()}, {"VK_FPS", ""}}, &frames);
    ASSERT_EQ(r.status, 0);
    // A line comes once at least a second has gathered. Four steps of 250 ms give 4 / 1.0 = 4.0
    // fps, then one step of 1.5 s gives 1 / 1.5 = 0.7. Presenting costs 0.0 ms because the fake
    // window does not move the clock.
    EXPECT_EQ(r.err,
              "fps 4.0 | draw 10.0 ms | present 0.0 ms\n"
              "fps 0.7 | draw 10.0 ms | present 0.0 ms\n");
    EXPECT_NEAR(t->fps, 1.0f / 1.5f, 1e-4f);
    const auto bytes = vornakel::read_file(log);
    ASSERT_TRUE(bytes.has_value());
    // Each line starts with the time since the previous frame began, so the first is 0 and the
    // long fifth frame appears as 1500.00 on the sixth line.
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()),
              "0.00 32 64 none true\n250.00 32 64 none true\n250.00 32 64 none true\n"
              "250.00 32 64 none true\n250.00 32 64 none true\n1500.00 32 64 none true\n");
    // Focus went once: the output message went out at the start and at the change only.
    EXPECT_EQ(t->output_messages, 2u);
    EXPECT_EQ(t->audio_output_on, std::optional<bool>(false));
    // The long step reaches the App in full, 1.5 s, without being cut to some maximum.
    EXPECT_EQ(t->frame_dt, std::optional<float>(1.5f));
}

TEST(WindowLoop, WithoutTheVariablesThereIsNoLogAndNoRateLine) {
    TestApp t;
    FakeLoopWindow w;
    w.close_after = 3;
    // Steps of 0, 600 and 600 ms bring the third frame to 1.2 s, past the second after which a
    // rate is worked out. The fps value is therefore set although no line is printed.
    StubFrames frames{t, std::chrono::milliseconds(600)};
    t->live_options.sound_background = true;
    w.input.focus = false;
    // The log's folder does not exist. The loop neither creates it nor reports it, and the run
    // goes on without a log.
    const LoopRun r = run(t, w, {"--windowed"}, {{"VK_FRAME_LOG", (t.root() / "none/x.log").string()}}, &frames);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_GT(t->fps, 0.0f);
    EXPECT_FALSE(fs::exists(t.root() / "none"));
    // Background sound keeps the output on without focus.
    EXPECT_EQ(t->audio_output_on, std::optional<bool>(true));
    EXPECT_EQ(t->output_messages, 1u);
}

TEST(WindowLoop, TheDebugBoxDarkensItsAreaAndShowsFiveLines) {
    TestApp t;
    t->debug_input = true;
    FakeLoopWindow w;
    ASSERT_EQ(run(t, w).status, 0);
    const auto& s = w.shown[0];
    // The default window is 1280 wide and presented with an equal stride, hence the fixed factor.
    const auto at = [&](std::int32_t x, std::int32_t y) { return s.pixels[static_cast<std::size_t>(y) * 1280 + x]; };
    // 200 becomes (200 x 904695) >> 22 = 43.
    EXPECT_EQ(at(350, 80), 0x2B2B2Bu);
    // The box covers x 12..351 and y 12..83 with a border one pixel wide: (12, 12) and (351, 83)
    // are its corners, (13, 13) is already inside, and column 352 and row 84 are untouched frame.
    EXPECT_EQ(at(13, 13), 0x2B2B2Bu);
    EXPECT_EQ(at(12, 12), 0x5AC878u);
    EXPECT_EQ(at(351, 83), 0x5AC878u);
    EXPECT_EQ(at(352, 40), GREY);
    EXPECT_EQ(at(40, 84), GREY);
    // Text in the rows of each line (y 18, 30, 42, 54, 66, eight rows each) and nowhere else.
    std::vector<bool> text_rows(100, false);
    // Marks a row when at least one pixel in it has the text colour, so the check rests on where
    // the lines stand and not on the digits they show.
    for (std::int32_t y = 12; y < 84; ++y)
        for (std::int32_t x = 12; x < 352; ++x)
            if (at(x, y) == 0x96FFAAu)
                text_rows[static_cast<std::size_t>(y)] = true;
    for (std::int32_t line_y : {18, 30, 42, 54, 66}) {
        bool any = false;
        for (std::int32_t y = line_y; y < line_y + 8; ++y)
            any = any || text_rows[static_cast<std::size_t>(y)];
        EXPECT_TRUE(any) << line_y;
    }
    // Rows next to the text: the first line starts at 18 and the last one ends at 66 + 7 = 73.
    for (std::int32_t y : {12, 13, 14, 15, 16, 17, 74, 75, 80, 83})
        EXPECT_FALSE(text_rows[static_cast<std::size_t>(y)]) << y;
}

TEST(WindowLoop, OptionalValuesPrintAsTheValueOrNone) {
    EXPECT_EQ(optional_text(std::optional<std::uint8_t>{}), "none");
    // An eight-bit value has to print as a number; streamed as a character, 7 would be a control
    // code.
    EXPECT_EQ(optional_text(std::optional<std::uint8_t>{7}), "7");
    EXPECT_EQ(optional_text(std::optional<std::pair<std::int32_t, std::int32_t>>{}), "none");
    EXPECT_EQ(optional_text(std::optional<std::pair<std::int32_t, std::int32_t>>{{-3, 40}}), "(-3, 40)");
}

// F12 on the front end captures the next frame as drawn before the cursor.
TEST(WindowLoop, F12WritesTheFrameWithoutTheCursor) {
    vornakel::fixtures::TempDir dir;
    vornakel::Framebuffer expected(1280, 720);
    std::fill(expected.pixels.begin(), expected.pixels.end(), GREY);
    // The expected file goes through the same BMP writer as the capture, so the two can be
    // compared byte for byte and one cursor pixel would make them differ.
    ASSERT_TRUE(expected.write_bmp(dir.path() / "expected.bmp").has_value());
    const auto want = vornakel::read_file(dir.path() / "expected.bmp");
    ASSERT_TRUE(want.has_value());

    struct Case {
        std::string what;
        std::map<std::string, std::string> env;
        fs::path file;
    };
    const fs::path root = dir.path() / "data";
    // VK_CAPTURE_PATH names the file itself. Without it, the capture goes to a fixed place below
    // the VORNAKEL_SAVES folder, and the folders on the way are created.
    const Case cases[] = {
        {"given path", {{"VK_CAPTURE_PATH", (dir.path() / "given.bmp").string()}}, dir.path() / "given.bmp"},
        {"data root",
         {{"VORNAKEL_SAVES", root.string()}},
         root / "script-output/menu-shots/live-capture.bmp"},
    };
    for (const Case& c : cases) {
        TestApp t;
        FakeLoopWindow w;
        // The key goes down after the first present, which leaves two more frames for the request
        // to be taken and carried out before the window closes.
        w.close_after = 3;
        w.between = [&](FakeLoopWindow& win, std::size_t n) {
            if (n == 1)
                win.input.press({Key::F12});
            else
                win.input.next();
        };
        ASSERT_EQ(run(t, w, {"--windowed"}, c.env).status, 0) << c.what;
        const auto got = vornakel::read_file(c.file);
        ASSERT_TRUE(got.has_value()) << c.what;
        EXPECT_EQ(*got, *want) << c.what;
        EXPECT_FALSE(t->capture_requested) << c.what;
    }
    // The second case created these folders, so this check has to follow the loop. Masking with
    // perms::all drops the set-id and sticky bits and leaves the plain mode, which must be 0700.
    for (const fs::path& folder : {root / "script-output", root / "script-output/menu-shots"})
        EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all) << folder;
}

TEST(WindowLoop, AFailedCaptureIsDroppedAndTheRequestCleared) {
    TestApp t;
    // A regular file where the capture path needs a folder makes the write fail whatever rights
    // the user running the test has.
    vornakel::fixtures::write_file(t.root() / "file", vornakel::Bytes{'x'});
    t->capture_requested = true;
    FakeLoopWindow w;
    const LoopRun r = run(t, w, {"--windowed"}, {{"VK_CAPTURE_PATH", (t.root() / "file/shot.bmp").string()}});
    EXPECT_EQ(r.status, 0);
    // The request is cleared on failure too; left standing, it would repeat the attempt in each
    // later frame.
    EXPECT_FALSE(t->capture_requested);
    EXPECT_EQ(w.shown.size(), 1u);
}

// Full screen: asked at the start, once more at the third frame unless windowed, flipped by each
// Alt+Enter press and set by the options screen's request.
TEST(WindowLoop, FullScreenRequests) {
    struct Case {
        std::string what;
        std::vector<std::string> args;
        std::function<void(FakeLoopWindow&, App&, std::size_t)> between;
        std::vector<bool> calls;
    };
    // Enter goes down before frame 3 and stays down through frame 5.
    const auto alt_enter = [](FakeLoopWindow& w, App&, std::size_t n) {
        w.input.hold(Key::LeftAlt);
        w.input.hold(Key::Enter, n >= 2 && n <= 4);
        // A hold time of 0 marks a fresh press, a larger one a key still down and -1 one that is
        // up. Enter reads 0 in frame 3 and 0.1 in frames 4 and 5, so a single flip is due. The
        // lambda copies `n` because it is called after this script has returned.
        w.hold_time = [n](Key k) { return k != Key::Enter ? 0.0f : n == 2 ? 0.0f : n <= 4 ? 0.1f : -1.0f; };
    };
    // A windowed start makes one call with false and no repeat. In "enter alone" the fake reports
    // hold time 0, a fresh press, so it is the missing Alt that prevents the flip. In "request"
    // the value set after present 3 adds its call after the two from the start.
    const Case cases[] = {
        {"full screen start", {}, nullptr, {true, true}},
        {"windowed", {"--windowed"}, nullptr, {false}},
        {"alt+enter", {"--windowed"}, alt_enter, {false, true}},
        {"enter alone",
         {"--windowed"},
         [](FakeLoopWindow& w, App&, std::size_t n) { w.input.hold(Key::Enter, n == 2); },
         {false}},
        {"request",
         {},
         [](FakeLoopWindow&, App& a, std::size_t n) {
             if (n == 3)
                 a.fullscreen_request = false;
         },
         {true, true, false}},
    };
    for (const Case& c : cases) {
        TestApp t;
        FakeLoopWindow w;
        w.close_after = 6;
        // A case without a script leaves `between` empty, which the fake window tests for;
        // wrapping the null function would throw when called.
        if (c.between)
            w.between = [&](FakeLoopWindow& win, std::size_t n) { c.between(win, t.app(), n); };
        ASSERT_EQ(run(t, w, c.args).status, 0) << c.what;
        EXPECT_EQ(w.fullscreen_calls, c.calls) << c.what;
        // A request is used up once served, so it cannot be applied again in the next frame.
        EXPECT_EQ(t->fullscreen_request, std::nullopt) << c.what;
        // The full-screen start asks again in its third frame, after two presents.
        if (c.what == "full screen start") {
            EXPECT_EQ(w.fullscreen_after, (std::vector<std::size_t>{0, 2}));
        }
    }
}

// The system pointer shows until the App has a pointer of its own.
TEST(WindowLoop, TheSystemPointerHidesOnceTheAppHasAPointer) {
    TestApp t;
    FakeLoopWindow w;
    w.close_after = 2;
    w.between = [](FakeLoopWindow& win, std::size_t) { win.input.mouse = {{50, 60}}; };
    ASSERT_EQ(run(t, w).status, 0);
    // Open, then per frame before and after the input: the mouse arrives for the second frame.
    EXPECT_EQ(w.cursor_calls, (std::vector<bool>{true, true, true, true, false}));
    EXPECT_EQ(t->pointer, std::make_pair(50, 60));
}

// Points VORNAKEL_SAVES (which the profile flush reads) at a folder of its own.
class LoopExit : public ::testing::Test {
protected:
    // The flush reads the process environment and not the map given to run(), so the variable has
    // to be set for real and removed afterwards, or later tests in this process would inherit it.
    void SetUp() override {
        root = dir.path() / "root";
        ASSERT_EQ(::setenv("VORNAKEL_SAVES", root.c_str(), 1), 0);
    }
    void TearDown() override { ::unsetenv("VORNAKEL_SAVES"); }

    vornakel::fixtures::TempDir dir;
    fs::path root;
};

// Every end flushes the profiles, writing only a changed store; a failed present and a lost
// display end with status 1.
TEST_F(LoopExit, EveryEndFlushesChangedProfiles) {
    struct Case {
        std::string what;
        bool changed;
        bool fail_present;
        bool lose;
        int status;
    };
    const Case cases[] = {
        {"closed, unchanged", false, false, false, 0},
        {"closed, changed", true, false, false, 0},
        {"present fails", true, true, false, 1},
        {"connection lost", true, false, true, 1},
    };
    for (const Case& c : cases) {
        // Clears what the previous case wrote; otherwise its profiles.bin would count for this
        // one.
        fs::remove_all(root);
        TestApp t;
        ASSERT_TRUE(t->profiles.create("Ada", 0).has_value());
        t->profiles_persistent = true;
        // Live options, store and saved bytes start out equal, so the unchanged case has nothing
        // to write. The changed cases touch the live options alone, which shows that the flush
        // carries them into the store before comparing.
        t->live_options = t->profiles.options;
        t->saved_profile_bytes = t->profiles.to_bytes();
        FakeLoopWindow w;
        w.close_after = 2;
        w.lose_connection = c.lose;
        if (c.fail_present)
            w.fail_at = {{2, "Failed to Update: Buffer size too large"}};
        // A change made during the frames, after the update's own flush (stubbed here).
        w.between = [&](FakeLoopWindow&, std::size_t) {
            if (c.changed)
                t->live_options.game_speed = 3.0f;
        };
        const LoopRun r = run(t, w);
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(fs::exists(root / "profiles.bin"), c.changed) << c.what;
        // A failed present is reported with its reason. A lost connection ends with the same
        // status but prints nothing here.
        if (c.fail_present)
            EXPECT_EQ(r.err, "cannot present frame: Failed to Update: Buffer size too large\n") << c.what;
        else
            EXPECT_EQ(r.err, "") << c.what;
    }
}

TEST(WindowLoop, AQuitRequestEndsTheLoopAfterItsFrame) {
    TestApp t;
    FakeLoopWindow w;
    // Far more presents than needed: should the quit request be ignored, the run still ends and
    // the count below fails instead of the test hanging.
    w.close_after = 100;
    w.between = [&](FakeLoopWindow&, std::size_t n) { t->quit_requested = n == 2; };
    ASSERT_EQ(run(t, w).status, 0);
    EXPECT_EQ(w.shown.size(), 2u);
    // Set before the loop: no frame at all.
    TestApp quit;
    quit->quit_requested = true;
    FakeLoopWindow none;
    ASSERT_EQ(run(quit, none).status, 0);
    EXPECT_TRUE(none.shown.empty());
}

using UnitAt = std::tuple<std::uint8_t, std::uint16_t, std::int32_t, std::int32_t, bool>;

// A 64 x 64 tile World with the units (owner, type, whole pixels; the alive flag is set later).
vornakel::sim::World world_of(const std::vector<UnitAt>& units) {
    vornakel::fixtures::WorldBuilder b(vornakel::fixtures::GameDataBuilder().build());
    b.size(64, 64);
    for (const auto& [owner, type, x, y, alive] : units)
        b.unit(owner, type, x, y);
    return b.build();
}

// The start screen's first frame centres the camera on the local player's first live unit that
// is no resource, clamped to the map; later frames leave the camera alone.
TEST(WindowLoop, TheStartScreenCentresTheCameraOnce) {
    struct Case {
        std::string what;
        std::vector<UnitAt> units;
        std::pair<std::int32_t, std::int32_t> camera;
    };
    // View 853 x 345 on a 64 x 64 tile map (2048 x 2048 pixels).
    const Case cases[] = {
        {"first own unit",
         {{1, 0, 300, 300, true}, {0, 176, 500, 500, true}, {0, 178, 550, 550, true}, {0, 188, 600, 600, true},
          {0, 0, 700, 900, false},
          {0, 7, 1000, 800, true}, {0, 0, 1500, 1500, true}},
         {1000 - 426, 800 - 172}},
        {"near the corner", {{0, 0, 40, 40, true}}, {0, 0}},
        {"far corner", {{0, 0, 2030, 2030, true}}, {2048 - 853, 2048 - 345}},
        {"none", {{0, 177, 700, 700, true}}, {5, 6}},
    };
    for (const Case& c : cases) {
        App app(world_of(c.units));
        // The builder is not given the alive flag, so it is set here; this relies on the World
        // keeping its units in the order they were added.
        for (std::size_t i = 0; i < c.units.size(); ++i)
            app.world.units[i].alive = std::get<4>(c.units[i]);
        app.local_player = 0;
        app.update_view(1280, 720);
        app.camera = {5, 6};
        centre_start_camera(app);
        EXPECT_EQ(app.camera, c.camera) << c.what;
    }

    // Through the loop: only with "--start-screen", only at the first frame.
    for (const bool start_screen : {true, false}) {
        TestApp t;
        t->world = world_of({{0, 0, 1000, 800, true}});
        t->local_player = 0;
        FakeLoopWindow w;
        w.close_after = 2;
        std::optional<std::pair<std::int32_t, std::int32_t>> after_first;
        w.between = [&](FakeLoopWindow&, std::size_t n) {
            if (n == 1) {
                after_first = t->camera;
                // Moves the camera away after frame 1. Were it centred again in frame 2, the final
                // check would find (574, 628) instead of (1, 2).
                t->camera = {1, 2};
            }
        };
        std::vector<std::string> args = {"--windowed"};
        if (start_screen)
            args.insert(args.end(), {"--start-screen", "ingame"});
        ASSERT_EQ(run(t, w, args).status, 0);
        EXPECT_EQ(after_first, start_screen ? std::make_pair(574, 628) : std::make_pair(0, 0)) << start_screen;
        EXPECT_EQ(t->camera, std::make_pair(1, 2)) << start_screen;
    }
}

}  // namespace
}  // namespace qm_view

// The gamepad probe: its lines for scripted frames on a scripted clock, one run through the layer,
// and the real program stopped by Ctrl+C.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gamepad_fakes.hpp"
#include "gamepad_probe.hpp"

// Drives run_probe with hand-made frames and a clock that moves only when the probe sleeps, then
// compares the whole printed text, the exit status and the number of polls. One test puts the real
// Gamepad layer between a scripted library and the probe, so that the dead zone and pointer speed
// take part in the sums. The last test spawns the built program, waits on a pipe for its first
// line, sends SIGINT and reaps the child. Only that last test spends real time.
extern char** environ;

namespace qm_view {
namespace {

using namespace std::chrono_literals;
using panewick::Key;
using namespace qm_view::pad_fakes;

// Starts far from zero: the probe measures from its own start.
struct FakeClock {
    // One day. A probe that compared this reading itself with a limit such as 0.05 s would not
    // poll even once.
    std::chrono::nanoseconds t = 86'400s;
    std::vector<std::chrono::milliseconds> sleeps;

    // Both callbacks hold `this`, so the FakeClock must stay in place while the returned
    // ProbeClock is in use.
    ProbeClock clock() {
        return {[this] { return t; },
                [this](std::chrono::milliseconds d) {
                    sleeps.push_back(d);
                    // Sleeping is the only thing that advances time, so a run of 63 polls takes no
                    // real waiting and its count is exact.
                    t += d;
                }};
    }
};

struct ProbeRun {
    std::string out;
    // Neither of the statuses the tests expect: 0 after at least one active frame, 3 after none.
    int status = -1;
    std::size_t polls = 0;
    FakeClock clock;
};

// Runs the probe over `frames` and then idle ones, for `seconds` (default: just long enough to
// poll each of `frames` once).
ProbeRun probe(const std::vector<PadFrame>& frames, std::optional<float> seconds = std::nullopt) {
    ProbeRun r;
    std::ostringstream out;
    // Half a step short of the next poll, so float rounding cannot add or drop one. Three frames
    // give 0.040 s: polls at 0, 16 and 32 ms, and the end before 48 ms.
    const float s = seconds.value_or(0.016f * static_cast<float>(frames.size()) - 0.008f);
    r.status = run_probe(
        s, "test sources",
        [&] { return r.polls < frames.size() ? frames[r.polls++] : (++r.polls, PadFrame{}); }, out,
        r.clock.clock());
    r.out = out.str();
    return r;
}

// A default PadFrame is inactive and the probe skips it, so frames that should print or count
// start from this one.
PadFrame active() {
    PadFrame f;
    f.active = true;
    return f;
}

TEST(GamepadProbe, AFramesLinesComeInTheirFixedOrder) {
    PadFrame all = active();
    all.keys = {Key::Home};
    // Home is already reported as pressed, so the expected text has no menu line for it; Enter and
    // Escape keep their list order. The summary counts one edge press, for Home in `keys`: neither
    // menu keys nor button flags add to it.
    all.menu_keys = {Key::Enter, Key::Home, Key::Escape};  // Home is in both lists
    all.a_held = all.a_pressed = all.x_pressed = all.y_pressed = all.lb_pressed = all.rb_pressed = true;
    all.rt_pressed = all.lt_held = all.view_pressed = true;
    all.b_pressed = all.start_pressed = all.any_held = true;  // no lines of their own
    all.dpad_pressed = {false, true, false, false};
    all.pan = {14, -3};
    const ProbeRun r = probe({all});
    EXPECT_EQ(r.out,
              "gamepad: test sources\n"
              "gamepad: pressed Home\n"
              "gamepad: menu Enter\n"
              "gamepad: menu Escape\n"
              "gamepad: south held (left click)\n"
              "gamepad: primary (A)\n"
              "gamepad: smart order (X)\n"
              "gamepad: attack-move (Y)\n"
              "gamepad: action radials (LB/RB)\n"
              "gamepad: shortcut radial (RT)\n"
              "gamepad: group radial / add (LT)\n"
              "gamepad: minimap pointer (View)\n"
              "gamepad: d-pad (false, true, false, false)\n"
              "gamepad: pan (14, -3)\n"
              "gamepad: 1 active frames, 1 edge presses, cursor moved (0, 0)\n");
    EXPECT_EQ(r.status, 0);
}

TEST(GamepadProbe, EachActiveFramePrintsItsOwnLinesAndTheSummaryAddsThemUp) {
    struct Case {
        const char* what;
        std::vector<PadFrame> frames;
        std::string lines;  // between the description and the summary
        std::string summary;
        int status;
    };
    PadFrame lb = active(), rb = active(), both = active(), home = active(), two = active(), ptr = active(),
             small = active(), pan_y = active(), inactive, left = active();
    lb.lb_pressed = true;
    rb.rb_pressed = true;
    both.lb_pressed = both.rb_pressed = true;
    home.keys = {Key::Home};
    two.keys = {Key::Home, Key::F10};
    // F10 is in `keys` too, so it gives one pressed line and no menu line, and counts once: 1 from
    // `home` plus 2 from here make 3.
    two.menu_keys = {Key::F10};
    // Three of these add up to 1.2, which rounds to 1. Rounding each frame first would give 0.
    ptr.pointer = {0.4f, 0.4f};
    // -0.4 must print as 0, not as -0, while 0.6 rounds up to 1.
    small.pointer = {-0.4f, 0.6f};
    pan_y.pan = {0, 2};
    inactive.keys = {Key::Home};  // never looked at
    inactive.a_pressed = true;
    inactive.pointer = {5, 5};
    left.dpad_pressed = {true, false, false, false};
    const Case cases[] = {
        {"LB and RB print one line", {lb, rb, both},
         "gamepad: action radials (LB/RB)\ngamepad: action radials (LB/RB)\ngamepad: action radials (LB/RB)\n",
         "3 active frames, 0 edge presses, cursor moved (0, 0)", 0},
        {"pressed keys count as edges", {home, two},
         "gamepad: pressed Home\ngamepad: pressed Home\ngamepad: pressed F10\n",
         "2 active frames, 3 edge presses, cursor moved (0, 0)", 0},
        {"motion is summed, then rounded", {ptr, ptr, ptr}, "", "3 active frames, 0 edge presses, cursor moved (1, 1)", 0},
        {"a small negative motion rounds to 0", {small}, "", "1 active frames, 0 edge presses, cursor moved (0, 1)", 0},
        {"pan with one non-zero part", {pan_y}, "gamepad: pan (0, 2)\n",
         "1 active frames, 0 edge presses, cursor moved (0, 0)", 0},
        {"d-pad left", {left}, "gamepad: d-pad (true, false, false, false)\n",
         "1 active frames, 0 edge presses, cursor moved (0, 0)", 0},
        {"an active frame without keys is input", {active()}, "", "1 active frames, 0 edge presses, cursor moved (0, 0)", 0},
        {"inactive frames print nothing", {inactive, inactive}, "", "0 active frames, 0 edge presses, cursor moved (0, 0)", 3},
    };
    for (const Case& c : cases) {
        const ProbeRun r = probe(c.frames);
        // Shows that the default duration polled each frame once, with no idle frame after them.
        EXPECT_EQ(r.polls, c.frames.size()) << c.what;
        EXPECT_EQ(r.out, "gamepad: test sources\n" + c.lines + "gamepad: " + c.summary + "\n") << c.what;
        EXPECT_EQ(r.status, c.status) << c.what;
    }
}

TEST(GamepadProbe, ItPollsEvery16MsWhileTheSecondsExceedTheElapsedTime) {
    struct Case {
        float seconds;
        std::size_t polls;
    };
    // The poll at 0 ms needs a limit above zero. 1 s gives 63 polls, the last at 62 * 16 = 992 ms,
    // as 1008 ms is too late. NaN compares false with everything, so it ends the loop at once.
    const Case cases[] = {
        {0.05f, 4},  // at 0, 16, 32 and 48 ms
        {0.048f, 3},  // 48 ms is not before 48 ms
        {1.0f, 63},
        {0.0f, 0},
        {-1.0f, 0},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {-std::numeric_limits<float>::infinity(), 0},
    };
    for (const Case& c : cases) {
        const ProbeRun r = probe({}, c.seconds);
        EXPECT_EQ(r.polls, c.polls) << c.seconds;
        // One sleep follows each poll, the last included, and none is shortened to fit the time
        // left.
        EXPECT_EQ(r.clock.sleeps, std::vector<std::chrono::milliseconds>(c.polls, 16ms)) << c.seconds;
        EXPECT_EQ(r.status, 3) << c.seconds;
        EXPECT_EQ(r.out, "gamepad: test sources\ngamepad: 0 active frames, 0 edge presses, cursor moved (0, 0)\n")
            << c.seconds;
    }
}

TEST(GamepadProbe, AStickThroughTheLayerMovesTheCursor) {
    // A left stick at (0.14778, -0.14778) leaves (0.025, -0.025) after the dead zone: 0.4 pixels
    // a frame right and down.
    auto lib = std::make_shared<LibraryScript>();
    lib->pads.push_back({"0", "Scripted", {}, {{gamepad::PadAxis::LeftX, 0.14778f}, {gamepad::PadAxis::LeftY, -0.14778f}}});
    // Null pipes point the joystick prefix into an empty folder, hence "js unavailable" in the
    // text below; the frames come from the scripted library alone.
    Gamepad pad = Gamepad::open(vornakel::Env::from({}), fake_sources(nullptr, lib));
    std::ostringstream out;
    FakeClock clock;
    int polls = 0;
    // 0.04 s allows polls at 0, 16 and 32 ms. Three times 0.4 pixels is 1.2, so the cursor moves
    // by 1 on both axes.
    const int status = run_probe(0.04f, pad.describe(), [&] {
        ++polls;
        return pad.poll();
    }, out, clock.clock());
    EXPECT_EQ(polls, 3);
    EXPECT_EQ(out.str(), "gamepad: js unavailable; SDL2: 0 Scripted left=(0.15,-0.15) right=(0.00,0.00)\n"
                         "gamepad: 3 active frames, 0 edge presses, cursor moved (1, 1)\n");
    EXPECT_EQ(status, 0);
}

// The real program, stopped with SIGINT once its probe has described the sources.
TEST(GamepadProbeProgram, CtrlCEndsALongProbe) {
    const std::string program = (std::filesystem::path(VK_BINARY_DIR) / "qm_view").string();
    int out[2];
    // Close-on-exec keeps the child from inheriting either end under its own number. The copy that
    // adddup2 makes on stdout does not carry the flag and survives the exec.
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    // SIGINT at its default even when this test runs with it ignored.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t def, none;
    sigemptyset(&def);
    sigaddset(&def, SIGINT);
    // A blocked SIGINT would be inherited through the exec and stay pending, so the child starts
    // with nothing blocked.
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &def);
    posix_spawnattr_setsigmask(&attr, &none);
    // The two signal sets take effect only with these flags.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    std::vector<std::string> args = {program, "--gamepad-probe", "60"};
    std::vector<char*> argv;
    // The pointers lead into the strings of `args`, which must not change until the spawn is done.
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::string home = "HOME=/nonexistent";
    // The child sees HOME and nothing else, so the settings of the shell running the test cannot
    // alter the result.
    char* envp[] = {home.data(), nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), envp);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(out[1]);
    // Checked only after the spawn objects and the writing end are released. With that end still
    // open here, the read below would never see end of file if the child died early.
    ASSERT_EQ(spawned, 0);

    // The first line comes once the sources are open.
    std::string first;
    char ch = 0;
    // Blocks until a whole line or end of file, so the signal is not sent before the probe has
    // spoken.
    while (::read(out[0], &ch, 1) == 1 && ch != '\n')
        first += ch;
    // Not an ASSERT: a wrong line must not return early and leave the child running.
    EXPECT_TRUE(first.starts_with("gamepad: ")) << first;
    ASSERT_EQ(::kill(pid, SIGINT), 0);

    int status = 0;
    pid_t done = 0;
    // Waits up to 1000 * 10 ms = 10 s, well below the 60 s asked for, so a probe that merely ran
    // its full time cannot pass. waitpid gives 0 while the child still runs.
    for (int i = 0; i < 1000 && done == 0; ++i) {
        done = ::waitpid(pid, &status, WNOHANG);
        if (done == 0)
            std::this_thread::sleep_for(10ms);
    }
    // Kill and reap, so that a failed test leaves no process behind.
    if (done == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        ADD_FAILURE() << "the probe went on after SIGINT";
    } else {
        // The child must die of the signal itself; a normal exit, whatever its code, fails.
        // WTERMSIG has a meaning only once WIFSIGNALED holds.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    }
    ::close(out[0]);
}

}  // namespace
}  // namespace qm_view

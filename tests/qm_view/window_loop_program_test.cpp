// The real program's window run on an X server the test starts, and its ends without one.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/files.hpp"
#include "fixtures/install.hpp"
#include "fixtures/program_run.hpp"
#include "fixtures/temp_dir.hpp"
#include "fixtures/xvfb.hpp"
// Xlib's macros come last so they cannot clash with the headers above.
#include "fixtures/x_client.hpp"

#include <X11/keysym.h>

namespace {

namespace fs = std::filesystem;
namespace fx = vornakel::fixtures;

constexpr const char* TITLE = "Vornakel - reconstructed Quellmark";
const std::string NO_WINDOW(fx::NO_WINDOW_LINE);

std::string text_of(const fs::path& p) {
    const auto bytes = vornakel::read_file(p);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// A fixture installation with its cache built once, and a home for each run.
class WindowRun : public ::testing::Test {
protected:
    void SetUp() override {
        fx::write_fixture_install(dir.path() / "install");
        fs::create_directories(work);
        fs::create_directories(scratch);
    }

    std::vector<std::string> env(std::vector<std::string> extra = {}) const {
        std::vector<std::string> e = {"HOME=" + (dir.path() / "home").string(),
                                      "QM_INSTALL=" + (dir.path() / "install").string(),
                                      "VORNAKEL_CACHE=" + (dir.path() / "cache").string(),
                                      "VORNAKEL_SAVES=" + (dir.path() / "data").string(), "QM_NO_AUDIO=1",
                                      "QM_GAMEPAD=0"};
        e.insert(e.end(), extra.begin(), extra.end());
        return e;
    }

    // Starts the program without waiting; its output goes to files in `scratch`.
    pid_t start(const std::vector<std::string>& args, const std::vector<std::string>& environment) const {
        std::vector<std::string> argv_text = {(fs::path(VK_BINARY_DIR) / "qm_view").string()};
        argv_text.insert(argv_text.end(), args.begin(), args.end());
        std::vector<std::string> env_text = environment;
        std::vector<char*> argv, envp;
        for (auto& a : argv_text)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : env_text)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        const std::string out = (scratch / "out.txt").string(), err = (scratch / "err.txt").string();
        const std::string wd = work.string();
        const pid_t child = ::fork();
        if (child == 0) {
            const int in = ::open("/dev/null", O_RDONLY);
            const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (in < 0 || o < 0 || e < 0 || ::chdir(wd.c_str()) != 0)
                ::_exit(126);
            ::dup2(in, 0);
            ::dup2(o, 1);
            ::dup2(e, 2);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        return child;
    }

    // The exit status, or -1 when the child did not end normally within `seconds` (it is killed).
    static int finish(pid_t child, double seconds = 30.0) {
        int raw = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            const pid_t r = ::waitpid(child, &raw, WNOHANG);
            if (r == child)
                return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::kill(child, SIGKILL);
        ::waitpid(child, &raw, 0);
        return -1;
    }

    std::string err() const { return text_of(scratch / "err.txt"); }

    // Waits until the program's window shows and has presented a few frames.
    ::Window wait_for_frames(const fx::XClient& client, const fs::path& log) const {
        ::Window id = 0;
        fx::pump_until([] {}, [&] {
            id = client.find_window(TITLE);
            const std::string lines = text_of(log);
            return id != 0 && std::count(lines.begin(), lines.end(), '\n') >= 3;
        }, 60.0);
        return id;
    }

    fx::TempDir dir;
    fs::path work = dir.path() / "work";
    fs::path scratch = dir.path() / "scratch";
};

TEST_F(WindowRun, OpensOnX11AndEndsWithTheCloseRequest) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> env;
        std::string window_line;
        unsigned width, height;
    };
    const Case cases[] = {
        {{"--windowed", "--no-intro"}, {}, "", 1280, 720},
        {{"--windowed", "--no-intro", "--width", "1000", "--height", "1000"}, {}, "window: 1000x1000\n", 1000, 1000},
        // X11 asked for: the Wayland variables are never read.
        {{"--windowed", "--no-intro", "--display", " XWayland "},
         {"WAYLAND_DISPLAY=wayland-nowhere", "WAYLAND_SOCKET=987"},
         "",
         1280,
         720},
    };
    for (const Case& c : cases) {
        fx::Xvfb server;
        fx::XClient client(server.display());
        const fs::path log = scratch / "frames.log";
        fs::remove(log);
        auto e = env(c.env);
        e.push_back("DISPLAY=" + server.display());
        e.push_back("VK_FRAME_LOG=" + log.string());
        const pid_t child = start(c.args, e);
        const ::Window id = wait_for_frames(client, log);
        ASSERT_NE(id, 0u) << err();
        const auto g = client.geometry(id);
        EXPECT_EQ(g.width, c.width);
        EXPECT_EQ(g.height, c.height);
        client.send_delete(id);
        EXPECT_EQ(finish(child), 0) << err();
        const std::string text = err();
        const std::size_t at = text.find("display: x11\n");
        ASSERT_NE(at, std::string::npos) << text;
        EXPECT_EQ(text.substr(at), "display: x11\n" + c.window_line) << text;
        // Nothing changed the profiles: none were written.
        EXPECT_FALSE(fs::exists(dir.path() / "data/profiles.bin"));
    }
}

// Alt+Enter through the server's input: one full-screen request per press, however long the keys
// stay down, seen by a client acting as window manager.
TEST_F(WindowRun, AltEnterAsksForFullScreenOncePerPress) {
    fx::Xvfb server;
    fx::XClient wm(server.display());
    const fs::path log = scratch / "frames.log";
    auto e = env({"DISPLAY=" + server.display(), "VK_FRAME_LOG=" + log.string()});
    const pid_t child = start({"--windowed", "--no-intro"}, e);
    const ::Window id = wait_for_frames(wm, log);
    ASSERT_NE(id, 0u) << err();
    // The window is mapped: taking the redirect now sees the requests without holding up the map.
    XSelectInput(wm.display(), wm.root(), SubstructureRedirectMask | SubstructureNotifyMask);
    wm.focus(id);
    wm.sync();
    const Atom state = wm.atom("_NET_WM_STATE");
    // The requests seen until `wanted` came (10 s at most), then during `settle` seconds more.
    const auto requests = [&](std::size_t wanted, double settle) {
        std::vector<long> seen;
        const auto take = [&] {
            while (XPending(wm.display())) {
                XEvent ev{};
                XNextEvent(wm.display(), &ev);
                if (ev.type == ClientMessage && ev.xclient.message_type == state && ev.xclient.window == id)
                    seen.push_back(ev.xclient.data.l[0]);
            }
        };
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (seen.size() < wanted && std::chrono::steady_clock::now() < limit) {
            take();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(settle);
        while (std::chrono::steady_clock::now() < end) {
            take();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return seen;
    };
    // Nothing asked while nothing is pressed (a windowed start asks no second time).
    EXPECT_TRUE(requests(0, 0.3).empty());
    wm.key(XK_Alt_L, true);
    wm.key(XK_Return, true);
    wm.sync();
    // Held for many frames: still one request.
    EXPECT_EQ(requests(1, 0.5), std::vector<long>{1});
    wm.key(XK_Return, false);
    wm.sync();
    EXPECT_TRUE(requests(0, 0.2).empty());
    // A second press while Alt stays down flips back.
    wm.key(XK_Return, true);
    wm.sync();
    EXPECT_EQ(requests(1, 0.5), std::vector<long>{0});
    wm.key(XK_Return, false);
    wm.key(XK_Alt_L, false);
    wm.sync();
    wm.send_delete(id);
    EXPECT_EQ(finish(child), 0) << err();
}

// Xlib ends the process itself when the server goes away, with its own line: "X connection to
// ... broken" when the write found the pipe closed, "XIO: fatal IO error ... on X server" when a
// read failed first (which one depends on how the server's end went).
TEST_F(WindowRun, AServerThatGoesAwayEndsTheRunWithStatus1) {
    auto server = std::make_unique<fx::Xvfb>();
    const std::string display = server->display();
    const fs::path log = scratch / "frames.log";
    auto e = env({"DISPLAY=" + display, "VK_FRAME_LOG=" + log.string()});
    const pid_t child = start({"--windowed", "--no-intro"}, e);
    {
        fx::XClient client(display);
        ASSERT_NE(wait_for_frames(client, log), 0u) << err();
    }
    server.reset();
    EXPECT_EQ(finish(child), 1) << err();
    const bool broken = err().find("X connection to " + display + " broken") != std::string::npos;
    const bool io_error = err().find("XIO:  fatal IO error") != std::string::npos &&
                          err().find("on X server \"" + display + "\"") != std::string::npos;
    EXPECT_TRUE(broken || io_error) << err();
}

TEST_F(WindowRun, ADisplayChoiceOrSessionThatCannotServeEndsTheRun) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> env;
        int status;
        std::string line;
    };
    const Case cases[] = {
        {{"--windowed"}, {}, 1, NO_WINDOW},
        {{"--display", "x11"}, {"WAYLAND_DISPLAY=wayland-nowhere"}, 1, NO_WINDOW},
        {{"--display", "wayland"}, {}, 1, "--display wayland: no Wayland session (WAYLAND_DISPLAY is unset)\n"},
        {{"--display", "bogus"}, {}, 2, "--display bogus: expected wayland, x11 or auto\n"},
        {{}, {"VORNAKEL_DISPLAY= Mir "}, 2, "--display mir: expected wayland, x11 or auto\n"},
    };
    for (const Case& c : cases) {
        const auto r = fx::run_program(fs::path(VK_BINARY_DIR) / "qm_view", c.args, env(c.env), work, scratch);
        EXPECT_EQ(r.status, c.status) << c.line;
        EXPECT_TRUE(r.err.ends_with("(install without glue/mainmenu webm)\n" + c.line)) << r.err;
    }
}

}  // namespace

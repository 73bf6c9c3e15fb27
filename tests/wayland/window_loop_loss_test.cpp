// The real program's window run on the scripted compositor: a dropped connection ends the run
// with the back end's one line and status 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/files.hpp"
#include "fixtures/install.hpp"
#include "fixtures/temp_dir.hpp"
#include "wayland/fake_compositor.hpp"

namespace {

namespace fs = std::filesystem;

// A file that can't be read gives an empty string, so a log can be polled before the program has
// created it.
std::string text_of(const fs::path& p) {
    const auto bytes = vornakel::read_file(p);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

TEST(WaylandWindowRun, ALostConnectionEndsTheRunWithStatus1) {
    vornakel::fixtures::TempDir dir;
    vornakel::fixtures::write_fixture_install(dir.path() / "install");
    fake::Compositor c;
    const fs::path err_path = dir.path() / "err.txt";
    const fs::path log = dir.path() / "frames.log";
    // This is the child's whole environment, so no display variable of the test's own session
    // reaches it.
    std::vector<std::string> env_text = {
        "HOME=" + dir.path().string(), "QM_INSTALL=" + (dir.path() / "install").string(),
        "VORNAKEL_CACHE=" + (dir.path() / "cache").string(), "VORNAKEL_SAVES=" + (dir.path() / "data").string(),
        "QM_NO_AUDIO=1", "QM_GAMEPAD=0", "XDG_RUNTIME_DIR=" + c.runtime_dir(), "WAYLAND_DISPLAY=" + c.socket_name(),
        "VK_FRAME_LOG=" + log.string()};
    std::vector<std::string> argv_text = {(fs::path(VK_BINARY_DIR) / "qm_view").string(), "--windowed",
                                          "--no-intro", "--display", "wayland"};
    // These point into the strings above, which must stay unchanged until execve. All of it is
    // built before the fork, so the child allocates nothing.
    std::vector<char*> argv, envp;
    for (auto& a : argv_text)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env_text)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string err_file = err_path.string();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit, so it never runs the test's own cleanup. Status 126 means
    // the redirection failed and 127 that the program did not start. Neither passes for the
    // expected 1.
    if (child == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open("/dev/null", O_WRONLY);
        const int e = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || e < 0)
            ::_exit(126);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(e, 2);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    // Frames run on the compositor: then it drops the client.
    const auto until = [](const std::function<bool()>& done, double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Asked once more after the deadline, so a condition met during the last sleep still
        // counts.
        return done();
    };
    const bool running = until(
        [&] {
            const std::string lines = text_of(log);
            return std::count(lines.begin(), lines.end(), '\n') >= 3;
        },
        60.0);
    // Not an ASSERT: even after a failure the child has to be disconnected and reaped.
    EXPECT_TRUE(running) << text_of(err_path);
    c.run([](fake::Compositor& s) { s.disconnect_client(); });
    int raw = 0;
    bool reaped = false;
    // Once the child is reaped, another waitpid would fail, and until calls this again after
    // success. The flag keeps the answer true.
    const bool ended = until([&] { return reaped = reaped || ::waitpid(child, &raw, WNOHANG) == child; }, 30.0);
    if (!ended) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &raw, 0);
    }
    // Comes after the kill, so a hanging child is not left behind.
    ASSERT_TRUE(ended);
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 1);
    const std::string err = text_of(err_path);
    // Startup lines up to this one are not judged. Finding it also shows that the program chose
    // Wayland.
    const std::size_t at = err.find("display: wayland\n");
    ASSERT_NE(at, std::string::npos) << err;
    std::string after = err.substr(at + std::string("display: wayland\n").size());
    // A sanitizer build reports leaks of the display libraries after the program's own lines.
    if (const std::size_t report = after.find("\n====="); report != std::string::npos) {
        // Keeps the newline before the report, then drops blank lines: a message followed by two
        // newlines ends with one.
        after.resize(report + 1);
        while (after.ends_with("\n\n"))
            after.pop_back();
    }
    EXPECT_EQ(std::count(after.begin(), after.end(), '\n'), 1) << after;
    // Which step notices the loss first depends on timing, so any of the three beginnings will do.
    const bool known = after.starts_with("Error while trying to flush the wayland socket: ") ||
                       after.starts_with("Error while trying to read from the wayland socket: ") ||
                       after.starts_with("Wayland event dispatch failed: ");
    EXPECT_TRUE(known) << after;
}

}  // namespace

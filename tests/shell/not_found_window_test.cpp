// The program without an installation: the not-found lines in their window, then status 2.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "fixtures/temp_dir.hpp"
#include "fixtures/xvfb.hpp"
// Xlib's macros come last so they cannot clash with the headers above.
#include "fixtures/x_client.hpp"

namespace vk = vornakel;

namespace {

TEST(NotFoundWindow, ProgramWaitsForTheWindowThenEndsWithStatusTwo) {
    vk::fixtures::Xvfb server;
    vk::fixtures::XClient client(server.display());
    vk::fixtures::TempDir home;
    const std::string program = (std::filesystem::path(VK_BINARY_DIR) / "qm_view").string();
    const std::string display = "DISPLAY=" + server.display();
    const std::string home_var = "HOME=" + home.path().string();
    std::vector<const char*> argv = {program.c_str(), nullptr};
    std::vector<const char*> envp = {display.c_str(), home_var.c_str(), "PATH=/usr/bin:/bin",
                                     nullptr};
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::execve(program.c_str(), const_cast<char* const*>(argv.data()),
                 const_cast<char* const*>(envp.data()));
        ::_exit(127);
    }
    ::Window id = 0;
    const bool shown = vk::fixtures::pump_until(
        [] {}, [&] { return (id = client.find_window("Vornakel")) != 0; }, 10.0);
    EXPECT_TRUE(shown);
    int status = 0;
    if (shown) {
        // Still running: it waits for the user.
        EXPECT_EQ(::waitpid(child, &status, WNOHANG), 0);
        client.send_delete(id);
    } else {
        ::kill(child, SIGKILL);
    }
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
}

}  // namespace

// The start-up message window: its lines, its settings, and the ways it ends.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <future>
#include <string>

#include "fixtures/xvfb.hpp"
#include "message_window.hpp"
#include "render.hpp"
// Xlib's macros come last so they cannot clash with the headers above.
#include "fixtures/x_client.hpp"

#include <X11/keysym.h>

namespace vk = vornakel;
using vk::fixtures::pump_until;
using vk::fixtures::XClient;
using vk::fixtures::Xvfb;
using namespace std::chrono_literals;

namespace {

const std::array<std::string, 4> LINES = {
    "Quellmark: Lumivar was not found.", "", "Start Vornakel with --install <Quellmark folder>",
    "or set QM_INSTALL to that folder."};

// The window call blocks, so it gets its own thread. A future from std::async waits in its
// destructor for the task to end, so a test that leaves the window open hangs instead of failing.
std::future<void> show_in_background() {
    return std::async(std::launch::async, [] { vk::show_message_window(LINES); });
}

TEST(MessageWindow, ReturnsAtOnceWithoutADisplay) {
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("WAYLAND_SOCKET");
    // The display variables must be gone before the thread starts, since the window code could
    // otherwise reach a real desktop and wait there for a user.
    auto done = show_in_background();
    EXPECT_EQ(done.wait_for(10s), std::future_status::ready);
}

class MessageWindowOnX : public ::testing::Test {
protected:
    void SetUp() override { server_.export_display(); }

    // Waits for the window, checks what it shows, and returns its id.
    ::Window shown() {
        ::Window id = 0;
        // The window opens on another thread at an unknown moment, so its title is polled for. The
        // id stays 0 if it never appears, and callers must stop on that value.
        EXPECT_TRUE(pump_until([] {}, [&] { return (id = client_.find_window("Vornakel")) != 0; }));
        if (!id) return 0;
        // The expected picture is drawn with the program's own Framebuffer text routine, the four
        // lines at y = 40, 68, 96 and 124, so the comparison checks layout and colour, not the
        // glyph shapes themselves.
        vk::Framebuffer want(900, 200);
        for (std::size_t i = 0; i < LINES.size(); ++i)
            want.text(24, static_cast<std::int32_t>(40 + 28 * i), LINES[i], 0xDCDCDC, 2);
        // The window may exist before its first frame is drawn, so the pixels are fetched again
        // until they match. The optional stays empty while no picture could be read.
        std::optional<std::vector<std::uint32_t>> got;
        EXPECT_TRUE(pump_until([&] { got = client_.pixels(id, 900, 200); },
                               [&] { return got && *got == want.pixels; }));
        // A frame on screen means the server has handled the whole opening too.
        const auto g = client_.geometry(id);
        EXPECT_EQ(g.width, 900u);
        EXPECT_EQ(g.height, 200u);
        // The position 510, 440 centres a 900 by 200 window on a 1920 by 1080 screen: (1920 - 900)
        // / 2 and (1080 - 200) / 2.
        EXPECT_EQ(g.x, 510);
        EXPECT_EQ(g.y, 440);
        XSizeHints hints{};
        long supplied = 0;
        EXPECT_TRUE(XGetWMNormalHints(client_.display(), id, &hints, &supplied));
        EXPECT_EQ(hints.min_width, 900);
        EXPECT_EQ(hints.max_height, 200);
        EXPECT_TRUE(client_.property(id, "_MOTIF_WM_HINTS").empty());  // keeps its title bar
        return id;
    }

    // The server must be declared before the client: the client's initialiser asks it for the
    // display name, and destruction in reverse order closes the client first.
    Xvfb server_;
    XClient client_{server_.display()};
};

TEST_F(MessageWindowOnX, ShowsItsLinesAndReturnsOnEscape) {
    auto done = show_in_background();
    const ::Window id = shown();
    ASSERT_NE(id, 0u);
    EXPECT_EQ(done.wait_for(200ms), std::future_status::timeout);  // waits for the user
    const auto g = client_.geometry(id);
    // The pointer is put inside the window and the focus set explicitly, so that the key press
    // reaches this window without relying on a window manager.
    client_.move_pointer(g.x + 10, g.y + 10);
    client_.focus(id);
    client_.key(XK_Escape, true);
    client_.sync();
    const bool ended = done.wait_for(10s) == std::future_status::ready;
    EXPECT_TRUE(ended);
    // If Escape did not work, the window is closed this way; otherwise the destructor of the
    // future would block the whole test run.
    if (!ended) client_.send_delete(id);
    client_.key(XK_Escape, false);
    client_.sync();
}

TEST_F(MessageWindowOnX, ReturnsWhenClosed) {
    auto done = show_in_background();
    const ::Window id = shown();
    ASSERT_NE(id, 0u);
    client_.send_delete(id);
    EXPECT_EQ(done.wait_for(10s), std::future_status::ready);
}

}  // namespace

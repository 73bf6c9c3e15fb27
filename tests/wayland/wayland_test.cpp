// The Wayland back end against a scripted compositor.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "fixtures/temp_dir.hpp"
#include "fixtures/xvfb.hpp"
#include "os/posix/wayland/wayland_window.hpp"
#include "panewick/panewick.hpp"
#include "wayland/env_guard.hpp"
#include "wayland/fake_compositor.hpp"
#include "wayland/fake_gpu.hpp"

namespace pw = panewick;
namespace wl = panewick::wayland;

namespace {

// Restores the variables a test changes.
using wayland_test::EnvGuard;

// The WindowConfig defaults: titled, with borders, resizable and opaque.
pw::WindowConfig plain() { return {}; }

// Points the environment at the compositor, so callers create an EnvGuard first. A refused open is
// recorded as a non-fatal failure and returns null, so each caller asserts the pointer before
// using it.
std::unique_ptr<wl::Window> open_on(fake::Compositor& c, pw::WindowConfig cfg = plain(),
                                    std::size_t w = 64, std::size_t h = 48) {
    c.export_env();
    auto win = wl::Window::open("Vornakel", w, h, cfg);
    EXPECT_TRUE(win.has_value()) << (win ? "" : win.error().message);
    // Replaced only after open has returned, so it affects what the window does from its first
    // present on.
    if (win) (*win)->gl_loader = &fake::no_gpu_loader();
    return win ? std::move(*win) : nullptr;
}

// Lets every event the compositor has sent reach the handlers, then runs the pump.
void settle(wl::Window& w) {
    // A failed ASSERT leaves only this helper, not the calling test. The roundtrip also sends
    // requests queued earlier, but those made by the update below wait for the next flush.
    ASSERT_TRUE(w.display->roundtrip());
    w.update();
}

std::vector<std::uint32_t> frame(std::size_t n, std::uint32_t v) { return std::vector<std::uint32_t>(n, v); }

// Draws at the window's current size, so after a configure the caller settles first to get a frame
// of the new size. The stride equals the width: rows have no padding.
void present(wl::Window& w, std::uint32_t colour = 0x00123456) {
    const auto px = frame(std::size_t(w.width) * w.height, colour);
    auto r = w.present(px, w.width, w.height, w.width);
    ASSERT_TRUE(r.has_value()) << r.error().message;
}

// Plain values copied out inside run, so the checks hold no pointers into the compositor's own
// buffer list.
struct BufferView {
    std::int32_t width;
    bool destroyed;
    // Buffers made from the same pool show the same list, so a later buffer also reports resizes
    // made before it existed.
    std::vector<std::int32_t> resizes;  // of the buffer's pool
};

std::vector<BufferView> buffers_of(fake::Compositor& c) {
    std::vector<BufferView> out;
    // Keeps the order of the compositor's list, which the tests index: 0 is the buffer of the
    // first frame.
    c.run([&](fake::Compositor& s) {
        for (auto& b : s.buffers) out.push_back({b->width, b->destroyed, b->pool->resizes});
    });
    return out;
}

}  // namespace

// A WAYLAND_SOCKET value takes precedence over the display name, and a bad one is an error of its
// own: the first three rows carry a working display and still expect InvalidFd.
TEST(WaylandSocket, ChoiceFromTheEnvironment) {
    EnvGuard guard;
    fake::Compositor c;
    const std::string runtime = c.runtime_dir();
    struct Case {
        const char* name;
        // Nothing means the variable is unset, which differs from set to an empty string.
        std::optional<std::string> socket, display, runtime_dir;
        std::optional<std::string> error;  // nothing: connects
    };
    // At 120 bytes the name alone is over the 107-byte path limit, whatever folder goes before it.
    const std::string long_name(120, 'x');
    // The absolute display row has a relative runtime folder on purpose: a display name starting
    // with a slash is used as the whole path, so the folder is not consulted.
    const std::vector<Case> cases = {
        {"socket not a number", "abc", c.socket_name(), runtime, "InvalidFd"},
        {"socket negative", "-1", c.socket_name(), runtime, "InvalidFd"},
        {"socket closed", "987", c.socket_name(), runtime, "InvalidFd"},
        {"no display name", std::nullopt, std::nullopt, runtime, "NoCompositor"},
        {"relative runtime folder", std::nullopt, c.socket_name(), "relative/dir", "NoCompositor"},
        {"no runtime folder", std::nullopt, c.socket_name(), std::nullopt, "NoCompositor"},
        {"path too long", std::nullopt, long_name, runtime, "NoCompositor"},
        {"absolute display", std::nullopt, runtime + "/" + c.socket_name(), "relative", std::nullopt},
        {"display below runtime folder", std::nullopt, c.socket_name(), runtime, std::nullopt},
        {"missing socket", std::nullopt, "nothing-here", runtime, "NoCompositor"},
    };
    const auto set = [](const char* n, const std::optional<std::string>& v) {
        if (v) ::setenv(n, v->c_str(), 1);
        else ::unsetenv(n);
    };
    // Each row sets or clears all three variables, so nothing carries over from the row before.
    for (const auto& k : cases) {
        set("WAYLAND_SOCKET", k.socket);
        set("WAYLAND_DISPLAY", k.display);
        set("XDG_RUNTIME_DIR", k.runtime_dir);
        auto fd = wl::connect_socket();
        if (k.error) {
            ASSERT_FALSE(fd.has_value()) << k.name;
            EXPECT_EQ(fd.error(), *k.error) << k.name;
        } else {
            ASSERT_TRUE(fd.has_value()) << k.name << ": " << fd.error();
            EXPECT_GE(*fd, 0);
            ::close(*fd);
        }
        // The variable is removed even when its value was rejected, so neither a second attempt
        // nor a child process sees it again.
        if (k.socket) {
            EXPECT_EQ(std::getenv("WAYLAND_SOCKET"), nullptr) << k.name;
        }
    }

    // A handed-over descriptor is used as it is, loses its variable and closes on exec.
    int pair[2];
    // A connected pair gives an open descriptor with no compositor behind it, so success here
    // shows that the descriptor is accepted without any exchange. It is created without
    // SOCK_CLOEXEC, so the flag checked below was added by connect_socket.
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    ::setenv("WAYLAND_SOCKET", std::to_string(pair[0]).c_str(), 1);
    auto fd = wl::connect_socket();
    ASSERT_TRUE(fd.has_value());
    EXPECT_EQ(*fd, pair[0]);
    EXPECT_EQ(std::getenv("WAYLAND_SOCKET"), nullptr);
    EXPECT_TRUE(::fcntl(*fd, F_GETFD) & FD_CLOEXEC);
    ::close(pair[0]);
    ::close(pair[1]);

    ::setenv("WAYLAND_SOCKET", "abc", 1);
    // The third argument is the byte size of one frame: 64 * 48 pixels of 4 bytes, 12288. The open
    // wraps the socket error's name in its own message.
    auto opened = wl::DisplayInfo::open(64, 48, 64 * 48 * 4, "t", plain());
    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(opened.error().message, "Failed to connect to the Wayland display: InvalidFd");
}

// A socket address holds at most 107 path bytes and the terminating zero: a 107-byte path to the
// compositor connects, a 108-byte one is refused without being cut short.
TEST(WaylandSocket, PathAtTheAddressLimit) {
    EnvGuard guard;
    fake::Compositor c;
    const std::filesystem::path socket = std::filesystem::path(c.runtime_dir()) / c.socket_name();
    vornakel::fixtures::TempDir dir;
    const std::string base = dir.path().string() + "/";
    // Leaves at least three characters for the link name. A longer base would make the unsigned
    // subtraction below wrap round.
    ASSERT_LT(base.size() + 2, 107u);
    ::unsetenv("WAYLAND_SOCKET");
    // With a 30-byte base the names are 77 and 78 letters long. The shorter length must come
    // first, because its link stays in place for the second pass.
    for (const std::size_t length : {107u, 108u}) {
        // Links to the compositor's socket whose own paths are exactly `length` bytes long.
        const std::string path = base + std::string(length - base.size(), 'w');
        ASSERT_EQ(path.size(), length);
        // The system follows the link itself, so only the length of the link's path counts, not
        // that of the socket behind it.
        std::filesystem::create_symlink(socket, path);
        ::setenv("WAYLAND_DISPLAY", path.c_str(), 1);
        auto fd = wl::connect_socket();
        if (length == 107) {
            ASSERT_TRUE(fd.has_value()) << fd.error();
            ::close(*fd);
        } else {
            // Cut to 107 bytes, this path would be exactly the link of the first pass and would
            // connect, so a refusal proves that nothing was shortened.
            ASSERT_FALSE(fd.has_value()) << length;
            EXPECT_EQ(fd.error(), "NoCompositor");
        }
    }
}

TEST(WaylandGlobals, ListBookkeeping) {
    std::vector<wl::Global> g;
    wl::add_global(g, 1, "wl_seat", 5);
    wl::add_global(g, 2, "wl_seat", 7);
    wl::add_global(g, 3, "wl_shm", 1);
    // Adding appends even when the name is taken, so the list now holds two entries called 1.
    wl::add_global(g, 1, "wl_output", 2);  // a reused name
    // The result points into the vector, so it is good only until the list changes. Both seats
    // offer at least version 5, and the earlier one wins.
    ASSERT_EQ(*wl::find_global(g, "wl_seat", 5), &g[0]);
    // Removing an unknown name changes nothing.
    wl::remove_global(g, 9);
    EXPECT_EQ(g.size(), 4u);
    // Drops every entry with the name, here the first and the last, and keeps the order of the
    // others.
    wl::remove_global(g, 1);
    ASSERT_EQ(g.size(), 2u);
    EXPECT_EQ(g[0].name, 2u);
    EXPECT_EQ(g[1].interface, "wl_shm");
    // The remaining seat offers 7, below the 8 asked for. An interface that is in the list but too
    // old is told apart from one that is absent.
    EXPECT_EQ(wl::find_global(g, "wl_seat", 8).error(), wl::BindError::UnsupportedVersion);
    EXPECT_EQ(wl::find_global(g, "wl_compositor", 1).error(), wl::BindError::NotPresent);
}

TEST(WaylandGlobals, RefusedCompositors) {
    EnvGuard guard;
    struct Case {
        const char* name;
        fake::Config config;
        bool remove_shm;
        std::string message;
    };
    // Each configuration departs from the defaults in at most one point, so the message can only
    // come from that point.
    fake::Config seat4, comp3, noshm;
    seat4.seat_versions = {4};
    comp3.compositor_version = 3;
    const std::vector<Case> cases = {
        {"seat v4", seat4, false, "Failed to retrieve the WlSeat: UnsupportedVersion"},
        {"compositor v3", comp3, false, "Failed to retrieve the compositor: UnsupportedVersion"},
        {"shm removed", noshm, true, "Failed to create shared memory: NotPresent"},
    };
    for (const auto& k : cases) {
        fake::Compositor c(k.config);
        // Withdrawn before the client connects, so the client finds no wl_shm at all.
        if (k.remove_shm) c.run([](fake::Compositor& s) { s.remove_global("wl_shm"); });
        c.export_env();
        auto opened = wl::DisplayInfo::open(64, 48, 64 * 48 * 4, "t", plain());
        ASSERT_FALSE(opened.has_value()) << k.name;
        EXPECT_EQ(opened.error().message, k.message) << k.name;
        EXPECT_EQ(opened.error().kind, pw::Error::Kind::WindowCreate);
    }
}

TEST(WaylandGlobals, FirstOfTwoSeatsAndNoDecorations) {
    EnvGuard guard;
    fake::Config cfg;
    // The first seat offers 7 but is bound as version 5, the version the back end uses. The second
    // would fit as well and must be left alone.
    cfg.seat_versions = {7, 5};
    cfg.decoration_version = 0;
    fake::Compositor c(cfg);
    // The capture covers the whole opening. The exact comparison below means that the missing
    // decorations give one line on standard output and nothing else, while the window still opens.
    testing::internal::CaptureStdout();
    auto w = open_on(c);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(w);
    EXPECT_EQ(out, "Failed to create server-side surface decoration: NotPresent\n");
    const auto r = c.record();
    EXPECT_NE(std::find(r.globals_bound.begin(), r.globals_bound.end(), "wl_seat#0 v5"),
              r.globals_bound.end());
    EXPECT_EQ(std::find(r.globals_bound.begin(), r.globals_bound.end(), "wl_seat#1 v5"),
              r.globals_bound.end());
    EXPECT_EQ(r.decorations, 0);
}

TEST(WaylandCreation, FirstFrameConfigureAndToplevel) {
    EnvGuard guard;
    fake::Compositor c;
    pw::WindowConfig cfg;
    // A fixed size is expressed as equal minimum and maximum sizes, both 40 x 30 below.
    cfg.resize = false;
    auto w = open_on(c, cfg, 40, 30);
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->display->roundtrip());  // the first frame leaves with this flush
    const auto r = c.record();
    ASSERT_EQ(r.first_pixels.size(), 40u * 30u);
    // Opening shows a frame of opaque black before the application has drawn anything.
    EXPECT_TRUE(std::all_of(r.first_pixels.begin(), r.first_pixels.end(),
                            [](std::uint32_t p) { return p == 0xFF000000u; }));
    EXPECT_EQ(r.first_format, 1u);  // XRGB8888
    const auto ack = std::find_if(r.log.begin(), r.log.end(),
                                  [](const std::string& s) { return s.starts_with("ack "); });
    const auto attach = std::find_if(r.log.begin(), r.log.end(),
                                     [](const std::string& s) { return s.starts_with("attach"); });
    ASSERT_NE(ack, r.log.end());
    // xdg-shell makes it a protocol error to attach a buffer before the first configure is
    // acknowledged, so the ack has to come earlier in the log.
    EXPECT_LT(ack - r.log.begin(), attach - r.log.begin());
    EXPECT_EQ(r.title, "Vornakel");
    EXPECT_EQ(r.app_id, "Vornakel");
    EXPECT_EQ(r.min_size, (std::pair{40, 30}));
    EXPECT_EQ(r.max_size, (std::pair{40, 30}));
    EXPECT_EQ(r.decorations, 1);
    EXPECT_FALSE(w->resizable);

    c.run([](fake::Compositor& s) { s.ping(4242); });
    settle(*w);
    ASSERT_TRUE(w->display->roundtrip());  // the pong leaves with this flush
    const auto after = c.record();
    EXPECT_NE(std::find(after.log.begin(), after.log.end(), "pong 4242"), after.log.end());
}

TEST(WaylandCreation, TitleOffBorderlessResizable) {
    EnvGuard guard;
    fake::Compositor c;
    pw::WindowConfig cfg;
    cfg.title = false;
    cfg.borderless = true;
    cfg.transparency = true;
    auto w = open_on(c, cfg);
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->display->roundtrip());
    const auto r = c.record();
    // Turning the title off leaves out the title request but not the application id.
    EXPECT_FALSE(r.has_title);
    EXPECT_EQ(r.app_id, "Vornakel");
    // With resize left on, no size limits are sent.
    EXPECT_FALSE(r.min_size.has_value());
    EXPECT_FALSE(r.max_size.has_value());
    EXPECT_EQ(r.decorations, 0);
    EXPECT_EQ(r.first_format, 0u);  // ARGB8888 for a transparent window
}

TEST(WaylandPool, LateReleaseAlternatesTwoEntries) {
    EnvGuard guard;
    fake::Config cfg;
    // A buffer comes back only once its successor is committed. It is therefore still held while
    // the next frame is drawn, which needs a second entry, and free again for the frame after
    // that.
    cfg.release = fake::Release::AfterNextCommit;
    fake::Compositor c(cfg);
    auto w = open_on(c);
    ASSERT_TRUE(w);
    for (int i = 0; i < 8; ++i) {
        present(*w);
        // Settling after each frame brings the release in before the next present looks for a free
        // entry.
        settle(*w);
    }
    const auto r = c.record();
    constexpr std::int32_t F = 64 * 48 * 4;
    // F is 12288 bytes. The second window pool comes last because it is made at the first present,
    // when the opening's buffer is still held.
    EXPECT_EQ(r.pool_sizes, (std::vector<std::int32_t>{F, 1024, F}));  // 1024: pointer images
    EXPECT_EQ(w->display->buffer_pool->buffers().size(), 2u);
    // One commit from the opening and eight from the loop. Even commits use buffer 0 and odd ones
    // buffer 1.
    ASSERT_EQ(r.committed_buffers.size(), 9u);
    for (std::size_t i = 0; i < r.committed_buffers.size(); ++i)
        EXPECT_EQ(r.committed_buffers[i], int(i % 2)) << i;
    ASSERT_EQ(r.last_pixels.size(), 64u * 48u);
    EXPECT_EQ(r.last_pixels[0], 0x00123456u);
}

TEST(WaylandPool, NoReleaseStopsAtFourHeldBuffers) {
    EnvGuard guard;
    fake::Config cfg;
    cfg.release = fake::Release::Never;
    fake::Compositor c(cfg);
    auto w = open_on(c);
    ASSERT_TRUE(w);
    for (int i = 0; i < 7; ++i) {
        // The opening and the first three calls take the four buffers. The remaining four calls
        // find none free, commit nothing and still report success.
        present(*w);  // asserts success every time
        settle(*w);
    }
    const auto r = c.record();
    constexpr std::int32_t F = 64 * 48 * 4;
    EXPECT_EQ(r.pool_sizes, (std::vector<std::int32_t>{F, 1024, F, F, F}));
    EXPECT_EQ(r.committed_buffers, (std::vector<int>{0, 1, 2, 3}));
}

TEST(WaylandPool, GrowsThenShrinksKeepingTheFile) {
    EnvGuard guard;
    fake::Compositor c;
    auto w = open_on(c, plain(), 640, 480);
    ASSERT_TRUE(w);
    settle(*w);
    c.run([](fake::Compositor& s) { s.configure(800, 600); });
    settle(*w);
    // The update inside settle applies the new size, so the next present already draws 800 x 600.
    EXPECT_EQ(w->width, 800);
    present(*w);
    settle(*w);
    auto r = c.record();
    auto bufs = buffers_of(c);
    // The frame grows from 1228800 to 1920000 bytes, and the existing pool is resized to hold it,
    // so no further pool appears.
    EXPECT_EQ(r.pool_sizes, (std::vector<std::int32_t>{640 * 480 * 4, 1024}));
    ASSERT_EQ(bufs.size(), 2u);
    EXPECT_EQ(bufs[0].resizes, (std::vector<std::int32_t>{1920000}));
    EXPECT_EQ(bufs[1].width, 800);
    // A wl_buffer has a fixed size, so the 640-wide one is replaced by a new one in the same pool.
    EXPECT_TRUE(bufs[0].destroyed);
    const auto& entry = w->display->buffer_pool->buffers()[0];
    EXPECT_EQ(entry.pool_size, 1920000);
    // Seeking to the end returns the file's length, which has to cover the pool that the
    // compositor maps.
    EXPECT_EQ(::lseek(entry.file, 0, SEEK_END), 1920000);

    c.run([](fake::Compositor& s) { s.configure(320, 200); });
    settle(*w);
    present(*w);
    settle(*w);
    r = c.record();
    bufs = buffers_of(c);
    // The smaller frame needs 256000 bytes and fits in what is there, so neither the pool nor the
    // file changes.
    EXPECT_EQ(r.pool_sizes, (std::vector<std::int32_t>{640 * 480 * 4, 1024}));
    ASSERT_EQ(bufs.size(), 3u);
    // The one resize is the earlier growth, seen through the shared pool. Shrinking added none.
    EXPECT_EQ(bufs[2].resizes.size(), 1u);
    EXPECT_EQ(bufs[2].width, 320);
    EXPECT_EQ(::lseek(entry.file, 0, SEEK_END), 1920000);
    EXPECT_EQ(r.last_pixels.size(), 320u * 200u);
}

TEST(WaylandPool, SteadyStateMakesNoBufferPerFrame) {
    EnvGuard guard;
    fake::Compositor c;
    auto w = open_on(c);
    ASSERT_TRUE(w);
    settle(*w);
    for (int i = 0; i < 100; ++i) {
        present(*w);
        settle(*w);
    }
    const auto r = c.record();
    // The single buffer is back before each new frame and the size never changes, so it serves the
    // opening and all 100 presents.
    EXPECT_EQ(r.buffers_created, 1);
    EXPECT_EQ(r.committed_buffers.size(), 101u);
}

TEST(WaylandSurface, ConfiguresCollapseAndCloseSticks) {
    EnvGuard guard;
    fake::Compositor c;
    auto w = open_on(c);
    ASSERT_TRUE(w);
    // Toplevel configures only stage a size, the later replacing the earlier. The surface
    // configure then commits it, so 800 x 600 never reaches the window.
    c.run([](fake::Compositor& s) {
        s.toplevel_configure(800, 600);
        s.toplevel_configure(1024, 768);
        s.surface_configure();
    });
    // A bare roundtrip instead of settle, because the update would use up the configured size
    // before it can be checked.
    ASSERT_TRUE(w->display->roundtrip());
    EXPECT_EQ(w->display->state.configured_size, (std::pair{1024, 768}));
    EXPECT_FALSE(w->display->state.staged_size.has_value());
    w->update();
    EXPECT_EQ(w->width, 1024);
    EXPECT_EQ(w->height, 768);

    // A surface configure alone records its serial and commits no size.
    c.run([](fake::Compositor& s) { s.surface_configure(); });
    ASSERT_TRUE(w->display->roundtrip());
    EXPECT_FALSE(w->display->state.configured_size.has_value());
    // Read before the present, which acknowledges this serial and clears it.
    const auto serial = w->display->state.configure_serial;
    ASSERT_TRUE(serial.has_value());
    present(*w);
    settle(*w);
    const auto r = c.record();
    EXPECT_NE(std::find(r.log.begin(), r.log.end(), "ack " + std::to_string(*serial)), r.log.end());
    EXPECT_FALSE(w->display->state.configure_serial.has_value());

    EXPECT_FALSE(w->closed);
    // A configure arriving right after the close must not reopen the window, and neither must the
    // second update below.
    c.run([](fake::Compositor& s) {
        s.close();
        s.configure(300, 200);
    });
    settle(*w);
    EXPECT_TRUE(w->closed);
    settle(*w);
    EXPECT_TRUE(w->closed);
    EXPECT_TRUE(w->display->state.close_requested);
}

TEST(WaylandPointer, ButtonsAxesAndCursorRequests) {
    EnvGuard guard;
    fake::Compositor c;
    auto w = open_on(c);
    ASSERT_TRUE(w);
    c.run([](fake::Compositor& s) {
        s.pointer_enter(10.5, 20.25);
        s.pointer_button(0x111, 1);
        s.pointer_button(0x112, 1);
        s.pointer_button(0x113, 1);
        s.pointer_button(0x114, 1);
        s.pointer_button(0x115, 1);
        s.pointer_button(0x110, 7);  // no such state: ignored
        s.pointer_axis(0, 10);
        // Values on one axis replace each other within a batch: the result is 5, not 15.
        s.pointer_axis(0, 5);
        s.pointer_axis(1, -2.5);
    });
    settle(*w);
    EXPECT_FLOAT_EQ(w->mouse_x, 10.5f);
    EXPECT_FLOAT_EQ(w->mouse_y, 20.25f);
    // The index is the code less 0x110, so 0x114 sets entry 4. 0x115 would be entry 5, past the
    // end, and sets nothing, though it still causes a cursor request.
    EXPECT_EQ(w->mouse_buttons, (std::array<bool, 5>{false, true, true, true, true}));
    EXPECT_TRUE(w->mouse_button_down(pw::MouseButton::Right));
    EXPECT_TRUE(w->mouse_button_down(pw::MouseButton::Middle));
    EXPECT_FALSE(w->mouse_button_down(pw::MouseButton::Left));
    EXPECT_FLOAT_EQ(w->scroll_y, 5.0f);
    EXPECT_FLOAT_EQ(w->scroll_x, -2.5f);
    ASSERT_TRUE(w->display->roundtrip());  // the cursor requests leave with this flush
    auto r = c.record();
    // enter and the five buttons with a valid state: six cursor requests, all with the surface
    EXPECT_EQ(r.cursor_requests_with_surface, (std::vector<int>(6, 1)));

    settle(*w);
    // Scroll lasts for one update. With no new axis event it returns to 0.
    EXPECT_FLOAT_EQ(w->scroll_y, 0.0f);
    // The stop cancels the 3 sent just before it in the same batch. The release after the leave
    // still counts.
    c.run([](fake::Compositor& s) {
        s.pointer_axis(0, 3);
        s.pointer_axis_stop(0);
        s.pointer_motion(5, 6);
        s.pointer_leave();
        s.pointer_button(0x111, 0);
    });
    // Called before settle handles the queued events, so the cursor is already hidden when the
    // button release asks for it again.
    w->set_cursor_visibility(false);
    settle(*w);
    EXPECT_FLOAT_EQ(w->scroll_y, 0.0f);
    EXPECT_FLOAT_EQ(w->mouse_x, 5.0f);
    EXPECT_TRUE(w->mouse_buttons[2]);  // leaving releases nothing
    EXPECT_FALSE(w->mouse_buttons[1]);
    ASSERT_TRUE(w->display->roundtrip());
    r = c.record();
    // The six earlier requests and two new ones, both without a surface because the cursor is
    // hidden.
    ASSERT_EQ(r.cursor_requests_with_surface.size(), 8u);
    EXPECT_EQ(r.cursor_requests_with_surface[6], 0);
    EXPECT_EQ(r.cursor_requests_with_surface[7], 0);
}

// Choosing between Wayland and X11, and a smoke run on a real compositor.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/x_client.hpp"
#include "fixtures/xvfb.hpp"
#include "os/posix/wayland/wayland_window.hpp"
#include "panewick/panewick.hpp"
#include "wayland/fake_compositor.hpp"

namespace pw = panewick;
namespace wl = panewick::wayland;

namespace {

class EnvGuard {
public:
    EnvGuard() {
        for (const char* n : NAMES)
            if (const char* v = std::getenv(n)) saved_[n] = v;
    }
    ~EnvGuard() {
        for (const char* n : NAMES) {
            auto it = saved_.find(n);
            if (it == saved_.end()) ::unsetenv(n);
            else ::setenv(n, it->second.c_str(), 1);
        }
    }

private:
    static constexpr const char* NAMES[] = {"WAYLAND_SOCKET", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR",
                                            "DISPLAY"};
    std::map<std::string, std::string> saved_;
};

// Weston in its own runtime folder, stopped by its process id: headless, or with its X11 back
// end on the given X display (that one has a seat, with a keyboard and a pointer).
class Weston {
public:
    explicit Weston(const std::string& x_display = "") {
        char tmpl[] = "/tmp/vk-weston-XXXXXX";
        if (!::mkdtemp(tmpl)) std::abort();
        dir_ = tmpl;
        ::chmod(dir_.c_str(), 0700);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
            const int null = ::open("/dev/null", O_WRONLY);
            if (null >= 0) {
                ::dup2(null, 1);
                ::dup2(null, 2);
            }
            if (x_display.empty()) {
                ::execlp("weston", "weston", "--backend=headless-backend.so", "--socket=wl-test",
                         static_cast<char*>(nullptr));
            } else {
                ::setenv("DISPLAY", x_display.c_str(), 1);
                ::execlp("weston", "weston", "--backend=x11-backend.so", "--use-pixman",
                         "--no-config", "--socket=wl-test", static_cast<char*>(nullptr));
            }
            ::_exit(127);
        }
        const std::string socket = dir_ + "/wl-test";
        for (int i = 0; i < 400 && !ready_; ++i) {
            struct stat st{};
            ready_ = ::stat(socket.c_str(), &st) == 0;
            if (!ready_) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    ~Weston() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        std::system(("rm -rf '" + dir_ + "'").c_str());
    }
    bool ready() const { return ready_; }
    const std::string& dir() const { return dir_; }

private:
    pid_t pid_ = -1;
    std::string dir_;
    bool ready_ = false;
};

}  // namespace

TEST(WaylandFallback, BrokenRoundtripOpensOnX11) {
    EnvGuard guard;
    vornakel::fixtures::Xvfb xvfb;
    xvfb.export_display();
    {
        fake::Config cfg;
        cfg.drop_client_on_first_commit = true;
        fake::Compositor c(cfg);
        c.export_env();
        auto opened = wl::DisplayInfo::open(64, 48, 64 * 48 * 4, "t", {});
        ASSERT_FALSE(opened.has_value());
        EXPECT_TRUE(opened.error().message.starts_with("Roundtrip failed: ")) << opened.error().message;
    }
    fake::Config cfg;
    cfg.drop_client_on_first_commit = true;
    fake::Compositor c(cfg);
    c.export_env();
    auto w = pw::Window::open("Vornakel", 64, 48, {});
    ASSERT_TRUE(w.has_value()) << w.error().message;
    EXPECT_FALSE(w->is_wayland());
    EXPECT_TRUE(w->is_window_open());
}

TEST(WaylandFallback, NoDisplayNameOpensOnX11) {
    EnvGuard guard;
    vornakel::fixtures::Xvfb xvfb;
    xvfb.export_display();
    fake::Compositor c;
    ::setenv("XDG_RUNTIME_DIR", c.runtime_dir().c_str(), 1);  // the socket is there, unnamed
    auto w = pw::Window::open("Vornakel", 64, 48, {});
    ASSERT_TRUE(w.has_value()) << w.error().message;
    EXPECT_FALSE(w->is_wayland());
}

TEST(WaylandWindow, PublicWindowOnTheCompositor) {
    EnvGuard guard;
    fake::Compositor c;
    c.export_env();
    pw::WindowConfig cfg;
    cfg.scale = 2;  // factor 2
    auto w = pw::Window::open("Vornakel", 32, 24, cfg);
    ASSERT_TRUE(w.has_value()) << w.error().message;
    EXPECT_TRUE(w->is_wayland());
    EXPECT_EQ(w->get_window_size(), (std::pair<std::size_t, std::size_t>{64, 48}));
    c.run([](fake::Compositor& s) {
        s.pointer_enter(20, 10);
        s.pointer_button(0x110, 1);
        s.pointer_axis(0, 4);
    });
    // A refused frame is not shown but the pump still runs.
    std::vector<std::uint32_t> small(10, 0);
    std::optional<std::pair<float, float>> scroll;
    for (int i = 0; i < 200 && !scroll; ++i) {
        auto r = w->update_with_buffer_stride(small, 32, 24, 32);
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().kind, pw::Error::Kind::UpdateFailed);
        scroll = w->get_scroll();
        if (!scroll) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(scroll.has_value());
    EXPECT_EQ(*scroll, (std::pair{0.0f, 4.0f}));
    EXPECT_TRUE(w->is_mouse_button_down(pw::MouseButton::Left));
    EXPECT_EQ(w->get_scaled_mouse_pos(), (std::optional<std::pair<float, float>>{{10.0f, 5.0f}}));
    std::vector<std::uint32_t> px(32 * 24, 0x00ff0000);
    EXPECT_TRUE(w->update_with_buffer_stride(px, 32, 24, 32).has_value());
    EXPECT_TRUE(w->is_window_open());
}

// Headless weston offers no seat, so the window cannot use it: the connection, the registry
// roundtrip and the bind checks run against a real compositor, and the window opens on X11.
TEST(WaylandWeston, HeadlessSmoke) {
    EnvGuard guard;
    Weston weston;
    ASSERT_TRUE(weston.ready()) << "weston did not come up";
    vornakel::fixtures::Xvfb xvfb;
    xvfb.export_display();
    ::setenv("XDG_RUNTIME_DIR", weston.dir().c_str(), 1);
    ::setenv("WAYLAND_DISPLAY", "wl-test", 1);
    auto direct = wl::DisplayInfo::open(320, 200, 320 * 200 * 4, "Vornakel", {});
    ASSERT_FALSE(direct.has_value());
    EXPECT_EQ(direct.error().message, "Failed to retrieve the WlSeat: NotPresent");
    auto w = pw::Window::open("Vornakel", 320, 200, {});
    ASSERT_TRUE(w.has_value()) << w.error().message;
    EXPECT_FALSE(w->is_wayland());
    std::vector<std::uint32_t> px(320 * 200, 0x00336699);
    EXPECT_TRUE(w->update_with_buffer_stride(px, 320, 200, 320).has_value());
}

// A real compositor with a seat: the window opens on Wayland, compiles the compositor's own
// keymap, presents frames through shared memory and tears down cleanly.
TEST(WaylandWeston, PresentsFramesWithTheCompositorsKeymap) {
    EnvGuard guard;
    vornakel::fixtures::Xvfb xvfb("1280x720x24");
    Weston weston(xvfb.display());
    ASSERT_TRUE(weston.ready()) << "weston did not come up";
    ::unsetenv("WAYLAND_SOCKET");
    ::setenv("XDG_RUNTIME_DIR", weston.dir().c_str(), 1);
    ::setenv("WAYLAND_DISPLAY", "wl-test", 1);
    auto opened = wl::Window::open("Vornakel", 320, 200, {});
    ASSERT_TRUE(opened.has_value()) << opened.error().message;
    auto& w = **opened;
    std::vector<std::uint32_t> px(320 * 200);
    for (int i = 0; i < 200 && !(w.xkb_keymap && i >= 30); ++i) {
        std::fill(px.begin(), px.end(), 0x00010101u * static_cast<std::uint32_t>(i & 0xff));
        auto r = w.present(px, 320, 200, 320);
        ASSERT_TRUE(r.has_value()) << r.error().message;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_NE(w.xkb_keymap, nullptr);
    EXPECT_NE(w.xkb_state, nullptr);
    EXPECT_FALSE(w.closed);

    // A key typed into weston's own X window reaches the focused surface through the keymap.
    vornakel::fixtures::XClient x(xvfb.display());
    ::Window output = 0;
    // "Weston Compositor - screen0", in _NET_WM_NAME.
    const auto find_output = [&] {
        ::Window root_return = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(x.display(), x.root(), &root_return, &parent, &children, &count)) return;
        const std::string want = "Weston Compositor";
        for (unsigned i = 0; i < count && !output; ++i) {
            const auto name = x.property(children[i], "_NET_WM_NAME");
            if (std::string(name.begin(), name.end()).starts_with(want)) output = children[i];
        }
        if (children) XFree(children);
    };
    ASSERT_TRUE(vornakel::fixtures::pump_until(find_output, [&] { return output != 0; }));
    const auto g = x.geometry(output);
    const auto step = [&] {
        (void)w.present(px, 320, 200, 320);
    };
    // Full screen, so a click anywhere on the output lands on the window and activates it
    // (the shell may have come up after the window was mapped and not focused it).
    w.set_fullscreen(true);
    ASSERT_TRUE(vornakel::fixtures::pump_until(step, [&] { return w.width != 320; }));
    // Clicked again now and then: on a loaded machine the shell may not have placed the
    // surface yet when the first click arrives.
    int presents = 0;
    const auto click_and_step = [&] {
        if (presents++ % 100 == 0) {
            x.move_pointer(g.x + static_cast<int>(g.width / 2), g.y + static_cast<int>(g.height / 2));
            x.focus(output);
            x.button(1, true);
            x.button(1, false);
            x.sync();
        }
        step();
    };
    ASSERT_TRUE(vornakel::fixtures::pump_until(click_and_step, [&] { return w.focused; }, 20.0))
        << "the window never got keyboard focus";
    x.key(XK_a, true);
    x.sync();
    EXPECT_TRUE(vornakel::fixtures::pump_until(step, [&] { return w.key_handler.is_key_held(pw::Key::A); }));
    x.key(XK_a, false);
    x.sync();
    EXPECT_TRUE(vornakel::fixtures::pump_until(step, [&] { return !w.key_handler.is_key_held(pw::Key::A); }));
    EXPECT_GE(w.display->buffer_pool->buffers().size(), 1u);
    opened->reset();

    // The public window chooses Wayland here too.
    auto pub = pw::Window::open("Vornakel", 160, 100, {});
    ASSERT_TRUE(pub.has_value()) << pub.error().message;
    EXPECT_TRUE(pub->is_wayland());
    std::vector<std::uint32_t> small(160 * 100, 0x00336699);
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(pub->update_with_buffer_stride(small, 160, 100, 160).has_value());
    EXPECT_TRUE(pub->is_window_open());
}

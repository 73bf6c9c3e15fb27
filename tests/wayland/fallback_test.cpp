// Choosing between Wayland and X11, and a smoke run on a real compositor.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define VK_LEAK_CHECKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VK_LEAK_CHECKS 1
#endif
#endif
#ifdef VK_LEAK_CHECKS
#include <sanitizer/lsan_interface.h>
#endif

#include "fixtures/x_client.hpp"
#include "fixtures/xvfb.hpp"
#include "os/posix/wayland/gl_path.hpp"
#include "os/posix/wayland/wayland_window.hpp"
#include "panewick/panewick.hpp"
#include "wayland/env_guard.hpp"
#include "wayland/fake_compositor.hpp"
#include "wayland/fake_gpu.hpp"

namespace pw = panewick;
namespace wl = panewick::wayland;

namespace {

using wayland_test::EnvGuard;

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

// weston's output window on the X server ("Weston Compositor - screen0", in _NET_WM_NAME), or 0.
::Window find_weston_output(vornakel::fixtures::XClient& x) {
    ::Window output = 0;
    ::Window root_return = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(x.display(), x.root(), &root_return, &parent, &children, &count)) return 0;
    const std::string want = "Weston Compositor";
    for (unsigned i = 0; i < count && !output; ++i) {
        const auto name = x.property(children[i], "_NET_WM_NAME");
        if (std::string(name.begin(), name.end()).starts_with(want)) output = children[i];
    }
    if (children) XFree(children);
    return output;
}

// The system's dynamic loader, noting what the GPU path opens and the renderer text it reads.
namespace spy {
int opened = 0, closed = 0;
std::vector<std::string> renderers;
decltype(&::glGetString) real_get_string = nullptr;
const GLubyte* GL_APIENTRY get_string(GLenum name) {
    const GLubyte* s = real_get_string(name);
    if (name == GL_RENDERER) renderers.emplace_back(s ? reinterpret_cast<const char*>(s) : "");
    return s;
}
void* open(const char* file) {
    void* h = ::dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (h) ++opened;
    return h;
}
void* symbol(void* library, const char* name) {
    void* s = ::dlsym(library, name);
    if (s && std::string_view(name) == "glGetString") {
        real_get_string = reinterpret_cast<decltype(&::glGetString)>(s);
        return reinterpret_cast<void*>(&get_string);
    }
    return s;
}
void close(void* library) {
    ++closed;
    ::dlclose(library);
}
const wl::GlLoader loader{open, symbol, close};
}  // namespace spy

// Mesa keeps caches for the life of the process and unloads its driver at eglTerminate, so the
// leak checker would blame them on the test; what this thread allocates meanwhile is not tracked.
class DriverAllocationsIgnored {
public:
#ifdef VK_LEAK_CHECKS
    DriverAllocationsIgnored() { __lsan_disable(); }
    ~DriverAllocationsIgnored() { __lsan_enable(); }
#endif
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
    cfg.software_only = true;  // the machine's GPU drivers stay out of this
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
    w.gl_loader = &fake::no_gpu_loader();  // the GPU path has a test of its own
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
    ASSERT_TRUE(vornakel::fixtures::pump_until([&] { output = find_weston_output(x); },
                                               [&] { return output != 0; }));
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
    pw::WindowConfig shm_only;
    shm_only.software_only = true;
    auto pub = pw::Window::open("Vornakel", 160, 100, shm_only);
    ASSERT_TRUE(pub.has_value()) << pub.error().message;
    EXPECT_TRUE(pub->is_wayland());
    std::vector<std::uint32_t> small(160 * 100, 0x00336699);
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(pub->update_with_buffer_stride(small, 160, 100, 160).has_value());
    EXPECT_TRUE(pub->is_window_open());
}

// Mesa's own EGL and GLES on a compositor without a GPU: its software renderer is refused at the
// first frame without a word, and the frame reaches the screen through shared memory.
TEST(WaylandWeston, RealLibrariesRefuseTheSoftwareRenderer) {
    EnvGuard guard;
    for (const char* file : {wl::WAYLAND_EGL_FILE, wl::EGL_FILE, wl::GLES_FILE}) {
        void* h = ::dlopen(file, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(h, nullptr) << file << " is not installed (scripts/setup installs it)";
        ::dlclose(h);
    }
    vornakel::fixtures::Xvfb xvfb("1280x720x24");
    Weston weston(xvfb.display());
    ASSERT_TRUE(weston.ready()) << "weston did not come up";
    ::unsetenv("WAYLAND_SOCKET");
    ::setenv("XDG_RUNTIME_DIR", weston.dir().c_str(), 1);
    ::setenv("WAYLAND_DISPLAY", "wl-test", 1);
    auto opened = wl::Window::open("Vornakel", 320, 200, {});
    ASSERT_TRUE(opened.has_value()) << opened.error().message;
    auto& w = **opened;
    w.gl_loader = &spy::loader;
    const std::vector<std::uint32_t> px(320 * 200, 0x00336699);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const auto first = [&] {
        [[maybe_unused]] DriverAllocationsIgnored ignored;
        return w.present(px, 320, 200, 320);
    }();
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(first.has_value()) << first.error().message;
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "");
    EXPECT_EQ(w.gl_path, wl::GlPath::Off);
    EXPECT_FALSE(w.gl);
    ASSERT_EQ(spy::renderers.size(), 1u) << "set-up stopped before the renderer check";
    std::string renderer = spy::renderers[0];
    for (char& ch : renderer) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_NE(renderer.find("llvmpipe"), std::string::npos) << spy::renderers[0];
    EXPECT_EQ(spy::opened, 3);
    EXPECT_EQ(spy::closed, 3);

    vornakel::fixtures::XClient x(xvfb.display());
    ::Window output = 0;
    std::size_t shown = 0;
    const auto step = [&] {
        ASSERT_TRUE(w.present(px, 320, 200, 320).has_value());
        if (!output) output = find_weston_output(x);
        if (!output) return;
        const auto g = x.geometry(output);
        if (auto screen = x.pixels(output, g.width, g.height))
            shown = static_cast<std::size_t>(std::count(screen->begin(), screen->end(), 0x00336699u));
    };
    EXPECT_TRUE(vornakel::fixtures::pump_until(step, [&] { return shown >= 320u * 200u; }))
        << shown << " pixels of the frame on weston's output";
    EXPECT_EQ(spy::opened, 3) << "off for good: no second set-up";
    EXPECT_FALSE(w.closed);
}

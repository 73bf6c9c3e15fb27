// The Wayland present and event pump: configure sizes, acknowledgements, the GPU hook, the fit
// of a frame of another size, and a connection the compositor drops.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "os/posix/wayland/wayland_window.hpp"
#include "panewick/panewick.hpp"
#include "wayland/env_guard.hpp"
#include "wayland/fake_compositor.hpp"
#include "wayland/fake_gpu.hpp"

namespace pw = panewick;
namespace wl = panewick::wayland;

namespace {

using wayland_test::EnvGuard;

// Returns null after a recorded failure, so callers check the pointer first. The compositor has to
// outlive the window, which is why the tests declare it before.
std::unique_ptr<wl::Window> open_on(fake::Compositor& c, pw::WindowConfig cfg = {},
                                    std::size_t w = 64, std::size_t h = 48) {
    c.export_env();
    auto win = wl::Window::open("Vornakel", w, h, cfg);
    EXPECT_TRUE(win.has_value()) << (win ? "" : win.error().message);
    // Set before the first present, because that is when the GPU path is first tried. From then on
    // the tests' pixels go through shared memory.
    if (win) (*win)->gl_loader = &fake::no_gpu_loader();
    return win ? std::move(*win) : nullptr;
}

// The roundtrip brings in the events and update acts on them. A failed ASSERT ends this helper
// only, and the calling test goes on.
void settle(wl::Window& w) {
    ASSERT_TRUE(w.display->roundtrip());
    w.update();
}

// Compares whole lines, so "ack 1" is not found in "ack 12".
bool logged(const fake::Record& r, const std::string& line) {
    return std::find(r.log.begin(), r.log.end(), line) != r.log.end();
}

}  // namespace

TEST(WaylandPump, ConfigureSizeRules) {
    EnvGuard guard;
    fake::Compositor c;
    auto w = open_on(c);
    ASSERT_TRUE(w);
    settle(*w);
    struct Case {
        const char* name;
        std::int32_t cw, ch;
        std::int32_t width, height;
        std::string message;
    };
    // A 0 stands for the current size on that side. At 4 bytes a pixel, 16384x32768 is 2^31 bytes,
    // one more than a signed 32-bit count can hold; one row less is 2147418112 and fits. A
    // negative side refuses the whole configure, and the message shows the numbers as sent, before
    // any 0 is replaced.
    const std::vector<Case> cases = {
        {"0x0 keeps the size", 0, 0, 64, 48, ""},
        {"0 width keeps the width", 0, 500, 64, 500, ""},
        {"0 height keeps the height", 300, 0, 300, 48, ""},
        {"exactly 2^31 bytes", 16384, 32768, 64, 48,
         "Ignoring unusable configure size 16384x32768\n"},
        {"one row less fits", 16384, 32767, 16384, 32767, ""},
        {"negative width", -5, 100, 64, 48, "Ignoring unusable configure size -5x100\n"},
        {"negative height, 0 width", 0, -1, 64, 48, "Ignoring unusable configure size 0x-1\n"},
    };
    for (const auto& k : cases) {
        // Back to the starting size (taken without a message) before each case.
        c.run([](fake::Compositor& s) { s.configure(64, 48); });
        settle(*w);
        ASSERT_EQ(w->width, 64) << k.name;
        // Started after the step back to 64x48, so that the captured text belongs to the case
        // alone.
        testing::internal::CaptureStderr();
        c.run([&](fake::Compositor& s) { s.configure(k.cw, k.ch); });
        settle(*w);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), k.message) << k.name;
        EXPECT_EQ(w->width, k.width) << k.name;
        EXPECT_EQ(w->height, k.height) << k.name;
        EXPECT_EQ(w->frame_bytes, k.width * k.height * 4) << k.name;
        // The size is used up by the pump even when it is refused; otherwise the same warning
        // would come again with each update.
        EXPECT_FALSE(w->display->state.configured_size.has_value()) << k.name;
    }
    // The configure of an ignored size is still acknowledged by the next present.
    c.run([](fake::Compositor& s) { s.configure(64, 48); });
    settle(*w);
    testing::internal::CaptureStderr();
    c.run([](fake::Compositor& s) { s.configure(-1, -1); });
    settle(*w);
    (void)testing::internal::GetCapturedStderr();
    // The serial is kept apart from the size and outlives the pump, since it is present that
    // answers it.
    const auto serial = w->display->state.configure_serial;
    ASSERT_TRUE(serial.has_value());
    std::vector<std::uint32_t> px(64 * 48, 1);
    ASSERT_TRUE(w->present(px, 64, 48, 64).has_value());
    // Makes sure the compositor has handled the requests of the present before its record is read.
    ASSERT_TRUE(w->display->roundtrip());
    EXPECT_TRUE(logged(c.record(), "ack " + std::to_string(*serial)));
}

TEST(WaylandPump, FixedWindowDropsSizesButAcknowledges) {
    EnvGuard guard;
    fake::Compositor c;
    pw::WindowConfig cfg;
    cfg.resize = false;
    auto w = open_on(c, cfg);
    ASSERT_TRUE(w);
    testing::internal::CaptureStderr();
    // Both configures wait for the same pump. In a resizable window the second, with its negative
    // width, would bring a warning.
    c.run([](fake::Compositor& s) {
        s.configure(800, 600);
        s.configure(-4, 0);
    });
    settle(*w);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");  // dropped silently
    EXPECT_EQ(w->width, 64);
    EXPECT_EQ(w->height, 48);
    const auto serial = w->display->state.configure_serial;
    ASSERT_TRUE(serial.has_value());
    std::vector<std::uint32_t> px(64 * 48, 1);
    ASSERT_TRUE(w->present(px, 64, 48, 64).has_value());
    ASSERT_TRUE(w->display->roundtrip());
    const auto r = c.record();
    EXPECT_TRUE(logged(r, "ack " + std::to_string(*serial)));
    // The present uses up the serial, so the next one doesn't acknowledge it again.
    EXPECT_FALSE(w->display->state.configure_serial.has_value());
}

TEST(WaylandPresent, WithoutGpuLibrariesSharedMemoryShows) {
    EnvGuard guard;
    fake::Compositor c;
    auto w = open_on(c);
    ASSERT_TRUE(w);
    fake::Gpu gpu;
    // One missing library is enough to rule the GPU out. The first try moves gl_path from Untried
    // to Off, and the present after it goes through shared memory.
    gpu.missing_libraries = {"libEGL.so.1"};
    w->gl_loader = &gpu.loader();
    EXPECT_EQ(w->gl_path, wl::GlPath::Untried);
    std::vector<std::uint32_t> px(64 * 48, 0x00abcdef);
    EXPECT_FALSE(w->try_present_gl(px, 64, 48, 64));
    EXPECT_EQ(w->gl_path, wl::GlPath::Off);
    ASSERT_TRUE(w->present(px, 64, 48, 64).has_value());
    ASSERT_TRUE(w->display->roundtrip());
    const auto r = c.record();
    ASSERT_EQ(r.last_pixels.size(), 64u * 48u);
    EXPECT_EQ(r.last_pixels[0], 0x00abcdefu);

    fake::Compositor c2;
    pw::WindowConfig soft;
    soft.software_only = true;
    auto w2 = open_on(c2, soft);
    ASSERT_TRUE(w2);
    // With software_only the path is Off from the start, without any try.
    EXPECT_EQ(w2->gl_path, wl::GlPath::Off);
}

TEST(WaylandPresent, FitModesPlaceASmallerFrame) {
    EnvGuard guard;
    // A 2x2 frame with a distinct pixel in each corner, shown in a 4x4 window.
    const std::vector<std::uint32_t> src = {0x11, 0x22, 0x33, 0x44};
    constexpr std::uint32_t B = 0;  // the window's background
    struct Case {
        pw::FitMode mode;
        std::vector<std::uint32_t> window;
    };
    // The windows are written row by row. Stretch doubles each source pixel in both directions.
    // Centre leaves a border of (4 - 2) / 2 = 1, so the frame lands on indexes 5, 6, 9 and 10.
    // TopLeft starts at index 0 and leaves the rest as background.
    const std::vector<Case> cases = {
        {pw::FitMode::Stretch,
         {0x11, 0x11, 0x22, 0x22, 0x11, 0x11, 0x22, 0x22, 0x33, 0x33, 0x44, 0x44, 0x33, 0x33, 0x44, 0x44}},
        {pw::FitMode::Centre, {B, B, B, B, B, 0x11, 0x22, B, B, 0x33, 0x44, B, B, B, B, B}},
        {pw::FitMode::TopLeft, {0x11, 0x22, B, B, 0x33, 0x44, B, B, B, B, B, B, B, B, B, B}},
    };
    for (const auto& k : cases) {
        fake::Compositor c;
        pw::WindowConfig cfg;
        cfg.fit_mode = k.mode;
        auto w = open_on(c, cfg, 4, 4);
        ASSERT_TRUE(w);
        // Fills all 16 pixels with a value found in none of the expected windows, so a border that
        // isn't repainted fails the comparison.
        w->draw_buffer.assign(16, 0xdead);  // stale pixels must not show through
        ASSERT_TRUE(w->present(src, 2, 2, 2).has_value());
        ASSERT_TRUE(w->display->roundtrip());
        EXPECT_EQ(c.record().last_pixels, k.window) << static_cast<int>(k.mode);
    }
}

TEST(WaylandPump, DisconnectClosesTheWindowAndPresentsStillReturn) {
    EnvGuard guard;
    fake::Compositor c;
    auto w = open_on(c);
    ASSERT_TRUE(w);
    settle(*w);
    ASSERT_FALSE(w->closed);
    c.run([](fake::Compositor& s) { s.disconnect_client(); });
    std::vector<std::uint32_t> px(64 * 48, 1);
    testing::internal::CaptureStderr();
    // The loss shows once the socket reports it; every present comes back either way.
    for (int i = 0; i < 50 && !w->closed; ++i) (void)w->present(px, 64, 48, 64);
    // More presents after the loss: each must return rather than block or crash on the dead
    // connection.
    for (int i = 0; i < 10; ++i) (void)w->present(px, 64, 48, 64);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(w->closed);
    // Whether the flush, the read or the dispatch meets the broken socket first depends on timing,
    // so any of the three messages will do.
    const bool known = err.starts_with("Error while trying to flush the wayland socket: ") ||
                       err.starts_with("Error while trying to read from the wayland socket: ") ||
                       err.starts_with("Wayland event dispatch failed: ");
    EXPECT_TRUE(known) << err;
    EXPECT_TRUE(w->connection_lost);
}

// The public query tells a broken connection from a close request; both close the window.
TEST(WaylandPump, TheWindowReportsALostConnectionOnly) {
    // The same steps run for a dropped connection and for a polite close request. Both must close
    // the window, and only the first may set connection_lost.
    for (const bool drop : {true, false}) {
        EnvGuard guard;
        fake::Compositor c;
        c.export_env();
        pw::WindowConfig cfg;
        cfg.software_only = true;
        auto w = pw::Window::open("Vornakel", 64, 48, cfg);
        ASSERT_TRUE(w.has_value()) << w.error().message;
        ASSERT_TRUE(w->is_wayland());
        c.run([&](fake::Compositor& s) {
            if (drop)
                s.disconnect_client();
            else
                s.close();
        });
        std::vector<std::uint32_t> px(64 * 48, 1);
        testing::internal::CaptureStderr();
        // Gives the news time to arrive: at most 200 rounds with a 5 ms sleep each, about one
        // second in all. The loop ends as soon as the window closes.
        for (int i = 0; i < 200 && w->is_window_open(); ++i) {
            (void)w->update_with_buffer_stride(px, 64, 48, 64);
            if (w->is_window_open()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(w->is_window_open()) << drop;
        EXPECT_EQ(w->connection_lost(), drop);
        // One line for the loss, none for a close.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), drop ? 1 : 0) << err;
    }
}

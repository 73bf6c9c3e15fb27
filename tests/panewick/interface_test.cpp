// The window interface without a display: frame checks, errors, key codes, key state, pacing.
#include <cerrno>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "panewick/panewick.hpp"

namespace pw = panewick;
using namespace std::chrono_literals;

namespace {

// length counts pixels of four bytes, while the messages count bytes: 640 x 480 pixels are 1228800
// bytes.
struct SizeCase {
    const char* name;
    std::size_t length, width, height, stride;
    std::string error;  // empty: accepted
};

TEST(CheckBufferSize, AcceptsEnoughPixelsAndNamesEachFault) {
    // The need is the larger of width and stride, times height: 4 wide with stride 2 and 3 high
    // takes 12 pixels, or 48 bytes, and 10 pixels give 40. Zero length is refused first, even for
    // a zero size. In the last case 2^31 x 2^31 = 2^62 still fits 64 bits, but four bytes a pixel
    // make it 2^64, which does not.
    const std::vector<SizeCase> cases = {
        {"exact", 640 * 480, 640, 480, 640, ""},
        {"longer than needed", 640 * 480 + 7, 640, 480, 640, ""},
        {"stride below width counts the width", 640 * 480, 640, 480, 10, ""},
        {"empty", 0, 640, 480, 640, "Update failed because input buffer is empty"},
        {"empty with zero size", 0, 0, 0, 0, "Update failed because input buffer is empty"},
        {"one pixel short", 640 * 480 - 1, 640, 480, 640,
         "Update failed because input buffer is too small. Required size for 640 (640 stride) x "
         "480 buffer is 1228800 bytes but input buffer is 1228796 bytes"},
        {"stride decides", 640 * 480, 640, 480, 800,
         "Update failed because input buffer is too small. Required size for 800 (800 stride) x "
         "480 buffer is 1536000 bytes but input buffer is 1228800 bytes"},
        {"width above stride", 10, 4, 3, 2,
         "Update failed because input buffer is too small. Required size for 4 (2 stride) x 3 "
         "buffer is 48 bytes but input buffer is 40 bytes"},
        {"product overflows", 1, std::size_t{1} << 40, std::size_t{1} << 30, 0,
         "Buffer size too large"},
        {"product beyond a quarter of the range", 1, std::size_t{1} << 31, std::size_t{1} << 31, 0,
         "Buffer size too large"},
    };
    for (const auto& c : cases) {
        auto r = pw::check_buffer_size(c.length, c.width, c.height, c.stride);
        if (c.error.empty()) {
            EXPECT_TRUE(r.has_value()) << c.name << ": " << r.error().message;
        } else {
            ASSERT_FALSE(r.has_value()) << c.name;
            EXPECT_EQ(r.error().kind, pw::Error::Kind::UpdateFailed) << c.name;
            EXPECT_EQ(r.error().message, c.error) << c.name;
        }
    }
}

TEST(Error, DisplayAndDiagnosticTexts) {
    const auto create = pw::Error::window_create("XOpenDisplay failed");
    EXPECT_EQ(create.display(), "Failed to create window: XOpenDisplay failed");
    EXPECT_EQ(create.diagnostic(),
              "Failed to create window: XOpenDisplay failed, \"XOpenDisplay failed\"");
    // Quote, backslash and newline stay raw in the display text and are escaped only in the quoted
    // copy that the diagnostic text appends.
    const auto update = pw::Error::update_failed("say \"hi\"\\\n");
    EXPECT_EQ(update.display(), "Failed to Update: say \"hi\"\\\n");
    EXPECT_EQ(update.diagnostic(), "Failed to Update: say \"hi\"\\\n, \"say \\\"hi\\\"\\\\\\n\"");
}

TEST(KeyNames, EveryCodeHasItsEnumeratorName) {
    // Pairs such as Key0 and Key9 or F1 and F15 take the ends of a run, where a missing or extra
    // name would show. Unknown and Count have names too.
    const std::vector<std::pair<pw::Key, std::string>> cases = {
        {pw::Key::Key0, "Key0"},       {pw::Key::Key9, "Key9"},
        {pw::Key::A, "A"},             {pw::Key::Z, "Z"},
        {pw::Key::F1, "F1"},           {pw::Key::F15, "F15"},
        {pw::Key::Down, "Down"},       {pw::Key::Up, "Up"},
        {pw::Key::Apostrophe, "Apostrophe"}, {pw::Key::Slash, "Slash"},
        {pw::Key::Backspace, "Backspace"},   {pw::Key::Tab, "Tab"},
        {pw::Key::NumLock, "NumLock"},       {pw::Key::ScrollLock, "ScrollLock"},
        {pw::Key::LeftShift, "LeftShift"},   {pw::Key::RightCtrl, "RightCtrl"},
        {pw::Key::NumPad0, "NumPad0"},       {pw::Key::NumPad9, "NumPad9"},
        {pw::Key::NumPadDot, "NumPadDot"},   {pw::Key::NumPadEnter, "NumPadEnter"},
        {pw::Key::LeftAlt, "LeftAlt"},       {pw::Key::RightSuper, "RightSuper"},
        {pw::Key::Unknown, "Unknown"},       {pw::Key::Count, "Count"},
    };
    for (const auto& [key, name] : cases) EXPECT_EQ(pw::key_name(key), name);
    // The codes are the positions in the list.
    EXPECT_EQ(static_cast<int>(pw::Key::A), 10);
    // Ten digits and 26 letters come before it, 10 + 26 = 36; inserting a key earlier in the list
    // would move the codes after it.
    EXPECT_EQ(static_cast<int>(pw::Key::F1), 36);
    EXPECT_EQ(static_cast<int>(pw::Key::Apostrophe), 55);
    EXPECT_EQ(static_cast<int>(pw::Key::Backspace), 66);
    EXPECT_EQ(static_cast<int>(pw::Key::NumPad0), 86);
    EXPECT_EQ(static_cast<int>(pw::Key::LeftAlt), 102);
    EXPECT_EQ(static_cast<int>(pw::Key::Count), 107);
    // One more than Count, so even Count has a slot of its own in a table indexed by key code.
    EXPECT_EQ(pw::KEY_TABLE_SIZE, 108u);
}

// A clock that moves only when told, and whose sleeps can be cut short like a signal would.
class FakeClock final : public pw::Clock {
public:
    pw::Instant now() override { return t; }
    // Returns 0 after the full time, or EINTR with remaining set to what is left, which is what a
    // caller needs to resume. Each request is recorded before it is cut, so sleeps shows what was
    // asked for, not what was slept.
    int sleep(pw::Duration d, pw::Duration& remaining) override {
        sleeps.push_back(d);
        if (!interruptions.empty()) {
            const pw::Duration slept = interruptions.front();
            interruptions.pop_front();
            t += slept;
            remaining = d - slept;
            return EINTR;
        }
        t += d;
        remaining = 0ns;
        return 0;
    }
    pw::Instant t{std::chrono::seconds(100)};
    std::vector<pw::Duration> sleeps;
    std::deque<pw::Duration> interruptions;  // each sleep is cut after this much
};

TEST(RateLimiter, WaitsOnlyTheRestOfTheIntervalAndResumesAfterSignals) {
    FakeClock clock;
    // Construction takes the first clock reading, so the 3 ms added below already count against
    // the first interval.
    pw::RateLimiter limiter(clock);
    EXPECT_EQ(limiter.interval, std::optional<pw::Duration>(4ms));
    EXPECT_FALSE(limiter.last_frame.has_value());

    limiter.interval = 10ms;
    clock.t += 3ms;  // time the caller spent counts toward the interval
    limiter.update();
    ASSERT_EQ(clock.sleeps.size(), 1u);
    EXPECT_EQ(clock.sleeps[0], 7ms);
    EXPECT_EQ(limiter.last_frame, std::optional<pw::Duration>(10ms));

    clock.sleeps.clear();
    clock.interruptions = {2ms, 1ms};
    limiter.update();
    // Each retry asks only for what is left: 10 cut after 2, 8 cut after 1, then 7 in full. Asking
    // for 10 again each time would stretch the frame to 13 ms.
    EXPECT_EQ(clock.sleeps, (std::vector<pw::Duration>{10ms, 8ms, 7ms}));
    EXPECT_EQ(limiter.last_frame, std::optional<pw::Duration>(10ms));

    clock.sleeps.clear();
    clock.t += 25ms;  // already past the interval: no wait
    limiter.update();
    EXPECT_TRUE(clock.sleeps.empty());
    EXPECT_EQ(limiter.last_frame, std::optional<pw::Duration>(25ms));

    limiter.interval.reset();
    clock.t += 1ms;
    limiter.update();
    EXPECT_TRUE(clock.sleeps.empty());
    EXPECT_EQ(limiter.last_frame, std::optional<pw::Duration>(1ms));
}

TEST(RateLimiter, ClockReadingEarlierCountsAsZero) {
    FakeClock clock;
    pw::RateLimiter limiter(clock);
    limiter.interval = 5ms;
    // The elapsed time is now -1 s. Taken as it is, 5 ms minus that would ask for a sleep of 1005
    // ms; counted as zero, it asks for 5.
    clock.t -= 1s;
    limiter.update();
    ASSERT_EQ(clock.sleeps.size(), 1u);
    EXPECT_EQ(clock.sleeps[0], 5ms);
}

TEST(RateLimiter, RealClockSleepsAtLeastTheInterval) {
    pw::RateLimiter limiter;
    limiter.interval = 2ms;
    limiter.update();
    // The second call measures from the end of the first, so last_frame spans one full interval.
    // Only a lower bound is checked, as a real sleep may run over.
    limiter.update();
    ASSERT_TRUE(limiter.last_frame.has_value());
    EXPECT_GE(*limiter.last_frame, 2ms);
}

// The handler takes ownership of the Recorder, so changes go through a pointer to the test's own
// vector, which the test can read afterwards and which must outlive the calls.
struct Recorder final : pw::InputCallback {
    std::vector<std::pair<pw::Key, bool>>* changes;
    explicit Recorder(std::vector<std::pair<pw::Key, bool>>* c) : changes(c) {}
    void add_char(std::uint32_t) override {}
    void set_key_state(pw::Key k, bool d) override { changes->push_back({k, d}); }
};

TEST(KeyHandler, ReportsEachPressOnceAndNeverAShortTap) {
    FakeClock clock;
    pw::KeyHandler keys(clock);
    // -1 marks a key that is not held; 0 already means held.
    for (std::size_t i = 0; i < pw::KEY_TABLE_SIZE; ++i) EXPECT_EQ(keys.hold_times[i], -1.0f);

    // Press and release between two refreshes: never reported.
    keys.set_key_state(pw::Key::Q, true);
    keys.set_key_state(pw::Key::Q, false);
    keys.refresh_timing();
    EXPECT_TRUE(keys.keys_pressed().empty());
    EXPECT_FALSE(keys.is_key_held(pw::Key::Q));
    keys.refresh_timing();
    EXPECT_TRUE(keys.keys_pressed().empty());

    // Held across refreshes: listed once, at the first refresh that finds it down.
    keys.set_key_state(pw::Key::Space, true);
    keys.set_key_state(pw::Key::A, true);
    EXPECT_TRUE(keys.keys_pressed().empty());
    clock.t += 250ms;
    keys.refresh_timing();
    // The list runs in key code order, not in the order of the presses, where Space came first.
    EXPECT_EQ(keys.keys_pressed(), (std::vector<pw::Key>{pw::Key::A, pw::Key::Space}));
    // Holding counts from the refresh that first finds the key down, so the 250 ms before it are
    // left out.
    EXPECT_EQ(keys.hold_time(pw::Key::A), 0.0f);
    EXPECT_EQ(keys.last_delta, 250ms);
    clock.t += 500ms;
    keys.refresh_timing();
    EXPECT_TRUE(keys.keys_pressed().empty());
    EXPECT_FLOAT_EQ(keys.hold_time(pw::Key::A), 0.5f);
    clock.t += 1500ms;
    keys.refresh_timing();
    EXPECT_FLOAT_EQ(keys.hold_time(pw::Key::A), 2.0f);
    EXPECT_TRUE(keys.is_key_held(pw::Key::A));

    keys.set_key_state(pw::Key::A, false);
    keys.refresh_timing();
    EXPECT_EQ(keys.hold_time(pw::Key::A), -1.0f);
    EXPECT_FALSE(keys.is_key_held(pw::Key::A));
}

TEST(KeyHandler, CountIsNeverReportedAndTheCallbackHearsChanges) {
    FakeClock clock;
    pw::KeyHandler keys(clock);
    std::vector<std::pair<pw::Key, bool>> changes;
    keys.input_callback = std::make_unique<Recorder>(&changes);
    keys.set_key_state(pw::Key::Count, true);
    keys.set_key_state(pw::Key::Escape, true);
    keys.set_key_state(pw::Key::Escape, false);
    keys.refresh_timing();
    EXPECT_TRUE(keys.keys_pressed().empty());
    EXPECT_FALSE(keys.is_key_held(pw::Key::Count));
    // The callback hears both halves of a tap that keys_pressed leaves out, and nothing about
    // Count.
    EXPECT_EQ(changes, (std::vector<std::pair<pw::Key, bool>>{{pw::Key::Escape, true},
                                                              {pw::Key::Escape, false}}));
}

TEST(MousePosition, ClampedToTheWindowAndScaledInsideIt) {
    struct Case {
        float x, y;
        std::size_t w, h;
        std::pair<float, float> clamped;
    };
    // The last usable coordinate is size - 1, hence 479 for 900. With a size of 0 that bound would
    // lie below zero, or wrap if taken in size_t, so both coordinates come out as 0.
    const std::vector<Case> cases = {
        {10, 20, 640, 480, {10, 20}}, {-5, 900, 640, 480, {0, 479}},
        {700, -1, 640, 480, {639, 0}}, {12, 7, 0, 0, {0, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(pw::clamp_mouse_pos(c.x, c.y, c.w, c.h), c.clamped);

    // A point inside is divided by the factor, 100 / 2 = 50; one outside gives no value instead of
    // being clamped, and 640 is the first column outside.
    EXPECT_EQ(pw::scale_mouse_pos(100, 50, 640, 480, 2), (std::pair<float, float>{50, 25}));
    EXPECT_EQ(pw::scale_mouse_pos(639, 479, 640, 480, 1), (std::pair<float, float>{639, 479}));
    EXPECT_FALSE(pw::scale_mouse_pos(640, 10, 640, 480, 1).has_value());
    EXPECT_FALSE(pw::scale_mouse_pos(-1, 10, 640, 480, 2).has_value());
}

TEST(WindowSize, UsableSizesAtEachFactor) {
    struct Case {
        std::size_t w, h;
        std::uint32_t f;
        bool usable;
    };
    // The size counts after scaling, at four bytes a pixel: 32768 x 16384 is 2^31 bytes and
    // refused, 16384 x 8192 is 2^29 and passes, but at factor 2 both sides double and it is 2^31
    // again. A zero side is refused as well.
    const std::vector<Case> cases = {
        {1280, 720, 1, true},   {0, 480, 1, false},      {640, 0, 1, false},
        {32768, 16384, 1, false}, {16384, 8192, 1, true}, {16384, 8192, 2, false},
        {std::size_t{1} << 31, 1, 1, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pw::usable_window_size(c.w, c.h, c.f), c.usable) << c.w << "x" << c.h << "@" << c.f;
    EXPECT_EQ(pw::scale_factor_of(0), 1u);
    EXPECT_EQ(pw::scale_factor_of(1), 1u);
    // From 1 up these settings follow 2^(n - 1), so 3 gives 4 and 6 gives 32, while 0 counts as
    // factor 1.
    EXPECT_EQ(pw::scale_factor_of(3), 4u);
    EXPECT_EQ(pw::scale_factor_of(6), 32u);
}

// Without a display server a window cannot open; each refusal names its cause.
TEST(WindowOpen, RefusalsWithoutADisplay) {
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("WAYLAND_SOCKET");
    struct Case {
        const char* name;
        std::size_t w, h;
        pw::WindowConfig config;
        std::string message;
    };
    pw::WindowConfig transparent;
    transparent.transparency = true;
    pw::WindowConfig transparent_borderless = transparent;
    transparent_borderless.borderless = true;
    pw::WindowConfig big_scale;
    // Setting 6 is factor 32, which makes 1280 x 720 into 40960 x 23040, about 3.8e9 bytes.
    big_scale.scale = 6;
    // Size and transparency faults must be found before connecting, or the missing display would
    // hide them; "XOpenDisplay failed" therefore means that those checks were passed.
    const std::vector<Case> cases = {
        {"no display", 640, 480, {}, "XOpenDisplay failed"},
        {"transparency without borderless", 640, 480, transparent,
         "Window transparency requires the borderless property"},
        {"transparency with borderless reaches the server", 640, 480, transparent_borderless,
         "XOpenDisplay failed"},
        {"zero width", 0, 480, {}, "0x480 at 1x scale is not a usable window size"},
        {"too many bytes", 32768, 16384, {}, "32768x16384 at 1x scale is not a usable window size"},
        {"factor 32", 1280, 720, big_scale, "1280x720 at 32x scale is not a usable window size"},
    };
    for (const auto& c : cases) {
        auto w = pw::Window::open("Vornakel", c.w, c.h, c.config);
        ASSERT_FALSE(w.has_value()) << c.name;
        EXPECT_EQ(w.error().kind, pw::Error::Kind::WindowCreate) << c.name;
        EXPECT_EQ(w.error().message, c.message) << c.name;
    }
    EXPECT_EQ(pw::Window::open("Vornakel", 640, 480, {}).error().display(),
              "Failed to create window: XOpenDisplay failed");
}

TEST(WindowOpen, TitleWithNulFailsBeforeConnecting) {
    ::unsetenv("DISPLAY");  // a connection attempt would fail differently
    testing::internal::CaptureStdout();
    // The explicit length of 9 keeps the text behind the NUL; built from a plain C string, the
    // view would end at Vor.
    auto w = pw::Window::open(std::string_view("Vor\0nakel", 9), 640, 480, {});
    // The capture ends before the first assertion, so an early return cannot leave stdout
    // redirected.
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_FALSE(w.has_value());
    EXPECT_EQ(w.error().message, "Unable to set correct name");
    EXPECT_EQ(out, std::string("Unable to convert Vor\0nakel to c_string\n", 40));
}

}  // namespace

// Key state and frame pacing shared by the back ends.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "panewick/key.hpp"

namespace panewick {

using Duration = std::chrono::nanoseconds;
using Instant = std::chrono::steady_clock::time_point;

// The monotonic clock and its relative sleep, replaceable so pacing can be checked without waiting.
class Clock {
public:
    virtual ~Clock() = default;
    virtual Instant now() = 0;
    // Sleeps for `duration`; returns 0 when it ran out, or EINTR with the time left in `remaining`.
    virtual int sleep(Duration duration, Duration& remaining) = 0;
};

// CLOCK_MONOTONIC with clock_nanosleep.
Clock& system_clock();

// Receives typed characters and key changes as the back end reads them.
class InputCallback {
public:
    virtual ~InputCallback() = default;
    virtual void add_char(std::uint32_t scalar) = 0;
    virtual void set_key_state(Key key, bool down) = 0;
};

struct KeyHandler {
    explicit KeyHandler(Clock& clock = system_clock());

    Clock* clock;
    Instant previous_instant;
    Duration last_delta{0};
    std::unique_ptr<InputCallback> input_callback;
    std::array<float, KEY_TABLE_SIZE> hold_times;  // -1 while up, 0 at the first refresh down
    std::array<bool, KEY_TABLE_SIZE> down{};
    std::array<bool, KEY_TABLE_SIZE> previous_down{};

    // Sets a key's down flag and tells the callback.
    void set_key_state(Key key, bool is_down);
    // Once per update: measures the time since the last refresh and advances the hold times.
    void refresh_timing();
    // Keys down whose hold time is exactly 0, in code order.
    std::vector<Key> keys_pressed() const;
    bool is_key_held(Key key) const;
    float hold_time(Key key) const;
};

struct RateLimiter {
    explicit RateLimiter(Clock& clock = system_clock());

    Clock* clock;
    std::optional<Duration> interval = std::chrono::milliseconds(4);
    std::optional<Duration> last_frame;
    Instant previous;

    // Waits until `interval` has passed since the previous call, then records the frame time.
    void update();
};

}  // namespace panewick

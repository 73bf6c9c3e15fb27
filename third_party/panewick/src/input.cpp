/*
 * Tracks how long keys are held and paces a loop, taking the time from a Clock passed in by
 * reference. set_key_state only records up or down; refresh_timing turns that into hold times,
 * which keys_pressed and hold_time then read. Key events therefore come first, then one refresh
 * per frame, then the queries.
 */
#include <cerrno>
#include <ctime>

#include "panewick/config.hpp"
#include "panewick/input.hpp"

namespace panewick {

namespace {

class MonotonicClock final : public Clock {
public:
    Instant now() override { return std::chrono::steady_clock::now(); }
    // clock_nanosleep returns the error number itself instead of setting errno. The kernel fills
    // `rem` only on EINTR, so other results report nothing left.
    int sleep(Duration duration, Duration& remaining) override {
        const auto ns = duration.count();
        timespec req{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
        timespec rem{};
        const int rc = clock_nanosleep(CLOCK_MONOTONIC, 0, &req, &rem);
        remaining = rc == EINTR ? Duration(rem.tv_sec * 1'000'000'000LL + rem.tv_nsec) : Duration(0);
        return rc;
    }
};

Duration since(Instant now, Instant before) { return now > before ? now - before : Duration(0); }

}  // namespace

Clock& system_clock() {
    static MonotonicClock clock;
    return clock;
}

// Values 0 and 1 both give 1, and values past the table use its last entry: 3 gives 4, 200 gives
// 32.
std::uint32_t scale_factor_of(std::uint8_t scale) {
    static constexpr std::uint32_t FACTORS[] = {1, 1, 2, 4, 8, 16, 32};
    return FACTORS[scale < 7 ? scale : 6];
}

KeyHandler::KeyHandler(Clock& c) : clock(&c), previous_instant(c.now()) { hold_times.fill(-1.0f); }

void KeyHandler::set_key_state(Key key, bool is_down) {
    const auto i = static_cast<std::size_t>(key);
    if (i >= static_cast<std::size_t>(Key::Count)) return;
    down[i] = is_down;
    if (input_callback) input_callback->set_key_state(key, is_down);
}

// A hold time of -1 means up. The first refresh that sees a key down sets 0, and later ones add
// the frame time: with 0.02 s frames a key reads 0, 0.02, 0.04.
void KeyHandler::refresh_timing() {
    last_delta = since(clock->now(), previous_instant);
    previous_instant = clock->now();
    const auto ns = last_delta.count();
    const float dt = static_cast<float>(ns / 1'000'000'000) +
                     static_cast<float>(ns % 1'000'000'000) / 1'000'000'000.0f;
    for (std::size_t i = 0; i < KEY_TABLE_SIZE; ++i) {
        if (!down[i])
            hold_times[i] = -1.0f;
        else if (hold_times[i] < 0.0f)
            hold_times[i] = 0.0f;
        else
            hold_times[i] += dt;
    }
}

// Exactly 0 marks a key whose press was first seen by the latest refresh.
std::vector<Key> KeyHandler::keys_pressed() const {
    std::vector<Key> keys;
    for (std::size_t i = 0; i < static_cast<std::size_t>(Key::Count); ++i)
        if (down[i] && hold_times[i] == 0.0f) keys.push_back(static_cast<Key>(i));
    return keys;
}

bool KeyHandler::is_key_held(Key key) const {
    const auto i = static_cast<std::size_t>(key);
    return i < KEY_TABLE_SIZE && down[i];
}

float KeyHandler::hold_time(Key key) const {
    const auto i = static_cast<std::size_t>(key);
    return i < KEY_TABLE_SIZE ? hold_times[i] : -1.0f;
}

RateLimiter::RateLimiter(Clock& c) : clock(&c), previous(c.now()) {}

void RateLimiter::update() {
    const Duration elapsed = since(clock->now(), previous);
    if (interval && elapsed < *interval) {
        Duration left = *interval - elapsed;
        // A signal cuts the sleep short; the rest is slept again.
        while (left > Duration(0)) {
            Duration remaining{0};
            if (clock->sleep(left, remaining) != EINTR) break;
            left = remaining;
        }
    }
    // Read again after the sleep, so last_frame includes the time slept.
    const Instant now = clock->now();
    last_frame = since(now, previous);
    previous = now;
}

}  // namespace panewick

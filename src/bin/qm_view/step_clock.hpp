// The game loop's step clock: real time between frames turned into simulation steps owed, shared
// by the local game, the LAN turn clock and replay playback.
#pragma once

#include <algorithm>
#include <chrono>

namespace qm_view {

inline constexpr float STEPS_PER_SECOND = 23.809525f;  // one step is 42 ms at speed 1
// A longer frame loses time instead of catching up, so a stall never runs a burst of steps.
inline constexpr float MAX_FRAME_SECONDS = 0.1f;

// The steps owed at `speed` for the time from `last` to `now`; `last` becomes `now`. A clock
// that went back counts as no time.
inline float steps_owed(std::chrono::steady_clock::time_point& last, std::chrono::steady_clock::time_point now,
                        float speed) {
    const float dt = now > last ? std::chrono::duration<float>(now - last).count() : 0.0f;
    last = now;
    return std::min(dt, MAX_FRAME_SECONDS) * STEPS_PER_SECOND * speed;
}

}  // namespace qm_view

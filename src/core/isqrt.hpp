// Integer square roots: every simulation distance is the floor of sqrt(dx*dx + dy*dy), decided in
// 64-bit integers; a floating root decides it only where it is exact.
#pragma once

#include <cmath>
#include <cstdint>

namespace vornakel::sim {

// 0 for values below 1; otherwise the floor of the square root.
std::int64_t isqrt(std::int64_t n);

// distance() for any inputs: the whole-number checks after the hardware root.
std::int64_t distance_wide(std::int64_t dx, std::int64_t dy);

// floor(sqrt(dx*dx + dy*dy)); the sum saturates rather than wrapping for extreme inputs.
// Inline: the simulation measures every moving unit several times a tick. Below 2^49 the sum
// is exact in a double and the IEEE root is correctly rounded, which cannot reach the next
// whole number there (it stays more than 2^-26 below it), so its floor is the answer.
inline std::int64_t distance(std::int64_t dx, std::int64_t dy) {
    constexpr std::int64_t NEAR = std::int64_t{1} << 24;
    if (dx > -NEAR && dx < NEAR && dy > -NEAR && dy < NEAR)
        return static_cast<std::int64_t>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
    return distance_wide(dx, dy);
}

}  // namespace vornakel::sim

// Integer square roots: every simulation distance is the floor of sqrt(dx*dx + dy*dy), decided in
// 64-bit integers, never in floating point.
#pragma once

#include <cstdint>

namespace vornakel::sim {

// 0 for values below 1; otherwise the floor of the square root.
std::int64_t isqrt(std::int64_t n);

// floor(sqrt(dx*dx + dy*dy)); the sum saturates rather than wrapping for extreme inputs.
std::int64_t distance(std::int64_t dx, std::int64_t dy);

}  // namespace vornakel::sim

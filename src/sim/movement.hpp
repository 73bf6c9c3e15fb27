// Unit movement and the extents that crowd separation reads. Operations are World members
// (sim/world.hpp).
#pragma once

#include <cstdint>

#include "sim/world.hpp"

namespace vornakel::sim {

// Whether distance(dx, dy) > r, decided without the root where the squares are exact.
bool farther_than(std::int64_t dx, std::int64_t dy, std::int64_t r);

}  // namespace vornakel::sim

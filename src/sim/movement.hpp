// Unit movement and the extents that crowd separation reads. Operations are World members
// (sim/world.hpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

#include "core/isqrt.hpp"
#include "sim/world.hpp"

namespace vornakel::sim {

// The least collision half extent, px: ground boxes are never smaller on either axis.
constexpr std::int32_t MIN_HALF_EXTENT = 5;

// The collision half extents in 1/256 px of a unit of type number `type` with record `t`, as far
// as the type decides: none for buildings, flyers and types 205 to 208. collision_extents adds
// the unit's own state; the crowd pass keeps these per type.
std::optional<std::pair<std::int32_t, std::int32_t>> type_collision_extents(const UnitType& t,
                                                                             std::size_t type);

// Whether distance(dx, dy) > r, decided without the root where the squares are exact: there the
// distance is the floor of the root of dx^2 + dy^2, and that floor passes r exactly when the
// sum reaches (r + 1)^2. Inline: a moving unit asks up to three times a tick.
inline bool farther_than(std::int64_t dx, std::int64_t dy, std::int64_t r) {
    constexpr std::int64_t NEAR = std::int64_t{1} << 24;
    if (r < 0) return true;
    if (dx > -NEAR && dx < NEAR && dy > -NEAR && dy < NEAR && r < 2 * NEAR) {
        return dx * dx + dy * dy >= (r + 1) * (r + 1);
    }
    return distance(dx, dy) > r;
}

}  // namespace vornakel::sim

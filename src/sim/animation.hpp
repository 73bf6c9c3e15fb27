// Unit animation in the simulation: each unit's own animation-script state, started from its
// type's image script and advanced once per tick. Operations are World members (sim/world.hpp).
#pragma once

#include <cstdint>
#include <optional>

#include "sim/world.hpp"

namespace vornakel::sim {

// The animation script reached from a flingy through its sprite and image, or none when an index
// lies outside its table. Scripts are keyed by the low 16 bits of the image's script id.
std::optional<std::uint16_t> flingy_script(const GameData& data, std::uint32_t flingy);
// The same from a unit type's flingy.
std::optional<std::uint16_t> unit_type_script(const GameData& data, std::uint16_t unit_type);

// What a unit's script sees of its target at (dx, dy) from it (1/256 px): the distance in whole
// pixels and the bearing in eighths of a facing step (0 up, 512 right, 1024 down).
struct TargetGeometry {
    std::int32_t distance_px = 0;
    std::int32_t bearing = 0;
    bool operator==(const TargetGeometry&) const = default;
};
TargetGeometry target_geometry(std::int64_t dx, std::int64_t dy);

}  // namespace vornakel::sim

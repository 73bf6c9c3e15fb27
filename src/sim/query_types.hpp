// What some World queries hand back: minimap dots, the placement ghost, a chosen weapon.
#pragma once

#include <cstdint>

#include "data.hpp"

namespace vornakel::sim {

// One dot of the minimap.
struct MinimapEntry {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t x = 0;  // pixels
    std::int32_t y = 0;
    std::uint32_t colour = 0;  // 0x00RRGGBB
    std::uint8_t owner = 0;
    bool building = false;
    bool resource = false;
    bool operator==(const MinimapEntry&) const = default;
};

// The placement ghost: the centre to draw at and whether the spot is accepted.
struct PlacementPreview {
    std::int32_t x = 0;  // pixels
    std::int32_t y = 0;
    std::uint32_t width = 32;  // placement box, at least 32
    std::uint32_t height = 32;
    bool ok = false;
    bool operator==(const PlacementPreview&) const = default;
};

// A unit's weapon against one target.
struct WeaponChoice {
    std::uint8_t id = 0;
    WeaponType record;
    bool operator==(const WeaponChoice&) const = default;
};

}  // namespace vornakel::sim

// A unit's box around its position, in whole pixels, and the gaps between boxes. The extents come
// from a unit-type record (any type with extent_left, extent_up, extent_right and extent_down),
// stored as u16 and read as signed pixels.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>

namespace vornakel {

struct PxBox {
    std::int64_t left = 0;
    std::int64_t top = 0;
    std::int64_t right = 0;
    std::int64_t bottom = 0;
};

// The box of a type around (px, py); a missing type gives the point itself.
template <typename Extents>
constexpr PxBox unit_box(const Extents* t, std::int64_t px, std::int64_t py) {
    if (!t) return {px, py, px, py};
    return {px - static_cast<std::int16_t>(t->extent_left), py - static_cast<std::int16_t>(t->extent_up),
            px + static_cast<std::int16_t>(t->extent_right),
            py + static_cast<std::int16_t>(t->extent_down)};
}

// Gaps between two boxes on each axis; 0 where they touch or overlap.
constexpr std::pair<std::int64_t, std::int64_t> box_gaps(const PxBox& a, const PxBox& b) {
    return {std::max<std::int64_t>({0, a.left - b.right, b.left - a.right}),
            std::max<std::int64_t>({0, a.top - b.bottom, b.top - a.bottom})};
}

// Gaps between a point and a box on each axis; 0 inside or on its edge.
constexpr std::pair<std::int64_t, std::int64_t> point_gaps(const PxBox& b, std::int64_t px,
                                                           std::int64_t py) {
    return box_gaps(b, PxBox{px, py, px, py});
}

// Whether two boxes overlap or touch; boxes one pixel apart are clear of each other.
constexpr bool boxes_touch(const PxBox& a, const PxBox& b) {
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

}  // namespace vornakel

// Working memory the World keeps between uses: no part of the match.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "path.hpp"

namespace vornakel::sim {

// The path planner's reused arrays and result. Working memory only: copies start empty and any
// two compare equal.
struct PathWork {
    path::Scratch scratch;
    path::Path plan;
    PathWork() = default;
    PathWork(const PathWork&) {}
    PathWork& operator=(const PathWork&) { return *this; }
    PathWork(PathWork&&) noexcept = default;
    PathWork& operator=(PathWork&&) noexcept = default;
    bool operator==(const PathWork&) const { return true; }
};

// Units bucketed by position, for target acquisition by many units while none moves or changes
// owner (sim/targeting.cpp).
struct TargetGrid {
    struct Member {
        std::int32_t x = 0, y = 0;  // pixels when built
        std::uint32_t index = 0;
        std::uint8_t owner = 0;
    };
    std::int64_t origin_x = 0, origin_y = 0;  // pixels
    std::int64_t bucket_px = 128;
    std::int64_t cols = 0, rows = 0;
    std::vector<std::uint32_t> first;  // per bucket, its start in `members`; one more at the end
    std::vector<Member> members;       // ascending unit index within a bucket
    std::size_t unit_count = 0;          // units bucketed; later ones are looked at one by one
    std::int64_t max_extent = 0;         // largest box extent of any unit type, pixels
};

}  // namespace vornakel::sim

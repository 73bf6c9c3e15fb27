// Records the World holds for subsystems that fill them in later steps: they carry the fields
// the World's own operations read and write, and grow with those subsystems.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "trigger.hpp"

namespace vornakel::sim {

// A weapon hit that lands on a later tick.
struct DelayedHit {
    std::optional<std::uint32_t> target;  // unit id
    std::uint64_t due_tick = 0;
    std::int32_t x = 0;          // 1/256 px, computed when the weapon fired
    std::int32_t y = 0;
    std::uint32_t attacker = 0;  // unit id
    std::uint8_t owner = 0;
    std::uint8_t weapon = 0;
    bool operator==(const DelayedHit&) const = default;
};

// FIXME: capture-the-flag state; filled by the game-end rules.
struct CtfState {
    bool operator==(const CtfState&) const = default;
};

}  // namespace vornakel::sim

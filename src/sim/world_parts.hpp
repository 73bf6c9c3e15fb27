// Records the World holds for subsystems that fill them in later steps: they carry the fields
// the World's own operations read and write, and grow with those subsystems.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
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

// One player's flag in a capture-the-flag match; positions in whole pixels.
struct CtfFlag {
    std::optional<std::uint64_t> return_tick;  // a dropped flag goes home at this tick
    std::optional<std::uint32_t> carrier;      // unit id
    std::pair<std::int32_t, std::int32_t> home;
    std::pair<std::int32_t, std::int32_t> position;
    bool in_play = false;
    std::uint8_t owner = 0;  // whose flag it is
    bool operator==(const CtfFlag&) const = default;
};

struct CtfState {
    std::vector<CtfFlag> flag_list;  // one per participating player, in player order
    std::array<std::optional<std::uint32_t>, 8> beacons{};  // unit id of each player's beacon
    std::array<bool, 8> beacon_moved{};  // the one beacon move is used
    std::uint64_t live_tick = 0;        // flags can be taken from this tick on
    std::uint64_t beacon_deadline = 0;  // last tick a beacon may move
    bool operator==(const CtfState&) const = default;
};

struct NukeStrike {
    std::int32_t x = 0;  // target, 1/256 px
    std::int32_t y = 0;
    std::uint32_t ghost = 0;    // unit id
    std::uint32_t silo = 0;     // unit id
    std::int32_t timer = 90;
    std::uint32_t missile = 0;  // unit id, 0 until launched
    std::uint8_t owner = 0;
    std::uint8_t launch = 1;
    std::uint8_t warned = 0;
    bool operator==(const NukeStrike&) const = default;
};

// One event of the per-tick effect list.
struct EffectEvent {
    std::uint32_t unit = 0;
    std::int32_t x = 0;  // whole pixels
    std::int32_t y = 0;
    std::int32_t amount = 0;  // 1/256 points
    std::uint8_t ended = 0;
    bool operator==(const EffectEvent&) const = default;
};

struct Rescue {
    std::uint32_t unit = 0;
    std::uint8_t new_owner = 0;
    bool operator==(const Rescue&) const = default;
};

}  // namespace vornakel::sim

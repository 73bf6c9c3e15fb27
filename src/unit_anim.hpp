// Runs of a unit type's animation scripts outside the simulation, for timing and sounds.
#pragma once

#include <cstdint>
#include <vector>

#include "data.hpp"

namespace vornakel::unit_anim {

struct BuildingAnimRun {
    bool ended = false;         // the script signalled its end within the limit
    std::uint32_t end_tick = 0;  // 1-based tick of that signal; 0 without one
    std::vector<std::uint16_t> sounds;  // in order, random picks included
    bool operator==(const BuildingAnimRun&) const = default;
};

// Follows unit type -> flingy -> sprite -> image -> script and runs the slot for at most `limit`
// ticks on a state of its own. The end is the first tick yielding a signal or the script's end.
// A type without a script or that slot gives {false, 0, {}}.
BuildingAnimRun run_building_anim_sounds(const GameData& data, std::uint16_t unit_type,
                                         std::uint8_t slot, std::uint32_t limit);

}  // namespace vornakel::unit_anim

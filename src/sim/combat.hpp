// Weapons, ranges and the distances between units. Operations are World members and the free
// functions of sim/world.hpp.
#pragma once

#include "sim/world.hpp"

namespace vornakel::sim {

// Extra weapon range of an attacker type from its owner's upgrades, in pixels.
std::int32_t weapon_range_bonus(std::uint16_t attacker_type, const Player& owner, bool air_target);

}  // namespace vornakel::sim

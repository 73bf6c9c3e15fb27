// Transports and bunkers. Operations are World members (sim/world.hpp).
#pragma once

#include <cstdint>

#include "sim/world.hpp"

namespace vornakel::sim {

inline constexpr std::uint16_t BUNKER_TYPE = 125;
inline constexpr std::uint16_t CANAL_TYPE = 134;  // a pair of buildings; entering one leaves by the other

// The infantry types a bunker takes in.
bool is_bunker_infantry(std::uint16_t unit_type);

}  // namespace vornakel::sim

// A player's race: the three playable races and the neutral value.
#pragma once

#include <cstdint>

namespace vornakel::sim {

enum class Race : std::uint8_t { Vare = 0, Veveda = 1, Vedadod = 2, Neutral = 3 };

}  // namespace vornakel::sim

// A player's race: the three playable races and the neutral value.
#pragma once

#include <cstdint>
#include <ostream>
#include <string_view>

namespace vornakel::sim {

enum class Race : std::uint8_t { Vare = 0, Veveda = 1, Vedadod = 2, Neutral = 3 };

std::string_view race_name(Race r);
std::ostream& operator<<(std::ostream& os, Race r);

}  // namespace vornakel::sim

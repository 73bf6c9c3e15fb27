// Where the units inside a transport sit in the console's grid of carried units. The panel that
// draws them and the click that unloads one both read it, so the two always agree.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace qm_view {

// A control id of the "statdata" layout.
using CargoSlot = std::int32_t;

// The "statdata" control id of each carried unit's place, in cargo order, from the space each
// unit takes and the transport's capacity; 0 for a unit that finds no free place, so entry k
// stays the k-th unit's.
std::vector<CargoSlot> cargo_slots(std::span<const std::uint8_t> sizes, std::uint8_t capacity);

}  // namespace qm_view

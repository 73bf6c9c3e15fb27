// Questions about unit types that need no World: kinds of unit, weapon targets, the psi field.
#pragma once

#include <cstdint>
#include <span>

#include "data.hpp"

namespace vornakel::sim {

// Maximum energy of a unit type for an owner with these upgrade levels, in 1/256 points.
std::int32_t unit_max_energy_fixed(std::span<const UnitType> units, std::uint16_t unit_type,
                                   std::span<const std::uint8_t> upgrade_levels);
// Whether a producer of type `building` may do work listed for `listed`.
bool producer_type_matches(std::uint16_t building, std::uint16_t listed);
// Whether a weapon with these target flags may aim at a unit type with these ability flags.
bool weapon_can_target(std::uint16_t target_flags, std::uint32_t unit_flags);
// Unit types 106, 131, 132, 133 and 154.
bool is_town_hall(std::uint16_t unit_type);
// Unit types 131, 132, 133, 143, 144 and 146.
bool is_creep_provider(std::uint16_t unit_type);
// The gas buildings: unit types 110, 149 and 157.
bool is_gas_building(std::uint16_t unit_type);
// Mineral fields: unit types 176 to 178.
bool is_mineral_field(std::uint16_t unit_type);
// Resources: the mineral fields and the ventium geyser (unit type 188).
bool is_resource_type(std::uint16_t unit_type);
// The Veveda buildings that lift off: unit types 106, 111, 113, 114, 116, 122 and 130.
bool is_liftable(std::uint16_t unit_type);
// Whether a building at this offset in whole pixels from a pylon lies in its psi field.
bool psi_field_covers(std::int32_t dx, std::int32_t dy);

}  // namespace vornakel::sim

// Decoders of the rule tables that have no operation of their own; each accepts only its exact size.
#pragma once

#include <optional>

#include "map.hpp"

namespace vornakel::map::detail {

// UPGS (598 bytes, 46 upgrades) or UPGx (794 bytes, 61 upgrades).
std::optional<UpgradeSettings> parse_upgrade_settings(ByteSpan data, bool extended);
// TECS (216 bytes, 24 techs) or TECx (396 bytes, 44 techs).
std::optional<TechSettings> parse_tech_settings(ByteSpan data, bool extended);
// PUNI (5700 bytes).
std::optional<UnitAvailability> parse_unit_availability(ByteSpan data);

}  // namespace vornakel::map::detail

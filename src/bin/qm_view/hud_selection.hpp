// The pieces of the console's selection panel that need no App, for the panel and its tests.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "data.hpp"
#include "sim/unit.hpp"
#include "tables.hpp"

namespace qm_view {

// Game string number n counted from 1 with leading and trailing control characters (code points
// below 32 and 127 to 159) removed; empty for 0 or a number past the table.
std::string stat_string(const vornakel::StringTable& strings, std::uint32_t n);

// 1 - remaining / total, or 0 for a total below 1 (not clamped).
float build_progress(std::int32_t remaining, std::int32_t total);

// The hit points line as coloured runs: "shields/max " when the type has shields, then
// "shown/max" in green, yellow below two thirds or red below one third.
struct HitPointsLine {
    std::vector<std::pair<std::string, std::uint32_t>> runs;
};
HitPointsLine hit_points_line(const vornakel::sim::SimUnit& unit, const vornakel::UnitType* type);

// One upgrade icon of the unit statistics: armour, then ground and air weapon (a turret's from
// its subunit), each left out when an earlier one has the same icon.
struct UpgradeEntry {
    std::uint16_t icon = 0;
    std::uint8_t upgrade = 0;
    bool operator==(const UpgradeEntry&) const = default;
};
std::vector<UpgradeEntry> upgrade_entries(const vornakel::GameData& data, const vornakel::UnitType& type);

}  // namespace qm_view

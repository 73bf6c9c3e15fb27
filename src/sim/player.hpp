// One player slot of a match and the sizes of its per-type tables.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "sim/race.hpp"

namespace vornakel::sim {

inline constexpr std::size_t TECH_COUNT = 44;
inline constexpr std::size_t UPGRADE_COUNT = 61;
inline constexpr std::size_t UNIT_TYPES = 228;

// One player slot of a match; never removed, the defeated flag takes it out of play.
struct Player {
    std::array<std::uint8_t, TECH_COUNT> researched{};  // 1 = researched
    std::int32_t minerals = 50;
    std::int32_t gas = 0;
    std::int32_t minerals_gathered = 0;
    std::int32_t gas_gathered = 0;
    std::int32_t kills = 0;
    std::int32_t losses = 0;  // units of the player that died
    std::int32_t buildings_razed = 0;
    std::array<std::int32_t, UNIT_TYPES> lost_by_type{};
    std::array<std::int32_t, UNIT_TYPES> kills_by_type{};
    // 1 units, 2 buildings, 4 kills, 5 razings, 7 custom; 0, 3 and 6 stay 0.
    std::array<std::int32_t, 8> score_values{};
    std::int32_t units_lost = 0;
    std::int32_t buildings_lost = 0;
    std::int32_t minerals_spent = 0;
    std::int32_t gas_spent = 0;
    std::int32_t starting_minerals = 50;
    std::int32_t starting_gas = 0;
    std::int32_t units_built = 0;
    std::int32_t buildings_built = 0;
    std::optional<std::uint8_t> colour;  // chosen in the game setup; absent = colour by slot
    std::uint16_t shared_vision = 0;     // bit k: receives player k's sight
    bool allied_victory = false;
    bool defeated = false;
    bool is_computer = false;
    bool rescuable = false;
    bool neutral = false;
    // Cheat flags, by cheat code: 3, 8, 4, 5, 6 and 7, 10, 10, 11, 14.
    bool cheat_invulnerable = false;
    bool cheat_fast_build = false;
    bool cheat_free_energy = false;
    bool cheat_unlimited_supply = false;
    bool cheat_map_revealed = false;
    bool cheat_all_techs = false;
    bool cheat_instant_upgrade = false;  // all upgrades
    bool cheat_no_requirements = false;
    bool cheat_never_lose = false;
    Race race = Race::Veveda;
    std::uint8_t team = 0;  // equal team bytes are allies
    std::array<std::uint8_t, UPGRADE_COUNT> upgrade_levels{};

    bool operator==(const Player&) const = default;
};

}  // namespace vornakel::sim

// The built-in tech tree: who makes each unit type, which buildings and techs it needs, which
// buildings carry out research and upgrades, and which buildings need power. These
// are compiled-in tables, not game data; every function is a pure lookup.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace vornakel::tech {

// A building the player must own, at least `count` of them.
struct Requirement {
    std::uint16_t unit_type = 0;
    std::uint8_t count = 1;
    bool operator==(const Requirement&) const = default;
};

// The tech-tree entry of one unit type. `producer` is the trainer, the worker that builds it,
// the parent of an add-on or the unit that morphs into it.
struct BuildInfo {
    std::uint16_t producer = 0;
    std::span<const Requirement> requirements;  // static storage
    std::optional<std::uint8_t> required_tech;
};

// No entry for a type outside the tree.
std::optional<BuildInfo> build_info(std::uint16_t unit_type);

// The building types that may carry out an upgrade or a research; empty when none may.
std::span<const std::uint16_t> upgrade_buildings(std::uint8_t upgrade);
std::span<const std::uint16_t> research_buildings(std::uint8_t tech);

// The building a second or later upgrade level asks for, exactly this type, given the owner's
// current level (at least 1).
std::optional<std::uint16_t> upgrade_extra_building(std::uint8_t upgrade, std::uint8_t level);

// Whether an owned unit of type `owned` meets a requirement for `required`: the type itself or
// one that grew out of it.
bool satisfies_requirement(std::uint16_t required, std::uint16_t owned);

// The building type an add-on is built beside and attaches to: 106 for 107 and 108, 114 for 115,
// 116 for 117 and 118, 113 for 120; none for any other type.
std::optional<std::uint16_t> addon_parent(std::uint16_t unit_type);
// Add-ons (the types with a parent above) count only while attached.
bool is_addon(std::uint16_t unit_type);
// Buildings that work only inside a power field: 155 and 157 to 172.
bool needs_power(std::uint16_t unit_type);
inline constexpr std::uint16_t POWER_PROVIDER = 156;

}  // namespace vornakel::tech

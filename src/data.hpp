// The game tables: the records kept from the eight retail .dat tables, and GameData, which gathers
// them with the string table and the scripts. GameData is built once and then only read, through a
// shared handle.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <variant>
#include <vector>

#include "aiscript.hpp"
#include "core/bytes.hpp"
#include "data_error.hpp"
#include "iscript.hpp"
#include "tables.hpp"

namespace vornakel {

namespace unit_anim {
struct RunMemo;
std::shared_ptr<RunMemo> make_run_memo();
}  // namespace unit_anim

// Results worked out from the tables on first use. A copy or an assignment starts empty: the
// tables beside it may differ.
struct DerivedMemo {
    std::shared_ptr<unit_anim::RunMemo> runs = unit_anim::make_run_memo();
    DerivedMemo() = default;
    DerivedMemo(const DerivedMemo&) : DerivedMemo() {}
    DerivedMemo& operator=(const DerivedMemo&) {
        runs = unit_anim::make_run_memo();
        return *this;
    }
};

inline constexpr std::size_t UNIT_TYPE_COUNT = 228;
inline constexpr std::size_t WEAPON_TYPE_COUNT = 130;
inline constexpr std::size_t FLINGY_TYPE_COUNT = 209;
inline constexpr std::size_t ORDER_TYPE_COUNT = 189;
inline constexpr std::size_t TECH_TYPE_COUNT = 44;
inline constexpr std::size_t UPGRADE_TYPE_COUNT = 61;
inline constexpr std::size_t SPRITE_TYPE_COUNT = 517;
inline constexpr std::size_t IMAGE_TYPE_COUNT = 999;

// Least file lengths; bytes past them are ignored.
inline constexpr std::size_t UNITS_DAT_SIZE = 19876;
inline constexpr std::size_t WEAPONS_DAT_SIZE = 5460;
inline constexpr std::size_t FLINGY_DAT_SIZE = 3135;
inline constexpr std::size_t ORDERS_DAT_SIZE = 4158;
inline constexpr std::size_t TECHDATA_DAT_SIZE = 836;
inline constexpr std::size_t UPGRADES_DAT_SIZE = 1281;
inline constexpr std::size_t SPRITES_DAT_SIZE = 3229;
inline constexpr std::size_t IMAGES_DAT_SIZE = 37962;

// Only unit types in this range carry an add-on position in units.dat.
inline constexpr std::size_t ADDON_FIRST_UNIT = 106;
inline constexpr std::size_t ADDON_UNIT_COUNT = 96;
// Sprites below this id have no health bar or selection circle in sprites.dat.
inline constexpr std::size_t SPRITE_FIRST_SELECTABLE = 130;

// Special-ability flag bits of UnitType::flags.
namespace unit_flags {
inline constexpr std::uint32_t BUILDING = 1u << 0;
inline constexpr std::uint32_t ADDON = 1u << 1;
inline constexpr std::uint32_t FLYER = 1u << 2;
inline constexpr std::uint32_t WORKER = 1u << 3;
inline constexpr std::uint32_t HERO = 1u << 6;
inline constexpr std::uint32_t REGENERATES = 1u << 7;
inline constexpr std::uint32_t RESOURCE_CONTAINER = 1u << 13;
inline constexpr std::uint32_t ROBOTIC = 1u << 14;
inline constexpr std::uint32_t DETECTOR = 1u << 15;
inline constexpr std::uint32_t ORGANIC = 1u << 16;
inline constexpr std::uint32_t HAS_ENERGY = 1u << 21;
inline constexpr std::uint32_t INVINCIBLE = 1u << 29;
inline constexpr std::uint32_t MECHANICAL = 1u << 30;
}  // namespace unit_flags

// Target flag bits of WeaponType::target_flags.
namespace target_flags {
inline constexpr std::uint16_t AIR = 0x001;
inline constexpr std::uint16_t GROUND = 0x002;
inline constexpr std::uint16_t MECHANICAL_ONLY = 0x004;
inline constexpr std::uint16_t ORGANIC_ONLY = 0x008;
inline constexpr std::uint16_t NO_BUILDINGS = 0x010;
inline constexpr std::uint16_t NO_ROBOTIC = 0x020;
inline constexpr std::uint16_t GROUND_POSITION = 0x040;
inline constexpr std::uint16_t ORGANIC_OR_MECHANICAL = 0x080;
inline constexpr std::uint16_t OWN_UNITS_ONLY = 0x100;
}  // namespace target_flags

struct UnitType {
    std::uint16_t flingy = 0;
    std::uint16_t subunit = 0;
    std::uint16_t construction_image = 0;  // low 16 bits of the stored u32
    bool shields_enabled = false;
    std::uint16_t shields = 0;     // whole points
    std::int32_t hit_points = 0;   // 1/256 points
    std::uint8_t elevation = 0;
    std::uint8_t unit_byte = 0;    // carried unchanged
    std::uint8_t rank = 0;
    std::uint8_t ground_weapon = 0;
    std::uint8_t max_ground_hits = 0;
    std::uint8_t air_weapon = 0;
    std::uint8_t max_air_hits = 0;
    std::uint32_t flags = 0;       // unit_flags
    std::uint8_t target_acquisition_range = 0;
    std::uint8_t sight_range = 0;  // tiles
    std::uint8_t armor_upgrade = 0;
    std::uint8_t size = 0;         // 0 to 3
    std::uint8_t armor = 0;
    std::uint16_t placement_width = 0;
    std::uint16_t placement_height = 0;
    std::uint16_t addon_x = 0;     // zero outside unit types 106 to 201
    std::uint16_t addon_y = 0;
    std::uint16_t extent_left = 0;
    std::uint16_t extent_up = 0;
    std::uint16_t extent_right = 0;
    std::uint16_t extent_down = 0;
    std::uint16_t portrait = 0;
    std::uint16_t mineral_cost = 0;
    std::uint16_t gas_cost = 0;
    std::uint16_t build_time = 0;  // ticks
    std::uint8_t group_flags = 0;
    std::uint8_t supply_provided = 0;
    std::uint8_t supply_required = 0;
    std::uint8_t space_required = 0;
    std::uint8_t space_provided = 0;
    std::uint16_t build_score = 0;
    std::uint16_t destroy_score = 0;

    bool operator==(const UnitType&) const = default;
};

// The score class of a unit type, from its group flags: a unit when bit 0x08 is set, a structure
// when 0x08 is clear and 0x10 set. The score table and the profile counters count by it.
inline constexpr std::uint8_t GROUP_UNIT = 0x08;
inline constexpr std::uint8_t GROUP_STRUCTURE = 0x10;
inline bool counts_as_unit(const UnitType& t) { return (t.group_flags & GROUP_UNIT) != 0; }
inline bool counts_as_structure(const UnitType& t) {
    return (t.group_flags & (GROUP_UNIT | GROUP_STRUCTURE)) == GROUP_STRUCTURE;
}

struct WeaponType {
    std::uint16_t label = 0;  // string number
    std::uint32_t graphics = 0;  // flingy id
    std::uint16_t target_flags = 0;
    std::uint32_t min_range = 0;
    std::uint32_t max_range = 0;
    std::uint8_t damage_upgrade = 0;
    std::uint8_t damage_type = 0;  // 0 to 4
    std::uint8_t behaviour = 0;
    std::uint8_t remove_after = 0;
    std::uint8_t explosion_type = 0;
    std::uint16_t inner_splash = 0;
    std::uint16_t medium_splash = 0;
    std::uint16_t outer_splash = 0;
    std::uint16_t damage_amount = 0;
    std::uint16_t damage_bonus = 0;
    std::uint8_t cooldown = 0;
    std::uint8_t damage_factor = 0;
    std::uint8_t attack_angle = 0;
    std::uint8_t launch_spin = 0;
    std::uint8_t forward_offset = 0;
    std::uint8_t upward_offset = 0;
    std::uint16_t target_error_message = 0;  // string number
    std::uint16_t icon = 0;

    bool operator==(const WeaponType&) const = default;
};

struct FlingyType {
    std::uint16_t sprite = 0;
    std::int32_t top_speed = 0;  // a negative value counts as 0 where speeds are used
    std::uint16_t acceleration = 0;
    std::uint32_t halt_distance = 0;
    std::uint8_t turn_radius = 0;
    std::uint8_t movement_control = 0;      // the stored byte clamped to 3
    std::uint8_t movement_control_raw = 0;  // the stored byte

    bool operator==(const FlingyType&) const = default;
};

struct OrderType {
    std::uint16_t label = 0;
    std::array<bool, 4> flags{};
    bool queueable = false;
    bool flag_after_queueable = false;
    std::uint8_t weapon = 0;
    std::uint8_t tech = 0;
    std::uint8_t animation = 0;
    std::uint16_t icon = 0;
    std::uint16_t requirements = 0;
    std::uint8_t obscured = 0;

    bool operator==(const OrderType&) const = default;
};

struct TechType {
    std::uint16_t mineral_cost = 0;
    std::uint16_t gas_cost = 0;
    std::uint16_t research_time = 0;  // ticks
    std::uint16_t energy_cost = 0;
    std::uint32_t extra = 0;  // carried unchanged
    std::uint16_t icon = 0;
    std::uint16_t label = 0;
    std::uint8_t race = 0;

    bool operator==(const TechType&) const = default;
};

struct UpgradeType {
    std::uint16_t mineral_cost_base = 0;
    std::uint16_t mineral_cost_per_level = 0;
    std::uint16_t gas_cost_base = 0;
    std::uint16_t gas_cost_per_level = 0;
    std::uint16_t research_time_base = 0;
    std::uint16_t research_time_per_level = 0;
    std::uint16_t extra = 0;  // carried unchanged
    std::uint16_t icon = 0;
    std::uint16_t label = 0;
    std::uint8_t race = 0;
    std::uint8_t max_level = 0;
    bool expansion = false;

    bool operator==(const UpgradeType&) const = default;
};

struct SpriteType {
    std::uint16_t image = 0;
    std::uint8_t health_bar_width = 0;  // zero for sprites 0 to 129
    std::uint8_t sprite_byte = 0;       // carried unchanged
    std::uint8_t selection_circle_image = 0;   // zero for sprites 0 to 129
    std::uint8_t selection_circle_offset = 0;  // zero for sprites 0 to 129
    bool visible = false;

    bool operator==(const SpriteType&) const = default;
};

struct ImageType {
    std::uint32_t grp = 0;
    bool turns = false;
    bool clickable = false;
    bool full_script = false;
    bool draw_if_cloaked = false;
    std::uint8_t draw_function = 0;
    std::uint8_t remapping = 0;
    std::uint32_t iscript = 0;  // animation-script id
    std::uint32_t shield_overlay = 0;
    std::uint32_t attack_overlay = 0;
    std::uint32_t damage_overlay = 0;
    std::uint32_t special_overlay = 0;
    std::uint32_t landing_dust_overlay = 0;
    std::uint32_t liftoff_overlay = 0;

    bool operator==(const ImageType&) const = default;
};

// The single-table parsers, in the order GameData::parse_all runs them.
[[nodiscard]] std::expected<std::vector<UnitType>, DataError> parse_units_dat(ByteSpan data);
[[nodiscard]] std::expected<std::vector<WeaponType>, DataError> parse_weapons_dat(ByteSpan data);
[[nodiscard]] std::expected<std::vector<FlingyType>, DataError> parse_flingy_dat(ByteSpan data);
[[nodiscard]] std::expected<std::vector<OrderType>, DataError> parse_orders_dat(ByteSpan data);
[[nodiscard]] std::expected<std::vector<TechType>, DataError> parse_techdata_dat(ByteSpan data);
[[nodiscard]] std::expected<std::vector<UpgradeType>, DataError> parse_upgrades_dat(ByteSpan data);
[[nodiscard]] std::expected<std::vector<SpriteType>, DataError> parse_sprites_dat(ByteSpan data);
[[nodiscard]] std::expected<std::vector<ImageType>, DataError> parse_images_dat(ByteSpan data);

// What a weapon is aimed at, for GameData::weapon_target_ok.
struct UnitTarget {
    const UnitType* type = nullptr;  // the target's unit type; never null
    std::uint8_t owner = 0;
    bool in_air = false;
    bool cannot_be_hit = false;
};
struct GroundTarget {};
using WeaponTarget = std::variant<UnitTarget, GroundTarget>;

struct GameData {
    std::vector<UnitType> units;
    std::vector<WeaponType> weapons;
    std::vector<FlingyType> flingy;
    std::vector<OrderType> orders;
    std::vector<TechType> techs;
    std::vector<UpgradeType> upgrades;
    std::vector<SpriteType> sprites;
    std::vector<ImageType> images;
    StringTable strings;
    Iscript iscript{};  // empty until the start-up load
    AiScriptSet aiscript{};  // "scripts/aiscript.bin"
    AiScriptSet dvscript{};  // "scripts/dvscript.bin"
    DerivedMemo memo;         // filled on first use

    // Parses the eight tables and the classic string table, stopping at the first error, so when
    // several files are bad the error names the first in argument order. The scripts start empty.
    [[nodiscard]] static std::expected<GameData, DataError> parse_all(
        ByteSpan units, ByteSpan weapons, ByteSpan flingy, ByteSpan orders, ByteSpan techdata,
        ByteSpan upgrades, ByteSpan sprites, ByteSpan images, ByteSpan stat_txt);

    // The same data with its string table replaced.
    [[nodiscard]] static GameData with_strings(GameData data, StringTable strings);

    // Whether weapon `weapon` of a unit owned by `attacker_owner` may hit `target`.
    [[nodiscard]] static bool weapon_target_ok(std::span<const WeaponType> weapons,
                                               std::uint8_t weapon, std::uint8_t attacker_owner,
                                               const WeaponTarget& target);

    // The per-tick speeds of the type's walking animation; empty when it has none.
    [[nodiscard]] std::vector<std::int32_t> unit_walk_cycle(const UnitType& type) const;
    // Movement speed in 1/256 px per tick; never negative.
    [[nodiscard]] std::int32_t unit_speed(const UnitType& type) const;
};

// GameData is immutable once built and shared by every holder without locks.
using SharedGameData = std::shared_ptr<const GameData>;

}  // namespace vornakel

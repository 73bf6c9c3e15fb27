// Scenario maps: the CHK reader, the rule tables a map may override, the terrain grids derived
// from its tiles, and the read-only views the front end takes from a parsed map.
//
// Maps are player-supplied input: Scenario::parse accepts any byte sequence, never reads outside
// the section it decodes, and fails only when the size (DIM) or the tiles (MTXM) are unusable.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/bytes.hpp"
#include "core/utf8.hpp"

namespace vornakel::map {

// ---------------------------------------------------------------------------------------------
// Rule tables. A nonzero use-defaults byte selects the default (the game tables' value, or the
// global row of a per-player table); zero selects the map's own value.

constexpr std::size_t UNIT_TYPE_COUNT = 228;
constexpr std::size_t RULE_PLAYER_COUNT = 12;

struct UnitSettings {
    std::array<std::uint8_t, UNIT_TYPE_COUNT> use_defaults{};
    std::array<std::uint32_t, UNIT_TYPE_COUNT> hit_points{};
    std::array<std::uint16_t, UNIT_TYPE_COUNT> shields{};  // 0: the type has no shields
    std::array<std::uint8_t, UNIT_TYPE_COUNT> armor{};
    std::array<std::uint16_t, UNIT_TYPE_COUNT> build_time{};
    std::array<std::uint16_t, UNIT_TYPE_COUNT> mineral_cost{};
    std::array<std::uint16_t, UNIT_TYPE_COUNT> gas_cost{};
    std::array<std::uint16_t, UNIT_TYPE_COUNT> name_string{};
    std::vector<std::uint16_t> base_damage;     // one per weapon
    std::vector<std::uint16_t> upgrade_damage;  // one per weapon

    // Exactly 4168 bytes with 130 weapons, exactly 4048 bytes with any other count.
    static std::optional<UnitSettings> parse(ByteSpan data, std::size_t weapon_count);
    // The map's statistics replace the game tables' for this type.
    bool overrides(std::size_t unit_type) const;
    bool operator==(const UnitSettings&) const = default;
};

struct UpgradeSettings {
    std::vector<std::uint8_t> use_defaults;
    std::vector<std::uint16_t> mineral_base;
    std::vector<std::uint16_t> mineral_factor;  // added per level
    std::vector<std::uint16_t> gas_base;
    std::vector<std::uint16_t> gas_factor;
    std::vector<std::uint16_t> time_base;
    std::vector<std::uint16_t> time_factor;
    bool operator==(const UpgradeSettings&) const = default;
};

struct TechSettings {
    std::vector<std::uint8_t> use_defaults;
    std::vector<std::uint16_t> mineral_cost;
    std::vector<std::uint16_t> gas_cost;
    std::vector<std::uint16_t> research_time;
    std::vector<std::uint16_t> energy_cost;
    bool operator==(const TechSettings&) const = default;
};

struct UnitAvailability {
    // index player x 228 + unit type
    std::array<std::uint8_t, RULE_PLAYER_COUNT * UNIT_TYPE_COUNT> player_available{};
    std::array<std::uint8_t, UNIT_TYPE_COUNT> global_available{};
    std::array<std::uint8_t, RULE_PLAYER_COUNT * UNIT_TYPE_COUNT> player_use_defaults{};

    // Players above 11 and types above 227 are always allowed.
    bool allowed(std::size_t player, std::size_t unit_type) const;
    bool operator==(const UnitAvailability&) const = default;
};

struct TechRestrictions {
    std::vector<std::uint8_t> player_available;   // index player x count + tech
    std::vector<std::uint8_t> player_researched;  // researched at the start
    std::vector<std::uint8_t> global_available;
    std::vector<std::uint8_t> global_researched;
    std::vector<std::uint8_t> player_use_defaults;
    std::size_t count = 0;

    // Exactly 1672 bytes when count is 44, exactly 912 bytes otherwise.
    static std::optional<TechRestrictions> parse(ByteSpan data, std::size_t count);
    // Players above 11 and techs at or above `count` are allowed.
    bool available(std::size_t player, std::size_t tech) const;
    bool operator==(const TechRestrictions&) const = default;
};

struct UpgradeRestrictions {
    std::vector<std::uint8_t> player_max_level;  // index player x count + upgrade
    std::vector<std::uint8_t> player_start_level;
    std::vector<std::uint8_t> global_max_level;
    std::vector<std::uint8_t> global_start_level;
    std::vector<std::uint8_t> player_use_defaults;
    std::size_t count = 0;

    // Exactly 2318 bytes when count is 61, exactly 1748 bytes otherwise.
    static std::optional<UpgradeRestrictions> parse(ByteSpan data, std::size_t count);
    // 255 for players above 11 and upgrades at or above `count`.
    std::uint8_t max_level(std::size_t player, std::size_t upgrade) const;
    bool operator==(const UpgradeRestrictions&) const = default;
};

struct Scenario;

// The rule tables a match plays by; an absent table means the game tables' rules throughout.
struct ScenarioRules {
    std::optional<UnitSettings> unit_settings;
    std::optional<UpgradeSettings> upgrade_settings;
    std::optional<TechSettings> tech_settings;
    std::optional<UnitAvailability> unit_availability;
    std::optional<TechRestrictions> tech_restrictions;
    std::optional<UpgradeRestrictions> upgrade_restrictions;

    // A classic map (version 59) plays by its classic tables alone; any other version prefers
    // the extended table of each kind and falls back on the classic one.
    static ScenarioRules from_scenario(const Scenario& scenario);

    bool unit_allowed(std::size_t player, std::size_t unit_type) const;
    bool tech_available(std::size_t player, std::size_t tech) const;
    // `game_max` is the game tables' maximum, used when the map restricts no upgrades.
    std::uint8_t upgrade_max_level(std::size_t player, std::size_t upgrade,
                                   std::uint8_t game_max) const;
    bool operator==(const ScenarioRules&) const = default;
};

// ---------------------------------------------------------------------------------------------
// Records of the scenario.

constexpr std::uint16_t START_LOCATION_TYPE = 214;

// The mineral fields (176-178), the ventium geyser (188) and start locations: the units a melee
// map places.
bool is_resource_or_start(std::uint16_t unit_type);
constexpr std::uint16_t CLASSIC_VERSION = 59;

// One placed unit (a 36-byte UNIT record).
struct MapUnit {
    std::uint32_t serial = 0;
    std::uint32_t x = 0;  // pixels
    std::uint32_t y = 0;
    std::uint16_t unit_type = 0;
    std::uint16_t valid_properties = 0;  // which bits of state_flags the map sets
    std::uint16_t valid_elements = 0;    // bit 0 owner, 1 hp, 2 shields, 3 energy, 4 resources, 5 hangar
    std::uint8_t owner = 0;
    std::uint8_t hit_points = 0;  // percent
    std::uint8_t shields = 0;
    std::uint8_t energy = 0;
    std::uint32_t resources = 0;
    std::uint16_t hangar = 0;
    std::uint16_t state_flags = 0;  // bit 0 cloaked, 1 burrowed, 2 in transit, 3 hallucinated, 4 invincible
    std::uint32_t related_serial = 0;
    bool operator==(const MapUnit&) const = default;
};

// One placed sprite (a 10-byte THG2 record).
struct MapSprite {
    std::uint16_t number = 0;  // a sprite number, or a unit type when bit 12 of flags is clear
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint8_t owner = 0;
    std::uint16_t flags = 0;  // bit 12: pure sprite
    bool operator==(const MapSprite&) const = default;
};

// One location (a 20-byte MRGN record).
struct MapLocation {
    std::uint32_t left = 0;
    std::uint32_t top = 0;
    std::uint32_t right = 0;
    std::uint32_t bottom = 0;
    std::uint16_t name = 0;  // string number
    std::uint16_t elevation_flags = 0;
    bool operator==(const MapLocation&) const = default;
};

// One unit-property record for triggers (the first 16 bytes of a 20-byte UPRP record).
struct UnitProperties {
    std::uint16_t valid_properties = 0;
    std::uint16_t valid_elements = 0;
    std::uint8_t owner = 0;
    std::uint8_t hit_points = 0;
    std::uint8_t shields = 0;
    std::uint8_t energy = 0;
    std::uint32_t resources = 0;
    std::uint16_t hangar = 0;
    std::uint16_t state_flags = 0;
    bool operator==(const UnitProperties&) const = default;
};

// The error of Scenario::parse.
struct ChkError {
    enum class Kind : std::uint8_t { Missing, Truncated, BadDimension };
    Kind kind = Kind::Missing;
    std::string section;          // Missing, Truncated: "DIM" or "MTXM"
    std::uint64_t expected = 0;   // Truncated: byte counts
    std::uint64_t actual = 0;
    std::uint32_t width = 0;      // BadDimension: the values read
    std::uint32_t height = 0;

    static ChkError missing(std::string_view section);
    static ChkError truncated(std::string_view section, std::uint64_t expected, std::uint64_t actual);
    static ChkError bad_dimension(std::uint32_t width, std::uint32_t height);

    // "scenario is missing the DIM section", "scenario section MTXM is truncated: expected 8192
    // bytes, got 8191", "scenario has an invalid size 257x64".
    std::string text() const;
    bool operator==(const ChkError&) const = default;
};

// One entry of Scenario::player_slots.
struct PlayerSlot {
    std::uint32_t index = 0;
    std::uint8_t race = 0;        // the slot's byte of `sides`
    std::uint8_t controller = 0;  // the slot's byte of `owners`
    bool active = false;
    bool human = false;     // the one active slot the local player takes
    bool computer = false;  // every other active slot
    bool operator==(const PlayerSlot&) const = default;
};

struct StartLocation {
    std::uint32_t x = 0;  // pixels
    std::uint32_t y = 0;
    bool operator==(const StartLocation&) const = default;
};

struct MapBriefing {
    std::string title;
    std::string description;
    std::string objectives;
    bool operator==(const MapBriefing&) const = default;
};

// Caps the decoded string table: offsets may point many entries into one long run of text, and
// a small map must not be able to demand gigabytes. Strings past the cap read as empty.
constexpr std::size_t STRING_TABLE_BYTE_CAP = TEXT_TABLE_BYTE_CAP;

// One parsed scenario map; it owns all its data.
struct Scenario {
    std::vector<std::uint16_t> tiles;  // width x height, row-major: bits 4-14 group, 0-3 entry
    std::vector<std::uint8_t> mask;    // width x height; 0xFF where MASK is absent or short
    std::vector<MapUnit> units;
    std::vector<MapSprite> sprites;
    std::vector<MapLocation> locations;
    std::vector<UnitProperties> unit_properties;
    std::vector<std::string> strings;  // entry i is string number i + 1
    Bytes triggers;                    // TRIG data, 2400-byte records
    Bytes briefing_triggers;           // MBRF data, held raw
    std::optional<UnitSettings> unit_settings;
    std::optional<UnitSettings> unit_settings_ex;
    std::optional<UpgradeSettings> upgrade_settings;
    std::optional<UpgradeSettings> upgrade_settings_ex;
    std::optional<TechSettings> tech_settings;
    std::optional<TechSettings> tech_settings_ex;
    std::optional<UnitAvailability> unit_availability;
    std::optional<TechRestrictions> tech_restrictions;
    std::optional<TechRestrictions> tech_restrictions_ex;
    std::optional<UpgradeRestrictions> upgrade_restrictions;
    std::optional<UpgradeRestrictions> upgrade_restrictions_ex;
    std::uint32_t width = 0;  // tiles, 1..=256
    std::uint32_t height = 0;
    std::array<std::uint8_t, 8> forces{};       // force of players 0-7, each 0..=3
    std::array<std::uint16_t, 4> force_names{};  // string numbers
    std::array<std::uint8_t, 12> owners{};       // controller code per slot
    std::array<std::uint8_t, 12> sides{};        // race code per slot
    std::array<std::uint8_t, 4> force_flags{};
    std::uint16_t tileset = 0;  // 0..=7
    std::uint16_t title_string = 0;
    std::uint16_t description_string = 0;
    std::uint16_t version = 0;  // 59: a map of the classic game

    [[nodiscard]] static std::expected<Scenario, ChkError> parse(ByteSpan bytes);

    // 2 to 8 slots in slot order; never fails.
    std::vector<PlayerSlot> player_slots() const;
    // The position of every start location, in the order of `units`.
    std::vector<StartLocation> start_locations() const;
    // The map's own title, description and objectives; absent when it has neither of the last two.
    std::optional<MapBriefing> briefing() const;

    bool operator==(const Scenario&) const = default;
};

// The key by which maps are matched between lists: "maps\(4)Alpha Base.qmm" -> "alphabase".
std::string scenario_file_key(std::string_view file_name);

// ---------------------------------------------------------------------------------------------
// Terrain, at 8 x 8 pixel cells (4 x 4 per tile).

struct Terrain {
    std::vector<std::uint8_t> walkable;      // 0 or 1 per cell
    std::vector<std::uint8_t> buildable;     // 0 or 1 per cell, decided per whole tile
    std::vector<std::uint8_t> elevation;     // 0 low, 1 middle, 2 high
    std::vector<std::uint8_t> view_blocked;  // 0 or 1 per cell
    std::uint32_t width = 0;                 // tiles
    std::uint32_t height = 0;
    std::uint32_t cell_width = 0;  // 4 x width
    std::uint32_t cell_height = 0;

    // Derives the grids from the scenario's tiles and the tileset's flag data: `vf4` holds 32
    // bytes per megatile, `cv5` 52 bytes per tile group; an empty `cv5` means the tileset has
    // none, so every group is its own megatile and nothing is unbuildable.
    static Terrain derive(const Scenario& scenario, ByteSpan vf4, ByteSpan cv5);

    // Bits 0-1 the tile's height level, bit 2 some cell blocks sight; 0 outside the map.
    std::uint8_t tile_height_flags(std::int32_t tile_x, std::int32_t tile_y) const;
    // Pixels, right and bottom exclusive: every covered cell is buildable.
    bool footprint_buildable(std::int32_t left, std::int32_t top, std::int32_t right,
                             std::int32_t bottom) const;
    // A tile whose 16 cells are buildable and walkable, above a buildable tile or in the last
    // row: creep may grow on it.
    bool tile_can_have_creep(std::int32_t tile_x, std::int32_t tile_y) const;

    bool operator==(const Terrain&) const = default;
};

// Bits of the low byte of a vf4 minitile word.
constexpr std::uint8_t VF4_WALKABLE = 0x01;
constexpr std::uint8_t VF4_MIDDLE = 0x02;
constexpr std::uint8_t VF4_HIGH = 0x04;
constexpr std::uint8_t VF4_BLOCKS_SIGHT = 0x08;
// Bit of byte 2 of a cv5 tile group.
constexpr std::uint8_t CV5_UNBUILDABLE = 0x80;

// The megatile number of a tile id through cv5 (group = bits 4-14, entry = bits 0-3), or
// nothing when that entry does not lie wholly inside the data.
std::optional<std::uint16_t> cv5_megatile(ByteSpan cv5, std::uint16_t tile);

}  // namespace vornakel::map

// Maps for the construction tests: a CHK file written by the fixture kit and parsed, the
// tileset flags of open ground, and game tables with the records construction reads.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "fixtures/chk.hpp"
#include "fixtures/game_data_builder.hpp"
#include "map.hpp"
#include "sim/world.hpp"

namespace vornakel::construct_test {

// Unit types of the retail table, as construction knows them.
inline constexpr std::uint16_t MARINE = 0;
inline constexpr std::uint16_t VULTURE = 2;
inline constexpr std::uint16_t SCV = 7;
inline constexpr std::uint16_t LARVA = 35;
inline constexpr std::uint16_t DRONE = 41;
inline constexpr std::uint16_t OVERLORD = 42;
inline constexpr std::uint16_t PROBE = 64;
inline constexpr std::uint16_t CARRIER = 72;
inline constexpr std::uint16_t COMMAND_CENTER = 106;
inline constexpr std::uint16_t COMSAT = 107;
inline constexpr std::uint16_t FACTORY = 113;
inline constexpr std::uint16_t MACHINE_SHOP = 120;
inline constexpr std::uint16_t HATCHERY = 131;
inline constexpr std::uint16_t WORMWAY = 134;
inline constexpr std::uint16_t NEXUS = 154;
inline constexpr std::uint16_t MINERALS = 176;
inline constexpr std::uint16_t GEYSER = 188;
inline constexpr std::uint16_t START = 214;

// The hatchery's dimension box: left, up, right, down.
inline constexpr std::int16_t HATCH_L = 49, HATCH_U = 32, HATCH_R = 49, HATCH_D = 32;

struct MapSpec {
    std::uint16_t width = 64;  // tiles
    std::uint16_t height = 64;
    std::array<std::uint8_t, 12> owners{6, 6, 6, 6, 6, 6, 6, 6, 0, 0, 0, 0};
    std::vector<map::MapUnit> units;
    std::vector<map::MapSprite> sprites;
    std::vector<map::MapLocation> locations;
    std::vector<map::UnitProperties> unit_properties;
    std::vector<fixtures::TrigRecord> triggers;
    Bytes raw_triggers;  // used instead of `triggers` when not empty
    std::optional<Bytes> mask;
    std::array<std::uint8_t, 8> forces{};
    std::array<std::uint8_t, 4> force_flags{};
    std::vector<std::pair<std::string, Bytes>> extra_sections;
};

map::Scenario scenario_of(const MapSpec& m);

// Game tables: buildings flagged, hit points, shields and energy on the types the tests read,
// and the hatchery's dimension box.
fixtures::GameDataBuilder game_tables();

// One walkable megatile for tile 0; no cv5.
const Bytes& open_vf4();

sim::World build(const map::Scenario& s, std::vector<sim::Race> races,
                 std::optional<std::vector<bool>> occupied = std::nullopt);
sim::World build(const map::Scenario& s, SharedGameData data, std::vector<sim::Race> races,
                 std::optional<std::vector<bool>> occupied = std::nullopt);

map::MapUnit unit_rec(std::uint32_t serial, std::uint16_t type, std::uint8_t owner, std::uint32_t x,
                      std::uint32_t y);
map::MapUnit start_rec(std::uint8_t owner, std::uint32_t x, std::uint32_t y);

// A unit's type, owner and whole-pixel position, for comparing lists.
struct Placed {
    std::uint16_t unit_type = 0;
    std::uint8_t owner = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const Placed&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Placed& p);
std::vector<Placed> placed(const sim::World& w);

}  // namespace vornakel::construct_test

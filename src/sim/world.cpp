/*
 * Builds the starting state of a World and answers small questions about races, errors and unit
 * type numbers. The constructor derives the region map from the terrain and sizes the per-player
 * and per-tile lists to match. The type tests depend on the number alone, so they hold for dead or
 * unfinished units too.
 */
#include "sim/world.hpp"

#include <algorithm>
#include <utility>

namespace vornakel::sim {

namespace {

// Indexed by the enumerator's value, so the order here must follow the enum; a value past the end
// gets the fallback text.
constexpr std::array<std::string_view, 4> RACE_NAMES = {"Vare", "Veveda", "Vedadod", "Neutral"};
constexpr std::array<std::string_view, 14> SIM_ERROR_NAMES = {
    "BadUnit",       "BadOwner",     "NotEnoughMinerals", "NotEnoughGas",  "NotEnoughSupply",
    "MissingRequirements", "MissingTech", "ProducerBusy", "QueueFull",     "InvalidTarget",
    "OutOfRange",    "NotEnoughEnergy", "Unpowered",       "Unsupported"};

}  // namespace

std::string_view race_name(Race r) {
    const auto i = static_cast<std::size_t>(r);
    return i < RACE_NAMES.size() ? RACE_NAMES[i] : std::string_view{"Race(?)"};
}
std::ostream& operator<<(std::ostream& os, Race r) { return os << race_name(r); }

std::string_view to_string(SimError e) {
    const auto i = static_cast<std::size_t>(e);
    return i < SIM_ERROR_NAMES.size() ? SIM_ERROR_NAMES[i] : std::string_view{"SimError(?)"};
}
std::ostream& operator<<(std::ostream& os, SimError e) { return os << to_string(e); }

bool is_town_hall(std::uint16_t t) {
    return t == 106 || t == 131 || t == 132 || t == 133 || t == 154;
}

bool is_gas_building(std::uint16_t t) { return t == 110 || t == 149 || t == 157; }

bool is_mineral_field(std::uint16_t t) { return t >= 176 && t <= 178; }

bool is_resource_type(std::uint16_t t) { return is_mineral_field(t) || t == 188; }

bool is_liftable(std::uint16_t t) {
    switch (t) {
        case 106: case 111: case 113: case 114: case 116: case 122: case 130: return true;
        default: return false;
    }
}

// Overlaps is_town_hall only in 131 to 133; 106 and 154 provide no creep.
bool is_creep_provider(std::uint16_t t) {
    return t == 131 || t == 132 || t == 133 || t == 143 || t == 144 || t == 146;
}

void SimUnit::set_doodad_enabled(bool enabled) {
    doodad_enabled = enabled;
    // Only bit 0 changes, and only for these four types: a flag of 5 becomes 4 when disabled.
    if (unit_type >= 205 && unit_type <= 208) {
        blocker_flag = static_cast<std::uint8_t>(enabled ? blocker_flag | 1u : blocker_flag & ~1u);
    }
}

// Members initialise in declaration order, so terrain must stay declared before region_map, which
// reads the member because terrain_in is already moved from.
World::World(SharedGameData data, map::Terrain terrain_in, map::ScenarioRules rules_in,
             std::span<const Race> races)
    : game_data(std::move(data)),
      terrain(std::move(terrain_in)),
      region_map(path::RegionMap::from_terrain(terrain)),
      rules(std::move(rules_in)) {
    players.resize(races.size());
    for (std::size_t i = 0; i < races.size(); ++i) {
        players[i].race = races[i];
        // Every player starts on a team of their own.
        players[i].team = static_cast<std::uint8_t>(i);
    }
    player_regions.assign(players.size(), std::vector<std::uint8_t>(region_map.regions.size(), 0));
    // Widened first, so the product is computed in std::size_t.
    const std::size_t tiles = std::size_t{terrain.width} * terrain.height;
    creep.assign(tiles, 0);
    creep_level.assign(tiles, 0);
    creep_target.assign(tiles, 0);
}

void World::record(RecAct act) {
    if (act_log) act_log->push_back(ActEntry{tick, std::move(act)});
}

}  // namespace vornakel::sim

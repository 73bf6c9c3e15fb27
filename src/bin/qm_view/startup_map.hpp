// The start-up stage after the map list: the start map with its classic tileset, the race of
// every slot, the first World of the run with fog of war on, the local player and the race whose
// console art start-up loads.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <ostream>
#include <span>
#include <vector>

#include "core/bytes.hpp"
#include "data.hpp"
#include "launch_options.hpp"
#include "map.hpp"
#include "map_catalogue.hpp"
#include "render/tileset.hpp"
#include "sim/race.hpp"
#include "sim/world.hpp"

namespace qm_view {

using vornakel::sim::Race;

// What the stage hands on; the catalogue's `map_index` is the start map's position.
struct StartMap {
    std::filesystem::path path;  // the "--chk" argument as given, else the first entry's
    bool from_chk = false;
    vornakel::map::Scenario scenario;
    vornakel::render::Tileset tileset;
    vornakel::Bytes vf4;  // the tileset's terrain flags
    std::vector<vornakel::map::PlayerSlot> slots;
    std::vector<Race> slot_races;  // one per slot
    Race default_race = Race::Veveda;
    vornakel::sim::World world;
    std::uint32_t local_player = 0;
    Race console_race = Race::Veveda;
};

// A slot's race byte as a race; a byte that names no race (above 2) gives `fallback`.
Race race_of_slot_byte(std::uint8_t byte, Race fallback);

// One race per slot: the "--races" list over and over when it is given; else, on a map that
// places a unit other than resources and start locations for a player below 8, each slot's own
// race; else (a melee map) `default_race` throughout.
std::vector<Race> races_for(std::span<const vornakel::map::MapUnit> units,
                            std::span<const vornakel::map::PlayerSlot> slots,
                            const std::optional<std::vector<Race>>& races, Race default_race);

// The first entry whose path equals `path` component by component.
std::optional<std::size_t> find_map(const MapCatalogue& catalogue, const std::filesystem::path& path);

// Puts a "--chk" map that the catalogue lacks at its front (the melee part starts one later) and
// points `map_index` at it; a listed one only becomes the current map.
void choose_chk_entry(MapCatalogue& catalogue, const std::filesystem::path& path,
                      const vornakel::map::Scenario& scenario);

// The first start-location slot that the local player takes; 0 without one.
std::uint32_t local_player_of(std::span<const vornakel::map::PlayerSlot> slots);
// The map's own race of the local player's slot (not the "--races" one): Vare and Vedadod stay,
// anything else is Veveda.
Race console_race_of(std::span<const vornakel::map::PlayerSlot> slots, std::uint32_t local_player);

// Runs the stage. A start map that cannot be read or parsed, a missing tileset or an unreadable
// vf4 file prints one line on `err` and gives the exit status 2.
std::expected<StartMap, int> load_start_map(const vornakel::LaunchOptions& options, MapCatalogue& catalogue,
                                            const std::filesystem::path& tileset_dir,
                                            const vornakel::SharedGameData& data, std::ostream& err);

}  // namespace qm_view

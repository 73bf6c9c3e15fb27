/*
 * Builds everything the run needs from its start map. load_start_map picks the path, reads and
 * parses the CHK, then loads the tileset and its vf4 file, stopping with status 2 at the first
 * failure. The slots taken from the scenario then feed the race choice, the World's player flags,
 * the local player and the console race, each decided by a small function above it. The catalogue
 * is shared with the caller and changed in place: map_index moves before the first read, but a new
 * entry appears only after every load has succeeded.
 */
#include "startup_map.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "asset_reads.hpp"

namespace qm_view {

namespace fs = std::filesystem;
using vornakel::map::MapUnit;
using vornakel::map::PlayerSlot;
using vornakel::map::Scenario;

namespace {

// The vf4 file of the largest retail tileset is a few hundred kilobytes.
constexpr std::uint64_t MAX_VF4_SIZE = vornakel::render::TILESET_FILE_CAP;

}  // namespace

Race race_of_slot_byte(std::uint8_t byte, Race fallback) {
    switch (byte) {
        case 0: return Race::Vare;
        case 1: return Race::Veveda;
        case 2: return Race::Vedadod;
        default: return fallback;
    }
}

std::vector<Race> races_for(std::span<const MapUnit> units, std::span<const PlayerSlot> slots,
                            const std::optional<std::vector<Race>>& races, Race default_race) {
    std::vector<Race> out(slots.size(), default_race);
    // An empty list counts as no list, which also keeps the modulo below from dividing by zero.
    // Two races over five slots are taken at indexes 0, 1, 0, 1, 0.
    if (races && !races->empty()) {
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = (*races)[i % races->size()];
        return out;
    }
    // A map that places units of its own plays its slots' races; a melee map leaves them open.
    const bool scenario = std::any_of(units.begin(), units.end(), [](const MapUnit& u) {
        // One unit must meet both conditions: a start location of player 3 does not count, nor
        // does a soldier owned by player 11.
        return !vornakel::map::is_resource_or_start(u.unit_type) && u.owner < 8;
    });
    if (scenario)
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = race_of_slot_byte(slots[i].race, default_race);
    return out;
}

// The comparison is purely lexical and never asks the file system, so "maps/./a.chk" does not
// match "maps/a.chk".
std::optional<std::size_t> find_map(const MapCatalogue& catalogue, const fs::path& path) {
    for (std::size_t i = 0; i < catalogue.maps.size(); ++i)
        if (catalogue.maps[i].path == path)
            return i;
    return std::nullopt;
}

void choose_chk_entry(MapCatalogue& catalogue, const fs::path& path, const Scenario& scenario) {
    if (const auto at = find_map(catalogue, path)) {
        catalogue.map_index = *at;
        return;
    }
    // Inserting at the front moves each older entry up by one, so melee_start has to follow: a
    // first melee map at position 3 is now at 4.
    catalogue.maps.insert(catalogue.maps.begin(),
                          MapEntry{path, title_of_file(path), std::nullopt, player_count(scenario)});
    ++catalogue.melee_start;
    catalogue.map_index = 0;
}

// Gives the slot's own index field, not its position in the span. A result of 0 can mean player 0
// or no match, and the caller cannot tell which.
std::uint32_t local_player_of(std::span<const PlayerSlot> slots) {
    for (const PlayerSlot& s : slots)
        if (s.active && s.human)
            return s.index;
    return 0;
}

Race console_race_of(std::span<const PlayerSlot> slots, std::uint32_t local_player) {
    for (const PlayerSlot& s : slots)
        if (s.index == local_player)
            return race_of_slot_byte(s.race, Race::Veveda);
    return Race::Veveda;
}

std::expected<StartMap, int> load_start_map(const vornakel::LaunchOptions& options, MapCatalogue& catalogue,
                                            const fs::path& tileset_dir, const vornakel::SharedGameData& data,
                                            std::ostream& err) {
    const bool from_chk = options.chk.has_value();
    // The catalogue is never empty here: without maps it holds the fallback map.
    const fs::path path = from_chk ? fs::path(*options.chk) : catalogue.maps.at(0).path;
    // A "--chk" path that is not listed points at entry 0 for now; choose_chk_entry settles the
    // index once the map has loaded.
    catalogue.map_index = find_map(catalogue, path).value_or(0);

    const auto bytes = read_asset(path, MAX_MAP_FILE_SIZE);
    if (!bytes) {
        err << fmt::format("cannot read the scenario CHK of the start map: {}\n", bytes.error().message());
        return std::unexpected(2);
    }
    auto scenario = Scenario::parse(*bytes);
    if (!scenario) {
        err << fmt::format("start map {} is not a valid CHK: {}\n", path.string(), scenario.error().text());
        return std::unexpected(2);
    }

    const std::string_view name = vornakel::render::tileset_name(scenario->tileset);
    auto tileset = vornakel::render::Tileset::load(tileset_dir, scenario->tileset, *scenario);
    if (!tileset) {
        err << fmt::format("missing tileset for era {} ({}); expected {}/{}.cv5\n", scenario->tileset, name,
                           tileset_dir.string(), name);
        return std::unexpected(2);
    }
    auto vf4 = read_asset(tileset_dir / fmt::format("{}.vf4", name), MAX_VF4_SIZE);
    if (!vf4) {
        err << fmt::format("cannot read the tileset vf4: {}\n", vf4.error().message());
        return std::unexpected(2);
    }
    std::vector<PlayerSlot> slots = scenario->player_slots();
    // Done only after the loads above, so a map that fails never gains a catalogue entry.
    if (from_chk)
        choose_chk_entry(catalogue, path, *scenario);

    // With a list given, races_for overwrites every slot from it, so this value then matters only
    // as the default_race handed on in StartMap.
    const Race default_race = options.races && !options.races->empty() ? options.races->front() : Race::Veveda;
    std::vector<Race> races = races_for(scenario->units, slots, options.races, default_race);

    // Uses the scenario, the vf4 bytes and the cv5 data, so it must run before the return
    // statement moves them away.
    auto world = vornakel::sim::World::from_scenario_occupied(*scenario, data, *vf4, vornakel::ByteSpan(tileset->cv5),
                                                             races, std::nullopt);
    for (const PlayerSlot& s : slots) {
        // Slots without a matching World player are skipped, which keeps the subscripts below in
        // range.
        if (s.index >= world.players.size())
            continue;
        world.players[s.index].defeated = !s.active;
        world.players[s.index].is_computer = s.computer;
    }
    // An existing vision grid is kept; a missing one is made at map size, since update_vision
    // needs it.
    if (!world.vision)
        world.vision.emplace(scenario->width, scenario->height);
    world.fog_enabled = true;
    world.update_vision();

    const std::uint32_t local = local_player_of(slots);
    const Race console = console_race_of(slots, local);
    // The values are matched to StartMap's members by position, so a member added or moved there
    // must be added or moved here too.
    return StartMap{path,
                    from_chk,
                    std::move(*scenario),
                    std::move(*tileset),
                    std::move(*vf4),
                    std::move(slots),
                    std::move(races),
                    default_race,
                    std::move(world),
                    local,
                    console};
}

}  // namespace qm_view

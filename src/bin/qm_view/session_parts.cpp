/*
 * Supplies the rules that load_map and build_from_save apply to a World and its map, as free
 * functions that keep no state between calls. One group reads a parsed map: who is local, which
 * race a slot has and which briefing actions apply. Another writes flags to a World, where the
 * map's slot flags go first and the setup's slots then override them. Re-simulation brings a World
 * from tick 0 to a save point, and its counting twin tells how much of the history was used. The
 * last two look up files for a saved map and a briefing picture.
 */
#include "session.hpp"

#include <algorithm>
#include <system_error>

#include "asset_reads.hpp"
#include "campaign.hpp"
#include "video_store.hpp"

namespace qm_view {

namespace fs = std::filesystem;
namespace multiplayer = vornakel::multiplayer;
using vornakel::map::MapUnit;
using vornakel::map::PlayerSlot;
using vornakel::sim::Race;
using vornakel::sim::World;

namespace {

constexpr std::uint8_t MISSION_BRIEFING_CONDITION = 13;
constexpr std::uint32_t TRIGGER_DISABLED = 1u << 3;
constexpr std::uint8_t ACTION_DISABLED = 1u << 1;
constexpr std::size_t ALL_PLAYERS_ENTRY = 17;
// The forces follow the entry for all players: force index 0 is entry 18 and index 3, the highest
// used, is entry 21.
constexpr std::size_t FIRST_FORCE_ENTRY = 18;

constexpr std::uint32_t GREED_GOAL = 10000;
constexpr std::uint64_t SLAUGHTER_TICKS = 43200;

}  // namespace

bool places_own_units(std::span<const MapUnit> units) {
    return std::any_of(units.begin(), units.end(), [](const MapUnit& u) {
        return u.owner < 8 && !vornakel::map::is_resource_or_start(u.unit_type);
    });
}

// The preferred player needs only a slot with that number; the slot may be empty or a computer's.
// The result is a player number, not a position in `slots`.
std::uint32_t session_local_player(std::span<const PlayerSlot> slots, std::span<const MapUnit> units,
                                   std::optional<std::uint32_t> preferred) {
    // A scenario fixes its own sides, so only a melee map seats the preferred player.
    if (preferred && !places_own_units(units) &&
        std::any_of(slots.begin(), slots.end(), [&](const PlayerSlot& s) { return s.index == *preferred; }))
        return *preferred;
    for (const PlayerSlot& s : slots)
        if (s.active && s.human)
            return s.index;
    return 0;
}

void apply_chosen_races(std::vector<Race>& races, std::span<const std::optional<Race>> chosen) {
    for (std::size_t i = 0; i < races.size() && i < chosen.size(); ++i)
        if (chosen[i])
            races[i] = *chosen[i];
}

// The fallback also covers a map without slots, where the list is empty and even position 0 is
// past its end.
Race race_at(std::span<const Race> races, std::size_t position) {
    return position < races.size() ? races[position] : Race::Veveda;
}

std::vector<vornakel::TriggerAction> briefing_actions(const vornakel::map::Scenario& scenario,
                                                      std::uint32_t local_player) {
    std::vector<vornakel::TriggerAction> out;
    const vornakel::Bytes& data = scenario.briefing_triggers;
    // With 2400-byte records, 4800 bytes are two triggers, while 5000 give no actions at all
    // rather than a partly read third.
    if (data.empty() || data.size() % BRIEFING_RECORD_SIZE != 0)
        return out;
    const auto system = vornakel::TriggerSystem::parse(data, {});
    // Players 0 to 7 belong to a force of the map; any other player counts as the first force.
    const std::size_t force_entry =
        FIRST_FORCE_ENTRY + (local_player < 8 ? std::min<std::uint8_t>(scenario.forces[local_player], 3) : 0);
    for (const vornakel::Trigger& t : system.triggers) {
        if ((t.flags & TRIGGER_DISABLED) != 0 || t.conditions.empty() ||
            t.conditions.front().kind != MISSION_BRIEFING_CONDITION)
            continue;
        // The bound is tested first because the local player's number may be past the trigger's
        // player list.
        const bool own = local_player < t.players.size() && t.players[local_player];
        if (!own && !t.players[ALL_PLAYERS_ENTRY] && !t.players[force_entry])
            continue;
        // Kind 0 marks an unused entry. The order of triggers and of actions within them is kept,
        // since the briefing runs the list from front to back.
        for (const vornakel::TriggerAction& a : t.actions)
            if (a.kind != 0 && (a.flags & ACTION_DISABLED) == 0)
                out.push_back(a);
    }
    return out;
}

void apply_slot_flags(World& world, std::span<const PlayerSlot> slots) {
    for (const PlayerSlot& s : slots) {
        // Slots are matched by player number, so slots for players 0 and 3 leave players 1 and 2
        // as they were.
        if (s.index >= world.players.size())
            continue;
        world.players[s.index].defeated = !s.active;
        world.players[s.index].is_computer = s.computer;
    }
}

// Relies on the numeric order of the type bytes: TeamMelee and every type above it play in sides.
bool sided_game(multiplayer::GameType type) {
    return multiplayer::game_type_byte(type) >= multiplayer::game_type_byte(multiplayer::GameType::TeamMelee);
}

void apply_setup_slots(World& world, const multiplayer::GameSetup& setup) {
    const bool sided = sided_game(setup.game_type);
    const std::size_t count = std::min(world.players.size(), setup.slots.size());
    for (std::size_t i = 0; i < count; ++i) {
        const multiplayer::SetupSlot& slot = setup.slots[i];
        vornakel::sim::Player& p = world.players[i];
        p.colour = slot.color;
        // Without sides each player gets its own number as team, so no two players share one.
        p.team = sided ? slot.team : static_cast<std::uint8_t>(i);
        p.allied_victory = sided;
        p.is_computer = slot.occupant.kind == multiplayer::SetupOccupant::Kind::Computer;
        // Defeat is only ever set here. A player already defeated by the map's slot flags stays
        // so, even when the setup fills the slot.
        if (slot.occupant.kind == multiplayer::SetupOccupant::Kind::Empty)
            p.defeated = true;
        p.shared_vision = 0;
    }
    if (!sided)
        return;
    // Bit j means shared sight with player j: if only slots 0 and 2 are on one team, player 0 gets
    // 4 and player 2 gets 1. The limit of 16 is the width of the mask.
    for (std::size_t i = 0; i < count; ++i)
        for (std::size_t j = 0; j < setup.slots.size() && j < 16; ++j)
            if (j != i && setup.slots[j].team == setup.slots[i].team)
                world.players[i].shared_vision |= static_cast<std::uint16_t>(1u << j);
}

void apply_game_type(World& world, const std::optional<multiplayer::GameSetup>& setup) {
    world.resource_goal.reset();
    world.time_limit.reset();
    world.sudden_death = false;
    if (!setup)
        return;
    switch (setup->game_type) {
        case multiplayer::GameType::CaptureTheFlag:
        case multiplayer::GameType::TeamCaptureTheFlag:
            world.start_ctf();
            break;
        case multiplayer::GameType::Greed:
            world.resource_goal = GREED_GOAL;
            break;
        case multiplayer::GameType::Slaughter:
            world.time_limit = SLAUGHTER_TICKS;
            break;
        case multiplayer::GameType::SuddenDeath:
            world.sudden_death = true;
            break;
        default:
            break;
    }
}

// The seed has to be in place before the first action or step, because the random draws of the
// whole run follow from it.
void resimulate(World& world, const vornakel::replay::Recording& recording, std::uint64_t save_tick) {
    world.rng.state = recording.seed;
    const auto& acts = recording.acts;
    std::size_t k = 0;
    // A refused action changes nothing, as it did when it was first recorded.
    const auto apply_due = [&] {
        // Only an exact tick match moves `k` on. With actions at ticks 0, 0, 5, 3 the first three
        // are applied, then the one at 3 never matches and holds back all that follow.
        while (k < acts.size() && acts[k].tick == world.tick)
            (void)vornakel::replay::apply_act(world, acts[k++].act);
    };
    while (world.tick < save_tick) {
        apply_due();
        world.step();
    }
    apply_due();
}

// Must stop at the same action as resimulate, because load_save cuts the history to this count.
// Ticks 0, 5, 3, 8 with a save at 9 give 2.
std::size_t replayed_acts(std::span<const vornakel::sim::ActEntry> acts, std::uint64_t save_tick) {
    // The tick only moves forward, so the actions taken are those in tick order up to the save.
    std::size_t k = 0;
    std::uint64_t tick = 0;
    while (k < acts.size() && acts[k].tick >= tick && acts[k].tick <= save_tick)
        tick = acts[k++].tick;
    return k;
}

std::optional<std::size_t> match_saved_map(std::span<const MapEntry> maps, const vornakel::replay::SaveFile& save) {
    const vornakel::Bytes& want = save.map_bytes;
    // The size comes first, so a list of other maps costs one stat per entry.
    const auto holds_map = [&](const MapEntry& e) {
        std::error_code ec;
        const auto size = fs::file_size(e.path, ec);
        if (ec || size != want.size())
            return false;
        const auto bytes = read_asset(e.path, want.size());
        return bytes && *bytes == want;
    };
    // The recorded index may come from a different map list, so it is checked against the range
    // and the file's content before it is used.
    if (save.map_index && *save.map_index < maps.size() && holds_map(maps[*save.map_index]))
        return *save.map_index;
    for (std::size_t i = 0; i < maps.size(); ++i)
        if (holds_map(maps[i]))
            return i;
    // A title match does not compare the bytes. An empty saved name is skipped, as it would match
    // the first untitled entry.
    if (!save.map_name.empty())
        for (std::size_t i = 0; i < maps.size(); ++i)
            if (maps[i].title == save.map_name)
                return i;
    return std::nullopt;
}

std::optional<fs::path> page_picture_path(const fs::path& glue_dir, std::string_view name) {
    for (const std::string& candidate : vornakel::campaign::background_candidates(name)) {
        // One refused candidate ends the whole search, and later names are not tried.
        if (!vornakel::video::is_contained_name(candidate))
            return std::nullopt;
        std::error_code ec;
        const fs::path path = glue_dir / candidate;
        if (fs::is_regular_file(path, ec))
            return path;
    }
    return std::nullopt;
}

}  // namespace qm_view

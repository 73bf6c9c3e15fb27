// The parts of a game session that do not need the App: which player is local, the briefing
// actions of the ready room, the setup's rules for the players, the re-simulation of a recording
// and the search of the map list for a saved map. App::load_map and App::build_from_save
// (session.cpp, session_save.cpp) put them together.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "map.hpp"
#include "map_catalogue.hpp"
#include "multiplayer.hpp"
#include "replay.hpp"
#include "sim/race.hpp"
#include "sim/world.hpp"
#include "trigger.hpp"

namespace qm_view {

// The ready room's run of the mission's briefing actions; the ready room adds its own state.
struct BriefingRun {
    BriefingRun() = default;
    explicit BriefingRun(std::vector<vornakel::TriggerAction> list) : actions(std::move(list)) {}

    std::vector<vornakel::TriggerAction> actions;  // in the order gathered
    // A text on show: from `start` (briefing ms) for `duration` ms.
    struct Shown {
        std::uint64_t start = 0;
        std::uint32_t string = 0;  // 1-based scenario string; 0 none
        std::uint32_t duration = 0;
        bool operator==(const Shown&) const = default;
    };
    struct Speaking {
        std::uint64_t slot = 0;
        std::uint64_t until = 0;
        bool operator==(const Speaking&) const = default;
    };
    struct Slot {
        bool shown = false;
        std::uint16_t unit_type = 0;
        bool operator==(const Slot&) const = default;
    };
    std::optional<Speaking> speaking;
    std::optional<Shown> transmission;
    std::optional<Shown> text_message;
    std::optional<std::uint32_t> objectives;
    std::array<Slot, 4> portrait_slots{};
    std::uint64_t next_action = 0;
    std::uint64_t wait_until = 0;  // briefing ms before which no further action runs
    bool skip_tutorial = false;
    bool operator==(const BriefingRun&) const = default;
};

// Mission-briefing trigger data is read only in whole records of this size.
inline constexpr std::size_t BRIEFING_RECORD_SIZE = 2400;
// A briefing script or picture is a few kilobytes; larger files are refused unread.
inline constexpr std::uint64_t MAX_BRIEFING_FILE_SIZE = std::uint64_t{16} << 20;

// The map places units of its own: some unit of a player below 8 is no resource and no start
// location. A melee map does not.
bool places_own_units(std::span<const vornakel::map::MapUnit> units);

// The local player of a map: `preferred` when the map places no units of its own and a slot
// carries that player; else the first occupied human slot's player; else 0.
std::uint32_t session_local_player(std::span<const vornakel::map::PlayerSlot> slots,
                                   std::span<const vornakel::map::MapUnit> units,
                                   std::optional<std::uint32_t> preferred);

// Each chosen race replaces the race of its slot (entry i is slot i); an empty entry keeps the
// slot's race, extra entries are ignored.
void apply_chosen_races(std::vector<vornakel::sim::Race>& races,
                        std::span<const std::optional<vornakel::sim::Race>> chosen);

// The race at `position` of the slot races; Veveda past the list.
vornakel::sim::Race race_at(std::span<const vornakel::sim::Race> races, std::size_t position);

// The scenario's mission-briefing actions for the local player: enabled triggers whose first
// condition is a mission briefing and that run for the player, all players or the player's
// force, give their enabled actions in order. Data that is not whole records gives none.
std::vector<vornakel::TriggerAction> briefing_actions(const vornakel::map::Scenario& scenario,
                                                      std::uint32_t local_player);

// The map slots' flags on the World: an empty slot's player is defeated from the start, and each
// player is a computer exactly when its slot is.
void apply_slot_flags(vornakel::sim::World& world, std::span<const vornakel::map::PlayerSlot> slots);

// Sides form by team bytes in the team game types and TopVsBottom; otherwise each slot is one.
bool sided_game(vornakel::multiplayer::GameType type);

// The setup slots' colour, team, shared victory, computer and defeated flags and shared vision
// on the World's players.
void apply_setup_slots(vornakel::sim::World& world, const vornakel::multiplayer::GameSetup& setup);

// Clears the resource goal, the time limit and sudden death, then sets what the game type asks.
void apply_game_type(vornakel::sim::World& world, const std::optional<vornakel::multiplayer::GameSetup>& setup);

// Replays the recording on a World at tick 0 up to `save_tick`: the seed first, then at each tick
// the actions recorded for it, then a step; the actions of `save_tick` itself are applied without
// a step. Actions are taken strictly in order, so one whose tick is already past stops the rest.
void resimulate(vornakel::sim::World& world, const vornakel::replay::Recording& recording, std::uint64_t save_tick);
// How many actions from the front of `acts` that re-simulation takes up to `save_tick`.
std::size_t replayed_acts(std::span<const vornakel::sim::ActEntry> acts, std::uint64_t save_tick);

// The map-list entry that holds the saved map: the recorded entry when its file has the same
// bytes, else the first entry whose file has them, else the first whose title is the saved name.
// Only files of the map's size are read.
std::optional<std::size_t> match_saved_map(std::span<const MapEntry> maps, const vornakel::replay::SaveFile& save);

// Where a script page's picture is looked for below `glue_dir`: the first of its candidate names
// that is a regular file. Names that are absolute or step out of the folder are refused.
std::optional<std::filesystem::path> page_picture_path(const std::filesystem::path& glue_dir, std::string_view name);

}  // namespace qm_view

// Map triggers: the records a scenario carries, read into a TriggerSystem, and the state that
// system keeps between ticks. Also the two rules conditions and actions share: which players a
// player-group number names, and which unit types a unit-type number stands for.
//
// The output queues (cues, transmissions, pings, ...) are append-only for the life of the World;
// each reader in the application keeps its own read position.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "core/bytes.hpp"
#include "data.hpp"
#include "map.hpp"

namespace vornakel {

namespace sim {
struct Player;
class World;
}

inline constexpr std::size_t TRIGGER_RECORD_SIZE = 2400;
inline constexpr std::size_t TRIGGER_CONDITION_SLOTS = 16;
inline constexpr std::size_t TRIGGER_ACTION_SLOTS = 64;
inline constexpr std::size_t TRIGGER_PLAYER_ENTRIES = 28;
inline constexpr std::size_t TRIGGER_SWITCHES = 256;
inline constexpr std::size_t TRIGGER_FORCE_SLOTS = 8;
// Per-player byte 17 runs the trigger for everyone, 18 + f for the members of force f.
inline constexpr std::size_t TRIGGER_ALL_PLAYERS_ENTRY = 17;
inline constexpr std::size_t TRIGGER_FORCE_ENTRY = 18;
// Execution flag bit: the trigger may run again after it has run.
inline constexpr std::uint32_t TRIGGER_PRESERVE = 4;
// Resources count as owned by this player wherever triggers filter units by owner.
inline constexpr std::uint8_t TRIGGER_RESOURCE_OWNER = 11;

// Wanted unit-type numbers that stand for a group of types.
inline constexpr std::uint16_t TRIGGER_ANY_UNIT = 229;
inline constexpr std::uint16_t TRIGGER_MEN = 230;
inline constexpr std::uint16_t TRIGGER_BUILDINGS = 231;
inline constexpr std::uint16_t TRIGGER_FACTORIES = 232;

// One used condition slot.
struct TriggerCondition {
    std::uint32_t location = 0;  // 1-based location number
    std::uint32_t group = 0;
    std::int32_t quantity = 0;
    std::uint16_t unit_type = 0;
    std::uint8_t comparison = 0;
    std::uint8_t kind = 0;
    std::uint8_t subtype = 0;  // resource kind, score kind or switch number
    bool operator==(const TriggerCondition&) const = default;
};

// One used action slot.
struct TriggerAction {
    std::uint32_t location = 0;
    std::uint32_t string = 0;
    std::uint32_t sound = 0;
    std::uint32_t time = 0;  // milliseconds; seconds for the countdown
    std::uint32_t group = 0;
    std::uint32_t number = 0;  // second group, amount, switch, record, destination or script
    std::uint16_t unit_type = 0;
    std::uint8_t kind = 0;      // 1 to 57
    std::uint8_t modifier = 0;  // set/add/subtract, set/clear/toggle, or a unit count
    std::uint8_t flags = 0;
    bool operator==(const TriggerAction&) const = default;
};

struct Trigger {
    std::vector<TriggerCondition> conditions;  // used slots, in slot order
    std::vector<TriggerAction> actions;        // used slots, in slot order
    std::array<bool, TRIGGER_PLAYER_ENTRIES> players{};
    std::uint32_t flags = 0;
    bool operator==(const Trigger&) const = default;
};

// A location in pixels, signed so that actions can move and compare it freely.
struct TriggerRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    // Each sum halved with truncation toward zero.
    std::pair<std::int32_t, std::int32_t> centre() const;
    bool operator==(const TriggerRect&) const = default;
};

struct TriggerCue {
    struct Text {
        bool always = false;  // shown even with subtitles off
        std::uint32_t string = 0;
        std::uint32_t duration = 0;  // milliseconds
        std::uint32_t player = 0;
        bool operator==(const Text&) const = default;
    };
    struct Sound {
        std::uint32_t string = 0;  // sound string number
        std::uint32_t player = 0;
        bool operator==(const Sound&) const = default;
    };
    std::variant<Text, Sound> cue;
    bool operator==(const TriggerCue&) const = default;
};

struct TriggerTransmission {
    std::uint32_t player = 0;
    std::uint32_t string = 0;
    std::uint16_t unit_type = 0;  // the speaking portrait
    std::uint32_t duration = 0;   // milliseconds
    bool operator==(const TriggerTransmission&) const = default;
};

struct TriggerScriptRequest {
    std::uint32_t player = 0;
    std::uint32_t script = 0;       // four-character identifier as stored
    std::uint32_t at_location = 0;  // 1 when a location was given and exists
    std::int32_t x = 0;             // centre of the location, pixels
    std::int32_t y = 0;
    bool operator==(const TriggerScriptRequest&) const = default;
};

struct TriggerPortrait {
    std::uint32_t player = 0;
    std::uint16_t unit_type = 0;
    std::uint32_t time = 0;  // milliseconds
    bool operator==(const TriggerPortrait&) const = default;
};

struct TriggerLeaderboard {
    std::optional<std::uint32_t> goal;
    std::optional<std::uint32_t> location;  // location number
    std::uint32_t player = 0;               // who set it
    std::uint32_t label = 0;                // string number
    std::uint16_t unit_type = 0;
    std::uint16_t variant = 0;  // resource or score kind
    std::uint8_t kind = 0;      // the action kind that created it
    bool operator==(const TriggerLeaderboard&) const = default;
};

// Where a player's suspended action list continues.
struct TriggerResume {
    std::uint32_t trigger = 0;
    std::uint32_t action = 0;
    bool operator==(const TriggerResume&) const = default;
};

struct TriggerPause {
    std::uint32_t player = 0;
    std::uint32_t trigger = 0;
    bool operator==(const TriggerPause&) const = default;
};

// A (player, location number) pair of the view and ping queues.
struct TriggerPlace {
    std::uint32_t player = 0;
    std::uint32_t location = 0;
    bool operator==(const TriggerPlace&) const = default;
};

struct TriggerSystem {
    // --- members that own lists ---
    std::vector<Trigger> triggers;  // record order; the index is the trigger's identity
    std::vector<TriggerRect> locations;
    std::vector<map::UnitProperties> unit_properties;
    std::vector<std::vector<bool>> fired;  // per player, per trigger
    std::vector<std::uint64_t> wake_tick;  // per player
    std::vector<std::optional<TriggerResume>> resume;  // per player
    std::vector<TriggerScriptRequest> script_requests;
    std::vector<std::vector<bool>> preserved;  // per player, per trigger
    std::vector<std::optional<std::uint32_t>> objectives;  // per player, a string number
    std::vector<TriggerTransmission> transmissions;
    std::vector<TriggerCue> cues;
    std::vector<TriggerPlace> view_centers;
    std::vector<TriggerPlace> minimap_pings;
    std::vector<TriggerPlace> transmission_pings;
    std::vector<TriggerPortrait> portraits;
    // --- plain members ---
    std::optional<TriggerPause> pause_owner;
    std::optional<std::uint32_t> next_scenario;  // string number minus 1 (0 stays 0)
    std::optional<TriggerLeaderboard> leaderboard;
    std::array<bool, TRIGGER_SWITCHES> switches{};
    std::array<bool, TRIGGER_FORCE_SLOTS> force_listed{true, true, true, true,
                                                       true, true, true, true};
    std::array<std::uint8_t, TRIGGER_FORCE_SLOTS> force_of{};
    std::uint32_t countdown = 0;  // seconds
    bool countdown_shown = false;
    bool game_paused = false;
    bool countdown_paused = false;
    bool speech_muted = false;
    bool leaderboard_computers = true;

    bool operator==(const TriggerSystem&) const = default;

    // Reads every whole 2400-byte record; a shorter tail is ignored. Never fails.
    static TriggerSystem parse(ByteSpan trigger_bytes, std::span<const TriggerRect> locations);

    // Owners a condition counts units of; none = every owner.
    std::optional<std::vector<std::uint32_t>> condition_owners(std::span<const sim::Player> players,
                                                               std::uint32_t group,
                                                               std::uint32_t current) const;
    // Players an action addresses; callers skip indexes that are not players.
    std::vector<std::uint32_t> select_owners(std::uint32_t group, std::uint32_t current) const;
    // Players 0 to 7 of a force, ascending.
    std::vector<std::uint32_t> force_members(std::uint32_t force) const;

    // Whether a unit of `unit_type` counts for the wanted number, which may name a group.
    static bool unit_matches(std::span<const UnitType> unit_types, std::uint16_t unit_type,
                             std::uint16_t wanted);

    // --- evaluation (trigger/evaluation.cpp) ---
    // One tick of the trigger phase, on a World that does not hold this system meanwhile:
    // countdown, pause release, then a condition tick (tick 1 and every 30th) or a wake tick.
    void run_tick(sim::World& world);
    void condition_tick(sim::World& world);
    void wake_lists(sim::World& world);
    // Whether one condition holds for `player` (read-only).
    bool condition_holds(const sim::World& world, std::uint32_t player,
                         const TriggerCondition& condition) const;
    // Alive units of the wanted type (or group) whose owner is among the condition owners.
    std::uint32_t command_count(const sim::World& world, std::uint32_t player, std::uint32_t group,
                                std::uint16_t unit_type) const;
    // As command_count, restricted to the condition's location (0 = anywhere).
    std::uint32_t bring_count(const sim::World& world, std::uint32_t player,
                              const TriggerCondition& condition) const;

    // --- actions (trigger/actions.cpp) ---
    // Runs `actions` (those of trigger t) for player p from `start`; a wait or a transmission
    // suspends the list through resume[p] and wake_tick[p].
    void run_actions(sim::World& world, std::uint32_t p, std::uint32_t t,
                     std::span<const TriggerAction> actions, std::size_t start);
    void execute(sim::World& world, std::uint32_t p, std::uint32_t t, const TriggerAction& action);
    // Unit indexes in list order; `count` 0 collects all. Location 0 and 64 mean anywhere.
    std::vector<std::size_t> collect_targets(const sim::World& world,
                                             std::span<const std::uint32_t> owners,
                                             std::uint16_t unit_type, std::uint32_t count,
                                             std::uint32_t location) const;
    // The first alive doodad of the type that passes the place filter.
    std::optional<std::size_t> collect_doodads(const sim::World& world, std::uint16_t unit_type,
                                               std::uint32_t location) const;
    // What the leaderboard shows for a player; 0 without a leaderboard.
    std::int64_t leaderboard_value(const sim::World& world, std::uint32_t player) const;
};

// An application reader of one append-only queue: each call hands out the entries added since
// the previous one.
template <typename T>
class TriggerQueueReader {
public:
    std::span<const T> take(const std::vector<T>& queue) {
        const std::size_t from = std::min(read_, queue.size());
        read_ = queue.size();
        return std::span<const T>(queue).subspan(from);
    }
    std::size_t position() const { return read_; }

private:
    std::size_t read_ = 0;
};

namespace trigger {
// Length of a transmission in milliseconds, from its time and its modifier.
std::uint32_t transmission_ms(const TriggerAction& action);
// Ticks a wait of `ms` milliseconds lasts: at least one.
std::uint64_t wait_ticks(std::uint32_t ms);
}  // namespace trigger

// The owner triggers see: resources (mineral fields and the geyser) belong to player 11.
std::uint8_t trigger_owner(std::uint16_t unit_type, std::uint8_t owner);

}  // namespace vornakel

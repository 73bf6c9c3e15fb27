// Player groups and unit-type groups, the rules conditions and actions share.
#include "sim/player.hpp"
#include "sim/unit_kinds.hpp"
#include "trigger.hpp"

namespace vornakel {

namespace {

// Turns a trigger's group number into player numbers, by one rule for conditions and another for
// actions. Both rules read 0 to 11 as one player and 18 to 21 as a force looked up in the system's
// force tables. For the other numbers a condition works from the current player list, with its
// teams and defeats, while an action takes either the fixed twelve slots or the current player
// alone. Unit types have their own wildcard rule, and resources count under one fixed owner.
constexpr std::uint32_t CURRENT_PLAYER = 13;
constexpr std::uint32_t FOES = 14;
constexpr std::uint32_t ALLIES = 15;
constexpr std::uint32_t ALL_PLAYERS = 17;
constexpr std::uint32_t FIRST_FORCE = 18;
constexpr std::uint32_t LAST_FORCE = 21;
constexpr std::uint32_t FOES_TOO = 26;  // a second number for the foes
// Actions address these slots, whatever the length of the player list.
constexpr std::uint32_t ACTION_SLOTS = 12;

bool is_single_player(std::uint32_t group) { return group < 12; }
bool is_force(std::uint32_t group) { return group >= FIRST_FORCE && group <= LAST_FORCE; }

}  // namespace

std::uint8_t trigger_owner(std::uint16_t unit_type, std::uint8_t owner) {
    return sim::is_resource_type(unit_type) ? TRIGGER_RESOURCE_OWNER : owner;
}

// Takes a force counted from 0, so callers subtract FIRST_FORCE first: group 20 asks for force 2.
// The force_of entry of an unlisted slot is ignored.
std::vector<std::uint32_t> TriggerSystem::force_members(std::uint32_t force) const {
    std::vector<std::uint32_t> out;
    for (std::uint32_t p = 0; p < TRIGGER_FORCE_SLOTS; ++p) {
        if (force_listed[p] && force_of[p] == force) out.push_back(p);
    }
    return out;
}

// No value means no filter by owner, while an empty list means that no owner matches, so callers
// must keep the two apart.
std::optional<std::vector<std::uint32_t>> TriggerSystem::condition_owners(
    std::span<const sim::Player> players, std::uint32_t group, std::uint32_t current) const {
    if (is_single_player(group)) return std::vector<std::uint32_t>{group};
    if (is_force(group)) return force_members(group - FIRST_FORCE);
    // A current player outside the list has no team: nobody is its ally.
    const std::optional<std::uint8_t> team =
        current < players.size() ? std::optional(players[current].team) : std::nullopt;
    std::vector<std::uint32_t> out;
    switch (group) {
        case CURRENT_PLAYER: out.push_back(current); break;
        case FOES:
        case FOES_TOO:
            for (std::uint32_t p = 0; p < players.size(); ++p) {
                // A missing team differs from every real one, so for a current player outside the
                // list all undefeated players are foes.
                if (p != current && players[p].team != team && !players[p].defeated) out.push_back(p);
            }
            break;
        case ALLIES:
            for (std::uint32_t p = 0; p < players.size(); ++p) {
                // Defeated allies stay in the list, unlike defeated foes above.
                if (p != current && players[p].team == team) out.push_back(p);
            }
            break;
        case ALL_PLAYERS:
            for (std::uint32_t p = 0; p < players.size(); ++p) out.push_back(p);
            break;
        default: return std::nullopt;  // 12, 16, 22 to 25, 27 and above: no owner filter
    }
    return out;
}

std::vector<std::uint32_t> TriggerSystem::select_owners(std::uint32_t group,
                                                        std::uint32_t current) const {
    if (is_single_player(group)) return {group};
    if (is_force(group)) return force_members(group - FIRST_FORCE);
    switch (group) {
        case 12:
        case FOES:
        case ALLIES:
        case 16:
        case ALL_PLAYERS: {
            std::vector<std::uint32_t> out(ACTION_SLOTS);
            for (std::uint32_t p = 0; p < ACTION_SLOTS; ++p) out[p] = p;
            return out;
        }
        // Besides 13, this takes 22 and above, so 26 means the current player here but the foes in
        // a condition.
        default: return {current};
    }
}

bool TriggerSystem::unit_matches(std::span<const UnitType> unit_types, std::uint16_t unit_type,
                                 std::uint16_t wanted) {
    if (wanted == TRIGGER_ANY_UNIT) return true;
    if (wanted == TRIGGER_MEN || wanted == TRIGGER_BUILDINGS || wanted == TRIGGER_FACTORIES) {
        // Units carry valid types; a type outside the table counts as no building.
        const bool building = unit_type < unit_types.size() &&
                              (unit_types[unit_type].flags & unit_flags::BUILDING) != 0;
        // Buildings and factories share one test, the BUILDING flag, and a type outside the table
        // counts as men.
        return wanted == TRIGGER_MEN ? !building : building;
    }
    return unit_type == wanted;
}

}  // namespace vornakel

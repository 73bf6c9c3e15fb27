// What each trigger action does to the World, the trigger system and its output queues.
#include <algorithm>
#include <limits>

#include "sim/world.hpp"
#include "trigger.hpp"

namespace vornakel {

namespace {

namespace kind {
// These are the kind numbers carried by the action records, so they are fixed by the map data.
// leaderboard_value switches on them as well, because a leaderboard keeps the kind that created
// it.
constexpr std::uint8_t VICTORY = 1, DEFEAT = 2, PRESERVE = 3, WAIT = 4, PAUSE_GAME = 5,
                       UNPAUSE_GAME = 6, TRANSMISSION = 7, PLAY_SOUND = 8, DISPLAY_TEXT = 9,
                       CENTER_VIEW = 10, CREATE_WITH_PROPERTIES = 11, SET_OBJECTIVES = 12,
                       SET_SWITCH = 13, SET_COUNTDOWN = 14, RUN_SCRIPT = 15, RUN_SCRIPT_AT = 16,
                       LEADERBOARD_CONTROL = 17, LEADERBOARD_CONTROL_AT = 18,
                       LEADERBOARD_RESOURCES = 19, LEADERBOARD_KILLS = 20, LEADERBOARD_SCORE = 21,
                       KILL_UNITS = 22, KILL_UNITS_AT = 23, REMOVE_UNITS = 24, REMOVE_UNITS_AT = 25,
                       SET_RESOURCES = 26, SET_SCORE = 27, MINIMAP_PING = 28, TALKING_PORTRAIT = 29,
                       MUTE_SPEECH = 30, UNMUTE_SPEECH = 31, LEADERBOARD_COMPUTERS = 32,
                       GOAL_CONTROL = 33, GOAL_CONTROL_AT = 34, GOAL_RESOURCES = 35,
                       GOAL_KILLS = 36, GOAL_SCORE = 37, MOVE_LOCATION = 38, MOVE_UNITS = 39,
                       LEADERBOARD_GREED = 40, NEXT_SCENARIO = 41, SET_DOODAD = 42,
                       SET_INVULNERABLE = 43, CREATE_UNITS = 44, SET_DEATHS = 45, ORDER = 46,
                       COMMENT = 47, GIVE_UNITS = 48, MODIFY_HP = 49, MODIFY_ENERGY = 50,
                       MODIFY_SHIELDS = 51, MODIFY_RESOURCES = 52, MODIFY_HANGAR = 53,
                       PAUSE_TIMER = 54, UNPAUSE_TIMER = 55, DRAW = 56, ALLIANCE = 57;
}  // namespace kind

// Modifier numbers for flags. CLEAR_TOO is a second number for clearing that SET_SWITCH turns into
// CLEAR first; apply_switch itself leaves a flag alone when given 11.
constexpr std::uint8_t SET = 4, CLEAR = 5, TOGGLE = 6, CLEAR_TOO = 11;
// Modifier numbers for amounts. They do not overlap with the flag numbers, so a modifier of one
// family leaves values of the other unchanged.
constexpr std::uint8_t SET_TO = 7, ADD = 8, SUBTRACT = 9;
// Bit of TriggerAction::flags that is handed on as Text::always in the cue.
constexpr std::uint8_t ACTION_ALWAYS_DISPLAY = 4;
// Location number that, like 0, lifts the place limit in the target searches. It is tested before
// the list is indexed, so it does not pick entry 63 there even when that entry exists.
constexpr std::uint32_t ANYWHERE = 64;
constexpr std::uint32_t PROPERTY_RECORDS = 64;
// Percentages from property records and from the modify actions are cut to this, so 250 acts as
// 100.
constexpr std::uint32_t MAX_PERCENT = 100;
constexpr std::int32_t ENERGY_MAX_ABSENT_OWNER = 51200;

// Valid-element bits of a unit-property record, and its state flags.
constexpr std::uint16_t ELEMENT_HP = 1u << 1, ELEMENT_SHIELDS = 1u << 2, ELEMENT_ENERGY = 1u << 3,
                        ELEMENT_RESOURCES = 1u << 4, ELEMENT_HANGAR = 1u << 5;
constexpr std::uint16_t STATE_CLOAKED = 1u << 0, STATE_BURROWED = 1u << 1, STATE_LIFTED = 1u << 2,
                        STATE_HALLUCINATION = 1u << 3, STATE_INVULNERABLE = 1u << 4;

// Types handled as resources: DEFEAT leaves them in play, and MODIFY_RESOURCES changes no other
// types.
bool is_resource(std::uint16_t unit_type) {
    return unit_type == 176 || unit_type == 177 || unit_type == 178 || unit_type == 188;
}

// Types for which STATE_LIFTED in a property record takes effect; create_units ignores the flag
// for the rest.
bool can_lift(std::uint16_t unit_type) {
    switch (unit_type) {
        case 106:
        case 111:
        case 113:
        case 114:
        case 116:
        case 122:
        case 130: return true;
        default: return false;
    }
}

// Callers do their sums in 64 bits and cut the result here, since overflow in a signed 32-bit sum
// would be undefined.
std::int32_t clamp_i32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// Modifiers 7, 8 and 9 on a signed amount, saturating; others leave it.
std::int32_t apply_amount(std::int32_t value, std::uint8_t modifier, std::int64_t n) {
    // A value of 2147483000 with ADD 1000 ends at 2147483647. SET_TO is cut as well, which matters
    // for callers that pass an unsigned number above the signed range.
    switch (modifier) {
        case SET_TO: return clamp_i32(n);
        case ADD: return clamp_i32(std::int64_t{value} + n);
        case SUBTRACT: return clamp_i32(std::int64_t{value} - n);
        default: return value;
    }
}

// Modifiers 4, 5 and 6 on a flag; others leave it.
bool apply_switch(bool value, std::uint8_t modifier) {
    switch (modifier) {
        case SET: return true;
        case CLEAR: return false;
        case TOGGLE: return !value;
        default: return value;
    }
}

// The left and top edges belong to the rectangle, the right and bottom edges do not. With left 0
// and right 32, x 0 is inside and x 32 is outside, and a rectangle of zero width holds nothing.
bool inside(const TriggerRect& r, std::int32_t x_px, std::int32_t y_px) {
    return r.left <= x_px && x_px < r.right && r.top <= y_px && y_px < r.bottom;
}

// A unit killed or removed by a trigger: out of play with its links, passengers and strikes
// tidied, but not a death the unit mechanics count.
void kill(sim::World& w, std::size_t index) { w.retire_unit(index); }

// Splits a fixed-point amount into whole points and remainder: 3 * FIXED_ONE + 5 gives energy 3
// and energy_fraction 5. Negative input counts as 0, which keeps the remainder from going
// negative.
void set_energy_fixed(sim::SimUnit& u, std::int32_t v) {
    v = std::max(v, 0);
    u.energy = v / sim::FIXED_ONE;
    u.energy_fraction = v % sim::FIXED_ONE;
}

}  // namespace

namespace trigger {

// Used both for the duration put in the queues and for the wait in run_actions, so the two agree.
// With time 3000 and number 500, SET_TO gives 500, ADD 3500 and SUBTRACT 2500. Adding stops at the
// 32-bit maximum and subtracting at 0.
std::uint32_t transmission_ms(const TriggerAction& a) {
    switch (a.modifier) {
        case SET_TO: return a.number;
        case ADD:
            return static_cast<std::uint32_t>(std::min<std::uint64_t>(
                std::uint64_t{a.time} + a.number, std::numeric_limits<std::uint32_t>::max()));
        case SUBTRACT: return a.time > a.number ? a.time - a.number : 0;
        default: return a.time;
    }
}

}  // namespace trigger

// Filters the units by life, type, owner and place, in that order, and returns indexes without
// changing anything. Callers thus finish selecting before they alter owners, positions or life,
// which the filters themselves depend on.
std::vector<std::size_t> TriggerSystem::collect_targets(const sim::World& world,
                                                        std::span<const std::uint32_t> owners,
                                                        std::uint16_t unit_type, std::uint32_t count,
                                                        std::uint32_t location) const {
    std::vector<std::size_t> out;
    const TriggerRect* rect = nullptr;
    if (location != 0 && location != ANYWHERE) {
        // A number past the end of the list selects nothing; it does not fall back to the whole
        // map.
        if (location > locations.size()) return out;
        rect = &locations[location - 1];
    }
    const auto types = std::span<const UnitType>(world.game_data->units);
    for (std::size_t i = 0; i < world.units.size(); ++i) {
        const sim::SimUnit& u = world.units[i];
        if (!u.alive || !unit_matches(types, u.unit_type, unit_type)) continue;
        // Ownership is compared as triggers see it: a resource counts as player 11, so `owners`
        // must contain 11 to reach it.
        const std::uint32_t o = trigger_owner(u.unit_type, u.owner);
        if (std::find(owners.begin(), owners.end(), o) == owners.end()) continue;
        if (rect && !inside(*rect, sim::fixed_to_px(u.x), sim::fixed_to_px(u.y))) continue;
        out.push_back(i);
        // When a limit is given, units with the lowest indexes win.
        if (count != 0 && out.size() == count) break;
    }
    return out;
}

// Works like collect_targets but ignores owners and stops at the first match, so one SET_DOODAD
// action changes at most one unit.
std::optional<std::size_t> TriggerSystem::collect_doodads(const sim::World& world,
                                                          std::uint16_t unit_type,
                                                          std::uint32_t location) const {
    const TriggerRect* rect = nullptr;
    if (location != 0 && location != ANYWHERE) {
        if (location > locations.size()) return std::nullopt;
        rect = &locations[location - 1];
    }
    const auto types = std::span<const UnitType>(world.game_data->units);
    for (std::size_t i = 0; i < world.units.size(); ++i) {
        const sim::SimUnit& u = world.units[i];
        // Units whose doodad_enabled holds no value are skipped. SET_DOODAD counts on this when it
        // dereferences the field to toggle it.
        if (!u.alive || !u.doodad_enabled || !unit_matches(types, u.unit_type, unit_type)) continue;
        if (rect && !inside(*rect, sim::fixed_to_px(u.x), sim::fixed_to_px(u.y))) continue;
        return i;
    }
    return std::nullopt;
}

// Computes the value afresh from the world on each call, choosing the source by the action kind
// stored in the leaderboard. A player index out of range gives 0.
std::int64_t TriggerSystem::leaderboard_value(const sim::World& world, std::uint32_t player) const {
    if (!leaderboard || player >= world.players.size()) return 0;
    const TriggerLeaderboard& b = *leaderboard;
    const sim::Player& pl = world.players[player];
    switch (b.kind) {
        case kind::LEADERBOARD_CONTROL:
        case kind::LEADERBOARD_CONTROL_AT:
        case kind::GOAL_CONTROL:
        case kind::GOAL_CONTROL_AT:
            // A stored location sends the count through bring_count with a condition made up for
            // the purpose; without one, command_count covers the player's units wherever they are.
            if (b.location) {
                TriggerCondition c;
                c.location = *b.location;
                c.group = player;
                c.unit_type = b.unit_type;
                return bring_count(world, player, c);
            }
            return command_count(world, player, player, b.unit_type);
        case kind::LEADERBOARD_RESOURCES:
        case kind::GOAL_RESOURCES:
            if (b.variant == 0) return pl.minerals;
            if (b.variant == 1) return pl.gas;
            // Any variant other than 0 or 1 means both resources together, widened first so that
            // the sum cannot overflow 32 bits.
            return std::int64_t{pl.minerals} + pl.gas;
        case kind::LEADERBOARD_KILLS:
        case kind::GOAL_KILLS:
            return b.unit_type < sim::UNIT_TYPES ? pl.kills_by_type[b.unit_type] : 0;
        case kind::LEADERBOARD_SCORE:
        case kind::GOAL_SCORE: {
            // The same sums the score conditions read, wrapping in 32 bits.
            const auto& s = pl.score_values;
            // Adding as unsigned makes the wrap well defined: 2147483647 and 1 give -2147483648.
            auto sum = [](std::initializer_list<std::int32_t> v) {
                std::uint32_t t = 0;
                for (const std::int32_t x : v) t += static_cast<std::uint32_t>(x);
                return static_cast<std::int32_t>(t);
            };
            // Variants 0, 3 and 6 are totals over several score values, the same groups that
            // set_score spreads a number over. The others read the value of the same index.
            switch (b.variant) {
                case 0: return sum({s[1], s[2], s[4], s[5]});
                case 3: return sum({s[1], s[2]});
                case 6: return sum({s[4], s[5]});
                case 1:
                case 2:
                case 4:
                case 5:
                case 7: return s[b.variant];
                default: return 0;
            }
        }
        default: return 0;
    }
}

// Runs the list from `start` until it ends or an action suspends it. PRESERVE and the waiting part
// of WAIT and TRANSMISSION are handled here, as they concern the list itself; the other kinds go
// to execute.
void TriggerSystem::run_actions(sim::World& world, std::uint32_t p, std::uint32_t t,
                                std::span<const TriggerAction> actions, std::size_t start) {
    for (std::size_t i = start; i < actions.size(); ++i) {
        const TriggerAction& a = actions[i];
        switch (a.kind) {
            case kind::PRESERVE:
                // Notes the mark for this player and trigger alone; indexes outside the tables are
                // ignored.
                if (p < preserved.size() && t < preserved[p].size()) preserved[p][t] = true;
                break;
            case kind::WAIT:
            case kind::TRANSMISSION: {
                const std::uint32_t ms = a.kind == kind::WAIT ? a.time : trigger::transmission_ms(a);
                // The transmission has to be queued before the list is suspended, because the list
                // continues at the action after it.
                if (a.kind == kind::TRANSMISSION) execute(world, p, t, a);
                if (p < wake_tick.size() && p < resume.size()) {
                    wake_tick[p] = world.tick + trigger::wait_ticks(ms);
                    // When the wait is the last action, i + 1 equals actions.size(). The resumed
                    // call then skips the loop and goes straight to the pause release below.
                    resume[p] = TriggerResume{t, static_cast<std::uint32_t>(i + 1)};
                }
                // Leaving here bypasses the pause release, so a pause taken earlier in the list
                // lasts through the wait.
                return;
            }
            default: execute(world, p, t, a);
        }
    }
    // The list has run to its end, so a pause that this player took through this trigger is
    // lifted. One held by another player or trigger stays.
    if (pause_owner && *pause_owner == TriggerPause{p, t}) {
        game_paused = false;
        pause_owner.reset();
    }
}

namespace {

// Creating units (kinds 11 and 44).
void create_units(TriggerSystem& s, sim::World& w, std::uint32_t p, const TriggerAction& a) {
    if (a.unit_type >= sim::UNIT_TYPES) return;
    // A copy, so cutting the percentages does not alter the stored record. Record numbers are
    // 1-based; 0 or a number out of range leaves this empty and the units keep their spawn values.
    std::optional<map::UnitProperties> props;
    if (a.number >= 1 && a.number <= PROPERTY_RECORDS && a.number <= s.unit_properties.size()) {
        props = s.unit_properties[a.number - 1];
        props->hit_points = static_cast<std::uint8_t>(std::min<std::uint32_t>(props->hit_points, MAX_PERCENT));
        props->shields = static_cast<std::uint8_t>(std::min<std::uint32_t>(props->shields, MAX_PERCENT));
        props->energy = static_cast<std::uint8_t>(std::min<std::uint32_t>(props->energy, MAX_PERCENT));
    }
    // The point used when the location is 0, 64 or past the list: 16 times the terrain size, so a
    // width of 128 gives x 2048.
    std::int32_t x = static_cast<std::int32_t>(w.terrain.width * 16);
    std::int32_t y = static_cast<std::int32_t>(w.terrain.height * 16);
    if (a.location != 0 && a.location != ANYWHERE && a.location <= s.locations.size()) {
        std::tie(x, y) = s.locations[a.location - 1].centre();
    }
    // A modifier of 0 makes one unit here, unlike in collect_targets, where a count of 0 means no
    // limit.
    const std::uint32_t count = a.modifier == 0 ? 1 : a.modifier;
    const UnitType stats = w.unit_stats(a.unit_type);
    for (const std::uint32_t o : s.select_owners(a.group, p)) {
        if (o >= w.players.size()) continue;
        for (std::uint32_t n = 0; n < count; ++n) {
            const auto made = w.spawn_px(static_cast<std::uint8_t>(o), a.unit_type, x, y);
            // A failed spawn is passed over and the remaining ones are still tried.
            if (!made || !props) continue;
            sim::SimUnit& u = w.units[*made];
            const map::UnitProperties& r = *props;
            // Each element is applied only if the record marks it valid. Hit points never drop
            // below 1, so a record with 0 percent still yields a living unit: 40 points at 1
            // percent work out as 0 and become 1.
            if (r.valid_elements & ELEMENT_HP) {
                u.hp = std::max<std::int32_t>(
                    1, static_cast<std::int32_t>(std::int64_t{stats.hit_points} * r.hit_points / 100));
            }
            // The percentage is taken in whole points and scaled to fixed point afterwards, so
            // fractions are dropped: 25 points at 50 percent give 12.
            if ((r.valid_elements & ELEMENT_SHIELDS) && stats.shields_enabled) {
                u.shields = static_cast<std::int32_t>(std::int64_t{stats.shields} * r.shields / 100) *
                            sim::FIXED_ONE;
            }
            // The percentage applies to the maximum under the owner's upgrades, and the result is
            // capped at the unit's own max_energy.
            if (r.valid_elements & ELEMENT_ENERGY) {
                const std::int32_t e = o < w.players.size()
                                           ? sim::unit_max_energy_fixed(w.game_data->units, a.unit_type,
                                                                        w.players[o].upgrade_levels)
                                           : ENERGY_MAX_ABSENT_OWNER;
                set_energy_fixed(u, static_cast<std::int32_t>(std::min<std::int64_t>(
                                        std::max(u.max_energy, 0), std::int64_t{e} * r.energy / 100)));
            }
            if ((r.valid_elements & ELEMENT_RESOURCES) &&
                (stats.flags & unit_flags::RESOURCE_CONTAINER) != 0) {
                u.resource_amount = static_cast<std::int32_t>(r.resources & 0xFFFFu);
            }
            // The count is capped by the unit's capacity, and a result of 0 leaves the spawned
            // count as it is.
            if (r.valid_elements & ELEMENT_HANGAR) {
                const std::uint16_t h = std::min<std::uint16_t>(u.hangar_capacity, r.hangar);
                if (h != 0) u.hangar_count = static_cast<std::uint8_t>(h);
            }
            // A state must be both set and marked valid. The flags are only ever switched on here;
            // a valid but cleared flag does not undo a state the unit spawned with.
            const std::uint16_t state = r.state_flags & r.valid_properties;
            if (state & STATE_CLOAKED) u.status.cloaked = true;
            if (state & STATE_BURROWED) u.status.burrowed = true;
            if ((state & STATE_LIFTED) && can_lift(a.unit_type)) u.lifted = true;
            if (state & STATE_HALLUCINATION) u.status.hallucination = true;
            if (state & STATE_INVULNERABLE) u.invincible = true;
        }
    }
}

// Kind 27: each listed player's score values change by their share of the number.
void set_score(TriggerSystem& s, sim::World& w, std::uint32_t p, const TriggerAction& a) {
    // Read as signed, so 0xFFFFFFFF is -1 here, whereas SET_RESOURCES reads the same field as
    // 4294967295.
    const std::int64_t n = static_cast<std::int32_t>(a.number);
    struct Share {
        std::size_t value;
        std::int64_t amount;
    };
    std::vector<Share> shares;
    // For a total, the number is divided evenly over its parts and the remainder is lost: 10 on
    // variant 0 gives 2 to each of four values, 8 in all. SET_TO likewise sets each part to its
    // share.
    switch (a.unit_type) {
        case 0: shares = {{1, n / 4}, {2, n / 4}, {4, n / 4}, {5, n / 4}}; break;
        case 3: shares = {{1, n / 2}, {2, n / 2}}; break;
        case 6: shares = {{4, n / 2}, {5, n / 2}}; break;
        case 1:
        case 2:
        case 4:
        case 5:
        case 7: shares = {{a.unit_type, n}}; break;
        default: return;
    }
    for (const std::uint32_t o : s.select_owners(a.group, p)) {
        if (o >= w.players.size()) continue;
        for (const Share& sh : shares) {
            auto& v = w.players[o].score_values[sh.value];
            v = apply_amount(v, a.modifier, sh.amount);
        }
    }
}

// Kind 45: deaths are counted unsigned here.
void set_deaths(TriggerSystem& s, sim::World& w, std::uint32_t p, const TriggerAction& a) {
    // The group numbers 230 to 232 all address the overall losses count, and TRIGGER_ANY_UNIT is
    // not among them.
    const bool total = a.unit_type >= TRIGGER_MEN && a.unit_type <= TRIGGER_FACTORIES;
    if (a.unit_type >= sim::UNIT_TYPES && !total) return;
    for (const std::uint32_t o : s.select_owners(a.group, p)) {
        if (o >= w.players.size()) continue;
        sim::Player& pl = w.players[o];
        // The slot is signed but is read and written as unsigned, so a stored -1 counts as
        // 4294967295. ADD stops at that maximum and SUBTRACT at 0: 5 less 8 gives 0.
        std::int32_t& slot = total ? pl.losses : pl.lost_by_type[a.unit_type];
        const std::uint32_t v = static_cast<std::uint32_t>(slot);
        std::uint32_t out = v;
        switch (a.modifier) {
            case SET_TO: out = a.number; break;
            case ADD:
                out = static_cast<std::uint32_t>(std::min<std::uint64_t>(
                    std::uint64_t{v} + a.number, std::numeric_limits<std::uint32_t>::max()));
                break;
            case SUBTRACT: out = v > a.number ? v - a.number : 0; break;
            default: break;
        }
        slot = static_cast<std::int32_t>(out);
    }
}

void move_location(TriggerSystem& s, const sim::World& w, const TriggerAction& a) {
    // Turns a location number into an index; 0 and 1 both give the first location.
    const auto plain = [](std::uint32_t n) -> std::size_t { return n == 0 ? 0 : n - 1; };
    const std::size_t src = plain(a.location);
    const std::size_t dst = plain(a.number);
    if (src >= s.locations.size() || dst >= s.locations.size()) return;
    const auto [cx, cy] = s.locations[src].centre();
    std::int64_t dx = 0;
    std::int64_t dy = 0;
    if (a.unit_type != 0) {
        // The first living unit of exactly this type decides, whoever owns it; group numbers are
        // not resolved here. If there is none, both offsets stay 0 and the rectangle does not
        // move.
        for (const sim::SimUnit& u : w.units) {
            if (!u.alive || u.unit_type != a.unit_type) continue;
            dx = std::int64_t{sim::fixed_to_px(u.x)} - cx;
            dy = std::int64_t{sim::fixed_to_px(u.y)} - cy;
            break;
        }
    }
    // Rectangles wrap like the 32-bit values they are.
    auto shift = [](std::int32_t& v, std::int64_t d) { v = static_cast<std::int32_t>(v + d); };
    // The offset is measured from the centre of `src` but applied to `dst`. With the centre at
    // (100, 100) and the unit at (164, 90), all of `dst` moves by +64 and -10, keeping its size.
    TriggerRect& r = s.locations[dst];
    shift(r.left, dx);
    shift(r.right, dx);
    shift(r.top, dy);
    shift(r.bottom, dy);
}

// Changes the team of the other selected players and not that of `p`, whose team number is the
// reference throughout. Types 1 and 2 bring the others onto that team.
void set_alliance(TriggerSystem& s, sim::World& w, std::uint32_t p, const TriggerAction& a) {
    if (p >= w.players.size()) return;
    const std::uint8_t team = w.players[p].team;
    bool visited = false;
    for (const std::uint32_t j : s.select_owners(a.group, p)) {
        if (j == p || j >= w.players.size()) continue;
        visited = true;
        std::uint8_t& tj = w.players[j].team;
        if (a.unit_type == 1 || a.unit_type == 2) {
            // Assigning the team takes the player out of whatever team they were in.
            tj = team;
        } else if (tj == team) {
            tj = static_cast<std::uint8_t>(team + 1);
        }
    }
    // Type 2 turns allied victory on and the other types turn it off, but only if at least one
    // other valid player was selected.
    if (visited) w.players[p].allied_victory = a.unit_type == 2;
}

void modify_units(TriggerSystem& s, sim::World& w, std::uint32_t p, const TriggerAction& a) {
    const auto owners = s.select_owners(a.group, p);
    // The percentage for hit points, energy and shields. Resources and hangar use the number
    // itself.
    const std::uint32_t q = std::min<std::uint32_t>(a.number, MAX_PERCENT);
    // Resources have their own loop because this action ignores the unit type and the modifier: it
    // takes all living resource units that pass the owner and place filters.
    if (a.kind == kind::MODIFY_RESOURCES) {
        const TriggerRect* rect = nullptr;
        if (a.location != 0 && a.location != ANYWHERE) {
            if (a.location > s.locations.size()) return;
            rect = &s.locations[a.location - 1];
        }
        for (sim::SimUnit& u : w.units) {
            if (!u.alive || !is_resource(u.unit_type)) continue;
            const std::uint32_t o = trigger_owner(u.unit_type, u.owner);
            if (std::find(owners.begin(), owners.end(), o) == owners.end()) continue;
            if (rect && !inside(*rect, sim::fixed_to_px(u.x), sim::fixed_to_px(u.y))) continue;
            // The low 16 bits of the number become the amount, so 65537 sets 1.
            u.resource_amount = static_cast<std::int32_t>(a.number & 0xFFFFu);
        }
        return;
    }
    // The modifier is the number of units to change here, with 0 meaning all that match.
    for (const std::size_t i : s.collect_targets(w, owners, a.unit_type, a.modifier, a.location)) {
        sim::SimUnit& u = w.units[i];
        const UnitType* type = w.unit_type_record(u.unit_type);
        switch (a.kind) {
            case kind::MODIFY_HP: {
                // Worked out from the type's full hit points, not the current ones, and kept at 1
                // or more, so 0 percent does not kill.
                const std::int64_t hp = type ? std::int64_t{type->hit_points} * q / 100 : 0;
                u.hp = std::max<std::int32_t>(1, static_cast<std::int32_t>(hp));
                break;
            }
            case kind::MODIFY_ENERGY: {
                // A negative max_energy is treated as 0, both as the cap and, through
                // set_energy_fixed, as the result.
                const std::int64_t m = u.max_energy;
                set_energy_fixed(u, static_cast<std::int32_t>(
                                        std::min<std::int64_t>(std::max<std::int64_t>(m, 0), m * q / 100)));
                break;
            }
            case kind::MODIFY_SHIELDS:
                if (type && type->shields_enabled) {
                    u.shields = static_cast<std::int32_t>(std::int64_t{type->shields} * q / 100) *
                                sim::FIXED_ONE;
                }
                break;
            case kind::MODIFY_HANGAR: {
                // Adds to the current count instead of setting it, then caps at the capacity: 5
                // held and 10 added with room for 8 gives 8. Limiting to 255 first keeps the value
                // within the byte it is stored in.
                const std::uint32_t added =
                    std::min<std::uint32_t>(255, u.hangar_count + std::min<std::uint32_t>(a.number, 255));
                u.hangar_count = static_cast<std::uint8_t>(std::min<std::uint32_t>(u.hangar_capacity, added));
                break;
            }
            default: break;
        }
    }
}

void order_units(TriggerSystem& s, sim::World& w, std::uint32_t p, const TriggerAction& a) {
    // The destination must be a real location, so 0 and 64 are refused here although they mean
    // anywhere as the source.
    if (a.number == 0 || a.number == ANYWHERE || a.number > s.locations.size()) return;
    const auto [cx, cy] = s.locations[a.number - 1].centre();
    const sim::Point c{cx, cy};
    const auto owners = s.select_owners(a.group, p);
    // The modifier selects the order in this action, so it cannot act as a limit, and 0 is passed
    // to take all matching units.
    for (const std::size_t i : s.collect_targets(w, owners, a.unit_type, 0, a.location)) {
        sim::SimUnit& u = w.units[i];
        if (a.modifier == 1) {
            // Patrol runs between the unit's present position and the centre. It is written
            // straight into the unit, while the other two orders go through issue_unrecorded,
            // whose result is ignored.
            u.order = sim::Order::Patrol{{sim::fixed_to_px(u.x), sim::fixed_to_px(u.y)}, c, true};
        } else if (a.modifier == 2) {
            (void)w.issue_unrecorded(u.id, sim::Order::AttackMove{c});
        } else {
            (void)w.issue_unrecorded(u.id, sim::Order::Move{c});
        }
    }
}

}  // namespace

// Applies one action at once for player `p`; it has no notion of waiting, which is left to
// run_actions. Effects for the application are appended to queues, and the rest changes the world
// or this system directly.
void TriggerSystem::execute(sim::World& w, std::uint32_t p, std::uint32_t t, const TriggerAction& a) {
    const auto leaderboard_of = [&](std::optional<std::uint32_t> goal,
                                    std::optional<std::uint32_t> location) {
        // The type field is stored twice, as unit_type and as variant, since its meaning depends
        // on the kind; leaderboard_value reads the one that fits. A new leaderboard replaces the
        // old one entirely.
        leaderboard = TriggerLeaderboard{goal, location, p, a.string, a.unit_type, a.unit_type, a.kind};
    };
    switch (a.kind) {
        case kind::VICTORY:
            // Clears an earlier defeat, so the winner is not listed as defeated at the same time.
            if (p < w.players.size()) w.players[p].defeated = false;
            w.winner = static_cast<std::uint8_t>(p);
            break;
        case kind::DEFEAT:
            if (p >= w.players.size()) break;
            w.players[p].defeated = true;
            for (std::size_t i = 0; i < w.units.size(); ++i) {
                const sim::SimUnit& u = w.units[i];
                // Ownership is compared directly here, so resources are excluded by type instead.
                if (u.alive && u.owner == p && !is_resource(u.unit_type)) kill(w, i);
            }
            break;
        case kind::PAUSE_GAME:
            // Computer players cannot pause the game. The owner is recorded so that run_actions
            // can end the pause when this list finishes.
            if (p < w.players.size() && !w.players[p].is_computer) {
                game_paused = true;
                pause_owner = TriggerPause{p, t};
            }
            break;
        case kind::UNPAUSE_GAME:
            game_paused = false;
            // Lifts the pause whoever took it. Without an owner, the check at the end of
            // run_actions has nothing left to release.
            pause_owner.reset();
            break;
        case kind::TRANSMISSION: {
            const std::uint32_t d = trigger::transmission_ms(a);
            // One transmission feeds three queues: the message, the ping at its location, and two
            // cues, sound first and then text.
            transmissions.push_back({p, a.string, a.unit_type, d});
            transmission_pings.push_back({p, a.location});
            cues.push_back({TriggerCue::Sound{a.sound, p}});
            cues.push_back({TriggerCue::Text{(a.flags & ACTION_ALWAYS_DISPLAY) != 0, a.string, d, p}});
            break;
        }
        case kind::PLAY_SOUND: cues.push_back({TriggerCue::Sound{a.sound, p}}); break;
        case kind::DISPLAY_TEXT:
            // The text goes out with a duration of 0; the action's own time is not passed on.
            cues.push_back({TriggerCue::Text{(a.flags & ACTION_ALWAYS_DISPLAY) != 0, a.string, 0, p}});
            break;
        case kind::CENTER_VIEW: view_centers.push_back({p, a.location}); break;
        case kind::CREATE_WITH_PROPERTIES:
        case kind::CREATE_UNITS: create_units(*this, w, p, a); break;
        case kind::SET_OBJECTIVES:
            // The list grows on demand, and players skipped by the growth get an empty entry.
            if (objectives.size() <= p) objectives.resize(std::size_t{p} + 1);
            objectives[p] = a.string;
            break;
        case kind::SET_SWITCH:
            if (a.number < TRIGGER_SWITCHES) {
                bool& sw = switches[a.number];
                sw = apply_switch(sw, a.modifier == CLEAR_TOO ? CLEAR : a.modifier);
            }
            break;
        case kind::SET_COUNTDOWN:
            // The countdown becomes visible even when the modifier is none of the three and the
            // time stays unchanged.
            countdown_shown = true;
            if (a.modifier == SET_TO) countdown = a.time;
            else if (a.modifier == ADD) countdown += a.time;
            else if (a.modifier == SUBTRACT) countdown = countdown > a.time ? countdown - a.time : 0;
            break;
        case kind::RUN_SCRIPT: script_requests.push_back({p, a.number, 0, 0, 0}); break;
        case kind::RUN_SCRIPT_AT: {
            const std::size_t k = a.location == 0 ? 0 : a.location - 1;
            // A location past the list does not cancel the request: it is queued with at_location
            // 0 and no position.
            if (k < locations.size()) {
                const auto [x, y] = locations[k].centre();
                script_requests.push_back({p, a.number, 1, x, y});
            } else {
                script_requests.push_back({p, a.number, 0, 0, 0});
            }
            break;
        }
        case kind::LEADERBOARD_CONTROL:
        case kind::LEADERBOARD_RESOURCES:
        case kind::LEADERBOARD_KILLS:
        case kind::LEADERBOARD_SCORE: leaderboard_of(std::nullopt, std::nullopt); break;
        case kind::LEADERBOARD_CONTROL_AT: leaderboard_of(std::nullopt, a.location); break;
        case kind::GOAL_CONTROL:
        case kind::GOAL_RESOURCES:
        case kind::GOAL_KILLS:
        case kind::GOAL_SCORE: leaderboard_of(a.number, std::nullopt); break;
        case kind::GOAL_CONTROL_AT: leaderboard_of(a.number, a.location); break;
        case kind::LEADERBOARD_GREED:
            leaderboard = TriggerLeaderboard{a.number, std::nullopt, p, a.string, 0, 0, a.kind};
            break;
        case kind::KILL_UNITS:
        case kind::REMOVE_UNITS: {
            const auto owners = select_owners(a.group, p);
            const auto types = std::span<const UnitType>(w.game_data->units);
            // Handles the whole map without a limit, so the modifier and location are not
            // consulted. Killing and removing have the same effect here.
            for (std::size_t i = 0; i < w.units.size(); ++i) {
                const sim::SimUnit& u = w.units[i];
                if (!u.alive || !unit_matches(types, u.unit_type, a.unit_type)) continue;
                const std::uint32_t o = trigger_owner(u.unit_type, u.owner);
                if (std::find(owners.begin(), owners.end(), o) != owners.end()) kill(w, i);
            }
            break;
        }
        case kind::KILL_UNITS_AT:
        case kind::REMOVE_UNITS_AT:
            // The modifier limits how many units go, with 0 meaning all that match.
            for (const std::size_t i :
                 collect_targets(w, select_owners(a.group, p), a.unit_type, a.modifier, a.location)) {
                kill(w, i);
            }
            break;
        case kind::SET_RESOURCES:
            for (const std::uint32_t o : select_owners(a.group, p)) {
                if (o >= w.players.size()) continue;
                sim::Player& pl = w.players[o];
                // Type 0 changes minerals, 1 gas and 2 both. The number counts as unsigned, so
                // setting 4294967295 ends at 2147483647.
                if (a.unit_type == 0 || a.unit_type == 2) pl.minerals = apply_amount(pl.minerals, a.modifier, a.number);
                if (a.unit_type == 1 || a.unit_type == 2) pl.gas = apply_amount(pl.gas, a.modifier, a.number);
            }
            break;
        case kind::SET_SCORE: set_score(*this, w, p, a); break;
        case kind::MINIMAP_PING: minimap_pings.push_back({p, a.location}); break;
        case kind::TALKING_PORTRAIT: portraits.push_back({p, a.unit_type, a.time}); break;
        case kind::MUTE_SPEECH: speech_muted = true; break;
        case kind::UNMUTE_SPEECH: speech_muted = false; break;
        case kind::LEADERBOARD_COMPUTERS:
            leaderboard_computers = apply_switch(leaderboard_computers, a.modifier);
            break;
        case kind::MOVE_LOCATION: move_location(*this, w, a); break;
        case kind::MOVE_UNITS: {
            // Checked before any unit is touched; 0 and 64 name no destination, although as the
            // source location they mean anywhere.
            if (a.number == 0 || a.number == ANYWHERE || a.number > locations.size()) break;
            const auto [cx, cy] = locations[a.number - 1].centre();
            for (const std::size_t i :
                 collect_targets(w, select_owners(a.group, p), a.unit_type, a.modifier, a.location)) {
                sim::SimUnit& u = w.units[i];
                // All selected units are put on the same point, with no spreading out or check for
                // free ground.
                u.x = sim::px_to_fixed(cx);
                u.y = sim::px_to_fixed(cy);
                // The old waypoints belong to a path from the former position, so they are
                // dropped.
                u.waypoints.clear();
            }
            break;
        }
        // Turns a 1-based string number into an index; both 0 and 1 give 0.
        case kind::NEXT_SCENARIO: next_scenario = a.string == 0 ? 0 : a.string - 1; break;
        case kind::SET_DOODAD:
            if (const auto i = collect_doodads(w, a.unit_type, a.location)) {
                sim::SimUnit& u = w.units[*i];
                // SET enables and TOGGLE flips, while 0 disables just as CLEAR does. Other
                // modifiers change nothing.
                if (a.modifier == SET) u.set_doodad_enabled(true);
                else if (a.modifier == 0 || a.modifier == CLEAR) u.set_doodad_enabled(false);
                else if (a.modifier == TOGGLE) u.set_doodad_enabled(!*u.doodad_enabled);
            }
            break;
        case kind::SET_INVULNERABLE:
            // The modifier says how the flag changes, so the count passed is 0 and all matching
            // units are affected.
            for (const std::size_t i :
                 collect_targets(w, select_owners(a.group, p), a.unit_type, 0, a.location)) {
                w.units[i].invincible = apply_switch(w.units[i].invincible, a.modifier);
            }
            break;
        case kind::SET_DEATHS: set_deaths(*this, w, p, a); break;
        case kind::ORDER: order_units(*this, w, p, a); break;
        case kind::GIVE_UNITS: {
            // The number field is the receiving group. Only its first player gets the units, and
            // an empty group leaves them with their owners.
            const auto to = select_owners(a.number, p);
            if (to.empty()) break;
            for (const std::size_t i :
                 collect_targets(w, select_owners(a.group, p), a.unit_type, a.modifier, a.location)) {
                w.units[i].owner = static_cast<std::uint8_t>(to.front());
            }
            break;
        }
        case kind::MODIFY_HP:
        case kind::MODIFY_ENERGY:
        case kind::MODIFY_SHIELDS:
        case kind::MODIFY_RESOURCES:
        case kind::MODIFY_HANGAR: modify_units(*this, w, p, a); break;
        case kind::PAUSE_TIMER: countdown_paused = true; break;
        case kind::UNPAUSE_TIMER: countdown_paused = false; break;
        case kind::DRAW: w.winner.reset(); break;
        case kind::ALLIANCE: set_alliance(*this, w, p, a); break;
        case kind::COMMENT: break;
        default: break;  // preserve and wait run in run_actions; unknown kinds do nothing
    }
}

}  // namespace vornakel

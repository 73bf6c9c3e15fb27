// When triggers run: the countdown, pauses, condition ticks and wake ticks, and what each
// condition kind reads from the World.
#include <algorithm>
#include <limits>

#include "sim/world.hpp"
#include "trigger.hpp"

namespace vornakel {

namespace {

// Turns each simulation tick into trigger progress: run_tick settles the countdown and the pause,
// then either tests conditions or only continues lists that had stopped partway through a
// trigger's actions. evaluate reduces a condition to one number and hands it to compare, except
// for a few kinds that answer directly. Unit counts come from a Counter, whose tables serve all
// players within one condition tick and must be dropped after actions that can alter them. The
// fired, preserved, wake_tick and resume lists carry progress between ticks, and wake_lists does
// nothing until their sizes match the players.
constexpr std::uint64_t CONDITION_PERIOD = 30;
constexpr std::uint64_t COUNTDOWN_PERIOD = 16;
constexpr std::uint64_t ELAPSED_PERIOD = 16;
// Largest force number that concerns() accepts; a higher value in force_of leaves the player in no
// force.
constexpr std::size_t MAX_FORCE = 3;

// Columns of a count table: one per unit type, then the three type groups.
constexpr std::size_t COL_ANY = sim::UNIT_TYPES;
constexpr std::size_t COL_MEN = sim::UNIT_TYPES + 1;
constexpr std::size_t COL_BUILDINGS = sim::UNIT_TYPES + 2;
constexpr std::size_t COLUMNS = sim::UNIT_TYPES + 3;

// A type number past the end of the table counts as not a building, so the tables and tallies here
// put it with the men.
bool is_building(std::span<const UnitType> types, std::size_t t) {
    return t < types.size() && (types[t].flags & unit_flags::BUILDING) != 0;
}

// The column a wanted unit-type number reads; none for numbers that match no unit (228, 233+).
std::optional<std::size_t> column_of(std::uint16_t wanted) {
    if (wanted < sim::UNIT_TYPES) return wanted;
    switch (wanted) {
        case TRIGGER_ANY_UNIT: return COL_ANY;
        case TRIGGER_MEN: return COL_MEN;
        case TRIGGER_BUILDINGS:
        // Factories share the buildings column, so both numbers give the same count.
        case TRIGGER_FACTORIES: return COL_BUILDINGS;
        default: return std::nullopt;
    }
}

// Left and top edges are inside, right and bottom are outside: with left 0 and right 32, x 31 is
// in and x 32 is out. A rectangle with no width or height holds nothing.
bool inside(const TriggerRect& r, const sim::SimUnit& u) {
    const std::int32_t x = sim::fixed_to_px(u.x);
    const std::int32_t y = sim::fixed_to_px(u.y);
    return r.left <= x && x < r.right && r.top <= y && y < r.bottom;
}

// A comparison number other than these three fails the condition, whatever the values are.
bool compare(std::int32_t v, std::uint8_t comparison, std::int32_t q) {
    switch (comparison) {
        case 0: return v >= q;
        case 1: return v <= q;
        case 10: return v == q;
        default: return false;
    }
}

// Adds in unsigned arithmetic because signed overflow is undefined; the sum wraps instead, so
// 2147483647 plus 1 gives -2147483648.
std::int32_t wrap_sum(std::initializer_list<std::int32_t> values) {
    std::uint32_t s = 0;
    for (const std::int32_t v : values) s += static_cast<std::uint32_t>(v);
    return static_cast<std::int32_t>(s);
}

std::int32_t score_of(const sim::Player& pl, std::uint32_t kind) {
    const auto& s = pl.score_values;
    switch (kind) {
        // Kinds 0, 3 and 6 are sums of other entries, so the entries s[0], s[3] and s[6] are never
        // read here.
        case 0: return wrap_sum({s[1], s[2], s[4], s[5]});
        case 3: return wrap_sum({s[1], s[2]});
        case 6: return wrap_sum({s[4], s[5]});
        case 1:
        case 2:
        case 4:
        case 5:
        case 7: return s[kind];
        default: return 0;
    }
}

std::int32_t resource_of(std::int32_t minerals, std::int32_t gas, std::uint32_t kind) {
    switch (kind) {
        case 0: return minerals;
        case 1: return gas;
        // Every subtype other than 0 and 1 means the two added together, not an error.
        default: return wrap_sum({minerals, gas});
    }
}

// Kills or deaths by type, with the group numbers summing over their types.
std::int32_t tally(std::span<const UnitType> types, const std::array<std::int32_t, sim::UNIT_TYPES>& by_type,
                   std::int32_t total, std::uint16_t unit_type) {
    if (unit_type < sim::UNIT_TYPES) return by_type[unit_type];
    // Numbers outside the men to factories range give the plain total. This differs from
    // column_of, where a number that matches no unit counts nothing. The test relies on the group
    // constants from TRIGGER_MEN to TRIGGER_FACTORIES being contiguous.
    if (unit_type < TRIGGER_MEN || unit_type > TRIGGER_FACTORIES) return total;
    const bool want_buildings = unit_type != TRIGGER_MEN;
    std::uint32_t s = 0;
    for (std::size_t t = 0; t < sim::UNIT_TYPES; ++t) {
        if (is_building(types, t) == want_buildings) s += static_cast<std::uint32_t>(by_type[t]);
    }
    return static_cast<std::int32_t>(s);
}

// Alive units counted by (trigger owner, column), with a last row for every owner together.
// Built on first use and dropped whenever an action may have changed the units.
struct CountTable {
    std::size_t rows = 0;  // owners 0 to rows - 2, then the row of all owners
    std::vector<std::uint32_t> cells;

    std::uint32_t& at(std::size_t row, std::size_t col) { return cells[row * COLUMNS + col]; }
    std::uint32_t at(std::size_t row, std::size_t col) const { return cells[row * COLUMNS + col]; }

    // Each unit lands in three columns of its row: its type, any unit, and either buildings or
    // men. Group counts are therefore single reads, with no summing over types later.
    void add(std::size_t row, std::size_t type, bool building) {
        at(row, type) += 1;
        at(row, COL_ANY) += 1;
        at(row, building ? COL_BUILDINGS : COL_MEN) += 1;
    }
};

CountTable build_table(const sim::World& w, std::size_t owner_rows, const TriggerRect* rect) {
    CountTable t;
    t.rows = owner_rows + 1;
    t.cells.assign(t.rows * COLUMNS, 0);
    const auto types = std::span<const UnitType>(w.game_data->units);
    for (const sim::SimUnit& u : w.units) {
        if (!u.alive || u.unit_type >= sim::UNIT_TYPES) continue;
        // A null rect means the whole map.
        if (rect && !inside(*rect, u)) continue;
        const bool building = is_building(types, u.unit_type);
        const std::uint8_t owner = trigger_owner(u.unit_type, u.owner);
        // An owner beyond the owner rows gets no row of its own, but the unit still counts in the
        // last row, which answers conditions without an owner filter.
        if (owner < owner_rows) t.add(owner, u.unit_type, building);
        t.add(owner_rows, u.unit_type, building);
    }
    return t;
}

std::uint32_t sum_owners(const CountTable& t, const std::optional<std::vector<std::uint32_t>>& owners,
                         std::size_t col) {
    // No owner list means no filter, which is not the same as an empty list: the first reads the
    // row of all owners, the second sums to 0.
    if (!owners) return t.at(t.rows - 1, col);
    std::uint32_t s = 0;
    for (const std::uint32_t o : *owners) {
        // Keeps the row of all owners from being read as a player. With 12 owner rows there are 13
        // rows, so owner 11 passes (12 < 13) and owner 12 is skipped.
        if (o + 1 < t.rows) s += t.at(o, col);
    }
    return s;
}

// Reads unit counts for conditions, from cached tables when given a cache.
class Counter {
public:
    // Holds references to the system and the world, so both must outlive the counter. A cached
    // counter does not notice changes by itself: whoever changes units, locations, defeat or teams
    // has to call invalidate before the next count.
    Counter(const TriggerSystem& sys, const sim::World& w, bool cached)
        : sys_(sys), w_(w), cached_(cached) {}

    void invalidate() {
        all_.reset();
        // Empties the tables but keeps the vector's length, so the next bring only rebuilds the
        // locations it is asked about.
        for (auto& l : at_location_) l.reset();
        owners_.clear();
    }

    std::uint32_t command(std::uint32_t player, std::uint32_t group, std::uint16_t unit_type) {
        const auto col = column_of(unit_type);
        if (!col) return 0;
        // The uncached path scans the units once per question instead of filling a table. Both
        // paths must give the same answer, so a change to what a unit-type number matches has to
        // reach column_of, build_table and unit_matches alike.
        if (!cached_) return direct(sys_.condition_owners(w_.players, group, player), unit_type, nullptr);
        const auto& owners = owners_of(player, group);
        // One table serves every player and unit type, so a most or least condition that asks for
        // each player in turn costs one pass over the units when cached.
        if (!all_) all_ = build_table(w_, owner_rows(), nullptr);
        return sum_owners(*all_, owners, *col);
    }

    std::uint32_t bring(std::uint32_t player, const TriggerCondition& c) {
        // Location numbers start at 1. Location 0 means anywhere and becomes a plain command
        // count, and a number past the list counts nothing.
        if (c.location == 0) return command(player, c.group, c.unit_type);
        if (c.location > sys_.locations.size()) return 0;
        const auto col = column_of(c.unit_type);
        if (!col) return 0;
        const std::size_t k = c.location - 1;
        if (!cached_) {
            return direct(sys_.condition_owners(w_.players, c.group, player), c.unit_type,
                          &sys_.locations[k]);
        }
        const auto& owners = owners_of(player, c.group);
        if (at_location_.size() != sys_.locations.size()) at_location_.resize(sys_.locations.size());
        auto& table = at_location_[k];
        if (!table) table = build_table(w_, owner_rows(), &sys_.locations[k]);
        return sum_owners(*table, owners, *col);
    }

private:
    using Owners = std::optional<std::vector<std::uint32_t>>;
    static constexpr std::uint32_t GROUPS = 28;  // every larger group means no owner filter

    // condition_owners, remembered per (player, group) until an action may have changed them.
    const Owners& owners_of(std::uint32_t player, std::uint32_t group) {
        // Groups or players outside the memo are looked up afresh each time. The result sits in
        // scratch_, so the returned reference is good only until the next such call.
        if (group >= GROUPS || player >= w_.players.size()) {
            scratch_ = sys_.condition_owners(w_.players, group, player);
            return scratch_;
        }
        if (owners_.empty()) owners_.resize(w_.players.size() * GROUPS);
        // Slots run player by player: player 2, group 5 is 2 * 28 + 5 = 61.
        auto& slot = owners_[std::size_t{player} * GROUPS + group];
        // The slot has two levels of optional: an empty outer one means not looked up yet, an
        // empty inner one means looked up and no owner filter applies.
        if (!slot) slot = sys_.condition_owners(w_.players, group, player);
        return *slot;
    }

    // Owners a condition may name: slots 0 to 11 and every player.
    std::size_t owner_rows() const { return std::max<std::size_t>(12, w_.players.size()); }

    std::uint32_t direct(const std::optional<std::vector<std::uint32_t>>& owners,
                         std::uint16_t unit_type, const TriggerRect* rect) const {
        const auto types = std::span<const UnitType>(w_.game_data->units);
        std::uint32_t n = 0;
        for (const sim::SimUnit& u : w_.units) {
            // Also settles group numbers, since unit_matches is given the type table along with
            // the wanted number.
            if (!u.alive || !TriggerSystem::unit_matches(types, u.unit_type, unit_type)) continue;
            if (rect && !inside(*rect, u)) continue;
            if (owners) {
                const std::uint32_t o = trigger_owner(u.unit_type, u.owner);
                if (std::find(owners->begin(), owners->end(), o) == owners->end()) continue;
            }
            n += 1;
        }
        return n;
    }

    const TriggerSystem& sys_;
    const sim::World& w_;
    bool cached_;
    std::optional<CountTable> all_;
    std::vector<std::optional<CountTable>> at_location_;
    std::vector<std::optional<Owners>> owners_;
    Owners scratch_;
};

// v of the "most"/"least" kinds: 1 when the player's value equals the extreme over all players.
template <typename F>
std::int32_t holds_extreme(const sim::World& w, std::uint32_t player, bool most, F value_of) {
    if (w.players.empty()) return 0;
    // Starts at the opposite end of the range so that the first player's value always replaces it.
    // 64 bits hold both the unsigned counts and the signed scores without changing their sign.
    std::int64_t extreme = most ? std::numeric_limits<std::int64_t>::min()
                                : std::numeric_limits<std::int64_t>::max();
    std::int64_t mine = 0;
    for (std::uint32_t j = 0; j < w.players.size(); ++j) {
        const std::int64_t v = value_of(j);
        // Defeated players take part too, and ties all win: with values 5, 9 and 9, the second and
        // third players both hold the most.
        extreme = most ? std::max(extreme, v) : std::min(extreme, v);
        if (j == player) mine = v;
    }
    return mine == extreme ? 1 : 0;
}

bool evaluate(const TriggerSystem& sys, const sim::World& w, std::uint32_t p,
              const TriggerCondition& c, Counter& counter) {
    const auto types = std::span<const UnitType>(w.game_data->units);
    // Null when p is not a player slot; the kinds that read the player's own record then fail
    // instead of indexing out of range.
    const sim::Player* me = p < w.players.size() ? &w.players[p] : nullptr;
    auto kills = [&](std::uint32_t j) {
        const auto& pl = w.players[j];
        return tally(types, pl.kills_by_type, pl.kills, c.unit_type);
    };
    std::int32_t v = 0;
    switch (c.kind) {
        case 0:
        case 22: return true;
        case 13: return false;
        case 11:
            // Here the comparison field picks the wanted switch state, 2 for on and 3 for off, and
            // quantity plays no part.
            if (c.comparison == 2) return sys.switches[c.subtype];
            if (c.comparison == 3) return !sys.switches[c.subtype];
            return false;
        case 1: v = static_cast<std::int32_t>(sys.countdown); break;
        case 2: v = static_cast<std::int32_t>(counter.command(p, c.group, c.unit_type)); break;
        case 3: v = static_cast<std::int32_t>(counter.bring(p, c)); break;
        case 4:
            if (!me) return false;
            v = resource_of(me->minerals_gathered, me->gas_gathered, c.subtype);
            break;
        case 5:
            if (!me) return false;
            v = kills(p);
            break;
        case 6:
        case 16:
            // In each most/least pair the lower kind number asks for the most and the higher, ten
            // above it, for the least.
            v = holds_extreme(w, p, c.kind == 6, [&](std::uint32_t j) {
                return counter.command(j, c.group, c.unit_type);
            });
            break;
        case 7:
        case 17:
            v = holds_extreme(w, p, c.kind == 7, [&](std::uint32_t j) { return counter.bring(j, c); });
            break;
        case 8:
        case 18: v = holds_extreme(w, p, c.kind == 8, kills); break;
        case 9:
        case 19:
            v = holds_extreme(w, p, c.kind == 9,
                              [&](std::uint32_t j) { return score_of(w.players[j], c.subtype); });
            break;
        case 10:
        case 20:
            v = holds_extreme(w, p, c.kind == 10, [&](std::uint32_t j) {
                return resource_of(w.players[j].minerals, w.players[j].gas, c.subtype);
            });
            break;
        // Counts in units of 16 ticks and drops the remainder, so tick 100 gives 6.
        case 12: v = static_cast<std::int32_t>(w.tick / ELAPSED_PERIOD); break;
        case 14: {
            std::int32_t n = 0;
            for (std::uint32_t j = 0; j < w.players.size(); ++j) {
                // Counts every other undefeated player; alliances make no difference.
                if (j != p && !w.players[j].defeated) n += 1;
            }
            v = n;
            break;
        }
        case 15: {
            if (!me) return false;
            v = tally(types, me->lost_by_type, me->losses, c.unit_type);
            break;
        }
        case 21:
            if (!me) return false;
            v = score_of(*me, c.subtype);
            break;
        default: return false;  // 23 and above: never
    }
    // The most and least kinds arrive here with v as 0 or 1, so "at least 1" asks whether the
    // player holds the extreme, while "at least 0" passes for everyone.
    return compare(v, c.comparison, c.quantity);
}

bool concerns(const TriggerSystem& sys, const Trigger& t, std::uint32_t p) {
    // Players past the last entry share it, which keeps the index in range.
    if (t.players[std::min<std::size_t>(p, TRIGGER_PLAYER_ENTRIES - 1)]) return true;
    if (t.players[TRIGGER_ALL_PLAYERS_ENTRY]) return true;
    if (p < TRIGGER_FORCE_SLOTS && sys.force_listed[p] && sys.force_of[p] <= MAX_FORCE) {
        return t.players[TRIGGER_FORCE_ENTRY + sys.force_of[p]];
    }
    return false;
}

// Whether running these actions may change what the count tables hold (units, owners, places)
// or which players a group names (defeat, teams).
bool may_change_counts(std::span<const TriggerAction> actions, std::size_t from) {
    for (std::size_t i = from; i < actions.size(); ++i) {
        switch (actions[i].kind) {
            case 1:                               // victory
            case 2:                               // defeat
            case 57:                              // alliances
            case 11: case 44:                     // create units
            case 22: case 23: case 24: case 25:   // kill and remove units
            case 38:                              // move location
            case 39:                              // move units
            case 48:                              // give units
                return true;
            default: break;
        }
    }
    return false;
}

// Checks both dimensions, one entry per player and one flag per trigger, so a changed number of
// players or triggers is noticed before anything is indexed.
bool lists_sized(const TriggerSystem& s, std::size_t players) {
    if (s.fired.size() != players || s.preserved.size() != players ||
        s.wake_tick.size() != players || s.resume.size() != players ||
        s.objectives.size() != players) {
        return false;
    }
    const auto sized = [&](const std::vector<bool>& v) { return v.size() == s.triggers.size(); };
    return std::all_of(s.fired.begin(), s.fired.end(), sized) &&
           std::all_of(s.preserved.begin(), s.preserved.end(), sized);
}

// Whether p's list may advance while the game is paused.
bool blocked_by_pause(const TriggerSystem& s, std::uint32_t p) {
    // True means p has to wait, because another player owns the pause. With no recorded owner this
    // is false, and the callers' own game_paused tests hold everyone back.
    return s.game_paused && s.pause_owner && s.pause_owner->player != p;
}

}  // namespace

namespace trigger {

std::uint64_t wait_ticks(std::uint32_t ms) {
    // Rounds down but never below 1: 1000 ms is 24 ticks, 100 ms is 2 and 0 ms is 1. Widening
    // before the multiplication keeps long waits from overflowing 32 bits.
    return std::max<std::uint64_t>(1, std::uint64_t{ms} * 24 / 1000);
}

}  // namespace trigger

std::uint32_t TriggerSystem::command_count(const sim::World& world, std::uint32_t player,
                                           std::uint32_t group, std::uint16_t unit_type) const {
    // A single question does not repay building a table, so the counter here is uncached.
    Counter c(*this, world, false);
    return c.command(player, group, unit_type);
}

std::uint32_t TriggerSystem::bring_count(const sim::World& world, std::uint32_t player,
                                         const TriggerCondition& condition) const {
    Counter c(*this, world, false);
    return c.bring(player, condition);
}

bool TriggerSystem::condition_holds(const sim::World& world, std::uint32_t player,
                                    const TriggerCondition& condition) const {
    Counter c(*this, world, false);
    return evaluate(*this, world, player, condition, c);
}

void TriggerSystem::run_tick(sim::World& world) {
    // Runs before the conditions, so when both fall on one tick, as on tick 240, they see the
    // lowered countdown. Tick 0 is excluded because 0 is a multiple of 16 too.
    if (world.tick != 0 && world.tick % COUNTDOWN_PERIOD == 0 && !countdown_paused && !game_paused &&
        countdown > 0) {
        countdown -= 1;
    }
    // A pause whose owner is gone or defeated would never be lifted by that player's list, so it
    // is released here. The countdown was handled above and still stands for this tick.
    if (pause_owner &&
        (pause_owner->player >= world.players.size() || world.players[pause_owner->player].defeated)) {
        game_paused = false;
        pause_owner.reset();
    }
    // Tick 1 gives triggers an early first test instead of leaving them until tick 30.
    if (world.tick == 1 || world.tick % CONDITION_PERIOD == 0) {
        condition_tick(world);
    } else {
        wake_lists(world);
    }
}

void TriggerSystem::condition_tick(sim::World& world) {
    const std::size_t n = world.players.size();
    // A size mismatch starts all progress afresh: no trigger counts as fired, and waits, stopped
    // lists and objectives are cleared for every player.
    if (!lists_sized(*this, n)) {
        fired.assign(n, std::vector<bool>(triggers.size(), false));
        preserved.assign(n, std::vector<bool>(triggers.size(), false));
        wake_tick.assign(n, 0);
        resume.assign(n, std::nullopt);
        objectives.assign(n, std::nullopt);
    }
    // Made anew on each condition tick, so counts never carry over changes from the ticks in
    // between.
    Counter counter(*this, world, true);
    // Players go in slot order, and a later player's conditions see what earlier players' actions
    // did in the same tick.
    for (std::uint32_t p = 0; p < n; ++p) {
        if (world.players[p].defeated) continue;
        if (blocked_by_pause(*this, p)) continue;
        if (world.tick < wake_tick[p]) continue;
        std::size_t first = 0;
        if (resume[p]) {
            const TriggerResume r = *resume[p];
            // While paused, only the very trigger that owns the pause may continue; the owner's
            // other triggers wait as well.
            if (game_paused && !(pause_owner && *pause_owner == TriggerPause{p, r.trigger})) continue;
            // Cleared before the actions run, so a value found afterwards can only mean that the
            // list has stopped again. That is why r was copied first.
            resume[p].reset();
            if (r.trigger < triggers.size()) {
                const auto& actions = triggers[r.trigger].actions;
                run_actions(world, p, r.trigger, actions, r.action);
                // Only the actions from the resume point on matter, since the counter is newer
                // than the earlier ones.
                if (may_change_counts(actions, r.action)) counter.invalidate();
            }
            if (resume[p] || game_paused) continue;
            // Goes on after the resumed trigger, so its conditions and those of earlier triggers
            // are not tested again on this tick.
            first = std::size_t{r.trigger} + 1;
        } else if (game_paused) {
            continue;
        }
        for (std::size_t i = first; i < triggers.size(); ++i) {
            const Trigger& t = triggers[i];
            if (!concerns(*this, t, p)) continue;
            // A trigger runs once per player unless it is preserved, either for this player or by
            // its own flag.
            if (fired[p][i] && !preserved[p][i] && (t.flags & TRIGGER_PRESERVE) == 0) continue;
            // A trigger with no conditions passes, since all_of is true for an empty list.
            const bool pass = std::all_of(t.conditions.begin(), t.conditions.end(),
                                          [&](const TriggerCondition& c) {
                                              return evaluate(*this, world, p, c, counter);
                                          });
            if (!pass) continue;
            // Marked before the actions run, so a trigger that stops partway already counts as
            // fired.
            fired[p][i] = true;
            run_actions(world, p, static_cast<std::uint32_t>(i), t.actions, 0);
            if (may_change_counts(t.actions, 0)) counter.invalidate();
            // The list stopped inside this trigger, so later triggers wait until it has finished.
            if (resume[p]) break;
        }
    }
}

void TriggerSystem::wake_lists(sim::World& world) {
    const std::size_t n = world.players.size();
    // Lists not yet sized for these players are left alone; the next condition tick sizes them.
    if (n == 0 || wake_tick.size() != n || resume.size() != n || fired.size() != n ||
        preserved.size() != n || objectives.size() != n) {
        return;
    }
    for (std::uint32_t p = 0; p < n; ++p) {
        if (blocked_by_pause(*this, p)) continue;
        // Only a list that has stopped and whose wait is over moves on; no conditions are tested
        // on these ticks.
        if (world.tick < wake_tick[p] || !resume[p]) continue;
        const TriggerResume r = *resume[p];
        if (game_paused && !(pause_owner && *pause_owner == TriggerPause{p, r.trigger})) continue;
        resume[p].reset();
        if (r.trigger < triggers.size()) {
            run_actions(world, p, r.trigger, triggers[r.trigger].actions, r.action);
            // The actions are finished, but later triggers may only be tested on a condition tick,
            // so the place is kept just past the last action. If trigger 4 with 6 actions ends
            // here, resume becomes {4, 6}, and the next condition tick goes on at trigger 5
            // instead of starting again at 0.
            if (!resume[p]) {
                resume[p] = TriggerResume{
                    r.trigger, static_cast<std::uint32_t>(triggers[r.trigger].actions.size())};
            }
        }
    }
}

}  // namespace vornakel

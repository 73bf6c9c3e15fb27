// The tick pipeline. Every phase visits units in list order and finishes before the next one
// starts, so every peer reaches the same state.
#include <algorithm>
#include <array>
#include <cassert>

#include "sim/world.hpp"

namespace vornakel::sim {

namespace {

constexpr std::uint16_t SPIDER_MINE = 13;
constexpr std::uint16_t NUCLEAR_MISSILE = 14;
constexpr std::uint16_t MEDIC = 34;
constexpr std::uint16_t LARVA = 35;
constexpr std::uint16_t BUNKER = 125;
constexpr std::uint16_t PYLON = 156;

bool is_hatchery(std::uint16_t t) { return t == 131 || t == 132 || t == 133; }

enum KindBit : std::uint16_t {
    FIELD = 1,
    HALL = 2,
    MINE = 4,
    BUNKERS = 8,
    HATCHERY = 16,
    LARVAE = 32,
    PYLONS = 64,
    MEDICS = 128,
    MISSILES = 256,
};

// A new kind needs a bit, a test here, a push in list_unit, and a clear and a check in step_kinds.
std::uint16_t kind_bits(std::uint16_t t) {
    return static_cast<std::uint16_t>((is_mineral_field(t) ? FIELD : 0) | (is_town_hall(t) ? HALL : 0) |
                                      (t == SPIDER_MINE ? MINE : 0) | (t == BUNKER ? BUNKERS : 0) |
                                      (is_hatchery(t) ? HATCHERY : 0) | (t == LARVA ? LARVAE : 0) |
                                      (t == PYLON ? PYLONS : 0) | (t == MEDIC ? MEDICS : 0) |
                                      (t == NUCLEAR_MISSILE ? MISSILES : 0));
}

using KindTable = std::array<std::uint16_t, 256>;

// The kinds of the first 256 types, looked up rather than worked out per unit.
const KindTable& kind_table() {
    static const KindTable table = [] {
        KindTable t{};
        for (std::size_t i = 0; i < t.size(); ++i) t[i] = kind_bits(static_cast<std::uint16_t>(i));
        return t;
    }();
    return table;
}

void list_unit(KindLists& k, const KindTable& table, const SimUnit& u, std::uint32_t i) {
    const std::uint16_t t = u.unit_type;
    // Types of 256 and above are outside the table and are worked out here.
    const std::uint16_t bits = t < table.size() ? table[t] : kind_bits(t);
    // These two lists depend on the unit's state rather than its type, so they come before the
    // early return for types with no kind.
    if (u.gather_timer != 0) k.miners.push_back(i);
    if (!u.scored) k.unscored.push_back(i);
    if (bits == 0) [[likely]] return;
    if ((bits & FIELD) != 0) k.fields.push_back(i);
    if ((bits & HALL) != 0) k.halls.push_back(i);
    if ((bits & MINE) != 0) k.mines.push_back(i);
    if ((bits & BUNKERS) != 0) k.bunkers.push_back(i);
    if ((bits & HATCHERY) != 0) k.hatcheries.push_back(i);
    if ((bits & LARVAE) != 0) k.larvae.push_back(i);
    if ((bits & PYLONS) != 0) k.pylons.push_back(i);
    if ((bits & MEDICS) != 0) k.medics.push_back(i);
    if ((bits & MISSILES) != 0) k.missiles.push_back(i);
}

}  // namespace

// Gives the index lists of the running step, or null when lists are off or no step is running, so
// callers must handle null. The first call in a step rebuilds them; later calls add only units
// created since: with count at 100 and 102 units, just 100 and 101 are listed.
const KindLists* World::step_kinds() {
    KindLists& k = kind_lists;
    if (!k.active) return nullptr;
    if (!k.valid) {
        for (auto* list : {&k.fields, &k.halls, &k.mines, &k.bunkers, &k.hatcheries, &k.larvae, &k.pylons,
                           &k.medics, &k.missiles, &k.miners, &k.unscored}) {
            list->clear();
        }
        k.count = 0;
        k.valid = true;
    }
    const KindTable& table = kind_table();
    // Indices go in ascending, which keeps each list sorted; the binary search in the checks
    // depends on it.
    for (; k.count < units.size(); ++k.count) list_unit(k, table, units[k.count], static_cast<std::uint32_t>(k.count));
#ifndef NDEBUG
    // The checking builds look at every unit now and then, so that a change of type that
    // bypassed unit_type_changed shows.
    if (units.size() <= 256 || tick % 8 == 0) {
        const auto listed = [](const std::vector<std::uint32_t>& l, std::size_t i) {
            return std::binary_search(l.begin(), l.end(), static_cast<std::uint32_t>(i));
        };
        for (std::size_t i = 0; i < units.size(); ++i) {
            const std::uint16_t t = units[i].unit_type;
            // The checks run one way: a unit of a kind must be listed, but a listed unit may have
            // changed type since and still pass.
            assert(!is_mineral_field(t) || listed(k.fields, i));
            assert(!is_town_hall(t) || listed(k.halls, i));
            assert(t != SPIDER_MINE || listed(k.mines, i));
            assert(t != BUNKER || listed(k.bunkers, i));
            assert(!is_hatchery(t) || listed(k.hatcheries, i));
            assert(t != LARVA || listed(k.larvae, i));
            assert(t != PYLON || listed(k.pylons, i));
            assert(t != MEDIC || listed(k.medics, i));
            assert(t != NUCLEAR_MISSILE || listed(k.missiles, i));
            assert(units[i].scored || listed(k.unscored, i));
        }
    }
#endif
    return &k;
}

void World::step_units(std::size_t count) {
    begin_psi_scratch(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (!units[i].alive) continue;
        upkeep_unit(i);
        // The unit may die in its upkeep, so it is tested again before its progress.
        if (units[i].alive) progress_unit(i);
    }
    end_psi_scratch();
}

void World::step() {
    tick += 1;
    // Listed afresh each step: between steps anyone may change a unit.
    kind_lists.active = kind_lists.enabled;
    // Only marks the lists stale; the first phase that asks for them pays for the rebuild.
    kind_lists.valid = false;

    // Runs before the phases, so a unit that dies in this step keeps its full corpse timer until
    // the next one.
    for (SimUnit& u : units) {
        if (!u.alive && u.corpse_timer != 0) u.corpse_timer -= 1;
    }

    // Cleared at the start rather than the end, so the events of a step can still be read after it
    // returns.
    matrix_hits.clear();
    nuke_alerts.clear();
    // Units created from here on are first upkept and dispatched in the next step.
    const std::size_t count = units.size();

    step_units(count);
    dispatch_orders(count);
    step_crowd();
    step_creep();
    step_mines();
    step_bunker_fire();
    step_medics();
    step_delayed_hits();
    step_projectiles();
    step_nukes();
    step_larvae();
    update_vision();
    // The tick was raised at the top of the step, so this runs on ticks 1, 16, 31 and so on.
    if (tick % 15 == 1) step_rescue();
    step_score();
    if (ctf) step_ctf();
    step_game_end();
    step_triggers();
    // From here step_kinds returns null, so code between steps cannot use lists that unit changes
    // have made stale.
    kind_lists.active = false;
}

}  // namespace vornakel::sim

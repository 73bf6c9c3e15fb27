// Construction and production progress, right after a unit's upkeep in the step's first loop.
#include <algorithm>

#include "sim/world.hpp"
#include "tech.hpp"

namespace vornakel::sim {

namespace {

// Moves one unit's construction or production on by a step and applies the result when its timer
// runs out. progress_unit is the entry: an unfinished unit counts down and is completed, and then,
// in the same call, production may begin. Both kinds of work share work_timer and
// step_build_timer. Buildings that need power ask psi_powered, which reads a list of pylons
// between begin_psi_scratch and end_psi_scratch and otherwise scans the units. Spawning can move
// the unit list, so units are passed by index and looked up again after such calls.
constexpr std::uint16_t NUCLEAR_MISSILE = 14;
constexpr std::uint16_t NUCLEAR_SILO = 108;
constexpr std::uint16_t PYLON = 156;
constexpr std::uint16_t GEYSER = 188;
constexpr std::int32_t GEYSER_REACH = 64 * 256;  // 1/256 px, exclusive
// What a gas building receives when its geyser has nothing left.
constexpr std::int32_t EMPTY_GEYSER_AMOUNT = 5000;
// Time taken off per step under the fast build cheat: a build time of 300 then needs 15 steps.
constexpr std::int32_t FAST_BUILD_STEP = 20;

// Takes the bit from the variant position, so the mask follows the order list when that changes.
// Train has tag 12 and gives 4096.
template <class T>
constexpr std::uint32_t tag_bit() {
    return std::uint32_t{1} << Order::Value(T{}).index();
}
// The orders progress_production acts on, one bit per order tag.
constexpr std::uint32_t PRODUCTION_TAGS =
    tag_bit<Order::Idle>() | tag_bit<Order::Train>() | tag_bit<Order::Research>() | tag_bit<Order::Upgrade>();
// A shift by 32 or more would be undefined for this mask, so a list that outgrows it must stop the
// build.
static_assert(Order::KIND_COUNT <= 32);

}  // namespace

// The psi field, in 32-pixel cells around its pylon (rows dy -5 to 4, columns dx -8 to 7):
//   .....######.....
//   ..############..
//   .##############.
//   ################  (four rows)
//   .##############.
//   ..############..
//   .....######.....
// Worked out rather than looked up, so that no offset can read outside the shape.
bool psi_field_covers(std::int32_t dx, std::int32_t dy) {
    // Division toward zero, as the field's cells are counted: the centre cells span 63 pixels.
    const std::int32_t cx = dx / 32;
    // Shifts rows -5 to 4 onto 0 to 9. A dy of -191 gives row 0, while -192 gives -1 and is
    // outside.
    const std::int32_t row = dy / 32 + 5;
    if (row < 0 || row > 9) return false;
    const std::int32_t from_edge = std::min(row, 9 - row);
    const std::int32_t reach = from_edge == 0 ? 3 : from_edge == 1 ? 6 : from_edge == 2 ? 7 : 8;
    // The left bound is inclusive and the right one is not, as the shape has its extra column on
    // the left. In row 0, a dx of -96 is cell -3 and covered; 96 is cell 3 and is not.
    return cx >= -reach && cx < reach;
}

// The index must be valid; it is not checked here. Power comes only from the owner's own pylons.
bool World::psi_powered(std::size_t index) const {
    const SimUnit& b = units[index];
    const std::int32_t bx = fixed_to_px(b.x);
    const std::int32_t by = fixed_to_px(b.y);
    // Life, completion and owner are read at the moment of asking, so the list may hold pylons
    // that are dead or unfinished.
    auto powers = [&](const SimUnit& p) {
        return p.alive && p.completed && p.unit_type == PYLON && p.owner == b.owner &&
               psi_field_covers(bx - fixed_to_px(p.x), by - fixed_to_px(p.y));
    };
    std::size_t scan_from = 0;
    if (psi_scratch_.active) {
        for (std::uint32_t i : psi_scratch_.pylons) {
            if (powers(units[i])) return true;
        }
        // The list speaks for the units below count; those added since are scanned one by one.
        scan_from = psi_scratch_.count;
    }
    for (std::size_t i = scan_from; i < units.size(); ++i) {
        if (powers(units[i])) return true;
    }
    return false;
}

// Records every pylon below count, finished or not, since one may be completed while the list is
// in use.
void World::begin_psi_scratch(std::size_t count) {
    psi_scratch_.pylons.clear();
    if (const KindLists* k = step_kinds()) {
        for (const std::uint32_t i : k->pylons) {
            // The type is checked again, so an entry that is no longer a pylon is dropped.
            if (i < count && units[i].unit_type == PYLON) psi_scratch_.pylons.push_back(i);
        }
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            if (units[i].unit_type == PYLON) psi_scratch_.pylons.push_back(static_cast<std::uint32_t>(i));
        }
    }
    psi_scratch_.count = count;
    psi_scratch_.active = true;
}

// The list itself stays but is no longer read; psi_powered goes back to scanning from the first
// unit.
void World::end_psi_scratch() { psi_scratch_.active = false; }

// Returns true while time is left. A timer of 1 becomes 0 and returns false, which tells the
// caller to finish the work.
bool World::step_build_timer(std::size_t index) {
    SimUnit& u = units[index];
    const bool fast = u.owner < players.size() && players[u.owner].cheat_fast_build;
    // Worked out in 64 bits and held at the lowest 32-bit value, so repeated steps on a spent
    // timer cannot wrap round to a large positive one.
    const std::int64_t t = std::int64_t{u.work_timer} - (fast ? FAST_BUILD_STEP : 1);
    u.work_timer = static_cast<std::int32_t>(std::max<std::int64_t>(t, INT32_MIN));
    return u.work_timer > 0;
}

void World::progress_unit(std::size_t index) {
    {
        // Progress acts only on time left on a unit's work or on an order of production's own
        // kinds (an idle unit may start its queue): most units have neither. A unit under
        // construction with no time left does nothing either.
        const SimUnit& u = units[index];
        const bool producing = (PRODUCTION_TAGS >> u.order.tag() & 1) != 0;
        if ((u.work_timer <= 0) & !producing) return;
    }
    if (!units[index].completed) {
        SimUnit& u = units[index];
        // Reached by an unfinished unit with an Idle order, which gets past the test above.
        if (u.work_timer <= 0) return;
        // Zero means that the work needs no builder. Otherwise a dead, missing or reassigned
        // builder pauses it: neither timer nor hit points move.
        if (u.builder != 0) {
            const auto b = index_of(u.builder);
            if (!b || !units[*b].alive) return;
            const auto* c = units[*b].order.get<Order::Construct>();
            if (!c || c->building != u.id) return;
            if (u.work_time_total > 0) {
                const std::int32_t h = unit_stats(u.unit_type).hit_points;
                // Spreads nine tenths of the full hit points over the build time, at least 1 per
                // step: 1000 over 300 steps gives 900 / 300 = 3, and 100 over 300 rounds to 0 and
                // becomes 1.
                std::int32_t gain = (h - h / 10) / u.work_time_total;
                if (gain < 2) gain = 1;
                u.hp = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{u.hp} + gain, h));
            }
        }
        if (step_build_timer(index)) return;
        complete_construction(index);
    }
    // Also reached right after completion, so a finished building can start its queue in the same
    // step.
    progress_production(index);
}

void World::complete_construction(std::size_t index) {
    SimUnit& u = units[index];
    // The type must change before the stats are read, as hit points and shields come from the new
    // type.
    if (u.morph_target) {
        u.unit_type = *u.morph_target;
        unit_type_changed();
        u.morph_target.reset();
        // The list was filled while this unit still had its old type. Without the entry
        // psi_powered would miss it, because its index lies below the part that is scanned.
        if (u.unit_type == PYLON && psi_scratch_.active && index < psi_scratch_.count) {
            psi_scratch_.pylons.push_back(static_cast<std::uint32_t>(index));
        }
    }
    const UnitType type = unit_stats(u.unit_type);
    u.hp = type.hit_points;
    u.completed = true;
    // Shields are held in 1/256 points: 100 becomes 25600.
    if (type.shields_enabled) u.shields = std::int32_t{type.shields} * 256;
    if (is_creep_provider(u.unit_type)) {
        creep_dirty = true;
    } else if (is_gas_building(u.unit_type)) {
        for (SimUnit& g : units) {
            if (!g.alive || g.unit_type != GEYSER) continue;
            const std::int64_t dx = std::int64_t{g.x} - u.x;
            const std::int64_t dy = std::int64_t{g.y} - u.y;
            if (dx <= -GEYSER_REACH || dx >= GEYSER_REACH || dy <= -GEYSER_REACH ||
                dy >= GEYSER_REACH) {
                continue;
            }
            // The gas moves over to the building and the geyser is emptied, so the amount is not
            // counted twice.
            u.resource_amount = g.resource_amount > 0 ? g.resource_amount : EMPTY_GEYSER_AMOUNT;
            g.resource_amount = 0;
            // The refinery takes the geyser's place; the geyser does not die.
            g.alive = false;
            // Only the first matching geyser is taken over.
            break;
        }
    }
}

void World::progress_production(std::size_t index) {
    {
        const SimUnit& u = units[index];
        if (!u.alive || !u.completed || u.lifted) return;
        // Without power the timer stands still and the queue does not start; the work resumes
        // where it stopped.
        if (tech::needs_power(u.unit_type) && !psi_powered(index)) return;
        if (u.order.is<Order::Idle>() && !u.production_queue.empty()) start_next_production(index);
    }
    // An item started just above loses its first step here: a build time of 300 leaves this call
    // at 299.
    if (units[index].work_timer > 0 && step_build_timer(index)) return;

    SimUnit& u = units[index];
    if (const auto* up = u.order.get<Order::Upgrade>()) {
        if (u.owner < players.size() && up->upgrade_id < UPGRADE_COUNT) {
            // Must come before the order is set to Idle, which destroys the payload that up points
            // to.
            players[u.owner].upgrade_levels[up->upgrade_id] = up->level;
        }
        u.order = Order::Idle{};
        // A new level can change the maximum energy, so it is worked out again for all units.
        for (SimUnit& v : units) {
            v.max_energy =
                v.owner < players.size()
                    ? unit_max_energy_fixed(game_data->units, v.unit_type, players[v.owner].upgrade_levels)
                    : ENERGY_MAX_DEFAULT;
            // Energy above the new maximum is cut down to it, and a negative maximum counts as
            // zero. Lower energy is left alone.
            if (v.energy_fixed() > v.max_energy) {
                const std::int32_t m = std::max(v.max_energy, 0);
                v.energy = m / 256;
                v.energy_fraction = m % 256;
            }
        }
    } else if (const auto* r = u.order.get<Order::Research>()) {
        if (u.owner < players.size() && r->tech_id < TECH_COUNT) {
            players[u.owner].researched[r->tech_id] = 1;
        }
        u.order = Order::Idle{};
    } else if (const auto* t = u.order.get<Order::Train>()) {
        // Copied out because t points into the unit list, which spawning may move.
        const std::uint16_t trained = t->unit_type;
        // This item becomes a flag on its silo instead of a unit on the map.
        if (trained == NUCLEAR_MISSILE && u.unit_type == NUCLEAR_SILO) {
            u.has_nuke = true;
            u.order = Order::Idle{};
            start_next_production(index);
            return;
        }
        const UnitType& type = game_data->units[u.unit_type];
        const std::int64_t r = std::max<std::int64_t>(static_cast<std::int16_t>(type.extent_right), 0);
        const std::int64_t d = std::max<std::int64_t>(static_cast<std::int16_t>(type.extent_down), 0);
        // Half the extent plus 8 pixels from the centre, in 1/256 pixel: x at 100 pixels with an
        // extent of 48 gives (25600 + 6144 + 2048) / 256 = 132.
        const auto nx = static_cast<std::int32_t>((std::int64_t{u.x} + r * 128 + 2048) / 256);
        const auto ny = static_cast<std::int32_t>((std::int64_t{u.y} + d * 128 + 2048) / 256);
        const std::uint8_t owner = u.owner;
        const std::optional<Point> rally = u.rally;
        // Spawning grows the unit list: no references into it are held across the call.
        if (const auto made = spawn_px(owner, trained, nx, ny)) {
            SimUnit& n = units[*made];
            if (n.max_energy > 0) {
                // New units start with a quarter of their maximum, split into whole points and
                // 1/256 parts: 64000 gives 62 and 128, which is 62.5 of 250.
                n.energy = n.max_energy / 1024;
                n.energy_fraction = (n.max_energy / 4) % 256;
            }
            if (rally) n.order = Order::Move{*rally};
        }
        // Runs whether or not a unit appeared, so the producer goes on to its next item either
        // way.
        units[index].order = Order::Idle{};
        start_next_production(index);
    }
}

}  // namespace vornakel::sim

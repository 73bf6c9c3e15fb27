// Workers putting up buildings, the veveda worker's construction, add-ons, and undoing both.
#include <algorithm>

#include "core/det_math.hpp"
#include "core/isqrt.hpp"
#include "core/result.hpp"
#include "sim/production.hpp"
#include "sim/workers.hpp"
#include "tech.hpp"

namespace vornakel::sim {

namespace {

constexpr std::uint16_t VEVEDA_WORKER = 7;
constexpr std::uint16_t VARE_WORKER = 41;
constexpr std::uint16_t GEYSER_TYPE = 188;
constexpr std::uint8_t CONSTRUCTING_RETAIL_ORDER = 33;
constexpr std::int64_t BUILD_REACH = 16384;       // 64 px, 1/256 px
// Half of BUILD_REACH, so the place the walk aims for lies well inside the distance at which
// order_build stops walking and starts building.
constexpr std::int32_t BUILD_ARRIVAL = 8192;
constexpr std::int64_t CONSTRUCT_REACH = 24576;   // 96 px
constexpr std::int32_t CONSTRUCT_ARRIVAL = 2048;
constexpr std::int64_t EDGE_TOLERANCE = 1536;     // 6 px
constexpr std::int32_t EDGE_ARRIVAL = 1024;
// order_construct divides the tick by this, so a worker keeps one spot at the edge for 48 ticks
// before a new one is drawn.
constexpr std::uint64_t EDGE_REFRESH_TICKS = 48;
constexpr std::int64_t GAS_OVER_GEYSER = 16384;

// order_build ends the order for these types before the worker takes a step.
bool never_built_by_worker(std::uint16_t t) {
    switch (t) {
        case 107: case 108: case 115: case 117: case 118: case 120:
        case 132: case 133: case 137: case 144: case 146: return true;
        default: return false;
    }
}
bool vare_building(std::uint16_t t) { return t >= 130 && t <= 150; }
bool vedadod_building(std::uint16_t t) { return t >= 154 && t <= 172; }

void clear_path(SimUnit& u) {
    u.waypoints.clear();
    u.path_goal.reset();
}

}  // namespace

// For most types the search is run at the wanted point and must answer with that same point; a
// different one means that the site is taken.
bool World::build_site_still_free(std::uint8_t player, std::uint16_t unit_type, std::int32_t x,
                                  std::int32_t y) {
    if (!is_gas_building(unit_type)) {
        return build_spot_search(player, unit_type, x, y, 1) == Point{x, y};
    }
    // A gas building needs a geyser right there that no gas building covers yet.
    const bool geyser = std::ranges::any_of(units, [&](const SimUnit& g) {
        return g.alive && g.unit_type == GEYSER_TYPE && fixed_to_px(g.x) == x && fixed_to_px(g.y) == y;
    });
    // Both axes must be less than 64 px apart: a gas building 16383 units off covers the geyser,
    // one 16384 units off does not.
    const bool covered = std::ranges::any_of(units, [&](const SimUnit& b) {
        if (!b.alive || !is_gas_building(b.unit_type)) return false;
        const std::int64_t dx = std::int64_t{b.x} - px_to_fixed(x);
        const std::int64_t dy = std::int64_t{b.y} - px_to_fixed(y);
        return dx > -GAS_OVER_GEYSER && dx < GAS_OVER_GEYSER && dy > -GAS_OVER_GEYSER &&
               dy < GAS_OVER_GEYSER;
    });
    return geyser && !covered;
}

// Runs from the top on each call. While the worker is too far away it only moves and leaves the
// order in place, so lost power or creep ends the walk early. Nothing is reserved on the way:
// site, requirements and money are tested on arrival, and the cost is taken only once the building
// exists.
void World::order_build(std::size_t index, std::uint16_t unit_type, std::int32_t x,
                        std::int32_t y) {
    const UnitType* t = unit_type_record(unit_type);
    const std::uint8_t owner = units[index].owner;
    if (!t || never_built_by_worker(unit_type) || owner >= players.size()) {
        order_done(index);
        return;
    }
    // All but types 154 and 156 need power at the site itself, not where the worker stands.
    if (vedadod_building(unit_type) && unit_type != 154 && unit_type != 156 &&
        !powered_at(owner, x, y)) {
        order_done(index);
        return;
    }
    if (vare_building(unit_type) && unit_type != 131 && unit_type != 149) {
        // The creep grid is read directly below, so a pending rebuild has to happen first.
        rebuild_creep();
        // The sign is tested before dividing because division rounds towards zero: x = -5 would
        // give column 0 and pass as on the map. On a map 128 tiles wide, x = 100 and y = 70 give
        // tile 2 * 128 + 3 = 259.
        const bool on_map = x >= 0 && y >= 0 && x / 32 < static_cast<std::int64_t>(terrain.width) &&
                            y / 32 < static_cast<std::int64_t>(terrain.height);
        const std::size_t tile = on_map ? static_cast<std::size_t>(y / 32) * terrain.width +
                                              static_cast<std::size_t>(x / 32)
                                        : 0;
        if (!on_map || tile >= creep.size() || creep[tile] == 0) {
            order_done(index);
            return;
        }
    }
    {
        const SimUnit& w = units[index];
        const std::int64_t dx = std::int64_t{px_to_fixed(x)} - w.x;
        const std::int64_t dy = std::int64_t{px_to_fixed(y)} - w.y;
        if (distance(dx, dy) > BUILD_REACH) {
            move_towards(index, x, y, BUILD_ARRIVAL);
            return;
        }
    }
    // Something may have been put on the site while the worker walked there.
    if (!build_site_still_free(owner, unit_type, x, y) || !has_requirements(owner, unit_type)) {
        order_done(index);
        return;
    }
    Player& p = players[owner];
    if (p.minerals < t->mineral_cost || p.gas < t->gas_cost) {
        order_done(index);
        return;
    }
    // Spawning comes before charging, so a failed spawn costs the player nothing.
    const auto spawned = spawn_px(owner, unit_type, x, y);
    if (!spawned) {
        order_done(index);
        return;
    }
    const Cost cost{t->mineral_cost, t->gas_cost};
    charge(p, cost);
    SimUnit& b = units[*spawned];
    // From here the new unit is marked as unfinished, with its whole build time still to run.
    b.completed = false;
    b.morph_reverted = false;
    b.work_timer = t->build_time;
    b.work_time_total = t->build_time;
    // Construction starts at a tenth of the hit points, but at least 1: 400 gives 40, while 5 / 10
    // would round to 0.
    b.hp = std::max(1, t->hit_points / 10);
    b.work_charge = cost;  // what a cancel refunds from
    const std::uint32_t building_id = b.id;

    // The worker is looked up again by index, since spawn_px may add to units and a reference
    // taken earlier might no longer hold.
    SimUnit& w = units[index];
    // A vare worker is used up by its building. A veveda worker stays, tied to the site in both
    // directions: the building holds its id and its order holds the building's. In the remaining
    // cases the worker is released and no builder is set.
    if (vare_building(unit_type) && w.unit_type == VARE_WORKER) {
        kill_unit(index);
    } else if (w.unit_type == VEVEDA_WORKER && !vedadod_building(unit_type)) {
        units[*spawned].builder = w.id;
        w.order = Order::Construct{building_id};
        w.retail_order = CONSTRUCTING_RETAIL_ORDER;
    } else {
        order_done(index);
    }
}

// Keeps the worker at the building's edge and names it as the builder; the work timer is not
// touched here. The order ends when the building is gone, dead or completed.
void World::order_construct(std::size_t index, std::uint32_t building) {
    const auto bi = index_of(building);
    if (!bi) {
        order_done(index);
        return;
    }
    const std::size_t b = *bi;
    if (!units[b].alive || units[b].completed) {
        // Cleared only if it still names this worker, so that another worker's claim survives.
        // Zero means no builder.
        if (units[b].builder == units[index].id) units[b].builder = 0;
        order_done(index);
        return;
    }
    const UnitType* t = unit_type_record(units[b].unit_type);
    // The extents are stored unsigned but read as signed, so 65535 counts as -1. The minimum of 8
    // then keeps the remainders below from dividing by zero.
    const auto ext = [](std::uint16_t v) { return std::int64_t{static_cast<std::int16_t>(v)}; };
    const std::int64_t e = t ? std::max({ext(t->extent_left), ext(t->extent_right), std::int64_t{8}}) : 8;
    const std::int64_t f = t ? std::max({ext(t->extent_up), ext(t->extent_down), std::int64_t{8}}) : 8;
    const auto slot = static_cast<std::uint32_t>(tick / EDGE_REFRESH_TICKS);
    // The spot is computed from the time slot and the unit id alone, so the same state gives the
    // same spot; unsigned wraparound is harmless here. Slot 0 with id 1 gives d = 40503, thus side
    // 0 and along = 13501. With f = 32, 13501 % 64 - 32 = 29: the left edge, 29 px below the
    // centre.
    const std::uint32_t d = (slot * 489905u + units[index].id * 40503u) & 0xFFFFFu;
    const std::int64_t along = d / 3;
    std::int64_t ox = 0, oy = 0;
    // The left, right and bottom edges are used, not the top one. Offsets along a side run from -f
    // to f - 1, or from -e to e - 1.
    switch (d % 3) {
        case 0: ox = -e; oy = along % (2 * f) - f; break;
        case 1: ox = e; oy = along % (2 * f) - f; break;
        default: ox = along % (2 * e) - e; oy = f; break;
    }
    const std::int64_t bx = fixed_to_px(units[b].x), by = fixed_to_px(units[b].y);
    // The limits are whole pixels that still fit in 32 bits after being multiplied by 256.
    const auto sx = static_cast<std::int32_t>(std::clamp<std::int64_t>(bx + ox, INT32_MIN / 256, INT32_MAX / 256));
    const auto sy = static_cast<std::int32_t>(std::clamp<std::int64_t>(by + oy, INT32_MIN / 256, INT32_MAX / 256));

    const SimUnit& w = units[index];
    // This first distance is to the building's centre; until it is met, the worker does not claim
    // the building.
    if (distance(std::int64_t{units[b].x} - w.x, std::int64_t{units[b].y} - w.y) > CONSTRUCT_REACH) {
        move_towards(index, sx, sy, CONSTRUCT_ARRIVAL);
        return;
    }
    units[b].builder = w.id;
    // The second distance is to the chosen spot. When a new slot moves the spot, this sends the
    // worker round to it while it remains the builder.
    if (distance(std::int64_t{px_to_fixed(sx)} - w.x, std::int64_t{px_to_fixed(sy)} - w.y) >
        EDGE_TOLERANCE) {
        move_towards(index, sx, sy, EDGE_ARRIVAL);
        return;
    }
    SimUnit& m = units[index];
    // Drops what is left of the walk, so the worker stands still and turns to the building.
    clear_path(m);
    const std::int64_t dx = std::int64_t{units[b].x} - m.x, dy = std::int64_t{units[b].y} - m.y;
    // A zero offset has no direction, so the old facing is kept.
    if (dx != 0 || dy != 0) m.facing = facing_from_delta(static_cast<float>(dx), static_cast<float>(dy));
}

// Places the add-on relative to the top left corner of the parent's placement box, with signed
// offsets. A parent at x = 200 that is 128 wide, with addon_x = 128, gives left = 200 - 64 + 128 =
// 264. If either type has no record, the default box is returned.
World::AddonBox World::addon_box(std::size_t building, std::uint16_t addon_type) const {
    const SimUnit& p = unit_at(building);
    const UnitType* pt = unit_type_record(p.unit_type);
    const UnitType* at = unit_type_record(addon_type);
    AddonBox box;
    if (!pt || !at) return box;
    const std::int64_t left = std::int64_t{fixed_to_px(p.x)} - pt->placement_width / 2 +
                              static_cast<std::int16_t>(at->addon_x);
    const std::int64_t top = std::int64_t{fixed_to_px(p.y)} - pt->placement_height / 2 +
                             static_cast<std::int16_t>(at->addon_y);
    box.left = static_cast<std::int32_t>(left);
    box.top = static_cast<std::int32_t>(top);
    box.width = at->placement_width;
    box.height = at->placement_height;
    return box;
}

// All tests come before the first change, so an error leaves money and parent untouched. Their
// order decides which error is reported when several apply.
std::expected<void, SimError> World::build_addon(std::uint32_t building, std::uint16_t addon_type) {
    const auto bi = index_of(building);
    if (!bi) return std::unexpected(SimError::BadUnit);
    const SimUnit& p = units[*bi];
    if (!p.alive || !p.completed || p.lifted) return std::unexpected(SimError::MissingRequirements);
    const auto parent = tech::addon_parent(addon_type);
    if (!parent || *parent != p.unit_type) return std::unexpected(SimError::InvalidTarget);
    if (p.addon) return std::unexpected(SimError::ProducerBusy);
    // Copied out so that p is not needed after spawn_px, which may move the units.
    const std::uint8_t owner = p.owner;
    if (owner >= players.size() || !has_requirements(owner, addon_type)) {
        return std::unexpected(SimError::MissingRequirements);
    }
    const UnitType stats = unit_stats(addon_type);
    if (players[owner].minerals < stats.mineral_cost) return std::unexpected(SimError::NotEnoughMinerals);
    if (players[owner].gas < stats.gas_cost) return std::unexpected(SimError::NotEnoughGas);
    const AddonBox box = addon_box(*bi, addon_type);
    // Added in 64 bits, so the comparison with INT32_MAX happens before the values are narrowed.
    const std::int64_t right = std::int64_t{box.left} + box.width;
    const std::int64_t bottom = std::int64_t{box.top} + box.height;
    if (right > INT32_MAX || bottom > INT32_MAX ||
        !terrain.footprint_buildable(box.left, box.top, static_cast<std::int32_t>(right),
                                     static_cast<std::int32_t>(bottom))) {
        return std::unexpected(SimError::InvalidTarget);
    }
    // spawn_px takes the centre, hence half the size is added to the corner.
    const auto spawned = spawn_px(owner, addon_type, box.left + box.width / 2, box.top + box.height / 2);
    if (!spawned) return std::unexpected(SimError::BadUnit);
    const Cost cost{stats.mineral_cost, stats.gas_cost};
    charge(players[owner], cost);
    SimUnit& a = units[*spawned];
    a.completed = false;
    a.morph_reverted = false;
    a.work_timer = stats.build_time;
    a.work_time_total = stats.build_time;
    a.hp = std::max(1, stats.hit_points / 10);
    a.work_charge = cost;  // the map's cost, which may lie below the table's
    a.addon_attached = true;
    // This link makes a second build_addon on the same parent fail with ProducerBusy.
    units[*bi].addon = a.id;
    record(RecAct::Addon{building, addon_type});
    return {};
}

// Does the cancelling without a record, so that cancel_addon can use it and still log a single
// action.
std::expected<void, SimError> World::cancel_construction_unrecorded(std::uint32_t building) {
    const auto bi = index_of(building);
    if (!bi) return std::unexpected(SimError::BadUnit);
    const SimUnit& b = units[*bi];
    const UnitType* t = unit_type_record(b.unit_type);
    if (!b.alive || b.completed || b.morph_target || !t || (t->flags & unit_flags::BUILDING) == 0) {
        return std::unexpected(SimError::Unsupported);
    }
    // Three quarters of what was paid for it, which a map's costs may have made less than the
    // tables say: a cancel must never pay out more than the building took.
    if (b.owner < players.size()) refund(players[b.owner], three_quarters(b.work_charge));
    SimUnit& m = units[*bi];
    // Emptied once refunded, so the same charge cannot be paid out again.
    m.work_charge = {};
    m.alive = false;
    m.order = Order::Die{};
    if (m.builder != 0) {
        if (SimUnit* w = unit(m.builder)) {
            // The builder may have received another order since; it is set idle only if it is
            // still constructing this very building.
            const auto* c = w->order.get<Order::Construct>();
            if (c && c->building == building) {
                w->order = Order::Idle{};
                w->retail_order = 0;
            }
        }
    }
    const SimUnit& gone = units[*bi];
    // order_build used up the vare worker, so one is put back at the site. The cancel succeeds
    // even if that spawn fails.
    if (vare_building(gone.unit_type)) {
        (void)spawn_px(gone.owner, VARE_WORKER, fixed_to_px(gone.x), fixed_to_px(gone.y));
    }
    return {};
}

std::expected<void, SimError> World::cancel_construction(std::uint32_t building) {
    VK_TRY(cancel_construction_unrecorded(building));
    record(RecAct::CancelBuild{building});
    return {};
}

// Takes the parent's id, not the add-on's. The link is reset only after the cancel has worked, so
// a finished add-on stays attached.
std::expected<void, SimError> World::cancel_addon_unrecorded(std::uint32_t building) {
    const auto bi = index_of(building);
    if (!bi) return std::unexpected(SimError::BadUnit);
    if (!units[*bi].addon) return std::unexpected(SimError::InvalidTarget);
    VK_TRY(cancel_construction_unrecorded(*units[*bi].addon));
    units[*bi].addon.reset();
    return {};
}

std::expected<void, SimError> World::cancel_addon(std::uint32_t building) {
    VK_TRY(cancel_addon_unrecorded(building));
    // Logs the parent's id, which is what replaying cancel_addon needs.
    record(RecAct::CancelAddon{building});
    return {};
}

}  // namespace vornakel::sim

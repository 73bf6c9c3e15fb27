#include "sim/workers.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <limits>
#include <span>
#include <vector>

#include "core/det_math.hpp"
#include "core/isqrt.hpp"
#include "core/saturating.hpp"
#include "handlers.hpp"

namespace vornakel::sim {

namespace {

constexpr std::int32_t TRIP_AMOUNT = 8;
constexpr std::uint16_t MINERAL_TICKS = 93;
constexpr std::uint16_t GAS_TICKS = 37;
constexpr std::int32_t WORK_GAP_PX = 4;
constexpr std::int64_t MINERAL_SEARCH = 65536;  // 256 px on each axis, 1/256 px
constexpr std::int64_t GAS_OVER_GEYSER = 16384;  // 64 px on each axis, 1/256 px
constexpr std::int64_t REPAIR_REACH = 12288;     // 48 px, 1/256 px
constexpr std::int32_t GATHER_ARRIVAL = 1024;
constexpr std::int32_t REPAIR_ARRIVAL = 8192;
constexpr std::uint16_t GEYSER_TYPE = 188;

bool is_gas_type(std::uint16_t t) { return is_gas_building(t) || t == GEYSER_TYPE; }

void set_order(SimUnit& u, Order o) {
    u.retail_order = handlers::retail_order_id(o);
    u.order = std::move(o);
}

void clear_path(SimUnit& u) {
    u.waypoints.clear();
    u.path_goal.reset();
}

// Turns the unit along (dx, dy); a zero delta leaves the facing.
void face(SimUnit& u, std::int64_t dx, std::int64_t dy) {
    if (dx == 0 && dy == 0) return;
    u.facing = facing_from_delta(static_cast<float>(dx), static_cast<float>(dy));
}

// The candidates of one World's order phase: the mineral fields and town halls by type when the
// phase began (every search checks the type again; units added since are looked at one by
// one) and the units whose mining timer was running then or was started since. Working memory
// of this thread only.
struct GatherScratch {
    const World* world = nullptr;  // the World whose phase is on; none outside a phase
    std::vector<std::uint32_t> fields;  // ascending unit index, below `typed_count`
    // Each field's position when the phase began: nothing moves a mineral field in the order
    // phase, so the search box is tried on these before a field's own record is read.
    std::vector<std::int32_t> field_x, field_y;
    std::vector<std::uint32_t> depots;  // ascending unit index, below `typed_count`
    std::vector<std::uint32_t> miners;  // any order, may repeat
    std::size_t typed_count = 0;
};

thread_local GatherScratch gather_scratch;

// Unit indices to look at: those of a list, then every index from `tail` on. The list and
// tail of a full scan: none and 0.
struct Candidates {
    const std::vector<std::uint32_t>* list = nullptr;
    std::size_t tail = 0;
    // The positions of the list's units, when known: then each_in_box skips those outside.
    const std::vector<std::int32_t>* xs = nullptr;
    const std::vector<std::int32_t>* ys = nullptr;

    // As each, leaving out listed units whose known position lies more than `reach` from
    // (x, y) on either axis; f still decides on the others.
    template <class F>
    void each_in_box(std::size_t n, std::int32_t x, std::int32_t y, std::int64_t reach, F f) const {
        if (!list || !xs || !ys) return each(n, f);
        // A branch-free filter over blocks of the list on wrapping 32-bit offsets (every
        // position in the box passes it; a rare false hit from the far ends of the range fails
        // the exact test after), then the exact test on the few that pass.
        assert(reach >= 0 && reach < (std::int64_t{1} << 30));
        const auto span = static_cast<std::uint32_t>(2 * reach);
        const std::uint32_t bias_x = static_cast<std::uint32_t>(reach) - static_cast<std::uint32_t>(x);
        const std::uint32_t bias_y = static_cast<std::uint32_t>(reach) - static_cast<std::uint32_t>(y);
        const std::size_t count = std::min({list->size(), xs->size(), ys->size()});
        constexpr std::size_t BLOCK = 64;
        std::array<std::uint8_t, BLOCK> near{};
        for (std::size_t base = 0; base < count; base += BLOCK) {
            const std::size_t len = std::min(BLOCK, count - base);
            for (std::size_t k = 0; k < len; ++k) {
                const std::uint32_t ux = static_cast<std::uint32_t>((*xs)[base + k]) + bias_x;
                const std::uint32_t uy = static_cast<std::uint32_t>((*ys)[base + k]) + bias_y;
                near[k] = static_cast<std::uint8_t>((ux <= span) & (uy <= span));
            }
            for (std::size_t k = 0; k < len; ++k) {
                if (near[k] == 0) [[likely]] continue;
                const std::int64_t dx = std::int64_t{(*xs)[base + k]} - x, dy = std::int64_t{(*ys)[base + k]} - y;
                if (dx < -reach || dx > reach || dy < -reach || dy > reach) continue;
                const std::uint32_t i = (*list)[base + k];
                if (i < n && f(std::size_t{i})) return;
            }
        }
        for (std::size_t i = tail; i < n; ++i) {
            if (f(i)) return;
        }
    }

    // Calls f(i) for each candidate below n until f returns true.
    template <class F>
    void each(std::size_t n, F f) const {
        if (list) {
            for (const std::uint32_t i : *list) {
                if (i < n && f(std::size_t{i})) return;
            }
        }
        for (std::size_t i = tail; i < n; ++i) {
            if (f(i)) return;
        }
    }
};

constexpr Candidates EVERY_UNIT{};

// Whether a unit other than `worker` is mining `resource` now.
bool mined_by_other(std::span<const SimUnit> units, std::size_t worker, std::uint32_t resource,
                    const Candidates& miners) {
    bool found = false;
    miners.each(units.size(), [&](std::size_t k) {
        if (k == worker) return false;
        const SimUnit& o = units[k];
        const auto* g = o.order.get<Order::Gather>();
        found = o.alive && o.gather_timer != 0 && g && g->resource == resource;
        return found;
    });
    return found;
}

struct FieldInReach {
    std::size_t index;
    std::uint32_t id;  // read once: every miner is compared with every field
    std::int64_t d;
    bool taken;
};

thread_local std::vector<FieldInReach> fields_in_reach;

// The ids of the fields in reach, four to a lane (a box mostly holds a few), so that a miner is
// compared with a whole lane without a branch per field. A lane's places past the last field
// start out taken.
constexpr std::size_t LANE = 4;
constexpr std::uint32_t LANE_TAKEN = (1u << LANE) - 1;
struct FieldLane {
    std::array<std::uint32_t, LANE> ids{};
    std::uint32_t taken = LANE_TAKEN;  // not a byte, which the compiler takes to alias anything
};

thread_local std::vector<FieldLane> field_lanes;

// Bit k set when place k of the lane holds `id`.
std::uint32_t lane_matches(const FieldLane& lane, std::uint32_t id) {
    std::uint32_t m = 0;
    for (unsigned k = 0; k < LANE; ++k) m |= static_cast<std::uint32_t>(lane.ids[k] == id) << k;
    return m;
}

// The nearest alive mineral field with something left within the search box of the worker,
// by (dx / 256)^2 + (dy / 256)^2; `free_only` skips fields another worker is mining. `fields`
// holds every mineral field, ascending, and `miners` every unit whose mining timer runs.
std::optional<std::size_t> mineral_near(std::span<const SimUnit> units, std::size_t worker,
                                        std::optional<std::size_t> excluded, bool free_only,
                                        const Candidates& field_list = EVERY_UNIT,
                                        const Candidates& miners = EVERY_UNIT) {
    const SimUnit& w = units[worker];
    // The fields in the box first, in list order; then one look at every miner marks the fields
    // another worker is mining, rather than one look at every unit per field. The list's room
    // is kept from search to search.
    std::vector<FieldInReach>& fields = fields_in_reach;
    fields.clear();
    field_list.each_in_box(units.size(), w.x, w.y, MINERAL_SEARCH, [&](std::size_t i) {
        const SimUnit& c = units[i];
        if (excluded && i == *excluded) return false;
        if (!c.alive || !is_mineral_field(c.unit_type) || c.resource_amount <= 0) return false;
        const std::int64_t dx = std::int64_t{c.x} - w.x;
        const std::int64_t dy = std::int64_t{c.y} - w.y;
        if (dx < -MINERAL_SEARCH || dx > MINERAL_SEARCH || dy < -MINERAL_SEARCH ||
            dy > MINERAL_SEARCH) {
            return false;
        }
        fields.push_back({i, c.id, (dx / 256) * (dx / 256) + (dy / 256) * (dy / 256), false});
        return false;
    });
    if (free_only && !fields.empty()) {
        field_lanes.assign((fields.size() + LANE - 1) / LANE, FieldLane{});
        const std::span<FieldLane> lanes(field_lanes);
        for (std::size_t f = 0; f < fields.size(); ++f) {
            lanes[f / LANE].ids[f % LANE] = fields[f].id;
            lanes[f / LANE].taken &= ~(1u << (f % LANE));
        }
        // Once every field in the box is taken there is no answer, whatever the other miners do.
        miners.each(units.size(), [&](std::size_t k) {
            if (k == worker) return false;
            const SimUnit& o = units[k];
            if (!o.alive || o.gather_timer == 0) return false;
            const auto* g = o.order.get<Order::Gather>();
            if (!g) return false;
            bool all_taken = true;
            for (FieldLane& lane : lanes) {
                lane.taken |= lane_matches(lane, g->resource);
                all_taken &= lane.taken == LANE_TAKEN;
            }
            return all_taken;
        });
        for (std::size_t f = 0; f < fields.size(); ++f) {
            fields[f].taken = (lanes[f / LANE].taken >> (f % LANE) & 1) != 0;
        }
    }
    std::optional<std::size_t> best;
    std::int64_t best_d = 0;
    for (const FieldInReach& f : fields) {
        if (f.taken) continue;
        if (!best || f.d < best_d) {
            best = f.index;
            best_d = f.d;
        }
    }
    return best;
}

std::optional<std::size_t> depot_near(std::span<const SimUnit> units, std::size_t index,
                                      const Candidates& depots) {
    if (index >= units.size()) return std::nullopt;
    const SimUnit& w = units[index];
    std::optional<std::size_t> best;
    std::int64_t best_d = 0;
    depots.each(units.size(), [&](std::size_t i) {
        const SimUnit& d = units[i];
        if (!d.alive || d.owner != w.owner || !d.completed || !is_town_hall(d.unit_type)) {
            return false;
        }
        const std::int64_t dx = std::int64_t{d.x} - w.x;
        const std::int64_t dy = std::int64_t{d.y} - w.y;
        const std::int64_t dist = dx * dx + dy * dy;
        if (!best || dist < best_d) {
            best = i;
            best_d = dist;
        }
        return false;
    });
    return best;
}

// The lists of the order phase, or every unit outside it.
Candidates fields_of(const World& w) {
    const GatherScratch& g = gather_scratch;
    if (g.world != &w) return EVERY_UNIT;
    return {&g.fields, g.typed_count, &g.field_x, &g.field_y};
}

Candidates depots_of(const World& w) {
    const GatherScratch& g = gather_scratch;
    if (g.world != &w) return EVERY_UNIT;
    return {&g.depots, g.typed_count};
}

Candidates miners_of(const World& w) {
    const GatherScratch& g = gather_scratch;
    if (g.world != &w) return EVERY_UNIT;
    // Units added during the phase start with no mining timer: any that starts one is listed.
    return {&g.miners, w.units.size()};
}

// The searches of the order phase, checked against the scans of every unit in the checking
// builds, so that a change of type or timer that bypassed the lists shows.
std::optional<std::size_t> mineral_near_in(World& w, std::size_t worker, std::optional<std::size_t> excluded,
                                           bool free_only) {
    const auto found = mineral_near(w.units, worker, excluded, free_only, fields_of(w), miners_of(w));
    assert(found == mineral_near(w.units, worker, excluded, free_only));
    return found;
}

std::optional<std::size_t> depot_near_in(World& w, std::size_t index) {
    const auto found = depot_near(w.units, index, depots_of(w));
    assert(found == depot_near(w.units, index, EVERY_UNIT));
    return found;
}

}  // namespace

std::optional<std::size_t> World::nearest_depot(std::span<const SimUnit> units, std::size_t index) {
    return depot_near(units, index, EVERY_UNIT);
}

GatherPhase::GatherPhase(World& w) {
    GatherScratch& g = gather_scratch;
    g.fields.clear();
    g.field_x.clear();
    g.field_y.clear();
    g.depots.clear();
    g.miners.clear();
    // A unit's type decides its place in the lists only in the order phase's own changes: no
    // order makes a unit a mineral field, and a town hall becomes a depot only when completed
    // in the unit phase.
    if (const KindLists* k = w.step_kinds()) {
        // The step's lists: no timer starts between their making and the order phase.
        for (const std::uint32_t i : k->fields) {
            g.fields.push_back(i);
            g.field_x.push_back(w.units[i].x);
            g.field_y.push_back(w.units[i].y);
        }
        g.depots = k->halls;
        g.miners = k->miners;
#ifndef NDEBUG
        for (std::size_t i = 0; i < w.units.size(); ++i) {
            assert(w.units[i].gather_timer == 0 || std::binary_search(g.miners.begin(), g.miners.end(), i));
        }
#endif
        g.typed_count = w.units.size();
        g.world = &w;
        return;
    }
    for (std::size_t i = 0; i < w.units.size(); ++i) {
        const SimUnit& u = w.units[i];
        if (is_mineral_field(u.unit_type)) {
            g.fields.push_back(static_cast<std::uint32_t>(i));
            g.field_x.push_back(u.x);
            g.field_y.push_back(u.y);
        }
        if (is_town_hall(u.unit_type)) g.depots.push_back(static_cast<std::uint32_t>(i));
        if (u.gather_timer != 0) g.miners.push_back(static_cast<std::uint32_t>(i));
    }
    g.typed_count = w.units.size();
    g.world = &w;
}

GatherPhase::~GatherPhase() { gather_scratch.world = nullptr; }

std::optional<std::uint32_t> World::free_mineral_near(std::span<const SimUnit> units,
                                                      std::size_t worker,
                                                      std::optional<std::size_t> excluded) {
    if (worker >= units.size()) return std::nullopt;
    const auto i = mineral_near(units, worker, excluded, true);
    if (!i) return std::nullopt;
    return units[*i].id;
}

void World::place_at_gas_exit(std::size_t worker, std::size_t building) {
    if (worker >= units.size() || building >= units.size()) return;
    const auto depot = depot_near_in(*this, worker);
    if (!depot) return;
    const SimUnit& b = units[building];
    const SimUnit& d = units[*depot];
    const std::int64_t gx = fixed_to_px(b.x), gy = fixed_to_px(b.y);
    const std::int64_t dx = std::int64_t{fixed_to_px(d.x)} - gx;
    const std::int64_t dy = std::int64_t{fixed_to_px(d.y)} - gy;
    if (dx == 0 && dy == 0) return;
    const UnitType* bt = unit_type_record(b.unit_type);
    const UnitType* wt = unit_type_record(units[worker].unit_type);
    const auto ext = [](const UnitType* t, std::uint16_t UnitType::*f) -> std::int64_t {
        return t ? static_cast<std::int16_t>(t->*f) : 0;
    };
    const std::int64_t hx = (dx < 0 ? ext(bt, &UnitType::extent_left) + ext(wt, &UnitType::extent_right)
                                     : ext(bt, &UnitType::extent_right) + ext(wt, &UnitType::extent_left)) +
                            1;
    const std::int64_t hy = (dy < 0 ? ext(bt, &UnitType::extent_up) + ext(wt, &UnitType::extent_down)
                                     : ext(bt, &UnitType::extent_down) + ext(wt, &UnitType::extent_up)) +
                            1;
    const std::int64_t adx = dx < 0 ? -dx : dx;
    const std::int64_t ady = dy < 0 ? -dy : dy;
    std::int64_t ox = 0, oy = 0;
    if (hx * ady <= hy * adx) {
        ox = dx < 0 ? -hx : hx;
        oy = dy * hx / adx;
    } else {
        ox = dx * hy / ady;
        oy = dy < 0 ? -hy : hy;
    }
    const std::int64_t ex = gx + ox, ey = gy + oy;
    SimUnit& w = units[worker];
    if (ex >= 0 && ey >= 0 && ex / 8 < terrain.cell_width && ey / 8 < terrain.cell_height) {
        const std::size_t cell = static_cast<std::size_t>(ey / 8) * terrain.cell_width +
                                 static_cast<std::size_t>(ex / 8);
        if (cell < terrain.walkable.size() && terrain.walkable[cell] != 0) {
            w.x = px_to_fixed(static_cast<std::int32_t>(ex));
            w.y = px_to_fixed(static_cast<std::int32_t>(ey));
            clear_path(w);
            moved(worker);
        }
    }
    face(w, dx, dy);
}

void World::order_gather(std::size_t index, std::uint32_t resource) {
    const auto ri = index_of(resource);
    if (!ri) {
        order_done(index);
        return;
    }
    const std::size_t r = *ri;
    // A geyser is mined through the gas building on it. A completed gas building takes the
    // geyser's place, so the geyser is gone by the time there is anything to mine: look for
    // the building first, whatever became of the geyser.
    if (units[r].unit_type == GEYSER_TYPE) {
        for (const SimUnit& b : units) {
            if (!b.alive || !b.completed || !is_gas_building(b.unit_type)) continue;
            const std::int64_t dx = std::int64_t{b.x} - units[r].x;
            const std::int64_t dy = std::int64_t{b.y} - units[r].y;
            if (dx <= -GAS_OVER_GEYSER || dx >= GAS_OVER_GEYSER || dy <= -GAS_OVER_GEYSER ||
                dy >= GAS_OVER_GEYSER) {
                continue;
            }
            // Not a player's act, so nothing is recorded: a replay makes the same switch
            // itself. The unit is alive (dispatch runs live units only), so this cannot fail.
            (void)issue_unrecorded(units[index].id, Order::Gather{b.id});
            return;
        }
    }
    if (!units[r].alive || units[r].resource_amount <= 0) {
        if (!is_gas_type(units[r].unit_type)) {
            if (auto next = mineral_near_in(*this, index, r, false)) {
                const std::uint32_t id = units[*next].id;
                set_order(units[index], Order::Gather{id});
                units[index].last_resource = id;
                return;
            }
        }
        units[index].last_resource.reset();
        order_done(index);
        return;
    }
    if (units[r].unit_type == GEYSER_TYPE) {
        order_done(index);
        return;
    }

    const bool gas = is_gas_building(units[r].unit_type);
    SimUnit& w = units[index];
    if (w.gather_timer == 0 && box_gap_px(index, r) > WORK_GAP_PX) {
        move_towards(index, fixed_to_px(units[r].x), fixed_to_px(units[r].y), GATHER_ARRIVAL);
        return;
    }
    if (w.gather_timer == 1) {
        w.gather_timer = 0;
        SimUnit& res = units[r];
        const std::int32_t take = std::min(TRIP_AMOUNT, res.resource_amount);
        res.resource_amount -= take;
        w.carried_amount = take;
        w.carried_kind = gas ? 2 : 1;
        w.last_resource = res.id;
        set_order(w, Order::ReturnCargo{0});
        if (gas) {
            place_at_gas_exit(index, r);
        } else if (res.resource_amount < 1) {
            res.alive = false;
            res.order = Order::Die{};
        }
        return;
    }
    if (w.gather_timer > 1) {
        --w.gather_timer;
        return;
    }
    if (mined_by_other(units, index, resource, miners_of(*this))) {
        assert(mined_by_other(units, index, resource, EVERY_UNIT));
        if (!gas) {
            if (const auto other = mineral_near_in(*this, index, r, true)) {
                set_order(units[index], Order::Gather{units[*other].id});
            }
        }
        return;
    }
    assert(!mined_by_other(units, index, resource, EVERY_UNIT));
    w.gather_timer = gas ? GAS_TICKS : MINERAL_TICKS;
    if (gather_scratch.world == this) gather_scratch.miners.push_back(static_cast<std::uint32_t>(index));
    w.last_resource = resource;
    face(w, std::int64_t{units[r].x} - w.x, std::int64_t{units[r].y} - w.y);
    clear_path(w);
}

void World::order_return(std::size_t index, std::uint32_t depot) {
    if (units[index].carried_kind != 0) {
        std::optional<std::size_t> d;
        if (depot == 0) {
            d = depot_near_in(*this, index);
        } else {
            d = index_of(depot);
        }
        if (!d) {
            order_done(index);
            return;
        }
        if (box_gap_px(index, *d) > WORK_GAP_PX) {
            move_towards(index, fixed_to_px(units[*d].x), fixed_to_px(units[*d].y), GATHER_ARRIVAL);
            return;
        }
        SimUnit& w = units[index];
        if (w.owner < players.size()) {
            Player& p = players[w.owner];
            if (w.carried_kind == 2) {
                p.gas = saturating_add(p.gas, w.carried_amount);
                p.gas_gathered = saturating_add(p.gas_gathered, w.carried_amount);
            } else {
                p.minerals = saturating_add(p.minerals, w.carried_amount);
                p.minerals_gathered = saturating_add(p.minerals_gathered, w.carried_amount);
            }
        }
        w.carried_amount = 0;
        w.carried_kind = 0;
    }
    SimUnit& w = units[index];
    if (w.last_resource) {
        set_order(w, Order::Gather{*w.last_resource});
    } else {
        order_done(index);
    }
}

void World::order_repair(std::size_t index, std::uint32_t target) {
    const auto ti = index_of(target);
    const UnitType* tt = ti ? unit_type_record(units[*ti].unit_type) : nullptr;
    const std::int32_t full = tt ? unit_stats(units[*ti].unit_type).hit_points : 0;  // the map's
    if (!ti || *ti == index || !tt || !units[*ti].alive ||
        (tt->flags & (unit_flags::BUILDING | unit_flags::MECHANICAL)) == 0 || units[*ti].hp >= full) {
        order_done(index);
        return;
    }
    const std::size_t t = *ti;
    const std::int64_t dx = std::int64_t{units[t].x} - units[index].x;
    const std::int64_t dy = std::int64_t{units[t].y} - units[index].y;
    if (distance(dx, dy) > REPAIR_REACH) {
        move_towards(index, fixed_to_px(units[t].x), fixed_to_px(units[t].y), REPAIR_ARRIVAL);
        return;
    }
    const std::int64_t max = std::max<std::int64_t>(full, 1);
    const std::int64_t time = std::max<std::int64_t>(tt->build_time, 1);
    const std::int64_t cost = tt->mineral_cost;
    const std::int64_t gain =
        std::min<std::int64_t>(max - units[t].hp, std::max<std::int64_t>(1, max * 27 / (time * 48)));
    SimUnit& w = units[index];
    const std::int32_t owed = saturating_add(w.repair_cost_acc, cost * 256 * gain / (max * 3));
    w.repair_cost_acc = owed;
    if (w.owner >= players.size()) {
        order_done(index);
        return;
    }
    Player& payer = players[w.owner];
    const std::int32_t whole = owed / 256;
    if (payer.minerals < whole) {
        order_done(index);
        return;
    }
    if (owed > 255) {
        payer.minerals -= whole;
        payer.minerals_spent = saturating_add(payer.minerals_spent, whole);
        w.repair_cost_acc = owed - whole * 256;
    }
    units[t].hp = static_cast<std::int32_t>(units[t].hp + gain);
}

}  // namespace vornakel::sim

// Player commands: the entry points that put orders into units from outside the step. Each one
// checks everything before it changes anything, so a refused command leaves the World as it
// was and a replayed act log meets the same refusals.
#include <algorithm>

#include "core/result.hpp"
#include "handlers.hpp"
#include "sim/world.hpp"

namespace vornakel::sim {

namespace {

constexpr std::uint16_t CARRIER = 72;
constexpr std::int32_t CARRIER_LAUNCH_DELAY = 60;
constexpr std::size_t ORDER_QUEUE_CAP = 8;
// A strike whose timer has passed this can no longer be called off.
constexpr std::int32_t STRIKE_COMMITTED = -249;
constexpr std::uint16_t NO_ICON = 0xFFFF;

// Refineries, extractors, assimilators, mineral fields and the ventium geyser.
bool is_gather_target(std::uint16_t t) {
    return is_gas_building(t) || is_resource_type(t);
}

// Command centre, barracks, factory, starport, infested command centre, hatchery, lair, hive,
// nexus, robotics facility, gateway and stargate.
bool has_rally_point(std::uint16_t t) {
    switch (t) {
        case 106: case 111: case 113: case 114: case 130: case 131:
        case 132: case 133: case 154: case 155: case 160: case 167: return true;
        default: return false;
    }
}

// Whole pixels kept on the map; a map of no tiles pins everything to 0.
std::int32_t clamp_axis(std::int32_t v, std::uint32_t tiles) {
    const std::int64_t last = std::max<std::int64_t>(std::int64_t{tiles} * 32 - 1, 0);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, last));
}

Point clamp_point(const map::Terrain& t, Point p) {
    return {clamp_axis(p.x, t.width), clamp_axis(p.y, t.height)};
}

// Checks the ids an order names and keeps its positions on the map. Production orders are
// refused: they come only through the production commands, which check and charge.
std::expected<Order, SimError> checked_order(const World& w, Order order) {
    if (order.is<Order::Train>() || order.is<Order::Research>() || order.is<Order::Upgrade>()) {
        return std::unexpected(SimError::Unsupported);
    }
    const auto known = [&](std::uint32_t id) { return w.index_of(id).has_value(); };
    const map::Terrain& t = w.terrain;
    const bool ok = std::visit(
        [&](auto& o) -> bool {
            using T = std::decay_t<decltype(o)>;
            if constexpr (std::is_same_v<T, Order::Move> || std::is_same_v<T, Order::AttackMove> ||
                          std::is_same_v<T, Order::MoveUnload> || std::is_same_v<T, Order::Land>) {
                o.pos = clamp_point(t, o.pos);
            } else if constexpr (std::is_same_v<T, Order::Patrol>) {
                o.a = clamp_point(t, o.a);
                o.b = clamp_point(t, o.b);
            } else if constexpr (std::is_same_v<T, Order::Build>) {
                o.pos = clamp_point(t, o.pos);
                return w.game_data && o.unit_type < w.game_data->units.size();
            } else if constexpr (std::is_same_v<T, Order::AttackUnit>) {
                return known(o.target);
            } else if constexpr (std::is_same_v<T, Order::Gather>) {
                return known(o.resource);
            } else if constexpr (std::is_same_v<T, Order::ReturnCargo>) {
                return o.depot == 0 || known(o.depot);  // 0 = the nearest depot
            } else if constexpr (std::is_same_v<T, Order::Repair>) {
                return known(o.target);
            } else if constexpr (std::is_same_v<T, Order::Construct>) {
                return known(o.building);
            } else if constexpr (std::is_same_v<T, Order::EnterTransport>) {
                return known(o.transport);
            } else if constexpr (std::is_same_v<T, Order::PickupTransport>) {
                return known(o.unit);
            } else if constexpr (std::is_same_v<T, Order::Cast>) {
                if (static_cast<std::size_t>(o.spell) >= SPELL_COUNT) return false;
                if (o.target.kind == SpellTarget::Kind::Unit) return known(o.target.unit);
                if (o.target.kind == SpellTarget::Kind::Point) {
                    const Point p = clamp_point(t, {o.target.x, o.target.y});
                    o.target.x = p.x;
                    o.target.y = p.y;
                }
            }
            return true;
        },
        order.value);
    if (!ok) return std::unexpected(SimError::InvalidTarget);
    return order;
}

}  // namespace

std::expected<void, SimError> World::issue(std::uint32_t unit_id, Order order) {
    VK_TRY(issue_unrecorded(unit_id, order));
    // The unit was checked above, so the order it now holds is the one that took effect.
    record(RecAct::Issue{unit_id, units[*index_of(unit_id)].order});
    return {};
}

// The checks both order entries make before they change anything: a live unit outside a siege
// or lift transition (an order taken then would cut the transition short for good), and an order
// whose ids and positions are sound.
std::expected<std::pair<std::size_t, Order>, SimError> World::checked_entry(std::uint32_t unit_id,
                                                                            Order order) const {
    const auto index = index_of(unit_id);
    if (!index || !units[*index].alive) return std::unexpected(SimError::BadUnit);
    const SimUnit& u = units[*index];
    if ((u.order.is<Order::Siege>() || u.order.is<Order::Unsiege>()) && u.special_timer != 0) {
        return std::unexpected(SimError::ProducerBusy);
    }
    if (u.lift_transition) return std::unexpected(SimError::ProducerBusy);
    Order next = VK_TRY(checked_order(*this, std::move(order)));
    if (const auto* g = next.get<Order::Gather>()) {
        const SimUnit* r = unit(g->resource);
        if (!r || !is_gather_target(r->unit_type)) return std::unexpected(SimError::InvalidTarget);
    }
    return std::pair{*index, std::move(next)};
}

void World::drop_strikes_of(std::uint32_t unit_id) {
    std::erase_if(nuke_strikes, [&](const NukeStrike& s) {
        return (s.ghost == unit_id || s.silo == unit_id) && s.timer >= STRIKE_COMMITTED;
    });
}

std::expected<void, SimError> World::issue_unrecorded(std::uint32_t unit_id, Order order) {
    auto [index, next] = VK_TRY(checked_entry(unit_id, std::move(order)));

    // Accepted: from here on nothing fails.
    SimUnit& u = units[index];
    u.special_timer = 0;  // a running Ionlance charge is dropped, its energy not given back
    drop_strikes_of(unit_id);
    if (next.is<Order::AttackUnit>() && u.unit_type == CARRIER) {
        u.launch_delay = CARRIER_LAUNCH_DELAY;
    }
    const bool keeps_queue = next.is<Order::Idle>() || next.is<Order::HoldPosition>();
    u.retail_order = handlers::retail_order_id(next);
    u.order = std::move(next);
    u.saved_order.reset();
    u.target.reset();
    u.waypoints.clear();
    u.path_goal.reset();
    if (!keeps_queue) u.order_queue.clear();
    return {};
}

std::expected<void, SimError> World::queue_order(std::uint32_t unit_id, Order order) {
    auto [index, next] = VK_TRY(checked_entry(unit_id, std::move(order)));
    SimUnit& u = units[index];
    const std::uint8_t rid = handlers::retail_order_id(next);
    const bool queueable = game_data && rid < game_data->orders.size() &&
                           game_data->orders[rid].queueable && game_data->orders[rid].icon != NO_ICON;
    if (queueable && u.order_queue.size() >= ORDER_QUEUE_CAP) {
        return std::unexpected(SimError::QueueFull);
    }
    if (queueable && !u.order.is<Order::Idle>()) {
        u.order_queue.push_back(std::move(next));
        return {};
    }
    // Replaces the current order, and with it the order's sub-step and the unit's strike call;
    // target, path and saved order stay.
    u.special_timer = 0;
    drop_strikes_of(unit_id);
    u.order = std::move(next);
    u.retail_order = rid;
    if (!queueable) u.order_queue.clear();
    return {};
}

void World::set_rally(std::uint32_t building, std::int32_t x, std::int32_t y) {
    const auto index = index_of(building);
    if (!index) return;
    SimUnit& u = units[*index];
    if (!has_rally_point(u.unit_type)) return;
    const Point p = clamp_point(terrain, {x, y});
    u.rally = p;
    record(RecAct::Rally{building, p.x, p.y});
}

std::expected<void, SimError> World::move_beacon(std::uint8_t player, std::int32_t x,
                                                 std::int32_t y) {
    if (player >= 8 || !ctf || !ctf->beacons[player]) return std::unexpected(SimError::Unsupported);
    if (tick > ctf->beacon_deadline) return std::unexpected(SimError::Unsupported);
    if (ctf->beacon_moved[player]) return std::unexpected(SimError::Unsupported);
    const auto index = index_of(*ctf->beacons[player]);
    if (!index) return std::unexpected(SimError::BadUnit);

    const Point p = clamp_point(terrain, {x, y});
    units[*index].x = px_to_fixed(p.x);
    units[*index].y = px_to_fixed(p.y);
    ctf->beacon_moved[player] = true;
    const auto flag = std::ranges::find_if(ctf->flag_list,
                                           [&](const CtfFlag& f) { return f.owner == player; });
    if (flag != ctf->flag_list.end()) {
        flag->home = {p.x, p.y};
        if (!flag->carrier) flag->position = {p.x, p.y};
    }
    record(RecAct::Beacon{player, p.x, p.y});
    return {};
}

}  // namespace vornakel::sim

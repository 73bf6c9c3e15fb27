#include "sim/orders.hpp"

#include "handlers.hpp"

namespace vornakel::sim {

namespace {
// Attack and cast animations end with the order they belong to.
bool is_attack_or_cast_slot(std::uint8_t slot) {
    return slot == 2 || slot == 3 || slot == 5 || slot == 6 || slot == 7;
}
// Workers and spider mines wait for orders instead of picking fights.
bool stays_passive(std::uint16_t t) { return t == 7 || t == 13 || t == 41 || t == 64; }
}  // namespace

void World::order_done(std::size_t index) {
    if (index >= units.size()) return;
    SimUnit& u = units[index];
    if (u.anim && is_attack_or_cast_slot(u.anim->slot)) u.anim.reset();
    u.target.reset();
    u.waypoints.clear();
    u.path_goal.reset();
    if (u.saved_order) {
        // Back to the interrupted order; the retail id stays that of the interruption.
        u.order = std::move(*u.saved_order);
        u.saved_order.reset();
        return;
    }
    if (u.order.is<Order::Idle>()) return;
    u.order = Order::Idle{};
    if (!u.order_queue.empty()) {
        u.order = std::move(u.order_queue.front());
        u.order_queue.pop_front();
        u.retail_order = handlers::retail_order_id(u.order);
    } else {
        u.retail_order = 0;
    }
}

void World::order_idle(std::size_t index) {
    if (index >= units.size()) return;
    const SimUnit& u = units[index];
    const UnitType* t = unit_type_record(u.unit_type);
    if (t && (t->flags & unit_flags::BUILDING) != 0) {
        if (const auto target = acquire_target(index)) attack_target_no_move(index, *target);
        return;
    }
    if (stays_passive(u.unit_type)) return;
    if (const auto target = acquire_target(index)) attack_target(index, *target);
}

}  // namespace vornakel::sim

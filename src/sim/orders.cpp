#include "sim/orders.hpp"

namespace vornakel::sim {

namespace {
// Attack and cast animations end with the order they belong to.
bool is_attack_or_cast_slot(std::uint8_t slot) {
    return slot == 2 || slot == 3 || slot == 5 || slot == 6 || slot == 7;
}
}  // namespace

void World::order_done(std::size_t index) {
    if (index >= units.size()) return;
    SimUnit& u = units[index];
    u.target.reset();
    u.waypoints.clear();
    u.path_goal.reset();
    u.current_speed = 0;
    if (u.anim && is_attack_or_cast_slot(u.anim->slot)) u.anim.reset();
    if (u.saved_order) {
        u.order = *u.saved_order;
        u.saved_order.reset();
    } else if (!u.order_queue.empty()) {
        u.order = u.order_queue.front();
        u.order_queue.pop_front();
    } else {
        u.order = Order::Idle{};
    }
    // FIXME: set retail_order from the order kind once the order rows exist.
}

}  // namespace vornakel::sim

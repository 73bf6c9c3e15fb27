#include "sim/production.hpp"

#include "sim/world.hpp"

namespace vornakel::sim {

void World::start_next_production(std::size_t index) {
    if (index >= units.size()) return;
    if (units[index].production_queue.empty()) {
        // Idle with nothing queued: nothing is paid for any more.
        if (units[index].order.is<Order::Idle>()) units[index].work_charge = {};
        return;
    }
    const Order item = units[index].production_queue.front();
    const auto* train = item.get<Order::Train>();
    UnitType stats;
    if (train) {
        stats = unit_stats(train->unit_type);
        if (stats.supply_required != 0) {
            const std::uint8_t owner = units[index].owner;
            if (supply_used(owner) + stats.supply_required > supply_cap(owner)) return;
        }
    }
    SimUnit& u = units[index];
    // The charge goes first: it is matched against the queue as it stands.
    const Cost charge = take_front_charge(u);
    u.production_queue.pop_front();
    // Only training is ever queued; anything else is dropped.
    if (!train) return;
    u.order = item;
    u.work_timer = stats.build_time;
    u.work_time_total = stats.build_time;
    u.work_charge = charge;
}

}  // namespace vornakel::sim

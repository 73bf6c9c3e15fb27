#include "sim/production.hpp"

namespace vornakel::sim {

void World::start_next_production(std::size_t index) {
    if (index >= units.size()) return;
    SimUnit& u = units[index];
    if (u.production_queue.empty()) return;
    const Order item = u.production_queue.front();
    std::int32_t time = 0;
    if (const auto* train = item.get<Order::Train>()) {
        // FIXME: wait while the owner's supply cannot take the unit.
        time = unit_stats(train->unit_type).build_time;
    } else if (const auto* research = item.get<Order::Research>()) {
        if (auto t = tech_stats(research->tech_id)) time = t->research_time;
    } else if (const auto* upgrade = item.get<Order::Upgrade>()) {
        if (auto t = upgrade_stats(upgrade->upgrade_id)) {
            const std::int32_t steps = upgrade->level > 0 ? upgrade->level - 1 : 0;
            time = t->research_time_base + t->research_time_per_level * steps;
        }
    }
    u.production_queue.pop_front();
    u.order = item;
    u.work_timer = time;
    u.work_time_total = time;
}

}  // namespace vornakel::sim

// Unit abilities that are not spells: burrowing, siege mode, cloak toggles, shield batteries.
#include "sim/world.hpp"

namespace vornakel::sim {

void World::order_burrow(std::size_t index, bool burrow) {
    if (index >= units.size()) return;
    // FIXME: the burrow animation and its timing.
    units[index].status.burrowed = burrow;
    order_done(index);
}

void World::order_siege(std::size_t index, bool siege) {
    if (index >= units.size()) return;
    // FIXME: the siege transition and the unit-type change.
    units[index].status.sieged = siege;
    order_done(index);
}

}  // namespace vornakel::sim

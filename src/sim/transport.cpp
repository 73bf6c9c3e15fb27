#include "sim/transport.hpp"

namespace vornakel::sim {

// FIXME: loading and unloading. Until they exist these orders leave every unit where it is.

void World::order_enter_transport(std::size_t index, std::uint32_t transport) {
    (void)index;
    (void)transport;
}

void World::order_pickup_transport(std::size_t index, std::uint32_t unit) {
    (void)index;
    (void)unit;
}

void World::order_unload(std::size_t index) { (void)index; }

}  // namespace vornakel::sim

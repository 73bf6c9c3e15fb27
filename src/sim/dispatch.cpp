#include "sim/world.hpp"

namespace vornakel::sim {

// FIXME: placeholder until this phase is built.
void World::dispatch_orders(std::size_t) {}

}  // namespace vornakel::sim

#include "sim/world.hpp"

namespace vornakel::sim {

// FIXME: placeholder until this phase is built.
void World::step_mines() {}

}  // namespace vornakel::sim

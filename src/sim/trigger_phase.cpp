#include "sim/world.hpp"

namespace vornakel::sim {

// FIXME: placeholder until this phase is built.
void World::step_triggers() {}

}  // namespace vornakel::sim

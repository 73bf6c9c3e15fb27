#include "sim/world.hpp"

namespace vornakel::sim {

// FIXME: placeholder until this phase is built.
void World::step_medics() {}

// FIXME: placeholder until this phase is built.
void World::step_delayed_hits() {}

}  // namespace vornakel::sim

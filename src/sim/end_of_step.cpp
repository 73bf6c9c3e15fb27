#include "sim/world.hpp"

namespace vornakel::sim {

// FIXME: placeholder until this phase is built.
void World::step_rescue() {}

// FIXME: placeholder until this phase is built.
void World::step_score() {}

// FIXME: placeholder until this phase is built.
void World::step_ctf() {}

// FIXME: placeholder until this phase is built.
void World::step_game_end() {}

}  // namespace vornakel::sim

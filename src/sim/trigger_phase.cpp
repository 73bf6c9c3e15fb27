// Phase 20: the map triggers. The system leaves the World while it runs, so actions change the
// World through its ordinary operations and never see a half-updated trigger state.
#include "sim/world.hpp"

namespace vornakel::sim {

void World::step_triggers() {
    if (!triggers) return;
    TriggerSystem system = std::move(*triggers);
    triggers.reset();
    system.run_tick(*this);
    triggers = std::move(system);
}

}  // namespace vornakel::sim

// The tick pipeline. Every phase visits units in list order and finishes before the next one
// starts, so every peer reaches the same state.
#include "sim/world.hpp"

namespace vornakel::sim {

void World::step_units(std::size_t count) {
    begin_psi_scratch(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (!units[i].alive) continue;
        upkeep_unit(i);
        if (units[i].alive) progress_unit(i);
    }
    end_psi_scratch();
}

void World::step() {
    tick += 1;

    for (SimUnit& u : units) {
        if (!u.alive && u.corpse_timer != 0) u.corpse_timer -= 1;
    }

    matrix_hits.clear();
    nuke_alerts.clear();
    // Units created from here on are first upkept and dispatched in the next step.
    const std::size_t count = units.size();

    step_units(count);
    dispatch_orders(count);
    step_crowd();
    step_creep();
    step_mines();
    step_bunker_fire();
    step_medics();
    step_delayed_hits();
    step_projectiles();
    step_nukes();
    step_larvae();
    update_vision();
    if (tick % 15 == 1) step_rescue();
    step_score();
    if (ctf) step_ctf();
    step_game_end();
    step_triggers();
}

}  // namespace vornakel::sim

#include "unit_anim.hpp"

#include "sim/animation.hpp"

namespace vornakel::unit_anim {

BuildingAnimRun run_building_anim_sounds(const GameData& data, std::uint16_t unit_type,
                                         std::uint8_t slot, std::uint32_t limit) {
    BuildingAnimRun run;
    const auto script = sim::unit_type_script(data, unit_type);
    if (!script) return run;
    auto state = data.iscript.start_animation(*script, slot);
    if (!state) return run;
    TickContext ctx;  // no target, flags off, bank 0, a seed of its own
    for (std::uint32_t t = 1; t <= limit; ++t) {
        const AnimEvents events = Iscript::tick_anim(data.iscript.bytes, *state, ctx);
        bool end = false;
        for (const AnimEvent& e : events) {
            if (const auto* s = e.get<AnimEvent::Sound>()) run.sounds.push_back(s->id);
            if (const auto* r = e.get<AnimEvent::RandomSound>()) run.sounds.push_back(r->id);
            if (e.is<AnimEvent::Signal>() || e.is<AnimEvent::End>()) end = true;
        }
        if (end) {
            run.ended = true;
            run.end_tick = t;
            break;
        }
        if (state->ended) break;
    }
    return run;
}

}  // namespace vornakel::unit_anim

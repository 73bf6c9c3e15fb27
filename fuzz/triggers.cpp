// Fuzzes the trigger records through evaluation and actions: any record bytes, run over the
// first condition ticks of a small World, must never index outside its lists.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fixtures/game_data_builder.hpp"
#include "fixtures/world_builder.hpp"
#include "sim/world.hpp"
#include "trigger.hpp"

namespace {

using namespace vornakel;

SharedGameData data() {
    static const SharedGameData d = [] {
        fixtures::GameDataBuilder b;
        b.unit(0).hit_points = 40 * 256;
        b.unit(1).flags = unit_flags::HAS_ENERGY;
        b.unit(65).shields_enabled = true;
        b.unit(65).shields = 60;
        b.unit(106).flags = unit_flags::BUILDING;
        b.unit(176).flags = unit_flags::RESOURCE_CONTAINER;
        return b.build();
    }();
    return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    // Four records are plenty to reach every action; more only make units pile up.
    if (size > 4 * TRIGGER_RECORD_SIZE) return 0;
    sim::World w = fixtures::WorldBuilder(data())
                       .size(32, 32)
                       .players({sim::Race::Veveda, sim::Race::Vare, sim::Race::Veveda})
                       .unit(0, 0, 100, 100)
                       .unit(1, 1, 300, 300)
                       .unit(0, 72, 200, 200)
                       .unit(2, 106, 500, 500)
                       .unit(0, 176, 120, 120)
                       .unit(11, 0, 140, 140)
                       .build();
    w.units[4].doodad_enabled = true;
    const TriggerRect rects[] = {{0, 0, 256, 256}, {256, 256, 512, 512}, {-10, -10, 0, 0}};
    TriggerSystem s = TriggerSystem::parse(ByteSpan(bytes, size), rects);
    s.unit_properties.resize(2);
    s.unit_properties[0].valid_elements = 0x3E;
    s.unit_properties[0].valid_properties = 0x1F;
    s.unit_properties[0].state_flags = 0x1F;
    s.unit_properties[0].hit_points = 255;
    w.triggers = std::move(s);
    w.players[1].is_computer = true;
    std::size_t cues = 0;
    for (std::uint64_t t = 1; t <= 61 && w.units.size() < 20000; ++t) {
        w.tick = t;
        w.step_triggers();
        if (!w.triggers || w.triggers->cues.size() < cues) std::abort();  // queues only grow
        cues = w.triggers->cues.size();
        for (std::uint32_t p = 0; p < 4; ++p) (void)w.triggers->leaderboard_value(w, p);
    }
    return 0;
}

// One World::step with 1,600 idle units: every unit runs its animation tick (an idle script that
// waits, turns now and then and draws from the match generator) and its order row each tick.
// Also the death of a unit among them, whose walk over all units dominates kill_unit.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "fixtures/iscript.hpp"
#include "fixtures/world_builder.hpp"
#include "sim/world.hpp"

namespace {

using namespace vornakel;

constexpr int UNITS = 1600;

SharedGameData idle_tables() {
    auto file = fixtures::assemble_iscript(R"(
.script 300 26 idle
idle: frame 0
wait 3
wait_random 2 6
goto_chance 32 look
goto idle
look: turn_random 8
wait 2
goto idle
)");
    auto scripts = Iscript::parse(file.bytes);
    fixtures::GameDataBuilder b;
    b.flingy(7, FlingyType{.sprite = 12});
    b.sprite(12, SpriteType{.image = 99});
    b.image(99, ImageType{.iscript = 300});
    for (std::uint16_t t = 0; t < 4; ++t) {
        b.unit(t).flingy = 7;
        b.unit(t).hit_points = 40 * 256;
        b.unit(t).extent_left = b.unit(t).extent_right = 8;
        b.unit(t).extent_up = b.unit(t).extent_down = 8;
    }
    if (scripts) b.iscript(std::move(*scripts));
    return b.build();
}

sim::World idle_world() {
    fixtures::WorldBuilder wb(idle_tables());
    wb.size(128, 128).players({sim::Race::Veveda, sim::Race::Vare, sim::Race::Vedadod, sim::Race::Veveda});
    for (int i = 0; i < UNITS; ++i) {
        // A 40 x 40 grid 48 px apart, four owners in quarters.
        const int gx = i % 40, gy = i / 40;
        wb.unit(static_cast<std::uint8_t>((gx / 20) + 2 * (gy / 20)), static_cast<std::uint16_t>(i % 4),
                200 + gx * 48, 200 + gy * 48);
    }
    return wb.build();
}

void BM_StepIdleUnits(benchmark::State& state) {
    sim::World w = idle_world();
    if (!w.units[0].anim) state.SkipWithError("the idle script did not start");
    for (auto _ : state) {
        w.step();
        benchmark::DoNotOptimize(w.rng.state);
    }
    state.SetItemsProcessed(state.iterations() * UNITS);
}
BENCHMARK(BM_StepIdleUnits)->Unit(benchmark::kMicrosecond);

// The animation part of the order phase alone: one animation tick per unit, in unit order.
void BM_AnimationTicksIdleUnits(benchmark::State& state) {
    sim::World w = idle_world();
    if (!w.units[0].anim) state.SkipWithError("the idle script did not start");
    for (auto _ : state) {
        for (std::size_t i = 0; i < w.units.size(); ++i) w.tick_animation(i);
        benchmark::DoNotOptimize(w.rng.state);
    }
    state.SetItemsProcessed(state.iterations() * UNITS);
}
BENCHMARK(BM_AnimationTicksIdleUnits)->Unit(benchmark::kMicrosecond);

void BM_KillUnitAmongIdleUnits(benchmark::State& state) {
    const sim::World base = idle_world();
    sim::World w = base;
    std::size_t next = 0;
    for (auto _ : state) {
        if (next == w.units.size()) {
            state.PauseTiming();
            w = base;
            next = 0;
            state.ResumeTiming();
        }
        w.kill_unit(next++);
    }
}
BENCHMARK(BM_KillUnitAmongIdleUnits)->Unit(benchmark::kMicrosecond);

}  // namespace

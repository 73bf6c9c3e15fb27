// The crowd phase on a dense blob of ground units with a flock of flyers, and the spider-mine
// phase with burrowed mines watching a full match's units.
#include <benchmark/benchmark.h>

#include "core/rng.hpp"
#include "fixtures/game_data_builder.hpp"
#include "fixtures/world_builder.hpp"
#include "sim/world.hpp"

namespace {

using namespace vornakel;

constexpr std::uint16_t TROOPER = 0;
constexpr std::uint16_t BRUISER = 1;
constexpr std::uint16_t MINE = 13;
constexpr std::uint16_t FLYER = 42;

void set_box(UnitType& t, std::uint16_t h) {
    t.extent_left = t.extent_right = t.extent_up = t.extent_down = h;
}

SharedGameData bench_data() {
    fixtures::GameDataBuilder b;
    set_box(b.unit(TROOPER), 8);
    set_box(b.unit(BRUISER), 16);
    set_box(b.unit(MINE), 7);
    set_box(b.unit(FLYER), 12);
    b.unit(FLYER).flags = unit_flags::FLYER;
    return b.build();
}

// 1,000 ground units in a 40 x 40 tile blob and 300 flyers over 12 x 12 tiles of it.
void BM_StepCrowd(benchmark::State& state) {
    fixtures::WorldBuilder wb(bench_data());
    wb.size(128, 128);
    Lcg r{42};
    for (int k = 0; k < 1000; ++k) {
        const auto x = static_cast<std::int32_t>(1000 + r.next() % 1280);
        const auto y = static_cast<std::int32_t>(1000 + r.next() % 1280);
        wb.unit(k % 4, k % 5 == 0 ? BRUISER : TROOPER, x, y);
    }
    for (int k = 0; k < 300; ++k) {
        const auto x = static_cast<std::int32_t>(1400 + r.next() % 384);
        const auto y = static_cast<std::int32_t>(1400 + r.next() % 384);
        wb.unit(k % 4, FLYER, x, y);
    }
    sim::World w = wb.build();
    for (auto _ : state) {
        w.tick += 1;
        w.step_crowd();
        benchmark::DoNotOptimize(w.units.data());
    }
}
BENCHMARK(BM_StepCrowd)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// 100 burrowed mines of player 0 over a 256 x 256 tile map with 1,600 other units: allies all
// around them and enemies out of their sight, so every mine scans the whole list every tick.
void BM_StepMines(benchmark::State& state) {
    fixtures::WorldBuilder wb(bench_data());
    wb.size(256, 256);
    wb.players({sim::Race::Veveda, sim::Race::Vare, sim::Race::Vedadod});
    Lcg r{7};
    for (int k = 0; k < 100; ++k) {
        wb.unit(0, MINE, static_cast<std::int32_t>(100 + r.next() % 3800),
                static_cast<std::int32_t>(100 + r.next() % 8000));
    }
    for (int k = 0; k < 1600; ++k) {
        const bool enemy = k % 2 == 0;
        const auto x = static_cast<std::int32_t>((enemy ? 4100 : 100) + r.next() % 3800);
        wb.unit(enemy ? 1 : 2, TROOPER, x, static_cast<std::int32_t>(100 + r.next() % 8000));
    }
    sim::World w = wb.build();
    w.players[0].team = 1;
    w.players[1].team = 2;
    w.players[2].team = 1;
    w.tick = 1000;
    for (std::size_t i = 0; i < 100; ++i) {
        w.units[i].status.burrowed = true;
        w.units[i].mine_armed_tick = 1;
    }
    for (auto _ : state) {
        w.tick += 1;
        w.step_mines();
        benchmark::DoNotOptimize(w.units.data());
    }
    if (w.units[0].target) state.SkipWithError("a mine found a target; the scene is wrong");
}
BENCHMARK(BM_StepMines)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

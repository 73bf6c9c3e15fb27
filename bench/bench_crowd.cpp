// The crowd phase on a dense blob of ground units with a flock of flyers and on the states of a
// scripted match, and the spider-mine phase with burrowed mines watching a full match's units.
#include <benchmark/benchmark.h>

#include "core/rng.hpp"
#include "fixtures/game_data_builder.hpp"
#include "fixtures/long_match.hpp"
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

// The crowd phase alone on the states it meets in the scripted match of the fast-forward: from
// tick 2,000 (armies marching, workers mining, fights begun) over 480 ticks, each timed on a copy
// of the match taken after the phases before it. Two players of about 100 units, eight of about
// 1,600.
void BM_LongMatchCrowd(benchmark::State& state) {
    const bool eight = state.range(0) == 8;
    const fixtures::LongMatchSize size = eight ? fixtures::LongMatchSize{8, 150, 40, 256}
                                               : fixtures::LongMatchSize{2, 40, 10, 96};
    sim::World start = fixtures::long_match(size);
    fixtures::play_long_match(start, 2000);
    sim::World w = start;
    sim::World probe = start;
    std::uint64_t ticks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (ticks == 480) {
            w = start;
            ticks = 0;
        }
        fixtures::long_match_script(w, w.tick + 1);
        probe = w;
        probe.tick += 1;
        const std::size_t count = probe.units.size();
        probe.step_units(count);
        probe.dispatch_orders(count);
        state.ResumeTiming();
        probe.step_crowd();
        benchmark::DoNotOptimize(probe.units.data());
        state.PauseTiming();
        w.step();
        ++ticks;
        state.ResumeTiming();
    }
    state.counters["units"] = static_cast<double>(w.units.size());
}
BENCHMARK(BM_LongMatchCrowd)
    ->Arg(2)
    ->Arg(8)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(480)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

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

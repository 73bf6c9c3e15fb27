// The per-tick fog-of-war update of a full match and the creep rebuild with many providers.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "fixtures/game_data_builder.hpp"
#include "fixtures/long_match.hpp"
#include "fixtures/vision_world.hpp"
#include "fixtures/world_builder.hpp"
#include "sim/world.hpp"

namespace {

using namespace vornakel;

// The fastest repetition as well: on a shared machine it is the one least disturbed.
double fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// 256 x 256 tiles of plateaus and patches of sight blockers, 8 players, 1,600 units: 200
// cloaked or burrowed and 60 detectors.
sim::World full_match(bool fog) {
    fixtures::VisionWorldSpec spec;
    spec.width = 256;
    spec.height = 256;
    spec.players = 8;
    spec.units = 1600;
    spec.hidden = 200;
    spec.detectors = 60;
    spec.fog = fog;
    spec.odd_states = false;
    spec.sight_noise = 0;
    spec.seed = 7;
    return fixtures::random_vision_world(spec);
}

// Each iteration updates the same units again: the kept coverage finds nothing moved, so these
// three measure its checks and the passes over the units; BM_UpdateVisionLongMatchTicks measures
// real ticks and BM_UpdateVisionCold a start from nothing.
void BM_UpdateVision(benchmark::State& state) {
    sim::World w = full_match(state.range(0) != 0);
    w.update_vision();  // builds the terrain cache once, as the first tick of a match does
    for (auto _ : state) {
        w.update_vision();
        benchmark::DoNotOptimize(w.vision->visible.data());
    }
}
BENCHMARK(BM_UpdateVision)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ComputeStatistics("min", fastest)->ReportAggregatesOnly(true);

// The same units on open ground, as armies of one player each in blocks of about one unit per
// tile (the armed match's shape): every disc is whole and most of them overlap.
void BM_UpdateVisionArmies(benchmark::State& state) {
    sim::World w = full_match(true);
    w.terrain = fixtures::open_terrain(256, 256);
    for (std::size_t i = 0; i < w.units.size(); ++i) {
        const std::int32_t block = static_cast<std::int32_t>(i / 100), k = static_cast<std::int32_t>(i % 100);
        const std::int32_t x = 400 + (block % 4) * 2000 + (k % 10) * 28;
        const std::int32_t y = 400 + (block / 4) * 1900 + (k / 10) * 24;
        w.units[i].x = x * 256;
        w.units[i].y = y * 256;
        w.units[i].owner = static_cast<std::uint8_t>(block % 8);  // a block is one player's
    }
    w.update_vision();
    for (auto _ : state) {
        w.update_vision();
        benchmark::DoNotOptimize(w.vision->visible.data());
    }
}
BENCHMARK(BM_UpdateVisionArmies)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ComputeStatistics("min", fastest)->ReportAggregatesOnly(true);

// The eight-player scripted match (about 1,650 units on 256 x 256 tiles, bases at the edges)
// at tick 3,000, with 4 MiB of other data walked before each update as the rest of a step
// does, so the grids and the units come from memory rather than from a warm cache.
void BM_UpdateVisionLongMatch(benchmark::State& state) {
    static const sim::World start = [] {
        sim::World w = fixtures::long_match(fixtures::LongMatchSize{8, 150, 40, 256});
        fixtures::play_long_match(w, 3000);
        return w;
    }();
    sim::World w = start;
    std::vector<std::uint64_t> other(std::size_t{1} << 19, 1);
    std::uint64_t sum = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (std::uint64_t& x : other) sum += x++;
        state.ResumeTiming();
        w.update_vision();
        benchmark::DoNotOptimize(w.vision->visible.data());
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_UpdateVisionLongMatch)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ComputeStatistics("min", fastest)->ReportAggregatesOnly(true);

// The update over consecutive ticks of the same match (3,000 to 3,031 and back again), each
// tick's units put in place before its update and the caches walked over as above: what the
// update meets in a fast-forward, where most viewers stand where they stood a tick before.
void BM_UpdateVisionLongMatchTicks(benchmark::State& state) {
    struct Ticks {
        sim::World world;
        std::vector<std::vector<sim::SimUnit>> units;
    };
    static const Ticks ticks = [] {
        Ticks t{fixtures::long_match(fixtures::LongMatchSize{8, 150, 40, 256}), {}};
        fixtures::play_long_match(t.world, 3000);
        sim::World w = t.world;
        for (int k = 0; k < 32; ++k) {
            fixtures::long_match_script(w, w.tick + 1);
            w.step();
            t.units.push_back(w.units);
        }
        return t;
    }();
    sim::World w = ticks.world;
    w.update_vision();
    std::vector<std::uint64_t> other(std::size_t{1} << 19, 1);
    std::uint64_t sum = 0;
    const int n = static_cast<int>(ticks.units.size());
    int k = 0, dir = 1;
    const std::uint64_t fresh_before = w.vision->fresh_updates();
    for (auto _ : state) {
        state.PauseTiming();
        w.units = ticks.units[static_cast<std::size_t>(k)];
        if (k + dir < 0 || k + dir >= n) dir = -dir;
        k += dir;
        for (std::uint64_t& x : other) sum += x++;
        state.ResumeTiming();
        w.update_vision();
        benchmark::DoNotOptimize(w.vision->visible.data());
    }
    state.counters["fresh_updates"] = static_cast<double>(w.vision->fresh_updates() - fresh_before);
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_UpdateVisionLongMatchTicks)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ComputeStatistics("min", fastest)->ReportAggregatesOnly(true);

// The first update of a match, terrain cache included.
void BM_UpdateVisionCold(benchmark::State& state) {
    const sim::World base = full_match(true);
    for (auto _ : state) {
        state.PauseTiming();
        sim::World w = base;
        w.vision->forget_terrain();
        state.ResumeTiming();
        w.update_vision();
        benchmark::DoNotOptimize(w.vision->visible.data());
    }
}
BENCHMARK(BM_UpdateVisionCold)->Unit(benchmark::kMicrosecond)->Iterations(30);

SharedGameData creep_data() {
    fixtures::GameDataBuilder b;
    for (std::uint16_t t : {std::uint16_t{131}, std::uint16_t{143}, std::uint16_t{106}}) {
        b.unit(t).flags = unit_flags::BUILDING;
        b.unit(t).placement_width = t == 143 ? 64 : 128;
        b.unit(t).placement_height = t == 143 ? 64 : 96;
    }
    b.unit(176).placement_width = 64;
    b.unit(176).placement_height = 32;
    return b.build();
}

// 80 providers (hatcheries and creep colonies) with minerals and other buildings among them, on
// a map with strips of unbuildable ground.
sim::World creep_match() {
    map::Terrain t = fixtures::open_terrain(256, 256);
    for (std::uint32_t cy = 0; cy < t.cell_height; ++cy)
        for (std::uint32_t cx = 0; cx < t.cell_width; ++cx)
            if ((cx / 4) % 23 == 11 && (cy / 4) % 5 != 0) t.buildable[std::size_t{cy} * t.cell_width + cx] = 0;
    fixtures::WorldBuilder b(creep_data());
    b.terrain(std::move(t)).players(std::vector<sim::Race>(8, sim::Race::Vare));
    std::uint32_t x = 12345;
    auto next = [&](std::uint32_t n) {
        x = x * 1103515245u + 12345u;
        return (x >> 8) % n;
    };
    for (int i = 0; i < 80; ++i) {
        // Every unit on the map: the neighbours sit up to 200 px from the provider.
        const std::int32_t px = static_cast<std::int32_t>(200 + next(7700)), py = static_cast<std::int32_t>(200 + next(7700));
        b.unit(static_cast<std::uint8_t>(i % 8), i % 3 == 0 ? 143 : 131, px, py);
        b.unit(static_cast<std::uint8_t>(i % 8), 176, px + 200, py + 40);
        b.unit(static_cast<std::uint8_t>(i % 8), 106, px - 160, py + 180);
    }
    return b.build();
}

void BM_RebuildCreep(benchmark::State& state) {
    sim::World w = creep_match();
    for (auto _ : state) {
        w.creep_dirty = true;
        w.rebuild_creep();
        benchmark::DoNotOptimize(w.creep_target.data());
    }
}
BENCHMARK(BM_RebuildCreep)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ComputeStatistics("min", fastest)->ReportAggregatesOnly(true);

void BM_SpreadCreep(benchmark::State& state) {
    sim::World w = creep_match();
    w.rebuild_creep();
    for (auto _ : state) {
        w.spread_creep();
        benchmark::DoNotOptimize(w.creep_level.data());
    }
}
BENCHMARK(BM_SpreadCreep)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ComputeStatistics("min", fastest)->ReportAggregatesOnly(true);

}  // namespace

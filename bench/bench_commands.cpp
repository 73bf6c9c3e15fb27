// The unit under the pointer on a full battlefield: 1,600 units of both players on a 128 x 128
// tile map, with fog shown so enemy units go through the sight test, looked up at points that hit
// a crowd and at points that hit nothing. Target: under 50 us per lookup.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "crowded_app.hpp"

namespace {

// With fog shown, so enemy units go through the sight test.
qm_view::App crowded_app() {
    qm_view::App app = bench::crowded_app();
    app.world.fog_enabled = true;
    app.fog_shown = true;
    app.world.step();  // sight is built
    return app;
}

void BM_UnitAtCrowd(benchmark::State& state) {
    qm_view::App app = crowded_app();
    std::int32_t i = 0;
    std::uint64_t hits = 0;
    for (auto _ : state) {
        const std::int32_t x = 100 + (i * 37) % 700, y = 100 + (i * 53) % 500;
        hits += app.unit_at(x, y).has_value();
        ++i;
    }
    state.counters["hit_share"] = benchmark::Counter(static_cast<double>(hits) / static_cast<double>(i));
}
BENCHMARK(BM_UnitAtCrowd)->Unit(benchmark::kMicrosecond);

void BM_UnitAtEmptyGround(benchmark::State& state) {
    qm_view::App app = crowded_app();
    app.camera = {100, 100};  // the top-left corner holds no units
    for (auto _ : state) benchmark::DoNotOptimize(app.unit_at(300, 200));
}
BENCHMARK(BM_UnitAtEmptyGround)->Unit(benchmark::kMicrosecond);

}  // namespace

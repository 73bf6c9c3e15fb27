// The creep lookup of the battlefield frame on a 256 x 256 map, which the classic terrain, the HD
// terrain and the minimap each ask for once a frame.
#include <benchmark/benchmark.h>

#include "app.hpp"
#include "fixtures/game_data_builder.hpp"
#include "fixtures/world_builder.hpp"

namespace {

constexpr std::uint32_t SIDE = 256;

// Creep over about two fifths of the map in diagonal bands, as several bases spread it.
qm_view::App creep_app() {
    qm_view::App app(vornakel::fixtures::WorldBuilder(vornakel::fixtures::GameDataBuilder().build())
                         .size(SIDE, SIDE)
                         .build());
    auto& creep = app.world.creep;
    creep.assign(std::size_t{SIDE} * SIDE, 0);
    for (std::size_t k = 0; k < creep.size(); ++k)
        creep[k] = (k / SIDE + k % SIDE) % 5 < 2;
    app.creep_lookup();  // the variants of the first frame
    return app;
}

// One frame's users, which hold their views at once.
void frame_lookups(qm_view::App& app) {
    const auto classic = app.creep_lookup();
    const auto hd = app.creep_lookup();
    const auto minimap = app.creep_lookup();
    benchmark::DoNotOptimize(classic.at(100, 100) + hd.at(3, 7) + minimap.at(255, 255));
}

// A steady frame: nothing changed since the last one.
void BM_CreepLookupSteadyFrame(benchmark::State& state) {
    qm_view::App app = creep_app();
    for (auto _ : state)
        frame_lookups(app);
    state.SetItemsProcessed(state.iterations() * 3);
}
BENCHMARK(BM_CreepLookupSteadyFrame)->Unit(benchmark::kMicrosecond);

// Creep spreading: each frame 64 tiles gain creep and 64 lose it before the three calls.
void BM_CreepLookupSpreadingFrame(benchmark::State& state) {
    qm_view::App app = creep_app();
    auto& creep = app.world.creep;
    std::size_t next = 0;
    for (auto _ : state) {
        for (int k = 0; k < 128; ++k) {
            const std::size_t t = (next++ * 7919) % creep.size();
            creep[t] = creep[t] == 0 ? 1 : 0;
        }
        frame_lookups(app);
    }
    state.SetItemsProcessed(state.iterations() * 3);
}
BENCHMARK(BM_CreepLookupSpreadingFrame)->Unit(benchmark::kMicrosecond);

// Reference scenes: a thousand fixed variants, compared each call and shared while unchanged.
void BM_CreepLookupWithOverrides(benchmark::State& state) {
    qm_view::App app = creep_app();
    for (std::int32_t k = 0; k < 1000; ++k)
        app.creep_cache[{(k * 37) % 256, (k * 91) % 256}] = static_cast<std::uint8_t>(k % 13);
    for (auto _ : state) {
        const auto view = app.creep_lookup();
        benchmark::DoNotOptimize(view.at(37, 91));
    }
}
BENCHMARK(BM_CreepLookupWithOverrides)->Unit(benchmark::kMicrosecond);

}  // namespace

// Building-spot search where every candidate fails in a crowded world, and the per-tick cost of
// a large mining economy.
#include <benchmark/benchmark.h>

#include "fixtures/game_data_builder.hpp"
#include "fixtures/world_builder.hpp"
#include "sim/world.hpp"

namespace {

using namespace vornakel;

constexpr std::uint16_t WORKER = 7;
constexpr std::uint16_t DEPOT = 106;
constexpr std::uint16_t POST = 125;
constexpr std::uint16_t PYLON = 156;
constexpr std::uint16_t GATEWAY = 160;
constexpr std::uint16_t MINERAL = 176;

void set_box(UnitType& t, std::uint16_t l, std::uint16_t u, std::uint16_t r, std::uint16_t d) {
    t.extent_left = l;
    t.extent_up = u;
    t.extent_right = r;
    t.extent_down = d;
}

SharedGameData bench_data() {
    fixtures::GameDataBuilder b;
    set_box(b.unit(WORKER), 11, 11, 11, 11);
    b.unit(WORKER).flags = unit_flags::WORKER;
    b.unit(WORKER).flingy = 1;
    b.flingy(1, FlingyType{.top_speed = 1280, .movement_control = 2});
    set_box(b.unit(DEPOT), 58, 41, 58, 41);
    b.unit(DEPOT).flags = unit_flags::BUILDING;
    set_box(b.unit(POST), 8, 8, 8, 8);
    b.unit(POST).flags = unit_flags::BUILDING;
    set_box(b.unit(PYLON), 16, 12, 16, 20);
    b.unit(PYLON).flags = unit_flags::BUILDING;
    set_box(b.unit(GATEWAY), 48, 32, 48, 40);
    b.unit(GATEWAY).flags = unit_flags::BUILDING;
    set_box(b.unit(MINERAL), 32, 16, 31, 15);
    return b.build();
}

// 1,600 buildings in the map's lower half, a pylon of the builder's far away: each of the 1,521
// candidates fails on power, which the search tests before the terrain and the blockers.
void BM_BuildSpotSearchAllFail(benchmark::State& state) {
    fixtures::WorldBuilder b(bench_data());
    b.size(256, 256).players({sim::Race::Vare, sim::Race::Veveda});
    sim::World w = b.build();
    for (int k = 0; k < 1599; ++k) {
        (void)w.spawn(1, POST, 32 + (k % 200) * 40, 4200 + (k / 200) * 40);
    }
    (void)w.spawn(0, PYLON, 7000, 7000);
    for (auto _ : state) {
        auto spot = w.build_spot_search(0, GATEWAY, 1500, 1500, 20);
        benchmark::DoNotOptimize(spot);
    }
}
BENCHMARK(BM_BuildSpotSearchAllFail)->Unit(benchmark::kMillisecond);

// 60 workers at 4 depots with 8 fields each, in steady mining, through the whole step.
void BM_SixtyWorkersStep(benchmark::State& state) {
    fixtures::WorldBuilder b(bench_data());
    b.size(128, 128).players({sim::Race::Veveda, sim::Race::Vare});
    sim::World w = b.build();
    std::vector<std::uint32_t> fields;
    for (int d = 0; d < 4; ++d) {
        const std::int32_t cx = 600 + (d % 2) * 2400, cy = 600 + (d / 2) * 2400;
        (void)w.spawn(0, DEPOT, cx, cy);
        for (int k = 0; k < 8; ++k) {
            auto f = w.spawn(1, MINERAL, cx - 224 + k * 64, cy - 200 + (k % 2) * 24);
            w.units[*f].resource_amount = 1500;
            fields.push_back(w.units[*f].id);
        }
        for (int k = 0; k < 15; ++k) {
            auto i = w.spawn(0, WORKER, cx - 112 + k * 16, cy - 60);
            (void)w.issue(w.units[*i].id, sim::Order::Gather{fields[d * 8 + k % 8]});
        }
    }
    for (int t = 0; t < 300; ++t) w.step();
    for (auto _ : state) w.step();
}
BENCHMARK(BM_SixtyWorkersStep)->Unit(benchmark::kMicrosecond);

}  // namespace

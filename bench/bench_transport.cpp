// The unload ring search for one passenger of a transport in the middle of 1,600 packed ground
// units: no spot within the 33 rings is free, so every candidate is tested.
#include <benchmark/benchmark.h>

#include "fixtures/game_data_builder.hpp"
#include "fixtures/world_builder.hpp"
#include "sim/world.hpp"

namespace {

using namespace vornakel;

constexpr std::uint16_t TROOPER = 0;
constexpr std::uint16_t DROPSHIP = 11;

void BM_UnloadRingSearchCrowded(benchmark::State& state) {
    fixtures::GameDataBuilder b;
    UnitType& t = b.unit(TROOPER);
    t.extent_left = t.extent_right = t.extent_up = t.extent_down = 8;
    UnitType& d = b.unit(DROPSHIP);
    d.extent_left = d.extent_right = d.extent_up = d.extent_down = 12;
    d.flags = unit_flags::FLYER;
    fixtures::WorldBuilder wb(b.build());
    wb.size(128, 128);
    // 40 x 40 troopers, 18 px apart: the gaps between them are too narrow for another.
    for (int row = 0; row < 40; ++row) {
        for (int col = 0; col < 40; ++col) wb.unit(0, TROOPER, 700 + 18 * col, 700 + 18 * row);
    }
    wb.unit(0, DROPSHIP, 700 + 18 * 20, 700 + 18 * 20);
    wb.unit(0, TROOPER, 700 + 18 * 20, 700 + 18 * 20);
    sim::World w = wb.build();
    const std::size_t ship = w.units.size() - 2;
    const std::size_t rider = w.units.size() - 1;
    w.units[rider].alive = false;
    w.units[rider].carried_by = w.units[ship].id;
    w.units[ship].passengers.push_back(w.units[rider].id);
    if (w.free_unload_spot(ship, rider)) {
        state.SkipWithError("the crowd left a free spot");
        return;
    }
    for (auto _ : state) {
        auto spot = w.free_unload_spot(ship, rider);
        benchmark::DoNotOptimize(spot);
    }
}
BENCHMARK(BM_UnloadRingSearchCrowded)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace

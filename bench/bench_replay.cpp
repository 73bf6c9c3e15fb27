// The world state hash of a 1,600-unit World (it runs after every LAN turn).
#include <benchmark/benchmark.h>

#include "fixtures/world_builder.hpp"
#include "replay.hpp"

namespace {

using namespace vornakel;

void BM_state_hash_1600_units(benchmark::State& state) {
    fixtures::WorldBuilder b(fixtures::GameDataBuilder().build());
    b.size(256, 256);
    for (int i = 0; i < 1600; ++i) b.unit(static_cast<std::uint8_t>(i % 2), 0, 64 + (i % 40) * 40, 64 + (i / 40) * 40);
    sim::World w = b.build();
    for (std::size_t i = 0; i < w.units.size(); ++i) {
        w.units[i].order = sim::Order::Move{{100, 200}};
        w.units[i].order_queue.push_back(sim::Order::Stop{});
        w.units[i].waypoints.push_back({1, 2});
    }
    for (auto _ : state) benchmark::DoNotOptimize(replay::state_hash(w));
}
BENCHMARK(BM_state_hash_1600_units)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {
void BM_siphash13_512k(benchmark::State& state) {
    vornakel::Bytes b(512 * 1024, 7);
    for (auto _ : state) benchmark::DoNotOptimize(vornakel::replay::siphash13(b));
}
BENCHMARK(BM_siphash13_512k)->Unit(benchmark::kMicrosecond);
}  // namespace

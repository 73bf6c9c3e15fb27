// Production in a 1,600-unit World with 100 producers whose queues are full: the per-tick
// production phase over every unit, the worst case of starting queued items (every producer
// idle with its front item waiting for supply, so each tick asks supply twice per producer),
// and one train command with its checks.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "fixtures/world_builder.hpp"
#include "sim/world.hpp"

namespace {

using namespace vornakel;

constexpr int UNITS = 1600;
constexpr int PRODUCERS = 100;
constexpr int WINDOW = 24;  // ticks before the World is set back, so it does not grow

SharedGameData production_tables() {
    fixtures::GameDataBuilder b;
    const auto set = [&](std::uint16_t t, std::uint16_t minerals, std::uint16_t time,
                         std::uint8_t required, std::uint8_t provided) {
        UnitType& u = b.unit(t);
        u.mineral_cost = minerals;
        u.build_time = time;
        u.supply_required = required;
        u.supply_provided = provided;
        u.hit_points = 100 * 256;
        u.extent_left = u.extent_right = u.extent_up = u.extent_down = 8;
    };
    set(0, 50, 24, 2, 0);    // trained in 111
    set(1, 50, 24, 0, 0);    // bystanders that take no supply
    set(65, 100, 24, 4, 0);  // trained in 160, which needs power
    set(111, 150, 80, 0, 0);
    set(160, 150, 60, 0, 0);
    set(156, 100, 30, 0, 16);
    set(106, 400, 120, 0, 20);
    return b.build();
}

// Four players; each owns 25 producers (half of them powered gateways), a provider per
// producer and other units to 1,600. `supply_room` false puts every player over its cap.
sim::World production_world(bool supply_room) {
    fixtures::WorldBuilder wb(production_tables());
    wb.size(128, 128).players({sim::Race::Veveda, sim::Race::Vare, sim::Race::Vedadod, sim::Race::Veveda});
    int placed = 0;
    for (int i = 0; i < PRODUCERS; ++i, ++placed) {
        const std::uint8_t owner = static_cast<std::uint8_t>(i % 4);
        const std::int32_t x = 200 + (i % 10) * 300, y = 200 + (i / 10) * 300;
        wb.unit(owner, i % 2 == 0 ? 111 : 160, x, y);
        wb.unit(owner, 156, x, y + 64);
        ++placed;
    }
    for (; placed < UNITS; ++placed) {
        wb.unit(static_cast<std::uint8_t>(placed % 4), supply_room ? 1 : 0, 100 + (placed % 40) * 40,
                3000 + (placed / 40) * 16);
    }
    sim::World w = wb.build();
    for (sim::Player& p : w.players) {
        p.minerals = 1'000'000;
        p.cheat_unlimited_supply = supply_room;
    }
    for (std::size_t i = 0; i < w.units.size(); ++i) {
        const std::uint16_t t = w.units[i].unit_type;
        if (t != 111 && t != 160) continue;
        const std::uint16_t trained = t == 111 ? 0 : 65;
        sim::SimUnit& u = w.units[i];
        if (supply_room) {
            for (int k = 0; k < 6; ++k) (void)w.train(u.id, trained);
        } else {
            u.production_queue.assign(5, sim::Order::Train{trained});
        }
    }
    return w;
}

void BM_ProductionPhase(benchmark::State& state) {
    const sim::World start = production_world(true);
    sim::World w = start;
    int ticks = 0;
    for (auto _ : state) {
        if (++ticks > WINDOW) {
            state.PauseTiming();
            w = start;
            ticks = 1;
            state.ResumeTiming();
        }
        for (std::size_t i = 0; i < w.units.size(); ++i) {
            if (w.units[i].alive) w.progress_unit(i);
        }
        benchmark::DoNotOptimize(w.units.size());
    }
    state.counters["units"] = static_cast<double>(w.units.size());
}
BENCHMARK(BM_ProductionPhase)->Unit(benchmark::kMicrosecond);

void BM_StartWaitingItems(benchmark::State& state) {
    sim::World w = production_world(false);
    std::vector<std::size_t> producers;
    for (std::size_t i = 0; i < w.units.size(); ++i) {
        if (!w.units[i].production_queue.empty()) producers.push_back(i);
    }
    for (auto _ : state) {
        for (std::size_t i : producers) w.start_next_production(i);
        benchmark::DoNotOptimize(w.units[producers[0]].production_queue.size());
    }
    if (w.units[producers[0]].production_queue.size() != 5) state.SkipWithError("an item started");
    state.SetItemsProcessed(state.iterations() * PRODUCERS);
}
BENCHMARK(BM_StartWaitingItems)->Unit(benchmark::kMicrosecond);

void BM_TrainAndDequeue(benchmark::State& state) {
    sim::World w = production_world(true);
    std::uint32_t gateway = 0;
    for (const sim::SimUnit& u : w.units) {
        if (u.unit_type == 160) gateway = u.id;
    }
    (void)w.dequeue_production(gateway);
    for (auto _ : state) {
        const auto trained = w.train(gateway, 65);
        if (!trained) {
            state.SkipWithError(std::string(sim::to_string(trained.error())).c_str());
            break;
        }
        if (!w.dequeue_production(gateway)) state.SkipWithError("refused");
    }
}
BENCHMARK(BM_TrainAndDequeue)->Unit(benchmark::kMicrosecond);

}  // namespace

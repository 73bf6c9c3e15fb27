// The order phase over 1,600 units with a mix of orders, against the 42 ms a tick may take.
#include <benchmark/benchmark.h>

#include "fixtures/world_builder.hpp"
#include "handlers.hpp"
#include "sim/world.hpp"

namespace {

using namespace vornakel;
using sim::Order;

// Units stand on a grid of 40 columns, 96 px apart, so 1,600 of them end at (3808, 3808), inside
// the 4096 px map. The loop relies on every spawn succeeding: a 43rd row would start at y 4096,
// past the edge, so keep count at 1,680 or less.
sim::World crowd(std::size_t count) {
    fixtures::GameDataBuilder b;
    b.flingy(1, FlingyType{.top_speed = 256});
    b.unit(0).flingy = 1;
    sim::World w = fixtures::WorldBuilder(b.build()).size(128, 128).build();
    const Order mix[] = {Order::Idle{}, Order::Move{{3000, 3000}}, Order::HoldPosition{},
                         Order::Patrol{{100, 100}, {3900, 3900}, true}, Order::AttackMove{{50, 50}},
                         Order::Stop{}};
    for (std::size_t k = 0; k < count; ++k) {
        const auto x = static_cast<std::int32_t>(64 + (k % 40) * 96);
        const auto y = static_cast<std::int32_t>(64 + (k / 40) * 96);
        const std::size_t i = *w.spawn_px(static_cast<std::uint8_t>(k % 2), 0, x, y);
        // Six orders over two alternating owners give owner 0 Idle, HoldPosition and AttackMove,
        // and owner 1 Move, Patrol and Stop. Unit 10, for example, gets AttackMove and throttle 1.
        w.units[i].order = mix[k % std::size(mix)];
        w.units[i].order_throttle = static_cast<std::uint8_t>(k % 9);
    }
    return w;
}

void BM_DispatchOrders(benchmark::State& state) {
    const sim::World start = crowd(static_cast<std::size_t>(state.range(0)));
    sim::World w = start;
    std::size_t ticks = 0;
    for (auto _ : state) {
        w.dispatch_orders(w.units.size());
        benchmark::DoNotOptimize(w.handler_hits);
        // Copying the whole world back is slow, so the timer is paused for it. Each round then
        // measures the same first 200 dispatches.
        if (++ticks == 200) {  // keep the walkers from all arriving
            state.PauseTiming();
            w = start;
            ticks = 0;
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DispatchOrders)->Arg(1600)->Unit(benchmark::kMicrosecond);

void BM_OrderPaceLookup(benchmark::State& state) {
    std::uint64_t counted = 0;
    for (auto _ : state) {
        for (std::size_t id = 0; id < handlers::ORDER_ROW_COUNT; ++id) {
            const auto p = handlers::walk_order_rows(handlers::ORDER_ROWS, handlers::HANDLERS,
                                                     static_cast<std::uint8_t>(id));
            // Adds 1 for a row whose lookup yields a counter; using the sum below keeps the
            // lookups from being optimised away.
            counted += p.counter.has_value();
        }
        benchmark::DoNotOptimize(counted);
    }
    state.SetItemsProcessed(state.iterations() * handlers::ORDER_ROW_COUNT);
}
BENCHMARK(BM_OrderPaceLookup);

}  // namespace

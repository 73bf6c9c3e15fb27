// Target acquisition over a full match's idle armies, and path planning when a large group is sent
// across the map at once.
#include <benchmark/benchmark.h>

#include "core/rng.hpp"
#include "fixtures/game_data_builder.hpp"
#include "fixtures/world_builder.hpp"
#include "sim/world.hpp"

namespace {

using namespace vornakel;

constexpr std::uint16_t FIRST_TYPE = 30;  // 8 armed types, 30 to 37
constexpr std::uint16_t TYPE_COUNT = 8;
constexpr std::uint16_t WALKER = 10;

void set_box(UnitType& t, std::uint16_t h) {
    t.extent_left = t.extent_right = t.extent_up = t.extent_down = h;
}

SharedGameData bench_data() {
    fixtures::GameDataBuilder b;
    using namespace target_flags;
    for (std::uint16_t k = 0; k < TYPE_COUNT; ++k) {
        const auto weapon = static_cast<std::uint8_t>(1 + k);
        b.weapon(weapon, WeaponType{.target_flags = static_cast<std::uint16_t>(k % 3 == 0 ? GROUND : AIR | GROUND),
                                    .min_range = k == 5 ? 64u : 0u,
                                    .max_range = 32u + 28u * k});
        UnitType& t = b.unit(static_cast<std::uint16_t>(FIRST_TYPE + k));
        set_box(t, static_cast<std::uint16_t>(6 + 2 * (k % 4)));
        t.ground_weapon = weapon;
        t.air_weapon = k % 3 == 0 ? 130 : weapon;
        t.target_acquisition_range = static_cast<std::uint8_t>(k % 2 == 0 ? 0 : 3 + k);
        if (k == 7) t.flags = unit_flags::FLYER;
    }
    set_box(b.unit(WALKER), 8);
    b.unit(WALKER).flingy = 1;
    b.flingy(1, FlingyType{.top_speed = 1280, .acceleration = 64, .turn_radius = 40});
    return b.build();
}

// 1,600 idle units, 800 per player, over a 64 x 64 tile field; every unit looks for a target once.
void BM_AcquireTargets(benchmark::State& state) {
    fixtures::WorldBuilder wb(bench_data());
    wb.size(128, 128);
    Lcg r{7};
    for (int k = 0; k < 1600; ++k) {
        const auto x = static_cast<std::int32_t>(1024 + r.next() % 2048);
        const auto y = static_cast<std::int32_t>(1024 + r.next() % 2048);
        wb.unit(static_cast<std::uint8_t>(k % 2), static_cast<std::uint16_t>(FIRST_TYPE + r.next() % TYPE_COUNT), x, y);
    }
    sim::World w = wb.build();
    std::size_t found = 0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < w.units.size(); ++i) {
            if (w.acquire_target(i)) ++found;
        }
    }
    benchmark::DoNotOptimize(found);
    state.counters["units"] = static_cast<double>(w.units.size());
}
BENCHMARK(BM_AcquireTargets)->Unit(benchmark::kMillisecond);

// The same field through a bucket grid built once per pass.
void BM_AcquireTargetsGrid(benchmark::State& state) {
    fixtures::WorldBuilder wb(bench_data());
    wb.size(128, 128);
    Lcg r{7};
    for (int k = 0; k < 1600; ++k) {
        const auto x = static_cast<std::int32_t>(1024 + r.next() % 2048);
        const auto y = static_cast<std::int32_t>(1024 + r.next() % 2048);
        wb.unit(static_cast<std::uint8_t>(k % 2), static_cast<std::uint16_t>(FIRST_TYPE + r.next() % TYPE_COUNT), x, y);
    }
    sim::World w = wb.build();
    sim::TargetGrid grid;
    std::size_t found = 0;
    for (auto _ : state) {
        w.build_target_grid(grid);
        for (std::size_t i = 0; i < w.units.size(); ++i) {
            if (w.acquire_target(i, grid)) ++found;
        }
    }
    benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_AcquireTargetsGrid)->Unit(benchmark::kMillisecond);

// 200 units in a block on a 128 x 128 tile map, all sent to the far corner at once: one iteration
// is the tick on which every one of them plans its path and takes its first step. The argument
// is the number of walls across the way, open alternately at the bottom and the top.
void BM_FarMoveGoals(benchmark::State& state) {
    fixtures::WorldBuilder wb(bench_data());
    wb.size(128, 128);
    const auto walls = static_cast<std::uint32_t>(state.range(0));
    for (std::uint32_t wall = 1; wall <= walls; ++wall) {
        const std::uint32_t col = wall * 512 / (walls + 1);
        const bool from_top = wall % 2 == 1;
        for (std::uint32_t row = 0; row < 400; ++row) wb.block_cell(col, from_top ? row : 511 - row);
    }
    for (int k = 0; k < 200; ++k) {
        wb.unit(0, WALKER, 200 + (k % 20) * 24, 1500 + (k / 20) * 24);
    }
    const sim::World start = wb.build();
    sim::World w = start;
    bool far_side = true;
    for (auto _ : state) {
        const std::int32_t gx = far_side ? 3500 : 200;
        const std::int32_t gy = far_side ? 3500 : 200;
        w.tick += 1;
        for (std::size_t i = 0; i < w.units.size(); ++i) {
            benchmark::DoNotOptimize(w.move_towards(i, gx + static_cast<std::int32_t>(i % 20) * 24,
                                                    gy + static_cast<std::int32_t>(i / 20) * 24, 1024));
        }
        far_side = !far_side;
    }
    std::size_t waypoints = 0;
    for (const auto& u : w.units) waypoints += u.waypoints.size();
    state.counters["waypoints"] = static_cast<double>(waypoints);
}
BENCHMARK(BM_FarMoveGoals)->Arg(0)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

// The same group walking on after planning: the per-tick cost of 200 moving units.
void BM_MovingGroupTick(benchmark::State& state) {
    fixtures::WorldBuilder wb(bench_data());
    wb.size(128, 128);
    for (int k = 0; k < 200; ++k) wb.unit(0, WALKER, 200 + (k % 20) * 24, 1500 + (k / 20) * 24);
    const sim::World start = wb.build();
    sim::World w = start;
    int ticks = 0;
    for (auto _ : state) {
        if (++ticks == 400) {
            state.PauseTiming();
            w = start;
            ticks = 0;
            state.ResumeTiming();
        }
        w.tick += 1;
        for (std::size_t i = 0; i < w.units.size(); ++i) {
            benchmark::DoNotOptimize(w.move_towards(i, 3500 + static_cast<std::int32_t>(i % 20) * 24,
                                                    1500 + static_cast<std::int32_t>(i / 20) * 24, 1024));
        }
    }
}
BENCHMARK(BM_MovingGroupTick)->Unit(benchmark::kMicrosecond);

}  // namespace

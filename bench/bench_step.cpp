// One World::step of a full match (256 x 256 tiles, 1,600 live units of mixed kinds), and each of
// its phases on its own over the same World.
#include <benchmark/benchmark.h>

#include "fixtures/game_data_builder.hpp"
#include "fixtures/world_builder.hpp"
#include "sim/world.hpp"

namespace {

using namespace vornakel;

SharedGameData bench_data() {
    fixtures::GameDataBuilder b;
    auto box = [&](std::uint16_t id, std::uint16_t half, std::int32_t hp) -> UnitType& {
        UnitType& t = b.unit(id);
        t.extent_left = t.extent_right = t.extent_up = t.extent_down = half;
        t.hit_points = hp * 256;
        t.sight_range = 7;
        t.group_flags = 0x08;
        t.build_score = 50;
        return t;
    };
    box(0, 8, 40).flags = unit_flags::ORGANIC;
    box(1, 8, 45).flags = unit_flags::ORGANIC | unit_flags::HAS_ENERGY;
    box(7, 8, 60).flags = unit_flags::ORGANIC | unit_flags::WORKER;
    box(38, 10, 80).flags = unit_flags::ORGANIC | unit_flags::REGENERATES;
    UnitType& zealot = box(65, 10, 100);
    zealot.shields_enabled = true;
    zealot.shields = 60;
    for (std::uint16_t id : {106, 156, 160}) {
        UnitType& t = box(id, 32, 1000);
        t.flags = unit_flags::BUILDING;
        t.group_flags = 0x10;
    }
    b.unit(0).build_time = 24;
    b.unit(160).shields_enabled = true;
    b.unit(160).shields = 500;
    b.weapon(34, WeaponType{.damage_amount = 1, .cooldown = 75});
    b.weapon(60, WeaponType{.damage_amount = 1});
    return b.build();
}

sim::World full_match() {
    sim::World w = fixtures::WorldBuilder(bench_data())
                       .size(256, 256)
                       .players(std::vector<sim::Race>(8, sim::Race::Veveda))
                       .build();
    w.vision.emplace(256, 256);
    w.players[7].rescuable = true;
    const std::uint16_t mix[] = {0, 1, 7, 38, 65, 0, 38, 1, 65, 0};
    std::uint64_t seed = 12345;
    auto next = [&] {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::int32_t>(seed >> 40);
    };
    // 8 players x (4 halls training, 4 pylons with gateways, 192 units).
    for (std::uint8_t p = 0; p < 8; ++p) {
        const std::int32_t bx = 512 + 1024 * (p % 4) * 2;
        const std::int32_t by = 1024 + 3072 * (p / 4) * 2;
        for (int k = 0; k < 4; ++k) {
            auto hall = *w.spawn_px(p, 106, bx + 200 * k, by);
            w.units[hall].rally = sim::Point{bx + 200 * k, by + 300};
            for (int q = 0; q < 5; ++q) w.units[hall].production_queue.push_back(sim::Order::Train{0});
            w.spawn_px(p, 156, bx + 200 * k, by + 600).value();
            w.spawn_px(p, 160, bx + 200 * k + 80, by + 600).value();
        }
        for (int k = 0; k < 188; ++k) {
            const std::int32_t x = bx + (next() % 1200);
            const std::int32_t y = by + 800 + (next() % 1200);
            const auto i = *w.spawn_px(p, mix[k % 10], x, y);
            sim::SimUnit& u = w.units[i];
            u.hp = std::max(256, u.hp - 256 * (k % 7));
            u.shields = 0;
            if (k % 100 == 0) u.status.irradiate_timer = 1000;
            if (k % 9 == 0) u.status.cloaked = true;
            if (k % 13 == 0) u.status.stim_timer = 1000;
        }
    }
    for (int i = 0; i < 16; ++i) w.step();
    return w;
}

constexpr int REPS = 9;

// Consecutive steps of the same match, so every eighth-tick phase is counted at its rate.
void BM_Step(benchmark::State& state) {
    sim::World w = full_match();
    for (auto _ : state) {
        w.step();
        benchmark::DoNotOptimize(w.tick);
    }
    std::size_t alive = 0;
    for (const auto& u : w.units) alive += u.alive ? 1 : 0;
    state.counters["alive"] = static_cast<double>(alive);
}
BENCHMARK(BM_Step)->Unit(benchmark::kMicrosecond)->Repetitions(REPS)->ReportAggregatesOnly(true);

// A phase alone, run again and again on one World with the tick held, so that the phases that
// depend on the tick's remainder do the same work every time.
template <class F>
void run_phase(benchmark::State& state, std::uint64_t at_tick, F phase) {
    sim::World w = full_match();
    for (auto _ : state) {
        w.tick = at_tick;
        phase(w);
        benchmark::ClobberMemory();
    }
}

void BM_Phase_UnitLoop(benchmark::State& s) {
    run_phase(s, 17, [](sim::World& w) { w.step_units(w.units.size()); });
}
void BM_Phase_UnitLoopEighth(benchmark::State& s) {
    run_phase(s, 24, [](sim::World& w) { w.step_units(w.units.size()); });
}
void BM_Phase_Dispatch(benchmark::State& s) { run_phase(s, 17, [](sim::World& w) { w.dispatch_orders(w.units.size()); }); }
void BM_Phase_Crowd(benchmark::State& s) { run_phase(s, 17, [](sim::World& w) { w.step_crowd(); }); }
void BM_Phase_Creep(benchmark::State& s) { run_phase(s, 24, [](sim::World& w) { w.step_creep(); }); }
void BM_Phase_Effects(benchmark::State& s) {
    run_phase(s, 17, [](sim::World& w) {
        w.step_mines();
        w.step_bunker_fire();
        w.step_medics();
        w.step_delayed_hits();
        w.step_projectiles();
        w.step_nukes();
        w.step_larvae();
    });
}
void BM_Phase_Vision(benchmark::State& s) { run_phase(s, 17, [](sim::World& w) { w.update_vision(); }); }
void BM_Phase_Rescue(benchmark::State& s) { run_phase(s, 16, [](sim::World& w) { w.step_rescue(); }); }
void BM_Phase_Score(benchmark::State& s) { run_phase(s, 17, [](sim::World& w) { w.step_score(); }); }
void BM_Phase_GameEnd(benchmark::State& s) { run_phase(s, 17, [](sim::World& w) { w.step_game_end(); }); }
void BM_Phase_Triggers(benchmark::State& s) { run_phase(s, 17, [](sim::World& w) { w.step_triggers(); }); }

#define PHASE(f) BENCHMARK(f)->Unit(benchmark::kMicrosecond)->Repetitions(REPS)->ReportAggregatesOnly(true)
PHASE(BM_Phase_UnitLoop);
PHASE(BM_Phase_UnitLoopEighth);
PHASE(BM_Phase_Dispatch);
PHASE(BM_Phase_Crowd);
PHASE(BM_Phase_Creep);
PHASE(BM_Phase_Effects);
PHASE(BM_Phase_Vision);
PHASE(BM_Phase_Rescue);
PHASE(BM_Phase_Score);
PHASE(BM_Phase_GameEnd);
PHASE(BM_Phase_Triggers);

}  // namespace

// One World::step of a full match (256 x 256 tiles, 1,600 live units of mixed kinds), and each of
// its phases on its own over the same World; then an armed match of the three races, stepped and
// hashed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "fixtures/game_data_builder.hpp"
#include "fixtures/long_match.hpp"
#include "fixtures/world_builder.hpp"
#include "replay.hpp"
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
    // 8 players x (4 halls training, 4 pylons with gateways, 192 units), four bases across the
    // top half of the map and four across the bottom half, every unit on the map.
    for (std::uint8_t p = 0; p < 8; ++p) {
        const std::int32_t bx = 300 + 2000 * (p % 4);
        const std::int32_t by = 300 + 4000 * (p / 4);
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

// --- an armed match of the three races ---

struct RaceKit {
    sim::Race race;
    std::uint16_t hall, worker, soldier;
};
constexpr RaceKit KITS[3] = {
    {sim::Race::Veveda, 106, 7, 0},    // command centre, worker, rifleman (instant hits)
    {sim::Race::Vare, 131, 41, 38},    // hatchery, drone, spine thrower (homing shots)
    {sim::Race::Vedadod, 154, 64, 65}, // nexus, probe, blade warrior (melee, shields)
};
constexpr std::uint16_t MINERAL = 176;

SharedGameData armed_data() {
    fixtures::GameDataBuilder b;
    const auto box = [&](std::uint16_t id, std::uint16_t half) -> UnitType& {
        UnitType& t = b.unit(id);
        t.extent_left = t.extent_right = t.extent_up = t.extent_down = half;
        return t;
    };
    b.flingy(1, FlingyType{.top_speed = 1024, .acceleration = 256, .halt_distance = 0, .turn_radius = 40,
                           .movement_control = 2});
    b.flingy(2, FlingyType{.top_speed = 2560, .movement_control = 2});  // the homing shot
    // Rifle, spines and blades; every worker carries a short cutter.
    b.weapon(0, WeaponType{.target_flags = 0x3, .max_range = 128, .damage_type = 3, .behaviour = 2,
                           .explosion_type = 1, .damage_amount = 6, .cooldown = 15});
    b.weapon(22, WeaponType{.graphics = 2, .target_flags = 0x3, .max_range = 128, .damage_type = 3,
                            .behaviour = 1, .remove_after = 40, .explosion_type = 1,
                            .damage_amount = 10, .cooldown = 15});
    b.weapon(64, WeaponType{.target_flags = 0x2, .max_range = 15, .damage_type = 3, .behaviour = 2,
                            .explosion_type = 1, .damage_amount = 8, .cooldown = 22,
                            .damage_factor = 2});
    b.weapon(13, WeaponType{.target_flags = 0x2, .max_range = 10, .damage_type = 3, .behaviour = 2,
                            .explosion_type = 1, .damage_amount = 5, .cooldown = 15});
    const std::uint8_t soldier_weapon[3] = {0, 22, 64};
    const std::int32_t soldier_hp[3] = {40, 80, 100};
    for (int r = 0; r < 3; ++r) {
        const RaceKit& k = KITS[r];
        UnitType& hall = box(k.hall, 48);
        hall.flags = unit_flags::BUILDING;
        hall.hit_points = 1500 * 256;
        hall.supply_provided = 255;
        hall.sight_range = 10;
        UnitType& worker = box(k.worker, 11);
        worker.flags = unit_flags::WORKER | unit_flags::ORGANIC;
        worker.hit_points = 40 * 256;
        worker.flingy = 1;
        worker.ground_weapon = 13;
        worker.air_weapon = 130;
        worker.sight_range = 7;
        worker.supply_required = 1;
        worker.build_time = 60;
        UnitType& soldier = box(k.soldier, 10);
        soldier.flags = unit_flags::ORGANIC;
        soldier.hit_points = soldier_hp[r] * 256;
        soldier.flingy = 1;
        soldier.ground_weapon = soldier_weapon[r];
        soldier.air_weapon = r == 2 ? 130 : soldier_weapon[r];
        soldier.sight_range = 7;
        soldier.target_acquisition_range = 4;
        soldier.supply_required = 1;
        soldier.build_time = 120;
        soldier.size = 1;
    }
    b.unit(65).shields_enabled = true;
    b.unit(65).shields = 60;
    b.unit(154).shields_enabled = true;
    b.unit(154).shields = 1000;
    box(MINERAL, 16).flags = 0;
    return b.build();
}

// Eight players, the three races in turn, two sides of four (teams 0 and 1). Each player mines
// with 24 workers at its town hall, trains workers and soldiers there, and has 176 soldiers
// marching on the other side's bases, so that the armies meet in the middle: 1,600 armed units.
sim::World armed_match(int soldiers = 176) {
    std::vector<sim::Race> races;
    for (int p = 0; p < 8; ++p) races.push_back(KITS[p % 3].race);
    sim::World w = fixtures::WorldBuilder(armed_data()).size(256, 256).players(races).build();
    w.vision.emplace(256, 256);
    std::uint64_t seed = 4242;
    const auto next = [&](std::int32_t n) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::int32_t>((seed >> 33) % static_cast<std::uint64_t>(n));
    };
    for (std::uint8_t p = 0; p < 8; ++p) {
        const RaceKit& k = KITS[p % 3];
        const bool left = p < 4;
        w.players[p].team = left ? 0 : 1;
        w.players[p].minerals = 100000;
        const std::int32_t hx = left ? 600 : 8192 - 600;
        const std::int32_t hy = 700 + 1900 * (p % 4);
        const std::size_t hall = w.spawn_px(p, k.hall, hx, hy).value();
        for (int q = 0; q < 5; ++q) {
            w.units[hall].production_queue.push_back(sim::Order::Train{q % 2 == 0 ? k.soldier : k.worker});
        }
        const std::int32_t fx = left ? hx - 250 : hx + 250;
        std::vector<std::uint32_t> fields;
        for (int f = 0; f < 8; ++f) {
            const std::size_t i = w.spawn_px(p, MINERAL, fx, hy - 280 + f * 70).value();
            w.units[i].resource_amount = 1500;
            fields.push_back(w.units[i].id);
        }
        for (int k2 = 0; k2 < 24; ++k2) {
            const std::int32_t x = (hx + fx) / 2 + next(60) - 30;
            const std::size_t i = w.spawn_px(p, k.worker, x, hy - 200 + k2 * 16).value();
            (void)w.issue(w.units[i].id, sim::Order::Gather{fields[static_cast<std::size_t>(k2 % 8)]});
        }
        // The army, a block short of the middle, marching through it.
        const std::int32_t ax = left ? 3300 : 8192 - 3300;
        const std::int32_t target_x = left ? 8192 - 600 : 600;
        const int columns = soldiers > 200 ? 16 : 8;
        for (int s = 0; s < soldiers; ++s) {
            const std::int32_t x = ax + (left ? -1 : 1) * (s % columns) * 28 + next(10);
            const std::int32_t y = 1600 + (p % 4) * 1250 + (s / columns) * 24 + next(10);
            const std::size_t i = w.spawn_px(p, k.soldier, x, y).value();
            (void)w.issue(w.units[i].id, sim::Order::AttackMove{{target_x, y}});
        }
    }
    for (int i = 0; i < 24; ++i) w.step();
    return w;
}

constexpr int ARMED_TICKS = 240;  // ten seconds of the fight, then the same again from the start

// Steps from `start`, ten game seconds at a time, back to the start after each ten seconds.
void step_from(benchmark::State& state, const sim::World& start) {
    sim::World w = start;
    int ticks = 0;
    for (auto _ : state) {
        if (ticks == ARMED_TICKS) {
            state.PauseTiming();
            w = start;
            ticks = 0;
            state.ResumeTiming();
        }
        w.step();
        ++ticks;
        benchmark::DoNotOptimize(w.tick);
    }
}

// Steps of the armed match, ten game seconds at a time from the same start, so that each
// repetition sees the same fight.
void BM_ArmedMatchStep(benchmark::State& state) {
    const sim::World start = armed_match();
    step_from(state, start);
    // What the ten seconds hold: units at the start, and deaths, mining and training in them.
    std::size_t armed = 0;
    for (const auto& u : start.units) {
        const UnitType& t = start.game_data->units[u.unit_type];
        armed += u.alive && t.ground_weapon < start.game_data->weapons.size() ? 1 : 0;
    }
    sim::World after = start;
    for (int i = 0; i < ARMED_TICKS; ++i) after.step();
    std::int64_t deaths = 0, mined = 0;
    for (std::size_t p = 0; p < after.players.size(); ++p) {
        deaths += after.players[p].losses - start.players[p].losses;
        mined += after.players[p].minerals_gathered - start.players[p].minerals_gathered;
    }
    const auto made = static_cast<std::int64_t>(after.units.size() - start.units.size());
    state.counters["armed"] = static_cast<double>(armed);
    state.counters["deaths"] = static_cast<double>(deaths);
    state.counters["mined"] = static_cast<double>(mined);
    state.counters["new_units"] = static_cast<double>(made);  // trained units and larvae
}
// The fastest repetition as well: on a shared machine it is the one least disturbed.
double fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

BENCHMARK(BM_ArmedMatchStep)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(ARMED_TICKS)
    ->Repetitions(REPS)
    ->ComputeStatistics("min", fastest)
    ->ReportAggregatesOnly(true);

// The state hash of the armed match once the fight is on.
void BM_ArmedMatchStateHash(benchmark::State& state) {
    sim::World w = armed_match();
    for (int i = 0; i < 120; ++i) w.step();
    for (auto _ : state) benchmark::DoNotOptimize(replay::state_hash(w));
}
BENCHMARK(BM_ArmedMatchStateHash)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(REPS)
    ->ComputeStatistics("min", fastest)
    ->ReportAggregatesOnly(true);

// The armed match at three sizes: 400, 1,600 and 6,400 armed units (24 workers and the rest
// soldiers per player), a tenth of the ten seconds from the same start each time.
void BM_ArmedMatchScale(benchmark::State& state) {
    const int soldiers = static_cast<int>(state.range(0)) / 8 - 24;
    const sim::World start = armed_match(soldiers);
    step_from(state, start);
}
BENCHMARK(BM_ArmedMatchScale)
    ->Arg(400)
    ->Arg(1600)
    ->Arg(6400)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(48)
    ->Repetitions(5)
    ->ComputeStatistics("min", fastest)
    ->ReportAggregatesOnly(true);

// Fast-forward of a whole 20-minute match (28,800 ticks) with its script: two players of about
// 100 units, and eight players of about 1,600 units moving, mining and fighting.
constexpr std::uint64_t MATCH_TICKS = 28'800;
void BM_FastForward(benchmark::State& state) {
    const bool eight = state.range(0) == 8;
    const fixtures::LongMatchSize size = eight ? fixtures::LongMatchSize{8, 150, 40, 256}
                                               : fixtures::LongMatchSize{2, 40, 10, 96};
    const sim::World start = fixtures::long_match(size);
    std::size_t units = 0;
    for (auto _ : state) {
        state.PauseTiming();
        sim::World w = start;
        state.ResumeTiming();
        fixtures::play_long_match(w, MATCH_TICKS);
        benchmark::DoNotOptimize(w.tick);
        units = w.units.size();
    }
    state.counters["start_units"] = static_cast<double>(start.units.size());
    state.counters["units_made"] = static_cast<double>(units);
}
BENCHMARK(BM_FastForward)
    ->Arg(2)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// The crowd pass alone on the eight-player match near tick 3,000, where the armies have met and
// the mineral lines are full: each run starts from a fresh copy, so every run pushes the same
// pairs.
constexpr std::uint64_t CROWD_TICK = 3'000;
const sim::World& crowd_match() {
    static const sim::World start = [] {
        sim::World w = fixtures::long_match({8, 150, 40, 256});
        fixtures::play_long_match(w, CROWD_TICK);
        return w;
    }();
    return start;
}
void BM_FastForwardCrowd(benchmark::State& state) {
    // Played once for all repetitions.
    const sim::World& start = crowd_match();
    sim::World w = start;
    for (auto _ : state) {
        state.PauseTiming();
        w = start;
        state.ResumeTiming();
        w.step_crowd();
        benchmark::ClobberMemory();
    }
    state.counters["units"] = static_cast<double>(start.units.size());
}
BENCHMARK(BM_FastForwardCrowd)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(REPS)
    ->ComputeStatistics("min", fastest)
    ->ReportAggregatesOnly(true);

// The path side of the armed match: ten seconds of it, with the ground plans that were searched
// per tick (the others were reused from a unit's own last plan or another unit's in the same cells).
void BM_ArmedMatchPathSearches(benchmark::State& state) {
    const sim::World start = armed_match();
    sim::World w = start;
    std::uint64_t ticks = 0;
    for (auto _ : state) {
        w.step();
        ++ticks;
    }
    state.counters["searched_per_tick"] =
        static_cast<double>(w.path_work.memo.searches) / static_cast<double>(std::max<std::uint64_t>(ticks, 1));
    state.counters["kept_per_tick"] =
        static_cast<double>(w.path_work.kept.answers) / static_cast<double>(std::max<std::uint64_t>(ticks, 1));
}
BENCHMARK(BM_ArmedMatchPathSearches)->Unit(benchmark::kMicrosecond)->Iterations(ARMED_TICKS);

}  // namespace

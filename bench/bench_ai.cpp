// The built-in computer players' share of a step: 8 of them in a 1,600-unit match, with the
// simulation stepping between their calls but timed apart from them.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <tuple>
#include <vector>

#include "ai.hpp"
#include "fixtures/game_data_builder.hpp"
#include "fixtures/world_builder.hpp"
#include "sim/world.hpp"

namespace {

using namespace vornakel;

constexpr int PLAYERS = 8;

// The thread's own CPU time: a tick whose CPU time matches its wall time was work, not a wait for
// the core.
double thread_cpu_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

struct Kit {
    std::uint16_t worker, supply;
    std::vector<std::uint16_t> buildings;
    std::vector<std::uint16_t> army;
};

Kit kit_of(sim::Race r) {
    switch (r) {
        case sim::Race::Vare: return {41, 42, {142, 149, 135}, {37, 38}};
        case sim::Race::Vedadod: return {64, 156, {160, 157, 164, 166}, {65, 66}};
        default: return {7, 109, {111, 110, 112, 113, 122}, {0, 5}};
    }
}

// Eight bases in a 4 x 2 grid, each with its town hall, 18 workers, the first buildings of its
// build order, 10 supply units or buildings and 160 army units: 1,632 units with the resources.
sim::World big_match() {
    static const SharedGameData data = fixtures::GameDataBuilder().match_types().build();
    std::vector<sim::Race> races;
    for (int p = 0; p < PLAYERS; ++p) races.push_back(static_cast<sim::Race>(p % 3));
    fixtures::WorldBuilder b(data);
    b.size(128, 128).players(races);
    for (int p = 0; p < PLAYERS; ++p) {
        b.start(static_cast<std::uint8_t>(p), 512 + 1024 * (p % 4), 1024 + 2048 * (p / 4));
    }
    sim::World w = b.build();
    for (int p = 0; p < PLAYERS; ++p) {
        const auto owner = static_cast<std::uint8_t>(p);
        const std::int32_t cx = 512 + 1024 * (p % 4), cy = 1024 + 2048 * (p / 4);
        const Kit k = kit_of(races[p]);
        const auto put = [&](std::uint16_t type, std::int32_t x, std::int32_t y) {
            (void)w.spawn(owner, type, x, y);
        };
        for (int i = 0; i < 14; ++i) put(k.worker, cx - 200 + 28 * i, cy + 100);
        for (std::size_t i = 0; i < k.buildings.size(); ++i) {
            put(k.buildings[i], cx - 320 + 128 * static_cast<std::int32_t>(i), cy + 300);
        }
        for (int i = 0; i < 10; ++i) put(k.supply, cx - 400 + 80 * i, cy + 420);
        for (int i = 0; i < 160; ++i) {
            put(k.army[i % 2], cx - 400 + 32 * (i % 25), cy + 520 + 32 * (i / 25));
        }
        w.players[p].minerals = 2000;
        w.players[p].gas = 1000;
    }
    w.creep_level.assign(w.creep_level.size(), 3);
    w.act_log.emplace();
    return w;
}

// One iteration is a whole match of 10,000 ticks; the reported time is the computer players'
// alone, with their mean and worst tick and the ticks above 1 ms as counters. The worst tick's CPU
// time tells work from preemption. The ticks where a recorded order made the act log reallocate
// are counted and left out of a second worst tick, in wall and in CPU time: that copy grows with
// the match's history, not with the computer players' decisions.
void BM_EightAisTenThousandTicks(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        sim::World w = big_match();
        std::vector<ai::SimpleAi> ais;
        for (int p = 0; p < PLAYERS; ++p) ais.emplace_back(static_cast<std::uint8_t>(p));
        state.ResumeTiming();
        double total = 0, worst = 0, worst_cpu = 0, worst_no_growth = 0, worst_no_growth_cpu = 0;
        int over_1ms = 0, log_growths = 0;
        constexpr int TICKS = 10000;
        for (int t = 0; t < TICKS; ++t) {
            const std::size_t log_capacity = w.act_log->capacity();
            const double cpu_start = thread_cpu_seconds();
            const auto start = std::chrono::steady_clock::now();
            for (ai::SimpleAi& a : ais) a.update(w, w.enemy_town_hall(a.player, 0));
            const double took =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const double cpu = thread_cpu_seconds() - cpu_start;
            total += took;
            if (took > worst) {
                worst = took;
                worst_cpu = cpu;
            }
            over_1ms += took > 1e-3;
            if (w.act_log->capacity() != log_capacity) {
                ++log_growths;
            } else {
                worst_no_growth = std::max(worst_no_growth, took);
                worst_no_growth_cpu = std::max(worst_no_growth_cpu, cpu);
            }
            w.step();
        }
        state.SetIterationTime(total);
        state.counters["ai_mean_us"] = total / TICKS * 1e6;
        state.counters["ai_worst_us"] = worst * 1e6;
        state.counters["ticks_over_1ms"] = over_1ms;
        state.counters["ai_worst_cpu_us"] = worst_cpu * 1e6;
        state.counters["log_growth_ticks"] = log_growths;
        state.counters["ai_worst_no_growth_us"] = worst_no_growth * 1e6;
        state.counters["ai_worst_no_growth_cpu_us"] = worst_no_growth_cpu * 1e6;
        state.counters["units"] = static_cast<double>(w.units.size());
        state.counters["acts"] = static_cast<double>(w.act_log->size());
    }
}
BENCHMARK(BM_EightAisTenThousandTicks)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The placement searches a computer player asks for, 1,200 ticks into the same match: each
// base's build-order buildings (its gas building among them), its supply building and its extra
// production building, from its home.
void BM_BuildSpotsOfEightBases(benchmark::State& state) {
    sim::World w = big_match();
    std::vector<ai::SimpleAi> ais;
    for (int p = 0; p < PLAYERS; ++p) ais.emplace_back(static_cast<std::uint8_t>(p));
    for (int t = 0; t < 1200; ++t) {
        for (ai::SimpleAi& a : ais) a.update(w, w.enemy_town_hall(a.player, 0));
        w.step();
    }
    std::vector<std::tuple<std::uint8_t, std::uint16_t, sim::Point>> asks;
    for (const ai::SimpleAi& a : ais) {
        if (!a.home) continue;
        const sim::Race race = w.players[a.player].race;
        const Kit k = kit_of(race);
        std::vector<std::uint16_t> types = k.buildings;
        if (race != sim::Race::Vare) types.push_back(k.supply);
        types.push_back(race == sim::Race::Vare ? 131 : k.buildings.front());
        for (const std::uint16_t t : types) asks.emplace_back(a.player, t, *a.home);
    }
    std::size_t found = 0;
    for (auto _ : state) {
        for (const auto& [player, type, home] : asks) {
            const auto spot = w.find_build_spot(player, type, home.x, home.y);
            found += spot.has_value();
            benchmark::DoNotOptimize(spot);
        }
    }
    state.counters["asks"] = static_cast<double>(asks.size());
    state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
    state.counters["per_ask"] = benchmark::Counter(
        static_cast<double>(asks.size()),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BuildSpotsOfEightBases)->Unit(benchmark::kMicrosecond);

}  // namespace

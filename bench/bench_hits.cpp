// Splash hit resolution in a full match: 200 splash hits per tick among 1,600 units.
#include <benchmark/benchmark.h>

#include "core/rng.hpp"
#include "fixtures/game_data_builder.hpp"
#include "fixtures/world_builder.hpp"
#include "sim/world.hpp"

namespace {

using namespace vornakel;

constexpr std::uint16_t TROOPER = 0;
// Index into the weapon table, used both to define the weapon and to fetch it in the benchmark.
constexpr std::uint8_t SPLASH = 2;

SharedGameData bench_data() {
    fixtures::GameDataBuilder b;
    UnitType& t = b.unit(TROOPER);
    t.extent_left = t.extent_right = t.extent_up = t.extent_down = 8;
    t.hit_points = 100000 * 256;  // nobody dies, so every tick does the same work
    t.size = 2;
    t.armor = 1;
    b.weapon(SPLASH, WeaponType{.target_flags = 0x3, .damage_type = 1, .behaviour = 4,
                                .explosion_type = 2, .inner_splash = 10, .medium_splash = 25,
                                .outer_splash = 40, .damage_amount = 20});
    return b.build();
}

void BM_SplashHits(benchmark::State& state) {
    fixtures::WorldBuilder wb(bench_data());
    wb.size(128, 128);
    wb.players({sim::Race::Veveda, sim::Race::Vare});
    // A fixed seed, with x drawn before y in separate statements, gives the same layout in every
    // run.
    Lcg r{7};
    // 1,600 units spread over 64 x 64 tiles, so each splash finds a few victims.
    for (int k = 0; k < 1600; ++k) {
        const auto x = static_cast<std::int32_t>(100 + r.next() % 2048);
        const auto y = static_cast<std::int32_t>(100 + r.next() % 2048);
        // Owners alternate, so neighbours in spawn order belong to opposing players.
        wb.unit(static_cast<std::uint8_t>(k % 2), TROOPER, x, y);
    }
    sim::World w = wb.build();
    // A copy, so the hits read the weapon from a local and not from the shared game data.
    const WeaponType weapon = w.game_data->weapons[SPLASH];
    std::size_t hit = 0;
    for (auto _ : state) {
        for (int k = 0; k < 200; ++k) {
            // Steps through the units by eight and aims at the next one. With 1,600 units, hits 0
            // to 199 use attackers 0, 8, ... 1592, and hit 200 wraps to 0, so every iteration
            // repeats the same 200 pairs.
            const std::size_t attacker = (hit * 8) % w.units.size();
            const std::size_t target = (hit * 8 + 1) % w.units.size();
            const sim::SimUnit& t = w.units[target];
            w.resolve_hit_type(w.units[attacker].owner, t.id, attacker, SPLASH, weapon, t.x, t.y, 1);
            ++hit;
        }
        benchmark::DoNotOptimize(w.units.data());
    }
}

// Only the statistics over the five repetitions are printed, not each run.
BENCHMARK(BM_SplashHits)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

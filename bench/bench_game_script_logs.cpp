// The game script's logs on a big match: the state summary written after every step and the unit
// dump, each against a playing match with selected miners and armies on the march.
#include <benchmark/benchmark.h>

#include <string>

#include "app.hpp"
#include "fixtures/long_match.hpp"
#include "game_script.hpp"

namespace {

namespace fixtures = vornakel::fixtures;
namespace gs = qm_view::game_script;

qm_view::App match_app(std::uint8_t players, std::uint32_t soldiers, std::uint32_t workers) {
    vornakel::sim::World w = fixtures::long_match({.players = players, .soldiers = soldiers, .workers = workers, .map_tiles = 256});
    fixtures::play_long_match(w, 60);
    qm_view::App app{std::move(w)};
    app.menu_shown = false;
    app.local_player = 0;
    // A dozen of the local player's units, workers first, as a drag would select them.
    for (const auto& u : app.world.units)
        if (u.alive && u.owner == 0 && app.selection.size() < 12) app.selection.push_back(u.id);
    return app;
}

std::size_t live(const qm_view::App& app) {
    std::size_t n = 0;
    for (const auto& u : app.world.units) n += u.alive;
    return n;
}

void BM_state_summary(benchmark::State& state) {
    const qm_view::App app = match_app(4, 220, 30);
    for (auto _ : state) {
        std::string line = gs::state_summary(app);
        benchmark::DoNotOptimize(line);
    }
    state.counters["units"] = static_cast<double>(live(app));
}
BENCHMARK(BM_state_summary)->Unit(benchmark::kMicrosecond);

void BM_unit_dump(benchmark::State& state) {
    const qm_view::App app = match_app(8, 170, 30);
    for (auto _ : state) {
        std::string dump = gs::unit_dump(app);
        benchmark::DoNotOptimize(dump);
    }
    state.counters["units"] = static_cast<double>(live(app));
}
BENCHMARK(BM_unit_dump)->Unit(benchmark::kMicrosecond);

}  // namespace

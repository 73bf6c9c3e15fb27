// Game sessions: a saved 30-minute match of about 200 units re-simulated on load, and the search
// of a 500-map list for the saved map.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "app.hpp"
#include "fixtures/session_maps.hpp"
#include "fixtures/temp_dir.hpp"
#include "qm_view/session_fixture.hpp"
#include "session.hpp"

namespace {

namespace fs = std::filesystem;
namespace session = vornakel::fixtures::session;
using vornakel::replay::SaveFile;

constexpr std::uint64_t MATCH_TICKS = 43'000;

// The match played once with scripted orders every 48 ticks: each army keeps to its own half,
// so every unit stays on the field for the whole match.
SaveFile recorded_match(qm_view::testing_app::SessionApp& s) {
    const std::size_t index = s.add_map("armies.chk", session::army_map(100, 96), "Armies");
    s.app.load_map(index);
    vornakel::sim::World& w = s.app.world;
    SaveFile save;
    save.recording.seed = w.rng.state;
    const std::int32_t side = 32 * 96;
    while (w.tick < MATCH_TICKS) {
        if (w.tick % 48 == 0)
            for (std::size_t i = 0; i < w.units.size(); i += 4) {
                const auto& u = w.units[i];
                if (!u.alive || u.unit_type != 0)
                    continue;
                const std::int32_t x = static_cast<std::int32_t>((w.tick / 48 * 37 + i * 53) % (side / 2 - 64)) + 32;
                const std::int32_t y = static_cast<std::int32_t>((w.tick / 48 * 29 + i * 17) % (side - 64)) + 32;
                (void)w.issue(u.id, vornakel::sim::Order::Move{{u.owner == 0 ? x : side - x, y}});
            }
        w.step();
    }
    save.map_index = static_cast<std::uint32_t>(index);
    save.map_bytes = s.app.map_bytes;
    save.races = s.app.slot_races;
    save.save_tick = w.tick;
    save.recording.acts = *w.act_log;
    return save;
}

void BM_build_from_save_43000_ticks_200_units(benchmark::State& state) {
    qm_view::testing_app::SessionApp s;
    const SaveFile save = recorded_match(s);
    std::size_t units = 0;
    for (const auto& u : s.app.world.units)
        units += u.alive && u.unit_type == 0;
    if (units < 190)
        state.SkipWithError("the armies did not stay on the field");
    for (auto _ : state) {
        if (!s.app.build_from_save(save))
            state.SkipWithError("the record did not build");
        benchmark::DoNotOptimize(s.app.world.tick);
    }
    state.counters["ticks_per_s"] = benchmark::Counter(static_cast<double>(MATCH_TICKS) * state.iterations(),
                                                       benchmark::Counter::kIsRate);
    state.counters["soldiers"] = static_cast<double>(units);
    state.counters["acts"] = static_cast<double>(save.recording.acts.size());
}
BENCHMARK(BM_build_from_save_43000_ticks_200_units)->Unit(benchmark::kSecond)->Iterations(1);

// 500 map files of about 64 KiB; the saved map is the last. With `same_size` every file has the
// saved map's size, so each one is read and compared.
void match_500(benchmark::State& state, bool same_size) {
    vornakel::fixtures::TempDir dir;
    std::vector<qm_view::MapEntry> maps;
    for (std::size_t i = 0; i < 500; ++i) {
        vornakel::Bytes bytes(64 * 1024 + (same_size ? 0 : i), static_cast<std::uint8_t>(i));
        bytes[0] = static_cast<std::uint8_t>(i >> 8);
        const auto path = dir.write(fmt::format("maps/{:03}.chk", i), bytes);
        maps.push_back(qm_view::MapEntry{path, fmt::format("Map {}", i), std::nullopt, 2});
    }
    SaveFile save;
    save.map_bytes = vornakel::Bytes(64 * 1024 + (same_size ? 0 : 499), static_cast<std::uint8_t>(499));
    save.map_bytes[0] = static_cast<std::uint8_t>(499 >> 8);
    save.map_name = "Map 499";
    for (auto _ : state) {
        const auto found = qm_view::match_saved_map(maps, save);
        if (found != 499u)
            state.SkipWithError("the saved map was not found");
        benchmark::DoNotOptimize(found);
    }
}
void BM_match_saved_map_500_sizes_differ(benchmark::State& state) { match_500(state, false); }
void BM_match_saved_map_500_same_size(benchmark::State& state) { match_500(state, true); }
BENCHMARK(BM_match_saved_map_500_sizes_differ)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_match_saved_map_500_same_size)->Unit(benchmark::kMillisecond);

}  // namespace

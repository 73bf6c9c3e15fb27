#include <benchmark/benchmark.h>

#include <cstdlib>

#include <fmt/format.h>

#include "app.hpp"
#include "app_build.hpp"
#include "qm_view/app_fixture.hpp"
#include "fixtures/temp_dir.hpp"

namespace {

// The per-frame profile flush of a full registry with nothing changed and settings of the command
// line in force: the cost every menu frame pays.
void BM_flush_profiles_unchanged(benchmark::State& state) {
    vornakel::fixtures::TempDir dir;
    ::setenv("VORNAKEL_SAVES", dir.path().c_str(), 1);
    qm_view::App app = qm_view::testing_app::bare_app();
    app.profiles_persistent = true;
    for (int i = 0; i < 256; ++i) {
        auto made = app.profiles.create(fmt::format("Commander {:03}", i), 1700000000 + i);
        auto& p = app.profiles.profiles[*made];
        for (std::size_t k = 0; k < p.stats.counters.size(); ++k)
            p.stats.counters[k] = (static_cast<std::uint64_t>(i) << 20) + k * 977;
        p.progress.next[0] = static_cast<std::uint16_t>(1 + i % 11);
    }
    app.profiles.selected = 17;
    app.live_options.game_speed = 1.5f;
    const std::vector<std::string> args = {"--sd", "--show-fps", "--hud-stats", "--pimbrook", "--console-skin", "gold",
                                           "--announcer", "quab", "--minimap-standard"};
    qm_view::apply_overrides(app, *vornakel::LaunchOptions::parse(args, vornakel::Env::from({})));
    app.flush_profiles();  // the first flush writes; the rest find nothing new
    if (app.saved_profile_bytes.empty())
        state.SkipWithError("the first flush did not write");
    for (auto _ : state) {
        app.flush_profiles();
        benchmark::DoNotOptimize(app.saved_profile_bytes.data());
    }
    ::unsetenv("VORNAKEL_SAVES");
}
BENCHMARK(BM_flush_profiles_unchanged)->Unit(benchmark::kMicrosecond);

// For scale: what the same flush would cost if it encoded and hashed the store every frame.
void BM_profile_store_to_bytes(benchmark::State& state) {
    vornakel::profile::ProfileStore store;
    for (int i = 0; i < 256; ++i)
        (void)store.create(fmt::format("Commander {:03}", i), 1700000000 + i);
    for (auto _ : state)
        benchmark::DoNotOptimize(store.to_bytes());
}
BENCHMARK(BM_profile_store_to_bytes)->Unit(benchmark::kMicrosecond);

}  // namespace

// The saved-game and replay lists, which the list screens ask for every frame: a folder of 1,000
// files, 800 of them replays and the rest other files.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include "app.hpp"
#include "fixtures/temp_dir.hpp"
#include "qm_view/app_fixture.hpp"

namespace {

void BM_save_list_1000_files(benchmark::State& state) {
    vornakel::fixtures::TempDir dir;
    qm_view::App app = qm_view::testing_app::bare_app();
    app.replays_dir = dir.path() / "replays";
    for (int i = 0; i < 1000; ++i)
        dir.write(i % 5 == 4 ? fmt::format("replays/notes-{}.txt", i) : fmt::format("replays/replay-{:03}.vkrep", i + 1),
                  "x");
    std::size_t listed = 0;
    for (auto _ : state) {
        const auto list = app.save_list(1);
        listed = list.size();
        benchmark::DoNotOptimize(list.data());
    }
    if (listed != 800)
        state.SkipWithError("wrong list size");
}
BENCHMARK(BM_save_list_1000_files)->Unit(benchmark::kMicrosecond);

}  // namespace


// The console art set from a synthetic asset folder: 46 layouts and the plates and overlays.
#include <benchmark/benchmark.h>

#include "fixtures/temp_dir.hpp"
#include "fixtures/ui_assets.hpp"
#include "ui_art.hpp"

namespace {

// The asset tree is written once before timing, and `dir` outlives the loop so the files stay in
// place. An iteration covers loading the art and destroying it again.
void BM_ConsoleArtLoad(benchmark::State& state) {
    const vornakel::fixtures::TempDir dir;
    vornakel::fixtures::ui_assets::write_asset_tree(dir.path());
    for (auto _ : state) {
        auto art = vornakel::ConsoleArt::load(dir.path(), 0, 0, 0);
        // A failed load could end early and pass for a fast one, so it is reported as an error.
        if (!art)
            state.SkipWithError("console art did not load");
        benchmark::DoNotOptimize(art);
    }
}
BENCHMARK(BM_ConsoleArtLoad)->Unit(benchmark::kMillisecond);

void BM_GlueArtLoad(benchmark::State& state) {
    const vornakel::fixtures::TempDir dir;
    vornakel::fixtures::ui_assets::write_asset_tree(dir.path());
    for (auto _ : state) benchmark::DoNotOptimize(vornakel::GlueArt::load(dir.path()));
}
BENCHMARK(BM_GlueArtLoad)->Unit(benchmark::kMillisecond);

}  // namespace

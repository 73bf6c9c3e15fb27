// The media stage of start-up on the fixture installation's asset folder: 87 unit sheets, 13
// interface sounds, the sound-effect table, the player-colour picture and 34 pointer files, with
// the audio thread started. Run with the fixture's small sheets and with sheets of a retail
// unit's frame count.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "asset_cache.hpp"
#include "fixtures/install.hpp"
#include "fixtures/media.hpp"
#include "fixtures/temp_dir.hpp"
#include "startup_media.hpp"

namespace {

using namespace vornakel;
namespace fs = std::filesystem;

struct MediaInstall {
    fixtures::TempDir dir;
    fs::path assets = dir.path() / "assets";
    std::optional<RetailInstall> install;

    explicit MediaInstall(std::size_t frames) {
        fixtures::write_fixture_install(dir.path() / "install");
        auto opened = RetailInstall::open(dir.path() / "install");
        if (!opened || !opened->materialize(assets)) {
            std::fprintf(stderr, "fixture installation failed\n");
            std::abort();
        }
        install.emplace(std::move(*opened));
        if (frames != 17) {
            std::uint32_t seed = 0;
            for (const std::string_view sheet : retail::UNIT_SPRITES)
                dir.write("assets/unit/" + std::string(sheet), fixtures::unit_sheet(seed++, frames));
        }
    }
};

void BM_StartMedia(benchmark::State& state) {
    const MediaInstall m(static_cast<std::size_t>(state.range(0)));
    const Env env = Env::from({});
    std::size_t sheets = 0;
    for (auto _ : state) {
        OnceCell<team_colors::Ramps> ramps;
        qm_view::StartMedia media = qm_view::load_media(m.assets, *m.install, sim::Race::Veveda, env, ramps);
        sheets = media.sprites.sheets.size();
        benchmark::DoNotOptimize(media);
    }
    if (sheets != qm_view::UNIT_SHEETS.size())
        state.SkipWithError("not every sheet loaded");
    state.counters["sheets"] = static_cast<double>(sheets);
}
// 17 frames: the fixture's sheets; 229: a retail infantry sheet's count.
BENCHMARK(BM_StartMedia)->Arg(17)->Arg(229)->Unit(benchmark::kMillisecond);

}  // namespace

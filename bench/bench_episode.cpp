// One episode-screen frame at 1920 x 1080 with seven clip frames (three main, three disk and the
// hovered slot's), the labels and buttons in the DejaVu face, over the kept backdrop.
#include <benchmark/benchmark.h>

#include "app.hpp"
#include "memcpy_yardstick.hpp"
#include "qm_view/app_fixture.hpp"
#include "qm_view/episode_kit.hpp"

namespace {

constexpr std::uint32_t W = 1920, H = 1080;

void BM_episode_frame(benchmark::State& state) {
    qm_view::App app = qm_view::testing_app::bare_app();
    qm_view::testing_app::FakeClips clips;
    clips.width = 232;  // the size of the retail clips' frames
    clips.height = 208;
    if (!qm_view::testing_app::dejavu_fonts(app))
        state.SkipWithError("no DejaVu font");
    app.menu_clip_opener = clips.opener();
    app.glue_art.emplace();
    app.glue_art->palcs_backgndl = qm_view::testing_app::checker(960, 1440, 0x201810, 0x281c14);
    app.glue_art->palcs_backgndr = qm_view::testing_app::checker(960, 1440, 0x101820, 0x141c28);
    app.glue_art->campaign_pbotl = qm_view::testing_app::checker(800, 300, 0x404850, 0x383f46);
    app.glue_art->campaign_pbotr = qm_view::testing_app::checker(840, 280, 0x504840, 0x463f38);
    app.profiles = vornakel::profile::ProfileStore::fresh(1);
    app.episode_hover = 2;
    app.update_view(W, H);
    vornakel::Framebuffer fb(W, H);
    app.draw_episode(fb);  // the backdrop and the clips, once
    if (clips.opened->size() != 9)
        state.SkipWithError("the clips did not open");
    for (auto _ : state) {
        app.stub_calls.clear();
        app.draw_episode(fb);
        benchmark::DoNotOptimize(fb.pixels.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_episode_frame)->Unit(benchmark::kMillisecond);

void BM_episode_memcpy_yardstick(benchmark::State& state) { bench::memcpy_yardstick(state, W, H); }
BENCHMARK(BM_episode_memcpy_yardstick)->Unit(benchmark::kMillisecond);

}  // namespace

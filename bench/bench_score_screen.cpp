// One frame of the single-player score screen at 1920 x 1080: the race's art, the panel, a row
// per player with bars, tracks and numbers, the texts in the DejaVu font. Settled (the final
// state) and counting up (the clock running, the rows' values changing every frame).
#include <benchmark/benchmark.h>

#include "app.hpp"
#include "fixtures/score_screen.hpp"
#include "fixtures/temp_dir.hpp"
#include "qm_view/app_fixture.hpp"
#include "qm_view/episode_kit.hpp"
#include "qm_view/score_kit.hpp"

namespace {

void BM_score_screen_frame(benchmark::State& state) {
    vornakel::fixtures::TempDir dir;
    qm_view::App app = qm_view::testing_app::bare_app();
    if (!qm_view::testing_app::dejavu_fonts(app)) {
        state.SkipWithError("fonts-dejavu-core is missing");
        return;
    }
    qm_view::testing_app::three_player_result(app);
    app.asset_root = dir.path();
    vornakel::fixtures::score_screen::write_art(dir.path(), 't', 'v');
    const bool settled = state.range(0) != 0;
    app.shot_mode = settled;
    // A clock that moves 16 ms a frame from the first row on, so the values count up.
    auto t = qm_view::Clock::time_point{} + std::chrono::hours(1);
    app.clock_source = [&t] { return t; };
    vornakel::Framebuffer fb(1920, 1080);
    app.draw_score_screen(fb);  // the art is read once
    t += std::chrono::milliseconds(1400);
    std::uint64_t frame = 0;
    for (auto _ : state) {
        app.stub_calls.clear();
        if (!settled) {
            t += std::chrono::milliseconds(16);
            // Keep the count-up running: a tab switch every 60 frames.
            if (++frame % 60 == 0)
                app.tab_switched_at = t;
        }
        app.draw_score_screen(fb);
        benchmark::DoNotOptimize(fb.pixels.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_score_screen_frame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

// The options screen's background plate: the two renders of a rebuild, the per-frame composite of
// the cached layer, and the darkening of the content box, at 2560 x 1440.
#include <benchmark/benchmark.h>

#include "app.hpp"
#include "menu.hpp"
#include "qm_view/app_fixture.hpp"

namespace {

void BM_OptionsPlateRebuild(benchmark::State& state) {
    qm_view::App app = qm_view::testing_app::bare_app();
    vornakel::Framebuffer fb(2560, 1440);
    std::uint8_t tab = 0;
    for (auto _ : state) {
        // A new tab each time: both renders and the layer's extraction run.
        tab = static_cast<std::uint8_t>((tab + 1) % 5);
        app.draw_options_background(fb, tab);
        benchmark::DoNotOptimize(fb.pixels.data());
    }
}
BENCHMARK(BM_OptionsPlateRebuild)->Unit(benchmark::kMillisecond);

void BM_OptionsPlateApply(benchmark::State& state) {
    qm_view::App app = qm_view::testing_app::bare_app();
    vornakel::Framebuffer fb(2560, 1440);
    app.draw_options_background(fb, 2);
    for (auto _ : state) {
        app.options_layer->second.apply(fb);
        benchmark::DoNotOptimize(fb.pixels.data());
    }
}
BENCHMARK(BM_OptionsPlateApply)->Unit(benchmark::kMillisecond);

void BM_OptionsDimContent(benchmark::State& state) {
    vornakel::Framebuffer fb(2560, 1440);
    const vornakel::menu::FrameGeometry g = vornakel::menu::frame_geometry(fb.width, fb.height);
    for (auto _ : state) {
        vornakel::ui::dim_screen(fb, g.box_x, g.box_w, g.box_h);
        benchmark::DoNotOptimize(fb.pixels.data());
    }
}
BENCHMARK(BM_OptionsDimContent)->Unit(benchmark::kMillisecond);

}  // namespace

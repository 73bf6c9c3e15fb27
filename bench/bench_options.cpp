// The options screen at 2560 x 1440: the background plate's two renders of a rebuild, the per-frame
// composite of the cached layer, the darkening of the content box, and a whole frame of its layers.
#include <benchmark/benchmark.h>

#include "app.hpp"
#include "menu.hpp"
#include "qm_view/app_fixture.hpp"
#include "qm_view/options_kit.hpp"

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

// One frame of the screen's own layers over a match (dim, plate apply, the tab's widgets, the
// open list and the tooltip), the main menu underneath left out: the Game tab, the fullest, with
// the language list open and the pointer on a row; fonts as the tests load them.
void BM_OptionsLayers(benchmark::State& state) {
    qm_view::App app = qm_view::testing_app::bare_app();
    if (!qm_view::testing_app::load_options_fonts(app)) {
        state.SkipWithError("no DejaVu Sans");
        return;
    }
    app.cjk_font_candidates.clear();
    app.options_from_game = true;
    const auto tab = static_cast<vornakel::menu::OptionsTab>(state.range(0));
    app.menu_screen = vornakel::menu::Options{tab};
    app.options_drop = tab == vornakel::menu::OptionsTab::Game ? vornakel::menu::OptionsDrop::Language
                                                               : vornakel::menu::OptionsDrop::DisplayMode;
    app.pointer = std::pair{1600, 620};
    app.live_options.apm_alert = true;
    vornakel::Framebuffer fb(2560, 1440);
    app.draw_options(fb, tab);  // the plate is built once, as on the first frame
    for (auto _ : state) {
        app.draw_options(fb, tab);
        benchmark::DoNotOptimize(fb.pixels.data());
    }
}
BENCHMARK(BM_OptionsLayers)->Arg(0)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace

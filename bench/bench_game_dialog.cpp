// The in-game dialogs while they are shown: the game menu over a 3840 x 2160 frame with its panel
// stretched over the whole screen, and the stepped panel alone.
#include <benchmark/benchmark.h>

#include "app.hpp"
#include "glue_dialog.hpp"
#include "qm_view/app_fixture.hpp"

namespace {

vornakel::UiControl control(std::int32_t id, vornakel::UiRect rect) {
    vornakel::UiControl c;
    c.id = static_cast<std::uint32_t>(id);
    c.rect = c.abs_rect = rect;
    c.kind = id == -3 ? "DEFPUSHBUTTON" : "BUTTON";
    return c;
}

// state.range(0): 1 with the seven buttons, 0 with the panel and title only.
void BM_game_menu_3840x2160(benchmark::State& state) {
    qm_view::App app = qm_view::testing_app::bare_app();
    app.menu_shown = false;
    app.game_rect = {0, 0, 3840, 2160};
    app.console_art.emplace();
    vornakel::UiDialog d;
    d.name = "gamemenu";
    d.rect = {-110, 0, 860, 480};  // wider than the console: the panel covers the frame
    d.controls.push_back(control(0, d.rect));
    d.controls.push_back(control(-1, {200, 40, 240, 30}));
    const std::int32_t ids[] = {1, 2, 3, 5, 6, 7, -3};
    for (std::int32_t i = 0; i < (state.range(0) ? 7 : 0); ++i)
        d.controls.push_back(control(ids[i], {220, 90 + 45 * i, 200, 36}));
    app.console_art->layouts["gamemenu"] = d;
    vornakel::Framebuffer fb(3840, 2160);
    for (auto _ : state) {
        app.stub_calls.clear();
        app.draw_game_dialog(fb, vornakel::menu::GameDialog::GameMenu);
        benchmark::DoNotOptimize(fb.pixels.data());
    }
}
BENCHMARK(BM_game_menu_3840x2160)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_glue_panel_3840x2160(benchmark::State& state) {
    vornakel::Framebuffer fb(3840, 2160);
    for (auto _ : state) {
        qm_view::draw_glue_panel(fb, {-5, 0, 3850, 2160}, 5);
        benchmark::DoNotOptimize(fb.pixels.data());
    }
}
BENCHMARK(BM_glue_panel_3840x2160)->Unit(benchmark::kMillisecond);

}  // namespace

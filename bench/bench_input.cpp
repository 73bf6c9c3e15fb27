// The frame loop's input work on a scripted window: the mouse step, the pad step and the input
// dispatch, 1,000 frames per iteration on the game screen and with the game menu open; time and
// allocations per frame after a warm-up.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <optional>

#include "app.hpp"
#include "fixtures/counting_new.hpp"
#include "fixtures/game_data_builder.hpp"
#include "fixtures/world_builder.hpp"
#include "qm_view/fake_window.hpp"

namespace {

using qm_view::App;
using qm_view::PadFrame;
using qm_view::testing_app::FakeWindow;

constexpr int FRAMES = 1000;

App make_app() {
    App app(vornakel::fixtures::WorldBuilder(vornakel::fixtures::GameDataBuilder().build()).size(64, 64).build());
    app.menu_shown = false;
    app.live_options.use_mouse_sensitivity = true;  // the unrounded path
    app.live_options.mouse_sensitivity = 0.8f;
    return app;
}

// Mouse circling, a key now and then, the pad pushing the pointer in every other frame.
void frame(App& app, FakeWindow& w, int i) {
    const float t = static_cast<float>(i) * 0.05f;
    w.mouse = std::pair{640.0f + 300.0f * std::cos(t), 360.0f + 200.0f * std::sin(t)};
    w.keys.clear();
    if (i % 50 == 0)
        w.keys.push_back(panewick::Key::Key1);  // within capacity after the first
    w.scroll = i % 7 == 0 ? std::optional{std::pair{0.0f, 1.0f}} : std::nullopt;
    app.mouse_step(w, {1280, 720});
    PadFrame pad;
    pad.active = i % 2 == 0;
    pad.pointer = {1.5f, -0.5f};
    pad.pan = {2, 0};
    app.pad_step(w, std::move(pad), 1.0f / 120.0f);
    app.dispatch_input(w);
}

void run(benchmark::State& state, App& app) {
    FakeWindow w;
    w.keys.reserve(4);
    for (int i = 0; i < FRAMES; ++i)
        frame(app, w, i);  // warm-up: records and lists reach their steady size
    std::uint64_t allocations = 0, frames = 0;
    for (auto _ : state) {
        const std::size_t before = vornakel::fixtures::request_count.load();
        for (int i = 0; i < FRAMES; ++i)
            frame(app, w, i);
        allocations += vornakel::fixtures::request_count.load() - before;
        frames += FRAMES;
    }
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
    state.counters["per_frame"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_InputGameScreen(benchmark::State& state) {
    App app = make_app();
    run(state, app);
}
BENCHMARK(BM_InputGameScreen)->Unit(benchmark::kMicrosecond);

// With the menu's layout the declared console placement (`hud_rect`) writes one call record per
// button it places; `layout` off shows the dispatch's own share.
void BM_InputGameMenu(benchmark::State& state) {
    App app = make_app();
    app.open_dialog = vornakel::menu::GameDialog::GameMenu;
    app.paused = true;
    vornakel::UiDialog layout;
    layout.controls.emplace_back();
    for (std::int32_t id : {1, 2, 3, 5, 6, 7, -3}) {
        vornakel::UiControl c;
        c.id = static_cast<std::uint32_t>(id);
        c.abs_rect = {400, 100 + 60 * static_cast<std::int32_t>(layout.controls.size()), 480, 50};
        layout.controls.push_back(c);
    }
    app.console_art.emplace();
    if (state.range(0) != 0)
        app.console_art->layouts.emplace("gamemenu", std::move(layout));
    run(state, app);
}
BENCHMARK(BM_InputGameMenu)->ArgName("layout")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace

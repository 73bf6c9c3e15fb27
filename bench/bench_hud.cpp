// One console HUD frame with this frame's pieces (plates layer, counters, clock, APM, shield and
// menu buttons) at 1920 x 1080 and 3840 x 2160, and a frame that renders the plates anew.
#include <benchmark/benchmark.h>

#include "qm_view/hud_scene.hpp"

namespace {

using qm_view::hud_scene::Scene;

void busy(Scene& s) {
    auto& o = s.app.live_options;
    o.game_timer = o.apm_display = o.apm_alert = true;
    o.minimap_position = 1;
    s.app.world.tick = 30000;
    s.app.command_count = 900;
    for (int k = 0; k < 40; ++k)
        s.add(0, qm_view::hud_scene::T_SHIELDED, 64 + k * 8, 64);
    s.app.selection = {s.app.world.units[0].id};
}

void BM_HudFrame(benchmark::State& state) {
    Scene s(1);
    busy(s);
    const auto w = static_cast<std::uint32_t>(state.range(0)), h = static_cast<std::uint32_t>(state.range(1));
    vornakel::Framebuffer fb(w, h);
    s.draw(fb);  // the plates layer is made once
    for (auto _ : state) {
        s.draw(fb);
        benchmark::DoNotOptimize(fb.pixels.data());
    }
}
BENCHMARK(BM_HudFrame)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);

void BM_HudPlatesRebuild(benchmark::State& state) {
    Scene s(1);
    busy(s);
    vornakel::Framebuffer fb(1920, 1080);
    for (auto _ : state) {
        s.app.hud_layer.reset();
        s.draw(fb);
        benchmark::DoNotOptimize(fb.pixels.data());
    }
}
BENCHMARK(BM_HudPlatesRebuild)->Unit(benchmark::kMillisecond);

}  // namespace

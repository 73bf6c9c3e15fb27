// The gamepad wheel carousel at 3840 x 2160: the current page (outer radius 432) and four dimmed
// neighbours, their slice labels and the help box; and one ring whose mask is built anew.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include "qm_view/hud_scene.hpp"

namespace {

using qm_view::hud_scene::Scene;

void open_wheel(qm_view::App& app) {
    app.pad_radial_open = true;
    app.wheel_kind = 0;
    app.wheel_pages.clear();
    app.wheel_entries.clear();
    for (std::size_t p = 0; p < 5; ++p) {
        qm_view::WheelPage page{fmt::format("Page {}", p), {}};
        for (std::size_t i = 0; i < 9; ++i) {
            qm_view::WheelEntry e;
            e.action = qm_view::WHEEL_COMMAND;
            e.label = fmt::format("Command {}", i);
            e.help = "Build a structure that trains the basic infantry of the race, and keeps them stocked.";
            e.icon = static_cast<std::uint16_t>(i);
            page.entries.push_back(e);
        }
        app.wheel_pages.push_back(page);
        app.wheel_entries.push_back(12);
    }
    app.wheel_page = 2;
    app.wheel_focus = 4;
}

void BM_PadWheelFrame(benchmark::State& state) {
    Scene s(1);
    open_wheel(s.app);
    vornakel::Framebuffer fb(3840, 2160);
    s.app.update_view(fb.width, fb.height);
    s.app.draw_pad_wheel(fb);  // the two ring masks are made once
    for (auto _ : state) {
        s.app.stub_calls.clear();
        s.app.draw_pad_wheel(fb);
        benchmark::DoNotOptimize(fb.pixels.data());
    }
}
BENCHMARK(BM_PadWheelFrame)->Unit(benchmark::kMillisecond);

void BM_PadRingMask(benchmark::State& state) {
    for (auto _ : state) {
        qm_view::RingMask m = qm_view::ring_mask(432.0f, 287.28f, false);
        benchmark::DoNotOptimize(m.zone.data());
    }
}
BENCHMARK(BM_PadRingMask)->Unit(benchmark::kMillisecond);

}  // namespace

// Wayland presents of full-HD frames against the scripted compositor, which releases each
// buffer as soon as it is committed. Client side only: the scaling pass, the one write into the
// pool buffer's file, the requests and the event pump.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "os/posix/wayland/wayland_window.hpp"
#include "panewick/panewick.hpp"
#include "wayland/fake_compositor.hpp"

namespace {

namespace pw = panewick;
namespace wl = panewick::wayland;

// range(0) x range(1): the frame; the window is always 1920 x 1080.
void BM_wayland_present(benchmark::State& state) {
    const auto fw = static_cast<std::size_t>(state.range(0)), fh = static_cast<std::size_t>(state.range(1));
    const auto mode = static_cast<pw::FitMode>(state.range(2));
    fake::Config cfg;
    cfg.release = fake::Release::Immediate;
    cfg.keep_pixels = false;
    fake::Compositor c(cfg);
    c.export_env();
    pw::WindowConfig wc;
    wc.fit_mode = mode;
    wc.software_only = true;  // the shared-memory path, whatever drivers the machine has
    auto opened = wl::Window::open("bench", 1920, 1080, wc);
    if (!opened) {
        state.SkipWithError(opened.error().message.c_str());
        return;
    }
    auto& w = **opened;
    std::vector<std::uint32_t> frame(fw * fh);
    for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<std::uint32_t>(i * 2654435761u) >> 8;
    (void)w.display->roundtrip();
    const int commits_before = c.record().main_commits;
    for (auto _ : state) {
        auto r = w.present(frame, fw, fh, fw);
        if (!r) {
            state.SkipWithError(r.error().message.c_str());
            break;
        }
        benchmark::ClobberMemory();
    }
    (void)w.display->roundtrip();
    const auto rec = c.record();
    // 1.0 when no frame was dropped for want of a released buffer.
    state.counters["shown_per_present"] =
        static_cast<double>(rec.main_commits - commits_before) / static_cast<double>(state.iterations());
    state.counters["pool_buffers"] = static_cast<double>(w.display->buffer_pool->buffers().size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 1920 * 1080 * 4);
}

BENCHMARK(BM_wayland_present)
    ->ArgNames({"fw", "fh", "fit"})
    ->Args({1920, 1080, static_cast<int>(pw::FitMode::Stretch)})
    ->Args({640, 480, static_cast<int>(pw::FitMode::AspectFit)})
    ->Args({640, 480, static_cast<int>(pw::FitMode::Stretch)})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

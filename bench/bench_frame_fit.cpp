// The battlefield's fit to a 1920 x 1080 window: the classic scaler (853 x 345 world buffer into
// the 1920 x 776 battlefield rows, smooth), then the column stretch of all 1080 rows from 1919
// columns to 1920, as one match frame does them.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "render.hpp"
#include "render/classic_scale.hpp"

namespace {

namespace render = vornakel::render;

void BM_ClassicScaleAndStretch(benchmark::State& state) {
    vornakel::Framebuffer wb(853, 345);
    for (std::size_t i = 0; i < wb.pixels.size(); ++i)
        wb.pixels[i] = static_cast<std::uint32_t>(i * 2654435761u) & 0xFFFFFF;
    vornakel::Framebuffer fb(1920, 1080);
    const float s = 2.25f;
    const auto threads = static_cast<unsigned>(state.range(0));
    const render::StretchSpan span = render::stretch_span(fb.width, fb.height, 853, s, false);
    if (!span.applies())
        state.SkipWithError("no stretch at 1920 x 1080");
    for (auto _ : state) {
        if (!render::classic_scale(fb, wb, s, 0, 1.0f, threads))
            state.SkipWithError("scaling failed");
        render::stretch_battlefield(fb, span);
        benchmark::DoNotOptimize(fb.pixels.data());
    }
}
// The stretch spreads over the platform's band threads; the argument is the scaler's count.
BENCHMARK(BM_ClassicScaleAndStretch)->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ClassicScaleOnly(benchmark::State& state) {
    vornakel::Framebuffer wb(853, 345);
    for (std::size_t i = 0; i < wb.pixels.size(); ++i)
        wb.pixels[i] = static_cast<std::uint32_t>(i * 2654435761u) & 0xFFFFFF;
    vornakel::Framebuffer fb(1920, 1080);
    const auto threads = static_cast<unsigned>(state.range(0));
    for (auto _ : state) {
        if (!render::classic_scale(fb, wb, 2.25f, 0, 1.0f, threads))
            state.SkipWithError("scaling failed");
        benchmark::DoNotOptimize(fb.pixels.data());
    }
}
BENCHMARK(BM_ClassicScaleOnly)->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

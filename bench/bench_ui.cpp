// The UI primitives on full-screen sizes.
#include <benchmark/benchmark.h>

#include "ui.hpp"

namespace {

using namespace vornakel;
using namespace vornakel::ui;

// The multiplication scatters the index over the colour bits and the mask clears the top byte, so
// neighbouring pixels differ: pixel 0 is 0 and pixel 1 is 0x3779B1.
Framebuffer grey_frame(std::uint32_t w, std::uint32_t h) {
    Framebuffer fb(w, h);
    for (std::size_t i = 0; i < fb.pixels.size(); ++i)
        fb.pixels[i] = static_cast<std::uint32_t>(i * 2654435761u) & 0xFFFFFF;
    return fb;
}

// The fourth byte of a pixel follows the pattern too, so alpha varies: 93 in pixel 0, 217 in pixel
// 1. Without the i >> 12 term the bytes would repeat every 256, and rows of 1,280 pixels (5,120
// bytes) would all be equal.
std::vector<std::uint8_t> rgba(std::uint32_t w, std::uint32_t h) {
    std::vector<std::uint8_t> v(static_cast<std::size_t>(w) * h * 4);
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = static_cast<std::uint8_t>(i * 31 + (i >> 12));
    return v;
}

// A 2560 x 1440 options panel: the whole frame, rounded, cut by three clip rectangles.
void BM_WebBandPanel3Clips(benchmark::State& state) {
    // Made once outside the loop, so a pass draws over what the last one left and the setup stays
    // out of the time.
    Framebuffer fb = grey_frame(2560, 1440);
    // Corners, not sizes. The third rectangle overlaps the first below y = 1100 but misses the
    // second, which ends at 1000. The edges at 1700.5 and 1800.25 fall inside a pixel.
    const RectF clips[] = {{0, 0, 1700.5f, 1440}, {1800.25f, 0, 2560, 1000}, {0, 1100, 2560, 1440}};
    const bool ring = state.range(0) != 0;
    for (auto _ : state) {
        web_band(fb, LayoutMap{}, {0.5f, 0.5f, 2559.5f, 1439.5f}, 0x101010, clips, 24, ring ? 6.0f : 0.0f, 0.6f);
        benchmark::DoNotOptimize(fb.pixels.data());
    }
}
BENCHMARK(BM_WebBandPanel3Clips)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_WebBandPanelNoClips(benchmark::State& state) {
    Framebuffer fb = grey_frame(2560, 1440);
    for (auto _ : state) {
        // Same panel and values as Arg 0 of the benchmark above except for the empty clip list, so
        // the two times differ by what the clips cost.
        web_band(fb, LayoutMap{}, {0.5f, 0.5f, 2559.5f, 1439.5f}, 0x101010, {}, 24, 0, 0.6f);
        benchmark::DoNotOptimize(fb.pixels.data());
    }
}
BENCHMARK(BM_WebBandPanelNoClips)->Unit(benchmark::kMillisecond);

// A menu clip of 1280 x 720 (or a full-size poster) added over a 1920 x 1080 frame.
void BM_PosterAdditive1080p(benchmark::State& state) {
    Framebuffer fb = grey_frame(1920, 1080);
    // Multiplying before dividing keeps the integer result exact: 1280 gives 720 and 1920 gives
    // 1080, the size of the frame.
    const auto w = static_cast<std::uint32_t>(state.range(0)), h = w * 9 / 16;
    const auto pic = rgba(w, h);
    for (auto _ : state) {
        draw_poster_rgba_additive(fb, {pic, w, h}, {0, 0, 1920, 1080}, true, 0.0f);
        benchmark::DoNotOptimize(fb.pixels.data());
    }
}
BENCHMARK(BM_PosterAdditive1080p)->Arg(1280)->Arg(1920)->Unit(benchmark::kMillisecond);

void BM_PosterOver1080p(benchmark::State& state) {
    Framebuffer fb = grey_frame(1920, 1080);
    const auto pic = rgba(1280, 720);
    for (auto _ : state) {
        draw_poster_rgba_additive(fb, {pic, 1280, 720}, {0, 0, 1920, 1080}, false, 0.75f);
        benchmark::DoNotOptimize(fb.pixels.data());
    }
}
BENCHMARK(BM_PosterOver1080p)->Unit(benchmark::kMillisecond);

void BM_RoundedFillAlpha1080p(benchmark::State& state) {
    Framebuffer fb = grey_frame(1920, 1080);
    for (auto _ : state) {
        rounded_fill_alpha(fb, 0, 0, 1920, 1080, 24.0f, 205);
        benchmark::DoNotOptimize(fb.pixels.data());
    }
}
BENCHMARK(BM_RoundedFillAlpha1080p)->Unit(benchmark::kMillisecond);

void BM_DimScreen1080p(benchmark::State& state) {
    Framebuffer fb = grey_frame(1920, 1080);
    for (auto _ : state) {
        dim_screen(fb, 0, 1920, 1080);
        benchmark::DoNotOptimize(fb.pixels.data());
    }
}
BENCHMARK(BM_DimScreen1080p)->Unit(benchmark::kMillisecond);

// A console plate of 1920 x 300: translucent, with an opaque part and untouched holes.
void BM_LayerCacheApply1920x300(benchmark::State& state) {
    Framebuffer black(1920, 300), white(1920, 300);
    std::fill(white.pixels.begin(), white.pixels.end(), 0xFFFFFFu);
    // Both frames must get identical drawing, so that they differ only by the background showing
    // through: opaque pixels come out equal, untouched ones stay black and white. The translucent
    // fill goes first, or it would tint the opaque rectangle.
    for (Framebuffer* f : {&black, &white}) {
        rounded_fill_alpha(*f, 0, 0, 1920, 300, 20, 180);
        f->rect(200, 40, 600, 200, 0x203040);
        soft_box(*f, {1000, 50, 1700, 250}, 0x80C0FF, 16, 10);
    }
    // Built once before the loop, so only apply() is timed.
    const LayerCache cache(black, white.pixels);
    Framebuffer fb = grey_frame(1920, 300);
    for (auto _ : state) {
        cache.apply(fb);
        benchmark::DoNotOptimize(fb.pixels.data());
    }
}
BENCHMARK(BM_LayerCacheApply1920x300)->Unit(benchmark::kMillisecond);

void BM_AaPolygons(benchmark::State& state) {
    Framebuffer fb = grey_frame(1920, 1080);
    // The triangles mirror each other about the middle of the frame (x becomes 1920 - x), so their
    // windings are opposite. Each spans 80 x 80 px, while a box around both would be 1,700 x 80.
    const PointF a[] = {{100, 100}, {180, 140}, {100, 180}};
    const PointF b[] = {{1800, 100}, {1720, 140}, {1800, 180}};
    for (auto _ : state) {
        aa_polygons(fb, a, b, 0xE40000);
        benchmark::DoNotOptimize(fb.pixels.data());
    }
}
BENCHMARK(BM_AaPolygons)->Unit(benchmark::kMillisecond);

}  // namespace

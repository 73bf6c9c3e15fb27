#include <benchmark/benchmark.h>

#include <cstring>

#include "app.hpp"
#include "qm_view/app_fixture.hpp"

namespace {

constexpr std::uint32_t W = 1920, H = 1080;

// A 1024 x 576 main-menu picture, as the glue art holds it before the first resize.
vornakel::DdsImage picture() {
    vornakel::DdsImage img;
    img.width = 1024;
    img.height = 576;
    img.pixels.resize(std::size_t{img.width} * img.height);
    for (std::size_t i = 0; i < img.pixels.size(); ++i)
        img.pixels[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 2654435761u >> 8);
    return img;
}

// The per-frame copy of the cached main-menu backdrop into a 1920 x 1080 frame.
void BM_menu_backdrop_plain_copy(benchmark::State& state) {
    qm_view::App app = qm_view::testing_app::bare_app();
    app.glue_art.emplace();
    app.glue_art->palmm_backgnd = picture();
    vornakel::Framebuffer fb(W, H);
    app.draw_menu_backdrop_plain(fb);  // the resize, once
    if (!app.plain_backdrop)
        state.SkipWithError("no cached backdrop");
    for (auto _ : state) {
        app.draw_menu_backdrop_plain(fb);
        benchmark::DoNotOptimize(fb.pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * W * H * 4);
}
BENCHMARK(BM_menu_backdrop_plain_copy);

// The same for the moon backdrop.
void BM_menu_backdrop_moon_copy(benchmark::State& state) {
    qm_view::App app = qm_view::testing_app::bare_app();
    app.glue_art.emplace();
    app.glue_art->palnl_backgnd = picture();
    vornakel::Framebuffer fb(W, H);
    app.draw_moon_backdrop(fb);
    if (!app.moon_backdrop)
        state.SkipWithError("no cached backdrop");
    for (auto _ : state) {
        app.draw_moon_backdrop(fb);
        benchmark::DoNotOptimize(fb.pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * W * H * 4);
}
BENCHMARK(BM_menu_backdrop_moon_copy);

// The yardstick: one memcpy of the same bytes.
void BM_menu_backdrop_memcpy(benchmark::State& state) {
    vornakel::Framebuffer src(W, H), fb(W, H);
    for (auto _ : state) {
        std::memcpy(fb.pixels.data(), src.pixels.data(), fb.pixels.size() * sizeof(std::uint32_t));
        benchmark::DoNotOptimize(fb.pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * W * H * 4);
}
BENCHMARK(BM_menu_backdrop_memcpy);

// The starfield every frame of a menu without its backdrop picture.
void BM_menu_space_scene(benchmark::State& state) {
    vornakel::Framebuffer fb(W, H);
    for (auto _ : state) {
        qm_view::App::draw_space_scene(fb);
        benchmark::DoNotOptimize(fb.pixels.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_menu_space_scene)->Unit(benchmark::kMicrosecond);

}  // namespace

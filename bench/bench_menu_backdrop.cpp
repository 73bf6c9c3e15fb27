#include <benchmark/benchmark.h>

#include <optional>

#include "app.hpp"
#include "memcpy_yardstick.hpp"
#include "qm_view/app_fixture.hpp"

namespace {

constexpr std::uint32_t W = 1920, H = 1080;

// A 1024 x 576 main-menu picture, as the glue art holds it before the first resize.
vornakel::DdsImage make_picture() {
    vornakel::DdsImage img;
    img.width = 1024;
    img.height = 576;
    img.pixels.resize(std::size_t{img.width} * img.height);
    for (std::size_t i = 0; i < img.pixels.size(); ++i)
        img.pixels[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 2654435761u >> 8);
    return img;
}

// The per-frame copy of a cached backdrop into a 1920 x 1080 frame: the main-menu picture, then
// the moon picture.
void copy_backdrop(benchmark::State& state, std::optional<vornakel::DdsImage> vornakel::GlueArt::*picture,
                   void (qm_view::App::*draw)(vornakel::Framebuffer&), std::optional<vornakel::Framebuffer> qm_view::App::*cache) {
    qm_view::App app = qm_view::testing_app::bare_app();
    app.glue_art.emplace();
    (*app.glue_art).*picture = make_picture();
    vornakel::Framebuffer fb(W, H);
    (app.*draw)(fb);  // the resize, once
    if (!(app.*cache))
        state.SkipWithError("no cached backdrop");
    for (auto _ : state) {
        (app.*draw)(fb);
        benchmark::DoNotOptimize(fb.pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * W * H * 4);
}

void BM_menu_backdrop_plain_copy(benchmark::State& state) {
    copy_backdrop(state, &vornakel::GlueArt::palmm_backgnd, &qm_view::App::draw_menu_backdrop_plain,
                  &qm_view::App::plain_backdrop);
}
BENCHMARK(BM_menu_backdrop_plain_copy);

void BM_menu_backdrop_moon_copy(benchmark::State& state) {
    copy_backdrop(state, &vornakel::GlueArt::palnl_backgnd, &qm_view::App::draw_moon_backdrop, &qm_view::App::moon_backdrop);
}
BENCHMARK(BM_menu_backdrop_moon_copy);

// The yardstick: one memcpy of the same bytes.
void BM_menu_backdrop_memcpy(benchmark::State& state) { bench::memcpy_yardstick(state, W, H); }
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

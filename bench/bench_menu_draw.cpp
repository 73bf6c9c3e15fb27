#include <benchmark/benchmark.h>

#include "app.hpp"
#include "memcpy_yardstick.hpp"
#include "qm_view/app_fixture.hpp"

namespace {

constexpr std::uint32_t W = 1920, H = 1080;

// Collections chrome of the size the screen shows: a framed panel across most of the content
// box, a translucent list area, twelve item tiles and a scroll bar.
void chrome(vornakel::Framebuffer& fb) {
    fb.rect(300, 90, 1320, 900, 0x101820);
    fb.rect_outline(300, 90, 1320, 900, 0x6E96B9);
    vornakel::ui::fill_alpha_rect(fb, 340, 150, 820, 780, 140);
    for (int i = 0; i < 12; ++i)
        fb.rect(360 + (i % 4) * 200, 170 + (i / 4) * 240, 180, 220, 0x243A52 + static_cast<std::uint32_t>(i));
    fb.rect(1200, 150, 380, 780, 0x202830);
    fb.rect(1590, 150, 16, 780, 0x6B0000);
}

// Warm caches: the layer built for the current key; each frame dims the box and applies it.
void BM_menu_collections_layer(benchmark::State& state) {
    qm_view::App app = qm_view::testing_app::bare_app();
    app.update_view(W, H);
    vornakel::Framebuffer black(W, H), white(W, H);
    std::fill(white.pixels.begin(), white.pixels.end(), 0xFFFFFFu);
    chrome(black);
    chrome(white);
    app.collections_layer.emplace(qm_view::CollectionsKey{static_cast<std::int32_t>(W), static_cast<std::int32_t>(H)},
                                  vornakel::ui::LayerCache(black, white.pixels));
    vornakel::Framebuffer fb(W, H);
    for (std::size_t i = 0; i < fb.pixels.size(); ++i)
        fb.pixels[i] = static_cast<std::uint32_t>(i * 2654435761u >> 8);
    app.draw_collections_layer(fb);
    if (app.stub_calls.size() != 0)
        state.SkipWithError("the layer was rebuilt");
    for (auto _ : state) {
        vornakel::ui::dim_screen(fb, app.game_rect.x, app.game_rect.w, static_cast<std::int32_t>(H));
        app.draw_collections_layer(fb);
        benchmark::DoNotOptimize(fb.pixels.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_menu_collections_layer)->Unit(benchmark::kMillisecond);

// The cached credits backdrop copied into the frame.
void BM_menu_credits_backdrop(benchmark::State& state) {
    qm_view::App app = qm_view::testing_app::bare_app();
    app.update_view(W, H);
    vornakel::Framebuffer fb(W, H);
    app.draw_credits_backdrop(fb);  // drawn once
    if (!app.credits_backdrop)
        state.SkipWithError("no cached backdrop");
    for (auto _ : state) {
        app.draw_credits_backdrop(fb);
        benchmark::DoNotOptimize(fb.pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * W * H * 4);
}
BENCHMARK(BM_menu_credits_backdrop);

// The yardstick: one memcpy of the same bytes.
void BM_menu_credits_memcpy(benchmark::State& state) { bench::memcpy_yardstick(state, W, H); }
BENCHMARK(BM_menu_credits_memcpy);

}  // namespace

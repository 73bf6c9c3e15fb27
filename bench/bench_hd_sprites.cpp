/*
 * Times HD sprite drawing on made-up sprites in three cases: a lit bake on every draw, a screen of
 * sprites served from the cache, and a lit draw at a very large zoom. One helper paints the
 * layers, writes them out as an anim and parses that, so the draws work on an image that came
 * through the real loader. The bake cache, its counters and the rebake allowance belong to
 * hd_sprites and outlive a single benchmark, so two of the checks compare the entry count before
 * and after the loop instead of expecting a fixed number.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "fixtures/anim.hpp"
#include "hd_sprites.hpp"

namespace {

using namespace vornakel;
namespace fa = vornakel::fixtures::anim;

// `frames` balls of side n side by side in one atlas, with every layer.
HdImage balls(int n, int frames) {
    const int aw = n * frames;
    const auto count = static_cast<std::size_t>(aw) * n;
    std::vector<std::uint32_t> diffuse(count), team(count), normal(count), ao(count), spec(count), emissive(count);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < aw; ++x) {
            // The radius is a little under half the side, so each ball keeps an empty margin: for
            // n = 128 it is 57.6, which leaves 6.4 pixels on each side. Offsets are taken at pixel
            // centres and divided by r, so the rim lies at distance 1.
            const float r = static_cast<float>(n) * 0.45f;
            const float dx = (static_cast<float>(x % n) + 0.5f - static_cast<float>(n) / 2) / r;
            const float dy = (static_cast<float>(y) + 0.5f - static_cast<float>(n) / 2) / r;
            const float d2 = dx * dx + dy * dy;
            // Pixels outside the ball stay 0 in every layer. The test also keeps 1 - d2 positive
            // for the square root below.
            if (d2 >= 1)
                continue;
            const std::size_t i = static_cast<std::size_t>(y) * aw + x;
            diffuse[i] = 0xFF000000u | (std::uint32_t(x * 3 % 256) << 16) | (std::uint32_t(y * 2 % 256) << 8) | 150u;
            team[i] = (y / 8) % 3 == 0 ? 0xFFFF0000u : 0u;
            // Maps -1..1 to 0..255, rounding down, so 0 becomes 127. Both offsets lie inside -1..1
            // here, so the result fits the byte it is shifted into.
            const auto enc = [](float v) { return static_cast<std::uint32_t>((v + 1) / 2 * 255); };
            normal[i] = (enc(-dy) << 24) | (enc(dx) << 16);
            // The top byte is the height of a unit sphere: 255 at the centre, falling towards 0 at
            // the rim. At d2 = 0.75 it is 127.
            ao[i] = (static_cast<std::uint32_t>(std::sqrt(1 - d2) * 255) << 24) | 0xE000u;
            spec[i] = 0xFFB0B0B0u;
            emissive[i] = (x + y) % 17 == 0 ? 0xFF00FFFFu : 0u;
        }
    fa::Anim a;
    a.box_width = static_cast<std::uint16_t>(n);
    a.box_height = static_cast<std::uint16_t>(n);
    const auto w = static_cast<std::uint32_t>(aw), h = static_cast<std::uint32_t>(n);
    a.layers = {{"diffuse", fa::argb_layer(w, h, diffuse), {}, {}},   {"teamcolor", fa::argb_layer(w, h, team), {}, {}},
                {"normal", fa::argb_layer(w, h, normal), {}, {}},     {"ao_depth", fa::argb_layer(w, h, ao), {}, {}},
                {"specular", fa::argb_layer(w, h, spec), {}, {}},     {"emissive", fa::argb_layer(w, h, emissive), {}, {}}};
    // Frame f starts at column f * n. With n = 96 and 8 frames the last starts at 672 in an atlas
    // 768 wide.
    for (int f = 0; f < frames; ++f)
        a.frames.push_back({static_cast<std::uint16_t>(f * n), 0, 0, 0, static_cast<std::uint16_t>(n),
                            static_cast<std::uint16_t>(n)});
    return *HdImage::parse(fa::write_anim(a));
}

// Goal: a 128x128 frame with 4 lights bakes in under 2 ms. Each iteration changes the team
// colour, so every draw misses the cache and bakes.
void BM_bake_128_four_lights(benchmark::State& state) {
    const HdImage img = balls(128, 1);
    Framebuffer fb(256, 256);
    LightSet ls;
    ls.eye_x = 128;
    ls.eye_y = 192;
    ls.view_w = 256;
    ls.view_h = 256;
    ls.scale = 1;
    ls.lights = {{80, 80, 1, 0.5f, 0.2f, 90, 1}, {170, 90, 0.2f, 0.5f, 1, 80, 1.5f},
                 {100, 170, 0.8f, 0.8f, 0.8f, 100, 0.7f}, {150, 160, 0.3f, 1, 0.3f, 70, 1.2f}};
    std::uint32_t team = 0;
    for (auto _ : state) {
        // Renewed inside the loop, so that no draw depends on what earlier ones left of the
        // allowance.
        hd_sprites::set_rebakes(2);
        hd_sprites::draw_frame_mode(fb, img, 0, false, true, ++team & 0xFFFFFF, hd_sprites::DrawMode::normal(),
                                    {0, 0, 256, 256}, &ls, 128, 128, 1);
        benchmark::DoNotOptimize(fb.pixels.data());
    }
    // Unlit draws would time different work, so such a run is reported as an error.
    if (hd_sprites::DRAW_STATS.lit == 0)
        state.SkipWithError("the draws were not lit");
}
BENCHMARK(BM_bake_128_four_lights)->Unit(benchmark::kMillisecond);

// Goal: blending 400 cached 96x96 sprites per frame in under 4 ms.
void BM_blend_400_cached_96(benchmark::State& state) {
    const HdImage img = balls(96, 8);
    Framebuffer fb(1920, 1080);
    std::vector<std::pair<float, float>> at;
    // The fixed seed gives the same positions in every run. The shift drops the low bits, which
    // repeat quickly in a generator of this kind.
    std::uint32_t s = 12345;
    for (int i = 0; i < 400; ++i) {
        s = s * 1103515245 + 12345;
        const auto x = static_cast<float>((s >> 8) % 1900);
        s = s * 1103515245 + 12345;
        const auto y = static_cast<float>((s >> 8) % 1060);
        at.emplace_back(x, y);
    }
    // The flip follows from i % 8, so the 400 draws use only 16 combinations: 8 frames in 2 team
    // colours.
    const auto frame = [&] {
        for (int i = 0; i < 400; ++i)
            hd_sprites::draw_frame_mode(fb, img, static_cast<std::size_t>(i % 8), i % 2 == 1, true,
                                        i % 3 ? 0x2060FFu : 0xFF4020u, hd_sprites::DrawMode::normal(),
                                        {0, 0, 1920, 1080}, nullptr, at[i].first, at[i].second, 1);
    };
    // More than the 400 draws of one frame, so the allowance cannot run out while the cache is
    // being filled.
    hd_sprites::set_rebakes(1000);
    frame();  // bake every distinct key once
    const auto baked = hd_sprites::cache_stats().baked_entries;
    for (auto _ : state) {
        frame();
        benchmark::DoNotOptimize(fb.pixels.data());
        benchmark::ClobberMemory();
    }
    if (hd_sprites::cache_stats().baked_entries != baked)
        state.SkipWithError("the loop baked");
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 400);
}
BENCHMARK(BM_blend_400_cached_96)->Unit(benchmark::kMillisecond);

// A 128x128 frame zoomed 100 times (a 12800x12800 bitmap), lit, over a frame of side range(0) x
// 9/16: only the part on the frame is shaded, so the cost follows the frame, not the bitmap.
// Goal: over an 8x8 frame, as a broken file might ask, in well under 1 ms.
void BM_zoomed_frame_lit(benchmark::State& state) {
    const HdImage img = balls(128, 1);
    // A width of 1920 gives 1080 rows. A width of 8 would give 4, which is raised to 8.
    const auto w = static_cast<std::uint32_t>(state.range(0)), h = std::max<std::uint32_t>(w * 9 / 16, 8);
    Framebuffer fb(w, h);
    LightSet ls;
    ls.eye_x = static_cast<float>(w) / 2;
    ls.eye_y = static_cast<float>(h) * 0.75f;
    ls.view_w = static_cast<float>(w);
    ls.view_h = static_cast<float>(h);
    ls.scale = 100;
    ls.lights = {{static_cast<float>(w) / 3, static_cast<float>(h) / 2, 1, 0.5f, 0.2f, 900, 1}};
    // Taken before the first draw: a kept bitmap would turn later iterations into plain blends,
    // and the count would show it.
    const auto kept = hd_sprites::cache_stats().baked_entries;
    for (auto _ : state) {
        hd_sprites::draw_frame_mode(fb, img, 0, false, true, 0x2060FF, hd_sprites::DrawMode::normal(),
                                    {0, 0, static_cast<std::int32_t>(w), static_cast<std::int32_t>(h)}, &ls,
                                    static_cast<float>(w) / 2, static_cast<float>(h) / 2, 100);
        benchmark::DoNotOptimize(fb.pixels.data());
    }
    if (hd_sprites::cache_stats().baked_entries != kept)
        state.SkipWithError("a bitmap over the limit was kept");
    // Items are frame pixels, so the rates at both sizes can be compared.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * w * h);
}
BENCHMARK(BM_zoomed_frame_lit)->Arg(8)->Arg(1920)->Unit(benchmark::kMillisecond);

}  // namespace

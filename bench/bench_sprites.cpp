/*
 * Times sprite drawing, picture scaling and DXT5 decoding on pictures made in memory, so no game
 * files are needed. Each benchmark builds its input before the timed loop from fixed formulas or a
 * fixed seed, which gives every run the same work. The two sprite runs share one routine and
 * differ only in how much of the frame is opaque. The scaling runs share one picture generator and
 * vary in size and transparency.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "dds.hpp"
#include "fixtures/dds.hpp"
#include "fixtures/grp.hpp"
#include "render/grp.hpp"

namespace {

using namespace vornakel;
namespace fg = vornakel::fixtures::grp;
namespace fd = vornakel::fixtures::dds;

// A 96x96 unit-like frame: an opaque ellipse filling most of the cell, a band of team colour
// (indices 8..15) across it, transparent corners. `solid` fills the whole frame instead.
Grp unit_sheet(bool solid) {
    std::vector<std::uint8_t> px(96 * 96);
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 96; ++x) {
            const int dx = x - 48, dy = y - 48;
            // Ellipse test in whole percent, with half-axes 46 and 40. On the middle row x = 93
            // gives 45 * 45 * 100 / 2116 = 95 and is inside, while x = 94 gives 100 and is
            // outside.
            const bool in = solid || dx * dx * 100 / (46 * 46) + dy * dy * 100 / (40 * 40) < 100;
            std::uint8_t v = 0;
            // Inside pixels get 8 to 15 on the team-colour rows (y = 6 to 11, then every 24 rows)
            // and 16 to 215 elsewhere. Neither range contains 0, the value left for transparent
            // pixels.
            if (in)
                v = (y / 6) % 4 == 1 ? static_cast<std::uint8_t>(8 + (x / 3) % 8) : static_cast<std::uint8_t>(16 + (x * 7 + y * 3) % 200);
            px[y * 96 + x] = v;
        }
    return *Grp::parse(fg::write_grp(96, 96, {fg::frame_from_pixels(0, 0, 96, 96, px)}));
}

void sprites(benchmark::State& state, bool solid) {
    const Grp grp = unit_sheet(solid);
    render::Palette pal{};
    for (std::uint32_t i = 0; i < 256; ++i)
        pal[i] = i * 0x010203;
    Framebuffer fb(1920, 1080);
    std::vector<std::pair<std::int32_t, std::int32_t>> at;
    // Fixed seed, so both sprite runs draw at the same 1000 places. The products wrap at 32 bits,
    // and the shift by 8 skips the low bits, which repeat soonest in such a generator.
    std::uint32_t s = 12345;
    for (int i = 0; i < 1000; ++i) {
        s = s * 1103515245 + 12345;
        const auto x = static_cast<std::int32_t>((s >> 8) % 1920);
        s = s * 1103515245 + 12345;
        const auto y = static_cast<std::int32_t>((s >> 8) % 1080);
        // Positions cover the whole frame, so sprites near the border can hang over it and the
        // cost of clipping is part of the result.
        at.emplace_back(x, y);
    }
    for (auto _ : state) {
        // Neighbouring sprites differ in the flag i & 1, and every third one, 334 of the 1000,
        // uses the second team colour. The frame buffer is not cleared between iterations.
        for (int i = 0; i < 1000; ++i)
            render::draw_grp_posed(fb, grp, 0, pal, at[i].first, at[i].second, i & 1,
                                   {GrpPaint::Team, i % 3 ? 0x0050FFu : 0x123456u});
        benchmark::DoNotOptimize(fb.pixels.data());
        benchmark::ClobberMemory();
    }
    // One item is one sprite, so the goal of 3 ms corresponds to about 333,000 items per second.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 1000);
}

// Goal: 1,000 team-coloured 96x96 sprites in under 3 ms.
void BM_team_sprites_1000(benchmark::State& state) { sprites(state, false); }
BENCHMARK(BM_team_sprites_1000)->Unit(benchmark::kMillisecond);
// Worst case: every pixel of every sprite opaque.
void BM_team_sprites_1000_solid(benchmark::State& state) { sprites(state, true); }
BENCHMARK(BM_team_sprites_1000_solid)->Unit(benchmark::kMillisecond);

DdsImage backdrop(std::uint32_t w, std::uint32_t h, bool translucent) {
    DdsImage img;
    img.width = w;
    img.height = h;
    img.pixels.resize(static_cast<std::size_t>(w) * h);
    // An opaque picture keeps 0xFF in the top byte whatever the colour sum carries into it. A
    // translucent one starts from (x + y) & 0xFF, for example 44 at x = 100, y = 200, and the
    // colour sum is ORed over that, reaching the top byte from row 128 on.
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
            img.pixels[y * w + x] = (translucent ? ((x + y) & 0xFF) << 24 : 0xFF000000) | (x * 0x0103 + y * 0x020100);
    return img;
}

// Goal: a 2560x1440 backdrop in under 6 ms on one thread.
void BM_draw_scaled_backdrop(benchmark::State& state) {
    const DdsImage img = backdrop(static_cast<std::uint32_t>(state.range(0)), static_cast<std::uint32_t>(state.range(1)),
                                  state.range(2) != 0);
    Framebuffer fb(2560, 1440);
    for (auto _ : state) {
        img.draw_scaled(fb, 0, 0, 2560, 1440);
        benchmark::DoNotOptimize(fb.pixels.data());
        benchmark::ClobberMemory();
    }
    // Items are target pixels, 3,686,400 per iteration, so the rates compare across source sizes.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 2560 * 1440);
}
// The arguments are source width, source height and translucency. The sizes cover enlarging, a
// change of shape, an exact fit and shrinking by 1.5; the second run repeats the first with
// varying alpha.
BENCHMARK(BM_draw_scaled_backdrop)
    ->Args({1920, 1080, 0})
    ->Args({1920, 1080, 1})
    ->Args({640, 480, 0})
    ->Args({2560, 1440, 0})
    ->Args({3840, 2160, 0})
    ->Unit(benchmark::kMillisecond);

// Goal: a 1x16384 picture covering a 1920x1080 backdrop in under 100 ms (the whole resize would
// be 1920 x 31 million pixels).
void BM_cover_thin_picture(benchmark::State& state) {
    const DdsImage img = backdrop(1, 16384, false);
    for (auto _ : state) {
        const DdsImage out = img.cover(1920, 1080);
        benchmark::DoNotOptimize(out.pixels.data());
    }
}
BENCHMARK(BM_cover_thin_picture)->Unit(benchmark::kMillisecond);

// Goal: a 4096x4096 DXT5 picture decoded in under 150 ms.
void BM_dxt5_decode_4096(benchmark::State& state) {
    Bytes blocks;
    // 4096 / 4 = 1024 blocks each way at 16 bytes make 16 MiB, reserved at once so that appending
    // does not move the data.
    blocks.reserve(1024 * 1024 * 16);
    std::uint32_t s = 1;
    for (int i = 0; i < 1024 * 1024; ++i) {
        fd::Indices a{}, c{};
        for (int k = 0; k < 16; ++k) {
            // One draw per pixel supplies both indices from separate bits: three for alpha (0 to
            // 7) and two for colour (0 to 3).
            s = s * 1103515245 + 12345;
            a[k] = (s >> 16) & 7;
            c[k] = (s >> 20) & 3;
        }
        // The alpha end points come in both orders, so both DXT5 alpha modes occur: block 100 has
        // 100 and 12, which gives eight interpolated steps, while block 256 has 0 and 32, which
        // gives six steps plus 0 and 255.
        const Bytes b = fd::dxt5_block(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 3), a,
                                       static_cast<std::uint16_t>(s), static_cast<std::uint16_t>(s >> 7), c);
        blocks.insert(blocks.end(), b.begin(), b.end());
    }
    const Bytes file = fd::dxt_file(4096, 4096, "DXT5", blocks);
    for (auto _ : state) {
        auto img = dds::parse(file);
        benchmark::DoNotOptimize(img->pixels.data());
    }
}
BENCHMARK(BM_dxt5_decode_4096)->Unit(benchmark::kMillisecond);

}  // namespace

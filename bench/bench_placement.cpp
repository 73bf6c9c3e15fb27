// The placement preview's psi fields at scale 2.25 (one field is about 700,000 pixels), and the
// environment particle layer of a 1920 x 1080 window with its allocations counted.
#include <benchmark/benchmark.h>

#include <vector>

#include "fixtures/counting_new.hpp"
#include "particles.hpp"
#include "placement_preview.hpp"

namespace {

using vornakel::Framebuffer;

// A 1920 x 1080 window with its 4:3 game area from column 240.
constexpr vornakel::DdsRect AREA{240, 0, 1440, 1080};
constexpr float SCALE = 2.25f;

Framebuffer grey_frame() {
    Framebuffer fb(1920, 1080);
    for (std::size_t i = 0; i < fb.pixels.size(); ++i)
        fb.pixels[i] = static_cast<std::uint32_t>(i * 2654435761u) & 0xFFFFFF;
    return fb;
}

// The field of a pylon 320 world pixels right of and 240 below the camera: wholly inside.
void BM_PsiField(benchmark::State& state) {
    Framebuffer fb = grey_frame();
    for (auto _ : state) {
        qm_view::tint_psi_field(fb, 320, 240, {0, 0}, SCALE, AREA);
        benchmark::DoNotOptimize(fb.pixels.data());
    }
}
BENCHMARK(BM_PsiField)->Unit(benchmark::kMicrosecond);

// Twenty pylons spread over the view, their fields overlapping.
void BM_PsiFields20(benchmark::State& state) {
    Framebuffer fb = grey_frame();
    for (auto _ : state) {
        for (std::int32_t k = 0; k < 20; ++k)
            qm_view::tint_psi_field(fb, 60 + 110 * (k % 5), 60 + 120 * (k / 5), {0, 0}, SCALE, AREA);
        benchmark::DoNotOptimize(fb.pixels.data());
    }
}
BENCHMARK(BM_PsiFields20)->Unit(benchmark::kMicrosecond);

std::vector<std::uint32_t> round_dot(std::uint32_t side) {
    std::vector<std::uint32_t> px(std::size_t{side} * side);
    for (std::uint32_t y = 0; y < side; ++y)
        for (std::uint32_t x = 0; x < side; ++x) {
            const std::int64_t dx = 2 * std::int64_t{x} - (side - 1), dy = 2 * std::int64_t{y} - (side - 1);
            const std::int64_t r2 = std::int64_t{side} * side;
            const std::int64_t a = std::max<std::int64_t>(0, 255 - 255 * (dx * dx + dy * dy) / r2);
            px[std::size_t{y} * side + x] = static_cast<std::uint32_t>(a) << 24 | 0xFFFFFF;
        }
    return px;
}

// 150 particles (the cap) of a 16:9 game area; the tick advances so the squares move.
void BM_ParticleLayer(benchmark::State& state) {
    Framebuffer fb = grey_frame();
    vornakel::DdsImage dot;
    dot.width = dot.height = 32;
    dot.pixels = round_dot(32);
    double t = 1000;
    vornakel::fixtures::request_count = 0;
    for (auto _ : state) {
        qm_view::draw_particle_layer(fb, dot, 6, t, 0, 1920);
        t += 1;
        benchmark::DoNotOptimize(fb.pixels.data());
    }
    state.counters["allocations"] = benchmark::Counter(static_cast<double>(vornakel::fixtures::request_count.load()),
                                                      benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ParticleLayer)->Unit(benchmark::kMicrosecond);

}  // namespace

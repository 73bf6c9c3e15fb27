// A 1920 x 1080 view of a 128 x 128 map: classic terrain on band workers, HD terrain from a warm
// picture cache with the water shimmer on, and the smooth fog pass over a mixed fog state.
#include <benchmark/benchmark.h>
#include <sched.h>

#include <cstdint>
#include <vector>

#include "fixtures/dds.hpp"
#include "fixtures/temp_dir.hpp"
#include "fixtures/tileset.hpp"
#include "render/fog.hpp"
#include "render/hd_terrain.hpp"
#include "render/tileset.hpp"

namespace {

using namespace vornakel;

map::Scenario bench_map() {
    map::Scenario s;
    s.width = 128;
    s.height = 128;
    for (std::uint32_t y = 0; y < 128; ++y)
        for (std::uint32_t x = 0; x < 128; ++x) s.tiles.push_back(static_cast<std::uint16_t>((x * 3 + y * 5) % 7 % 4));
    return s;
}

struct Install {
    fixtures::TempDir dir;
    map::Scenario scenario = bench_map();
    Tileset tileset;
    std::optional<HdTerrain> hd;

    Install() {
        fixtures::tileset::write_tileset(dir.path() / "tileset", "badlands", fixtures::tileset::sample_tileset());
        tileset = *Tileset::load(dir.path() / "tileset", 0, scenario);
        // 128 x 128 HD pictures, partly translucent so the blend path runs too.
        std::vector<Bytes> images;
        for (std::uint32_t k = 0; k < 4; ++k) {
            std::vector<std::uint32_t> px(128 * 128);
            for (std::uint32_t i = 0; i < px.size(); ++i)
                px[i] = (i % 97 == 0 ? 0x80000000u : 0xFF000000u) | (k * 0x302010u + i % 256);
            images.push_back(fixtures::dds::argb_file(128, 128, px));
        }
        dir.write("hd/tileset/badlands.dds.vr4", fixtures::tileset::hd_megatile_file(images));
        hd = HdTerrain::load(dir.path(), 0);
    }
};

Install& install() {
    static Install i;
    return i;
}

void BM_ClassicTerrain1080p(benchmark::State& state) {
    Install& in = install();
    Framebuffer fb(1920, 1080);
    for (auto _ : state) {
        render::draw_classic_terrain(fb, in.tileset, in.scenario, 517, 301);
        benchmark::DoNotOptimize(fb.pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * 1920 * 1080);
}
BENCHMARK(BM_ClassicTerrain1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HdTerrain1080p(benchmark::State& state) {
    Install& in = install();
    Framebuffer fb(1920, 1080);
    const render::CreepView creep;
    std::uint64_t step = 0;
    for (auto _ : state) {
        in.hd->draw(fb, in.tileset, in.scenario, 517, 301, 1.0f, {0, 0, 1920, 1080}, creep, true, step++);
        benchmark::DoNotOptimize(fb.pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * 1920 * 1080);
}
BENCHMARK(BM_HdTerrain1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

// The fog state of the fog benchmarks: a seen disc inside an explored one on a 128 x 128 map.
Vision mixed_fog() {
    Vision v;
    v.width = 128;
    v.height = 128;
    for (std::uint32_t y = 0; y < 128; ++y)
        for (std::uint32_t x = 0; x < 128; ++x) {
            const std::uint32_t d = (x - 40) * (x - 40) + (y - 25) * (y - 25);
            v.visible.push_back(d < 150 ? 1u : 0u);
            v.explored.push_back(d < 900 ? 1u : 0u);
        }
    return v;
}

// A battlefield frame's terrain and fog together, as the HD view draws them each frame; the
// counter gives the band threads the platform offers.
void hd_terrain_fog(benchmark::State& state) {
    Install& in = install();
    const Vision v = mixed_fog();
    Framebuffer fb(1920, 1080);
    const render::CreepView creep;
    std::uint64_t step = 0;
    for (auto _ : state) {
        in.hd->draw(fb, in.tileset, in.scenario, 517, 301, 1.0f, {0, 0, 1920, 1080}, creep, true, step++);
        render::draw_fog_smooth(fb, 128, 128, &v, 0, 517, 1.0f, 301, {0, 0, 1920, 1080});
        benchmark::DoNotOptimize(fb.pixels.data());
    }
    state.counters["threads"] = static_cast<double>(render::available_threads());
    state.SetItemsProcessed(state.iterations() * 1920 * 1080);
}

void BM_HdTerrainFog1080p(benchmark::State& state) { hd_terrain_fog(state); }
BENCHMARK(BM_HdTerrainFog1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same frame on exactly 8 bands, as on an 8-core machine: the band count follows the calling
// thread's CPUs, so it is held to 8 of them while it runs.
void BM_HdTerrainFog1080p8Bands(benchmark::State& state) {
    cpu_set_t all;
    CPU_ZERO(&all);
    if (sched_getaffinity(0, sizeof all, &all) != 0 || CPU_COUNT(&all) < 8) {
        state.SkipWithError("fewer than 8 CPUs to run on");
        return;
    }
    cpu_set_t eight;
    CPU_ZERO(&eight);
    for (int c = 0; c < CPU_SETSIZE && CPU_COUNT(&eight) < 8; ++c)
        if (CPU_ISSET(c, &all)) CPU_SET(c, &eight);
    if (sched_setaffinity(0, sizeof eight, &eight) != 0) {
        state.SkipWithError("cannot hold the thread to 8 CPUs");
        return;
    }
    hd_terrain_fog(state);
    sched_setaffinity(0, sizeof all, &all);
}
BENCHMARK(BM_HdTerrainFog1080p8Bands)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FogSmooth1080p(benchmark::State& state) {
    const Vision v = mixed_fog();
    Framebuffer fb(1920, 1080);
    for (auto _ : state) {
        state.PauseTiming();
        std::fill(fb.pixels.begin(), fb.pixels.end(), 0xFFFFFFu);
        state.ResumeTiming();
        render::draw_fog_smooth(fb, 128, 128, &v, 0, 517, 1.0f, 301, {0, 0, 1920, 1080});
        benchmark::DoNotOptimize(fb.pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * 1920 * 1080);
}
BENCHMARK(BM_FogSmooth1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StretchColumns1080p(benchmark::State& state) {
    Framebuffer fb(1920, 1080);
    for (auto _ : state) {
        render::stretch_columns(fb, 0, 1440, 1920);
        benchmark::DoNotOptimize(fb.pixels.data());
    }
}
BENCHMARK(BM_StretchColumns1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// The HD branch of a match frame in a 1920 x 1080 window: the world-buffer blend (sparse and
// dense), 400 HD units with warm bakes with and without lights, and the tile warm-up of a
// 256 x 256 map.
#include <benchmark/benchmark.h>

#include "minimap_cache.hpp"
#include "qm_view/hd_scene.hpp"

namespace {

using namespace qm_view;

void fill_rows(vornakel::Framebuffer& wb, std::uint32_t every) {
    std::fill(wb.pixels.begin(), wb.pixels.end(), KEY_COLOUR);
    for (std::uint32_t y = 0; y < wb.height; y += every)
        for (std::uint32_t x = 0; x < wb.width; ++x)
            wb.pixels[std::size_t{y} * wb.width + x] = 0x204060u + x;
}

void blend(benchmark::State& state, std::uint32_t every) {
    vornakel::Framebuffer fb(1920, 1080);
    vornakel::Framebuffer wb(853, 480);
    fill_rows(wb, every);
    for (auto _ : state) {
        blend_world_buffer(fb, wb, 2.25f, 0);
        benchmark::DoNotOptimize(fb.pixels.data());
    }
}
void BM_BlendTenthOfRows(benchmark::State& state) { blend(state, 10); }
void BM_BlendDense(benchmark::State& state) { blend(state, 1); }
BENCHMARK(BM_BlendTenthOfRows)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BlendDense)->Unit(benchmark::kMicrosecond);

hd_scene::Data unit_data() {
    hd_scene::Data d;
    for (std::uint16_t t = 0; t < 8; ++t)
        d.type(t, static_cast<std::uint16_t>(101 + t));
    return d;
}

// 400 units of 8 types with 34-frame 128 x 128 images (scale 4) spread over the view of a 2.25
// scale, a light on every frame of half the types.
struct Units {
    hd_scene::Scene s{unit_data().build()};
    std::vector<std::size_t> list;
    vornakel::Framebuffer fb{1920, 1080};
    vornakel::DdsRect area{0, 0, 1920, 1080};

    explicit Units(bool lights) {
        vornakel::fixtures::anim::Lit lit;
        lit.images.resize(120);
        for (std::uint16_t t = 0; t < 8; ++t) {
            s.art(static_cast<std::uint16_t>(101 + t), 34, 128, 128, 0x4000u + t * 16);
            if (t % 2 == 0)
                lit.images[101 + t] = std::vector<vornakel::fixtures::anim::Light>(34, {64, 64, 255, 200, 80, 24, 100});
        }
        s.app.lit_table = vornakel::LitTable::parse(vornakel::fixtures::anim::write_lit(lit));
        s.app.live_options.video_lighting = lights;
        s.app.ui_scale = 2.25f;
        for (std::int32_t k = 0; k < 400; ++k) {
            const std::size_t i = s.add(static_cast<std::uint8_t>(k % 2), static_cast<std::uint16_t>(k % 8),
                                        20 + (k * 37) % 830, 20 + (k * 53) % 460);
            s.unit(i).facing = static_cast<std::uint8_t>(k * 13);
            list.push_back(i);
        }
    }
    void frame() {
        vornakel::hd_sprites::set_rebakes(1 << 20);  // steady state: every bake is made once
        const auto parts = hd_parts_of(s.app, list, area, 2.25f);
        const vornakel::LightSet set = hd_light_set(s.app, parts, area, 1080, 2.25f);
        draw_hd_units(s.app, fb, list, parts, set, area, 2.25f, Clock::time_point{});
    }
};

void units(benchmark::State& state, bool lights) {
    Units u(lights);
    u.frame();  // warms the image and bake caches
    for (auto _ : state) {
        u.frame();
        benchmark::DoNotOptimize(u.fb.pixels.data());
    }
}
// The composition alone, of the same 400 units.
void BM_HdParts400(benchmark::State& state) {
    Units u(false);
    u.frame();
    for (auto _ : state)
        benchmark::DoNotOptimize(hd_parts_of(u.s.app, u.list, u.area, 2.25f));
}
BENCHMARK(BM_HdParts400)->Unit(benchmark::kMillisecond);

void BM_HdUnits400(benchmark::State& state) { units(state, false); }
void BM_HdUnits400Lit(benchmark::State& state) { units(state, true); }
BENCHMARK(BM_HdUnits400)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HdUnits400Lit)->Unit(benchmark::kMillisecond);

// The first HD frame of a 256 x 256 map: every tile's picture decoded at tile size 72.
void BM_WarmUp256(benchmark::State& state) {
    hd_scene::Scene s{hd_scene::Data().build()};
    const auto files = vornakel::fixtures::tileset::sample_tileset();
    s.app.tileset.cv5 = files.cv5;
    s.app.scenario.width = s.app.scenario.height = 256;
    s.app.scenario.tiles.resize(256 * 256);
    for (std::size_t k = 0; k < s.app.scenario.tiles.size(); ++k)
        s.app.scenario.tiles[k] = static_cast<std::uint16_t>(k % 4);
    std::vector<vornakel::Bytes> images;
    for (std::uint32_t c = 0; c < 4; ++c)
        images.push_back(vornakel::fixtures::dds::argb_file(128, 128, std::vector<std::uint32_t>(128 * 128, 0xFF204060u + c)));
    const vornakel::Bytes file = vornakel::fixtures::tileset::hd_megatile_file(images);
    for (auto _ : state) {
        state.PauseTiming();
        s.app.hd_terrain = vornakel::HdTerrain::parse(file);
        minimap_cache::WARM = {};
        state.ResumeTiming();
        hd_bake_and_warm(s.app, 2.25f);
        benchmark::DoNotOptimize(s.app.hd_terrain->cached_tiles());
    }
}
BENCHMARK(BM_WarmUp256)->Unit(benchmark::kMillisecond);

}  // namespace

// The pointer and the console minimap: an HD cursor over a unit in a 3840 x 2160 frame (with the
// allocations it makes), the HD minimap's partial update and full redraw on a 256 x 256 map with
// a 576-pixel minimap, and the minimap step of a 1920 x 1080 HUD frame from a cached picture.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "fixtures/counting_new.hpp"
#include "fixtures/dds.hpp"
#include "fixtures/temp_dir.hpp"
#include "fixtures/tileset.hpp"
#include "minimap_cache.hpp"
#include "qm_view/draw_scene.hpp"
#include "render/hd_terrain.hpp"

namespace {

using namespace qm_view::draw_scene;
using vornakel::Framebuffer;

vornakel::map::Scenario bench_map(std::uint16_t side) {
    vornakel::map::Scenario s;
    s.width = s.height = side;
    for (std::uint32_t y = 0; y < side; ++y)
        for (std::uint32_t x = 0; x < side; ++x)
            s.tiles.push_back(static_cast<std::uint16_t>((x * 3 + y * 5) % 7 % 4));
    return s;
}

// A tileset and 128 x 128 HD megatile pictures, partly translucent.
struct Install {
    vornakel::fixtures::TempDir dir;
    vornakel::map::Scenario scenario;
    vornakel::Tileset tileset;
    std::optional<vornakel::HdTerrain> hd;

    explicit Install(std::uint16_t side) : scenario(bench_map(side)) {
        namespace ts = vornakel::fixtures::tileset;
        ts::write_tileset(dir.path() / "tileset", "badlands", ts::sample_tileset());
        tileset = *vornakel::Tileset::load(dir.path() / "tileset", 0, scenario);
        std::vector<vornakel::Bytes> images;
        for (std::uint32_t k = 0; k < 4; ++k) {
            std::vector<std::uint32_t> px(128 * 128);
            for (std::uint32_t i = 0; i < px.size(); ++i)
                px[i] = (i % 97 == 0 ? 0x80000000u : 0xFF000000u) | (k * 0x302010u + i % 256);
            images.push_back(vornakel::fixtures::dds::argb_file(128, 128, px));
        }
        dir.write("hd/tileset/badlands.dds.vr4", ts::hd_megatile_file(images));
        hd = vornakel::HdTerrain::load(dir.path(), 0);
    }
};

void BM_HdCursor4K(benchmark::State& state) {
    Scene s;
    auto& a = s.app;
    a.update_view(3840, 2160);
    const auto [wx, wy] = a.window_to_world(300, 300);
    for (int k = 0; k < 60; ++k)
        s.add(static_cast<std::uint8_t>(k % 3), T_BANK, 8 + (k * 37) % 240, 8 + (k * 53) % 240);
    s.add(1, T_BANK, wx, wy);
    a.pointer = std::pair{300, 300};
    a.live_options.video_hd = true;
    a.cursor_art.emplace();
    // A 128 x 128 picture: a magnifier's disc with a soft rim on a clear ground, or (argument 1)
    // opaque all over, the worst case.
    vornakel::DdsImage img;
    img.width = img.height = 128;
    img.pixels.resize(128 * 128);
    for (std::uint32_t i = 0; i < img.pixels.size(); ++i) {
        const std::int32_t dx = static_cast<std::int32_t>(i % 128) - 64, dy = static_cast<std::int32_t>(i / 128) - 64;
        const std::int32_t d2 = dx * dx + dy * dy;
        const std::uint32_t alpha = state.range(0) == 1 ? 0xFF : d2 < 52 * 52 ? 0xFF : d2 < 58 * 58 ? 0x60 : 0;
        img.pixels[i] = alpha << 24 | (i * 2654435761u >> 8 & 0xFFFFFF);
    }
    vornakel::DdsGrp grp;
    grp.frames.assign(4, img);
    a.cursor_art->hd[qm_view::CursorShape{qm_view::CursorShape::Kind::Hover, 1}] = grp;
    Framebuffer fb(3840, 2160);
    a.draw_cursor(fb);
    const std::size_t before = vornakel::fixtures::request_count.load();
    for (auto _ : state) {
        a.draw_cursor(fb);
        benchmark::DoNotOptimize(fb.pixels.data());
    }
    state.counters["allocs_per_draw"] =
        static_cast<double>(vornakel::fixtures::request_count.load() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_HdCursor4K)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

struct MinimapLoad {
    Install in{256};
    std::vector<std::uint8_t> creep = std::vector<std::uint8_t>(256 * 256, 0);
    qm_view::MinimapFrame f;
    std::optional<qm_view::MinimapCache> cache;
    vornakel::render::CreepView view;
    qm_view::MinimapTerrainDraw draw;

    MinimapLoad() {
        for (std::size_t k = 0; k < creep.size(); ++k)
            creep[k] = (k / 256 + k % 256) % 9 < 2;
        f.width = f.height = 576;
        f.map_width = f.map_height = 256;
        f.creep = creep;
        f.creep_tiles = 1000;
        draw = [this](Framebuffer& into, std::int32_t x, std::int32_t y, float scale) {
            in.hd->draw(into, in.tileset, in.scenario, x, y, scale,
                        {0, 0, static_cast<std::int32_t>(into.width), static_cast<std::int32_t>(into.height)}, view,
                        false, 0);
        };
        qm_view::minimap_picture(cache, f, draw);  // the tile pictures of this scale are warm
    }
};

void BM_MinimapPartialUpdate(benchmark::State& state) {
    MinimapLoad l;
    std::size_t tile = 0;
    for (auto _ : state) {
        // One creep tile changes somewhere each rebuild; the count stays the same.
        tile = (tile + 40503) % l.creep.size();
        l.creep[tile] ^= 1;
        l.f.tick += qm_view::MINIMAP_REUSE_TICKS;
        benchmark::DoNotOptimize(qm_view::minimap_picture(l.cache, l.f, l.draw).pixels.data());
    }
}
BENCHMARK(BM_MinimapPartialUpdate)->Unit(benchmark::kMicrosecond);

void BM_MinimapFullRedraw(benchmark::State& state) {
    MinimapLoad l;
    for (auto _ : state) {
        ++l.f.creep_tiles;
        l.f.tick += qm_view::MINIMAP_REUSE_TICKS;
        benchmark::DoNotOptimize(qm_view::minimap_picture(l.cache, l.f, l.draw).pixels.data());
    }
}
BENCHMARK(BM_MinimapFullRedraw)->Unit(benchmark::kMillisecond);

// The HUD's minimap step at 1920 x 1080 with HD terrain, fog, 300 units and a picture that is
// still valid: the copy, the dots and the frame.
void BM_MinimapCachedStep1080p(benchmark::State& state) {
    Install in(128);
    Scene s;
    auto& a = s.app;
    a.world = vornakel::fixtures::WorldBuilder(scene_data())
                  .size(128, 128)
                  .players({vornakel::sim::Race::Veveda, vornakel::sim::Race::Veveda, vornakel::sim::Race::Veveda})
                  .build();
    a.scenario = in.scenario;
    a.tileset = in.tileset;
    a.hd_terrain = std::move(in.hd);
    a.world.creep.assign(128 * 128, 0);
    a.world.vision.emplace(128, 128);
    for (auto& v : a.world.vision->visible)
        v = 1;
    for (auto& v : a.world.vision->explored)
        v = 1;
    a.world.fog_enabled = true;
    a.fog_shown = true;
    for (int k = 0; k < 300; ++k)
        s.add(static_cast<std::uint8_t>(k % 3), T_BANK, 16 + (k * 97) % 4000, 16 + (k * 61) % 4000);
    a.update_view(1920, 1080);
    Framebuffer fb(1920, 1080);
    a.draw_minimap(fb);  // makes the picture
    for (auto _ : state) {
        a.draw_minimap(fb);
        benchmark::DoNotOptimize(fb.pixels.data());
    }
}
BENCHMARK(BM_MinimapCachedStep1080p)->Unit(benchmark::kMicrosecond);

}  // namespace

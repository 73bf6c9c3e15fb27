// One frame of the custom game screen: the backdrop and panels, the map list, eight slots with the
// race picker open, and the pane of a 256 x 256 map with 1,600 units (starts, mineral fields,
// geysers and others) with its minimap and markers, with the DejaVu font.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include "app.hpp"
#include "fixtures/chk.hpp"
#include "fixtures/temp_dir.hpp"
#include "fixtures/tileset.hpp"
#include "memcpy_yardstick.hpp"
#include "qm_view/app_fixture.hpp"
#include "qm_view/custom_game_kit.hpp"
#include "render/tileset.hpp"

namespace {

// A 256 x 256 map: 8 start locations, then mineral fields, geysers and other units up to 1,600.
vornakel::Bytes big_map() {
    vornakel::fixtures::SimpleMap m;
    m.width = m.height = 256;
    m.tileset = 4;
    m.strings = {"(8)Big Ridge"};
    m.extra_sections.emplace_back("SPRP", vornakel::fixtures::chk_sprp(1, 0));
    for (std::uint32_t i = 0; i < 1600; ++i) {
        vornakel::map::MapUnit u;
        u.serial = i + 1;
        u.x = (i * 977) % 8192;
        u.y = (i * 613) % 8192;
        u.unit_type = i < 8 ? 214 : i % 4 == 0 ? 188 : i % 4 == 1 ? 176 : i % 4 == 2 ? 177 : 7;
        u.owner = static_cast<std::uint8_t>(i % 8);
        m.units.push_back(u);
    }
    return vornakel::fixtures::simple_chk(m);
}

void BM_custom_game_frame(benchmark::State& state) {
    const auto w = static_cast<std::uint32_t>(state.range(0)), h = static_cast<std::uint32_t>(state.range(1));
    vornakel::fixtures::TempDir dir;
    qm_view::App app = qm_view::testing_app::bare_app();
    app.tileset_dir = dir.path() / "TileSet";
    vornakel::fixtures::tileset::write_tileset(app.tileset_dir, vornakel::render::tileset_name(4),
                                               vornakel::fixtures::tileset::sample_tileset());
    for (int i = 0; i < 12; ++i) {
        const auto path = dir.write(fmt::format("maps/m{:02}.chk", i), big_map());
        app.maps.push_back(qm_view::MapEntry{path, fmt::format("(8)Big Ridge {}", i), std::nullopt, 8});
    }
    qm_view::custom_game_kit::dress(app);
    if (!qm_view::mp_scene::load_font(app) || !qm_view::mp_scene::load_font(app, 5)) {
        state.SkipWithError("fonts-dejavu-core is missing");
        return;
    }
    app.menu_screen = vornakel::menu::Lobby{4};
    app.selected_map = 4;
    app.race_drop = {true, 3};
    app.update_view(w, h);
    vornakel::Framebuffer fb(w, h);
    app.draw_lobby(fb);  // the layer, the minimap and the markers' facts
    if (!app.lobby_minimap || !app.lobby_markers || !app.lobby_markers->map ||
        app.lobby_markers->map->resources.size() < 1000) {
        state.SkipWithError("the pane did not build");
        return;
    }
    for (auto _ : state) {
        app.stub_calls.clear();
        app.draw_lobby(fb);
        benchmark::DoNotOptimize(fb.pixels.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_custom_game_frame)->Args({2560, 1440})->Args({1280, 720})->Unit(benchmark::kMillisecond);

// The floor of a still frame: one copy of the cached backdrop and panels.
void BM_custom_game_copy_yardstick(benchmark::State& state) {
    bench::memcpy_yardstick(state, static_cast<std::uint32_t>(state.range(0)),
                            static_cast<std::uint32_t>(state.range(1)));
}
BENCHMARK(BM_custom_game_copy_yardstick)->Args({2560, 1440})->Unit(benchmark::kMillisecond);

}  // namespace

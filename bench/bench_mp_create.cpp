// One frame of Create Game with 500 maps in the folder shown: the rows rebuilt, six labels with
// icons, the scroll bar, the Top vs Bottom split row, the speed, and the chosen map's pane with its
// preview and an eight-line description, with the DejaVu fonts; and with the popup over it.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "app.hpp"
#include "qm_view/app_fixture.hpp"
#include "qm_view/mp_scene.hpp"

namespace {

vornakel::DdsImage picture(std::uint32_t w, std::uint32_t h, std::uint32_t argb) {
    vornakel::DdsImage img;
    img.width = w;
    img.height = h;
    img.pixels.assign(std::size_t{w} * h, argb);
    return img;
}

void BM_mp_create_frame(benchmark::State& state) {
    const auto w = static_cast<std::uint32_t>(state.range(0)), h = static_cast<std::uint32_t>(state.range(1));
    qm_view::testing_app::MemoryRetail retail;
    qm_view::mp_scene::write_art(retail);
    std::vector<vornakel::fixtures::dds::Record> icons;
    for (std::uint32_t i = 0; i < 5; ++i)
        icons.push_back({40, 40, qm_view::mp_scene::panel_file(40, 40, 0x204060 + i * 0x101010)});
    retail.files["glue/create/icreate.dds.grp"] = vornakel::fixtures::dds::dds_grp(icons);
    qm_view::App app = qm_view::testing_app::bare_app();
    retail.attach(app);
    qm_view::mp_scene::dress_glue(app);
    app.glue_art->create_plistmap = picture(1400, 1440, 0xFF302018);
    app.glue_art->create_pinfo = picture(1100, 1440, 0xFF182030);
    if (!qm_view::mp_scene::load_font(app) || !qm_view::mp_scene::load_font(app, 5)) {
        state.SkipWithError("fonts-dejavu-core is missing");
        return;
    }
    // One map beside the folder makes "Ladder" a folder of the browser's root.
    app.maps.push_back({"/home/player/maps/Alone.chk", "Alone", std::nullopt, 2});
    static const char* const WORDS[] = {"Grüne", "Σκιά", "Ключ", "Brücke", "Лес", "Éclat", "Ödem", "Zenit"};
    for (int i = 0; i < 500; ++i) {
        const std::string stem = fmt::format("{} {} {}", WORDS[i % 8], i, WORDS[(i / 8) % 8]);
        app.maps.push_back({fmt::format("/home/player/maps/Ladder/{}.chk", stem), stem, std::nullopt,
                            static_cast<unsigned>(2 + i % 7)});
    }
    app.menu_screen = vornakel::menu::MpCreate{};
    app.mp.create_folder = {"Ladder"};
    app.mp.create_map = 251;
    app.mp.create_top = 248;
    app.mp.create_type = 12;
    app.mp.speed = 3;
    qm_view::MapInfo info;
    info.title = "Grüne Brücke";
    info.description = "Two plateaus face each other over a river crossed by three bridges. The middle one is "
                       "wide enough for an army, the outer ones for a few scouts. Expansions wait behind each "
                       "base, guarded by narrow ramps; the centre hides a rich field of minerals and a geyser "
                       "that decide most games played on this map.";
    info.suggested = "4";
    info.tileset = "Jungle";
    info.index = 251;
    info.width = info.height = 128;
    info.players = 8;
    info.minimap.assign(qm_view::MAP_PREVIEW_SIZE * qm_view::MAP_PREVIEW_SIZE, 0x406080);
    info.starts = {{200, 0, 200}, {3800, 1, 3800}, {200, 2, 3800}, {3800, 3, 200}};
    info.resources = {{400, 400}, {3600, 3600}, {2000, 2000}};
    app.mp.map_info = info;
    if (state.range(2) != 0)
        app.mp.creating_since = app.now();
    app.update_view(w, h);
    vornakel::Framebuffer fb(w, h);
    app.draw_mp(fb, vornakel::menu::MpCreate{});  // the art set and the backdrop's cache
    for (auto _ : state) {
        app.stub_calls.clear();
        app.draw_mp(fb, vornakel::menu::MpCreate{});
        benchmark::DoNotOptimize(fb.pixels.data());
        benchmark::ClobberMemory();
    }
    state.counters["rows"] = static_cast<double>(app.mp_map_rows().size());
}
BENCHMARK(BM_mp_create_frame)
    ->Args({2560, 1440, 0})
    ->Args({2560, 1440, 1})
    ->Args({1280, 720, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace

// The classic world pass of a match frame: terrain, creep, fog and 600 units of a 64 x 64 map in
// the 853 x 345 view of a 1920 x 1080 window.
#include <benchmark/benchmark.h>

#include "qm_view/draw_scene.hpp"

namespace {

using namespace qm_view::draw_scene;

// The world is replaced first, because the creep, vision and units set up afterwards belong to it.
// Building everything here keeps the setup out of the timed loop.
struct BigScene {
    Scene s;
    BigScene() {
        auto& app = s.app;
        app.world = vornakel::fixtures::WorldBuilder(scene_data())
                        .size(64, 64)
                        .players({vornakel::sim::Race::Veveda, vornakel::sim::Race::Veveda,
                                  vornakel::sim::Race::Veveda})
                        .build();
        app.scenario.width = app.scenario.height = 64;
        app.scenario.tiles.resize(64 * 64);
        for (std::size_t k = 0; k < app.scenario.tiles.size(); ++k)
            app.scenario.tiles[k] = static_cast<std::uint16_t>((k * 7) % 4);
        app.view_size = {853, 345};
        app.camera = {700, 800};
        auto& w = app.world;
        w.creep.assign(64 * 64, 0);
        // Diagonal stripes: two of every five tiles along a row carry creep, so the view is full
        // of creep edges.
        for (std::size_t k = 0; k < w.creep.size(); ++k)
            w.creep[k] = (k / 64 + k % 64) % 5 < 2;
        app.tileset.creep_sheet = make_sheet(38, 32, 32, 60, true);
        app.fog_shown = true;
        auto& v = w.vision.emplace(64, 64);
        // Columns 0 to 35 are visible, 36 to 47 explored only, and 48 to 63 unexplored. The view
        // spans x 700 to 1552, so the borders at 1152 and 1536 px both fall inside it.
        for (std::size_t k = 0; k < 64 * 64; ++k) {
            v.explored[k] = k % 64 < 48 ? 1u : 0u;
            v.visible[k] = k % 64 < 36 ? 1u : 0u;
        }
        const std::uint16_t types[] = {T_BANK, T_SHEET, T_PLAIN, T_TANK, T_WIDE};
        for (std::int32_t k = 0; k < 600; ++k) {
            // The multipliers share no factor with 1960, so no two units have the same x or the
            // same y. Positions stay within 40 to 1999, inside the 2048 px map.
            const std::int32_t x = 40 + (k * 337) % 1960, y = 40 + (k * 211) % 1960;
            const std::size_t i = s.add(static_cast<std::uint8_t>(k % 3), types[k % 5], x, y);
            // The cast wraps the facing at 256: unit 20 gets 260, stored as 4.
            s.unit(i).facing = static_cast<std::uint8_t>(k * 13);
            if (k % 7 == 0)
                app.selection.push_back(s.unit(i).id);
        }
    }
};

void BM_ClassicWorldPass(benchmark::State& state) {
    BigScene b;
    std::size_t drawn = 0;
    for (auto _ : state) {
        // The buffer lives for one iteration, so releasing it is part of the measured time.
        const vornakel::Framebuffer wb = b.s.draw();
        drawn += wb.pixels.size();
        benchmark::DoNotOptimize(wb.pixels.data());
    }
    // Must match the unit count in the BigScene constructor.
    state.counters["units"] = 600;
    benchmark::DoNotOptimize(drawn);
}
BENCHMARK(BM_ClassicWorldPass)->Unit(benchmark::kMillisecond);

}  // namespace

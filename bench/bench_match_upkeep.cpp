// The match frame's fog memory of buildings and its per-frame upkeep: 300 enemy buildings in
// sight through refresh, splice and restore (unchanged, and changed every frame), the same
// buildings remembered under fog, and the upkeep without the Animator for 1,600 units.
#include <benchmark/benchmark.h>

#include <memory>

#include "qm_view/draw_scene.hpp"

namespace {

using namespace qm_view::draw_scene;
namespace sim = vornakel::sim;

constexpr std::uint16_t T_BUILDING = T_SHEET;

// A 64 x 64 tile match; `buildings` enemy buildings, `others` units of the viewer; all in sight
// unless `fogged`.
struct Match {
    Scene s;
    Match(std::int32_t buildings, std::int32_t others, bool fogged) {
        auto& app = s.app;
        auto data = std::make_shared<vornakel::GameData>(*scene_data());
        data->units[T_BUILDING].flags |= vornakel::unit_flags::BUILDING;
        app.world = vornakel::fixtures::WorldBuilder(data)
                        .size(64, 64)
                        .players({sim::Race::Veveda, sim::Race::Veveda, sim::Race::Veveda})
                        .build();
        app.world.fog_enabled = true;
        app.fog_shown = true;
        auto& v = app.world.vision.emplace(64, 64);
        std::fill(v.visible.begin(), v.visible.end(), 1u);
        std::fill(v.explored.begin(), v.explored.end(), 1u);
        for (std::int32_t k = 0; k < buildings; ++k)
            s.add(1, T_BUILDING, 48 + (k % 20) * 96, 48 + (k / 20) * 128);
        for (std::int32_t k = 0; k < others; ++k) {
            const std::size_t i = s.add(0, T_BANK, 40 + (k * 337) % 1960, 40 + (k * 211) % 1960);
            s.unit(i).facing = static_cast<std::uint8_t>(k * 13);
        }
        frame();
        if (fogged)
            std::fill(v.visible.begin(), v.visible.end(), 0u);
    }
    void frame() {
        qm_view::FogSplice splice(s.app);
        splice.splice();
        benchmark::DoNotOptimize(s.app.world.units.data());
        splice.restore();
    }
};

void BM_FogMemory300InSight(benchmark::State& state) {
    Match m(300, 0, false);
    const bool changing = state.range(0) != 0;
    for (auto _ : state) {
        if (changing) {
            state.PauseTiming();
            for (auto& u : m.s.app.world.units)
                ++u.upkeep_ticks;  // every building differs from its copy
            state.ResumeTiming();
        }
        m.frame();
    }
    state.counters["copies"] = static_cast<double>(m.s.app.fog_memory.copies.size());
}
BENCHMARK(BM_FogMemory300InSight)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_FogMemory300Remembered(benchmark::State& state) {
    Match m(300, 0, true);
    for (auto _ : state)
        m.frame();
    state.counters["copies"] = static_cast<double>(m.s.app.fog_memory.copies.size());
}
BENCHMARK(BM_FogMemory300Remembered)->Unit(benchmark::kMicrosecond);

// Facings, palette, the voice step and 16 sound events, a new tick every frame with every unit
// turning.
void BM_Upkeep1600Units(benchmark::State& state) {
    Match m(0, 1600, false);
    auto& app = m.s.app;
    app.tileset.name = "badlands";
    app.camera = {700, 800};
    app.view_size = {853, 345};
    std::uint8_t turn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++app.world.tick;
        turn = static_cast<std::uint8_t>(turn + 7);
        for (auto& u : app.world.units)
            u.facing = static_cast<std::uint8_t>(u.facing + turn);
        for (std::int32_t k = 0; k < 16; ++k)
            app.animator.sounds.push_back({700 + k * 50, static_cast<std::uint16_t>(k % 6), 900});
        state.ResumeTiming();
        app.update_smooth_facings();
        app.cycle_terrain_palette();
        app.voices.set_classic(app.live_options.original_release_campaign);
        app.play_unit_ready_voice();
        app.play_sound_events();
    }
    state.counters["units"] = 1600;
}
BENCHMARK(BM_Upkeep1600Units)->Unit(benchmark::kMicrosecond);

}  // namespace

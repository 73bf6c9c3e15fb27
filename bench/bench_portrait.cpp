// The portrait step of a HUD frame at 1920 x 1080: a selected unit whose 64-frame clips are
// cached (a look-up, a frame index, the blit and the frame picture), the look-up alone, and a
// unit whose clip is still decoding (a look-up and a receive that never waits).
#include <benchmark/benchmark.h>

#include <chrono>
#include <future>
#include <memory>

#include "fixtures/portdata.hpp"
#include "qm_view/hud_scene.hpp"
#include "portrait_panel.hpp"

namespace {

using qm_view::hud_scene::Scene;
namespace fp = vornakel::fixtures::portdata;

struct PortraitScene {
    Scene s{0};
    qm_view::Clock::time_point clock = qm_view::Clock::time_point{} + std::chrono::hours(1);

    PortraitScene() {
        auto data = std::make_shared<vornakel::GameData>(*s.app.world.game_data);
        data->units[qm_view::hud_scene::T_PLAIN].portrait = 1;
        s.app.world.game_data = data;
        s.app.game_data = data;
        s.app.clock_source = [this] { return clock; };
        s.app.portrait_epoch = clock;
        qm_view::PortraitTables t;
        const fp::Tables kit = fp::sample();
        static_cast<vornakel::PortData&>(t) = *vornakel::PortData::parse(fp::write_dat(kit));
        t.clip_names.strings = kit.names;
        s.app.portrait_data.emplace(std::move(t));
        s.app.selection = {s.add(0, qm_view::hud_scene::T_PLAIN)};
    }
    // Every idle variant of portrait 1 as a 64-frame clip of 256 x 192.
    void cache_clips() {
        auto frames = std::make_shared<std::vector<vornakel::video::PosterFrame>>();
        for (int i = 0; i < 64; ++i)
            frames->push_back({vornakel::Bytes(256 * 192 * 3, static_cast<std::uint8_t>(i)), 256, 192});
        for (int v = 0; v < 4; ++v)
            s.app.portrait_clips["portrait/vev/vevmar" + std::to_string(v) + ".webm"] = frames;
    }
};

void BM_PortraitStepCached(benchmark::State& state) {
    PortraitScene p;
    p.cache_clips();
    vornakel::Framebuffer fb(1920, 1080);
    p.s.draw(fb);
    for (auto _ : state) {
        p.clock += std::chrono::milliseconds(16);
        p.s.app.portrait_frame(fb);
        benchmark::DoNotOptimize(fb.pixels.data());
    }
}
BENCHMARK(BM_PortraitStepCached)->Unit(benchmark::kMicrosecond);

// The look-up alone, without the picture's blit.
void BM_PortraitClipLookupCached(benchmark::State& state) {
    PortraitScene p;
    p.cache_clips();
    for (auto _ : state)
        benchmark::DoNotOptimize(p.s.app.portrait_clip_frames(1, 2, false));
}
BENCHMARK(BM_PortraitClipLookupCached)->Unit(benchmark::kMicrosecond);

void BM_PortraitStepDecoding(benchmark::State& state) {
    PortraitScene p;
    std::promise<void> go;
    std::shared_future<void> gate = go.get_future().share();
    for (int v = 0; v < 4; ++v)
        qm_view::portrait_panel::start_decode("portrait/vev/vevmar" + std::to_string(v) + ".webm", [gate] {
            gate.wait();
            return qm_view::portrait_panel::Frames{};
        });
    vornakel::Framebuffer fb(1920, 1080);
    p.s.draw(fb);
    for (auto _ : state) {
        p.clock += std::chrono::milliseconds(16);
        p.s.app.portrait_frame(fb);
        benchmark::DoNotOptimize(fb.pixels.data());
    }
    go.set_value();
}
BENCHMARK(BM_PortraitStepDecoding)->Unit(benchmark::kMicrosecond);

}  // namespace

// One frame of game-screen input on a full battlefield: 1,600 units of two players, the health
// watch walking every own unit, an arrow key held and the pointer moving over the battlefield;
// and a frame pair of a click that picks a unit. Target: under 0.2 ms per frame.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "crowded_app.hpp"

namespace {

void BM_GameInputFrame(benchmark::State& state) {
    qm_view::App app = bench::crowded_app();
    qm_view::GameInput in;
    in.right = (state.range(0) & 1) != 0;
    std::int32_t i = 0;
    for (auto _ : state) {
        // A hit somewhere each frame, so the watch records a loss.
        app.world.units[static_cast<std::size_t>(i * 7) % app.world.units.size()].hp -= 1;
        in.pointer = std::pair{100 + (i * 37) % 700, 100 + (i * 53) % 500};
        app.handle_game_input(in);
        app.camera = {1700, 1700};
        ++i;
        if (app.stub_calls.size() > 256) app.stub_calls.clear();
    }
}
BENCHMARK(BM_GameInputFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_GameInputClick(benchmark::State& state) {
    qm_view::App app = bench::crowded_app();
    qm_view::GameInput in;
    std::int32_t i = 0;
    for (auto _ : state) {
        in.pointer = std::pair{100 + (i / 2 * 37) % 700, 100 + (i / 2 * 53) % 500};
        in.mouse_left = i % 2 == 0;  // a press, then its release: a click
        app.handle_game_input(in);
        app.camera = {1700, 1700};
        ++i;
        if (app.stub_calls.size() > 256) app.stub_calls.clear();
    }
}
BENCHMARK(BM_GameInputClick)->Unit(benchmark::kMicrosecond);

}  // namespace

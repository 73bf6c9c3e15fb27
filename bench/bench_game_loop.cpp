// The game loop's own cost: App::update on a match frame with no step due, and a frame of 12
// steps over 1,600 units beside the same 12 World::step calls alone.
#include <benchmark/benchmark.h>

#include "app.hpp"
#include "fixtures/long_match.hpp"

namespace {

using namespace std::chrono_literals;
namespace fixtures = vornakel::fixtures;

// Eight players with 200 units each make the 1,600 units.
vornakel::sim::World big_match() {
    return fixtures::long_match({.players = 8, .soldiers = 170, .workers = 30, .map_tiles = 256});
}

// A match driven by a hand-moved clock: a benchmark advances t, and the app reads it through
// clock_source. The lambda holds this object's address, so a Frames must not be copied or moved
// once built.
struct Frames {
    qm_view::App app;
    qm_view::Clock::time_point t = qm_view::Clock::time_point{} + 1000h;

    explicit Frames(vornakel::sim::World w) : app(std::move(w)) {
        app.clock_source = [this] { return t; };
        app.menu_shown = false;
        app.current_music = "veveda1";
        app.music_started = t;
        // Starting level with the clock means the first update owes no time.
        app.last_step_time = t;
        app.local_player = 0;
        if (!app.world.triggers) app.world.triggers.emplace();
        for (const auto& u : app.world.units)
            if (u.owner == 0 && u.alive && app.selection.size() < 12) app.selection.push_back(u.id);
    }
};

void BM_update_no_step_due(benchmark::State& state) {
    Frames f(big_match());
    f.app.update();
    for (auto _ : state) {
        f.t += 1ms;
        // At 42 ms a step, each 1 ms frame adds about 0.024 of a step. Without this reset the
        // fractions would add up and a step would run after some 42 frames.
        f.app.step_accumulator = 0;
        f.app.update();
        benchmark::DoNotOptimize(f.app.step_accumulator);
    }
    // The tick stays at 0 only if no update ran a step; otherwise the timing is reported as an
    // error.
    if (f.app.world.tick != 0) state.SkipWithError("a step ran");
}
BENCHMARK(BM_update_no_step_due)->Unit(benchmark::kMicrosecond);

void BM_update_twelve_steps(benchmark::State& state) {
    Frames f(big_match());
    for (auto _ : state) {
        f.t += 100ms;
        // The 100 ms add 100 / 42 = 2.38 steps to the 10 set here. Overwriting the value each
        // frame drops the 0.38 left over, so the count does not drift to 13.
        f.app.step_accumulator = 10.0f;  // 12.38 owed: 12 steps
        f.app.update();
        benchmark::DoNotOptimize(f.app.world.tick);
    }
    state.counters["steps/frame"] = static_cast<double>(f.app.world.tick) / static_cast<double>(state.iterations());
}
// The fixed 60 frames make 720 steps, the same stretch of the match that BM_twelve_world_steps
// plays, so the two times can be compared.
BENCHMARK(BM_update_twelve_steps)->Unit(benchmark::kMillisecond)->Iterations(60);

// The frame's follow-up alone over the same match: cue lists, rescues, the selection, the result.
void BM_after_steps(benchmark::State& state) {
    // No step runs between the calls, so the cost of the simulation stays out of the figure.
    Frames f(big_match());
    for (auto _ : state) {
        f.app.after_steps();
        benchmark::DoNotOptimize(f.app.selection.data());
    }
}
BENCHMARK(BM_after_steps)->Unit(benchmark::kMicrosecond);

void BM_twelve_world_steps(benchmark::State& state) {
    vornakel::sim::World w = big_match();
    for (auto _ : state) {
        for (int i = 0; i < 12; ++i) w.step();
        benchmark::DoNotOptimize(w.tick);
    }
}
BENCHMARK(BM_twelve_world_steps)->Unit(benchmark::kMillisecond)->Iterations(60);

}  // namespace

// Replay playback of a 20-minute recording (28,600 ticks) through App::update at the 24-step cap,
// beside the same recorded actions applied and stepped by a bare loop that times World::step.
#include <benchmark/benchmark.h>

#include <chrono>

#include "app.hpp"
#include "fixtures/long_match.hpp"
#include "replay.hpp"

namespace {

using namespace std::chrono_literals;
namespace fixtures = vornakel::fixtures;
namespace sim = vornakel::sim;

constexpr std::uint64_t TICKS = 28'600;
constexpr fixtures::LongMatchSize SIZE{.players = 4, .soldiers = 60, .workers = 16, .map_tiles = 192};

// The act log of the scripted match over 20 minutes.
const std::vector<sim::ActEntry>& recording() {
    static const std::vector<sim::ActEntry> acts = [] {
        sim::World w = fixtures::long_match(SIZE);
        w.act_log.emplace();
        fixtures::play_long_match(w, TICKS);
        return *w.act_log;
    }();
    return acts;
}

void BM_replay_playback_20min(benchmark::State& state) {
    const auto& acts = recording();
    double step_seconds = 0;
    double play_seconds = 0;
    std::uint64_t steps = 0;
    std::size_t units = 0;
    for (auto _ : state) {
        qm_view::App app(fixtures::long_match(SIZE));
        qm_view::Clock::time_point t = qm_view::Clock::time_point{} + 1000h;
        app.clock_source = [&t] { return t; };
        app.menu_shown = false;
        app.current_music = "veveda1";
        app.music_started = t;
        app.last_step_time = t;
        app.game_speed = 20.0f;  // 47.6 steps owed a frame: every frame runs the 24
        vornakel::replay::SaveFile save;
        save.save_tick = TICKS;
        save.recording.acts = acts;
        app.replay = std::move(save);
        const auto start = std::chrono::steady_clock::now();
        while (app.replay) {
            t += 100ms;
            app.update();
        }
        const double played = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(played);
        play_seconds += played;
        units = app.world.units.size();

        // The same game without the App: the recorded actions of each tick, then the step alone timed.
        sim::World w = fixtures::long_match(SIZE);
        std::size_t k = 0;
        while (w.tick < TICKS) {
            while (k < acts.size() && acts[k].tick == w.tick)
                (void)vornakel::replay::apply_act(w, acts[k++].act);
            const auto before = std::chrono::steady_clock::now();
            w.step();
            step_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
        }
        if (vornakel::replay::state_hash(w) != vornakel::replay::state_hash(app.world))
            state.SkipWithError("the playback and the bare loop ended apart");
        steps += TICKS;
    }
    state.counters["steps/s"] = static_cast<double>(steps) / play_seconds;
    state.counters["outside_step_share"] = 1.0 - step_seconds / play_seconds;
    state.counters["acts"] = static_cast<double>(acts.size());
    state.counters["units"] = static_cast<double>(units);
}
BENCHMARK(BM_replay_playback_20min)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace

// The music's costs on the main thread: how long App::play_music waits for a prefetch of a
// three-minute stereo track that is still decoding, and a match frame of the rotation with no
// change of track.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "app.hpp"
#include "fixtures/game_data_builder.hpp"
#include "fixtures/ogg.hpp"
#include "fixtures/temp_dir.hpp"
#include "fixtures/world_builder.hpp"

namespace {

using namespace std::chrono_literals;
namespace fixtures = vornakel::fixtures;
using qm_view::Clock;

// Both match benchmarks start from this state: no menu on screen and the match paused, on a 64 x
// 64 world of two players. Each caller then puts in its own music bank.
qm_view::App match_app() {
    qm_view::App app(fixtures::WorldBuilder(fixtures::GameDataBuilder().build())
                         .size(64, 64)
                         .players({vornakel::sim::Race::Veveda, vornakel::sim::Race::Vare})
                         .build());
    app.menu_shown = false;
    app.paused = true;
    return app;
}

void BM_play_music_waits_for_a_running_prefetch(benchmark::State& state) {
    fixtures::TempDir dir;
    dir.write("music/veveda1.ogg", fixtures::ogg::tone({2, 44100}, 180 * 44100, 220.0));
    qm_view::App app = match_app();
    app.music = vornakel::MusicBank(dir.path() / "music");
    double longest = 0;
    for (auto _ : state) {
        // PREFETCH is shared by the whole process, so a track decoded in the previous iteration
        // has to go before a new prefetch can be caught still running.
        qm_view::PREFETCH.clear();
        // The previous iteration left veveda1 as the current track; another name here lets the
        // check below prove that this play_music made the switch.
        app.current_music = "title";
        app.prefetch_music("veveda1");
        // Taken after prefetch_music has returned, so the cost of starting the prefetch is left
        // out.
        const auto from = std::chrono::steady_clock::now();
        app.play_music("veveda1");
        const std::chrono::duration<double> waited = std::chrono::steady_clock::now() - from;
        state.SetIterationTime(waited.count());
        longest = std::max(longest, waited.count());
        // A file read by the bank itself would mean that play_music loaded the track and the time
        // measured something other than the wait.
        if (app.current_music != "veveda1" || app.music.file_reads != 0) state.SkipWithError("not served by the prefetch");
    }
    state.counters["longest_wait_ms"] = longest * 1000.0;
    qm_view::PREFETCH.clear();
}
// Five fixed iterations, since each one decodes three minutes of sound outside the reported time.
BENCHMARK(BM_play_music_waits_for_a_running_prefetch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_rotation_frame_without_a_change(benchmark::State& state) {
    qm_view::PREFETCH.clear();
    qm_view::App app = match_app();
    Clock::time_point t = Clock::time_point{} + 1000h;
    // The app reads t by reference, so adding to t in the loop is what moves its clock.
    app.clock_source = [&t] { return t; };
    app.music = vornakel::MusicBank(std::filesystem::path("/nonexistent-music"));
    app.music.tracks.emplace("veveda1", std::make_shared<const vornakel::Samples>(44100, 0));
    app.current_music = "veveda1";
    app.music_track = 1;
    app.music_started = app.last_step_time = t;
    app.update();  // starts the one prefetch of the next track
    const std::size_t calls = app.stub_calls.size();
    for (auto _ : state) {
        // A million iterations move the clock by just one second.
        t += 1us;
        app.update();
        benchmark::DoNotOptimize(app.current_music.data());
    }
    if (app.current_music != "veveda1" || app.stub_calls.size() != calls) state.SkipWithError("the track changed");
    qm_view::PREFETCH.clear();
}
BENCHMARK(BM_rotation_frame_without_a_change)->Unit(benchmark::kMicrosecond);

}  // namespace

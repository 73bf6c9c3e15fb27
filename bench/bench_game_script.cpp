// A game script's own work per step: splitting, reading the words, choosing the step, the
// messages and the step log, beyond the frames the steps hand the game screen. The drawing is a
// stand-in that does nothing; the same frames given to the game screen directly are the baseline.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <ostream>
#include <streambuf>
#include <string>

#include <fmt/format.h>

#include "app.hpp"
#include "fixtures/long_match.hpp"
#include "fixtures/temp_dir.hpp"
#include "game_script.hpp"

namespace {

namespace fixtures = vornakel::fixtures;
namespace gs = qm_view::game_script;

constexpr int STEPS = 1000;

// Swallows the scripts' messages.
class NullBuf : public std::streambuf {
protected:
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

struct Scene {
    fixtures::TempDir dir;
    qm_view::App app{fixtures::long_match({.players = 8, .soldiers = 170, .workers = 30, .map_tiles = 256})};
    vornakel::Framebuffer fb{1280, 720};
    NullBuf null;
    std::ostream err{&null};
    vornakel::Env env = vornakel::Env::from({{"VK_WALK_DIR", dir.path().string()}});

    Scene() {
        app.menu_shown = false;
        app.local_player = 0;
        app.update_view(1280, 720);
    }
    int run(const std::string& script) {
        return gs::run_script(app, fb, script, env, err, [](qm_view::App&, vornakel::Framebuffer&) {});
    }
};

std::string script_of(const char* pattern) {
    std::string out;
    for (int i = 0; i < STEPS; ++i) {
        if (i) out += ',';
        out += fmt::format(fmt::runtime(pattern), (i * 37) % 1200 + 20, (i * 53) % 500 + 20);
    }
    return out;
}

// Steps that hand over no frame: only the loop's own work.
void BM_unknown_steps(benchmark::State& state) {
    Scene s;
    const std::string script = script_of("frob:{}:{}");
    for (auto _ : state) benchmark::DoNotOptimize(s.run(script));
    state.counters["per step"] = benchmark::Counter(static_cast<double>(STEPS) * static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_unknown_steps)->Unit(benchmark::kMillisecond);

// Click steps (two frames each) over a match of 1,600 units.
void BM_click_steps(benchmark::State& state) {
    Scene s;
    const std::string script = script_of("click:{}:{}");
    for (auto _ : state) benchmark::DoNotOptimize(s.run(script));
    state.counters["per step"] = benchmark::Counter(static_cast<double>(STEPS) * static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_click_steps)->Unit(benchmark::kMillisecond);

// The same frames handed to the game screen directly.
void BM_click_frames_alone(benchmark::State& state) {
    Scene s;
    for (auto _ : state) {
        for (int i = 0; i < STEPS; ++i) {
            qm_view::GameInput in;
            in.pointer = std::pair{(i * 37) % 1200 + 20, (i * 53) % 500 + 20};
            in.mouse_left = true;
            s.app.pointer = in.pointer;
            s.app.handle_game_input(in);
            in.mouse_left = false;
            s.app.handle_game_input(in);
        }
        benchmark::DoNotOptimize(s.app.selection.size());
    }
    state.counters["per step"] = benchmark::Counter(static_cast<double>(STEPS) * static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_click_frames_alone)->Unit(benchmark::kMillisecond);

}  // namespace

// Gamepad::poll as the frame loop calls it once a frame: with no source at all, with one idle raw
// device (a pipe whose writer stays open, so every read says "would block"), and with SDL2
// started on a machine without gamepads, as on most desktops. Then the game screen's use of the
// pad frame: the gamepad branch with a radial open, alone and with the hint bar.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>

#include "app.hpp"
#include "core/unique_fd.hpp"
#include "fixtures/counting_new.hpp"
#include "fixtures/game_data_builder.hpp"
#include "fixtures/temp_dir.hpp"
#include "fixtures/world_builder.hpp"
#include "gamepad.hpp"

namespace {

using namespace vornakel;

qm_view::GamepadSources no_library(const fixtures::TempDir& dir) {
    qm_view::GamepadSources s;
    s.js_prefix = (dir.path() / "js").string();
    s.js_maps = [](int) { return qm_view::gamepad::JsMaps{}; };
    s.start_library = [] { return std::unique_ptr<qm_view::gamepad::PadLibrary>{}; };
    return s;
}

void BM_PollNoSource(benchmark::State& state) {
    fixtures::TempDir dir;
    auto pad = qm_view::Gamepad::open(Env::from({}), no_library(dir));
    for (auto _ : state) {
        auto f = pad.poll();
        benchmark::DoNotOptimize(f);
    }
}
BENCHMARK(BM_PollNoSource);

void BM_PollIdleRawDevice(benchmark::State& state) {
    fixtures::TempDir dir;
    const auto js0 = dir.path() / "js0";
    if (::mkfifo(js0.c_str(), 0600) != 0) {
        state.SkipWithError("no fifo");
        return;
    }
    auto pad = qm_view::Gamepad::open(Env::from({}), no_library(dir));
    const UniqueFd writer(::open(js0.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    if (writer.get() < 0) {
        state.SkipWithError("the device did not open");
        return;
    }
    for (auto _ : state) {
        auto f = pad.poll();
        if (f.active)
            state.SkipWithError("an idle device reported input");
        benchmark::DoNotOptimize(f);
    }
}
BENCHMARK(BM_PollIdleRawDevice);

void BM_PollSdlWithoutGamepads(benchmark::State& state) {
    fixtures::TempDir dir;
    auto sources = no_library(dir);
    sources.start_library = qm_view::gamepad::start_sdl;
    auto pad = qm_view::Gamepad::open(Env::from({}), sources);
    for (auto _ : state) {
        auto f = pad.poll();
        benchmark::DoNotOptimize(f);
    }
}
BENCHMARK(BM_PollSdlWithoutGamepads);


// The game screen's gamepad branch and the hint bar at 1920 x 1080 with the action radial open:
// the stick sweeping the ring, RB stepping through three pages every 30 frames, over a match of
// 200 own units; time and allocations per frame after a warm-up.
namespace pad_play {

using qm_view::App;
using qm_view::GameInput;

constexpr int FRAMES = 1000;

App make_app() {
    fixtures::GameDataBuilder b;
    b.production_types().match_types();
    App app(fixtures::WorldBuilder(b.build()).size(128, 128).build());
    for (std::int32_t i = 0; i < 200; ++i)
        (void)app.world.spawn_px(0, 0, 64 + 40 * (i % 50), 64 + 40 * (i / 50));
    app.menu_shown = false;
    app.game_rect = {0, 0, 1920, 1080};
    app.view_size = {1920, 760};
    app.ui_scale = 2.25f;
    app.pad_pointer_mode = true;
    app.pad_radial_open = true;
    app.wheel_kind = 0;
    for (int p = 0; p < 3; ++p) {
        qm_view::WheelPage page{"Unit Commands", {}};
        for (std::uint64_t slot = 0; slot < 9; ++slot) {
            qm_view::WheelEntry e;
            e.action = qm_view::WHEEL_COMMAND;
            e.slot = slot;
            e.label = "Move";
            page.entries.push_back(e);
        }
        app.wheel_pages.push_back(std::move(page));
        app.wheel_entries.push_back(12);
    }
    return app;
}

void frame(App& app, GameInput& in, render::Framebuffer* fb, int i) {
    const float t = static_cast<float>(i) * 0.07f;
    in.pad.active = true;
    in.pad.left_stick = {std::cos(t), std::sin(t)};
    in.pad.rb_pressed = i % 30 == 0;
    app.handle_game_input(in);
    if (fb)
        app.draw_pad_hints(*fb);
}

void run(benchmark::State& state, bool hints) {
    App app = make_app();
    GameInput in;
    in.pointer = std::pair{900, 400};
    render::Framebuffer fb(1920, 1080);
    render::Framebuffer* target = hints ? &fb : nullptr;
    for (int i = 0; i < FRAMES; ++i)
        frame(app, in, target, i);  // warm-up: the call record and the watch reach their size
    std::uint64_t allocations = 0, frames = 0;
    for (auto _ : state) {
        const std::size_t before = fixtures::request_count.load();
        for (int i = 0; i < FRAMES; ++i)
            frame(app, in, target, i);
        allocations += fixtures::request_count.load() - before;
        frames += FRAMES;
    }
    if (!app.pad_radial_open)
        state.SkipWithError("the radial closed");
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
    state.counters["per_frame"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PadBranchRadialOpen(benchmark::State& state) { run(state, false); }
BENCHMARK(BM_PadBranchRadialOpen)->Unit(benchmark::kMillisecond);

// The hint bar's labels and tag go through the radials' stand-ins, which write a call record each.
void BM_PadBranchAndHints1080(benchmark::State& state) { run(state, true); }
BENCHMARK(BM_PadBranchAndHints1080)->Unit(benchmark::kMillisecond);

}  // namespace pad_play

}  // namespace

// Gamepad::poll as the frame loop calls it once a frame: with no source at all, with one idle raw
// device (a pipe whose writer stays open, so every read says "would block"), and with SDL2
// started on a machine without gamepads, as on most desktops.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/unique_fd.hpp"
#include "fixtures/temp_dir.hpp"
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

}  // namespace

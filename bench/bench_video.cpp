// Menu clips on Debian's ffmpeg: opening the six main-menu clips (head probes and worker starts,
// never waiting for frames), and the CPU an idle still clip costs once its channel is full.
#include <benchmark/benchmark.h>

#include <time.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <fstream>
#include <thread>

#include "fixtures/program_run.hpp"
#include "fixtures/temp_dir.hpp"
#include "menu_clip.hpp"

namespace {

namespace fs = std::filesystem;
using vornakel::video::MenuClip;

// Six 2 s VP9 clips of the main menu's 1920 x 1080 size, made once.
struct Clips {
    vornakel::fixtures::TempDir dir;
    std::array<fs::path, 6> paths;
    Clips() {
        const fs::path first = dir.path() / "clip0.webm";
        auto made = vornakel::fixtures::run_program(
            "/usr/bin/ffmpeg",
            {"-hide_banner", "-f", "lavfi", "-i", "testsrc=size=1920x1080:rate=15", "-t", "2", "-c:v",
             "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", "-y", first.string()},
            {"PATH=/usr/bin:/bin"}, dir.path(), dir.path());
        if (made.status != 0) {
            std::fprintf(stderr, "ffmpeg could not make the clip: %s\n", made.err.c_str());
            std::abort();
        }
        for (std::size_t i = 0; i < paths.size(); ++i) {
            paths[i] = dir.path() / ("clip" + std::to_string(i) + ".webm");
            if (i > 0)
                fs::copy_file(first, paths[i]);
        }
    }
};

const Clips& clips() {
    static const Clips c;
    return c;
}

// Whether a decoder child of this process is running.
bool has_children() {
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::ifstream in(task.path() / "children");
        std::string pids;
        if (std::getline(in, pids) && !pids.empty())
            return true;
    }
    return false;
}

double cpu_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

void BM_OpenSixMenuClips(benchmark::State& state) {
    const auto& c = clips();
    for (auto _ : state) {
        std::array<std::optional<MenuClip>, 6> open;
        for (std::size_t i = 0; i < open.size(); ++i)
            open[i] = MenuClip::open_at(c.paths[i], false, 0.0f);
        benchmark::DoNotOptimize(open);
        state.PauseTiming();
        open = {};  // the workers end at their next send
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenSixMenuClips)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_IdleStillClipCpu(benchmark::State& state) {
    const auto& c = clips();
    for (auto _ : state) {
        auto clip = MenuClip::open_at(c.paths[0], true, 0.0f);
        if (!clip || !clip->frame()) {
            state.SkipWithError("no frame");
            return;
        }
        // Let the worker fill its channel (two chunks sent, a third built after its decoder ended);
        // then it only sleeps in its 20 ms steps.
        for (int quiet = 0; quiet < 10;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            quiet = has_children() ? 0 : quiet + 1;
        }
        const double before = cpu_seconds();
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const double used = cpu_seconds() - before;
        state.counters["cpu_ms_per_s"] = used * 1000.0 / 2.0;
    }
}
BENCHMARK(BM_IdleStillClipCpu)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

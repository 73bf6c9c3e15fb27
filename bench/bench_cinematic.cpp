// Video playback on Debian's ffmpeg: a 60 s 960 x 540 cinematic at 15 frames a second (time to
// its first frame, decode rate, and memory while nobody plays it), and a 1920 x 1080 menu clip
// decoded at 1200 x 675 (memory at its bound, and how fast one decoder delivers).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "cinematic.hpp"
#include "fixtures/program_run.hpp"
#include "fixtures/temp_dir.hpp"
#include "menu_clip.hpp"
#include "video.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using vornakel::Cinematic;

void ffmpeg(const vornakel::fixtures::TempDir& dir, std::vector<std::string> args) {
    args.insert(args.begin(), {"-hide_banner", "-v", "error"});
    auto made = vornakel::fixtures::run_program("/usr/bin/ffmpeg", args, {"PATH=/usr/bin:/bin"}, dir.path(),
                                                dir.path());
    if (made.status != 0) {
        std::fprintf(stderr, "ffmpeg failed: %s\n", made.err.c_str());
        std::abort();
    }
}

// A 4 s piece repeated without re-encoding: 60 s of 960 x 540 VP9, plus a 1920 x 1080 2 s clip.
struct Files {
    vornakel::fixtures::TempDir dir;
    fs::path cinematic = dir.path() / "long.webm";
    fs::path clip = dir.path() / "clip.webm";
    Files() {
        const fs::path piece = dir.path() / "piece.webm";
        ffmpeg(dir, {"-f", "lavfi", "-i", "testsrc=size=960x540:rate=15", "-t", "4", "-c:v", "libvpx-vp9",
                     "-deadline", "realtime", "-cpu-used", "8", "-y", piece.string()});
        ffmpeg(dir, {"-stream_loop", "14", "-i", piece.string(), "-c", "copy", "-y", cinematic.string()});
        ffmpeg(dir, {"-f", "lavfi", "-i", "testsrc=size=1920x1080:rate=15", "-t", "2", "-c:v", "libvpx-vp9",
                     "-deadline", "realtime", "-cpu-used", "8", "-y", clip.string()});
    }
};

const Files& files() {
    static const Files f;
    return f;
}

// The process's peak resident size so far, in bytes.
double peak_rss() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("VmHWM:"))
            return std::strtod(line.c_str() + 6, nullptr) * 1024.0;
    return 0.0;
}

// Starts the peak count afresh (writing 5 to clear_refs resets VmHWM).
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void BM_CinematicFirstFrameAndDecodeRate(benchmark::State& state) {
    const auto& f = files();
    const auto info = vornakel::video::probe_info(f.cinematic);
    if (!info) {
        state.SkipWithError("no probe");
        return;
    }
    for (auto _ : state) {
        const auto begun = Clock::now();
        auto c = Cinematic::open_at(f.cinematic, *info, 15.0f, 0.0f);
        const double first_ms = std::chrono::duration<double, std::milli>(Clock::now() - begun).count();
        if (!c) {
            state.SkipWithError("no cinematic");
            return;
        }
        // Played as fast as frames come: every frame arrives and is shown once.
        std::uint64_t frames = 0;
        while (!(c->ended() && c->queued() == 0)) {
            c->fill();
            if (c->queued() == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            const auto before = c->shown();
            c->advance(frames == 0 ? 0.0f : 1.0f / 15.0f);
            frames += c->shown() - before;
        }
        const double secs = std::chrono::duration<double>(Clock::now() - begun).count();
        state.counters["first_frame_ms"] = first_ms;
        state.counters["frames"] = static_cast<double>(frames);
        state.counters["decoded_fps"] = static_cast<double>(frames) / secs;
    }
}
BENCHMARK(BM_CinematicFirstFrameAndDecodeRate)->Unit(benchmark::kSecond)->Iterations(1);

void BM_CinematicPeakMemoryUnplayed(benchmark::State& state) {
    const auto& f = files();
    const auto info = vornakel::video::probe_info(f.cinematic);
    if (!info) {
        state.SkipWithError("no probe");
        return;
    }
    const double chunk_bytes = 960.0 * 540.0 * 3.0 * 30.0;
    for (auto _ : state) {
        reset_peak();
        const double base = peak_rss();
        {
            auto c = Cinematic::open_at(f.cinematic, *info, 15.0f, 0.0f);
            if (!c) {
                state.SkipWithError("no cinematic");
                return;
            }
            // Nobody plays: the queue takes its two chunks and decoding stops at its bound.
            for (int i = 0; i < 200; ++i) {
                c->fill();
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            state.counters["queued_frames"] = static_cast<double>(c->queued());
        }
        state.counters["peak_chunks"] = (peak_rss() - base) / chunk_bytes;
        std::this_thread::sleep_for(std::chrono::seconds(3));  // the worker's last run ends
    }
}
BENCHMARK(BM_CinematicPeakMemoryUnplayed)->Unit(benchmark::kSecond)->Iterations(1);

struct FakeClock {
    std::shared_ptr<Clock::time_point> now = std::make_shared<Clock::time_point>(Clock::now());
    vornakel::video::MonoClock clock() const {
        auto p = now;
        return [p] { return *p; };
    }
};

void BM_MenuClipDecodeRateAndPeakMemory(benchmark::State& state) {
    const auto& f = files();
    const double frame_bytes = 1200.0 * 675.0 * 4.0;
    for (auto _ : state) {
        reset_peak();
        const double base = peak_rss();
        FakeClock clock;
        const auto begun = Clock::now();
        {
            auto clip = vornakel::video::MenuClip::open_at(f.clip, false, 0.0f, clock.clock());
            if (!clip) {
                state.SkipWithError("no clip");
                return;
            }
            // The screen asks every 100 ms of its clock but far faster in real time, so the
            // frames shown count what the decoder delivers.
            while (clip->shown() < 120 && Clock::now() - begun < std::chrono::seconds(60)) {
                *clock.now += std::chrono::milliseconds(100);
                clip->frame();
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            const double secs = std::chrono::duration<double>(Clock::now() - begun).count();
            state.counters["delivered_fps"] = static_cast<double>(clip->shown()) / secs;
            state.counters["runs_per_s"] = static_cast<double>(clip->shown()) / 8.0 / secs;
        }
        state.counters["peak_frames"] = (peak_rss() - base) / frame_bytes;
        std::this_thread::sleep_for(std::chrono::seconds(2));
    }
}
BENCHMARK(BM_MenuClipDecodeRateAndPeakMemory)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

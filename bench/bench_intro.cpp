// The intro player's per-frame stretch of a video frame onto a full-HD framebuffer, and the
// synchronous work of the frame that opens an entry (the head probe, the player's start and its
// first frame) on Debian's ffmpeg.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "cinematic.hpp"
#include "fixtures/program_run.hpp"
#include "fixtures/temp_dir.hpp"
#include "intro.hpp"
#include "video.hpp"

namespace {

namespace fs = std::filesystem;

vornakel::video::PosterFrame frame_of(std::uint32_t w, std::uint32_t h) {
    vornakel::video::PosterFrame f;
    f.width = w;
    f.height = h;
    f.rgb.resize(std::size_t{w} * h * 3);
    for (std::size_t i = 0; i < f.rgb.size(); ++i)
        f.rgb[i] = static_cast<std::uint8_t>(i * 7);
    return f;
}

// The cinematic's own output size for a 640 x 480 video, onto 1920 x 1080.
void BM_IntroStretchFullHd(benchmark::State& state) {
    const bool pillarbox = state.range(0) != 0;
    const auto frame = frame_of(640, 480);
    vornakel::Framebuffer fb(1920, 1080);
    qm_view::FrameStretch stretch;
    for (auto _ : state) {
        stretch.draw(fb, frame, pillarbox);
        benchmark::DoNotOptimize(fb.pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t{1920} * 1080);
}
BENCHMARK(BM_IntroStretchFullHd)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A 20 s 640 x 480 VP8 clip with a sound track, made once.
struct Clip {
    vornakel::fixtures::TempDir dir;
    fs::path path;
    Clip() {
        path = dir.path() / "intro.webm";
        auto made = vornakel::fixtures::run_program(
            "/usr/bin/ffmpeg",
            {"-hide_banner", "-f", "lavfi", "-i", "testsrc=size=640x480:rate=15", "-f", "lavfi", "-i",
             "sine=frequency=440:sample_rate=44100", "-t", "20", "-c:v", "libvpx", "-deadline", "realtime",
             "-cpu-used", "8", "-c:a", "libvorbis", "-y", path.string()},
            {"PATH=/usr/bin:/bin"}, dir.path(), dir.path());
        if (made.status != 0) {
            std::fprintf(stderr, "ffmpeg could not make the clip: %s\n", made.err.c_str());
            std::abort();
        }
    }
};

const Clip& clip() {
    static const Clip c;
    return c;
}

// What the opening frame does before it draws: probe, open at 15 fps, first frame.
void BM_IntroOpenEntry(benchmark::State& state) {
    const fs::path& path = clip().path;
    for (auto _ : state) {
        auto info = vornakel::video::probe_info(path);
        if (!info) {
            state.SkipWithError("probe failed");
            return;
        }
        auto player = vornakel::Cinematic::open_at(path, *info, qm_view::INTRO_FPS, 0.0f);
        if (!player) {
            state.SkipWithError("open failed");
            return;
        }
        benchmark::DoNotOptimize(player->advance(0.0f));
    }
}
BENCHMARK(BM_IntroOpenEntry)->Unit(benchmark::kMillisecond)->Iterations(10);

// The worker's extraction of the whole sound track (off the main thread; the picture runs on).
void BM_IntroSoundTrack(benchmark::State& state) {
    const fs::path& path = clip().path;
    for (auto _ : state) {
        auto samples = vornakel::video::extract_intro_sound(path);
        if (!samples) {
            state.SkipWithError("extraction failed");
            return;
        }
        benchmark::DoNotOptimize(samples->data());
    }
}
BENCHMARK(BM_IntroSoundTrack)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

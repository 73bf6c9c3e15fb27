// The cinematic player and the menu clips on VP9 files made here by Debian's ffmpeg: frame
// counts, colours, transparency, and damaged files that end early instead of hanging.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "cinematic.hpp"
#include "core/files.hpp"
#include "fixtures/program_run.hpp"
#include "fixtures/stub_decoder.hpp"
#include "fixtures/temp_dir.hpp"
#include "fixtures/threads.hpp"
#include "menu_clip.hpp"
#include "video.hpp"

namespace {

namespace fs = std::filesystem;
namespace stub = vornakel::fixtures::stub_decoder;
using namespace std::chrono_literals;
using vornakel::Cinematic;
using vornakel::fixtures::TempDir;

// The comma operator runs install() while the program's globals are initialised, and the stored
// true merely gives that call a place to happen. The mode it works in is chosen later, by SetUp.
const bool stub_installed = (stub::install(), true);

// Makes `name` from lavfi sources; the extra arguments go before the output.
fs::path make_clip(const TempDir& dir, const std::string& name, const std::vector<std::string>& inputs_and_codecs) {
    const fs::path out = dir.path() / name;
    std::vector<std::string> args = {"-hide_banner", "-v", "error"};
    args.insert(args.end(), inputs_and_codecs.begin(), inputs_and_codecs.end());
    // These follow the inputs and codecs, so "-t 2" limits the output to two seconds. The lavfi
    // sources used below have no end of their own, and without the limit the run would not finish.
    args.insert(args.end(), {"-t", "2", "-y", out.string()});
    fs::create_directories(dir.path() / "scratch");
    const auto made = vornakel::fixtures::run_program("/usr/bin/ffmpeg", args, {"PATH=/usr/bin:/bin"}, dir.path(),
                                                      dir.path() / "scratch");
    // EXPECT rather than ASSERT, because ASSERT needs a function returning void. After a failed
    // run the caller still gets the path and stops at its own ASSERT.
    EXPECT_EQ(made.status, 0) << made.err;
    return out;
}

// The bytes are passed as int, so the difference may go negative before abs. The tolerance is
// inclusive: with 8, a wanted 51 accepts 43 to 59.
bool near(int got, int want, int tolerance) { return std::abs(got - want) <= tolerance; }

// Plays the whole cinematic; every distinct frame it showed, in order.
std::vector<vornakel::video::PosterFrame> play_through(Cinematic& c) {
    std::vector<vornakel::video::PosterFrame> frames;
    // Time moves on only while frames wait, so none is skipped for a slow decoder.
    for (int i = 0; i < 5000 && !(c.ended() && c.queued() == 0); ++i) {
        c.fill();
        // An empty queue before the end means the decoder is still working. These waits count
        // towards the 5000 passes, so a decoder that delivers nothing stops the loop after some 10
        // seconds, and callers notice by checking ended().
        if (c.queued() == 0 && !c.ended()) {
            std::this_thread::sleep_for(2ms);
            continue;
        }
        // advance() may hand back a frame without a new one having been shown; comparing the count
        // on both sides keeps repeats out of the result.
        const auto before = c.shown();
        // The clock stands at 0 until the first frame is kept, then moves by one frame's length,
        // 1/12 s for a 12 fps clip.
        auto f = c.advance(frames.empty() ? 0.0f : 1.0f / c.fps());
        if (f && c.shown() != before)
            frames.push_back(std::move(*f));
    }
    return frames;
}

struct RealDecoder : ::testing::Test {
    void SetUp() override {
        stub::set_mode("real");
        stub::clear_runs();
        vornakel::video::set_decoder_time_limit(20s);
    }
    void TearDown() override {
        stub::set_mode("ok");
        vornakel::video::set_decoder_time_limit(30s);
        // The test body has returned by now and its players are destroyed, so a thread still
        // carrying one of these names has outlived its owner.
        EXPECT_TRUE(vornakel::fixtures::threads_named_become(vornakel::CINEMATIC_THREAD_NAME, 0));
        EXPECT_TRUE(vornakel::fixtures::threads_named_become("menu-clip", 0));
    }
    TempDir dir;
};

TEST_F(RealDecoder, CinematicOfATwoSecondClipWithAndWithoutSound) {
    const fs::path plain = make_clip(dir, "plain.webm",
                                     {"-f", "lavfi", "-i", "color=c=0x3366cc:size=320x240:rate=12", "-c:v", "libvpx-vp9"});
    const fs::path voiced =
        make_clip(dir, "voiced.webm",
                  {"-f", "lavfi", "-i", "color=c=0x3366cc:size=320x240:rate=12", "-f", "lavfi", "-i",
                   "sine=frequency=440", "-c:v", "libvpx-vp9", "-c:a", "libopus"});
    for (const fs::path& path : {plain, voiced}) {
        const auto info = vornakel::video::probe_info(path);
        ASSERT_TRUE(info) << path;
        EXPECT_EQ(info->has_audio, path == voiced);
        auto c = Cinematic::open_at(path, *info, 12.0f, 0.0f);
        ASSERT_TRUE(c) << path;
        EXPECT_EQ(c->width(), 320u);
        EXPECT_EQ(c->height(), 240u);
        const auto frames = play_through(*c);
        EXPECT_TRUE(c->ended());
        ASSERT_EQ(frames.size(), 24u) << path;  // 2 s at 12 a second
        for (const auto& f : frames) {
            ASSERT_EQ(f.rgb.size(), 320u * 240u * 3u);
            // Centre pixel: row 120, column 160, three bytes a pixel and no padding between rows,
            // so (38400 + 160) * 3 = 115680.
            const std::size_t mid = (120 * 320 + 160) * 3;
            EXPECT_TRUE(near(f.rgb[mid], 0x33, 8) && near(f.rgb[mid + 1], 0x66, 8) && near(f.rgb[mid + 2], 0xcc, 8))
                << int(f.rgb[mid]) << "," << int(f.rgb[mid + 1]) << "," << int(f.rgb[mid + 2]);
        }
    }
}

TEST_F(RealDecoder, MenuClipKeepsItsTransparency) {
    // yuva420p carries the half-transparent alpha plane through to the encoder; a format without
    // alpha would drop it before encoding.
    const fs::path path = make_clip(
        dir, "alpha.webm",
        {"-f", "lavfi", "-i", "color=c=0x3366cc@0.5:size=64x48:rate=15,format=yuva420p", "-c:v", "libvpx-vp9"});
    {
        auto clip = vornakel::video::MenuClip::open_at(path, true, 0.0f);
        ASSERT_TRUE(clip);
        const auto frame = clip->frame();
        ASSERT_TRUE(frame);
        EXPECT_TRUE(clip->alpha_checked());
        EXPECT_TRUE(clip->has_alpha());
        const std::size_t mid = (24 * 64 + 32) * 4;
        EXPECT_TRUE(near(frame->rgba[mid + 3], 128, 8)) << int(frame->rgba[mid + 3]);
        // Blue near 0xcc (204) also shows that the colour is not multiplied by alpha; at half
        // opacity that would give about 102.
        EXPECT_TRUE(near(frame->rgba[mid + 2], 0xcc, 8)) << int(frame->rgba[mid + 2]);
    }
}

TEST_F(RealDecoder, DamagedFilesEndEarlyWithoutHanging) {
    const fs::path path = make_clip(dir, "whole.webm",
                                    {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=12", "-c:v", "libvpx-vp9"});
    // The intact file's info opens both damaged copies below, so the damage is met in playback and
    // not in probing.
    const auto info = vornakel::video::probe_info(path);
    ASSERT_TRUE(info);
    auto bytes = vornakel::read_file(path);
    ASSERT_TRUE(bytes);
    const fs::path truncated = dir.path() / "truncated.webm";
    const fs::path corrupt = dir.path() / "corrupt.webm";
    {
        // The temporary stream closes at the end of this statement, so the bytes are written out
        // before a player opens the file.
        std::ofstream(truncated, std::ios::binary).write(reinterpret_cast<const char*>(bytes->data()),
                                                         static_cast<std::streamsize>(bytes->size() / 3));
        auto damaged = *bytes;
        // The first 200 bytes stay intact and the rest become a fixed pattern, the low byte of k *
        // 131: k = 200 gives 26200, stored as 88. Each run therefore meets the same damage.
        for (std::size_t k = 200; k < damaged.size(); ++k)
            damaged[k] = static_cast<std::uint8_t>(k * 131);
        std::ofstream(corrupt, std::ios::binary).write(reinterpret_cast<const char*>(damaged.data()),
                                                       static_cast<std::streamsize>(damaged.size()));
    }
    for (const fs::path& p : {truncated, corrupt}) {
        const auto begun = std::chrono::steady_clock::now();
        auto c = Cinematic::open_at(p, *info, 12.0f, 0.0f);
        // Refusing to open is an accepted outcome too; only a clip that does open has to end, and
        // with fewer frames than the whole one.
        if (c) {
            const auto frames = play_through(*c);
            EXPECT_TRUE(c->ended()) << p;
            EXPECT_LT(frames.size(), 24u) << p;
        }
        // The bound lies under the 20 s decoder limit from SetUp, so a decoder stopped by nothing
        // but that limit would come too late to pass.
        EXPECT_LT(std::chrono::steady_clock::now() - begun, 15s) << p;
    }
}

}  // namespace

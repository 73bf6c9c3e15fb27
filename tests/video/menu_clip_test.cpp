#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "fixtures/program_run.hpp"
#include "fixtures/stub_decoder.hpp"
#include "fixtures/temp_dir.hpp"
#include "fixtures/threads.hpp"
#include "fixtures/webm.hpp"
#include "menu_clip.hpp"

namespace {

namespace fs = std::filesystem;
namespace stub = vornakel::fixtures::stub_decoder;
namespace webm = vornakel::fixtures::webm;
using namespace std::chrono_literals;
using vornakel::Bytes;
using vornakel::fixtures::TempDir;
using vornakel::video::ClipChunk;
using vornakel::video::MenuClip;
using vornakel::video::RgbaFrame;
using vornakel::video::VideoInfo;

const bool stub_installed = (stub::install(), true);

// Builds just enough of a WebM file for the probe: one track with the given size and one cluster.
// An empty duration gives a file whose length is unknown, which open_at refuses.
Bytes clip_head(std::uint32_t w, std::uint32_t h, std::optional<double> duration_ms) {
    return webm::file({.duration = duration_ms, .tracks = {{.width = w, .height = h}}, .clusters = 1});
}

// Hand-driven time for the pacing tests. Both the clip's clock function and the test hold the same
// shared time point, so an advance() is seen by the clip at its next frame().
struct FakeClock {
    std::shared_ptr<std::chrono::steady_clock::time_point> now =
        std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::time_point{} + 1000s);
    vornakel::video::MonoClock clock() const {
        // Capturing a copy of the pointer keeps the time alive for as long as the clip holds the
        // function, whatever becomes of this object.
        auto p = now;
        return [p] { return *p; };
    }
    // Changes the shared time and not the struct, hence const.
    void advance(std::chrono::steady_clock::duration d) const { *now += d; }
};

// Frames numbered by their first byte; `alpha` in every pixel.
ClipChunk numbered(int first, int count, std::uint8_t alpha = 255) {
    ClipChunk chunk;
    for (int i = 0; i < count; ++i) {
        auto f = std::make_shared<RgbaFrame>();
        // Two RGBA pixels, eight bytes, matching the 2x1 size set below. The number sits in the
        // first pixel's red byte, so numbers from 256 on would wrap around to 0.
        f->rgba = {static_cast<std::uint8_t>(first + i), 0, 0, alpha, 0, 0, 0, alpha};
        f->width = 2;
        f->height = 1;
        chunk.push_back(std::move(f));
    }
    return chunk;
}

// 0 is a real frame number, so a missing frame has to be told apart by -1.
int number(const vornakel::video::SharedRgbaFrame& f) { return f ? f->rgba[0] : -1; }

// A clip whose chunks the test sends by hand through `feed`. Members go in reverse order, so the
// clip is destroyed before the sender, the folder and the clock.
struct FedClip {
    FakeClock clock;
    TempDir dir;
    std::optional<vornakel::Sender<ClipChunk>> feed;
    std::optional<MenuClip> clip;
    explicit FedClip(bool still = false, double duration_ms = 10000.0) {
        // open_fed still gets a file to probe. Its 64x36 need not match the 2x1 frames fed later.
        const fs::path path = dir.write("clip.webm", clip_head(64, 36, duration_ms));
        // Room for two chunks, so a third try_send would be turned away until frame() has taken
        // one.
        auto [tx, rx] = vornakel::make_channel<ClipChunk>(2);
        feed.emplace(std::move(tx));
        clip = MenuClip::open_fed(path, still, 0.0f, std::move(rx), clock.clock());
    }
};

TEST(MenuClipCounts, FramesFollowDurationAndStart) {
    struct Case {
        double duration_ms;
        float start;
        std::uint64_t total, start_frame, remaining;
        float start_secs;
    };
    // At 15 frames a second 2000 ms make 30 frames. A start of 1.5 s is frame 22.5, rounded up to
    // 23, which leaves 7; start_secs is then worked out again from the whole frame, 23 / 15, and
    // not copied from the request. Starts outside the clip are moved to frame 0 or to the last
    // frame, so at least one remains.
    const std::vector<Case> cases = {
        {2000, 0.0f, 30, 0, 30, 0.0f},       {2000, 1.0f, 30, 15, 15, 1.0f},
        {2000, 5.0f, 30, 29, 1, 29 / 15.0f}, {30, 0.0f, 1, 0, 1, 0.0f},
        {2000, 1.5f, 30, 23, 7, 23 / 15.0f}, {2000, -3.0f, 30, 0, 30, 0.0f},
    };
    for (const auto& c : cases) {
        VideoInfo info;
        info.width = 64;
        info.height = 36;
        info.duration_ms = static_cast<std::uint64_t>(c.duration_ms);
        auto f = vornakel::video::clip_frames(info, c.start);
        ASSERT_TRUE(f) << c.duration_ms;
        EXPECT_EQ(f->total, c.total) << c.duration_ms << " " << c.start;
        EXPECT_EQ(f->start_frame, c.start_frame) << c.start;
        EXPECT_EQ(f->remaining, c.remaining) << c.start;
        EXPECT_FLOAT_EQ(f->start_secs, c.start_secs) << c.start;
    }
    // One VideoInfo is changed step by step, so each refusal has one cause: no duration, then a
    // duration of 0, then a good duration with a width of 0.
    VideoInfo none;
    none.width = 64;
    EXPECT_FALSE(vornakel::video::clip_frames(none, 0.0f)) << "unknown duration";
    none.duration_ms = 0;
    EXPECT_FALSE(vornakel::video::clip_frames(none, 0.0f)) << "zero duration";
    none.duration_ms = 1000;
    none.width = 0;
    EXPECT_FALSE(vornakel::video::clip_frames(none, 0.0f)) << "zero width";

    // Only clips wider than 1200 shrink: 1920 to 1200 is a factor of 0.625, and 1080 x 0.625 =
    // 675. Smaller ones are not enlarged.
    auto big = vornakel::video::clip_output_size(1920, 1080);
    EXPECT_EQ(big.width, 1200u);
    EXPECT_EQ(big.height, 675u);
    auto small = vornakel::video::clip_output_size(640, 480);
    EXPECT_EQ(small.width, 640u);
    EXPECT_EQ(small.height, 480u);
}

TEST(MenuClipCounts, TraceLineNamesTheFile) {
    // The number passed is how many frames one request took. The last of them is shown, so 3 taken
    // means 2 skipped.
    EXPECT_EQ(vornakel::video::clip_trace_line("/a/glue/single.webm", 3), "clip single.webm skipped 2 frames\n");
    // The byte 0xff cannot occur in UTF-8, so a name holding it is written as "?".
    EXPECT_EQ(vornakel::video::clip_trace_line("/a/\xff.webm", 2), "clip ? skipped 1 frames\n");
}

struct ClipWorker : ::testing::Test {
    void SetUp() override {
        // Set before each test, so a mode left behind by an earlier one has no effect here.
        stub::set_mode("ok");
        stub::clear_runs();
    }
    // No worker of one test may run into the next.
    void TearDown() override { EXPECT_TRUE(vornakel::fixtures::threads_named_become("menu-clip", 0)); }
    // Outlives the clips, which are locals of the test bodies, so a worker does not lose its file
    // while a test is running.
    TempDir dir;
};

TEST_F(ClipWorker, RunsAskForChunksFromTheStartOffsetAndLoopThere) {
    const fs::path path = dir.write("glue/clip.webm", clip_head(64, 36, 2000.0));
    {
        auto clip = MenuClip::open_at(path, true, 1.0f);
        ASSERT_TRUE(clip);
        EXPECT_FLOAT_EQ(clip->start_secs(), 1.0f);
        // Frames 15 to 29 of 30: a loop covers only the part from the start offset on.
        EXPECT_EQ(clip->remaining_frames(), 15u);
        // Two chunks fill the channel; the third run is built and then waits.
        ASSERT_TRUE(stub::wait_for_runs(3));
        // Gives a fourth run the time to appear, so that exactly three below proves the worker is
        // waiting.
        std::this_thread::sleep_for(100ms);
        const auto runs = stub::runs();
        ASSERT_EQ(runs.size(), 3u);
        // The order matters to ffmpeg: options before -i belong to the input, so -c:v chooses the
        // decoder and -ss seeks in the file. In this list the offset is at 5, the frame count at 9
        // and the scale at 13, the places the other checks read.
        const std::vector<std::string> first = {"-v",      "error",    "-c:v", "libvpx-vp9",   "-ss",
                                                "1.0000",  "-i",       path.string(),  "-vframes",
                                                "8",       "-r",       "15",   "-vf",  "scale=64:36",
                                                "-f",      "rawvideo", "-pix_fmt", "rgba", "-"};
        EXPECT_EQ(runs[0], first);
        // The first chunk covers frames 15 to 22, so the second starts at 23 / 15 = 1.5333 and
        // takes the 7 that are left. The third is back at 1.0000, as the loop returns to the start
        // offset and not to 0.
        EXPECT_EQ(runs[1][5], "1.5333");
        EXPECT_EQ(runs[1][9], "7");
        EXPECT_EQ(runs[2][5], "1.0000");
        EXPECT_EQ(runs[2][9], "8");
        EXPECT_EQ(vornakel::fixtures::threads_named("menu-clip"), 1);

        // A still clip shows its first frame, and only that one.
        auto first_frame = clip->frame();
        ASSERT_TRUE(first_frame);
        EXPECT_EQ(first_frame->width, 64u);
        EXPECT_EQ(first_frame->height, 36u);
        EXPECT_EQ(first_frame->rgba, stub::pattern(0, 64 * 36 * 4));
        // Shared pointers are compared here, so it must be the very same frame object and not just
        // an equal picture.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(clip->frame(), first_frame);
    }
    // Dropped: its worker ends at its next send (TearDown checks).
}

TEST_F(ClipWorker, StartZeroAndWholeClip) {
    const fs::path path = dir.write("clip.webm", clip_head(64, 36, 2000.0));
    FakeClock clock;
    auto clip = MenuClip::open_at(path, false, 0.0f, clock.clock());
    ASSERT_TRUE(clip);
    // The first two chunks fit in the channel without a frame being asked for, so these runs come
    // without the clock moving.
    ASSERT_TRUE(stub::wait_for_runs(2));
    auto runs = stub::runs();
    EXPECT_EQ(runs[0][5], "0.0000");
    EXPECT_EQ(runs[0][9], "8");
    EXPECT_EQ(runs[1][5], "0.5333");
    // Let the clip play through: the runs go 8, 8, 8, 6 frames and start again at 0.
    for (int i = 0; i < 400 && stub::runs().size() < 5; ++i) {
        clock.advance(100ms);
        // Asking for frames is what empties the channel. Without this call the worker would stay
        // blocked with its third chunk and the log would stop at three runs.
        clip->frame();
        std::this_thread::sleep_for(5ms);
    }
    runs = stub::runs();
    ASSERT_GE(runs.size(), 5u);
    // Offsets are the frames already decoded over 15: 16 / 15 = 1.0667 and 24 / 15 = 1.6. The
    // fourth run has 30 - 24 = 6 frames left.
    EXPECT_EQ(runs[2][5], "1.0667");
    EXPECT_EQ(runs[3][5], "1.6000");
    EXPECT_EQ(runs[3][9], "6");
    EXPECT_EQ(runs[4][5], "0.0000");
}

TEST_F(ClipWorker, FailingDecoderOrMissingFileEndsTheWorker) {
    const fs::path path = dir.write("clip.webm", clip_head(64, 36, 2000.0));
    // "fail" ends by itself, while "hang" ends only through the time limit, which is why it is cut
    // to 200 ms here. Either way the worker gives up after that one run and does not try again.
    for (const char* mode : {"fail", "hang"}) {
        stub::set_mode(mode);
        stub::clear_runs();
        vornakel::video::set_decoder_time_limit(200ms);
        auto clip = MenuClip::open_at(path, false, 0.0f);
        ASSERT_TRUE(clip);
        ASSERT_TRUE(stub::wait_for_runs(1)) << mode;
        EXPECT_TRUE(vornakel::fixtures::threads_named_become("menu-clip", 0)) << mode;
        // No chunk was ever sent, so there is no last frame to hold and the result is null.
        EXPECT_FALSE(clip->frame()) << mode;
    }
    // Put back before further clips are opened, as the limit outlasts this test.
    vornakel::video::set_decoder_time_limit(30s);
    stub::set_mode("ok");
    EXPECT_FALSE(MenuClip::open_at(dir.path() / "missing.webm", false, 0.0f));
    // Unlike a width of 0, too great a height does not stop open_at. The clip exists, but its
    // worker ends without a run and frame() stays empty.
    const fs::path tall = dir.write("tall.webm", clip_head(10, 5000, 2000.0));
    stub::clear_runs();
    auto clip = MenuClip::open_at(tall, false, 0.0f);
    ASSERT_TRUE(clip);
    EXPECT_TRUE(vornakel::fixtures::threads_named_become("menu-clip", 0));
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(stub::runs().empty()) << "taller than 4096 is never decoded: " << (stub::runs().empty() ? "" : stub::runs()[0][7]);
}

TEST(MenuClipFrame, FirstChunkStartsTheClock) {
    FedClip f;
    ASSERT_TRUE(f.clip);
    // The decoder takes its time while the screen keeps asking.
    for (int i = 0; i < 50; ++i) {
        // Five seconds pass in this loop. If they counted as playing time, the first chunk would
        // be skipped through; instead the clock starts with the first frame, which is number 0.
        EXPECT_FALSE(f.clip->frame());
        f.clock.advance(100ms);
    }
    ASSERT_TRUE(f.feed->try_send(numbered(0, 8)));
    // Two chunks give 16 frames, enough for the 11 due below without the clock being held for want
    // of frames.
    ASSERT_TRUE(f.feed->try_send(numbered(8, 8)));
    EXPECT_EQ(number(f.clip->frame()), 0);
    // One second of playing later the target is floor(10.5) + 1 = 11 frames.
    for (int i = 0; i < 10; ++i) {
        f.clock.advance(100ms);
        f.clip->frame();
    }
    EXPECT_EQ(f.clip->shown(), 11u);
    // Asking again without moving the clock returns the frame already shown: 11 shown means index
    // 10.
    EXPECT_EQ(number(f.clip->frame()), 10);
}

TEST(MenuClipFrame, GapsAbove150msPause) {
    struct Case {
        std::chrono::milliseconds gap;
        std::uint64_t shown;
    };
    // 150 ms is still played: 0.15 x 10.5 = 1.575, so floor gives 1 and two frames are due. From
    // 151 ms on the gap counts as a pause and adds no playing time, so the count stays at 1.
    for (auto [gap, shown] : {Case{150ms, 2}, Case{151ms, 1}, Case{2000ms, 1}}) {
        FedClip f;
        ASSERT_TRUE(f.feed->try_send(numbered(0, 8)));
        f.clip->frame();
        f.clock.advance(gap);
        f.clip->frame();
        EXPECT_EQ(f.clip->shown(), shown) << gap.count();
    }
    // After a pause the clip goes on with the next frame and counts short gaps again.
    FedClip f;
    ASSERT_TRUE(f.feed->try_send(numbered(0, 8)));
    f.clip->frame();
    f.clock.advance(100ms);
    f.clip->frame();
    f.clock.advance(100ms);
    // 0.2 s x 10.5 = 2.1, so frame 2 is due. The 2 s gap below adds nothing, and the next 100 ms
    // bring the playing time to 0.3 s, 3.15, which is frame 3.
    EXPECT_EQ(number(f.clip->frame()), 2);
    f.clock.advance(2s);
    EXPECT_EQ(number(f.clip->frame()), 2);
    f.clock.advance(100ms);
    EXPECT_EQ(number(f.clip->frame()), 3);
}

TEST(MenuClipFrame, StarvationHoldsTheClockBack) {
    FedClip f;
    ASSERT_TRUE(f.feed->try_send(numbered(0, 10)));
    f.clip->frame();
    for (int i = 0; i < 30; ++i) {
        f.clock.advance(100ms);
        f.clip->frame();
    }
    // All ten frames were shown and then the last was held, although 3 s of playing would be due
    // 32.
    EXPECT_EQ(f.clip->shown(), 10u);
    EXPECT_EQ(f.clip->queued(), 0u);
    // Three seconds went by, but the frames that arrive next are not skipped over: at most the
    // one or two frames the clock ran ahead since its last hold.
    ASSERT_TRUE(f.feed->try_send(numbered(10, 8)));
    f.clock.advance(100ms);
    const int shown_now = number(f.clip->frame());
    // Without the holds the clock would now ask for floor(3.1 x 10.5) + 1 = 33 frames and run
    // through all eight new ones to 17. A hold leaves the target one past the frames shown, and it
    // may run one further before the next hold, so 10 or 11 is right.
    EXPECT_GE(shown_now, 10);
    EXPECT_LE(shown_now, 11);
    EXPECT_EQ(f.clip->shown(), static_cast<std::uint64_t>(shown_now) + 1);
}

TEST(MenuClipFrame, StillClipShowsOnlyItsFirstFrame) {
    FedClip f(true);
    ASSERT_TRUE(f.feed->try_send(numbered(0, 8)));
    // The time that passes and the seven frames behind the first make no difference to a still
    // clip; it takes one and keeps it.
    for (int i = 0; i < 5; ++i) {
        f.clock.advance(1s);
        EXPECT_EQ(number(f.clip->frame()), 0);
    }
    EXPECT_EQ(f.clip->shown(), 1u);
}

TEST(MenuClipFrame, AlphaIsCheckedOnTheFirstFrame) {
    // An alpha of 250 and up still counts as opaque, so small losses in decoding do not mark a
    // clip as see-through; 249 is the first value that does.
    for (auto [alpha, has] : {std::pair<std::uint8_t, bool>{250, false}, {249, true}, {0, true}}) {
        FedClip f;
        ASSERT_TRUE(f.feed->try_send(numbered(0, 2, alpha)));
        // There is nothing to check until a frame has been taken, so has_alpha() means something
        // only after this turns true.
        EXPECT_FALSE(f.clip->alpha_checked());
        f.clip->frame();
        EXPECT_TRUE(f.clip->alpha_checked());
        EXPECT_EQ(f.clip->has_alpha(), has) << int(alpha);
    }
}

TEST(MenuClipFrame, TakesOneChunkOnlyWhileSixteenOrFewerWait) {
    FedClip f(false, 60000.0);
    // Twenty frames in one chunk put the queue above the limit of 16 at once, which chunks of
    // eight would do only in steps.
    ASSERT_TRUE(f.feed->try_send(numbered(0, 20)));
    f.clip->frame();
    EXPECT_EQ(f.clip->queued(), 19u);
    ASSERT_TRUE(f.feed->try_send(numbered(20, 8)));
    // Each 100 ms step shows one frame. At the start of these steps 19, 18 and 17 are waiting, all
    // over 16, so the second chunk stays in the channel.
    for (std::size_t want : {18u, 17u, 16u}) {
        f.clock.advance(100ms);
        f.clip->frame();
        EXPECT_EQ(f.clip->queued(), want) << "more than 16 waiting: no chunk taken";
    }
    f.clock.advance(100ms);
    f.clip->frame();
    // The limit is tested before the due frame leaves: 16 waiting lets the 8 in, then one is
    // shown, which makes 23.
    EXPECT_EQ(f.clip->queued(), 16u + 8u - 1u) << "16 waiting: the chunk is taken";
}

// Width and height joined by a colon, the form ffmpeg's scale filter takes, so a frame's size can
// be compared with the argument.
std::string fmt_size(std::uint32_t w, std::uint32_t h) { return std::to_string(w) + ":" + std::to_string(h); }

// Tests here change the decoder's mode for their own runs, so it is set to "ok" on both sides of a
// test.
struct ClipCases : ::testing::Test {
    void SetUp() override {
        stub::set_mode("ok");
        stub::clear_runs();
    }
    void TearDown() override {
        // Must come before the mode changes back: a worker alive at that point could start
        // decoding normally and log a run in the next test.
        EXPECT_TRUE(vornakel::fixtures::threads_named_become("menu-clip", 0));
        stub::set_mode("ok");
    }
    TempDir dir;
};

TEST_F(ClipCases, LateStartsTinyAndWideClipsAskForTheirFrames) {
    struct Case {
        std::uint32_t w, h;
        double duration_ms;
        float start;
        const char* ss;
        const char* frames;
        const char* scale;
    };
    // `ss` is the start frame over 15: from 5 s the start is frame 29 of 30, giving 1.9333 and one
    // frame to read. The 30 ms clip also has one frame, at 0. The last two cases stand on either
    // side of the 1200 width limit.
    const Case cases[] = {
        {64, 36, 2000, 5.0f, "1.9333", "1", "scale=64:36"},  // past the end: the last frame, again and again
        {64, 36, 30, 0.0f, "0.0000", "1", "scale=64:36"},    // shorter than a frame
        {1920, 1080, 2000, 0.0f, "0.0000", "8", "scale=1200:675"},
        {640, 480, 2000, 0.0f, "0.0000", "8", "scale=640:480"},
    };
    for (const Case& c : cases) {
        stub::clear_runs();
        const fs::path path = dir.write("clip.webm", clip_head(c.w, c.h, c.duration_ms));
        {
            // A still clip, so frame() below takes the first frame whatever the real clock does.
            auto clip = MenuClip::open_at(path, true, c.start);
            ASSERT_TRUE(clip) << c.scale;
            // Two chunks fill the channel; the third run waits to be sent.
            ASSERT_TRUE(stub::wait_for_runs(3)) << c.scale;
            const auto runs = stub::runs();
            for (std::size_t k = 0; k < runs.size(); ++k) {
                EXPECT_EQ(runs[k][13], c.scale);
                // A clip with one frame to play loops over it, so each run repeats the first.
                // Chunks of 8 move on instead: the second run starts at 0.5333.
                if (k == 0 || std::string(c.frames) == "1") {
                    EXPECT_EQ(runs[k][5], c.ss) << c.scale;
                    EXPECT_EQ(runs[k][9], c.frames) << c.scale;
                }
            }
            const auto frame = clip->frame();
            ASSERT_TRUE(frame) << c.scale;
            // The decoded frame must have the size that was asked for in the scale argument, whose
            // first six characters are "scale=".
            EXPECT_EQ(fmt_size(frame->width, frame->height), std::string(c.scale).substr(6)) << c.scale;
        }
        EXPECT_TRUE(vornakel::fixtures::threads_named_become("menu-clip", 0));
    }
}

TEST_F(ClipCases, FilesThatCannotPlay) {
    EXPECT_FALSE(MenuClip::open_at(dir.write("text.webm", "not a video"), false, 0.0f)) << "no probe";
    EXPECT_FALSE(MenuClip::open_at(dir.write("open.webm", clip_head(64, 36, std::nullopt)), false, 0.0f))
        << "unknown duration";
    EXPECT_FALSE(MenuClip::open_at(dir.write("narrow.webm", clip_head(0, 36, 2000)), false, 0.0f)) << "width 0";
    // None of the refusals above got as far as a decoder run.
    EXPECT_TRUE(stub::runs().empty());
    // Height 0 opens, but its worker ends without asking for a frame.
    auto flat = MenuClip::open_at(dir.write("flat.webm", clip_head(64, 0, 2000)), false, 0.0f);
    ASSERT_TRUE(flat);
    // The log is read only after the thread has ended, when no further run can be added to it.
    EXPECT_TRUE(vornakel::fixtures::threads_named_become("menu-clip", 0));
    EXPECT_FALSE(flat->frame());
    EXPECT_TRUE(stub::runs().empty());
}

// Plays on in 100 ms steps until `frames` have been shown; the frame shown last.
int play(MenuClip& clip, const FakeClock& clock, std::uint64_t frames) {
    // Stays empty if `frames` had been shown before the call, and the result is then -1.
    vornakel::video::SharedRgbaFrame f;
    // Each step is about 1.05 frames of playing at 10.5 a second and below the 150 ms pause limit.
    // The short real sleep lets the worker keep up, and the turn limit ends the loop when no more
    // frames come.
    for (int i = 0; i < 400 && clip.shown() < frames; ++i) {
        f = clip.frame();
        clock.advance(100ms);
        std::this_thread::sleep_for(5ms);
    }
    return f ? f->rgba[0] : -1;
}

TEST_F(ClipCases, AnEndedWorkerLeavesTheLastFrame) {
    const std::size_t size = 64 * 36 * 4;
    {
        // The decoder fails after its first chunk.
        stub::set_mode("ok\nafter 1 fail");
        FakeClock clock;
        auto clip = MenuClip::open_at(dir.write("clip.webm", clip_head(64, 36, 2000)), false, 0.0f, clock.clock());
        ASSERT_TRUE(clip);
        play(*clip, clock, 8);
        // From here on the queue can get nothing new, so the loop below tests holding and not late
        // arrivals.
        EXPECT_TRUE(vornakel::fixtures::threads_named_become("menu-clip", 0));
        for (int i = 0; i < 5; ++i) {
            clock.advance(100ms);
            const auto f = clip->frame();
            ASSERT_TRUE(f);
            EXPECT_EQ(f->rgba, stub::pattern(7, size));
        }
        // Holding the last frame does not count it again, and nothing was skipped: eight decoded,
        // eight shown.
        EXPECT_EQ(clip->shown(), 8u);
    }
    {
        // The file goes while the second chunk is decoded: that chunk still plays, then it holds.
        stub::clear_runs();
        // Set before the clip is opened, since its worker starts decoding straight away. The first
        // chunk is quick and the second takes 300 ms.
        stub::set_mode("ok\nafter 1 sleep 300");
        FakeClock clock;
        const fs::path path = dir.write("going.webm", clip_head(64, 36, 2000));
        auto clip = MenuClip::open_at(path, false, 0.0f, clock.clock());
        ASSERT_TRUE(clip);
        ASSERT_TRUE(stub::wait_for_runs(2));
        // Removed inside that sleep: the second run is already going and completes, and the worker
        // finds the file gone before it would start a third.
        fs::remove(path);
        play(*clip, clock, 16);
        EXPECT_TRUE(vornakel::fixtures::threads_named_become("menu-clip", 0));
        for (int i = 0; i < 5; ++i) {
            clock.advance(100ms);
            const auto f = clip->frame();
            ASSERT_TRUE(f);
            // Patterns count from 0 in each run, so frame 16 of the clip is pattern 7 of the
            // second one.
            EXPECT_EQ(f->rgba, stub::pattern(7, size));  // the second chunk's last
        }
        EXPECT_EQ(clip->shown(), 16u);
        EXPECT_EQ(stub::runs().size(), 2u);
    }
}

TEST(MenuClipHold, StarvedClockMovesOn) {
    using vornakel::video::clip_hold;
    // A clock asking for 20 frames with 10 shown is set back so that it asks for 11. The shift is
    // the difference in playing time, (20 - 11) / 10.5 s.
    const auto hold = clip_hold(20, 10, 10.5f);
    ASSERT_TRUE(hold);
    EXPECT_DOUBLE_EQ(hold->shift.count(), 9.0 / 10.5);
    EXPECT_EQ(hold->target, 11u);
    EXPECT_FALSE(clip_hold(12, 10, 10.5f)) << "two frames ahead is not starved yet";
    // The smallest lag that triggers a hold is three frames; 13 goes back to 11, a shift of 2 /
    // 10.5 s.
    const auto just = clip_hold(13, 10, 10.5f);
    ASSERT_TRUE(just);
    EXPECT_DOUBLE_EQ(just->shift.count(), 2.0 / 10.5);
}

// A request that takes three frames at once; run as a child with and without VK_CLIP_TRACE.
TEST(MenuClipTrace, ThreeFramesInOneRequest) {
    TempDir dir;
    const fs::path path = dir.write("glue.webm", clip_head(64, 36, 10'000));
    for (bool still : {false, true}) {
        FakeClock clock;
        // The test keeps the sending end, so it can let the clip run dry and then hand over
        // several frames at once.
        auto [tx, rx] = vornakel::make_channel<ClipChunk>(2);
        auto clip = MenuClip::open_fed(path, still, 0.0f, std::move(rx), clock.clock());
        ASSERT_TRUE(clip);
        auto one = [](int n) {
            auto f = std::make_shared<vornakel::video::RgbaFrame>();
            f->rgba = {static_cast<std::uint8_t>(n), 0, 0, 255};
            f->width = f->height = 1;
            return vornakel::video::SharedRgbaFrame(std::move(f));
        };
        // The first frame starts the clock; the two requests after it find nothing new and keep
        // showing it.
        ASSERT_TRUE(tx.try_send(ClipChunk{one(0)}));
        clip->frame();
        clock.advance(100ms);
        clip->frame();
        clock.advance(100ms);
        clip->frame();
        // A lag of two frames is not held, so the clock still counts the 0.2 s. At 0.3 s four
        // frames are due, 3.15 rounded down plus one, and with one shown the request takes three:
        // 1 and 2 are passed over, 3 is shown and 4 waits.
        ASSERT_TRUE(tx.try_send(ClipChunk{one(1), one(2), one(3), one(4)}));
        clock.advance(100ms);
        clip->frame();
        EXPECT_EQ(clip->shown(), still ? 1u : 4u);
    }
}

TEST(MenuClipTrace, SkipsAreWrittenOnlyWhenAskedFor) {
    if (std::getenv("VK_CLIP_TRACE"))
        GTEST_SKIP() << "the child runs";
    TempDir dir;
    fs::create_directories(dir.path() / "scratch");
    // Both rounds do the same work and differ only in the variable, so the second shows that
    // skipping is silent by default.
    for (bool traced : {true, false}) {
        std::vector<std::string> env = {"TMPDIR=" + dir.path().string()};
        if (traced)
            env.push_back("VK_CLIP_TRACE=1");
        const auto run = vornakel::fixtures::run_program(
            "/proc/self/exe", {"--gtest_filter=MenuClipTrace.ThreeFramesInOneRequest"}, env, dir.path(),
            dir.path() / "scratch");
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_NE(run.out.find("[  PASSED  ] 1 test"), std::string::npos) << run.out;
        // An exact match on stderr: the still round of the child must add no second line, since it
        // takes a single frame.
        EXPECT_EQ(run.err, traced ? "clip glue.webm skipped 2 frames\n" : "") << traced;
    }
}

}  // namespace

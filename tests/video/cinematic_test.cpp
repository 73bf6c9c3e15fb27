// The cinematic player over the stand-in decoder: sizes, start and rate clamps, pacing by the
// elapsed time it is given, and its worker's end.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "cinematic.hpp"
#include "fixtures/stub_decoder.hpp"
#include "fixtures/temp_dir.hpp"
#include "fixtures/threads.hpp"

namespace {

namespace fs = std::filesystem;
namespace stub = vornakel::fixtures::stub_decoder;
using namespace std::chrono_literals;
using vornakel::Cinematic;
using vornakel::CINEMATIC_THREAD_NAME;
using vornakel::fixtures::TempDir;
using vornakel::video::VideoInfo;

const bool stub_installed = (stub::install(), true);

VideoInfo info_of(std::uint32_t w, std::uint32_t h, std::optional<std::uint64_t> duration_ms) {
    VideoInfo info;
    info.width = w;
    info.height = h;
    info.duration_ms = duration_ms;
    info.codec = "V_VP9";
    return info;
}

// Fills until at least `frames` wait in the queue (or five seconds pass).
bool wait_queued(Cinematic& c, std::size_t frames) {
    for (int i = 0; i < 500; ++i) {
        // fill() has to come before the check: finished chunks wait in a channel, and it is fill()
        // that moves them into the queue which queued() counts.
        c.fill();
        if (c.queued() >= frames)
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

// The same five second limit, 500 turns of 10 ms, for the worker's end. It takes frames in but
// shows none, so a test can look at the full queue afterwards.
bool wait_ended(Cinematic& c) {
    for (int i = 0; i < 500; ++i) {
        c.fill();
        if (c.ended())
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

struct CinematicTest : ::testing::Test {
    void SetUp() override {
        stub::set_mode("ok");
        stub::clear_runs();
    }
    void TearDown() override {
        // By now the player, a local of the test body, is gone. Waiting for its thread before the
        // mode is reset keeps a late worker from adding runs to the next test's log.
        EXPECT_TRUE(vornakel::fixtures::threads_named_become(CINEMATIC_THREAD_NAME, 0));
        stub::set_mode("ok");
        // The limit is shared by the tests, so a shorter one set in a test must not outlast it.
        vornakel::video::set_decoder_time_limit(30s);
    }
    TempDir dir;
};

TEST_F(CinematicTest, SizeStartAndRateClamps) {
    const fs::path path = dir.write("c.webm", "x");
    struct Case {
        std::uint32_t w, h;
        std::uint64_t duration_ms;
        float fps, start;
        const char* size;
        const char* first_ss;
        float used_fps;
        std::size_t chunk;
        const char* rate;
    };
    // Widths are held between 160 and 960 with the shape kept: 1280x720 becomes 960x540 and 100x50
    // becomes 160x80. Rates are held between 1 and 60, and a chunk is two seconds of frames, so
    // 0.5 gives rate 1 and chunk 2. A start of 99 s in a 2 s clip becomes 1.95, just short of the
    // end, so there is still a picture to decode.
    const Case cases[] = {
        {1280, 720, 10'000, 12.0f, 0.0f, "960x540", "0.00", 12.0f, 24, "12"},
        {640, 480, 10'000, 15.0f, 2.5f, "640x480", "2.50", 15.0f, 30, "15"},
        {100, 50, 10'000, 0.5f, 0.0f, "160x80", "0.00", 1.0f, 2, "1"},
        {320, 240, 10'000, 100.0f, 0.0f, "320x240", "0.00", 60.0f, 120, "60"},
        {320, 240, 2'000, 12.0f, 99.0f, "320x240", "1.95", 12.0f, 24, "12"},   // past the end
        {320, 240, 2'000, 12.0f, -3.0f, "320x240", "0.00", 12.0f, 24, "12"},  // before the start
    };
    for (const Case& c : cases) {
        stub::clear_runs();
        {
            auto cin = Cinematic::open_at(path, info_of(c.w, c.h, c.duration_ms), c.fps, c.start);
            ASSERT_TRUE(cin) << c.size;
            EXPECT_FLOAT_EQ(cin->fps(), c.used_fps) << c.size;
            EXPECT_EQ(cin->chunk(), c.chunk) << c.size;
            // Run 0 is the single first frame that open_at needs, run 1 the worker's first chunk.
            // The worker starts its run on its own thread, so the log must be waited for before it
            // is read.
            ASSERT_TRUE(stub::wait_for_runs(2)) << c.size;
            const auto runs = stub::runs();
            const std::vector<std::string> first = {"-y",     "-v",       "error", "-ss",      c.first_ss,
                                                    "-i",     path.string(), "-vframes", "1", "-s",
                                                    c.size,   "-f",       "rawvideo", "-pix_fmt", "rgb24", "-"};
            EXPECT_EQ(runs[0], first) << c.size;
            // A chunk's list has the offset at 4, the frame count at 8, the rate at 10 and the
            // size at 12. The first frame's list has no -r pair, so its size sits at 10 instead.
            EXPECT_EQ(runs[1][4], c.first_ss) << c.size;  // the first chunk starts where the first frame was
            EXPECT_EQ(runs[1][8], std::to_string(c.chunk)) << c.size;
            EXPECT_EQ(runs[1][10], c.rate) << c.size;
            EXPECT_EQ(runs[1][12], c.size) << c.size;
            const auto frame = cin->advance(0.0f);
            ASSERT_TRUE(frame);
            EXPECT_EQ(std::to_string(frame->width) + "x" + std::to_string(frame->height), c.size);
        }
        EXPECT_TRUE(vornakel::fixtures::threads_named_become(CINEMATIC_THREAD_NAME, 0)) << c.size;
    }
}

TEST_F(CinematicTest, NoPlayerWithoutDurationSizeFileOrFirstFrame) {
    const fs::path path = dir.write("c.webm", "x");
    EXPECT_FALSE(Cinematic::open_at(path, info_of(320, 240, std::nullopt), 12.0f, 0.0f));
    EXPECT_FALSE(Cinematic::open_at(path, info_of(320, 240, 0), 12.0f, 0.0f));
    EXPECT_FALSE(Cinematic::open_at(path, info_of(0, 240, 2000), 12.0f, 0.0f));
    EXPECT_FALSE(Cinematic::open_at(path, info_of(320, 0, 2000), 12.0f, 0.0f));
    // A height of 5000 is refused before a decoder is started, like the missing duration, size and
    // file around it; the empty run log below shows that.
    EXPECT_FALSE(Cinematic::open_at(path, info_of(16, 5000, 2000), 12.0f, 0.0f));
    EXPECT_FALSE(Cinematic::open_at(dir.path() / "missing.webm", info_of(320, 240, 2000), 12.0f, 0.0f));
    EXPECT_TRUE(stub::runs().empty());
    // Here the first frame's run does start but yields no whole frame. With "short" the one frame
    // asked for lacks a byte, which is as good as none.
    for (const char* mode : {"fail", "short", "signal"}) {
        stub::set_mode(mode);
        EXPECT_FALSE(Cinematic::open_at(path, info_of(320, 240, 2000), 12.0f, 0.0f)) << mode;
    }
}

TEST_F(CinematicTest, FramesFollowTheElapsedTime) {
    const fs::path path = dir.write("c.webm", "x");
    auto cin = Cinematic::open_at(path, info_of(320, 240, 10'000), 12.0f, 0.0f);
    ASSERT_TRUE(cin);
    EXPECT_EQ(cin->shown(), 0u);
    // With the whole first chunk queued, the steps below depend on the given times alone and not
    // on how fast the worker is.
    ASSERT_TRUE(wait_queued(*cin, 24));
    const std::size_t frame_size = 320 * 240 * 3;
    struct Step {
        float dt;
        std::uint64_t frame;  // of the first chunk
    };
    // The steps add up: 0.25 s x 12 is frame 3, 0.30 s x 12 is 3.6 and still frame 3, 1.0 s x 12
    // is frame 12. shown() is a count, so it is one more than the frame's index.
    for (const Step& s : {Step{0.25f, 3}, Step{0.05f, 3}, Step{0.7f, 12}}) {
        const auto frame = cin->advance(s.dt);
        ASSERT_TRUE(frame);
        EXPECT_EQ(cin->shown(), s.frame + 1);
        EXPECT_EQ(frame->rgb, stub::pattern(s.frame, frame_size)) << s.frame;
    }
    EXPECT_FLOAT_EQ(cin->time(), 1.0f);
    // A long step skips what has passed: 2 s on is frame 36, the second chunk's 13th.
    ASSERT_TRUE(wait_queued(*cin, 24 + 24 - 13));
    // The 35 frames waiting are 13 to 47, so the frame due at 3 s is among them. Without that wait
    // the player could stop at the last frame that had arrived.
    const auto frame = cin->advance(2.0f);
    ASSERT_TRUE(frame);
    EXPECT_EQ(cin->shown(), 37u);
    EXPECT_EQ(frame->rgb, stub::pattern(12, frame_size));
}

TEST_F(CinematicTest, OpenedLaterStartsCountingThere) {
    const fs::path path = dir.write("c.webm", "x");
    // The first frame's run answers at once and later runs sleep 400 ms, which leaves time to look
    // at the player before a chunk is there.
    stub::set_mode("ok\nafter 1 sleep 400");
    auto cin = Cinematic::open_at(path, info_of(320, 240, 20'000), 15.0f, 10.0f);
    ASSERT_TRUE(cin);
    // Counting starts at the start position, 10 s x 15 = 150. The first frame fetched by open_at
    // is not counted.
    EXPECT_EQ(cin->shown(), 150u);
    EXPECT_FLOAT_EQ(cin->time(), 10.0f);
    // Before any chunk the first frame shows.
    auto frame = cin->advance(0.0f);
    ASSERT_TRUE(frame);
    EXPECT_EQ(cin->queued(), 0u);
    EXPECT_EQ(cin->shown(), 150u);
    EXPECT_EQ(frame->rgb, stub::pattern(0, 320 * 240 * 3));
    ASSERT_TRUE(wait_queued(*cin, 30));
    frame = cin->advance(0.0f);
    // The chunk's own first frame is the one due at 10 s, so taking it moves the count to 151 and
    // leaves 29 of 30.
    EXPECT_EQ(cin->shown(), 151u);
    EXPECT_EQ(cin->queued(), 29u);
    const auto runs = stub::runs();
    ASSERT_GE(runs.size(), 2u);
    EXPECT_EQ(runs[1][4], "10.00");
}

TEST_F(CinematicTest, ChunksFollowEachOtherAndTheEndIsNoticed) {
    const fs::path path = dir.write("c.webm", "x");
    // 5 s at 12 a second: chunks at 0, 2 and 4 s, then the worker ends.
    auto cin = Cinematic::open_at(path, info_of(320, 240, 5'000), 12.0f, 0.0f);
    ASSERT_TRUE(cin);
    // Each turn plays 0.1 s, so 500 turns cover far more than the 5 s clip; the count only bounds
    // a worker that does not end.
    for (int i = 0; i < 500 && !cin->ended(); ++i) {
        cin->advance(0.1f);
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_TRUE(cin->ended());
    const auto runs = stub::runs();
    // One run for the first frame and three for chunks. Each chunk covers 24 / 12 = 2 s, and a
    // fourth would start at 6 s, past the end.
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[1][4], "0.00");
    EXPECT_EQ(runs[2][4], "2.00");
    EXPECT_EQ(runs[3][4], "4.00");
}

TEST_F(CinematicTest, ADecoderDyingMidRunKeepsTheFramesShown) {
    const fs::path path = dir.write("c.webm", "x");
    // Two runs succeed, the first frame and the first chunk; the third is killed by a signal.
    stub::set_mode("ok\nafter 2 signal");
    auto cin = Cinematic::open_at(path, info_of(320, 240, 10'000), 12.0f, 0.0f);
    ASSERT_TRUE(cin);
    ASSERT_TRUE(wait_ended(*cin));
    // The worker's end does not empty the queue: the good chunk can still be played.
    EXPECT_EQ(cin->queued(), 24u);
    // 5 s x 12 asks for frame 60, but 24 frames exist, so the player stops at the last, index 23,
    // and keeps it.
    auto frame = cin->advance(5.0f);
    ASSERT_TRUE(frame);
    EXPECT_EQ(cin->shown(), 24u);
    EXPECT_EQ(frame->rgb, stub::pattern(23, 320 * 240 * 3));
    frame = cin->advance(1.0f);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->rgb, stub::pattern(23, 320 * 240 * 3));
    EXPECT_FLOAT_EQ(cin->time(), 6.0f);  // the clock keeps running
}

TEST_F(CinematicTest, DecodingRunsOnlyABoundedWayAhead) {
    const fs::path path = dir.write("c.webm", "x");
    // At two seconds a chunk, 600 s is 300 chunks, so the runs stop for want of room and not at
    // the clip's end.
    auto cin = Cinematic::open_at(path, info_of(160, 120, 600'000), 12.0f, 0.0f);
    ASSERT_TRUE(cin);
    // The queue takes two chunks, the channel holds two and the worker waits with a fifth.
    ASSERT_TRUE(wait_queued(*cin, 48));
    // Six runs are the first frame and five chunks. The sleep that follows gives a seventh time to
    // show up if the bound did not hold.
    ASSERT_TRUE(stub::wait_for_runs(6));
    std::this_thread::sleep_for(200ms);
    cin->fill();
    EXPECT_EQ(cin->queued(), 48u);
    EXPECT_EQ(stub::runs().size(), 6u);
    // Playing on frees room: one chunk's worth shown lets the next one in.
    cin->advance(2.0f);
    // 23 left, under two chunks: two more come in.
    EXPECT_EQ(cin->queued(), 23u + 24u + 24u);
    // The emptied channel takes the fifth and sixth chunks and the worker holds a seventh: with
    // the first frame, eight runs.
    ASSERT_TRUE(stub::wait_for_runs(8));
}

TEST_F(CinematicTest, NoWorkerLeftOnceItsRunEnds) {
    const fs::path path = dir.write("c.webm", "x");
    // The chunk's run sleeps 300 ms, so the player is destroyed in the middle of it.
    stub::set_mode("ok\nafter 1 sleep 300");
    {
        auto cin = Cinematic::open_at(path, info_of(320, 240, 60'000), 12.0f, 0.0f);
        ASSERT_TRUE(cin);
        ASSERT_TRUE(stub::wait_for_runs(2));
        EXPECT_EQ(vornakel::fixtures::threads_named(CINEMATIC_THREAD_NAME), 1);
    }  // destroyed while the decoder runs
    EXPECT_TRUE(vornakel::fixtures::threads_named_become(CINEMATIC_THREAD_NAME, 0));
    // Time for a stray run to appear before the count is read.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(stub::runs().size(), 2u);  // no run after the stop
}

}  // namespace

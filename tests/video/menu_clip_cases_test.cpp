// Menu clips over the stand-in decoder: runs of late starts, tiny and wide clips, files that
// cannot play, a worker that ends early, the clock hold, and the skip trace.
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

const bool stub_installed = (stub::install(), true);

Bytes head(std::uint32_t w, std::uint32_t h, std::optional<double> duration_ms) {
    return webm::file({.duration = duration_ms, .tracks = {{.width = w, .height = h}}, .clusters = 1});
}

// A clock that moves only when the test says so. The time sits behind a shared_ptr, so the
// function given to the clip and advance() work on the same value.
struct Clock {
    std::shared_ptr<std::chrono::steady_clock::time_point> now =
        std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::time_point{} + 1000s);
    vornakel::video::MonoClock clock() const {
        // The closure holds a copy of the pointer and not `this`, so the time stays valid even if
        // the clip outlives the Clock.
        auto p = now;
        return [p] { return *p; };
    }
    // Const although time moves: the pointer stays the same and the value behind it changes. This
    // lets play() take the clock by const reference.
    void advance(std::chrono::steady_clock::duration d) const { *now += d; }
};

std::string fmt_size(std::uint32_t w, std::uint32_t h) { return std::to_string(w) + ":" + std::to_string(h); }

struct ClipCases : ::testing::Test {
    void SetUp() override {
        stub::set_mode("ok");
        stub::clear_runs();
    }
    void TearDown() override {
        // The wait comes before the mode is reset, so a worker still running cannot go on decoding
        // under the next test's settings.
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
    // Clips are read at 15 frames a second in chunks of up to 8. A 2000 ms clip has 30 frames, so
    // a start at 5 s falls back to frame 29, and 29 / 15 = 1.9333. 30 ms is 0.45 of a frame and
    // counts as one. Widths above 1200 are scaled down: 1080 x 1200 / 1920 = 675.
    const Case cases[] = {
        {64, 36, 2000, 5.0f, "1.9333", "1", "scale=64:36"},  // past the end: the last frame, again and again
        {64, 36, 30, 0.0f, "0.0000", "1", "scale=64:36"},    // shorter than a frame
        {1920, 1080, 2000, 0.0f, "0.0000", "8", "scale=1200:675"},
        {640, 480, 2000, 0.0f, "0.0000", "8", "scale=640:480"},
    };
    for (const Case& c : cases) {
        stub::clear_runs();
        const fs::path path = dir.write("clip.webm", head(c.w, c.h, c.duration_ms));
        {
            auto clip = MenuClip::open_at(path, true, c.start);
            ASSERT_TRUE(clip) << c.scale;
            // Two chunks fill the channel; the third run waits to be sent.
            ASSERT_TRUE(stub::wait_for_runs(3)) << c.scale;
            const auto runs = stub::runs();
            for (std::size_t k = 0; k < runs.size(); ++k) {
                EXPECT_EQ(runs[k][13], c.scale);
                // Later runs of a longer clip start further on, so their offset and count differ
                // and only the first is compared. With a single frame left, each loop asks for
                // that same frame, so all the runs must match.
                if (k == 0 || std::string(c.frames) == "1") {
                    EXPECT_EQ(runs[k][5], c.ss) << c.scale;
                    EXPECT_EQ(runs[k][9], c.frames) << c.scale;
                }
            }
            const auto frame = clip->frame();
            ASSERT_TRUE(frame) << c.scale;
            // substr(6) cuts off "scale=" and leaves the size as fmt_size writes it.
            EXPECT_EQ(fmt_size(frame->width, frame->height), std::string(c.scale).substr(6)) << c.scale;
        }
        // The clip's block has closed. Waiting here keeps the old worker from logging runs after
        // the next case clears the log.
        EXPECT_TRUE(vornakel::fixtures::threads_named_become("menu-clip", 0));
    }
}

TEST_F(ClipCases, FilesThatCannotPlay) {
    EXPECT_FALSE(MenuClip::open_at(dir.write("text.webm", "not a video"), false, 0.0f)) << "no probe";
    EXPECT_FALSE(MenuClip::open_at(dir.write("open.webm", head(64, 36, std::nullopt)), false, 0.0f))
        << "unknown duration";
    EXPECT_FALSE(MenuClip::open_at(dir.write("narrow.webm", head(0, 36, 2000)), false, 0.0f)) << "width 0";
    // The three files above are refused by open_at itself, before a worker or decoder exists.
    EXPECT_TRUE(stub::runs().empty());
    // Height 0 opens, but its worker ends without asking for a frame.
    auto flat = MenuClip::open_at(dir.write("flat.webm", head(64, 0, 2000)), false, 0.0f);
    ASSERT_TRUE(flat);
    // Once the thread is gone it can start no run, so the empty log checked below is final.
    EXPECT_TRUE(vornakel::fixtures::threads_named_become("menu-clip", 0));
    EXPECT_FALSE(flat->frame());
    EXPECT_TRUE(stub::runs().empty());
}

// Plays on in 100 ms steps until `frames` have been shown; the frame shown last.
int play(MenuClip& clip, const Clock& clock, std::uint64_t frames) {
    vornakel::video::SharedRgbaFrame f;
    // The clip plays 10.5 frames a second, so a 100 ms step is due about one frame, and it stays
    // under the 150 ms gap that counts as a pause. The 5 ms of real sleep give the worker time to
    // decode; 400 turns bound the loop if it has ended.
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
        Clock clock;
        auto clip = MenuClip::open_at(dir.write("clip.webm", head(64, 36, 2000)), false, 0.0f, clock.clock());
        ASSERT_TRUE(clip);
        play(*clip, clock, 8);
        // With the worker gone, no later chunk can arrive and the frames below can only be held
        // ones.
        EXPECT_TRUE(vornakel::fixtures::threads_named_become("menu-clip", 0));
        for (int i = 0; i < 5; ++i) {
            clock.advance(100ms);
            const auto f = clip->frame();
            ASSERT_TRUE(f);
            // The chunk has 8 frames numbered from 0, so 7 is its last. Time moves on by half a
            // second without changing it.
            EXPECT_EQ(f->rgba, stub::pattern(7, size));
        }
        EXPECT_EQ(clip->shown(), 8u);
    }
    {
        // The file goes while the second chunk is decoded: that chunk still plays, then it holds.
        stub::clear_runs();
        // The sleep holds the second run open long enough for the file to be removed while it is
        // under way.
        stub::set_mode("ok\nafter 1 sleep 300");
        Clock clock;
        const fs::path path = dir.write("going.webm", head(64, 36, 2000));
        auto clip = MenuClip::open_at(path, false, 0.0f, clock.clock());
        ASSERT_TRUE(clip);
        // The second run must have begun before the file goes, or only one chunk would play.
        ASSERT_TRUE(stub::wait_for_runs(2));
        fs::remove(path);
        play(*clip, clock, 16);
        EXPECT_TRUE(vornakel::fixtures::threads_named_become("menu-clip", 0));
        for (int i = 0; i < 5; ++i) {
            clock.advance(100ms);
            const auto f = clip->frame();
            ASSERT_TRUE(f);
            EXPECT_EQ(f->rgba, stub::pattern(7, size));  // the second chunk's last
        }
        EXPECT_EQ(clip->shown(), 16u);
        // No third run was started for the missing file: the two chunks account for all 16 frames.
        EXPECT_EQ(stub::runs().size(), 2u);
    }
}

TEST(MenuClipHold, StarvedClockMovesOn) {
    using vornakel::video::clip_hold;
    // The clock asks for 20 frames but 10 have been shown. The target falls back to 11, one past
    // those shown, and the clock is shifted by the 9 frames between, which is 9 / 10.5 seconds.
    const auto hold = clip_hold(20, 10, 10.5f);
    ASSERT_TRUE(hold);
    EXPECT_DOUBLE_EQ(hold->shift.count(), 9.0 / 10.5);
    EXPECT_EQ(hold->target, 11u);
    EXPECT_FALSE(clip_hold(12, 10, 10.5f)) << "two frames ahead is not starved yet";
    // Three frames ahead is the first lag that is held: the target drops from 13 to 11, two
    // frames' worth of time.
    const auto just = clip_hold(13, 10, 10.5f);
    ASSERT_TRUE(just);
    EXPECT_DOUBLE_EQ(just->shift.count(), 2.0 / 10.5);
}

// A request that takes three frames at once; run as a child with and without VK_CLIP_TRACE.
TEST(MenuClipTrace, ThreeFramesInOneRequest) {
    TempDir dir;
    const fs::path path = dir.write("glue.webm", head(64, 36, 10'000));
    for (bool still : {false, true}) {
        Clock clock;
        // open_fed takes the receiving end, so no decoder is involved and the test decides when a
        // chunk arrives.
        auto [tx, rx] = vornakel::make_channel<ClipChunk>(2);
        auto clip = MenuClip::open_fed(path, still, 0.0f, std::move(rx), clock.clock());
        ASSERT_TRUE(clip);
        auto one = [](int n) {
            auto f = std::make_shared<vornakel::video::RgbaFrame>();
            f->rgba = {static_cast<std::uint8_t>(n), 0, 0, 255};
            f->width = f->height = 1;
            return vornakel::video::SharedRgbaFrame(std::move(f));
        };
        ASSERT_TRUE(tx.try_send(ClipChunk{one(0)}));
        clip->frame();
        clock.advance(100ms);
        clip->frame();
        clock.advance(100ms);
        clip->frame();
        // By the next request 0.3 s have played: floor(3.15) + 1 = 4 frames are due and 1 was
        // shown. Frames 1, 2 and 3 are taken at once and only 3 is seen, so two are skipped. The
        // 0.2 s before put the clock two frames ahead, too little for a hold.
        ASSERT_TRUE(tx.try_send(ClipChunk{one(1), one(2), one(3), one(4)}));
        clock.advance(100ms);
        clip->frame();
        // A still clip stops at its first frame and so has nothing to skip.
        EXPECT_EQ(clip->shown(), still ? 1u : 4u);
    }
}

TEST(MenuClipTrace, SkipsAreWrittenOnlyWhenAskedFor) {
    if (std::getenv("VK_CLIP_TRACE"))
        GTEST_SKIP() << "the child runs";
    TempDir dir;
    fs::create_directories(dir.path() / "scratch");
    for (bool traced : {true, false}) {
        std::vector<std::string> env = {"TMPDIR=" + dir.path().string()};
        if (traced)
            env.push_back("VK_CLIP_TRACE=1");
        // The binary runs itself again with a single test, so each round has its own environment
        // and its own stderr.
        const auto run = vornakel::fixtures::run_program(
            "/proc/self/exe", {"--gtest_filter=MenuClipTrace.ThreeFramesInOneRequest"}, env, dir.path(),
            dir.path() / "scratch");
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_NE(run.out.find("[  PASSED  ] 1 test"), std::string::npos) << run.out;
        // The whole of stderr is compared, so one line must come from the playing round, none from
        // the still one, and nothing else may be written there.
        EXPECT_EQ(run.err, traced ? "clip glue.webm skipped 2 frames\n" : "") << traced;
    }
}

}  // namespace

// Runs of frames through the stand-in decoder: argument lists, sizes, and how the output is cut.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/program_run.hpp"
#include "fixtures/stub_decoder.hpp"
#include "fixtures/temp_dir.hpp"
#include "video.hpp"

namespace {

namespace fs = std::filesystem;
namespace stub = vornakel::fixtures::stub_decoder;
using namespace std::chrono_literals;
using vornakel::fixtures::TempDir;
using vornakel::video::decode_frames_from_info;

const bool stub_installed = (stub::install(), true);

struct FrameRun : ::testing::Test {
    void SetUp() override {
        stub::set_mode("ok");
        stub::clear_runs();
    }
    void TearDown() override {
        stub::set_mode("ok");
        vornakel::video::set_decoder_time_limit(30s);
    }
    TempDir dir;
};

TEST_F(FrameRun, ArgumentsAndFramesOfARun) {
    const fs::path path = dir.write("v.webm", "x");
    const auto frames = decode_frames_from_info(path, 640, 480, 3, 12.5f, 23.976f, 256);
    ASSERT_EQ(frames.size(), 3u);
    for (std::size_t k = 0; k < frames.size(); ++k) {
        EXPECT_EQ(frames[k].width, 256u);
        EXPECT_EQ(frames[k].height, 192u);
        EXPECT_EQ(frames[k].rgb, stub::pattern(k, 256 * 192 * 3)) << k;
    }
    decode_frames_from_info(path, 640, 480, 24, 0.0f, 10.0f, 960);
    const auto runs = stub::runs();
    ASSERT_EQ(runs.size(), 2u);
    const std::vector<std::string> first = {"-y", "-v",      "error",    "-ss",      "12.50",  "-i",
                                            path.string(),   "-vframes", "3",        "-r",     "23.976",
                                            "-s", "256x192", "-f",       "rawvideo", "-pix_fmt", "rgb24", "-"};
    EXPECT_EQ(runs[0], first);
    EXPECT_EQ(runs[1][4], "0.00");
    EXPECT_EQ(runs[1][8], "24");
    EXPECT_EQ(runs[1][10], "10");
    EXPECT_EQ(runs[1][12], "640x480");  // a narrower video keeps its width
}

TEST_F(FrameRun, SizesAndRunsThatNeverStart) {
    const fs::path path = dir.write("v.webm", "x");
    struct Case {
        std::uint32_t w, h;
        std::size_t count;
        std::uint32_t max_width;
        const char* size;  // nullptr: no run at all
    };
    const Case cases[] = {
        {1000, 3, 1, 256, "256x1"},  // the height would be 0
        {640, 480, 1, 0, "1x1"},     // a zero width limit still gives one column
        {640, 480, 0, 256, nullptr},
        {0, 480, 1, 256, nullptr},
        {640, 0, 1, 256, nullptr},
        {10, 5000, 1, 256, nullptr},  // taller than the decoder is ever asked for
    };
    for (const Case& c : cases) {
        stub::clear_runs();
        const auto frames = decode_frames_from_info(path, c.w, c.h, c.count, 0.0f, 12.0f, c.max_width);
        const auto runs = stub::runs();
        if (!c.size) {
            EXPECT_TRUE(frames.empty()) << c.w << "x" << c.h;
            EXPECT_TRUE(runs.empty()) << c.w << "x" << c.h;
            continue;
        }
        ASSERT_EQ(runs.size(), 1u) << c.size;
        EXPECT_EQ(runs[0][12], c.size);
        ASSERT_EQ(frames.size(), 1u) << c.size;
    }
}

TEST_F(FrameRun, OutputIsCutIntoWholeFramesOnly) {
    const fs::path path = dir.write("v.webm", "x");
    // One byte short: the last frame is incomplete and dropped.
    stub::set_mode("short");
    auto frames = decode_frames_from_info(path, 64, 36, 3, 0.0f, 12.0f, 960);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1].rgb, stub::pattern(1, 64 * 36 * 3));
    // A decoder that never stops writing is stopped once the frames asked for have arrived.
    stub::set_mode("flood");
    vornakel::video::set_decoder_time_limit(5s);
    const auto begun = std::chrono::steady_clock::now();
    frames = decode_frames_from_info(path, 64, 36, 5, 0.0f, 12.0f, 960);
    EXPECT_LT(std::chrono::steady_clock::now() - begun, 4s);
    ASSERT_EQ(frames.size(), 5u);
    EXPECT_EQ(frames[4].rgb, stub::pattern(4, 64 * 36 * 3));
    // A failing exit or a signal gives nothing, whatever was written.
    for (const char* mode : {"fail", "signal"}) {
        stub::set_mode(mode);
        EXPECT_TRUE(decode_frames_from_info(path, 64, 36, 3, 0.0f, 12.0f, 960).empty()) << mode;
    }
    stub::set_mode("hang");
    vornakel::video::set_decoder_time_limit(200ms);
    EXPECT_TRUE(decode_frames_from_info(path, 64, 36, 3, 0.0f, 12.0f, 960).empty());
}

// Run in a child process of its own: the program path is settled once per process.
TEST(FrameRunNoProgram, NoDecoderGivesNothing) {
    if (getenv("VK_FRAME_RUN_CHILD")) {
        TempDir d;
        setenv("VORNAKEL_FFMPEG", (d.path() / "missing").c_str(), 1);
        setenv("PATH", d.path().c_str(), 1);
        const fs::path path = d.write("v.webm", "x");
        EXPECT_EQ(vornakel::video::ffmpeg_path(), fs::path("ffmpeg"));
        EXPECT_TRUE(decode_frames_from_info(path, 64, 36, 3, 0.0f, 12.0f, 960).empty());
        return;
    }
    TempDir d;
    fs::create_directories(d.path() / "scratch");
    const auto run = vornakel::fixtures::run_program(
        "/proc/self/exe", {"--gtest_filter=FrameRunNoProgram.NoDecoderGivesNothing"},
        {"VK_FRAME_RUN_CHILD=1", "TMPDIR=" + d.path().string()}, d.path(), d.path() / "scratch");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("[  PASSED  ] 1 test"), std::string::npos) << run.out;
}

}  // namespace

// The video stage: the store, the intro poster and the six main-menu clips, with the stub
// decoder standing in for ffmpeg.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "fixtures/stub_decoder.hpp"
#include "fixtures/temp_dir.hpp"
#include "fixtures/threads.hpp"
#include "fixtures/webm.hpp"
#include "startup_video.hpp"

namespace qm_view {
namespace {

namespace fs = std::filesystem;
namespace stub = vornakel::fixtures::stub_decoder;
namespace webm = vornakel::fixtures::webm;
using vornakel::Bytes;
using vornakel::fixtures::TempDir;

// Runs while the globals are initialised, before any test starts. The comma expression only turns
// the call into a value that a global can hold.
const bool stub_installed = (stub::install(), true);

Bytes clip_head(std::uint32_t w, std::uint32_t h, double duration_ms) {
    return webm::file({.duration = duration_ms, .tracks = {{.width = w, .height = h}}, .clusters = 1});
}

// The mode and the list of runs belong to the stub and outlive a test, so both are reset before
// each one. Otherwise the "fail" mode of one test would reach the next.
struct StartVideoTest : ::testing::Test {
    void SetUp() override {
        stub::set_mode("ok");
        stub::clear_runs();
    }
    // The clips are locals of the test body and are gone by now, but their threads may still be
    // finishing. Waiting here keeps late runs out of the next test, and keeps the folder in place
    // until no thread needs it, as root is destroyed after TearDown.
    void TearDown() override { EXPECT_TRUE(vornakel::fixtures::threads_named_become("menu-clip", 0)); }

    void write_glue_clips() const {
        for (auto name : MENU_CLIP_NAMES)
            root.write("glue/mainmenu/" + std::string(name) + ".webm", clip_head(64, 36, 2000.0));
    }
    // The store needs the manifest row as well as the clip. The row gives the size as 1, which is
    // not the real size of the file, and the store still takes it.
    void write_intro() const {
        root.write("videos/manifest.tsv", "rel\tsize\tcodec\twidth\theight\tduration_ms\tclusters\thas_audio\n"
                                          "smk/quelintr.webm\t1\tV_VP9\t1280\t720\t90000\t1\tfalse\n");
        root.write("videos/smk/quelintr.webm", clip_head(1280, 720, 90000.0));
    }
    // The "-ss" of the first run that decoded `file`.
    static std::string first_ss(std::string_view file) {
        // Clip runs have 19 arguments and the poster run has 16, so the length tells them apart.
        // In a clip run argument 5 is the offset and argument 7 the input file.
        for (const auto& run : stub::runs())
            if (run.size() == 19 && fs::path(run[7]).filename() == file)
                return run[5];
        return "";
    }
    TempDir root;
};

TEST_F(StartVideoTest, StorePosterAndSixMovingClips) {
    write_intro();
    write_glue_clips();
    std::ostringstream err;
    StartVideo v = load_video(vornakel::LaunchOptions{}, root.path(), err);
    // Nothing is printed when everything loads.
    EXPECT_EQ(err.str(), "");
    ASSERT_TRUE(v.videos);
    ASSERT_TRUE(v.intro_poster);
    // The poster has half the width and height of the 1280 by 720 intro.
    EXPECT_EQ(v.intro_poster->width, 640u);
    EXPECT_EQ(v.intro_poster->height, 360u);
    ASSERT_TRUE(v.menu_layers);
    for (std::size_t i = 0; i < MENU_CLIP_NAMES.size(); ++i) {
        ASSERT_TRUE(v.menu_layers->clips[i]) << MENU_CLIP_NAMES[i];
        EXPECT_FALSE(v.menu_layers->clips[i]->still());
        EXPECT_EQ(v.menu_layers->clips[i]->path(),
                  root.path() / "glue/mainmenu" / (std::string(MENU_CLIP_NAMES[i]) + ".webm"));
    }
    // The poster run came first and alone: start-up waited for it.
    ASSERT_TRUE(stub::wait_for_runs(7));
    EXPECT_EQ(stub::runs()[0].size(), 16u);
    EXPECT_EQ(first_ss("single.webm"), "0.0000");
}

// A phase for one clip turns all six into stills; the five without a phase stand at 0.
TEST_F(StartVideoTest, MenuPhaseAloneMakesAllStillWithOneOffset) {
    write_glue_clips();
    vornakel::LaunchOptions options;
    options.menu_phase["single"] = 1.5f;
    std::ostringstream err;
    auto layers = open_menu_layers(options, root.path(), err);
    ASSERT_TRUE(layers);
    for (std::size_t i = 0; i < MENU_CLIP_NAMES.size(); ++i) {
        ASSERT_TRUE(layers->clips[i]);
        EXPECT_TRUE(layers->clips[i]->still()) << MENU_CLIP_NAMES[i];
        // Offsets are rounded to whole frames at 15 per second: 1.5 s is 22.5 frames, rounded to
        // 23, and 23 / 15 is 1.5333. Index 0 is the clip "single".
        EXPECT_FLOAT_EQ(layers->clips[i]->start_secs(), i == 0 ? 23 / 15.0f : 0.0f) << MENU_CLIP_NAMES[i];
    }
    ASSERT_TRUE(stub::wait_for_runs(6));
    EXPECT_EQ(first_ss("single.webm"), "1.5333");
    for (auto name : {"singleon.webm", "multi.webm", "multion.webm", "exit.webm", "exiton.webm"})
        EXPECT_EQ(first_ss(name), "0.0000") << name;
}

// The phase of a clip wins over the general offset. For "exit", index 4, 0.2 s is frame 3, while
// "single" has no phase and takes 1.0 s, which is frame 15.
TEST_F(StartVideoTest, MenuAtIsTheDefaultOffset) {
    write_glue_clips();
    vornakel::LaunchOptions options;
    options.menu_at = 1.0f;
    options.menu_phase["exit"] = 0.2f;
    std::ostringstream err;
    auto layers = open_menu_layers(options, root.path(), err);
    ASSERT_TRUE(layers);
    EXPECT_TRUE(layers->clips[0]->still());
    EXPECT_FLOAT_EQ(layers->clips[0]->start_secs(), 1.0f);
    EXPECT_FLOAT_EQ(layers->clips[4]->start_secs(), 3 / 15.0f);
}

TEST_F(StartVideoTest, GlueClipWinsOverTheCacheCopy) {
    root.write("videos/hd2/mainmenu/single.webm", clip_head(64, 36, 2000.0));
    EXPECT_EQ(menu_clip_path("single", root.path()), root.path() / "videos/hd2/mainmenu/single.webm");
    // No file of this name exists in either place. The cache path is the answer of last resort and
    // is returned without a look at the disk.
    EXPECT_EQ(menu_clip_path("multi", root.path()), root.path() / "videos/hd2/mainmenu/multi.webm")
        << "taken unchecked";
    root.write("glue/mainmenu/single.webm", clip_head(64, 36, 2000.0));
    EXPECT_EQ(menu_clip_path("single", root.path()), root.path() / "glue/mainmenu/single.webm");
    fs::create_directories(root.path() / "glue/mainmenu/multi.webm");  // not a regular file
    EXPECT_EQ(menu_clip_path("multi", root.path()), root.path() / "videos/hd2/mainmenu/multi.webm");
}

// The clip "single" decides for the whole menu: another clip is present, but the result is still
// empty and one line says so.
TEST_F(StartVideoTest, NoSingleClipMeansNoLayers) {
    root.write("glue/mainmenu/singleon.webm", clip_head(64, 36, 2000.0));
    std::ostringstream err;
    auto layers = open_menu_layers(vornakel::LaunchOptions{}, root.path(), err);
    EXPECT_FALSE(layers);
    EXPECT_EQ(err.str(), "menu: space layers unavailable (install without glue/mainmenu webm)\n");
}

TEST_F(StartVideoTest, WithoutManifestNoStoreNoPosterButClipsAreTried) {
    write_glue_clips();
    // The intro itself is there, so only the lack of a manifest can keep the store and the poster
    // away.
    root.write("videos/smk/quelintr.webm", clip_head(1280, 720, 90000.0));
    std::ostringstream err;
    StartVideo v = load_video(vornakel::LaunchOptions{}, root.path(), err);
    EXPECT_FALSE(v.videos);
    EXPECT_FALSE(v.intro_poster);
    ASSERT_TRUE(v.menu_layers);
    EXPECT_TRUE(v.menu_layers->clips[5]);
    ASSERT_TRUE(stub::wait_for_runs(6));
    // A poster run would show up here with 16 arguments.
    for (const auto& run : stub::runs())
        EXPECT_EQ(run.size(), 19u) << "only clip runs";
}

TEST_F(StartVideoTest, FailedPosterLeavesTheStore) {
    write_intro();
    stub::set_mode("fail");
    std::ostringstream err;
    StartVideo v = load_video(vornakel::LaunchOptions{}, root.path(), err);
    // Opening the store doesn't depend on the decoder, so a failed poster costs only the poster.
    EXPECT_TRUE(v.videos);
    EXPECT_FALSE(v.intro_poster);
    // No menu clips were written in this test, so the missing layers come from that and not from
    // the failing decoder.
    EXPECT_FALSE(v.menu_layers);
    EXPECT_NE(err.str().find("menu: space layers unavailable"), std::string::npos);
    // A failed run must also clear away its scratch folder.
    EXPECT_TRUE(stub::scratch_folders().empty());
}

}  // namespace
}  // namespace qm_view

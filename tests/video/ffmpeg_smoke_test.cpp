// The real decoder on a clip it made itself: the argument lists work with Debian's ffmpeg.
#include <gtest/gtest.h>

#include <filesystem>

#include "fixtures/program_run.hpp"
#include "fixtures/stub_decoder.hpp"
#include "fixtures/temp_dir.hpp"
#include "fixtures/threads.hpp"
#include "menu_clip.hpp"
#include "video_store.hpp"

namespace {

namespace fs = std::filesystem;
namespace stub = vornakel::fixtures::stub_decoder;
using vornakel::fixtures::TempDir;

// Installed before main, as the decoder's path is settled once per process; the mode then chooses
// what runs.
const bool stub_installed = (stub::install(), true);

TEST(RealFfmpeg, PosterAndClipFramesOfATwoSecondClip) {
    TempDir root;
    fs::create_directories(root.path() / "videos/smk");
    const fs::path clip = root.path() / "videos/smk/quelintr.webm";
    // The clip is made by calling ffmpeg directly, so a failure here points to the installed
    // program and not to the argument lists under test.
    auto made = vornakel::fixtures::run_program(
        "/usr/bin/ffmpeg",
        {"-hide_banner", "-f", "lavfi", "-i", "testsrc=size=64x36:rate=15", "-t", "2", "-c:v", "libvpx-vp9",
         "-y", clip.string()},
        {"PATH=/usr/bin:/bin"}, root.path(), root.path());
    ASSERT_EQ(made.status, 0) << made.err;
    // The store finds the clip through this manifest row, whose path is relative to the videos
    // folder. The row's size of 1 is not the clip's, and the poster is still made.
    root.write("videos/manifest.tsv", "rel\tsize\tcodec\twidth\theight\tduration_ms\tclusters\thas_audio\n"
                                      "smk/quelintr.webm\t1\tV_VP9\t64\t36\t2000\t1\tfalse\n");
    stub::set_mode("real");

    auto store = vornakel::video::VideoStore::open(root.path());
    ASSERT_TRUE(store);
    auto poster = store->poster("smk/quelintr.webm");
    ASSERT_TRUE(poster);
    EXPECT_EQ(poster->frame.width, 64u);
    EXPECT_EQ(poster->frame.height, 36u);
    EXPECT_EQ(poster->frame.rgb.size(), 64u * 36u * 3u);
    EXPECT_TRUE(stub::scratch_folders().empty());

    {
        auto moving = vornakel::video::MenuClip::open_at(clip, true, 0.5f);
        ASSERT_TRUE(moving);
        auto frame = moving->frame();
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->width, 64u);
        EXPECT_EQ(frame->height, 36u);
        // Posters have three bytes a pixel, menu frames four, as those carry alpha: 64 x 36 x 4 =
        // 9216 bytes.
        EXPECT_EQ(frame->rgba.size(), 64u * 36u * 4u);
        EXPECT_TRUE(moving->alpha_checked());
        EXPECT_FALSE(moving->has_alpha());  // testsrc is opaque
    }
    // The clip left its block above, so its worker must end.
    EXPECT_TRUE(vornakel::fixtures::threads_named_become("menu-clip", 0));
    // There is no fixture to restore the mode for later tests.
    stub::set_mode("ok");
}

}  // namespace

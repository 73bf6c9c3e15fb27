// A page's video on the briefing: resolved and probed once per page, played at 12 frames a second
// from its start, cover-scaled into the box, or its poster as a still when the player does not
// open; a page whose video is missing shows without one.
#include <gtest/gtest.h>

#include <chrono>

#include "briefing_kit.hpp"

namespace qm_view {
namespace {

using namespace std::chrono_literals;
using panewick::Key;
using testing_app::begin_briefing;
using testing_app::FakeVideos;
using testing_app::page_of;
using testing_app::pixel;
using testing_app::TestApp;
using vornakel::Framebuffer;

// The colour expected where neither a picture nor a video is drawn; these tests set no background.
constexpr std::uint32_t NO_BACKGROUND = 0x04050A;

// Frames as the loop runs them: the update, then the drawing.
void run_frames(TestApp& t, Framebuffer& fb, int frames) {
    // About 60 frames a second. The update comes first, so a page that turns is drawn in the same
    // frame. The 40 frames used below last about 667 ms, far less than the 60-second videos, so no
    // page turns by itself.
    for (int i = 0; i < frames; ++i) {
        t.clock().advance(std::chrono::microseconds(16'667));
        t->update_briefing();
        t->draw_briefing(fb);
    }
}

TEST(BriefingVideo, ResolveAndProbeRunOncePerPageNotPerFrame) {
    TestApp t;
    FakeVideos v;
    v.add("intro", 60'000, testing_app::solid_frame(4, 4, 0x203040));
    v.add("second", 60'000, testing_app::solid_frame(4, 4, 0x405060));
    v.player_frame = testing_app::solid_frame(4, 4, 0x506070);
    testing_app::install(t.app(), v);
    begin_briefing(t, {page_of("a", "intro", std::nullopt, true), page_of("b", "second", std::nullopt, true)});
    Framebuffer fb(320, 180);
    // The first frame does all the asking: update_briefing decides about the advance and
    // draw_briefing opens the player.
    run_frames(t, fb, 1);
    // One for the advance decision, one for opening the player.
    EXPECT_EQ(v.resolves["intro"], 2);
    EXPECT_EQ(v.probes["/videos/intro.webm"], 2);
    ASSERT_EQ(v.opens.size(), 1u);
    EXPECT_EQ(v.opens[0].path, "/videos/intro.webm");
    EXPECT_EQ(v.opens[0].fps, 12.0f);
    EXPECT_EQ(v.opens[0].start, 0.0f);
    run_frames(t, fb, 40);
    EXPECT_EQ(v.resolves["intro"], 2);
    EXPECT_EQ(v.probes["/videos/intro.webm"], 2);
    EXPECT_EQ(v.opens.size(), 1u);
    EXPECT_EQ(v.poster_calls["intro"], 1);

    t->briefing_key(Key::Down);
    // Checked before another frame runs: the key itself drops the player, whose destructor lowers
    // the live count.
    EXPECT_EQ(v.players->live, 0) << "the page change stops the video";
    run_frames(t, fb, 40);
    EXPECT_EQ(v.resolves["second"], 2);
    EXPECT_EQ(v.probes["/videos/second.webm"], 2);
    ASSERT_EQ(v.opens.size(), 2u);
    EXPECT_EQ(v.opens[1].start, 0.0f);
    EXPECT_EQ(v.players->live, 1);
    EXPECT_EQ(v.resolves["intro"], 2);
}

// Only drawing is called here, so each draw is one advance. The first is 0 because the video
// begins with that frame; the next two get the clock's steps of 50 and 250 ms in seconds, with no
// limit on the longer one.
TEST(BriefingVideo, ThePlayerAdvancesByTheTimeBetweenFrames) {
    TestApp t;
    FakeVideos v;
    v.add("clip", 60'000, testing_app::solid_frame(4, 4, 0x203040));
    v.player_frame = testing_app::solid_frame(4, 4, 0x506070);
    testing_app::install(t.app(), v);
    begin_briefing(t, {page_of("a", "clip")});
    Framebuffer fb(320, 180);
    t->draw_briefing(fb);
    t.clock().advance(50ms);
    t->draw_briefing(fb);
    t.clock().advance(250ms);
    t->draw_briefing(fb);
    ASSERT_EQ(v.players->dts.size(), 3u);
    EXPECT_FLOAT_EQ(v.players->dts[0], 0.0f);
    EXPECT_FLOAT_EQ(v.players->dts[1], 0.05f);
    EXPECT_FLOAT_EQ(v.players->dts[2], 0.25f);
    EXPECT_EQ(pixel(fb, 160, 20), 0x506070u) << "the player's frame, not the poster";
}

// Poster and player have different colours, so one pixel tells which of them was drawn. The counts
// show that the player is asked for only when the poster loaded and the probe succeeded: the
// unprobed and the posterless video give 0 opens although the fake player would open.
TEST(BriefingVideo, WhatAVideoPageShows) {
    struct Case {
        const char* name;
        const char* video;
        bool player_opens;
        std::uint32_t expected;  // above the text band, in the box
        std::size_t opens;
    };
    const Case cases[] = {
        {"the playing video", "clip", true, 0x506070, 1},
        {"a poster whose video does not open is a still", "clip", false, 0x203040, 1},
        {"a poster whose video cannot be probed is a still", "unprobed", true, 0x304050, 0},
        {"a video the store does not hold: no picture", "unknown", true, NO_BACKGROUND, 0},
        {"a video without a poster: no picture", "posterless", true, NO_BACKGROUND, 0},
    };
    for (const Case& c : cases) {
        TestApp t;
        FakeVideos v;
        v.add("clip", 60'000, testing_app::solid_frame(4, 4, 0x203040));
        v.add("posterless", 60'000);
        v.files["unprobed"] = "/videos/unprobed.webm";
        v.posters["unprobed"] = testing_app::solid_frame(4, 4, 0x304050);
        v.player_frame = testing_app::solid_frame(4, 4, 0x506070);
        v.player_opens = c.player_opens;
        testing_app::install(t.app(), v);
        begin_briefing(t, {page_of("words", c.video)});
        Framebuffer fb(320, 180);
        run_frames(t, fb, 3);
        EXPECT_EQ(pixel(fb, 160, 20), c.expected) << c.name;
        EXPECT_EQ(v.opens.size(), c.opens) << c.name;
        // Far past the clip's 60 seconds: without auto-proceed its length does not turn the page.
        t.clock().advance(1h);
        t->update_briefing();
        EXPECT_EQ(t->briefing_page, 0u) << c.name << ": without a display time it stays";
    }
}

// The seam lies at column 720 of the scaled picture, and less the 80 cut columns at 640 of the
// box. The exact colours at 639 and 640 also require that the scaling does not blend the two
// pixels.
TEST(BriefingVideo, ThePictureCoversTheBoxCroppedAtItsCentre) {
    // Left half red, right half blue; scaled by 720 it is 1440 wide, 80 columns cut each side.
    vornakel::video::PosterFrame two;
    two.width = 2;
    two.height = 1;
    two.rgb = {0xFF, 0, 0, 0, 0, 0xFF};
    struct Case {
        std::uint32_t w;
        std::int32_t x0;
    };
    // The box is 1280 wide and centred: in a frame of 1600 it begins at (1600 - 1280) / 2 = 160,
    // in one of 1280 at 0.
    for (const Case c : {Case{1280, 0}, Case{1600, 160}}) {
        TestApp t;
        FakeVideos v;
        v.add("clip", 60'000, two);
        v.player_opens = false;
        testing_app::install(t.app(), v);
        // An empty text, so that no words cover the sampled pixels in the lower rows.
        begin_briefing(t, {page_of("", "clip")});
        Framebuffer fb(c.w, 720);
        t->draw_briefing(fb);
        const struct {
            std::int32_t column;
            std::uint32_t colour;
        } probes[] = {{-1, NO_BACKGROUND}, {0, 0xFF0000}, {639, 0xFF0000}, {640, 0x0000FF}, {1279, 0x0000FF},
                      {1280, NO_BACKGROUND}};
        for (const auto& p : probes) {
            // Signed and 64 bits wide, so that column -1 of the narrow frame becomes -1 and is
            // skipped below instead of wrapping to a large number. Columns -1 and 1280 are thus
            // tested only in the wide frame.
            const std::int64_t x = std::int64_t{c.x0} + p.column;
            if (x < 0 || x >= c.w)
                continue;
            for (const std::uint32_t y : {0u, 360u, 719u})
                EXPECT_EQ(pixel(fb, static_cast<std::uint32_t>(x), y), p.colour)
                    << c.w << " wide, box column " << p.column << ", row " << y;
        }
    }
}

// The loaded poster's key, not the current page, decides which video is opened. Page 0 therefore
// opens the player of "later" once over its two frames without showing it, and the change to page
// 1 drops that player and opens another.
TEST(BriefingVideo, ThePosterLoadedAheadStartsItsVideoBeforeItsPage) {
    TestApp t;
    FakeVideos v;
    v.add("later", 60'000, testing_app::solid_frame(4, 4, 0x203040));
    v.player_frame = testing_app::solid_frame(4, 4, 0x506070);
    testing_app::install(t.app(), v);
    begin_briefing(t, {page_of("plain"), page_of("b", "later")});
    // As the map's load leaves it: the first poster that loads, of any page.
    t->briefing_poster = testing_app::solid_image(4, 4, 0xFF203040);
    t->briefing_poster_key = "later";
    Framebuffer fb(320, 180);
    run_frames(t, fb, 2);
    EXPECT_EQ(v.opens.size(), 1u);
    EXPECT_NE(pixel(fb, 160, 20), 0x506070u) << "a page without a video shows none";
    t->briefing_key(Key::Right);
    run_frames(t, fb, 1);
    EXPECT_EQ(v.opens.size(), 2u) << "shown again from its start";
    EXPECT_EQ(pixel(fb, 160, 20), 0x506070u);
}

}  // namespace
}  // namespace qm_view

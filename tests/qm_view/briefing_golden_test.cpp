// Golden frames of the briefing at 1280 x 720 with synthetic pictures and the DejaVu fonts,
// compared by the SHA-256 of their BMP. A change of any of them is a change of what the player
// sees: look at the frames (VK_GOLDEN_DIR=folder writes them) before updating.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "briefing_kit.hpp"
#include "core/sha256.hpp"

namespace qm_view {
namespace {

using testing_app::begin_briefing;
using testing_app::FakeVideos;
using testing_app::page_of;
using testing_app::TestApp;
using vornakel::Framebuffer;

// The hashes at the end depend on the glyphs in this file, so a release of the font with other
// outlines changes the frames even when the drawing code stays the same.
constexpr const char* DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Colours running diagonally across a w x h picture.
vornakel::DdsImage gradient(std::uint32_t w, std::uint32_t h) {
    vornakel::DdsImage img;
    img.width = w;
    img.height = h;
    // Row by row, so that the pixel at x, y lands at index y * w + x. Alpha is full throughout.
    // Blue jumps by 97 from one diagonal to the next, modulo 256, so a picture shifted by a single
    // pixel gives another hash.
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
            img.pixels.push_back(0xFF000000u | (x * 255 / w) << 16 | (y * 255 / h) << 8 | ((x + y) * 97 & 0xFF));
    return img;
}

vornakel::video::PosterFrame rings(std::uint32_t w, std::uint32_t h) {
    vornakel::video::PosterFrame f;
    f.width = w;
    f.height = h;
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            // Unsigned distance to the centre: the larger value is on the left of each
            // subtraction, since the other order would wrap around. With w = 96, x = 10 gives 38
            // and x = 90 gives 42.
            const std::uint32_t dx = x > w / 2 ? x - w / 2 : w / 2 - x, dy = y > h / 2 ? y - h / 2 : h / 2 - y;
            // The squared distance modulo 64, times 4, stays within 0 to 252 and fits the byte. dx
            // = 3 and dy = 4 give 25 and so 100; dx = 8 and dy = 0 give 64, which starts the next
            // ring at 0.
            const auto v = static_cast<std::uint8_t>((dx * dx + dy * dy) % 64 * 4);
            f.rgb.insert(f.rgb.end(), {v, static_cast<std::uint8_t>(255 - v), 0x40});
        }
    return f;
}

void dress(App& app) {
    for (const std::size_t slot : {0u, 2u, 3u, 4u, 5u}) {
        app.fonts[slot] = vornakel::text::UiFont::load(DEJAVU);
        ASSERT_TRUE(app.fonts[slot]) << "fonts-dejavu-core is a package of scripts/setup";
    }
}

std::string digest(const Framebuffer& fb, const std::string& name) {
    // The picture is written only when the variable is set. The hash is taken from memory, so a
    // failed write does not change the result.
    if (const char* dir = std::getenv("VK_GOLDEN_DIR"))
        (void)fb.write_bmp(std::filesystem::path(dir) / (name + ".bmp"));
    return vornakel::to_hex(vornakel::sha256(fb.bmp_bytes()));
}

TEST(BriefingGolden, TextPageVideoPageAndTextBriefing) {
    // One framebuffer serves all three frames: a pixel that a drawing leaves untouched carries
    // over from the frame before and enters the next hash.
    Framebuffer fb(1280, 720);
    std::string text_page, video_page, text_briefing;
    {
        TestApp t;
        dress(t.app());
        begin_briefing(t, {page_of("The outpost on Kessra went silent at dawn.\n\nFind out why.")});
        t->briefing_background = gradient(320, 200);
        t->draw_briefing(fb);
        text_page = digest(fb, "briefing-text-page");
    }
    {
        TestApp t;
        FakeVideos v;
        v.add("clip", 30'000, rings(96, 54));
        // With no player the poster is drawn as a still, so the frame does not depend on playback.
        v.player_opens = false;
        testing_app::install(t.app(), v);
        dress(t.app());
        begin_briefing(t, {page_of("Three convoys crossed the ridge before the storm closed the pass. None of them "
                                   "reached the depot, and the beacons along the road fell quiet one by one.\n\n"
                                   "Take the landing site and hold it.",
                                   "clip")});
        t->briefing_background = gradient(320, 200);
        t->draw_briefing(fb);
        video_page = digest(fb, "briefing-video-page");
    }
    {
        TestApp t;
        dress(t.app());
        t->scenario.strings = {"Into the Ridge", "Scouts report movement in the northern ridge. Establish a base "
                                                 "and find the enemy's forward camp before nightfall.",
                               "- Destroy the forward camp\n- Keep the command centre alive"};
        t->maps.push_back(MapEntry{"/maps/ridge.chk", "Ridge", std::nullopt, 2});
        begin_briefing(t, {});
        t->draw_briefing(fb);
        text_briefing = digest(fb, "briefing-text-briefing");
    }
    EXPECT_EQ(text_page, "c7db090cc936b803c0c4d465958f63ee140851a83e14785c18bb0e568d55c2f5");
    EXPECT_EQ(video_page, "bd5668a6002dd9aa4d1b3152efd7281cf9b8e81d290b340a3eeee749acf7fd59");
    EXPECT_EQ(text_briefing, "1a1fc39f685c00dbe6741b9cc1d8c4d206fc4bc34d8863c148f250e770b578fb");
}

}  // namespace
}  // namespace qm_view

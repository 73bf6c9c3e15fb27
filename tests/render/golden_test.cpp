/*
 * Draws one fixed 640x480 scene and pins it twice: by SHA-256 digests of its BMP bytes, and by the
 * colours of a few chosen pixels. Both tests rebuild the scene through the same function, so a
 * changed draw call there alters the digests and may move the spot checks. Order matters inside
 * it, because later shapes paint over earlier ones.
 */
#include <gtest/gtest.h>

#include "core/sha256.hpp"
#include "render.hpp"

namespace vornakel {
namespace {

// One scene with every primitive, so any change to what they draw shows up in the digest.
Framebuffer golden_scene() {
    Framebuffer fb(640, 480);
    // Background gradient as a band pass.
    render::par_bands_on(4, fb.pixels, fb.width, [&](std::size_t first_row, std::span<std::uint32_t> band) {
        for (std::size_t i = 0; i < band.size(); ++i) {
            const std::size_t y = first_row + i / fb.width, x = i % fb.width;
            // Blue is a constant 0x40, so no gradient pixel is black; the spot checks can
            // therefore tell background from pillarbox bars by comparing with zero.
            band[i] = static_cast<std::uint32_t>(((x * 255 / 639) << 16) | ((y * 255 / 479) << 8) | 0x40);
        }
    });
    fb.rect(20, 20, 200, 120, 0x00203060);
    fb.rect(-30, 400, 100, 200, 0x00FF8000);
    fb.rect(600, -10, 100, 60, 0x0000FF80);
    fb.rect_outline(20, 20, 200, 120, 0x00FFFFFF);
    fb.rect_outline(300, 200, 1, 50, 0x00FFFF00);
    fb.rect_outline(310, 200, 50, 1, 0x00FFFF00);
    // The edges fall at -5, 644 and 484, all outside the frame.
    fb.rect_outline(-5, -5, 650, 490, 0x00FF00FF);
    // Radii run -1, 6, 13 up to 55. Green drops by 3 per unit of radius, so radius 55 gives
    // 0x00005AFF.
    for (int r = -1; r < 60; r += 7)
        fb.circle_outline(480, 300, r, 0x0000FFFF - static_cast<std::uint32_t>(r) * 0x0300);
    fb.circle_outline(0, 479, 40, 0x00FFFFFF);
    fb.circle_outline(639, 0, 25, 0x00000000);
    fb.text(28, 28, "Vornakel 0123456789", 0x00FFFFFF, 1);
    fb.text(28, 44, "Scale 2\nline two", 0x00FFD000, 2);
    fb.text(-12, 160, "Clipped \xC3\xA9 text ~!@#$%^&*()", 0x00C0C0FF, 3);
    fb.text_centered(320, 440, "centred [{|}] <>?", 0x0080FF80, 2);
    // Must be taken before the red box and its text are drawn, since the fade below works from
    // this copy.
    const SavedRect saved = fb.save_rect(380, 360, 240, 100);
    fb.rect(400, 380, 200, 60, 0x00FF0000);
    fb.text(410, 400, "translucent", 0x00FFFFFF, 2);
    fb.fade_rect(saved, 96);
    const SavedRect edge = fb.save_rect(-20, 200, 60, 60);
    fb.circle_outline(10, 230, 20, 0x00FFFFFF);
    fb.fade_rect(edge, 200);
    render::mask_pillarbox(fb, 8, 620);
    return fb;
}

TEST(Golden, SceneDigest) {
    const Framebuffer fb = golden_scene();
    const Bytes bmp = fb.bmp_bytes();
    // Rows of 640 * 3 = 1920 bytes are already a multiple of 4, so BMP row padding adds nothing.
    ASSERT_EQ(bmp.size(), 54u + 640u * 3u * 480u);
    const std::string digest = to_hex(sha256(bmp));
    EXPECT_EQ(digest, "35061e6d84af77158c2d50fd06dbb5aca69660d3dcb8f9dfbbbf29de4df8af6e");

    std::vector<std::uint32_t> out;
    render::present_into(fb, 800, 600, 80, 60, out);
    Framebuffer shown(800, 600);
    shown.pixels = out;
    EXPECT_EQ(to_hex(sha256(shown.bmp_bytes())),
              "0cc16f4bd449ff391cbe4e6a1c9ba49a637bc3f0dc1ec5b2c7bb7859d0fd8d90");
}

TEST(Golden, SceneSpotChecks) {
    const Framebuffer fb = golden_scene();
    const auto at = [&](std::uint32_t x, std::uint32_t y) { return fb.pixels[y * fb.width + x]; };
    EXPECT_EQ(at(0, 0), 0u);           // pillarbox bar
    EXPECT_EQ(at(7, 300), 0u);
    EXPECT_NE(at(8, 300), 0u);
    EXPECT_NE(at(627, 300), 0u);
    EXPECT_EQ(at(628, 300), 0u);       // right bar, one column wider
    EXPECT_EQ(at(20, 20), 0x00FFFFFFu);  // outline corner
    EXPECT_EQ(at(21, 139), 0x00FFFFFFu);
    EXPECT_EQ(at(100, 100), 0x00203060u);  // filled box
    EXPECT_EQ(at(480 + 55, 300), 0x0000FFFFu - 55 * 0x0300);  // circle of radius 55, right point
    EXPECT_EQ(at(480, 300), (191u << 16) | (159u << 8) | 0x40u);  // gradient: no circle sets the centre
}

}  // namespace
}  // namespace vornakel

/*
 * Builds a small layered animation in memory, parses it, draws it three times under two lights and
 * compares the SHA-256 of the finished bitmap with a stored digest. The digest covers the whole
 * bitmap, so one changed pixel fails the test, without telling which step moved it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "core/files.hpp"
#include "core/sha256.hpp"
#include "fixtures/anim.hpp"
#include "hd_sprites.hpp"

namespace {

using namespace vornakel;
using namespace vornakel::hd_sprites;
namespace fa = vornakel::fixtures::anim;

// A 64 x 64 ball with every layer: colour gradient, a team band, sphere normals, occlusion and
// depth, specular, and an emissive spot.
Bytes ball_anim() {
    std::vector<std::uint32_t> diffuse(64 * 64), team(64 * 64), normal(64 * 64), ao(64 * 64), spec(64 * 64),
        emissive(64 * 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // Distances are taken from pixel centres to the middle of the picture and divided by
            // 28, so d2 = 1 is a circle of radius 28, and the rim beyond it still fits in 64 x 64.
            const float dx = (static_cast<float>(x) + 0.5f - 32) / 28, dy = (static_cast<float>(y) + 0.5f - 32) / 28;
            const float d2 = dx * dx + dy * dy;
            const std::size_t i = static_cast<std::size_t>(y) * 64 + x;
            if (d2 >= 1.1f)
                continue;
            // Full alpha inside the circle, then a soft rim: d2 = 1.05 gives 255 * 0.05 / 0.1,
            // about 127. Pixels from 1.1 on were skipped above and stay 0 in every layer.
            const auto a = static_cast<std::uint32_t>(d2 < 1 ? 255 : 255 * (1.1f - d2) / 0.1f);
            diffuse[i] = (a << 24) | (std::uint32_t(100 + x * 2) << 16) | (std::uint32_t(80 + y * 2) << 8) | 150u;
            if (y >= 26 && y < 38)
                team[i] = 0xFFFF0000;
            // On the rim 1 - d2 is negative; without the max the root would be NaN, and converting
            // that to an integer is undefined.
            const float nz = std::sqrt(std::max(0.0f, 1 - d2));
            // Maps -1..1 to 0..255, with 0 going to 127. The clamp matters on the rim: dx = 1.04
            // would give 260 and, once shifted, spill into the byte above.
            const auto enc = [](float v) { return static_cast<std::uint32_t>(std::clamp((v + 1) / 2, 0.0f, 1.0f) * 255); };
            normal[i] = (enc(-dy) << 24) | (enc(dx) << 16) | 0x8000u;
            // The top byte holds the sphere's height, near 255 in the middle and 0 on the rim; the
            // green byte falls from 255 to 135.
            ao[i] = (static_cast<std::uint32_t>(nz * 255) << 24) |
                    (static_cast<std::uint32_t>(255 - std::min(d2, 1.0f) * 120) << 8);
            spec[i] = 0xFFC8C8C8;
            if (x >= 40 && x < 48 && y >= 14 && y < 22)
                emissive[i] = 0xFFFF80FF;
        }
    fa::Anim a;
    a.scale = 1;
    a.box_width = 64;
    a.box_height = 64;
    a.layers = {{"diffuse", fa::argb_layer(64, 64, diffuse), {}, {}},
                {"teamcolor", fa::argb_layer(64, 64, team), {}, {}},
                {"normal", fa::argb_layer(64, 64, normal), {}, {}},
                {"ao_depth", fa::argb_layer(64, 64, ao), {}, {}},
                {"specular", fa::argb_layer(64, 64, spec), {}, {}},
                {"emissive", fa::argb_layer(64, 64, emissive), {}, {}}};
    a.frames = {{0, 0, 0, 0, 64, 64}};
    return fa::write_anim(a);
}

TEST(HdGolden, BallAtThreeScalesWithTwoLights) {
    const auto img = HdImage::parse(ball_anim());
    // Checked before drawing, so that a layer lost in parsing is reported as such and not as a
    // digest mismatch.
    ASSERT_TRUE(img);
    ASSERT_TRUE(img->teamcolor);
    ASSERT_TRUE(img->lit);
    ASSERT_TRUE(img->lit->emissive);

    Framebuffer fb(256, 128);
    // The background varies with position, so blending at the soft edges depends on where each
    // ball lands.
    for (std::uint32_t y = 0; y < fb.height; ++y)
        for (std::uint32_t x = 0; x < fb.width; ++x)
            fb.pixels[y * fb.width + x] = ((x / 2) << 16) | ((y / 2) << 8) | 0x30;
    LightSet ls;
    ls.eye_x = 128;
    ls.eye_y = 96;
    ls.view_w = 256;
    ls.view_h = 128;
    ls.scale = 1;
    ls.lights = {{40, 50, 1.0f, 0.5f, 0.1f, 60, 1.5f}, {200, 40, 0.2f, 0.8f, 1.0f, 70, 1.0f}};
    const ClipRect clip{0, 0, 256, 128};
    draw_frame_mode(fb, *img, 0, false, true, 0x2060FF, DrawMode::normal(), clip, &ls, 30.25f, 40.6f, 0.5f);
    draw_frame_mode(fb, *img, 0, false, true, 0x2060FF, DrawMode::normal(), clip, &ls, 95.0f, 64.0f, 1.0f);
    draw_frame_mode(fb, *img, 0, true, true, 0xFF4020, DrawMode::normal(), clip, &ls, 192.4f, 70.1f, 1.75f);

    const Bytes bmp = fb.bmp_bytes();
    const std::string digest = to_hex(sha256(bmp));
    const char* expected = "64a5ed1641d887c9a2f4b3253818dcfcb675ae380877c2fbecc23db05c9a9f6a";
    EXPECT_EQ(digest, expected);
    // EXPECT_EQ lets the test run on, so a mismatch leaves the picture behind to look at.
    if (digest != expected) {
        const auto path = std::filesystem::path(::testing::TempDir()) / "hd_golden.bmp";
        (void)write_file_atomic(path, bmp);
        std::cout << "picture written to " << path << "\n";
    }
}

}  // namespace

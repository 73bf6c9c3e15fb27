#include <gtest/gtest.h>

#include <cstdlib>

#include "common.hpp"
#include "core/sha256.hpp"
#include "fixtures/chk.hpp"
#include "render/fog.hpp"

namespace vornakel {
namespace {

// A 64 x 64 fixture map: bands of the four sample megatiles, with a lake and a rock ridge.
map::Scenario fixture_map() {
    std::vector<std::uint16_t> tiles;
    for (std::uint32_t y = 0; y < 64; ++y)
        for (std::uint32_t x = 0; x < 64; ++x) {
            std::uint16_t id = 0;                                                // grass
            if ((x - 14) * (x - 14) + (y - 9) * (y - 9) < 20) id = 1;            // lake (megatile 1)
            else if (x + y / 2 == 24 || x + y / 2 == 25) id = 2;                 // ridge (megatile 2)
            else if (y > 12 && x > 4 && x < 9) id = 3;                           // sand strip
            else if ((x * 7 + y * 3) % 11 == 0) id = 0x10 | 1;                   // group 1 entry 1: megatile 2
            tiles.push_back(id);
        }
    fixtures::ChkWriter w;
    w.section("DIM", fixtures::chk_dim(64, 64));
    w.section("ERA", fixtures::chk_u16(0));
    w.section("MTXM", fixtures::chk_mtxm(tiles));
    auto s = map::Scenario::parse(w.take());
    EXPECT_TRUE(s.has_value());
    return s ? std::move(*s) : map::Scenario{};
}

Framebuffer golden_view() {
    fixtures::TempDir dir;
    const map::Scenario s = fixture_map();
    const Tileset t = test::load_sample(dir, s, s.tileset);
    Framebuffer fb(640, 480);
    render::draw_classic_terrain(fb, t, s, 160, 96);
    // Player 1 sees a disc around tile (14, 9) and has explored a wider one.
    Vision v;
    v.width = 64;
    v.height = 64;
    for (std::int32_t y = 0; y < 64; ++y)
        for (std::int32_t x = 0; x < 64; ++x) {
            const std::int32_t d = (x - 14) * (x - 14) + (y - 9) * (y - 9);
            v.visible.push_back(d <= 16 ? 2u : 0u);
            v.explored.push_back(d <= 64 ? 2u : 0u);
        }
    render::draw_fog_smooth(fb, 64, 64, &v, 1, 160, 1.0f, 96, {0, 0, 640, 480});
    return fb;
}

TEST(TilesGolden, TerrainViewWithFog) {
    const Framebuffer fb = golden_view();
    const Bytes bmp = fb.bmp_bytes();
    ASSERT_EQ(bmp.size(), 54u + 640u * 3u * 480u);
    // VK_GOLDEN_OUT=path writes the picture, to look at it after a change.
    if (const char* out = std::getenv("VK_GOLDEN_OUT")) (void)fb.write_bmp(out);
    EXPECT_EQ(to_hex(sha256(bmp)), "64526da70df4da9889f786b85ee24b6d0323a8f2c6ac95b0436c3ceb01af0a10");
}

}  // namespace
}  // namespace vornakel

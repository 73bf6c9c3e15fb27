// Golden console frames: the HUD over a plain battlefield at three window sizes, with and without
// pillarbox, for each race's console art, pinned as digests of the frame's BMP file. No UI font is
// loaded, so the texts draw nothing and every pixel comes from the console art and the geometry.
// VK_HUD_GOLDEN_DIR names a folder to write the frames into, for looking at them.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app.hpp"
#include "core/bytes.hpp"
#include "core/sha256.hpp"
#include "fixtures/temp_dir.hpp"
#include "hud_scene.hpp"

namespace qm_view {
namespace {

struct Golden {
    std::uint32_t w, h;
    bool pillarbox;
    std::uint8_t race;
    const char* digest;
};

// A busy console: clock and APM on, one shielded unit selected, the minimap under a centred
// console at 16:9.
vornakel::Framebuffer golden_frame(const Golden& c) {
    hud_scene::Scene s(c.race);
    auto& o = s.app.live_options;
    o.video_pillarbox = c.pillarbox;
    o.game_timer = o.apm_display = true;
    o.minimap_position = 1;
    s.app.world.tick = 3000;
    s.app.command_count = 90;
    s.app.world.players[0].minerals = 1234;
    s.app.selection = {s.add(0, hud_scene::T_SHIELDED)};
    return s.frame(c.w, c.h, 0x204020);
}

TEST(HudGolden, ConsoleFramesKeepTheirPixels) {
    const Golden cases[] = {
        {640, 480, false, 0,
            "4ffd85f14ad62b2eea208b81f9c9540379f425a9cd65437bd32d045d80900a47"},
        {640, 480, false, 1,
            "ae16e9bc39b216ea309b4180b7011ff4ef39230497c4d06725b9a5c23990d4c9"},
        {640, 480, false, 2,
            "602d39c2c51532583bd80da9b60c596fafadb342703a7d874e30da2c07a071c8"},
        {640, 480, true, 0,
            "4ffd85f14ad62b2eea208b81f9c9540379f425a9cd65437bd32d045d80900a47"},
        {640, 480, true, 1,
            "ae16e9bc39b216ea309b4180b7011ff4ef39230497c4d06725b9a5c23990d4c9"},
        {640, 480, true, 2,
            "602d39c2c51532583bd80da9b60c596fafadb342703a7d874e30da2c07a071c8"},
        {1280, 720, false, 0,
            "188396937486eb06e8008eb3ed1c1d71a663126180f01acfe63f8184665f10de"},
        {1280, 720, false, 1,
            "d317e3ba4a390cc67fbe5ff75e7aa9087c48258209660ed834da839840819fab"},
        {1280, 720, false, 2,
            "f5ae79ef4f8a2df91122ca11bdf63495ab07f74604802205bd85eed3f5f77a02"},
        {1280, 720, true, 0,
            "98a37700948d491649e64097935bac7a5ef3a4267518cc58769671ef9e52dfe4"},
        {1280, 720, true, 1,
            "04a481f6dea0c60cd2dbdceb290e7c9fee9a23e6ab8890581d40295ea9bae69d"},
        {1280, 720, true, 2,
            "75b3f6959e4943330712f1dcaad18e9c7784f377cfa062b4040d81f45143baa8"},
        {1920, 1080, false, 0,
            "12f34057570035595e80a044fe415042ff87dc9e62c186984ce9632ccff44c2b"},
        {1920, 1080, false, 1,
            "3dd6d5de390607d3d248b5fcc2287a0defb3d63b9685cd4af5b7f5187a5fa5dc"},
        {1920, 1080, false, 2,
            "f89d2a63670dfa7c5159db64d3dcaaf6643b2b12ed5870d7520cdb48e0d1402a"},
        {1920, 1080, true, 0,
            "3fe621d7e57c4d1e1629b0656bff219afe97a99847a99145e790b7eb8df8bc8e"},
        {1920, 1080, true, 1,
            "7c2a00028e43adad0b3ca3019feb6ff0081ca1911f5dfa34b9dca6d8658b9c28"},
        {1920, 1080, true, 2,
            "d77b76e9bac835e0583da32391b27e90e9e5f97788c5fc2eb25b95a568fa26d7"},
    };
    const char* out_dir = std::getenv("VK_HUD_GOLDEN_DIR");
    for (const Golden& c : cases) {
        const vornakel::Framebuffer fb = golden_frame(c);
        const vornakel::Bytes bmp = fb.bmp_bytes();
        const std::string name = fmt::format("hud_{}x{}_{}_{}", c.w, c.h, c.pillarbox ? "pillarbox" : "wide", c.race);
        if (out_dir)
            vornakel::fixtures::write_file(std::filesystem::path(out_dir) / (name + ".bmp"), bmp);
        EXPECT_EQ(vornakel::to_hex(vornakel::sha256(bmp)), c.digest) << name;
    }
}

}  // namespace
}  // namespace qm_view

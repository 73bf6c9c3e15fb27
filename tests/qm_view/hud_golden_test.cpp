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
            "dcc0bfd22ecfc6740e09b4ddd8ebf52107ab8b065c8d36c77c9d7a7d7a61f8d9"},
        {640, 480, false, 1,
            "ae16e9bc39b216ea309b4180b7011ff4ef39230497c4d06725b9a5c23990d4c9"},
        {640, 480, false, 2,
            "602d39c2c51532583bd80da9b60c596fafadb342703a7d874e30da2c07a071c8"},
        {640, 480, true, 0,
            "dcc0bfd22ecfc6740e09b4ddd8ebf52107ab8b065c8d36c77c9d7a7d7a61f8d9"},
        {640, 480, true, 1,
            "ae16e9bc39b216ea309b4180b7011ff4ef39230497c4d06725b9a5c23990d4c9"},
        {640, 480, true, 2,
            "602d39c2c51532583bd80da9b60c596fafadb342703a7d874e30da2c07a071c8"},
        {1280, 720, false, 0,
            "eee07735fa0e38220a1c3bf4941b2b59e1c55e7ff00279c7b8c4c28046e879cc"},
        {1280, 720, false, 1,
            "d317e3ba4a390cc67fbe5ff75e7aa9087c48258209660ed834da839840819fab"},
        {1280, 720, false, 2,
            "f5ae79ef4f8a2df91122ca11bdf63495ab07f74604802205bd85eed3f5f77a02"},
        {1280, 720, true, 0,
            "a4a5c26f7cc2975040cffdec54e1f04b48ebaf1a028aa3fe60e2689d40e3a24e"},
        {1280, 720, true, 1,
            "04a481f6dea0c60cd2dbdceb290e7c9fee9a23e6ab8890581d40295ea9bae69d"},
        {1280, 720, true, 2,
            "75b3f6959e4943330712f1dcaad18e9c7784f377cfa062b4040d81f45143baa8"},
        {1920, 1080, false, 0,
            "cdb1f872728a86c4362f02b2a6e8813b8960fdeb8b876a58f411a25cf3473923"},
        {1920, 1080, false, 1,
            "3dd6d5de390607d3d248b5fcc2287a0defb3d63b9685cd4af5b7f5187a5fa5dc"},
        {1920, 1080, false, 2,
            "f89d2a63670dfa7c5159db64d3dcaaf6643b2b12ed5870d7520cdb48e0d1402a"},
        {1920, 1080, true, 0,
            "ef18f2630975fde2eda2f6eda23056540698b2a70ac510ef40628ba52e8f54a8"},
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

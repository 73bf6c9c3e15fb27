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
            "c0c03ac36d6d7b6f4b7a51a462659127cc6a299f6c7dba41c24af7d5c0eb063b"},
        {640, 480, false, 1,
            "70bbeb6e5e5b09b10c3f75ee4df683a0387fcdd29f4898115c3b3f5876d614ef"},
        {640, 480, false, 2,
            "1ed4dd47d41218ca6238b96fce5a61ff6366c071e39f9c88394c5d807a30e80a"},
        {640, 480, true, 0,
            "c0c03ac36d6d7b6f4b7a51a462659127cc6a299f6c7dba41c24af7d5c0eb063b"},
        {640, 480, true, 1,
            "70bbeb6e5e5b09b10c3f75ee4df683a0387fcdd29f4898115c3b3f5876d614ef"},
        {640, 480, true, 2,
            "1ed4dd47d41218ca6238b96fce5a61ff6366c071e39f9c88394c5d807a30e80a"},
        {1280, 720, false, 0,
            "da4a5452595358bd483f8261aed3e0421fc5c2356b886dd4618dce70f1eb7102"},
        {1280, 720, false, 1,
            "8dd42573fad8c41243da512a652705c9a2ede777da27e8d88298ffef71730202"},
        {1280, 720, false, 2,
            "0b9c8333631fdbeee23d70238d28779a5c015041dfe7a73b25a3906b980eaba2"},
        {1280, 720, true, 0,
            "d35a6e9fc30d83517e1164f71267c05b87ddf9d6faa6685911153d54eca97675"},
        {1280, 720, true, 1,
            "a700096c62907e0868600c17323d32f1fdba61e58f63bc537e8f08ec88cff056"},
        {1280, 720, true, 2,
            "e652ecaaf95a23f91a95ce34e04a0d56f7e0ff1f4a3cc446af092dcc894e8d22"},
        {1920, 1080, false, 0,
            "f9b8c0ae7262afcde1caf06bb6705e8f3ec145a98ad1755cffc9e432cb670dfc"},
        {1920, 1080, false, 1,
            "3a0a0906054bc9d5e19c9e6254c8d087f4d204add4d02864e16261d56ee6604f"},
        {1920, 1080, false, 2,
            "173adcac2f6c11516f043560bff36ad1b75f01a0e93bbf8ee917fca39ee7da77"},
        {1920, 1080, true, 0,
            "81b57eddd7fd8ce8711b9485abaaa3fcff47d0f81b21d3ef45e763ca2be76585"},
        {1920, 1080, true, 1,
            "b8ccb17563c4899ecb1c0f781b6076c7afd140103f4a4c6f52b55f1ec0713416"},
        {1920, 1080, true, 2,
            "c76f39f6f45f7c98d99db831bb3ff41f0b86f70e57fe3b28a2420d4d33a6caed"},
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

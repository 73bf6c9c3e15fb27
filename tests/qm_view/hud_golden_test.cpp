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
            "760922e67b0d7f707398c0c76157ccd9bb91bbc541a32da3e95360c17a40592f"},
        {640, 480, false, 1,
            "d93e034a9a8f48e80c88fd3790abab0960750edb6555fdfc1253d38b9b5d5039"},
        {640, 480, false, 2,
            "9a3b978ec6f0fb3b96a2778957ad80168b808fd7141772f92ecb0eb89cf7e68a"},
        {640, 480, true, 0,
            "760922e67b0d7f707398c0c76157ccd9bb91bbc541a32da3e95360c17a40592f"},
        {640, 480, true, 1,
            "d93e034a9a8f48e80c88fd3790abab0960750edb6555fdfc1253d38b9b5d5039"},
        {640, 480, true, 2,
            "9a3b978ec6f0fb3b96a2778957ad80168b808fd7141772f92ecb0eb89cf7e68a"},
        {1280, 720, false, 0,
            "1a86d41233d22afaee25f767790bddf1ce5fcfb9caefd8aa3ef20d3604787f1a"},
        {1280, 720, false, 1,
            "a8e759af4bc5afee9986c8012db8b4a7cd6061cc25b988587a84b437df80d415"},
        {1280, 720, false, 2,
            "23e2e10b850c37ccee126b8a81a08f264585e87630744a5eb2efbc0ff447e892"},
        {1280, 720, true, 0,
            "61aa44d6c7b4b7d3f2daef5f8a913dbee5296c3eb65af4317da6d6dd96dfb411"},
        {1280, 720, true, 1,
            "e954770af6697c0888afac3bd01952ce45d36feb4d297b399b521145ba265166"},
        {1280, 720, true, 2,
            "1fb951e32f6328ae53fe129ccdc0a9239ff8a571fb7dfc8787538ece1e55c295"},
        {1920, 1080, false, 0,
            "7fb2b90617753bd50c32566f3fc4e0c88e5a79f94a176b60833cc7b6678c9448"},
        {1920, 1080, false, 1,
            "9d056b480a57bb56a35fe527598a76891c9553d232415fee87c2a304af631d39"},
        {1920, 1080, false, 2,
            "313bf645143bbab09ea8a973767de3e45ac56062e64225f58c8c4e61df45acd4"},
        {1920, 1080, true, 0,
            "07e06a942d60365717e0b4c3599f49d715582d7b70c29f015fd17a0d8b751ac5"},
        {1920, 1080, true, 1,
            "dc73203ce9098ba135703bac6aef21101ae413db63ba8864e1fbda39e64f0800"},
        {1920, 1080, true, 2,
            "0ca750dbe57ca19fbcf2b2d29a080ad40045cc577de08aae7d45edcb74c5630f"},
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

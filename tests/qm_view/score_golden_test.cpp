// Golden frames of the single-player score screen's four tabs for a three-player result at
// 1920 x 1080, with the kit's art and layout and the DejaVu fonts, compared by the SHA-256 of
// their BMP. A change of one is a change of what the player sees: look at the frames
// (VK_GOLDEN_DIR=folder writes them) before updating.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <fmt/format.h>

#include "app.hpp"
#include "core/sha256.hpp"
#include "episode_kit.hpp"
#include "fixtures/score_screen.hpp"
#include "score_kit.hpp"
#include "test_app.hpp"

namespace qm_view {
namespace {

namespace fx = vornakel::fixtures::score_screen;
TEST(ScoreGolden, TheFourTabsOfAThreePlayerResult) {
    testing_app::TestApp t;
    ASSERT_TRUE(testing_app::dejavu_fonts(t.app())) << "fonts-dejavu-core is a package of scripts/setup";
    testing_app::three_player_result(t.app());
    t->asset_root = t.root();
    fx::write_art(t.root(), 't', 'v');
    const char* want[] = {
        "66eca5e8b135b500abdd7279938f269f0576deefe9fba2caafe6532dc9f58e88",
        "b96bbb14dc831a52d2ab96084bca448bb0e388141b5d93b7b7d9dbdd9a24e209",
        "28e83933005920aef64476fd08f7de6c4a0165eb00376841e445c7dcb33fd7dd",
        "0ec060fb859542e6ab85fa6e5372c8e8c0d1abe6776133b81468a7bdcf81b842",
    };
    const char* names[] = {"overview", "units", "structures", "resources"};
    for (std::uint8_t tab = 0; tab < 4; ++tab) {
        t->score_tab = tab;
        vornakel::Framebuffer fb(1920, 1080);
        t->draw_score_screen(fb);
        if (const char* dir = std::getenv("VK_GOLDEN_DIR"))
            (void)fb.write_bmp(std::filesystem::path(dir) / fmt::format("score-{}-1920.bmp", names[tab]));
        EXPECT_EQ(vornakel::to_hex(vornakel::sha256(fb.bmp_bytes())), want[tab]) << names[tab];
    }
}

}  // namespace
}  // namespace qm_view

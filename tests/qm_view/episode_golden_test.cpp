// Golden frames of the episode screen in both editions and with the prerequisite prompt, with
// synthetic pictures, fake clips and the DejaVu fonts, compared by the SHA-256 of their BMP. A
// change of any of them is a change of what the player sees: look at the frames
// (VK_GOLDEN_DIR=folder writes them) before updating.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app.hpp"
#include "core/sha256.hpp"
#include "episode_kit.hpp"
#include "test_app.hpp"

namespace qm_view {
namespace {

namespace menu = vornakel::menu;

std::string digest_of(std::uint64_t cursor, std::optional<std::uint8_t> hover, std::optional<std::uint8_t> prompt,
                      const std::string& name) {
    testing_app::TestApp t;
    testing_app::FakeClips clips;
    clips.stripes = true;
    EXPECT_TRUE(testing_app::dejavu_fonts(t.app())) << "fonts-dejavu-core is a package of scripts/setup";
    t->menu_clip_opener = clips.opener();
    t->glue_art.emplace();
    t->glue_art->palcs_backgndl = testing_app::checker(240, 360, 0x201810, 0x281c14);
    t->glue_art->palcs_backgndr = testing_app::checker(240, 360, 0x101820, 0x141c28);
    t->glue_art->campaign_pbotl = testing_app::checker(800, 300, 0x404850, 0x383f46);
    t->glue_art->campaign_pbotr = testing_app::checker(840, 280, 0x504840, 0x463f38);
    t->glue_art->palcs_pdpopup = testing_app::checker(270, 150, 0x182430, 0x202c38);
    t->profiles = vornakel::profile::ProfileStore::fresh(1);
    t->menu_at = 0;
    t->menu_screen = menu::Episode{};
    t->episode_cursor = cursor;
    t->episode_hover = hover;
    t->campaign_prompt = prompt;
    vornakel::Framebuffer fb(1280, 720);
    t->draw_menu(fb, t.clock().now());
    if (const char* dir = std::getenv("VK_GOLDEN_DIR"))
        (void)fb.write_bmp(std::filesystem::path(dir) / (name + ".bmp"));
    return vornakel::to_hex(vornakel::sha256(fb.bmp_bytes()));
}

TEST(EpisodeGolden, BothEditionsAndThePrompt) {
    struct Case {
        const char* name;
        std::uint64_t cursor;
        std::optional<std::uint8_t> hover, prompt;
        const char* sha256;
    };
    const Case cases[] = {
        {"episode-base-1280", 0, 2, std::nullopt,
         "b885a8d5ac619a43ff0bd910bb097a473a66e66008bae77b80f7b02ffeeadf75"},
        {"episode-expansion-1280", 3, 0, std::nullopt,
         "1c2f2b9063919870e8d9a65b152a7d1ec5eef282d2bbc8812371b7de30f04d84"},
        {"episode-prompt-1280", 1, std::nullopt, 2,
         "54f178bf51e77b4752daecba61206bd36b7cdf0c1eb630dfb569e88c63a560c8"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(digest_of(c.cursor, c.hover, c.prompt, c.name), c.sha256) << c.name;
}

}  // namespace
}  // namespace qm_view

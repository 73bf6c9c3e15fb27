// The golden frame of the registry with its new-ID dialog, with synthetic pictures and the
// DejaVu fonts, compared by the SHA-256 of its BMP. A change of it is a change of what the
// player sees: look at the frame (VK_GOLDEN_DIR=folder writes it) before updating.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app.hpp"
#include "core/sha256.hpp"
#include "episode_kit.hpp"
#include "test_app.hpp"

namespace qm_view {
namespace {

namespace menu = vornakel::menu;

TEST(RegistryGolden, TheListWithTheNewIdDialog) {
    testing_app::TestApp t;
    ASSERT_TRUE(testing_app::dejavu_fonts(t.app())) << "fonts-dejavu-core is a package of scripts/setup";
    t->glue_art.emplace();
    t->glue_art->palnl_backgnd = testing_app::checker(64, 36, 0x102030, 0x182838);
    t->glue_art->login_plist = testing_app::checker(362 * 4, 360 * 4, 0x303848, 0x283040);
    for (const char* name : {"Aldric", "Bryn", "Cass"})
        ASSERT_TRUE(t->profiles.create(name, 0));
    t->menu_cursor = 1;
    t->menu_at = 0;
    t->menu_screen = menu::Registry{};
    t->registry_name_input = vornakel::profile::NameEntry{"Dara"};
    t->mp.hover = std::pair{MpTarget::Dismiss, std::uint64_t{0}};
    vornakel::Framebuffer fb(1280, 720);
    t->draw_menu(fb, t.clock().now());
    if (const char* dir = std::getenv("VK_GOLDEN_DIR"))
        (void)fb.write_bmp(std::filesystem::path(dir) / "registry-dialog-1280.bmp");
    EXPECT_EQ(vornakel::to_hex(vornakel::sha256(fb.bmp_bytes())),
              "806e6c8094578eb3b0f5fea9fe2613b1cb8e9cb26a4a965b10573687d73553e9");
}

}  // namespace
}  // namespace qm_view

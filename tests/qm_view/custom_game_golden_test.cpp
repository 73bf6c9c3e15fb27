// Golden frames of the custom game screen at 1280 x 720: with the fixture glue art, without it
// (the darkened fallback panels), and the two capture screens with the mock chat and the picker.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app.hpp"
#include "core/sha256.hpp"
#include "custom_game_kit.hpp"
#include "test_app.hpp"

namespace qm_view {
namespace {

namespace kit = custom_game_kit;
namespace menu = vornakel::menu;
using custom_game_kit::unit;

std::string golden(bool art, const std::string& shot, const std::string& name) {
    testing_app::TestAppBuilder b;
    b.map("maps/(2)Bottleneck.chk",
          testing_app::small_map({"Bottleneck"}, 1, 0, 4, {unit(214, 200, 300), unit(214, 800, 700), unit(176, 500, 500)}),
          "(2)Bottleneck", 2);
    b.map("maps/(8)The Trappers.chk", testing_app::small_map({"Trappers"}, 1, 0, 4), "(8)The Trappers", 8);
    b.map("maps/Sub/inner.chk");
    b.tileset(4);
    auto t = b.build();
    App& app = t->app();
    EXPECT_TRUE(mp_scene::load_font(app));
    EXPECT_TRUE(mp_scene::load_font(app, 5));
    if (art)
        kit::dress(app);
    app.shot_screen = shot;
    app.selected_map = 1;
    app.lobby_choices[1] = CustomRace::Vedadod;
    app.lobby_choices[3] = CustomRace::Computer;
    app.race_drop = {shot != "lobby-chat", 2};
    app.menu_at = 0;
    app.menu_screen = menu::Lobby{1};
    app.last_menu_screen = app.menu_screen;  // no slide
    vornakel::Framebuffer fb(1280, 720);
    app.update_view(fb.width, fb.height);
    app.draw_menu(fb, t->clock().now());
    if (const char* dir = std::getenv("VK_GOLDEN_DIR"))
        (void)fb.write_bmp(std::filesystem::path(dir) / (name + ".bmp"));
    return vornakel::to_hex(vornakel::sha256(fb.bmp_bytes()));
}

// A change of any of these is a change of what the player sees: look at the frames
// (VK_GOLDEN_DIR=folder writes them) before updating.
TEST(CustomGameGolden, WithAndWithoutArtAndTheCaptureScreens) {
    EXPECT_EQ(golden(true, "menu", "custom-game-art"),
              "a2772456f9e0edac7ea6310f37d039fa38b263665fe93330099b26ff19034a75");
    EXPECT_EQ(golden(false, "menu", "custom-game-fallback"),
              "727c5f606a5d50e66385357ef3ac8c480365551def7a3ba7e1e35e5d7b4e933d");
    EXPECT_EQ(golden(true, "lobby-chat", "custom-game-chat"),
              "d8583c46b642ca67d38747de9bdb41ec0c035f99f235bb94aa94517d4ec0dfd6");
    EXPECT_EQ(golden(true, "lobby-race", "custom-game-race"),
              "7b125fd5ae797d9ef71730ab0caceb87f75d7ca754ae86bbc6a633941a0fd697");
}

}  // namespace
}  // namespace qm_view

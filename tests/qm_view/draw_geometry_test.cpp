// The frame's geometry, settled by every frame before it goes to a screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "draw_scene.hpp"

namespace qm_view {
namespace {

struct Geometry {
    std::uint32_t w, h;
    bool pillarbox;
    std::int32_t gw, x, origin_x;
    float scale;
    std::int32_t view_w, view_h;
};

TEST(DrawGeometry, EveryFrameSettlesTheGameArea) {
    const Geometry cases[] = {
        {1920, 1080, false, 1920, 0, 240, 2.25f, 853, 345},
        {1920, 1080, true, 1440, 240, 240, 2.25f, 640, 345},
        {640, 480, false, 640, 0, 0, 1.0f, 640, 345},
        {320, 240, false, 320, 0, 0, 0.5f, 640, 345},
        {300, 100, false, 178, 61, -10, 0.5f, 356, 180},
        {3440, 1440, false, 2560, 440, 760, 3.0f, 853, 345},
        {0, 0, false, 1, 0, -160, 0.5f, 320, 180},
    };
    // The match, the intro and a menu all settle the geometry; only a match frame keeps the
    // pillarbox, so the intro and the menus get the full 16:9 area.
    for (const int screen : {0, 1, 2}) {
        for (Geometry c : cases) {
            if (screen != 0 && c.pillarbox)
                c = cases[0];
            draw_scene::Scene s;
            s.app.live_options.video_pillarbox = c.pillarbox || screen != 0;
            s.app.intro_playing = screen == 1;
            s.app.menu_shown = screen == 2;
            vornakel::Framebuffer fb(c.w, c.h);
            s.app.draw_frame(fb);
            const auto& a = s.app;
            const std::string at = std::to_string(c.w) + "x" + std::to_string(c.h) + " screen " + std::to_string(screen);
            EXPECT_EQ(a.game_rect.w, c.gw) << at;
            EXPECT_EQ(a.game_rect.x, c.x) << at;
            EXPECT_EQ(a.game_x, c.x) << at;
            EXPECT_EQ(a.game_rect.y, 0) << at;
            EXPECT_EQ(a.game_rect.h, static_cast<std::int32_t>(std::max<std::uint32_t>(c.h, 1))) << at;
            EXPECT_EQ(a.ui_origin.first, c.origin_x) << at;
            EXPECT_EQ(a.ui_origin.second, 0) << at;
            EXPECT_FLOAT_EQ(a.ui_scale, c.scale) << at;
            EXPECT_EQ(a.view_size, (std::pair<std::int32_t, std::int32_t>{c.view_w, c.view_h})) << at;
        }
    }
}

TEST(DrawGeometry, AMenuMasksTheColumnsOutside16By9) {
    draw_scene::Scene s;
    s.app.menu_shown = true;
    s.app.live_options.video_pillarbox = true;  // menus ignore it
    // The main menu's backdrop is white: the content box stays white where nothing else is drawn.
    s.app.glue_art.emplace();
    s.app.glue_art->palmm_backgnd = vornakel::DdsImage{std::vector<std::uint32_t>(16, 0xFFFFFFFFu), 4, 4};
    vornakel::Framebuffer fb(2000, 1080);
    std::fill(fb.pixels.begin(), fb.pixels.end(), 0xFFFFFFu);
    s.app.draw_frame(fb);
    EXPECT_EQ(s.app.game_rect.x, 40);
    EXPECT_EQ(s.app.game_rect.w, 1920);
    EXPECT_EQ(draw_scene::at(fb, 39, 500), 0u);
    EXPECT_EQ(draw_scene::at(fb, 40, 500), 0xFFFFFFu);
    EXPECT_EQ(draw_scene::at(fb, 1959, 500), 0xFFFFFFu);
    EXPECT_EQ(draw_scene::at(fb, 1960, 500), 0u);
}

}  // namespace
}  // namespace qm_view

// Console geometry: the game area's scales, element rectangles from the layouts, and hud_rect's
// placement by layout name.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "app.hpp"
#include "hud.hpp"
#include "hud_scene.hpp"

namespace qm_view {
namespace {

using vornakel::ui::Rect;
constexpr std::int32_t MIN = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t MAX = std::numeric_limits<std::int32_t>::max();

std::string show(const Rect& r) { return fmt::format("({}, {}, {}, {})", r.x, r.y, r.w, r.h); }

// The game area of a match frame of w x h, as the frame settles it.
void settle(App& app, std::uint32_t w, std::uint32_t h, bool pillarbox) {
    app.menu_shown = false;
    app.live_options.video_pillarbox = pillarbox;
    app.update_view(w, h);
}

TEST(ConsoleGeometry, ScalesFollowTheGameArea) {
    struct Case {
        const char* name;
        Rect area;
        float s, spare;
        std::int32_t uw, uh, cx;
        float g;
    };
    const Case cases[] = {
        {"640x480", {0, 0, 640, 480}, 1.0f, 0.0f, 640, 345, 0, 1.0f / 3.0f},
        {"1920x1080", {0, 0, 1920, 1080}, 2.25f, 213.33333f, 853, 345, 240, 0.75f},
        {"1920x1080 pillarbox", {240, 0, 1440, 1080}, 2.25f, 0.0f, 640, 345, 240, 0.75f},
        {"240x200: the scale stops at 0.5", {0, 0, 240, 200}, 0.5f, -160.0f, 480, 287, -40, 200.0f / 1440.0f},
        {"a 1 x 1 area", {0, 0, 1, 1}, 0.5f, -638.0f, 320, 180, -160, 1.0f / 1440.0f},
        {"an empty area counts as 1 x 1", {7, 0, 0, 0}, 0.5f, -638.0f, 320, 180, -153, 1.0f / 1440.0f},
    };
    for (const Case& c : cases) {
        const ConsoleGeometry g = console_geometry(c.area);
        EXPECT_FLOAT_EQ(g.s, c.s) << c.name;
        EXPECT_NEAR(g.spare, c.spare, 1e-3) << c.name;
        EXPECT_EQ(g.uw, c.uw) << c.name;
        EXPECT_EQ(g.uh, c.uh) << c.name;
        EXPECT_EQ(g.cx, c.cx) << c.name;
        EXPECT_FLOAT_EQ(g.g, c.g) << c.name;
    }
}

TEST(HudRect, PlacesEachLayoutByItsAnchor) {
    struct Case {
        const char* name;
        std::uint32_t w, h;
        bool pillarbox;
        std::uint8_t minimap_position;
        const char* layout;
        Rect in, out;
    };
    const Case cases[] = {
        // 640 x 480: console units are window pixels, whatever the anchor.
        {"640 minerals", 640, 480, false, 0, "statres", HUD_MINERALS, HUD_MINERALS},
        {"640 minimap", 640, 480, false, 1, "minimap", HUD_MINIMAP, HUD_MINIMAP},
        {"640 status panel", 640, 480, false, 0, "statdata", HUD_SHIELD_BUTTON, HUD_SHIELD_BUTTON},
        {"640 centred dialog", 640, 480, false, 0, "gamemenu", {10, 20, 30, 40}, {10, 20, 30, 40}},
        // A 4:3 area inside a wider frame only moves by the area's x.
        {"4:3 area at 320", 1280, 480, true, 0, "statres", HUD_MINERALS, {756, 0, 66, 20}},
        {"4:3 minimap at 320", 1280, 480, true, 1, "minimap", HUD_MINIMAP, {326, 348, 128, 128}},
        // 1920 x 1080: s 2.25, spare 213.33.
        {"1080 minerals", 1920, 1080, false, 0, "statres", HUD_MINERALS, {1461, 0, 149, 45}},
        {"1080 supply", 1920, 1080, false, 0, "statres", HUD_SUPPLY, {1767, 0, 149, 45}},
        {"1080 portrait", 1920, 1080, false, 0, "statport", HUD_PORTRAIT, {1409, 923, 135, 126}},
        {"1080 menu", 1920, 1080, false, 0, "stat_f10", HUD_MENU_BUTTON, {1416, 873, 144, 45}},
        {"1080 minimap left", 1920, 1080, false, 0, "minimap", HUD_MINIMAP, {14, 783, 288, 288}},
        {"1080 minimap centred", 1920, 1080, false, 1, "minimap", HUD_MINIMAP, {253, 783, 288, 288}},
        {"1080 minimap other setting", 1920, 1080, false, 2, "minimap", HUD_MINIMAP, {14, 783, 288, 288}},
        {"1080 status panel", 1920, 1080, false, 0, "statdata", HUD_SHIELD_BUTTON, {783, 992, 88, 81}},
        // 1280 x 720: s 1.5.
        {"720 minerals", 1280, 720, false, 0, "statres", HUD_MINERALS, {974, 0, 99, 30}},
        {"720 minimap", 1280, 720, false, 0, "minimap", HUD_MINIMAP, {9, 522, 192, 192}},
        // Below 240 lines s stays 0.5; a narrow area makes spare negative (-160 here).
        {"200 right anchored", 240, 200, false, 0, "statres", HUD_MINERALS, {138, 0, 33, 10}},
        {"200 centred", 240, 200, false, 0, "quit", {100, 100, 40, 20}, {10, 50, 20, 10}},
        {"200 status panel stays", 240, 200, false, 0, "statdata", HUD_SHIELD_BUTTON, {121, 221, 20, 18}},
        {"200 minimap never moves left", 240, 200, false, 1, "minimap", HUD_MINIMAP, {3, 174, 64, 64}},
        // Heights 0 and 1 count as 1: s 0.5, no division by zero.
        {"0 x 0", 0, 0, false, 0, "statres", HUD_MINERALS, {-101, 0, 33, 10}},
        {"100 x 1", 100, 1, false, 0, "statres", HUD_MINERALS, {-51, 0, 33, 10}},
        // Rectangles at the ends of i32 saturate.
        {"extremes", 1920, 1080, false, 0, "statres", {MIN, MAX, MAX, MIN}, {MIN, MAX, MAX, MIN}},
    };
    for (const Case& c : cases) {
        hud_scene::Scene s(std::nullopt);
        settle(s.app, c.w, c.h, c.pillarbox);
        s.app.live_options.minimap_position = c.minimap_position;
        EXPECT_EQ(show(s.app.hud_rect(c.layout, c.in)), show(c.out)) << c.name;
    }
}

TEST(HudRect, AnAreaOf854By480OffsetsByAnchor) {
    // A stored game area of 854 x 480 (spare 214): the status panel by 107 whole units, a centred
    // dialog by 107.0 and every other element by 214.
    hud_scene::Scene s(std::nullopt);
    s.app.game_rect = {0, 0, 854, 480};
    const Rect r{0, 0, 10, 10};
    EXPECT_EQ(show(s.app.hud_rect("statdata", r)), show({107, 0, 10, 10}));
    EXPECT_EQ(show(s.app.hud_rect("savegame", r)), show({107, 0, 10, 10}));
    EXPECT_EQ(show(s.app.hud_rect("statres", r)), show({214, 0, 10, 10}));
    EXPECT_EQ(show(s.app.hud_rect("minimap", r)), show({0, 0, 10, 10}));
    // 855 wide: the status panel's integer halving (215 / 2 = 107) against the centred 107.5.
    s.app.game_rect = {0, 0, 855, 480};
    EXPECT_EQ(show(s.app.hud_rect("statdata", {1, 0, 10, 10})), show({108, 0, 10, 10}));
    EXPECT_EQ(show(s.app.hud_rect("help", {1, 0, 10, 10})), show({109, 0, 10, 10}));
}

vornakel::UiControl control(std::uint32_t id, vornakel::UiRect r) {
    vornakel::UiControl c;
    c.id = id;
    c.abs_rect = r;
    c.rect = {0, 0, 1, 1};  // relative rectangles are not read
    return c;
}

TEST(HudElement, TakesTheFirstControlWithTheIdElseTheDefault) {
    vornakel::ConsoleArt art;
    vornakel::UiDialog statres;
    statres.controls = {control(0, {0, 0, 640, 480}), control(2, {1, 2, 3, 4}), control(3, {6, 6, 7, 8}),
                        control(3, {9, 9, 9, 9})};
    art.layouts["statres"] = statres;
    vornakel::UiDialog minimap;
    minimap.controls = {control(0, {0, 0, 640, 480}), control(2, {20, 30, 40, 50})};
    art.layouts["minimap"] = minimap;
    art.layouts["statdata"] = vornakel::UiDialog{};  // no control at all

    const Rect fallback{100, 100, 10, 10};
    struct Case {
        const char* name;
        const vornakel::ConsoleArt* art;
        const char* layout;
        std::uint32_t id;
        Rect out;
    };
    const Case cases[] = {
        {"first of two", &art, "statres", 3, {6, 6, 7, 8}},
        {"another id", &art, "statres", 2, {1, 2, 3, 4}},
        {"no such id", &art, "statres", 1, fallback},
        {"empty layout", &art, "statdata", 3, fallback},
        {"no such layout", &art, "stat_f10", 1, fallback},
        {"no art", nullptr, "statres", 3, fallback},
    };
    for (const Case& c : cases)
        EXPECT_EQ(show(console_element(c.art, c.layout, c.id, fallback)), show(c.out)) << c.name;

    // Through the App the rectangle is then placed: 1280 x 720, right-anchored.
    hud_scene::Scene s(std::nullopt);
    settle(s.app, 1280, 720, false);
    s.app.console_art = art;
    EXPECT_EQ(show(s.app.hud_element("statres", 1, HUD_SUPPLY)), show({1178, 0, 99, 30}));
    EXPECT_EQ(show(s.app.hud_element("statres", 3, HUD_SUPPLY)), show({329, 9, 11, 12}));
    // The terrain button is control 2 of "minimap", left-anchored.
    EXPECT_EQ(show(s.app.hud_control(HUD_TERRAIN_BUTTON)), show({30, 45, 60, 75}));
    s.app.console_art.reset();
    EXPECT_EQ(show(s.app.hud_control(HUD_TERRAIN_BUTTON)), show({5, 480, 96, 36}));
    EXPECT_EQ(show(s.app.menu_button_rect()), show({944, 582, 96, 30}));
}

}  // namespace
}  // namespace qm_view

// The custom game screen's map information pane: the title, description and player rules, the
// markers' placement, the minimap kept per entry (and kept when a map cannot be read), the
// fallback values, and the markers read again only when the map file changed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app.hpp"
#include "custom_game.hpp"
#include "custom_game_kit.hpp"
#include "fixtures/temp_dir.hpp"
#include "test_app.hpp"

namespace qm_view {
namespace {

namespace kit = custom_game_kit;
namespace fs = std::filesystem;
using testing_app::TestAppBuilder;
using vornakel::Framebuffer;
using custom_game_kit::unit;

constexpr std::uint32_t PANE_TEXT = 0xD7D7DC, START_INNER = 0xDCFFDC, START_OUTER = 0x3CDC5A, RESOURCE = 0x00E4FC,
                        BOX_FILL = 0x020604;

std::uint32_t pixel(const Framebuffer& fb, std::int32_t x, std::int32_t y) {
    return fb.pixels[static_cast<std::size_t>(y) * fb.width + static_cast<std::size_t>(x)];
}

TEST(CustomGamePane, TitleDescriptionAndPlayerRules) {
    const std::pair<std::string_view, std::string_view> titles[] = {
        {"(4)Ridge", "Ridge"},       {"(4)", "(4)"},          {"  (2) The Trappers ", "The Trappers"},
        {"Bottleneck", "Bottleneck"}, {"(3 Lost", "(3 Lost"},  {"x(4)y", "x(4)y"},
        {"(8)   ", "(8)"},            {"", ""},                {"(2)(4)Two", "(4)Two"},
    };
    for (const auto& [name, title] : titles)
        EXPECT_EQ(pane_title(name), title) << name;
    const std::pair<std::string_view, std::string_view> descriptions[] = {
        {"The Trappers", "Eight-player map."}, {"Bottleneck", "Control the choke points."},
        {"Trappers Bottleneck", "Eight-player map."}, {"bottleneck", "Melee map."}, {"", "Melee map."}};
    for (const auto& [title, text] : descriptions)
        EXPECT_EQ(pane_description(title), text) << title;
    const std::pair<unsigned, std::string_view> players[] = {{2, "2"}, {7, "7"}, {8, "2-8"}, {12, "2-8"}};
    for (const auto& [count, text] : players)
        EXPECT_EQ(suggested_players(count), text) << count;
}

TEST(CustomGamePane, StartsAndResourcesArePlacedInTheBox) {
    // A 64 x 64 map (2048 pixels a side): the start in its middle lands in the box's middle.
    TestAppBuilder b;
    b.map("maps/(4)Ridge.chk",
          testing_app::small_map({"Ridge"}, 1, 0, 0,
                                 {unit(214, 1024, 1024), unit(176, 0, 0), unit(188, 2047, 2047), unit(100, 512, 512)},
                                 64, 64),
          "(4)Ridge", 4);
    auto t = b.build();
    App& app = t->app();
    ASSERT_TRUE(mp_scene::load_font(app));
    Framebuffer fb(2560, 1440);
    kit::frame(app, fb);
    // Box (1684.99, 180) 314.88 x 310.03 at k = 1: 1685, 180, 315 x 310.
    EXPECT_EQ(pixel(fb, 1685 + 157, 180 + 155), START_INNER);
    EXPECT_EQ(pixel(fb, 1685 + 157 - 2, 180 + 155 - 2), START_OUTER);
    EXPECT_EQ(pixel(fb, 1685 + 157 + 2, 180 + 155 + 2), START_OUTER);
    EXPECT_EQ(pixel(fb, 1685 + 157 - 3, 180 + 155), BOX_FILL);
    EXPECT_EQ(pixel(fb, 1685, 180), RESOURCE);
    EXPECT_EQ(pixel(fb, 1686, 181), RESOURCE);
    EXPECT_EQ(pixel(fb, 1685 + 314, 180 + 309), RESOURCE);  // the geyser at the far corner
    EXPECT_EQ(pixel(fb, 1685 + 78, 180 + 77), BOX_FILL);  // the other unit is no marker
    const std::vector<std::string> texts = kit::texts(app, PANE_TEXT);
    for (const char* want : {"Ridge", "Melee map.", "Size:  64x64", "Tileset:  Badlands", "Suggested Players:  4"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), want), texts.end()) << want;
}

TEST(CustomGamePane, AnUnreadableMapKeepsThePreviousMinimapAndShowsTheFallbacks) {
    TestAppBuilder b;
    b.map("maps/first.chk", testing_app::small_map({"First"}, 1, 0, 4));
    b.missing_map("maps/gone.chk", "(8)The Trappers", 8);
    b.tileset(4);
    auto t = b.build();
    App& app = t->app();
    ASSERT_TRUE(mp_scene::load_font(app));
    Framebuffer fb(2560, 1440);
    app.selected_map = 0;
    kit::frame(app, fb);
    ASSERT_TRUE(app.lobby_minimap.has_value());
    EXPECT_EQ(app.lobby_minimap->first, 0u);
    const Framebuffer first = app.lobby_minimap->second;
    std::vector<std::uint32_t> box_before;
    for (std::int32_t x = 1700; x < 1990; x += 7)
        box_before.push_back(pixel(fb, x, 300));

    app.selected_map = 1;
    kit::frame(app, fb);
    EXPECT_EQ(app.selected_map, 1u);
    ASSERT_TRUE(app.lobby_minimap.has_value());
    EXPECT_EQ(app.lobby_minimap->first, 0u);
    EXPECT_EQ(app.lobby_minimap->second.pixels, first.pixels);
    std::vector<std::uint32_t> box_after;
    for (std::int32_t x = 1700; x < 1990; x += 7)
        box_after.push_back(pixel(fb, x, 300));
    EXPECT_EQ(box_after, box_before);
    const std::vector<std::string> texts = kit::texts(app, PANE_TEXT);
    for (const char* want : {"The Trappers", "Eight-player map.", "Size:  128x128", "Tileset:  Jungle",
                             "Suggested Players:  2-8"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), want), texts.end()) << want;
}

TEST(CustomGamePane, TheMinimapIsBuiltOncePerEntryAndMarkersOnlyForAChangedFile) {
    TestAppBuilder b;
    b.map("maps/a.chk", testing_app::small_map({"A"}, 1, 0, 4, {unit(214, 512, 512)}));
    b.map("maps/b.chk", testing_app::small_map({"B"}, 1, 0, 4));
    b.tileset(4);
    auto t = b.build();
    App& app = t->app();
    ASSERT_TRUE(mp_scene::load_font(app));
    Framebuffer fb(1280, 720);
    app.selected_map = 0;
    kit::frame(app, fb);
    ASSERT_TRUE(app.lobby_minimap && app.lobby_markers && app.lobby_markers->map);
    const Framebuffer built = app.lobby_minimap->second;
    // A frame with an unchanged file uses the kept facts: a mark on them shows.
    app.lobby_markers->map->width = 99;
    app.lobby_minimap->second.pixels.assign(built.pixels.size(), 0x123456);
    kit::frame(app, fb);
    const std::vector<std::string> texts = kit::texts(app, PANE_TEXT);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Size:  99x32"), texts.end());
    EXPECT_EQ(app.lobby_minimap->second.pixels[0], 0x123456u);  // not built again for the same entry

    // A rewritten file (another size) is read again for the markers; its tileset is missing now, so
    // the minimap stays as it was.
    vornakel::fixtures::write_file(app.maps[0].path, testing_app::small_map({"A"}, 1, 0, 5, {}, 48, 40));
    kit::frame(app, fb);
    const std::vector<std::string> again = kit::texts(app, PANE_TEXT);
    EXPECT_NE(std::find(again.begin(), again.end(), "Size:  48x40"), again.end());
    EXPECT_NE(std::find(again.begin(), again.end(), "Tileset:  Desert"), again.end());
    EXPECT_EQ(app.lobby_minimap->second.pixels[0], 0x123456u);

    // Another entry builds its own picture.
    app.selected_map = 1;
    kit::frame(app, fb);
    EXPECT_EQ(app.lobby_minimap->first, 1u);
    EXPECT_NE(app.lobby_minimap->second.pixels[0], 0x123456u);
}

TEST(CustomGamePane, AMissingTilesetSkipsOnlyTheMinimap) {
    TestAppBuilder b;
    b.map("maps/a.chk", testing_app::small_map({"A"}, 1, 0, 6, {unit(214, 0, 0)}));
    auto t = b.build();
    App& app = t->app();
    Framebuffer fb(2560, 1440);
    kit::frame(app, fb);
    EXPECT_FALSE(app.lobby_minimap.has_value());
    EXPECT_EQ(pixel(fb, 1685, 180), START_INNER);  // the start marker in the box's corner
    EXPECT_EQ(pixel(fb, 1685 + 100, 180 + 100), BOX_FILL);
    // Without a font the pane leaves its texts out.
    for (const std::string& s : kit::texts(app, PANE_TEXT))
        EXPECT_FALSE(s.starts_with("Size:") || s == "Melee map.") << s;
}

TEST(CustomGamePane, MarkersStayInsideTheFrame) {
    // 16 x 16 tiles (512 pixels a side); the last start and resource lie beyond the map's edge.
    PaneMap map{16, 16, 0, {{0, 0}, {511, 511}, {4000000000u, 4000000000u}}, {{0, 0}, {511, 511}, {512, 3}}};
    // Boxes across the frame's edges, wholly beside it (markers left of column 0) and of one pixel.
    for (const vornakel::ui::Rect box : {vornakel::ui::Rect{-3, -3, 20, 20}, vornakel::ui::Rect{25, 25, 20, 20},
                                          vornakel::ui::Rect{-30, 5, 20, 20}, vornakel::ui::Rect{5, -40, 20, 20},
                                          vornakel::ui::Rect{0, 0, 1, 1}}) {
        Framebuffer fb(30, 30);
        draw_pane_box(fb, box, nullptr);
        draw_pane_markers(fb, box, map);
        EXPECT_EQ(fb.pixels.size(), 900u);
        for (std::int32_t y = 0; y < 30; ++y)
            for (std::int32_t x = 0; x < 30; ++x)
                if (x < box.x - 2 || x >= box.x + box.w + 2 || y < box.y - 2 || y >= box.y + box.h + 2) {
                    EXPECT_EQ(pixel(fb, x, y), 0u) << x << "," << y;
                }
    }
    Framebuffer fb(30, 30);
    draw_pane_markers(fb, {5, 5, 20, 20}, map);
    EXPECT_EQ(pixel(fb, 4, 4), START_INNER);
    EXPECT_EQ(pixel(fb, 3, 3), START_OUTER);
    EXPECT_EQ(pixel(fb, 5, 5), RESOURCE);  // resources go over the starts
    EXPECT_EQ(pixel(fb, 24, 24), RESOURCE);  // 511 of 512 pixels: the box's last column and row
    EXPECT_EQ(pixel(fb, 25, 5), 0u);  // the resource past the map's edge
}

}  // namespace
}  // namespace qm_view

#include <gtest/gtest.h>

#include "common.hpp"

namespace vornakel {
namespace {

using test::px;

// A tileset whose minimap colours are set by hand: tile (x, y) gets colour x + 256 y + 1.
Tileset coloured(std::uint32_t w, std::uint32_t h) {
    Tileset t;
    t.map_width = w;
    t.map_height = h;
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) t.minimap_colours.push_back(x + 256 * y + 1);
    return t;
}

// Far outside the map, so no view box pixel lands in the rectangle.
constexpr render::MapView NO_VIEW{-100000, -100000, -99000, -99000};

TEST(Minimap, CellSizesPerMapSize) {
    {
        const Tileset t = coloured(64, 64);
        Framebuffer fb(130, 130);
        t.draw_minimap_with_terrain(fb, {1, 1, 128, 128}, {}, NO_VIEW, nullptr, 0, true);
        EXPECT_EQ(px(fb, 1, 1), 1u);
        EXPECT_EQ(px(fb, 2, 2), 1u);
        EXPECT_EQ(px(fb, 3, 2), 2u);
        EXPECT_EQ(px(fb, 128, 128), 63u + 256 * 63 + 1);
        EXPECT_EQ(px(fb, 0, 0), 0u);
        EXPECT_EQ(px(fb, 129, 129), 0u);
    }
    {
        // 256 tiles in 128 pixels: two tiles share each pixel and the later one wins.
        const Tileset t = coloured(256, 256);
        Framebuffer fb(128, 128);
        t.draw_minimap_with_terrain(fb, {0, 0, 128, 128}, {}, NO_VIEW, nullptr, 0, true);
        EXPECT_EQ(px(fb, 0, 0), 1u + 1 + 256);
        EXPECT_EQ(px(fb, 5, 7), 11u + 1 + 256 * 15);
    }
    {
        // 128 x 64 in 128 x 128: cells 1 wide, 2 tall.
        const Tileset t = coloured(128, 64);
        Framebuffer fb(128, 128);
        t.draw_minimap_with_terrain(fb, {0, 0, 128, 128}, {}, NO_VIEW, nullptr, 0, true);
        EXPECT_EQ(px(fb, 5, 6), 5u + 256 * 3 + 1);
        EXPECT_EQ(px(fb, 5, 7), 5u + 256 * 3 + 1);
        EXPECT_EQ(px(fb, 6, 7), 6u + 256 * 3 + 1);
    }
    {
        const Tileset t = coloured(4, 4);
        Framebuffer fb(8, 8);
        fb.rect(0, 0, 8, 8, 0xABCDEF);
        t.draw_minimap_with_terrain(fb, {0, 0, 8, 8}, {}, NO_VIEW, nullptr, 0, false);
        EXPECT_EQ(fb.pixels, std::vector<std::uint32_t>(64, 0u));
        Tileset empty;
        fb.rect(0, 0, 8, 8, 0xABCDEF);
        empty.draw_minimap_with_terrain(fb, {0, 0, 8, 8}, {}, {0, 0, 640, 480}, nullptr, 0, true);
        EXPECT_EQ(fb.pixels, std::vector<std::uint32_t>(64, 0xABCDEFu));
    }
}

TEST(Minimap, FogShading) {
    Tileset t = coloured(3, 1);
    t.minimap_colours = {0xFFFFFF, 0xFFFFFF, 0x804020};
    Vision v;
    v.width = 2;  // the third tile lies outside the grid
    v.height = 1;
    v.explored = {1u << 2, 1u << 2};
    v.visible = {1u << 2, 0};
    Framebuffer fb(3, 1);
    t.draw_minimap_with_terrain(fb, {0, 0, 3, 1}, {}, NO_VIEW, &v, 2, true);
    const std::uint32_t d = (255u * 3783155) >> 23;  // 115
    EXPECT_EQ(fb.pixels, (std::vector<std::uint32_t>{0xFFFFFF, (d << 16) | (d << 8) | d, 0}));
    // Another player has explored nothing: all black.
    t.draw_minimap_with_terrain(fb, {0, 0, 3, 1}, {}, NO_VIEW, &v, 3, true);
    EXPECT_EQ(fb.pixels, std::vector<std::uint32_t>(3, 0u));
}

// Columns of the rectangle's row y that hold the colour.
std::size_t count_row(const Framebuffer& fb, std::uint32_t y, std::uint32_t colour) {
    std::size_t n = 0;
    for (std::uint32_t x = 0; x < fb.width; ++x) n += px(fb, x, y) == colour;
    return n;
}

TEST(Minimap, UnitMarkers) {
    struct Case {
        const char* name;
        MinimapDot dot;
        std::size_t tiles;
        std::uint32_t colour;
    };
    const Case cases[] = {
        {"20 px wide", {20, 20, 320, 320, 0x123456, 1, false, false}, 2, 0x123456},
        {"200 px wide", {200, 200, 320, 320, 0x123456, 1, false, false}, 6, 0x123456},
        {"200 px capped", {200, 200, 320, 320, 0x123456, 1, true, false}, 4, 0x123456},
        {"own unit", {64, 64, 320, 320, 0x123456, 0, false, false}, 2, 0x10FC18},
        {"highlighted", {64, 64, 320, 320, 0x123456, 0, false, true}, 2, 0x00E4FC},
    };
    for (const Case& c : cases) {
        const Tileset t = coloured(64, 64);  // 2 pixels per tile
        Framebuffer fb(128, 128);
        t.draw_minimap_with_terrain(fb, {0, 0, 128, 128}, std::span(&c.dot, 1), NO_VIEW, nullptr, 0, false);
        // Top-left tile floor((320 - w/2) / 32); the marker is `tiles` tiles, 2 px each.
        const std::int32_t tx = (320 - c.dot.width / 2) / 32;
        const std::uint32_t row = static_cast<std::uint32_t>(2 * tx);
        EXPECT_EQ(count_row(fb, row, c.colour), 2 * c.tiles) << c.name;
        EXPECT_EQ(px(fb, static_cast<std::uint32_t>(2 * tx), row), c.colour) << c.name;
        EXPECT_EQ(px(fb, static_cast<std::uint32_t>(2 * tx) - 1, row), 0u) << c.name;  // outline
    }
}

TEST(Minimap, OutlinesDoNotCoverFills) {
    const Tileset t = coloured(64, 64);
    Framebuffer fb(128, 128);
    const MinimapDot dots[] = {{64, 64, 96, 96, 0xAA0000, 1, false, false},
                               {64, 64, 160, 96, 0x00AA00, 1, false, false}};
    t.draw_minimap_with_terrain(fb, {0, 0, 128, 128}, dots, NO_VIEW, nullptr, 0, false);
    // First marker spans pixels 4..7, the second 8..11; the second's outline at 7 comes first.
    EXPECT_EQ(px(fb, 7, 5), 0xAA0000u);
    EXPECT_EQ(px(fb, 8, 5), 0x00AA00u);
    EXPECT_EQ(px(fb, 3, 5), 0u);
}

// The white frame's bounding box and the box inside it.
struct Box {
    std::int32_t left = -1, top = -1, right = -1, bottom = -1;
};

Box white_box(const Framebuffer& fb) {
    Box b;
    for (std::uint32_t y = 0; y < fb.height; ++y)
        for (std::uint32_t x = 0; x < fb.width; ++x)
            if (px(fb, x, y) == 0xFFFFFF) {
                if (b.left < 0 || static_cast<std::int32_t>(x) < b.left) b.left = static_cast<std::int32_t>(x);
                if (b.top < 0) b.top = static_cast<std::int32_t>(y);
                b.right = std::max(b.right, static_cast<std::int32_t>(x));
                b.bottom = static_cast<std::int32_t>(y);
            }
    return b;
}

TEST(Minimap, ViewBox) {
    {
        const Tileset t = coloured(128, 128);
        Framebuffer fb(140, 140);
        t.draw_minimap_with_terrain(fb, {2, 2, 128, 128}, {}, {0, 0, 640, 480}, nullptr, 0, false);
        const Box b = white_box(fb);
        // A 20 x 15 box at (2, 2) with a one-pixel frame outside it.
        EXPECT_EQ(b.left, 1);
        EXPECT_EQ(b.top, 1);
        EXPECT_EQ(b.right, 22);
        EXPECT_EQ(b.bottom, 17);
        EXPECT_EQ(px(fb, 2, 2), 0u);
        EXPECT_EQ(px(fb, 21, 16), 0u);
    }
    {
        // Non-square: the box's height follows the 2-pixel rows of the terrain.
        const Tileset t = coloured(128, 64);
        Framebuffer fb(140, 140);
        t.draw_minimap_with_terrain(fb, {2, 2, 128, 128}, {}, {320, 64, 960, 544}, nullptr, 0, false);
        const Box b = white_box(fb);
        EXPECT_EQ(b.left, 2 + 10 - 1);
        EXPECT_EQ(b.right, 2 + 10 + 20);
        EXPECT_EQ(b.top, 2 + 4 - 2);  // 2 tiles down = 4 pixels; the frame is 2 rows thick
        EXPECT_EQ(b.bottom, 2 + 4 + 30 + 1);
        EXPECT_EQ(px(fb, 11, 5), 0xFFFFFFu);
        EXPECT_EQ(px(fb, 12, 6), 0u);
    }
}

}  // namespace
}  // namespace vornakel

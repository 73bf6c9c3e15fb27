#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "common.hpp"
#include "fixtures/dds.hpp"
#include "fixtures/grp.hpp"
#include "render/hd_terrain.hpp"

namespace vornakel {
namespace {

using namespace fixtures::tileset;
using test::px;

Bytes solid(std::uint32_t argb, std::uint32_t side = 64) {
    return fixtures::dds::argb_file(side, side, std::vector<std::uint32_t>(std::size_t{side} * side, argb));
}

TEST(CreepEdges, FrameTable) {
    const auto& t = render::creep_edge_frame_table();
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[0x10], 5);
    EXPECT_EQ(t[0xFF], 37);
    const std::set<std::uint8_t> numbers(t.begin(), t.end());
    EXPECT_EQ(numbers.size(), 38u);
    EXPECT_EQ(*numbers.rbegin(), 37);
    EXPECT_EQ(t[0x40], 1);  // only north: code 2, the second code
}

TEST(HdTerrain, TileSizeAndShimmer) {
    EXPECT_EQ(render::hd_tile_size(1.0f), 32);
    EXPECT_EQ(render::hd_tile_size(0.01f), 1);
    EXPECT_EQ(render::hd_tile_size(1.5f), 48);
    EXPECT_DOUBLE_EQ(render::shimmer_factor(false, 4), 1.0);
    EXPECT_NEAR(render::shimmer_factor(true, 4), 1.08, 1e-12);
    EXPECT_NEAR(render::shimmer_factor(true, 12), 0.92, 1e-12);
    EXPECT_NEAR(render::shimmer_factor(true, 20), 1.08, 1e-12);
    EXPECT_DOUBLE_EQ(render::shimmer_factor(true, 0), 1.0);
}

TEST(HdTerrain, LoadFailures) {
    const Bytes good = solid(0xFF112233);
    struct Case {
        const char* name;
        std::optional<Bytes> file;
        std::size_t entries;  // 0: the load fails
    };
    std::vector<Case> cases;
    cases.push_back({"missing", std::nullopt, 0});
    cases.push_back({"19 bytes", Bytes(19, 0), 0});
    cases.push_back({"first length 100", hd_megatile_file_with_lengths({good}, {100}), 0});
    cases.push_back({"one", hd_megatile_file({good}), 1});
    cases.push_back({"second too long", hd_megatile_file_with_lengths({good, good}, {static_cast<std::uint32_t>(good.size()), 1u << 30}), 1});
    Bytes no_magic = good;
    no_magic[0] = 'X';
    cases.push_back({"second without magic", hd_megatile_file({good, no_magic, good}), 1});
    cases.push_back({"three", hd_megatile_file({good, good, good}), 3});
    for (auto& c : cases) {
        fixtures::TempDir dir;
        if (c.file) dir.write("hd/tileset/ice.dds.vr4", *c.file);
        auto hd = HdTerrain::load(dir.path(), 6);
        if (c.entries == 0) {
            EXPECT_FALSE(hd.has_value()) << c.name;
        } else {
            ASSERT_TRUE(hd.has_value()) << c.name;
            EXPECT_EQ(hd->entries.size(), c.entries) << c.name;
            EXPECT_EQ(hd->entries[0], (std::pair<std::size_t, std::size_t>{20, good.size()})) << c.name;
            EXPECT_TRUE(hd->creep_frames.empty()) << c.name;
        }
    }
}

TEST(HdTerrain, TilesAreResizedDarkenedAndShared) {
    fixtures::TempDir dir;
    Bytes broken = solid(0xFF000000);
    broken[80] ^= 0xFF;
    dir.write("hd/tileset/badlands.dds.vr4", hd_megatile_file({solid(0xFF3264C8), broken}));
    auto hd = HdTerrain::load(dir.path(), 0);
    ASSERT_TRUE(hd);
    const auto a = hd->tile(0, 16);
    ASSERT_TRUE(a);
    ASSERT_EQ(a->size(), 256u);
    // 0x32 * 0.91 = 45.5 -> 46, 0x64 * 0.91 = 91, 0xC8 * 0.91 = 182.
    EXPECT_EQ((*a)[0], 0xFF2E5BB6u);
    EXPECT_EQ(hd->tile(0, 16), a);  // cached
    EXPECT_NE(hd->tile(0, 32), a);
    EXPECT_EQ(hd->tile(0, 32)->size(), 1024u);
    EXPECT_FALSE(hd->tile(1, 16));  // undecodable
    EXPECT_FALSE(hd->tile(2, 16));  // no entry
    EXPECT_EQ(hd->cached_tiles(), 2u);
}

// The tile cache never holds more than its budget: a picture that would take it over empties it
// first (pictures handed out stay whole), and one larger than the budget is not kept at all.
TEST(HdTerrain, TileCacheStaysWithinItsBudget) {
    auto hd = HdTerrain::parse(hd_megatile_file({solid(0xFF3264C8), solid(0xFF808080), solid(0xFF102030)}));
    ASSERT_TRUE(hd);
    EXPECT_EQ(hd->tile_cache_budget, render::HD_TILE_CACHE_PIXELS);
    hd->tile_cache_budget = 3 * 16 * 16;
    const auto first = hd->tile(0, 16);
    ASSERT_TRUE(first);
    const std::vector<std::uint32_t> first_pixels = *first;
    const struct {
        std::uint64_t megatile, size;
        std::size_t tiles;
        std::uint64_t pixels;
    } steps[] = {
        {1, 16, 2, 512},   // within the budget
        {2, 16, 3, 768},   // exactly full
        {0, 8, 1, 64},     // over: emptied first, then kept
        {1, 8, 2, 128},
        {2, 28, 2, 128},   // 784 pixels, more than the whole budget: handed out, not kept
        {2, 16, 3, 384},
    };
    for (const auto& s : steps) {
        const auto t = hd->tile(s.megatile, s.size);
        ASSERT_TRUE(t) << s.megatile << "/" << s.size;
        EXPECT_EQ(t->size(), s.size * s.size);
        EXPECT_EQ(hd->cached_tiles(), s.tiles) << s.megatile << "/" << s.size;
        EXPECT_EQ(hd->cached_pixels(), s.pixels) << s.megatile << "/" << s.size;
        EXPECT_LE(hd->cached_pixels(), hd->tile_cache_budget);
    }
    EXPECT_EQ(*first, first_pixels);
    EXPECT_NE(hd->tile(0, 16), first) << "emptied: made again";
}

// An install with the sample tileset and HD pictures: megatile 0 green, 1 a water blue, 2 half
// transparent red, 3 one pixel (blue equal to red) that must not shimmer.
struct HdScene {
    fixtures::TempDir dir;
    Tileset tileset;
    HdTerrain hd;

    explicit HdScene(const map::Scenario& s, bool creep = false,
                     std::vector<Bytes> pictures = {solid(0xFF208040), solid(0xFF0B37DC), solid(0x80FF0000),
                                                    solid(0xFF4040C8)}) {
        const auto folder = test::write_sample(dir, "badlands");
        auto t = Tileset::load(folder, 0, s);
        EXPECT_TRUE(t);
        tileset = std::move(*t);
        dir.write("hd/tileset/badlands.dds.vr4", hd_megatile_file(pictures));
        if (creep) {
            // 38 frames of 16 x 8 (drawn 4 x 2 at scale 1); frame i has colour i + 1 in red.
            std::vector<fixtures::dds::Record> recs;
            std::vector<fixtures::grp::Frame> classic;
            for (std::uint32_t i = 0; i < 38; ++i) {
                recs.push_back({16, 8, fixtures::dds::argb_file(16, 8, std::vector<std::uint32_t>(128, 0xFF000000u | ((i + 1) << 16)))});
                classic.push_back(fixtures::grp::frame_from_pixels(i == 4 ? 1 : 0, i == 4 ? 1 : 0, 1, 1, std::vector<std::uint8_t>{1}));
            }
            dir.write("hd/tileset/badlands.dds.grp", fixtures::dds::dds_grp(recs));
            dir.write("hd/tileset/badlands.grp", fixtures::grp::write_grp(4, 4, classic));
        }
        auto h = HdTerrain::load(dir.path(), 0);
        EXPECT_TRUE(h);
        hd = std::move(*h);
    }
};

TEST(HdTerrain, DrawsVisibleTilesIntoTheArea) {
    // Tile ids 0..3 give megatiles 0..3.
    const auto s = test::scenario_of(4, 2, [](std::uint32_t x, std::uint32_t) { return x; });
    HdScene sc(s);
    Framebuffer fb(200, 100);
    fb.rect(0, 0, 200, 100, 0xFFFFFF);
    sc.hd.draw(fb, sc.tileset, s, -100, -10, 1.0f, {5, 5, 150, 60}, {}, false, 0);
    // Tile (0, 0) at (100 + 5, 10 + 5); green darkened: 0x20 -> 29, 0x80 -> 116, 0x40 -> 58.
    EXPECT_EQ(px(fb, 105, 15), 0x1D743Au);
    EXPECT_EQ(px(fb, 104, 15), 0xFFFFFFu);
    EXPECT_EQ(px(fb, 154, 15), 0x0A32C8u);  // water, cycling off: no shimmer
    EXPECT_EQ(px(fb, 155, 15), 0xFFFFFFu);  // clipped to the area
    EXPECT_EQ(px(fb, 105, 64), 0x1D743Au);
    EXPECT_EQ(px(fb, 105, 65), 0xFFFFFFu);  // area bottom
    EXPECT_EQ(px(fb, 105, 14), 0xFFFFFFu);
}

TEST(HdTerrain, HalfAlphaBlendsAndWaterShimmers) {
    const auto s = test::scenario_of(4, 1, [](std::uint32_t x, std::uint32_t) { return x; });
    HdScene sc(s);
    for (auto [cycling, step, water] : {std::tuple{true, 4u, 0x0B36D8u}, {true, 12u, 0x092EB8u}, {false, 4u, 0x0A32C8u}}) {
        Framebuffer fb(128, 32);
        fb.rect(0, 0, 128, 32, 0xFFFFFF);
        sc.hd.draw(fb, sc.tileset, s, 0, 0, 1.0f, {0, 0, 128, 32}, {}, cycling, step);
        // Water (10, 50, 200) at 1.08 is (11, 54, 216); at 0.92 (9, 46, 184).
        EXPECT_EQ(px(fb, 40, 3), water) << step << cycling;
        // Red 0xFF * 0.91 = 232 at alpha 128 over white.
        EXPECT_EQ(px(fb, 70, 3), ((255u * 127 + 232 * 128) / 255 << 16) | ((255u * 127) / 255 << 8) | (255u * 127) / 255);
        // Megatile 3 is not water in the classic art: no shimmer (0x40*.91=58, 0xC8*.91=182).
        EXPECT_EQ(px(fb, 100, 3), 0x3A3AB6u);
    }
}

// Inside water, a pixel shimmers only when blue is above red and at least green.
TEST(HdTerrain, WaterShimmerNeedsBlueAboveRedAndAtLeastGreen) {
    const struct {
        std::uint32_t argb;
        bool shimmers;
    } stripes[] = {
        {0xFF1030C0, true},   // blue above both
        {0xFFA020A0, false},  // blue equal to red
        {0xFF10B0B0, true},   // blue equal to green, above red
        {0xFF10C0B0, false},  // blue below green
    };
    // Megatile 1 (water in the classic art) as four 8-column stripes, drawn at its own size.
    std::vector<std::uint32_t> water(32 * 32);
    for (std::size_t i = 0; i < water.size(); ++i)
        water[i] = stripes[(i % 32) / 8].argb;
    const auto s = test::scenario_of(2, 1, [](std::uint32_t x, std::uint32_t) { return x; });
    HdScene sc(s, false, {solid(0xFF208040, 32), fixtures::dds::argb_file(32, 32, water)});
    Framebuffer still(64, 32), cycling(64, 32);
    sc.hd.draw(still, sc.tileset, s, 0, 0, 1.0f, {0, 0, 64, 32}, {}, false, 4);
    sc.hd.draw(cycling, sc.tileset, s, 0, 0, 1.0f, {0, 0, 64, 32}, {}, true, 4);
    for (std::size_t k = 0; k < std::size(stripes); ++k) {
        const std::uint32_t x = 32 + 8 * static_cast<std::uint32_t>(k) + 3;
        EXPECT_EQ(px(still, x, 5) != px(cycling, x, 5), stripes[k].shimmers) << std::hex << stripes[k].argb;
        if (stripes[k].shimmers) {
            EXPECT_GT(px(cycling, x, 5) & 0xFF, px(still, x, 5) & 0xFF) << std::hex << stripes[k].argb;
        }
    }
    EXPECT_EQ(px(still, 5, 5), px(cycling, 5, 5)) << "the land tile never shimmers";
}

TEST(HdTerrain, CreepReplacesTilesAndDrawsEdges) {
    const auto s = test::flat_scenario(4, 3, 0);
    HdScene sc(s, true);
    ASSERT_EQ(sc.hd.creep_frames.size(), 38u);
    EXPECT_NE(sc.hd.creep_frames[4].right_align, 0);
    EXPECT_EQ(sc.hd.creep_frames[3].right_align, 0);
    render::CreepView::Grid grid(12, 0);
    grid[1 * 4 + 1] = 2;  // tile (1, 1): tile id 2 -> megatile 2
    grid[1 * 4 + 0] = 1;  // tile (0, 1): creep with variant 3 -> tile id 0x13 -> megatile (1 + 3) % 4 = 0
    render::CreepView creep;
    creep.width = 4;
    creep.grid = std::make_shared<const render::CreepView::Grid>(std::move(grid));
    creep.variants = std::make_shared<const render::CreepView::Variants>(render::CreepView::Variants{{{0, 1}, 3}});
    Framebuffer fb(128, 96);
    sc.hd.draw(fb, sc.tileset, s, 0, 0, 1.0f, {0, 0, 128, 96}, creep, false, 0);
    EXPECT_EQ(px(fb, 20, 20), 0x1D743Au);  // (0, 0): no creep, megatile 0
    EXPECT_EQ(px(fb, 10, 40), 0x1D743Au);  // (0, 1) drawn as 0x13: megatile 0
    // (1, 1) megatile 2: half red over black.
    EXPECT_EQ(px(fb, 50, 50), (232u * 128 / 255) << 16);
    // Tile (2, 1) has creep only to the west: edge number 5, frame 4, right and bottom aligned.
    // Frame size 16 x 8 at scale 1 is drawn 4 x 2 at (64 + 32 - 4, 32 + 32 - 2).
    EXPECT_EQ(px(fb, 93, 63) >> 16, static_cast<std::uint32_t>(5 * 0.91 + 0.5));
    EXPECT_EQ(px(fb, 91, 63), 0x1D743Au);
    // Tile (1, 0) has creep to the south and south-west: not aligned, drawn at its top-left.
    const auto& t = render::creep_edge_frame_table();
    const std::uint32_t n = t[0x02 | 0x04];
    ASSERT_GT(n, 0u);
    const std::uint32_t red = static_cast<std::uint32_t>(std::lround(n * 0.91));
    EXPECT_EQ(px(fb, 32, 0), red << 16);
    EXPECT_EQ(px(fb, 36, 0), 0x1D743Au);
}

TEST(HdTerrain, ScaledTilesAndTinyScale) {
    const auto s = test::scenario_of(4, 1, [](std::uint32_t x, std::uint32_t) { return x; });
    HdScene sc(s);
    Framebuffer fb(200, 60);
    sc.hd.draw(fb, sc.tileset, s, 0, 0, 1.5f, {0, 0, 200, 60}, {}, false, 0);
    EXPECT_EQ(px(fb, 47, 47), 0x1D743Au);
    EXPECT_EQ(px(fb, 48, 0), 0x0A32C8u);
    EXPECT_EQ(px(fb, 0, 48), 0u);
    Framebuffer tiny(8, 8);
    sc.hd.draw(tiny, sc.tileset, s, 0, 0, 0.01f, {0, 0, 8, 8}, {}, false, 0);
    // T = 1: tiles 0 and 1 land on pixel 0 (round(0.32) = 0) and the later one wins; 2 and 3 on 1.
    EXPECT_EQ(px(tiny, 0, 0), 0x0A32C8u);
    EXPECT_EQ(px(tiny, 1, 0), 0x3A3AB6u);
    EXPECT_EQ(px(tiny, 2, 0), 0u);
}

// The terrain drawn the plain way, tile after tile and pixel after pixel: clear pixels keep the
// frame, opaque ones replace it, translucent ones blend; water pixels with blue above red and
// at least green shimmer first.
Framebuffer terrain_by_pixel(Framebuffer fb, const HdTerrain& hd, const Tileset& tileset, const map::Scenario& s,
                             std::int32_t cam_x, std::int32_t cam_y, float scale, DdsRect area, bool cycling,
                             std::uint64_t step) {
    const std::int32_t T = render::hd_tile_size(scale);
    const std::int64_t view_w = static_cast<std::int64_t>(std::ceil(static_cast<float>(area.w) / scale));
    const std::int64_t view_h = static_cast<std::int64_t>(std::ceil(static_cast<float>(area.h) / scale));
    const double f = render::shimmer_factor(cycling, step);
    const auto shine = [f](std::uint32_t c) {
        return static_cast<std::uint32_t>(std::clamp(std::round(c * f), 0.0, 255.0));
    };
    for (std::int64_t ty = std::max(cam_y / 32, 0); ty < std::min<std::int64_t>((cam_y + view_h) / 32 + 1, s.height); ++ty)
        for (std::int64_t tx = std::max(cam_x / 32, 0); tx < std::min<std::int64_t>((cam_x + view_w) / 32 + 1, s.width); ++tx) {
            const std::uint32_t mt = tileset.megatile(s.tiles[static_cast<std::size_t>(ty * s.width + tx)]);
            const auto pic = hd.tile(mt, static_cast<std::uint64_t>(T));
            if (!pic) continue;
            const bool water = cycling && hd.is_water(tileset, mt);
            const auto sx = static_cast<std::int64_t>(std::round(static_cast<double>(32 * tx - cam_x) * scale)) + area.x;
            const auto sy = static_cast<std::int64_t>(std::round(static_cast<double>(32 * ty - cam_y) * scale)) + area.y;
            for (std::int64_t y = 0; y < T; ++y)
                for (std::int64_t x = 0; x < T; ++x) {
                    const std::int64_t fx = sx + x, fy = sy + y;
                    if (fx < std::max(area.x, 0) || fx >= std::min<std::int64_t>(std::int64_t{area.x} + area.w, fb.width) ||
                        fy < std::max(area.y, 0) || fy >= std::min<std::int64_t>(std::int64_t{area.y} + area.h, fb.height))
                        continue;
                    std::uint32_t p = (*pic)[static_cast<std::size_t>(y * T + x)];
                    const std::uint32_t a = p >> 24, r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
                    if (a == 0) continue;
                    if (water && b > r && b >= g) p = (shine(r) << 16) | (shine(g) << 8) | shine(b);
                    std::uint32_t& d = fb.pixels[static_cast<std::size_t>(fy) * fb.width + static_cast<std::size_t>(fx)];
                    std::uint32_t out = 0;
                    for (unsigned sh : {0u, 8u, 16u})
                        out |= ((((d >> sh) & 0xFF) * (255 - a) + ((p >> sh) & 0xFF) * a) / 255) << sh;
                    d = a == 255 ? (p & 0xFFFFFF) : out;
                }
        }
    return fb;
}

// Pictures of random pixels (clear, translucent, opaque; water blues among them) over random
// frames, at several scales, cameras (also off the map), areas cut by the frame and shimmer
// steps: every pixel equals the plain drawing's.
TEST(HdTerrain, SameAsDrawingPixelByPixel) {
    std::uint64_t seed = 99;
    const auto next = [&](std::uint32_t n) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::uint32_t>((seed >> 33) % n);
    };
    std::vector<Bytes> pictures;
    for (std::uint32_t k = 0; k < 4; ++k) {
        std::vector<std::uint32_t> px(64 * 64);
        for (auto& p : px) {
            const std::uint32_t kind = next(10);
            const std::uint32_t a = kind == 0 ? 0 : kind == 1 ? 1 + next(254) : 255;
            p = (a << 24) | next(0x1000000);
        }
        pictures.push_back(fixtures::dds::argb_file(64, 64, px));
    }
    const auto s = test::scenario_of(12, 9, [&](std::uint32_t, std::uint32_t) { return next(4); });
    HdScene sc(s, false, pictures);
    ASSERT_TRUE(sc.hd.is_water(sc.tileset, 1)) << "the scene needs a water tile";
    const struct {
        float scale;
        std::int32_t cam_x, cam_y;
        DdsRect area;
        bool cycling;
        std::uint64_t step;
    } cases[] = {
        {1.0f, 0, 0, {0, 0, 200, 150}, true, 4},       {1.0f, 37, 21, {5, 7, 180, 130}, true, 12},
        {1.5f, -50, -20, {0, 0, 200, 150}, true, 3},    {0.75f, 100, 60, {-10, -5, 230, 170}, false, 4},
        {2.25f, 130, 90, {20, 10, 200, 150}, true, 8},  {0.5f, 0, 0, {0, 0, 200, 150}, true, 0},
        {1.3f, 250, 180, {0, 0, 200, 150}, true, 13},   {3.0f, 300, 200, {150, 100, 100, 80}, true, 5},
    };
    for (const auto& c : cases) {
        Framebuffer fb(200, 150);
        for (auto& p : fb.pixels) p = next(0x1000000);
        const Framebuffer want = terrain_by_pixel(fb, sc.hd, sc.tileset, s, c.cam_x, c.cam_y, c.scale, c.area, c.cycling, c.step);
        sc.hd.draw(fb, sc.tileset, s, c.cam_x, c.cam_y, c.scale, c.area, {}, c.cycling, c.step);
        std::size_t differ = 0;
        for (std::size_t i = 0; i < fb.pixels.size(); ++i) differ += fb.pixels[i] != want.pixels[i] ? 1 : 0;
        EXPECT_EQ(differ, 0u) << "scale " << c.scale << " camera " << c.cam_x << "," << c.cam_y << " step " << c.step;
    }
}

}  // namespace
}  // namespace vornakel

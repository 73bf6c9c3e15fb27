// The console minimap: the cached HD picture (full redraws, partial updates around creep changes,
// the 8-tick reuse, fog on the small picture), the remembered units' dots and the minimap step of
// the HUD with its three kinds of picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "draw_scene.hpp"
#include "fog_memory.hpp"
#include "minimap_cache.hpp"

namespace qm_view {
namespace {

using namespace draw_scene;
using vornakel::Framebuffer;
namespace sim = vornakel::sim;

constexpr std::uint32_t FULL = 0x010101;

// A fake of the HD terrain drawing: records each call; a whole-map drawing fills FULL, any other
// one fills each pixel with 0x800000 | x << 8 | y, so a copied pixel names where it came from.
struct Recorder {
    struct Call {
        std::uint32_t w, h;
        std::int32_t x, y;
        float scale;
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> calls;
    MinimapTerrainDraw fn() {
        return [this](Framebuffer& fb, std::int32_t x, std::int32_t y, float scale) {
            calls.push_back({fb.width, fb.height, x, y, scale});
            for (std::uint32_t py = 0; py < fb.height; ++py)
                for (std::uint32_t px = 0; px < fb.width; ++px)
                    fb.pixels[std::size_t{py} * fb.width + px] = x == 0 && y == 0 ? FULL : 0x800000u | px << 8 | py;
        };
    }
};

std::uint32_t at(const Framebuffer& fb, std::int64_t x, std::int64_t y) {
    return fb.pixels[static_cast<std::size_t>(y) * fb.width + static_cast<std::size_t>(x)];
}

// The example map: 128 x 128 tiles on a 288-pixel minimap.
struct Example {
    std::vector<std::uint8_t> creep = std::vector<std::uint8_t>(128 * 128, 0);
    MinimapFrame f;
    std::optional<MinimapCache> cache;
    Recorder rec;
    Example() {
        f.width = f.height = 288;
        f.map_width = f.map_height = 128;
        f.creep = creep;
        f.creep_tiles = 5;
        f.tick = 100;
        f.match = 1;
    }
    const Framebuffer& frame() { return minimap_picture(cache, f, rec.fn()); }
};

TEST(MinimapPatch, TheExampleChangeGivesItsBoxes) {
    std::vector<std::uint8_t> before(128 * 128, 0), after = before;
    after[60 * 128 + 50] = 1;
    const auto patch = minimap_patch(before, after, 128, 128, 288);
    ASSERT_TRUE(patch.has_value());
    EXPECT_EQ(patch->dirty, (TileBox{49, 59, 52, 62}));
    EXPECT_EQ(patch->drawing, (TileBox{44, 56, 54, 64}));
    EXPECT_FALSE(minimap_patch(before, before, 128, 128, 288).has_value());
    // Tiles at the map's corner stay inside the map.
    std::vector<std::uint8_t> corner = before;
    corner[127 * 128 + 127] = 1;
    corner[0] = 1;
    const auto edges = minimap_patch(before, corner, 128, 128, 288);
    ASSERT_TRUE(edges.has_value());
    EXPECT_EQ(edges->dirty, (TileBox{0, 0, 128, 128}));
    EXPECT_EQ(edges->drawing, (TileBox{0, 0, 128, 128}));
    // Masks of different lengths: the whole map is dirty.
    const auto resized = minimap_patch(std::vector<std::uint8_t>(16, 0), std::vector<std::uint8_t>(32, 0), 4, 8, 64);
    ASSERT_TRUE(resized.has_value());
    EXPECT_EQ(resized->dirty, (TileBox{0, 0, 4, 8}));
    // A 96-tile map on 128 pixels: starts rounded down to multiples of 96 / gcd(96, 128) = 3.
    std::vector<std::uint8_t> small(96 * 96, 0), changed = small;
    changed[20 * 96 + 20] = 1;
    const auto third = minimap_patch(small, changed, 96, 96, 128);
    ASSERT_TRUE(third.has_value());
    EXPECT_EQ(third->drawing, (TileBox{15, 15, 24, 24}));
}

TEST(MinimapCacheUpdate, ACreepChangeReplacesOnlyTheDirtyBox) {
    Example e;
    e.frame();
    const float scale = 288.0f / 4096.0f;
    ASSERT_EQ(e.rec.calls.size(), 1u);
    EXPECT_EQ(e.rec.calls[0], (Recorder::Call{288, 288, 0, 0, scale}));
    const Framebuffer before = e.cache->terrain;

    e.creep[60 * 128 + 50] = 1;
    e.f.tick = 108;
    const Framebuffer& picture = e.frame();
    ASSERT_EQ(e.rec.calls.size(), 2u);
    EXPECT_EQ(e.rec.calls[1], (Recorder::Call{23, 19, 1408, 1792, scale}));
    const Framebuffer& after = e.cache->terrain;
    ASSERT_EQ(after.pixels.size(), before.pixels.size());
    for (std::int64_t y = 0; y < 288; ++y)
        for (std::int64_t x = 0; x < 288; ++x) {
            const bool replaced = x >= 110 && x <= 116 && y >= 132 && y <= 138;
            // The small picture starts at terrain pixel (99, 126).
            const std::uint32_t want =
                replaced ? 0x800000u | static_cast<std::uint32_t>(x - 99) << 8 | static_cast<std::uint32_t>(y - 126)
                         : at(before, x, y);
            ASSERT_EQ(at(after, x, y), want) << x << "," << y;
        }
    EXPECT_TRUE(picture.pixels == after.pixels);  // no fog: the picture is the terrain
    EXPECT_EQ(e.cache->creep_mask[60 * 128 + 50], 1u);
}

TEST(MinimapCacheUpdate, APictureServesEightTicks) {
    Example e;
    e.frame();
    const Framebuffer* first = &e.cache->picture;
    e.creep[10] = 1;  // a change inside the reuse window waits for the rebuild
    for (std::uint64_t t = 100; t <= 107; ++t) {
        e.f.tick = t;
        EXPECT_EQ(&e.frame(), first) << t;
        EXPECT_EQ(e.cache->tick, 100u) << t;
    }
    EXPECT_EQ(e.rec.calls.size(), 1u);
    e.f.tick = 108;
    e.frame();
    EXPECT_EQ(e.cache->tick, 108u);
    EXPECT_EQ(e.rec.calls.size(), 2u);  // the waiting change, in part
    // A tick before the cached one (a loaded save) rebuilds at once; no tile changed, so the
    // terrain is kept without drawing.
    e.f.tick = 107;
    e.frame();
    EXPECT_EQ(e.cache->tick, 107u);
    EXPECT_EQ(e.rec.calls.size(), 2u);
    // So does a change of the fog flag.
    e.f.fog = true;
    e.frame();
    EXPECT_TRUE(e.cache->fog);
    EXPECT_EQ(e.rec.calls.size(), 2u);
}

TEST(MinimapCacheUpdate, FullRedraws) {
    struct Case {
        const char* name;
        void (*change)(MinimapFrame&);
        Recorder::Call call;
    };
    const float scale = 288.0f / 4096.0f;
    const Case cases[] = {
        {"another creep tile count", [](MinimapFrame& f) { f.creep_tiles = 6; }, {288, 288, 0, 0, scale}},
        {"another size", [](MinimapFrame& f) { f.width = 144; }, {144, 288, 0, 0, 144.0f / 4096.0f}},
        {"another match", [](MinimapFrame& f) { f.match = 2; }, {288, 288, 0, 0, scale}},
    };
    for (const Case& c : cases) {
        Example e;
        e.frame();
        e.f.tick = 200;
        c.change(e.f);
        e.frame();
        ASSERT_EQ(e.rec.calls.size(), 2u) << c.name;
        EXPECT_EQ(e.rec.calls[1], c.call) << c.name;
    }
}

TEST(MinimapCacheUpdate, AZeroSizeRectangleBuildsOnePixelAndCopiesNothing) {
    Example e;
    e.f.width = e.f.height = 0;
    const Framebuffer& picture = e.frame();
    ASSERT_EQ(e.rec.calls.size(), 1u);
    EXPECT_EQ(e.rec.calls[0], (Recorder::Call{1, 1, 0, 0, 0.0f}));
    Framebuffer fb(16, 16);
    fb.pixels.assign(fb.pixels.size(), 0x123456);
    copy_minimap_picture(fb, picture, {4, 4, 0, 0});
    EXPECT_EQ(std::count(fb.pixels.begin(), fb.pixels.end(), 0x123456u), 256);
}

TEST(MinimapCacheUpdate, FogDarkensThePictureButNotTheTerrain) {
    Example e;
    e.f.map_width = e.f.map_height = 8;
    e.creep.assign(64, 0);
    e.f.creep = e.creep;
    e.f.width = e.f.height = 64;
    const vornakel::Vision vision(8, 8);  // nothing explored
    e.f.vision = &vision;
    e.f.fog = true;
    const Framebuffer& picture = e.frame();
    EXPECT_EQ(std::count(e.cache->terrain.pixels.begin(), e.cache->terrain.pixels.end(), FULL), 64 * 64);
    EXPECT_EQ(std::count(picture.pixels.begin(), picture.pixels.end(), 0u), 64 * 64);
}

TEST(MinimapCopy, ClipsAndFillsBlackBeyondThePicture) {
    Framebuffer picture(2, 2);
    picture.pixels = {1, 2, 3, 4};
    Framebuffer fb(4, 4);
    fb.pixels.assign(16, 9);
    copy_minimap_picture(fb, picture, {-1, 1, 4, 4});
    const std::vector<std::uint32_t> want = {9, 9, 9, 9,  //
                                             2, 0, 0, 9,  //
                                             4, 0, 0, 9,  //
                                             0, 0, 0, 9};
    EXPECT_EQ(fb.pixels, want);
}

// The scene with fog and vision data, the viewer player 0; an enemy building of player 1 at
// (100, 100), tile (3, 3), remembered.
struct Remembered {
    Scene s;
    std::size_t b = 0;
    std::uint32_t id = 0;
    Remembered() {
        auto data = std::make_shared<vornakel::GameData>(*s.app.world.game_data);
        data->units[T_SHEET].flags |= vornakel::unit_flags::BUILDING;
        data->units[T_SHEET].placement_width = 64;
        data->units[T_SHEET].placement_height = 32;
        s.app.world.game_data = data;
        s.app.world.vision.emplace(8, 8);
        s.app.world.fog_enabled = true;
        s.app.fog_shown = true;
        b = s.add(1, T_SHEET, 100, 100);
        id = s.unit(b).id;
        s.app.fog_memory.copies.emplace(id, s.unit(b));
    }
    void see(std::int64_t tx, std::int64_t ty) {
        auto& v = *s.app.world.vision;
        v.visible[static_cast<std::size_t>(ty * 8 + tx)] = 1u;
        v.explored[static_cast<std::size_t>(ty * 8 + tx)] = 1u;
    }
};

TEST(RememberedMinimapDots, UnseenGoneAndDeadUnitsKeepTheirDots) {
    {
        Remembered r;
        const auto dots = r.s.app.remembered_minimap_dots();
        ASSERT_EQ(dots.size(), 1u);
        const vornakel::MinimapDot want{64, 32, 100, 100, r.s.app.world.minimap_colour(1), 1, true, false};
        EXPECT_EQ(dots[0].width, want.width);
        EXPECT_EQ(dots[0].height, want.height);
        EXPECT_EQ(dots[0].x, want.x);
        EXPECT_EQ(dots[0].y, want.y);
        EXPECT_EQ(dots[0].colour, want.colour);
        EXPECT_EQ(dots[0].owner, want.owner);
        EXPECT_TRUE(dots[0].capped);
        EXPECT_FALSE(dots[0].highlighted);
    }
    {
        Remembered r;  // seen again: its live dot shows instead
        r.see(3, 3);
        ASSERT_TRUE(r.s.app.world.can_see_unit(0, r.b));
        EXPECT_TRUE(r.s.app.remembered_minimap_dots().empty());
    }
    {
        Remembered r;  // died while unseen: the dot stays until the memory forgets it
        r.s.unit(r.b).alive = false;
        EXPECT_EQ(r.s.app.remembered_minimap_dots().size(), 1u);
        r.see(3, 3);
        EXPECT_EQ(r.s.app.remembered_minimap_dots().size(), 1u);
    }
}

TEST(RememberedMinimapDots, WalkInUnitIdOrder) {
    Remembered r;
    sim::SimUnit far = r.s.unit(r.b);
    for (std::uint32_t k = 0; k < 20; ++k) {
        far.id = 1000 - k * 7;  // not in the World: gone
        far.x = static_cast<std::int32_t>(k) * 256;
        r.s.app.fog_memory.copies.emplace(far.id, far);
    }
    const auto dots = r.s.app.remembered_minimap_dots();
    ASSERT_EQ(dots.size(), 21u);
    EXPECT_EQ(dots[0].x, 100);  // the scene's own building has the smallest id
    for (std::size_t i = 1; i < dots.size(); ++i)
        EXPECT_EQ(dots[i].x, static_cast<std::int32_t>(20 - i)) << i;  // ids 867, 874, ... 1000
}

// The HUD's minimap step on the 8 x 8 scene in a 640 x 480 window: 16 pixels a tile.
struct MinimapStep : Remembered {
    vornakel::ui::Rect m;
    static constexpr std::uint32_t CELL = 0x445566;
    MinimapStep() {
        App& a = s.app;
        a.update_view(640, 480);
        a.tileset.map_width = a.tileset.map_height = 8;
        a.tileset.minimap_colours.assign(64, CELL);
        // The remembered copy stands at tile (6, 6), where nothing lives.
        sim::SimUnit copy = s.unit(b);
        copy.id = 500;
        copy.x = copy.y = 200 * 256;
        a.fog_memory.copies.clear();
        a.fog_memory.copies.emplace(copy.id, copy);
        m = a.hud_element("minimap", 1, HUD_MINIMAP);
    }
    Framebuffer draw() {
        Framebuffer fb(640, 480);
        s.app.draw_minimap(fb);
        return fb;
    }
    // The colour in the middle of a dot whose tile box starts at tile (t, t).
    std::uint32_t dot(const Framebuffer& fb, std::int32_t t) const {
        return at(fb, m.x + t * 16 + 8, m.y + t * 16 + 8);
    }
};

TEST(MinimapStepDots, FogDecidesLiveAndRememberedDots) {
    struct Case {
        const char* name;
        bool fog;
        std::uint32_t local;
        bool game_setup;
        bool live, remembered;
    };
    const Case cases[] = {
        {"fog off: every unit, nothing remembered", false, 0, false, true, false},
        {"fog on: only the remembered dot", true, 0, false, false, true},
        {"an observer of a multiplayer match sees all", true, 5, true, true, false},
        {"an observer without a game setup has fog", true, 5, false, false, true},
    };
    for (const Case& c : cases) {
        MinimapStep st;
        App& a = st.s.app;
        a.fog_shown = c.fog;
        a.local_player = c.local;
        if (c.game_setup)
            a.mp.match_setup.emplace();
        a.minimap_terrain = false;
        const Framebuffer fb = st.draw();
        const std::uint32_t enemy = a.world.minimap_colour(1);
        EXPECT_EQ(st.dot(fb, 3) == enemy, c.live) << c.name;
        EXPECT_EQ(st.dot(fb, 6) == enemy, c.remembered) << c.name;
    }
}

TEST(MinimapStepPicture, TerrainOffBlacksTheAreaAndKeepsDotsAndFrame) {
    MinimapStep st;
    App& a = st.s.app;
    a.fog_shown = false;
    st.s.add(0, T_BANK, 40, 200);  // an own unit at tile (1, 6)
    const auto count = [&](const Framebuffer& fb, std::uint32_t colour) {
        std::size_t n = 0;
        for (std::int32_t y = st.m.y; y < st.m.y + st.m.h; ++y)
            for (std::int32_t x = st.m.x; x < st.m.x + st.m.w; ++x)
                n += at(fb, x, y) == colour;
        return n;
    };
    a.minimap_terrain = true;  // no HD terrain: the tileset's cells
    const Framebuffer cells = st.draw();
    EXPECT_GT(count(cells, MinimapStep::CELL), 0u);
    EXPECT_EQ(count(cells, 0x10FC18), 32u * 32u);
    a.minimap_terrain = false;
    const Framebuffer black = st.draw();
    EXPECT_EQ(count(black, MinimapStep::CELL), 0u);
    EXPECT_GT(count(black, 0), 0u);
    EXPECT_EQ(count(black, 0x10FC18), 32u * 32u);
    EXPECT_EQ(st.dot(black, 3), a.world.minimap_colour(1));
    EXPECT_GT(std::count(black.pixels.begin(), black.pixels.end(), 0xFFFFFFu), 0);
    EXPECT_FALSE(a.minimap_cache.has_value());  // no HD terrain: the cache is not touched
}

TEST(MinimapPainterModes, KeepLeavesThePictureAndDrawsDotsAndFrame) {
    vornakel::render::Tileset t;
    t.map_width = t.map_height = 4;
    t.minimap_colours.assign(16, 0x445566);
    const vornakel::MinimapDot dot{32, 32, 48, 48, 0xABCDEF, 3, false, false};
    const struct {
        vornakel::MinimapMode mode;
        std::uint32_t under;  // a pixel away from the dot and the frame
    } cases[] = {{vornakel::MinimapMode::Black, 0}, {vornakel::MinimapMode::Cells, 0x445566},
                 {vornakel::MinimapMode::Keep, 0x777777}};
    for (const auto& c : cases) {
        Framebuffer fb(80, 80);
        fb.pixels.assign(fb.pixels.size(), 0x777777);
        t.draw_minimap_with_terrain(fb, {8, 8, 64, 64}, std::span(&dot, 1), {64, 64, 96, 96}, nullptr, 0, c.mode);
        EXPECT_EQ(at(fb, 8 + 60, 8 + 4), c.under) << static_cast<int>(c.mode);
        EXPECT_EQ(at(fb, 8 + 20, 8 + 20), 0xABCDEFu) << static_cast<int>(c.mode);
        EXPECT_GT(std::count(fb.pixels.begin(), fb.pixels.end(), 0xFFFFFFu), 0) << static_cast<int>(c.mode);
    }
}

}  // namespace
}  // namespace qm_view

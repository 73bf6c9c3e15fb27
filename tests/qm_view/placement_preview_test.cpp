// The building-placement preview: what is previewed, the console band, the tile verdicts and their
// tints, the psi fields, the ghost, and its place at the end of the HD unit pass.
#include <algorithm>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "hd_scene.hpp"
#include "placement_preview.hpp"
#include "sim/unit_kinds.hpp"

namespace qm_view {
namespace {

namespace sim = vornakel::sim;
using hd_scene::Data;
using hd_scene::Scene;
using vornakel::Framebuffer;

constexpr std::uint32_t BUILDING = vornakel::unit_flags::BUILDING;
constexpr std::uint16_t T_WALKER = 1;
constexpr std::uint16_t T_DEPOT = 109;      // 96 x 64, no HD art
constexpr std::uint16_t T_REFINERY = 110;   // gas buildings, 128 x 64
constexpr std::uint16_t T_LIFTER = 111;     // 96 x 64, lifts off
constexpr std::uint16_t T_SMALL = 112;      // 32 x 32
constexpr std::uint16_t T_GHOSTED = 113;    // 32 x 32, a 160 x 160 picture
constexpr std::uint16_t T_EXTRACTOR = 149;
constexpr std::uint16_t T_NEXUS = 154;
constexpr std::uint16_t T_PYLON = 156;
constexpr std::uint16_t T_ASSIMILATOR = 157;
constexpr std::uint16_t T_GATE = 160;       // 64 x 64, needs power

constexpr std::uint32_t GREY = 0x808080;
// 128 x 0.62 = 79.36 and 128 x 1.6 = 204.8, rounded.
constexpr std::uint32_t GREY_BUILDABLE = 0x4FCD4F;
constexpr std::uint32_t GREY_BLOCKED = 0xCD4F4F;

Data preview_data() {
    Data d;
    d.type(T_WALKER, 101);
    const auto building = [&](std::uint16_t t, std::uint16_t w, std::uint16_t h) {
        d.type(t, static_cast<std::uint16_t>(100 + t), BUILDING);
        vornakel::UnitType ut = d.b.data().units[t];
        ut.placement_width = w;
        ut.placement_height = h;
        d.b.unit(t, ut);
    };
    building(T_DEPOT, 96, 64);
    building(T_REFINERY, 128, 64);
    building(T_LIFTER, 96, 64);
    building(T_SMALL, 32, 32);
    building(T_GHOSTED, 32, 32);
    building(T_EXTRACTOR, 128, 64);
    building(T_NEXUS, 128, 96);
    building(T_PYLON, 64, 64);
    building(T_ASSIMILATOR, 128, 64);
    building(T_GATE, 64, 64);
    return d;
}

struct PreviewScene : Scene {
    Framebuffer fb;

    explicit PreviewScene(std::uint32_t w = 320, std::uint32_t h = 240) : Scene(preview_data().build()), fb(w, h) {
        app.game_rect = {0, 0, static_cast<std::int32_t>(w), static_cast<std::int32_t>(h)};
        app.game_x = 0;
        // The console band is the bottom sixth.
        app.view_size = {static_cast<std::int32_t>(w), static_cast<std::int32_t>(h * 5 / 6)};
        fill(GREY);
    }
    void fill(std::uint32_t colour) { std::fill(fb.pixels.begin(), fb.pixels.end(), colour); }
    std::uint32_t at(std::int32_t x, std::int32_t y) const {
        return fb.pixels[static_cast<std::size_t>(y) * fb.width + static_cast<std::size_t>(x)] & 0xFFFFFF;
    }
    void place(std::uint16_t type, std::int32_t x, std::int32_t y) {
        app.placing = type;
        app.pointer = {{x, y}};
    }
    std::size_t changed(std::uint32_t background = GREY) const {
        return static_cast<std::size_t>(std::count_if(fb.pixels.begin(), fb.pixels.end(),
                                                       [&](std::uint32_t p) { return (p & 0xFFFFFF) != background; }));
    }
};

TEST(PlacementPreview, NothingIsDrawnOverTheConsoleBandOrOutsideTheGameArea) {
    PreviewScene s;  // view 320 x 200: rows 200 and below are the console band
    struct Case {
        std::int32_t x, y;
        bool drawn;
    };
    for (const Case c : {Case{160, 100, true}, Case{160, 199, true}, Case{160, 200, false}, Case{160, 230, false},
                         Case{319, 100, true}, Case{320, 100, false}, Case{-1, 100, false}}) {
        s.fill(GREY);
        s.place(T_DEPOT, c.x, c.y);
        s.app.draw_placement_preview(s.fb);
        EXPECT_EQ(s.changed() > 0, c.drawn) << c.x << ", " << c.y;
    }
    // A game area that starts further right: its own left edge counts.
    s.app.game_rect = {40, 0, 240, 240};
    s.app.game_x = 40;
    s.fill(GREY);
    s.place(T_DEPOT, 39, 100);
    s.app.draw_placement_preview(s.fb);
    EXPECT_EQ(s.changed(), 0u);
}

TEST(PlacementPreview, EachTileIsTintedByItsOwnVerdict) {
    PreviewScene s;
    // A small building on tile (5, 3): the depot's tile in row 1, column 1 at the cursor below.
    s.add(0, T_SMALL, 176, 112);
    s.place(T_DEPOT, 160, 100);
    const sim::World::Placement tiles = s.app.world.placement_tiles(T_DEPOT, 160, 100, false, 0);
    ASSERT_EQ(tiles.verdicts, (std::vector<std::uint8_t>{1, 1, 1, 1, 0, 1}));
    const sim::PlacementPreview overall = s.app.world.placement_preview(0, T_DEPOT, 160, 100);
    ASSERT_EQ(std::pair(overall.x, overall.y), std::pair(176, 96));
    // The overall verdict accepts the spot, yet the blocked tile shows red.
    ASSERT_TRUE(overall.ok);
    s.app.draw_placement_preview(s.fb);
    // Snapped to tiles 4..6 x 2..3: 96 x 64 pixels from (128, 64), 3 x 2 tiles.
    for (std::int32_t r = 0; r < 2; ++r)
        for (std::int32_t c = 0; c < 3; ++c) {
            const bool ok = tiles.verdicts[static_cast<std::size_t>(r * 3 + c)] != 0;
            for (const auto& [dx, dy] : {std::pair{0, 0}, std::pair{31, 31}, std::pair{16, 16}})
                EXPECT_EQ(s.at(128 + 32 * c + dx, 64 + 32 * r + dy), ok ? GREY_BUILDABLE : GREY_BLOCKED)
                    << "tile " << r << ", " << c;
        }
    EXPECT_EQ(s.changed(), 96u * 64u);
    EXPECT_EQ(s.at(127, 64), GREY);
    EXPECT_EQ(s.at(224, 64), GREY);
    EXPECT_EQ(s.at(128, 128), GREY);
}

TEST(PlacementPreview, TheTintScalesEachChannelAndSaturates) {
    PreviewScene s;
    s.fill(0xC86432);  // 200, 100, 50
    s.add(0, T_SMALL, 176, 112);
    s.place(T_DEPOT, 160, 100);
    s.app.draw_placement_preview(s.fb);
    // Blocked: 200 x 1.6 = 320 stops at 255, 100 x 0.62 = 62, 50 x 0.62 = 31.
    EXPECT_EQ(s.at(176, 112), 0xFF3E1Fu);
    // Buildable: 124, 160, 31.
    EXPECT_EQ(s.at(144, 80), 0x7CA01Fu);
}

TEST(PlacementPreview, AGasBuildingIsTintedByTheOverallVerdictAlone) {
    // No geyser near the cursor: the overall verdict refuses, though every tile is open ground.
    for (const auto& [type, player] : {std::pair{T_REFINERY, 0u}, std::pair{T_EXTRACTOR, 0u}, std::pair{T_ASSIMILATOR, 2u}}) {
        PreviewScene s;
        s.app.local_player = player;
        s.place(type, 160, 100);
        const sim::World::Placement tiles = s.app.world.placement_tiles(type, 160, 100, false, 0);
        ASSERT_TRUE(std::all_of(tiles.verdicts.begin(), tiles.verdicts.end(), [](std::uint8_t v) { return v != 0; }));
        ASSERT_FALSE(s.app.world.placement_preview(static_cast<std::uint8_t>(player), type, 160, 100).ok);
        s.app.draw_placement_preview(s.fb);
        EXPECT_EQ(s.changed(), 128u * 64u) << type;
        EXPECT_EQ(s.changed(GREY_BLOCKED), s.fb.pixels.size() - 128u * 64u) << type;
    }
}

TEST(PlacementPreview, AMissingPictureStillDrawsTheTint) {
    PreviewScene s;
    s.place(T_SMALL, 160, 100);
    s.app.draw_placement_preview(s.fb);
    EXPECT_EQ(s.changed(), 32u * 32u);
}

TEST(PlacementPreview, LandingPreviewsTheFirstLiftedSelectedUnit) {
    PreviewScene s;
    const std::size_t walker = s.add(0, T_WALKER, 40, 40);
    const std::size_t grounded = s.add(0, T_LIFTER, 60, 60);
    const std::size_t lifted = s.add(0, T_LIFTER, 200, 60);
    s.unit(lifted).lifted = true;
    s.app.targeting = {{vornakel::Act::Land, 0}};
    s.app.pointer = {{160, 100}};

    // Nothing lifted among the selected, nothing being placed: nothing drawn.
    s.app.selection = {s.unit(walker).id, s.unit(grounded).id};
    s.app.draw_placement_preview(s.fb);
    EXPECT_EQ(s.changed(), 0u);

    // The lifted unit's own type: its 96 x 64 footprint.
    s.app.selection = {s.unit(walker).id, s.unit(grounded).id, s.unit(lifted).id};
    s.app.draw_placement_preview(s.fb);
    EXPECT_EQ(s.changed(), 96u * 64u);
    EXPECT_EQ(s.at(144, 80), GREY_BUILDABLE);

    // A type being placed wins over the lifted unit's.
    s.fill(GREY);
    s.app.placing = T_SMALL;
    s.app.draw_placement_preview(s.fb);
    EXPECT_EQ(s.changed(), 32u * 32u);
}

TEST(PlacementPreview, ATypeOutsideTheUnitTableDrawsNothing) {
    PreviewScene s;
    const std::size_t count = s.app.world.game_data->units.size();
    for (const std::size_t type : {count, count + 1, std::size_t{0xFFFF}}) {
        s.place(static_cast<std::uint16_t>(type), 160, 100);
        s.app.draw_placement_preview(s.fb);
        EXPECT_EQ(s.changed(), 0u) << type;
    }
    // Without a pointer position there is no cursor to preview under.
    s.app.placing = T_DEPOT;
    s.app.pointer.reset();
    s.app.draw_placement_preview(s.fb);
    EXPECT_EQ(s.changed(), 0u);
}

// Grey tinted once and twice: (c x 195 + k) / 255 with k 2400, 6600, 15300.
constexpr std::uint32_t PSI_ONCE = 0x6B7B9D;   // 107, 123, 157
constexpr std::uint32_t PSI_TWICE = 0x5B77B4;  // 91, 119, 180

TEST(PlacementPreview, PsiFieldsOfEveryCompletedOwnPylonAreTintedOncePerPylon) {
    struct Case {
        std::uint16_t type;
        bool fields;
    };
    for (const Case c : {Case{T_GATE, true}, Case{T_NEXUS, false}, Case{T_PYLON, false}, Case{T_ASSIMILATOR, false}}) {
        PreviewScene s(640, 480);  // view 640 x 400
        s.app.local_player = 2;    // Vedadod
        s.add(2, T_PYLON, 100, 100);
        s.add(2, T_PYLON, 400, 300);
        const std::size_t warping = s.add(2, T_PYLON, 500, 60);
        s.unit(warping).completed = false;
        s.add(1, T_PYLON, 500, 60);
        s.place(c.type, 600, 40);
        s.app.draw_placement_preview(s.fb);
        EXPECT_EQ(s.at(50, 50), c.fields ? PSI_ONCE : GREY) << c.type;     // the first field only
        EXPECT_EQ(s.at(200, 200), c.fields ? PSI_TWICE : GREY) << c.type;  // both
        EXPECT_EQ(s.at(600, 380), c.fields ? PSI_ONCE : GREY) << c.type;   // the second only
        // Only the unfinished pylon's and the other player's fields reach here.
        EXPECT_EQ(s.at(630, 110), GREY) << c.type;
    }
    // A Veveda player sees no fields, even of pylons of its own.
    PreviewScene s(640, 480);
    s.app.local_player = 1;
    s.add(1, T_PYLON, 100, 100);
    s.place(T_GATE, 600, 40);
    s.app.draw_placement_preview(s.fb);
    EXPECT_EQ(s.at(50, 50), GREY);
}

// The field cell by cell, as the mask is described: cell (r, c) covers the offsets d with
// trunc(d / 32) equal to its index.
void tint_per_cell(Framebuffer& fb, std::int32_t px, std::int32_t py, std::pair<std::int32_t, std::int32_t> camera,
                   float s, vornakel::DdsRect area) {
    const auto lo = [](std::int32_t k) { return k == 0 ? -31 : k > 0 ? 32 * k : 32 * k - 31; };
    const auto hi = [](std::int32_t k) { return k == 0 ? 31 : k > 0 ? 32 * k + 31 : 32 * k; };
    const auto edge = [&](std::int64_t d, std::int32_t origin) {
        return static_cast<std::int64_t>(static_cast<float>(d) * s + static_cast<float>(origin));
    };
    for (std::int32_t r = -5; r <= 4; ++r)
        for (std::int32_t c = -8; c <= 7; ++c) {
            if (!sim::psi_field_covers(32 * c, 32 * r))
                continue;
            const std::int64_t x0 = std::max<std::int64_t>(edge(std::int64_t{px} + lo(c) - camera.first, area.x), area.x);
            const std::int64_t x1 =
                std::min<std::int64_t>(edge(std::int64_t{px} + hi(c) + 1 - camera.first, area.x), area.x + area.w);
            const std::int64_t y0 =
                std::max<std::int64_t>(edge(std::int64_t{py} + lo(r) - camera.second, area.y), area.y);
            const std::int64_t y1 =
                std::min<std::int64_t>(edge(std::int64_t{py} + hi(r) + 1 - camera.second, area.y), area.y + area.h);
            for (std::int64_t y = y0; y < y1; ++y)
                for (std::int64_t x = x0; x < x1; ++x) {
                    std::uint32_t& p = fb.pixels[static_cast<std::size_t>(y) * fb.width + static_cast<std::size_t>(x)];
                    p = psi_channel((p >> 16) & 0xFF, 2400) << 16 | psi_channel((p >> 8) & 0xFF, 6600) << 8 |
                        psi_channel(p & 0xFF, 15300);
                }
        }
}

TEST(PlacementPreview, TheFieldDrawnAsRowSpansMatchesTheFieldDrawnCellByCell) {
    struct Case {
        float s;
        std::pair<std::int32_t, std::int32_t> camera, pylon;
        vornakel::DdsRect area;
    };
    const Case cases[] = {
        {1.0f, {0, 0}, {300, 200}, {0, 0, 640, 480}},
        {2.25f, {37, 11}, {400, 260}, {0, 0, 1920, 1080}},   // the whole field, scaled
        {2.25f, {0, 0}, {40, 30}, {240, 0, 1440, 1080}},     // clipped at the left and the top
        {1.5f, {1000, 900}, {1290, 1150}, {80, 0, 960, 720}},
        {0.5f, {5, 5}, {-100, 600}, {0, 0, 800, 600}},       // half off the map
        {3.0f, {0, 0}, {700, 300}, {0, 0, 1280, 720}},       // past the right and bottom edges
    };
    for (const Case& c : cases) {
        Framebuffer spans(static_cast<std::uint32_t>(c.area.x + c.area.w), static_cast<std::uint32_t>(c.area.h));
        for (std::size_t i = 0; i < spans.pixels.size(); ++i)
            spans.pixels[i] = static_cast<std::uint32_t>(i * 2654435761u) & 0xFFFFFF;
        const Framebuffer untinted = spans;
        Framebuffer cells = spans;
        tint_psi_field(spans, c.pylon.first, c.pylon.second, c.camera, c.s, c.area);
        tint_per_cell(cells, c.pylon.first, c.pylon.second, c.camera, c.s, c.area);
        EXPECT_EQ(spans.pixels, cells.pixels) << "scale " << c.s << " pylon " << c.pylon.first;
        EXPECT_NE(spans.pixels, untinted.pixels) << "scale " << c.s << " pylon " << c.pylon.first;
    }
}

TEST(PlacementPreview, TheFootprintHasOneTilePer32PixelsAndAtLeastOne) {
    struct Case {
        std::uint32_t w, h;
        std::int32_t columns, rows;
    };
    for (const Case c : {Case{96, 64, 3, 2}, Case{16, 64, 1, 2}, Case{32, 32, 1, 1}, Case{128, 96, 4, 3}, Case{40, 8, 1, 1}}) {
        const ScreenFootprint f = screen_footprint(200, 100, c.w, c.h, {0, 0}, 1.0f, {0, 0, 640, 480});
        EXPECT_EQ(f.columns, c.columns) << c.w;
        EXPECT_EQ(f.rows, c.rows) << c.h;
        EXPECT_EQ(f.width, static_cast<std::int32_t>(c.w));
        // The last pixel falls in the last tile, the first in the first.
        EXPECT_EQ(footprint_tile(f, f.left, f.top), 0);
        EXPECT_EQ(footprint_tile(f, f.left + f.width - 1, f.top + f.height - 1), c.columns * c.rows - 1) << c.w;
    }
    // At scale 2.25 from a camera: the centre lands at (cx - camera) x s + origin, rounded outward.
    const ScreenFootprint f = screen_footprint(176, 96, 96, 64, {32, 16}, 2.25f, {240, 0, 1440, 1080});
    EXPECT_EQ(f.left, 456);  // 240 + 144 x 2.25 - 108
    EXPECT_EQ(f.top, 108);   // 80 x 2.25 - 72
    EXPECT_EQ(f.width, 216);
    EXPECT_EQ(f.height, 144);
    EXPECT_EQ(footprint_tile(f, 456 + 71, 108), 0);
    EXPECT_EQ(footprint_tile(f, 456 + 72, 108 + 72), 4);
}

TEST(PlacementPreview, TheGhostMixesOnlyThePixelsItDrewInsideItsArea) {
    PreviewScene s;
    // A 160 x 160 picture (640 pixels at scale 4) over a 32 x 32 footprint: it reaches past the
    // area of one footprint around the footprint.
    s.retail.files[hd_scene::anim_path(100 + T_GHOSTED)] = hd_scene::anim_file(1, 640, 640, 0x4080);
    s.place(T_GHOSTED, 160, 100);
    const sim::PlacementPreview p = s.app.world.placement_preview(0, T_GHOSTED, 160, 100);
    s.app.draw_placement_preview(s.fb);
    const std::int32_t left = p.x - 16, top = p.y - 16;
    // (new x 128 + saved x 127) / 255 of 0x004080 over grey.
    constexpr std::uint32_t MIXED = 0x3F5F80;
    const std::uint32_t tinted = p.ok ? 0x27984F : 0x653B4F;  // MIXED x (0.62, 1.6, 0.62) or (1.6, 0.62, 0.62)
    std::size_t mixed = 0;
    for (std::int32_t y = 0; y < 240; ++y)
        for (std::int32_t x = 0; x < 320; ++x) {
            const bool in_area = x >= left - 32 && x < left + 64 && y >= top - 32 && y < top + 64;
            const bool in_footprint = x >= left && x < left + 32 && y >= top && y < top + 32;
            if (!in_area)
                ASSERT_EQ(s.at(x, y), GREY) << x << ", " << y;
            else if (in_footprint)
                ASSERT_EQ(s.at(x, y), tinted) << x << ", " << y;
            else
                mixed += s.at(x, y) == MIXED;
        }
    // The picture covers the whole area.
    EXPECT_EQ(mixed, 96u * 96u - 32u * 32u);
}

TEST(PlacementPreview, TheHdUnitPassEndsWithThePreview) {
    PreviewScene s;
    s.place(T_SMALL, 160, 100);
    Framebuffer wb(1, 1);
    wb.pixels[0] = KEY_COLOUR;
    PhaseMarks marks;
    draw_world_hd(s.app, s.fb, wb, {}, marks, Clock::time_point{});
    EXPECT_EQ(s.changed(), 32u * 32u);
    ASSERT_FALSE(marks.marks.empty());
    EXPECT_EQ(marks.marks.back().first, "units");
}

}  // namespace
}  // namespace qm_view

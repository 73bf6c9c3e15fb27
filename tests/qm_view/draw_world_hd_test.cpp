// The HD branch of a match frame: the world-buffer blend, the HD units' layers (circles, glow,
// shadows, power, health bars, turrets), the light set, the bake allowance and tile warm-up, bad
// art, and a golden frame.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

#include <sched.h>

#include <gtest/gtest.h>

#include "core/sha256.hpp"
#include "fixtures/tileset.hpp"
#include "hd_scene.hpp"
#include "minimap_cache.hpp"

namespace qm_view {
namespace {

namespace sim = vornakel::sim;
namespace hs = vornakel::hd_sprites;
using hd_scene::Data;
using hd_scene::Scene;
using vornakel::Framebuffer;

constexpr std::uint16_t T_WALKER = 1;   // image 101
constexpr std::uint16_t T_BARLESS = 3;  // image 101, its sprite's bar width 0
constexpr std::uint16_t T_SHIELDED = 5; // image 101, with shields
constexpr std::uint16_t T_SIEGED = 30;  // image 130, turret type 31 (image 131)
constexpr std::uint16_t T_TURRET = 31;
constexpr std::uint16_t T_HALL = 106;   // a building whose Init spawns 150 under and 151 over
constexpr std::uint16_t T_NEXUS = 154;  // a building that needs no power
constexpr std::uint16_t T_PYLON = 156;
constexpr std::uint16_t T_GATE = 160;   // needs power
constexpr std::uint32_t BUILDING = vornakel::unit_flags::BUILDING;

Data draw_data() {
    Data d;
    d.type(T_WALKER, 101).type(T_BARLESS, 101).type(T_SHIELDED, 101).type(T_SIEGED, 130).type(T_TURRET, 131);
    d.type(T_HALL, 206, BUILDING).type(T_NEXUS, 254, BUILDING).type(T_PYLON, 256, BUILDING).type(T_GATE, 260, BUILDING);
    d.b.sprite(T_BARLESS, vornakel::SpriteType{.image = 101, .health_bar_width = 0, .selection_circle_offset = 10});
    vornakel::UnitType shielded = d.b.data().units[T_SHIELDED];
    shielded.shields_enabled = true;
    shielded.shields = 50;
    d.b.unit(T_SHIELDED, shielded);
    vornakel::UnitType tank = d.b.data().units[T_SIEGED];
    tank.subunit = T_TURRET;
    d.b.unit(T_SIEGED, tank);
    d.script(206, 1);
    d.scripts =
        ".script 1 20 hall\n"
        "hall: spawn_at_a 150 0 5\n"
        "spawn_at 151 3 4\n"
        "end\n";
    return d;
}

struct DrawScene : Scene {
    Framebuffer fb{320, 240};
    vornakel::DdsRect area{0, 0, 320, 240};
    Clock::time_point now{};

    DrawScene() : Scene(draw_data().build()) {
        art(101, 1, 16, 16, 0x4080);
        art(130, 6);
        art(131, 120);
        art(206, 1, 16, 16);
        art(254, 1, 16, 16);
        art(256, 1, 16, 16);
        art(260, 1, 16, 16);
        art(150, 1);
        art(151, 1);
        art(CIRCLE_IMAGE, 1, 16, 4);
        app.live_options.video_lighting = false;
    }
    // Draw calls the units of `list` make.
    std::uint64_t draws(std::vector<std::size_t> list) {
        hs::DRAW_STATS.unlit = 0;
        hs::DRAW_STATS.lit = 0;
        const auto parts = hd_parts_of(app, list, area, app.ui_scale);
        const vornakel::LightSet lights = hd_light_set(app, parts, area, 240, app.ui_scale);
        draw_hd_units(app, fb, list, parts, lights, area, app.ui_scale, now);
        return hs::DRAW_STATS.unlit.exchange(0) + hs::DRAW_STATS.lit.exchange(0);
    }
    void select(std::size_t i) { app.selection = {unit(i).id}; }
    void flash(std::size_t i) { app.order_target_flash = OrderFlash{unit(i).id, now}; }
};

// ---- the world-buffer blend ----

TEST(HdBlend, OnlyNonKeySamplesCountAndTheirWeightIsTheAlpha) {
    Framebuffer fb(12, 8);
    std::fill(fb.pixels.begin(), fb.pixels.end(), 0x102030u);
    Framebuffer wb(4, 4);
    std::fill(wb.pixels.begin(), wb.pixels.end(), KEY_COLOUR);
    const Framebuffer terrain = fb;
    blend_world_buffer(fb, wb, 2.0f, 0);
    EXPECT_EQ(fb.pixels, terrain.pixels) << "a buffer of the key colour only changes nothing";

    // Window pixel (1, 1) at scale 2 samples buffer pixels (0..1, 0..1), (1, 1) with weight
    // 0.25 x 0.25: that sample alone covers it.
    wb.pixels[1 * 4 + 1] = 0xFF0000;
    blend_world_buffer(fb, wb, 2.0f, 2);
    const std::uint32_t alpha = static_cast<std::uint32_t>(std::lround(0.0625 * 255));
    ASSERT_EQ(alpha, 16u);
    const auto mix = [&](std::uint32_t c, std::uint32_t old) { return (c * alpha + old * (255 - alpha)) / 255; };
    EXPECT_EQ(fb.pixels[1 * 12 + 3], mix(255, 0x10) << 16 | mix(0, 0x20) << 8 | mix(0, 0x30));
    // The rows of key colour only stay terrain, and so do the columns left of the battlefield.
    EXPECT_EQ(fb.pixels[2 * 12 + 1], 0x102030u);
    for (std::uint32_t x = 0; x < 12; ++x) {
        EXPECT_EQ(fb.pixels[0 * 12 + x], 0x102030u) << x;
        EXPECT_EQ(fb.pixels[6 * 12 + x], 0x102030u) << x;
    }
    // Four samples of colour cover a window pixel: it takes their colour.
    std::fill(wb.pixels.begin(), wb.pixels.end(), 0x00FF00u);
    blend_world_buffer(fb, wb, 2.0f, 2);
    EXPECT_EQ(fb.pixels[3 * 12 + 5], 0x00FF00u);
    EXPECT_EQ(fb.pixels[3 * 12 + 1], 0x102030u);
}

TEST(HdBlend, SizesClipToTheWindow) {
    Framebuffer wb(4, 4);
    std::fill(wb.pixels.begin(), wb.pixels.end(), 0x00FF00u);
    for (const std::int32_t x : {-3, 0, 5, 11, 40}) {
        Framebuffer fb(12, 5);
        blend_world_buffer(fb, wb, 3.0f, x);
        std::size_t expected = 0;
        for (std::int32_t c = 0; c < 12; ++c)
            expected += c >= x && c < x + 12 ? 5 : 0;
        EXPECT_EQ(hd_scene::count(fb, 0x00FF00), expected) << x;
    }
    Framebuffer fb(8, 8);
    blend_world_buffer(fb, wb, std::nanf(""), 0);
    blend_world_buffer(fb, Framebuffer(0, 0), 2.0f, 0);
    EXPECT_EQ(hd_scene::count(fb, 0), 64u);
}

// A window tall enough for many bands gives the pixels of one band: the thread is held to one
// CPU for the one-band run, as the band count follows its CPUs.
TEST(HdBlend, BandsGiveThePixelsOfOneBand) {
    vornakel::Framebuffer wb(213, 120);
    std::uint32_t seed = 7;
    for (std::uint32_t y = 0; y < wb.height; ++y)
        for (std::uint32_t x = 0; x < wb.width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            // Sparse rows, and key pixels inside the occupied ones.
            const bool keyed = y % 7 > 1 || (seed >> 28) < 3;
            wb.pixels[std::size_t{y} * wb.width + x] = keyed ? KEY_COLOUR : (seed >> 8) & 0xFFFFFF;
        }
    vornakel::Framebuffer base(480, 270);
    for (std::size_t i = 0; i < base.pixels.size(); ++i)
        base.pixels[i] = static_cast<std::uint32_t>(i * 2654435761u) >> 8;
    cpu_set_t all;
    CPU_ZERO(&all);
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    int first = 0;
    while (!CPU_ISSET(first, &all))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    for (const std::int32_t x : {0, 7, -5}) {
        vornakel::Framebuffer single = base, banded = base;
        ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
        blend_world_buffer(single, wb, 2.25f, x);
        ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
        blend_world_buffer(banded, wb, 2.25f, x);
        EXPECT_NE(single.pixels, base.pixels) << x;
        EXPECT_EQ(banded.pixels, single.pixels) << x;
    }
}

// ---- the units ----

TEST(HdUnits, CirclesShowForTheSelectionAndTheFlashButBarsOnlyForTheSelection) {
    struct Case {
        bool selected, flashing;
        std::uint64_t draws;  // circle + body, or the body alone
        bool bar;
    };
    const Case cases[] = {{false, false, 1, false}, {true, false, 2, true}, {true, true, 2, true}, {false, true, 2, false}};
    for (const Case& c : cases) {
        DrawScene s;
        const std::size_t i = s.add(0, T_WALKER, 100, 100);
        if (c.selected)
            s.select(i);
        if (c.flashing)
            s.flash(i);
        EXPECT_EQ(s.draws({i}), c.draws) << c.selected << c.flashing;
        EXPECT_EQ(hd_scene::count(s.fb, HD_BAR_EMPTY) > 0, c.bar) << c.selected << c.flashing;
    }
    // The flash blinks off in its odd eighths of a second.
    DrawScene s;
    const std::size_t i = s.add(0, T_WALKER, 100, 100);
    s.flash(i);
    s.now += std::chrono::milliseconds(130);
    EXPECT_EQ(s.draws({i}), 1u);
}

TEST(HdUnits, AVedadodBuildingUnderConstructionShowsOnlyItsGlow) {
    DrawScene s;
    const std::size_t i = s.add(2, T_NEXUS, 100, 100);
    s.unit(i).completed = false;
    s.unit(i).work_time_total = 100;
    s.unit(i).work_timer = 50;
    s.app.local_player = 2;
    s.select(i);
    EXPECT_EQ(s.draws({i}), 2u) << "circle and glow";
    EXPECT_EQ(hd_scene::count(s.fb, HD_BAR_EMPTY), 0u) << "no health bar";
    const std::uint32_t p = s.fb.pixels[100 * 320 + 100];
    const std::uint32_t r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
    EXPECT_GT(b, g);
    EXPECT_GT(g, r);
    EXPECT_GT(b, 0x60u);
    // Another race's building under construction is drawn as itself.
    DrawScene t;
    const std::size_t j = t.add(0, T_NEXUS, 100, 100);
    t.unit(j).completed = false;
    t.unit(j).work_time_total = 100;
    EXPECT_EQ(t.draws({j}), 1u);
    EXPECT_EQ(t.fb.pixels[100 * 320 + 100] & 0xFF, 0x80u);
}

TEST(HdUnits, APylonPowersBuildingsInsideItsField) {
    struct Case {
        std::int32_t dx, dy;
        bool powered;
    };
    const Case cases[] = {{0, 159, true}, {0, 160, false}, {0, -191, true}, {0, -192, false},
                          {255, 0, true}, {256, 0, false}, {-287, 0, true}, {-288, 0, false}, {-287, -191, false}};
    for (const Case& c : cases) {
        DrawScene s;
        const std::size_t gate = s.add(2, T_GATE, 300, 300);
        s.add(2, T_PYLON, 300 - c.dx, 300 - c.dy);
        // Body alone, or the body and its darkening.
        EXPECT_EQ(s.draws({gate}), c.powered ? 1u : 2u) << c.dx << " " << c.dy;
    }
    // Another owner's pylon, or one not yet built, powers nothing; a Veveda building needs none.
    DrawScene s;
    const std::size_t gate = s.add(2, T_GATE, 300, 300);
    const std::size_t pylon = s.add(1, T_PYLON, 300, 280);
    EXPECT_EQ(s.draws({gate}), 2u);
    s.unit(pylon).owner = 2;
    s.unit(pylon).completed = false;
    EXPECT_EQ(s.draws({gate}), 2u);
    s.unit(pylon).completed = true;
    EXPECT_EQ(s.draws({gate}), 1u);
    const std::size_t other = s.add(0, T_GATE, 50, 50);
    EXPECT_EQ(s.draws({other}), 1u);
}

TEST(HdUnits, HealthBarsAreNineteenUnitsAtLeastAndFiveOrSevenRowsHigh) {
    const std::pair<std::int32_t, std::int32_t> widths[] = {{0, 19}, {1, 19}, {19, 19}, {20, 19}, {21, 19},
                                                            {22, 22}, {24, 22}, {25, 25}, {64, 64}};
    for (const auto& [w, units] : widths)
        EXPECT_EQ(hd_bar_width(w), units) << w;

    for (const bool shields : {false, true}) {
        DrawScene s;
        const std::size_t i = s.add(0, shields ? T_SHIELDED : T_BARLESS, 100, 100);
        s.unit(i).hp = 100 << 8;
        s.unit(i).shields = 50 << 8;
        s.select(i);
        s.draws({i});
        std::set<std::uint32_t> rows, columns;
        for (std::uint32_t y = 0; y < 240; ++y)
            for (std::uint32_t x = 0; x < 320; ++x)
                if ((s.fb.pixels[y * 320 + x] & 0xFFFFFF) == HD_BAR_EMPTY) {
                    rows.insert(y);
                    columns.insert(x);
                }
        EXPECT_EQ(rows.size(), shields ? 7u : 5u);
        EXPECT_EQ(columns.size(), shields ? 22u : 19u);
        // Full hit points at scale 1: every third pixel of a bar row is its colour darkened, the
        // others separators.
        const std::uint32_t hp_row = *rows.begin() + (shields ? 4 : 2);
        const std::uint32_t left = *columns.begin();
        EXPECT_EQ(s.fb.pixels[hp_row * 320 + left + 3] & 0xFFFFFF, 0x154F15u);
        EXPECT_EQ(s.fb.pixels[hp_row * 320 + left + 4] & 0xFFFFFF, HD_BAR_EMPTY);
        EXPECT_EQ(s.fb.pixels[*rows.begin() * 320 + left + 3] & 0xFFFFFF, HD_BAR_EMPTY);
    }
}

TEST(HdUnits, ShadowStackingOffDrawsNoUnderlay) {
    for (const bool stacking : {true, false}) {
        DrawScene s;
        s.app.live_options.video_shadow_stacking = stacking;
        const std::size_t i = s.add(0, T_HALL, 100, 100);
        // Body and overlay, and the underlay's shadow only with stacking on.
        EXPECT_EQ(s.draws({i}), stacking ? 3u : 2u);
    }
}

TEST(HdUnits, SiegeTurretBases) {
    const std::tuple<bool, std::uint8_t, std::int32_t> cases[] = {
        {false, 12, 85}, {false, 11, 0}, {false, 23, 34}, {false, 24, 17}, {false, 18, 34 + 17},
        {true, 64, 85}, {true, 61, 68}, {true, 52, 17}, {true, 1, 17}};
    for (const auto& [unsiege, t, base] : cases)
        EXPECT_EQ(siege_turret_base(unsiege ? sim::Order{sim::Order::Unsiege{}} : sim::Order{sim::Order::Siege{}}, t),
                  base)
            << unsiege << " " << int(t);
    EXPECT_EQ(siege_turret_base(sim::Order{}, 12), -1);

    // The turret draws with its base: a 120-frame turret at counter 12 shows frame 85.
    DrawScene s;
    const std::size_t i = s.add(0, T_SIEGED, 100, 100);
    s.unit(i).order = sim::Order{sim::Order::Siege{}};
    s.unit(i).special_timer = 12;
    s.unit(i).turret_facing = 0;
    EXPECT_EQ(s.draws({i}), 2u);
    // Frame 85 paints red 85 (the frame number) over the body's 0.
    EXPECT_EQ(s.fb.pixels[100 * 320 + 100] >> 16 & 0xFF, 85u);
    s.unit(i).special_timer = 11;
    s.draws({i});
    EXPECT_EQ(s.fb.pixels[100 * 320 + 100] >> 16 & 0xFF, 0u);
}

// ---- lights ----

TEST(HdLights, ALitRecordLandsAtThePartsOffsetAQuarterScaled) {
    vornakel::fixtures::anim::Lit lit;
    lit.images.resize(160);
    lit.images[101] = std::vector<vornakel::fixtures::anim::Light>{{10, 2, 255, 0, 51, 40, 150}};
    auto table = vornakel::LitTable::parse(vornakel::fixtures::anim::write_lit(lit));
    ASSERT_TRUE(table.has_value());
    for (const bool mirrored : {false, true}) {
        DrawScene s;
        s.app.lit_table = *table;
        s.app.live_options.video_lighting = true;
        s.app.ui_scale = 2.0f;
        s.art(101, 34, 16, 16);
        const std::size_t i = s.add(0, T_WALKER, 100, 100);
        s.unit(i).facing = mirrored ? 200 : 0;
        const auto parts = hd_parts_of(s.app, std::vector<std::size_t>{i}, s.area, 2.0f);
        const vornakel::LightSet set = hd_light_set(s.app, parts, s.area, 240, 2.0f);
        ASSERT_EQ(set.lights.size(), 1u);
        const vornakel::ScreenLight& l = set.lights[0];
        // (10 + 0 - 16 / 2, 2 + 0 - 16 / 2) x 0.25 x 2 from the body at (200, 200).
        EXPECT_FLOAT_EQ(l.x, 200 + (mirrored ? -2 : 2) * 0.5f);
        EXPECT_FLOAT_EQ(l.y, 200 - 6 * 0.5f);
        EXPECT_FLOAT_EQ(l.red, 1.0f);
        EXPECT_FLOAT_EQ(l.blue, 0.2f);
        EXPECT_FLOAT_EQ(l.radius, 80.0f);
        EXPECT_FLOAT_EQ(l.intensity, 1.5f);
        EXPECT_FLOAT_EQ(set.eye_x, 160.0f);
        EXPECT_FLOAT_EQ(set.eye_y, 180.0f);

        s.app.live_options.video_lighting = false;
        EXPECT_TRUE(hd_light_set(s.app, parts, s.area, 240, 2.0f).lights.empty());
    }
}

// ---- bad art ----

TEST(HdBadInput, MissingFramesRecordsAndMegatilesAreSkipped) {
    // A light list shorter than the frame: its last record; a frame past the image: no light.
    vornakel::fixtures::anim::Lit lit;
    lit.images.resize(102);
    lit.images[101] = std::vector<vornakel::fixtures::anim::Light>{{1, 1, 9, 9, 9, 4, 100}};
    DrawScene s;
    s.app.lit_table = vornakel::LitTable::parse(vornakel::fixtures::anim::write_lit(lit));
    ASSERT_TRUE(s.app.lit_table.has_value());
    s.app.live_options.video_lighting = true;
    s.art(101, 34, 16, 16);
    const std::size_t i = s.add(0, T_WALKER, 100, 100);
    s.unit(i).facing = 40;
    HdParts p = *s.app.hd_unit_parts(i, 0, 0, 1.0f);
    const std::vector<std::optional<HdParts>> one = {p};
    EXPECT_EQ(hd_light_set(s.app, one, s.area, 240, 1.0f).lights.size(), 1u);
    p.body.frame = 500;
    const std::vector<std::optional<HdParts>> past = {p};
    EXPECT_TRUE(hd_light_set(s.app, past, s.area, 240, 1.0f).lights.empty());
    // Drawing a frame the image lacks draws nothing.
    hs::DRAW_STATS.unlit = 0;
    hs::DRAW_STATS.lit = 0;
    draw_hd_units(s.app, s.fb, std::vector<std::size_t>{i}, past, {}, s.area, 1.0f, s.now);
    EXPECT_EQ(hs::DRAW_STATS.unlit + hs::DRAW_STATS.lit, 0u);
    // Megatiles past the terrain's entries decode nothing.
    auto hd = vornakel::HdTerrain::parse(vornakel::fixtures::tileset::hd_megatile_file(
        {vornakel::fixtures::dds::argb_file(8, 8, std::vector<std::uint32_t>(64, 0xFF336699))}));
    ASSERT_TRUE(hd.has_value());
    EXPECT_EQ(hd->tile(1, 32), nullptr);
    EXPECT_EQ(hd->tile(65535, 32), nullptr);
    EXPECT_NE(hd->tile(0, 32), nullptr);
}

// ---- bake allowance and warm-up ----

vornakel::HdTerrain four_tiles() {
    std::vector<vornakel::Bytes> images;
    for (const std::uint32_t c : {0xFF204020u, 0xFF2040A0u, 0xFF806040u, 0xFFC0A060u})
        images.push_back(vornakel::fixtures::dds::argb_file(8, 8, std::vector<std::uint32_t>(64, c)));
    auto hd = vornakel::HdTerrain::parse(vornakel::fixtures::tileset::hd_megatile_file(images));
    if (!hd)
        std::abort();
    return std::move(*hd);
}

TEST(HdFrame, TheBakeAllowanceNeedsAStillCamera) {
    DrawScene s;
    s.app.camera = {32, 64};
    hd_bake_and_warm(s.app, 1.0f);
    hd_bake_and_warm(s.app, 1.0f);
    EXPECT_EQ(hs::rebakes(), 2);
    s.app.camera = {33, 64};
    hd_bake_and_warm(s.app, 1.0f);
    EXPECT_EQ(hs::rebakes(), 0);
    EXPECT_EQ(minimap_cache::LAST_CAMERA, (minimap_cache::CameraPoint{33, 64}));
    hd_bake_and_warm(s.app, 1.0f);
    EXPECT_EQ(hs::rebakes(), 2);
}

TEST(HdFrame, TheWarmUpDecodesTheWholeMapOncePerMapAndTileSize) {
    DrawScene s;
    const auto files = vornakel::fixtures::tileset::sample_tileset();
    s.app.tileset.cv5 = files.cv5;
    // Tiles 0..3 are megatiles 0..3: the first half of the map megatile 0, the second 2.
    for (std::size_t i = 0; i < 1024; ++i)
        s.app.scenario.tiles[i] = i < 512 ? 0 : 2;
    s.app.hd_terrain = four_tiles();
    minimap_cache::WARM = {};
    hd_bake_and_warm(s.app, 1.0f);
    EXPECT_EQ(s.app.hd_terrain->cached_tiles(), 2u);
    EXPECT_EQ(minimap_cache::WARM.resume, 1024u);
    EXPECT_EQ(minimap_cache::WARM.tile_size, 32u);

    // The same map and size again: nothing is decoded, even into an empty cache.
    s.app.hd_terrain = four_tiles();
    hd_bake_and_warm(s.app, 1.0f);
    EXPECT_EQ(s.app.hd_terrain->cached_tiles(), 0u);
    // It resumes where it stopped: only the second half's megatile.
    minimap_cache::WARM.resume = 512;
    hd_bake_and_warm(s.app, 1.0f);
    EXPECT_EQ(s.app.hd_terrain->cached_tiles(), 1u);
    EXPECT_NE(s.app.hd_terrain->tile(2, 32), nullptr);
    // A new scale starts over at size 48.
    hd_bake_and_warm(s.app, 1.5f);
    EXPECT_EQ(minimap_cache::WARM.tile_size, 48u);
    EXPECT_EQ(s.app.hd_terrain->cached_tiles(), 3u);
    // Another map too.
    std::vector<std::uint16_t> other(1024, 3);
    s.app.scenario.tiles.swap(other);
    hd_bake_and_warm(s.app, 1.5f);
    EXPECT_EQ(s.app.hd_terrain->cached_tiles(), 4u);
    minimap_cache::WARM = {};
}

// ---- the whole HD frame ----

TEST(HdFrame, TheFrameIsHdWithHdTerrainTheOptionAndScaleOne) {
    DrawScene s;
    EXPECT_FALSE(hd_frame_on(s.app));
    s.app.hd_terrain = four_tiles();
    EXPECT_TRUE(hd_frame_on(s.app));
    s.app.ui_scale = 0.99f;
    EXPECT_FALSE(hd_frame_on(s.app));
    s.app.ui_scale = 1.0f;
    s.app.live_options.video_hd = false;
    EXPECT_FALSE(hd_frame_on(s.app));
}

TEST(HdFrame, TheWorldBufferLeavesTerrainAndHdUnitsToTheHdDrawing) {
    DrawScene s;
    s.retail.files.erase(hd_scene::anim_path(260));  // the gate has no HD art
    s.app.view_size = {200, 100};
    const std::size_t near = s.add(0, T_WALKER, 50, 50);
    const std::size_t gate = s.add(0, T_GATE, 120, 40);
    const std::size_t far = s.add(0, T_WALKER, 900, 900);
    HdPass pass{240, {}};
    const Framebuffer wb = draw_world_buffer(s.app, s.now, nullptr, &pass);
    EXPECT_EQ(pass.list, (std::vector<std::size_t>{near, far})) << "off the view too: the HD drawing clips";
    EXPECT_EQ(wb.width, 200u);
    EXPECT_EQ(wb.height, 240u);
    EXPECT_EQ(wb.pixels[0], KEY_COLOUR) << "no terrain";
    EXPECT_EQ(wb.pixels[50 * 200 + 50], KEY_COLOUR);
    EXPECT_NE(wb.pixels[40 * 200 + 120], KEY_COLOUR) << "the gate is drawn in classic art";
    static_cast<void>(gate);
    // Without the HD pass the same frame is classic: terrain everywhere and no list.
    const Framebuffer classic = draw_world_buffer(s.app, s.now);
    EXPECT_EQ(hd_scene::count(classic, KEY_COLOUR), 0u);
    EXPECT_EQ(classic.height, 100u);
}

// A fixture map in HD at 1280 x 720: HD terrain, a dozen units with overlays and a turret, a
// selected unit with its bar, an unpowered building, fog over part of the map, and the console
// minimap in the corner.
TEST(HdFrame, GoldenFrame) {
    DrawScene s;
    const auto files = vornakel::fixtures::tileset::sample_tileset();
    s.app.tileset.cv5 = files.cv5;
    s.app.tileset.vx4ex = files.vx4ex;
    s.app.tileset.vr4 = files.vr4;
    s.app.tileset.palette = vornakel::fixtures::tileset::sample_palette();
    s.app.tileset.file_palette = s.app.tileset.palette;
    for (std::size_t k = 0; k < s.app.scenario.tiles.size(); ++k)
        s.app.scenario.tiles[k] = static_cast<std::uint16_t>((k * 7 + k / 32) % 4);
    s.app.hd_terrain = four_tiles();
    s.art(101, 34, 64, 64, 0x60A0);
    s.art(130, 6, 96, 96, 0x8040);
    s.art(131, 120, 64, 48, 0x2020);
    s.art(206, 1, 160, 128, 0x7050);
    s.art(150, 1, 160, 128, 0x1010);
    s.art(151, 1, 48, 48, 0xC0C0);
    s.art(260, 1, 128, 128, 0xA0A0);
    s.art(256, 1, 96, 96, 0x50F0);
    s.art(CIRCLE_IMAGE, 1, 96, 32, 0xFFFF);
    s.app.live_options.video_lighting = true;
    vornakel::fixtures::anim::Lit lit;
    lit.images.resize(152);
    lit.images[151] = std::vector<vornakel::fixtures::anim::Light>{{24, 24, 255, 160, 40, 48, 120}};
    s.app.lit_table = vornakel::LitTable::parse(vornakel::fixtures::anim::write_lit(lit));
    s.app.camera = {64, 32};
    s.app.fog_shown = true;
    auto& v = s.app.world.vision.emplace(32, 32);
    for (std::size_t k = 0; k < 32 * 32; ++k) {
        v.explored[k] = k % 32 < 24 ? 1u : 0u;
        v.visible[k] = k % 32 < 18 ? 1u : 0u;
    }
    std::vector<std::size_t> units;
    for (std::int32_t k = 0; k < 8; ++k) {
        const std::size_t i = s.add(0, T_WALKER, 120 + 60 * k, 120 + 25 * (k % 3));
        s.unit(i).facing = static_cast<std::uint8_t>(k * 37);
        units.push_back(i);
    }
    const std::size_t tank = s.add(0, T_SIEGED, 200, 300);
    s.unit(tank).turret_facing = 150;
    s.add(0, T_HALL, 400, 300);
    s.add(2, T_GATE, 500, 330);
    s.add(2, T_PYLON, 150, 500);  // too far to power the gate
    s.select(units[2]);
    s.unit(units[2]).hp = 40 << 8;
    Framebuffer fb(1280, 720);
    s.app.draw_frame(fb, Clock::time_point{});
    EXPECT_TRUE(std::none_of(s.app.stub_calls.begin(), s.app.stub_calls.end(),
                             [](const std::string& c) { return c.starts_with("draw_frame failed"); }));
    if (const char* out = std::getenv("VK_GOLDEN_OUT"))
        static_cast<void>(fb.write_bmp(out));
    EXPECT_EQ(vornakel::to_hex(vornakel::sha256(fb.bmp_bytes())),
              "20d9a922e78cb0db877dcdd192d00bb37ebd910ecaf0b816904948f7288d6431");
}

}  // namespace
}  // namespace qm_view

// The battlefield frame: its dispatch and phase order, the shared drawing rules, and the classic
// world buffer drawn from a fixture match.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "core/sha256.hpp"
#include "draw_rules.hpp"
#include "draw_scene.hpp"
#include "memory_retail.hpp"
#include "render/hd_terrain.hpp"

namespace qm_view {
namespace {

using namespace draw_scene;
using vornakel::Framebuffer;
namespace sim = vornakel::sim;

Clock::time_point at_seconds(double s) {
    return Clock::time_point{} + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
}

// ---- rules ----

TEST(DrawRules, FogAppliesToPlayersAndToObserversWithoutASetup) {
    struct Case {
        std::uint64_t local;
        bool revealed, setup, shown, fog;
    };
    const Case cases[] = {
        {0, false, false, true, true},   // a player
        {0, true, false, true, false},   // whose map is revealed
        {0, false, true, true, true},    // the setup does not matter for a player
        {0, false, false, false, false}, // fog key off
        {5, false, true, true, false},   // observer in a set-up match: never fog
        {5, false, false, true, true},   // observer without a setup
    };
    for (const Case& c : cases) {
        Scene s;
        s.app.world.players[0].cheat_map_revealed = c.revealed;
        EXPECT_EQ(fog_applies(s.app.world, c.local, c.shown, c.setup), c.fog) << c.local << c.revealed << c.setup;
    }
}

TEST(DrawRules, AnObserverIsTestedWithItsIndexModulo32) {
    Scene s;
    s.app.world.vision = vornakel::Vision(8, 8);
    s.app.world.vision->visible[1 * 8 + 2] = 1u << 1;  // tile (2, 1) seen by bit 1
    EXPECT_TRUE(point_visible(s.app.world, 33, 2 * 32 + 5, 32 + 31));
    EXPECT_FALSE(point_visible(s.app.world, 34, 2 * 32 + 5, 32 + 31));
    EXPECT_FALSE(point_visible(s.app.world, 33, 2 * 32 + 5, 2 * 32));  // next tile down
    EXPECT_FALSE(point_visible(s.app.world, 33, -1, 40));             // off the map
    s.app.world.vision.reset();
    EXPECT_TRUE(point_visible(s.app.world, 33, -1, 40));  // no vision data: no test
}

TEST(DrawRules, PlayerColours) {
    Scene s;
    auto& p = s.app.world.players;
    p[0].colour = 23;
    p[1].colour = 4;
    p[2].colour.reset();
    EXPECT_EQ(player_colour(s.app.world, 0), 0xE6E6E6u);
    EXPECT_EQ(player_colour(s.app.world, 1), 0xFF8C00u);
    EXPECT_EQ(player_colour(s.app.world, 2), 0x00C8C8u);   // slot colour
    EXPECT_EQ(player_colour(s.app.world, 13), 0x0050FFu);  // outside the list: slot 13 mod 12
    p[0].colour = 0;
    EXPECT_EQ(player_colour(s.app.world, 0), 0xE6E6E6u);
    p[0].colour = 22;
    EXPECT_EQ(player_colour(s.app.world, 0), 0x282828u);
}

TEST(DrawRules, FacingDirections) {
    struct Case {
        std::uint8_t facing, direction;
        bool mirrored;
    };
    const Case cases[] = {{0, 0, false},   {3, 0, false},    {4, 1, false},   {131, 16, false},
                          {132, 15, true}, {251, 1, true},   {252, 0, false}, {255, 0, false}};
    for (const Case& c : cases) {
        const SheetDirection d = sheet_direction(c.facing);
        EXPECT_EQ(d.direction, c.direction) << int(c.facing);
        EXPECT_EQ(d.mirrored, c.mirrored) << int(c.facing);
    }
    EXPECT_EQ(world_pixel(-511), -1);  // toward zero
    EXPECT_EQ(world_pixel(511), 1);
}

// ---- dispatch ----

const std::vector<std::string> MATCH_PHASES = {
    "smooth_facings", "palette_cycling", "clear", "animator", "unit_sounds", "world_buffer", "terrain",
    "fog_memory", "draw_list", "units", "ctf_flags", "overlays", "profile_start", "scale",
    "fog_memory_restore", "stretch", "hud", "overlay", "pad_hints", "profile_line"};

struct Recorded {
    std::vector<std::string> phases;
    std::vector<std::string> calls;
};

Recorded run_frame(App& app, Framebuffer& fb, Clock::time_point now = Clock::time_point{}) {
    Recorded r;
    app.stub_calls.clear();
    app.frame_probe = [&](std::string_view p) { r.phases.emplace_back(p); };
    app.draw_frame(fb, now);
    r.calls = app.stub_calls;
    app.frame_probe = nullptr;
    return r;
}

TEST(DrawFrame, DispatchesToTheFirstScreenShown) {
    struct Case {
        bool intro, menu, briefing;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {true, true, true, {"play_music title"}},  // the intro's empty playlist ends at once
        {false, true, true,
         {"draw_menu_screen", "copy_menu_static true", "draw_menu_clips", "draw_menu_entries true false",
          "draw_menu_frame_text"}},
        {false, false, true, {}},  // the text briefing, drawn in the game-area box, records nothing
    };
    for (const Case& c : cases) {
        Scene s;
        s.app.intro_playing = c.intro;
        s.app.menu_shown = c.menu;
        s.app.briefing_shown = c.briefing;
        Framebuffer fb(64, 36);
        const Recorded r = run_frame(s.app, fb);
        EXPECT_EQ(r.calls, c.calls);
        EXPECT_TRUE(r.phases.empty());
        if (!c.intro && !c.menu) {
            EXPECT_EQ(fb.pixels[0], 0x060A18u) << "the text briefing's sky";
        }
    }
}

TEST(DrawFrame, DeclaredPaintersAndSoundsRecordTheirCalls) {
    Scene s;
    Framebuffer fb(8, 8);
    s.app.stub_calls.clear();
    s.app.play_ack();
    s.app.play_selected();
    EXPECT_EQ(s.app.stub_calls, (std::vector<std::string>{"play_ack", "play_selected"}));
}

TEST(DrawFrame, AMatchFrameRunsEveryPhaseInOrder) {
    Scene s;
    s.app.live_options.video_pillarbox = true;
    Framebuffer fb(64, 36);
    std::fill(fb.pixels.begin(), fb.pixels.end(), 0xFFFFFFu);
    const Recorded r = run_frame(s.app, fb);
    EXPECT_EQ(r.phases, MATCH_PHASES);
    // The console draws its three counters through the glue text service.
    std::vector<std::string> painters;
    std::size_t texts = 0;
    for (const std::string& c : r.calls) {
        if (c.starts_with("glue_text_face"))
            ++texts;
        else
            painters.push_back(c);
    }
    EXPECT_EQ(texts, 3u);
    // Every HUD piece and the overlay draw for themselves now; nothing else is left recording.
    EXPECT_EQ(painters, std::vector<std::string>{});
    // The frame's geometry gives a 64x36 window the smallest view, 320x180.
    EXPECT_EQ(s.app.view_size, (std::pair<std::int32_t, std::int32_t>{320, 180}));
    EXPECT_TRUE(vornakel::GAME_PILLARBOX);
    // The clear reached every pixel the scaled world buffer did not cover.
    EXPECT_EQ(std::count(fb.pixels.begin(), fb.pixels.end(), 0xFFFFFFu), 0);
}

TEST(DrawFrame, AMenuClearsPillarboxAndTimesItsTransitionFromTheFrame) {
    Scene s;
    s.app.menu_shown = true;
    s.app.live_options.video_pillarbox = true;
    s.app.menu_transition_began = true;
    Framebuffer fb(64, 36);
    run_frame(s.app, fb, at_seconds(7));
    EXPECT_FALSE(vornakel::GAME_PILLARBOX);
    EXPECT_FALSE(s.app.menu_transition_began);
    EXPECT_EQ(s.app.menu_transition_start, at_seconds(7));
    // Without a new transition the start stays.
    run_frame(s.app, fb, at_seconds(9));
    EXPECT_EQ(s.app.menu_transition_start, at_seconds(7));
}

// ---- terrain layer ----

TEST(DrawWorld, ATileRingedByCreepUsesTheFullMaskAndTheLivePalette) {
    Scene s;
    auto& w = s.app.world;
    w.creep.assign(64, 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            w.creep[y * 8 + x] = (x == 1 && y == 1) ? 0 : 1;
    // Edge frame e painted with index 60 + e over the whole tile.
    s.app.tileset.creep_sheet = make_sheet(38, 32, 32, 60, true);
    const std::uint8_t code = vornakel::render::creep_edge_frame_table()[255];
    ASSERT_GT(code, 0);
    const std::uint8_t index = static_cast<std::uint8_t>(60 + code - 1);
    const Framebuffer wb = s.draw();
    EXPECT_EQ(at(wb, 48, 48), s.app.tileset.palette[index]);
    // A creep tile itself is the tileset's creep tile of the variant the lookup gave it.
    const vornakel::render::CreepView creep = s.app.creep_lookup();
    Framebuffer tile(32, 32);
    s.app.tileset.draw_tile(tile, creep.at(0, 0), 0, 0);
    EXPECT_EQ(at(wb, 5, 7), at(tile, 5, 7));
    s.app.tileset.draw_tile(tile, creep.at(2, 0), 0, 0);
    EXPECT_EQ(at(wb, 64 + 9, 3), at(tile, 9, 3));
    // A tile with creep on one side only takes another edge; no creep around: terrain.
    EXPECT_NE(at(wb, 3 * 32 + 16, 16), s.app.tileset.palette[index]);
    s.app.tileset.palette[index] = 0xABCDEF;
    EXPECT_EQ(at(s.draw(), 48, 48), 0xABCDEFu);
}

TEST(DrawWorld, FogDarkensExploredTilesAndBlacksUnexploredOnes) {
    Scene s;
    s.app.tileset.palette.fill(0xFF0100);
    s.app.fog_shown = true;
    s.app.local_player = 2;
    auto& v = s.app.world.vision.emplace(8, 8);
    v.explored[0] = v.visible[0] = 1u << 2;  // (0, 0) seen
    v.explored[1] = 1u << 2;                 // (1, 0) explored only
    v.explored[2] = v.visible[2] = 1u << 1;  // (2, 0) seen by another player
    const Framebuffer wb = s.draw();
    EXPECT_EQ(at(wb, 10, 10), 0xFF0100u);
    EXPECT_EQ(at(wb, 32 + 10, 10), 0x690000u);  // 255 -> 105, 1 -> 0
    EXPECT_EQ(at(wb, 64 + 10, 10), 0u);
    // The fog key off: nothing darkens.
    s.app.fog_shown = false;
    EXPECT_EQ(at(s.draw(), 64 + 10, 10), 0xFF0100u);
}

TEST(DrawWorld, BadMapsDrawNothingOutsideTheirTiles) {
    struct Case {
        std::uint32_t width, height;
        std::size_t tiles;
    };
    const Case cases[] = {{0, 8, 0}, {8, 0, 0}, {8, 8, 3}, {8, 8, 0}};
    for (const Case& c : cases) {
        Scene s;
        s.app.scenario.width = c.width;
        s.app.scenario.height = c.height;
        s.app.scenario.tiles.assign(c.tiles, 0);
        s.app.world.creep.assign(2, 1);  // shorter than the map
        s.app.tileset.creep_sheet = make_sheet(2, 32, 32, 60, true);
        const Framebuffer wb = s.draw();
        // Only the given tiles (and creep beside them) may draw: row 2 onward stays black.
        for (std::int32_t y = 64; y < 256; y += 17)
            EXPECT_EQ(at(wb, 100, y), 0u) << c.width << " " << c.tiles;
    }
}

// ---- draw list ----

TEST(DrawWorld, DrawListSortsByElevationThenYWithBuildersAfterTheirBuilding) {
    Scene s;
    const std::size_t building = s.add(0, T_PLAIN, 100, 120);
    const std::size_t above = s.add(0, T_PLAIN, 100, 90);   // constructs it, stands higher
    const std::size_t below = s.add(0, T_PLAIN, 100, 150);  // constructs it, stands lower
    const std::size_t tie_a = s.add(1, T_PLAIN, 20, 60);
    const std::size_t tie_b = s.add(1, T_PLAIN, 40, 60);
    const std::size_t dead = s.add(1, T_PLAIN, 40, 10);
    s.unit(dead).alive = false;
    const std::uint32_t id = s.unit(building).id;
    s.unit(above).order = sim::Order::Construct{id};
    s.unit(below).order = sim::Order::Construct{id};
    EXPECT_EQ(build_draw_list(s.app), (std::vector<std::size_t>{tie_a, tie_b, building, above, below}));
}

// ---- unit pass ----

TEST(DrawWorld, UnitsBeyond160PixelsOutsideTheBufferAreSkipped) {
    for (const std::int32_t x : {-160, -161}) {
        Scene s;
        const std::size_t i = s.add(0, 1, 10, 100);  // sprite 20: the 400-wide circle
        s.unit(i).x = x * 256;
        s.app.selection = {s.unit(i).id};
        EXPECT_EQ(count(s.draw(), CIRCLE_OWN) > 0, x == -160) << x;
    }
}

TEST(DrawWorld, SelectionCircleColours) {
    struct Case {
        const char* what;
        std::uint8_t owner;
        std::uint16_t type;
        bool attached;
        std::uint64_t local;
        std::uint32_t colour;
    };
    const Case cases[] = {
        {"own", 0, T_BANK, false, 0, CIRCLE_OWN},
        {"hostile", 1, T_BANK, false, 0, CIRCLE_ENEMY},
        {"same team", 2, T_BANK, false, 0, CIRCLE_OTHER},
        {"neutral slot 11", 11, T_BANK, false, 0, CIRCLE_OTHER},
        {"own detached add-on", 0, T_ADDON, false, 0, CIRCLE_OTHER},
        {"own attached add-on", 0, T_ADDON, true, 0, CIRCLE_OWN},
        {"enemy detached add-on", 1, T_ADDON, false, 0, CIRCLE_OTHER},
        {"enemy attached add-on", 1, T_ADDON, true, 0, CIRCLE_ENEMY},
        {"resource", 1, T_MINERAL, false, 0, CIRCLE_OTHER},
        {"seen by an observer", 2, T_BANK, false, 7, CIRCLE_ENEMY},
    };
    for (const Case& c : cases) {
        Scene s;
        s.app.local_player = static_cast<std::uint32_t>(c.local);
        const std::size_t i = s.add(c.owner < 3 ? c.owner : 0, c.type, 100, 100);
        s.unit(i).owner = c.owner;
        s.unit(i).addon_attached = c.attached;
        s.app.selection = {s.unit(i).id};
        const Framebuffer wb = s.draw();
        EXPECT_EQ(count(wb, c.colour), 20u) << c.what;  // the circle is 20 pixels
    }
}

TEST(DrawWorld, HealthBarWidthsAndTheLocalPlayersGreen) {
    struct Case {
        std::uint16_t type;
        std::int32_t hp_share;  // of 4
        std::uint32_t local, owner;
        std::size_t filled;
        std::uint32_t colour;
    };
    const Case cases[] = {
        {T_BANK, 4, 0, 0, 16, BAR_OWN}, {T_WIDE, 4, 0, 0, 58, BAR_OWN}, {T_HUGE, 4, 0, 0, 64, BAR_OWN},
        {T_HUGE, 2, 0, 0, 32, BAR_OWN},
        // The player in slot 1 sees their own units green and slot 0's red.
        {T_BANK, 4, 1, 1, 16, BAR_OWN}, {T_BANK, 4, 1, 0, 16, BAR_OTHER},
    };
    for (const Case& c : cases) {
        Scene s;
        s.app.local_player = c.local;
        const std::size_t i = s.add(static_cast<std::uint8_t>(c.owner), c.type, 128, 128);
        const auto& t = s.app.world.game_data->units[c.type];
        s.unit(i).hp = t.hit_points * c.hp_share / 4;
        s.app.selection = {s.unit(i).id};
        const Framebuffer wb = s.draw();
        EXPECT_EQ(count(wb, c.colour), 3 * c.filled) << c.type;
        EXPECT_EQ(count(wb, c.colour == BAR_OWN ? BAR_OTHER : BAR_OWN), 0u);
        const std::size_t width = c.type == T_BANK ? 16 : c.type == T_WIDE ? 58 : 64;
        EXPECT_EQ(count(wb, BAR_BACK), 3 * (width - c.filled));
        // The bar's top row sits 8 above the box's top edge.
        const std::int32_t top = 128 - (t.extent_up + t.extent_down) / 2 - 8;
        EXPECT_EQ(at(wb, 128 - static_cast<std::int32_t>(width) / 2, top), c.colour);
    }
}

TEST(DrawWorld, BarsShowForOwnUnitsAndShieldsAboveThem) {
    Scene s;
    const std::size_t own = s.add(0, T_BANK, 60, 60);
    s.add(1, T_BANK, 160, 60);         // an enemy, not selected: no bar
    s.add(0, T_MINERAL, 60, 160);      // a resource of the local player: no bar unselected
    s.unit(own).shields = 10 << 8;     // the type has no shield amount: the divisor is 1
    const Framebuffer wb = s.draw();
    EXPECT_EQ(count(wb, BAR_OWN), 3u * 16);
    EXPECT_EQ(count(wb, BAR_OTHER), 0u);
    EXPECT_EQ(count(wb, BAR_SHIELD), 2u * 16);
    EXPECT_EQ(at(wb, 52, 60 - 8 - 11), BAR_SHIELD);
}

TEST(DrawWorld, CloakedUnits) {
    struct Case {
        const char* what;
        std::uint8_t owner;
        std::uint16_t type;
        bool detected;
        std::uint32_t body;  // the body colour at the centre: 0 for none
    };
    const std::uint32_t body = unit_colour(BANK_INDEX);
    Scene probe;
    const Framebuffer ground = probe.draw();
    const std::uint32_t under = at(ground, 100, 100);
    const auto mix = [](std::uint32_t a, std::uint32_t b, std::uint32_t alpha) {
        std::uint32_t out = 0;
        for (unsigned s = 0; s < 24; s += 8)
            out |= ((((a >> s) & 0xFF) * (255 - alpha) + ((b >> s) & 0xFF) * alpha) / 255) << s;
        return out;
    };
    const Case cases[] = {
        {"enemy, undetected", 1, T_BANK, false, under},
        {"own, translucent", 0, T_BANK, false, mix(under, body, 102)},
        {"own detector, opaque", 0, T_DETECTOR, false, body},
    };
    for (const Case& c : cases) {
        Scene s;
        const std::size_t i = s.add(c.owner, c.type, 100, 100);
        s.unit(i).status.cloaked = true;
        EXPECT_EQ(at(s.draw(), 100, 100), c.body) << c.what;
    }
    // A detected enemy shimmers: the ground 2 to 4 columns to the right, mixed 37:14 with the body.
    Scene s;
    const std::size_t i = s.add(1, T_BANK, 100, 100);
    s.unit(i).status.cloaked = true;
    s.unit(i).status.revealed_timer = 5;
    s.app.world.tick = 0;
    const Framebuffer wb = s.draw();
    for (const std::int32_t row : {96, 98, 100}) {
        const std::int32_t r = row - (100 - 48), shift = (r / 2) % 3;
        const std::uint32_t b = at(ground, 100 + 2 + shift, row), cur = body;
        std::uint32_t want = 0;
        for (unsigned k = 0; k < 24; k += 8)
            want |= ((37 * ((b >> k) & 0xFF) + 14 * ((cur >> k) & 0xFF)) / 51) << k;
        EXPECT_EQ(at(wb, 100, row), want) << row;
    }
}

TEST(DrawWorld, RememberedUnitsAreDarkenedWithoutBars) {
    Scene s;
    s.app.fog_shown = true;
    s.app.world.vision.emplace(8, 8);  // nothing in sight
    s.app.world.fog_enabled = true;
    const std::size_t i = s.add(1, T_BANK, 100, 100);
    s.app.selection = {s.unit(i).id};
    EXPECT_EQ(count(s.draw(), unit_colour(BANK_INDEX)), 0u);  // not in the memory: skipped
    s.app.remembered_units.insert(s.unit(i).id);
    const Framebuffer wb = s.draw();
    const std::uint32_t c = unit_colour(BANK_INDEX);
    const std::uint32_t dark = (((c >> 16) & 0xFF) * 110 >> 8) << 16 | ((c & 0xFF) * 110 >> 8);
    EXPECT_EQ(at(wb, 100, 100), dark);
    EXPECT_EQ(count(wb, BAR_BACK), 0u);
    EXPECT_EQ(count(wb, BAR_OTHER), 0u);
}

TEST(DrawWorld, PlaceholderBoxesAndTheirLabels) {
    EXPECT_EQ(placeholder_label("Heavy  Assault\tBattle Cruiser"), "HAB");
    EXPECT_EQ(placeholder_label(""), "");
    EXPECT_EQ(placeholder_label(" \u00e9tat  major"), "\u00e9m");
    Scene s;
    const std::size_t i = s.add(0, T_PLAIN, 100, 100);  // box 8 + 8: drawn 14 wide
    s.app.selection = {s.unit(i).id};
    const Framebuffer wb = s.draw();
    EXPECT_EQ(at(wb, 93, 93), 0xFF2323u);  // outline in the slot colour
    EXPECT_EQ(at(wb, 106, 106), 0xFF2323u);
    EXPECT_EQ(at(wb, 94, 94), 0x6E1414u);  // fill (7 c + 100) / 17
    EXPECT_GT(count(wb, LABEL_COLOUR), 10u);
    // The label's three letters start 12 left of the centre.
    std::int32_t left = 256;
    for (std::int32_t y = 96; y < 104; ++y)
        for (std::int32_t x = 80; x < 120; ++x)
            if (at(wb, x, y) == LABEL_COLOUR)
                left = std::min(left, x);
    EXPECT_GE(left, 88);
    EXPECT_LT(left, 92);
    EXPECT_GT(count(wb, PLACEHOLDER_RING), 0u);  // selected: the ring of radius 13
    EXPECT_EQ(at(wb, 100, 100 - 13), PLACEHOLDER_RING);
}

TEST(DrawWorld, OrderTargetMarkerBlinksAndIsCleared) {
    struct Case {
        double age;
        bool drawn, kept;
    };
    const Case cases[] = {{0.0, true, true},   {0.12, true, true},  {0.13, false, true}, {0.25, true, true},
                          {0.37, true, true},  {0.40, false, true}, {0.5, true, true},   {0.62, true, true},
                          {0.74, false, true}, {0.75, false, true}, {0.76, false, false}};
    for (const Case& c : cases) {
        Scene s;
        s.app.order_target_marker = OrderMarker{150, 60, at_seconds(10)};
        const Framebuffer wb = s.draw(at_seconds(10 + c.age));
        EXPECT_EQ(count(wb, MARKER_COLOUR), c.drawn ? 36u : 0u) << c.age;
        EXPECT_EQ(s.app.order_target_marker.has_value(), c.kept) << c.age;
    }
    // The flash on a unit blinks its circle the same way and is never cleared here.
    Scene s;
    const std::size_t i = s.add(0, T_BANK, 100, 100);
    s.app.order_target_flash = OrderFlash{s.unit(i).id, at_seconds(1)};
    EXPECT_EQ(count(s.draw(at_seconds(1.3)), CIRCLE_OWN), 20u);
    EXPECT_EQ(count(s.draw(at_seconds(1.4)), CIRCLE_OWN), 0u);
    EXPECT_EQ(count(s.draw(at_seconds(1.8)), CIRCLE_OWN), 0u);
    EXPECT_TRUE(s.app.order_target_flash.has_value());
}

TEST(DrawWorld, SiegeTankFramesFromTheTimer) {
    struct Case {
        bool unsiege;
        std::uint8_t timer;
        std::size_t frame;
    };
    const Case cases[] = {{true, 26, 4}, {true, 21, 3}, {true, 6, 0}, {true, 0, 5}, {true, 27, 5},
                          {false, 64, 0}, {false, 40, 4}, {false, 4, 5}, {false, 0, 5}};
    for (const Case& c : cases) {
        const sim::Order order = c.unsiege ? sim::Order{sim::Order::Unsiege{}} : sim::Order{sim::Order::Siege{}};
        EXPECT_EQ(tank_body_frame(order, c.timer), c.frame) << c.unsiege << int(c.timer);
        Scene s;
        const std::size_t i = s.add(0, T_TANK, 100, 100);
        s.unit(i).order = order;
        s.unit(i).special_timer = c.timer;
        EXPECT_EQ(at(s.draw(), 100, 100), unit_colour(static_cast<std::uint8_t>(FRAME_BASE + c.frame)));
    }
    EXPECT_EQ(tank_body_frame(sim::Order{}, 10), 5u);
}

TEST(DrawWorld, TurningSheetsPickDirectionAndMirror) {
    struct Case {
        std::uint8_t facing;
        std::size_t frame;
    };
    // Without an animation track the 34-frame sheet shows frame d'.
    const Case cases[] = {{0, 0}, {64, 8}, {131, 16}, {192, 8}};
    for (const Case& c : cases) {
        Scene s;
        const std::size_t i = s.add(0, T_SHEET, 100, 100);
        s.unit(i).facing = c.facing;
        EXPECT_EQ(at(s.draw(), 100, 100), unit_colour(static_cast<std::uint8_t>(FRAME_BASE + c.frame))) << int(c.facing);
    }
}

TEST(DrawWorld, IdsOutsideTheirTablesGivePlaceholdersOrNothing) {
    Scene s;
    auto data = std::make_shared<vornakel::GameData>(*s.app.world.game_data);
    data->units[T_SHEET].flingy = 60000;    // flingy outside its table
    data->flingy[5].sprite = 60000;          // sprite outside its table
    data->units[5] = box_type(8, 8, 1 << 8, 5);
    data->sprites[6].image = 60000;          // image outside every cache
    data->units[6] = box_type(8, 8, 1 << 8, 6);
    data->units[T_TANK].subunit = 227;       // a turret type without a sheet
    s.app.world.game_data = data;
    s.app.grp_cache[IMG_TANK] = make_sheet(2, 8, 8, FRAME_BASE, true);  // fewer frames than asked
    std::vector<std::size_t> units;
    for (const std::uint16_t t : {T_SHEET, std::uint16_t{5}, std::uint16_t{6}, T_TANK})
        units.push_back(s.add(0, t, 40 + 40 * static_cast<std::int32_t>(units.size()), 100));
    const std::size_t stray = s.add(0, T_BANK, 200, 200);
    s.unit(stray).unit_type = 9000;  // a type outside the table
    for (const std::size_t i : units)
        s.app.selection.push_back(s.unit(i).id);
    s.app.selection.push_back(s.unit(stray).id);
    const Framebuffer wb = s.draw();
    // A placeholder box (16 wide) for each broken chain, 14 wide for the type outside the table.
    EXPECT_EQ(at(wb, 40 - 8, 100 - 8), 0xFF2323u);
    EXPECT_EQ(at(wb, 80 - 8, 100 - 8), 0xFF2323u);
    EXPECT_EQ(at(wb, 120 - 8, 100 - 8), 0xFF2323u);
    EXPECT_EQ(at(wb, 200 - 7, 200 - 7), 0xFF2323u);
    EXPECT_EQ(at(wb, 160, 100), unit_colour(FRAME_BASE + 1));  // the last frame of the short sheet
    // A circle needs the flingy and the sprite; the image may be missing.
    EXPECT_NE(at(wb, 40, 110), CIRCLE_OWN);
    EXPECT_NE(at(wb, 80, 110), CIRCLE_OWN);
    EXPECT_EQ(at(wb, 120, 110), CIRCLE_OWN);
}

// ---- the whole buffer ----

TEST(DrawWorld, GoldenWorldBuffer) {
    Scene s;
    auto& w = s.app.world;
    w.creep.assign(64, 0);
    for (const int t : {9, 10, 17, 18, 19, 26})
        w.creep[t] = 1;
    for (const int t : {9, 10, 17, 18, 19, 26})
        s.app.creep_cache[{t % 8, t / 8}] = 0;  // the first creep variant, whatever the random state
    s.app.tileset.creep_sheet = make_sheet(38, 32, 32, 60, true);
    s.app.fog_shown = true;
    auto& v = w.vision.emplace(8, 8);
    for (std::size_t t = 0; t < 64; ++t) {
        v.explored[t] = t % 8 < 6 ? 1u : 0u;
        v.visible[t] = t % 8 < 4 ? 1u : 0u;
    }
    for (std::size_t k = 0; k < 64; ++k)
        s.app.scenario.tiles[k] = static_cast<std::uint16_t>(k % 4);
    const std::size_t sheet = s.add(0, T_SHEET, 40, 40);
    s.unit(sheet).facing = 200;
    s.add(1, T_PLAIN, 90, 180);
    const std::size_t tank = s.add(0, T_TANK, 150, 100);
    s.unit(tank).order = sim::Order::Siege{};
    s.unit(tank).special_timer = 40;
    const std::size_t cloaked = s.add(1, T_BANK, 60, 120);
    s.unit(cloaked).status.cloaked = true;
    s.unit(cloaked).status.revealed_timer = 3;
    const std::size_t own = s.add(0, T_WIDE, 100, 60);
    s.unit(own).hp = 60 << 8;
    s.app.selection = {s.unit(sheet).id, s.unit(own).id};
    s.app.order_target_marker = OrderMarker{200, 40, at_seconds(0)};
    const Framebuffer wb = s.draw(at_seconds(0.3));
    EXPECT_EQ(vornakel::to_hex(vornakel::sha256(wb.bmp_bytes())),
              "fb7d9e61274aa2771b74163996e9c8d8cea3229b939122640e7a32d5771c2571");
}

}  // namespace
}  // namespace qm_view

namespace qm_view {
namespace {

using namespace draw_scene;

TEST(DrawSeams, RetailReadsGoThroughTheMemorySourceAndAreCounted) {
    Scene s;
    EXPECT_FALSE(s.app.read_retail("unit/a.grp").has_value());  // no source, no installation
    testing_app::MemoryRetail files;
    files.files["unit/a.grp"] = vornakel::Bytes{1, 2, 3};
    files.attach(s.app);
    const auto got = s.app.read_retail("unit/a.grp");
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, (vornakel::Bytes{1, 2, 3}));
    EXPECT_FALSE(s.app.read_retail("unit/b.grp").has_value());
    s.app.read_retail("unit/a.grp");
    EXPECT_EQ(files.reads("unit/a.grp"), 2u);
    EXPECT_EQ(files.reads("unit/b.grp"), 1u);
    EXPECT_EQ(files.total_reads(), 3u);
}

TEST(DrawWorld, AnimatorImagesByDrawFunctionFogAndMirror) {
    Scene s;
    auto data = std::make_shared<vornakel::GameData>(*s.app.world.game_data);
    data->images[70].draw_function = 9;  // remapped, kind 2: no table, so a green glow
    data->images[70].remapping = 2;
    s.app.world.game_data = data;
    // A two-column frame: index FRAME_BASE at the left, FRAME_BASE + 1 at the right.
    namespace g = vornakel::fixtures::grp;
    const std::vector<std::uint8_t> px = {FRAME_BASE, static_cast<std::uint8_t>(FRAME_BASE + 1)};
    const auto two = vornakel::Grp::parse(g::write_grp(2, 1, {g::frame_from_pixels(0, 0, 2, 1, px)}));
    ASSERT_TRUE(two.has_value());
    s.app.grp_cache[71] = *two;
    s.app.grp_cache[70] = *two;
    const Framebuffer before = s.draw();
    Framebuffer wb = before;
    const ImageRecord records[] = {{50, 50, 71, 0, 0}, {90, 50, 70, 0, 0}, {130, 50, 99, 0, 0}};
    draw_image_records(s.app, wb, records);
    EXPECT_EQ(at(wb, 49, 50), unit_colour(FRAME_BASE));  // palette mode, not mirrored
    EXPECT_EQ(at(wb, 50, 50), unit_colour(FRAME_BASE + 1));
    EXPECT_NE(at(wb, 89, 50), at(before, 89, 50));  // glow adds to what was there
    EXPECT_EQ(at(wb, 130, 50), at(before, 130, 50));  // no sheet: skipped
    // Fog hides a record off the viewer's sight; without vision data nothing is tested.
    s.app.fog_shown = true;
    s.app.world.vision.emplace(8, 8);
    Framebuffer fogged = before;
    draw_image_records(s.app, fogged, records);
    EXPECT_EQ(at(fogged, 49, 50), at(before, 49, 50));
    s.app.world.vision->visible[1 * 8 + 1] = 1;
    draw_image_records(s.app, fogged, records);
    EXPECT_EQ(at(fogged, 49, 50), unit_colour(FRAME_BASE));
}

}  // namespace
}  // namespace qm_view

namespace qm_view {
namespace {

TEST(DrawWorld, WorldBufferSizes) {
    draw_scene::Scene s;
    s.app.ui_scale = 2.25f;
    s.app.view_size = {853, 345};
    EXPECT_EQ(world_buffer_size(s.app, 1080, false), (std::pair<std::uint32_t, std::uint32_t>{853, 345}));
    EXPECT_EQ(world_buffer_size(s.app, 1080, true), (std::pair<std::uint32_t, std::uint32_t>{853, 480}));
    s.app.view_size = {0, -4};
    s.app.ui_scale = 0.5f;
    EXPECT_EQ(world_buffer_size(s.app, 0, false), (std::pair<std::uint32_t, std::uint32_t>{1, 1}));
    EXPECT_EQ(world_buffer_size(s.app, 0, true), (std::pair<std::uint32_t, std::uint32_t>{1, 2}));
}

}  // namespace
}  // namespace qm_view

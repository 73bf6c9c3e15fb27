// The reference scenes: the opening on the 8-player map per race (colour, camera, poses, creep,
// smoke), the in-game set-up with "VK_SCENE" and "VK_CAM", the progress and the selections.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include <fmt/format.h>

#include "fixtures/reference_maps.hpp"
#include "headless.hpp"
#include "reference.hpp"
#include "session_fixture.hpp"

namespace qm_view {
namespace {

namespace ref = vornakel::fixtures::reference;
using vornakel::Env;
using vornakel::Framebuffer;
using vornakel::sim::Race;

// Holds a session with two maps and starts on the smaller one, so that a test can see whether the
// opening switched maps. The member app refers into s of the same object, so s has to be declared
// first, and a copy would still point at the app of its source.
struct RefApp {
    testing_app::SessionApp s;
    App& app = s.app;
    std::size_t trappers;
    RefApp() {
        s.add_map("Bottleneck.chk", ref::two_player_map(), "Bottleneck");
        trappers = s.add_map("the_trappers.chk", ref::trappers_map(), "(8)The Trappers");
        // The opening picks its map by this player count, so tests turn the map into an ordinary
        // one by changing the number.
        app.maps[trappers].players = 8;
        app.map_index = 0;
    }
};

const vornakel::sim::SimUnit* unit_of(const App& app, std::uint32_t id) { return app.world.unit(id); }

// An id without a unit gives 0xFFFF instead of being left out, so the result keeps the length and
// order of ids and a stale id shows up in the comparison.
std::vector<std::uint16_t> types_of(const App& app, const std::vector<std::uint32_t>& ids) {
    std::vector<std::uint16_t> out;
    for (auto id : ids)
        out.push_back(app.world.unit(id) ? app.world.unit(id)->unit_type : 0xFFFF);
    return out;
}

TEST(Reference, TheOpeningTakesTheMapSlotRaceAndColourOfItsRace) {
    struct Case {
        std::uint32_t slot;
        Race race;
        std::uint32_t colour;
    };
    for (const Case& c : {Case{1, Race::Vare, 0x6F493Bu}, Case{7, Race::Veveda, 0xDC7814u},
                          Case{6, Race::Vedadod, 0x28967Du}}) {
        RefApp r;
        // A leftover from an earlier launch is planted here, because the opening has to clear it;
        // otherwise it could still decide the races of a later start.
        r.app.launch_races = std::vector<Race>{Race::Veveda};
        trappers_start(r.app, 1280, 720, c.slot, c.race, 0, 0);
        EXPECT_EQ(r.app.map_index, r.trappers);
        EXPECT_EQ(r.app.team_colour_override, std::optional{c.colour});
        EXPECT_EQ(r.app.local_player, c.slot);
        EXPECT_FALSE(r.app.launch_races);
        ASSERT_GT(r.app.world.players.size(), c.slot);
        EXPECT_EQ(r.app.world.players[c.slot].race, c.race);
        EXPECT_FALSE(r.app.menu_shown || r.app.intro_playing || r.app.briefing_shown || r.app.minimap_terrain);
    }
}

// With 4 players on the second map no entry has 8, so the opening runs on map 0, whose width of 64
// tiles shows that it was really loaded.
TEST(Reference, WithoutThe8PlayerMapTheCurrentMapIsKept) {
    RefApp r;
    r.app.maps[r.trappers].players = 4;
    trappers_start(r.app, 1280, 720, 1, Race::Vare, 0, 0);
    EXPECT_EQ(r.app.map_index, 0u);
    EXPECT_EQ(r.app.scenario.width, 64u);
}

// The view is centred on the start, clamped to the map, moved by the shift and clamped again. The
// order matters: with y at -50, clamping first and adding 8 gives 8, while adding first would give
// -42 and end at 0.
TEST(Reference, TheCameraStartsAboveTheStartAndMovesByTheShiftClamped) {
    RefApp r;
    trappers_start(r.app, 1280, 720, 1, Race::Vare, -6, 8);
    const auto [sx, sy] = ref::TRAPPERS_STARTS[1];
    // y: 150 - 200 clamps to 0, then + 8.
    EXPECT_EQ(r.app.camera, (std::pair<std::int32_t, std::int32_t>{static_cast<std::int32_t>(sx) - r.app.view_size.first / 2 - 6, 8}));

    RefApp far;
    trappers_start(far.app, 1280, 720, 4, Race::Vare, 5000, 5000);
    // The map is 128 tiles of 32 pixels, 4096 each way, so the largest camera position is 4096
    // less the size of the view. A shift of 5000 runs into it on both axes.
    const std::int32_t max_x = 128 * 32 - far.app.view_size.first, max_y = 128 * 32 - far.app.view_size.second;
    EXPECT_EQ(far.app.camera, (std::pair{max_x, max_y}));
}

// Poses are stored by unit id, apart from the units themselves. An entry takes the nearest unit of
// its type that has no pose yet, so the order of the entries affects who gets which pose.
TEST(Reference, PosesGoToTheNearestUnposedUnitsOfTheirType) {
    RefApp r;
    trappers_start(r.app, 1280, 720, 1, Race::Vare, 0, 0);
    const App& app = r.app;
    std::map<std::uint16_t, std::vector<std::uint32_t>> posed;
    for (const auto& [id, pose] : app.pose_overrides) {
        const auto* u = unit_of(app, id);
        ASSERT_TRUE(u);
        EXPECT_EQ(u->owner, 1u);
        posed[u->unit_type].push_back(id);
    }
    // Four drones, one overlord and both larvae, each unit once.
    EXPECT_EQ(posed[41].size(), 4u);
    EXPECT_EQ(posed[42].size(), 1u);
    EXPECT_EQ(posed[35].size(), 2u);
    const auto& first_larva = app.pose_overrides.at(posed[35][0]);
    EXPECT_EQ((std::tuple{first_larva.x, first_larva.y, first_larva.facing}), (std::tuple{2340, 339, std::uint8_t{184}}));

    // The pose of (2433, 322) went to the drone nearest to it.
    const auto posed_at = [&](std::int32_t x, std::int32_t y) {
        for (const auto& [id, p] : app.pose_overrides)
            if (p.x == x && p.y == y)
                return id;
        return 0u;
    };
    const std::uint32_t first_drone = posed_at(2329, 352);
    ASSERT_NE(first_drone, 0u);
    std::int64_t best = INT64_MAX;
    std::uint32_t nearest = 0;
    // Searches again by hand for the living drone of slot 1 that is nearest to the pose. This
    // matches an entry that chooses before the other drone entries, since later ones have to pass
    // over drones already taken.
    for (const auto& u : app.world.units)
        if (u.alive && u.owner == 1 && u.unit_type == 41) {
            // Unit positions are in 1/256 of a pixel and poses in whole pixels, hence the
            // division. Squared distances are enough to find the nearest, and 64 bits leave room
            // for the squares.
            const std::int64_t dx = u.x / 256 - 2329, dy = u.y / 256 - 352;
            if (dx * dx + dy * dy < best) {
                best = dx * dx + dy * dy;
                nearest = u.id;
            }
        }
    EXPECT_EQ(first_drone, nearest);

    // Veveda's FABs: four entries, at most as many as the slot has.
    RefApp v;
    trappers_start(v.app, 1280, 720, 7, Race::Veveda, 0, 0);
    std::size_t fabs = 0;
    for (const auto& u : v.app.world.units)
        fabs += u.alive && u.owner == 7 && u.unit_type == 7;
    EXPECT_EQ(v.app.pose_overrides.size(), std::min<std::size_t>(fabs, 4));
    // Without a single unit of type 7 the comparison above would pass as 0 == 0.
    EXPECT_GT(fabs, 0u);
}

// Running out of drones must skip just the drone entries that are left over, and not end the whole
// list of poses.
TEST(Reference, APoseTypeTheSlotLacksIsSkipped) {
    // Slot 1 starts on the bottom edge: its drones and larvae fall off the map, the overlord
    // waits above the hatchery.
    vornakel::fixtures::SimpleMap edge = ref::trappers_map();
    // Moves the start of slot 1 to y 4090, six pixels above the lower edge of the 4096 pixel map,
    // which leaves too little room for its units.
    for (auto& u : edge.units)
        if (u.unit_type == ref::START_LOCATION && u.owner == 1)
            u.y = 128 * 32 - 6;
    RefApp r;
    // Only the path of the entry changes. Its player count stays 8, so the opening still chooses
    // it and loads the edited map.
    r.app.maps[r.trappers].path = r.s.dir.write("maps/edge.chk", vornakel::fixtures::simple_chk(edge));
    trappers_start(r.app, 1280, 720, 1, Race::Vare, 0, 0);
    std::map<std::uint16_t, std::size_t> own, posed;
    for (const auto& u : r.app.world.units)
        own[u.unit_type] += u.alive && u.owner == 1;
    for (const auto& [id, pose] : r.app.pose_overrides)
        ++posed[unit_of(r.app, id)->unit_type];
    // Fewer drones than drone entries: the entries left without an unposed drone are skipped,
    // and the overlord's entry after them still applies.
    ASSERT_LT(own[41], 4u);
    ASSERT_EQ(own[42], 1u);
    EXPECT_EQ(posed[41], own[41]);
    EXPECT_EQ(posed[42], 1u);
    // Adds up the posed drones, the one overlord and at most two larvae, so a pose given to a unit
    // of some other type would be noticed.
    EXPECT_EQ(r.app.pose_overrides.size(), own[41] + 1 + std::min<std::size_t>(own[35], 2));
}

// The grid depends on the slot and not on the race alone: slot 2 with the same race gets no creep
// at all.
TEST(Reference, TheVareCreepGridFillsOnlyAtSlotOne) {
    RefApp r;
    trappers_start(r.app, 1280, 720, 1, Race::Vare, 0, 0);
    const auto& creep = r.app.creep_cache;
    // Row 1 column 8 is "2", row 4 column 5 is "b", row 8 column 7 is "a"; row 0 is empty.
    EXPECT_EQ(creep.at({68, 4}), 2);
    // The grid begins at tile (60, 3) and its characters are hexadecimal digits. Row 4, column 5
    // is therefore tile (65, 7), and "b" is stored as 11.
    EXPECT_EQ(creep.at({65, 7}), 11);
    EXPECT_EQ(creep.at({67, 11}), 10);
    // Empty cells have no entry in the cache, rather than an entry with the value 0.
    EXPECT_FALSE(creep.contains({60, 3}));
    EXPECT_FALSE(creep.contains({68, 3}));
    EXPECT_EQ(creep.size(), 169u);

    RefApp other;
    // Planted so that the last check proves clearing: without it, an opening that never touched
    // the cache would pass too.
    other.app.creep_cache[{1, 1}] = 3;
    trappers_start(other.app, 1280, 720, 2, Race::Vare, 0, 0);
    EXPECT_TRUE(other.app.creep_cache.empty());
}

TEST(Reference, SmokeAnswersByPictureName) {
    // The values are the frame, x, the image and y, in that order, as the geyser tests below read
    // them back.
    const SmokePreset shields{3, 11.4f, 430, -19.3f};
    const std::pair<std::string_view, SmokeAnswer> cases[] = {
        {"tips", {false, std::nullopt}},
        {"objectives", {false, std::nullopt}},
        {"ingame-vedadod-tip-probe", {false, std::nullopt}},
        {"ingame-vedadod-tip-minimap", {false, std::nullopt}},
        {"ingame-vedadod-tip-shields", {false, shields}},
        {"ingame-vare", {}},
        {"no such picture", {}},
    };
    for (const auto& [name, want] : cases)
        EXPECT_EQ(trappers_capture_smoke(name), want) << name;
    for (std::string_view name : {"ingame-vedadod-tip-minimap", "ingame-vare"})
        EXPECT_TRUE(trappers_capture_minimap_terrain(name)) << name;
    // The minimap names are matched whole and with their case: neither the bare start "ingame" nor
    // a capital letter is accepted.
    for (std::string_view name : {"ingame-vedadod-tip-shields", "ingame", "Ingame-vare"})
        EXPECT_FALSE(trappers_capture_minimap_terrain(name)) << name;
}

// The preset is tied to a unit id chosen when it is set. Two geysers are equally far from the
// start and the first placed one wins, so a change in the order of the search would move the
// smoke.
TEST(Reference, TheSmokePresetGoesToTheGeyserNearestTheLocalStart) {
    RefApp r;
    trappers_start(r.app, 1280, 720, 1, Race::Vare, 0, 0);
    // Two geysers equally near slot 1's start: the first placed one.
    const auto geyser_at = [&](std::pair<std::uint32_t, std::uint32_t> at) {
        for (const auto& u : r.app.world.units)
            if (u.unit_type == ref::GEYSER && static_cast<std::uint32_t>(u.x / 256) == at.first &&
                static_cast<std::uint32_t>(u.y / 256) == at.second)
                return u.id;
        return 0u;
    };
    const std::uint32_t first = geyser_at(ref::TRAPPERS_GEYSERS[0]);
    ASSERT_NE(first, 0u);
    ASSERT_TRUE(r.app.geyser_smoke);
    EXPECT_EQ(r.app.geyser_smoke->unit, first);
    EXPECT_EQ(r.app.geyser_smoke->frame, 6u);
    EXPECT_EQ(r.app.geyser_smoke->image, 430);
    EXPECT_FLOAT_EQ(r.app.geyser_smoke->y, -19.3f);

    // From slot 6's start the third geyser (2340, 700) is no nearer than the first two; killing
    // them moves the preset there, and killing all three clears it.
    for (auto& u : r.app.world.units)
        if (u.id == first)
            u.alive = false;
    // This preset differs from the one of the opening in all its values, so reading back x 33.75
    // shows that the new preset was stored along with the new geyser.
    set_geyser_smoke(r.app, SmokePreset{4, 33.75f, 432, 2.5f});
    ASSERT_TRUE(r.app.geyser_smoke);
    EXPECT_EQ(r.app.geyser_smoke->unit, geyser_at(ref::TRAPPERS_GEYSERS[1]));
    EXPECT_FLOAT_EQ(r.app.geyser_smoke->x, 33.75f);
    set_geyser_smoke(r.app, std::nullopt);
    EXPECT_FALSE(r.app.geyser_smoke);
    for (auto& u : r.app.world.units)
        if (u.unit_type == ref::GEYSER)
            u.alive = false;
    // The smoke is already off at this point, so the check shows that a preset is not stored when
    // no living geyser is left to carry it.
    set_geyser_smoke(r.app, SmokePreset{4, 33.75f, 432, 2.5f});
    EXPECT_FALSE(r.app.geyser_smoke);
}

// Smoke and minimap terrain are decided separately by the picture name: "ingame-vare" has both,
// "tips" has neither, and the other three have one of the two.
TEST(Reference, TheOpeningShotsStageTheirSlotsAndSmoke) {
    struct Case {
        std::string_view name;
        std::uint32_t slot;
        bool smoke;
        bool minimap;
    };
    const Case cases[] = {
        {"tips", 1, false, false},
        {"ingame-vare", 1, true, true},
        {"ingame-veveda2", 7, true, false},
        {"ingame-vedadod-tip-shields", 6, true, false},
        {"ingame-vedadod-tip-minimap", 6, false, true},
    };
    for (const Case& c : cases) {
        RefApp r;
        Framebuffer fb(1280, 720);
        r.app.shot_screen = std::string(c.name);
        ASSERT_TRUE(set_up_reference_game(r.app, c.name, fb)) << c.name;
        EXPECT_EQ(r.app.local_player, c.slot) << c.name;
        EXPECT_EQ(r.app.geyser_smoke.has_value(), c.smoke) << c.name;
        EXPECT_EQ(r.app.minimap_terrain, c.minimap) << c.name;
        // This picture brings its own preset with frame 3, which has to replace the frame 6 that
        // the opening sets.
        if (c.name == "ingame-vedadod-tip-shields") {
            ASSERT_TRUE(r.app.geyser_smoke);
            EXPECT_EQ(r.app.geyser_smoke->frame, 3u);
        }
    }
    RefApp r;
    Framebuffer fb(64, 64);
    // A name without a staged scene returns false, and the world is still at tick 0, so the caller
    // can go on with another set-up.
    EXPECT_FALSE(set_up_reference_game(r.app, "hud", fb));
    EXPECT_EQ(r.app.world.tick, 0u);
}

// Two of the races select a building, type 131 or 154. The rule for soldiers serves Veveda, and
// also a Vare slot that has lost its building.
TEST(Reference, TheSelectionFollowsTheLocalRace) {
    RefApp r;
    trappers_start(r.app, 1280, 720, 1, Race::Vare, 0, 0);
    EXPECT_EQ(types_of(r.app, r.app.selection), (std::vector<std::uint16_t>{131}));

    RefApp p;
    trappers_start(p.app, 1280, 720, 6, Race::Vedadod, 0, 0);
    EXPECT_EQ(types_of(p.app, p.app.selection), (std::vector<std::uint16_t>{154}));

    // Veveda's opening leaves the selection empty; the rule itself takes soldiers of the listed
    // types first, then fills up to two units in list order.
    RefApp v;
    trappers_start(v.app, 1280, 720, 7, Race::Veveda, 0, 0);
    EXPECT_TRUE(v.app.selection.empty());
    App& app = v.app;
    select_reference_selection(v.app);
    ASSERT_EQ(app.selection.size(), 2u);
    // No soldier of a listed type is there yet, so the selection is filled with the first living
    // units of slot 7 in list order.
    EXPECT_EQ(app.selection[0], std::find_if(app.world.units.begin(), app.world.units.end(), [](const auto& u) {
                                     return u.alive && u.owner == 7;
                                 })->id);
    // The spawn order is 65, 0, 37 but the selection comes out as 0, 65, 37, so the order follows
    // the list of types and not the age of the units. Three soldiers also show that two is the
    // target for filling up and not an upper limit.
    ASSERT_TRUE(app.world.spawn_px(7, 65, 400, 1700));
    ASSERT_TRUE(app.world.spawn_px(7, 0, 420, 1700));
    // Has to be read before the next spawn, while the unit of type 0 is still the last one in the
    // list.
    const std::uint32_t ghost = app.world.units.back().id;
    ASSERT_TRUE(app.world.spawn_px(7, 37, 440, 1700));
    select_reference_selection(app);
    EXPECT_EQ(types_of(app, app.selection), (std::vector<std::uint16_t>{0, 65, 37}));
    EXPECT_EQ(app.selection.front(), ghost);

    // A Vare slot without a hatchery falls back to the same rule.
    for (auto& u : r.app.world.units)
        if (u.unit_type == 131)
            u.alive = false;
    select_reference_selection(r.app);
    EXPECT_EQ(r.app.selection.size(), 2u);
    const auto picked = types_of(r.app, r.app.selection);
    EXPECT_EQ(std::count(picked.begin(), picked.end(), std::uint16_t{131}), 0);
}

// Parts that are not numbers are dropped, and exactly two numbers have to remain. So "5,x,7" gives
// (5, 7) and spaces around a number do no harm, but "1,2,3", "4" and "left" leave the camera
// centred on the local unit.
TEST(Reference, TheInGameShotCentresAndTakesAVkCamOfTwoNumbers) {
    struct Case {
        const char* cam;
        bool moves;
    };
    for (const Case& c : {Case{"5,x,7", true}, Case{" -3 , 9", true}, Case{"1,2,3", false}, Case{"4", false},
                          Case{"left", false}}) {
        RefApp r;
        r.app.load_map(0);
        r.app.shot_screen = "gamemenu";
        Framebuffer fb(1280, 720);
        prepare_ingame_shot(r.app, fb, Env::from({{"VK_CAM", c.cam}, {"VK_SCENE", "1"}}));
        // A second app works out the centred position for the same map and view size, so the test
        // needs no fixed coordinates for the fallback.
        RefApp centred;
        centred.app.load_map(0);
        centred.app.update_view(1280, 720);
        centre_on_local_unit(centred.app);
        if (std::string_view(c.cam) == "5,x,7")
            EXPECT_EQ(r.app.camera, (std::pair{5, 7}));
        else if (c.moves)
            EXPECT_EQ(r.app.camera, (std::pair{-3, 9}));
        else
            EXPECT_EQ(r.app.camera, centred.app.camera) << c.cam;
        EXPECT_FALSE(r.app.minimap_terrain);
        EXPECT_FALSE(r.app.selection.empty());
    }
}

// The map is 48 * 32 = 1536 pixels wide, so part of the base falls outside it. An entry that
// cannot be placed is reported on stderr and the rest are still spawned.
TEST(Reference, VkSceneSpawnsTheFixedBaseAndReportsWhatCannotBePlaced) {
    // 48 tiles: the entries right of x 1536 cannot be placed.
    vornakel::fixtures::SimpleMap small = ref::two_player_map();
    small.width = small.height = 48;
    RefApp r;
    const std::size_t index = r.s.add_map("small.chk", small, "Small");
    r.app.load_map(index);
    r.app.shot_screen = "ingame-veveda";
    const std::size_t before = r.app.world.units.size();
    Framebuffer fb(1920, 1080);
    testing::internal::CaptureStderr();
    prepare_ingame_shot(r.app, fb, Env::from({{"VK_SCENE", ""}, {"VK_CAM", "1,1"}}));
    const std::string err = testing::internal::GetCapturedStderr();
    // The staged scene puts the camera at (1024, 1024) and ignores the VK_CAM given above.
    EXPECT_EQ(r.app.camera, (std::pair{1024, 1024}));

    const std::int32_t margin = (1920 - r.app.game_rect.w) / 2;
    struct Entry {
        std::int32_t x, y;
        std::uint16_t type;
    };
    const Entry first{710, 648, 109}, centre{2850, 300, 106};
    // Turns a position in the picture into map pixels: take off the side margin, divide by 3 and
    // add the camera. For the first entry y is 648 / 3 + 1024 = 1240. The centre lands at x 1654
    // or more even with the widest margin of 960, beyond the edge at 1536.
    const auto place = [&](Entry e) { return std::pair{(e.x - margin) / 3 + 1024, e.y / 3 + 1024}; };
    std::size_t spawned = r.app.world.units.size() - before, lines = 0;
    // Stepping one character past a match keeps the search from finding the same message again.
    for (std::size_t at = 0; (at = err.find("scene: type ", at)) != std::string::npos; ++at)
        ++lines;
    // The scene has 29 entries, and each must either add a unit or write a message, so none can
    // disappear silently.
    EXPECT_EQ(spawned + lines, 29u) << err;
    EXPECT_GT(spawned, 0u);
    // The first depot stands where the conversion puts it, the command centre cannot be placed.
    const auto& depot = r.app.world.units[before];
    // Units are added in the order of the entries, so the one at index before belongs to the first
    // entry.
    EXPECT_EQ(depot.unit_type, 109);
    EXPECT_EQ(std::pair(depot.x / 256, depot.y / 256), place(first));
    const auto [cx, cy] = place(centre);
    EXPECT_NE(err.find(fmt::format("scene: type 106 at {},{}: ", cx, cy)), std::string::npos) << err;
    EXPECT_TRUE(err.ends_with("\n"));

    // Another shot name spawns nothing and honours VK_CAM.
    RefApp o;
    o.app.load_map(0);
    o.app.shot_screen = "gamemenu";
    const std::size_t n = o.app.world.units.size();
    prepare_ingame_shot(o.app, fb, Env::from({{"VK_SCENE", "1"}, {"VK_CAM", "1,1"}}));
    EXPECT_EQ(o.app.world.units.size(), n);
    EXPECT_EQ(o.app.camera, (std::pair{1, 1}));
}

// Goes through set_up_screen, the general way in for screenshots, to show that it hands these
// names on to the reference scenes and reference progress tested above.
TEST(Reference, TheScreenshotSetUpCallsTheReferenceScenes) {
    RefApp r;
    Framebuffer fb(1280, 720);
    set_up_screen(r.app, "ingame-vare", fb);
    EXPECT_EQ(r.app.map_index, r.trappers);
    EXPECT_EQ(r.app.local_player, 1u);
    EXPECT_EQ(r.app.team_colour_override, std::optional{0x6F493Bu});
    EXPECT_TRUE(r.app.minimap_terrain);
    EXPECT_FALSE(r.app.menu_shown);

    RefApp e;
    e.app.profiles.profiles.resize(2);
    e.app.profiles.selected = 1;
    set_up_screen(e.app, "episode-hover-vare", fb);
    // A fresh profile has 1 here, so the 9 shows that the reference progress reached the selected
    // profile.
    EXPECT_EQ(e.app.profiles.profiles[1].progress.next[0], 9);
    EXPECT_TRUE(e.app.menu_shown);
}

TEST(Reference, TheProgressGoesToTheSelectedOrFirstProfile) {
    App app = testing_app::bare_app();
    set_reference_progress(app);  // no profile: nothing to change
    app.profiles.profiles.resize(3);
    // The two lists differ in their first number alone, 9 against 1, so that number tells a
    // changed profile from an untouched one.
    const std::array<std::uint16_t, 6> want{9, 12, 22, 32, 40, 49}, fresh{1, 12, 22, 32, 40, 49};
    app.profiles.selected = 2;
    set_reference_progress(app);
    EXPECT_EQ(app.profiles.profiles[2].progress.next, want);
    EXPECT_EQ(app.profiles.profiles[0].progress.next, fresh);
    // Index 7 is past the end of the three profiles, so the progress goes to the first one
    // instead. Profile 1 is never chosen and has to stay fresh through both calls.
    app.profiles.selected = 7;
    set_reference_progress(app);
    EXPECT_EQ(app.profiles.profiles[0].progress.next, want);
    EXPECT_EQ(app.profiles.profiles[1].progress.next, fresh);

    App shot = testing_app::bare_app();
    shot.profiles.profiles.resize(1);
    set_up_reference_front_end(shot, "mission-live");
    EXPECT_EQ(shot.profiles.profiles[0].progress.next, want);
    App other = testing_app::bare_app();
    other.profiles.profiles.resize(1);
    // A front-end picture that does not need the progress, such as "options", must leave the
    // profile as it was.
    set_up_reference_front_end(other, "options");
    EXPECT_EQ(other.profiles.profiles[0].progress.next, fresh);
}

}  // namespace
}  // namespace qm_view

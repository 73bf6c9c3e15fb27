// Selection and camera operations of the game screen: adding and replacing, the drag box, one
// type on screen, the idle lists, control groups, and every camera jump.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "commands_fixture.hpp"

namespace qm_view::testing_app {
namespace {

namespace sim = vornakel::sim;
using Ids = std::vector<std::uint32_t>;
using Pt = std::pair<std::int32_t, std::int32_t>;

// Ids 1..5 soldiers, 6 a barracks, 7..19 soldiers.
std::vector<Placed> soldiers_and_barracks() {
    // Each entry is owner, type, x, y. The scene numbers units by their place in this list,
    // counting from 1, so inserting or reordering entries shifts the ids the tests expect.
    std::vector<Placed> out;
    for (int i = 0; i < 5; ++i) out.push_back({0, MARINE, 100 + 24 * i, 100});
    out.push_back({0, BARRACKS, 400, 400});
    for (int i = 0; i < 13; ++i) out.push_back({0, MARINE, 100 + 24 * i, 200});
    return out;
}

// Checks one select_unit call per row. With add set, the id is toggled or appended, but a building
// and soldiers never share a selection: whichever is added last takes over.
TEST(Selection, SelectUnitRules) {
    const struct {
        const char* name;
        Ids before;
        std::uint32_t id;
        bool add;
        Ids after;
    } rows[] = {
        {"replace", {1, 2}, 3, false, {3}},
        {"append", {1, 2}, 3, true, {1, 2, 3}},
        {"toggle off", {1, 2, 3}, 2, true, {1, 3}},
        {"a building replaces soldiers", {1, 2, 3, 4, 5}, 6, true, {6}},
        {"a soldier replaces a building", {6}, 1, true, {1}},
        {"a soldier replaces a dead id and a building", {99, 6}, 1, true, {1}},
        {"a 13th unit is not added", {1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13}, 14, true,
         {1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13}},
        {"the 12th is", {1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12}, 14, true, {1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 14}},
    };
    CommandScene s(soldiers_and_barracks());
    for (const auto& r : rows) {
        // All rows share one scene, so the selection is overwritten before each call and no row
        // depends on the one before it.
        s->selection = r.before;
        s->select_unit(r.id, r.add);
        EXPECT_EQ(s->selection, r.after) << r.name;
    }
}

TEST(Selection, BoxPrefersTheLeftmostMobileUnits) {
    // 20 soldiers in a shuffled list order, a bunker left of them all and a transport whose wide
    // body reaches further left than its centre says.
    std::vector<Placed> units;
    // 7 and 20 share no factor, so (i * 7) % 20 hits each of 0..19 once: i = 0, 1, 2, 3 give 0, 7,
    // 14, 1. The soldiers therefore fill x = 130..586 in steps of 24, but list order differs from
    // left-to-right order.
    for (int i = 0; i < 20; ++i) units.push_back({0, MARINE, 130 + 24 * ((i * 7) % 20), 240});
    units.push_back({0, BUNKER, 60, 400});
    units.push_back({0, DROPSHIP, 182, 100});
    CommandScene s(units);
    // Starts from the bunker, which is also the leftmost thing in the box. It has to drop out
    // because mobile units are present.
    s->selection = {21};
    s->select_box_region(0, 0, 639, 479, false);
    // Edges: soldier k (x = 130 + 24k) has 120 + 24k; the transport 162, between k = 1 (144) and
    // k = 2 (168), though its centre is right of soldier 2's.
    Ids want;
    // Builds the expected order by left edge. For each column k the inner loop finds the list
    // index that was placed there, for example k = 1 is i = 3, so id 4. The transport, id 22, goes
    // in just before k = 2.
    for (int k = 0; k < 11 + 1; ++k) {
        if (k == 2) want.push_back(22);
        for (std::uint32_t i = 0; i < 20; ++i)
            if ((i * 7) % 20 == static_cast<std::uint32_t>(k)) want.push_back(i + 1);
    }
    // Twelve soldiers plus the transport make 13 entries. The cut to the selection limit drops the
    // soldier of column 11.
    want.resize(12);
    EXPECT_EQ(s->selection, want);
    EXPECT_TRUE(s.called("play_selected"));
    // The command card follows the first selected unit, here the leftmost one.
    EXPECT_EQ(s->card_unit, want[0]);

    // Corners in either order; an empty box keeps the selection but still refreshes.
    s->selection = {21};
    // The first box already recorded play_selected, so the records are cleared to make the later
    // check speak for the empty box alone.
    s.test().clear_records();
    s->select_box_region(639, 479, 600, 470, false);
    EXPECT_EQ(s->selection, Ids{21});
    EXPECT_TRUE(s.called("play_selected"));
    s->selection = {1};
    // The bunker's centre (60, 400) lies exactly on a corner of this box, so the edges must count
    // as inside. With no mobile unit in the box, the building replaces soldier 1.
    s->select_box_region(60, 400, 0, 300, false);
    EXPECT_EQ(s->selection, Ids{21});  // the bunker alone
}

// Covers who is eligible for a box, how the result is ordered and how it merges with an earlier
// selection. Buildings yield a single id; mobile units are sorted by left edge, then y, then list
// order.
TEST(Selection, BoxCases) {
    const struct {
        const char* name;
        std::vector<Placed> units;
        Ids before;
        // Two opposite corners in window pixels. In the row about both ends, the box spans x
        // 100..150 on the single line y = 100, so x = 151 and y = 101 are each one pixel outside.
        Pt a, b;
        bool add;
        Ids after;
    } rows[] = {
        {"three buildings: the leftmost", {{0, BARRACKS, 300, 100}, {0, HALL, 200, 300}, {0, BARRACKS, 500, 100}},
         {}, {0, 0}, {639, 479}, false, {2}},
        {"enemies and other owners are never boxed", {{1, MARINE, 100, 100}, {0, MARINE, 200, 100}},
         {}, {0, 0}, {639, 479}, false, {2}},
        {"a tie on the edge goes by y", {{0, MARINE, 100, 300}, {0, MARINE, 100, 200}},
         {}, {0, 0}, {639, 479}, false, {2, 1}},
        {"a full tie keeps the list order", {{0, MARINE, 100, 100}, {0, MARINE, 100, 100}, {0, MARINE, 90, 300}},
         {}, {0, 0}, {639, 479}, false, {3, 1, 2}},
        {"both ends of the box count", {{0, MARINE, 100, 100}, {0, MARINE, 150, 100}, {0, MARINE, 151, 100},
                                         {0, MARINE, 120, 101}},
         {}, {100, 100}, {150, 100}, false, {1, 2}},
        {"add: only what the selection lacks, through the add rule", {{0, MARINE, 100, 100}, {0, MARINE, 200, 100},
                                                                       {0, MARINE, 300, 100}},
         {2, 1}, {0, 0}, {639, 479}, true, {2, 1, 3}},
        {"add a soldier box to a building", {{0, BARRACKS, 400, 400}, {0, MARINE, 100, 100}},
         {1}, {0, 0}, {300, 300}, true, {2}},
    };
    for (const auto& r : rows) {
        // A new scene per row, so ids in the expectations count from 1 within that row's own unit
        // list.
        CommandScene s(r.units);
        s->selection = r.before;
        s->select_box_region(r.a.first, r.a.second, r.b.first, r.b.second, r.add);
        EXPECT_EQ(s->selection, r.after) << r.name;
    }
}

TEST(Selection, BoxFollowsTheCameraAndScale) {
    CommandScene s({{0, MARINE, 1100, 900}, {0, MARINE, 1300, 900}});
    // Unit 1 at (1100, 900) appears at view (100, 100) and unit 2 at (300, 100). Without the
    // camera offset neither would match the box.
    s->camera = {1000, 800};
    s->ui_scale = 2.0f;
    s->game_rect = {50, 0, 1280, 960};
    s->game_x = 50;
    // Window x 250..450 is view x 100..200, window y 0..300 view y 0..150: only unit 1 (100, 100).
    s->select_box_region(250, 0, 450, 300, false);
    EXPECT_EQ(s->selection, Ids{1});
}

TEST(Selection, AWorkerInsideAGasBuildingIsNeverBoxed) {
    CommandScene s({{0, GAS, 300, 300}, {0, FAB, 360, 360}, {0, FAB, 200, 200}});
    // The order targets unit 1, the gas building. Together with a running gather_timer it marks
    // the worker as inside; the order alone is not enough, as the second half shows.
    s.unit(2).order = sim::Order::Gather{1};
    s.unit(2).gather_timer = 5;
    s->select_box_region(0, 0, 639, 479, false);
    EXPECT_EQ(s->selection, Ids{3});
    s.unit(2).gather_timer = 0;  // waiting outside
    s->select_box_region(0, 0, 639, 479, false);
    // The worker at x = 200 comes before the one at 360. The gas building is in the box too but
    // yields to mobile units.
    EXPECT_EQ(s->selection, (Ids{3, 2}));
}

TEST(Selection, SameTypeOnScreen) {
    std::vector<Placed> units = soldiers_and_barracks();
    units.push_back({0, BARRACKS, 500, 300});  // 20
    units.push_back({0, MARINE, 900, 100});    // 21, off screen
    units.push_back({1, MARINE, 150, 150});    // 22, foreign
    CommandScene s(units);
    s.unit(2).alive = false;
    s->select_same_type_on_screen(MARINE);
    // Seventeen living own soldiers are on screen; the first twelve in list order are kept. Dead
    // unit 2 is skipped without using up a place.
    EXPECT_EQ(s->selection, (Ids{1, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14}));
    s->select_same_type_on_screen(BARRACKS);
    // Barracks 6 and 20 are both on screen, but a building is selected alone, so the first one
    // stands.
    EXPECT_EQ(s->selection, Ids{6});
    s->select_same_type_on_screen(FAB);
    // No match clears the selection, unlike an empty drag box, which keeps it.
    EXPECT_TRUE(s->selection.empty());
    // On screen is half-open: a unit at the view's width is off it.
    s->camera = {900 - 640, 0};
    s->select_same_type_on_screen(MARINE);
    // With the camera at x = 260 only soldiers 14 to 19 are in view. That is below the limit of
    // twelve, so unit 21 is absent because of its position and not because of the cut.
    EXPECT_EQ(std::count(s->selection.begin(), s->selection.end(), 21u), 0);
}

// The flag picks workers (true) or army units (false). Buildings, resources, foreign units and
// dead units belong to neither list.
TEST(Selection, IdleUnits) {
    CommandScene s({{0, FAB, 100, 100}, {0, MARINE, 200, 100}, {0, FAB, 300, 100}, {0, MARINE, 400, 100},
                    {1, MARINE, 500, 100}, {0, BARRACKS, 500, 400}, {0, MINERALS, 100, 400}, {0, FAB, 200, 300}});
    s.unit(3).order = sim::Order::Move{{10, 10}};
    // A unit ordered to stop still counts as idle, so 4 is expected below, while worker 3 with a
    // move order is not.
    s.unit(4).order = sim::Order::Stop{};
    s.unit(8).alive = false;
    EXPECT_EQ(s->idle_units(true), (Ids{1}));
    EXPECT_EQ(s->idle_units(false), (Ids{2, 4}));
}

// Recalling behaves like adding the stored ids one by one: the building at the end displaces the
// soldiers, and a plain soldier group stops at twelve. Stored order is kept, so {3, 2} stays {3,
// 2}.
TEST(Selection, RecallGroups) {
    std::vector<Placed> units;
    for (int i = 0; i < 14; ++i) units.push_back({0, MARINE, 100 + 24 * i, 100});
    units.push_back({0, BARRACKS, 400, 400});  // 15
    CommandScene s(units);
    const struct {
        const char* name;
        Ids group;
        Ids after;
    } rows[] = {
        {"14 soldiers and a building stored after them", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, {15}},
        {"14 soldiers", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"dead and unknown ids are skipped", {99, 16, 3, 2}, {3, 2}},
    };
    for (const auto& r : rows) {
        s->selection = {1};
        s->control_groups[3] = r.group;
        s.test().clear_records();
        s->recall_group(3);
        EXPECT_EQ(s->selection, r.after) << r.name;
        EXPECT_EQ(s->status_text, "Group 3") << r.name;
        EXPECT_TRUE(s.called("play_selected")) << r.name;
        EXPECT_EQ(s->control_groups[3], r.group) << r.name;  // never pruned
    }
    // With no living member left, recall only reports the empty group. The current selection stays
    // and no selection sound is requested.
    s.unit(1).alive = false;
    s->control_groups[3] = {1, 99};
    s->selection = {5};
    s.test().clear_records();
    s->recall_group(3);
    EXPECT_EQ(s->status_text, "Group 3 is empty");
    EXPECT_EQ(s->selection, Ids{5});
    EXPECT_FALSE(s.called("play_selected"));
}

// A jump puts the point in the middle of the 640 x 480 view, then clamps: 1000 - 320 = 680 and
// 1000 - 240 = 760. In the last row, subtracting 320 from the smallest 32-bit value must not wrap,
// or x would end at 1408 instead of 0.
TEST(Camera, ClampAndJump) {
    CommandScene s({});
    const struct {
        Pt point;
        Pt camera;
    } rows[] = {
        {{0, 0}, {0, 0}},
        {{1000, 1000}, {680, 760}},
        {{5000, 5000}, {1408, 1568}},  // 64 tiles: 2048 - 640 and 2048 - 480
        {{std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()}, {0, 1568}},
    };
    for (const auto& r : rows) {
        s->jump_camera_to(r.point.first, r.point.second);
        EXPECT_EQ(s->camera, r.camera) << r.point.first;
    }
    // The upper limit for x is 2048 - 3000 = -952, below the lower limit 0, so the order of the
    // two checks decides the result. std::clamp is undefined for such limits.
    s->view_size = {3000, 2000};  // a view larger than the map: the lower bound wins
    s->camera = {500, -5};
    s->clamp_camera();
    EXPECT_EQ(s->camera, Pt(0, 0));
}

TEST(Camera, CentreOnGroup) {
    CommandScene s({{0, MARINE, 1000, 1000}, {0, MARINE, 1500, 1500}});
    s.unit(1).alive = false;
    // An unknown id and a dead unit come first, so the camera must be placed by unit 2, the only
    // living member.
    s->control_groups[2] = {99, 1, 2};
    s->centre_on_group(2);
    EXPECT_EQ(s->camera, Pt(1500 - 320, 1500 - 240));
    EXPECT_EQ(s->status_text, "Group 2");
    s->status_text.clear();
    s->camera = {5, 5};
    // No living member: the camera and the status line both stay untouched, whereas recall_group
    // reports an empty group.
    s->control_groups[4] = {1, 77};
    s->centre_on_group(4);
    EXPECT_EQ(s->camera, Pt(5, 5));
    EXPECT_TRUE(s->status_text.empty());
}

// Each row removes the previous choice, which gives the order of preference: own town hall, own
// start entry, first own unit that is not a resource, no move. Targets are centred, so the hall at
// 1200 gives 1200 - 320 = 880 and 1200 - 240 = 960.
TEST(Camera, CenterOnBase) {
    const auto start = [](std::uint8_t owner, std::uint32_t x, std::uint32_t y) {
        vornakel::map::MapUnit m;
        m.unit_type = 214;
        m.owner = owner;
        m.x = x;
        m.y = y;
        return m;
    };
    const struct {
        const char* name;
        std::vector<Placed> units;
        std::vector<vornakel::map::MapUnit> placed;
        Pt camera;
    } rows[] = {
        {"first own town hall", {{0, MARINE, 900, 900}, {1, HALL, 500, 500}, {0, HALL, 1200, 1200}},
         {start(0, 400, 400)}, {880, 960}},
        {"the start location", {{0, MINERALS, 900, 900}, {0, MARINE, 1000, 1000}},
         {start(1, 400, 400), start(0, 800, 800)}, {480, 560}},
        {"the first own non-resource", {{0, MINERALS, 900, 900}, {1, MARINE, 1200, 1200}, {0, MARINE, 1000, 1000}},
         {start(1, 400, 400)}, {680, 760}},
        {"nothing: the camera stays", {{0, MINERALS, 900, 900}}, {}, {7, 7}},
    };
    for (const auto& r : rows) {
        CommandScene s(r.units);
        // Start entries come from the scenario's unit list, which is separate from the live units
        // placed by the scene.
        s->scenario.units = r.placed;
        s->camera = {7, 7};
        s->center_on_base();
        EXPECT_EQ(s->camera, r.camera) << r.name;
    }
}

TEST(Camera, SlotTargets) {
    // The hall at (1000, 1000); a mineral field exactly 12 px away is passed over.
    CommandScene s({{0, HALL, 1000, 1000}, {1, MINERALS, 1012, 1000}, {1, MINERALS, 1200, 1000},
                    {1, MINERALS, 1000, 1100}, {0, MARINE, 300, 300}, {1, MARINE, 600, 600}, {0, FAB, 700, 700}});
    EXPECT_EQ(s->camera_slot_target(0), Pt(1000, 1000));
    // Slot 1 is the nearest mineral field beyond the 12 px limit: 100 px below the hall beats 200
    // px to its right.
    EXPECT_EQ(s->camera_slot_target(1), Pt(1000, 1100));
    EXPECT_EQ(s->camera_slot_target(2), Pt(300, 300));  // the first own army unit
    // A worker and an unknown id precede the soldier, and both are passed over.
    s->selection = {7, 99, 6};
    EXPECT_EQ(s->camera_slot_target(2), Pt(600, 600));  // the first selected army unit, any owner
    EXPECT_EQ(s->camera_slot_target(7), Pt(600, 600));
    s->camera_slots[1] = Pt{100, 200};
    // A stored slot replaces the computed target. It holds the camera's top-left corner, so half
    // the view is added to get the centre: 100 + 320 and 200 + 240.
    EXPECT_EQ(s->camera_slot_target(1), Pt(420, 440));
    s.unit(1).alive = false;
    EXPECT_EQ(s->camera_slot_target(0), Pt(300, 300));  // the first live own unit of any type
    // Without a base slot 0 and 1 have no target, 2 none without an army unit.
    CommandScene bare({{1, MARINE, 600, 600}});
    EXPECT_EQ(bare->camera_slot_target(0), std::nullopt);
    EXPECT_EQ(bare->camera_slot_target(1), std::nullopt);
    EXPECT_EQ(bare->camera_slot_target(2), std::nullopt);
    // A field only 12 px away: the base itself.
    CommandScene near({{0, HALL, 1000, 1000}, {1, MINERALS, 1000, 1012}});
    EXPECT_EQ(near->camera_slot_target(1), Pt(1000, 1000));
    // Without any army unit slot 2 falls back to the base.
    EXPECT_EQ(near->camera_slot_target(2), Pt(1000, 1000));
}

TEST(Camera, LastAlertThenTransmission) {
    CommandScene s({});
    s->jump_to_last_alert();
    EXPECT_EQ(s->status_text, "No alert yet");
    EXPECT_EQ(s->camera, Pt(0, 0));

    vornakel::TriggerSystem t;
    t.locations = {{0, 0, 100, 100}, {1000, 1000, 1401, 1201}, {600, 600, 800, 800}};
    // Fills the table up to 64 entries. The filler is tiny and at the map corner, so wrongly using
    // it would leave the camera at (0, 0).
    t.locations.resize(64, vornakel::TriggerRect{1, 1, 1, 1});
    // Pairs of player and location number, counted from 1, with the newest last. Going backwards,
    // 65 is out of range, 64 and 0 are passed over and {1, 1} is another player's, so {0, 2} wins:
    // the second location, whose centre is (1200, 1100) after rounding down.
    t.transmission_pings = {{0, 3}, {0, 2}, {1, 1}, {0, 0}, {0, 64}, {0, 65}};
    s->world.triggers = t;
    s->jump_to_last_alert();
    EXPECT_EQ(s->status_text, "Last transmission");
    EXPECT_EQ(s->camera, Pt(1200 - 320, 1100 - 240));

    // What remains is another player's ping and one without a location, so there is nothing to
    // jump to.
    s->world.triggers->transmission_pings = {{1, 2}, {0, 0}};
    s->status_text.clear();
    s->jump_to_last_alert();
    EXPECT_EQ(s->status_text, "No alert yet");

    s->last_alert = Pt{700, 900};
    s->jump_to_last_alert();
    EXPECT_EQ(s->status_text, "Last alert");
    EXPECT_EQ(s->camera, Pt(380, 660));
}

TEST(Camera, MinimapJumps) {
    CommandScene s({});
    s->camera = {500, 500};
    s->jump_camera_to_minimap(6, 348);  // top-left pixel: tile (0, 0), centre (16, 16)
    EXPECT_EQ(s->camera, Pt(0, 0));
    // With the normal view the clamp hides the exact target. A 16 px view lets the tile centre
    // show: 16 - 8 = 8.
    s->view_size = {16, 16};
    s->jump_camera_to_minimap(6, 348);
    EXPECT_EQ(s->camera, Pt(8, 8));
    // 64 tiles over 128 px: two pixels a tile.
    s->jump_camera_to_minimap(6 + 101, 348 + 127);
    // Pixel offsets 101 and 127 halve to tiles 50 and 63. The result (1608, 2024) is within the
    // limit of 2048 - 16 = 2032, so no clamping is involved.
    EXPECT_EQ(s->camera, Pt(50 * 32 + 16 - 8, 63 * 32 + 16 - 8));

    // A layout's minimap under a pixel wide does nothing.
    for (const vornakel::UiRect r : {vornakel::UiRect{0, 0, 0, 10}, vornakel::UiRect{0, 0, 10, -3}}) {
        vornakel::ConsoleArt art;
        vornakel::UiDialog layout;
        // An empty root control at index 0, which the control added next names as its parent.
        layout.controls.push_back(vornakel::UiControl{});
        vornakel::UiControl c;
        c.parent = 0;
        c.id = 1;
        c.abs_rect = r;
        layout.controls.push_back(c);
        art.layouts.emplace("minimap", std::move(layout));
        s->console_art = std::move(art);
        // A jump to the first tile would give (8, 8) with the small view, so an unchanged (40, 40)
        // proves that nothing moved.
        s->camera = {40, 40};
        s->jump_camera_to_minimap(0, 0);
        EXPECT_EQ(s->camera, Pt(40, 40)) << r.w << "x" << r.h;
    }
}

TEST(Camera, ScreenPointOfUnit) {
    // Strings hold "#n" for string n; FAB's name is "FAB".
    CommandScene s({{1, FAB, 320, 240}, {0, FAB, 100, 100}, {0, FAB, 540, 380}, {0, FAB, 700, 100},
                    {0, MARINE, 320, 240}, {0, FAB, 640, 240}});  // 6 just right of the view
    // Part of the name is enough to match. Units 2 and 3 are equally far from the view centre
    // (320, 240), 220 across and 140 down, and foreign unit 1 loses although it stands right on
    // it.
    EXPECT_EQ(s->screen_point_of_unit("FA"), Pt(100, 100));  // own beats foreign, ties to the earlier
    s.unit(2).alive = false;
    EXPECT_EQ(s->screen_point_of_unit("FAB"), Pt(540, 380));
    EXPECT_EQ(s->screen_point_of_unit("nothing"), std::nullopt);
    s.unit(3).owner = 1;
    EXPECT_EQ(s->screen_point_of_unit("FAB"), Pt(320, 240));  // the foreign one nearest the centre
    // Through the scales and the battlefield's left edge.
    s->ui_scale = 2.0f;
    s->game_rect = {30, 0, 1280, 960};
    s->game_x = 30;
    // Unit 4 is own as well but now lies above the view, at y = 100 - 200, so unit 6 is the only
    // own candidate.
    s->camera = {300, 200};
    // Unit 6 is now on screen and own: (340.5, 40.5) x 2.
    EXPECT_EQ(s->screen_point_of_unit("FAB"), Pt(30 + 681, 81));
    // The way back: (711 - 30) / 2 = 340.5 and 81 / 2 = 40.5 round down, and adding the camera
    // gives unit 6's position. Aiming at the middle of the pixel keeps the round trip exact.
    EXPECT_EQ(s->window_to_world(711, 81), Pt(640, 240));
}

}  // namespace
}  // namespace qm_view::testing_app

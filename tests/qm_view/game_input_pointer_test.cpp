// The game screen's pointer: the left-button gesture, console clicks, right-button orders, the
// minimap, the debug lines and the grid of carried units.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "cargo_slots.hpp"
#include "game_input_fixture.hpp"

namespace qm_view {
namespace {

using namespace testing_app;
using vornakel::menu::GameDialog;
namespace sim = vornakel::sim;
using Order = sim::Order;
using RecAct = sim::RecAct;
using Point = std::pair<std::int32_t, std::int32_t>;

GameInput at(Point p, bool left, bool right = false, Mods m = {}) {
    GameInput in = keys({}, m);
    in.pointer = p;
    in.mouse_left = left;
    in.mouse_right = right;
    return in;
}

// A press and a release at `p`.
void click(InputScene& s, Point p, Mods m = {}) {
    s.frame(at(p, true, false, m));
    s.frame(at(p, false, false, m));
}

vornakel::UiControl control(std::uint32_t id, vornakel::UiRect r) {
    vornakel::UiControl c;
    c.id = id;
    c.abs_rect = r;
    return c;
}

// Console art with one layout of these controls.
void add_layout(App& app, const std::string& name, std::vector<vornakel::UiControl> controls) {
    if (!app.console_art) app.console_art.emplace();
    vornakel::UiDialog d;
    d.name = name;
    d.controls.push_back(vornakel::UiControl{});
    for (auto& c : controls) d.controls.push_back(std::move(c));
    app.console_art->layouts[name] = std::move(d);
}

TEST(GamePointer, ManhattanFiveIsAClickAndSixABox) {
    // A foreign marine at (300, 200): a click picks it, a box never takes foreign units.
    for (const std::int32_t d : {5, 6}) {
        InputScene s({{1, MARINE, 300, 200}, {0, MARINE, 100, 100}});
        s->selection = {2};
        s.frame(at({300 - d, 200}, true));
        EXPECT_EQ(s->drag_start, (std::optional<Point>{{300 - d, 200}})) << d;
        s.frame(at({300, 200}, false));
        EXPECT_FALSE(s->drag_start) << d;
        EXPECT_EQ(s->selection, (std::vector<std::uint32_t>{d == 5 ? 1u : 2u})) << d;
        EXPECT_EQ(s.sounds("ui_click"), d == 5 ? 1u : 0u) << d;
    }
}

TEST(GamePointer, ADragCarriedOntoTheConsoleEndsAtTheFirstPointerThere) {
    InputScene s({{0, MARINE, 100, 200}, {0, MARINE, 400, 200}});
    s.frame(at({90, 100}, true));
    s.frame(at({95, 300}, true));  // still over the battlefield
    EXPECT_TRUE(s->drag_start);
    EXPECT_TRUE(s->selection.empty());
    s.frame(at({110, 400}, true));  // the console: the box ends here though the button is held
    EXPECT_FALSE(s->drag_start);
    EXPECT_EQ(s->selection, (std::vector<std::uint32_t>{1}));
    EXPECT_TRUE(s->left_was_down);
}

TEST(GamePointer, ClicksOnOwnAndForeignUnits) {
    InputScene s({{0, MARINE, 100, 100}, {0, MARINE, 200, 100}, {1, MARINE, 300, 100}});
    click(s, {100, 100});
    EXPECT_EQ(s->selection, (std::vector<std::uint32_t>{1}));
    EXPECT_TRUE(s.called("play_selected"));
    click(s, {200, 100}, {.shift = true});
    EXPECT_EQ(s->selection, (std::vector<std::uint32_t>{1, 2}));
    click(s, {100, 100}, {.shift = true});
    EXPECT_EQ(s->selection, (std::vector<std::uint32_t>{2}));
    // Shift on a foreign unit or on empty ground changes nothing.
    click(s, {300, 100}, {.shift = true});
    click(s, {500, 250}, {.shift = true});
    EXPECT_EQ(s->selection, (std::vector<std::uint32_t>{2}));
    // Ctrl: every own marine on screen.
    click(s, {200, 100}, {.ctrl = true});
    EXPECT_EQ(s->selection, (std::vector<std::uint32_t>{1, 2}));
    // A plain click on empty ground empties the selection.
    click(s, {500, 250});
    EXPECT_TRUE(s->selection.empty());

    // A foreign unit alone, with "ui_click", and the right button of that frame gives no order.
    s->selection = {1};
    s.test().clear_records();
    s.frame(at({300, 100}, true));
    s.frame(at({300, 100}, false, true));
    EXPECT_EQ(s->selection, (std::vector<std::uint32_t>{3}));
    EXPECT_EQ(s.sounds("ui_click"), 1u);
    EXPECT_FALSE(s.called("play_selected"));
    EXPECT_TRUE(s->right_was_down);
    EXPECT_FALSE(s->minimap_right_was_down);  // the minimap step did not run
    EXPECT_TRUE(s.acts().empty());
}

TEST(GamePointer, ARightPressWhileTargetingOnlyCancelsAndTheNextOrders) {
    InputScene s({{0, MARINE, 100, 100}});
    s->selection = {1};
    s->refresh_commands();
    s->camera = {40, 20};
    s->targeting = std::pair{vornakel::Act::Move, std::uint16_t{0}};
    s.frame(at({300, 200}, false, true));
    EXPECT_FALSE(s->targeting);
    EXPECT_TRUE(s.acts().empty());
    EXPECT_FALSE(s->minimap_right_was_down);  // the frame ended there
    s.frame(at({300, 200}, false, true));  // held: once per press
    EXPECT_TRUE(s.acts().empty());
    s.frame(at({300, 200}, false, false));
    s.frame(at({300, 200}, false, true));
    s.frame(at({310, 200}, false, true));
    EXPECT_EQ(s.acts(), (std::vector<RecAct>{RecAct::Issue{1, Order::Move{{340, 220}}}}));
    // Over the console the right button orders nothing.
    s.frame(at({300, 400}, false, false));
    s.frame(at({300, 400}, false, true));
    EXPECT_EQ(s.acts().size(), 1u);
}

TEST(GamePointer, TargetAndPlacementTakeTheGesture) {
    InputScene s({{0, MARINE, 100, 100}});
    s->selection = {1};
    s->refresh_commands();
    s->targeting = std::pair{vornakel::Act::Move, std::uint16_t{0}};
    s.frame(at({200, 150}, true));
    s.frame(at({205, 150}, false));  // 5: a target click at the release point
    EXPECT_EQ(s.acts(), (std::vector<RecAct>{RecAct::Issue{1, Order::Move{{205, 150}}}}));
    EXPECT_FALSE(s->targeting);
    // 6 is a box even while targeting: no order, and the target is still awaited.
    s->targeting = std::pair{vornakel::Act::Move, std::uint16_t{0}};
    s.frame(at({200, 150}, true));
    s.frame(at({206, 150}, false));
    EXPECT_EQ(s.acts().size(), 1u);
    EXPECT_TRUE(s->targeting);
}

TEST(GameConsole, WireframesPickOrDropASelectedUnit) {
    InputScene s({{0, MARINE, 100, 100}, {0, MARINE, 120, 100}, {0, MARINE, 140, 100}});
    const std::vector<std::uint32_t> all{1, 2, 3};
    s->selection = all;
    click(s, {169, 397});  // slot 0
    EXPECT_EQ(s->selection, (std::vector<std::uint32_t>{1}));
    s->selection = all;
    click(s, {168 + 32, 433 + 33});  // slot 1, its far corner
    EXPECT_EQ(s->selection, (std::vector<std::uint32_t>{2}));
    s->selection = all;
    click(s, {205, 397}, {.shift = true});  // slot 2 leaves
    EXPECT_EQ(s->selection, (std::vector<std::uint32_t>{1, 2}));
    click(s, {168 + 33, 397});  // right of slot 0, left of slot 2: nothing
    EXPECT_EQ(s->selection, (std::vector<std::uint32_t>{1, 2}));
    // One selected unit has no wireframes.
    s->selection = {3};
    s.test().clear_records();
    click(s, {169, 397});
    EXPECT_EQ(s->selection, (std::vector<std::uint32_t>{3}));
    EXPECT_FALSE(s.called("play_selected"));
    // A "statdata" control 33 + i replaces the slot's rectangle.
    add_layout(s.app(), "statdata", {control(34, {300, 440, 10, 10})});
    s->selection = all;
    click(s, {301, 441});
    EXPECT_EQ(s->selection, (std::vector<std::uint32_t>{2}));
    s->selection = all;
    click(s, {169, 434});  // the default rectangle of slot 1 no longer counts
    EXPECT_EQ(s->selection, all);
}

TEST(GameConsole, CommandSlotsAndTheMenuButton) {
    InputScene s({{0, MARINE, 100, 100}});
    s->selection = {1};
    s->refresh_commands();
    const vornakel::ui::Rect slot = s->command_slots()[0];
    click(s, {slot.x + 1, slot.y + 1});
    ASSERT_TRUE(s->targeting);
    EXPECT_EQ(s->targeting->first, vornakel::Act::Move);
    // Without the "stat_f10" layout the menu button is not tested here.
    const vornakel::ui::Rect menu = s->menu_button_rect();
    click(s, {menu.x + 1, menu.y + 1});
    EXPECT_FALSE(s->open_dialog);
    add_layout(s.app(), "stat_f10", {control(1, {10, 450, 50, 20})});
    s.frame(at({59, 469}, true));
    EXPECT_EQ(s->open_dialog, GameDialog::GameMenu);
    EXPECT_TRUE(s->dialog_button_held);  // the dialog waits for a press of its own
    s.frame(at({59, 469}, false));
    EXPECT_TRUE(s->paused);
    EXPECT_EQ(s.sounds("ui_click"), 1u);
    // Scaled by the view scale and moved by the classic origin.
    s->open_dialog.reset();
    s->ui_scale = 0.5f;
    s->ui_origin = {100, 100};
    click(s, {104, 325});
    EXPECT_FALSE(s->open_dialog);
    click(s, {105 + 24, 325 + 9});
    EXPECT_EQ(s->open_dialog, GameDialog::GameMenu);
}

TEST(GameConsole, ACargoClickUnloadsThatUnit) {
    for (const bool lan : {false, true}) {
        InputScene s({{0, DROPSHIP, 300, 300}, {0, MARINE, 300, 300}, {0, MARINE, 300, 300}}, lan);
        sim::SimUnit& ship = s.unit(1);
        ship.passengers = {2, 3};
        s.unit(2).carried_by = 1;
        s.unit(3).carried_by = 1;
        s->selection = {1};
        // Capacity 8: the first small unit takes control 25, the second control 26.
        add_layout(s.app(), "statdata", {control(25, {200, 400, 20, 20}), control(26, {200, 425, 20, 20})});
        click(s, {205, 430});
        EXPECT_EQ(s.acts(), (std::vector<RecAct>{RecAct::UnloadOne{1, 3}})) << lan;
        EXPECT_EQ(s.sounds("ui_click"), 1u) << lan;
        EXPECT_EQ(s.unit(3).carried_by.has_value(), lan) << lan;  // a LAN act waits for its turn
        EXPECT_EQ(s->selection, (std::vector<std::uint32_t>{1})) << lan;
        // Only with exactly one unit selected.
        s->selection = {1, 2};
        click(s, {205, 405});
        EXPECT_EQ(s.acts().size(), 1u) << lan;
    }
}

TEST(GameMinimap, StripTerrainDragAndOrders) {
    InputScene s({{0, MARINE, 100, 100}});
    s->selection = {1};
    s->refresh_commands();
    // The strip above the minimap's left part toggles the terrain.
    click(s, {10, 340});
    EXPECT_FALSE(s->minimap_terrain);
    EXPECT_EQ(s->status_text, "Terrain in minimap: off");
    click(s, {6 + 57, 340});  // right of the strip
    EXPECT_FALSE(s->minimap_terrain);
    click(s, {62, 336});
    EXPECT_TRUE(s->minimap_terrain);
    EXPECT_EQ(s->status_text, "Terrain in minimap: on");
    // A left drag puts the tile's corner at the view centre: tile (32, 32).
    s.frame(at({70, 412}, true));
    EXPECT_EQ(s->camera, (std::pair{32 * 32 - 320, 32 * 32 - 160}));
    s.frame(at({6, 348}, true));
    EXPECT_EQ(s->camera, (std::pair{0, 0}));
    s.frame(at({6, 348}, false));
    EXPECT_TRUE(s.acts().empty());
    // A right click orders to the tile's centre, once per press.
    s.frame(at({70, 412}, false, true));
    s.frame(at({72, 412}, false, true));
    EXPECT_EQ(s.acts(), (std::vector<RecAct>{RecAct::Issue{1, Order::Move{{1040, 1040}}}}));
    s.frame(at({70, 412}, false, false));
    // Targeting takes a left press there.
    s->targeting = std::pair{vornakel::Act::Move, std::uint16_t{0}};
    s.frame(at({6 + 127, 348 + 127}, true));
    EXPECT_EQ(s.acts().back(), (RecAct{RecAct::Issue{1, Order::Move{{63 * 32 + 16, 63 * 32 + 16}}}}));
    EXPECT_FALSE(s->drag_start);
}

TEST(GamePointer, NoPointerIsConsoleInputAtTheOrigin) {
    InputScene s({{0, MARINE, 0, 0}});
    s->last_pointer = {50, 50};
    GameInput in;
    in.mouse_left = true;
    s.frame(in);
    EXPECT_EQ(s->last_pointer, (Point{0, 0}));
    EXPECT_FALSE(s->drag_start);  // (0, 0) counts as the console
    in.mouse_left = false;
    in.mouse_right = true;
    s->selection = {1};
    s.frame(in);
    EXPECT_TRUE(s.acts().empty());
    EXPECT_FALSE(s->right_was_down);
}

TEST(GamePointer, DebugLinesOnlyForAUtf8Setting) {
    InputScene s({{0, MARINE, 300, 200}});
    ASSERT_EQ(::setenv("QM_VIEW_DEBUG", "1", 1), 0);
    testing::internal::CaptureStderr();
    s.frame(at({10, 20}, true));
    s.frame(at({10, 20}, true));
    s.frame(at({10, 20}, false));
    s.frame(at({300, 200}, true));
    s.frame(at({300, 200}, false, true));
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("mouse 10 20 downL=true downR=false in_view=true start=None\n"), std::string::npos) << out;
    EXPECT_NE(out.find("mouse 10 20 downL=true downR=false in_view=true start=Some((10, 20))\n"), std::string::npos)
        << out;
    EXPECT_NE(out.find("select click at 10 20 -> None\n"), std::string::npos) << out;
    EXPECT_NE(out.find("mouse 300 200 downL=false downR=true in_view=true start=Some((300, 200))\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("select click at 300 200 -> Some(1)\n"), std::string::npos) << out;

    ASSERT_EQ(::setenv("QM_VIEW_DEBUG", "\xff\xfe", 1), 0);
    testing::internal::CaptureStderr();
    click(s, {10, 20});
    const std::string none = testing::internal::GetCapturedStderr();
    ::unsetenv("QM_VIEW_DEBUG");
    EXPECT_EQ(none, "");
}

TEST(CargoSlots, SmallTransportsAndTheTwoRowGrid) {
    const struct {
        std::uint8_t capacity;
        std::vector<std::uint8_t> sizes;
        std::vector<std::int32_t> controls;
    } cases[] = {
        {4, {1, 4, 2, 8, 1}, {27, 28, 29, 30, 0}},
        {0, {}, {}},
        {8, {4, 2, 1, 1, 4}, {18, 23, 31, 32, 0}},
        {8, {1, 4}, {25, 20}},
        {8, {1, 1, 1, 8}, {25, 26, 27, 19}},
        {8, {2, 2, 2, 2, 2, 1}, {21, 22, 23, 24, 0, 0}},
        {8, {1, 3, 1, 4, 4}, {25, 26, 27, 19, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cargo_slots(c.sizes, c.capacity), c.controls) << int(c.capacity) << " " << c.sizes.size();
}

}  // namespace
}  // namespace qm_view

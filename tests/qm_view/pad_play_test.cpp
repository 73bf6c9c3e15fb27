// The gamepad on the game screen: LT taps and Start, the radial focus and choices, plain play
// (openers, minimap mode, d-pad, X and Y orders, the B chain, A's taps and drag) and bad pad input.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "game_input_fixture.hpp"

namespace qm_view {
namespace {

using namespace testing_app;
using namespace std::chrono_literals;
using vornakel::menu::GameDialog;
namespace sim = vornakel::sim;
using Order = sim::Order;
using RecAct = sim::RecAct;
using Point = std::pair<std::int32_t, std::int32_t>;

// An active pad frame with the pointer at `p`; `set` presses what the case needs.
template <class F>
GameInput pad(F set, Point p = {300, 200}) {
    GameInput in;
    in.pointer = p;
    in.pad.active = true;
    set(in.pad);
    in.shift = in.pad.lt_held;
    return in;
}
GameInput pad(Point p = {300, 200}) {
    return pad([](PadFrame&) {}, p);
}


WheelEntry shortcut(std::uint64_t kind, std::uint64_t n, std::string label, bool enabled = true) {
    WheelEntry e;
    e.action = kind;
    e.value = n;
    e.label = std::move(label);
    e.enabled = enabled ? 1 : 0;
    return e;
}
WheelEntry group_entry(std::uint64_t n, bool enabled) {
    WheelEntry e = shortcut(WHEEL_GROUP, n, "Group " + std::to_string(n), enabled);
    return e;
}
WheelEntry command(std::uint64_t slot, vornakel::Act act, std::string label, bool enabled = true,
                   std::uint16_t forced = 0, std::uint16_t set = 0) {
    WheelEntry e = shortcut(WHEEL_COMMAND, 0, std::move(label), enabled);
    e.slot = slot;
    e.act = act;
    e.forced = forced;
    e.button_set = set;
    return e;
}

// An open radial of `kind` whose pages hold these entries; each page shows `slots` slots.
void open_radial(App& a, std::uint8_t kind, std::vector<std::vector<WheelEntry>> pages, std::size_t slots = 12) {
    a.pad_radial_open = true;
    a.wheel_kind = kind;
    a.wheel_pages.clear();
    a.wheel_entries.clear();
    for (auto& entries : pages) {
        a.wheel_pages.push_back(WheelPage{"Page", std::move(entries)});
        a.wheel_entries.push_back(slots);
    }
    a.wheel_page = 0;
    a.wheel_focus = 0;
}
std::vector<WheelEntry> filler(std::size_t n) {
    std::vector<WheelEntry> out;
    for (std::size_t i = 0; i < n; ++i) out.push_back(shortcut(4, 0, "Main Base"));
    return out;
}

// The pad's A tap at `p`: pressed, then released a frame later.
void tap(InputScene& s, Point p) {
    s.frame(pad([](PadFrame& f) { f.a_pressed = f.a_held = true; }, p));
    s.frame(pad(p));
}

TEST(PadPlay, LtTapOpensTheGroupRadialOnlyWhenShortAndAlone) {
    struct Case {
        std::chrono::milliseconds held;
        bool other;  // A held in between
        bool opens;
    } cases[] = {{280ms, false, true}, {281ms, false, false}, {280ms, true, false}, {0ms, false, true}};
    for (const Case& c : cases) {
        InputScene s({});
        s.frame(pad([](PadFrame& f) { f.lt_held = true; }));
        s.test().clock().advance(c.held / 2);
        s.frame(pad([&](PadFrame& f) {
            f.lt_held = true;
            f.any_held = f.a_held = c.other;
        }));
        s.test().clock().advance(c.held - c.held / 2);
        s.frame(pad());  // LT up
        EXPECT_EQ(s->pad_radial_open && s->wheel_kind == 2, c.opens) << c.held.count() << " " << c.other;
        EXPECT_FALSE(s->lt_hold);
    }
}

TEST(PadPlay, StartClosesEverythingAndOpensTheGameMenu) {
    InputScene s({});
    open_radial(s.app(), 1, {filler(3)});
    s->pad_minimap_mode = true;
    s.frame(pad([](PadFrame& f) { f.start_pressed = f.a_pressed = true; }));
    EXPECT_FALSE(s->pad_radial_open);
    EXPECT_TRUE(s->wheel_pages.empty());
    EXPECT_FALSE(s->pad_minimap_mode);
    EXPECT_EQ(s->open_dialog, GameDialog::GameMenu);
    EXPECT_TRUE(s->paused);
    EXPECT_EQ(s.sounds("ui_click"), 2u);  // the radial's close and the menu
    EXPECT_TRUE(s->selection.empty());  // A did nothing
}

TEST(PadPlay, StickFocusPointsAtSlotsClockwiseFromUp) {
    struct Case {
        std::size_t slots;
        PadVec left, right;
        std::size_t focus;  // starts at 5
    } cases[] = {
        {12, {0, -1}, {}, 0},      // up
        {8, {1, 0}, {}, 2},        // right on an eight-slot page
        {8, {0, 1}, {}, 4},        // down
        {8, {-1, 0}, {}, 6},       // left
        {12, {0, -1}, {1, 0}, 3},  // the right stick overrides the left
        {12, {0, -0.49f}, {}, 5},  // too short
        {12, {0.3f, -0.4f}, {}, 1},  // length 0.5 is enough
        {0, {0, -1}, {}, 5},       // a page of no slots
    };
    for (const Case& c : cases) {
        InputScene s({});
        open_radial(s.app(), 0, {filler(12)}, c.slots);
        s->wheel_focus = 5;
        s.frame(pad([&](PadFrame& f) {
            f.left_stick = c.left;
            f.right_stick = c.right;
        }));
        EXPECT_EQ(s->wheel_focus, c.focus) << c.slots << " " << c.left.x << "," << c.left.y;
        EXPECT_EQ(s.sounds("ui_move"), c.focus != 5 ? 1u : 0u);
        EXPECT_TRUE(s->pad_radial_open);
    }
}

TEST(PadPlay, DpadFocusWrapsOverTheEntries) {
    struct Case {
        std::size_t entries, slots, focus;
        std::size_t dpad;  // left, right, up, down
        std::size_t want;
    } cases[] = {
        {5, 12, 4, 1, 0},    // right on the last entry wraps
        {5, 12, 0, 0, 4},    // left on the first
        {5, 12, 2, 3, 3},    // down steps on
        {5, 12, 2, 2, 1},    // up steps back
        {5, 12, 9, 1, 0},    // a focus past the entries: right goes to 0
        {5, 12, 9, 0, 4},    // and left to the last entry
        {5, 3, 2, 3, 2},     // slot 3 is not shown: the focus stays
        {20, 12, 0, 0, 11},  // more than 12 entries count as 12
    };
    for (const Case& c : cases) {
        InputScene s({});
        open_radial(s.app(), 0, {filler(c.entries)}, c.slots);
        s->wheel_focus = c.focus;
        s.frame(pad([&](PadFrame& f) { f.dpad_pressed[c.dpad] = true; }));
        EXPECT_EQ(s->wheel_focus, c.want) << c.entries << " " << c.focus << " " << c.dpad;
    }
}

TEST(PadPlay, ShouldersStepPagesOnTheActionRadialAndSwitchOtherRadials) {
    {
        InputScene s({});
        open_radial(s.app(), 0, {filler(3), filler(3), filler(3)});
        s->wheel_focus = 2;
        s.frame(pad([](PadFrame& f) { f.lb_pressed = true; }));  // page 0 back to the last
        EXPECT_EQ(s->wheel_page, 2u);
        EXPECT_EQ(s->wheel_focus, 0u);
        EXPECT_EQ(s.sounds("ui_move"), 1u);
        s.frame(pad([](PadFrame& f) { f.rb_pressed = true; }));
        EXPECT_EQ(s->wheel_page, 0u);
        EXPECT_EQ(s.sounds("ui_move"), 2u);
    }
    {
        InputScene s({});
        open_radial(s.app(), 0, {filler(3)});
        s.frame(pad([](PadFrame& f) { f.rb_pressed = true; }));  // one page: nothing
        EXPECT_EQ(s->wheel_page, 0u);
        EXPECT_EQ(s.sounds("ui_move"), 0u);
        EXPECT_TRUE(s->pad_radial_open);
    }
    // The openers of the other kinds switch; a radial's own opener closes it; X assigns only on
    // the group radial.
    struct Case {
        std::uint8_t kind;
        void (*press)(PadFrame&);
        bool open;
        std::uint8_t kind_after;
        std::size_t clicks;
    } cases[] = {
        {1, [](PadFrame& f) { f.lb_pressed = true; }, true, 0, 1},
        {0, [](PadFrame& f) { f.rt_pressed = true; }, true, 1, 1},
        {1, [](PadFrame& f) { f.rt_pressed = true; }, false, 1, 1},
        {2, [](PadFrame& f) { f.b_pressed = true; }, false, 2, 1},
        {2, [](PadFrame& f) { f.x_pressed = true; }, true, 2, 1},
        {0, [](PadFrame& f) { f.x_pressed = true; }, true, 0, 0},
    };
    for (const Case& c : cases) {
        InputScene s({{0, MARINE, 100, 100}});
        s->selection = {1};
        open_radial(s.app(), c.kind, {{group_entry(1, false), group_entry(2, false)}});
        s.frame(pad(c.press));
        EXPECT_EQ(s->pad_radial_open, c.open) << int{c.kind};
        EXPECT_EQ(s->wheel_kind, c.kind_after) << int{c.kind};
        EXPECT_EQ(s.sounds("ui_click"), c.clicks) << int{c.kind};
        // X on the group radial stores the selection in the focused group.
        const bool assigned = c.kind == 2 && c.open;
        EXPECT_EQ(s->control_groups[1], assigned ? std::vector<std::uint32_t>{1} : std::vector<std::uint32_t>{});
    }
    // An LT tap on the group radial closes it.
    InputScene s({});
    open_radial(s.app(), 2, {filler(3)});
    s.frame(pad([](PadFrame& f) { f.lt_held = true; }));
    s.frame(pad());
    EXPECT_FALSE(s->pad_radial_open);
    EXPECT_TRUE(s->wheel_pages.empty());
    EXPECT_EQ(s.sounds("ui_click"), 1u);
}

TEST(PadPlay, ChoosingGroupsAndShortcuts) {
    // Group 3 while only its units are selected: recalled and centred; else only recalled.
    for (const bool whole : {true, false}) {
        InputScene s({{0, MARINE, 1000, 900}, {0, MARINE, 1040, 900}});
        s->control_groups[3] = {1};
        s->selection = whole ? std::vector<std::uint32_t>{1} : std::vector<std::uint32_t>{1, 2};
        open_radial(s.app(), 2, {{group_entry(1, false), group_entry(3, true)}});
        s->wheel_focus = 1;
        s.frame(pad([](PadFrame& f) { f.a_pressed = true; }));
        EXPECT_FALSE(s->pad_radial_open);
        EXPECT_EQ(s->selection, (std::vector<std::uint32_t>{1}));
        EXPECT_EQ(s->last_group, 3u);
        EXPECT_EQ(s->camera, (whole ? Point{1000 - 320, 900 - 160} : Point{0, 0})) << whole;
    }
    struct Case {
        WheelEntry entry;
        std::string status;
        const char* sound;
    } cases[] = {
        {group_entry(4, false), "Group 4 is empty: X assigns the selection", nullptr},
        {command(0, vornakel::Act::Move, "Move", false), "Move is not available yet", nullptr},
        {shortcut(6, 0, "Camera 1", false), "Camera 1 is not saved yet", nullptr},
        {shortcut(5, 0, "Minimap"), "Minimap: A jumps there, B leaves", nullptr},
        {shortcut(6, 1, "Camera 2"), "Camera 2", "ui_move"},
        {shortcut(7, 1, "Save Camera 2"), "Camera 2 saved", "ui_click"},
        {shortcut(2, 0, "Idle Unit"), "No idle units", nullptr},
    };
    for (const Case& c : cases) {
        InputScene s({});
        s->camera = {64, 96};
        s->camera_slots[1] = Point{600, 700};
        open_radial(s.app(), 1, {{c.entry}});
        s.frame(pad([](PadFrame& f) { f.a_pressed = true; }));
        EXPECT_EQ(s->status_text, c.status);
        EXPECT_EQ(s->pad_radial_open, !c.entry.enabled) << c.status;  // only an act closes it
        // An act closes the radial with its click, then plays its own sound.
        const std::string_view sound = c.sound ? c.sound : "";
        EXPECT_EQ(s.sounds("ui_click"), (c.entry.enabled ? 1u : 0u) + (sound == "ui_click" ? 1u : 0u)) << c.status;
        EXPECT_EQ(s.sounds("ui_move"), sound == "ui_move" ? 1u : 0u) << c.status;
        EXPECT_EQ(s->pad_minimap_mode, c.entry.action == 5 && c.entry.enabled);
        if (c.entry.action == 6 && c.entry.enabled) {
            EXPECT_EQ(s->camera, (Point{600, 700}));
        }
        if (c.entry.action == 7) {
            EXPECT_EQ(s->camera_slots[1], (Point{64, 96}));
            EXPECT_EQ(s->camera, (Point{64, 96}));
        }
    }
}

TEST(PadPlay, ChoosingCommandsUsesTheEntrysPageThenRestoresIt) {
    // Move starts targeting under the own card; the card page in force comes back.
    {
        InputScene s({{0, MARINE, 100, 100}});
        s->selection = {1};
        s->refresh_commands();
        s->tap_record = std::pair{std::uint64_t{5}, MARINE};
        open_radial(s.app(), 0, {{command(0, vornakel::Act::Move, "Move")}});
        s.frame(pad([](PadFrame& f) { f.a_pressed = true; }));
        EXPECT_FALSE(s->pad_radial_open);
        ASSERT_TRUE(s->targeting);
        EXPECT_EQ(s->targeting->first, vornakel::Act::Move);
        EXPECT_FALSE(s->card_page);
        EXPECT_FALSE(s->tap_record);
        EXPECT_EQ(s.sounds("ui_click"), 0u);  // closed without a sound
    }
    // A forced entry runs its slot under its own set: Stop is slot 1 of the marine's page.
    {
        InputScene s({{0, MARINE, 100, 100}});
        s->selection = {1};
        s->refresh_commands();
        open_radial(s.app(), 0, {{command(1, vornakel::Act::Stop, "Stop", true, 1, MARINE_PAGE)}});
        s.frame(pad([](PadFrame& f) { f.a_pressed = true; }));
        EXPECT_EQ(s.acts(), (std::vector<RecAct>{RecAct::Issue{1, Order::Stop{}}}));
        EXPECT_FALSE(s->card_page);
    }
    // A sub-card entry keeps the new page and opens the action radial again.
    {
        InputScene s({{0, MARINE, 100, 100}});
        s->selection = {1};
        s->refresh_commands();
        open_radial(s.app(), 0, {{command(1, vornakel::Act::Card, "Action")}});
        s.frame(pad([](PadFrame& f) { f.a_pressed = true; }));
        EXPECT_EQ(s->card_page, MARINE_PAGE);
        ASSERT_TRUE(s->pad_radial_open);
        EXPECT_EQ(s->wheel_kind, 0);
        ASSERT_EQ(s->wheel_pages.size(), 1u);
        EXPECT_EQ(s->wheel_pages[0].entries.at(0).button_set, MARINE_PAGE);
    }
}

TEST(PadPlay, NextIdleUnitPrefersTheSelectionsKind) {
    // A busy marine selected, no idle army, two idle workers: the first worker.
    InputScene s({{0, MARINE, 100, 100}, {0, FAB, 500, 600}, {0, FAB, 700, 600}});
    s.unit(1).order = Order::Move{{900, 900}};
    s->selection = {1};
    const auto choose_idle = [&] {
        open_radial(s.app(), 1, {{shortcut(2, 0, "Idle Unit")}});
        s.frame(pad([](PadFrame& f) { f.a_pressed = true; }));
    };
    choose_idle();
    EXPECT_EQ(s->selection, (std::vector<std::uint32_t>{2}));
    EXPECT_EQ(s->status_text, "Idle worker 1/2");
    EXPECT_EQ(s->camera, (Point{500 - 320, 600 - 160}));
    choose_idle();
    EXPECT_EQ(s->selection, (std::vector<std::uint32_t>{3}));
    EXPECT_EQ(s->status_text, "Idle worker 2/2");
    choose_idle();
    EXPECT_EQ(s->selection, (std::vector<std::uint32_t>{2}));  // wraps
    // An idle marine: with a worker selected the workers still come first, with a marine the army.
    s.unit(1).order = Order::Idle{};
    choose_idle();
    EXPECT_EQ(s->status_text, "Idle worker 2/2");
    s->selection = {1};
    choose_idle();
    EXPECT_EQ(s->status_text, "Idle army 1/1");
}

TEST(PadPlay, TapsDoubleTapsAndForeignUnits) {
    std::vector<Placed> units{{0, MARINE, 100, 100}};
    for (std::int32_t i = 0; i < 13; ++i) units.push_back({0, MARINE, 150 + 30 * i, 250});
    units.push_back({0, MARINE, 1500, 1500});  // off screen
    units.push_back({1, MARINE, 400, 60});
    units.push_back({11, MINERALS, 600, 60});
    InputScene s(units);
    const std::uint32_t enemy = 16, field = 17;
    s.unit(field).resource_amount = 1234;
    tap(s, {100, 100});
    EXPECT_EQ(s->selection, (std::vector<std::uint32_t>{1}));
    s.test().clock().advance(300ms);
    tap(s, {100, 100});
    EXPECT_EQ(s->selection.size(), 12u);
    EXPECT_EQ(std::count(s->selection.begin(), s->selection.end(), 15u), 0);
    EXPECT_EQ(s->status_text, "All #1 selected");
    EXPECT_FALSE(s->tap_record);
    s.test().clock().advance(100ms);
    s->status_text.clear();
    tap(s, {100, 100});  // a single tap again
    EXPECT_EQ(s->selection, (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(s->status_text, "");
    s.test().clock().advance(351ms);
    tap(s, {100, 100});  // too late for a double tap
    EXPECT_EQ(s->selection, (std::vector<std::uint32_t>{1}));
    // LT held: the tap toggles (and A held meanwhile keeps LT's release from opening the groups).
    s.frame(pad([](PadFrame& f) { f.a_pressed = f.a_held = f.any_held = f.lt_held = true; }, {150, 250}));
    s.frame(pad([](PadFrame& f) { f.lt_held = true; }, {150, 250}));
    EXPECT_EQ(s->selection, (std::vector<std::uint32_t>{1, 2}));
    s.frame(pad());  // LT up
    tap(s, {400, 60});
    EXPECT_EQ(s->selection, (std::vector<std::uint32_t>{enemy}));
    EXPECT_EQ(s->status_text, "Enemy #1");
    tap(s, {600, 60});
    EXPECT_EQ(s->selection, (std::vector<std::uint32_t>{field}));
    EXPECT_EQ(s->status_text, "#177: 1234");
    EXPECT_GE(s.sounds("ui_click"), 2u);
    tap(s, {620, 180});  // empty ground
    EXPECT_TRUE(s->selection.empty());
    EXPECT_EQ(s->status_text, "Selection cleared");
}

TEST(PadPlay, TheDragSelectsABoxAndIsDrawnMeanwhile) {
    InputScene s({{0, MARINE, 100, 100}, {0, MARINE, 160, 120}, {0, MARINE, 400, 120}});
    s.frame(pad([](PadFrame& f) { f.a_pressed = f.a_held = true; }, {80, 80}));
    EXPECT_EQ(s->drag_start, (std::optional<Point>{{80, 80}}));
    s.frame(pad([](PadFrame& f) { f.a_held = true; }, {200, 150}));
    EXPECT_EQ(s->last_pointer, (Point{200, 150}));
    ASSERT_TRUE(s->pad_drag);
    // A released on a frame the pad has nothing else to report still ends the drag.
    GameInput idle;
    idle.pointer = Point{200, 150};
    s.frame(idle);
    EXPECT_FALSE(s->pad_drag);
    EXPECT_FALSE(s->drag_start);
    EXPECT_EQ(s->selection, (std::vector<std::uint32_t>{1, 2}));
}

TEST(PadPlay, BCancelsInItsOrder) {
    for (const bool lan : {false, true}) {
        InputScene s({{0, BARRACKS, 300, 200}, {0, MARINE, 100, 100}}, lan);
        s->selection = {1};
        s->refresh_commands();
        s.unit(1).production_queue.push_back(Order::Train{MARINE});
        s->targeting = std::pair{vornakel::Act::Move, std::uint16_t{0}};
        s->card_page = MARINE_PAGE;
        const auto b = [&] { s.frame(pad([](PadFrame& f) { f.b_pressed = true; })); };
        b();
        EXPECT_EQ(s->status_text, "Order cancelled");
        EXPECT_FALSE(s->targeting);
        EXPECT_EQ(s->card_page, MARINE_PAGE);
        b();
        EXPECT_EQ(s->status_text, "Command page: base");
        EXPECT_FALSE(s->card_page);
        b();
        EXPECT_EQ(s->status_text, "Removed the last queued item") << lan;
        EXPECT_EQ(s.acts(), (std::vector<RecAct>{RecAct::Dequeue{1}})) << lan;
        EXPECT_EQ(s.unit(1).production_queue.empty(), !lan);
        EXPECT_EQ(s.sounds("ui_click"), 1u);
        if (lan) s.unit(1).production_queue.clear();  // the turn would take it
        b();
        EXPECT_EQ(s->status_text, "Selection cleared");
        EXPECT_TRUE(s->selection.empty());
        EXPECT_FALSE(s->open_dialog);
        b();
        EXPECT_EQ(s->open_dialog, GameDialog::GameMenu);
        EXPECT_EQ(s.sounds("ui_click"), 2u);
    }
}

TEST(PadPlay, XAndYOrderAtThePointerUnlessATargetIsPending) {
    struct Case {
        bool y, lt;
        RecAct want;
    } cases[] = {
        {false, false, RecAct::Issue{1, Order::Move{{300, 200}}}},
        {true, false, RecAct::Issue{1, Order::AttackMove{{300, 200}}}},
        {false, true, RecAct::QueueOrder{1, Order::Move{{300, 200}}}},
    };
    for (const Case& c : cases) {
        InputScene s({{0, MARINE, 100, 100}});
        s->selection = {1};
        s.frame(pad([&](PadFrame& f) {
            f.x_pressed = !c.y;
            f.y_pressed = c.y;
            f.lt_held = c.lt;
        }));
        EXPECT_EQ(s.acts(), std::vector<RecAct>{c.want}) << c.y << c.lt;
    }
    InputScene s({{0, MARINE, 100, 100}});
    s->selection = {1};
    s->targeting = std::pair{vornakel::Act::Attack, std::uint16_t{0}};
    s.frame(pad([](PadFrame& f) { f.y_pressed = true; }));
    EXPECT_EQ(s->status_text, "Confirm with A or cancel with B");
    EXPECT_TRUE(s.acts().empty());
    EXPECT_TRUE(s->targeting);
    // Over the console X does nothing.
    s->targeting.reset();
    s.frame(pad([](PadFrame& f) { f.x_pressed = true; }, {300, 400}));
    EXPECT_TRUE(s.acts().empty());
}

TEST(PadPlay, PlainOpenersMinimapModeAndDpad) {
    struct Case {
        void (*press)(PadFrame&);
        bool opens;
        std::uint8_t kind;
        std::optional<std::uint64_t> group;
    } cases[] = {
        {[](PadFrame& f) { f.rb_pressed = true; }, true, 0, std::nullopt},
        {[](PadFrame& f) { f.rt_pressed = true; }, true, 1, std::nullopt},
        {[](PadFrame& f) { f.dpad_pressed[0] = true; }, false, 0, 5},  // back from none: the last group
        {[](PadFrame& f) { f.dpad_pressed[1] = true; }, false, 0, 2},  // on from none: the first
    };
    for (const Case& c : cases) {
        InputScene s({{0, MARINE, 100, 100}, {0, MARINE, 200, 100}});
        s->selection = {1};
        s->control_groups[2] = {1};
        s->control_groups[5] = {2};
        s->pad_minimap_mode = c.opens;
        s.frame(pad(c.press));
        EXPECT_EQ(s->pad_radial_open, c.opens);
        if (c.opens) {
            EXPECT_EQ(s->wheel_kind, c.kind);
        }
        EXPECT_EQ(s->last_group, c.group);
        EXPECT_FALSE(s->pad_minimap_mode);
    }
    InputScene s({{0, MARINE, 1000, 900}});
    s.frame(pad([](PadFrame& f) { f.dpad_pressed[3] = true; }));
    EXPECT_EQ(s->status_text, "No unit selected");
    s->selection = {1};
    s.frame(pad([](PadFrame& f) { f.dpad_pressed[3] = true; }));
    EXPECT_EQ(s->camera, (Point{1000 - 320, 900 - 160}));
    EXPECT_EQ(s.sounds("ui_move"), 1u);
    s.frame(pad([](PadFrame& f) { f.dpad_pressed[2] = true; }));
    EXPECT_EQ(s->status_text, "No alert yet");
    // View toggles the minimap mode; in it A jumps and B leaves, and nothing reaches the keys.
    s.frame(pad([](PadFrame& f) { f.view_pressed = true; }));
    EXPECT_TRUE(s->pad_minimap_mode);
    const Point before = s->camera;
    GameInput a = pad([](PadFrame& f) { f.a_pressed = true; }, {20, 420});
    a.keys = {panewick::Key::F10};
    s.frame(a);
    EXPECT_NE(s->camera, before);
    EXPECT_FALSE(s->open_dialog);
    s.frame(pad([](PadFrame& f) { f.b_pressed = true; }));
    EXPECT_FALSE(s->pad_minimap_mode);
    EXPECT_EQ(s.sounds("ui_click"), 3u);
    // Plain frames go on to the keyboard.
    GameInput plain = pad();
    plain.keys = {panewick::Key::F10};
    s.frame(plain);
    EXPECT_EQ(s->open_dialog, GameDialog::GameMenu);
}

TEST(PadPlay, APrimaryOnTheConsole) {
    InputScene s({{0, MARINE, 100, 100}});
    s->selection = {1};
    s->refresh_commands();
    const auto slots = s->command_slots();
    s.frame(pad([](PadFrame& f) { f.a_pressed = f.a_held = true; }, {slots[0].x + 2, slots[0].y + 2}));
    ASSERT_TRUE(s->targeting);  // the marine's Move
    EXPECT_FALSE(s->pad_drag);
    s->targeting.reset();
    const auto menu = s->menu_button_rect();
    s.frame(pad([](PadFrame& f) { f.a_pressed = true; }, {menu.x + 1, menu.y + 1}));
    EXPECT_EQ(s->open_dialog, GameDialog::GameMenu);
    EXPECT_EQ(s.sounds("ui_click"), 1u);
}

TEST(PadPlay, BadPadInputMovesNoFocus) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const PadVec v : {PadVec{nan, -1}, PadVec{0, nan}, PadVec{inf, 0}, PadVec{0, -5}, PadVec{1e30f, 1e30f}}) {
        InputScene s({});
        open_radial(s.app(), 0, {filler(12)});
        s->wheel_focus = 5;
        s.frame(pad([&](PadFrame& f) { f.left_stick = v; }));
        EXPECT_EQ(s->wheel_focus, 5u) << v.x << "," << v.y;
        EXPECT_EQ(s.sounds("ui_move"), 0u);
    }
    // A page that claims 20 slots or has none, a page index past the list, a focus past the
    // entries: the focus stays inside the ring's 12 slices and nothing is chosen.
    {
        InputScene s({});
        open_radial(s.app(), 0, {filler(20)}, 20);
        s.frame(pad([](PadFrame& f) { f.left_stick = {-0.3f, -1}; }));  // slot 19 of 20, 11 of 12
        EXPECT_EQ(s->wheel_focus, 11u);
        s->wheel_focus = 40;
        s.frame(pad([](PadFrame& f) { f.dpad_pressed[1] = true; }));
        EXPECT_EQ(s->wheel_focus, 0u);
    }
    {
        InputScene s({});
        open_radial(s.app(), 0, {{}});
        s.frame(pad([](PadFrame& f) { f.dpad_pressed[1] = f.a_pressed = true; }));
        EXPECT_EQ(s->wheel_focus, 0u);
        EXPECT_TRUE(s.test().calls().empty());
        s->wheel_page = 7;
        s->wheel_focus = 3;
        s.frame(pad([](PadFrame& f) {
            f.left_stick = {1, 0};
            f.a_pressed = true;
        }));
        EXPECT_EQ(s->wheel_focus, 3u);
        s.frame(pad([](PadFrame& f) { f.rb_pressed = true; }));  // one page: no step from a bad index
        EXPECT_EQ(s->wheel_page, 7u);
        EXPECT_TRUE(s->pad_radial_open);
    }
    // A clock reading before the start instant counts as 0: an LT press and release at 0 is a
    // tap, and a release read earlier than the press is no underflow.
    {
        InputScene s({});
        s->started_at = s->now() + 10s;
        EXPECT_EQ(s->pad_millis(), 0u);
        s->started_at = s->now() - 5s;
        s.frame(pad([](PadFrame& f) { f.lt_held = true; }));
        EXPECT_EQ(s->lt_hold->first, 5000u);
        s->started_at = s->now();  // the clock now reads 0
        s.frame(pad());
        EXPECT_TRUE(s->pad_radial_open);
        EXPECT_EQ(s->wheel_kind, 2);
    }
}

TEST(PadPlay, TheBranchStaysOutOfIdleFrames) {
    InputScene s({{0, MARINE, 100, 100}});
    s->selection = {1};
    GameInput idle;
    idle.pointer = Point{300, 200};
    idle.pad.b_pressed = true;  // an inactive frame's buttons mean nothing
    s.frame(idle);
    EXPECT_EQ(s->selection, (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(s->status_text, "");
}

}  // namespace
}  // namespace qm_view

// The pointer model: mouse sensitivity, the pad pointer and its hand-overs, edge directions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>

#include "app.hpp"
#include "app_fixture.hpp"
#include "fake_window.hpp"
#include "pointer.hpp"

namespace qm_view {
namespace {

using testing_app::FakeWindow;
using Point = std::pair<std::int32_t, std::int32_t>;

// At this frame time the pad speed is 1.0, so a test that passes FRAME can read the pad's numbers
// directly as pixels.
constexpr float FRAME = 1.0f / 60.0f;
// With this size, clamping keeps mouse columns in 0..1279 and rows in 0..719. The frame offset is
// subtracted only afterwards.
constexpr Point FB{1280, 720};

// Returns an optional so that it compares directly with app.pointer and app.last_mouse: an empty
// pointer then fails the comparison instead of being dereferenced.
std::optional<Point> at(std::int32_t x, std::int32_t y) { return Point{x, y}; }

// Sets active even for a motion of (0, 0). A pad that is in use but still therefore differs from
// the idle PadFrame{}, and the hand-over tests depend on that difference.
PadFrame pad_moving(float x, float y) {
    PadFrame f;
    f.active = true;
    f.pointer = {x, y};
    return f;
}

// With scaling left off, the framebuffer height has no effect on the factor, so the mouse tests
// see a plain 0.5 + value.
App mouse_app(bool sensitivity, float value = 0.5f, bool scaling = false) {
    App app = testing_app::bare_app();
    app.live_options.use_mouse_sensitivity = sensitivity;
    app.live_options.mouse_sensitivity = value;
    app.live_options.mouse_scaling = scaling;
    return app;
}

TEST(PointerSensitivity, FactorFollowsTheSettingsAndTheFrameHeight) {
    struct Case {
        bool use;
        float value;
        bool scaling;
        std::int32_t height;
        float factor;
    } cases[] = {
        {false, 0.9f, false, 720, 1.0f},   {true, 1.0f, false, 720, 1.5f},   {true, 0.0f, false, 720, 0.5f},
        {true, 7.0f, false, 720, 1.5f},    {true, -3.0f, false, 720, 0.5f},  {false, 0, true, 1080, 2.25f},
        {false, 0, true, 1920, 4.0f},      {false, 0, true, 4000, 4.0f},     {false, 0, true, 240, 0.5f},
        {false, 0, true, 0, 0.5f},         {true, 1.0f, true, 1080, 3.375f}, {true, 1.0f, true, 1920, 4.0f},
        {true, 0.0f, true, 240, 0.25f},    {false, 0, true, 480, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(pointer::sensitivity_factor(c.use, c.value, c.scaling, c.height), c.factor)
            << c.use << " " << c.value << " " << c.scaling << " " << c.height;
}

TEST(PointerMouse, WithoutSensitivityThePointerIsTheClampedMouseMinusTheFrameOffset) {
    App app = mouse_app(false);
    // The offset comes off after the clamp, so a pointer row can be negative: mouse row -20 is
    // clamped to 0 and becomes -40, and 9999 becomes 719 - 40 = 679. Fractions are cut off, not
    // rounded (300.9 gives 300, then 260), and a NaN coordinate ends at 0.
    app.frame_offset = {0, 40};
    FakeWindow w;
    const struct {
        std::pair<float, float> mouse;
        Point pointer;
    } cases[] = {
        {{100.0f, 300.0f}, {100, 260}}, {{100.7f, 300.9f}, {100, 260}},  {{5000.0f, -20.0f}, {1279, -40}},
        {{-1.0f, 9999.0f}, {0, 679}},   {{std::nanf(""), 50.0f}, {0, 10}},
    };
    for (const auto& c : cases) {
        w.mouse = c.mouse;
        app.mouse_step(w, FB);
        EXPECT_EQ(app.pointer, std::optional<Point>(c.pointer)) << c.mouse.first << "," << c.mouse.second;
        // The remembered mouse position is stored in the same coordinates as the pointer, with the
        // offset already subtracted.
        EXPECT_EQ(app.last_mouse, std::optional<Point>(c.pointer));
    }
}

TEST(PointerMouse, SensitivityScalesTheMotionAndStopsAtTheFramebufferEdge) {
    App app = mouse_app(true, 1.0f);  // f = 1.5
    FakeWindow w;
    // There is no history yet, so the first step puts the pointer on the mouse itself. The factor
    // applies only to motion after that.
    w.mouse = {100.0f, 100.0f};
    app.mouse_step(w, FB);
    EXPECT_EQ(app.pointer, at(100, 100));
    w.mouse = {110.0f, 100.0f};
    app.mouse_step(w, FB);
    EXPECT_EQ(app.pointer, at(115, 100));
    w.mouse = {111.0f, 99.0f};  // 1.5 px steps round half away from zero
    app.mouse_step(w, FB);
    EXPECT_EQ(app.pointer, at(117, 99));
    ASSERT_TRUE(app.pointer_float);
    // The unrounded position is what carries over: 115 + 1.5 = 116.5, shown as 117. Row 98.5 is
    // shown as 99 for the same reason. Adding later motion to the rounded value would let slow
    // movement drift.
    EXPECT_FLOAT_EQ(app.pointer_float->first, 116.5f);

    w.mouse = {1000.0f, 99.0f};  // 1333 px more: the pointer stops at the last column
    app.mouse_step(w, FB);
    EXPECT_EQ(app.pointer, at(1279, 99));
    w.mouse = {990.0f, 99.0f};  // and comes back from there, not from where the mouse is
    // The clamp is written back into the unrounded position, so 10 px to the left gives 1279 - 15
    // = 1264 at once. Had the overshoot been kept (116.5 + 1333.5 = 1450), the pointer would have
    // stayed stuck at the edge.
    app.mouse_step(w, FB);
    EXPECT_EQ(app.pointer, at(1264, 99));
}

TEST(PointerMouse, ForgettingTheHistoryPutsThePointerBackOnTheMouse) {
    App app = mouse_app(true, 1.0f);
    FakeWindow w;
    w.mouse = {100.0f, 100.0f};
    app.mouse_step(w, FB);
    w.mouse = {200.0f, 100.0f};
    // 100 px of mouse motion becomes 150 px, so the pointer is now 50 px ahead of the mouse.
    app.mouse_step(w, FB);
    EXPECT_EQ(app.pointer, at(250, 100));
    app.forget_pointer_history();
    EXPECT_FALSE(app.pointer_float);
    EXPECT_FALSE(app.last_mouse);
    // The mouse has not moved since the last step, yet the pointer jumps from 250 to 200: without
    // history the step starts from the mouse position again.
    app.mouse_step(w, FB);
    EXPECT_EQ(app.pointer, at(200, 100));
}

TEST(PointerPad, MouseTakesOverAtThreePixelsAndThePadWaitsForAnIdleFrame) {
    App app = mouse_app(false);
    app.menu_shown = true;  // no aim slow-down
    FakeWindow w;
    w.mouse = {100.0f, 100.0f};
    app.mouse_step(w, FB);
    app.pad_step(w, pad_moving(10, 0), FRAME);
    ASSERT_TRUE(app.pad_pointer_mode);
    EXPECT_EQ(app.pointer, at(110, 100));

    // The distance is the sum of both axes, not the straight line: (101, 101) is 1 + 1 = 2 px
    // away, and (102, 101) below is 3, although its straight-line distance is only about 2.2.
    w.mouse = {101.0f, 101.0f};  // 2 px: the pad keeps the pointer, the mouse is ignored
    app.mouse_step(w, FB);
    EXPECT_TRUE(app.pad_pointer_mode);
    EXPECT_EQ(app.pointer, at(110, 100));
    // Ignored motion must not update the last mouse position. Small movements therefore add up:
    // the next step moves just 1 px but is measured from (100, 100) and reaches the threshold.
    EXPECT_EQ(app.last_mouse, at(100, 100));

    w.mouse = {102.0f, 101.0f};  // 3 px from the last mouse seen
    app.mouse_step(w, FB);
    EXPECT_FALSE(app.pad_pointer_mode);
    EXPECT_TRUE(app.pad_suppressed);
    EXPECT_EQ(app.pointer, at(102, 101));

    // While suppressed, an active pad frame is replaced by an empty one, so a stick still held
    // over cannot take the pointer straight back from the mouse.
    app.pad_step(w, pad_moving(10, 0), FRAME);  // still moving: emptied
    EXPECT_FALSE(app.pad_frame.active);
    EXPECT_FALSE(app.pad_pointer_mode);
    EXPECT_EQ(app.pointer, at(102, 101));

    // One inactive frame lifts the suppression. The next active frame may then take the pointer.
    app.pad_step(w, PadFrame{}, FRAME);  // idle
    EXPECT_FALSE(app.pad_suppressed);
    app.pad_step(w, pad_moving(10, 0), FRAME);
    EXPECT_TRUE(app.pad_pointer_mode);
    EXPECT_EQ(app.pointer, at(112, 101));  // starts from where the mouse left it
}

TEST(PointerPad, StillPadKeepsPadModeAndFractionsCarry) {
    App app = mouse_app(false);
    app.menu_shown = true;
    FakeWindow w;
    // The move is added to a carried fraction and just the whole part, cut toward zero, reaches
    // the pointer. The first step leaves (0.5, -0.75) and moves nothing; the second makes (1.0,
    // -1.5), which moves (1, -1) and leaves (0, -0.5).
    app.pad_step(w, pad_moving(0.5f, -0.75f), FRAME);
    EXPECT_EQ(app.pointer, at(640, 360));  // no pointer yet: the window's middle
    app.pad_step(w, pad_moving(0.5f, -0.75f), FRAME);
    EXPECT_EQ(app.pointer, at(641, 359));
    for (int i = 0; i < 5; ++i)
        app.pad_step(w, pad_moving(0, 0), FRAME);
    EXPECT_TRUE(app.pad_pointer_mode);
    EXPECT_EQ(app.pointer, at(641, 359));
    EXPECT_FLOAT_EQ(app.pad_pointer_fraction.second, -0.5f);
}

TEST(PointerPad, SpeedComesFromTheFrameTime) {
    // The speed is the frame time times 60, held between 0.3 and 6: 0.05 s gives 3, 0.2 s would
    // give 12 but stops at 6, and a negative time gets the lower limit.
    const std::pair<float, float> cases[] = {{FRAME, 1.0f}, {0.2f, 6.0f}, {0.001f, 0.3f}, {0.05f, 3.0f}, {-1.0f, 0.3f}};
    for (const auto& [dt, speed] : cases)
        EXPECT_FLOAT_EQ(pointer::pad_speed(dt), speed) << dt;

    App app = mouse_app(false);
    app.menu_shown = true;
    FakeWindow w;
    // 10 * 6 = 60 px on each axis, from the middle (640, 360) to (700, 420).
    app.pad_step(w, pad_moving(10, 10), 0.2f);
    EXPECT_EQ(app.pointer, at(700, 420));
}

TEST(PointerPad, BoundsAreTheWindowLessTheOffsetOnBothSides) {
    App app = mouse_app(false);
    app.menu_shown = true;
    app.frame_offset = {0, 50};
    FakeWindow w;
    // The offset is taken off twice: 820 - 2 * 50 = 720 rows, so the last row is 719.
    w.size = {1280, 820};
    app.pad_step(w, pad_moving(-5000, 5000), FRAME);
    EXPECT_EQ(app.pointer, at(0, 719));
    w.size = {0, 0};  // degenerate: a one-pixel area
    app.pad_step(w, pad_moving(5000, 5000), FRAME);
    EXPECT_EQ(app.pointer, at(0, 0));
}

TEST(PointerPad, SlowsOverAUnitAboveTheConsoleBand) {
    FakeWindow w;
    struct Case {
        bool menu;
        std::int32_t y;
        bool unit;
        std::int32_t moved;
    } cases[] = {
        {false, 100, true, 9}, {false, 100, false, 20}, {true, 100, true, 20}, {false, 480, true, 20}, {false, 479, true, 9},
    };
    for (const Case& c : cases) {
        // A new App for each case keeps the spawned unit and any carried fraction out of the next
        // one.
        App app = mouse_app(false);
        app.menu_shown = c.menu;
        // The view's 240 rows times the interface scale of 2 give 480, the first row of the
        // console band. Row 479 still slows the pointer over a unit, row 480 does not.
        app.view_size = {640, 240};
        app.ui_scale = 2.0f;
        app.game_rect = {0, 0, 1280, 720};  // console band from y = 480
        app.pointer = Point{100, c.y};
        // The pointer's world point is (50, y / 2); the camera brings it onto a unit at (50, 50).
        app.camera = {0, 50 - c.y / 2};
        // Slowed, the 20 px step comes out as 9. It needs all three at once: a unit under the
        // pointer, a row above the band, and no menu.
        if (c.unit) {
            ASSERT_TRUE(app.world.spawn_px(0, 0, 50, 50));
        }
        app.pad_step(w, pad_moving(20, 0), FRAME);
        EXPECT_EQ(app.pointer, at(100 + c.moved, c.y)) << c.menu << " " << c.y << " " << c.unit;
    }
}

TEST(PointerPad, StaysInsideTheMinimapWhileHeldThere) {
    App app = mouse_app(false);
    app.menu_shown = false;
    app.pointer = Point{50, 600};
    app.pad_pointer_on_minimap = true;
    FakeWindow w;
    // The rectangle's last column is 9 + 192 - 1 = 200, so the right edge is exclusive.
    app.pad_step(w, pad_moving(500, 0), FRAME);
    EXPECT_EQ(app.pointer, at(200, 600));  // (6, 348, 128, 128) at 1280 x 720: (9, 522, 192, 192)
    app.pad_step(w, pad_moving(-500, -500), FRAME);
    EXPECT_EQ(app.pointer, at(9, 522));

    // A console layout named "minimap" takes precedence over the built-in rectangle. The rectangle
    // comes from the control with id 1 and is scaled by 720 / 480 = 1.5.
    vornakel::UiDialog layout;
    layout.controls.resize(2);
    layout.controls[1].id = 1;
    layout.controls[1].abs_rect = {20, 300, 10, 10};
    app.console_art.emplace();
    app.console_art->layouts.emplace("minimap", layout);
    // The pointer was at row 522, below the new rectangle, so the clamp also pulls it up to the
    // last row, 450 + 15 - 1 = 464.
    app.pad_step(w, pad_moving(500, 500), FRAME);
    EXPECT_EQ(app.pointer, at(44, 464));  // (30, 450, 15, 15)

    // Once released, the whole frame is the limit again: 44 + 500 = 544, and 464 + 500 stops at
    // 719.
    app.pad_pointer_on_minimap = false;
    app.pad_step(w, pad_moving(500, 500), FRAME);
    EXPECT_EQ(app.pointer, at(544, 719));
}

TEST(PointerPad, ARadialMenuKeepsThePointerStill) {
    App app = mouse_app(false);
    app.menu_shown = true;
    app.pad_radial_open = true;
    app.pointer = Point{10, 10};
    FakeWindow w;
    // Unlike the suppression after a mouse take-over, an open radial menu leaves the pad frame
    // filled and skips only the pointer motion and the switch to pad mode.
    app.pad_step(w, pad_moving(30, 30), FRAME);
    EXPECT_EQ(app.pointer, at(10, 10));
    EXPECT_FALSE(app.pad_pointer_mode);
    EXPECT_TRUE(app.pad_frame.active);  // the frame itself still reaches the screens
}

TEST(PointerPad, PollTimeIsMeasuredFromThePreviousStep) {
    App app = testing_app::bare_app();
    const Clock::time_point t0{std::chrono::seconds(100)};
    app.last_pad_poll = t0;
    EXPECT_FLOAT_EQ(app.pad_poll_dt(t0 + std::chrono::milliseconds(250)), 0.25f);
    EXPECT_FLOAT_EQ(app.pad_poll_dt(t0), 0.0f);  // the clock went back
    // The new time is stored even when it lies before the old one. Otherwise later polls would
    // keep measuring 0 until the clock had caught up.
    EXPECT_EQ(app.last_pad_poll, t0);
}

TEST(PointerEdges, DirectionsAtTheEdgesOfTheFrame) {
    constexpr std::int32_t W = 1280, H = 720;
    const struct {
        Point p;
        std::optional<std::uint8_t> dir;
    } cases[] = {
        {{0, 0}, 7},         {{W - 1, 0}, 1},     {{W - 1, H - 1}, 3}, {{0, H - 1}, 5},     {{W / 2, H - 1}, 4},
        {{W / 2, H / 2}, std::nullopt},           {{W / 2, 0}, 0},     {{W / 2, 1}, 0},     {{W / 2, 2}, std::nullopt},
        {{W - 2, H / 2}, 2}, {{W - 3, H / 2}, std::nullopt},           {{1, H / 2}, 6},     {{2, H / 2}, std::nullopt},
        {{W / 2, H - 2}, 4}, {{W / 2, H - 3}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pointer::edge_direction(c.p.first, c.p.second, W, H), c.dir) << c.p.first << "," << c.p.second;
    EXPECT_EQ(pointer::edge_direction(100, 0, W, 3), std::optional<std::uint8_t>{0});  // top and bottom at once
    // At height 3, row 1 lies in the top band (rows 0 and 1) and in the bottom band (rows 1 and
    // 2). The result is 5, bottom left, so the bottom wins.
    EXPECT_EQ(pointer::edge_direction(0, 1, W, 3), std::optional<std::uint8_t>{5});

    App app = mouse_app(false);
    FakeWindow w;
    w.mouse = {0.0f, 0.0f};
    app.mouse_step(w, FB);
    EXPECT_EQ(app.edge_scroll, std::optional<std::uint8_t>{7});
    // The mouse stays in the corner here; losing the focus alone must clear the direction.
    w.focus = false;
    app.mouse_step(w, FB);
    EXPECT_FALSE(app.edge_scroll);
    w.focus = true;
    w.mouse = {1300.0f, 10.0f};  // outside the window: clamped, but no direction
    // The direction depends on the position before clamping. The clamped pointer sits in column
    // 1279, which would otherwise scroll to the right.
    app.mouse_step(w, FB);
    EXPECT_EQ(app.pointer, at(1279, 10));
    EXPECT_FALSE(app.edge_scroll);
}

}  // namespace
}  // namespace qm_view

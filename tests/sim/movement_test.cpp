#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/det_math.hpp"
#include "core/isqrt.hpp"
#include "core/rng.hpp"
#include "fixtures/iscript.hpp"
#include "fixtures/world_builder.hpp"
#include "sim/world.hpp"

namespace vornakel::sim {
namespace {

using fixtures::GameDataBuilder;
using fixtures::WorldBuilder;

constexpr std::uint16_t WALKER = 10;   // ground, top speed 1000, acceleration 64
constexpr std::uint16_t FLYER = 11;    // air, top speed 1000, no acceleration or turning
constexpr std::uint16_t TURNER = 12;   // air, top speed 1000, turn rate 40
constexpr std::uint16_t PLAIN = 20;    // ground, top speed 1000
constexpr std::uint16_t SLOW = 21;     // ground, top speed 400
constexpr std::uint16_t HALL = 106;    // a building, 40 x 40 px each way
constexpr std::uint16_t BOOSTED = 2;   // speed bonus with upgrade 17
constexpr std::uint16_t FAST_TYPE = 80;  // always has the bonus; 1707 with it
constexpr std::uint16_t ALWAYS = 53;     // always has the bonus

constexpr std::int32_t fx(std::int32_t px) { return px * 256; }

void set_box(UnitType& t, std::uint16_t h) {
    t.extent_left = t.extent_up = t.extent_right = t.extent_down = h;
}

GameDataBuilder movement_builder() {
    GameDataBuilder b;
    for (std::uint16_t t : {WALKER, FLYER, TURNER, PLAIN, SLOW, BOOSTED, FAST_TYPE, ALWAYS}) {
        set_box(b.unit(t), 3);
    }
    b.unit(WALKER).flingy = 1;
    b.flingy(1, FlingyType{.top_speed = 1000, .acceleration = 64});
    b.unit(FLYER).flingy = 2;
    b.unit(FLYER).flags = unit_flags::FLYER;
    b.flingy(2, FlingyType{.top_speed = 1000});
    b.unit(TURNER).flingy = 3;
    b.unit(TURNER).flags = unit_flags::FLYER;
    b.flingy(3, FlingyType{.top_speed = 1000, .turn_radius = 40});
    for (std::uint16_t t : {PLAIN, BOOSTED, FAST_TYPE}) b.unit(t).flingy = 4;
    b.flingy(4, FlingyType{.top_speed = 1000});
    for (std::uint16_t t : {SLOW, ALWAYS}) b.unit(t).flingy = 5;
    b.flingy(5, FlingyType{.top_speed = 400});
    set_box(b.unit(HALL), 40);
    b.unit(HALL).flags = unit_flags::BUILDING;
    return b;
}

// The movement world with the extents of one type set (they are signed in the record).
World world_with_extents(std::uint16_t type, std::int16_t left, std::int16_t up, std::int16_t right,
                         std::int16_t down) {
    GameDataBuilder b = movement_builder();
    UnitType& t = b.unit(type);
    t.extent_left = static_cast<std::uint16_t>(left);
    t.extent_up = static_cast<std::uint16_t>(up);
    t.extent_right = static_cast<std::uint16_t>(right);
    t.extent_down = static_cast<std::uint16_t>(down);
    return WorldBuilder(b.build()).build();
}

SharedGameData movement_data() {
    static const SharedGameData data = movement_builder().build();
    return data;
}

World open_world(std::uint32_t tiles = 64) {
    return WorldBuilder(movement_data()).size(tiles, tiles).build();
}

std::size_t add(World& w, std::uint8_t owner, std::uint16_t type, std::int32_t x, std::int32_t y) {
    return w.spawn(owner, type, x, y).value();  // a refusal fails the test
}

// Calls move_towards once per tick, as the order phase does.
bool tick_move(World& w, std::size_t i, std::int32_t x, std::int32_t y, std::int32_t r = 1024) {
    w.tick += 1;
    return w.move_towards(i, x, y, r);
}

TEST(MovementPlan, GoalsOutsideTheI32RangeAreClamped) {
    World w = open_world();
    const auto u = add(w, 0, FLYER, 100, 100);
    EXPECT_FALSE(tick_move(w, u, 9'000'000, 100));
    ASSERT_TRUE(w.units[u].path_goal);
    EXPECT_EQ(w.units[u].path_goal->x, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(w.units[u].path_goal->y, fx(100));
    ASSERT_EQ(w.units[u].waypoints.size(), 1u);
    EXPECT_EQ(w.units[u].waypoints.back().x, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(w.units[u].x, fx(100) + 1000);  // heads there without overflowing
    EXPECT_EQ(w.units[u].facing, 64);

    const auto g = add(w, 0, PLAIN, 100, 100);  // a ground goal off the map: no plan, a straight line
    EXPECT_FALSE(tick_move(w, g, -9'000'000, 100));
    EXPECT_EQ(w.units[g].path_goal->x, std::numeric_limits<std::int32_t>::min());
    ASSERT_EQ(w.units[g].waypoints.size(), 1u);
    EXPECT_EQ(w.units[g].x, fx(100) - 1000);
    EXPECT_EQ(w.units[g].facing, 192);
}

TEST(MovementPlan, GroundUnitsGoAroundBuildingsAndFlyersGoStraight) {
    World w = open_world();
    add(w, 1, HALL, 300, 300);  // box 260..340 on both axes
    const auto g = add(w, 0, PLAIN, 200, 300);
    const auto f = add(w, 0, FLYER, 200, 300);
    EXPECT_FALSE(tick_move(w, g, 400, 300));
    EXPECT_FALSE(w.move_towards(f, 400, 300, 1024));
    ASSERT_EQ(w.path_blockers.size(), 1u);
    EXPECT_EQ(w.path_blockers[0], (path::BlockBox{260, 260, 340, 340}));

    const SimUnit& fu = w.units[f];
    ASSERT_EQ(fu.waypoints.size(), 1u);
    EXPECT_EQ(fu.waypoints.front(), (Point{fx(400), fx(300)}));

    const SimUnit& gu = w.units[g];
    ASSERT_GE(gu.waypoints.size(), 2u);
    EXPECT_EQ(gu.waypoints.back(), (Point{fx(400), fx(300)}));
    for (const Point& p : gu.waypoints) {
        const bool inside = p.x > fx(260) && p.x < fx(340) && p.y > fx(260) && p.y < fx(340);
        EXPECT_FALSE(inside) << p.x / 256 << "," << p.y / 256;
    }
    // It walks the whole way round within a bounded number of ticks and never enters the box.
    bool arrived = false;
    for (int t = 0; t < 400 && !arrived; ++t) {
        arrived = tick_move(w, g, 400, 300);
        const SimUnit& s = w.units[g];
        EXPECT_FALSE(s.x > fx(263) && s.x < fx(337) && s.y > fx(263) && s.y < fx(337));
    }
    EXPECT_TRUE(arrived);
    EXPECT_LE(w.distance_to_point(g, fx(400), fx(300)), 1024);
}

TEST(MovementPlan, LiftedAndMarkedBlockersCount) {
    World w = open_world();
    const auto hall = add(w, 1, HALL, 300, 300);
    const auto stone = add(w, 1, 206, 100, 100);
    const auto g = add(w, 0, PLAIN, 50, 50);
    w.units[hall].lifted = true;
    w.units[stone].blocker_flag = 2;
    EXPECT_FALSE(tick_move(w, g, 60, 50));
    EXPECT_TRUE(w.path_blockers.empty());
    w.units[stone].blocker_flag = 3;
    w.units[hall].lifted = false;
    EXPECT_FALSE(tick_move(w, g, 70, 50));
    ASSERT_EQ(w.path_blockers.size(), 2u);
    EXPECT_EQ(w.path_blockers[0], (path::BlockBox{260, 260, 340, 340}));
    EXPECT_EQ(w.path_blockers[1], (path::BlockBox{100, 100, 100, 100}));
}

TEST(MovementPlan, ANewGoalReplansAndTheSameGoalDoesNot) {
    World w = open_world();
    const auto u = add(w, 0, FLYER, 100, 100);
    EXPECT_FALSE(tick_move(w, u, 200, 100));
    w.units[u].waypoints.front() = Point{w.units[u].x, fx(300)};  // a plan the unit keeps following
    EXPECT_FALSE(tick_move(w, u, 200, 100));
    EXPECT_EQ(w.units[u].y, fx(100) + 1000);
    EXPECT_FALSE(tick_move(w, u, 100, 50));
    EXPECT_EQ(w.units[u].waypoints.front(), (Point{fx(100), fx(50)}));
    EXPECT_EQ(w.units[u].path_goal, (Point{fx(100), fx(50)}));
}

TEST(MovementArrival, BuildingsAndStoppedUnitsAnswerAtOnce) {
    World w = open_world();
    const auto hall = add(w, 0, HALL, 300, 300);
    EXPECT_TRUE(tick_move(w, hall, 600, 300));
    EXPECT_FALSE(w.units[hall].path_goal);
    EXPECT_EQ(w.units[hall].x, fx(300));

    const auto u = add(w, 0, PLAIN, 100, 100);
    w.units[u].status.lockdown_timer = 5;
    EXPECT_TRUE(tick_move(w, u, 600, 100));
    EXPECT_EQ(w.units[u].x, fx(100));
    ASSERT_EQ(w.units[u].waypoints.size(), 1u);  // the plan is the straight line to the goal
    EXPECT_EQ(w.units[u].waypoints.front(), (Point{fx(600), fx(100)}));

    // A lifted building flies at 1 px per tick.
    w.units[hall].lifted = true;
    EXPECT_FALSE(tick_move(w, hall, 600, 300));
    EXPECT_EQ(w.units[hall].x, fx(300) + 256);
}

TEST(MovementAcceleration, SpeedsUpByTheRateThenBrakesForTheGoal) {
    World w = open_world();
    const auto u = add(w, 0, WALKER, 100, 100);
    const std::vector<std::int32_t> want = {64,  128, 192, 256, 320, 384, 448, 512, 576, 640,
                                            704, 640, 576, 512, 448, 384, 320, 256, 192, 128};
    std::vector<std::int32_t> got;
    bool arrived = false;
    for (int t = 0; t < 40 && !arrived; ++t) {
        const std::int32_t before = w.units[u].x;
        arrived = tick_move(w, u, 130, 100);
        got.push_back(w.units[u].x - before);
        EXPECT_EQ(w.units[u].y, fx(100));
    }
    EXPECT_TRUE(arrived);
    EXPECT_EQ(got, want);
    EXPECT_EQ(w.units[u].x, fx(130));
}

TEST(MovementAcceleration, TopSpeedCapsAndASkippedTickStartsFromRest) {
    World w = open_world();
    const auto u = add(w, 0, WALKER, 100, 100);
    std::vector<std::int32_t> got;
    for (int t = 0; t < 18; ++t) {
        const std::int32_t before = w.units[u].x;
        EXPECT_FALSE(tick_move(w, u, 1500, 100));
        got.push_back(w.units[u].x - before);
    }
    std::vector<std::int32_t> want;
    for (int k = 1; k <= 15; ++k) want.push_back(64 * k);
    want.insert(want.end(), {1000, 1000, 1000});
    EXPECT_EQ(got, want);
    w.tick += 1;  // a tick without movement
    const std::int32_t before = w.units[u].x;
    EXPECT_FALSE(tick_move(w, u, 1500, 100));
    EXPECT_EQ(w.units[u].x - before, 64);

    // Stimmed, the rate doubles; ensnared it loses a quarter.
    World s = open_world();
    const auto a = add(s, 0, WALKER, 100, 100);
    const auto b = add(s, 0, WALKER, 100, 200);
    s.units[a].status.stim_timer = 100;
    s.units[b].status.ensnare_timer = 100;
    s.tick += 1;
    EXPECT_FALSE(s.move_towards(a, 1500, 100, 1024));
    EXPECT_FALSE(s.move_towards(b, 1500, 200, 1024));
    EXPECT_EQ(s.units[a].x - fx(100), 128);
    EXPECT_EQ(s.units[b].x - fx(100), 48);
}

TEST(MovementTurning, ARemainingAngleEqualToTheTurnRateIsTurnedAndWalked) {
    const struct {
        std::uint8_t facing;
        std::uint8_t want;
        bool moves;
    } cases[] = {{24, 64, true}, {104, 64, true}, {23, 63, false}, {105, 65, false}};
    for (const auto& c : cases) {
        World w = open_world();
        const auto u = add(w, 0, TURNER, 1000, 1000);
        w.units[u].facing = c.facing;
        EXPECT_FALSE(tick_move(w, u, 1100, 1000));  // bearing 64, turn rate 40
        EXPECT_EQ(w.units[u].facing, c.want) << int{c.facing};
        EXPECT_EQ(w.units[u].x != fx(1000), c.moves) << int{c.facing};
    }
}

TEST(MovementTurning, TurnsInPlaceUntilTheWaypointIsWithinTheTurnRate) {
    World w = open_world();
    const auto u = add(w, 0, TURNER, 1000, 1000);
    ASSERT_EQ(facing_from_delta(63 * 256.0f, 77 * 256.0f), 100);
    std::vector<std::uint8_t> facings;
    std::vector<bool> moved;
    for (int t = 0; t < 3; ++t) {
        const Point before{w.units[u].x, w.units[u].y};
        EXPECT_FALSE(tick_move(w, u, 1063, 1077));
        facings.push_back(w.units[u].facing);
        moved.push_back(before != Point{w.units[u].x, w.units[u].y});
    }
    EXPECT_EQ(facings, (std::vector<std::uint8_t>{40, 80, 100}));
    EXPECT_EQ(moved, (std::vector<bool>{false, false, true}));
    EXPECT_EQ(w.units[u].current_speed, 0);  // turning in place stops the unit

    // Turning the other way wraps below 0.
    World l = open_world();
    const auto v = add(l, 0, TURNER, 1000, 1000);
    EXPECT_FALSE(tick_move(l, v, 900, 1000));  // bearing 192: 64 to the left
    EXPECT_EQ(l.units[v].facing, 216);
    EXPECT_FALSE(tick_move(l, v, 900, 1000));
    EXPECT_EQ(l.units[v].facing, 192);
    EXPECT_LT(l.units[v].x, fx(1000));
}

TEST(MovementWaypoints, ANearFrontWaypointIsDroppedWithoutSpendingSpeed) {
    World w = open_world();
    const auto u = add(w, 0, FLYER, 100, 100);
    SimUnit& s = w.units[u];
    s.path_goal = Point{fx(100), fx(200)};
    s.waypoints = {Point{fx(110), fx(100)}, Point{fx(100), fx(200)}};
    EXPECT_FALSE(tick_move(w, u, 100, 200));
    EXPECT_EQ(s.waypoints.size(), 1u);
    EXPECT_EQ(s.x, fx(100));
    EXPECT_EQ(s.y, fx(100) + 1000);
    EXPECT_EQ(s.facing, 128);

    // Outside the radius (16 px) the front one is walked to first.
    s.x = fx(100);
    s.y = fx(100);
    s.waypoints = {Point{fx(120), fx(100)}, Point{fx(100), fx(200)}};
    EXPECT_FALSE(tick_move(w, u, 100, 200));
    EXPECT_EQ(s.x, fx(100) + 1000);
    EXPECT_EQ(s.y, fx(100));
}

// The drop radius is worked out once per type table: twice the widest extent (negative ones
// counting as 0), at least 16 px. A front waypoint at that distance is dropped, one a pixel
// farther is walked to, for boxes on each side of the floor and on every edge of the box.
TEST(MovementWaypoints, TheDropRadiusFollowsTheWidestExtentOfEachTable) {
    struct Case {
        std::int16_t left, up, right, down;
    };
    const Case cases[] = {
        {0, 0, 0, 0}, {8, 8, 8, 8}, {9, 0, 0, 0}, {0, 9, 0, 0}, {0, 0, 9, 0}, {0, 0, 0, 9},
        {-40, 3, 2, 1}, {-40, -40, -40, -40}, {3, 20, 5, 7}, {12, 7, 31, 0},
    };
    for (const Case& c : cases) {
        World w = world_with_extents(FLYER, c.left, c.up, c.right, c.down);
        const std::int32_t widest = std::max({std::int32_t{c.left}, std::int32_t{c.up}, std::int32_t{c.right},
                                              std::int32_t{c.down}, 0});
        const std::int32_t radius = std::max(2 * widest, 16);
        for (const std::int32_t beyond : {0, 1}) {
            const auto u = add(w, 0, FLYER, 100, 100);
            SimUnit& s = w.units[u];
            s.path_goal = Point{fx(100), fx(300)};
            s.waypoints = {Point{fx(100 + radius + beyond), fx(100)}, Point{fx(100), fx(300)}};
            EXPECT_FALSE(tick_move(w, u, 100, 300));
            const std::string at = "box " + std::to_string(c.left) + " " + std::to_string(c.up) + " " +
                                   std::to_string(c.right) + " " + std::to_string(c.down) + " at +" +
                                   std::to_string(beyond);
            if (beyond == 0) {
                EXPECT_EQ(s.x, fx(100)) << at;
                EXPECT_EQ(s.y, fx(100) + 1000) << at;
            } else {
                EXPECT_EQ(s.x, fx(100) + 1000) << at;
                EXPECT_EQ(s.y, fx(100)) << at;
            }
        }
    }
}

// A step short of the waypoint moves each axis by delta * speed / distance, truncated toward zero,
// exactly even where the products pass 64 bits: script speeds near the i32 limit across the whole
// fixed-point range, on both sides of a distance of 2^31 and in every direction.
TEST(MovementWaypoints, AShortStepIsTheExactShareOfEachDelta) {
    constexpr std::int32_t MIN = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t MAX = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t HALF = 1 << 30;
    struct Case {
        std::int32_t x, y, wx, wy;
        std::uint32_t speed;
    };
    const Case cases[] = {
        {0, 0, MAX, 0, MAX - 1},            // just below 2^31 away
        {-1, 0, MAX, 0, MAX - 1},           // 2^31 away
        {-2, 0, MAX, 0, MAX},               // just past it
        {MIN + 5, 3, MAX, -7, MAX},         // 2^32 away, products past 2^63
        {MAX, MAX, MIN, MIN, MAX},          // every axis reversed
        {HALF, -HALF, -HALF, HALF + 9, MAX},
        {17, -5, MAX - 3, MIN + 11, 1234567},
        {-HALF, -HALF, HALF + 1, HALF - 1, MAX - 2},
        {100, 100, 100 + 5000, 100 - 3000, 2999},
    };
    for (const Case& c : cases) {
        World w = open_world();
        const auto u = add(w, 0, FLYER, 100, 100);
        SimUnit& s = w.units[u];
        s.x = c.x;
        s.y = c.y;
        s.anim = ScriptState{};
        s.anim->speed_override = c.speed;
        s.path_goal = Point{fx(100), fx(100)};
        s.waypoints = {Point{c.wx, c.wy}};
        const std::int64_t dx = std::int64_t{c.wx} - c.x, dy = std::int64_t{c.wy} - c.y;
        const std::int64_t d = distance(dx, dy);
        ASSERT_LT(std::int64_t{c.speed}, d);
        const auto share = [&](std::int64_t delta) {
            return static_cast<std::int64_t>(static_cast<__int128>(delta) * c.speed / d);
        };
        const std::string at = std::to_string(c.x) + " " + std::to_string(c.y) + " to " +
                               std::to_string(c.wx) + " " + std::to_string(c.wy);
        tick_move(w, u, 100, 100);
        EXPECT_EQ(s.x, static_cast<std::int32_t>(c.x + share(dx))) << at;
        EXPECT_EQ(s.y, static_cast<std::int32_t>(c.y + share(dy))) << at;
    }
}

TEST(MovementWaypoints, SpareBudgetCarriesOverAndArrivalStartsTheWalkEnd) {
    auto file = fixtures::assemble_iscript(
        ".script 300 26 idle - attack - - - - - - - - walk walkend\n"
        "idle: wait 50\n"
        "goto idle\n"
        "attack: wait 50\n"
        "goto attack\n"
        "walk: wait 1\n"
        "goto walk\n"
        "walkend: wait 50\n"
        "goto walkend\n");
    auto scripts = Iscript::parse(file.bytes);
    ASSERT_TRUE(scripts);
    GameDataBuilder b = movement_builder();
    b.unit(PLAIN).flingy = 7;
    b.flingy(7, FlingyType{.sprite = 12, .top_speed = 1000});
    b.sprite(12, SpriteType{.image = 99});
    b.image(99, ImageType{.iscript = 300});
    b.iscript(std::move(*scripts));
    World w = WorldBuilder(b.build()).build();
    const auto u = add(w, 0, PLAIN, 100, 100);
    ASSERT_TRUE(w.units[u].anim);
    EXPECT_EQ(w.units[u].anim->slot, 0);
    ASSERT_EQ(w.speed_of(u), 1000);

    SimUnit& s = w.units[u];
    s.path_goal = Point{fx(110), fx(100)};
    s.waypoints = {Point{fx(100) + 400, fx(100)}, Point{fx(100) + 1000, fx(100)}};
    // The near front waypoint goes for free; the budget lands exactly on the next one.
    EXPECT_FALSE(tick_move(w, u, 110, 100, 256));
    EXPECT_EQ(s.anim->slot, 11);
    EXPECT_EQ(s.x, fx(100) + 1000);
    EXPECT_TRUE(s.waypoints.empty());

    // Budget 1000, last waypoint 600 away: lands on it with 400 left and arrives.
    s.x = fx(100);
    s.path_goal = Point{fx(102), fx(100)};
    s.waypoints = {Point{fx(100) + 600, fx(100)}};
    EXPECT_TRUE(tick_move(w, u, 102, 100, 256));
    EXPECT_EQ(s.x, fx(100) + 600);
    EXPECT_EQ(s.anim->slot, 12);

    // Landing on the last waypoint with the budget used up exactly answers true without slot 12.
    w.start_animation(u, 11);
    s.x = fx(100);
    s.path_goal = Point{fx(104), fx(100)};
    s.waypoints = {Point{fx(100) + 1000, fx(100)}};
    EXPECT_TRUE(tick_move(w, u, 104, 100, 256));
    EXPECT_EQ(s.anim->slot, 11);

    // No waypoint left and the goal beyond the radius: plan again on the next call.
    s.x = fx(100);
    s.waypoints.clear();
    EXPECT_FALSE(tick_move(w, u, 104, 100, 256));
    EXPECT_FALSE(s.path_goal);

    // An attacking unit keeps its attack animation when it moves; an idle one starts walking.
    w.start_animation(u, 2);
    EXPECT_FALSE(tick_move(w, u, 150, 100, 256));
    EXPECT_EQ(s.anim->slot, 2);
    w.start_animation(u, 0);
    EXPECT_FALSE(tick_move(w, u, 150, 100, 256));
    EXPECT_EQ(s.anim->slot, 11);
}

struct StuckCase {
    std::string name;
    std::vector<Point> waypoints;  // pixels
    Point goal;                    // pixels
    std::size_t waypoints_after;
    bool answer;
};

TEST(MovementStuck, EightStepsWithoutProgressSkipTheWaypointOrGiveUp) {
    const std::vector<StuckCase> cases = {
        {"two waypoints: the front one is skipped", {{300, 100}, {100, 400}}, {100, 400}, 1, false},
        {"last waypoint near the goal: arrived", {{150, 100}}, {150, 100}, 0, true},
        {"last waypoint far from the goal: goes on", {{300, 100}}, {300, 100}, 1, false},
    };
    for (const auto& c : cases) {
        World w = open_world();
        const auto u = add(w, 0, FLYER, 100, 100);
        SimUnit& s = w.units[u];
        s.path_goal = Point{fx(c.goal.x), fx(c.goal.y)};
        for (const Point& p : c.waypoints) s.waypoints.push_back(Point{fx(p.x), fx(p.y)});
        s.last_waypoint_distance = std::numeric_limits<std::int32_t>::max();
        // Something pushes the unit back every tick: the first step measures, eight more fail.
        for (int t = 0; t < 8; ++t) {
            EXPECT_FALSE(tick_move(w, u, c.goal.x, c.goal.y)) << c.name << " " << t;
            s.x = fx(100);
            s.y = fx(100);
            EXPECT_EQ(s.waypoints.size(), c.waypoints.size()) << c.name << " " << t;
        }
        EXPECT_EQ(s.stuck_ticks, 7) << c.name;
        EXPECT_EQ(tick_move(w, u, c.goal.x, c.goal.y), c.answer) << c.name;
        EXPECT_EQ(s.waypoints.size(), c.waypoints_after) << c.name;
        EXPECT_EQ(s.stuck_ticks, 0) << c.name;
        if (c.answer) {
            EXPECT_EQ(s.x, fx(100)) << c.name;  // gives up where it stands
        } else {
            EXPECT_NE((Point{s.x, s.y}), (Point{fx(100), fx(100)})) << c.name;  // moves on
        }
    }
}

TEST(MovementStuck, ProgressResetsTheCount) {
    World w = open_world();
    const auto u = add(w, 0, FLYER, 100, 100);
    for (int t = 0; t < 20; ++t) EXPECT_FALSE(tick_move(w, u, 900, 100));
    EXPECT_EQ(w.units[u].stuck_ticks, 0);
    EXPECT_EQ(w.units[u].waypoints.size(), 1u);
}

struct SpeedCase {
    std::string name;
    std::uint16_t type;
    bool stim, ensnare, upgrade;
    std::int32_t mods, speed;
};

TEST(MovementSpeed, BonusesStimAndEnsnare) {
    const std::vector<SpeedCase> cases = {
        {"plain", PLAIN, false, false, false, 0, 1000},
        {"stim: half again", PLAIN, true, false, false, 1, 1500},
        {"stim on a slow unit: at least 853", SLOW, true, false, false, 1, 853},
        {"ensnare halves", PLAIN, false, true, false, -1, 500},
        {"stim and ensnare cancel", PLAIN, true, true, false, 0, 1000},
        {"upgrade 17 speeds type 2", BOOSTED, false, false, true, 1, 1500},
        {"type 2 without the upgrade", BOOSTED, false, false, false, 0, 1000},
        {"type 2 upgraded and stimmed", BOOSTED, true, false, true, 2, 1500},
        {"type 80 always: 1707", FAST_TYPE, false, false, false, 1, 1707},
        {"type 80 ensnared: bonus cancelled", FAST_TYPE, false, true, false, 0, 1000},
        {"type 53 always, slow base", ALWAYS, false, false, false, 1, 853},
        {"type 53 ensnared", ALWAYS, false, true, false, 0, 400},
        {"slow ensnared", SLOW, false, true, false, -1, 200},
    };
    for (const auto& c : cases) {
        World w = open_world();
        const auto u = add(w, 0, c.type, 100, 100);
        if (c.stim) w.units[u].status.stim_timer = 10;
        if (c.ensnare) w.units[u].status.ensnare_timer = 10;
        if (c.upgrade) w.players[0].upgrade_levels[17] = 1;
        EXPECT_EQ(w.movement_mods(u), c.mods) << c.name;
        EXPECT_EQ(w.speed_of(u), c.speed) << c.name;
    }
}

// The types with a speed upgrade and that upgrade.
constexpr std::pair<std::uint16_t, std::uint8_t> SPEED_UPGRADES[] = {
    {2, 17}, {19, 17}, {37, 27}, {38, 29}, {39, 53}, {42, 26}, {65, 34}, {69, 37}, {70, 42}, {84, 39},
};

// The movement world where each of those types walks at 1000.
World upgrade_world() {
    GameDataBuilder b = movement_builder();
    for (auto [type, upgrade] : SPEED_UPGRADES) b.unit(type).flingy = 4;
    return WorldBuilder(b.build()).build();
}

TEST(MovementSpeed, UpgradesByTypeAndOwnersWithoutAPlayer) {
    World w = upgrade_world();
    for (auto [type, upgrade] : SPEED_UPGRADES) {
        const auto u = add(w, 0, type, 50, 50);
        EXPECT_EQ(w.movement_mods(u), 0) << type;
        w.players[0].upgrade_levels[upgrade] = 1;
        EXPECT_EQ(w.movement_mods(u), 1) << type;
        // Every other upgrade leaves it alone.
        w.players[0].upgrade_levels[upgrade] = 0;
        w.players[0].upgrade_levels[upgrade == 17 ? 18 : 17] = 3;
        EXPECT_EQ(w.movement_mods(u), 0) << type;
        w.players[0].upgrade_levels = {};
    }
    const auto fast = add(w, 0, FAST_TYPE, 50, 50);
    w.units[fast].owner = 200;  // no player: no bonus even for an always-fast type
    EXPECT_EQ(w.movement_mods(fast), 0);
    w.units[fast].status.stim_timer = 1;
    EXPECT_EQ(w.speed_of(fast), 1707);
}

// A step walks what speed_of answers, whatever bonus holds: each type's upgrade with and without
// it, stim, ensnare, the always-fast types and an owner without a player.
TEST(MovementSpeed, AStepWalksTheSpeedOfEveryBonus) {
    World w = upgrade_world();
    const auto step = [&](std::uint16_t type, std::uint8_t owner, auto&& set) {
        const auto u = add(w, 0, type, 100, 100);
        SimUnit& s = w.units[u];
        s.owner = owner;
        set(s);
        s.path_goal = Point{fx(1000), fx(100)};
        s.waypoints = {Point{fx(1000), fx(100)}};
        const std::int32_t speed = w.speed_of(u);
        tick_move(w, u, 1000, 100);
        EXPECT_GT(speed, 0) << type;
        EXPECT_EQ(w.units[u].x - fx(100), speed) << type << " owner " << int{owner};
        w.units[u].alive = false;
    };
    const auto plain = [](SimUnit&) {};
    const auto stim = [](SimUnit& s) { s.status.stim_timer = 1; };
    const auto ensnare = [](SimUnit& s) { s.status.ensnare_timer = 1; };
    for (auto [type, upgrade] : SPEED_UPGRADES) {
        step(type, 0, plain);
        w.players[0].upgrade_levels[upgrade] = 1;
        step(type, 0, plain);
        step(type, 0, ensnare);
        w.players[0].upgrade_levels = {};
        step(type, 0, stim);
    }
    for (const std::uint16_t type : {FAST_TYPE, ALWAYS, PLAIN, SLOW}) {
        for (const std::uint8_t owner : {0, 200}) {
            step(type, owner, plain);
            step(type, owner, stim);
            step(type, owner, ensnare);
        }
    }
}

TEST(MovementSpeed, ScriptSpeedsAndTheWalkProfile) {
    auto file = fixtures::assemble_iscript(
        ".script 300 26 idle - - - - - - - - - - walk\n"
        "idle: wait 50\n"
        "goto idle\n"
        "walk: set_speed 2\n"
        "wait 1\n"
        "set_speed 4\n"
        "wait 2\n"
        "goto walk\n");
    auto scripts = Iscript::parse(file.bytes);
    ASSERT_TRUE(scripts);
    GameDataBuilder b = movement_builder();
    b.unit(PLAIN).flingy = 7;
    b.flingy(7, FlingyType{.sprite = 12, .top_speed = 1000});
    b.sprite(12, SpriteType{.image = 99});
    b.image(99, ImageType{.iscript = 300});
    b.iscript(std::move(*scripts));
    World w = WorldBuilder(b.build()).build();
    const auto u = add(w, 0, PLAIN, 100, 100);
    const auto profile = w.game_data->unit_walk_cycle(w.game_data->units[PLAIN]);
    ASSERT_FALSE(profile.empty());
    for (std::uint32_t t = 0; t < 2 * profile.size(); ++t) {
        w.units[u].upkeep_ticks = t;
        EXPECT_EQ(w.speed_of(u), profile[t % profile.size()]) << t;
    }
    w.units[u].anim->speed_override = 300;
    EXPECT_EQ(w.speed_of(u), 300);
    w.units[u].status.ensnare_timer = 1;
    EXPECT_EQ(w.speed_of(u), 150);
}

// Walk speeds are kept per type table: a unit that changes type mid-tick, and worlds on other
// tables asked in turn (one of them freed and replaced), get the speed of their own type and
// table, as a unit made fresh of that type there.
TEST(MovementSpeed, KeptSpeedsFollowTypeChangesAndOtherTables) {
    GameDataBuilder quick = movement_builder();
    quick.flingy(4, FlingyType{.top_speed = 700});  // PLAIN on this table: 700
    World a = open_world();
    World b = WorldBuilder(quick.build()).build();
    const auto ua = add(a, 0, PLAIN, 100, 100);
    const auto ub = add(b, 0, PLAIN, 100, 100);
    EXPECT_EQ(a.speed_of(ua), 1000);
    EXPECT_EQ(b.speed_of(ub), 700);
    EXPECT_EQ(a.speed_of(ua), 1000);
    a.units[ua].unit_type = SLOW;
    a.unit_type_changed();
    EXPECT_EQ(a.speed_of(ua), a.speed_of(add(a, 0, SLOW, 200, 100)));
    EXPECT_EQ(a.speed_of(ua), 400);
    EXPECT_EQ(b.speed_of(ub), 700);
    a.units[ua].unit_type = HALL;  // a building: no speed
    EXPECT_EQ(a.speed_of(ua), 0);
    for (std::int32_t top : {300, 1200}) {
        GameDataBuilder next = movement_builder();
        next.flingy(4, FlingyType{.top_speed = top});
        World c = WorldBuilder(next.build()).build();
        EXPECT_EQ(c.speed_of(add(c, 0, PLAIN, 100, 100)), top);
    }
    EXPECT_EQ(b.speed_of(ub), 700);
}

TEST(MovementGeometry, ExtentsAndSquareRoots) {
    GameDataBuilder b = movement_builder();
    b.unit(PLAIN).extent_left = static_cast<std::uint16_t>(-7);  // negative extents give way to 5
    b.unit(PLAIN).extent_right = 2;
    b.unit(PLAIN).extent_up = 9;
    World w = WorldBuilder(b.build()).build();
    const auto small = add(w, 0, WALKER, 10, 10);
    const auto odd = add(w, 0, PLAIN, 10, 10);
    const auto flyer = add(w, 0, FLYER, 10, 10);
    EXPECT_EQ(w.collision_extents(small), (std::pair{1280, 1280}));
    EXPECT_EQ(w.collision_extents(odd), (std::pair{1280, 9 * 256}));
    EXPECT_FALSE(w.collision_extents(flyer));
    w.units[small].order = Order::ReturnCargo{0};
    EXPECT_FALSE(w.collision_extents(small));

    const std::pair<std::int64_t, std::int64_t> roots[] = {
        {0, 0}, {-1, 0}, {std::numeric_limits<std::int64_t>::min(), 0}, {15, 3}, {16, 4}, {17, 4},
    };
    for (auto [n, r] : roots) EXPECT_EQ(isqrt(n), r) << n;
    // Points at opposite ends of the i32 range: the 64-bit squares do not overflow.
    w.units[small].x = std::numeric_limits<std::int32_t>::min();
    w.units[small].y = std::numeric_limits<std::int32_t>::min();
    EXPECT_EQ(w.distance_to_point(small, std::numeric_limits<std::int32_t>::max(),
                                  std::numeric_limits<std::int32_t>::min()),
              std::numeric_limits<std::int32_t>::max());
}

// Rounds half away from zero in double; used only where the value is far from a half.
int reference_facing(std::int32_t dx, std::int32_t dy) {
    const double v = std::atan2(static_cast<double>(dx), -static_cast<double>(dy)) * 128.0 / M_PI;
    return static_cast<int>(std::lround(v)) & 0xFF;
}

TEST(MovementBearing, TableOfBearingsWithHalfwayRounding) {
    struct Case {
        std::int32_t dx, dy;
        int facing;
    };
    // The single-precision value lands exactly on a half here; it rounds away from zero.
    const Case halves[] = {
        {191, 417, 111},    // 110.5
        {1167, 1196, 97},   // 96.5
        {753, -1292, 22},   // 21.5
        {753, 1292, 107},   // 106.5
        {129, 1498, 125},   // 124.5
        {1369, -1627, 29},  // 28.5
        {1369, 1627, 100},  // 99.5
        {1391, 1738, 101},  // 100.5
        {542, 1869, 117},   // 116.5
        {1543, -2028, 27},  // 26.5
        {-2996, -258, 195},  // -60.5
        {-2991, 1843, 169},  // -86.5
        {-2526, 31, 191},    // -64.5
        {-2317, 2895, 155},  // -100.5
        {-2317, -2895, 228}, // -27.5
        {-1838, 2679, 152},  // -103.5
    };
    const Case exact[] = {
        {0, -1, 0}, {1, 0, 64}, {0, 1, 128}, {-1, 0, 192}, {5, -5, 32}, {5, 5, 96}, {-5, 5, 160},
        {-5, -5, 224}, {0, 0, 128},
    };
    std::vector<Case> cases(std::begin(halves), std::end(halves));
    cases.insert(cases.end(), std::begin(exact), std::end(exact));
    // A spread of ordinary directions, checked against the double-precision rule.
    for (int k = 0; k < 40; ++k) {
        const std::int32_t dx = (k * 37) % 201 - 100;
        const std::int32_t dy = (k * 53) % 197 - 98;
        const double v = std::atan2(static_cast<double>(dx), -static_cast<double>(dy)) * 128.0 / M_PI;
        if (std::abs(std::abs(v - std::trunc(v)) - 0.5) < 1e-3 || (dx == 0 && dy == 0)) continue;
        cases.push_back({dx, dy, reference_facing(dx, dy)});
    }
    ASSERT_GE(cases.size(), 60u);
    for (const auto& c : cases) {
        EXPECT_EQ(facing_from_delta(static_cast<float>(c.dx), static_cast<float>(c.dy)), c.facing)
            << c.dx << "," << c.dy;
        if (c.dx == 0 && c.dy == 0) continue;
        // The same bearing through a move: the facing of a partial step toward the waypoint.
        // Scaled by 8 so the step stays short of the waypoint; powers of two keep the bearing.
        World w = open_world();
        const auto u = add(w, 0, FLYER, 2000, 2000);
        EXPECT_FALSE(tick_move(w, u, 2000 + 8 * c.dx, 2000 + 8 * c.dy));
        EXPECT_EQ(w.units[u].facing, c.facing) << "move " << c.dx << "," << c.dy;
    }
}

// A ground type's collision box is the wider side of each axis, at least 5 px (negative extents
// counting as less); types 205 to 208 have none whatever their record says.
TEST(MovementCollision, TheBoxIsTheWiderSideOfEachAxisOutsideTypes205To208) {
    using Extents = std::optional<std::pair<std::int32_t, std::int32_t>>;
    struct Case {
        std::uint16_t type;
        std::int16_t left, up, right, down;
        Extents extents;
    };
    const Case cases[] = {
        {PLAIN, 3, 2, 9, 12, std::pair{9 * 256, 12 * 256}}, {PLAIN, 9, 12, 3, 2, std::pair{9 * 256, 12 * 256}},
        {PLAIN, -20, 1, -3, 4, std::pair{5 * 256, 5 * 256}}, {204, 7, 6, 7, 6, std::pair{7 * 256, 6 * 256}},
        {205, 7, 6, 7, 6, std::nullopt},                      {208, 7, 6, 7, 6, std::nullopt},
        {209, 7, 6, 7, 6, std::pair{7 * 256, 6 * 256}},
    };
    for (const Case& c : cases) {
        World w = world_with_extents(c.type, c.left, c.up, c.right, c.down);
        const auto u = add(w, 0, c.type, 100, 100);
        EXPECT_EQ(w.collision_extents(u), c.extents) << c.type << " " << c.left << " " << c.right;
    }
}

// A goal inside the unit's own 8 px cell but away from the cell's centre is still reached (the
// plan for one cell is its centre, which alone would be re-planned forever).
// A ground plan asks for the wider side of the box on each axis (negative extents counting as 0),
// at least 4 px.
TEST(MovementPlan, APlanAsksForTheWiderSideOfTheBox) {
    struct Case {
        std::int16_t left, up, right, down;
        std::int32_t half_width, half_height;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 4, 4},      {2, 3, 9, 1, 9, 4},     {11, 6, 5, 17, 11, 17},
        {-30, -30, 7, 5, 7, 5},  {4, 5, 3, 4, 4, 5},     {-3, 20, -3, -20, 4, 20},
    };
    for (const Case& c : cases) {
        World w = world_with_extents(PLAIN, c.left, c.up, c.right, c.down);
        const auto u = add(w, 0, PLAIN, 100, 100);
        tick_move(w, u, 300, 200);
        ASSERT_GT(w.path_work.memo.entries.size(), u);
        const PlanMemo::Entry& e = w.path_work.memo.entries[u];
        EXPECT_NE(e.generation, 0u);
        EXPECT_EQ(e.half_width, c.half_width) << c.left << " " << c.right;
        EXPECT_EQ(e.half_height, c.half_height) << c.up << " " << c.down;
    }
}

TEST(MovementPlan, AGoalInsideTheStartCellIsReached) {
    World w = open_world();
    const auto u = add(w, 0, WALKER, 102, 102);  // cell (12, 12), centre (100, 100)
    bool arrived = false;
    for (int t = 0; t < 50 && !arrived; ++t) arrived = tick_move(w, u, 96, 96, 256);
    EXPECT_TRUE(arrived);
    EXPECT_LE(std::abs(w.units[u].x - fx(96)), 256);
    EXPECT_LE(std::abs(w.units[u].y - fx(96)), 256);
}

// Plans the World reuses give the same waypoints as a fresh search, whatever of the request
// changed since the unit's last plan: nothing, the points within their cells, a start or goal
// cell, the clearance box, or the blockers. Goals behind a wall and inside it (the search then
// moves the goal to a free cell) are among them.
TEST(MovementPlan, ReusedPlansAreTheFreshPlans) {
    WorldBuilder b(movement_data());
    b.size(32, 32);
    for (std::uint32_t r = 4; r < 100; ++r) b.block_cell(60, r);  // a wall at x 480..487
    for (std::uint32_t c = 20; c < 60; ++c) b.block_cell(c, 40);
    World w = b.build();
    const auto hall = add(w, 1, HALL, 700, 500);  // box 660..740 x 460..540
    Lcg rng(99);
    struct Change {
        int start_px, goal_px;  // largest move of the point, pixels
        bool box, blockers;
        const char* what;
    } const changes[] = {
        {0, 0, false, false, "nothing"},
        {2, 0, false, false, "the start point a little"},
        {0, 3, false, false, "the goal point a little"},
        {12, 12, false, false, "both points by about a cell"},
        {0, 0, true, false, "the clearance box"},
        {0, 0, false, true, "the blockers"},
    };
    path::PathRequest q{.start_x = 200, .start_y = 200, .goal_x = 700, .goal_y = 250, .half_width = 4,
                        .half_height = 4};
    const auto nudge = [&](std::int32_t& v, int by, std::int32_t lo, std::int32_t hi) {
        if (by > 0) v = std::clamp(v + static_cast<std::int32_t>(rng.next() % (2 * by + 1)) - by, lo, hi);
    };
    int reused_shapes = 0;
    for (int k = 0; k < 400; ++k) {
        const Change& c = changes[rng.next() % std::size(changes)];
        if (k % 25 == 0) {  // a new start and goal: anywhere, in the wall, or across the hall
            q.start_x = 20 + static_cast<std::int32_t>(rng.next() % 980);
            q.start_y = 20 + static_cast<std::int32_t>(rng.next() % 980);
            q.goal_x = k % 100 == 0 ? 484 : 20 + static_cast<std::int32_t>(rng.next() % 980);
            q.goal_y = 20 + static_cast<std::int32_t>(rng.next() % 980);
            if (k % 100 == 50) q = {640, 500, 760, 500, 4, 4, false};
        }
        nudge(q.start_x, c.start_px, 8, 1015);
        nudge(q.start_y, c.start_px, 8, 1015);
        nudge(q.goal_x, c.goal_px, 8, 1015);
        nudge(q.goal_y, c.goal_px, 8, 1015);
        if (c.box) {
            q.half_width = 4 + static_cast<std::int32_t>(rng.next() % 3);
            q.half_height = 4 + static_cast<std::int32_t>(rng.next() % 3);
        }
        if (c.blockers) w.units[hall].lifted = !w.units[hall].lifted;
        const std::size_t unit = rng.next() % 3;  // a few units, each with its own last plan
        w.collect_path_blockers();
        const bool found = w.plan_path(unit, q);
        const auto fresh = path::find_path_with_regions(w.terrain, w.path_blockers, q, &w.region_map);
        ASSERT_EQ(found, fresh.has_value()) << c.what << ", request " << k;
        if (fresh) {
            ASSERT_EQ(w.path_work.plan.waypoints, fresh->waypoints) << c.what << ", request " << k;
            reused_shapes += fresh->waypoints.size() >= 2 ? 1 : 0;
        }
    }
    EXPECT_GT(reused_shapes, 80);  // most plans turn, so the last waypoint is not all there is
}

}  // namespace
}  // namespace vornakel::sim

namespace vornakel::sim {
namespace {

World walled_world(bool wall) {
    WorldBuilder b(movement_data());
    b.size(32, 32);
    if (wall)
        for (std::uint32_t r = 4; r < 100; ++r) b.block_cell(60, r);  // a wall at x 480..487
    return b.build();
}

// A plan one unit searched serves another unit whose start and goal lie in the same cells (with
// its own goal point as the last waypoint), until the cells, the clearance box or the blockers
// change.
TEST(MovementPlan, UnitsInOneCellShareAPlan) {
    World w = walled_world(true);
    const auto hall = add(w, 1, HALL, 700, 500);
    const path::PathRequest base{.start_x = 200, .start_y = 200, .goal_x = 700, .goal_y = 250,
                                 .half_width = 4, .half_height = 4};
    const auto moved = [&](std::int32_t sx, std::int32_t sy, std::int32_t gx, std::int32_t gy,
                           std::int32_t hw = 4) {
        path::PathRequest q = base;
        q.start_x += sx;
        q.start_y += sy;
        q.goal_x += gx;
        q.goal_y += gy;
        q.half_width = hw;
        return q;
    };
    struct Step {
        std::size_t unit;
        path::PathRequest q;
        bool lift;  // lift the hall (or land it) first
        std::int32_t shift;  // move the hall right by this many pixels first
        bool searched;
        const char* what;
    } const steps[] = {
        {0, base, false, 0, true, "the first plan"},
        {1, moved(3, 2, 0, 0), false, 0, false, "another unit in the start cell"},
        {2, moved(7, 7, 3, 5), false, 0, false, "another unit, its own goal point in the goal cell"},
        {3, moved(8, 0, 0, 0), false, 0, true, "a start in the next cell"},
        {4, moved(0, 0, 0, 8), false, 0, true, "a goal in the next cell"},
        {5, moved(0, 0, 0, 0, 5), false, 0, true, "another clearance box"},
        {6, moved(1, 1, 1, 1), true, 0, true, "a blocker fewer"},
        {7, moved(1, 1, 1, 1), true, 0, true, "a blocker more"},
        {1, moved(1, 1, 1, 1), false, 16, true, "a blocker moved, as many as before"},
        {2, moved(2, 2, 2, 2), false, 0, false, "shared again under the new blockers"},
        {0, moved(4, 4, 0, 0), false, 0, false, "a unit with a plan of its own for other cells"},
    };
    for (const Step& s : steps) {
        if (s.lift) w.units[hall].lifted = !w.units[hall].lifted;
        w.units[hall].x += fx(s.shift);
        const std::size_t boxes = w.path_blockers.size();
        w.collect_path_blockers();
        if (s.shift != 0) {
            ASSERT_EQ(w.path_blockers.size(), boxes) << s.what;
        }
        const std::uint64_t before = w.path_work.memo.searches;
        const bool found = w.plan_path(s.unit, s.q);
        EXPECT_EQ(w.path_work.memo.searches - before, s.searched ? 1u : 0u) << s.what;
        const auto fresh = path::find_path_with_regions(w.terrain, w.path_blockers, s.q, &w.region_map);
        ASSERT_TRUE(fresh.has_value()) << s.what;
        ASSERT_TRUE(found) << s.what;
        ASSERT_GE(fresh->waypoints.size(), 2u) << s.what;  // around the wall, not a straight line
        EXPECT_EQ(w.path_work.plan.waypoints, fresh->waypoints) << s.what;
    }
}

// A World assigned from another match keeps none of its plans or clearance answers, though the
// tick, the map size and the (empty) blocker list are the same.
TEST(MovementPlan, AnAssignedWorldPlansOnItsNewTerrain) {
    World w = walled_world(true);
    const World open = walled_world(false);
    const path::PathRequest q{.start_x = 200, .start_y = 200, .goal_x = 700, .goal_y = 250,
                              .half_width = 4, .half_height = 4};
    w.collect_path_blockers();
    ASSERT_TRUE(w.plan_path(0, q));
    const std::vector<path::Point> walled = w.path_work.plan.waypoints;
    w = open;
    w.collect_path_blockers();
    ASSERT_TRUE(w.plan_path(0, q));
    const auto fresh = path::find_path_with_regions(open.terrain, open.path_blockers, q, &open.region_map);
    ASSERT_TRUE(fresh.has_value());
    ASSERT_NE(fresh->waypoints, walled);
    EXPECT_EQ(w.path_work.plan.waypoints, fresh->waypoints);
    // Another unit, whose plan comes from a new search too.
    ASSERT_TRUE(w.plan_path(1, q));
    EXPECT_EQ(w.path_work.plan.waypoints, fresh->waypoints);
}

}  // namespace
}  // namespace vornakel::sim

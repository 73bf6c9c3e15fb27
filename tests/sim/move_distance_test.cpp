// The comparison of a distance with a radius that movement makes without taking the root, against
// the distance itself.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "core/isqrt.hpp"
#include "core/rng.hpp"
#include "fixtures/world_builder.hpp"
#include "sim/movement.hpp"

namespace vornakel::sim {
namespace {

constexpr std::int64_t NEAR = std::int64_t{1} << 24;
constexpr std::int64_t MAX = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t MIN = std::numeric_limits<std::int64_t>::min();

// Radii around the distance itself, where a wrong square or bound shows first.
TEST(MoveDistance, FartherThanAgreesWithTheDistanceAtItsEdges) {
    const std::pair<std::int64_t, std::int64_t> deltas[] = {
        {0, 0},          {3, 4},           {-3, 4},          {1, 1},          {255, 0},
        {0, -256},       {1024, 1023},     {NEAR - 1, 0},    {NEAR - 1, NEAR - 1}, {-(NEAR - 1), NEAR - 1},
        {NEAR, 0},       {0, -NEAR},       {NEAR, NEAR},     {1 << 30, 5},    {MAX, 0},
        {MIN, MIN},      {MIN, 0},         {46340, 46341},   {94906265, 1},   {12345678, 8765432}};
    for (const auto& [dx, dy] : deltas) {
        const std::int64_t d = distance(dx, dy);
        for (const std::int64_t r : {d - 2, d - 1, d, d + 1, d + 2, std::int64_t{-1}, MIN, std::int64_t{0},
                                     2 * NEAR - 1, 2 * NEAR, MAX - 1}) {
            EXPECT_EQ(farther_than(dx, dy, r), d > r) << dx << ", " << dy << " against " << r;
        }
    }
}

// Deltas within the exact squares and past them, radii at the distance and anywhere.
TEST(MoveDistance, FartherThanAgreesWithTheDistanceOnRandomDeltas) {
    Lcg rng{0xD157};
    const auto draw = [&](std::int64_t span) {
        return static_cast<std::int64_t>(rng.next() % static_cast<std::uint64_t>(2 * span + 1)) - span;
    };
    int farther = 0, within = 0;
    for (int k = 0; k < 200000; ++k) {
        const std::int64_t span = k % 3 == 0 ? 4096 : (k % 3 == 1 ? NEAR + 8 : 1 << 20);
        const std::int64_t dx = draw(span), dy = draw(span);
        const std::int64_t d = distance(dx, dy);
        const std::int64_t r = k % 2 == 0 ? d + draw(2) : draw(span * 2);
        const bool want = d > r;
        ASSERT_EQ(farther_than(dx, dy, r), want) << dx << ", " << dy << " against " << r;
        (want ? farther : within) += 1;
    }
    EXPECT_GT(farther, 50000);
    EXPECT_GT(within, 50000);
}

// A walker's arrival at radii around the distance it is left from its goal: at the end of a
// step spent on reaching the last waypoint, and when the waypoints run out with speed to spare.
TEST(MoveDistance, AWalkerArrivesExactlyWithinTheRadius) {
    fixtures::GameDataBuilder b;
    b.flingy(1, FlingyType{.top_speed = 1024, .acceleration = 256, .movement_control = 2});
    UnitType& walker = b.unit(0);
    walker.flingy = 1;
    walker.hit_points = 40 * 256;
    walker.extent_left = walker.extent_up = walker.extent_right = walker.extent_down = 8;
    World w = fixtures::WorldBuilder(b.build()).size(32, 32).build();
    const std::size_t i = w.spawn_px(0, 0, 100, 100).value();
    w.start_walk_animation(i);
    const std::int32_t v = w.speed_of(i);
    ASSERT_GT(v, 1);
    // The last waypoint at (200, 100) px, the goal 8 px below it.
    const Point waypoint{px_to_fixed(200), px_to_fixed(100)};
    const std::int32_t left = 8 * 256;
    struct Case {
        std::int32_t to_waypoint;
        std::int32_t radius;
        bool arrives;
    } const cases[] = {
        {v, left - 1, false}, {v, left, true}, {v, left + 1, true},
        {v / 2, left - 1, false}, {v / 2, left, true}, {v / 2, left + 1, true},
    };
    for (const Case& c : cases) {
        SimUnit& u = w.units[i];
        u.x = waypoint.x - c.to_waypoint;
        u.y = waypoint.y;
        u.waypoints.assign({waypoint});
        u.path_goal = Point{px_to_fixed(200), px_to_fixed(108)};
        u.last_waypoint_distance = std::numeric_limits<std::int32_t>::max();
        u.stuck_ticks = 0;
        const bool arrived = w.move_towards(i, 200, 108, c.radius);
        EXPECT_EQ(arrived, c.arrives) << c.to_waypoint << " px/256 to the waypoint, radius " << c.radius;
        EXPECT_EQ(w.units[i].x, waypoint.x) << c.to_waypoint << ", radius " << c.radius;
        // Out of waypoints short of the goal, the walker plans again next time.
        const bool replans = c.to_waypoint != v && !c.arrives;
        EXPECT_EQ(w.units[i].path_goal.has_value(), !replans) << c.to_waypoint << ", radius " << c.radius;
    }
}

}  // namespace
}  // namespace vornakel::sim

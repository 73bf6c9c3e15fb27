/*
 * Tests boarding, carrying and unloading of units, mostly by calling single order handlers and at
 * the end by playing a whole match through World::step. The tests spawn units by pixel position
 * and keep the indices they get back, while orders and links between units hold unit ids. Carrying
 * is a two-sided link: the transport lists the passenger's id, and the passenger names its
 * transport and has alive set to false while inside. Positions in a World are fixed point with 256
 * steps to a pixel, so expected values are often written as pixels times 256. The last test
 * compares a text trace of boardings and exits with a stored file, then checks the trace itself
 * against the spacing rules.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "expect_fail.hpp"
#include "fixtures/world_builder.hpp"
#include "sim/transport.hpp"
#include "sim/world.hpp"

namespace vornakel::sim {
namespace {

using fixtures::GameDataBuilder;
using fixtures::WorldBuilder;

constexpr std::uint16_t TROOPER = 0;     // infantry, box 8, space 1, weapon 0 (cooldown 15)
constexpr std::uint16_t BIKE = 2;        // not infantry, box 8, space 2
constexpr std::uint16_t TANK = 5;        // box 12, space 4
constexpr std::uint16_t DROPSHIP = 11;   // flyer, box 12, space 8
constexpr std::uint16_t BUNKER = 125;    // building, box 16
constexpr std::uint16_t CANAL = 134;     // building, box 16

// h runs from the centre to each edge, and the tests count both edge pixels as part of the box: h
// = 16 at x = 500 covers 484..516. A gap is the difference between facing edges, so a unit with h
// = 8 at x = 525 starts at 517 and leaves a gap of 1.
void set_box(UnitType& t, std::uint16_t h) {
    t.extent_left = t.extent_right = t.extent_up = t.extent_down = h;
}

// Built on the first call and kept in a local static, so the worlds in these tests share one
// table. Many expected numbers below follow from the boxes, spaces and cooldown set here, so
// changing one value can break several tests at once.
SharedGameData transport_data() {
    static const SharedGameData data = [] {
        GameDataBuilder b;
        set_box(b.unit(TROOPER), 8);
        b.unit(TROOPER).space_required = 1;
        b.unit(TROOPER).flags = unit_flags::ORGANIC;
        b.unit(TROOPER).ground_weapon = 0;
        b.unit(TROOPER).hit_points = 40 * 256;
        b.unit(TROOPER).flingy = 1;
        b.flingy(1, FlingyType{.top_speed = 1000});
        b.weapon(0, WeaponType{.target_flags = 0x3, .max_range = 128, .cooldown = 15});
        set_box(b.unit(BIKE), 8);
        b.unit(BIKE).space_required = 2;
        b.unit(BIKE).flingy = 1;
        set_box(b.unit(TANK), 12);
        b.unit(TANK).space_required = 4;
        set_box(b.unit(DROPSHIP), 12);
        b.unit(DROPSHIP).flags = unit_flags::FLYER;
        b.unit(DROPSHIP).space_provided = 8;
        b.unit(DROPSHIP).flingy = 2;
        b.flingy(2, FlingyType{.top_speed = 1500});
        for (std::uint16_t t : {BUNKER, CANAL}) {
            set_box(b.unit(t), 16);
            b.unit(t).flags = unit_flags::BUILDING;
        }
        return b.build();
    }();
    return data;
}

World open_world() { return WorldBuilder(transport_data()).players({Race::Veveda, Race::Vare}).build(); }

// Returns the index into w.units, not the unit's id. Handlers take the acting unit as an index but
// the other unit as an id, so callers convert with w.units[i].id. A refused spawn throws from
// value().
std::size_t add(World& w, std::uint8_t owner, std::uint16_t type, std::int32_t x, std::int32_t y) {
    return w.spawn(owner, type, x, y).value();  // a refusal fails the test
}

// Puts a unit inside a transport directly, as boarding would leave it.
void carry(World& w, std::size_t transport, std::size_t passenger) {
    w.units[transport].passengers.push_back(w.units[passenger].id);
    w.units[passenger].carried_by = w.units[transport].id;
    w.units[passenger].in_bunker = w.units[transport].unit_type == BUNKER;
    w.units[passenger].alive = false;
}

// One tick of boarding: the unit holds the order and its handler runs.
void enter(World& w, std::size_t unit, std::size_t transport) {
    w.units[unit].order = Order::EnterTransport{w.units[transport].id};
    w.order_enter_transport(unit, w.units[transport].id);
}

bool aboard(const World& w, std::size_t unit, std::size_t transport) {
    const SimUnit& u = w.units[unit];
    const auto& list = w.units[transport].passengers;
    // All three parts must agree. A passenger that is hidden but not listed, or listed without
    // pointing back, does not count as aboard.
    return !u.alive && u.carried_by == w.units[transport].id &&
           std::ranges::find(list, u.id) != list.end();
}

TEST(Boarding, BunkerTakesFourInfantryAndNothingElse) {
    World w = open_world();
    const std::size_t bunker = add(w, 0, BUNKER, 500, 500);  // box 484..516
    std::vector<std::size_t> troopers;
    // The trooper's box starts at 525 - 8 = 517 and the bunker's ends at 516. At a gap of 1 a unit
    // boards on the first call, with no slide before it, and the troopers may overlap each other
    // while they wait.
    for (int k = 0; k < 5; ++k) troopers.push_back(add(w, 0, TROOPER, 525, 500));  // gap 1
    const std::size_t bike = add(w, 0, BIKE, 525, 500);

    enter(w, bike, bunker);
    EXPECT_FALSE(w.units[bike].carried_by) << "a bunker takes infantry only, even when empty";
    EXPECT_TRUE(w.units[bike].alive);
    EXPECT_TRUE(w.units[bike].order.is<Order::Idle>());

    for (int k = 0; k < 4; ++k) {
        enter(w, troopers[k], bunker);
        ASSERT_TRUE(aboard(w, troopers[k], bunker)) << "trooper " << k;
        EXPECT_TRUE(w.units[troopers[k]].in_bunker);
        EXPECT_EQ(w.units[troopers[k]].x, w.units[bunker].x);  // takes the bunker's position
        EXPECT_TRUE(w.units[troopers[k]].order.is<Order::Idle>());
    }
    enter(w, troopers[4], bunker);
    EXPECT_FALSE(w.units[troopers[4]].carried_by) << "a fifth unit finds the bunker full";
    EXPECT_TRUE(w.units[troopers[4]].order.is<Order::Idle>());
    EXPECT_EQ(w.units[bunker].passengers.size(), 4u);
    EXPECT_EQ(w.a33_cargo_used_space(w.units[bunker].id), 4u);
}

TEST(Boarding, SpaceProvidedLimitsWhatBoards) {
    World w = open_world();
    const std::size_t ship = add(w, 0, DROPSHIP, 500, 500);  // box 488..512
    // Three bikes at 2 each use 6 of the 8 places. The tank needs 4 and is refused, while a fourth
    // bike needs exactly the 2 that are left, so a load equal to the limit must still be accepted.
    for (int k = 0; k < 3; ++k) carry(w, ship, add(w, 0, BIKE, 500, 500));
    ASSERT_EQ(w.a33_cargo_used_space(w.units[ship].id), 6u);

    const std::size_t tank = add(w, 0, TANK, 525, 500);  // box 513..537, gap 1
    enter(w, tank, ship);
    EXPECT_FALSE(w.units[tank].carried_by) << "needs 4, 2 left";
    const std::size_t bike = add(w, 0, BIKE, 521, 500);
    enter(w, bike, ship);
    EXPECT_TRUE(aboard(w, bike, ship));
    EXPECT_FALSE(w.units[bike].in_bunker);
    EXPECT_EQ(w.a33_cargo_used_space(w.units[ship].id), 8u);
    EXPECT_EQ(w.units[ship].passengers.back(), w.units[bike].id) << "boarding order is kept";
}

// A unit inside cannot call a strike: boarding calls off what it called, unless it is past that.
TEST(Boarding, AUnitThatBoardsCallsOffItsStrike) {
    World w = open_world();
    const std::size_t ship = add(w, 0, DROPSHIP, 500, 500);  // box 488..512
    const std::size_t ghost = add(w, 0, TROOPER, 521, 500);  // box 513..529, gap 1
    const std::uint32_t gid = w.units[ghost].id;
    // One entry for each outcome. The first belongs to the boarder and still has time to run, so
    // it is removed. The second has the same ghost, but at -250 it is past calling off. The third
    // belongs to another id. The survivors keep their order, so -250 moves to the front.
    w.nuke_strikes = {NukeStrike{.ghost = gid, .timer = 30}, NukeStrike{.ghost = gid, .timer = -250},
                      NukeStrike{.ghost = 999, .timer = 30}};
    enter(w, ghost, ship);
    ASSERT_TRUE(aboard(w, ghost, ship));
    ASSERT_EQ(w.nuke_strikes.size(), 2u);
    EXPECT_EQ(w.nuke_strikes[0].timer, -250);
    EXPECT_EQ(w.nuke_strikes[1].ghost, 999u);
}

TEST(Boarding, OrderEndsForBadTransports) {
    World w = open_world();
    const std::size_t ship = add(w, 0, DROPSHIP, 500, 500);
    const std::size_t enemy_ship = add(w, 1, DROPSHIP, 600, 500);
    const std::size_t unfinished = add(w, 0, DROPSHIP, 700, 500);
    w.units[unfinished].completed = false;
    const std::size_t bunker = add(w, 0, BUNKER, 800, 500);
    const std::size_t trooper = add(w, 0, TROOPER, 521, 500);
    // unit is an index and transport is an id, matching the parameters of order_enter_transport.
    struct Case {
        const char* name;
        std::size_t unit;
        std::uint32_t transport;
    };
    // The order has to end on the first call even at a distance: the enemy ship's box starts at
    // 588 and the trooper's ends at 529, yet the trooper must not set out towards it. Ownership
    // and completion therefore count before the gap does.
    const Case cases[] = {
        {"unknown id", trooper, 999},
        {"other owner", trooper, w.units[enemy_ship].id},
        {"not completed", trooper, w.units[unfinished].id},
        {"itself", trooper, w.units[trooper].id},
        {"a building boards nothing", bunker, w.units[ship].id},
    };
    for (const Case& c : cases) {
        // The trooper is used in several cases and the previous one left it Idle, so the order is
        // set afresh each time.
        w.units[c.unit].order = Order::EnterTransport{c.transport};
        w.order_enter_transport(c.unit, c.transport);
        EXPECT_TRUE(w.units[c.unit].order.is<Order::Idle>()) << c.name;
        EXPECT_TRUE(w.units[c.unit].alive) << c.name;
    }
    EXPECT_TRUE(w.units[ship].passengers.empty());
    EXPECT_TRUE(w.units[ship].order.is<Order::Idle>()) << "no pickup for a refused boarder";
}

TEST(Boarding, SlidesIntoABuildingAtMostFourPixelsPerTick) {
    struct Case {
        std::int32_t x;       // trooper centre; its box starts at x - 8, the bunker's ends at 516
        std::int32_t step_px; // first tick's slide
    };
    // The gaps are 529 - 8 - 516 = 5, then 3, then 8. The slide stops at a gap of 1: from 527 it
    // moves only 2 px to 525, while the other two are cut to 4 px. A gap of 8 is the widest that
    // still slides.
    for (const Case c : {Case{529, 4}, Case{527, 2}, Case{532, 4}}) {
        World w = open_world();
        const std::size_t bunker = add(w, 0, BUNKER, 500, 500);
        const std::size_t t = add(w, 0, TROOPER, c.x, 500);
        enter(w, t, bunker);
        EXPECT_EQ(w.units[t].x, (c.x - c.step_px) * 256) << c.x;
        EXPECT_EQ(w.units[t].y, 500 * 256) << c.x;
        // A slide moves the unit directly. No waypoints and no path goal may be left behind, or
        // the movement code would have a route to follow as well.
        EXPECT_TRUE(w.units[t].waypoints.empty()) << c.x;
        EXPECT_FALSE(w.units[t].path_goal) << c.x;
        int ticks = 1;
        // The cap of 10 ends the loop if the unit never gets in, and the aboard check after it
        // then reports the failure.
        while (w.units[t].alive && ticks < 10) {
            const std::int32_t before = w.units[t].x;
            enter(w, t, bunker);
            // The step is measured only while the unit is still outside. On boarding, x jumps to
            // the bunker's centre at 500, which is far more than 4 px and is not a slide.
            if (w.units[t].alive) {
                EXPECT_LE(before - w.units[t].x, 4 * 256);
            }
            EXPECT_FALSE(w.units[t].path_goal);
            ++ticks;
        }
        EXPECT_TRUE(aboard(w, t, bunker)) << c.x;
    }
}

TEST(Boarding, AGapOf9PixelsOrMoreWalksInstead) {
    World w = open_world();
    const std::size_t bunker = add(w, 0, BUNKER, 500, 500);
    const std::size_t t = add(w, 0, TROOPER, 533, 500);  // gap 9
    enter(w, t, bunker);
    EXPECT_TRUE(w.units[t].path_goal);
    EXPECT_TRUE(w.units[t].alive);
}

TEST(Boarding, DiagonalSlideKeepsItsLength) {
    World w = open_world();
    const std::size_t bunker = add(w, 0, BUNKER, 500, 500);  // box 484..516 both ways
    const std::size_t t = add(w, 0, TROOPER, 530, 530);      // gap 6 on both axes
    enter(w, t, bunker);
    // Toward the corner (516, 516): 14 px each way; 4 px along the diagonal.
    const std::int64_t dx = 530 * 256 - w.units[t].x;
    const std::int64_t dy = 530 * 256 - w.units[t].y;
    EXPECT_EQ(dx, dy);
    // 3584 is 14 px in fixed point and 5068 is the rounded-down length of the diagonal. The result
    // is 724 on each axis, about 2.8 px, so the whole step stays near 4 px. Limiting each axis to
    // 4 px on its own would give a step of about 5.7 px.
    EXPECT_EQ(dx, 3584 * 1024 / 5068);  // 3584 * (4 * 256) / isqrt(2 * 3584^2)
}

TEST(Boarding, AnIdleTransportComesToMeetTheUnitAndABusyOneDoesNot) {
    World w = open_world();
    const std::size_t ship = add(w, 0, DROPSHIP, 500, 500);
    const std::size_t busy = add(w, 0, DROPSHIP, 500, 900);
    w.units[busy].order = Order::Move{{100, 900}};
    const std::size_t a = add(w, 0, TROOPER, 800, 500);
    const std::size_t b = add(w, 0, TROOPER, 800, 900);

    // The trooper is almost 300 px away, so the same call that starts it walking also gives the
    // idle ship its pickup order. The second pair is equally far apart, and there the ship must
    // keep the Move it already had.
    enter(w, a, ship);
    EXPECT_EQ(w.units[ship].order, (Order::PickupTransport{w.units[a].id}));
    EXPECT_EQ(w.units[ship].retail_order, 94);
    enter(w, b, busy);
    EXPECT_EQ(w.units[busy].order, (Order::Move{{100, 900}}));

    // The pickup flies toward the boarder, and gives up once it has stopped asking.
    w.order_pickup_transport(ship, w.units[a].id);
    EXPECT_TRUE(w.units[ship].path_goal);
    // The pickup handler looks at the passenger's own order, so ending that order is enough to end
    // the pickup. The ship's route must go with it, hence the check that the waypoints are empty.
    w.units[a].order = Order::Idle{};
    w.order_pickup_transport(ship, w.units[a].id);
    EXPECT_TRUE(w.units[ship].order.is<Order::Idle>());
    EXPECT_TRUE(w.units[ship].waypoints.empty());
}

TEST(Boarding, PickupWaitsBesideItsPassenger) {
    World w = open_world();
    const std::size_t ship = add(w, 0, DROPSHIP, 500, 500);
    const std::size_t a = add(w, 0, TROOPER, 521, 500);
    // Both orders are written by hand, because enter() would take the trooper aboard at this gap
    // of 1. With the boxes already that close, the ship must neither set a path goal nor drop its
    // order while the trooper has yet to board.
    w.units[a].order = Order::EnterTransport{w.units[ship].id};
    w.units[ship].order = Order::PickupTransport{w.units[a].id};
    w.order_pickup_transport(ship, w.units[a].id);
    EXPECT_EQ(w.units[ship].order, (Order::PickupTransport{w.units[a].id}));
    EXPECT_FALSE(w.units[ship].path_goal);
}

TEST(Boarding, CanalSendsTheUnitToItsPartner) {
    World w = open_world();
    const std::size_t a = add(w, 0, CANAL, 500, 500);
    const std::size_t dead_partner = add(w, 0, CANAL, 1000, 500);
    const std::size_t enemy = add(w, 1, CANAL, 1200, 500);
    const std::size_t spare = add(w, 0, CANAL, 1500, 800);
    // The canal's link names a dead partner, so a replacement has to be found. The enemy canal at
    // 1200 is nearer than the spare at 1500 but has another owner, so the spare must be chosen.
    w.units[a].link = w.units[dead_partner].id;
    w.units[dead_partner].alive = false;
    (void)enemy;
    const std::size_t t = add(w, 0, TROOPER, 525, 500);
    enter(w, t, a);
    const auto [ex, ey] = w.exit_position(spare);
    EXPECT_EQ(w.units[t].x, ex);
    EXPECT_EQ(w.units[t].y, ey);
    // 16 * 128 is half the box extent, 8 px, and 2048 is another 8 px, so the exit lies 16 px
    // right of the centre at x = 1516. A canal moves the unit rather than carrying it, so alive
    // stays true throughout.
    EXPECT_EQ(ex, 1500 * 256 + 16 * 128 + 2048);
    EXPECT_TRUE(w.units[t].alive);
    EXPECT_TRUE(w.units[t].order.is<Order::Idle>());

    // With no other canal of the owner the unit stays.
    w.units[spare].alive = false;
    const std::size_t u = add(w, 0, TROOPER, 525, 500);
    enter(w, u, a);
    EXPECT_EQ(w.units[u].x, 525 * 256);
    EXPECT_TRUE(w.units[u].order.is<Order::Idle>());
}

TEST(Unloading, ATransportLetsOnePassengerOutEvery16Ticks) {
    World w = open_world();
    const std::size_t ship = add(w, 0, DROPSHIP, 500, 500);
    std::vector<std::size_t> riders;
    for (int k = 0; k < 3; ++k) {
        riders.push_back(add(w, 0, TROOPER, 500, 500));
        carry(w, ship, riders.back());
    }
    w.units[ship].order = Order::Unload{};
    std::vector<int> out_at;
    std::size_t left = 3;
    // Only order_unload runs here, so the wait between passengers has to count down inside that
    // handler. The limit of 40 leaves room for the third exit at call 33 and ends the loop if the
    // order never finishes.
    for (int call = 1; call <= 40 && w.units[ship].order.is<Order::Unload>(); ++call) {
        w.order_unload(ship);
        if (w.units[ship].passengers.size() < left) {
            left = w.units[ship].passengers.size();
            out_at.push_back(call);
        }
    }
    EXPECT_EQ(out_at, (std::vector<int>{1, 17, 33}));
    EXPECT_TRUE(w.units[ship].order.is<Order::Idle>());
    EXPECT_EQ(w.units[ship].special_timer, 0);
    for (std::size_t r : riders) {
        EXPECT_TRUE(w.units[r].alive);
        EXPECT_FALSE(w.units[r].carried_by);
        // 15 is the cooldown given to weapon 0 in transport_data. A trooper leaving a bunker is
        // expected to have 0 instead.
        EXPECT_GE(w.units[r].cooldown, 15) << "out of a dropship it waits a weapon cycle";
    }
    EXPECT_EQ(w.units[riders[0]].x, 500 * 256) << "the oldest leaves first, onto the centre";
}

TEST(Unloading, ABunkerEmptiesInOneTickOntoSeparateSpots) {
    World w = open_world();
    const std::size_t bunker = add(w, 0, BUNKER, 500, 500);
    std::vector<std::size_t> riders;
    for (int k = 0; k < 4; ++k) {
        riders.push_back(add(w, 0, TROOPER, 500, 500));
        carry(w, bunker, riders.back());
    }
    w.units[bunker].order = Order::Unload{};
    w.order_unload(bunker);
    EXPECT_TRUE(w.units[bunker].passengers.empty());
    EXPECT_TRUE(w.units[bunker].order.is<Order::Idle>());
    for (std::size_t i = 0; i < riders.size(); ++i) {
        const SimUnit& r = w.units[riders[i]];
        EXPECT_TRUE(r.alive);
        EXPECT_FALSE(r.in_bunker);
        EXPECT_EQ(r.cooldown, 0) << "no weapon wait out of a building";
        // Clear of the bunker's box and of each other.
        const std::int32_t x = fixed_to_px(r.x), y = fixed_to_px(r.y);
        EXPECT_TRUE(x - 8 > 516 || x + 8 < 484 || y - 8 > 516 || y + 8 < 484) << i;
        for (std::size_t j = 0; j < i; ++j) {
            const SimUnit& o = w.units[riders[j]];
            // Two boxes of half size 8 touch when their centres are 16 px apart, so being clear
            // takes more than 16 on at least one axis.
            EXPECT_TRUE(std::abs(fixed_to_px(o.x) - x) > 16 || std::abs(fixed_to_px(o.y) - y) > 16)
                << i << " and " << j;
        }
    }
    // The nearest ring clear of the bunker's box: 4 x 7 = 28 px, straight up first.
    EXPECT_EQ(w.units[riders[0]].x, 500 * 256);
    // The trooper needs more than 16 + 8 = 24 px from the centre. Ring 6 is exactly 24 px and
    // still touches, so ring 7 at 28 px is the first that fits: the box then ends at 480, above
    // the bunker's top edge at 484.
    EXPECT_EQ(w.units[riders[0]].y, (500 - 28) * 256);
}

// Only cell rows 38 to 40 (pixels 304 to 327) are walkable: a corridor 24 px high.
World corridor_world() {
    map::Terrain t = fixtures::open_terrain(64, 64);
    for (std::uint32_t y = 0; y < t.cell_height; ++y) {
        if (y >= 38 && y <= 40) continue;
        for (std::uint32_t x = 0; x < t.cell_width; ++x) t.walkable[y * t.cell_width + x] = 0;
    }
    return WorldBuilder(transport_data()).terrain(t).players({Race::Veveda, Race::Vare}).build();
}

TEST(Unloading, InACorridorPassengersComeOutOnTheNearestFreeRing) {
    World w = corridor_world();
    const std::size_t ship = add(w, 0, DROPSHIP, 400, 316);
    std::vector<std::size_t> riders;
    for (int k = 0; k < 3; ++k) {
        riders.push_back(add(w, 0, TROOPER, 400, 316));
        carry(w, ship, riders.back());
    }
    for (std::size_t r : riders) {
        ASSERT_TRUE(w.unit(w.units[ship].id));
        w.units[ship].order = Order::Unload{};
        // Clearing the timer skips the 16-tick wait, so each pass lets one passenger out. The
        // order is set again for the same reason: the handler may have ended it.
        w.units[ship].special_timer = 0;
        w.order_unload(ship);
        ASSERT_TRUE(w.units[r].alive);
    }
    const auto at = [&](std::size_t r) {
        return std::pair{fixed_to_px(w.units[r].x), fixed_to_px(w.units[r].y)};
    };
    // The ship is a flyer and does not block the ground below it, so ring 0, its own centre, is
    // free for the first passenger. A bunker's box does block, which pushes its passengers
    // outside.
    EXPECT_EQ(at(riders[0]), (std::pair{400, 316}));
    // Ring 5 at (-20, 0) comes before (20, 0); ring 4 would touch the first box.
    EXPECT_EQ(at(riders[1]), (std::pair{380, 316}));
    EXPECT_EQ(at(riders[2]), (std::pair{420, 316}));
}

TEST(Unloading, WithNoFreeSpotWithin32RingsTheExitPointIsUsed) {
    map::Terrain t = fixtures::open_terrain(64, 64);
    std::ranges::fill(t.walkable, std::uint8_t{0});
    World w = WorldBuilder(transport_data()).terrain(t).build();
    const std::size_t ship = add(w, 0, DROPSHIP, 400, 316);
    const std::size_t r = add(w, 0, TROOPER, 400, 316);
    carry(w, ship, r);
    // A failed search does not keep the passenger inside. order_unload falls back to the exit
    // point even though no cell there is walkable: 12 * 128 + 2048 is 6 + 8 = 14 px, giving (414,
    // 330).
    EXPECT_FALSE(w.free_unload_spot(ship, r));
    w.units[ship].order = Order::Unload{};
    w.order_unload(ship);
    EXPECT_EQ(w.units[r].x, 400 * 256 + 12 * 128 + 2048);
    EXPECT_EQ(w.units[r].y, 316 * 256 + 12 * 128 + 2048);

    // A spot 33 rings out is too far, 32 is not: an island of walkable cells to the right.
    map::Terrain island = fixtures::open_terrain(64, 64);
    std::ranges::fill(island.walkable, std::uint8_t{0});
    for (std::uint32_t cy = 36; cy <= 42; ++cy) {
        for (std::uint32_t cx = 65; cx <= 70; ++cx) island.walkable[cy * island.cell_width + cx] = 1;
    }
    // Centre 400 + 128 = 528 px: box 520..536, cells 65 to 67.
    World near = WorldBuilder(transport_data()).terrain(island).build();
    const std::size_t s2 = add(near, 0, DROPSHIP, 400, 316);
    const std::size_t r2 = add(near, 0, TROOPER, 400, 316);
    carry(near, s2, r2);
    const auto spot = near.free_unload_spot(s2, r2);
    ASSERT_TRUE(spot);
    EXPECT_EQ(spot->first, 528 * 256);
    EXPECT_EQ(spot->second, 316 * 256);
    World far = WorldBuilder(transport_data()).terrain(island).build();
    // From 396 the 32nd ring reaches only x = 524. The box would start at 516, in cell 64, which
    // is not walkable, so the search must fail although one ring more would land on 528.
    const std::size_t s3 = add(far, 0, DROPSHIP, 396, 316);  // 132 px: 33 rings
    const std::size_t r3 = add(far, 0, TROOPER, 396, 316);
    carry(far, s3, r3);
    EXPECT_FALSE(far.free_unload_spot(s3, r3));
}

TEST(Unloading, MoveUnloadFliesThereAndThenUnloads) {
    World w = open_world();
    const std::size_t ship = add(w, 0, DROPSHIP, 300, 300);
    const std::size_t r = add(w, 0, TROOPER, 300, 300);
    carry(w, ship, r);
    w.units[ship].order = Order::MoveUnload{{600, 300}};
    // Runs the full simulation, flight included. The loop stops on the tick the passenger comes
    // out, so the position checked is close to where it was set down. The 200 steps are only an
    // upper bound.
    for (int k = 0; k < 200 && !w.units[r].alive; ++k) w.step();
    ASSERT_TRUE(w.units[r].alive);
    EXPECT_NEAR(fixed_to_px(w.units[r].x), 600, 20);
    EXPECT_NEAR(fixed_to_px(w.units[r].y), 300, 20);
}

TEST(UnloadUnit, LetsOneChosenPassengerOut) {
    World w = open_world();
    const std::size_t ship = add(w, 0, DROPSHIP, 500, 500);
    const std::size_t other = add(w, 0, DROPSHIP, 700, 500);
    const std::size_t a = add(w, 0, TROOPER, 500, 500);
    const std::size_t b = add(w, 0, TROOPER, 500, 500);
    const std::size_t c = add(w, 0, TROOPER, 700, 500);
    const std::size_t free_unit = add(w, 0, TROOPER, 900, 500);
    const std::size_t foreign = add(w, 1, TROOPER, 500, 500);
    carry(w, ship, a);
    carry(w, ship, b);
    carry(w, other, c);
    carry(w, ship, foreign);  // a stray entry of another owner
    // Turns the action log on before the copy is taken. The refused calls must leave the log
    // empty, which the single entry expected at the end confirms.
    w.act_log.emplace();

    const World before = w;
    struct Case {
        const char* name;
        std::uint32_t transport;
        std::uint32_t unit;
        SimError error;
    };
    // Only the first argument gives BadUnit; anything wrong with the passenger gives
    // InvalidTarget. The foreign trooper is properly linked to the ship, so its owner is the only
    // ground for refusing it.
    const Case cases[] = {
        {"unknown transport", 999, w.units[a].id, SimError::BadUnit},
        {"not carried", w.units[ship].id, w.units[free_unit].id, SimError::InvalidTarget},
        {"in another transport", w.units[ship].id, w.units[c].id, SimError::InvalidTarget},
        {"another owner's unit", w.units[ship].id, w.units[foreign].id, SimError::InvalidTarget},
        {"unknown passenger", w.units[ship].id, 999, SimError::InvalidTarget},
    };
    for (const Case& k : cases) {
        const auto r = w.unload_unit(k.transport, k.unit);
        EXPECT_FAILS_WITH(r, k.error) << k.name;
    }
    EXPECT_EQ(w, before) << "a refusal changes nothing";

    // Gives the passenger a target and a running timer, so the checks below can tell that leaving
    // clears both.
    w.units[b].target = w.units[c].id;
    w.units[b].special_timer = 7;
    ASSERT_TRUE(w.unload_unit(w.units[ship].id, w.units[b].id));
    const SimUnit& out = w.units[b];
    EXPECT_TRUE(out.alive);
    EXPECT_FALSE(out.carried_by);
    EXPECT_FALSE(out.target);
    EXPECT_EQ(out.special_timer, 0);
    // A chosen passenger is put at the ship's exit point, unlike the ring search used by
    // order_unload. It was second of three, and the other two must stay listed in their old order.
    EXPECT_EQ(std::pair(out.x, out.y), w.exit_position(ship));
    EXPECT_EQ(w.units[ship].passengers,
              (std::vector<std::uint32_t>{w.units[a].id, w.units[foreign].id}));
    ASSERT_EQ(w.act_log->size(), 1u);
    EXPECT_EQ(w.act_log->back().act, (RecAct{RecAct::UnloadOne{w.units[ship].id, w.units[b].id}}));

    World empty = WorldBuilder(transport_data()).build();
    ASSERT_FALSE(empty.unload_unit(1, 2));
    EXPECT_FAILS_WITH(empty.unload_unit(1, 2), SimError::BadUnit);
}

TEST(Transport, CargoSpaceAndBunkerInfantry) {
    World w = open_world();
    EXPECT_EQ(w.a33_cargo_used_space(1), 0u) << "empty id map";
    const std::size_t ship = add(w, 0, DROPSHIP, 500, 500);
    // The tank's 4 and the trooper's 1 make 5. The unknown id pushed next must be skipped without
    // stopping the sum, and an unknown transport counts as empty.
    carry(w, ship, add(w, 0, TANK, 500, 500));
    carry(w, ship, add(w, 0, TROOPER, 500, 500));
    w.units[ship].passengers.push_back(999);  // unknown ids add nothing
    EXPECT_EQ(w.a33_cargo_used_space(w.units[ship].id), 5u);
    EXPECT_EQ(w.a33_cargo_used_space(12345), 0u);

    // Goes through every type number below 228, so a type wrongly added to the set is caught as
    // well as one left out. BIKE, number 2, is not in it, which fits its refusal by the bunker
    // above.
    for (std::uint16_t t = 0; t < 228; ++t) {
        const bool want = t == 0 || t == 1 || t == 7 || t == 10 || t == 15 || t == 16 || t == 20 ||
                          t == 32 || t == 34 || t == 99 || t == 100 || t == 104;
        EXPECT_EQ(is_bunker_infantry(t), want) << t;
    }
}

// A headless match: four troopers board a dropship, it flies east and unloads them in a
// corridor. The boarding and unloading events must match the golden trace.
std::string run_transport_match() {
    World w = corridor_world();
    for (std::uint32_t y = 0; y < 38; ++y) {  // open ground west of x = 240 px for the boarding
        for (std::uint32_t x = 0; x < 30; ++x) w.terrain.walkable[y * w.terrain.cell_width + x] = 1;
    }
    const std::size_t ship = add(w, 0, DROPSHIP, 120, 200);
    std::vector<std::size_t> riders;
    for (int k = 0; k < 4; ++k) riders.push_back(add(w, 0, TROOPER, 60 + 40 * k, 120));
    for (std::size_t r : riders) w.units[r].order = Order::EnterTransport{w.units[ship].id};

    std::ostringstream out;
    std::vector<bool> was_alive(riders.size(), true);
    bool sent = false;
    for (int t = 0; t < 600; ++t) {
        w.step();
        for (std::size_t k = 0; k < riders.size(); ++k) {
            const SimUnit& r = w.units[riders[k]];
            // alive flips once on boarding and once on leaving, so comparing it with the previous
            // tick yields each event exactly once.
            if (r.alive != was_alive[k]) {
                out << w.tick << (r.alive ? " out " : " in ") << k << ' ' << r.x << ' ' << r.y << '\n';
                was_alive[k] = r.alive;
            }
        }
        // The flight waits for all four riders. They stay aboard during it, so without the sent
        // flag this condition would hold on every tick and keep replacing the order.
        if (!sent && w.units[ship].passengers.size() == riders.size()) {
            w.units[ship].order = Order::MoveUnload{{600, 316}};
            sent = true;
            out << w.tick << " fly " << w.units[ship].x << ' ' << w.units[ship].y << '\n';
        }
    }
    return out.str();
}

TEST(TransportMatch, LoadsFourFliesAndUnloadsThemInACorridor) {
    const std::string got = run_transport_match();
    // A second run must give the same text. If two runs could differ, comparing with a stored
    // trace would mean nothing.
    EXPECT_EQ(got, run_transport_match());

    const auto golden = std::filesystem::path(VK_SOURCE_DIR) / "tests/sim/golden/transport_trace.txt";
    std::ifstream in(golden);
    ASSERT_TRUE(in) << "missing " << golden;
    std::stringstream want;
    want << in.rdbuf();
    if (got != want.str()) {
        // The new trace goes into the working directory, where it can be compared with the golden
        // file.
        std::ofstream("transport_trace.actual.txt") << got;
        FAIL() << "trace differs from " << golden << "; this run is in transport_trace.actual.txt";
    }

    // What the trace shows: four boardings, the flight, then four exits 16 ticks apart, each
    // inside the corridor and clear of the others.
    std::istringstream lines(got);
    std::string line;
    int ins = 0, outs = 0;
    std::uint64_t last_out = 0;
    std::vector<std::int32_t> xs;
    while (std::getline(lines, line)) {
        std::istringstream f(line);
        std::uint64_t tick = 0;
        std::string what;
        f >> tick >> what;
        // The fly line matches neither branch and is skipped. An "in" after the first "out" would
        // mean that a unit boarded again during unloading.
        if (what == "in") {
            EXPECT_EQ(outs, 0);
            ++ins;
        } else if (what == "out") {
            int k = 0;
            std::int32_t x = 0, y = 0;
            f >> k >> x >> y;
            if (outs > 0) {
                EXPECT_EQ(tick - last_out, 16u);
            }
            last_out = tick;
            // These bounds allow centres from y = 312 to 319, so two riders differ by at most 7 px
            // in height. They can only be clear of each other along x, which is why the next check
            // ignores y.
            EXPECT_GE(y / 256 - 8, 304);
            EXPECT_LE(y / 256 + 8, 327);
            for (std::int32_t o : xs) EXPECT_GT(std::abs(o - x) / 256, 16);
            xs.push_back(x);
            ++outs;
        }
    }
    EXPECT_EQ(ins, 4);
    EXPECT_EQ(outs, 4);
}

}  // namespace
}  // namespace vornakel::sim

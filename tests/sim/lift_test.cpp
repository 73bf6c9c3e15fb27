/*
 * Exercises buildings that take off, hover 42 pixels above their spot and come down again, in a
 * small world whose data is built by hand. The data gives two buildings short animation scripts
 * and leaves the others without, so the tests can tell ticks set by a script from the fixed
 * minimum. Some tests call the world's lift and land functions directly, which act at once; others
 * issue orders and step the world, which runs the timed transition. Units are held by index and
 * turned into ids at each call, and positions are in 1/256 pixel.
 */
#include <gtest/gtest.h>

#include "expect_fail.hpp"
#include "fixtures/iscript.hpp"
#include "fixtures/world_builder.hpp"
#include "sim/world.hpp"
#include "unit_anim.hpp"

namespace vornakel::sim {
namespace {

using fixtures::GameDataBuilder;
using fixtures::WorldBuilder;

constexpr std::uint16_t HALL = 106;
constexpr std::uint16_t SCANNER = 107;
constexpr std::uint16_t DEPOT = 109;
constexpr std::uint16_t BARRACKS = 111;
constexpr std::uint16_t ACADEMY = 112;
constexpr std::uint16_t FACTORY = 113;
constexpr std::uint16_t SHOP = 120;
constexpr std::uint16_t MINERAL = 176;

// Lift-off: a sound, 50 ticks of waiting, then the end signal on tick 51. Landing signals on
// tick 11, before the move is over.
constexpr const char* SCRIPTS = R"(
lift:
  sound 55
  wait 50
  signal 1
idle:
  wait 1
  goto idle
land:
  wait 10
  signal 1
  goto idle
done:
  sound 9
  end
.script 300 26 - - - - - - - - - - - - - - - - - land lift
.script 301 26 - - - - - - - - - - - - - - - - - done
)";

// Fills in a building whose collision extents stop 2 pixels short of its placement box on each
// side: a width of 128 gives extents of 62, not 64. Edge tests below depend on which of the two
// sizes is compared.
void building(UnitType& t, std::uint16_t pw, std::uint16_t ph, std::uint16_t minerals,
              std::uint16_t gas) {
    t.placement_width = pw;
    t.placement_height = ph;
    t.extent_left = t.extent_right = pw / 2 - 2;
    t.extent_up = t.extent_down = ph / 2 - 2;
    t.mineral_cost = minerals;
    t.gas_cost = gas;
    t.build_time = 600;
    t.hit_points = 500 * 256;
    t.flags = unit_flags::BUILDING;
}

// Built on first use and shared by the tests; each test gets its own World, so changes to units
// don't carry over.
SharedGameData lift_data() {
    static const SharedGameData data = [] {
        GameDataBuilder b;
        auto parsed = Iscript::parse(fixtures::assemble_iscript(SCRIPTS).bytes);
        if (!parsed) std::abort();
        b.iscript(std::move(*parsed));
        // A unit reaches its script through flingy, sprite and image: HALL goes 5, 6, 7 to script
        // 300, and BARRACKS goes 8, 9, 10 to script 301. A break in this chain would leave the
        // building with no animation to time.
        b.flingy(5, FlingyType{.sprite = 6, .top_speed = 512, .movement_control = 2});
        b.sprite(6, SpriteType{.image = 7});
        b.image(7, ImageType{.iscript = 300});
        b.flingy(8, FlingyType{.sprite = 9});
        b.sprite(9, SpriteType{.image = 10});
        b.image(10, ImageType{.iscript = 301});
        // These four share the same numbers, so where one may lift and another may not, the type
        // itself decides and not the data set here.
        for (std::uint16_t t : {HALL, BARRACKS, ACADEMY, FACTORY}) building(b.unit(t), 128, 96, 400, 0);
        for (std::uint16_t t : {SCANNER, SHOP}) {
            building(b.unit(t), 64, 64, 50, 50);
            b.unit(t).addon_x = 128;
            b.unit(t).addon_y = 32;
        }
        building(b.unit(DEPOT), 64, 64, 100, 0);
        b.unit(HALL).flingy = 5;
        b.unit(BARRACKS).flingy = 8;
        b.unit(MINERAL).placement_width = 64;
        b.unit(MINERAL).placement_height = 32;
        b.unit(0).extent_left = b.unit(0).extent_right = 8;
        b.unit(0).extent_up = b.unit(0).extent_down = 8;
        return b.build();
    }();
    return data;
}

struct Lifting : ::testing::Test {
    World w = make();
    // Both players can pay for several addons, and requirements are waived so that no test needs a
    // tech tree. The amounts matter: the refund test counts from 1000 minerals and 500 gas.
    static World make() {
        WorldBuilder b(lift_data());
        b.size(64, 64).players({Race::Veveda, Race::Veveda});
        World world = b.build();
        for (Player& p : world.players) {
            p.minerals = 1000;
            p.gas = 500;
            p.cheat_no_requirements = true;
        }
        return world;
    }
    std::size_t add(std::uint8_t owner, std::uint16_t type, std::int32_t x, std::int32_t y) {
        return w.spawn(owner, type, x, y).value();  // a refusal fails the test
    }
    std::uint32_t id(std::size_t i) const { return w.units[i].id; }
    // Runs the transition to its end; the ticks it took.
    int transition(std::size_t i, bool landing) {
        // Sets the transition by hand, bypassing the checks and effects of the orders, so only the
        // timing and the height are measured.
        w.units[i].lift_transition = LiftTransition{landing, 0};
        // Starts at 1 because the call that reports the end is a tick too. A transition that never
        // ends returns 1000 instead of hanging the test.
        int ticks = 1;
        while (!w.advance_lift_phase(i) && ticks < 1000) ++ticks;
        return ticks;
    }
};

// Slot 18 is the lift animation and slot 17 the landing, by their places in SCRIPTS. The sounds
// expected are those of the last tick run, not of the whole run: sound 55 shows up for 1 tick but
// not for 50 or 400. The first and last values stay empty until their tick is reached, so 50 ticks
// of the lift still show no signal.
TEST_F(Lifting, BuildingAnimationRuns) {
    const GameData& d = *w.game_data;
    using Run = unit_anim::BuildingAnimRun;
    constexpr auto none = std::nullopt;
    const struct {
        std::uint16_t type;
        std::uint8_t slot;
        std::uint32_t ticks;
        Run run;
    } rows[] = {
        {HALL, 18, 400, Run{51, none, {}, 51}},  // the late signal; the sound was in tick 1
        {HALL, 18, 1, Run{none, none, {55}, none}},
        {HALL, 18, 50, Run{none, none, {}, none}},
        {HALL, 17, 400, Run{11, none, {}, 11}},
        {BARRACKS, 17, 1, Run{none, none, {9}, 1}},  // the script's end times the phase too
        {BARRACKS, 17, 400, Run{none, none, {}, 1}},
        {BARRACKS, 18, 400, Run{}},
        {FACTORY, 18, 400, Run{}},
    };
    for (const auto& r : rows) {
        // The slot is widened to int because a uint8_t would print as a character.
        EXPECT_EQ(unit_anim::run_building_anim_sounds(d, r.type, r.slot, r.ticks), r.run)
            << r.type << " slot " << int{r.slot} << " for " << r.ticks;
    }
}

// The length is the longer of the script's signal and 42 ticks: lifting gives 51 against 42,
// landing 11 against 42. Height changes one pixel a tick for 42 ticks, so a longer script adds
// waiting but no more height.
TEST_F(Lifting, TransitionLastsTheScriptOrFortyTwoTicks) {
    const std::size_t hall = add(0, HALL, 400, 400);
    EXPECT_EQ(transition(hall, false), 51);  // the script's late end signal
    EXPECT_EQ(w.units[hall].y, (400 - 42) * 256);  // moved for the first 42 ticks only
    EXPECT_EQ(transition(hall, true), 42);  // the early signal does not shorten it
    EXPECT_EQ(w.units[hall].y, 400 * 256);
    const std::size_t factory = add(0, FACTORY, 800, 400);  // no script
    EXPECT_EQ(transition(factory, false), 42);
    EXPECT_TRUE(w.advance_lift_phase(factory));  // settled
}

TEST_F(Lifting, LiftOffChecks) {
    const std::size_t barracks = add(0, BARRACKS, 400, 400);
    const std::size_t academy = add(0, ACADEMY, 800, 400);
    const std::size_t building = add(0, FACTORY, 400, 800);
    // Being unfinished is refused even though make() waives requirements.
    w.units[building].completed = false;
    EXPECT_FAILS_WITH(w.lift_building(9999), SimError::BadUnit);
    EXPECT_FAILS_WITH(w.lift_building(id(building)), SimError::MissingRequirements);
    EXPECT_FAILS_WITH(w.lift_building(id(academy)), SimError::InvalidTarget);
    // Gives the building an order and a waypoint to lose, so the checks after the lift prove that
    // both are cleared.
    w.units[barracks].order = Order::Stop{};
    w.units[barracks].waypoints.push_back(Point{1, 1});
    ASSERT_TRUE(w.lift_building(id(barracks)));
    EXPECT_TRUE(w.units[barracks].lifted);
    EXPECT_TRUE(w.units[barracks].order.is<Order::Idle>());
    EXPECT_TRUE(w.units[barracks].waypoints.empty());
    EXPECT_FAILS_WITH(w.lift_building(id(barracks)), SimError::ProducerBusy);
    // While a transition runs, no order is taken.
    w.units[barracks].lift_transition = LiftTransition{false, 3};
    EXPECT_FAILS_WITH(w.issue(id(barracks), Order::Stop{}), SimError::ProducerBusy);
}

// A queued order waits for the same transition an issued one waits for, so the lift ends.
TEST_F(Lifting, NoOrderEntryCutsALiftShort) {
    const std::size_t hall = add(0, HALL, 400, 400);
    ASSERT_TRUE(w.issue(id(hall), Order::Lift{}));
    // Five steps are enough to be inside the transition and far from its end, as the hall's lift
    // script needs 51 ticks.
    for (int i = 0; i < 5; ++i) w.step();
    ASSERT_TRUE(w.units[hall].lift_transition);
    for (const Order& o : {Order{Order::Stop{}}, Order{Order::Move{{100, 100}}}}) {
        EXPECT_FAILS_WITH(w.queue_order(id(hall), o), SimError::ProducerBusy) << o;
        EXPECT_FAILS_WITH(w.issue(id(hall), o), SimError::ProducerBusy) << o;
    }
    int ticks = 0;
    while (w.units[hall].lift_transition && ticks < 200) {
        w.step();
        ++ticks;
    }
    EXPECT_FALSE(w.units[hall].lift_transition);
    EXPECT_TRUE(w.units[hall].lifted);
    EXPECT_EQ(w.units[hall].y, (400 - 42) * 256);
    EXPECT_TRUE(w.units[hall].order.is<Order::Idle>());
    // The same kind of order that was refused during the lift is taken once it has ended.
    ASSERT_TRUE(w.queue_order(id(hall), Order::Stop{}));
}

TEST_F(Lifting, AddonsStayBehindAndAreTakenBackOnLanding) {
    const std::size_t factory = add(0, FACTORY, 400, 400);
    ASSERT_TRUE(w.build_addon(id(factory), SHOP));
    // The new addon is the last unit in the list, so its index must be read before anything else
    // is added.
    const std::size_t shop = w.units.size() - 1;
    // Finished by hand, because lifting off cancels an addon still under construction instead of
    // leaving it behind.
    w.units[shop].completed = true;
    const std::int32_t sx = w.units[shop].x, sy = w.units[shop].y;
    ASSERT_TRUE(w.lift_building(id(factory)));
    EXPECT_FALSE(w.units[shop].addon_attached);
    EXPECT_TRUE(w.units[shop].alive);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((std::pair{w.units[shop].x, w.units[shop].y}), (std::pair{sx, sy}));
    EXPECT_EQ(w.units[factory].addon, std::nullopt);
    // Landing elsewhere leaves it; landing where it was attaches it again.
    ASSERT_TRUE(w.land_building(id(factory), 400, 800));
    EXPECT_EQ(w.units[factory].addon, std::nullopt);
    EXPECT_FALSE(w.units[factory].lifted);
    ASSERT_TRUE(w.lift_building(id(factory)));
    ASSERT_TRUE(w.land_building(id(factory), 400, 400));
    EXPECT_EQ(w.units[factory].addon, id(shop));
    EXPECT_TRUE(w.units[shop].addon_attached);
    EXPECT_TRUE(w.units[factory].order.is<Order::Idle>());
}

TEST_F(Lifting, UnfinishedAddonIsCancelledOnLiftOff) {
    const std::size_t factory = add(0, FACTORY, 400, 400);
    ASSERT_TRUE(w.build_addon(id(factory), SHOP));
    const std::size_t shop = w.units.size() - 1;
    ASSERT_EQ(w.players[0].minerals, 950);
    ASSERT_TRUE(w.lift_building(id(factory)));
    EXPECT_FALSE(w.units[shop].alive);
    // The shop cost 50 of each, and 37 comes back: three quarters of 50 is 37.5, rounded down.
    // Minerals go 1000, 950, 987 and gas 500, 450, 487.
    EXPECT_EQ(w.players[0].minerals, 950 + 37);
    EXPECT_EQ(w.players[0].gas, 450 + 37);
    EXPECT_EQ(w.units[factory].addon, std::nullopt);
}

TEST_F(Lifting, LandingTakesOverAnotherPlayersAddon) {
    const std::size_t theirs = add(1, HALL, 400, 400);
    ASSERT_TRUE(w.build_addon(id(theirs), SCANNER));
    const std::size_t scanner = w.units.size() - 1;
    w.units[scanner].completed = true;
    ASSERT_TRUE(w.lift_building(id(theirs)));
    // The first hall must settle elsewhere, or it would still be the one to take the scanner back.
    // The second then lands exactly where the first stood, which puts the scanner at its addon
    // position and changes its owner.
    ASSERT_TRUE(w.land_building(id(theirs), 400, 1200));
    const std::size_t mine = add(0, HALL, 1000, 1000);
    ASSERT_TRUE(w.lift_building(id(mine)));
    ASSERT_TRUE(w.land_building(id(mine), 400, 400));
    EXPECT_EQ(w.units[mine].addon, id(scanner));
    EXPECT_EQ(w.units[scanner].owner, 0);
    EXPECT_TRUE(w.units[scanner].addon_attached);
}

TEST_F(Lifting, WhatBlocksALanding) {
    const std::size_t hall = add(0, HALL, 1000, 1000);
    ASSERT_TRUE(w.lift_building(id(hall)));
    EXPECT_FAILS_WITH(w.land_building(id(hall) + 100, 400, 400), SimError::BadUnit);
    // A soldier and a building under construction do not block; a finished one, or a mineral
    // field, does. The landing building never blocks itself.
    add(0, 0, 400, 400);
    const std::size_t depot = add(0, DEPOT, 400 + 64 + 31, 400);  // box 431..495: 1 px over
    w.units[depot].completed = false;
    // A true result means the spot is free, despite the name; a blocked spot comes back as an
    // error.
    EXPECT_TRUE(w.landing_blocked(hall, 400, 400));
    w.units[depot].completed = true;
    EXPECT_FAILS_WITH(w.landing_blocked(hall, 400, 400), SimError::InvalidTarget);
    // One pixel is 256 units. The depot's left placement edge moves from 463 to 464, where the
    // hall's right edge (400 + 64) lies, and touching edges don't block. Placement boxes are
    // compared, since the extents, 462 and 465, would not have met even before the move.
    w.units[depot].x += 256;  // edge to edge
    EXPECT_TRUE(w.landing_blocked(hall, 400, 400));
    EXPECT_TRUE(w.landing_blocked(hall, 1000, 1000));
    // The field's top edge is 463 - 16 = 447 and the hall's bottom edge is 400 + 48 = 448, so they
    // overlap by one pixel.
    add(1, MINERAL, 400, 400 + 48 + 15);
    EXPECT_FAILS_WITH(w.landing_blocked(hall, 400, 400), SimError::InvalidTarget);
    EXPECT_FAILS_WITH(w.landing_blocked(hall, 63, 800), SimError::InvalidTarget);  // left edge -1
    EXPECT_TRUE(w.landing_blocked(hall, 64, 800));
    // The map is 64 x 32 = 2048 pixels wide; the right edge would be 1985 + 64 = 2049, one pixel
    // outside.
    EXPECT_FAILS_WITH(w.landing_blocked(hall, 2048 - 63, 800), SimError::InvalidTarget);
    // Not lifted: refused.
    const std::size_t settled = add(0, HALL, 1400, 1400);
    EXPECT_FAILS_WITH(w.land_building(id(settled), 1400, 1400), SimError::InvalidTarget);
}

TEST_F(Lifting, BuildingFinishedUnderALanderSendsItBackUp) {
    // Starts at the hover point, 42 pixels above the spot, so the landing begins without a flight.
    // The spot's corner, 416 - 64 = 352 and 400 - 48 = 352, is on a multiple of 32, so snapping
    // leaves it where it is.
    const std::size_t hall = add(0, HALL, 416, 400 - 42);
    w.units[hall].lifted = true;
    // Overlaps the landing box by one pixel (479 against 480), but doesn't block while unfinished,
    // so the landing can begin.
    const std::size_t depot = add(0, DEPOT, 416 + 64 + 31, 400);
    w.units[depot].completed = false;
    w.units[depot].work_timer = 10000;
    ASSERT_TRUE(w.issue(id(hall), Order::Land{Point{416, 400}}));
    w.step();  // the snapped spot is (416, 400): already at the hover point
    ASSERT_TRUE(w.units[hall].lift_transition);
    EXPECT_TRUE(w.units[hall].lift_transition->landing);
    // Orders wait for the transition.
    EXPECT_FAILS_WITH(w.issue(id(hall), Order::Stop{}), SimError::ProducerBusy);
    // Finishing the depot in mid-descent makes the spot blocked after the order was accepted; the
    // hall must then climb back and drop the order.
    w.units[depot].completed = true;
    int ticks = 0;
    // Waits on the order and not on the transition, since the way down and the way back up both
    // belong to the one landing order. The cap ends the loop if the order never clears.
    while (w.units[hall].order.is<Order::Land>() && ticks < 200) {
        w.step();
        ++ticks;
    }
    EXPECT_TRUE(w.units[hall].lifted);
    EXPECT_EQ(w.units[hall].y, (400 - 42) * 256);
    EXPECT_FALSE(w.units[hall].lift_transition);

    // With the spot clear the same order lands it.
    w.units[depot].alive = false;
    ASSERT_TRUE(w.issue(id(hall), Order::Land{Point{416, 400}}));
    ticks = 0;
    while (w.units[hall].order.is<Order::Land>() && ticks < 200) {
        w.step();
        ++ticks;
    }
    EXPECT_FALSE(w.units[hall].lifted);
    EXPECT_EQ((std::pair{w.units[hall].x, w.units[hall].y}), (std::pair{416 * 256, 400 * 256}));
}

}  // namespace
}  // namespace vornakel::sim

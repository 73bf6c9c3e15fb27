/*
 * Drives the simulation's construction rules on a small hand-made data table: worker-built
 * buildings, add-ons and a building morph, with their charges, refusals, cancels and refunds. Each
 * test gets a fresh world, places units directly, then calls a single order handler or command
 * instead of running whole ticks, so the state after each step can be checked exactly. Unit
 * positions and hit points are stored in 1/256 units, while spawn and build coordinates are whole
 * pixels. The tests hold units by index into the unit list; builder, add-on and order links use
 * unit ids, with 0 meaning no builder.
 */
#include <gtest/gtest.h>

#include <string>

#include "fixtures/world_builder.hpp"
#include "sim/world.hpp"

namespace vornakel::sim {
namespace {

using fixtures::GameDataBuilder;
using fixtures::WorldBuilder;

constexpr std::uint16_t SCV = 7;      // veveda worker
constexpr std::uint16_t DRONE = 41;   // vare worker
constexpr std::uint16_t PROBE = 64;   // vedadod worker
constexpr std::uint16_t HALL = 106;
constexpr std::uint16_t SCANNER = 107;  // add-on of 106
constexpr std::uint16_t DEPOT = 109;
constexpr std::uint16_t FACTORY = 113;
constexpr std::uint16_t SHOP = 120;  // add-on of 113
constexpr std::uint16_t HATCHERY = 131;
constexpr std::uint16_t LAIR = 132;  // morphs from 131
constexpr std::uint16_t POOL = 142;  // needs creep
constexpr std::uint16_t PYLON = 156;
constexpr std::uint16_t GATEWAY = 160;

// Fills one building record. The placement size is the footprint that add-on boxes are measured
// from, while the extents describe the body around its centre, whose edges constructing workers
// walk to. The body is symmetric left to right but may reach further down than up, as the depot's
// does with 22 up and 26 down.
void building(UnitType& t, std::uint16_t pw, std::uint16_t ph, std::uint16_t ex, std::uint16_t up,
              std::uint16_t down, std::uint16_t minerals, std::uint16_t gas, std::uint16_t time,
              std::int32_t hp) {
    t.placement_width = pw;
    t.placement_height = ph;
    t.extent_left = t.extent_right = ex;
    t.extent_up = up;
    t.extent_down = down;
    t.mineral_cost = minerals;
    t.gas_cost = gas;
    t.build_time = time;
    // Callers pass whole hit points. The largest here, 1800, becomes 460800, which would not fit
    // in 16 bits.
    t.hit_points = hp * 256;
    t.flags = unit_flags::BUILDING;
}

// Builds the table once and hands the same shared data to every caller. map_costs and the refund
// test read their expected costs from it, so they compare against the records the worlds were
// built with.
SharedGameData construction_data() {
    static const SharedGameData data = [] {
        GameDataBuilder b;
        for (std::uint16_t w : {SCV, DRONE, PROBE}) {
            b.unit(w).extent_left = b.unit(w).extent_right = 11;
            b.unit(w).extent_up = b.unit(w).extent_down = 11;
            b.unit(w).flags = unit_flags::WORKER;
            b.unit(w).hit_points = 40 * 256;
            b.unit(w).flingy = 2;
        }
        b.flingy(2, FlingyType{.top_speed = 1280, .movement_control = 2});
        building(b.unit(HALL), 128, 96, 58, 41, 41, 400, 0, 1800, 1500);
        building(b.unit(SCANNER), 64, 64, 30, 30, 30, 50, 50, 600, 500);
        // Offset from the top left corner of the parent's placement box to that of the add-on's
        // box, not from centre to centre. With a parent 128 px wide, 128 puts the add-on flush
        // against its right side.
        b.unit(SCANNER).addon_x = 128;
        b.unit(SCANNER).addon_y = 32;
        building(b.unit(DEPOT), 64, 64, 38, 22, 26, 100, 0, 600, 500);
        building(b.unit(FACTORY), 128, 96, 56, 40, 40, 200, 100, 1200, 1250);
        building(b.unit(SHOP), 64, 64, 30, 30, 30, 50, 50, 600, 750);
        b.unit(SHOP).addon_x = 128;
        b.unit(SHOP).addon_y = 32;
        building(b.unit(HATCHERY), 128, 96, 49, 32, 32, 300, 0, 1800, 1250);
        building(b.unit(LAIR), 128, 96, 49, 32, 32, 150, 100, 1500, 1800);
        building(b.unit(POOL), 96, 64, 36, 28, 28, 200, 0, 1200, 750);
        building(b.unit(PYLON), 64, 64, 16, 12, 20, 100, 0, 450, 200);
        building(b.unit(GATEWAY), 128, 96, 48, 32, 40, 150, 0, 900, 500);
        return b.build();
    }();
    return data;
}

// Player 0 is veveda, 1 is vare and 2 is vedadod, and each test's workers belong to the matching
// owner. Everyone starts with 1000 minerals and 500 gas and skips the tech requirements, so a
// refusal has some other cause unless a test clears the cheat.
struct Builds : ::testing::Test {
    World w = make();
    // Static so that the member initializer can call it, and so that a test can swap in a second
    // world built under other map rules.
    static World make(map::ScenarioRules rules = {}) {
        WorldBuilder b(construction_data());
        b.size(64, 64).players({Race::Veveda, Race::Vare, Race::Vedadod}).rules(std::move(rules));
        World world = b.build();
        for (Player& p : world.players) {
            p.minerals = 1000;
            p.gas = 500;
            p.cheat_no_requirements = true;
        }
        return world;
    }
    // Returns the index in the unit list, not the id. Indices stay usable after later spawns and
    // deaths, because a dead unit keeps its place in the list; a reference into the list may
    // dangle once another unit is added.
    std::size_t add(std::uint8_t owner, std::uint16_t type, std::int32_t x, std::int32_t y) {
        auto i = w.spawn(owner, type, x, y);
        EXPECT_TRUE(i);
        return *i;
    }
    std::uint32_t id(std::size_t i) const { return w.units[i].id; }
    // Gives the order and runs exactly one step of its handler. A worker already at the spot
    // therefore builds or is refused within this call, while a distant one only starts walking.
    void build(std::size_t worker, std::uint16_t type, std::int32_t x, std::int32_t y) {
        w.units[worker].order = Order::Build{type, Point{x, y}};
        w.order_build(worker, type, x, y);
    }
};

// Refusals that depend on the type or the site must come before any walking. The spot is hundreds
// of pixels from each worker, so an order that was accepted would remain a Build order after one
// step, as the later cases show.
TEST_F(Builds, NeverBuiltTypesAndMissingPowerOrCreepEndAtOnce) {
    const std::size_t scv = add(0, SCV, 1000, 1000);
    const std::size_t drone = add(1, DRONE, 1000, 1100);
    const std::size_t probe = add(2, PROBE, 1000, 1200);
    const std::size_t count = w.units.size();
    const struct {
        const char* name;
        std::size_t worker;
        std::uint16_t type;
    } refused[] = {
        {"lair", drone, 132}, {"machine shop", scv, SHOP}, {"gateway without power", probe, GATEWAY},
        {"pool without creep", drone, POOL},
    };
    for (const auto& c : refused) {
        const std::int32_t x = w.units[c.worker].x;
        build(c.worker, c.type, 1500, 1500);
        EXPECT_TRUE(w.units[c.worker].order.is<Order::Idle>()) << c.name;
        EXPECT_EQ(w.units[c.worker].x, x) << c.name;  // it never walked
    }
    EXPECT_EQ(w.units.size(), count);
    EXPECT_EQ(w.players[1].minerals, 1000);
    // A hatchery needs no creep and a pylon no power: both walk.
    build(drone, HATCHERY, 1500, 1500);
    EXPECT_TRUE(w.units[drone].order.is<Order::Build>());
    build(probe, PYLON, 1500, 1500);
    EXPECT_TRUE(w.units[probe].order.is<Order::Build>());
    // With an own pylon near the spot the gateway walks too.
    add(2, PYLON, 1500 + 128, 1500);
    // A spawned pylon counts as completed, so it gives power at once. At 128 px to the side, its
    // 64 px footprint stays clear of the gateway's, whose half width is 64 px.
    build(probe, GATEWAY, 1500, 1500);
    EXPECT_TRUE(w.units[probe].order.is<Order::Build>());
}

TEST_F(Builds, VevedaWorkerBuildsAt64PixelsAndStays) {
    const std::size_t scv = add(0, SCV, 800 + 65, 800);
    build(scv, DEPOT, 800, 800);
    EXPECT_TRUE(w.units[scv].order.is<Order::Build>());  // 65 px: still walking
    EXPECT_LT(w.units[scv].x, (800 + 65) * 256);
    // Minerals are taken when the building is placed, not when the worker sets out.
    EXPECT_EQ(w.players[0].minerals, 1000);

    // Exactly 64 px is already close enough, so the limit is inclusive. The worker is moved by
    // hand because its walking speed would not land it on this distance.
    w.units[scv].x = (800 + 64) * 256;
    const std::size_t before = w.units.size();
    build(scv, DEPOT, 800, 800);
    ASSERT_EQ(w.units.size(), before + 1);
    const SimUnit& d = w.units.back();
    EXPECT_EQ(d.unit_type, DEPOT);
    EXPECT_EQ((std::pair{d.x, d.y}), (std::pair{800 * 256, 800 * 256}));
    EXPECT_FALSE(d.completed);
    // A new building starts with a tenth of its hit points: 500 / 10 = 50.
    EXPECT_EQ(d.hp, 50 * 256);
    EXPECT_EQ(d.work_timer, 600);
    EXPECT_EQ(d.work_time_total, 600);
    EXPECT_EQ(d.builder, id(scv));
    EXPECT_EQ(w.players[0].minerals, 900);
    EXPECT_EQ(w.players[0].minerals_spent, 100);
    ASSERT_TRUE(w.units[scv].order.is<Order::Construct>());
    EXPECT_EQ(w.units[scv].order.get<Order::Construct>()->building, d.id);
    EXPECT_EQ(w.units[scv].retail_order, 33);
}

// Both workers stand on the spot, so one step places the building. The drone is consumed but stays
// in the list as a dead unit; the probe survives and is free at once. Neither building records a
// builder, unlike a veveda one.
TEST_F(Builds, OtherRacesLeaveOrAreUsedUp) {
    const std::size_t drone = add(1, DRONE, 600, 600);
    build(drone, HATCHERY, 600, 600);
    EXPECT_FALSE(w.units[drone].alive);
    const SimUnit& hatch = w.units.back();
    EXPECT_EQ(hatch.unit_type, HATCHERY);
    EXPECT_EQ(hatch.builder, 0u);
    EXPECT_EQ(w.players[1].minerals, 700);

    const std::size_t probe = add(2, PROBE, 1200, 1200);
    build(probe, PYLON, 1200, 1200);
    EXPECT_TRUE(w.units[probe].alive);
    EXPECT_TRUE(w.units[probe].order.is<Order::Idle>());
    EXPECT_EQ(w.units.back().unit_type, PYLON);
    EXPECT_EQ(w.units.back().builder, 0u);
}

TEST_F(Builds, NothingIsChargedWhenTheSiteFillsOrMoneyIsShort) {
    const std::size_t scv = add(0, SCV, 800, 800);
    // The pylon's body begins at 820 - 12 = 808, above the depot's lower edge at 800 + 26 = 826,
    // so the two would overlap.
    add(1, PYLON, 800, 800 + 20);  // arrived in the meantime
    const std::size_t before = w.units.size();
    build(scv, DEPOT, 800, 800);
    EXPECT_TRUE(w.units[scv].order.is<Order::Idle>());
    EXPECT_EQ(w.units.size(), before);
    EXPECT_EQ(w.players[0].minerals, 1000);

    // One short of the depot's 100 minerals. The next line moves the worker to a free site, so
    // that money is the only thing left to refuse it.
    w.players[0].minerals = 99;
    w.units[scv].x = 1200 * 256;
    build(scv, DEPOT, 1200, 800);
    EXPECT_TRUE(w.units[scv].order.is<Order::Idle>());
    EXPECT_EQ(w.units.size(), before);
    EXPECT_EQ(w.players[0].minerals, 99);
    // Requirements count too.
    w.players[0].minerals = 1000;
    w.players[0].cheat_no_requirements = false;
    // The 1000 minerals and 500 gas cover the factory's 200 and 100, which leaves the missing
    // requirement as the reason for the refusal.
    build(scv, FACTORY, 1200, 800);  // no barracks
    EXPECT_TRUE(w.units[scv].order.is<Order::Idle>());
    EXPECT_EQ(w.units.size(), before);
}

TEST_F(Builds, ConstructOrderStandsAtAnEdgeSpotAndHoldsTheProgress) {
    const std::size_t scv = add(0, SCV, 500, 500);
    // The edge spot is derived from the worker's id and the tick, so the expected numbers below
    // hold only if this worker is the first unit spawned.
    ASSERT_EQ(id(scv), 1u);
    build(scv, DEPOT, 500, 500);
    const std::size_t depot = w.units.size() - 1;
    // Tick 0, worker 1: D = 40503, left side, (13501 mod 52) - 26 = 7 down.
    for (int i = 0; i < 40 && w.units[scv].x != (500 - 38) * 256; ++i) {
        // The worker begins at the depot's centre and has to walk out to its left edge, 38 px
        // away. The loop is capped at 40 steps so that a worker that never arrives fails the
        // checks below instead of hanging the test.
        w.order_construct(scv, id(depot));
    }
    w.order_construct(scv, id(depot));
    // The tolerance is 1536 / 256 = 6 px on each axis. The 7 px offset comes from 40503 / 3 =
    // 13501, whose remainder by 52 is 33, less 26; 52 is twice the depot's lower extent, so the
    // offset stays within -26 to 25.
    EXPECT_LE(std::abs(w.units[scv].x - (500 - 38) * 256), 1536);
    EXPECT_LE(std::abs(w.units[scv].y - (500 + 7) * 256), 1536);
    EXPECT_TRUE(w.units[scv].waypoints.empty());
    EXPECT_EQ(w.units[depot].builder, id(scv));

    // Progress runs while the worker constructs, hit points rising by (500 - 50) / 600 points.
    const std::int32_t hp = w.units[depot].hp;
    w.progress_unit(depot);
    EXPECT_EQ(w.units[depot].work_timer, 599);
    // In stored units the gain is (128000 - 12800) / 600 = 192 per step, or 0.75 points. It
    // divides evenly, so 600 steps add exactly the missing 115200.
    EXPECT_EQ(w.units[depot].hp, hp + (500 * 256 - 50 * 256) / 600);
    // Sent elsewhere, the worker leaves it half-built.
    w.units[scv].order = Order::Stop{};
    // Progress depends on the worker's current order. Having once been recorded as the builder is
    // not enough to keep the timer running.
    w.progress_unit(depot);
    EXPECT_EQ(w.units[depot].work_timer, 599);
    // Another veveda worker takes over from within 96 px.
    const std::size_t other = add(0, SCV, 500 + 95, 500);
    w.units[other].order = Order::Construct{id(depot)};
    w.order_construct(other, id(depot));
    EXPECT_EQ(w.units[depot].builder, id(other));
    // Finished: the builder is let go.
    w.units[depot].completed = true;
    // The finished state is noticed by the constructing worker's own handler, which clears the
    // builder link and ends the order, so one more step is needed after completion.
    w.order_construct(other, id(depot));
    EXPECT_EQ(w.units[depot].builder, 0u);
    EXPECT_TRUE(w.units[other].order.is<Order::Idle>());
}

TEST_F(Builds, FarConstructorWalksToTheSpotOfTheTick) {
    const std::size_t depot = add(0, DEPOT, 700, 700);
    // Spawned buildings are complete, so the flag is cleared by hand to leave something to
    // construct.
    w.units[depot].completed = false;
    const std::size_t scv = add(0, SCV, 700 + 200, 700);
    ASSERT_EQ(id(scv), 2u);
    w.tick = 48;  // slot 1: D = 570911, bottom side, (190303 mod 76) - 38 = 37 right
    w.units[scv].order = Order::Construct{id(depot)};
    w.order_construct(scv, id(depot));
    // The worker is 200 px away. It takes over the site only once it is near, so until then the
    // building has no builder and makes no progress through it.
    EXPECT_EQ(w.units[depot].builder, 0u);  // beyond 96 px
    // 190303 mod 76 is 75, less 38 gives 37 px to the right; 76 is twice the depot's half width.
    // The vertical part is the lower extent, 26.
    EXPECT_EQ(w.units[scv].path_goal, (Point{(700 + 37) * 256, (700 + 26) * 256}));
}

TEST_F(Builds, CancellingRefundsThreeQuarters) {
    const std::size_t drone = add(1, DRONE, 600, 600);
    build(drone, HATCHERY, 600, 600);
    const std::size_t hatch = w.units.size() - 1;
    ASSERT_EQ(w.players[1].minerals, 700);
    // Recording starts only now, so the build above is not logged and the cancel must be the
    // single entry.
    w.act_log.emplace();
    ASSERT_TRUE(w.cancel_construction(id(hatch)));
    EXPECT_EQ(w.players[1].minerals, 700 + 225);
    // The spent total is gross: a refund raises the minerals but does not lower what was spent.
    EXPECT_EQ(w.players[1].minerals_spent, 300);
    EXPECT_FALSE(w.units[hatch].alive);
    EXPECT_TRUE(w.units[hatch].order.is<Order::Die>());
    // The drone used up by the build is not revived. A new one is appended to the list at the
    // building's centre.
    const SimUnit& back = w.units.back();
    EXPECT_EQ(back.unit_type, DRONE);
    EXPECT_EQ(back.owner, 1);
    EXPECT_EQ((std::pair{back.x, back.y}), (std::pair{600 * 256, 600 * 256}));
    ASSERT_EQ(w.act_log->size(), 1u);
    EXPECT_EQ(w.act_log->back().act, RecAct{RecAct::CancelBuild{id(hatch)}});
    // The cancelled building is still in the list, so its id is known and the answer is
    // Unsupported; an id that was never given out yields BadUnit. Neither failure is logged.
    EXPECT_EQ(w.cancel_construction(id(hatch)).error(), SimError::Unsupported);
    EXPECT_EQ(w.cancel_construction(9999).error(), SimError::BadUnit);
    EXPECT_EQ(w.act_log->size(), 1u);

    // A veveda building: its constructor goes idle; a completed one cannot be cancelled.
    const std::size_t scv = add(0, SCV, 1000, 1000);
    build(scv, DEPOT, 1000, 1000);
    const std::size_t depot = w.units.size() - 1;
    ASSERT_TRUE(w.cancel_construction_unrecorded(id(depot)));
    EXPECT_TRUE(w.units[scv].order.is<Order::Idle>());
    EXPECT_EQ(w.units[scv].retail_order, 0);
    // 1000 less 100 for the depot, plus three quarters of it back: 975.
    EXPECT_EQ(w.players[0].minerals, 900 + 75);
    const std::size_t done = add(0, DEPOT, 1400, 1400);
    EXPECT_EQ(w.cancel_construction_unrecorded(id(done)).error(), SimError::Unsupported);
    EXPECT_EQ(w.cancel_construction_unrecorded(id(scv)).error(), SimError::Unsupported);
}

TEST_F(Builds, AddonsBesideTheirParent) {
    const std::size_t hall = add(0, HALL, 400, 400);
    // The parent's centre less half its placement size gives its top left corner (336, 352).
    // Adding the offset (128, 32) gives (464, 384), and the add-on's own placement size follows.
    EXPECT_EQ(w.addon_box(hall, SCANNER), (World::AddonBox{400 - 64 + 128, 400 - 48 + 32, 64, 64}));
    w.act_log.emplace();
    ASSERT_TRUE(w.build_addon(id(hall), SCANNER));
    const SimUnit& a = w.units.back();
    EXPECT_EQ(a.unit_type, SCANNER);
    // Units are stored by their centre, so half of the 64 px box is added to its corner: (496,
    // 416).
    EXPECT_EQ((std::pair{a.x, a.y}), (std::pair{(464 + 32) * 256, (384 + 32) * 256}));
    EXPECT_FALSE(a.completed);
    EXPECT_TRUE(a.addon_attached);
    EXPECT_EQ(a.hp, 50 * 256);
    EXPECT_EQ(a.work_timer, 600);
    EXPECT_EQ(w.units[hall].addon, a.id);
    EXPECT_EQ(w.players[0].minerals, 950);
    EXPECT_EQ(w.players[0].gas, 450);
    EXPECT_EQ(w.players[0].gas_spent, 50);
    ASSERT_EQ(w.act_log->size(), 1u);
    EXPECT_EQ(w.act_log->back().act, RecAct{(RecAct::Addon{id(hall), SCANNER})});

    EXPECT_EQ(w.build_addon(id(hall), SCANNER).error(), SimError::ProducerBusy);
    // The hall already has an add-on here, yet the answer is InvalidTarget and not ProducerBusy:
    // whether the type fits the parent is checked before whether the parent is free.
    EXPECT_EQ(w.build_addon(id(hall), SHOP).error(), SimError::InvalidTarget);
    EXPECT_EQ(w.build_addon(id(hall), DEPOT).error(), SimError::InvalidTarget);
    EXPECT_EQ(w.build_addon(9999, SCANNER).error(), SimError::BadUnit);
    const std::size_t building = add(0, HALL, 400, 1000);
    w.units[building].completed = false;
    // An unfinished or lifted parent is refused with this error even though the cheat waives the
    // tech requirements.
    EXPECT_EQ(w.build_addon(id(building), SCANNER).error(), SimError::MissingRequirements);
    w.units[building].completed = true;
    w.units[building].lifted = true;
    EXPECT_EQ(w.build_addon(id(building), SCANNER).error(), SimError::MissingRequirements);

    // Off the map's right edge, or over an unbuildable cell: refused, nothing charged.
    const std::size_t edge = add(0, HALL, 2048 - 64, 1400);
    // The hall declared just above has its centre 64 px from the right edge, so its add-on box
    // would begin at x = 2048, the first pixel past the map.
    const std::size_t rough = add(0, HALL, 400, 1600);
    const World::AddonBox r = w.addon_box(rough, SCANNER);
    // Cells are 8 px wide. The box starts at (464, 1584), so this clears row 1624 / 8 = 203 and
    // column 524 / 8 = 65, the last column the box covers. A single bad cell at its rim must be
    // enough to refuse.
    w.terrain.buildable.at(static_cast<std::size_t>((r.top + 40) / 8) * w.terrain.cell_width +
                           static_cast<std::size_t>((r.left + 60) / 8)) = 0;
    // A copy of the whole player, so that the comparison further down catches a change to any
    // field, not just to the money.
    const Player before = w.players[0];
    EXPECT_EQ(w.build_addon(id(edge), SCANNER).error(), SimError::InvalidTarget);
    EXPECT_EQ(w.build_addon(id(rough), SCANNER).error(), SimError::InvalidTarget);
    w.players[0].minerals = 49;
    // The hall is still lifted and the minerals are short as well. The parent's state is reported
    // first; the shortage shows only after it has landed.
    EXPECT_EQ(w.build_addon(id(building), SCANNER).error(), SimError::MissingRequirements);
    w.units[building].lifted = false;
    EXPECT_EQ(w.build_addon(id(building), SCANNER).error(), SimError::NotEnoughMinerals);
    w.players[0].minerals = before.minerals;
    w.players[0].gas = 49;
    EXPECT_EQ(w.build_addon(id(building), SCANNER).error(), SimError::NotEnoughGas);
    w.players[0].gas = before.gas;
    EXPECT_EQ(w.players[0], before);
    EXPECT_EQ(w.act_log->size(), 1u);
    // Without the cheat the tech tree's requirements hold.
    w.players[0].cheat_no_requirements = false;
    // Same hall and same money as would now succeed; only the cheat flag differs.
    EXPECT_EQ(w.build_addon(id(building), SCANNER).error(), SimError::MissingRequirements);
}

TEST_F(Builds, CancellingAnAddonFreesTheParent) {
    const std::size_t factory = add(0, FACTORY, 600, 600);
    ASSERT_TRUE(w.build_addon(id(factory), SHOP));
    const std::size_t shop = w.units.size() - 1;
    ASSERT_EQ(w.players[0].minerals, 950);
    w.act_log.emplace();
    EXPECT_EQ(w.cancel_addon(9999).error(), SimError::BadUnit);
    ASSERT_TRUE(w.cancel_addon(id(factory)));
    // Three quarters of 50 is 37.5, and the fraction is dropped.
    EXPECT_EQ(w.players[0].minerals, 950 + 37);
    EXPECT_EQ(w.players[0].gas, 450 + 37);
    EXPECT_FALSE(w.units[shop].alive);
    EXPECT_EQ(w.units[factory].addon, std::nullopt);
    EXPECT_EQ(w.act_log->back().act, RecAct{RecAct::CancelAddon{id(factory)}});
    EXPECT_EQ(w.cancel_addon(id(factory)).error(), SimError::InvalidTarget);

    // The cancelled shop is still in the list as a dead unit, but it neither blocks the site nor
    // keeps the parent busy.
    ASSERT_TRUE(w.build_addon(id(factory), SHOP));
    w.units.back().completed = true;
    EXPECT_EQ(w.cancel_addon_unrecorded(id(factory)).error(), SimError::Unsupported);
    EXPECT_TRUE(w.units[factory].addon.has_value());
}

// A map whose settings change only the costs of one type; every other type keeps its table values.
map::ScenarioRules map_costs(std::uint16_t type, std::int32_t minerals, std::int32_t gas) {
    const UnitType& t = construction_data()->units[type];
    map::ScenarioRules rules;
    map::UnitSettings& s = rules.unit_settings.emplace();
    s.use_defaults.fill(1);
    s.use_defaults[type] = 0;
    // Once a type stops using its defaults, its hit points and build time are supplied here too.
    // Copying them from the table leaves the costs as the only difference.
    s.hit_points[type] = static_cast<std::uint32_t>(t.hit_points);
    s.build_time[type] = t.build_time;
    s.mineral_cost[type] = static_cast<std::uint16_t>(minerals);
    s.gas_cost[type] = static_cast<std::uint16_t>(gas);
    return rules;
}

// Runs each way of undoing a build at three map costs. The refund has to follow what was really
// charged: a free 0/0 shop refunded at the table's 50 would hand the player 37 for nothing.
TEST_F(Builds, RefundsNeverExceedWhatWasCharged) {
    enum class Undo { AddonCancel, LiftOff, BuildingCancel, MorphCancel };
    const struct {
        const char* name;
        Undo undo;
        std::uint16_t type;
        bool charged_at_map_cost;  // a worker's building pays the table's cost
    } undos[] = {
        {"add-on cancel", Undo::AddonCancel, SHOP, true},
        {"lift-off with an unfinished add-on", Undo::LiftOff, SHOP, true},
        {"building cancel", Undo::BuildingCancel, FACTORY, false},
        {"morph cancel", Undo::MorphCancel, LAIR, true},
    };
    for (const auto& u : undos) {
        const UnitType& table = construction_data()->units[u.type];
        for (const std::int32_t delta : {-50, 0, 50}) {  // map cost below, equal to, above the table's
            // The lowest cost reached is the shop's 50 - 50 = 0, so the narrowing casts in
            // map_costs never see a negative number.
            const std::int32_t map_minerals = table.mineral_cost + delta;
            const std::int32_t map_gas = table.gas_cost + delta;
            SCOPED_TRACE(std::string(u.name) + ", map cost " + std::to_string(map_minerals) + "/" +
                         std::to_string(map_gas));
            // Replaces the whole world, so indices from the previous round are meaningless;
            // subject and worker start afresh each time.
            w = make(map_costs(u.type, map_minerals, map_gas));
            std::size_t subject = 0;
            std::size_t worker = 0;
            switch (u.undo) {
                case Undo::AddonCancel:
                case Undo::LiftOff: subject = add(0, FACTORY, 600, 600); break;
                case Undo::BuildingCancel: worker = add(0, SCV, 1024, 1008); break;
                case Undo::MorphCancel: subject = add(1, HATCHERY, 600, 600); break;
            }
            const std::uint8_t owner = u.undo == Undo::MorphCancel ? 1 : 0;
            // Copied, not referenced, because the build and the undo both change the player in
            // place.
            const Player before = w.players[owner];
            switch (u.undo) {
                case Undo::AddonCancel:
                case Undo::LiftOff: ASSERT_TRUE(w.build_addon(id(subject), SHOP)); break;
                case Undo::BuildingCancel:
                    build(worker, FACTORY, 1024, 1008);  // on the tile grid
                    // The build helper reports nothing, so a refused order would show up only
                    // here, before its result is taken as the subject.
                    ASSERT_EQ(w.units.back().unit_type, FACTORY);
                    subject = w.units.size() - 1;
                    break;
                case Undo::MorphCancel: ASSERT_TRUE(w.morph_building(id(subject), LAIR)); break;
            }
            // The charge is measured from the player's money, so the refund checks below rest on
            // what was actually taken.
            const std::int32_t charged_minerals = before.minerals - w.players[owner].minerals;
            const std::int32_t charged_gas = before.gas - w.players[owner].gas;
            EXPECT_EQ(charged_minerals, u.charged_at_map_cost ? map_minerals : table.mineral_cost);
            EXPECT_EQ(charged_gas, u.charged_at_map_cost ? map_gas : table.gas_cost);
            switch (u.undo) {
                case Undo::AddonCancel: ASSERT_TRUE(w.cancel_addon(id(subject))); break;
                // Nothing cancels the add-on explicitly: lifting the parent while it is unfinished
                // must itself pay the refund.
                case Undo::LiftOff: ASSERT_TRUE(w.lift_building(id(subject))); break;
                case Undo::BuildingCancel: ASSERT_TRUE(w.cancel_construction(id(subject))); break;
                case Undo::MorphCancel: ASSERT_TRUE(w.cancel_morph(id(subject))); break;
            }
            const Player& after = w.players[owner];
            EXPECT_LE(after.minerals, before.minerals);
            EXPECT_LE(after.gas, before.gas);
            // Multiplying before dividing matters for the rounding: 3 * 50 / 4 is 37, while 3 *
            // (50 / 4) would be 36. The exact match also catches a refund that is too small, which
            // the upper bounds above let through.
            EXPECT_EQ(after.minerals, before.minerals - charged_minerals + 3 * charged_minerals / 4);
            EXPECT_EQ(after.gas, before.gas - charged_gas + 3 * charged_gas / 4);
            EXPECT_EQ(after.minerals_spent, before.minerals_spent + charged_minerals);
        }
    }
}

}  // namespace
}  // namespace vornakel::sim

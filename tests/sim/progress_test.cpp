/*
 * Places units in a small world, sets their timers, orders and queues directly, advances them and
 * compares the resulting state with hand-computed numbers. Most tests make one progress_unit call
 * per check, which isolates a single unit's tick; the pylon ordering test uses step() because the
 * order in which units are processed is what matters there. The same work_timer field counts down
 * construction, training, research and upgrades, so the tests separate these by the completed flag
 * and the current order. Hit points, shields, energy and positions are compared in 1/256 units.
 * The power field is also checked on its own as a pure function of an offset.
 */
#include <gtest/gtest.h>

#include "sim/world.hpp"
#include "step_data.hpp"

namespace vornakel::sim {
namespace {

using namespace step_test;

// A building under construction with this builder id and build timer.
std::size_t site(World& w, std::uint16_t type, std::int32_t timer, std::int32_t total,
                 std::uint32_t builder) {
    const auto b = add(w, 0, type, 1000, 1000);
    SimUnit& u = w.units[b];
    u.completed = false;
    // Raw 1/256 units, so this is less than one hit point. The low start makes a per-tick gain
    // (100 to 292) easy to tell from the fill at completion (500 * 256 = 128000).
    u.hp = 100;
    u.shields = 0;
    u.work_timer = timer;
    u.work_time_total = total;
    // An id, not an index into units. Zero means no builder, in which case the timer runs down by
    // itself and no hit points are gained.
    u.builder = builder;
    return b;
}

// Each row is one tick. A named builder must hold a Construct order for this site, or both timer
// and hit points stand still. Integer division makes the gain for 128000 ticks 115200 / 128000 =
// 0, which is raised to 1. Fast build takes 20 off the timer: 15 becomes -5 and completes without
// being clamped to 0, while 21 becomes 1 and does not. Completion needs the timer to cross from
// positive to zero or below, so a timer already at 0 changes nothing.
TEST(Construction, BuilderGateHitPointGainAndFastBuild) {
    // Gain for a 500-point building over 600 ticks: (128000 - 12800) / 600 = 192.
    struct Case {
        const char* name;
        bool with_builder;
        bool builder_constructs;
        bool fast;
        std::int32_t timer;
        std::int32_t total;
        std::int32_t want_timer;
        std::int32_t want_hp;
        bool completes;
    } cases[] = {
        {"builder on the job", true, true, false, 600, 600, 599, 100 + 192, false},
        {"builder doing something else", true, false, false, 600, 600, 600, 100, false},
        {"no builder: timer only", false, false, false, 600, 600, 599, 100, false},
        {"gain below 2 becomes 1", true, true, false, 600, 128000, 599, 101, false},
        {"fast build: 15 completes at once", false, false, true, 15, 600, -5, 500 * 256, true},
        {"fast build: 21 leaves 1", false, false, true, 21, 600, 1, 100, false},
        {"last tick completes", false, false, false, 1, 600, 0, 500 * 256, true},
        {"timer already 0 never completes", false, false, false, 0, 600, 0, 100, false},
    };
    for (const auto& c : cases) {
        World w = step_world();
        const auto worker = add(w, 0, WORKER, 900, 900);
        const auto b = site(w, PYLON, c.timer, c.total, c.with_builder ? w.units[worker].id : 0);
        // Set after the site is added because the order refers to the site's id.
        if (c.builder_constructs) w.units[worker].order = Order::Construct{w.units[b].id};
        w.players[0].cheat_fast_build = c.fast;
        w.progress_unit(b);
        EXPECT_EQ(w.units[b].work_timer, c.want_timer) << c.name;
        EXPECT_EQ(w.units[b].hp, c.want_hp) << c.name;
        EXPECT_EQ(w.units[b].completed, c.completes) << c.name;
    }
}

// Every site here has timer 1 and no builder, so a single call reaches completion and its side
// effects.
TEST(Construction, CompletionMorphsShieldsCreepAndGeysers) {
    World w = step_world();
    const auto g = site(w, GATEWAY, 1, 600, 0);
    w.progress_unit(g);
    EXPECT_TRUE(w.units[g].completed);
    EXPECT_EQ(w.units[g].shields, 500 * 256);

    const auto egg = site(w, MARINE, 1, 600, 0);
    // Completion replaces the unit type with the morph target and clears the target, leaving hit
    // points of 80 * 256 = 20480.
    w.units[egg].morph_target = HYDRA;
    w.progress_unit(egg);
    EXPECT_EQ(w.units[egg].unit_type, HYDRA);
    EXPECT_FALSE(w.units[egg].morph_target);
    EXPECT_EQ(w.units[egg].hp, 80 * 256);

    const auto colony = site(w, 143, 1, 600, 0);
    // Cleared after the site is added, so a true value afterwards can come only from the
    // completion itself.
    w.creep_dirty = false;
    w.progress_unit(colony);
    EXPECT_TRUE(w.creep_dirty);

    struct Case {
        const char* name;
        std::int32_t geyser_dx;
        std::int32_t geyser_amount;
        std::int32_t want_amount;
        bool taken;
    } cases[] = {
        {"geyser below", 0, 4000, 4000, true},
        {"63 pixels away", 63, 4000, 4000, true},
        {"64 pixels away", 64, 4000, 77, false},
        {"empty geyser gives 5000", 0, 0, 5000, true},
    };
    // The reach is exclusive: a horizontal offset of 63 takes the geyser and 64 does not. A taken
    // geyser hands over its amount, ends at 0 and is no longer alive; an empty one still yields
    // 5000.
    for (const auto& c : cases) {
        World r = step_world();
        const auto dead = add(r, 2, GEYSER, 1000, 1000);
        r.units[dead].alive = false;  // a dead geyser in front never counts
        const auto geyser = add(r, 2, GEYSER, 1000 + c.geyser_dx, 1000);
        r.units[geyser].resource_amount = c.geyser_amount;
        const auto ref = site(r, REFINERY, 1, 600, 0);
        // A marker value: finding 77 afterwards shows that completion left the refinery's own
        // amount alone.
        r.units[ref].resource_amount = 77;
        r.progress_unit(ref);
        EXPECT_EQ(r.units[ref].resource_amount, c.want_amount) << c.name;
        EXPECT_EQ(r.units[geyser].alive, !c.taken) << c.name;
        EXPECT_EQ(r.units[geyser].resource_amount, c.taken ? 0 : c.geyser_amount) << c.name;
        EXPECT_EQ(r.units[ref].production_queue.size(), 0u) << c.name;
    }
}

TEST(Construction, CompletionStartsQueuedProductionInTheSameTick) {
    World w = step_world();
    const auto b = site(w, HALL, 1, 600, 0);
    // Queued while the building is still unfinished; the call that completes it must go on to
    // start this item rather than wait for the next tick.
    w.units[b].production_queue.push_back(Order::Train{MARINE});
    w.progress_unit(b);
    EXPECT_TRUE(w.units[b].completed);
    EXPECT_EQ(w.units[b].order, Order(Order::Train{MARINE}));
    EXPECT_EQ(w.units[b].work_timer, 23);  // started at 24, one step taken
}

TEST(Production, PsiFieldShape) {
    // Offsets are pixels from the pylon. The pairs sit on either side of each edge: vertically
    // -191 to 159 and horizontally -287 to 255 are the outermost powered values, and the corners
    // are cut away. For example, (200, 100) is dark while (200, 60) is powered, because the lower
    // row is narrower.
    struct Case {
        std::int32_t dx, dy;
        bool powered;
    } cases[] = {
        {0, 159, true},  // bottom row ".....######.....": columns -3 to 2 are powered
        {-160, 159, false},
        {-100, 159, true}, {-100, 160, false}, {-100, -191, true}, {-100, -192, false},
        {-287, 0, true},   {-288, 0, false},  {255, 0, true},     {256, 0, false},
        {-287, -100, false}, {-287, 80, false}, {200, 100, false}, {200, 60, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(psi_field_covers(c.dx, c.dy), c.powered) << c.dx << "," << c.dy;
    }
}

// Every offset from a pylon, against the field drawn as 32-pixel cells; cells are counted with
// division toward zero, so the centre row and column span 63 pixels.
TEST(Production, PsiFieldMatchesItsDrawingEverywhere) {
    const char* const rows[] = {
        ".....######.....", "..############..", ".##############.", "################",
        "################", "################", "################", ".##############.",
        "..############..", ".....######.....",
    };
    // The sweep runs past the field on all four sides, so offsets outside the drawing are checked
    // too.
    for (std::int32_t dy = -260; dy <= 230; ++dy) {
        for (std::int32_t dx = -330; dx <= 300; ++dx) {
            // The pylon's own cell is row 5, column 8. For dy = -191 and dx = -100 the quotients
            // are -5 and -3, giving row 0, column 5, the first '#' of the top row.
            const std::int32_t row = dy / 32 + 5, col = dx / 32 + 8;
            // These bounds must be tested before the lookup: dy = -192 would give row -1 and dx =
            // 256 column 16. The && below skips the array read for such offsets.
            const bool inside = dy > -192 && dy < 160 && dx > -288 && dx < 256;
            const bool want = inside && rows[row][col] == '#';
            ASSERT_EQ(psi_field_covers(dx, dy), want) << dx << "," << dy;
        }
    }
}

// The gateway lies 100 pixels left of its owner's pylon, where 159 down is the last powered
// offset. Without power the item stays queued and the order stays Idle, so nothing is lost by
// waiting.
TEST(Production, UnpoweredBuildingsWait) {
    for (std::int32_t dy : {159, 160}) {
        World w = step_world();
        add(w, 0, PYLON, 1000, 1000);
        // Level with the gateway and 100 pixels to its right, so it would power the dy = 160 case
        // if ownership were ignored.
        const auto other_owner_pylon = add(w, 1, PYLON, 1000, 1000 + dy);
        (void)other_owner_pylon;
        const auto g = add(w, 0, GATEWAY, 900, 1000 + dy);
        w.units[g].production_queue.push_back(Order::Train{MARINE});
        w.progress_unit(g);
        const bool powered = dy == 159;
        EXPECT_EQ(w.units[g].order, powered ? Order(Order::Train{MARINE}) : Order(Order::Idle{})) << dy;
        EXPECT_EQ(w.units[g].production_queue.size(), powered ? 0u : 1u) << dy;
    }
}

// Units are progressed in list order. A pylon listed first completes before the gateway looks for
// power, so the item starts in step one; listed second, it completes too late and the gateway
// starts in step two.
TEST(Production, APylonCompletedEarlierInTheLoopPowersInTheSameStep) {
    for (bool pylon_first : {true, false}) {
        World w = step_world();
        std::size_t pylon = 0;
        if (pylon_first) pylon = add(w, 0, PYLON, 1000, 1000);
        const auto gate = add(w, 0, GATEWAY, 1100, 1000);
        if (!pylon_first) pylon = add(w, 0, PYLON, 1000, 1000);
        w.units[pylon].completed = false;
        w.units[pylon].work_timer = 1;
        w.units[gate].production_queue.push_back(Order::Train{MARINE});
        w.step();
        EXPECT_TRUE(w.units[pylon].completed) << pylon_first;
        EXPECT_EQ(w.units[gate].production_queue.empty(), pylon_first) << pylon_first;
        w.step();
        EXPECT_TRUE(w.units[gate].production_queue.empty()) << pylon_first;
        // Outside the step the same test scans the whole list.
        w.units[gate].order = Order::Idle{};
        // A direct call must find the pylon even when it comes after the gateway in the list.
        w.units[gate].production_queue.push_back(Order::Train{MARINE});
        w.progress_unit(gate);
        EXPECT_TRUE(w.units[gate].production_queue.empty()) << pylon_first;
    }
}

TEST(Production, TrainingSpawnsBesideTheProducerWithRallyAndEnergy) {
    World w = step_world();
    const auto hall = add(w, 0, HALL, 1000, 2000);
    // The x sum comes to 262244, and 262244 / 256 is cut down to 1024.
    w.units[hall].x += 100;  // 1/256 px that the spawn position keeps
    w.units[hall].order = Order::Train{GHOST};
    w.units[hall].work_timer = 1;
    w.units[hall].rally = Point{40, 50};
    w.units[hall].production_queue.push_back(Order::Train{MARINE});
    const std::size_t before = w.units.size();
    w.progress_unit(hall);
    ASSERT_EQ(w.units.size(), before + 1);
    const SimUnit& n = w.units.back();
    EXPECT_EQ(n.unit_type, GHOST);
    EXPECT_EQ(n.owner, 0);
    // (1000 * 256 + 100 + 32 * 128 + 2048) / 256 = 1024, (2000 * 256 + 32 * 128 + 2048) / 256 = 2024.
    EXPECT_EQ(fixed_to_px(n.x), 1024);
    EXPECT_EQ(fixed_to_px(n.y), 2024);
    // A trained unit starts with a quarter of the 51200 maximum, which is 12800, or 50 whole
    // points.
    EXPECT_EQ(n.energy_fixed(), 51200 / 4);
    EXPECT_EQ(n.order, Order(Order::Move{Point{40, 50}}));
    EXPECT_EQ(w.units[hall].order, Order(Order::Train{MARINE}));
    // Still the full 24: an item started because the previous one finished takes no step in that
    // tick, unlike one started from idle, which reads 23 after the call.
    EXPECT_EQ(w.units[hall].work_timer, 24);

    // A producer whose item takes no time completes it in the same tick.
    World z = step_world();
    const auto h = add(z, 0, HALL, 1000, 1000);
    z.units[h].production_queue.push_back(Order::Train{HYDRA});  // build time 0
    z.progress_unit(h);
    EXPECT_EQ(z.units.back().unit_type, HYDRA);
    EXPECT_EQ(z.units[h].order, Order(Order::Idle{}));
    EXPECT_EQ(z.units.back().order, Order(Order::Idle{}));
}

// Progress acts on a completed unit's time left, whatever its order, and on an order of
// production's own kinds even with no time left; on nothing else.
TEST(Production, WorkTimeOrProductionOrdersAloneMakeProgress) {
    // The timer and the order are handled separately. Under Move or AttackUnit a positive timer
    // counts down, yet reaching 0 produces nothing and keeps the order. The queue is read only
    // from Idle, so the Move row keeps its waiting item. A negative timer under Stop stays at -3.
    struct Case {
        const char* name;
        Order order;
        std::int32_t work_timer;
        bool queued;  // a Train item waits in the queue
        Order want_order;
        std::int32_t want_timer;
        std::size_t want_new_units;
    } cases[] = {
        {"train with no time left", Order::Train{MARINE}, 0, false, Order::Idle{}, 0, 1},
        {"research with no time left", Order::Research{5}, 0, false, Order::Idle{}, 0, 0},
        {"upgrade with no time left", Order::Upgrade{21, 1}, 0, false, Order::Idle{}, 0, 0},
        {"idle starts its queue", Order::Idle{}, 0, true, Order::Train{MARINE}, 23, 0},
        {"idle with nothing queued", Order::Idle{}, 0, false, Order::Idle{}, 0, 0},
        {"time left under a move", Order::Move{Point{5, 5}}, 2, false, Order::Move{Point{5, 5}}, 1, 0},
        {"last tick under an attack", Order::AttackUnit{77}, 1, false, Order::AttackUnit{77}, 0, 0},
        {"no time left under a move", Order::Move{Point{5, 5}}, 0, true, Order::Move{Point{5, 5}}, 0, 0},
        {"overdue under a stop", Order::Stop{}, -3, false, Order::Stop{}, -3, 0},
    };
    for (const auto& c : cases) {
        World w = step_world();
        const auto hall = add(w, 0, HALL, 1000, 1000);
        w.units[hall].order = c.order;
        w.units[hall].work_timer = c.work_timer;
        if (c.queued) w.units[hall].production_queue.push_back(Order::Train{MARINE});
        const std::size_t before = w.units.size();
        w.progress_unit(hall);
        EXPECT_EQ(w.units[hall].order, c.want_order) << c.name;
        EXPECT_EQ(w.units[hall].work_timer, c.want_timer) << c.name;
        EXPECT_EQ(w.units.size() - before, c.want_new_units) << c.name;
        EXPECT_EQ(w.players[0].researched[5], c.order.is<Order::Research>() ? 1 : 0) << c.name;
        EXPECT_EQ(w.players[0].upgrade_levels[21], c.order.is<Order::Upgrade>() ? 1 : 0) << c.name;
        // The queue ends empty if nothing was put in it or if the Idle order let its item start.
        EXPECT_EQ(w.units[hall].production_queue.empty(), !c.queued || c.order.is<Order::Idle>()) << c.name;
    }
}

TEST(Production, NukeResearchUpgradeAndLiftedProducers) {
    World w = step_world();
    const auto silo = add(w, 0, SILO, 1000, 1000);
    // Item 14 sets has_nuke on the silo instead of adding a unit, so the unit count must not
    // change.
    w.units[silo].order = Order::Train{14};
    w.units[silo].work_timer = 1;
    const std::size_t before = w.units.size();
    w.progress_unit(silo);
    EXPECT_TRUE(w.units[silo].has_nuke);
    EXPECT_EQ(w.units.size(), before);
    EXPECT_EQ(w.units[silo].order, Order(Order::Idle{}));

    const auto lab = add(w, 0, HALL, 2000, 1000);
    w.units[lab].order = Order::Research{5};
    w.units[lab].work_timer = 2;
    w.progress_unit(lab);
    EXPECT_EQ(w.players[0].researched[5], 0);
    // Lifting pauses the work without cancelling it: the timer holds at 1, and the tick after
    // landing finishes the research.
    w.units[lab].lifted = true;
    w.progress_unit(lab);
    EXPECT_EQ(w.units[lab].work_timer, 1);  // lifted: no progress
    w.units[lab].lifted = false;
    w.progress_unit(lab);
    EXPECT_EQ(w.players[0].researched[5], 1);
    EXPECT_EQ(w.units[lab].order, Order(Order::Idle{}));

    // An upgrade raises the ghosts' maximum and cuts energy above every unit's new maximum.
    const auto ghost = add(w, 0, GHOST, 500, 500);
    const auto enemy = add(w, 1, GHOST, 600, 600);
    // 230 points are 58880 in 1/256 units, above the 51200 limit. The unit belongs to another
    // player, which shows that the cut covers all owners while the raised maximum of 64000 goes to
    // the upgrading player's ghost.
    w.units[enemy].energy = 230;
    w.units[enemy].energy_fraction = 9;
    w.units[lab].order = Order::Upgrade{21, 1};
    w.units[lab].work_timer = 1;
    w.progress_unit(lab);
    EXPECT_EQ(w.players[0].upgrade_levels[21], 1);
    EXPECT_EQ(w.units[ghost].max_energy, 64000);
    EXPECT_EQ(w.units[enemy].max_energy, 51200);
    EXPECT_EQ(w.units[enemy].energy_fixed(), 51200);
    EXPECT_EQ(w.units[lab].order, Order(Order::Idle{}));
}

}  // namespace
}  // namespace vornakel::sim

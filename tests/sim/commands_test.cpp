/*
 * Tests how commands enter the simulation and how an order ends. issue and queue_order check the
 * unit and the order first, and a refusal must leave the world as it was. An accepted issue, rally
 * or beacon command takes effect at once and adds an act to act_log, with positions already moved
 * onto the map; queue_order leaves the recording to its caller. Because the log holds what was
 * applied, replaying it on a copied world must give equal units, which the random test relies on.
 * The last test calls order_done to see what a unit does next.
 */
#include <gtest/gtest.h>

#include "expect_fail.hpp"
#include "fixtures/world_builder.hpp"
#include "handlers.hpp"
#include "sim/world.hpp"

namespace vornakel::sim {
namespace {

using fixtures::GameDataBuilder;
using fixtures::WorldBuilder;

constexpr std::uint16_t MARINE = 0;
constexpr std::uint16_t CARRIER = 72;
constexpr std::uint16_t COMMAND_CENTER = 106;
constexpr std::uint16_t SUPPLY_DEPOT = 109;
constexpr std::uint16_t MINERALS = 176;

SharedGameData command_data() {
    static const SharedGameData data = [] {
        GameDataBuilder b;
        // Move and Patrol queue; AttackMove is queueable but has no icon; Stop does not queue.
        b.order(6, OrderType{.queueable = true, .icon = 3});
        b.order(151, OrderType{.queueable = true, .icon = 4});
        // An icon of 0xFFFF counts as none, so AttackMove replaces the current order in
        // queue_order despite its flag. The keys 6, 151 and 13 are the numbers that units then
        // carry in retail_order.
        b.order(13, OrderType{.queueable = true, .icon = 0xFFFF});
        return b.build();
    }();
    return data;
}

struct Scene {
    // w must stay the first member: the ones below are initialised in declaration order and spawn
    // into it. They get the ids 1, 2 and 3, and the refusal table counts on id 2 being a marine.
    World w = WorldBuilder(command_data()).size(32, 32).build();  // 1024 x 1024 px
    std::size_t marine = add(0, MARINE, 100, 100);
    std::size_t other = add(1, MARINE, 200, 200);
    std::size_t minerals = add(0, MINERALS, 300, 300);

    std::size_t add(std::uint8_t owner, std::uint16_t type, std::int32_t x, std::int32_t y) {
        return w.spawn_px(owner, type, x, y).value();  // a refusal fails the test
    }
    std::uint32_t id(std::size_t i) const { return w.units[i].id; }
    SimUnit& u(std::size_t i) { return w.units[i]; }
};

// Both entries check an order the same way, and a refusal of either changes nothing.
TEST(OrderEntries, RefusalsChangeNothingAndRecordNothing) {
    // A siege or unsiege order counts as running while special_timer is not 0. A lift or landing
    // counts as soon as lift_transition is set, even with a 0 in it, and then even Stop is
    // refused.
    struct Case {
        const char* name;
        void (*setup)(Scene&);
        Order order;
        SimError error;
    } cases[] = {
        {"unknown unit", [](Scene&) {}, Order::Stop{}, SimError::BadUnit},
        {"dead unit", [](Scene& s) { s.w.kill_unit(s.marine); }, Order::Stop{}, SimError::BadUnit},
        {"siege running",
         [](Scene& s) {
             s.u(s.marine).order = Order::Siege{};
             s.u(s.marine).special_timer = 3;
         },
         Order::Move{{10, 10}}, SimError::ProducerBusy},
        {"unsiege running",
         [](Scene& s) {
             s.u(s.marine).order = Order::Unsiege{};
             s.u(s.marine).special_timer = 1;
         },
         Order::Move{{10, 10}}, SimError::ProducerBusy},
        {"lift running",
         [](Scene& s) { s.u(s.marine).lift_transition = LiftTransition{false, 5}; },
         Order::Move{{10, 10}}, SimError::ProducerBusy},
        {"landing running",
         [](Scene& s) { s.u(s.marine).lift_transition = LiftTransition{true, 0}; },
         Order::Stop{}, SimError::ProducerBusy},
        {"gather on a marine", [](Scene&) {}, Order::Gather{2}, SimError::InvalidTarget},
        {"gather on nothing", [](Scene&) {}, Order::Gather{999}, SimError::InvalidTarget},
        {"attack nothing", [](Scene&) {}, Order::AttackUnit{999}, SimError::InvalidTarget},
        {"repair nothing", [](Scene&) {}, Order::Repair{999}, SimError::InvalidTarget},
        {"construct nothing", [](Scene&) {}, Order::Construct{0}, SimError::InvalidTarget},
        {"enter nothing", [](Scene&) {}, Order::EnterTransport{999}, SimError::InvalidTarget},
        {"pick up nothing", [](Scene&) {}, Order::PickupTransport{999}, SimError::InvalidTarget},
        {"return to an unknown depot", [](Scene&) {}, Order::ReturnCargo{999},
         SimError::InvalidTarget},
        {"build a type outside the table", [](Scene&) {}, Order::Build{228, {50, 50}},
         SimError::InvalidTarget},
        {"cast at nothing", [](Scene&) {},
         Order::Cast{Spell::Lockdown, SpellTarget::unit_id(999)}, SimError::InvalidTarget},
        {"cast of no spell", [](Scene&) {},
         Order::Cast{static_cast<Spell>(SPELL_COUNT), SpellTarget::none()}, SimError::InvalidTarget},
        {"train", [](Scene&) {}, Order::Train{MARINE}, SimError::Unsupported},
        {"research", [](Scene&) {}, Order::Research{3}, SimError::Unsupported},
        {"upgrade", [](Scene&) {}, Order::Upgrade{4, 1}, SimError::Unsupported},
    };
    using Entry = std::expected<void, SimError> (World::*)(std::uint32_t, Order);
    const std::pair<const char*, Entry> entries[] = {{"issue", &World::issue},
                                                     {"queue_order", &World::queue_order}};
    for (const auto& [entry_name, entry] : entries) {
        for (const auto& c : cases) {
            Scene s;
            s.w.act_log.emplace();
            // A pending strike, a running charge and queued orders must all survive a refusal.
            s.w.nuke_strikes.push_back(NukeStrike{.ghost = s.id(s.marine)});
            if (!s.u(s.marine).order.is<Order::Siege>()) s.u(s.marine).special_timer = 7;
            s.u(s.marine).order_queue.push_back(Order::Stop{});
            // setup comes after the common state so that a row can override it: the siege rows put
            // 3 and 1 in place of the timer's 7.
            c.setup(s);
            // The copy is taken after all preparation. Comparing whole worlds covers the strikes,
            // the timer and the queue without naming each field.
            const World before = s.w;
            // 777 belongs to no unit, since the scene hands out 1 to 3. The string_view compares
            // the text of the name and not its address.
            const std::uint32_t target =
                std::string_view{c.name} == "unknown unit" ? 777 : s.id(s.marine);
            const auto r = (s.w.*entry)(target, c.order);
            EXPECT_FAILS_WITH(r, c.error) << entry_name << ": " << c.name;
            EXPECT_TRUE(s.w == before) << entry_name << ": " << c.name;
            EXPECT_TRUE(s.w.act_log->empty()) << entry_name << ": " << c.name;
        }
    }
}

TEST(Issue, ReplacesTheOrderAndRecordsIt) {
    Scene s;
    s.w.act_log.emplace();
    s.w.tick = 41;
    const std::uint32_t me = s.id(s.marine);
    SimUnit& u = s.u(s.marine);
    // The fields that a new order has to reset get leftover values first, so that a missed reset
    // shows.
    u.order = Order::AttackMove{{5, 5}};
    u.saved_order = Order::Patrol{};
    u.target = s.id(s.other);
    u.waypoints = {Point{1, 1}};
    u.path_goal = Point{2, 2};
    u.special_timer = 9;
    u.order_queue = {Order::Stop{}, Order::Stop{}};
    // A strike belongs to the unit through either ghost or silo. With timers of 10 and -249 the
    // first two can still be called off; at -250 it is too late, and the fourth belongs to another
    // unit.
    s.w.nuke_strikes = {NukeStrike{.ghost = me, .timer = 10}, NukeStrike{.silo = me, .timer = -249},
                        NukeStrike{.ghost = me, .timer = -250}, NukeStrike{.ghost = 999, .timer = 5}};

    ASSERT_TRUE(s.w.issue(me, Order::Move{{400, 500}}));
    EXPECT_EQ(u.order, (Order{Order::Move{{400, 500}}}));
    EXPECT_EQ(u.retail_order, 6);
    EXPECT_FALSE(u.saved_order);
    EXPECT_FALSE(u.target);
    EXPECT_TRUE(u.waypoints.empty());
    EXPECT_FALSE(u.path_goal);
    EXPECT_EQ(u.special_timer, 0);
    EXPECT_TRUE(u.order_queue.empty());
    // Strikes of this unit go, unless they are past calling off.
    ASSERT_EQ(s.w.nuke_strikes.size(), 2u);
    EXPECT_EQ(s.w.nuke_strikes[0].timer, -250);
    EXPECT_EQ(s.w.nuke_strikes[1].ghost, 999u);
    ASSERT_EQ(s.w.act_log->size(), 1u);
    EXPECT_EQ(s.w.act_log->back(), (ActEntry{41, RecAct::Issue{me, Order::Move{{400, 500}}}}));

    // HoldPosition and Idle keep the queue; the unrecorded form records nothing.
    u.order_queue = {Order::Stop{}};
    ASSERT_TRUE(s.w.issue(me, Order::HoldPosition{}));
    EXPECT_EQ(u.order_queue.size(), 1u);
    EXPECT_EQ(u.retail_order, 106);
    ASSERT_TRUE(s.w.issue_unrecorded(me, Order::Idle{}));
    EXPECT_EQ(u.order_queue.size(), 1u);
    EXPECT_EQ(u.retail_order, 0);
    EXPECT_EQ(s.w.act_log->size(), 2u);

    // Without an act log nothing is recorded, and the command still works.
    s.w.act_log.reset();
    ASSERT_TRUE(s.w.issue(me, Order::Gather{s.id(s.minerals)}));
    EXPECT_EQ(u.retail_order, 78);
}

TEST(Issue, PositionsAreKeptOnTheMapAndRecordedAsApplied) {
    Scene s;
    s.w.act_log.emplace();
    const std::uint32_t me = s.id(s.marine);
    // The map is 32 * 32 = 1024 px wide and high, so positions run from 0 to 1023 on each axis.
    // Each coordinate is limited by itself: -5 becomes 0, while 99999 and 1024 become 1023. Patrol
    // has both its points limited.
    struct Case {
        Order given;
        Order applied;
    } cases[] = {
        {Order::Move{{-5, 99999}}, Order::Move{{0, 1023}}},
        {Order::AttackMove{{1024, 1023}}, Order::AttackMove{{1023, 1023}}},
        {Order::Patrol{{-1, -1}, {2000, 7}, true}, Order::Patrol{{0, 0}, {1023, 7}, true}},
        {Order::Build{COMMAND_CENTER, {INT32_MIN, INT32_MAX}},
         Order::Build{COMMAND_CENTER, {0, 1023}}},
        {Order::MoveUnload{{5000, 5}}, Order::MoveUnload{{1023, 5}}},
        {Order::Land{{10, -10}}, Order::Land{{10, 0}}},
        {Order::Cast{Spell::ScannerSweep, SpellTarget::point(-3, 4000)},
         Order::Cast{Spell::ScannerSweep, SpellTarget::point(0, 1023)}},
        {Order::Move{{512, 512}}, Order::Move{{512, 512}}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(s.w.issue(me, c.given)) << c.given;
        EXPECT_EQ(s.u(s.marine).order, c.applied) << c.given;
        // The log must hold the limited position and not the given one, so that a replay works
        // from the values the unit really got.
        EXPECT_EQ(s.w.act_log->back().act, (RecAct{RecAct::Issue{me, c.applied}})) << c.given;
    }
}

TEST(Issue, CarrierAttackSetsItsLaunchDelay) {
    Scene s;
    const auto carrier = s.add(0, CARRIER, 50, 50);
    ASSERT_TRUE(s.w.issue(s.id(carrier), Order::AttackUnit{s.id(s.other)}));
    // The launch delay of 60 depends on the unit's type: the marine gets the same attack order
    // below and stays at 0.
    EXPECT_EQ(s.u(carrier).launch_delay, 60);
    EXPECT_EQ(s.u(carrier).retail_order, 8);
    ASSERT_TRUE(s.w.issue(s.id(s.marine), Order::AttackUnit{s.id(s.other)}));
    EXPECT_EQ(s.u(s.marine).launch_delay, 0);
    // A dead target is still known: the attack order takes it and ends when it runs.
    s.w.kill_unit(s.other);
    EXPECT_TRUE(s.w.issue(s.id(s.marine), Order::AttackUnit{s.id(s.other)}));
}

TEST(QueueOrder, QueuesBehindBusyUnitsAndReplacesOtherwise) {
    Scene s;
    s.w.act_log.emplace();
    const std::uint32_t me = s.id(s.marine);
    SimUnit& u = s.u(s.marine);

    EXPECT_FAILS_WITH(s.w.queue_order(777, Order::Move{}), SimError::BadUnit);
    EXPECT_FAILS_WITH(s.w.queue_order(me, Order::Train{MARINE}), SimError::Unsupported);
    EXPECT_FAILS_WITH(s.w.queue_order(me, Order::AttackUnit{999}), SimError::InvalidTarget);

    // Queueable to an idle unit with a short queue: becomes the order, the queue stays.
    u.order_queue = {Order::Stop{}};
    // These leftovers must survive. Where issue clears target, path and saved order, queue_order
    // to an idle unit just sets the new order.
    u.target = 5;
    u.path_goal = Point{1, 1};
    u.saved_order = Order::Stop{};
    ASSERT_TRUE(s.w.queue_order(me, Order::Move{{10, 20}}));
    EXPECT_EQ(u.order, (Order{Order::Move{{10, 20}}}));
    EXPECT_EQ(u.retail_order, 6);
    EXPECT_EQ(u.order_queue.size(), 1u);
    EXPECT_EQ(u.target, std::optional<std::uint32_t>{5});
    EXPECT_EQ(u.path_goal, std::optional<Point>(Point{1, 1}));
    EXPECT_TRUE(u.saved_order);

    // Queueable to a busy unit: appended, up to eight.
    for (int k = 1; k < 8; ++k) ASSERT_TRUE(s.w.queue_order(me, Order::Patrol{{k, k}, {0, 0}, true}));
    ASSERT_EQ(u.order_queue.size(), 8u);
    EXPECT_EQ(u.order_queue.back(), (Order{Order::Patrol{{7, 7}, {0, 0}, true}}));
    const World full = s.w;
    EXPECT_FAILS_WITH(s.w.queue_order(me, Order::Move{}), SimError::QueueFull);
    EXPECT_TRUE(s.w == full);
    // Idle with a full queue is refused as well.
    u.order = Order::Idle{};
    EXPECT_FAILS_WITH(s.w.queue_order(me, Order::Move{}), SimError::QueueFull);

    // Not queueable (no queue flag, or no icon): replaces the order and empties the queue.
    u.order = Order::Move{{3, 3}};
    // An order that cannot queue does not meet the limit of 8. It takes effect at once even though
    // the queue is full, and the waiting orders are thrown away.
    ASSERT_TRUE(s.w.queue_order(me, Order::AttackMove{{30, 40}}));
    EXPECT_EQ(u.order, (Order{Order::AttackMove{{30, 40}}}));
    EXPECT_EQ(u.retail_order, 13);
    EXPECT_TRUE(u.order_queue.empty());
    u.order_queue = {Order::Stop{}};
    ASSERT_TRUE(s.w.queue_order(me, Order::Stop{}));
    EXPECT_TRUE(u.order_queue.empty());
    EXPECT_TRUE(s.w.act_log->empty());  // the caller records

    s.w.kill_unit(s.marine);
    EXPECT_FAILS_WITH(s.w.queue_order(me, Order::Move{}), SimError::BadUnit);
}

// A replaced order takes its strike call and sub-step with it; a queued one leaves both.
TEST(QueueOrder, ReplacingTheOrderDropsTheUnitsStrikes) {
    Scene s;
    const std::uint32_t me = s.id(s.marine);
    SimUnit& u = s.u(s.marine);
    s.w.nuke_strikes = {NukeStrike{.ghost = me, .timer = 10}, NukeStrike{.silo = me, .timer = -250},
                        NukeStrike{.ghost = 999, .timer = 5}};
    u.order = Order::Move{{3, 3}};
    u.special_timer = 4;
    ASSERT_TRUE(s.w.queue_order(me, Order::Patrol{{1, 1}, {2, 2}, true}));
    EXPECT_EQ(s.w.nuke_strikes.size(), 3u);
    EXPECT_EQ(u.special_timer, 4);

    // Stop takes the place of Move here. That drops the strike with timer 10 and sets
    // special_timer from 4 to 0, just as issue does.
    ASSERT_TRUE(s.w.queue_order(me, Order::Stop{}));
    EXPECT_EQ(u.order, (Order{Order::Stop{}}));
    EXPECT_EQ(u.special_timer, 0);
    ASSERT_EQ(s.w.nuke_strikes.size(), 2u);
    EXPECT_EQ(s.w.nuke_strikes[0].timer, -250);  // past calling off
    EXPECT_EQ(s.w.nuke_strikes[1].ghost, 999u);
}

TEST(SetRally, OnlyProducersTakeARallyPoint) {
    Scene s;
    s.w.act_log.emplace();
    s.w.tick = 7;
    const auto cc = s.add(0, COMMAND_CENTER, 400, 400);
    const auto depot = s.add(0, SUPPLY_DEPOT, 600, 600);
    // set_rally returns no result, so a refusal shows only in a rally point that stays unset and a
    // log that does not grow.
    s.w.set_rally(s.id(cc), 30, 2000);
    EXPECT_EQ(s.u(cc).rally, std::optional<Point>(Point{30, 1023}));
    ASSERT_EQ(s.w.act_log->size(), 1u);
    EXPECT_EQ(s.w.act_log->back(), (ActEntry{7, RecAct::Rally{s.id(cc), 30, 1023}}));
    s.w.set_rally(s.id(depot), 30, 40);
    s.w.set_rally(999, 30, 40);
    EXPECT_FALSE(s.u(depot).rally);
    EXPECT_EQ(s.w.act_log->size(), 1u);
    // Dead producers are not checked for life.
    s.w.kill_unit(cc);
    s.w.set_rally(s.id(cc), 5, 6);
    EXPECT_EQ(s.u(cc).rally, std::optional<Point>(Point{5, 6}));
}

TEST(MoveBeacon, OncePerPlayerUntilTheDeadline) {
    Scene s;
    s.w.act_log.emplace();
    const auto beacon = s.add(0, MARINE, 50, 50);
    // The tick equals the deadline set below. The limit is inclusive, so a move at tick 100 still
    // counts and one at 101 comes too late.
    s.w.tick = 100;
    EXPECT_FAILS_WITH(s.w.move_beacon(0, 10, 10), SimError::Unsupported);  // no capture the flag
    CtfState ctf;
    // Player 0 has a real beacon, player 1 an id that belongs to no unit, and player 2 none. That
    // leads to success, BadUnit and Unsupported.
    ctf.beacons[0] = s.id(beacon);
    ctf.beacons[1] = 999;  // not a unit
    ctf.beacon_deadline = 100;
    const auto flag = [](std::int32_t at, std::uint8_t owner) {
        CtfFlag f;
        f.home = f.position = {at, at};
        f.owner = owner;
        return f;
    };
    // Player 0 owns the second and the third flag. The beacon takes along the first flag of its
    // player, so index 1 goes to (300, 1023) while index 2 stays at (3, 3).
    ctf.flag_list = {flag(1, 1), flag(2, 0), flag(3, 0)};
    s.w.ctf = ctf;
    EXPECT_FAILS_WITH(s.w.move_beacon(8, 10, 10), SimError::Unsupported);
    EXPECT_FAILS_WITH(s.w.move_beacon(2, 10, 10), SimError::Unsupported);  // no beacon
    EXPECT_FAILS_WITH(s.w.move_beacon(1, 10, 10), SimError::BadUnit);
    EXPECT_TRUE(s.w.act_log->empty());

    ASSERT_TRUE(s.w.move_beacon(0, 300, 5000));  // the deadline tick itself is allowed
    // Units store positions in 1/256 px, flags in whole pixels: 5000 is limited to 1023, which is
    // 261888 for the unit.
    EXPECT_EQ(s.u(beacon).x, 300 * 256);
    EXPECT_EQ(s.u(beacon).y, 1023 * 256);
    EXPECT_TRUE(s.w.ctf->beacon_moved[0]);
    EXPECT_EQ(s.w.ctf->flag_list[1].home, (std::pair<std::int32_t, std::int32_t>{300, 1023}));
    EXPECT_EQ(s.w.ctf->flag_list[1].position, (std::pair<std::int32_t, std::int32_t>{300, 1023}));
    EXPECT_EQ(s.w.ctf->flag_list[0].home, (std::pair<std::int32_t, std::int32_t>{1, 1}));
    EXPECT_EQ(s.w.ctf->flag_list[2].home, (std::pair<std::int32_t, std::int32_t>{3, 3}));
    ASSERT_EQ(s.w.act_log->size(), 1u);
    EXPECT_EQ(s.w.act_log->back(), (ActEntry{100, RecAct::Beacon{0, 300, 1023}}));

    const World once = s.w;
    EXPECT_FAILS_WITH(s.w.move_beacon(0, 20, 20), SimError::Unsupported);  // second move
    EXPECT_TRUE(s.w == once);

    // One tick late; a carried flag keeps its position and only moves home.
    Scene late;
    const auto b2 = late.add(0, MARINE, 50, 50);
    // The first world got a copy of ctf, so the move there did not touch this one: no beacon
    // counts as moved yet and the second flag is still at (2, 2).
    ctf.beacons[0] = late.id(b2);
    ctf.flag_list[1].carrier = 7;
    late.w.ctf = ctf;
    late.w.tick = 101;
    EXPECT_FAILS_WITH(late.w.move_beacon(0, 20, 20), SimError::Unsupported);
    // The refusal at tick 101 must not use up the player's one move, so the same scene accepts it
    // at tick 99.
    late.w.tick = 99;
    ASSERT_TRUE(late.w.move_beacon(0, 20, 20));
    EXPECT_EQ(late.w.ctf->flag_list[1].home, (std::pair<std::int32_t, std::int32_t>{20, 20}));
    EXPECT_EQ(late.w.ctf->flag_list[1].position, (std::pair<std::int32_t, std::int32_t>{2, 2}));
}

// Random commands against a small match: a refusal leaves everything as it was, a success of a
// recorded command adds exactly one act, queues stay bounded, and replaying the recorded acts on
// a twin World gives the same units.
TEST(Commands, RandomCommandsRefuseCleanlyAndReplayTheSame) {
    Scene a;
    a.add(0, COMMAND_CENTER, 400, 400);
    a.add(0, CARRIER, 600, 100);
    a.w.act_log.emplace();
    // The twin is copied after the last unit is added, so both worlds start with the same units
    // and ids. Its log is dropped because it just replays.
    World twin = a.w;
    twin.act_log.reset();
    Lcg rng{12345};
    // Remainders run from 0 to 7, so 0, 6 and 7 name no unit and exercise the refusals.
    const auto pick_id = [&] { return rng.next() % 8; };  // ids 1 to 5 exist
    const auto pos = [&] {
        return Point{static_cast<std::int32_t>(rng.next() % 1400) - 200,
                     static_cast<std::int32_t>(rng.next() % 1400) - 200};
    };
    const auto order = [&]() -> Order {
        switch (rng.next() % 14) {
            case 0: return Order::Idle{};
            case 1: return Order::Stop{};
            case 2: return Order::Move{pos()};
            case 3: return Order::AttackMove{pos()};
            case 4: return Order::AttackUnit{pick_id()};
            case 5: return Order::HoldPosition{};
            case 6: return Order::Patrol{pos(), pos(), true};
            case 7: return Order::Gather{pick_id()};
            case 8: return Order::Train{MARINE};
            case 9: return Order::Build{static_cast<std::uint16_t>(rng.next() % 240), pos()};
            case 10: return Order::Cast{static_cast<Spell>(rng.next() % 36),
                                        SpellTarget::unit_id(pick_id())};
            case 11: return Order::Land{pos()};
            case 12: return Order::Lift{};
            default: return Order::Siege{};
        }
    };
    std::size_t replayed = 0;
    int accepted = 0, refused = 0;
    for (int k = 0; k < 3000; ++k) {
        if (k % 20 == 0) {
            // Strikes and running charges that refused commands must leave alone.
            const NukeStrike strike{.ghost = pick_id(), .timer = static_cast<std::int32_t>(k % 7)};
            // One random pick serves both worlds, because strikes and charges set by hand are not
            // in the log and would otherwise not reach the twin.
            const std::size_t who = rng.next() % a.w.units.size();
            const auto charge = static_cast<std::uint8_t>(rng.next() % 3);
            for (World* w : {&a.w, &twin}) {
                w->nuke_strikes.push_back(strike);
                w->units[who].special_timer = charge;
            }
        }
        const World before = a.w;
        const std::size_t logged = a.w.act_log->size();
        const std::uint32_t id = pick_id();
        const Order o = order();
        bool ok = false;
        bool queued = false;
        switch (rng.next() % 4) {
            case 0:
            case 1: ok = a.w.issue(id, o).has_value(); break;
            case 2: ok = queued = a.w.queue_order(id, o).has_value(); break;
            default: {
                const Point p = pos();
                a.w.set_rally(id, p.x, p.y);
                ok = a.w.act_log->size() > logged;
                break;
            }
        }
        if (ok) {
            ++accepted;
        } else {
            ++refused;
            ASSERT_TRUE(a.w == before) << k << " " << o;
        }
        for (const SimUnit& u : a.w.units) ASSERT_LE(u.order_queue.size(), 8u);
        // Every 50th round runs the orders, so that commands are mixed with running units. The
        // twin does the same after its replay and not before; otherwise it would run orders that
        // the first world had already replaced.
        if (k % 50 == 49) a.w.dispatch_orders(a.w.units.size());
        // The twin replays what was recorded, and its caller's part for queued orders.
        for (; replayed < a.w.act_log->size(); ++replayed) {
            const RecAct& act = a.w.act_log->at(replayed).act;
            if (const auto* i = act.get<RecAct::Issue>()) {
                ASSERT_TRUE(twin.issue(i->unit, i->order)) << k;
            } else if (const auto* r = act.get<RecAct::Rally>()) {
                twin.set_rally(r->unit, r->x, r->y);
            }
        }
        if (queued) {
            // queue_order records nothing, so the twin cannot learn of it from the log and gets
            // the same id and order directly.
            ASSERT_TRUE(twin.queue_order(id, o)) << k;
        }
        if (k % 50 == 49) twin.dispatch_orders(twin.units.size());
        ASSERT_EQ(a.w.units, twin.units) << k;
    }
    // Both outcomes have to be common among the 3000 commands; otherwise the checks above could
    // pass without testing much.
    EXPECT_GT(accepted, 300);
    EXPECT_GT(refused, 300);
}

TEST(OrderDone, SavedOrderThenQueueThenIdle) {
    Scene s;
    const auto i = s.marine;
    SimUnit& u = s.u(i);
    const auto reset_motion = [&] {
        u.target = 9;
        u.waypoints = {Point{1, 1}};
        u.path_goal = Point{1, 1};
    };

    // An AttackMove saved when the target was found comes back with the attack's retail id.
    u.order = Order::AttackUnit{s.id(s.other)};
    u.retail_order = 8;
    u.saved_order = Order::AttackMove{{50, 60}};
    u.order_queue = {Order::Stop{}};
    u.anim = ScriptState{};
    // The slot decides whether the animation ends with the order: 2 is cleared here, while 11 is
    // kept further down.
    u.anim->slot = 2;
    reset_motion();
    s.w.order_done(i);
    EXPECT_EQ(u.order, (Order{Order::AttackMove{{50, 60}}}));
    EXPECT_EQ(u.retail_order, 8);
    EXPECT_FALSE(u.saved_order);
    EXPECT_FALSE(u.target);
    EXPECT_TRUE(u.waypoints.empty());
    EXPECT_FALSE(u.path_goal);
    EXPECT_FALSE(u.anim);  // the attack animation ends with its order
    EXPECT_EQ(u.order_queue.size(), 1u);

    // Next the front of the queue.
    u.anim = ScriptState{};
    u.anim->slot = 11;
    // No saved order is left, so the calls take the queue from the front: Patrol first, then Stop.
    // Here retail_order does follow the new order.
    u.order_queue = {Order::Patrol{}, Order::Stop{}};
    s.w.order_done(i);
    EXPECT_EQ(u.order, Order{Order::Patrol{}});
    EXPECT_EQ(u.retail_order, 151);
    EXPECT_EQ(u.order_queue.size(), 1u);
    EXPECT_TRUE(u.anim);  // walking goes on
    s.w.order_done(i);
    EXPECT_EQ(u.order, Order{Order::Stop{}});
    EXPECT_EQ(u.retail_order, 1);

    // Then Idle with retail id 0.
    s.w.order_done(i);
    EXPECT_EQ(u.order, Order{Order::Idle{}});
    EXPECT_EQ(u.retail_order, 0);

    // An Idle unit only loses its target and path, even with orders queued.
    u.retail_order = 33;
    u.order_queue = {Order::Stop{}};
    reset_motion();
    s.w.order_done(i);
    EXPECT_EQ(u.order, Order{Order::Idle{}});
    EXPECT_EQ(u.retail_order, 33);
    EXPECT_EQ(u.order_queue.size(), 1u);
    EXPECT_FALSE(u.target);
    EXPECT_TRUE(u.waypoints.empty());
}

}  // namespace
}  // namespace vornakel::sim

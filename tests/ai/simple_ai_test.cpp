/*
 * Runs SimpleAi on small hand-built worlds and reads its decisions back from the world's act log.
 * Most tests build a recording world at tick 1000, place units with the add helpers, run one
 * update, and filter the log by builds, trained or orders_of_kind; a few call a single step such
 * as try_build directly. Amounts of minerals, workers and buildings are chosen to keep the AI's
 * other rules quiet, so changing a helper's defaults can shift what many tests measure. The last
 * test plays a whole match twice and feeds one run's log into a further world, comparing state
 * hashes throughout.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ai.hpp"
#include "core/bytes.hpp"
#include "fixtures/world_builder.hpp"
#include "replay.hpp"
#include "sim/world.hpp"

namespace vornakel::ai {
namespace {

using sim::Order;
using sim::Point;
using sim::Race;
using sim::RecAct;
using sim::World;

// Built once and shared by the worlds of all tests. The match test reaches it from two threads,
// which works because a function-local static is initialised once even under concurrent calls and
// the data is const afterwards.
const SharedGameData& match_data() {
    static const SharedGameData data = fixtures::GameDataBuilder().match_types().build();
    return data;
}

// The default spot of add, (1800, 1800), is 1160 pixels away on each axis, well outside the
// 640-pixel radius the defence tests measure.
constexpr Point HOME{640, 640};

// A recording World at tick 1000 on open ground; supply is no concern unless a test asks.
World make_world(std::vector<Race> races, bool unlimited_supply = true) {
    World w = fixtures::WorldBuilder(match_data()).size(64, 64).players(std::move(races)).build();
    for (sim::Player& p : w.players) {
        p.cheat_unlimited_supply = unlimited_supply;
        // One below the 350 at which the AI starts extra production buildings, so that rule stays
        // silent unless a test raises the minerals.
        p.minerals = 349;
        p.gas = 500;
    }
    // Recording starts here, and the helpers below dereference the log without a check, so they
    // need a world that has one.
    w.act_log.emplace();
    // Tick 1000 is past the 24-tick building pause counted from 0, but before the first wave check
    // at 1200 and the higher worker target at 2400.
    w.tick = 1000;
    return w;
}

// Returns the unit's id, or 0 when the spawn fails. Units are complete by default, since the flag
// is set directly and no build time has to pass.
std::uint32_t add(World& w, std::uint8_t owner, std::uint16_t type, std::int32_t x = 1800,
                  std::int32_t y = 1800, bool completed = true) {
    const auto i = w.spawn_px(owner, type, x, y);
    EXPECT_TRUE(i);
    // ASSERT_TRUE cannot be used in a function that returns a value, so this explicit return keeps
    // the empty index from being dereferenced.
    if (!i) return 0;
    // spawn_px gives an index into w.units, whereas w.unit takes an id; the two must not be mixed.
    w.units[*i].completed = completed;
    return w.units[*i].id;
}

void add_many(World& w, std::uint8_t owner, std::uint16_t type, int n, std::int32_t x = 1800,
              std::int32_t y = 1800) {
    // Lays the units out in rows of 20, four pixels apart: number 23 stands at x + 12, y + 4.
    for (int k = 0; k < n; ++k) add(w, owner, type, x + 4 * (k % 20), y + 4 * (k / 20));
}

// Races other than Vare and Vedadod, Neutral included, get type 106, which lets the Neutral row of
// the build-order test set up a base as well.
std::uint16_t hall_of(Race r) {
    return r == Race::Vare ? 131 : r == Race::Vedadod ? 154 : 106;
}
std::uint16_t worker_of(Race r) {
    return r == Race::Vare ? 41 : r == Race::Vedadod ? 64 : 7;
}

// Creep on every tile, at full level so that the next rebuilds keep it.
void cover_with_creep(World& w) {
    w.creep_level.assign(w.creep_level.size(), 3);
    w.creep.assign(w.creep.size(), 1);
}

// The actions recorded from entry `from` on.
std::vector<RecAct> acts_since(const World& w, std::size_t from = 0) {
    std::vector<RecAct> out;
    for (std::size_t k = from; k < w.act_log->size(); ++k) out.push_back((*w.act_log)[k].act);
    return out;
}

// The unit types of the Build orders given, in order.
std::vector<std::uint16_t> builds(const World& w, std::size_t from = 0) {
    // Two kinds of act count as building: a Build order issued to a unit, and a MorphBuilding act,
    // which is how a standing hatchery becomes 132.
    std::vector<std::uint16_t> out;
    for (const RecAct& a : acts_since(w, from)) {
        if (const auto* i = a.get<RecAct::Issue>()) {
            if (const auto* b = i->order.get<Order::Build>()) out.push_back(b->unit_type);
        }
        if (const auto* m = a.get<RecAct::MorphBuilding>()) out.push_back(m->unit);
    }
    return out;
}

// Compares the tag alone, so orders with different targets all count and a test checks the target
// separately. Each ordered unit has its own Issue act, which is why the size serves as a unit
// count.
std::vector<Order> orders_of_kind(const World& w, std::size_t tag, std::size_t from = 0) {
    std::vector<Order> out;
    for (const RecAct& a : acts_since(w, from)) {
        if (const auto* i = a.get<RecAct::Issue>(); i && i->order.tag() == tag) out.push_back(i->order);
    }
    return out;
}
// Taken from default-made orders, so the tests do not depend on how the order kinds are numbered.
const std::size_t MOVE_TAG = Order(Order::Move{}).tag();
const std::size_t ATTACK_MOVE_TAG = Order(Order::AttackMove{}).tag();

// Joins units trained in a building with units morphed from larvae, in log order, so one check
// serves all races.
std::vector<std::uint16_t> trained(const World& w, std::size_t from = 0) {
    std::vector<std::uint16_t> out;
    for (const RecAct& a : acts_since(w, from)) {
        if (const auto* t = a.get<RecAct::Train>()) out.push_back(t->unit);
        if (const auto* m = a.get<RecAct::Morph>()) out.push_back(m->unit);
    }
    return out;
}

// Units of a player carrying out an order equal to `o`.
int units_with(const World& w, std::uint8_t owner, const Order& o) {
    // Dead units can still be in the list, hence the alive test. Equality covers the order's
    // target too, not just its kind.
    return static_cast<int>(std::ranges::count_if(
        w.units, [&](const sim::SimUnit& u) { return u.alive && u.owner == owner && u.order == o; }));
}

// A base at HOME with its town hall and `workers` workers away from it.
void base(World& w, std::uint8_t owner, int workers) {
    const Race r = w.players[owner].race;
    // The hall goes in first, so that in a fresh world it is w.units[0], which the production test
    // relies on.
    add(w, owner, hall_of(r), HOME.x, HOME.y);
    add_many(w, owner, worker_of(r), workers, 300, 1200);
}

TEST(SimpleAiSchedule, CyclesRunAtTheFirstCallThenEvery12Ticks) {
    World w = make_world({Race::Veveda, Race::Veveda});
    add(w, 0, 7, 300, 300);
    w.unit(add(w, 0, 176, 400, 300))->resource_amount = 100;
    SimpleAi ai(0);
    // Starting at 5 shows that the cycles count from the first call and not from multiples of 12:
    // the next one is due at 5 + 12 = 17.
    w.tick = 5;
    ai.update(w, std::nullopt);
    ASSERT_EQ(orders_of_kind(w, Order(Order::Gather{}).tag()).size(), 1u) << "the first call runs a cycle";
    // A second, idle worker is needed as the probe, because the first already gathers and would
    // not show whether another cycle ran.
    const std::uint32_t late = add(w, 0, 7, 300, 320);
    for (std::uint64_t t = 6; t < 17; ++t) {
        w.tick = t;
        ai.update(w, std::nullopt);
    }
    EXPECT_TRUE(w.unit(late)->order.is<Order::Idle>()) << "no cycle between ticks 6 and 16";
    w.tick = 17;
    ai.update(w, std::nullopt);
    EXPECT_TRUE(w.unit(late)->order.is<Order::Gather>());
}

TEST(SimpleAiBuild, NothingBefore24TicksAndAcceptedBuildingsAre24Apart) {
    struct Case {
        std::uint64_t last_build;
        std::uint64_t tick;
        bool builds;
    };
    // The pause is 24 ticks from last_build_tick, with 24 itself allowed: after a building at 100,
    // 123 is too early and 124 is fine. The initial 0 counts as a tick like any other.
    const Case cases[] = {{0, 23, false}, {0, 24, true}, {100, 123, false}, {100, 124, true}};
    for (const Case& c : cases) {
        World w = make_world({Race::Veveda, Race::Veveda});
        base(w, 0, 4);
        SimpleAi ai(0);
        // try_build is called without update, which would otherwise have found the home, so it is
        // set by hand.
        ai.home = HOME;
        ai.last_build_tick = c.last_build;
        w.tick = c.tick;
        ai.try_build(w, 109);
        EXPECT_EQ(builds(w).size(), c.builds ? 1u : 0u) << c.tick;
        EXPECT_EQ(ai.last_build_tick, c.builds ? c.tick : c.last_build) << c.tick;
    }
    // A refused building does not start the pause.
    World w = make_world({Race::Veveda, Race::Veveda});
    base(w, 0, 4);
    // At tick 1000 the pause is long over, so the lack of minerals is what refuses the building
    // here.
    w.players[0].minerals = 99;
    SimpleAi ai(0);
    ai.home = HOME;
    ai.try_build(w, 109);
    EXPECT_TRUE(builds(w).empty());
    EXPECT_EQ(ai.last_build_tick, 0u);
}

// Each row is one step: a fresh AI sees the listed buildings complete, runs one cycle and must
// order exactly the next one, or nothing when the list is finished.
TEST(SimpleAiBuild, EachRaceFollowsItsBuildOrder) {
    struct Case {
        Race race;
        std::vector<std::uint16_t> owned;  // completed, besides the town hall
        bool geyser_free;
        std::optional<std::uint16_t> next;
    };
    // A taken geyser skips the gas step instead of blocking the list: with 156, 156 and 160
    // standing, the next is 157 if the geyser is free and 164 if not. One 156 is not enough for
    // Vedadod, which wants a second before 160.
    const Case cases[] = {
        {Race::Veveda, {}, true, 111},
        {Race::Veveda, {111}, true, 110},
        {Race::Veveda, {111}, false, 112},  // the gas step falls through
        {Race::Veveda, {111, 110}, true, 112},
        {Race::Veveda, {111, 110, 112}, true, 113},
        {Race::Veveda, {111, 110, 112, 113}, true, 122},
        {Race::Veveda, {111, 110, 112, 113, 122}, true, 114},
        {Race::Veveda, {111, 110, 112, 113, 122, 114}, true, std::nullopt},
        {Race::Vare, {}, true, 142},
        {Race::Vare, {142}, true, 149},
        {Race::Vare, {142}, false, 135},
        {Race::Vare, {142, 149, 135}, true, 132},  // the hatchery morphs
        {Race::Vare, {142, 149, 135, 132}, true, std::nullopt},
        {Race::Vedadod, {156}, true, 156},
        {Race::Vedadod, {156, 156}, true, 160},
        {Race::Vedadod, {156, 156, 160}, true, 157},
        {Race::Vedadod, {156, 156, 160}, false, 164},
        {Race::Vedadod, {156, 156, 160, 157, 164}, true, 166},
        {Race::Vedadod, {156, 156, 160, 157, 164, 166}, true, 167},
        {Race::Vedadod, {156, 156, 160, 157, 164, 166, 167}, true, std::nullopt},
        {Race::Neutral, {}, true, std::nullopt},
    };
    for (const Case& c : cases) {
        World w = make_world({c.race, Race::Veveda});
        cover_with_creep(w);
        // Twelve workers meet the target at tick 1000; with fewer the AI does not get to its build
        // order.
        base(w, 0, 12);
        const std::uint32_t geyser = add(w, 0, 188, HOME.x + 256, HOME.y);
        w.unit(geyser)->resource_amount = 5000;
        // The building on the geyser belongs to player 1, so it blocks the spot without counting
        // among the buildings player 0 owns.
        if (!c.geyser_free) add(w, 1, 110, HOME.x + 256, HOME.y);
        int pylons = 0;
        for (std::uint16_t t : c.owned) {
            // Pylons power the ground around home; the rest stands out of the way.
            if (t == 156) add(w, 0, t, HOME.x - 160 + 64 * pylons++, HOME.y + 128);
            else add(w, 0, t, 1800, 200 + 48 * static_cast<std::int32_t>(w.units.size() % 30));
        }
        SimpleAi ai(0);
        ai.update(w, std::nullopt);
        const auto got = builds(w);
        const std::string what = std::string(sim::race_name(c.race)) + " owning " +
                                 std::to_string(c.owned.size());
        // Comparing the whole list also proves that no supply or extra production building was
        // ordered in the same cycle.
        if (c.next) {
            EXPECT_EQ(got, std::vector<std::uint16_t>{*c.next}) << what;
            // The stamp is expected for the morphing hatchery as well, so a morph starts the same
            // 24-tick pause as a placed building.
            EXPECT_EQ(ai.last_build_tick, w.tick) << what;
        } else {
            EXPECT_TRUE(got.empty()) << what;
        }
    }
}

TEST(SimpleAiWorkers, TargetIs12UntilTick2399And18From2400) {
    struct Case {
        std::uint64_t tick;
        int workers;
        bool trains;
    };
    // Each target is tested one below and exactly at it. Twelve workers are enough at 2399 but not
    // at 2400, where 17 still trains one more and 18 stops.
    const Case cases[] = {{2399, 11, true}, {2399, 12, false}, {2400, 12, true},
                          {2400, 17, true}, {2400, 18, false}};
    for (const Case& c : cases) {
        for (Race race : {Race::Veveda, Race::Vedadod, Race::Vare}) {
            World w = make_world({race, Race::Veveda});
            base(w, 0, c.workers);
            // Vare workers come from larvae, so without one the rows that expect a worker would
            // fail.
            if (race == Race::Vare) add(w, 0, 35, HOME.x, HOME.y + 60);
            // Every build-order building stands, so nothing else spends.
            for (std::uint16_t t : {111, 110, 112, 113, 122, 114, 142, 149, 135, 132, 156, 156, 160,
                                    157, 164, 166, 167}) {
                // The list mixes all three races' buildings, which spares a list per race; the
                // repeated 156 covers the two that Vedadod needs.
                add(w, 0, t);
            }
            // 100 pays for a worker but stays under the 150 needed for army units and the 350 for
            // more production.
            w.players[0].minerals = 100;
            w.tick = c.tick;
            SimpleAi ai(0);
            ai.update(w, std::nullopt);
            const auto made = trained(w);
            const bool worker = std::ranges::find(made, worker_of(race)) != made.end();
            EXPECT_EQ(worker, c.trains) << sim::race_name(race) << " " << c.tick << " " << c.workers;
        }
    }
}

// Spawns units of the player that use exactly `half_units` of supply.
void use_supply(World& w, std::uint8_t owner, int half_units) {
    // Splits the amount into pieces of 16, 2 and 1 half-units: 19 becomes one unit of type 14, one
    // of type 0 and one of type 37. Zero or a negative amount spawns nothing.
    for (; half_units >= 16; half_units -= 16) add(w, owner, 14);
    for (; half_units >= 2; half_units -= 2) add(w, owner, 0);
    if (half_units == 1) add(w, owner, 37);
}

// The limit includes 6: with 7 free half-units nothing is ordered, with 6 supply is, unless an
// incomplete supply unit or an egg already stands. Unlimited supply changes the cap but not the
// rule.
TEST(SimpleAiSupply, SixFreeHalfUnitsOrderSupplyUnlessSomeIsComing) {
    struct Case {
        Race race;
        int free;
        bool unlimited;
        std::optional<std::uint16_t> pending;  // an incomplete unit of this type
        bool orders;
    };
    const Case cases[] = {
        {Race::Veveda, 7, false, std::nullopt, false},
        {Race::Veveda, 6, false, std::nullopt, true},
        {Race::Veveda, 0, false, std::nullopt, true},
        {Race::Veveda, 6, false, 109, false},
        {Race::Vedadod, 7, false, std::nullopt, false},
        {Race::Vedadod, 6, false, std::nullopt, true},
        {Race::Vedadod, 6, false, 156, false},
        {Race::Vare, 7, false, std::nullopt, false},
        {Race::Vare, 6, false, std::nullopt, true},
        {Race::Vare, 6, false, 42, false},
        {Race::Vare, 6, false, 36, false},  // any egg
        {Race::Veveda, 7, true, std::nullopt, false},
        {Race::Veveda, 6, true, std::nullopt, true},
        {Race::Vare, 6, true, std::nullopt, true},
    };
    for (const Case& c : cases) {
        World w = make_world({c.race, Race::Veveda}, c.unlimited);
        add(w, 0, hall_of(c.race), HOME.x, HOME.y);
        add(w, 0, worker_of(c.race), 300, 1200);  // the builder
        // Caps in half-units: 400 with unlimited supply, otherwise what the race's hall gives
        // alone.
        int cap = c.unlimited ? 400 : c.race == Race::Veveda ? 20 : c.race == Race::Vedadod ? 18 : 2;
        if (c.race == Race::Vare) {
            add(w, 0, 35, HOME.x, HOME.y + 60);
            if (!c.unlimited) {
                // A Vare hall gives just 2, too little to leave 6 or 7 free, so a complete type 42
                // adds 16 to make 18.
                add(w, 0, 42);
                cap += 16;
            }
        }
        if (c.pending) add(w, 0, *c.pending, 1600, 1600, false);
        // The supply already in use is subtracted, so this must run after the builder, the larva
        // and the pending unit are placed. For Veveda with 6 free, 20 - 6 = 14 half-units are in
        // use in total.
        use_supply(w, 0, cap - c.free - w.supply_used(0));
        // Checks the caps written above against the world's own figures; if they disagreed, the
        // row would test some other amount of free supply.
        ASSERT_EQ(w.supply_cap(0) - w.supply_used(0), c.free);
        SimpleAi ai(0);
        ai.update(w, std::nullopt);
        const std::uint16_t supply = c.race == Race::Veveda ? 109 : c.race == Race::Vedadod ? 156 : 42;
        const auto b = builds(w);
        const auto m = trained(w);
        // Types 109 and 156 are placed by a worker and show up among the builds, while 42 is
        // morphed from a larva and shows up among the trained units.
        const bool ordered = std::ranges::find(b, supply) != b.end() ||
                             std::ranges::find(m, supply) != m.end();
        EXPECT_EQ(ordered, c.orders) << sim::race_name(c.race) << " free " << c.free << " unlimited "
                                     << c.unlimited << " pending " << c.pending.value_or(0);
    }
}

TEST(SimpleAiSpending, MoreProductionFrom350MineralsWithOneOrTwoBuildings) {
    struct Case {
        Race race;
        int owned;  // barracks, gateways or hatcheries besides home
        std::int32_t minerals;
        bool builds;
    };
    // A Vare home already counts as one hatchery, so its rows start at 0 owned and stop at 2. The
    // others need one production building first, since the first of them comes from the build
    // order, and stop at 3.
    const Case cases[] = {
        {Race::Veveda, 1, 350, true},  {Race::Veveda, 1, 349, false}, {Race::Veveda, 0, 1000, false},
        {Race::Veveda, 2, 350, true},  {Race::Veveda, 3, 1000, false}, {Race::Vedadod, 1, 350, true},
        {Race::Vedadod, 1, 349, false}, {Race::Vedadod, 3, 1000, false}, {Race::Vare, 0, 350, true},
        {Race::Vare, 1, 350, true},    {Race::Vare, 2, 1000, false},  {Race::Vare, 0, 349, false},
    };
    for (const Case& c : cases) {
        World w = make_world({c.race, Race::Veveda});
        base(w, 0, 5);  // below the worker target: no build order
        // A town hall with two items queued trains no worker, so the minerals stay.
        for (int k = 0; k < 2; ++k) w.units[0].production_queue.push_back(Order::Train{7});
        const std::uint16_t kind = c.race == Race::Veveda ? 111 : c.race == Race::Vedadod ? 160 : 132;
        // The new gateway needs powered ground near home, which this pylon supplies.
        if (c.race == Race::Vedadod) add(w, 0, 156, HOME.x, HOME.y + 128);
        for (int k = 0; k < c.owned; ++k) add(w, 0, kind, 1800, 300 + 100 * k);
        w.players[0].minerals = c.minerals;
        SimpleAi ai(0);
        ai.update(w, std::nullopt);
        // Owned Vare hatcheries are set up as 132 and still count, but a new one is ordered as the
        // basic 131.
        const std::uint16_t want = c.race == Race::Vare ? 131 : kind;
        const auto b = builds(w);
        EXPECT_EQ(std::ranges::count(b, want), c.builds ? 1 : 0)
            << sim::race_name(c.race) << " " << c.owned << " at " << c.minerals;
    }
}

TEST(SimpleAiArmy, TrainsFrom150MineralsUpTo39ArmyUnits) {
    struct Case {
        int army;
        std::int32_t minerals;
        bool trains;
    };
    // Training stops at 40 army units and needs 150 minerals, so 39 units at 150 train while 40
    // units at 150 or 39 units at 149 do not.
    for (const Case& c : {Case{39, 150, true}, Case{40, 150, false}, Case{39, 149, false}, Case{0, 150, true}}) {
        World w = make_world({Race::Veveda, Race::Veveda});
        // No town hall: no home, no workers trained, nothing built.
        add_many(w, 0, 7, 4, 300, 1200);
        add(w, 0, 111, 1000, 1000);
        add_many(w, 0, 0, c.army);
        w.players[0].minerals = c.minerals;
        SimpleAi ai(0);
        ai.update(w, std::nullopt);
        // The exact list shows that one producer gets one order per cycle.
        EXPECT_EQ(trained(w), c.army < 40 && c.minerals >= 150 ? std::vector<std::uint16_t>{0}
                                                              : std::vector<std::uint16_t>{})
            << c.army << " at " << c.minerals;
    }
}

TEST(SimpleAiArmy, VareMorphsSpittersElseSkitters) {
    struct Case {
        std::vector<std::uint16_t> owned;
        int larvae;
        std::int32_t gas;
        std::vector<std::uint16_t> morphs;
    };
    // Type 38 needs both 142 and 135 and comes first; when it cannot be had, 37 needs just 142.
    // Two larvae still give a single morph, so one army unit is ordered per cycle.
    const Case cases[] = {
        {{142, 135}, 2, 500, {38}},
        {{142, 135}, 2, 0, {37}},  // the spitter is refused: skitter
        {{142, 135}, 0, 500, {}},
        {{142}, 2, 500, {37}},
        {{}, 2, 500, {}},
    };
    for (const Case& c : cases) {
        World w = make_world({Race::Vare, Race::Veveda});
        // Twelve workers meet the target, so no larva is spent on another one.
        add_many(w, 0, 41, 12, 300, 1200);
        for (std::uint16_t t : c.owned) add(w, 0, t);
        for (int k = 0; k < c.larvae; ++k) add(w, 0, 35, 900 + 20 * k, 900);
        w.players[0].gas = c.gas;
        SimpleAi ai(0);
        ai.update(w, std::nullopt);
        EXPECT_EQ(trained(w), c.morphs) << c.owned.size() << " buildings, " << c.larvae
                                        << " larvae, gas " << c.gas;
    }
}

TEST(SimpleAiTrain, LeastLoadedProducerTheSmallerIdOnTies) {
    struct Case {
        int first_queue;
        bool first_busy;
        int second_queue;
        int want;  // 0 first, 1 second, -1 none
    };
    // Load is the queue length plus one if the building is training, and a load of 2 is full. In
    // the sixth row the first has 1 + 1 = 2 and the second 1, so the second is chosen; in the last
    // both have 2 and nothing is trained.
    const Case cases[] = {{0, false, 0, 0}, {1, false, 0, 1}, {0, true, 0, 1},
                          {1, false, 1, 0}, {2, false, 2, -1}, {1, true, 1, 1},
                          {1, true, 2, -1}};
    for (const Case& c : cases) {
        World w = make_world({Race::Veveda, Race::Veveda});
        w.players[0].minerals = 1000;
        // A braced list is evaluated from left to right, so the first building is sure to have the
        // smaller id that decides ties.
        const std::uint32_t ids[2] = {add(w, 0, 111, 500, 500), add(w, 0, 111, 800, 500)};
        const int queued[2] = {c.first_queue, c.second_queue};
        for (int k = 0; k < 2; ++k) {
            for (int q = 0; q < queued[k]; ++q) w.unit(ids[k])->production_queue.push_back(Order::Train{0});
        }
        // A Train order on the building itself, apart from its queue, is what marks it as busy.
        if (c.first_busy) w.unit(ids[0])->order = Order::Train{0};
        SimpleAi ai(0);
        ai.try_train(w, 0);
        const auto acts = acts_since(w);
        if (c.want < 0) {
            EXPECT_TRUE(acts.empty());
            continue;
        }
        ASSERT_EQ(acts.size(), 1u);
        ASSERT_TRUE(acts[0].is<RecAct::Train>());
        EXPECT_EQ(acts[0].get<RecAct::Train>()->building, ids[c.want]);
    }
}

TEST(SimpleAiWorkers, ThreeOnGasTheIdleAndEmptiestFirst) {
    World w = make_world({Race::Veveda, Race::Veveda});
    add(w, 0, 106, HOME.x, HOME.y);
    const std::uint32_t field = add(w, 0, 176, 300, 300);
    w.unit(field)->resource_amount = 1500;
    const std::uint32_t refinery = add(w, 0, 110, 900, 900);
    w.unit(refinery)->resource_amount = 5000;
    const std::uint32_t busy = add(w, 0, 7, 500, 500);
    // Workers on other orders must be left alone, so this one may go neither to gas nor to
    // minerals.
    w.unit(busy)->order = Order::Move{{10, 10}};
    // The loaded ones come first in unit order: the emptiest still go first.
    const std::uint32_t loaded = add(w, 0, 7, 500, 520);
    // Carries the same load as the previous worker but has the higher id. The two empty workers
    // and the lower id fill the three gas places, which leaves this one for the mineral field.
    const std::uint32_t spare = add(w, 0, 7, 500, 580);
    for (std::uint32_t id : {loaded, spare}) {
        w.unit(id)->carried_amount = 8;
        w.unit(id)->carried_kind = 1;
    }
    const std::uint32_t empty_a = add(w, 0, 7, 500, 540);
    const std::uint32_t empty_b = add(w, 0, 7, 500, 560);
    SimpleAi ai(0);
    ai.update(w, std::nullopt);
    const Order to_gas = Order::Gather{refinery};
    EXPECT_EQ(w.unit(empty_a)->order, to_gas);
    EXPECT_EQ(w.unit(empty_b)->order, to_gas);
    EXPECT_EQ(w.unit(loaded)->order, to_gas) << "the lower id of two equal loads";
    EXPECT_EQ(w.unit(spare)->order, Order(Order::Gather{field}));
    EXPECT_TRUE(w.unit(busy)->order.is<Order::Move>());
    EXPECT_EQ(units_with(w, 0, to_gas), 3);

    // A worker carrying gas counts as on gas: one more goes, never a fourth.
    World w2 = make_world({Race::Veveda, Race::Veveda});
    const std::uint32_t g2 = add(w2, 0, 110, 900, 900);
    w2.unit(g2)->resource_amount = 5000;
    const std::uint32_t carrier = add(w2, 0, 7, 500, 500);
    w2.unit(carrier)->carried_kind = 2;
    w2.unit(carrier)->carried_amount = 8;
    w2.unit(carrier)->order = Order::ReturnCargo{0};
    add(w2, 0, 7, 500, 520);
    // An idle worker whose last resource was the refinery also counts. With the carrier that makes
    // two on gas, so one of the four others is sent.
    w2.unit(add(w2, 0, 7, 500, 540))->last_resource = g2;
    add_many(w2, 0, 7, 3, 500, 600);
    // The used AI has its next cycle at 1012, while this world is at tick 1000, so a fresh one is
    // needed for the update to do anything.
    ai = SimpleAi(0);
    ai.update(w2, std::nullopt);
    EXPECT_EQ(units_with(w2, 0, Order::Gather{g2}), 1);
}

TEST(SimpleAiWorkers, NearestFieldTheEarlierOnEqualDistances) {
    struct Case {
        Point first, second;
        Point worker;
        int want;
    };
    // The last row lies far off the map, where squares no longer fit signed 64 bits (units are
    // only created on the map, so they are moved there afterwards).
    const Case cases[] = {{{400, 500}, {600, 500}, {500, 500}, 0},
                          {{600, 500}, {400, 500}, {500, 500}, 0},
                          {{600, 500}, {450, 500}, {500, 500}, 1},
                          {{-8000000, 0}, {7000000, 0}, {8000000, 8000000}, 1}};
    const auto add_at = [](World& w, std::uint16_t type, Point p) {
        const std::uint32_t id = add(w, 0, type);
        if (sim::SimUnit* u = w.unit(id)) {
            u->x = sim::px_to_fixed(p.x);
            u->y = sim::px_to_fixed(p.y);
        }
        return id;
    };
    for (const Case& c : cases) {
        World w = make_world({Race::Veveda, Race::Veveda});
        const std::uint32_t fields[2] = {add_at(w, 177, c.first), add_at(w, 178, c.second)};
        for (std::uint32_t f : fields) w.unit(f)->resource_amount = 100;
        // It stands one pixel from the worker and would be chosen in each row if spent fields were
        // not passed over.
        const std::uint32_t empty = add_at(w, 176, {c.worker.x, c.worker.y - 1});  // nothing left
        (void)empty;
        const std::uint32_t worker = add_at(w, 7, c.worker);
        SimpleAi ai(0);
        ai.keep_workers_mining(w);
        EXPECT_EQ(w.unit(worker)->order, Order(Order::Gather{fields[c.want]})) << c.first.x;
    }
}

// When defends is false the case still expects attack orders: those of a wave towards the given
// target.
struct DefenceCase {
    Point intruder;
    std::uint8_t owner;
    std::uint16_t type;
    bool same_team;
    bool defends;
};

TEST(SimpleAiDefence, IntrudersWithin640PixelsOfHome) {
    // The radius is a true distance that includes 640: offsets of 384 and 512 give 147456 + 262144
    // = 409600, which is 640 squared, and one more pixel falls outside. Allies and resource types
    // are ignored even close by.
    const DefenceCase cases[] = {
        {{HOME.x + 640, HOME.y}, 1, 0, false, true},
        {{HOME.x + 641, HOME.y}, 1, 0, false, false},
        {{HOME.x - 384, HOME.y + 512}, 1, 0, false, true},  // exactly 640
        {{HOME.x - 384, HOME.y + 513}, 1, 0, false, false},
        {{HOME.x + 100, HOME.y}, 1, 0, true, false},
        {{HOME.x + 100, HOME.y}, 1, 176, false, false},
        {{HOME.x + 100, HOME.y}, 1, 188, false, false},
        {{HOME.x + 100, HOME.y}, 11, 0, false, true},  // an owner outside the player list
    };
    for (const DefenceCase& c : cases) {
        World w = make_world({Race::Veveda, Race::Veveda});
        add(w, 0, 106, HOME.x, HOME.y);
        add_many(w, 0, 0, 6, 1800, 1800);
        // Sharing a team is what makes the other player an ally; the unit's position stays well
        // within the radius.
        if (c.same_team) w.players[1].team = w.players[0].team;
        add(w, c.owner, c.type, c.intruder.x, c.intruder.y);
        SimpleAi ai(0);
        // Makes a wave check due at once. The six army units suffice for the first wave, so both
        // outcomes give six attack orders and the target tells them apart.
        ai.next_wave_tick = 0;
        ai.update(w, Point{1900, 100});
        const auto attacks = orders_of_kind(w, ATTACK_MOVE_TAG);
        if (c.defends) {
            ASSERT_EQ(attacks.size(), 6u) << c.intruder.x << "," << c.intruder.y;
            EXPECT_EQ(attacks[0], Order(Order::AttackMove{c.intruder}));
            EXPECT_EQ(ai.last_defence_tick, w.tick);
            EXPECT_EQ(ai.wave, 0u) << "no wave in a defending cycle";
        } else {
            // The army is large enough: the wave goes instead, to the target.
            ASSERT_EQ(attacks.size(), 6u) << c.intruder.x << "," << c.intruder.y;
            EXPECT_EQ(attacks[0], Order(Order::AttackMove{{1900, 100}}));
            EXPECT_EQ(ai.wave, 1u);
        }
    }
}

TEST(SimpleAiDefence, AnIntruderWithin96TicksEndsTheCycle) {
    // The last defence was at 1000, so at 1095 the cycle ends without any order, and at 1000 + 96
    // = 1096 the army is sent again.
    for (const std::uint64_t tick : {1095u, 1096u}) {
        World w = make_world({Race::Veveda, Race::Veveda});
        add(w, 0, 106, HOME.x, HOME.y);
        add_many(w, 0, 0, 8, 1800, 1800);
        add(w, 1, 0, HOME.x + 100, HOME.y);
        SimpleAi ai(0);
        ai.last_defence_tick = 1000;
        // A wave check is overdue on purpose: with eight units it would send a wave, so wave and
        // next_wave_tick staying at 0 proves that it did not run.
        ai.next_wave_tick = 0;
        w.tick = tick;
        ai.update(w, Point{1900, 100});
        const auto attacks = orders_of_kind(w, ATTACK_MOVE_TAG);
        EXPECT_EQ(attacks.size(), tick < 1096 ? 0u : 8u) << tick;
        EXPECT_EQ(ai.wave, 0u) << tick;
        EXPECT_EQ(ai.next_wave_tick, 0u) << "no wave check at " << tick;
        EXPECT_EQ(ai.last_defence_tick, tick < 1096 ? 1000u : tick);
    }
}

TEST(SimpleAiWaves, FirstCheckAt1200AndGrowingSizes) {
    struct Case {
        std::uint64_t tick;
        std::uint32_t wave;
        int army;
        bool sends;
    };
    // A wave needs 6 + 4 * wave units, capped at 24: wave 4 needs 22, while wave 5 would need 26
    // and gets by with 24. At 1188 the army of six is large enough, so the tick alone holds it
    // back.
    const Case cases[] = {
        {1188, 0, 6, false}, {1200, 0, 6, true},   {1200, 0, 5, false}, {1200, 1, 10, true},
        {1200, 1, 9, false}, {1200, 2, 14, true},  {1200, 3, 18, true}, {1200, 4, 22, true},
        {1200, 4, 21, false}, {1200, 5, 24, true}, {1200, 5, 23, false}, {1200, 9, 24, true},
    };
    for (const Case& c : cases) {
        World w = make_world({Race::Veveda, Race::Veveda});
        add(w, 0, 106, HOME.x, HOME.y);
        add_many(w, 0, 0, c.army);
        SimpleAi ai(0);
        ai.wave = c.wave;
        w.tick = c.tick;
        ai.update(w, Point{1900, 100});
        const auto attacks = orders_of_kind(w, ATTACK_MOVE_TAG);
        const std::string what = std::to_string(c.tick) + " wave " + std::to_string(c.wave) +
                                 " army " + std::to_string(c.army);
        if (c.sends) {
            // The whole army goes, not just the required number.
            EXPECT_EQ(attacks.size(), static_cast<std::size_t>(c.army)) << what;
            EXPECT_EQ(ai.wave, c.wave + 1) << what;
            EXPECT_EQ(ai.next_wave_tick, c.tick + 1200) << what;
        } else {
            EXPECT_TRUE(attacks.empty()) << what;
            EXPECT_EQ(ai.wave, c.wave) << what;
            // Before 1200 the first check stays as scheduled. A check that finds too few units
            // comes again after 240 ticks instead of the 1200 that follow a sent wave.
            EXPECT_EQ(ai.next_wave_tick, c.tick < 1200 ? 1200 : c.tick + 240) << what;
        }
    }
}

TEST(SimpleAiWaves, SmallArmyRalliesIdleUnitsASixthOfTheWay) {
    World w = make_world({Race::Veveda, Race::Veveda});
    add(w, 0, 106, 1800, 1800);
    const std::uint32_t idle = add(w, 0, 0);
    const std::uint32_t stopped = add(w, 0, 65);
    w.unit(stopped)->order = Order::Stop{};
    const std::uint32_t busy = add(w, 0, 5);
    w.unit(busy)->order = Order::Patrol{{1, 1}, {2, 2}, true};
    add(w, 0, 34);  // not an army unit
    SimpleAi ai(0);
    // Set by hand and away from the hall at (1800, 1800); a home that is already known is kept,
    // which fixes the numbers for the rally point.
    ai.home = Point{100, 100};
    w.tick = 1200;
    ai.update(w, Point{1000, 40});
    // From (100, 100) towards (1000, 40) a sixth is 900 / 6 = 150 and -60 / 6 = -10, giving (250,
    // 90).
    const Order rally = Order::Move{{250, 90}};
    EXPECT_EQ(w.unit(idle)->order, rally);
    EXPECT_EQ(w.unit(stopped)->order, rally);
    EXPECT_TRUE(w.unit(busy)->order.is<Order::Patrol>());
    // Two moves in all: a stopped unit counts as idle, while the patrolling one and type 34 are
    // left alone.
    EXPECT_EQ(orders_of_kind(w, MOVE_TAG).size(), 2u);
    EXPECT_EQ(ai.next_wave_tick, 1440u);

    // Without a target the re-check runs but nothing moves.
    World w2 = make_world({Race::Veveda, Race::Veveda});
    add(w2, 0, 0);
    SimpleAi ai2(0);
    ai2.home = Point{100, 100};
    w2.tick = 1200;
    // A missing target is not replaced for rallying, unlike for a wave, where the AI picks one
    // itself.
    ai2.update(w2, std::nullopt);
    EXPECT_TRUE(orders_of_kind(w2, MOVE_TAG).empty());
    EXPECT_EQ(ai2.next_wave_tick, 1440u);
}

TEST(SimpleAiWaves, WithoutATargetTheFirstCompletedEnemyElse64x64) {
    struct Case {
        bool completed_enemy;
        Point want;
    };
    for (const Case& c : {Case{true, {1500, 300}}, Case{false, {64, 64}}}) {
        World w = make_world({Race::Veveda, Race::Veveda});
        add_many(w, 0, 0, 6);
        add(w, 0, 176, 700, 700);                  // own resources are no target
        add(w, 1, 188, 900, 900);                  // nor are an enemy's
        add(w, 1, 111, 1200, 300, false);          // incomplete
        // Added last, so the own field, the enemy's geyser and the incomplete building come
        // earlier in unit order and would be picked if they were not skipped.
        if (c.completed_enemy) add(w, 1, 0, 1500, 300);
        SimpleAi ai(0);
        w.tick = 1200;
        ai.update(w, std::nullopt);
        const auto attacks = orders_of_kind(w, ATTACK_MOVE_TAG);
        ASSERT_EQ(attacks.size(), 6u);
        EXPECT_EQ(attacks[0], Order(Order::AttackMove{c.want}));
    }
}

TEST(SimpleAiHome, AHallUnderConstructionGivesNoHomeButUnitsStillCome) {
    World w = make_world({Race::Vare, Race::Veveda});
    cover_with_creep(w);
    add(w, 0, 131, HOME.x, HOME.y, false);
    add_many(w, 0, 41, 4, 300, 1200);
    add(w, 0, 142, 1800, 300);
    for (int k = 0; k < 3; ++k) add(w, 0, 35, HOME.x + 20 * k, HOME.y + 60);
    // Enough army to answer the intruder, so the absence of attack orders below comes from the
    // missing home.
    add_many(w, 0, 0, 6, 1800, 1800);  // own army... of a foreign type: still army
    add(w, 1, 0, HOME.x + 100, HOME.y);  // an intruder
    // Plenty of minerals, so that nothing being built cannot be put down to cost.
    w.players[0].minerals = 1000;
    SimpleAi ai(0);
    ai.update(w, std::nullopt);
    EXPECT_FALSE(ai.home);
    EXPECT_TRUE(builds(w).empty());
    // Workers and army units do not need a home: one worker and one type 37 are morphed, and the
    // third larva is left over.
    EXPECT_EQ(trained(w), (std::vector<std::uint16_t>{41, 37}));
    EXPECT_TRUE(orders_of_kind(w, ATTACK_MOVE_TAG).empty());

    // Once it is complete it is home, for good.
    w.units[0].completed = true;
    w.tick += 12;
    ai.update(w, std::nullopt);
    ASSERT_TRUE(ai.home);
    EXPECT_EQ(*ai.home, HOME);
    // Moving the hall away shows that home is stored once and not worked out anew in each cycle.
    w.units[0].x = sim::px_to_fixed(100);
    w.tick += 12;
    ai.update(w, std::nullopt);
    EXPECT_EQ(*ai.home, HOME);
}

TEST(SimpleAiDefeat, NoLiveUnitMarksThePlayerDefeatedThroughTheActLog) {
    World w = make_world({Race::Veveda, Race::Veveda});
    const std::uint32_t last = add(w, 0, 0);
    // The dead unit stays in the list, so the AI has to look at the alive flag rather than at
    // whether the player has entries.
    w.unit(last)->alive = false;
    SimpleAi ai(0);
    // Makes a wave check due; its staying at 0 shows that the cycle stopped at the defeat,
    // although the next cycle is still scheduled.
    ai.next_wave_tick = 0;
    ai.update(w, Point{100, 100});
    EXPECT_TRUE(w.players[0].defeated);
    ASSERT_EQ(w.act_log->size(), 1u);
    // The defeat is an act like any other, so a world that replays the log gets it as well.
    EXPECT_EQ(w.act_log->back().act, RecAct(RecAct::Cheat{0, 13}));
    EXPECT_EQ(ai.next_wave_tick, 0u) << "the cycle ends there";
    EXPECT_EQ(ai.next_update_tick, w.tick + 12);

    // Defeated already: later cycles run, nothing is recorded again.
    w.tick += 12;
    ai.update(w, Point{100, 100});
    EXPECT_EQ(w.act_log->size(), 1u);
    // The second cycle does not stop early: it reaches the wave check, finds no army and sets the
    // next one 240 ticks on.
    EXPECT_EQ(ai.next_wave_tick, w.tick + 240);

    // A player the game marked defeated still plays.
    World w2 = make_world({Race::Veveda, Race::Veveda});
    w2.players[0].defeated = true;
    add(w2, 0, 176, 300, 300);
    const std::uint32_t worker = add(w2, 0, 7, 320, 320);
    // Looks the field up by id 1, so it must stay the first unit added to this world.
    w2.unit(1)->resource_amount = 100;
    SimpleAi ai2(0);
    ai2.update(w2, std::nullopt);
    EXPECT_TRUE(w2.unit(worker)->order.is<Order::Gather>());
}

TEST(SimpleAiDefeat, APlayerOutsideTheListDoesNothing) {
    World w = make_world({Race::Veveda, Race::Veveda});
    SimpleAi ai(2);
    ai.update(w, Point{1, 1});
    EXPECT_TRUE(w.act_log->empty());
    // An untouched next_update_tick shows that update returned before its scheduling, and the
    // player list has not grown either.
    EXPECT_EQ(ai.next_update_tick, 0u);
    EXPECT_EQ(w.players.size(), 2u);
}

// Four computer players on a flat map, the fourth wiped out before the start.
World match_world() {
    World w = fixtures::WorldBuilder(match_data())
                  .size(64, 64)
                  .players({Race::Vare, Race::Veveda, Race::Vedadod, Race::Veveda})
                  .start(0, 400, 400)
                  .start(1, 1650, 400)
                  .start(2, 400, 1650)
                  .start(3, 1650, 1650)
                  .build();
    // kill_unit takes an index, and the loop goes through the list by index while changing units
    // in it.
    for (std::size_t i = 0; i < w.units.size(); ++i) {
        if (w.units[i].owner == 3) w.kill_unit(i);
    }
    // Recording begins after the kills, so the log holds just what happens during the match.
    w.act_log.emplace();
    return w;
}

struct MatchRun {
    World world = match_world();
    std::vector<SimpleAi> ais;
    std::vector<std::uint64_t> hashes;  // at every 1000th tick and at the end
    Bytes acts;                         // the act log encoded
    // A World without computer players, fed the act log as it grows, and its hashes.
    std::optional<World> replayed;
    // Sampled at the same ticks as hashes, so the two lists can be compared directly and the first
    // difference narrows a divergence to 1000 ticks.
    std::vector<std::uint64_t> replayed_hashes;
};

// Puts the tick before each act, so equal bytes mean the same acts at the same ticks and in the
// same order.
Bytes encode_log(const std::vector<sim::ActEntry>& log) {
    ByteWriter out;
    for (const sim::ActEntry& e : log) {
        out.u64le(e.tick);
        replay::encode_act(out, e.act);
    }
    return out.take();
}

MatchRun run_match(std::uint64_t ticks, bool replay_alongside) {
    MatchRun r;
    for (std::uint8_t p = 0; p < 4; ++p) r.ais.emplace_back(p);
    if (replay_alongside) {
        r.replayed = match_world();
        // The replaying world takes its acts from the other log and does not record its own.
        r.replayed->act_log.reset();
    }
    // Index of the next log entry to apply. It carries over between ticks, so each entry is
    // applied once as the log grows.
    std::size_t applied = 0;
    const auto sample = [](std::vector<std::uint64_t>& into, const World& w) {
        if (w.tick % 1000 == 0) into.push_back(replay::state_hash(w));
    };
    while (r.world.tick < ticks) {
        // Sampled before the step, so the list starts with the hash of the untouched world at tick
        // 0.
        sample(r.hashes, r.world);
        step_match(r.world, r.ais, 0);
        if (!r.replayed) continue;
        // The actions of this tick, as a replay applies them before its step.
        sample(r.replayed_hashes, *r.replayed);
        // By now r.world has made its step while the replayed world is still one tick behind, at
        // the tick these entries were recorded for.
        const auto& log = *r.world.act_log;
        for (; applied < log.size(); ++applied) {
            // An entry stamped with another tick would be applied at the wrong moment, and the
            // hashes would part later, far from the cause.
            EXPECT_EQ(log[applied].tick, r.replayed->tick);
            (void)replay::apply_act(*r.replayed, log[applied].act);
        }
        r.replayed->step();
    }
    r.hashes.push_back(replay::state_hash(r.world));
    if (r.replayed) r.replayed_hashes.push_back(replay::state_hash(*r.replayed));
    r.acts = encode_log(*r.world.act_log);
    return r;
}

TEST(SimpleAiMatch, FourPlayersAreDeterministicAndReplayFromTheActLog) {
    constexpr std::uint64_t TICKS = 20000;
    // Two runs on two threads; they share nothing but the read-only game tables.
    auto first = std::async(std::launch::async, [] { return run_match(TICKS, false); });
    // Just this run has a world replaying alongside; its acts and hashes must still equal those of
    // the plain run.
    const MatchRun b = run_match(TICKS, true);
    const MatchRun a = first.get();
    EXPECT_EQ(a.acts, b.acts);
    EXPECT_EQ(a.hashes, b.hashes);
    // Ticks 0, 1000 and so on to 19000 give 20 samples, and the hash after the loop makes 21.
    EXPECT_EQ(a.hashes.size(), 21u);
    EXPECT_EQ(b.replayed_hashes, b.hashes);

    // The match was played, not idled through.
    const auto& log = *a.world.act_log;
    std::size_t builds = 0, morphs = 0, trains = 0, attacks = 0, defeats = 0;
    for (const sim::ActEntry& e : log) {
        if (const auto* i = e.act.get<RecAct::Issue>()) {
            builds += i->order.is<Order::Build>();
            attacks += i->order.is<Order::AttackMove>();
        }
        trains += e.act.is<RecAct::Train>();
        morphs += e.act.is<RecAct::Morph>() || e.act.is<RecAct::MorphBuilding>();
        // Matches the defeat act of player 3, who starts without live units; the count of one
        // below shows that it is not recorded again in later cycles.
        defeats += e.act == RecAct(RecAct::Cheat{3, 13});
    }
    // Lower bounds, not exact counts, so the AI's play can shift somewhat without breaking the
    // test.
    EXPECT_GT(builds, 20u);
    EXPECT_GT(trains, 30u);
    EXPECT_GT(morphs, 30u);
    EXPECT_GT(attacks, 100u);
    EXPECT_EQ(defeats, 1u);
    EXPECT_TRUE(a.world.players[3].defeated);
    for (std::size_t p = 0; p < 3; ++p) EXPECT_FALSE(a.world.players[p].defeated) << p;
    // The AIs stand in player order, so these are players 1 and 2, each of which must have sent at
    // least one wave.
    EXPECT_GT(a.ais[1].wave, 0u);
    EXPECT_GT(a.ais[2].wave, 0u);
}

}  // namespace
}  // namespace vornakel::ai

#include <gtest/gtest.h>

#include "fixtures/world_builder.hpp"
#include "sim/world.hpp"

namespace vornakel::sim {
namespace {

using fixtures::GameDataBuilder;
using fixtures::WorldBuilder;

constexpr std::uint16_t WORKER = 7;
constexpr std::uint16_t MINERAL = 176;
constexpr std::uint16_t DEPOT = 106;
constexpr std::uint16_t REFINERY = 110;
constexpr std::uint16_t GEYSER = 188;
constexpr std::uint16_t BUNKER = 125;
constexpr std::uint16_t TANK = 5;

void set_box(UnitType& t, std::uint16_t l, std::uint16_t u, std::uint16_t r, std::uint16_t d) {
    t.extent_left = l;
    t.extent_up = u;
    t.extent_right = r;
    t.extent_down = d;
}

SharedGameData harvest_data() {
    static const SharedGameData data = [] {
        GameDataBuilder b;
        set_box(b.unit(WORKER), 11, 11, 11, 11);
        b.unit(WORKER).flags = unit_flags::WORKER | unit_flags::MECHANICAL;
        b.unit(WORKER).hit_points = 60 * 256;
        b.unit(WORKER).flingy = 2;
        b.flingy(2, FlingyType{.top_speed = 1280, .movement_control = 2});
        set_box(b.unit(MINERAL), 32, 16, 31, 15);
        b.unit(MINERAL).flags = unit_flags::RESOURCE_CONTAINER;
        set_box(b.unit(DEPOT), 58, 41, 58, 41);
        b.unit(DEPOT).flags = unit_flags::BUILDING;
        b.unit(DEPOT).hit_points = 1500 * 256;
        set_box(b.unit(REFINERY), 56, 32, 56, 31);
        b.unit(REFINERY).flags = unit_flags::BUILDING | unit_flags::RESOURCE_CONTAINER;
        b.unit(REFINERY).hit_points = 750 * 256;
        b.unit(REFINERY).build_time = 30;
        b.unit(REFINERY).mineral_cost = 100;
        set_box(b.unit(GEYSER), 64, 32, 63, 31);
        b.unit(GEYSER).flags = unit_flags::RESOURCE_CONTAINER;
        set_box(b.unit(BUNKER), 32, 24, 32, 16);
        b.unit(BUNKER).flags = unit_flags::BUILDING;
        b.unit(BUNKER).hit_points = 1000 * 256;
        b.unit(BUNKER).build_time = 100;
        b.unit(BUNKER).mineral_cost = 300;
        set_box(b.unit(TANK), 16, 16, 16, 16);
        b.unit(TANK).flags = unit_flags::MECHANICAL;
        b.unit(TANK).hit_points = 150 * 256;
        b.unit(TANK).build_time = 750;
        b.unit(TANK).mineral_cost = 150;
        b.unit(0).hit_points = 40 * 256;  // organic: not repairable
        return b.build();
    }();
    return data;
}

// An open 64 x 64 map, with one cell blocked when asked.
World harvest_world(std::optional<std::pair<std::uint32_t, std::uint32_t>> blocked = std::nullopt) {
    WorldBuilder b(harvest_data());
    b.size(64, 64).players({Race::Veveda, Race::Vare});
    if (blocked) b.block_cell(blocked->first, blocked->second);
    return b.build();
}

struct Harvest : ::testing::Test {
    World w = harvest_world();

    std::size_t add(std::uint8_t owner, std::uint16_t type, std::int32_t x, std::int32_t y) {
        return w.spawn(owner, type, x, y).value();  // a refusal fails the test
    }
    std::size_t field(std::int32_t x, std::int32_t y, std::int32_t amount) {
        const std::size_t i = add(0, MINERAL, x, y);
        w.units[i].resource_amount = amount;
        return i;
    }
    std::uint32_t id(std::size_t i) const { return w.units[i].id; }
    // Runs the worker's gather behaviour until its order is no longer a gather; the calls made.
    int mine_until_done(std::size_t worker, int cap = 1000) {
        int calls = 0;
        while (calls < cap) {
            const auto* g = w.units[worker].order.get<Order::Gather>();
            if (!g) break;
            w.order_gather(worker, g->resource);
            ++calls;
        }
        return calls;
    }
};

TEST_F(Harvest, BoxGapAndDepotQueries) {
    const std::size_t a = add(0, WORKER, 100, 100);
    const std::size_t m = field(100 + 11 + 4 + 32, 100, 50);  // 4 px between the boxes
    EXPECT_EQ(w.box_gap_px(a, m), 4);
    w.units[m].x += 256;
    EXPECT_EQ(w.box_gap_px(a, m), 5);

    EXPECT_EQ(World::nearest_depot(w.units, a), std::nullopt);
    const std::size_t far = add(0, DEPOT, 600, 100);
    const std::size_t near = add(0, DEPOT, 300, 100);
    const std::size_t tie = add(0, DEPOT, 100, 300);  // same distance as `near`, later
    add(1, DEPOT, 120, 100);                          // another owner's
    const std::size_t building = add(0, DEPOT, 110, 110);
    w.units[building].completed = false;
    EXPECT_EQ(World::nearest_depot(w.units, a), near);
    w.units[near].lifted = true;  // a lifted hall still takes deliveries
    EXPECT_EQ(World::nearest_depot(w.units, a), near);
    w.units[near].alive = false;
    EXPECT_EQ(World::nearest_depot(w.units, a), tie);
    (void)far;
}

TEST_F(Harvest, FreeMineralSearch) {
    const std::size_t a = add(0, WORKER, 1000, 1000);
    const std::size_t own = field(1000, 1060, 100);
    const std::size_t edge = field(1000 + 256, 1000, 100);  // 256 px: still inside
    const std::size_t beyond = field(1000, 1000 - 257, 100);
    const std::size_t empty = field(1000, 1100, 0);
    (void)beyond;
    (void)empty;
    EXPECT_EQ(World::free_mineral_near(w.units, a, std::nullopt), id(own));
    EXPECT_EQ(World::free_mineral_near(w.units, a, own), id(edge));
    // A worker mining `edge` makes it taken; one only walking to it does not.
    const std::size_t b = add(0, WORKER, 1300, 1000);
    w.units[b].order = Order::Gather{id(edge)};
    EXPECT_EQ(World::free_mineral_near(w.units, a, own), id(edge));
    w.units[b].gather_timer = 10;
    EXPECT_EQ(World::free_mineral_near(w.units, a, own), std::nullopt);
    // The asking worker's own mining never takes a field from it.
    EXPECT_EQ(World::free_mineral_near(w.units, b, own), id(edge));
}

TEST_F(Harvest, MiningTripDeliveryAndReturn) {
    const std::size_t depot = add(0, DEPOT, 500, 300);
    const std::size_t worker = add(0, WORKER, 500, 300 + 41 + 11 + 3);  // 3 px below the depot
    const std::size_t m = field(500, 300 + 41 + 11 + 3 + 11 + 4 + 15 + 1, 100);
    ASSERT_LE(w.box_gap_px(worker, m), 4);
    ASSERT_TRUE(w.issue(id(worker), Order::Gather{id(m)}));
    const std::int32_t minerals = w.players[0].minerals;

    w.order_gather(worker, id(m));
    EXPECT_EQ(w.units[worker].gather_timer, 93);
    EXPECT_EQ(w.units[worker].facing, 128);  // the field lies below
    EXPECT_EQ(w.units[worker].last_resource, id(m));
    // 92 more ticks count the timer down to 1; the next one ends the trip.
    for (int i = 0; i < 92; ++i) w.order_gather(worker, id(m));
    EXPECT_EQ(w.units[worker].gather_timer, 1);
    EXPECT_EQ(w.units[worker].carried_amount, 0);
    w.order_gather(worker, id(m));
    EXPECT_EQ(w.units[worker].gather_timer, 0);
    EXPECT_EQ(w.units[worker].carried_amount, 8);
    EXPECT_EQ(w.units[worker].carried_kind, 1);
    EXPECT_EQ(w.units[m].resource_amount, 92);
    ASSERT_TRUE(w.units[worker].order.is<Order::ReturnCargo>());
    EXPECT_EQ(w.units[worker].order.get<Order::ReturnCargo>()->depot, 0u);

    w.order_return(worker, 0);
    EXPECT_EQ(w.players[0].minerals, minerals + 8);
    EXPECT_EQ(w.players[0].minerals_gathered, 8);
    EXPECT_EQ(w.units[worker].carried_kind, 0);
    EXPECT_EQ(w.units[worker].carried_amount, 0);
    ASSERT_TRUE(w.units[worker].order.is<Order::Gather>());
    EXPECT_EQ(w.units[worker].order.get<Order::Gather>()->resource, id(m));
    (void)depot;
}

TEST_F(Harvest, FarWorkerWalksFirst) {
    const std::size_t worker = add(0, WORKER, 200, 200);
    const std::size_t m = field(600, 200, 100);
    ASSERT_TRUE(w.issue(id(worker), Order::Gather{id(m)}));
    w.order_gather(worker, id(m));
    EXPECT_EQ(w.units[worker].gather_timer, 0);
    EXPECT_GT(w.units[worker].x, 200 * 256);  // stepped toward the field
}

TEST_F(Harvest, LastLoadKillsTheFieldAndTheNextWorkerMovesOn) {
    const std::size_t worker = add(0, WORKER, 500, 500);
    const std::size_t m = field(500, 500 + 11 + 2 + 16, 5);
    const std::size_t other = field(700, 500, 40);
    ASSERT_TRUE(w.issue(id(worker), Order::Gather{id(m)}));
    EXPECT_EQ(mine_until_done(worker), 94);
    EXPECT_EQ(w.units[worker].carried_amount, 5);
    EXPECT_FALSE(w.units[m].alive);
    EXPECT_TRUE(w.units[m].order.is<Order::Die>());

    // A worker still sent to the dead field takes the one nearby.
    const std::size_t late = add(0, WORKER, 520, 520);
    ASSERT_TRUE(w.issue(id(late), Order::Gather{id(m)}));
    w.order_gather(late, id(m));
    ASSERT_TRUE(w.units[late].order.is<Order::Gather>());
    EXPECT_EQ(w.units[late].order.get<Order::Gather>()->resource, id(other));
    EXPECT_EQ(w.units[late].last_resource, id(other));
    // With nothing within 256 px the order ends and nothing is remembered.
    w.units[other].resource_amount = 0;
    const std::size_t last = add(0, WORKER, 520, 540);
    ASSERT_TRUE(w.issue(id(last), Order::Gather{id(m)}));
    w.units[last].last_resource = id(m);
    w.order_gather(last, id(m));
    EXPECT_TRUE(w.units[last].order.is<Order::Idle>());
    EXPECT_EQ(w.units[last].last_resource, std::nullopt);
}

// The free-field search against a plain scan, with fields in and out of the box, empty and dead
// ones, and from one to more than two lanes' worth of fields in the box, a varying share of
// them mined (by live workers with a running timer) or merely aimed at.
TEST_F(Harvest, FreeMineralSearchMatchesAPlainScan) {
    struct Case {
        int fields;       // in the box
        int mined_every;  // every n-th field in the box is mined; 0 = none, 1 = all
    };
    const Case cases[] = {{1, 0}, {1, 1},  {4, 1},  {5, 1},  {7, 2},  {8, 1},  {8, 3},  {9, 1},
                          {9, 2}, {16, 1}, {16, 5}, {17, 1}, {17, 4}, {24, 3}, {25, 1}, {25, 7}};
    std::uint32_t seed = 12345;
    const auto next = [&seed](std::uint32_t range) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<std::int32_t>((seed >> 8) % range);
    };
    for (const auto [count, mined_every] : cases) {
        w = harvest_world();
        const std::size_t worker = add(0, WORKER, 1200, 1200);
        std::vector<std::size_t> all;
        for (int k = 0; k < count; ++k) {
            all.push_back(field(1200 - 250 + next(500), 1200 - 250 + next(500), 50));
        }
        // Outside the box, empty and dead: never an answer.
        all.push_back(field(1200 + 300, 1200, 50));
        all.push_back(field(1200, 1200 + 20, 0));
        all.push_back(field(1200 - 20, 1200, 50));
        w.units[all.back()].alive = false;
        for (int k = 0; k < count; ++k) {
            if (mined_every == 0 || k % mined_every != 0) continue;
            const std::size_t m = add(0, WORKER, 100 + 40 * k, 100);
            w.units[m].order = Order::Gather{id(all[k])};
            w.units[m].gather_timer = static_cast<std::uint16_t>(1 + k);
        }
        // Aimed at without mining, mining with a dead miner, and the asking worker's own field.
        const std::size_t walker = add(0, WORKER, 100, 300);
        w.units[walker].order = Order::Gather{id(all[count - 1])};
        const std::size_t gone = add(0, WORKER, 140, 300);
        w.units[gone].order = Order::Gather{id(all[count / 2])};
        w.units[gone].gather_timer = 5;
        w.units[gone].alive = false;
        w.units[worker].order = Order::Gather{id(all[0])};
        w.units[worker].gather_timer = 7;

        const auto plain = [&](std::optional<std::size_t> excluded) -> std::optional<std::uint32_t> {
            std::optional<std::size_t> best;
            std::int64_t best_d = 0;
            for (std::size_t i = 0; i < w.units.size(); ++i) {
                const SimUnit& c = w.units[i];
                if (i == excluded || !c.alive || c.unit_type != MINERAL || c.resource_amount <= 0) continue;
                const std::int64_t dx = std::int64_t{c.x} - w.units[worker].x;
                const std::int64_t dy = std::int64_t{c.y} - w.units[worker].y;
                if (dx < -65536 || dx > 65536 || dy < -65536 || dy > 65536) continue;
                bool taken = false;
                for (std::size_t k = 0; k < w.units.size(); ++k) {
                    const SimUnit& o = w.units[k];
                    const auto* g = o.order.get<Order::Gather>();
                    taken |= k != worker && o.alive && o.gather_timer != 0 && g && g->resource == c.id;
                }
                const std::int64_t d = (dx / 256) * (dx / 256) + (dy / 256) * (dy / 256);
                if (!taken && (!best || d < best_d)) {
                    best = i;
                    best_d = d;
                }
            }
            if (!best) return std::nullopt;
            return w.units[*best].id;
        };
        for (const std::optional<std::size_t> excluded :
             {std::optional<std::size_t>{}, std::optional{all[0]}, std::optional{all[count - 1]}}) {
            EXPECT_EQ(World::free_mineral_near(w.units, worker, excluded), plain(excluded))
                << count << " fields, every " << mined_every << " mined";
        }
    }
}

TEST_F(Harvest, SecondWorkerTakesAFreeFieldOrWaits) {
    const std::size_t m = field(800, 800, 100);
    const std::size_t a = add(0, WORKER, 800, 800 - 16 - 11 - 2);
    const std::size_t b = add(0, WORKER, 800 - 32 - 11 - 2, 800);
    const std::size_t spare = field(800 + 200, 800, 100);
    ASSERT_TRUE(w.issue(id(a), Order::Gather{id(m)}));
    ASSERT_TRUE(w.issue(id(b), Order::Gather{id(m)}));
    w.order_gather(a, id(m));
    ASSERT_EQ(w.units[a].gather_timer, 93);
    w.order_gather(b, id(m));
    EXPECT_EQ(w.units[b].gather_timer, 0);
    EXPECT_EQ(w.units[b].order.get<Order::Gather>()->resource, id(spare));

    // With the spare one mined too, the third worker waits at its own field.
    const std::size_t c = add(0, WORKER, 800, 800 + 16 + 11 + 2);
    w.units[b].gather_timer = 50;
    ASSERT_TRUE(w.issue(id(c), Order::Gather{id(m)}));
    const std::int32_t cx = w.units[c].x, cy = w.units[c].y;
    for (int i = 0; i < 5; ++i) w.order_gather(c, id(m));
    EXPECT_EQ(w.units[c].gather_timer, 0);
    EXPECT_EQ(w.units[c].order.get<Order::Gather>()->resource, id(m));
    EXPECT_EQ(w.units[c].x, cx);
    EXPECT_EQ(w.units[c].y, cy);
}

TEST_F(Harvest, GasThroughTheBuildingAndOutTheSideFacingTheDepot) {
    const std::size_t depot = add(0, DEPOT, 1200, 400);
    const std::size_t refinery = add(0, REFINERY, 400, 400);
    w.units[refinery].resource_amount = 100;
    const std::size_t worker = add(0, WORKER, 400 + 56 + 11 + 1, 400);
    ASSERT_TRUE(w.issue(id(worker), Order::Gather{id(refinery)}));
    // A second worker waits while the building is in use.
    const std::size_t waiting = add(0, WORKER, 400 - 56 - 11 - 1, 400);
    ASSERT_TRUE(w.issue(id(waiting), Order::Gather{id(refinery)}));

    w.order_gather(worker, id(refinery));
    EXPECT_EQ(w.units[worker].gather_timer, 37);
    w.order_gather(waiting, id(refinery));
    EXPECT_EQ(w.units[waiting].gather_timer, 0);
    EXPECT_EQ(w.units[waiting].order.get<Order::Gather>()->resource, id(refinery));

    EXPECT_EQ(mine_until_done(worker), 37);
    EXPECT_EQ(w.units[worker].carried_kind, 2);
    EXPECT_EQ(w.units[worker].carried_amount, 8);
    EXPECT_EQ(w.units[refinery].resource_amount, 92);
    // Out on the right edge: 56 + 11 + 1 right of the centre, on the depot's line.
    EXPECT_EQ(w.units[worker].x, (400 + 68) * 256);
    EXPECT_EQ(w.units[worker].y, 400 * 256);
    EXPECT_EQ(w.units[worker].facing, 64);

    const std::int32_t gas = w.players[0].gas;
    w.units[worker].x = w.units[depot].x - (58 + 11 + 2) * 256;
    w.order_return(worker, 0);
    EXPECT_EQ(w.players[0].gas, gas + 8);
    EXPECT_EQ(w.players[0].gas_gathered, 8);
}

TEST_F(Harvest, GasExitGeometry) {
    const std::size_t refinery = add(0, REFINERY, 400, 400);
    const std::size_t worker = add(0, WORKER, 400, 400);
    // A depot up and to the left, steeper than the box's diagonal: the top edge.
    const std::size_t depot = add(0, DEPOT, 400 - 100, 400 - 300);
    w.place_at_gas_exit(worker, refinery);
    // hx = 56 + 11 + 1 = 68, hy = 32 + 11 + 1 = 44; 68 * 300 > 44 * 100, so y is pinned.
    EXPECT_EQ(w.units[worker].y, (400 - 44) * 256);
    EXPECT_EQ(w.units[worker].x, (400 + (-100 * 44) / 300) * 256);
    EXPECT_EQ(w.units[worker].facing, 243);  // atan2(-100, 300) is -13.1 steps
    EXPECT_TRUE(w.units[worker].waypoints.empty());
    EXPECT_EQ(w.units[worker].path_goal, std::nullopt);

    // An unwalkable exit cell: the worker stays and only turns.
    World blocked = harvest_world(std::pair{(400u + 68) / 8, 400u / 8});
    auto r = blocked.spawn(0, REFINERY, 400, 400);
    auto k = blocked.spawn(0, WORKER, 390, 400);
    auto d = blocked.spawn(0, DEPOT, 1200, 400);
    ASSERT_TRUE(r && k && d);
    blocked.units[*k].facing = 0;
    blocked.place_at_gas_exit(*k, *r);
    EXPECT_EQ(blocked.units[*k].x, 390 * 256);
    EXPECT_EQ(blocked.units[*k].facing, 64);
    // Off the map's left side: the same.
    World edge = harvest_world();
    r = edge.spawn(0, REFINERY, 40, 400);
    k = edge.spawn(0, WORKER, 60, 400);
    d = edge.spawn(0, DEPOT, 20, 400);
    ASSERT_TRUE(r && k && d);
    edge.place_at_gas_exit(*k, *r);
    EXPECT_EQ(edge.units[*k].x, 60 * 256);
    EXPECT_EQ(edge.units[*k].facing, 192);
    (void)depot;
}

TEST_F(Harvest, GeyserAndDepletedGas) {
    const std::size_t geyser = add(0, GEYSER, 600, 600);
    w.units[geyser].resource_amount = 500;
    const std::size_t worker = add(0, WORKER, 700, 700);
    // A bare geyser: the order ends.
    ASSERT_TRUE(w.issue(id(worker), Order::Gather{id(geyser)}));
    w.order_gather(worker, id(geyser));
    EXPECT_TRUE(w.units[worker].order.is<Order::Idle>());
    // With a completed gas building on it (any owner) the worker is sent there.
    const std::size_t refinery = add(1, REFINERY, 600 + 63, 600 - 63);
    ASSERT_TRUE(w.issue(id(worker), Order::Gather{id(geyser)}));
    w.order_gather(worker, id(geyser));
    ASSERT_TRUE(w.units[worker].order.is<Order::Gather>());
    EXPECT_EQ(w.units[worker].order.get<Order::Gather>()->resource, id(refinery));
    // An empty gas building ends the order and is forgotten, but stays.
    w.units[worker].last_resource = id(refinery);
    w.order_gather(worker, id(refinery));
    EXPECT_TRUE(w.units[worker].order.is<Order::Idle>());
    EXPECT_EQ(w.units[worker].last_resource, std::nullopt);
    EXPECT_TRUE(w.units[refinery].alive);
    // An unknown id ends it as well.
    w.units[worker].order = Order::Gather{9999};
    w.order_gather(worker, 9999);
    EXPECT_TRUE(w.units[worker].order.is<Order::Idle>());
}

TEST_F(Harvest, ReturnWithoutDepotOrLoad) {
    const std::size_t m = field(300, 300, 100);
    const std::size_t worker = add(0, WORKER, 300, 400);
    add(1, DEPOT, 300, 500);  // not the worker's
    w.units[worker].carried_amount = 8;
    w.units[worker].carried_kind = 1;
    w.units[worker].last_resource = id(m);
    w.units[worker].order = Order::ReturnCargo{0};
    w.order_return(worker, 0);
    EXPECT_TRUE(w.units[worker].order.is<Order::Idle>());
    EXPECT_EQ(w.units[worker].carried_amount, 8);
    EXPECT_EQ(w.units[worker].carried_kind, 1);

    // Empty-handed: straight back to the remembered field.
    w.units[worker].carried_amount = 0;
    w.units[worker].carried_kind = 0;
    w.units[worker].order = Order::ReturnCargo{0};
    w.order_return(worker, 0);
    ASSERT_TRUE(w.units[worker].order.is<Order::Gather>());
    EXPECT_EQ(w.units[worker].order.get<Order::Gather>()->resource, id(m));
    EXPECT_EQ(w.players[0].minerals_gathered, 0);
}

TEST_F(Harvest, RepairCostsAThirdOfTheMineralsAndNoGas) {
    const std::size_t bunker = add(1, BUNKER, 400, 400);  // another player's: still repaired
    const std::size_t worker = add(0, WORKER, 400, 400 + 30);
    w.units[bunker].hp = 0;
    w.players[0].minerals = 1000;
    w.players[0].gas = 50;
    ASSERT_TRUE(w.issue(id(worker), Order::Repair{id(bunker)}));
    // Gain 256000 * 27 / 4800 = 1440 per tick, owed 144 / 256 mineral per tick.
    w.order_repair(worker, id(bunker));
    EXPECT_EQ(w.units[bunker].hp, 1440);
    EXPECT_EQ(w.units[worker].repair_cost_acc, 144);
    EXPECT_EQ(w.players[0].minerals, 1000);
    w.order_repair(worker, id(bunker));
    EXPECT_EQ(w.players[0].minerals, 999);
    EXPECT_EQ(w.players[0].minerals_spent, 1);
    EXPECT_EQ(w.units[worker].repair_cost_acc, 288 - 256);
    int ticks = 2;
    while (w.units[worker].order.is<Order::Repair>() && ticks < 1000) {
        w.order_repair(worker, id(bunker));
        ++ticks;
    }
    EXPECT_EQ(w.units[bunker].hp, 1000 * 256);
    EXPECT_EQ(ticks, 179);  // 178 ticks of repair, then the full target ends it
    EXPECT_EQ(w.players[0].minerals_spent, 100);
    EXPECT_EQ(w.players[0].minerals, 900);
    EXPECT_EQ(w.players[0].gas, 50);
    EXPECT_EQ(w.units[worker].repair_cost_acc, 0);
}

TEST_F(Harvest, RepairStopsAndWalks) {
    const std::size_t tank = add(0, TANK, 400, 400);
    const std::size_t worker = add(0, WORKER, 400, 400 + 48);
    const std::size_t soldier = add(0, 0, 300, 300);
    // Full hit points: ends at once.
    w.units[worker].order = Order::Repair{id(tank)};
    w.order_repair(worker, id(tank));
    EXPECT_TRUE(w.units[worker].order.is<Order::Idle>());
    // Not mechanical nor a building; itself; unknown.
    w.units[soldier].hp = 1;
    for (std::uint32_t t : {id(soldier), id(worker), 9999u}) {
        w.units[worker].hp = 1;
        w.units[worker].order = Order::Repair{t};
        w.order_repair(worker, t);
        EXPECT_TRUE(w.units[worker].order.is<Order::Idle>()) << t;
    }

    // Broke: repairing goes on only while the debt stays below a whole mineral.
    // Tank: gain 38400 * 27 / 36000 = 28, owed 150 * 256 * 28 / 115200 = 9 per tick.
    w.units[tank].hp = 100;
    w.players[0].minerals = 0;
    w.units[worker].order = Order::Repair{id(tank)};
    int ticks = 0;
    while (w.units[worker].order.is<Order::Repair>() && ticks < 100) {
        w.order_repair(worker, id(tank));
        ++ticks;
    }
    EXPECT_EQ(ticks, 29);  // 28 ticks owe 252; the 29th would owe 261
    EXPECT_EQ(w.units[tank].hp, 100 + 28 * 28);
    EXPECT_EQ(w.units[worker].repair_cost_acc, 261);  // kept for later
    EXPECT_EQ(w.players[0].minerals, 0);

    // Out of reach: 49 px away the worker walks first.
    w.players[0].minerals = 10;
    w.units[worker].y = (400 + 49) * 256;
    w.units[worker].order = Order::Repair{id(tank)};
    const std::int32_t hp = w.units[tank].hp;
    w.order_repair(worker, id(tank));
    EXPECT_EQ(w.units[tank].hp, hp);
    EXPECT_LT(w.units[worker].y, (400 + 49) * 256);
}

// One depot, eight fields in an arc above it and four workers, through the whole step for
// 3,000 ticks: the gathered total is pinned, and the books must balance.
TEST(HarvestRun, FourWorkersEightFields) {
    World w = harvest_world();
    auto depot = w.spawn(0, DEPOT, 1024, 1024);
    ASSERT_TRUE(depot);
    std::vector<std::uint32_t> fields;
    for (int k = 0; k < 8; ++k) {
        auto f = w.spawn(0 + 1, MINERAL, 1024 - 224 + k * 64, 1024 - 200 + (k % 2) * 24);
        ASSERT_TRUE(f);
        w.units[*f].resource_amount = 1500;
        fields.push_back(w.units[*f].id);
    }
    std::vector<std::size_t> workers;
    for (int k = 0; k < 4; ++k) {
        auto i = w.spawn(0, WORKER, 1024 - 48 + k * 32, 1024 - 41 - 14);
        ASSERT_TRUE(i);
        workers.push_back(*i);
        ASSERT_TRUE(w.issue(w.units[*i].id, Order::Gather{fields[3 + (k % 2)]}));
    }
    const std::int32_t start = w.players[0].minerals;
    for (int t = 0; t < 3000; ++t) w.step();

    std::int32_t left = 0;
    for (std::uint32_t f : fields) left += w.unit(f)->resource_amount;
    std::int32_t carried = 0;
    for (std::size_t i : workers) carried += w.units[i].carried_amount;
    const std::int32_t gathered = w.players[0].minerals_gathered;
    EXPECT_EQ(gathered, w.players[0].minerals - start);
    EXPECT_EQ(gathered % 8, 0);
    EXPECT_EQ(8 * 1500 - left, gathered + carried);
    EXPECT_EQ(gathered, 600);
    EXPECT_EQ(left, 8 * 1500 - 608);  // one load still on its way
    // Every worker took part.
    for (std::size_t i : workers) {
        EXPECT_TRUE(w.units[i].last_resource.has_value()) << i;
    }
}

// A worker builds a refinery on a geyser through the whole step, which takes the geyser's place;
// a worker then told to gather from the geyser mines the refinery.
TEST(HarvestRun, AGeyserLeadsToTheRefineryBuiltOnIt) {
    World w = harvest_world();
    w.players[0].minerals = 500;
    w.players[0].cheat_no_requirements = true;
    ASSERT_TRUE(w.spawn(0, DEPOT, 1200, 400));
    const std::size_t geyser = *w.spawn(0, GEYSER, 400, 400);
    w.units[geyser].resource_amount = 300;
    const std::size_t builder = *w.spawn(0, WORKER, 400 + 70, 400);
    const std::size_t miner = *w.spawn(0, WORKER, 800, 400);
    ASSERT_TRUE(w.issue(w.units[builder].id, Order::Build{REFINERY, Point{400, 400}}));
    std::optional<std::size_t> refinery;
    for (int t = 0; t < 300 && !refinery; ++t) {
        w.step();
        for (std::size_t i = 0; i < w.units.size(); ++i) {
            if (w.units[i].unit_type == REFINERY && w.units[i].completed) refinery = i;
        }
    }
    ASSERT_TRUE(refinery);
    EXPECT_FALSE(w.units[geyser].alive);
    EXPECT_EQ(w.units[*refinery].resource_amount, 300);
    EXPECT_EQ(w.players[0].minerals, 400);

    w.act_log.emplace();
    ASSERT_TRUE(w.issue(w.units[miner].id, Order::Gather{w.units[geyser].id}));
    bool mined_there = false;
    for (int t = 0; t < 400 && w.players[0].gas_gathered == 0; ++t) {
        w.step();
        const auto* g = w.units[miner].order.get<Order::Gather>();
        mined_there = mined_there || (g && g->resource == w.units[*refinery].id);
    }
    EXPECT_TRUE(mined_there);
    EXPECT_EQ(w.players[0].gas_gathered, 8);
    EXPECT_EQ(w.units[*refinery].resource_amount, 292);
    EXPECT_EQ(w.units[miner].last_resource, w.units[*refinery].id);
    EXPECT_EQ(w.act_log->size(), 1u) << "sending the worker on is not a player's act";
}

}  // namespace
}  // namespace vornakel::sim

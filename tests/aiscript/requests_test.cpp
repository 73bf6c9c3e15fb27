/*
 * Drives the script AI's requests for supply, workers, buildings and research straight through
 * CampaignAi, without the match loop. A test usually builds a small World, places units by type
 * number, calls one upkeep or request method and then reads the orders and lists left behind. What
 * the AI owns is counted from training queues, living units and morph targets together, because
 * work under way must count or it would be ordered again. Several passes depend on the tick, so
 * tests set it by hand. The last tests run raw script bytes and check how large the thread tree
 * grows.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "aiscript/kit.hpp"
#include "sim/world.hpp"

namespace vornakel::aiscript {
namespace {

using test::match_data;
using test::thread_of;
using sim::Order;
using sim::Race;
using sim::SimUnit;
using sim::World;

// Players start with 5000 of each resource and the supply cheat, so cost does not decide a result
// unless a test changes these values itself.
World make_world(std::vector<Race> races, SharedGameData data = match_data()) {
    World w = fixtures::WorldBuilder(std::move(data)).size(64, 64).players(std::move(races)).build();
    for (sim::Player& p : w.players) {
        p.cheat_unlimited_supply = true;
        p.minerals = 5000;
        p.gas = 5000;
    }
    return w;
}

// Gives back the unit's id, not its index, because the tests look units up later with World::unit.
// A failed spawn fails the test and yields 0. The completed flag is overwritten after the spawn,
// so units count as finished unless the caller passes false.
std::uint32_t add(World& w, std::uint8_t owner, std::uint16_t type, std::int32_t x, std::int32_t y,
                  bool completed = true) {
    const auto i = w.spawn_px(owner, type, x, y);
    EXPECT_TRUE(i);
    if (!i) return 0;
    w.units[*i].completed = completed;
    return w.units[*i].id;
}

// Assembles one line of script and decodes it again, so request methods can be called without
// running a thread. The source must hold exactly one instruction; with none, the test fails and a
// default instruction avoids reading an empty vector.
AiInstruction instruction(std::string_view source) {
    const auto ins = decode(fixtures::assemble_ai_code(source));
    EXPECT_EQ(ins.size(), 1u);
    return ins.empty() ? AiInstruction{} : ins[0];
}

// The unit types of the Build orders units hold now.
std::vector<std::uint16_t> building_orders(const World& w) {
    std::vector<std::uint16_t> out;
    for (const SimUnit& u : w.units)
        if (const auto* b = u.order.get<Order::Build>()) out.push_back(b->unit_type);
    return out;
}

// Counts units of a type including those still being made: queued in training, alive, or morphing
// towards it. The type and morph target tests are joined by "or", so one unit adds at most 1 even
// if both match.
std::int32_t have(const World& w, std::uint8_t player, std::uint16_t type) {
    std::int32_t n = CampaignAi::training_count(player, w.units, type);
    for (const SimUnit& u : w.units)
        n += u.alive && u.owner == player && (u.unit_type == type || u.morph_target == type);
    return n;
}

TEST(AiRequests, SupplyIsMadeWithFourHalfUnitsLeft) {
    // The two values sit on either side of the threshold: 2 + 200 + 193 = 395 leaves five
    // half-units and orders nothing, while 194 gives 396, leaves four and must order a supply
    // building.
    for (const int used_by_strider : {193, 194}) {
        fixtures::GameDataBuilder b;
        b.match_types();
        // The requirement is stored in a small number, so the load is split over two unit types;
        // 393 or 394 on a single unit would not fit in eight bits.
        b.unit(65).supply_required = 200;
        b.unit(66).supply_required = static_cast<std::uint8_t>(used_by_strider);
        World w = make_world({Race::Vedadod}, b.build());
        add(w, 0, 154, 640, 640);
        add(w, 0, 64, 640, 720);  // 2 half-units
        add(w, 0, 65, 900, 900);
        add(w, 0, 66, 940, 900);
        // Checked before the AI runs, so that a change in the unit data shows up here and not as a
        // puzzling upkeep result.
        ASSERT_EQ(w.supply_used(0), 2 + 200 + used_by_strider);
        CampaignAi t = thread_of("Goto 0\n");
        t.maintain_supply(w);
        if (used_by_strider == 193) {
            EXPECT_TRUE(building_orders(w).empty()) << "395 of 400 used";
        } else {
            EXPECT_EQ(building_orders(w), (std::vector<std::uint16_t>{156})) << "396 of 400 used";
        }
    }
}

TEST(AiRequests, WorkerUpkeepStopsAtTheCap) {
    // With one town hall and no maximum, upkeep stops at 24. A maximum of 40 lets it go past that,
    // but it still ends at 30; 12 is obeyed as given, and 0 is a real cap that adds nothing to the
    // three workers present.
    const struct {
        std::optional<std::uint8_t> max;
        int start;
        int expected;
    } cases[] = {{std::nullopt, 20, 24}, {40, 26, 30}, {12, 9, 12}, {0, 3, 3}};
    for (const auto& c : cases) {
        World w = make_world({Race::Veveda});
        add(w, 0, 106, 640, 640);
        // Workers stand 16 pixels apart in rows of 20, so a start of 26 puts six of them in a
        // second row.
        for (int k = 0; k < c.start; ++k) add(w, 0, 7, 400 + 16 * (k % 20), 800 + 16 * (k / 20));
        CampaignAi t = thread_of("Goto 0\n");
        if (c.max) t.max_counts[7] = *c.max;
        // Eight calls are more than the four additions the largest case expects, so the final
        // count shows where upkeep stops and not how often it was called.
        for (int k = 0; k < 8; ++k) t.worker_upkeep(w);
        EXPECT_EQ(have(w, 0, 7), c.expected) << "start " << c.start;
    }
}

TEST(AiRequests, BuildRequestsKeepTheLargerCount) {
    const struct {
        const char* first;
        const char* second;
        std::uint8_t count;
    } cases[] = {{"RequestBuild 3 0 0", "RequestBuild 1 0 0", 3},
                 {"RequestBuild 1 0 0", "RequestBuild 3 0 0", 3}};
    for (const auto& c : cases) {
        World w = make_world({Race::Veveda});
        // Without minerals the requests cannot be paid for, so they stay in the list where the
        // merging can be seen.
        w.players[0].minerals = 0;
        CampaignAi t = thread_of("Goto 0\n");
        t.request_build(w, instruction(c.first));
        t.request_build(w, instruction(c.second));
        // A request for another type gets its own entry. The instruction names the count first and
        // the stored pair names the type first, so "RequestBuild 2 7 0" becomes {7, 2}.
        t.request_build(w, instruction("RequestBuild 2 7 0"));
        using Req = std::vector<std::pair<std::uint16_t, std::uint8_t>>;
        EXPECT_EQ(t.build_requests, (Req{{0, c.count}, {7, 2}})) << c.first;
    }
}

TEST(AiRequests, ResearchIsKeptOnlyWhileItCanBeServed) {
    const struct {
        const char* name;
        const char* request;
        std::vector<Research> expected;
    } cases[] = {
        {"level reached", "RequestUpgrade 1 3 0", {}},
        {"next level", "RequestUpgrade 2 3 0", {{0, 3, 2}}},
        {"tech without a building", "RequestTech 4 0", {}},
        {"tech beyond the flags", "RequestTech 50 0", {}},
        {"upgrade no building makes", "RequestUpgrade 1 61 0", {}},
        {"tech already had", "RequestTech 2 0", {}},
        {"tech to do", "RequestTech 1 0", {{1, 1, 0}}},
    };
    for (const auto& c : cases) {
        World w = make_world({Race::Veveda});
        // Upgrade 3 is at level 1 and tech 2 is known. Asking for level 1 again is therefore
        // dropped, while level 2 is kept as {0, 3, 2}: kind 0 for an upgrade, then its number and
        // level. A tech is stored with kind 1 and level 0.
        w.players[0].upgrade_levels[3] = 1;
        w.players[0].researched[2] = 1;
        CampaignAi t = thread_of("Goto 0\n");
        t.request_research(w, instruction(c.request));
        t.request_research(w, instruction(c.request));  // an equal entry is not added twice
        EXPECT_EQ(t.pending_research, c.expected) << c.name;
    }
    // A script waiting on research nothing can serve goes on.
    World w = make_world({Race::Veveda});
    // Tech 4 is dropped when requested, so WaitResearch finds nothing pending and ArmyOn runs in
    // the same update.
    CampaignAi t = thread_of("RequestTech 4 0\nWaitResearch\nArmyOn\nFinish\n");
    t.update(w, std::nullopt);
    EXPECT_TRUE(t.army_topup);
    // Tech 1 can be served in principle and stays pending, as the player has no building for it
    // yet. The thread therefore stops at WaitResearch, before ArmyOn, and looks again 24 ticks
    // later.
    CampaignAi waits = thread_of("RequestTech 1 0\nWaitResearch\nArmyOn\nFinish\n");
    waits.update(w, std::nullopt);
    EXPECT_FALSE(waits.army_topup);
    EXPECT_EQ(waits.wake_tick, w.tick + 24);
}

TEST(AiRequests, PendingResearchStartsAtItsBuilding) {
    World w = make_world({Race::Vare});
    CampaignAi t = thread_of("Goto 0\n");
    t.request_research(w, instruction("RequestTech 11 0"));
    ASSERT_EQ(t.pending_research, (std::vector<Research>{{1, 11, 0}}));  // no hatchery yet
    const std::uint32_t lair = add(w, 0, 132, 640, 640);
    // The request pass is due when tick plus player is a multiple of 24, so 24 suits player 0. The
    // entry leaves the list once the building has taken the order.
    w.tick = 24;
    t.start_pending_research(w);
    EXPECT_TRUE(t.pending_research.empty());
    EXPECT_EQ(w.unit(lair)->order, (Order{Order::Research{11}}));
}

TEST(AiRequests, LarvaeMorphAndEggsCountAsTheirType) {
    World w = make_world({Race::Vare});
    // Creep is laid over the whole map so that its spread plays no part in the result.
    w.creep_level.assign(w.creep_level.size(), 3);
    w.creep.assign(w.creep.size(), 1);
    add(w, 0, 131, 640, 640);
    for (int k = 0; k < 5; ++k) add(w, 0, 35, 600 + 16 * k, 720);
    CampaignAi t = thread_of("Goto 0\n");
    t.max_counts[41] = 3;
    // Five calls meet five larvae, so the maximum of 3 is what ends the morphing. Eggs have to
    // count towards it at once, or the fourth and fifth calls would morph the remaining larvae.
    for (int k = 0; k < 5; ++k) t.worker_upkeep(w);
    EXPECT_EQ(have(w, 0, 41), 3);  // three eggs, two larvae left
    std::int32_t larvae = 0;
    for (const SimUnit& u : w.units) larvae += u.unit_type == 35;
    EXPECT_EQ(larvae, 2);
}

TEST(AiRequests, ThreeWorkersOnGasAndIdleOnesToTheNearestField) {
    // On gas: last gathered there, or walking there with a Gather order.
    const struct {
        int on_gas;
        bool by_order;
        int idle;
        int new_gas_orders;
    } cases[] = {{3, false, 2, 0}, {3, true, 2, 0}, {1, false, 3, 2}, {0, false, 1, 1}};
    for (const auto& c : cases) {
        World w = make_world({Race::Veveda});
        const std::uint32_t far_field = add(w, 0, 176, 1500, 1500);
        const std::uint32_t near_field = add(w, 0, 177, 700, 600);
        const std::uint32_t empty_field = add(w, 0, 178, 660, 660);  // nearest, but mined out
        const std::uint32_t refinery = add(w, 0, 110, 300, 300);
        w.unit(refinery)->resource_amount = 500;
        w.unit(far_field)->resource_amount = 100;
        w.unit(near_field)->resource_amount = 100;
        for (int k = 0; k < c.on_gas; ++k) {
            const std::uint32_t id = add(w, 0, 7, 340, 340 + 16 * k);
            if (c.by_order) {
                ASSERT_TRUE(w.issue(id, Order::Gather{refinery}));
            } else {
                // This worker was given no Gather order, so last_resource alone marks it as
                // working on gas.
                w.unit(id)->last_resource = refinery;
            }
        }
        // The counts below look at these workers alone; orders given to those already on gas do
        // not enter them.
        std::vector<std::uint32_t> idle;
        for (int k = 0; k < c.idle; ++k) idle.push_back(add(w, 0, 7, 640, 640 + 16 * k));
        CampaignAi t = thread_of("Goto 0\n");
        t.keep_workers_mining(w);
        int to_gas = 0, to_near = 0;
        for (const std::uint32_t id : idle) {
            const Order& o = w.unit(id)->order;
            to_gas += o == Order{Order::Gather{refinery}};
            to_near += o == Order{Order::Gather{near_field}};
            EXPECT_NE(o, Order{Order::Gather{far_field}});
            EXPECT_NE(o, Order{Order::Gather{empty_field}});
        }
        EXPECT_EQ(to_gas, c.new_gas_orders) << c.on_gas << " on gas";
        EXPECT_EQ(to_near, c.idle - c.new_gas_orders) << c.on_gas << " on gas";
    }
}

TEST(AiRequests, RequestPassRunsWhenTickPlusPlayerIsAMultipleOf24) {
    World w = make_world({Race::Veveda, Race::Veveda, Race::Veveda, Race::Veveda});
    const std::uint32_t cc = add(w, 3, 106, 640, 640);
    CampaignAi t = thread_of("Goto 0\n", 3);
    // Twenty is far more than the four workers trained in this test, so the request is still open
    // at the second pass.
    t.build_requests = {{7, 20}};
    CampaignAi child = thread_of("Goto 0\n", 3);
    child.build_requests = {{7, 20}};
    t.children.push_back(child);
    std::vector<std::uint64_t> trained_at;
    // The loop moves the tick itself and the World is never stepped, so nothing finishes training
    // and have() can only rise through new orders.
    for (w.tick = 0; w.tick < 48; ++w.tick) {
        const std::int32_t before = have(w, 3, 7);
        t.start_pending_research(w);
        // The tick is noted once per added worker, so a pass that serves parent and child appears
        // twice. For player 3, 21 + 3 = 24 and 45 + 3 = 48 are the two passes within 48 ticks.
        for (std::int32_t k = before; k < have(w, 3, 7); ++k) trained_at.push_back(w.tick);
    }
    // The parent's request and then the child's, on ticks 21 and 45.
    EXPECT_EQ(trained_at, (std::vector<std::uint64_t>{21, 21, 45, 45}));
    EXPECT_TRUE(w.unit(cc)->order.is<Order::Train>());
}

TEST(AiRequests, BuildingMorphsAndAddOnsFallBackToAWorker) {
    World w = make_world({Race::Vare});
    // Creep covers the whole map, so finding a place for the building does not depend on how far
    // it has spread.
    w.creep_level.assign(w.creep_level.size(), 3);
    w.creep.assign(w.creep.size(), 1);
    const std::uint32_t hive = add(w, 0, 133, 640, 640);
    add(w, 0, 142, 900, 640);
    const std::uint32_t drone = add(w, 0, 41, 640, 760);
    // No hatchery to morph: a drone goes to build the lair near the town hall.
    EXPECT_TRUE(CampaignAi::try_build(0, w, 132));
    const auto* b = w.unit(drone)->order.get<Order::Build>();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->unit_type, 132);
    const sim::SimUnit& h = *w.unit(hive);
    // The build position is in pixels and the unit's own position in fixed point, hence the
    // conversion. The limit is 20 tiles of 32 pixels, 640 pixels along each axis.
    EXPECT_LE(std::abs(b->pos.x - sim::fixed_to_px(h.x)), 20 * 32);
    EXPECT_LE(std::abs(b->pos.y - sim::fixed_to_px(h.y)), 20 * 32);
    // The builder on its way counts as the building.
    EXPECT_TRUE(CampaignAi::try_build(0, w, 132));
    EXPECT_EQ(building_orders(w).size(), 1u);

    // With a hatchery the hatchery morphs.
    World m = make_world({Race::Vare});
    const std::uint32_t hatchery = add(m, 0, 131, 640, 640);
    add(m, 0, 142, 900, 640);
    const std::uint32_t idle_drone = add(m, 0, 41, 640, 760);
    EXPECT_TRUE(CampaignAi::try_build(0, m, 132));
    // The morph keeps the unit and its id: the same entry now has type 132 and is unfinished. The
    // drone could have built it too and must stay idle, which shows that the morph is tried before
    // a worker.
    EXPECT_EQ(m.unit(hatchery)->unit_type, 132);
    EXPECT_FALSE(m.unit(hatchery)->completed);
    EXPECT_TRUE(m.unit(idle_drone)->order.is<Order::Idle>());
}

// The fuzz target's run of a raw script: player 0 of a two-player 32x32 match with 3,000 of each
// resource, two updates from tick 23; the size of the thread tree after them.
std::size_t fuzz_tree_size(std::span<const std::uint8_t> code) {
    World w = fixtures::WorldBuilder(match_data())
                  .size(32, 32)
                  .players({Race::Veveda, Race::Vare})
                  .start(0, 400, 400)
                  .start(1, 700, 700)
                  .build();
    for (sim::Player& p : w.players) p.minerals = p.gas = 3000;
    AiScript script;
    script.bytes = std::make_shared<const Bytes>(code.begin(), code.end());
    CampaignAi t(0, script);
    // Starting at 23 puts the second update on tick 24, when the request pass of player 0 is due,
    // so the threads forked in the first update then have their requests served as well.
    w.tick = 23;
    for (int s = 0; s < 2; ++s, ++w.tick) t.update(w, sim::Point{700, 700});
    return t.tree_size();
}

// A script found by fuzzing: its forks fill a 256-thread tree whose threads all spawn units and
// keep build and research requests, and every thread retried every request (each child's pass
// twice), each attempt scanning thousands of units: two steps took 50 s under the sanitizers.
TEST(AiRequests, AFullTreeOfRequestingThreadsStaysCheap) {
    static constexpr std::uint8_t CODE[] = {
        0x31, 0x2f, 0x2f, 0x5d, 0x5d, 0x5d, 0x5d, 0x23, 0x6c, 0x6c, 0x00, 0x00,
        0x5d, 0x5d, 0x2d, 0x31, 0x2f, 0x2f, 0x5d, 0x5d, 0x00, 0x00, 0x00, 0x0b,
        0x33, 0x3b, 0x0c, 0x06, 0x01, 0x6f, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00,
        0x07, 0x01, 0x03, 0x00, 0x00, 0x05, 0x00, 0x28, 0x00, 0x48, 0x2e, 0x00,
        0x40, 0x00, 0x00, 0x47, 0x02, 0x18, 0x00, 0x00, 0x19, 0x00, 0x4b, 0x04,
        0x00, 0x00, 0x41, 0x33, 0x02, 0x30, 0x00, 0x23, 0x25, 0x27, 0x10, 0x10,
        0x10, 0xff, 0xff, 0xff, 0xff, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10,
        0x1f, 0x0d, 0x03, 0xff, 0x10, 0x10, 0x10, 0x10, 0x49, 0x10, 0x10, 0x00,
        0x2f, 0x2f, 0x2f, 0x2f, 0x00,
    };
    // A full tree shows that the costly case is still reached. Time is not measured here: lost
    // speed would show as a very slow test, not as a failed expectation.
    EXPECT_EQ(fuzz_tree_size(CODE), TREE_THREAD_CAP);
}

// Another fuzzed script: a 256-thread tree whose threads loop on JumpIfPathToEnemy, each call a
// whole ground search over the map, so two steps took 50 s under the sanitizers.
TEST(AiRequests, ATreeAskingForPathsStaysCheap) {
    static constexpr std::uint8_t CODE[] = {
        0x00, 0x13, 0x00, 0x00, 0x58, 0x56, 0x58, 0x58, 0x03, 0x49, 0x00, 0x00,
        0x00, 0x03, 0x33, 0x3b, 0x09, 0x06, 0x01, 0x00, 0x08, 0x00, 0x58, 0x58,
        0x6f, 0x00, 0x00, 0x00, 0x07, 0x01, 0x03, 0x00, 0x00, 0x05, 0x00, 0x28,
        0x00, 0x48, 0x2e, 0x00, 0x3c, 0x23, 0x00, 0x47, 0x02, 0x18, 0x00, 0x00,
        0x00, 0x00, 0x58, 0x56, 0x58, 0x58, 0x03, 0x49, 0x00, 0x00, 0x00, 0x03,
        0x33, 0x3b, 0x09, 0x06, 0x01, 0x00, 0x08, 0x00, 0x58, 0x58, 0x6f, 0x00,
        0x00, 0x00, 0x07, 0x61, 0x74, 0x68, 0x65, 0x72, 0x00, 0x72, 0x58, 0x48,
        0x00, 0x58,
    };
    // The size must be the full cap here too; a script that stopped forking early would no longer
    // put the path searches under load.
    EXPECT_EQ(fuzz_tree_size(CODE), TREE_THREAD_CAP);
}

}  // namespace
}  // namespace vornakel::aiscript

/*
 * Runs campaign AI threads, written as short text scripts, against a small simulated world and
 * checks the state they leave. thread_of turns a script into a thread, step updates it and
 * advances the tick, and the tests read its public fields afterwards. Calling update or execute
 * directly looks at one update or one instruction. Child threads live inside their parent, so
 * stepping the root drives the whole tree. Several tests pin the limits on instructions per step,
 * call stack, children and tree size, since scripts may loop or fork without end.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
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
using sim::World;

// Supply is unlimited for the players here so that it cannot influence a script test. A test about
// supply has to switch the cheat off again for its player.
World make_world(std::vector<Race> races = {Race::Veveda, Race::Veveda}) {
    World w = fixtures::WorldBuilder(match_data()).size(64, 64).players(std::move(races)).build();
    for (sim::Player& p : w.players) p.cheat_unlimited_supply = true;
    return w;
}

// One simulation step of the thread alone: its update, then the next tick.
void step(CampaignAi& t, World& w) {
    // The tick moves only after the update, so the first step runs at the tick the test has set.
    // With tick 100, "Wait 3" therefore wakes at 103.
    t.update(w, std::nullopt);
    ++w.tick;
}

// Counts the levels below a thread: 0 without children, 2 for a root whose child has a child. The
// root itself is not counted, which is why a straight chain holds depth_of + 1 threads.
std::size_t depth_of(const CampaignAi& t) {
    std::size_t d = 0;
    for (const CampaignAi& c : t.children) d = std::max(d, 1 + depth_of(c));
    return d;
}

TEST(AiThread, StartsAtItsStartValues) {
    const CampaignAi t = thread_of("Wait 5\nGoto 0\n", 3);
    EXPECT_EQ(t.instructions.size(), 2u);
    EXPECT_EQ(ai_script_id(t.script), ai_script_id("TEST"));
    EXPECT_EQ(t.player, 3);
    EXPECT_EQ(t.pc, 0u);
    EXPECT_EQ(t.rng, 0x9e3779b97f4a7c15ull);
    EXPECT_FALSE(t.finished());
    EXPECT_FALSE(t.town_started || t.army_topup || t.supply_upkeep || t.persistent);
    EXPECT_TRUE(t.children.empty() && t.call_stack.empty() && t.max_counts.empty());
}

TEST(AiThread, GotoLoopRuns128InstructionsAStep) {
    World w = make_world();
    CampaignAi t = thread_of("Goto 0\n");
    step(t, w);
    // "Goto 0" never yields, so only the instruction budget ends the step. The next step gets a
    // fresh budget, giving 128 + 128 = 256, and using it up does not finish the thread.
    EXPECT_EQ(t.executed, 128u);
    EXPECT_EQ(t.pc, 0u);
    step(t, w);
    EXPECT_EQ(t.executed, 256u);
    EXPECT_FALSE(t.finished());
}

TEST(AiThread, RunningOffTheEndFinishesAtTheNextUpdate) {
    const struct {
        const char* name;
        const char* source;
        // True where the first update already finds nothing to run or meets Finish. "EnableTown"
        // and "Goto 99" still execute one instruction and merely leave pc past the end, which the
        // second update notices.
        bool finished_after_first;
    } cases[] = {
        {"plain last instruction", "EnableTown\n", false},
        {"jump past the end", "Goto 99\n", false},
        {"no instructions", "", true},
        {"only a cut instruction", ".byte 0x02 0x05\n", true},
        {"finish", "Finish\nEnableTown\n", true},
    };
    for (const auto& c : cases) {
        World w = make_world();
        CampaignAi t = thread_of(c.source);
        step(t, w);
        EXPECT_EQ(t.finished(), c.finished_after_first) << c.name;
        const std::uint64_t ran = t.executed;
        step(t, w);
        step(t, w);
        EXPECT_TRUE(t.finished()) << c.name;
        EXPECT_EQ(t.executed, ran) << c.name;  // a finished thread runs nothing more
    }
}

TEST(AiThread, WaitsYieldUntilTheirTick) {
    World w = make_world();
    // A start other than 0 shows that wake_tick is an absolute tick (100 + 3) and not the length
    // of the wait.
    w.tick = 100;
    CampaignAi t = thread_of("Wait 3\nArmyOn\nWait 0\nEnableTown\nWait 1000\n");
    step(t, w);
    EXPECT_EQ(t.wake_tick, 103u);
    EXPECT_EQ(t.pc, 1u);
    step(t, w);  // 101
    step(t, w);  // 102
    EXPECT_FALSE(t.army_topup);
    step(t, w);  // 103: ArmyOn, then Wait 0 yields for the rest of the step
    EXPECT_TRUE(t.army_topup);
    EXPECT_FALSE(t.town_started);
    step(t, w);
    EXPECT_TRUE(t.town_started);
}

TEST(AiThread, ControlAndSettingOpcodes) {
    // Each check sees the thread after a single update. In the first case Return leads back to
    // "SetMax 5 7", which stores count 5 under unit 7. In the fork case the recorded label is 7
    // although "kid" is instruction 2, so forked_labels does not hold instruction indices.
    const struct {
        const char* name;
        const char* source;
        std::function<void(const CampaignAi&)> check;
    } cases[] = {
        {"call and return", "Call sub\nSetMax 5 7\nFinish\nsub:\nArmyOn\nReturn\n",
         [](const CampaignAi& t) {
             EXPECT_TRUE(t.army_topup);
             EXPECT_EQ(t.max_counts.at(7), 5);
             EXPECT_TRUE(t.call_stack.empty());
             EXPECT_TRUE(t.finished());
         }},
        {"return with an empty stack goes on", "Return\nArmyOn\nFinish\n",
         [](const CampaignAi& t) { EXPECT_TRUE(t.army_topup); }},
        {"army off", "ArmyOn\nArmyOff\nFinish\n", [](const CampaignAi& t) { EXPECT_FALSE(t.army_topup); }},
        {"enable town alt", "EnableTownAlt\nFinish\n", [](const CampaignAi& t) { EXPECT_TRUE(t.town_started); }},
        {"supply upkeep", "SupplyUpkeepOnB\nFinish\n", [](const CampaignAi& t) { EXPECT_TRUE(t.supply_upkeep); }},
        {"worker cap of the own race", "SetWorkerCap 40\nFinish\n",
         [](const CampaignAi& t) { EXPECT_EQ(t.max_counts, (std::map<std::uint16_t, std::uint8_t>{{7, 40}})); }},
        {"fork arg forks at its second operand", "ForkArgB 9 kid\nWait 100\nkid:\nWait 100\n",
         [](const CampaignAi& t) { EXPECT_EQ(t.forked_labels, (std::set<std::uint16_t>{7})); }},
        {"finish c", "FinishC\nArmyOn\n", [](const CampaignAi& t) { EXPECT_FALSE(t.army_topup); }},
        {"high opcodes go on", ".byte 0x72\n", [](const CampaignAi& t) { EXPECT_EQ(t.pc, 1u); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        World w = make_world();
        CampaignAi t = thread_of(c.source);
        t.update(w, std::nullopt);
        c.check(t);
    }
}

// Decoding drops a short instruction, so a short one can only be made by hand.
TEST(AiThread, EffectsNeedingTwoOperandsSkipShortInstructions) {
    for (const std::uint8_t opcode : {0x05, 0x6f, 0x4b}) {
        World w = make_world();
        CampaignAi t = thread_of("Wait 1\nWait 1\n");
        AiInstruction ins;
        ins.opcode = opcode;
        ins.operands[0] = {AiOperandKind::U8, 7};
        ins.operands[1] = {AiOperandKind::U16, 3};
        // Both operand slots are filled but only one is declared, so code that read the second
        // slot without looking at operand_count would show an effect here. The short instruction
        // must still move pc on by one.
        ins.operand_count = 1;
        EXPECT_TRUE(t.execute(w, std::nullopt, ins));
        EXPECT_EQ(t.pc, 1u);
        EXPECT_TRUE(t.children.empty() && t.forked_labels.empty() && t.max_counts.empty()) << int{opcode};
        ins.operand_count = 2;
        EXPECT_TRUE(t.execute(w, std::nullopt, ins));
        // Depending on the opcode the effect is either a child or a unit maximum. The sum accepts
        // both kinds but demands exactly one.
        EXPECT_EQ(t.children.size() + t.max_counts.size(), 1u) << int{opcode};
    }
}

TEST(AiThread, CallStackKeepsTheNewestReturnPoints) {
    World w = make_world();
    CampaignAi t = thread_of("l:\nCall l\n");
    step(t, w);
    // The script calls itself 128 times in one step and never returns. The stack stops growing at
    // its cap, yet the calls go on, as the full count of executed instructions shows.
    EXPECT_EQ(t.call_stack.size(), CALL_STACK_CAP);
    EXPECT_EQ(t.executed, 128u);
}

TEST(AiThread, ForkStartsOneChildPerLabelAndAtMost16) {
    World w = make_world();
    CampaignAi once = thread_of("Fork a\nFork a\nWait 1000\na:\nWait 1000\n");
    step(once, w);
    ASSERT_EQ(once.children.size(), 1u);
    EXPECT_EQ(once.children[0].pc, 4u);  // started at "a" (instruction 3) and ran its Wait

    std::string forks, bodies;
    for (int k = 0; k < 17; ++k) {
        const std::string label = std::string("l").append(std::to_string(k));
        forks.append("Fork ").append(label).append("\n");
        bodies.append(label).append(":\nWait 1000\n");
    }
    // The Wait between the forks and the bodies keeps the parent from running into the code of
    // "l0". It also holds the parent still during the second step.
    const std::string many = forks.append("Wait 1000\n").append(bodies);
    CampaignAi t = thread_of(many);
    step(t, w);
    EXPECT_EQ(t.children.size(), 16u);
    EXPECT_EQ(t.forked_labels.size(), 16u);  // the refused label stays free
    step(t, w);
    EXPECT_EQ(t.children.size(), 16u);
}

TEST(AiThread, ChildrenRunInTheStepTheyStartAndFinishedOnesGo) {
    World w = make_world();
    CampaignAi t = thread_of(R"(
    Fork kid
    Fork gone
    Wait 1000
kid:
    ArmyOn
    Wait 1000
gone:
    Finish
)");
    t.army_topup = false;
    t.persistent = true;
    t.start_point = sim::Point{5, 6};
    step(t, w);
    ASSERT_EQ(t.children.size(), 1u);
    // This refers into t.children, so it is valid only while that vector stays unchanged; the test
    // takes no further step after it.
    const CampaignAi& kid = t.children[0];
    EXPECT_TRUE(kid.army_topup);
    EXPECT_EQ(kid.executed, 2u);
    EXPECT_TRUE(kid.persistent);  // copied from the parent
    EXPECT_EQ(kid.start_point, (sim::Point{5, 6}));
    EXPECT_EQ(kid.depth, 1);
    EXPECT_FALSE(t.army_topup);  // nothing shared afterwards
    EXPECT_EQ(t.forked_labels.size(), 2u);  // also the label of the finished child
}

TEST(AiThread, ForkTreeStaysBounded) {
    World w = make_world();
    // Each child starts at the label and forks there again at once.
    CampaignAi chain = thread_of("l:\nFork l\n");
    // Every thread keeps its own forked_labels: a child can fork "l" although its parent has done
    // so. Only the depth cap ends the chain, and the extra thread in tree_size is the root.
    step(chain, w);
    EXPECT_EQ(depth_of(chain), TREE_DEPTH_CAP);
    EXPECT_EQ(chain.tree_size(), TREE_DEPTH_CAP + 1);
    for (int k = 0; k < 10000; ++k) step(chain, w);
    EXPECT_TRUE(chain.finished());
    EXPECT_TRUE(chain.children.empty());

    // Threads at "a" fork twice, threads at "b" once: without a bound the tree would hold
    // thousands of threads after the first step.
    CampaignAi bushy = thread_of("a:\nFork a\nFork b\nb:\nFork a\nWait 5\nGoto a\n");
    std::size_t most = 0;
    for (int k = 0; k < 200; ++k) {
        step(bushy, w);
        most = std::max(most, bushy.tree_size());
        ASSERT_LE(depth_of(bushy), TREE_DEPTH_CAP);
    }
    // Equality checks both sides: the tree does reach the cap, and no step ever went beyond it.
    EXPECT_EQ(most, TREE_THREAD_CAP);
}

TEST(AiThread, AFinishedRootStillTrainsWorkersAndKeepsSupply) {
    World w = make_world();
    w.players[0].cheat_unlimited_supply = false;
    (void)w.spawn_px(0, 106, 640, 640);
    for (int k = 0; k < 8; ++k) (void)w.spawn_px(0, 7, 560 + 20 * k, 720);
    w.players[0].minerals = 60;  // a FAB, but no depot
    CampaignAi t = thread_of("EnableTown\nSupplyUpkeepOn\nFinish\n");
    step(t, w);
    ASSERT_TRUE(t.finished());
    // Looks through the current orders of all units for a Build of type 109. It captures the world
    // by reference, so each call sees the state after the latest step.
    const auto builds_depot = [&] {
        for (const sim::SimUnit& u : w.units)
            if (const auto* b = u.order.get<Order::Build>(); b && b->unit_type == 109) return true;
        return false;
    };
    EXPECT_FALSE(builds_depot());
    w.players[0].minerals = 1000;
    // The thread finished in the first step, so a depot order now can only come from the upkeep
    // that continues after Finish.
    step(t, w);
    EXPECT_TRUE(builds_depot());
    EXPECT_EQ(CampaignAi::training_count(0, w.units, 7), 1);
}

}  // namespace
}  // namespace vornakel::aiscript

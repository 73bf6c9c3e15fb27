// The match step's AI-script scheduler: requests start threads, root threads step, the World
// ticks. Every case runs through the game loop's own step function.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ai.hpp"
#include "aiscript/kit.hpp"
#include "sim/world.hpp"

namespace vornakel::aiscript {
namespace {

using sim::Order;
using sim::Race;
using sim::World;

constexpr std::uint32_t id_value(std::string_view four) { return ai_script_value(ai_script_id(four)); }

struct Match {
    World world;
    std::vector<CampaignAi> ais;
    ai::ScriptRequestReader reader;
    ai::MatchScripts scripts{ais, reader, 0};

    // `main` and `expansion` are assembler sources of the two script files.
    Match(std::string_view main, std::string_view expansion = "") : world(make(main, expansion)) {
        world.triggers.emplace();
        for (sim::Player& p : world.players) p.cheat_unlimited_supply = true;
    }
    static World make(std::string_view main, std::string_view expansion) {
        fixtures::GameDataBuilder data;
        data.match_types();
        data.data().aiscript = parse_table(fixtures::assemble_ai_scripts(main, AISCRIPT_ENTRY_SIZE).bytes,
                                           AISCRIPT_ENTRY_SIZE);
        data.data().dvscript = parse_table(fixtures::assemble_ai_scripts(expansion, DVSCRIPT_ENTRY_SIZE).bytes,
                                           DVSCRIPT_ENTRY_SIZE);
        return fixtures::WorldBuilder(data.build()).size(64, 64).players({Race::Veveda, Race::Veveda}).build();
    }
    void request(std::uint32_t player, std::string_view id) {
        world.triggers->script_requests.push_back({player, id_value(id), 0, 0, 0});
    }
    void step() { ai::step_match(world, {}, 0, &scripts); }
};

TEST(AiScheduler, RequestsStartOneThreadPerPlayerAndScript) {
    Match m(".script LOOP\n Goto 0\n.script WAIT\n Wait 1000\n");
    m.request(0, "LOOP");
    m.request(0, "LOOP");  // the first runs already
    m.request(1, "LOOP");
    m.request(0, "WAIT");
    m.step();
    ASSERT_EQ(m.ais.size(), 3u);
    EXPECT_EQ(std::tie(m.ais[0].player, m.ais[0].script), std::make_tuple(std::uint8_t{0}, id_value("LOOP")));
    EXPECT_EQ(std::tie(m.ais[1].player, m.ais[1].script), std::make_tuple(std::uint8_t{1}, id_value("LOOP")));
    EXPECT_EQ(std::tie(m.ais[2].player, m.ais[2].script), std::make_tuple(std::uint8_t{0}, id_value("WAIT")));
    EXPECT_FALSE(m.ais[0].start_point.has_value());  // the request gave no location
    // "Goto 0" runs 128 times in each step, starting in the step of the request.
    EXPECT_EQ(m.ais[0].executed, 128u);
    m.step();
    EXPECT_EQ(m.ais[0].executed, 256u);
    EXPECT_EQ(m.ais[0].pc, 0u);
    EXPECT_EQ(m.world.tick, 2u);
}

TEST(AiScheduler, WhichSetServesARequest) {
    const struct {
        const char* name;
        const char* main;
        const char* expansion;
        bool starts;
        std::uint64_t executed;  // instructions the thread ran in its first step
    } cases[] = {
        {"main code wins", ".script SCRP\n Goto 0\n", ".script SCRP\n Wait 1000\n", true, 128},
        {"empty main code: the expansion's entry", ".nocode SCRP\n", ".script SCRP\n Wait 1000\n", true, 1},
        {"only in the expansion", ".script OTHR\n Goto 0\n", ".script SCRP\n Wait 1000\n", true, 1},
        {"empty code in both still starts", ".nocode SCRP\n", ".nocode SCRP\n", true, 0},
        {"empty main code, none in the expansion", ".nocode SCRP\n", ".script OTHR\n Goto 0\n", false, 0},
        {"in neither set", ".script OTHR\n Goto 0\n", ".script THRD\n Goto 0\n", false, 0},
    };
    for (const auto& c : cases) {
        Match m(c.main, c.expansion);
        m.request(1, "SCRP");
        m.step();
        ASSERT_EQ(m.ais.size(), c.starts ? 1u : 0u) << c.name;
        if (!c.starts) continue;
        EXPECT_EQ(m.ais[0].executed, c.executed) << c.name;
        EXPECT_EQ(m.ais[0].finished(), c.executed == 0) << c.name;  // empty code ends at once
    }
}

TEST(AiScheduler, AFinishedRootStaysAndANewRequestStartsBesideIt) {
    Match m(".script PLAN\n EnableTown\n");
    m.request(0, "PLAN");
    m.step();
    ASSERT_EQ(m.ais.size(), 1u);
    EXPECT_FALSE(m.ais[0].finished());  // ran off the end; marked at the next update
    m.request(0, "PLAN");
    m.step();
    ASSERT_EQ(m.ais.size(), 1u);  // the request came while it still ran
    EXPECT_TRUE(m.ais[0].finished());
    m.request(0, "PLAN");
    m.step();
    ASSERT_EQ(m.ais.size(), 2u);
    EXPECT_TRUE(m.ais[0].finished());
    EXPECT_EQ(m.ais[1].executed, 1u);
}

TEST(AiScheduler, ForksAndChildrenWithinTheStep) {
    std::string many = ".script MANY\n";
    for (int k = 0; k < 17; ++k) many.append(" Fork l").append(std::to_string(k)).append("\n");
    many.append(" Fork l0\n Wait 1000\n");
    for (int k = 0; k < 17; ++k) many.append("l").append(std::to_string(k)).append(":\n Wait 1000\n");
    Match m(many + R"(
.script KIDS
    Fork kid
    Fork gone
    Wait 1000
kid:
    ArmyOn
    Wait 1000
gone:
    Finish
)");
    m.request(0, "MANY");
    m.request(1, "KIDS");
    m.step();
    ASSERT_EQ(m.ais.size(), 2u);
    EXPECT_EQ(m.ais[0].children.size(), 16u);  // no 17th, and "l0" once
    // Both children ran in the step that forked them; the finished one is gone at its end.
    ASSERT_EQ(m.ais[1].children.size(), 1u);
    EXPECT_TRUE(m.ais[1].children[0].army_topup);
    EXPECT_EQ(m.ais[1].children[0].executed, 2u);
    EXPECT_EQ(m.ais[1].forked_labels.size(), 2u);
    m.step();
    EXPECT_EQ(m.ais[0].children.size(), 16u);
}

TEST(AiScheduler, AFinishedRootStillTrainsWorkersAndKeepsSupply) {
    Match m(".script TOWN\n EnableTown\n SupplyUpkeepOn\n Finish\n");
    m.world.players[0].cheat_unlimited_supply = false;
    (void)m.world.spawn_px(0, 106, 640, 640);
    for (int k = 0; k < 8; ++k) (void)m.world.spawn_px(0, 7, 560 + 20 * k, 720);
    m.world.players[0].minerals = 60;  // a worker, but no depot
    m.request(0, "TOWN");
    m.step();
    ASSERT_EQ(m.ais.size(), 1u);
    ASSERT_TRUE(m.ais[0].finished());
    const auto builds_depot = [&] {
        for (const sim::SimUnit& u : m.world.units)
            if (const auto* b = u.order.get<Order::Build>(); b && b->unit_type == 109) return true;
        return false;
    };
    EXPECT_FALSE(builds_depot());
    m.world.players[0].minerals = 1000;
    m.step();
    EXPECT_TRUE(builds_depot());
    EXPECT_EQ(CampaignAi::training_count(0, m.world.units, 7), 1);
}

}  // namespace
}  // namespace vornakel::aiscript

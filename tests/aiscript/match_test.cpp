// A whole match of a script against the built-in computer player, and scripts with operands
// that point outside every list.
#include <gtest/gtest.h>

#include <cstdint>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "ai.hpp"
#include "aiscript/kit.hpp"
#include "aiscript/memo.hpp"
#include "replay.hpp"
#include "sim/world.hpp"

namespace vornakel::aiscript {
namespace {

using sim::Race;
using sim::World;

// A wall down the middle with a gap (the choke) and two walled pockets (dead ends).
World match_world() {
    fixtures::WorldBuilder b(test::match_data());
    b.size(64, 64).players({Race::Veveda, Race::Vare});
    for (std::uint32_t row = 0; row < 256; ++row)
        if (row < 120 || row >= 136) b.block_cell(128, row);
    for (std::uint32_t k = 0; k < 40; ++k) {
        b.block_cell(20 + k, 200).block_cell(20, 200 + k / 2);
        b.block_cell(180 + k, 40).block_cell(220, 20 + k / 2);
    }
    World w = b.start(0, 400, 1000).start(1, 1650, 1000).build();
    w.act_log.emplace();
    return w;
}

constexpr const char* SCRIPT = R"(
    EnableTown
    SupplyUpkeepOn
    SetWorkerCap 12
    RequestBuild 1 111 0
    MarkDeadEnds
    MarkOwnRegions
    SetGuardPoint
    AssignDefender0 2 0
    StockDefender0 2 0
    Fork raid
    Fork wander
loop:
    TopUpResources
    TrainOne 0
    JumpRandom 128 skip
    SpawnUnit 0 500 1000
skip:
    PartyAdd 3 0
    PartyArm
    Wait 400
    AttackNow
    WaitRegionsQuiet
    PartyReset
    Goto loop
raid:
    Wait 1500
    SetAttackCredit 2
    QuickAttack
    SendUnitsOfType 2 1 0
    PatrolGuardPoint
    MarkNearbyEnemies
    JumpIfPathToEnemy raid
    Goto raid
wander:
    Wait 700
    WanderIdle
    Goto wander
)";

// Threads that ask for the same things over and over, and change the World between: children
// with build, train, research and defence requests, spawns and grants.
constexpr const char* REQUESTING = R"(
    EnableTown
    SupplyUpkeepOn
    SetWorkerCap 14
    ArmyOn
    RequestBuild 1 111 0
    RequestBuild 2 109 0
    RequestTech 1 0
    RequestUpgrade 1 3 0
    StockDefender0 3 0
    Fork a
    Fork b
    Fork c
loop:
    TopUpResources
    TrainOne 0
    Wait 30
    Goto loop
a:
    RequestBuild 4 0 0
    RequestBuild 1 112 0
    RequestUpgrade 2 3 0
    Wait 100
    Goto a
b:
    RequestBuild 3 0 0
    RequestBuild 1 111 0
    JumpRandom 200 b2
    SpawnUnit 7 500 1000
b2:
    Wait 50
    Goto b
c:
    RequestBuild 6 7 0
    RequestTech 1 0
    StockDefender0 5 0
    TrainOne 7
    Wait 24
    Goto c
)";

struct MatchRun {
    std::vector<std::uint64_t> hashes;  // every 1000th tick and the end
    std::vector<std::uint64_t> replayed_hashes;
    std::vector<sim::ActEntry> log;
};

MatchRun run_match(std::uint64_t ticks, bool replay_alongside, const char* script = SCRIPT) {
    MatchRun r;
    World w = match_world();
    std::optional<World> replayed;
    if (replay_alongside) {
        replayed = match_world();
        replayed->act_log.reset();
    }
    std::vector<CampaignAi> scripts;
    scripts.emplace_back(0, fixtures::assemble_ai_script(script));
    ai::ScriptRequestReader requests;
    ai::MatchScripts match{scripts, requests};
    std::vector<ai::SimpleAi> simple{ai::SimpleAi(1)};
    std::size_t applied = 0;
    while (w.tick < ticks) {
        if (w.tick % 1000 == 0) r.hashes.push_back(replay::state_hash(w));
        ai::step_match(w, simple, 0, &match);
        if (!replayed) continue;
        if (replayed->tick % 1000 == 0) r.replayed_hashes.push_back(replay::state_hash(*replayed));
        for (; applied < w.act_log->size(); ++applied) (void)replay::apply_act(*replayed, (*w.act_log)[applied].act);
        replayed->step();
    }
    r.hashes.push_back(replay::state_hash(w));
    if (replayed) r.replayed_hashes.push_back(replay::state_hash(*replayed));
    r.log = *w.act_log;
    return r;
}

TEST(AiScriptMatch, TwoRunsAgreeAndTheActLogAloneReplaysThem) {
    constexpr std::uint64_t TICKS = 20000;
    auto first = std::async(std::launch::async, [] { return run_match(TICKS, false); });
    const MatchRun b = run_match(TICKS, true);
    const MatchRun a = first.get();
    EXPECT_EQ(a.hashes, b.hashes);
    EXPECT_TRUE(a.log == b.log);
    EXPECT_EQ(b.replayed_hashes, b.hashes);

    // The script played: it spawned, topped up, attacked and wandered.
    std::size_t spawns = 0, grants = 0, attack_moves = 0, moves = 0;
    for (const sim::ActEntry& e : a.log) {
        spawns += e.act.is<sim::RecAct::AiSpawn>();
        if (const auto* c = e.act.get<sim::RecAct::Cheat>()) grants += c->player == 0 && (c->code == 1 || c->code == 2);
        if (const auto* i = e.act.get<sim::RecAct::Issue>()) {
            attack_moves += i->order.is<sim::Order::AttackMove>();
            moves += i->order.is<sim::Order::Move>();
        }
    }
    EXPECT_GT(spawns, 0u);
    EXPECT_GT(grants, 0u);
    EXPECT_GT(attack_moves, 0u);
    EXPECT_GT(moves, 0u);
}

// What the threads learn of the World during an update is kept only while nothing changes it:
// the same match played with every count and attempt made afresh gives the same commands and
// the same states.
TEST(AiScriptMatch, TheUpdateMemoChangesNoResult) {
    constexpr std::uint64_t TICKS = 4000;
    for (const char* script : {SCRIPT, REQUESTING}) {
        SCOPED_TRACE(script == SCRIPT ? "raids and wanders" : "requests");
        auto fresh = std::async(std::launch::async, [script] {
            const ActionMemoOff off;
            return run_match(TICKS, false, script);
        });
        const MatchRun kept = run_match(TICKS, false, script);
        const MatchRun made = fresh.get();
        EXPECT_EQ(kept.hashes, made.hashes);
        EXPECT_TRUE(kept.log == made.log);
        // The script got somewhere: it issued orders and trained or built.
        std::size_t trains = 0, builds = 0;
        for (const sim::ActEntry& e : kept.log) {
            trains += e.act.is<sim::RecAct::Train>();
            if (const auto* i = e.act.get<sim::RecAct::Issue>()) builds += i->order.is<sim::Order::Build>();
        }
        EXPECT_GT(trains, 0u);
        EXPECT_GT(builds, 0u);
    }
}

// Every opcode with its largest operands: labels past the code, types, techs, regions and
// locations outside their lists. Nothing may crash or write outside a list (ASan watches).
TEST(AiScriptBadOperands, LargestOperandsChangeNoListSize) {
    World w = match_world();
    std::string source;
    for (std::size_t op = 0; op < AI_OPCODE_COUNT; ++op) {
        const AiOpcodeRow& row = AI_OPERANDS[op];
        if (row.name == "Finish" || row.name == "FinishB" || row.name == "FinishC" || row.name == "Goto") continue;
        source.append(row.name);
        for (const std::uint8_t kind : row.kinds) {
            if (kind == 1) source.append(" 255");
            if (kind == 2) source.append(" 65535");
            if (kind == 3) source.append(" 4294967295");
            if (kind == 4) source.append(" \"x\"");
        }
        source.append("\n");
    }
    const std::vector<std::size_t> region_sizes = [&] {
        std::vector<std::size_t> s;
        for (const auto& p : w.player_regions) s.push_back(p.size());
        return s;
    }();
    for (const std::uint8_t player : {0, 1, 7}) {
        CampaignAi t = test::thread_of(source, player);
        t.enemy_players = {200, 1};
        t.start_point = sim::Point{-5000, 70000};
        // Each instruction once, then the thread as the scheduler runs it.
        for (std::size_t k = 0; k < t.instructions.size(); ++k) {
            t.pc = k;
            (void)t.execute(w, sim::Point{-1, 1 << 30}, t.instructions[k]);
            EXPECT_LE(t.pc, t.instructions.size());
        }
        t.pc = 0;
        t.wake_tick = 0;
        for (int s = 0; s < 40; ++s) {
            t.update(w, std::nullopt);
            w.step();
        }
        std::vector<std::size_t> now;
        for (const auto& p : w.player_regions) now.push_back(p.size());
        EXPECT_EQ(now, region_sizes);
        EXPECT_EQ(w.players.size(), 2u);
    }
}

}  // namespace
}  // namespace vornakel::aiscript

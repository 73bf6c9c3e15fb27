// AI-script threads' share of a simulation step in a 1,600-unit match: eight players each with a
// root thread and 16 children spinning in Goto loops (the worst a script can ask: 128
// instructions per thread and step), and a typical campaign of two players with three threads.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "aiscript/campaign_ai.hpp"
#include "fixtures/ai_scripts.hpp"
#include "fixtures/world_builder.hpp"
#include "sim/world.hpp"

namespace {

using namespace vornakel;

// Eight bases with their start units and 190 more units each: about 1,600 units in all.
sim::World crowded_match() {
    static const SharedGameData data = fixtures::GameDataBuilder().match_types().build();
    std::vector<sim::Race> races;
    for (int p = 0; p < 8; ++p) races.push_back(static_cast<sim::Race>(p % 3));
    fixtures::WorldBuilder b(data);
    b.size(128, 128).players(races);
    for (int p = 0; p < 8; ++p) b.start(static_cast<std::uint8_t>(p), 512 + 1024 * (p % 4), 1024 + 2048 * (p / 4));
    sim::World w = b.build();
    static constexpr std::uint16_t ARMY[3][2] = {{37, 38}, {0, 5}, {65, 66}};
    static constexpr std::uint16_t WORKER[3] = {41, 7, 64};
    for (int p = 0; p < 8; ++p) {
        const std::int32_t cx = 512 + 1024 * (p % 4), cy = 1024 + 2048 * (p / 4);
        for (int i = 0; i < 190; ++i) {
            const std::uint16_t t = i < 14 ? WORKER[p % 3] : ARMY[p % 3][i % 2];
            (void)w.spawn(static_cast<std::uint8_t>(p), t, cx - 400 + 32 * (i % 25), cy + 200 + 32 * (i / 25));
        }
        w.players[p].minerals = 2000;
        w.players[p].gas = 1000;
    }
    w.creep_level.assign(w.creep_level.size(), 3);
    return w;
}

std::string spinning_tree() {
    std::string forks, loops;
    for (int k = 0; k < 16; ++k) {
        const std::string label = std::string("l").append(std::to_string(k));
        forks.append("Fork ").append(label).append("\n");
        loops.append(label).append(":\nGoto ").append(label).append("\n");
    }
    forks.append("top:\nGoto top\n").append(loops);
    return forks;
}

constexpr const char* CAMPAIGN = R"(
    EnableTown
    SupplyUpkeepOn
    SetWorkerCap 20
    RequestBuild 1 111 0
    RequestTech 0 0
    Fork army
    Fork expand
loop:
    Wait 12
    Goto loop
army:
    ArmyOn
    Wait 240
    Goto army
expand:
    RequestBuild 2 109 0
    Wait 48
    Goto expand
)";

// One iteration is one step of every root thread (children inside), the tick advanced after it.
void run(benchmark::State& state, int players, const std::string& source) {
    sim::World w = crowded_match();
    std::vector<aiscript::CampaignAi> roots;
    for (int p = 0; p < players; ++p) roots.emplace_back(static_cast<std::uint8_t>(p), fixtures::assemble_ai_script(source));
    for (int warm = 0; warm < 2; ++warm, ++w.tick)
        for (auto& r : roots) r.update(w, w.enemy_town_hall(r.player, 0));
    std::size_t threads = 0;
    for (const auto& r : roots) threads += r.tree_size();
    for (auto _ : state) {
        for (auto& r : roots) r.update(w, w.enemy_town_hall(r.player, 0));
        ++w.tick;
    }
    state.counters["threads"] = static_cast<double>(threads);
    state.counters["units"] = static_cast<double>(w.units.size());
}

void BM_EightSpinningTrees(benchmark::State& state) { run(state, 8, spinning_tree()); }

// The worst request load a script can make: two players, each with a full 256-thread tree whose
// threads all ask for the same building, tech and upgrade in every loop.
std::string requesting_tree() {
    return "top:\nRequestBuild 1 111 0\nRequestTech 1 0\nRequestUpgrade 1 3 0\n"
           "Fork top\nFork next\nnext:\nFork top2\ntop2:\nGoto top\n";
}
void BM_FullRequestingTrees(benchmark::State& state) { run(state, 2, requesting_tree()); }
void BM_TypicalCampaign(benchmark::State& state) { run(state, 2, CAMPAIGN); }

// A loop of cheap mixed opcodes (jumps, flags, counts, the thread generator), one thread, 128
// instructions a step: the interpreter's own speed, reported as instructions a second.
constexpr const char* MIXED = R"(
loop:
    JumpRandom 128 a
a:
    JumpIfOwned 0 b
b:
    SetAttackCredit 1
    JumpAfterSeconds 1 c
c:
    JumpIfShort 10 10 loop
    WaitResearch
    PartyAdd 1 0
    PartyClear
    JumpIfFewTownHalls 0 loop
    Goto loop
)";

void BM_MixedInterpreterLoop(benchmark::State& state) {
    sim::World w = crowded_match();
    aiscript::CampaignAi t(0, fixtures::assemble_ai_script(MIXED));
    std::uint64_t before = t.executed;
    for (auto _ : state) {
        t.update(w, w.enemy_town_hall(0, 1));
        ++w.tick;
    }
    state.counters["instructions"] =
        benchmark::Counter(static_cast<double>(t.executed - before), benchmark::Counter::kIsRate);
}

// WanderIdle over 1,000 idle units of one player: two draws and one Move order each.
void BM_WanderIdleThousandUnits(benchmark::State& state) {
    static const SharedGameData data = fixtures::GameDataBuilder().match_types().build();
    sim::World base = fixtures::WorldBuilder(data).size(128, 128).players({sim::Race::Veveda, sim::Race::Vare}).build();
    for (int i = 0; i < 1000; ++i) (void)base.spawn(0, 0, 64 + 40 * (i % 50), 64 + 40 * (i / 50));
    sim::World w = base;
    aiscript::CampaignAi t(0, fixtures::assemble_ai_script("WanderIdle\nGoto 0\n"));
    const AiInstruction wander = t.instructions[0];
    for (auto _ : state) {
        state.PauseTiming();
        for (std::size_t i = 0; i < w.units.size(); ++i) w.units[i].order = sim::Order::Idle{};
        state.ResumeTiming();
        t.pc = 0;
        benchmark::DoNotOptimize(t.execute(w, std::nullopt, wander));
    }
    state.counters["units"] = static_cast<double>(w.units.size());
}

BENCHMARK(BM_EightSpinningTrees)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullRequestingTrees)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MixedInterpreterLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WanderIdleThousandUnits)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TypicalCampaign)->Unit(benchmark::kMicrosecond);

}  // namespace

// Filling a command card in a 1,600-unit World, as the HUD, the input and the command wheel do
// every frame. The sets are shaped like the retail ones and chosen for the most work: build
// buttons whose requirements are missing (each one scans the units), a worker set whose
// SetBuildable walks a full set 242, and a ghost set whose NukeReady scans for a silo in vain.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "buttons.hpp"
#include "fixtures/world_builder.hpp"
#include "sim/world.hpp"

namespace {

using namespace vornakel;

constexpr int UNITS = 1600;
constexpr std::uint16_t WORKER = 7;
constexpr std::uint16_t GHOST = 1;
constexpr std::uint16_t MARINE = 0;
constexpr std::uint16_t BUILD_CARD = 240;

constexpr std::uint32_t ALWAYS = 0x0065F590;
constexpr std::uint32_t CAN_PRODUCE = 0x00780480;
constexpr std::uint32_t CARRYING = 0x00781320;
constexpr std::uint32_t NOT_CARRYING = 0x007812D0;
constexpr std::uint32_t SET_BUILDABLE = 0x00781440;
constexpr std::uint32_t NUKE_READY = 0x00780B10;
constexpr std::uint32_t CAN_CLOAK = 0x007808A0;
constexpr std::uint32_t CLOAKED = 0x00780900;
constexpr std::uint32_t RESEARCHED = 0x00780830;

constexpr std::uint32_t ACT_MOVE = 0x0074D2D0;
constexpr std::uint32_t ACT_BUILD = 0x0074D520;
constexpr std::uint32_t ACT_CARD = 0x00784D50;

Button button(std::uint8_t pos, std::uint32_t cond, std::uint16_t cond_arg = 0, std::uint32_t act = ACT_MOVE,
              std::uint16_t act_arg = 0) {
    return Button{cond, act, 0, cond_arg, act_arg, 0, 0, pos};
}

// Buildings that each need another one, which no player owns.
std::vector<Button> advanced_builds() {
    const std::uint16_t types[] = {111, 112, 113, 114, 116, 122, 123, 124, 125};
    std::vector<Button> set;
    std::uint8_t pos = 1;
    for (const std::uint16_t t : types) set.push_back(button(pos++, CAN_PRODUCE, t, ACT_BUILD, t));
    return set;
}

button_sets::Sets retail_like_sets() {
    button_sets::Sets sets(button_sets::SET_COUNT);
    sets[WORKER] = {
        button(1, ALWAYS),
        button(2, ALWAYS),
        button(3, ALWAYS),
        button(4, ALWAYS),
        button(5, NOT_CARRYING),
        button(5, CARRYING),
        button(6, ALWAYS),
        button(7, CAN_PRODUCE, 106, ACT_CARD, 241),
        button(8, SET_BUILDABLE, 0, ACT_CARD, BUILD_CARD),
        button(9, ALWAYS),
    };
    sets[GHOST] = {
        button(1, ALWAYS),
        button(2, ALWAYS),
        button(3, ALWAYS),
        button(4, ALWAYS),
        button(5, ALWAYS),
        button(7, CLOAKED, 10),
        button(7, CAN_CLOAK, 10),
        button(8, RESEARCHED, 11),
        button(9, NUKE_READY),
    };
    sets[BUILD_CARD] = advanced_builds();
    sets[242] = advanced_builds();
    return sets;
}

// Four players with workers, ghosts and marines; no buildings, so no requirement is met.
sim::World crowd() {
    fixtures::WorldBuilder wb(fixtures::GameDataBuilder().build());
    wb.size(128, 128).players({sim::Race::Veveda, sim::Race::Veveda, sim::Race::Veveda, sim::Race::Veveda});
    for (int i = 0; i < UNITS; ++i) {
        const std::uint16_t type = i % 8 == 0 ? WORKER : i % 8 == 1 ? GHOST : MARINE;
        wb.unit(static_cast<std::uint8_t>(i % 4), type, 64 + (i % 40) * 96, 64 + (i / 40) * 96);
    }
    sim::World w = wb.build();
    for (sim::Player& p : w.players) p.researched.fill(1);
    return w;
}

const sim::SimUnit& first_of(const sim::World& w, std::uint16_t type) {
    for (const sim::SimUnit& u : w.units)
        if (u.unit_type == type) return u;
    std::abort();
}

void run_card(benchmark::State& state, std::uint16_t type, bool force, std::uint16_t set) {
    const sim::World w = crowd();
    const button_sets::Sets sets = retail_like_sets();
    const sim::SimUnit unit = first_of(w, type);
    for (auto _ : state) {
        buttons::Card card = buttons::card_of_set(w, unit, force, set, &sets);
        benchmark::DoNotOptimize(card);
    }
}

void BM_CardOfSetWorker(benchmark::State& state) { run_card(state, WORKER, false, 0); }
void BM_CardOfSetBuildCard(benchmark::State& state) { run_card(state, WORKER, true, BUILD_CARD); }
void BM_CardOfSetGhost(benchmark::State& state) { run_card(state, GHOST, false, 0); }

BENCHMARK(BM_CardOfSetWorker)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CardOfSetBuildCard)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CardOfSetGhost)->Unit(benchmark::kMicrosecond);

}  // namespace

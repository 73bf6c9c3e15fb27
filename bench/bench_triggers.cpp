// One condition tick of a large trigger list: 1,024 triggers for all 8 players, each with a
// command and a bring condition, over 1,600 units.
#include <benchmark/benchmark.h>

#include "core/rng.hpp"
#include "fixtures/game_data_builder.hpp"
#include "fixtures/world_builder.hpp"
#include "sim/world.hpp"
#include "trigger.hpp"

namespace {

using namespace vornakel;

constexpr std::uint16_t TYPES[] = {0, 1, 7, 65, 106, 176};

// Builds the same world and trigger list on each call, since units and locations are drawn from
// one generator with the fixed seed 11. `passing` changes only the comparison and quantity of the
// bring conditions.
sim::World big_match(bool passing) {
    fixtures::GameDataBuilder b;
    b.unit(106).flags = unit_flags::BUILDING;
    b.unit(176).flags = unit_flags::RESOURCE_CONTAINER;
    std::vector<sim::Race> races(8, sim::Race::Veveda);
    sim::World w = fixtures::WorldBuilder(b.build()).size(256, 256).players(races).build();
    Lcg rng(11);
    for (int i = 0; i < 1600; ++i) {
        const auto owner = static_cast<std::uint8_t>(rng.next() % 8);
        const std::uint16_t type = TYPES[rng.next() % std::size(TYPES)];
        (void)w.spawn_px(owner, type, static_cast<std::int32_t>(rng.next() % 8192),
                         static_cast<std::int32_t>(rng.next() % 8192));
    }
    TriggerSystem s;
    for (int i = 0; i < 64; ++i) {
        // The corner stays below 7,000, so the far edge is at most 6,999 + 1,024 = 8,023, still
        // inside the 8,192 px that units spawn in.
        const auto x = static_cast<std::int32_t>(rng.next() % 7000);
        const auto y = static_cast<std::int32_t>(rng.next() % 7000);
        s.locations.push_back({x, y, x + 1024, y + 1024});
    }
    const std::uint32_t groups[] = {13, 14, 15, 17, 18, 0, 3, 12};
    // Types 229 to 231 are never spawned here, and 176 is spawned but not asked for.
    const std::uint16_t wanted[] = {0, 1, 7, 65, 106, 229, 230, 231};
    for (std::uint32_t i = 0; i < 1024; ++i) {
        Trigger t;
        t.players[TRIGGER_ALL_PLAYERS_ENTRY] = true;
        TriggerCondition command;
        command.kind = 2;
        // Group steps with i and type with i / 8, so 64 triggers in a row cover the 64 pairs.
        // Trigger 9 gets group 14, type 1 and location 10.
        command.group = groups[i % 8];
        command.unit_type = wanted[(i / 8) % 8];
        command.comparison = 0;
        command.quantity = 0;  // always true
        // Copied only after group and type are set, so both conditions ask about the same units.
        TriggerCondition bring = command;
        bring.kind = 3;
        bring.location = 1 + i % 64;
        bring.comparison = passing ? 0 : 10;
        bring.quantity = passing ? 0 : 100000;
        // The passing command condition comes first, so a check that stops at the first failure
        // still reaches the bring condition.
        t.conditions = {command, bring};
        TriggerAction a;
        a.kind = 13;  // set switch
        a.number = i % 256;
        a.modifier = 4;
        t.actions = {a};
        t.flags = TRIGGER_PRESERVE;  // runs on every condition tick
        s.triggers.push_back(std::move(t));
    }
    w.triggers = std::move(s);
    w.tick = 30;
    return w;
}

void BM_TriggerConditionTick(benchmark::State& state) {
    sim::World w = big_match(state.range(0) != 0);
    // The system is moved out because condition_tick gets the world as well. The moved-from holder
    // still counts as filled until reset() empties it.
    TriggerSystem s = std::move(*w.triggers);
    w.triggers.reset();
    for (auto _ : state) {
        s.condition_tick(w);
        benchmark::DoNotOptimize(s.switches.data());
    }
}
// Arg 0: every bring condition fails; 1: every trigger passes and runs its action.
BENCHMARK(BM_TriggerConditionTick)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

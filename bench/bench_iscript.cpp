// The animation-script interpreter runs for every unit every tick.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fixtures/iscript.hpp"
#include "iscript.hpp"

namespace {

using namespace vornakel;

// A walking unit: frames, waits, a turn and a random sound, looping.
constexpr const char* TYPICAL = ".script 1 10 idle - - - - - - - - - - walk\n"
                                "idle: frame 0\nwait 3\nframe 17\nwait 2\nframe 34\nwait_random 2 4\ngoto idle\n"
                                "walk: set_speed 4\nframe 51\nwait 1\nframe 68\nwait 1\nturn_cw 8\nframe 85\nwait 1\n"
                                "sound_pick 10 11 12\nframe 102\nwait 1\ngoto walk\n";
// A loop without a wait: every tick runs into the 512-instruction cap.
constexpr const char* WORST = ".script 1 0 a\na: frame 1\ngoto a\n";

std::vector<ScriptState> make_states(const Iscript& is, std::size_t n) {
    std::vector<ScriptState> states;
    states.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        ScriptState s = *is.start_animation(1, (i % 2 == 0) ? 0 : WALK_SLOT);
        s.wait = static_cast<std::uint8_t>(i % 4);  // stagger the phases
        s.direction = static_cast<std::uint8_t>(i * 37);
        states.push_back(s);
    }
    return states;
}

void tick_all(benchmark::State& state, const char* source) {
    const auto file = fixtures::assemble_iscript(source);
    const Iscript is = *Iscript::parse(file.bytes);
    auto states = make_states(is, static_cast<std::size_t>(state.range(0)));
    TickContext ctx;
    ctx.seed = 12345;
    std::uint64_t events = 0;
    for (auto _ : state) {
        for (auto& s : states) events += Iscript::tick_anim(is.bytes, s, ctx).size();
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(events);
    state.counters["state_ticks"] = benchmark::Counter(static_cast<double>(state.iterations() * states.size()),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["events_per_tick"] = static_cast<double>(events) / static_cast<double>(state.iterations());
}

// One game tick over 1,600 units, and 10,000 states for 1,000 ticks.
void BM_tick_typical(benchmark::State& state) { tick_all(state, TYPICAL); }
BENCHMARK(BM_tick_typical)->Arg(1600)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_tick_typical)->Arg(10000)->Iterations(1000)->Unit(benchmark::kMicrosecond);

// The worst case: 512 instructions and 256 events per state per tick.
void BM_tick_worst(benchmark::State& state) { tick_all(state, WORST); }
BENCHMARK(BM_tick_worst)->Arg(1600)->Unit(benchmark::kMicrosecond);

// 400 scripts sharing one walk: parsing includes the walk precompute.
void BM_parse(benchmark::State& state) {
    const std::string typical = TYPICAL;
    std::string src;
    for (int id = 0; id < 400; ++id) src += ".script " + std::to_string(id) + " 26 idle - - - - - - - - - - walk\n";
    src += typical.substr(typical.find('\n') + 1);
    const auto file = fixtures::assemble_iscript(src);
    for (auto _ : state) benchmark::DoNotOptimize(Iscript::parse(file.bytes));
}
BENCHMARK(BM_parse)->Unit(benchmark::kMicrosecond);

}  // namespace

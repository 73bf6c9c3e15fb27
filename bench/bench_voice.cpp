// Finding a unit's clips of one kind in a full sound-effect table: 8,192 entries in the retail
// table's shape (voice folders of every race, advisor lines, weapon and interface sounds).
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <string>
#include <vector>

#include "voice.hpp"

namespace {

using namespace vornakel;

SfxTable full_table() {
    const std::vector<std::string> folders = {
        "Veveda\\marine", "Veveda\\ghost", "Veveda\\tank", "Veveda\\bldg", "Veveda\\advisor", "Vare\\drone",
        "Vare\\hydra", "Vare\\bldg", "Vare\\advisor", "Vedadod\\probe", "Vedadod\\adept", "Vedadod\\bldg",
        "Bullet", "Misc", "Glue", "Vedadod\\carrier", "Vare\\queen", "Veveda\\medic"};
    const std::vector<std::string> codes = {"wht", "pss", "yes", "rdy", "dth", "atk", "hit", "fx"};
    SfxTable t;
    for (std::size_t i = 0; i < SFX_TABLE_MAX; ++i)
        t.entries.push_back(fmt::format("{}\\X{}{:02}.wav", folders[i % folders.size()], codes[(i / 7) % codes.size()],
                                        i % 100));
    return t;
}

void BM_VoiceIds(benchmark::State& state) {
    const SfxTable table = full_table();
    std::size_t found = 0;
    for (auto _ : state) {
        const auto ids = voice::voice_ids(table, 0, static_cast<std::uint8_t>(VoiceKind::What));
        found = ids.size();
        benchmark::DoNotOptimize(ids.data());
    }
    state.counters["ids"] = static_cast<double>(found);
}
BENCHMARK(BM_VoiceIds)->Unit(benchmark::kMicrosecond);

// A building: the same scan over its race's building folder.
void BM_VoiceIdsBuilding(benchmark::State& state) {
    const SfxTable table = full_table();
    for (auto _ : state) {
        const auto ids = voice::voice_ids(table, 140, static_cast<std::uint8_t>(VoiceKind::Pissed));
        benchmark::DoNotOptimize(ids.data());
    }
}
BENCHMARK(BM_VoiceIdsBuilding)->Unit(benchmark::kMicrosecond);

// The bank's index: the scan once, then a look-up.
void BM_VoiceBankIds(benchmark::State& state) {
    VoiceBank bank("voices", full_table());
    for (auto _ : state) {
        const auto& ids = bank.ids(0, VoiceKind::What);
        benchmark::DoNotOptimize(ids.data());
    }
}
BENCHMARK(BM_VoiceBankIds)->Unit(benchmark::kMicrosecond);

}  // namespace

// One key rebind in the hotkey editor over panel data of retail size: 200 units in three races,
// each with 10 cards of 9 actions drawn from 700 action ids, every unit holding Move (664), so
// the conflict pass walks every card of every unit and the unbound pass walks them again.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "hotkey_data.hpp"

namespace {

using namespace vornakel;

constexpr std::uint16_t MOVE = 664;

HotkeyData panel() {
    RawData raw;
    for (std::uint16_t id = 1; id <= 700; ++id) {
        ActionDef a;
        a.label = "action";
        a.default_text = std::string(1, static_cast<char>('a' + id % 26));
        a.default_code = static_cast<std::uint16_t>('a' + id % 26);
        raw.actions.emplace(std::to_string(id), a);
    }
    const char* races[] = {"veveda", "vare", "vedadod"};
    std::uint32_t seed = 12345;
    for (std::uint16_t n = 0; n < 200; ++n) {
        UnitDef u;
        u.id = n;
        u.kind = "unit";
        u.loc_key = "unit_" + std::to_string(n);
        for (int c = 0; c < 10; ++c) {
            CardDef card;
            card.label = "card";
            for (std::uint8_t slot = 0; slot < 9; ++slot) {
                seed = seed * 1103515245u + 12345u;
                const auto id = c == 0 && slot == 0 ? MOVE : static_cast<std::uint16_t>(1 + (seed >> 16) % 700);
                card.actions.push_back(CardAction{id, static_cast<std::uint8_t>(slot % 3 + 1),
                                                  static_cast<std::uint8_t>(slot / 3 + 1), "icon"});
            }
            u.cards.push_back(std::move(card));
        }
        raw.units[races[n % 3]].push_back(std::move(u));
    }
    return HotkeyData::build(raw);
}

// Includes copying the 701-entry table back to the defaults, so each rebind finds conflicts.
void BM_ApplyRebind(benchmark::State& state) {
    const HotkeyData data = panel();
    const Bindings defaults = data.default_bindings();
    for (auto _ : state) {
        Bindings table = defaults;
        auto result = hotkey_data::apply_rebind(table, MOVE, U'H', 'h', data);
        benchmark::DoNotOptimize(result);
        benchmark::DoNotOptimize(table);
    }
}
BENCHMARK(BM_ApplyRebind)->Unit(benchmark::kMicrosecond);

}  // namespace

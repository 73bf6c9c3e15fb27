// The drag box and the command card on a full battlefield: 1,600 own and enemy units on a 128 x
// 128 tile map, a box over the whole view (a crowd of candidates to sort) and a small one, and the
// card of a soldier whose set fills all nine slots, some slots with several buttons whose
// conditions are asked in turn. Target: under 100 us each.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "crowded_app.hpp"

namespace {

constexpr std::uint32_t COND_ALWAYS = 0x0065F590, COND_CAN_PRODUCE = 0x00780480, COND_LIFTED = 0x00780B50;
constexpr std::uint32_t ACT_MOVE = 0x0074D2D0, ACT_TRAIN = 0x0074D250;
using bench::crowded_app;

void install_full_set() {
    vornakel::button_sets::Sets sets(vornakel::button_sets::SET_COUNT);
    auto& soldier = sets[0];
    for (std::uint8_t pos = 1; pos <= 9; ++pos) {
        // A hidden candidate before each shown one, so every slot asks two conditions.
        soldier.push_back(vornakel::Button{COND_LIFTED, ACT_MOVE, 0, 0, 0, 0, 0, pos});
        soldier.push_back(vornakel::Button{pos % 2 ? COND_ALWAYS : COND_CAN_PRODUCE, pos % 2 ? ACT_MOVE : ACT_TRAIN, 0,
                                           1, 1, 0, 0, pos});
    }
    (void)vornakel::button_sets::INSTALL_SETS.set(std::move(sets));
}

void BM_SelectBoxWholeView(benchmark::State& state) {
    qm_view::App app = crowded_app();
    for (auto _ : state) {
        app.select_box_region(0, 0, 959, 719, false);
        benchmark::DoNotOptimize(app.selection.data());
    }
}
BENCHMARK(BM_SelectBoxWholeView)->Unit(benchmark::kMicrosecond);

void BM_SelectBoxSmall(benchmark::State& state) {
    qm_view::App app = crowded_app();
    for (auto _ : state) {
        app.select_box_region(300, 300, 360, 340, true);
        benchmark::DoNotOptimize(app.selection.data());
    }
}
BENCHMARK(BM_SelectBoxSmall)->Unit(benchmark::kMicrosecond);

void BM_CurrentCardFullSet(benchmark::State& state) {
    install_full_set();
    qm_view::App app = crowded_app();
    app.selection = {2, 3, 4};  // own soldiers; id 1 is an enemy
    app.refresh_commands();
    std::size_t shown = 0;
    for (auto _ : state) {
        const auto card = app.current_card();
        for (const auto& slot : card->first) shown += slot.state != vornakel::buttons::State::Hidden;
    }
    state.counters["shown_per_card"] =
        benchmark::Counter(static_cast<double>(shown) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_CurrentCardFullSet)->Unit(benchmark::kMicrosecond);

}  // namespace

// The map browsers' rows, which the custom game and Create Game screens ask for on every frame
// and click: 5,000 maps in 200 folders with non-ASCII names.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "app.hpp"
#include "qm_view/app_fixture.hpp"

namespace {

// 20 top folders of 10 sub-folders, 25 maps in each, plus the campaign missions before them.
std::vector<qm_view::MapEntry> big_list() {
    static const char* const TOPS[] = {"Ödland", "Żuraw", "Ελλάδα", "Ярость", "Île", "Ωmega", "Äther", "ščit",
                                       "Duskvane", "Été", "Über", "Ñandú", "Ørsted", "Çay", "Łąka", "İzmir",
                                       "Ǆungla", "Ṡpace", "Ash", "Ice"};
    static const char* const WORDS[] = {"Grüne", "Σκιά", "Ключ", "Brücke", "Лес", "Éclat", "Ödem", "Zenit"};
    std::vector<qm_view::MapEntry> maps;
    // These entries carry a MapCampaign, while the 5,000 maps below have std::nullopt in its
    // place.
    for (int i = 0; i < 40; ++i)
        maps.push_back({fmt::format("/cache/campaign/veveda/m{:02}.chk", i), fmt::format("T: Mission {}", i),
                        qm_view::MapCampaign{"veveda", "Veveda Campaign", "veveda01", {}, {}}, 2});
    // 20 x 10 x 25 gives the 5,000 maps. Each folder's maps are added together, but the folders
    // come in table order, not sorted by name.
    for (int top = 0; top < 20; ++top)
        for (int sub = 0; sub < 10; ++sub)
            for (int m = 0; m < 25; ++m) {
                // The middle number runs from 0 to 4999 without repeats, so stems stay distinct
                // although the words recur: top 2, sub 2, m 3 gives "Zenit 553 Brücke".
                const std::string stem = fmt::format("{} {} {}", WORDS[(top + sub + m) % 8], top * 250 + sub * 25 + m,
                                                     WORDS[m % 8]);
                // With eight words for ten sub-folders, sub 8 and 9 reuse the words of 0 and 1;
                // the number after "Bölge" keeps the folder names apart.
                maps.push_back({fmt::format("/home/player/maps/{}/{} Bölge {}/{}.chk", TOPS[top], WORDS[sub % 8],
                                            sub, stem),
                                stem, std::nullopt, static_cast<unsigned>(2 + m % 7)});
            }
    return maps;
}

qm_view::App& app_with_maps() {
    // Built on the first call and shared by every benchmark here, so the list is made outside the
    // timed loops. Folder choices and title changes made by one benchmark stay for the next, which
    // is why each sets the folder it needs before its loop.
    static qm_view::App app = [] {
        qm_view::App a = qm_view::testing_app::bare_app();
        a.maps = big_list();
        return a;
    }();
    return app;
}

void BM_classic_rows_root(benchmark::State& state) {
    qm_view::App& app = app_with_maps();
    app.classic_folder.clear();
    for (auto _ : state)
        benchmark::DoNotOptimize(app.classic_rows());
    state.counters["rows"] = static_cast<double>(app.classic_rows().size());
}
BENCHMARK(BM_classic_rows_root)->Unit(benchmark::kMicrosecond);

void BM_classic_rows_folder(benchmark::State& state) {
    qm_view::App& app = app_with_maps();
    // Both names must match what big_list builds, letter for letter: TOPS[2], then WORDS[2] with
    // sub-folder number 2. A change to either table has to be carried over here.
    app.classic_folder = {"Ελλάδα", "Ключ Bölge 2"};
    for (auto _ : state)
        benchmark::DoNotOptimize(app.classic_rows());
    // Asked for once more after the timed loop, so the count adds nothing to the measured time.
    state.counters["rows"] = static_cast<double>(app.classic_rows().size());
    app.classic_folder.clear();
}
BENCHMARK(BM_classic_rows_folder)->Unit(benchmark::kMicrosecond);

void BM_mp_map_rows_root(benchmark::State& state) {
    qm_view::App& app = app_with_maps();
    app.mp.create_folder.clear();
    for (auto _ : state)
        benchmark::DoNotOptimize(app.mp_map_rows());
    state.counters["rows"] = static_cast<double>(app.mp_map_rows().size());
}
BENCHMARK(BM_mp_map_rows_root)->Unit(benchmark::kMicrosecond);

void BM_mp_map_rows_folder(benchmark::State& state) {
    qm_view::App& app = app_with_maps();
    // This is TOPS[8] and sub-folder 4 with WORDS[4], a different folder from the one in
    // BM_classic_rows_folder; it too must follow the tables in big_list.
    app.mp.create_folder = {"Duskvane", "Лес Bölge 4"};
    for (auto _ : state)
        benchmark::DoNotOptimize(app.mp_map_rows());
    state.counters["rows"] = static_cast<double>(app.mp_map_rows().size());
    app.mp.create_folder.clear();
}
BENCHMARK(BM_mp_map_rows_folder)->Unit(benchmark::kMicrosecond);

// The first call after the map list changed: the tree and its sort keys are built again.
void BM_rows_after_list_change(benchmark::State& state) {
    qm_view::App& app = app_with_maps();
    app.classic_folder.clear();
    for (auto _ : state) {
        // Only a title changes, while the number of maps stays the same. The last title grows by
        // one letter per iteration, so no iteration sees the list of the one before. The letters
        // stay in the shared app.
        app.maps.back().title.push_back('x');
        benchmark::DoNotOptimize(app.classic_rows());
    }
}
BENCHMARK(BM_rows_after_list_change)->Unit(benchmark::kMillisecond);

}  // namespace

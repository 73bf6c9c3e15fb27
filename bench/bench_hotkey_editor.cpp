// The hotkey editor's first frame of icons: 40 names not yet cached, each read from the
// installation and decoded by the stand-in decoder (one process each), against a later frame
// that the cache serves without a process or a file read.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app.hpp"
#include "fixtures/stub_decoder.hpp"
#include "qm_view/app_fixture.hpp"
#include "qm_view/memory_retail.hpp"

namespace {

namespace stub = vornakel::fixtures::stub_decoder;

constexpr int ICONS = 40;

std::vector<std::string> icon_names() {
    std::vector<std::string> names;
    for (int i = 0; i < ICONS; ++i)
        names.push_back("cmdicons_" + std::to_string(i) + ".png");
    return names;
}

struct IconApp {
    qm_view::App app = qm_view::testing_app::bare_app();
    qm_view::testing_app::MemoryRetail files;
    std::vector<std::string> names = icon_names();

    IconApp() {
        stub::install();
        stub::set_mode("ok");
        for (const std::string& n : names)
            files.files["webui/dist/lib/images/" + n] = vornakel::Bytes(2048, 0x5A);
        files.attach(app);
    }
    // The requests one editor frame makes: a cell icon of each name.
    std::size_t frame() {
        std::size_t found = 0;
        for (const std::string& n : names)
            found += app.hotkey_icon(n, 96, 96).has_value() ? 1 : 0;
        return found;
    }
};

void BM_hotkey_editor_first_icon_frame(benchmark::State& state) {
    IconApp a;
    for (auto _ : state) {
        a.app.hotkey_icons.clear();
        stub::clear_runs();
        if (a.frame() != ICONS)
            state.SkipWithError("an icon failed");
    }
    if (stub::runs().size() != ICONS)
        state.SkipWithError("not one decoder run per icon");
    state.counters["icons"] = ICONS;
}
BENCHMARK(BM_hotkey_editor_first_icon_frame)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_hotkey_editor_later_icon_frame(benchmark::State& state) {
    IconApp a;
    a.frame();
    stub::clear_runs();
    const std::size_t reads = a.files.total_reads();
    for (auto _ : state)
        benchmark::DoNotOptimize(a.frame());
    if (!stub::runs().empty() || a.files.total_reads() != reads)
        state.SkipWithError("a later frame started a decoder or read a file");
}
BENCHMARK(BM_hotkey_editor_later_icon_frame)->Unit(benchmark::kMicrosecond);

}  // namespace

// CI smoke for the menu walk: every front-end screen drawn by "wait-draw:500" at 1920 x 1080 with
// VK_FPS set; each screen's mean draw time (from the walk's own timing line) is a counter, and a
// mean above 16 ms fails the benchmark.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "app.hpp"
#include "fixtures/game_data_builder.hpp"
#include "fixtures/temp_dir.hpp"
#include "fixtures/world_builder.hpp"
#include "menu.hpp"
#include "menu_walk.hpp"

namespace {

namespace menu = vornakel::menu;
namespace mw = qm_view::menu_walk;

constexpr double BUDGET_MS = 16.0;

// The mean of "draw NAME: N frames, mean X ms, worst Y ms"; negative when there is no such line.
double mean_of(const std::string& line) {
    const std::size_t at = line.find(", mean ");
    return at == std::string::npos ? -1.0 : std::strtod(line.c_str() + at + 7, nullptr);
}

void screen_walk(benchmark::State& state, menu::MenuScreen screen) {
    vornakel::fixtures::TempDir dir;
    qm_view::App app(
        vornakel::fixtures::WorldBuilder(vornakel::fixtures::GameDataBuilder().build()).size(4, 4).build());
    vornakel::Framebuffer fb{1920, 1080};
    double mean = -1;
    for (auto _ : state) {
        app.menu_screen = screen;
        std::ostringstream out, err;
        mw::Walk walk(app, fb, dir.path(), out, err, true, {});
        walk.step(0, "wait-draw:500");
        mean = mean_of(err.str());
        benchmark::DoNotOptimize(walk.log().size());
    }
    state.counters["mean_draw_ms"] = mean;
    if (mean < 0)
        state.SkipWithError("no timing line");
    else if (mean > BUDGET_MS)
        state.SkipWithError("mean draw above 16 ms");
}

void register_screens() {
    const std::pair<const char*, menu::MenuScreen> screens[] = {
        {"Main", menu::Main{}},         {"Registry", menu::Registry{}},   {"GameType", menu::GameType{}},
        {"Episode", menu::Episode{}},   {"Mission", menu::Mission{1}},    {"SavedGames", menu::SavedGames{}},
        {"Replays", menu::Replays{}},   {"Lan", menu::Lan{}},             {"Connection", menu::Connection{}},
        {"Games", menu::Games{}},       {"MpCreate", menu::MpCreate{}},   {"MpLobby", menu::MpLobby{}},
        {"Lobby", menu::Lobby{}},       {"Options", menu::Options{}},     {"Hotkeys", menu::Hotkeys{}},
        {"Collections", menu::Collections{}}, {"Credits", menu::Credits{}},
    };
    for (const auto& [name, screen] : screens)
        benchmark::RegisterBenchmark((std::string("BM_MenuWalkScreen/") + name).c_str(), screen_walk, screen)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
}

const int registered = (register_screens(), 0);

}  // namespace

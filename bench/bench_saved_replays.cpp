// The two list screens frame after frame: the Saved Games dialog with 11 saves of 512 KB, and
// the replay browser's list and pane on a replay of 512 KB. After the first frame the summaries
// come from the cache (size and time unchanged); the uncached runs read and verify every file,
// as each frame did before the cache.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include "app.hpp"
#include "fixtures/save_file.hpp"
#include "fixtures/temp_dir.hpp"
#include "qm_view/app_fixture.hpp"

namespace {

namespace fx = vornakel::fixtures;

constexpr std::size_t SAVE_BYTES = 512 * 1024;

vornakel::Bytes big_save(std::uint64_t tick) {
    fx::RawSave s = fx::raw_save(5);
    s.map_name = "(4)Big Game Hunters.qmm";
    s.map_bytes.assign(SAVE_BYTES - 4096, 0x5A);
    s.save_tick = tick;
    fx::RawRecording r;
    for (std::uint64_t i = 0; i < 400; ++i)
        r.entries.push_back({i * 6, fx::cheat_act(0, 1)});
    s.recording = fx::recording_block(r);
    return fx::save_file_bytes(s);
}

struct Screens {
    fx::TempDir dir;
    qm_view::App app = qm_view::testing_app::bare_app();
    vornakel::Framebuffer fb{1280, 720};
    Screens() {
        app.saves_dir = dir.path() / "saves";
        app.replays_dir = dir.path() / "replays";
        for (int i = 0; i < 11; ++i)
            dir.write(fmt::format("saves/game-{:02}.vksave", i), big_save(1000 + i));
        dir.write("replays/replay-001.vkrep", big_save(24'000));
        app.update_view(fb.width, fb.height);
    }
};

void BM_saved_games_frame(benchmark::State& state) {
    Screens s;
    s.app.menu_screen = vornakel::menu::SavedGames{};
    const bool cached = state.range(0) != 0;
    s.app.draw_saved(s.fb);  // the first frame reads every file
    const std::vector<qm_view::GlueRow> first = s.app.saved_games_rows(s.app.save_list(0));
    for (auto _ : state) {
        if (!cached)
            s.app.saved_summaries = {};
        s.app.draw_saved(s.fb);
        benchmark::DoNotOptimize(s.fb.pixels.data());
    }
    const std::vector<qm_view::GlueRow> last = s.app.saved_games_rows(s.app.save_list(0));
    if (first.size() != 11 || first[0].text.find("tick 1000  (400 cmds)") == std::string::npos)
        state.SkipWithError("the rows do not show the saves");
    for (std::size_t i = 0; i < first.size() && i < last.size(); ++i)
        if (first[i].text != last[i].text || first[i].highlighted != last[i].highlighted)
            state.SkipWithError("the rows changed");
}
BENCHMARK(BM_saved_games_frame)->Arg(1)->Arg(0)->ArgName("cached")->Unit(benchmark::kMicrosecond);

void BM_replay_browser_frame(benchmark::State& state) {
    Screens s;
    s.app.menu_screen = vornakel::menu::Replays{};
    const bool cached = state.range(0) != 0;
    s.app.draw_lobby(s.fb);
    const auto first = s.app.replay_browser_info();
    for (auto _ : state) {
        if (!cached)
            s.app.replay_summaries = {};
        s.app.stub_calls.clear();
        s.app.draw_lobby(s.fb);
        benchmark::DoNotOptimize(s.fb.pixels.data());
    }
    if (!first || first->length != "16:40" || s.app.replay_browser_info() != first)
        state.SkipWithError("the pane does not show the replay");
}
BENCHMARK(BM_replay_browser_frame)->Arg(1)->Arg(0)->ArgName("cached")->Unit(benchmark::kMicrosecond);

}  // namespace

// One frame of the game lobby: the moon backdrop, the three panels and plates, eight slots' boxes,
// the observer places, chat, the map preview and the information texts, with the DejaVu font.
#include <benchmark/benchmark.h>

#include "app.hpp"
#include "memcpy_yardstick.hpp"
#include "qm_view/app_fixture.hpp"
#include "qm_view/mp_scene.hpp"

namespace {

namespace mpl = vornakel::multiplayer;

void BM_mp_lobby_frame(benchmark::State& state) {
    const auto w = static_cast<std::uint32_t>(state.range(0)), h = static_cast<std::uint32_t>(state.range(1));
    qm_view::testing_app::MemoryRetail retail;
    qm_view::mp_scene::write_art(retail);
    qm_view::App app = qm_view::testing_app::bare_app();
    retail.attach(app);
    qm_view::mp_scene::dress_glue(app);
    if (!qm_view::mp_scene::load_font(app) || !qm_view::mp_scene::load_font(app, 5)) {
        state.SkipWithError("fonts-dejavu-core is missing");
        return;
    }
    mpl::Lobby lobby = qm_view::mp_scene::team_lobby(8, 4);
    lobby.slots[1].occupant = mpl::Occupant::computer();
    for (std::uint8_t i = 2; i < 6; ++i) {
        lobby.slots[i].occupant = mpl::Occupant::human(fmt::format("Player {}", i), i);
        lobby.slots[i].race = mpl::LobbyRace::Veveda;
        lobby.slots[i].color = static_cast<std::uint8_t>(i * 3);
    }
    app.mp.lobby = lobby;
    for (int i = 0; i < 20; ++i)
        app.mp.chat.push_back(fmt::format("Player {}: message number {}", i % 4, i));
    app.mp.chat_input = "typing";
    qm_view::MapInfo info;
    info.width = info.height = 128;
    info.minimap.assign(qm_view::MAP_PREVIEW_SIZE * qm_view::MAP_PREVIEW_SIZE, 0x406080);
    info.starts = {{200, 0, 200}, {3800, 1, 3800}};
    info.resources = {{400, 400}, {3600, 3600}, {2000, 2000}};
    app.mp.map_info = info;
    app.update_view(w, h);
    vornakel::Framebuffer fb(w, h);
    app.draw_mp(fb, vornakel::menu::MpLobby{});  // the art set and the backdrop's cache
    for (auto _ : state) {
        app.stub_calls.clear();
        app.draw_mp(fb, vornakel::menu::MpLobby{});
        benchmark::DoNotOptimize(fb.pixels.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_mp_lobby_frame)->Args({2560, 1440})->Args({1280, 720})->Unit(benchmark::kMillisecond);

// The floor of a still frame: one copy of the cached backdrop and panels.
void BM_mp_frame_copy_yardstick(benchmark::State& state) {
    bench::memcpy_yardstick(state, static_cast<std::uint32_t>(state.range(0)), static_cast<std::uint32_t>(state.range(1)));
}
BENCHMARK(BM_mp_frame_copy_yardstick)->Args({2560, 1440})->Args({1280, 720})->Unit(benchmark::kMillisecond);

}  // namespace

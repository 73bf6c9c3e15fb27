// One frame of the multiplayer score overlay at 1920 x 1080 with eight rows: the score art of a
// full-size set (cached after the first frame), every bar of twelve tints' frames, the texts in
// the DejaVu font and the three buttons.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "app.hpp"
#include "fixtures/dds.hpp"
#include "qm_view/app_fixture.hpp"
#include "qm_view/episode_kit.hpp"

namespace {

namespace dds_fx = vornakel::fixtures::dds;
namespace mpl = vornakel::multiplayer;

// Builds an opaque picture whose colours scatter from pixel to pixel and repeat exactly from run
// to run. The index product is xored with the seed, cut to 24 bits and given full alpha: with seed
// 1, pixel 0 is 0xFF000001 and pixel 1 is 0xFF3779B0.
vornakel::Bytes picture(std::uint32_t w, std::uint32_t h, std::uint32_t seed) {
    std::vector<std::uint32_t> px(std::size_t{w} * h);
    for (std::size_t i = 0; i < px.size(); ++i)
        px[i] = 0xFF000000u | (static_cast<std::uint32_t>((i * 2654435761u) ^ seed) & 0xFFFFFFu);
    return dds_fx::argb_file(w, h, px);
}

void BM_mp_score_overlay_frame(benchmark::State& state) {
    qm_view::App app = qm_view::testing_app::bare_app();
    if (!qm_view::testing_app::dejavu_fonts(app)) {
        state.SkipWithError("fonts-dejavu-core is missing");
        return;
    }
    // The transparent comparator lets the lookup below take a string_view without building a
    // string for each path.
    std::map<std::string, vornakel::Bytes, std::less<>> files;
    files["glue/paltv/backgnd.dds"] = picture(1024, 768, 1);
    files["glue/scoretv/pmain.dds"] = picture(2560, 1920, 2);
    files["glue/scoretv/pinset.dds"] = picture(2340, 140, 3);
    files["glue/scoretv/scorebox.dds"] = picture(288, 90, 4);
    std::vector<dds_fx::Record> frames;
    // Seeds 10 to 87, apart from the 1 to 4 of the large pictures, so no frame repeats another's
    // pixels.
    for (std::uint32_t i = 0; i < 78; ++i)
        frames.push_back({64, 54, picture(64, 54, 10 + i)});
    files["glue/scoretv/iscore.dds.grp"] = dds_fx::dds_grp(frames);
    // Holds files by reference and hands out a copy of the bytes; a path outside the map gives
    // nullopt.
    app.retail_files = [&files](std::string_view path) -> std::optional<vornakel::Bytes> {
        const auto f = files.find(path);
        return f == files.end() ? std::nullopt : std::optional<vornakel::Bytes>(f->second);
    };
    app.world.players.assign(8, vornakel::sim::Player{});
    mpl::GameSetup setup;
    // Slot i describes player i, so both lists have to be filled in the same order. Minerals rise
    // from 1000 to 8000 while gas falls from 2400 to 300, which gives the rows different values to
    // draw.
    for (std::uint8_t i = 0; i < 8; ++i) {
        vornakel::sim::Player& p = app.world.players[i];
        p.race = static_cast<vornakel::sim::Race>(i % 3);
        p.colour = static_cast<std::uint8_t>(1 + 2 * i);
        p.minerals_gathered = 1000 * (i + 1);
        p.gas_gathered = 300 * (8 - i);
        p.score_values = {0, 500 * i, 200 * i, 0, 90 * i, 40 * i, 0, 0};
        mpl::SetupSlot slot;
        // Even slots are humans and odd ones computers, four of each.
        slot.occupant = i % 2 ? mpl::SetupOccupant::computer() : mpl::SetupOccupant::human(i);
        setup.slots.push_back(slot);
    }
    app.world.players[0].race = vornakel::sim::Race::Veveda;
    // Copies the setup, so all eight slots must be in it by now.
    app.mp.match_setup = setup;
    app.game_result = true;
    app.result_tick = 30000;
    vornakel::Framebuffer fb(1920, 1080);
    app.draw_overlay(fb);  // the art is read once
    for (auto _ : state) {
        // Emptied every frame so that recorded calls cannot pile up over a long run.
        app.stub_calls.clear();
        app.draw_overlay(fb);
        benchmark::DoNotOptimize(fb.pixels.data());
        // Together with the line above, makes the compiler treat the pixels as read, so the
        // drawing cannot be dropped.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_mp_score_overlay_frame)->Unit(benchmark::kMillisecond);

}  // namespace

// One ready-room frame at 1920 x 1080 in the DejaVu font: backdrop, the Veveda projector and main
// clip, the sliding-in art settled, three portraits with scan lines and frames, a scrolling
// five-line transmission, objectives and the four labels. The second case copies the whole frame
// for the transmission the way the row-clipped drawing avoids, for comparison.
#include <benchmark/benchmark.h>

#include "app.hpp"
#include "qm_view/app_fixture.hpp"
#include "qm_view/ready_room_scene.hpp"

namespace {

using qm_view::ready_kit::act;

constexpr std::uint32_t W = 1920, H = 1080;
constexpr const char* DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Full-size art as the retail rooms have it: a 1920 x 1080 backdrop and large RECT pictures.
vornakel::DdsImage noise(std::uint32_t w, std::uint32_t h, std::uint32_t alpha_mask) {
    vornakel::DdsImage img;
    img.width = w;
    img.height = h;
    img.pixels.resize(std::size_t{w} * h);
    for (std::size_t i = 0; i < img.pixels.size(); ++i)
        img.pixels[i] = (0xFF000000u & alpha_mask) | static_cast<std::uint32_t>(i * 2654435761u >> 8 & 0xFFFFFF);
    return img;
}

void ready_frame(benchmark::State& state) {
    qm_view::App app = qm_view::testing_app::bare_app();
    for (auto& slot : app.fonts)
        slot = vornakel::text::UiFont::load(DEJAVU);
    if (!app.fonts[3]) {
        state.SkipWithError("no DejaVu font");
        return;
    }
    qm_view::ready_kit::FakeClips clips;
    clips.frame = qm_view::ready_kit::FakeClips::rgba(0x80A0C0, 200, 400, 580);
    clips.install(app);
    qm_view::ready_kit::FakePortraits portraits;
    portraits.install(app);
    qm_view::ready_kit::give_portraits(app);
    vornakel::GlueArt art = qm_view::ready_kit::room_art();
    art.palrt_backgnd = noise(1920, 1080, 0xFFFFFFFF);
    for (auto& [id, pic] : art.trects)
        pic = noise(pic.width * 4, pic.height * 4, 0xFFFFFFFF);
    app.glue_art = std::move(art);
    app.scenario.strings = {
        "Title",
        "Destroy the enemy base.\r\nKeep the commander alive.\r\nDo not lose the convoy.",
        "Commander, the relay station has gone silent. Our scouts report movement on the ridge, and the "
        "convoy is due within the hour. Hold the pass until it arrives, and keep the landing site clear "
        "of wreckage for the dropships.\r\nGood luck.",
    };
    app.menu_shown = false;
    app.briefing_shown = true;
    app.briefing_phase = 8000;
    app.map_briefing = qm_view::BriefingRun{{act(4, 0, 0, 2), act(5, 0, 0, 0, 0, 0, 0, 1), act(5, 0, 1, 0, 0, 0, 0, 2),
                                             act(5, 0, 2, 0, 0, 0, 0, 3), act(9), act(8, 12'000, 1, 3, 0)}};
    app.update_view(W, H);
    app.enter_ready_room();
    app.hovered_ready_button = panewick::Key::S;
    vornakel::Framebuffer fb(W, H);
    app.draw_ready_room(fb);
    std::uint64_t phase = 8000;
    for (auto _ : state) {
        app.briefing_phase = phase;  // the transmission scrolls on
        phase = phase < 11'000 ? phase + 16 : 8000;
        app.update_briefing();
        app.stub_calls.clear();
        app.draw_ready_room(fb);
        benchmark::DoNotOptimize(fb.pixels.data());
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(ready_frame)->Unit(benchmark::kMillisecond);

// What the full-frame copy of the transmission costs on its own: one 1920 x 1080 copy out and
// the box's rows back.
void transmission_full_copy(benchmark::State& state) {
    vornakel::Framebuffer fb(W, H), copy(W, H);
    for (auto _ : state) {
        copy.pixels = fb.pixels;
        std::copy(copy.pixels.begin() + 675 * W, copy.pixels.begin() + 810 * W, fb.pixels.begin() + 675 * W);
        benchmark::DoNotOptimize(fb.pixels.data());
    }
}
BENCHMARK(transmission_full_copy)->Unit(benchmark::kMicrosecond);

}  // namespace

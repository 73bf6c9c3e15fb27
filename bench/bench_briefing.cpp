// One briefing frame of a script page at 1920 x 1080 with the cover of the background cached:
// a text page, and a video page whose poster stands still under wrapped text, in the DejaVu font.
#include <benchmark/benchmark.h>

#include "app.hpp"
#include "memcpy_yardstick.hpp"
#include "qm_view/app_fixture.hpp"

namespace {

constexpr std::uint32_t W = 1920, H = 1080;
constexpr const char* DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

vornakel::DdsImage picture(std::uint32_t w, std::uint32_t h) {
    vornakel::DdsImage img;
    img.width = w;
    img.height = h;
    img.pixels.resize(std::size_t{w} * h);
    // The multiplication scatters neighbouring indices over the colour bits, and the top byte is
    // forced to full alpha. Pixel 0 is 0xFF000000, pixel 1 is 0xFF9E3779.
    for (std::size_t i = 0; i < img.pixels.size(); ++i)
        img.pixels[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 2654435761u >> 8);
    return img;
}

void script_page(benchmark::State& state, bool video) {
    qm_view::App app = qm_view::testing_app::bare_app();
    for (const std::size_t slot : {0u, 2u, 3u, 4u, 5u})
        app.fonts[slot] = vornakel::text::UiFont::load(DEJAVU);
    // Every slot above loads the same file, so checking one tells whether the font is there at
    // all.
    if (!app.fonts[2]) {
        state.SkipWithError("no DejaVu font");
        return;
    }
    app.menu_shown = false;
    app.briefing_shown = true;
    vornakel::campaign::BriefingPage page;
    if (video) {
        page.text = "Three convoys crossed the ridge before the storm closed the pass. None of them reached the "
                    "depot, and the beacons along the road fell quiet one by one while the relay towers "
                    "kept calling for them through the night.\n\nTake the landing site and hold it until the "
                    "fleet arrives.";
        page.video = "clip";
        app.briefing_poster = picture(640, 360);
        // The poster is put in place by hand, under the same name as the page's video, so no clip
        // has to be opened for it.
        app.briefing_poster_key = "clip";
    } else {
        page.text = "The outpost on Kessra went silent at dawn.\n\nThe relay answers no call.\nFind out why.";
    }
    app.briefing_pages = {page};
    app.briefing_background = picture(1024, 768);
    vornakel::Framebuffer fb(W, H);
    // Drawn once before the loop, so that scaling the background stays out of the measured frames.
    app.draw_briefing(fb);  // builds the cover
    if (!app.background_cover) {
        state.SkipWithError("no cover");
        return;
    }
    // The address of the cover's pixels is remembered, to be compared after the loop: a cover
    // built again in a new buffer would show as a different address.
    const std::uint32_t* cover = app.background_cover->pixels.data();
    for (auto _ : state) {
        // Emptied each frame so that recorded calls cannot pile up over the iterations and slow
        // the later ones.
        app.stub_calls.clear();
        app.draw_briefing(fb);
        benchmark::DoNotOptimize(fb.pixels.data());
        // Makes the compiler treat the frame's pixels as read, so the drawing cannot be dropped as
        // dead stores.
        benchmark::ClobberMemory();
    }
    if (app.background_cover->pixels.data() != cover)
        state.SkipWithError("the cover was rebuilt");
}

void BM_briefing_text_page(benchmark::State& state) { script_page(state, false); }
BENCHMARK(BM_briefing_text_page)->Unit(benchmark::kMillisecond);

void BM_briefing_video_page(benchmark::State& state) { script_page(state, true); }
BENCHMARK(BM_briefing_video_page)->Unit(benchmark::kMillisecond);

// The yardstick: one memcpy of the frame's bytes, which the background copy costs at least.
void BM_briefing_memcpy(benchmark::State& state) { bench::memcpy_yardstick(state, W, H); }
// Same frame size and time unit as the two page benchmarks, so the figures can be compared
// directly.
BENCHMARK(BM_briefing_memcpy)->Unit(benchmark::kMillisecond);

}  // namespace

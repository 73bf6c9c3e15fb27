#include <benchmark/benchmark.h>

#include <chrono>

#include "app.hpp"
#include "memcpy_yardstick.hpp"
#include "qm_view/app_fixture.hpp"
#include "qm_view/main_menu_clips.hpp"

namespace {

constexpr std::uint32_t W = 1920, H = 1080;
constexpr const char* DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

vornakel::DdsImage picture(std::uint32_t w, std::uint32_t h, std::uint32_t colour) {
    vornakel::DdsImage img;
    img.width = w;
    img.height = h;
    for (std::uint32_t i = 0; i < w * h; ++i)
        img.pixels.push_back((i % 7 == 0 ? 0x80000000u : 0xFF000000u) | (colour + i % 251));
    return img;
}

vornakel::UiControl control(std::uint32_t id, vornakel::UiRect r) {
    vornakel::UiControl c;
    c.id = id;
    c.rect = c.abs_rect = r;
    return c;
}

// The main menu at 1920 x 1080 as start-up leaves it: DejaVu fonts, the backdrop, title frame and
// "etail" pictures, four clips with frames of the decoder's size (the Multiplayer entry hovered:
// "single", "multi", "multion", "exit").
struct MainScene {
    qm_view::App app = qm_view::testing_app::bare_app();
    qm_view::main_menu_clips::FakeClips clips;
    bool ready = true;
    MainScene() {
        for (const std::size_t slot : {0u, 1u, 3u, 5u, 6u}) {
            app.fonts[slot] = vornakel::text::UiFont::load(DEJAVU);
            ready = ready && app.fonts[slot].has_value();
        }
        app.glue_art.emplace();
        app.glue_art->palmm_backgnd = picture(1280, 720, 0x102030);
        app.glue_art->mainmenu_etail = picture(160, 80, 0x203040);
        app.glue_art->mainmenu_titleframe_bg = picture(820, 820, 0x302010);
        app.glue_art->mainmenu_titleframe_overlay = picture(700, 700, 0x405060);
        vornakel::UiDialog d;
        d.controls = {control(0, {0, 0, 640, 480}), control(1, {20, 420, 40, 20}), control(22, {413, 66, 205, 205}),
                      control(23, {430, 80, 175, 175})};
        app.glue_art->glumain = d;
        using qm_view::main_menu_clips::solid;
        app.menu_layers = clips.open({solid(0x102040, 255, 850, 350), std::nullopt, solid(0x401020, 255, 564, 540),
                                      solid(0x802040, 160, 660, 440), solid(0x104010, 255, 408, 364), std::nullopt});
        app.main_hover = 1;
        app.menu_at = 0;
        app.menu_screen = vornakel::menu::Main{};
        app.menu_switches.profile = false;
    }
};

double ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The whole Main frame, with the split of its four steps (the VK_PROFILE line) as counters.
void BM_main_menu_frame(benchmark::State& state) {
    MainScene s;
    if (!s.ready) {
        state.SkipWithError("no DejaVu font");
        return;
    }
    vornakel::Framebuffer fb(W, H);
    s.app.draw_menu(fb, s.app.now());  // builds the static layer and takes the first clip frames
    double t_static = 0, t_clips = 0, t_entries = 0, t_text = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        s.app.copy_menu_static(fb, true);
        const auto t1 = std::chrono::steady_clock::now();
        s.app.draw_menu_clips(fb);
        const auto t2 = std::chrono::steady_clock::now();
        s.app.draw_menu_entries(fb, true);
        const auto t3 = std::chrono::steady_clock::now();
        s.app.draw_menu_frame_text(fb);
        const auto t4 = std::chrono::steady_clock::now();
        t_static += ms(t1 - t0), t_clips += ms(t2 - t1), t_entries += ms(t3 - t2), t_text += ms(t4 - t3);
        s.app.stub_calls.clear();
        benchmark::DoNotOptimize(fb.pixels.data());
        benchmark::ClobberMemory();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["static_ms"] = t_static / n;
    state.counters["clips_ms"] = t_clips / n;
    state.counters["entries_ms"] = t_entries / n;
    state.counters["text_ms"] = t_text / n;
}
BENCHMARK(BM_main_menu_frame)->Unit(benchmark::kMillisecond);

// The same frame through the menu frame's own dispatch.
void BM_main_menu_draw_menu(benchmark::State& state) {
    MainScene s;
    if (!s.ready) {
        state.SkipWithError("no DejaVu font");
        return;
    }
    vornakel::Framebuffer fb(W, H);
    s.app.draw_menu(fb, s.app.now());
    for (auto _ : state) {
        s.app.draw_menu(fb, s.app.now());
        s.app.stub_calls.clear();
        benchmark::DoNotOptimize(fb.pixels.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_main_menu_draw_menu)->Unit(benchmark::kMillisecond);

// The yardstick: one memcpy of the frame's bytes (the static layer's copy can do no better).
void BM_main_menu_memcpy(benchmark::State& state) { bench::memcpy_yardstick(state, W, H); }
BENCHMARK(BM_main_menu_memcpy);

}  // namespace

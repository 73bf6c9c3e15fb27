// The hotkey editor's first frame of icons: 40 names not yet cached, each read from the
// installation and decoded by the stand-in decoder (one process each), against a later frame
// that the cache serves without a process or a file read. Then the whole editor frame at
// 2560 x 1440 with every icon cached.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "app.hpp"
#include "fixtures/hotkey_panel.hpp"
#include "fixtures/stub_decoder.hpp"
#include "hotkey_data.hpp"
#include "hud_icons.hpp"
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

// The editor of the kit's panel over a backdrop picture with the DejaVu faces, the fabricator's
// cards shown and its move command captured (the details box drawn), every icon of the frame
// cached at 128 x 128 as the decoder gives them.
void BM_hotkey_editor_frame_2560(benchmark::State& state) {
    namespace fixtures = vornakel::fixtures;
    qm_view::App app = qm_view::testing_app::bare_app();
    const auto raw = vornakel::hotkey_data::extract_raw(fixtures::hotkey_panel_script(fixtures::editor_panel_script()),
                                                        fixtures::editor_panel_strings());
    if (!raw) {
        state.SkipWithError("the kit's panel did not parse");
        return;
    }
    app.hotkey_data_source = std::make_shared<const vornakel::HotkeyData>(vornakel::HotkeyData::build(*raw));
    app.hotkey_bindings = app.hotkey_data_source->default_bindings();
    for (const std::size_t slot : {0u, 5u})
        app.fonts[slot] = vornakel::text::UiFont::load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    if (!app.fonts[0]) {
        state.SkipWithError("no DejaVu font");
        return;
    }
    // The installation's backdrop picture: the front end keeps it scaled to the frame.
    app.glue_art.emplace();
    vornakel::DdsImage backdrop;
    backdrop.width = 640;
    backdrop.height = 480;
    for (std::uint32_t i = 0; i < 640 * 480; ++i)
        backdrop.pixels.push_back(0xFF000000u | (i % 640) << 8 | (i / 640) / 2);
    app.glue_art->palmm_backgnd = std::move(backdrop);
    app.menu_screen = vornakel::menu::Hotkeys{vornakel::menu::HotkeyRace::Veveda};
    app.hotkey_selected_unit = 7;
    app.hotkey_capture = 3;
    app.unbound_units = {0};
    vornakel::DdsImage icon;
    icon.width = icon.height = qm_view::ICON_DECODE_SIDE;
    for (std::uint32_t i = 0; i < icon.width * icon.height; ++i)
        icon.pixels.push_back(0xFF000000u | (i * 2654435761u >> 8));
    vornakel::Framebuffer fb(2560, 1440);
    app.draw_hotkeys(fb, vornakel::menu::HotkeyRace::Veveda);
    for (auto& [key, cached] : app.hotkey_icons)
        cached = icon;
    const std::size_t icons = app.hotkey_icons.size();
    // The first frame with the icons draws each once; later frames copy what it drew.
    app.draw_hotkeys(fb, vornakel::menu::HotkeyRace::Veveda);
    const std::size_t kept = app.hotkey_icons.size();
    for (auto _ : state) {
        app.draw_hotkeys(fb, vornakel::menu::HotkeyRace::Veveda);
        benchmark::DoNotOptimize(fb.pixels.data());
    }
    if (app.hotkey_icons.size() != kept || app.hotkey_cards.size() != 5 || app.hotkey_units.size() != 3)
        state.SkipWithError("the frame asked for new icons or drew other buttons");
    state.counters["icons"] = static_cast<double>(icons);
}
BENCHMARK(BM_hotkey_editor_frame_2560)->Unit(benchmark::kMillisecond);

}  // namespace

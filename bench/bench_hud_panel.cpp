// The selection panel, the command card and its tooltip of a 12-unit group at 1920 x 1080, drawn
// from scratch every frame, with HD wireframes of 32 and of 128 pixels a side; and each piece
// alone.
#include <benchmark/benchmark.h>

#include <array>
#include <map>
#include <vector>

#include "command_card_draw.hpp"
#include "fixtures/temp_dir.hpp"
#include "qm_view/hud_panel_scene.hpp"

namespace {

namespace ui_assets = vornakel::fixtures::ui_assets;
using namespace qm_view::panel_scene;

// Nine buttons for the group's first unit: eight of them train (their tooltips carry costs).
void install_card() {
    vornakel::button_sets::Sets sets(vornakel::button_sets::SET_COUNT);
    for (std::uint8_t pos = 1; pos <= 9; ++pos)
        sets[T_SOLID].push_back(vornakel::Button{0x00780480, 0x0074D250, pos, T_HOLLOW, T_HOLLOW, 12, 0, pos});
    (void)vornakel::button_sets::INSTALL_SETS.set(std::move(sets));
}

// The panel art with every HD wireframe q pixels a side.
const std::filesystem::path& art_with_wireframes(std::uint32_t q) {
    static std::map<std::uint32_t, vornakel::fixtures::TempDir> roots;
    auto [it, made] = roots.try_emplace(q);
    if (made) {
        const auto& root = it->second.path();
        ui_assets::write_asset_tree(root);
        ui_assets::write_hud_art(root);
        ui_assets::write_hud_panel_art(root);
        std::array<std::vector<std::uint32_t>, 7> layers;
        for (std::size_t l = 0; l < 5; ++l) {
            layers[l].assign(std::size_t{q} * q, 0);
            for (std::uint32_t k = 0; k < q * q; ++k)
                if ((k / q + k % q + l) % 5 == 0)
                    layers[l][k] = 0xFFFFFFFF;
        }
        vornakel::fixtures::write_file(root / "unit/wirefram/wirefram.dds.grp", ui_assets::wireframe_hd_sheet(q, layers));
    }
    return it->second.path();
}

void BM_PanelCardTooltip(benchmark::State& state) {
    install_card();
    PanelScene s;
    auto art = vornakel::ConsoleArt::load(art_with_wireframes(static_cast<std::uint32_t>(state.range(0))), 1, 0, 0);
    if (!art) {
        state.SkipWithError("art did not load");
        return;
    }
    s.app.console_art = std::move(*art);
    s.app.hud_text_probe = nullptr;
    for (int i = 0; i < 12; ++i) {
        const std::uint32_t id = s.add(0, i % 2 == 0 ? T_SOLID : T_SHIELDED);
        s.unit(id).hp = (90 - 6 * i) * 256;
        s.app.selection.push_back(id);
    }
    vornakel::Framebuffer fb(1920, 1080);
    s.geometry(1920, 1080);
    const vornakel::ui::Rect slot = s.app.command_slots()[4];
    s.app.pointer = std::pair{slot.x + slot.w / 2, slot.y + slot.h / 2};
    if (!qm_view::hud_tooltip_request(s.app)) {
        state.SkipWithError("no tooltip under the pointer");
        return;
    }
    // Second argument: 7 all three pieces, else 1 the panel, 2 the card, 4 the tooltip alone.
    const auto pieces = state.range(1);
    for (auto _ : state) {
        if (pieces & 1)
            s.app.draw_hud_selection(fb);
        if (pieces & 2)
            s.app.draw_command_card(fb);
        if (pieces & 4)
            s.app.draw_hud_tooltip(fb);
        benchmark::DoNotOptimize(fb.pixels.data());
    }
}
BENCHMARK(BM_PanelCardTooltip)
    ->Args({32, 7})
    ->Args({128, 7})
    ->Args({32, 1})
    ->Args({32, 2})
    ->Args({32, 4})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

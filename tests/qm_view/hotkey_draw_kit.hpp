// The hotkey editor drawing tests' pieces: panel data made from the kit's script, the DejaVu
// faces in the editor's two font slots, classic sheets of one palette index per frame, cached
// icons, and pixel counting.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app.hpp"
#include "fixtures/hotkey_panel.hpp"
#include "hotkey_data.hpp"
#include "hotkey_editor_kit.hpp"
#include "hud_icons.hpp"

namespace qm_view::hotkey_draw_kit {

namespace fixtures = vornakel::fixtures;

inline constexpr const char* DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr std::uint32_t LIT = 0xB4FC74, GREEN = 0x4CC428, LABEL = 0xA2B1F5, SLOT = 0x232323;

inline std::shared_ptr<const vornakel::HotkeyData> data_of(const fixtures::PanelScript& script,
                                                           const vornakel::StringTable& strings = fixtures::editor_panel_strings()) {
    const auto raw = vornakel::hotkey_data::extract_raw(fixtures::hotkey_panel_script(script), strings);
    EXPECT_TRUE(raw.has_value());
    return std::make_shared<const vornakel::HotkeyData>(vornakel::HotkeyData::build(raw.value_or(vornakel::RawData{})));
}

// The editor panel with units of its own added to a race.
inline std::shared_ptr<const vornakel::HotkeyData> data_with(const std::string& race,
                                                             const std::vector<fixtures::PanelUnit>& extra,
                                                             std::vector<fixtures::PanelAction> actions = {},
                                                             const vornakel::StringTable& strings = fixtures::editor_panel_strings()) {
    fixtures::PanelScript s = fixtures::editor_panel_script();
    for (auto& [key, units] : s.units)
        if (key == race)
            units.insert(units.end(), extra.begin(), extra.end());
    s.actions.insert(s.actions.end(), actions.begin(), actions.end());
    return data_of(s, strings);
}

inline void use_data(hotkey_kit::Editor& e, std::shared_ptr<const vornakel::HotkeyData> data) {
    e.data = std::move(data);
    e.app.hotkey_data_source = e.data;
    e.defaults = e.data->default_bindings();
    e.app.hotkey_bindings = e.defaults;
}

inline void load_fonts(App& app) {
    for (const std::size_t slot : {0u, 5u}) {
        app.fonts[slot] = vornakel::text::UiFont::load(DEJAVU);
        ASSERT_TRUE(app.fonts[slot]) << "fonts-dejavu-core is a package of scripts/setup";
    }
}

// A sheet of `frames` 4 x 4 frames, frame f all of palette index index_of(f).
template <class IndexOf>
vornakel::Grp sheet(std::size_t frames, IndexOf index_of) {
    vornakel::Grp g;
    g.width = g.height = 4;
    for (std::size_t f = 0; f < frames; ++f) {
        vornakel::GrpFrame frame;
        frame.w = frame.h = 4;
        frame.pixels.assign(16, static_cast<std::uint8_t>(index_of(f)));
        g.frames.push_back(std::move(frame));
    }
    return g;
}

inline vornakel::DdsImage solid(std::uint32_t w, std::uint32_t h, std::uint32_t argb) {
    vornakel::DdsImage img;
    img.width = w;
    img.height = h;
    img.pixels.assign(std::size_t{w} * h, argb);
    return img;
}

// An icon in the cache under the key the drawing asks for at cell size `side`.
inline void cache_icon(App& app, const std::string& name, std::int32_t side, std::optional<vornakel::DdsImage> icon) {
    app.hotkey_icons[icon_cache_key(name, side, side)] = std::move(icon);
}

inline std::uint32_t at(const vornakel::Framebuffer& fb, std::int32_t x, std::int32_t y) {
    return fb.pixels.at(static_cast<std::size_t>(y) * fb.width + static_cast<std::size_t>(x));
}

// Pixels of exactly `colour` in columns x0..x1-1 of rows y0..y1-1.
inline std::size_t count(const vornakel::Framebuffer& fb, std::uint32_t colour, std::int32_t x0, std::int32_t y0,
                         std::int32_t x1, std::int32_t y1) {
    std::size_t n = 0;
    for (std::int32_t y = y0; y < y1; ++y)
        for (std::int32_t x = x0; x < x1; ++x)
            n += at(fb, x, y) == colour;
    return n;
}

// Pixels for which pred(r, g, b) holds in columns x0..x1-1 of rows y0..y1-1: anti-aliased text is
// found by its hue, whatever coverage its pixels got.
template <class Pred>
std::size_t count_if(const vornakel::Framebuffer& fb, Pred pred, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                     std::int32_t y1) {
    std::size_t n = 0;
    for (std::int32_t y = y0; y < y1; ++y)
        for (std::int32_t x = x0; x < x1; ++x) {
            const std::uint32_t p = at(fb, x, y);
            n += pred(static_cast<int>(p >> 16 & 0xFF), static_cast<int>(p >> 8 & 0xFF), static_cast<int>(p & 0xFF));
        }
    return n;
}
// The hues of the editor's texts over its dark panel.
inline bool bluish(int r, int, int b) { return b >= 110 && b >= r + 40; }       // 0xA2B1F5
inline bool reddish(int r, int g, int b) { return r >= 110 && r >= g + 80 && r >= b + 80; }  // 0xD60E00
inline bool greyish(int r, int g, int b) { return r >= 80 && std::abs(r - g) <= 6 && std::abs(b - r) <= 12; }
inline bool light_green(int r, int g, int) { return g >= 120 && r * 10 >= g * 6; }  // 0xB4FC74
inline bool dark_green(int r, int g, int) { return g >= 120 && r * 10 <= g * 5; }   // 0x4CC428

// One editor frame of the App's current screen (the Veveda tab under any other).
inline vornakel::Framebuffer frame(App& app, std::uint32_t w = 2560, std::uint32_t h = 1440) {
    vornakel::Framebuffer fb(w, h);
    const auto* screen = std::get_if<vornakel::menu::Hotkeys>(&app.menu_screen);
    app.draw_hotkeys(fb, screen ? screen->race : vornakel::menu::HotkeyRace::Veveda);
    return fb;
}

}  // namespace qm_view::hotkey_draw_kit

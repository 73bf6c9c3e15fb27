// A match for the console HUD's tests and benchmark (no test framework needed): an App around a
// fixture World of three players, with the console art of the fixture kit's HUD art set (or
// none), no UI font unless asked, and a recorder of the texts the HUD hands to the glue text
// service.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app.hpp"
#include "fixtures/game_data_builder.hpp"
#include "fixtures/temp_dir.hpp"
#include "fixtures/ui_assets.hpp"
#include "fixtures/world_builder.hpp"
#include "hud.hpp"

namespace qm_view::hud_scene {

// Unit types of the scene.
inline constexpr std::uint16_t T_PLAIN = 0;      // supply 2 half units, no shields
inline constexpr std::uint16_t T_SHIELDED = 5;   // supply 3 half units, shields
inline constexpr std::uint16_t T_DEPOT = 6;      // provides 16 half units
inline constexpr std::uint16_t SHIELD_ICON = 2;  // the shield upgrade's command icon

inline vornakel::SharedGameData hud_data() {
    vornakel::fixtures::GameDataBuilder b;
    b.unit(T_PLAIN).supply_required = 2;
    b.unit(T_SHIELDED).supply_required = 3;
    b.unit(T_SHIELDED).shields_enabled = true;
    b.unit(T_SHIELDED).shields = 40;
    b.unit(T_DEPOT).supply_provided = 16;
    b.upgrade(15, vornakel::UpgradeType{.icon = SHIELD_ICON, .max_level = 3});
    return b.build();
}

// The fixture kit's asset tree with the HUD's art, written once per process.
inline const std::filesystem::path& art_root() {
    static const vornakel::fixtures::TempDir dir;
    static const bool written = [] {
        vornakel::fixtures::ui_assets::write_asset_tree(dir.path());
        vornakel::fixtures::ui_assets::write_hud_art(dir.path());
        return true;
    }();
    (void)written;
    return dir.path();
}

// A fresh load of one race's console art (0 Vare, 1 Veveda, 2 Vedadod).
inline vornakel::ConsoleArt console_art(std::uint8_t race) {
    auto art = vornakel::ConsoleArt::load(art_root(), race, 0, 0);
    if (!art)
        std::abort();  // the kit's plates did not load: nothing below would mean anything
    return std::move(*art);
}

struct Scene {
    App app;
    std::vector<HudText> texts;  // of the latest frame

    // Three players of the given races on a 16 x 16 tile map, the match shown, player 0 local.
    explicit Scene(std::optional<std::uint8_t> art_race = 1)
        : app(vornakel::fixtures::WorldBuilder(hud_data())
                  .size(16, 16)
                  .players({vornakel::sim::Race::Vare, vornakel::sim::Race::Veveda, vornakel::sim::Race::Vedadod})
                  .build()) {
        app.menu_shown = false;
        app.local_player = 0;
        if (art_race)
            app.console_art = console_art(*art_race);
        app.hud_text_probe = [this](const HudText& t) { texts.push_back(t); };
    }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // A unit at whole pixels, completed; its id.
    std::uint32_t add(std::uint8_t owner, std::uint16_t type, std::int32_t x = 64, std::int32_t y = 64) {
        auto made = app.world.spawn_px(owner, type, x, y);
        if (!made)
            std::abort();  // only types inside the table are spawned
        auto& u = app.world.units[*made];
        u.completed = true;
        return u.id;
    }

    // One HUD frame over a battlefield of `ground`.
    vornakel::Framebuffer frame(std::uint32_t w, std::uint32_t h, std::uint32_t ground = 0x204020) {
        vornakel::Framebuffer fb(w, h);
        std::fill(fb.pixels.begin(), fb.pixels.end(), ground);
        draw(fb);
        return fb;
    }
    void draw(vornakel::Framebuffer& fb) {
        texts.clear();
        app.draw_hud(fb);
    }
    // The recorded text equal to `text`, if any.
    std::optional<HudText> text(std::string_view text) const {
        for (const HudText& t : texts)
            if (t.text == text)
                return t;
        return std::nullopt;
    }
};

}  // namespace qm_view::hud_scene

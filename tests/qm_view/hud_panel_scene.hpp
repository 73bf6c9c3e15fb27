// The selection panel's, command card's and score panels' tests: the HUD scene's App with the
// fixture kit's panel art (every "statdata" control placed, 20 button frames, progress bars, HD
// wireframes of three shapes), numbered game strings ("s12" is string number 12) and helpers
// that find a control's window rectangle.
#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "app.hpp"
#include "core/pixel_math.hpp"
#include "fixtures/game_data_builder.hpp"
#include "fixtures/temp_dir.hpp"
#include "fixtures/ui_assets.hpp"
#include "hud.hpp"
#include "fixtures/world_builder.hpp"

namespace qm_view::panel_scene {

namespace ui_assets = vornakel::fixtures::ui_assets;

// Unit types: the HD wireframe sheet has frame 0 solid, frame 1 hollow, every later type the
// half-filled frame 2.
inline constexpr std::uint16_t T_SOLID = 0;
inline constexpr std::uint16_t T_HOLLOW = 1;
inline constexpr std::uint16_t T_SHIELDED = 5;
inline constexpr std::uint16_t T_TURRET = 30;  // its weapons are on its subunit
inline constexpr std::uint16_t T_SUBUNIT = 31;
inline constexpr std::uint16_t T_HALL = 106;
inline constexpr std::uint16_t T_TRANSPORT = 11;
inline constexpr std::uint16_t T_BUNKER = 125;
inline constexpr std::uint16_t T_BIG = 40;  // takes 4 places in a transport
inline constexpr std::uint16_t T_MID = 41;  // takes 2
inline constexpr std::uint32_t GREEN = 0x13F718;  // an intact wireframe part

inline vornakel::SharedGameData panel_data() {
    vornakel::fixtures::GameDataBuilder b;
    for (std::uint16_t t : {T_SOLID, T_HOLLOW, T_SHIELDED, T_TURRET, T_HALL})
        b.unit(t).hit_points = 90 * 256;
    b.unit(T_SOLID).supply_required = 2;
    b.unit(T_HOLLOW).flags = 1u << 6;  // the alternative group cell
    b.unit(T_HOLLOW).mineral_cost = 125;
    b.unit(T_HOLLOW).gas_cost = 75;
    b.unit(T_HOLLOW).supply_required = 3;
    b.unit(T_SHIELDED).shields_enabled = true;
    b.unit(T_SHIELDED).shields = 40;
    b.unit(T_SHIELDED).armor_upgrade = 3;
    b.unit(T_HALL).flags = 1;  // a building
    b.unit(T_HALL).supply_provided = 20;
    b.unit(T_TRANSPORT).space_provided = 8;
    b.unit(T_TRANSPORT).hit_points = 150 * 256;
    b.unit(T_BUNKER).space_provided = 4;
    b.unit(T_BUNKER).flags = 1;
    b.unit(T_BIG).space_required = 4;
    b.unit(T_MID).space_required = 2;
    b.unit(T_TURRET).ground_weapon = 130;
    b.unit(T_TURRET).subunit = T_SUBUNIT;
    b.unit(T_SUBUNIT).ground_weapon = 4;
    b.weapon(4, vornakel::WeaponType{.damage_upgrade = 9, .icon = 6});
    b.upgrade(3, vornakel::UpgradeType{.icon = 5});
    b.upgrade(15, vornakel::UpgradeType{.icon = 2, .label = 901, .max_level = 3});
    for (std::uint32_t i = 0; i < 1400; ++i)
        b.data().strings.strings.push_back(fmt::format("s{}", i + 1));
    return b.build();
}

inline const std::filesystem::path& panel_root() {
    static const vornakel::fixtures::TempDir dir;
    static const bool written = [] {
        ui_assets::write_asset_tree(dir.path());
        ui_assets::write_hud_art(dir.path());
        ui_assets::write_hud_panel_art(dir.path());
        return true;
    }();
    (void)written;
    return dir.path();
}

inline vornakel::ConsoleArt panel_art(std::uint8_t race = 1) {
    auto art = vornakel::ConsoleArt::load(panel_root(), race, 0, 0);
    if (!art)
        std::abort();
    return std::move(*art);
}

// The HUD scene's App over the panel data and art: three players, player 0 local, the match
// shown, and the texts of the latest frame.
struct PanelScene {
    App app;
    std::vector<HudText> texts;

    explicit PanelScene(std::optional<std::uint8_t> race = 1)
        : app(vornakel::fixtures::WorldBuilder(panel_data())
                  .size(16, 16)
                  .players({vornakel::sim::Race::Vare, vornakel::sim::Race::Veveda, vornakel::sim::Race::Vedadod})
                  .build()) {
        app.menu_shown = false;
        app.local_player = 0;
        app.game_data = app.world.game_data;
        if (race)
            app.console_art = panel_art(*race);
        app.hud_text_probe = [this](const HudText& t) { texts.push_back(t); };
    }
    PanelScene(const PanelScene&) = delete;
    PanelScene& operator=(const PanelScene&) = delete;

    // A completed unit at whole pixels; its id.
    std::uint32_t add(std::uint8_t owner, std::uint16_t type, std::int32_t x = 64, std::int32_t y = 64) {
        auto made = app.world.spawn_px(owner, type, x, y);
        if (!made)
            std::abort();
        auto& u = app.world.units[*made];
        u.completed = true;
        return u.id;
    }
    vornakel::sim::SimUnit& unit(std::uint32_t id) { return *app.world.unit(id); }

    // Sets the game area for a frame of w x h, as the HUD frame does.
    void geometry(std::uint32_t w, std::uint32_t h) { app.update_view(w, h); }
    // A "statdata" control's window rectangle (its default when the art lacks it).
    vornakel::ui::Rect control(std::int32_t id, vornakel::ui::Rect fallback = {}) {
        return app.hud_element("statdata", static_cast<std::uint32_t>(id), fallback);
    }
    // The selection panel alone over a black frame.
    vornakel::Framebuffer panel(std::uint32_t w = 640, std::uint32_t h = 480) {
        vornakel::Framebuffer fb(w, h);
        geometry(w, h);
        texts.clear();
        app.draw_hud_selection(fb);
        return fb;
    }
    std::optional<HudText> text(std::string_view t) const {
        for (const HudText& x : texts)
            if (x.text == t)
                return x;
        return std::nullopt;
    }
};

// A trigger leaderboard of one kind.
inline vornakel::TriggerLeaderboard board(std::uint8_t kind, std::uint32_t label,
                                          std::optional<std::uint32_t> location = std::nullopt,
                                          std::uint16_t unit_type = 0) {
    vornakel::TriggerLeaderboard b;
    b.kind = kind;
    b.label = label;
    b.location = location;
    b.unit_type = unit_type;
    return b;
}

inline std::uint32_t pixel(const vornakel::Framebuffer& fb, std::int32_t x, std::int32_t y) {
    return fb.pixels[static_cast<std::size_t>(y) * fb.width + static_cast<std::size_t>(x)];
}
inline std::uint32_t centre(const vornakel::Framebuffer& fb, const vornakel::ui::Rect& r) {
    return pixel(fb, r.x + r.w / 2, r.y + r.h / 2);
}

}  // namespace qm_view::panel_scene

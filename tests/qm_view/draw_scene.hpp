// A small match for the battlefield drawing tests and benchmarks (no test framework needed): an App around a fixture World
// with a fixture tileset, sheets for a few images and a unit palette whose index k is 0x100000 | k,
// so a drawn colour names the palette index (and a numbered sheet's frame) that made it.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app.hpp"
#include "draw_world_parts.hpp"
#include "fixtures/game_data_builder.hpp"
#include "fixtures/grp.hpp"
#include "fixtures/tileset.hpp"
#include "fixtures/world_builder.hpp"

namespace qm_view::draw_scene {

// Unit types of the scene.
inline constexpr std::uint16_t T_BANK = 0;       // body from the sprite bank, box 8 + 8
inline constexpr std::uint16_t T_PLAIN = 2;      // no art at all: the placeholder box
inline constexpr std::uint16_t T_SHEET = 4;      // its own 34-frame turning sheet
inline constexpr std::uint16_t T_TANK = 30;      // the siege tank with its own 6-frame sheet
inline constexpr std::uint16_t T_DETECTOR = 9;   // from the bank, a detector
inline constexpr std::uint16_t T_WIDE = 12;      // from the bank, box 58 + 58
inline constexpr std::uint16_t T_HUGE = 13;      // from the bank, box 70 + 70
inline constexpr std::uint16_t T_ADDON = 107;    // an add-on, from the bank
inline constexpr std::uint16_t T_MINERAL = 176;  // a mineral field, from the bank

// Images with sheets: the circle of size 0, a 400-pixel wide circle (size 1), the marker, the
// tank, the 34-frame sheet.
inline constexpr std::uint16_t IMG_TANK = 30;
inline constexpr std::uint16_t IMG_SHEET = 40;

inline constexpr std::uint32_t unit_colour(std::uint8_t index) { return 0x100000u | index; }
// Numbered sheets paint frame k with palette index FRAME_BASE + k.
inline constexpr std::uint8_t FRAME_BASE = 32;
inline constexpr std::uint8_t BANK_INDEX = 20;

// A sheet of `frames` frames of w x h, frame k filled with index first + k (or `first` when
// `numbered` is false), in a cell of cell_w x h with the frames at column frame_x.
inline vornakel::Grp make_sheet(std::size_t frames, std::uint8_t w, std::uint8_t h, std::uint8_t first,
                                bool numbered, std::uint16_t cell_w = 0, std::uint8_t frame_x = 0) {
    namespace g = vornakel::fixtures::grp;
    std::vector<g::Frame> list;
    for (std::size_t k = 0; k < frames; ++k) {
        const std::vector<std::uint8_t> px(std::size_t{w} * h,
                                           static_cast<std::uint8_t>(numbered ? first + k : first));
        g::Frame f = g::frame_from_pixels(0, 0, w, h, px);
        f.x = frame_x;
        list.push_back(f);
    }
    auto parsed = vornakel::Grp::parse(g::write_grp(cell_w > w ? cell_w : w, h, list));
    if (!parsed)
        std::abort();  // the writer and the reader disagree: nothing below would mean anything
    return *parsed;
}

inline vornakel::UnitType box_type(std::uint16_t half_w, std::uint16_t half_h, std::int32_t hp,
                                   std::uint16_t flingy) {
    vornakel::UnitType t = vornakel::fixtures::blank_unit_type();
    t.extent_left = t.extent_right = half_w;
    t.extent_up = t.extent_down = half_h;
    t.hit_points = hp;
    t.flingy = flingy;
    return t;
}

inline vornakel::SharedGameData scene_data() {
    vornakel::fixtures::GameDataBuilder b;
    // Flingy k -> sprite k -> image k, except the ones that point at real sheets below.
    for (std::uint16_t k = 0; k < 40; ++k) {
        b.flingy(k, vornakel::FlingyType{.sprite = k});
        // Circles 10 pixels below the centre, clear of the 8 x 8 bodies.
        b.sprite(k, vornakel::SpriteType{.image = static_cast<std::uint16_t>(200 + k), .selection_circle_offset = 10});
    }
    b.sprite(T_TANK, vornakel::SpriteType{.image = IMG_TANK, .selection_circle_offset = 10});
    b.sprite(T_SHEET, vornakel::SpriteType{.image = IMG_SHEET, .selection_circle_offset = 10});
    // Sprite 20: the wide circle, its frame reaching 40 pixels right of the centre.
    b.sprite(20, vornakel::SpriteType{.image = 220, .selection_circle_image = 2});
    b.unit(T_BANK, box_type(8, 8, 40 << 8, 0));
    b.unit(1, box_type(8, 8, 40 << 8, 20));
    b.unit(T_PLAIN, box_type(4, 4, 60 << 8, 2));
    b.unit(T_SHEET, box_type(8, 8, 80 << 8, T_SHEET));
    b.unit(T_TANK, box_type(16, 16, 150 << 8, T_TANK));
    auto det = box_type(8, 8, 40 << 8, 9);
    det.flags = vornakel::unit_flags::DETECTOR;
    b.unit(T_DETECTOR, det);
    b.unit(T_WIDE, box_type(58, 58, 100 << 8, 12));
    b.unit(T_HUGE, box_type(70, 70, 100 << 8, 13));
    b.unit(T_ADDON, box_type(16, 16, 100 << 8, 14));
    b.unit(T_MINERAL, box_type(16, 8, 0, 15));
    b.data().strings.strings.assign(228, "");
    b.data().strings.strings[T_PLAIN] = "Heavy  Assault\tBattle Cruiser";
    return b.build();
}

struct Scene {
    App app;

    // An 8 x 8 tile map, three players (0 and 2 on team 1, 1 on team 2), the view 256 x 256 at
    // (0, 0), fog off.
    Scene() : app(vornakel::fixtures::WorldBuilder(scene_data())
                      .size(8, 8)
                      .players({vornakel::sim::Race::Veveda, vornakel::sim::Race::Veveda,
                                vornakel::sim::Race::Veveda})
                      .build()) {
        auto& w = app.world;
        w.players[0].team = 1;
        w.players[1].team = 2;
        w.players[2].team = 1;
        app.menu_shown = false;
        app.fog_shown = false;
        app.local_player = 0;
        app.camera = {0, 0};
        app.view_size = {256, 256};
        auto& sc = app.scenario;
        sc.width = 8;
        sc.height = 8;
        sc.tiles.assign(64, 0);
        const auto files = vornakel::fixtures::tileset::sample_tileset();
        app.tileset.cv5 = files.cv5;
        app.tileset.vx4ex = files.vx4ex;
        app.tileset.vr4 = files.vr4;
        app.tileset.palette = vornakel::fixtures::tileset::sample_palette();
        app.tileset.file_palette = app.tileset.palette;
        for (unsigned k = 0; k < 256; ++k)
            app.sprites.palette[k] = unit_colour(static_cast<std::uint8_t>(k));
        for (const std::uint16_t t : {T_BANK, std::uint16_t{1}, T_DETECTOR, T_WIDE, T_HUGE, T_ADDON, T_MINERAL})
            app.sprites.sheets[t] = make_sheet(1, 8, 8, BANK_INDEX, false);
        app.grp_cache[CIRCLE_IMAGE] = make_sheet(1, 20, 1, 1, false);
        app.grp_cache[CIRCLE_IMAGE + 2] = make_sheet(1, 255, 1, 1, false, 400, 145);
        app.grp_cache[MARKER_IMAGE] = make_sheet(1, 6, 6, 1, false);
        app.grp_cache[IMG_TANK] = make_sheet(6, 8, 8, FRAME_BASE, true);
        app.grp_cache[IMG_SHEET] = make_sheet(34, 8, 8, FRAME_BASE, true);
    }

    // A unit at whole pixels; its index.
    std::size_t add(std::uint8_t owner, std::uint16_t type, std::int32_t x, std::int32_t y) {
        auto& w = app.world;
        auto made = w.spawn_px(owner, type, x, y);
        if (!made)
            std::abort();  // only types inside the table are spawned
        auto& u = w.units[*made];
        u.x = x * 256;  // exactly where asked, whatever placement did
        u.y = y * 256;
        u.completed = true;
        u.order = vornakel::sim::Order{};
        return *made;
    }
    vornakel::sim::SimUnit& unit(std::size_t i) { return app.world.units[i]; }

    vornakel::Framebuffer draw(Clock::time_point now = Clock::time_point{}) {
        return draw_world_buffer(app, now);
    }
};

inline std::size_t count(const vornakel::Framebuffer& fb, std::uint32_t colour) {
    std::size_t n = 0;
    for (const std::uint32_t p : fb.pixels)
        n += (p & 0xFFFFFF) == colour;
    return n;
}

inline std::uint32_t at(const vornakel::Framebuffer& fb, std::int32_t x, std::int32_t y) {
    return fb.pixels.at(static_cast<std::size_t>(y) * fb.width + static_cast<std::size_t>(x));
}

}  // namespace qm_view::draw_scene

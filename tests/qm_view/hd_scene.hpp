// A small match with HD art for the HD unit-part and HD world-drawing tests, the golden frame and
// the benchmark: unit types whose chain (type -> flingy -> sprite -> image) is type k -> image
// 100 + k unless set otherwise, HD images written by the fixture kit into memory storage, and an
// animation-script file assembled from text.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app.hpp"
#include "draw_world_parts.hpp"
#include "fixtures/anim.hpp"
#include "fixtures/dds.hpp"
#include "fixtures/game_data_builder.hpp"
#include "fixtures/iscript.hpp"
#include "fixtures/tileset.hpp"
#include "fixtures/world_builder.hpp"
#include "memory_retail.hpp"

namespace qm_view::hd_scene {

// An HD image of `frames` frames, each w x h of one colour (frame k's red channel is k), its frame
// box w x h and scale 4, as the ".anim" writer lays it out.
inline vornakel::Bytes anim_file(std::size_t frames, std::uint16_t w, std::uint16_t h, std::uint32_t colour,
                                 std::uint8_t scale = 4) {
    namespace fa = vornakel::fixtures::anim;
    fa::Anim a;
    a.scale = scale;
    a.box_width = w;
    a.box_height = h;
    const std::uint32_t atlas_w = static_cast<std::uint32_t>(w) * static_cast<std::uint32_t>(frames);
    std::vector<std::uint32_t> px(std::size_t{atlas_w} * h);
    for (std::size_t k = 0; k < frames; ++k)
        for (std::uint32_t y = 0; y < h; ++y)
            for (std::uint32_t x = 0; x < w; ++x)
                px[y * atlas_w + k * w + x] = 0xFF000000u | (colour & 0x00FFFF) | (static_cast<std::uint32_t>(k & 0xFF) << 16);
    a.layers = {{"diffuse", fa::argb_layer(atlas_w, h, px), {}, {}}};
    for (std::size_t k = 0; k < frames; ++k)
        a.frames.push_back({static_cast<std::uint16_t>(k * w), 0, 0, 0, w, h});
    return fa::write_anim(a);
}

inline std::string anim_path(std::uint16_t image) {
    char name[32];
    std::snprintf(name, sizeof name, "anim/main_%03u.anim", static_cast<unsigned>(image));
    return name;
}

// The parts of a fixture GameData: types, images with scripts, and the script source.
struct Data {
    vornakel::fixtures::GameDataBuilder b;
    std::string scripts;

    Data() {
        // Every image its own sheet, so each id is its own canonical id.
        for (std::uint16_t i = 0; i < 999; ++i)
            b.image(i, vornakel::ImageType{.grp = 2000u + i});
    }
    // Type t through flingy t and sprite t to `image`.
    Data& type(std::uint16_t t, std::uint16_t image, std::uint32_t flags = 0, std::uint16_t construction = 0) {
        vornakel::UnitType ut = vornakel::fixtures::blank_unit_type();
        ut.flingy = t;
        ut.flags = flags;
        ut.construction_image = construction;
        ut.hit_points = 100 << 8;
        ut.extent_left = ut.extent_right = ut.extent_up = ut.extent_down = 8;
        b.unit(t, ut);
        b.flingy(t, vornakel::FlingyType{.sprite = t});
        b.sprite(t, vornakel::SpriteType{.image = image, .health_bar_width = 22, .selection_circle_offset = 10});
        return *this;
    }
    // Image `image` runs script `script`.
    Data& script(std::uint16_t image, std::uint32_t script) {
        vornakel::ImageType it{.grp = 2000u + image};
        it.iscript = script;
        b.image(image, it);
        return *this;
    }
    vornakel::SharedGameData build() {
        if (!scripts.empty()) {
            auto parsed = vornakel::Iscript::parse(vornakel::fixtures::assemble_iscript(scripts).bytes);
            if (!parsed)
                std::abort();  // a broken fixture is never a test result
            b.iscript(std::move(*parsed));
        }
        return b.build();
    }
};

struct Scene {
    testing_app::MemoryRetail retail;
    App app;

    // A 32 x 32 tile map, two Veveda players and one Vedadod (0 and 2 allied), the camera at (0,
    // 0), fog off, scale 1.
    explicit Scene(vornakel::SharedGameData data)
        : app(vornakel::fixtures::WorldBuilder(std::move(data))
                  .size(32, 32)
                  .players({vornakel::sim::Race::Veveda, vornakel::sim::Race::Veveda, vornakel::sim::Race::Vedadod})
                  .build()) {
        retail.attach(app);
        auto& w = app.world;
        w.players[0].team = 1;
        w.players[1].team = 2;
        w.players[2].team = 1;
        app.menu_shown = false;
        app.fog_shown = false;
        app.local_player = 0;
        app.camera = {0, 0};
        app.ui_scale = 1.0f;
        app.live_options.game_bonus_skins = false;
        auto& sc = app.scenario;
        sc.width = 32;
        sc.height = 32;
        sc.tiles.assign(1024, 0);
    }
    void art(std::uint16_t image, std::size_t frames, std::uint16_t w = 8, std::uint16_t h = 8,
             std::uint32_t colour = 0x4080) {
        retail.files[anim_path(image)] = anim_file(frames, w, h, colour);
    }
    // A completed unit at whole pixels, standing still; its index.
    std::size_t add(std::uint8_t owner, std::uint16_t type, std::int32_t x, std::int32_t y) {
        auto& w = app.world;
        auto made = w.spawn_px(owner, type, x, y);
        if (!made)
            std::abort();  // only types inside the table are spawned
        auto& u = w.units[*made];
        u.x = x * 256;
        u.y = y * 256;
        u.completed = true;
        u.order = vornakel::sim::Order{};
        return *made;
    }
    vornakel::sim::SimUnit& unit(std::size_t i) { return app.world.units[i]; }
};

inline std::size_t count(const vornakel::Framebuffer& fb, std::uint32_t colour) {
    std::size_t n = 0;
    for (const std::uint32_t p : fb.pixels)
        n += (p & 0xFFFFFF) == colour;
    return n;
}

}  // namespace qm_view::hd_scene

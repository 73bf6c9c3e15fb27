// The kit of the custom game screen's tests and bench: the screen's glue art as plain pictures,
// a frame drawn the way the screen dispatcher draws it, clicks in reference units, and the texts
// the screen asked for in one colour.
#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app.hpp"
#include "mp_scene.hpp"

namespace qm_view::custom_game_kit {

// An opaque picture of one colour.
inline vornakel::DdsImage picture(std::uint32_t w, std::uint32_t h, std::uint32_t rgb) {
    vornakel::DdsImage img;
    img.width = w;
    img.height = h;
    img.pixels.assign(std::size_t{w} * h, 0xFF000000u | rgb);
    return img;
}

inline constexpr std::uint32_t LIST_ART = 0x1C2A38, INFO_ART = 0x2A381C, SLOTS_ART = 0x381C2A;

// The menu glue art with the screen's four panels.
inline void dress(App& app) {
    mp_scene::dress_glue(app);
    app.glue_art->create_plistmap = picture(64, 40, LIST_ART);
    app.glue_art->create_plistmap2 = picture(64, 40, LIST_ART);
    app.glue_art->create_pinfo = picture(48, 44, INFO_ART);
    app.glue_art->create_pslots = picture(64, 24, SLOTS_ART);
}

// The custom game screen, drawn at the framebuffer's size with no transition running.
inline void frame(App& app, vornakel::Framebuffer& fb) {
    app.update_view(fb.width, fb.height);
    app.stub_calls.clear();
    app.played_sounds.clear();
    app.draw_lobby(fb);
}

// One frame of input with the pointer at a reference point.
inline MenuInput at(const App& app, float x, float y, bool down) {
    MenuInput in;
    const vornakel::menu::FrameGeometry& g = app.menu_geometry;
    in.pointer = std::pair{g.ref_x(x), g.ref_y(y)};
    in.left_down = down;
    return in;
}

// A release, then a press at a reference point.
inline void click(App& app, float x, float y) {
    app.handle_menu_input(at(app, x, y, false));
    app.played_sounds.clear();
    app.handle_menu_input(at(app, x, y, true));
}

inline MenuInput keys(std::vector<panewick::Key> k) {
    MenuInput in;
    in.keys = std::move(k);
    return in;
}

// A placed unit of a type at a map pixel.
inline vornakel::map::MapUnit unit(std::uint16_t type, std::uint32_t x, std::uint32_t y) {
    vornakel::map::MapUnit u;
    u.unit_type = type;
    u.x = x;
    u.y = y;
    return u;
}

// The texts the screen asked for in `colour`, in drawing order.
inline std::vector<std::string> texts(const App& app, std::uint32_t colour) {
    std::vector<std::string> out;
    const std::string suffix = fmt::format(" 0x{:06X}", colour);
    for (const std::string& r : mp_scene::records(app, "custom_game_text"))
        if (r.ends_with(suffix) && r.size() >= suffix.size() + 2)
            out.push_back(r.substr(1, r.size() - suffix.size() - 2));
    return out;
}

}  // namespace qm_view::custom_game_kit

// The least forms of what the battlefield frame calls before its own subsystems land: the screen
// painters, the console layers and the sprite resolver. Each records its call; each one's own
// work replaces its body.
#include <fmt/format.h>

#include "app.hpp"

namespace qm_view {

std::optional<vornakel::Bytes> App::read_retail(std::string_view path) const {
    if (retail_files)
        return retail_files(path);
    if (retail)
        return retail->read(path);
    return std::nullopt;
}

void App::draw_intro(vornakel::Framebuffer&) { note_call("draw_intro"); }

void App::draw_menu_screen(vornakel::Framebuffer&) { note_call("draw_menu_screen"); }

void App::draw_briefing(vornakel::Framebuffer&) { note_call("draw_briefing"); }

void App::draw_hud(vornakel::Framebuffer&) { note_call("draw_hud"); }

void App::draw_overlay(vornakel::Framebuffer&) { note_call("draw_overlay"); }

void App::play_ack() { note_call("play_ack"); }

void App::play_selected() { note_call("play_selected"); }

void draw_in_box(App& app, vornakel::Framebuffer& fb, void (App::*painter)(vornakel::Framebuffer&)) {
    // Drawing through an off-screen box of the game area's aspect comes with the screens; until
    // then the painter gets the whole frame.
    app.note_call("draw_in_box");
    (app.*painter)(fb);
}

void App::draw_ctf_flags(vornakel::Framebuffer&, vornakel::ui::Rect rect, bool hd, float scale) {
    note_call(fmt::format("draw_ctf_flags {} {} {} {} {} {}", rect.x, rect.y, rect.w, rect.h, hd, scale));
}

vornakel::render::CreepView App::creep_lookup() {
    // The World's coverage with the first creep variant everywhere; the resolver adds the stable
    // random variants and the scripted overrides.
    vornakel::render::CreepView view;
    view.width = world.terrain.width;
    view.grid.reserve(world.creep.size());
    for (const std::uint8_t c : world.creep)
        view.grid.push_back(c != 0 ? 0x10 : 0);
    return view;
}

const vornakel::Grp* App::sd_image_grp(std::uint16_t image) {
    // Sheets already in the cache; reading them from the installation comes with the resolver.
    const auto it = grp_cache.find(image);
    return it != grp_cache.end() && it->second ? &*it->second : nullptr;
}

const vornakel::RemapTable* App::remap_table(std::uint8_t kind) {
    const auto it = remap_cache.find({scenario.tileset, kind});
    return it != remap_cache.end() && it->second ? &*it->second : nullptr;
}

std::optional<std::uint16_t> App::first_frame_of(std::uint16_t, std::size_t) { return std::nullopt; }

std::vector<MirroredEffect> App::mirrored_effects() { return {}; }

}  // namespace qm_view

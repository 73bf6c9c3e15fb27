// The least forms of what the battlefield frame calls before its own subsystems land: the screen
// painters, the console layers and the Animator's lookups. Each records its call; each one's own
// work replaces its body.
#include "app.hpp"

namespace qm_view {

std::optional<vornakel::Bytes> App::read_retail(std::string_view path) const {
    if (retail_files)
        return retail_files(path);
    if (retail)
        return retail->read(path);
    return std::nullopt;
}

void App::draw_overlay(vornakel::Framebuffer&) { note_call("draw_overlay"); }

void draw_in_box(App& app, vornakel::Framebuffer& fb, void (App::*painter)(vornakel::Framebuffer&)) {
    // Drawing through an off-screen box of the game area's aspect comes with the screens; until
    // then the painter gets the whole frame.
    app.note_call("draw_in_box");
    (app.*painter)(fb);
}

}  // namespace qm_view

// The input of the front-end screens whose own work comes later: each records its call, so the
// dispatch can be followed, and leaves the App alone otherwise.
#include <fmt/format.h>

#include "app.hpp"

namespace qm_view {

namespace menu = vornakel::menu;

namespace {

std::string describe(const MenuInput& input) {
    return fmt::format("{} keys{}{}", input.keys.size(), input.pointer ? fmt::format(" at {},{}", input.pointer->first, input.pointer->second) : std::string(),
                       input.left_down ? " down" : "");
}

}  // namespace

void App::handle_list_input(const MenuInput& input, menu::MenuKind screen) {
    note_call(fmt::format("handle_list_input {} {}", menu::name_of(screen), describe(input)));
}

void App::handle_options_input(const MenuInput& input, menu::OptionsTab tab) {
    note_call(fmt::format("handle_options_input {} {}", menu::name_of(tab), describe(input)));
}

void App::handle_mp_input(const MenuInput& input, menu::MenuKind screen) {
    lobby_network_frame();
    note_call(fmt::format("handle_mp_input {} {}", menu::name_of(screen), describe(input)));
}

// The painters of the screens whose drawing comes later: each records its call and draws nothing.
void App::draw_saved(vornakel::Framebuffer&) { note_call("draw_saved"); }

void App::draw_lobby(vornakel::Framebuffer&) { note_call("draw_lobby"); }

void App::draw_mp_create(vornakel::Framebuffer&) { note_call("draw_mp_create"); }

void App::draw_options(vornakel::Framebuffer&, menu::OptionsTab tab) {
    note_call(fmt::format("draw_options {}", menu::name_of(tab)));
}

void App::draw_collections_chrome(vornakel::Framebuffer&) { note_call("draw_collections_chrome"); }

void App::draw_credit_lines(vornakel::Framebuffer&) { note_call("draw_credit_lines"); }

}  // namespace qm_view

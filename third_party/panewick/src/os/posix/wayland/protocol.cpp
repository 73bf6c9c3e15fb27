#include "os/posix/wayland/protocol.hpp"

namespace panewick::wayland::protocol {

namespace {

const wl_interface* none[6] = {};

// One table of argument types per message shape that names objects.
const wl_interface* t_surface_new[] = {&surface};
const wl_interface* t_region_new[] = {&region};
const wl_interface* t_attach[] = {&buffer, nullptr, nullptr};
const wl_interface* t_callback_new[] = {&callback};
const wl_interface* t_region[] = {&region};
const wl_interface* t_pool_new[] = {&shm_pool, nullptr, nullptr};
const wl_interface* t_buffer_new[] = {&buffer, nullptr, nullptr, nullptr, nullptr, nullptr};
const wl_interface* t_pointer_new[] = {&pointer};
const wl_interface* t_keyboard_new[] = {&keyboard};
const wl_interface* t_touch_new[] = {&touch};
const wl_interface* t_set_cursor[] = {nullptr, &surface, nullptr, nullptr};
const wl_interface* t_enter_surface[] = {nullptr, &surface, nullptr, nullptr};
const wl_interface* t_output[] = {&output};
const wl_interface* t_positioner_new[] = {&positioner};
const wl_interface* t_get_xdg_surface[] = {&xdg_surface, &surface};
const wl_interface* t_toplevel_new[] = {&toplevel};
const wl_interface* t_get_popup[] = {&popup, &xdg_surface, &positioner};
const wl_interface* t_toplevel[] = {&toplevel};
const wl_interface* t_seat_u_i_i[] = {&seat, nullptr, nullptr, nullptr};
const wl_interface* t_decoration_new[] = {&toplevel_decoration, &toplevel};

const wl_message callback_events[] = {{"done", "u", none}};

const wl_message registry_requests[] = {{"bind", "usun", none}};
const wl_message registry_events[] = {{"global", "usu", none}, {"global_remove", "u", none}};

const wl_message compositor_requests[] = {{"create_surface", "n", t_surface_new},
                                          {"create_region", "n", t_region_new}};

const wl_message region_requests[] = {
    {"destroy", "", none}, {"add", "iiii", none}, {"subtract", "iiii", none}};

const wl_message surface_requests[] = {
    {"destroy", "", none},           {"attach", "?oii", t_attach},
    {"damage", "iiii", none},        {"frame", "n", t_callback_new},
    {"set_opaque_region", "?o", t_region}, {"set_input_region", "?o", t_region},
    {"commit", "", none},            {"set_buffer_transform", "2i", none},
    {"set_buffer_scale", "3i", none}, {"damage_buffer", "4iiii", none}};
const wl_message surface_events[] = {{"enter", "o", t_output}, {"leave", "o", t_output}};

const wl_message shm_requests[] = {{"create_pool", "nhi", t_pool_new}};
const wl_message shm_events[] = {{"format", "u", none}};

const wl_message shm_pool_requests[] = {
    {"create_buffer", "niiiiu", t_buffer_new}, {"destroy", "", none}, {"resize", "i", none}};

const wl_message buffer_requests[] = {{"destroy", "", none}};
const wl_message buffer_events[] = {{"release", "", none}};

const wl_message seat_requests[] = {{"get_pointer", "n", t_pointer_new},
                                    {"get_keyboard", "n", t_keyboard_new},
                                    {"get_touch", "n", t_touch_new},
                                    {"release", "5", none}};
const wl_message seat_events[] = {{"capabilities", "u", none}, {"name", "2s", none}};

const wl_message pointer_requests[] = {{"set_cursor", "u?oii", t_set_cursor},
                                       {"release", "3", none}};
const wl_message pointer_events[] = {
    {"enter", "uoff", t_enter_surface}, {"leave", "uo", t_enter_surface},
    {"motion", "uff", none},            {"button", "uuuu", none},
    {"axis", "uuf", none},              {"frame", "5", none},
    {"axis_source", "5u", none},        {"axis_stop", "5uu", none},
    {"axis_discrete", "5ui", none}};

const wl_message keyboard_requests[] = {{"release", "3", none}};
const wl_message keyboard_events[] = {
    {"keymap", "uhu", none},       {"enter", "uoa", t_enter_surface},
    {"leave", "uo", t_enter_surface}, {"key", "uuuu", none},
    {"modifiers", "uuuuu", none},  {"repeat_info", "4ii", none}};

const wl_message wm_base_requests[] = {{"destroy", "", none},
                                       {"create_positioner", "n", t_positioner_new},
                                       {"get_xdg_surface", "no", t_get_xdg_surface},
                                       {"pong", "u", none}};
const wl_message wm_base_events[] = {{"ping", "u", none}};

const wl_message xdg_surface_requests[] = {{"destroy", "", none},
                                           {"get_toplevel", "n", t_toplevel_new},
                                           {"get_popup", "n?oo", t_get_popup},
                                           {"set_window_geometry", "iiii", none},
                                           {"ack_configure", "u", none}};
const wl_message xdg_surface_events[] = {{"configure", "u", none}};

const wl_message toplevel_requests[] = {
    {"destroy", "", none},         {"set_parent", "?o", t_toplevel},
    {"set_title", "s", none},      {"set_app_id", "s", none},
    {"show_window_menu", "ouii", t_seat_u_i_i}, {"move", "ou", t_seat_u_i_i},
    {"resize", "ouu", t_seat_u_i_i}, {"set_max_size", "ii", none},
    {"set_min_size", "ii", none},  {"set_maximized", "", none},
    {"unset_maximized", "", none}, {"set_fullscreen", "?o", t_output},
    {"unset_fullscreen", "", none}, {"set_minimized", "", none}};
const wl_message toplevel_events[] = {{"configure", "iia", none}, {"close", "", none}};

const wl_message decoration_manager_requests[] = {
    {"destroy", "", none}, {"get_toplevel_decoration", "no", t_decoration_new}};

const wl_message toplevel_decoration_requests[] = {
    {"destroy", "", none}, {"set_mode", "u", none}, {"unset_mode", "", none}};
const wl_message toplevel_decoration_events[] = {{"configure", "u", none}};

template <int N>
constexpr int count(const wl_message (&)[N]) {
    return N;
}

}  // namespace

#define PANEWICK_IFACE(var, name, version, req, evt) \
    const wl_interface var = {name, version, count(req), req, count(evt), evt};
#define PANEWICK_IFACE_REQ(var, name, version, req) \
    const wl_interface var = {name, version, count(req), req, 0, nullptr};
#define PANEWICK_IFACE_NAME(var, name, version) \
    const wl_interface var = {name, version, 0, nullptr, 0, nullptr};

const wl_interface callback = {"wl_callback", 1, 0, nullptr, 1, callback_events};
PANEWICK_IFACE(registry, "wl_registry", 1, registry_requests, registry_events)
PANEWICK_IFACE_REQ(compositor, "wl_compositor", 4, compositor_requests)
PANEWICK_IFACE_REQ(region, "wl_region", 1, region_requests)
PANEWICK_IFACE(surface, "wl_surface", 4, surface_requests, surface_events)
PANEWICK_IFACE(shm, "wl_shm", 1, shm_requests, shm_events)
PANEWICK_IFACE_REQ(shm_pool, "wl_shm_pool", 1, shm_pool_requests)
PANEWICK_IFACE(buffer, "wl_buffer", 1, buffer_requests, buffer_events)
PANEWICK_IFACE(seat, "wl_seat", 5, seat_requests, seat_events)
PANEWICK_IFACE(pointer, "wl_pointer", 5, pointer_requests, pointer_events)
PANEWICK_IFACE(keyboard, "wl_keyboard", 5, keyboard_requests, keyboard_events)
PANEWICK_IFACE_NAME(touch, "wl_touch", 5)
PANEWICK_IFACE_NAME(output, "wl_output", 1)
PANEWICK_IFACE(wm_base, "xdg_wm_base", 1, wm_base_requests, wm_base_events)
PANEWICK_IFACE_NAME(positioner, "xdg_positioner", 1)
PANEWICK_IFACE(xdg_surface, "xdg_surface", 1, xdg_surface_requests, xdg_surface_events)
PANEWICK_IFACE(toplevel, "xdg_toplevel", 1, toplevel_requests, toplevel_events)
PANEWICK_IFACE_NAME(popup, "xdg_popup", 1)
PANEWICK_IFACE_REQ(decoration_manager, "zxdg_decoration_manager_v1", 1,
                   decoration_manager_requests)
PANEWICK_IFACE(toplevel_decoration, "zxdg_toplevel_decoration_v1", 1,
               toplevel_decoration_requests, toplevel_decoration_events)

#undef PANEWICK_IFACE
#undef PANEWICK_IFACE_REQ
#undef PANEWICK_IFACE_NAME

}  // namespace panewick::wayland::protocol

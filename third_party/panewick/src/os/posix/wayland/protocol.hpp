// The protocol objects the window speaks, as message tables for libwayland-client's generic
// marshalling: the core protocol subset, xdg-shell and xdg-decoration.
#pragma once

#include <wayland-util.h>

#include <cstdint>

namespace panewick::wayland::protocol {

extern const wl_interface callback, registry, compositor, region, surface, shm, shm_pool, buffer,
    seat, pointer, keyboard, touch, output, wm_base, positioner, xdg_surface, toplevel, popup,
    decoration_manager, toplevel_decoration;

// Request opcodes.
namespace op {
inline constexpr std::uint32_t display_sync = 0, display_get_registry = 1;
inline constexpr std::uint32_t registry_bind = 0;
inline constexpr std::uint32_t compositor_create_surface = 0;
inline constexpr std::uint32_t surface_destroy = 0, surface_attach = 1, surface_damage = 2,
                               surface_commit = 6;
inline constexpr std::uint32_t shm_create_pool = 0;
inline constexpr std::uint32_t shm_pool_create_buffer = 0, shm_pool_destroy = 1,
                               shm_pool_resize = 2;
inline constexpr std::uint32_t buffer_destroy = 0;
inline constexpr std::uint32_t seat_get_pointer = 0, seat_get_keyboard = 1;
inline constexpr std::uint32_t pointer_set_cursor = 0, pointer_release = 1;
inline constexpr std::uint32_t keyboard_release = 0;
inline constexpr std::uint32_t wm_base_get_xdg_surface = 2, wm_base_pong = 3;
inline constexpr std::uint32_t xdg_surface_destroy = 0, xdg_surface_get_toplevel = 1,
                               xdg_surface_ack_configure = 4;
inline constexpr std::uint32_t toplevel_destroy = 0, toplevel_set_title = 2,
                               toplevel_set_app_id = 3, toplevel_set_max_size = 7,
                               toplevel_set_min_size = 8, toplevel_set_fullscreen = 11,
                               toplevel_unset_fullscreen = 12;
inline constexpr std::uint32_t decoration_manager_destroy = 0,
                               decoration_manager_get_toplevel_decoration = 1;
}  // namespace op

// Event opcodes.
namespace ev {
inline constexpr std::uint32_t registry_global = 0, registry_global_remove = 1;
inline constexpr std::uint32_t buffer_release = 0;
inline constexpr std::uint32_t wm_base_ping = 0;
inline constexpr std::uint32_t xdg_surface_configure = 0;
inline constexpr std::uint32_t toplevel_configure = 0, toplevel_close = 1;
inline constexpr std::uint32_t pointer_enter = 0, pointer_leave = 1, pointer_motion = 2,
                               pointer_button = 3, pointer_axis = 4, pointer_frame = 5,
                               pointer_axis_source = 6, pointer_axis_stop = 7,
                               pointer_axis_discrete = 8;
inline constexpr std::uint32_t keyboard_keymap = 0, keyboard_enter = 1, keyboard_leave = 2,
                               keyboard_key = 3, keyboard_modifiers = 4,
                               keyboard_repeat_info = 5;
}  // namespace ev

}  // namespace panewick::wayland::protocol

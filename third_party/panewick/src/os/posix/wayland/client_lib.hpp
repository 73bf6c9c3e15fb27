// libwayland-client, loaded at run time once per process: the window must still open on X11 on
// machines that lack it.
#pragma once

#include <wayland-client-core.h>

#include <optional>

namespace panewick::wayland {

#define PANEWICK_WAYLAND_FUNCTIONS(X)                                                            \
    X(wl_display_connect_to_fd) X(wl_display_disconnect) X(wl_display_create_queue)             \
    X(wl_event_queue_destroy) X(wl_display_flush) X(wl_display_dispatch_queue_pending)          \
    X(wl_display_prepare_read_queue) X(wl_display_read_events) X(wl_display_cancel_read)        \
    X(wl_display_get_error) X(wl_display_get_protocol_error) X(wl_proxy_marshal_flags)          \
    X(wl_proxy_add_dispatcher) X(wl_proxy_destroy) X(wl_proxy_set_queue)                       \
    X(wl_proxy_create_wrapper) X(wl_proxy_wrapper_destroy) X(wl_proxy_get_version)             \
    X(wl_display_dispatch_queue) X(wl_proxy_get_user_data)

struct ClientLib {
#define PANEWICK_DECLARE(name) decltype(&::name) name = nullptr;
    PANEWICK_WAYLAND_FUNCTIONS(PANEWICK_DECLARE)
#undef PANEWICK_DECLARE
};

// The loaded entry points, or nothing when no library with all of them could be opened. The
// first call loads; later calls give the same outcome.
const std::optional<ClientLib>& client_lib();

}  // namespace panewick::wayland

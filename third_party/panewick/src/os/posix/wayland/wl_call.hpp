// Request helpers over the loaded library; only valid once client_lib() has loaded.
#pragma once

#include <cstdint>

#include "os/posix/wayland/client_lib.hpp"

namespace panewick::wayland {

inline const ClientLib& L() { return *client_lib(); }

// A request without a new object.
template <class... A>
void send(wl_proxy* p, std::uint32_t opcode, A... args) {
    L().wl_proxy_marshal_flags(p, opcode, nullptr, L().wl_proxy_get_version(p), 0, args...);
}

// A request that creates an object of `iface` (its slot among the arguments is a null pointer).
template <class... A>
wl_proxy* create(wl_proxy* p, std::uint32_t opcode, const wl_interface* iface, A... args) {
    return L().wl_proxy_marshal_flags(p, opcode, iface, L().wl_proxy_get_version(p), 0, args...);
}

// A destructor request: the proxy is gone afterwards.
inline void send_destroy(wl_proxy* p, std::uint32_t opcode) {
    if (p) L().wl_proxy_marshal_flags(p, opcode, nullptr, L().wl_proxy_get_version(p),
                                      WL_MARSHAL_FLAG_DESTROY);
}

}  // namespace panewick::wayland

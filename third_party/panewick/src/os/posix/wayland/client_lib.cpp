/*
 * Opens libwayland-client and fills the function table, trying the versioned file name before the
 * plain one.
 */
#include <dlfcn.h>

#include "os/posix/wayland/client_lib.hpp"

namespace panewick::wayland {

namespace {

template <class F>
bool resolve(void* handle, const char* name, F& slot) {
    void* sym = dlsym(handle, name);
    if (!sym) return false;
    slot = reinterpret_cast<F>(sym);
    return true;
}

// All or nothing: one missing symbol closes the library and gives no table, so callers need no
// null checks per function. On success the handle stays open, since the pointers lead into the
// library.
std::optional<ClientLib> load_from(const char* file) {
    void* h = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!h) return std::nullopt;
    ClientLib lib;
#define PANEWICK_RESOLVE(name)               \
    if (!resolve(h, #name, lib.name)) {      \
        dlclose(h);                          \
        return std::nullopt;                 \
    }
    PANEWICK_WAYLAND_FUNCTIONS(PANEWICK_RESOLVE)
#undef PANEWICK_RESOLVE
    return lib;
}

std::optional<ClientLib> load() {
    if (auto lib = load_from("libwayland-client.so.0")) return lib;
    return load_from("libwayland-client.so");
}

}  // namespace

const std::optional<ClientLib>& client_lib() {
    static const std::optional<ClientLib> loaded = load();
    return loaded;
}

}  // namespace panewick::wayland

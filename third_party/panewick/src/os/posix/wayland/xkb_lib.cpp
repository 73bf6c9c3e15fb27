#include <dlfcn.h>

#include "os/posix/wayland/xkb_lib.hpp"

namespace panewick::wayland {

namespace {

std::optional<XkbLib> load_from(const char* file) {
    void* h = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!h) return std::nullopt;
    XkbLib lib;
#define PANEWICK_RESOLVE(name)                                  \
    if (void* sym = dlsym(h, #name)) {                          \
        lib.name = reinterpret_cast<decltype(lib.name)>(sym);   \
    } else {                                                    \
        dlclose(h);                                             \
        return std::nullopt;                                    \
    }
    PANEWICK_XKB_FUNCTIONS(PANEWICK_RESOLVE)
#undef PANEWICK_RESOLVE
    return lib;
}

}  // namespace

const std::optional<XkbLib>& xkb_lib() {
    static const std::optional<XkbLib> loaded = [] {
        if (auto lib = load_from("libxkbcommon.so.0")) return lib;
        return load_from("libxkbcommon.so");
    }();
    return loaded;
}

}  // namespace panewick::wayland

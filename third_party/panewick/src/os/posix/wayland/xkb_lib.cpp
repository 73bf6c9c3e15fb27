/*
 * Loads libxkbcommon at run time and fills a table with the address of each function the keyboard
 * code uses. xkbcommon_option() does this on first use and keeps the outcome, loaded or not, so a
 * failed load is not tried again.
 */
#include <dlfcn.h>

#include "os/posix/wayland/xkb_lib.hpp"

namespace panewick::wayland {

std::expected<XkbCommon, std::string> XkbCommon::open(const char* file) {
    void* h = dlopen(file, RTLD_LAZY | RTLD_LOCAL);
    if (!h) {
        const char* why = dlerror();
        return std::unexpected(std::string(why ? why : file));
    }
    XkbCommon lib;
    lib.handle = h;
#define PANEWICK_RESOLVE(name)                                        \
    if (void* sym = dlsym(h, #name)) {                                \
        lib.name = reinterpret_cast<decltype(lib.name)>(sym);         \
    } else {                                                          \
        dlclose(h);                                                   \
        return std::unexpected(std::string("missing symbol " #name)); \
    }
    PANEWICK_XKB_FUNCTIONS(PANEWICK_RESOLVE)
#undef PANEWICK_RESOLVE
    return lib;
}

const std::optional<XkbCommon>& xkbcommon_option() {
    // A function-local static: concurrent first uses load the library once.
    static const std::optional<XkbCommon> loaded = []() -> std::optional<XkbCommon> {
        // The versioned name is tried first. XkbCommon has no destructor, so copying the table out
        // and dropping the temporary leaves the library handle open.
        if (auto lib = XkbCommon::open("libxkbcommon.so.0")) return *lib;
        if (auto lib = XkbCommon::open("libxkbcommon.so")) return *lib;
        return std::nullopt;
    }();
    return loaded;
}

}  // namespace panewick::wayland

#include <dlfcn.h>

#include "os/posix/x11/xlib.hpp"

namespace panewick::x11 {

namespace {

void* open_library(const char* name, const char* fallback, std::string& why) {
    if (void* h = dlopen(name, RTLD_NOW | RTLD_LOCAL)) return h;
    if (void* h = dlopen(fallback, RTLD_NOW | RTLD_LOCAL)) return h;
    const char* e = dlerror();
    why = e ? e : fallback;
    return nullptr;
}

template <class F>
bool resolve(void* handle, const char* name, F& slot, std::string& why) {
    dlerror();
    void* sym = dlsym(handle, name);
    if (!sym) {
        const char* e = dlerror();
        why = e ? e : std::string("missing symbol ") + name;
        return false;
    }
    slot = reinterpret_cast<F>(sym);
    return true;
}

// Xlib's own handler ends the process on any error the server reports; a window that the
// server has already destroyed, or a refused request, must not take the program down.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

std::expected<Xlib, std::string> load_xlib() {
    std::string why;
    void* h = open_library("libX11.so.6", "libX11.so", why);
    if (!h) return std::unexpected(why);
    Xlib x;
#define PANEWICK_RESOLVE(name) \
    if (!resolve(h, #name, x.name, why)) return std::unexpected(why);
    PANEWICK_XLIB_FUNCTIONS(PANEWICK_RESOLVE)
    x.XSetErrorHandler(ignore_x_error);
    return x;
}

std::expected<Xcursor, std::string> load_xcursor() {
    std::string why;
    void* h = open_library("libXcursor.so.1", "libXcursor.so", why);
    if (!h) return std::unexpected(why);
    Xcursor x;
    PANEWICK_XCURSOR_FUNCTIONS(PANEWICK_RESOLVE)
#undef PANEWICK_RESOLVE
    return x;
}

}  // namespace

const std::expected<Xlib, std::string>& xlib() {
    static const std::expected<Xlib, std::string> loaded = load_xlib();
    return loaded;
}

const std::expected<Xcursor, std::string>& xcursor() {
    static const std::expected<Xcursor, std::string> loaded = load_xcursor();
    return loaded;
}

}  // namespace panewick::x11

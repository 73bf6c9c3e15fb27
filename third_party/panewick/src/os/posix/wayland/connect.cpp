/*
 * Finds and opens the compositor's socket, and looks up the globals it advertises. An inherited
 * descriptor in WAYLAND_SOCKET takes precedence over the path built from WAYLAND_DISPLAY and
 * XDG_RUNTIME_DIR. The caller owns the descriptor returned. Globals are kept in a plain list that
 * add_global and remove_global change and find_global searches.
 */
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "os/posix/wayland/wayland_window.hpp"

namespace panewick::wayland {

namespace {

// Decodes each sequence to its code point. For C3 A9 the length is 2, the mask 0x7f >> 2 leaves 3,
// and (3 << 6) | 0x29 gives 0xE9.
bool valid_utf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t len = c < 0x80 ? 1 : (c & 0xe0) == 0xc0 ? 2 : (c & 0xf0) == 0xe0 ? 3
                                      : (c & 0xf8) == 0xf0 ? 4 : 0;
        if (len == 0 || i + len > s.size()) return false;
        std::uint32_t v = len == 1 ? c : c & (0x7f >> len);
        for (std::size_t k = 1; k < len; ++k) {
            const auto b = static_cast<unsigned char>(s[i + k]);
            if ((b & 0xc0) != 0x80) return false;
            v = (v << 6) | (b & 0x3f);
        }
        static constexpr std::uint32_t MIN[] = {0, 0, 0x80, 0x800, 0x10000};
        // MIN rejects overlong forms: C0 80 decodes to 0, below the 0x80 a two-byte sequence must
        // reach. Surrogates and values past 0x10ffff fail too.
        if (v < MIN[len] || v > 0x10ffff || (v >= 0xd800 && v <= 0xdfff)) return false;
        i += len;
    }
    return true;
}

// A variable counts only when present with a UTF-8 value.
std::optional<std::string> env(const char* name) {
    const char* v = std::getenv(name);
    if (!v || !valid_utf8(v)) return std::nullopt;
    return std::string(v);
}

std::expected<int, std::string> socket_from_env(const std::string& value) {
    ::unsetenv("WAYLAND_SOCKET");  // children must not inherit the compositor's descriptor
    const char* first = value.data();
    const char* last = value.data() + value.size();
    // from_chars does not accept a leading plus sign, so it is skipped here.
    if (first != last && *first == '+') ++first;
    std::int32_t fd = 0;
    auto [end, ec] = std::from_chars(first, last, fd);
    // The whole value must be a number; "5x" is refused.
    if (ec != std::errc{} || end != last || fd < 0) return std::unexpected("InvalidFd");
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags < 0 || ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC) < 0) {
        ::close(fd);
        return std::unexpected("InvalidFd");
    }
    return fd;
}

}  // namespace

std::expected<int, std::string> connect_socket() {
    // Once this variable holds valid text, a bad descriptor is the final answer; WAYLAND_DISPLAY
    // is not tried afterwards.
    if (auto value = env("WAYLAND_SOCKET")) return socket_from_env(*value);
    const auto name = env("WAYLAND_DISPLAY");
    if (!name) return std::unexpected("NoCompositor");
    std::string path;
    if (name->starts_with('/')) {
        path = *name;
    } else {
        const auto runtime = env("XDG_RUNTIME_DIR");
        // A relative display name such as wayland-0 needs an absolute runtime directory to be
        // joined to.
        if (!runtime || !runtime->starts_with('/')) return std::unexpected("NoCompositor");
        path = *runtime + "/" + *name;
    }
    sockaddr_un addr{};
    // `>=` keeps one byte for the terminating zero, which the zeroed addr already holds.
    if (path.find('\0') != std::string::npos || path.size() >= sizeof addr.sun_path)
        return std::unexpected("NoCompositor");
    addr.sun_family = AF_UNIX;
    std::copy(path.begin(), path.end(), addr.sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::unexpected("NoCompositor");
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) < 0) {
        ::close(fd);
        return std::unexpected("NoCompositor");
    }
    return fd;
}

void add_global(std::vector<Global>& globals, std::uint32_t name, std::string_view interface,
                std::uint32_t version) {
    globals.push_back({name, std::string(interface), version});
}

void remove_global(std::vector<Global>& globals, std::uint32_t name) {
    std::erase_if(globals, [&](const Global& g) { return g.name == name; });
}

const char* bind_error_text(BindError e) {
    return e == BindError::NotPresent ? "NotPresent" : "UnsupportedVersion";
}

// The first entry with the interface name decides, and any version from `needed` up is accepted:
// version 4 serves a request for 3. The pointer leads into `globals`, so it must not be kept
// across add_global or remove_global.
std::expected<const Global*, BindError> find_global(const std::vector<Global>& globals,
                                                    std::string_view interface,
                                                    std::uint32_t needed) {
    auto it = std::find_if(globals.begin(), globals.end(),
                           [&](const Global& g) { return g.interface == interface; });
    if (it == globals.end()) return std::unexpected(BindError::NotPresent);
    if (it->version < needed) return std::unexpected(BindError::UnsupportedVersion);
    return &*it;
}

}  // namespace panewick::wayland

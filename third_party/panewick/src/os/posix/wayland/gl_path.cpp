// The GPU presentation path of the Wayland window. It is not built yet: no frame is shown
// here, so every present falls back to the shared-memory buffers.
#include "os/posix/wayland/wayland_window.hpp"

namespace panewick::wayland {

bool Window::try_present_gl(std::span<const std::uint32_t>, std::uint32_t, std::uint32_t,
                            std::uint32_t) {
    if (gl_path == GlPath::Off) return false;
    // Set-up would run here for Untried and Suspended; without it the path is off for good.
    gl_path = GlPath::Off;
    return false;
}

void Window::release_gl() {}

}  // namespace panewick::wayland

// Cursor files come from theme folders on disk: any bytes must decode to images or none.
#include <cstddef>
#include <cstdint>
#include <span>

#include "os/posix/wayland/wayland_window.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint32_t nominal = data[0];
    const auto images = panewick::wayland::parse_xcursor(std::span(data + 1, size - 1), nominal);
    for (const auto& img : images)
        if (img.pixels.size() != std::size_t{img.width} * img.height) __builtin_trap();
    return 0;
}

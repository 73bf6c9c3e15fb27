/*
 * Draws a few lines of text once into an off-screen frame, then hands that same frame to a small
 * window on each pass until the user leaves or an update fails.
 */
#include "message_window.hpp"

#include <chrono>

#include "panewick/panewick.hpp"
#include "render.hpp"

namespace vornakel {

void show_message_window(const std::array<std::string, 4>& lines) {
    constexpr std::uint32_t WIDTH = 900, HEIGHT = 200;
    panewick::WindowConfig config;  // the main window's settings, less resizing
    config.title = true;
    config.resize = false;
    config.scale = 1;
    config.fit_mode = panewick::FitMode::Stretch;
    auto window = panewick::Window::open("Vornakel", WIDTH, HEIGHT, config);
    if (!window) return;

    Framebuffer frame(WIDTH, HEIGHT);
    // Lines sit 28 pixels apart, so the four start at y = 40, 68, 96 and 124, inside the 200-pixel
    // height.
    for (std::size_t i = 0; i < lines.size(); ++i)
        frame.text(24, static_cast<std::int32_t>(40 + 28 * i), lines[i], 0xDCDCDC, 2);

    window->set_update_interval(std::chrono::duration_cast<panewick::Duration>(
        std::chrono::duration<double>(1.0 / 30.0)));
    while (window->is_window_open() && !window->is_key_held(panewick::Key::Escape)) {
        if (!window->update_with_buffer_stride(frame.pixels, WIDTH, HEIGHT, WIDTH)) break;
        window->update_rate();
    }
}

}  // namespace vornakel

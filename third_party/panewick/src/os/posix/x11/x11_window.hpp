// The window on an X server: a client-side image sent as a plain image request every frame.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "os/posix/x11/xlib.hpp"
#include "panewick/config.hpp"
#include "panewick/error.hpp"
#include "panewick/input.hpp"

namespace panewick::x11 {

// Theme cursor names by cursor shape index.
inline constexpr std::array<const char*, 8> CURSOR_NAMES = {
    "arrow", "xterm", "crosshair", "hand2", "hand2", "sb_h_double_arrow", "sb_v_double_arrow",
    "diamond_cross"};

class Window {
public:
    [[nodiscard]] static std::expected<std::unique_ptr<Window>, Error> open(
        std::string_view title, std::size_t width, std::size_t height, const WindowConfig& config);
    Window() = default;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    ~Window();

    // Shows a frame that already passed the size check, then reads the events that arrived.
    void present(std::span<const std::uint32_t> frame, std::uint32_t frame_w,
                 std::uint32_t frame_h, std::uint32_t stride);
    void set_fullscreen(bool on);
    void set_cursor_visibility(bool visible);

    std::vector<std::uint32_t> draw_buffer;
    KeyHandler key_handler;
    RateLimiter rate_limiter;
    Display* connection = nullptr;
    Visual* visual = nullptr;
    GC graphics_context = nullptr;
    std::uint64_t screen_width = 0, screen_height = 0;
    std::array<Cursor, 8> cursors{};
    Atom wm_delete_window = 0;
    int screen = 0;
    int depth = 0;
    bool xkb_available = false;
    ::Window window = 0;
    XIM input_method = nullptr;
    XIC input_context = nullptr;
    XImage* image = nullptr;
    std::uint32_t width = 0, height = 0;
    std::uint32_t scale_factor = 1;
    std::uint32_t background = 0;
    float mouse_x = 0, mouse_y = 0;
    float scroll_x = 0, scroll_y = 0;
    bool focused = false;
    bool closed = false;
    FitMode fit_mode = FitMode::Stretch;
    std::uint8_t cursor_shape = 0;
    std::array<bool, 3> mouse_buttons{};

private:
    // True for a close request.
    bool handle_event(XEvent& event);
    void handle_key(XKeyEvent& event, bool press);
    bool create_image();
    void destroy_image();

    Cursor invisible_cursor_ = 0;
    Pixmap invisible_bitmap_ = 0;
    Colormap colormap_ = 0;
    bool own_gc_ = false;  // the screen's default context is not ours to free
};

// The library key of an X key symbol, or nothing for a symbol outside the table.
std::optional<Key> key_from_keysym(unsigned long keysym);

}  // namespace panewick::x11

// panewick: one top-level window on X11 (or Wayland), showing 32-bit 0x00RRGGBB frames and
// keeping keyboard and mouse state for polling between frames. Single-threaded: every call
// happens on the thread that opened the window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "panewick/config.hpp"
#include "panewick/error.hpp"
#include "panewick/input.hpp"
#include "panewick/key.hpp"
#include "panewick/scalers.hpp"

namespace panewick {

namespace posix {
class Window;
}

class Window {
public:
    // Opens the window: width x height is the frame size the application draws.
    [[nodiscard]] static std::expected<Window, Error> open(std::string_view title, std::size_t width,
                                                           std::size_t height,
                                                           const WindowConfig& config);
    Window(Window&&) noexcept;
    Window& operator=(Window&&) noexcept;
    ~Window();

    // Shows the frame, then handles the window events that arrived since the last update.
    [[nodiscard]] std::expected<void, Error> update_with_buffer_stride(
        std::span<const std::uint32_t> frame, std::size_t width, std::size_t height,
        std::size_t stride);
    void update_rate();
    void set_update_interval(std::optional<Duration> interval);
    void set_fullscreen(bool on);
    void set_cursor_visibility(bool visible);
    // Installs a listener for typed characters and key changes (none by default).
    void set_input_callback(std::unique_ptr<InputCallback> callback);

    std::vector<Key> get_keys_pressed() const;
    std::optional<std::pair<float, float>> get_unscaled_mouse_pos() const;
    std::optional<std::pair<float, float>> get_scaled_mouse_pos() const;
    bool is_window_open() const;
    bool has_focus() const;
    bool is_wayland() const;
    // The display connection broke (the window is closed too); the back end printed its line.
    bool connection_lost() const;
    std::pair<std::size_t, std::size_t> get_window_size() const;
    bool is_key_held(Key key) const;
    float get_key_hold_time(Key key) const;
    bool is_mouse_button_down(MouseButton button) const;
    std::optional<std::pair<float, float>> get_scroll() const;

private:
    explicit Window(std::unique_ptr<posix::Window> inner);
    std::unique_ptr<posix::Window> inner_;
};

// Pointer position clamped to the window (each axis to 0 .. size - 1, or 0 for size 0).
std::pair<float, float> clamp_mouse_pos(float x, float y, std::size_t width, std::size_t height);
// Pointer position divided by the scale factor, or nothing when it lies outside the window.
std::optional<std::pair<float, float>> scale_mouse_pos(float x, float y, std::size_t width,
                                                       std::size_t height, std::uint32_t factor);
// Whether a frame size at a pixel factor makes a window any back end can allocate.
bool usable_window_size(std::size_t width, std::size_t height, std::uint32_t factor);

int version();

}  // namespace panewick

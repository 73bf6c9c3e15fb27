#include <algorithm>
#include <limits>
#include <string>
#include <type_traits>

#include "os/posix/posix_window.hpp"
#include "panewick/panewick.hpp"

namespace panewick {

int version() { return 1; }

bool usable_window_size(std::size_t width, std::size_t height, std::uint32_t factor) {
    constexpr std::uint64_t I32_MAX = std::numeric_limits<std::int32_t>::max();
    if (width > I32_MAX || height > I32_MAX) return false;
    const std::uint64_t w = std::uint64_t{width} * factor, h = std::uint64_t{height} * factor;
    if (w < 1 || h < 1 || w > I32_MAX || h > I32_MAX) return false;
    unsigned __int128 bytes = static_cast<unsigned __int128>(w) * h * 4;
    return bytes <= I32_MAX;
}

std::pair<float, float> clamp_mouse_pos(float x, float y, std::size_t width, std::size_t height) {
    const auto limit = [](float v, std::size_t size) {
        if (size == 0) return 0.0f;
        return std::clamp(v, 0.0f, static_cast<float>(size - 1));
    };
    return {limit(x, width), limit(y, height)};
}

std::optional<std::pair<float, float>> scale_mouse_pos(float x, float y, std::size_t width,
                                                       std::size_t height, std::uint32_t factor) {
    const float f = static_cast<float>(factor == 0 ? 1 : factor);
    const float sx = x / f, sy = y / f;
    if (sx >= 0.0f && sy >= 0.0f && sx < static_cast<float>(width) / f &&
        sy < static_cast<float>(height) / f)
        return std::pair{sx, sy};
    return std::nullopt;
}

std::expected<Window, Error> Window::open(std::string_view title, std::size_t width,
                                          std::size_t height, const WindowConfig& config) {
    if (config.transparency && !config.borderless)
        return std::unexpected(
            Error::window_create("Window transparency requires the borderless property"));
    const std::uint32_t f = scale_factor_of(config.scale);
    // Sizes no back end can allocate are refused before any display server sees them.
    if (!usable_window_size(width, height, f))
        return std::unexpected(Error::window_create(std::to_string(width) + "x" +
                                                    std::to_string(height) + " at " +
                                                    std::to_string(f) +
                                                    "x scale is not a usable window size"));
    // Wayland first; whatever stops it, the window opens on X11 and the Wayland error is dropped.
    if (config.backend != Backend::X11Only)
        if (auto wayland_window = wayland::Window::open(title, width, height, config))
            return Window(std::make_unique<posix::Window>(std::move(*wayland_window)));
    auto x11_window = x11::Window::open(title, width, height, config);
    if (!x11_window) return std::unexpected(std::move(x11_window).error());
    return Window(std::make_unique<posix::Window>(std::move(*x11_window)));
}

Window::Window(std::unique_ptr<posix::Window> inner) : inner_(std::move(inner)) {}
Window::Window(Window&&) noexcept = default;
Window& Window::operator=(Window&&) noexcept = default;
Window::~Window() = default;

std::expected<void, Error> Window::update_with_buffer_stride(std::span<const std::uint32_t> frame,
                                                             std::size_t width, std::size_t height,
                                                             std::size_t stride) {
    return inner_->visit([&](auto& w) -> std::expected<void, Error> {
        // Wayland checks the frame itself: its event pump runs even for a refused frame.
        if constexpr (std::is_same_v<std::decay_t<decltype(w)>, wayland::Window>) {
            return w.present(frame, width, height, stride);
        } else {
            if (auto ok = check_buffer_size(frame.size(), width, height, stride); !ok) return ok;
            constexpr std::size_t U32_MAX = std::numeric_limits<std::uint32_t>::max();
            if (width > U32_MAX || height > U32_MAX || stride > U32_MAX)
                return std::unexpected(Error::update_failed("Buffer size too large"));
            w.present(frame, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                      static_cast<std::uint32_t>(stride));
            return {};
        }
    });
}

void Window::update_rate() {
    inner_->visit([](auto& w) { w.rate_limiter.update(); });
}

void Window::set_update_interval(std::optional<Duration> interval) {
    inner_->visit([&](auto& w) { w.rate_limiter.interval = interval; });
}

void Window::set_fullscreen(bool on) {
    inner_->visit([&](auto& w) { w.set_fullscreen(on); });
}

void Window::set_cursor_visibility(bool visible) {
    inner_->visit([&](auto& w) { w.set_cursor_visibility(visible); });
}

void Window::set_input_callback(std::unique_ptr<InputCallback> callback) {
    inner_->visit([&](auto& w) { w.key_handler.input_callback = std::move(callback); });
}

std::vector<Key> Window::get_keys_pressed() const {
    return inner_->visit([](const auto& w) { return w.key_handler.keys_pressed(); });
}

std::optional<std::pair<float, float>> Window::get_unscaled_mouse_pos() const {
    return inner_->visit([](const auto& w) -> std::optional<std::pair<float, float>> {
        return clamp_mouse_pos(w.mouse_x, w.mouse_y, w.width, w.height);
    });
}

std::optional<std::pair<float, float>> Window::get_scaled_mouse_pos() const {
    return inner_->visit([](const auto& w) {
        return scale_mouse_pos(w.mouse_x, w.mouse_y, w.width, w.height, w.scale_factor);
    });
}

bool Window::is_window_open() const {
    return inner_->visit([](const auto& w) { return !w.closed; });
}

bool Window::has_focus() const {
    return inner_->visit([](const auto& w) { return w.focused; });
}

bool Window::is_wayland() const { return inner_->is_wayland(); }

bool Window::connection_lost() const {
    return inner_->visit([](const auto& w) {
        // Xlib ends the process itself when its connection breaks.
        if constexpr (std::is_same_v<std::decay_t<decltype(w)>, wayland::Window>) return w.connection_lost;
        else return false;
    });
}

std::pair<std::size_t, std::size_t> Window::get_window_size() const {
    return inner_->visit([](const auto& w) {
        return std::pair<std::size_t, std::size_t>{w.width, w.height};
    });
}

bool Window::is_key_held(Key key) const {
    return inner_->visit([&](const auto& w) { return w.key_handler.is_key_held(key); });
}

float Window::get_key_hold_time(Key key) const {
    return inner_->visit([&](const auto& w) { return w.key_handler.hold_time(key); });
}

bool Window::is_mouse_button_down(MouseButton button) const {
    return inner_->visit([&](const auto& w) {
        if constexpr (requires { w.mouse_button_down(button); }) return w.mouse_button_down(button);
        else return w.mouse_buttons[static_cast<std::size_t>(button)];
    });
}

std::optional<std::pair<float, float>> Window::get_scroll() const {
    return inner_->visit([](const auto& w) -> std::optional<std::pair<float, float>> {
        if (w.scroll_x == 0.0f && w.scroll_y == 0.0f) return std::nullopt;
        return std::pair{w.scroll_x, w.scroll_y};
    });
}

}  // namespace panewick

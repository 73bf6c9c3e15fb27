// What the frame loop reads of the window between two presents, behind one interface so the
// pointer and the input dispatch run the same over the real window and over a scripted one.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "panewick/config.hpp"
#include "panewick/key.hpp"

namespace panewick {
class Window;
}

namespace qm_view {

class WindowInput {
public:
    virtual ~WindowInput() = default;
    // The keys that went down in the last window update, in key-code order; valid until the next
    // call.
    virtual std::span<const panewick::Key> get_keys_pressed() = 0;
    virtual bool is_key_held(panewick::Key key) const = 0;
    virtual float get_key_hold_time(panewick::Key key) const = 0;
    // Window pixels, clamped to the window.
    virtual std::optional<std::pair<float, float>> get_unscaled_mouse_pos() const = 0;
    // Divided by the pixel scale; present only while the pointer is inside the window.
    virtual std::optional<std::pair<float, float>> get_scaled_mouse_pos() const = 0;
    virtual bool is_mouse_button_down(panewick::MouseButton button) const = 0;
    // Present when either wheel value of the last update is not 0.
    virtual std::optional<std::pair<float, float>> get_scroll() const = 0;
    virtual std::pair<std::size_t, std::size_t> get_window_size() const = 0;
    virtual bool has_focus() const = 0;
};

// The real window.
class PanewickInput final : public WindowInput {
public:
    explicit PanewickInput(panewick::Window& window) : window_(window) {}

    std::span<const panewick::Key> get_keys_pressed() override;
    bool is_key_held(panewick::Key key) const override;
    float get_key_hold_time(panewick::Key key) const override;
    std::optional<std::pair<float, float>> get_unscaled_mouse_pos() const override;
    std::optional<std::pair<float, float>> get_scaled_mouse_pos() const override;
    bool is_mouse_button_down(panewick::MouseButton button) const override;
    std::optional<std::pair<float, float>> get_scroll() const override;
    std::pair<std::size_t, std::size_t> get_window_size() const override;
    bool has_focus() const override;

private:
    panewick::Window& window_;
    std::vector<panewick::Key> pressed_;
};

}  // namespace qm_view

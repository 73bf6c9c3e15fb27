// A window whose input the test sets frame by frame, for the pointer and the input dispatch.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "panewick/key.hpp"
#include "window_input.hpp"

namespace qm_view::testing_app {

// Serves input from plain public fields instead of a real window: a test sets them, lets the code
// under test read them through the WindowInput calls, then calls next() for the following frame.
// Pressed and held keys are separate states, so press() doesn't make is_key_held() true. The span
// from get_keys_pressed() views `keys` and is stale once that vector changes.
class FakeWindow final : public WindowInput {
public:
    // This frame's state; `keys` in key-code order, as the window reports them.
    std::vector<panewick::Key> keys;
    std::array<bool, panewick::KEY_TABLE_SIZE> held{};
    std::optional<std::pair<float, float>> mouse;  // window pixels, unclamped
    std::pair<std::size_t, std::size_t> size{1280, 720};
    std::uint32_t scale = 1;
    std::array<bool, 3> buttons{};  // left, middle, right
    std::optional<std::pair<float, float>> scroll;
    bool focus = true;

    // The next frame: no key went down, everything else stays.
    void next() { keys.clear(); }
    void press(std::initializer_list<panewick::Key> ks) { keys.assign(ks); }
    void hold(panewick::Key k, bool down = true) { held[static_cast<std::size_t>(k)] = down; }
    void left(bool down) { buttons[0] = down; }

    std::span<const panewick::Key> get_keys_pressed() override { return keys; }
    bool is_key_held(panewick::Key k) const override { return held[static_cast<std::size_t>(k)]; }
    // No time is simulated: a held key reports 0 and any other -1.
    float get_key_hold_time(panewick::Key k) const override { return is_key_held(k) ? 0.0f : -1.0f; }
    std::optional<std::pair<float, float>> get_unscaled_mouse_pos() const override {
        if (!mouse)
            return std::nullopt;
        return std::pair{clamp(mouse->first, size.first), clamp(mouse->second, size.second)};
    }
    std::optional<std::pair<float, float>> get_scaled_mouse_pos() const override {
        if (!mouse)
            return std::nullopt;
        const float f = static_cast<float>(scale);
        const float x = mouse->first / f, y = mouse->second / f;
        // Unlike the unscaled position, one outside the window gives none: at scale 2 and width
        // 1280, 1279 becomes 639.5 and counts, while 1280 becomes 640 and doesn't.
        if (x >= 0 && x < static_cast<float>(size.first) / f && y >= 0 && y < static_cast<float>(size.second) / f)
            return std::pair{x, y};
        return std::nullopt;
    }
    bool is_mouse_button_down(panewick::MouseButton b) const override {
        return buttons[static_cast<std::size_t>(b)];
    }
    std::optional<std::pair<float, float>> get_scroll() const override { return scroll; }
    std::pair<std::size_t, std::size_t> get_window_size() const override { return size; }
    bool has_focus() const override { return focus; }

private:
    static float clamp(float v, std::size_t n) {
        // The negated test sends NaN to 0 as well; the zero check keeps n - 1 from wrapping to a
        // huge number.
        if (!(v > 0.0f) || n == 0)
            return 0.0f;
        const float top = static_cast<float>(n - 1);
        return v > top ? top : v;
    }
};

}  // namespace qm_view::testing_app

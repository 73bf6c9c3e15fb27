// The App's pointer: the mouse step and the pad step of every frame.
#include "pointer.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app.hpp"
#include "core/saturating.hpp"
#include "input_dispatch.hpp"
#include "menu.hpp"

namespace qm_view {

namespace pointer {

// Turns mouse and pad input into the one pointer position that App holds. mouse_step and pad_step
// both write it, and pad_pointer_mode says which device owns it: an active pad takes it over, and
// a large enough mouse movement takes it back and mutes the pad until the pad goes idle. Both
// paths carry fractions of a pixel between steps so that slow motion is not lost. The functions in
// the pointer namespace do the arithmetic without touching App.
float sensitivity_factor(bool use_sensitivity, float sensitivity, bool scaling, std::int32_t framebuffer_height) {
    float f = 1.0f;
    // Maps a setting of 0 to 1 onto a factor of 0.5 to 1.5. With the constant as the first
    // argument of max, not-a-number becomes 0.
    if (use_sensitivity)
        f = std::min(1.0f, std::max(0.0f, sensitivity)) + 0.5f;
    // A height of 480 leaves the factor alone, and 1080 multiplies it by 2.25.
    if (scaling)
        f *= std::min(4.0f, std::max(0.5f, static_cast<float>(std::max(framebuffer_height, 1)) / 480.0f));
    return std::min(4.0f, std::max(0.25f, f));
}

// Directions run clockwise from 0 at the top, through 2 at the right and 4 at the bottom, to 7 at
// the top left. The band is 2 pixels wide, so at width 1920 the columns 0, 1, 1918 and 1919 count.
// In a very narrow frame right wins over left.
std::optional<std::uint8_t> edge_direction(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
    const bool left = x < 2, right = x >= w - 2;
    const bool top = y < 2, bottom = y >= h - 2;
    if (top) {
        if (right)
            return 1;
        if (!bottom)
            return left ? 7 : 0;
        // A frame at most 3 pixels high is all top and bottom.
        return left ? 5 : 0;
    }
    if (right)
        return bottom ? 3 : 2;
    if (left)
        return bottom ? 5 : 6;
    if (bottom)
        return 4;
    return std::nullopt;
}

// The speed is 1 at a sixtieth of a second and stays between 0.3 and 6, so a long stall cannot
// fling the pointer across the screen.
float pad_speed(float dt) { return std::min(0.1f, std::max(0.005f, dt)) * 60.0f; }

std::int32_t mouse_coordinate(float v, std::size_t size) {
    // Written as a negation so that not-a-number lands at 0 too.
    if (!(v > 0.0f) || size == 0)
        return 0;
    const float top = static_cast<float>(size - 1);
    // Compared as a float before the cast, since converting a value too large for the integer is
    // undefined.
    if (v >= top)
        return static_cast<std::int32_t>(std::min<std::size_t>(size - 1, 0x7FFFFFFF));
    return static_cast<std::int32_t>(v);
}

}  // namespace pointer

namespace {

// The inner max keeps the upper limit at 0 or more, as clamp requires limits in order.
float clamp_axis(float v, std::int32_t size) { return std::clamp(v, 0.0f, static_cast<float>(std::max(0, size - 1))); }

std::int32_t clamp_int(std::int32_t v, std::int32_t size) { return std::clamp(v, 0, std::max(0, size - 1)); }

}  // namespace

void App::mouse_step(WindowInput& window, std::pair<std::int32_t, std::int32_t> framebuffer_size) {
    const auto [fw, fh] = framebuffer_size;
    if (const auto m = window.get_unscaled_mouse_pos()) {
        const auto [ww, wh] = window.get_window_size();
        const std::pair<std::int32_t, std::int32_t> p{
            vornakel::saturating_add(pointer::mouse_coordinate(m->first, ww), -std::int64_t{frame_offset.first}),
            vornakel::saturating_add(pointer::mouse_coordinate(m->second, wh), -std::int64_t{frame_offset.second})};
        // last_mouse stands still while the pad owns the pointer, so small movements add up
        // against the old position until they reach the takeover distance.
        if (last_mouse && pad_pointer_mode) {
            const std::int64_t moved = std::llabs(std::int64_t{p.first} - last_mouse->first) +
                                       std::llabs(std::int64_t{p.second} - last_mouse->second);
            if (moved >= pointer::MOUSE_TAKEOVER) {
                pad_pointer_mode = false;
                pad_suppressed = true;
            }
        }
        if (!pad_pointer_mode) {
            const float f = pointer::sensitivity_factor(live_options.use_mouse_sensitivity,
                                                        live_options.mouse_sensitivity, live_options.mouse_scaling, fh);
            const std::pair<float, float> pf{static_cast<float>(p.first), static_cast<float>(p.second)};
            if (std::fabs(f - 1.0f) < 0.001f) {
                pointer = p;
                pointer_float = pf;
            } else {
                // On the first step both fallbacks give zero movement from the mouse's own
                // position. Later, a base of 100 and a move of 3 at factor 1.5 give 104.5, and the
                // half is kept in pointer_float.
                const auto base = pointer_float.value_or(pf);
                const auto prev = last_mouse.value_or(p);
                const std::pair<float, float> moved{
                    clamp_axis(base.first + f * static_cast<float>(p.first - prev.first), fw),
                    clamp_axis(base.second + f * static_cast<float>(p.second - prev.second), fh)};
                pointer = std::pair{vornakel::menu::round_to_i32(moved.first),
                                    vornakel::menu::round_to_i32(moved.second)};
                pointer_float = moved;
            }
            last_mouse = p;
        }
    }
    // Cleared first, so a direction from an earlier step ends once focus or the mouse position is
    // gone.
    edge_scroll.reset();
    if (window.has_focus() && window.get_scaled_mouse_pos() && pointer)
        edge_scroll = pointer::edge_direction(pointer->first, pointer->second, fw, fh);
}

float App::pad_poll_dt(Clock::time_point now) {
    const auto elapsed = now - last_pad_poll;
    last_pad_poll = now;
    // A clock that has not advanced yields 0, which pad_speed raises to its minimum step.
    if (elapsed.count() <= 0)
        return 0.0f;
    return std::chrono::duration<float>(elapsed).count();
}

void App::pad_step(WindowInput& window, PadFrame polled, float dt) {
    pad_frame = std::move(polled);
    // Only an inactive frame lifts the suppression, so a stick still held after the mouse took
    // over has no effect until it is released.
    if (!pad_frame.active)
        pad_suppressed = false;
    else if (pad_suppressed)
        pad_frame = PadFrame{};
    if (!pad_frame.active || pad_radial_open)
        return;

    const auto [ww, wh] = window.get_window_size();
    // Takes the offset off both sides: 1920 with an offset of 60 leaves 1800. The result is at
    // least 1, so clamping to it stays valid.
    const auto inner = [](std::size_t size, std::int32_t offset) {
        return std::max<std::int64_t>(static_cast<std::int64_t>(std::min<std::size_t>(size, 0x7FFFFFFF)) -
                                          2 * std::int64_t{offset},
                                      1);
    };
    const auto w = static_cast<std::int32_t>(std::min<std::int64_t>(inner(ww, frame_offset.first), 0x7FFFFFFF));
    const auto h = static_cast<std::int32_t>(std::min<std::int64_t>(inner(wh, frame_offset.second), 0x7FFFFFFF));
    // The pad starts from where the pointer already is, or from the centre when there is none, so
    // a change of device causes no jump.
    if (!pad_pointer_mode) {
        pad_pointer = pointer.value_or(std::pair{w / 2, h / 2});
        pad_pointer_mode = true;
    }

    float speed = pointer::pad_speed(dt);
    const bool on_game_screen = !menu_shown && !intro_playing;
    if (on_game_screen) {
        const std::int32_t console_top =
            vornakel::menu::round_to_i32(static_cast<float>(view_size.second) * std::max(ui_scale, 0.5f)) +
            game_rect.y;
        // The slowdown applies only above the console and over a unit.
        if (pad_pointer.second < console_top && unit_at(pad_pointer.first, pad_pointer.second))
            speed *= pointer::AIM_SLOWDOWN;
    }

    // At a speed of 0.3 and full deflection of 1, the sums are 0.3, 0.6, 0.9 and 1.2: the fourth
    // step moves one pixel and carries 0.2 on.
    const float mx = pad_frame.pointer.x * speed + pad_pointer_fraction.first;
    const float my = pad_frame.pointer.y * speed + pad_pointer_fraction.second;
    const float whole_x = std::trunc(mx), whole_y = std::trunc(my);
    pad_pointer_fraction = {mx - whole_x, my - whole_y};
    pad_pointer = {clamp_int(vornakel::saturating_add(pad_pointer.first, vornakel::menu::round_to_i32(whole_x)), w),
                   clamp_int(vornakel::saturating_add(pad_pointer.second, vornakel::menu::round_to_i32(whole_y)), h)};

    if (pad_pointer_on_minimap && on_game_screen) {
        const vornakel::ui::Rect area =
            dispatch::minimap_console_rect(console_art ? &*console_art : nullptr, pointer::DEFAULT_MINIMAP);
        const vornakel::ui::Rect r = hud_rect("minimap", area);
        // An empty rectangle holds its top-left pixel only.
        pad_pointer = {std::clamp(pad_pointer.first, r.x, std::max(r.x, r.x + r.w - 1)),
                       std::clamp(pad_pointer.second, r.y, std::max(r.y, r.y + r.h - 1))};
    }
    pointer = pad_pointer;
}

// With both values gone, the next step in which the mouse owns the pointer starts again from the
// mouse's actual position.
void App::forget_pointer_history() {
    pointer_float.reset();
    last_mouse.reset();
}

}  // namespace qm_view

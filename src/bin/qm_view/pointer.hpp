// The pointer every screen reads: the mouse scaled by the sensitivity setting, or the gamepad's
// own pointer while the pad moves it, and the screen-edge direction for edge scrolling. The
// App's steps (App::mouse_step, App::pad_step) are built from these rules.
#pragma once

#include <cstdint>
#include <optional>

#include "ui.hpp"

namespace qm_view::pointer {

// Mouse motion of at least this Manhattan length between two frames takes the pointer back
// from the pad.
inline constexpr std::int32_t MOUSE_TAKEOVER = 3;
// The pad pointer moves this much slower over a unit, so it can be aimed.
inline constexpr float AIM_SLOWDOWN = 0.45f;
// The console minimap in the 640 x 480 console space, when the console art has no layout for it.
inline constexpr vornakel::ui::Rect DEFAULT_MINIMAP{6, 348, 128, 128};

// The factor between mouse motion and pointer motion.
float sensitivity_factor(bool use_sensitivity, float sensitivity, bool scaling, std::int32_t framebuffer_height);

// Direction 0 (up) to 7 (up-left) clockwise of a pointer at the edge of a w x h frame; none
// away from the edges.
std::optional<std::uint8_t> edge_direction(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h);

// Pad motion comes in pixels per 1/60 s; a frame counts as at least 5 ms and at most 0.1 s.
float pad_speed(float dt);

// A window coordinate as a framebuffer one: clamped to 0 .. size - 1 (NaN and negatives 0),
// truncated.
std::int32_t mouse_coordinate(float v, std::size_t size);

}  // namespace qm_view::pointer

// Whole-frame passes of the battlefield view: the soft-edged fog of war and the horizontal
// column stretch of a narrow picture. Both run on band workers.
#pragma once

#include <cstdint>

#include "dds.hpp"
#include "render.hpp"
#include "vision.hpp"

namespace vornakel::render {

// Fine fog grids beyond this many cells (a view at an absurdly small scale) draw nothing.
inline constexpr std::uint64_t FOG_MAX_FINE_CELLS = std::uint64_t{1} << 26;

// Darkens `view` of the frame by the player's fog: seen tiles untouched, explored ones dimmed
// to 105/255, unexplored black, borders blurred over about 1.4 tiles. Camera in world pixels
// at the view's top-left, scale = frame pixels per world pixel. Without a vision it does nothing.
void draw_fog_smooth(Framebuffer& fb, std::uint32_t map_width, std::uint32_t map_height,
                     const Vision* vision, std::uint32_t player, std::int32_t camera_x, float scale,
                     std::int32_t camera_y, DdsRect view);

// Widens, in every row, the pixels x0 .. x0 + source_width - 1 to x0 .. x0 + output_width - 1 by
// linear interpolation. Does nothing unless both widths are positive and both spans fit the frame.
void stretch_columns(Framebuffer& fb, std::int32_t x0, std::int32_t source_width, std::int32_t output_width);

}  // namespace vornakel::render

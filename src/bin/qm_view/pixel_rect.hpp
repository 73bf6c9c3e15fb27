// The walk of a rectangle's pixels clipped to the frame, shared by the screens that darken or
// tint a box in place.
#pragma once

#include <algorithm>
#include <cstdint>

#include "render.hpp"

namespace qm_view {

// Each pixel of the rectangle that lies inside the frame, replaced by f(pixel).
template <class F>
void map_rect_pixels(vornakel::Framebuffer& fb, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h, F f) {
    const std::int64_t x0 = std::max<std::int64_t>(x, 0), x1 = std::min<std::int64_t>(x + w, fb.width);
    const std::int64_t y0 = std::max<std::int64_t>(y, 0), y1 = std::min<std::int64_t>(y + h, fb.height);
    for (std::int64_t row = y0; row < y1; ++row) {
        std::uint32_t* p = fb.pixels.data() + static_cast<std::size_t>(row) * fb.width;
        for (std::int64_t col = x0; col < x1; ++col)
            p[col] = f(p[col]);
    }
}

}  // namespace qm_view

// The battlefield's fit to the window: the classic scaler that widens the world buffer into the
// window frame, and the column stretch that widens the drawn battlefield to the game area.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "render.hpp"
#include "render/sd_blit.hpp"

namespace vornakel::render {

// Nearest sampling for a filter setting of 0.01 or less; smooth above it and for NaN.
std::uint8_t classic_mode(float sd_filter);

// The scaler's column table: one entry per scaled column c in 0 .. dw - 1 whose window column
// ox + c lies inside a frame `frame_width` wide, in increasing c. `ww` is the world buffer's
// width (at least 1), s the scale.
std::vector<sd_blit::Column> classic_columns(std::uint32_t ww, std::uint32_t dw, std::int32_t ox,
                                             std::uint32_t frame_width, float s);

// Scales the world buffer `wb` by s into the frame's first round(wh x s) rows from window
// column ox. Rows below and columns without an entry keep what they hold; an empty buffer or
// frame, or a scaled size that is not positive, leaves the frame untouched. `threads` 0: the
// platform's count. A failed band is given as its message.
std::expected<void, std::string> classic_scale(Framebuffer& fb, const Framebuffer& wb, float s, std::int32_t ox,
                                               float sd_filter, unsigned threads = 0);

// Where the column stretch works: the game area's left edge and width for the frame, and the
// drawn battlefield's width d = round(view_width x s).
struct StretchSpan {
    std::int32_t gx = 0;
    std::int32_t gw = 0;
    std::int32_t d = 0;
    // Only a battlefield narrower than the game area, inside the frame, is stretched.
    bool applies() const { return d >= 1 && d < gw && gx >= 0; }
};
StretchSpan stretch_span(std::uint32_t frame_width, std::uint32_t frame_height, std::int32_t view_width, float s,
                         bool pillarbox);

// Stretches the battlefield's d columns to the game area's width on every row, when it applies.
// True when it stretched.
bool stretch_battlefield(Framebuffer& fb, const StretchSpan& span);

}  // namespace vornakel::render

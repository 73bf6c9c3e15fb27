// The placement shared by every classic sprite drawer: which frame, where its rows land, and the
// clipped part of each row that holds opaque pixels.
#pragma once

#include <algorithm>
#include <cstdint>

#include "render.hpp"
#include "render/grp.hpp"

namespace vornakel::render::grp_detail {

// Calls row_fn(dst, src, n, mirrored) for each frame row on the frame: dst points at the first
// written framebuffer pixel, n pixels follow; unmirrored src runs forward from the first pixel
// read, mirrored it runs backward (src[-k] lands at dst[k]).
template <class RowFn>
void walk_frame(Framebuffer& fb, const Grp& grp, std::size_t frame, std::int32_t x, std::int32_t y,
                bool mirrored, RowFn&& row_fn) {
    if (grp.frames.empty())
        return;
    const GrpFrame& f = grp.frames[std::min(frame, grp.frames.size() - 1)];
    if (f.w == 0 || f.h == 0)
        return;
    const std::int64_t fx = mirrored ? static_cast<std::int64_t>(grp.width) - f.x - f.w : f.x;
    const std::int64_t ox = static_cast<std::int64_t>(x) - grp.width / 2 + fx;
    const std::int64_t oy = static_cast<std::int64_t>(y) - grp.height / 2 + f.y;
    const std::int64_t W = fb.width;
    const std::int64_t H = fb.height;
    const std::int64_t r0 = std::max<std::int64_t>(0, -oy);
    const std::int64_t r1 = std::min<std::int64_t>(f.h, H - oy);
    const std::int64_t c_lo = std::max<std::int64_t>(0, -ox);   // first frame column on the frame
    const std::int64_t c_hi = std::min<std::int64_t>(f.w, W - ox);  // one past the last
    if (r0 >= r1 || c_lo >= c_hi)
        return;
    for (std::int64_t r = r0; r < r1; ++r) {
        const std::int64_t first = f.row_first[static_cast<std::size_t>(r)];
        const std::int64_t last = f.row_last[static_cast<std::size_t>(r)];
        if (first >= last)
            continue;
        // The opaque part as drawn columns 0..w-1.
        const std::int64_t d0 = std::max(c_lo, mirrored ? f.w - last : first);
        const std::int64_t d1 = std::min(c_hi, mirrored ? f.w - first : last);
        if (d0 >= d1)
            continue;
        std::uint32_t* dst = fb.pixels.data() + static_cast<std::size_t>(oy + r) * fb.width +
                             static_cast<std::size_t>(ox + d0);
        const std::uint8_t* row = f.pixels.data() + static_cast<std::size_t>(r) * f.w;
        const std::uint8_t* src = mirrored ? row + (f.w - 1 - d0) : row + d0;
        row_fn(dst, src, static_cast<std::size_t>(d1 - d0), mirrored);
    }
}

}  // namespace vornakel::render::grp_detail

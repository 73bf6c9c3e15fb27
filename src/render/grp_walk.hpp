// The placement shared by every classic sprite drawer: which frame, where its rows land, and the
// clipped part of each row that holds opaque pixels.
#pragma once

#include <algorithm>
#include <cstdint>

#include "render.hpp"
#include "render/grp.hpp"

namespace vornakel::render::grp_detail {

// Calls run_fn(dst, src, n, mirrored) for each part of an opaque run that lands on the frame:
// dst points at the first written framebuffer pixel and n pixels follow, all of them opaque;
// unmirrored src runs forward from the first pixel read, mirrored it runs backward (src[-k] lands
// at dst[k]).
template <class RunFn>
void walk_frame(Framebuffer& fb, const Grp& grp, std::size_t frame, std::int32_t x, std::int32_t y,
                bool mirrored, RunFn&& run_fn) {
    if (grp.frames.empty())
        return;
    const GrpFrame& f = grp.frames[std::min(frame, grp.frames.size() - 1)];
    if (f.w == 0 || f.h == 0 || f.row_runs.size() != static_cast<std::size_t>(f.h) + 1)
        return;
    const std::int64_t w = f.w;
    const std::int64_t fx = mirrored ? static_cast<std::int64_t>(grp.width) - f.x - w : f.x;
    const std::int64_t ox = static_cast<std::int64_t>(x) - grp.width / 2 + fx;
    const std::int64_t oy = static_cast<std::int64_t>(y) - grp.height / 2 + f.y;
    const std::int64_t r0 = std::max<std::int64_t>(0, -oy);
    const std::int64_t r1 = std::min<std::int64_t>(f.h, static_cast<std::int64_t>(fb.height) - oy);
    const std::int64_t c_lo = std::max<std::int64_t>(0, -ox);  // drawn columns on the frame
    const std::int64_t c_hi = std::min<std::int64_t>(w, static_cast<std::int64_t>(fb.width) - ox);
    if (r0 >= r1 || c_lo >= c_hi)
        return;
    for (std::int64_t r = r0; r < r1; ++r) {
        std::uint32_t* line = fb.pixels.data() + static_cast<std::size_t>(oy + r) * fb.width;
        // Sprites land anywhere in a frame larger than the caches: ask for the frame row two rows
        // ahead while this one is drawn.
        if (r + 2 < r1)
            for (std::int64_t c = c_lo; c < c_hi; c += 16)
                __builtin_prefetch(line + 2 * static_cast<std::size_t>(fb.width) + (ox + c), 1);
        const std::uint8_t* row = f.pixels.data() + static_cast<std::size_t>(r) * f.w;
        for (std::uint32_t k = f.row_runs[static_cast<std::size_t>(r)]; k < f.row_runs[static_cast<std::size_t>(r) + 1]; ++k) {
            const std::int64_t first = f.runs[k].start;
            const std::int64_t last = first + f.runs[k].len;
            // The run as drawn columns 0..w-1.
            const std::int64_t d0 = std::max(c_lo, mirrored ? w - last : first);
            const std::int64_t d1 = std::min(c_hi, mirrored ? w - first : last);
            if (d0 >= d1)
                continue;
            const std::uint8_t* src = mirrored ? row + (w - 1 - d0) : row + d0;
            run_fn(line + (ox + d0), src, static_cast<std::size_t>(d1 - d0), mirrored);
        }
    }
}

}  // namespace vornakel::render::grp_detail

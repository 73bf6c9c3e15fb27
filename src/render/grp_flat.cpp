/*
 * Paints the shape of a sheet's first frame, unmirrored, in one colour: the shared walker supplies
 * the runs, and their palette indices go unread.
 */
#include "render/grp_flat.hpp"

#include <algorithm>

#include "render/grp_walk.hpp"

namespace vornakel::grp_flat {

void draw_grp_flat(Framebuffer& fb, const render::Grp& grp, std::int32_t x, std::int32_t y,
                   render::Rgb colour) {
    render::grp_detail::walk_frame(fb, grp, 0, x, y, false,
                                   [&](std::uint32_t* dst, const std::uint8_t*, std::size_t n, bool) {
                                       std::fill_n(dst, n, colour);
                                   });
}

}  // namespace vornakel::grp_flat

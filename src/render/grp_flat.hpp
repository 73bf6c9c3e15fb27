// One-colour silhouettes of classic sprites (selection circles, markers).
#pragma once

#include <cstdint>

#include "render.hpp"
#include "render/grp.hpp"

namespace vornakel::grp_flat {

// Draws the sheet's first frame, unmirrored, centred on (x, y), every opaque pixel in `colour`.
void draw_grp_flat(Framebuffer& fb, const render::Grp& grp, std::int32_t x, std::int32_t y,
                   render::Rgb colour);

}  // namespace vornakel::grp_flat

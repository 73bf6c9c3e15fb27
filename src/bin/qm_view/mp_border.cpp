// The chamfered frame of the multiplayer screens' boxes and of the player-ID dialogs.
#include <algorithm>
#include <cstdint>

#include "app.hpp"

namespace qm_view {

namespace {

// Columns x0 .. x0+len-1 of one row, clipped; 64-bit so that no sum of outside values wraps.
void run(vornakel::Framebuffer& fb, std::int64_t row, std::int64_t x0, std::int64_t len, std::uint32_t colour) {
    const std::int64_t fw = fb.width;
    const std::int64_t fh = fb.height;
    if (row < 0 || row >= fh || len <= 0)
        return;
    const std::int64_t a = std::max<std::int64_t>(x0, 0);
    const std::int64_t b = std::min<std::int64_t>(x0 + len, fw);
    if (a >= b)
        return;
    std::uint32_t* line = fb.pixels.data() + row * fw;
    std::fill(line + a, line + b, colour);
}

// Rows r0 .. r1-1 of a band of columns x0 .. x0+len-1, the rows clipped first so that a huge
// rectangle costs no more than the frame.
void band(vornakel::Framebuffer& fb, std::int64_t r0, std::int64_t r1, std::int64_t x0, std::int64_t len,
          std::uint32_t colour) {
    r0 = std::max<std::int64_t>(r0, 0);
    r1 = std::min<std::int64_t>(r1, fb.height);
    for (std::int64_t r = r0; r < r1; ++r)
        run(fb, r, x0, len, colour);
}

}  // namespace

void App::mp_border_t(vornakel::Framebuffer& fb, std::int32_t x32, std::int32_t y32, std::int32_t w32,
                      std::int32_t h32, std::int32_t t32, std::int32_t n32, std::uint32_t colour) {
    const std::int64_t x = x32, y = y32, w = w32, h = h32, t = t32, n = n32;
    const std::int64_t fh = fb.height;
    if (w > 2 * n) {
        band(fb, y, y + t, x + n, w - 2 * n, colour);
        band(fb, y + h - t, y + h, x + n, w - 2 * n, colour);
    }
    band(fb, y + n, y + h - n, x, t, colour);
    band(fb, y + n, y + h - n, x + w - t, t, colour);
    // The diagonals: only the steps whose rows can lie in the frame are walked.
    const std::int64_t top_lo = std::max<std::int64_t>(0, -(y + 1));
    const std::int64_t top_hi = std::min<std::int64_t>(n, fh - (y + 1));
    for (std::int64_t l = top_lo; l < top_hi; ++l) {
        run(fb, y + 1 + l, x + n - l, t, colour);
        run(fb, y + 1 + l, x + w - t - n + 1 + l, t, colour);
    }
    const std::int64_t bottom_lo = std::max<std::int64_t>(0, y + h - 1 - fh);
    const std::int64_t bottom_hi = std::min<std::int64_t>(n, y + h - 1);
    for (std::int64_t l = bottom_lo; l < bottom_hi; ++l) {
        run(fb, y + h - 2 - l, x + n - l, t, colour);
        run(fb, y + h - 2 - l, x + w - t - n + 1 + l, t, colour);
    }
}

}  // namespace qm_view

// Synthetic pictures for the golden frames of the menu screens.
#pragma once

#include <cstdint>

#include "dds.hpp"

namespace qm_view::testing_app {

// A w x h picture whose colour runs diagonally from one corner colour to the other, with `alpha`
// along its left quarter and opaque elsewhere.
inline vornakel::DdsImage diagonal_picture(std::uint32_t w, std::uint32_t h, std::uint32_t from, std::uint32_t to,
                                           std::uint8_t alpha) {
    vornakel::DdsImage img;
    img.width = w;
    img.height = h;
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            const std::uint32_t t = (x + y) * 255 / (w + h - 2);
            std::uint32_t c = 0;
            for (int shift : {16, 8, 0}) {
                const std::uint32_t a = from >> shift & 0xFF, b = to >> shift & 0xFF;
                c |= (a + (b - a) * t / 255) << shift;
            }
            img.pixels.push_back(std::uint32_t{x < w / 4 ? alpha : std::uint8_t{0xFF}} << 24 | c);
        }
    return img;
}

}  // namespace qm_view::testing_app

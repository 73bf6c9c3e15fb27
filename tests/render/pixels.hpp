// Small helpers for exact pixel checks on little frames.
#pragma once

#include <string>
#include <vector>

#include "render.hpp"

namespace vornakel::test {

// One string per row: '#' for a pixel equal to `on`, '.' for black, '?' for anything else.
inline std::vector<std::string> ascii(const Framebuffer& fb, std::uint32_t on) {
    std::vector<std::string> rows;
    for (std::uint32_t y = 0; y < fb.height; ++y) {
        std::string row;
        for (std::uint32_t x = 0; x < fb.width; ++x) {
            const std::uint32_t p = fb.pixels[static_cast<std::size_t>(y) * fb.width + x];
            row += p == on ? '#' : p == 0 ? '.' : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

inline std::uint32_t at(const Framebuffer& fb, std::uint32_t x, std::uint32_t y) {
    return fb.pixels.at(static_cast<std::size_t>(y) * fb.width + x);
}

}  // namespace vornakel::test

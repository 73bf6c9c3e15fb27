// The chamfered frame: its exact pixels, the narrow case without top and bottom, and clipping.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "app.hpp"

namespace qm_view {
namespace {

using vornakel::Framebuffer;

constexpr std::uint32_t INK = 0xFC1000;
constexpr std::uint32_t PAPER = 0x123456;

std::vector<std::string> mask_of(const Framebuffer& fb) {
    std::vector<std::string> rows;
    for (std::uint32_t y = 0; y < fb.height; ++y) {
        std::string row;
        for (std::uint32_t x = 0; x < fb.width; ++x) {
            const std::uint32_t p = fb.pixels[y * fb.width + x];
            row += p == INK ? '#' : p == PAPER ? '.' : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

Framebuffer paper(std::uint32_t w, std::uint32_t h) {
    Framebuffer fb(w, h);
    fb.rect(0, 0, static_cast<std::int32_t>(w), static_cast<std::int32_t>(h), PAPER);
    return fb;
}

TEST(MpBorder, DrawsTheSidesAndTheCutCornersPixelForPixel) {
    struct Case {
        const char* what;
        std::int32_t x, y, w, h, t, n;
        std::vector<std::string> mask;
    };
    const std::vector<Case> cases = {
        {"12x8, t 1, n 2", 1, 1, 12, 8, 1, 2,
         {"..............",
          "...########...",
          "...#.......#..",
          ".##.........#.",
          ".#..........#.",
          ".#..........#.",
          ".##.........#.",
          "...#.......#..",
          "...########...",
          ".............."}},
        {"narrow: sides and corners only", 1, 1, 4, 8, 1, 2,
         {"......",
          "......",
          "...#..",
          ".##.#.",
          ".#..#.",
          ".#..#.",
          ".##.#.",
          "...#..",
          "......",
          "......"}},
        {"thick, no inset", 0, 0, 6, 5, 2, 0,
         {"######",
          "######",
          "##..##",
          "######",
          "######"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Framebuffer fb = paper(static_cast<std::uint32_t>(c.mask[0].size()), static_cast<std::uint32_t>(c.mask.size()));
        App::mp_border_t(fb, c.x, c.y, c.w, c.h, c.t, c.n, INK);
        EXPECT_EQ(mask_of(fb), c.mask);
    }
}

TEST(MpBorder, PixelsOutsideTheFrameAreSkippedAtAnySize) {
    // Partly outside on every side: what lies inside is the same as the part of a frame drawn
    // on a larger buffer.
    Framebuffer big = paper(40, 40);
    App::mp_border_t(big, 10, 10, 20, 16, 2, 3, INK);
    Framebuffer small = paper(12, 10);
    App::mp_border_t(small, -8, -8, 20, 16, 2, 3, INK);
    for (std::uint32_t y = 0; y < small.height; ++y)
        for (std::uint32_t x = 0; x < small.width; ++x)
            ASSERT_EQ(small.pixels[y * small.width + x], big.pixels[(y + 18) * big.width + x + 18]) << x << "," << y;

    // Extreme rectangles, thicknesses and insets write nothing outside and finish at once.
    constexpr std::int32_t MAX = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t MIN = std::numeric_limits<std::int32_t>::min();
    Framebuffer fb = paper(8, 8);
    App::mp_border_t(fb, MIN, MIN, MAX, MAX, MAX, MAX, INK);
    App::mp_border_t(fb, MAX, MAX, MAX, MAX, 3, 2, INK);
    App::mp_border_t(fb, 2, 2, -5, -5, -1, -1, INK);
    // An inset far beyond the rectangle puts every diagonal step outside the buffer.
    App::mp_border_t(fb, -1, -1, 10, 10, 1, MAX / 2, INK);
    EXPECT_EQ(mask_of(fb), std::vector<std::string>(8, "........"));
}

}  // namespace
}  // namespace qm_view

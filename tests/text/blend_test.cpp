#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "render.hpp"
#include "text/raster.hpp"

namespace vornakel::text {
namespace {

TEST(TextBlend, FastBlendMatchesTheFrameBlend) {
    // Every alpha against channel values that cover the extremes and the rounding edges.
    const std::uint32_t values[] = {0x000000, 0xFFFFFF, 0x7F80FE, 0x01FF00, 0xABCDEF, 0x123456, 0xFF00FF};
    for (std::uint32_t a = 0; a <= 255; ++a)
        for (std::uint32_t d : values)
            for (std::uint32_t s : values)
                ASSERT_EQ(blend_fast(d, s, a), render::blend(d, s, a)) << d << " " << s << " " << a;
}

TEST(TextBlend, RowBlendMatchesCellByCell) {
    std::uint64_t state = 12345;
    auto next = [&] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::uint32_t>(state >> 33);
    };
    std::array<std::uint8_t, 256> alpha_of{};
    for (int v = 1; v < 256; ++v)
        alpha_of[v] = static_cast<std::uint8_t>(next() & 0xFF);
    for (std::size_t n : {0u, 1u, 3u, 4u, 5u, 8u, 13u, 31u}) {
        for (int round = 0; round < 50; ++round) {
            // A frame row with room after the cells or none; the pixels after them stay as they were.
            const std::size_t room = n + (round % 2 ? 3 : 0);
            std::vector<std::uint8_t> cells(n);
            std::vector<std::uint32_t> pixels(room), expected(room);
            for (std::size_t k = 0; k < room; ++k) {
                if (k < n)
                    cells[k] = (next() % 3 == 0) ? 0 : static_cast<std::uint8_t>(next());
                pixels[k] = next();  // top bytes set: covered cells clear them, zero cells keep them
            }
            const std::uint32_t colour = next();
            for (std::size_t k = 0; k < room; ++k)
                expected[k] = k < n && cells[k] ? render::blend(pixels[k], colour, alpha_of[cells[k]]) : pixels[k];
            blend_row(pixels.data(), cells.data(), n, colour, alpha_of.data(), room);
            ASSERT_EQ(pixels, expected) << n << " " << round;
        }
    }
}

}  // namespace
}  // namespace vornakel::text

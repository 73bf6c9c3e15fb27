/*
 * Checks the text blending routines pixel by pixel against render::blend, which serves as the
 * reference. It goes from the single-pixel blend to rows of random cells, and then to a small
 * block placed inside a wider frame. The random rows come from a fixed seed, so a failing case
 * comes back on the next run.
 */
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

TEST(TextBlend, RowsBlendMatchCellByCell) {
    std::uint64_t state = 12345;
    auto next = [&] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // The shift keeps the upper 31 bits of the state, because the low bits of such a generator
        // repeat after short periods.
        return static_cast<std::uint32_t>(state >> 33);
    };
    std::array<std::uint8_t, 256> alpha_of{};
    std::array<std::uint32_t, 256> pairs{};
    for (int v = 1; v < 256; ++v) {
        alpha_of[v] = static_cast<std::uint8_t>(next() & 0xFF);
        // Holds the alpha in both 16-bit halves: 0x80 becomes 0x00800080. It has to agree with
        // alpha_of, since the expected row is built from alpha_of alone.
        pairs[v] = alpha_of[v] * 0x00010001u;
    }
    // The lengths lie on and beside 4, 8 and 16, with 0 for an empty row.
    for (std::size_t n : {0u, 1u, 3u, 4u, 5u, 7u, 8u, 9u, 13u, 16u, 31u}) {
        for (int round = 0; round < 50; ++round) {
            // A frame row with room after the cells or none; the pixels after them stay as they were.
            const std::size_t room = n + (round % 3 == 0 ? 0 : round % 3 == 1 ? 3 : 7);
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
            // Copied before blend_rows changes the row, so both routines start from the same
            // pixels.
            auto base = pixels;
            blend_rows(pixels.data(), room, cells.data(), n, n, 1, colour, {alpha_of.data(), pairs.data()}, room);
            ASSERT_EQ(pixels, expected) << n << " " << round;
            blend_rows_baseline(base.data(), room, cells.data(), n, n, 1, colour, alpha_of.data(), room);
            ASSERT_EQ(base, expected) << n << " " << round;
        }
    }
}

TEST(TextBlend, RowsKeepTheirStrides) {
    std::array<std::uint8_t, 256> alpha_of{};
    std::array<std::uint32_t, 256> pairs{};
    for (int v = 1; v < 256; ++v) {
        alpha_of[v] = static_cast<std::uint8_t>(v);
        pairs[v] = v * 0x00010001u;
    }
    // Three rows of 6 cells into a 9-pixel-wide frame at column 2: the columns around stay.
    std::vector<std::uint8_t> cells(18);
    // Besides each fourth cell, multiples of 7 are zero too. The largest value is 240, so it fits
    // a byte.
    for (std::size_t i = 0; i < cells.size(); ++i)
        cells[i] = static_cast<std::uint8_t>(i % 4 == 0 ? 0 : 40 * (i % 7));
    std::vector<std::uint32_t> frame(9 * 4, 0x00808080), expected = frame;
    for (std::size_t r = 0; r < 3; ++r)
        for (std::size_t c = 0; c < 6; ++c)
            if (const std::uint8_t v = cells[r * 6 + c])
                expected[(r + 1) * 9 + 2 + c] = render::blend(0x00808080, 0x00FF2000, alpha_of[v]);
    // The last argument is 7, the pixels left from column 2 to the end of a 9-pixel row.
    blend_rows(frame.data() + 9 + 2, 9, cells.data(), 6, 6, 3, 0x00FF2000, {alpha_of.data(), pairs.data()}, 7);
    EXPECT_EQ(frame, expected);
}

}  // namespace
}  // namespace vornakel::text

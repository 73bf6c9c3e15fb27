// Inner forms of the sight masks and of the per-terrain data the reveal walks.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "vision.hpp"

namespace vornakel::sim::detail {

// A mask in the form the reveal reads: the disc's rows. Every link of a mask is the plain step
// toward the centre that its offset names, so the disc is revealed row by row on bit rows.
struct CompiledMask {
    // Half-width of the disc's row at dy = -radius ... radius (index dy + radius).
    std::vector<std::int32_t> row_half_width;
    std::int32_t radius = 0;
};

const CompiledMask& compiled_mask(std::uint8_t range);

// Sets `bit` in row[a] .. row[b - 1], four cells at a time. Rows of a disc are short: the
// compiler's own loop spends more on choosing its path than on the cells.
inline void or_span(std::uint32_t* row, std::int64_t a, std::int64_t b, std::uint32_t bit) {
    std::int64_t c = a;
#if defined(__SSE2__)
    const __m128i v = _mm_set1_epi32(static_cast<int>(bit));
    for (; c + 4 <= b; c += 4) {
        __m128i* p = reinterpret_cast<__m128i*>(row + c);
        _mm_storeu_si128(p, _mm_or_si128(_mm_loadu_si128(p), v));
    }
#endif
    for (; c < b; ++c) row[c] |= bit;
}

// The height level (0 low, 1 middle, 2 high) a ground viewer at the pixel sees from: its cell's
// elevation; 0 off the terrain.
std::uint8_t viewer_level(const map::Terrain& t, std::int32_t x, std::int32_t y);

struct SightCache;
// The same from the cache's levels of whole tiles, reading the terrain only for a tile whose
// cells differ or a point off the grid.
std::uint8_t viewer_level(const SightCache& cache, const map::Terrain& t, std::int32_t x, std::int32_t y);

inline constexpr std::uint8_t MIXED_LEVEL = 0xFF;

// Derived from one terrain for one grid size.
struct SightCache {
    std::uint64_t width = 0, height = 0;
    // Which terrain it was built from.
    const void* elevation_data = nullptr;
    const void* view_data = nullptr;
    std::size_t elevation_size = 0, view_size = 0;
    std::uint32_t terrain_width = 0, terrain_height = 0, cell_width = 0, cell_height = 0;

    std::vector<std::uint8_t> flags;  // tile_height_flags per tile of the grid
    // Per tile of the grid: the viewer level all its cells give, or MIXED_LEVEL.
    std::vector<std::uint8_t> tile_levels;
    // Per viewer level: one bit per tile that blocks sight from it, `bit_stride` words a row,
    // column c at bit c + 64 (a word of zeros on each side); and the same with each row's columns
    // reversed (column c at bit width - 1 - c + 64), for the half rows left of a viewer.
    std::array<std::vector<std::uint64_t>, 3> block_bits, block_bits_reversed;
    std::size_t bit_stride = 0;
    // Per viewer level: running counts of the tiles that block sight from it, (width + 1) x
    // (height + 1), so a box of tiles is tested for blockers in four reads.
    std::array<std::vector<std::uint32_t>, 3> blockers;

    std::uint32_t blockers_in(std::uint8_t level, std::int64_t x0, std::int64_t y0, std::int64_t x1,
                              std::int64_t y1) const {
        const std::uint32_t* p = blockers[level].data();
        const std::int64_t s = static_cast<std::int64_t>(width) + 1;
        return p[(y1 + 1) * s + x1 + 1] - p[y0 * s + x1 + 1] - p[(y1 + 1) * s + x0] + p[y0 * s + x0];
    }

    bool matches(const map::Terrain& t, std::uint64_t w, std::uint64_t h) const {
        return width == w && height == h && elevation_data == t.elevation.data() &&
               view_data == t.view_blocked.data() && elevation_size == t.elevation.size() &&
               view_size == t.view_blocked.size() && terrain_width == t.width &&
               terrain_height == t.height && cell_width == t.cell_width &&
               cell_height == t.cell_height;
    }
};

}  // namespace vornakel::sim::detail

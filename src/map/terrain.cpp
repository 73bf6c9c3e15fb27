// Terrain grids derived from the tile numbers and the tileset's vf4/cv5 flag data.
#include <algorithm>

#include "map.hpp"

namespace vornakel::map {

namespace {

// Bytes beyond the tileset data read as zero, so a damaged map never reads out of bounds.
std::uint8_t byte_or_zero(ByteSpan d, std::size_t pos) { return pos < d.size() ? d[pos] : 0; }

std::uint16_t u16_or_zero(ByteSpan d, std::size_t pos) {
    return static_cast<std::uint16_t>(byte_or_zero(d, pos) | (byte_or_zero(d, pos + 1) << 8));
}

}  // namespace

Terrain Terrain::derive(const Scenario& scenario, ByteSpan vf4, ByteSpan cv5) {
    Terrain t;
    t.width = scenario.width;
    t.height = scenario.height;
    t.cell_width = 4 * t.width;
    t.cell_height = 4 * t.height;
    const std::size_t cells = std::size_t{t.cell_width} * t.cell_height;
    t.walkable.assign(cells, 0);
    t.buildable.assign(cells, 0);
    t.elevation.assign(cells, 0);
    t.view_blocked.assign(cells, 0);
    const std::size_t tile_count = std::min(scenario.tiles.size(), std::size_t{t.width} * t.height);

    for (std::size_t i = 0; i < tile_count; ++i) {
        const std::uint16_t tile = scenario.tiles[i];
        const std::size_t group = (tile >> 4) & 0x7FF;  // bit 15 is not part of the group
        const std::size_t entry = tile & 0xF;
        std::size_t megatile = group;
        bool unbuildable = false;
        if (!cv5.empty()) {
            megatile = u16_or_zero(cv5, 52 * group + 20 + 2 * entry);
            unbuildable = (byte_or_zero(cv5, 52 * group + 2) & CV5_UNBUILDABLE) != 0;
        }
        if (32 * megatile + 32 > vf4.size()) continue;  // no flags: all cells stay 0
        const std::size_t tx = i % t.width, ty = i / t.width;
        const std::uint8_t* flags = vf4.data() + 32 * megatile;
        bool all_walkable = true;
        for (std::size_t r = 0; r < 4; ++r) {
            const std::size_t row = (4 * ty + r) * t.cell_width + 4 * tx;
            for (std::size_t c = 0; c < 4; ++c) {
                const std::uint8_t f = flags[8 * r + 2 * c];  // low byte of the minitile word
                const std::size_t cell = row + c;
                t.walkable[cell] = f & VF4_WALKABLE;
                t.view_blocked[cell] = (f & VF4_BLOCKS_SIGHT) ? 1 : 0;
                t.elevation[cell] = (f & VF4_HIGH) ? 2 : ((f & VF4_MIDDLE) ? 1 : 0);
                all_walkable = all_walkable && (f & VF4_WALKABLE);
            }
        }
        // Buildability is decided for the whole tile.
        if (all_walkable && !unbuildable)
            for (std::size_t r = 0; r < 4; ++r)
                std::fill_n(t.buildable.begin() + static_cast<std::ptrdiff_t>((4 * ty + r) * t.cell_width + 4 * tx), 4, 1);
    }
    return t;
}

std::uint8_t Terrain::tile_height_flags(std::int32_t tile_x, std::int32_t tile_y) const {
    const std::int64_t cx0 = 4 * std::int64_t{tile_x}, cy0 = 4 * std::int64_t{tile_y};
    if (cx0 < 0 || cy0 < 0) return 0;
    unsigned high = 0, middle = 0;
    std::uint8_t sight = 0;
    for (std::int64_t cy = cy0; cy < cy0 + 4 && cy < cell_height; ++cy)
        for (std::int64_t cx = cx0; cx < cx0 + 4 && cx < cell_width; ++cx) {
            const std::size_t i = static_cast<std::size_t>(cy) * cell_width + static_cast<std::size_t>(cx);
            high += elevation[i] == 2;
            middle += elevation[i] == 1;
            sight |= view_blocked[i];
        }
    const std::uint8_t level = high >= 12 ? 2 : (high + middle >= 12 ? 1 : 0);
    return static_cast<std::uint8_t>(level | ((sight ? 1 : 0) << 2));
}

bool Terrain::footprint_buildable(std::int32_t left, std::int32_t top, std::int32_t right,
                                  std::int32_t bottom) const {
    if (left < 0 || top < 0 || right < left || bottom < top) return false;
    // A rectangle of zero width or height still tests one column or row.
    const std::int64_t c0 = left / 8, c1 = std::max<std::int64_t>(std::int64_t{right} - 1, left) / 8;
    const std::int64_t r0 = top / 8, r1 = std::max<std::int64_t>(std::int64_t{bottom} - 1, top) / 8;
    if (c1 >= cell_width || r1 >= cell_height) return false;
    for (std::int64_t r = r0; r <= r1; ++r)
        for (std::int64_t c = c0; c <= c1; ++c)
            if (!buildable[static_cast<std::size_t>(r) * cell_width + static_cast<std::size_t>(c)])
                return false;
    return true;
}

}  // namespace vornakel::map

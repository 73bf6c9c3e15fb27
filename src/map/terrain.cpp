// Terrain grids derived from the tile numbers and the tileset's vf4/cv5 flag data.
#include <algorithm>
#include <array>
#include <cstring>

#include "map.hpp"

namespace vornakel::map {

namespace {

// Bytes beyond the tileset data read as zero, so a damaged map never reads out of bounds.
std::uint8_t byte_or_zero(ByteSpan d, std::size_t pos) { return pos < d.size() ? d[pos] : 0; }

std::uint16_t u16_or_zero(ByteSpan d, std::size_t pos) {
    return static_cast<std::uint16_t>(byte_or_zero(d, pos) | (byte_or_zero(d, pos + 1) << 8));
}

// Elevation by the middle (bit 0) and high (bit 1) flags: high ground wins.
constexpr std::uint8_t ELEVATION[4] = {0, 1, 2, 2};

// The cells of one megatile, in the grids' byte form.
struct Unpacked {
    std::array<std::uint8_t, 16> walkable{}, elevation{}, view_blocked{};
    bool all_walkable = true;
};

Unpacked unpack(const std::uint8_t* flags) {
    Unpacked m;
    for (std::size_t i = 0; i < 16; ++i) {
        const std::uint8_t f = flags[2 * i];  // low byte of the minitile word
        m.walkable[i] = f & VF4_WALKABLE;
        m.view_blocked[i] = (f >> 3) & 1;
        m.elevation[i] = ELEVATION[(f >> 1) & 3];
        m.all_walkable = m.all_walkable && (f & VF4_WALKABLE);
    }
    return m;
}

}  // namespace

std::optional<std::uint16_t> cv5_megatile(ByteSpan cv5, std::uint16_t tile) {
    const std::size_t pos = 52 * std::size_t{(tile >> 4) & 0x7FFu} + 20 + 2 * std::size_t{tile & 0xFu};
    if (pos + 2 > cv5.size()) return std::nullopt;
    return static_cast<std::uint16_t>(cv5[pos] | (cv5[pos + 1] << 8));
}

Terrain Terrain::derive(const Scenario& scenario, ByteSpan vf4, ByteSpan cv5) {
    Terrain t;
    t.width = scenario.width;
    t.height = scenario.height;
    t.cell_width = 4 * t.width;
    t.cell_height = 4 * t.height;
    const std::size_t cells = std::size_t{t.cell_width} * t.cell_height;
    t.walkable.reserve(cells);
    t.buildable.reserve(cells);
    t.elevation.reserve(cells);
    t.view_blocked.reserve(cells);

    // One band of four cell rows per tile row, built on the stack and appended, so each grid
    // byte is written once and in order.
    const std::size_t band = 4 * std::size_t{t.cell_width};
    std::vector<std::uint8_t> walk(band), build(band), elev(band), sight(band);
    const std::size_t cw = t.cell_width;
    const std::size_t megatiles = vf4.size() / 32;
    const std::size_t groups = cv5.size() / 52;
    // Each megatile is unpacked once, on first use.
    std::vector<std::int32_t> slot(megatiles, -1);
    std::vector<Unpacked> cache;

    for (std::size_t ty = 0; ty < t.height; ++ty) {
        for (auto* v : {&walk, &build, &elev, &sight}) std::fill(v->begin(), v->end(), 0);
        for (std::size_t tx = 0; tx < t.width; ++tx) {
            const std::size_t i = ty * t.width + tx;
            if (i >= scenario.tiles.size()) break;
            const std::uint16_t tile = scenario.tiles[i];
            const std::size_t group = (tile >> 4) & 0x7FF;  // bit 15 is not part of the group
            const std::size_t entry = tile & 0xF;
            std::size_t megatile = group;
            bool unbuildable = false;
            if (!cv5.empty()) {
                if (group < groups) {
                    megatile = *cv5_megatile(cv5, tile);
                    unbuildable = (cv5[52 * group + 2] & CV5_UNBUILDABLE) != 0;
                } else {
                    megatile = u16_or_zero(cv5, 52 * group + 20 + 2 * entry);
                    unbuildable = (byte_or_zero(cv5, 52 * group + 2) & CV5_UNBUILDABLE) != 0;
                }
            }
            if (megatile >= megatiles) continue;  // no flags: all cells stay 0
            std::int32_t& k = slot[megatile];
            if (k < 0) {
                k = static_cast<std::int32_t>(cache.size());
                cache.push_back(unpack(vf4.data() + 32 * megatile));
            }
            const Unpacked& m = cache[static_cast<std::size_t>(k)];
            const bool buildable = m.all_walkable && !unbuildable;
            for (std::size_t r = 0; r < 4; ++r) {
                const std::size_t row = r * cw + 4 * tx;
                std::memcpy(walk.data() + row, m.walkable.data() + 4 * r, 4);
                std::memcpy(elev.data() + row, m.elevation.data() + 4 * r, 4);
                std::memcpy(sight.data() + row, m.view_blocked.data() + 4 * r, 4);
                // Buildability is decided for the whole tile.
                if (buildable) std::memset(build.data() + row, 1, 4);
            }
        }
        t.walkable.insert(t.walkable.end(), walk.begin(), walk.end());
        t.buildable.insert(t.buildable.end(), build.begin(), build.end());
        t.elevation.insert(t.elevation.end(), elev.begin(), elev.end());
        t.view_blocked.insert(t.view_blocked.end(), sight.begin(), sight.end());
    }
    return t;
}

std::uint8_t Terrain::tile_height_flags(std::int32_t tile_x, std::int32_t tile_y) const {
    const std::int64_t cx0 = 4 * std::int64_t{tile_x}, cy0 = 4 * std::int64_t{tile_y};
    if (cx0 < 0 || cy0 < 0) return 0;
    // Cells past the right or bottom edge are left out.
    const std::size_t x0 = static_cast<std::size_t>(std::min<std::int64_t>(cx0, cell_width));
    const std::size_t y0 = static_cast<std::size_t>(std::min<std::int64_t>(cy0, cell_height));
    const std::size_t x1 = std::min<std::size_t>(x0 + 4, cell_width);
    const std::size_t y1 = std::min<std::size_t>(y0 + 4, cell_height);
    unsigned high = 0, middle = 0;
    std::uint8_t sight = 0;
    for (std::size_t cy = y0; cy < y1; ++cy) {
        const std::uint8_t* e = elevation.data() + cy * cell_width;
        const std::uint8_t* v = view_blocked.data() + cy * cell_width;
        for (std::size_t cx = x0; cx < x1; ++cx) {
            high += e[cx] == 2;
            middle += e[cx] == 1;
            sight |= v[cx];
        }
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

bool Terrain::tile_can_have_creep(std::int32_t tile_x, std::int32_t tile_y) const {
    if (tile_x < 0 || tile_y < 0) return false;
    const std::size_t cells = std::size_t{cell_width} * cell_height;
    if (buildable.size() < cells || walkable.size() < cells) return false;
    // All 16 cells of a tile lie inside the cell grid and meet the test.
    const auto all = [&](std::int64_t tx, std::int64_t ty, bool walk) {
        if (4 * tx + 4 > cell_width || 4 * ty + 4 > cell_height) return false;
        for (std::int64_t r = 0; r < 4; ++r) {
            const std::size_t row = static_cast<std::size_t>(4 * ty + r) * cell_width +
                                    static_cast<std::size_t>(4 * tx);
            for (std::size_t c = 0; c < 4; ++c) {
                if (!buildable[row + c] || (walk && !walkable[row + c])) return false;
            }
        }
        return true;
    };
    if (!all(tile_x, tile_y, true)) return false;
    return std::int64_t{tile_y} + 1 == height || all(tile_x, std::int64_t{tile_y} + 1, false);
}

}  // namespace vornakel::map

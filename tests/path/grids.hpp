// Terrain from ASCII art for the path tests.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "map.hpp"
#include "path.hpp"

namespace vornakel::path {

inline void PrintTo(const Point& p, std::ostream* os) { *os << "(" << p.x << "," << p.y << ")"; }
inline void PrintTo(const Cell& c, std::ostream* os) { *os << "[" << c.c << "," << c.r << "]"; }
inline void PrintTo(const Path& p, std::ostream* os) {
    *os << "{";
    for (const Point& w : p.waypoints) PrintTo(w, os);
    *os << " length " << p.length << "}";
}

}  // namespace vornakel::path

namespace vornakel::path::test {

// One character per tile: '.' low ground, 'm' middle, 'h' high, 's' low ground with a cell that
// blocks sight, '#' no walkable cell.
inline map::Terrain tile_art(const std::vector<std::string>& rows) {
    map::Terrain t;
    t.height = static_cast<std::uint32_t>(rows.size());
    t.width = rows.empty() ? 0 : static_cast<std::uint32_t>(rows[0].size());
    t.cell_width = 4 * t.width;
    t.cell_height = 4 * t.height;
    const std::size_t n = std::size_t{t.cell_width} * t.cell_height;
    t.walkable.assign(n, 0);
    t.buildable.assign(n, 0);
    t.elevation.assign(n, 0);
    t.view_blocked.assign(n, 0);
    for (std::uint32_t y = 0; y < t.height; ++y)
        for (std::uint32_t x = 0; x < t.width; ++x) {
            const char ch = rows[y][x];
            for (std::uint32_t cy = 4 * y; cy < 4 * y + 4; ++cy)
                for (std::uint32_t cx = 4 * x; cx < 4 * x + 4; ++cx) {
                    const std::size_t i = std::size_t{cy} * t.cell_width + cx;
                    t.walkable[i] = ch != '#';
                    t.elevation[i] = ch == 'm' ? 1 : (ch == 'h' ? 2 : 0);
                    t.view_blocked[i] = ch == 's' && cx == 4 * x && cy == 4 * y;
                }
        }
    return t;
}

// One character per 8 px cell: '.' walkable, '#' not; the grid is padded with unwalkable cells
// to whole tiles.
inline map::Terrain cell_art(const std::vector<std::string>& rows) {
    map::Terrain t;
    const std::uint32_t ch = static_cast<std::uint32_t>(rows.size());
    const std::uint32_t cw = rows.empty() ? 0 : static_cast<std::uint32_t>(rows[0].size());
    t.width = (cw + 3) / 4;
    t.height = (ch + 3) / 4;
    t.cell_width = 4 * t.width;
    t.cell_height = 4 * t.height;
    const std::size_t n = std::size_t{t.cell_width} * t.cell_height;
    t.walkable.assign(n, 0);
    t.buildable.assign(n, 0);
    t.elevation.assign(n, 0);
    t.view_blocked.assign(n, 0);
    for (std::uint32_t r = 0; r < ch; ++r)
        for (std::uint32_t c = 0; c < cw; ++c)
            t.walkable[std::size_t{r} * t.cell_width + c] = rows[r][c] == '.';
    return t;
}

}  // namespace vornakel::path::test

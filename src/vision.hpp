// The fog-of-war state the drawing reads: per tile, who sees it now and who has ever seen it.
#pragma once

#include <cstdint>
#include <vector>

namespace vornakel {

struct Vision {
    std::vector<std::uint32_t> visible;   // width * height, row-major; bit p: player slot p sees it
    std::vector<std::uint32_t> explored;  // width * height; bit p: player slot p has seen it
    std::uint32_t width = 0;              // tiles
    std::uint32_t height = 0;

    // Out-of-grid tiles (or short grids) count as neither.
    bool sees(std::uint32_t player, std::int64_t tx, std::int64_t ty) const {
        return bit(visible, player, tx, ty);
    }
    bool explored_by(std::uint32_t player, std::int64_t tx, std::int64_t ty) const {
        return bit(explored, player, tx, ty);
    }
    bool inside(std::int64_t tx, std::int64_t ty) const {
        return tx >= 0 && ty >= 0 && tx < width && ty < height;
    }

private:
    bool bit(const std::vector<std::uint32_t>& grid, std::uint32_t player, std::int64_t tx,
             std::int64_t ty) const {
        if (!inside(tx, ty)) return false;
        const std::size_t i = static_cast<std::size_t>(ty) * width + static_cast<std::size_t>(tx);
        return i < grid.size() && ((grid[i] >> (player % 32)) & 1u) != 0;
    }
};

}  // namespace vornakel

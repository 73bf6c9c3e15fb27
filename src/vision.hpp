// Fog of war: which players see each 32-pixel tile now and which have ever seen it, and the
// sight masks that decide what a viewer reveals. A mask lists the tile offsets of a disc in ring
// order, each entry linked to the entries one step closer to the viewer, so the blocking test is
// one flag per entry instead of a traced ray.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "map.hpp"

namespace vornakel::sim {

// Masks exist for sight ranges 0 to 11 tiles; longer ranges use the last one.
inline constexpr std::uint8_t SIGHT_MASK_COUNT = 12;
inline constexpr std::uint32_t VISION_PLAYERS = 32;

struct SightEntry {
    std::optional<std::uint16_t> first_link;   // one diagonal step closer to the centre
    std::optional<std::uint16_t> second_link;  // one straight step closer along the longer axis
    std::int32_t dx = 0;                       // tiles from the viewer's tile
    std::int32_t dy = 0;
    bool operator==(const SightEntry&) const = default;
};

struct SightMask {
    std::vector<SightEntry> entries;  // centre, then ring after ring, clockwise
    std::int32_t radius = 0;          // largest |dx| or |dy| of the disc
};

// Mask of a sight range (ranges above 11 take mask 11). Built once per process on first use.
const SightMask& sight_mask(std::uint8_t range);

class World;

namespace detail {
struct SightCache;
struct Coverage;

// Holds what the World's per-tick update keeps between ticks (vision/update.cpp). A copy starts
// without it: a copied World's terrain is another object, so its first update starts afresh.
class CoverageSlot {
public:
    CoverageSlot();
    ~CoverageSlot();
    CoverageSlot(const CoverageSlot& o);
    CoverageSlot& operator=(const CoverageSlot& o);
    CoverageSlot(CoverageSlot&& o) noexcept;
    CoverageSlot& operator=(CoverageSlot&& o) noexcept;

    Coverage* get() const { return kept_.get(); }
    Coverage& make();
    void reset();

private:
    std::unique_ptr<Coverage> kept_;
};
}  // namespace detail

class Vision {
public:
    std::vector<std::uint32_t> visible;   // per tile, row-major: bit p = player p sees it now
    std::vector<std::uint32_t> explored;  // per tile: bit p = player p has seen it; never cleared
    std::uint64_t width = 0;              // tiles
    std::uint64_t height = 0;

    Vision() = default;
    // Both lists all zero.
    Vision(std::uint64_t width, std::uint64_t height);

    // Opens the player's sight around a point in whole pixels. Nothing for a negative point or a
    // player of 32 or more. Ground viewers are stopped by higher ground and sight-blocking tiles;
    // `ignore_height` (flyers, the scanner sweep) sees every tile of the disc.
    void reveal(std::uint8_t player, std::int32_t x, std::int32_t y, std::uint32_t range,
                bool ignore_height, const map::Terrain& terrain);

    // Read side for drawing: out-of-grid tiles, short grids and players of 32 or more count as
    // neither seen nor explored.
    bool sees(std::uint32_t player, std::int64_t tx, std::int64_t ty) const {
        return tile_bit(visible, player, tx, ty);
    }
    bool explored_by(std::uint32_t player, std::int64_t tx, std::int64_t ty) const {
        return tile_bit(explored, player, tx, ty);
    }
    bool inside(std::int64_t tx, std::int64_t ty) const {
        return tx >= 0 && ty >= 0 && static_cast<std::uint64_t>(tx) < width &&
               static_cast<std::uint64_t>(ty) < height;
    }

    // The grids alone; the terrain cache below is derived data.
    bool operator==(const Vision& o) const {
        return width == o.width && height == o.height && visible == o.visible &&
               explored == o.explored;
    }

    // --- for the World's per-tick update ---
    // Reveal into `visible` only, setting the bits of `players` (a viewer's owner and those
    // that receive its sight); the caller folds visible into explored afterwards.
    void reveal_visible(std::uint32_t players, std::int32_t x, std::int32_t y, std::uint32_t range,
                        bool ignore_height, const map::Terrain& terrain);
    // Whether reveal_visible at the point opens every tile of its disc that lies on the grid:
    // a flyer, or a ground viewer on the grid with no blocker in reach (near the edge too: tiles
    // off the grid never hide tiles on it).
    bool opens_whole_disc(std::int32_t x, std::int32_t y, std::uint32_t range, bool ignore_height,
                          const map::Terrain& terrain);
    // How many of the World's updates found the kept coverage missing or out of date and started
    // from nothing; a copy and forget_terrain count again from 0.
    std::uint64_t fresh_updates() const;
    // Drops the terrain cache. A match's terrain never changes; a caller that edits one in place
    // or copies another over it after reveals have used it calls this.
    void forget_terrain() {
        cache_.reset();
        coverage_.reset();
    }

private:
    bool tile_bit(const std::vector<std::uint32_t>& grid, std::uint32_t player, std::int64_t tx,
                  std::int64_t ty) const {
        if (player >= VISION_PLAYERS || !inside(tx, ty))
            return false;
        const std::uint64_t i = static_cast<std::uint64_t>(ty) * width + static_cast<std::uint64_t>(tx);
        return i < grid.size() && ((grid[i] >> player) & 1u) != 0;
    }

    const detail::SightCache& cache_for(const map::Terrain& terrain);
    // Tile height flags and bit rows of blockers, built on first reveal and rebuilt when the
    // terrain or the size changes. Shared between copies: it is never written once built.
    std::shared_ptr<const detail::SightCache> cache_;

    // The per-tick update keeps its viewers' coverage here and checks on each update that
    // nothing else wrote the grids since.
    friend class World;
    detail::CoverageSlot coverage_;
};

}  // namespace vornakel::sim

namespace vornakel {
// The drawing side names the match's fog state without the simulation's namespace.
using sim::Vision;
}  // namespace vornakel

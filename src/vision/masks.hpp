// Inner forms of the sight masks and of the per-terrain data the reveal walks.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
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

// A viewer's level for a flyer (and the scanner sweep): it sees its whole disc.
inline constexpr std::uint8_t FLYING_LEVEL = 3;

// One row of the tiles a viewer sees: bit k of `right` is the tile k columns right of the
// viewer's column (bit 0 the column itself), bit k of `left` the tile k columns left of it.
struct DiscRow {
    std::int64_t y;
    std::uint64_t right, left;
};
inline constexpr std::size_t MAX_DISC_ROWS = 32;  // 2 x the largest radius + 1, and room

// The rows of the tiles a viewer on tile (tx, ty) with the mask and level (0 to 2 on the
// ground, FLYING_LEVEL) sees, on the grid only: the same tiles as reveal_visible. Returns how
// many rows it wrote to `out` (at most MAX_DISC_ROWS).
std::size_t disc_rows(const SightCache& cache, std::uint8_t mask, std::uint8_t level, std::int64_t tx,
                      std::int64_t ty, DiscRow* out);

// A unit type's extent box around a position, in whole pixels.
struct Box {
    std::int64_t left, top, right, bottom;
};

// Detectors that work this tick, with the players that may use each one's owner.
struct Detector {
    std::size_t index;
    Box box;
    std::int64_t range;
    std::uint32_t users;
};

// A cloaked or burrowed unit that some players may see once a detector of theirs is near.
struct Hidden {
    std::size_t index;
    Box box;
    std::uint32_t candidates, seen;
};

// What the per-tick update keeps between ticks: for each owner, how many distinct viewer discs
// cover each tile, which disc each unit gave, and a copy of the visible grid as the update left
// it. A tile is visible to the players of every owner that covers it, so a tick's update only
// adds the discs that appeared and takes away those that went.
struct Coverage {
    std::uint64_t width = 0, height = 0;
    std::shared_ptr<const SightCache> cache;  // the terrain its discs were found on
    std::array<std::uint32_t, VISION_PLAYERS> players_of{};  // who receives each owner's sight
    std::vector<std::uint32_t> visible;                      // the grid as the update left it
    std::array<std::vector<std::uint16_t>, VISION_PLAYERS> counts;  // per owner; empty until used
    std::vector<std::uint8_t> owners;                         // owners whose counts exist
    std::vector<std::uint32_t> owners_at;  // per tile: bit o = owner o covers it
    // Per block of LIT_BLOCK tiles (row-major, the last one short): how many of its tiles
    // `visible` shows to someone. A dark block of the grid is checked on `visible` alone.
    static constexpr std::size_t LIT_BLOCK = 16;
    std::vector<std::uint8_t> lit;
    // Per unit index: the cell it stood on and the disc it gave (NO_DISC for none).
    struct UnitDisc {
        std::uint32_t cell_x = 0, cell_y = 0;
        std::uint64_t key = NO_DISC;
    };
    static constexpr std::uint64_t NO_DISC = ~std::uint64_t{0};
    std::vector<UnitDisc> units;
    // Per disc key: how many units give it and whether it is on the counts. Looked up only.
    struct Disc {
        std::uint32_t units = 0;
        bool drawn = false;
        bool listed = false;  // on the update's list of changed discs; only during an update
    };
    // Open addressing on one flat list: a tick looks up a few discs among many, and a node
    // per disc costs a miss per lookup.
    class DiscTable {
    public:
        // Room for `more` new keys: until then an insert moves no entry, so references stay.
        void reserve_for(std::size_t more);
        // The key's entry, a new one with no units if it had none. The key is not NO_DISC and
        // room was reserved.
        Disc& operator[](std::uint64_t key);
        void erase(std::uint64_t key);
        void clear();
        std::size_t size() const { return size_; }

    private:
        struct Slot {
            std::uint64_t key = NO_DISC;  // NO_DISC: free
            Disc disc;
        };
        std::size_t home(std::uint64_t key) const {
            return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> shift_);
        }
        std::vector<Slot> slots_;  // a power of two, at most half full
        std::size_t size_ = 0, room_ = 0;
        unsigned shift_ = 64;
    };
    DiscTable discs;
    // Per unit, the update's scratch for its seen-by mask: a mask of players, kept as it is or
    // as far as tile `tile` is visible.
    struct Look {
        std::uint32_t value, tile;
    };
    std::vector<Look> looks;
    // The update's scratch for the discs whose number of units changed, each once, kept for
    // its room.
    std::vector<std::pair<std::uint64_t, Disc*>> changed;
    // A viewer's step from one disc to another of its owner at most MOVE_REACH tiles away on
    // each axis, and tiles of one owner around such a step (those an old disc leaves once it is
    // replaced, or those its new one gains): rows y0 to y0 + MOVE_ROWS - 1, bit k of a row's
    // word column x0 + k.
    static constexpr std::int64_t MOVE_REACH = 2;
    static constexpr std::int64_t MAX_RADIUS = SIGHT_MASK_COUNT;  // the last mask's
    static constexpr std::size_t MOVE_ROWS = 2 * MAX_RADIUS + 1 + MOVE_REACH;
    struct DiscMove {
        std::uint64_t from, to;
        Disc *gone, *comes;
    };
    struct TileFrame {
        std::uint8_t owner;
        std::int64_t x0, y0;
        std::array<std::uint64_t, MOVE_ROWS> bits;
    };
    std::vector<DiscMove> moves;
    std::vector<TileFrame> leaving;  // the tiles old discs leave
    // More of the update's scratch, refilled every update and kept for its room: per unit type
    // what the update asks of it, per owner and type a sight range, the working detectors and
    // the hidden units.
    std::vector<std::uint8_t> type_bits;
    std::vector<std::uint16_t> sights;
    std::vector<Detector> detectors;
    std::vector<Hidden> hidden;
    std::uint64_t rebuilds = 0;  // updates that started from nothing
};

// Whether the grids are as the update left them: `visible` equal to the kept copy and every
// tile it shows explored by the same players. `lit` holds the kept copy's count of lit tiles
// per block (Coverage::lit); all the grids are one size.
bool grids_as_left(std::span<const std::uint32_t> visible, std::span<const std::uint32_t> kept,
                   std::span<const std::uint32_t> explored, std::span<const std::uint8_t> lit);
// For tests: false runs the check's four-tile form even where the CPU has AVX2; true follows the
// CPU again.
void use_wide_grids_check(bool on);

}  // namespace vornakel::sim::detail

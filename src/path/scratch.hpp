// Working arrays shared by the searches of one Scratch.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "path.hpp"

namespace vornakel::path {

// Per-cell state of the cell search in 8 bytes, so that a neighbourhood's records share few
// cache lines; the clearance memo is a byte array of its own. `tag` holds the search's
// generation above the heap index, `cost` the cost to reach the cell above the move that did.
// State is valid only while the generation matches (anything else reads as "cost unknown, not
// listed"). Every write of a field writes its whole word: the open list only ever holds cells
// of the current search, so the generation written beside a heap index is known.
struct CellState {
    std::uint32_t tag = 0;
    std::uint32_t cost = 0;
};
constexpr std::uint32_t HEAP_BITS = 20;
constexpr std::uint32_t HEAP_NONE = (1u << HEAP_BITS) - 1;
constexpr std::uint32_t CELL_STAMP_LIMIT = 1u << (32 - HEAP_BITS);
constexpr std::uint32_t G_UNKNOWN = (1u << 29) - 1;
static_assert(sizeof(CellState) == 8);
// At most CELL_EXPANSION_LIMIT expansions: a cost stays below 14 per expansion, the open list
// below 8 entries per expansion.
static_assert(std::uint64_t{CELL_EXPANSION_LIMIT + 1} * 14 < G_UNKNOWN);
static_assert(std::uint64_t{CELL_EXPANSION_LIMIT} * 8 + 1 < HEAP_NONE);

// The cell search's open list keeps each node's heap index in its cell record.
struct CellSlots {
    CellState* cells = nullptr;
    std::uint32_t gen_bits = 0;  // the generation, shifted into place
    std::int32_t get(std::uint32_t node) const {
        const std::uint32_t i = cells[node].tag & HEAP_NONE;
        return i == HEAP_NONE ? -1 : static_cast<std::int32_t>(i);
    }
    void set(std::uint32_t node, std::int32_t i) {
        // -1 masks to HEAP_NONE, and every index is below it: no branch in the sifts.
        cells[node].tag = gen_bits | (static_cast<std::uint32_t>(i) & HEAP_NONE);
    }
};

// Memo of cell_free for one set of boxes, a byte per cell holding generation * 2 + answer; it
// also owns the cell search's records. The plans of one tick see a few clearance boxes in turn
// (one per unit size): each of the last few keeps its own answers and box bitmap.
class FreeCells {
public:
    static constexpr std::size_t CLEARANCES = 4;

    // `epoch`: see Scratch::keep_clearance_for; none forgets the answers of earlier searches.
    void begin(const map::Terrain& terrain, std::span<const BlockBox> boxes, std::int32_t hw,
               std::int32_t hh, std::optional<std::uint64_t> epoch = std::nullopt);
    // A cell inside the grid, by its index.
    bool free_in_grid(std::int32_t col, std::int32_t row, std::size_t index) {
        const std::uint32_t word = memo_[index];
        if ((word >> 1) == gen_) return (word & 1) != 0;
        return free_slow(col, row);
    }
    bool free(std::int32_t col, std::int32_t row) {
        if (col >= 0 && row >= 0 && static_cast<std::uint32_t>(col) < width_ &&
            static_cast<std::uint32_t>(row) < height_) {
            const std::uint32_t word =
                memo_[static_cast<std::size_t>(row) * width_ + static_cast<std::size_t>(col)];
            if ((word >> 1) == gen_) return (word & 1) != 0;
        }
        return free_slow(col, row);
    }
    // Whether every cell of the inclusive rectangle, which lies inside the grid, is free. False
    // may also mean "not worked out" (the caller then tests cell by cell), never "some cell
    // blocked" wrongly the other way: true is exact.
    bool rect_free(std::int32_t col0, std::int32_t row0, std::int32_t col1, std::int32_t row1) const;
    std::vector<CellState>& cells() { return cells_; }
    // Asks for the cache line of a cell's answer, inside the grid.
    void prefetch(std::size_t index) const { __builtin_prefetch(memo_ + index); }
    void forget() {
        for (Clearance& k : kept_) k.epoch.reset();
    }

private:
    // The answers and box bitmap of one clearance box.
    struct Clearance {
        std::vector<std::uint8_t> memo;
        std::vector<std::uint64_t> box_bits;  // cells some box blocks, one bit each
        bool painted = false;  // box_bits holds the current boxes for this box
        // box_bits holds exactly the cells `drawn` block for this box on a grid `drawn_width`
        // wide (the boxes may be older ones): a repaint clears just those cells.
        bool holds = false;
        std::vector<BlockBox> drawn;
        std::uint32_t drawn_width = 0;
        std::int32_t hw = 0, hh = 0;
        std::uint32_t gen = 0;
        std::uint64_t last_use = 0;
        // What the answers of generation `gen` were worked out on, when they may be kept.
        std::optional<std::uint64_t> epoch;
        const map::Terrain* terrain = nullptr;
        const std::uint8_t* walk = nullptr;
        std::size_t walk_size = 0;
    };

    bool free_slow(std::int32_t col, std::int32_t row);
    // Whether all terrain cells under the test box of a grid cell are walkable, for a box whose
    // cell offsets `quick_` holds.
    bool walkable_under(std::int32_t col, std::int32_t row) const;

    const map::Terrain* terrain_ = nullptr;
    std::span<const BlockBox> boxes_;
    std::int32_t hw_ = 0, hh_ = 0;
    std::uint32_t width_ = 0, height_ = 0;
    // Where the test box can neither saturate nor be empty, the terrain cells it covers lie at
    // fixed offsets from the grid cell: first and last column, first and last row.
    bool quick_ = false;
    std::int32_t col_from_ = 0, col_to_ = 0, row_from_ = 0, row_to_ = 0;
    // The clearance box in use: its answers, generation and bitmap.
    std::uint8_t* memo_ = nullptr;
    std::uint32_t gen_ = 0;
    const std::uint64_t* box_bits_ = nullptr;
    std::vector<CellState> cells_;
    Clearance kept_[CLEARANCES];
    std::uint64_t uses_ = 0;
    // What the bitmaps were painted from; none before the first paint.
    std::optional<std::vector<BlockBox>> bits_boxes_;
    std::uint32_t bits_width_ = 0, bits_height_ = 0;
};

struct Scratch::Impl {
    RetailOpen region_open;
    // Per region, valid while its stamp is the search's: cost so far, parent, closed.
    struct RegionState {
        std::uint32_t stamp = 0;
        std::int32_t g = 0;
        std::uint32_t parent = 0;
        bool closed = false;
    };
    std::vector<RegionState> regions;
    std::uint32_t region_stamp = 0;

    std::optional<std::uint64_t> clearance_epoch;
    IndexedHeap<CellSlots> cell_open;
    std::uint32_t node_gen = 0;
    FreeCells free;  // owns the cell records

    std::vector<std::uint32_t> region_ids;
    std::vector<Cell> corridor;
    std::vector<Cell> cells;
    std::vector<Cell> segment;
};

// The cell search on an already prepared memo; the cells go to `out`.
std::optional<std::int32_t> astar_cells_into(const map::Terrain& terrain, Cell start, Cell goal,
                                             Scratch::Impl& s, std::vector<Cell>& out);

}  // namespace vornakel::path

// Working arrays shared by the searches of one Scratch.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "path.hpp"

namespace vornakel::path {

// Per-cell state of the searches, one record per cell so that a neighbour's clearance, search
// state and place in the open list share a cache line. Search state is valid only while `stamp`
// equals the search's generation (anything else reads as "cost unknown, open, not listed");
// `free_word` holds the clearance memo as generation * 2 + answer.
struct CellState {
    std::uint32_t stamp : 28 = 0;
    std::uint32_t closed : 1 = 0;
    std::uint32_t parent_move : 3 = 0;  // index of the move that reached the cell
    std::int32_t g = 0;
    std::uint32_t free_word = 0;
    std::int32_t heap_index = -1;  // in the cell search's open list; -1: not in it
};

// The cell search's open list keeps each node's heap index in its cell record.
struct CellSlots {
    CellState* cells = nullptr;
    std::int32_t get(std::uint32_t node) const { return cells[node].heap_index; }
    void set(std::uint32_t node, std::int32_t i) { cells[node].heap_index = i; }
};
constexpr std::uint32_t CELL_STAMP_LIMIT = 1u << 28;

// Memo of cell_free for one set of boxes and one clearance box, over the cells' records.
class FreeCells {
public:
    // `epoch`: see Scratch::keep_clearance_for; none forgets the answers of earlier searches.
    void begin(const map::Terrain& terrain, std::span<const BlockBox> boxes, std::int32_t hw,
               std::int32_t hh, std::optional<std::uint64_t> epoch = std::nullopt);
    // A cell inside the grid, by its index.
    bool free_in_grid(std::int32_t col, std::int32_t row, std::size_t index) {
        const std::uint32_t word = cells_[index].free_word;
        if ((word >> 1) == gen_) return (word & 1) != 0;
        return free_slow(col, row);
    }
    bool free(std::int32_t col, std::int32_t row) {
        if (col >= 0 && row >= 0 && static_cast<std::uint32_t>(col) < width_ &&
            static_cast<std::uint32_t>(row) < height_) {
            const std::uint32_t word =
                cells_[static_cast<std::size_t>(row) * width_ + static_cast<std::size_t>(col)].free_word;
            if ((word >> 1) == gen_) return (word & 1) != 0;
        }
        return free_slow(col, row);
    }
    std::vector<CellState>& cells() { return cells_; }
    void forget() { memo_epoch_.reset(); }

private:
    bool free_slow(std::int32_t col, std::int32_t row);

    const map::Terrain* terrain_ = nullptr;
    std::span<const BlockBox> boxes_;
    std::int32_t hw_ = 0, hh_ = 0;
    std::uint32_t width_ = 0, height_ = 0;
    std::uint32_t gen_ = 0;
    std::vector<CellState> cells_;
    std::vector<std::uint64_t> box_bits_;  // cells some box blocks, one bit each
    // What box_bits_ was painted from; none before the first paint.
    std::optional<std::vector<BlockBox>> bits_boxes_;
    std::uint32_t bits_width_ = 0, bits_height_ = 0;
    std::int32_t bits_hw_ = 0, bits_hh_ = 0;
    // What the answers of generation gen_ were worked out on, when they may be kept.
    std::optional<std::uint64_t> memo_epoch_;
    const map::Terrain* memo_terrain_ = nullptr;
    const std::uint8_t* memo_walk_ = nullptr;
    std::size_t memo_walk_size_ = 0;
};

struct Scratch::Impl {
    RetailOpen region_open;
    std::vector<std::int32_t> region_g;
    std::vector<std::uint32_t> region_parent;
    std::vector<std::uint8_t> region_closed;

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

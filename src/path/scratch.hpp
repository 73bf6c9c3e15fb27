// Working arrays shared by the searches of one Scratch.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "path.hpp"

namespace vornakel::path {

// Per-cell search state, valid only while `stamp` equals the search's generation; anything else
// reads as "cost unknown, no parent, open".
struct CellNode {
    std::uint32_t stamp = 0;
    std::int32_t g = 0;
    std::uint32_t parent = 0;
    std::uint8_t closed = 0;
};

// Memo of cell_free for one set of boxes and one clearance box.
class FreeCells {
public:
    void begin(const map::Terrain& terrain, std::span<const BlockBox> boxes, std::int32_t hw,
               std::int32_t hh);
    bool free(std::int32_t col, std::int32_t row);

private:
    const map::Terrain* terrain_ = nullptr;
    std::span<const BlockBox> boxes_;
    std::int32_t hw_ = 0, hh_ = 0;
    std::uint32_t width_ = 0, height_ = 0;
    std::uint32_t gen_ = 0;
    std::vector<std::uint32_t> stamp_;  // == gen_: value_ holds the answer
    std::vector<std::uint8_t> value_;
};

struct Scratch::Impl {
    RetailOpen region_open;
    std::vector<std::int32_t> region_g;
    std::vector<std::uint32_t> region_parent;
    std::vector<std::uint8_t> region_closed;

    RetailOpen cell_open;
    std::vector<CellNode> nodes;
    std::uint32_t node_gen = 0;
    FreeCells free;

    std::vector<std::uint32_t> region_ids;
    std::vector<Cell> corridor;
    std::vector<Cell> cells;
    std::vector<Cell> segment;
};

// The cell search on an already prepared memo; the cells go to `out`.
std::optional<std::int32_t> astar_cells_into(const map::Terrain& terrain, Cell start, Cell goal,
                                             Scratch::Impl& s, std::vector<Cell>& out);

}  // namespace vornakel::path

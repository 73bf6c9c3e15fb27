// Ground and air pathfinding. A coarse search over regions of 32 px tiles (the region map, built
// once per match from the terrain) and a fine A* over 8 px cells inside the corridor it found;
// flyers go straight. Everything here is integer arithmetic with fixed visiting orders, so the
// results depend only on the inputs.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>

#include "map.hpp"
#include "path/indexed_heap.hpp"

namespace vornakel::path {

constexpr std::uint32_t NO_REGION = 0xFFFFFFFFu;
// Region searches give up after this many expanded regions, cell searches after this many cells.
constexpr std::uint32_t REGION_EXPANSION_LIMIT = 124;
constexpr std::uint32_t CELL_EXPANSION_LIMIT = 120000;

// ---------------------------------------------------------------------------------------------
// Open list of both A* searches: an indexed binary min-heap whose tie-breaks are fixed, because
// the order in which equal keys pop decides which of several equal paths is found.

class RetailOpen {
public:
    RetailOpen() = default;
    explicit RetailOpen(std::uint32_t node_count);

    // Empties the list for nodes 0 to node_count - 1. Costs the heap's size, not the node count,
    // so one list can serve many searches.
    void reset(std::uint32_t node_count);

    // Inserts the node, or gives a node already in the heap a new (lower) key.
    void push_or_decrease(std::uint32_t node, std::int32_t key) { heap_.push_or_decrease(node, key); }
    std::optional<std::uint32_t> pop_min() {
        std::uint32_t n = 0;
        if (!heap_.pop_min(n)) return std::nullopt;
        return n;
    }

    bool empty() const { return heap_.empty(); }
    std::size_t size() const { return heap_.size(); }
    // -1 when the node is not in the heap.
    std::int32_t position(std::uint32_t node) const { return heap_.slots().get(node); }
    // The node at a heap index, and the key of a node that is in the heap.
    std::uint32_t heap_node(std::size_t index) const { return heap_.at(index).node; }
    std::int32_t key(std::uint32_t node) const {
        return heap_.at(static_cast<std::size_t>(position(node))).key;
    }

private:
    IndexedHeap<TableSlots> heap_;
};

// ---------------------------------------------------------------------------------------------
// Region map.

struct Region {
    std::vector<std::uint32_t> neighbours;  // in order of discovery, no duplicates
    std::int32_t min_x = 0, min_y = 0, max_x = 0, max_y = 0;  // tiles, inclusive
    std::uint32_t id = 0;
    std::uint32_t tile_count = 0;

    std::int32_t centre_x() const { return (min_x + max_x) / 2; }
    std::int32_t centre_y() const { return (min_y + max_y) / 2; }

    bool operator==(const Region&) const = default;
};

// Inclusive box of tiles.
struct TileBox {
    std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool operator==(const TileBox&) const = default;
};

class Scratch;

struct RegionMap {
    std::vector<std::uint32_t> labels;  // region id per tile, row by row; NO_REGION for none
    std::vector<Region> regions;        // indexed by region id
    std::int32_t width = 0, height = 0;  // tiles

    // Divides the walkable tiles into regions of one terrain key each. Never fails: a map
    // without walkable tiles gives a map without regions.
    static RegionMap from_terrain(const map::Terrain& terrain);

    // Recomputes every neighbour list from the labels; labels without a region are skipped.
    void rebuild_adjacency();

    // Region of the tile under a cell, or NO_REGION (outside the map included).
    std::uint32_t region_at_cell(std::int32_t cell_col, std::int32_t cell_row) const;

    // Region ids from the start's region to the goal's, both included; points in 8 px cells.
    // Nothing when either point is outside the map or on a tile without a region, or when the
    // goal is not reached within the expansion limit.
    std::optional<std::vector<std::uint32_t>> region_path(std::int32_t start_col,
                                                          std::int32_t start_row,
                                                          std::int32_t goal_col,
                                                          std::int32_t goal_row) const;
    // The same with reused working arrays; the ids go to `out` (cleared first).
    bool region_path(std::int32_t start_col, std::int32_t start_row, std::int32_t goal_col,
                     std::int32_t goal_row, Scratch& scratch, std::vector<std::uint32_t>& out) const;

    // Construction step: two passes over the box, row by row; a tile labelled `key` takes `id`
    // when a side neighbour already has it. Changes count at once for tiles visited later.
    static void absorb_sweep(std::span<std::uint32_t> labels, std::int32_t width,
                             std::int32_t height, TileBox box, std::uint32_t key, std::uint32_t id);

    bool operator==(const RegionMap&) const = default;
};

// The approximate distance of the region search (integer octagonal estimate).
std::int32_t approx_distance(std::int32_t dx, std::int32_t dy);

// ---------------------------------------------------------------------------------------------
// Cell search and the path driver.

struct Cell {
    std::int32_t c = 0, r = 0;  // column, row in 8 px cells
    bool operator==(const Cell&) const = default;
};

struct Point {
    std::int32_t x = 0, y = 0;  // whole pixels
    bool operator==(const Point&) const = default;
};

// A fixed obstacle in pixels (a building's footprint, a resource field), right and bottom
// exclusive for the overlap test.
struct BlockBox {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const BlockBox&) const = default;
};

// A box is four 32-bit edges and no padding: equal boxes are equal bytes, so a list compares as
// one block of memory.
static_assert(sizeof(BlockBox) == 16 && std::has_unique_object_representations_v<BlockBox>);

inline bool same_boxes(std::span<const BlockBox> a, std::span<const BlockBox> b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size_bytes()) == 0);
}

struct PathRequest {
    std::int32_t start_x = 0, start_y = 0;  // whole pixels
    std::int32_t goal_x = 0, goal_y = 0;
    std::int32_t half_width = 0, half_height = 0;  // clearance box, pixels
    bool flyer = false;
};

struct Path {
    std::vector<Point> waypoints;  // travel order, the start point left out
    std::int32_t length = 0;  // pixels for a flyer, summed step costs (10 / 14) on the ground
    bool operator==(const Path&) const = default;
};

struct CellPath {
    std::vector<Cell> cells;  // start to goal, both included
    std::int32_t cost = 0;
    bool operator==(const CellPath&) const = default;
};

// Whether a unit of half size (hw, hh) centred on the cell overlaps no blocking box and covers
// only walkable cells of the grid.
bool cell_free(const map::Terrain& terrain, std::span<const BlockBox> boxes, std::int32_t col,
               std::int32_t row, std::int32_t hw, std::int32_t hh);

// A* over cells, 10 per straight and 14 per diagonal step; a diagonal step needs both cells
// beside it free. The start cell is not tested. Nothing when no path is found within the
// expansion limit.
std::optional<CellPath> astar_cells(const map::Terrain& terrain, std::span<const BlockBox> boxes,
                                    Cell start, Cell goal, std::int32_t hw, std::int32_t hh);

// The first free cell on the rings of radius 1 to max_radius around the cell: each ring row by
// row from the top, its top and bottom rows left to right, the rows between only at both ends.
std::optional<Cell> ring_search(const map::Terrain& terrain, std::span<const BlockBox> boxes,
                                Cell centre, std::int32_t max_radius, std::int32_t hw,
                                std::int32_t hh);

// A move request of one unit to waypoints. Without a region map the ground search runs on
// cells alone.
std::optional<Path> find_path_with_regions(const map::Terrain& terrain,
                                           std::span<const BlockBox> boxes,
                                           const PathRequest& request,
                                           const RegionMap* regions);

// Working arrays reused across searches: after the first searches on a map, a search allocates
// nothing. Results are the same as with fresh arrays.
class Scratch {
public:
    Scratch();
    ~Scratch();
    Scratch(Scratch&&) noexcept;
    Scratch& operator=(Scratch&&) noexcept;
    // Working memory is no part of the state that holds it: a copy starts empty, assigning keeps
    // the target's own arrays, and any two compare equal.
    Scratch(const Scratch&);
    Scratch& operator=(const Scratch&);
    bool operator==(const Scratch&) const { return true; }

    // Clearance answers are kept from one search to the next while `epoch`, the terrain, the
    // boxes and the clearance box stay the same; the caller promises that the terrain's cells do
    // not change within one epoch. Without a call each search works its clearance out afresh.
    void keep_clearance_for(std::uint64_t epoch);

    struct Impl;
    Impl& impl() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

std::optional<CellPath> astar_cells(const map::Terrain& terrain, std::span<const BlockBox> boxes,
                                    Cell start, Cell goal, std::int32_t hw, std::int32_t hh,
                                    Scratch& scratch);
// The cells whose clearance a ground plan may have read, as one inclusive box: while no box
// that blocks a cell of it appears or disappears (and the terrain stays), the same request
// gets the same plan. A cell search that gave up reads cells no such box bounds: `bounded`
// is then false.
struct PlanReads {
    std::int64_t col0 = 0, row0 = 0, col1 = -1, row1 = -1;  // empty while col0 > col1
    bool bounded = true;
    std::uint32_t searches = 0;  // cell searches run
    void add(std::int64_t c0, std::int64_t r0, std::int64_t c1, std::int64_t r1) {
        if (col0 > col1) {
            col0 = c0, row0 = r0, col1 = c1, row1 = r1;
            return;
        }
        col0 = std::min(col0, c0), row0 = std::min(row0, r0);
        col1 = std::max(col1, c1), row1 = std::max(row1, r1);
    }
};

// Writes into `out` (its waypoint list keeps its capacity); false when there is no path.
// A ground plan depends on the request only through the cells of start and goal, whether the
// two points differ and the clearance box, apart from a last waypoint that is the goal point
// itself: `goal_last`, when given, says whether it is, so the plan can serve another request
// with the same cells by putting that request's goal in its place.
bool find_path_with_regions(const map::Terrain& terrain, std::span<const BlockBox> boxes,
                            const PathRequest& request, const RegionMap* regions, Scratch& scratch,
                            Path& out, bool* goal_last = nullptr, PlanReads* reads = nullptr);


}  // namespace vornakel::path

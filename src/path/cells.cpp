// The cell search: clearance tests, A* over 8 px cells, the ring search for a free cell, and the
// path driver that joins them into waypoints.
#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstring>
#include <limits>

#include "path.hpp"
#include "path/scratch.hpp"

namespace vornakel::path {
namespace {

constexpr std::int64_t I32_MIN = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t I32_MAX = std::numeric_limits<std::int32_t>::max();
// Node ids and heap positions are 32-bit; larger grids are not searched.
constexpr std::uint64_t MAX_CELLS = 1u << 30;
// Up to these halves of a clearance box and sides of a grid, no test box of a grid cell
// saturates: its edges 8 * cell + 4 -/+ half stay far inside 32 bits.
constexpr std::int32_t MAX_HALF = 1 << 20;
constexpr std::uint32_t MAX_SIDE = 1u << 26;

std::int32_t sat(std::int64_t v) { return static_cast<std::int32_t>(std::clamp(v, I32_MIN, I32_MAX)); }

std::int32_t centre_of(std::int32_t cell) { return sat(std::int64_t{cell} * 8 + 4); }

// Floor division by 8, for negative pixels too.
std::int32_t cell_of(std::int32_t px) { return px >> 3; }

struct TestBox {
    std::int32_t left, top, right, bottom;
};

TestBox test_box(std::int32_t col, std::int32_t row, std::int32_t hw, std::int32_t hh) {
    const std::int32_t x = centre_of(col), y = centre_of(row);
    return TestBox{sat(std::int64_t{x} - hw), sat(std::int64_t{y} - hh), sat(std::int64_t{x} + hw),
                   sat(std::int64_t{y} + hh)};
}

bool hits(const BlockBox& b, const TestBox& t) {
    return b.left < t.right && t.left < b.right && b.top < t.bottom && t.top < b.bottom;
}

// Every terrain cell in columns c0 to c1 of rows r0 to r1 (a range not empty) is walkable;
// false when one lies outside the grid. A row of up to 8 cells is one read, the bytes past it
// set so that they count as walkable (the first cell is the read's low byte); longer rows go 8
// cells a read.
bool cells_walkable(const map::Terrain& t, std::int64_t c0, std::int64_t c1, std::int64_t r0, std::int64_t r1) {
    assert(c0 <= c1 && r0 <= r1);
    if (c0 < 0 || r0 < 0 || c1 >= std::int64_t{t.cell_width} || r1 >= std::int64_t{t.cell_height}) return false;
    const std::size_t w = t.cell_width;
    const std::size_t size = t.walkable.size();
    if (static_cast<std::uint64_t>(r1 + 1) * w > size) return false;
    const std::size_t span = static_cast<std::size_t>(c1 - c0 + 1);
    constexpr std::uint64_t ONES = 0x0101010101010101ull, HIGHS = 0x8080808080808080ull;
    const auto some_zero = [](std::uint64_t v) { return ((v - ONES) & ~v & HIGHS) != 0; };
    static_assert(std::endian::native == std::endian::little);
    const std::uint64_t pad = span < 8 ? ~std::uint64_t{0} << (8 * span) : 0;
    for (std::int64_t r = r0; r <= r1; ++r) {
        const std::size_t at = static_cast<std::size_t>(r) * w + static_cast<std::size_t>(c0);
        const std::uint8_t* p = t.walkable.data() + at;
        std::uint64_t v;
        if (span <= 8 && at + 8 <= size) {
            std::memcpy(&v, p, 8);
            if (some_zero(v | pad)) return false;
            continue;
        }
        const std::uint8_t* const end = p + span;
        for (; end - p >= 8; p += 8) {
            std::memcpy(&v, p, 8);
            if (some_zero(v)) return false;
        }
        for (; p < end; ++p)
            if (*p == 0) return false;
    }
    return true;
}

// Every grid cell under the test box is walkable (an empty cell range covers nothing).
bool covers_walkable(const map::Terrain& terrain, const TestBox& t) {
    const std::int64_t c0 = t.left >> 3, c1 = (std::int64_t{t.right} - 1) >> 3;
    const std::int64_t r0 = t.top >> 3, r1 = (std::int64_t{t.bottom} - 1) >> 3;
    if (c0 > c1 || r0 > r1) return true;
    return cells_walkable(terrain, c0, c1, r0, r1);
}

bool in_grid(const map::Terrain& t, std::int32_t c, std::int32_t r) {
    return c >= 0 && r >= 0 && static_cast<std::uint32_t>(c) < t.cell_width &&
           static_cast<std::uint32_t>(r) < t.cell_height;
}

// First index in [0, n) where a rising predicate holds, n when none.
template <class Pred>
std::int64_t first_true(std::int64_t n, Pred pred) {
    std::int64_t lo = 0, hi = n;
    while (lo < hi) {
        const std::int64_t mid = lo + (hi - lo) / 2;
        if (pred(mid)) hi = mid;
        else lo = mid + 1;
    }
    return lo;
}

// Cells in [0, n) whose test box overlaps [lo, hi) on one axis: the box's near edge rises with
// the cell, so each condition holds on one side of a split point.
std::pair<std::int64_t, std::int64_t> overlap_range(std::int64_t n, std::int32_t lo,
                                                    std::int32_t hi, std::int32_t half) {
    // Where no centre plus or minus the half can saturate, the split points in closed form:
    // lo < 8 * cell + 4 + half from the first cell past floor((lo - 4 - half) / 8), and
    // 8 * cell + 4 - half >= hi from ceil((hi - 4 + half) / 8).
    if (n <= std::int64_t{1} << 26 && half >= -(1 << 29) && half <= 1 << 29) {
        const std::int64_t near = std::clamp(((std::int64_t{lo} - 4 - half) >> 3) + 1, std::int64_t{0}, n);
        const std::int64_t far = std::clamp((std::int64_t{hi} - 4 + half + 7) >> 3, std::int64_t{0}, n);
        return {near, far - 1};
    }
    auto near_side = [&](std::int64_t cell) {  // box start < test end
        const std::int32_t x = centre_of(static_cast<std::int32_t>(cell));
        return lo < sat(std::int64_t{x} + half);
    };
    auto far_side_fails = [&](std::int64_t cell) {  // not (test start < box end)
        const std::int32_t x = centre_of(static_cast<std::int32_t>(cell));
        return !(sat(std::int64_t{x} - half) < hi);
    };
    return {first_true(n, near_side), first_true(n, far_side_fails) - 1};
}

// Sets or clears the bits first..last (inclusive) of a bitmap.
void fill_bits(std::uint64_t* bits, std::uint64_t first, std::uint64_t last, bool on) {
    const std::uint64_t w0 = first >> 6, w1 = last >> 6;
    const std::uint64_t head = ~std::uint64_t{0} << (first & 63);
    const std::uint64_t tail = ~std::uint64_t{0} >> (63 - (last & 63));
    auto apply = [&](std::uint64_t k, std::uint64_t mask) {
        if (on) bits[k] |= mask;
        else bits[k] &= ~mask;
    };
    if (w0 == w1) {
        apply(w0, head & tail);
        return;
    }
    apply(w0, head);
    for (std::uint64_t k = w0 + 1; k < w1; ++k) bits[k] = on ? ~std::uint64_t{0} : 0;
    apply(w1, tail);
}

// Sets (or clears) the bit of every cell of a width x height grid whose test box some box hits.
void paint_boxes(std::uint64_t* bits, std::span<const BlockBox> boxes, std::int32_t hw, std::int32_t hh,
                 std::uint32_t width, std::uint32_t height, bool on) {
    for (const BlockBox& b : boxes) {
        const auto [c0, c1] = overlap_range(width, b.left, b.right, hw);
        const auto [r0, r1] = overlap_range(height, b.top, b.bottom, hh);
        if (c0 > c1) continue;
        for (std::int64_t r = r0; r <= r1; ++r) {
            const std::uint64_t base = static_cast<std::uint64_t>(r) * width;
            fill_bits(bits, base + static_cast<std::uint64_t>(c0), base + static_cast<std::uint64_t>(c1), on);
        }
    }
}

template <class Free>
std::optional<Cell> ring_scan(Cell centre, std::int32_t max_radius, Free&& free) {
    for (std::int32_t k = 1; k <= max_radius; ++k) {
        const std::int64_t top = std::int64_t{centre.r} - k, bottom = std::int64_t{centre.r} + k;
        const std::int64_t left = std::int64_t{centre.c} - k, right = std::int64_t{centre.c} + k;
        for (std::int64_t r = top; r <= bottom; ++r) {
            const Cell a{sat(left), sat(r)};
            if (r == top || r == bottom) {
                for (std::int64_t c = left; c <= right; ++c)
                    if (const Cell cell{sat(c), sat(r)}; free(cell)) return cell;
            } else {
                if (free(a)) return a;
                if (const Cell b{sat(right), sat(r)}; free(b)) return b;
            }
        }
    }
    return std::nullopt;
}

std::int32_t octile(Cell a, Cell b) {
    const std::int64_t dc = std::abs(std::int64_t{a.c} - b.c), dr = std::abs(std::int64_t{a.r} - b.r);
    return sat(10 * std::max(dc, dr) + 4 * std::min(dc, dr));
}

Point centre_point(Cell c) { return Point{centre_of(c.c), centre_of(c.r)}; }

// Whether the cell search from `a` to `b` (two different cells of the grid) is known to end in
// waypoints that are the goal point alone: every cell of the box spanned by the two is free.
// Then the search finds a path of the straight-line cost (it pops only cells whose estimate is
// at most that cost, and those lie in the box, so it stays within its expansion limit), and the
// smoothing sees a clear line from the start to the cell before the goal, which lies in the box
// too, whichever of the equal paths the open list picked. A path of three cells is the
// exception: its middle cell becomes a waypoint of its own.
bool open_between(const FreeCells& free, Cell a, Cell b) {
    const std::int64_t dc = std::abs(std::int64_t{a.c} - b.c), dr = std::abs(std::int64_t{a.r} - b.r);
    if (std::max(dc, dr) == 2 || (dc + 1) * (dr + 1) > std::int64_t{CELL_EXPANSION_LIMIT}) return false;
    return free.rect_free(std::min(a.c, b.c), std::min(a.r, b.r), std::max(a.c, b.c), std::max(a.r, b.r));
}

// The same for a corridor of cell searches (at least 15 cells long, so at least four cells
// result): each leg spans a box of free cells, so each finds a path of its straight-line
// cost, and the box around the first and last cell, one cell wider, is free as well, which
// holds the line from the start to the cell before the goal, a neighbour of the goal.
bool corridor_open(const FreeCells& free, std::span<const Cell> corridor, const map::Terrain& terrain) {
    for (std::size_t i = 0; i + 1 < corridor.size(); ++i) {
        const Cell a = corridor[i], b = corridor[i + 1];
        const std::int64_t dc = std::abs(std::int64_t{a.c} - b.c), dr = std::abs(std::int64_t{a.r} - b.r);
        if ((dc + 1) * (dr + 1) > std::int64_t{CELL_EXPANSION_LIMIT} ||
            !free.rect_free(std::min(a.c, b.c), std::min(a.r, b.r), std::max(a.c, b.c), std::max(a.r, b.r)))
            return false;
    }
    const Cell a = corridor.front(), b = corridor.back();
    const std::int64_t last_col = std::int64_t{terrain.cell_width} - 1, last_row = std::int64_t{terrain.cell_height} - 1;
    const std::int64_t c0 = std::max<std::int64_t>(std::int64_t{std::min(a.c, b.c)} - 1, 0);
    const std::int64_t r0 = std::max<std::int64_t>(std::int64_t{std::min(a.r, b.r)} - 1, 0);
    const std::int64_t c1 = std::min<std::int64_t>(std::int64_t{std::max(a.c, b.c)} + 1, last_col);
    const std::int64_t r1 = std::min<std::int64_t>(std::int64_t{std::max(a.r, b.r)} + 1, last_row);
    return free.rect_free(sat(c0), sat(r0), sat(c1), sat(r1));
}

}  // namespace

bool cell_free(const map::Terrain& terrain, std::span<const BlockBox> boxes, std::int32_t col,
               std::int32_t row, std::int32_t hw, std::int32_t hh) {
    const TestBox t = test_box(col, row, hw, hh);
    for (const BlockBox& b : boxes)
        if (hits(b, t)) return false;
    return covers_walkable(terrain, t);
}

void FreeCells::begin(const map::Terrain& terrain, std::span<const BlockBox> boxes,
                      std::int32_t hw, std::int32_t hh, std::optional<std::uint64_t> epoch) {
    terrain_ = &terrain;
    boxes_ = boxes;
    hw_ = hw;
    hh_ = hh;
    width_ = terrain.cell_width;
    height_ = terrain.cell_height;
    // Then 8 * cell drops out of the floor divisions by 8 that give the covered cells.
    quick_ = hw >= 0 && hh >= 0 && hw <= MAX_HALF && hh <= MAX_HALF && width_ < MAX_SIDE && height_ < MAX_SIDE;
    col_from_ = quick_ ? (4 - hw) >> 3 : 0;
    col_to_ = quick_ ? (3 + hw) >> 3 : 0;
    row_from_ = quick_ ? (4 - hh) >> 3 : 0;
    row_to_ = quick_ ? (3 + hh) >> 3 : 0;
    const std::uint64_t count = std::uint64_t{width_} * height_;
    if (count > MAX_CELLS) {
        width_ = height_ = 0;  // every test goes the exact way
        return;
    }
    if (cells_.size() != count) {
        cells_.assign(count, CellState{});
        for (Clearance& k : kept_) {
            k.memo.assign(count, 0);
            k.gen = 0;
            k.painted = false;
            k.holds = false;
        }
        bits_boxes_.reset();
    }
    // Cells a box blocks go into a bitmap small enough to stay in cache; the lazy test looks
    // there first and at the terrain only for the others. The plans of one tick mostly see the
    // same boxes: their bitmaps are kept.
    if (!bits_boxes_ || bits_width_ != width_ || bits_height_ != height_ || !same_boxes(*bits_boxes_, boxes)) {
        if (!bits_boxes_) bits_boxes_.emplace();
        bits_boxes_->assign(boxes.begin(), boxes.end());
        bits_width_ = width_;
        bits_height_ = height_;
        for (Clearance& k : kept_) k.painted = false;
    }
    Clearance* use = nullptr;
    for (Clearance& k : kept_)
        if (k.painted && k.hw == hw && k.hh == hh) use = &k;
    const bool painted = use != nullptr;
    // Else a bitmap of older boxes for this box, which a repaint only has to correct.
    if (!use)
        for (Clearance& k : kept_)
            if (k.holds && k.hw == hw && k.hh == hh) use = &k;
    if (!use) {
        use = &kept_[0];
        for (Clearance& k : kept_)
            if (k.last_use < use->last_use) use = &k;
    }
    use->last_use = ++uses_;
    memo_ = use->memo.data();
    box_bits_ = use->box_bits.data();
    // The answers of the last search with this box still hold: same cells, boxes and
    // clearance, one epoch.
    if (painted && use->gen != 0 && epoch && use->epoch == epoch && use->terrain == &terrain &&
        use->walk == terrain.walkable.data() && use->walk_size == terrain.walkable.size()) {
        gen_ = use->gen;
        return;
    }
    use->epoch = epoch;
    use->terrain = &terrain;
    use->walk = terrain.walkable.data();
    use->walk_size = terrain.walkable.size();
    if (++use->gen >= 128) {
        std::fill(use->memo.begin(), use->memo.end(), std::uint8_t{0});
        use->gen = 1;
    }
    gen_ = use->gen;
    if (painted) return;
    // Same cell count and width: same grid shape, so the old boxes' cells are where they were.
    const std::size_t words = (count + 63) / 64;
    if (use->holds && use->hw == hw && use->hh == hh && use->drawn_width == width_ && use->box_bits.size() == words) {
        paint_boxes(use->box_bits.data(), use->drawn, hw, hh, width_, height_, false);
    } else {
        use->box_bits.assign(words, 0);
    }
    use->painted = true;
    use->hw = hw;
    use->hh = hh;
    box_bits_ = use->box_bits.data();
    paint_boxes(use->box_bits.data(), boxes, hw, hh, width_, height_, true);
    use->drawn.assign(boxes.begin(), boxes.end());
    use->drawn_width = width_;
    use->holds = true;
}

bool FreeCells::free_slow(std::int32_t col, std::int32_t row) {
    if (col < 0 || row < 0 || static_cast<std::uint32_t>(col) >= width_ ||
        static_cast<std::uint32_t>(row) >= height_)
        return cell_free(*terrain_, boxes_, col, row, hw_, hh_);
    const std::size_t i = static_cast<std::size_t>(row) * width_ + static_cast<std::size_t>(col);
    std::uint8_t& word = memo_[i];
    if ((word >> 1) != gen_) {
        const bool ok = ((box_bits_[i >> 6] >> (i & 63)) & 1) == 0 &&
                        (quick_ ? walkable_under(col, row) : covers_walkable(*terrain_, test_box(col, row, hw_, hh_)));
        word = static_cast<std::uint8_t>((gen_ << 1) | (ok ? 1u : 0u));
    }
    return (word & 1) != 0;
}

bool FreeCells::walkable_under(std::int32_t col, std::int32_t row) const {
    return cells_walkable(*terrain_, std::int64_t{col} + col_from_, std::int64_t{col} + col_to_,
                          std::int64_t{row} + row_from_, std::int64_t{row} + row_to_);
}

bool FreeCells::rect_free(std::int32_t col0, std::int32_t row0, std::int32_t col1,
                          std::int32_t row1) const {
    // Beyond these the test boxes could saturate and an empty box covers nothing at all.
    if (hw_ <= 0 || hh_ <= 0 || hw_ > MAX_HALF || hh_ > MAX_HALF || width_ >= MAX_SIDE ||
        height_ >= MAX_SIDE)
        return false;
    if (col0 < 0 || row0 < 0 || col0 > col1 || row0 > row1 ||
        static_cast<std::uint32_t>(col1) >= width_ || static_cast<std::uint32_t>(row1) >= height_)
        return false;
    // No box hits any of the cells.
    for (std::int32_t r = row0; r <= row1; ++r) {
        const std::uint64_t first = static_cast<std::uint64_t>(r) * width_ + static_cast<std::uint32_t>(col0);
        const std::uint64_t last = first + static_cast<std::uint32_t>(col1 - col0);
        const std::uint64_t w0 = first >> 6, w1 = last >> 6;
        const std::uint64_t head = ~std::uint64_t{0} << (first & 63);
        const std::uint64_t tail = ~std::uint64_t{0} >> (63 - (last & 63));
        if (w0 == w1) {
            if ((box_bits_[w0] & head & tail) != 0) return false;
            continue;
        }
        if ((box_bits_[w0] & head) != 0 || (box_bits_[w1] & tail) != 0) return false;
        for (std::uint64_t k = w0 + 1; k < w1; ++k)
            if (box_bits_[k] != 0) return false;
    }
    // Each cell's test box lies inside the box from the first cell's top left to the last one's
    // bottom right: all of that walkable is walkable under every one of them.
    const TestBox a = test_box(col0, row0, hw_, hh_), b = test_box(col1, row1, hw_, hh_);
    const std::int64_t c0 = a.left >> 3, c1 = (std::int64_t{b.right} - 1) >> 3;
    const std::int64_t r0 = a.top >> 3, r1 = (std::int64_t{b.bottom} - 1) >> 3;
    return cells_walkable(*terrain_, c0, c1, r0, r1);
}

Scratch::Scratch() : impl_(std::make_unique<Impl>()) {}
// The state assigned into may hold other terrain at the same address: its answers go.
Scratch& Scratch::operator=(const Scratch&) {
    impl_->free.forget();
    return *this;
}
void Scratch::keep_clearance_for(std::uint64_t epoch) { impl_->clearance_epoch = epoch; }
Scratch::Scratch(const Scratch&) : Scratch() {}
Scratch::~Scratch() = default;
Scratch::Scratch(Scratch&&) noexcept = default;
Scratch& Scratch::operator=(Scratch&&) noexcept = default;

std::optional<std::int32_t> astar_cells_into(const map::Terrain& terrain, Cell start, Cell goal,
                                             Scratch::Impl& s, std::vector<Cell>& out) {
    out.clear();
    if (start == goal) {
        out.push_back(start);
        return 0;
    }
    const std::uint64_t count = std::uint64_t{terrain.cell_width} * terrain.cell_height;
    // Moves never leave the grid, so a goal outside it is never reached; a start outside it
    // has no search state.
    if (count == 0 || count > MAX_CELLS || !in_grid(terrain, start.c, start.r) ||
        !in_grid(terrain, goal.c, goal.r))
        return std::nullopt;
    const std::uint32_t w = terrain.cell_width, h = terrain.cell_height;
    std::vector<CellState>& cells = s.free.cells();
    if (cells.size() != count) return std::nullopt;  // the memo was not prepared for this grid
    if (++s.node_gen >= CELL_STAMP_LIMIT) {
        std::fill(cells.begin(), cells.end(), CellState{});
        s.node_gen = 1;
    }
    const std::uint32_t gen = s.node_gen;
    CellState* const rec = cells.data();
    const std::uint32_t gen_bits = gen << HEAP_BITS;
    const CellState fresh{gen_bits | HEAP_NONE, G_UNKNOWN << 3};
    auto node = [&](std::uint32_t i) -> CellState& {
        CellState& n = rec[i];
        if ((n.tag >> HEAP_BITS) != gen) n = fresh;
        return n;
    };
    auto h_of = [&](std::int32_t c, std::int32_t r) { return octile(Cell{c, r}, goal); };

    // Heap indices of earlier searches are stale with their stamps: dropping the entries is all.
    IndexedHeap<CellSlots>& open = s.cell_open;
    open.clear_entries();
    open.slots().cells = rec;
    open.slots().gen_bits = gen_bits;
    const std::uint32_t start_id = static_cast<std::uint32_t>(start.r) * w + static_cast<std::uint32_t>(start.c);
    const std::uint32_t goal_id = static_cast<std::uint32_t>(goal.r) * w + static_cast<std::uint32_t>(goal.c);
    node(start_id).cost = 0;
    open.push_or_decrease(start_id, h_of(start.c, start.r));

    const std::uint64_t inv_w = ((std::uint64_t{1} << 40) + w - 1) / w;
    std::uint32_t expanded = 0;
    FreeCells& free = s.free;
    for (;;) {
        std::uint32_t cur = 0;
        if (!open.pop_min(cur)) return std::nullopt;
        // A node leaves the list closed, and only a lower cost lists it again: what pops is open.
        if (cur == goal_id) break;
        if (expanded == CELL_EXPANSION_LIMIT) return std::nullopt;
        ++expanded;
        // Row by multiplying with a rounded-up reciprocal, corrected to the exact quotient.
        std::uint64_t rq = (std::uint64_t{cur} * inv_w) >> 40;
        while (rq * w > cur) --rq;
        while ((rq + 1) * w <= cur) ++rq;
        const std::int32_t r = static_cast<std::int32_t>(rq);
        const std::int32_t c = static_cast<std::int32_t>(cur - rq * w);
        const std::int32_t g = static_cast<std::int32_t>(rec[cur].cost >> 3);
        // The next cells expanded are mostly this one's neighbours: ask early for the rows
        // their own neighbours lie in, whose lines a search into fresh ground has not touched.
        if (r >= 2) {
            __builtin_prefetch(rec + (cur - 2 * w));
            free.prefetch(cur - 2 * w);
        }
        if (static_cast<std::uint32_t>(r) + 2 < h) {
            __builtin_prefetch(rec + (cur + 2 * w));
            free.prefetch(cur + 2 * w);
        }
        // Clearance of the straight neighbours inside the grid; a move never leaves it, and a
        // diagonal's two side cells are straight neighbours.
        const bool left = c > 0 && free.free_in_grid(c - 1, r, cur - 1);
        const bool up = r > 0 && free.free_in_grid(c, r - 1, cur - w);
        const bool right = static_cast<std::uint32_t>(c) + 1 < w && free.free_in_grid(c + 1, r, cur + 1);
        const bool down = static_cast<std::uint32_t>(r) + 1 < h && free.free_in_grid(c, r + 1, cur + w);
        auto relax = [&](std::uint32_t nid, std::int32_t nc, std::int32_t nr, std::int32_t cost,
                         std::uint32_t move) {
            CellState& nn = node(nid);
            // Costs stay far below G_UNKNOWN (see CellState): no overflow, no saturation.
            const std::int32_t G = g + cost;
            if (static_cast<std::uint32_t>(G) >= nn.cost >> 3) return;
            nn.cost = static_cast<std::uint32_t>(G) << 3 | move;
            open.push_or_decrease(nid, sat(std::int64_t{G} + h_of(nc, nr)));
        };
        // The moves' order: left, up, right, down, then up-left, up-right, down-left, down-right.
        if (left) relax(cur - 1, c - 1, r, 10, 0);
        if (up) relax(cur - w, c, r - 1, 10, 1);
        if (right) relax(cur + 1, c + 1, r, 10, 2);
        if (down) relax(cur + w, c, r + 1, 10, 3);
        if (left && up && free.free_in_grid(c - 1, r - 1, cur - w - 1)) relax(cur - w - 1, c - 1, r - 1, 14, 4);
        if (right && up && free.free_in_grid(c + 1, r - 1, cur - w + 1)) relax(cur - w + 1, c + 1, r - 1, 14, 5);
        if (left && down && free.free_in_grid(c - 1, r + 1, cur + w - 1)) relax(cur + w - 1, c - 1, r + 1, 14, 6);
        if (right && down && free.free_in_grid(c + 1, r + 1, cur + w + 1)) relax(cur + w + 1, c + 1, r + 1, 14, 7);
    }
    struct Move {
        std::int32_t dc, dr;
    };
    static constexpr Move moves[8] = {{-1, 0}, {0, -1}, {1, 0},  {0, 1},
                                      {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    for (std::uint32_t at = goal_id;;) {
        const std::int32_t c = static_cast<std::int32_t>(at % w), r = static_cast<std::int32_t>(at / w);
        out.push_back(Cell{c, r});
        if (at == start_id) break;
        const Move& m = moves[cells[at].cost & 7];
        at = static_cast<std::uint32_t>(r - m.dr) * w + static_cast<std::uint32_t>(c - m.dc);
    }
    std::reverse(out.begin(), out.end());
    return static_cast<std::int32_t>(cells[goal_id].cost >> 3);
}

std::optional<CellPath> astar_cells(const map::Terrain& terrain, std::span<const BlockBox> boxes,
                                    Cell start, Cell goal, std::int32_t hw, std::int32_t hh,
                                    Scratch& scratch) {
    Scratch::Impl& s = scratch.impl();
    s.free.begin(terrain, boxes, hw, hh);
    CellPath path;
    const std::optional<std::int32_t> cost = astar_cells_into(terrain, start, goal, s, path.cells);
    if (!cost) return std::nullopt;
    path.cost = *cost;
    return path;
}

std::optional<CellPath> astar_cells(const map::Terrain& terrain, std::span<const BlockBox> boxes,
                                    Cell start, Cell goal, std::int32_t hw, std::int32_t hh) {
    Scratch scratch;
    return astar_cells(terrain, boxes, start, goal, hw, hh, scratch);
}

std::optional<Cell> ring_search(const map::Terrain& terrain, std::span<const BlockBox> boxes,
                                Cell centre, std::int32_t max_radius, std::int32_t hw,
                                std::int32_t hh) {
    return ring_scan(centre, max_radius,
                     [&](Cell c) { return cell_free(terrain, boxes, c.c, c.r, hw, hh); });
}

bool find_path_with_regions(const map::Terrain& terrain, std::span<const BlockBox> boxes,
                            const PathRequest& q, const RegionMap* regions, Scratch& scratch,
                            Path& out, bool* goal_last, PlanReads* reads) {
    out.waypoints.clear();
    out.length = 0;
    if (goal_last) *goal_last = false;
    const Point start_pt{q.start_x, q.start_y}, goal_pt{q.goal_x, q.goal_y};

    if (q.flyer) {
        if (goal_pt != start_pt) out.waypoints.push_back(goal_pt);
        // 64-bit differences, squares in 128 bits: order points may lie far off the map.
        const std::int64_t dx = std::int64_t{q.goal_x} - q.start_x;
        const std::int64_t dy = std::int64_t{q.goal_y} - q.start_y;
        const std::uint64_t ax = static_cast<std::uint64_t>(dx < 0 ? -dx : dx);
        const std::uint64_t ay = static_cast<std::uint64_t>(dy < 0 ? -dy : dy);
        const unsigned __int128 sum =
            static_cast<unsigned __int128>(ax) * ax + static_cast<unsigned __int128>(ay) * ay;
        const double len = std::sqrt(static_cast<double>(sum));
        out.length = len >= static_cast<double>(I32_MAX) ? static_cast<std::int32_t>(I32_MAX)
                                                         : static_cast<std::int32_t>(len);
        return true;
    }

    Scratch::Impl& s = scratch.impl();
    s.free.begin(terrain, boxes, q.half_width, q.half_height, s.clearance_epoch);
    auto free = [&](Cell c) {
        if (reads) reads->add(c.c, c.r, c.c, c.r);
        return s.free.free(c.c, c.r);
    };
    // A found search from a to b of cost C expands only cells e with octile(a, e) + octile(e, b)
    // <= C (the heuristic is consistent, so popped keys never fall), and reads their neighbours.
    auto note_search = [&](Cell a, Cell b, const std::optional<std::int32_t>& cost) {
        if (!reads) return;
        reads->searches += 1;
        if (!cost) {
            reads->bounded = false;
            return;
        }
        const auto axis = [&](std::int64_t p, std::int64_t q) {
            const std::int64_t lo = std::min(p, q), hi = std::max(p, q);
            const std::int64_t slack = std::max<std::int64_t>(*cost - 10 * (hi - lo), 0) / 20 + 1;
            return std::pair{lo - slack, hi + slack};
        };
        const auto [c0, c1] = axis(a.c, b.c);
        const auto [r0, r1] = axis(a.r, b.r);
        reads->add(c0, r0, c1, r1);
    };
    auto note_rect = [&](Cell a, Cell b, std::int64_t widen) {
        if (reads)
            reads->add(std::int64_t{std::min(a.c, b.c)} - widen, std::int64_t{std::min(a.r, b.r)} - widen,
                       std::int64_t{std::max(a.c, b.c)} + widen, std::int64_t{std::max(a.r, b.r)} + widen);
    };

    Cell sc{cell_of(q.start_x), cell_of(q.start_y)};
    if (!free(sc)) {
        const std::optional<Cell> moved = ring_scan(sc, 8, free);
        if (!moved) return false;
        sc = *moved;
    }
    Cell gc{cell_of(q.goal_x), cell_of(q.goal_y)};
    bool goal_moved = false;
    if (!free(gc)) {
        const std::optional<Cell> moved = ring_scan(gc, 12, free);
        if (!moved) return false;
        gc = *moved;
        goal_moved = true;
    }
    if (regions && !regions->region_path(sc.c, sc.r, gc.c, gc.r, scratch, s.region_ids))
        return false;
    if (sc == gc) {
        if (start_pt != goal_pt) out.waypoints.push_back(centre_point(gc));
        return true;
    }

    std::vector<Cell>& cells = s.cells;
    std::int64_t cost = 0;
    bool found = false;
    const std::size_t rcount = regions ? s.region_ids.size() : 0;
    if (regions && rcount >= 3 && rcount <= 8 && octile(sc, gc) > 200) {
        std::vector<Cell>& corridor = s.corridor;
        corridor.clear();
        corridor.push_back(sc);
        for (std::size_t i = 1; i + 1 < rcount; ++i) {
            const Region& reg = regions->regions[s.region_ids[i]];
            Cell c{sat(std::int64_t{reg.centre_x()} * 4 + 2), sat(std::int64_t{reg.centre_y()} * 4 + 2)};
            if (!free(c))
                if (const std::optional<Cell> near = ring_scan(c, 6, free)) c = *near;
            if (c != corridor.back()) corridor.push_back(c);
        }
        if (gc != corridor.back()) corridor.push_back(gc);
        if (!goal_moved) {
            for (std::size_t i = 0; i + 1 < corridor.size(); ++i) note_rect(corridor[i], corridor[i + 1], 0);
            note_rect(corridor.front(), corridor.back(), 1);
        }
        if (!goal_moved && corridor_open(s.free, corridor, terrain)) {
            std::int64_t total = 0;
            for (std::size_t i = 0; i + 1 < corridor.size(); ++i) total += octile(corridor[i], corridor[i + 1]);
            out.waypoints.push_back(goal_pt);
            if (goal_last) *goal_last = true;
            out.length = sat(total);
            return true;
        }
        cells.clear();
        found = true;
        for (std::size_t i = 0; i + 1 < corridor.size(); ++i) {
            const std::optional<std::int32_t> part =
                astar_cells_into(terrain, corridor[i], corridor[i + 1], s, s.segment);
            note_search(corridor[i], corridor[i + 1], part);
            if (!part) {
                found = false;
                break;
            }
            cells.insert(cells.end(), s.segment.begin() + (cells.empty() ? 0 : 1), s.segment.end());
            cost += *part;
        }
    }
    if (!found) {
        if (!goal_moved) note_rect(sc, gc, 0);
        if (!goal_moved && open_between(s.free, sc, gc)) {
            out.waypoints.push_back(goal_pt);
            if (goal_last) *goal_last = true;
            out.length = octile(sc, gc);
            return true;
        }
        const std::optional<std::int32_t> direct = astar_cells_into(terrain, sc, gc, s, cells);
        note_search(sc, gc, direct);
        if (!direct) return false;
        cost = *direct;
    }

    const std::size_t n = cells.size();
    if (n == 2 || n == 3) {
        for (std::size_t i = 1; i < n; ++i) out.waypoints.push_back(centre_point(cells[i]));
    } else if (n >= 4) {
        // The cells at a + t * d / m (rounded toward zero) for t = 0 to m, the longer difference m:
        // the quotients are stepped, with no division. Both coordinates move one way only, so the
        // cells read span the box from `a` to the last one read, which goes to the reads at once.
        auto clear = [&](Cell a, Cell b) {
            const std::int64_t dc = std::int64_t{b.c} - a.c, dr = std::int64_t{b.r} - a.r;
            const std::int64_t ac = std::abs(dc), ar = std::abs(dr), m = std::max(ac, ar);
            const std::int32_t step_c = dc < 0 ? -1 : 1, step_r = dr < 0 ? -1 : 1;
            std::int64_t rest_c = 0, rest_r = 0;
            Cell at = a;
            bool open = true;
            for (std::int64_t t = 0;; ++t) {
                if (!s.free.free(at.c, at.r)) {
                    open = false;
                    break;
                }
                if (t == m) break;
                // At most one step a turn on either axis: neither difference exceeds m.
                rest_c += ac;
                if (rest_c >= m) {
                    rest_c -= m;
                    at.c += step_c;
                }
                rest_r += ar;
                if (rest_r >= m) {
                    rest_r -= m;
                    at.r += step_r;
                }
            }
            if (reads)
                reads->add(std::min(a.c, at.c), std::min(a.r, at.r), std::max(a.c, at.c), std::max(a.r, at.r));
            return open;
        };
        std::size_t a = 0;
        while (a < n - 2) {
            std::size_t j = a + 1;
            for (std::size_t cand = n - 2; cand >= a + 2; --cand) {
                if (clear(cells[a], cells[cand])) {
                    j = cand;
                    break;
                }
            }
            out.waypoints.push_back(centre_point(cells[j]));
            a = j;
        }
    }
    if (out.waypoints.empty() || !goal_moved) {
        if (out.waypoints.empty()) out.waypoints.push_back(goal_pt);
        out.waypoints.back() = goal_pt;
        if (goal_last) *goal_last = true;
    }
    out.length = sat(std::max<std::int64_t>(cost, 0));
    return true;
}

std::optional<Path> find_path_with_regions(const map::Terrain& terrain,
                                           std::span<const BlockBox> boxes,
                                           const PathRequest& request,
                                           const RegionMap* regions) {
    Scratch scratch;
    Path path;
    if (!find_path_with_regions(terrain, boxes, request, regions, scratch, path))
        return std::nullopt;
    return path;
}

}  // namespace vornakel::path

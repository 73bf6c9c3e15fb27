// The region map: walkable tiles split into regions of one terrain key, grown as rectangles,
// widened by absorb sweeps, small regions merged into their neighbours, then renumbered.
#include <algorithm>
#include <limits>

#include "core/saturating.hpp"
#include "path.hpp"
#include "path/scratch.hpp"

namespace vornakel::path {
namespace {

// A waiting tile's label is this bit combined with its terrain flags, so one number both marks the
// tile as waiting and serves as the key that rectangles and sweeps compare. Region ids are written
// into the same labels, so they have to stay below this value.
constexpr std::uint32_t UNASSIGNED = 0x40000000u;

// NO_REGION is ruled out by name, so a tile without a region is not taken for a waiting one
// however its value compares with the bit.
bool unassigned(std::uint32_t label) { return label != NO_REGION && label >= UNASSIGNED; }

// Cells past the grid, or past the end of a short walkable table, count as blocked. The row
// product is taken in 64 bits.
bool walkable_cell(const map::Terrain& t, std::uint64_t col, std::uint64_t row) {
    if (col >= t.cell_width || row >= t.cell_height) return false;
    const std::uint64_t i = row * t.cell_width + col;
    return i < t.walkable.size() && t.walkable[i] != 0;
}

// Next position at or after i whose label is still unassigned (n when none). Labels only ever
// leave the unassigned state during seeding, so a skipped run stays skipped.
class UnassignedSkip {
public:
    // Keeps a reference, so the label vector must outlive this object and keep its size. An entry
    // equal to its own index means nothing is known yet.
    UnassignedSkip(const std::vector<std::uint32_t>& labels)
        : labels_(labels), next_(labels.size()) {
        for (std::size_t i = 0; i < next_.size(); ++i) next_[i] = i;
    }
    // next_[j] promises that no label from j up to next_[j] is waiting, so the search can jump
    // there. With labels 0 to 4 taken and 5 waiting, find(0) steps to 5 and stores 5 in entries 0
    // to 4; a later find(2) gets there in one jump. If 5 has been taken by then, the walk simply
    // goes on from it.
    std::size_t find(std::size_t i) {
        const std::size_t n = labels_.size();
        std::size_t j = i;
        while (j < n && !unassigned(labels_[j])) j = std::max(j + 1, next_[j]);
        for (std::size_t k = i; k < j && k < n;) {
            // The old link is read before it is overwritten, otherwise the walk along the run
            // would lose its way.
            const std::size_t step = std::max(k + 1, next_[k]);
            next_[k] = j;
            k = step;
        }
        return j;
    }

private:
    const std::vector<std::uint32_t>& labels_;
    std::vector<std::size_t> next_;
};

struct Rect {
    std::int32_t x = 0, y = 0, w = 0, h = 0;
    std::uint32_t key = 0;
    std::int64_t area() const { return std::int64_t{w} * h; }
};

// Grows a rectangle of tiles labelled k from the seed, at most 8 wide and 7 high, then clamps
// it to at most 3:1.
Rect grow_rect(const std::vector<std::uint32_t>& labels, std::int32_t width, std::int32_t height,
               std::int32_t x, std::int32_t y, std::uint32_t k) {
    // Does no bounds check: the loop below reads column X and row Y only while both are under
    // their limits, which never exceed the map's.
    auto at = [&](std::int32_t tx, std::int32_t ty) {
        return labels[static_cast<std::size_t>(ty) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(tx)];
    };
    std::int32_t X = x + 1, Y = y + 1;
    // X and Y are exclusive edges, and so are these limits. A seed in the last column or last row
    // starts at its limit, skips the loop and stays a single tile.
    const std::int32_t XL = std::min(x + 8, width), YL = std::min(y + 7, height);
    bool right = true, down = true, corner = true;
    if (X < XL && Y < YL) {
        // Everything inside the current edges is labelled k. A direction that fails once stays
        // closed. While both are open and the corner tile matches, the rectangle grows diagonally;
        // if the corner differs, growing down is preferred. Reaching either limit ends the growth,
        // so on open ground the result is 7 by 7, not 8 by 7.
        for (;;) {
            if (right)
                for (std::int32_t ty = y; ty < Y && right; ++ty) right = at(X, ty) == k;
            if (down)
                for (std::int32_t tx = x; tx < X && down; ++tx) down = at(tx, Y) == k;
            if (!right && !down) break;
            corner = corner && at(X, Y) == k;
            if (corner) {
                if (right) ++X;
                if (down) ++Y;
            } else if (down) {
                ++Y;
            } else {
                ++X;
            }
            if (X >= XL || Y >= YL) break;
        }
    }
    std::int32_t w = X - x, h = Y - y;
    // A strip of 8 by 1 is cut to 3 by 1, and one of 1 by 7 to 1 by 3. The tiles cut off keep
    // their waiting label and can seed or join another region.
    if (h < w && 3 * h < w) w = 3 * h;
    if (w <= h && 3 * w < h) h = 3 * w;
    return Rect{x, y, w, h, k};
}

// The corners are inclusive. A box lying wholly outside the map comes out with its end before its
// start, so loops over it do nothing.
TileBox clamp_box(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                  std::int32_t width, std::int32_t height) {
    return TileBox{std::max(x0, 0), std::max(y0, 0), std::min(x1, width - 1),
                   std::min(y1, height - 1)};
}

struct MergeSets {
    std::vector<std::uint32_t> into;  // NO_REGION: not merged in this pass
    // Follows the merges to the surviving region, then points each region passed straight at it:
    // with 3 into 5 and 5 into 9, find(3) returns 9 and leaves both 3 and 5 pointing at 9. It ends
    // only because the links hold no cycle, which the merge loop ensures by joining one survivor
    // to a different one.
    std::uint32_t find(std::uint32_t x) {
        std::uint32_t root = x;
        while (into[root] != NO_REGION) root = into[root];
        while (into[x] != NO_REGION) {
            const std::uint32_t next = into[x];
            into[x] = root;
            x = next;
        }
        return root;
    }
};

void extend_box(Region& to, const Region& from) {
    to.min_x = std::min(to.min_x, from.min_x);
    to.min_y = std::min(to.min_y, from.min_y);
    to.max_x = std::max(to.max_x, from.max_x);
    to.max_y = std::max(to.max_y, from.max_y);
}

}  // namespace

// Gives tiles labelled `key` inside the box to region `id` when one of their four side neighbours
// already belongs to it. Neighbours are read outside the box too, but only tiles inside are
// changed.
void RegionMap::absorb_sweep(std::span<std::uint32_t> labels, std::int32_t width,
                             std::int32_t height, TileBox box, std::uint32_t key,
                             std::uint32_t id) {
    if (width <= 0 || height <= 0 ||
        labels.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        return;
    const TileBox b = clamp_box(box.x0, box.y0, box.x1, box.y1, width, height);
    const std::size_t w = static_cast<std::size_t>(width);
    // Labels change in place, so within a pass the region spreads any distance right and down but
    // a single step left or up. With the region at column 5 of a lone row and key tiles at 2 to 4
    // and 6 to 8, the first pass takes 4, 6, 7 and 8, the second takes 3, and 2 is left over.
    for (int pass = 0; pass < 2; ++pass) {
        for (std::int32_t y = b.y0; y <= b.y1; ++y) {
            std::uint32_t* row = labels.data() + static_cast<std::size_t>(y) * w;
            for (std::int32_t x = b.x0; x <= b.x1; ++x) {
                if (row[x] != key) continue;
                if ((x > 0 && row[x - 1] == id) || (x + 1 < width && row[x + 1] == id) ||
                    (y > 0 && row[static_cast<std::ptrdiff_t>(x) - static_cast<std::ptrdiff_t>(w)] == id) ||
                    (y + 1 < height && row[x + w] == id))
                    row[x] = id;
            }
        }
    }
}

namespace {

using Pair = std::pair<std::uint32_t, std::uint32_t>;

// Links two regions both ways unless they already are; `linked` gets each new pair, so it lists
// the pairs in the order they were first met.
class Linker {
public:
    Linker(std::vector<Region>& regions, std::vector<Pair>* linked)
        : regions_(regions), linked_(linked) {}
    // Expects both lists to have been built by this function from empty. That keeps them symmetric
    // and free of duplicates, which the one-sided lookup below depends on.
    void link(std::uint32_t a, std::uint32_t b) {
        if (a == last_a_ && b == last_b_) return;  // runs along one border repeat the same pair
        last_a_ = a;
        last_b_ = b;
        // Links are made both ways at once, so the shorter list answers for both.
        auto& la = regions_[a].neighbours;
        auto& lb = regions_[b].neighbours;
        const bool present = la.size() <= lb.size()
                                 ? std::find(la.begin(), la.end(), b) != la.end()
                                 : std::find(lb.begin(), lb.end(), a) != lb.end();
        if (present) return;
        la.push_back(b);
        lb.push_back(a);
        if (linked_) linked_->push_back({a, b});
    }

private:
    std::vector<Region>& regions_;
    std::vector<Pair>* linked_;
    std::uint32_t last_a_ = NO_REGION, last_b_ = NO_REGION;
};

// Neighbour lists are cleared before the size check, so a map whose labels don't cover its area
// ends up with no links rather than stale ones. `linked` may be null when the pair order isn't
// needed.
void rebuild_adjacency_with(RegionMap& m, std::vector<Pair>* linked) {
    for (Region& r : m.regions) r.neighbours.clear();
    if (linked) linked->clear();
    const std::uint32_t count = static_cast<std::uint32_t>(m.regions.size());
    if (m.width <= 0 || m.height <= 0 ||
        m.labels.size() < static_cast<std::size_t>(m.width) * static_cast<std::size_t>(m.height))
        return;
    Linker linker(m.regions, linked);
    const std::int32_t width = m.width, height = m.height;
    const std::size_t w = static_cast<std::size_t>(width);
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint32_t* row = m.labels.data() + static_cast<std::size_t>(y) * w;
        const std::uint32_t* below = y + 1 < height ? row + w : nullptr;
        for (std::int32_t x = 0; x < width; ++x) {
            const std::uint32_t l = row[x];
            // Labels that are no region index, such as NO_REGION, link to nothing.
            if (l >= count) continue;
            auto try_link = [&](std::uint32_t l2) {
                if (l2 < count && l2 != l) linker.link(l, l2);
            };
            // Looking right, down and along both lower diagonals meets each pair of touching tiles
            // once: the other four directions are covered from the other tile. Regions that touch
            // only at a corner therefore count as neighbours.
            if (x + 1 < width) try_link(row[x + 1]);
            if (below) {
                try_link(below[x]);
                if (x + 1 < width) try_link(below[x + 1]);
                if (x > 0) try_link(below[x - 1]);
            }
        }
    }
}

// The adjacency after relabelling through `mapping`, without scanning the tiles: a merged pair
// is first met where the first of the pairs it came from was met, so walking the old pairs in
// the order they were met links in the order a full rescan would.
void relink(std::vector<Region>& regions, const std::vector<std::uint32_t>& mapping,
            std::vector<Pair>& pairs, std::vector<Pair>& scratch) {
    for (Region& r : regions) r.neighbours.clear();
    scratch.clear();
    Linker linker(regions, &scratch);
    for (const auto& [a, b] : pairs) {
        // Pairs that fell into one region are dropped. Since `mapping` yields only survivors,
        // merged regions keep empty lists and no list names them.
        const std::uint32_t A = mapping[a], B = mapping[b];
        if (A != B) linker.link(A, B);
    }
    // The next pass starts from the shortened pair list, and the old buffer is kept for reuse.
    pairs.swap(scratch);
}

}  // namespace

void RegionMap::rebuild_adjacency() { rebuild_adjacency_with(*this, nullptr); }

RegionMap RegionMap::from_terrain(const map::Terrain& terrain) {
    RegionMap m;
    // Tile coordinates are signed 32-bit from here on; a map with no area or with sides beyond
    // that gives back the map as constructed.
    constexpr std::uint32_t i32_max = std::numeric_limits<std::int32_t>::max();
    if (terrain.width == 0 || terrain.height == 0 || terrain.width > i32_max ||
        terrain.height > i32_max)
        return m;
    const std::int32_t W = static_cast<std::int32_t>(terrain.width);
    const std::int32_t H = static_cast<std::int32_t>(terrain.height);
    m.width = W;
    m.height = H;
    const std::size_t n = static_cast<std::size_t>(W) * static_cast<std::size_t>(H);
    std::vector<std::uint32_t>& labels = m.labels;
    labels.assign(n, NO_REGION);

    // 1. Labels: a tile with any walkable cell is waiting for a region of its key.
    for (std::int32_t y = 0; y < H; ++y) {
        for (std::int32_t x = 0; x < W; ++x) {
            bool any = false;
            // A tile is 4 by 4 cells, and one walkable cell is enough. The cell coordinates are
            // 64-bit because four times a large tile coordinate would not fit in 32.
            for (std::uint64_t cy = 4 * std::uint64_t(y); cy < 4 * std::uint64_t(y) + 4 && !any; ++cy)
                for (std::uint64_t cx = 4 * std::uint64_t(x); cx < 4 * std::uint64_t(x) + 4 && !any; ++cx)
                    any = walkable_cell(terrain, cx, cy);
            if (any)
                labels[static_cast<std::size_t>(y) * static_cast<std::size_t>(W) + static_cast<std::size_t>(x)] =
                    UNASSIGNED | terrain.tile_height_flags(x, y);
        }
    }

    // 2. Rectangle seeding.
    std::int64_t target = 56;
    // `s` is where a scan begins, and `o` below is the distance from it, wrapping past the last
    // tile to the first.
    std::size_t s = 0;
    bool expanded = false;
    std::uint32_t r = 0;
    std::vector<TileBox> boxes;
    std::vector<std::uint32_t> keys;
    UnassignedSkip skip(labels);
    // Each round scans once round the map at most, keeps the largest rectangle it tried and makes
    // it region r. The seed tile at least leaves the waiting state, so the rounds come to an end
    // when none is left.
    for (;;) {
        std::optional<Rect> best;
        int attempts = 0;
        std::size_t o = 0;
        while (o < n) {
            std::size_t found;
            // Positions are turned back into distances from s. With n = 100, s = 90 and o = 5 the
            // search starts at 95; if nothing waits up to the end, it restarts at 0, and a hit at
            // 12 becomes 100 - 90 + 12 = 22. A hit at s or beyond after wrapping means the circle
            // is complete, reported as n.
            if (s + o < n) {
                const std::size_t j = skip.find(s + o);
                if (j < n) {
                    found = j - s;
                } else {
                    const std::size_t j2 = skip.find(0);
                    found = j2 < s ? n - s + j2 : n;
                }
            } else {
                const std::size_t j = skip.find(s + o - n);
                found = j < s ? n - s + j : n;
            }
            if (found >= n) break;
            o = found;
            const std::size_t p = (s + o) % n;
            const std::int32_t x = static_cast<std::int32_t>(p % static_cast<std::size_t>(W));
            const std::int32_t y = static_cast<std::int32_t>(p / static_cast<std::size_t>(W));
            const Rect rect = grow_rect(labels, W, H, x, y, labels[p]);
            ++attempts;
            // Strictly larger, so the first of equal rectangles wins. A round stops early once a
            // rectangle reaches the target, or after 26 tries.
            if (!best || rect.area() > best->area()) {
                best = rect;
                if (rect.area() >= target || attempts > 25) break;
            } else if (best->area() >= target || attempts > 25) {
                break;
            }
            // Resumes past the rectangle on this row. Its lower rows are still waiting and may be
            // tried as seeds later in the round.
            o += static_cast<std::size_t>(std::max(rect.w, 1));
        }
        if (!best) break;

        const Rect& b = *best;
        for (std::int32_t ty = b.y; ty < b.y + b.h; ++ty)
            for (std::int32_t tx = b.x; tx < b.x + b.w; ++tx)
                labels[static_cast<std::size_t>(ty) * static_cast<std::size_t>(W) + static_cast<std::size_t>(tx)] = r;
        // One tile wider than the rectangle on each side, so the sweep can take a rim of matching
        // tiles. The box is kept with its key for the widening below.
        const TileBox box = clamp_box(b.x - 1, b.y - 1, b.x + b.w, b.y + b.h, W, H);
        absorb_sweep(labels, W, H, box, b.key, r);
        boxes.push_back(box);
        keys.push_back(b.key);
        ++r;
        // The next scan starts just right of this rectangle's top row, or in the last column if
        // the rectangle reaches the map's edge.
        s = static_cast<std::size_t>(b.y) * static_cast<std::size_t>(W) +
            static_cast<std::size_t>(std::min(b.x + b.w, W - 1));
        // The next round settles for a rectangle as large as this one, so the target follows the
        // sizes still to be found.
        target = b.area();
        // The first time rectangles get this small, each region made so far, including the newest,
        // gets one wider sweep before leftovers become regions of their own. It happens once.
        // Regions go in id order, so a tile several could take goes to the lowest id that reaches
        // it.
        if (b.area() <= 6 && !expanded) {
            for (std::uint32_t i = 0; i < r; ++i) {
                const TileBox& old = boxes[i];
                boxes[i] = clamp_box(old.x0 - 1, old.y0 - 1, old.x1 + 1, old.y1 + 1, W, H);
                absorb_sweep(labels, W, H, boxes[i], keys[i], i);
            }
            expanded = true;
        }
    }

    // 3. Tiles no rectangle reached belong to no region.
    for (std::uint32_t& l : labels)
        if (unassigned(l)) l = NO_REGION;

    // 4. Regions with counts and bounding boxes.
    m.regions.resize(r);
    for (std::uint32_t i = 0; i < r; ++i) m.regions[i].id = i;
    for (std::int32_t y = 0; y < H; ++y) {
        for (std::int32_t x = 0; x < W; ++x) {
            const std::uint32_t l = labels[static_cast<std::size_t>(y) * static_cast<std::size_t>(W) + static_cast<std::size_t>(x)];
            if (l >= r) continue;
            Region& g = m.regions[l];
            // The first tile sets the box; widening the initial values instead could pull in a
            // corner that holds no tile.
            if (g.tile_count == 0) {
                g.min_x = g.max_x = x;
                g.min_y = g.max_y = y;
            } else {
                g.min_x = std::min(g.min_x, x);
                g.max_x = std::max(g.max_x, x);
                g.min_y = std::min(g.min_y, y);
                g.max_y = std::max(g.max_y, y);
            }
            ++g.tile_count;
        }
    }
    std::vector<Pair> pairs, pairs_scratch;
    // The pair order recorded here is what lets relink reproduce the neighbour order of a full
    // scan after each merge.
    rebuild_adjacency_with(m, &pairs);

    // 5. Small regions go into their smallest neighbour.
    std::uint32_t threshold = 6;
    MergeSets sets;
    std::vector<std::uint32_t> mapping(r);
    // Each pass merges regions under the threshold, then relabels. The first pass runs whatever
    // the region count; more follow only while 2500 or more regions are live.
    for (;;) {
        sets.into.assign(r, NO_REGION);
        bool merged = false;
        for (std::uint32_t i = 0; i < r; ++i) {
            Region& reg = m.regions[i];
            // Passes over regions already merged away and those large enough. Counts are updated
            // at once, so a region that grew earlier in this pass is judged by its new size.
            if (sets.into[i] != NO_REGION || reg.tile_count == 0 || reg.tile_count >= threshold)
                continue;
            std::uint32_t chosen = NO_REGION;
            for (std::uint32_t nb : reg.neighbours) {
                // A neighbour may itself have been merged in this pass, so its survivor is
                // compared instead; if that is region i, joining it would close a loop. Equal
                // sizes keep the neighbour listed first.
                const std::uint32_t mapped = sets.find(nb);
                if (mapped == i) continue;
                if (chosen == NO_REGION || m.regions[mapped].tile_count < m.regions[chosen].tile_count)
                    chosen = mapped;
            }
            // A region with no neighbours stays, however small it is.
            if (chosen == NO_REGION) continue;
            Region& to = m.regions[chosen];
            to.tile_count += reg.tile_count;
            extend_box(to, reg);
            // A zero count marks the region as gone for later passes and for the compaction. With
            // 3 tiles and neighbours of 20 and 12, it joins the second, which then holds 15.
            reg.tile_count = 0;
            sets.into[i] = chosen;
            merged = true;
        }
        if (merged) {
            // Tiles and links are moved only after the whole pass, when the chains are final.
            // Until then labels and neighbour lists still name merged regions, hence the lookups
            // through find.
            for (std::uint32_t i = 0; i < r; ++i) mapping[i] = sets.find(i);
            for (std::uint32_t& l : labels)
                if (l < r) l = mapping[l];
            relink(m.regions, mapping, pairs, pairs_scratch);
        }
        std::uint32_t live = 0;
        for (const Region& reg : m.regions) live += reg.tile_count > 0;
        if (live < 2500 || threshold > 63) break;
        // The threshold rises only after a pass that merged nothing, so each size is used until it
        // has no more effect. It goes 6, 8 and so on to 64, where one last pass runs.
        if (!merged) threshold += 2;
    }

    // 6. Compaction: live regions keep their order.
    std::vector<std::uint32_t> renumber(r, NO_REGION);
    std::uint32_t next = 0;
    // Live regions 0, 2 and 5 become 0, 1 and 2, so a region's id is again its index in the
    // vector.
    for (std::uint32_t i = 0; i < r; ++i)
        if (m.regions[i].tile_count > 0) renumber[i] = next++;
    std::vector<Region> compact;
    compact.reserve(next);
    for (std::uint32_t i = 0; i < r; ++i) {
        if (renumber[i] == NO_REGION) continue;
        Region reg = std::move(m.regions[i]);
        reg.id = renumber[i];
        // Relinking left only live regions in these lists, so each has a new number, and the lists
        // keep their order.
        for (std::uint32_t& nb : reg.neighbours) nb = renumber[nb];
        compact.push_back(std::move(reg));
    }
    m.regions = std::move(compact);
    for (std::uint32_t& l : labels)
        if (l < r) l = renumber[l];
    return m;
}

std::uint32_t RegionMap::region_at_cell(std::int32_t cell_col, std::int32_t cell_row) const {
    // Floor division: cells left of or above the map stay outside it.
    const std::int32_t tx = cell_col >> 2, ty = cell_row >> 2;
    if (tx < 0 || ty < 0 || tx >= width || ty >= height) return NO_REGION;
    const std::size_t i = static_cast<std::size_t>(ty) * static_cast<std::size_t>(width) +
                          static_cast<std::size_t>(tx);
    if (i >= labels.size()) return NO_REGION;
    const std::uint32_t l = labels[i];
    return l < regions.size() ? l : NO_REGION;
}

namespace {

// approx_distance of two magnitudes, the larger first.
std::int32_t approx_of(std::int32_t M, std::int32_t mn) {
    // When the smaller side is at most a quarter of the larger, the larger alone is the result:
    // 100 and 20 give 100. Otherwise 40 and 30 give J = 45 and 40 - 2 + 11 = 49, where the true
    // length is 50. The inputs must not be negative.
    if ((M >> 2) >= mn) return M;
    const std::int32_t J = mn + (mn >> 1);
    return M - ((M >> 4) + (M >> 6)) + (J >> 2) + (J >> 7);
}

}  // namespace

std::int32_t approx_distance(std::int32_t dx, std::int32_t dy) {
    // Negated in 64 bits, because the lowest 32-bit value has no positive 32-bit counterpart; its
    // magnitude is then cut to the largest one.
    const std::int64_t a64 = dx < 0 ? -std::int64_t{dx} : dx;
    const std::int64_t b64 = dy < 0 ? -std::int64_t{dy} : dy;
    constexpr std::int64_t lim = std::numeric_limits<std::int32_t>::max();
    const std::int32_t a = static_cast<std::int32_t>(std::min(a64, lim));
    const std::int32_t b = static_cast<std::int32_t>(std::min(b64, lim));
    return approx_of(std::max(a, b), std::min(a, b));
}

namespace {

struct Centre {
    std::int64_t x = 0, y = 0;  // tiles
};

Centre centre_of(const Region& r) { return {r.centre_x(), r.centre_y()}; }

// approx_distance of the centres' differences in cells, each clamped to 32 bits. Differences
// of real maps' centres lie far inside that: they need neither clamp nor the magnitudes' bound.
std::int32_t region_distance(Centre a, Centre b) {
    // Centres are in tiles, so the factor 4 turns the difference into cells: 10 tiles apart along
    // one axis gives 40.
    const std::int64_t dx = (a.x - b.x) * 4, dy = (a.y - b.y) * 4;
    constexpr std::int64_t NEAR = std::int64_t{1} << 29;
    if (dx > -NEAR && dx < NEAR && dy > -NEAR && dy < NEAR) {
        const auto ax = static_cast<std::int32_t>(dx < 0 ? -dx : dx);
        const auto ay = static_cast<std::int32_t>(dy < 0 ? -dy : dy);
        return approx_of(std::max(ax, ay), std::min(ax, ay));
    }
    constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
    return approx_distance(static_cast<std::int32_t>(std::clamp(dx, lo, hi)),
                           static_cast<std::int32_t>(std::clamp(dy, lo, hi)));
}

}  // namespace

// A best-first search over regions, with centre distances as both step cost and estimate to the
// goal. On success `out` runs from start to goal with both included; on failure it is left empty.
bool RegionMap::region_path(std::int32_t start_col, std::int32_t start_row,
                            std::int32_t goal_col, std::int32_t goal_row, Scratch& scratch,
                            std::vector<std::uint32_t>& out) const {
    out.clear();
    const std::uint32_t start = region_at_cell(start_col, start_row);
    const std::uint32_t goal = region_at_cell(goal_col, goal_row);
    if (start == NO_REGION || goal == NO_REGION) return false;
    if (start == goal) {
        out.push_back(start);
        return true;
    }
    Scratch::Impl& s = scratch.impl();
    const std::uint32_t count = static_cast<std::uint32_t>(regions.size());
    // An earlier search usually stops with entries still listed, and those must not leak into this
    // one.
    s.region_open.reset(count);
    // A search touches a few dozen regions: stamps stand for clearing every region's state.
    using State = Scratch::Impl::RegionState;
    if (s.regions.size() != count) {
        s.regions.assign(count, State{});
        s.region_stamp = 0;
    }
    // Once the counter wraps to 0, stamps from long ago could match again, so the states are wiped
    // and counting restarts at 1.
    if (++s.region_stamp == 0) {
        std::fill(s.regions.begin(), s.regions.end(), State{});
        s.region_stamp = 1;
    }
    const std::uint32_t stamp = s.region_stamp;
    // A region's state is reset the first time this search asks for it. The array isn't resized
    // during the search, so several of these references can be held at once.
    auto state = [&](std::uint32_t id) -> State& {
        State& st = s.regions[id];
        if (st.stamp != stamp) st = State{stamp, std::numeric_limits<std::int32_t>::max(), NO_REGION, false};
        return st;
    };
    const Centre goal_centre = centre_of(regions[goal]);
    state(start).g = 0;
    s.region_open.push_or_decrease(start, region_distance(centre_of(regions[start]), goal_centre));
    std::uint32_t expanded = 0;
    for (;;) {
        const std::optional<std::uint32_t> popped = s.region_open.pop_min();
        if (!popped) return false;
        const std::uint32_t cur = *popped;
        // Tested before the expansion limit, so a goal popped right after the last permitted
        // expansion still counts as found.
        if (cur == goal) break;
        State& cs = state(cur);
        cs.closed = true;
        if (expanded == REGION_EXPANSION_LIMIT) return false;
        ++expanded;
        const Region& cr = regions[cur];
        const Centre cc = centre_of(cr);
        const std::int32_t g = cs.g;
        // Neighbour order can decide which of several equal keys pops first, and with it the
        // route, which is why the links are built in a fixed order.
        for (std::uint32_t nb : cr.neighbours) {
            if (nb >= count) continue;
            State& ns = state(nb);
            // A closed region is not reopened, even if a cheaper way to it turns up later.
            if (ns.closed) continue;
            const Centre nc = centre_of(regions[nb]);
            const std::int32_t G = saturating_add(g, region_distance(cc, nc));
            if (G < ns.g) {
                ns.g = G;
                ns.parent = cur;
                // The estimate for a given region is constant within a search, so a smaller G
                // never raises its key, as the heap requires of a node it already holds.
                s.region_open.push_or_decrease(nb, saturating_add(G, region_distance(nc, goal_centre)));
            }
        }
    }
    // Parents lead from the goal back to the start, so the list is collected backwards and then
    // reversed.
    for (std::uint32_t at = goal; at != NO_REGION; at = state(at).parent) {
        out.push_back(at);
        if (at == start) break;
    }
    std::reverse(out.begin(), out.end());
    return true;
}

// Builds fresh scratch memory on each call; callers with many searches can hold one Scratch and
// use the other overload. No route gives nullopt, not an empty list.
std::optional<std::vector<std::uint32_t>> RegionMap::region_path(std::int32_t start_col,
                                                                 std::int32_t start_row,
                                                                 std::int32_t goal_col,
                                                                 std::int32_t goal_row) const {
    Scratch scratch;
    std::vector<std::uint32_t> out;
    if (!region_path(start_col, start_row, goal_col, goal_row, scratch, out)) return std::nullopt;
    return out;
}

}  // namespace vornakel::path

// Phase 6 of the step: ground units pushed apart, air units drifting apart, turrets turning.
// Pairs and cells come from sorted keys rather than hash iteration, so no peer sees its own
// bucket order.
#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "core/det_math.hpp"
#include "sim/direction_table.hpp"
#include "sim/kept_by_type.hpp"
#include "sim/movement.hpp"
#include "sim/world.hpp"

namespace vornakel::sim {

namespace {

constexpr std::int32_t GROUND_BUCKET_SHIFT = 13;  // 32 px buckets in 1/256 px
constexpr std::int32_t AIR_CELL = 48 * 256;
constexpr std::int32_t AIR_EDGE_PX = 48;
constexpr std::int32_t AIR_MARGIN_PX = 8;
constexpr std::uint16_t SIEGE_TANK_SIEGED = 30;
constexpr std::uint8_t SIEGED_TURRET_REST = 224;
constexpr std::uint16_t REPULSION_EXEMPT_A = 14;
constexpr std::uint16_t REPULSION_EXEMPT_B = 73;

constexpr std::array<std::int8_t, 16> JITTER_X{-5, -5, 5, 5, 5, 5, -5, -5, -5, 5, -5, 5, -5, 5, 5, -5};
constexpr std::array<std::int8_t, 16> JITTER_Y{-5, 5, -5, 5, -5, 5, -5, 5, 5, -5, -5, 5, 5, -5, 5, -5};

// Two signed cell coordinates packed so that the packed keys sort like (x, y).
std::uint64_t cell_key(std::int64_t cx, std::int64_t cy) {
    const auto ux = static_cast<std::uint32_t>(static_cast<std::int32_t>(cx)) ^ 0x80000000u;
    const auto uy = static_cast<std::uint32_t>(static_cast<std::int32_t>(cy)) ^ 0x80000000u;
    return (std::uint64_t{ux} << 32) | uy;
}

// The walkable cells as the pushes read them, copied out of the terrain: the byte stores of a
// pass may alias anything reached through a pointer, so members read through `this` would be
// loaded again after each.
struct WalkCells {
    const std::uint8_t* cells;
    std::uint64_t size, width, height;
};

WalkCells walk_cells_of(const map::Terrain& t) {
    return {t.walkable.data(), t.walkable.size(), t.cell_width, t.cell_height};
}

bool walkable_at(const WalkCells& t, std::int64_t x, std::int64_t y) {
    // The pixel is x / 256 toward zero: only x <= -256 makes it negative, and x in (-256, 0)
    // lies in pixel 0, so cell 0. From there on the cell is a shift of the non-negative x.
    if (x <= -256 || y <= -256) return false;
    const auto cx = static_cast<std::uint64_t>(std::max<std::int64_t>(x, 0)) >> 11;
    const auto cy = static_cast<std::uint64_t>(std::max<std::int64_t>(y, 0)) >> 11;
    if (cx >= t.width || cy >= t.height) return false;
    const std::uint64_t cell = cy * t.width + cx;
    return cell < t.size && t.cells[cell] == 1;
}

std::int32_t jitter(std::int32_t v, std::int32_t j) {
    if (v == 0) return 0;
    if (v > 0) return v <= 4 * j ? v + j : v - j;
    return v >= -4 * j ? v - j : v + j;
}

std::int32_t clamp_coord(std::int64_t v, std::int64_t lo, std::int64_t hi) {
    if (v > hi) v = hi;
    if (v < lo) v = lo;
    return static_cast<std::int32_t>(v);
}

struct BucketEntry {
    std::uint64_t key;
    std::uint32_t candidate;  // position in the candidate list
    bool operator<(const BucketEntry& o) const {
        return key != o.key ? key < o.key : candidate < o.candidate;
    }
};

// The 32-px buckets of one pass: entries sorted by (bucket, candidate), and an open-addressing
// table from a bucket key to its run of entries. The table only answers lookups; pairs are
// built in candidate order, so its layout never shows.
class Buckets {
public:
    void build(std::vector<BucketEntry> entries) {
        entries_ = std::move(entries);
        std::sort(entries_.begin(), entries_.end());
        runs_.clear();
        for (std::uint32_t i = 0; i < entries_.size();) {
            std::uint32_t j = i;
            while (j < entries_.size() && entries_[j].key == entries_[i].key) ++j;
            runs_.push_back({entries_[i].key, i, j});
            i = j;
        }
        std::size_t cap = 16;
        shift_ = 60;
        while (cap < runs_.size() * 2) {
            cap *= 2;
            --shift_;
        }
        mask_ = cap - 1;
        slots_.assign(cap, EMPTY);
        for (std::uint32_t r = 0; r < runs_.size(); ++r) {
            std::size_t at = slot_of(runs_[r].key);
            while (slots_[at] != EMPTY) at = (at + 1) & mask_;
            slots_[at] = r;
        }
    }

    // The candidates of one bucket, ascending; empty when nobody is in it.
    std::span<const BucketEntry> find(std::uint64_t key) const {
        for (std::size_t at = slot_of(key); slots_[at] != EMPTY; at = (at + 1) & mask_) {
            const Run& r = runs_[slots_[at]];
            if (r.key == key) return std::span(entries_).subspan(r.begin, r.end - r.begin);
        }
        return {};
    }

private:
    static constexpr std::uint32_t EMPTY = 0xFFFFFFFFu;
    struct Run {
        std::uint64_t key;
        std::uint32_t begin, end;
    };
    std::size_t slot_of(std::uint64_t key) const {
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> shift_);
    }
    std::vector<BucketEntry> entries_;
    std::vector<Run> runs_;
    std::vector<std::uint32_t> slots_;
    std::size_t mask_ = 0;
    int shift_ = 60;
};

// The 32-px buckets of one pass on a flat grid over the units' extent. Each bucket lists every
// candidate in the nine buckets around it (its own included), in descending order (pushed in
// ascending order at the front): a unit's partners are the front of one list, already in
// order. One is kept per thread, and a build empties nothing: a list may end in a head left by
// an older build, but every unit's own entry is in its own bucket's list, so a walk for it stops
// there, before any older entry. Declines (build is false) when the extent would need a table far
// larger than the unit count.
class NeighbourLists {
public:
    static constexpr std::uint32_t END = 0xFFFFFFFFu;

    bool build(const std::vector<std::pair<std::int64_t, std::int64_t>>& cell_of, std::int64_t x0,
               std::int64_t y0, std::int64_t x1, std::int64_t y1) {
        // A border bucket on every side: the nine around any unit are always in the table.
        const std::int64_t cols = x1 - x0 + 3, rows = y1 - y0 + 3;
        const std::int64_t cap = std::max<std::int64_t>(std::int64_t{1} << 17, 8 * static_cast<std::int64_t>(cell_of.size()));
        if (cols <= 0 || rows <= 0 || cols > cap || rows > cap || cols * rows > cap) return false;
        // Nine entries a candidate, numbered below END.
        if (cell_of.size() >= END / 9) return false;
        cols_ = static_cast<std::size_t>(cols);
        if (head_.size() < static_cast<std::size_t>(cols * rows)) head_.resize(static_cast<std::size_t>(cols * rows), END);
        const std::size_t n = cell_of.size();
        bucket_.resize(n);
        next_.resize(9 * n);
        std::uint32_t e = 0;
        // Entry e belongs to candidate e / 9.
        const auto push = [&](std::size_t at) {
            next_[e] = head_[at];
            head_[at] = e++;
        };
        for (std::uint32_t c = 0; c < n; ++c) {
            const auto b = static_cast<std::size_t>((cell_of[c].second - y0 + 1) * cols + (cell_of[c].first - x0 + 1));
            bucket_[c] = static_cast<std::uint32_t>(b);
            for (const std::size_t row : {b - cols_, b, b + cols_}) {
                push(row - 1);
                push(row);
                push(row + 1);
            }
        }
        return true;
    }

    // The first entry of the list of the nine buckets around candidate c's.
    std::uint32_t first(std::uint32_t c) const { return head_[bucket_[c]]; }
    // Candidate c's entry in its own bucket's list (its fifth push): the entries before it there
    // are those of the candidates above c, and older ones only ever come after it.
    static std::uint32_t own(std::uint32_t c) { return 9 * c + 4; }
    static std::uint32_t candidate(std::uint32_t e) { return e / 9; }
    std::uint32_t next(std::uint32_t e) const { return next_[e]; }

private:
    std::vector<std::uint32_t> head_;
    std::size_t cols_ = 0;
    std::vector<std::uint32_t> bucket_;
    std::vector<std::uint32_t> next_;
};

// A candidate's position and half extents in one record: a pair test reads one line per unit.
struct Spot {
    std::int32_t x, y, ex, ey;
};

// Two candidates' offset and how far their boxes overlap on each axis, a at (ax, ay): they
// overlap when both overlaps are positive.
struct PairGap {
    std::int64_t dx, dy, ox, oy;
};

PairGap pair_gap(const Spot& a, std::int64_t ax, std::int64_t ay, const Spot& b) {
    const std::int64_t dx = std::int64_t{b.x} - ax;
    const std::int64_t dy = std::int64_t{b.y} - ay;
    return {dx, dy, std::int64_t{a.ex} + b.ex - (dx < 0 ? -dx : dx), std::int64_t{a.ey} + b.ey - (dy < 0 ? -dy : dy)};
}

// Whether candidate b's box overlaps a's as pair_gap tells it, with a's side worked out once for
// all its partners. An overlap on x, ex_a + ex_b - |dx| > 0, is dx + ex_a + ex_b - 1 in
// [0, 2 (ex_a + ex_b) - 1): one unsigned compare. Ground half extents are at least
// MIN_HALF_EXTENT px, so that range is never empty.
struct OverlapTest {
    std::int64_t kx, ky, wx, wy;
};

OverlapTest overlap_test_of(const Spot& a) {
    return {std::int64_t{a.ex} - a.x - 1, std::int64_t{a.ey} - a.y - 1, 2 * std::int64_t{a.ex} - 1,
            2 * std::int64_t{a.ey} - 1};
}

bool boxes_overlap(const OverlapTest& t, const Spot& b) {
    const auto x = static_cast<std::uint64_t>(std::int64_t{b.x} + b.ex + t.kx);
    const auto y = static_cast<std::uint64_t>(std::int64_t{b.y} + b.ey + t.ky);
    const auto wx = static_cast<std::uint64_t>(2 * std::int64_t{b.ex} + t.wx);
    const auto wy = static_cast<std::uint64_t>(2 * std::int64_t{b.ey} + t.wy);
    return (x < wx) & (y < wy);
}

// What the first look at a unit reads from its type: its half extents in 1/256 px and which of
// the three passes it may join. The unit's own state (life, transport, burrow, order, lift)
// decides the rest.
struct TypeCrowd {
    std::int32_t ex = 0, ey = 0;
    std::uint8_t kind = 0;
};

namespace type_kind {
constexpr std::uint8_t GROUND = 1;  // has collision extents unless burrowed, carried or mining
constexpr std::uint8_t FLIES = 2;   // drifts unless carried
constexpr std::uint8_t LIFTS = 4;   // drifts when lifted, unless carried
constexpr std::uint8_t TURRET = 8;  // carries a turret of a known type
}  // namespace type_kind

// The tests of collision_extents and of the two lists below that read only the type.
TypeCrowd type_crowd_of(const GameData& d, const UnitType& t) {
    const std::size_t type = static_cast<std::size_t>(&t - d.units.data());
    TypeCrowd c;
    if (const auto e = type_collision_extents(t, type)) {
        c.kind |= type_kind::GROUND;
        c.ex = e->first;
        c.ey = e->second;
    }
    if (type != REPULSION_EXEMPT_A && type != REPULSION_EXEMPT_B && (t.flags & unit_flags::BUILDING) == 0) {
        c.kind |= (t.flags & unit_flags::FLYER) != 0 ? type_kind::FLIES : type_kind::LIFTS;
    }
    if (t.subunit < UNIT_TYPES && t.subunit < d.units.size()) c.kind |= type_kind::TURRET;
    return c;
}

struct CrowdScratch {
    std::vector<std::size_t> candidates, flyers, turrets;
    std::vector<Spot> spots;
    std::vector<std::uint8_t> moved;
    std::vector<std::pair<std::int64_t, std::int64_t>> cell_of;
    std::vector<std::uint32_t> partners, sorted;
    std::vector<std::uint32_t> overlaps;
};

}  // namespace

void World::step_crowd() {
    // Ground separation. Candidates stay in index order, so candidate positions order like
    // unit indices and the pairs can be held as candidate positions. Nothing in this phase
    // changes what the extents depend on, so they are taken once.
    // The lists are kept per thread, so that a pass does not allocate them anew.
    thread_local CrowdScratch scratch;
    std::vector<std::size_t>& candidates = scratch.candidates;
    candidates.clear();
    // The candidates' positions while the passes run, next to each other rather than one per
    // unit record; nothing else reads a position until they are written back.
    std::vector<Spot>& spots = scratch.spots;
    spots.clear();
    // One look at every unit finds the flyers and the turret carriers too: nothing in this
    // phase changes what picks them (life, transport, type, lift), only positions and facings.
    std::vector<std::size_t>& flyers = scratch.flyers;
    std::vector<std::size_t>& turrets = scratch.turrets;
    flyers.clear();
    turrets.clear();
    // The type tests come from a table built once per game data, so a unit costs a look at its
    // type and, when the type allows, at the few fields of its own that decide.
    std::span<const TypeCrowd> type_table;
    if (game_data) {
        type_table = kept_by_type(game_data,
                                  [](const GameData& d, const UnitType& t) { return type_crowd_of(d, t); });
    }
    const TypeCrowd* const by_type = type_table.data();
    const std::size_t types = type_table.size();
    for (std::size_t i = 0; i < units.size(); ++i) {
        const SimUnit& u = units[i];
        // A dead unit has no extents and neither drifts nor turns; a type out of the table has
        // no record, so none of the three either.
        if (!u.alive || u.unit_type >= types) continue;
        const TypeCrowd& t = by_type[u.unit_type];
        if (t.kind == 0) continue;
        if ((t.kind & type_kind::GROUND) != 0 && !u.order.is<Order::Gather>() &&
            !u.order.is<Order::ReturnCargo>() && !u.carried_by && !u.status.burrowed) {
            candidates.push_back(i);
            spots.push_back({u.x, u.y, t.ex, t.ey});
        }
        if (((t.kind & type_kind::FLIES) != 0 || ((t.kind & type_kind::LIFTS) != 0 && u.lifted)) &&
            !u.carried_by) {
            flyers.push_back(i);
        }
        if ((t.kind & type_kind::TURRET) != 0) turrets.push_back(i);
    }
    // Whether a unit has moved in this phase. A pair of units that have not was, in the first
    // pass, looked at from the same positions (unmoved units keep their buckets, so they pair in
    // both passes) and left as it was; the second pass would leave it again.
    std::vector<std::uint8_t>& moved = scratch.moved;
    moved.assign(candidates.size(), 0);
    bool any_moved = false;
    // Plain pointers for the passes: see WalkCells.
    Spot* const spot = spots.data();
    std::uint8_t* const moved_now = moved.data();
    const WalkCells walk = walk_cells_of(terrain);
    // One pair pushed apart along the axis of least overlap: candidate a, now at (ax, ay), and
    // partner b. Returns whether a moved.
    const auto separate = [&](std::uint32_t ca, std::int32_t& ax, std::int32_t& ay, std::uint32_t cb) {
        Spot& ub = spot[cb];
        const auto [dx, dy, ox, oy] = pair_gap(spot[ca], ax, ay, ub);
        // The lesser overlap is the one pushed along; one test of it tells whether they overlap.
        const std::int64_t least = std::min(ox, oy);
        if (least <= 0) return false;
        const bool along_x = ox < oy;
        const std::int64_t p = std::max<std::int64_t>(least / 2, 1);
        const std::int64_t s = (along_x ? dx : dy) >= 0 ? p : -p;
        const std::int64_t sx = along_x ? s : 0;
        const std::int64_t sy = along_x ? 0 : s;
        if (walkable_at(walk, ax - sx, ay - sy)) {
            ax = static_cast<std::int32_t>(ax - sx);
            ay = static_cast<std::int32_t>(ay - sy);
            spot[ca].x = ax;
            spot[ca].y = ay;
            moved_now[ca] = 1;
            if (walkable_at(walk, ub.x + sx, ub.y + sy)) {
                ub.x = static_cast<std::int32_t>(ub.x + sx);
                ub.y = static_cast<std::int32_t>(ub.y + sy);
                moved_now[cb] = 1;
            }
            any_moved = true;
            return true;
        }
        if (walkable_at(walk, ub.x + 2 * sx, ub.y + 2 * sy)) {
            ub.x = static_cast<std::int32_t>(ub.x + 2 * sx);
            ub.y = static_cast<std::int32_t>(ub.y + 2 * sy);
            moved_now[cb] = 1;
            any_moved = true;
        }
        return false;
    };
    if (candidates.size() >= 2) {
        Buckets buckets;
        thread_local NeighbourLists grid;
        std::vector<BucketEntry> entries;
        std::vector<std::pair<std::int64_t, std::int64_t>>& cell_of = scratch.cell_of;
        cell_of.resize(candidates.size());
        // A unit's partners in descending order, and the places in that list of those whose box
        // overlaps its own.
        std::vector<std::uint32_t>& partners = scratch.partners;
        std::vector<std::uint32_t>& sorted = scratch.sorted;
        partners.resize(candidates.size());
        sorted.resize(candidates.size());
        std::vector<std::uint32_t>& overlaps = scratch.overlaps;
        overlaps.resize(candidates.size());
        std::uint32_t* const partner = partners.data();
        std::uint32_t* const overlap = overlaps.data();
        for (int pass = 0; pass < 2; ++pass) {
            // Nobody moved in the first pass: every pair of the second is one of the first,
            // seen from the same positions.
            if (pass == 1 && !any_moved) break;
            std::int64_t x0 = INT64_MAX, y0 = INT64_MAX, x1 = INT64_MIN, y1 = INT64_MIN;
            for (std::uint32_t c = 0; c < candidates.size(); ++c) {
                const Spot& u = spot[c];
                // Floor division by the power-of-two bucket size.
                cell_of[c] = {std::int64_t{u.x} >> GROUND_BUCKET_SHIFT, std::int64_t{u.y} >> GROUND_BUCKET_SHIFT};
                x0 = std::min(x0, cell_of[c].first);
                y0 = std::min(y0, cell_of[c].second);
                x1 = std::max(x1, cell_of[c].first);
                y1 = std::max(y1, cell_of[c].second);
            }
            // Neighbour lists on a flat grid when the units' extent allows one, else sorted keys
            // and a lookup table.
            const bool flat = grid.build(cell_of, x0, y0, x1, y1);
            if (!flat) {
                entries.clear();
                for (std::uint32_t c = 0; c < candidates.size(); ++c) {
                    entries.push_back({cell_key(cell_of[c].first, cell_of[c].second), c});
                }
                buckets.build(std::move(entries));
                entries = {};
            }
            // Every (a, b) with a < b and b in one of the nine buckets around a's, in ascending
            // order; a unit lies in one bucket, so none repeats. The buckets were taken before
            // anyone moved, so the pairs are those of the pass's start however units move.
            for (std::uint32_t a = 0; a < candidates.size(); ++a) {
                // A pair whose boxes do not overlap leaves both units, and a pair moves only its
                // own two: when no pair of a overlaps now (or, in the second pass, none with a
                // unit that has moved), none of them changes anything.
                const Spot sa = spot[a];
                const OverlapTest near = overlap_test_of(sa);
                std::size_t n = 0, o = 0;
                // Partner n, the n-th from the top. Its place is written as the next overlap
                // every time and kept only when the boxes overlap, so taking one never branches.
                const auto take = [&](std::uint32_t c) {
                    partner[n] = c;
                    overlap[o] = static_cast<std::uint32_t>(n);
                    o += static_cast<unsigned>(boxes_overlap(near, spot[c]));
                    ++n;
                };
                if (flat) {
                    // The list runs downward: the candidates above a come first, then a itself,
                    // so the walk ends at a's own entry and never meets the end of the list.
                    const std::uint32_t stop = NeighbourLists::own(a);
                    for (std::uint32_t e = grid.first(a); e != stop; e = grid.next(e)) take(grid.candidate(e));
                } else {
                    std::size_t m = 0;
                    for (std::int64_t ox = -1; ox <= 1; ++ox) {
                        for (std::int64_t oy = -1; oy <= 1; ++oy) {
                            const std::int64_t bx = cell_of[a].first + ox, by = cell_of[a].second + oy;
                            for (const BucketEntry& e : buckets.find(cell_key(bx, by))) {
                                if (e.candidate > a) sorted[m++] = e.candidate;
                            }
                        }
                    }
                    // The nine runs are each ascending, and a few partners sort fastest in place.
                    for (std::size_t k = 1; k < m; ++k) {
                        const std::uint32_t v = sorted[k];
                        std::size_t j = k;
                        for (; j > 0 && sorted[j - 1] < v; --j) sorted[j] = sorted[j - 1];
                        sorted[j] = v;
                    }
                    for (std::size_t k = 0; k < m; ++k) take(sorted[k]);
                }
                if (o == 0) continue;
                if (pass == 1 && moved_now[a] == 0) {
                    // Whether an overlapping partner has moved.
                    std::uint8_t live = 0;
                    for (std::size_t k = 0; k < o; ++k) live |= moved_now[partner[overlap[k]]];
                    if (live == 0) continue;
                }
                // The pushes run upward, from the last partner taken to the first. Pushing a pair
                // that does not overlap does nothing, so only the overlapping ones are pushed while
                // a stays put: a push moves a and that one partner, so the others' overlaps hold
                // until a moves. From then on every partner below is looked at again.
                std::int32_t ax = sa.x, ay = sa.y;
                for (std::size_t k = o; k > 0;) {
                    const std::size_t j = overlap[--k];
                    if (separate(a, ax, ay, partner[j])) {
                        for (std::size_t i = j; i > 0;) separate(a, ax, ay, partner[--i]);
                        break;
                    }
                }
            }
        }
        for (std::size_t c = 0; c < candidates.size(); ++c) {
            units[candidates[c]].x = spots[c].x;
            units[candidates[c]].y = spots[c].y;
        }
    }

    // Air repulsion.
    if (flyers.size() >= 2) {
        // Counts of the 48-px cells, taken before anyone moves; division toward zero.
        std::vector<std::uint64_t> cells;
        cells.reserve(flyers.size());
        for (std::size_t i : flyers) cells.push_back(cell_key(units[i].x / AIR_CELL, units[i].y / AIR_CELL));
        std::vector<std::uint64_t> sorted_cells = cells;
        std::sort(sorted_cells.begin(), sorted_cells.end());

        const std::int64_t map_w = std::int64_t{terrain.width} * 32;
        const std::int64_t map_h = std::int64_t{terrain.height} * 32;
        const std::int64_t lo = std::int64_t{AIR_MARGIN_PX} * 256;
        const std::int64_t hi_x = (map_w - AIR_MARGIN_PX) * 256;
        const std::int64_t hi_y = (map_h - AIR_MARGIN_PX) * 256;

        for (std::size_t c = 0; c < flyers.size(); ++c) {
            SimUnit& u = units[flyers[c]];
            const auto range = std::equal_range(sorted_cells.begin(), sorted_cells.end(), cells[c]);
            const std::int32_t n = static_cast<std::int32_t>(
                std::min<std::ptrdiff_t>(range.second - range.first, 255));

            if (u.repulse_byte <= 15) {
                const std::uint32_t v = draw();
                u.repulse_direction = static_cast<std::uint8_t>(v);
                const auto b = static_cast<std::uint8_t>((v >> 8) & 0xF0);
                u.repulse_byte = b != 0 ? b : 0xF0;
            }
            if (n < 2) {
                u.repulse_byte &= static_cast<std::uint8_t>(~7u);
                continue;
            }
            const bool siege_turn = (u.order.is<Order::Siege>() || u.order.is<Order::Unsiege>()) &&
                                    u.special_timer != 0;
            const Status& s = u.status;
            if (siege_turn || u.lift_transition || s.stasis_timer > 0 || s.lockdown_timer > 0 ||
                s.maelstrom_timer > 0) {
                continue;
            }

            std::uint8_t dir = u.repulse_direction;
            if ((u.repulse_byte & 7) != 0) {
                u.repulse_byte -= 1;
            } else {
                u.repulse_byte |= 7;
                if (!u.waypoints.empty()) {
                    const Point& w = u.waypoints.front();
                    const std::uint8_t a = facing_toward(u.x, u.y, w.x, w.y);
                    const std::uint8_t d = static_cast<std::uint8_t>(dir - a);
                    dir = static_cast<std::uint8_t>(d < 128 ? a + 32 + d % 32 : a + 192 + d % 32);
                }
            }

            const std::int64_t px = fixed_to_px(u.x);
            const std::int64_t py = fixed_to_px(u.y);
            const std::uint8_t t = static_cast<std::uint8_t>(dir + 64);
            if ((u.x < AIR_CELL && dir >= 129) || (dir >= 1 && dir <= 127 && px > map_w - AIR_EDGE_PX)) {
                dir = static_cast<std::uint8_t>(256 - dir);
            }
            if ((u.y < AIR_CELL && (py > map_h - AIR_EDGE_PX || t <= 128)) ||
                (u.y >= AIR_CELL && py > map_h - AIR_EDGE_PX && t >= 129)) {
                dir = static_cast<std::uint8_t>(128 - dir);
            }
            u.repulse_direction = dir;

            std::int32_t vx = DIRECTION_STEPS[dir].x / 2;
            std::int32_t vy = DIRECTION_STEPS[dir].y / 2;
            if (u.waypoints.empty()) {
                const std::int32_t crowd = n / 4 + 1;
                vx = vx * crowd / 2;
                vy = vy * crowd / 2;
            }
            const std::size_t nibble = u.repulse_byte >> 4;
            vx = jitter(vx, JITTER_X[nibble]);
            vy = jitter(vy, JITTER_Y[nibble]);
            u.x = clamp_coord(std::int64_t{u.x} + vx, lo, hi_x);
            u.y = clamp_coord(std::int64_t{u.y} + vy, lo, hi_y);
        }
    }

    // Turret facing.
    for (const std::size_t i : turrets) {
        SimUnit& u = units[i];
        const UnitType* t = unit_type_record(u.unit_type);
        const std::uint16_t sub = t->subunit;
        const std::uint16_t flingy = game_data->units[sub].flingy;
        const std::int32_t turn = flingy < game_data->flingy.size()
                                      ? std::max<std::int32_t>(game_data->flingy[flingy].turn_radius, 1)
                                      : 255;
        std::uint8_t desired = u.facing;
        if (u.unit_type == SIEGE_TANK_SIEGED &&
            !(u.order.is<Order::Siege>() && u.special_timer != 0)) {
            desired = SIEGED_TURRET_REST;
        }
        if (u.target) {
            if (const auto ti = index_of(*u.target); ti && units[*ti].alive) {
                desired = facing_toward(u.x, u.y, units[*ti].x, units[*ti].y);
            }
        }
        std::int32_t diff = static_cast<std::uint8_t>(desired - u.turret_facing);
        if (diff > 128) diff -= 256;
        u.turret_facing = static_cast<std::uint8_t>(u.turret_facing + std::clamp(diff, -turn, turn));
    }
}

}  // namespace vornakel::sim

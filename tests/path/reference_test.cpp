// The cell search against a plainly written A* (its own arrays, the plain heap, the plain
// clearance test) over random maps, blockers and clearance boxes: the paths, their cost and
// which of several equal paths is found must be the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/rng.hpp"
#include "grids.hpp"
#include "path.hpp"
#include "plain_heap.hpp"

namespace vornakel::path {
namespace {

using test::cell_art;
using test::PlainHeap;

std::int32_t clamp32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                               std::numeric_limits<std::int32_t>::max()));
}

std::optional<CellPath> reference_astar(const map::Terrain& t, const std::vector<BlockBox>& boxes, Cell start,
                                        Cell goal, std::int32_t hw, std::int32_t hh) {
    if (start == goal) return CellPath{{start}, 0};
    const std::int32_t w = static_cast<std::int32_t>(t.cell_width), h = static_cast<std::int32_t>(t.cell_height);
    auto inside = [&](Cell c) { return c.c >= 0 && c.r >= 0 && c.c < w && c.r < h; };
    if (!inside(start) || !inside(goal)) return std::nullopt;
    const std::size_t n = std::size_t(w) * std::size_t(h);
    std::vector<std::int32_t> g(n, std::numeric_limits<std::int32_t>::max());
    std::vector<int> parent(n, -1);
    std::vector<bool> closed(n, false);
    auto id = [&](Cell c) { return std::uint32_t(c.r) * std::uint32_t(w) + std::uint32_t(c.c); };
    auto heuristic = [&](Cell c) {
        const std::int64_t dc = std::abs(std::int64_t{c.c} - goal.c), dr = std::abs(std::int64_t{c.r} - goal.r);
        return clamp32(10 * std::max(dc, dr) + 4 * std::min(dc, dr));
    };
    auto free = [&](Cell c) { return inside(c) && cell_free(t, boxes, c.c, c.r, hw, hh); };
    const Cell moves[8] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    PlainHeap open(static_cast<std::uint32_t>(n));
    g[id(start)] = 0;
    open.push_or_decrease(id(start), heuristic(start));
    std::uint32_t expanded = 0;
    for (;;) {
        const std::optional<std::uint32_t> top = open.pop_min();
        if (!top) return std::nullopt;
        const std::uint32_t cur = *top;
        if (closed[cur]) continue;
        closed[cur] = true;
        if (cur == id(goal)) break;
        if (expanded == CELL_EXPANSION_LIMIT) return std::nullopt;
        ++expanded;
        const Cell at{std::int32_t(cur % std::uint32_t(w)), std::int32_t(cur / std::uint32_t(w))};
        for (int m = 0; m < 8; ++m) {
            const Cell to{at.c + moves[m].c, at.r + moves[m].r};
            if (!free(to)) continue;
            const bool diagonal = m >= 4;
            if (diagonal && !(free(Cell{to.c, at.r}) && free(Cell{at.c, to.r}))) continue;
            const std::int32_t cost = clamp32(std::int64_t{g[cur]} + (diagonal ? 14 : 10));
            const std::uint32_t next = id(to);
            if (cost >= g[next]) continue;
            g[next] = cost;
            parent[next] = m;
            closed[next] = false;
            open.push_or_decrease(next, clamp32(std::int64_t{cost} + heuristic(to)));
        }
    }
    CellPath path;
    path.cost = g[id(goal)];
    for (Cell c = goal;;) {
        path.cells.push_back(c);
        if (c == start) break;
        const Cell& m = moves[parent[id(c)]];
        c = Cell{c.c - m.c, c.r - m.r};
    }
    std::reverse(path.cells.begin(), path.cells.end());
    return path;
}

struct RandomMap {
    map::Terrain terrain;
    std::vector<BlockBox> boxes;
};

// A whole number from lo to hi, both included.
std::int32_t roll_in(Lcg& rng, std::int32_t lo, std::int32_t hi) {
    return lo + static_cast<std::int32_t>(rng.next() % static_cast<std::uint32_t>(hi - lo + 1));
}

// Walls of a random density (open fields give long runs of equal keys, dense ones many dead
// ends), a few boxes, some over the grid's edge.
RandomMap random_map(Lcg& rng, int cols, int rows) {
    const auto roll = [&](std::int32_t lo, std::int32_t hi) { return roll_in(rng, lo, hi); };
    const int density = roll(0, 25);
    std::vector<std::string> art(static_cast<std::size_t>(rows), std::string(static_cast<std::size_t>(cols), '.'));
    for (std::string& row : art)
        for (char& ch : row)
            if (roll(0, 99) < density) ch = '#';
    RandomMap m{cell_art(art), {}};
    const int boxes = roll(0, 5);
    for (int i = 0; i < boxes; ++i) {
        const std::int32_t x = roll(-16, cols * 8), y = roll(-16, rows * 8);
        m.boxes.push_back({x, y, x + roll(4, 48), y + roll(4, 48)});
    }
    return m;
}

TEST(AstarCells, FindsTheSamePathsAsAPlainSearch) {
    Lcg rng{2027};
    const auto roll = [&](std::int32_t lo, std::int32_t hi) { return roll_in(rng, lo, hi); };
    // One working state for every search, so that records, open list and memo of earlier
    // searches (their generations wrapping too) are there to be misread.
    Scratch scratch;
    int found = 0, searches = 0;
    for (int map_no = 0; map_no < 300; ++map_no) {
        const RandomMap m = random_map(rng, roll(4, 40), roll(4, 40));
        const std::int32_t w = static_cast<std::int32_t>(m.terrain.cell_width);
        const std::int32_t h = static_cast<std::int32_t>(m.terrain.cell_height);
        for (int q = 0; q < 40; ++q) {
            const std::int32_t hw = roll(0, 7), hh = roll(0, 7);
            const Cell start{roll(-1, w), roll(-1, h)}, goal{roll(-1, w), roll(-1, h)};
            const auto want = reference_astar(m.terrain, m.boxes, start, goal, hw, hh);
            const auto got = astar_cells(m.terrain, m.boxes, start, goal, hw, hh, scratch);
            ++searches;
            ASSERT_EQ(got.has_value(), want.has_value()) << "map " << map_no << " query " << q;
            if (!want) continue;
            ++found;
            ASSERT_EQ(got->cost, want->cost) << "map " << map_no << " query " << q;
            ASSERT_EQ(got->cells, want->cells) << "map " << map_no << " query " << q;
        }
    }
    EXPECT_GT(searches, 2 * 4096);  // well past the wrap of the search generation
    EXPECT_GT(found, searches / 4);
    EXPECT_LT(found, searches);
}

// A wide open field: thousands of equal keys in the open list, deep heaps and long tie runs.
TEST(AstarCells, LongSearchesInTheOpenMatchAPlainSearch) {
    Lcg rng{77};
    RandomMap m{cell_art(std::vector<std::string>(160, std::string(160, '.'))), {}};
    for (int i = 0; i < 12; ++i) {
        const std::int32_t x = static_cast<std::int32_t>(rng.next() % 1200), y = static_cast<std::int32_t>(rng.next() % 1200);
        m.boxes.push_back({x, y, x + 40 + static_cast<std::int32_t>(rng.next() % 80), y + 30});
    }
    Scratch scratch;
    for (int q = 0; q < 12; ++q) {
        const Cell start{static_cast<std::int32_t>(rng.next() % 160), static_cast<std::int32_t>(rng.next() % 160)};
        const Cell goal{static_cast<std::int32_t>(rng.next() % 160), static_cast<std::int32_t>(rng.next() % 160)};
        const std::int32_t half = q % 2 ? 10 : 11;
        const auto want = reference_astar(m.terrain, m.boxes, start, goal, half, half);
        const auto got = astar_cells(m.terrain, m.boxes, start, goal, half, half, scratch);
        ASSERT_EQ(got.has_value(), want.has_value()) << "query " << q;
        if (!want) continue;
        EXPECT_EQ(got->cost, want->cost) << "query " << q;
        EXPECT_EQ(got->cells, want->cells) << "query " << q;
    }
}

// The driver with kept clearance and alternating clearance boxes, as a tick's plans call it,
// against a fresh working state per request.
TEST(FindPath, KeptStateAcrossMixedRequestsMatchesFreshSearches) {
    Lcg rng{31};
    const auto roll = [&](std::int32_t lo, std::int32_t hi) { return roll_in(rng, lo, hi); };
    Scratch kept;
    std::uint64_t epoch = 0;
    for (int map_no = 0; map_no < 30; ++map_no) {
        const RandomMap m = random_map(rng, roll(16, 64), roll(16, 64));
        const RegionMap regions = RegionMap::from_terrain(m.terrain);
        kept.keep_clearance_for(++epoch);
        const std::int32_t wpx = static_cast<std::int32_t>(m.terrain.cell_width) * 8;
        const std::int32_t hpx = static_cast<std::int32_t>(m.terrain.cell_height) * 8;
        for (int q = 0; q < 30; ++q) {
            PathRequest r;
            r.start_x = roll(0, wpx - 1);
            r.start_y = roll(0, hpx - 1);
            r.goal_x = roll(0, wpx - 1);
            r.goal_y = roll(0, hpx - 1);
            // More sizes than the working state keeps answers for, so that some are dropped.
            const std::int32_t sizes[6] = {4, 10, 11, 6, 8, 16};
            r.half_width = sizes[q % 6];
            r.half_height = q % 5 == 0 ? sizes[(q + 1) % 6] : r.half_width;
            const RegionMap* with = q % 4 == 0 ? nullptr : &regions;
            Scratch fresh;
            Path want, got;
            const bool want_ok = find_path_with_regions(m.terrain, m.boxes, r, with, fresh, want);
            const bool got_ok = find_path_with_regions(m.terrain, m.boxes, r, with, kept, got);
            ASSERT_EQ(got_ok, want_ok) << "map " << map_no << " request " << q;
            EXPECT_EQ(got, want) << "map " << map_no << " request " << q;
        }
    }
}

// The path driver written the plain way on the plain search: the ring searches, the corridor
// through region centres, the thinning of the cells into waypoints and the goal point last.
std::optional<Path> plain_driver(const map::Terrain& t, const std::vector<BlockBox>& boxes, const PathRequest& q,
                                 const RegionMap* regions) {
    const std::int32_t hw = q.half_width, hh = q.half_height;
    auto free = [&](Cell c) { return cell_free(t, boxes, c.c, c.r, hw, hh); };
    auto centre = [](Cell c) { return Point{c.c * 8 + 4, c.r * 8 + 4}; };
    auto octile = [](Cell a, Cell b) {
        const std::int32_t dc = std::abs(a.c - b.c), dr = std::abs(a.r - b.r);
        return 10 * std::max(dc, dr) + 4 * std::min(dc, dr);
    };
    Cell sc{q.start_x >> 3, q.start_y >> 3}, gc{q.goal_x >> 3, q.goal_y >> 3};
    if (!free(sc)) {
        const auto moved = ring_search(t, boxes, sc, 8, hw, hh);
        if (!moved) return std::nullopt;
        sc = *moved;
    }
    const bool goal_moved = !free(gc);
    if (goal_moved) {
        const auto moved = ring_search(t, boxes, gc, 12, hw, hh);
        if (!moved) return std::nullopt;
        gc = *moved;
    }
    std::vector<std::uint32_t> ids;
    if (regions) {
        const auto found = regions->region_path(sc.c, sc.r, gc.c, gc.r);
        if (!found) return std::nullopt;
        ids = *found;
    }
    const Point start_pt{q.start_x, q.start_y}, goal_pt{q.goal_x, q.goal_y};
    Path out;
    if (sc == gc) {
        if (start_pt != goal_pt) out.waypoints.push_back(centre(gc));
        return out;
    }
    std::optional<CellPath> cells;
    if (regions && ids.size() >= 3 && ids.size() <= 8 && octile(sc, gc) > 200) {
        std::vector<Cell> corridor = {sc};
        for (std::size_t i = 1; i + 1 < ids.size(); ++i) {
            const Region& reg = regions->regions[ids[i]];
            Cell c{reg.centre_x() * 4 + 2, reg.centre_y() * 4 + 2};
            if (!free(c))
                if (const auto near = ring_search(t, boxes, c, 6, hw, hh)) c = *near;
            if (c != corridor.back()) corridor.push_back(c);
        }
        if (gc != corridor.back()) corridor.push_back(gc);
        cells = CellPath{};
        for (std::size_t i = 0; i + 1 < corridor.size() && cells; ++i) {
            const auto part = reference_astar(t, boxes, corridor[i], corridor[i + 1], hw, hh);
            if (!part) {
                cells.reset();
                break;
            }
            cells->cells.insert(cells->cells.end(), part->cells.begin() + (cells->cells.empty() ? 0 : 1),
                                part->cells.end());
            cells->cost += part->cost;
        }
    }
    if (!cells) cells = reference_astar(t, boxes, sc, gc, hw, hh);
    if (!cells) return std::nullopt;
    const std::vector<Cell>& c = cells->cells;
    const std::size_t n = c.size();
    auto clear = [&](Cell a, Cell b) {
        const std::int32_t dc = b.c - a.c, dr = b.r - a.r, m = std::max(std::abs(dc), std::abs(dr));
        for (std::int32_t k = 0; k <= m; ++k)
            if (!free(Cell{a.c + k * dc / m, a.r + k * dr / m})) return false;
        return true;
    };
    if (n == 2 || n == 3) {
        for (std::size_t i = 1; i < n; ++i) out.waypoints.push_back(centre(c[i]));
    } else {
        for (std::size_t a = 0; a < n - 2;) {
            std::size_t j = a + 1;
            for (std::size_t cand = n - 2; cand >= a + 2; --cand)
                if (clear(c[a], c[cand])) {
                    j = cand;
                    break;
                }
            out.waypoints.push_back(centre(c[j]));
            a = j;
        }
    }
    if (!goal_moved) out.waypoints.back() = goal_pt;
    out.length = cells->cost;
    return out;
}

// Open ground with a few buildings, where most plans see a clear box between start and goal,
// and walled ground, against the plain driver: same waypoints, same length, same failures.
TEST(FindPath, MatchesAPlainDriverOnOpenAndWalledGround) {
    Lcg rng{4646};
    const auto roll = [&](std::int32_t lo, std::int32_t hi) { return roll_in(rng, lo, hi); };
    Scratch scratch;
    int requests = 0, clear_boxes = 0, moved_goals = 0, found = 0, corridors = 0;
    for (int map_no = 0; map_no < 120; ++map_no) {
        // Some maps wider than three words of the box bitmap's rows.
        const bool wide = map_no % 4 == 1;
        const int cols = wide ? roll(140, 220) : roll(8, 72), rows = wide ? roll(6, 20) : roll(8, 72);
        RandomMap m = map_no % 3 == 0 ? random_map(rng, cols, rows)
                                      : RandomMap{cell_art(std::vector<std::string>(
                                                      static_cast<std::size_t>(rows), std::string(static_cast<std::size_t>(cols), '.'))),
                                                  {}};
        for (int b = roll(0, wide ? 8 : 4); b > 0; --b) {
            const std::int32_t x = roll(0, cols * 8), y = roll(0, rows * 8);
            m.boxes.push_back({x, y, x + roll(8, 64), y + roll(8, 64)});
        }
        const RegionMap regions = RegionMap::from_terrain(m.terrain);
        scratch.keep_clearance_for(static_cast<std::uint64_t>(map_no));
        for (int q = 0; q < 60; ++q) {
            PathRequest r;
            r.start_x = roll(0, cols * 8 - 1);
            r.start_y = roll(0, rows * 8 - 1);
            // Short requests too: paths of two, three and four cells take different forms.
            const std::int32_t reach = q % 3 == 0 ? 24 : cols * 8;
            r.goal_x = std::clamp(r.start_x + roll(-reach, reach), 0, cols * 8 - 1);
            r.goal_y = std::clamp(r.start_y + roll(-reach, reach), 0, rows * 8 - 1);
            r.half_width = roll(1, 12);
            r.half_height = q % 4 == 0 ? roll(1, 12) : r.half_width;
            const RegionMap* with = q % 5 == 0 ? nullptr : &regions;
            const auto want = plain_driver(m.terrain, m.boxes, r, with);
            Path got;
            const bool ok = find_path_with_regions(m.terrain, m.boxes, r, with, scratch, got);
            ++requests;
            ASSERT_EQ(ok, want.has_value()) << "map " << map_no << " request " << q;
            if (!want) continue;
            ++found;
            ASSERT_EQ(got, *want) << "map " << map_no << " request " << q;
            // How often the cases under test came up: a corridor through region centres, a
            // free goal cell and every cell between.
            const Cell s{r.start_x >> 3, r.start_y >> 3}, g{r.goal_x >> 3, r.goal_y >> 3};
            if (with) {
                const auto ids = with->region_path(s.c, s.r, g.c, g.r);
                const std::int32_t dc = std::abs(s.c - g.c), dr = std::abs(s.r - g.r);
                corridors += ids && ids->size() >= 3 && ids->size() <= 8 && 10 * std::max(dc, dr) + 4 * std::min(dc, dr) > 200;
            }
            auto free = [&](std::int32_t c, std::int32_t row) {
                return cell_free(m.terrain, m.boxes, c, row, r.half_width, r.half_height);
            };
            if (!free(g.c, g.r)) {
                ++moved_goals;
                continue;
            }
            bool all = free(s.c, s.r) && s != g;
            for (std::int32_t row = std::min(s.r, g.r); row <= std::max(s.r, g.r) && all; ++row)
                for (std::int32_t c = std::min(s.c, g.c); c <= std::max(s.c, g.c) && all; ++c) all = free(c, row);
            clear_boxes += all;
        }
    }
    EXPECT_GT(clear_boxes, requests / 5);
    EXPECT_GT(moved_goals, requests / 50);
    EXPECT_GT(found, requests / 2);
    EXPECT_GT(corridors, requests / 40);
}

// The thinning draws lines from a path cell to later ones, a cell per step of the longer axis,
// the other rounded toward zero. A wall of cells across the way from the centre of an open map,
// in each direction, shallow and steep: the detour's lines run every way past its ends, where
// rounding one cell the other way shows, and the waypoints match the plain driver's.
TEST(FindPath, ThinningLinesRoundTowardZeroInEveryDirection) {
    struct Case {
        std::int32_t dc, dr;
    } const cases[] = {{17, 5},   {-17, 5}, {17, -5},  {-17, -5}, {5, 17},  {-5, 17}, {5, -17},
                       {-5, -17}, {13, 13}, {-13, 13}, {19, 0},   {0, -19}, {18, 7},  {-7, -18}};
    const Cell centre{24, 24};
    int thinned = 0;
    for (const Case& c : cases) {
        for (const std::int32_t wall : {1, 2, 3}) {
            std::vector<std::string> art(48, std::string(48, '.'));
            // A wall across the middle of the way, `wall` cells to each side.
            const std::int32_t mc = centre.c + c.dc / 2, mr = centre.r + c.dr / 2;
            const bool across_rows = std::abs(c.dc) >= std::abs(c.dr);
            for (std::int32_t k = -wall; k <= wall; ++k) {
                const std::int32_t col = across_rows ? mc : mc + k, row = across_rows ? mr + k : mr;
                art[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] = '#';
            }
            const map::Terrain t = cell_art(art);
            const std::vector<BlockBox> boxes;
            PathRequest q;
            q.start_x = centre.c * 8 + 4;
            q.start_y = centre.r * 8 + 4;
            q.goal_x = (centre.c + c.dc) * 8 + 4;
            q.goal_y = (centre.r + c.dr) * 8 + 4;
            q.half_width = q.half_height = 3;
            const auto want = plain_driver(t, boxes, q, nullptr);
            Scratch scratch;
            Path got;
            const bool ok = find_path_with_regions(t, boxes, q, nullptr, scratch, got);
            ASSERT_TRUE(want.has_value()) << c.dc << "," << c.dr << " wall " << wall;
            ASSERT_TRUE(ok) << c.dc << "," << c.dr << " wall " << wall;
            EXPECT_EQ(got, *want) << c.dc << "," << c.dr << " wall " << wall;
            thinned += want->waypoints.size() >= 2;
        }
    }
    // Most detours keep a corner: the lines from the start were cut short.
    EXPECT_GT(thinned, 20);
}

}  // namespace
}  // namespace vornakel::path

/*
 * Checks the cell level of path finding, from a single clearance test up to whole searches. A
 * table of hand-computed cases pins cell_free, which then serves as the reference for FreeCells:
 * after begin has been given terrain, boxes and clearance, the memo must give the same answer for
 * each cell asked. The A* tests compare costs and cells on small drawn maps, and the last tests
 * fix the expansion limit and the order of the ring search. Random tests use fixed seeds, so a
 * failing round comes back on the next run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "core/rng.hpp"
#include "grids.hpp"
#include "path.hpp"
#include "path/scratch.hpp"

namespace vornakel::path {
namespace {

using test::cell_art;

constexpr std::int32_t I32_MAX = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t I32_MIN = std::numeric_limits<std::int32_t>::min();

TEST(CellFree, Table) {
    // 8 x 8 cells, (5, 5) unwalkable; a box over exactly cell (2, 2).
    std::vector<std::string> art(8, "........");
    art[5][5] = '#';
    const map::Terrain t = cell_art(art);
    // A cell is 8 pixels wide, so pixels 16 to 24 are exactly cell 2 on each axis.
    const std::vector<BlockBox> boxes = {{16, 16, 24, 24}};
    struct C {
        std::string name;
        std::int32_t col, row, hw, hh;
        bool free;
    };
    // The clearance box is centred on the cell and reaches hw and hh pixels each way. Cell 0 has
    // its centre at 4, so a half width of 4 covers 0 to 8 and one of 5 starts at -1, off the grid.
    // Edges that only touch do not overlap: cell 1 with 4 ends at 12 + 4 = 16, where the blocking
    // box begins. A negative half size turns the range round, so it holds no cell to refuse, even
    // off the grid.
    const std::vector<C> cases = {
        {"a walkable cell", 0, 0, 4, 4, true},
        {"a box reaching past the left edge", 0, 0, 5, 4, false},
        {"a box reaching past the top edge", 0, 0, 4, 5, false},
        {"the last column", 7, 0, 4, 4, true},
        {"a box reaching past the right edge", 7, 0, 5, 4, false},
        {"beside an unwalkable cell", 4, 5, 4, 4, true},
        {"reaching into an unwalkable cell", 4, 5, 5, 4, false},
        {"the unwalkable cell", 5, 5, 0, 0, false},
        {"on the blocking box", 2, 2, 4, 4, false},
        {"touching the box's left edge is no overlap", 1, 2, 4, 4, true},
        {"one pixel into the box", 1, 2, 5, 4, false},
        {"touching the box's right edge", 3, 2, 4, 4, true},
        {"touching the box's bottom edge", 2, 3, 4, 4, true},
        {"outside the grid", -1, 0, 4, 4, false},
        {"below the grid", 0, 8, 4, 4, false},
        {"an empty cell range tests no cell", -3, 0, -5, 4, true},
        {"saturating far outside", I32_MAX, I32_MIN, 4, 4, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cell_free(t, boxes, c.col, c.row, c.hw, c.hh), c.free) << c.name;
}

// The memo of the searches against the plain test, on random boxes and sizes.
TEST(CellFree, MemoAgreesWithThePlainTest) {
    std::vector<std::string> art(20, std::string(24, '.'));
    // The steps 7 and 11 share no factor with 20 and 24, so the pattern repeats only after 120 and
    // these 60 walls fall on different cells.
    for (int i = 0; i < 60; ++i) art[(i * 7) % 20][(i * 11) % 24] = '#';
    const map::Terrain t = cell_art(art);
    Lcg rng{1234};
    // Both ends are included: roll(0, 6) takes the value modulo 7. hi must not be below lo,
    // because hi = lo - 1 would divide by zero.
    auto roll = [&](std::int32_t lo, std::int32_t hi) {
        return lo + static_cast<std::int32_t>(rng.next() % static_cast<std::uint32_t>(hi - lo + 1));
    };
    // One memo serves all rounds, so an answer left over from earlier boxes or sizes shows up as a
    // mismatch.
    FreeCells memo;
    for (int round = 0; round < 200; ++round) {
        std::vector<BlockBox> boxes;
        const int n = roll(0, 6);
        for (int i = 0; i < n; ++i) {
            const std::int32_t x = roll(-40, 220), y = roll(-40, 180);
            // The size may be negative, so some boxes are empty or inverted, and the memo has to
            // treat them as the plain test does.
            boxes.push_back({x, y, x + roll(-8, 60), y + roll(-8, 60)});
        }
        if (round % 10 == 0) boxes.push_back({I32_MIN, I32_MIN, I32_MAX, roll(-10, 50)});
        // Now and then the half sizes take the extreme values, where adding them to a cell centre
        // would overflow 32 bits. Round 0 has both extremes together with the huge box above.
        const std::int32_t hw = round % 17 == 0 ? I32_MAX : roll(-6, 20);
        const std::int32_t hh = round % 19 == 0 ? I32_MIN : roll(-6, 20);
        memo.begin(t, boxes, hw, hh);
        // The loops go beyond the 20 rows and 24 columns on all sides, so the answers outside the
        // grid are compared too.
        for (std::int32_t r = -3; r < 27; ++r)
            for (std::int32_t c = -3; c < 31; ++c)
                ASSERT_EQ(memo.free(c, r), cell_free(t, boxes, c, r, hw, hh))
                    << "round " << round << " cell " << c << "," << r;
    }
}

// Clearance boxes from none to more than eight cells across, on a grid whose rows end off a word
// boundary and on one too narrow for a whole-word read: the memo against the plain test.
TEST(CellFree, MemoAgreesWithThePlainTestForNarrowAndWideBoxes) {
    Lcg rng{4321};
    auto roll = [&](std::int32_t lo, std::int32_t hi) {
        return lo + static_cast<std::int32_t>(rng.next() % static_cast<std::uint32_t>(hi - lo + 1));
    };
    for (const auto& [cols, rows] : {std::pair{21, 17}, std::pair{5, 9}}) {
        std::vector<std::string> art(static_cast<std::size_t>(rows), std::string(static_cast<std::size_t>(cols), '.'));
        for (std::string& line : art)
            for (char& ch : line)
                if (roll(0, 99) < 6) ch = '#';
        const map::Terrain t = cell_art(art);
        FreeCells memo;
        for (int round = 0; round < 120; ++round) {
            // Up to 23 the clearance is at most 46 pixels across, under six cells. From 24 to 70
            // it grows to 140 pixels, more than 17 cells. The two axes change on different rounds,
            // so wide and flat, narrow and tall, and large on both all occur.
            const std::int32_t hw = round % 3 == 0 ? roll(24, 70) : roll(0, 23);
            const std::int32_t hh = round % 4 == 0 ? roll(24, 70) : roll(0, 23);
            // Without boxes only the terrain and the grid edge can refuse a cell, which keeps this
            // test on the walls alone.
            memo.begin(t, {}, hw, hh);
            for (std::int32_t r = -2; r < rows + 2; ++r)
                for (std::int32_t c = -2; c < cols + 2; ++c)
                    ASSERT_EQ(memo.free(c, r), cell_free(t, {}, c, r, hw, hh))
                        << cols << "x" << rows << " round " << round << " size " << hw << "x" << hh << " cell " << c
                        << "," << r;
        }
    }
}

// Answers kept within an epoch for several clearance boxes at once, some sharing a width or a
// height, more of them than are kept, and boxes that change now and then.
TEST(CellFree, KeptAnswersPerClearanceAgreeWithThePlainTest) {
    std::vector<std::string> art(24, std::string(28, '.'));
    for (int i = 0; i < 90; ++i) art[(i * 5) % 24][(i * 13) % 28] = '#';
    const map::Terrain t = cell_art(art);
    // Pairs such as 4 x 4 and 4 x 10 share one side, so a kept answer found by width or height
    // alone would be the wrong one.
    const std::pair<std::int32_t, std::int32_t> sizes[] = {{4, 4}, {4, 10}, {10, 4}, {10, 10}, {11, 11}, {6, 8}};
    std::vector<BlockBox> boxes = {{40, 40, 90, 72}, {150, 10, 170, 120}};
    FreeCells memo;
    for (int round = 0; round < 60; ++round) {
        // A box is added in rounds 19, 39 and 59, in the middle of an epoch. The epoch number
        // stays the same, so the memo cannot rely on it alone to know that its answers are out of
        // date.
        if (round % 20 == 19) boxes.push_back({round * 3, 100, round * 3 + 30, 130});
        // Each run of six rounds goes through all six sizes and starts one further than the run
        // before: rounds 0 to 5 take 0 to 5, rounds 6 to 11 take 1, 2, 3, 4, 5, 0. Clearances
        // therefore come back after others have been used.
        const auto [hw, hh] = sizes[(round * 7 + round / 6) % 6];
        memo.begin(t, boxes, hw, hh, std::uint64_t{round < 30 ? 1u : 2u});
        for (std::int32_t r = -2; r < 30; ++r)
            for (std::int32_t c = -2; c < 34; ++c)
                ASSERT_EQ(memo.free(c, r), cell_free(t, boxes, c, r, hw, hh))
                    << "round " << round << " size " << hw << "x" << hh << " cell " << c << "," << r;
    }
}

// Boxes that move, vanish and appear between the plans of one clearance, with other clearances
// in between and grids of the same cell count but other sides: a bitmap kept from older boxes
// and corrected must answer like the plain test, and a free rectangle must hold free cells only.
TEST(CellFree, BitmapsOfMovedBoxesAgreeWithThePlainTest) {
    Lcg rng{57};
    auto roll = [&](std::int32_t lo, std::int32_t hi) {
        return lo + static_cast<std::int32_t>(rng.next() % static_cast<std::uint32_t>(hi - lo + 1));
    };
    std::vector<map::Terrain> grids;
    // All three have 672 cells, so the cell count cannot tell them apart. The last is 224 cells
    // wide, enough for a box to cover more than 64 cells in a row.
    for (const auto& [w, h] : {std::pair{28, 24}, std::pair{24, 28}, std::pair{224, 3}}) {
        std::vector<std::string> art(h, std::string(w, '.'));
        for (int i = 0; i < 40; ++i) art[roll(0, h - 1)][roll(0, w - 1)] = '#';
        grids.push_back(cell_art(art));
    }
    const std::pair<std::int32_t, std::int32_t> sizes[] = {{4, 4}, {10, 10}, {11, 11}, {4, 10}, {6, 8}, {0, 1}, {-3, 5}};
    std::vector<BlockBox> boxes;
    FreeCells memo;
    for (int round = 0; round < 400; ++round) {
        // The first 150 rounds stay on one grid, the next 150 change grid every seven rounds, and
        // the rest use the wide one.
        const map::Terrain& t = grids[round < 150 ? 0 : round < 300 ? (round / 7) % 3 : 2];
        const std::int32_t wpx = static_cast<std::int32_t>(t.cell_width) * 8;
        const std::int32_t hpx = static_cast<std::int32_t>(t.cell_height) * 8;
        switch (roll(0, 3)) {
        case 0:  // a new box, partly off the grid at times, some wider than 64 cells
            if (boxes.size() < 12) {
                const std::int32_t x = roll(-40, wpx), y = roll(-40, hpx);
                boxes.push_back({x, y, x + roll(1, round % 3 == 0 ? 1500 : 70), y + roll(1, 70)});
            }
            break;
        case 1:  // one goes
            // The check for an empty list is needed by roll as well, which would otherwise be
            // asked for the range 0 to -1.
            if (!boxes.empty()) boxes.erase(boxes.begin() + roll(0, static_cast<std::int32_t>(boxes.size()) - 1));
            break;
        case 2:  // one moves
            if (!boxes.empty()) {
                BlockBox& b = boxes[static_cast<std::size_t>(roll(0, static_cast<std::int32_t>(boxes.size()) - 1))];
                const std::int32_t dx = roll(-20, 20), dy = roll(-20, 20);
                b = {b.left + dx, b.top + dy, b.right + dx, b.bottom + dy};
            }
            break;
        default:  // the same boxes
            break;
        }
        // Two rounds in three choose between the first two sizes, so the same clearance returns
        // soon and its kept bitmap has to be corrected for the boxes that changed meanwhile. The
        // other rounds draw from all seven, including a negative half width.
        const auto [hw, hh] = sizes[static_cast<std::size_t>(roll(0, round % 3 == 0 ? 6 : 1))];
        memo.begin(t, boxes, hw, hh, std::uint64_t(round / 3));
        const std::int32_t cw = static_cast<std::int32_t>(t.cell_width), ch = static_cast<std::int32_t>(t.cell_height);
        for (std::int32_t r = 0; r < ch; ++r)
            for (std::int32_t c = 0; c < cw; ++c)
                ASSERT_EQ(memo.free(c, r), cell_free(t, boxes, c, r, hw, hh))
                    << "round " << round << " size " << hw << "x" << hh << " cell " << c << "," << r;
        for (int q = 0; q < 20; ++q) {
            const std::int32_t c0 = roll(0, cw - 1), r0 = roll(0, ch - 1);
            const std::int32_t c1 = roll(c0, std::min(cw - 1, c0 + 6)), r1 = roll(r0, std::min(ch - 1, r0 + 6));
            // Only a true answer is a promise. rect_free may say false for a rectangle that is
            // free, so false is skipped, and true is checked cell by cell with both corners
            // included.
            if (!memo.rect_free(c0, r0, c1, r1)) continue;
            for (std::int32_t r = r0; r <= r1; ++r)
                for (std::int32_t c = c0; c <= c1; ++c)
                    ASSERT_TRUE(cell_free(t, boxes, c, r, hw, hh)) << "round " << round << " cell " << c << "," << r;
        }
    }
}

std::vector<std::string> open_art(int w, int h) { return std::vector<std::string>(h, std::string(w, '.')); }

TEST(AstarCells, StepCosts) {
    const map::Terrain t = cell_art(open_art(12, 12));
    struct C {
        std::string name;
        Cell goal;
        std::int32_t cost;
        std::size_t cells;
    };
    // A straight step costs 10 and a diagonal one 14. Reaching (5, 2) takes two diagonal and three
    // straight steps, 2 * 14 + 3 * 10 = 58, and a path has one cell more than it has steps: 6.
    const std::vector<C> cases = {
        {"three straight steps", {3, 0}, 30, 4},
        {"three diagonal steps", {3, 3}, 42, 4},
        {"two diagonal and three straight", {5, 2}, 58, 6},
        {"straight down", {0, 11}, 110, 12},
    };
    for (const auto& c : cases) {
        // A half size of 4 is exactly one cell, so the clearance never reaches into a neighbour
        // and the costs depend on the steps alone.
        const auto p = astar_cells(t, {}, Cell{0, 0}, c.goal, 4, 4);
        ASSERT_TRUE(p.has_value()) << c.name;
        EXPECT_EQ(p->cost, c.cost) << c.name;
        ASSERT_EQ(p->cells.size(), c.cells) << c.name;
        EXPECT_EQ(p->cells.front(), (Cell{0, 0})) << c.name;
        EXPECT_EQ(p->cells.back(), c.goal) << c.name;
        // The cost is added up again from the cells, which catches a path whose steps do not match
        // its reported cost. A step longer than one cell ends the test first.
        std::int32_t sum = 0;
        for (std::size_t i = 1; i < p->cells.size(); ++i) {
            const std::int32_t dc = std::abs(p->cells[i].c - p->cells[i - 1].c);
            const std::int32_t dr = std::abs(p->cells[i].r - p->cells[i - 1].r);
            ASSERT_LE(std::max(dc, dr), 1) << c.name;
            sum += dc + dr == 2 ? 14 : 10;
        }
        EXPECT_EQ(sum, c.cost) << c.name;
    }
    // Exact cells are compared just where a single cheapest route exists. Towards (5, 2) the
    // straight and diagonal steps can come in several orders, so that case checks only cost and
    // length.
    const auto straight = astar_cells(t, {}, Cell{0, 0}, Cell{3, 0}, 4, 4);
    EXPECT_EQ(straight->cells, (std::vector<Cell>{{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
    const auto diagonal = astar_cells(t, {}, Cell{0, 0}, Cell{3, 3}, 4, 4);
    EXPECT_EQ(diagonal->cells, (std::vector<Cell>{{0, 0}, {1, 1}, {2, 2}, {3, 3}}));
}

TEST(AstarCells, DiagonalPastACornerIsRefused) {
    struct C {
        std::string name;
        std::vector<std::string> art;
        std::vector<BlockBox> boxes;
    };
    // The same art is used for terrain walls and for a blocking box, because a corner must be
    // refused for either reason.
    const std::vector<C> cases = {
        {"unwalkable cell beside the step", {"#.", ".."}, {}},
        {"the other side", {".#", "..", ".."}, {}},
        {"a blocking box beside the step", {"..", ".."}, {{0, 8, 8, 16}}},
    };
    // From (1, 0) or (0, 0) to the diagonal neighbour, one of the two side cells is not free.
    const auto a = astar_cells(cell_art(cases[0].art), cases[0].boxes, Cell{1, 0}, Cell{0, 1}, 4, 4);
    ASSERT_TRUE(a.has_value()) << cases[0].name;
    // The straight move from (1, 0) to (0, 1) would pass the wall at (0, 0), so the route goes
    // round through (1, 1) in two steps of 10 instead of one of 14.
    EXPECT_EQ(a->cells, (std::vector<Cell>{{1, 0}, {1, 1}, {0, 1}})) << cases[0].name;
    EXPECT_EQ(a->cost, 20) << cases[0].name;
    const auto b = astar_cells(cell_art(cases[1].art), cases[1].boxes, Cell{0, 0}, Cell{1, 1}, 4, 4);
    ASSERT_TRUE(b.has_value()) << cases[1].name;
    EXPECT_EQ(b->cells, (std::vector<Cell>{{0, 0}, {0, 1}, {1, 1}})) << cases[1].name;
    EXPECT_EQ(b->cost, 20) << cases[1].name;
    const auto c = astar_cells(cell_art(cases[2].art), cases[2].boxes, Cell{0, 0}, Cell{1, 1}, 4, 4);
    ASSERT_TRUE(c.has_value()) << cases[2].name;
    EXPECT_EQ(c->cells, (std::vector<Cell>{{0, 0}, {1, 0}, {1, 1}})) << cases[2].name;
    EXPECT_EQ(c->cost, 20) << cases[2].name;
    // The control case: the same step with nothing beside it costs 14, so the 20s above come from
    // the corner rule and not from a search without diagonals.
    const auto open = astar_cells(cell_art({"..", ".."}), {}, Cell{0, 0}, Cell{1, 1}, 4, 4);
    EXPECT_EQ(open->cost, 14) << "with both sides free the diagonal is taken";
}

// Routes that run along the last row and the last column of the grid: the search looks at no
// neighbour outside it, and a diagonal at the edge needs both its side cells.
TEST(AstarCells, RoutesAlongTheGridEdges) {
    const std::vector<std::string> art = {
        "#######.", "#######.", "#######.", "#######.", "#######.", "#######.", "#######.", "........",
    };
    const map::Terrain t = cell_art(art);
    // The routes must run along the real edge of the grid. If the terrain were larger than the
    // drawing, they would no longer test the edge, so the size is checked first.
    ASSERT_EQ(t.cell_width, 8u);
    ASSERT_EQ(t.cell_height, 8u);
    struct C {
        const char* name;
        Cell start, goal;
        std::int32_t cost;
    } const cases[] = {
        {"along the bottom row, then up the right column", {0, 7}, {7, 0}, 140},
        {"down the right column, then along the bottom row", {7, 0}, {0, 7}, 140},
        {"the bottom right corner", {7, 5}, {5, 7}, 40},
    };
    for (const C& c : cases) {
        const auto p = astar_cells(t, {}, c.start, c.goal, 4, 4);
        ASSERT_TRUE(p.has_value()) << c.name;
        EXPECT_EQ(p->cost, c.cost) << c.name;
        for (const Cell& cell : p->cells) EXPECT_TRUE(cell.c == 7 || cell.r == 7) << c.name;
    }
}

TEST(AstarCells, StartAndUnreachableGoals) {
    const map::Terrain t = cell_art({"..#..", "..#..", "..#.."});
    // When start and goal are the same, the path is that one cell at cost 0, and it is not an
    // empty result.
    EXPECT_EQ(astar_cells(t, {}, Cell{0, 0}, Cell{0, 0}, 4, 4), (CellPath{{{0, 0}}, 0}));
    EXPECT_EQ(astar_cells(t, {}, Cell{2, 0}, Cell{2, 0}, 4, 4), (CellPath{{{2, 0}}, 0}))
        << "the same cell even when it is not free";
    EXPECT_FALSE(astar_cells(t, {}, Cell{0, 0}, Cell{4, 0}, 4, 4).has_value()) << "behind a wall";
    EXPECT_FALSE(astar_cells(t, {}, Cell{0, 0}, Cell{9, 0}, 4, 4).has_value()) << "outside";
    // The start lies inside the wall and may still be left, so a unit standing on a blocked cell
    // can get out. The two steps to column 4 cost 20.
    const auto from_blocked = astar_cells(t, {}, Cell{2, 1}, Cell{4, 1}, 4, 4);
    ASSERT_TRUE(from_blocked.has_value()) << "the start cell is not tested";
    EXPECT_EQ(from_blocked->cost, 20);
}

// A one-cell row of `length` walkable cells.
map::Terrain row_of(std::uint32_t length) {
    map::Terrain t;
    // Terrain is sized in groups of four cells, so the length is rounded up: 120001 gives 30001
    // groups and 120004 cells. The extra cells stay unwalkable, as do the three rows below.
    t.width = (length + 3) / 4;
    t.height = 1;
    t.cell_width = 4 * t.width;
    t.cell_height = 4;
    const std::size_t n = std::size_t{t.cell_width} * t.cell_height;
    t.walkable.assign(n, 0);
    t.buildable.assign(n, 0);
    t.elevation.assign(n, 0);
    t.view_blocked.assign(n, 0);
    // The cells are stored row by row, so the index c alone addresses row 0.
    for (std::uint32_t c = 0; c < length; ++c) t.walkable[c] = 1;
    return t;
}

TEST(AstarCells, ExpansionLimit) {
    // Along a row, reaching cell L - 1 expands cells 0 to L - 2.
    const auto fits = astar_cells(row_of(120001), {}, Cell{0, 0}, Cell{120000, 0}, 4, 4);
    ASSERT_TRUE(fits.has_value());
    EXPECT_EQ(fits->cells.size(), 120001u);
    EXPECT_EQ(fits->cost, 1200000);
    // The limit lies between the two lengths: the first search needs 120000 expansions and
    // succeeds, while this one needs 120001 and finds nothing, although the row is open from end
    // to end.
    EXPECT_FALSE(astar_cells(row_of(120002), {}, Cell{0, 0}, Cell{120001, 0}, 4, 4).has_value());
}

TEST(RingSearch, OrderAndRadius) {
    const map::Terrain t = cell_art(open_art(16, 16));
    struct C {
        std::string name;
        std::vector<BlockBox> boxes;
        std::int32_t radius;
        std::optional<Cell> found;
    };
    const BlockBox centre{40, 40, 48, 48};  // cell (5, 5)
    // A ring is read from its top row, left to right, then each middle row at its left and right
    // end, then the bottom row. Each case blocks one more stretch, so the next cell in that order
    // is the answer. The radius is inclusive: with cells 3 to 7 blocked, radius 2 finds nothing,
    // and radius 3 gives the corner (5 - 3, 5 - 3) = (2, 2). The start cell (5, 5) is blocked in
    // all cases, so none of them shows what a free one gives.
    const std::vector<C> cases = {
        {"top-left of the first ring", {centre}, 8, Cell{4, 4}},
        {"top row blocked: left end of the middle row",
         {centre, {32, 32, 56, 40}}, 8, Cell{4, 5}},
        {"then the right end", {centre, {32, 32, 56, 40}, {32, 40, 40, 48}}, 8, Cell{6, 5}},
        {"then the bottom row, left to right",
         {centre, {32, 32, 56, 40}, {32, 40, 40, 48}, {48, 40, 56, 48}, {32, 48, 48, 56}}, 8,
         Cell{6, 6}},
        {"first ring all blocked: the second ring", {{32, 32, 56, 56}}, 8, Cell{3, 3}},
        {"nothing free within the radius", {{0, 0, 128, 128}}, 8, std::nullopt},
        {"radius limit", {{24, 24, 64, 64}}, 2, std::nullopt},
        {"just inside the limit", {{24, 24, 64, 64}}, 3, Cell{2, 2}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ring_search(t, c.boxes, Cell{5, 5}, c.radius, 4, 4), c.found) << c.name;
}

}  // namespace
}  // namespace vornakel::path

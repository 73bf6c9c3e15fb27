#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/rng.hpp"
#include "core/saturating.hpp"
#include "grids.hpp"
#include "path.hpp"

namespace vornakel::path {
namespace {

using test::tile_art;

// Labels as a picture: one character per tile, 'A' + region id, '#' for none.
std::vector<std::string> label_art(const RegionMap& m) {
    std::vector<std::string> rows;
    for (std::int32_t y = 0; y < m.height; ++y) {
        std::string row;
        for (std::int32_t x = 0; x < m.width; ++x) {
            const std::uint32_t l = m.labels[static_cast<std::size_t>(y * m.width + x)];
            row += l == NO_REGION ? '#' : static_cast<char>('A' + l);
        }
        rows.push_back(row);
    }
    return rows;
}

struct RegionExpect {
    TileBox box;
    std::uint32_t tiles;
    std::vector<std::uint32_t> neighbours;
};

struct MapCase {
    std::string name;
    std::vector<std::string> terrain;
    std::vector<std::string> labels;
    std::vector<RegionExpect> regions;
};

TEST(RegionMapFromTerrain, GoldenMaps) {
    const std::vector<MapCase> cases = {
        {"open 9 x 9 with one key: one region",
         std::vector<std::string>(9, "........."),
         std::vector<std::string>(9, "AAAAAAAAA"),
         {{{0, 0, 8, 8}, 81, {}}}},
        // The first rectangle stops at 7 x 7 (row limit); the absorb sweep adds column 7 and
        // row 7. The middle-ground strip splits into small regions that merge into their
        // smallest neighbours; the survivors are renumbered 0, 1, 2.
        {"9 x 9 low ground with a middle-ground strip on the right and bottom",
         {"........m", "........m", "........m", "........m", "........m", "........m",
          "........m", "........m", "mmmmmmmmm"},
         {"AAAAAAAAB", "AAAAAAAAB", "AAAAAAAAB", "AAAAAAAAB", "AAAAAAAAB", "AAAAAAAAB",
          "AAAAAAAAB", "AAAAAAAAC", "CCCCCCCCC"},
         {{{0, 0, 7, 7}, 64, {1, 2}}, {{8, 0, 8, 6}, 7, {0, 2}}, {{0, 7, 8, 8}, 10, {0, 1}}}},
        // Rectangles 8 x 2 are clamped to 6 x 2; the absorb sweep adds one column.
        {"corridor two tiles high",
         {"####################", "....................", "....................",
          "####################"},
         {"####################", "AAAAAAABBBBBBBCCCCCC", "AAAAAAABBBBBBBCCCCCC",
          "####################"},
         {{{0, 1, 6, 2}, 14, {1}}, {{7, 1, 13, 2}, 14, {0, 2}}, {{14, 1, 19, 2}, 12, {1}}}},
        // Rectangles 8 x 1 are clamped to 3 x 1, the sweeps add a tile on the far side; the
        // regions of 3 to 5 tiles then merge pairwise into their smallest neighbour.
        {"corridor one tile high",
         {"########################", "........................", "########################"},
         {"########################", "AAAAAAAAABBBBBBBBCCCCCCC", "########################"},
         {{{0, 1, 8, 1}, 9, {1}}, {{9, 1, 16, 1}, 8, {0, 2}}, {{17, 1, 23, 1}, 7, {1}}}},
        {"regions touching at a corner are neighbours",
         {"...###", "...###", "...###", "###...", "###...", "###..."},
         {"AAA###", "AAA###", "AAA###", "###BBB", "###BBB", "###BBB"},
         {{{0, 0, 2, 2}, 9, {1}}, {{3, 3, 5, 5}, 9, {0}}}},
        {"the other corner",
         {"###...", "###...", "###...", "...###", "...###", "...###"},
         {"###AAA", "###AAA", "###AAA", "BBB###", "BBB###", "BBB###"},
         {{{3, 0, 5, 2}, 9, {1}}, {{0, 3, 2, 5}, 9, {0}}}},
        {"high ground beside low ground",
         {"....hhhh", "....hhhh", "....hhhh", "....hhhh"},
         {"AAAABBBB", "AAAABBBB", "AAAABBBB", "AAAABBBB"},
         {{{0, 0, 3, 3}, 16, {1}}, {{4, 0, 7, 3}, 16, {0}}}},
        {"sight blockers make their own key",
         {"....ssss", "....ssss", "....ssss", "....ssss"},
         {"AAAABBBB", "AAAABBBB", "AAAABBBB", "AAAABBBB"},
         {{{0, 0, 3, 3}, 16, {1}}, {{4, 0, 7, 3}, 16, {0}}}},
        {"a small island without neighbours is kept",
         {"....##", "....##", "....##", "....##", "######", "#####."},
         {"AAAA##", "AAAA##", "AAAA##", "AAAA##", "######", "#####B"},
         {{{0, 0, 3, 3}, 16, {}}, {{5, 5, 5, 5}, 1, {}}}},
        {"no walkable tile", {"###", "###"}, {"###", "###"}, {}},
        // The first rectangle of 6 tiles or fewer (the 3 x 2 middle-ground block, taken before
        // the tail's 3 x 1 pieces) widens the earlier regions' boxes by a tile once: the high
        // ground takes the tail's second tile as well as its first.
        {"a rectangle of 6 tiles widens the earlier regions",
         {"hhhhhhhhhhhhh###", "hhh#############", "hhh#############", "hhh#############",
          "hhh#######mmm###", "hhh#######mmm###", "hhh#############"},
         {"AAAAACCCCCCCC###", "AAA#############", "AAA#############", "AAA#############",
          "AAA#######BBB###", "AAA#######BBB###", "AAA#############"},
         {{{0, 0, 4, 6}, 23, {2}}, {{10, 4, 12, 5}, 6, {}}, {{5, 0, 12, 0}, 8, {0}}}},
        // A block of 8 does not; the tail's first piece comes before the widening.
        {"a rectangle of 8 tiles does not",
         {"hhhhhhhhhhhhh###", "hhh#############", "hhh#############", "hhh#############",
          "hhh#######mmmm##", "hhh#######mmmm##", "hhh#############"},
         {"AAAACCCCCCCCC###", "AAA#############", "AAA#############", "AAA#############",
          "AAA#######BBBB##", "AAA#######BBBB##", "AAA#############"},
         {{{0, 0, 3, 6}, 22, {2}}, {{10, 4, 13, 5}, 8, {}}, {{4, 0, 12, 0}, 9, {0}}}},
    };
    for (const auto& c : cases) {
        const RegionMap m = RegionMap::from_terrain(tile_art(c.terrain));
        EXPECT_EQ(label_art(m), c.labels) << c.name;
        ASSERT_EQ(m.regions.size(), c.regions.size()) << c.name;
        for (std::size_t i = 0; i < c.regions.size(); ++i) {
            const Region& r = m.regions[i];
            const RegionExpect& e = c.regions[i];
            EXPECT_EQ(r.id, i) << c.name;
            EXPECT_EQ((TileBox{r.min_x, r.min_y, r.max_x, r.max_y}), e.box) << c.name << " region " << i;
            EXPECT_EQ(r.tile_count, e.tiles) << c.name << " region " << i;
            EXPECT_EQ(r.neighbours, e.neighbours) << c.name << " region " << i;
        }
    }
}

// A 100-tile-wide map: a middle-ground block at the top left beside an 8 x 8 low-ground
// region, and below them single-tile islands, which have no neighbours and never merge.
map::Terrain block_and_islands(std::int32_t block_w, std::int32_t block_h, int islands) {
    constexpr std::int32_t W = 100;
    std::vector<std::string> art;
    for (std::int32_t y = 0; y < 8; ++y) {
        std::string row(W, '#');
        for (std::int32_t x = 0; x < block_w + 8; ++x) {
            if (x < block_w && y < block_h) row[static_cast<std::size_t>(x)] = 'm';
            if (x >= block_w) row[static_cast<std::size_t>(x)] = '.';
        }
        art.push_back(row);
    }
    art.emplace_back(W, '#');
    for (int made = 0; made < islands;) {
        std::string row(W, '#');
        for (std::int32_t x = 0; x < W && made < islands; x += 2, ++made) row[static_cast<std::size_t>(x)] = '.';
        art.push_back(row);
        art.emplace_back(W, '#');
    }
    return tile_art(art);
}

// While 2500 regions or more remain, merge passes go on, the threshold rising by 2 after each
// pass without a merge; the last pass is the one at 64, which takes regions below 64 tiles.
TEST(RegionMapFromTerrain, MergePassesEndAfterTheThresholdPasses63) {
    struct Case {
        const char* name;
        std::int32_t block_w, block_h;  // 9 x 7 makes 63 tiles, 8 x 8 makes 64
        int islands;
        bool merged;
    } cases[] = {
        {"63 tiles merge in the pass at 64", 9, 7, 2500, true},
        {"64 tiles never merge", 8, 8, 2500, false},
        {"exactly 2500 regions go on", 9, 7, 2498, true},
        {"fewer than 2500 regions end the passes at once", 9, 7, 2497, false},
    };
    for (const auto& c : cases) {
        const RegionMap m = RegionMap::from_terrain(block_and_islands(c.block_w, c.block_h, c.islands));
        const std::uint32_t block = m.labels[0];
        const std::uint32_t beside = m.labels[static_cast<std::size_t>(c.block_w)];
        EXPECT_EQ(block == beside, c.merged) << c.name;
        EXPECT_EQ(m.regions.size(), static_cast<std::size_t>(c.islands) + (c.merged ? 1 : 2)) << c.name;
        ASSERT_LT(block, m.regions.size()) << c.name;
        EXPECT_EQ(m.regions[block].tile_count, c.merged ? 127u : static_cast<std::uint32_t>(c.block_w * c.block_h))
            << c.name;
    }
}

TEST(RegionMapFromTerrain, EveryRegionKeepsOneKeyWhenNothingIsSmall) {
    // Bands of three keys 8 tiles wide: 8 x 7 rectangles plus one absorbed row, none small
    // enough to merge, so none mixes keys.
    std::vector<std::string> art;
    for (int y = 0; y < 16; ++y) {
        std::string row;
        for (int x = 0; x < 24; ++x) row += x < 8 ? '.' : (x < 16 ? 'm' : 'h');
        art.push_back(row);
    }
    const map::Terrain t = tile_art(art);
    const RegionMap m = RegionMap::from_terrain(t);
    ASSERT_EQ(m.regions.size(), 6u);
    std::vector<int> key(m.regions.size(), -1);
    for (std::int32_t y = 0; y < m.height; ++y)
        for (std::int32_t x = 0; x < m.width; ++x) {
            const std::uint32_t l = m.labels[static_cast<std::size_t>(y * m.width + x)];
            ASSERT_LT(l, m.regions.size());
            const int k = t.tile_height_flags(x, y);
            if (key[l] == -1) key[l] = k;
            EXPECT_EQ(key[l], k) << x << "," << y;
        }
    std::uint32_t total = 0;
    for (const Region& r : m.regions) {
        EXPECT_EQ(r.tile_count, 64u);
        total += r.tile_count;
    }
    EXPECT_EQ(total, 16u * 24u);
}

// The neighbour lists that construction keeps up through the merges are the ones a full rescan
// of the final labels gives.
TEST(RegionMapFromTerrain, NeighbourListsMatchARescan) {
    const char keys[] = {'.', '.', 'm', 'h', 's', '#'};
    for (std::uint64_t seed = 1; seed <= 12; ++seed) {
        Lcg rng{seed};
        const int w = 20 + static_cast<int>(seed * 7 % 50), h = 15 + static_cast<int>(seed * 5 % 40);
        // Blobs for some seeds, tile by tile noise for the others.
        std::vector<std::string> art(static_cast<std::size_t>(h), std::string(static_cast<std::size_t>(w), '.'));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::uint32_t v = seed % 2 ? rng.next() : static_cast<std::uint32_t>((x / 5) * 31 + (y / 4) * 17);
                art[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = keys[v % 6];
            }
        const RegionMap m = RegionMap::from_terrain(tile_art(art));
        RegionMap rescanned = m;
        rescanned.rebuild_adjacency();
        EXPECT_EQ(rescanned.regions, m.regions) << "seed " << seed;
    }
}

TEST(AbsorbSweep, ChangesCountForLaterTilesAndTwoPassesReachBack) {
    constexpr std::uint32_t K = 0x40000000u, N = NO_REGION;
    // Region 7 at (3, 1). Pass one: (3, 0) and then (2, 1), a side neighbour of region 7 in
    // the same pass; pass two: (2, 0). (1, 0) is visited before (2, 0) changes, so it stays.
    std::vector<std::uint32_t> labels = {K, K, K, K,  //
                                         K, N, K, 7};
    RegionMap::absorb_sweep(labels, 4, 2, TileBox{0, 0, 3, 1}, K, 7);
    EXPECT_EQ(labels, (std::vector<std::uint32_t>{K, K, 7, 7, K, N, 7, 7}))
        << "pass 1 reaches (3,0) and (2,1); pass 2 (2,0) only, as (1,0) is visited before it";
}

TEST(RegionMapFromTerrain, RebuildAdjacencySkipsLabelsWithoutARegion) {
    RegionMap m;
    m.width = 3;
    m.height = 1;
    m.labels = {0, 9, 1};
    m.regions.resize(2);
    m.rebuild_adjacency();
    EXPECT_TRUE(m.regions[0].neighbours.empty());
    EXPECT_TRUE(m.regions[1].neighbours.empty());
}

// A row of n one-tile regions, each touching the next.
RegionMap chain(std::uint32_t n) {
    RegionMap m;
    m.width = static_cast<std::int32_t>(n);
    m.height = 1;
    for (std::uint32_t i = 0; i < n; ++i) {
        m.labels.push_back(i);
        Region r;
        r.id = i;
        r.min_x = r.max_x = static_cast<std::int32_t>(i);
        r.tile_count = 1;
        m.regions.push_back(r);
    }
    m.rebuild_adjacency();
    return m;
}

TEST(RegionPath, ExpansionLimit) {
    // Reaching region n - 1 of a chain expands regions 0 to n - 2.
    const RegionMap fits = chain(125);
    const auto found = fits.region_path(0, 0, 4 * 124, 0);
    ASSERT_TRUE(found.has_value());
    ASSERT_EQ(found->size(), 125u);
    for (std::uint32_t i = 0; i < 125; ++i) EXPECT_EQ((*found)[i], i);
    const RegionMap too_long = chain(126);
    EXPECT_FALSE(too_long.region_path(0, 0, 4 * 125, 0).has_value());
    EXPECT_TRUE(too_long.region_path(4, 0, 4 * 125, 0).has_value()) << "one region shorter";
}

TEST(RegionPath, Queries) {
    // The two-high corridor: regions 0 (tiles 0-6), 1 (7-13), 2 (14-19) on rows 1 and 2.
    const RegionMap m = RegionMap::from_terrain(tile_art(
        {"####################", "....................", "....................",
         "####################"}));
    ASSERT_EQ(m.regions.size(), 3u);
    struct Q {
        std::string name;
        std::int32_t sc, sr, gc, gr;
        std::optional<std::vector<std::uint32_t>> expect;
    };
    const std::vector<Q> cases = {
        {"across the corridor", 1, 5, 79, 11, std::vector<std::uint32_t>{0, 1, 2}},
        {"backwards", 79, 4, 0, 4, std::vector<std::uint32_t>{2, 1, 0}},
        {"neighbours", 27, 4, 28, 4, std::vector<std::uint32_t>{0, 1}},
        {"same region", 0, 4, 27, 11, std::vector<std::uint32_t>{0}},
        {"start on a tile without region", 0, 3, 40, 4, std::nullopt},
        {"goal on a tile without region", 0, 4, 40, 12, std::nullopt},
        {"negative start column", -1, 4, 40, 4, std::nullopt},
        {"negative goal row", 0, 4, 40, -1, std::nullopt},
        {"start right of the map", 80, 4, 0, 4, std::nullopt},
        {"goal below the map", 0, 4, 0, 16, std::nullopt},
    };
    for (const auto& q : cases) EXPECT_EQ(m.region_path(q.sc, q.sr, q.gc, q.gr), q.expect) << q.name;
}

TEST(RegionPath, SeparateIslandsHaveNoPath) {
    const RegionMap m = RegionMap::from_terrain(tile_art({"...#...", "...#...", "...#..."}));
    ASSERT_EQ(m.regions.size(), 2u);
    EXPECT_FALSE(m.region_path(0, 0, 27, 0).has_value());
}

// The region search written plainly: each distance from the centres by approx_distance of the
// clamped differences, worked out where it is needed.
std::optional<std::vector<std::uint32_t>> plain_region_path(const RegionMap& m, std::uint32_t start,
                                                            std::uint32_t goal) {
    if (start == goal) return std::vector<std::uint32_t>{start};
    const auto clamp32 = [](std::int64_t v) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                                  std::numeric_limits<std::int32_t>::max()));
    };
    const auto dist = [&](std::uint32_t a, std::uint32_t b) {
        const Region &ra = m.regions[a], &rb = m.regions[b];
        return approx_distance(clamp32((std::int64_t{ra.centre_x()} - rb.centre_x()) * 4),
                               clamp32((std::int64_t{ra.centre_y()} - rb.centre_y()) * 4));
    };
    const auto n = static_cast<std::uint32_t>(m.regions.size());
    RetailOpen open(n);
    std::vector<std::int32_t> g(n, std::numeric_limits<std::int32_t>::max());
    std::vector<std::uint32_t> parent(n, NO_REGION);
    std::vector<bool> closed(n, false);
    g[start] = 0;
    open.push_or_decrease(start, dist(start, goal));
    for (std::uint32_t expanded = 0;;) {
        const std::optional<std::uint32_t> cur = open.pop_min();
        if (!cur) return std::nullopt;
        if (*cur == goal) break;
        closed[*cur] = true;
        if (expanded++ == REGION_EXPANSION_LIMIT) return std::nullopt;
        for (const std::uint32_t nb : m.regions[*cur].neighbours) {
            if (nb >= n || closed[nb]) continue;
            const std::int32_t G = saturating_add(g[*cur], dist(*cur, nb));
            if (G < g[nb]) {
                g[nb] = G;
                parent[nb] = *cur;
                open.push_or_decrease(nb, saturating_add(G, dist(nb, goal)));
            }
        }
    }
    std::vector<std::uint32_t> out;
    for (std::uint32_t at = goal; at != NO_REGION; at = parent[at]) {
        out.push_back(at);
        if (at == start) break;
    }
    std::reverse(out.begin(), out.end());
    return out;
}

// Regions one tile each on a row, their boxes set by hand: centres a few tiles apart as on any
// map, apart by about the bound under which no difference needs clamping, and so far apart
// that the differences clamp on one axis. The search finds the plain search's regions.
TEST(RegionPath, MatchesAPlainSearchNearAndFarApart) {
    struct Scale {
        std::int32_t spread;  // centres lie within this many tiles of each other
        std::int32_t small;   // on the other axis, within this many
        const char* what;
    } const scales[] = {
        {200, 200, "a map's size"},
        {(1 << 27) + 3, 1 << 20, "about the bound, both axes"},
        {1 << 27, 90, "about the bound, one axis"},
        {(1 << 30) - 1, 50, "clamped on one axis"},
    };
    Lcg rng{0xAE610};
    const auto below = [&](std::int32_t n) { return static_cast<std::int32_t>(rng.next() % static_cast<std::uint32_t>(n)); };
    int found = 0, clamped = 0;
    for (const Scale& sc : scales) {
        for (int map_no = 0; map_no < 20; ++map_no) {
            const std::uint32_t n = 30 + static_cast<std::uint32_t>(below(30));
            RegionMap m;
            m.width = static_cast<std::int32_t>(n);
            m.height = 1;
            for (std::uint32_t i = 0; i < n; ++i) {
                m.labels.push_back(i);
                Region r;
                r.id = i;
                r.tile_count = 1;
                const bool wide_x = map_no % 2 == 0;
                const std::int32_t x = below(sc.spread) - sc.spread / 2, y = below(sc.small) - sc.small / 2;
                r.min_x = wide_x ? x : y;
                r.min_y = wide_x ? y : x;
                r.max_x = r.min_x + below(5);
                r.max_y = r.min_y + below(5);
                m.regions.push_back(r);
            }
            // A chain through every region, so most pairs connect, and links across it.
            const auto link = [&](std::uint32_t a, std::uint32_t b) {
                auto& la = m.regions[a].neighbours;
                if (a == b || std::find(la.begin(), la.end(), b) != la.end()) return;
                la.push_back(b);
                m.regions[b].neighbours.push_back(a);
            };
            for (std::uint32_t i = 0; i + 1 < n; ++i) link(i, i + 1);
            for (std::uint32_t k = 0; k < n; ++k)
                link(static_cast<std::uint32_t>(below(static_cast<std::int32_t>(n))),
                     static_cast<std::uint32_t>(below(static_cast<std::int32_t>(n))));
            for (int q = 0; q < 20; ++q) {
                const auto a = static_cast<std::uint32_t>(below(static_cast<std::int32_t>(n)));
                const auto b = static_cast<std::uint32_t>(below(static_cast<std::int32_t>(n)));
                const auto want = plain_region_path(m, a, b);
                const auto got = m.region_path(4 * static_cast<std::int32_t>(a), 0, 4 * static_cast<std::int32_t>(b), 0);
                ASSERT_EQ(got, want) << sc.what << ", map " << map_no << ", " << a << " to " << b;
                found += want.has_value();
                const std::int64_t dx = std::int64_t{m.regions[a].centre_x()} - m.regions[b].centre_x();
                const std::int64_t dy = std::int64_t{m.regions[a].centre_y()} - m.regions[b].centre_y();
                clamped += std::max(std::abs(dx), std::abs(dy)) * 4 > std::numeric_limits<std::int32_t>::max();
            }
        }
    }
    EXPECT_GT(found, 1000);
    EXPECT_GT(clamped, 50);  // the clamped scale came up
}

TEST(ApproxDistance, Table) {
    struct C {
        std::int32_t dx, dy, d;
    };
    // With M >= 4m the larger difference; otherwise M - M/16 - M/64 + J/4 + J/128, J = 1.5m.
    const std::vector<C> cases = {{0, 0, 0},       {12, 3, 12},   {-12, 3, 12},  {3, -12, 12},
                                  {100, 100, 131}, {40, 30, 49},  {-64, -32, 71}, {16, 5, 16}};
    for (const auto& c : cases) EXPECT_EQ(approx_distance(c.dx, c.dy), c.d) << c.dx << "," << c.dy;
}

}  // namespace
}  // namespace vornakel::path

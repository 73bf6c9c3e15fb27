/*
 * Checks how creep is laid out and how it grows and recedes, on small open maps with a few
 * buildings. A rebuild turns the finished providers into a target grid and fills their footprints.
 * Spread passes then move each tile's level towards that target, and the creep grid holds 1 where
 * the level is above 0. The tests either call the rebuild and the pass directly, or set the tick
 * and call the step that runs both. The spread pass is also compared with a plain tile-by-tile
 * version on random grids, and the terrain's own rule for creep tiles is checked by itself.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "common.hpp"
#include "core/rng.hpp"

namespace vornakel::vision_test {
namespace {

// Tile 20 starts at pixel 640, so its centre is 640 + 16 = 656.
constexpr std::int32_t HX = 656, HY = 656;  // a hatchery with centre tile (20, 20)

World creep_world(map::Terrain t) {
    World w = WorldBuilder(test_data()).terrain(std::move(t)).build();
    // rebuild_creep leaves the grids alone while this flag is clear, so tests that call it
    // directly need the flag set first.
    w.creep_dirty = true;
    return w;
}

// Takes pixel coordinates and returns the unit's index in w.units, which tests use to change or
// kill it.
std::size_t add(World& w, std::uint16_t type, std::int32_t x, std::int32_t y) {
    auto i = w.spawn(0, type, x, y);
    EXPECT_TRUE(i);
    return *i;
}

// Row-major lookup with no bounds check: the tile must lie on the map, as a tx of -1 would read
// the end of the row above.
std::uint8_t at(const std::vector<std::uint8_t>& grid, const World& w, std::int64_t tx, std::int64_t ty) {
    return grid[static_cast<std::size_t>(ty * w.terrain.width + tx)];
}

// Four tiles by three, not centred on tile (20, 20): two columns to its left, one to its right,
// one row above and one below.
bool in_hatchery_footprint(std::int64_t tx, std::int64_t ty) { return tx >= 18 && tx <= 21 && ty >= 19 && ty <= 21; }

TEST(Creep, HatcheryFootprintAndReach) {
    World w = creep_world(fixtures::open_terrain(40, 40));
    add(w, HATCHERY, HX, HY);
    w.rebuild_creep();
    EXPECT_FALSE(w.creep_dirty);
    for (std::int64_t ty = 0; ty < 40; ++ty) {
        for (std::int64_t tx = 0; tx < 40; ++tx) {
            const std::int64_t dx = 32 * tx + 16 - HX, dy = 32 * ty + 16 - HY;
            // An ellipse around the hatchery's centre, measured to tile centres in pixels. Tile
            // (10, 20) has dx = -320, and 25 * 320 * 320 is exactly 2,560,000, so it is in; tile
            // (9, 20) has dx = -352 and is out. Downwards, 6 tiles give 64 * 192 * 192 =
            // 2,359,296, in, and 7 tiles give 3,211,264, out.
            const bool reach = tx >= 10 && tx <= 30 && ty >= 14 && ty <= 26 && 25 * dx * dx + 64 * dy * dy <= 2'560'000;
            const bool foot = in_hatchery_footprint(tx, ty);
            EXPECT_EQ(at(w.creep_target, w, tx, ty), reach || foot ? 1 : 0) << tx << "," << ty;
            // The rebuild puts the footprint at full level at once; the rest of the target stays
            // at 0 until passes reach it.
            EXPECT_EQ(at(w.creep_level, w, tx, ty), foot ? 3 : 0) << tx << "," << ty;
            EXPECT_EQ(at(w.creep, w, tx, ty), foot ? 1 : 0) << tx << "," << ty;
        }
    }
    // The ends named by the reach: columns 10 to 30 in row 20, rows 14 to 26 in column 20.
    EXPECT_EQ(at(w.creep_target, w, 10, 20), 1);
    EXPECT_EQ(at(w.creep_target, w, 9, 20), 0);
    EXPECT_EQ(at(w.creep_target, w, 30, 20), 1);
    EXPECT_EQ(at(w.creep_target, w, 31, 20), 0);
    EXPECT_EQ(at(w.creep_target, w, 20, 14), 1);
    EXPECT_EQ(at(w.creep_target, w, 20, 13), 0);
    EXPECT_EQ(at(w.creep_target, w, 20, 26), 1);
    EXPECT_EQ(at(w.creep_target, w, 20, 27), 0);
}

// A tile gains a level when a side neighbour had creep before the pass. Column 22 touches the
// footprint's column 21 and starts on the first pass; column 23 has to wait until 22 has a level,
// so each column runs one pass behind the one before it.
TEST(Creep, GrowsOneLevelPerPassUpToThree) {
    World w = creep_world(fixtures::open_terrain(40, 40));
    add(w, HATCHERY, HX, HY);
    w.rebuild_creep();
    struct Want {
        std::uint8_t next_to_footprint, two_away, three_away;
    } want[] = {{1, 0, 0}, {2, 1, 0}, {3, 2, 1}, {3, 3, 2}, {3, 3, 3}};
    for (std::size_t pass = 0; pass < std::size(want); ++pass) {
        // step_creep does its work on multiples of 8, so each round lands on the next pass.
        w.tick = 8 * (pass + 1);
        w.step_creep();
        EXPECT_EQ(at(w.creep_level, w, 22, 20), want[pass].next_to_footprint) << pass;
        EXPECT_EQ(at(w.creep_level, w, 23, 20), want[pass].two_away) << pass;
        EXPECT_EQ(at(w.creep_level, w, 24, 20), want[pass].three_away) << pass;
        EXPECT_EQ(at(w.creep, w, 23, 20), want[pass].two_away > 0 ? 1 : 0) << pass;
        // Diagonal neighbours do not feed a tile: (22, 18) touches the footprint only at a corner.
        if (pass == 0) {
            EXPECT_EQ(at(w.creep_level, w, 22, 18), 0);
        }
    }
    // Calling the pass directly skips the tick check. The target's far end at (30, 20) is 9 steps
    // from the footprint, so it gets level 1 on pass 9 and level 3 on pass 11, well within the 25
    // passes run in all.
    for (int pass = 0; pass < 20; ++pass) w.spread_creep();
    for (std::size_t i = 0; i < w.creep_level.size(); ++i)
        EXPECT_EQ(w.creep_level[i], w.creep_target[i] ? 3 : 0) << i;
}

TEST(Creep, TicksBetweenPassesChangeNothing) {
    World w = creep_world(fixtures::open_terrain(40, 40));
    add(w, HATCHERY, HX, HY);
    w.tick = 8;
    w.step_creep();
    const World before = w;
    for (std::uint64_t t = 9; t < 16; ++t) {
        w.tick = t;
        w.creep_dirty = true;  // even with a rebuild asked for
        w.step_creep();
        EXPECT_EQ(w.creep_level, before.creep_level) << t;
        EXPECT_EQ(w.creep_target, before.creep_target) << t;
        // The request is kept rather than dropped, so the next pass can still act on it.
        EXPECT_TRUE(w.creep_dirty) << t;
    }
    // The rebuild alone does nothing until asked.
    w.creep_dirty = false;
    // Cleared by hand because kill_unit would set creep_dirty again; the target must stay as it
    // was although its provider is gone.
    w.units[0].alive = false;
    w.rebuild_creep();
    EXPECT_EQ(w.creep_target, before.creep_target);
}

TEST(Creep, RecedesWhenItsProviderDies) {
    World w = creep_world(fixtures::open_terrain(40, 40));
    const std::size_t h = add(w, HATCHERY, HX, HY);
    w.rebuild_creep();
    w.tick = 8;
    w.step_creep();
    ASSERT_EQ(at(w.creep_level, w, 22, 20), 1);
    w.kill_unit(h);
    EXPECT_TRUE(w.creep_dirty);
    w.tick = 16;
    // Tile (22, 20) had only level 1, so it is bare after this step, while the footprint still has
    // a level left.
    w.step_creep();  // the rebuild lowers the footprint to 2, the pass to 1
    EXPECT_EQ(at(w.creep_level, w, 20, 20), 1);
    EXPECT_EQ(at(w.creep_level, w, 22, 20), 0);
    EXPECT_EQ(at(w.creep, w, 20, 20), 1);
    w.tick = 24;
    w.step_creep();
    EXPECT_EQ(at(w.creep_level, w, 20, 20), 0);
    EXPECT_EQ(w.creep, std::vector<std::uint8_t>(40 * 40, 0));
    EXPECT_EQ(w.creep_target, std::vector<std::uint8_t>(40 * 40, 0));
}

// Each block builds its own world, so units of one case do not affect the next.
TEST(Creep, ObstaclesAndUnfinishedProviders) {
    {
        World w = creep_world(fixtures::open_terrain(40, 40));
        const std::size_t h = add(w, HATCHERY, HX, HY);
        w.units[h].completed = false;
        w.rebuild_creep();
        EXPECT_EQ(w.creep_target, std::vector<std::uint8_t>(40 * 40, 0)) << "an unfinished hatchery";
    }
    {
        // A finished hatchery with an unfinished one beside it: the second gives no creep and
        // stands in the way, and creep flows around it.
        World w = creep_world(fixtures::open_terrain(40, 40));
        add(w, HATCHERY, HX, HY);
        const std::size_t other = add(w, HATCHERY, HX + 160, HY);  // centre tile (25, 20)
        w.units[other].completed = false;
        w.rebuild_creep();
        for (std::int64_t tx = 23; tx <= 26; ++tx)
            for (std::int64_t ty = 19; ty <= 21; ++ty) EXPECT_EQ(at(w.creep_target, w, tx, ty), 0) << tx << "," << ty;
        // Still inside the reach and on free ground: an obstacle takes out its own tiles, not
        // those behind it, as long as creep can get round.
        EXPECT_EQ(at(w.creep_target, w, 27, 20), 1);
        EXPECT_EQ(at(w.creep_target, w, 22, 20), 1);
    }
    {
        World w = creep_world(fixtures::open_terrain(40, 40));
        add(w, HATCHERY, HX, HY);
        add(w, MINERALS, 800, 656);  // tiles (24, 20) and (25, 20)
        add(w, BARRACKS, HX, HY - 160);  // tiles (18..21, 14..16)
        w.rebuild_creep();
        EXPECT_EQ(at(w.creep_target, w, 24, 20), 0);
        EXPECT_EQ(at(w.creep_target, w, 25, 20), 0);
        EXPECT_EQ(at(w.creep_target, w, 26, 20), 1);
        EXPECT_EQ(at(w.creep_target, w, 20, 15), 0);
        // A free row between the barracks, which ends at row 16, and the hatchery, which starts at
        // row 19.
        EXPECT_EQ(at(w.creep_target, w, 20, 17), 1);
    }
}

TEST(Creep, UnbuildableGroundBelowStopsCreepOneTileAbove) {
    map::Terrain t = fixtures::open_terrain(40, 40);
    // The whole row is blocked, from one side of the map to the other, so that there is no way
    // round it.
    for (std::uint32_t x = 0; x < 40; ++x) set_tile_buildable(t, x, 24, false);
    World w = creep_world(t);
    add(w, HATCHERY, HX, HY);
    w.rebuild_creep();
    EXPECT_EQ(at(w.creep_target, w, 20, 22), 1);
    // This row is buildable itself, but a tile also needs buildable ground directly below it.
    EXPECT_EQ(at(w.creep_target, w, 20, 23), 0);
    EXPECT_EQ(at(w.creep_target, w, 20, 24), 0);
    // Within the reach and on good ground, yet cut off from the hatchery by the blocked row: the
    // target has to connect to its provider.
    EXPECT_EQ(at(w.creep_target, w, 20, 25), 0);
}

TEST(Creep, BottomRowCarriesCreep) {
    World w = creep_world(fixtures::open_terrain(40, 24));
    add(w, HATCHERY, HX, HY);
    w.rebuild_creep();
    // Row 23 is the last of 24, so there is no row below to rule it out.
    EXPECT_EQ(at(w.creep_target, w, 20, 23), 1);
    EXPECT_EQ(at(w.creep_target, w, 20, 14), 1);
}

TEST(Creep, ProvidersAtTheMapEdge) {
    // Footprint and reach are clipped to the map.
    World w = creep_world(fixtures::open_terrain(12, 12));
    add(w, CREEP_COLONY, 0, 0);
    // Pixel 374 falls in tile 11, the last column and row.
    add(w, LAIR, 12 * 32 - 10, 12 * 32 - 10);
    w.rebuild_creep();
    EXPECT_EQ(at(w.creep_level, w, 0, 0), 3);
    EXPECT_EQ(at(w.creep_level, w, 11, 11), 3);
    EXPECT_EQ(at(w.creep_target, w, 5, 0), 1);
    w.tick = 8;
    w.step_creep();
    // The colony's footprint, columns and rows -1 to 0, is clipped to tile (0, 0).
    EXPECT_EQ(at(w.creep_level, w, 1, 0), 1);
    EXPECT_EQ(at(w.creep_level, w, 0, 1), 1);
    // Touches the clipped footprint only at a corner, so the first pass does not feed it.
    EXPECT_EQ(at(w.creep_level, w, 1, 1), 0);
}

// The spread pass read plainly: every tile from a copy of the levels before the pass.
void plain_spread(World& w) {
    const std::int64_t width = w.terrain.width, height = w.terrain.height;
    // Neighbours are read from this copy; reading the live grid would let a tile grown in this
    // pass feed the next one, and creep would run along a row in a single pass.
    const std::vector<std::uint8_t> old = w.creep_level;
    for (std::int64_t ty = 0; ty < height; ++ty) {
        for (std::int64_t tx = 0; tx < width; ++tx) {
            const std::size_t i = static_cast<std::size_t>(ty * width + tx);
            const std::uint8_t level = old[i];
            // Any target other than 0 counts as wanted, so 2 behaves like 1. Without a target the
            // level drops by one per pass and stops at 0.
            if (w.creep_target[i] == 0) {
                w.creep_level[i] = level > 0 ? level - 1 : 0;
            } else if (level < 3) {
                // The tile's own level does not feed it: a lone tile at level 2 stays at 2. The
                // edge checks keep i - 1 and i + 1 from reaching into the neighbouring row. Levels
                // of 3 and above on a target are left as they are.
                const bool fed = (tx > 0 && old[i - 1] > 0) || (tx + 1 < width && old[i + 1] > 0) ||
                                 (ty > 0 && old[i - static_cast<std::size_t>(width)] > 0) ||
                                 (ty + 1 < height && old[i + static_cast<std::size_t>(width)] > 0);
                if (fed) w.creep_level[i] = level + 1;
            }
        }
    }
    // Every bit is written anew from the level, which also corrects bits that disagreed with it
    // beforehand.
    for (std::size_t i = 0; i < old.size(); ++i) w.creep[i] = w.creep_level[i] > 0;
}

TEST(Creep, SpreadMatchesThePlainPassOnRandomGrids) {
    // Patches of targets and levels (full creep, empty ground, levels past full, targets other
    // than 1, creep bits out of step with the levels) on widths that are and are not multiples
    // of 8, down to one column and one row.
    Lcg g{2024};
    // The fixed seed gives the same grids on every run, so a failing round can be repeated.
    const auto below = [&](std::uint32_t n) { return static_cast<std::uint32_t>(g.next() % n); };
    const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{1, 1}, {1, 9}, {9, 1}, {8, 8}, {16, 3},
                                                             {17, 13}, {40, 40}, {63, 21}, {64, 64}};
    for (const auto& [width, height] : sizes) {
        for (int round = 0; round < 12; ++round) {
            World w = creep_world(fixtures::open_terrain(width, height));
            const std::size_t tiles = std::size_t{width} * height;
            w.creep.assign(tiles, 0);
            w.creep_level.assign(tiles, 0);
            w.creep_target.assign(tiles, 0);
            const std::uint32_t patches = 1 + below(6);
            for (std::uint32_t p = 0; p < patches; ++p) {
                const std::uint32_t x0 = below(width), y0 = below(height);
                // At least one tile each way, up to 20 by 12, clipped to the grid.
                const std::uint32_t x1 = std::min(width, x0 + 1 + below(20)), y1 = std::min(height, y0 + 1 + below(12));
                const std::uint32_t kind = below(4);
                for (std::uint32_t y = y0; y < y1; ++y) {
                    for (std::uint32_t x = x0; x < x1; ++x) {
                        const std::size_t i = std::size_t{y} * width + x;
                        // Kind 0 is empty ground, 1 full creep on target, 2 a target with levels
                        // from 0 to 4, and 3 bare ground with targets from 0 to 2. Later patches
                        // overwrite earlier ones.
                        w.creep_target[i] = kind == 3 ? static_cast<std::uint8_t>(below(3)) : kind != 0;
                        w.creep_level[i] = kind == 2 ? static_cast<std::uint8_t>(below(5)) : kind == 1 ? 3 : 0;
                    }
                }
            }
            for (std::size_t i = 0; i < tiles; ++i) {
                if (below(50) == 0) w.creep_level[i] = static_cast<std::uint8_t>(below(5));
                if (below(50) == 0) w.creep_target[i] = static_cast<std::uint8_t>(below(3));
                w.creep[i] = static_cast<std::uint8_t>(below(7) == 0);
            }
            // Copied once the grids are filled, so both versions start equal; each then carries on
            // from its own result.
            World plain = w;
            // Five passes are enough for the highest level, 4, to fall to 0 where there is no
            // target.
            for (int pass = 0; pass < 5; ++pass) {
                w.spread_creep();
                plain_spread(plain);
                ASSERT_EQ(w.creep_level, plain.creep_level) << width << "x" << height << " round " << round << " pass " << pass;
                ASSERT_EQ(w.creep, plain.creep) << width << "x" << height << " round " << round << " pass " << pass;
            }
        }
    }
}

TEST(TerrainCreep, TilesThatMayCarryCreep) {
    map::Terrain t = fixtures::open_terrain(6, 5);
    set_tile_buildable(t, 2, 3, false);  // below (2, 2)
    // Cells are four to a tile side: row 7, column 19 is the last cell of tile (4, 1). One bad
    // cell rules out the whole tile, and also (4, 0), which needs buildable ground below.
    t.buildable[std::size_t{4 * 1 + 3} * t.cell_width + 4 * 4 + 3] = 0;  // one cell of (4, 1)
    // One unwalkable cell is enough too, even where the tile is buildable.
    t.walkable[std::size_t{4 * 0 + 1} * t.cell_width + 4 * 5] = 0;       // one cell of (5, 0)
    struct Case {
        std::int32_t x, y;
        bool want;
    } cases[] = {
        {0, 0, true},  {2, 2, false}, {2, 3, false}, {2, 4, true},  {4, 1, false}, {4, 0, false},
        {5, 0, false}, {0, 4, true},  {6, 0, false}, {0, 5, false}, {-1, 0, false}, {0, -1, false},
        {3, 3, true},
    };
    // Coordinates off the map on any side give false, while (0, 4) in the bottom row gives true.
    // Tile (2, 4) shows that bad ground above a tile does not matter.
    for (const auto& c : cases) EXPECT_EQ(t.tile_can_have_creep(c.x, c.y), c.want) << c.x << "," << c.y;
}

}  // namespace
}  // namespace vornakel::vision_test

#include <gtest/gtest.h>

#include "common.hpp"

namespace vornakel::vision_test {
namespace {

using TileSet = std::set<std::pair<std::int64_t, std::int64_t>>;

World world_on(map::Terrain t, std::size_t players = 3) {
    World w = WorldBuilder(test_data()).terrain(std::move(t)).players(std::vector<Race>(players, Race::Veveda)).build();
    w.vision = Vision(w.terrain.width, w.terrain.height);
    return w;
}

std::size_t add(World& w, std::uint8_t owner, std::uint16_t type, std::int32_t x, std::int32_t y) {
    auto i = w.spawn(owner, type, x, y);
    EXPECT_TRUE(i);
    return *i;
}

// A wall of tiles in column 7 with its own elevation (and sight-blocking cells) on a map of
// another elevation; a viewer of range 3 at tile (5, 5) sees column 7 but nothing past it when
// the wall blocks, and the whole disc when it does not.
TEST(Reveal, HigherGroundAndBlockersStopGroundSight) {
    struct Case {
        const char* name;
        std::uint8_t ground, wall;
        bool wall_blocks_view;
        bool blocked;
    } cases[] = {
        {"low sees up to middle", 0, 1, false, true},
        {"low sees up to high", 0, 2, false, true},
        {"middle sees across middle", 1, 1, false, false},
        {"middle sees up to high", 1, 2, false, true},
        {"high sees across high", 2, 2, false, false},
        {"high sees down to low", 2, 0, false, false},
        {"high stops at a sight blocker", 2, 2, true, true},
        {"low stops at a sight blocker", 0, 0, true, true},
    };
    for (const Case& c : cases) {
        map::Terrain t = fixtures::open_terrain(20, 20);
        std::fill(t.elevation.begin(), t.elevation.end(), c.ground);
        for (std::uint32_t y = 0; y < 20; ++y) {
            set_tile_elevation(t, 7, y, c.wall);
            // One blocking cell is enough to mark the tile.
            if (c.wall_blocks_view) t.view_blocked[std::size_t{4 * y + 2} * t.cell_width + 4 * 7 + 1] = 1;
        }
        World w = world_on(t);
        add(w, 0, SCOUT, centre(5), centre(5));
        w.update_vision();
        const TileSet want = disc_tiles(3, 5, 5, [&](int dx, int) { return !c.blocked || dx <= 2; });
        EXPECT_EQ(seen_tiles(*w.vision, 0), want) << c.name;
        EXPECT_EQ(w.vision->explored, w.vision->visible) << c.name;
    }
}

TEST(Reveal, ViewerLevelComesFromItsOwnCell) {
    // The viewer stands on a high cell of an otherwise low tile: it sees over the middle wall.
    map::Terrain t = fixtures::open_terrain(20, 20);
    for (std::uint32_t y = 0; y < 20; ++y) set_tile_elevation(t, 7, y, 1);
    const std::int32_t x = centre(5), y = centre(5);
    t.elevation[std::size_t(y / 8) * t.cell_width + std::size_t(x / 8)] = 2;
    World w = world_on(t);
    add(w, 0, SCOUT, x, y);
    w.update_vision();
    EXPECT_EQ(seen_tiles(*w.vision, 0).size(), 61u);
}

TEST(Reveal, SightBlockerOnHighGroundHidesOnlyTheTilesBehindIt) {
    map::Terrain t = fixtures::open_terrain(20, 20);
    std::fill(t.elevation.begin(), t.elevation.end(), 2);
    t.view_blocked[std::size_t{4 * 5} * t.cell_width + 4 * 8] = 1;  // tile (8, 5)
    World w = world_on(t);
    add(w, 0, SCOUT, centre(5), centre(5));
    w.update_vision();
    const TileSet seen = seen_tiles(*w.vision, 0);
    EXPECT_EQ(seen.size(), 60u);
    EXPECT_TRUE(seen.count({8, 5}));
    EXPECT_FALSE(seen.count({9, 5}));  // only through (8, 5)
    EXPECT_TRUE(seen.count({9, 4}));   // also through (8, 4)
}

TEST(Reveal, FlyersSeeTheirWholeDisc) {
    map::Terrain t = fixtures::open_terrain(30, 30);
    for (std::size_t i = 0; i < t.elevation.size(); ++i) {
        t.elevation[i] = static_cast<std::uint8_t>((i * 7 + i / 13) % 3);
        t.view_blocked[i] = (i % 5) == 0;
    }
    World w = world_on(t);
    add(w, 0, FLYER, centre(15), centre(15));
    w.update_vision();
    EXPECT_EQ(seen_tiles(*w.vision, 0).size(), 221u);
    // The same spot on foot sees less on this terrain.
    World g = world_on(t);
    add(g, 0, GHOST, centre(15), centre(15));
    g.update_vision();
    EXPECT_LT(seen_tiles(*g.vision, 0).size(), 349u);
}

TEST(Reveal, MapEdges) {
    // Against the left edge only the part of the disc on the map is seen.
    World w = world_on(fixtures::open_terrain(20, 20));
    add(w, 0, SCOUT, centre(0), centre(5));
    w.update_vision();
    EXPECT_EQ(seen_tiles(*w.vision, 0), disc_tiles(3, 0, 5, [](int dx, int) { return dx >= 0; }));

    // A viewer two tiles past the right edge (units are made on the map and may be pushed off
    // it): every tile of its disc that lies on the map is reached only through tiles off the
    // map, so a ground viewer sees none of them.
    World g = world_on(fixtures::open_terrain(20, 20));
    g.units[add(g, 0, SCOUT, centre(19), centre(5))].x = centre(21) * 256;
    g.update_vision();
    EXPECT_TRUE(seen_tiles(*g.vision, 0).empty());
    World f = world_on(fixtures::open_terrain(20, 20));
    f.units[add(f, 0, FLYER, centre(19), centre(5))].x = centre(21) * 256;
    f.update_vision();
    EXPECT_EQ(seen_tiles(*f.vision, 0), disc_tiles(7, 21, 5, [](int dx, int dy) { return dx <= -2 && 5 + dy >= 0; }));

    // Flyers of two players below the bottom edge, one column, rows 21 and 23: each sees its
    // own part of the map, though both fall in the last row of viewers.
    World b = world_on(fixtures::open_terrain(20, 20));
    b.units[add(b, 0, FLYER, centre(5), centre(19))].y = centre(21) * 256;
    b.units[add(b, 1, FLYER, centre(5), centre(19))].y = centre(23) * 256;
    b.update_vision();
    EXPECT_EQ(seen_tiles(*b.vision, 0), disc_tiles(7, 5, 21, [](int dx, int dy) { return 5 + dx >= 0 && dy <= -2; }));
    EXPECT_EQ(seen_tiles(*b.vision, 1), disc_tiles(7, 5, 23, [](int dx, int dy) { return 5 + dx >= 0 && dy <= -4; }));
}

TEST(Reveal, NegativePointsAndHighPlayersRevealNothing) {
    const map::Terrain t = fixtures::open_terrain(10, 10);
    Vision v(10, 10);
    v.reveal(0, -1, 50, 5, true, t);
    v.reveal(0, 50, -1, 5, false, t);
    v.reveal(32, 50, 50, 5, true, t);
    v.reveal(200, 50, 50, 5, false, t);
    EXPECT_EQ(v, Vision(10, 10));
    v.reveal(31, 50, 50, 0, false, t);
    EXPECT_EQ(seen_tiles(v, 31).size(), 9u);
    EXPECT_EQ(v.explored, v.visible);
}

TEST(Reveal, SightRanges) {
    struct Case {
        const char* name;
        std::uint16_t type;
        std::int32_t blind;
        std::uint8_t upgrade;  // level of upgrade 20
        std::size_t tiles;
    } cases[] = {
        {"ground range 3", SCOUT, 0, 0, 61},
        {"blinded ghost sees 2", GHOST, 600, 0, 37},
        {"blinded range 0 still sees 2", BLIND_ZERO, 1, 0, 37},
        {"range 0 sees nothing", BLIND_ZERO, 0, 0, 0},
        {"ghost", GHOST, 0, 0, 349},
        {"ghost with the sight upgrade", GHOST, 0, 1, 489},
        {"upgraded ghost blinded", GHOST, 5, 1, 37},
        {"past the last mask", FAR_SIGHT, 0, 0, 489},
        {"minerals give no sight", MINERALS, 0, 0, 0},
        {"geyser gives no sight", GEYSER, 0, 0, 0},
    };
    for (const Case& c : cases) {
        World w = world_on(fixtures::open_terrain(40, 40));
        w.players[0].upgrade_levels[20] = c.upgrade;
        const std::size_t u = add(w, 0, c.type, centre(20), centre(20));
        w.units[u].status.blind_timer = c.blind;
        w.update_vision();
        EXPECT_EQ(seen_tiles(*w.vision, 0).size(), c.tiles) << c.name;
    }
}

TEST(Reveal, DeadAndCarriedUnitsGiveNoSight) {
    World w = world_on(fixtures::open_terrain(20, 20));
    const std::size_t a = add(w, 0, SCOUT, centre(5), centre(5));
    const std::size_t b = add(w, 1, SCOUT, centre(12), centre(12));
    w.units[a].alive = false;
    w.units[b].carried_by = 99;
    w.update_vision();
    EXPECT_EQ(w.vision->visible, std::vector<std::uint32_t>(400, 0));
}

TEST(Reveal, ExploredOutlivesSight) {
    World w = world_on(fixtures::open_terrain(30, 30));
    const std::size_t u = add(w, 0, SCOUT, centre(5), centre(5));
    w.update_vision();
    const TileSet first = seen_tiles(*w.vision, 0);
    w.units[u].x = px_to_fixed(centre(20));
    w.update_vision();
    const std::size_t old_tile = 5 * 30 + 5, new_tile = 5 * 30 + 20;
    EXPECT_EQ(w.vision->visible[old_tile], 0u);
    EXPECT_EQ(w.vision->explored[old_tile], 1u);
    EXPECT_EQ(w.vision->visible[new_tile], 1u);
    std::size_t explored = 0;
    for (auto e : w.vision->explored) explored += e != 0;
    EXPECT_EQ(explored, 2 * first.size());
}

TEST(Reveal, SharedVisionGoesOneStep) {
    World w = world_on(fixtures::open_terrain(40, 20), 4);
    w.players[1].shared_vision = 1u << 0;  // player 1 receives player 0's sight
    w.players[2].shared_vision = 1u << 1;  // player 2 receives player 1's sight only
    add(w, 0, SCOUT, centre(5), centre(5));
    add(w, 1, SCOUT, centre(30), centre(5));
    w.update_vision();
    const Vision& v = *w.vision;
    const TileSet own0 = disc_tiles(3, 5, 5, [](int, int) { return true; });
    const TileSet own1 = disc_tiles(3, 30, 5, [](int, int) { return true; });
    TileSet both = own0;
    both.insert(own1.begin(), own1.end());
    EXPECT_EQ(seen_tiles(v, 0), own0);
    EXPECT_EQ(seen_tiles(v, 1), both);
    EXPECT_EQ(seen_tiles(v, 2), own1);  // not through player 0
    EXPECT_TRUE(seen_tiles(v, 3).empty());
    EXPECT_EQ(v.explored, v.visible);
}

TEST(Reveal, ScannerSweepOpensRangeEightOverCliffs) {
    map::Terrain t = fixtures::open_terrain(40, 40);
    for (std::uint32_t y = 0; y < 40; ++y) set_tile_elevation(t, 21, y, 2);
    World w = world_on(t);
    w.reveal_point(2, centre(20), centre(20));
    EXPECT_EQ(seen_tiles(*w.vision, 2).size(), 277u);
    EXPECT_EQ(w.vision->explored, w.vision->visible);
    // The next update clears the sight but keeps what was explored.
    w.update_vision();
    EXPECT_TRUE(seen_tiles(*w.vision, 2).empty());
    EXPECT_EQ((w.vision->explored[20 * 40 + 20] >> 2) & 1u, 1u);

    World none = WorldBuilder(test_data()).build();
    none.reveal_point(0, 10, 10);  // no grids: nothing to do
    none.update_vision();
    EXPECT_FALSE(none.vision);
}

}  // namespace
}  // namespace vornakel::vision_test

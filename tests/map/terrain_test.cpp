/*
 * Checks how Terrain::derive turns a scenario's tile numbers plus vf4 and cv5 bytes into per-cell
 * grids, and how the height and footprint queries read those grids. A tile number selects a cv5
 * group and an entry in it, the entry names a megatile, and the megatile's 16 words describe the
 * tile's 4 x 4 cells. Inputs are built in memory, mostly as one-tile maps, so a wrong lookup shows
 * up as a wrong count or grid value.
 */
#include <gtest/gtest.h>

#include "fixtures/chk.hpp"
#include "map.hpp"

namespace vornakel::map {
namespace {

using fixtures::Vf4Megatile;
using fixtures::vf4_uniform;

constexpr std::uint16_t W = VF4_WALKABLE, MID = VF4_MIDDLE, HIGH = VF4_HIGH, SIGHT = VF4_BLOCKS_SIGHT;

// Tiles are row-major, so the vector must hold w * h entries; nothing here checks that.
Scenario map_of(std::uint32_t w, std::uint32_t h, std::vector<std::uint16_t> tiles) {
    Scenario s;
    s.width = w;
    s.height = h;
    s.tiles = std::move(tiles);
    return s;
}

// Tile number of group g, entry e.
constexpr std::uint16_t tile(std::uint16_t g, std::uint16_t e = 0) { return static_cast<std::uint16_t>(g << 4 | e); }

// Reads a row-major grid whose stride is cell_width, without a bounds check, so callers must keep
// cx and cy inside the grid.
std::uint8_t cell(const std::vector<std::uint8_t>& grid, const Terrain& t, std::size_t cx, std::size_t cy) {
    return grid[cy * t.cell_width + cx];
}

TEST(TerrainDerive, MinitilesLandOnTheirCells) {
    // Megatile 0: minitile (c, r) walkable when c == r, high when r == 3, middle when c == 3,
    // blocks sight when c == 0; the high byte of each word is noise and is ignored.
    Vf4Megatile m{};
    // Minitile words are row-major within the megatile. Minitile (3, 3) gets both HIGH and MID,
    // which makes it the one that shows high winning over middle.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[4 * r + c] = static_cast<std::uint16_t>(0xF000 | (c == r ? W : 0) | (r == 3 ? HIGH : 0) |
                                                      (c == 3 ? MID : 0) | (c == 0 ? SIGHT : 0));
    const Bytes vf4 = fixtures::vf4_bytes(std::vector<Vf4Megatile>{m});
    // 2 x 1 map: the second tile (group 0 too) at cells 4-7.
    const auto t = Terrain::derive(map_of(2, 1, {tile(0), tile(0)}), vf4, {});
    EXPECT_EQ(t.width, 2u);
    EXPECT_EQ(t.height, 1u);
    EXPECT_EQ(t.cell_width, 8u);
    EXPECT_EQ(t.cell_height, 4u);
    // An ASSERT, not an EXPECT, because the loops below index the grids directly: 2 x 1 tiles of
    // 16 cells give 32.
    ASSERT_EQ(t.walkable.size(), 32u);
    for (std::size_t tx = 0; tx < 2; ++tx)
        for (std::size_t r = 0; r < 4; ++r)
            for (std::size_t c = 0; c < 4; ++c) {
                // Tile tx starts at cell column 4 * tx, so the second tile must repeat the pattern
                // of the first in columns 4-7.
                const std::size_t cx = 4 * tx + c;
                EXPECT_EQ(cell(t.walkable, t, cx, r), c == r ? 1 : 0) << cx << "," << r;
                EXPECT_EQ(cell(t.elevation, t, cx, r), r == 3 ? 2 : (c == 3 ? 1 : 0)) << cx << "," << r;
                EXPECT_EQ(cell(t.view_blocked, t, cx, r), c == 0 ? 1 : 0) << cx << "," << r;
                // Just 4 of the 16 minitiles are walkable, and even those 4 cells must not be
                // buildable.
                EXPECT_EQ(cell(t.buildable, t, cx, r), 0) << "not all walkable";
            }
}

TEST(TerrainDerive, BuildabilityIsDecidedPerWholeTile) {
    Vf4Megatile fifteen = vf4_uniform(W);
    // A single unwalkable minitile, the last one, is enough to make the whole tile unbuildable.
    fifteen[15] = 0;
    const std::vector<Vf4Megatile> megas = {vf4_uniform(W), fifteen, vf4_uniform(W | HIGH)};
    const Bytes vf4 = fixtures::vf4_bytes(megas);
    std::vector<fixtures::Cv5Group> groups(3);
    groups[0].megatiles.fill(0);
    groups[1].megatiles.fill(1);
    groups[2].megatiles.fill(0);
    // Group 2 shares megatile 0 with group 0, so a difference in buildability between them can
    // come only from this flag.
    groups[2].flags = CV5_UNBUILDABLE;
    // Entry 5 differs from its 15 neighbours, which exposes a lookup that ignores the low four
    // bits of the tile number.
    groups[0].megatiles[5] = 2;
    const Bytes cv5 = fixtures::cv5_bytes(groups);

    struct Case {
        const char* name;
        std::uint16_t tile;
        bool cv5;
        bool buildable;
        std::uint8_t walkable_cells;
    };
    // With cv5, 0x8000 | tile(2) must still reach group 2. If bit 15 were kept, the group would be
    // 0x802, past the three groups, and the tile would read as buildable megatile 0. Without cv5,
    // tile(1) is 16, and 16 >> 4 selects megatile 1 directly.
    const Case cases[] = {
        {"all walkable", tile(0), true, true, 16},
        {"15 walkable", tile(1), true, false, 15},
        {"16 walkable in unbuildable group", tile(2), true, false, 16},
        {"entry picks its megatile", tile(0, 5), true, true, 16},
        {"bit 15 ignored", static_cast<std::uint16_t>(0x8000 | tile(2)), true, false, 16},
        {"no cv5: group is the megatile", tile(1), false, false, 15},
        {"no cv5: nothing unbuildable", tile(2), false, true, 16},
        {"megatile beyond vf4", tile(3), false, false, 0},
    };
    for (const auto& c : cases) {
        // An empty span stands for absent cv5 data; both arms are spelled as ByteSpan so that the
        // conditional has one type.
        const auto t = Terrain::derive(map_of(1, 1, {c.tile}), vf4, c.cv5 ? ByteSpan(cv5) : ByteSpan{});
        unsigned walk = 0, build = 0;
        // Grid values are 0 or 1, so the sums count cells. The build sum must be 0 or 16, never
        // something between, because the decision covers the whole tile.
        for (std::size_t i = 0; i < 16; ++i) {
            walk += t.walkable[i];
            build += t.buildable[i];
        }
        EXPECT_EQ(walk, c.walkable_cells) << c.name;
        EXPECT_EQ(build, c.buildable ? 16u : 0u) << c.name;
    }
    // The entry picked megatile 2 (high ground).
    const auto high = Terrain::derive(map_of(1, 1, {tile(0, 5)}), vf4, cv5);
    // Megatile 0 would give 0 here. The case table can't tell the two apart, since both megatiles
    // are fully walkable.
    EXPECT_EQ(high.tile_height_flags(0, 0), 2);
}

TEST(TerrainDerive, DataBeyondTheTilesetReadsAsZeros) {
    // The megatiles differ in elevation, 1 for the first and 0 for the second, so the elevation
    // grid reveals which one was picked.
    const Bytes vf4 = fixtures::vf4_bytes(std::vector<Vf4Megatile>{vf4_uniform(W | MID | SIGHT), vf4_uniform(W)});
    std::vector<fixtures::Cv5Group> one(1);
    one[0].megatiles.fill(1);
    const Bytes cv5 = fixtures::cv5_bytes(one);

    // Group 5 lies past the cv5 data: megatile 0, buildable.
    auto t = Terrain::derive(map_of(1, 1, {tile(5, 3)}), vf4, cv5);
    EXPECT_EQ(t.walkable, std::vector<std::uint8_t>(16, 1));
    EXPECT_EQ(t.elevation, std::vector<std::uint8_t>(16, 1));
    EXPECT_EQ(t.buildable, std::vector<std::uint8_t>(16, 1));

    // A cv5 cut inside a group: the missing high byte of the megatile number is zero.
    Bytes cut = cv5;
    // A group is 20 bytes followed by 2-byte entries, so entry 3 starts at byte 26 and the cut at
    // 27 leaves just its low byte. Dropping the partial word would yield megatile 0 and elevation
    // 1 instead of 0.
    cut.resize(20 + 2 * 3 + 1);  // entry 3's low byte present (1), high byte missing
    auto u = Terrain::derive(map_of(1, 1, {tile(0, 3)}), vf4, cut);
    EXPECT_EQ(u.elevation, std::vector<std::uint8_t>(16, 0)) << "megatile 1 is plain walkable ground";
    EXPECT_EQ(u.walkable, std::vector<std::uint8_t>(16, 1));

    // A megatile past the vf4 data leaves every grid at 0.
    std::vector<fixtures::Cv5Group> far(1);
    far[0].megatiles.fill(0xFFFF);
    auto v = Terrain::derive(map_of(1, 1, {tile(0)}), vf4, fixtures::cv5_bytes(far));
    EXPECT_EQ(v.walkable, std::vector<std::uint8_t>(16, 0));
    EXPECT_EQ(v.buildable, std::vector<std::uint8_t>(16, 0));
    EXPECT_EQ(v.elevation, std::vector<std::uint8_t>(16, 0));
    EXPECT_EQ(v.view_blocked, std::vector<std::uint8_t>(16, 0));

    // No vf4 at all.
    auto e = Terrain::derive(map_of(2, 2, {0, 0, 0, 0}), {}, {});
    // The grids keep their full size, 2 x 2 tiles of 16 cells, even though there is no data to
    // fill them from.
    EXPECT_EQ(e.walkable, std::vector<std::uint8_t>(64, 0));
}

// One tile whose cells are `high` high, then `middle` middle, then low ground.
Terrain one_tile(int high, int middle, bool sight = false) {
    Vf4Megatile m{};
    // Cells are filled in index order, high first: one_tile(11, 1) makes cells 0-10 high, cell 11
    // middle and cells 12-15 low.
    for (int i = 0; i < 16; ++i) m[i] = static_cast<std::uint16_t>(W | (i < high ? HIGH : (i < high + middle ? MID : 0)));
    // One sight-blocking minitile out of 16 is enough for the tile's flag.
    if (sight) m[7] |= SIGHT;
    return Terrain::derive(map_of(1, 1, {0}), fixtures::vf4_bytes(std::vector<Vf4Megatile>{m}), {});
}

TEST(TerrainQueries, TileHeightCountsTwelveOfSixteenCells) {
    struct Case {
        int high, middle;
        bool sight;
        std::uint8_t flags;
    };
    // High cells also count towards middle: 11 high and 1 middle reach 12 together and give 1,
    // while 11 high alone give 0. Blocked sight adds 4 to the level, so 12 high with sight blocked
    // is 2 + 4 = 6.
    const Case cases[] = {
        {16, 0, false, 2}, {12, 0, false, 2}, {11, 1, false, 1}, {11, 0, false, 0}, {0, 12, false, 1},
        {4, 8, false, 1},  {0, 11, false, 0}, {0, 0, true, 4},   {12, 4, true, 6},
    };
    for (const auto& c : cases)
        EXPECT_EQ(one_tile(c.high, c.middle, c.sight).tile_height_flags(0, 0), c.flags)
            << c.high << " high, " << c.middle << " middle";
}

TEST(TerrainQueries, TileHeightOutsideTheMapIsZero) {
    const auto t = Terrain::derive(map_of(2, 2, {0, 0, 0, 0}),
                                   fixtures::vf4_bytes(std::vector<Vf4Megatile>{vf4_uniform(W | HIGH | SIGHT)}), {});
    // Every tile on this map reads 6, so an outside coordinate that wrapped onto a real tile would
    // not return 0. For example, cell column 8 of row 0 has the same flat index as column 0 of row
    // 1.
    EXPECT_EQ(t.tile_height_flags(1, 1), 6);
    EXPECT_EQ(t.tile_height_flags(2, 0), 0);
    EXPECT_EQ(t.tile_height_flags(0, 2), 0);
    EXPECT_EQ(t.tile_height_flags(-1, 0), 0);
    EXPECT_EQ(t.tile_height_flags(0, -1), 0);
    // The extreme values would overflow 32-bit arithmetic if they were scaled to cells before the
    // range check.
    EXPECT_EQ(t.tile_height_flags(INT32_MIN, INT32_MAX), 0);
    EXPECT_EQ(t.tile_height_flags(INT32_MAX, 0), 0);
}

TEST(TerrainQueries, FootprintCoversEveryTouchedCell) {
    // 3 x 2 map: tiles buildable except tile (1, 0).
    const std::vector<Vf4Megatile> megas = {vf4_uniform(W), vf4_uniform(0)};
    // Without cv5 the group number is the megatile, so tile(1) gets the unwalkable one and is
    // unbuildable.
    const auto t = Terrain::derive(map_of(3, 2, {tile(0), tile(1), tile(0), tile(0), tile(0), tile(0)}),
                                   fixtures::vf4_bytes(megas), {});
    struct Case {
        std::int32_t l, t, r, b;
        bool ok;
    };
    // Coordinates are in units of 8 per cell, with right and bottom exclusive. Right 32 ends in
    // column (32 - 1) / 8 = 3, while 33 reaches column 4. A zero-sized box still tests the cell at
    // its left and top. The map ends at 96 x 64, which is allowed as a right or bottom edge.
    const Case cases[] = {
        {0, 0, 32, 32, true},      // cells 0-3 by 0-3
        {0, 0, 33, 32, false},     // columns 0-4 reach the unbuildable tile
        {0, 32, 96, 64, true},     // the whole second row
        {64, 0, 96, 64, true},     // the third column of tiles
        {31, 0, 31, 8, true},      // zero width: one column (3)
        {32, 0, 32, 0, false},     // zero size on the unbuildable tile
        {64, 0, 97, 8, false},     // right beyond 8 x cell_width
        {0, 40, 8, 65, false},     // bottom beyond the grid
        {-1, 0, 8, 8, false},
        {0, -1, 8, 8, false},
        {8, 0, 7, 8, false},       // right < left
        {8, 8, 16, 7, false},      // bottom < top
        {0, 0, INT32_MAX, 8, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(t.footprint_buildable(c.l, c.t, c.r, c.b), c.ok) << c.l << "," << c.t << "," << c.r << "," << c.b;
}

TEST(TerrainDerive, FromAParsedScenario) {
    fixtures::SimpleMap m;
    m.width = 8;
    m.height = 5;
    m.tile = tile(1, 2);
    auto s = Scenario::parse(fixtures::simple_chk(m));
    ASSERT_TRUE(s);
    std::vector<fixtures::Cv5Group> groups(2);
    // The map's tile is group 1, entry 2, so this one entry leads to megatile 1. Megatile 0 is
    // unwalkable, so falling back to it would fail the grid checks.
    groups[1].megatiles[2] = 1;
    const std::vector<Vf4Megatile> megas = {vf4_uniform(0), vf4_uniform(W | MID)};
    const auto t = Terrain::derive(*s, fixtures::vf4_bytes(megas), fixtures::cv5_bytes(groups));
    EXPECT_EQ(t.cell_width, 32u);
    EXPECT_EQ(t.cell_height, 20u);
    EXPECT_EQ(t.walkable, std::vector<std::uint8_t>(640, 1));
    EXPECT_EQ(t.elevation, std::vector<std::uint8_t>(640, 1));
    // 8 x 5 tiles of 32 units end exactly at 256 x 160; one unit more leaves the map.
    EXPECT_TRUE(t.footprint_buildable(0, 0, 256, 160));
    EXPECT_FALSE(t.footprint_buildable(0, 0, 257, 160));
}

}  // namespace
}  // namespace vornakel::map

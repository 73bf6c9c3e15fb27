#include <gtest/gtest.h>

#include "fixtures/world_builder.hpp"
#include "sim/world.hpp"

namespace vornakel::sim {
namespace {

using fixtures::GameDataBuilder;
using fixtures::WorldBuilder;

constexpr std::uint16_t DEPOT = 106;
constexpr std::uint16_t REFINERY = 110;
constexpr std::uint16_t HATCHERY = 131;
constexpr std::uint16_t LAIR = 132;
constexpr std::uint16_t PYLON = 156;
constexpr std::uint16_t GATEWAY = 160;
constexpr std::uint16_t MINERAL = 176;
constexpr std::uint16_t GEYSER = 188;
constexpr std::uint16_t SMALL = 109;  // a 32 x 32 building with a 16 px box
constexpr std::uint16_t POST = 125;   // a thin building used as a blocker

void shape(UnitType& t, std::uint16_t pw, std::uint16_t ph, std::uint16_t l, std::uint16_t u,
           std::uint16_t r, std::uint16_t d, bool building = true) {
    t.placement_width = pw;
    t.placement_height = ph;
    t.extent_left = l;
    t.extent_up = u;
    t.extent_right = r;
    t.extent_down = d;
    if (building) t.flags = unit_flags::BUILDING;
}

SharedGameData placement_data() {
    static const SharedGameData data = [] {
        GameDataBuilder b;
        shape(b.unit(DEPOT), 128, 96, 58, 41, 58, 41);
        shape(b.unit(REFINERY), 128, 64, 56, 32, 56, 31);
        shape(b.unit(HATCHERY), 128, 96, 49, 32, 49, 32);
        shape(b.unit(LAIR), 128, 96, 49, 32, 49, 32);
        shape(b.unit(PYLON), 64, 64, 16, 12, 16, 20);
        shape(b.unit(GATEWAY), 128, 96, 48, 32, 48, 40);
        shape(b.unit(MINERAL), 64, 32, 32, 16, 31, 15, false);
        shape(b.unit(GEYSER), 128, 64, 64, 32, 63, 31, false);
        shape(b.unit(SMALL), 32, 32, 16, 16, 16, 16);
        shape(b.unit(POST), 32, 32, 8, 8, 8, 8);
        return b.build();
    }();
    return data;
}

struct Placing : ::testing::Test {
    World w = make();
    static World make() {
        WorldBuilder b(placement_data());
        b.size(64, 64).players({Race::Vedadod, Race::Vare});
        return b.build();
    }
    std::size_t add(std::uint8_t owner, std::uint16_t type, std::int32_t x, std::int32_t y) {
        return w.spawn(owner, type, x, y).value();  // a refusal fails the test
    }
};

TEST_F(Placing, TilesLeaveAOnePixelMargin) {
    // A depot whose placement box spans x 128..256, y 160..256.
    const std::size_t a = add(0, DEPOT, 192, 208);
    // A small building's footprint on the tile right of it, at x 256..288.
    auto p = w.placement_tiles(SMALL, 272, 208, false, 0);
    EXPECT_EQ(p.spot, (Point{272, 208}));
    EXPECT_EQ(p.width, 32u);
    EXPECT_EQ(p.verdicts, std::vector<std::uint8_t>{1});
    w.units[a].x += 256;  // right edge 257: still outside the tile's interior
    EXPECT_EQ(w.placement_tiles(SMALL, 272, 208, false, 0).verdicts, std::vector<std::uint8_t>{1});
    w.units[a].x += 256;  // 258: one pixel inside
    EXPECT_EQ(w.placement_tiles(SMALL, 272, 208, false, 0).verdicts, std::vector<std::uint8_t>{0});
    // Left out when excluded, as a landing building leaves itself out.
    EXPECT_EQ(w.placement_tiles(SMALL, 272, 208, true, w.units[a].id).verdicts,
              std::vector<std::uint8_t>{1});
    w.units[a].lifted = true;  // a lifted building blocks nothing
    EXPECT_EQ(w.placement_tiles(SMALL, 272, 208, false, 0).verdicts, std::vector<std::uint8_t>{1});
}

TEST_F(Placing, TileVerdictsRowByRow) {
    // A post in the second row, third column of a depot footprint with corner (320, 320).
    add(0, POST, 320 + 64 + 16, 320 + 32 + 16);
    auto p = w.placement_tiles(DEPOT, 384, 368, false, 0);
    EXPECT_EQ(p.spot, (Point{384, 368}));
    EXPECT_EQ((std::pair{p.width, p.height}), (std::pair{128u, 96u}));
    std::vector<std::uint8_t> want(12, 1);
    want[4 + 2] = 0;
    EXPECT_EQ(p.verdicts, want);
    // Rounding is half away from zero: (x - 64) / 32 = -0.5 goes to tile -1.
    auto off = w.placement_tiles(DEPOT, 48, 48, false, 0);
    EXPECT_EQ(off.spot, (Point{-32 + 64, 0 + 48}));
    EXPECT_EQ(off.verdicts[0], 0);
    EXPECT_EQ(off.verdicts[1], 1);
}

TEST_F(Placing, SpotAndPreviewAtTheMapEdge) {
    // 2048 px wide: a depot snapped at corner tile 61 runs past the edge.
    EXPECT_EQ(w.placement_spot(0, DEPOT, 2000, 500), std::nullopt);
    const PlacementPreview bad = w.placement_preview(0, DEPOT, 2000, 500);
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ((std::pair{bad.x, bad.y}), (std::pair{61 * 32 + 64, 14 * 32 + 48}));
    EXPECT_EQ((std::pair{bad.width, bad.height}), (std::pair{128u, 96u}));
    const PlacementPreview good = w.placement_preview(0, DEPOT, 500, 500);
    EXPECT_TRUE(good.ok);
    EXPECT_EQ((std::pair{good.x, good.y}), (std::pair{14 * 32 + 64, 14 * 32 + 48}));
    EXPECT_EQ(w.placement_spot(0, DEPOT, 500, 500), (Point{good.x, good.y}));
}

TEST_F(Placing, SearchRingsRunRowsFirst) {
    add(0, POST, 500, 500);  // blocks the centre
    add(0, POST, 470, 468);  // blocks (468, 468)
    add(0, POST, 496, 468);  // blocks (500, 468)
    EXPECT_EQ(w.build_spot_search(0, SMALL, 500, 500, 1), std::nullopt);
    // Ring 1, row -1: (468, 468) and (500, 468) are blocked, (532, 468) is free; the column
    // order would have given (468, 500) instead.
    EXPECT_EQ(w.build_spot_search(0, SMALL, 500, 500, 20), (Point{532, 468}));
    EXPECT_EQ(w.find_build_spot(0, SMALL, 500, 500), (Point{532, 468}));
    // The map's edge: a left or top edge below 0 fails.
    EXPECT_EQ(w.build_spot_search(0, SMALL, 15, 100, 1), std::nullopt);
    EXPECT_EQ(w.build_spot_search(0, SMALL, 16, 100, 1), (Point{16, 100}));
}

TEST_F(Placing, ABlockerAtTheOuterRingsEdgeStillCounts) {
    add(0, DEPOT, 500, 500);  // box 442..558 x 459..541: rings 0 and 1 are all taken
    EXPECT_EQ(w.build_spot_search(0, SMALL, 500, 500, 2), std::nullopt);
    EXPECT_EQ(w.build_spot_search(0, SMALL, 500, 500, 3), (Point{436, 436}));
    // Box 416..432 reaches 4 px into the footprint of ring 2's first spot, from outside the
    // footprints of the rings within.
    add(0, POST, 424, 424);
    EXPECT_EQ(w.build_spot_search(0, SMALL, 500, 500, 3), (Point{468, 436}));
    EXPECT_EQ(w.find_build_spot(0, SMALL, 500, 500), (Point{468, 436}));
}

TEST_F(Placing, GasNeedsAFreeGeyserUnderTheCursor) {
    const std::size_t g1 = add(1, GEYSER, 400, 400);
    const std::size_t g2 = add(1, GEYSER, 1200, 400);
    EXPECT_EQ(w.placement_spot(0, REFINERY, 400 + 64, 400 + 32), (Point{400, 400}));
    // 65 px sideways: refused, though the other geyser is free.
    EXPECT_EQ(w.placement_spot(0, REFINERY, 400 + 65, 400), std::nullopt);
    EXPECT_EQ(w.placement_spot(0, REFINERY, 400, 400 + 33), std::nullopt);
    // A gas building of any owner on the first makes the search find the other one, which lies
    // too far from the cursor.
    add(1, REFINERY, 400, 400);
    EXPECT_EQ(w.find_build_spot(0, REFINERY, 400, 400), (Point{1200, 400}));
    EXPECT_EQ(w.placement_spot(0, REFINERY, 400, 400), std::nullopt);
    w.units[g2].alive = false;
    EXPECT_EQ(w.find_build_spot(0, REFINERY, 400, 400), std::nullopt);
    (void)g1;
}

TEST_F(Placing, ADeadGasBuildingFreesItsGeyser) {
    add(1, GEYSER, 400, 400);
    const std::size_t refinery = add(1, REFINERY, 400, 400);
    EXPECT_EQ(w.find_build_spot(0, REFINERY, 400, 400), std::nullopt);
    w.units[refinery].alive = false;
    EXPECT_EQ(w.find_build_spot(0, REFINERY, 400, 400), (Point{400, 400}));
}

TEST_F(Placing, PowerCountsOnlyTheBuildersPylons) {
    EXPECT_EQ(w.build_spot_search(0, GATEWAY, 800, 800, 1), std::nullopt);  // no pylon at all
    const std::size_t theirs = add(1, PYLON, 800 + 150, 800);
    EXPECT_EQ(w.build_spot_search(0, GATEWAY, 800, 800, 1), std::nullopt);
    EXPECT_EQ(w.build_spot_search(1, GATEWAY, 800, 800, 1), (Point{800, 800}));
    add(0, PYLON, 800 - 192, 800 + 192);  // 192 on both axes: still in reach
    EXPECT_EQ(w.build_spot_search(0, GATEWAY, 800, 800, 1), (Point{800, 800}));
    EXPECT_EQ(w.build_spot_search(0, GATEWAY, 800 + 32, 800, 1), std::nullopt);  // 224 away
    w.units[theirs].alive = false;
    EXPECT_EQ(w.build_spot_search(1, GATEWAY, 800, 800, 1), std::nullopt);
}

TEST_F(Placing, CreepBoundTypes) {
    EXPECT_EQ(w.build_spot_search(0, LAIR, 320, 320, 1), std::nullopt);
    EXPECT_EQ(w.build_spot_search(0, HATCHERY, 320, 320, 1), (Point{320, 320}));
    w.rebuild_creep();
    w.creep.at(10 * w.terrain.width + 10) = 1;  // the tile under (320, 320)
    EXPECT_EQ(w.build_spot_search(0, LAIR, 320, 320, 1), (Point{320, 320}));
    EXPECT_EQ(w.build_spot_search(0, LAIR, 319, 320, 1), std::nullopt);
}

TEST_F(Placing, DepotsMayTouchResources) {
    add(1, MINERAL, 600, 600);  // box 568..631 x 584..615
    // A depot whose box (58, 41) ends exactly at the field's top edge.
    EXPECT_EQ(w.build_spot_search(0, DEPOT, 600, 584 - 41, 1), (Point{600, 543}));
    EXPECT_EQ(w.build_spot_search(0, DEPOT, 600, 585 - 41, 1), std::nullopt);
}

}  // namespace
}  // namespace vornakel::sim

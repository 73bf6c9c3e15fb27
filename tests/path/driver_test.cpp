#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "core/rng.hpp"
#include "grids.hpp"
#include "path.hpp"

namespace vornakel::path {
namespace {

using test::cell_art;
using test::tile_art;

constexpr std::int32_t I32_MAX = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t I32_MIN = std::numeric_limits<std::int32_t>::min();

PathRequest ground(std::int32_t sx, std::int32_t sy, std::int32_t gx, std::int32_t gy,
                   std::int32_t half = 4) {
    return PathRequest{sx, sy, gx, gy, half, half, false};
}

PathRequest flyer(std::int32_t sx, std::int32_t sy, std::int32_t gx, std::int32_t gy) {
    return PathRequest{sx, sy, gx, gy, 4, 4, true};
}

struct DriverCase {
    std::string name;
    PathRequest request;
    std::vector<BlockBox> boxes;
    std::optional<Path> expect;
};

void run_cases(const map::Terrain& t, const RegionMap* regions, const std::vector<DriverCase>& cases) {
    for (const auto& c : cases)
        EXPECT_EQ(find_path_with_regions(t, c.boxes, c.request, regions), c.expect) << c.name;
}

TEST(FindPath, Flyers) {
    const map::Terrain t = cell_art({"#"});  // flyers ignore the ground
    run_cases(t, nullptr,
              {
                  {"a 3-4-5 triangle", flyer(0, 0, 3, 4), {}, Path{{{3, 4}}, 5}},
                  {"no move", flyer(7, 9, 7, 9), {}, Path{{}, 0}},
                  {"length truncated", flyer(0, 0, 1, 1), {}, Path{{{1, 1}}, 1}},
                  {"squares beyond 32 bits", flyer(0, 0, 30000, 40000), {}, Path{{{30000, 40000}}, 50000}},
                  {"differences beyond 32 bits saturate the length",
                   flyer(I32_MIN, I32_MIN, I32_MAX, I32_MAX), {}, Path{{{I32_MAX, I32_MAX}}, I32_MAX}},
                  {"boxes do not matter", flyer(0, 0, 0, 8), {{-100, -100, 100, 100}}, Path{{{0, 8}}, 8}},
              });
}

TEST(FindPath, ShortPathsAndTheFinalPoint) {
    // A corridor one cell high and 12 cells long.
    const map::Terrain t = cell_art({"............"});
    run_cases(
        t, nullptr,
        {
            {"same point", ground(3, 3, 3, 3), {}, Path{{}, 0}},
            {"same cell: the cell's centre", ground(1, 1, 6, 6), {}, Path{{{4, 4}}, 0}},
            {"next cell: the goal point", ground(4, 4, 9, 2), {}, Path{{{9, 2}}, 10}},
            {"three cells: the middle centre, then the goal", ground(4, 4, 17, 5), {},
             Path{{{12, 4}, {17, 5}}, 20}},
            {"a clear straight line: just the goal", ground(4, 4, 92, 4), {}, Path{{{92, 4}}, 110}},
            // The goal cell 11 is blocked; ring 1 gives cell 10, and thinning stops at cell 9.
            {"moved goal: the centre of the cell before it", ground(4, 4, 92, 4), {{88, 0, 96, 8}},
             Path{{{76, 4}}, 100}},
            {"goal moved onto the start cell: that cell's centre", ground(4, 4, 12, 4),
             {{8, 0, 16, 8}}, Path{{{4, 4}}, 0}},
            {"start moved off a blocked cell", ground(4, 4, 92, 4), {{0, 0, 8, 8}}, Path{{{92, 4}}, 100}},
            {"no free cell within 8 rings of the start", ground(4, 4, 92, 4), {{0, 0, 72, 8}}, std::nullopt},
            {"start just left of the map is moved onto it (ring 5)", ground(-40, 4, 92, 4), {},
             Path{{{92, 4}}, 110}},
            {"start too far left of the map", ground(-80, 4, 92, 4), {}, std::nullopt},
            {"goal too far outside the map", ground(4, 4, 200, 4), {}, std::nullopt},
            {"goal moved back onto the map: cell 11, thinned to cell 10", ground(4, 4, 100, 4), {},
             Path{{{84, 4}}, 110}},
            {"goal 12 rings off the map (cell 23) is moved to cell 11", ground(4, 4, 188, 4), {},
             Path{{{84, 4}}, 110}},
            {"goal 13 rings off the map (cell 24): no path", ground(4, 4, 196, 4), {}, std::nullopt},
            {"too big for the corridor", ground(4, 4, 92, 4, 5), {}, std::nullopt},
        });
}

TEST(FindPath, Maze) {
    // A snake one cell wide: the only path runs along every row.
    const map::Terrain t = cell_art({
        "........",
        "#######.",
        "........",
        ".#######",
        "........",
    });
    // Thinning takes the farthest cell in line from each anchor: (7,1), then (6,2) (a line
    // test has no corner rule), (0,3), (1,4) and (6,4), the last replaced by the goal.
    run_cases(t, nullptr,
              {
                  {"through the snake", ground(4, 4, 60, 36), {},
                   Path{{{60, 12}, {52, 20}, {4, 28}, {12, 36}, {60, 36}}, 250}},
                  // The maze is the same turned by half a turn, and so is the path.
                  {"backwards", ground(60, 36, 4, 4), {},
                   Path{{{4, 28}, {12, 20}, {60, 12}, {52, 4}, {4, 4}}, 250}},
              });
}

TEST(FindPath, Choke) {
    // Two rooms joined by a one-cell gap at (4, 3); the gap can only be entered straight.
    const map::Terrain t = cell_art({
        "....#....",
        "....#....",
        "....#....",
        ".........",
        "....#....",
        "....#....",
        "....#....",
    });
    run_cases(t, nullptr,
              {
                  {"corner to corner through the gap", ground(4, 4, 68, 52), {},
                   Path{{{36, 28}, {68, 52}}, 104}},
                  {"straight through", ground(4, 28, 68, 28), {}, Path{{{68, 28}}, 80}},
                  {"too wide for the gap", ground(12, 12, 60, 44, 8), {}, std::nullopt},
                  {"gap closed by a box", ground(4, 4, 68, 52), {{32, 24, 40, 32}}, std::nullopt},
              });
}

TEST(FindPath, Islands) {
    // Two islands of 2 x 2 tiles in water.
    const map::Terrain t = tile_art({"..#..", "..#.."});
    const RegionMap regions = RegionMap::from_terrain(t);
    ASSERT_EQ(regions.regions.size(), 2u);
    const std::vector<DriverCase> cases = {
        {"across the island", ground(4, 4, 60, 60), {}, Path{{{60, 60}}, 98}},
        {"to the other island", ground(4, 4, 140, 20), {}, std::nullopt},
        // Cell (8, 0) is water: ring 1 gives (7, 0); thinning stops at the cell before it.
        {"a goal in the water is moved ashore", ground(4, 4, 68, 4), {}, Path{{{52, 4}}, 70}},
    };
    run_cases(t, &regions, cases);
    run_cases(t, nullptr, cases);
}

TEST(FindPath, RegionCorridor) {
    // 24 x 7 open tiles make three regions side by side (tiles 0-7, 8-15, 16-23); the middle
    // region's centre cell is (46, 14). From bottom left to bottom right the region path has
    // three regions and the trip is long, so the search runs through that centre: 498 + 528.
    const map::Terrain t = tile_art(std::vector<std::string>(7, std::string(24, '.')));
    const RegionMap regions = RegionMap::from_terrain(t);
    ASSERT_EQ(regions.regions.size(), 3u);
    EXPECT_EQ(regions.regions[1].centre_x(), 11);
    EXPECT_EQ(regions.regions[1].centre_y(), 3);
    const PathRequest q = ground(12, 212, 756, 212);
    EXPECT_EQ(find_path_with_regions(t, {}, q, &regions), (Path{{{756, 212}}, 1026}));
    EXPECT_EQ(find_path_with_regions(t, {}, q, nullptr), (Path{{{756, 212}}, 930}))
        << "without regions, the direct search";
    // Short trips and one- or two-region paths search directly.
    EXPECT_EQ(find_path_with_regions(t, {}, ground(12, 212, 300, 212), &regions),
              (Path{{{300, 212}}, 360}));
}

TEST(FindPath, CorridorOnlyForTripsCostingMoreThan200) {
    // Three regions of 2 x 6 tiles side by side (low, middle, low ground); the middle one's
    // centre cell is (10, 10). Trips from cell (0, 0) to column 20 cross all three.
    const map::Terrain t = tile_art(std::vector<std::string>(6, "..mm.."));
    const RegionMap regions = RegionMap::from_terrain(t);
    ASSERT_EQ(regions.regions.size(), 3u);
    run_cases(t, &regions,
              {
                  {"cost 200: the direct search", ground(4, 4, 164, 4), {}, Path{{{164, 4}}, 200}},
                  // 140 down to the centre cell and 136 back up, instead of 204.
                  {"cost 204: through the middle region's centre", ground(4, 4, 164, 12), {},
                   Path{{{164, 12}}, 276}},
              });
    run_cases(t, nullptr, {{"no region map: direct", ground(4, 4, 164, 12), {}, Path{{{164, 12}}, 204}}});
}

// Reused scratch arrays give the same answers as fresh ones, across maps of different sizes.
TEST(FindPath, ScratchReuseChangesNothing) {
    std::vector<std::string> art(40, std::string(48, '.'));
    Lcg rng{99};
    for (int i = 0; i < 300; ++i) art[rng.next() % 40][rng.next() % 48] = '#';
    const map::Terrain big = cell_art(art);
    const map::Terrain small = cell_art({"....#...", "........", "..#....."});
    Scratch scratch;
    Path reused;
    for (int i = 0; i < 300; ++i) {
        const map::Terrain& t = i % 7 == 3 ? small : big;
        const std::int32_t w = static_cast<std::int32_t>(t.cell_width) * 8;
        const std::int32_t h = static_cast<std::int32_t>(t.cell_height) * 8;
        const PathRequest q = ground(static_cast<std::int32_t>(rng.next() % w), static_cast<std::int32_t>(rng.next() % h),
                                     static_cast<std::int32_t>(rng.next() % w), static_cast<std::int32_t>(rng.next() % h),
                                     static_cast<std::int32_t>(rng.next() % 9));
        std::vector<BlockBox> boxes;
        for (std::uint32_t b = rng.next() % 4; b > 0; --b) {
            const std::int32_t x = static_cast<std::int32_t>(rng.next() % w), y = static_cast<std::int32_t>(rng.next() % h);
            boxes.push_back({x, y, x + 24, y + 16});
        }
        const std::optional<Path> fresh = find_path_with_regions(t, boxes, q, nullptr);
        if (i == 150) {
            const Scratch& old = scratch;
            scratch = Scratch(old);  // a copy starts with empty arrays and works alike
        }
        const bool ok = find_path_with_regions(t, boxes, q, nullptr, scratch, reused);
        ASSERT_EQ(ok, fresh.has_value()) << i;
        if (ok) {
            ASSERT_EQ(reused, *fresh) << i;
        }
    }
}

// Clearance kept within an epoch gives the answers of fresh arrays while maps, boxes and
// clearance boxes change between the plans.
TEST(FindPath, KeptClearanceChangesNothing) {
    std::vector<std::string> art(40, std::string(48, '.'));
    Lcg rng{7};
    for (int i = 0; i < 300; ++i) art[rng.next() % 40][rng.next() % 48] = '#';
    const map::Terrain big = cell_art(art);
    const map::Terrain small = cell_art({"....#...", "........", "..#....."});
    const std::vector<std::vector<BlockBox>> box_sets = {
        {}, {{100, 60, 124, 76}}, {{100, 60, 124, 76}, {200, 150, 230, 170}}};
    Scratch scratch;
    Path kept;
    for (int i = 0; i < 400; ++i) {
        scratch.keep_clearance_for(static_cast<std::uint64_t>(i / 25));
        const map::Terrain& t = i % 13 == 5 ? small : big;
        const std::int32_t w = static_cast<std::int32_t>(t.cell_width) * 8;
        const std::int32_t h = static_cast<std::int32_t>(t.cell_height) * 8;
        const PathRequest q = ground(static_cast<std::int32_t>(rng.next() % w), static_cast<std::int32_t>(rng.next() % h),
                                     static_cast<std::int32_t>(rng.next() % w), static_cast<std::int32_t>(rng.next() % h),
                                     4 + static_cast<std::int32_t>(rng.next() % 2) * 5);
        const std::vector<BlockBox>& boxes = box_sets[rng.next() % box_sets.size()];
        const std::optional<Path> fresh = find_path_with_regions(t, boxes, q, nullptr);
        const bool ok = find_path_with_regions(t, boxes, q, nullptr, scratch, kept);
        ASSERT_EQ(ok, fresh.has_value()) << i;
        if (ok) {
            ASSERT_EQ(kept, *fresh) << i;
        }
    }
}

// Cells changed in place are seen in the next epoch and after the scratch is assigned to.
TEST(FindPath, KeptClearanceEndsWithTheEpochAndOnAssignment) {
    map::Terrain t = cell_art(std::vector<std::string>(6, std::string(20, '.')));
    auto wall = [&](std::uint8_t walkable) {
        for (std::uint32_t r = 0; r < t.cell_height; ++r) t.walkable[r * t.cell_width + 10] = walkable;
    };
    const PathRequest across = ground(12, 20, 148, 20);
    Scratch scratch;
    Path p;
    scratch.keep_clearance_for(1);
    ASSERT_TRUE(find_path_with_regions(t, {}, across, nullptr, scratch, p));
    wall(0);
    scratch.keep_clearance_for(2);
    EXPECT_FALSE(find_path_with_regions(t, {}, across, nullptr, scratch, p));
    wall(1);
    const Scratch other;
    scratch = other;
    scratch.keep_clearance_for(2);
    ASSERT_TRUE(find_path_with_regions(t, {}, across, nullptr, scratch, p));
    EXPECT_EQ(p, *find_path_with_regions(t, {}, across, nullptr));
}

}  // namespace
}  // namespace vornakel::path

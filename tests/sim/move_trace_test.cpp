// A headless match: one unit with a Move order walks around a building and a wall for 300 ticks;
// its (tick, x, y, facing) line per tick must match the golden trace.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "fixtures/world_builder.hpp"
#include "sim/world.hpp"

namespace vornakel::sim {
namespace {

using fixtures::GameDataBuilder;
using fixtures::WorldBuilder;

constexpr std::uint16_t WALKER = 10;
constexpr std::uint16_t HALL = 106;
constexpr Point GOAL{700, 340};
constexpr int TICKS = 300;

World trace_world() {
    GameDataBuilder b;
    UnitType& t = b.unit(WALKER);
    t.extent_left = t.extent_up = t.extent_right = t.extent_down = 6;
    t.flingy = 1;
    b.flingy(1, FlingyType{.top_speed = 1200, .acceleration = 48, .turn_radius = 24});
    UnitType& h = b.unit(HALL);
    h.extent_left = h.extent_up = h.extent_right = h.extent_down = 40;
    h.flags = unit_flags::BUILDING;
    WorldBuilder wb(b.build());
    wb.size(32, 32);
    // A wall of cells across the straight line, with the building beside its gap.
    for (std::uint32_t row = 20; row < 60; ++row) wb.block_cell(62, row);
    wb.unit(1, HALL, 400, 300);
    wb.unit(0, WALKER, 150, 300);
    return wb.build();
}

std::string run_trace() {
    World w = trace_world();
    const std::size_t u = 1;
    w.units[u].order = Order::Move{GOAL};
    std::ostringstream out;
    for (int t = 0; t < TICKS; ++t) {
        w.step();
        const SimUnit& s = w.units[u];
        out << w.tick << ' ' << s.x << ' ' << s.y << ' ' << int(s.facing) << '\n';
    }
    return out.str();
}

TEST(MoveTrace, OneUnitWithAMoveOrderMatchesTheGoldenTrace) {
    const std::string got = run_trace();
    EXPECT_EQ(got, run_trace());  // the same inputs give the same run

    const auto golden = std::filesystem::path(VK_SOURCE_DIR) / "tests/sim/golden/move_trace.txt";
    std::ifstream in(golden);
    ASSERT_TRUE(in) << "missing " << golden;
    std::stringstream want;
    want << in.rdbuf();
    if (got != want.str()) {
        std::ofstream("move_trace.actual.txt") << got;
        FAIL() << "trace differs from " << golden << "; this run is in move_trace.actual.txt";
    }

    // What the trace shows: it starts from rest, gets past the wall and stops on the goal.
    std::istringstream lines(got);
    std::uint64_t tick = 0;
    std::int32_t x = 0, y = 0, facing = 0, last_x = 150 * 256, max_x = 0;
    int line = 0;
    while (lines >> tick >> x >> y >> facing) {
        ++line;
        if (line == 1) {
            EXPECT_LE(std::abs(x - 150 * 256) + std::abs(y - 300 * 256), 48);
        }
        EXPECT_FALSE(x > 360 * 256 && x < 440 * 256 && y > 260 * 256 && y < 340 * 256) << tick;
        max_x = std::max(max_x, x);
        last_x = x;
    }
    EXPECT_EQ(line, TICKS);
    EXPECT_GT(max_x, 500 * 256);
    EXPECT_LE(std::abs(last_x - GOAL.x * 256), 1024);
}

}  // namespace
}  // namespace vornakel::sim

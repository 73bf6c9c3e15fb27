#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/rng.hpp"
#include "fixtures/world_builder.hpp"
#include "sim/world.hpp"

namespace vornakel::sim {
namespace {

using fixtures::GameDataBuilder;
using fixtures::WorldBuilder;

constexpr std::uint16_t HALL = 106;  // a building, 40 x 40 px each way
constexpr std::uint16_t SHED = 107;  // a building, 12 x 20 px

SharedGameData kept_data() {
    static const SharedGameData data = [] {
        GameDataBuilder b;
        UnitType& hall = b.unit(HALL);
        hall.extent_left = hall.extent_up = hall.extent_right = hall.extent_down = 40;
        hall.flags = unit_flags::BUILDING;
        UnitType& shed = b.unit(SHED);
        shed.extent_left = shed.extent_right = 12;
        shed.extent_up = shed.extent_down = 20;
        shed.flags = unit_flags::BUILDING;
        return b.build();
    }();
    return data;
}

std::int32_t rand_in(Lcg& rng, std::int32_t lo, std::int32_t hi) {
    return lo + static_cast<std::int32_t>(rng.next() % static_cast<std::uint32_t>(hi - lo + 1));
}

// Plans kept across changes of the blocker list (buildings that move, lift and land, die, are
// finished, or are added) are the plans a fresh search makes now, over random walled worlds and
// requests that recur: long ones around walls, goals inside buildings (the search then moves
// the goal), short ones across open ground.
TEST(KeptPlans, PlansKeptAcrossBlockerChangesAreTheFreshPlans) {
    std::uint64_t kept_answers = 0, after_changes = 0, compared = 0;
    for (const std::uint64_t seed : {3u, 17u, 41u, 90u}) {
        Lcg rng(seed);
        WorldBuilder b(kept_data());
        b.size(40, 40);  // 160 x 160 cells
        for (int wall = 0; wall < 6; ++wall) {
            const bool across = rng.next() % 2 == 0;
            const std::int32_t at = rand_in(rng, 10, 150), from = rand_in(rng, 0, 80);
            const std::int32_t length = rand_in(rng, 30, 100);
            for (std::int32_t k = from; k < std::min(from + length, 160); ++k) {
                if (across) b.block_cell(static_cast<std::uint32_t>(k), static_cast<std::uint32_t>(at));
                else b.block_cell(static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(k));
            }
        }
        World w = b.build();
        std::vector<std::size_t> buildings;
        for (int k = 0; k < 14; ++k) {
            const auto i = w.spawn(1, k % 3 == 0 ? SHED : HALL, rand_in(rng, 60, 1220), rand_in(rng, 60, 1220));
            if (i) buildings.push_back(*i);
        }
        ASSERT_GE(buildings.size(), 10u);
        std::vector<path::PathRequest> pool;
        for (int k = 0; k < 24; ++k) {
            path::PathRequest q;
            q.start_x = rand_in(rng, 8, 1270);
            q.start_y = rand_in(rng, 8, 1270);
            if (k % 3 == 0) {  // a goal inside a building
                const SimUnit& t = w.units[buildings[rng.next() % buildings.size()]];
                q.goal_x = t.x / 256;
                q.goal_y = t.y / 256;
            } else if (k % 3 == 1) {  // a short walk
                q.goal_x = std::clamp(q.start_x + rand_in(rng, -120, 120), 8, 1270);
                q.goal_y = std::clamp(q.start_y + rand_in(rng, -120, 120), 8, 1270);
            } else {
                q.goal_x = rand_in(rng, 8, 1270);
                q.goal_y = rand_in(rng, 8, 1270);
            }
            q.half_width = rand_in(rng, 4, 6);
            q.half_height = rand_in(rng, 4, 6);
            pool.push_back(q);
        }
        for (int k = 0; k < 900; ++k) {
            std::string what = "nothing";
            const std::uint32_t change = rng.next() % 8;
            SimUnit& u = w.units[buildings[rng.next() % buildings.size()]];
            if (change == 0) {
                u.x += 256 * rand_in(rng, -24, 24);
                what = "a building moved";
            } else if (change == 1) {
                u.lifted = !u.lifted;
                what = "a building lifted or landed";
            } else if (change == 2 && k % 5 == 0) {
                u.completed = !u.completed;
                what = "a building begun or finished";
            } else if (change == 3 && k % 97 == 0) {
                u.alive = false;
                what = "a building died";
            } else if (change == 4 && k % 53 == 0) {
                if (const auto i = w.spawn(1, HALL, rand_in(rng, 60, 1220), rand_in(rng, 60, 1220)))
                    buildings.push_back(*i);
                what = "a building added";
            }
            path::PathRequest q = pool[rng.next() % pool.size()];
            q.start_x += rand_in(rng, 0, 1);  // another point in the same cell, mostly
            q.goal_y += rand_in(rng, 0, 1);
            const std::uint64_t generation = w.path_work.memo.generation;
            w.collect_path_blockers();
            const bool changed = w.path_work.memo.generation != generation;
            const std::uint64_t answers = w.path_work.kept.answers;
            const bool found = w.plan_path(rng.next() % 6, q);
            const auto fresh = path::find_path_with_regions(w.terrain, w.path_blockers, q, &w.region_map);
            ASSERT_EQ(found, fresh.has_value()) << what << ", seed " << seed << ", request " << k;
            if (fresh) {
                ASSERT_EQ(w.path_work.plan.waypoints, fresh->waypoints)
                    << what << ", seed " << seed << ", request " << k;
            }
            compared += 1;
            if (w.path_work.kept.answers != answers) {
                kept_answers += 1;
                after_changes += changed ? 1 : 0;
            }
        }
    }
    EXPECT_EQ(compared, 3600u);
    // The kept plans are used, and across changes of the list too.
    EXPECT_GT(kept_answers, 150u) << after_changes;
    EXPECT_GT(after_changes, 50u);
}

}  // namespace
}  // namespace vornakel::sim

#include <gtest/gtest.h>

#include <algorithm>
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


// A kept plan is dropped by a change whose box touches the pixels its reads span (the cells'
// test boxes: centre 8 c + 4, widened by the clearance), and only by such a change: a box that
// appears, disappears or moves (the same unit, another box), on each side of the span's edges.
TEST(KeptPlans, OnlyChangesThatTouchTheReadCellsDropAPlan) {
    const KeptPlans::Key key{10, 10, 20, 12, 4, 5, true};
    path::PlanReads reads;
    reads.add(8, 9, 22, 14);  // pixels 68 - 4 = 64 .. 180 + 4 = 184, 76 - 5 = 71 .. 116 + 5 = 121
    reads.searches = 1;
    const path::BlockBox far{400, 400, 440, 440};
    struct Case {
        path::BlockBox box;
        bool drops;
        const char* what;
    } const cases[] = {
        {{20, 20, 64, 80}, false, "ends where the span begins"},
        {{20, 20, 65, 72}, true, "overlaps the top left corner by a pixel"},
        {{184, 80, 200, 90}, false, "begins where the span ends"},
        {{183, 80, 200, 90}, true, "overlaps the right edge by a pixel"},
        {{100, 121, 110, 130}, false, "begins below the span"},
        {{100, 120, 110, 130}, true, "overlaps the bottom edge"},
        {{0, 0, 2000, 2000}, true, "covers all of it"},
    };
    for (const Case& c : cases) {
        for (const int how : {0, 1, 2}) {  // appears, disappears, moves there from far away
            KeptPlans kept;
            kept.keep(key, true, true, std::vector<path::Point>{{100, 100}, {163, 100}}, reads);
            const std::vector<std::uint32_t> one{7}, none;
            const std::vector<path::BlockBox> now{c.box}, before{far};
            if (how == 0) kept.note_changes({}, none, now, one);
            if (how == 1) kept.note_changes(now, one, {}, none);
            if (how == 2) kept.note_changes(before, one, now, one);
            const KeptPlans::Plan* p = kept.find(key);
            EXPECT_EQ(p == nullptr, c.drops) << c.what << ", way " << how;
            if (p) {
                EXPECT_EQ(p->waypoints.size(), 2u);
                EXPECT_TRUE(p->goal_last);
            }
        }
    }
    // Unchanged boxes of other units around it are no change; a key that differs finds nothing.
    KeptPlans kept;
    kept.keep(key, false, false, {}, reads);
    const std::vector<std::uint32_t> units{1, 5};
    const std::vector<path::BlockBox> a{{0, 0, 2000, 2000}, far}, b{{0, 0, 2000, 2000}, {500, 500, 510, 510}};
    kept.note_changes(a, units, b, units);
    ASSERT_NE(kept.find(key), nullptr);
    EXPECT_FALSE(kept.find(key)->found);
    KeptPlans::Key other = key;
    other.apart = false;
    EXPECT_EQ(kept.find(other), nullptr);
    // A plan whose search gave up, or that needed no cell search, is not kept.
    path::PlanReads gave_up = reads;
    gave_up.bounded = false;
    path::PlanReads no_search = reads;
    no_search.searches = 0;
    KeptPlans none;
    none.keep(key, true, false, {}, gave_up);
    none.keep(other, true, false, {}, no_search);
    EXPECT_EQ(none.find(key), nullptr);
    EXPECT_EQ(none.find(other), nullptr);
}

// Changes far away pile up in the log; once a plan's unchecked changes have been dropped from
// it, the plan goes too, and one checked since stays.
TEST(KeptPlans, APlanOlderThanTheKeptChangesGoes) {
    const KeptPlans::Key key{1, 1, 9, 9, 4, 4, true};
    path::PlanReads reads;
    reads.add(0, 0, 10, 10);
    reads.searches = 1;
    KeptPlans kept;
    kept.keep(key, true, false, {}, reads);
    KeptPlans::Key checked = key;
    checked.goal_col = 8;
    kept.keep(checked, true, false, {}, reads);
    const std::vector<std::uint32_t> unit{3};
    std::vector<path::BlockBox> at{{1000, 1000, 1010, 1010}};
    for (int k = 0; k < 40'000; ++k) {
        std::vector<path::BlockBox> next{{1000 + (k + 1) % 50, 1000, 1010 + (k + 1) % 50, 1010}};
        kept.note_changes(at, unit, next, unit);
        at = next;
        if (k % 1000 == 0) {
            ASSERT_NE(kept.find(checked), nullptr) << k;
        }
    }
    EXPECT_EQ(kept.find(key), nullptr);
    EXPECT_NE(kept.find(checked), nullptr);
}


// Keys share slots, some of them many keys: a slot's ways hold the plans used last there, so
// after each plan kept, the last four kept (and looked up) are all found, each with its own
// plan, whatever slots they share; older ones give way where their slot fills.
TEST(KeptPlans, KeysSharingASlotKeepTheirOwnPlans) {
    path::PlanReads reads;
    reads.add(0, 0, 4, 4);
    reads.searches = 1;
    const auto key_of = [](std::int32_t k) {
        return KeptPlans::Key{k % 251, k / 251, 7, 3, 4 + k % 3, 4, k % 2 == 0};
    };
    const auto plan_of = [](std::int32_t k) { return std::vector<path::Point>{{k, -k}}; };
    for (const std::int32_t keys : {1'500, 100'000}) {
        KeptPlans kept;
        std::uint64_t answers = 0;
        const auto look = [&](std::int32_t k) {
            const KeptPlans::Plan* p = kept.find(key_of(k));
            if (!p) return false;
            answers += 1;
            EXPECT_EQ(p->waypoints, plan_of(k)) << keys << " keys, key " << k;
            EXPECT_EQ(p->found, k % 3 == 0) << keys << " keys, key " << k;
            return true;
        };
        for (std::int32_t k = 0; k < keys; ++k) {
            kept.keep(key_of(k), k % 3 == 0, false, plan_of(k), reads);
            for (std::int32_t j = std::max(k - 3, 0); j <= k; ++j) ASSERT_TRUE(look(j)) << keys << " keys, key " << j << " after " << k;
        }
        std::int32_t found = 0;
        for (std::int32_t k = 0; k < keys; ++k) found += look(k) ? 1 : 0;
        EXPECT_LE(found, 32'768) << keys << " keys";  // no more than the slots
        EXPECT_EQ(kept.answers, answers) << keys << " keys";
        EXPECT_EQ(kept.kept, static_cast<std::uint64_t>(keys));
        // Forgotten (as for other terrain), none of them answers, and keeping starts over.
        kept.forget();
        for (std::int32_t k = keys - 4; k < keys; ++k) EXPECT_FALSE(look(k)) << keys << " keys, key " << k;
        kept.keep(key_of(0), true, false, plan_of(0), reads);
        EXPECT_TRUE(look(0)) << keys << " keys";
    }
}

// A search around a wall reads cells far off its own path: those toward a shorter way that a
// building plugs. Lifting that building drops the kept plan though the building lies outside
// the box of the start, the goal and every waypoint; landing it again does too.
TEST(KeptPlans, ABuildingThatOpensAShorterWayAwayFromThePathDropsThePlan) {
    WorldBuilder b(kept_data());
    b.size(40, 40);
    for (std::uint32_t r = 0; r < 160; ++r) {
        const bool gap = (r >= 10 && r < 16) || (r >= 72 && r < 79);  // y 80..127 and 576..631
        if (!gap) b.block_cell(80, r);  // a wall at x 640..647
    }
    World w = b.build();
    const std::size_t hall = w.spawn(1, HALL, 644, 604).value();  // box 604..684 x 564..644
    const path::PathRequest q{.start_x = 600, .start_y = 400, .goal_x = 690, .goal_y = 400,
                              .half_width = 4, .half_height = 4};
    struct Step {
        bool lift;
        bool over_the_top;  // the plan goes through the upper gap
        const char* what;
    } const steps[] = {
        {false, true, "the lower gap plugged"},
        {false, true, "the same again, kept"},
        {true, false, "the building lifted"},
        {false, false, "the same again, kept"},
        {true, true, "the building landed"},
    };
    std::size_t unit = 0;
    for (const Step& s : steps) {
        if (s.lift) w.units[hall].lifted = !w.units[hall].lifted;
        w.collect_path_blockers();
        ASSERT_TRUE(w.plan_path(unit++, q)) << s.what;
        const auto fresh = path::find_path_with_regions(w.terrain, w.path_blockers, q, &w.region_map);
        ASSERT_TRUE(fresh.has_value()) << s.what;
        EXPECT_EQ(w.path_work.plan.waypoints, fresh->waypoints) << s.what;
        std::int32_t top = 400, bottom = 400;
        for (const path::Point& p : w.path_work.plan.waypoints) {
            top = std::min(top, p.y);
            bottom = std::max(bottom, p.y);
        }
        EXPECT_EQ(top < 140, s.over_the_top) << s.what;
        EXPECT_EQ(bottom > 560, !s.over_the_top) << s.what;
    }
}

}  // namespace
}  // namespace vornakel::sim

#include <gtest/gtest.h>

#include "anim_data.hpp"
#include "unit_anim.hpp"

namespace vornakel::unit_anim {
namespace {

using namespace testing;

TEST(BuildingAnimRun, SignalsFramesAndTheSoundsOfTheLastTick) {
    const GameData& d = *anim_data();
    constexpr auto none = std::nullopt;
    const struct {
        const char* what;
        std::uint8_t slot;
        std::uint32_t ticks;
        BuildingAnimRun run;
    } rows[] = {
        {"no ticks", 0, 0, {}},
        {"sound in tick 3, asked for 2", 0, 2, {none, none, {}, none}},
        {"sound in tick 3, asked for 3", 0, 3, {none, none, {5}, none}},
        {"sound in tick 3, asked for 4", 0, 4, {none, none, {}, none}},
        {"signals in ticks 5 and 9", 5, 20, {5, none, {}, 5}},
        {"signals, stopped before the first", 5, 4, {none, none, {}, none}},
        {"ends in tick 2 of 10", 10, 10, {none, 6, {}, 2}},
        {"ends in the last tick asked for", 10, 2, {none, 6, {8}, 2}},
        {"first tick of the ending script", 10, 1, {none, 4, {}, none}},
        {"absent slot", 1, 10, {}},
    };
    for (const auto& r : rows) EXPECT_EQ(run_building_anim_sounds(d, RUNNER, r.slot, r.ticks), r.run) << r.what;
    // Broken chains: a unit type whose flingy, sprite or image has no script.
    EXPECT_EQ(run_building_anim_sounds(d, 0, 0, 10), BuildingAnimRun{});
}

// The memo belongs to one set of tables: a copy with another script answers for its own.
TEST(BuildingAnimRun, MemoIsNotSharedWithChangedCopies) {
    const GameData& d = *anim_data();
    const BuildingAnimRun first = run_building_anim_sounds(d, RUNNER, 0, 3);
    EXPECT_EQ(run_building_anim_sounds(d, RUNNER, 0, 3), first);
    GameData copy = d;
    copy.images[RUNS].iscript = 405;  // slot 0 is "forever": frame 1, no sounds
    EXPECT_EQ(run_building_anim_sounds(copy, RUNNER, 0, 3), (BuildingAnimRun{std::nullopt, 1, {}, std::nullopt}));
    GameData assigned;
    assigned = d;
    EXPECT_EQ(run_building_anim_sounds(assigned, RUNNER, 0, 3), first);
    assigned = copy;
    EXPECT_EQ(run_building_anim_sounds(assigned, RUNNER, 0, 3).frame, std::optional<std::uint16_t>{1});
}

TEST(BuildingLiftFrame, ByPhaseAndTimer) {
    const GameData& d = *anim_data();
    sim::SimUnit u;
    u.unit_type = BUILDING;
    EXPECT_EQ(building_lift_frame(d, u), std::nullopt);  // landed
    u.lifted = true;
    EXPECT_EQ(building_lift_frame(d, u), std::optional<std::uint16_t>{11});  // fully lifted
    const struct {
        bool landing;
        std::uint16_t timer;
        std::uint16_t frame;
    } rows[] = {
        {false, 0, 10}, {false, 1, 10}, {false, 2, 10}, {false, 3, 11},
        {true, 0, 20},  // one tick of the landing slot, not none
        {true, 1, 20}, {true, 2, 21},
    };
    for (const auto& r : rows) {
        u.lift_transition = sim::LiftTransition{r.landing, r.timer};
        EXPECT_EQ(building_lift_frame(d, u), std::optional<std::uint16_t>{r.frame})
            << (r.landing ? "landing" : "lifting") << " at " << r.timer;
    }
    // A type without lift slots falls back to the lifted frame, which it lacks too.
    u.unit_type = RUNNER;
    EXPECT_EQ(building_lift_frame(d, u), std::nullopt);
}

}  // namespace
}  // namespace vornakel::unit_anim

// What scripts change in the World travels as recorded actions: AiSpawn applied and refused,
// and never taken from a LAN peer.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "aiscript/kit.hpp"
#include "fixtures/lan_match.hpp"
#include "net.hpp"
#include "replay.hpp"
#include "sim/world.hpp"

namespace vornakel::aiscript {
namespace {

using sim::RecAct;
using sim::World;

World make_world() {
    World w = fixtures::WorldBuilder(test::match_data()).size(32, 16).players({sim::Race::Vare, sim::Race::Veveda}).build();
    // The action log is optional in a World, so it is switched on here; the tests read what was
    // recorded through it.
    w.act_log.emplace();
    return w;
}

TEST(AiSpawnAct, AppliesInsideTheMapAndIsRecordedOnce) {
    struct Case {
        std::int32_t x, y, want_x, want_y;
    };
    // The map is 32 by 16 tiles of 32 pixels, 1024 by 512 in all, so the last valid point is
    // (1023, 511). Each coordinate is clamped by itself: (-50, 9000) lands at (0, 511).
    for (const Case c : {Case{100, 200, 100, 200}, Case{-50, 9000, 0, 511}, Case{5000, -1, 1023, 0}}) {
        World w = make_world();
        const RecAct act = RecAct::AiSpawn{1, 37, c.x, c.y};
        ASSERT_TRUE(replay::apply_act(w, act));
        ASSERT_EQ(w.units.size(), 1u);
        EXPECT_EQ(w.units[0].owner, 1);
        EXPECT_EQ(w.units[0].unit_type, 37);
        EXPECT_EQ(sim::fixed_to_px(w.units[0].x), c.want_x) << c.x;
        EXPECT_EQ(sim::fixed_to_px(w.units[0].y), c.want_y) << c.y;
        ASSERT_EQ(w.act_log->size(), 1u);
        EXPECT_EQ(w.act_log->back().act, act) << "recorded as given: a replay clamps alike";
    }
}

TEST(AiSpawnAct, RefusedForAnUnknownTypeOrPlayer) {
    struct Case {
        RecAct act;
        sim::SimError error;
    };
    // Type 37 is applied for a valid player above, so in the second case the refusal comes from
    // owner 2, as the players are 0 and 1.
    for (const Case& c : {Case{RecAct::AiSpawn{0, 9999, 10, 10}, sim::SimError::BadUnit},
                          Case{RecAct::AiSpawn{2, 37, 10, 10}, sim::SimError::BadOwner}}) {
        World w = make_world();
        // Comparing with a full copy catches a refusal that comes after part of the World has
        // already been changed.
        const World before = w;
        const auto r = replay::apply_act(w, c.act);
        ASSERT_FALSE(r) << c.act;
        EXPECT_EQ(r.error(), c.error) << c.act;
        EXPECT_TRUE(w == before) << c.act;
    }
}

TEST(AiSpawnAct, SpawnUnitOfAnUnknownTypeRecordsNothing) {
    World w = make_world();
    // Both lines run in one update: the refused spawn must neither stop the thread nor leave an
    // entry in the log.
    CampaignAi t = test::thread_of("SpawnUnit 9999 10 10\nSpawnUnit 37 10 10\n", 1);
    t.update(w, std::nullopt);
    ASSERT_EQ(w.act_log->size(), 1u);
    EXPECT_EQ(w.act_log->back().act, (RecAct{RecAct::AiSpawn{1, 37, 10, 10}}));
}

TEST(AiSpawnAct, APeersAiSpawnIsRefusedInTheCommit) {
    World w = fixtures::lan_world();
    net::Lockstep ls;
    ls.local_peer = 1;
    const std::size_t units = w.units.size();
    const RecAct spawn = RecAct::AiSpawn{1, 0, 100, 100};
    // A refused action is handed back with its error and must leave both the units and the
    // recording as they were.
    const auto refused = ls.commit(w, {{}, {spawn}});
    EXPECT_EQ(w.units.size(), units);
    EXPECT_TRUE(ls.recording.empty());
    EXPECT_EQ(refused, (std::vector<net::Refusal>{{spawn, sim::SimError::Unsupported}}));
}

}  // namespace
}  // namespace vornakel::aiscript

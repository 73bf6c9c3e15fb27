/*
 * Checks how research and upgrades are refused, started, cancelled and finished. Each refusal case
 * prepares a fresh rich_world, hands back a unit id, and expects one particular error from the
 * call. The other tests follow the money: a player starts with 5000 of each resource, pays when
 * the work begins, and gets back what was paid if it is cancelled. Two cheats take a shorter path
 * that charges nothing and applies the result at once.
 */
#include <gtest/gtest.h>

#include <functional>

#include "sim/production_data.hpp"

namespace vornakel::sim {
namespace {

using namespace production_test;

struct Row {
    const char* name;
    // Returns the id the call is made with, which need not belong to a unit: the first case passes
    // 999.
    std::function<std::uint32_t(World&)> setup;
    std::uint8_t id;  // tech or upgrade
    SimError error;
};


// Turns the index from add into a unit id, which is what research, upgrade and cancel_production
// expect.
std::uint32_t built(World& w, std::uint16_t type, std::int32_t x = 500, std::int32_t y = 500) {
    return id_of(w, add(w, 0, type, x, y));
}

// Changes a unit that is already placed and passes its id through, so calls can be nested inside a
// case. The id must exist, since the result of the lookup is dereferenced unchecked.
std::uint32_t with(World& w, std::uint32_t id, const std::function<void(SimUnit&)>& change) {
    change(*w.unit(id));
    return id;
}

// Everything is allowed except entry 0 * TECH_COUNT + 11, which is player 0, tech 11. The
// use-defaults flags stay 0 so that the player's own row decides and not the global one.
map::ScenarioRules forbidding_tech_11() {
    map::ScenarioRules rules;
    map::TechRestrictions r;
    r.count = TECH_COUNT;
    r.player_available.assign(12 * TECH_COUNT, 1);
    r.player_researched.assign(12 * TECH_COUNT, 0);
    r.global_available.assign(TECH_COUNT, 1);
    r.global_researched.assign(TECH_COUNT, 0);
    r.player_use_defaults.assign(12 * TECH_COUNT, 0);
    r.player_available[11] = 0;
    rules.tech_restrictions = r;
    return rules;
}

// The check order matters because a call can fail in several ways and reports just one error. When
// a check is moved, the cases that break two rules at once are the ones to watch.
TEST(Research, RefusalsInCheckOrder) {
    const Row rows[] = {
        {"unknown id", [](World&) { return 999u; }, 11, SimError::BadUnit},
        {"owner without a player", [](World& w) { return id_of(w, add(w, 8, 131)); }, 11,
         SimError::BadOwner},
        {"all-techs cheat with an id past the flags",
         [](World& w) {
             // The cheat skips the building test, so a unit of type 0 is accepted. The id is still
             // checked, because 44 is one past the last researched flag.
             w.players[0].cheat_all_techs = true;
             return built(w, 0);
         },
         44, SimError::BadUnit},
        {"dead", [](World& w) { return with(w, built(w, 131), [](SimUnit& u) { u.alive = false; }); },
         11, SimError::MissingRequirements},
        {"unfinished",
         [](World& w) { return with(w, built(w, 131), [](SimUnit& u) { u.completed = false; }); }, 11,
         SimError::MissingRequirements},
        {"lifted", [](World& w) { return with(w, built(w, 112), [](SimUnit& u) { u.lifted = true; }); },
         0, SimError::MissingRequirements},
        {"add-on not attached", [](World& w) { return built(w, 117); }, 1,
         SimError::MissingRequirements},
        {"unpowered", [](World& w) { return built(w, 165); }, 19, SimError::Unpowered},
        {"wrong building", [](World& w) { return built(w, 112); }, 11, SimError::MissingRequirements},
        {"no building researches it", [](World& w) { return built(w, 131); }, 4,
         SimError::MissingRequirements},
        {"already researched",
         [](World& w) {
             // A 133 may research tech 11, so the flag is the one thing that can cause the
             // refusal.
             w.players[0].researched[11] = 1;
             return built(w, 133);
         },
         11, SimError::MissingTech},
        {"minerals short",
         [](World& w) {
             // Tech 11 costs 100 of each resource, so 99 is short by exactly one.
             w.players[0].minerals = 99;
             return built(w, 131);
         },
         11, SimError::NotEnoughMinerals},
        {"gas short",
         [](World& w) {
             w.players[0].gas = 99;
             return built(w, 131);
         },
         11, SimError::NotEnoughGas},
        {"costs before busy",
         [](World& w) {
             // Both the gas and the free building are missing, and the cost is reported. Upgrades
             // do it the other way round and report the busy building first.
             w.players[0].gas = 0;
             return with(w, built(w, 131), [](SimUnit& u) { u.order = Order::Train{41}; });
         },
         11, SimError::NotEnoughGas},
        {"training", [](World& w) { return with(w, built(w, 131), [](SimUnit& u) { u.order = Order::Train{41}; }); },
         11, SimError::ProducerBusy},
        {"researching",
         [](World& w) { return with(w, built(w, 132), [](SimUnit& u) { u.order = Order::Research{11}; }); },
         11, SimError::ProducerBusy},
        {"upgrading",
         [](World& w) { return with(w, built(w, 133), [](SimUnit& u) { u.order = Order::Upgrade{24, 1}; }); },
         11, SimError::ProducerBusy},
    };
    for (const auto& row : rows) {
        World w = rich_world();
        const std::uint32_t id = row.setup(w);
        expect_refused(w, [&](World& x) { return x.research(id, row.id); }, row.error, row.name);
    }
    // The cases above use a world without map rules, so the map's ban gets its own world.
    // Building, power and money are all in order here.
    World w = rich_world(forbidding_tech_11());
    const auto id = built(w, 131);
    expect_refused(w, [&](World& x) { return x.research(id, 11); }, SimError::MissingTech,
                   "forbidden by the map");
}

TEST(Research, ChargesStartsTheTimerAndCancelRefunds) {
    // All three forms of the hall can research tech 11, with the same price and time.
    for (std::uint16_t hall : {131, 132, 133}) {
        World w = rich_world();
        const auto id = built(w, hall);
        ASSERT_TRUE(w.research(id, 11)) << hall;
        const SimUnit& u = *w.unit(id);
        EXPECT_EQ(u.order, Order{Order::Research{11}});
        EXPECT_EQ(u.work_timer, 100);
        EXPECT_EQ(u.work_time_total, 100);
        EXPECT_EQ(w.players[0].minerals, 4900);
        EXPECT_EQ(w.players[0].gas, 4900);
        EXPECT_EQ(w.players[0].gas_spent, 100);
        // The log is read before cancelling, while the research is still the latest act.
        EXPECT_EQ(w.act_log->back().act, (RecAct{RecAct::Research{id, 11}}));
        // Cancelling returns the full price, frees the building and must not leave the tech marked
        // as researched.
        ASSERT_TRUE(w.cancel_production(id));
        EXPECT_EQ(w.players[0].minerals, 5000);
        EXPECT_EQ(w.players[0].gas, 5000);
        EXPECT_EQ(w.unit(id)->order, Order{Order::Idle{}});
        EXPECT_EQ(w.players[0].researched[11], 0);
    }
}

// Neither the building nor the tech would pass the normal checks: type 0 researches nothing here
// and no building offers tech 43. The order stays idle because no work is started, but the act is
// still recorded.
TEST(Research, AllTechsCheatResearchesAtOnceAnywhere) {
    World w = rich_world();
    w.players[0].cheat_all_techs = true;
    const auto id = built(w, 0);
    ASSERT_TRUE(w.research(id, 43));
    EXPECT_EQ(w.players[0].researched[43], 1);
    EXPECT_EQ(w.players[0].minerals, 5000);
    EXPECT_EQ(w.unit(id)->order, Order{Order::Idle{}});
    EXPECT_EQ(w.act_log->size(), 1u);
}

// The map's price of 30 and 20 replaces the table's 100 and 100. Cancelling has to give back what
// was charged; a refund at the table price would end at 5070 minerals instead of 5000.
TEST(Research, MapTechCostsAreRefundedAsCharged) {
    map::ScenarioRules rules;
    map::TechSettings s;
    s.use_defaults.assign(TECH_COUNT, 1);
    s.mineral_cost.assign(TECH_COUNT, 0);
    s.gas_cost.assign(TECH_COUNT, 0);
    s.research_time.assign(TECH_COUNT, 0);
    s.energy_cost.assign(TECH_COUNT, 0);
    s.use_defaults[11] = 0;
    s.mineral_cost[11] = 30;
    s.gas_cost[11] = 20;
    s.research_time[11] = 7;
    rules.tech_settings = s;
    World w = rich_world(rules);
    const auto id = built(w, 131);
    ASSERT_TRUE(w.research(id, 11));
    EXPECT_EQ(w.players[0].minerals, 4970);
    EXPECT_EQ(w.unit(id)->work_timer, 7);
    ASSERT_TRUE(w.cancel_production(id));
    EXPECT_EQ(w.players[0].minerals, 5000);
    EXPECT_EQ(w.players[0].gas, 5000);
}

TEST(Upgrade, RefusalsInCheckOrder) {
    const Row rows[] = {
        {"unknown id", [](World&) { return 999u; }, 3, SimError::BadUnit},
        {"instant cheat with an id past the table",
         [](World& w) {
             // The instant cheat also lifts the building test but keeps the id check, since 61 is
             // one past the last upgrade level.
             w.players[0].cheat_instant_upgrade = true;
             return built(w, 139);
         },
         61, SimError::BadUnit},
        {"unfinished",
         [](World& w) { return with(w, built(w, 139), [](SimUnit& u) { u.completed = false; }); }, 3,
         SimError::MissingRequirements},
        {"add-on not attached", [](World& w) { return built(w, 115); }, 22,
         SimError::MissingRequirements},
        {"wrong building", [](World& w) { return built(w, 131); }, 3, SimError::MissingRequirements},
        {"no building upgrades it", [](World& w) { return built(w, 139); }, 18,
         SimError::MissingRequirements},
        {"id past every table", [](World& w) { return built(w, 139); }, 200,
         SimError::MissingRequirements},
        {"at the maximum level",
         [](World& w) {
             // Level 3 is the maximum for upgrade 3. The error is the same one that research gives
             // for a tech already known.
             w.players[0].upgrade_levels[3] = 3;
             return built(w, 139);
         },
         3, SimError::MissingTech},
        {"second level with only a 133",
         [](World& w) {
             // The second level asks for a 132 itself. Here a 133 does not stand in for it, unlike
             // in the requirement checks for units.
             w.players[0].upgrade_levels[3] = 1;
             add(w, 0, 133);
             return built(w, 139);
         },
         3, SimError::MissingRequirements},
        {"second level with an unfinished 132",
         [](World& w) {
             // The 132 exists but is unfinished, so it does not count.
             w.players[0].upgrade_levels[3] = 1;
             w.units[add(w, 0, 132)].completed = false;
             return built(w, 139);
         },
         3, SimError::MissingRequirements},
        {"busy before the costs",
         [](World& w) {
             // The building is busy and the minerals are gone; the busy building is reported, the
             // reverse of the order in research.
             w.players[0].minerals = 0;
             return with(w, built(w, 139), [](SimUnit& u) { u.order = Order::Research{11}; });
         },
         3, SimError::ProducerBusy},
        {"minerals short",
         [](World& w) {
             w.players[0].minerals = 99;
             return built(w, 139);
         },
         3, SimError::NotEnoughMinerals},
        {"gas short at the second level",
         [](World& w) {
             // At level 1 the next step costs 100 + 50 = 150, so 149 gas is one short. The
             // finished 132 is there so that the check gets as far as the costs.
             w.players[0].upgrade_levels[3] = 1;
             w.players[0].gas = 149;
             add(w, 0, 132);
             return built(w, 139);
         },
         3, SimError::NotEnoughGas},
    };
    for (const auto& row : rows) {
        World w = rich_world();
        const std::uint32_t id = row.setup(w);
        expect_refused(w, [&](World& x) { return x.upgrade(id, row.id); }, row.error, row.name);
    }
}

TEST(Upgrade, LevelCostsAndTimesGrowByTheFactor) {
    // Cost is 100 + 50 * level and time 266 + 32 * level, with the level held before the upgrade.
    // From level 2 that gives 200 and 330. The extra building is what that step requires: none,
    // then 132, then 133.
    struct Case {
        std::uint8_t level;
        std::uint16_t extra;
        std::int32_t cost;
        std::int32_t time;
    } cases[] = {{0, 0, 100, 266}, {1, 132, 150, 298}, {2, 133, 200, 330}};
    for (const auto& c : cases) {
        World w = rich_world();
        w.players[0].upgrade_levels[3] = c.level;
        if (c.extra != 0) add(w, 0, c.extra);
        const auto id = built(w, 139);
        ASSERT_TRUE(w.upgrade(id, 3)) << int{c.level};
        EXPECT_EQ(w.players[0].minerals, 5000 - c.cost);
        EXPECT_EQ(w.players[0].gas, 5000 - c.cost);
        EXPECT_EQ(w.players[0].minerals_spent, c.cost);
        const SimUnit& u = *w.unit(id);
        // The order carries the level being worked toward, one above the current one, while the
        // player's level stays unchanged until the work is done.
        EXPECT_EQ(u.order, (Order{Order::Upgrade{3, static_cast<std::uint8_t>(c.level + 1)}}));
        EXPECT_EQ(u.work_timer, c.time);
        EXPECT_EQ(u.work_time_total, c.time);
        EXPECT_EQ(w.players[0].upgrade_levels[3], c.level) << "the level rises when the work ends";
        EXPECT_EQ(w.act_log->back().act, (RecAct{RecAct::Upgrade{id, 3}}));
        // The refund must match the price of this level, not the base price, or the higher levels
        // would end below 5000.
        ASSERT_TRUE(w.cancel_production(id));
        EXPECT_EQ(w.players[0].minerals, 5000);
        EXPECT_EQ(w.players[0].gas, 5000);
    }
}

TEST(Upgrade, InstantCheatRaisesTheLevelUpToTheTableMaximum) {
    World w = rich_world();
    w.players[0].cheat_instant_upgrade = true;
    const auto id = built(w, 0);  // no building test
    // Three calls take the level from 0 to 3. The fourth finds the maximum, still succeeds and
    // leaves the level alone.
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(w.upgrade(id, 3)) << i;
    EXPECT_EQ(w.players[0].upgrade_levels[3], 3);
    EXPECT_EQ(w.act_log->size(), 4u) << "at the maximum it still records";
    EXPECT_EQ(w.players[0].minerals, 5000);
    EXPECT_EQ(w.unit(id)->order, Order{Order::Idle{}});
}

TEST(Research, FinishedWorkIsNotRefundedAgain) {
    World w = rich_world();
    const auto id = built(w, 131);
    ASSERT_TRUE(w.research(id, 11));
    // The research takes 100 ticks, so exactly this many steps complete it and set the building
    // idle.
    for (int tick = 0; tick < 100; ++tick) w.step();
    EXPECT_EQ(w.players[0].researched[11], 1);
    EXPECT_EQ(w.unit(id)->order, Order{Order::Idle{}});
    // An order put back by other means finds nothing paid to give back.
    w.unit(id)->order = Order::Research{11};
    // The price was used up when the work finished, so the cancel succeeds but both resources stay
    // at 4900. A refund based on the order alone would pay out 100 for a tech the player already
    // has.
    ASSERT_TRUE(w.cancel_production(id));
    EXPECT_EQ(w.players[0].minerals, 4900);
    EXPECT_EQ(w.players[0].gas, 4900);
}

}  // namespace
}  // namespace vornakel::sim

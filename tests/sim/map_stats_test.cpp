// A map that sets a type's hit points or shields is read wherever the match reads them, not
// only when a unit is created.
#include <gtest/gtest.h>

#include <functional>

#include "sim/world.hpp"
#include "step_data.hpp"

namespace vornakel::sim {
namespace {

using namespace step_test;

// Every listed type at half its table hit points (or less), with map shields where named.
World map_world() {
    map::UnitSettings s;
    s.use_defaults.fill(1);
    // Hit points are stored in 1/256 and shields in whole points, so only the first is scaled.
    // Clearing use_defaults is what makes the type's own entries count.
    const auto set = [&](std::uint16_t type, std::uint32_t hp, std::uint16_t shields) {
        s.use_defaults[type] = 0;
        s.hit_points[type] = hp * 256;
        s.shields[type] = shields;
    };
    set(HYDRA, 40, 0);      // table 80
    set(ZEALOT, 100, 30);   // table shields 60
    set(MARINE, 40, 10);    // table: no shields
    set(HALL, 600, 0);      // table 1500
    set(PYLON, 300, 0);     // table 500
    set(GATEWAY, 300, 200); // table 500 and 500
    map::ScenarioRules rules;
    rules.unit_settings = s;
    return fixtures::WorldBuilder(step_data()).size(64, 64).players({Race::Veveda, Race::Veveda})
        .rules(rules).build();
}

TEST(MapStats, UpkeepProgressAndHitsUseTheMapsHitPointsAndShields) {
    struct Case {
        const char* name;
        std::uint16_t type;
        std::function<void(World&, std::size_t)> run;
        std::int32_t want_hp;
        std::int32_t want_shields;
    } cases[] = {
        {"regeneration stops at the map's hit points", HYDRA,
         [](World& w, std::size_t i) {
             w.units[i].hp = 40 * 256 - 2;
             w.upkeep_unit(i);
         },
         40 * 256, 0},
        {"no regeneration at the map's hit points", HYDRA,
         [](World& w, std::size_t i) { w.upkeep_unit(i); }, 40 * 256, 0},
        {"shields stop at the map's amount", ZEALOT,
         [](World& w, std::size_t i) {
             w.units[i].shields = 30 * 256 - 3;
             w.upkeep_unit(i);
         },
         100 * 256, 30 * 256},
        {"a third of the map's hit points does not burn", HALL,
         [](World& w, std::size_t i) {
             // 200 is exactly a third of the map's 600 and must not burn. Measured against the
             // table's 1500, a third would be 500 and this hall would burn.
             w.units[i].hp = 200 * 256;
             w.upkeep_unit(i);
         },
         200 * 256, 0},
        {"below a third burns", HALL,
         [](World& w, std::size_t i) {
             // One 1/256 under the third is enough: 51199 loses 20 and ends at 51179.
             w.units[i].hp = 200 * 256 - 1;
             w.upkeep_unit(i);
         },
         200 * 256 - 21, 0},
        {"construction gains by the map's hit points", PYLON,
         [](World& w, std::size_t i) {
             const auto worker = add(w, 0, WORKER, 900, 900);
             // Taken after the worker is added, because a growing unit list can move its elements
             // and leave an earlier reference dangling.
             SimUnit& b = w.units[i];
             b.completed = false;
             b.hp = 100;
             b.work_timer = b.work_time_total = 600;
             b.builder = w.units[worker].id;
             w.units[worker].order = Order::Construct{b.id};
             // One tick adds a 600th of nine tenths of the full hit points: 76800 less 7680 is
             // 69120, over 600 is 115, so 100 becomes 215. The table's 500 would give 192 a tick.
             w.progress_unit(i);
         },
         100 + (300 * 256 - 300 * 256 / 10) / 600, 0},
        {"completion sets the map's hit points and shields", GATEWAY,
         [](World& w, std::size_t i) {
             SimUnit& b = w.units[i];
             b.completed = false;
             b.hp = 100;
             b.shields = 0;
             // The last tick of work: hit points jump from 100 to the full 300 and shields from 0
             // to 200, however little was built up before.
             b.work_timer = 1;
             b.work_time_total = 600;
             w.progress_unit(i);
         },
         300 * 256, 200 * 256},
        {"map shields take a hit first", MARINE,
         [](World& w, std::size_t i) {
             // An index of w.units.size() names no unit, so the hit comes without an attacking
             // unit. The 5 damage comes off the 10 shields and leaves the 40 hit points whole.
             w.apply_hit_from(1, w.units.size(), i, WeaponType{.damage_amount = 5}, 1);
         },
         40 * 256, 5 * 256},
    };
    for (const auto& c : cases) {
        World w = map_world();
        const auto i = add(w, 0, c.type, 1000, 1000);
        w.tick = 3;
        c.run(w, i);
        EXPECT_EQ(w.units[i].hp, c.want_hp) << c.name;
        EXPECT_EQ(w.units[i].shields, c.want_shields) << c.name;
    }
}

TEST(MapStats, RepairEndsAtTheMapsHitPoints) {
    World w = map_world();
    const auto hall = add(w, 0, HALL, 1000, 1000);
    const auto worker = add(w, 0, WORKER, 1000, 1040);
    w.units[worker].order = Order::Repair{w.units[hall].id};
    // The hall still has its full 600, so repair has nothing to do and the worker goes idle. A
    // limit of the table's 1500 would keep the order running.
    w.order_repair(worker, w.units[hall].id);
    EXPECT_EQ(w.units[worker].order, Order{Order::Idle{}});
    EXPECT_EQ(w.units[hall].hp, 600 * 256);
}

TEST(MapStats, ABatteryChargesWhatTheMapGivesShields) {
    World w = map_world();
    const auto battery = add(w, 0, 172, 1000, 1000);
    const auto marine = add(w, 0, MARINE, 1000, 1040);  // the table gives it none
    const auto hydra = add(w, 0, HYDRA, 1000, 1080);
    // Whether a unit can be charged follows from its map shields: the marine has 10, the hydra 0.
    EXPECT_TRUE(w.can_shield_battery_target(w.units[battery].id, w.units[marine].id));
    EXPECT_FALSE(w.can_shield_battery_target(w.units[battery].id, w.units[hydra].id));
}

}  // namespace
}  // namespace vornakel::sim

// Game tables and a small World for the production, research and upgrade tests: costs, times,
// hit points and supply for the types these tests train, morph and build in.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

#include "expect_fail.hpp"
#include "fixtures/world_builder.hpp"
#include "sim/world.hpp"

namespace vornakel::sim::production_test {

struct TypeRow {
    std::uint16_t type;
    std::uint16_t minerals;
    std::uint16_t gas;
    std::uint16_t time;
    std::int32_t hp;  // whole points
    std::uint8_t supply_required;
    std::uint8_t supply_provided;
    std::uint16_t shields = 0;
};

inline SharedGameData production_data() {
    static const SharedGameData data = [] {
        fixtures::GameDataBuilder b;
        const TypeRow rows[] = {
            {0, 50, 0, 24, 40, 2, 0},       // trained in 111
            {1, 25, 75, 50, 45, 2, 0},      // needs 117 and 112
            {2, 75, 0, 30, 80, 4, 0},       // from 113, no add-on
            {5, 150, 100, 50, 150, 4, 0},   // from 113 with 120
            {7, 50, 0, 20, 60, 2, 0},       // worker
            {9, 100, 50, 40, 120, 4, 0},    // from 114 with 115
            {14, 200, 200, 100, 100, 16, 0},
            {35, 0, 0, 0, 25, 0, 0},        // larva
            {36, 1, 0, 0, 200, 0, 0},       // egg
            {37, 25, 0, 28, 35, 1, 0},      // needs 142
            {38, 75, 25, 28, 80, 2, 0},
            {41, 50, 0, 20, 40, 2, 0},
            {42, 100, 0, 40, 200, 0, 16},
            {43, 100, 100, 40, 120, 4, 0},
            {44, 50, 100, 40, 120, 4, 0},
            {59, 0, 0, 0, 200, 0, 0},       // cocoon
            {62, 100, 50, 0, 200, 4, 0},    // no build time: the morph still takes a tick
            {72, 350, 250, 140, 300, 12, 0, 150},
            {83, 200, 100, 70, 100, 8, 0, 80},
            {97, 0, 0, 0, 200, 0, 0},
            {103, 50, 100, 40, 125, 4, 0},
            {106, 400, 0, 120, 1500, 0, 20},
            {108, 75, 75, 40, 600, 0, 0},
            {111, 150, 0, 80, 1000, 0, 0},
            {112, 150, 0, 80, 600, 0, 0},
            {113, 200, 100, 80, 1250, 0, 0},
            {114, 150, 100, 70, 1300, 0, 0},
            {115, 50, 50, 40, 750, 0, 0},
            {116, 100, 150, 60, 850, 0, 0},
            {117, 50, 50, 40, 750, 0, 0},
            {120, 50, 50, 40, 750, 0, 0},
            {131, 300, 0, 120, 1250, 0, 2},
            {132, 150, 100, 100, 1800, 0, 2},
            {133, 200, 150, 120, 2500, 0, 2},
            {135, 100, 50, 50, 850, 0, 0},
            {137, 100, 150, 120, 1000, 0, 0},
            {138, 100, 100, 50, 850, 0, 0},
            {139, 75, 0, 40, 750, 0, 0},
            {141, 200, 150, 120, 600, 0, 0},
            {142, 200, 0, 80, 750, 0, 0},
            {154, 400, 0, 120, 750, 0, 18, 750},
            {156, 100, 0, 30, 300, 0, 16, 300},
            {160, 150, 0, 60, 500, 0, 0, 500},
            {165, 150, 100, 60, 450, 0, 0, 450},
        };
        for (const TypeRow& r : rows) {
            UnitType& t = b.unit(r.type);
            t.mineral_cost = r.minerals;
            t.gas_cost = r.gas;
            t.build_time = r.time;
            t.hit_points = r.hp * 256;
            t.supply_required = r.supply_required;
            t.supply_provided = r.supply_provided;
            t.shields = r.shields;
            t.shields_enabled = r.shields != 0;
            t.extent_right = t.extent_down = 16;
            t.extent_left = t.extent_up = 16;
        }
        b.tech(1, TechType{.mineral_cost = 100, .gas_cost = 100, .research_time = 80});
        b.tech(11, TechType{.mineral_cost = 100, .gas_cost = 100, .research_time = 100});
        b.tech(19, TechType{.mineral_cost = 150, .gas_cost = 150, .research_time = 120});
        b.tech(32, TechType{.mineral_cost = 200, .gas_cost = 200, .research_time = 120});
        b.upgrade(3, UpgradeType{.mineral_cost_base = 100, .mineral_cost_per_level = 50,
                                 .gas_cost_base = 100, .gas_cost_per_level = 50,
                                 .research_time_base = 266, .research_time_per_level = 32,
                                 .max_level = 3});
        b.upgrade(22, UpgradeType{.mineral_cost_base = 100, .gas_cost_base = 100,
                                  .research_time_base = 100, .max_level = 1});
        b.upgrade(36, UpgradeType{.mineral_cost_base = 100, .gas_cost_base = 100,
                                  .research_time_base = 100, .max_level = 1});
        b.upgrade(43, UpgradeType{.mineral_cost_base = 100, .gas_cost_base = 100,
                                  .research_time_base = 100, .max_level = 1});
        return b.build();
    }();
    return data;
}

// Two players with plenty of minerals and gas, recording acts.
inline World rich_world(map::ScenarioRules rules = {}) {
    World w = fixtures::WorldBuilder(production_data()).size(64, 64).rules(std::move(rules)).build();
    for (Player& p : w.players) {
        p.minerals = 5000;
        p.gas = 5000;
    }
    w.act_log.emplace();
    return w;
}

inline std::size_t add(World& w, std::uint8_t owner, std::uint16_t type, std::int32_t x = 500,
                       std::int32_t y = 500) {
    const auto i = w.spawn_px(owner, type, x, y);
    EXPECT_TRUE(i);
    return i.value_or(0);
}

inline std::uint32_t id_of(const World& w, std::size_t index) { return w.units[index].id; }

// Attaches a new completed add-on of `type` to the unit at `parent`.
inline std::size_t attach(World& w, std::size_t parent, std::uint16_t type, bool completed = true) {
    const std::size_t a = add(w, w.units[parent].owner, type);
    w.units[a].completed = completed;
    w.units[a].addon_attached = true;
    w.units[parent].addon = w.units[a].id;
    return a;
}

// Supply providers (type 42, 16 half-units each) for the owner.
inline void give_supply(World& w, std::uint8_t owner, int providers) {
    for (int i = 0; i < providers; ++i) add(w, owner, 42, 1500, 1500);
}

// A refused command leaves everything as it was: resources, units and the act log.
template <typename Command>
void expect_refused(World& w, Command command, SimError want, const char* name) {
    const World before = w;
    const auto r = command(w);
    EXPECT_FAILS_WITH(r, want) << name;
    EXPECT_EQ(w.players[0].minerals, before.players[0].minerals) << name;
    EXPECT_EQ(w.players[0].gas, before.players[0].gas) << name;
    EXPECT_EQ(w.act_log->size(), before.act_log->size()) << name;
    EXPECT_TRUE(w == before) << name;
}

}  // namespace vornakel::sim::production_test

// Game tables and a small World for the production, research and upgrade tests: the kit's
// production types, which these tests train, morph and build in.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

#include "expect_fail.hpp"
#include "fixtures/world_builder.hpp"
#include "sim/world.hpp"

namespace vornakel::sim::production_test {

inline SharedGameData production_data() {
    static const SharedGameData data = fixtures::GameDataBuilder().production_types().build();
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

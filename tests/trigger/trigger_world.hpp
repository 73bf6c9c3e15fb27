// A small World with a trigger system for the trigger tests.
#pragma once

#include <cstdint>
#include <vector>

#include "fixtures/game_data_builder.hpp"
#include "fixtures/world_builder.hpp"
#include "sim/world.hpp"
#include "trigger.hpp"

namespace vornakel::trigger_test {

// These ids are the keys trigger_data() passes to b.unit(), so a test that names a unit with no
// entry there sees whatever the builder sets by default.
inline constexpr std::uint16_t MARINE = 0;
inline constexpr std::uint16_t GHOST = 1;       // has energy
inline constexpr std::uint16_t ZEALOT = 65;     // has shields
inline constexpr std::uint16_t CARRIER = 72;    // has a hangar
inline constexpr std::uint16_t BASE = 106;      // a building that lifts off
inline constexpr std::uint16_t MINERALS = 176;  // a resource container
inline constexpr std::uint16_t DOODAD = 203;

// Hit points are written in 256ths, so MARINE has 40 and DOODAD's 256 means 1. Shields are not
// scaled: ZEALOT's 60 is plain 60, and it needs shields_enabled set beside it.
inline SharedGameData trigger_data() {
    fixtures::GameDataBuilder b;
    b.unit(MARINE).hit_points = 40 * 256;
    b.unit(GHOST).hit_points = 45 * 256;
    b.unit(GHOST).flags = unit_flags::HAS_ENERGY;
    b.unit(ZEALOT).hit_points = 100 * 256;
    b.unit(ZEALOT).shields_enabled = true;
    b.unit(ZEALOT).shields = 60;
    b.unit(CARRIER).hit_points = 300 * 256;
    b.unit(BASE).hit_points = 1500 * 256;
    b.unit(BASE).flags = unit_flags::BUILDING;
    b.unit(MINERALS).flags = unit_flags::RESOURCE_CONTAINER;
    b.unit(DOODAD).hit_points = 256;
    return b.build();
}

// The map is square, and each player gets the same race.
inline sim::World trigger_world(std::size_t players = 3, std::uint32_t size_tiles = 64) {
    std::vector<sim::Race> races(players, sim::Race::Veveda);
    sim::World w = fixtures::WorldBuilder(trigger_data()).size(size_tiles, size_tiles).players(races).build();
    return w;
}

inline TriggerAction action(std::uint8_t kind) {
    TriggerAction a;
    a.kind = kind;
    return a;
}

inline TriggerCondition condition(std::uint8_t kind, std::uint8_t comparison = 0, std::int32_t quantity = 0) {
    TriggerCondition c;
    c.kind = kind;
    c.comparison = comparison;
    c.quantity = quantity;
    return c;
}

// Each entry is used directly as an index into the trigger's players, so it must be in range. A
// repeated entry changes nothing, and entries that are not listed keep their default.
inline Trigger for_players(std::vector<std::size_t> entries, std::vector<TriggerCondition> conditions,
                           std::vector<TriggerAction> actions, std::uint32_t flags = 0) {
    Trigger t;
    for (const std::size_t e : entries) t.players[e] = true;
    t.conditions = std::move(conditions);
    t.actions = std::move(actions);
    t.flags = flags;
    return t;
}

// Runs the trigger phase alone on ticks from..to.
inline void run_ticks(sim::World& w, std::uint64_t from, std::uint64_t to) {
    // Both ends are included, so from 3 to 5 steps three times and from above to steps not at all.
    // The tick is set before each step, and the world is left at the last one.
    for (std::uint64_t t = from; t <= to; ++t) {
        w.tick = t;
        w.step_triggers();
    }
}

}  // namespace vornakel::trigger_test

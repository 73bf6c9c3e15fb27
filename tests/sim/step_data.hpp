// Game tables and Worlds for the tests of the step and its per-unit and end-of-step phases.
#pragma once

#include <gtest/gtest.h>

#include "fixtures/world_builder.hpp"
#include "sim/world.hpp"

namespace vornakel::sim::step_test {

inline constexpr std::uint16_t MARINE = 0;
inline constexpr std::uint16_t GHOST = 1;        // cloak drain 10
inline constexpr std::uint16_t WRAITH = 8;       // cloak drain 13
inline constexpr std::uint16_t VESSEL = 9;       // uses energy, never drains
inline constexpr std::uint16_t WORKER = 7;
inline constexpr std::uint16_t HYDRA = 38;       // organic, regenerates
inline constexpr std::uint16_t ZEALOT = 65;      // shields
inline constexpr std::uint16_t HALL = 106;       // burns
inline constexpr std::uint16_t SILO = 108;
inline constexpr std::uint16_t REFINERY = 110;
inline constexpr std::uint16_t PYLON = 156;
inline constexpr std::uint16_t GATEWAY = 160;   // needs power
inline constexpr std::uint16_t MINERALS = 176;
inline constexpr std::uint16_t GEYSER = 188;
// Hit points are stored in 1/256ths of a point, so 1500 points become 384000.
inline constexpr std::int32_t HALL_HP = 1500 * 256;

// The table is built once, on the first call, by the lambda that is run in place. Later calls hand
// out the same constant data, so worlds made in different tests share it and must not expect
// changes to it.
inline const SharedGameData& step_data() {
    static const SharedGameData data = [] {
        fixtures::GameDataBuilder b;
        // Gives a type equal extents on all four sides, so a half of 8 reaches 8 px each way from
        // the centre, and returns the entry for further fields.
        auto box = [&](std::uint16_t id, std::uint16_t half) -> UnitType& {
            UnitType& t = b.unit(id);
            t.extent_left = t.extent_right = t.extent_up = t.extent_down = half;
            return t;
        };
        UnitType& marine = box(MARINE, 8);
        marine.hit_points = 40 * 256;
        marine.build_time = 24;
        marine.group_flags = 0x08;
        marine.build_score = 50;
        marine.flags = unit_flags::ORGANIC;
        // These three entries are identical, so differences in their cloak drain must come from
        // the step's handling of the type id, not from this table.
        for (std::uint16_t id : {GHOST, WRAITH, VESSEL}) {
            UnitType& t = box(id, 8);
            t.hit_points = 100 * 256;
            t.flags = unit_flags::HAS_ENERGY | unit_flags::ORGANIC;
        }
        UnitType& worker = box(WORKER, 8);
        worker.hit_points = 60 * 256;
        worker.flags = unit_flags::WORKER | unit_flags::ORGANIC;
        UnitType& hydra = box(HYDRA, 10);
        hydra.hit_points = 80 * 256;
        hydra.flags = unit_flags::REGENERATES | unit_flags::ORGANIC;
        UnitType& zealot = box(ZEALOT, 10);
        zealot.hit_points = 100 * 256;
        zealot.shields_enabled = true;
        // Shields are written as plain points, without the factor of 256 that hit points carry.
        zealot.shields = 60;
        for (std::uint16_t id : {HALL, SILO, REFINERY, PYLON, GATEWAY}) {
            UnitType& t = box(id, 32);
            t.hit_points = id == HALL ? HALL_HP : 500 * 256;
            t.flags = unit_flags::BUILDING;
            t.group_flags = 0x10;
            t.build_score = 400;
            t.build_time = 600;
        }
        // The loop above has already filled this entry; only the shield fields are added.
        b.unit(GATEWAY).shields_enabled = true;
        b.unit(GATEWAY).shields = 500;
        box(MINERALS, 16).group_flags = 0x08;
        box(GEYSER, 32);
        b.unit(GEYSER).group_flags = 0x10;
        for (std::uint16_t id : {197, 198, 199}) box(id, 8);
        // The figure follows from 250 * 256 = 64000, divided by the cooldown of 75 and rounded
        // down to 853.
        b.weapon(34, WeaponType{.damage_amount = 250, .cooldown = 75});  // 853 per 8 ticks
        b.weapon(60, WeaponType{.damage_amount = 300});                  // 1010 per 8 ticks
        b.tech(5, TechType{.research_time = 100});
        b.upgrade(21, UpgradeType{.research_time_base = 50});
        return b.build();
    }();
    return data;
}

inline World step_world(std::size_t players = 2) {
    return fixtures::WorldBuilder(step_data())
        .size(64, 64)
        .players(std::vector<Race>(players, Race::Veveda))
        .build();
}

// Returns the unit's index in w.units, not its id. A refused spawn records a failure but lets the
// test go on with index 0, so later failures in that test may only follow from the first.
inline std::size_t add(World& w, std::uint8_t owner, std::uint16_t type, std::int32_t x,
                       std::int32_t y) {
    auto i = w.spawn_px(owner, type, x, y);
    EXPECT_TRUE(i.has_value());
    return i.value_or(0);
}

}  // namespace vornakel::sim::step_test

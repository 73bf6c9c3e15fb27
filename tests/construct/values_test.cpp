/*
 * Checks how single map records become units: amounts and percentages, state flags, records that
 * must be dropped, and doodads made from sprite records. The value tests go through one_unit,
 * which puts a record on a small map and returns the unit built from it; the later tests build
 * whole maps and compare the unit list. A value in a record generally counts only under its valid
 * bit, with resource amounts as the exception. Hit points, shields and energy are in 1/256 of a
 * point.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "construct_map.hpp"

namespace vornakel::construct_test {
namespace {

using sim::Race;

// Bits of valid_elements, which say which values of a record count. The state flags have their own
// mask, valid_properties, with its own numbering: 1u << 1 means hit points here and burrowed
// there.
constexpr std::uint16_t OWNER_BIT = 1u << 0;
constexpr std::uint16_t HP_BIT = 1u << 1;
constexpr std::uint16_t SHIELDS_BIT = 1u << 2;
constexpr std::uint16_t ENERGY_BIT = 1u << 3;
constexpr std::uint16_t RESOURCES_BIT = 1u << 4;
constexpr std::uint16_t HANGAR_BIT = 1u << 5;

// Builds a two-player map holding one record, with a marine of player 1 so that no start
// units are added; returns the unit made from the record.
sim::SimUnit one_unit(const map::MapUnit& rec, const SharedGameData* data = nullptr,
                      std::vector<std::pair<std::string, Bytes>> extra = {}) {
    MapSpec m;
    // The record goes first so that its unit is units[0]. If it were dropped, the marine would
    // take that index, which the count of two below would report.
    m.units = {rec, unit_rec(99, MARINE, 1, 1000, 1000)};
    m.extra_sections = std::move(extra);
    const auto s = scenario_of(m);
    const auto w = data ? build(s, *data, {Race::Veveda, Race::Veveda})
                        : build(s, {Race::Veveda, Race::Veveda});
    // gtest's ASSERT macros need a function returning void, so this check cannot stop the helper;
    // the empty list is handled by returning a default unit instead of reading out of range.
    EXPECT_EQ(w.units.size(), 2u);
    return w.units.empty() ? sim::SimUnit{} : w.units[0];
}

// The type's default applies when the bit is clear and the amount is zero. A non-zero amount is
// taken even without the bit, and with the bit a zero stays zero. Amounts keep their low 16 bits:
// 70000 - 65536 = 4464.
TEST(MapUnitValues, ResourceAmounts) {
    struct Case {
        const char* name;
        std::uint16_t type;
        std::uint16_t valid;
        std::uint32_t resources;
        std::int32_t want;
    };
    const Case cases[] = {
        {"mineral default", MINERALS, 0, 0, 1500},
        {"other mineral types", 178, 0, 0, 1500},
        {"geyser default", GEYSER, 0, 0, 5000},
        {"mineral given zero", MINERALS, RESOURCES_BIT, 0, 0},
        {"geyser given zero", GEYSER, RESOURCES_BIT, 0, 0},
        {"amount without the bit", MINERALS, 0, 1234, 1234},
        {"low 16 bits", MINERALS, RESOURCES_BIT, 70000, 4464},
        {"low 16 bits without the bit", GEYSER, 0, 70000, 4464},
        {"a multiple of 65536 is zero", 177, RESOURCES_BIT, 65536, 0},
    };
    for (const auto& c : cases) {
        auto rec = unit_rec(1, c.type, 0, 200, 200);
        rec.valid_elements = c.valid;
        rec.resources = c.resources;
        EXPECT_EQ(one_unit(rec).resource_amount, c.want) << c.name;
    }
    // Units other than resources hold none, whatever the record says.
    auto marine = unit_rec(1, MARINE, 0, 200, 200);
    marine.valid_elements = RESOURCES_BIT;
    marine.resources = 500;
    EXPECT_EQ(one_unit(marine).resource_amount, 0);
}

// Percentages apply to the type's maximum and round down: 33% of a marine's 10240 is 3379.2, which
// gives 3379. Values above 100 count as 100. Hit points set through their bit are at least 1, so a
// 0% record does not make a dead unit, while shields and energy may be 0.
TEST(MapUnitValues, HitPointsShieldsEnergyAndHangar) {
    struct Case {
        const char* name;
        std::uint16_t type;
        std::uint16_t valid;
        std::uint8_t hp, shields, energy;
        std::uint16_t hangar;
        std::int32_t want_hp, want_shields, want_energy;
        // Hangar counts are limited to the capacity, 3 for the vulture and 4 for the carrier here.
        // Without the bit the vulture starts full and the carrier empty.
        std::uint8_t want_hangar;
    };
    const Case cases[] = {
        {"no bits: the type's values", MARINE, 0, 10, 10, 10, 1, 10240, 0, 0, 0},
        {"hp 0% keeps 1/256", MARINE, HP_BIT, 0, 0, 0, 0, 1, 0, 0, 0},
        {"hp 33% rounds down", MARINE, HP_BIT, 33, 0, 0, 0, 3379, 0, 0, 0},
        {"hp above 100% clamps", MARINE, HP_BIT, 250, 0, 0, 0, 10240, 0, 0, 0},
        {"hp of a type without hit points", 5, HP_BIT, 50, 0, 0, 0, 1, 0, 0, 0},
        {"shields 50%", CARRIER, SHIELDS_BIT, 0, 50, 0, 0, 300 * 256, 75 * 256, 0, 0},
        {"shields 1%", CARRIER, SHIELDS_BIT, 0, 1, 0, 0, 300 * 256, 384, 0, 0},
        {"shields 0%", CARRIER, SHIELDS_BIT, 0, 0, 0, 0, 300 * 256, 0, 0, 0},
        {"shields of a type without", MARINE, SHIELDS_BIT, 0, 50, 0, 0, 10240, 0, 0, 0},
        {"energy 100%", 1, ENERGY_BIT, 0, 0, 100, 0, 45 * 256, 0, 51200, 0},
        {"energy above 100%", 1, ENERGY_BIT, 0, 0, 200, 0, 45 * 256, 0, 51200, 0},
        {"energy 25%", 1, ENERGY_BIT, 0, 0, 25, 0, 45 * 256, 0, 12800, 0},
        {"energy 0%", 1, ENERGY_BIT, 0, 0, 0, 0, 45 * 256, 0, 0, 0},
        {"hero energy 100% is still 200", 10, ENERGY_BIT, 0, 0, 100, 0, 0, 0, 51200, 0},
        {"vulture hangar above capacity", VULTURE, HANGAR_BIT, 0, 0, 0, 5, 80 * 256, 0, 0, 3},
        {"vulture hangar 1", VULTURE, HANGAR_BIT, 0, 0, 0, 1, 80 * 256, 0, 0, 1},
        {"vulture without the bit", VULTURE, 0, 0, 0, 0, 0, 80 * 256, 0, 0, 3},
        {"carrier hangar 10", CARRIER, HANGAR_BIT, 0, 0, 0, 10, 300 * 256, 150 * 256, 0, 4},
        {"owner bit changes nothing", MARINE, OWNER_BIT, 10, 10, 10, 1, 10240, 0, 0, 0},
    };
    for (const auto& c : cases) {
        auto rec = unit_rec(1, c.type, 0, 200, 200);
        rec.valid_elements = c.valid;
        rec.hit_points = c.hp;
        rec.shields = c.shields;
        rec.energy = c.energy;
        rec.hangar = c.hangar;
        const auto u = one_unit(rec);
        EXPECT_EQ(u.hp, c.want_hp) << c.name;
        EXPECT_EQ(u.shields, c.want_shields) << c.name;
        EXPECT_EQ(u.energy_fixed(), c.want_energy) << c.name;
        EXPECT_LE(u.energy_fixed(), u.max_energy) << c.name;
        EXPECT_EQ(u.hangar_count, c.want_hangar) << c.name;
    }
}

// A map's own unit settings change what 100% means. Hit points are given there in 1/256 points but
// shields in whole points, so half of 100 * 256 is 50 * 256, and half of 20 becomes 10 * 256.
TEST(MapUnitValues, PercentagesUseTheMapsUnitSettings) {
    map::UnitSettings settings;
    settings.hit_points[MARINE] = 100 * 256;
    settings.shields[MARINE] = 20;
    settings.base_damage.assign(130, 0);
    settings.upgrade_damage.assign(130, 0);
    auto rec = unit_rec(1, MARINE, 0, 200, 200);
    rec.valid_elements = HP_BIT | SHIELDS_BIT;
    rec.hit_points = 50;
    rec.shields = 50;
    const auto u = one_unit(rec, nullptr, {{"UNIx", fixtures::chk_unit_settings(settings, 130)}});
    EXPECT_EQ(u.hp, 50 * 256);
    EXPECT_EQ(u.shields, 10 * 256);
}

// A flag takes effect when its bit is set in both masks: 0x01 cloaked, 0x02 burrowed, 0x04 lifted,
// 0x08 hallucination, 0x10 invincible. Lifted depends on the type as well, and bits from 0x20 up
// change none of the five.
TEST(MapUnitValues, StateFlagsNeedTheirValidBit) {
    struct Case {
        const char* name;
        std::uint16_t type;
        std::uint16_t valid, state;
        bool cloaked, burrowed, lifted, hallucination, invincible;
    };
    const Case cases[] = {
        {"all set", COMMAND_CENTER, 0x1F, 0x1F, true, true, true, true, true},
        {"state without valid bits", COMMAND_CENTER, 0, 0x1F, false, false, false, false, false},
        {"valid bits without state", COMMAND_CENTER, 0x1F, 0, false, false, false, false, false},
        {"cloaked", MARINE, 0x01, 0x1F, true, false, false, false, false},
        {"burrowed", MARINE, 0x1F, 0x02, false, true, false, false, false},
        {"a marine is never lifted", MARINE, 0x04, 0x04, false, false, false, false, false},
        {"a factory may start lifted", FACTORY, 0x04, 0x04, false, false, true, false, false},
        {"a comsat may not", COMSAT, 0x04, 0x04, false, false, false, false, false},
        {"hallucination", MARINE, 0x08, 0x08, false, false, false, true, false},
        {"invincible", MARINE, 0x10, 0x10, false, false, false, false, true},
        {"higher bits", MARINE, 0xFFE0, 0xFFE0, false, false, false, false, false},
    };
    for (const auto& c : cases) {
        auto rec = unit_rec(1, c.type, 0, 200, 200);
        rec.valid_properties = c.valid;
        rec.state_flags = c.state;
        const auto u = one_unit(rec);
        EXPECT_EQ(u.status.cloaked, c.cloaked) << c.name;
        EXPECT_EQ(u.status.burrowed, c.burrowed) << c.name;
        EXPECT_EQ(u.lifted, c.lifted) << c.name;
        EXPECT_EQ(u.status.hallucination, c.hallucination) << c.name;
        EXPECT_EQ(u.invincible, c.invincible) << c.name;
    }
}

// Types end at 227 and the players are 0 and 1, so records outside those ranges must go before
// type or owner is used as an index. Dropped records use up no ids: serials 5 and 7 become ids 1
// and 2.
TEST(MapUnits, BadRecordsAreSkippedAndNeverIndexed) {
    MapSpec m;
    m.units = {
        unit_rec(1, 228, 0, 100, 100),           // no such type
        unit_rec(2, 0xFFFF, 0, 100, 100),
        unit_rec(3, MARINE, 2, 100, 100),        // no player 2
        unit_rec(4, MARINE, 255, 100, 100),
        unit_rec(5, MARINE, 1, 300, 300),        // kept
        unit_rec(6, START, 0, 500, 500),         // never a unit
        unit_rec(7, 227, 0, 400, 400),           // the last type is fine
    };
    m.units[0].related_serial = 5;  // links naming or coming from skipped records do nothing
    m.units[4].related_serial = 3;
    const auto w = build(scenario_of(m), {Race::Veveda, Race::Veveda});
    EXPECT_EQ(placed(w), (std::vector<Placed>{{MARINE, 1, 300, 300}, {227, 0, 400, 400}}));
    EXPECT_EQ(w.id_map.size(), 2u);
    EXPECT_EQ(w.next_unit_id, 3u);
    // units[0] is the marine of serial 5, the kept end of both links: serial 1 names it and it
    // names serial 3, and both of those were dropped.
    EXPECT_FALSE(w.units[0].addon || w.units[0].link);
}

// Flag 0x1000 leaves a record a plain sprite that never becomes a unit, and 0x8000 makes a doodad
// start disabled. The last record sets the other fifteen bits except 0x1000, that is 0x6FFF, and
// must still give an enabled unit. An owner without a player becomes 0.
TEST(Doodads, OwnersAndEnabledState) {
    MapSpec m;
    m.sprites = {
        {.number = 205, .x = 10, .y = 20, .owner = 5, .flags = 0},        // owner 0 always
        {.number = 203, .x = 30, .y = 40, .owner = 1, .flags = 0x8000},   // disabled
        {.number = 211, .x = 50, .y = 60, .owner = 9, .flags = 0},        // owner 9 -> 0
        {.number = 214, .x = 70, .y = 80, .owner = 0, .flags = 0},        // not a doodad type
        {.number = 208, .x = 90, .y = 99, .owner = 0, .flags = 0x1000},   // a pure sprite
        {.number = 13, .x = 90, .y = 99, .owner = 0, .flags = 0},
        {.number = 213, .x = 5, .y = 6, .owner = 1, .flags = 0x7FFF & ~0x1000},
    };
    // The marine keeps start units off the map and shows that doodads follow the placed units.
    m.units = {unit_rec(1, MARINE, 0, 500, 500)};
    const auto w = build(scenario_of(m), {Race::Veveda, Race::Veveda});
    EXPECT_EQ(placed(w), (std::vector<Placed>{{MARINE, 0, 500, 500},
                                              {205, 0, 10, 20},
                                              {203, 1, 30, 40},
                                              {211, 0, 50, 60},
                                              {213, 1, 5, 6}}));
    // The marine has no enabled state at all, which is not the same as false.
    const std::vector<std::optional<bool>> enabled = {std::nullopt, true, false, true, true};
    for (std::size_t i = 0; i < w.units.size(); ++i) EXPECT_EQ(w.units[i].doodad_enabled, enabled[i]) << i;
}

// Unlike a placed marine, a doodad does not stop the start units. One mineral field, one doodad
// and five Veveda units make seven.
TEST(Doodads, ComeBeforeStartUnits) {
    MapSpec m;
    m.sprites = {{.number = 206, .x = 10, .y = 20, .owner = 0, .flags = 0}};
    m.units = {unit_rec(1, MINERALS, 0, 100, 100), start_rec(0, 400, 300)};
    const auto w = build(scenario_of(m), {Race::Veveda});
    ASSERT_EQ(w.units.size(), 7u);
    EXPECT_EQ(w.units[0].unit_type, MINERALS);
    EXPECT_EQ(w.units[1].unit_type, 206);
    EXPECT_EQ(w.units[2].unit_type, COMMAND_CENTER);
}

TEST(Doodads, ClosedDoorsBlockPathsAndOpenOnesDoNot) {
    fixtures::GameDataBuilder b = game_tables();
    for (std::uint16_t door = 205; door <= 208; ++door) {
        // A door at 300, 300 with these extents covers x 284 to 316 and y 252 to 348. The walk
        // below tests against those bounds, so the numbers must change together.
        b.unit(door).extent_left = b.unit(door).extent_right = 16;
        b.unit(door).extent_up = b.unit(door).extent_down = 48;
    }
    UnitType& marine = b.unit(MARINE);
    marine.extent_left = marine.extent_up = marine.extent_right = marine.extent_down = 8;
    marine.flingy = 1;
    b.flingy(1, FlingyType{.top_speed = 1024, .movement_control = 2});
    const SharedGameData data = b.build();
    for (std::uint16_t door = 205; door <= 208; ++door) {
        for (const bool closed : {true, false}) {
            SCOPED_TRACE(std::to_string(door) + (closed ? " closed" : " open"));
            MapSpec m;
            // The flag that disables a doodad is what opens a door; without it the door is closed.
            m.sprites = {{.number = door, .x = 300, .y = 300, .flags = std::uint16_t(closed ? 0 : 0x8000)}};
            m.units = {unit_rec(1, MARINE, 0, 200, 300)};
            sim::World w = build(scenario_of(m), data, {Race::Veveda, Race::Veveda});
            ASSERT_EQ(w.units.size(), 2u);
            EXPECT_EQ(w.units[1].blocker_flag, closed ? 3 : 2);
            // Walk to the far side of the door: round it while it is closed, straight through
            // while it is open.
            bool arrived = false;
            std::size_t most_waypoints = 0;
            // The limit of 400 ticks lets a stuck marine fail the arrival check instead of looping
            // forever.
            for (int t = 0; t < 400 && !arrived; ++t) {
                // move_towards is called directly and not through a full step, so the tick is
                // advanced by hand.
                w.tick += 1;
                arrived = w.move_towards(0, 400, 300, 1024);
                most_waypoints = std::max(most_waypoints, w.units[0].waypoints.size());
                const std::int32_t x = sim::fixed_to_px(w.units[0].x);
                const std::int32_t y = sim::fixed_to_px(w.units[0].y);
                // The straight line from 200, 300 to 400, 300 runs through the door, so a closed
                // one must be walked round. The comparison is strict, so a position exactly on the
                // edge is allowed.
                if (closed) {
                    EXPECT_FALSE(x > 284 && x < 316 && y > 252 && y < 348) << x << "," << y;
                }
            }
            EXPECT_TRUE(arrived);
            EXPECT_EQ(w.path_blockers.size(), closed ? 1u : 0u);
            // A detour needs a corner and so at least two waypoints, while the way through an open
            // door is a single leg.
            if (closed) {
                EXPECT_GE(most_waypoints, 2u);
            } else {
                EXPECT_EQ(most_waypoints, 1u);
            }
        }
    }
}

}  // namespace
}  // namespace vornakel::construct_test

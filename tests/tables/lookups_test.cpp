/*
 * Exercises two lookups over the game tables: whether a weapon may hit a target, and how fast a
 * unit moves and with which walk cycle. The weapon tests put flags into one row of an otherwise
 * default table and ask about one target at a time. The speed tests build a linked chain of rows,
 * add script entries, break one link per case and see which fallback the lookup lands on. Results
 * are compared per case, with the case name printed on failure.
 */
#include <gtest/gtest.h>

#include <vector>

#include "data.hpp"

namespace vornakel {
namespace {

using namespace target_flags;

// The flags go into row 3 while the other rows keep their defaults, so a lookup that reads the
// wrong row does not see them.
std::vector<WeaponType> weapons_with(std::uint16_t flags) {
    std::vector<WeaponType> w(WEAPON_TYPE_COUNT);
    w[3].target_flags = flags;
    return w;
}

TEST(WeaponTargetOk, FlagsAgainstTargets) {
    UnitType plain;
    UnitType organic;
    organic.flags = unit_flags::ORGANIC;
    UnitType mech;
    mech.flags = unit_flags::MECHANICAL;
    UnitType robot;
    robot.flags = unit_flags::MECHANICAL | unit_flags::ROBOTIC;
    // A building is mechanical as well, like the mech it is compared with. The two NO_BUILDINGS
    // cases therefore differ in the BUILDING bit alone.
    UnitType building;
    building.flags = unit_flags::BUILDING | unit_flags::MECHANICAL;

    const auto unit = [](const UnitType& t, std::uint8_t owner, bool air,
                         bool cannot_be_hit = false) -> WeaponTarget {
        // The target is made from the address of the unit type, so the types above are named
        // locals that outlive the case table. A temporary passed here would leave a dangling
        // pointer.
        return UnitTarget{&t, owner, air, cannot_be_hit};
    };
    struct Case {
        const char* name;
        std::uint16_t flags;
        WeaponTarget target;
        bool ok;
    };
    // The asking player is 1 in the call below, so owner 1 means an own unit and owner 2 somebody
    // else's. 0xFFBF is all sixteen bits except 0x040, which shows that no other flag can stand in
    // for it.
    const Case cases[] = {
        {"ground only vs ground, other owner", GROUND, unit(plain, 2, false), true},
        {"ground only vs air", GROUND, unit(plain, 1, true), false},
        {"air only vs air", AIR, unit(plain, 2, true), true},
        {"air only vs ground", AIR, unit(plain, 2, false), false},
        {"cannot be hit", AIR | GROUND, unit(plain, 2, false, true), false},
        {"ground position with 0x040", GROUND_POSITION, GroundTarget{}, true},
        {"ground position without 0x040", 0xFFBF, GroundTarget{}, false},
        {"mechanical only vs mech", GROUND | MECHANICAL_ONLY, unit(mech, 2, false), true},
        {"mechanical only vs organic", GROUND | MECHANICAL_ONLY, unit(organic, 2, false), false},
        {"no robotic vs robot", GROUND | NO_ROBOTIC, unit(robot, 2, false), false},
        {"no robotic vs mech", GROUND | NO_ROBOTIC, unit(mech, 2, false), true},
        {"organic only vs organic", GROUND | ORGANIC_ONLY, unit(organic, 2, false), true},
        {"organic only vs mech", GROUND | ORGANIC_ONLY, unit(mech, 2, false), false},
        {"no buildings vs building", GROUND | NO_BUILDINGS, unit(building, 2, false), false},
        {"no buildings vs unit", GROUND | NO_BUILDINGS, unit(mech, 2, false), true},
        {"organic or mechanical vs organic", GROUND | ORGANIC_OR_MECHANICAL,
         unit(organic, 2, false), true},
        {"organic or mechanical vs mech", GROUND | ORGANIC_OR_MECHANICAL, unit(mech, 2, false),
         true},
        {"organic or mechanical vs neither", GROUND | ORGANIC_OR_MECHANICAL,
         unit(plain, 2, false), false},
        {"own units only vs own", GROUND | OWN_UNITS_ONLY, unit(plain, 1, false), true},
        {"own units only vs other", GROUND | OWN_UNITS_ONLY, unit(plain, 2, false), false},
    };
    for (const Case& c : cases) {
        const auto w = weapons_with(c.flags);
        EXPECT_EQ(GameData::weapon_target_ok(w, 3, 1, c.target), c.ok) << c.name;
    }
}

TEST(WeaponTargetOk, WeaponIdPastTheTableIsFalse) {
    const auto w = weapons_with(0xFFFF);
    EXPECT_FALSE(GameData::weapon_target_ok(w, 130, 0, GroundTarget{}));
    EXPECT_FALSE(GameData::weapon_target_ok(w, 255, 0, GroundTarget{}));
    // With an empty table even id 0 is out of range, so the bound has to come from the table
    // passed in and not from a fixed count.
    EXPECT_FALSE(GameData::weapon_target_ok({}, 0, 0, GroundTarget{}));
}

// Unit 0 -> flingy 4 -> sprite 140 -> image 20 -> script 0x10007 (key 7).
GameData chain_data() {
    GameData d;
    d.units.resize(UNIT_TYPE_COUNT);
    d.flingy.resize(FLINGY_TYPE_COUNT);
    d.sprites.resize(SPRITE_TYPE_COUNT);
    d.images.resize(IMAGE_TYPE_COUNT);
    d.units[0].flingy = 4;
    d.flingy[4].sprite = 140;
    // The top speed differs from the script speed of 600 set by the test, so the result tells
    // which of the two was used.
    d.flingy[4].top_speed = 1000;
    d.sprites[140].image = 20;
    d.images[20].iscript = 0x10007;
    return d;
}

TEST(UnitSpeed, FollowsTheChainToTheScriptSpeed) {
    struct Case {
        const char* name;
        // Lambdas without captures convert to this plain function pointer.
        void (*edit)(GameData&);
        std::int32_t speed;
        std::vector<std::int32_t> cycle;
    };
    const std::vector<std::int32_t> cycle = {0, 512, 768, 512};
    // The expected speed shows how far the lookup got. Without a usable flingy it is 0; once the
    // flingy is known, a break further along falls back to its top speed of 1000; a whole chain
    // gives 600. The cycle needs the script key but not a positive script speed.
    const Case cases[] = {
        {"script speed and cycle by the low 16 bits", [](GameData&) {}, 600, cycle},
        {"building", [](GameData& d) { d.units[0].flags = unit_flags::BUILDING; }, 0, {}},
        {"flingy out of range", [](GameData& d) { d.units[0].flingy = 209; }, 0, {}},
        {"sprite out of range", [](GameData& d) { d.flingy[4].sprite = 517; }, 1000, {}},
        {"image out of range", [](GameData& d) { d.sprites[140].image = 999; }, 1000, {}},
        {"script without an entry", [](GameData& d) { d.images[20].iscript = 8; }, 1000, {}},
        {"script speed 0 falls back", [](GameData& d) { d.iscript.walk_speed[7] = 0; }, 1000,
         cycle},
        {"negative script speed falls back", [](GameData& d) { d.iscript.walk_speed[7] = -3; },
         1000, cycle},
        {"negative top speed gives 0",
         [](GameData& d) {
             // Zeroing the script speed forces the fallback, which is then negative itself: the
             // answer is 0, not -50.
             d.iscript.walk_speed[7] = 0;
             d.flingy[4].top_speed = -50;
         },
         0, cycle},
        {"empty maps",
         [](GameData& d) {
             d.iscript.walk_speed.clear();
             d.iscript.walk_profile.clear();
         },
         1000, {}},
    };
    for (const Case& c : cases) {
        // Fresh data per case keeps one edit from reaching the next. The edit runs after both
        // script entries are set, since some edits overwrite or clear them.
        GameData d = chain_data();
        d.iscript.walk_speed[7] = 600;
        d.iscript.walk_profile[7] = cycle;
        c.edit(d);
        EXPECT_EQ(d.unit_speed(d.units[0]), c.speed) << c.name;
        EXPECT_EQ(d.unit_walk_cycle(d.units[0]), c.cycle) << c.name;
    }
}

}  // namespace
}  // namespace vornakel

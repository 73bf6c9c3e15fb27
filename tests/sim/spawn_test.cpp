/*
 * Checks what a new unit's record holds and which spawns are refused. The plain spawn checks the
 * owner against the players, while spawn_px and spawn_temporary accept other owners; the spawnling
 * and dark swarm variants add a lifetime counted from the current tick. Most tests build a World
 * from sample_data, spawn a unit and read its record through the returned index; the dark swarm
 * call returns nothing that is used, so those tests look in units instead. Units of measure differ
 * between the calls: spawn and spawn_spawnling take pixels, spawn_temporary and spawn_dark_swarm
 * take 1/256 pixel.
 */
#include <gtest/gtest.h>

#include "expect_fail.hpp"
#include "fixtures/iscript.hpp"
#include "fixtures/world_builder.hpp"
#include "sim/world.hpp"

namespace vornakel::sim {
namespace {

using fixtures::GameDataBuilder;
using fixtures::WorldBuilder;

constexpr std::uint32_t BUILDING = unit_flags::BUILDING;
constexpr std::uint32_t HERO = unit_flags::HERO;
constexpr std::uint32_t HAS_ENERGY = unit_flags::HAS_ENERGY;
constexpr std::uint32_t PERMANENT_CLOAK = 1u << 22;
constexpr std::uint32_t INVINCIBLE = unit_flags::INVINCIBLE;

// Returns the builder rather than finished data, so a test can change some types before calling
// build.
GameDataBuilder sample_data() {
    GameDataBuilder b;
    b.unit(0).hit_points = 40 * 256;                   // a plain soldier
    b.unit(9).flags = HAS_ENERGY;                      // science vessel
    b.unit(9).hit_points = 200 * 256;
    b.unit(77).flags = HAS_ENERGY | HERO;              // a hero caster
    b.unit(65).shields_enabled = true;                 // a shielded unit
    // Type shields are whole points and become 80 * 256 in the unit record, whereas hit_points
    // above are already in 1/256.
    b.unit(65).shields = 80;
    b.unit(66).shields = 80;                           // shields listed but not enabled
    b.unit(75).flags = PERMANENT_CLOAK;
    b.unit(189).flags = INVINCIBLE | BUILDING;
    b.unit(202).extent_left = 0xFFF0;                  // -16: counts as 0
    b.unit(202).extent_up = 20;
    b.unit(202).extent_right = 30;
    b.unit(202).extent_down = 40;
    return b;
}

World sample_world() {
    return WorldBuilder(sample_data().build()).size(16, 8).build();  // 512 x 256 pixels
}

TEST(Spawn, UnitRecordStartsFromItsTypeAndTheCreationRules) {
    World w = sample_world();
    auto i = w.spawn(1, 0, 100, 200);
    ASSERT_TRUE(i);
    const SimUnit& u = w.units[*i];
    EXPECT_EQ(u.owner, 1);
    EXPECT_EQ(u.unit_type, 0);
    EXPECT_EQ(u.x, 100 * 256);
    EXPECT_EQ(u.y, 200 * 256);
    EXPECT_EQ(u.hp, 40 * 256);
    EXPECT_EQ(u.shields, 0);
    EXPECT_EQ(u.energy, 0);
    // The default maximum is 200 * 256 and is set even for a type without energy, whose current
    // energy stays 0.
    EXPECT_EQ(u.max_energy, 51200);
    EXPECT_TRUE(u.alive);
    EXPECT_TRUE(u.completed);
    EXPECT_EQ(u.order, Order{Order::Idle{}});
    EXPECT_FALSE(u.saved_order);
    EXPECT_FALSE(u.anim);  // the blank tables hold no scripts
    EXPECT_EQ(u.seen_by, 0xFFFFFFFFu);
    EXPECT_EQ(u.order_throttle, 0);
    EXPECT_FALSE(u.lift_transition);
    EXPECT_FALSE(u.doodad_enabled);
    EXPECT_EQ(u.expire_tick, 0);
}

// Energy is in whole points but max_energy is in 1/256, so a full vessel reads 200 against 51200
// and a full hero 250 against 64000. Vultures start with a full hangar, while the carrier and
// reaver start empty with room for 4 and 5.
TEST(Spawn, FlagCasesOfTheTypeTable) {
    struct Case {
        const char* name;
        std::uint16_t type;
        std::int32_t energy, max_energy, shields;
        bool cloaked, invincible;
        std::uint8_t hangar, capacity;
    } cases[] = {
        {"science vessel starts full", 9, 200, 51200, 0, false, false, 0, 0},
        {"hero caster", 77, 250, 64000, 0, false, false, 0, 0},
        {"shielded", 65, 0, 51200, 80 * 256, false, false, 0, 0},
        {"shields not enabled", 66, 0, 51200, 0, false, false, 0, 0},
        {"permanently cloaked", 75, 0, 51200, 0, true, false, 0, 0},
        {"invincible", 189, 0, 51200, 0, false, true, 0, 0},
        {"vulture", 2, 0, 51200, 0, false, false, 3, 3},
        {"hero vulture", 19, 0, 51200, 0, false, false, 3, 3},
        {"carrier", 72, 0, 51200, 0, false, false, 0, 4},
        {"reaver", 83, 0, 51200, 0, false, false, 0, 5},
    };
    World w = sample_world();
    // The cases share one World and one spot, so this also relies on spawn accepting a place where
    // other units already stand.
    for (const auto& c : cases) {
        auto i = w.spawn(0, c.type, 10, 10);
        ASSERT_TRUE(i) << c.name;
        const SimUnit& u = w.units[*i];
        EXPECT_EQ(u.energy, c.energy) << c.name;
        EXPECT_EQ(u.energy_fraction, 0) << c.name;
        EXPECT_EQ(u.max_energy, c.max_energy) << c.name;
        EXPECT_EQ(u.shields, c.shields) << c.name;
        EXPECT_EQ(u.status.cloaked, c.cloaked) << c.name;
        EXPECT_EQ(u.invincible, c.invincible) << c.name;
        EXPECT_EQ(u.hangar_count, c.hangar) << c.name;
        EXPECT_EQ(u.hangar_capacity, c.capacity) << c.name;
    }
}

TEST(Spawn, EnergyUpgradeOfTheOwnerRaisesTheMaximum) {
    World w = sample_world();
    // One level raises the maximum from 200 to 250 points, and the new unit starts full at the
    // raised value. Player 0, without the level, keeps 200.
    w.players[1].upgrade_levels[19] = 1;  // the science vessel's energy upgrade
    EXPECT_EQ(w.units[*w.spawn(1, 9, 0, 0)].max_energy, 64000);
    EXPECT_EQ(w.units[*w.spawn(1, 9, 0, 0)].energy, 250);
    EXPECT_EQ(w.units[*w.spawn(0, 9, 0, 0)].max_energy, 51200);
    // An owner that is not a player gets the default maximum, whatever its upgrades would be.
    auto outsider = w.spawn_px(11, 9, 0, 0);
    // There are two players, so the owner 11 must not be used to index their upgrade levels; the
    // record still keeps it as owner.
    ASSERT_TRUE(outsider);
    EXPECT_EQ(w.units[*outsider].max_energy, 51200);
    EXPECT_EQ(w.units[*outsider].owner, 11);
}

// The owner has to be checked before an id is handed out. The first unit takes id 1, the refusal
// takes none, and the next unit gets 2, not 3.
TEST(Spawn, BadOwnerUsesNoId) {
    World w = sample_world();
    ASSERT_EQ(w.players.size(), 2u);
    auto first = w.spawn(0, 0, 0, 0);
    auto refused = w.spawn(2, 0, 0, 0);
    EXPECT_FAILS_WITH(refused, SimError::BadOwner);
    EXPECT_EQ(w.units.size(), 1u);
    auto next = w.spawn(1, 0, 0, 0);
    ASSERT_TRUE(first && next);
    EXPECT_EQ(w.units[*next].id, 2u);
    // A unit type outside the tables is refused the same way, without touching the World.
    const World before = w;
    // Owner 0 is a valid player here, so the type alone causes the refusal.
    auto bad_type = w.spawn_px(0, 228, 0, 0);
    EXPECT_FAILS_WITH(bad_type, SimError::BadUnit);
    EXPECT_EQ(w, before);
    EXPECT_FALSE(w.spawn(0, 0xFFFF, 0, 0));
    EXPECT_FALSE(w.spawn_temporary(0, 500, 0, 0, 10));
}

TEST(Spawn, CreepProvidersMarkTheCreepDirty) {
    for (std::uint16_t type : {131, 132, 133, 143, 144, 146}) {
        World w = sample_world();
        // Cleared by hand first, so that a set flag afterwards can come from this spawn alone.
        w.creep_dirty = false;
        ASSERT_TRUE(w.spawn(0, type, 50, 50));
        EXPECT_TRUE(w.creep_dirty) << type;
    }
    // Types 130, 142 and 145 sit right beside the marking ones, which catches a rule written as
    // one range from 131 to 146.
    for (std::uint16_t type : {0, 130, 142, 145, 106}) {
        World w = sample_world();
        w.creep_dirty = false;
        ASSERT_TRUE(w.spawn(0, type, 50, 50));
        EXPECT_FALSE(w.creep_dirty) << type;
    }
}

TEST(SpawnVariants, TemporaryUnitsTakeOneTwoFiftySixthPositionsAndALifetime) {
    World w = sample_world();
    w.tick = 40;
    auto none = w.spawn_temporary(0, 0, 2560 + 255, 5120 + 255, 0);
    ASSERT_TRUE(none);
    EXPECT_EQ(w.units[*none].x, 2560);
    EXPECT_EQ(w.units[*none].y, 5120);
    // -10.99 px rounds toward zero to -10: off the map, refused.
    const std::size_t count = w.units.size();
    EXPECT_FALSE(w.spawn_temporary(0, 0, 2560, -2560 - 255, 0));
    EXPECT_EQ(w.units.size(), count);
    // A lifetime of 0 means no expiry: the field stays 0 instead of becoming tick 40. With a
    // lifetime of 100 it becomes 40 + 100 = 140.
    EXPECT_EQ(w.units[*none].expire_tick, 0);
    EXPECT_TRUE(w.units[*none].completed);
    auto timed = w.spawn_temporary(1, 0, 0, 0, 100);
    ASSERT_TRUE(timed);
    EXPECT_EQ(w.units[*timed].expire_tick, 140);
    // Any owner is accepted, as for spawn_px.
    EXPECT_TRUE(w.spawn_temporary(9, 0, 0, 0, 1));
}

TEST(SpawnVariants, SpawnlingLivesThirteenFiftyTicks) {
    World w = sample_world();
    w.tick = 100;
    auto i = w.spawn_spawnling(1, 30, 40);
    ASSERT_TRUE(i);
    EXPECT_EQ(w.units[*i].unit_type, 40);
    EXPECT_EQ(w.units[*i].x, 30 * 256);
    // 100 + 1350: the lifetime counts from the tick of the spawn.
    EXPECT_EQ(w.units[*i].expire_tick, 1450);
}

// The lower limits are the left and upper extents, so (-50, -50) becomes (0, 20). The upper limits
// leave 1 px spare at the right, 512 - 30 - 1 = 481, but 33 px at the bottom, 256 - 40 - 33 = 183.
TEST(SpawnVariants, DarkSwarmIsKeptInsideTheMap) {
    // Box of type 202: l = -16 (taken as 0), u = 20, r = 30, d = 40; map 512 x 256 pixels.
    struct Case {
        const char* name;
        std::int32_t x, y;  // pixels
        std::int32_t want_x, want_y;
    } cases[] = {
        {"inside", 100, 100, 100, 100},
        {"above and left", -50, -50, 0, 20},
        {"beyond the bottom", 100, 5000, 100, 256 - 40 - 33},
        {"beyond the right", 5000, 100, 512 - 30 - 1, 100},
    };
    for (const auto& c : cases) {
        World w = sample_world();
        w.tick = 10;
        w.spawn_dark_swarm(0, c.x * 256, c.y * 256);
        ASSERT_EQ(w.units.size(), 1u) << c.name;
        const SimUnit& s = w.units[0];
        EXPECT_EQ(s.unit_type, 202) << c.name;
        EXPECT_EQ(fixed_to_px(s.x), c.want_x) << c.name;
        EXPECT_EQ(fixed_to_px(s.y), c.want_y) << c.name;
        EXPECT_EQ(s.expire_tick, 370) << c.name;
        EXPECT_EQ(s.corpse_timer, 900) << c.name;
    }
    World w = sample_world();
    // Two players exist, so 2 is the first bad owner; neither a unit nor an id may come of it.
    w.spawn_dark_swarm(2, 0, 0);  // not a player
    EXPECT_TRUE(w.units.empty());
    EXPECT_EQ(w.next_unit_id, 1u);
}

// On this map of 128 x 128 pixels the upper limits are negative, 128 - 900 - 1 and 128 - 400 - 33,
// and so lie below the lower ones. The lower limit has to win, which depends on the order in which
// the two are applied.
TEST(SpawnVariants, DarkSwarmOnAMapSmallerThanItsBoxStaysAtTheLowerBound) {
    GameDataBuilder b = sample_data();
    b.unit(202).extent_down = 400;
    b.unit(202).extent_right = 900;
    World w = WorldBuilder(b.build()).size(4, 4).build();
    w.spawn_dark_swarm(1, 60 * 256, 60 * 256);
    ASSERT_EQ(w.units.size(), 1u);
    EXPECT_EQ(fixed_to_px(w.units[0].x), 0);
    EXPECT_EQ(fixed_to_px(w.units[0].y), 20);
}

TEST(SpawnAnimation, NewUnitStartsSlotZeroOfItsImageScript) {
    auto file = fixtures::assemble_iscript(
        ".script 300 0 init\n"
        "init: wait 2\n"
        "loop: frame 4\n"
        "wait 5\n"
        "goto loop\n");
    auto scripts = Iscript::parse(file.bytes);
    ASSERT_TRUE(scripts) << scripts.error().display();
    // The script is reached through a chain of tables: unit 0 to flingy 7, sprite 12, image 99 and
    // script 300. One missing link would leave the unit without an animation.
    GameDataBuilder b = sample_data();
    b.unit(0).flingy = 7;
    b.flingy(7, FlingyType{.sprite = 12});
    b.sprite(12, SpriteType{.image = 99});
    b.image(99, ImageType{.iscript = 300});
    b.iscript(std::move(*scripts));
    World w = WorldBuilder(b.build()).build();

    auto i = w.spawn(0, 0, 5, 5);
    ASSERT_TRUE(i);
    const SimUnit& u = w.units[*i];
    ASSERT_TRUE(u.anim);
    EXPECT_EQ(u.anim->script_id, 300);
    EXPECT_EQ(u.anim->slot, 0);
    // The first tick ran at once: the wait was taken, so the state is not at its start any more.
    EXPECT_NE(u.anim->pc, file.at("init"));

    // A type whose chain leads to no script gets none.
    auto other = w.spawn(0, 9, 5, 5);
    ASSERT_TRUE(other);
    EXPECT_FALSE(w.units[*other].anim);
}

}  // namespace
}  // namespace vornakel::sim

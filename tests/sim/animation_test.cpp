/*
 * Runs unit animation scripts in a simulated world and checks what their commands do to facing,
 * attacks, cooldowns, casting, walking and the script's own life. One script text is assembled,
 * parsed and linked to unit types once; the tests that need a world build it from that shared
 * data, or from an altered copy. A test spawns units, sets a target or order by hand, starts a
 * slot and reads the unit at once, since starting a slot runs its commands up to the first wait.
 * Targets are unit ids, while the world's methods take indices into its unit list.
 */
#include <gtest/gtest.h>

#include "fixtures/iscript.hpp"
#include "fixtures/world_builder.hpp"
#include "sim/animation.hpp"
#include "sim/world.hpp"

namespace vornakel::sim {
namespace {

using fixtures::GameDataBuilder;
using fixtures::WorldBuilder;

constexpr std::uint16_t SHOOTER = 0;   // script 300
constexpr std::uint16_t PLAIN = 2;     // script 301: no attacks, no walking
constexpr std::uint16_t TARGET = 1;    // no script
constexpr std::uint16_t FLYER = 3;     // no script
constexpr std::uint16_t TANK = 5;      // no ground weapon of its own; its turret has one

// Slots: 0 init, 2 g1, 3 a1, 5 g2, 6 a2, 7 cast, 8 probe, 9 face, 10 turn, 11 walk, 12 stop,
// 13 random, 14 instant, 15 ahead0, 16 ahead20, 17 ground, 18 badweapon.
constexpr const char* SCRIPTS = R"(
.script 300 26 init - g1 a1 - g2 a2 cast probe face turn walk stop random instant ahead0 ahead20 ground badweapon
.script 301 26 init - plain
.script 302 26 hit
init: wait 1
goto init
g1: attack
wait 9
goto init
a1: attack
wait 9
goto init
g2: attack
wait 9
goto init
a2: attack
wait 9
goto init
cast: cast
wait 9
goto init
probe: goto_if_within 10 near
face 1
wait 9
goto init
near: goto_if_bearing 0 0 up
face 2
wait 9
goto init
up: face 3
wait 9
goto init
face: face 40
wait 9
goto init
turn: turn_ccw 2
wait 9
goto init
walk: wait 1
goto walk
stop: wait 1
goto stop
random: turn_random 4
wait 9
goto init
instant: attack_instant 1
wait 9
goto init
ahead0: attack_ahead 0
wait 9
goto init
ahead20: attack_ahead 20
wait 9
goto init
ground: attack_ground
wait 9
goto init
badweapon: attack_weapon 200
wait 9
goto init
plain: frame 3
wait 2
goto plain
hit: wait 4
attack
wait 1
end
)";

// The data is built on the first call and the same pointer is returned afterwards. It is const
// because tests share it: one that needs other values copies *anim_data() into its own builder and
// changes the copy.
SharedGameData anim_data() {
    static const SharedGameData data = [] {
        auto file = fixtures::assemble_iscript(SCRIPTS);
        auto scripts = Iscript::parse(file.bytes);
        EXPECT_TRUE(scripts);
        GameDataBuilder b;
        // A unit finds its script through a chain of ids that must all match: unit 0 has flingy 7,
        // which has sprite 12, which has image 99, which names script 300. Breaking one link
        // leaves the unit with another script or none.
        b.flingy(7, FlingyType{.sprite = 12});
        b.sprite(12, SpriteType{.image = 99});
        b.image(99, ImageType{.iscript = 300});
        b.flingy(8, FlingyType{.sprite = 13});
        b.sprite(13, SpriteType{.image = 100});
        b.image(100, ImageType{.iscript = 301});
        b.flingy(9, FlingyType{.sprite = 14});
        b.sprite(14, SpriteType{.image = 101});
        b.image(101, ImageType{.iscript = 302});
        b.unit(SHOOTER).flingy = 7;
        b.unit(SHOOTER).ground_weapon = 0;
        b.unit(SHOOTER).air_weapon = 1;
        b.unit(PLAIN).flingy = 8;
        b.unit(TANK).flingy = 7;
        // No weapon 130 is defined here. A ground attack by this type is resolved through subunit
        // 6, whose weapon 2 deals 4 damage, a number no other weapon here has, so the target's hit
        // points show which one fired.
        b.unit(TANK).ground_weapon = 130;
        b.unit(TANK).subunit = 6;
        b.unit(6).ground_weapon = 2;
        b.unit(TARGET).hit_points = 1000 * 256;
        b.unit(FLYER).hit_points = 1000 * 256;
        b.unit(TARGET).size = 3;  // hits land in full
        b.unit(FLYER).size = 3;
        b.unit(FLYER).flags = unit_flags::FLYER;
        b.weapon(0, WeaponType{.target_flags = 0x2, .damage_type = 3, .behaviour = 4, .explosion_type = 1, .damage_amount = 10, .cooldown = 20});
        b.weapon(1, WeaponType{.target_flags = 0x1, .damage_type = 3, .behaviour = 4, .explosion_type = 1, .damage_amount = 7, .cooldown = 30});
        b.weapon(2, WeaponType{.target_flags = 0x2, .damage_type = 3, .behaviour = 4, .explosion_type = 1, .damage_amount = 4, .cooldown = 40});
        // The graphic of this weapon is flingy 9, which leads to script 302. That script waits 4
        // ticks before its attack command, which is what delays the hit in the attack_ahead test.
        b.weapon(3, WeaponType{.graphics = 9, .target_flags = 0x2, .damage_type = 3, .behaviour = 4, .explosion_type = 1, .damage_amount = 5, .cooldown = 8});
        b.iscript(std::move(*scripts));
        return b.build();
    }();
    return data;
}

struct Scene {
    World w = WorldBuilder(anim_data()).players({Race::Veveda, Race::Vare}).build();
    // Returns the index into w.units, which the world's methods take. A target needs the unit's id
    // instead, so the tests write units[i].id there.
    std::size_t add(std::uint8_t owner, std::uint16_t type, std::int32_t x, std::int32_t y) {
        auto i = w.spawn(owner, type, x, y);
        EXPECT_TRUE(i);
        return *i;
    }
    // 255 stands for a unit without an animation; it cannot be confused with the slots used here,
    // which end at 18.
    std::uint8_t slot(std::size_t i) const { return w.units[i].anim ? w.units[i].anim->slot : 255; }
};

// Offsets are in 1/256 px, distances in whole pixels, and bearings run clockwise from straight up
// with 2048 to a full turn. The diagonal is 10 times the square root of 2, cut to 14. An offset of
// 255 gives distance 0 but still bearing 512, so the bearing must come from the uncut offset; two
// zeros would give 0.
TEST(AnimationGeometry, DistanceAndBearingToTheTarget) {
    struct Case {
        const char* name;
        std::int64_t dx, dy;
        TargetGeometry want;
    } cases[] = {
        {"straight above", 0, -2560, {10, 0}},
        {"straight right", 2560, 0, {10, 512}},
        {"straight below", 0, 2560, {10, 1024}},
        {"straight left", -2560, 0, {10, 1536}},
        {"same spot", 0, 0, {0, 0}},
        {"diagonal down right", 2560, 2560, {14, 768}},
        {"diagonal up right", 2560, -2560, {14, 256}},
        {"part pixels truncate", 255, 0, {0, 512}},
    };
    for (const auto& c : cases) EXPECT_EQ(target_geometry(c.dx, c.dy), c.want) << c.name;
}

// Slot 8 branches on distance first and on bearing second, and each branch ends in its own face
// command, so the facing tells which path ran. The script's face unit is 8 steps of facing: face
// 1, 2 and 3 give 8, 16 and 24. The far target is also straight above, yet ends at 8 because the
// distance check fails first. The near ones are exactly 10 px away, which counts as within.
TEST(AnimationGeometry, TheScriptSeesItsTargetsDistanceAndBearing) {
    struct Case {
        const char* name;
        std::int32_t tx, ty;
        std::uint8_t facing;
    } cases[] = {
        {"far", 500, 100, 8},          // not within 10 px
        {"near, right", 510, 500, 16}, // within, bearing 512
        {"near, above", 500, 490, 24}, // within, bearing 0
    };
    for (const auto& c : cases) {
        Scene s;
        const auto u = s.add(0, SHOOTER, 500, 500);
        const auto t = s.add(1, TARGET, c.tx, c.ty);
        s.w.units[u].target = s.w.units[t].id;
        s.w.start_animation(u, 8);
        EXPECT_EQ(s.w.units[u].facing, c.facing) << c.name;
    }
}

// The script generator uses only the low 32 bits of the world's random state. The high half must
// come back unchanged, which is why it is filled with a recognisable pattern here.
TEST(AnimationRandom, ScriptsDrawFromTheLowHalfAndWriteItBack) {
    Scene s;
    const auto u = s.add(0, SHOOTER, 100, 100);
    s.w.rng.state = 0x1234567800000005ull;
    s.w.units[u].facing = 10;
    s.w.start_animation(u, 13);
    // Unsigned arithmetic wraps at 32 bits: 5 * 1103515245 + 12345 is 5517588570, which leaves
    // 1222621274. That is even, so turn_random 4 takes the facing from 10 to 14. An odd seed would
    // turn back by half the amount, to 8.
    const std::uint32_t seed = 5u * 1103515245u + 12345u;
    EXPECT_EQ(s.w.rng.state, 0x1234567800000000ull | seed);
    // The draw decided the turn: even seeds turn forward by the full amount.
    EXPECT_EQ(s.w.units[u].facing, (seed & 1) == 0 ? 14 : 8);

    // A tick that draws nothing leaves the state alone.
    const std::uint64_t before = s.w.rng.state;
    s.w.tick_animation(u);
    EXPECT_EQ(s.w.rng.state, before);
}

// Both halves end at 255 by different rules. Face 40 asks for 40 * 8 = 320, which is clamped to
// the top of the range; turn_ccw 2 from facing 1 gives -1, which wraps round to 255.
TEST(AnimationFacing, FaceClampsAndTurnWraps) {
    Scene s;
    const auto u = s.add(0, SHOOTER, 100, 100);
    s.w.start_animation(u, 9);
    EXPECT_EQ(s.w.units[u].facing, 255);
    ASSERT_TRUE(s.w.units[u].anim);
    EXPECT_EQ(s.w.units[u].anim->direction, 64);

    s.w.units[u].facing = 1;
    s.w.start_animation(u, 10);
    EXPECT_EQ(s.w.units[u].facing, 255);
}

// The second argument of start_attack_animation picks air (1) or ground (0), and the unit's attack
// count picks the first or the later pair of slots. With no attack made yet the choice is 2 or 3,
// afterwards 5 or 6.
TEST(AnimationAttack, SlotsForAirAndGroundAndFirstAndLaterAttacks) {
    Scene s;
    const auto u = s.add(0, SHOOTER, 100, 100);
    const auto flyer = s.add(1, FLYER, 120, 100);
    const auto ground = s.add(1, TARGET, 120, 100);

    s.w.units[u].target = s.w.units[flyer].id;
    EXPECT_TRUE(s.w.start_attack_animation(u, 1));
    EXPECT_EQ(s.slot(u), 3);
    EXPECT_EQ(s.w.units[u].attacks, 1u);  // the slot's attack ran at once
    EXPECT_EQ(s.w.units[flyer].hp, 1000 * 256 - 7 * 256);  // the air weapon
    EXPECT_EQ(s.w.units[u].cooldown, 30);

    // Long after, a ground target: the later ground slot.
    for (int i = 0; i < 50; ++i) s.w.tick_animation(u);
    // The 50 ticks outlast the wait 9 after the attack and bring the script back to its idle loop.
    // The later slot is still chosen, so idling does not make the next attack a first one again.
    s.w.units[u].target = s.w.units[ground].id;
    EXPECT_TRUE(s.w.start_attack_animation(u, 0));
    EXPECT_EQ(s.slot(u), 5);
    EXPECT_EQ(s.w.units[u].attacks, 2u);
    EXPECT_TRUE(s.w.start_attack_animation(u, 1));
    EXPECT_EQ(s.slot(u), 6);

    Scene fresh;
    const auto g = fresh.add(0, SHOOTER, 100, 100);
    EXPECT_TRUE(fresh.w.start_attack_animation(g, 0));
    EXPECT_EQ(fresh.slot(g), 2);
    EXPECT_EQ(fresh.w.units[g].attacks, 0u);  // no target: the event was ignored
}

// Slot 2 exists in script 301 but only loops over a frame, so a filled slot is not enough: the
// animation must contain an attack to be started. A refusal returns false and leaves the running
// slot alone.
TEST(AnimationAttack, NoAttackInTheSlotStartsNothing) {
    Scene s;
    const auto u = s.add(0, PLAIN, 100, 100);
    EXPECT_FALSE(s.w.start_attack_animation(u, 0));
    EXPECT_EQ(s.slot(u), 0);
    // A script without the slot at all.
    EXPECT_FALSE(s.w.start_attack_animation(u, 1));
    // A type without any script.
    const auto t = s.add(0, TARGET, 100, 100);
    EXPECT_FALSE(s.w.start_attack_animation(t, 0));
    EXPECT_FALSE(s.w.units[t].anim);
}

// A dead unit keeps its place in the list and its id, so an id can still name a unit that is not
// alive. The attack event has to check for that itself, because the target is put back by hand
// after the death cleared it.
TEST(AnimationAttack, AnAttackOnADeadTargetDoesNothing) {
    Scene s;
    const auto u = s.add(0, SHOOTER, 100, 100);
    const auto t = s.add(1, TARGET, 120, 100);
    s.w.units[u].target = s.w.units[t].id;
    s.w.kill_unit(t);
    EXPECT_FALSE(s.w.units[u].target) << "a death clears the targets aimed at it";
    // Still set, as for a target that has boarded a transport: carried units are not alive.
    s.w.units[u].target = s.w.units[t].id;
    s.w.start_animation(u, 2);
    EXPECT_EQ(s.w.units[u].attacks, 0u);
    EXPECT_EQ(s.w.units[u].cooldown, 0);
    EXPECT_TRUE(s.w.projectiles.empty() && s.w.pending_hits.empty());
    // An unknown id likewise.
    s.w.units[u].target = 999;
    s.w.start_animation(u, 2);
    EXPECT_EQ(s.w.units[u].attacks, 0u);
}

// Weapon 0 has cooldown 20 and damage 10: stim halves the first to 10, and the second leaves 990
// of 1000 hit points. An illusion must look the same from the attacker's side, with the attack
// counted and the cooldown set, while the target keeps its hit points and gets no last attacker.
TEST(AnimationAttack, InstantAttacksOfAHallucinationCountButDealNothing) {
    for (bool illusion : {false, true}) {
        Scene s;
        const auto u = s.add(0, SHOOTER, 100, 100);
        const auto t = s.add(1, TARGET, 120, 100);
        s.w.units[u].target = s.w.units[t].id;
        s.w.units[u].status.hallucination = illusion;
        s.w.units[u].status.stim_timer = 5;  // the cooldown goes through the modifiers
        s.w.start_animation(u, 14);
        EXPECT_EQ(s.w.units[u].attacks, 1u) << illusion;
        EXPECT_EQ(s.w.units[u].cooldown, 10) << illusion;
        EXPECT_EQ(s.w.units[t].hp, illusion ? 1000 * 256 : 990 * 256) << illusion;
        EXPECT_EQ(s.w.units[t].last_attacker, illusion ? 0u : s.w.units[u].id) << illusion;
    }
}

// The turret's weapon does the damage, 1000 - 4 = 996, but the attack is counted on the tank,
// whose script raised the event.
TEST(AnimationAttack, GroundWeaponEventsFallBackToTheTurret) {
    Scene s;
    const auto u = s.add(0, TANK, 100, 100);
    const auto t = s.add(1, TARGET, 120, 100);
    s.w.units[u].target = s.w.units[t].id;
    s.w.start_animation(u, 17);
    EXPECT_EQ(s.w.units[t].hp, 996 * 256);
    EXPECT_EQ(s.w.units[u].attacks, 1u);
}

// No weapon 200 exists, so the event goes down the special attack path, which does nothing for
// this unit type. The attack count must stay at 0 too.
TEST(AnimationAttack, AnUnusableWeaponBecomesASpecialAttack) {
    Scene s;
    const auto u = s.add(0, SHOOTER, 100, 100);
    const auto t = s.add(1, TARGET, 120, 100);
    s.w.units[u].target = s.w.units[t].id;
    s.w.start_animation(u, 18);
    EXPECT_EQ(s.w.units[u].attacks, 0u);
    EXPECT_EQ(s.w.units[t].hp, 1000 * 256);
}

// The landing point is measured from the attacker toward the target, not back from the target.
// With the target straight right, 20 px ahead of x 100 is x 120 and y stays at 100, although the
// target stands at x 200.
TEST(AnimationAttack, AttackAheadLandsTheGivenDistanceTowardTheTarget) {
    struct Case {
        std::uint8_t slot;
        bool illusion;
        std::int32_t want_x;  // pending hit, 1/256 px
    } cases[] = {{15, false, 100 * 256}, {16, false, 120 * 256}, {16, true, 0}};
    for (const auto& c : cases) {
        GameDataBuilder b;
        // Works on a copy, so giving the shooter weapon 3 does not reach the shared data of the
        // other tests.
        b.data() = *anim_data();
        b.unit(SHOOTER).ground_weapon = 3;  // its graphic reaches the attack frame after 4 ticks
        World w = WorldBuilder(b.build()).players({Race::Veveda, Race::Vare}).build();
        const auto u = *w.spawn(0, SHOOTER, 100, 100);
        const auto t = *w.spawn(1, TARGET, 200, 100);
        w.units[u].target = w.units[t].id;
        w.units[u].status.hallucination = c.illusion;
        w.tick = 50;
        w.start_animation(u, c.slot);
        EXPECT_EQ(w.units[u].attacks, 1u);
        EXPECT_EQ(w.units[u].cooldown, 8);
        if (c.illusion) {
            EXPECT_TRUE(w.pending_hits.empty());
            continue;
        }
        ASSERT_EQ(w.pending_hits.size(), 1u) << int{c.slot};
        const DelayedHit& h = w.pending_hits[0];
        // The hit is due at tick 54: the attack runs at tick 50 and script 302 waits 4 ticks
        // before its attack command.
        EXPECT_EQ(h, (DelayedHit{w.units[t].id, 54, c.want_x, 100 * 256, w.units[u].id, 0, 3}));
    }
}

// The cast event ends the current order, and the next one in the queue takes its place. The same
// event under a Move order must leave that order as it was.
TEST(AnimationCast, CastEventCastsAndEndsACastOrderOnly) {
    Scene s;
    const auto u = s.add(0, SHOOTER, 100, 100);
    s.w.units[u].order = Order::Cast{Spell::StimPacks, SpellTarget::none()};
    s.w.units[u].order_queue.push_back(Order::HoldPosition{});
    s.w.start_animation(u, 7);
    EXPECT_EQ(s.w.units[u].order, Order{Order::HoldPosition{}});

    s.w.units[u].order = Order::Move{{4, 4}};
    s.w.start_animation(u, 7);
    EXPECT_EQ(s.w.units[u].order, (Order{Order::Move{{4, 4}}}));
}

TEST(AnimationWalk, WalkingSlotsAndAMissingWalkAnimation) {
    Scene s;
    const auto u = s.add(0, SHOOTER, 100, 100);
    s.w.start_walk_animation(u);
    EXPECT_EQ(s.slot(u), 11);
    s.w.stop_walk_animation(u);
    EXPECT_EQ(s.slot(u), 12);
    s.w.stop_walk_animation(u);  // only while walking
    EXPECT_EQ(s.slot(u), 12);

    // An attacking unit told to move keeps its attack animation.
    s.w.start_animation(u, 2);
    s.w.start_walk_animation(u);
    EXPECT_EQ(s.slot(u), 2);

    // No walking animation: the current one keeps running, untouched.
    const auto p = s.add(0, PLAIN, 100, 100);
    s.w.tick_animation(p);
    // The whole script state is kept for comparison, not just the slot, so a refused walk must not
    // move the script's position or its wait either.
    const ScriptState before = *s.w.units[p].anim;
    s.w.start_animation(p, 11);
    EXPECT_EQ(*s.w.units[p].anim, before);
    s.w.start_walk_animation(p);
    EXPECT_EQ(*s.w.units[p].anim, before);
}

// Script 302 waits 4, attacks without a target, waits 1 and ends, so the bound of 10 ticks leaves
// room to spare. The end empties the unit's animation, and ticking such a unit must be harmless.
TEST(AnimationLifecycle, AnEndedScriptLeavesTheUnitWithout) {
    GameDataBuilder b;
    b.data() = *anim_data();
    b.unit(SHOOTER).flingy = 9;  // script 302: ends after a few ticks
    World w = WorldBuilder(b.build()).players({Race::Veveda}).build();
    const auto u = *w.spawn(0, SHOOTER, 100, 100);
    ASSERT_TRUE(w.units[u].anim);
    for (int i = 0; i < 10 && w.units[u].anim; ++i) w.tick_animation(u);
    EXPECT_FALSE(w.units[u].anim);
    w.tick_animation(u);  // nothing to run
    EXPECT_FALSE(w.units[u].anim);
}

}  // namespace
}  // namespace vornakel::sim

// Hit resolution: the damage rule, splash rings, the area and spell-like effects, the nuclear
// blast, retaliation and the miss roll.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "fixtures/world_builder.hpp"
#include "sim/world.hpp"

namespace vornakel::sim {
namespace {

using fixtures::GameDataBuilder;
using fixtures::WorldBuilder;

constexpr std::uint16_t SOLDIER = 0;   // organic, size 3, box 8 px each way, ground weapon 1
constexpr std::uint16_t FLYER = 3;     // air, size 3, box 8 px
constexpr std::uint16_t WORKER = 7;    // worker flag: never answers back
constexpr std::uint16_t BUILDING = 106;
constexpr std::uint16_t SPAWNLING = 40;
constexpr std::uint16_t SWARM = 202;
constexpr std::uint8_t W_HIT = 1;      // 10 damage, type 3, direct hit
constexpr std::uint8_t W_SPLASH = 2;   // 40 damage, radii 10 / 20 / 40
constexpr std::uint8_t W_STORM = 84;   // the same splash, one hit per tick
constexpr std::uint8_t W_AIR = 5;      // 40 damage, air splash, radii 10 / 20 / 40
// Hit points are counted in 256ths of a point, so this is 1000 points and the smallest loss the
// tests expect, 128, is half a point. Positions in the world use the same scale for pixels: 120 px
// is stored as 120 * 256.
constexpr std::int32_t HP = 1000 * 256;

// Gives a type a square box reaching h pixels from its centre on each side. Splash distances are
// measured to the edge of this box, which is why the tests place units at hit point + 8 + gap.
void set_box(UnitType& t, std::int16_t h) {
    t.extent_left = t.extent_up = t.extent_right = t.extent_down = static_cast<std::uint16_t>(h);
}

// Builds the shared table once, on the first call, and hands the same data to later callers. A
// test that needs another weapon copies a row into its own WeaponType instead of changing the
// table.
SharedGameData hits_data() {
    static const SharedGameData data = [] {
        GameDataBuilder b;
        for (std::uint16_t t : {SOLDIER, FLYER, WORKER, BUILDING, SPAWNLING}) {
            set_box(b.unit(t), 8);
            b.unit(t).hit_points = HP;
            b.unit(t).size = 3;
            b.unit(t).flags = unit_flags::ORGANIC;
            // Workers and buildings are armed like the rest, so when they stay quiet in the
            // retaliation test it is because of their flags and not for want of a weapon.
            b.unit(t).ground_weapon = W_HIT;
            b.unit(t).air_weapon = W_HIT;
        }
        b.unit(FLYER).flags |= unit_flags::FLYER;
        b.unit(WORKER).flags |= unit_flags::WORKER;
        // Assigned rather than added with |=, so buildings lose the ORGANIC flag set in the loop.
        b.unit(BUILDING).flags = unit_flags::BUILDING;
        b.unit(SWARM).hit_points = HP;
        b.unit(105).hit_points = HP;
        b.weapon(W_HIT, WeaponType{.target_flags = 0x3, .max_range = 64, .damage_type = 3,
                                   .behaviour = 4, .explosion_type = 1, .damage_amount = 10});
        const WeaponType splash{.target_flags = 0x3, .damage_type = 3, .behaviour = 4,
                                .explosion_type = 2, .inner_splash = 10, .medium_splash = 20,
                                .outer_splash = 40, .damage_amount = 40};
        b.weapon(W_SPLASH, splash);
        // The storm has exactly the same row as the plain splash. Whatever the two do differently
        // therefore follows from the weapon id passed along with the row.
        b.weapon(W_STORM, splash);
        WeaponType air = splash;
        air.target_flags = 0x1;
        air.explosion_type = 24;
        b.weapon(W_AIR, air);
        // The row for the nuclear blast. Its radii matter even when a test passes a different
        // WeaponType together with id 31.
        b.weapon(31, WeaponType{.target_flags = 0x3, .damage_type = 3, .explosion_type = 5,
                                .inner_splash = 10, .medium_splash = 20, .outer_splash = 40,
                                .damage_amount = 600});
        return b.build();
    }();
    return data;
}

// A fresh world of three players with short helpers. Each test, or each case in a loop, makes its
// own, so damage, random draws and recorded cues do not carry over.
struct Scene {
    World w = WorldBuilder(hits_data()).players({Race::Veveda, Race::Vare, Race::Vedadod}).build();
    // Returns the unit's index in w.units, not its id. The two are not interchangeable:
    // apply_hit_from and target_dodges take indices, while the aimed-at unit of resolve_hit_type
    // and the attacker of damage_hp are given as ids.
    std::size_t add(std::uint8_t owner, std::uint16_t type, std::int32_t x, std::int32_t y) {
        return w.spawn_px(owner, type, x, y).value();  // a refusal fails the test
    }
    // Loss measured from the full 1000 points, in 256ths. It holds just for units that started
    // there; where a test sets other hit points it does the subtraction itself.
    std::int32_t lost(std::size_t i) const { return HP - w.units[i].hp; }
    const WeaponType& weapon(std::uint8_t id) const { return w.game_data->weapons[id]; }
};

// Map unit settings that give soldiers these hit points.
map::UnitSettings soldier_hit_points(std::uint32_t points) {
    map::UnitSettings u;
    // A 1 keeps the type's default values and a 0 takes the map's. Filling with 1 first leaves all
    // types but the soldier untouched.
    u.use_defaults.fill(1);
    u.use_defaults[SOLDIER] = 0;
    u.hit_points[SOLDIER] = points * 256;
    return u;
}

// --- the damage rule ---

TEST(Damage, ArmourShieldsSizesTypesAndMatrix) {
    // One hit on one target. The setup runs after both units exist and may change players or the
    // target; the last two fields are the hit points lost and the shields left, both in 256ths.
    struct Case {
        std::string name;
        std::uint16_t amount;
        std::uint8_t damage_type;
        std::uint8_t size;
        std::uint8_t armour;
        std::uint16_t shield_points;  // 0: the type has no shields
        std::function<void(World&, std::size_t)> setup;
        std::int32_t hp_lost;
        std::int32_t shields_left;
    };
    const auto none = [](World&, std::size_t) {};
    // The rows fix the order of the steps. Shields take damage before armour and size count: 10
    // points against 3 shields and armour 1 leave 10 - 3 - 1 = 6 points, or 1536. Behind 30
    // shields a size 0 target still loses 20 shield points, though its hit points would take just
    // the minimum. That minimum of 128 applies when something gets past the shields, not when
    // shields or matrix absorb the whole hit.
    const std::vector<Case> cases = {
        {"1 against armour 1 at size 3 still takes half a point", 1, 3, 3, 1, 0, none, 128, 0},
        {"10 against 3 shields, armour 1, size 2", 10, 3, 2, 1, 3, none, 1536, 0},
        {"shields that take everything leave no minimum", 5, 3, 3, 1, 10, none, 0, 5 * 256},
        {"shield upgrade 2 takes two points first", 10, 3, 3, 0, 20,
         [](World& w, std::size_t) { w.players[1].upgrade_levels[15] = 2; }, 0, 12 * 256},
        {"type 4 ignores shield upgrades and armour", 10, 4, 1, 5, 3,
         [](World& w, std::size_t) { w.players[1].upgrade_levels[15] = 2; }, 1792, 0},
        {"type 1 at size 1 deals half", 20, 1, 1, 0, 0, none, 2560, 0},
        {"type 2 at size 3 deals a quarter", 20, 2, 3, 0, 0, none, 1280, 0},
        {"type 0 deals the minimum", 20, 0, 3, 0, 0, none, 128, 0},
        {"size 0 deals the minimum", 20, 3, 0, 0, 0, none, 128, 0},
        {"size 0 behind shields deals nothing", 20, 3, 0, 0, 30, none, 0, 10 * 256},
        {"a hallucination takes double", 10, 3, 3, 0, 0,
         [](World& w, std::size_t t) { w.units[t].status.hallucination = true; }, 5120, 0},
        {"stacks add a point each", 10, 3, 3, 0, 0,
         [](World& w, std::size_t t) { w.units[t].status.stack_count = 2; }, 3072, 0},
        {"damage and armour upgrades", 10, 3, 3, 1, 0,
         [](World& w, std::size_t) {
             // Level 2 of the attacker's upgrade 7 adds the weapon's bonus of 3 twice.
             w.players[0].upgrade_levels[7] = 2;
             // Level 1 of the defender's upgrade 9 adds one point to the base armour of 1, so 10 +
             // 6 - 2 = 14 points get through.
             w.players[1].upgrade_levels[9] = 1;
         },
         (10 + 2 * 3 - 1 - 1) * 256, 0},
        {"an upgrade id above 60 counts as level 0", 10, 3, 3, 0, 0, none, 2560, 0},
        {"a partial matrix", 10, 3, 3, 0, 0,
         [](World& w, std::size_t t) {
             // The matrix takes its 1000 units before the hit points do: 10 * 256 - 1000 = 1560
             // remain.
             w.units[t].status.matrix_hp = 1000;
             w.units[t].status.matrix_timer = 5;
         },
         1560, 0},
        {"a full matrix", 10, 3, 3, 0, 0,
         [](World& w, std::size_t t) {
             // 5000 is more than the 2560 of the hit, so nothing passes and the half-point minimum
             // does not apply either.
             w.units[t].status.matrix_hp = 5000;
             w.units[t].status.matrix_timer = 5;
         },
         0, 0},
    };
    for (const Case& c : cases) {
        // Size, armour and shields belong to the type and not to the unit, so each case needs its
        // own game data and world.
        GameDataBuilder b;
        set_box(b.unit(SOLDIER), 8);
        b.unit(SOLDIER).hit_points = HP;
        b.unit(SOLDIER).size = c.size;
        b.unit(SOLDIER).armor = c.armour;
        b.unit(SOLDIER).armor_upgrade = 9;
        b.unit(SOLDIER).shields = c.shield_points;
        b.unit(SOLDIER).shields_enabled = c.shield_points != 0;
        World w = WorldBuilder(b.build()).build();
        const std::size_t a = *w.spawn_px(0, SOLDIER, 100, 100);
        const std::size_t t = *w.spawn_px(1, SOLDIER, 120, 100);
        // The type states its shields in whole points, the unit holds them in 256ths.
        w.units[t].shields = c.shield_points * 256;
        c.setup(w, t);
        // The upgrade id is chosen by the start of the case's name, so that row must keep its
        // opening words. The other rows use id 7, which adds nothing until a setup raises its
        // level.
        WeaponType weapon{.damage_upgrade = c.name.starts_with("an upgrade id") ? std::uint8_t{61}
                                                                             : std::uint8_t{7},
                          .damage_type = c.damage_type, .damage_amount = c.amount,
                          .damage_bonus = 3};
        w.apply_hit_from(0, a, t, weapon, 1);
        EXPECT_EQ(HP - w.units[t].hp, c.hp_lost) << c.name;
        EXPECT_EQ(w.units[t].shields, c.shields_left) << c.name;
        // The attacker is checked just where hit points were lost; for hits fully absorbed by
        // shields or matrix this test makes no statement.
        if (c.hp_lost > 0) {
            EXPECT_EQ(w.units[t].last_attacker, w.units[a].id) << c.name;
        }
    }
}

TEST(Damage, MatrixHitsReportWhatTheMatrixTook) {
    Scene s;
    const auto a = s.add(0, SOLDIER, 100, 100);
    const auto t = s.add(1, SOLDIER, 120, 100);
    s.w.units[t].status.matrix_hp = 1000;
    s.w.units[t].status.matrix_timer = 5;
    s.w.apply_hit_from(0, a, t, s.weapon(W_HIT), 1);  // 2560 against 1000
    // An entry is added for each hit that meets a matrix. It reports what the matrix took, not the
    // damage of the hit, so here it is 1000 of 2560, and its position is in whole pixels.
    ASSERT_EQ(s.w.matrix_hits.size(), 1u);
    EXPECT_EQ(s.w.matrix_hits[0].amount, 1000);
    EXPECT_EQ(s.w.matrix_hits[0].ended, 1);
    EXPECT_EQ(s.w.matrix_hits[0].x, 120);
    // A matrix that is used up also loses its remaining time, so it cannot linger with no strength
    // left.
    EXPECT_EQ(s.w.units[t].status.matrix_timer, 0);
    EXPECT_EQ(s.lost(t), 1560);

    const auto u = s.add(1, SOLDIER, 130, 100);
    s.w.units[u].status.matrix_hp = 5000;
    s.w.units[u].status.matrix_timer = 5;
    s.w.apply_hit_from(0, a, u, s.weapon(W_HIT), 1);
    // The list still holds the first entry, because no tick has run between the two hits.
    ASSERT_EQ(s.w.matrix_hits.size(), 2u);
    EXPECT_EQ(s.w.matrix_hits[1].amount, 2560);
    EXPECT_EQ(s.w.matrix_hits[1].ended, 0);
    // A matrix that outlasts the hit keeps the difference, 2440, and is not reported as ended.
    EXPECT_EQ(s.w.units[u].status.matrix_hp, 5000 - 2560);
    EXPECT_EQ(s.lost(u), 0);
}

TEST(Damage, NothingForInvincibleCheatersAndTheDead) {
    Scene s;
    const auto a = s.add(0, SOLDIER, 100, 100);
    const auto t = s.add(1, SOLDIER, 120, 100);
    // Each protection is switched off again before the next one is tried, so one guard cannot hide
    // the failure of another.
    s.w.units[t].invincible = true;
    s.w.apply_hit_from(0, a, t, s.weapon(W_HIT), 1);
    EXPECT_EQ(s.lost(t), 0);
    s.w.units[t].invincible = false;
    s.w.players[1].cheat_invulnerable = true;
    s.w.apply_hit_from(0, a, t, s.weapon(W_HIT), 1);
    EXPECT_EQ(s.lost(t), 0);
    s.w.players[1].cheat_invulnerable = false;
    s.w.apply_hit_from(7, a, t, s.weapon(W_HIT), 1);  // not a player
    EXPECT_EQ(s.lost(t), 0);
    // Exactly the damage of the weapon: reaching zero is enough to die. The kill count of 1
    // afterwards also shows that the three hits without effect were not credited.
    s.w.units[t].hp = 2560;
    s.w.apply_hit_from(0, a, t, s.weapon(W_HIT), 1);
    EXPECT_FALSE(s.w.units[t].alive);
    EXPECT_EQ(s.w.players[0].kills, 1);
}

// --- splash ---

TEST(Splash, RingsBurrowedUnitsAndOwnUnits) {
    struct Case {
        std::string name;
        std::int32_t gap;  // px from the hit point to the unit's box
        bool burrowed;
        std::int32_t lost;
    };
    // The ring limits are inclusive: at 10, 20 and 40 px the unit still takes the full, half and
    // quarter share, and at 41 px nothing. A burrowed unit is reached in the inner ring alone, so
    // one pixel beyond it the loss drops from 40 points to 0.
    const Case cases[] = {
        {"inside the inner ring", 10, false, 40 * 256},
        {"medium ring", 20, false, 20 * 256},
        {"outer ring", 40, false, 10 * 256},
        {"outside", 41, false, 0},
        {"burrowed inside the inner ring", 10, true, 40 * 256},
        {"burrowed in the medium ring", 11, true, 0},
    };
    for (const Case& c : cases) {
        Scene s;
        const auto a = s.add(0, SOLDIER, 500, 500);
        // The centre lies 8 px, half the box, beyond the gap, so the near edge is exactly gap
        // pixels from the hit point.
        const auto t = s.add(1, SOLDIER, 1000 + 8 + c.gap, 1000);
        s.w.units[t].status.burrowed = c.burrowed;
        // The hit lands at a place and not on a unit, hence no aimed-at id. The shooter stands 500
        // px away on each axis, well outside the rings.
        s.w.resolve_hit_type(0, std::nullopt, a, W_SPLASH, s.weapon(W_SPLASH), 1000 * 256, 1000 * 256, 1);
        EXPECT_EQ(s.lost(t), c.lost) << c.name;
        EXPECT_EQ(s.lost(a), 0) << c.name;
    }

    Scene s;
    const auto a = s.add(0, SOLDIER, 1000, 1000);
    const auto own = s.add(0, SOLDIER, 1010, 1000);
    const auto aimed_own = s.add(0, SOLDIER, 990, 1000);
    const auto flyer = s.add(1, FLYER, 1000, 1010);
    WeaponType enemies = s.weapon(W_SPLASH);
    // Explosion type 3 uses the same rings but passes over the shooter's own units. All four units
    // here lie within the inner ring, so ownership and aim decide the result, not distance.
    enemies.explosion_type = 3;
    s.w.resolve_hit_type(0, s.w.units[aimed_own].id, a, W_SPLASH, enemies, 1000 * 256, 1000 * 256, 1);
    EXPECT_EQ(s.lost(a), 0);
    EXPECT_EQ(s.lost(own), 0);
    EXPECT_EQ(s.lost(aimed_own), 40 * 256);  // the aimed-at unit even when it is one's own
    EXPECT_EQ(s.lost(flyer), 40 * 256);
    enemies.target_flags = 0x2;  // ground only
    s.w.resolve_hit_type(0, std::nullopt, a, W_SPLASH, enemies, 1000 * 256, 1000 * 256, 1);
    // Still the 40 points of the first blast: the second one added nothing to the flyer.
    EXPECT_EQ(s.lost(flyer), 40 * 256);
}

TEST(Splash, TheStormHitsItsCasterOncePerTick) {
    Scene s;
    const auto a = s.add(0, SOLDIER, 1000, 1000);
    const auto t = s.add(1, SOLDIER, 1005, 1000);
    s.w.resolve_hit_type(0, std::nullopt, a, W_STORM, s.weapon(W_STORM), 1000 * 256, 1000 * 256, 1);
    EXPECT_EQ(s.lost(a), 40 * 256);
    EXPECT_EQ(s.lost(t), 40 * 256);
    // The hit leaves a mark on the victim, and a marked unit takes no further storm damage until
    // the mark is cleared.
    EXPECT_EQ(s.w.units[t].status.storm_guard, 1);
    s.w.resolve_hit_type(0, std::nullopt, a, W_STORM, s.weapon(W_STORM), 1000 * 256, 1000 * 256, 1);
    EXPECT_EQ(s.lost(t), 40 * 256);  // guarded this tick
    // No tick runs in this test, so the mark is cleared by hand.
    s.w.units[t].status.storm_guard = 0;  // the next tick's upkeep
    s.w.resolve_hit_type(0, std::nullopt, a, W_STORM, s.weapon(W_STORM), 1000 * 256, 1000 * 256, 1);
    EXPECT_EQ(s.lost(t), 80 * 256);
}

TEST(Splash, AirSplashPrimaryAndTheRest) {
    {
        // Only the aimed-at unit: hit once in full.
        Scene s;
        const auto a = s.add(0, SOLDIER, 500, 500);
        const auto t = s.add(1, FLYER, 1000, 1000);
        // A copy taken before the hit. Equality afterwards proves that no random number was drawn,
        // which matters because an extra draw would shift the later rolls of the world.
        const auto rng = s.w.rng;
        s.w.resolve_hit_type(0, s.w.units[t].id, a, W_AIR, s.weapon(W_AIR), 1000 * 256, 1000 * 256, 1);
        EXPECT_EQ(s.lost(t), 40 * 256);
        EXPECT_EQ(s.w.rng, rng);
    }
    {
        // One unit that is not aimed at: full, then again by its ring.
        Scene s;
        const auto a = s.add(0, SOLDIER, 500, 500);
        // 15 px from the hit point, in the medium ring: 40 points as the primary target plus half
        // of 40 for the ring, 60 in all.
        const auto t = s.add(1, FLYER, 1000 + 8 + 15, 1000);
        s.w.resolve_hit_type(0, std::nullopt, a, W_AIR, s.weapon(W_AIR), 1000 * 256, 1000 * 256, 1);
        EXPECT_EQ(s.lost(t), 40 * 256 + 20 * 256);
    }
    {
        // Several and none aimed at: one draw picks the primary.
        Scene s;
        const auto a = s.add(0, SOLDIER, 500, 500);
        const auto t1 = s.add(1, FLYER, 1000, 1000);
        const auto t2 = s.add(1, FLYER, 1000 + 8 + 30, 1000);
        // Stands right on the hit point but is no target for an air weapon. It must not count as a
        // candidate either, or the draw would be taken over three units.
        const auto ground = s.add(1, SOLDIER, 1000, 1000);
        // The test draws from a copy of the generator to foretell the pick. Comparing the
        // generators after the hit then shows that exactly one draw was made.
        Lcg rng = s.w.rng;
        const std::size_t pick = rng.next() % 2;
        s.w.resolve_hit_type(0, std::nullopt, a, W_AIR, s.weapon(W_AIR), 1000 * 256, 1000 * 256, 1);
        EXPECT_EQ(s.w.rng, rng);
        // For air splash the inner ring gives half, like the medium one, since the full amount
        // belongs to the primary. The flyer at the centre thus loses 20 points, or 60 when picked.
        EXPECT_EQ(s.lost(t1), 20 * 256 + (pick == 0 ? 40 * 256 : 0));
        EXPECT_EQ(s.lost(t2), 10 * 256 + (pick == 1 ? 40 * 256 : 0));
        EXPECT_EQ(s.lost(ground), 0);
    }
}

TEST(Splash, AirSplashTakesTheAimedAtUnitFirstUpToTheInnerRadius) {
    // The aimed-at flyer's box lies `gap` px from the hit point, a second flyer's on it.
    const struct {
        // 10 px is the inner radius and still counts as inside; at 11 px the aimed-at unit loses
        // its precedence and competes with the other flyer in a draw.
        std::int32_t gap;
        bool primary;  // the aimed-at unit is the primary without a draw
    } cases[] = {{10, true}, {11, false}};
    for (const auto& c : cases) {
        Scene s;
        const auto a = s.add(0, SOLDIER, 500, 500);
        const auto t = s.add(1, FLYER, 1000 + 8 + c.gap, 1000);
        const auto other = s.add(1, FLYER, 1000, 1000);
        Lcg rng = s.w.rng;
        std::size_t pick = 0;
        // The expected generator advances only in the case that draws, so the comparison below
        // catches a missing draw as well as a needless one.
        if (!c.primary) pick = rng.next() % 2;
        s.w.resolve_hit_type(0, s.w.units[t].id, a, W_AIR, s.weapon(W_AIR), 1000 * 256, 1000 * 256, 1);
        EXPECT_EQ(s.w.rng, rng) << c.gap;
        // The aimed-at unit is hit once at most; every other entry again by its ring.
        EXPECT_EQ(s.lost(t), c.primary || pick == 0 ? 40 * 256 : 0) << c.gap;
        // The other flyer always gets its ring share of 20 points and, if picked, 40 more. The
        // aimed-at unit gets no ring share, so when the other is picked it goes unhurt.
        EXPECT_EQ(s.lost(other), 20 * 256 + (!c.primary && pick == 1 ? 40 * 256 : 0)) << c.gap;
    }
}

TEST(Splash, NuclearBlastRingsAndFloor) {
    Scene s;
    const auto ghost = s.add(0, SOLDIER, 1000, 1000);  // the caller is not spared
    const auto near = s.add(1, SOLDIER, 1000 + 8 + 15, 1000);
    const auto far = s.add(1, SOLDIER, 1000 + 8 + 41, 1000);
    const auto small = s.add(2, SOLDIER, 1000, 1000 + 8 + 30);
    // The blast is worked out from the type's 1000 points, not from what the unit has left. With
    // 600 points it still loses a quarter of 666, that is 166.5 points, at 30 px.
    s.w.units[small].hp = 600 * 256;
    // This copy carries no radii of its own. The rings checked below therefore come from the
    // table's row 31, found through the id in the call.
    WeaponType blast = s.weapon(W_HIT);
    blast.explosion_type = 5;
    s.w.resolve_hit_type(0, std::nullopt, ghost, 31, blast, 1000 * 256, 1000 * 256, 1);
    // Two thirds of 1000 points is above the 500-point floor.
    EXPECT_EQ(s.lost(ghost), 666 * 256);
    EXPECT_EQ(s.lost(near), 666 * 256 / 2);
    EXPECT_EQ(s.lost(far), 0);
    EXPECT_EQ(600 * 256 - s.w.units[small].hp, 666 * 256 / 4);

    // A type with few hit points still takes the floor of 500 points.
    GameDataBuilder b;
    // Two thirds of 30 points would be 20, far below the floor.
    b.unit(SOLDIER).hit_points = 30 * 256;
    b.unit(SOLDIER).size = 3;
    b.weapon(31, WeaponType{.damage_type = 3, .inner_splash = 10, .medium_splash = 20, .outer_splash = 40});
    World w = WorldBuilder(b.build()).build();
    const auto weak = *w.spawn_px(1, SOLDIER, 1000, 1000);
    // Raised well above the type's 30 points so that the unit survives and the whole loss can be
    // read.
    w.units[weak].hp = 2000 * 256;
    // No unit has index 99999, so the blast must also resolve without a shooter in the world.
    w.resolve_hit_type(0, std::nullopt, 99999, 31, blast, 1000 * 256, 1000 * 256, 1);
    EXPECT_EQ(2000 * 256 - w.units[weak].hp, 500 * 256);

    // Two thirds of the map's hit points where it sets them.
    Scene m;
    // Must be set before the unit is added, because it also decides how many hit points the
    // soldier starts with: 1200, of which 800 are lost.
    m.w.rules.unit_settings = soldier_hit_points(1200);
    const auto victim = m.add(1, SOLDIER, 1000, 1000);
    m.w.resolve_hit_type(0, std::nullopt, 99999, 31, blast, 1000 * 256, 1000 * 256, 1);
    EXPECT_EQ(1200 * 256 - m.w.units[victim].hp, 800 * 256);
}

// --- effects on a target or an area ---

TEST(Effects, RowsBeforeAndAfter) {
    // The effect number goes into the weapon's explosion_type. A setup changes the scene before
    // the hit and a check reads it afterwards; the third soldier has no parameter and is reached
    // as units[2].
    struct Case {
        std::uint8_t effect;
        std::function<void(Scene&, std::size_t a, std::size_t t)> setup;
        std::function<void(Scene&, std::size_t a, std::size_t t)> check;
    };
    const auto nothing = [](Scene&, std::size_t, std::size_t) {};
    const std::vector<Case> cases = {
        {4, [](Scene& s, std::size_t, std::size_t t) { s.w.units[t].status.lockdown_timer = 200; },
         [](Scene& s, std::size_t, std::size_t t) {
             EXPECT_EQ(s.w.units[t].status.lockdown_timer, 200);  // the longer one stays
             // The cue is recorded even though the shorter new timer did not replace the old one.
             ASSERT_EQ(s.w.spell_cues.size(), 1u);
             EXPECT_EQ(s.w.spell_cues[0].unit, s.w.units[t].id);
         }},
        {6, nothing, [](Scene& s, std::size_t, std::size_t t) {
             EXPECT_TRUE(s.w.units[t].status.parasite);
             EXPECT_EQ(s.w.units[t].status.revealed_timer, 1200);
         }},
        {7, nothing, [](Scene& s, std::size_t, std::size_t t) {
             EXPECT_FALSE(s.w.units[t].alive);
             // Three units from the scene, the dead target included, plus two new ones. They
             // belong to the attacking player and start at the hit's x and 16 px to its right.
             ASSERT_EQ(s.w.units.size(), 5u);
             EXPECT_EQ(s.w.units[3].unit_type, SPAWNLING);
             EXPECT_EQ(s.w.units[3].owner, 0);
             EXPECT_EQ(s.w.units[3].x, 120 * 256);
             EXPECT_EQ(s.w.units[4].x, 136 * 256);
             EXPECT_EQ(s.w.units[4].expire_tick, 1350);
         }},
        {8, [](Scene& s, std::size_t, std::size_t t) {
             s.w.units[t].shields = 5000;
             s.w.units[t].max_energy = 51200;
             s.w.units[t].set_energy_fixed(10000);
             // Moves the third soldier from 185 px to 5 px beside the hit so that the effect
             // reaches it.
             s.w.units[2].x = 125 * 256;
             s.w.units[2].status.hallucination = true;
         },
         [](Scene& s, std::size_t a, std::size_t t) {
             EXPECT_EQ(s.w.units[t].shields, 0);
             EXPECT_EQ(s.w.units[t].energy_fixed(), 0);
             EXPECT_FALSE(s.w.units[2].alive);  // an illusion dies
             EXPECT_TRUE(s.w.units[a].alive);
         }},
        {9, nothing, [](Scene& s, std::size_t, std::size_t t) {
             EXPECT_EQ(s.w.units[t].status.irradiate_timer, 75);
         }},
        {10, [](Scene& s, std::size_t, std::size_t) { s.w.units[2].status.burrowed = true; },
         [](Scene& s, std::size_t a, std::size_t t) {
             EXPECT_EQ(s.w.units[t].status.ensnare_timer, 75);
             EXPECT_EQ(s.w.units[a].status.ensnare_timer, 0);
             EXPECT_EQ(s.w.units[2].status.ensnare_timer, 0);
         }},
        {11, nothing, [](Scene& s, std::size_t a, std::size_t t) {
             EXPECT_EQ(s.w.units[t].status.plague_timer, 75);
             EXPECT_EQ(s.w.units[a].status.plague_timer, 75);  // the caster too
             EXPECT_EQ(s.w.units[2].status.plague_timer, 0);   // 65 px away
         }},
        {12, [](Scene& s, std::size_t, std::size_t t) { s.w.units[t].status.stasis_timer = 300; },
         [](Scene& s, std::size_t a, std::size_t t) {
             EXPECT_EQ(s.w.units[t].status.stasis_timer, 300);
             // The caster's own side is caught too, and a unit without a timer gets the fresh 131,
             // while the target above keeps its longer 300.
             EXPECT_EQ(s.w.units[a].status.stasis_timer, 131);
         }},
        {13, nothing, [](Scene& s, std::size_t, std::size_t) {
             ASSERT_EQ(s.w.units.size(), 4u);
             EXPECT_EQ(s.w.units[3].unit_type, SWARM);
             EXPECT_EQ(s.w.units[3].owner, 0);
             EXPECT_EQ((std::pair{s.w.units[3].x, s.w.units[3].y}), (std::pair{120 * 256, 100 * 256}));
         }},
        {14, [](Scene& s, std::size_t a, std::size_t) { s.w.units[a].max_energy = 64000; },
         [](Scene& s, std::size_t a, std::size_t t) {
             EXPECT_FALSE(s.w.units[t].alive);
             // The gain would be 2000 points, but the maximum of 64000 is 250 points in 256ths.
             EXPECT_EQ(s.w.units[a].energy, 250);  // 2 x 1000 points, kept at the maximum
         }},
        {14,
         [](Scene& s, std::size_t a, std::size_t) {
             s.w.units[a].max_energy = 64000;
             s.w.rules.unit_settings = soldier_hit_points(50);
         },
         [](Scene& s, std::size_t a, std::size_t t) {
             EXPECT_FALSE(s.w.units[t].alive);
             EXPECT_EQ(s.w.units[a].energy, 100);  // 2 x the map's 50 points
         }},
        {16, [](Scene& s, std::size_t, std::size_t t) {
             s.w.units[t].status.lockdown_timer = 40;
             s.w.units[t].status.parasite = true;
             s.w.units[t].status.stim_timer = 30;
         },
         [](Scene& s, std::size_t, std::size_t t) {
             EXPECT_EQ(s.w.units[t].status.lockdown_timer, 0);
             EXPECT_FALSE(s.w.units[t].status.parasite);
             EXPECT_EQ(s.w.units[t].status.stim_timer, 30);  // not a removable effect
             ASSERT_EQ(s.w.spell_cues.size(), 1u);
             EXPECT_EQ(s.w.spell_cues[0], (SpellCue{s.w.units[t].id, 2}));
         }},
        {17, nothing, [](Scene& s, std::size_t, std::size_t) {
             ASSERT_EQ(s.w.units.size(), 4u);
             EXPECT_EQ(s.w.units[3].unit_type, 105);
             EXPECT_EQ(s.w.units[3].x, 120 * 256);
             EXPECT_EQ(s.w.units[3].expire_tick, 360);
         }},
        {19, nothing, [](Scene& s, std::size_t, std::size_t t) { EXPECT_EQ(s.w.units[t].owner, 0); }},
        {20, [](Scene& s, std::size_t, std::size_t t) {
             s.w.units[t].max_energy = 51200;
             s.w.units[t].set_energy_fixed(50 * 256);
         },
         [](Scene& s, std::size_t a, std::size_t t) {
             // The victim loses as many hit points as it had energy, 50, and the energy is gone.
             EXPECT_EQ(s.lost(t), 50 * 256);
             EXPECT_EQ(s.w.units[t].energy_fixed(), 0);
             EXPECT_EQ(s.w.units[t].last_attacker, s.w.units[a].id);
         }},
        {21, nothing, [](Scene& s, std::size_t a, std::size_t t) {
             EXPECT_EQ(s.w.units[t].status.blind_timer, 600);
             EXPECT_EQ(s.w.units[a].status.blind_timer, 0);
             ASSERT_EQ(s.w.spell_cues.size(), 1u);
             EXPECT_EQ(s.w.spell_cues[0], (SpellCue{s.w.units[t].id, 4}));
         }},
        {22, nothing, [](Scene& s, std::size_t a, std::size_t t) {
             EXPECT_EQ(s.w.units[t].status.maelstrom_timer, 22);
             EXPECT_EQ(s.w.units[a].status.maelstrom_timer, 22);
         }},
    };
    for (const Case& c : cases) {
        // Each effect runs twice, since the target may die before the hit arrives.
        for (const bool dead : {false, true}) {
            Scene s;
            const auto a = s.add(0, SOLDIER, 100, 100);
            const auto t = s.add(1, SOLDIER, 120, 100);
            // Index 2 in the table's checks. It stands 65 px to the right of the hit, where the
            // plague no longer reaches it.
            s.add(1, SOLDIER, 185, 100);
            c.setup(s, a, t);
            if (dead) s.w.kill_unit(t);
            // A copy of the whole world. Comparing it later covers units, cues and random state
            // together, so a target effect on a dead unit may not leave any trace.
            const World before = s.w;
            WeaponType w = s.weapon(W_HIT);
            w.explosion_type = c.effect;
            w.inner_splash = 10;
            s.w.resolve_hit_type(0, s.w.units[t].id, a, 9, w, 120 * 256, 100 * 256, 1);
            SCOPED_TRACE("effect " + std::to_string(c.effect) + (dead ? " on a dead target" : ""));
            // Effects on an area may still act around a dead target. For those the second run
            // makes no check and just has to complete.
            if (!dead) {
                c.check(s, a, t);
            } else if (c.effect == 4 || c.effect == 6 || c.effect == 7 || c.effect == 9 ||
                       c.effect == 14 || c.effect == 16 || c.effect == 19 || c.effect == 20 ||
                       c.effect == 21) {
                // Target effects need the target alive.
                EXPECT_EQ(s.w, before);
            }
        }
    }
}

TEST(Effects, StacksOnEnemiesAroundTheHit) {
    Scene s;
    const auto a = s.add(0, SOLDIER, 100, 100);
    const auto t = s.add(1, SOLDIER, 120, 100);
    const auto own = s.add(0, SOLDIER, 120, 110);
    const auto far = s.add(1, SOLDIER, 120, 165);
    const auto full = s.add(1, SOLDIER, 125, 100);
    // All nine slots are in use and the smallest value, 3, stands twice, at 3 and 5. The new stack
    // replaces the first of them. The count is not set here, yet it must read 9 after the hit, so
    // it has to follow the timers.
    s.w.units[full].status.stack_timers = {9, 8, 7, 3, 5, 3, 9, 9, 9};
    WeaponType w = s.weapon(W_HIT);
    w.explosion_type = 18;
    s.w.resolve_hit_type(0, s.w.units[t].id, a, 9, w, 120 * 256, 100 * 256, 1);
    // The stack is put on after the damage, so the first hit does not profit from it.
    EXPECT_EQ(s.lost(t), 10 * 256);
    EXPECT_EQ(s.w.units[t].status.stack_count, 1);
    EXPECT_EQ(s.w.units[t].status.stack_timers[0], 150);
    EXPECT_EQ(s.w.units[own].status.stack_count, 0);
    EXPECT_EQ(s.w.units[far].status.stack_count, 0);
    EXPECT_EQ(s.w.units[full].status.stack_timers[3], 150);  // the earliest of the smallest
    EXPECT_EQ(s.w.units[full].status.stack_timers[5], 3);
    EXPECT_EQ(s.w.units[full].status.stack_count, 9);
    // The next hit counts the stack.
    s.w.resolve_hit_type(0, s.w.units[t].id, a, 9, w, 120 * 256, 100 * 256, 1);
    // 10 points from the first hit and 10 + 1 from the second, which finds one stack in place.
    EXPECT_EQ(s.lost(t), 10 * 256 + 11 * 256);
}

TEST(Effects, DirectHitNeedsSight) {
    Scene s;
    // Without fog the place itself is visible, so the cloak alone keeps the target unseen.
    s.w.fog_enabled = false;
    const auto a = s.add(0, SOLDIER, 100, 100);
    const auto t = s.add(1, SOLDIER, 120, 100);
    s.w.units[t].status.cloaked = true;
    s.w.resolve_hit_type(0, s.w.units[t].id, a, W_HIT, s.weapon(W_HIT), 0, 0, 1);
    EXPECT_EQ(s.lost(t), 0);
    s.w.units[t].status.cloaked = false;
    // The last argument divides the damage: 10 / 2 = 5 points. The hit point of 0, 0 is far from
    // the target and plays no part, because a direct hit goes to the aimed-at unit.
    s.w.resolve_hit_type(0, s.w.units[t].id, a, W_HIT, s.weapon(W_HIT), 0, 0, 2);
    EXPECT_EQ(s.lost(t), 5 * 256);
}

// --- retaliation ---

TEST(Retaliation, VictimAndComputerNeighbours) {
    // The victim answers for both kinds of player. Idle neighbours join in only for a computer
    // player, so the human run must leave them alone.
    for (const bool computer : {false, true}) {
        Scene s;
        s.w.players[1].is_computer = computer;
        const auto a = s.add(0, SOLDIER, 100, 100);
        const auto v = s.add(1, SOLDIER, 300, 100);
        const auto near = s.add(1, SOLDIER, 556, 100);  // 256 px
        // One pixel beyond the reach of 256 px, measured from the victim at 300 and not from the
        // attacker.
        const auto far = s.add(1, SOLDIER, 557, 100);
        const auto busy = s.add(1, SOLDIER, 310, 100);
        // Close enough to help, but a unit that already has an order is not pulled away from it.
        s.w.units[busy].order = Order::Move{Point{0, 0}};
        const auto worker = s.add(1, WORKER, 320, 100);
        const auto building = s.add(1, BUILDING, 330, 100);
        // One point of damage, enough to set off the answer without endangering the victim.
        s.w.damage_hp(v, 256, s.w.units[a].id);
        SCOPED_TRACE(computer ? "computer" : "human");
        const Order answer = Order::AttackUnit{s.w.units[a].id};
        EXPECT_EQ(s.w.units[v].order, answer);
        EXPECT_EQ(s.w.units[v].retail_order, 8);
        EXPECT_EQ(s.w.units[near].order == answer, computer);
        EXPECT_NE(s.w.units[far].order, answer);
        EXPECT_NE(s.w.units[busy].order, answer);
        EXPECT_NE(s.w.units[worker].order, answer);
        EXPECT_NE(s.w.units[building].order, answer);
    }
    // Allies and unarmed victims do not answer.
    Scene s;
    const auto a = s.add(0, SOLDIER, 100, 100);
    const auto v = s.add(1, SOLDIER, 300, 100);
    // Puts both players on one team. The attack is still recorded on the victim, with attacker and
    // tick, but its order stays idle.
    s.w.players[1].team = 0;
    s.w.damage_hp(v, 256, s.w.units[a].id);
    EXPECT_TRUE(s.w.units[v].order.is<Order::Idle>());
    EXPECT_EQ(s.w.units[v].last_attacker, s.w.units[a].id);
    EXPECT_EQ(s.w.units[v].last_damage_tick, s.w.tick);
}

// --- the miss roll ---

TEST(Dodge, UphillAndCover) {
    Scene s;
    const auto a = s.add(0, SOLDIER, 100, 100);
    const auto t = s.add(1, SOLDIER, 200, 100);
    // Level ground: never a miss, yet one draw.
    for (int i = 0; i < 50; ++i) {
        // The copy is advanced once to show that a roll is used up even where it cannot change the
        // result. The random sequence so does not depend on the terrain.
        Lcg r = s.w.rng;
        r.next();
        EXPECT_FALSE(s.w.target_dodges(a, t));
        EXPECT_EQ(s.w.rng, r);
    }
    // The target stands higher: a miss on rolls below 119.
    s.w.terrain.elevation[(100 / 8) * s.w.terrain.cell_width + 200 / 8] = 1;
    int misses = 0;
    for (int i = 0; i < 200; ++i) {
        Lcg r = s.w.rng;
        // Foretells the result from a copy of the generator, so each of the 200 shots is checked
        // exactly and not by a rough rate.
        const bool want = r.roll() < 119;
        const bool got = s.w.target_dodges(a, t);
        EXPECT_EQ(got, want);
        misses += got ? 1 : 0;
    }
    // Makes sure that both results occurred; otherwise the loop could agree with the forecast
    // while seeing one branch alone.
    EXPECT_GT(misses, 0);
    EXPECT_LT(misses, 200);
    // A flying shooter never misses uphill.
    const auto f = s.add(0, FLYER, 100, 100);
    for (int i = 0; i < 50; ++i) EXPECT_FALSE(s.w.target_dodges(f, t));
    // Cover: every shot at a ground unit under it misses, also from the air.
    s.add(2, SWARM, 210, 110);
    for (int i = 0; i < 50; ++i) {
        Lcg r = s.w.rng;
        // The target is still on the higher cell and the flyer ignores that, so these misses come
        // from cover. The limit is 255, and a roll that is not below it would still hit.
        EXPECT_EQ(s.w.target_dodges(f, t), r.roll() < 255);
    }
}

// The cover test looks through a kept list of swarms: one made after earlier hits counts, one
// that dies no longer does, and a world assigned from another answers for its own units.
TEST(Dodge, KeptSwarmsFollowSwarmsThatComeAndGo) {
    Scene s;
    const auto a = s.add(0, SOLDIER, 100, 100);
    const auto t = s.add(1, SOLDIER, 200, 100);
    // On level ground only cover makes a shot miss, and then nearly every one.
    const auto covered = [&](World& w) {
        int misses = 0;
        for (int i = 0; i < 20; ++i) misses += w.target_dodges(a, t) ? 1 : 0;
        return misses > 0;
    };
    // Asked before there is a swarm on purpose: the list is then already in use, and the swarm
    // added next has to find its way into it.
    EXPECT_FALSE(covered(s.w));
    const auto swarm = s.add(2, SWARM, 210, 110);
    EXPECT_TRUE(covered(s.w));
    // The copy must find the swarm through its own units, for the two worlds go separate ways from
    // here.
    World copy = s.w;
    EXPECT_TRUE(covered(copy));
    // Clears the flag directly instead of calling kill_unit, so the cover test has to notice a
    // dead swarm by itself.
    s.w.units[swarm].alive = false;
    EXPECT_FALSE(covered(s.w));
    EXPECT_TRUE(covered(copy));
    // Assigning over a world that has already answered with a living swarm: what it had kept must
    // not survive the assignment.
    copy = s.w;
    EXPECT_FALSE(covered(copy));
    s.add(2, SWARM, 190, 90);
    EXPECT_TRUE(covered(s.w));
    // The new swarm exists in the other world alone, so the copy stays without cover.
    EXPECT_FALSE(covered(copy));
}

}  // namespace
}  // namespace vornakel::sim

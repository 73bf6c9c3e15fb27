/*
 * Checks how soldiers inside a bunker pick targets and shoot, through the world phase
 * step_bunker_fire. Each test builds a scene with one loaded bunker, places enemies and runs the
 * phase tick by tick. The passenger carries the state between ticks: target holds the enemy being
 * shot at, special_timer counts down to the next search, and cooldown shows that a shot was made.
 * A search picks a target and restarts the delay, later ticks recheck and fire at the kept target,
 * and a dropped one is replaced when the delay runs out.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/world_builder.hpp"
#include "sim/world.hpp"

namespace vornakel::sim {
namespace {

using fixtures::GameDataBuilder;
using fixtures::WorldBuilder;

constexpr std::uint16_t TROOPER = 0;  // half-size 8 px, weapon 0
constexpr std::uint16_t WORKER = 7;
constexpr std::uint16_t BUNKER = 125;

void set_box(UnitType& t, std::uint16_t h) {
    t.extent_left = t.extent_right = t.extent_up = t.extent_down = h;
}

SharedGameData bunker_data() {
    static const SharedGameData data = [] {
        GameDataBuilder b;
        set_box(b.unit(TROOPER), 8);
        b.unit(TROOPER).ground_weapon = 0;
        b.unit(TROOPER).air_weapon = 0;
        // Hit points are kept in 1/256 of a point: 40 points are 10240, and a hit of damage 1
        // takes 256 of them.
        b.unit(TROOPER).hit_points = 40 * 256;
        b.unit(TROOPER).size = 3;  // hits land in full
        set_box(b.unit(WORKER), 8);
        b.unit(WORKER).flags = unit_flags::WORKER;
        // The worker carries the trooper's ground weapon, so when it stays silent the cause is not
        // a lack of arms.
        b.unit(WORKER).ground_weapon = 0;
        b.unit(WORKER).hit_points = 40 * 256;
        b.unit(WORKER).size = 3;
        set_box(b.unit(BUNKER), 16);
        b.unit(BUNKER).flags = unit_flags::BUILDING;
        b.unit(BUNKER).hit_points = 350 * 256;
        b.weapon(0, WeaponType{.target_flags = 0x3, .min_range = 20, .max_range = 128,
                               .damage_type = 3, .behaviour = 4, .explosion_type = 1, .damage_amount = 1,
                               .cooldown = 15});
        return b.build();
    }();
    return data;
}

// A bunker of player 0 at (1000, 1000) px with one passenger; player 1 is the enemy, player 2
// player 0's ally. The passenger's box seen from the bunker ends at 1008 px, so an enemy at
// x px lies x - 1016 px away.
struct Scene {
    // Both indices point into w.units and are not ids. Targets and passenger lists hold ids, so
    // the tests translate with units[i].id.
    World w;
    std::size_t bunker = 0;
    std::size_t passenger = 0;
};

Scene bunker_scene(std::uint16_t passenger_type = TROOPER) {
    Scene s{WorldBuilder(bunker_data()).players({Race::Veveda, Race::Vare, Race::Vedadod}).build()};
    World& w = s.w;
    w.players[0].team = 1;
    w.players[1].team = 2;
    w.players[2].team = 1;
    s.bunker = *w.spawn(0, BUNKER, 1000, 1000);
    s.passenger = *w.spawn(0, passenger_type, 1000, 1000);
    w.units[s.bunker].passengers.push_back(w.units[s.passenger].id);
    w.units[s.passenger].carried_by = w.units[s.bunker].id;
    w.units[s.passenger].in_bunker = true;
    return s;
}

std::size_t enemy_at(World& w, std::int32_t x, std::uint8_t owner = 1) {
    return *w.spawn(owner, TROOPER, x, 1000);
}

// One tick of the phase; whether the passenger fired in it.
bool tick(Scene& s) {
    // With the cooldown cleared first, a nonzero value afterwards can only come from a shot in
    // this step. It also means that the weapon's 15 ticks never space out the passenger's shots
    // here.
    s.w.units[s.passenger].cooldown = 0;
    s.w.step_bunker_fire();
    return s.w.units[s.passenger].cooldown > 0;
}

TEST(BunkerFire, TakesCandidatesInsideTheRangeWithBonusAndBunkerReach) {
    struct Case {
        std::string name;
        std::int32_t gap;
        bool upgraded;  // +32 px for this unit type
        bool taken;
    };
    // Both ends are inclusive. The largest gap is 128 + 32 + 64 = 224 px with the upgrade and 128
    // + 64 = 192 px without; the minimum of 20 stays.
    const std::vector<Case> cases = {
        {"closer than the minimum", 19, true, false},
        {"at the minimum", 20, true, true},
        {"at maximum + bonus + 64", 224, true, true},
        {"one pixel farther", 225, true, false},
        {"without the bonus", 193, false, false},
        {"without the bonus, at the edge", 192, false, true},
    };
    for (const auto& c : cases) {
        Scene s = bunker_scene();
        s.w.players[0].upgrade_levels[16] = c.upgraded ? 1 : 0;
        // Enemy and passenger each reach 8 px from their centres. A gap of 20 puts the enemy at
        // 1036 and its left edge at 1028, and 1028 - 1008 = 20.
        const auto e = enemy_at(s.w, 1016 + c.gap);
        // The distance is checked on its own first, so a wrong coordinate does not pass for a
        // range error.
        ASSERT_EQ(s.w.bunker_distance_px(s.passenger, e, s.w.units[s.bunker].x, s.w.units[s.bunker].y), c.gap);
        const bool fired = tick(s);
        EXPECT_EQ(fired, c.taken) << c.name;
        EXPECT_EQ(s.w.units[s.passenger].target.has_value(), c.taken) << c.name;
        EXPECT_EQ(s.w.units[s.passenger].special_timer, 15) << c.name;
    }
}

TEST(BunkerFire, OnlyCompletedBunkersAndAblePassengersAct) {
    struct Case {
        std::string name;
        std::uint16_t passenger_type;
        void (*setup)(Scene&);
        bool counts_down;
    };
    const std::vector<Case> cases = {
        {"unfinished bunker", TROOPER, [](Scene& s) { s.w.units[s.bunker].completed = false; }, false},
        {"dead bunker", TROOPER, [](Scene& s) { s.w.units[s.bunker].alive = false; }, false},
        {"empty bunker", TROOPER, [](Scene& s) { s.w.units[s.bunker].passengers.clear(); }, false},
        {"worker", WORKER, [](Scene&) {}, false},
        {"locked down", TROOPER, [](Scene& s) { s.w.units[s.passenger].status.lockdown_timer = 1; }, false},
        {"in stasis", TROOPER, [](Scene& s) { s.w.units[s.passenger].status.stasis_timer = 1; }, false},
        {"maelstromed", TROOPER, [](Scene& s) { s.w.units[s.passenger].status.maelstrom_timer = 1; }, false},
        {"no hit points", TROOPER, [](Scene& s) { s.w.units[s.passenger].hp = 0; }, false},
        {"able trooper", TROOPER, [](Scene&) {}, true},
    };
    for (const auto& c : cases) {
        Scene s = bunker_scene(c.passenger_type);
        const auto e = enemy_at(s.w, 1100);
        c.setup(s);
        // With 5 ticks left nobody may fire, not even the able trooper. The timer tells the cases
        // apart: it drops to 4 for a passenger that acts and stays at 5 for one that is passed
        // over.
        s.w.units[s.passenger].special_timer = 5;
        const bool fired = tick(s);
        EXPECT_FALSE(fired) << c.name << ": the delay still runs";
        EXPECT_FALSE(s.w.units[s.passenger].target) << c.name;
        EXPECT_EQ(s.w.units[s.passenger].special_timer, c.counts_down ? 4 : 5) << c.name;
        EXPECT_EQ(s.w.units[e].hp, 40 * 256) << c.name;
    }
}

TEST(BunkerFire, AWebbedPassengerHoldsFire) {
    for (const std::int32_t web : {0, 1}) {
        Scene s = bunker_scene();
        const auto e = enemy_at(s.w, 1100);
        s.w.units[s.passenger].status.web_timer = web;
        EXPECT_EQ(tick(s), web == 0) << web;
        EXPECT_EQ(s.w.units[e].hp < 40 * 256, web == 0) << web;
        // The shot of the unwebbed round left a cooldown behind. It is cleared so that the direct
        // call below depends on the web alone.
        s.w.units[s.passenger].cooldown = 0;
        EXPECT_EQ(s.w.bunker_fire_at(s.passenger, s.w.units[e].id, s.w.units[s.bunker].x,
                                     s.w.units[s.bunker].y),
                  web == 0)
            << web;
    }
}

TEST(BunkerFire, FacesTheTargetInSubPixels) {
    // From (1000 + 255/256, 1000 + 255/256) px to (1040, 960) px: 9985 right and 10495 up in
    // 1/256 px, direction 31; whole pixels would make it 40 and 40, direction 32.
    Scene s = bunker_scene();
    const auto e = *s.w.spawn(1, TROOPER, 1040, 960);
    const std::int32_t bx = 1000 * 256 + 255;
    const std::int32_t by = 1000 * 256 + 255;
    ASSERT_TRUE(s.w.bunker_fire_at(s.passenger, s.w.units[e].id, bx, by));
    // The target is a little farther up than right, so the direction falls just short of the
    // diagonal, 32.
    EXPECT_EQ(s.w.units[s.passenger].facing, 31);
}

TEST(BunkerFire, SearchesAtMostEveryFifteenTicks) {
    Scene s = bunker_scene();
    const auto e = enemy_at(s.w, 2000);  // out of range
    EXPECT_FALSE(tick(s));
    EXPECT_EQ(s.w.units[s.passenger].special_timer, 15);
    // The enemy steps into range right after the failed search, yet it goes unnoticed until the
    // delay is over.
    s.w.units[e].x = 1100 * 256;
    for (int k = 2; k <= 15; ++k) {
        EXPECT_FALSE(tick(s)) << k;
        // Tick 2 leaves 14 and tick 15 leaves 1, so the next search falls on tick 16.
        EXPECT_EQ(s.w.units[s.passenger].special_timer, 16 - k) << k;
    }
    EXPECT_EQ(s.w.units[s.passenger].special_timer, 1);
    EXPECT_TRUE(tick(s));  // the 16th tick: the delay runs out and the search finds it
    EXPECT_EQ(s.w.units[s.passenger].target, s.w.units[e].id);
    EXPECT_EQ(s.w.units[s.passenger].special_timer, 15);

    // A kept target is fired at on every tick, without a search.
    EXPECT_TRUE(tick(s));
    EXPECT_TRUE(tick(s));
    // Firing does not restart the delay, which keeps counting: two shots bring it from 15 to 13.
    EXPECT_EQ(s.w.units[s.passenger].special_timer, 13);
}

TEST(BunkerFire, TiesGoToTheLowerIndex) {
    // Two rounds swap the sides, so that a preference for left or right cannot pass for the index
    // rule. The unit spawned first has the lower index and must win in both.
    for (const bool lower_left : {true, false}) {
        Scene s = bunker_scene();
        // 1100 px is 84 px right; 900 px is 84 px left (its box ends at 908, the passenger's
        // starts at 992).
        const auto first = enemy_at(s.w, lower_left ? 900 : 1100);
        const auto second = enemy_at(s.w, lower_left ? 1100 : 900);
        ASSERT_EQ(s.w.bunker_distance_px(s.passenger, first, 1000 * 256, 1000 * 256),
                  s.w.bunker_distance_px(s.passenger, second, 1000 * 256, 1000 * 256));
        enemy_at(s.w, 1500);  // farther, never picked
        tick(s);
        EXPECT_EQ(s.w.units[s.passenger].target, s.w.units[first].id) << lower_left;
    }
}

TEST(BunkerFire, SkipsCandidatesItMayNotShoot) {
    struct Case {
        std::string name;
        void (*setup)(World&, std::size_t);
    };
    // Each row changes one thing about a fight that would otherwise start at a gap of 84 px: the
    // enemy unit, its player, or the passenger's own player.
    const std::vector<Case> cases = {
        {"own unit", [](World& w, std::size_t e) { w.units[e].owner = 0; }},
        {"ally", [](World& w, std::size_t e) { w.units[e].owner = 2; }},
        {"rescuable owner", [](World& w, std::size_t) { w.players[1].rescuable = true; }},
        {"neutral owner", [](World& w, std::size_t) { w.players[1].neutral = true; }},
        {"passenger's owner neutral", [](World& w, std::size_t) { w.players[0].neutral = true; }},
        {"invulnerable", [](World& w, std::size_t e) { w.units[e].invincible = true; }},
        {"in stasis", [](World& w, std::size_t e) { w.units[e].status.stasis_timer = 1; }},
        {"dead", [](World& w, std::size_t e) { w.units[e].alive = false; }},
    };
    for (const auto& c : cases) {
        Scene s = bunker_scene();
        const auto e = enemy_at(s.w, 1100);
        c.setup(s.w, e);
        EXPECT_FALSE(tick(s)) << c.name;
        EXPECT_FALSE(s.w.units[s.passenger].target) << c.name;
    }
}

TEST(BunkerFire, DropsATargetThatStopsQualifyingAndSearchesWhenTheDelayEnds) {
    struct Case {
        std::string name;
        void (*change)(World&, std::size_t);
        bool picked_again;  // the search asks neither sight nor hit points
    };
    const std::vector<Case> cases = {
        {"goes into stasis", [](World& w, std::size_t t) { w.units[t].status.stasis_timer = 8; }, false},
        {"dies", [](World& w, std::size_t t) { w.kill_unit(t); }, false},
        {"becomes invulnerable", [](World& w, std::size_t t) { w.units[t].invincible = true; }, false},
        {"becomes an ally", [](World& w, std::size_t t) { w.units[t].owner = 2; }, false},
        {"loses its hit points", [](World& w, std::size_t t) { w.units[t].hp = 0; }, true},
        {"cannot be seen", [](World& w, std::size_t t) { w.units[t].status.cloaked = true; }, true},
    };
    for (const auto& c : cases) {
        Scene s = bunker_scene();
        const auto t = enemy_at(s.w, 1100);
        // This enemy has a gap of 184 px, still within 192 but farther than the first at 84. It
        // loses the first search and is the next choice once the first no longer qualifies.
        const auto other = enemy_at(s.w, 1200);
        ASSERT_TRUE(tick(s)) << c.name;
        ASSERT_EQ(s.w.units[s.passenger].target, s.w.units[t].id) << c.name;
        c.change(s.w, t);
        // Tick 2 drops the target without a new search, because the delay set in tick 1 still has
        // 14 ticks to go.
        EXPECT_FALSE(tick(s)) << c.name;
        EXPECT_FALSE(s.w.units[s.passenger].target) << c.name;
        for (int k = 3; k <= 15; ++k) ASSERT_FALSE(tick(s)) << c.name << " " << k;
        const std::int32_t hp_before = s.w.units[t].hp;
        EXPECT_TRUE(tick(s)) << c.name;
        if (c.picked_again) {
            // A shot at a unit without hit points kills it, and death leaves the hit points at 0.
            if (s.w.units[t].status.cloaked) {
                // Fired at, but a direct hit lands only where the shooter's side sees.
                EXPECT_EQ(s.w.units[t].hp, hp_before) << c.name << ": shot at again";
            } else if (hp_before > 256) {
                EXPECT_EQ(s.w.units[t].hp, hp_before - 256) << c.name << ": shot at again";
            } else {
                EXPECT_FALSE(s.w.units[t].alive) << c.name << ": shot at again";
            }
        } else {
            EXPECT_EQ(s.w.units[s.passenger].target, s.w.units[other].id) << c.name;
        }
    }
}

TEST(BunkerFire, FiresOnceAtATargetItsOwnerCannotSee) {
    Scene s = bunker_scene();
    const auto t = enemy_at(s.w, 1100);
    s.w.units[t].status.cloaked = true;
    // The premise of the test: player 0 cannot see the enemy, so the shot below shows that the
    // search does not ask for sight.
    ASSERT_FALSE(s.w.can_see_unit(0, t));
    EXPECT_TRUE(tick(s));
    EXPECT_EQ(s.w.units[s.passenger].target, s.w.units[t].id);
    EXPECT_EQ(s.w.units[s.passenger].cooldown, 15);
    EXPECT_EQ(s.w.units[t].hp, 40 * 256);  // a direct hit lands only where the shooter's side sees
    // A kept target is checked for sight, so the second tick lets it go. The delay is still
    // running, so no search brings it back at once.
    EXPECT_FALSE(tick(s));
    EXPECT_FALSE(s.w.units[s.passenger].target);
}

TEST(BunkerFire, EveryPassengerActsInLoadingOrder) {
    Scene s = bunker_scene();
    World& w = s.w;
    const auto second = *w.spawn(0, TROOPER, 1000, 1000);
    // The second soldier gets no carried_by and no in_bunker, yet it fires: its place in the
    // bunker's list is enough for this phase.
    w.units[s.bunker].passengers.push_back(w.units[second].id);
    w.units[s.bunker].passengers.push_back(9999);  // unknown ids are skipped
    const auto e = enemy_at(w, 1100);
    w.step_bunker_fire();
    EXPECT_EQ(w.units[s.passenger].target, w.units[e].id);
    EXPECT_EQ(w.units[second].target, w.units[e].id);
    // Both hits land in the same tick: 10240 - 512 = 9728.
    EXPECT_EQ(w.units[e].hp, 40 * 256 - 2 * 256);
}

}  // namespace
}  // namespace vornakel::sim

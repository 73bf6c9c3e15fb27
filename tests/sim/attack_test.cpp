// Attack orders and firing: the decision to shoot, firing by weapon behaviour, attack speed,
// launching projectiles and a duel through the whole step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/world_builder.hpp"
#include "sim/world.hpp"

namespace vornakel::sim {
namespace {

using fixtures::GameDataBuilder;
using fixtures::WorldBuilder;

constexpr std::uint16_t SOLDIER = 0;  // box 8 px each way, weapon W_SHOT
constexpr std::uint16_t TANK = 5;     // fights through its turret, subunit 6
constexpr std::uint16_t REAVER = 83;
constexpr std::uint8_t W_SHOT = 0;     // behaviour 1, 6 damage, range 64, cooldown 15
constexpr std::uint8_t W_DOUBLE = 1;   // behaviour 0, damage factor 2
constexpr std::uint8_t W_INSTANT = 2;  // behaviour 4, damage factor 2
constexpr std::uint8_t W_SUICIDE = 3;  // behaviour 6
constexpr std::uint8_t W_DODGE = 4;    // behaviour 2
constexpr std::uint8_t W_SCATTER = 5;  // behaviour 8
constexpr std::uint8_t W_LINE = 6;     // behaviour 9, range 100
constexpr std::uint8_t W_TURRET = 7;   // attack angle 16
constexpr std::uint8_t W_SCARAB = 82;
constexpr std::int32_t HP = 40 * 256;

// The extents reach from the centre to each side, so two units with h = 8 are 16 px closer edge to
// edge than centre to centre. The ranges below rely on this: centres 100 px apart make 84 px.
void set_box(UnitType& t, std::int16_t h) {
    t.extent_left = t.extent_up = t.extent_right = t.extent_down = static_cast<std::uint16_t>(h);
}

// Built once and shared by the tests. Hit points and speeds are in 1/256: top speed 512 walks 2 px
// a tick, and the shots' 1024 flies 4 px. Armour 1 takes the 6 damage of a shot down to 5, the
// number behind the hit point checks below.
SharedGameData attack_data() {
    static const SharedGameData data = [] {
        GameDataBuilder b;
        for (std::uint16_t t : {SOLDIER, TANK, REAVER}) {
            set_box(b.unit(t), 8);
            b.unit(t).hit_points = HP;
            b.unit(t).size = 3;
            b.unit(t).armor = 1;
            b.unit(t).flingy = 3;
            b.unit(t).ground_weapon = W_SHOT;
            b.unit(t).air_weapon = W_SHOT;
        }
        // There is no weapon 130 here. The tank's attack goes to subunit 6 and its W_TURRET, while
        // the reaver, which has no subunit, takes the special attack path and launches W_SCARAB.
        b.unit(TANK).ground_weapon = 130;
        b.unit(TANK).subunit = 6;
        b.unit(6).ground_weapon = W_TURRET;
        b.unit(REAVER).ground_weapon = 130;  // no weapon: launches from its hangar
        b.flingy(3, FlingyType{.top_speed = 512});
        b.flingy(4, FlingyType{.top_speed = 1024});
        const WeaponType shot{.graphics = 4, .target_flags = 0x3, .max_range = 64, .damage_type = 3,
                              .behaviour = 1, .remove_after = 40, .explosion_type = 1,
                              .damage_amount = 6, .cooldown = 15, .forward_offset = 10};
        b.weapon(W_SHOT, shot);
        // One variable is reused, so a changed field carries over to the weapons registered after
        // it until w = shot resets it. W_INSTANT gets its damage factor of 2 this way, and moving
        // these lines changes the weapons.
        WeaponType w = shot;
        w.behaviour = 0;
        w.damage_factor = 2;
        b.weapon(W_DOUBLE, w);
        w.behaviour = 4;
        b.weapon(W_INSTANT, w);
        w = shot;
        w.behaviour = 6;
        b.weapon(W_SUICIDE, w);
        w.behaviour = 2;
        b.weapon(W_DODGE, w);
        w.behaviour = 8;
        b.weapon(W_SCATTER, w);
        w.behaviour = 9;
        w.max_range = 100;
        b.weapon(W_LINE, w);
        w = shot;
        w.attack_angle = 16;
        b.weapon(W_TURRET, w);
        w = shot;
        w.behaviour = 1;
        b.weapon(W_SCARAB, w);
        return b.build();
    }();
    return data;
}

struct Scene {
    World w = WorldBuilder(attack_data()).players({Race::Veveda, Race::Vare}).build();
    std::size_t add(std::uint8_t owner, std::uint16_t type, std::int32_t x, std::int32_t y) {
        auto i = w.spawn_px(owner, type, x, y);
        EXPECT_TRUE(i);
        return *i;
    }
    const WeaponType& weapon(std::uint8_t id) const { return w.game_data->weapons[id]; }
    // Calls the firing step directly, without the checks for range, turret and cooldown that
    // attack_target_no_move makes. A unit that is still reloading therefore fires again.
    void fire(std::size_t a, std::size_t t, std::uint8_t id) { w.fire(a, t, id, weapon(id)); }
};

TEST(Fire, ByBehaviour) {
    {
        Scene s;
        const auto a = s.add(0, SOLDIER, 100, 100);
        const auto t = s.add(1, SOLDIER, 150, 100);
        s.fire(a, t, W_DOUBLE);  // two projectiles in the same tick
        // The damage factor of 2 becomes two separate projectiles with consecutive serials. The
        // target loses nothing yet, since the damage comes when they land.
        ASSERT_EQ(s.w.projectiles.size(), 2u);
        EXPECT_EQ(s.w.projectiles[0].serial + 1, s.w.projectiles[1].serial);
        EXPECT_EQ(s.w.units[a].cooldown, 15);
        EXPECT_EQ(s.w.units[t].hp, HP);
    }
    {
        Scene s;
        const auto a = s.add(0, SOLDIER, 100, 100);
        const auto t = s.add(1, SOLDIER, 150, 100);
        s.fire(a, t, W_INSTANT);  // two instant hits of 6 - 1 armour
        EXPECT_TRUE(s.w.projectiles.empty());
        // Armour is taken off each hit, not off the sum: 2 * (6 - 1) = 10 points, where one hit of
        // 12 would have dealt 11.
        EXPECT_EQ(s.w.units[t].hp, HP - 2 * 5 * 256);
    }
    {
        Scene s;
        const auto a = s.add(0, SOLDIER, 100, 100);
        const auto t = s.add(1, SOLDIER, 150, 100);
        s.w.units[a].status.hallucination = true;
        // An illusion's shot must not draw from the generator, even with W_DODGE, which otherwise
        // draws on each shot. An extra draw would shift later random results in the world.
        const Lcg rng = s.w.rng;
        for (std::uint8_t id : {W_SHOT, W_INSTANT, W_DODGE, W_SUICIDE}) {
            // Cleared before each shot, so the 15 checked afterwards was set by this weapon and
            // not left over from the one before.
            s.w.units[a].cooldown = 0;
            s.fire(a, t, id);
            EXPECT_EQ(s.w.units[a].cooldown, 15) << int{id};
        }
        EXPECT_TRUE(s.w.projectiles.empty());
        EXPECT_TRUE(s.w.pending_hits.empty());
        EXPECT_EQ(s.w.units[t].hp, HP);
        EXPECT_TRUE(s.w.units[a].alive);
        EXPECT_EQ(s.w.rng, rng);
    }
    {
        Scene s;
        const auto a = s.add(0, SOLDIER, 100, 100);
        const auto t = s.add(1, SOLDIER, 150, 100);
        s.fire(a, t, W_SUICIDE);
        // The attacker dies inside the call and gets no cooldown. The target is still unhurt at
        // that point, and no projectile carries the damage.
        EXPECT_FALSE(s.w.units[a].alive);
        EXPECT_EQ(s.w.units[a].cooldown, 0);
        EXPECT_TRUE(s.w.projectiles.empty());
        EXPECT_EQ(s.w.units[t].hp, HP);
    }
}

// A copy of the generator, moved on by one step, must equal the world's after the shot. The draw
// is made even when it cannot matter, so the random sequence does not depend on the terrain.
TEST(Fire, InstantDodgeDrawsOncePerAttempt) {
    Scene s;
    const auto a = s.add(0, SOLDIER, 100, 100);
    const auto t = s.add(1, SOLDIER, 150, 100);
    // Level ground: the chance is 0, yet every shot draws.
    for (int i = 0; i < 5; ++i) {
        Lcg r = s.w.rng;
        r.next();
        s.fire(a, t, W_DODGE);
        EXPECT_EQ(s.w.rng, r);
    }
    EXPECT_EQ(s.w.units[t].hp, HP - 5 * 5 * 256);
    // Uphill: a missed shot lands nothing but still reloads.
    s.w.terrain.elevation[(100 / 8) * s.w.terrain.cell_width + 150 / 8] = 2;
    // Only the target's cell was raised: the grid has 8 px cells, so (150, 100) is column 18, row
    // 12. The attacker now shoots uphill and can miss.
    int misses = 0;
    for (int i = 0; i < 40; ++i) {
        Lcg r = s.w.rng;
        // The copy makes the same draw that fire is about to make, so the test knows beforehand
        // whether this shot misses.
        const bool miss = r.roll() < 119;
        const std::int32_t before = s.w.units[t].hp;
        s.w.units[a].cooldown = 0;
        s.fire(a, t, W_DODGE);
        // After the first five hits the target has 15 points left, so the third hit here kills it
        // and ends the loop. The final check then needs at least one miss before that hit.
        if (!s.w.units[t].alive) break;
        EXPECT_EQ(s.w.units[t].hp, miss ? before : before - 5 * 256);
        EXPECT_EQ(s.w.units[a].cooldown, 15);
        misses += miss ? 1 : 0;
    }
    EXPECT_GT(misses, 0);
}

// The result is held between 5 and 250. Ensnare adds 30 / 4 = 7, rounded down, for 37. Each stack
// adds an eighth but at least 3: two on 16 add 2 * 3, giving 22, and one on 80 adds 10, giving 90.
TEST(Fire, ModifiedCooldown) {
    struct Case {
        std::string name;
        std::uint8_t base;
        // A plain function pointer, so the setup lambdas cannot capture anything; they work
        // through the world and the unit index they are given.
        void (*setup)(World&, std::size_t);
        std::uint32_t want;
    };
    const Case cases[] = {
        {"1 becomes 5", 1, [](World&, std::size_t) {}, 5},
        {"6 stays", 6, [](World&, std::size_t) {}, 6},
        {"255 becomes 250", 255, [](World&, std::size_t) {}, 250},
        {"stim halves", 30, [](World& w, std::size_t u) { w.units[u].status.stim_timer = 1; }, 15},
        {"ensnare adds a quarter", 30, [](World& w, std::size_t u) { w.units[u].status.ensnare_timer = 1; }, 37},
        {"stim and ensnare cancel", 30,
         [](World& w, std::size_t u) {
             w.units[u].status.stim_timer = 1;
             w.units[u].status.ensnare_timer = 1;
         },
         30},
        {"two stacks add at least 3 each", 16,
         [](World& w, std::size_t u) { w.units[u].status.stack_count = 2; }, 22},
        {"stacks add an eighth of more", 80,
         [](World& w, std::size_t u) { w.units[u].status.stack_count = 1; }, 90},
        {"type 37 with upgrade 28", 30,
         [](World& w, std::size_t u) {
             w.units[u].unit_type = 37;
             w.players[0].upgrade_levels[28] = 1;
         },
         15},
        {"type 37 without the upgrade", 30, [](World& w, std::size_t u) { w.units[u].unit_type = 37; }, 30},
        {"halved below 6 becomes 5", 10, [](World& w, std::size_t u) { w.units[u].status.stim_timer = 1; }, 5},
    };
    for (const Case& c : cases) {
        Scene s;
        const auto u = s.add(0, SOLDIER, 100, 100);
        c.setup(s.w, u);
        EXPECT_EQ(s.w.modified_cooldown(u, c.base), c.want) << c.name;
    }
}

// The return value says whether the unit is engaged, not whether it fired. A reloading unit or one
// whose turret is still off gets true without a shot; one that is out of range, webbed or without
// a valid target gets false. The target is stored even when it is out of range.
TEST(AttackDecision, RangeWebTurretCooldown) {
    Scene s;
    const auto a = s.add(0, SOLDIER, 100, 100);
    const auto t = s.add(1, SOLDIER, 200, 100);  // 84 px apart, range 64
    const std::uint32_t tid = s.w.units[t].id;
    EXPECT_FALSE(s.w.attack_target_no_move(a, tid));
    EXPECT_EQ(s.w.units[a].target, tid);
    EXPECT_FALSE(s.w.attack_target_no_move(a, 9999));

    s.w.units[t].x = 170 * 256;  // 54 px
    s.w.units[a].status.web_timer = 3;
    EXPECT_FALSE(s.w.attack_target_no_move(a, tid));
    s.w.units[a].status.web_timer = 0;
    s.w.units[a].cooldown = 2;
    EXPECT_TRUE(s.w.attack_target_no_move(a, tid));  // reloading
    EXPECT_TRUE(s.w.projectiles.empty());
    s.w.units[a].cooldown = 0;
    EXPECT_TRUE(s.w.attack_target_no_move(a, tid));
    ASSERT_EQ(s.w.projectiles.size(), 1u);
    EXPECT_EQ(s.w.units[a].cooldown, 15);

    // A turret more than the attack angle off does not fire, but the unit is engaged.
    const auto tank = s.add(0, TANK, 100, 150);
    const auto u = s.add(1, SOLDIER, 150, 150);  // straight right: direction 64
    // Directions have 256 steps to a turn. At 47 the turret is 17 off, one more than the attack
    // angle of 16; at 80 it is exactly 16 off and fires, so the limit is inclusive.
    s.w.units[tank].turret_facing = 64 - 17;
    EXPECT_TRUE(s.w.attack_target_no_move(tank, s.w.units[u].id));
    EXPECT_EQ(s.w.units[tank].cooldown, 0);
    EXPECT_EQ(s.w.projectiles.size(), 1u);
    s.w.units[tank].turret_facing = 64 + 16;
    EXPECT_TRUE(s.w.attack_target_no_move(tank, s.w.units[u].id));
    EXPECT_EQ(s.w.units[tank].cooldown, 15);
    EXPECT_EQ(s.w.projectiles.size(), 2u);

    // Minimum range.
    GameDataBuilder b;
    set_box(b.unit(SOLDIER), 8);
    b.unit(SOLDIER).ground_weapon = 0;
    b.weapon(0, WeaponType{.target_flags = 0x3, .min_range = 30, .max_range = 100, .behaviour = 4});
    World w = WorldBuilder(b.build()).build();
    const auto p = *w.spawn_px(0, SOLDIER, 100, 100);
    const auto q = *w.spawn_px(1, SOLDIER, 145, 100);  // 29 px
    EXPECT_FALSE(w.attack_target_no_move(p, w.units[q].id));
    // One more pixel makes the gap between the boxes 46 - 16 = 30, exactly the minimum range,
    // which is allowed.
    w.units[q].x = 146 * 256;
    EXPECT_TRUE(w.attack_target_no_move(p, w.units[q].id));
}

TEST(AttackDecision, TheTurretAimsInSubPixels) {
    // The target sits 255/256 px right of and above the tank: 32 in 1/256 px, but whole pixels
    // would put it straight up (0), outside the attack angle of the turret that already faces 32.
    Scene s;
    const auto tank = s.add(0, TANK, 100, 100);
    const auto t = s.add(1, SOLDIER, 100, 100);
    // Y grows downward, so the target moves right and up. Cut to whole pixels it would be at (100,
    // 99), one pixel straight above the tank, which is why the aim has to use the full
    // coordinates.
    s.w.units[t].x += 255;
    s.w.units[t].y -= 255;
    s.w.units[tank].turret_facing = 32;
    EXPECT_TRUE(s.w.attack_target_no_move(tank, s.w.units[t].id));
    EXPECT_EQ(s.w.units[tank].cooldown, 15);
    EXPECT_EQ(s.w.projectiles.size(), 1u);
}

// A unit that cannot fire walks after its target at 2 px a tick, so the x values 102 and 104 each
// stand for one step.
TEST(AttackOrder, ChaseStopAndEnd) {
    Scene s;
    const auto a = s.add(0, SOLDIER, 100, 100);
    const auto t = s.add(1, SOLDIER, 200, 100);
    const std::uint32_t tid = s.w.units[t].id;
    s.w.units[a].order = Order::AttackUnit{tid};
    s.w.units[a].status.web_timer = 5;  // webbed: walks after its target
    // At this point the target is out of range as well. The web stops the attack but not the
    // walking.
    s.w.attack_target(a, tid);
    EXPECT_EQ(s.w.units[a].x, 102 * 256);
    s.w.units[a].status.web_timer = 0;

    // Between handler ticks: walk while out of range, stand once in range.
    s.w.advance_attack(a);
    EXPECT_EQ(s.w.units[a].x, 104 * 256);
    s.w.units[t].x = 170 * 256;
    // A stale waypoint is planted to show that standing in range also drops the path. The gap is
    // now 170 - 104 - 16 = 50 px, inside the range of 64.
    s.w.units[a].waypoints.push_back(Point{0, 0});
    s.w.advance_attack(a);
    EXPECT_EQ(s.w.units[a].x, 104 * 256);
    EXPECT_TRUE(s.w.units[a].waypoints.empty());

    s.w.attack_target(a, tid);
    EXPECT_EQ(s.w.projectiles.size(), 1u);
    s.w.kill_unit(t);
    // The order is given again after the kill, so the Idle below comes from attack_target finding
    // its target dead, not from the kill itself.
    s.w.units[a].order = Order::AttackUnit{tid};
    s.w.attack_target(a, tid);
    EXPECT_TRUE(s.w.units[a].order.is<Order::Idle>());
}

// A normal shot starts at the attacker's centre plus the forward offset along its facing: 10 px
// right of x 100 here. Its speed comes from the flingy named by the weapon's graphics, its
// lifetime from remove_after.
TEST(Projectiles, LaunchPointMissScatterAndLine) {
    Scene s;
    const auto a = s.add(0, SOLDIER, 100, 100);
    const auto t = s.add(1, SOLDIER, 150, 100);
    s.w.units[a].facing = 64;  // right: F = 256, C = 0
    ASSERT_TRUE(s.w.spawn_projectile(a, t, W_SHOT, s.weapon(W_SHOT)));
    EXPECT_EQ(s.w.projectiles[0].x, 100 * 256 + 10 * 256);
    EXPECT_EQ(s.w.projectiles[0].y, 100 * 256);
    EXPECT_EQ(s.w.projectiles[0].target_x, 150 * 256);
    EXPECT_EQ(s.w.projectiles[0].speed, 1024);
    EXPECT_EQ(s.w.projectiles[0].lifetime, 40);

    // Uphill: some shots miss, flagged and aimed 30/256 px short.
    s.w.terrain.elevation[(100 / 8) * s.w.terrain.cell_width + 150 / 8] = 2;
    bool missed = false;
    for (int i = 0; i < 30 && !missed; ++i) {
        Lcg r = s.w.rng;
        const bool miss = r.roll() < 119;
        ASSERT_TRUE(s.w.spawn_projectile(a, t, W_SHOT, s.weapon(W_SHOT)));
        const auto& p = s.w.projectiles.back();
        EXPECT_EQ(p.flags, miss ? projectile::FLAG_MISSED : 0);
        EXPECT_EQ(p.target_x, miss ? 150 * 256 - 30 : 150 * 256);
        missed = miss;
    }
    EXPECT_TRUE(missed);

    // Behaviour 8 walks through its 14 offsets, then starts again.
    s.w.projectiles.clear();
    // The fifteenth entry repeats the first, which proves the wrap after 14. These shots start at
    // the attacker's centre without the forward offset, and their aim is exact to the table
    // although the target still stands on the raised cell.
    const std::int32_t dx[] = {-1, -51, -7, 36, 49, -40, 4, -28, -50, 54, -11, -15, 19, 17, -1};
    const std::int32_t dy[] = {-1, -31, -12, 52, -25, 46, 19, -50, 15, 13, 53, 9, -50, -8, -1};
    for (int i = 0; i < 15; ++i) {
        ASSERT_TRUE(s.w.spawn_projectile(a, t, W_SCATTER, s.weapon(W_SCATTER)));
        const auto& p = s.w.projectiles.back();
        EXPECT_EQ(p.target_x, 150 * 256 + dx[i] * 256) << i;
        EXPECT_EQ(p.target_y, 100 * 256 + dy[i] * 256) << i;
        EXPECT_EQ(p.x, 100 * 256) << i;
        EXPECT_EQ(p.kind, 3);
    }
    // Behaviour 9 flies its range plus 20 px straight ahead.
    s.w.units[a].facing = 128;  // down: F = 0, C = 256
    ASSERT_TRUE(s.w.spawn_projectile(a, t, W_LINE, s.weapon(W_LINE)));
    // The end point is counted from the attacker's centre, not from the launch point: 100 + 100 +
    // 20 = 220 px down, while the shot itself starts at 110. The target's own position, off to the
    // right, plays no part.
    EXPECT_EQ(s.w.projectiles.back().target_x, 100 * 256);
    EXPECT_EQ(s.w.projectiles.back().target_y, 100 * 256 + 120 * 256);
    EXPECT_EQ(s.w.projectiles.back().y, 100 * 256 + 10 * 256);
}

// The list holds at most 100 projectiles, and the three spawning methods used here refuse rather
// than exceed it. Callers have to handle that false result.
TEST(Projectiles, TheListBoundWithABlastStillToCome) {
    Scene s;
    const auto a = s.add(0, SOLDIER, 100, 100);
    const auto t = s.add(1, SOLDIER, 150, 100);
    s.w.projectiles.resize(99);
    EXPECT_TRUE(s.w.spawn_projectile(a, t, W_SHOT, s.weapon(W_SHOT)));  // the 100th
    EXPECT_FALSE(s.w.spawn_projectile(a, t, W_SHOT, s.weapon(W_SHOT)));  // the 101st
    EXPECT_FALSE(s.w.spawn_point_bullet(a, W_SHOT, 0, 0));
    EXPECT_EQ(s.w.projectiles.size(), 100u);

    // A strike whose blast has not fallen yet keeps a slot for it.
    s.w.projectiles.resize(98);
    // With 98 listed and one slot kept for the blast, the first shot makes 99 and the next is
    // refused. At timer -250 the slot is no longer kept, so the 100th fits again.
    s.w.nuke_strikes.push_back(NukeStrike{.timer = -249});
    EXPECT_TRUE(s.w.spawn_projectile(a, t, W_SHOT, s.weapon(W_SHOT)));
    EXPECT_FALSE(s.w.spawn_projectile(a, t, W_SHOT, s.weapon(W_SHOT)));
    EXPECT_FALSE(s.w.spawn_persistent_field(a, s.weapon(W_SHOT), 0, 0));
    s.w.nuke_strikes[0].timer = -250;  // fallen: the blast is one of the listed projectiles
    EXPECT_TRUE(s.w.spawn_projectile(a, t, W_SHOT, s.weapon(W_SHOT)));
    EXPECT_EQ(s.w.projectiles.size(), 100u);
}

// A launch takes one from the hangar and sets a delay of 60, during which the reaver counts as
// engaged but sends nothing. The hangar count and the delay may only change once the projectile
// has really been added.
TEST(SpecialAttack, ReaverLaunchesAndWaits) {
    Scene s;
    const auto r = s.add(0, REAVER, 100, 100);
    const auto t = s.add(1, SOLDIER, 300, 100);
    s.w.units[r].hangar_count = 5;
    EXPECT_TRUE(s.w.attack_target_no_move(r, s.w.units[t].id));
    ASSERT_EQ(s.w.projectiles.size(), 1u);
    EXPECT_EQ(s.w.projectiles[0].weapon, W_SCARAB);
    EXPECT_EQ(s.w.units[r].hangar_count, 4);
    EXPECT_EQ(s.w.units[r].launch_delay, 60);
    EXPECT_TRUE(s.w.attack_target_no_move(r, s.w.units[t].id));
    EXPECT_EQ(s.w.projectiles.size(), 1u);
    // A launch refused by a full list costs nothing.
    s.w.units[r].launch_delay = 0;
    s.w.projectiles.resize(100);
    EXPECT_TRUE(s.w.attack_target_no_move(r, s.w.units[t].id));
    EXPECT_EQ(s.w.units[r].hangar_count, 4);
    // Out of reach (320 px) or empty: not engaged.
    s.w.projectiles.clear();
    s.w.units[t].x = 421 * 256;
    // The centres are 321 px apart, but the boxes only 305, so this reach is measured between
    // centres, unlike the weapon ranges above. The hangar still holds 4, so distance alone causes
    // the refusal.
    EXPECT_FALSE(s.w.attack_target_no_move(r, s.w.units[t].id));
}

// Two hostile units 100 px apart, each told to attack the other, stepped until one dies.
TEST(Duel, HitPointTraceAndDeathTick) {
    Scene s;
    const auto a = s.add(0, SOLDIER, 100, 100);
    const auto b = s.add(1, SOLDIER, 200, 100);
    s.w.units[a].order = Order::AttackUnit{s.w.units[b].id};
    s.w.units[b].order = Order::AttackUnit{s.w.units[a].id};
    s.w.units[b].hp = 30 * 256;  // the weaker one
    // Gets one entry for each tick on which hit points changed, as tick:a/b in 1/256 points. One
    // string compares the timing and the damage of both sides at once, and a difference shows
    // where the fight parted.
    std::string trace;
    std::int32_t ha = HP, hb = 30 * 256;
    std::uint64_t death = 0;
    for (int i = 0; i < 2000 && death == 0; ++i) {
        s.w.step();
        const SimUnit& ua = s.w.units[a];
        const SimUnit& ub = s.w.units[b];
        if (ua.hp != ha || ub.hp != hb) {
            ha = ua.hp;
            hb = ub.hp;
            trace += std::to_string(s.w.tick) + ":" + std::to_string(ha) + "/" + std::to_string(hb) + " ";
        }
        if (!ua.alive || !ub.alive) death = s.w.tick;
    }
    // The same in every build (Release, sanitizers).
    EXPECT_EQ(trace, "27:8960/6400 45:7680/5120 63:6400/3840 81:5120/2560 99:3840/1280 117:2560/0 ");
    // Each hit takes 5 * 256 = 1280, and hits land 18 ticks apart from tick 27. The sixth, at 27 +
    // 5 * 18 = 117, brings b from 7680 to 0. On that same tick a also takes its sixth hit, leaving
    // 10240 - 7680 = 2560, so b's last shot still counts.
    EXPECT_EQ(death, 117u);
    EXPECT_TRUE(s.w.units[a].alive);
    EXPECT_FALSE(s.w.units[b].alive);
    EXPECT_EQ(s.w.units[a].kills, 1u);
    EXPECT_TRUE(s.w.units[a].order.is<Order::Idle>());
    EXPECT_FALSE(s.w.units[a].target);
}

}  // namespace
}  // namespace vornakel::sim

/*
 * Builds small worlds by hand and checks single rules of the match against exact numbers: deaths
 * and who is credited, distances, weapon choice, speed, shots and hits. sample_data supplies one
 * shared set of tables with the types and weapons under test filled in, make_world puts three
 * players on it, and add places a unit and returns its index. The tests then set fields directly
 * and call World methods one at a time, without running a full step. Positions, hit points and
 * speeds are in 1/256, while add and the pixel distances use whole pixels.
 */
#include <gtest/gtest.h>

#include "fixtures/world_builder.hpp"
#include "sim/world.hpp"

namespace vornakel::sim {
namespace {

using fixtures::GameDataBuilder;
using fixtures::WorldBuilder;

void set_box(UnitType& t, std::int16_t l, std::int16_t u, std::int16_t r, std::int16_t d) {
    t.extent_left = static_cast<std::uint16_t>(l);
    t.extent_up = static_cast<std::uint16_t>(u);
    t.extent_right = static_cast<std::uint16_t>(r);
    t.extent_down = static_cast<std::uint16_t>(d);
}

// The lambda runs once, on the first call, and the worlds made here share the result. Numbers used
// by the tests but not set here, such as type 131, keep whatever the builder starts with.
SharedGameData sample_data() {
    static const SharedGameData data = [] {
        GameDataBuilder b;
        set_box(b.unit(0), 8, 9, 8, 10);  // soldier
        b.unit(0).group_flags = 0x08;
        b.unit(0).destroy_score = 100;
        b.unit(0).ground_weapon = 0;
        b.unit(0).air_weapon = 0;
        b.unit(0).flags = unit_flags::ORGANIC;
        b.unit(0).size = 3;  // hits land in full
        set_box(b.unit(106), 58, 41, 58, 41);  // town hall
        b.unit(106).flags = unit_flags::BUILDING | unit_flags::MECHANICAL;
        b.unit(106).group_flags = 0x10;
        b.unit(106).destroy_score = 1200;
        set_box(b.unit(42), 25, 25, 24, 24);
        b.unit(42).flags = unit_flags::FLYER | unit_flags::ORGANIC;
        set_box(b.unit(13), 2, 2, 2, 2);  // tiny: extents at least 5
        // Type 5 has no weapon of its own: 130 stands for none, and the subunit field leads to
        // type 6, which carries 11 for the ground and 129 for the air.
        b.unit(5).ground_weapon = 130;     // fires through its turret
        b.unit(5).subunit = 6;
        b.unit(6).ground_weapon = 11;
        b.unit(6).air_weapon = 129;
        b.unit(7).ground_weapon = 129;
        b.unit(7).air_weapon = 200;  // beyond the weapon table
        b.weapon(0, WeaponType{.target_flags = 0x3, .damage_amount = 6});
        b.weapon(11, WeaponType{.target_flags = 0x2, .damage_type = 3, .explosion_type = 1, .damage_amount = 30});
        b.weapon(129, WeaponType{.target_flags = 0x1, .damage_amount = 1});
        b.unit(0).flingy = 3;
        b.flingy(3, FlingyType{.top_speed = 1024});
        // Three shot records that differ in what spawning reads: graphics 3 yields the speed of
        // flingy 3, graphics 99 has no record set here and ends at the floor of 256, and behaviour
        // 4 is refused.
        b.weapon(40, WeaponType{.graphics = 3, .behaviour = 1, .remove_after = 0, .explosion_type = 2});
        b.weapon(41, WeaponType{.graphics = 99, .behaviour = 7, .remove_after = 12});
        b.weapon(42, WeaponType{.behaviour = 4});
        return b.build();
    }();
    return data;
}

// Valid owners are 0, 1 and 2. Tests use 7 or 9 for an owner outside the player list, and go
// through spawn_px for that.
World make_world() { return WorldBuilder(sample_data()).players({Race::Veveda, Race::Vare, Race::Vedadod}).build(); }

std::size_t add(World& w, std::uint8_t owner, std::uint16_t type, std::int32_t x, std::int32_t y) {
    return w.spawn(owner, type, x, y).value();  // a refusal fails the test
}

TEST(KillUnit, MarksTheCorpseAndCountsTheLossAndTheKill) {
    World w = make_world();
    const auto victim = add(w, 1, 0, 100, 100);
    const auto killer = add(w, 0, 0, 120, 100);
    w.units[victim].last_attacker = w.units[killer].id;
    w.units[victim].order_queue.push_back(Order::Stop{});
    w.units[victim].production_queue.push_back(Order::Train{0});
    w.kill_unit(victim);
    const SimUnit& v = w.units[victim];
    EXPECT_FALSE(v.alive);
    EXPECT_EQ(v.order, Order{Order::Die{}});
    EXPECT_EQ(v.corpse_timer, 1350);
    EXPECT_TRUE(v.order_queue.empty());
    EXPECT_TRUE(v.production_queue.empty());
    EXPECT_EQ(v.last_attacker, 0u);
    EXPECT_EQ(w.players[1].losses, 1);
    EXPECT_EQ(w.players[1].units_lost, 1);
    EXPECT_EQ(w.players[1].buildings_lost, 0);
    EXPECT_EQ(w.players[1].lost_by_type[0], 1);
    EXPECT_EQ(w.units[killer].kills, 1u);
    EXPECT_EQ(w.units[killer].kill_tally, 1);
    EXPECT_EQ(w.players[0].kills, 1);
    EXPECT_EQ(w.players[0].kills_by_type[0], 1);
    EXPECT_EQ(w.players[0].buildings_razed, 0);
    // Score slot 4 takes the victim's destroy_score when it is a unit and slot 5 when it is a
    // building, as the hall's 1200 shows in the next test.
    EXPECT_EQ(w.players[0].score_values[4], 100);
    EXPECT_EQ(w.players[0].score_values[5], 0);

    // A second kill changes nothing.
    const World before = w;
    // Comparing whole worlds catches any double count: losses, kills and score must not grow for a
    // unit that is already dead.
    w.kill_unit(victim);
    EXPECT_EQ(w, before);
}

TEST(KillUnit, BuildingsRazingsAndCreditRules) {
    World w = make_world();
    const auto hall = add(w, 1, 106, 300, 300);
    const auto killer = add(w, 0, 0, 100, 100);
    // kill_tally is full at 255 and must stay there instead of wrapping to 0, while the separate
    // kills count goes on.
    w.units[killer].kill_tally = 255;
    w.units[hall].last_attacker = w.units[killer].id;
    w.units[hall].corpse_timer = 40;  // already running: kept
    w.kill_unit(hall);
    EXPECT_EQ(w.units[hall].corpse_timer, 40);
    EXPECT_EQ(w.players[1].buildings_lost, 1);
    EXPECT_EQ(w.players[1].units_lost, 0);
    EXPECT_EQ(w.players[0].buildings_razed, 1);
    EXPECT_EQ(w.players[0].score_values[5], 1200);
    EXPECT_EQ(w.units[killer].kill_tally, 255);
    EXPECT_FALSE(w.players[1].defeated);  // no sudden death

    // Killed by its own side, or by an unknown id: a loss without credit.
    const auto own = add(w, 0, 0, 0, 0);
    w.units[own].last_attacker = w.units[killer].id;
    w.kill_unit(own);
    EXPECT_EQ(w.players[0].losses, 1);
    EXPECT_EQ(w.players[0].kills, 1);
    const auto stray = add(w, 2, 0, 0, 0);
    w.units[stray].last_attacker = 9999;
    w.kill_unit(stray);
    EXPECT_EQ(w.players[2].losses, 1);
    // An owner outside the player list counts nowhere and credits nobody.
    auto neutral = w.spawn_px(7, 0, 0, 0);
    w.units[*neutral].last_attacker = w.units[killer].id;
    w.kill_unit(*neutral);
    // The hall was the first credited kill and the unit of owner 7 is the second, for the player
    // and for the killer itself.
    EXPECT_EQ(w.players[0].kills, 2);
    EXPECT_EQ(w.units[killer].kills, 2u);
}

TEST(KillUnit, SuddenDeathDefeatsTheOwnerOfALostTownHall) {
    for (std::uint16_t type : {106, 131, 132, 133, 154, 130}) {
        World w = make_world();
        w.sudden_death = true;
        const auto i = add(w, 2, type, 0, 0);
        w.kill_unit(i);
        EXPECT_EQ(w.players[2].defeated, type != 130) << type;
    }
}

TEST(KillUnit, OrdersAimedAtTheDeadEndAndStrikesAreDropped) {
    World w = make_world();
    const auto victim = add(w, 1, 0, 0, 0);
    const std::uint32_t id = w.units[victim].id;
    const auto attacker = add(w, 0, 0, 0, 0);
    const auto caster = add(w, 0, 0, 0, 0);
    const auto bystander = add(w, 0, 0, 0, 0);
    w.units[attacker].order = Order::AttackUnit{id};
    w.units[attacker].target = id;
    // An order aimed at the dead unit gives way to the next queued one; the caster, with an empty
    // queue, falls back on its saved order.
    w.units[attacker].order_queue.push_back(Order::Move{{5, 5}});
    w.units[caster].order = Order::Cast{Spell::Lockdown, SpellTarget::unit_id(id)};
    w.units[caster].saved_order = Order::HoldPosition{};
    w.units[bystander].order = Order::AttackUnit{id + 100};
    w.units[bystander].target = id;  // loses the target but keeps its order
    // A strike tied to the dead unit, as ghost or as silo, is dropped while its timer is above
    // -250. So 90 and -249 go, -250 stays, and the strike of another ghost is untouched.
    w.nuke_strikes = {NukeStrike{.ghost = id, .timer = 90},
                      NukeStrike{.silo = id, .timer = -249},
                      NukeStrike{.ghost = id, .timer = -250},
                      NukeStrike{.ghost = id + 1, .timer = 90}};
    w.creep_dirty = false;
    w.kill_unit(victim);
    EXPECT_EQ(w.units[attacker].order, (Order{Order::Move{{5, 5}}}));
    EXPECT_FALSE(w.units[attacker].target);
    EXPECT_EQ(w.units[caster].order, Order{Order::HoldPosition{}});
    EXPECT_EQ(w.units[bystander].order, (Order{Order::AttackUnit{id + 100}}));
    EXPECT_FALSE(w.units[bystander].target);
    ASSERT_EQ(w.nuke_strikes.size(), 2u);
    EXPECT_EQ(w.nuke_strikes[0].timer, -250);
    EXPECT_EQ(w.nuke_strikes[1].ghost, id + 1);
    EXPECT_FALSE(w.creep_dirty);

    const auto hatchery = add(w, 1, 131, 0, 0);
    // Cleared by hand, so that the flag found afterwards can only come from kill_unit. Type 131
    // sets it; type 0 above did not.
    w.creep_dirty = false;
    w.kill_unit(hatchery);
    EXPECT_TRUE(w.creep_dirty);
}

TEST(KillUnit, LinkedWormwayCanalDiesToo) {
    World w = make_world();
    const auto a = add(w, 1, 134, 0, 0);
    const auto b = add(w, 1, 134, 500, 0);
    w.units[a].link = w.units[b].id;
    w.units[b].link = w.units[a].id;
    // The links point at each other, so the second death leads back to the first unit. Exactly 2
    // losses show that each canal is counted once.
    w.kill_unit(a);
    EXPECT_FALSE(w.units[a].alive);
    EXPECT_FALSE(w.units[b].alive);
    EXPECT_EQ(w.players[1].losses, 2);
}

TEST(Geometry, DistancesBetweenExtentBoxes) {
    World w = make_world();
    // Soldier box: 8 left, 9 up, 8 right, 10 down.
    const auto a = add(w, 0, 0, 100, 100);
    const auto touching = add(w, 0, 0, 116, 100);
    const auto right = add(w, 0, 0, 146, 100);    // gap 30 on x
    const auto diagonal = add(w, 0, 0, 146, 159); // gaps 30 and 40
    EXPECT_EQ(w.units_distance_px(a, touching), 0);
    EXPECT_EQ(w.units_distance_px(a, right), 30);
    // Along x the boxes end at 108 and start at 138, along y at 110 and 150, so the gaps are 30
    // and 40. units_distance_px gives the straight line of 50, box_gap_px the larger gap of 40.
    EXPECT_EQ(w.units_distance_px(a, diagonal), 50);
    EXPECT_EQ(w.units_distance_px(diagonal, a), 50);
    EXPECT_EQ(w.box_gap_px(a, diagonal), 40);
    EXPECT_EQ(w.box_gap_px(a, a), 0);
    // A passenger's box placed at the bunker's position.
    EXPECT_EQ(w.bunker_distance_px(a, right, 116 * 256, 100 * 256), 14);
    // Measured from the unit's centre and in 1/256, unlike the pixel distances above: offsets of
    // 300 and 400 give 500.
    EXPECT_EQ(w.distance_to_point(a, 100 * 256 + 300, 100 * 256 + 400), 500);
}

TEST(Geometry, CollisionExtents) {
    World w = make_world();
    const auto soldier = add(w, 0, 0, 0, 0);
    const auto tiny = add(w, 0, 13, 0, 0);
    const auto hall = add(w, 0, 106, 0, 0);
    const auto flyer = add(w, 0, 42, 0, 0);
    const auto doodad = add(w, 0, 206, 0, 0);
    // Half sizes in 1/256. The soldier reaches 9 up and 10 down, and the expected vertical value
    // is 10; the tiny unit's 2 is raised to 5. An empty result stands for a unit with no extents
    // to collide with.
    EXPECT_EQ(w.collision_extents(soldier), (std::pair{8 * 256, 10 * 256}));
    EXPECT_EQ(w.collision_extents(tiny), (std::pair{5 * 256, 5 * 256}));
    EXPECT_FALSE(w.collision_extents(hall));
    EXPECT_FALSE(w.collision_extents(flyer));
    EXPECT_FALSE(w.collision_extents(doodad));
    // Each state is undone before the next is set, so each one is shown to remove the extents on
    // its own. The reference holds because no unit is added after it.
    SimUnit& s = w.units[soldier];
    s.order = Order::Gather{1};
    EXPECT_FALSE(w.collision_extents(soldier));
    s.order = Order::Idle{};
    s.status.burrowed = true;
    EXPECT_FALSE(w.collision_extents(soldier));
    s.status.burrowed = false;
    s.carried_by = 9;
    EXPECT_FALSE(w.collision_extents(soldier));
    s.carried_by.reset();
    w.kill_unit(soldier);
    EXPECT_FALSE(w.collision_extents(soldier));
}

TEST(Weapons, TargetFlags) {
    using namespace target_flags;
    struct Case {
        const char* name;
        std::uint16_t weapon;
        std::uint32_t unit;
        bool ok;
    } cases[] = {
        {"ground at ground", GROUND, 0, true},
        {"ground at flyer", GROUND, unit_flags::FLYER, false},
        {"air at flyer", AIR, unit_flags::FLYER, true},
        {"air at ground", AIR, 0, false},
        {"mechanical only, organic", GROUND | MECHANICAL_ONLY, unit_flags::ORGANIC, false},
        {"mechanical only, mechanical", GROUND | MECHANICAL_ONLY, unit_flags::MECHANICAL, true},
        {"no robotic", GROUND | NO_ROBOTIC, unit_flags::ROBOTIC, false},
        {"organic only", GROUND | ORGANIC_ONLY, unit_flags::ORGANIC, true},
        {"organic only, none", GROUND | ORGANIC_ONLY, 0, false},
        {"no buildings", GROUND | NO_BUILDINGS, unit_flags::BUILDING, false},
        {"organic or mechanical, neither", GROUND | ORGANIC_OR_MECHANICAL, 0, false},
        {"organic or mechanical, mechanical", GROUND | ORGANIC_OR_MECHANICAL, unit_flags::MECHANICAL,
         true},
    };
    // Bits beyond air and ground narrow the choice further: a target must pass the air or ground
    // test and the extra condition as well. Organic-or-mechanical asks for just one of the two.
    for (const auto& c : cases) EXPECT_EQ(weapon_can_target(c.weapon, c.unit), c.ok) << c.name;
}

TEST(Weapons, WeaponForPicksAirOrGroundAndFollowsTheSubunit) {
    World w = make_world();
    const auto soldier = add(w, 0, 0, 0, 0);
    const auto tank = add(w, 0, 5, 0, 0);
    const auto odd = add(w, 0, 7, 0, 0);
    const auto flyer = add(w, 1, 42, 0, 0);
    const auto ground = add(w, 1, 0, 0, 0);
    auto g = w.weapon_for(tank, ground);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->id, 11);
    EXPECT_EQ(g->record.damage_amount, 30);
    auto a = w.weapon_for(tank, flyer);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->id, 129);  // the tank's own air entry is 130: none, so the subunit's
    EXPECT_EQ(w.weapon_for(soldier, flyer)->id, 0);
    EXPECT_EQ(w.weapon_for(odd, ground)->id, 129);
    EXPECT_FALSE(w.weapon_for(odd, flyer));  // weapon 200 is outside the table
    w.units[ground].lifted = true;            // a lifted target is aimed at with the air weapon
    EXPECT_FALSE(w.weapon_for(odd, ground));
    EXPECT_FALSE(w.weapon_for(soldier, 99));
}

TEST(Movement, SpeedOfAndStraightSteps) {
    World w = make_world();
    const auto s = add(w, 0, 0, 100, 100);
    EXPECT_EQ(w.speed_of(s), 1024);
    // What speed_of goes by: 0 while sieged or locked down, a nonzero speed_override as it is, the
    // script's own speed in slot 11, and otherwise the top speed of 1024.
    w.units[s].status.sieged = true;
    EXPECT_EQ(w.speed_of(s), 0);
    w.units[s].status.sieged = false;
    w.units[s].status.lockdown_timer = 3;
    EXPECT_EQ(w.speed_of(s), 0);
    w.units[s].status.lockdown_timer = 0;
    w.units[s].anim = ScriptState{};
    w.units[s].anim->speed_override = 300;
    EXPECT_EQ(w.speed_of(s), 300);
    w.units[s].anim->speed_override = 0;
    w.units[s].anim->speed = 700;
    EXPECT_EQ(w.speed_of(s), 1024);  // the walk speed counts only while walking
    w.units[s].anim->slot = 11;
    EXPECT_EQ(w.speed_of(s), 700);
    w.units[s].anim.reset();

    // The distance is 2560. Two steps of 1024 leave 512, still above the radius of 256, and the
    // third would overshoot, so it is cut short at the goal.
    EXPECT_FALSE(w.move_towards(s, 110, 100, 256));  // 4 px of 10
    EXPECT_EQ(w.units[s].x, 100 * 256 + 1024);
    EXPECT_FALSE(w.move_towards(s, 110, 100, 256));  // 8 px: 512 left, more than the radius
    EXPECT_TRUE(w.move_towards(s, 110, 100, 256));   // the last step stops on the point
    EXPECT_EQ(w.units[s].x, 110 * 256);
    EXPECT_TRUE(w.move_towards(s, 110, 100, 0));
}

TEST(Projectiles, SpawnRulesAndCaps) {
    World w = make_world();
    const auto a = add(w, 0, 0, 10, 20);
    const auto t = add(w, 1, 0, 50, 60);
    ASSERT_TRUE(w.spawn_projectile(a, t, 40, w.game_data->weapons[40]));
    // Used up before another shot joins the list, since growth can leave the reference dangling;
    // later checks call back() afresh.
    const auto& p = w.projectiles.back();
    EXPECT_EQ(p.serial, 1u);
    EXPECT_EQ(p.target, w.units[t].id);
    EXPECT_EQ(p.target_x, 50 * 256);
    EXPECT_EQ(p.x, 10 * 256);
    EXPECT_EQ(p.speed, 1024);
    EXPECT_EQ(p.lifetime, 1);
    EXPECT_EQ(p.kind, 1);
    EXPECT_EQ(p.explosion_type, 2);
    EXPECT_EQ(p.bounces_left, 0);
    w.units[a].status.hallucination = true;
    ASSERT_TRUE(w.spawn_projectile(a, t, 41, w.game_data->weapons[41]));
    EXPECT_EQ(w.projectiles.back().serial, 2u);
    EXPECT_EQ(w.projectiles.back().kind, 2);
    EXPECT_EQ(w.projectiles.back().bounces_left, 3);
    EXPECT_EQ(w.projectiles.back().speed, 256);  // at least 256
    EXPECT_EQ(w.projectiles.back().lifetime, 12);
    EXPECT_EQ(w.projectiles.back().flags, 2);
    EXPECT_FALSE(w.spawn_projectile(a, t, 42, w.game_data->weapons[42]));  // behaviour 4
    // The refused shot used no serial: two were handed out and 3 is next.
    EXPECT_EQ(w.projectile_serial, 3u);

    ASSERT_TRUE(w.spawn_persistent_field(a, w.game_data->weapons[41], 7, 8));
    // A field takes its own kind and weapon number, 5 and 84, and a point bullet gets weapon 33
    // and 300 ticks of life, not the values of the weapon passed in.
    EXPECT_EQ(w.projectiles.back().kind, 5);
    EXPECT_EQ(w.projectiles.back().weapon, 84);
    EXPECT_EQ(w.projectiles.back().speed, 0);
    ASSERT_TRUE(w.spawn_point_bullet(a, 40, 7, 8));
    EXPECT_EQ(w.projectiles.back().weapon, 33);
    EXPECT_EQ(w.projectiles.back().lifetime, 300);
    EXPECT_FALSE(w.projectiles.back().target);

    while (w.projectiles.size() < 100) w.projectiles.push_back({});
    EXPECT_FALSE(w.spawn_projectile(a, t, 40, w.game_data->weapons[40]));
    EXPECT_FALSE(w.spawn_point_bullet(a, 40, 0, 0));
    EXPECT_FALSE(w.spawn_persistent_field(a, w.game_data->weapons[40], 0, 0));
}

// Weapon 103 stops at 80 shots of its own in flight; the list as a whole at 100, one slot held
// back for each nuclear blast still to come.
TEST(Projectiles, Weapon103CountsOnlyItsOwnShots) {
    // Twenty others and 79 own make 99 and leave room for one more; 21 others make 100 and do not.
    // A pending strike takes the last slot in the same way, but it does not count towards the 80.
    struct Case {
        std::size_t others, own;
        std::size_t strikes;  // pending, each holding a slot
        bool spawns;
    } cases[] = {
        {80, 0, 0, true},  {0, 79, 0, true},  {0, 80, 0, false}, {20, 79, 0, true},
        {21, 79, 0, false}, {0, 79, 1, true}, {20, 79, 1, false},
    };
    for (const auto& c : cases) {
        World w = make_world();
        const auto a = add(w, 0, 0, 10, 20);
        const auto t = add(w, 1, 0, 50, 60);
        projectile::Projectile shot;
        shot.weapon = 103;
        w.projectiles.insert(w.projectiles.end(), c.own, shot);
        shot.weapon = 40;
        w.projectiles.insert(w.projectiles.end(), c.others, shot);
        for (std::size_t k = 0; k < c.strikes; ++k) w.nuke_strikes.push_back({});
        // The record is weapon 40's, but the number passed is 103, and it is the number that
        // brings the limit of 80 into play.
        EXPECT_EQ(w.spawn_projectile(a, t, 103, w.game_data->weapons[40]), c.spawns)
            << c.others << " others, " << c.own << " own, " << c.strikes << " strikes";
    }
}

TEST(Hits, ResolveHitKillsAtZeroAndCreditsTheAttacker) {
    World w = make_world();
    const auto a = add(w, 0, 0, 0, 0);
    const auto t = add(w, 1, 0, 0, 0);
    w.units[t].hp = 10 * 256;
    const WeaponType& weapon = w.game_data->weapons[11];  // 30 damage
    // The last argument divides the damage: 7680 over 9 is 853, so 2560 drops to 1707. The second
    // hit, undivided, exceeds that and kills.
    w.resolve_hit_type(0, w.units[t].id, a, 11, weapon, 0, 0, 9);
    EXPECT_EQ(w.units[t].hp, 10 * 256 - 30 * 256 / 9);
    EXPECT_TRUE(w.units[t].alive);
    w.resolve_hit_type(0, w.units[t].id, a, 11, weapon, 0, 0, 1);
    EXPECT_FALSE(w.units[t].alive);
    EXPECT_EQ(w.players[0].kills, 1);
    w.resolve_hit_type(0, 9999, SIZE_MAX, 11, weapon, 0, 0, 1);  // unknown ids change nothing
}

}  // namespace
}  // namespace vornakel::sim

namespace vornakel::sim {
namespace {

TEST(Weapons, RangeBonusFromTheOwnersUpgrades) {
    struct Case {
        const char* name;
        std::uint16_t type;
        int upgrade;  // -1: none
        bool air_target;
        std::int32_t want;
    } cases[] = {
        {"marine without upgrade", 0, -1, false, 0},
        {"marine with upgrade 16", 0, 16, false, 32},
        {"goliath against ground", 3, 54, false, 0},
        {"goliath against air", 3, 54, true, 96},
        {"goliath against air without upgrade", 4, -1, true, 0},
        {"hero goliath against air", 17, -1, true, 96},
        {"hero goliath against ground", 18, -1, false, 0},
        {"spitter", 38, 30, false, 32},
        {"strider", 66, 33, false, 64},
        {"strider without upgrade", 66, -1, false, 0},
        {"type 75", 75, -1, false, 64},
        {"other type", 1, 16, false, 0},
    };
    for (const auto& c : cases) {
        World w = make_world();
        // -1 must not reach the array, where it would index before the start. A single level is
        // enough for the full bonus.
        if (c.upgrade >= 0) w.players[0].upgrade_levels[c.upgrade] = 1;
        const auto a = add(w, 0, c.type, 0, 0);
        const auto t = add(w, 1, c.air_target ? 42 : 0, 0, 0);
        EXPECT_EQ(w.weapon_range_bonus_px(a, t), c.want) << c.name;
    }
    World w = make_world();
    // Type 75 gets 64 px without any upgrade when a player owns it, so the 0 here is due to owner
    // 9 alone.
    const auto outsider = w.spawn_px(9, 75, 0, 0);
    const auto t = add(w, 1, 0, 0, 0);
    EXPECT_EQ(w.weapon_range_bonus_px(*outsider, t), 0);  // owner is not a player
}

}  // namespace
}  // namespace vornakel::sim

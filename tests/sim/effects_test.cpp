// Medics, delayed hits, projectiles, nuclear strikes and larvae, each phase run on its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "expect_fail.hpp"
#include "fixtures/world_builder.hpp"
#include "sim/world.hpp"

namespace vornakel::sim {
namespace {

using fixtures::GameDataBuilder;
using fixtures::WorldBuilder;

constexpr std::uint16_t SOLDIER = 0;
constexpr std::uint16_t GHOST = 1;
constexpr std::uint16_t MISSILE = 14;
constexpr std::uint16_t MEDIC = 34;
constexpr std::uint16_t LARVA = 35;
constexpr std::uint16_t SILO = 108;
constexpr std::uint16_t HATCHERY = 131;
constexpr std::uint16_t BUILDING = 106;

constexpr std::uint8_t W_PLAIN = 0;     // damage 10, behaviour 0
constexpr std::uint8_t W_FOLLOW = 1;    // damage 10, behaviour 2
constexpr std::uint8_t W_GLAIVE = 2;    // damage 90, behaviour 7
constexpr std::uint8_t W_SPLASH = 3;         // damage 10 within 8 px, behaviour 0
constexpr std::uint8_t W_FOLLOW_SPLASH = 4;  // damage 10 within 8 px, behaviour 2
// 1000 points in 1/256 point, the unit in which hp is kept; a hit of 10 damage therefore takes
// 2560 from it.
constexpr std::int32_t HP = 1000 * 256;

void set_box(UnitType& t, std::int16_t l, std::int16_t u, std::int16_t r, std::int16_t d) {
    t.extent_left = static_cast<std::uint16_t>(l);
    t.extent_up = static_cast<std::uint16_t>(u);
    t.extent_right = static_cast<std::uint16_t>(r);
    t.extent_down = static_cast<std::uint16_t>(d);
}

// Built on the first call and shared from then on, so it must stay read-only. Many expected
// numbers follow from these tables: sight 9 sets how far the ghost may stand from its target, top
// speed 512 makes a step of 2 px, and the box of 40, 30, 44 and 20 px places the larva spots.
SharedGameData effects_data() {
    static const SharedGameData data = [] {
        GameDataBuilder b;
        for (std::uint16_t t : {SOLDIER, GHOST, MEDIC, LARVA}) {
            b.unit(t).flags = unit_flags::ORGANIC;
            b.unit(t).hit_points = HP;
            b.unit(t).flingy = 3;
            b.unit(t).size = 3;  // hits land in full
        }
        b.unit(GHOST).sight_range = 9;
        b.unit(MEDIC).flags |= unit_flags::HAS_ENERGY;
        // With ORGANIC set as well, a medic that passes this unit over does so because of the
        // BUILDING flag and not for want of the other one.
        b.unit(BUILDING).flags = unit_flags::BUILDING | unit_flags::ORGANIC;
        b.unit(BUILDING).hit_points = HP;
        b.unit(BUILDING).size = 3;
        b.unit(SILO).flags = unit_flags::BUILDING;
        b.unit(MISSILE).hit_points = HP;
        b.unit(MISSILE).size = 3;
        for (std::uint16_t t : {std::uint16_t{131}, std::uint16_t{132}, std::uint16_t{133}}) {
            set_box(b.unit(t), 40, 30, 44, 20);
            b.unit(t).flags = unit_flags::BUILDING;
        }
        b.flingy(3, FlingyType{.top_speed = 512});
        b.weapon(W_PLAIN, WeaponType{.damage_type = 3, .behaviour = 0, .explosion_type = 1, .damage_amount = 10});
        b.weapon(W_FOLLOW, WeaponType{.damage_type = 3, .behaviour = 2, .explosion_type = 1, .damage_amount = 10});
        b.weapon(W_GLAIVE, WeaponType{.damage_type = 3, .behaviour = 7, .remove_after = 50, .explosion_type = 1, .damage_amount = 90});
        // The two entries differ in behaviour alone, so a difference between their hits in the
        // delayed-hit test comes from that value.
        for (auto [id, behaviour] : {std::pair{W_SPLASH, 0}, std::pair{W_FOLLOW_SPLASH, 2}}) {
            b.weapon(id, WeaponType{.target_flags = target_flags::GROUND, .damage_type = 3,
                                    .behaviour = static_cast<std::uint8_t>(behaviour),
                                    .explosion_type = 2, .inner_splash = 8, .medium_splash = 8,
                                    .outer_splash = 8, .damage_amount = 10});
        }
        // The blast reaches 5 px.
        b.weapon(31, WeaponType{.damage_type = 3, .explosion_type = 5, .inner_splash = 5,
                                .medium_splash = 5, .outer_splash = 5, .damage_amount = 500});
        return b.build();
    }();
    return data;
}

// Players 1 and 2 start as enemies of player 0; tests that need an ally copy one player's team to
// the other.
World make_world() {
    return WorldBuilder(effects_data()).players({Race::Veveda, Race::Vare, Race::Vedadod}).build();
}

// Returns an index into w.units. Targets, hits, projectiles and strikes name units by id, which
// has to be read from the unit at that index.
std::size_t add(World& w, std::uint8_t owner, std::uint16_t type, std::int32_t x, std::int32_t y) {
    return w.spawn_px(owner, type, x, y).value();  // a refusal fails the test
}

// --- medics ---

struct MedicScene {
    World w = make_world();
    std::size_t medic = 0, patient = 0;
    // With the defaults the medic stands within healing reach, has 200 points of energy and a
    // patient lacking more than one step can heal. A step without a heal then points to the state
    // a test has changed. Missing hit points and energy are given in 1/256 points.
    MedicScene(std::int32_t gap_px = 10, std::int32_t missing = 1000, std::int32_t energy = 200 * 256) {
        medic = add(w, 0, MEDIC, 100, 100);
        patient = add(w, 0, SOLDIER, 100 + gap_px, 100);
        w.units[patient].hp = HP - missing;
        set_energy(energy);
        w.units[medic].max_energy = 51200;
    }
    void set_energy(std::int32_t e) {
        w.units[medic].energy = e / 256;
        w.units[medic].energy_fraction = e % 256;
    }
};

// A step heals up to 200 and costs half of what was healed, rounded down. It needs at least 100
// energy, the price of a full heal. Missing 150 costs 75, so 1000 falls to 925; missing 201 is
// healed by 200 for 100; missing 1 costs 1 / 2 = 0.
TEST(Medics, EnergyThresholdAndHealAmounts) {
    struct Case {
        const char* name;
        std::int32_t energy, missing;
        std::int32_t healed, energy_after;
    };
    const Case cases[] = {
        {"energy 99 does nothing", 99, 1000, 0, 99},
        {"energy 100 heals 200", 100, 1000, 200, 0},
        {"missing 150", 1000, 150, 150, 925},
        {"missing 201", 1000, 201, 200, 900},
        {"missing 1 costs nothing", 1000, 1, 1, 1000},
        {"energy 101 keeps 1", 101, 1000, 200, 1},
    };
    for (const Case& c : cases) {
        MedicScene s(10, c.missing, c.energy);
        // No unit here has this id. A medic short of energy must still drop it, and one with
        // enough must replace it by the patient.
        s.w.units[s.medic].target = 12345;  // stale target
        s.w.step_medics();
        EXPECT_EQ(s.w.units[s.patient].hp, HP - c.missing + c.healed) << c.name;
        EXPECT_EQ(s.w.units[s.medic].energy_fixed(), c.energy_after) << c.name;
        if (c.energy < 100) {
            EXPECT_FALSE(s.w.units[s.medic].target) << c.name;
        } else {
            EXPECT_EQ(s.w.units[s.medic].target, s.w.units[s.patient].id) << c.name;
        }
    }
}

// The cut comes after the payment: 2000 pays 100 for a heal of 200, and the 1900 left are cut to
// 1000. Cutting first would end at 900.
TEST(Medics, EnergyAboveTheMaximumIsCut) {
    MedicScene s(10, 1000, 2000);
    s.w.units[s.medic].max_energy = 1000;
    s.w.step_medics();
    EXPECT_EQ(s.w.units[s.medic].energy_fixed(), 1000);
    EXPECT_EQ(s.w.units[s.patient].hp, HP - 800);

    MedicScene neg(10, 1000, 2000);
    neg.w.units[neg.medic].max_energy = -5;  // counts as 0
    neg.w.step_medics();
    EXPECT_EQ(neg.w.units[neg.medic].energy_fixed(), 0);
}

// The reach is 30 px, inclusive. At 30 the medic stops, drops its path and heals. At 31 it takes
// the patient as its target and walks one step without paying. On hold position it may not walk,
// so a patient out of reach is let go, even one it already had.
TEST(Medics, HealsAt30WalksAt31AndHoldPositionDropsTheTarget) {
    MedicScene near(30);
    near.w.units[near.medic].waypoints.push_back({1, 2});
    near.w.units[near.medic].path_goal = Point{1, 2};
    near.w.step_medics();
    EXPECT_EQ(near.w.units[near.patient].hp, HP - 800);
    EXPECT_EQ(near.w.units[near.medic].x, 100 * 256);
    EXPECT_TRUE(near.w.units[near.medic].waypoints.empty());
    EXPECT_FALSE(near.w.units[near.medic].path_goal);
    EXPECT_EQ(near.w.units[near.medic].facing, 64);  // faces right

    MedicScene far(31);
    far.w.step_medics();
    EXPECT_EQ(far.w.units[far.patient].hp, HP - 1000);
    EXPECT_EQ(far.w.units[far.medic].target, far.w.units[far.patient].id);
    EXPECT_EQ(far.w.units[far.medic].x, 100 * 256 + 512);  // one step of its speed
    EXPECT_EQ(far.w.units[far.medic].energy_fixed(), 200 * 256);

    MedicScene hold(31);
    hold.w.units[hold.medic].order = Order::HoldPosition{};
    hold.w.units[hold.medic].target = hold.w.units[hold.patient].id;
    hold.w.step_medics();
    EXPECT_FALSE(hold.w.units[hold.medic].target);
    EXPECT_EQ(hold.w.units[hold.medic].x, 100 * 256);
}

// A full turn is 256, starting at the top and going clockwise, with y growing downwards: 64 is
// right, 128 down, 192 left. Down-right lies halfway between 64 and 128, at 96.
TEST(Medics, FacingTowardThePatient) {
    struct Case {
        std::int32_t dx, dy;
        std::uint8_t facing;
    };
    for (const Case c : {Case{0, -10, 0}, Case{0, 10, 128}, Case{-10, 0, 192}, Case{10, 10, 96}}) {
        World w = make_world();
        const auto m = add(w, 0, MEDIC, 200, 200);
        const auto p = add(w, 0, SOLDIER, 200 + c.dx, 200 + c.dy);
        // None of the cases expects 7, so a medic that does not turn at all fails.
        w.units[m].facing = 7;
        w.units[p].hp = HP - 10;
        w.step_medics();
        EXPECT_EQ(w.units[m].facing, c.facing) << c.dx << "," << c.dy;
    }
}

// Both medics are nearest to the same soldier, the first at 10 px and the second at 6 px. The
// lower index goes first and claims it although it stands farther away, so the second has to take
// the other soldier. Without the claim both would heal the same one.
TEST(Medics, TheLowerIndexClaimsFirst) {
    World w = make_world();
    const auto m1 = add(w, 0, MEDIC, 100, 100);
    const auto m2 = add(w, 0, MEDIC, 104, 100);
    const auto near = add(w, 0, SOLDIER, 110, 100);
    const auto other = add(w, 0, SOLDIER, 100, 120);
    for (auto m : {m1, m2}) w.units[m].energy = 200;
    w.units[near].hp = HP - 1000;
    w.units[other].hp = HP - 1000;
    w.step_medics();
    EXPECT_EQ(w.units[m1].target, w.units[near].id);
    EXPECT_EQ(w.units[m2].target, w.units[other].id);
    EXPECT_EQ(w.units[near].hp, HP - 800);
    EXPECT_EQ(w.units[other].hp, HP - 800);
}

// A medic that is skipped keeps even a stale target, whereas an idle one without energy loses it
// in the threshold test. The last variant fixes the sequence of the checks: the order is looked at
// before the energy, so a moving medic with too little of it is left alone.
TEST(Medics, DisabledOrBusyMedicsKeepTheirTarget) {
    const auto variants = std::to_array<std::pair<const char*, void (*)(SimUnit&)>>({
        {"carried", [](SimUnit& u) { u.carried_by = 77u; }},
        {"in bunker", [](SimUnit& u) { u.in_bunker = true; }},
        {"lockdown", [](SimUnit& u) { u.status.lockdown_timer = 1; }},
        {"stasis", [](SimUnit& u) { u.status.stasis_timer = 1; }},
        {"maelstrom", [](SimUnit& u) { u.status.maelstrom_timer = 1; }},
        {"moving", [](SimUnit& u) { u.order = Order::Move{{5, 5}}; }},
        {"low energy but moving", [](SimUnit& u) { u.order = Order::Move{{5, 5}}; u.energy = 0; }},
    });
    for (const auto& [name, apply] : variants) {
        MedicScene s;
        s.w.units[s.medic].target = 4242u;
        apply(s.w.units[s.medic]);
        s.w.step_medics();
        EXPECT_EQ(s.w.units[s.medic].target, 4242u) << name;
        EXPECT_EQ(s.w.units[s.patient].hp, HP - 1000) << name;
    }
}

TEST(Medics, PatientChoice) {
    // Enemies, buildings, flyers, full units and units beyond 160 px are not healed.
    World w = make_world();
    const auto m = add(w, 0, MEDIC, 500, 500);
    w.units[m].energy = 200;
    // One property rules out each unit. The enemy and the building are hurt and 5 px away, the
    // full one is near but lacks nothing, and the far one is hurt but 161 px away.
    const auto enemy = add(w, 1, SOLDIER, 505, 500);
    const auto building = add(w, 0, BUILDING, 500, 505);
    const auto full = add(w, 0, SOLDIER, 495, 500);
    const auto far = add(w, 0, SOLDIER, 500 + 161, 500);
    for (auto i : {enemy, building, far}) w.units[i].hp = HP - 100;
    w.step_medics();
    EXPECT_FALSE(w.units[m].target);
    for (auto i : {enemy, building, far}) EXPECT_EQ(w.units[i].hp, HP - 100);
    EXPECT_EQ(w.units[full].hp, HP);

    // An ally on the same team is a patient; a current target is kept even beyond 160 px.
    w.players[1].team = w.players[0].team;
    w.step_medics();
    EXPECT_EQ(w.units[m].target, w.units[enemy].id);
    // The 160 px limit applies to choosing a patient, not to keeping one. The new ally got back
    // its missing 100 in the step before, so it does not compete here.
    w.units[m].target = w.units[far].id;
    w.step_medics();
    EXPECT_EQ(w.units[m].target, w.units[far].id);
}

// --- delayed hits ---

TEST(DelayedHits, LandOnTheirTickInOrderAndAreRemoved) {
    World w = make_world();
    const auto a = add(w, 0, SOLDIER, 10, 10);
    const auto t = add(w, 1, SOLDIER, 50, 50);
    const std::uint32_t aid = w.units[a].id, tid = w.units[t].id;
    // A hit falls due once its tick is not later than the current one. At tick 9 the hit due on 9
    // lands, the one due on 10 waits, and the two due on 8 leave the list without damage, so a
    // single loss of 10 points remains.
    w.tick = 9;
    w.pending_hits = {
        DelayedHit{tid, 10, 0, 0, aid, 0, W_PLAIN},
        DelayedHit{tid, 9, 0, 0, aid, 0, W_PLAIN},
        DelayedHit{tid, 8, 0, 0, 999, 0, W_PLAIN},  // attacker unknown: dropped
        DelayedHit{tid, 8, 0, 0, aid, 0, 200},      // weapon outside the table: dropped
    };
    w.step_delayed_hits();
    // W_PLAIN has no splash, so the target takes the hit although the stored point (0, 0) is not
    // where it stands.
    EXPECT_EQ(w.units[t].hp, HP - 10 * 256);
    ASSERT_EQ(w.pending_hits.size(), 1u);
    EXPECT_EQ(w.pending_hits[0].due_tick, 10u);
    EXPECT_EQ(w.units[t].last_attacker, aid);

    w.step_delayed_hits();  // same tick: the hit due on 10 waits
    EXPECT_EQ(w.units[t].hp, HP - 10 * 256);
    w.tick = 10;
    w.step_delayed_hits();
    EXPECT_EQ(w.units[t].hp, HP - 20 * 256);
    EXPECT_TRUE(w.pending_hits.empty());
}

// A weapon of behaviour 2 lands where its target is when the hit falls due; any other lands
// where it was fired at.
TEST(DelayedHits, OnlyBehaviour2FollowsAMovedTarget) {
    struct Case {
        std::uint8_t weapon;
        bool at_new_place;
    } cases[] = {{W_FOLLOW_SPLASH, true}, {W_SPLASH, false}};
    // The hit was fired at (100, 100) while its target stands at (500, 500), with a bystander at
    // both places. A splash of 8 px cannot reach from one to the other, so the bystander that is
    // hurt shows where the hit landed. The attacker at (10, 10) is clear of both.
    for (const auto& c : cases) {
        World w = make_world();
        const auto a = add(w, 0, SOLDIER, 10, 10);
        const auto t = add(w, 1, SOLDIER, 500, 500);
        const auto near_old = add(w, 2, SOLDIER, 100, 100);
        const auto near_new = add(w, 2, SOLDIER, 500, 500);
        w.pending_hits.push_back(
            DelayedHit{w.units[t].id, 0, 100 * 256, 100 * 256, w.units[a].id, 0, c.weapon});
        w.step_delayed_hits();
        const std::int32_t hit = HP - 10 * 256;
        EXPECT_EQ(w.units[near_new].hp, c.at_new_place ? hit : HP) << int{c.weapon};
        // A hit that stays at the old point no longer reaches the unit it was meant for.
        EXPECT_EQ(w.units[t].hp, c.at_new_place ? hit : HP) << int{c.weapon};
        EXPECT_EQ(w.units[near_old].hp, c.at_new_place ? HP : hit) << int{c.weapon};
    }
}

// The first step ends with tick 1 and must leave the hit alone; the second reaches tick 2 and
// lands it. If hits were handled before the tick was raised, this one would come a step late.
TEST(DelayedHits, DueOnTickTLandsInTheStepThatReachesT) {
    World w = make_world();
    const auto a = add(w, 0, SOLDIER, 10, 10);
    const auto t = add(w, 1, SOLDIER, 50, 50);
    w.pending_hits.push_back(DelayedHit{w.units[t].id, 2, 0, 0, w.units[a].id, 0, W_FOLLOW});
    w.step();
    EXPECT_EQ(w.tick, 1u);
    EXPECT_EQ(w.units[t].hp, HP);
    w.step();
    EXPECT_EQ(w.units[t].hp, HP - 10 * 256);
    EXPECT_TRUE(w.pending_hits.empty());
}

// --- projectiles ---

struct ShotScene {
    World w = make_world();
    std::size_t shooter = 0, victim = 0;
    ShotScene() {
        shooter = add(w, 0, SOLDIER, 100, 100);
        victim = add(w, 1, SOLDIER, 200, 100);
    }
    // Fills a record by hand and does not put it into the world, so a test can change fields
    // first. It starts at the shooter, aims at the victim's present place 100 px away and flies 1
    // px a step, with lifetime to spare.
    projectile::Projectile shot(std::uint8_t kind = 0, std::uint8_t weapon = W_PLAIN) const {
        projectile::Projectile p;
        p.target = w.units[victim].id;
        p.target_x = w.units[victim].x;
        p.target_y = w.units[victim].y;
        p.attacker = w.units[shooter].id;
        p.x = w.units[shooter].x;
        p.y = w.units[shooter].y;
        p.speed = 256;
        p.lifetime = 1000;
        p.kind = kind;
        p.owner = 0;
        p.weapon = weapon;
        return p;
    }
    std::int32_t damage() const { return HP - w.units[victim].hp; }
};

// A shot arrives when its speed covers the remaining distance, equality included. A speed of 25600
// hits in the first step; 25599 stops 1/256 px short at 51199, uses up one step of lifetime and
// hits in the second.
TEST(Projectiles, ArrivalExactlyAtSpeed) {
    ShotScene s;
    auto p = s.shot();
    p.speed = 100 * 256;  // the distance
    s.w.projectiles = {p};
    s.w.step_projectiles();
    EXPECT_TRUE(s.w.projectiles.empty());
    EXPECT_EQ(s.damage(), 10 * 256);

    ShotScene t;
    p = t.shot();
    p.speed = 100 * 256 - 1;
    t.w.projectiles = {p};
    t.w.step_projectiles();
    ASSERT_EQ(t.w.projectiles.size(), 1u);
    EXPECT_EQ(t.w.projectiles[0].x, 200 * 256 - 1);
    EXPECT_EQ(t.w.projectiles[0].lifetime, 999);
    EXPECT_EQ(t.damage(), 0);
    t.w.step_projectiles();
    EXPECT_TRUE(t.w.projectiles.empty());
    EXPECT_EQ(t.damage(), 10 * 256);
}

// Each axis moves by offset * speed / distance in integer division. For y that is -4000 * 1001 /
// 5000 = -800.8, which becomes -800; rounding down would give -801.
TEST(Projectiles, MovesAlongTheLineWithTruncation) {
    ShotScene s;
    auto p = s.shot();
    p.x = 0;
    p.y = 0;
    p.target_x = 3000;
    p.target_y = -4000;  // distance 5000
    p.speed = 1001;
    s.w.projectiles = {p};
    s.w.step_projectiles();
    ASSERT_EQ(s.w.projectiles.size(), 1u);
    EXPECT_EQ(s.w.projectiles[0].x, 600);   // 3000 * 1001 / 5000 = 600.6
    EXPECT_EQ(s.w.projectiles[0].y, -800);  // toward zero
}

// The end of the lifetime counts as an arrival, not as a miss: the damage is dealt in full after
// one step of 1 px, although the target was 100 px away.
TEST(Projectiles, LifetimeOneArrivesAtOnce) {
    ShotScene s;
    auto p = s.shot();
    p.lifetime = 1;
    s.w.projectiles = {p};
    s.w.step_projectiles();
    EXPECT_TRUE(s.w.projectiles.empty());
    EXPECT_EQ(s.damage(), 10 * 256);
}

TEST(Projectiles, HomingShotFollowsAndLosesADeadTarget) {
    ShotScene s;
    auto p = s.shot(projectile::KIND_HOMING);
    s.w.units[s.victim].y = 150 * 256;
    s.w.projectiles = {p};
    s.w.step_projectiles();
    ASSERT_EQ(s.w.projectiles.size(), 1u);
    EXPECT_EQ(s.w.projectiles[0].target_y, 150 * 256);

    // Taken before the kill, because the aim must stay on the last place where the target was
    // alive. The body is then shifted by 5000, so a shot that still followed it would show another
    // aim.
    const Point last{s.w.units[s.victim].x, s.w.units[s.victim].y};
    s.w.kill_unit(s.victim);
    s.w.units[s.victim].x += 5000;
    s.w.step_projectiles();
    ASSERT_EQ(s.w.projectiles.size(), 1u);
    // Once its target is gone the shot becomes a straight one, so later steps have no unit left to
    // look for.
    EXPECT_EQ(s.w.projectiles[0].kind, projectile::KIND_STRAIGHT);
    EXPECT_FALSE(s.w.projectiles[0].target);
    EXPECT_EQ(s.w.projectiles[0].target_x, last.x);
    EXPECT_EQ(s.w.projectiles[0].target_y, last.y);
    // About 112 px remain at 1 px a step, so 200 steps are enough, and the bound ends the loop if
    // the shot does not arrive.
    for (int i = 0; i < 200 && !s.w.projectiles.empty(); ++i) s.w.step_projectiles();
    EXPECT_TRUE(s.w.projectiles.empty());
}

TEST(Projectiles, StraightShotKeepsItsPoint) {
    ShotScene s;
    s.w.projectiles = {s.shot(projectile::KIND_STRAIGHT)};
    s.w.units[s.victim].y = 150 * 256;
    s.w.step_projectiles();
    EXPECT_EQ(s.w.projectiles[0].target_y, 100 * 256);
}

// Lifetime 1 makes the shot arrive in this step, so the missing damage is due to the flag and not
// to a flight still under way.
TEST(Projectiles, MissedAndHallucinatedShotsVanish) {
    for (std::uint8_t flag : {projectile::FLAG_MISSED, projectile::FLAG_HALLUCINATION}) {
        ShotScene s;
        auto p = s.shot();
        p.lifetime = 1;
        p.flags = flag;
        s.w.projectiles = {p};
        s.w.step_projectiles();
        EXPECT_TRUE(s.w.projectiles.empty()) << int{flag};
        EXPECT_EQ(s.damage(), 0) << int{flag};
    }
}

// The first record arrives with a weapon number outside the table and goes without dealing damage.
// The one behind it in the list must survive that removal.
TEST(Projectiles, InvalidWeaponRemovesTheRecord) {
    ShotScene s;
    auto p = s.shot();
    p.lifetime = 1;
    p.weapon = 200;
    s.w.projectiles = {p, s.shot()};
    s.w.step_projectiles();
    ASSERT_EQ(s.w.projectiles.size(), 1u);
    EXPECT_EQ(s.w.projectiles[0].weapon, W_PLAIN);
    EXPECT_EQ(s.damage(), 0);
}

struct BounceScene {
    World w = make_world();
    std::size_t shooter = 0;
    BounceScene() { shooter = add(w, 0, SOLDIER, 100, 100); }
    // The shot starts on its target and can fly 4096 px a step, so an arrival takes one step,
    // after a bounce too, and the tests can count hits by steps. Whatever was in flight before is
    // replaced.
    void fire_at(std::size_t target) {
        projectile::Projectile p;
        p.target = w.units[target].id;
        p.target_x = w.units[target].x;
        p.target_y = w.units[target].y;
        p.attacker = w.units[shooter].id;
        p.x = w.units[target].x;
        p.y = w.units[target].y;
        p.speed = 1 << 20;
        p.lifetime = 5;
        p.kind = projectile::KIND_BOUNCING;
        p.weapon = W_GLAIVE;
        p.bounces_left = 3;
        w.projectiles = {p};
    }
    std::int32_t damage(std::size_t i) const { return HP - w.units[i].hp; }
};

// The damage is divided by 1, 3 and 9, giving 90, 30 and 10 points. From a the nearest is b at 40
// px, with c at 60 px. From b the shot goes to c at about 72 px, as d is about 102 px away. From c
// to d it is about 45 px, but the third hit was the last.
TEST(Projectiles, BouncesFullThenThirdThenNinth) {
    BounceScene s;
    const auto a = add(s.w, 1, SOLDIER, 500, 500);
    const auto b = add(s.w, 1, SOLDIER, 540, 500);
    const auto c = add(s.w, 2, SOLDIER, 500, 560);
    const auto d = add(s.w, 1, SOLDIER, 520, 600);
    s.fire_at(a);
    s.w.step_projectiles();
    EXPECT_EQ(s.damage(a), 90 * 256);
    ASSERT_EQ(s.w.projectiles.size(), 1u);
    const auto& p = s.w.projectiles[0];
    EXPECT_EQ(p.bounces_left, 2);
    // The bounce sets a lifetime of its own, neither the 5 the shot started with nor the 50 in the
    // weapon entry.
    EXPECT_EQ(p.lifetime, 30);
    EXPECT_EQ(p.target, s.w.units[b].id);
    EXPECT_EQ(p.previous_target, s.w.units[a].id);
    EXPECT_EQ(p.x, 500 * 256);
    s.w.step_projectiles();
    EXPECT_EQ(s.damage(b), 90 * 256 / 3);
    ASSERT_EQ(s.w.projectiles.size(), 1u);
    // From b, a (40 px) is nearer than c, but a was hit just before.
    EXPECT_EQ(s.w.projectiles[0].target, s.w.units[c].id);
    s.w.step_projectiles();
    EXPECT_EQ(s.damage(c), 90 * 256 / 9);
    EXPECT_TRUE(s.w.projectiles.empty());
    EXPECT_EQ(s.damage(a), 90 * 256);
    EXPECT_EQ(s.damage(d), 0);
}

TEST(Projectiles, BounceCandidates) {
    // Only visible enemies within 96 px of the hit point; ties to the lowest index.
    BounceScene s;
    const auto a = add(s.w, 1, SOLDIER, 500, 500);
    const auto own = add(s.w, 0, SOLDIER, 510, 500);
    const auto cloaked = add(s.w, 1, SOLDIER, 490, 500);
    s.w.units[cloaked].status.cloaked = true;
    const auto beyond = add(s.w, 1, SOLDIER, 500, 500);
    // Shifted after the spawn because spawn_px takes whole pixels. 96 px are 24576, so 24577 is
    // the first distance out of reach.
    s.w.units[beyond].x += 24577;
    const auto edge = add(s.w, 1, SOLDIER, 500, 500);
    s.w.units[edge].y += 24576;  // exactly 96 px
    const auto tie = add(s.w, 1, SOLDIER, 500, 500);
    s.w.units[tie].y -= 24576;
    s.fire_at(a);
    s.w.step_projectiles();
    ASSERT_EQ(s.w.projectiles.size(), 1u);
    EXPECT_EQ(s.w.projectiles[0].target, s.w.units[edge].id);
    (void)own;

    // An ally on the same team is no candidate either; then nothing is left and the glaive ends.
    BounceScene t;
    const auto x = add(t.w, 1, SOLDIER, 500, 500);
    const auto ally = add(t.w, 2, SOLDIER, 520, 500);
    t.w.players[2].team = t.w.players[0].team;
    t.fire_at(x);
    t.w.step_projectiles();
    EXPECT_TRUE(t.w.projectiles.empty());
    EXPECT_EQ(t.damage(ally), 0);
}

TEST(Projectiles, BounceWithoutNewVictimAfterTheSecondHitEnds) {
    BounceScene s;
    const auto a = add(s.w, 1, SOLDIER, 500, 500);
    const auto b = add(s.w, 1, SOLDIER, 520, 500);
    s.fire_at(a);
    s.w.step_projectiles();
    // The second hit leaves one bounce, but the other enemy is the one hit just before, so the
    // shot ends early.
    s.w.step_projectiles();
    EXPECT_TRUE(s.w.projectiles.empty());  // never back to a
    EXPECT_EQ(s.damage(a), 90 * 256);
    EXPECT_EQ(s.damage(b), 90 * 256 / 3);
}

TEST(Projectiles, OtherBounceCounts) {
    BounceScene s;
    const auto a = add(s.w, 1, SOLDIER, 500, 500);
    s.fire_at(a);
    s.w.projectiles[0].bounces_left = 5;  // any other count
    s.w.step_projectiles();
    EXPECT_EQ(s.damage(a), 128);  // 90 * 256 / 4294967295 is 0, and every hit deals half a point
    EXPECT_TRUE(s.w.projectiles.empty());

    BounceScene t;
    const auto b = add(t.w, 1, SOLDIER, 500, 500);
    t.fire_at(b);
    // With no bounces left the record goes before it deals damage, so not even the half point of
    // the case above is dealt.
    t.w.projectiles[0].bounces_left = 0;
    t.w.step_projectiles();
    EXPECT_TRUE(t.w.projectiles.empty());
    EXPECT_EQ(t.damage(b), 0);
}

// Strikes lie 7 ticks apart: a field started on tick 100 hits on 107 and 114, provided lifetime is
// left after that step. Tick 107 is the eighth step, where a lifetime of 8 is used up and 9 has 1
// left. Tick 114 is the fifteenth, where 16 has 1 left.
TEST(Projectiles, PersistentFieldLifetimes) {
    struct Case {
        std::int32_t lifetime;
        int hits;
        std::uint64_t last_hit;
    };
    for (const Case c : {Case{8, 0, 0}, Case{9, 1, 107}, Case{16, 2, 114}}) {
        ShotScene s;
        s.w.tick = 100;
        ASSERT_TRUE(s.w.spawn_persistent_field(s.shooter, s.w.game_data->weapons[W_PLAIN], 200 * 256,
                                               100 * 256));
        auto& f = s.w.projectiles.back();
        f.weapon = W_PLAIN;
        f.target = s.w.units[s.victim].id;  // to see the hits
        f.lifetime = c.lifetime;
        std::uint64_t last = 0;
        int hits = 0;
        // step_projectiles does not advance the clock, so the loop does. Its forty ticks outlast
        // the longest lifetime of 16, so the field must be gone at the end.
        for (; s.w.tick < 140; ++s.w.tick) {
            const auto before = s.damage();
            s.w.step_projectiles();
            if (s.damage() != before) {
                ++hits;
                last = s.w.tick;
            }
        }
        EXPECT_EQ(hits, c.hits) << c.lifetime;
        EXPECT_EQ(last, c.last_hit) << c.lifetime;
        EXPECT_TRUE(s.w.projectiles.empty()) << c.lifetime;
    }
}

// The counter holds the serial to hand out next. After the highest value it skips 0 and goes on
// with 1, and a counter found at 0 also yields 1.
TEST(Projectiles, SerialNeverZero) {
    ShotScene s;
    s.w.projectile_serial = 0xFFFFFFFFu;
    ASSERT_TRUE(s.w.spawn_point_bullet(s.shooter, 0, 1, 1));
    EXPECT_EQ(s.w.projectiles.back().serial, 0xFFFFFFFFu);
    EXPECT_EQ(s.w.projectile_serial, 1u);
    s.w.projectile_serial = 0;
    EXPECT_EQ(s.w.next_projectile_serial(), 1u);
    EXPECT_EQ(s.w.next_projectile_serial(), 2u);
}

TEST(Projectiles, SpawnedRecordsKnowTheirAttackerAndTick) {
    ShotScene s;
    s.w.tick = 42;
    ASSERT_TRUE(s.w.spawn_projectile(s.shooter, s.victim, W_PLAIN, s.w.game_data->weapons[W_PLAIN]));
    EXPECT_EQ(s.w.projectiles.back().attacker, s.w.units[s.shooter].id);
    EXPECT_EQ(s.w.projectiles.back().tick, 42u);
    EXPECT_FALSE(s.w.projectiles.back().previous_target);
}

// --- nuclear strikes ---

struct NukeScene {
    World w = WorldBuilder(effects_data()).players({Race::Veveda, Race::Vare}).build();
    std::size_t ghost = 0, silo = 0;
    static constexpr std::int32_t TX = 1000, TY = 1000;  // target, pixels
    // The ghost stands offset_fixed / 256 px to the left of the target. The offset is applied
    // after the spawn, since spawn_px takes whole pixels and the tests need steps of 1/256 px.
    explicit NukeScene(std::int64_t offset_fixed = 0) {
        ghost = add(w, 0, GHOST, TX, TY);
        w.units[ghost].x = static_cast<std::int32_t>(TX * 256 - offset_fixed);
        silo = add(w, 0, SILO, 300, 300);
        w.units[silo].has_nuke = true;
        w.units[silo].addon_attached = true;
        // EXPECT and not ASSERT, because a fatal assertion returns from its function and does not
        // compile in a constructor.
        EXPECT_TRUE(w.launch_nuke(w.units[ghost].id, TX, TY));
    }
    // The order of the phases matters: a shot dropped by step_nukes does not move until the next
    // tick. The alerts are emptied first, so what a test finds there belongs to the tick just run.
    void tick() {
        w.tick += 1;
        w.nuke_alerts.clear();
        w.step_projectiles();
        w.step_nukes();
    }
};

// Limits are in 1/256 px: sight 9 gives 9 * 32 * 256 = 73728, a blinded ghost has 64 px = 16384,
// and upgrade 20 raises the limit to 352 px = 90112. Within it the ghost stops, the missile starts
// and the timer falls from 90 to 89. At 1/256 px more the ghost walks one step of 512 and the
// countdown does not begin.
TEST(Nukes, HoldAndWalkDistances) {
    struct Case {
        const char* name;
        std::int64_t offset;
        void (*setup)(World&, std::size_t);
        bool holds;
    };
    const Case cases[] = {
        {"sight 9 at 73728", 73728, nullptr, true},
        {"sight 9 at 73729", 73729, nullptr, false},
        {"blind at 16384", 16384, [](World& w, std::size_t g) { w.units[g].status.blind_timer = 1; }, true},
        {"blind at 16385", 16385, [](World& w, std::size_t g) { w.units[g].status.blind_timer = 1; }, false},
        {"upgraded at 90112", 90112, [](World& w, std::size_t) { w.players[0].upgrade_levels[20] = 1; }, true},
        {"upgraded at 90113", 90113, [](World& w, std::size_t) { w.players[0].upgrade_levels[20] = 1; }, false},
        {"other upgrade", 73729, [](World& w, std::size_t) { w.players[0].upgrade_levels[25] = 1; }, false},
    };
    for (const Case& c : cases) {
        NukeScene s(c.offset);
        if (c.setup) c.setup(s.w, s.ghost);
        s.w.units[s.ghost].waypoints.push_back({0, 0});
        const std::int32_t x0 = s.w.units[s.ghost].x;
        s.tick();
        ASSERT_EQ(s.w.nuke_strikes.size(), 1u) << c.name;
        const NukeStrike& k = s.w.nuke_strikes[0];
        if (c.holds) {
            EXPECT_EQ(k.timer, 89) << c.name;
            EXPECT_NE(k.missile, 0u) << c.name;
            EXPECT_TRUE(s.w.units[s.ghost].waypoints.empty()) << c.name;
            EXPECT_EQ(s.w.units[s.ghost].x, x0) << c.name;
        } else {
            EXPECT_EQ(k.timer, 90) << c.name;
            EXPECT_EQ(k.missile, 0u) << c.name;
            EXPECT_EQ(s.w.units[s.ghost].x, x0 + 512) << c.name;
        }
    }
}

TEST(Nukes, LaunchClimbWarningDropAndEnd) {
    NukeScene s;
    const auto too_far = add(s.w, 1, SOLDIER, NukeScene::TX, NukeScene::TY);
    s.w.units[too_far].x -= 16 * 256;  // neither aimed at nor inside the blast
    const auto just_out = add(s.w, 1, SOLDIER, NukeScene::TX, NukeScene::TY);
    s.w.units[just_out].y += 1024;  // listed first, but one 1/256 px beyond the reach
    const auto enemy = add(s.w, 1, SOLDIER, NukeScene::TX, NukeScene::TY);
    s.w.units[enemy].x += 1023;
    // 1023 off on both axes is still within reach, so the drop must pick this unit although it
    // comes last in the list.
    s.w.units[enemy].y -= 1023;
    s.tick();
    const std::uint32_t missile_id = s.w.nuke_strikes[0].missile;
    const SimUnit* m = s.w.unit(missile_id);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->unit_type, MISSILE);
    EXPECT_TRUE(m->invincible);
    EXPECT_EQ(m->spawner, s.w.units[s.ghost].id);
    // The climb gains 33 a tick and moves by the new speed: 33 after the first tick, 33 + 66 = 99
    // after the second.
    EXPECT_EQ(m->current_speed, 33);
    EXPECT_EQ(m->x, 300 * 256);
    EXPECT_EQ(m->y, 300 * 256 - 33);
    s.tick();
    m = s.w.unit(missile_id);
    EXPECT_EQ(m->current_speed, 66);
    EXPECT_EQ(m->y, 300 * 256 - 99);

    int warnings = 0;
    std::int32_t warned_at = 0;
    // Runs up to the tick before the drop. The timer goes on below zero: the missile is taken away
    // at 0, and nothing is in flight until -250.
    while (s.w.nuke_strikes[0].timer > -249) {
        s.tick();
        if (!s.w.nuke_alerts.empty()) {
            ++warnings;
            warned_at = s.w.nuke_strikes[0].timer;
            EXPECT_EQ(s.w.nuke_alerts[0], (Point{NukeScene::TX, NukeScene::TY}));
        }
        if (s.w.nuke_strikes[0].timer == 1) {
            EXPECT_TRUE(s.w.unit(missile_id)->alive);
        } else if (s.w.nuke_strikes[0].timer == 0) {
            EXPECT_FALSE(s.w.unit(missile_id)->alive);  // hidden in the gap
        }
    }
    EXPECT_EQ(warnings, 1);
    EXPECT_EQ(warned_at, 45);
    EXPECT_EQ(s.w.unit(missile_id)->y, 0);  // the climb stops at the top of the map
    EXPECT_TRUE(s.w.projectiles.empty());

    s.tick();  // timer -250: the drop
    ASSERT_EQ(s.w.projectiles.size(), 1u);
    const projectile::Projectile& p = s.w.projectiles[0];
    EXPECT_EQ(p.target, s.w.units[enemy].id);
    EXPECT_FALSE(p.previous_target);
    EXPECT_EQ(p.target_x, NukeScene::TX * 256);
    EXPECT_EQ(p.target_y, NukeScene::TY * 256);
    EXPECT_EQ(p.x, NukeScene::TX * 256);
    EXPECT_EQ(p.y, NukeScene::TY * 256 - 81920);
    EXPECT_EQ(p.speed, 66);  // 33, and the first speed-up of the same tick
    EXPECT_EQ(p.lifetime, 300);
    EXPECT_EQ(p.weapon, 31);
    EXPECT_EQ(p.explosion_type, 5);
    EXPECT_EQ(p.attacker, s.w.units[s.ghost].id);
    EXPECT_EQ(p.tick, s.w.tick);
    EXPECT_NE(p.serial, 0u);
    m = s.w.unit(missile_id);
    // The hidden missile comes back for the drop, turned downwards, and from now on takes its
    // height from the falling shot.
    EXPECT_TRUE(m->alive);
    EXPECT_EQ(m->facing, 128);
    EXPECT_EQ(m->y, p.y);

    s.tick();
    EXPECT_EQ(s.w.projectiles[0].speed, 99);
    // The shot moved by 66, the speed it had before this tick, and was sped up to 99 afterwards,
    // because step_projectiles runs before step_nukes. The climb speeds up first and then moves.
    EXPECT_EQ(s.w.projectiles[0].y, NukeScene::TY * 256 - 81920 + 66);
    EXPECT_EQ(s.w.unit(missile_id)->y, s.w.projectiles[0].y);

    int ticks = 0;
    while (!s.w.projectiles.empty() && ticks < 400) {
        s.tick();
        ++ticks;
    }
    EXPECT_TRUE(s.w.projectiles.empty());
    EXPECT_TRUE(s.w.nuke_strikes.empty());
    EXPECT_FALSE(s.w.unit(missile_id)->alive);
    EXPECT_TRUE(s.w.unit(missile_id)->order.is<Order::Die>());
    // 2 * 256000 / 3 = 170666, cut to whole points: 666 * 256 = 170496. That is more than the 500
    // in the weapon entry.
    EXPECT_EQ(HP - s.w.units[enemy].hp, 2 * HP / 3 / 256 * 256);  // two thirds of its table hit points
    EXPECT_EQ(s.w.units[too_far].hp, HP);
}

TEST(Nukes, WholeStrikeThroughTheStep) {
    // The ghost stands 100 px short of the target, so crowd separation leaves the victim there.
    NukeScene s(100 * 256);
    const auto enemy = add(s.w, 1, SOLDIER, NukeScene::TX, NukeScene::TY);
    std::uint64_t drop_tick = 0;
    // Here the full step takes the place of the scene's own tick, so the order of its phases is
    // tested too: in the tick it appears, the drop must still be at its starting height, 81920 /
    // 256 = 320 px above the target.
    for (int i = 0; i < 600 && !s.w.nuke_strikes.empty(); ++i) {
        s.w.step();
        if (drop_tick == 0 && !s.w.projectiles.empty()) {
            drop_tick = s.w.tick;
            EXPECT_EQ(s.w.projectiles[0].y, NukeScene::TY * 256 - 81920);  // not moved yet
        }
    }
    EXPECT_EQ(drop_tick, 340u);  // 90 + 250 ticks after the launch
    EXPECT_TRUE(s.w.nuke_strikes.empty());
    EXPECT_TRUE(s.w.projectiles.empty());
    EXPECT_EQ(HP - s.w.units[enemy].hp, 2 * HP / 3 / 256 * 256);  // two thirds of its table hit points
    EXPECT_EQ(s.w.count_units(0, MISSILE), 0u);
}

TEST(Nukes, ClimbSpeedStopsAt8533) {
    NukeScene s;
    s.tick();
    SimUnit* m = s.w.unit(s.w.nuke_strikes[0].missile);
    // Starts near the top speed and far from the map's upper edge, so the stop at height 0 does
    // not interfere. 8520 + 33 = 8553 is cut to 8533, and the move uses the cut value.
    m->current_speed = 8520;
    m->y = 1500 * 256;
    s.tick();
    EXPECT_EQ(m->current_speed, 8533);
    EXPECT_EQ(m->y, 1500 * 256 - 8533);
    s.tick();
    EXPECT_EQ(m->current_speed, 8533);
}

TEST(Nukes, KilledCasterCancelsTheStrikeAndTheMissileIsCleanedUp) {
    struct Case {
        const char* name;
        bool aboard;  // the ghost rides in a transport, which is what dies
    } cases[] = {{"ghost killed", false}, {"ghost killed with its transport", true}};
    for (const Case& c : cases) {
        NukeScene s;
        for (int i = 0; i < 10; ++i) s.tick();
        const std::uint32_t missile_id = s.w.nuke_strikes[0].missile;
        ASSERT_TRUE(s.w.unit(missile_id)->alive) << c.name;
        std::size_t victim = s.ghost;
        if (c.aboard) {
            victim = add(s.w, 0, SOLDIER, NukeScene::TX, NukeScene::TY);
            // The passenger is linked both ways and marked not alive, so the strike must be
            // cancelled although the ghost is neither the unit killed nor alive at that moment.
            s.w.units[victim].passengers.push_back(s.w.units[s.ghost].id);
            s.w.units[s.ghost].carried_by = s.w.units[victim].id;
            s.w.units[s.ghost].alive = false;
        }
        s.w.kill_unit(victim);
        // The strike goes with the kill itself; the missile is cleaned up in the tick that
        // follows.
        EXPECT_TRUE(s.w.nuke_strikes.empty()) << c.name;
        s.tick();
        EXPECT_FALSE(s.w.unit(missile_id)->alive) << c.name;
        EXPECT_TRUE(s.w.unit(missile_id)->order.is<Order::Die>()) << c.name;
        // The drop falls 340 ticks after the launch, so 400 more ticks are enough to see one that
        // was not cancelled.
        for (int i = 0; i < 400; ++i) {
            s.tick();
            ASSERT_TRUE(s.w.projectiles.empty()) << c.name << ": no drop falls";
        }
    }
}

TEST(Nukes, BlindedGhostPausesTheCountdown) {
    // 50000 lies between the blinded limit of 16384 and the normal one of 73728, so the ghost
    // holds until it is blinded and then has to walk. The timer rests at 85, keeping what was
    // already counted.
    NukeScene s(50000);
    for (int i = 0; i < 5; ++i) s.tick();
    EXPECT_EQ(s.w.nuke_strikes[0].timer, 85);
    s.w.units[s.ghost].status.blind_timer = 10;
    s.tick();
    EXPECT_EQ(s.w.nuke_strikes[0].timer, 85);
    EXPECT_GT(s.w.units[s.ghost].x, NukeScene::TX * 256 - 50000);
}

TEST(Nukes, MissingSiloLeavesTheStrikeWithoutAMissile) {
    NukeScene s;
    // No unit has this id, so there is no place to start a missile from, but the countdown goes on
    // without it.
    s.w.nuke_strikes[0].silo = 9999;
    s.tick();
    EXPECT_EQ(s.w.nuke_strikes[0].missile, 0u);
    EXPECT_EQ(s.w.nuke_strikes[0].timer, 89);
}

// --- larvae ---

struct LarvaScene {
    World w = make_world();
    std::size_t hatchery = 0;
    std::int32_t hx = 320, hy = 320;
    explicit LarvaScene(std::int32_t x = 320, std::int32_t y = 320, bool creep_all = true) : hx(x), hy(y) {
        hatchery = add(w, 0, HATCHERY, hx, hy);
        // A set flag would let a rebuild replace the creep written by hand. It is cleared after
        // the spawn above, and tests that place another building clear it again.
        w.creep_dirty = false;
        std::fill(w.creep.begin(), w.creep.end(), creep_all ? 1 : 0);
        w.act_log.emplace();
    }
    void creep_at(std::int32_t px, std::int32_t py, std::uint8_t v) {
        w.creep[static_cast<std::size_t>(py / 32) * w.terrain.width + static_cast<std::size_t>(px / 32)] = v;
    }
    // Parent 0 stands for the scene's own hatchery; another value makes the larva belong to that
    // id. The offsets are in 1/256 px, so a test can step just past a limit.
    std::size_t larva(std::int32_t dx_fixed, std::int32_t dy_fixed, std::uint32_t parent = 0) {
        const auto i = add(w, 0, LARVA, hx, hy);
        w.units[i].x += dx_fixed;
        w.units[i].y += dy_fixed;
        w.units[i].spawner = parent != 0 ? parent : w.units[hatchery].id;
        return i;
    }
    std::vector<Point> larvae() const {
        std::vector<Point> out;
        for (const SimUnit& u : w.units) {
            if (u.unit_type == LARVA && u.spawner == w.units[hatchery].id && u.alive) {
                out.push_back({fixed_to_px(u.x), fixed_to_px(u.y)});
            }
        }
        return out;
    }
};

// The timer starts at 0, so the first step spawns at once and sets it to 296. After 295 more steps
// it stands at 1, and the next one spawns again and sets it back.
TEST(Larvae, TimerRunsAt296) {
    LarvaScene s;
    s.w.step_larvae();
    ASSERT_EQ(s.larvae().size(), 1u);
    EXPECT_EQ(s.larvae()[0], (Point{320, 320 + 20 + 10}));
    EXPECT_EQ(s.w.units[s.hatchery].larva_timer, 296);
    for (int i = 0; i < 295; ++i) s.w.step_larvae();
    EXPECT_EQ(s.larvae().size(), 1u);
    EXPECT_EQ(s.w.units[s.hatchery].larva_timer, 1);
    s.w.step_larvae();
    EXPECT_EQ(s.larvae().size(), 2u);
    EXPECT_EQ(s.w.units[s.hatchery].larva_timer, 296);
    EXPECT_TRUE(s.w.act_log->empty());  // the step records nothing
}

// The distance is taken on each axis by itself and includes 65536, which is 256 px, so a larva
// that far off on both axes still counts. With three counted the step spawns nothing and leaves
// the timer at 5; with two it falls to 4. The command answers QueueFull and records nothing.
TEST(Larvae, AtMostThreeWithin256Px) {
    struct Case {
        const char* name;
        std::int32_t dx, dy;
        std::uint32_t other_parent;
        bool counts;
    };
    const Case cases[] = {
        {"at 256 px on both axes", 65536, 65536, 0, true},
        {"at -256 px", -65536, -65536, 0, true},
        {"a 1/256 px further in x", 65537, 0, 0, false},
        {"a 1/256 px further in y", 0, -65537, 0, false},
        {"another hatchery's", 0, 0, 999, false},
    };
    for (const Case& c : cases) {
        LarvaScene s;
        s.larva(0, 0);
        s.larva(10, 10);
        s.larva(c.dx, c.dy, c.other_parent);
        s.w.units[s.hatchery].larva_timer = 5;
        const std::size_t before = s.w.units.size();
        s.w.step_larvae();
        if (c.counts) {
            EXPECT_EQ(s.w.units.size(), before) << c.name;
            EXPECT_EQ(s.w.units[s.hatchery].larva_timer, 5) << c.name;
        } else {
            EXPECT_EQ(s.w.units[s.hatchery].larva_timer, 4) << c.name;
        }
        LarvaScene cmd;
        cmd.larva(0, 0);
        cmd.larva(10, 10);
        cmd.larva(c.dx, c.dy, c.other_parent);
        const auto r = cmd.w.spawn_larva(cmd.w.units[cmd.hatchery].id);
        if (c.counts) {
            EXPECT_FAILS_WITH(r, SimError::QueueFull) << c.name;
            EXPECT_TRUE(cmd.w.act_log->empty()) << c.name;
        } else {
            EXPECT_TRUE(r) << c.name;
        }
    }
}

TEST(Larvae, TwoLarvaeGetAThirdDeadOnesDoNotCount) {
    LarvaScene s;
    s.larva(0, 0);
    const auto dead = s.larva(0, 0);
    s.larva(0, 0);
    s.w.units[dead].alive = false;
    s.w.step_larvae();
    EXPECT_EQ(s.larvae().size(), 3u);
}

// The spots lie 10 px outside the box: below 320 + 20 + 10 = 350, left 320 - 40 - 10 = 270, right
// 320 + 44 + 10 = 374, above 320 - 30 - 10 = 280. They are tried in that order and the first on
// creep is taken; without creep the one below serves.
TEST(Larvae, SpotOrder) {
    // hx 320, hy 320; extents l 40, u 30, r 44, d 20.
    struct Case {
        const char* name;
        std::vector<Point> creep_tiles;
        Point spot;
    };
    const Case cases[] = {
        {"below", {{320, 350}}, {320, 350}},
        {"left", {{270, 320}}, {270, 320}},
        {"right", {{374, 320}}, {374, 320}},
        {"above", {{320, 280}}, {320, 280}},
        {"right before above", {{374, 320}, {320, 280}}, {374, 320}},
        {"no creep", {}, {320, 350}},
    };
    for (const Case& c : cases) {
        for (bool command : {false, true}) {
            LarvaScene s(320, 320, false);
            for (const Point& t : c.creep_tiles) s.creep_at(t.x, t.y, 1);
            if (command) {
                ASSERT_TRUE(s.w.spawn_larva(s.w.units[s.hatchery].id)) << c.name;
            } else {
                s.w.step_larvae();
            }
            ASSERT_EQ(s.larvae().size(), 1u) << c.name;
            EXPECT_EQ(s.larvae()[0], c.spot) << c.name << (command ? " (command)" : " (step)");
        }
    }
}

TEST(Larvae, StepFurtherOutMustBeWalkableOrOnCreep) {
    // The spot below is on creep but its step further out is neither walkable nor on creep.
    auto data = effects_data();
    const auto build = [&](bool block) {
        WorldBuilder b(data);
        b.players({Race::Vare});
        // The step further out adds 22 px to the spot (320, 350) and reaches (320, 372), which
        // falls into cell (40, 46) of 8 px each.
        if (block) b.block_cell(320 / 8, 372 / 8);
        return b;
    };
    for (bool blocked : {false, true}) {
        LarvaScene s;
        // A new world makes the old index meaningless, so the hatchery is added again and the
        // creep flag cleared before creep is written.
        s.w = build(blocked).build();
        s.hatchery = add(s.w, 0, HATCHERY, 320, 320);
        s.w.creep_dirty = false;
        s.creep_at(320, 350, 1);
        s.creep_at(270, 320, 1);
        ASSERT_TRUE(s.w.spawn_larva(s.w.units[s.hatchery].id));
        EXPECT_EQ(s.larvae()[0], blocked ? (Point{270, 320}) : (Point{320, 350})) << blocked;
        // On creep, the blocked cell is accepted after all.
        if (blocked) {
            EXPECT_FALSE(s.w.larva_spot_clear(320, 350, 0, 22));
            s.creep_at(320, 372, 1);
            EXPECT_TRUE(s.w.larva_spot_clear(320, 350, 0, 22));
        }
    }
}

TEST(Larvae, BottomRightHalfSpotForTheCommandOnly) {
    LarvaScene s(320, 300, false);
    s.creep_at(362, 330, 1);  // x = 320 + (40 + 44 + 1) / 2; no other spot's tile
    ASSERT_TRUE(s.w.spawn_larva(s.w.units[s.hatchery].id));
    EXPECT_EQ(s.larvae()[0], (Point{362, 330}));
    EXPECT_EQ(s.w.larva_spot_below_right(s.w.units[s.hatchery].id), (Point{362, 330}));
    EXPECT_FALSE(s.w.larva_spot_below_right(999));

    LarvaScene t(320, 300, false);
    t.creep_at(362, 330, 1);
    // The step does not try the half spot. It finds no creep at its four spots and falls back to
    // the one below, at y = 300 + 20 + 10 = 330.
    t.w.step_larvae();
    EXPECT_EQ(t.larvae()[0], (Point{320, 330}));
}

TEST(Larvae, BottomEdgeOfTheMap) {
    // 64 tiles: the map ends at 2048 px.  Below: (320, 2040), its step 2062 is off the map.
    LarvaScene s(320, 2010);
    s.w.step_larvae();
    ASSERT_EQ(s.larvae().size(), 1u);
    EXPECT_EQ(s.larvae()[0], (Point{270, 2010}));

    // No creep at all: the untested spot below would lie off the map, so the larva is kept on it.
    LarvaScene bare(320, 2030, false);
    bare.w.step_larvae();
    ASSERT_TRUE(bare.w.spawn_larva(bare.w.units[bare.hatchery].id));
    ASSERT_EQ(bare.larvae().size(), 2u);
    // 2030 + 20 + 10 = 2060 is pulled back to 2047, the last pixel row, by the step and by the
    // command alike.
    for (const Point& p : bare.larvae()) EXPECT_EQ(p, (Point{320, 2047}));
}

TEST(Larvae, LairsAndHivesOnlyWhenCompleted) {
    for (std::uint16_t type : {std::uint16_t{132}, std::uint16_t{133}}) {
        LarvaScene s;
        const auto lair = add(s.w, 1, type, 1000, 1000);
        s.w.creep_dirty = false;
        s.w.step_larvae();
        EXPECT_EQ(s.w.count_units(1, LARVA), 1u) << type;
        EXPECT_TRUE(s.w.spawn_larva(s.w.units[lair].id)) << type;
        EXPECT_EQ(s.w.count_units(1, LARVA), 2u) << type;
    }
    LarvaScene s;
    s.w.units[s.hatchery].completed = false;
    s.w.step_larvae();
    EXPECT_TRUE(s.larvae().empty());
    // An unfinished hatchery is passed over entirely: its timer is not started either.
    EXPECT_EQ(s.w.units[s.hatchery].larva_timer, 0);
}

TEST(Larvae, SpawnLarvaErrorsAndRecording) {
    LarvaScene s;
    const auto soldier = add(s.w, 0, SOLDIER, 50, 50);
    // An id that names no unit gives BadUnit; a unit of the wrong type, unfinished or dead gives
    // MissingRequirements. None of these refusals may reach the log.
    EXPECT_FAILS_WITH(s.w.spawn_larva(999), SimError::BadUnit);
    EXPECT_FAILS_WITH(s.w.spawn_larva(0), SimError::BadUnit);
    EXPECT_FAILS_WITH(s.w.spawn_larva(s.w.units[soldier].id), SimError::MissingRequirements);
    s.w.units[s.hatchery].completed = false;
    EXPECT_FAILS_WITH(s.w.spawn_larva(s.w.units[s.hatchery].id), SimError::MissingRequirements);
    s.w.units[s.hatchery].completed = true;
    s.w.units[s.hatchery].alive = false;
    EXPECT_FAILS_WITH(s.w.spawn_larva(s.w.units[s.hatchery].id), SimError::MissingRequirements);
    s.w.units[s.hatchery].alive = true;
    EXPECT_TRUE(s.w.act_log->empty());

    // The command neither waits for the timer nor sets it, so 200 must still be there after three
    // larvae.
    s.w.units[s.hatchery].larva_timer = 200;
    s.w.tick = 77;
    const std::uint32_t id = s.w.units[s.hatchery].id;
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(s.w.spawn_larva(id)) << i;
    EXPECT_FAILS_WITH(s.w.spawn_larva(id), SimError::QueueFull);
    EXPECT_EQ(s.larvae().size(), 3u);
    EXPECT_EQ(s.w.units[s.hatchery].larva_timer, 200);
    ASSERT_EQ(s.w.act_log->size(), 3u);
    EXPECT_EQ((*s.w.act_log)[0], (ActEntry{77, RecAct::SpawnLarva{id}}));

    LarvaScene quiet;
    quiet.w.act_log.reset();
    EXPECT_TRUE(quiet.w.spawn_larva(quiet.w.units[quiet.hatchery].id));
    EXPECT_EQ(quiet.larvae().size(), 1u);
}

// The calls leave the map in three ways: x = -1 for the spot itself, 2026 + 22 = 2048 as the first
// pixel outside, and 10 - 22 = -12 for the step alone. The flag still being set shows that each
// was refused before the creep was rebuilt.
TEST(Larvae, SpotTestBoundsComeBeforeTheCreepRebuild) {
    LarvaScene s;
    s.w.creep_dirty = true;
    const std::int32_t width_px = 64 * 32;
    EXPECT_FALSE(s.w.larva_spot_clear(-1, 100, 0, 22));
    EXPECT_FALSE(s.w.larva_spot_clear(width_px - 22, 100, 22, 0));
    EXPECT_FALSE(s.w.larva_spot_clear(100, 10, 0, -22));
    EXPECT_TRUE(s.w.creep_dirty);
}

}  // namespace
}  // namespace vornakel::sim

// Tables for the unit, projectile and overlay steps: a body script whose slot k sets frame k,
// units, weapons and overlay images around it, and a World of two Vare players.
#pragma once

#include <cstdlib>
#include <string>

#include "fixtures/game_data_builder.hpp"
#include "fixtures/iscript.hpp"
#include "fixtures/world_builder.hpp"
#include "sim/world.hpp"
#include "unit_anim.hpp"

namespace vornakel::unit_anim::testing {

// Unit types.
inline constexpr std::uint16_t SOLDIER = 1, FLYER = 3, TOWER = 5, GUN = 6, MISSILE = 14, MEDIC = 34;
inline constexpr std::uint16_t VARE_WORKER = 41, VEDADOD_WORKER = 64, OTHER_WORKER = 7, FACTORY = 113;
inline constexpr std::uint16_t HALL = 106, MORPHED = 132, REFINERY = 149, CASTER = 8, GUNNER = 9;
// Images.
inline constexpr std::uint16_t BODY = 200, GUN_IMAGE = 201, MISSILE_IMAGE = 202, SHOT = 203, HIT = 204;
inline constexpr std::uint16_t LAUNCH = 205, STRIDE = 206, PUFF = 207, HALL_IMAGE = 208, NO_WORK = 209;
inline constexpr std::uint16_t FRAMELESS = 210, BUILD_ANIM = 211, WORK_SPARK = 212, GUNNER_IMAGE = 213;
// Weapons: on the target, on the attacker, a projectile, an invisible sprite, a launcher.
inline constexpr std::uint8_t ON_TARGET = 1, ON_SELF = 2, BULLET = 3, INVISIBLE = 4, LAUNCHER = 5;

// Slot k of the body sets frame k. Attacks, burrowing and the death end after a few ticks; the
// others loop. Slot 12 sets its frame late; slot 11 (frame 40) spawns a walk overlay and a puff.
// The gunner's attack fires the launcher.
inline std::string motion_scripts() {
    std::string s = "loop:\n  wait 1\n  goto loop\n";
    const auto slot = [&](int k, bool ends) {
        // Slot 12 sets its frame a tick late, so a restart into it shows the frame before.
        const std::string n = std::to_string(k);
        s.append("s").append(n).append(":\n");
        if (k == 12) s.append("  wait 1\n");
        s.append("  frame ").append(n).append("\n");
        s += ends ? "  wait 2\n  end\n" : "  goto loop\n";
    };
    for (int k = 0; k < 28; ++k) slot(k, k == 1 || k == 2 || k == 3 || k == 5 || k == 6 || k == 25 || k == 26);
    s += R"(
walk:
  frame 40
  spawn_at 206 0 0
  spawn_at 207 -3 5
  goto loop
launching:
  frame 41
  attack_weapon 5
  goto loop
ender:
  frame 50
  wait 1
  end
silent:
  wait 1
  goto silent
working:
  frame 60
work_loop:
  spawn_at 207 2 -2
  spawn_at 212 1 1
  wait 1
  goto work_loop
)";
    s += ".script 500 26 s0 s1 s2 s3 s4 s5 s6 s7 s8 s9 s10 walk s12 s13 s14 s15 s16 s17 s18 s19 s20 s21 "
         "s22 s23 s24 s25 s26\n";
    s += ".script 501 26 s0 s1 s2 s3\n";                                   // the gun: attacks only
    s += ".script 502 26 s0 s1 - - - - - - - - - - - s13\n";              // the missile
    s += ".script 503 26 s0 s1\n";                                         // shots and overlays
    s += ".script 291 26 s0\n";                                            // the walk overlay
    s += ".script 504 26 s0 - - - - - - - - - - - - - - - - - - working\n";  // a working building
    s += ".script 505 26 s0\n";                                            // no slot 19
    s += ".script 506 26 silent\n";                                        // never sets a frame
    s += ".script 507 26 ender\n";                                         // ends in its third tick
    s += ".script 508 26 s0 - launching\n";                                // the gunner
    return s;
}

inline SharedGameData motion_data() {
    static const SharedGameData data = [] {
        fixtures::GameDataBuilder b;
        auto parsed = Iscript::parse(fixtures::assemble_iscript(motion_scripts()).bytes);
        if (!parsed) std::abort();
        b.iscript(std::move(*parsed));
        const auto image = [&](std::uint16_t id, std::uint32_t script) {
            ImageType t;
            t.iscript = script;
            b.image(id, t);
        };
        image(BODY, 500);
        image(GUN_IMAGE, 501);
        image(MISSILE_IMAGE, 502);
        image(SHOT, 503);
        image(HIT, 503);
        image(LAUNCH, 503);
        image(STRIDE, 291);
        image(PUFF, 503);
        image(WORK_SPARK, 507);
        image(GUNNER_IMAGE, 508);
        image(HALL_IMAGE, 504);
        image(NO_WORK, 505);
        image(FRAMELESS, 506);
        image(BUILD_ANIM, 503);
        // Status, fire and carried-resource images.
        for (std::uint16_t id : {361, 362, 363, 380, 381, 382, 970, 971, 972}) image(id, 503);
        for (std::uint16_t id = 371; id <= 376; ++id) image(id, 507);  // the matrix ends and restarts
        for (std::uint16_t id = 450; id < 460; ++id) image(id, 503);
        for (std::uint16_t id = 397; id <= 404; ++id) image(id, 503);
        // The body chain: flingy k -> sprite k -> image.
        const auto chain = [&](std::uint16_t unit_type, std::uint16_t flingy, std::uint16_t img, bool visible = true) {
            b.flingy(flingy, FlingyType{.sprite = flingy});
            b.sprite(flingy, SpriteType{.image = img, .visible = visible});
            if (unit_type != 0) b.unit(unit_type).flingy = flingy;
        };
        for (std::uint16_t t : {SOLDIER, FLYER, MEDIC, VARE_WORKER, VEDADOD_WORKER, OTHER_WORKER, CASTER}) chain(t, 20, BODY);
        chain(GUNNER, 25, GUNNER_IMAGE);
        chain(TOWER, 21, HALL_IMAGE);
        chain(GUN, 22, GUN_IMAGE);
        chain(MISSILE, 23, MISSILE_IMAGE);
        chain(HALL, 21, HALL_IMAGE);
        chain(FACTORY, 24, NO_WORK);
        chain(MORPHED, 21, HALL_IMAGE);
        chain(REFINERY, 24, NO_WORK);
        chain(0, 30, HIT);
        chain(0, 31, SHOT);
        chain(0, 32, SHOT, false);
        chain(0, 33, LAUNCH);
        b.weapon(ON_TARGET, WeaponType{.graphics = 30, .behaviour = 2});
        b.weapon(ON_SELF, WeaponType{.graphics = 30, .behaviour = 5});
        b.weapon(BULLET, WeaponType{.graphics = 31, .behaviour = 0});
        b.weapon(INVISIBLE, WeaponType{.graphics = 32, .behaviour = 2});
        b.weapon(LAUNCHER, WeaponType{.graphics = 33, .forward_offset = 10, .upward_offset = 4});
        b.weapon(6, WeaponType{.graphics = 70000, .behaviour = 5});  // a flingy id past the table
        b.unit(SOLDIER).ground_weapon = ON_TARGET;
        b.unit(SOLDIER).air_weapon = ON_SELF;
        b.unit(SOLDIER).flags = unit_flags::ORGANIC;
        b.unit(SOLDIER).hit_points = 100 * 256;
        b.unit(FLYER).flags = unit_flags::FLYER;
        b.unit(CASTER).air_weapon = ON_SELF;  // air only
        b.unit(GUNNER).ground_weapon = BULLET;
        b.unit(MEDIC).flags = unit_flags::ORGANIC;
        for (std::uint16_t t : {VARE_WORKER, VEDADOD_WORKER, OTHER_WORKER}) b.unit(t).flags = unit_flags::WORKER;
        for (std::uint16_t t : {TOWER, HALL, FACTORY, MORPHED, REFINERY}) {
            b.unit(t).flags = unit_flags::BUILDING;
            b.unit(t).hit_points = 300 * 256;
            b.unit(t).construction_image = BUILD_ANIM;
        }
        b.unit(TOWER).subunit = GUN;
        b.unit(GUN).ground_weapon = ON_TARGET;
        b.unit(GUN).air_weapon = ON_SELF;
        b.unit(HALL).size = 3;
        b.unit(MEDIC).size = 1;
        b.unit(FLYER).size = 2;
        b.unit(SOLDIER).size = 2;
        return b.build();
    }();
    return data;
}

inline sim::World motion_world() {
    fixtures::WorldBuilder b(motion_data());
    b.size(64, 64);
    b.players({sim::Race::Vare, sim::Race::Veveda});
    return b.build();
}

// A crowded battle for the timing and allocation checks: 1,000 units on a 128 x 128 map
// (soldiers walking, firing and burrowed, workers carrying, medics healing, burning and producing
// halls) and 100 projectiles in flight. `fire` raises the cooldowns of the shooters, as every
// tick of a battle does for some of them.
struct Crowd {
    sim::World world;
    std::vector<std::uint32_t> shooters;
    void fire() {
        for (const std::uint32_t id : shooters) world.unit(id)->cooldown += 1;
    }
    void fly() {
        for (sim::projectile::Projectile& p : world.projectiles) p.x += 256;
    }
};

inline Crowd motion_crowd() {
    fixtures::WorldBuilder b(motion_data());
    b.size(128, 128);
    b.players({sim::Race::Vare, sim::Race::Veveda});
    Crowd c{b.build(), {}};
    sim::World& w = c.world;
    const auto add = [&](std::uint16_t type, int i) {
        const std::size_t k = w.spawn(0, type, 64 + 32 * (i % 120), 64 + 32 * (i / 120)).value();
        return w.units[k].id;
    };
    int i = 0;
    for (; i < 500; ++i) w.unit(add(SOLDIER, i))->waypoints.push_back(sim::Point{4000, 4000});
    std::uint32_t last_flyer = 0;
    for (; i < 700; ++i) {
        const std::uint32_t id = add(i % 10 == 0 ? FLYER : SOLDIER, i);
        if (i % 10 == 0) last_flyer = id;
        w.unit(id)->target = last_flyer;
        if (i % 4 == 0) c.shooters.push_back(id);
    }
    for (; i < 750; ++i) w.unit(add(SOLDIER, i))->status.burrowed = true;
    for (; i < 850; ++i) {
        sim::SimUnit& u = *w.unit(add(VARE_WORKER, i));
        u.carried_kind = static_cast<std::uint8_t>(1 + i % 2);
        u.carried_amount = 8;
    }
    for (; i < 900; i += 2) {
        const std::uint32_t patient = add(SOLDIER, i);
        w.unit(patient)->hp = 256;
        sim::SimUnit& medic = *w.unit(add(MEDIC, i + 1));
        medic.energy = 50;
        medic.target = patient;
        medic.x = w.unit(patient)->x + 10 * 256;
    }
    for (; i < 950; ++i) {
        sim::SimUnit& hall = *w.unit(add(HALL, i));
        hall.hp = 256 * (10 + i % 200);
        if (i % 2 == 0) hall.production_queue.push_back(sim::Order{sim::Order::Train{SOLDIER}});
    }
    for (; i < 1000; ++i) w.unit(add(i % 2 ? TOWER : SOLDIER, i))->status.matrix_timer = 5;
    for (std::uint32_t k = 0; k < 100; ++k) {
        sim::projectile::Projectile p;
        p.serial = k + 1;
        p.x = 256 * static_cast<std::int32_t>(100 + 30 * k);
        p.y = 256 * 900;
        p.target_x = p.x + 256 * 500;
        p.target_y = p.y + 256 * static_cast<std::int32_t>(k);
        p.weapon = BULLET;
        w.projectiles.push_back(p);
    }
    return c;
}

// Fire offsets for the crowd's halls.
inline LoSlots crowd_fire(std::uint16_t) { return {{0, 1, 2}, {3, -4, 5}, {5, 6, -7}}; }

}  // namespace vornakel::unit_anim::testing

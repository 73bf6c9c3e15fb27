// Attack orders, the decision to shoot, firing and the attack speed of a unit.
#include "sim/combat.hpp"

#include <algorithm>

#include "core/det_math.hpp"
#include "core/isqrt.hpp"
#include "sim/animation.hpp"

namespace vornakel::sim {

namespace {

constexpr std::int32_t CHASE_RADIUS = 512;

// The four slots start_attack_animation can choose.
bool attack_slot(std::uint8_t slot) { return slot == 2 || slot == 3 || slot == 5 || slot == 6; }

void stop(SimUnit& u) {
    u.waypoints.clear();
    u.path_goal.reset();
}

}  // namespace

// Shoots from where the unit stands if it can and otherwise walks towards the target; a target
// that is gone or dead ends the order.
void World::attack_target(std::size_t index, std::uint32_t target) {
    if (index >= units.size()) return;
    const auto ti = index_of(target);
    if (!ti || !units[*ti].alive) {
        order_done(index);
        return;
    }
    units[index].target = target;
    if (attack_target_no_move(index, target)) {
        stop(units[index]);
    } else {
        const SimUnit& t = units[*ti];
        move_towards(index, fixed_to_px(t.x), fixed_to_px(t.y), CHASE_RADIUS);
    }
}

void World::advance_attack(std::size_t index) {
    if (index >= units.size()) return;
    if (const auto* a = units[index].order.get<Order::AttackUnit>()) advance_attack(index, a->target);
}

// Only moves or halts the unit; the shot itself comes from attack_target_no_move. Without a weapon
// for this target it keeps walking.
void World::advance_attack(std::size_t index, std::uint32_t target) {
    if (index >= units.size() || id_map.empty()) return;
    const auto ti = index_of(target);
    if (!ti || !units[*ti].alive) return;
    if (const auto weapon = weapon_for(index, *ti)) {
        const std::int64_t reach = std::int64_t{weapon->record.max_range} + weapon_range_bonus_px(index, *ti);
        if (units_distance_px(index, *ti) <= reach) {
            stop(units[index]);
            return;
        }
    }
    const SimUnit& t = units[*ti];
    move_towards(index, fixed_to_px(t.x), fixed_to_px(t.y), CHASE_RADIUS);
}

// True means the unit may stay where it is, even when no shot went off because of the cooldown,
// the turret or a running animation. False makes attack_target walk closer. The target is stored
// before the range checks, so it stays set even when they fail.
bool World::attack_target_no_move(std::size_t index, std::uint32_t target) {
    if (index >= units.size() || id_map.empty()) return false;
    const auto ti = index_of(target);
    if (!ti || !units[*ti].alive) return false;
    units[index].target = target;
    const auto weapon = weapon_for(index, *ti);
    if (!weapon) return special_attack(index, *ti);
    const std::int64_t d = units_distance_px(index, *ti);
    if (weapon->id >= WEAPON_TYPE_COUNT || weapon->id >= game_data->weapons.size()) return false;
    if (weapon->record.min_range != 0 && d < std::int64_t{weapon->record.min_range}) return false;
    if (d > std::int64_t{weapon->record.max_range} + weapon_range_bonus_px(index, *ti)) return false;
    const SimUnit& u = units[index];
    if (u.status.web_timer > 0) return false;
    // A running attack animation with a clear latch is left to deliver its own attack event;
    // starting again would send it back to its first instruction.
    if (u.anim && !u.anim->latch && attack_slot(u.anim->slot)) return true;
    const UnitType* ut = unit_type_record(u.unit_type);
    if (ut && ut->subunit < UNIT_TYPES && ut->subunit < game_data->units.size()) {
        // In 1/256 px, as the crowd phase turns the turret: whole pixels could keep the two
        // apart for good.
        const SimUnit& t = units[*ti];
        const std::uint8_t bearing = facing_toward(u.x, u.y, t.x, t.y);
        // The byte subtraction wraps and the smaller way round counts: bearing 10 and turret 250
        // give diff 16 and apart 16, not 240. A turret too far off only makes the unit wait.
        const std::uint8_t diff = static_cast<std::uint8_t>(bearing - u.turret_facing);
        const int apart = std::min<int>(diff, 256 - diff);
        if (weapon->record.attack_angle < apart) return true;
    }
    if (u.cooldown != 0) return true;
    // A script with an attack instruction shoots through its event, in this same call or in a
    // later tick; the direct shot is for types without one.
    if (!start_attack_animation(index, is_air_unit(*ti) ? 1 : 0)) {
        fire(index, *ti, weapon->id, weapon->record);
    }
    return true;
}

void World::instant_hit(std::size_t attacker, std::size_t target, std::uint8_t weapon,
                        const WeaponType& record) {
    if (attacker >= units.size() || target >= units.size()) return;
    const SimUnit& t = units[target];
    instant_hit(units[attacker].owner, t.id, attacker, weapon, record, t.x, t.y);
}

void World::instant_hit(std::uint8_t owner, std::uint32_t target, std::size_t attacker,
                        std::uint8_t weapon, const WeaponType& record, std::int32_t x,
                        std::int32_t y) {
    // A weapon whose graphic plays a while before its attack frame lands when that frame comes.
    if (game_data && record.graphics <= 0xFFFF) {
        if (const auto script = flingy_script(*game_data, record.graphics)) {
            const FramesUntil f = game_data->iscript.frames_until(*script, op::ATTACK);
            if (f.found && f.ticks != 0) {
                // Kept by id rather than index until the hit lands; 0 stands for an index outside
                // the list. With tick 100 and 5 ticks to the attack frame, the hit lands at 105,
                // at the point given now.
                const std::uint32_t attacker_id = attacker < units.size() ? units[attacker].id : 0;
                pending_hits.push_back(
                    DelayedHit{target, tick + f.ticks, x, y, attacker_id, owner, weapon});
                return;
            }
        }
    }
    resolve_hit_type(owner, target, attacker, weapon, record, x, y, 1);
}

// Handles the two types that attack from their hangar; true and false mean the same as in
// attack_target_no_move.
bool World::special_attack(std::size_t attacker, std::size_t target) {
    if (attacker >= units.size() || target >= units.size()) return false;
    constexpr std::uint16_t CARRIER = 72;
    constexpr std::uint16_t REAVER = 83;
    const SimUnit& a = units[attacker];
    const SimUnit& t = units[target];
    const std::int64_t d = distance(std::int64_t{t.x} - a.x, std::int64_t{t.y} - a.y);
    const std::size_t weapons = game_data ? game_data->weapons.size() : 0;
    if (a.unit_type == CARRIER) {
        if (a.launch_delay > 0) return true;
        // In 1/256 px: 65536 is 256 px. An empty hangar also returns false.
        if (d > 65536 || a.hangar_count == 0) return false;
        if (a.cooldown == 0 && weapons >= 80) {
            const WeaponType record = game_data->weapons[79];
            spawn_projectile(attacker, target, 79, record);
            units[attacker].cooldown = 9;
        }
        return true;
    }
    if (a.unit_type == REAVER) {
        if (a.launch_delay > 0) return true;
        if (d > 81920 || a.hangar_count == 0) return false;
        if (a.cooldown == 0 && weapons >= 83) {
            const WeaponType record = game_data->weapons[82];
            // The list size is compared before and after, so the hangar and the delay are charged
            // only if a projectile was really added.
            const std::size_t before = projectiles.size();
            spawn_projectile(attacker, target, 82, record);
            if (projectiles.size() > before) {
                units[attacker].hangar_count -= 1;
                units[attacker].launch_delay = 60;
            }
        }
        return true;
    }
    return false;
}

std::uint32_t World::modified_cooldown(std::size_t index, std::uint8_t base) const {
    const SimUnit& u = unit_at(index);
    std::uint32_t c = base;
    // With base 30 and 2 stacks, c / 8 is 3, so c becomes 30 + 2 * 3 = 36; the speed effects then
    // work on that sum.
    if (u.status.stack_count > 0) c += std::uint32_t{u.status.stack_count} * std::max<std::uint32_t>(3, c / 8);
    const UnitType* t = unit_type_record(u.unit_type);
    int faster = u.status.stim_timer > 0 ? 1 : 0;
    const bool quick_type =
        u.unit_type == 54 || (t && (t->flags & 0x20000000u) != 0) ||
        (u.unit_type == 37 && u.owner < players.size() && players[u.owner].upgrade_levels[28] != 0);
    if (quick_type) faster += 1;
    const int slower = u.status.ensnare_timer > 0 ? 1 : 0;
    // Effects are netted, not multiplied: one faster against one slower cancels, and two faster
    // still only halve. From 36 this gives 18 when faster and 45 when slower.
    if (faster - slower > 0) {
        c /= 2;
    } else if (faster - slower < 0) {
        c += c / 4;
    }
    // 5 is the floor, for a base of 0 too, while 6 stays 6.
    if (c < 6) c = 5;
    return std::min<std::uint32_t>(c, 250);
}

void World::fire(std::size_t attacker, std::size_t target, std::uint8_t weapon,
                 const WeaponType& record) {
    if (attacker >= units.size() || target >= units.size()) return;
    const auto set_cooldown = [&] {
        units[attacker].cooldown = static_cast<std::int32_t>(modified_cooldown(attacker, record.cooldown));
    };
    if (units[attacker].status.hallucination) {
        set_cooldown();
        return;
    }
    const int shots = record.damage_factor == 2 ? 2 : 1;
    bool instant = true;
    switch (record.behaviour) {
        case 0:
        case 1:
        case 3:
        case 7:
        case 8:
        case 9:
            for (int i = 0; i < shots; ++i) spawn_projectile(attacker, target, weapon, record);
            instant = false;
            break;
        case 2:
            // A dodged shot deals nothing but still costs the cooldown below.
            instant = !target_dodges(attacker, target);
            break;
        case 6:
            // The attacker dies by its own attack, so no hit and no cooldown follow here.
            kill_unit(attacker);
            return;
        default:
            break;
    }
    if (instant) {
        const SimUnit& t = units[target];
        // Id, point and owner are read once, so the second of two shots uses the same values
        // whatever the first one changed.
        const std::uint32_t id = t.id;
        const std::int32_t x = t.x, y = t.y;
        const std::uint8_t owner = units[attacker].owner;
        for (int i = 0; i < shots; ++i) instant_hit(owner, id, attacker, weapon, record, x, y);
    }
    set_cooldown();
}

}  // namespace vornakel::sim

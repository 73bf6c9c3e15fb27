// Attack orders, the decision to shoot, firing and the attack speed of a unit.
#include "sim/combat.hpp"

#include <algorithm>

#include "core/isqrt.hpp"
#include "sim/animation.hpp"

namespace vornakel::sim {

void World::attack_target(std::size_t index, std::uint32_t target) {
    // FIXME: chase the target into range, then the attack animation and cooldowns.
    attack_target_no_move(index, target);
}

void World::attack_target_no_move(std::size_t index, std::uint32_t target) {
    // FIXME: weapon choice, range check and the attack animation.
    if (index < units.size() && index_of(target)) units[index].target = target;
}

void World::advance_attack(std::size_t index) {
    // FIXME: the throttled-tick step of an AttackUnit order.
    (void)index;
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
                const std::uint32_t attacker_id = attacker < units.size() ? units[attacker].id : 0;
                pending_hits.push_back(
                    DelayedHit{target, tick + f.ticks, x, y, attacker_id, owner, weapon});
                return;
            }
        }
    }
    resolve_hit_type(owner, target, attacker, weapon, record, x, y, 1);
}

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
    if (u.status.stack_count > 0) c += std::uint32_t{u.status.stack_count} * std::max<std::uint32_t>(3, c / 8);
    const UnitType* t = unit_type_record(u.unit_type);
    int faster = u.status.stim_timer > 0 ? 1 : 0;
    const bool quick_type =
        u.unit_type == 54 || (t && (t->flags & 0x20000000u) != 0) ||
        (u.unit_type == 37 && u.owner < players.size() && players[u.owner].upgrade_levels[28] != 0);
    if (quick_type) faster += 1;
    const int slower = u.status.ensnare_timer > 0 ? 1 : 0;
    if (faster - slower > 0) {
        c /= 2;
    } else if (faster - slower < 0) {
        c += c / 4;
    }
    if (c < 6) c = 5;
    return std::min<std::uint32_t>(c, 250);
}

void World::fire(std::size_t attacker, std::size_t target, std::uint8_t weapon,
                 const WeaponType& record) {
    if (attacker >= units.size()) return;
    // FIXME: projectiles by weapon behaviour, cooldown upgrades and stacks.
    units[attacker].cooldown = record.cooldown;
    instant_hit(attacker, target, weapon, record);
}

}  // namespace vornakel::sim

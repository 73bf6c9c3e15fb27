#include "sim/projectiles.hpp"

#include <algorithm>

#include "sim/world.hpp"

namespace vornakel::sim {

namespace {

constexpr std::size_t MAX_SHOTS_OF_WEAPON_103 = 80;
constexpr std::int32_t MIN_SPEED = 256;
constexpr std::uint8_t POINT_BULLET_WEAPON = 33;
constexpr std::uint8_t FIELD_WEAPON = 84;
constexpr std::int32_t POINT_BULLET_LIFETIME = 300;

std::uint8_t kind_of_behaviour(std::uint8_t b) {
    switch (b) {
        case 1: return 1;
        case 3: return 5;
        case 7: return 2;
        case 8: return 3;
        case 9: return 4;
        default: return 0;  // 0 and 5
    }
}

}  // namespace

namespace {
std::int32_t flingy_speed(const GameData& d, std::uint32_t flingy) {
    const std::int32_t s = flingy < d.flingy.size() ? d.flingy[flingy].top_speed : 0;
    return std::max(s, MIN_SPEED);
}
}  // namespace

bool World::spawn_projectile(std::size_t attacker, std::size_t target, std::uint8_t weapon,
                             const WeaponType& record) {
    if (projectiles.size() >= projectile::MAX_PROJECTILES) return false;
    if (weapon == 103 && projectiles.size() >= MAX_SHOTS_OF_WEAPON_103) return false;
    const std::uint8_t b = record.behaviour;
    if (b == 2 || b == 4 || b == 6 || b > 9) return false;
    if (attacker >= units.size() || target >= units.size()) return false;
    const SimUnit& a = units[attacker];
    const SimUnit& t = units[target];
    projectile::Projectile p;
    p.serial = projectile_serial++;
    p.target = t.id;
    // FIXME: the dodge roll that moves the aim point 30 px, and the forward launch offset.
    p.target_x = t.x;
    p.target_y = t.y;
    p.x = a.x;
    p.y = a.y;
    p.speed = flingy_speed(*game_data, record.graphics);
    p.lifetime = std::max<std::int32_t>(1, record.remove_after);
    p.kind = kind_of_behaviour(b);
    p.owner = a.owner;
    p.weapon = weapon;
    p.behaviour = b;
    p.explosion_type = record.explosion_type;
    p.bounces_left = b == 7 ? 3 : 0;
    if (a.status.hallucination) p.flags |= 2;
    projectiles.push_back(p);
    return true;
}

bool World::spawn_point_bullet(std::size_t caster, std::uint8_t weapon_byte, std::int32_t x,
                               std::int32_t y) {
    if (projectiles.size() >= projectile::MAX_PROJECTILES || caster >= units.size()) return false;
    const SimUnit& c = units[caster];
    projectile::Projectile p;
    p.serial = projectile_serial++;
    p.target_x = x;
    p.target_y = y;
    p.x = c.x;
    p.y = c.y;
    const auto& weapons = game_data->weapons;
    p.speed = weapon_byte < weapons.size() ? flingy_speed(*game_data, weapons[weapon_byte].graphics)
                                           : MIN_SPEED;
    p.lifetime = POINT_BULLET_LIFETIME;
    p.kind = 0;
    p.owner = c.owner;
    p.weapon = POINT_BULLET_WEAPON;
    projectiles.push_back(p);
    return true;
}

bool World::spawn_persistent_field(std::size_t caster, const WeaponType& record, std::int32_t x,
                                   std::int32_t y) {
    if (projectiles.size() >= projectile::MAX_PROJECTILES || caster >= units.size()) return false;
    projectile::Projectile p;
    p.serial = projectile_serial++;
    p.target_x = x;
    p.target_y = y;
    p.x = x;
    p.y = y;
    p.speed = 0;
    p.lifetime = std::max<std::int32_t>(1, record.remove_after);
    p.kind = 5;
    p.owner = units[caster].owner;
    p.weapon = FIELD_WEAPON;
    p.behaviour = record.behaviour;
    p.explosion_type = record.explosion_type;
    projectiles.push_back(p);
    return true;
}

// FIXME: placeholder until this phase is built.
void World::step_projectiles() {}

}  // namespace vornakel::sim

// What a landed weapon does: direct hits, splash, area effects and damage.
#include "sim/damage.hpp"

#include <algorithm>

namespace vornakel::sim {

void World::resolve_hit_type(std::uint8_t owner, std::optional<std::uint32_t> target,
                             std::size_t attacker, std::uint8_t weapon, const WeaponType& record,
                             std::int32_t x, std::int32_t y, std::uint32_t divisor) {
    // FIXME: splash by explosion type, armour, shields and the spell-like weapon effects.
    (void)owner;
    (void)weapon;
    (void)x;
    (void)y;
    if (!target || divisor == 0) return;
    const auto index = index_of(*target);
    if (!index) return;
    SimUnit& t = units[*index];
    if (!t.alive || t.invincible) return;
    const std::int64_t damage = std::int64_t{record.damage_amount} * 256 / divisor;
    t.hp = static_cast<std::int32_t>(std::max<std::int64_t>(std::int64_t{t.hp} - damage, INT32_MIN));
    if (attacker < units.size()) t.last_attacker = units[attacker].id;
    if (t.hp <= 0) kill_unit(*index);
}

}  // namespace vornakel::sim

/*
 * Decides whether one unit may shoot another and how far it reaches. A weapon is picked by whether
 * the target flies, its target flags are matched against the target's type flags, and the gap
 * between the two unit boxes is compared with the weapon's range plus any bonus. The bunker shot
 * at the end runs that whole chain for a passenger and fires when every check passes. Positions
 * are stored in 1/256 px, while distances and ranges here are whole pixels.
 */
#include "sim/combat.hpp"

#include <algorithm>

#include "core/det_math.hpp"
#include "core/isqrt.hpp"
#include "core/saturating.hpp"
#include "core/unit_box.hpp"
#include "sim/animation.hpp"

namespace vornakel::sim {

namespace {

// A unit's box with its type's extents around a position in 1/256 px.
PxBox box_at(const UnitType* t, std::int32_t x, std::int32_t y) {
    return unit_box(t, fixed_to_px(x), fixed_to_px(y));
}

}  // namespace

// Types 17, 18 and 75 need no upgrade, though 17 and 18 gain only against air. Types 3 and 4 need
// both an air target and levels[54], so against ground they get 0 even when upgraded.
std::int32_t weapon_range_bonus(std::uint16_t attacker_type, const Player& owner, bool air_target) {
    const auto& levels = owner.upgrade_levels;
    switch (attacker_type) {
        case 0: return levels[16] != 0 ? 32 : 0;
        case 3:
        case 4: return air_target && levels[54] != 0 ? 96 : 0;
        case 17:
        case 18: return air_target ? 96 : 0;
        case 38: return levels[30] != 0 ? 32 : 0;
        case 66: return levels[33] != 0 ? 64 : 0;
        case 75: return 64;
        default: return 0;
    }
}

// f holds the weapon's flags and u the target's. Restrictions add up: each one set in f must pass,
// after the air or ground bit has matched.
bool weapon_can_target(std::uint16_t f, std::uint32_t u) {
    using namespace target_flags;
    const bool flyer = (u & unit_flags::FLYER) != 0;
    if ((f & (flyer ? AIR : GROUND)) == 0) return false;
    if ((f & MECHANICAL_ONLY) != 0 && (u & unit_flags::MECHANICAL) == 0) return false;
    if ((f & NO_ROBOTIC) != 0 && (u & unit_flags::ROBOTIC) != 0) return false;
    if ((f & ORGANIC_ONLY) != 0 && (u & unit_flags::ORGANIC) == 0) return false;
    if ((f & NO_BUILDINGS) != 0 && (u & unit_flags::BUILDING) != 0) return false;
    if ((f & ORGANIC_OR_MECHANICAL) != 0 &&
        (u & (unit_flags::ORGANIC | unit_flags::MECHANICAL)) == 0) {
        return false;
    }
    return true;
}

std::int32_t World::units_distance_px(std::size_t a, std::size_t b) const {
    const SimUnit& ua = unit_at(a);
    const SimUnit& ub = unit_at(b);
    const auto [gx, gy] = box_gaps(box_at(unit_type_record(ua.unit_type), ua.x, ua.y),
                                   box_at(unit_type_record(ub.unit_type), ub.x, ub.y));
    return saturate_i32(distance(gx, gy));
}

// Takes the larger axis gap instead of combining both: gaps of 30 and 40 px give 40.
std::int32_t World::box_gap_px(std::size_t a, std::size_t b) const {
    const SimUnit& ua = unit_at(a);
    const SimUnit& ub = unit_at(b);
    const auto [gx, gy] = box_gaps(box_at(unit_type_record(ua.unit_type), ua.x, ua.y),
                                   box_at(unit_type_record(ub.unit_type), ub.x, ub.y));
    return saturate_i32(std::max(gx, gy));
}

// The passenger's own box is centred on the bunker's position, so the bunker's extents play no
// part.
std::int32_t World::bunker_distance_px(std::size_t passenger, std::size_t target,
                                       std::int32_t bunker_x, std::int32_t bunker_y) const {
    const SimUnit& p = unit_at(passenger);
    const SimUnit& t = unit_at(target);
    const auto [gx, gy] = box_gaps(box_at(unit_type_record(p.unit_type), bunker_x, bunker_y),
                                   box_at(unit_type_record(t.unit_type), t.x, t.y));
    return saturate_i32(distance(gx, gy));
}

std::optional<WeaponChoice> World::weapon_for(std::size_t attacker, std::size_t target) const {
    if (attacker >= units.size() || target >= units.size()) return std::nullopt;
    const UnitType* at = unit_type_record(units[attacker].unit_type);
    if (!at) return std::nullopt;
    const std::uint8_t id = weapon_slot(*at, is_air_unit(target));
    if (id >= game_data->weapons.size()) return std::nullopt;
    return WeaponChoice{id, game_data->weapons[id]};
}

// An id of WEAPON_TYPE_COUNT or more means no weapon. The subunit's id is returned unchecked, so
// weapon_for tests it against the table.
std::uint8_t World::weapon_slot(const UnitType& type, bool air) const {
    const std::uint8_t id = air ? type.air_weapon : type.ground_weapon;
    // Turreted units fire through their subunit.
    if (id >= WEAPON_TYPE_COUNT && type.subunit < UNIT_TYPES) {
        if (const UnitType* sub = unit_type_record(type.subunit)) {
            return air ? sub->air_weapon : sub->ground_weapon;
        }
    }
    return id;
}

// An unknown attacker or owner gives 0, and an unknown target counts as ground.
std::int32_t World::weapon_range_bonus_px(std::size_t attacker, std::size_t target) const {
    if (attacker >= units.size()) return 0;
    const SimUnit& a = units[attacker];
    if (a.owner >= players.size()) return 0;
    return weapon_range_bonus(a.unit_type, players[a.owner], target < units.size() && is_air_unit(target));
}

}  // namespace vornakel::sim

namespace vornakel::sim {

namespace {
constexpr std::int32_t BUNKER_RANGE_PX = 64;
}  // namespace

// passenger is an index into units, but target is a unit id. A false return has changed nothing.
bool World::bunker_fire_at(std::size_t passenger, std::uint32_t target, std::int32_t bunker_x,
                           std::int32_t bunker_y) {
    if (passenger >= units.size()) return false;
    const SimUnit& p = units[passenger];
    const Status& s = p.status;
    if (p.cooldown > 0 || s.web_timer > 0 || s.lockdown_timer > 0 || s.stasis_timer > 0 ||
        s.maelstrom_timer > 0) {
        return false;
    }
    const auto ti = index_of(target);
    if (!ti || !units[*ti].alive) return false;
    const auto weapon = weapon_for(passenger, *ti);
    const UnitType* tt = unit_type_record(units[*ti].unit_type);
    if (!weapon || !tt || !weapon_can_target(weapon->record.target_flags, tt->flags)) return false;
    const std::int64_t d = bunker_distance_px(passenger, *ti, bunker_x, bunker_y);
    // Only the far limit grows: a max_range of 128 with a bonus of 32 reaches 128 + 32 + 64 = 224
    // px, while min_range stays as it is.
    const std::int64_t reach = std::int64_t{weapon->record.max_range} +
                               weapon_range_bonus_px(passenger, *ti) + BUNKER_RANGE_PX;
    if (d < std::int64_t{weapon->record.min_range} || d > reach) return false;
    const SimUnit& t = units[*ti];
    units[passenger].facing = facing_toward(bunker_x, bunker_y, t.x, t.y);
    fire(passenger, *ti, weapon->id, weapon->record);
    return true;
}

}  // namespace vornakel::sim

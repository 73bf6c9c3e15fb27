#include "sim/combat.hpp"

#include <algorithm>
#include <array>

#include "core/det_math.hpp"
#include "core/isqrt.hpp"
#include "sim/animation.hpp"

namespace vornakel::sim {

namespace {

// A unit type's extent box around a position, in whole pixels.
struct Box {
    std::int64_t left, top, right, bottom;
};

Box box_at(const UnitType* t, std::int32_t x, std::int32_t y) {
    const std::int64_t px = fixed_to_px(x);
    const std::int64_t py = fixed_to_px(y);
    if (!t) return {px, py, px, py};
    return {px - static_cast<std::int16_t>(t->extent_left), py - static_cast<std::int16_t>(t->extent_up),
            px + static_cast<std::int16_t>(t->extent_right),
            py + static_cast<std::int16_t>(t->extent_down)};
}

// Gaps between two boxes on each axis; 0 where they touch or overlap.
std::pair<std::int64_t, std::int64_t> gaps(const Box& a, const Box& b) {
    const std::int64_t gx = std::max<std::int64_t>({0, a.left - b.right, b.left - a.right});
    const std::int64_t gy = std::max<std::int64_t>({0, a.top - b.bottom, b.top - a.bottom});
    return {gx, gy};
}

// Extra weapon range of an attacker type from its owner's upgrades, in pixels.
std::int32_t range_bonus(std::uint16_t attacker_type, const Player& owner, bool air_target) {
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

constexpr std::int64_t MAX_GAP_PX = std::int64_t{1} << 30;

std::int32_t to_i32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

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
    const auto [gx, gy] = gaps(box_at(unit_type_record(ua.unit_type), ua.x, ua.y),
                               box_at(unit_type_record(ub.unit_type), ub.x, ub.y));
    return to_i32(distance(gx, gy));
}

std::int32_t World::box_gap_px(std::size_t a, std::size_t b) const {
    const SimUnit& ua = unit_at(a);
    const SimUnit& ub = unit_at(b);
    const auto [gx, gy] = gaps(box_at(unit_type_record(ua.unit_type), ua.x, ua.y),
                               box_at(unit_type_record(ub.unit_type), ub.x, ub.y));
    return to_i32(std::max(gx, gy));
}

std::int32_t World::bunker_distance_px(std::size_t passenger, std::size_t target,
                                       std::int32_t bunker_x, std::int32_t bunker_y) const {
    const SimUnit& p = unit_at(passenger);
    const SimUnit& t = unit_at(target);
    const auto [gx, gy] = gaps(box_at(unit_type_record(p.unit_type), bunker_x, bunker_y),
                               box_at(unit_type_record(t.unit_type), t.x, t.y));
    return to_i32(distance(gx, gy));
}

std::optional<WeaponChoice> World::weapon_for(std::size_t attacker, std::size_t target) const {
    if (attacker >= units.size() || target >= units.size()) return std::nullopt;
    const UnitType* at = unit_type_record(units[attacker].unit_type);
    if (!at) return std::nullopt;
    const std::uint8_t id = weapon_slot(*at, is_air_unit(target));
    if (id >= game_data->weapons.size()) return std::nullopt;
    return WeaponChoice{id, game_data->weapons[id]};
}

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

std::int32_t World::weapon_range_bonus_px(std::size_t attacker, std::size_t target) const {
    if (attacker >= units.size()) return 0;
    const SimUnit& a = units[attacker];
    if (a.owner >= players.size()) return 0;
    return range_bonus(a.unit_type, players[a.owner], target < units.size() && is_air_unit(target));
}

}  // namespace vornakel::sim

namespace vornakel::sim {

namespace {
constexpr std::int32_t BUNKER_RANGE_PX = 64;
}  // namespace

bool World::bunker_fire_at(std::size_t passenger, std::uint32_t target, std::int32_t bunker_x,
                           std::int32_t bunker_y) {
    if (passenger >= units.size()) return false;
    const SimUnit& p = units[passenger];
    const Status& s = p.status;
    if (p.cooldown > 0 || s.lockdown_timer > 0 || s.stasis_timer > 0 || s.maelstrom_timer > 0) {
        return false;
    }
    const auto ti = index_of(target);
    if (!ti || !units[*ti].alive) return false;
    const auto weapon = weapon_for(passenger, *ti);
    const UnitType* tt = unit_type_record(units[*ti].unit_type);
    if (!weapon || !tt || !weapon_can_target(weapon->record.target_flags, tt->flags)) return false;
    const std::int64_t d = bunker_distance_px(passenger, *ti, bunker_x, bunker_y);
    const std::int64_t reach = std::int64_t{weapon->record.max_range} +
                               weapon_range_bonus_px(passenger, *ti) + BUNKER_RANGE_PX;
    if (d < std::int64_t{weapon->record.min_range} || d > reach) return false;
    const SimUnit& t = units[*ti];
    units[passenger].facing =
        facing_from_delta(static_cast<float>(fixed_to_px(t.x) - fixed_to_px(bunker_x)),
                          static_cast<float>(fixed_to_px(t.y) - fixed_to_px(bunker_y)));
    fire(passenger, *ti, weapon->id, weapon->record);
    return true;
}

bool World::owners_hostile(std::uint8_t a, std::uint8_t t) const {
    if (a == t) return false;
    const bool a_valid = a < players.size();
    const bool t_valid = t < players.size();
    if (a_valid) {
        const Player& pa = players[a];
        if (pa.rescuable || pa.neutral) return false;
        if (t_valid && players[t].team == pa.team) return false;
    }
    return !(t_valid && (players[t].rescuable || players[t].neutral));
}

std::uint32_t World::distance_ids(std::size_t index, std::uint32_t other_id) const {
    constexpr std::uint32_t UNKNOWN = 0x7FFFFFFF;
    const auto j = index_of(other_id);
    if (!j || *j >= units.size()) return UNKNOWN;
    const SimUnit& a = unit_at(index);
    const SimUnit& b = units[*j];
    const std::int64_t d = distance(std::int64_t{b.x} - a.x, std::int64_t{b.y} - a.y);
    return static_cast<std::uint32_t>(std::min<std::int64_t>(d, UINT32_MAX));
}

namespace {

bool is_carrier_type(std::uint16_t t) { return t == 72 || t == 81 || t == 82 || t == 83; }

bool never_a_target(std::uint16_t t) {
    return t == 176 || t == 177 || t == 178 || t == 188 || t == 214 || (t >= 205 && t <= 208);
}

bool is_detachable_addon(std::uint16_t t) {
    return t == 107 || t == 108 || t == 115 || t == 117 || t == 118 || t == 120;
}

bool hides_while_cloaked(std::uint16_t t) {
    return t == 1 || t == 16 || t == 99 || t == 100 || t == 104;
}

// What a unit brings against one kind of target (air or ground).
struct SlotReach {
    bool armed = false;
    std::uint16_t target_flags = 0;
    std::int64_t min_px = 0;
    std::int64_t max_px = 0;  // the larger of the acquisition range and weapon range + bonus
};

}  // namespace

std::optional<std::uint32_t> World::acquire_target(std::size_t index) const {
    if (index >= units.size() || !game_data) return std::nullopt;
    const SimUnit& u = units[index];
    const UnitType* t = unit_type_record(u.unit_type);
    if (!t) return std::nullopt;
    const auto& weapons = game_data->weapons;

    std::int64_t range = t->target_acquisition_range;
    if (t->subunit < UNIT_TYPES) {
        if (const UnitType* sub = unit_type_record(t->subunit)) {
            range = std::max<std::int64_t>(range, sub->target_acquisition_range);
        }
    }
    range *= 32;
    const std::uint8_t slot_ids[2] = {weapon_slot(*t, false), weapon_slot(*t, true)};
    for (const std::uint8_t id : slot_ids) {
        if (id < weapons.size()) range = std::max<std::int64_t>(range, weapons[id].max_range);
    }
    if (u.unit_type == 81 || u.unit_type == 82 || u.unit_type == 83) {
        range = std::max<std::int64_t>(range, 320);
    } else if (u.unit_type == 72) {
        range = std::max<std::int64_t>(range, 256);
    } else if (range == 0) {
        return std::nullopt;
    }
    if (hides_while_cloaked(u.unit_type) && u.status.cloaked &&
        !u.order.is<Order::HoldPosition>()) {
        return std::nullopt;
    }
    const std::int64_t range_fixed = range * 256;

    // The bonus depends on the target only through whether it is airborne.
    SlotReach reach[2];
    for (int air = 0; air < 2; ++air) {
        const std::uint8_t id = slot_ids[air];
        if (id >= weapons.size()) continue;
        const WeaponType& w = weapons[id];
        const std::int32_t bonus =
            u.owner < players.size() ? range_bonus(u.unit_type, players[u.owner], air != 0) : 0;
        // Gaps stay below 2^26 px, so capping keeps the squares in range without changing a test.
        reach[air] = {true, w.target_flags, std::min<std::int64_t>(w.min_range, MAX_GAP_PX),
                      std::min(std::max(range, std::int64_t{w.max_range} + bonus), MAX_GAP_PX)};
    }
    const bool launches = is_carrier_type(u.unit_type) && u.hangar_count > 0;

    // Hostility toward each owner, worked out once; owners beyond the players share one answer.
    std::array<bool, 256> hostile{};
    const bool acts_hostile =
        u.owner >= players.size() || (!players[u.owner].rescuable && !players[u.owner].neutral);
    for (std::size_t o = 0; o < hostile.size(); ++o) {
        hostile[o] = o < players.size() ? owners_hostile(u.owner, static_cast<std::uint8_t>(o))
                                        : (o != u.owner && acts_hostile);
    }

    const std::int64_t ux = fixed_to_px(u.x), uy = fixed_to_px(u.y);
    const std::int64_t u_left = ux - static_cast<std::int16_t>(t->extent_left);
    const std::int64_t u_top = uy - static_cast<std::int16_t>(t->extent_up);
    const std::int64_t u_right = ux + static_cast<std::int16_t>(t->extent_right);
    const std::int64_t u_bottom = uy + static_cast<std::int16_t>(t->extent_down);

    std::optional<std::uint32_t> best;
    std::int64_t best_d = 0;  // 1/256 px
    const std::size_t n = units.size();
    for (std::size_t i = 0; i < n; ++i) {
        const SimUnit& c = units[i];
        if (!c.alive || c.owner == u.owner || !hostile[c.owner]) continue;
        if (never_a_target(c.unit_type)) continue;
        if (u.carried_by && c.id == *u.carried_by) continue;
        if (c.completed && !c.addon_attached && is_detachable_addon(c.unit_type)) continue;
        const UnitType* ct = unit_type_record(c.unit_type);
        const bool airborne = c.lifted || (ct && (ct->flags & unit_flags::FLYER) != 0);
        const SlotReach& r = reach[airborne ? 1 : 0];
        std::int64_t d = 0;
        if (r.armed) {
            if (!weapon_can_target(r.target_flags, ct ? ct->flags : 0)) continue;
            // The edge gap compared through its square: floor(sqrt(s)) <= m exactly when
            // s < (m + 1)^2, so only a new best needs the square root.
            const std::int64_t cx = fixed_to_px(c.x), cy = fixed_to_px(c.y);
            std::int64_t c_left = cx, c_top = cy, c_right = cx, c_bottom = cy;
            if (ct) {
                c_left -= static_cast<std::int16_t>(ct->extent_left);
                c_top -= static_cast<std::int16_t>(ct->extent_up);
                c_right += static_cast<std::int16_t>(ct->extent_right);
                c_bottom += static_cast<std::int16_t>(ct->extent_down);
            }
            const std::int64_t gx = std::max<std::int64_t>({0, u_left - c_right, c_left - u_right});
            const std::int64_t gy = std::max<std::int64_t>({0, u_top - c_bottom, c_top - u_bottom});
            const std::int64_t sq = gx * gx + gy * gy;
            if (sq < r.min_px * r.min_px) continue;
            if (sq >= (r.max_px + 1) * (r.max_px + 1)) continue;
            if (best) {
                const std::int64_t bound = (best_d + 255) / 256;  // gap must be below this
                if (sq >= bound * bound) continue;
            }
            if (!can_see_unit(u.owner, i)) continue;
            d = isqrt(sq) * 256;
        } else {
            if (!launches) continue;
            d = distance_ids(index, c.id);
            if (d > range_fixed) continue;
            if (best && d >= best_d) continue;
            if (!can_see_unit(u.owner, i)) continue;
        }
        if (!best || d < best_d) {
            best = c.id;
            best_d = d;
        }
    }
    return best;
}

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

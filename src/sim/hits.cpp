// What a landed weapon does: direct hits, splash, area effects and damage.
#include "sim/damage.hpp"

#include <algorithm>
#include <cassert>
#include <limits>

#include "core/isqrt.hpp"
#include "core/saturating.hpp"
#include "core/unit_box.hpp"
#include "sim/status.hpp"

namespace vornakel::sim {

namespace {

constexpr std::int64_t AREA_REACH = 16384;  // 64 px in 1/256 px
constexpr std::uint8_t STORM_WEAPON = 84;
constexpr std::uint8_t BLAST_WEAPON = 31;
constexpr std::uint32_t ORGANIC = unit_flags::ORGANIC;
constexpr std::uint32_t BUILDING = unit_flags::BUILDING;
constexpr std::uint32_t FLYER = unit_flags::FLYER;
constexpr std::int32_t MATRIX_BROKEN = 1;
constexpr std::int32_t STACK_TICKS = 150;
constexpr std::uint16_t SCANTHING = 105;  // the effect-17 point unit
constexpr std::uint64_t SCANTHING_TICKS = 360;
constexpr std::uint16_t NO_RETALIATION_TYPE = 13;
constexpr std::uint32_t NO_RETALIATION_FLAG = 0x8;
constexpr std::uint16_t DARK_SWARM = 202;
// In 1/256 px, one short of 96 px (96 * 256 = 24576), so a unit exactly 96 px away on either axis
// is outside the cover.
constexpr std::int64_t SWARM_COVER = 24575;
constexpr std::int32_t RETALIATE_REACH = 65536;  // 256 px in 1/256 px

// The unit's box around its whole-pixel position.
PxBox box_of(const UnitType* t, const SimUnit& u) { return unit_box(t, fixed_to_px(u.x), fixed_to_px(u.y)); }

// Measures to the unit's position, not to its box, and counts the edge as inside. The differences
// are taken in 64 bits so that far-apart coordinates can't overflow.
bool centre_within(const SimUnit& u, std::int32_t x, std::int32_t y, std::int64_t reach) {
    return distance(std::int64_t{u.x} - x, std::int64_t{u.y} - y) <= reach;
}

}  // namespace

// Judged from the acting side, with teams deciding between known players. A player index past the
// end of players has no team and counts as a foe, while a rescuable or neutral player on either
// side rules hostility out.
bool World::hostile(std::uint8_t acting, std::uint8_t other) const {
    if (acting == other) return false;
    if (acting < players.size()) {
        const Player& a = players[acting];
        const bool other_foe = other >= players.size() || players[other].team != a.team;
        if (!other_foe || a.rescuable || a.neutral) return false;
    }
    if (other < players.size()) {
        const Player& t = players[other];
        if (t.rescuable || t.neutral) return false;
    }
    return true;
}

// Both indexes must be valid. Only a unit that is idle or stopped may answer, so a hit never
// overrides an order in progress, and it needs a weapon that can target the attacker's type.
bool World::may_retaliate(std::size_t index, std::size_t attacker) const {
    const SimUnit& u = units[index];
    const UnitType* t = unit_type_record(u.unit_type);
    if (u.unit_type == NO_RETALIATION_TYPE || (t && (t->flags & NO_RETALIATION_FLAG) != 0)) return false;
    if (!u.order.is<Order::Idle>() && !u.order.is<Order::Stop>()) return false;
    const auto weapon = weapon_for(index, attacker);
    if (!weapon) return false;
    const UnitType* at = unit_type_record(units[attacker].unit_type);
    return weapon_can_target(weapon->record.target_flags, at ? at->flags : 0);
}

// Takes amount, in 1/256 hit points, straight from hp; matrix, shields and armour are the caller's
// work. An attacker_id of 0 means nobody to blame: the damage still lands, but last_attacker stays
// as it was and no unit answers.
void World::damage_hp(std::size_t index, std::int32_t amount, std::uint32_t attacker_id) {
    if (index >= units.size()) return;
    SimUnit& u = units[index];
    if (!u.alive || u.invincible) return;
    if (u.owner < players.size() && players[u.owner].cheat_invulnerable) return;
    if (attacker_id != 0) u.last_attacker = attacker_id;
    // Subtracted in 64 bits and clamped, so a huge amount can't wrap round to positive hit points.
    u.hp = saturate_i32(std::int64_t{u.hp} - amount);
    u.last_damage_tick = tick;
    // The attacker and the tick are already recorded here, so a killing blow leaves them on the
    // unit. The return means that a death draws no answer from the neighbours.
    if (u.hp <= 0) {
        kill_unit(index);
        return;
    }
    if (attacker_id == 0 || id_map.empty()) return;
    const auto ai = index_of(attacker_id);
    if (!ai || !units[*ai].alive) return;
    const std::uint8_t victim_owner = u.owner;
    // Asked from the victim's side: hits from its own units or from its team draw no answer.
    if (units[*ai].owner == victim_owner || !hostile(victim_owner, units[*ai].owner)) return;

    const auto answer = [&](std::size_t r) {
        units[r].order = Order::AttackUnit{attacker_id};
        units[r].retail_order = 8;
    };
    if (may_retaliate(index, *ai)) answer(index);
    // For a human player only the unit that was hit answers. A computer player also sends its
    // other units that stand near and are free to fight.
    if (victim_owner >= players.size() || !players[victim_owner].is_computer) return;
    const std::int32_t vx = units[index].x, vy = units[index].y;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const SimUnit& o = units[i];
        if (i == index || !o.alive || o.owner != victim_owner) continue;
        const std::int64_t dx = std::int64_t{o.x} - vx, dy = std::int64_t{o.y} - vy;
        // The reach squared is 2^32, which doesn't fit 32 bits, hence the 64-bit product.
        // Comparing squares gives a circle of 256 px without a root.
        if (dx * dx + dy * dy > std::int64_t{RETALIATE_REACH} * RETALIATE_REACH) continue;
        const UnitType* t = unit_type_record(o.unit_type);
        if (t && (t->flags & BUILDING) != 0) continue;
        if (may_retaliate(i, *ai)) answer(i);
    }
}

// Takes up to `amount` from the unit's matrix and reports it; returns what the matrix took.
std::int32_t World::drain_matrix(std::size_t index, std::int32_t amount) {
    Status& s = units[index].status;
    // Callers check that matrix hp and timer are both set before they call; without a live matrix
    // the whole amount comes back and no event is reported.
    if (s.matrix_hp <= 0 || s.matrix_timer == 0) return amount;
    std::int32_t taken = amount;
    bool broken = false;
    // An amount equal to what is left breaks the matrix too: with 2560 left, 2559 leaves 1, while
    // 2560 or more takes 2560, clears the timer and flags the event as broken.
    if (taken < s.matrix_hp) {
        s.matrix_hp -= taken;
    } else {
        taken = s.matrix_hp;
        broken = true;
        s.matrix_hp = 0;
        s.matrix_timer = 0;
    }
    const SimUnit& u = units[index];
    matrix_hits.push_back(EffectEvent{u.id, fixed_to_px(u.x), fixed_to_px(u.y), taken,
                                      static_cast<std::uint8_t>(broken ? MATRIX_BROKEN : 0)});
    return taken;
}

// Turns all of the unit's energy into damage, one for one in fixed point, past shields and armour.
// The energy is gone even if the matrix takes the whole hit. With 12800 of energy and 5120 of
// matrix, the matrix takes 5120 and hp loses 7680.
void World::feedback_damage(std::size_t index, std::uint32_t attacker_id) {
    if (index >= units.size()) return;
    SimUnit& u = units[index];
    const std::int32_t e = u.energy_fixed();
    if (e <= 0) return;
    u.energy = 0;
    u.energy_fraction = 0;
    std::int32_t absorbed = 0;
    if (u.status.matrix_timer != 0 && u.status.matrix_hp > 0) {
        absorbed = drain_matrix(index, std::min(e, u.status.matrix_hp));
    }
    if (absorbed < e) damage_hp(index, e - absorbed, attacker_id);
}

// Works in 1/256 points: upgraded weapon damage over the divisor, then the matrix, the shields,
// the armour, the size factor and at last hp. An attacker index past the end of units is allowed
// and means that no unit gets the blame.
void World::apply_hit_from(std::uint8_t owner, std::size_t attacker, std::size_t target,
                           const WeaponType& w, std::int32_t divisor) {
    if (owner >= players.size() || target >= units.size()) return;
    SimUnit& t = units[target];
    if (!t.alive || t.owner >= players.size()) return;
    // The map's hit points, shields and armour where it sets them.
    const UnitType stats = unit_stats(t.unit_type);
    // Points at the local copy with the map's values, but only when the type has a record. Without
    // one the target has no armour, no working shields and size 0.
    const UnitType* tt = unit_type_record(t.unit_type) ? &stats : nullptr;
    const auto& attacker_levels = players[owner].upgrade_levels;
    const auto& target_levels = players[t.owner].upgrade_levels;
    // An id at or past UPGRADE_COUNT reads as level 0, so the level array is never indexed out of
    // range.
    const auto level = [](const auto& levels, std::uint8_t id) -> std::int64_t {
        return id < UPGRADE_COUNT ? levels[id] : 0;
    };
    const std::int64_t a = level(attacker_levels, w.damage_upgrade);
    const std::int64_t r = tt ? level(target_levels, tt->armor_upgrade) : 0;
    const std::int64_t e = (t.unit_type == 39 || t.unit_type == 48) && tt && (tt->flags & 0x40) == 0 &&
                                   target_levels[52] != 0
                               ? 2
                               : 0;
    // A divisor of 0 counts as full damage and keeps the division below from failing.
    const std::int64_t f = divisor == 0 ? 1 : divisor;
    // Multiplying by 256 before dividing keeps the fraction. Amount 20, bonus 2, level 3 and
    // divisor 2 give 26 * 256 / 2 = 3328, which is 13 points.
    std::int64_t k = (a * w.damage_bonus + w.damage_amount) * 256 / f;
    if (t.status.hallucination) k = saturate_i32(k * 2);
    // Each stack adds a whole point after the division, so a splash ring doesn't thin it out. The
    // next line then sets a floor of 128, half a point.
    std::int64_t l = k + std::int64_t{t.status.stack_count} * 256;
    if (l < 129) l = 128;

    std::int64_t m = 0;
    std::int64_t n = 0;
    std::int64_t h = 0;
    bool absorbed = false;
    if (t.status.matrix_hp >= 1) {
        m = std::min<std::int64_t>(t.status.matrix_hp, l);
        // The matrix covers the whole hit, so shields and hp are left alone. Otherwise only the
        // rest goes on: 3328 against a matrix of 1280 leaves 2048.
        if (m == l) {
            absorbed = true;
        } else {
            l -= m;
        }
    }
    if (!absorbed) {
        // Shields below one whole point (256) stop nothing, and the hit goes on to armour and hp.
        if (t.shields >= 256 && tt && tt->shields_enabled) {
            // Each level of upgrade 15 takes a point off the hit before the shields pay for it,
            // but never below half a point. Damage type 4 ignores the upgrade, as it ignores
            // armour further down.
            if (w.damage_type != 4) {
                l -= std::int64_t{target_levels[15]} * 256;
                if (l <= 0) l = 128;
            }
            n = std::max<std::int64_t>(0, std::min<std::int64_t>(t.shields, l));
            l -= n;
        }
        // Armour comes after the shields, so it only lowers what got through them. The bonus in e
        // counts as two more points.
        const std::int64_t g = (r + (tt ? tt->armor : 0) + e) * 256;
        if (w.damage_type != 4) {
            l -= g;
            if (l <= 0) l = 0;
        }
        std::int64_t p = 0;
        const std::uint8_t size = tt ? tt->size : 0;
        // The factor is in 1/256, so 128 is half and 256 is full. Size 0 and damage type 0 keep a
        // factor of 0, which leaves just the minimum set below. After armour, 1792 of type 1
        // against size 2 gives 1792 * 192 / 256 = 1344, or 5.25 points.
        if (size != 0) {
            switch (w.damage_type) {
                case 0: p = 0; break;
                case 1: p = size == 1 ? 128 : size == 2 ? 192 : 256; break;
                case 2: p = size == 1 ? 256 : size == 2 ? 128 : 64; break;
                default: p = 256; break;
            }
        }
        h = std::max<std::int64_t>(0, l * p / 256);
        // 32768 is 128 * 256, so a result under half a point is raised to half a point. This holds
        // only when the shields took nothing; a hit they partly paid for may cost no hp at all.
        if (n == 0 && l * p < 32768) h = 128;
    }
    // Up to here nothing on the target has changed; the sums are written from here on. Hit points
    // come last because damage_hp may kill the unit and hand out orders.
    if (t.status.matrix_hp > 0 && t.status.matrix_timer != 0) {
        drain_matrix(target, saturate_i32(m));
    }
    if (n > 0) units[target].shields = saturate_i32(std::max<std::int64_t>(units[target].shields - n, 0));
    if (h > 0) {
        const std::uint32_t attacker_id = attacker < units.size() ? units[attacker].id : 0;
        damage_hp(target, saturate_i32(h), attacker_id);
    }
}

// Tells whether a shot misses because of swarm cover or higher ground. Cover is looked at first
// and beats height, and it doesn't help buildings, flyers or lifted units.
bool World::target_dodges(std::size_t attacker, std::size_t target) {
    const SimUnit& a = units[attacker];
    const SimUnit& t = units[target];
    const UnitType* at = unit_type_record(a.unit_type);
    const UnitType* tt = unit_type_record(t.unit_type);
    const std::uint32_t af = at ? at->flags : 0;
    const std::uint32_t tf = tt ? tt->flags : 0;
    std::uint8_t chance = 0;
    bool covered = false;
    if (!t.lifted && (tf & (BUILDING | FLYER)) == 0) {
        const auto covers = [&](const SimUnit& s) {
            return s.alive && s.unit_type == DARK_SWARM && std::abs(std::int64_t{s.x} - t.x) <= SWARM_COVER &&
                   std::abs(std::int64_t{s.y} - t.y) <= SWARM_COVER;
        };
        // The swarms only, rather than every unit for every hit; units added since the last look
        // are checked for being one.
        SwarmScratch& sw = swarm_scratch;
        // Fewer units than were already scanned means that the kept indexes may point past the
        // end, so the scan starts over.
        if (sw.count > units.size()) sw = SwarmScratch{};
        for (; sw.count < units.size(); ++sw.count) {
            if (units[sw.count].unit_type == DARK_SWARM) sw.swarms.push_back(static_cast<std::uint32_t>(sw.count));
        }
        // The list only says which units were swarms when scanned; covers checks life, type and
        // position again, so a dead swarm gives no cover.
        covered = std::ranges::any_of(sw.swarms, [&](std::uint32_t k) { return covers(units[k]); });
        // The checking builds compare with every unit, so that a change of type that made a
        // swarm shows.
        assert(covered == std::ranges::any_of(units, covers));
    }
    if (covered) {
        chance = 255;
    } else if (!a.lifted && !t.lifted && (af & FLYER) == 0 && (tf & FLYER) == 0) {
        // Elevation is kept per cell of 8 px. Negative pixels are refused before the cast, which
        // would turn them into huge unsigned numbers.
        const auto height = [&](const SimUnit& u) -> std::optional<std::uint8_t> {
            const std::int32_t px = fixed_to_px(u.x), py = fixed_to_px(u.y);
            if (px < 0 || py < 0) return std::nullopt;
            const std::uint32_t cx = static_cast<std::uint32_t>(px) / 8;
            const std::uint32_t cy = static_cast<std::uint32_t>(py) / 8;
            if (cx >= terrain.cell_width || cy >= terrain.cell_height) return std::nullopt;
            const std::size_t i = std::size_t{cy} * terrain.cell_width + cx;
            if (i >= terrain.elevation.size()) return std::nullopt;
            return terrain.elevation[i];
        };
        const auto th = height(t);
        if (th) {
            // An attacker off the map counts as height 0, whereas a target off the map gets no
            // chance to dodge. Level ground gives none either: the attacker must stand strictly
            // lower.
            const std::uint8_t ah = height(a).value_or(0);
            if (ah < *th) chance = 119;
        }
    }
    // Rolled even when the chance is 0, so each call uses up exactly one roll and the random
    // sequence doesn't depend on the terrain. With 119 the rolls 0 to 118 dodge; with 255 only a
    // roll of 255 hits.
    const std::uint8_t r = roll();
    return chance != 0 && r < chance;
}

// Hits the units around the impact by the gap between the point and their box, so a large unit is
// reached at its edge. The attacker is spared except by the storm weapon.
void World::splash(std::uint8_t owner, std::optional<std::uint32_t> target, std::size_t attacker,
                   std::uint8_t weapon, const WeaponType& w, std::int32_t x, std::int32_t y) {
    const std::int64_t hx = fixed_to_px(x), hy = fixed_to_px(y);
    const std::int64_t r1 = std::int64_t{w.inner_splash} * 256;
    const std::int64_t r2 = std::int64_t{w.medium_splash} * 256;
    const std::int64_t r3 = std::int64_t{w.outer_splash} * 256;
    const bool storm = weapon == STORM_WEAPON;
    const bool enemies_only = w.explosion_type == 3;
    const std::span<const UnitType> types = game_data ? std::span<const UnitType>(game_data->units)
                                                      : std::span<const UnitType>{};
    for (std::size_t k = 0; k < units.size(); ++k) {
        if (k == attacker && !storm) continue;
        SimUnit& u = units[k];
        if (!u.alive) continue;
        // The distance first: most units are far away.
        const UnitType* t = u.unit_type < types.size() ? &types[u.unit_type] : nullptr;
        const auto [gx, gy] = point_gaps(box_of(t, u), hx, hy);
        // A gap on one axis alone can rule the unit out before the distance is worked out. The
        // corners of this square are dealt with by the check against r3 below.
        if (gx * 256 > r3 || gy * 256 > r3) continue;
        if (storm && u.status.storm_guard != 0) continue;
        // Compares owners and not teams, so units of an allied player are still hit. An own unit
        // is hit only if it was the chosen target.
        if (enemies_only && u.owner == owner && !(target && u.id == *target)) continue;
        const std::uint32_t flags = (t ? t->flags : 0) | (u.lifted ? FLYER : 0);
        if (!weapon_can_target(w.target_flags, flags)) continue;
        const std::int64_t d = distance(gx * 256, gy * 256);
        // A burrowed unit is reached only inside the inner radius.
        if (d > r3 || (d > r1 && u.status.burrowed)) continue;
        // With radii of 10, 20 and 30 px, a gap of 15 px gives half damage and one of 25 px a
        // quarter.
        const std::int32_t divisor = d <= r1 ? 1 : d <= r2 ? 2 : 4;
        // Marks the unit before the hit, so another storm passes it over for as long as the guard
        // is set.
        if (storm) u.status.storm_guard = 1;
        apply_hit_from(owner, attacker, k, w, divisor);
    }
}

void World::air_splash(std::uint8_t owner, std::optional<std::uint32_t> target, std::size_t attacker,
                       const WeaponType& w, std::int32_t x, std::int32_t y) {
    if ((w.target_flags & target_flags::AIR) == 0) return;
    const std::int64_t hx = fixed_to_px(x), hy = fixed_to_px(y);
    // Every rule but the air rule.
    const std::uint16_t rules = static_cast<std::uint16_t>(
        (w.target_flags & (0x4 | 0x8 | 0x10 | 0x20 | 0x80)) | target_flags::AIR | target_flags::GROUND);
    struct Entry {
        std::size_t index;
        std::int64_t d;
    };
    // All candidates are gathered before any damage, so a death caused by the first hit can't
    // change who was in reach. Distances here are whole pixels and meet the radii unscaled, unlike
    // in splash.
    std::vector<Entry> entries;
    for (std::size_t k = 0; k < units.size(); ++k) {
        const SimUnit& u = units[k];
        if (k == attacker || !u.alive || !is_air_unit(k)) continue;
        const bool the_target = target && u.id == *target;
        if (u.owner == owner && !the_target) continue;
        const UnitType* t = unit_type_record(u.unit_type);
        if (!weapon_can_target(rules, t ? t->flags : 0)) continue;
        const auto [gx, gy] = point_gaps(box_of(t, u), hx, hy);
        const std::int64_t d = distance(gx, gy);
        if (d <= w.outer_splash) entries.push_back({k, d});
    }
    if (entries.empty()) return;
    std::optional<std::size_t> primary;
    if (target) {
        for (const Entry& e : entries) {
            if (units[e.index].id == *target && e.d <= w.inner_splash) {
                primary = e.index;
                break;
            }
        }
    }
    // The target wasn't within the inner radius, or there was none. A random number is drawn only
    // when there is a real choice, and the early return on an empty list keeps the modulo from
    // dividing by zero.
    if (!primary) {
        if (entries.size() == 1) {
            primary = entries[0].index;
        } else {
            primary = entries[draw() % entries.size()].index;
        }
    }
    apply_hit_from(owner, attacker, *primary, w, 1);
    for (const Entry& e : entries) {
        const SimUnit& u = units[e.index];
        // Units killed since the list was made are passed over, and so are burrowed ones.
        if (!u.alive || (target && u.id == *target) || u.unit_type == 73 || u.status.burrowed) continue;
        apply_hit_from(owner, attacker, e.index, w, e.d > w.medium_splash ? 4 : 2);
    }
}

// Damage depends on each victim's type, so the rings are settled first and every hit then gets its
// own copy of the weapon. Nobody is spared, neither the owner's units nor the attacker.
void World::nuclear_blast(std::uint8_t owner, std::size_t attacker, std::int32_t x, std::int32_t y) {
    if (!game_data || game_data->weapons.size() <= BLAST_WEAPON) return;
    const WeaponType base = game_data->weapons[BLAST_WEAPON];
    const std::int64_t hx = fixed_to_px(x), hy = fixed_to_px(y);
    std::vector<std::pair<std::size_t, std::int32_t>> rings;
    for (std::size_t k = 0; k < units.size(); ++k) {
        const SimUnit& u = units[k];
        if (!u.alive) continue;
        const auto [gx, gy] = point_gaps(box_of(unit_type_record(u.unit_type), u), hx, hy);
        const std::int64_t d = distance(gx, gy);
        if (d <= base.inner_splash) {
            rings.emplace_back(k, 1);
        } else if (d <= base.medium_splash) {
            rings.emplace_back(k, 2);
        } else if (d <= base.outer_splash) {
            rings.emplace_back(k, 4);
        }
    }
    for (const auto& [k, ring] : rings) {
        const UnitType t = unit_stats(units[k].unit_type);
        const std::int64_t s = t.hit_points + (t.shields_enabled ? std::int64_t{t.shields} * 256 : 0);
        // Two thirds of the type's full hit points and shields, but at least 128000, which is 500
        // points. A type with 1500 points in all takes 1000 in the inner ring and 500 in the
        // middle one, before upgrades and armour.
        const std::int64_t v = std::max<std::int64_t>(2 * s / 3, 128000);
        WeaponType w = base;
        w.damage_amount = static_cast<std::uint16_t>(std::clamp<std::int64_t>(v / 256, 0, 0xFFFF));
        apply_hit_from(owner, attacker, k, w, ring);
    }
}

void World::add_stacks(std::uint8_t owner, std::int32_t x, std::int32_t y) {
    std::vector<std::size_t> hit;
    for (std::size_t k = 0; k < units.size(); ++k) {
        const SimUnit& u = units[k];
        if (!u.alive || u.owner == owner || u.carried_by) continue;
        const UnitType* t = unit_type_record(u.unit_type);
        if (t && (t->flags & BUILDING) != 0) continue;
        // Tests each axis alone, so the area is a square reaching 64 px each way and not the
        // circle of centre_within.
        if (std::abs(std::int64_t{u.x} - x) > AREA_REACH || std::abs(std::int64_t{u.y} - y) > AREA_REACH) {
            continue;
        }
        if (u.status.cloaked && !can_see_unit(owner, k)) continue;
        hit.push_back(k);
    }
    for (std::size_t k : hit) {
        Status& s = units[k].status;
        // Takes a free timer, or restarts the one with the least time left when all are running.
        auto slot = std::find(s.stack_timers.begin(), s.stack_timers.end(), 0);
        if (slot == s.stack_timers.end()) slot = std::min_element(s.stack_timers.begin(), s.stack_timers.end());
        *slot = STACK_TICKS;
        // Counted afresh from the timers, so restarting a running one doesn't raise the count and
        // it can't pass the number of slots.
        s.stack_count = static_cast<std::uint8_t>(
            std::count_if(s.stack_timers.begin(), s.stack_timers.end(), [](std::uint8_t v) { return v != 0; }));
    }
}

// Picks the effect by the weapon's explosion type. Without a target, or with an id no longer
// known, ti stays empty: single-target effects then do nothing, while area effects still land at
// x, y.
void World::resolve_hit_type(std::uint8_t owner, std::optional<std::uint32_t> target,
                             std::size_t attacker, std::uint8_t weapon, const WeaponType& w,
                             std::int32_t x, std::int32_t y, std::uint32_t divisor) {
    std::optional<std::size_t> ti;
    if (target && !id_map.empty()) ti = index_of(*target);
    // Effects that change the target need it alive when the hit lands.
    const bool live = ti && units[*ti].alive;
    const std::int32_t f = saturate_i32(divisor);
    const auto type_flags = [&](std::size_t k) {
        const UnitType* t = unit_type_record(units[k].unit_type);
        return t ? t->flags : 0u;
    };
    const std::int64_t hx = fixed_to_px(x), hy = fixed_to_px(y);
    const auto not_building = [&](std::size_t k) { return (type_flags(k) & BUILDING) == 0; };

    switch (w.explosion_type) {
        case 1:
        case 15:
        case 23:
            if (ti && can_see_unit(owner, *ti)) apply_hit_from(owner, attacker, *ti, w, f);
            break;
        case 2:
        case 3:
            splash(owner, target, attacker, weapon, w, x, y);
            break;
        case 24:
            air_splash(owner, target, attacker, w, x, y);
            break;
        case 4:
            if (live) {
                apply_effect(units[*ti].status, StatusEffect::Lockdown);
                push_spell_cue(spell_cue::LOCKDOWN, *target);
            }
            break;
        case 5:
            nuclear_blast(owner, attacker, x, y);
            break;
        case 6:
            if (live) apply_effect(units[*ti].status, StatusEffect::Parasite);
            break;
        case 7:
            if (live && (type_flags(*ti) & ORGANIC) != 0) {
                // The position is read before the kill, because both spawns need it afterwards.
                // They appear 16 px apart.
                const std::int32_t px = fixed_to_px(units[*ti].x), py = fixed_to_px(units[*ti].y);
                kill_unit(*ti);
                (void)spawn_spawnling(owner, px, py);
                (void)spawn_spawnling(owner, saturate_i32(std::int64_t{px} + 16), py);
            }
            break;
        case 8: {
            const std::int64_t r = w.inner_splash;
            for (std::size_t k = 0; k < units.size(); ++k) {
                if (k == attacker || !units[k].alive) continue;
                const PxBox b = box_of(unit_type_record(units[k].unit_type), units[k]);
                // Boxes that merely touch the square around the impact count as hit; the radius is
                // in whole pixels like the box.
                if (b.right < hx - r || b.left > hx + r || b.bottom < hy - r || b.top > hy + r) continue;
                SimUnit& u = units[k];
                // A hallucination dies outright. A real unit loses shields and energy unless it is
                // in stasis.
                if (u.status.hallucination) {
                    kill_unit(k);
                } else if (u.status.stasis_timer <= 0) {
                    u.shields = 0;
                    u.energy = 0;
                    u.energy_fraction = 0;
                }
            }
            break;
        }
        case 9:
            if (live && not_building(*ti)) apply_effect(units[*ti].status, StatusEffect::Irradiate);
            break;
        case 10:
            for (std::size_t k = 0; k < units.size(); ++k) {
                SimUnit& u = units[k];
                if (k == attacker || !u.alive || u.carried_by || u.status.burrowed || !not_building(k)) continue;
                if (centre_within(u, x, y, AREA_REACH)) apply_effect(u.status, StatusEffect::Ensnare);
            }
            break;
        case 11:
            // Buildings, carried units and the attacker itself are not spared here, unlike in the
            // ensnare case above.
            for (SimUnit& u : units) {
                if (u.alive && !u.status.burrowed && centre_within(u, x, y, AREA_REACH)) {
                    apply_effect(u.status, StatusEffect::Plague);
                }
            }
            break;
        case 12:
            for (std::size_t k = 0; k < units.size(); ++k) {
                SimUnit& u = units[k];
                if (!u.alive || u.status.burrowed || !not_building(k)) continue;
                if (centre_within(u, x, y, AREA_REACH)) apply_effect(u.status, StatusEffect::StasisField);
            }
            break;
        case 13:
            spawn_dark_swarm(owner, x, y);
            break;
        case 14:
            if (live && *ti != attacker && attacker < units.size()) {
                // Read before the kill, and taken from the type's full hit points rather than what
                // the target has left: 8960 is 35 points and yields 70 energy.
                units[attacker].add_energy_points(2 * (unit_stats(units[*ti].unit_type).hit_points / 256));
                kill_unit(*ti);
            }
            break;
        case 16:
            if (live) restore_unit(*ti);
            break;
        case 17:
            if (const auto s = spawn_px(owner, SCANTHING, saturate_i32(hx), saturate_i32(hy))) {
                SimUnit& u = units[*s];
                u.completed = true;
                const std::int64_t until = static_cast<std::int64_t>(tick + SCANTHING_TICKS);
                // Only ever shortens the life. At tick 1000 the limit is 1360: an expiry of 0
                // becomes 1360, while one of 1200 stays.
                if (u.expire_tick <= 0 || u.expire_tick > until) u.expire_tick = until;
            }
            break;
        case 18:
            if (ti) {
                // The direct hit goes first, so it is worked out without the stack that this same
                // shot adds. The stacks are centred on the impact and are added even if the known
                // target is already dead.
                apply_hit_from(owner, attacker, *ti, w, f);
                add_stacks(owner, x, y);
            }
            break;
        case 19:
            if (live) {
                units[*ti].owner = owner;
                moved(*ti);
            }
            break;
        case 20:
            if (live) feedback_damage(*ti, attacker < units.size() ? units[attacker].id : 0);
            break;
        case 21:
            if (live) blind_unit(*ti);
            break;
        case 22:
            for (std::size_t k = 0; k < units.size(); ++k) {
                SimUnit& u = units[k];
                if (!u.alive || u.status.burrowed) continue;
                const std::uint32_t tf = type_flags(k);
                if ((tf & ORGANIC) == 0 || (tf & BUILDING) != 0) continue;
                if (centre_within(u, x, y, AREA_REACH)) apply_effect(u.status, StatusEffect::Maelstrom);
            }
            break;
        default:
            break;
    }
}

}  // namespace vornakel::sim

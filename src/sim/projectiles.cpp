/*
 * Creates shots and persistent fields, advances them step by step and turns arrivals into hits.
 * The spawn functions share one room check and one serial counter; each fills a Projectile,
 * appends it to the World's list and returns false if nothing was created. step_projectiles takes
 * that list, updates aim, lifetime and position, calls resolve_hit_type for shots that land and
 * for fields at their interval, then rebuilds the list in its old order. Positions are 32-bit
 * values in 1/256 px: aim offsets at spawning clamp at the ends of that range, while steps wrap.
 */
#include "sim/projectiles.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "core/isqrt.hpp"
#include "sim/direction_table.hpp"

#include "sim/world.hpp"

namespace vornakel::sim {

namespace {

// A cap inside the general one: with 80 of these in flight the next is refused even while other
// weapons could still use the remaining slots.
constexpr std::size_t MAX_SHOTS_OF_WEAPON_103 = 80;
// One pixel per tick, since speeds are in 1/256 px; a missing or zero table speed therefore still
// gives a moving shot.
constexpr std::int32_t MIN_SPEED = 256;
constexpr std::uint8_t POINT_BULLET_WEAPON = 33;
constexpr std::uint8_t FIELD_WEAPON = 84;
constexpr std::int32_t POINT_BULLET_LIFETIME = 300;

// spawn_projectile refuses 2, 4, 6 and anything above 9 before asking, so the default stands for
// straight flight. Results 3 and 4 have no branch of their own in step_projectiles and fly like
// straight shots.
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

// Speed of the flingy named by the low 16 bits of a graphics id: at least 256.
std::int32_t flingy_speed(const GameData& d, std::uint32_t graphics) {
    const std::uint32_t flingy = graphics & 0xFFFF;
    const std::int32_t s = flingy < d.flingy.size() ? d.flingy[flingy].top_speed : 0;
    return std::max(s, MIN_SPEED);
}

// Adds in 64 bits and clamps, so an aim far beyond the map edge stays at the extreme instead of
// wrapping to the opposite side.
std::int32_t offset(std::int32_t base, std::int64_t delta) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        std::int64_t{base} + delta, std::numeric_limits<std::int32_t>::min(),
        std::numeric_limits<std::int32_t>::max()));
}

// Where behaviour 8 scatters its shots around the target, in whole pixels.
constexpr std::array<std::array<std::int32_t, 2>, 14> SCATTER = {{
    {-1, -1}, {-51, -31}, {-7, -12}, {36, 52}, {49, -25}, {-40, 46}, {4, 19},
    {-28, -50}, {-50, 15}, {54, 13}, {-11, 53}, {-15, 9}, {19, -50}, {17, -8},
}};
constexpr std::int64_t MISS_SHIFT = 30;

}  // namespace

// The comparison is strict because the caller is about to add one: with a limit of 100, 98 shots
// and one pending strike leave room, but 98 shots and two strikes do not.
bool World::projectile_room(std::size_t limit) const {
    // Each strike whose blast is still to come holds one slot for it.
    const std::size_t reserved = static_cast<std::size_t>(std::count_if(
        nuke_strikes.begin(), nuke_strikes.end(), [](const NukeStrike& s) { return s.timer > -250; }));
    return projectiles.size() + reserved < limit;
}

bool World::spawn_projectile(std::size_t attacker, std::size_t target, std::uint8_t weapon,
                             const WeaponType& record) {
    if (!projectile_room(projectile::MAX_PROJECTILES)) return false;
    if (weapon == 103 &&
        std::ranges::count(projectiles, std::uint8_t{103}, &projectile::Projectile::weapon) >=
            static_cast<std::ptrdiff_t>(MAX_SHOTS_OF_WEAPON_103)) {
        return false;
    }
    if (attacker >= units.size() || target >= units.size()) return false;
    const DirectionStep& step = DIRECTION_STEPS[units[attacker].facing];
    const std::int64_t fx = step.x;
    const std::int64_t fy = step.y;
    const std::uint8_t b = record.behaviour;
    // The last refusal. The scatter index and the serial counter change only below this point, so
    // a refused spawn does not advance them.
    if (b == 2 || b == 4 || b == 6 || b > 9) return false;
    // The offset is read as a signed byte: 240 becomes -16, which starts the shot behind the
    // attacker instead of in front.
    const std::int64_t fwd = static_cast<std::int8_t>(record.forward_offset);

    projectile::Projectile p;
    if (units[attacker].status.hallucination) p.flags |= projectile::FLAG_HALLUCINATION;
    std::int32_t aim_x = units[target].x, aim_y = units[target].y;
    if (b == 0 || b == 1 || b == 7) {
        // A dodged shot is still created and flies visibly, but the flag makes step_projectiles
        // drop it on arrival without a hit.
        if (target_dodges(attacker, target)) {
            p.flags |= projectile::FLAG_MISSED;
            aim_x = offset(aim_x, -(MISS_SHIFT * fx / 256));
            aim_y = offset(aim_y, -(MISS_SHIFT * fy / 256));
        }
    }
    SimUnit& a = units[attacker];
    const SimUnit& t = units[target];
    const std::int32_t sx = offset(a.x, fwd * fx), sy = offset(a.y, fwd * fy);
    switch (b) {
        case 3:
            p.x = t.x;
            p.y = t.y;
            aim_x = t.x;
            aim_y = t.y;
            break;
        case 5:
            p.x = a.x;
            p.y = a.y;
            aim_x = t.x;
            aim_y = t.y;
            break;
        case 8: {
            // The modulo keeps the read inside the table whatever the stored index is. Index 13
            // picks {17, -8}, which moves the aim by 4352 and -2048 in 1/256 px, and the next shot
            // starts again at index 0.
            const auto& d = SCATTER[a.scatter_index % SCATTER.size()];
            a.scatter_index = a.scatter_index >= 13 ? 0 : static_cast<std::uint8_t>(a.scatter_index + 1);
            p.x = a.x;
            p.y = a.y;
            aim_x = offset(t.x, std::int64_t{d[0]} * 256);
            aim_y = offset(t.y, std::int64_t{d[1]} * 256);
            break;
        }
        case 9: {
            // Behaviour 9 aims along the facing and not at the target's position. With a range of
            // 128 and a step.x of 256, the aim lies 148 * 256 = 37888 units to the right of the
            // attacker.
            const std::int64_t reach = std::int64_t{record.max_range} + 20;
            p.x = sx;
            p.y = sy;
            aim_x = offset(a.x, reach * fx);
            aim_y = offset(a.y, reach * fy);
            break;
        }
        default:  // 0, 1 and 7
            p.x = sx;
            p.y = sy;
            break;
    }
    p.target = t.id;
    p.target_x = aim_x;
    p.target_y = aim_y;
    p.tick = tick;
    p.serial = next_projectile_serial();
    p.attacker = a.id;
    p.speed = flingy_speed(*game_data, record.graphics);
    // step_projectiles lowers the lifetime before testing it, so a value of 1 makes a moving shot
    // land on its first step, wherever it is.
    p.lifetime = std::max<std::int32_t>(1, record.remove_after);
    p.kind = kind_of_behaviour(b);
    p.owner = a.owner;
    p.weapon = weapon;
    p.behaviour = b;
    p.explosion_type = record.explosion_type;
    // Three is the number of hits, the first included; bounce_divisor turns the count into the
    // damage share.
    p.bounces_left = b == 7 ? 3 : 0;
    projectiles.push_back(p);
    return true;
}

// The shot flies to a fixed point and carries no target id, so it lands there even if units move
// away.
bool World::spawn_point_bullet(std::size_t caster, std::uint8_t weapon_byte, std::int32_t x,
                               std::int32_t y) {
    if (!projectile_room(projectile::MAX_PROJECTILES) || caster >= units.size()) return false;
    const SimUnit& c = units[caster];
    projectile::Projectile p;
    p.serial = next_projectile_serial();
    p.tick = tick;
    p.attacker = c.id;
    p.target_x = x;
    p.target_y = y;
    p.x = c.x;
    p.y = c.y;
    const auto& weapons = game_data->weapons;
    // weapon_byte supplies just the speed and explosion type, and may lie outside the table; the
    // hit itself uses the record of POINT_BULLET_WEAPON, which is stored in the shot.
    p.speed = weapon_byte < weapons.size() ? flingy_speed(*game_data, weapons[weapon_byte].graphics)
                                           : MIN_SPEED;
    p.lifetime = POINT_BULLET_LIFETIME;
    p.kind = 0;
    p.owner = c.owner;
    p.weapon = POINT_BULLET_WEAPON;
    if (weapon_byte < weapons.size()) p.explosion_type = weapons[weapon_byte].explosion_type;
    projectiles.push_back(p);
    return true;
}

// The field sits at its centre with speed 0. Lifetime, behaviour and explosion type come from the
// passed record, but later hits look up FIELD_WEAPON in the table.
bool World::spawn_persistent_field(std::size_t caster, const WeaponType& record, std::int32_t x,
                                   std::int32_t y) {
    if (!projectile_room(projectile::MAX_PROJECTILES) || caster >= units.size()) return false;
    projectile::Projectile p;
    p.serial = next_projectile_serial();
    p.tick = tick;
    p.attacker = units[caster].id;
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

// Zero is never handed out: after 4294967295 the counter wraps to 0 and is moved on to 1. The
// first test covers a counter that is still zero on entry.
std::uint32_t World::next_projectile_serial() {
    if (projectile_serial == 0) projectile_serial = 1;
    const std::uint32_t serial = projectile_serial;
    projectile_serial += 1;
    if (projectile_serial == 0) projectile_serial = 1;
    return serial;
}

namespace {

constexpr std::int32_t BOUNCE_REACH = 24576;  // 96 px
constexpr std::int32_t BOUNCE_LIFETIME = 30;
constexpr std::uint64_t FIELD_INTERVAL = 7;
constexpr std::size_t NO_ATTACKER = std::numeric_limits<std::size_t>::max();

// The three hits of a bouncing shot divide by 1, 3 and 9. The step stops at a count of 0 before
// calling this, so the default is not reached with the counts that spawning sets.
std::uint32_t bounce_divisor(std::uint8_t bounces_left) {
    switch (bounces_left) {
        case 3: return 1;
        case 2: return 3;
        case 1: return 9;
        default: return std::numeric_limits<std::uint32_t>::max();
    }
}

// a + delta * speed / distance, the product exact and the sum wrapped to 32 bits.
std::int32_t step_toward(std::int32_t a, std::int64_t delta, std::int32_t speed, std::int64_t d) {
    // Division truncates toward zero: delta 600, speed 256 and distance 1000 give 153, and delta
    // -600 gives -153. The addition is unsigned because signed overflow would be undefined.
    const auto moved = static_cast<std::int64_t>(static_cast<__int128>(delta) * speed / d);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(moved));
}

}  // namespace

void World::step_projectiles() {
    // Hits may append new shots to projectiles, which would invalidate a loop over it, so the old
    // list is moved out first. The clear() is needed because a moved-from vector has unspecified
    // contents.
    std::vector<projectile::Projectile> pending = std::move(projectiles);
    projectiles.clear();
    std::vector<projectile::Projectile> survivors;
    survivors.reserve(pending.size());
    const auto attacker_index = [&](std::uint32_t id) { return index_of(id).value_or(NO_ATTACKER); };
    const auto live_unit = [&](std::optional<std::uint32_t> id) -> const SimUnit* {
        const SimUnit* u = id ? unit(*id) : nullptr;
        return u && u->alive ? u : nullptr;
    };

    for (projectile::Projectile& p : pending) {
        if (p.weapon >= game_data->weapons.size()) continue;
        const WeaponType record = game_data->weapons[p.weapon];

        if (p.kind == projectile::KIND_FIELD) {
            p.lifetime -= 1;
            if (p.lifetime <= 0) continue;
            // p.tick holds the last hit, so a field created at tick 100 first hits at 107 and next
            // at 114, provided its lifetime has not run out before.
            if (tick - p.tick < FIELD_INTERVAL) {
                survivors.push_back(p);
                continue;
            }
            resolve_hit_type(p.owner, p.target, attacker_index(p.attacker), p.weapon, record,
                             p.target_x, p.target_y, 1);
            p.tick = tick;
            survivors.push_back(p);
            continue;
        }

        if (p.kind == projectile::KIND_HOMING && p.target) {
            if (const SimUnit* t = live_unit(p.target)) {
                p.target_x = t->x;
                p.target_y = t->y;
            } else {
                // With its target gone, a homing shot finishes the flight to the last known point
                // and hits there without a target id.
                p.kind = projectile::KIND_STRAIGHT;
                p.target.reset();
            }
        } else if (p.kind == projectile::KIND_BOUNCING && p.target) {
            // Unlike a homing shot, a bouncing one keeps the id of a dead target, because arrival
            // needs it to go on to the next victim.
            if (const SimUnit* t = live_unit(p.target)) {
                p.target_x = t->x;
                p.target_y = t->y;
            }
        }

        const std::int64_t dx = std::int64_t{p.target_x} - p.x;
        const std::int64_t dy = std::int64_t{p.target_y} - p.y;
        const std::int64_t d = distance(dx, dy);
        p.lifetime -= 1;
        // An expired lifetime counts as arrival too, and the hit then falls on the aim point, not
        // on the shot's current position. The test also keeps a zero distance away from the
        // division.
        if (p.lifetime > 0 && p.speed < d && d > 0) {
            p.x = step_toward(p.x, dx, p.speed, d);
            p.y = step_toward(p.y, dy, p.speed, d);
            survivors.push_back(p);
            continue;
        }

        // Arrival.
        if ((p.flags & (projectile::FLAG_MISSED | projectile::FLAG_HALLUCINATION)) != 0) continue;
        const std::size_t attacker = attacker_index(p.attacker);
        if (p.kind != projectile::KIND_BOUNCING) {
            resolve_hit_type(p.owner, p.target, attacker, p.weapon, record, p.target_x, p.target_y, 1);
            continue;
        }
        if (!p.target || p.bounces_left == 0) continue;
        resolve_hit_type(p.owner, p.target, attacker, p.weapon, record, p.target_x, p.target_y,
                         bounce_divisor(p.bounces_left));
        if (p.bounces_left == 1) continue;

        const std::uint32_t hit = *p.target;
        std::optional<std::size_t> next;
        std::int64_t next_distance = 0;
        for (std::size_t i = 0; i < units.size(); ++i) {
            const SimUnit& u = units[i];
            if (!u.alive || u.owner == p.owner) continue;
            // Teams are compared only when both owners are in the player list; a unit whose owner
            // is outside it remains a candidate.
            if (u.owner < players.size() && p.owner < players.size() &&
                players[u.owner].team == players[p.owner].team) {
                continue;
            }
            // Excluding the last two victims is enough for three different targets: after A and B,
            // the search from B skips both.
            if (u.id == hit || (p.previous_target && u.id == *p.previous_target)) continue;
            if (!can_see_unit(p.owner, i)) continue;
            const std::int64_t gap =
                distance(std::int64_t{u.x} - p.target_x, std::int64_t{u.y} - p.target_y);
            if (gap > BOUNCE_REACH) continue;
            // The strict comparison lets the earlier unit in list order win a tie, so the choice
            // is deterministic.
            if (!next || gap < next_distance) {
                next = i;
                next_distance = gap;
            }
        }
        if (!next) continue;
        p.bounces_left -= 1;
        // A nearly expired shot gets at least 30 ticks for the next leg.
        p.lifetime = std::max(p.lifetime, BOUNCE_LIFETIME);
        p.previous_target = hit;
        p.target = units[*next].id;
        // The shot was not moved on arrival, so the next leg has to start from the point it hit.
        p.x = p.target_x;
        p.y = p.target_y;
        survivors.push_back(p);
    }

    // Shots that this phase's own hits created go behind the survivors.
    survivors.insert(survivors.end(), projectiles.begin(), projectiles.end());
    projectiles = std::move(survivors);
}

}  // namespace vornakel::sim

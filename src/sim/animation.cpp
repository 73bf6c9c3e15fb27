/*
 * Starts and ticks each unit's animation script and turns the events it emits into attacks, casts
 * and facing changes. A script is found by walking from unit type to flingy, sprite, image and
 * script id, and an index outside its table ends the walk with no script. start_animation ticks
 * the fresh state at once, so an attack can go off inside the call that started it. Script state
 * lives in the unit's anim field and script randomness in the world's rng, so animations must be
 * ticked in the same order to give the same match.
 */
#include "sim/animation.hpp"

#include <algorithm>
#include <array>
#include <limits>

#include "core/det_math.hpp"
#include "core/isqrt.hpp"
#include "core/saturating.hpp"

namespace vornakel::sim {

namespace {

constexpr std::uint8_t WALK_STOP_SLOT = 12;
constexpr std::uint16_t NO_WEAPON = 130;
constexpr std::array<std::uint8_t, 6> ATTACK_OPCODES = {op::ATTACK,   op::ATTACK_INSTANT,
                                                        op::ATTACK_KIND, op::ATTACK_2,
                                                        op::ATTACK_AHEAD, op::ATTACK_GROUND};

// Slots during which a ground unit told to move keeps its current animation.
bool keeps_animation_when_moving(std::uint8_t slot) {
    // Slots 2, 3, 5 and 6 are the attack slots and 7 is the cast slot, so a move order does not
    // cut off a script whose attack or cast event is still to come.
    switch (slot) {
        case 1: case 2: case 3: case 5: case 6: case 7: case 11:
        case 17: case 18: case 21: case 25: case 26:
            return true;
        default:
            return false;
    }
}

// Stops at the maximum instead of wrapping, since a count of 0 makes start_attack_animation pick
// the first-attack slots again.
void count_attack(SimUnit& u) {
    if (u.attacks != std::numeric_limits<std::uint32_t>::max()) u.attacks += 1;
}

}  // namespace

std::optional<std::uint16_t> flingy_script(const GameData& d, std::uint32_t flingy) {
    if (flingy >= d.flingy.size()) return std::nullopt;
    const std::uint16_t sprite = d.flingy[flingy].sprite;
    if (sprite >= d.sprites.size()) return std::nullopt;
    const std::uint16_t image = d.sprites[sprite].image;
    if (image >= d.images.size()) return std::nullopt;
    return static_cast<std::uint16_t>(d.images[image].iscript);
}

std::optional<std::uint16_t> unit_type_script(const GameData& d, std::uint16_t unit_type) {
    if (unit_type >= d.units.size()) return std::nullopt;
    return flingy_script(d, d.units[unit_type].flingy);
}

TargetGeometry target_geometry(std::int64_t dx, std::int64_t dy) {
    const std::int64_t d = distance(dx, dy) / 256;
    // -dy is taken in integers, so a target on the same row never becomes atan2 of a negative zero.
    const std::uint8_t b =
        facing_from_delta(static_cast<float>(dx), -static_cast<float>(-dy));
    return {static_cast<std::int32_t>(std::min<std::int64_t>(d, INT32_MAX)), std::int32_t{b} * 8};
}

void World::start_animation(std::size_t index, std::uint8_t slot) {
    if (index >= units.size() || !game_data) return;
    const auto script = unit_type_script(*game_data, units[index].unit_type);
    if (!script) return;
    auto fresh = game_data->iscript.start_animation(*script, slot);
    if (!fresh) return;
    fresh->direction = units[index].facing;
    units[index].anim = std::move(*fresh);
    // The new animation's first instructions run in the tick that started it.
    tick_animation(index);
}

bool World::start_attack_animation(std::size_t index, std::uint8_t air) {
    if (index >= units.size() || !game_data) return false;
    // 2 is the first ground attack and 3 the first air attack; once the unit has attacked, 3 is
    // added, so a repeat uses 5 or 6.
    const std::uint8_t slot =
        static_cast<std::uint8_t>(2 + (air != 0 ? 1 : 0) + (units[index].attacks != 0 ? 3 : 0));
    const auto script = unit_type_script(*game_data, units[index].unit_type);
    // Returning false before anything starts lets attack_target_no_move fire directly, and spares
    // the unit an animation that would never shoot.
    if (!script || !game_data->iscript.animation_has_opcode(*script, slot, ATTACK_OPCODES)) {
        return false;
    }
    start_animation(index, slot);
    return true;
}

void World::start_walk_animation(std::size_t index) {
    if (index >= units.size()) return;
    const SimUnit& u = units[index];
    if (u.anim && keeps_animation_when_moving(u.anim->slot)) return;
    start_animation(index, static_cast<std::uint8_t>(WALK_SLOT));
}

void World::stop_walk_animation(std::size_t index) {
    if (index >= units.size()) return;
    const SimUnit& u = units[index];
    // Only a walking unit gets the stop slot, so an attack or cast in progress is not replaced.
    if (u.anim && u.anim->slot == WALK_SLOT) start_animation(index, WALK_STOP_SLOT);
}

// The unit's weapon for a ground-weapon attack event: its type's ground weapon, or its
// subunit's when the type itself has none.
static std::optional<std::uint8_t> ground_weapon_of(const GameData& d, std::uint16_t unit_type) {
    // The subunit's id may itself mean no weapon, so callers still check the result against the
    // weapon table.
    if (unit_type >= d.units.size()) return std::nullopt;
    const UnitType& t = d.units[unit_type];
    if (t.ground_weapon >= NO_WEAPON && t.subunit < UNIT_TYPES && t.subunit < d.units.size()) {
        return d.units[t.subunit].ground_weapon;
    }
    return t.ground_weapon;
}

void World::animation_attack(std::size_t index, const AnimEvent::Attack& ev) {
    SimUnit& u = units[index];
    if (!u.target) return;
    const auto ti = index_of(*u.target);
    if (!ti || !units[*ti].alive) return;
    const GameData& d = *game_data;

    std::optional<std::uint8_t> weapon;
    // An id given by the script wins, then the ground weapon if the event asks for it, then the
    // choice weapon_for makes for this target.
    if (ev.weapon) {
        weapon = ev.weapon;
    } else if (ev.ground_weapon) {
        weapon = ground_weapon_of(d, u.unit_type);
    } else if (const auto choice = weapon_for(index, *ti)) {
        weapon = choice->id;
    }
    // A launch through special_attack keeps its own timers and is not counted in attacks.
    if (!weapon || *weapon >= d.weapons.size()) {
        special_attack(index, *ti);
        return;
    }
    const WeaponType record = d.weapons[*weapon];
    if (ev.instant) {
        // A hallucination deals no damage here but still takes the cooldown and the count, so it
        // keeps a real unit's rhythm.
        if (!units[index].status.hallucination) {
            const SimUnit& t = units[*ti];
            resolve_hit_type(units[index].owner, t.id, index, *weapon, record, t.x, t.y, 1);
        }
        units[index].cooldown = static_cast<std::int32_t>(modified_cooldown(index, record.cooldown));
    } else {
        fire(index, *ti, *weapon, record);
    }
    count_attack(units[index]);
}

void World::animation_attack_ahead(std::size_t index, std::uint8_t distance_px) {
    SimUnit& u = units[index];
    if (!u.target) return;
    const auto ti = index_of(*u.target);
    if (!ti || !units[*ti].alive) return;
    const GameData& d = *game_data;
    const auto weapon = ground_weapon_of(d, u.unit_type);
    if (!weapon || *weapon >= d.weapons.size()) return;
    const WeaponType record = d.weapons[*weapon];
    u.cooldown = static_cast<std::int32_t>(modified_cooldown(index, record.cooldown));
    count_attack(u);
    if (u.status.hallucination) return;

    // The hit lands `distance_px` pixels from the unit toward its target.
    const SimUnit& t = units[*ti];
    const std::int64_t dx = std::int64_t{t.x} - u.x;
    const std::int64_t dy = std::int64_t{t.y} - u.y;
    // At least 1, so a unit standing on its target does not divide by zero.
    const std::int64_t dist = std::max<std::int64_t>(distance(dx, dy), 1);
    const std::int64_t reach = std::int64_t{distance_px} * 256;
    // With the target 2560 to the right (10 px) and distance_px 20, reach is 5120 and x grows by
    // 2560 * 5120 / 2560 = 5120, so the point may lie past the target.
    const std::int32_t x = saturate_i32(u.x + dx * reach / dist);
    const std::int32_t y = saturate_i32(u.y + dy * reach / dist);
    instant_hit(u.owner, t.id, index, *weapon, record, x, y);
}

void World::tick_animation(std::size_t index) {
    if (index >= units.size() || !game_data) return;
    if (!units[index].anim) return;
    ScriptState state = std::move(*units[index].anim);
    units[index].anim.reset();

    TickContext ctx;
    {
        const SimUnit& u = units[index];
        if (u.target) {
            if (const SimUnit* t = unit(*u.target)) {
                const TargetGeometry g =
                    target_geometry(std::int64_t{t->x} - u.x, std::int64_t{t->y} - u.y);
                ctx.target_distance = g.distance_px;
                ctx.target_bearing = g.bearing;
            }
        }
    }
    // The scripts' generator runs on the low 32 bits of the match's random state and writes them
    // back; the high half stays. Script randomness is thus part of the one deterministic sequence,
    // and the order of animation ticks (unit order, the extra tick on a start) is game state.
    ctx.seed = static_cast<std::uint32_t>(rng.state);
    const AnimEvents events = Iscript::tick_anim(game_data->iscript.bytes, state, ctx);
    rng.state = (rng.state & 0xFFFFFFFF00000000ull) | ctx.seed;
    // Stored before the events are handled, so an animation started by a handler is not
    // overwritten by this older state. A script that ended or is held leaves the unit with no
    // animation.
    if (!state.ended && !state.held) units[index].anim = std::move(state);

    for (const AnimEvent& e : events) {
        if (const auto* a = e.get<AnimEvent::Attack>()) {
            animation_attack(index, *a);
        } else if (const auto* ahead = e.get<AnimEvent::AttackAhead>()) {
            animation_attack_ahead(index, ahead->distance);
        } else if (e.is<AnimEvent::Cast>()) {
            // Only a unit still on a Cast order casts. The order then ends whether or not the cast
            // succeeds.
            if (const auto* cast = units[index].order.get<Order::Cast>()) {
                const Order::Cast c = *cast;
                (void)cast_unrecorded(units[index].id, c.spell, c.target);
                order_done(index);
            }
        } else if (const auto* face = e.get<AnimEvent::Face>()) {
            units[index].facing = static_cast<std::uint8_t>(std::min<std::uint32_t>(face->direction, 255));
        } else if (const auto* turn = e.get<AnimEvent::Turn>()) {
            // A turn wraps round the circle, while a face is capped at 255: facing 250 turned by
            // 10 gives 260 & 0xFF = 4.
            units[index].facing =
                static_cast<std::uint8_t>((std::int64_t{units[index].facing} + turn->delta) & 0xFF);
        }
    }
}

}  // namespace vornakel::sim

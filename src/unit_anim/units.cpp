// The Animator's unit and projectile steps: which slot a unit's body plays, judged from what the
// World shows (waypoints, a rising cooldown, burrowing, work), its turret, the launch and attack
// graphics, the projectiles' tracks, and the death effects of what disappeared.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "anim_parts.hpp"
#include "core/pixel_math.hpp"
#include "core/saturating.hpp"
#include "sim/world.hpp"
#include "unit_anim.hpp"

namespace vornakel::unit_anim {

namespace {

using parts::to_px;
using parts::weapon_image;

// Weapon ids from 130 up mean no weapon, which is why the tests use >= and not ==.
constexpr std::uint8_t NO_WEAPON = 130;
// A subunit id from 228 up means the type has no subunit.
constexpr std::uint16_t UNIT_ROWS = 228;
constexpr std::uint16_t MISSILE_TYPE = 14;
// Spawned images that run this script are kept with the unit as its walk overlay instead of
// becoming effects.
constexpr std::uint32_t WALK_OVERLAY_SCRIPT = 291;

constexpr std::uint8_t SLOT_DEATH = 1;
constexpr std::uint8_t SLOT_ATTACK = 2;        // + 1 against air
constexpr std::uint8_t SLOT_REPEAT = 5;        // + 1 against air
constexpr std::uint8_t SLOT_SPECIAL = 7;
constexpr std::uint8_t SLOT_TO_IDLE = 8;       // + 1 against air
constexpr std::uint8_t SLOT_WALK = 11;
constexpr std::uint8_t SLOT_WALK_END = 12;
constexpr std::uint8_t SLOT_HEAL = 13;
// The same number as SLOT_HEAL, but retire_units plays it only on the missile image, so the two
// never meet.
constexpr std::uint8_t SLOT_MISSILE_END = 13;
constexpr std::uint8_t SLOT_WORK = 15;
constexpr std::uint8_t SLOT_BURROW = 25;
constexpr std::uint8_t SLOT_UNBURROW = 26;
// Half of the 256 steps of a full turn, which heading gives for a vector pointing straight down
// the screen.
constexpr std::uint8_t DIRECTION_DOWN = 128;

// The first shot's slots 2 and 3 and the repeat slots 5 and 6, each pair being ground and air.
bool attacking_slot(std::uint8_t s) { return s == 2 || s == 3 || s == 5 || s == 6; }

// A held script counts as finished too, though its track still exists and keeps showing its frame.
bool finished(const Track& t) { return t.script.ended || t.script.held; }

bool contains(const std::vector<std::uint32_t>& sorted, std::uint32_t id) {
    return std::binary_search(sorted.begin(), sorted.end(), id);
}

// Direction u8 of the vector (dx, dy): 0 up, clockwise.
std::uint8_t heading(std::int64_t dx, std::int64_t dy) {
    if (dx == 0 && dy == 0) return 0;
    // Swapping the arguments and negating dy puts zero at the top and turns clockwise, with y
    // growing downwards. The vector (1, 0) gives a quarter turn and so 64, and (0, 1) gives 128.
    const double turn = std::atan2(static_cast<double>(dx), static_cast<double>(-dy)) / (2 * std::numbers::pi);
    // A leftward vector has a negative turn, and the narrowing wraps it: (-1, 0) gives -0.25 * 256
    // = -64, which becomes 192.
    return static_cast<std::uint8_t>(static_cast<std::uint32_t>(round_i32_f64(turn * 256.0)));
}

Effect effect_of(Track&& track, std::int32_t x, std::int32_t y, std::uint8_t direction) {
    Effect e;
    // Read before the move below hands the track over.
    e.image = track.image;
    e.track = std::move(track);
    e.x = x;
    e.y = y;
    e.direction = direction;
    return e;
}

// What the World shows of a unit this tick.
struct Look {
    // Counts only while special is set.
    std::uint8_t special_slot = SLOT_SPECIAL;
    bool special = false;
    // Set for the one tick in which the cooldown rose, never together with special.
    bool fired = false;
    bool air = false;
    bool moving = false;
    std::uint8_t ground = NO_WEAPON;
    std::uint8_t air_weapon = NO_WEAPON;
    std::optional<std::uint16_t> subunit;
};

// Compares the World with what was stored on the previous tick, so it must run before units_step
// refreshes seen.cooldown. The unit's type must lie inside the table.
Look look_at(const sim::World& world, std::size_t index, const UnitSeen& seen) {
    const GameData& data = *world.game_data;
    const sim::SimUnit& unit = world.units[index];
    const UnitType& type = data.units[unit.unit_type];
    Look l;
    l.moving = !unit.waypoints.empty();
    bool work = false;
    bool in_gas = false;
    if ((type.flags & unit_flags::WORKER) != 0) {
        // A worker inside a gas building shows neither work nor healing, whatever its order says.
        in_gas = world.inside_gas_building(index);
        if (!in_gas) {
            if (const auto* c = unit.order.get<sim::Order::Construct>()) {
                const sim::SimUnit* b = world.unit(c->building);
                // The worker has to stand still, and the unfinished building has to name it as
                // builder. A worker still on its way walks instead.
                work = !l.moving && b && b->alive && !b->completed && b->builder == unit.id;
            } else if (const auto* r = unit.order.get<sim::Order::Repair>()) {
                const sim::SimUnit* t = world.unit(r->target);
                work = !l.moving && t && t->alive;
            } else if (unit.order.is<sim::Order::Gather>()) {
                work = unit.gather_timer != 0;
            }
        }
    }
    const bool working = work || (!in_gas && world.medic_is_healing(index));
    l.special_slot = work ? SLOT_WORK : working ? SLOT_HEAL : SLOT_SPECIAL;
    // Besides work and healing, the World can ask for the special slot itself through the unit's
    // own animation.
    l.special = working || (unit.anim && unit.anim->slot == SLOT_SPECIAL);
    // Unsigned: a rise means a new shot.
    l.fired = !l.special && static_cast<std::uint32_t>(unit.cooldown) > static_cast<std::uint32_t>(seen.cooldown);

    l.ground = type.ground_weapon;
    l.air_weapon = type.air_weapon;
    if (type.subunit < UNIT_ROWS && type.subunit < data.units.size()) {
        l.subunit = type.subunit;
        const UnitType& sub = data.units[type.subunit];
        // The subunit's weapons only fill the gaps, so a weapon of the type itself wins.
        if (l.ground >= NO_WEAPON) l.ground = sub.ground_weapon;
        if (l.air_weapon >= NO_WEAPON) l.air_weapon = sub.air_weapon;
    }
    // A unit that can hit only air uses the air slots even without a target. For the others the
    // target decides, and without one they count as firing at the ground.
    if (l.ground >= NO_WEAPON && l.air_weapon < NO_WEAPON) {
        l.air = true;
    } else if (unit.target) {
        const sim::SimUnit* t = world.unit(*unit.target);
        l.air = t && t->unit_type < data.units.size() && (data.units[t->unit_type].flags & unit_flags::FLYER) != 0;
    }
    return l;
}

// The slot the body starts this tick, or none to keep what it plays.
std::optional<std::uint8_t> body_slot(const UnitSeen& seen, const Look& l, bool old_burrowed) {
    const std::uint8_t air = l.air ? 1 : 0;
    const bool has_main = seen.main.has_value();
    const std::uint8_t cur = has_main ? seen.main->slot : 0;
    const bool done = has_main && finished(*seen.main);
    // units_step has already overwritten seen.burrowed, so the earlier value has to come in as an
    // argument.
    const bool burrow_change = old_burrowed != seen.burrowed;
    const std::uint8_t burrow_slot = seen.burrowed ? SLOT_BURROW : SLOT_UNBURROW;
    // Burrowing and unburrowing play to their end: shots, movement and work wait, and only a
    // change of the burrowed state breaks in.
    if (has_main && (cur == SLOT_BURROW || cur == SLOT_UNBURROW)) {
        if (burrow_change) return burrow_slot;
        // A burrowed unit holds its last burrowing frame.
        if (!done || (cur == SLOT_BURROW && seen.burrowed)) return std::nullopt;
        if (l.special) return l.special_slot;
        if (l.fired) return static_cast<std::uint8_t>(SLOT_ATTACK + air);
        if (l.moving) return SLOT_WALK;
        // A unit that surfaced and has nothing to do keeps the last frame of its unburrowing.
        return std::nullopt;
    }
    const bool was_special = has_main && (cur == SLOT_SPECIAL || cur == SLOT_HEAL || cur == SLOT_WORK);
    const bool attacking = has_main && attacking_slot(cur);
    // From here the order of the tests is the priority: burrowing, special, leaving special, a
    // shot, movement, then winding down. Moving a test changes which animation wins when several
    // apply.
    if (burrow_change) return burrow_slot;
    // Returning the slot that already plays would restart its script every tick, so that case
    // gives none. The walk test below does the same.
    if (l.special) return has_main && cur == l.special_slot ? std::nullopt : std::optional(l.special_slot);
    if (was_special) return l.moving ? SLOT_WALK : SLOT_WALK_END;
    // A shot fired while an attack slot still plays takes the repeat pair: against air that is 5 +
    // 1 = 6, where a first shot gets 2 + 1 = 3.
    if (l.fired) return static_cast<std::uint8_t>((attacking ? SLOT_REPEAT : SLOT_ATTACK) + air);
    if (l.moving) return has_main && cur == SLOT_WALK ? std::nullopt : std::optional(SLOT_WALK);
    if (!has_main) return SLOT_INITIAL;
    // An attack plays out before the body returns to idle, through slot 8 or 9. Movement was
    // tested earlier and cuts it short.
    if (attacking) return done ? std::optional<std::uint8_t>(SLOT_TO_IDLE + air) : std::nullopt;
    if (cur == SLOT_WALK) return SLOT_WALK_END;
    return std::nullopt;
}

}  // namespace

// Brings each unit's entry up to date, ticks its body and turret, and appends new effects to
// fresh. It also fills alive_, which retire_units needs, so that one has to run afterwards.
void Animator::units_step(const sim::World& world, std::uint32_t& u, std::vector<Effect>& fresh) {
    const GameData& data = *world.game_data;
    alive_.clear();
    for (std::size_t i = 0; i < world.units.size(); ++i) {
        const sim::SimUnit& unit = world.units[i];
        if (!unit.alive) continue;
        // Recorded before the checks below, so a living unit without an image is not mistaken for
        // a dead one.
        alive_.push_back(unit.id);
        // A loaded unit is dropped by the retirement below; it would only replay its first slot.
        if (unit.carried_by) continue;
        // The World makes units of known types only; a stranger shows nothing rather than read
        // past the table.
        if (unit.unit_type >= data.units.size()) continue;
        const auto image = unit_image(data, unit.unit_type);
        if (!image) continue;
        const bool building = (data.units[unit.unit_type].flags & unit_flags::BUILDING) != 0;
        const std::uint8_t facing = unit.facing;
        auto [it, created] = units.try_emplace(unit.id);
        UnitSeen& seen = it->second;
        // A new entry starts from the current state; otherwise the first tick could show a shot or
        // a burrowing that never happened.
        if (created) {
            seen.cooldown = unit.cooldown;
            seen.pos = {unit.x, unit.y};
            seen.direction = facing;
            seen.burrowed = unit.status.burrowed;
            seen.image = *image;
            seen.building = building;
        }
        const bool old_burrowed = seen.burrowed;
        seen.burrowed = unit.status.burrowed;
        const Look l = look_at(world, i, seen);
        const std::int32_t px = to_px(unit.x), py = to_px(unit.y);

        // Buildings get no body track here, but the turret and launch graphics below still apply
        // to them.
        if (!building) {
            if (const auto slot = body_slot(seen, l, old_burrowed)) {
                // When the track can't start, the old one plays on.
                if (auto t = Track::start(data, *image, *slot, facing)) {
                    // The last frame stays on screen until the new script sets one.
                    if (seen.main) t->frame = seen.main->frame;
                    seen.main = std::move(*t);
                }
                // A new walk keeps the overlay until its script spawns another; any other slot
                // removes it.
                if (*slot != SLOT_WALK) seen.walk_overlay.reset();
            }
            if (seen.main) {
                Track& main = *seen.main;
                spawns_.clear();
                main.tick_into(data, facing, u, spawns_);
                for (const std::uint16_t id : main.sounds) sounds.push_back(PositionalSound{px, id, py});
                main.sounds.clear();
                for (const std::uint8_t w : main.weapons) {
                    const auto launch = weapon_image(data, w);
                    if (!launch) continue;
                    auto t = Track::start(data, *launch, SLOT_INITIAL, facing);
                    if (!t) continue;
                    // Facing 0 points up and 64 points right: with an offset of 10, facing 64 has
                    // sine 1 and cosine 0 and moves the launch 10 pixels to the right.
                    const double theta = facing * 2 * std::numbers::pi / 256;
                    // Both offsets are read as signed bytes, so a stored 250 means -6.
                    const double f = static_cast<std::int8_t>(data.weapons[w].forward_offset);
                    const std::int32_t h = static_cast<std::int8_t>(data.weapons[w].upward_offset);
                    const std::int64_t x = std::int64_t{px} + round_i32_f64(f * std::sin(theta));
                    // The upward offset is subtracted because y grows downwards. The sums are made
                    // in 64 bits and saturated when the effect is built, so they can't overflow.
                    const std::int64_t y = std::int64_t{py} + round_i32_f64(-f * std::cos(theta)) - h;
                    fresh.push_back(effect_of(std::move(*t), saturate_i32(x), saturate_i32(y), facing));
                }
                main.weapons.clear();
                for (const Track::Spawn& sp : spawns_) {
                    // The image is checked against the table before its script is read.
                    if (sp.image < data.images.size() && data.images[sp.image].iscript == WALK_OVERLAY_SCRIPT) {
                        seen.walk_overlay = sp.image;
                        continue;
                    }
                    if (auto t = Track::start(data, sp.image, SLOT_INITIAL, facing))
                        fresh.push_back(effect_of(std::move(*t), px + sp.x, py + sp.y, facing));
                }
            }
        }

        // Each shot restarts the turret's attack from the beginning, and there is no repeat slot
        // here as the body has. If nothing can start, an older turret track stays.
        if (l.fired && l.subunit)
            if (const auto turret_image = unit_image(data, *l.subunit))
                if (auto t = Track::start(data, *turret_image, SLOT_ATTACK + (l.air ? 1 : 0), facing))
                    seen.turret = std::move(*t);
        if (seen.turret) {
            Track& turret = *seen.turret;
            spawns_.clear();
            turret.tick_into(data, facing, u, spawns_);
            for (const std::uint16_t id : turret.sounds) sounds.push_back(PositionalSound{px, id, py});
            turret.sounds.clear();
            turret.weapons.clear();
            for (const Track::Spawn& sp : spawns_)
                if (auto t = Track::start(data, sp.image, SLOT_INITIAL, facing))
                    fresh.push_back(effect_of(std::move(*t), px + sp.x, py + sp.y, facing));
            // Has to come last, because the reset ends the track that turret refers to.
            if (finished(turret)) seen.turret.reset();
        }

        if (l.fired) {
            const std::uint8_t weapon = l.air ? l.air_weapon : l.ground;
            // Also turns away units without a weapon for this kind of target when their id lies
            // outside the table.
            if (weapon < data.weapons.size()) {
                const std::uint8_t behaviour = data.weapons[weapon].behaviour;
                std::optional<std::pair<std::int32_t, std::int32_t>> at;
                // Behaviours 5 and 6 put the weapon's graphic on the shooter, 2 and 4 on the
                // target, and the rest show none here. A target that can't be found gives no
                // graphic.
                if (behaviour == 5 || behaviour == 6) {
                    at = {{px, py}};
                } else if ((behaviour == 2 || behaviour == 4) && unit.target) {
                    if (const sim::SimUnit* t = world.unit(*unit.target)) at = {{to_px(t->x), to_px(t->y)}};
                }
                if (at)
                    if (const auto graphic = weapon_image(data, weapon))
                        if (auto t = Track::start(data, *graphic, SLOT_INITIAL, facing))
                            fresh.push_back(effect_of(std::move(*t), at->first, at->second, facing));
            }
        }

        // Stored last, since look_at needed the old cooldown. Position, direction, image and
        // building flag are all that is left of the unit once it disappears.
        seen.cooldown = unit.cooldown;
        seen.pos = {unit.x, unit.y};
        seen.direction = facing;
        seen.image = *image;
        seen.building = building;
    }
}

// Turns each entry whose unit is no longer alive into a death effect at the place it was last
// seen, then erases it.
void Animator::retire_units(const sim::World& world, std::vector<Effect>& fresh) {
    const GameData& data = *world.game_data;
    // Must come before the search for the dead.
    for (const sim::SimUnit& unit : world.units)
        if (unit.carried_by) units.erase(unit.id);  // loaded: gone without a death, new when unloaded
    const std::optional<std::uint16_t> missile =
        data.units.size() > MISSILE_TYPE ? unit_image(data, MISSILE_TYPE) : std::nullopt;
    // units_step filled this in unit order, and contains needs it sorted.
    std::sort(alive_.begin(), alive_.end());
    for (auto it = units.begin(); it != units.end();) {
        if (contains(alive_, it->first)) {
            ++it;
            continue;
        }
        const UnitSeen& seen = it->second;
        // The missile is told by its image: facing down (128) it plays slot 13, in any other
        // direction it leaves no effect. Everything else plays the death slot.
        std::optional<std::uint8_t> slot = SLOT_DEATH;
        if (missile && seen.image == *missile)
            slot = seen.direction == DIRECTION_DOWN ? std::optional(SLOT_MISSILE_END) : std::nullopt;
        if (slot)
            if (auto t = Track::start(data, seen.image, *slot, seen.direction))
                fresh.push_back(effect_of(std::move(*t), to_px(seen.pos.first), to_px(seen.pos.second), seen.direction));
        // Erased whether or not an effect started, so a death is handled once. The reference seen
        // is invalid from here on.
        it = units.erase(it);
    }
}

// Keeps one track per projectile, found by its serial. It follows the World while the projectile
// exists and becomes an effect when it is gone.
void Animator::bullets_step(const sim::World& world, std::uint32_t& u, std::vector<Effect>& fresh) {
    const GameData& data = *world.game_data;
    shot_ids_.clear();
    for (const sim::projectile::Projectile& p : world.projectiles) {
        shot_ids_.push_back(p.serial);
        // Taken anew every tick from the current position to the target, so a projectile turns
        // when its target moves. Widening to 64 bits keeps the subtraction from overflowing.
        const std::uint8_t d =
            heading(std::int64_t{p.target_x} - p.x, std::int64_t{p.target_y} - p.y);
        auto it = bullets.find(p.serial);
        if (it == bullets.end()) {
            const auto image = weapon_image(data, p.weapon);
            // A weapon without an image has no entry, so its projectile is not drawn and leaves no
            // effect at its end.
            if (!image) continue;
            auto t = Track::start(data, *image, SLOT_INITIAL, d);
            if (!t) continue;
            it = bullets.emplace(p.serial, BulletSeen{std::move(*t), {p.x, p.y}, d}).first;
        }
        BulletSeen& b = it->second;
        b.pos = {p.x, p.y};
        b.direction = d;
        spawns_.clear();
        // Only the sounds of this tick are used. The spawns are dropped at the next clear and the
        // weapons just below.
        b.track.tick_into(data, d, u, spawns_);
        const std::int32_t px = to_px(p.x), py = to_px(p.y);
        for (const std::uint16_t id : b.track.sounds) sounds.push_back(PositionalSound{px, id, py});
        b.track.sounds.clear();
        b.track.weapons.clear();
    }
    std::sort(shot_ids_.begin(), shot_ids_.end());
    for (auto it = bullets.begin(); it != bullets.end();) {
        if (contains(shot_ids_, it->first)) {
            ++it;
            continue;
        }
        const BulletSeen& b = it->second;
        // Uses the last stored position and direction, because the World no longer has the
        // projectile.
        if (auto t = Track::start(data, b.track.image, SLOT_DEATH, b.direction)) {
            Effect e = effect_of(std::move(*t), to_px(b.pos.first), to_px(b.pos.second), b.direction);
            // The effect takes over the frame the projectile showed last, or 0 if its script never
            // set one.
            e.frame = b.track.frame.value_or(0);
            fresh.push_back(std::move(e));
        }
        it = bullets.erase(it);
    }
}

}  // namespace vornakel::unit_anim

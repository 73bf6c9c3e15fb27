// What each spell does once its cast has been accepted.
#include <algorithm>
#include <vector>

#include "sim/status.hpp"
#include "sim/world.hpp"

namespace vornakel::sim {

namespace {

// Applies the effect of one spell: the target is resolved to a unit index, a point or both, and a
// single switch then acts on it. Depending on the spell that means a status effect, a projectile
// or hit, a new unit, or a change to the caster or target. A case whose target is missing or
// unsuitable does nothing, and no failure is reported to the caller. Units are addressed by index
// throughout, because several cases append to the unit list and references would not survive that.
constexpr std::int32_t AREA_SMALL = 16384;  // 64 px
// Fixed-point distance, 256 to a pixel: 96 * 256 = 24576.
constexpr std::int32_t AREA_LARGE = 24576;  // 96 px

// A missing type record counts as not having the flag, so a spell that demands a flag refuses such
// a unit, while a spell that only excludes buildings lets it through.
bool has_flag(const UnitType* t, std::uint32_t flag) { return t && (t->flags & flag) != 0; }

// Decides whether a weapon travels as a projectile; for the others the callers apply the effect
// directly.
bool flies(const WeaponType& w) {
    switch (w.behaviour) {
        case 0: case 1: case 3: case 7: case 8: case 9: return true;
        default: return false;
    }
}

// Point targets and known unit targets give a point; None gives the caster's position only
// for the spells that allow it.
bool none_means_caster(Spell s) {
    // Spells outside this list get no point from None; Dark Swarm, Scanner Sweep and Spider Mines
    // then do nothing.
    switch (s) {
        case Spell::EmpShockwave: case Spell::Plague: case Spell::Ensnare:
        case Spell::AetherStorm: case Spell::Recall: case Spell::StasisField:
        case Spell::DisruptionWeb: case Spell::Maelstrom: return true;
        default: return false;
    }
}

}  // namespace

void World::spell_effect(std::size_t ci, Spell spell, const SpellTarget& target) {
    // Id and owner are copied, so they stay valid when a case below grows the unit list.
    const std::uint32_t caster_id = units[ci].id;
    const std::uint8_t owner = units[ci].owner;
    std::optional<std::size_t> ti;
    // An id that cannot be resolved leaves both ti and p empty. The fallback to the caster's
    // position applies to None alone, so a lost unit target never turns into a cast on the caster.
    if (target.kind == SpellTarget::Kind::Unit) ti = index_of(target.unit);
    std::optional<Point> p;
    if (target.kind == SpellTarget::Kind::Point) {
        p = Point{px_to_fixed(target.x), px_to_fixed(target.y)};
    } else if (ti) {
        p = Point{units[*ti].x, units[*ti].y};
    } else if (target.kind == SpellTarget::Kind::None && none_means_caster(spell)) {
        p = Point{units[ci].x, units[ci].y};
    }
    const auto& weapons = game_data->weapons;
    // Null when the table has no such entry. Cases differ in what follows: Lockdown then applies
    // its status directly, while the EMP does nothing.
    const auto weapon = [&](std::uint8_t id) -> const WeaponType* {
        return id < weapons.size() ? &weapons[id] : nullptr;
    };
    const auto type_of = [&](std::size_t i) { return unit_type_record(units[i].unit_type); };
    // Reads p without a test, so a case must have checked p before calling it.
    const auto within = [&](std::size_t i, std::int32_t r) {
        return distance_to_point(i, p->x, p->y) <= r;
    };

    switch (spell) {
        case Spell::StimPacks: {
            SimUnit& c = units[ci];
            // Costs 2560, ten hit points in 256ths, but leaves at least 1 so it cannot kill: 10240
            // becomes 7680, and 2000 becomes 1.
            c.hp = std::max(c.hp - 2560, 1);
            apply_effect(c.status, StatusEffect::StimPacks);
            push_spell_cue(spell_cue::STIM, caster_id);
            break;
        }
        case Spell::Lockdown:
            if (!ti || !has_flag(type_of(*ti), unit_flags::MECHANICAL)) break;
            if (const WeaponType* w = weapon(32); w && flies(*w)) {
                // With a projectile launched, the status is not applied here; only the other
                // branch sets it at once.
                spawn_projectile(ci, *ti, 32, *w);
            } else {
                apply_effect(units[*ti].status, StatusEffect::Lockdown);
            }
            break;
        case Spell::EmpShockwave:
            if (p && weapon(33)) spawn_point_bullet(ci, 33, p->x, p->y);
            break;
        case Spell::SpiderMines: {
            if (!p || units[ci].hangar_count == 0) break;
            // The lifetime of 0 gives the mine no expiry.
            const auto mine = spawn_temporary(owner, 13, p->x, p->y, 0);
            if (!mine) break;
            units[*mine].facing = units[ci].facing;
            units[*mine].mine_armed_tick = tick + 60;
            // Paid only once the mine exists, so a refused spawn costs nothing. The zero test
            // above keeps the count from going below zero.
            units[ci].hangar_count -= 1;
            break;
        }
        case Spell::ScannerSweep: {
            if (!p) break;
            // An owner without a player entry has no team and so is never taken for an ally: its
            // units are marked like those of an enemy.
            const auto team_of = [&](std::uint8_t o) -> std::optional<std::uint8_t> {
                if (o < players.size()) return players[o].team;
                return std::nullopt;
            };
            const auto mine = team_of(owner);
            for (std::size_t i = 0; i < units.size(); ++i) {
                SimUnit& u = units[i];
                if (!u.alive || u.owner == owner || !within(i, AREA_LARGE)) continue;
                const auto theirs = team_of(u.owner);
                if (mine && theirs && *mine == *theirs) continue;
                apply_effect(u.status, StatusEffect::ScannerSweep);
            }
            reveal_point(owner, fixed_to_px(p->x), fixed_to_px(p->y));
            break;
        }
        case Spell::TankSiegeMode: {
            SimUnit& c = units[ci];
            if (c.alive) {
                // A change in progress must finish first: repeating the command while the timer
                // runs leaves the order alone.
                const bool switching = c.order.is<Order::Siege>() || c.order.is<Order::Unsiege>();
                if (switching && c.special_timer != 0) break;
                if (c.lift_transition) break;  // not settled
            }
            // Type 5 is told to siege; any other type reaching this case is told to unsiege.
            if (c.unit_type == 5) {
                c.order = Order::Siege{};
            } else {
                c.order = Order::Unsiege{};
            }
            break;
        }
        case Spell::DefensiveMatrix:
            if (!ti) break;
            apply_effect(units[*ti].status, StatusEffect::DefensiveMatrix);
            break;
        case Spell::Irradiate:
            if (!ti || has_flag(type_of(*ti), unit_flags::BUILDING)) break;
            // The weapon entry carries the effect only with this explosion type; otherwise the
            // status is set directly.
            if (const WeaponType* w = weapon(34); w && w->explosion_type == 9) {
                instant_hit(owner, units[*ti].id, ci, 34, *w, units[*ti].x, units[*ti].y);
            } else {
                apply_effect(units[*ti].status, StatusEffect::Irradiate);
            }
            break;
        case Spell::IonlanceGun:
            if (!ti) break;
            if (const WeaponType* w = weapon(30)) {
                if (flies(*w)) {
                    spawn_projectile(ci, *ti, 30, *w);
                } else {
                    apply_hit_from(owner, ci, *ti, *w, 1);
                }
            }
            break;
        case Spell::CloakingField:
        case Spell::PersonnelCloaking:
            // A toggle: casting again uncloaks. Burrowing below only ever sets its flag.
            units[ci].status.cloaked = !units[ci].status.cloaked;
            break;
        case Spell::Burrowing: units[ci].status.burrowed = true; break;
        case Spell::SpawnSpawnlings: {
            if (!ti || !has_flag(type_of(*ti), unit_flags::ORGANIC)) break;
            // Converted to pixels, as spawn_spawnling expects, and read before the kill. The two
            // spawn results are ignored: on a map 4096 pixels wide, a target at x 4090 would put
            // the second at 4106, which is refused, and only one appears.
            const std::int32_t tx = fixed_to_px(units[*ti].x);
            const std::int32_t ty = fixed_to_px(units[*ti].y);
            kill_unit(*ti);
            (void)spawn_spawnling(owner, tx, ty);
            (void)spawn_spawnling(owner, tx + 16, ty);
            break;
        }
        case Spell::DarkSwarm:
            if (p) spawn_dark_swarm(owner, p->x, p->y);
            break;
        case Spell::Plague:
            if (!p) break;
            for (std::size_t i = 0; i < units.size(); ++i) {
                SimUnit& u = units[i];
                // No test of owner or type: the caster, its own side and buildings are hit too.
                // Only burrowed units escape.
                if (u.alive && !u.status.burrowed && within(i, AREA_SMALL)) {
                    apply_effect(u.status, StatusEffect::Plague);
                }
            }
            break;
        case Spell::Consume:
            if (ti && *ti != ci) {
                // Counts the full hit points of the victim's type, not what it has left: a type
                // with 35 points yields 70 energy points, even from a wounded unit.
                units[ci].add_energy_points(2 * (unit_stats(units[*ti].unit_type).hit_points / 256));
                kill_unit(*ti);
            }
            break;
        case Spell::Ensnare:
            if (!p) break;
            for (std::size_t i = 0; i < units.size(); ++i) {
                SimUnit& u = units[i];
                // Carried units are skipped along with the caster and burrowed ones. Ownership is
                // not tested, so the caster's other units can be caught.
                if (!u.alive || i == ci || u.carried_by || u.status.burrowed) continue;
                if (has_flag(type_of(i), unit_flags::BUILDING) || !within(i, AREA_SMALL)) continue;
                apply_effect(u.status, StatusEffect::Ensnare);
            }
            break;
        case Spell::Parasite:
            if (!ti) break;
            apply_effect(units[*ti].status, StatusEffect::Parasite);
            break;
        case Spell::Infestation: {
            if (!ti || units[*ti].unit_type != 106) break;
            // Only below half, strictly: with a maximum of 1000, 499 passes and 500 is refused.
            // The widening keeps the doubling from overflowing.
            if (std::int64_t{units[*ti].hp} * 2 >= unit_stats(106).hit_points) break;
            if (const auto addon = units[*ti].addon) {
                // The id was copied out above, so the link can be cleared before the add-on is
                // killed.
                units[*ti].addon.reset();
                if (const auto ai = index_of(*addon)) kill_unit(*ai);
            }
            SimUnit& t = units[*ti];
            t.unit_type = 130;
            // Lists kept by unit type go stale with the line above, so this call must follow a
            // change of type.
            unit_type_changed();
            t.owner = owner;
            t.shields = 0;
            t.status.parasite = false;
            // The position is the same but the owner is new, and the target grid keeps copies of
            // both.
            moved(*ti);
            break;
        }
        case Spell::AetherStorm:
            if (!p) break;
            if (const WeaponType* w = weapon(84)) spawn_persistent_field(ci, *w, p->x, p->y);
            break;
        case Spell::Hallucination: {
            if (!ti) break;
            // This reference must not be used after spawn_px, which may move the list. The copy
            // belongs to the target's owner, not to the caster's.
            const SimUnit& t = units[*ti];
            const auto copy = spawn_px(t.owner, t.unit_type, fixed_to_px(t.x), fixed_to_px(t.y));
            if (!copy) break;
            apply_effect(units[*copy].status, StatusEffect::Hallucination);
            break;
        }
        case Spell::Recall: {
            if (!p) break;
            const std::int32_t cx = units[ci].x;
            const std::int32_t cy = units[ci].y;
            for (std::size_t i = 0; i < units.size(); ++i) {
                SimUnit& u = units[i];
                if (!u.alive || u.owner != owner || i == ci) continue;
                // The distance is measured from the caster, not from p: units around the caster
                // are brought to the target point, all onto the same spot, while the caster stays.
                if (distance_to_point(i, cx, cy) > AREA_LARGE) continue;
                u.x = p->x;
                u.y = p->y;
                moved(i);
            }
            break;
        }
        case Spell::StasisField:
            if (!p) break;
            for (std::size_t i = 0; i < units.size(); ++i) {
                SimUnit& u = units[i];
                // Unlike Ensnare, the caster is not excepted.
                if (!u.alive || u.status.burrowed || has_flag(type_of(i), unit_flags::BUILDING)) continue;
                if (!within(i, AREA_SMALL)) continue;
                apply_effect(u.status, StatusEffect::StasisField);
            }
            break;
        case Spell::AvatarWarp:
        case Spell::DarkAvatarMeld: {
            const std::uint16_t source = spell == Spell::AvatarWarp ? 67 : 61;
            const std::uint16_t result = spell == Spell::AvatarWarp ? 68 : 63;
            std::vector<std::size_t> pair;
            // Picks the first two matching units in list order and stops there. The caster only
            // provides the position of the result.
            for (std::size_t i = 0; i < units.size() && pair.size() < 2; ++i) {
                if (units[i].alive && units[i].owner == owner && units[i].unit_type == source) {
                    pair.push_back(i);
                }
            }
            if (pair.size() < 2) break;
            // The new unit first: when it cannot be made, both sources stay.
            const auto made = spawn_px(owner, result, fixed_to_px(units[ci].x), fixed_to_px(units[ci].y));
            if (!made) break;
            for (std::size_t i : pair) {
                // Both indexes still hold after the spawn, since new units go to the end of the
                // list. The sources are marked dead directly, without kill_unit, and their
                // statuses pass to the new unit.
                units[i].alive = false;
                units[*made].status.merge_from(units[i].status);
            }
            break;
        }
        case Spell::Restoration:
            if (!ti) break;
            if (const WeaponType* w = weapon(102); w && w->explosion_type == 16) {
                instant_hit(owner, units[*ti].id, ci, 102, *w, units[*ti].x, units[*ti].y);
            } else {
                restore_unit(*ti);
            }
            break;
        case Spell::DisruptionWeb:
            if (!p) break;
            // The web unit is spawned after this loop, so it does not receive the effect itself.
            // It takes the fixed-point position and lasts 360 ticks.
            for (std::size_t i = 0; i < units.size(); ++i) {
                if (units[i].alive && within(i, AREA_SMALL)) {
                    apply_effect(units[i].status, StatusEffect::DisruptionWeb);
                }
            }
            (void)spawn_temporary(owner, 105, p->x, p->y, 360);
            break;
        case Spell::MindControl:
            if (ti) {
                units[*ti].owner = owner;
                // Needed for the change of owner, as after an infestation.
                moved(*ti);
            }
            break;
        case Spell::Feedback:
            if (ti) feedback_damage(*ti, caster_id);
            break;
        case Spell::OpticalFlare:
            if (!ti) break;
            // The cue is given at the cast, whether the flare then flies or blinds at once.
            push_spell_cue(spell_cue::FLARE, caster_id);
            if (const WeaponType* w = weapon(107); w && flies(*w)) {
                spawn_projectile(ci, *ti, 107, *w);
            } else {
                blind_unit(*ti);
            }
            break;
        case Spell::Maelstrom:
            if (!p) break;
            for (std::size_t i = 0; i < units.size(); ++i) {
                SimUnit& u = units[i];
                const UnitType* t = type_of(i);
                // Needs an organic type that is not a building; a unit without a type record fails
                // the first test and is skipped.
                if (!u.alive || u.status.burrowed || !has_flag(t, unit_flags::ORGANIC) ||
                    has_flag(t, unit_flags::BUILDING) || !within(i, AREA_SMALL)) {
                    continue;
                }
                apply_effect(u.status, StatusEffect::Maelstrom);
            }
            break;
        case Spell::LurkerAspect:
            // Morphs the target, not the caster; a refusal is ignored.
            if (ti) (void)morph_unit_unrecorded(units[*ti].id, 103);
            break;
        case Spell::Healing:
            // Only stores whom to heal, by id rather than index; no hit points change here.
            if (ti) units[ci].target = units[*ti].id;
            break;
    }
}

}  // namespace vornakel::sim

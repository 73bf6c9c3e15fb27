// The checks of a cast and the Cast order's approach, charge and animation.
#include <algorithm>
#include <array>
#include <initializer_list>

#include "sim/animation.hpp"
#include "sim/world.hpp"

namespace vornakel::sim {

namespace {

// Indexed by the spell's number, so the order must follow the enum. Spell and tech numbers differ
// in places: entry 12 is 13.
constexpr std::array<std::uint8_t, SPELL_COUNT> SPELL_TECH = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15, 16, 17,
    18, 12, 19, 20, 21, 22, 23, 24, 25, 27, 28, 29, 30, 31, 32, 34};

constexpr std::int32_t SPIDER_MINE_RANGE = 5120;
constexpr std::int32_t STIM_MIN_HP = 2561;
constexpr std::uint8_t CAST_SLOT = 7;
constexpr std::uint8_t CAST_OPCODE = 0x27;
constexpr std::uint16_t IONLANCE_IMAGE = 543;
constexpr std::uint8_t IONLANCE_TECH = 8;

// Spells listed here skip the research check in cast_unrecorded; a new spell needs research unless
// it is added.
bool needs_research(Spell s) {
    switch (s) {
        case Spell::ScannerSweep:
        case Spell::AvatarWarp:
        case Spell::DarkAvatarMeld:
        case Spell::Healing: return false;
        default: return true;
    }
}

// There is no default case: a spell that matches none falls out of the switch and is refused for
// each type.
bool caster_type_ok(Spell s, std::uint16_t t) {
    const auto any = [t](std::initializer_list<std::uint16_t> types) {
        return std::find(types.begin(), types.end(), t) != types.end();
    };
    switch (s) {
        case Spell::StimPacks: return any({0, 10, 20, 32});
        case Spell::Lockdown:
        case Spell::PersonnelCloaking: return any({1, 16, 99, 100, 104});
        case Spell::EmpShockwave:
        case Spell::DefensiveMatrix:
        case Spell::Irradiate: return t == 9;
        case Spell::SpiderMines: return any({2, 19});
        case Spell::ScannerSweep: return t == 107;
        case Spell::TankSiegeMode: return any({5, 30});
        case Spell::IonlanceGun: return t == 12;
        case Spell::CloakingField: return t == 8;
        case Spell::Burrowing: return any({37, 38, 41, 46, 50, 103});
        case Spell::SpawnSpawnlings:
        case Spell::Ensnare:
        case Spell::Parasite:
        case Spell::Infestation: return t == 45;
        case Spell::DarkSwarm:
        case Spell::Plague:
        case Spell::Consume: return t == 46;
        case Spell::AetherStorm:
        case Spell::Hallucination:
        case Spell::AvatarWarp: return t == 67;
        case Spell::Recall:
        case Spell::StasisField: return t == 71;
        case Spell::Restoration:
        case Spell::OpticalFlare:
        case Spell::Healing: return t == 34;
        case Spell::DisruptionWeb: return t == 60;
        case Spell::MindControl:
        case Spell::Feedback:
        case Spell::Maelstrom: return t == 63;
        case Spell::DarkAvatarMeld: return t == 61;
        case Spell::LurkerAspect: return t == 38;
    }
    return false;
}

// For a spell left out here, cast_unrecorded makes no check of a target unit beyond its distance,
// and a point or no target is accepted as well.
bool needs_unit_target(Spell s) {
    switch (s) {
        case Spell::Lockdown: case Spell::DefensiveMatrix: case Spell::Irradiate:
        case Spell::IonlanceGun: case Spell::SpawnSpawnlings: case Spell::Consume:
        case Spell::Parasite: case Spell::Infestation: case Spell::Hallucination:
        case Spell::Restoration: case Spell::MindControl: case Spell::Feedback:
        case Spell::OpticalFlare: case Spell::Healing: return true;
        default: return false;
    }
}

bool has_flag(const UnitType* t, std::uint32_t flag) { return t && (t->flags & flag) != 0; }

}  // namespace

// The weapon record gives a spell its range and its target rules. A spell without an id has no
// range limit in cast_unrecorded and no weapon check of its target.
std::optional<std::uint8_t> spell_weapon_id(Spell s) {
    switch (s) {
        case Spell::Lockdown: return 32;
        case Spell::EmpShockwave: return 33;
        case Spell::SpiderMines: return 6;
        case Spell::Irradiate: return 34;
        case Spell::IonlanceGun: return 30;
        case Spell::SpawnSpawnlings: return 57;
        case Spell::DarkSwarm: return 59;
        case Spell::Plague: return 60;
        case Spell::Consume: return 61;
        case Spell::Ensnare: return 58;
        case Spell::Parasite: return 56;
        case Spell::AetherStorm: return 84;
        case Spell::StasisField: return 83;
        case Spell::Restoration: return 102;
        case Spell::DisruptionWeb: return 101;
        case Spell::MindControl: return 105;
        case Spell::Feedback: return 106;
        case Spell::OpticalFlare: return 107;
        case Spell::Maelstrom: return 108;
        default: return std::nullopt;
    }
}

std::uint8_t spell_tech(Spell s) {
    const auto i = static_cast<std::size_t>(s);
    // 0xFF stands for an unknown spell; callers compare the number with a table's size before they
    // index with it.
    return i < SPELL_TECH.size() ? SPELL_TECH[i] : 0xFF;
}

// In 1/256 energy, the scale order_cast pays in: a cost of 100 gives 25600. Free energy or a
// missing tech record makes it 0.
std::int32_t World::ionlance_charge_cost(std::size_t index) const {
    if (index >= units.size()) return 0;
    const std::uint8_t owner = units[index].owner;
    if (owner < players.size() && players[owner].cheat_free_energy) return 0;
    if (!game_data || game_data->techs.size() <= IONLANCE_TECH) return 0;
    return std::int32_t{game_data->techs[IONLANCE_TECH].energy_cost} * 256;
}

std::optional<std::int32_t> World::spell_range_px(const GameData& data, Spell spell) {
    // Comes first because spell_weapon_id also gives mines an id, whose weapon range would be used
    // instead.
    if (spell == Spell::SpiderMines) return SPIDER_MINE_RANGE;
    const auto w = spell_weapon_id(spell);
    if (!w || *w >= data.weapons.size()) return std::nullopt;
    const std::int64_t r = std::int64_t{data.weapons[*w].max_range} * 256;
    return static_cast<std::int32_t>(std::min<std::int64_t>(r, INT32_MAX));
}

// How near order_cast walks before it casts. The range from spell_range_px is used where there is
// one; next come spells whose weapon id lies outside the table, then those without a weapon, down
// to 8192 (32 px) for the rest.
std::int32_t World::spell_approach_range(const GameData& data, Spell spell) {
    if (const auto r = spell_range_px(data, spell)) return *r;
    if (spell_weapon_id(spell)) return spell == Spell::DarkSwarm ? 98304 : 73728;
    switch (spell) {
        case Spell::ScannerSweep: return 98304;
        case Spell::DefensiveMatrix: return 81920;
        case Spell::Hallucination:
        case Spell::Recall:
        case Spell::Healing: return 73728;
        default: return 8192;
    }
}

std::expected<void, SimError> World::cast(std::uint32_t caster, Spell spell, SpellTarget target) {
    auto result = cast_unrecorded(caster, spell, target);
    // Only a cast that succeeded is recorded; casts from orders and scripts go through
    // cast_unrecorded and leave no entry.
    if (result) record(RecAct::Cast{caster, spell, target});
    return result;
}

// Checks run in a fixed order and the first to fail decides the error. Energy is taken only after
// the last of them, so a refused cast costs nothing.
std::expected<void, SimError> World::cast_unrecorded(std::uint32_t caster, Spell spell,
                                                     SpellTarget target) {
    const auto fail = [](SimError e) { return std::unexpected(e); };
    if (static_cast<std::size_t>(spell) >= SPELL_COUNT) return fail(SimError::Unsupported);
    const auto ci = index_of(caster);
    if (!ci) return fail(SimError::BadUnit);
    const SimUnit& c = units[*ci];
    const Player* owner = c.owner < players.size() ? &players[c.owner] : nullptr;

    if (computer_spells_blocked && owner && owner->is_computer) return fail(SimError::MissingTech);
    if ((c.unit_type == 107 || c.unit_type == 108) && !c.addon_attached) {
        return fail(SimError::InvalidTarget);
    }
    const UnitType* caster_type = unit_type_record(c.unit_type);
    // Research is waived by the spell itself, by the owner's cheat or by the HERO flag; otherwise
    // a caster without a valid owner is refused.
    if (needs_research(spell) && !(owner && owner->cheat_all_techs) &&
        !has_flag(caster_type, unit_flags::HERO)) {
        const std::uint8_t tech = spell_tech(spell);
        if (!owner || tech >= owner->researched.size() || owner->researched[tech] == 0) {
            return fail(SimError::MissingTech);
        }
    }
    if (spell == Spell::SpiderMines && c.hangar_count == 0) return fail(SimError::QueueFull);
    if (!caster_type_ok(spell, c.unit_type)) return fail(SimError::Unsupported);
    if (spell == Spell::StimPacks && c.hp < STIM_MIN_HP) return fail(SimError::InvalidTarget);

    // Points off the map would overflow the fixed-point conversion; no spell aims there.
    if (target.kind == SpellTarget::Kind::Point) {
        // Tiles are 32 px: a map 128 tiles wide accepts x from 0 to 4095 and refuses 4096.
        const std::int64_t w = std::int64_t{terrain.width} * 32;
        const std::int64_t h = std::int64_t{terrain.height} * 32;
        if (target.x < 0 || target.y < 0 || target.x >= w || target.y >= h) {
            return fail(SimError::InvalidTarget);
        }
    }

    const auto weapon = spell_weapon_id(spell);
    const auto& weapons = game_data->weapons;
    if (needs_unit_target(spell)) {
        if (target.kind != SpellTarget::Kind::Unit) return fail(SimError::InvalidTarget);
        const auto ti = index_of(target.unit);
        if (!ti) return fail(SimError::InvalidTarget);
        const SimUnit& t = units[*ti];
        const UnitType* target_type = unit_type_record(t.unit_type);
        // The weapon's target rules apply on top of the cases below, except where a case clears
        // this flag.
        bool check_weapon = weapon.has_value();
        switch (spell) {
            case Spell::SpawnSpawnlings:
            case Spell::Consume:
                if (t.id == caster) return fail(SimError::InvalidTarget);
                break;
            case Spell::Restoration:
                if (!restoration_worthwhile(caster, t.id)) return fail(SimError::InvalidTarget);
                break;
            case Spell::OpticalFlare:
                if (has_flag(target_type, unit_flags::BUILDING)) return fail(SimError::InvalidTarget);
                check_weapon = false;
                break;
            case Spell::Healing:
                // Healing has no weapon id, so these tests stand in for the weapon check: same
                // owner, organic, no building, and below full hit points.
                if (t.owner != c.owner || !has_flag(target_type, unit_flags::ORGANIC) ||
                    has_flag(target_type, unit_flags::BUILDING) ||
                    t.hp >= unit_stats(t.unit_type).hit_points) {
                    return fail(SimError::InvalidTarget);
                }
                break;
            default: break;
        }
        if (check_weapon && *weapon < weapons.size()) {
            const UnitType stats = unit_stats(t.unit_type);
            // aim points at the local stats, which must outlive it. The last field marks a target
            // that is dead, invincible or in stasis.
            const UnitTarget aim{&stats, t.owner, is_air_unit(*ti),
                                 !t.alive || t.invincible || t.status.stasis_timer > 0};
            if (!GameData::weapon_target_ok(weapons, *weapon, c.owner, aim)) {
                return fail(SimError::InvalidTarget);
            }
        }
    }

    if (const auto range = spell_range_px(*game_data, spell)) {
        std::optional<Point> at;
        if (target.kind == SpellTarget::Kind::Point) {
            at = Point{target.x * 256, target.y * 256};
        } else if (target.kind == SpellTarget::Kind::Unit) {
            if (const SimUnit* t = unit(target.unit)) at = Point{t->x, t->y};
        }
        // Without a target there is no point to measure to, so the range is not checked.
        if (at && distance_to_point(*ci, at->x, at->y) > *range) return fail(SimError::InvalidTarget);
    }

    std::int64_t cost = 0;
    // Casting a cloak spell while already cloaked costs nothing, so a unit with no energy can
    // still do it.
    const bool decloak = (spell == Spell::CloakingField || spell == Spell::PersonnelCloaking) &&
                         c.status.cloaked;
    if (spell != Spell::LurkerAspect && !decloak) {
        const std::uint8_t tech = spell_tech(spell);
        if (tech < game_data->techs.size()) cost = std::int64_t{game_data->techs[tech].energy_cost} * 256;
    }
    if (!(owner && owner->cheat_free_energy)) {
        // Whole and fractional energy are joined in 1/256 units: 100 and 64 make 25664, a cost of
        // 75 takes 19200, and the 6464 left splits into 25 and 64.
        const std::int64_t e = std::int64_t{c.energy} * 256 + c.energy_fraction;
        if (e < cost) return fail(SimError::NotEnoughEnergy);
        // max_energy is in 1/256 units too; the remainder is capped by it, and a negative maximum
        // counts as 0.
        const std::int64_t left = std::min<std::int64_t>(e - cost, std::max(c.max_energy, 0));
        SimUnit& m = units[*ci];
        m.energy = static_cast<std::int32_t>(left / 256);
        m.energy_fraction = static_cast<std::int32_t>(left % 256);
    }

    spell_effect(*ci, spell, target);
    return {};
}

void World::order_cast(std::size_t index, Spell spell, SpellTarget target) {
    if (index >= units.size()) return;
    // A cast animation in progress is left alone; starting it again would send it back to the
    // beginning and put off its cast instruction.
    if (units[index].anim && units[index].anim->slot == CAST_SLOT) return;

    const std::int32_t approach = spell_approach_range(*game_data, spell);
    std::optional<Point> aim;
    switch (target.kind) {
        // With no target the unit aims at its own place, so the distance is 0 and it does not
        // walk.
        case SpellTarget::Kind::None: aim = Point{units[index].x, units[index].y}; break;
        case SpellTarget::Kind::Point:
            aim = Point{px_to_fixed(target.x), px_to_fixed(target.y)};
            break;
        case SpellTarget::Kind::Unit:
            // A target unit that no longer exists leaves aim empty: no walking, and the cast is
            // tried from here.
            if (const SimUnit* t = unit(target.unit)) aim = Point{t->x, t->y};
            break;
    }
    // Out of reach the call only walks and returns; the order is not ended here, so a later call
    // can cast.
    if (aim && distance_to_point(index, aim->x, aim->y) > approach) {
        (void)move_towards(index, fixed_to_px(aim->x), fixed_to_px(aim->y), approach / 256);
        return;
    }

    const GameData& d = *game_data;
    if (spell == Spell::IonlanceGun && IONLANCE_IMAGE < d.images.size()) {
        const auto n = d.iscript.frames_until(static_cast<std::uint16_t>(d.images[IONLANCE_IMAGE].iscript),
                                              CAST_OPCODE);
        // This spell pays when its charge begins. If the image script has no cast instruction, or
        // reaches it at tick 0, the general path below is used.
        if (n.found && n.ticks != 0) {
            SimUnit& u = units[index];
            const std::int64_t cost = ionlance_charge_cost(index);
            const std::int64_t e = std::int64_t{u.energy} * 256 + u.energy_fraction;
            // Too little energy ends the order before the unit stops or starts its animation.
            if (e < cost) {
                order_done(index);
                return;
            }
            const std::int64_t left = std::min<std::int64_t>(e - cost, std::max(u.max_energy, 0));
            u.energy = static_cast<std::int32_t>(left / 256);
            u.energy_fraction = static_cast<std::int32_t>(left % 256);
            u.waypoints.clear();
            u.path_goal.reset();
            // Ticks until the cast instruction, capped to fit the byte: 300 would be stored as
            // 255.
            u.special_timer = static_cast<std::uint8_t>(std::min<std::uint32_t>(n.ticks, 255));
            start_animation(index, CAST_SLOT);
            return;
        }
    }

    const std::array<std::uint8_t, 1> cast_op{CAST_OPCODE};
    const auto script = unit_type_script(d, units[index].unit_type);
    // A cast slot without the cast instruction would never cast, so it is not started and the
    // spell is cast at once instead.
    if (script && d.iscript.animation_has_opcode(*script, CAST_SLOT, cast_op)) {
        // The script's cast instruction casts and ends the order (sim/animation.cpp).
        start_animation(index, CAST_SLOT);
        return;
    }
    (void)cast_unrecorded(units[index].id, spell, target);
    // Ended even if the cast was refused, so a failing cast is not tried again each step.
    order_done(index);
}

}  // namespace vornakel::sim

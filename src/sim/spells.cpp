/*
 * Gives spells and spell targets a text form, and decides which unit a medic heals. The text side
 * reads a table by the spell's numeric value, and the stream operators build on it. For healing,
 * medic_can_heal holds the rules for one medic and one patient, and medic_pick_target runs them
 * first on the target the medic already has, then on the units in list order. Both only read the
 * world, so the caller has to store the pick and supply the claimed list.
 */
#include "sim/spells.hpp"

#include <array>

namespace vornakel::sim {

namespace {
// Indexed by the enumerator's value, so the order has to match Spell exactly. A name left out
// would still compile and leave an empty view at the end.
constexpr std::array<std::string_view, SPELL_COUNT> SPELL_NAMES = {
    "StimPacks",       "Lockdown",       "EmpShockwave",  "SpiderMines",   "ScannerSweep",
    "TankSiegeMode",   "DefensiveMatrix", "Irradiate",    "IonlanceGun",   "CloakingField",
    "PersonnelCloaking", "Burrowing",    "SpawnSpawnlings", "DarkSwarm",   "Plague",
    "Consume",         "Ensnare",        "Parasite",      "Infestation",   "AetherStorm",
    "Hallucination",   "Recall",         "StasisField",   "AvatarWarp",    "Restoration",
    "DisruptionWeb",   "MindControl",    "DarkAvatarMeld", "Feedback",     "OpticalFlare",
    "Maelstrom",       "LurkerAspect",   "Healing"};
}  // namespace

std::string_view spell_name(Spell s) {
    const auto i = static_cast<std::size_t>(s);
    return i < SPELL_NAMES.size() ? SPELL_NAMES[i] : std::string_view{"Spell(?)"};
}

std::ostream& operator<<(std::ostream& os, Spell s) { return os << spell_name(s); }

std::ostream& operator<<(std::ostream& os, const SpellTarget& t) {
    switch (t.kind) {
        case SpellTarget::Kind::Unit: return os << "Unit(" << t.unit << ")";
        case SpellTarget::Kind::Point: return os << "Point(" << t.x << ", " << t.y << ")";
        case SpellTarget::Kind::None: break;
    }
    return os << "None";
}

}  // namespace vornakel::sim

// Which patient a medic heals.
#include <algorithm>

#include "core/isqrt.hpp"
#include "sim/world.hpp"

namespace vornakel::sim {

bool World::medic_can_heal(std::size_t medic, std::size_t patient) const {
    if (medic >= units.size() || patient >= units.size() || medic == patient) return false;
    const SimUnit& m = units[medic];
    const SimUnit& p = units[patient];
    if (!p.alive || p.carried_by || p.in_bunker || p.invincible) return false;
    // Units of one owner are allied without a look at the players, so an owner beyond the player
    // list is allied only with itself.
    const bool allied = p.owner == m.owner ||
                        (p.owner < players.size() && m.owner < players.size() &&
                         players[p.owner].team == players[m.owner].team);
    if (!allied) return false;
    const UnitType* t = unit_type_record(p.unit_type);
    if (!t || (t->flags & unit_flags::ORGANIC) == 0 || (t->flags & unit_flags::BUILDING) != 0) {
        return false;
    }
    if (is_air_unit(patient) || p.status.hallucination) return false;
    const Status& s = p.status;
    if (s.lockdown_timer != 0 || s.stasis_timer != 0 || s.maelstrom_timer != 0) return false;
    return p.hp < unit_stats(p.unit_type).hit_points;
}

std::optional<std::size_t> World::medic_pick_target(std::size_t medic,
                                                    std::span<const std::size_t> claimed) const {
    if (medic >= units.size()) return std::nullopt;
    const auto is_claimed = [&](std::size_t i) {
        return std::find(claimed.begin(), claimed.end(), i) != claimed.end();
    };
    const SimUnit& m = units[medic];
    if (m.target) {
        const auto current = index_of(*m.target);
        // The current patient is kept while it can be healed and is unclaimed, even when another
        // is nearer; the reach below is not applied to it.
        if (current && medic_can_heal(medic, *current) && !is_claimed(*current)) return current;
    }
    constexpr std::int64_t REACH = 40960;  // 160 px on each axis
    std::optional<std::size_t> best;
    std::int64_t best_distance = 0;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const std::int64_t dx = std::int64_t{units[i].x} - m.x;
        const std::int64_t dy = std::int64_t{units[i].y} - m.y;
        // The reach is a square, so a patient at a corner may be about 226 px away.
        if (dx > REACH || dx < -REACH || dy > REACH || dy < -REACH) continue;
        if (!medic_can_heal(medic, i) || is_claimed(i)) continue;
        const std::int64_t d = distance(dx, dy);
        // Strictly nearer, so the earlier unit in the list wins a tie.
        if (!best || d < best_distance) {
            best = i;
            best_distance = d;
        }
    }
    return best;
}

}  // namespace vornakel::sim

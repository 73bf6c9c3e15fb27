#include "sim/spells.hpp"

#include <array>

namespace vornakel::sim {

namespace {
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

// The World's side of casting; the spell effects themselves come with the unit mechanics.
#include "sim/world.hpp"

namespace vornakel::sim {

namespace {
constexpr std::uint8_t IONLANCE_TECH = 8;
constexpr std::int32_t SPIDER_MINE_RANGE = 5120;
}  // namespace

std::int32_t World::ionlance_charge_cost(std::size_t index) const {
    if (index >= units.size()) return 0;
    const std::uint8_t owner = units[index].owner;
    if (owner < players.size() && players[owner].cheat_free_energy) return 0;
    if (game_data->techs.size() <= IONLANCE_TECH) return 0;
    return std::int32_t{game_data->techs[IONLANCE_TECH].energy_cost} * 256;
}

std::optional<std::int32_t> World::spell_range_px(const GameData& data, Spell spell) {
    (void)data;
    if (spell == Spell::SpiderMines) return SPIDER_MINE_RANGE;
    // FIXME: the range of each spell's weapon.
    return std::nullopt;
}

std::expected<void, SimError> World::cast_unrecorded(std::uint32_t caster, Spell spell,
                                                     SpellTarget target) {
    const auto index = index_of(caster);
    if (!index || !units[*index].alive) return std::unexpected(SimError::BadUnit);
    const std::uint8_t owner = units[*index].owner;
    if (computer_spells_blocked && owner < players.size() && players[owner].is_computer) {
        return std::unexpected(SimError::MissingTech);
    }
    // FIXME: the casting checks and the spell effects.
    (void)spell;
    (void)target;
    return std::unexpected(SimError::Unsupported);
}

void World::order_cast(std::size_t index, Spell spell, SpellTarget target) {
    if (index >= units.size()) return;
    // FIXME: walk into range and play the cast animation first.
    (void)cast_unrecorded(units[index].id, spell, target);
    order_done(index);
}

void World::order_burrow(std::size_t index, bool burrow) {
    if (index >= units.size()) return;
    // FIXME: the burrow animation and its timing.
    units[index].status.burrowed = burrow;
    order_done(index);
}

void World::order_siege(std::size_t index, bool siege) {
    if (index >= units.size()) return;
    // FIXME: the siege transition and the unit-type change.
    units[index].status.sieged = siege;
    order_done(index);
}

std::optional<std::size_t> World::medic_pick_target(std::size_t medic,
                                                    std::span<const std::size_t> claimed) const {
    // FIXME: the patients a medic may heal; until then it finds none.
    (void)medic;
    (void)claimed;
    return std::nullopt;
}

}  // namespace vornakel::sim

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

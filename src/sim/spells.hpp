// Castable abilities: the spell enumeration, what a cast is aimed at, and the cues the
// simulation leaves for the battlefield view.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string_view>

namespace vornakel::sim {

enum class Spell : std::uint8_t {
    StimPacks = 0,
    Lockdown,
    EmpShockwave,
    SpiderMines,
    ScannerSweep,
    TankSiegeMode,
    DefensiveMatrix,
    Irradiate,
    IonlanceGun,
    CloakingField,
    PersonnelCloaking,
    Burrowing,
    SpawnSpawnlings,
    DarkSwarm,
    Plague,
    Consume,
    Ensnare,
    Parasite,
    Infestation,
    AetherStorm,
    Hallucination,
    Recall,
    StasisField,
    AvatarWarp,
    Restoration,
    DisruptionWeb,
    MindControl,
    DarkAvatarMeld,
    Feedback,
    OpticalFlare,
    Maelstrom,
    LurkerAspect,
    Healing,
};
inline constexpr std::size_t SPELL_COUNT = 33;

// The variant name.
std::string_view spell_name(Spell s);
std::ostream& operator<<(std::ostream& os, Spell s);
// The weapon that stands for the spell, if it has one (sim/cast.cpp).
std::optional<std::uint8_t> spell_weapon_id(Spell s);
// The tech that the spell's research and energy cost come from.
std::uint8_t spell_tech(Spell s);

// What a cast is aimed at: nothing, a unit (by id) or a point in whole pixels.
struct SpellTarget {
    enum class Kind : std::uint8_t { None = 0, Unit = 1, Point = 2 };
    Kind kind = Kind::None;
    std::uint32_t unit = 0;  // Unit
    std::int32_t x = 0;      // Point
    std::int32_t y = 0;

    static SpellTarget none() { return {}; }
    static SpellTarget unit_id(std::uint32_t id) { return {Kind::Unit, id, 0, 0}; }
    static SpellTarget point(std::int32_t px, std::int32_t py) { return {Kind::Point, 0, px, py}; }

    // Payload words a kind does not use take no part in equality.
    friend bool operator==(const SpellTarget& a, const SpellTarget& b) {
        if (a.kind != b.kind) return false;
        if (a.kind == Kind::Unit) return a.unit == b.unit;
        if (a.kind == Kind::Point) return a.x == b.x && a.y == b.y;
        return true;
    }
};
std::ostream& operator<<(std::ostream& os, const SpellTarget& t);

// One notification for the battlefield view.
struct SpellCue {
    std::uint32_t unit = 0;
    std::uint8_t kind = 0;
    bool operator==(const SpellCue&) const = default;
};

}  // namespace vornakel::sim

// Status effects: the values the spells and weapon hits set, and the operations on whole records.
// Restoration, blinding and the spell-cue queue are World members (sim/world.hpp).
#pragma once

#include <cstdint>

#include "sim/world.hpp"

namespace vornakel::sim {

// An effect as a spell or weapon hit puts it on a unit.
enum class StatusEffect : std::uint8_t {
    StimPacks,         // stim 296 ticks
    Lockdown,          // at least 131 eight-tick steps
    StasisField,       // at least 131 eight-tick steps
    Irradiate,         // 75
    Plague,            // 75
    Ensnare,           // 75
    Maelstrom,         // at least 22
    DisruptionWeb,     // 240 ticks
    DefensiveMatrix,   // 64000 hit points for 168 eight-tick steps
    ScannerSweep,      // revealed 400 ticks
    Parasite,          // revealed 1200 ticks, parasite flag
    Hallucination,     // revealed 600 ticks
};

inline constexpr std::int32_t STIM_TICKS = 296;
inline constexpr std::int32_t LOCKDOWN_STEPS = 131;
inline constexpr std::int32_t STASIS_STEPS = 131;
inline constexpr std::int32_t DEBUFF_STEPS = 75;  // irradiate, plague, ensnare
inline constexpr std::int32_t MAELSTROM_STEPS = 22;
inline constexpr std::int32_t WEB_TICKS = 240;
inline constexpr std::int32_t MATRIX_HP = 64000;
inline constexpr std::uint8_t MATRIX_STEPS = 168;
inline constexpr std::int32_t BLIND_TICKS = 600;
inline constexpr std::int32_t SCAN_REVEAL_TICKS = 400;
inline constexpr std::int32_t PARASITE_REVEAL_TICKS = 1200;
inline constexpr std::int32_t HALLUCINATION_REVEAL_TICKS = 600;

// Spell-cue kinds, as the battlefield view reads them.
namespace spell_cue {
inline constexpr std::uint8_t STIM = 0;
inline constexpr std::uint8_t LOCKDOWN = 1;
inline constexpr std::uint8_t RESTORED = 2;
inline constexpr std::uint8_t FLARE = 3;
inline constexpr std::uint8_t BLINDED = 4;
}  // namespace spell_cue

// Puts the effect on the record with its standard strength; effects given "at least" a value
// keep a longer timer that is already running.
void apply_effect(Status& s, StatusEffect effect);

}  // namespace vornakel::sim

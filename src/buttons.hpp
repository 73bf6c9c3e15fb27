// What the command card offers a unit: the kinds of the retail action and condition routines that
// a button names by address, the state of one button for one unit, and the nine slots a button
// set fills. The sets themselves come from button_sets.
//
// Usage:
//     const buttons::Card card = buttons::card_of_set(world, unit, false, 0);
//     if (card[4].state != buttons::State::Hidden) ... Act::of(card[4].button.act).name() ...
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <span>
#include <string_view>

#include "button_sets.hpp"

namespace vornakel {

namespace sim {
class World;
struct SimUnit;
}  // namespace sim

// The kind of a retail action routine. Addresses of other builds are Unclassified.
class Act {
public:
    enum class Kind : std::uint8_t {
        Move, Stop, Attack, Patrol, Hold, Repair, Gather, ReturnCargo, Card, Build, DroneBuild,
        Train, Addon, Rally, StimPacks, Research, Upgrade, LiftOff, Land, CancelLast, CancelAddon,
        CancelConstruction, CancelMorph, CancelTarget, Siege, Unsiege, TargetTech, MorphUnit,
        MorphBuilding, Burrow, Unburrow, Cloak, Decloak, StopOrMerge, MergeAvatar, MergeDarkAvatar,
        Load, Unload, Nuke, Heal, Infest, SpawnLarva, RechargeShields, TrainHangar, PlaceBeacon,
        Special, Unclassified,
    };
    using enum Kind;
    static constexpr std::size_t COUNT = 47;

    constexpr Act(Kind kind = Unclassified) : kind_(kind) {}
    constexpr operator Kind() const { return kind_; }

    // The kind of an absolute routine address.
    static Act of(std::uint32_t address);
    // The kind's own name, as status lines show it.
    std::string_view name() const;

private:
    Kind kind_;
};
std::ostream& operator<<(std::ostream& os, Act act);

// The kind of a retail condition routine; it picks the rule buttons::state applies.
class Cond {
public:
    enum class Kind : std::uint8_t {
        Always, CanProduce, Unchecked2, CanCancel, NotResearched, Unchecked5, Researched, Lifted,
        LiftedAlt, Grounded, CanBurrow, Burrowed, Carrying, NotCarrying, SetBuildable, HasRoom,
        HasCargo, Unchecked17, NukeReady, CanCloak, Cloaked, IsHighAdept, IsDarkAdept,
        Unclassified,
    };
    using enum Kind;
    static constexpr std::size_t COUNT = 24;

    constexpr Cond(Kind kind = Unclassified) : kind_(kind) {}
    constexpr operator Kind() const { return kind_; }

    static Cond of(std::uint32_t address);
    std::string_view name() const;

private:
    Kind kind_;
};
std::ostream& operator<<(std::ostream& os, Cond cond);

namespace buttons {

enum class State : std::uint8_t {
    Enabled = 0,   // shown and usable
    Disabled = 1,  // shown, not usable
    Hidden = 2,    // not shown
};
std::ostream& operator<<(std::ostream& os, State s);

inline constexpr std::size_t CARD_SLOTS = 9;
// A Card button whose act_arg is this goes back to the unit's own set.
inline constexpr std::uint16_t OWN_SET = 228;
inline constexpr std::uint16_t CANCEL_TARGET_SET = 229;
inline constexpr std::uint16_t CANCEL_CONSTRUCTION_SET = 231;
// The set whose CanProduce buttons decide SetBuildable.
inline constexpr std::uint16_t BUILDABLE_SET = 242;

// Slot k holds the button for position k + 1; an empty slot is Hidden.
struct Slot {
    Button button;
    State state = State::Hidden;
    bool operator==(const Slot&) const = default;
};
using Card = std::array<Slot, CARD_SLOTS>;

// The state of a button with this condition for `unit` (usually a copy of the first selected
// unit) in `world`. `sets` is the installed table, null while it is unset.
State state(const sim::World& world, const sim::SimUnit& unit, std::uint32_t cond,
            std::uint16_t cond_arg, const button_sets::Sets* sets = button_sets::INSTALL_SETS.get());

// The nine slots for `unit`: from set `set` when `force` is given and it is not OWN_SET, else
// from the set of the unit's type. A set the table lacks gives an empty card.
Card card_of_set(const sim::World& world, const sim::SimUnit& unit, bool force, std::uint16_t set,
                 const button_sets::Sets* sets = button_sets::INSTALL_SETS.get());

// Fills a card from buttons in stored order: the first button of a position that `state_of`
// does not hide takes the slot, and a later one for a taken slot is never asked about.
template <class StateOf>
Card fill_card(std::span<const Button> set, StateOf&& state_of) {
    Card card{};
    for (const Button& b : set) {
        if (b.pos < 1 || b.pos > CARD_SLOTS) continue;
        Slot& slot = card[b.pos - 1];
        if (slot.state != State::Hidden) continue;
        const State s = state_of(b);
        if (s != State::Hidden) slot = Slot{b, s};
    }
    return card;
}

}  // namespace buttons
}  // namespace vornakel

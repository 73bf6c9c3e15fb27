// The recorded player actions that the World's commands append to its act log. Their wire form
// for LAN turns, saves and replays belongs to the replay module. The alternatives stand in tag
// order, so a variant index is the action's wire tag.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>

#include "sim/order.hpp"

namespace vornakel::sim {

namespace rec_act {
struct Issue {
    std::uint32_t unit = 0;
    Order order;
    bool operator==(const Issue&) const = default;
};
struct Train {
    std::uint32_t building = 0;
    std::uint16_t unit = 0;  // unit type
    bool operator==(const Train&) const = default;
};
struct Morph {
    std::uint32_t larva = 0;
    std::uint16_t unit = 0;
    bool operator==(const Morph&) const = default;
};
struct MorphBuilding {
    std::uint32_t source = 0;
    std::uint16_t unit = 0;
    bool operator==(const MorphBuilding&) const = default;
};
struct Research {
    std::uint32_t building = 0;
    std::uint8_t tech = 0;
    bool operator==(const Research&) const = default;
};
struct Upgrade {
    std::uint32_t building = 0;
    std::uint8_t upgrade = 0;
    bool operator==(const Upgrade&) const = default;
};
struct Cancel {
    std::uint32_t building = 0;
    bool operator==(const Cancel&) const = default;
};
struct Rally {
    std::uint32_t unit = 0;  // the building
    std::int32_t x = 0;      // pixels
    std::int32_t y = 0;
    bool operator==(const Rally&) const = default;
};
struct Addon {
    std::uint32_t parent = 0;
    std::uint16_t unit = 0;  // add-on unit type
    bool operator==(const Addon&) const = default;
};
struct Cast {
    std::uint32_t caster = 0;
    Spell spell = Spell::StimPacks;
    SpellTarget target;
    bool operator==(const Cast&) const = default;
};
struct CancelBuild {
    std::uint32_t building = 0;
    bool operator==(const CancelBuild&) const = default;
};
struct UnloadOne {
    std::uint32_t transport = 0;
    std::uint32_t unit = 0;
    bool operator==(const UnloadOne&) const = default;
};
struct MorphUnit {
    std::uint32_t unit = 0;
    std::uint16_t unit_type = 0;
    bool operator==(const MorphUnit&) const = default;
};
struct Cloak {
    std::uint32_t unit = 0;
    bool cloaked = false;
    bool operator==(const Cloak&) const = default;
};
struct Nuke {
    std::uint32_t ghost = 0;
    std::int32_t x = 0;  // pixels
    std::int32_t y = 0;
    bool operator==(const Nuke&) const = default;
};
struct ShieldBattery {
    std::uint32_t battery = 0;
    std::uint32_t target = 0;
    bool operator==(const ShieldBattery&) const = default;
};
struct Hangar {
    std::uint32_t unit = 0;
    bool operator==(const Hangar&) const = default;
};
struct SpawnLarva {
    std::uint32_t hatchery = 0;
    bool operator==(const SpawnLarva&) const = default;
};
struct CancelAddon {
    std::uint32_t building = 0;
    bool operator==(const CancelAddon&) const = default;
};
struct CancelMorph {
    std::uint32_t building = 0;
    bool operator==(const CancelMorph&) const = default;
};
struct Cheat {
    std::uint8_t player = 0;
    std::uint8_t code = 0;
    bool operator==(const Cheat&) const = default;
};
struct Beacon {
    std::uint8_t player = 0;
    std::int32_t x = 0;  // pixels
    std::int32_t y = 0;
    bool operator==(const Beacon&) const = default;
};
struct Dequeue {
    std::uint32_t building = 0;
    bool operator==(const Dequeue&) const = default;
};
struct QueueOrder {
    std::uint32_t unit = 0;
    Order order;
    bool operator==(const QueueOrder&) const = default;
};
// A unit an AI script creates; every peer's AI makes it locally, so it is never sent in a turn.
struct AiSpawn {
    std::uint8_t player = 0;
    std::uint16_t unit = 0;  // unit type
    std::int32_t x = 0;      // pixels; kept inside the map when applied
    std::int32_t y = 0;
    bool operator==(const AiSpawn&) const = default;
};
}  // namespace rec_act

struct RecAct {
    using Issue = rec_act::Issue;
    using Train = rec_act::Train;
    using Morph = rec_act::Morph;
    using MorphBuilding = rec_act::MorphBuilding;
    using Research = rec_act::Research;
    using Upgrade = rec_act::Upgrade;
    using Cancel = rec_act::Cancel;
    using Rally = rec_act::Rally;
    using Addon = rec_act::Addon;
    using Cast = rec_act::Cast;
    using CancelBuild = rec_act::CancelBuild;
    using UnloadOne = rec_act::UnloadOne;
    using MorphUnit = rec_act::MorphUnit;
    using Cloak = rec_act::Cloak;
    using Nuke = rec_act::Nuke;
    using ShieldBattery = rec_act::ShieldBattery;
    using Hangar = rec_act::Hangar;
    using SpawnLarva = rec_act::SpawnLarva;
    using CancelAddon = rec_act::CancelAddon;
    using CancelMorph = rec_act::CancelMorph;
    using Cheat = rec_act::Cheat;
    using Beacon = rec_act::Beacon;
    using Dequeue = rec_act::Dequeue;
    using QueueOrder = rec_act::QueueOrder;
    using AiSpawn = rec_act::AiSpawn;

    // Tags 0 to 24.
    using Value = std::variant<Issue, Train, Morph, MorphBuilding, Research, Upgrade, Cancel, Rally,
                               Addon, Cast, CancelBuild, UnloadOne, MorphUnit, Cloak, Nuke,
                               ShieldBattery, Hangar, SpawnLarva, CancelAddon, CancelMorph, Cheat,
                               Beacon, Dequeue, QueueOrder, AiSpawn>;
    static constexpr std::size_t KIND_COUNT = std::variant_size_v<Value>;
    Value value;

    RecAct() = default;
    template <typename T>
        requires(!std::is_same_v<std::remove_cvref_t<T>, RecAct> && std::is_constructible_v<Value, T>)
    RecAct(T v) : value(std::move(v)) {}

    std::uint8_t tag() const { return static_cast<std::uint8_t>(value.index()); }
    template <typename T>
    bool is() const { return std::holds_alternative<T>(value); }
    template <typename T>
    const T* get() const { return std::get_if<T>(&value); }

    // The variant name.
    std::string_view name() const;
    // The variant name with its fields, e.g. "Cheat { player: 1, code: 4 }".
    std::string debug() const;

    bool operator==(const RecAct&) const = default;
};
static_assert(RecAct::KIND_COUNT == 25);
std::ostream& operator<<(std::ostream& os, const RecAct& a);

// One entry of the act log: the World's tick when the command ran, and the action.
struct ActEntry {
    std::uint64_t tick = 0;
    RecAct act;
    bool operator==(const ActEntry&) const = default;
};

}  // namespace vornakel::sim

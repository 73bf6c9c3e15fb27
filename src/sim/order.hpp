// A unit's order: a tag (its position in the variant list) and the payload of that variant.
// Positions in orders are whole pixels.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>

#include "sim/spells.hpp"

namespace vornakel::sim {

// Gives each kind of order its own small payload struct and joins them in one variant, so an order
// carries just the fields of its kind and is compared by value. The structs are re-exported as
// aliases inside Order, and callers use the same name to build an order, as in Order::Idle{}, and
// to ask for one through is or get. The position in the variant list doubles as the numeric tag,
// which progress.cpp turns into bit masks, so moving an entry renumbers the ones around it. Each
// payload needs its own equality, because the comparison of the variant is built from them.
struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const Point&) const = default;
};

namespace orders {
struct Idle { bool operator==(const Idle&) const = default; };
struct Stop { bool operator==(const Stop&) const = default; };
struct Move { Point pos; bool operator==(const Move&) const = default; };
struct AttackMove { Point pos; bool operator==(const AttackMove&) const = default; };
struct AttackUnit { std::uint32_t target = 0; bool operator==(const AttackUnit&) const = default; };
struct HoldPosition { bool operator==(const HoldPosition&) const = default; };
struct Patrol {
    Point a;
    Point b;
    bool forward = false;
    bool operator==(const Patrol&) const = default;
};
struct Gather { std::uint32_t resource = 0; bool operator==(const Gather&) const = default; };
struct ReturnCargo { std::uint32_t depot = 0; bool operator==(const ReturnCargo&) const = default; };
struct Build {
    std::uint16_t unit_type = 0;
    Point pos;
    bool operator==(const Build&) const = default;
};
struct Repair { std::uint32_t target = 0; bool operator==(const Repair&) const = default; };
// A site that names a builder advances only while that builder holds this order with building
// equal to the site's id; progress_unit checks both.
struct Construct { std::uint32_t building = 0; bool operator==(const Construct&) const = default; };
struct Train { std::uint16_t unit_type = 0; bool operator==(const Train&) const = default; };
// The tech is marked researched when the work timer runs out; an id of TECH_COUNT or more is then
// ignored.
struct Research { std::uint8_t tech_id = 0; bool operator==(const Research&) const = default; };
// level is the level reached, not a step: on completion it overwrites the player's stored level,
// so level 2 stores 2 whatever was there before.
struct Upgrade {
    std::uint8_t upgrade_id = 0;
    std::uint8_t level = 0;
    bool operator==(const Upgrade&) const = default;
};
// The default spell is an ordinary one, not a marker for "none", so whoever makes a Cast has to
// set it.
struct Cast {
    Spell spell = Spell::StimPacks;
    SpellTarget target;
    bool operator==(const Cast&) const = default;
};
struct EnterTransport { std::uint32_t transport = 0; bool operator==(const EnterTransport&) const = default; };
struct PickupTransport { std::uint32_t unit = 0; bool operator==(const PickupTransport&) const = default; };
struct Unload { bool operator==(const Unload&) const = default; };
struct MoveUnload { Point pos; bool operator==(const MoveUnload&) const = default; };
struct Burrow { bool operator==(const Burrow&) const = default; };
struct Unburrow { bool operator==(const Unburrow&) const = default; };
struct Siege { bool operator==(const Siege&) const = default; };
struct Unsiege { bool operator==(const Unsiege&) const = default; };
struct Lift { bool operator==(const Lift&) const = default; };
struct Land { Point pos; bool operator==(const Land&) const = default; };
struct Die { bool operator==(const Die&) const = default; };
}  // namespace orders

struct Order {
    using Idle = orders::Idle;
    using Stop = orders::Stop;
    using Move = orders::Move;
    using AttackMove = orders::AttackMove;
    using AttackUnit = orders::AttackUnit;
    using HoldPosition = orders::HoldPosition;
    using Patrol = orders::Patrol;
    using Gather = orders::Gather;
    using ReturnCargo = orders::ReturnCargo;
    using Build = orders::Build;
    using Repair = orders::Repair;
    using Construct = orders::Construct;
    using Train = orders::Train;
    using Research = orders::Research;
    using Upgrade = orders::Upgrade;
    using Cast = orders::Cast;
    using EnterTransport = orders::EnterTransport;
    using PickupTransport = orders::PickupTransport;
    using Unload = orders::Unload;
    using MoveUnload = orders::MoveUnload;
    using Burrow = orders::Burrow;
    using Unburrow = orders::Unburrow;
    using Siege = orders::Siege;
    using Unsiege = orders::Unsiege;
    using Lift = orders::Lift;
    using Land = orders::Land;
    using Die = orders::Die;

    // The alternatives in tag order: Idle is tag 0, Die tag 26.
    using Value = std::variant<Idle, Stop, Move, AttackMove, AttackUnit, HoldPosition, Patrol, Gather,
                               ReturnCargo, Build, Repair, Construct, Train, Research, Upgrade, Cast,
                               EnterTransport, PickupTransport, Unload, MoveUnload, Burrow, Unburrow,
                               Siege, Unsiege, Lift, Land, Die>;
    // Follows the list by itself, 27 at present; progress.cpp asserts that it stays within 32 so
    // that each tag has a bit in its mask.
    static constexpr std::size_t KIND_COUNT = std::variant_size_v<Value>;

    Value value;

    // A default order is Idle, because a variant starts out holding its first alternative.
    Order() = default;
    // Implicit on purpose of use: it lets a payload be assigned straight to an order. Order itself
    // is excluded so that copies and moves go to the ordinary constructors, and a type the variant
    // cannot hold is refused at compile time.
    template <typename T>
        requires(!std::is_same_v<std::remove_cvref_t<T>, Order> && std::is_constructible_v<Value, T>)
    Order(T v) : value(std::move(v)) {}

    // The cast loses nothing with 27 alternatives: Train gives 12, Upgrade 14.
    std::uint8_t tag() const { return static_cast<std::uint8_t>(value.index()); }
    template <typename T>
    bool is() const { return std::holds_alternative<T>(value); }
    // Null when the order is of another kind. The pointer leads into this order's own storage, so
    // it must not be used after the order is replaced or moved elsewhere in memory.
    template <typename T>
    const T* get() const { return std::get_if<T>(&value); }
    template <typename T>
    T* get() { return std::get_if<T>(&value); }

    // The variant name.
    std::string_view name() const;
    // The variant name with its fields, e.g. "Build { unit_type: 106, pos: (10, 20) }".
    std::string debug() const;

    // Equal means the same kind and equal fields: two Move orders to different points differ.
    bool operator==(const Order&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Order& o);

}  // namespace vornakel::sim

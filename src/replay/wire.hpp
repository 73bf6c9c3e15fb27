// The writers behind the order encoding, for any sink with u8, u16le, u32le and i32le: the
// codec writes into a ByteWriter, the state hash into its own block buffer.
#pragma once

#include <array>
#include <cstdint>
#include <type_traits>
#include <variant>

#include "sim/order.hpp"

namespace vornakel::replay {

using sim::Order;
using sim::SpellTarget;

// Wire tag by declaration position: the first eleven kinds keep their place, Construct,
// MoveUnload and PickupTransport moved to the end of the range.
inline constexpr std::array<std::uint8_t, 27> WIRE_TAG_OF_POSITION = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10,  // Idle .. Repair
    24,                                // Construct
    11, 12, 13, 14, 15,                // Train .. EnterTransport
    26,                                // PickupTransport
    16,                                // Unload
    25,                                // MoveUnload
    17, 18, 19, 20, 21, 22, 23,        // Burrow .. Die
};

template <class W>
void put_point(W& out, const sim::Point& p) {
    out.i32le(p.x);
    out.i32le(p.y);
}

template <class W>
void write_target(W& out, const SpellTarget& t) {
    switch (t.kind) {
        case SpellTarget::Kind::None:
            out.u8(0);
            break;
        case SpellTarget::Kind::Unit:
            out.u8(1);
            out.u32le(t.unit);
            break;
        case SpellTarget::Kind::Point:
            out.u8(2);
            out.i32le(t.x);
            out.i32le(t.y);
            break;
    }
}

template <class W>
void write_order(W& out, const Order& order) {
    out.u8(WIRE_TAG_OF_POSITION[order.tag()]);
    std::visit(
        [&](const auto& o) {
            using T = std::decay_t<decltype(o)>;
            if constexpr (std::is_same_v<T, Order::Move> || std::is_same_v<T, Order::AttackMove> ||
                          std::is_same_v<T, Order::MoveUnload> || std::is_same_v<T, Order::Land>) {
                put_point(out, o.pos);
            } else if constexpr (std::is_same_v<T, Order::AttackUnit> ||
                                 std::is_same_v<T, Order::Repair>) {
                out.u32le(o.target);
            } else if constexpr (std::is_same_v<T, Order::Patrol>) {
                put_point(out, o.a);
                put_point(out, o.b);
                out.u8(o.forward ? 1 : 0);
            } else if constexpr (std::is_same_v<T, Order::Gather>) {
                out.u32le(o.resource);
            } else if constexpr (std::is_same_v<T, Order::ReturnCargo>) {
                out.u32le(o.depot);
            } else if constexpr (std::is_same_v<T, Order::Build>) {
                out.u16le(o.unit_type);
                put_point(out, o.pos);
            } else if constexpr (std::is_same_v<T, Order::Construct>) {
                out.u32le(o.building);
            } else if constexpr (std::is_same_v<T, Order::Train>) {
                out.u16le(o.unit_type);
            } else if constexpr (std::is_same_v<T, Order::Research>) {
                out.u8(o.tech_id);
            } else if constexpr (std::is_same_v<T, Order::Upgrade>) {
                out.u8(o.upgrade_id);
                out.u8(o.level);
            } else if constexpr (std::is_same_v<T, Order::Cast>) {
                out.u8(static_cast<std::uint8_t>(o.spell));
                write_target(out, o.target);
            } else if constexpr (std::is_same_v<T, Order::EnterTransport>) {
                out.u32le(o.transport);
            } else if constexpr (std::is_same_v<T, Order::PickupTransport>) {
                out.u32le(o.unit);
            }
            // The other kinds carry no payload.
        },
        order.value);
}

}  // namespace vornakel::replay

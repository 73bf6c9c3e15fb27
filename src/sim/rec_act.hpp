// The recorded player actions that the World's commands append to its act log. Their wire form
// for LAN turns, saves and replays belongs to the replay module.
#pragma once

#include <cstdint>
#include <variant>

#include "sim/order.hpp"

namespace vornakel::sim {

namespace rec_act {
struct Issue {
    std::uint32_t unit = 0;
    Order order;
    bool operator==(const Issue&) const = default;
};
struct Rally {
    std::uint32_t unit = 0;
    std::int32_t x = 0;  // pixels
    std::int32_t y = 0;
    bool operator==(const Rally&) const = default;
};
struct Beacon {
    std::uint8_t player = 0;
    std::int32_t x = 0;  // pixels
    std::int32_t y = 0;
    bool operator==(const Beacon&) const = default;
};
struct QueueOrder {
    std::uint32_t unit = 0;
    Order order;
    bool operator==(const QueueOrder&) const = default;
};
struct SpawnLarva {
    std::uint32_t hatchery = 0;
    bool operator==(const SpawnLarva&) const = default;
};
struct Cheat {
    std::uint8_t player = 0;
    std::uint8_t code = 0;
    bool operator==(const Cheat&) const = default;
};
}  // namespace rec_act

struct RecAct {
    using Issue = rec_act::Issue;
    using Rally = rec_act::Rally;
    using Beacon = rec_act::Beacon;
    using QueueOrder = rec_act::QueueOrder;
    using SpawnLarva = rec_act::SpawnLarva;
    using Cheat = rec_act::Cheat;

    using Value = std::variant<Issue, Rally, Beacon, QueueOrder, SpawnLarva, Cheat>;
    Value value;

    RecAct() = default;
    template <typename T>
        requires(!std::is_same_v<std::remove_cvref_t<T>, RecAct> && std::is_constructible_v<Value, T>)
    RecAct(T v) : value(std::move(v)) {}

    template <typename T>
    bool is() const { return std::holds_alternative<T>(value); }
    template <typename T>
    const T* get() const { return std::get_if<T>(&value); }

    bool operator==(const RecAct&) const = default;
};

// One entry of the act log: the World's tick when the command ran, and the action.
struct ActEntry {
    std::uint64_t tick = 0;
    RecAct act;
    bool operator==(const ActEntry&) const = default;
};

}  // namespace vornakel::sim

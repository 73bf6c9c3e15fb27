// A table worked out from every unit type of a game data, kept per thread until the data
// changes.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "sim/world.hpp"

namespace vornakel::sim {

// Something worked out from every type of the last table asked about. The kept weak pointer
// holds that table's control block, so another table can never share its address: comparing
// owners needs no count changes, which a lock would make on every call. Each caller passes a
// lambda, whose type is its own, and so gets a table of its own. `data` holds a table.
// Inline: a moving unit asks every tick, and the call would cost more than the check.
template <class Make>
[[gnu::always_inline]] inline const auto& kept_by_type(const SharedGameData& data, Make make) {
    using Entry = decltype(make(std::declval<const GameData&>(), std::declval<const UnitType&>()));
    struct Kept {
        std::weak_ptr<const GameData> owner;
        const GameData* table = nullptr;
        std::vector<Entry> by_type;
    };
    thread_local Kept kept;
    if (kept.table != data.get() || kept.owner.owner_before(data) || data.owner_before(kept.owner))
        [[unlikely]] {
        kept.by_type.clear();
        for (const UnitType& t : data->units) kept.by_type.push_back(make(*data, t));
        kept.owner = data;
        kept.table = data.get();
    }
    return kept.by_type;
}

}  // namespace vornakel::sim

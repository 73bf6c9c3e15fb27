// Training, research and upgrade queues of producers. Operations are World members
// (sim/world.hpp); the helpers here keep each queued item's charge next to it.
#pragma once

#include <optional>

#include "core/saturating.hpp"
#include "sim/world.hpp"

namespace vornakel::sim {

// The building a building morph starts from; none for a building that is placed.
inline std::optional<std::uint16_t> building_morph_source(std::uint16_t target) {
    switch (target) {
        case 132: return 131;
        case 133: return 132;
        case 137: return 141;
        case 144:
        case 146: return 143;
        default: return std::nullopt;
    }
}

// Takes a cost the caller has checked the player can pay; spent totals only grow.
inline void charge(Player& p, Cost c) {
    p.minerals = saturating_add(p.minerals, -std::int64_t{c.minerals});
    p.gas = saturating_add(p.gas, -std::int64_t{c.gas});
    p.minerals_spent = saturating_add(p.minerals_spent, c.minerals);
    p.gas_spent = saturating_add(p.gas_spent, c.gas);
}

// Gives resources back; the spent totals keep what was charged.
inline void refund(Player& p, Cost c) {
    p.minerals = saturating_add(p.minerals, c.minerals);
    p.gas = saturating_add(p.gas, c.gas);
}

// What a cancelled building, add-on or morph gives back: three quarters of what was charged,
// rounded down per resource.
inline Cost three_quarters(Cost c) {
    return {static_cast<std::int32_t>(std::int64_t{c.minerals} * 3 / 4),
            static_cast<std::int32_t>(std::int64_t{c.gas} * 3 / 4)};
}

// What a cancel of the running work gives back in full. Only work still running was paid
// for: a charge left behind by finished work is never handed out again, whatever order the
// unit carries later.
inline Cost running_charge(const SimUnit& u) { return u.work_timer > 0 ? u.work_charge : Cost{}; }

// Each queued item's charge stands at the same place in production_charges. A queue changed
// behind the charges' back can no longer be matched; its items then count as unpaid, so a
// refund never gives more than was paid.
inline void match_charges(SimUnit& u) {
    if (u.production_charges.size() != u.production_queue.size()) {
        u.production_charges.assign(u.production_queue.size(), Cost{});
    }
}

// Call before the queue's front or back is removed.
inline Cost take_front_charge(SimUnit& u) {
    match_charges(u);
    if (u.production_charges.empty()) return {};
    const Cost c = u.production_charges.front();
    u.production_charges.pop_front();
    return c;
}

inline Cost take_back_charge(SimUnit& u) {
    match_charges(u);
    if (u.production_charges.empty()) return {};
    const Cost c = u.production_charges.back();
    u.production_charges.pop_back();
    return c;
}

}  // namespace vornakel::sim

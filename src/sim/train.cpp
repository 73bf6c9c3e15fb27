// Training, morphing, hangar units and their cancels. Each command checks everything in a fixed
// order before it changes anything, so a refused command leaves the World and the act log as
// they were.
#include <algorithm>

#include "core/result.hpp"
#include "sim/production.hpp"
#include "sim/world.hpp"
#include "tech.hpp"

namespace vornakel::sim {

namespace {

constexpr std::uint16_t LARVA = 35;
constexpr std::uint16_t EGG = 36;
// Counts entries in production_queue only. The job already held in a unit's order is not part of
// the size tested against it.
constexpr std::size_t QUEUE_LIMIT = 5;
constexpr std::int32_t HANGAR_UNIT_MINERALS = 15;

// One row per unit type that can hold hangar units. upgrade is an index into the owner's
// upgrade_levels, and any level other than 0 switches the limit from capacity to raised_capacity.
struct Hangar {
    std::uint16_t unit_type;
    std::uint8_t capacity;
    std::uint8_t raised_capacity;
    std::uint8_t upgrade;
};
constexpr Hangar HANGARS[] = {{72, 4, 8, 43}, {83, 5, 10, 36}};

std::unexpected<SimError> fail(SimError e) { return std::unexpected(e); }

Cost cost_of(const UnitType& t) { return {t.mineral_cost, t.gas_cost}; }

// Minerals are tested first, so a player short of both gets NotEnoughMinerals. Having exactly the
// cost is enough. Nothing is deducted here; callers go on to charge() themselves.
std::expected<void, SimError> can_pay(const Player& p, Cost c) {
    if (p.minerals < c.minerals) return fail(SimError::NotEnoughMinerals);
    if (p.gas < c.gas) return fail(SimError::NotEnoughGas);
    return {};
}

// The type a morph runs as while it lasts; none for a pair outside the unit morphs.
std::optional<std::uint16_t> unit_morph_cocoon(std::uint16_t from, std::uint16_t to) {
    if (from == 43 && (to == 44 || to == 62)) return 59;
    if (from == 38 && to == 103) return 97;
    return std::nullopt;
}

// The way back from a morph target, used by cancel_morph. It has to agree with unit_morph_cocoon:
// a pair added there needs its source here, or a cancelled morph falls through to the default and
// turns into a LARVA unless building_morph_source knows the target.
std::uint16_t former_type(std::uint16_t target) {
    switch (target) {
        case 44:
        case 62: return 43;
        case 103: return 38;
        default: return building_morph_source(target).value_or(LARVA);
    }
}

}  // namespace

// Pays at once and queues the order, even if the unit cannot start yet. An idle producer starts it
// in the same call, while a busy one leaves it waiting with its price stored beside it.
std::expected<void, SimError> World::train(std::uint32_t building, std::uint16_t unit_type) {
    const auto index = index_of(building);
    if (!index) return fail(SimError::BadUnit);
    const SimUnit& p = units[*index];
    // Must come before any use of players[p.owner], which is indexed without a further check.
    if (p.owner >= players.size()) return fail(SimError::BadOwner);
    if (!p.alive || !p.completed || p.lifted) return fail(SimError::MissingRequirements);
    if (tech::is_addon(p.unit_type) && !p.addon_attached) return fail(SimError::MissingRequirements);
    if (lacks_power(*index)) return fail(SimError::Unpowered);
    const auto info = tech::build_info(unit_type);
    if (!info || info->producer != p.unit_type) return fail(SimError::MissingRequirements);
    if (!has_requirements(p.owner, unit_type) || !producer_can_make(*index, unit_type) ||
        !unit_available(p.owner, unit_type)) {
        return fail(SimError::MissingRequirements);
    }
    const UnitType stats = unit_stats(unit_type);
    const Cost cost = cost_of(stats);
    Player& owner = players[p.owner];
    VK_TRY(can_pay(owner, cost));
    // Only a request that would start at once must fit; a queued one waits for supply.
    if (p.production_queue.empty() && p.order.is<Order::Idle>() &&
        supply_used(p.owner) + stats.supply_required > supply_cap(p.owner)) {
        // Filling the cap exactly is allowed: with 8 used, a cap of 10 and a unit needing 2, the
        // sum is 10 and passes; needing 3 it is refused.
        return fail(SimError::NotEnoughSupply);
    }
    if (p.production_queue.size() >= QUEUE_LIMIT) return fail(SimError::QueueFull);

    charge(owner, cost);
    SimUnit& u = units[*index];
    // The queue and production_charges run in parallel, so the charges are matched up before both
    // vectors grow by one. Pushing to only one of them would pair later refunds with the wrong
    // entry.
    match_charges(u);
    u.production_queue.push_back(Order::Train{unit_type});
    u.production_charges.push_back(cost);
    // Comes after the pushes, so that the new entry is already in the queue when production
    // starts.
    if (u.order.is<Order::Idle>()) start_next_production(*index);
    record(RecAct::Train{building, unit_type});
    return {};
}

std::expected<void, SimError> World::morph(std::uint32_t larva, std::uint16_t unit_type) {
    const auto index = index_of(larva);
    if (!index) return fail(SimError::BadUnit);
    const SimUnit& l = units[*index];
    if (l.owner >= players.size()) return fail(SimError::BadOwner);
    if (!l.alive || l.unit_type != LARVA) return fail(SimError::MissingRequirements);
    const auto info = tech::build_info(unit_type);
    if (!info || info->producer != LARVA || !has_requirements(l.owner, unit_type) ||
        !unit_available(l.owner, unit_type)) {
        return fail(SimError::MissingRequirements);
    }
    const UnitType stats = unit_stats(unit_type);
    // Unlike training, supply is asked before the costs.
    if (stats.supply_required != 0 &&
        supply_used(l.owner) + stats.supply_required > supply_cap(l.owner)) {
        // A type that needs no supply skips this test, so it can be morphed even by a player
        // already over the cap.
        return fail(SimError::NotEnoughSupply);
    }
    const Cost cost = cost_of(stats);
    Player& owner = players[l.owner];
    VK_TRY(can_pay(owner, cost));

    charge(owner, cost);
    SimUnit& u = units[*index];
    u.unit_type = EGG;
    // Each write to unit_type in these commands is followed by this call; keep the pair together
    // when adding another.
    unit_type_changed();
    u.morph_target = unit_type;
    u.completed = false;
    u.morph_reverted = false;
    u.work_timer = stats.build_time;
    u.work_time_total = stats.build_time;
    // Without a record for EGG the unit keeps the hit points it had as a larva.
    if (unit_type_record(EGG)) u.hp = unit_stats(EGG).hit_points;
    u.order = Order::Idle{};
    // Keeps the price actually paid, which cancel_morph later refunds from.
    u.work_charge = cost;
    record(RecAct::Morph{larva, unit_type});
    return {};
}

// Does the whole morph but never calls record(), so a caller that wants it in the act log must add
// the entry itself.
std::expected<void, SimError> World::morph_unit_unrecorded(std::uint32_t unit_id,
                                                           std::uint16_t unit_type) {
    const auto index = index_of(unit_id);
    if (!index) return fail(SimError::BadUnit);
    const SimUnit& m = units[*index];
    if (m.owner >= players.size()) return fail(SimError::BadOwner);
    if (!m.alive || !m.completed) return fail(SimError::MissingRequirements);
    const auto cocoon = unit_morph_cocoon(m.unit_type, unit_type);
    if (!cocoon) return fail(SimError::InvalidTarget);
    if (!has_requirements(m.owner, unit_type)) return fail(SimError::MissingRequirements);
    const UnitType stats = unit_stats(unit_type);
    const Cost cost = cost_of(stats);
    Player& owner = players[m.owner];
    VK_TRY(can_pay(owner, cost));

    charge(owner, cost);
    SimUnit& u = units[*index];
    u.unit_type = *cocoon;
    unit_type_changed();
    u.morph_target = unit_type;
    u.completed = false;
    u.morph_reverted = false;
    // A build time of 0 or less becomes 1, so the timer always starts above zero.
    const std::int32_t time = std::max<std::int32_t>(stats.build_time, 1);
    u.work_timer = time;
    u.work_time_total = time;
    u.hp = unit_stats(*cocoon).hit_points;
    u.order = Order::Idle{};
    u.work_charge = cost;
    return {};
}

std::expected<void, SimError> World::morph_building(std::uint32_t building, std::uint16_t unit_type) {
    const auto index = index_of(building);
    if (!index) return fail(SimError::BadUnit);
    const SimUnit& b = units[*index];
    if (b.owner >= players.size()) return fail(SimError::BadOwner);
    if (!b.alive || !b.completed) return fail(SimError::MissingRequirements);
    // An empty source also compares unequal, so a type that is no building morph is refused here
    // too.
    if (building_morph_source(unit_type) != b.unit_type) return fail(SimError::InvalidTarget);
    if (!has_requirements(b.owner, unit_type)) return fail(SimError::MissingRequirements);
    const UnitType stats = unit_stats(unit_type);
    const Cost cost = cost_of(stats);
    Player& owner = players[b.owner];
    VK_TRY(can_pay(owner, cost));

    charge(owner, cost);
    SimUnit& u = units[*index];
    // The damage taken carries over as a share of the new maximum.
    const std::int64_t old_max = std::max<std::int64_t>(unit_stats(u.unit_type).hit_points, 1);
    const std::int64_t new_max = std::max<std::int64_t>(stats.hit_points, 1);
    const std::int64_t h = std::max<std::int64_t>(u.hp, 1);
    // With 400 of 1000 hit points and a new maximum of 2500, the result is 400 * 2500 / 1000 =
    // 1000. A share that would round down to 0 gives 1, and the result never exceeds the new
    // maximum. The products are 64-bit because two 32-bit values can overflow when multiplied.
    u.hp = h * new_max < old_max ? 1 : static_cast<std::int32_t>(std::min(h * new_max / old_max, new_max));
    // Unlike a unit morph there is no cocoon type: the building takes its target type at once. The
    // old maximum had to be read before this line.
    u.unit_type = unit_type;
    u.morph_target = unit_type;
    unit_type_changed();
    u.completed = false;
    u.morph_reverted = false;
    u.work_timer = stats.build_time;
    u.work_time_total = stats.build_time;
    u.order = Order::Idle{};
    u.work_charge = cost;
    record(RecAct::MorphBuilding{building, unit_type});
    return {};
}

std::expected<void, SimError> World::build_hangar_unit(std::uint32_t unit_id) {
    const auto index = index_of(unit_id);
    if (!index || !units[*index].alive) return fail(SimError::BadUnit);
    const SimUnit& c = units[*index];
    const auto hangar = std::find_if(std::begin(HANGARS), std::end(HANGARS),
                                     [&](const Hangar& h) { return h.unit_type == c.unit_type; });
    if (hangar == std::end(HANGARS)) return fail(SimError::Unsupported);
    if (!c.completed) return fail(SimError::MissingRequirements);
    if (c.owner >= players.size()) return fail(SimError::BadOwner);
    Player& owner = players[c.owner];
    // For the first row this gives 4, or 8 once upgrade 43 has a level.
    const std::uint8_t capacity =
        owner.upgrade_levels[hangar->upgrade] != 0 ? hangar->raised_capacity : hangar->capacity;
    if (c.hangar_count >= capacity) return fail(SimError::QueueFull);
    const Cost cost{HANGAR_UNIT_MINERALS, 0};
    VK_TRY(can_pay(owner, cost));

    charge(owner, cost);
    // The unit is added immediately, with no timer or queue. The count stays below the capacity
    // tested above, so the narrowing cast loses nothing.
    units[*index].hangar_count = static_cast<std::uint8_t>(c.hangar_count + 1);
    record(RecAct::Hangar{unit_id});
    return {};
}

// Stops the job in the unit's current order and refunds it in full. Waiting entries are left to
// dequeue_production.
std::expected<void, SimError> World::cancel_production(std::uint32_t building) {
    const auto index = index_of(building);
    if (!index) return fail(SimError::BadUnit);
    const SimUnit& b = units[*index];
    if (b.owner >= players.size()) return fail(SimError::BadOwner);
    // Read now because the order is overwritten with Idle before the answer is needed.
    const bool training = b.order.is<Order::Train>();
    if (const auto* r = b.order.get<Order::Research>()) {
        if (r->tech_id >= game_data->techs.size()) return fail(SimError::BadUnit);
    } else if (const auto* up = b.order.get<Order::Upgrade>()) {
        if (up->upgrade_id >= game_data->upgrades.size()) return fail(SimError::BadUnit);
    } else if (!training) {
        // Idle included: there is nothing to give back, and nothing is recorded.
        return fail(SimError::Unsupported);
    }

    SimUnit& u = units[*index];
    // What was paid comes back, whatever the tables say now.
    refund(players[u.owner], running_charge(u));
    // Cleared only after the refund, since running_charge works from the unit's own state.
    u.work_charge = {};
    u.order = Order::Idle{};
    u.work_timer = 0;
    u.work_time_total = 0;
    if (training) start_next_production(*index);
    record(RecAct::Cancel{building});
    return {};
}

// Removes the newest waiting entry, not the running one. An empty queue is not an error: it
// returns false and records nothing.
std::expected<bool, SimError> World::dequeue_production(std::uint32_t building) {
    const auto index = index_of(building);
    if (!index) return std::unexpected(SimError::BadUnit);
    SimUnit& u = units[*index];
    if (u.production_queue.empty()) return false;
    if (u.owner >= players.size()) return std::unexpected(SimError::BadOwner);
    const Cost paid = take_back_charge(u);
    // Must be read before pop_back destroys the entry.
    const bool training = u.production_queue.back().is<Order::Train>();
    u.production_queue.pop_back();
    if (training) refund(players[u.owner], paid);
    record(RecAct::Dequeue{building});
    return true;
}

// Serves larva, unit and building morphs alike, since all three set morph_target. Only three
// quarters of the price comes back, so 100 paid returns 75.
std::expected<void, SimError> World::cancel_morph(std::uint32_t unit_id) {
    const auto index = index_of(unit_id);
    if (!index || !units[*index].alive) return fail(SimError::BadUnit);
    SimUnit& u = units[*index];
    if (!u.morph_target) return fail(SimError::Unsupported);
    const std::uint16_t former = former_type(*u.morph_target);
    // An owner outside the player list only loses the refund; the unit is still turned back.
    if (u.owner < players.size()) {
        refund(players[u.owner], three_quarters(running_charge(u)));
    }
    u.work_charge = {};
    u.unit_type = former;
    unit_type_changed();
    u.completed = true;
    u.morph_reverted = true;
    u.morph_target.reset();
    u.work_timer = 0;
    u.work_time_total = 0;
    const UnitType stats = unit_stats(former);
    // Hit points return to the former type's maximum, whatever damage was taken during the morph.
    u.hp = stats.hit_points;
    // Shields are stored in 256ths of a point, so a table value of 100 becomes 25600.
    u.shields = stats.shields_enabled ? std::int32_t{stats.shields} * 256 : 0;
    u.order = Order::Idle{};
    u.retail_order = 0;
    record(RecAct::CancelMorph{unit_id});
    return {};
}

}  // namespace vornakel::sim

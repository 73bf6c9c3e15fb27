// Research and upgrades: timed work in a building, charged at once.
#include <algorithm>

#include "core/result.hpp"
#include "sim/production.hpp"
#include "sim/world.hpp"
#include "tech.hpp"

namespace vornakel::sim {

namespace {

// Starts timed research and upgrade work in a building. Each command looks up the building and its
// owner, runs its checks, and only then charges the player, sets the building's timer and order,
// and records the act, so a refused command changes nothing. The order of the checks decides which
// error a caller sees when several apply. A player with the matching cheat flag takes a short path
// that sets the result at once, without price or timer.
std::unexpected<SimError> fail(SimError e) { return std::unexpected(e); }

std::expected<void, SimError> can_pay(const Player& p, Cost c) {
    if (p.minerals < c.minerals) return fail(SimError::NotEnoughMinerals);
    if (p.gas < c.gas) return fail(SimError::NotEnoughGas);
    return {};
}

}  // namespace

// The checks shared by research and upgrades, from completion to power.
std::expected<void, SimError> World::building_can_work(std::size_t index) const {
    // The index is used unchecked; research and upgrade get it from index_of first.
    const SimUnit& b = units[index];
    if (!b.alive || !b.completed || b.lifted) return fail(SimError::MissingRequirements);
    // A finished add-on still cannot work while no building holds it.
    if (tech::is_addon(b.unit_type) && !b.addon_attached) return fail(SimError::MissingRequirements);
    if (lacks_power(index)) return fail(SimError::Unpowered);
    return {};
}

std::expected<void, SimError> World::research(std::uint32_t building, std::uint8_t tech_id) {
    const auto index = index_of(building);
    if (!index) return fail(SimError::BadUnit);
    const SimUnit& b = units[*index];
    if (b.owner >= players.size()) return fail(SimError::BadOwner);
    Player& owner = players[b.owner];
    // On this path the building only has to exist and have a valid owner: its state, type and
    // current order are not looked at.
    if (owner.cheat_all_techs) {
        // The flags cover the valid ids only.
        if (tech_id >= TECH_COUNT) return fail(SimError::BadUnit);
        owner.researched[tech_id] = 1;
        record(RecAct::Research{building, tech_id});
        return {};
    }
    VK_TRY(building_can_work(*index));
    if (!producer_matches(tech::research_buildings(tech_id), *index)) {
        return fail(SimError::MissingRequirements);
    }
    // A listed tech is below 33, so the flag lookup stays in range.
    if (!tech_available(b.owner, tech_id) || owner.researched[tech_id] != 0) {
        return fail(SimError::MissingTech);
    }
    const auto stats = tech_stats(tech_id);
    if (!stats) return fail(SimError::BadUnit);
    const Cost cost{stats->mineral_cost, stats->gas_cost};
    VK_TRY(can_pay(owner, cost));
    // Tested after the price, while upgrade tests it before: a busy building of a poor player
    // reports the shortage here and ProducerBusy there.
    if (!b.order.is<Order::Idle>()) return fail(SimError::ProducerBusy);

    charge(owner, cost);
    SimUnit& u = units[*index];
    u.work_timer = stats->research_time;
    u.work_time_total = stats->research_time;
    u.order = Order::Research{tech_id};
    u.work_charge = cost;
    record(RecAct::Research{building, tech_id});
    return {};
}

std::expected<void, SimError> World::upgrade(std::uint32_t building, std::uint8_t upgrade_id) {
    const auto index = index_of(building);
    if (!index) return fail(SimError::BadUnit);
    const SimUnit& b = units[*index];
    if (b.owner >= players.size()) return fail(SimError::BadOwner);
    Player& owner = players[b.owner];
    if (owner.cheat_instant_upgrade) {
        // The id indexes both the player's levels and the upgrade table, so the smaller size is
        // the bound.
        if (upgrade_id >= std::min(game_data->upgrades.size(), UPGRADE_COUNT)) {
            return fail(SimError::BadUnit);
        }
        std::uint8_t& level = owner.upgrade_levels[upgrade_id];
        // At the maximum the level stays, yet the command still succeeds and is recorded.
        if (level < game_data->upgrades[upgrade_id].max_level) ++level;
        record(RecAct::Upgrade{building, upgrade_id});
        return {};
    }
    VK_TRY(building_can_work(*index));
    // A listed upgrade is below 55, so the level lookup stays in range.
    if (!producer_matches(tech::upgrade_buildings(upgrade_id), *index)) {
        return fail(SimError::MissingRequirements);
    }
    const auto stats = upgrade_stats(upgrade_id);
    if (!stats) return fail(SimError::BadUnit);
    // The level already reached, which scales price and time. With a base of 100 and 75 per level,
    // level 0 pays 100 and level 2 pays 100 + 75 * 2 = 250.
    const std::uint8_t level = owner.upgrade_levels[upgrade_id];
    if (level >= upgrade_max_level(b.owner, upgrade_id)) return fail(SimError::MissingTech);
    if (const auto extra = tech::upgrade_extra_building(upgrade_id, level)) {
        // Exactly this type: a building that grew past it does not count here.
        const bool owned = std::any_of(units.begin(), units.end(), [&](const SimUnit& u) {
            return u.alive && u.completed && u.owner == b.owner && u.unit_type == *extra;
        });
        if (!owned) return fail(SimError::MissingRequirements);
    }
    if (!b.order.is<Order::Idle>()) return fail(SimError::ProducerBusy);
    const Cost cost{stats->mineral_cost_base + stats->mineral_cost_per_level * level,
                    stats->gas_cost_base + stats->gas_cost_per_level * level};
    VK_TRY(can_pay(owner, cost));
    const std::int32_t time = stats->research_time_base + stats->research_time_per_level * level;

    charge(owner, cost);
    SimUnit& u = units[*index];
    u.work_timer = time;
    u.work_time_total = time;
    // The order carries the level to be reached, one above the current one; the player's own level
    // is not raised here.
    u.order = Order::Upgrade{upgrade_id, static_cast<std::uint8_t>(level + 1)};
    u.work_charge = cost;
    record(RecAct::Upgrade{building, upgrade_id});
    return {};
}

}  // namespace vornakel::sim

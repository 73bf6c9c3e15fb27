// The defence side of a script thread: answering an enemy attack with the assigned defenders,
// filling a bunker and finding a transport.
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "aiscript/campaign_ai.hpp"
#include "aiscript/memo.hpp"
#include "aiscript/queries.hpp"
#include "sim/world.hpp"

namespace vornakel::aiscript {

namespace {

using sim::Order;
using sim::SimUnit;
using sim::World;

constexpr std::uint16_t BUNKER = 125;
constexpr std::size_t BUNKER_SEATS = 4;
constexpr std::int64_t BUNKER_REACH = 65535;  // 1/256 px per axis
constexpr std::uint16_t INFANTRY[] = {0, 1, 32, 34};
constexpr std::size_t FIRST_ASSIGN = 4;

// An owner outside the player list is not passive, so its units can still count as attackers.
bool passive(std::span<const sim::Player> players, std::uint8_t p) {
    return p < players.size() && (players[p].rescuable || players[p].neutral);
}

}  // namespace

void CampaignAi::answer_attack(World& world) {
    const bool any_assign = std::any_of(defence.begin() + FIRST_ASSIGN, defence.end(),
                                        [](const auto& e) { return e.has_value(); });
    // Adding the player index spreads the passes over the ticks: player 0 acts at ticks 0, 24 and
    // 48, player 3 at 21 and 45.
    if (!any_assign || (world.tick + player) % REQUEST_PASS_TICKS != 0) return;
    const auto& players = world.players;
    if (passive(players, player)) return;
    for (std::size_t i = 0; i < world.units.size(); ++i) {
        const SimUnit& u = world.units[i];
        if (!u.alive || !u.target || u.owner == player || passive(players, u.owner)) continue;
        if (u.owner < players.size() && player < players.size() && players[u.owner].team == players[player].team)
            continue;
        const auto a = world.index_of(*u.target);
        if (!a || !own(world.units[*a], player)) continue;
        // The attacker's kind weighs 2 and the victim's 1. Ground on ground is 0, ground on air 1,
        // air on ground 2 and air on air 3, so a flyer hitting a ground unit reads slot 4 + 2 = 6.
        const std::size_t category = 2 * std::size_t{world.is_air_unit(i)} + std::size_t{world.is_air_unit(*a)};
        if (const auto& entry = defence[FIRST_ASSIGN + category]) {
            std::vector<std::uint32_t> idle;
            for (const SimUnit& d : world.units)
                if (own(d, player) && d.unit_type == entry->unit_type && d.order.is<Order::Idle>()) idle.push_back(d.id);
            // Copied out before the first order, so the loop does not depend on `u` while `issue`
            // changes the World.
            const std::uint32_t attacker = u.id;
            for (const std::uint32_t id : idle) (void)noted(world.issue(id, Order::AttackUnit{attacker}));
        }
        // Ends the pass even when no defender is assigned to this category; later attackers in
        // unit order are not looked at.
        return;  // one attacker per pass
    }
}

void CampaignAi::enter_bunker(World& world) {
    const sim::Point center = location_center(world.units);
    const SimUnit* bunker = nullptr;
    std::int64_t best = 0;
    for (const SimUnit& u : world.units) {
        if (!own(u, player) || u.unit_type != BUNKER || !u.completed) continue;
        const std::int64_t d = distance_sq(pixel_of(u), center);
        // The strict comparison keeps the earlier bunker in unit order when two are equally near.
        if (!bunker || d < best) {
            bunker = &u;
            best = d;
        }
    }
    // Just the nearest bunker is considered: when it is full, no other one is tried.
    if (!bunker || bunker->passengers.size() >= BUNKER_SEATS) return;
    const std::size_t seats = BUNKER_SEATS - bunker->passengers.size();
    const std::uint32_t bunker_id = bunker->id;
    std::vector<std::pair<std::int64_t, std::uint32_t>> candidates;
    for (const SimUnit& u : world.units) {
        if (!own(u, player) || std::ranges::find(INFANTRY, u.unit_type) == std::end(INFANTRY)) continue;
        const std::int64_t dx = std::int64_t{u.x} - bunker->x, dy = std::int64_t{u.y} - bunker->y;
        // A square around the bunker, not a circle: 65535 is just under 256 pixels on each axis.
        if (std::llabs(dx) > BUNKER_REACH || std::llabs(dy) > BUNKER_REACH) continue;
        // Whole pixels are enough for ranking: an offset of 65535 becomes 255.
        const std::int64_t px = dx / 256, py = dy / 256;
        candidates.emplace_back(px * px + py * py, u.id);
    }
    // Pairs sort by distance and then by id, so equally near units board in a fixed order.
    std::ranges::sort(candidates);
    for (std::size_t k = 0; k < candidates.size() && k < seats; ++k)
        (void)noted(world.issue(candidates[k].second, Order::EnterTransport{bunker_id}));
}

// Takes the first match in unit order; distance plays no part. Room is judged by the number of
// passengers against `space_provided`.
std::optional<std::uint32_t> CampaignAi::nearest_transport(std::uint8_t player, const World& world) {
    for (const SimUnit& u : world.units) {
        if (!own(u, player)) continue;
        const UnitType* r = world.unit_type_record(u.unit_type);
        if (r && r->space_provided > 0 && u.passengers.size() < r->space_provided) return u.id;
    }
    return std::nullopt;
}

}  // namespace vornakel::aiscript

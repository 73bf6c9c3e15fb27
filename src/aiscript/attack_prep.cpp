// The attack side of a script thread: the party it assembles, the launch of an attack with its
// cooldown, and the target and unit queries the opcodes share.
#include <algorithm>
#include <map>
#include <tuple>

#include "aiscript/campaign_ai.hpp"
#include "aiscript/memo.hpp"
#include "aiscript/queries.hpp"
#include "sim/world.hpp"

namespace vornakel::aiscript {

namespace {

using sim::Order;
using sim::Point;
using sim::SimUnit;
using sim::World;

constexpr std::uint16_t LARVA = 35, EGG = 36, OVERLORD = 42;
constexpr std::uint64_t COOLDOWN_SHORT = 120, COOLDOWN_QUICK = 24, COOLDOWN_PERSISTENT = 4320,
                        COOLDOWN_DEFAULT = 2880;
constexpr std::uint8_t REGION_ATTACKED = 2;

// The three types are ruled out by number because the flag test looks at buildings and workers
// alone. A type without a record does not count as military.
bool is_military(const World& w, const SimUnit& u) {
    if (!u.completed || u.unit_type == LARVA || u.unit_type == EGG || u.unit_type == OVERLORD) return false;
    const UnitType* r = w.unit_type_record(u.unit_type);
    return r && (r->flags & (unit_flags::BUILDING | unit_flags::WORKER)) == 0;
}

// Repeats in the list are the wanted amount: {5, 5, 7} gives two of type 5 and one of type 7.
std::map<std::uint16_t, std::size_t> wanted_of(const std::vector<std::uint16_t>& types) {
    std::map<std::uint16_t, std::size_t> wanted;
    for (const std::uint16_t t : types) ++wanted[t];
    return wanted;
}

// (distance, type, id) ascending, then the ids taken while their type is still wanted.
using Ranked = std::tuple<std::int64_t, std::uint16_t, std::uint32_t>;
// Equal distances fall back to type and then id, so the result does not depend on the order of the
// input. With two of type 5 wanted and three at distances 10, 40 and 90, the first two are taken.
// Without `limit`, `wanted` is ignored and all ids come back, nearest first.
std::vector<std::uint32_t> take_wanted(std::vector<Ranked> ranked, std::map<std::uint16_t, std::size_t> wanted,
                                       bool limit) {
    std::ranges::sort(ranked);
    std::vector<std::uint32_t> ids;
    for (const auto& [d, type, id] : ranked) {
        if (limit) {
            const auto it = wanted.find(type);
            if (it == wanted.end() || it->second == 0) continue;
            --it->second;
        }
        ids.push_back(id);
    }
    return ids;
}

// H + (aim - H) * 3 / 4 per axis, truncating toward zero.
Point rally_between(Point hall, Point aim) {
    // The 64-bit difference keeps the multiplication by 3 from overflowing. From 100 to 201 the
    // step is 303 / 4 = 75, giving 175.
    const auto axis = [](std::int32_t h, std::int32_t a) {
        return static_cast<std::int32_t>(h + (std::int64_t{a} - h) * 3 / 4);
    };
    return {axis(hall.x, aim.x), axis(hall.y, aim.y)};
}

bool valid(std::span<const sim::Player> players, std::uint8_t p) { return p < players.size(); }

}  // namespace

std::optional<std::uint32_t> CampaignAi::region_at_tile(const World& world, std::int32_t x, std::int32_t y) {
    // Negative pixels must go before the division, since -5 / 32 is 0 and would land in the first
    // column. `x` and `y` are pixels: on a map 64 tiles wide, (100, 70) is tile (3, 2) and cell 2
    // * 64 + 3 = 131.
    if (x < 0 || y < 0) return std::nullopt;
    const path::RegionMap& m = world.region_map;
    const std::int32_t tx = x / 32, ty = y / 32;
    if (tx >= m.width || ty >= m.height) return std::nullopt;
    const std::size_t cell = static_cast<std::size_t>(ty) * static_cast<std::size_t>(m.width) + static_cast<std::size_t>(tx);
    if (cell >= m.labels.size() || m.labels[cell] == path::NO_REGION) return std::nullopt;
    return m.labels[cell];
}

// An unknown player or region is ignored, so callers need not test either.
void CampaignAi::set_region_state(World& world, std::uint8_t player, std::uint32_t region, std::uint8_t value) {
    if (player >= world.player_regions.size()) return;
    auto& states = world.player_regions[player];
    if (region < states.size()) states[region] = value;
}

Point CampaignAi::location_center(std::span<const SimUnit> units) const {
    if (start_point) return *start_point;
    return home(units, player).value_or(Point{});
}

// The distance is measured in pixels from the player's home, but the result holds the unit's own
// fixed-point `x` and `y`, so callers convert it with `fixed_to_px`. A rescuable or neutral player
// gets no enemy, and buildings are passed over.
std::optional<Point> CampaignAi::nearest_enemy_unit(std::uint8_t player, const World& world) {
    const auto& players = world.players;
    if (valid(players, player) && (players[player].rescuable || players[player].neutral)) return std::nullopt;
    const Point origin = home(world.units, player).value_or(Point{});
    const SimUnit* best = nullptr;
    std::int64_t best_d = 0;
    for (const SimUnit& u : world.units) {
        if (!u.alive || u.owner == player || is_building(world, u.unit_type)) continue;
        // An owner outside the player list has no team or flags to test and stays a candidate.
        if (valid(players, u.owner)) {
            const sim::Player& o = players[u.owner];
            if (o.rescuable || o.neutral) continue;
            if (valid(players, player) && o.team == players[player].team) continue;
        }
        const std::int64_t d = distance_sq(pixel_of(u), origin);
        // The strict comparison keeps the earlier unit when two are equally far.
        if (!best || d < best_d) {
            best = &u;
            best_d = d;
        }
    }
    if (!best) return std::nullopt;
    return Point{best->x, best->y};
}

// The first valid entry of `enemy_players` wins; failing that, the lowest index on another team.
// With teams 1, 1, 2, player 0 gets player 2.
std::optional<std::uint8_t> CampaignAi::enemy_player(std::span<const sim::Player> players) const {
    for (const std::uint8_t e : enemy_players)
        if (valid(players, e)) return e;
    if (!valid(players, player)) return std::nullopt;
    for (std::size_t p = 0; p < players.size(); ++p)
        if (p != player && players[p].team != players[player].team) return static_cast<std::uint8_t>(p);
    return std::nullopt;
}

// An empty party list means no limit, so the whole army is returned. Otherwise the list caps the
// count per type, nearest to home first.
std::vector<std::uint32_t> CampaignAi::military_ids(const World& world) const {
    const Point origin = home(world.units, player).value_or(Point{});
    std::vector<Ranked> ranked;
    for (const SimUnit& u : world.units)
        if (own(u, player) && is_military(world, u)) ranked.emplace_back(distance_sq(pixel_of(u), origin), u.unit_type, u.id);
    return take_wanted(std::move(ranked), wanted_of(party_types), !party_types.empty());
}

// Units are picked by the party list alone, without the `is_military` test, and ranked by distance
// to the rally point instead of home. If too few exist, the smaller party is returned.
std::vector<std::uint32_t> CampaignAi::party(std::span<const SimUnit> units, Point rally) const {
    const auto wanted = wanted_of(party_types);
    std::vector<Ranked> ranked;
    for (const SimUnit& u : units)
        if (own(u, player) && u.completed && wanted.contains(u.unit_type))
            ranked.emplace_back(distance_sq(pixel_of(u), rally), u.unit_type, u.id);
    return take_wanted(std::move(ranked), wanted, true);
}

void CampaignAi::launch_attack(World& world, std::optional<Point> target, bool quick) {
    const auto enemy = [&]() -> std::optional<Point> {
        const auto e = nearest_enemy_unit(player, world);
        if (!e) return std::nullopt;
        return Point{sim::fixed_to_px(e->x), sim::fixed_to_px(e->y)};
    };
    const auto hall = home(world.units, player);
    const std::optional<Point> aim = target ? target : enemy();
    std::vector<std::uint32_t> units;
    // An armed party is chosen around the point where `gather_party` collects it, so units already
    // waiting there rank first. If any condition fails, the choice falls to `military_ids`.
    if (hall && aim && party_armed && !party_types.empty()) {
        units = party(world.units, rally_between(*hall, *aim));
    } else {
        units = military_ids(world);
    }
    // Leaving before the region mark and the cooldown means that an attack without units costs
    // nothing and can be tried again at once.
    if (units.empty()) return;
    const Point point = aim.value_or(Point{});
    if (const auto r = region_at_tile(world, point.x, point.y)) set_region_state(world, player, *r, REGION_ATTACKED);
    // The order of the tests matters: `short_cooldown` beats `quick`, which beats `persistent`. At
    // tick 1000 a quick attack sets 1024, but 1120 when `short_cooldown` is set.
    attack_cooldown_until = world.tick + (short_cooldown ? COOLDOWN_SHORT
                                          : quick        ? COOLDOWN_QUICK
                                          : persistent   ? COOLDOWN_PERSISTENT
                                                         : COOLDOWN_DEFAULT);
    // The short cooldown counts for one launched attack.
    short_cooldown = false;
    for (const std::uint32_t id : units) (void)noted(world.issue(id, Order::AttackMove{point}));
}

void CampaignAi::gather_party(World& world, std::optional<Point> target) {
    // Adding the player index shifts the pass from player to player, so that they need not all do
    // this work on the same tick. Nothing gathers until the cooldown of the last attack is over.
    if (!party_armed || party_types.empty() || world.tick < attack_cooldown_until ||
        (world.tick + player) % REQUEST_PASS_TICKS != 0 || player >= world.players.size()) {
        return;
    }
    // Each type that is short gets one training attempt per pass. This comes before the hall and
    // target tests, so training goes on even when there is nowhere to rally.
    for (const auto& [type, n] : wanted_of(party_types))
        if (have(world, player, type) < static_cast<std::int32_t>(n)) (void)try_train(world, type);
    const auto hall = home(world.units, player);
    if (!hall) return;
    std::optional<Point> aim = target;
    if (!aim) {
        const auto e = nearest_enemy_unit(player, world);
        if (!e) return;
        aim = Point{sim::fixed_to_px(e->x), sim::fixed_to_px(e->y)};
    }
    const Point rally = rally_between(*hall, *aim);
    for (const std::uint32_t id : party(world.units, rally)) {
        const SimUnit* u = world.unit(id);
        // Units with another order are left alone, so a pass does not restart those already on
        // their way.
        if (u && u->order.is<Order::Idle>()) (void)noted(world.issue(id, Order::AttackMove{rally}));
    }
}

}  // namespace vornakel::aiscript

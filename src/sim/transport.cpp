// Boarding, carrying and unloading. A carried unit is not alive, so searches, targeting and
// damage pass over it; it comes back to life at a free spot next to its transport.
#include "sim/transport.hpp"

#include <algorithm>
#include <array>
#include <limits>

#include "core/isqrt.hpp"
#include "core/saturating.hpp"
#include "core/unit_box.hpp"

namespace vornakel::sim {

namespace {

// Moves units into and out of other units. order_enter_transport runs for the boarder and
// order_pickup_transport for the vehicle that comes to meet it, until their boxes are at most 1 px
// apart and the boarder joins the passenger list. From then on passengers, carried_by, in_bunker
// and alive have to agree, so boarding sets them together and both unload paths undo them
// together. order_unload looks for room with free_unload_spot and falls back on exit_position,
// while unload_unit goes straight to exit_position. Positions are kept in 1/256 px, but gaps and
// box tests work in whole pixels.
constexpr std::uint8_t PICKUP_RETAIL_ORDER = 94;
constexpr std::int32_t PICKUP_ARRIVAL = 256;
constexpr std::int32_t BUILDING_ARRIVAL = 6144;
constexpr std::int32_t SLIDE_REACH_PX = 9;    // a building's boarders slide in below this gap
constexpr std::int32_t SLIDE_STEP_PX = 4;
constexpr std::size_t BUNKER_SEATS = 4;
constexpr std::int32_t RING_COUNT = 33;       // rings 0 to 32
// With 4 px steps the last ring lies 32 * 4 = 128 px from the transport's centre.
constexpr std::int32_t RING_STEP_PX = 4;
constexpr std::uint8_t UNLOAD_PAUSE = 15;     // one passenger every 16 ticks

bool is_building(const UnitType* t) { return t && (t->flags & unit_flags::BUILDING) != 0; }

void stop(SimUnit& u) {
    u.waypoints.clear();
    u.path_goal.reset();
}

}  // namespace

bool is_bunker_infantry(std::uint16_t unit_type) {
    constexpr std::array<std::uint16_t, 12> TYPES = {0, 1, 7, 10, 15, 16, 20, 32, 34, 99, 100, 104};
    return std::ranges::find(TYPES, unit_type) != TYPES.end();
}

// Adds up space_required over the passenger list. An unknown transport gives 0, and passengers
// whose id or type no longer resolves add nothing.
std::uint32_t World::a33_cargo_used_space(std::uint32_t transport) const {
    const auto ti = index_of(transport);
    if (!ti) return 0;
    std::uint32_t used = 0;
    for (const std::uint32_t id : units[*ti].passengers) {
        const auto pi = index_of(id);
        if (!pi) continue;
        if (const UnitType* t = unit_type_record(units[*pi].unit_type)) used += t->space_required;
    }
    return used;
}

// Half the type's right and down extents plus 8 px, measured from the centre: an extent of 32
// gives 32 * 128 + 2048 = 6144, which is 24 px. Extents that are negative as 16-bit values count
// as 0. Terrain and other units play no part in the result.
std::pair<std::int32_t, std::int32_t> World::exit_position(std::size_t index) const {
    const SimUnit& u = unit_at(index);
    const UnitType* t = unit_type_record(u.unit_type);
    const std::int64_t right = t ? std::max<std::int64_t>(0, static_cast<std::int16_t>(t->extent_right)) : 0;
    const std::int64_t down = t ? std::max<std::int64_t>(0, static_cast<std::int16_t>(t->extent_down)) : 0;
    return {saturate_i32(std::int64_t{u.x} + right * 128 + 2048),
            saturate_i32(std::int64_t{u.y} + down * 128 + 2048)};
}

// Called again while the order lasts: each call either ends the order, moves the unit closer or
// completes the boarding.
void World::order_enter_transport(std::size_t index, std::uint32_t transport) {
    if (index >= units.size()) return;
    const auto found = index_of(transport);
    const UnitType* own_type = unit_type_record(units[index].unit_type);
    if (!found || *found >= units.size() || *found == index || is_building(own_type)) {
        order_done(index);
        return;
    }
    const std::size_t ti = *found;
    {
        const SimUnit& t = units[ti];
        if (!t.alive || !t.completed || t.owner != units[index].owner) {
            order_done(index);
            return;
        }
    }
    const UnitType* transport_type = unit_type_record(units[ti].unit_type);
    const bool building = is_building(transport_type);
    // An idle vehicle is sent to meet the boarder; one with another order keeps it, and the
    // boarder does the walking.
    if (!building && units[ti].order.is<Order::Idle>()) {
        units[ti].order = Order::PickupTransport{units[index].id};
        units[ti].retail_order = PICKUP_RETAIL_ORDER;
    }

    const std::int32_t gap = box_gap_px(index, ti);
    if (gap >= 2) {
        if (building && gap < SLIDE_REACH_PX) {
            // Close to a building: slide straight in, no path planning.
            SimUnit& u = units[index];
            const PxBox b = unit_box(transport_type, fixed_to_px(units[ti].x), fixed_to_px(units[ti].y));
            // Clamping the unit's centre to the building's box gives the nearest point of that
            // box, which is where the slide heads.
            const std::int64_t px = std::clamp<std::int64_t>(fixed_to_px(u.x), b.left, b.right);
            const std::int64_t py = std::clamp<std::int64_t>(fixed_to_px(u.y), b.top, b.bottom);
            const std::int64_t dx = px * 256 - u.x;
            const std::int64_t dy = py * 256 - u.y;
            // Stops 1 px short so the boxes do not overlap: a gap of 3 moves 2 px, a gap of 8
            // moves the full 4 px. The next call then sees a gap below 2 and can board.
            const std::int64_t step = std::min(gap - 1, SLIDE_STEP_PX) * 256;
            // The lower bound of 1 keeps the divisions below from dividing by zero.
            const std::int64_t length = std::max<std::int64_t>(1, distance(dx, dy));
            u.x = saturate_i32(std::int64_t{u.x} + dx * step / length);
            u.y = saturate_i32(std::int64_t{u.y} + dy * step / length);
            stop(u);
        } else {
            (void)move_towards(index, fixed_to_px(units[ti].x), fixed_to_px(units[ti].y),
                               building ? BUILDING_ARRIVAL : PICKUP_ARRIVAL);
        }
        return;
    }

    // A canal holds no passengers: the unit is placed at the partner's exit at once and stays
    // alive. Without a partner the order ends and the unit stays where it is.
    if (units[ti].unit_type == CANAL_TYPE) {
        std::optional<std::size_t> partner;
        if (const auto link = units[ti].link) {
            if (const auto li = index_of(*link); li && units[*li].alive && units[*li].completed) partner = li;
        }
        // With no usable link, the first other finished canal of the same owner in unit order
        // serves as the exit.
        if (!partner) {
            for (std::size_t k = 0; k < units.size(); ++k) {
                const SimUnit& c = units[k];
                if (k != ti && c.alive && c.completed && c.unit_type == CANAL_TYPE &&
                    c.owner == units[index].owner) {
                    partner = k;
                    break;
                }
            }
        }
        if (partner) {
            const auto [ex, ey] = exit_position(*partner);
            units[index].x = ex;
            units[index].y = ey;
            stop(units[index]);
        }
        order_done(index);
        return;
    }

    const bool bunker = units[ti].unit_type == BUNKER_TYPE;
    if (bunker) {
        // Bunkers count heads, not space: four passengers fill one whatever their space_required.
        if (!is_bunker_infantry(units[index].unit_type) || units[ti].passengers.size() >= BUNKER_SEATS) {
            order_done(index);
            return;
        }
    } else {
        // Signed 64-bit arithmetic lets the room go below zero instead of wrapping. With 8
        // provided and 6 used the room is 2, so a unit that needs 4 is turned away.
        const std::int64_t room = std::int64_t{transport_type ? transport_type->space_provided : 0} -
                                  std::int64_t{a33_cargo_used_space(units[ti].id)};
        if (room < std::int64_t{own_type ? own_type->space_required : 0}) {
            order_done(index);
            return;
        }
    }

    // Appending keeps loading order, and order_unload takes from the front, so the first unit in
    // is the first out.
    units[ti].passengers.push_back(units[index].id);
    drop_strikes_of(units[index].id);  // from inside, a strike can no longer be called
    SimUnit& u = units[index];
    u.carried_by = units[ti].id;
    u.in_bunker = bunker;
    u.alive = false;
    // Bunker passengers take the bunker's position; others keep their old coordinates until an
    // unload writes new ones.
    if (bunker) {
        u.x = units[ti].x;
        u.y = units[ti].y;
    }
    stop(u);
    u.target.reset();
    u.order = Order::Idle{};
    u.retail_order = 0;
}

// The vehicle's half of boarding. It follows the unit and then waits beside it; boarding sets the
// unit's order to Idle, so the next call finds no match and ends this order.
void World::order_pickup_transport(std::size_t index, std::uint32_t unit) {
    if (index >= units.size()) return;
    if (const auto pi = index_of(unit); pi && *pi < units.size()) {
        const SimUnit& p = units[*pi];
        // Comparing whole orders also ends the pickup when the unit has turned to a different
        // transport.
        const Order boarding = Order::EnterTransport{units[index].id};
        if (p.alive && !p.carried_by && p.order == boarding) {
            if (box_gap_px(index, *pi) > 1) {
                (void)move_towards(index, fixed_to_px(p.x), fixed_to_px(p.y), PICKUP_ARRIVAL);
            } else {
                stop(units[index]);
            }
            return;
        }
    }
    stop(units[index]);
    order_done(index);
}

// Searches square rings outward from the transport's centre and returns a position in 1/256 px, or
// nothing if all rings are blocked.
std::optional<std::pair<std::int32_t, std::int32_t>> World::free_unload_spot(
    std::size_t transport, std::size_t passenger) const {
    const UnitType* pt = unit_type_record(units[passenger].unit_type);
    const std::int64_t tx = fixed_to_px(units[transport].x);
    const std::int64_t ty = fixed_to_px(units[transport].y);
    const PxBox own = unit_box(pt, 0, 0);
    const std::int64_t reach = std::int64_t{RING_STEP_PX} * (RING_COUNT - 1);
    const PxBox area{tx - reach + own.left, ty - reach + own.top, tx + reach + own.right,
                   ty + reach + own.bottom};

    // Only the units whose boxes reach into the searched area can block a candidate.
    std::vector<PxBox> blockers;
    for (std::size_t k = 0; k < units.size(); ++k) {
        const SimUnit& o = units[k];
        // A transport that is a flyer does not block its own passengers, so ring 0, right beneath
        // it, can be chosen. A bunker on the ground does block.
        if (k == passenger || !o.alive || o.carried_by || o.lifted) continue;
        const UnitType* ot = unit_type_record(o.unit_type);
        if (ot && (ot->flags & unit_flags::FLYER) != 0) continue;
        const PxBox b = unit_box(ot, fixed_to_px(o.x), fixed_to_px(o.y));
        if (boxes_touch(b, area)) blockers.push_back(b);
    }

    const std::int64_t map_w = std::int64_t{terrain.cell_width} * 8;
    const std::int64_t map_h = std::int64_t{terrain.cell_height} * 8;
    const auto cell = [&](std::int64_t x, std::int64_t y) -> std::optional<std::uint8_t> {
        // Negative coordinates must be refused before the division, because -1 / 8 is 0 and would
        // read a cell inside the map.
        if (x < 0 || y < 0 || x >= map_w || y >= map_h) return std::nullopt;
        const std::size_t at = static_cast<std::size_t>((y / 8) * terrain.cell_width + x / 8);
        if (at >= terrain.walkable.size()) return std::nullopt;
        return terrain.walkable[at];
    };
    // The corners accept any nonzero cell, but the centre has to be exactly 1.
    const auto usable = [&](std::int64_t cx, std::int64_t cy) {
        const PxBox b{cx + own.left, cy + own.top, cx + own.right, cy + own.bottom};
        for (const auto& [x, y] : {std::pair{b.left, b.top}, std::pair{b.right, b.top},
                                   std::pair{b.left, b.bottom}, std::pair{b.right, b.bottom}}) {
            const auto v = cell(x, y);
            if (!v || *v == 0) return false;
        }
        const auto centre = cell(cx, cy);
        if (!centre || *centre != 1) return false;
        return std::ranges::none_of(blockers, [&](const PxBox& o) { return boxes_touch(b, o); });
    };

    // The first ring with a usable spot wins, and within it the spot nearest the centre. A corner
    // of ring 3 at (12, 12) is therefore taken before the edge of ring 4 at (16, 0), although that
    // is closer.
    for (std::int64_t k = 0; k < RING_COUNT; ++k) {
        std::optional<std::pair<std::int64_t, std::int64_t>> best;
        std::int64_t best_d = 0;
        for (std::int64_t j = -k; j <= k; ++j) {
            const std::int64_t a = RING_STEP_PX * j;
            const std::int64_t r = RING_STEP_PX * k;
            for (const auto& [ox, oy] : {std::pair{a, -r}, std::pair{a, r}, std::pair{-r, a}, std::pair{r, a}}) {
                const std::int64_t d = ox * ox + oy * oy;
                // Comparing distances first saves the costlier terrain and blocker tests; on a tie
                // the earlier candidate stays.
                if (best && d >= best_d) continue;
                if (!usable(tx + ox, ty + oy)) continue;
                best = std::pair{ox, oy};
                best_d = d;
            }
        }
        if (best) return std::pair{saturate_i32((tx + best->first) * 256), saturate_i32((ty + best->second) * 256)};
    }
    return std::nullopt;
}

// A building empties itself in one call. Other transports let out one passenger, then count
// special_timer down from 15 to 0 over the next 15 calls before the following one.
void World::order_unload(std::size_t index) {
    if (index >= units.size()) return;
    const bool building = is_building(unit_type_record(units[index].unit_type));
    if (!building && units[index].special_timer != 0) {
        units[index].special_timer -= 1;
        return;
    }
    if (units[index].passengers.empty()) {
        units[index].special_timer = 0;
        order_done(index);
        return;
    }
    const std::size_t releases = building ? units[index].passengers.size() : 1;
    for (std::size_t n = 0; n < releases && !units[index].passengers.empty(); ++n) {
        const std::uint32_t id = units[index].passengers.front();
        units[index].passengers.erase(units[index].passengers.begin());
        const auto pi = index_of(id);
        // An id that no longer resolves is dropped from the list but still uses up this release.
        if (!pi || *pi >= units.size()) continue;
        // The search runs before this passenger is alive again, while those released earlier
        // already are, so they count as blockers and a bunker's group spreads out.
        const auto spot = free_unload_spot(index, *pi);
        const auto [x, y] = spot ? *spot : exit_position(index);
        SimUnit& p = units[*pi];
        p.alive = true;
        p.carried_by.reset();
        p.in_bunker = false;
        p.x = x;
        p.y = y;
        moved(*pi);
        if (!building) {
            // Fresh out of a dropship a unit waits a full weapon cycle before it shoots.
            const UnitType* t = unit_type_record(p.unit_type);
            if (!t) continue;
            const std::uint8_t ground = weapon_slot(*t, false);
            const std::uint8_t air = weapon_slot(*t, true);
            const auto cooldown_of = [&](std::uint8_t w) -> std::optional<std::uint32_t> {
                // A slot beyond the weapon table means the unit has no such weapon.
                if (w >= game_data->weapons.size()) return std::nullopt;
                return modified_cooldown(*pi, game_data->weapons[w].cooldown);
            };
            const auto g = cooldown_of(ground);
            const auto a = cooldown_of(air);
            std::optional<std::uint32_t> wait = g;
            if (a && (!wait || *a > *wait)) wait = a;
            // Takes the longer of the two weapon cycles and never shortens a running cooldown:
            // ground 15, air 22 and 5 left gives 22.
            if (wait) units[*pi].cooldown = std::max(units[*pi].cooldown, saturate_i32(*wait));
        }
    }
    // The pause is set only while passengers remain, so the order ends in the same call as the
    // last release.
    if (!building && !units[index].passengers.empty()) {
        units[index].special_timer = UNLOAD_PAUSE;
        return;
    }
    units[index].special_timer = 0;
    order_done(index);
}

// Lets out one chosen passenger at once, without the pause, the spot search or the weapon wait of
// order_unload.
std::expected<void, SimError> World::unload_unit(std::uint32_t transport, std::uint32_t unit) {
    const auto ti = index_of(transport);
    if (id_map.empty() || !ti || *ti >= units.size()) return std::unexpected(SimError::BadUnit);
    auto& list = units[*ti].passengers;
    const auto listed = std::ranges::find(list, unit);
    // Only a passenger of this very transport, and of its owner, may be let out.
    if (listed == list.end()) return std::unexpected(SimError::InvalidTarget);
    const auto pi = index_of(unit);
    // An empty carried_by also differs from the transport's id and is refused.
    if (pi && (units[*pi].carried_by != transport || units[*pi].owner != units[*ti].owner)) {
        return std::unexpected(SimError::InvalidTarget);
    }
    // The list changes only after all checks have passed, so a refused call leaves the World as it
    // was. A listed id that no longer resolves is just removed, and the call still succeeds.
    list.erase(listed);
    if (pi) {
        const auto [x, y] = exit_position(*ti);
        SimUnit& p = units[*pi];
        p.alive = true;
        p.carried_by.reset();
        p.in_bunker = false;
        p.target.reset();
        p.special_timer = 0;
        p.x = x;
        p.y = y;
        moved(*pi);
    }
    record(RecAct::UnloadOne{transport, unit});
    return {};
}

}  // namespace vornakel::sim

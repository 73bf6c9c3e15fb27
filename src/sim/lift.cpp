/*
 * Takes buildings off the ground, runs the vertical movement of the transition, and puts them down
 * again. lift_building marks the building as lifted and parts it from its addon; land_building
 * requires that mark, asks landing_blocked about the site and only then changes anything. A
 * finished addon left behind stays in units as unattached, and a later landing of a matching
 * building beside it can claim it. Both commands leave the building idle with no path.
 */
#include "sim/lift.hpp"

#include <algorithm>

#include "tech.hpp"
#include "unit_anim.hpp"

namespace vornakel::sim {

namespace {

constexpr std::uint16_t LIFT_MOVE_TICKS = 42;
constexpr std::uint8_t LIFT_OFF_SLOT = unit_anim::SLOT_LIFT_OFF;
constexpr std::uint8_t LANDING_SLOT = unit_anim::SLOT_LANDING;
constexpr std::uint32_t SCRIPT_TICK_LIMIT = unit_anim::LIFT_SCRIPT_TICKS;

// Rounds towards negative infinity where plain division rounds towards zero: -1 gives -1, -32
// gives -1 and -33 gives -2.
std::int64_t floor_div32(std::int64_t v) { return v >= 0 ? v / 32 : -((-v + 31) / 32); }

// The goal goes together with the waypoints: move_towards plans again only when path_goal is unset
// or differs from the new goal.
void clear_path(SimUnit& u) {
    u.waypoints.clear();
    u.path_goal.reset();
}

}  // namespace

std::expected<void, SimError> World::lift_building(std::uint32_t id) {
    const auto index = index_of(id);
    if (!index) return std::unexpected(SimError::BadUnit);
    const SimUnit& b = units[*index];
    if (!b.alive || !b.completed) return std::unexpected(SimError::MissingRequirements);
    if (!is_liftable(b.unit_type)) return std::unexpected(SimError::InvalidTarget);
    if (b.lifted) return std::unexpected(SimError::ProducerBusy);
    if (b.addon) {
        const auto a = index_of(*b.addon);
        if (a && units[*a].completed) {
            // A finished addon stays on the ground; clearing this flag is what lets land_building
            // find it later.
            units[*a].addon_attached = false;
        } else if (a) {
            // Not finished: it cannot stay behind, so it is cancelled with its refund.
            (void)cancel_addon_unrecorded(id);
        }
    }
    // Looked up again by index after the addon work, which may have changed units.
    SimUnit& u = units[*index];
    u.addon.reset();
    u.lifted = true;
    u.order = Order::Idle{};
    clear_path(u);
    return {};
}

// Returns true when there is nothing left to run, which includes a bad index or a unit without a
// transition, and false while the phase goes on.
bool World::advance_lift_phase(std::size_t index) {
    if (index >= units.size()) return true;
    SimUnit& u = units[index];
    if (!u.lift_transition) return true;
    LiftTransition& t = *u.lift_transition;
    if (t.progress < LIFT_MOVE_TICKS) {
        const std::int64_t y = std::int64_t{u.y} + (t.landing ? FIXED_ONE : -FIXED_ONE);
        // Worked out in 64 bits and clamped, so a unit at the end of the coordinate range stays
        // there and does not overflow.
        u.y = static_cast<std::int32_t>(std::clamp<std::int64_t>(y, INT32_MIN, INT32_MAX));
    }
    // Stops at the top of its range, since wrapping to zero would start the movement again.
    if (t.progress < 0xFFFF) ++t.progress;
    const auto run = unit_anim::run_building_anim_sounds(
        *game_data, u.unit_type, t.landing ? LANDING_SLOT : LIFT_OFF_SLOT, SCRIPT_TICK_LIMIT);
    // The phase lasts until the first signal or script end when that comes after the move.
    const std::uint32_t length = run.lift_end && *run.lift_end > LIFT_MOVE_TICKS ? *run.lift_end : LIFT_MOVE_TICKS;
    if (t.progress >= length) {
        u.lift_transition.reset();
        return true;
    }
    return false;
}

// The point is the centre of the footprint in pixels. A width of 128 at x = 200 covers 136 up to,
// but not including, 264.
std::expected<void, SimError> World::landing_blocked(std::size_t index, std::int32_t x,
                                                     std::int32_t y) const {
    if (index >= units.size()) return std::unexpected(SimError::BadUnit);
    const SimUnit& b = units[index];
    const UnitType* t = unit_type_record(b.unit_type);
    if (!t) return std::unexpected(SimError::InvalidTarget);
    const std::int64_t w = std::max<std::int64_t>(t->placement_width, 1);
    const std::int64_t h = std::max<std::int64_t>(t->placement_height, 1);
    const std::int64_t left = std::int64_t{x} - w / 2, top = std::int64_t{y} - h / 2;
    const std::int64_t right = left + w, bottom = top + h;
    if (left < 0 || top < 0 || right > INT32_MAX || bottom > INT32_MAX) {
        return std::unexpected(SimError::InvalidTarget);
    }
    if (!terrain.footprint_buildable(static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
                                     static_cast<std::int32_t>(right),
                                     static_cast<std::int32_t>(bottom))) {
        return std::unexpected(SimError::InvalidTarget);
    }
    for (const SimUnit& o : units) {
        if (o.id == b.id || !o.alive || !o.completed || o.lifted) continue;
        const UnitType* ot = unit_type_record(o.unit_type);
        if (!ot) continue;
        // Only resources and buildings can block a landing here; other units on the site do not.
        if (!is_resource_type(o.unit_type) && (ot->flags & unit_flags::BUILDING) == 0) continue;
        const std::int64_t ow = std::max<std::int64_t>(ot->placement_width, 1);
        const std::int64_t oh = std::max<std::int64_t>(ot->placement_height, 1);
        const std::int64_t ol = fixed_to_px(o.x) - ow / 2, otop = fixed_to_px(o.y) - oh / 2;
        // The comparisons are strict, so footprints that merely share an edge do not collide.
        if (left < ol + ow && ol < right && top < otop + oh && otop < bottom) {
            return std::unexpected(SimError::InvalidTarget);
        }
    }
    return {};
}

std::expected<void, SimError> World::land_building(std::uint32_t id, std::int32_t x, std::int32_t y) {
    const auto index = index_of(id);
    if (!index) return std::unexpected(SimError::BadUnit);
    if (!units[*index].alive || !units[*index].lifted) return std::unexpected(SimError::InvalidTarget);
    // Everything that can refuse the landing comes before the first change, so a failed call
    // leaves the building in the air as it was.
    if (auto ok = landing_blocked(*index, x, y); !ok) return ok;
    SimUnit& u = units[*index];
    u.x = px_to_fixed(x);
    u.y = px_to_fixed(y);
    u.lifted = false;
    u.lift_transition.reset();
    u.order = Order::Idle{};
    clear_path(u);

    const std::uint16_t type = u.unit_type;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const SimUnit& a = units[i];
        if (!a.alive || !a.completed || a.addon_attached) continue;
        const auto parent = tech::addon_parent(a.unit_type);
        if (!parent || *parent != type) continue;
        const UnitType* at = unit_type_record(a.unit_type);
        if (!at) continue;
        // Asked for after the building has its new position.
        const AddonBox box = addon_box(*index, a.unit_type);
        const std::int64_t ax = floor_div32(std::int64_t{fixed_to_px(a.x)} - at->placement_width / 2);
        const std::int64_t ay = floor_div32(std::int64_t{fixed_to_px(a.y)} - at->placement_height / 2);
        // Compares 32 px tiles, not exact pixels: left edges at 304 and 310 both fall in tile 9
        // and match.
        if (ax != floor_div32(box.left) || ay != floor_div32(box.top)) continue;
        SimUnit& picked = units[i];
        picked.addon_attached = true;
        // The addon takes the owner of the building that claims it, so it can change hands.
        picked.owner = units[*index].owner;
        units[*index].addon = picked.id;
        break;
    }
    return {};
}

}  // namespace vornakel::sim

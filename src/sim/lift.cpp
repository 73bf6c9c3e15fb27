#include "sim/lift.hpp"

#include <algorithm>

namespace vornakel::sim {

namespace {

constexpr std::uint16_t LIFT_MOVE_TICKS = 42;

std::int32_t floor_div(std::int32_t a, std::int32_t b) {
    const std::int32_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

std::expected<void, SimError> World::lift_building(std::uint32_t id) {
    SimUnit* u = unit(id);
    if (!u || !u->alive) return std::unexpected(SimError::BadUnit);
    if (u->lifted) return std::unexpected(SimError::Unsupported);
    u->lifted = true;
    return {};
}

bool World::advance_lift_phase(std::size_t index) {
    if (index >= units.size()) return true;
    SimUnit& u = units[index];
    if (!u.lift_transition) return true;
    LiftTransition& t = *u.lift_transition;
    if (t.progress < LIFT_MOVE_TICKS) {
        const std::int64_t y = std::int64_t{u.y} + (t.landing ? FIXED_ONE : -FIXED_ONE);
        u.y = static_cast<std::int32_t>(std::clamp<std::int64_t>(y, INT32_MIN, INT32_MAX));
    }
    ++t.progress;
    // FIXME: the building's animation may run longer than the move, and plays its sounds.
    if (t.progress >= LIFT_MOVE_TICKS) {
        u.lift_transition.reset();
        return true;
    }
    return false;
}

World::Placement World::placement_tiles(std::uint16_t unit_type, std::int32_t x, std::int32_t y,
                                        bool ignore_self, std::uint32_t ignore_id) const {
    // FIXME: units, creep and power in the way; the ignored unit matters only then.
    (void)ignore_self;
    (void)ignore_id;
    Placement p;
    const UnitType* t = unit_type_record(unit_type);
    if (!t) return p;
    const std::int32_t w = t->placement_width;
    const std::int32_t h = t->placement_height;
    const std::int32_t tiles_x = (w + 31) / 32;
    const std::int32_t tiles_y = (h + 31) / 32;
    // Snap the footprint's top-left corner to the nearest tile corner.
    const std::int32_t left = floor_div(x - w / 2 + 16, 32) * 32;
    const std::int32_t top = floor_div(y - h / 2 + 16, 32) * 32;
    p.spot = {left + w / 2, top + h / 2};
    for (std::int32_t ty = 0; ty < tiles_y; ++ty) {
        for (std::int32_t tx = 0; tx < tiles_x; ++tx) {
            const std::int32_t l = left + tx * 32;
            const std::int32_t tp = top + ty * 32;
            p.verdicts.push_back(terrain.footprint_buildable(l, tp, l + 32, tp + 32) ? 1 : 0);
        }
    }
    return p;
}

std::expected<void, SimError> World::landing_blocked(std::size_t index, std::int32_t x,
                                                     std::int32_t y) const {
    if (index >= units.size()) return std::unexpected(SimError::BadUnit);
    const auto p = placement_tiles(units[index].unit_type, x, y, true, units[index].id);
    if (p.verdicts.empty()) return std::unexpected(SimError::InvalidTarget);
    for (std::uint8_t v : p.verdicts) {
        if (v == 0) return std::unexpected(SimError::InvalidTarget);
    }
    return {};
}

std::expected<void, SimError> World::land_building(std::uint32_t id, std::int32_t x, std::int32_t y) {
    const auto index = index_of(id);
    if (!index || !units[*index].alive) return std::unexpected(SimError::BadUnit);
    if (!units[*index].lifted) return std::unexpected(SimError::Unsupported);
    if (auto ok = landing_blocked(*index, x, y); !ok) return ok;
    SimUnit& u = units[*index];
    u.x = px_to_fixed(x);
    u.y = px_to_fixed(y);
    u.lifted = false;
    return {};
}

}  // namespace vornakel::sim

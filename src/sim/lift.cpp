#include "sim/lift.hpp"

#include <algorithm>

namespace vornakel::sim {

namespace {

constexpr std::uint16_t LIFT_MOVE_TICKS = 42;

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

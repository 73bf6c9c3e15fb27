#include "sim/movement.hpp"

#include <algorithm>

#include "core/isqrt.hpp"

namespace vornakel::sim {

namespace {
constexpr std::size_t WALK_ANIMATION = 11;
constexpr std::int32_t MIN_HALF_EXTENT = 5;
}  // namespace

std::int32_t World::distance_to_point(std::size_t index, std::int32_t x, std::int32_t y) const {
    const SimUnit& u = unit_at(index);
    const std::int64_t d = distance(std::int64_t{u.x} - x, std::int64_t{u.y} - y);
    return static_cast<std::int32_t>(std::min<std::int64_t>(d, INT32_MAX));
}

std::optional<std::pair<std::int32_t, std::int32_t>> World::collision_extents(
    std::size_t index) const {
    if (index >= units.size()) return std::nullopt;
    const SimUnit& u = units[index];
    if (!u.alive || u.carried_by || u.status.burrowed) return std::nullopt;
    if (u.order.is<Order::Gather>() || u.order.is<Order::ReturnCargo>()) return std::nullopt;
    if (u.unit_type >= 205 && u.unit_type <= 208) return std::nullopt;
    const UnitType* t = unit_type_record(u.unit_type);
    if (!t || (t->flags & (unit_flags::BUILDING | unit_flags::FLYER)) != 0) return std::nullopt;
    const std::int32_t hx = std::max({std::int32_t{static_cast<std::int16_t>(t->extent_left)},
                                      std::int32_t{static_cast<std::int16_t>(t->extent_right)},
                                      MIN_HALF_EXTENT});
    const std::int32_t hy = std::max({std::int32_t{static_cast<std::int16_t>(t->extent_up)},
                                      std::int32_t{static_cast<std::int16_t>(t->extent_down)},
                                      MIN_HALF_EXTENT});
    return std::pair{hx * 256, hy * 256};
}

std::int32_t World::speed_of(std::size_t index) const {
    if (index >= units.size()) return 0;
    const SimUnit& u = units[index];
    const Status& s = u.status;
    if (s.lockdown_timer > 0 || s.stasis_timer > 0 || s.sieged || s.burrowed) return 0;
    if (u.anim) {
        if (u.anim->speed_override > 0) {
            return static_cast<std::int32_t>(std::min<std::uint32_t>(u.anim->speed_override, INT32_MAX));
        }
        if (u.anim->slot == WALK_ANIMATION && u.anim->speed > 0) {
            return static_cast<std::int32_t>(std::min<std::uint32_t>(u.anim->speed, INT32_MAX));
        }
    }
    const UnitType* t = unit_type_record(u.unit_type);
    // FIXME: movement modifiers (stim, ensnare, speed upgrades).
    return t ? game_data->unit_speed(*t) : 0;
}

bool World::move_towards(std::size_t index, std::int32_t x, std::int32_t y, std::int32_t radius) {
    if (index >= units.size()) return false;
    const std::int32_t tx = px_to_fixed(x);
    const std::int32_t ty = px_to_fixed(y);
    if (distance_to_point(index, tx, ty) <= radius) return true;
    // FIXME: path search, waypoints, turning and acceleration; this walks the straight line.
    move_scratch.clear();
    SimUnit& u = units[index];
    const std::int64_t dx = std::int64_t{tx} - u.x;
    const std::int64_t dy = std::int64_t{ty} - u.y;
    const std::int64_t d = distance(dx, dy);
    const std::int64_t step = speed_of(index);
    if (step <= 0 || d <= 0) return false;
    if (step >= d) {
        u.x = tx;
        u.y = ty;
    } else {
        u.x = static_cast<std::int32_t>(u.x + dx * step / d);
        u.y = static_cast<std::int32_t>(u.y + dy * step / d);
    }
    u.current_speed = static_cast<std::int32_t>(step);
    return distance_to_point(index, tx, ty) <= radius;
}

}  // namespace vornakel::sim

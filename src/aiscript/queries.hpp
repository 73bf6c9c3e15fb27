// Unit counts and positions that the economy, the attacks and the interpreter share.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "sim/order.hpp"
#include "sim/unit.hpp"

namespace vornakel::sim {
class World;
}

namespace vornakel::aiscript {

// A live unit of the player.
inline bool own(const sim::SimUnit& u, std::uint8_t player) { return u.alive && u.owner == player; }
// Own units of the type, completed or not (an egg counts as what it becomes).
std::int32_t count_of(const sim::World& w, std::uint8_t player, std::uint16_t type);
// count_of plus the units of that type queued for training.
std::int32_t have(const sim::World& w, std::uint8_t player, std::uint16_t type);
bool is_building(const sim::World& w, std::uint16_t type);

// A unit's position in whole pixels, truncated toward zero.
inline sim::Point pixel_of(const sim::SimUnit& u) { return {sim::fixed_to_px(u.x), sim::fixed_to_px(u.y)}; }
// The pixel position of the player's first town hall in unit order.
std::optional<sim::Point> home(std::span<const sim::SimUnit> units, std::uint8_t player);
inline std::int64_t distance_sq(sim::Point a, sim::Point b) {
    const std::int64_t dx = std::int64_t{a.x} - b.x, dy = std::int64_t{a.y} - b.y;
    return dx * dx + dy * dy;
}

}  // namespace vornakel::aiscript

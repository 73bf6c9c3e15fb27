// The units the threads of one player look at during one update: the indexes of the player's
// units and of the resources, so that each of up to 256 threads does not walk the whole unit
// list several times a step. Owners and resource types do not change inside an update, and
// units appended meanwhile are picked up at the next look.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/world.hpp"

namespace vornakel::aiscript {

struct UnitView {
    const sim::World* world = nullptr;
    std::uint8_t player = 0;
    std::vector<std::uint32_t> own;        // unit indexes, in unit order
    std::vector<std::uint32_t> resources;  // mineral fields and geysers of any owner
    std::size_t scanned = 0;

    void refresh();
};

// Makes a view the active one on this thread for its lifetime.
class UnitViewScope {
public:
    UnitViewScope(const sim::World& world, std::uint8_t player);
    ~UnitViewScope();
    UnitViewScope(const UnitViewScope&) = delete;
    UnitViewScope& operator=(const UnitViewScope&) = delete;

private:
    UnitView view_;
    UnitView* previous_;
};

// The active view for this World and player, brought up to date; none outside an update.
const UnitView* active_view(const sim::World& world, std::uint8_t player);

// Calls f on each live unit of the player in unit order until it returns true; whether it did.
template <typename F>
bool any_own(const sim::World& world, std::uint8_t player, F f) {
    if (const UnitView* v = active_view(world, player)) {
        for (const std::uint32_t i : v->own) {
            const sim::SimUnit& u = world.units[i];
            if (u.alive && u.owner == player && f(u)) return true;
        }
        return false;
    }
    for (const sim::SimUnit& u : world.units)
        if (u.alive && u.owner == player && f(u)) return true;
    return false;
}

// Calls f on each live resource unit (mineral field or geyser) in unit order.
template <typename F>
void each_resource(const sim::World& world, std::uint8_t player, F f) {
    const auto visit = [&](const sim::SimUnit& u) {
        if (u.alive && sim::is_resource_type(u.unit_type)) f(u);
    };
    if (const UnitView* v = active_view(world, player)) {
        for (const std::uint32_t i : v->resources) visit(world.units[i]);
        return;
    }
    for (const sim::SimUnit& u : world.units) visit(u);
}

}  // namespace vornakel::aiscript

/*
 * Constructing a scope indexes the world's units and parks the view in a thread-local pointer,
 * where lookups on the same thread find it and extend the index over units appended since.
 */
#include "aiscript/unit_view.hpp"

namespace vornakel::aiscript {

namespace {
thread_local UnitView* active = nullptr;
}

void UnitView::refresh() {
    for (; scanned < world->units.size(); ++scanned) {
        const sim::SimUnit& u = world->units[scanned];
        const auto i = static_cast<std::uint32_t>(scanned);
        // Dead units are indexed too, so users of the lists must test alive themselves.
        if (u.owner == player) own.push_back(i);
        if (sim::is_resource_type(u.unit_type)) resources.push_back(i);
    }
}

UnitViewScope::UnitViewScope(const sim::World& world, std::uint8_t player) : previous_(active) {
    view_.world = &world;
    view_.player = player;
    view_.refresh();
    active = &view_;
}

// Restoring the displaced pointer lets scopes nest, provided they end in reverse order.
UnitViewScope::~UnitViewScope() { active = previous_; }

const UnitView* active_view(const sim::World& world, std::uint8_t player) {
    if (!active || active->world != &world || active->player != player) return nullptr;
    active->refresh();
    return active;
}

}  // namespace vornakel::aiscript

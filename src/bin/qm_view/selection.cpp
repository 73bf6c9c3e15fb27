// Choosing units on the game screen: adding to and replacing the selection, the drag box with
// its preference for mobile units, one type on screen, the idle lists and the control groups.
// The selection may keep ids of units that died; every reader skips them.
#include <fmt/format.h>

#include <algorithm>
#include <tuple>

#include "app.hpp"
#include "commands_parts.hpp"

namespace qm_view {

namespace sim = vornakel::sim;
using namespace commands;

namespace {

// At most this many units are selected, unless one building is.
constexpr std::size_t SELECTION_CAP = 12;

// An id the world does not know counts as no building.
bool building_id(const sim::World& world, std::uint32_t id) {
    const sim::SimUnit* u = world.unit(id);
    return u && is_building(world, *u);
}

bool live_own(const App& app, const sim::SimUnit& u) { return u.alive && u.owner == app.local_player; }

// The unit's position minus the camera, in world pixels.
std::pair<std::int64_t, std::int64_t> view_offset(const App& app, const sim::SimUnit& u) {
    const sim::Point p = pixel_pos(u);
    return {std::int64_t{p.x} - app.camera.first, std::int64_t{p.y} - app.camera.second};
}

// Tests the unit's position only, not its extent: a unit whose position is just outside the view
// is left out even if part of it shows.
bool on_screen(const App& app, const sim::SimUnit& u) {
    const auto [dx, dy] = view_offset(app, u);
    return dx >= 0 && dx < app.view_size.first && dy >= 0 && dy < app.view_size.second;
}

}  // namespace

// Without add the unit replaces the selection. With add it is toggled, under the rule that a
// building is selected alone.
void App::select_unit(std::uint32_t id, bool add) {
    if (!add) {
        selection.assign(1, id);
        return;
    }
    // Comes before the building test, so adding a building that is already selected removes it.
    if (const auto it = std::find(selection.begin(), selection.end(), id); it != selection.end()) {
        selection.erase(it);
        return;
    }
    const bool holds_building =
        std::any_of(selection.begin(), selection.end(), [&](std::uint32_t s) { return building_id(world, s); });
    // A building never joins others: whichever side is the building, the new id alone remains.
    if (building_id(world, id) || holds_building) {
        selection.assign(1, id);
        return;
    }
    if (selection.size() >= SELECTION_CAP) return;
    selection.push_back(id);
}

// The corners may come in any order. Candidates are gathered, sorted by left edge and then
// trimmed, so when more than twelve units are in the box the leftmost are taken.
void App::select_box_region(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, bool add) {
    const auto [ax, ay] = window_to_view(x0, y0);
    const auto [bx, by] = window_to_view(x1, y1);
    const std::int64_t left = std::min(ax, bx), right = std::max(ax, bx);
    const std::int64_t top = std::min(ay, by), bottom = std::max(ay, by);
    struct Candidate {
        std::int64_t edge, y;
        std::size_t index;  // list order breaks the remaining ties
        std::uint32_t id;
        bool building;
    };
    std::vector<Candidate> found;
    for (std::size_t i = 0; i < world.units.size(); ++i) {
        const sim::SimUnit& u = world.units[i];
        if (!live_own(*this, u)) continue;
        const auto [dx, dy] = view_offset(*this, u);
        if (dx < left || dx > right || dy < top || dy > bottom) continue;
        // The box test is cheap; the gas-building test after it looks at the order's target.
        if (world.inside_gas_building(i)) continue;
        const vornakel::UnitType* t = world.unit_type_record(u.unit_type);
        const sim::Point p = pixel_pos(u);
        // Without a type record the extent counts as 0 and the position itself is the edge.
        found.push_back({std::int64_t{p.x} - (t ? t->extent_left : 0), p.y, i, u.id, is_building(world, u)});
    }
    std::sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) {
        return std::tie(a.edge, a.y, a.index) < std::tie(b.edge, b.y, b.index);
    });
    std::vector<std::uint32_t> picked;
    const bool mobile = std::any_of(found.begin(), found.end(), [](const Candidate& c) { return !c.building; });
    for (const Candidate& c : found) {
        // One mobile unit in the box is enough to leave out its buildings; with buildings only,
        // the leftmost is taken alone.
        if (mobile && !c.building && picked.size() < SELECTION_CAP) picked.push_back(c.id);
        if (!mobile) {
            picked.push_back(c.id);
            break;
        }
    }
    if (add) {
        // Ids already selected are skipped because select_unit would toggle them off. With
        // building 7 selected and units 3 and 4 in the box, 3 replaces it and 4 joins.
        for (const std::uint32_t id : picked)
            if (std::find(selection.begin(), selection.end(), id) == selection.end()) select_unit(id, true);
    } else if (!picked.empty()) {
        selection = std::move(picked);
    }
    refresh_commands();
    play_selected();
}

// Takes units in world order up to the cap, and only one if the type is a building. The selection
// is replaced even when nothing matches, which empties it.
void App::select_same_type_on_screen(std::uint16_t unit_type) {
    const bool building = (type_flags(world, unit_type) & vornakel::unit_flags::BUILDING) != 0;
    const std::size_t cap = building ? 1 : SELECTION_CAP;
    std::vector<std::uint32_t> out;
    for (const sim::SimUnit& u : world.units) {
        if (out.size() >= cap) break;
        if (u.unit_type == unit_type && live_own(*this, u) && on_screen(*this, u)) out.push_back(u.id);
    }
    selection = std::move(out);
}

std::vector<std::uint32_t> App::idle_units(bool workers) const {
    std::vector<std::uint32_t> out;
    for (const sim::SimUnit& u : world.units) {
        // A stopped unit counts as idle just like one without an order.
        if (!live_own(*this, u) || !(u.order.is<sim::Order::Idle>() || u.order.is<sim::Order::Stop>())) continue;
        const bool wanted = workers ? is_worker(world, u) : is_army(world, u) && !is_resource(u.unit_type);
        if (wanted) out.push_back(u.id);
    }
    return out;
}

// Dead units are skipped but stay in the stored group. If none is alive, the selection is kept and
// only the status line changes.
void App::recall_group(std::size_t n) {
    if (n >= control_groups.size()) return;
    std::vector<std::uint32_t> picked;
    bool any = false;
    for (const std::uint32_t id : control_groups[n]) {
        const sim::SimUnit* u = world.unit(id);
        if (!u || !u->alive) continue;
        any = true;
        // The first building is the whole recall.
        if (is_building(world, *u)) {
            // Drops units picked before it: a group of unit 4, building 9 and unit 5 recalls 9
            // alone.
            picked.assign(1, id);
            break;
        }
        if (picked.size() < SELECTION_CAP) picked.push_back(id);
    }
    if (!any) {
        status(fmt::format("Group {} is empty", n));
        return;
    }
    selection = std::move(picked);
    refresh_commands();
    play_selected();
    status(fmt::format("Group {}", n));
}

// Moves the camera to the first living member, not to the middle of the group, and leaves the
// selection alone. With no living member nothing happens, not even a status line.
void App::centre_on_group(std::size_t n) {
    if (n >= control_groups.size()) return;
    for (const std::uint32_t id : control_groups[n]) {
        const sim::SimUnit* u = world.unit(id);
        if (!u || !u->alive) continue;
        const sim::Point p = pixel_pos(*u);
        jump_camera_to(p.x, p.y);
        status(fmt::format("Group {}", n));
        return;
    }
}

}  // namespace qm_view

// The command card of the App, and what every command starts from: the window point as a world
// point, the unit under the pointer, the selection filters and the hand-over of orders.
#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app.hpp"
#include "commands_parts.hpp"
#include "core/saturating.hpp"
#include "retail_discovery.hpp"

namespace qm_view {

namespace sim = vornakel::sim;
using namespace commands;

void App::refresh_commands() {
    // The card's buttons for the selection come with the command card controller.
    note_call("refresh_commands");
}

// The two axes scale separately: x by the game's width over the view's width, y by ui_scale. With
// a game 1280 wide, a view 640 wide and game_x 100, window x 300 becomes (300 - 100) / 2 = 100.
// ui_scale also serves x while either width is not positive, and its floor of 0.5 keeps the
// divisions away from zero.
std::pair<std::int32_t, std::int32_t> App::window_to_view(std::int32_t x, std::int32_t y) const {
    const float s = std::max(ui_scale, 0.5f);
    const float sx = game_rect.w > 0 && view_size.first > 0
                         ? static_cast<float>(game_rect.w) / static_cast<float>(view_size.first)
                         : s;
    const float dx = static_cast<float>(std::int64_t{x} - game_x);
    return {vornakel::trunc_to_i32(dx / sx), vornakel::trunc_to_i32(static_cast<float>(y) / s)};
}

// The camera is the world position of the view's origin. The sums saturate, so a far-off point
// stays at the limit and does not wrap to the other side.
std::pair<std::int32_t, std::int32_t> App::window_to_world(std::int32_t x, std::int32_t y) const {
    const auto [wx, wy] = window_to_view(x, y);
    return {vornakel::saturating_add(wx, camera.first), vornakel::saturating_add(wy, camera.second)};
}

namespace {

// The miss report of unit_at on standard error, while QM_VIEW_DEBUG is set.
void print_miss(const App& app, std::int32_t wx, std::int32_t wy) {
    // The report is gathered in one string and written with a single call.
    std::string out = fmt::format("unit_at({}, {}) miss; camera=({}, {})\n", wx, wy, app.camera.first,
                                  app.camera.second);
    for (const sim::SimUnit& u : app.world.units) {
        // Lists the local player's living units only, with positions relative to the camera so
        // they compare directly with the missed point.
        if (!u.alive || u.owner != app.local_player) continue;
        if (u.unit_type == 188 || (u.unit_type >= 176 && u.unit_type <= 178)) continue;
        const std::string* name = app.game_data ? app.game_data->strings.get(u.unit_type) : nullptr;
        const sim::Point p = pixel_pos(u);
        out += fmt::format("   {} {} at screen {} {} hp {}\n", u.id, name ? *name : std::string{},
                           std::int64_t{p.x} - app.camera.first, std::int64_t{p.y} - app.camera.second, u.hp);
    }
    std::fputs(out.c_str(), stderr);
}

}  // namespace

// Among the units whose box holds the point, the lowest score wins. Horizontal distance counts for
// the box but not for the score.
std::optional<std::uint32_t> App::unit_at(std::int32_t x, std::int32_t y) {
    const auto [wx, wy] = window_to_view(x, y);
    const bool fog = fog_applies();
    const std::int64_t cx = camera.first, cy = camera.second;
    std::optional<std::uint32_t> best;
    std::int64_t best_score = 0;
    for (std::size_t i = 0; i < world.units.size(); ++i) {
        const sim::SimUnit& u = world.units[i];
        if (!u.alive) continue;
        const vornakel::UnitType* t = world.unit_type_record(u.unit_type);
        // Extents are read as signed and raised to at least 10, so a stored 0xFFFF reads as -1 and
        // becomes 10. A unit type without a record gets 10 on each side.
        const auto extent = [](std::uint16_t e) { return std::max<std::int64_t>(static_cast<std::int16_t>(e), 10); };
        const std::int64_t left = t ? extent(t->extent_left) : 10, up = t ? extent(t->extent_up) : 10;
        const std::int64_t right = t ? extent(t->extent_right) : 10, down = t ? extent(t->extent_down) : 10;
        const sim::Point p = pixel_pos(u);
        const std::int64_t sy = p.y - cy;
        const std::int64_t dx = wx + cx - p.x, dy = wy - sy;
        if (dx < -left || dx > right || dy < -up || dy > down) continue;
        // The score is the vertical distance, less one for each full 1000 the unit lies below the
        // camera. With sy 1500 and dy 5 it is 5 - 1 = 4.
        const std::int64_t score = (dy < 0 ? -dy : dy) - sy / 1000;
        // With equal scores the unit earlier in world.units stays.
        if (best && score >= best_score) continue;
        // The box test is cheap; the candidate tests after it may walk the detectors.
        if (world.inside_gas_building(i)) continue;
        // Own units can be picked in any state. Without fog, others need only be neither cloaked
        // nor burrowed; otherwise can_see_unit decides, and it is asked only when the local
        // player's index fits a byte.
        const bool visible = u.owner == local_player || (!fog && !u.status.cloaked && !u.status.burrowed) ||
                             (local_player <= 0xFF && world.can_see_unit(static_cast<std::uint8_t>(local_player), i));
        if (!visible) continue;
        best = u.id;
        best_score = score;
    }
    if (!best && vornakel::Env::process().utf8("QM_VIEW_DEBUG"))
        print_miss(*this, wx, wy);
    return best;
}

// Keeps the selection's order and drops ids whose unit is gone or dead. The pointers come straight
// from world.unit, so the caller doesn't own them.
std::vector<const sim::SimUnit*> App::selected_units() const {
    std::vector<const sim::SimUnit*> out;
    for (const std::uint32_t id : selection)
        if (const sim::SimUnit* u = world.unit(id); u && u->alive)
            out.push_back(u);
    return out;
}

// The unit whose card is shown: current_card and refresh_commands both start from it.
const sim::SimUnit* App::first_selected() const {
    for (const std::uint32_t id : selection)
        if (const sim::SimUnit* u = world.unit(id); u && u->alive)
            return u;
    return nullptr;
}

// Selection order is kept, and it matters: merge_adepts gives its order to the first match.
std::vector<std::uint32_t> App::selected_mobile() const {
    std::vector<std::uint32_t> out;
    for (const std::uint32_t id : selection)
        if (const sim::SimUnit* u = world.unit(id); u && u->owner == local_player && is_mobile(world, *u))
            out.push_back(id);
    return out;
}

// Completion isn't tested, so buildings under construction are included.
std::vector<std::uint32_t> App::selected_own_buildings() const {
    std::vector<std::uint32_t> out;
    for (const std::uint32_t id : selection)
        if (const sim::SimUnit* u = world.unit(id); u && u->owner == local_player && is_building(world, *u))
            out.push_back(id);
    return out;
}

// Any finished own unit with room counts, buildings too, which is why activate_command looks for a
// mobile one before it asks for an unload target.
std::vector<std::uint32_t> App::selected_transports() const {
    std::vector<std::uint32_t> out;
    for (const std::uint32_t id : selection)
        if (const sim::SimUnit* u = world.unit(id);
            u && u->owner == local_player && u->alive && u->completed && space_provided(world, u->unit_type) != 0)
            out.push_back(id);
    return out;
}

// The ground point and the unit come from the same window position. The unit may be empty, and
// command_world then has just the point.
void App::command_at(std::int32_t x, std::int32_t y, bool attack, bool queue) {
    const auto [wx, wy] = window_to_world(x, y);
    const auto unit = unit_at(x, y);
    command_world(wx, wy, unit, attack, false, queue);
}

void App::execute_target(std::int32_t x, std::int32_t y) {
    const auto [wx, wy] = window_to_world(x, y);
    const auto unit = unit_at(x, y);
    execute_target_world(wx, wy, unit);
}

// In a LAN game the act only joins the pending list and the World is left alone, so success here
// means sent, not obeyed. A later refusal arrives through own_act_refused. Without a LAN game the
// result is the World's own answer.
std::expected<void, sim::SimError> App::send_order_or_queue(std::uint32_t unit, sim::Order order, bool queue) {
    if (net) {
        if (queue)
            net->pending.emplace_back(sim::RecAct::QueueOrder{unit, std::move(order)});
        else
            net->pending.emplace_back(sim::RecAct::Issue{unit, std::move(order)});
        return {};
    }
    if (!queue)
        return world.issue(unit, std::move(order));
    // The order isn't moved here because the record below still needs it. Only an accepted order
    // is recorded.
    auto accepted = world.queue_order(unit, order);
    if (accepted)
        world.record(sim::RecAct::QueueOrder{unit, std::move(order)});
    return accepted;
}

void App::own_act_refused(sim::SimError code) {
    // A LAN act counts as accepted when it is sent; its refusal at the turn shows here.
    show_sim_error(code);
}

}  // namespace qm_view

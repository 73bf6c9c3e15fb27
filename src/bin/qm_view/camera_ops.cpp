// Moving the view: clamping, centring on a point, the base, the camera slots, the last alert and
// the minimap, and the window point of a unit for the scripted runs.
#include <algorithm>
#include <cstdlib>

#include "app.hpp"
#include "commands_parts.hpp"
#include "core/saturating.hpp"
#include "input_dispatch.hpp"
#include "pointer.hpp"

namespace qm_view {

namespace sim = vornakel::sim;
using namespace commands;
using Point = std::pair<std::int32_t, std::int32_t>;

namespace {

// Compared in center_on_base with the unit_type of the scenario's placed units; an entry counts
// when its owner matches the local player as well.
constexpr std::uint16_t START_LOCATION = 214;
// Location numbers that never name a rectangle of the map's own.
constexpr std::uint32_t ANYWHERE = 64;

Point px(const sim::SimUnit& u) {
    const sim::Point p = pixel_pos(u);
    return {p.x, p.y};
}

// The first live own town hall, else the first live own unit matching `rest`.
template <class Rest>
std::optional<Point> base_unit(const App& app, Rest&& rest) {
    // Remembers the first match of `rest` without returning, since a town hall further down the
    // list still takes precedence over it.
    const sim::SimUnit* other = nullptr;
    for (const sim::SimUnit& u : app.world.units) {
        if (!u.alive || u.owner != app.local_player) continue;
        if (is_town_hall(u.unit_type)) return px(u);
        if (!other && rest(u)) other = &u;
    }
    return other ? std::optional{px(*other)} : std::nullopt;
}

}  // namespace

// `camera` is the map pixel at the view's top-left corner, and tiles are 32 pixels wide. For 64
// tiles and a view of 640, top is 2048 - 640 = 1408, so 1500 becomes 1408 and -20 becomes 0.
void App::clamp_camera() {
    const auto clamp_axis = [](std::int32_t v, std::uint32_t tiles, std::int32_t view) {
        // The product is taken in 64 bits so a large tile count cannot wrap. Raising top to at
        // least 0 pins a map smaller than the view to 0 and keeps the upper bound from falling
        // below the lower one, which std::clamp requires.
        const std::int64_t top = std::max<std::int64_t>(std::int64_t{tiles} * 32 - view, 0);
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, top));
    };
    camera = {clamp_axis(camera.first, world.terrain.width, view_size.first),
              clamp_axis(camera.second, world.terrain.height, view_size.second)};
}

// Takes the map pixel that should be in the middle and stores the corner half a view up and left
// of it: x 1000 with a view 640 wide gives 680. The clamp comes last, so a point near the map's
// edge ends up off centre.
void App::jump_camera_to(std::int32_t x, std::int32_t y) {
    camera = {vornakel::saturate_i32(std::int64_t{x} - view_size.first / 2),
              vornakel::saturate_i32(std::int64_t{y} - view_size.second / 2)};
    clamp_camera();
}

// Tries a live own town hall, then the local player's start location in the scenario, then any
// other own unit. When all three fail the camera stays where it is.
void App::center_on_base() {
    std::optional<Point> hall;
    for (const sim::SimUnit& u : world.units)
        if (u.alive && u.owner == local_player && is_town_hall(u.unit_type)) {
            hall = px(u);
            break;
        }
    if (!hall)
        for (const vornakel::map::MapUnit& m : scenario.units)
            if (m.unit_type == START_LOCATION && m.owner == local_player) {
                hall = Point{vornakel::saturate_i32(m.x), vornakel::saturate_i32(m.y)};
                break;
            }
    // No own town hall is alive at this point, so the predicate decides; it keeps an own resource
    // from being taken for the base.
    if (!hall) hall = base_unit(*this, [](const sim::SimUnit& u) { return !is_resource(u.unit_type); });
    if (hall) jump_camera_to(hall->first, hall->second);
}

// Returns the point to centre on, not a corner. A saved slot holds the corner, so half the view is
// added back: 680 with a view 640 wide gives 1000, which jump_camera_to turns into 680 again. An
// unsaved slot gets a default: 0 the base, 1 the nearest resource to it, any other number an army
// unit.
std::optional<Point> App::camera_slot_target(std::size_t n) const {
    if (n < camera_slots.size() && camera_slots[n])
        return Point{vornakel::saturate_i32(std::int64_t{camera_slots[n]->first} + view_size.first / 2),
                     vornakel::saturate_i32(std::int64_t{camera_slots[n]->second} + view_size.second / 2)};
    const std::optional<Point> base = base_unit(*this, [](const sim::SimUnit&) { return true; });
    if (n == 0) return base;
    if (n == 1) {
        if (!base) return std::nullopt;
        std::optional<Point> best;
        std::int64_t best_d = 0;
        for (const sim::SimUnit& u : world.units) {
            if (!u.alive || !is_resource(u.unit_type)) continue;
            const Point p = px(u);
            // Squared distances order units as real distances do, without a root; 30 and 40 pixels
            // off give 2500. The differences are widened before they are squared, so they cannot
            // overflow 32 bits first.
            const std::int64_t dx = std::int64_t{p.first} - base->first, dy = std::int64_t{p.second} - base->second;
            const std::int64_t d = dx * dx + dy * dy;
            // More than 12 pixels away: the field the town hall sits on is passed over.
            if (d <= 144 || (best && d >= best_d)) continue;
            best = p;
            best_d = d;
        }
        return best ? best : base;
    }
    // Selected ids are looked up again here, and an id with no unit or a dead one is passed over.
    // The selection goes first, so an army unit in it wins over the first own one in the world.
    for (const std::uint32_t id : selection)
        if (const sim::SimUnit* u = world.unit(id); u && u->alive && is_army(world, *u)) return px(*u);
    for (const sim::SimUnit& u : world.units)
        if (u.alive && u.owner == local_player && is_army(world, u)) return px(u);
    return base;
}

void App::jump_to_last_alert() {
    if (last_alert) {
        jump_camera_to(last_alert->first, last_alert->second);
        status("Last alert");
        return;
    }
    if (jump_to_last_transmission()) {
        status("Last transmission");
        return;
    }
    status("No alert yet");
}

// Walks the pings from the back of the list and stops at the first usable one for the local
// player. Moves the camera itself and returns true just in that case, which jump_to_last_alert
// relies on for its status text.
bool App::jump_to_last_transmission() {
    if (!world.triggers) return false;
    const vornakel::TriggerSystem& t = *world.triggers;
    for (auto it = t.transmission_pings.rbegin(); it != t.transmission_pings.rend(); ++it) {
        if (it->player != local_player || it->location == 0 || it->location == ANYWHERE ||
            it->location > t.locations.size())
            continue;
        // Location numbers start at 1, so number 1 is entry 0. The tests above exclude 0 and
        // numbers past the table, which keeps this index in range.
        const auto [cx, cy] = t.locations[it->location - 1].centre();
        jump_camera_to(cx, cy);
        return true;
    }
    return false;
}

// Turns a point on the minimap into a tile and centres on that tile's middle. With r.x 10, r.w 128
// and a map 64 tiles wide, x 74 gives 64 * 64 / 128 = tile 32, then pixel 32 * 32 + 16 = 1040. A
// point outside the rectangle gives a tile off the map, which the clamp in jump_camera_to pulls
// back.
void App::jump_camera_to_minimap(std::int32_t x, std::int32_t y) {
    const vornakel::ui::Rect area =
        dispatch::minimap_console_rect(console_art ? &*console_art : nullptr, pointer::DEFAULT_MINIMAP);
    const vornakel::ui::Rect r = hud_rect("minimap", area);
    // Both sizes are divisors below.
    if (r.w < 1 || r.h < 1) return;
    const std::int64_t tx = (std::int64_t{x} - r.x) * world.terrain.width / r.w;
    const std::int64_t ty = (std::int64_t{y} - r.y) * world.terrain.height / r.h;
    jump_camera_to(vornakel::saturate_i32(tx * 32 + 16), vornakel::saturate_i32(ty * 32 + 16));
}

// Considers live units whose position lies inside the view and whose type name contains `text`;
// the match is case-sensitive. Nothing is returned when no such unit is in view.
std::optional<Point> App::screen_point_of_unit(std::string_view text) const {
    const sim::SimUnit* best = nullptr;
    bool best_own = false;
    std::int64_t best_d = 0;
    std::int64_t best_dx = 0, best_dy = 0;
    const std::int64_t half_w = view_size.first / 2, half_h = view_size.second / 2;
    for (const sim::SimUnit& u : world.units) {
        if (!u.alive) continue;
        const sim::Point p = pixel_pos(u);
        const std::int64_t dx = std::int64_t{p.x} - camera.first, dy = std::int64_t{p.y} - camera.second;
        if (dx < 0 || dx >= view_size.first || dy < 0 || dy >= view_size.second) continue;
        const std::string* name = game_data ? game_data->strings.get(u.unit_type) : nullptr;
        if (!(name ? std::string_view{*name} : std::string_view{}).contains(text)) continue;
        const bool own = u.owner == local_player;
        const std::int64_t d = std::abs(dx - half_w) + std::abs(dy - half_h);
        // An own unit beats a foreign one; then the nearer to the view centre, ties to the earlier.
        if (best && (best_own > own || (best_own == own && d >= best_d))) continue;
        best = &u;
        best_own = own;
        best_d = d;
        best_dx = dx;
        best_dy = dy;
    }
    if (!best) return std::nullopt;
    const auto [sx, sy] = view_scales();
    // The half pixel aims at the middle of the scaled map pixel: offset 100 at scale 3 covers 300
    // to 302, and 100.5 * 3 truncates to 301. game_x then shifts x from the view to the window.
    return Point{vornakel::saturating_add(
                     vornakel::trunc_to_i32((static_cast<float>(best_dx) + 0.5f) * sx), game_x),
                 vornakel::trunc_to_i32((static_cast<float>(best_dy) + 0.5f) * sy)};
}

}  // namespace qm_view

// The game script's pointer and mouse steps, its clicks on units and its clicks on mapped points
// (world, view, minimap, console, command card).
#include <array>
#include <cstdlib>
#include <optional>

#include <fmt/format.h>

#include "cargo_slots.hpp"
#include "commands_parts.hpp"
#include "core/saturating.hpp"
#include "debug_form.hpp"
#include "game_script.hpp"
#include "headless.hpp"
#include "hud.hpp"
#include "menu.hpp"

namespace qm_view::game_script {

namespace {

namespace sim = vornakel::sim;
using Words = std::span<const std::string_view>;
using vornakel::ui::Rect;

// Turns the words of one step into a point and feeds it to the game as input frames through Run.
// Points written in window coordinates go through to_frame; points worked out from units, the
// world, the view or the console are frame points already and go straight to click_frame. The
// table at the end binds step words to handlers, and find_step reaches it through pointer_steps.
// Several handlers return without an input frame when their unit or slot does not exist, and
// Run::step logs a row all the same.
constexpr Rect NO_RECT{0, 0, 0, 0};

// Directions run clockwise from 0 at the top to 7 at the top left, and no value means the point is
// off the border. The border is two pixels deep, and points beyond the frame count as on it.
// Corners are tested before their sides, which would otherwise hide them: in a 640 by 480 frame
// (639, 0) gives 1 and (320, 479) gives 4.
std::optional<std::uint8_t> edge_direction(Point p, std::uint32_t width, std::uint32_t height) {
    // The subtraction is done in signed 64 bits because height - 2 would wrap in unsigned
    // arithmetic for a height of 0 or 1.
    const bool top = p.second < 2, bottom = std::int64_t{p.second} >= std::int64_t{height} - 2;
    const bool left = p.first < 2, right = std::int64_t{p.first} >= std::int64_t{width} - 2;
    if (top && right) return 1;
    if (top && left) return 7;
    if (top) return 0;
    if (right && bottom) return 3;
    if (right) return 2;
    if (left && bottom) return 5;
    if (left) return 6;
    if (bottom) return 4;
    return std::nullopt;
}

// Word 0 is the step word itself, so a step's first point starts at word 1 and a drag's second
// point at word 3.
Point arg_point(Words w, std::size_t first) { return {int_word(w, first), int_word(w, first + 1)}; }

void move(Run& run, Words w) {
    const Point p = arg_point(w, 1);
    run.pointer = run.to_frame(p.first, p.second);
    run.frame(run.idle_input());
}

void edge(Run& run, Words w) {
    const Point p = arg_point(w, 1);
    run.pointer = run.to_frame(p.first, p.second);
    // Judged from the converted pointer, since the frame size is in frame pixels, and set before
    // the frame so that the frame already runs with it. Away from the border this passes on no
    // direction.
    set_edge_scroll(run.app, edge_direction(*run.pointer, run.fb.width, run.fb.height));
    run.frame(run.idle_input());
}

void click(Run& run, Words w) { run.click(arg_point(w, 1), false); }
void shift_click(Run& run, Words w) { run.click(arg_point(w, 1), false, true); }
void rclick(Run& run, Words w) { run.click(arg_point(w, 1), true); }

// The first two frames of a left-button drag; the button is still down after the second.
void drag_down(Run& run, Words w) {
    const Point a = arg_point(w, 1), b = arg_point(w, 3);
    const Point p0 = run.to_frame(a.first, a.second), p1 = run.to_frame(b.first, b.second);
    // Set to the end point already here, so the idle frame that finishes a drag releases the
    // button there and later steps start from it.
    run.pointer = p1;
    GameInput in;
    in.mouse_left = true;
    in.pointer = p0;
    run.frame(in);
    in.pointer = p1;
    run.frame(in);
}

void drag(Run& run, Words w) {
    drag_down(run, w);
    // The idle frame has no button down, which makes it the release.
    run.frame(run.idle_input());
}

// Clicks on units.

void unit_click(Run& run, Words w, bool right, bool ctrl) {
    // The App picks the unit and its point here; a miss is reported on err, unlike in the searches
    // over the unit list below.
    const std::string_view name = name_word(w);
    if (const auto p = run.app.screen_point_of_unit(name))
        run.click_frame(*p, right, false, ctrl);
    else
        run.err << fmt::format("game script: no on-screen unit named {}\n", debug_form::quoted(name));
}

void click_unit(Run& run, Words w) { unit_click(run, w, false, false); }
void rclick_unit(Run& run, Words w) { unit_click(run, w, true, false); }
void ctrl_click_unit(Run& run, Words w) { unit_click(run, w, false, true); }

// A case-sensitive substring test, so "Scout" also finds "Heavy Scout", and an empty name matches
// every live unit. The owner plays no part.
bool matches(const Run& run, const sim::SimUnit& u, std::string_view name) {
    return u.alive && run.type_name(u.unit_type).contains(name);
}

// A unit's position in whole pixels, toward zero.
std::pair<std::int64_t, std::int64_t> whole_pixels(const sim::SimUnit& u) { return {u.x / 256, u.y / 256}; }

// Newest means the highest id among the matching live units, wherever they stand in the list.
void click_newest(Run& run, Words w) {
    const std::string_view name = name_word(w);
    const sim::SimUnit* best = nullptr;
    for (const sim::SimUnit& u : run.app.world.units)
        if (matches(run, u, name) && (!best || u.id > best->id))
            best = &u;
    if (!best)
        return;
    const auto [x, y] = whole_pixels(*best);
    // The camera is not moved first, so a unit outside the view gives a point outside it too.
    run.click_frame(run.world_to_frame(x, y), false);
}

// Picks the matching unit nearest to a world point, with no limit on the distance.
void rclick_unit_at(Run& run, Words w) {
    const std::string_view name = name_word(w);
    const std::int64_t wx = int_word(w, 2), wy = int_word(w, 3);
    const sim::SimUnit* best = nullptr;
    std::int64_t best_d = 0;
    for (const sim::SimUnit& u : run.app.world.units) {
        if (!matches(run, u, name))
            continue;
        const auto [x, y] = whole_pixels(u);
        // Distance is the sum of both axes in whole pixels. From (100, 100), a unit at (110, 105)
        // is 15 away and one at (100, 112) is 12 away, so the second wins.
        const std::int64_t d = std::abs(x - wx) + std::abs(y - wy);
        // The earlier unit wins a tie.
        if (!best || d < best_d) {
            best = &u;
            best_d = d;
        }
    }
    if (!best)
        return;
    const auto [x, y] = whole_pixels(*best);
    run.click_frame(run.world_to_frame(x, y), true);
}

// Clicks on mapped points.

void world_click(Run& run, Words w, bool right) {
    run.click_frame(run.world_to_frame(int_word(w, 1), int_word(w, 2)), right);
}
void click_world(Run& run, Words w) { world_click(run, w, false); }
void rclick_world(Run& run, Words w) { world_click(run, w, true); }

void view_click(Run& run, Words w, bool right) {
    const App& a = run.app;
    // A ui_scale below 0.5, zero included, counts as 0.5. The scale turns the view height into
    // frame pixels: 400 at scale 2 gives 800, so 50 percent down is y 400.
    const float s = std::max(a.ui_scale, 0.5f);
    const Rect view{a.game_rect.x, 0, a.game_rect.w,
                    vornakel::menu::round_to_i32(s * static_cast<float>(a.view_size.second))};
    run.click_frame(percent_point(view, int_word(w, 1), int_word(w, 2)), right);
}
void click_view(Run& run, Words w) { view_click(run, w, false); }
void rclick_view(Run& run, Words w) { view_click(run, w, true); }

Rect minimap_rect(const Run& run) { return run.console_rect("minimap", 1, HUD_MINIMAP); }

void minimap_click(Run& run, Words w, bool right) {
    run.click_frame(percent_point(minimap_rect(run), int_word(w, 1), int_word(w, 2)), right);
}
void minimap_lclick(Run& run, Words w) { minimap_click(run, w, false); }
void minimap_rclick(Run& run, Words w) { minimap_click(run, w, true); }

// The arguments are world pixels, mapped onto the minimap in proportion to the whole map at 32
// pixels a tile. A map 128 tiles wide has 4096 pixels, so x 2048 lands halfway across the minimap.
void look(Run& run, Words w) {
    const Rect r = minimap_rect(run);
    const auto& terrain = run.app.world.terrain;
    // At least one tile is assumed, so an empty terrain cannot cause a division by zero below.
    const std::int64_t map_w = std::int64_t{std::max<std::uint32_t>(terrain.width, 1)} * 32;
    const std::int64_t map_h = std::int64_t{std::max<std::uint32_t>(terrain.height, 1)} * 32;
    const std::int64_t x = r.x + std::int64_t{int_word(w, 1)} * r.w / map_w;
    const std::int64_t y = r.y + std::int64_t{int_word(w, 2)} * r.h / map_h;
    run.click_frame({vornakel::saturate_i32(x), vornakel::saturate_i32(y)}, false);
}

void click_cmd(Run& run, Words w) {
    const auto slots = run.app.command_slots();
    // Scripts count card slots from 1, so 3 means index 2. Zero and negative numbers fall back to
    // the first slot, and numbers past the last slot click nothing.
    const std::int64_t index = std::max<std::int64_t>(std::int64_t{int_word(w, 1)} - 1, 0);
    if (index < static_cast<std::int64_t>(slots.size()))
        run.click_frame(centre(slots[static_cast<std::size_t>(index)]), false);
}

// Selection-panel slots stand in two rows, each pair of consecutive slots stacked.
void slot_click(Run& run, Words w, bool shift) {
    // These slots count from 0, unlike the command card, and negative numbers become 0.
    const std::int64_t n = std::max(int_word(w, 1), 0);
    // Used when the layout lacks control n + 33. Slot 5 is in column 5 / 2 = 2, so x is 168 + 72 =
    // 240, and being odd it takes the lower row at 433; slot 4 sits right above it.
    const Rect fallback{vornakel::saturate_i32(168 + 36 * (n / 2)), n % 2 == 0 ? 396 : 433, 33, 34};
    run.click_frame(centre(run.console_rect("statdata", static_cast<std::uint32_t>(n + 33), fallback)), false, shift);
}
void click_slot(Run& run, Words w) { slot_click(run, w, false); }
void shift_click_slot(Run& run, Words w) { slot_click(run, w, true); }

// The control to click depends on the sizes of the passengers and the space of the transport, so
// the slot list is worked out anew for each click. The first selected unit is taken as the
// transport.
void click_cargo(Run& run, Words w) {
    App& a = run.app;
    if (a.selection.empty())
        return;
    const sim::SimUnit* transport = a.world.unit(a.selection.front());
    if (!transport)
        return;
    std::vector<std::uint8_t> sizes;
    // Passengers whose id no longer finds a unit are left out, so they do not affect the layout.
    for (const std::uint32_t id : transport->passengers)
        if (const sim::SimUnit* c = a.world.unit(id))
            sizes.push_back(commands::space_required(a.world, c->unit_type));
    const std::vector<std::int32_t> controls =
        cargo_slots(sizes, commands::space_provided(a.world, transport->unit_type));
    const std::int64_t n = std::max(int_word(w, 1), 0);
    if (n >= static_cast<std::int64_t>(controls.size()))
        return;
    const std::int32_t id = controls[static_cast<std::size_t>(n)];
    // A positive id names a control of the panel; otherwise the click goes to the centre of the
    // panel's own rectangle.
    const Rect r = id > 0 ? run.console_rect("statdata", static_cast<std::uint32_t>(id), NO_RECT)
                          : a.hud_rect("statdata", NO_RECT);
    run.click_frame(centre(r), false);
}

// Words must be unique, as the first match wins. drag-hold is bound to drag_down itself, which
// leaves the button down, while drag adds the release.
constexpr StepKind STEPS[] = {
    {"move", move},
    {"edge", edge},
    {"click", click},
    {"shift-click", shift_click},
    {"rclick", rclick},
    {"drag", drag},
    {"drag-hold", drag_down},
    {"click-unit", click_unit},
    {"rclick-unit", rclick_unit},
    {"ctrl-click-unit", ctrl_click_unit},
    {"click-newest", click_newest},
    {"rclick-unit-at", rclick_unit_at},
    {"click-world", click_world},
    {"rclick-world", rclick_world},
    {"click-view", click_view},
    {"rclick-view", rclick_view},
    {"minimap-click", minimap_lclick},
    {"minimap-rclick", minimap_rclick},
    {"look", look},
    {"click-cmd", click_cmd},
    {"click-slot", click_slot},
    {"shift-click-slot", shift_click_slot},
    {"click-cargo", click_cargo},
};

}  // namespace

// The table has static storage, so the span and the pointers find_step takes from it stay valid.
std::span<const StepKind> pointer_steps() { return STEPS; }

}  // namespace qm_view::game_script

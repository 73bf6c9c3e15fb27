// The pointer half of a game-screen frame: the left-button gesture (click, box, target,
// placement), clicks on the console, right-button orders once per press, and the minimap.
#include <fmt/format.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app.hpp"
#include "cargo_slots.hpp"
#include "commands_parts.hpp"
#include "core/saturating.hpp"
#include "core/utf8.hpp"
#include "game_input_parts.hpp"
#include "pointer.hpp"
#include "retail_discovery.hpp"

namespace qm_view::game_input {

namespace sim = vornakel::sim;
using vornakel::ui::Rect;
using Point = std::pair<std::int32_t, std::int32_t>;

namespace {

constexpr std::size_t WIREFRAME_SLOTS = 12;

Rect to_rect(const vornakel::UiRect& r) { return {r.x, r.y, r.w, r.h}; }

// A control of a console layout by id, in the 640 x 480 console space.
std::optional<Rect> console_control(const App& app, std::string_view layout, std::uint32_t id) {
    // Missing art, a missing layout and a missing control all end in an empty result, so callers
    // need a fallback or must skip the control.
    const vornakel::UiDialog* d = app.console_art ? app.console_art->layout(layout) : nullptr;
    const vornakel::UiControl* c = d ? dispatch::control_with_id(*d, id) : nullptr;
    return c ? std::optional{to_rect(c->abs_rect)} : std::nullopt;
}

// One frame of mouse buttons. `press_` is true only on the frame the left button goes down; it is
// worked out at construction because `left_button` then overwrites `left_was_down`. The steps must
// run as left button, right button, minimap.
class Pointer {
public:
    Pointer(App& app, const GameInput& in, Point p, bool over)
        : app_(app), in_(in), p_(p), over_(over), press_(in.mouse_left && !app.left_was_down) {}

    // False when the frame ends here.
    bool left_button() {
        if (in_.mouse_left) {
            // A press below the map goes to the console once; holding the button there does not
            // repeat it.
            if (press_ && !over_) console_click();
            app_.left_was_down = true;
            if (over_) {
                // Only the first held frame sets the start, so it stays put during the drag. A
                // button pressed on the console and moved onto the map starts a drag at the point
                // where it enters.
                if (!app_.drag_start) app_.drag_start = p_;
                return true;
            }
        } else {
            app_.left_was_down = false;
        }
        // Reached on release, and also when a held button leaves the map, so dragging onto the
        // console finishes the gesture there.
        if (!app_.drag_start) return true;
        const Point start = *app_.drag_start;
        app_.drag_start.reset();
        // Horizontal plus vertical distance separates a click from a box: from (100, 100) to (103,
        // 102) is 5, a click, while (103, 103) is 6 and selects a box. The 64-bit operands keep
        // the difference from overflowing.
        const std::int64_t d = std::llabs(std::int64_t{start.first} - p_.first) +
                               std::llabs(std::int64_t{start.second} - p_.second);
        // Targeting is asked before placement, and both need a short gesture. A long drag selects
        // a box even while one of them is pending.
        if (app_.targeting && d < 6) {
            const auto [wx, wy] = app_.window_to_world(p_.first, p_.second);
            app_.execute_target_world(wx, wy, app_.unit_at(p_.first, p_.second));
        } else if (d <= 5 && app_.placing) {
            app_.place_building(p_.first, p_.second);
        } else if (d >= 6) {
            app_.select_box_region(start.first, start.second, p_.first, p_.second, in_.shift);
        } else {
            return click();
        }
        return true;
    }

    // False when the frame ends here.
    bool right_button() {
        if (in_.mouse_right && over_ && !app_.right_was_down) {
            if (app_.targeting || app_.placing) {
                app_.targeting.reset();
                app_.placing.reset();
                // Remembered here because the early return skips the update below; otherwise the
                // still-held button would give an order on the next frame.
                app_.right_was_down = true;
                return false;
            }
            const auto [wx, wy] = app_.window_to_world(p_.first, p_.second);
            app_.command_world(wx, wy, app_.unit_at(p_.first, p_.second), false, false, in_.shift);
        }
        // Counts as held only over the map, so a button pressed elsewhere and moved onto the map
        // is treated as a new press.
        app_.right_was_down = in_.mouse_right && over_;
        return true;
    }

    void minimap() {
        const Rect area =
            dispatch::minimap_console_rect(app_.console_art ? &*app_.console_art : nullptr, pointer::DEFAULT_MINIMAP);
        const Rect r = app_.hud_rect("minimap", area);
        const std::int64_t x = p_.first, y = p_.second;
        // The strip on top of the minimap's left part toggles the terrain. For a minimap 128 wide
        // it is 57 wide (57.6 cut) and 12 high (11.52 rounded).
        const std::int64_t strip_w = vornakel::trunc_to_i32(static_cast<float>(r.w) * 0.45f);
        const std::int64_t strip_h = vornakel::menu::round_to_i32(static_cast<float>(r.w) * 0.09f);
        if (press_ && x >= r.x && x < r.x + strip_w && y >= r.y - strip_h && y < r.y) {
            app_.status(app_.minimap_terrain ? "Terrain in minimap: off" : "Terrain in minimap: on");
            app_.minimap_terrain = !app_.minimap_terrain;
            app_.play("ui_click");
            // `left_button` may have started a drag with this same press; dropping it keeps the
            // release from selecting something on the map.
            app_.drag_start.reset();
            return;
        }
        if (!dispatch::contains(r, p_.first, p_.second)) {
            // Tracks the button outside the minimap as well, so dragging in with it already held
            // gives no order.
            app_.minimap_right_was_down = in_.mouse_right;
            return;
        }
        // Scales the offset to a tile, then takes the tile's centre in world pixels. At 65 pixels
        // into a minimap 128 wide on a map 64 tiles wide, tx is 65 * 64 / 128 = 32 and px is 32 *
        // 32 + 16 = 1040.
        const std::int64_t tx = (x - r.x) * app_.world.terrain.width / r.w;
        const std::int64_t ty = (y - r.y) * app_.world.terrain.height / r.h;
        const std::int32_t px = vornakel::saturate_i32(tx * 32 + 16), py = vornakel::saturate_i32(ty * 32 + 16);
        const auto target_click = [&] {
            // Needs a fresh left press, so a button still held from before does not fire the
            // target. The target is a bare point with no unit.
            if (!(press_ && app_.targeting)) return false;
            app_.drag_start.reset();
            app_.execute_target_world(px, py, std::nullopt);
            return true;
        };
        if (in_.mouse_right) {
            // Read before the flag is set, so the order goes out once per press. A pending target
            // click is served ahead of it.
            const bool before = app_.minimap_right_was_down;
            app_.minimap_right_was_down = true;
            if (target_click()) return;
            if (!before) {
                app_.command_world(px, py, std::nullopt, false, false, in_.shift);
                return;
            }
        } else {
            app_.minimap_right_was_down = false;
            if (target_click()) return;
        }
        // Tests the held button and not the press, so dragging across the minimap keeps moving the
        // camera. The tile is put mid-view: tile 32 with a view 640 wide gives 1024 - 320 = 704.
        if (in_.mouse_left) {
            app_.drag_start.reset();
            app_.camera = {vornakel::saturate_i32(tx * 32 - app_.view_size.first / 2),
                           vornakel::saturate_i32(ty * 32 - app_.view_size.second / 2)};
            app_.clamp_camera();
        }
    }

private:
    // False when the frame ends here (a foreign unit was picked).
    bool click() {
        const std::optional<std::uint32_t> u = app_.unit_at(p_.first, p_.second);
        // The id may be absent or no longer resolve; `unit` is then null and `own` false, so
        // `unit` is read only where `own` holds.
        const sim::SimUnit* unit = u ? app_.world.unit(*u) : nullptr;
        const bool own = unit && unit->owner == app_.local_player;
        if (debug_on())
            std::fputs(fmt::format("select click at {} {} -> {}\n", p_.first, p_.second,
                                   own ? fmt::format("Some({})", *u) : std::string("None"))
                           .c_str(),
                       stderr);
        if (in_.ctrl && own) {
            app_.select_same_type_on_screen(unit->unit_type);
        } else if (!in_.shift) {
            // A foreign unit is always selected alone. The frame ends here, so `right_was_down` is
            // updated by hand in place of the skipped `right_button`.
            if (u && !own) {
                app_.selection.assign(1, *u);
                app_.refresh_commands();
                app_.play("ui_click");
                app_.drag_start.reset();
                app_.right_was_down = in_.mouse_right && over_;
                return false;
            }
            // A plain click on empty ground clears the selection, while with shift held a click on
            // ground or a foreign unit leaves it alone.
            if (own) app_.selection.assign(1, *u);
            else app_.selection.clear();
        } else if (own) {
            app_.select_unit(*u, true);
        }
        app_.refresh_commands();
        app_.play_selected();
        return true;
    }

    bool hit(const Rect& r) const { return dispatch::contains(r, p_.first, p_.second); }

    void console_click() {
        // Selection wireframes, with two units or more.
        std::optional<std::size_t> wireframe;
        // The hit is only noted at first, because command buttons and cargo slots take the click
        // ahead of a wireframe.
        const std::size_t count = app_.selection.size();
        if (count >= 2)
            for (std::size_t i = 0; i < std::min(count, WIREFRAME_SLOTS) && !wireframe; ++i) {
                // Used when the layout lacks the control. Slots fill column by column in two rows:
                // 0 is at (168, 396), 1 at (168, 433) and 2 at (204, 396).
                const Rect fallback{static_cast<std::int32_t>(i / 2) * 36 + 168, i % 2 == 0 ? 396 : 433, 33, 34};
                const Rect r = console_control(app_, "statdata", 33 + static_cast<std::uint32_t>(i)).value_or(fallback);
                if (hit(app_.hud_rect("statdata", r))) wireframe = i;
            }
        const auto slots = app_.command_slots();
        for (std::size_t k = 0; k < slots.size(); ++k)
            if (hit(slots[k])) {
                app_.activate_command(k);
                return;
            }
        if (cargo_click()) return;
        if (wireframe) {
            const std::uint32_t id = app_.selection[*wireframe];
            // Shift takes the clicked unit out of the selection; a plain click keeps only that
            // unit.
            if (in_.shift) app_.selection.erase(app_.selection.begin() + static_cast<std::ptrdiff_t>(*wireframe));
            else app_.selection.assign(1, id);
            app_.refresh_commands();
            app_.play_selected();
            return;
        }
        if (const auto button = console_control(app_, "stat_f10", 1)) {
            const float s = app_.ui_scale;
            using vornakel::menu::round_to_i32;
            // Scales the control from console space to the window and adds the console's origin: x
            // 400 at scale 1.5 with origin 100 lands at 700.
            const Rect r{vornakel::saturating_add(round_to_i32(static_cast<float>(button->x) * s), app_.ui_origin.first),
                         vornakel::saturating_add(round_to_i32(static_cast<float>(button->y) * s), app_.ui_origin.second),
                         round_to_i32(static_cast<float>(button->w) * s), round_to_i32(static_cast<float>(button->h) * s)};
            if (hit(r) || hit(app_.menu_button_rect())) {
                open_dialog(app_, vornakel::menu::GameDialog::GameMenu, false);
                app_.dialog_button_held = true;  // the press that opened the menu clicks nothing in it
                app_.play("ui_click");
            }
        }
    }

    // A click on a carried unit of the one selected own transport unloads it.
    bool cargo_click() {
        const auto selected = app_.selected_units();
        if (selected.size() != 1 || selected.front()->owner != app_.local_player) return false;
        const sim::SimUnit& transport = *selected.front();
        // The two lists grow together, and passengers whose id no longer resolves are left out of
        // both, so index i means the same unit in `carried`, `sizes` and `controls`.
        std::vector<std::uint32_t> carried;
        std::vector<std::uint8_t> sizes;
        for (const std::uint32_t id : transport.passengers)
            if (const sim::SimUnit* c = app_.world.unit(id)) {
                carried.push_back(id);
                sizes.push_back(commands::space_required(app_.world, c->unit_type));
            }
        const auto controls = cargo_slots(sizes, commands::space_provided(app_.world, transport.unit_type));
        for (std::size_t i = 0; i < carried.size(); ++i) {
            // Zero or less means the unit has no control to click, and the test also protects the
            // unsigned cast below.
            if (controls[i] <= 0) continue;
            const auto r = console_control(app_, "statdata", static_cast<std::uint32_t>(controls[i]));
            if (!r || !hit(app_.hud_rect("statdata", *r))) continue;
            // In a network session the unload is queued as an action and the world is not changed
            // here. Otherwise it happens at once, and a refusal is shown to the player.
            if (app_.net) {
                app_.net->pending.emplace_back(sim::RecAct::UnloadOne{transport.id, carried[i]});
            } else if (const auto done = app_.world.unload_unit(transport.id, carried[i]); !done) {
                app_.show_sim_error(done.error());
            }
            app_.play("ui_click");
            // The click is used up even when the unload was refused, so it does not fall through
            // to a wireframe underneath.
            return true;
        }
        return false;
    }

    App& app_;
    const GameInput& in_;
    Point p_;
    bool over_;
    bool press_;
};

}  // namespace

bool debug_on() { return vornakel::Env::process().utf8("QM_VIEW_DEBUG").has_value(); }

// A step that returns false ends the frame, so picking a foreign unit or cancelling a target never
// reaches the minimap. The Pointer lives for one call; drags and held buttons persist in the App.
void pointer_step(App& app, const GameInput& in, Point p, bool over) {
    Pointer pointer(app, in, p, over);
    if (!pointer.left_button()) return;
    if (!pointer.right_button()) return;
    pointer.minimap();
}

}  // namespace qm_view::game_input

// The gamepad on the game screen: LT taps and Start, focus and choice inside an open radial, and
// plain play (radial openers, the minimap mode, the d-pad, orders, B's cancel chain, A's click,
// double tap and drag box).
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "app.hpp"
#include "commands_parts.hpp"
#include "game_input_parts.hpp"
#include "input_dispatch.hpp"

namespace qm_view {

namespace sim = vornakel::sim;
using vornakel::menu::GameDialog;
using Point = std::pair<std::int32_t, std::int32_t>;

namespace {

// LT released sooner than this, with nothing else held meanwhile, is a tap.
constexpr std::uint64_t LT_TAP_MS = 281;
// A second tap on the same unit type within this many milliseconds selects the type on screen.
constexpr std::uint64_t DOUBLE_TAP_MS = 350;
// A pad drag shorter than this (Manhattan, window pixels) is a click.
constexpr std::int64_t DRAG_MIN = 6;

// These are the values of WheelEntry::action that shortcut() switches on. choose() accepts
// everything up to SHORTCUT_SAVE_CAMERA, so that one must stay the highest.
constexpr std::uint64_t SHORTCUT_GAME_MENU = 0, SHORTCUT_OBJECTIVES = 1, SHORTCUT_IDLE = 2, SHORTCUT_ALERT = 3,
                        SHORTCUT_BASE = 4, SHORTCUT_MINIMAP = 5, SHORTCUT_CAMERA = 6, SHORTCUT_SAVE_CAMERA = 7;

// An entry with this button_set makes command() use the base card page, even when its forced flag
// is set.
constexpr std::uint16_t NO_FORCED_SET = 228;

// A time earlier than `since` counts as 0 instead of wrapping to a huge unsigned value.
std::uint64_t elapsed(std::uint64_t now, std::uint64_t since) { return now > since ? now - since : 0; }

// The unit type is itself the index into the string table. Without game data or an entry the name
// is empty.
std::string type_name(const App& app, std::uint16_t unit_type) {
    const std::string* name = app.game_data ? app.game_data->strings.get(unit_type) : nullptr;
    return name ? *name : std::string();
}

// The focused slot for a stick, or none when it points nowhere (short, not finite, out of range).
std::optional<std::size_t> stick_slot(const PadVec& v, std::size_t slots) { return stick_slice(v.x, v.y, slots); }

// One frame of pad input, built and run on the spot by handle_game_pad. It keeps references to the
// app and to the frame's input, so it must not outlive them; whatever has to last between frames
// (the LT hold, the drag, the radial, the minimap mode) is stored in App.
class PadFrameStep {
public:
    PadFrameStep(App& app, const GameInput& in, bool over)
        : app_(app), pad_(in.pad), shift_(in.shift), p_(in.pointer.value_or(Point{0, 0})), over_(over) {}

    // False when the frame goes on to the keyboard.
    bool run() {
        // Runs before anything can return, so the LT record is kept up to date even in a frame
        // that Start or a radial takes.
        const bool lt_tap = lt_rules();
        if (pad_.start_pressed) {
            // Start drops the radial and the minimap mode first, so neither is still active behind
            // the menu.
            app_.close_pad_radial();
            app_.pad_minimap_mode = false;
            game_input::open_dialog(app_, GameDialog::GameMenu, true);
            app_.play("ui_click");
            return true;
        }
        if (app_.pad_radial_open) {
            radial(lt_tap);
            return true;
        }
        return plain(lt_tap);
    }

private:
    bool lt_rules() {
        const std::uint64_t now = app_.pad_millis();
        // The record starts with any_held as it is now, so a button that was already down when LT
        // went down rules out a tap.
        if (!app_.lt_hold && pad_.lt_held) app_.lt_hold = std::pair{now, pad_.any_held};
        if (!app_.lt_hold) return false;
        if (pad_.lt_held) {
            // Once another button has been seen, the flag stays set until LT is released.
            app_.lt_hold->second = app_.lt_hold->second || pad_.any_held;
            return false;
        }
        // Decided on the first frame with LT up. Pressed at 1000 ms, a release at 1280 is a tap
        // and one at 1281 is not. The record is then cleared, so one press gives at most one tap.
        const bool tap = !app_.lt_hold->second && elapsed(now, app_.lt_hold->first) < LT_TAP_MS;
        app_.lt_hold.reset();
        return tap;
    }

    // The slots the current page shows, capped at the ring's slices; 0 without a current page.
    std::size_t page_slots() const {
        // wheel_entries and wheel_pages are separate lists, so the page must be inside both. A
        // result above 0 therefore lets focus() index wheel_pages directly.
        if (app_.wheel_page >= app_.wheel_entries.size() || app_.wheel_page >= app_.wheel_pages.size()) return 0;
        return std::min(app_.wheel_entries[app_.wheel_page], WHEEL_SLICES);
    }

    void radial(bool lt_tap) {
        const std::uint8_t kind = app_.wheel_kind;
        // Each opener toggles: RT closes kind 1 and an LT tap closes kind 2, while on another kind
        // they switch to their own. These frames end here, without moving the focus or choosing.
        if (pad_.rt_pressed) {
            if (kind != 1) app_.open_pad_radial(1);
            else app_.close_pad_radial();
            return;
        }
        if (lt_tap) {
            if (kind != 2) app_.open_pad_radial(2);
            else app_.close_pad_radial();
            return;
        }
        if (pad_.lb_pressed || pad_.rb_pressed) {
            if (kind != 0) {
                app_.open_pad_radial(0);
                return;
            }
            const std::size_t pages = app_.wheel_entries.size();
            if (pages < 2) return;
            // LB steps back by adding pages - 1, which keeps the unsigned value from going below
            // 0: with three pages, page 0 goes to (0 + 2) % 3 = 2. LB and RB together add a full
            // round and leave the page as it is.
            const std::size_t step = (pad_.rb_pressed ? 1 : 0) + (pad_.lb_pressed ? pages - 1 : 0);
            const std::size_t next = (std::min(app_.wheel_page, pages - 1) + step) % pages;
            if (next != app_.wheel_page) {
                app_.wheel_page = next;
                // The new page may have fewer slots, so the focus starts again at the first.
                app_.wheel_focus = 0;
                app_.play("ui_move");
            }
            return;
        }
        const std::size_t before = app_.wheel_focus;
        // The focus moves before A is read, so a stick move and A in the same frame choose the new
        // slot. The sound plays once, and only if the focus ends up somewhere else.
        focus();
        if (app_.wheel_focus != before) app_.play("ui_move");
        if (pad_.a_pressed) choose();
        else if (pad_.b_pressed) app_.close_pad_radial();
        else if (pad_.x_pressed && kind == 2) app_.assign_focused_group();
    }

    void focus() {
        const std::size_t slots = page_slots();
        if (slots == 0) return;
        // The right stick is read last and wins when both point at a slot. A stick at rest leaves
        // the focus where it was.
        for (const PadVec& stick : {pad_.left_stick, pad_.right_stick})
            if (const auto s = stick_slot(stick, slots)) app_.wheel_focus = *s;
        // The sticks can reach all slots of the page, but the d-pad walks only the m that have
        // entries.
        const std::size_t m = std::min(app_.wheel_pages[app_.wheel_page].entries.size(), WHEEL_SLICES);
        if (m == 0) return;
        // left, right, up, down
        constexpr std::array<bool, 4> BACK{true, false, true, false};
        for (std::size_t d = 0; d < 4; ++d) {
            if (!pad_.dpad_pressed[d]) continue;
            const std::size_t f = app_.wheel_focus;
            // The walk wraps: with five entries, back from 0 gives 4 and forward from 4 gives 0.
            // From an empty slot (f >= m), back goes to the last entry and forward to the first.
            const std::size_t next = f >= m ? (BACK[d] ? m - 1 : 0) : (BACK[d] ? (f + m - 1) % m : (f + 1) % m);
            if (next < slots) app_.wheel_focus = next;
        }
    }

    void choose() {
        if (app_.wheel_page >= app_.wheel_pages.size()) return;
        const auto& entries = app_.wheel_pages[app_.wheel_page].entries;
        // The focus can rest on a slot without an entry; A does nothing there and the radial stays
        // open.
        if (app_.wheel_focus >= entries.size()) return;
        // A copy: closing the radial drops the pages.
        const WheelEntry e = entries[app_.wheel_focus];
        // Command and group entries are told apart first; any other action above the last shortcut
        // is ignored.
        if (e.action == WHEEL_COMMAND) command(e);
        else if (e.action == WHEEL_GROUP) group(e);
        else if (e.action <= SHORTCUT_SAVE_CAMERA) shortcut(e);
    }

    void command(const WheelEntry& e) {
        if (!e.enabled) {
            app_.status(fmt::format("{} is not available yet", e.label));
            return;
        }
        // The radial may show a different card page from the one on the command card. The page is
        // remembered here, switched so that e.slot is looked up on the entry's own page, and put
        // back afterwards.
        const std::optional<std::uint16_t> before = app_.card_page;
        // reset_pad_radial closes without the click sound that close_pad_radial plays.
        app_.reset_pad_radial();
        if (e.button_set != NO_FORCED_SET && e.forced) app_.card_page = e.button_set;
        else app_.card_page.reset();
        app_.activate_command(e.slot);
        // A command that turns the card's page keeps the new page and opens the radial again; the
        // others return to the page from before.
        if (e.act == vornakel::Act::Card) app_.open_pad_radial(0);
        else app_.card_page = before;
        app_.tap_record.reset();
    }

    void group(const WheelEntry& e) {
        // The value is held to the number of groups before it is narrowed, so an out-of-range one
        // becomes n == size and is turned away below.
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(e.value, app_.control_groups.size()));
        if (!e.enabled) {
            app_.status(fmt::format("Group {} is empty: X assigns the selection", e.value));
            return;
        }
        app_.close_pad_radial();
        if (n >= app_.control_groups.size()) return;
        const auto& members = app_.control_groups[n];
        // Has to be worked out before recall_group, since it asks about the selection the player
        // had when choosing. If each selected unit was already in the group, choosing it also
        // centres the view on it. An empty selection does not count.
        const bool whole = !app_.selection.empty() && std::all_of(app_.selection.begin(), app_.selection.end(), [&](std::uint32_t id) {
            return std::find(members.begin(), members.end(), id) != members.end();
        });
        app_.recall_group(n);
        app_.last_group = n;
        if (whole) app_.centre_on_group(n);
    }

    void shortcut(const WheelEntry& e) {
        if (!e.enabled) {
            app_.status(fmt::format("{} is not saved yet", e.label));
            return;
        }
        // The radial closes before the action runs, so a dialog or the minimap mode does not start
        // with it still open.
        app_.close_pad_radial();
        switch (e.action) {
        case SHORTCUT_GAME_MENU: game_input::open_dialog(app_, GameDialog::GameMenu, true); break;
        case SHORTCUT_OBJECTIVES: game_input::open_dialog(app_, GameDialog::Objectives, true); break;
        case SHORTCUT_IDLE: next_idle(); break;
        case SHORTCUT_ALERT: app_.jump_to_last_alert(); break;
        case SHORTCUT_BASE: app_.center_on_base(); break;
        case SHORTCUT_MINIMAP:
            app_.pad_minimap_mode = true;
            app_.status("Minimap: A jumps there, B leaves");
            break;
        case SHORTCUT_CAMERA:
            // An empty camera slot gives no target, and then nothing moves or sounds. Slots count
            // from 0, but the message shows them from 1.
            if (const auto target = app_.camera_slot_target(static_cast<std::size_t>(e.value))) {
                app_.jump_camera_to(target->first, target->second);
                app_.status(fmt::format("Camera {}", e.value + 1));
                app_.play("ui_move");
            }
            break;
        case SHORTCUT_SAVE_CAMERA:
            // The check guards the write: a value past the last slot saves nothing.
            if (e.value < app_.camera_slots.size()) {
                app_.camera_slots[e.value] = app_.camera;
                app_.status(fmt::format("Camera {} saved", e.value + 1));
                app_.play("ui_click");
            }
            break;
        default: break;
        }
    }

    // Picks one idle unit, and the next one on each further call. It stores no position of its
    // own: the place in the list is found again from the first selected unit.
    void next_idle() {
        const std::vector<std::uint32_t> workers = app_.idle_units(true);
        const std::vector<std::uint32_t> army = app_.idle_units(false);
        const sim::SimUnit* first = app_.first_selected();
        const bool soldier = first && !commands::is_worker(app_.world, *first);
        const std::vector<std::uint32_t>* list = nullptr;
        // With a selected unit that is not a worker, idle army units come first; otherwise workers
        // do. Either way the other list is used when the preferred one is empty, so a chosen list
        // has at least one unit and the modulo below is never by 0.
        if (soldier && !army.empty()) list = &army;
        else if (!workers.empty()) list = &workers;
        else if (!army.empty()) list = &army;
        if (!list) {
            app_.status("No idle units");
            return;
        }
        // For idle units 4, 7 and 9, a selection starting with 4 leads to 7 and reads 2/3, and one
        // starting with 9 wraps to 4. If the selected unit is not in the list, the first is taken.
        std::size_t next = 0;
        if (!app_.selection.empty())
            if (const auto it = std::find(list->begin(), list->end(), app_.selection.front()); it != list->end())
                next = (static_cast<std::size_t>(it - list->begin()) + 1) % list->size();
        const std::uint32_t id = (*list)[next];
        app_.selection.assign(1, id);
        // The selection did not come from a tap, so an older tap must not pair with the next one
        // into a double tap.
        app_.tap_record.reset();
        if (const sim::SimUnit* u = app_.world.unit(id)) {
            const sim::Point p = commands::pixel_pos(*u);
            app_.jump_camera_to(p.x, p.y);
        }
        app_.refresh_commands();
        app_.play_selected();
        app_.status(fmt::format("Idle {} {}/{}", list == &army ? "army" : "worker", next + 1, list->size()));
    }

    // False when the frame goes on to the keyboard.
    bool plain(bool lt_tap) {
        // The openers are tested before the minimap mode, so they work from inside it and end it.
        // If several come at once, LB or RB wins over RT, and RT over an LT tap.
        if (pad_.lb_pressed || pad_.rb_pressed || pad_.rt_pressed || lt_tap) {
            app_.pad_minimap_mode = false;
            app_.open_pad_radial(pad_.lb_pressed || pad_.rb_pressed ? 0 : pad_.rt_pressed ? 1 : 2);
            return true;
        }
        if (pad_.view_pressed) {
            app_.pad_minimap_mode = !app_.pad_minimap_mode;
            app_.play("ui_click");
            return true;
        }
        if (app_.pad_minimap_mode) {
            if (pad_.a_pressed) {
                app_.jump_camera_to_minimap(p_.first, p_.second);
                app_.play("ui_click");
            } else if (pad_.b_pressed) {
                app_.pad_minimap_mode = false;
                app_.play("ui_click");
            }
            // The mode takes the whole frame, whatever was pressed, so the d-pad, orders and
            // clicks below do nothing while it is on.
            return true;
        }
        const auto& dpad = pad_.dpad_pressed;  // left, right, up, down
        if (dpad[0] || dpad[1]) {
            app_.pad_step_group(dpad[0] ? -1 : 1);
            return true;
        }
        if (dpad[2]) {
            app_.jump_to_last_alert();
            return true;
        }
        if (dpad[3]) {
            if (const sim::SimUnit* u = app_.first_selected()) {
                const sim::Point p = commands::pixel_pos(*u);
                app_.jump_camera_to(p.x, p.y);
                app_.play("ui_move");
            } else {
                app_.status("No unit selected");
            }
            return true;
        }
        if (pad_.x_pressed || pad_.y_pressed) {
            // While a target or site is pending, X and Y only remind the player. Otherwise X gives
            // the order and Y the same with the attack flag; with both down the flag is set.
            if (app_.targeting || app_.placing) app_.status("Confirm with A or cancel with B");
            else if (over_) app_.command_at(p_.first, p_.second, pad_.y_pressed, shift_);
            return true;
        }
        if (pad_.b_pressed) {
            app_.pad_cancel();
            return true;
        }
        if (pad_.a_pressed) {
            // Outside the field A presses buttons, even with a target pending, so the card can
            // still be used.
            if (!over_) app_.pad_primary(p_.first, p_.second);
            else if (app_.targeting) app_.execute_target(p_.first, p_.second);
            else if (app_.placing) app_.place_building(p_.first, p_.second);
            else {
                // The selection waits for the release, which tells a click from a box. LT is noted
                // now, so letting go of it before A still adds to the selection. drag_start and
                // last_pointer hold the box's two corners meanwhile.
                app_.pad_drag = App::PadDrag{p_, pad_.lt_held};
                app_.drag_start = p_;
                app_.last_pointer = p_;
            }
            return true;
        }
        // Reached only when no press above took the frame. With no drag under way the keyboard
        // gets its turn.
        if (!app_.pad_drag) return false;
        if (pad_.a_held) {
            app_.last_pointer = p_;
            return true;
        }
        // Copied out, because the drag is cleared before its start and add flag are used.
        const App::PadDrag drag = *app_.pad_drag;
        app_.pad_drag.reset();
        app_.drag_start.reset();
        // Widened to 64 bits so that the differences cannot overflow. From (100, 100), a release
        // at (103, 102) is 5 and a click, and one at (103, 103) is 6 and a box.
        const std::int64_t d = std::llabs(std::int64_t{drag.start.first} - p_.first) +
                               std::llabs(std::int64_t{drag.start.second} - p_.second);
        if (d >= DRAG_MIN) app_.select_box_region(drag.start.first, drag.start.second, p_.first, p_.second, drag.add);
        else app_.pad_click_select(p_.first, p_.second, over_, drag.add);
        return true;
    }

    App& app_;
    const PadFrame& pad_;
    bool shift_;
    Point p_;
    bool over_;
};

}  // namespace

// Milliseconds since started_at, or 0 if the clock reads earlier. The tap timings compare values
// from here, so they share one origin.
std::uint64_t App::pad_millis() const {
    const Clock::time_point t = now();
    if (t <= started_at) return 0;
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(t - started_at).count());
}

bool App::handle_game_pad(const GameInput& in, bool over) {
    // An open drag or radial keeps the step running after the pad goes inactive; otherwise the
    // drag would never see its release.
    if (!in.pad.active && !pad_drag && !pad_radial_open) return false;
    return PadFrameStep(*this, in, over).run();
}

// A's press outside the field: the first command slot under the pointer, or else the menu button.
// Anywhere else nothing happens.
void App::pad_primary(std::int32_t x, std::int32_t y) {
    const auto slots = command_slots();
    for (std::size_t k = 0; k < slots.size(); ++k)
        if (dispatch::contains(slots[k], x, y)) {
            activate_command(k);
            return;
        }
    if (dispatch::contains(menu_button_rect(), x, y)) {
        game_input::open_dialog(*this, GameDialog::GameMenu, false);
        play("ui_click");
    }
}

// B undoes one layer per press, from the most passing to the most lasting: a pending target or
// site, the card page, queued production, the selection. With nothing left to undo it opens the
// game menu.
void App::pad_cancel() {
    if (targeting || placing) {
        targeting.reset();
        placing.reset();
        status("Order cancelled");
        return;
    }
    if (card_page) {
        card_page.reset();
        status("Command page: base");
        return;
    }
    std::size_t removed = 0;
    // Takes one item from each selected own building that has a queue, so one press can remove
    // several.
    for (const std::uint32_t id : selected_own_buildings()) {
        const sim::SimUnit* u = world.unit(id);
        if (!u || u->production_queue.empty()) continue;
        if (net) {
            // In a net game the removal is only put into net->pending and counted at once. Locally
            // it is done here and counts only when it succeeds and reports an item removed.
            net->pending.emplace_back(sim::RecAct::Dequeue{id});
            ++removed;
        } else if (const auto done = world.dequeue_production(id); !done) {
            show_sim_error(done.error());
        } else if (*done) {
            ++removed;
        }
    }
    // If no item was removed, even after an error, the chain goes on to the selection.
    if (removed > 0) {
        status("Removed the last queued item");
        play("ui_click");
        refresh_commands();
        return;
    }
    if (!selection.empty()) {
        selection.clear();
        tap_record.reset();
        refresh_commands();
        status("Selection cleared");
        return;
    }
    game_input::open_dialog(*this, GameDialog::GameMenu, false);
    play("ui_click");
}

void App::pad_click_select(std::int32_t x, std::int32_t y, bool over, bool add) {
    if (!over) return;
    const std::optional<std::uint32_t> hit = unit_at(x, y);
    const sim::SimUnit* u = hit ? world.unit(*hit) : nullptr;
    if (!u) {
        // A click on empty ground clears the selection, but not with LT held, so a missed add does
        // not lose the units.
        if (!add && !selection.empty()) {
            selection.clear();
            tap_record.reset();
            refresh_commands();
            status("Selection cleared");
        }
        return;
    }
    const std::uint16_t type = u->unit_type;
    if (u->owner == local_player) {
        const std::uint64_t t = pad_millis();
        if (add) {
            // Adding leaves tap_record alone and never counts as a double tap.
            select_unit(u->id, true);
        } else if (tap_record && tap_record->second == type && elapsed(t, tap_record->first) <= DOUBLE_TAP_MS) {
            select_same_type_on_screen(type);
            status(fmt::format("All {} selected", type_name(*this, type)));
            tap_record.reset();
        } else {
            tap_record = std::pair{t, type};
            selection.assign(1, u->id);
        }
        refresh_commands();
        play_selected();
        return;
    }
    // Read before the selection and commands are refreshed, so the message does not need u
    // afterwards. A unit of another owner is selected alone, even with LT held.
    const std::int32_t amount = u->resource_amount;
    selection.assign(1, u->id);
    tap_record.reset();
    refresh_commands();
    if (commands::is_resource(type)) status(fmt::format("{}: {}", type_name(*this, type), amount));
    else status(fmt::format("Enemy {}", type_name(*this, type)));
    play("ui_click");
}

}  // namespace qm_view

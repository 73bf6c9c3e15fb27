// Game-screen input of the App: one frame of keys, scrolling and the pointer, in a fixed order
// (chat line, health watch, pointer, gamepad, keys, scrolling, debug line, buttons, minimap).
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app.hpp"
#include "commands_parts.hpp"
#include "core/saturating.hpp"
#include "core/utf8.hpp"
#include "game_input_parts.hpp"

namespace qm_view {

using panewick::Key;
using panewick::MouseButton;
using vornakel::menu::GameDialog;
namespace sim = vornakel::sim;

// Merges keyboard, mouse and pad into the one GameInput the App keeps. The returned reference
// points at that member, so its contents last until the next call overwrites them.
const GameInput& App::assemble_game_input(WindowInput& window) {
    GameInput& in = game_input_frame;
    const bool pad = pad_frame.active;
    const bool pad_moves = pad && !pad_radial_open;
    const auto pressed = window.get_keys_pressed();
    in.keys.assign(pressed.begin(), pressed.end());
    if (pad) {
        in.keys.insert(in.keys.end(), pad_frame.keys.begin(), pad_frame.keys.end());
        in.pad = pad_frame;
    } else {
        // Emptied in place, so the lists keep their room for the next pad frame.
        in.pad.keys.clear();
        in.pad.menu_keys.clear();
        // A fresh PadFrame supplies the default for each field. The two cleared lists travel
        // through it by swap, so the move back resets everything else and still returns their
        // buffers.
        PadFrame idle;
        std::swap(idle.keys, in.pad.keys);
        std::swap(idle.menu_keys, in.pad.menu_keys);
        in.pad = std::move(idle);
    }
    // While the radial menu is open the pad neither pans nor contributes arrows, but its keys,
    // wheel and held modifiers still count.
    in.pad_motion = pad_moves ? std::pair{static_cast<float>(pad_frame.pan.x), static_cast<float>(pad_frame.pan.y)}
                              : std::pair{0.0f, 0.0f};
    // An active pad replaces the mouse position outright; the two are not blended.
    in.pointer = pad ? std::optional{pad_pointer} : pointer;
    const auto scroll = window.get_scroll();
    in.wheel = (scroll ? scroll->second : 0.0f) + (pad ? static_cast<float>(pad_frame.wheel) : 0.0f);
    const auto held = [&](Key a, Key b) { return window.is_key_held(a) || window.is_key_held(b); };
    in.ctrl = held(Key::LeftCtrl, Key::RightCtrl) || (pad && pad_frame.ctrl_held);
    in.alt = held(Key::LeftAlt, Key::RightAlt);
    in.shift = held(Key::LeftShift, Key::RightShift) || (pad && pad_frame.lt_held);
    const auto& arrows = pad_frame.arrows_held;  // left, right, up, down
    in.left = window.is_key_held(Key::Left) || (pad_moves && arrows[0]);
    in.right = window.is_key_held(Key::Right) || (pad_moves && arrows[1]);
    in.up = window.is_key_held(Key::Up) || (pad_moves && arrows[2]);
    in.down = window.is_key_held(Key::Down) || (pad_moves && arrows[3]);
    in.mouse_left = window.is_mouse_button_down(MouseButton::Left);
    in.mouse_right = window.is_mouse_button_down(MouseButton::Right);
    return in;
}

namespace game_input {

bool may_pause(const App& app) { return !app.mp.match_setup && !app.net; }

// Never clears `paused`, so opening a dialog cannot resume a match. With `first_only` and a dialog
// already up, the pause state stays as it was.
void open_dialog(App& app, GameDialog dialog, bool first_only) {
    // Read before the assignment below, which would make it true every time.
    const bool was_open = app.open_dialog.has_value();
    app.open_dialog = dialog;
    app.hovered_control.reset();
    if (may_pause(app) && !(first_only && was_open)) app.paused = true;
}

}  // namespace game_input

namespace {

// The size is tested before each append and a typed key adds one byte, so typing stops at exactly
// 200.
constexpr std::size_t CHAT_MAX_BYTES = 200;
constexpr std::size_t GROUP_CAP = 12;
// World pixels a frame at 60 frames a second, by scroll setting.
constexpr std::array<float, 7> SCROLL_SPEEDS{16, 24, 24, 32, 40, 48, 64};
// The edge-scroll directions, north first, clockwise.
constexpr std::array<std::pair<float, float>, 8> EDGE_DIRECTIONS{
    {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}}};

// Maps an option of 0 to 1 onto the seven table entries: 0.5 gives lround(3.0) = 3, so 32 pixels.
// The clamp keeps the index within 0 to 6, and NaN is caught first because clamp would let it
// through to lround.
float scroll_speed(float option) {
    const float o = std::isnan(option) ? 0.0f : std::clamp(option, 0.0f, 1.0f);
    return SCROLL_SPEEDS[static_cast<std::size_t>(std::lround(o * 6.0f))];
}

// These four helpers rely on A to Z and Key0 to Key9 being consecutive in the Key enum. `letter`
// and `digit` do not check their argument, so test it with `is_letter` or `is_digit` first.
bool is_letter(Key k) { return k >= Key::A && k <= Key::Z; }
bool is_digit(Key k) { return k >= Key::Key0 && k <= Key::Key9; }
char letter(Key k) { return static_cast<char>('a' + (static_cast<int>(k) - static_cast<int>(Key::A))); }
std::size_t digit(Key k) { return static_cast<std::size_t>(static_cast<int>(k) - static_cast<int>(Key::Key0)); }

// An empty line counts as blank too, since all_of is true for an empty range.
bool blank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    });
}

// The hotkey of a card button: the first character of its enabled label, upper-cased; 27 stands
// for Escape; anything else never matches.
std::optional<char> hotkey_of(const App& app, const vornakel::Button& b) {
    if (!app.game_data || b.enabled_string == 0) return std::nullopt;
    // String numbers in the button are one-based with 0 for none, so number 1 reads entry 0. The
    // zero test above also keeps the subtraction from wrapping.
    const std::string* label = app.game_data->strings.get(b.enabled_string - std::size_t{1});
    if (!label || label->empty()) return std::nullopt;
    const char c = (*label)[0];
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == 27) return c;
    return std::nullopt;
}

// Handles the keyboard and scrolling part of one frame. It holds only references, so whatever must
// survive to the next frame lives in the App. `chat_line` replaces the other steps while chat is
// open; otherwise the order is `health_watch`, `keys`, `scroll`.
class Frame {
public:
    Frame(App& app, const GameInput& in) : app_(app), in_(in) {}

    void chat_line() {
        bool send = false;
        for (const Key k : in_.keys) {
            if (k == Key::Backspace) {
                dispatch::pop_utf8(app_.chat_text);
            } else if (k == Key::Escape) {
                // Escape drops the line at once, even when Enter came earlier in the same frame's
                // list.
                app_.chat_open = false;
                app_.chat_text.clear();
                return;
            } else if (k == Key::Enter || k == Key::NumPadEnter) {
                // Only noted here, so keys that follow Enter in the same list still join the line
                // before it goes out.
                send = true;
            } else if (app_.chat_text.size() < CHAT_MAX_BYTES) {
                // Letters arrive in lower case whatever the state of shift, and keys outside these
                // three groups are ignored.
                if (k == Key::Space) app_.chat_text += ' ';
                else if (is_letter(k)) app_.chat_text += letter(k);
                else if (is_digit(k)) app_.chat_text += static_cast<char>('0' + digit(k));
            }
        }
        if (!send) return;
        std::string line = std::move(app_.chat_text);
        // A moved-from string has an unspecified value, so it is cleared explicitly before the
        // next line is typed.
        app_.chat_text.clear();
        app_.chat_open = false;
        if (!blank(line)) app_.send_chat(line);
    }

    // Compares each local unit's hit points with those stored on the previous run and records
    // where a loss happened. The new list is built in the scratch vector and then swapped in, so
    // both vectors keep their capacity.
    void health_watch() {
        std::vector<std::pair<std::uint32_t, std::int32_t>>& next = app_.health_scratch;
        next.clear();
        const auto& old = app_.health_watch;
        // Both lists are in unit order, so the search resumes where the last match was.
        std::size_t cursor = 0;
        for (const sim::SimUnit& u : app_.world.units) {
            if (u.owner != app_.local_player) continue;
            std::optional<std::int32_t> recorded;
            for (std::size_t n = 0; n < old.size(); ++n) {
                // The search wraps round, so it still finds a unit when the order has shifted.
                // With old ids 3, 5, 9 and unit 5 next, it matches on the second try and unit 9
                // then matches on the first. An empty old list skips the loop, so the modulo never
                // sees zero.
                const std::size_t j = (cursor + n) % old.size();
                if (old[j].first == u.id) {
                    recorded = old[j].second;
                    cursor = j + 1;
                    break;
                }
            }
            // A unit without a record, such as one just built, raises no alert. When several units
            // lose health in one frame, the last one in unit order sets the position.
            if (recorded && (!u.alive || u.hp < *recorded)) {
                const sim::Point p = commands::pixel_pos(u);
                app_.last_alert = std::pair{p.x, p.y};
            }
            // Dead units are left out, so a death raises its alert once and not again on later
            // frames.
            if (u.alive) next.emplace_back(u.id, u.hp);
        }
        std::swap(app_.health_watch, next);
    }

    // A key taken by level one never reaches level two. F10 with ctrl held, for example, is
    // refused by the first level and opens the menu through the second.
    void keys() {
        for (const Key k : in_.keys)
            if (!level_one(k)) level_two(k);
    }

    void scroll() {
        float f = 1.0f;
        // Scales speed to elapsed time: 1/60 second gives 1 and 1/30 gives 2. The cap of 4 keeps a
        // long stall from throwing the camera far away; with no frame time the factor stays 1.
        if (app_.frame_dt) f = std::isnan(*app_.frame_dt) ? 0.0f : std::clamp(*app_.frame_dt * 60.0f, 0.0f, 4.0f);
        const float ks = scroll_speed(app_.live_options.key_scroll);
        // The held flags become 0 or 1, so opposite arrows cancel out.
        float vx = ks * (static_cast<float>(in_.right) - static_cast<float>(in_.left)) + in_.pad_motion.first;
        float vy = ks * (static_cast<float>(in_.down) - static_cast<float>(in_.up)) + in_.pad_motion.second;
        if (app_.edge_scroll) {
            const float ms = scroll_speed(app_.live_options.mouse_scroll);
            // The mask keeps the index within the eight directions whatever value is stored.
            const auto [dx, dy] = EDGE_DIRECTIONS[*app_.edge_scroll & 7u];
            vx += ms * dx;
            vy += ms * dy;
        }
        if (vx == 0 && vy == 0) {
            // Standing still discards the leftover fraction, so the next scroll starts from a
            // whole pixel.
            app_.scroll_remainder = {0, 0};
        } else {
            // The camera moves in whole pixels and the fraction carries over. At 144 frames a
            // second and speed 16 a step is about 6.67: the first frame moves 6 and keeps 0.67,
            // the second reaches 7.33, moves 7 and keeps 0.33.
            const float rx = app_.scroll_remainder.first + f * vx;
            const float ry = app_.scroll_remainder.second + f * vy;
            const float tx = std::trunc(rx), ty = std::trunc(ry);
            app_.camera.first = vornakel::saturating_add(app_.camera.first, vornakel::trunc_to_i32(tx));
            app_.camera.second = vornakel::saturating_add(app_.camera.second, vornakel::trunc_to_i32(ty));
            // Infinity minus infinity is NaN, which would stay in the remainder for good, so a
            // non-finite sum restarts it at zero.
            app_.scroll_remainder = {std::isfinite(rx) ? rx - tx : 0.0f, std::isfinite(ry) ? ry - ty : 0.0f};
        }
        if (in_.wheel != 0) {
            // The wheel is not scaled by frame time. One notch at a mouse setting of 0.5 gives 1 *
            // 1.0 * 48 = 48 pixels, and a positive wheel moves the camera up. Negating in 64 bits
            // keeps the smallest 32-bit value from overflowing.
            const float step = in_.wheel * (app_.live_options.mouse_scroll + 0.5f) * 48.0f;
            app_.camera.second = vornakel::saturating_add(app_.camera.second, -std::int64_t{vornakel::trunc_to_i32(step)});
        }
        app_.clamp_camera();
    }

private:
    bool neither() const { return !in_.ctrl && !in_.alt; }
    bool alt_only() const { return in_.alt && !in_.ctrl; }
    bool ctrl_only() const { return in_.ctrl && !in_.alt; }
    // Exactly one of the two; ctrl and alt together are refused. Shift plays no part in any of
    // these four tests.
    bool one_of() const { return in_.ctrl != in_.alt; }
    bool lan_or_setup() const { return !game_input::may_pause(app_); }

    void dialog(GameDialog d) { game_input::open_dialog(app_, d, true); }

    void toggle_audio(bool& option) {
        option = !option;
        // `sent_volumes` has to be emptied here because the toggle changes only the option itself.
        app_.sent_volumes.reset();  // the next update sends the volumes again
    }

    // The keyboard's first level; false for a key it does not take.
    bool level_one(Key k) {
        switch (k) {
        case Key::Enter: case Key::NumPadEnter: {
            const bool observer_setup = app_.mp.match_setup && app_.local_player >= app_.world.players.size();
            // Returns true without opening chat, so in a replay or for an observer in a setup
            // Enter is swallowed and does not reach level two. A network session skips this test.
            if (!app_.net && (app_.replay || observer_setup)) return true;
            // Takes effect on the next frame: the remaining keys of this list still act as game
            // keys.
            app_.chat_open = true;
            app_.chat_text.clear();
            app_.play("ui_click");
            return true;
        }
        case Key::F10: if (!neither()) return false; dialog(GameDialog::GameMenu); return true;
        case Key::F11: if (!neither()) return false; dialog(GameDialog::Help); return true;
        case Key::F2: case Key::F3: case Key::F4: {
            if (!neither()) return false;
            // F2, F3 and F4 are taken as consecutive in the enum and give slots 0, 1 and 2. Shift
            // stores the camera, a plain press recalls it, and an empty slot does nothing though
            // the key still counts as taken.
            auto& slot = app_.camera_slots[static_cast<std::size_t>(k) - static_cast<std::size_t>(Key::F2)];
            if (in_.shift) {
                slot = app_.camera;
            } else if (slot) {
                app_.camera = *slot;
                app_.clamp_camera();
            }
            return true;
        }
        case Key::H: if (!alt_only()) return false; dialog(GameDialog::Help); return true;
        case Key::S:
            if (alt_only()) {
                // Clears the name and row of an earlier visit before the dialog opens, so nothing
                // stale is preselected.
                app_.save_name.clear();
                app_.save_selection.reset();
                app_.save_selection_path.reset();
                dialog(GameDialog::SaveGame);
                return true;
            }
            if (ctrl_only()) {
                toggle_audio(app_.live_options.sfx_enabled);
                return true;
            }
            return false;
        case Key::L: {
            // Loading is refused in a LAN session or a setup. Past this line pausing is therefore
            // allowed, which is why `paused` is set below without asking `may_pause`.
            if (!alt_only() || lan_or_setup()) return false;
            const bool was_open = app_.open_dialog.has_value();
            app_.open_dialog = GameDialog::LoadGame;
            app_.hovered_control.reset();
            if (!was_open) app_.paused = true;
            app_.save_selection.reset();
            app_.save_selection_path.reset();
            app_.select_save_row(0);  // the first save, when there is one, with its own file
            return true;
        }
        case Key::O: {
            if (!alt_only()) return false;
            app_.play("ui_click");
            // Options is a menu screen and not a game dialog, so the open dialog is closed first.
            // Whether one was open must be read before that reset, because it decides the pause.
            const bool was_open = app_.open_dialog.has_value();
            app_.open_dialog.reset();
            app_.hovered_control.reset();
            app_.options_from_game = true;
            app_.options_reset_prompt = false;
            app_.menu_screen = vornakel::menu::Options{};
            if (game_input::may_pause(app_) && !was_open) app_.paused = true;
            return true;
        }
        case Key::M:
            if (alt_only()) {
                dialog(GameDialog::GameMenu);
                return true;
            }
            if (ctrl_only()) {
                toggle_audio(app_.live_options.music_enabled);
                return true;
            }
            return false;
        case Key::X: if (!one_of()) return false; dialog(GameDialog::ExitConfirm); return true;
        case Key::Q:
            if (!one_of()) return false;
            // Outside a plain single match the key leads to the EndMission dialog; otherwise it
            // asks through QuitConfirm.
            dialog(lan_or_setup() ? GameDialog::EndMission : GameDialog::QuitConfirm);
            return true;
        case Key::C:
            if (!one_of()) return false;
            if (const sim::SimUnit* u = app_.first_selected()) {
                const sim::Point p = commands::pixel_pos(*u);
                app_.jump_camera_to(p.x, p.y);
            }
            return true;
        default: return false;
        }
    }

    // A plain letter or Escape that is the hotkey of a shown card button activates it.
    bool card_hotkey(Key k) {
        if (!neither()) return false;
        char wanted = 0;
        // Upper case matches what `hotkey_of` returns. Escape becomes 27 only while nothing is
        // being targeted or placed, so that a pending target or placement is cancelled first in
        // `level_two`.
        if (is_letter(k)) wanted = static_cast<char>(letter(k) - 'a' + 'A');
        else if (k == Key::Escape && !app_.targeting && !app_.placing) wanted = 27;
        else return false;
        const auto card = app_.current_card();
        if (!card) return false;
        for (std::size_t slot = 0; slot < card->first.size(); ++slot) {
            const vornakel::buttons::Slot& s = card->first[slot];
            // The first match wins. A button without a hotkey yields an empty optional, which
            // never equals `wanted`; a slot in any state but Hidden goes on to `activate_command`.
            if (s.state == vornakel::buttons::State::Hidden || hotkey_of(app_, s.button) != wanted) continue;
            app_.activate_command(slot);
            return true;
        }
        return false;
    }

    void game_menu_with_click() {
        // Passing false for `first_only` pauses the match even over an already open dialog, unlike
        // the `dialog` helper.
        game_input::open_dialog(app_, GameDialog::GameMenu, false);
        app_.play("ui_click");
    }

    void level_two(Key k) {
        // The card comes first, so a button whose hotkey is F or L hides the fog and leaderboard
        // toggles while it is shown.
        if (card_hotkey(k)) return;
        if (is_digit(k)) {
            const std::size_t n = digit(k);
            if (n == 0) return;  // the keyboard reaches groups 1 to 9
            std::vector<std::uint32_t>& group = app_.control_groups[n];
            if (in_.ctrl) {
                // Replaces the group with the first 12 selected units; an empty selection empties
                // it. Shift instead adds to the group, skipping duplicates and stopping at 12.
                group.assign(app_.selection.begin(),
                             app_.selection.begin() + static_cast<std::ptrdiff_t>(std::min(app_.selection.size(), GROUP_CAP)));
                app_.status(fmt::format("Group {} set", n));
            } else if (in_.shift) {
                for (const std::uint32_t id : app_.selection)
                    if (group.size() < GROUP_CAP && std::find(group.begin(), group.end(), id) == group.end())
                        group.push_back(id);
            } else {
                app_.recall_group(n);
            }
            return;
        }
        switch (k) {
        case Key::Equal: case Key::NumPadPlus:
            // Steps are by ratio between 0.25 and 4: from 1.0 up to 1.25 and then 1.56. After a
            // step cut short by a limit, going back does not retrace the same values: 4.0 drops to
            // 3.2.
            app_.game_speed = std::min(app_.game_speed * 1.25f, 4.0f);
            app_.status(fmt::format("Speed {:.2f}x", app_.game_speed));
            break;
        case Key::Minus: case Key::NumPadMinus:
            app_.game_speed = std::max(app_.game_speed / 1.25f, 0.25f);
            app_.status(fmt::format("Speed {:.2f}x", app_.game_speed));
            break;
        case Key::Space: app_.jump_to_last_transmission(); break;
        case Key::L: app_.leaderboard_shown = !app_.leaderboard_shown; break;
        case Key::Tab: {
            const auto idle = app_.idle_units(true);
            if (idle.empty()) break;
            app_.selection.assign(1, idle.front());
            if (const sim::SimUnit* u = app_.world.unit(idle.front())) {
                const sim::Point p = commands::pixel_pos(*u);
                app_.jump_camera_to(p.x, p.y);
            }
            app_.refresh_commands();
            app_.play_selected();
            break;
        }
        case Key::F10: game_menu_with_click(); break;
        case Key::F:
            // The message is chosen before the flip, so it names the state about to begin.
            app_.status(app_.fog_shown ? "Fog off" : "Fog on");
            app_.fog_shown = !app_.fog_shown;
            break;
        case Key::Home: app_.center_on_base(); break;
        case Key::Escape:
            // Each press undoes one layer: first a pending target or placement, then an open card
            // page, and only then does the menu open.
            if (app_.targeting || app_.placing) {
                app_.targeting.reset();
                app_.placing.reset();
            } else if (app_.card_page) {
                app_.card_page.reset();
            } else {
                game_menu_with_click();
            }
            break;
        default: break;
        }
    }

    App& app_;
    const GameInput& in_;
};

std::string debug_point(const std::optional<std::pair<std::int32_t, std::int32_t>>& p) {
    return p ? fmt::format("Some(({}, {}))", p->first, p->second) : std::string("None");
}

}  // namespace

void App::handle_game_input(const GameInput& in) {
    if (game_input_probe) game_input_probe(in);
    // The stores of the last match would compare its ids with the new match's units.
    if (input_generation != match_generation) {
        input_generation = match_generation;
        health_watch.clear();
        last_alert.reset();
        camera_slots = {};
    }
    Frame frame(*this, in);
    // While a line is being typed the whole rest of the frame is skipped, so keys do not double as
    // commands and the camera stays put.
    if (chat_open) {
        frame.chat_line();
        return;
    }
    frame.health_watch();
    // Without a pointer the position falls back to the corner, but `over` stays false, so nothing
    // is treated as a click on the map.
    const std::pair<std::int32_t, std::int32_t> p = in.pointer.value_or(std::pair{0, 0});
    last_pointer = p;
    const float s = std::max(ui_scale, 0.5f);
    // Only the vertical position is tested: with a view height of 400, a scale of 1.5 and
    // game_rect.y of 20, any y below 620 counts. The sum is taken in 64 bits so it cannot
    // overflow.
    const bool over =
        in.pointer &&
        std::int64_t{p.second} < std::int64_t{vornakel::menu::round_to_i32(static_cast<float>(view_size.second) * s)} +
                                     game_rect.y;
    // When the pad handler takes the frame, keys, scrolling and pointer are skipped, but the
    // health watch and `last_pointer` are already up to date.
    if (handle_game_pad(in, over)) return;
    frame.keys();
    frame.scroll();
    if (game_input::debug_on())
        std::fputs(fmt::format("mouse {} {} downL={} downR={} in_view={} start={}\n", p.first, p.second,
                               in.mouse_left, in.mouse_right, over, debug_point(drag_start))
                       .c_str(),
                   stderr);
    // Comes last, so an Escape in this frame cancels targeting before a click could use it, and a
    // camera set from the minimap is not shifted again by scrolling.
    game_input::pointer_step(*this, in, p, over);
}

}  // namespace qm_view

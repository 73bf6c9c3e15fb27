// The frame's input goes to exactly one screen, chosen by the App's screen flags in a fixed
// order; the handlers that live with the frame loop are here.
#include "input_dispatch.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

#include "app.hpp"
#include "game_dialog.hpp"
#include "core/saturating.hpp"
#include "pointer.hpp"

namespace qm_view {

using panewick::Key;
using panewick::MouseButton;
using vornakel::menu::GameDialog;

namespace dispatch {

// The far edges are summed in 64 bits, because x + w of two large 32-bit values would overflow: x
// = 2147483000 with w = 1000 ends at 2147484000. A rectangle with zero or negative width or height
// contains no point.
bool contains(const vornakel::ui::Rect& r, std::int32_t px, std::int32_t py) {
    return std::int64_t{px} >= r.x && std::int64_t{px} < std::int64_t{r.x} + r.w && std::int64_t{py} >= r.y &&
           std::int64_t{py} < std::int64_t{r.y} + r.h;
}

// The layout is tripled, its x shifted by 320, and the result scaled by area_height / 1440. With a
// 720-pixel area the scale is 0.5, so a control at x = 100, y = 50, w = 40 lands at game_x + 310,
// 75, with width 60.
vornakel::ui::Rect score_tab_rect(const vornakel::UiRect& c, std::int32_t game_x, std::int32_t area_height) {
    const float e = static_cast<float>(area_height) / 1440.0f;
    // Converting a float outside the 32-bit range to an integer is undefined, so it is clamped
    // first. The upper bound is the largest float below 2^31, since 2147483647 itself would round
    // up out of range. The cast drops the fraction.
    const auto t = [](float v) { return static_cast<std::int32_t>(std::clamp(v, -2147483648.0f, 2147483520.0f)); };
    return {vornakel::saturating_add(game_x, t((3.0f * static_cast<float>(c.x) + 320.0f) * e)),
            t(3.0f * static_cast<float>(c.y) * e), t(3.0f * static_cast<float>(c.w) * e),
            t(3.0f * static_cast<float>(c.h) * e)};
}

std::optional<std::string_view> save_name_text(Key key, bool shift) {
    static constexpr std::string_view LOWER = "abcdefghijklmnopqrstuvwxyz";
    static constexpr std::string_view UPPER = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    static constexpr std::string_view DIGITS = "0123456789";
    const auto k = static_cast<std::size_t>(key);
    // The subtraction below yields the alphabet index only while A to Z are consecutive in the Key
    // enum.
    if (key >= Key::A && key <= Key::Z) {
        const std::size_t i = k - static_cast<std::size_t>(Key::A);
        return (shift ? UPPER : LOWER).substr(i, 1);
    }
    // The key's own numeric value is the index into DIGITS, so this depends on Key1 to Key8 having
    // the values 1 to 8. Shift makes no difference to these keys.
    if (key >= Key::Key1 && key <= Key::Key8)
        return DIGITS.substr(k, 1);
    switch (key) {
    case Key::Key0: return shift ? ")" : "0";
    case Key::Key9: return shift ? "(" : "9";
    case Key::Minus: return shift ? "_" : "-";
    case Key::Period: return ".";
    case Key::Space: return " ";
    default: return std::nullopt;
    }
}

// An empty string stays empty. For a name ending in the bytes C3 A9, A9 matches the continuation
// pattern and the loop goes on; C3 does not, so it is removed and the loop ends with one whole
// character gone.
void pop_utf8(std::string& text) {
    // Continuation bytes are 10xxxxxx: drop them with the lead byte before them.
    while (!text.empty()) {
        const auto last = static_cast<unsigned char>(text.back());
        text.pop_back();
        if ((last & 0xC0) != 0x80)
            return;
    }
}

std::optional<char> letter_of(Key key) {
    if (key < Key::A || key > Key::Z)
        return std::nullopt;
    return static_cast<char>('A' + (static_cast<int>(key) - static_cast<int>(Key::A)));
}

// Steps are ratios, so up and down undo each other only away from the limits, apart from rounding.
// From 1.0, six steps up reach about 3.81 and the seventh is cut to 4.0; six steps down from there
// give about 1.05, not 1.0.
float replay_speed_up(float speed) { return std::min(speed * 1.25f, 4.0f); }
float replay_speed_down(float speed) { return std::max(speed / 1.25f, 0.25f); }

// The index matters only for a tab; the other actions keep the value 0. An empty result makes the
// caller treat the target as if the pointer were over nothing.
std::optional<ScoreAction> score_action_of(MpTarget target, std::uint64_t index) {
    using K = ScoreAction::Kind;
    switch (target) {
    case MpTarget::ScoreTab: return ScoreAction{K::Select, index};
    case MpTarget::SaveReplay: return ScoreAction{K::SaveReplay};
    case MpTarget::WatchReplay: return ScoreAction{K::WatchReplay};
    case MpTarget::Ok: return ScoreAction{K::Leave};
    default: return std::nullopt;
    }
}

// The result points into the layout's own control list, so it must not be used after that layout
// is destroyed or its controls change.
const vornakel::UiControl* control_with_id(const vornakel::UiDialog& layout, std::uint32_t id) {
    if (id == 0)
        return nullptr;
    for (const vornakel::UiControl& c : layout.controls)
        if (c.id == id)
            return &c;
    return nullptr;
}

// Missing art, a missing layout and a missing control all fall through to the same fallback.
vornakel::ui::Rect minimap_console_rect(const vornakel::ConsoleArt* art, vornakel::ui::Rect fallback) {
    if (art)
        if (const vornakel::UiDialog* layout = art->layout("minimap"))
            if (const vornakel::UiControl* c = control_with_id(*layout, 1))
                return {c->abs_rect.x, c->abs_rect.y, c->abs_rect.w, c->abs_rect.h};
    return fallback;
}

}  // namespace dispatch

namespace {

// The score screen's tab controls with the key each one stands for, in test order.
constexpr std::array<std::pair<std::uint32_t, Key>, 7> SCORE_TABS = {{
    {3, Key::V}, {4, Key::U}, {5, Key::T}, {6, Key::R}, {61, Key::F6}, {63, Key::W}, {7, Key::Enter},
}};

// The window's pressed keys followed by the pad's menu keys, without copying either.
struct MenuKeys {
    // Both spans borrow their keys, so the window's and the pad's key storage must stay alive and
    // unchanged while this is in use.
    std::span<const Key> window;
    std::span<const Key> pad;
    std::size_t size() const { return window.size() + pad.size(); }
    // Indexes past the window's keys continue into the pad's: with two window keys, index 2 is
    // pad[0]. The index is not checked against size().
    Key operator[](std::size_t i) const { return i < window.size() ? window[i] : pad[i - window.size()]; }
};

vornakel::ui::Rect to_rect(const vornakel::UiRect& r) { return {r.x, r.y, r.w, r.h}; }

std::uint32_t control_id(std::int32_t id) { return static_cast<std::uint32_t>(id); }

bool shift_held(const WindowInput& w) { return w.is_key_held(Key::LeftShift) || w.is_key_held(Key::RightShift); }

}  // namespace

bool App::multiplayer_game() const { return mp.match_setup.has_value(); }

// In pad pointer mode the App's own pointer is returned, which may be empty. Otherwise the mouse
// position is converted using the window size and shifted by the frame offset, so it can be
// compared with rectangles measured from the frame's origin.
std::optional<std::pair<std::int32_t, std::int32_t>> App::dialog_pointer(WindowInput& window) const {
    if (pad_pointer_mode)
        return pointer;
    const auto m = window.get_unscaled_mouse_pos();
    if (!m)
        return std::nullopt;
    const auto [ww, wh] = window.get_window_size();
    // The offset is widened before it is negated, because the lowest 32-bit value has no positive
    // 32-bit counterpart.
    return std::pair{vornakel::saturating_add(pointer::mouse_coordinate(m->first, ww), -std::int64_t{frame_offset.first}),
                     vornakel::saturating_add(pointer::mouse_coordinate(m->second, wh), -std::int64_t{frame_offset.second})};
}

// The order of the tests is the priority of the screens: intro, menu, briefing, result, options
// opened from the game, dialog or pause, replay, then the game itself. Each branch returns, so a
// screen opened by this frame's input gets its own input from the next frame on.
void App::dispatch_input(WindowInput& window) {
    const MenuKeys keys{window.get_keys_pressed(), pad_frame.menu_keys};
    const bool confirm_down = window.is_mouse_button_down(MouseButton::Left) || pad_frame.a_held;
    // Every frame ends with both flags on the button's state, whichever screen had the frame: a
    // press carried over from another screen is no click.
    struct Settle {
        App& app;
        bool down;
        // As a destructor this runs on every return path, after the chosen handler. Handlers
        // therefore still see the previous frame's button state in the flags while they run.
        ~Settle() { app.button_held = app.dialog_button_held = down; }
    } settle{*this, confirm_down};
    // A click is the press of the left button or the pad's confirm button.
    const auto click = [&](bool& held) {
        // Asking stores the new state, so a second call with the same flag in one frame returns
        // false. With the button down for three frames, only the first one reports a click.
        const bool pressed = confirm_down && !held;
        held = confirm_down;
        return pressed;
    };

    if (intro_playing) {
        // The click is read before the keys, but a skipping key returns first, so a key and a
        // click in the same frame skip one video, not two.
        const bool clicked = click(button_held);
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const Key k = keys[i];
            if (k == Key::Enter || k == Key::Escape || k == Key::Space) {
                play("ui_swish");
                advance_intro();
                return;
            }
        }
        // One click skips one video, however long the button stays down.
        if (clicked)
            advance_intro();
        return;
    }
    if (menu_shown) {
        handle_menu(window);
        return;
    }
    if (briefing_shown) {
        if (ready_room_shown) {
            std::optional<Key> under;
            if (pointer) {
                under = ready_button_at(pointer->first, pointer->second);
                // The sound plays only when the pointer enters a different button. Leaving all
                // buttons clears the memory, so coming back to the same one sounds again.
                if (under && under != hovered_ready_button) {
                    hovered_ready_button = under;
                    play("ui_move");
                } else if (!under) {
                    hovered_ready_button.reset();
                }
            }
            if (click(button_held) && under)
                briefing_key(*under);
        }
        // Keys reach the briefing whether or not the ready room is shown; only the pointer
        // handling depends on it.
        for (std::size_t i = 0; i < keys.size(); ++i)
            briefing_key(keys[i]);
        return;
    }
    if (game_result) {
        if (!mp.match_setup) {
            if (click(button_held) && pointer) {
                const auto [px, py] = *pointer;
                if (result_panel) {
                    // The presence of game_result selects this screen, while the value inside it
                    // selects the layout, so the two must not be confused.
                    const std::string_view name = *game_result ? "wmission" : "lmission";
                    const vornakel::UiDialog* layout = console_art ? console_art->layout(name) : nullptr;
                    if (const vornakel::UiControl* c =
                            layout ? dispatch::control_with_id(*layout, control_id(vornakel::menu::CONTROL_DEFAULT))
                                   : nullptr)
                        if (dispatch::contains(hud_rect(name, to_rect(c->abs_rect)), px, py))
                            result_key(Key::Enter);
                } else {
                    // The score layout comes from the glue art when that has one, otherwise from
                    // the console art. With neither, clicks do nothing and the keys still work.
                    const vornakel::UiDialog* layout = nullptr;
                    if (glue_art && glue_art->gluscore)
                        layout = &*glue_art->gluscore;
                    else if (console_art)
                        layout = console_art->layout("gluscore");
                    if (layout)
                        for (const auto& [id, key] : SCORE_TABS)
                            if (const vornakel::UiControl* c = dispatch::control_with_id(*layout, id))
                                if (dispatch::contains(dispatch::score_tab_rect(c->abs_rect, game_x, game_rect.h), px,
                                                       py)) {
                                    // A click is turned into the key its tab stands for, so mouse
                                    // and keyboard share result_key. The break keeps overlapping
                                    // tabs from sending two keys for one click.
                                    result_key(key);
                                    break;
                                }
                }
            }
            for (std::size_t i = 0; i < keys.size(); ++i)
                result_key(keys[i]);
            return;
        }
        handle_mp_score_input(window, keys.window, keys.pad, click(button_held));
        return;
    }
    if (options_from_game) {
        handle_menu(window);
        // The check comes after handle_menu so that leaving the options is noticed in the same
        // frame. The block below then puts the menu state back and returns control to the game.
        if (vornakel::menu::kind_of(menu_screen) == vornakel::menu::MenuKind::Options)
            return;
        options_from_game = false;
        menu_screen = vornakel::menu::Main{};
        open_dialog.reset();
        hovered_control.reset();
        paused = false;  // no LAN session to keep a pause of its own
        return;
    }
    // A paused game without a dialog also goes to the dialog handler, which is where a click,
    // Escape or F10 brings the game menu up.
    if (open_dialog || paused) {
        handle_game_dialog_input(window);
        return;
    }
    if (replay) {
        // The replay is tested again before each key, so the remaining keys are dropped once an
        // earlier one has ended it.
        for (std::size_t i = 0; i < keys.size() && replay; ++i)
            replay_key(keys[i]);
        return;
    }
    handle_game_input(assemble_game_input(window));
}

// The pointer is handled before the keys. A click that keeps the result screen open can thus be
// followed by one key action in the same frame.
void App::handle_mp_score_input(WindowInput& window, std::span<const Key> window_keys, std::span<const Key> pad_keys,
                                bool clicked) {
    const auto act = [&](const ScoreAction& a) {
        switch (a.kind) {
        case ScoreAction::Kind::Leave:
            play("ui_click");
            // The tab is reset so that the next score screen does not start on the one selected
            // here.
            mp.mp_score_tab = 0;
            open_menu();
            mp_enter_games();
            break;
        case ScoreAction::Kind::Select:
            mp.mp_score_tab = a.value;
            play("ui_click");
            break;
        case ScoreAction::Kind::SaveReplay:
            play("ui_click");
            save_replay();
            break;
        case ScoreAction::Kind::WatchReplay:
            play("ui_click");
            // The replay is loaded from the file just written, so when saving yields no path
            // nothing is loaded and the score screen stays.
            if (const auto path = save_replay())
                load_save(*path, true);
            break;
        case ScoreAction::Kind::Other: break;
        }
    };

    const MpHit* hit = nullptr;
    if (const auto p = dialog_pointer(window))
        hit = hit_at(mp.hits, p->first, p->second);
    const std::optional<ScoreAction> action = hit ? dispatch::score_action_of(hit->target, hit->index) : std::nullopt;
    // A tab of another index is another target here: each lights up and sounds on its own.
    if (action && mp.hover != std::pair{hit->target, hit->index}) {
        mp.hover = std::pair{hit->target, hit->index};
        play("ui_move");
    } else if (!action) {
        mp.hover.reset();
    }
    if (clicked && action)
        act(*action);
    // A click that left the screen already has the last word.
    if (!game_result)
        return;
    // Only the last recognised key counts: S followed by Escape in one frame leaves without
    // saving. Collecting first also keeps an action from running while later keys are still being
    // read.
    std::optional<ScoreAction> decided;
    const MenuKeys keys{window_keys, pad_keys};
    for (std::size_t i = 0; i < keys.size(); ++i) {
        switch (keys[i]) {
        case Key::O:
        case Key::Enter:
        case Key::Escape: decided = ScoreAction{ScoreAction::Kind::Leave}; break;
        case Key::S: decided = ScoreAction{ScoreAction::Kind::SaveReplay}; break;
        case Key::W: decided = ScoreAction{ScoreAction::Kind::WatchReplay}; break;
        default: break;
        }
    }
    if (decided)
        act(*decided);
}

// Works in stages: open the menu if no dialog is up, then keys, wheel, hover and finally the
// click. A key that runs a dialog action ends the frame here, so one frame cannot run a button by
// key and another by click.
void App::handle_game_dialog_input(WindowInput& window) {
    const MenuKeys keys{window.get_keys_pressed(), pad_frame.menu_keys};
    const auto p = dialog_pointer(window);
    bool button = window.is_mouse_button_down(MouseButton::Left);
    bool shift = shift_held(window);
    std::int32_t wheel = 0;
    // Only the sign of the scroll is kept, inverted so that scrolling up gives -1 and moves the
    // help text towards its start. The pad's wheel is added afterwards.
    if (const auto s = window.get_scroll())
        wheel = s->second > 0 ? -1 : s->second < 0 ? 1 : 0;
    if (pad_frame.active) {
        button = button || pad_frame.a_held;
        shift = shift || pad_frame.lt_held;
        wheel += pad_frame.wheel;
    }
    const bool clicked = button && !dialog_button_held;
    dialog_button_held = button;
    const bool multi = multiplayer_game();

    if (!open_dialog) {
        bool open = clicked;
        for (std::size_t i = 0; i < keys.size() && !open; ++i)
            open = keys[i] == Key::Escape || keys[i] == Key::F10;
        // The press that opens the menu ends here, so the same Escape does not also act on a
        // button of the new dialog. Only a game without a match setup is paused.
        if (open) {
            open_dialog = GameDialog::GameMenu;
            hovered_control.reset();
            if (!multi)
                paused = true;
        }
        return;
    }

    // The kind is copied, so the rest of the frame keeps working on the dialog it began with even
    // if an action changes open_dialog.
    const GameDialog kind = *open_dialog;
    const std::vector<std::int32_t> disabled = game_dialog_disabled(kind);
    const auto enabled = [&](std::int32_t id) {
        return std::find(disabled.begin(), disabled.end(), id) == disabled.end();
    };
    // True when the key ran a dialog action, which ends the frame's dialog handling.
    const auto press = [&](char32_t ch) {
        // Returns false both for a character without a button and for a disabled button, so the
        // key loop carries on with the next key.
        const auto b = vornakel::menu::button_for_key(kind, multi, ch);
        if (!b || !enabled(b->control))
            return false;
        game_dialog_action(b->action);
        return true;
    };

    for (std::size_t i = 0; i < keys.size(); ++i) {
        const Key k = keys[i];
        if (kind == GameDialog::KeystrokeHelp) {
            if (k == Key::Down) {
                ++help_scroll;
                continue;
            }
            if (k == Key::Up) {
                help_scroll = help_scroll > 0 ? help_scroll - 1 : 0;
                continue;
            }
        }
        if (kind == GameDialog::SaveGame) {
            if (k == Key::Backspace) {
                dispatch::pop_utf8(save_name);
                continue;
            }
            // The limit counts bytes, not characters. A key whose text is added is used up by the
            // continue, so typing a name does not set off the dialog's letter shortcuts.
            if (const auto text = dispatch::save_name_text(k, shift);
                text && save_name.size() + text->size() <= dispatch::SAVE_NAME_MAX) {
                save_name += *text;
                continue;
            }
        }
        if (k == Key::Enter || k == Key::NumPadEnter) {
            // Enter and Escape are looked up by their ASCII control codes, 13 and 27; letters
            // below use their upper-case form whether or not Shift is held.
            if (press(13))
                return;
        } else if (k == Key::Escape) {
            if (press(27))
                return;
        } else if (k == Key::F10) {
            // F10 closes the game menu it can open, and does nothing in the other dialogs.
            if (kind == GameDialog::GameMenu) {
                game_dialog_action(vornakel::menu::action::RETURN_TO_GAME);
                return;
            }
        } else if (const auto letter = dispatch::letter_of(k)) {
            if (press(static_cast<char32_t>(*letter)))
                return;
        }
    }
    // The sum is made in signed 64 bits: at scroll 0 a wheel step of -1 gives -1 and is raised to
    // 0, where unsigned arithmetic would wrap to 4294967295.
    if (kind == GameDialog::KeystrokeHelp && wheel != 0)
        help_scroll = static_cast<std::uint32_t>(std::max<std::int64_t>(std::int64_t{help_scroll} + wheel, 0));

    // Without a pointer position the highlight stays as it was and a click has no effect.
    if (!p)
        return;
    const auto [px, py] = *p;
    const std::string_view layout_name = game_dialog_layout(kind);
    const vornakel::UiDialog* layout = console_art ? console_art->layout(layout_name) : nullptr;
    std::optional<vornakel::menu::DialogButton> hit;
    if (layout)
        for (const vornakel::menu::DialogButton& b : vornakel::menu::buttons(kind, multi)) {
            if (b.action == vornakel::menu::action::NONE)
                continue;
            const vornakel::UiControl* c = dispatch::control_with_id(*layout, control_id(b.control));
            if (c && dispatch::contains(hud_rect(layout_name, to_rect(c->abs_rect)), px, py)) {
                hit = b;
                break;
            }
        }
    // A disabled button is neither highlighted nor run, though it still stops the search for a
    // button beneath it.
    if (hit && enabled(hit->control))
        hovered_control = control_id(hit->control);
    else
        hovered_control.reset();

    if (!clicked)
        return;
    if (hit && enabled(hit->control)) {
        game_dialog_action(hit->action);
        return;
    }
    if (kind == GameDialog::SaveGame || kind == GameDialog::LoadGame) {
        const auto rows = dialog_list_rows(layout_name, save_list(0).size());
        for (std::size_t row = 0; row < rows.size(); ++row) {
            if (!dispatch::contains(rows[row], px, py))
                continue;
            select_save_row(row);
            play("ui_click");
            break;
        }
    } else if (kind == GameDialog::KeystrokeHelp) {
        if (const auto r = dialog_control_rect(); r && dispatch::contains(*r, px, py)) {
            // The top and bottom strips of the text area act as scroll buttons and scale with the
            // game area. At a height of 1080 the strip is 20 pixels, so in an area from 300 to
            // 700, rows 300 to 319 scroll up and 680 to 699 scroll down.
            const auto reach = static_cast<std::int32_t>(static_cast<float>(game_rect.h) / 480.0f * 9.3f);
            if (py < r->y + reach)
                help_scroll = help_scroll > 0 ? help_scroll - 1 : 0;
            else if (py >= r->y + r->h - reach)
                ++help_scroll;
        }
    }
}

void App::replay_key(Key key) {
    switch (key) {
    case Key::M:
    case Key::Escape: open_menu(); break;
    case Key::Q: quit_requested = true; break;
    case Key::R: {
        // From tick 0, as loading it did: the whole record rebuilt would stand at its end.
        vornakel::replay::SaveFile start = *replay;
        // Only the copy is cut back to the start; the loaded replay keeps its acts for playing
        // them again.
        start.save_tick = 0;
        start.recording.acts.clear();
        if (build_from_save(start)) {
            // The recording drives every player from the start.
            simple_ais.clear();
            campaign_ais.clear();
            // The cursor and the pause are reset only after a successful rebuild, so a failed one
            // leaves them alone. The click sound plays either way.
            replay_cursor = 0;
            replay_paused = false;
            status("Replaying from start");
        }
        play("ui_click");
        break;
    }
    case Key::Equal:
    case Key::NumPadPlus:
        game_speed = dispatch::replay_speed_up(game_speed);
        // The message is built from the limited speed, so at the top it keeps showing 4.00x.
        status(fmt::format("Replay speed {:.2f}x", game_speed));
        break;
    case Key::Minus:
    case Key::NumPadMinus:
        game_speed = dispatch::replay_speed_down(game_speed);
        status(fmt::format("Replay speed {:.2f}x", game_speed));
        break;
    case Key::Space:
        replay_paused = !replay_paused;
        // The flag has already been flipped here, so the text names the new state.
        status(replay_paused ? "Replay paused" : "Replaying");
        play("ui_click");
        break;
    default: break;
    }
}

}  // namespace qm_view

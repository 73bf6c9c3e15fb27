// Game-screen input of the App.

#include "app.hpp"

namespace qm_view {

using panewick::Key;
using panewick::MouseButton;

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
        PadFrame idle;
        std::swap(idle.keys, in.pad.keys);
        std::swap(idle.menu_keys, in.pad.menu_keys);
        in.pad = std::move(idle);
    }
    in.pad_motion = pad_moves ? std::pair{static_cast<float>(pad_frame.pan.x), static_cast<float>(pad_frame.pan.y)}
                              : std::pair{0.0f, 0.0f};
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

void App::handle_game_input(const GameInput&) {
    // Selection, orders, camera, control groups and chat come with the game screen. It runs
    // every frame: a run of frames is recorded once.
    if (stub_calls.empty() || stub_calls.back() != "handle_game_input")
        note_call("handle_game_input");
}

void App::center_on_base() {
    // Finding the town hall, start location or first unit comes with the camera operations.
    note_call("center_on_base");
}

}  // namespace qm_view

// Key codes of the window library, shared by every back end and by the application's input code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace panewick {

enum class Key : std::uint8_t {
    Key0, Key1, Key2, Key3, Key4, Key5, Key6, Key7, Key8, Key9,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12, F13, F14, F15,
    Down, Left, Right, Up,
    Apostrophe, Backquote, Backslash, Comma, Equal, LeftBracket, Minus, Period, RightBracket,
    Semicolon, Slash,
    Backspace, Delete, End, Enter, Escape, Home, Insert, Menu, PageDown, PageUp, Pause, Space, Tab,
    NumLock, CapsLock, ScrollLock,
    LeftShift, RightShift, LeftCtrl, RightCtrl,
    NumPad0, NumPad1, NumPad2, NumPad3, NumPad4, NumPad5, NumPad6, NumPad7, NumPad8, NumPad9,
    NumPadDot, NumPadSlash, NumPadAsterisk, NumPadMinus, NumPadPlus, NumPadEnter,
    LeftAlt, RightAlt, LeftSuper, RightSuper,
    Unknown,
    Count,
};

// Size of the per-key tables: every code up to and including Count.
inline constexpr std::size_t KEY_TABLE_SIZE = static_cast<std::size_t>(Key::Count) + 1;

// The key's name as written in its enumerator ("NumPadEnter").
std::string_view key_name(Key key);

}  // namespace panewick

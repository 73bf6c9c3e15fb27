/*
 * Maps a key to its printable name through a table indexed by the key's numeric value.
 */
#include <array>

#include "panewick/key.hpp"

namespace panewick {

namespace {

// Entries must stand in the order of the Key values, because key_name uses the value as the index.
// A name moved or left out shifts the ones after it, and a short list still compiles, with empty
// names at the end.
constexpr std::array<std::string_view, KEY_TABLE_SIZE> KEY_NAMES = {
    "Key0", "Key1", "Key2", "Key3", "Key4", "Key5", "Key6", "Key7", "Key8", "Key9",
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
    "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12", "F13", "F14", "F15",
    "Down", "Left", "Right", "Up",
    "Apostrophe", "Backquote", "Backslash", "Comma", "Equal", "LeftBracket", "Minus", "Period",
    "RightBracket", "Semicolon", "Slash",
    "Backspace", "Delete", "End", "Enter", "Escape", "Home", "Insert", "Menu", "PageDown", "PageUp",
    "Pause", "Space", "Tab",
    "NumLock", "CapsLock", "ScrollLock",
    "LeftShift", "RightShift", "LeftCtrl", "RightCtrl",
    "NumPad0", "NumPad1", "NumPad2", "NumPad3", "NumPad4", "NumPad5", "NumPad6", "NumPad7",
    "NumPad8", "NumPad9",
    "NumPadDot", "NumPadSlash", "NumPadAsterisk", "NumPadMinus", "NumPadPlus", "NumPadEnter",
    "LeftAlt", "RightAlt", "LeftSuper", "RightSuper",
    "Unknown", "Count",
};

}  // namespace

// A value outside the table gives "Unknown" instead of reading past the end.
std::string_view key_name(Key key) {
    const auto i = static_cast<std::size_t>(key);
    return i < KEY_NAMES.size() ? KEY_NAMES[i] : std::string_view{"Unknown"};
}

}  // namespace panewick

/*
 * Translates an X key symbol into the library's Key: contiguous symbol runs are mapped by
 * arithmetic, the rest through a switch, and a symbol with no counterpart gives nullopt so that
 * the caller can ignore the key.
 */
#include <optional>

#include "os/posix/x11/x11_window.hpp"

namespace panewick::x11 {

namespace {

// Relies on the Key enumerators after `first` being declared consecutively in symbol order;
// inserting or reordering one inside a run would silently shift the keys that follow.
Key offset(Key first, unsigned long n) {
    return static_cast<Key>(static_cast<unsigned>(first) + static_cast<unsigned>(n));
}

}  // namespace

std::optional<Key> key_from_keysym(unsigned long s) {
    // The symbol 0x37, the digit 7, gives 0x37 - 0x30 = 7, so the result lies seven places after
    // Key0.
    if (s >= 0x30 && s <= 0x39) return offset(Key::Key0, s - 0x30);
    // Only the lower-case letter symbols: index 0 of a letter key is lower case whatever Shift does.
    if (s >= 0x61 && s <= 0x7a) return offset(Key::A, s - 0x61);
    if (s >= 0xffb0 && s <= 0xffb9) return offset(Key::NumPad0, s - 0xffb0);
    // Twelve symbols, F1 to F12: 0xffc9 - 0xffbe = 11 is the largest offset.
    if (s >= 0xffbe && s <= 0xffc9) return offset(Key::F1, s - 0xffbe);
    switch (s) {
    case 0x0020: return Key::Space;
    case 0x0027: return Key::Apostrophe;
    case 0x002c: return Key::Comma;
    case 0x002d: return Key::Minus;
    case 0x002e: return Key::Period;
    case 0x002f: return Key::Slash;
    case 0x003b: return Key::Semicolon;
    case 0x003d: return Key::Equal;
    case 0x005b: return Key::LeftBracket;
    case 0x005c: return Key::Backslash;
    case 0x005d: return Key::RightBracket;
    case 0x0060: return Key::Backquote;
    case 0xff08: return Key::Backspace;
    case 0xff09: return Key::Tab;
    case 0xff0d: return Key::Enter;
    case 0xff13: return Key::Pause;
    case 0xff14: return Key::ScrollLock;
    case 0xff1b: return Key::Escape;
    case 0xff50: return Key::Home;
    case 0xff51: return Key::Left;
    case 0xff52: return Key::Up;
    case 0xff53: return Key::Right;
    case 0xff54: return Key::Down;
    case 0xff55: return Key::PageUp;
    case 0xff56: return Key::PageDown;
    case 0xff57: return Key::End;
    case 0xff63: return Key::Insert;
    case 0xff67: return Key::Menu;
    case 0xff7f: return Key::NumLock;
    case 0xff8d: return Key::NumPadEnter;
    case 0xffaa: return Key::NumPadAsterisk;
    case 0xffab: return Key::NumPadPlus;
    case 0xffad: return Key::NumPadMinus;
    case 0xffae: return Key::NumPadDot;
    case 0xffaf: return Key::NumPadSlash;
    // Left and right modifiers have separate symbols and stay separate keys here.
    case 0xffe1: return Key::LeftShift;
    case 0xffe2: return Key::RightShift;
    case 0xffe3: return Key::LeftCtrl;
    case 0xffe4: return Key::RightCtrl;
    case 0xffe5: return Key::CapsLock;
    case 0xffe9: return Key::LeftAlt;
    case 0xffea: return Key::RightAlt;
    case 0xffeb: return Key::LeftSuper;
    case 0xffec: return Key::RightSuper;
    case 0xffff: return Key::Delete;
    default: return std::nullopt;
    }
}

}  // namespace panewick::x11

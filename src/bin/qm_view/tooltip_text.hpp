// The text of a command button's tooltip, shared by the command card and the gamepad wheel.
#pragma once

#include <string>
#include <string_view>

namespace qm_view {

// Code 3 switches tooltip text to the highlight colour, code 1 back to the normal one.
inline constexpr char TOOLTIP_HIGHLIGHT = '\x03';
inline constexpr char TOOLTIP_NORMAL = '\x01';

// A retail button string is its hotkey followed by its name. Gives the name without control
// characters, followed by " [K]" with the hotkey highlighted when that is an ASCII letter or
// digit (letters upper-cased).
std::string button_tooltip_text(std::string_view text);

}  // namespace qm_view

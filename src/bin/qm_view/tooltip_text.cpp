#include "tooltip_text.hpp"

#include <algorithm>

namespace qm_view {

std::string button_tooltip_text(std::string_view text) {
    // The hotkey is the whole first character, so a name that starts with a multi-byte one loses
    // no stray continuation bytes.
    std::size_t first = text.empty() ? 0 : 1;
    if (!text.empty() && (static_cast<unsigned char>(text[0]) & 0xC0) == 0xC0)
        while (first < text.size() && (static_cast<unsigned char>(text[first]) & 0xC0) == 0x80)
            ++first;
    const char hotkey = first == 1 ? text[0] : ' ';
    std::string label;
    label.reserve(text.size());
    std::copy_if(text.begin() + static_cast<std::ptrdiff_t>(first), text.end(), std::back_inserter(label),
                 [](char c) { return static_cast<unsigned char>(c) >= 32; });
    const bool letter = (hotkey >= 'a' && hotkey <= 'z') || (hotkey >= 'A' && hotkey <= 'Z');
    if (!letter && !(hotkey >= '0' && hotkey <= '9'))
        return label;
    const char shown = hotkey >= 'a' && hotkey <= 'z' ? static_cast<char>(hotkey - 'a' + 'A') : hotkey;
    label += " [";
    label += TOOLTIP_HIGHLIGHT;
    label += shown;
    label += TOOLTIP_NORMAL;
    label += ']';
    return label;
}

}  // namespace qm_view

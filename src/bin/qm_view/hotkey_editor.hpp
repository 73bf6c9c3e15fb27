// The hotkey editor's hit lists and the fixed controls of its screen, in the 2560 x 1440
// reference layout of the front end.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "menu.hpp"
#include "options_widgets.hpp"

namespace qm_view {

// One unit cell or command button as the last frame drew it, in framebuffer pixels.
struct HotkeyHit {
    std::uint16_t id = 0;  // unit id or action id
    std::int32_t x = 0, y = 0, w = 0, h = 0;
    bool holds(std::int32_t px, std::int32_t py) const { return vornakel::ui::holds_point({x, y, w, h}, px, py); }
    bool operator==(const HotkeyHit&) const = default;
};

// The race tabs Veveda, Vedadod, Vare, then the bottom buttons and the restore prompt's two.
inline constexpr std::array<RefBox, 3> HOTKEY_TABS = {{{811, 42, 261, 75}, {1090, 42, 261, 75}, {1369, 42, 261, 75}}};
inline constexpr RefBox HOTKEY_RESTORE = {354, 1302, 390, 84};
inline constexpr RefBox HOTKEY_SAVE = {1453, 1302, 378, 84};
inline constexpr RefBox HOTKEY_CANCEL = {1825, 1302, 378, 84};
inline constexpr RefBox HOTKEY_PROMPT_CONTINUE = {996, 813, 360, 66};
inline constexpr RefBox HOTKEY_PROMPT_CANCEL = {1387, 813, 360, 66};

// A tab holds the pixel by its left edge and width (and top and height), each placed on its own.
bool hotkey_tab_hit(const vornakel::menu::FrameGeometry& g, RefBox tab, std::pair<std::int32_t, std::int32_t> p);

// The tab that Tab moves to: Veveda, Vedadod, Vare, Veveda; any other value goes to Vedadod.
vornakel::menu::HotkeyRace next_hotkey_race(vornakel::menu::HotkeyRace race);

// The editor's development switches for its drawing, read from the environment once a frame.
struct HotkeyDrawSwitches {
    float unit_offset_x = 0.0f;   // VK_UNIT_OFFX
    float unit_offset_y = 0.0f;   // VK_UNIT_OFFY
    float key_px = 20.5f;         // VK_KEY_PX
    float key_scale = 1.07f;      // VK_KEY_YS
    float hint_phase = 0.2f;      // VK_HINT_PHASE
    float title_scale = 1.0f;     // VK_MORPH_YS
    float default_scale = 0.96f;  // VK_DEF_YS
    bool operator==(const HotkeyDrawSwitches&) const = default;

    static HotkeyDrawSwitches from_env();
};

// A switch's text as a finite 32-bit float, the whole text a decimal number; anything else (no
// text, junk, "nan", "inf") gives the fallback, so nothing is sized from it.
float drawing_switch(const char* text, float fallback);

// The string key and English fallback of a command card's title, by the card's label.
std::pair<std::string_view, std::string_view> hotkey_card_title(std::string_view label);

// "{race} {name}" with a name that begins with the race word losing that word (and the blanks
// around the rest) first, so it is never shown twice.
std::string hotkey_unit_line(std::string_view race_word, std::string_view name);

// An action label's first line and, when there is one, its second; lines end at "\n" or "\r\n".
std::pair<std::string_view, std::optional<std::string_view>> hotkey_label_lines(std::string_view label);

// The reference row of the details box's default line.
float hotkey_default_row(bool description, std::uint64_t share);

}  // namespace qm_view

// The hotkey editor's hit lists and the fixed controls of its screen, in the 2560 x 1440
// reference layout of the front end.
#pragma once

#include <array>
#include <cstdint>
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

}  // namespace qm_view

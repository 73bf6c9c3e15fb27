// The gamepad radial menus' pages and entries, as the radials build them and the game screen's
// gamepad input reads them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "buttons.hpp"

namespace qm_view {

// What an entry does: action tags 0 to 7 are the shortcut kinds, then a command and a group.
inline constexpr std::uint64_t WHEEL_COMMAND = 8;
inline constexpr std::uint64_t WHEEL_GROUP = 10;
// A ring has this many slices; no page shows more.
inline constexpr std::size_t WHEEL_SLICES = 12;

struct WheelEntry {
    std::uint64_t action = 0;  // 0-7 shortcut kind, WHEEL_COMMAND or WHEEL_GROUP
    std::uint64_t value = 0;   // camera slot of shortcuts 6 and 7, group number of a group
    std::string label;
    std::string help;
    std::uint64_t slot = 0;         // command entries: the card slot 0-8
    std::uint16_t forced = 0;       // command entries: 1 when the page shows a forced button set
    std::uint16_t button_set = 0;   // command entries: the page's button set
    std::uint16_t icon = 0xFFFF;    // none
    std::uint8_t enabled = 1;       // 0: choosing it explains instead of acting
    vornakel::Act act = vornakel::Act::Unclassified;
};

struct WheelPage {
    std::string title;
    std::vector<WheelEntry> entries;
};

}  // namespace qm_view

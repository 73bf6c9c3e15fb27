// Console geometry: the game area's derived scales and the console elements' rectangles, shared
// by the console's pieces and its tests.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui.hpp"
#include "ui_art.hpp"

namespace qm_view {

// What the console reads of the game area (x, y, width, height in window pixels).
struct ConsoleGeometry {
    std::int32_t ax = 0;     // area x
    std::int32_t ay = 0;     // area y
    std::int32_t aw = 1;     // area width
    std::int32_t h = 1;      // area height, the framebuffer's (at least 1)
    float s = 1.0f;          // window pixels per console unit, at least 0.5
    float spare = 0.0f;      // console units the area is wider than 640
    std::int32_t uw = 640;   // area width in console units, at least 320
    std::int32_t uh = 345;   // battlefield height above the console in console units, at least 180
    std::int32_t cx = 0;     // window x of console unit 0 for a centred 640-unit console
    float g = 1.0f / 3.0f;   // window pixels per 1440-line reference unit
};

ConsoleGeometry console_geometry(const vornakel::ui::Rect& game_area);

// A console element's rectangle in console units: the first control with `id` of layout
// `layout`, else `fallback` (no art, no such layout or no such control).
vornakel::ui::Rect console_element(const vornakel::ConsoleArt* art, std::string_view layout, std::uint32_t id,
                                   vornakel::ui::Rect fallback);

// Console elements the HUD draws, in console units.
inline constexpr vornakel::ui::Rect HUD_MINERALS{436, 0, 66, 20};
inline constexpr vornakel::ui::Rect HUD_GAS{504, 0, 66, 20};
inline constexpr vornakel::ui::Rect HUD_SUPPLY{572, 0, 66, 20};
inline constexpr vornakel::ui::Rect HUD_MINIMAP{6, 348, 128, 128};
inline constexpr vornakel::ui::Rect HUD_TERRAIN_BUTTON{3, 320, 64, 24};
inline constexpr vornakel::ui::Rect HUD_SHIELD_BUTTON{242, 441, 39, 36};
inline constexpr vornakel::ui::Rect HUD_PORTRAIT{413, 410, 60, 56};
inline constexpr vornakel::ui::Rect HUD_MENU_BUTTON{416, 388, 64, 20};

// Colours of the HUD's texts.
inline constexpr std::uint32_t HUD_RESOURCE_COLOUR = 0x10FC18;
inline constexpr std::uint32_t HUD_CLOCK_COLOUR = 0xC6DAFF;
inline constexpr std::uint32_t HUD_LOW_APM_COLOUR = 0xFF5C46;
inline constexpr std::uint32_t HUD_LEVEL_COLOUR = 0xDFDFFF;
inline constexpr std::uint32_t HUD_MENU_COLOUR = 0xFFFF47;

// One text the HUD hands to the glue text service, in reference units.
struct HudText {
    std::string text;
    std::uint32_t colour = 0;
    float x = 0, y = 0, size = 0;
    std::uint8_t face = 0;
    bool operator==(const HudText&) const = default;
};

// The game clock "mm:ss" of elapsed ticks (24 a second).
std::string hud_clock(std::uint64_t ticks);
// Actions a minute after `ticks` of 42 ms; 0 before the first game minute.
std::int64_t hud_apm(std::uint64_t actions, std::uint64_t ticks);

// The timing line of one profiled HUD frame: "hud: " and, for each mark after the first, its label
// and the milliseconds since the mark before, joined by " | ", then a line feed.
using HudMark = std::pair<std::string_view, std::chrono::steady_clock::time_point>;
std::string hud_profile_line(const std::vector<HudMark>& marks);

}  // namespace qm_view

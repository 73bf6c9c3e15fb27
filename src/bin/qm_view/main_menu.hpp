// The tables of the main menu scene (640 x 480 scene units) and its pure helpers: the clip
// rectangles and drawing order, the eight labels, the version line and the label masks.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "render.hpp"

namespace qm_view {

// A clip's rectangle relative to its entry's base point, in the order of MENU_CLIP_NAMES.
struct MenuClipRect {
    std::string_view name;
    float x, y, w, h;
};
inline constexpr std::array<MenuClipRect, 6> MENU_CLIP_RECTS = {{
    {"single", -20, 0, 425, 175},
    {"singleon", -40, -10, 425, 200},
    {"multi", -10, -5, 282, 270},
    {"multion", -52, -2, 330, 220},
    {"exit", -2, -4, 204, 182},
    {"exiton", 5, 0, 176, 160},
}};

// The clips of entries 0, 1 and 7 (Single Player, Multiplayer, Exit) in drawing order.
struct MenuClipSlot {
    std::uint64_t entry;
    bool hover;
};
inline constexpr std::array<MenuClipSlot, 6> MENU_CLIP_ORDER = {{
    {0, true}, {0, false}, {1, false}, {1, true}, {7, false}, {7, true},
}};

// The row of MENU_CLIP_RECTS (and of MenuLayers) of an entry's idle or hover clip.
constexpr std::size_t menu_clip_row(std::uint64_t entry, bool hover) {
    const std::size_t base = entry == 0 ? 0 : entry == 1 ? 2 : 4;
    return base + (hover ? 1 : 0);
}

// The base point of entry 0, 1 or 7.
constexpr std::pair<float, float> menu_entry_base(std::uint64_t entry) {
    if (entry == 1)
        return {78, 190};
    if (entry == 7)
        return {395, 320};
    return {0, 0};
}

// One label: its string key and fallback, x (the centre when centred, else the left edge), y
// and the width it is fitted to.
struct MenuEntry {
    std::uint64_t entry;
    std::string_view key;
    std::string_view fallback;
    float x, y, width;
    bool centred;
};
inline constexpr std::array<MenuEntry, 8> MENU_ENTRIES = {{
    {0, "gluMain-3", "Single Player", 149.67f, 116.33f, 119.67f, false},
    {1, "gluMain-4", "Multiplayer", 77.33f, 195.33f, 104.34f, false},
    {2, "gluMain-5", "Options", 79.0f, 347.33f, 75.0f, true},
    {3, "gluMain-6", "Collections", 79.5f, 374.33f, 104.0f, true},
    {4, "gluMain-8", "Hotkeys", 79.5f, 397.33f, 78.0f, true},
    {5, "gluMain-9", "Show Credits", 79.17f, 424.33f, 128.67f, true},
    {6, "gluMain-7", "View Intro", 79.33f, 449.33f, 93.67f, true},
    {7, "gluMain-1", "Exit", 509.5f, 325.33f, 34.34f, true},
}};

// Pre-rendered label coverage for pixel-exact comparisons at scene scale 3 (VK_TEXT_MASKS=1):
// (x, y) in pixels from the content box's left edge, columns from `split` on in the second colour.
struct LabelMask {
    std::span<const std::uint8_t> coverage;  // width x height, row-major
    std::int32_t x = 0, y = 0, split = 0;
    std::uint16_t width = 0, height = 0;
    std::array<std::uint8_t, 3> colour{}, second{};
};
// No coverage is shipped: the switch then draws no labels.
inline constexpr std::span<const LabelMask> LABEL_MASKS{};
inline constexpr std::span<const LabelMask> LABEL_HOVER_MASKS{};  // entries 0 and 1 while hovered

// Blends a mask into the frame; a record with fewer bytes than its size draws nothing.
void draw_label_mask(vornakel::Framebuffer& fb, std::int32_t box_x, const LabelMask& mask);

// The locale field of the version line: "enus" gives "enUS", a code under 4 bytes is upper-cased,
// bytes past the fourth are dropped; a code with a non-ASCII byte among its first four stays as it is.
std::string version_locale(std::string_view code);
// "1.8.4.10257 | <locale> | 64-bit".
std::string version_text(std::string_view locale);

}  // namespace qm_view

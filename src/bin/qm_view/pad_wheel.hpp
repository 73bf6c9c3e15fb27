// The gamepad radial menus' pages and entries, as the radials build them and the game screen's
// gamepad input reads them; the command pages of a selection, the stick's slice and the ring's
// drawing geometry.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "buttons.hpp"
#include "dds.hpp"

namespace vornakel::sim {
struct SimUnit;
}  // namespace vornakel::sim

namespace qm_view {

struct App;

// What an entry does: action tags 0 to 7 are the shortcut kinds, then a command and a group.
inline constexpr std::uint64_t WHEEL_COMMAND = 8;
inline constexpr std::uint64_t WHEEL_GROUP = 10;
// A ring has this many slices; no page shows more.
inline constexpr std::size_t WHEEL_SLICES = 12;
// A command page holds at most one card.
inline constexpr std::size_t WHEEL_PAGE_ENTRIES = 9;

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

// One page of the command radial for these units (copies, in selection order): the commands
// every unit's card shows, with the same action, action argument and condition argument. A
// forced set counts only for a single unit and not for the own-set page 228. `sets` is the
// installed button table; null or a set it lacks gives an empty card.
WheelPage wheel_page_for_selection(const App& app, std::span<const vornakel::sim::SimUnit> units, bool force,
                                   std::uint16_t set,
                                   const vornakel::button_sets::Sets* sets = vornakel::button_sets::INSTALL_SETS.get());

// The slice a stick points at on a ring of `slices`, slice 0 straight up and clockwise; none when
// it is pushed less than half way, reads outside -1..1 or there are no slices.
std::optional<std::size_t> stick_slice(float x, float y, std::size_t slices);

// The focused entry's help in the wheel's box: words joined while a line's characters (spaces
// not counted) stay within 57, at most 3 lines; a longer word stands alone and is not cut.
std::vector<std::string> wheel_help_lines(std::string_view help);

// Where one ring goes: its centre, outer and inner radius, and whether it is a dimmed neighbour.
struct WheelRing {
    std::int32_t x = 0, y = 0;
    float outer = 0, inner = 0;
    bool compact = false;
};

// What a ring's pixels are, worked out once for its geometry: for each pixel of the square
// around the centre its zone (RING_* below, or the slice 0-11), its opacity and, for slice
// pixels, the shade factor. The frames of one window size reuse it.
struct RingMask {
    float outer = 0, inner = 0;
    bool compact = false;
    std::int32_t half = 0;             // the square runs from -half to +half on both axes
    std::vector<std::uint8_t> zone;    // (2 half + 1)^2, row by row
    std::vector<std::uint8_t> alpha;
    std::vector<float> shade;
    // Per row, the first and one past the last column that is not skipped.
    std::vector<std::pair<std::int32_t, std::int32_t>> spans;
    // The ring already coloured for the slice colours it was last drawn with (0 focused, 1 with
    // an entry, 2 empty, per slice): each pixel its colour under its opacity, 0 where skipped.
    struct Layer {
        std::array<std::uint8_t, WHEEL_SLICES> kinds{};
        vornakel::DdsImage pixels;
    };
    std::vector<Layer> layers;  // the most recent last, at most RING_LAYERS and RING_LAYER_BYTES
};
inline constexpr std::uint8_t RING_SKIP = 255, RING_RIM = 254, RING_DIVIDER = 253, RING_HUB = 252;
// A mask keeps this many coloured layers, of at most these many bytes together (one always).
inline constexpr std::size_t RING_LAYERS = 4;
inline constexpr std::size_t RING_LAYER_BYTES = std::size_t{32} << 20;

// The mask of a ring geometry, built from the per-pixel rule.
RingMask ring_mask(float outer, float inner, bool compact);

}  // namespace qm_view

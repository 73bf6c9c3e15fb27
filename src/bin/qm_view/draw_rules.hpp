// Rules that every drawing phase of a match frame shares: when fog applies and what a viewer sees
// through it, world positions in pixels, player colours and the sheet direction of a facing.
#pragma once

#include <array>
#include <cstdint>
#include <utility>

#include "sim/world.hpp"

namespace qm_view {

// Fog is drawn while the fog key has it shown and either the viewer is a player whose map is not
// revealed, or an observer (an index outside the player list) in a match without a game setup.
bool fog_applies(const vornakel::sim::World& world, std::uint64_t local_player, bool fog_shown,
                 bool has_game_setup);

// The viewer's bit in the vision masks.
constexpr std::uint32_t viewer_bit(std::uint64_t local_player) {
    return static_cast<std::uint32_t>(local_player % 32);
}

// Whether a world point (pixels) lies on a tile the viewer sees now: false outside the map, true
// when the World keeps no vision data.
bool point_visible(const vornakel::sim::World& world, std::uint64_t local_player, std::int32_t x,
                   std::int32_t y);

// A World position (1/256 pixel) in whole pixels, cut toward zero.
constexpr std::int32_t world_pixel(std::int32_t fixed) { return fixed / 256; }

// A unit's pixel relative to the view's top-left world pixel.
inline std::pair<std::int32_t, std::int32_t> view_position(const vornakel::sim::SimUnit& u,
                                                           std::pair<std::int32_t, std::int32_t> camera) {
    return {world_pixel(u.x) - camera.first, world_pixel(u.y) - camera.second};
}

inline constexpr std::array<std::uint32_t, 12> SLOT_COLOURS = {
    0xFF2323, 0x0050FF, 0x00C8C8, 0xA03CDC, 0xFF8C00, 0x6E4628,
    0xE6E6E6, 0xE6DC28, 0x28B446, 0xDC6EA0, 0x7878FF, 0xB4B478,
};
// Chosen colours 1 to 22 at index 0 to 21.
inline constexpr std::array<std::uint32_t, 22> CHOSEN_COLOURS = {
    0xFFAAD2, 0xFF2323, 0xDCBE96, 0xFF8C00, 0x6E4628, 0xFAFA8C, 0xE6DC28, 0x828214,
    0xAAF028, 0x82BE82, 0x148C28, 0x00E6FA, 0x00C8C8, 0x0050FF, 0x14148C, 0x286E8C,
    0x828CB4, 0xA03CDC, 0xE628DC, 0xE6E6E6, 0x808080, 0x282828,
};
inline constexpr std::uint32_t UNKNOWN_CHOSEN_COLOUR = 0xE6E6E6;

constexpr std::uint32_t slot_colour(std::uint64_t slot) { return SLOT_COLOURS[slot % 12]; }

// The chosen colour of a slot in the player list that has one, else its slot colour.
std::uint32_t player_colour(const vornakel::sim::World& world, std::uint64_t slot);

// The sheet direction of a facing byte: one of 17 drawn directions, mirrored for the left half.
struct SheetDirection {
    std::uint8_t direction = 0;  // 0 to 16
    bool mirrored = false;
};
constexpr SheetDirection sheet_direction(std::uint8_t facing) {
    const unsigned d = facing > 251 ? 0u : (facing + 4u) >> 3;
    if (d < 17)
        return {static_cast<std::uint8_t>(d), false};
    return {static_cast<std::uint8_t>(32 - d), true};
}

}  // namespace qm_view

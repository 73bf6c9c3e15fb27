// Rules that every drawing phase of a match frame shares: when fog applies and what a viewer sees
// through it, world positions in pixels, player colours and the sheet direction of a facing.
#pragma once

#include <array>
#include <cstdint>
#include <utility>

#include "core/player_colours.hpp"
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

using vornakel::SLOT_COLOURS;

constexpr std::uint32_t slot_colour(std::uint64_t slot) { return SLOT_COLOURS[slot % 12]; }

// The chosen colour of a slot in the player list that has one (0xE6E6E6 for a number outside
// 1 to 22), else its slot colour.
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

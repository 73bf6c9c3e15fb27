/*
 * Answers what one viewer may see and which colour a slot is drawn in, reading the World without
 * changing it.
 */
#include "draw_rules.hpp"

namespace qm_view {

bool fog_applies(const vornakel::sim::World& world, std::uint64_t local_player, bool fog_shown,
                 bool has_game_setup) {
    if (!fog_shown)
        return false;
    if (local_player < world.players.size())
        return !world.players[local_player].cheat_map_revealed;
    return !has_game_setup;
}

bool point_visible(const vornakel::sim::World& world, std::uint64_t local_player, std::int32_t x,
                   std::int32_t y) {
    if (!world.vision)
        return true;
    // Checked before the division, since -5 / 32 is 0 in C++ and would count as the first tile.
    if (x < 0 || y < 0)
        return false;
    return world.vision->sees(viewer_bit(local_player), x / 32, y / 32);
}

std::uint32_t player_colour(const vornakel::sim::World& world, std::uint64_t slot) {
    // The World's own rule, which its minimap uses too; its owners are bytes.
    if (slot < world.players.size() && slot <= 0xFF)
        return world.minimap_colour(static_cast<std::uint8_t>(slot));
    // Also taken above 255, where the cast to a byte would pick another slot.
    return slot_colour(slot);
}

}  // namespace qm_view

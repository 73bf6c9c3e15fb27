// The AI script a map trigger started for a player. This holds the least the game loop needs:
// which script runs for whom, where the request placed it, and whether it has finished.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "aiscript.hpp"
#include "sim/order.hpp"

namespace vornakel::sim {
class World;
}

namespace vornakel::aiscript {

struct CampaignAi {
    std::uint8_t player = 0;
    std::uint32_t script = 0;       // the four id bytes, little-endian as the trigger stores them
    std::uint32_t at_location = 0;  // 1 when the request gave a location
    std::int32_t x = 0;             // the location's centre, pixels
    std::int32_t y = 0;
    bool done = false;
    std::uint64_t updates = 0;      // calls of update

    CampaignAi(std::uint8_t player_index, std::uint32_t script_id) : player(player_index), script(script_id) {}

    bool finished() const { return done; }
    // One step of the script; `target` is the enemy town hall the caller found.
    void update(sim::World& world, std::optional<sim::Point> target);
};

// Whether a script set holds the id: nothing when it does not, else whether its script has code.
// The later of two entries with one id counts.
std::optional<bool> find_script(const AiScriptSet& set, std::uint32_t id);

}  // namespace vornakel::aiscript

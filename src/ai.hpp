// The built-in computer player: plays a computer slot that runs no AI script.
//
// Its decision cycle is not part of this build yet: `update` only counts its calls, so the
// callers that run it every step (the game loop, the LAN commit) can be built and tested now.
#pragma once

#include <cstdint>
#include <optional>

#include "sim/order.hpp"

namespace vornakel::sim {
class World;
}

namespace vornakel::ai {

struct SimpleAi {
    std::uint64_t next_update_tick = 0;
    std::uint64_t next_wave_tick = 1200;
    std::uint64_t last_build_tick = 0;
    std::uint64_t last_defence_tick = 0;
    std::uint32_t wave = 0;
    std::optional<sim::Point> home;
    std::uint8_t player = 0;

    // Calls of `update` so far, with the target of the last one.
    std::uint64_t updates = 0;
    std::optional<sim::Point> last_target;

    explicit SimpleAi(std::uint8_t player_index) : player(player_index) {}

    // One step of the computer player; `target` is the enemy town hall the caller found.
    void update(sim::World& world, std::optional<sim::Point> target);
};

}  // namespace vornakel::ai

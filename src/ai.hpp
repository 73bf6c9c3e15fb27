// The built-in computer player: plays a computer slot that runs no AI script with a fixed rule
// set and no randomness. Every choice is a World command, so it is checked, recorded and
// replayed like a human player's, and a replay needs no computer players to come out the same.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "trigger.hpp"

#include "aiscript/campaign_ai.hpp"
#include "sim/order.hpp"
#include "sim/unit.hpp"

namespace vornakel::sim {
class World;
}

namespace vornakel::ai {

struct SimpleAi {
    std::uint64_t next_update_tick = 0;  // the next decision cycle runs at or after this tick
    std::uint64_t next_wave_tick = 1200;
    std::uint64_t last_build_tick = 0;   // last accepted build order or building morph
    std::uint64_t last_defence_tick = 0;
    std::uint32_t wave = 0;              // attack waves sent
    std::optional<sim::Point> home;      // first completed town hall, pixels; set once
    std::uint8_t player = 0;

    explicit SimpleAi(std::uint8_t player_index) : player(player_index) {}

    // One step of the computer player; `target` is the enemy town hall the caller found
    // (pixels). A decision cycle runs every 12 ticks, the first at the first call. Nothing
    // happens for a player outside the World's player list.
    void update(sim::World& world, std::optional<sim::Point> target);

    // The steps of the cycle, open for tests.
    void keep_workers_mining(sim::World& world) const;
    void try_build(sim::World& world, std::uint16_t building);
    // The Vedadod gas step: true when a geyser is free and an assimilator was asked for.
    bool try_gas(sim::World& world);
    // Trains at the least-loaded producer of the type; nothing while every one is busy.
    void try_train(sim::World& world, std::uint16_t unit_type) const;
    // Morphs the first larva into a skitter.
    void try_morph(sim::World& world) const;

    // Ids of the player's live army units in unit order; `gather` keeps those that are Idle or
    // stopped, `attack` all of them.
    std::vector<std::uint32_t> army(std::span<const sim::SimUnit> units) const;
    std::vector<std::uint32_t> gather(std::span<const sim::SimUnit> units) const;
    std::vector<std::uint32_t> attack(std::span<const sim::SimUnit> units) const;
};

// The read position in a match's append-only queue of AI-script requests. A new match (another
// generation) starts reading its queue from the start.
class ScriptRequestReader {
public:
    std::span<const TriggerScriptRequest> take(const std::vector<TriggerScriptRequest>& queue,
                                               std::uint64_t generation) {
        if (generation != generation_) {
            reader_ = {};
            generation_ = generation;
        }
        return reader_.take(queue);
    }
    std::size_t position() const { return reader_.position(); }

private:
    TriggerQueueReader<TriggerScriptRequest> reader_;
    std::uint64_t generation_ = 0;
};

// The AI scripts of a match that runs them: the running scripts, the request reader and the
// match they belong to.
struct MatchScripts {
    std::vector<aiscript::CampaignAi>& ais;
    ScriptRequestReader& requests;
    std::uint64_t generation = 0;
};

// Starts the scripts of the requests added since the last call: a request is skipped while an
// unfinished script of its player with its id runs, and when neither the main nor the expansion
// set has it (the main set first; a script there without code gives way to the expansion set).
void start_requested_scripts(const sim::World& world, MatchScripts& scripts);

// One simulation step of a match with computer players: with `scripts`, the new requests' scripts
// start and every script runs; then each built-in computer player in list order whose player runs
// no script, aimed at `World::enemy_town_hall` (its player, `preferred_enemy`); then
// `World::step`. The local game loop passes the local player as the preferred enemy, the LAN
// commit player 0 and no scripts.
void step_match(sim::World& world, std::span<SimpleAi> ais, std::uint8_t preferred_enemy,
                MatchScripts* scripts = nullptr);

}  // namespace vornakel::ai

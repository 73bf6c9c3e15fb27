// A running AI script: one thread of byte code for one player with its own program counter,
// wait time and bookkeeping, and the child threads the script started itself. Everything runs
// inside the deterministic simulation step: every order reaches the World through its commands,
// units are visited in unit order, and ordered containers keep the state comparable.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "aiscript.hpp"
#include "sim/order.hpp"
#include "sim/player.hpp"
#include "sim/unit.hpp"

namespace vornakel::sim {
class World;
}

namespace vornakel::aiscript {

inline constexpr std::size_t STEP_INSTRUCTION_CAP = 128;  // per thread and step
inline constexpr std::size_t CHILD_CAP = 16;              // children of one thread at a time
// The whole tree of a root thread: how deep children may nest below the root, and how many
// threads it may hold (the root counted). "L: Fork L" would otherwise nest without end.
inline constexpr std::size_t TREE_DEPTH_CAP = 16;
inline constexpr std::size_t TREE_THREAD_CAP = 256;
// Return points a thread keeps; a deeper Call forgets the oldest, so "L: Call L" cannot grow
// the stack for the whole match.
inline constexpr std::size_t CALL_STACK_CAP = 64;
inline constexpr std::uint64_t THREAD_RNG_START = 0x9e3779b97f4a7c15ull;
inline constexpr std::uint64_t REQUEST_PASS_TICKS = 24;

// A research or upgrade the script asked for and that is still to be started.
struct Research {
    std::uint8_t is_tech = 0;  // 1 tech, 0 upgrade
    std::uint8_t id = 0;
    std::uint8_t level = 0;  // wanted upgrade level; 0 for techs
    bool operator==(const Research&) const = default;
};

struct DefenceEntry {
    std::uint8_t count = 0;
    std::uint16_t unit_type = 0;
    bool operator==(const DefenceEntry&) const = default;
};

class CampaignAi {
public:
    // Decodes the script; every field at its start value.
    CampaignAi(std::uint8_t player, AiScript script);

    std::vector<AiInstruction> instructions;
    AiScript record;  // children are made from it
    std::uint32_t script = 0;  // the id's four bytes, little-endian as the map trigger stores them
    std::uint8_t player = 0;
    std::size_t pc = 0;  // index into instructions
    std::uint64_t wake_tick = 0;  // no instruction runs before this World tick
    bool done = false;            // the thread has ended
    std::vector<std::size_t> call_stack;
    std::vector<CampaignAi> children;
    std::set<std::uint16_t> forked_labels;  // every label this thread ever started a child at
    std::optional<sim::Point> start_point;  // pixels, from the request
    std::optional<sim::Point> guard_point;
    std::uint64_t rng = THREAD_RNG_START;
    bool town_started = false;  // worker upkeep and army top-up allowed
    bool army_topup = false;
    bool supply_upkeep = false;
    bool persistent = false;
    bool party_armed = false;
    std::vector<std::uint16_t> party_types;
    std::uint64_t attack_cooldown_until = 0;
    bool short_cooldown = false;
    std::uint8_t attack_credit = 0;
    bool finish_mark = false;
    std::uint8_t bunkers_built = 0;
    std::uint8_t turrets_built = 0;
    std::array<std::optional<DefenceEntry>, 8> defence{};  // 0-3 stock, 4-7 assign
    std::map<std::uint16_t, std::uint8_t> max_counts;
    std::vector<std::uint8_t> enemy_players;
    std::vector<std::pair<std::uint16_t, std::uint8_t>> build_requests;  // first-request order
    std::vector<Research> pending_research;
    std::uint8_t depth = 0;  // levels below the root thread
    std::uint64_t executed = 0;  // instructions run, for tests and measurements

    bool finished() const { return done; }

    // One simulation step of the thread and its children; `target` is the enemy town hall the
    // caller found for the player (pixels), passed on to every child.
    void update(sim::World& world, std::optional<sim::Point> target);
    // Starts a child at the first instruction at or after the byte offset `label`; nothing when
    // the thread has 16 children, forked there before, or the tree is full.
    void spawn_thread(std::uint16_t label);
    // Runs one instruction: true to go on with the next one in this step, false to stop.
    bool execute(sim::World& world, std::optional<sim::Point> target, const AiInstruction& ins);
    // The index of the first instruction at or after byte offset `label`.
    std::size_t label_index(std::uint16_t label) const;
    // This thread and all threads below it.
    std::size_t tree_size() const;

    // --- the economy (aiscript/requests.cpp) ---
    bool try_train(sim::World& world, std::uint16_t unit_type);
    bool try_train_or_morph(sim::World& world, std::uint16_t unit_type);
    static bool try_build(std::uint8_t player, sim::World& world, std::uint16_t unit_type);
    void maintain_supply(sim::World& world);
    void worker_upkeep(sim::World& world);
    void keep_workers_mining(sim::World& world);
    void army_top_up(sim::World& world);
    void request_build(sim::World& world, const AiInstruction& ins);
    void fill_build_request(sim::World& world, std::uint16_t unit_type, std::uint8_t count);
    void request_research(sim::World& world, const AiInstruction& ins);
    void try_pending_research(sim::World& world);
    // The 24-tick pass over research, build requests and stock entries, this thread and then
    // its children.
    void start_pending_research(sim::World& world);

    static std::int32_t training_count(std::uint8_t player, std::span<const sim::SimUnit> units,
                                       std::uint16_t unit_type);
    static std::int32_t town_halls(std::uint8_t player, std::span<const sim::SimUnit> units);
    static std::uint16_t town_hall_type(std::uint8_t player, std::span<const sim::Player> players);

    bool operator==(const CampaignAi&) const = default;

private:
    // Room left in the root's tree while an update runs; no part of the state.
    struct TreeRoom {
        std::size_t* threads = nullptr;
        bool operator==(const TreeRoom&) const { return true; }
    };
    TreeRoom room_;

    void update_in(sim::World& world, std::optional<sim::Point> target, std::size_t& threads);
    void jump(std::uint16_t label) { pc = label_index(label); }
};

// The worker type of a race; none for the neutral race.
std::optional<std::uint16_t> worker_type(sim::Race race);

}  // namespace vornakel::aiscript

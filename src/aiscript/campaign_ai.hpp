// A running AI script: one thread of byte code for one player with its own program counter,
// wait time and bookkeeping, and the child threads the script started itself. Everything runs
// inside the deterministic simulation step: every order reaches the World through its commands,
// units are visited in unit order, and ordered containers keep the state comparable.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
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

// A decoded script, read only, shared by a thread, its children and any other thread started
// with it: a 256-thread tree keeps one list, not 256 copies. Compared by content.
class SharedCode {
public:
    SharedCode() = default;
    explicit SharedCode(std::vector<AiInstruction> list)
        : list_(std::make_shared<const std::vector<AiInstruction>>(std::move(list))) {}

    std::span<const AiInstruction> view() const { return list_ ? std::span(*list_) : std::span<const AiInstruction>{}; }
    std::size_t size() const { return list_ ? list_->size() : 0; }
    bool empty() const { return size() == 0; }
    const AiInstruction& operator[](std::size_t i) const { return (*list_)[i]; }
    auto begin() const { return view().begin(); }
    auto end() const { return view().end(); }
    bool operator==(const SharedCode& o) const {
        return list_ == o.list_ || std::ranges::equal(view(), o.view());
    }

private:
    std::shared_ptr<const std::vector<AiInstruction>> list_;
};

class CampaignAi {
public:
    // Decodes the script; every field at its start value.
    CampaignAi(std::uint8_t player, AiScript script);
    // As above with the script's code decoded already (aiscript::decode of its bytes).
    CampaignAi(std::uint8_t player, AiScript script, SharedCode code);

    SharedCode instructions;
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

    // --- attacks (aiscript/attack_prep.cpp) ---
    // Sends the party, or every military unit, to the target or the nearest enemy unit, marks
    // the target's region as attacked and starts the cooldown; nothing without units to send.
    void launch_attack(sim::World& world, std::optional<sim::Point> target, bool quick);
    // Up to the party's count per type of the own completed units, nearest to the rally point
    // (pixels) first.
    std::vector<std::uint32_t> party(std::span<const sim::SimUnit> units, sim::Point rally) const;
    // The military units nearest home first, limited to the party's counts when it has any.
    std::vector<std::uint32_t> military_ids(const sim::World& world) const;
    // The enemy non-building unit nearest home, in 1/256 pixels.
    static std::optional<sim::Point> nearest_enemy_unit(std::uint8_t player, const sim::World& world);
    // The player the script fights: the first marked enemy, else the first other-team player.
    std::optional<std::uint8_t> enemy_player(std::span<const sim::Player> players) const;
    // `start_point`, else the first own town hall, else (0, 0); pixels.
    sim::Point location_center(std::span<const sim::SimUnit> units) const;
    // The region label of the tile under a pixel point; none off the map or on a tile without one.
    static std::optional<std::uint32_t> region_at_tile(const sim::World& world, std::int32_t x, std::int32_t y);
    // Writes one of the player's region states; nothing for a player or region outside the lists.
    static void set_region_state(sim::World& world, std::uint8_t player, std::uint32_t region, std::uint8_t value);
    // Step 7 of an update: trains what the party lacks and sends its idle members to the rally point.
    void gather_party(sim::World& world, std::optional<sim::Point> target);

    // --- interpreter helpers (aiscript/execute.cpp) ---
    // Advances the thread's generator; the new state.
    std::uint64_t next_random();
    // Below 500 minerals four recorded grants of 500, the same for gas.
    void top_up_resources(sim::World& world);
    // A recorded AiSpawn action; nothing for a unit type outside the table.
    void spawn_unit(sim::World& world, std::uint16_t unit_type, std::int32_t x, std::int32_t y);
    // Every idle own unit moves to a point of the map drawn from the thread's generator.
    void wander_idle(sim::World& world);

    // --- defence (aiscript/defend.cpp) ---
    // Step 6 of an update: the idle assigned defenders attack the first enemy attacking an own unit.
    void answer_attack(sim::World& world);
    // Fills the bunker nearest the location center with the nearby infantry, up to 4.
    void enter_bunker(sim::World& world);
    // The first own unit with transport space left.
    static std::optional<std::uint32_t> nearest_transport(std::uint8_t player, const sim::World& world);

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

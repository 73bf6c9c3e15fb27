// One unit of a match (SimUnit) with its status effects, and the fixed-point units positions
// are kept in.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <limits>
#include <optional>
#include <vector>

#include "iscript.hpp"
#include "sim/order.hpp"

namespace vornakel::sim {

// Bound of a coordinate in whole pixels that still fits in 1/256 px.
inline constexpr std::int32_t FIXED_ONE = 256;
// Maximum energy in 1/256 points: 200 points, or 250 with an energy upgrade or for heroes.
inline constexpr std::int32_t ENERGY_MAX_DEFAULT = 51200;
inline constexpr std::int32_t ENERGY_MAX_RAISED = 64000;

// Whole pixels to 1/256 px, saturating at the i32 limits.
constexpr std::int32_t px_to_fixed(std::int32_t px) {
    const std::int64_t v = std::int64_t{px} * FIXED_ONE;
    if (v > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (v < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}
// 1/256 px to whole pixels, rounding toward zero.
constexpr std::int32_t fixed_to_px(std::int32_t v) { return v / FIXED_ONE; }

// The status effects of one unit. Timers marked "8" count down only on every 8th tick.
struct Status {
    std::int32_t matrix_hp = 0;        // 1/256 points the defensive matrix still absorbs
    std::int32_t stim_timer = 0;
    std::int32_t lockdown_timer = 0;   // 8
    std::int32_t stasis_timer = 0;     // 8; frozen and untargetable while above 0
    std::int32_t irradiate_timer = 0;  // 8
    std::int32_t plague_timer = 0;     // 8
    std::int32_t ensnare_timer = 0;    // 8
    std::int32_t maelstrom_timer = 0;  // 8
    std::int32_t web_timer = 0;        // cannot fire while above 0
    std::int32_t blind_timer = 0;      // never counts down
    std::int32_t revealed_timer = 0;   // every player sees the unit while above 0
    std::uint8_t matrix_timer = 0;     // 8
    std::uint8_t stack_count = 0;      // running stack timers
    std::array<std::uint8_t, 9> stack_timers{};  // 8
    std::uint8_t effect_a = 0;  // merged by OR
    std::uint8_t effect_b = 0;  // merged by OR
    std::uint8_t storm_guard = 0;  // a hit of weapon 84 landed this tick
    bool hallucination = false;
    bool parasite = false;
    bool cloaked = false;
    bool burrowed = false;
    bool sieged = false;

    // Folds another unit's effects into this one (two units becoming one).
    void merge_from(const Status& other);
    // Whether something a restoration would clear is active.
    bool has_removable_effect() const;

    bool operator==(const Status&) const = default;
};

// A Veveda building lifting off (landing = false) or landing, with its progress.
struct LiftTransition {
    bool landing = false;
    std::uint16_t progress = 0;
    bool operator==(const LiftTransition&) const = default;
};

// Minerals and gas paid for a piece of work; a cancel gives back exactly this.
struct Cost {
    std::int32_t minerals = 0;
    std::int32_t gas = 0;
    bool operator==(const Cost&) const = default;
};

// One unit, building, resource or unit-like effect. Plain data: copying it copies everything,
// queues and script state included.
struct SimUnit {
    Status status;
    std::deque<Order> order_queue;       // at most 8
    std::deque<Point> waypoints;         // 1/256 px
    std::deque<Order> production_queue;  // Train, Research and Upgrade items
    std::deque<Cost> production_charges;  // what each queued item was charged, same order
    std::vector<std::uint32_t> passengers;  // ids, in loading order
    std::optional<ScriptState> anim;
    std::optional<std::uint32_t> target;         // id the current order aims at
    std::optional<std::uint32_t> last_resource;  // id of the resource last gathered from
    std::optional<std::uint32_t> addon;          // id of the attached add-on
    std::optional<std::uint32_t> carried_by;     // id of the carrying transport or bunker
    std::optional<std::uint32_t> link;           // id of the linked wormway canal
    std::optional<std::uint32_t> spawner;        // a larva's hatchery, a nuclear missile's ghost
    std::uint64_t last_damage_tick = 0;
    std::int64_t expire_tick = 0;  // 0 = no timed life; dies on the first tick at or past it
    std::uint64_t mine_armed_tick = 0;
    std::optional<Point> path_goal;  // 1/256 px
    std::optional<Point> rally;      // whole pixels
    std::optional<std::uint16_t> morph_target;
    std::optional<LiftTransition> lift_transition;
    Order order;
    std::optional<Order> saved_order;
    std::uint32_t id = 0;
    std::int32_t hp = 0;       // 1/256 points
    std::int32_t shields = 0;  // 1/256 points
    std::int32_t energy = 0;   // whole points
    std::int32_t energy_fraction = 0;  // 0 to 255
    std::int32_t max_energy = 0;       // 1/256 points
    std::int32_t x = 0;  // 1/256 px
    std::int32_t y = 0;
    std::int32_t work_timer = 0;
    std::int32_t work_time_total = 0;
    Cost work_charge;  // paid for the running training, research, upgrade, morph or construction
    std::int32_t cooldown = 0;
    std::int32_t anim_word = 0;
    std::int32_t current_speed = 0;
    std::int32_t last_waypoint_distance = 0;  // to the front waypoint; i32 maximum = unknown
    std::uint64_t move_tick = 0;  // tick at which current_speed was last set
    std::uint8_t stuck_ticks = 0;  // steps without getting closer to the front waypoint
    std::uint8_t blocker_flag = 2;  // bit 0: a unit of types 205 to 208 blocks path planning
    std::int32_t carried_amount = 0;
    std::int32_t repair_cost_acc = 0;  // repair cost owed, not yet charged; 1/256 mineral
    std::int32_t larva_timer = 0;
    std::int32_t resource_amount = 0;
    std::uint32_t last_attacker = 0;  // id, 0 = none
    std::uint32_t builder = 0;        // id, 0 = none
    std::uint32_t kills = 0;
    std::uint32_t attacks = 0;  // attack events carried out; picks the first or a later attack slot
    std::int32_t launch_delay = 0;
    std::uint32_t upkeep_ticks = 0;  // age; indexes the walk cycle
    std::uint32_t seen_by = 0xFFFFFFFFu;
    std::uint16_t unit_type = 0;
    std::uint16_t gather_timer = 0;
    std::uint16_t corpse_timer = 0;  // after death, ticks until the remains are gone
    bool alive = true;
    bool completed = true;
    bool scored = false;
    bool lifted = false;
    bool addon_attached = false;
    bool invincible = false;
    bool has_nuke = false;
    bool morph_reverted = false;  // a cancelled morph gave the unit back its former type
    bool recharged = false;
    bool in_bunker = false;
    std::uint8_t carried_kind = 0;
    std::optional<bool> doodad_enabled;
    std::uint8_t owner = 0;
    std::uint8_t facing = 0;
    std::uint8_t scatter_index = 0;
    std::uint8_t move_direction = 0;
    std::uint8_t repulse_direction = 0;
    std::uint8_t repulse_byte = 0;
    std::uint8_t turret_facing = 0;
    std::uint8_t hangar_count = 0;
    std::uint8_t hangar_capacity = 0;
    std::uint8_t order_throttle = 0;  // 8, 7, ..., 0
    std::uint8_t kill_tally = 0;      // stays at 255
    std::uint8_t special_timer = 0;   // order sub-steps; reset by a new order
    std::uint8_t retail_order = 0;

    // Adds whole energy points, kept between 0 and the maximum.
    void add_energy_points(std::int32_t points);
    // Energy as whole x 256 + fraction.
    std::int32_t energy_fixed() const { return energy * 256 + energy_fraction; }
    // Sets energy from 1/256 points, kept between 0 and the maximum.
    void set_energy_fixed(std::int64_t e);
    // Sets the doodad state; a door (types 205 to 208) blocks path planning while it is enabled.
    void set_doodad_enabled(bool enabled);

    bool operator==(const SimUnit&) const = default;
};

}  // namespace vornakel::sim

// The state of one match: the World, its units, players and pending effects, and the random
// generator. Everything here is plain data owned by the World except the shared game tables, so
// two Worlds given the same inputs stay equal member for member.
//
// Inside the simulation a unit is named by its index in the unit list, from outside by its id.
// Units are only ever appended: a dead unit keeps its slot and its id, so an index stays valid
// for the whole match and an id is never handed out twice.
#pragma once

#include <array>
#include <cassert>
#include <cstdint>
#include <deque>
#include <expected>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "core/rng.hpp"
#include "data.hpp"
#include "iscript.hpp"
#include "map.hpp"
#include "path.hpp"
#include "sim/order.hpp"
#include "sim/player.hpp"
#include "sim/projectiles.hpp"
#include "sim/query_types.hpp"
#include "sim/race.hpp"
#include "sim/rec_act.hpp"
#include "sim/scratch.hpp"
#include "sim/sim_error.hpp"
#include "sim/spells.hpp"
#include "sim/unit.hpp"
#include "sim/unit_kinds.hpp"
#include "sim/world_parts.hpp"
#include "vision.hpp"

namespace vornakel::sim {

inline constexpr std::size_t HANDLER_ROWS = 137;
inline constexpr std::size_t SPELL_CUE_CAP = 64;
// The fixed start of the random state; every peer begins from it.
inline constexpr std::uint64_t RANDOM_START = 0x5DEECE66D1CE4E5Bull;

class World {
public:
    // A World at tick 0 with one player per race and the region map of the terrain; the units
    // come later through spawning.
    World(SharedGameData game_data, map::Terrain terrain, map::ScenarioRules rules,
          std::span<const Race> races);
    // The World of a new match from a parsed map (sim/construct.cpp): terrain from the tileset's
    // vf4 and cv5 bytes (none or empty: no cv5), one player per race, the map's units, start
    // units when the map places none, creep and triggers. `occupied`, when given, names the
    // slots that take part; the others are defeated. Never fails: unusable records are skipped.
    static World from_scenario_occupied(const map::Scenario& scenario, SharedGameData game_data,
                                        ByteSpan vf4, std::optional<ByteSpan> cv5,
                                        std::span<const Race> races,
                                        const std::optional<std::vector<bool>>& occupied);

    // --- members that own storage ---
    SharedGameData game_data;
    map::Terrain terrain;
    path::RegionMap region_map;
    std::vector<std::vector<std::uint8_t>> player_regions;  // per player, one byte per region
    std::vector<Player> players;
    std::vector<SimUnit> units;  // creation order; never shrinks
    std::optional<CtfState> ctf;
    map::ScenarioRules rules;
    std::vector<Rescue> rescues;
    std::vector<EffectEvent> matrix_hits;  // emptied at the start of every step
    std::deque<SpellCue> spell_cues;       // at most 64, the oldest dropped
    std::vector<DelayedHit> pending_hits;
    std::vector<NukeStrike> nuke_strikes;
    std::vector<Point> nuke_alerts;  // whole pixels; emptied at the start of every step
    std::optional<TriggerSystem> triggers;
    std::vector<projectile::Projectile> projectiles;
    std::optional<Vision> vision;
    std::vector<std::uint8_t> creep;         // per tile, 0 or 1
    std::vector<std::uint8_t> creep_level;   // per tile, 0 to 3
    std::vector<std::uint8_t> creep_target;  // per tile, 0 or 1
    std::vector<std::uint32_t> move_scratch;
    std::vector<path::BlockBox> path_blockers;  // rebuilt before each path plan
    PathWork path_work;  // working memory of the planner; no part of the state
    TargetScratch target_scratch;  // the order phase's acquisition grid; no part of the state
    BlockerScratch blocker_scratch;  // which units may block plans; no part of the state
    SwarmScratch swarm_scratch;  // which units are dark swarms; no part of the state
    KindLists kind_lists;  // the step's lists of units by kind; no part of the state
    std::vector<std::uint32_t> id_map;  // entry id - 1 = index of that unit
    std::optional<std::vector<ActEntry>> act_log;  // present while recording
    std::optional<std::uint64_t> time_limit;
    std::optional<std::uint32_t> resource_goal;
    // --- plain values ---
    std::uint64_t tick = 0;
    std::uint64_t spell_cue_count = 0;
    // The match generator. Besides draw() and roll(), each animation tick lends its low 32 bits
    // to the unit's script as the script generator's seed and writes the seed back; the high 32
    // bits stay (sim/animation.cpp).
    Lcg rng{RANDOM_START};
    std::array<std::uint64_t, HANDLER_ROWS> handler_hits{};
    std::uint32_t next_unit_id = 1;
    std::uint32_t projectile_serial = 1;
    std::optional<std::uint8_t> winner;
    bool sudden_death = false;
    bool computer_spells_blocked = false;
    bool scripted_map = false;
    bool fog_enabled = false;
    bool creep_dirty = true;

    bool operator==(const World&) const = default;

    // --- the random generator ---
    // Advances the state; bits 32 to 63 of the new state.
    std::uint32_t draw() { return rng.next(); }
    // 0 to 255: bits 32 to 39 of the new state.
    std::uint8_t roll() { return rng.roll(); }

    // Appends to the act log while recording is on.
    void record(RecAct act);
    const UnitType* unit_type_record(std::uint16_t unit_type) const;

    // --- unit creation ---
    // Creates a unit at whole pixels for any owner. Fails with BadUnit for a unit type outside
    // the table and InvalidTarget for a point off the map; nothing changes then.
    [[nodiscard]] std::expected<std::size_t, SimError> spawn_px(std::uint8_t owner,
                                                                std::uint16_t unit_type,
                                                                std::int32_t x, std::int32_t y);
    // As spawn_px for an owner that is a player; BadOwner otherwise.
    [[nodiscard]] std::expected<std::size_t, SimError> spawn(std::uint8_t owner,
                                                             std::uint16_t unit_type,
                                                             std::int32_t x, std::int32_t y);
    // At 1/256 px, completed, with a lifetime in ticks (0 = none).
    std::optional<std::size_t> spawn_temporary(std::uint8_t owner, std::uint16_t unit_type,
                                               std::int32_t x, std::int32_t y,
                                               std::uint64_t lifetime);
    // A unit of type 40 that lives 1350 ticks.
    std::expected<std::size_t, SimError> spawn_spawnling(std::uint8_t owner, std::int32_t x,
                                                         std::int32_t y);
    // The dark-swarm cover (type 202) at 1/256 px, kept inside the map.
    void spawn_dark_swarm(std::uint8_t owner, std::int32_t x, std::int32_t y);

    // --- queries ---
    std::optional<std::size_t> index_of(std::uint32_t id) const;
    const SimUnit* unit(std::uint32_t id) const;
    SimUnit* unit(std::uint32_t id);
    UnitType unit_stats(std::uint16_t unit_type) const;
    bool unit_available(std::uint8_t player, std::uint16_t unit_type) const;
    std::optional<UpgradeType> upgrade_stats(std::uint8_t upgrade) const;
    std::uint8_t upgrade_max_level(std::uint8_t player, std::uint8_t upgrade) const;
    bool tech_available(std::uint8_t player, std::uint8_t tech) const;
    std::optional<TechType> tech_stats(std::uint8_t tech) const;
    bool is_air_unit(std::size_t index) const;
    std::uint8_t sight_range(std::uint8_t player, std::uint16_t unit_type) const;
    bool inside_gas_building(std::size_t index) const;
    std::optional<Point> enemy_town_hall(std::uint8_t player, std::uint8_t preferred_enemy) const;
    std::vector<MinimapEntry> minimap_units(std::uint8_t viewer, std::uint8_t fog) const;
    std::size_t count_units(std::uint8_t owner, std::uint16_t unit_type) const;
    bool producer_matches(std::span<const std::uint16_t> producers, std::size_t building) const;
    // The minimap colour of an owner, 0x00RRGGBB.
    std::uint32_t minimap_colour(std::uint8_t owner) const;

    // --- the step (sim/step.cpp) and its phases, in the order the step runs them ---
    // Advances the match by one tick; the only operation that advances the tick. Never fails:
    // errors of the operations it calls are dropped.
    void step();
    // Phase 4, unit by unit: status timers, shields, regeneration, energy (sim/upkeep.cpp), then
    // construction and production progress (sim/progress.cpp).
    void upkeep_unit(std::size_t index);
    void progress_unit(std::size_t index);
    // The whole of phase 4 over units 0 to count - 1, live ones only.
    void step_units(std::size_t count);
    // Phase 5 over units 0 to count - 1: animation, throttle, handler counters, order behaviour
    // (sim/dispatch.cpp).
    void dispatch_orders(std::size_t count);
    void dispatch_unit(std::size_t index);
    // Phase 6: ground crowd separation, air repulsion, turret facing (sim/crowd.cpp).
    void step_crowd();
    // Phases 8 to 14.
    void step_mines();          // sim/mines.cpp
    void step_bunker_fire();    // sim/bunker_fire.cpp
    void step_medics();         // sim/medics.cpp
    void step_delayed_hits();   // sim/medics.cpp
    void step_projectiles();    // sim/projectiles.cpp
    void step_nukes();          // sim/nuke.cpp
    void step_larvae();         // sim/larva.cpp
    // Phases 16 to 19 (sim/end_of_step.cpp).
    void step_rescue();
    void step_score();
    void step_ctf();
    void step_game_end();
    // Phase 20: the map triggers (sim/trigger_phase.cpp).
    void step_triggers();
    // Turns a freshly built World into a capture-the-flag match; nothing when one runs already.
    void start_ctf();
    // Takes a unit out of play without a death (a capture, a trigger's removal): no losses,
    // kills or score, but the tidying of kill_unit, so nothing points at it afterwards.
    void retire_unit(std::size_t index);
    // Every member of the match in declaration order, for comparing Worlds byte for byte; the
    // shared game tables and derived caches are left out (sim/serialize.cpp).
    Bytes serialize() const;

    // --- vision and fog of war (vision/*.cpp) ---
    // Rebuilds the current sight of every player and every unit's seen-by mask; once per tick.
    void update_vision();
    // Whether the player sees the unit: cloaking, burrowing, detection and the fog flag counted.
    // The owner is treated like any other player.
    bool can_see_unit(std::uint8_t player, std::size_t index) const;
    // Whether the point (whole pixels) lies on a tile the player sees now; true without fog grids.
    bool is_visible_to(std::uint8_t player, std::int32_t x, std::int32_t y) const;
    // Opens a circle of sight of range 8 that ignores height (the scanner sweep).
    void reveal_point(std::uint8_t player, std::int32_t x, std::int32_t y);

    // --- creep (sim/creep_power.cpp) ---
    // Recomputes the creep target when the providers may have changed; a flag test otherwise.
    void rebuild_creep();
    // Moves every tile's creep level one step towards its target.
    void spread_creep();
    // The step's creep phase: on every 8th tick a rebuild, then one spread pass.
    void step_creep();

    // --- larvae on demand (sim/larva.cpp) ---
    // Makes a completed hatchery, lair or hive produce a larva at once, recorded as SpawnLarva:
    // BadUnit for an unknown id, MissingRequirements for any other unit, QueueFull while three
    // of its larvae are within 256 px. Its larva timer is not touched.
    [[nodiscard]] std::expected<void, SimError> spawn_larva(std::uint32_t hatchery);
    // The point below the hatchery, half its width right of centre, when it passes the spot test.
    std::optional<Point> larva_spot_below_right(std::uint32_t hatchery);
    // Whether a larva may appear at (x, y): on the map and on creep, with (x + dx, y + dy) on the
    // map and walkable or on creep. Whole pixels; may rebuild the creep grids.
    bool larva_spot_clear(std::int32_t x, std::int32_t y, std::int32_t dx, std::int32_t dy);

    // --- player commands (sim/commands.cpp) ---
    // Replaces a unit's current order; records RecAct::Issue on success.
    std::expected<void, SimError> issue(std::uint32_t unit, Order order);
    // As issue, recording nothing; for callers that record themselves or replay.
    std::expected<void, SimError> issue_unrecorded(std::uint32_t unit, Order order);
    // Queues a queueable order behind a busy unit's current one, else replaces it. Checks as
    // issue does. Never records; the caller appends RecAct::QueueOrder.
    [[nodiscard]] std::expected<void, SimError> queue_order(std::uint32_t unit, Order order);
    // Removes the strikes the unit calls or fires that can still be called off.
    void drop_strikes_of(std::uint32_t unit_id);
    // Sets a producer's rally point (whole pixels); other units and unknown ids are ignored.
    void set_rally(std::uint32_t building, std::int32_t x, std::int32_t y);
    // The one move of a player's capture-the-flag beacon (whole pixels).
    [[nodiscard]] std::expected<void, SimError> move_beacon(std::uint8_t player, std::int32_t x,
                                                            std::int32_t y);

    // --- orders (sim/orders.cpp) ---
    // Ends the current order: the saved order, else the next queued one, else Idle.
    void order_done(std::size_t index);
    // An Idle unit's behaviour: attack what comes into range.
    void order_idle(std::size_t index);

    // --- animation (sim/animation.cpp) ---
    void start_animation(std::size_t index, std::uint8_t slot);
    void tick_animation(std::size_t index);
    // Starts attack slot 2 or 3 (air), or 5 or 6 after the first attack, when it holds an attack
    // instruction; false when nothing was started and the caller fires directly.
    bool start_attack_animation(std::size_t index, std::uint8_t air);
    // Walking: slot 11 unless an attack, cast or other held animation runs; on arrival slot 12
    // while slot 11 runs.
    void start_walk_animation(std::size_t index);
    void stop_walk_animation(std::size_t index);

    // --- status effects and spell cues (sim/status.cpp) ---
    // Appends a cue for the battlefield view; the queue keeps the newest 64.
    void push_spell_cue(std::uint8_t kind, std::uint32_t unit_id);
    // The cues a reader that last saw the count `seen` has not seen yet, oldest first.
    std::vector<SpellCue> spell_cues_since(std::uint64_t seen) const;
    // Restoration: clears the removable effects (an illusion dies instead).
    void restore_unit(std::size_t index);
    // Optical flare: blinds the unit for good (an illusion dies instead).
    void blind_unit(std::size_t index);
    // Whether restoring the target is worth the caster's energy.
    bool restoration_worthwhile(std::uint32_t caster, std::uint32_t target) const;
    // The matrix timer ran out: the matrix goes and the tick's event list learns what was left.
    void end_matrix(std::size_t index);

    // --- death and damage (sim/damage.cpp) ---
    void kill_unit(std::size_t index);
    // --- hit resolution (sim/hits.cpp); an attacker index outside the list means none ---
    // What a landed weapon does by its effect byte; `target` is the aimed-at unit, if any.
    void resolve_hit_type(std::uint8_t owner, std::optional<std::uint32_t> target,
                          std::size_t attacker, std::uint8_t weapon, const WeaponType& record,
                          std::int32_t x, std::int32_t y, std::uint32_t divisor);
    // One hit of the weapon on the target: upgrades, stacks, matrix, shields, armour and size.
    void apply_hit_from(std::uint8_t owner, std::size_t attacker, std::size_t target,
                        const WeaponType& record, std::int32_t divisor);
    // Takes hit points (1/256), kills at 0 and calls the victim (and a computer's neighbours) back.
    void damage_hp(std::size_t index, std::int32_t amount, std::uint32_t attacker_id);
    // All the unit's energy as damage, less what its matrix takes.
    void feedback_damage(std::size_t index, std::uint32_t attacker_id);
    // The miss roll of a ranged shot; always draws once.
    bool target_dodges(std::size_t attacker, std::size_t target);
    // The hostility rule: both owners' halves hold.
    bool hostile(std::uint8_t acting, std::uint8_t other) const;

    // --- geometry (sim/combat.cpp, sim/movement.cpp) ---
    std::int32_t units_distance_px(std::size_t a, std::size_t b) const;
    std::int32_t box_gap_px(std::size_t a, std::size_t b) const;
    std::int32_t distance_to_point(std::size_t index, std::int32_t x, std::int32_t y) const;
    // Centre distance in 1/256 px to the unit with that id; 0x7FFFFFFF for an unknown id.
    std::uint32_t distance_ids(std::size_t index, std::uint32_t other_id) const;
    std::optional<std::pair<std::int32_t, std::int32_t>> collision_extents(std::size_t index) const;

    // --- movement (sim/movement.cpp) ---
    bool move_towards(std::size_t index, std::int32_t x, std::int32_t y, std::int32_t radius);
    // Fills path_blockers with the boxes that block path planning now, in list order.
    void collect_path_blockers();
    // A plan for the unit into path_work.plan, from the blockers collected last; a ground plan
    // the unit made before with the same cells, box and blockers is reused. False: no path.
    bool plan_path(std::size_t index, const path::PathRequest& request);
    // Every change of a unit's type passes through here.
    void unit_type_changed() {
        blocker_scratch.valid = false;
        kind_lists.valid = false;
    }
    // The step's lists of units by kind, brought up to every unit there is now; none outside
    // World::step (sim/step.cpp).
    const KindLists* step_kinds();
    std::int32_t speed_of(std::size_t index) const;
    // -1 to 2: +1 stimmed, +1 with the speed bonus, -1 ensnared.
    std::int32_t movement_mods(std::size_t index) const;

    // --- weapons and bunkers (sim/combat.cpp) ---
    std::optional<WeaponChoice> weapon_for(std::size_t attacker, std::size_t target) const;
    // The weapon id a unit type uses against an air or ground target, its subunit's when its own
    // is none; may be outside the weapon table.
    std::uint8_t weapon_slot(const UnitType& type, bool air) const;
    std::int32_t bunker_distance_px(std::size_t passenger, std::size_t target, std::int32_t bunker_x,
                                    std::int32_t bunker_y) const;
    std::int32_t weapon_range_bonus_px(std::size_t attacker, std::size_t target) const;

    // --- projectiles and nuclear strikes (sim/projectiles.cpp, sim/nuke.cpp) ---
    bool spawn_projectile(std::size_t attacker, std::size_t target, std::uint8_t weapon,
                          const WeaponType& record);
    bool spawn_point_bullet(std::size_t caster, std::uint8_t weapon_byte, std::int32_t x,
                            std::int32_t y);
    bool spawn_persistent_field(std::size_t caster, const WeaponType& record, std::int32_t x,
                                std::int32_t y);
    // The projectile serial counter's next value; it never hands out 0.
    std::uint32_t next_projectile_serial();
    // Whether the list has room below `limit`, a slot held back for each blast still to come.
    bool projectile_room(std::size_t limit) const;

    std::int32_t ionlance_charge_cost(std::size_t index) const;
    bool bunker_fire_at(std::size_t passenger, std::uint32_t target, std::int32_t bunker_x,
                        std::int32_t bunker_y);
    // The id of the nearest enemy the unit may attack and its owner sees (sim/targeting.cpp).
    std::optional<std::uint32_t> acquire_target(std::size_t index) const;
    // Buckets every unit by its position now. acquire_target(index, grid) answers exactly as
    // acquire_target(index) while no unit has moved or changed owner since; units added later
    // are still seen.
    void build_target_grid(TargetGrid& grid) const;
    std::optional<std::uint32_t> acquire_target(std::size_t index, const TargetGrid& grid) const;
    // Brings the grid's copies of one unit's position and owner up to date; every change of a
    // unit's position or owner while the order phase's grid is active passes through here.
    static void sync_target_grid(TargetGrid& grid, const SimUnit& unit, std::size_t index);
    void moved(std::size_t index) {
        if (target_scratch.active && index < units.size()) {
            sync_target_grid(target_scratch.grid, units[index], index);
        }
    }
    // --- attack orders and firing (sim/attack.cpp) ---
    // One handler tick of AttackUnit: the order ends when the target is gone, else shoot or chase.
    void attack_target(std::size_t index, std::uint32_t target);
    // Whether the unit is engaged (shooting, aiming, reloading); starts the attack when it may.
    bool attack_target_no_move(std::size_t index, std::uint32_t target);
    // The ticks between handler ticks: stop in range, else chase. The one-argument form takes
    // the target of the current AttackUnit order.
    void advance_attack(std::size_t index);
    void advance_attack(std::size_t index, std::uint32_t target);
    void instant_hit(std::size_t attacker, std::size_t target, std::uint8_t weapon,
                     const WeaponType& record);
    // One shot by weapon behaviour: projectiles, instant hits or the attacker's own death.
    void fire(std::size_t attacker, std::size_t target, std::uint8_t weapon,
              const WeaponType& record);
    // The instant-hit rule at a point (1/256 px): a pending hit when the weapon's graphic takes
    // time to reach its attack frame, else the hit resolves at once.
    void instant_hit(std::uint8_t owner, std::uint32_t target, std::size_t attacker,
                     std::uint8_t weapon, const WeaponType& record, std::int32_t x,
                     std::int32_t y);
    // The attack of a unit without a usable weapon (carrier and reaver launches): engaged?
    bool special_attack(std::size_t attacker, std::size_t target);
    // A weapon cooldown after stacks, stim, ensnare and the unit's own rate, 5 to 250 ticks.
    std::uint32_t modified_cooldown(std::size_t index, std::uint8_t base) const;

    // --- tech tree, requirements, power and supply (sim/requirements.cpp) ---
    // Whether the player owns what the type needs: buildings (attached add-ons only) and tech.
    bool has_requirements(std::uint8_t player, std::uint16_t unit_type) const;
    // Whether a producer's add-on lets it make the type; an unfinished add-on blocks every type.
    bool producer_can_make(std::size_t producer, std::uint16_t unit_type) const;
    // Whether a point in whole pixels lies in one of the player's power fields.
    bool powered_at(std::uint8_t player, std::int32_t x, std::int32_t y) const;
    // A power-dependent unit outside every power field of its owner.
    bool lacks_power(std::size_t index) const;
    // Half-units: units alive or carried, the unit each trainer is making, loaded nukes.
    std::int32_t supply_used(std::uint8_t player) const;
    // Half-units, at most 400.
    std::int32_t supply_cap(std::uint8_t player) const;

    // --- production, workers, transports, spells, lift-off (sim/production.cpp, ...) ---
    // Starts the front training item when the owner's supply allows it (sim/production.cpp).
    void start_next_production(std::size_t index);
    void order_gather(std::size_t index, std::uint32_t resource);
    // Depot 0 = the nearest depot of the worker's owner.
    void order_return(std::size_t index, std::uint32_t depot);
    // The nearest completed depot of the unit's owner by centre distance; earlier wins a tie.
    static std::optional<std::size_t> nearest_depot(std::span<const SimUnit> units,
                                                    std::size_t index);
    // The id of the nearest mineral field within 256 px on each axis that no other worker mines.
    static std::optional<std::uint32_t> free_mineral_near(std::span<const SimUnit> units,
                                                          std::size_t worker,
                                                          std::optional<std::size_t> excluded);
    // Puts a worker leaving a gas building on its edge toward the nearest depot, if walkable.
    void place_at_gas_exit(std::size_t worker, std::size_t building);
    void order_build(std::size_t index, std::uint16_t unit_type, std::int32_t x, std::int32_t y);
    void order_repair(std::size_t index, std::uint32_t target);
    void order_construct(std::size_t index, std::uint32_t building);
    void order_enter_transport(std::size_t index, std::uint32_t transport);
    void order_pickup_transport(std::size_t index, std::uint32_t unit);
    void order_unload(std::size_t index);
    // Space required by everything the transport carries; 0 for an unknown id.
    std::uint32_t a33_cargo_used_space(std::uint32_t transport) const;
    // Where a unit lets others out when no spot nearby is free: down and right of its box, 1/256 px.
    std::pair<std::int32_t, std::int32_t> exit_position(std::size_t index) const;
    // The nearest free spot on the rings around a transport for one passenger, 1/256 px.
    std::optional<std::pair<std::int32_t, std::int32_t>> free_unload_spot(std::size_t transport,
                                                                          std::size_t passenger) const;
    void order_burrow(std::size_t index, bool burrow);
    void order_siege(std::size_t index, bool siege);
    void order_cast(std::size_t index, Spell spell, SpellTarget target);
    [[nodiscard]] std::expected<void, SimError> cast_unrecorded(std::uint32_t caster, Spell spell,
                                                                SpellTarget target);
    // As cast_unrecorded, recording RecAct::Cast on success (sim/cast.cpp).
    [[nodiscard]] std::expected<void, SimError> cast(std::uint32_t caster, Spell spell,
                                                     SpellTarget target);
    // How close a Cast order walks before casting, in 1/256 px.
    static std::int32_t spell_approach_range(const GameData& data, Spell spell);
    // Range in 1/256 px, or none for spells without one.
    static std::optional<std::int32_t> spell_range_px(const GameData& data, Spell spell);
    bool medic_can_heal(std::size_t medic, std::size_t patient) const;
    std::optional<std::size_t> medic_pick_target(std::size_t medic,
                                                 std::span<const std::size_t> claimed) const;
    // A medic with energy next to the healable patient it targets (sim/abilities.cpp).
    bool medic_is_healing(std::size_t index) const;
    [[nodiscard]] std::expected<void, SimError> lift_building(std::uint32_t id);
    bool advance_lift_phase(std::size_t index);
    [[nodiscard]] std::expected<void, SimError> landing_blocked(std::size_t index, std::int32_t x,
                                                                std::int32_t y) const;
    [[nodiscard]] std::expected<void, SimError> land_building(std::uint32_t id, std::int32_t x,
                                                              std::int32_t y);
    // The spot snapped to the tile grid and one verdict per footprint tile (0 = refused), row
    // by row (sim/placement.cpp).
    struct Placement {
        Point spot;  // pixels
        std::vector<std::uint8_t> verdicts;
        std::uint32_t width = 32;  // footprint in pixels, at least 32
        std::uint32_t height = 32;
        bool operator==(const Placement&) const = default;
    };
    Placement placement_tiles(std::uint16_t unit_type, std::int32_t x, std::int32_t y,
                              bool ignore_self, std::uint32_t ignore_id) const;
    // The centre a building of the player's may take at the cursor (whole pixels), or none.
    // These queries only bring the creep map up to date.
    std::optional<Point> placement_spot(std::uint8_t player, std::uint16_t unit_type,
                                        std::int32_t x, std::int32_t y);
    PlacementPreview placement_preview(std::uint8_t player, std::uint16_t unit_type,
                                       std::int32_t x, std::int32_t y);
    // A free spot near the point: the nearest free geyser for a gas building, else 20 rings.
    std::optional<Point> find_build_spot(std::uint8_t player, std::uint16_t unit_type,
                                         std::int32_t x, std::int32_t y);
    // The first passing candidate of `rings` square rings of 32 px around the centre.
    std::optional<Point> build_spot_search(std::uint8_t player, std::uint16_t unit_type,
                                           std::int32_t cx, std::int32_t cy, std::int32_t rings);
    [[nodiscard]] std::expected<void, SimError> launch_nuke(std::uint32_t ghost, std::int32_t x,
                                                            std::int32_t y);

    // --- production, construction and ability commands (sim/train.cpp, sim/research.cpp,
    // sim/pending_commands.cpp until each gets its mechanics). Each records its action on
    // success; the _unrecorded ones never do.
    [[nodiscard]] std::expected<void, SimError> train(std::uint32_t building, std::uint16_t unit_type);
    [[nodiscard]] std::expected<void, SimError> morph(std::uint32_t larva, std::uint16_t unit_type);
    [[nodiscard]] std::expected<void, SimError> morph_building(std::uint32_t building,
                                                               std::uint16_t unit_type);
    [[nodiscard]] std::expected<void, SimError> research(std::uint32_t building, std::uint8_t tech);
    [[nodiscard]] std::expected<void, SimError> upgrade(std::uint32_t building, std::uint8_t upgrade);
    [[nodiscard]] std::expected<void, SimError> cancel_production(std::uint32_t building);
    // True when an item was taken back, false for an empty queue.
    [[nodiscard]] std::expected<bool, SimError> dequeue_production(std::uint32_t building);
    [[nodiscard]] std::expected<void, SimError> build_addon(std::uint32_t building,
                                                            std::uint16_t addon_type);
    [[nodiscard]] std::expected<void, SimError> cancel_construction_unrecorded(std::uint32_t building);
    [[nodiscard]] std::expected<void, SimError> cancel_addon_unrecorded(std::uint32_t building);
    // The recorded twins of the two cancels (sim/construction.cpp).
    [[nodiscard]] std::expected<void, SimError> cancel_construction(std::uint32_t building);
    [[nodiscard]] std::expected<void, SimError> cancel_addon(std::uint32_t building);
    // Where an add-on of this type would stand beside the building, in pixels.
    struct AddonBox {
        std::int32_t left = 0;
        std::int32_t top = 0;
        std::int32_t width = 0;
        std::int32_t height = 0;
        bool operator==(const AddonBox&) const = default;
    };
    AddonBox addon_box(std::size_t building, std::uint16_t addon_type) const;
    // Whether a building may still go up at its order's point (whole pixels): the spot search's
    // own test there, or a free geyser for a gas building.
    bool build_site_still_free(std::uint8_t player, std::uint16_t unit_type, std::int32_t x,
                               std::int32_t y);
    [[nodiscard]] std::expected<void, SimError> unload_unit(std::uint32_t transport, std::uint32_t unit);
    [[nodiscard]] std::expected<void, SimError> morph_unit_unrecorded(std::uint32_t unit,
                                                                      std::uint16_t unit_type);
    [[nodiscard]] std::expected<void, SimError> set_cloak(std::uint32_t unit, bool cloaked);
    // The whole shield points restored.
    [[nodiscard]] std::expected<std::uint32_t, SimError> shield_battery(std::uint32_t battery,
                                                                        std::uint32_t target);
    // Same owner, both alive, different units, a target with shields; distance plays no part.
    bool can_shield_battery_target(std::uint32_t battery, std::uint32_t target) const;
    [[nodiscard]] std::expected<void, SimError> build_hangar_unit(std::uint32_t unit);
    [[nodiscard]] std::expected<void, SimError> cancel_morph(std::uint32_t unit);

private:
    // Indexes handed in by the simulation itself; a bad one is a programmer's error.
    const SimUnit& unit_at(std::size_t index) const {
        assert(index < units.size());
        return units[index];
    }
    SimUnit make_unit(std::uint8_t owner, std::uint16_t unit_type, std::int32_t x, std::int32_t y,
                      std::int32_t max_energy) const;
    std::size_t append_unit(SimUnit u);
    void end_orders_aimed_at(std::uint32_t id, std::size_t dying);
    // The unit's index and the order as it will be applied, or why the order is refused.
    std::expected<std::pair<std::size_t, Order>, SimError> checked_entry(std::uint32_t unit_id,
                                                                         Order order) const;
    // A building able to research or upgrade: alive, completed, landed, attached, powered.
    [[nodiscard]] std::expected<void, SimError> building_can_work(std::size_t index) const;
    // The pylons of the unit loop, listed once per step so that each building's power test
    // visits them alone. Derived scratch: it takes no part in equality or serialisation.
    struct PsiScratch {
        std::vector<std::uint32_t> pylons;  // unit indexes below `count` of type 156
        std::size_t count = 0;              // units before the loop; later ones are scanned
        bool active = false;
        bool operator==(const PsiScratch&) const { return true; }
    };
    PsiScratch psi_scratch_;
    // Parts of the upkeep and the progress of one unit.
    void irradiate_from(std::size_t index);
    bool psi_powered(std::size_t index) const;
    void begin_psi_scratch(std::size_t count);
    void end_psi_scratch();
    bool step_build_timer(std::size_t index);  // whether time is left
    void complete_construction(std::size_t index);
    void progress_production(std::size_t index);
    // Vision: every unit's seen-by mask from the current tile bits; a detector's range in pixels.
    void update_seen_by();
    std::int32_t detection_range_px(std::size_t detector) const;
    // The attack events of a unit's script.
    void animation_attack(std::size_t index, const AnimEvent::Attack& event);
    void animation_attack_ahead(std::size_t index, std::uint8_t distance_px);
    // One more death in the owner's statistics.
    void count_loss(std::uint8_t owner, std::uint16_t type, bool building);
    // Hit resolution parts (sim/hits.cpp).
    bool may_retaliate(std::size_t index, std::size_t attacker) const;
    std::int32_t drain_matrix(std::size_t index, std::int32_t amount);
    void splash(std::uint8_t owner, std::optional<std::uint32_t> target, std::size_t attacker,
                std::uint8_t weapon, const WeaponType& record, std::int32_t x, std::int32_t y);
    void air_splash(std::uint8_t owner, std::optional<std::uint32_t> target, std::size_t attacker,
                    const WeaponType& record, std::int32_t x, std::int32_t y);
    void nuclear_blast(std::uint8_t owner, std::size_t attacker, std::int32_t x, std::int32_t y);
    void add_stacks(std::uint8_t owner, std::int32_t x, std::int32_t y);
    // What a cast does once every check has passed (sim/spell_effects.cpp).
    void spell_effect(std::size_t caster, Spell spell, const SpellTarget& target);
};

// Inline: every phase looks types up for every unit, many times a tick.
inline const UnitType* World::unit_type_record(std::uint16_t unit_type) const {
    if (!game_data || unit_type >= game_data->units.size()) return nullptr;
    return &game_data->units[unit_type];
}

}  // namespace vornakel::sim

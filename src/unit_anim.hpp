// The presentation-side animation of a match: the Animator runs the units' animation scripts a
// second time, for drawing, and never changes the World. Also the runs of a unit type's scripts
// outside the simulation (lift timing and sounds) and the overlay offset files.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "core/bytes.hpp"
#include "data.hpp"
#include "iscript.hpp"

namespace vornakel::sim {
class World;
struct SimUnit;
}  // namespace vornakel::sim

namespace vornakel::unit_anim {

// Animation slots the Animator starts by number.
inline constexpr std::uint8_t SLOT_INITIAL = 0;
inline constexpr std::uint8_t SLOT_LANDING = 17;
inline constexpr std::uint8_t SLOT_LIFT_OFF = 18;
// The longest script run a lift frame or a lift timing asks for.
inline constexpr std::uint32_t LIFT_SCRIPT_TICKS = 400;

struct BuildingAnimRun {
    std::optional<std::uint32_t> signal;  // 1-based tick of the first signal
    std::optional<std::uint16_t> frame;   // the last frame set in the ticks run
    std::vector<std::uint16_t> sounds;    // those of the last requested tick only
    // What the simulation times a lift by: the 1-based tick of the first signal or script end.
    std::optional<std::uint32_t> lift_end;
    bool operator==(const BuildingAnimRun&) const = default;
};

// Runs a slot of the type's script (unit type -> flingy -> sprite -> image) from its start for
// `ticks` ticks on a state of its own, with no conditions and a seed of 0. A broken chain or an
// absent slot gives the empty result. Pure in the GameData, so results are memoised in it.
// The unit type must be inside the unit table.
BuildingAnimRun run_building_anim_sounds(const GameData& data, std::uint16_t unit_type, std::uint8_t slot,
                                         std::uint32_t ticks);

// One kept slot of an overlay offset file: its index in frame 0's table and its pixel offset.
struct LoSlot {
    std::uint8_t slot = 0;
    std::int8_t x = 0;
    std::int8_t y = 0;
    bool operator==(const LoSlot&) const = default;
};
using LoSlots = std::vector<LoSlot>;

// Frame 0 of an overlay offset file, empty slots (127, 127) left out; none for a file whose
// header or frame-0 table does not fit.
std::optional<LoSlots> parse_lo_slots(ByteSpan data);

// The image of a unit type through flingy and sprite; none when a step leaves its table.
std::optional<std::uint16_t> unit_image(const GameData& data, std::uint16_t unit_type);

// A building's lift phase as the presentation names it: 0 lifting off, 1 landing, 2 neither,
// and the ticks spent in the phase.
struct LiftState {
    std::uint8_t phase = 2;
    std::uint32_t timer = 0;
};
LiftState lift_state(const sim::SimUnit& unit);

// The frame of a building lifting off, landing or lifted; none for a settled building.
std::optional<std::uint16_t> building_lift_frame(const GameData& data, const sim::SimUnit& unit);

// One running animation script of one image.
struct Track {
    ScriptState script;
    std::vector<std::uint16_t> sounds;  // collected; the owner empties it
    std::vector<std::uint8_t> weapons;  // collected; the owner empties it
    std::uint8_t slot = 0;
    std::optional<std::uint16_t> frame;  // the last frame the script set
    std::uint16_t image = 0;
    bool hidden = false;

    // An overlay the script asked for in a tick, with its pixel offset.
    struct Spawn {
        std::uint16_t image = 0;
        std::int8_t x = 0;
        std::int8_t y = 0;
        bool operator==(const Spawn&) const = default;
    };

    // None when the image, its script or the slot is absent.
    static std::optional<Track> start(const GameData& data, std::uint16_t image, std::size_t slot,
                                      std::uint8_t direction);
    // One tick; `value` is lent to the script's conditions and changes nothing. An ended track
    // returns nothing and leaves the seed alone.
    std::vector<Spawn> tick(const GameData& data, std::uint8_t value, std::uint32_t& seed);
    // The same, appending the overlays to `out`, so a caller's list is reused across ticks.
    void tick_into(const GameData& data, std::uint8_t value, std::uint32_t& seed, std::vector<Spawn>& out);
};

// What the Animator remembers of one unit.
struct UnitSeen {
    std::optional<Track> main;
    std::optional<Track> turret;
    std::optional<std::uint16_t> walk_overlay;
    std::int32_t cooldown = 0;
    std::pair<std::int32_t, std::int32_t> pos{0, 0};  // 1/256 px
    std::uint16_t image = 0;
    bool building = false;
    bool burrowed = false;
    std::uint8_t direction = 0;
};

// One projectile of the World.
struct BulletSeen {
    Track track;
    std::pair<std::int32_t, std::int32_t> pos{0, 0};  // 1/256 px
    std::uint8_t direction = 0;
};

// A free-standing, short-lived animation: death, hit, spell, dust, launch and spawned overlays.
struct Effect {
    Track track;
    std::int32_t x = 0;  // pixels
    std::int32_t y = 0;
    std::uint32_t age = 0;
    std::uint16_t image = 0;
    std::uint16_t frame = 0;
    bool mirrored = false;
    std::uint8_t direction = 0;
};

// The working animation of one producing building and the overlays its script spawned.
struct WorkOverlay {
    Track track;
    std::int8_t x = 0;
    std::int8_t y = 0;
};
struct WorkState {
    Track track;
    std::vector<WorkOverlay> overlays;
};

struct OverlayPose {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint16_t image = 0;
    std::uint16_t frame = 0;
    bool operator==(const OverlayPose&) const = default;
};

struct BulletPose {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint16_t image = 0;
    std::uint16_t frame = 0;
    std::uint8_t direction = 0;
    bool operator==(const BulletPose&) const = default;
};

// One item of the classic drawing's chain of animated images; positions in map pixels.
struct DrawItem {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint16_t image = 0;
    std::uint8_t direction = 0;
    std::uint16_t frame = 0;
    bool operator==(const DrawItem&) const = default;
};

// A sound an animation script played, at a map position in pixels.
struct PositionalSound {
    std::int32_t x = 0;
    std::uint16_t id = 0;
    std::int32_t y = 0;
    bool operator==(const PositionalSound&) const = default;
};

struct DustOffsets {
    LoSlots landing;
    LoSlots lift_off;
    bool operator==(const DustOffsets&) const = default;
};

inline constexpr std::size_t EFFECT_CAP = 512;
inline constexpr std::uint32_t EFFECT_LIFETIME = 480;  // ticks
inline constexpr std::uint32_t CATCH_UP_TICKS = 8;
// A looping work script never ends its overlays; the list keeps the newest ones.
inline constexpr std::size_t WORK_OVERLAY_CAP = 64;

// Reads an image's damage-overlay offsets; empty when the file is missing or bad.
using LoLoader = std::function<LoSlots(std::uint16_t image)>;

class Animator {
public:
    std::optional<std::uint64_t> last_tick;
    std::vector<PositionalSound> sounds;  // the frame pipeline takes them every frame
    std::map<std::uint32_t, Track> construction;
    std::map<std::pair<std::uint32_t, std::uint8_t>, std::tuple<Track, std::int32_t, std::int32_t>> damage;
    std::map<std::uint16_t, LoSlots> lo_cache;            // kept by rebuilds
    std::map<std::uint16_t, DustOffsets> dust_offsets;    // kept by rebuilds
    std::set<std::uint32_t> landing_pending;
    std::set<std::uint32_t> liftoff_seen;
    std::map<std::uint32_t, UnitSeen> units;
    std::map<std::uint32_t, BulletSeen> bullets;
    std::vector<Effect> effects;  // oldest first
    std::map<std::pair<std::uint32_t, std::uint16_t>, Track> status;
    std::map<std::uint32_t, WorkState> work;
    std::uint64_t cues_seen = 0;
    std::uint32_t seed = 0;
    // The match the records belong to: unit ids restart in a new match, so a change rebuilds.
    std::optional<std::uint64_t> generation;

    // Catches up with the World: at most 8 animation ticks per call; a first call, a tick that
    // went back or another match generation rebuilds (keeping the offset tables) and runs one.
    void advance_with(const sim::World& world, std::uint64_t match_generation, const LoLoader& loader);

    // ---- what to draw (read-only; carry_overlays runs throw-away tracks) ----
    // The frame the unit's turret track set; none without a turret track or frame.
    std::optional<std::uint16_t> turret_frame(std::uint32_t unit) const;
    // The projectiles whose track has set a frame, in id order.
    std::vector<BulletPose> bullet_poses() const;
    // Minerals or gas on every worker carrying some, in unit-list order; rebuilt on every call.
    std::vector<BulletPose> carry_overlays(const sim::World& world) const;
    // Fire on damaged buildings whose unit is still in the id map.
    std::vector<OverlayPose> damage_overlays(const sim::World& world) const;
    // Status images drawn above units (the matrix back images are underlays).
    std::vector<BulletPose> status_overlays(const sim::World& world) const;
    // The matrix back images of one unit: (image, frame).
    std::vector<std::pair<std::uint16_t, std::uint16_t>> status_underlays(std::uint32_t unit) const;
    // The shown overlays of the buildings' working animations.
    std::vector<BulletPose> work_overlays(const sim::World& world) const;
    // The effects whose track has set a frame, oldest first.
    std::vector<const Effect*> shown_effects() const;
    // The classic drawing's one sequence: damage, projectiles, carried resources, status then
    // work overlays, effects.
    std::vector<DrawItem> draw_chain(const sim::World& world) const;

    bool needs_dust_offsets(std::uint16_t image) const { return !dust_offsets.contains(image); }
    void set_dust_offsets(std::uint16_t image, LoSlots landing, LoSlots lift_off);

private:
    void rebuild();
    void animation_tick(const sim::World& world, const LoLoader& loader);
    void spell_cues(const sim::World& world, std::uint32_t& s);
    void status_step(const sim::World& world, std::uint32_t& s);
    void units_step(const sim::World& world, std::uint32_t& u, std::vector<Effect>& fresh);
    void retire_units(const sim::World& world, std::vector<Effect>& fresh);
    void bullets_step(const sim::World& world, std::uint32_t& u, std::vector<Effect>& fresh);
    void effects_step(const GameData& data, std::uint32_t& u, std::vector<Effect> fresh);
    void damage_step(const sim::World& world, std::uint32_t& d, const LoLoader& loader);
    void construction_step(const sim::World& world, std::uint32_t& c);
    void work_step(const sim::World& world, std::uint32_t& w);
    void lift_step(const sim::World& world);
    void spawn_dust(const GameData& data, const LoSlots& list, std::int32_t x, std::int32_t y);
    void start_effect(const GameData& data, std::uint16_t image, std::int32_t x, std::int32_t y);

    // Working lists of one tick, kept so a tick allocates nothing once they have grown.
    std::vector<std::uint32_t> alive_;
    std::vector<std::uint32_t> shot_ids_;
    std::vector<std::pair<std::uint32_t, std::uint16_t>> wanted_status_;
    std::vector<std::pair<std::uint32_t, std::uint16_t>> sorted_status_;
    std::vector<std::uint32_t> sorted_ids_;
    std::vector<Track::Spawn> spawns_;
    std::vector<std::pair<std::uint32_t, std::uint8_t>> wanted_damage_;
    std::vector<std::pair<std::uint32_t, std::size_t>> wanted_ids_;  // unit id, list index
};

}  // namespace vornakel::unit_anim

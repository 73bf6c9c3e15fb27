// The Animator's catch-up driver, its tracks, the effect list, the spell cues and the lift step.
#include <algorithm>
#include <iterator>

#include "anim_parts.hpp"
#include "sim/world.hpp"
#include "unit_anim.hpp"

namespace vornakel::unit_anim {

namespace {

// The salts give animation_tick's steps different starting points from one seed; construction and
// work both begin from this one.
constexpr std::uint32_t STATUS_SALT = 0x5bd1e995u;
constexpr std::uint32_t DAMAGE_SALT = 0x9e3779b9u;
constexpr std::uint16_t STIM_SOUND = 278;
constexpr std::uint16_t STIM_SOUND_ALT = 279;
constexpr std::uint16_t DUST_IMAGE = 494;
constexpr std::uint8_t MIRRORED_DUST_SLOT = 16;
constexpr std::uint8_t DUST_SLOTS = 9;

// Relies on unsigned arithmetic wrapping modulo 2^32. The low bits of such a sequence repeat after
// short cycles, which is why spell_cues draws from bit 16.
std::uint32_t lcg(std::uint32_t s) { return s * 1103515245u + 12345u; }

using parts::size_class;
using parts::to_px;

struct CueLook {
    std::optional<std::uint16_t> sound;
    std::optional<std::uint16_t> image;  // base image, before the size class
};

// A kind not listed gets neither sound nor image and passes silently.
CueLook cue_look(std::uint8_t kind) {
    switch (kind) {
    case 2: return {1017, 967};  // restoration
    case 3: return {1016, std::nullopt};  // optical flare
    case 4: return {1019, 976};  // feedback
    default: return {};  // 0 (stim) is chosen from the seed; 1 (lockdown) shows nothing here
    }
}

}  // namespace

// Checks the image and the slot, then sets the direction before the script runs. No tick is run
// here, so frame stays empty until the first tick_into.
std::optional<Track> Track::start(const GameData& data, std::uint16_t image, std::size_t slot,
                                  std::uint8_t direction) {
    if (image >= data.images.size() || data.iscript.animations.empty()) return std::nullopt;
    auto script = data.iscript.start_animation(static_cast<std::uint16_t>(data.images[image].iscript), slot);
    if (!script) return std::nullopt;
    script->direction = direction;
    Track t;
    t.script = std::move(*script);
    t.slot = static_cast<std::uint8_t>(slot);
    t.image = image;
    return t;
}

std::vector<Track::Spawn> Track::tick(const GameData& data, std::uint8_t value, std::uint32_t& seed) {
    std::vector<Spawn> out;
    tick_into(data, value, seed, out);
    return out;
}

// Runs the script for one tick and sorts its events into the track's fields. Sounds, weapons and
// overlays are only appended, so the owner must empty them between ticks or they come up again.
// The seed goes in through the context and comes back at the end, so tracks sharing a seed draw
// from one running sequence.
void Track::tick_into(const GameData& data, std::uint8_t /*value*/, std::uint32_t& seed, std::vector<Spawn>& out) {
    if (script.ended) return;
    TickContext ctx;
    ctx.seed = seed;
    const AnimEvents events = Iscript::tick_anim(data.iscript.bytes, script, ctx);
    for (const AnimEvent& e : events) {
        if (const auto* f = e.get<AnimEvent::Frame>()) {
            frame = f->frame;
        } else if (const auto* s = e.get<AnimEvent::Sound>()) {
            sounds.push_back(s->id);
        } else if (const auto* r = e.get<AnimEvent::RandomSound>()) {
            sounds.push_back(r->id);
        } else if (const auto* a = e.get<AnimEvent::Attack>()) {
            if (a->weapon) weapons.push_back(*a->weapon);
        } else if (const auto* v = e.get<AnimEvent::Visibility>()) {
            hidden = !v->shown;
        } else if (const auto* o = e.get<AnimEvent::Spawn>()) {
            if (o->flag_a || o->id == 0) continue;  // underlays and id 0 spawn nothing
            std::uint16_t id = o->id;
            // With this flag the id is a sprite number and is swapped for that sprite's image;
            // otherwise it already is an image. The image itself is checked later, by
            // Track::start.
            if (o->sprite) {
                if (id >= data.sprites.size()) continue;
                id = data.sprites[id].image;
            }
            out.push_back(Spawn{id, o->x, o->y});
        }
    }
    seed = ctx.seed;
}

// Empty lists are stored too, so needs_dust_offsets stops asking about an image that has no dust.
void Animator::set_dust_offsets(std::uint16_t image, LoSlots landing, LoSlots lift_off) {
    dust_offsets[image] = DustOffsets{std::move(landing), std::move(lift_off)};
}

// Moves the two offset tables into a blank Animator that then replaces this one, so all other
// fields, seed, cues_seen and untaken sounds included, go back to their defaults.
void Animator::rebuild() {
    Animator fresh;
    fresh.lo_cache = std::move(lo_cache);
    fresh.dust_offsets = std::move(dust_offsets);
    *this = std::move(fresh);
}

void Animator::advance_with(const sim::World& world, std::uint64_t match_generation, const LoLoader& loader) {
    if (!world.game_data) return;
    const std::uint64_t t = world.tick;
    std::uint32_t n = 1;
    if (last_tick && t >= *last_tick && generation == match_generation) {
        // Clamped before it is narrowed to 32 bits. Going from tick 100 to 130 runs 8 ticks and
        // drops the other 22, as last_tick still jumps to 130; a second call in the same tick gets
        // 0 and leaves everything as it was.
        n = static_cast<std::uint32_t>(std::min<std::uint64_t>(t - *last_tick, CATCH_UP_TICKS));
        last_tick = t;
        if (n == 0) return;
    } else {
        rebuild();
        // Set after rebuild, which clears both fields; set earlier, they would be lost and the
        // next call would rebuild again.
        last_tick = t;
        generation = match_generation;
    }
    for (std::uint32_t i = 0; i < n; ++i) animation_tick(world, loader);
}

// Runs the steps in a fixed order, because each draws random numbers from the seed as the steps
// before left it. Only u and w are written back to seed; s, d and c are thrown away, so the spell,
// status, damage and construction steps do not shift the later sequence. Reordering the steps
// changes which random choices the animations make.
void Animator::animation_tick(const sim::World& world, const LoLoader& loader) {
    const GameData& data = *world.game_data;
    std::uint32_t s = seed ^ STATUS_SALT;
    spell_cues(world, s);
    status_step(world, s);

    std::uint32_t u = seed + static_cast<std::uint32_t>(world.tick);
    std::vector<Effect> fresh;  // what the unit and projectile steps start this tick
    units_step(world, u, fresh);
    retire_units(world, fresh);
    bullets_step(world, u, fresh);
    // Spell effects are already in the list and the fresh ones join it here, so both get their
    // first tick now.
    effects_step(data, u, std::move(fresh));
    seed = u;

    std::uint32_t d = seed ^ DAMAGE_SALT;
    damage_step(world, d, loader);
    std::uint32_t c = seed ^ STATUS_SALT;
    construction_step(world, c);
    std::uint32_t w = seed ^ STATUS_SALT;
    work_step(world, w);
    seed = w;

    // Dust is added after effects_step, so it first runs, and first gets a frame, on the next
    // animation tick.
    lift_step(world);
}

void Animator::start_effect(const GameData& data, std::uint16_t image, std::int32_t x, std::int32_t y) {
    auto track = Track::start(data, image, SLOT_INITIAL, 0);
    if (!track) return;
    Effect e;
    e.track = std::move(*track);
    e.x = x;
    e.y = y;
    e.image = image;
    effects.push_back(std::move(e));
}

void Animator::spell_cues(const sim::World& world, std::uint32_t& s) {
    const GameData& data = *world.game_data;
    const std::vector<sim::SpellCue> cues = world.spell_cues_since(cues_seen);
    // Moves the mark up at once, so the remaining ticks of a catch-up do not play the same cues
    // again. Cues whose unit is gone are skipped but still count as seen.
    cues_seen = world.spell_cue_count;
    for (const sim::SpellCue& cue : cues) {
        const auto index = world.index_of(cue.unit);
        if (!index) continue;
        const sim::SimUnit& unit = world.units[*index];
        const std::uint8_t size = unit.unit_type < data.units.size() ? data.units[unit.unit_type].size : 0;
        const std::int32_t x = to_px(unit.x), y = to_px(unit.y);
        CueLook look = cue_look(cue.kind);
        if (cue.kind == 0) {
            // Only this kind advances the seed, one step per cue, and bit 16 picks between the two
            // sounds.
            s = lcg(s);
            look.sound = (s >> 16 & 1) != 0 ? STIM_SOUND_ALT : STIM_SOUND;
        }
        if (look.sound) sounds.push_back(PositionalSound{x, *look.sound, y});
        // The size class is added to the base image: restoration on a unit of size 3 starts image
        // 967 + 2 = 969.
        if (look.image) start_effect(data, static_cast<std::uint16_t>(*look.image + size_class(size)), x, y);
    }
}

// Ticks the old effects, then the fresh ones, and builds the next list from the survivors and the
// overlays they spawned. A spawned effect is not ticked in this pass and stands in front of its
// parent in the list.
void Animator::effects_step(const GameData& data, std::uint32_t& u, std::vector<Effect> fresh) {
    std::vector<Effect> all = std::move(effects);
    all.insert(all.end(), std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.end()));
    std::vector<Effect> out;
    out.reserve(all.size());
    for (Effect& e : all) {
        // tick_into only appends, so without this an effect would also spawn the overlays of the
        // one before it.
        spawns_.clear();
        e.track.tick_into(data, e.direction, u, spawns_);
        for (const std::uint16_t id : e.track.sounds) sounds.push_back(PositionalSound{e.x, id, e.y});
        e.track.sounds.clear();
        for (const Track::Spawn& sp : spawns_) {
            auto track = Track::start(data, sp.image, SLOT_INITIAL, e.direction);
            if (!track) continue;
            Effect child;
            child.track = std::move(*track);
            child.x = e.x + sp.x;
            child.y = e.y + sp.y;
            child.image = sp.image;
            child.direction = e.direction;
            out.push_back(std::move(child));
        }
        if (e.track.frame) e.frame = *e.track.frame;
        ++e.age;
        // An effect goes after its 480th tick or once its script ends. Its sounds and overlays of
        // that tick have already been taken, so the overlays outlive it.
        if (e.age >= EFFECT_LIFETIME || e.track.script.ended) continue;
        out.push_back(std::move(e));
    }
    // Trims from the front: with 515 effects the first 3 go.
    if (out.size() > EFFECT_CAP)
        out.erase(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(out.size() - EFFECT_CAP));
    effects = std::move(out);
}

// Turns each offset into a dust effect around (x, y). Slots 0 to 8 use images 494 to 502, slots 16
// to 24 the same images mirrored, and other slots are skipped. Slot 18 gives 494 + 18 - 16 = 496,
// mirrored.
void Animator::spawn_dust(const GameData& data, const LoSlots& list, std::int32_t x, std::int32_t y) {
    for (const LoSlot& d : list) {
        bool mirrored = false;
        std::uint16_t image = 0;
        if (d.slot < DUST_SLOTS) {
            image = static_cast<std::uint16_t>(DUST_IMAGE + d.slot);
        } else if (d.slot >= MIRRORED_DUST_SLOT && d.slot < MIRRORED_DUST_SLOT + DUST_SLOTS) {
            image = static_cast<std::uint16_t>(DUST_IMAGE + d.slot - MIRRORED_DUST_SLOT);
            mirrored = true;
        } else {
            continue;
        }
        auto track = Track::start(data, image, SLOT_INITIAL, 0);
        if (!track) continue;
        Effect e;
        e.track = std::move(*track);
        e.x = x + d.x;
        e.y = y + d.y;
        e.image = image;
        e.mirrored = mirrored;
        effects.push_back(std::move(e));
    }
}

// Plays the lift and landing sounds and starts dust once per lift-off and once per landing. The
// two id sets remember between ticks what has been done, since the unit shows only its present
// phase.
void Animator::lift_step(const sim::World& world) {
    const GameData& data = *world.game_data;
    for (const sim::SimUnit& unit : world.units) {
        if (!unit.alive) continue;
        const auto image = unit_image(data, unit.unit_type);
        if (!image) continue;
        const LiftState lift = lift_state(unit);
        const std::int32_t x = to_px(unit.x), y = to_px(unit.y);
        const auto dust = dust_offsets.find(*image);
        if (lift.phase < 2) {
            const auto slot = static_cast<std::uint8_t>(SLOT_LIFT_OFF - lift.phase);
            // Returns the sounds of this exact tick of the script; a timer of 0 gives none.
            const BuildingAnimRun run = run_building_anim_sounds(data, unit.unit_type, slot, lift.timer);
            for (const std::uint16_t id : run.sounds) sounds.push_back(PositionalSound{x, id, y});
            if (lift.phase == 1) {
                // Landing dust waits until the transition is over. Forgetting the lift-off here
                // lets the next one raise dust again.
                landing_pending.insert(unit.id);
                liftoff_seen.erase(unit.id);
            } else if (liftoff_seen.insert(unit.id).second && dust != dust_offsets.end()) {
                spawn_dust(data, dust->second.lift_off, x, y);
            }
        } else if (!unit.lifted && landing_pending.erase(unit.id) != 0 && dust != dust_offsets.end()) {
            spawn_dust(data, dust->second.landing, x, y);
        }
    }
}

}  // namespace vornakel::unit_anim

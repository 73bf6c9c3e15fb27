// The world state hash LAN peers compare after every turn. Everything the simulation reads in
// later steps is fed in one fixed order; drawing-only and cached state is left out.
#include <array>
#include <bit>
#include <cstring>

#include "core/field_visit.hpp"
#include "replay.hpp"
#include "replay/wire.hpp"
#include "sim/world.hpp"

namespace vornakel::replay {

namespace {

using sim::Order;

// Every member of a hashed record is fed below (tests/replay/state_hash_test.cpp changes each one
// in turn and sees the hash change). A record that gains or loses a member stops the build here
// until the member is fed, or named among that test's exclusions, and the count is updated.
template <class T, std::size_t N>
constexpr bool members_are() {
    static_assert(core::FIELD_COUNT<T> == N,
                  "a hashed record gained or lost a member: feed it to the state hash and update "
                  "the count");
    return true;
}
static_assert(members_are<sim::SimUnit, 79>());
static_assert(members_are<sim::Status, 22>());
static_assert(members_are<sim::LiftTransition, 2>());
static_assert(members_are<sim::Cost, 2>());
static_assert(members_are<sim::Player, 38>());
static_assert(members_are<sim::projectile::Projectile, 18>());
static_assert(members_are<ScriptState, 17>());

// Writes little-endian values at a pointer, inside room its Stream made for them: no bounds test
// per value, and the position stays in a register (a store through a byte pointer could alias
// any member, so a stream's own position would be reloaded for every value).
class Raw {
public:
    explicit Raw(std::uint8_t* p) : p_(p) {}

    void u8(std::uint8_t v) { *p_++ = v; }
    void u16le(std::uint16_t v) { le(v); }
    void u32le(std::uint32_t v) { le(v); }
    void i32le(std::int32_t v) { le(static_cast<std::uint32_t>(v)); }
    void u16(std::uint16_t v) { le(v); }
    void u32(std::uint32_t v) { le(v); }
    void i32(std::int32_t v) { le(static_cast<std::uint32_t>(v)); }
    void u64(std::uint64_t v) { le(v); }
    void i64(std::int64_t v) { le(static_cast<std::uint64_t>(v)); }
    void flag(bool v) { u8(v ? 1 : 0); }
    void count(std::size_t n) { u64(n); }
    // Long form: u64 0, or u64 1 and the value.
    template <typename T, typename F>
    void opt_long(const std::optional<T>& v, F put_value) {
        u64(v ? 1 : 0);
        if (v) put_value(*v);
    }
    // Short form: u8 0, or u8 1 and the value.
    template <typename T, typename F>
    void opt_short(const std::optional<T>& v, F put_value) {
        u8(v ? 1 : 0);
        if (v) put_value(*v);
    }
    void opt_id(const std::optional<std::uint32_t>& v) {
        opt_short(v, [&](std::uint32_t id) { u32(id); });
    }
    void point(const sim::Point& p) {
        i32(p.x);
        i32(p.y);
    }
    // The wire encoding, preceded by its length as u64. The encoding is written apart: the
    // variant's dispatch would otherwise take this writer's address, and the position would live
    // in memory for the whole record.
    void order(const Order& o) {
        std::array<std::uint8_t, 32> encoded;
        const std::size_t n = encode(encoded.data(), o);
        u64(n);
        std::memcpy(p_, encoded.data(), n);
        p_ += n;
    }
    std::uint8_t* end() const { return p_; }

private:
    [[gnu::noinline]] static std::size_t encode(std::uint8_t* out, const Order& o) {
        Raw r(out);
        write_order(r, o);
        return static_cast<std::size_t>(r.end() - out);
    }
    template <typename T>
    [[gnu::always_inline]] void le(T v) {
        if constexpr (std::endian::native == std::endian::big) v = std::byteswap(v);
        std::memcpy(p_, &v, sizeof v);
        p_ += sizeof v;
    }
    std::uint8_t* p_;
};

// The most bytes one encoded order with its length takes (a patrol: tag, two points, a flag).
constexpr std::size_t ORDER_MAX = 8 + 1 + 16 + 1;

// Writes the stream in blocks straight into the hasher; keeps a copy only when asked to.
class Stream {
public:
    explicit Stream(Bytes* copy) : copy_(copy) {}

    // Runs `write` on a Raw with room for at least `max` bytes.
    template <typename F>
    [[gnu::always_inline]] void fixed(std::size_t max, F&& write) {
        if (used_ + max > block_.size()) [[unlikely]]
            flush();
        Raw r(block_.data() + used_);
        write(r);
        used_ = static_cast<std::size_t>(r.end() - block_.data());
    }
    // A count, then each element through `each` in at most `max_each` bytes.
    template <typename Range, typename F>
    void list(const Range& range, std::size_t max_each, F&& each) {
        fixed(8, [&](Raw& r) { r.count(range.size()); });
        for (const auto& e : range) fixed(max_each, [&](Raw& r) { each(r, e); });
    }
    std::uint64_t finish() {
        flush();
        return hasher_.finish();
    }

private:
    [[gnu::noinline]] void flush() {
        const ByteSpan b(block_.data(), used_);
        hasher_.update(b);
        if (copy_) copy_->insert(copy_->end(), b.begin(), b.end());
        used_ = 0;
    }

    SipHasher hasher_{1, 3};
    std::array<std::uint8_t, 4096> block_;
    std::size_t used_ = 0;
    Bytes* copy_;
};

void feed_player(Stream& s, const sim::Player& p) {
    s.fixed(320, [&](Raw& r) {
        r.u8(static_cast<std::uint8_t>(p.race));
        r.u8(p.team);
        r.flag(p.allied_victory);
        r.i32(p.minerals);
        r.i32(p.gas);
        r.count(p.researched.size());
        for (std::uint8_t b : p.researched) r.u8(b);
        r.count(p.upgrade_levels.size());
        for (std::uint8_t b : p.upgrade_levels) r.u8(b);
        r.flag(p.defeated);
        for (bool c : {p.cheat_invulnerable, p.cheat_fast_build, p.cheat_free_energy,
                       p.cheat_unlimited_supply, p.cheat_map_revealed, p.cheat_all_techs,
                       p.cheat_instant_upgrade, p.cheat_no_requirements, p.cheat_never_lose})
            r.flag(c);
        r.i32(p.minerals_gathered);
        r.i32(p.units_built);
        r.i32(p.buildings_built);
        r.i32(p.units_lost);
        r.i32(p.buildings_lost);
        r.i32(p.minerals_spent);
        r.i32(p.gas_spent);
        r.i32(p.gas_gathered);
        r.count(p.score_values.size());
        for (std::int32_t v : p.score_values) r.i32(v);
        r.i32(p.starting_minerals);
        r.i32(p.starting_gas);
        r.u16(p.shared_vision);
        r.i32(p.units_built);
        r.opt_long(p.colour, [&](std::uint8_t c) { r.u8(c); });
        r.i32(p.buildings_built);
    });
}

void feed_unit(Stream& s, const sim::SimUnit& u) {
    // About 250 bytes of scalars, then the order and the saved order.
    s.fixed(384, [&](Raw& r) {
        r.u32(u.id);
        r.u8(u.owner);
        r.u16(u.unit_type);
        r.u32(static_cast<std::uint32_t>(u.hp));
        r.u32(static_cast<std::uint32_t>(u.shields));
        r.u32(static_cast<std::uint32_t>(u.energy_fixed()));
        r.u32(static_cast<std::uint32_t>(u.max_energy));
        r.i32(u.x);
        r.i32(u.y);

        // Flags and scalar state, in the record's declaration order.
        const sim::Status& st = u.status;
        for (std::int32_t v : {st.matrix_hp, st.stim_timer, st.lockdown_timer, st.stasis_timer,
                               st.irradiate_timer, st.plague_timer, st.ensnare_timer,
                               st.maelstrom_timer, st.web_timer, st.blind_timer, st.revealed_timer})
            r.i32(v);
        r.u8(st.matrix_timer);
        r.u8(st.stack_count);
        r.count(st.stack_timers.size());
        for (std::uint8_t t : st.stack_timers) r.u8(t);
        r.u8(st.effect_a);
        r.u8(st.effect_b);
        r.u8(st.storm_guard);
        for (bool b : {st.hallucination, st.parasite, st.cloaked, st.burrowed, st.sieged}) r.flag(b);
        r.u64(u.last_damage_tick);
        r.i64(u.expire_tick);
        r.u64(u.mine_armed_tick);
        r.u64(u.move_tick);
        r.u8(u.stuck_ticks);
        r.u8(u.blocker_flag);
        r.opt_long(u.morph_target, [&](std::uint16_t t) { r.u16(t); });
        r.opt_long(u.lift_transition, [&](const sim::LiftTransition& l) {
            r.flag(l.landing);
            r.u16(l.progress);
        });
        for (std::int32_t v : {u.work_timer, u.work_time_total, u.cooldown, u.anim_word,
                               u.current_speed, u.carried_amount, u.larva_timer, u.resource_amount,
                               u.launch_delay, u.repair_cost_acc})
            r.i32(v);
        r.u32(u.last_attacker);
        r.u32(u.builder);
        r.u32(u.kills);
        r.u32(u.attacks);
        r.u32(u.upkeep_ticks);
        r.u32(u.seen_by);
        r.u16(u.gather_timer);
        r.u16(u.corpse_timer);
        for (bool b : {u.alive, u.completed, u.scored, u.lifted, u.addon_attached, u.invincible,
                       u.has_nuke, u.recharged, u.in_bunker})
            r.flag(b);
        r.u8(u.carried_kind);
        r.opt_long(u.doodad_enabled, [&](bool b) { r.flag(b); });
        for (std::uint8_t v : {u.facing, u.scatter_index, u.repulse_direction, u.repulse_byte,
                               u.turret_facing, u.hangar_count, u.hangar_capacity, u.kill_tally,
                               u.special_timer, u.retail_order})
            r.u8(v);

        r.order(u.order);
        if (u.saved_order) {
            r.u8(1);
            r.order(*u.saved_order);
        } else {
            r.u8(0);
        }
    });
    s.list(u.order_queue, ORDER_MAX, [](Raw& r, const Order& o) { r.order(o); });

    // Movement: target, goals, waypoints.
    s.fixed(48, [&](Raw& r) {
        r.opt_id(u.target);
        r.opt_long(u.path_goal, [&](const sim::Point& p) { r.point(p); });
        r.opt_long(u.rally, [&](const sim::Point& p) { r.point(p); });
    });
    s.list(u.waypoints, 8, [](Raw& r, const sim::Point& p) { r.point(p); });

    // Links, production and carried units.
    s.fixed(32, [&](Raw& r) {
        r.u32(static_cast<std::uint32_t>(u.last_waypoint_distance));
        r.u8(u.move_direction);
        r.u8(u.order_throttle);
        r.opt_id(u.last_resource);
        r.opt_id(u.addon);
    });
    s.list(u.production_queue, ORDER_MAX, [](Raw& r, const Order& o) { r.order(o); });
    s.list(u.production_charges, 8, [](Raw& r, const sim::Cost& c) {
        r.i32(c.minerals);
        r.i32(c.gas);
    });
    s.fixed(16, [&](Raw& r) {
        r.i32(u.work_charge.minerals);
        r.i32(u.work_charge.gas);
        r.flag(u.morph_reverted);
        r.opt_id(u.carried_by);
    });
    s.list(u.passengers, 4, [](Raw& r, std::uint32_t id) { r.u32(id); });

    // Animation-script state.
    s.fixed(32, [&](Raw& r) {
        r.opt_id(u.link);
        r.opt_id(u.spawner);
        if (!u.anim) {
            r.u8(0);
            return;
        }
        const ScriptState& a = *u.anim;
        r.u8(1);
        r.u16(a.script_id);
        r.u8(a.slot);
        r.u16(a.pc);
        r.u8(a.wait);
        r.u16(a.frame);
        r.u8(a.direction);
    });
    if (!u.anim) return;
    const ScriptState& a = *u.anim;
    s.list(a.call_stack, 2, [](Raw& r, std::uint16_t ret) { r.u16(ret); });
    s.fixed(24, [&](Raw& r) {
        r.u32(a.speed);
        r.u32(a.speed_override);
        r.u32(a.executed);
        for (bool b : {a.flag, a.ended, a.held, a.toggle, a.latch}) r.flag(b);
        r.u8(a.signal);
        r.u8(a.aux);
    });
}

void feed_projectile(Raw& r, const sim::projectile::Projectile& p) {
    r.i32(p.target_x);
    r.i32(p.target_y);
    r.i32(p.x);
    r.i32(p.y);
    r.u8(p.weapon);
    r.u8(p.owner);
    r.opt_id(p.target);
    r.u8(p.flags);
    r.opt_id(p.previous_target);
    r.u64(p.tick);
    r.u32(p.serial);
    r.u32(p.attacker);
    r.i32(p.speed);
    r.i32(p.lifetime);
    r.u8(p.kind);
    r.u8(p.behaviour);
    r.u8(p.explosion_type);
    r.u8(p.bounces_left);
}

// What decides the match beyond the players' items above: their kill and death tallies (map
// triggers count them) and the controller flags. Fed after everything else, so the stream up to
// the projectiles keeps its layout.
void feed_player_tail(Raw& r, const sim::Player& p) {
    r.i32(p.kills);
    r.i32(p.losses);
    r.i32(p.buildings_razed);
    r.count(p.kills_by_type.size());
    for (std::int32_t v : p.kills_by_type) r.i32(v);
    r.count(p.lost_by_type.size());
    for (std::int32_t v : p.lost_by_type) r.i32(v);
    r.flag(p.is_computer);
    r.flag(p.rescuable);
    r.flag(p.neutral);
}

std::uint64_t feed_world(Stream& s, const sim::World& w) {
    s.fixed(64, [&](Raw& r) {
        r.u64(w.tick);
        r.u64(w.rng.state);
        r.opt_short(w.winner, [&](std::uint8_t p) { r.u8(p); });
        r.u32(w.next_unit_id);
        r.flag(w.sudden_death);
        r.opt_long(w.resource_goal, [&](std::uint32_t g) { r.u32(g); });
        r.opt_long(w.time_limit, [&](std::uint64_t t) { r.u64(t); });
        r.flag(w.computer_spells_blocked);
        r.u8(w.ctf ? 1 : 0);
    });
    if (w.ctf) {
        const sim::CtfState& c = *w.ctf;
        s.fixed(160, [&](Raw& r) {
            r.u64(c.beacon_deadline);
            r.u64(c.live_tick);
            r.count(c.beacon_moved.size());
            for (bool moved : c.beacon_moved) r.flag(moved);
            r.count(c.beacons.size());
            for (const auto& b : c.beacons) r.opt_long(b, [&](std::uint32_t id) { r.u32(id); });
        });
        for (const sim::CtfFlag& f : c.flag_list) {
            s.fixed(64, [&](Raw& r) {
                r.flag(f.in_play);
                r.u8(f.owner);
                r.i32(f.home.first);
                r.i32(f.home.second);
                r.i32(f.position.first);
                r.i32(f.position.second);
                r.opt_long(f.carrier, [&](std::uint32_t id) { r.u32(id); });
                r.opt_long(f.return_tick, [&](std::uint64_t t) { r.u64(t); });
            });
        }
    }

    for (const sim::Player& p : w.players) feed_player(s, p);

    s.fixed(8, [&](Raw& r) { r.count(w.units.size()); });
    // A unit's lists live apart from it: asking for the next units' lists early hides the misses.
    constexpr std::size_t AHEAD = 4;
    const auto prefetch_lists = [](const sim::SimUnit& u) {
        if (!u.waypoints.empty()) __builtin_prefetch(&u.waypoints.front());
        if (!u.order_queue.empty()) __builtin_prefetch(&u.order_queue.front());
        if (!u.production_queue.empty()) __builtin_prefetch(&u.production_queue.front());
        if (!u.passengers.empty()) __builtin_prefetch(u.passengers.data());
    };
    for (std::size_t i = 0; i < w.units.size(); ++i) {
        if (i + AHEAD < w.units.size()) prefetch_lists(w.units[i + AHEAD]);
        feed_unit(s, w.units[i]);
    }

    s.list(w.projectiles, 64, [](Raw& r, const sim::projectile::Projectile& p) { feed_projectile(r, p); });

    for (const sim::Player& p : w.players) s.fixed(2048, [&](Raw& r) { feed_player_tail(r, p); });
    return s.finish();
}

}  // namespace

Bytes state_hash_stream(const sim::World& world) {
    Bytes out;
    Stream s(&out);
    feed_world(s, world);
    return out;
}

std::uint64_t state_hash(const sim::World& world) {
    Stream s(nullptr);
    return feed_world(s, world);
}

}  // namespace vornakel::replay

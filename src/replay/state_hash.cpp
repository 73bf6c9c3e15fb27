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

// Writes the stream in blocks straight into the hasher; keeps a copy only when asked to.
class Stream {
public:
    explicit Stream(Bytes* copy) : copy_(copy) {}

    [[gnu::always_inline]] void u8(std::uint8_t v) { put(&v, 1); }
    void u16le(std::uint16_t v) { put_le(v); }
    void u32le(std::uint32_t v) { put_le(v); }
    void i32le(std::int32_t v) { put_le(static_cast<std::uint32_t>(v)); }
    void u16(std::uint16_t v) { put_le(v); }
    void u32(std::uint32_t v) { put_le(v); }
    void i32(std::int32_t v) { put_le(static_cast<std::uint32_t>(v)); }
    void u64(std::uint64_t v) { put_le(v); }
    void i64(std::int64_t v) { put_le(static_cast<std::uint64_t>(v)); }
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
    // The wire encoding, preceded by its length as u64.
    void order(const Order& o) {
        Counter c;
        write_order(c, o);
        u64(c.n);
        write_order(*this, o);
    }
    std::uint64_t finish() {
        flush();
        return hasher_.finish();
    }

private:
    struct Counter {
        std::size_t n = 0;
        void u8(std::uint8_t) { n += 1; }
        void u16le(std::uint16_t) { n += 2; }
        void u32le(std::uint32_t) { n += 4; }
        void i32le(std::int32_t) { n += 4; }
    };
    template <typename T>
    [[gnu::always_inline]] void put_le(T v) {
        if constexpr (std::endian::native == std::endian::big) v = std::byteswap(v);
        put(&v, sizeof v);
    }
    [[gnu::always_inline]] void put(const void* p, std::size_t n) {
        if (used_ + n > block_.size()) [[unlikely]]
            flush();
        std::memcpy(block_.data() + used_, p, n);
        used_ += n;
    }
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
    s.u8(static_cast<std::uint8_t>(p.race));
    s.u8(p.team);
    s.flag(p.allied_victory);
    s.i32(p.minerals);
    s.i32(p.gas);
    s.count(p.researched.size());
    for (std::uint8_t b : p.researched) s.u8(b);
    s.count(p.upgrade_levels.size());
    for (std::uint8_t b : p.upgrade_levels) s.u8(b);
    s.flag(p.defeated);
    for (bool c : {p.cheat_invulnerable, p.cheat_fast_build, p.cheat_free_energy,
                   p.cheat_unlimited_supply, p.cheat_map_revealed, p.cheat_all_techs,
                   p.cheat_instant_upgrade, p.cheat_no_requirements, p.cheat_never_lose})
        s.flag(c);
    s.i32(p.minerals_gathered);
    s.i32(p.units_built);
    s.i32(p.buildings_built);
    s.i32(p.units_lost);
    s.i32(p.buildings_lost);
    s.i32(p.minerals_spent);
    s.i32(p.gas_spent);
    s.i32(p.gas_gathered);
    s.count(p.score_values.size());
    for (std::int32_t v : p.score_values) s.i32(v);
    s.i32(p.starting_minerals);
    s.i32(p.starting_gas);
    s.u16(p.shared_vision);
    s.i32(p.units_built);
    s.opt_long(p.colour, [&](std::uint8_t c) { s.u8(c); });
    s.i32(p.buildings_built);
}

void feed_unit(Stream& s, const sim::SimUnit& u) {
    s.u32(u.id);
    s.u8(u.owner);
    s.u16(u.unit_type);
    s.u32(static_cast<std::uint32_t>(u.hp));
    s.u32(static_cast<std::uint32_t>(u.shields));
    s.u32(static_cast<std::uint32_t>(u.energy_fixed()));
    s.u32(static_cast<std::uint32_t>(u.max_energy));
    s.i32(u.x);
    s.i32(u.y);

    // Flags and scalar state, in the record's declaration order.
    const sim::Status& st = u.status;
    for (std::int32_t v : {st.matrix_hp, st.stim_timer, st.lockdown_timer, st.stasis_timer,
                           st.irradiate_timer, st.plague_timer, st.ensnare_timer,
                           st.maelstrom_timer, st.web_timer, st.blind_timer, st.revealed_timer})
        s.i32(v);
    s.u8(st.matrix_timer);
    s.u8(st.stack_count);
    s.count(st.stack_timers.size());
    for (std::uint8_t t : st.stack_timers) s.u8(t);
    s.u8(st.effect_a);
    s.u8(st.effect_b);
    s.u8(st.storm_guard);
    for (bool b : {st.hallucination, st.parasite, st.cloaked, st.burrowed, st.sieged}) s.flag(b);
    s.u64(u.last_damage_tick);
    s.i64(u.expire_tick);
    s.u64(u.mine_armed_tick);
    s.u64(u.move_tick);
    s.u8(u.stuck_ticks);
    s.u8(u.blocker_flag);
    s.opt_long(u.morph_target, [&](std::uint16_t t) { s.u16(t); });
    s.opt_long(u.lift_transition, [&](const sim::LiftTransition& l) {
        s.flag(l.landing);
        s.u16(l.progress);
    });
    for (std::int32_t v : {u.work_timer, u.work_time_total, u.cooldown, u.anim_word,
                           u.current_speed, u.carried_amount, u.larva_timer, u.resource_amount,
                           u.launch_delay, u.repair_cost_acc})
        s.i32(v);
    s.u32(u.last_attacker);
    s.u32(u.builder);
    s.u32(u.kills);
    s.u32(u.attacks);
    s.u32(u.upkeep_ticks);
    s.u32(u.seen_by);
    s.u16(u.gather_timer);
    s.u16(u.corpse_timer);
    for (bool b : {u.alive, u.completed, u.scored, u.lifted, u.addon_attached, u.invincible,
                   u.has_nuke, u.recharged, u.in_bunker})
        s.flag(b);
    s.u8(u.carried_kind);
    s.opt_long(u.doodad_enabled, [&](bool b) { s.flag(b); });
    for (std::uint8_t v : {u.facing, u.scatter_index, u.repulse_direction, u.repulse_byte,
                           u.turret_facing, u.hangar_count, u.hangar_capacity, u.kill_tally,
                           u.special_timer, u.retail_order})
        s.u8(v);

    s.order(u.order);
    if (u.saved_order) {
        s.u8(1);
        s.order(*u.saved_order);
    } else {
        s.u8(0);
    }
    s.count(u.order_queue.size());
    for (const Order& o : u.order_queue) s.order(o);

    // Movement: target, goals, waypoints.
    s.opt_id(u.target);
    s.opt_long(u.path_goal, [&](const sim::Point& p) { s.point(p); });
    s.opt_long(u.rally, [&](const sim::Point& p) { s.point(p); });
    s.count(u.waypoints.size());
    for (const sim::Point& p : u.waypoints) s.point(p);
    s.u32(static_cast<std::uint32_t>(u.last_waypoint_distance));
    s.u8(u.move_direction);
    s.u8(u.order_throttle);

    // Links, production and carried units.
    s.opt_id(u.last_resource);
    s.opt_id(u.addon);
    s.count(u.production_queue.size());
    for (const Order& o : u.production_queue) s.order(o);
    s.count(u.production_charges.size());
    for (const sim::Cost& c : u.production_charges) {
        s.i32(c.minerals);
        s.i32(c.gas);
    }
    s.i32(u.work_charge.minerals);
    s.i32(u.work_charge.gas);
    s.flag(u.morph_reverted);
    s.opt_id(u.carried_by);
    s.count(u.passengers.size());
    for (std::uint32_t id : u.passengers) s.u32(id);
    s.opt_id(u.link);
    s.opt_id(u.spawner);

    // Animation-script state.
    if (!u.anim) {
        s.u8(0);
        return;
    }
    const ScriptState& a = *u.anim;
    s.u8(1);
    s.u16(a.script_id);
    s.u8(a.slot);
    s.u16(a.pc);
    s.u8(a.wait);
    s.u16(a.frame);
    s.u8(a.direction);
    s.count(a.call_stack.size());
    for (std::uint16_t r : a.call_stack) s.u16(r);
    s.u32(a.speed);
    s.u32(a.speed_override);
    s.u32(a.executed);
    for (bool b : {a.flag, a.ended, a.held, a.toggle, a.latch}) s.flag(b);
    s.u8(a.signal);
    s.u8(a.aux);
}

void feed_projectile(Stream& s, const sim::projectile::Projectile& p) {
    s.i32(p.target_x);
    s.i32(p.target_y);
    s.i32(p.x);
    s.i32(p.y);
    s.u8(p.weapon);
    s.u8(p.owner);
    s.opt_id(p.target);
    s.u8(p.flags);
    s.opt_id(p.previous_target);
    s.u64(p.tick);
    s.u32(p.serial);
    s.u32(p.attacker);
    s.i32(p.speed);
    s.i32(p.lifetime);
    s.u8(p.kind);
    s.u8(p.behaviour);
    s.u8(p.explosion_type);
    s.u8(p.bounces_left);
}

// What decides the match beyond the players' items above: their kill and death tallies (map
// triggers count them) and the controller flags. Fed after everything else, so the stream up to
// the projectiles keeps its layout.
void feed_player_tail(Stream& s, const sim::Player& p) {
    s.i32(p.kills);
    s.i32(p.losses);
    s.i32(p.buildings_razed);
    s.count(p.kills_by_type.size());
    for (std::int32_t v : p.kills_by_type) s.i32(v);
    s.count(p.lost_by_type.size());
    for (std::int32_t v : p.lost_by_type) s.i32(v);
    s.flag(p.is_computer);
    s.flag(p.rescuable);
    s.flag(p.neutral);
}

std::uint64_t feed_world(Stream& s, const sim::World& w) {
    s.u64(w.tick);
    s.u64(w.rng.state);
    s.opt_short(w.winner, [&](std::uint8_t p) { s.u8(p); });
    s.u32(w.next_unit_id);
    s.flag(w.sudden_death);
    s.opt_long(w.resource_goal, [&](std::uint32_t g) { s.u32(g); });
    s.opt_long(w.time_limit, [&](std::uint64_t t) { s.u64(t); });
    s.flag(w.computer_spells_blocked);

    if (w.ctf) {
        const sim::CtfState& c = *w.ctf;
        s.u8(1);
        s.u64(c.beacon_deadline);
        s.u64(c.live_tick);
        s.count(c.beacon_moved.size());
        for (bool moved : c.beacon_moved) s.flag(moved);
        s.count(c.beacons.size());
        for (const auto& b : c.beacons) s.opt_long(b, [&](std::uint32_t id) { s.u32(id); });
        for (const sim::CtfFlag& f : c.flag_list) {
            s.flag(f.in_play);
            s.u8(f.owner);
            s.i32(f.home.first);
            s.i32(f.home.second);
            s.i32(f.position.first);
            s.i32(f.position.second);
            s.opt_long(f.carrier, [&](std::uint32_t id) { s.u32(id); });
            s.opt_long(f.return_tick, [&](std::uint64_t t) { s.u64(t); });
        }
    } else {
        s.u8(0);
    }

    for (const sim::Player& p : w.players) feed_player(s, p);

    s.count(w.units.size());
    for (const sim::SimUnit& u : w.units) feed_unit(s, u);

    s.count(w.projectiles.size());
    for (const auto& p : w.projectiles) feed_projectile(s, p);

    for (const sim::Player& p : w.players) feed_player_tail(s, p);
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

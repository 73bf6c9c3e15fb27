// Per-unit upkeep of the step's first unit loop: status timers, shields, regeneration, burning,
// timed life, energy, and the damage of irradiate and plague.
#include <algorithm>
#include <optional>

#include "sim/world.hpp"

namespace vornakel::sim {

namespace {

// This and the three rates below are in 1/256 of a point: at 7 a tick, one whole shield point
// takes 37 ticks to come back.
constexpr std::int32_t SHIELD_REGEN = 7;
constexpr std::int32_t HP_REGEN = 4;
constexpr std::int32_t BURN = 20;
constexpr std::int32_t ENERGY_REGEN = 8;
constexpr std::int32_t IRRADIATE_REACH_PX = 32;
constexpr std::size_t IRRADIATE_WEAPON = 34;
constexpr std::size_t PLAGUE_WEAPON = 60;
constexpr std::int32_t PLAGUE_DIVISOR = 76;

// Veveda buildings, which burn once below a third of their hit points.
bool burns(std::uint16_t t) { return t >= 106 && t <= 125; }

// Energy a cloaked unit of this type pays per tick; 0 for types that pay nothing.
std::int32_t cloak_drain(std::uint16_t t) {
    switch (t) {
        case 1: case 16: case 51: case 99: case 100: case 104: return 10;
        case 8: case 21: return 13;
        default: return 0;
    }
}

// Splits an amount in 1/256 into whole points and remainder: 1000 becomes 3 and 232. Both callers
// pass zero or more, so the remainder stays within 0 to 255.
void store_energy(SimUnit& u, std::int64_t fixed) {
    u.energy = static_cast<std::int32_t>(fixed / 256);
    u.energy_fraction = static_cast<std::int32_t>(fixed % 256);
}

std::int32_t dec_floor0(std::int32_t v) { return v > 0 ? v - 1 : 0; }

// Whether any timer of the eighth ticks, or the stack count, stands off zero. They stand at zero
// for nearly every unit, and zero stays zero: a unit with none running skips them.
bool eighth_timers_running(const Status& s) {
    // The OR of the values is zero only if each one is. The stack count is included so that a
    // count standing without timers is still recounted.
    std::uint8_t stacks = s.stack_count | s.matrix_timer;
    for (const std::uint8_t t : s.stack_timers) stacks |= t;
    return (stacks | s.lockdown_timer | s.irradiate_timer | s.plague_timer | s.ensnare_timer |
            s.maelstrom_timer) != 0;
}

}  // namespace

void World::upkeep_unit(std::size_t index) {
    SimUnit& u = units[index];
    const bool eighth = tick % 8 == 0;
    if (u.status.stasis_timer > 0) {
        // Stasis freezes the rest of the upkeep, cooldown and the other timers included. The tick
        // that brings this timer to zero still returns, so normal upkeep resumes on the next one.
        if (eighth) u.status.stasis_timer -= 1;
        return;
    }
    // The map's hit points and shields, as the unit was created with: only a type whose record
    // the map's settings change needs unit_stats' copy of it.
    const UnitType* base = unit_type_record(u.unit_type);
    // Holds the copy for the whole call, because `type` may refer into it.
    std::optional<UnitType> changed;
    if (!base || (rules.unit_settings && rules.unit_settings->overrides(u.unit_type))) {
        changed = unit_stats(u.unit_type);
    }
    const UnitType& type = changed ? *changed : *base;
    const Player* owner = u.owner < players.size() ? &players[u.owner] : nullptr;

    u.upkeep_ticks += 1;
    // Stored whether or not it runs: the branch would follow the mix of units.
    u.cooldown -= u.cooldown != 0 ? 1 : 0;
    u.recharged = false;

    if (type.shields_enabled) {
        const std::int32_t full = std::int32_t{type.shields} * 256;
        // A value already above full is left alone, and the last step is cut short: with 40
        // shields full is 10240, so 10236 goes to 10240, not 10243.
        if (u.shields < full) u.shields = std::min(u.shields + SHIELD_REGEN, full);
    }
    // The lower bound keeps a unit at zero hit points from being healed back.
    if ((type.flags & unit_flags::REGENERATES) != 0 && u.hp >= 1 && u.hp < type.hit_points) {
        u.hp = std::min(u.hp + HP_REGEN, type.hit_points);
    }
    // Compared as a product in 64 bits, which avoids both rounding and overflow: with hit_points
    // at 256000, burning starts at 85333 but not at 85334.
    if (burns(u.unit_type) && u.completed && u.hp >= 1 &&
        std::int64_t{u.hp} * 3 < type.hit_points) {
        const std::int32_t before = u.hp;
        u.hp -= BURN;
        // A building at 20 dies here, while one at 21 is left with 1. After a death the rest of
        // the upkeep must not run.
        if (before <= BURN) {
            kill_unit(index);
            return;
        }
    }
    if (u.launch_delay > 0) u.launch_delay -= 1;
    // Zero means no timed life. The test is "at or past" because stasis returns earlier: a unit
    // frozen through its last tick dies at its first upkeep afterwards.
    if (u.expire_tick > 0 && tick >= static_cast<std::uint64_t>(u.expire_tick)) {
        kill_unit(index);
        return;
    }

    if ((type.flags & unit_flags::HAS_ENERGY) != 0) {
        // A negative maximum counts as zero, since std::clamp needs its upper bound not to be
        // below the lower one.
        const std::int64_t cap = std::max(u.max_energy, 0);
        const std::int64_t energy = u.energy_fixed();
        const std::int32_t drain = cloak_drain(u.unit_type);
        if (u.status.cloaked && !u.status.hallucination && drain != 0) {
            if (!(owner && owner->cheat_free_energy)) {
                // A unit that can pay exactly goes to zero and stays cloaked. One that cannot
                // loses the cloak and keeps what it has, and regains energy only from the next
                // tick. With free energy it neither pays nor regenerates.
                if (energy - drain >= 0) {
                    store_energy(u, std::min(energy - drain, cap));
                } else {
                    u.status.cloaked = false;
                }
            }
        } else {
            store_energy(u, std::clamp<std::int64_t>(energy + ENERGY_REGEN, 0, cap));
        }
    }

    Status& s = u.status;
    bool matrix_ended = false;
    // These keep the timers' values from before the countdown, so the step from 1 to 0 still deals
    // damage: a timer of 3 gives three rounds.
    std::int32_t irradiate_before = 0;
    std::int32_t plague_before = 0;
    if (eighth && eighth_timers_running(s)) {
        if (s.matrix_timer != 0) {
            s.matrix_timer -= 1;
            matrix_ended = s.matrix_timer == 0;
        }
        // Counts the timers still running after their decrement: 2, 1, 0 become 1, 0, 0 and the
        // stack count is 1.
        std::uint8_t running = 0;
        for (std::uint8_t& t : s.stack_timers) {
            if (t != 0) t -= 1;
            if (t != 0) ++running;
        }
        s.stack_count = running;
        s.lockdown_timer = dec_floor0(s.lockdown_timer);
        irradiate_before = s.irradiate_timer;
        plague_before = s.plague_timer;
        s.irradiate_timer = dec_floor0(s.irradiate_timer);
        s.plague_timer = dec_floor0(s.plague_timer);
        s.ensnare_timer = dec_floor0(s.ensnare_timer);
        s.maelstrom_timer = dec_floor0(s.maelstrom_timer);
    }
    // Unlike the group above, these count down on every tick outside stasis.
    if ((s.stim_timer | s.storm_guard | s.web_timer | s.revealed_timer) != 0) {
        s.stim_timer = dec_floor0(s.stim_timer);
        if (s.storm_guard != 0) s.storm_guard -= 1;
        s.web_timer = dec_floor0(s.web_timer);
        s.revealed_timer = dec_floor0(s.revealed_timer);
    }

    // Nothing between the timer and here reads the matrix: it ends with what was left.
    if (matrix_ended) end_matrix(index);
    if (!eighth) return;
    if (irradiate_before > 0) irradiate_from(index);
    if (plague_before > 0 && game_data->weapons.size() > PLAGUE_WEAPON) {
        const std::int32_t d =
            std::int32_t{game_data->weapons[PLAGUE_WEAPON].damage_amount} * 256 / PLAGUE_DIVISOR;
        // Irradiation just above may have killed this very unit, hence the `alive` test below.
        SimUnit& v = units[index];
        const bool cheat = v.owner < players.size() && players[v.owner].cheat_invulnerable;
        // Plague never kills: with d at 1010, a unit at 1011 drops to 1, but one at 1010 takes
        // nothing and its last damage tick stays as it was.
        if (d > 0 && v.hp > d && v.alive && !v.invincible && !cheat) {
            v.hp -= d;
            v.last_damage_tick = tick;
        }
    }
}

void World::irradiate_from(std::size_t index) {
    if (game_data->weapons.size() <= IRRADIATE_WEAPON) return;
    const WeaponType& w = game_data->weapons[IRRADIATE_WEAPON];
    // Weapon damage spread over its cooldown, in 1/256 hit point per eighth tick: damage 100 and
    // cooldown 50 give 512, or two points. The floor of 1 prevents a division by zero.
    const std::int32_t d = std::int32_t{w.damage_amount} * 256 / std::max<std::int32_t>(w.cooldown, 1);
    if (d < 1) return;
    auto qualifies = [&](std::size_t j) {
        const SimUnit& v = units[j];
        if (!v.alive) return false;
        const std::uint32_t f = game_data->units[v.unit_type].flags;
        if ((f & unit_flags::ORGANIC) == 0 || (f & unit_flags::BUILDING) != 0) return false;
        return v.unit_type != 35 && v.unit_type != 36 && v.unit_type != 59 && v.unit_type != 97;
    };
    // Victims are all chosen before any is hurt, so a death during the damage loop cannot change
    // who was in reach.
    std::vector<std::size_t> victims;
    const SimUnit& src = units[index];
    // A burrowed source harms only itself.
    if (src.status.burrowed) {
        if (qualifies(index)) victims.push_back(index);
    } else if (src.carried_by) {
        // A carried source harms only its carrier, not itself or units around it; if the carrier's
        // id finds no unit, nobody is hit.
        if (auto c = index_of(*src.carried_by); c && qualifies(*c)) victims.push_back(*c);
    } else {
        // The box gap of World::box_gap_px, with the source's box taken once.
        const UnitType& st = game_data->units[src.unit_type];
        const std::int64_t sx = fixed_to_px(src.x);
        const std::int64_t sy = fixed_to_px(src.y);
        const std::int64_t sl = sx - static_cast<std::int16_t>(st.extent_left);
        const std::int64_t sr = sx + static_cast<std::int16_t>(st.extent_right);
        const std::int64_t su = sy - static_cast<std::int16_t>(st.extent_up);
        const std::int64_t sd = sy + static_cast<std::int16_t>(st.extent_down);
        for (std::size_t j = 0; j < units.size(); ++j) {
            const SimUnit& v = units[j];
            if (!v.alive || v.carried_by) continue;
            if (j != index && v.status.burrowed) continue;
            const UnitType& vt = game_data->units[v.unit_type];
            const std::int64_t vx = fixed_to_px(v.x);
            const std::int64_t vy = fixed_to_px(v.y);
            // The gap is zero where the boxes overlap on this axis. With the source's right edge
            // at 110, a left edge at 140 gives 30.
            const std::int64_t gx = std::max<std::int64_t>(
                {0, sl - (vx + static_cast<std::int16_t>(vt.extent_right)),
                 (vx - static_cast<std::int16_t>(vt.extent_left)) - sr});
            const std::int64_t gy = std::max<std::int64_t>(
                {0, su - (vy + static_cast<std::int16_t>(vt.extent_down)),
                 (vy - static_cast<std::int16_t>(vt.extent_up)) - sd});
            // The larger axis gap decides, so 32 on both axes is still in reach. The source has a
            // gap of zero to itself and is hit too if it qualifies.
            if (std::max(gx, gy) <= IRRADIATE_REACH_PX && qualifies(j)) victims.push_back(j);
        }
    }
    for (std::size_t j : victims) {
        SimUnit& v = units[j];
        const bool cheat = v.owner < players.size() && players[v.owner].cheat_invulnerable;
        // Checked again because a kill earlier in this loop may have changed the unit's state.
        if (!v.alive || v.invincible || cheat) continue;
        // Subtracting in 64 bits with a floor keeps heavy damage from wrapping to positive hit
        // points. Unlike plague, this can kill.
        v.hp = static_cast<std::int32_t>(std::max<std::int64_t>(std::int64_t{v.hp} - d, INT32_MIN));
        v.last_damage_tick = tick;
        if (v.hp <= 0) kill_unit(j);
    }
}

}  // namespace vornakel::sim

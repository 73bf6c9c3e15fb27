// Unit abilities that are not spells: burrowing, siege mode, cloak toggles, shield batteries,
// and whether a medic is healing.
#include <algorithm>
#include <array>

#include "core/unit_box.hpp"
#include "sim/world.hpp"

namespace vornakel::sim {

namespace {

// Applies ability changes to the world's unit list. Calls that take a unit id look up its index
// first and answer a refusal with an error or false. The two orders take an index, ignore one out
// of range and report their end through order_done. Siege mode spans many calls: order_siege
// advances one step per call and keeps its progress in the unit's type, facing and special_timer.
constexpr std::uint8_t CLOAKING_FIELD_TECH = 9;
constexpr std::uint8_t PERSONNEL_CLOAKING_TECH = 10;
constexpr std::uint8_t SIEGE_TECH = 5;
constexpr std::uint8_t BURROW_TECH = 11;
constexpr std::uint16_t SHIELD_BATTERY = 172;
constexpr std::uint16_t MEDIC = 34;
constexpr std::uint16_t TANK = 5;
constexpr std::uint16_t SIEGED_TANK = 30;
constexpr std::uint8_t SIEGE_FACING = 96;
constexpr std::uint8_t UNSIEGE_TURRET_FACING = 224;
// Both timers run down by one per call to 1, and the call that finds 1 finishes. A timer set to 65
// therefore ends on the 65th call after it.
constexpr std::uint8_t SIEGE_TICKS = 65;
constexpr std::uint8_t UNSIEGE_TICKS = 64;
constexpr std::int32_t MEDIC_MIN_ENERGY = 100;  // 1/256 points
constexpr std::int32_t HEAL_REACH_PX = 30;

// A type without an entry makes set_cloak answer Unsupported.
std::optional<std::uint8_t> cloak_tech(std::uint16_t unit_type) {
    switch (unit_type) {
        case 8: case 21: return CLOAKING_FIELD_TECH;
        case 1: case 16: case 99: case 100: case 104: return PERSONNEL_CLOAKING_TECH;
        default: return std::nullopt;
    }
}

}  // namespace

std::expected<void, SimError> World::set_cloak(std::uint32_t unit, bool cloaked) {
    const auto index = index_of(unit);
    if (!index) return std::unexpected(SimError::BadUnit);
    SimUnit& u = units[*index];
    const auto tech = cloak_tech(u.unit_type);
    if (!tech) return std::unexpected(SimError::Unsupported);
    if (cloaked) {
        // An owner outside the player list becomes null, which the tests below treat as having no
        // cheats and no research.
        const Player* owner = u.owner < players.size() ? &players[u.owner] : nullptr;
        const UnitType* t = unit_type_record(u.unit_type);
        const bool hero = t && (t->flags & unit_flags::HERO) != 0;
        const bool all_techs = owner && owner->cheat_all_techs;
        if (!all_techs && !hero && !(owner && owner->researched[*tech] != 0)) {
            return std::unexpected(SimError::MissingTech);
        }
        // Energy is taken just on the change from uncloaked to cloaked, so repeating the order is
        // free. Switching off skips the tech and energy checks.
        if (!u.status.cloaked && !(owner && owner->cheat_free_energy)) {
            // The table's cost is in whole points and is scaled to 1/256 points: 25 becomes 6400.
            // A tech outside the table costs nothing.
            const std::int64_t cost =
                *tech < game_data->techs.size() ? std::int64_t{game_data->techs[*tech].energy_cost} * 256 : 0;
            const std::int64_t e = u.energy_fixed();
            if (e < cost) return std::unexpected(SimError::NotEnoughEnergy);
            // The inner max keeps a negative maximum from becoming the upper limit.
            u.set_energy_fixed(std::min<std::int64_t>(e - cost, std::max(u.max_energy, 0)));
        }
    }
    u.status.cloaked = cloaked;
    record(RecAct::Cloak{unit, cloaked});
    return {};
}

bool World::can_shield_battery_target(std::uint32_t battery, std::uint32_t target) const {
    const auto bi = index_of(battery);
    const auto ti = index_of(target);
    // A battery cannot be its own target.
    if (!bi || !ti || *bi == *ti) return false;
    const SimUnit& b = units[*bi];
    const SimUnit& t = units[*ti];
    if (!b.alive || !t.alive || b.owner != t.owner) return false;
    return unit_stats(t.unit_type).shields_enabled;
}

std::expected<std::uint32_t, SimError> World::shield_battery(std::uint32_t battery, std::uint32_t target) {
    const auto bi = index_of(battery);
    const auto ti = index_of(target);
    if (!bi || !ti) return std::unexpected(SimError::BadUnit);
    // Type and completion are tested before life, so a dead unit of the wrong type reports
    // InvalidTarget rather than BadUnit.
    if (units[*bi].unit_type != SHIELD_BATTERY || !units[*bi].completed) {
        return std::unexpected(SimError::InvalidTarget);
    }
    if (!units[*bi].alive || !units[*ti].alive) return std::unexpected(SimError::BadUnit);
    if (units[*bi].owner != units[*ti].owner || !can_shield_battery_target(battery, target)) {
        return std::unexpected(SimError::InvalidTarget);
    }
    const std::int64_t s = units[*ti].shields;
    // Shields are held in 1/256 points, the type's maximum in whole points.
    const std::int64_t m = std::int64_t{unit_stats(units[*ti].unit_type).shields} * 256;
    // Full shields are a success with 0 points given, and they cost no energy.
    if (s >= m) return 0u;
    const std::int64_t k = units[*bi].energy;  // whole points; the fraction buys nothing
    if (k <= 0) return std::unexpected(SimError::NotEnoughEnergy);
    // Each energy point buys two shield points.
    const std::int64_t j = std::min(k * 512, m - s);
    units[*ti].shields = static_cast<std::int32_t>(s + j);
    // Energy is rounded up to whole points: a gain of 700 costs (700 + 511) / 512 = 2. Since the
    // gain is at most k * 512, the energy cannot drop below zero.
    units[*bi].energy = static_cast<std::int32_t>(k - (j + 511) / 512);
    // A gain under one whole point is still applied, but it is not recorded and the call returns
    // 0.
    if (j >= 256) record(RecAct::ShieldBattery{battery, target});
    return static_cast<std::uint32_t>(j / 256);
}

bool World::medic_is_healing(std::size_t index) const {
    if (index >= units.size()) return false;
    const SimUnit& m = units[index];
    if (!m.alive || m.unit_type != MEDIC || m.energy_fixed() < MEDIC_MIN_ENERGY || !m.target) return false;
    const auto patient = index_of(*m.target);
    // The lookup comes first because the other two tests need a valid patient index.
    return patient && medic_can_heal(index, *patient) && units_distance_px(index, *patient) <= HEAL_REACH_PX;
}

void World::order_burrow(std::size_t index, bool burrow) {
    if (index >= units.size()) return;
    SimUnit& u = units[index];
    if (burrow) {
        // The unit types that may cast Burrowing.
        constexpr std::array<std::uint16_t, 6> BURROWERS = {37, 38, 41, 46, 50, 103};
        const bool can_burrow =
            std::find(BURROWERS.begin(), BURROWERS.end(), u.unit_type) != BURROWERS.end();
        const bool teched = u.owner < players.size() &&
                            (players[u.owner].cheat_all_techs || players[u.owner].researched[BURROW_TECH] != 0);
        if (can_burrow && teched) u.status.burrowed = true;
    } else {
        // Coming up needs neither the tech nor a listed type.
        u.status.burrowed = false;
    }
    // The order also ends when burrowing was refused, so the unit does not hang on it.
    order_done(index);
}

void World::order_siege(std::size_t index, bool siege) {
    if (index >= units.size()) return;
    const auto end = [&] {
        units[index].special_timer = 0;
        order_done(index);
    };
    {
        const SimUnit& u = units[index];
        const bool teched = u.owner < players.size() &&
                            (players[u.owner].cheat_all_techs || players[u.owner].researched[SIEGE_TECH] != 0);
        // Checked on each call and in both directions: without the tech, leaving siege mode ends
        // here too.
        if (!teched) {
            end();
            return;
        }
    }
    SimUnit& u = units[index];
    if (siege && u.unit_type == TANK) {
        u.waypoints.clear();
        u.path_goal.reset();
        u.target.reset();
        // Without a flight record the limit is 255, more than any needed turn, so the tank faces
        // round in one call.
        std::int32_t turn = 255;
        if (const UnitType* t = unit_type_record(TANK); t && t->flingy < game_data->flingy.size()) {
            // At least 1, or a tank with a turn radius of 0 would never get round.
            turn = std::max<std::int32_t>(game_data->flingy[t->flingy].turn_radius, 1);
        }
        // The cast wraps the difference to 0..255, and the next line picks the shorter way. From
        // facing 200 it is 152, then -104; with a turn of 40 the tank goes to 160.
        std::int32_t d = static_cast<std::uint8_t>(SIEGE_FACING - u.facing);
        if (d > 128) d -= 256;  // exactly opposite turns the positive way
        u.facing = static_cast<std::uint8_t>(u.facing + std::clamp(d, -turn, turn));
        // Returns without order_done, so the order stays and later calls go on turning. The turret
        // is waited for here, not turned.
        if (u.facing != SIEGE_FACING || u.turret_facing != SIEGE_FACING) return;

        // Setting up on top of a building destroys the tank.
        const PxBox own = unit_box(unit_type_record(TANK), fixed_to_px(u.x), fixed_to_px(u.y));
        for (std::size_t k = 0; k < units.size(); ++k) {
            const SimUnit& b = units[k];
            // A lifted building leaves the ground free.
            if (k == index || !b.alive || b.lifted) continue;
            const UnitType* bt = unit_type_record(b.unit_type);
            if (!bt || (bt->flags & unit_flags::BUILDING) == 0) continue;
            if (boxes_touch(own, unit_box(bt, fixed_to_px(b.x), fixed_to_px(b.y)))) {
                kill_unit(index);
                return;
            }
        }
        u.status.sieged = true;
        u.unit_type = SIEGED_TANK;
        // Called after each change of unit_type here, before anything else uses the unit.
        unit_type_changed();
        u.special_timer = SIEGE_TICKS;
        return;
    }
    // Once the timer is at 1 or 0 this no longer applies, and the order reaches end() at the
    // bottom.
    if (siege && u.unit_type == SIEGED_TANK && u.special_timer >= 2) {
        u.special_timer -= 1;
        return;
    }
    if (!siege && u.unit_type == SIEGED_TANK) {
        // Leaving siege mode goes from timer 0, which waits for the turret, to a countdown, and at
        // 1 the unit becomes a tank again.
        if (u.special_timer == 1) {
            u.status.sieged = false;
            u.unit_type = TANK;
            unit_type_changed();
            order_done(index);
        } else if (u.special_timer >= 2) {
            u.special_timer -= 1;
        } else {
            u.target.reset();
            // The turret swings back before the tank folds up.
            if (u.turret_facing == UNSIEGE_TURRET_FACING) u.special_timer = UNSIEGE_TICKS;
        }
        return;
    }
    // Reached by finished set-ups, by tanks told to leave siege mode and by other unit types.
    end();
}

}  // namespace vornakel::sim

/*
 * Carries a nuclear strike from the launch command to the blast. launch_nuke checks the command,
 * spends a loaded silo's nuke and adds an entry to nuke_strikes; step_nukes then moves every entry
 * forward by one step. The entry's timer paces it all: it counts down only while the ghost is in
 * position, and its value decides when the missile climbs, vanishes, and comes back riding on a
 * falling projectile. The missile unit is only the visible body, while the projectile carries the
 * weapon. The phases of step_nukes run in a fixed order, since later ones read what earlier ones
 * spawned or removed.
 */
#include "sim/nuke.hpp"

#include <algorithm>
#include <cstdlib>

#include "core/isqrt.hpp"
#include "core/saturating.hpp"

namespace vornakel::sim {

namespace {
constexpr std::uint16_t NUCLEAR_SILO = 108;
constexpr std::int32_t STRIKE_START_TIMER = 90;
constexpr std::uint16_t NUCLEAR_MISSILE_TYPE = 14;
constexpr std::int32_t GHOST_COOLDOWN = 5;
}  // namespace

// Every check comes before the first change, so a refused launch adds no strike and spends no
// nuke. The one side effect of a refusal is the restocking below. The action is recorded only on
// success.
std::expected<void, SimError> World::launch_nuke(std::uint32_t ghost, std::int32_t x,
                                                 std::int32_t y) {
    const auto gi = index_of(ghost);
    if (!gi) return std::unexpected(SimError::BadUnit);
    const std::uint16_t type = units[*gi].unit_type;
    const bool ghost_type = type == 1 || type == 16 || type == 99 || type == 100 || type == 104;
    if (!units[*gi].alive || !ghost_type) return std::unexpected(SimError::Unsupported);
    const std::uint8_t owner = units[*gi].owner;
    // One strike per ghost at a time: step_nukes tells drops apart by weapon and attacker alone,
    // so two strikes of one ghost would share a projectile.
    if (std::any_of(nuke_strikes.begin(), nuke_strikes.end(),
                    [&](const NukeStrike& s) { return s.ghost == ghost; })) {
        return std::unexpected(SimError::ProducerBusy);
    }
    // A target off the map could never be reached, and its fixed-point form would not fit.
    const std::int64_t map_w = std::int64_t{terrain.width} * 32;
    const std::int64_t map_h = std::int64_t{terrain.height} * 32;
    if (x < 0 || y < 0 || x >= map_w || y >= map_h) return std::unexpected(SimError::InvalidTarget);

    // The same test serves both searches: loaded = true finds a silo to fire from, loaded = false
    // one that could be refilled.
    const auto usable_silo = [&](const SimUnit& u, bool loaded) {
        return u.alive && u.completed && u.owner == owner && u.unit_type == NUCLEAR_SILO &&
               u.addon_attached && u.has_nuke == loaded;
    };
    const auto silo = std::find_if(units.begin(), units.end(),
                                   [&](const SimUnit& u) { return usable_silo(u, true); });
    if (silo == units.end()) {
        const auto empty = std::find_if(units.begin(), units.end(),
                                        [&](const SimUnit& u) { return usable_silo(u, false); });
        // A computer player restocks; the training records itself, so replays see it.
        if (empty != units.end() && owner < players.size() && players[owner].is_computer) {
            (void)train(empty->id, NUCLEAR_MISSILE_TYPE);
        }
        // The launch fails even when training has just begun; the computer player has to order it
        // again once a silo is loaded.
        return std::unexpected(SimError::MissingRequirements);
    }
    NukeStrike s;
    s.x = x * FIXED_ONE;
    s.y = y * FIXED_ONE;
    s.ghost = ghost;
    s.silo = silo->id;
    s.timer = STRIKE_START_TIMER;
    s.owner = owner;
    nuke_strikes.push_back(s);
    // The nuke is spent here, at the order, not when the missile rises or lands.
    silo->has_nuke = false;
    units[*gi].cooldown = GHOST_COOLDOWN;
    record(RecAct::Nuke{ghost, x, y});
    return {};
}

namespace {

constexpr std::uint16_t NUCLEAR_MISSILE = 14;
constexpr std::uint8_t NUKE_WEAPON = 31;
constexpr std::uint8_t NUKE_EXPLOSION = 5;
constexpr std::int32_t BLIND_SIGHT = 2;
constexpr std::int64_t TILE_FIXED = 8192;  // 32 px
constexpr std::int32_t APPROACH_RADIUS = 2048;
// Timer marks, counted in steps with the ghost in position. From a start of 90, the alert comes on
// the 45th such step and the drop on the 340th (90 + 250).
constexpr std::int32_t WARN_AT = 45;
constexpr std::int32_t DROP_AT = -250;
constexpr std::int32_t STRUCK_REACH = 1023;
constexpr std::int32_t DROP_HEIGHT = 81920;  // 320 px
constexpr std::int32_t DROP_SPEED = 33;
constexpr std::int32_t DROP_LIFETIME = 300;
constexpr std::int32_t CLIMB_STEP = 33;
constexpr std::int32_t CLIMB_MAX = 8533;

struct Landing {
    std::uint32_t ghost;
    std::uint8_t owner;
    std::int32_t x, y;
};

bool is_drop_of(const projectile::Projectile& p, std::uint32_t ghost) {
    return p.weapon == NUKE_WEAPON && p.attacker == ghost;
}

}  // namespace

void World::step_nukes() {
    // The missile is a unit and stays on the map, even while it climbs past the top edge.
    const std::int64_t map_w = std::int64_t{terrain.width} * 32 * 256;
    const std::int64_t map_h = std::int64_t{terrain.height} * 32 * 256;
    // Holds the missile unit inside the map. Without terrain the upper bound would be -1, below
    // the lower one, which std::clamp does not allow, so the position is then only saturated.
    const auto place = [&](SimUnit& m, std::int64_t x, std::int64_t y) {
        if (map_w > 0 && map_h > 0) {
            x = std::clamp<std::int64_t>(x, 0, map_w - 1);
            y = std::clamp<std::int64_t>(y, 0, map_h - 1);
        }
        m.x = saturate_i32(x);
        m.y = saturate_i32(y);
    };

    // Ghosts still walking to their target. A strike whose ghost is not listed counts as in
    // position, and that includes a ghost index_of cannot find, so such a strike runs on.
    std::vector<std::uint32_t> approaching;
    if (!id_map.empty()) {
        for (const NukeStrike& s : nuke_strikes) {
            const auto g = index_of(s.ghost);
            if (!g) continue;
            SimUnit& ghost = units[*g];
            const std::int64_t sight =
                ghost.status.blind_timer > 0 ? BLIND_SIGHT : sight_range(ghost.owner, ghost.unit_type);
            const std::int64_t d = distance(std::int64_t{ghost.x} - s.x, std::int64_t{ghost.y} - s.y);
            // Sight is in tiles, distance in 1/256 px: a sight of 9 reaches 9 * 8192 = 73728, or
            // 288 px, while a blinded ghost must come within 64 px.
            if (sight * TILE_FIXED >= d) {
                ghost.waypoints.clear();
                ghost.path_goal.reset();
            } else {
                (void)move_towards(*g, fixed_to_px(s.x), fixed_to_px(s.y), APPROACH_RADIUS);
                approaching.push_back(s.ghost);
            }
        }
    }
    const auto in_position = [&](const NukeStrike& s) {
        return std::find(approaching.begin(), approaching.end(), s.ghost) == approaching.end();
    };

    for (std::size_t k = 0; k < nuke_strikes.size(); ++k) {
        // A missile id of 0 means none has been spawned. If the silo is gone or the spawn fails it
        // stays 0 and the next step tries again, while the timer runs on regardless.
        if (nuke_strikes[k].missile != 0 || !in_position(nuke_strikes[k])) continue;
        const auto silo = index_of(nuke_strikes[k].silo);
        if (!silo) continue;
        const auto m = spawn_px(nuke_strikes[k].owner, NUCLEAR_MISSILE, fixed_to_px(units[*silo].x),
                                fixed_to_px(units[*silo].y));
        if (!m) continue;
        SimUnit& missile = units[*m];
        missile.invincible = true;
        missile.spawner = nuke_strikes[k].ghost;
        missile.order = Order::Idle{};
        missile.facing = 0;
        missile.current_speed = 0;
        nuke_strikes[k].missile = missile.id;
    }

    std::vector<Landing> landings;
    for (NukeStrike& s : nuke_strikes) {
        // Skipping before the decrement freezes the timer, so it meets DROP_AT on one step only
        // and a strike yields a single drop.
        if (!in_position(s)) continue;
        s.timer -= 1;
        if (s.timer > WARN_AT) continue;
        if (s.warned == 0) {
            s.warned = 1;
            nuke_alerts.push_back(Point{fixed_to_px(s.x), fixed_to_px(s.y)});
        }
        if (s.timer == DROP_AT) landings.push_back({s.ghost, s.owner, s.x, s.y});
    }

    for (const Landing& l : landings) {
        projectile::Projectile p;
        // The first living unit of another owner within 1023 (just under 4 px) of the target on
        // both axes becomes the projectile's target; with none there, the target keeps its
        // default.
        for (const SimUnit& u : units) {
            if (!u.alive || u.owner == l.owner) continue;
            if (std::abs(std::int64_t{u.x} - l.x) > STRUCK_REACH ||
                std::abs(std::int64_t{u.y} - l.y) > STRUCK_REACH) {
                continue;
            }
            p.target = u.id;
            break;
        }
        p.target_x = l.x;
        p.target_y = l.y;
        p.tick = tick;
        p.serial = next_projectile_serial();
        p.attacker = l.ghost;
        p.x = l.x;
        p.y = saturate_i32(std::int64_t{l.y} - DROP_HEIGHT);
        p.speed = DROP_SPEED;
        p.lifetime = DROP_LIFETIME;
        p.kind = projectile::KIND_STRAIGHT;
        p.owner = l.owner;
        p.weapon = NUKE_WEAPON;
        p.explosion_type = NUKE_EXPLOSION;
        projectiles.push_back(p);
    }

    // Runs after the drops are pushed; earlier, a strike reaching DROP_AT this step would find no
    // projectile and be erased at once. Later, the projectile's absence is what ends the strike.
    std::erase_if(nuke_strikes, [&](const NukeStrike& s) {
        if (s.timer > DROP_AT) return false;
        return std::none_of(projectiles.begin(), projectiles.end(),
                            [&](const projectile::Projectile& p) { return is_drop_of(p, s.ghost); });
    });

    for (const NukeStrike& s : nuke_strikes) {
        const auto mi = index_of(s.missile);
        if (!mi) continue;
        SimUnit& m = units[*mi];
        // Climb: speed grows by 33 a step. With no pause that is 89 steps, ending at 2937 after
        // about 516 px, unless the top edge stops the missile first.
        if (s.timer > 0) {
            m.current_speed = std::min(m.current_speed + CLIMB_STEP, CLIMB_MAX);
            place(m, m.x, std::int64_t{m.y} - m.current_speed);
            continue;
        }
        const auto drop = std::find_if(projectiles.begin(), projectiles.end(),
                                       [&](const projectile::Projectile& p) { return is_drop_of(p, s.ghost); });
        if (drop == projectiles.end()) {
            // Between the climb and the drop the missile is hidden by marking it not alive; the
            // branch below revives it once the projectile exists.
            m.alive = false;
            continue;
        }
        drop->speed = std::min(drop->speed + CLIMB_STEP, CLIMB_MAX);
        m.alive = true;
        // The projectile may start above the map when the target is near the top edge. Only the
        // unit is clamped, so it waits at the edge until the projectile comes into range.
        place(m, drop->x, drop->y);
        m.facing = 128;
        m.order = Order::Idle{};
        m.waypoints.clear();
        m.path_goal.reset();
    }

    // The missiles listed for the step (those made above included), or every unit outside it.
    const KindLists* kinds = step_kinds();
    const std::size_t visits = kinds ? kinds->missiles.size() : units.size();
    for (std::size_t v = 0; v < visits; ++v) {
        SimUnit& u = units[kinds ? std::size_t{kinds->missiles[v]} : v];
        // The invincible flag, set at the spawn above, marks a strike's missile; other units of
        // this type are left alone. One whose strike was erased this step dies here.
        if (!u.alive || u.unit_type != NUCLEAR_MISSILE || !u.invincible) continue;
        const bool in_flight = std::any_of(nuke_strikes.begin(), nuke_strikes.end(),
                                           [&](const NukeStrike& s) { return s.missile == u.id; });
        if (in_flight) continue;
        u.alive = false;
        u.order = Order::Die{};
    }
}

}  // namespace vornakel::sim

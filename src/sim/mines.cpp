// Phase 8 of the step: spider mines arm, burrow, watch, chase and detonate. Detonations wait
// until every mine has moved, so a blast never changes what a later mine sees this tick.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/isqrt.hpp"
#include "sim/world.hpp"

namespace vornakel::sim {

namespace {

constexpr std::uint16_t SPIDER_MINE = 13;
constexpr std::uint64_t REARM_TICKS = 60;
constexpr std::uint64_t UNBURROW_TICKS = 4;
constexpr std::int32_t DETONATE_BELOW_PX = 31;
constexpr std::int32_t CHASE_BELOW_PX = 577;
constexpr std::int32_t ARRIVAL_TOLERANCE = 4 * 256;
constexpr std::int64_t WATCH_HALF_WIDTH = 96 * 256;
constexpr std::uint8_t MINE_WEAPON = 6;
constexpr std::uint8_t IGNORED_BY_MINES = 0xC1;

// What the watch test needs of a unit, packed so that every burrowed mine can scan the whole
// list cheaply. Only the positions can change while the mines run, and only a chasing mine's.
struct Watched {
    std::int32_t x;
    std::int32_t y;
    std::uint8_t owner;
    bool eligible;  // alive, vulnerable, a ground unit, not ignored by mines
};

bool listed_ally_or_bystander(const std::vector<Player>& players, std::uint8_t owner) {
    return owner < players.size() && (players[owner].rescuable || players[owner].neutral);
}

}  // namespace

void World::step_mines() {
    std::vector<std::size_t> detonations;
    std::vector<Watched> watched;
    auto watch_entry = [&](std::size_t j) {
        const SimUnit& u = units[j];
        const UnitType* t = unit_type_record(u.unit_type);
        const bool eligible = u.alive && !u.invincible && t &&
                              (t->flags & (unit_flags::BUILDING | unit_flags::FLYER)) == 0 &&
                              !u.lifted && t->unit_byte != IGNORED_BY_MINES;
        return Watched{u.x, u.y, u.owner, eligible};
    };
    bool watched_built = false;

    const std::size_t n = units.size();
    for (std::size_t i = 0; i < n; ++i) {
        {
            const SimUnit& m = units[i];
            if (!m.alive || m.unit_type != SPIDER_MINE) continue;
            if (m.status.lockdown_timer > 0 || m.status.stasis_timer > 0) continue;
        }
        SimUnit& m = units[i];
        if (m.mine_armed_tick == 0) m.mine_armed_tick = tick + REARM_TICKS;
        const std::uint64_t armed = m.mine_armed_tick;

        std::optional<std::size_t> target;
        if (m.target) {
            if (const auto ti = index_of(*m.target); ti && *ti < units.size()) target = ti;
        }
        if (target && !m.status.burrowed) {
            if (tick < armed) continue;
            const SimUnit& t = units[*target];
            if (t.alive) {
                const UnitType* tt = unit_type_record(t.unit_type);
                const bool flying = t.lifted || (tt && (tt->flags & unit_flags::FLYER) != 0);
                const std::int32_t gap = units_distance_px(i, *target);
                if (!flying && gap < CHASE_BELOW_PX) {
                    if (gap < DETONATE_BELOW_PX) {
                        detonations.push_back(i);
                    } else {
                        (void)move_towards(i, fixed_to_px(t.x), fixed_to_px(t.y), ARRIVAL_TOLERANCE);
                        if (watched_built && i < watched.size()) {
                            watched[i].x = units[i].x;
                            watched[i].y = units[i].y;
                        }
                    }
                    continue;
                }
            }
            SimUnit& mine = units[i];
            mine.target.reset();
            mine.waypoints.clear();
            mine.path_goal.reset();
            mine.mine_armed_tick = tick + REARM_TICKS;
            continue;
        }

        if (m.status.burrowed) {
            if (!watched_built) {
                watched.reserve(units.size());
                watched_built = true;
            }
            while (watched.size() < units.size()) watched.push_back(watch_entry(watched.size()));

            const std::uint8_t p = m.owner;
            const bool p_listed = p < players.size();
            if (p_listed && listed_ally_or_bystander(players, p)) continue;
            // Which owners the mine may pick, by the owner rules of the test.
            std::array<bool, 256> enemy_owner{};
            for (std::size_t q = 0; q < enemy_owner.size(); ++q) {
                const auto qq = static_cast<std::uint8_t>(q);
                bool ok = qq != p;
                if (ok && p_listed && q < players.size() && players[q].team == players[p].team) ok = false;
                if (ok && listed_ally_or_bystander(players, qq)) ok = false;
                enemy_owner[q] = ok;
            }
            const std::int64_t mx = m.x;
            const std::int64_t my = m.y;
            std::optional<std::size_t> best;
            std::int64_t best_d = 0;
            for (std::size_t j = 0; j < watched.size(); ++j) {
                const Watched& c = watched[j];
                const std::int64_t dx = std::int64_t{c.x} - mx;
                const std::int64_t dy = std::int64_t{c.y} - my;
                if (dx > WATCH_HALF_WIDTH || dx < -WATCH_HALF_WIDTH || dy > WATCH_HALF_WIDTH ||
                    dy < -WATCH_HALF_WIDTH) {
                    continue;
                }
                if (j == i || !c.eligible || !enemy_owner[c.owner]) continue;
                const std::int64_t d = distance(dx, dy);
                if (!best || d < best_d) {
                    best = j;
                    best_d = d;
                }
            }
            if (best) {
                m.status.burrowed = false;
                m.target = units[*best].id;
                m.mine_armed_tick = tick + UNBURROW_TICKS;
            }
            continue;
        }

        if (tick >= armed + UNBURROW_TICKS) {
            m.status.burrowed = true;
            m.waypoints.clear();
            m.path_goal.reset();
        }
    }

    for (std::size_t m : detonations) {
        if (game_data->weapons.size() > MINE_WEAPON) {
            const WeaponType record = game_data->weapons[MINE_WEAPON];
            resolve_hit_type(units[m].owner, std::nullopt, m, MINE_WEAPON, record, units[m].x,
                             units[m].y, 1);
        }
        kill_unit(m);
    }
}

}  // namespace vornakel::sim

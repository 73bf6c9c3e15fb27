// Phase 8 of the step: spider mines arm, burrow, watch, chase and detonate. Detonations wait
// until every mine has moved, so a blast never changes what a later mine sees this tick.
#include <algorithm>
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

// What the watch test needs of every unit, in flat arrays so that each burrowed mine can scan
// the whole list cheaply. Only positions change while the mines run, and only a chasing
// mine's, which is written back after its move.
struct Watched {
    std::vector<std::int32_t> x, y;
    std::vector<std::uint8_t> owner;
    std::vector<std::uint8_t> eligible;  // alive, vulnerable, a ground unit, not ignored by mines

    std::size_t size() const { return x.size(); }
};

bool listed_ally_or_bystander(const std::vector<Player>& players, std::uint8_t owner) {
    return owner < players.size() && (players[owner].rescuable || players[owner].neutral);
}

// The unit nearest to the mine at (mx, my) that passes the watch test, the lowest index on
// ties; `enemy_owner` holds the owner rules of the mine.
// Kept out of line: inlined into the phase, its loop counter ends up on the stack.
[[gnu::noinline]] std::optional<std::size_t> nearest_watched(const Watched& w, std::size_t self, std::int32_t mx,
                                           std::int32_t my,
                                           const std::array<std::uint8_t, 256>& enemy_owner) {
    // Wrapping 32-bit offsets: every unit inside the square passes this filter, and the rare
    // false hit from the far ends of the coordinate range fails the exact test after it.
    constexpr auto SPAN = static_cast<std::uint32_t>(2 * WATCH_HALF_WIDTH);
    const std::uint32_t bias_x = static_cast<std::uint32_t>(WATCH_HALF_WIDTH) - static_cast<std::uint32_t>(mx);
    const std::uint32_t bias_y = static_cast<std::uint32_t>(WATCH_HALF_WIDTH) - static_cast<std::uint32_t>(my);
    const std::int32_t* xs = w.x.data();
    const std::int32_t* ys = w.y.data();
    const std::size_t count = w.size();
    std::size_t best = count;
    std::int64_t best_d = 0;
    // A branch-free filter over blocks of units, then the exact test on the few that pass.
    constexpr std::size_t BLOCK = 256;
    std::array<std::uint8_t, BLOCK> near{};
    for (std::size_t base = 0; base < count; base += BLOCK) {
        const std::size_t len = std::min(BLOCK, count - base);
        for (std::size_t k = 0; k < len; ++k) {
            const std::uint32_t ux = static_cast<std::uint32_t>(xs[base + k]) + bias_x;
            const std::uint32_t uy = static_cast<std::uint32_t>(ys[base + k]) + bias_y;
            near[k] = static_cast<std::uint8_t>((ux <= SPAN) & (uy <= SPAN));
        }
        for (std::size_t k = 0; k < len; ++k) {
            if (near[k] == 0) [[likely]] continue;
            const std::size_t j = base + k;
            const std::int64_t dx = std::int64_t{xs[j]} - mx;
            const std::int64_t dy = std::int64_t{ys[j]} - my;
            if (dx > WATCH_HALF_WIDTH || dx < -WATCH_HALF_WIDTH || dy > WATCH_HALF_WIDTH ||
                dy < -WATCH_HALF_WIDTH) {
                continue;
            }
            if (j == self || w.eligible[j] == 0 || enemy_owner[w.owner[j]] == 0) continue;
            const std::int64_t d = distance(dx, dy);
            if (best == count || d < best_d) {
                best = j;
                best_d = d;
            }
        }
    }
    if (best == count) return std::nullopt;
    return best;
}

}  // namespace

void World::step_mines() {
    std::vector<std::size_t> detonations;
    Watched watched;
    auto add_watched = [&](std::size_t j) {
        const SimUnit& u = units[j];
        const UnitType* t = unit_type_record(u.unit_type);
        const bool eligible = u.alive && !u.invincible && t &&
                              (t->flags & (unit_flags::BUILDING | unit_flags::FLYER)) == 0 &&
                              !u.lifted && t->unit_byte != IGNORED_BY_MINES;
        watched.x.push_back(u.x);
        watched.y.push_back(u.y);
        watched.owner.push_back(u.owner);
        watched.eligible.push_back(eligible ? 1 : 0);
    };
    bool watched_built = false;

    const std::size_t n = units.size();
    // The spider mines listed for the step, or every unit outside it; no mine moves, changes
    // type or is made in this loop before it is visited.
    const KindLists* kinds = step_kinds();
    const std::size_t visits = kinds ? kinds->mines.size() : n;
    for (std::size_t v = 0; v < visits; ++v) {
        const std::size_t i = kinds ? std::size_t{kinds->mines[v]} : v;
        if (i >= n) break;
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
                            watched.x[i] = units[i].x;
                            watched.y[i] = units[i].y;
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
                watched.x.reserve(units.size());
                watched.y.reserve(units.size());
                watched.owner.reserve(units.size());
                watched.eligible.reserve(units.size());
                watched_built = true;
            }
            while (watched.size() < units.size()) add_watched(watched.size());

            const std::uint8_t p = m.owner;
            const bool p_listed = p < players.size();
            if (p_listed && listed_ally_or_bystander(players, p)) continue;
            // Which owners the mine may pick, by the owner rules of the test.
            std::array<std::uint8_t, 256> enemy_owner;
            enemy_owner.fill(1);
            enemy_owner[p] = 0;
            for (std::size_t q = 0; q < players.size() && q < enemy_owner.size(); ++q) {
                const bool ally = p_listed && players[q].team == players[p].team;
                if (ally || listed_ally_or_bystander(players, static_cast<std::uint8_t>(q))) {
                    enemy_owner[q] = 0;
                }
            }
            const auto best = nearest_watched(watched, i, m.x, m.y, enemy_owner);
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

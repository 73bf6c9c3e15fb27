// Phase 9 of the step: units inside a bunker keep or pick a target and fire from the bunker.
// A passenger without a target searches at most once every 15 ticks; the search is the
// expensive part, a scan of the whole unit list.
#include <cstdint>
#include <optional>
#include <vector>

#include "sim/world.hpp"

namespace vornakel::sim {

namespace {

constexpr std::uint16_t BUNKER = 125;
constexpr std::uint8_t SEARCH_DELAY = 15;
constexpr std::int64_t BUNKER_REACH_PX = 64;


}  // namespace

void World::step_bunker_fire() {
    std::vector<std::uint32_t> aboard;
    const std::size_t n = units.size();
    // The bunkers listed for the step, or every unit outside it.
    const KindLists* kinds = step_kinds();
    const std::size_t visits = kinds ? kinds->bunkers.size() : n;
    for (std::size_t v = 0; v < visits; ++v) {
        const std::size_t b = kinds ? std::size_t{kinds->bunkers[v]} : v;
        if (b >= n) break;
        {
            const SimUnit& bunker = units[b];
            if (!bunker.alive || !bunker.completed || bunker.unit_type != BUNKER ||
                bunker.passengers.empty()) {
                continue;
            }
            // Copied, because the loop below fires and changes units, and must not walk a list
            // held inside one of them.
            aboard = bunker.passengers;
        }
        // The bunker's position goes into the distance test and the shot, in place of the
        // passenger's own.
        const std::int32_t bx = units[b].x;
        const std::int32_t by = units[b].y;
        for (const std::uint32_t id : aboard) {
            const auto pi = index_of(id);
            if (!pi || *pi >= units.size()) continue;
            const std::size_t p = *pi;
            {
                const SimUnit& pu = units[p];
                const UnitType* pt = unit_type_record(pu.unit_type);
                // A passenger skipped here also keeps its search timer as it is, since the
                // countdown comes after these checks.
                if (pu.hp <= 0 || !pt || (pt->flags & unit_flags::WORKER) != 0) continue;
                const Status& s = pu.status;
                if (s.lockdown_timer > 0 || s.stasis_timer > 0 || s.maelstrom_timer > 0) continue;
            }
            if (units[p].special_timer > 0) units[p].special_timer -= 1;

            if (const auto held = units[p].target) {
                // A held target is judged anew each step: it must be alive, hostile, visible, not
                // invincible or in stasis, and open to the passenger's weapon.
                bool keep = false;
                if (const auto ti = index_of(*held); ti && *ti < units.size()) {
                    const SimUnit& t = units[*ti];
                    const UnitType* tt = unit_type_record(t.unit_type);
                    if (t.alive && t.hp > 0 && !t.invincible && t.status.stasis_timer == 0 && tt &&
                        hostile(units[p].owner, t.owner) &&
                        can_see_unit(units[p].owner, *ti)) {
                        const auto w = weapon_for(p, *ti);
                        keep = w && weapon_can_target(w->record.target_flags, tt->flags);
                    }
                }
                if (!keep) units[p].target.reset();
            }
            if (const auto held = units[p].target) {
                (void)bunker_fire_at(p, *held, bx, by);
                continue;
            }
            // A passenger that has just lost its target gets here too, and searches in the same
            // step if its timer has run out.
            if (units[p].special_timer != 0) continue;

            // Set before the scan, so a search that finds nothing also waits: 15 now, 14 next
            // step, 0 after 15 steps, when the next search may run.
            units[p].special_timer = SEARCH_DELAY;
            const std::uint8_t owner = units[p].owner;
            std::optional<std::size_t> best;
            std::int64_t best_d = 0;
            for (std::size_t j = 0; j < units.size(); ++j) {
                const SimUnit& c = units[j];
                if (!c.alive || !hostile(owner, c.owner) || c.invincible ||
                    c.status.stasis_timer > 0) {
                    continue;
                }
                const UnitType* ct = unit_type_record(c.unit_type);
                if (!ct) continue;
                const auto w = weapon_for(p, j);
                if (!w || !weapon_can_target(w->record.target_flags, ct->flags)) continue;
                // Reach is worked out for each candidate, because both the weapon and the bonus
                // are looked up for it. A range of 128 with no bonus gives 128 + 64 = 192 px.
                const std::int64_t d = bunker_distance_px(p, j, bx, by);
                const std::int64_t reach =
                    std::int64_t{w->record.max_range} + weapon_range_bonus_px(p, j) + BUNKER_REACH_PX;
                if (d < std::int64_t{w->record.min_range} || d > reach) continue;
                // Strictly nearer wins, so of two candidates at 90 px the one earlier in the unit
                // list is taken, the same in each run.
                if (!best || d < best_d) {
                    best = j;
                    best_d = d;
                }
            }
            if (best) {
                // The target is kept as an id, which the next step turns back into an index.
                const std::uint32_t picked = units[*best].id;
                units[p].target = picked;
                (void)bunker_fire_at(p, picked, bx, by);
            }
        }
    }
}

}  // namespace vornakel::sim

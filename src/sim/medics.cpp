// Medic healing and the weapon hits that land on a later tick.
#include <algorithm>
#include <limits>

#include "core/det_math.hpp"
#include "sim/world.hpp"

namespace vornakel::sim {

namespace {

// Heals one patient per medic and tick, and lands weapon hits whose due tick has come. A medic
// without enough energy or without a patient drops its target; otherwise it walks to a distant
// patient, or stops beside a near one and trades energy for hit points. Patients already taken in
// the same step are passed on to the next medic's choice. Delayed hits are a separate step that
// works through pending_hits.
constexpr std::uint16_t MEDIC = 34;
// Equals the cost of a full tick of healing, which is half of HEAL_PER_TICK.
constexpr std::int32_t HEAL_MIN_ENERGY = 100;  // 1/256 points
constexpr std::int32_t HEAL_REACH_PX = 30;
constexpr std::int32_t HEAL_PER_TICK = 200;  // 1/256 points
constexpr std::int32_t APPROACH_RADIUS = 2048;
constexpr std::uint8_t FOLLOWS_TARGET = 2;  // weapon behaviour: the hit lands where the target is

bool medic_able(const SimUnit& u) {
    if (!u.alive || u.unit_type != MEDIC || u.carried_by || u.in_bunker) return false;
    const Status& s = u.status;
    return s.lockdown_timer <= 0 && s.stasis_timer <= 0 && s.maelstrom_timer <= 0;
}

// Under any other order the medic is skipped, and its target is left to that order.
bool heals_in_order(const Order& o) {
    return o.is<Order::Idle>() || o.is<Order::AttackMove>() || o.is<Order::HoldPosition>();
}

}  // namespace

void World::step_medics() {
    std::vector<std::size_t> claimed;
    const std::size_t n = units.size();
    // The medics listed for the step, or every unit outside it.
    const KindLists* kinds = step_kinds();
    const std::size_t visits = kinds ? kinds->medics.size() : n;
    for (std::size_t v = 0; v < visits; ++v) {
        const std::size_t m = kinds ? std::size_t{kinds->medics[v]} : v;
        if (m >= n) break;
        if (!medic_able(units[m]) || !heals_in_order(units[m].order)) continue;
        if (units[m].energy_fixed() < HEAL_MIN_ENERGY) {
            units[m].target.reset();
            continue;
        }
        const auto t = medic_pick_target(m, claimed);
        if (!t) {
            units[m].target.reset();
            continue;
        }
        const std::int32_t gap = units_distance_px(m, *t);
        SimUnit& medic = units[m];
        const SimUnit& patient = units[*t];
        if (gap > HEAL_REACH_PX) {
            // A medic holding position does not walk, so it gives up a patient out of reach and
            // leaves it unclaimed for others.
            if (medic.order.is<Order::HoldPosition>()) {
                medic.target.reset();
                continue;
            }
            medic.target = patient.id;
            claimed.push_back(*t);
            (void)move_towards(m, fixed_to_px(patient.x), fixed_to_px(patient.y), APPROACH_RADIUS);
            continue;
        }
        medic.target = patient.id;
        claimed.push_back(*t);
        medic.waypoints.clear();
        medic.path_goal.reset();
        // With both on the same point there is no direction to turn to, so the old facing stays.
        if (medic.x != patient.x || medic.y != patient.y) {
            const std::int64_t dx = std::int64_t{patient.x} - medic.x;
            const std::int64_t dy = std::int64_t{patient.y} - medic.y;
            medic.facing = facing_from_delta(static_cast<float>(dx), static_cast<float>(dy));
        }
        const std::int64_t missing = std::int64_t{unit_stats(patient.unit_type).hit_points} - patient.hp;
        if (missing <= 0) continue;
        // Never heals past full health: with 50 missing, the heal is 50 and costs 25.
        const std::int64_t heal = std::min<std::int64_t>(missing, HEAL_PER_TICK);
        // Rounds down, so a last heal of 1/256 point is free.
        const std::int64_t cost = heal / 2;
        const std::int64_t energy = std::int64_t{medic.energy_fixed()} - cost;
        if (energy < 0) continue;
        const std::int64_t left = std::min<std::int64_t>(energy, std::max(medic.max_energy, 0));
        // Splits the total back into whole points and 256ths: 1000 becomes 3 and 232.
        medic.energy = static_cast<std::int32_t>(left / 256);
        medic.energy_fraction = static_cast<std::int32_t>(left % 256);
        SimUnit& healed = units[*t];
        healed.hp = static_cast<std::int32_t>(
            std::min<std::int64_t>(std::int64_t{healed.hp} + heal, std::numeric_limits<std::int32_t>::max()));
    }
}

void World::step_delayed_hits() {
    std::vector<DelayedHit> due;
    std::vector<DelayedHit> later;
    // Splitting into two lists keeps the order of scheduling within each, so hits due together
    // land in that order.
    for (DelayedHit& h : pending_hits) (h.due_tick <= tick ? due : later).push_back(h);
    // Hits scheduled while these land go behind the waiting ones.
    pending_hits = std::move(later);
    for (const DelayedHit& h : due) {
        const auto attacker = index_of(h.attacker);
        // A hit whose attacker can no longer be found is dropped.
        if (!attacker) continue;
        if (h.weapon >= game_data->weapons.size()) continue;
        const WeaponType record = game_data->weapons[h.weapon];
        std::int32_t x = h.x;
        std::int32_t y = h.y;
        // Such a hit uses the target's present position, and the stored point if the target is
        // gone. Other behaviours strike the stored point even if the target has moved.
        if (h.target && record.behaviour == FOLLOWS_TARGET) {
            if (const SimUnit* t = unit(*h.target)) {
                x = t->x;
                y = t->y;
            }
        }
        resolve_hit_type(h.owner, h.target, *attacker, h.weapon, record, x, y, 1);
    }
}

}  // namespace vornakel::sim

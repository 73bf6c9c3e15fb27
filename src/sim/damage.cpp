/*
 * Takes a unit out of play and settles what refers to it. kill_unit marks the unit dead first,
 * then strips its own state, drops nuke strikes and ends orders tied to its id, follows its links
 * to an addon or a linked canal by calling itself, and last books losses, kill credit and
 * passengers. Being marked dead up front is what lets those nested calls end. Player counters go
 * through saturating_add, and each is guarded by a range check on the owner and, for the per-type
 * tables, on the type.
 */
#include "sim/damage.hpp"

#include <algorithm>

#include "core/saturating.hpp"
#include "sim/production.hpp"

namespace vornakel::sim {

namespace {

constexpr std::uint16_t WORMWAY_CANAL = 134;
constexpr std::uint16_t CORPSE_TICKS = 1350;
constexpr std::uint8_t UNIT_SCORE_GROUP = 0x08;
constexpr std::uint8_t BUILDING_SCORE_GROUP = 0x10;
constexpr std::size_t KILL_SCORE = 4;
constexpr std::size_t RAZING_SCORE = 5;

constexpr std::uint16_t NUKE_SILO = 108;
constexpr std::int32_t STRIKE_CANCEL_FROM = -249;  // a strike below this can no longer be stopped

// Whether the order aims at the unit with this id.
bool order_aims_at(const Order& o, std::uint32_t id) {
    // Each order type keeps its unit id in a different field, so each is asked in turn; an order
    // not listed here, such as Die, aims at nobody.
    if (auto* a = o.get<Order::AttackUnit>()) return a->target == id;
    if (auto* g = o.get<Order::Gather>()) return g->resource == id;
    if (auto* r = o.get<Order::ReturnCargo>()) return r->depot == id;
    if (auto* r = o.get<Order::Repair>()) return r->target == id;
    if (auto* c = o.get<Order::Construct>()) return c->building == id;
    if (auto* p = o.get<Order::PickupTransport>()) return p->unit == id;
    if (auto* c = o.get<Order::Cast>()) {
        // The id counts only when the cast's target kind is Unit; with another kind a matching
        // number means nothing.
        return c->target.kind == SpellTarget::Kind::Unit && c->target.unit == id;
    }
    return false;
}

bool carries_hangar(std::uint16_t t) { return t == 72 || t == 81 || t == 82 || t == 83; }

void clear_death_effects(Status& s) {
    s.lockdown_timer = 0;
    s.irradiate_timer = 0;
    s.plague_timer = 0;
    s.ensnare_timer = 0;
    s.maelstrom_timer = 0;
    s.stack_count = 0;
    s.stack_timers.fill(0);
}

}  // namespace

void World::end_orders_aimed_at(std::uint32_t id, std::size_t dying) {
    (void)dying;
    // Orders are noted in the scan and ended after it, because order_done can start a queued order
    // and so change units while they are still being looked at.
    std::vector<std::size_t> noted;
    for (std::size_t i = 0; i < units.size(); ++i) {
        SimUnit& other = units[i];
        if (other.target == id) other.target.reset();
        if (order_aims_at(other.order, id)) noted.push_back(i);
        if (other.spawner == id) other.spawner.reset();
    }
    for (std::size_t i : noted) order_done(i);
}

void World::count_loss(std::uint8_t owner, std::uint16_t type, bool building) {
    // An owner outside the player table has no counters, so the loss is dropped.
    if (owner >= players.size()) return;
    Player& p = players[owner];
    p.losses = saturating_add(p.losses, 1);
    if (building) {
        p.buildings_lost = saturating_add(p.buildings_lost, 1);
    } else {
        p.units_lost = saturating_add(p.units_lost, 1);
    }
    // A type past the table still counts in the totals above, just not by type.
    if (type < UNIT_TYPES) p.lost_by_type[type] = saturating_add(p.lost_by_type[type], 1);
}

void World::kill_unit(std::size_t index) {
    // A second call for the same unit does nothing. Two canals linked to each other rely on this:
    // killing A kills B, whose call back to A returns here.
    if (index >= units.size() || !units[index].alive) return;
    const std::uint32_t id = units[index].id;
    const std::uint16_t type = units[index].unit_type;
    const std::uint8_t owner = units[index].owner;
    const UnitType* record = unit_type_record(type);
    const bool building = record && (record->flags & unit_flags::BUILDING) != 0;
    {
        SimUnit& u = units[index];
        u.alive = false;
        u.hp = 0;
        clear_death_effects(u.status);
        u.order_queue.clear();
        u.production_queue.clear();
        u.waypoints.clear();
        if (type == NUKE_SILO) u.has_nuke = false;
        // A corpse timer already within 1 to 1350 is kept; 0 or 2000, say, becomes 1350.
        if (u.corpse_timer < 1 || u.corpse_timer > CORPSE_TICKS) u.corpse_timer = CORPSE_TICKS;
        // Three quarters of the level in progress come back: of what was charged for it, so a
        // map that made the upgrade cheaper than the table cannot turn a death into a profit.
        if (u.order.is<Order::Upgrade>() && owner < players.size()) {
            // This has to run before the order is replaced by Die below, since the order is what
            // tells that an upgrade was in progress. Clearing the charge keeps it from being paid
            // back twice.
            refund(players[owner], three_quarters(u.work_charge));
            u.work_charge = {};
        }
        u.order = Order::Die{};
    }
    const auto drop_strikes = [&] {
        std::erase_if(nuke_strikes, [&](const NukeStrike& s) {
            // A strike at timer -249 is still erased, one at -250 goes on without its ghost or
            // silo.
            return (s.ghost == id || s.silo == id) && s.timer >= STRIKE_CANCEL_FROM;
        });
    };
    drop_strikes();
    end_orders_aimed_at(id, index);
    // Ending those orders may have started queued ones that call a strike again.
    drop_strikes();

    SimUnit& u = units[index];
    if (carries_hangar(type)) u.hangar_count = 0;
    const std::uint32_t attacker_id = u.last_attacker;
    u.last_attacker = 0;
    // Id 0 means no attacker. The killer need not be alive: it is credited as long as index_of
    // finds it.
    const auto killer_index = attacker_id != 0 ? index_of(attacker_id) : std::nullopt;
    if (is_creep_provider(type)) creep_dirty = true;

    const std::optional<std::uint32_t> addon = u.addon;
    u.addon.reset();
    if (addon) {
        if (auto a = index_of(*addon); a && units[*a].alive) kill_unit(*a);
    }
    // The link also runs the other way: a unit that had this one as its addon lets go of it.
    for (SimUnit& other : units) {
        if (other.addon == id) other.addon.reset();
    }
    if (type == WORMWAY_CANAL) {
        if (const auto link = units[index].link) {
            if (auto other = index_of(*link); other && *other != index) kill_unit(*other);
        }
    }

    if (sudden_death && owner < players.size() && is_town_hall(type)) players[owner].defeated = true;
    count_loss(owner, type, building);

    if (killer_index) {
        SimUnit& killer = units[*killer_index];
        const std::uint8_t ko = killer.owner;
        // Killing a unit of the same owner earns no credit, though the loss was counted above.
        if (ko != owner && ko < players.size()) {
            killer.kills = killer.kills == UINT32_MAX ? killer.kills : killer.kills + 1;
            if (killer.kill_tally < 255) ++killer.kill_tally;
            Player& p = players[ko];
            p.kills = saturating_add(p.kills, 1);
            if (type < UNIT_TYPES) p.kills_by_type[type] = saturating_add(p.kills_by_type[type], 1);
            if (building) p.buildings_razed = saturating_add(p.buildings_razed, 1);
            if (record) {
                // The unit group is tested first, so a record with both bits (0x18) adds its
                // destroy_score to the kill score only.
                if ((record->group_flags & UNIT_SCORE_GROUP) != 0) {
                    p.score_values[KILL_SCORE] =
                        saturating_add(p.score_values[KILL_SCORE], record->destroy_score);
                } else if ((record->group_flags & BUILDING_SCORE_GROUP) != 0) {
                    p.score_values[RAZING_SCORE] =
                        saturating_add(p.score_values[RAZING_SCORE], record->destroy_score);
                }
            }
        }
    }

    // Passengers die on the spot: no remains and no kill credit, but the score screen counts
    // them among their owner's losses.
    const std::vector<std::uint32_t> passengers = std::move(units[index].passengers);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly.
    units[index].passengers.clear();
    for (std::uint32_t pid : passengers) {
        const auto pi = index_of(pid);
        if (!pi) continue;
        SimUnit& p = units[*pi];
        // Read before the flag is cleared, so a passenger that was already dead is not counted as
        // lost again.
        const bool was_alive = p.alive;
        p.hp = 0;
        p.alive = false;
        p.carried_by.reset();
        p.in_bunker = false;
        p.order = Order::Die{};
        p.waypoints.clear();
        p.path_goal.reset();
        if (was_alive) {
            const UnitType* pr = unit_type_record(p.unit_type);
            count_loss(p.owner, p.unit_type, pr && (pr->flags & unit_flags::BUILDING) != 0);
        }
    }
}

}  // namespace vornakel::sim

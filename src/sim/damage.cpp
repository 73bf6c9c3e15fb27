#include "sim/damage.hpp"

#include <algorithm>

namespace vornakel::sim {

namespace {

constexpr std::uint16_t WORMWAY_CANAL = 134;
constexpr std::uint16_t CORPSE_TICKS = 1350;
constexpr std::int32_t STRIKE_KEEP_BELOW = -250;  // a strike past this keeps running
constexpr std::uint8_t UNIT_SCORE_GROUP = 0x08;
constexpr std::uint8_t BUILDING_SCORE_GROUP = 0x10;
constexpr std::size_t KILL_SCORE = 4;
constexpr std::size_t RAZING_SCORE = 5;

// Whether the order aims at the unit with this id.
bool order_aims_at(const Order& o, std::uint32_t id) {
    if (auto* a = o.get<Order::AttackUnit>()) return a->target == id;
    if (auto* g = o.get<Order::Gather>()) return g->resource == id;
    if (auto* r = o.get<Order::ReturnCargo>()) return r->depot == id;
    if (auto* r = o.get<Order::Repair>()) return r->target == id;
    if (auto* c = o.get<Order::Construct>()) return c->building == id;
    if (auto* e = o.get<Order::EnterTransport>()) return e->transport == id;
    if (auto* p = o.get<Order::PickupTransport>()) return p->unit == id;
    if (auto* c = o.get<Order::Cast>()) {
        return c->target.kind == SpellTarget::Kind::Unit && c->target.unit == id;
    }
    return false;
}

std::int32_t saturating_add(std::int32_t a, std::int32_t b) {
    const std::int64_t v = std::int64_t{a} + b;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

void World::end_orders_aimed_at(std::uint32_t id, std::size_t dying) {
    std::vector<std::size_t> noted;
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (i == dying) continue;
        SimUnit& other = units[i];
        if (other.target == id) other.target.reset();
        if (order_aims_at(other.order, id)) noted.push_back(i);
    }
    for (std::size_t i : noted) order_done(i);
}

void World::kill_unit(std::size_t index) {
    if (index >= units.size() || !units[index].alive) return;
    SimUnit& u = units[index];
    const std::uint32_t id = u.id;
    const std::uint16_t type = u.unit_type;
    const std::uint8_t owner = u.owner;
    const UnitType* record = unit_type_record(type);
    const bool building = record && (record->flags & unit_flags::BUILDING) != 0;

    u.alive = false;
    u.order = Order::Die{};
    if (u.corpse_timer < 1 || u.corpse_timer > CORPSE_TICKS) u.corpse_timer = CORPSE_TICKS;
    u.order_queue.clear();
    u.production_queue.clear();
    u.waypoints.clear();
    const std::uint32_t attacker_id = u.last_attacker;
    u.last_attacker = 0;
    const std::optional<std::uint32_t> link = u.link;

    end_orders_aimed_at(id, index);
    if (is_creep_provider(type)) creep_dirty = true;
    if (type == WORMWAY_CANAL && link) {
        if (auto other = index_of(*link); other && *other != index) kill_unit(*other);
    }
    std::erase_if(nuke_strikes, [&](const NukeStrike& s) {
        return (s.ghost == id || s.silo == id) && s.timer > STRIKE_KEEP_BELOW;
    });

    if (owner < players.size()) {
        Player& p = players[owner];
        p.losses = saturating_add(p.losses, 1);
        if (building) {
            p.buildings_lost = saturating_add(p.buildings_lost, 1);
        } else {
            p.units_lost = saturating_add(p.units_lost, 1);
        }
        if (type < UNIT_TYPES) p.lost_by_type[type] = saturating_add(p.lost_by_type[type], 1);
        if (sudden_death && is_town_hall(type)) p.defeated = true;
    }

    const auto killer_index = attacker_id != 0 ? index_of(attacker_id) : std::nullopt;
    if (killer_index) {
        SimUnit& killer = units[*killer_index];
        const std::uint8_t ko = killer.owner;
        if (ko != owner && ko < players.size()) {
            killer.kills = killer.kills == UINT32_MAX ? killer.kills : killer.kills + 1;
            if (killer.kill_tally < 255) ++killer.kill_tally;
            Player& p = players[ko];
            p.kills = saturating_add(p.kills, 1);
            if (type < UNIT_TYPES) p.kills_by_type[type] = saturating_add(p.kills_by_type[type], 1);
            if (building) p.buildings_razed = saturating_add(p.buildings_razed, 1);
            if (record) {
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
}

void World::resolve_hit_type(std::uint8_t owner, std::optional<std::uint32_t> target,
                             std::size_t attacker, std::uint8_t weapon, const WeaponType& record,
                             std::int32_t x, std::int32_t y, std::uint32_t divisor) {
    // FIXME: splash by explosion type, armour, shields and the spell-like weapon effects.
    (void)owner;
    (void)weapon;
    (void)x;
    (void)y;
    if (!target || divisor == 0) return;
    const auto index = index_of(*target);
    if (!index) return;
    SimUnit& t = units[*index];
    if (!t.alive || t.invincible) return;
    const std::int64_t damage = std::int64_t{record.damage_amount} * 256 / divisor;
    t.hp = static_cast<std::int32_t>(std::max<std::int64_t>(std::int64_t{t.hp} - damage, INT32_MIN));
    if (attacker < units.size()) t.last_attacker = units[attacker].id;
    if (t.hp <= 0) kill_unit(*index);
}

}  // namespace vornakel::sim

// The order phase of the step: every live unit runs its animation, turns its throttle byte,
// counts a hit on its order's handler and acts on its current order. Most orders do their
// searching and placing only on full-rate ticks and merely keep moving on the others.
#include <algorithm>

#include "core/prefetch.hpp"
#include "handlers.hpp"
#include "sim/workers.hpp"
#include "sim/world.hpp"

namespace vornakel::sim {

namespace {

constexpr std::uint16_t MEDIC = 34;
constexpr std::uint16_t CARRIER = 72;
constexpr std::int32_t MEDIC_MIN_ENERGY = 100;  // 1/256 points
constexpr std::int32_t ARRIVAL = 1024;          // 4 px
constexpr std::int32_t BUILD_APPROACH = 16384;  // 64 px
constexpr std::int32_t BUILD_ARRIVAL = 8192;    // 32 px
constexpr std::int32_t UNLOAD_REACH = 4096;     // 16 px
constexpr std::int32_t HOVER_REACH = 512;       // 2 px
constexpr std::int32_t HOVER_ARRIVAL = 256;     // 1 px
constexpr std::int32_t HOVER_HEIGHT = 42;       // px above the landing spot
// The order phase fetches the lines of a record it tests first this many units ahead, and the
// front waypoint of the next unit, which lies elsewhere in memory.
constexpr std::size_t UNIT_AHEAD = 2;

// Approach range of spells whose weapon gives none, in pixels.
std::int32_t fallback_spell_range(Spell s) {
    switch (s) {
        case Spell::Lockdown: case Spell::EmpShockwave: case Spell::Irradiate:
        case Spell::IonlanceGun: case Spell::SpawnSpawnlings: case Spell::Plague:
        case Spell::Consume: case Spell::Ensnare: case Spell::Parasite: case Spell::AetherStorm:
        case Spell::Hallucination: case Spell::Recall: case Spell::StasisField:
        case Spell::Restoration: case Spell::DisruptionWeb: case Spell::MindControl:
        case Spell::Feedback: case Spell::OpticalFlare: case Spell::Maelstrom:
        case Spell::Healing: return 288;
        case Spell::ScannerSweep: case Spell::DarkSwarm: return 384;
        case Spell::DefensiveMatrix: return 320;
        default: return 32;
    }
}

// Energy as whole x 256 + fraction, kept between 0 and the unit's maximum.
void set_energy_fixed(SimUnit& u, std::int64_t e) {
    e = std::clamp<std::int64_t>(e, 0, std::max<std::int32_t>(u.max_energy, 0));
    u.energy = static_cast<std::int32_t>(e / 256);
    u.energy_fraction = static_cast<std::int32_t>(e % 256);
}

// One test for the three timers: nearly every unit is held by none.
bool held_by_status(const Status& s) {
    return (s.stasis_timer > 0) | (s.lockdown_timer > 0) | (s.maelstrom_timer > 0);
}

struct Dispatch {
    World& w;
    std::size_t i;
    bool full;

    SimUnit& u() { return w.units[i]; }
    std::uint32_t id() { return w.units[i].id; }
    std::int32_t distance_px_point(Point p) {
        return w.distance_to_point(i, px_to_fixed(p.x), px_to_fixed(p.y));
    }

    void operator()(const Order::Idle&) { w.order_idle(i); }
    void operator()(const Order::Stop&) {
        SimUnit& s = u();
        s.target.reset();
        s.waypoints.clear();
        s.path_goal.reset();
        s.order = Order::Idle{};
    }
    void operator()(const Order::Move& o) {
        if (w.move_towards(i, o.pos.x, o.pos.y, ARRIVAL)) w.order_done(i);
    }
    void operator()(const Order::AttackMove& o) {
        if (u().unit_type == MEDIC && u().energy_fixed() >= MEDIC_MIN_ENERGY &&
            w.medic_pick_target(i, {})) {
            return;
        }
        if (full) {
            if (const auto target = w.acquire_target(i)) {
                SimUnit& s = u();
                s.saved_order = Order{o};
                if (s.unit_type == CARRIER) s.launch_delay = 60;
                s.order = Order::AttackUnit{*target};
                s.retail_order = handlers::retail_order_id(s.order);
                w.attack_target(i, *target);
                return;
            }
        }
        if (w.move_towards(i, o.pos.x, o.pos.y, ARRIVAL)) w.order_done(i);
    }
    void operator()(const Order::AttackUnit& o) {
        if (full) w.attack_target(i, o.target);
        else w.advance_attack(i);
    }
    void operator()(const Order::HoldPosition&) {
        if (const auto target = w.acquire_target(i)) w.attack_target_no_move(i, *target);
    }
    void operator()(const Order::Patrol& o) {
        if (const auto target = w.acquire_target(i)) {
            w.attack_target(i, *target);
            return;
        }
        const Point to = o.forward ? o.b : o.a;
        if (w.move_towards(i, to.x, to.y, ARRIVAL)) {
            u().order = Order::Patrol{o.a, o.b, !o.forward};
        }
    }
    void operator()(const Order::Gather& o) { w.order_gather(i, o.resource); }
    void operator()(const Order::ReturnCargo& o) { w.order_return(i, o.depot); }
    void operator()(const Order::Build& o) {
        if (full) {
            w.order_build(i, o.unit_type, o.pos.x, o.pos.y);
        } else if (distance_px_point(o.pos) > BUILD_APPROACH) {
            w.move_towards(i, o.pos.x, o.pos.y, BUILD_ARRIVAL);
        }
    }
    void operator()(const Order::Repair& o) { w.order_repair(i, o.target); }
    void operator()(const Order::Construct& o) { w.order_construct(i, o.building); }
    // Production advances in the upkeep phase.
    void operator()(const Order::Train&) {}
    void operator()(const Order::Research&) {}
    void operator()(const Order::Upgrade&) {}
    void operator()(const Order::Cast& o) {
        if (o.spell == Spell::IonlanceGun && u().special_timer != 0) {
            ionlance_charge(o);
            return;
        }
        if (full) {
            w.order_cast(i, o.spell, o.target);
            return;
        }
        const std::int32_t r = w.game_data ? World::spell_range_px(*w.game_data, o.spell)
                                                 .value_or(fallback_spell_range(o.spell) * 256)
                                           : fallback_spell_range(o.spell) * 256;
        std::int32_t tx = 0, ty = 0;
        switch (o.target.kind) {
            case SpellTarget::Kind::None: return;
            case SpellTarget::Kind::Point:
                tx = px_to_fixed(o.target.x);
                ty = px_to_fixed(o.target.y);
                break;
            case SpellTarget::Kind::Unit: {
                const SimUnit* t = w.unit(o.target.unit);
                if (!t) return;
                tx = t->x;
                ty = t->y;
                break;
            }
        }
        // The radius is the range divided once more by 256: the range test, not arrival,
        // ends the approach.
        if (w.distance_to_point(i, tx, ty) > r) {
            w.move_towards(i, fixed_to_px(tx), fixed_to_px(ty), r / 256);
        }
    }
    void ionlance_charge(const Order::Cast& o) {
        SimUnit& s = u();
        s.special_timer -= 1;
        if (s.special_timer != 0) return;
        // The charge was paid up front; the cast takes it again, and a refusal keeps it spent.
        const std::int64_t c = w.ionlance_charge_cost(i);
        set_energy_fixed(s, s.energy_fixed() + c);
        if (!w.cast_unrecorded(s.id, Spell::IonlanceGun, o.target)) {
            SimUnit& after = u();
            set_energy_fixed(after, after.energy_fixed() - c);
        }
        w.order_done(i);
    }
    void operator()(const Order::EnterTransport& o) { w.order_enter_transport(i, o.transport); }
    void operator()(const Order::PickupTransport& o) { w.order_pickup_transport(i, o.unit); }
    void operator()(const Order::Unload&) { w.order_unload(i); }
    void operator()(const Order::MoveUnload& o) {
        if (distance_px_point(o.pos) <= UNLOAD_REACH) {
            SimUnit& s = u();
            s.waypoints.clear();
            s.path_goal.reset();
            s.order = Order::Unload{};
            s.special_timer = 0;
        } else {
            w.move_towards(i, o.pos.x, o.pos.y, ARRIVAL);
        }
    }
    void operator()(const Order::Burrow&) {
        if (full) w.order_burrow(i, true);
    }
    void operator()(const Order::Unburrow&) {
        if (full) w.order_burrow(i, false);
    }
    void operator()(const Order::Siege&) { w.order_siege(i, true); }
    void operator()(const Order::Unsiege&) { w.order_siege(i, false); }
    void operator()(const Order::Lift&) {
        if (!u().lift_transition) {
            if (u().lifted || !w.lift_building(id())) {
                w.order_done(i);
                return;
            }
            SimUnit& s = u();
            s.order = Order::Lift{};
            s.lift_transition = LiftTransition{false, 0};
        }
        if (w.advance_lift_phase(i)) w.order_done(i);
    }
    void operator()(const Order::Land& o) {
        if (u().lift_transition && u().lift_transition->landing) {
            if (!w.advance_lift_phase(i)) return;
            const SimUnit& s = u();
            if (!w.land_building(s.id, fixed_to_px(s.x), fixed_to_px(s.y))) {
                SimUnit& m = u();
                m.y = static_cast<std::int32_t>(
                    std::max<std::int64_t>(std::int64_t{m.y} - HOVER_HEIGHT * 256, INT32_MIN));
            }
            w.order_done(i);
            return;
        }
        const World::Placement p = w.placement_tiles(u().unit_type, o.pos.x, o.pos.y, true, id());
        if (std::ranges::find(p.verdicts, std::uint8_t{0}) != p.verdicts.end()) {
            w.order_done(i);
            return;
        }
        const Point hover{p.spot.x, p.spot.y - HOVER_HEIGHT};
        if (distance_px_point(hover) > HOVER_REACH) {
            w.move_towards(i, hover.x, hover.y, HOVER_ARRIVAL);
            return;
        }
        if (!w.landing_blocked(i, p.spot.x, p.spot.y)) {
            w.order_done(i);
            return;
        }
        SimUnit& s = u();
        s.x = px_to_fixed(hover.x);
        s.y = px_to_fixed(hover.y);
        s.waypoints.clear();
        s.path_goal.reset();
        s.lift_transition = LiftTransition{true, 0};
    }
    void operator()(const Order::Die&) {}
};

}  // namespace

void World::dispatch_orders(std::size_t count) {
    count = std::min(count, units.size());
    // The acquisitions of the phase search one grid of every unit, kept current as units move.
    build_target_grid(target_scratch.grid);
    target_scratch.active = true;
    // The mining searches look through the fields, halls and miners only.
    const GatherPhase gathering(*this);
    for (std::size_t i = 0; i < count; ++i) {
        // A unit's record and the front of its path lie far apart in memory: both are asked for
        // before the loop reaches them.
        if (i + UNIT_AHEAD < count) {
            prefetch_value(units[i + UNIT_AHEAD].alive);
            prefetch_value(units[i + UNIT_AHEAD].waypoints);
        }
        if (i + 1 < count) {
            const SimUnit& next = units[i + 1];
            if (next.alive && !next.waypoints.empty()) prefetch_value(next.waypoints.front());
        }
        if (!units[i].alive) continue;
        dispatch_unit(i);
        moved(i);
    }
    target_scratch.active = false;
}

void World::dispatch_unit(std::size_t i) {
    {
        // A unit with no script running has nothing to tick: the call is left out.
        if (units[i].anim) tick_animation(i);
        if (!units[i].alive) return;
        SimUnit& u = units[i];
        const Order order = u.order;

        const std::uint8_t old = u.order_throttle;
        u.order_throttle = old == 0 ? 8 : old - 1;

        const std::uint8_t rid = handlers::retail_order_id(order);
        const handlers::OrderPace& pace = handlers::ORDER_PACE[rid];
        const bool full = pace.every_tick || old == 0;
        if (full && pace.counter) {
            handlers::HandlerContext ctx{*this, u.id, rid, handlers::MODE_COUNT, {}, 0, 0};
            handlers::HANDLERS[*pace.counter].stub(ctx);
        }

        if (order.is<Order::Die>()) return;
        if (held_by_status(units[i].status)) return;
        if (units[i].status.burrowed && !order.is<Order::Unburrow>()) return;
        std::visit(Dispatch{*this, i, full}, order.value);
    }
}

}  // namespace vornakel::sim

// The right-click, the immediate command-card commands and the targeted commands.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <limits>

#include "app.hpp"
#include "buttons.hpp"
#include "commands_parts.hpp"
#include "sim/spells.hpp"

namespace qm_view {

namespace sim = vornakel::sim;
using vornakel::Act;
using namespace commands;
using Order = sim::Order;
using RecAct = sim::RecAct;

namespace commands {

// Turns right-clicks, command-card buttons and armed target clicks into unit orders or World
// commands. Orders go unit by unit through send_order_or_queue; most other commands go through
// hand_over, which runs the World call at once or, in a LAN game, appends an act to the pending
// turn. The helpers in the commands namespace settle what a click means: which side a unit counts
// for, which spell a button argument names, who casts it and what a cancel applies to. A button
// that needs a click leaves its act in `targeting`, which execute_target_world takes and clears
// before acting on it.
std::uint32_t bump(std::uint32_t count) {
    return count == std::numeric_limits<std::uint32_t>::max() ? count : count + 1;
}

// The tests run from cheapest to broadest and the first hit decides. Either player index may lie
// outside world.players, so both are bounds-checked before any lookup. With a local index outside
// the list, only equal owner numbers, the owner's rescuable or neutral flag and the resource test
// can still give true.
bool friendly(const sim::World& world, std::uint64_t local_player, const sim::SimUnit& t) {
    if (t.owner == local_player) return true;
    const bool local_valid = local_player < world.players.size();
    const bool owner_valid = t.owner < world.players.size();
    const auto open = [](const sim::Player& p) { return p.rescuable || p.neutral; };
    if (local_valid && owner_valid && world.players[local_player].team == world.players[t.owner].team) return true;
    if (local_valid && open(world.players[local_player])) return true;
    if (owner_valid && open(world.players[t.owner])) return true;
    // Reached for an owner on another team too, so a resource is never treated as something to
    // attack on a right-click.
    return is_resource_target(t.unit_type);
}

// Only the low byte takes part: an argument of 0x0203 looks for tech 3. The scan goes up from
// spell 0, so of two spells sharing a tech the lower-numbered one wins.
std::optional<sim::Spell> tech_spell(std::uint16_t arg) {
    const auto tech = static_cast<std::uint8_t>(arg & 0xFF);
    for (std::size_t s = 0; s < sim::SPELL_COUNT; ++s)
        if (sim::spell_tech(static_cast<sim::Spell>(s)) == tech)
            return static_cast<sim::Spell>(s);
    return std::nullopt;
}

// execute_target_world uses this to choose between a point and a unit id as the spell's target.
bool is_area_spell(sim::Spell s) {
    using S = sim::Spell;
    switch (s) {
    case S::EmpShockwave: case S::SpiderMines: case S::ScannerSweep: case S::DarkSwarm: case S::Plague:
    case S::Ensnare: case S::AetherStorm: case S::Recall: case S::StasisField: case S::DisruptionWeb:
    case S::Maelstrom:
        return true;
    // A spell not listed above is aimed at the clicked unit whenever there is one.
    default:
        return false;
    }
}

// Selection order decides who casts. The card is built for each unit by itself, and the whole
// 16-bit argument must match, unlike tech_spell, which reads the low byte only.
std::optional<std::uint32_t> first_tech_caster(const sim::World& world, std::span<const std::uint32_t> selection,
                                               std::uint64_t local_player, std::uint16_t arg,
                                               const vornakel::button_sets::Sets* sets) {
    for (const std::uint32_t id : selection) {
        const sim::SimUnit* u = world.unit(id);
        // Ids in the selection may no longer resolve to a unit, and units of other owners may be
        // selected; both are passed over.
        if (!u || u->owner != local_player) continue;
        const vornakel::buttons::Card card = vornakel::buttons::card_of_set(world, *u, false, 0, sets);
        for (const vornakel::buttons::Slot& slot : card)
            if (slot.state != vornakel::buttons::State::Hidden && Act::of(slot.button.act) == Act::TargetTech &&
                slot.button.act_arg == arg)
                return id;
    }
    return std::nullopt;
}

// The order of the tests is the order in which immediate_command tries its cancels outside a LAN
// game: morph, add-on, construction, production. Here the choice comes from the state alone, as
// the act runs in a later turn and cannot be tried first.
std::optional<RecAct> lan_cancel_act(const sim::World& world, const sim::SimUnit& b) {
    if (b.morph_target) return RecAct::CancelMorph{b.id};
    if (b.addon) {
        const sim::SimUnit* a = world.unit(*b.addon);
        // A finished, dead or foreign add-on does not count, so the building falls through to its
        // own construction and then its queue.
        if (a && a->alive && a->owner == b.owner && !a->completed) return RecAct::CancelAddon{b.id};
    }
    if (!b.completed) return RecAct::CancelBuild{b.id};
    if (!b.production_queue.empty()) return RecAct::Cancel{b.id};
    return std::nullopt;
}

}  // namespace commands

// Own buildings get a rally point first, then the mobile units get one order each. What lies under
// the click picks the order; `attack` and `patrol` matter only for a click on the ground.
void App::command_world(std::int32_t x, std::int32_t y, std::optional<std::uint32_t> unit, bool attack, bool patrol,
                        bool queue) {
    if (selection.empty()) return;
    command_count = bump(command_count);
    // The rally goes to the clicked point even when a unit was clicked. Buildings in the air are
    // left out.
    for (const std::uint32_t b : selected_own_buildings()) {
        const sim::SimUnit* u = world.unit(b);
        if (!u || u->lifted) continue;
        // set_rally reports nothing that is used here, so the lambda supplies the successful
        // result that hand_over tests.
        hand_over(*this, RecAct::Rally{b, x, y}, [&]() -> std::expected<void, sim::SimError> {
            world.set_rally(b, x, y);
            return {};
        });
    }
    // Taken once, so every step below works on the same set of units. A selection of buildings
    // alone is done after its rally.
    const std::vector<std::uint32_t> mobile = selected_mobile();
    if (mobile.empty()) return;
    // An id that no longer resolves gives null, and the click is then handled as one on the
    // ground.
    const sim::SimUnit* target = unit ? world.unit(*unit) : nullptr;
    if (target) {
        // Copied: the orders below may move or change it.
        const sim::SimUnit t = *target;
        // Flash and marker exclude each other: a click on a unit sets the flash and clears the
        // marker, a click on the ground does the reverse.
        order_target_flash = OrderFlash{t.id, now()};
        order_target_marker.reset();
        const bool own = t.owner == local_player;
        const auto order_all = [&](const Order& o) {
            for (const std::uint32_t id : mobile) (void)send_order_or_queue(id, o, queue);
        };
        // Units that can board the clicked unit, which must be own, finished and offer space.
        std::vector<std::uint32_t> riders;
        if (own && t.completed && space_provided(world, t.unit_type) != 0)
            for (const std::uint32_t id : mobile) {
                const sim::SimUnit* m = world.unit(id);
                const std::uint8_t space = m ? space_required(world, m->unit_type) : 0;
                // The id test keeps a selected transport from boarding itself. A unit needing 2
                // spaces qualifies; one needing 0 or 8 does not.
                if (id != t.id && m && !is_building(world, *m) && space >= 1 && space <= 7) riders.push_back(id);
            }
        // Only the first Fab in the selection is used, so a group sends one of them to the
        // unfinished building.
        const auto fab = std::find_if(mobile.begin(), mobile.end(), [&](std::uint32_t id) {
            const sim::SimUnit* m = world.unit(id);
            return m && m->unit_type == FAB;
        });
        // The branches are ranked: boarding, resuming construction, gathering, moving to a friend,
        // attacking. When there is at least one rider, only riders get an order and the rest of
        // the selection keeps what it was doing.
        if (!riders.empty()) {
            for (const std::uint32_t id : riders) (void)send_order_or_queue(id, Order::EnterTransport{t.id}, queue);
        } else if (own && !t.completed && t.work_timer > 0 && fab != mobile.end()) {
            (void)send_order_or_queue(*fab, Order::Construct{t.id}, queue);
        } else if (friendly(world, local_player, t) && is_resource_target(t.unit_type)) {
            // In a mixed group the workers gather while the others walk to where the resource
            // stands.
            for (const std::uint32_t id : mobile) {
                const sim::SimUnit* m = world.unit(id);
                if (m && is_worker(world, *m))
                    (void)send_order_or_queue(id, Order::Gather{t.id}, queue);
                else
                    (void)send_order_or_queue(id, Order::Move{pixel_pos(t)}, queue);
            }
        } else if (friendly(world, local_player, t)) {
            // The destination is the friend's position at the time of the click, taken from the
            // copy, and is the same for the whole group.
            order_all(Order::Move{pixel_pos(t)});
        } else {
            order_all(Order::AttackUnit{t.id});
        }
        play_ack();
        return;
    }
    order_target_marker = OrderMarker{x, y, now()};
    order_target_flash.reset();
    for (const std::uint32_t id : mobile) {
        // Patrol takes precedence when both flags are set. Each unit's route starts at its own
        // current position, so a unit that no longer resolves has no start and is skipped.
        if (patrol) {
            const sim::SimUnit* m = world.unit(id);
            if (!m) continue;
            (void)send_order_or_queue(id, Order::Patrol{pixel_pos(*m), {x, y}, true}, queue);
        } else if (attack) {
            (void)send_order_or_queue(id, Order::AttackMove{{x, y}}, queue);
        } else {
            (void)send_order_or_queue(id, Order::Move{{x, y}}, queue);
        }
    }
    refresh_commands();
    play_ack();
}

// Runs a button that needs no click on the map. Some acts apply to the card's unit alone, others
// to each selected mobile unit or own building; orders given here never queue.
void App::immediate_command(Act act, std::uint16_t a) {
    // The card's unit; the card is only offered for an own one.
    const sim::SimUnit* first = first_selected();
    // Empty when nothing is selected or the first unit belongs to someone else; the single-unit
    // acts below then do nothing.
    const std::optional<std::uint32_t> u =
        first && first->owner == local_player ? std::optional{first->id} : std::nullopt;
    const auto order_mobile = [&](const Order& o) {
        for (const std::uint32_t id : selected_mobile()) (void)send_order_or_queue(id, o, false);
    };
    const auto order_buildings = [&](const Order& o) {
        for (const std::uint32_t id : selected_own_buildings()) (void)send_order_or_queue(id, o, false);
    };
    // Research, upgrade and merge read the argument's low byte, so 0x0105 means tech 5. Training,
    // add-ons and morphs take all 16 bits.
    const auto tech = static_cast<std::uint8_t>(a & 0xFF);
    switch (act) {
    case Act::Stop: order_mobile(Order::Stop{}); play_ack(); return;
    case Act::Hold: order_mobile(Order::HoldPosition{}); play_ack(); return;
    case Act::ReturnCargo: order_mobile(Order::ReturnCargo{0}); play_ack(); return;
    case Act::Train: train(a); return;
    case Act::Addon:
        if (u) hand_over(*this, RecAct::Addon{*u, a}, [&] { return world.build_addon(*u, a); });
        return;
    case Act::StimPacks:
        for (const std::uint32_t id : selected_mobile()) {
            const RecAct cast = RecAct::Cast{id, sim::Spell::StimPacks, sim::SpellTarget::none()};
            // `cast` is copied into hand_over, so the lambda can still record it. The cast is
            // recorded only after it succeeded, and refusals stay silent because a group may hold
            // units that cannot use it.
            hand_over(*this, cast, [&]() -> std::expected<void, sim::SimError> {
                auto r = world.cast_unrecorded(id, sim::Spell::StimPacks, sim::SpellTarget::none());
                if (r) world.record(cast);
                return r;
            }, false);
        }
        return;
    case Act::Research:
        if (u) hand_over(*this, RecAct::Research{*u, tech}, [&] { return world.research(*u, tech); });
        return;
    case Act::Upgrade:
        if (u) hand_over(*this, RecAct::Upgrade{*u, tech}, [&] { return world.upgrade(*u, tech); });
        return;
    case Act::LiftOff: order_buildings(Order::Lift{}); return;
    case Act::CancelLast:
        if (u) hand_over(*this, RecAct::Cancel{*u}, [&] { return world.cancel_production(*u); });
        return;
    case Act::CancelAddon:
    case Act::CancelMorph:
        // Both cancel buttons work on all selected own buildings, not just the card's unit.
        for (const std::uint32_t id : selection) {
            const sim::SimUnit* b = world.unit(id);
            if (!b || b->owner != local_player || !is_building(world, *b)) continue;
            // In a LAN game each building contributes at most one act, chosen from its state.
            if (net) {
                if (auto cancel = lan_cancel_act(world, *b)) net->pending.push_back(std::move(*cancel));
                continue;
            }
            // Each attempt runs only if the one before was refused, so at most one thing is
            // cancelled per building. If all four fail, only the last refusal is shown.
            auto r = world.cancel_morph(id);
            if (!r) r = world.cancel_addon(id);
            if (!r) r = world.cancel_construction(id);
            if (!r) r = world.cancel_production(id);
            if (!r) show_sim_error(r.error());
        }
        return;
    case Act::CancelConstruction:
        if (u) hand_over(*this, RecAct::CancelBuild{*u}, [&] { return world.cancel_construction(*u); });
        return;
    case Act::Siege: order_mobile(Order::Siege{}); return;
    case Act::Unsiege: order_mobile(Order::Unsiege{}); return;
    case Act::MorphUnit: morph_unit_command(a); return;
    case Act::MorphBuilding:
        for (const std::uint32_t id : selected_own_buildings())
            hand_over(*this, RecAct::MorphBuilding{id, a}, [&] { return world.morph_building(id, a); });
        return;
    case Act::Burrow: order_mobile(Order::Burrow{}); return;
    case Act::Unburrow: order_mobile(Order::Unburrow{}); return;
    case Act::Cloak:
    case Act::Decloak: {
        const bool on = act == Act::Cloak;
        for (const std::uint32_t id : selected_mobile())
            hand_over(*this, RecAct::Cloak{id, on}, [&] { return world.set_cloak(id, on); });
        return;
    }
    case Act::StopOrMerge:
        // 28 makes the same call as MergeDarkAvatar and 23 the same as MergeAvatar. Any other tech
        // calls this method once more as a plain Stop, which returns directly.
        if (tech == 28) merge_adepts(true);
        else if (tech == 23) merge_adepts(false);
        else immediate_command(Act::Stop, a);
        return;
    case Act::MergeAvatar: merge_adepts(false); return;
    case Act::MergeDarkAvatar: merge_adepts(true); return;
    case Act::Load: load_transports(); return;
    case Act::Unload:
        // Unloads at the transports' present position; the targeted Unload in execute_target_world
        // is the one that can fly somewhere first.
        for (const std::uint32_t id : selected_transports()) (void)send_order_or_queue(id, Order::Unload{}, false);
        play_ack();
        return;
    case Act::SpawnLarva:
        for (const std::uint32_t id : selected_own_buildings())
            hand_over(*this, RecAct::SpawnLarva{id}, [&] { return world.spawn_larva(id); });
        return;
    case Act::TrainHangar:
        for (const std::uint32_t id : selected_mobile())
            hand_over(*this, RecAct::Hangar{id}, [&] { return world.build_hangar_unit(id); });
        return;
    // Acts that wait for a click, such as Move or Attack, have no case here and do nothing.
    default:
        return;
    }
}

// Carries out the armed act at the clicked point or unit. Without an armed act it does nothing.
void App::execute_target_world(std::int32_t x, std::int32_t y, std::optional<std::uint32_t> unit) {
    if (!targeting) return;
    // Copied out before the reset, which ends the targeting whichever way the method is left, so
    // one click uses up one armed act.
    const auto [act, a] = *targeting;
    targeting.reset();
    const sim::Point point{x, y};
    const auto order_mobile = [&](const Order& o) {
        for (const std::uint32_t id : selected_mobile()) (void)send_order_or_queue(id, o, false);
    };
    const auto of_type = [&](std::uint16_t type) {
        std::vector<std::uint32_t> out;
        for (const std::uint32_t id : selected_mobile())
            if (const sim::SimUnit* m = world.unit(id); m && m->unit_type == type) out.push_back(id);
        return out;
    };
    switch (act) {
    case Act::Move: {
        // A clicked unit supplies its current position; if its id no longer resolves, the clicked
        // point is used.
        const sim::SimUnit* t = unit ? world.unit(*unit) : nullptr;
        order_mobile(Order::Move{t ? pixel_pos(*t) : point});
        break;
    }
    case Act::Attack:
        // No side is tested here, so unlike a right-click this sends the attack order for own and
        // allied units as well.
        if (unit) order_mobile(Order::AttackUnit{*unit});
        else order_mobile(Order::AttackMove{point});
        break;
    case Act::Patrol:
        for (const std::uint32_t id : selected_mobile())
            if (const sim::SimUnit* m = world.unit(id))
                (void)send_order_or_queue(id, Order::Patrol{pixel_pos(*m), point, true}, false);
        break;
    case Act::Repair:
        // Repair and Gather need a unit; a click on the ground sends no order.
        if (unit) order_mobile(Order::Repair{*unit});
        break;
    case Act::Gather:
        if (unit) order_mobile(Order::Gather{*unit});
        break;
    case Act::Rally:
        for (const std::uint32_t b : selected_own_buildings())
            hand_over(*this, RecAct::Rally{b, x, y}, [&]() -> std::expected<void, sim::SimError> {
                world.set_rally(b, x, y);
                return {};
            });
        break;
    case Act::Land:
        for (const std::uint32_t b : selected_own_buildings()) (void)send_order_or_queue(b, Order::Land{point}, false);
        break;
    case Act::TargetTech: {
        const auto spell = tech_spell(a);
        if (!spell) {
            // The failing paths return before the acknowledgement but still refresh the card,
            // since the targeting has already been cleared.
            status(fmt::format("tech {}: no spell", a));
            refresh_commands();
            return;
        }
        // An area spell over a unit aims at x, y, not at the unit. Any other spell takes the
        // unit's id, or the point when no unit was clicked.
        const sim::SpellTarget target =
            is_area_spell(*spell) || !unit ? sim::SpellTarget::point(x, y) : sim::SpellTarget::unit_id(*unit);
        // One click sends one cast, from the first matching unit, however many selected units have
        // the button.
        const auto caster =
            first_tech_caster(world, selection, local_player, a, vornakel::button_sets::INSTALL_SETS.get());
        if (!caster) {
            status("No unit can cast that");
            refresh_commands();
            return;
        }
        (void)send_order_or_queue(*caster, Order::Cast{*spell, target}, false);
        play_ack();
        refresh_commands();
        return;
    }
    case Act::Unload:
        for (const std::uint32_t id : selected_transports()) {
            const sim::SimUnit* t = world.unit(id);
            if (!t) continue;
            const sim::Point p = pixel_pos(*t);
            // Unloads in place when the transport itself was clicked, when it is a building, or
            // when the click is within 16 pixels on both axes. For a transport at (100, 100), a
            // click at (116, 84) unloads there and one at (117, 100) moves first. The 64-bit
            // difference cannot overflow.
            const bool here = unit == id || is_building(world, *t) ||
                              (std::abs(std::int64_t{p.x} - x) <= 16 && std::abs(std::int64_t{p.y} - y) <= 16);
            (void)send_order_or_queue(id, here ? Order{Order::Unload{}} : Order{Order::MoveUnload{point}}, false);
        }
        break;
    case Act::Nuke:
        for (const std::uint32_t id : of_type(GHOST))
            hand_over(*this, RecAct::Nuke{id, x, y}, [&] { return world.launch_nuke(id, x, y); });
        break;
    case Act::Heal:
        if (unit)
            for (const std::uint32_t id : of_type(MEDIC))
                (void)send_order_or_queue(id, Order::Cast{sim::Spell::Healing, sim::SpellTarget::unit_id(*unit)}, false);
        break;
    case Act::Infest:
        if (unit)
            for (const std::uint32_t id : of_type(QUEEN))
                (void)send_order_or_queue(id, Order::Cast{sim::Spell::Infestation, sim::SpellTarget::unit_id(*unit)},
                                          false);
        break;
    case Act::RechargeShields:
        if (unit)
            for (const std::uint32_t b : selected_own_buildings()) {
                const sim::SimUnit* s = world.unit(b);
                // The selection may mix building types; only the batteries are asked to recharge
                // the clicked unit.
                if (!s || s->unit_type != SHIELD_BATTERY) continue;
                hand_over(*this, RecAct::ShieldBattery{b, *unit}, [&]() -> std::expected<void, sim::SimError> {
                    // Only success or the error is passed on; a value in the result is dropped.
                    const auto r = world.shield_battery(b, *unit);
                    if (!r) return std::unexpected(r.error());
                    return {};
                });
            }
        break;
    case Act::PlaceBeacon:
        // An observer has no beacon; a cut-down index would name another player's.
        if (const auto player = local_index())
            hand_over(*this, RecAct::Beacon{*player, x, y}, [&] { return world.move_beacon(*player, x, y); });
        break;
    default:
        break;
    }
    // Shared ending of the cases that break. TargetTech returns by itself, so that a missing spell
    // or caster gives no acknowledgement.
    play_ack();
    refresh_commands();
}

}  // namespace qm_view

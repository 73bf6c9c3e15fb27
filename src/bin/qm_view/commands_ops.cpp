// Training, building placement, loading transports, the avatar merge and the unit morph.
#include <fmt/format.h>

#include <cstdlib>

#include "app.hpp"
#include "commands_parts.hpp"

namespace qm_view {

namespace sim = vornakel::sim;
using namespace commands;
using Order = sim::Order;
using RecAct = sim::RecAct;

// Offers the type to each own building in the selection. One acceptance is enough for the sound,
// the count and the message, which come once however many buildings accept.
void App::train(std::uint16_t unit_type) {
    if (selection.empty()) return;
    bool accepted = false;
    for (const std::uint32_t id : selection) {
        const sim::SimUnit* u = world.unit(id);
        if (!u || u->owner != local_player || !is_building(world, *u)) continue;
        // The |= evaluates its right side each time. A short-circuiting || would stop handing over
        // after the first success.
        accepted |= hand_over(*this, RecAct::Train{id, unit_type}, [&] { return world.train(id, unit_type); });
    }
    if (!accepted) return;
    command_count = bump(command_count);
    play("ui_click");
    const std::string* name = game_data ? game_data->strings.get(unit_type) : nullptr;
    status(fmt::format("\tTraining {}", name ? *name : std::string{}));
}

void App::place_building(std::int32_t x, std::int32_t y) {
    if (!placing) return;
    const std::uint16_t type = *placing;
    const auto [wx, wy] = window_to_world(x, y);
    // An observer's index is cut to a byte only when it is a player of the World.
    const std::uint8_t player = local_player < world.players.size() ? static_cast<std::uint8_t>(local_player) : 0xFF;
    // The spot found may differ from the point under the mouse; the order uses the spot.
    const auto site = world.placement_spot(player, type, wx, wy);
    // placing stays set, so the player can try another place without pressing the button again.
    if (!site) {
        show_game_error(856);
        return;
    }
    if (selection.empty()) return;
    bool accepted = false;
    for (const std::uint32_t id : selection) {
        const sim::SimUnit* u = world.unit(id);
        // Only own workers: in a LAN game the act would name another player's unit.
        if (!u || u->owner != local_player || !is_worker(world, *u)) continue;
        // Each selected own worker gets the same order for the same spot. In a LAN game this
        // succeeds on sending, so the placing mode ends before the World has judged the order.
        const auto r = send_order_or_queue(id, Order::Build{type, *site}, false);
        if (!r) show_sim_error(r.error());
        accepted |= r.has_value();
    }
    if (!accepted) return;
    command_count = bump(command_count);
    play("ui_click");
    placing.reset();
    card_page.reset();
}

// Fills each selected transport in turn from nearby own units, in the order world.units holds
// them, not by distance.
void App::load_transports() {
    for (const std::uint32_t tid : selected_transports()) {
        const sim::SimUnit* t = world.unit(tid);
        if (!t) continue;
        // Room left after the present passengers. With 8 provided and passengers of 2 and 4, 2
        // remain: a unit of 4 is passed over, and a later one of 1 still fits.
        std::int64_t free = space_provided(world, t->unit_type);
        for (const std::uint32_t p : t->passengers)
            if (const sim::SimUnit* c = world.unit(p)) free -= space_required(world, c->unit_type);
        if (free <= 0) continue;
        const std::int32_t tx = t->x, ty = t->y;
        for (const sim::SimUnit& c : world.units) {
            if (free <= 0) break;
            if (!c.alive || c.owner != local_player || c.id == tid || c.carried_by || is_building(world, c)) continue;
            const std::uint8_t space = space_required(world, c.unit_type);
            // Types that need no space are left out of loading.
            if (space == 0) continue;
            // The reach is a square around the transport: a difference of 2047 on an axis is in,
            // 2048 is out. Widening to 64 bits keeps the subtraction from overflowing.
            if (std::abs(std::int64_t{c.x} - tx) > 2047 || std::abs(std::int64_t{c.y} - ty) > 2047) continue;
            if (space > free) continue;
            (void)send_order_or_queue(c.id, Order::EnterTransport{tid}, false);
            // Counted here because the passenger list was summed before this loop and doesn't
            // include units ordered during it.
            free -= space;
        }
    }
    play_ack();
}

// The flag picks both the unit type and the spell, which must match.
void App::merge_adepts(bool dark) {
    const std::uint16_t kind = dark ? DARK_ADEPT : HIGH_ADEPT;
    std::vector<std::uint32_t> adepts;
    for (const std::uint32_t id : selected_mobile())
        if (const sim::SimUnit* u = world.unit(id); u && u->unit_type == kind) adepts.push_back(id);
    // At least two are required, yet only the first receives the cast, and it names no target. One
    // call therefore sends one order, however many are selected.
    if (adepts.size() < 2) {
        status("Select 2 or more Adepts");
        return;
    }
    const sim::Spell spell = dark ? sim::Spell::DarkAvatarMeld : sim::Spell::AvatarWarp;
    (void)send_order_or_queue(adepts.front(), Order::Cast{spell, sim::SpellTarget::none()}, false);
    play_ack();
}

// Takes a different route for each type: wyverns and spitters use MorphUnit, larvae use Morph, and
// other selected units are ignored.
void App::morph_unit_command(std::uint16_t unit_type) {
    for (const std::uint32_t id : selection) {
        const sim::SimUnit* u = world.unit(id);
        if (!u || u->owner != local_player || !u->alive || u->carried_by) continue;
        if (u->unit_type == WYVERN || u->unit_type == SPITTER) {
            // Built once, so that the act handed over and the act recorded are the same.
            const RecAct act = RecAct::MorphUnit{id, unit_type};
            hand_over(*this, act, [&]() -> std::expected<void, sim::SimError> {
                auto r = world.morph_unit_unrecorded(id, unit_type);
                // The call above leaves recording to its caller, and a refused morph must not
                // enter the record.
                if (r) world.record(act);
                return r;
            });
        } else if (u->unit_type == LARVA) {
            hand_over(*this, RecAct::Morph{id, unit_type}, [&] { return world.morph(id, unit_type); });
        }
    }
}

}  // namespace qm_view

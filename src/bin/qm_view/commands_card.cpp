// The command card controller: which card the first selected unit shows, where its nine buttons
// sit in the window, what pressing one does, and the card state across selection changes.
#include <fmt/format.h>

#include <algorithm>

#include "app.hpp"
#include "commands_parts.hpp"
#include "core/saturating.hpp"
#include "input_dispatch.hpp"
#include "menu.hpp"
#include "tech.hpp"

namespace qm_view {

namespace sim = vornakel::sim;
namespace buttons = vornakel::buttons;
using vornakel::Act;
using namespace commands;

namespace {

// Types the tech tree knows: every unit type below the first special set.
constexpr std::uint16_t TECH_TYPES = 228;

// Every type whose producer is `producer`, ascending.
std::vector<std::uint16_t> produced_by(std::uint16_t producer) {
    // Walks the types in rising order, which gives the ascending result; types without build info
    // are passed over.
    std::vector<std::uint16_t> out;
    for (std::uint16_t t = 0; t < TECH_TYPES; ++t)
        if (const auto info = vornakel::tech::build_info(t); info && info->producer == producer)
            out.push_back(t);
    return out;
}

}  // namespace

// Returns a copy of the unit along with its card, so the caller can go on using both while the
// World changes. Nothing is returned for another player's unit.
std::optional<std::pair<buttons::Card, sim::SimUnit>> App::current_card() const {
    const sim::SimUnit* u = first_selected();
    if (!u || u->owner != local_player) return std::nullopt;
    bool force = true;
    std::uint16_t set = 0;
    // The order of these cases is their priority. Picking a target or a site comes first, so its
    // cancel card hides the others. An unfinished building that is morphing doesn't get the
    // construction cancel card. When no case applies, force is false and set stays 0.
    if (targeting || placing)
        set = buttons::CANCEL_TARGET_SET;
    else if (is_building(world, *u) && !u->completed && !u->morph_target)
        set = buttons::CANCEL_CONSTRUCTION_SET;
    else if (card_page && *card_page != buttons::OWN_SET)
        set = *card_page;
    else
        force = false;
    return std::pair{buttons::card_of_set(world, *u, force, set), *u};
}

// Slots are laid out for a screen 480 high and then scaled. In a game area of 1920 x 960 at the
// origin the scale is 2 and the shift 960 - 640 = 320, so the first fallback slot lands at x (505
// + 320) * 2 = 1650, y 716, and measures 72 x 68.
std::array<vornakel::ui::Rect, buttons::CARD_SLOTS> App::command_slots() const {
    const float s = std::max(static_cast<float>(game_rect.h) / 480.0f, 0.5f);
    // The console is right-aligned: a window wider than its 640 units moves the buttons right.
    const float shift = static_cast<float>(game_rect.w) / s - 640.0f;
    const vornakel::UiDialog* layout = console_art ? console_art->layout("statbtndefault") : nullptr;
    std::array<vornakel::ui::Rect, buttons::CARD_SLOTS> out{};
    for (std::uint32_t k = 0; k < buttons::CARD_SLOTS; ++k) {
        // The fallback grid has three columns 46 apart and rows 40 apart: k = 4 sits at 551, 398.
        vornakel::ui::Rect r{static_cast<std::int32_t>(505 + 46 * (k % 3)), static_cast<std::int32_t>(358 + 40 * (k / 3)),
                             36, 34};
        // Control ids count from 1. A control missing from the layout leaves that one slot at its
        // fallback place.
        if (layout)
            if (const vornakel::UiControl* c = dispatch::control_with_id(*layout, k + 1))
                r = {c->abs_rect.x, c->abs_rect.y, c->abs_rect.w, c->abs_rect.h};
        using vornakel::menu::round_to_i32;
        out[k] = {round_to_i32((static_cast<float>(r.x) + shift) * s + static_cast<float>(game_rect.x)),
                  vornakel::saturating_add(round_to_i32(static_cast<float>(r.y) * s), game_rect.y),
                  round_to_i32(static_cast<float>(r.w) * s), round_to_i32(static_cast<float>(r.h) * s)};
    }
    return out;
}

void App::activate_command(std::uint64_t slot) {
    // Set before any check, so a disabled button also gets the pressed look, although nothing else
    // happens.
    pressed_button = std::pair{slot, now()};
    const auto card = current_card();
    if (!card || slot >= buttons::CARD_SLOTS) return;
    // Refers into the local card, so it stays valid while the code below changes the state that
    // current_card reads.
    const buttons::Slot& pressed = card->first[slot];
    if (pressed.state != buttons::State::Enabled) return;
    command_count = bump(command_count);
    const Act act = Act::of(pressed.button.act);
    const std::uint16_t a = pressed.button.act_arg;
    switch (act) {
    case Act::Move: case Act::Attack: case Act::Patrol: case Act::Repair: case Act::Gather: case Act::Rally:
    case Act::Land: case Act::TargetTech: case Act::Nuke: case Act::Heal: case Act::Infest:
    case Act::RechargeShields: case Act::PlaceBeacon:
        // These acts wait for a target. With targeting set, current_card switches to the cancel
        // card.
        targeting = std::pair{act, a};
        break;
    case Act::Unload: {
        // One mobile transport is enough to ask for a target. With buildings only, or no transport
        // at all, the act runs at once.
        const auto transports = selected_transports();
        const bool mobile = std::any_of(transports.begin(), transports.end(), [&](std::uint32_t id) {
            const sim::SimUnit* t = world.unit(id);
            return t && !is_building(world, *t);
        });
        if (mobile)
            targeting = std::pair{act, a};
        else
            immediate_command(act, a);
        break;
    }
    case Act::Card:
        // Going back to the unit's own set is stored as no page.
        card_page = a == buttons::OWN_SET ? std::nullopt : std::optional{a};
        break;
    case Act::Build: case Act::DroneBuild:
        // place_building reads this and clears it once a worker's order is accepted.
        placing = a;
        break;
    case Act::CancelTarget:
        targeting.reset();
        placing.reset();
        break;
    case Act::Special: case Act::Unclassified:
        status(fmt::format("{}: not implemented yet", act.name()));
        break;
    default:
        immediate_command(act, a);
        break;
    }
    // Targeting, placing and page survive this call as long as the first selected unit is the
    // same.
    refresh_commands();
}

void App::refresh_commands() {
    const sim::SimUnit* u = first_selected();
    const std::optional<std::uint32_t> first = u ? std::optional{u->id} : std::nullopt;
    // Compared by id, and an emptied selection counts as a change too. Adding or removing other
    // units keeps the open page and any target being picked.
    if (first != card_unit) {
        card_unit = first;
        card_page.reset();
        targeting.reset();
        placing.reset();
        reset_pad_radial();
    }
    // Cleared before the owner test, so an empty selection or another player's unit leaves no old
    // entries behind.
    card_slots.clear();
    card_units.clear();
    if (!u || u->owner != local_player) return;
    const std::uint32_t f = type_flags(world, u->unit_type);
    // A worker's products fill both lists alike.
    if ((f & vornakel::unit_flags::WORKER) != 0) {
        card_slots = produced_by(u->unit_type);
        card_units = card_slots;
        return;
    }
    // Other buildings and larvae fill card_units only; for the remaining types both lists stay
    // empty.
    if ((f & vornakel::unit_flags::BUILDING) == 0 && u->unit_type != LARVA) return;
    card_units = produced_by(u->unit_type);
}

}  // namespace qm_view

// The questions every spending command asks first: requirements, add-ons, power and supply.
// Pure reads of the World; units are visited in list order so every peer gets the same answer.
#include <algorithm>
#include <utility>
#include <vector>

#include "sim/requirements.hpp"
#include "sim/world.hpp"
#include "tech.hpp"

namespace vornakel::sim {

namespace {

// Equal to 200 whole supply; every supply sum here is in half-units.
constexpr std::int32_t SUPPLY_LIMIT = 400;  // half-units
constexpr std::uint16_t NUCLEAR_SILO = 108;
constexpr std::uint16_t NUCLEAR_MISSILE = 14;

// The add-on a type up to 58 needs in its producer, or 0 for none.
std::uint16_t needed_addon(std::uint16_t unit_type) {
    switch (unit_type) {
        case 5: return 120;
        case 9:
        case 11:
        case 12:
        case 58: return 115;
        default: return 0;
    }
}

}  // namespace

// Builds a fresh census for one question. A caller that asks about many types can keep one
// RequirementCensus and walk the units just once.
bool World::has_requirements(std::uint8_t player, std::uint16_t unit_type) const {
    return RequirementCensus(*this, player).has_requirements(unit_type);
}

bool RequirementCensus::has_requirements(std::uint16_t unit_type) const {
    const auto info = tech::build_info(unit_type);
    // A type without build info is refused even under the cheat that lifts requirements, because
    // this test comes first.
    if (!info) return false;
    // An unknown player gets null: no cheat applies and any required tech fails.
    const Player* p = player_ < world_.players.size() ? &world_.players[player_] : nullptr;
    if (p && p->cheat_no_requirements) return true;
    if (info->required_tech && !(p && p->cheat_all_techs)) {
        const std::uint8_t t = *info->required_tech;
        if (!p || t >= TECH_COUNT || p->researched[t] == 0) return false;
    }
    if (info->requirements.empty()) return true;
    // Counting waits until a unit requirement really has to be checked. The result is then kept,
    // so a census does not notice units that change afterwards.
    if (!counted_) count();
    for (const tech::Requirement& r : info->requirements) {
        std::uint32_t have = 0;
        // All types that satisfy the requirement are added up: a count of 2 is met by one unit
        // each of two accepted types.
        for (std::size_t t = 0; t < UNIT_TYPES; ++t) {
            if (owned_[t] != 0 && tech::satisfies_requirement(r.unit_type, static_cast<std::uint16_t>(t))) {
                have += owned_[t];
            }
        }
        if (have < r.count) return false;
    }
    return true;
}

void RequirementCensus::count() const {
    // Set before the early return below, so a player without add-ons is not counted again.
    counted_ = true;
    // Dead or foreign parents still hold their add-ons attached.
    std::vector<std::uint32_t> attached;
    std::vector<std::pair<std::uint32_t, std::uint16_t>> addons;  // the player's, by id and type
    for (const SimUnit& u : world_.units) {
        if (u.addon) attached.push_back(*u.addon);
        // The type check also keeps the index into owned_ below UNIT_TYPES.
        if (!u.alive || u.owner != player_ || !u.completed || u.unit_type >= UNIT_TYPES) continue;
        if (tech::is_addon(u.unit_type)) {
            addons.emplace_back(u.id, u.unit_type);
        } else {
            ++owned_[u.unit_type];
        }
    }
    if (addons.empty()) return;
    std::sort(attached.begin(), attached.end());
    for (const auto& [id, type] : addons) {
        // An add-on counts only while some unit holds it, so a detached one satisfies nothing. The
        // binary search relies on the sort above.
        if (std::binary_search(attached.begin(), attached.end(), id)) ++owned_[type];
    }
}

bool World::producer_can_make(std::size_t producer, std::uint16_t unit_type) const {
    if (producer >= units.size()) return false;
    const SimUnit& p = units[producer];
    const SimUnit* addon = p.addon ? unit(*p.addon) : nullptr;
    // An unfinished add-on blocks the producer for every type, even those that need no add-on, and
    // the cheat below does not lift this.
    if (addon && !addon->completed) return false;
    const std::uint16_t needed = unit_type > 58 ? 0 : needed_addon(unit_type);
    if (needed == 0) return true;
    if (p.owner < players.size() && players[p.owner].cheat_no_requirements) return true;
    if (!addon) return false;
    // Having the right type is not enough; the add-on must also be marked as attached.
    return addon->unit_type == needed && addon->addon_attached;
}

// x and y are in pixels, so provider positions are converted before the difference is taken. Only
// the player's own finished providers count, not those of allies.
bool World::powered_at(std::uint8_t player, std::int32_t x, std::int32_t y) const {
    for (const SimUnit& u : units) {
        if (!u.alive || !u.completed || u.owner != player || u.unit_type != tech::POWER_PROVIDER) {
            continue;
        }
        if (psi_field_covers(x - fixed_to_px(u.x), y - fixed_to_px(u.y))) return true;
    }
    return false;
}

bool World::lacks_power(std::size_t index) const {
    // The same test as the step's, which lists the providers once per tick.
    return tech::needs_power(unit_at(index).unit_type) && !psi_powered(index);
}

std::int32_t World::supply_used(std::uint8_t player) const {
    const auto required = [&](std::uint16_t t) -> std::int32_t {
        const UnitType* r = unit_type_record(t);
        return r ? r->supply_required : 0;
    };
    std::int32_t used = 0;
    for (const SimUnit& u : units) {
        if (u.owner != player) continue;
        // A carried unit uses supply even when it is not marked alive, so loading a transport
        // frees nothing.
        if (u.alive || u.carried_by) used += required(u.unit_type);
        if (!u.alive) continue;
        // A unit in training is charged as soon as it is the current order, on top of the building
        // that makes it.
        if (const auto* train = u.order.get<Order::Train>()) used += required(train->unit_type);
        // A stored missile is not a unit in the list, so its supply is charged through the silo.
        if (u.unit_type == NUCLEAR_SILO && u.has_nuke) used += required(NUCLEAR_MISSILE);
    }
    return used;
}

// Unfinished providers add nothing here, while supply_used charges living units whether finished
// or not. The cheat gives the normal maximum of 400, not an endless cap.
std::int32_t World::supply_cap(std::uint8_t player) const {
    if (player < players.size() && players[player].cheat_unlimited_supply) return SUPPLY_LIMIT;
    std::int32_t cap = 0;
    for (const SimUnit& u : units) {
        if (!u.alive || !u.completed || u.owner != player) continue;
        const UnitType* r = unit_type_record(u.unit_type);
        if (r) cap += r->supply_provided;
        // Past the limit nothing more counts; stopping early also keeps the sum small.
        if (cap >= SUPPLY_LIMIT) return SUPPLY_LIMIT;
    }
    return cap;
}

}  // namespace vornakel::sim

// Read-only questions about units, upgrades and techs: the game tables with the map's rule
// tables applied, and the unit and player state of the World.
#include <algorithm>
#include <limits>

#include "sim/world.hpp"

namespace vornakel::sim {

namespace {

// Answers lookups for the rest of the simulation. The stats functions copy a record from the game
// tables and lay the map's rule columns over the copy, so the shared tables stay unchanged; the
// availability and level functions choose between a player's entry and the global one. Ids become
// positions in units through index_of, and the remaining questions read or scan units and players
// directly. The functions change nothing themselves, though the non-const unit() hands out a
// pointer through which a caller can. Out-of-range input yields a fallback value in place of an
// error.
constexpr std::uint32_t OUTSIDE_PALETTE = 0xE6E6E6;

// Colour numbers start at 1, so number n reads entry n - 1.
constexpr std::array<std::uint32_t, 22> COLOUR_BY_NUMBER = {
    0xFFAAD2, 0xFF2323, 0xDCBE96, 0xFF8C00, 0x6E4628, 0xFAFA8C, 0xE6DC28, 0x828214,
    0xAAF028, 0x82BE82, 0x148C28, 0x00E6FA, 0x00C8C8, 0x0050FF, 0x14148C, 0x286E8C,
    0x828CB4, 0xA03CDC, 0xE628DC, 0xE6E6E6, 0x808080, 0x282828};

constexpr std::array<std::uint32_t, 12> COLOUR_BY_SLOT = {
    0xFF2323, 0x0050FF, 0x00C8C8, 0xA03CDC, 0xFF8C00, 0x6E4628,
    0xE6E6E6, 0xE6DC28, 0x28B446, 0xDC6EA0, 0x7878FF, 0xB4B478};

// One row ties a unit type to the upgrade that improves it; any level above 0 counts as having it.
struct TypeUpgrade {
    std::uint16_t unit_type;
    std::uint8_t upgrade;
};

// Casters whose energy upgrade raises their maximum energy.
constexpr std::array<TypeUpgrade, 11> ENERGY_UPGRADES = {{{1, 21},
                                                          {8, 22},
                                                          {9, 19},
                                                          {12, 23},
                                                          {34, 51},
                                                          {45, 31},
                                                          {46, 32},
                                                          {60, 47},
                                                          {63, 49},
                                                          {67, 40},
                                                          {71, 44}}};

// Types whose sight upgrade takes them to 11 tiles.
constexpr std::array<TypeUpgrade, 4> SIGHT_UPGRADES = {{{1, 20}, {42, 25}, {70, 41}, {84, 38}}};
constexpr std::uint8_t UPGRADED_SIGHT = 11;

// Rule columns can differ in length, so each one is checked before it is read.
template <typename T>
bool has(const std::vector<T>& v, std::size_t i) {
    return i < v.size();
}

std::uint8_t level_of(std::span<const std::uint8_t> levels, std::uint8_t upgrade) {
    return upgrade < levels.size() ? levels[upgrade] : 0;
}

}  // namespace

// Heroes get the raised maximum without any upgrade. An unknown type, or an upgrade missing from
// the levels, gives the default.
std::int32_t unit_max_energy_fixed(std::span<const UnitType> units, std::uint16_t unit_type,
                                   std::span<const std::uint8_t> upgrade_levels) {
    if (unit_type >= units.size()) return ENERGY_MAX_DEFAULT;
    if ((units[unit_type].flags & unit_flags::HERO) != 0) return ENERGY_MAX_RAISED;
    for (const auto& e : ENERGY_UPGRADES) {
        if (e.unit_type == unit_type && level_of(upgrade_levels, e.upgrade) != 0) {
            return ENERGY_MAX_RAISED;
        }
    }
    return ENERGY_MAX_DEFAULT;
}

// The relation runs one way: building 133 may do work listed for 131, but 131 may not do work
// listed for 133.
bool producer_type_matches(std::uint16_t b, std::uint16_t c) {
    if (c == b) return true;
    switch (b) {
        case 132: return c == 131;  // lair does a hatchery's work
        case 133: return c == 131 || c == 132;
        case 137: return c == 141;  // greater spire does a spire's work
        case 144:
        case 146: return c == 143;  // spore and sunken colonies grew from creep colonies
        default: return false;
    }
}

// Ids start at 1 and 0 means no unit, so id 1 reads slot 0 of id_map.
std::optional<std::size_t> World::index_of(std::uint32_t id) const {
    if (id == 0 || id > id_map.size()) return std::nullopt;
    return id_map[id - 1];
}

// Points at the element inside units, not at a copy; null when the id does not resolve.
const SimUnit* World::unit(std::uint32_t id) const {
    const auto i = index_of(id);
    return i ? &units[*i] : nullptr;
}

SimUnit* World::unit(std::uint32_t id) {
    const auto i = index_of(id);
    return i ? &units[*i] : nullptr;
}

// An unknown type gives a default-constructed record, so callers get no sign of failure. Map
// values apply when the type's use_defaults entry exists and is 0 and the hit_points column covers
// it.
UnitType World::unit_stats(std::uint16_t unit_type) const {
    const UnitType* base = unit_type_record(unit_type);
    if (!base) return UnitType{};
    UnitType t = *base;
    const auto& s = rules.unit_settings;
    if (!s || unit_type >= s->use_defaults.size() || s->use_defaults[unit_type] != 0 ||
        unit_type >= s->hit_points.size()) {
        return t;
    }
    // The map's value is limited to the signed maximum before the cast, so a huge number does not
    // turn negative.
    t.hit_points = static_cast<std::int32_t>(
        std::min<std::uint32_t>(s->hit_points[unit_type], std::numeric_limits<std::int32_t>::max()));
    if (unit_type < s->shields.size()) {
        t.shields = s->shields[unit_type];
        // The flag follows the map's value: 0 shields switches them off, anything else switches
        // them on, whatever the base record said.
        t.shields_enabled = t.shields != 0;
    }
    if (unit_type < s->armor.size()) t.armor = s->armor[unit_type];
    if (unit_type < s->build_time.size()) t.build_time = s->build_time[unit_type];
    if (unit_type < s->mineral_cost.size()) t.mineral_cost = s->mineral_cost[unit_type];
    if (unit_type < s->gas_cost.size()) t.gas_cost = s->gas_cost[unit_type];
    return t;
}

// Without a rule table, or for a player or type outside it, the unit counts as available.
bool World::unit_available(std::uint8_t player, std::uint16_t unit_type) const {
    const auto& a = rules.unit_availability;
    if (!a || player >= map::RULE_PLAYER_COUNT || unit_type >= map::UNIT_TYPE_COUNT) return true;
    // Rows are players and columns are unit types. A nonzero default flag sends the lookup to the
    // global column, which has one entry per type.
    const std::size_t i = std::size_t{player} * map::UNIT_TYPE_COUNT + unit_type;
    return (a->player_use_defaults[i] != 0 ? a->global_available[unit_type] : a->player_available[i]) !=
           0;
}

// Returns nothing for an unknown upgrade, unlike unit_stats. The map changes costs and times here;
// its level limits come from upgrade_max_level.
std::optional<UpgradeType> World::upgrade_stats(std::uint8_t upgrade) const {
    if (upgrade >= game_data->upgrades.size()) return std::nullopt;
    UpgradeType t = game_data->upgrades[upgrade];
    const auto& s = rules.upgrade_settings;
    // mineral_base decides whether the map's row is used at all; the later columns replace their
    // fields one by one where they reach far enough.
    if (!s || !has(s->use_defaults, upgrade) || s->use_defaults[upgrade] != 0 ||
        !has(s->mineral_base, upgrade)) {
        return t;
    }
    t.mineral_cost_base = s->mineral_base[upgrade];
    if (has(s->mineral_factor, upgrade)) t.mineral_cost_per_level = s->mineral_factor[upgrade];
    if (has(s->gas_base, upgrade)) t.gas_cost_base = s->gas_base[upgrade];
    if (has(s->gas_factor, upgrade)) t.gas_cost_per_level = s->gas_factor[upgrade];
    if (has(s->time_base, upgrade)) t.research_time_base = s->time_base[upgrade];
    if (has(s->time_factor, upgrade)) t.research_time_per_level = s->time_factor[upgrade];
    return t;
}

// Works like upgrade_stats, with mineral_cost as the deciding column.
std::optional<TechType> World::tech_stats(std::uint8_t tech) const {
    if (tech >= game_data->techs.size()) return std::nullopt;
    TechType t = game_data->techs[tech];
    const auto& s = rules.tech_settings;
    if (!s || !has(s->use_defaults, tech) || s->use_defaults[tech] != 0 ||
        !has(s->mineral_cost, tech)) {
        return t;
    }
    t.mineral_cost = s->mineral_cost[tech];
    if (has(s->gas_cost, tech)) t.gas_cost = s->gas_cost[tech];
    if (has(s->research_time, tech)) t.research_time = s->research_time[tech];
    if (has(s->energy_cost, tech)) t.energy_cost = s->energy_cost[tech];
    return t;
}

// Without map restrictions the game table decides, and an unknown upgrade gets 0. With them, a
// player, upgrade or entry outside the table gets 255 instead.
std::uint8_t World::upgrade_max_level(std::uint8_t player, std::uint8_t upgrade) const {
    const auto& r = rules.upgrade_restrictions;
    if (!r) return upgrade < game_data->upgrades.size() ? game_data->upgrades[upgrade].max_level : 0;
    if (player >= map::RULE_PLAYER_COUNT || upgrade >= r->count) return 255;
    // The row width is the table's own count: with 10 upgrades, player 1 and upgrade 3 read entry
    // 13.
    const std::size_t i = std::size_t{player} * r->count + upgrade;
    if (has(r->player_use_defaults, i) && r->player_use_defaults[i] != 0) {
        return has(r->global_max_level, upgrade) ? r->global_max_level[upgrade] : 255;
    }
    return has(r->player_max_level, i) ? r->player_max_level[i] : 255;
}

bool World::tech_available(std::uint8_t player, std::uint8_t tech) const {
    const auto& r = rules.tech_restrictions;
    if (!r || player >= map::RULE_PLAYER_COUNT || tech >= r->count) return true;
    const std::size_t i = std::size_t{player} * r->count + tech;
    // A missing default flag leads to the player's column, not the global one.
    if (has(r->player_use_defaults, i) && r->player_use_defaults[i] != 0) {
        return !has(r->global_available, tech) || r->global_available[tech] != 0;
    }
    return !has(r->player_available, i) || r->player_available[i] != 0;
}

// A lifted building counts as an air unit although its type lacks the flyer flag.
bool World::is_air_unit(std::size_t index) const {
    if (index >= units.size()) return false;
    const SimUnit& u = units[index];
    if (u.lifted) return true;
    const UnitType* t = unit_type_record(u.unit_type);
    return t && (t->flags & unit_flags::FLYER) != 0;
}

// An unknown type sees 0 tiles. A player outside the list gets the type's base range, since there
// are no upgrade levels to read.
std::uint8_t World::sight_range(std::uint8_t player, std::uint16_t unit_type) const {
    const UnitType* t = unit_type_record(unit_type);
    if (!t) return 0;
    if (player < players.size()) {
        for (const auto& s : SIGHT_UPGRADES) {
            if (s.unit_type == unit_type && players[player].upgrade_levels[s.upgrade] != 0) {
                return UPGRADED_SIGHT;
            }
        }
    }
    return t->sight_range;
}

// A running gather_timer is not enough, because the order's resource must also be a gas building;
// a unit working on a mineral field gives false.
bool World::inside_gas_building(std::size_t index) const {
    if (index >= units.size()) return false;
    const SimUnit& u = units[index];
    const auto* gather = u.order.get<Order::Gather>();
    if (!u.alive || u.gather_timer == 0 || !gather) return false;
    const SimUnit* resource = unit(gather->resource);
    return resource && is_gas_building(resource->unit_type);
}

// Returns the position in whole pixels of the first living hall in unit order, or nothing if no
// enemy has one.
std::optional<Point> World::enemy_town_hall(std::uint8_t player, std::uint8_t preferred) const {
    const auto first_hall = [&](std::uint8_t owner) -> std::optional<Point> {
        for (const SimUnit& u : units) {
            if (u.alive && u.owner == owner && is_town_hall(u.unit_type)) {
                return Point{fixed_to_px(u.x), fixed_to_px(u.y)};
            }
        }
        return std::nullopt;
    };
    const std::size_t n = players.size();
    const bool player_known = player < n;
    // The preferred player is tried first unless it is the asking player or a teammate. When
    // either of them is not in the player list, teams cannot be compared and the search goes
    // ahead.
    if (preferred != player &&
        (!player_known || preferred >= n || players[player].team != players[preferred].team)) {
        if (auto hall = first_hall(preferred)) return hall;
    }
    // The others follow in slot order, leaving out defeated players and teammates; the preferred
    // one may be searched a second time.
    for (std::size_t c = 0; c < n; ++c) {
        if (c == player || players[c].defeated) continue;
        if (player_known && players[c].team == players[player].team) continue;
        if (auto hall = first_hall(static_cast<std::uint8_t>(c))) return hall;
    }
    return std::nullopt;
}

// A chosen number from 1 to 22 uses the numbered palette, and 0 or 23 gives OUTSIDE_PALETTE.
// Without a choice the slot decides and wraps around, so owner 12 gets the colour of slot 0.
std::uint32_t World::minimap_colour(std::uint8_t owner) const {
    if (owner < players.size() && players[owner].colour) {
        const std::uint8_t n = *players[owner].colour;
        return n >= 1 && n <= COLOUR_BY_NUMBER.size() ? COLOUR_BY_NUMBER[n - 1] : OUTSIDE_PALETTE;
    }
    return COLOUR_BY_SLOT[owner % COLOUR_BY_SLOT.size()];
}

// Carried units are not alive and so do not appear. Other owners' units are hidden by sight only
// when fog is exactly 1.
std::vector<MinimapEntry> World::minimap_units(std::uint8_t viewer, std::uint8_t fog) const {
    std::vector<MinimapEntry> out;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const SimUnit& u = units[i];
        if (!u.alive) continue;
        if (u.owner != viewer && fog == 1 && !can_see_unit(viewer, i)) continue;
        const UnitType* t = unit_type_record(u.unit_type);
        MinimapEntry e;
        // Without a type record the entry keeps its default size and building flag but is still
        // listed.
        if (t) {
            e.width = static_cast<std::int16_t>(t->placement_width);
            e.height = static_cast<std::int16_t>(t->placement_height);
            e.building = (t->flags & unit_flags::BUILDING) != 0;
        }
        e.x = fixed_to_px(u.x);
        e.y = fixed_to_px(u.y);
        e.colour = minimap_colour(u.owner);
        e.owner = u.owner;
        e.resource = is_resource_type(u.unit_type);
        out.push_back(e);
    }
    return out;
}

// Units under construction are counted, since completed is not tested; carried units are not,
// because they are not alive.
std::size_t World::count_units(std::uint8_t owner, std::uint16_t unit_type) const {
    return static_cast<std::size_t>(std::count_if(units.begin(), units.end(), [&](const SimUnit& u) {
        return u.alive && u.owner == owner && u.unit_type == unit_type;
    }));
}

// Takes an index into units, not a unit type. An empty producer list matches nothing.
bool World::producer_matches(std::span<const std::uint16_t> producers, std::size_t building) const {
    if (building >= units.size()) return false;
    const std::uint16_t b = units[building].unit_type;
    return std::any_of(producers.begin(), producers.end(),
                       [&](std::uint16_t c) { return producer_type_matches(b, c); });
}

}  // namespace vornakel::sim

// Building the World of a new match from a parsed scenario map. The steps run in a fixed order
// because unit ids follow creation order: map units, then doodads, then start units.
#include <algorithm>
#include <limits>
#include <unordered_map>

#include "core/saturating.hpp"
#include "sim/world.hpp"
#include "tech.hpp"

namespace vornakel::sim {

namespace {

constexpr std::uint16_t VENTIUM_GEYSER = 188;
constexpr std::uint16_t WORMWAY_CANAL = 134;
constexpr std::uint16_t LARVA = 35;
constexpr std::uint16_t OVERLORD = 42;
constexpr std::uint16_t HATCHERY = 131;
constexpr std::uint16_t COMMAND_CENTER = 106;
constexpr std::uint16_t NEXUS = 154;
// Add-ons are attached by proximity within this distance on each axis, 1/256 px.
constexpr std::int64_t ADDON_REACH = 96 * 256;
// Controller codes as they stand in the scenario's owners table.
constexpr std::uint8_t CONTROLLER_RESCUABLE = 3;
constexpr std::uint8_t CONTROLLER_COMPUTER = 5;
constexpr std::uint8_t CONTROLLER_HUMAN = 6;
constexpr std::uint8_t CONTROLLER_NEUTRAL = 7;
constexpr std::uint8_t FORCE_ALLIES = 2;
constexpr std::size_t FORCE_COUNT = 4;
// Forces, teams and trigger slots cover the first 8 players, while the tech and upgrade tables and
// the controller codes are read for up to 12.
constexpr std::size_t FORCE_SLOTS = 8;
constexpr std::size_t RULE_PLAYERS = 12;

bool is_resource(std::uint16_t t) { return t == 176 || t == 177 || t == 178 || t == VENTIUM_GEYSER; }

// A unit of a player that is neither a resource nor a start location.
bool is_player_unit(std::uint16_t t) { return !is_resource(t) && t != map::START_LOCATION_TYPE; }

// Buildings that may be placed lifted off.
bool may_start_lifted(std::uint16_t t) {
    // For other types the lifted state bit of a map record is ignored.
    return t == 106 || t == 111 || t == 113 || t == 114 || t == 116 || t == 122 || t == 130;
}

// Reads past the end give zero, so a rule table that is too short acts as if its missing entries
// were unset.
template <typename T>
T byte_at(const std::vector<T>& v, std::size_t i) {
    return i < v.size() ? v[i] : T{};
}

// Slots joined into teams: every root is the smallest slot of its set.
struct TeamSets {
    std::vector<std::size_t> parent;

    explicit TeamSets(std::size_t k) : parent(k) {
        for (std::size_t i = 0; i < k; ++i) parent[i] = i;
    }
    // Follows parents up to the slot that is its own parent, shortening the path for later
    // lookups.
    std::size_t root(std::size_t i) {
        while (parent[i] != i) {
            parent[i] = parent[parent[i]];  // halve the path
            i = parent[i];
        }
        return i;
    }
    void join(std::size_t a, std::size_t b) {
        const std::size_t ra = root(a);
        const std::size_t rb = root(b);
        if (ra == rb) return;
        // The smaller root always stays on top, which keeps team numbers independent of the order
        // of joins.
        if (ra < rb) parent[rb] = ra;
        else parent[ra] = rb;
    }
    // Joining neighbours is enough to unite the whole list: 1, 3, 5 joins 1 with 3 and 3 with 5,
    // and all end at root 1. A list of one or none changes nothing.
    void join_chain(const std::vector<std::size_t>& slots) {
        for (std::size_t i = 1; i < slots.size(); ++i) join(slots[i - 1], slots[i]);
    }
};

void explore_from_mask(World& w, const map::Scenario& s) {
    if (!w.vision) return;
    auto& explored = w.vision->explored;
    // The shortest of the three sizes bounds the loop, so tiles beyond a short mask keep their
    // present state. A mask byte of 0xFE inverts to 0x01 and marks the tile explored for bit 0
    // alone.
    const std::size_t n = std::min({std::size_t{s.width} * s.height, s.mask.size(), explored.size()});
    // A clear mask bit means the player has explored the tile.
    for (std::size_t i = 0; i < n; ++i) explored[i] |= static_cast<std::uint8_t>(~s.mask[i]);
}

// Only non-zero results are written, so a rule can grant a tech or level here but cannot take one
// away.
void starting_techs_and_upgrades(World& w) {
    const std::size_t players = std::min(w.players.size(), RULE_PLAYERS);
    if (const auto& t = w.rules.tech_restrictions) {
        // The per-player tables are flat with the file's own count as row length, even if it
        // differs from TECH_COUNT. With a count of 24, player 2 and tech 5 sit at 2 * 24 + 5 = 53.
        const std::size_t c = t->count;
        for (std::size_t p = 0; p < players; ++p) {
            for (std::size_t tech = 0; tech < std::min(TECH_COUNT, c); ++tech) {
                const std::size_t e = p * c + tech;
                const bool use_default = byte_at(t->player_use_defaults, e) != 0;
                const bool researched = use_default ? byte_at(t->global_researched, tech) != 0
                                                    : byte_at(t->player_researched, e) != 0;
                if (researched) w.players[p].researched[tech] = 1;
            }
        }
    }
    if (const auto& u = w.rules.upgrade_restrictions) {
        const std::size_t c = u->count;
        for (std::size_t p = 0; p < players; ++p) {
            for (std::size_t up = 0; up < std::min(UPGRADE_COUNT, c); ++up) {
                const std::size_t e = p * c + up;
                // The default flag picks the source: the global level for this upgrade, or else
                // the player's own entry.
                const std::uint8_t level = byte_at(u->player_use_defaults, e) != 0
                                               ? byte_at(u->global_start_level, up)
                                               : byte_at(u->player_start_level, e);
                if (level != 0) w.players[p].upgrade_levels[up] = level;
            }
        }
    }
}

void controllers(World& w, const map::Scenario& s) {
    for (std::size_t p = 0; p < std::min(w.players.size(), RULE_PLAYERS); ++p) {
        w.players[p].rescuable = s.owners[p] == CONTROLLER_RESCUABLE;
        w.players[p].neutral = s.owners[p] == CONTROLLER_NEUTRAL;
    }
}

// On a scripted map, computer slots with start locations play together, and so do the
// computer and human slots of a force marked allied.
void scripted_map_and_teams(World& w, const map::Scenario& s) {
    const bool has_player_units = std::any_of(s.units.begin(), s.units.end(), [](const auto& u) {
        return u.owner < FORCE_SLOTS && is_player_unit(u.unit_type);
    });
    // Both are needed: triggers on a map without player units, or units without triggers, leave
    // the teams as they were.
    w.scripted_map = has_player_units && !s.triggers.empty();
    if (!w.scripted_map) return;

    const std::size_t k = std::min(w.players.size(), FORCE_SLOTS);
    TeamSets sets(k);
    std::vector<std::size_t> computers;
    for (std::size_t c = 0; c < k; ++c) {
        if (s.owners[c] != CONTROLLER_COMPUTER) continue;
        const bool has_start = std::any_of(s.units.begin(), s.units.end(), [&](const auto& u) {
            return u.unit_type == map::START_LOCATION_TYPE && u.owner == c;
        });
        if (has_start) computers.push_back(c);
    }
    sets.join_chain(computers);
    // Forces join on top of the computer team, and joins carry over. If computers 2 and 5 have
    // starts and an allied force holds human 1 and computer 2, slots 1, 2 and 5 all become team 1.
    for (std::size_t f = 0; f < FORCE_COUNT; ++f) {
        if ((s.force_flags[f] & FORCE_ALLIES) == 0) continue;
        std::vector<std::size_t> members;
        for (std::size_t c = 0; c < k; ++c) {
            const std::uint8_t o = s.owners[c];
            if ((o == CONTROLLER_COMPUTER || o == CONTROLLER_HUMAN) && s.forces[c] == f) {
                members.push_back(c);
            }
        }
        sets.join_chain(members);
    }
    // A slot that joined nobody is its own root, so its team is its own number.
    for (std::size_t i = 0; i < k; ++i) w.players[i].team = static_cast<std::uint8_t>(sets.root(i));
}

// The record's values, each only where its bit of valid_elements is set.
void apply_map_values(World& w, SimUnit& u, const map::MapUnit& m) {
    const UnitType stats = w.unit_stats(u.unit_type);
    const std::int64_t hp = stats.hit_points;
    if (m.valid_elements & (1u << 1)) {
        // Percentages above 100 are capped, and the result is at least 1, so a record of 0 percent
        // does not place a unit with no hit points.
        const std::int64_t pct = std::min<std::int64_t>(m.hit_points, 100);
        u.hp = static_cast<std::int32_t>(std::max<std::int64_t>(1, pct * hp / 100));
    }
    if ((m.valid_elements & (1u << 2)) && stats.shields_enabled) {
        const std::int64_t pct = std::min<std::int64_t>(m.shields, 100);
        // Shields are kept in 1/256 points: 80 shields at 50 percent give 80 * 50 * 256 / 100 =
        // 10240, which is 40 points.
        u.shields = static_cast<std::int32_t>(std::int64_t{stats.shields} * pct * 256 / 100);
    }
    if (m.valid_elements & (1u << 3)) {
        // The percentage is of 200 points, not of the unit's own maximum, which only caps it. 75
        // percent gives 75 * 512 = 38400, stored as 150 whole points and a fraction of 0 if the
        // maximum allows it. A negative maximum counts as 0.
        const std::int32_t e = std::min<std::int32_t>(std::min<std::int32_t>(m.energy, 100) * 512,
                                                      std::max(u.max_energy, 0));
        u.energy = e / 256;
        u.energy_fraction = e % 256;
    }
    if (m.valid_elements & (1u << 5)) {
        u.hangar_count = static_cast<std::uint8_t>(std::min<std::uint16_t>(m.hangar, u.hangar_capacity));
    }
    if (is_resource(u.unit_type)) {
        // A non-zero amount counts even without its valid bit, but an amount of 0 counts only with
        // it; otherwise the default below applies. Only the low 16 bits of the amount are used.
        const bool given = (m.valid_elements & (1u << 4)) != 0 || m.resources != 0;
        u.resource_amount = given ? static_cast<std::int32_t>(m.resources & 0xFFFF)
                                  : (u.unit_type == VENTIUM_GEYSER ? 5000 : 1500);
    }
    // A state bit takes effect only if the record also marks it valid. Bits here switch states on
    // and never off.
    const std::uint16_t state = m.valid_properties & m.state_flags;
    if (state & (1u << 0)) u.status.cloaked = true;
    if (state & (1u << 1)) u.status.burrowed = true;
    if ((state & (1u << 2)) && may_start_lifted(u.unit_type)) u.lifted = true;
    if (state & (1u << 3)) u.status.hallucination = true;
    if (state & (1u << 4)) u.invincible = true;
}

// Returns the serial of each placed record with its unit index, first record of a serial kept.
std::unordered_map<std::uint32_t, std::size_t> place_map_units(World& w, const map::Scenario& s) {
    std::unordered_map<std::uint32_t, std::size_t> by_serial;
    by_serial.reserve(s.units.size());
    const std::size_t n = w.players.size();
    for (const auto& m : s.units) {
        if (m.unit_type == map::START_LOCATION_TYPE) continue;
        // Resources belong to player 0, whatever the record says.
        const std::uint8_t owner = is_resource(m.unit_type) ? 0 : m.owner;
        // This also drops records of players the match does not have, so their serials cannot be
        // linked later.
        if (owner >= n) continue;
        // Types outside the table cannot be created and are skipped with the rest.
        const auto index = w.spawn(owner, m.unit_type, saturate_i32(m.x), saturate_i32(m.y));
        if (!index) continue;
        by_serial.emplace(m.serial, *index);
        // Runs after the spawn, because it scales the type's values and overwrites what the new
        // unit started with.
        apply_map_values(w, w.units[*index], m);
    }
    return by_serial;
}

void place_doodads(World& w, const map::Scenario& s) {
    const std::size_t n = w.players.size();
    for (const auto& d : s.sprites) {
        if (d.flags & (1u << 12)) continue;  // a pure sprite
        std::uint8_t owner = 0;
        // Types 205 to 208 go to player 0 whatever the record says; the other accepted types keep
        // their owner if that player exists. Any other number is skipped.
        if (d.number >= 205 && d.number <= 208) {
            owner = 0;
        } else if (d.number == 203 || d.number == 204 || (d.number >= 209 && d.number <= 213)) {
            owner = d.owner < n ? d.owner : 0;
        } else {
            continue;
        }
        const auto index = w.spawn(owner, d.number, saturate_i32(d.x), saturate_i32(d.y));
        // Bit 15 set means the doodad starts disabled.
        if (index) w.units[*index].set_doodad_enabled((d.flags & (1u << 15)) == 0);
    }
}

// The parent stores the add-on's id, while the add-on only notes that it is attached. Callers
// check that the parent has no add-on yet, since an older id would be overwritten.
void attach_addon(SimUnit& addon, SimUnit& parent) {
    parent.addon = addon.id;
    addon.addon_attached = true;
}

void link_map_units(World& w, const map::Scenario& s,
                    const std::unordered_map<std::uint32_t, std::size_t>& by_serial) {
    for (const auto& m : s.units) {
        // A related serial of 0 means no link. Serials that were never placed, or that lead back
        // to the same unit, are passed over below.
        if (m.related_serial == 0) continue;
        const auto a = by_serial.find(m.serial);
        const auto b = by_serial.find(m.related_serial);
        if (a == by_serial.end() || b == by_serial.end() || a->second == b->second) continue;
        SimUnit& first = w.units[a->second];
        SimUnit& second = w.units[b->second];
        if (!first.alive || !second.alive) continue;
        // Canals point at each other, so one record is enough to set both ends.
        if (first.unit_type == WORMWAY_CANAL && second.unit_type == WORMWAY_CANAL) {
            first.link = second.id;
            second.link = first.id;
            continue;
        }
        const auto first_parent = tech::addon_parent(first.unit_type);
        const auto second_parent = tech::addon_parent(second.unit_type);
        // Either of the two records may name the other, so the add-on is looked for on both sides.
        // Once the first unit is an add-on, the second is not tried as one, even if the types do
        // not match.
        if (first_parent) {
            if (second.unit_type == *first_parent && !second.addon) attach_addon(first, second);
        } else if (second_parent && first.unit_type == *second_parent && !first.addon) {
            attach_addon(second, first);
        }
    }
}

void attach_loose_addons(World& w) {
    std::vector<std::size_t> loose;
    for (std::size_t i = 0; i < w.units.size(); ++i) {
        const SimUnit& u = w.units[i];
        // Add-ons already linked by serial are left out, so the map's explicit links win over
        // proximity.
        if (u.alive && u.completed && !u.addon_attached && tech::addon_parent(u.unit_type)) {
            loose.push_back(i);
        }
    }
    for (const std::size_t a : loose) {
        SimUnit& addon = w.units[a];
        const std::uint16_t parent_type = *tech::addon_parent(addon.unit_type);
        for (auto& p : w.units) {
            // A parent that has an add-on is skipped, so two loose add-ons near one building
            // cannot both claim it.
            if (!p.alive || !p.completed || p.unit_type != parent_type || p.addon) continue;
            // The first fitting parent in unit order is taken, not the nearest. Exactly 96 px on
            // an axis is still in reach, and the 64-bit difference cannot overflow.
            if (std::abs(std::int64_t{p.x} - addon.x) > ADDON_REACH ||
                std::abs(std::int64_t{p.y} - addon.y) > ADDON_REACH) {
                continue;
            }
            attach_addon(addon, p);
            break;
        }
    }
}

struct Offset {
    std::int32_t dx, dy;
};

void give_start_units(World& w, const map::Scenario& s,
                      const std::optional<std::vector<bool>>& occupied) {
    const auto starts = s.start_locations();
    const std::int64_t map_w = 32 * std::int64_t{s.width};
    const std::int64_t map_h = 32 * std::int64_t{s.height};
    for (std::size_t i = 0; i < w.players.size(); ++i) {
        // Without an occupied list every slot plays. With one, a slot beyond its end counts as
        // empty and is marked defeated.
        if (occupied && (i >= occupied->size() || !(*occupied)[i])) {
            w.players[i].defeated = true;
            continue;
        }
        if (i > std::numeric_limits<std::uint8_t>::max()) continue;  // not an owner a unit can have
        const auto owner = static_cast<std::uint8_t>(i);

        std::int64_t x = 0;
        std::int64_t y = 0;
        // The position is looked for in order: the player's own start location, the start location
        // at the same index, a spot on the top edge if the map has none, and else the first start.
        // Without any starts, player 3 gets x = 16 * 3 + 16 = 64 and y = 16.
        const auto own = std::find_if(s.units.begin(), s.units.end(), [&](const auto& u) {
            return u.unit_type == map::START_LOCATION_TYPE && u.owner == i;
        });
        if (own != s.units.end()) {
            x = own->x, y = own->y;
        } else if (i < starts.size()) {
            x = starts[i].x, y = starts[i].y;
        } else if (starts.empty()) {
            x = 16 * std::int64_t(i) + 16, y = 16;
        } else {
            x = starts[0].x, y = starts[0].y;
        }

        const bool has_hall = std::any_of(w.units.begin(), w.units.end(), [&](const SimUnit& u) {
            return u.owner == owner && u.alive && u.completed &&
                   (u.unit_type == COMMAND_CENTER || u.unit_type == HATCHERY || u.unit_type == NEXUS);
        });
        // A player who already has a completed hall gets no units, and the minerals below are not
        // set either.
        if (has_hall) continue;

        const auto at = [&](std::uint16_t type, std::int64_t px, std::int64_t py) {
            return w.spawn_px(owner, type, saturate_i32(px), saturate_i32(py));
        };
        // The remainder folds the race value into 0 to 3. Whatever is neither Vare nor Vedadod
        // takes the command centre branch.
        const auto race = static_cast<std::uint8_t>(w.players[i].race) % 4;
        if (race == static_cast<std::uint8_t>(Race::Vare)) {
            const auto hatchery = at(HATCHERY, x, y);
            constexpr Offset DRONES[4] = {{-49, 45}, {11, 45}, {39, 45}, {54, 0}};
            for (const auto& o : DRONES) (void)at(41, x + o.dx, y + o.dy);
            const UnitType* record = w.unit_type_record(HATCHERY);
            const UnitType box = record ? *record : UnitType{};
            // The extents are read as signed 16-bit values. If the type has no record they come
            // from a default UnitType.
            const std::int64_t l = static_cast<std::int16_t>(box.extent_left);
            const std::int64_t u = static_cast<std::int16_t>(box.extent_up);
            const std::int64_t r = static_cast<std::int16_t>(box.extent_right);
            const std::int64_t d = static_cast<std::int16_t>(box.extent_down);
            // The overlord waits on the side of the hatchery that faces the map's middle.
            std::int64_t ox = l + r + 1;
            std::int64_t oy = u + d + 1;
            // The distance is one full box size, left plus right plus 1: extents of 49 and 49 give
            // 99. On a map 4096 px wide, a start at x = 3000 is past the middle at 2048, so the
            // offset becomes -99.
            if (x >= map_w / 2) ox = -ox;
            if (y >= map_h / 2) oy = -oy;
            (void)at(OVERLORD, x + ox, y + oy);
            for (int k = 0; k < 2; ++k) {
                // Both larvae appear at the same point, 10 px below the hatchery's lower extent.
                // Each stores the hatchery's id as its spawner, but only if both spawns succeeded.
                const auto larva = at(LARVA, x, y + d + 10);
                if (hatchery && larva) w.units[*larva].spawner = w.units[*hatchery].id;
            }
        } else {
            const bool vedadod = race == static_cast<std::uint8_t>(Race::Vedadod);
            (void)at(vedadod ? NEXUS : COMMAND_CENTER, x, y);
            // Four workers stand in a row 24 px apart, 53 px below the hall's centre.
            const std::uint16_t worker = vedadod ? 64 : 7;
            for (const std::int64_t dx : {-48, -24, 0, 24}) (void)at(worker, x + dx, y + 53);
        }
        w.players[i].minerals = 50;
    }
}

void start_creep(World& w) {
    w.creep_dirty = true;
    w.rebuild_creep();
    // Creep starts at its full extent instead of growing in.
    for (std::size_t i = 0; i < w.creep_target.size(); ++i) {
        // Both other grids are written with the target's index, so they must be at least as long
        // as creep_target.
        if (w.creep_target[i] == 1) {
            w.creep_level[i] = 3;
            w.creep[i] = 1;
        }
    }
}

void set_up_triggers(World& w, const map::Scenario& s) {
    std::vector<TriggerRect> rects;
    rects.reserve(s.locations.size());
    for (const auto& l : s.locations) {
        // Rectangles are signed from here on; the file's u32 keeps its bit pattern.
        rects.push_back({static_cast<std::int32_t>(l.left), static_cast<std::int32_t>(l.top),
                         static_cast<std::int32_t>(l.right), static_cast<std::int32_t>(l.bottom)});
    }
    // The rectangles keep the order of the scenario's locations, so a location's index still finds
    // its rectangle.
    TriggerSystem t = TriggerSystem::parse(s.triggers, rects);
    t.unit_properties = s.unit_properties;
    for (std::size_t p = 0; p < FORCE_SLOTS; ++p) {
        // Any non-zero controller code counts the slot as listed.
        t.force_listed[p] = s.owners[p] != 0;
        t.force_of[p] = s.forces[p];
    }
    t.objectives.assign(w.players.size(), std::nullopt);
    // Sized after parsing, since each player needs one flag for each parsed trigger.
    t.preserved.assign(w.players.size(), std::vector<bool>(t.triggers.size(), false));
    w.triggers = std::move(t);
}

}  // namespace

World World::from_scenario_occupied(const map::Scenario& scenario, SharedGameData data,
                                    ByteSpan vf4, std::optional<ByteSpan> cv5,
                                    std::span<const Race> races,
                                    const std::optional<std::vector<bool>>& occupied) {
    // Terrain, regions, players with their races and the empty grids.
    World w(std::move(data), map::Terrain::derive(scenario, vf4, cv5.value_or(ByteSpan{})),
            map::ScenarioRules::from_scenario(scenario), races);
    // Must come before the mask is applied, which does nothing while there is no vision.
    w.vision = Vision(scenario.width, scenario.height);
    explore_from_mask(w, scenario);
    starting_techs_and_upgrades(w);
    controllers(w, scenario);
    scripted_map_and_teams(w, scenario);

    const auto by_serial = place_map_units(w, scenario);
    place_doodads(w, scenario);
    if (!by_serial.empty()) link_map_units(w, scenario, by_serial);
    // Runs after the serial links, so that it only handles add-ons still without a parent.
    attach_loose_addons(w);

    const std::size_t n = w.players.size();
    // Looks at the map's records, not at what was spawned: a player unit whose type could not be
    // created still suppresses the start units and the full-grown creep.
    const bool places_units = std::any_of(scenario.units.begin(), scenario.units.end(),
                                          [&](const map::MapUnit& u) {
                                              return is_player_unit(u.unit_type) && u.owner < n;
                                          });
    if (!places_units && n > 0) give_start_units(w, scenario, occupied);
    if (!places_units) start_creep(w);
    if (!scenario.triggers.empty()) set_up_triggers(w, scenario);
    return w;
}

}  // namespace vornakel::sim

// Unit creation: every unit comes into being here, is appended to the unit list with the next
// id, and starts its first animation.
#include <algorithm>
#include <limits>

#include "sim/world.hpp"

namespace vornakel::sim {

namespace {

// Builds units and adds them to the World. make_unit fills in a unit from the type tables without
// changing the World, and append_unit gives it an id, a place in the list and its first animation.
// spawn_px joins the two after checking type and position, and the other spawn methods go through
// it, adding an owner check, a lifetime or a clamped position. A refused spawn returns before
// anything is appended.
constexpr std::uint16_t SPAWNLING = 40;
constexpr std::uint16_t DARK_SWARM = 202;
constexpr std::uint32_t PERMANENT_CLOAK = 1u << 22;

// Adds without overflow, stopping at the largest signed value: tick 100 plus 360 gives 460.
std::int64_t tick_plus(std::uint64_t tick, std::uint64_t ticks) {
    const std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    // The first test must come first: it keeps limit - tick from wrapping below zero.
    if (tick >= limit || ticks >= limit - tick) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(tick + ticks);
}

// A timed life keeps an earlier end that is already set.
void set_expiry(SimUnit& u, std::int64_t at) {
    // Zero or less counts as no end set. With an end at 500, asking for 900 keeps 500 and asking
    // for 300 moves it to 300.
    if (!(u.expire_tick > 0 && u.expire_tick < at)) u.expire_tick = at;
}

}  // namespace

// Takes x and y in pixels. The type indexes the table unchecked, so it must be validated before,
// as spawn_px does.
SimUnit World::make_unit(std::uint8_t owner, std::uint16_t unit_type, std::int32_t x,
                         std::int32_t y, std::int32_t max_energy) const {
    const UnitType stats = unit_stats(unit_type);
    const std::uint32_t table_flags = game_data->units[unit_type].flags;
    SimUnit u;
    u.owner = owner;
    u.unit_type = unit_type;
    u.x = px_to_fixed(x);
    u.y = px_to_fixed(y);
    u.hp = stats.hit_points;
    // The table holds whole shield points and the unit holds 256ths: 60 points become 15360.
    u.shields = stats.shields_enabled ? std::int32_t{stats.shields} * 256 : 0;
    u.max_energy = max_energy;
    u.energy = (stats.flags & unit_flags::HAS_ENERGY) != 0 ? max_energy / 256 : 0;
    u.status.cloaked = (table_flags & PERMANENT_CLOAK) != 0;
    u.invincible = unit_type < UNIT_TYPES && (table_flags & unit_flags::INVINCIBLE) != 0;
    switch (unit_type) {
        case 2:
        case 19:  // vultures come with their mines
            u.hangar_count = 3;
            u.hangar_capacity = 3;
            break;
        // Types 72 and 83 get room only; unlike the mines above, nothing is loaded.
        case 72: u.hangar_capacity = 4; break;
        case 83: u.hangar_capacity = 5; break;
        default: break;
    }
    return u;
}

std::size_t World::append_unit(SimUnit u) {
    u.id = next_unit_id++;
    const std::size_t index = units.size();
    // One entry is pushed for each id handed out, in the same order, so ids and entries must be
    // issued together.
    id_map.push_back(static_cast<std::uint32_t>(index));
    const std::uint16_t type = u.unit_type;
    // This may move the whole list in memory: references to units taken before a spawn are invalid
    // after it, while indexes stay good.
    units.push_back(std::move(u));
    if (is_creep_provider(type)) creep_dirty = true;
    start_animation(index, 0);
    return index;
}

std::expected<std::size_t, SimError> World::spawn_px(std::uint8_t owner, std::uint16_t unit_type,
                                                     std::int32_t x, std::int32_t y) {
    if (!unit_type_record(unit_type)) return std::unexpected(SimError::BadUnit);
    // A unit off the map would sit outside every grid the step keeps (sight, creep, buckets).
    if (x < 0 || y < 0 || std::int64_t{x} >= std::int64_t{terrain.width} * 32 ||
        std::int64_t{y} >= std::int64_t{terrain.height} * 32) {
        // Positions are pixels, 32 to a terrain cell: a width of 128 allows x from 0 to 4095.
        return std::unexpected(SimError::InvalidTarget);
    }
    // An owner without a player entry is accepted here and gets the default maximum; spawn is the
    // variant that refuses it.
    const std::int32_t max_energy =
        owner < players.size()
            ? unit_max_energy_fixed(game_data->units, unit_type, players[owner].upgrade_levels)
            : ENERGY_MAX_DEFAULT;
    return append_unit(make_unit(owner, unit_type, x, y, max_energy));
}

std::expected<std::size_t, SimError> World::spawn(std::uint8_t owner, std::uint16_t unit_type,
                                                  std::int32_t x, std::int32_t y) {
    if (owner >= players.size()) return std::unexpected(SimError::BadOwner);
    return spawn_px(owner, unit_type, x, y);
}

// Takes fixed-point coordinates, unlike spawn_px. A lifetime of 0 sets no end, and the reason for
// a failure is dropped.
std::optional<std::size_t> World::spawn_temporary(std::uint8_t owner, std::uint16_t unit_type,
                                                  std::int32_t x, std::int32_t y,
                                                  std::uint64_t lifetime) {
    const auto index = spawn_px(owner, unit_type, fixed_to_px(x), fixed_to_px(y));
    if (!index) return std::nullopt;
    SimUnit& u = units[*index];
    if (lifetime != 0) set_expiry(u, tick_plus(tick, lifetime));
    u.completed = true;
    return *index;
}

std::expected<std::size_t, SimError> World::spawn_spawnling(std::uint8_t owner, std::int32_t x,
                                                            std::int32_t y) {
    auto index = spawn_px(owner, SPAWNLING, x, y);
    if (index) units[*index].expire_tick = tick_plus(tick, 1350);
    return index;
}

void World::spawn_dark_swarm(std::uint8_t owner, std::int32_t x, std::int32_t y) {
    if (owner >= players.size()) return;
    const UnitType* box = unit_type_record(DARK_SWARM);
    if (!box) return;
    std::int32_t px = fixed_to_px(x);
    std::int32_t py = fixed_to_px(y);
    // The extents are read as signed. A negative left or up extent counts as 0, so the lower
    // bounds never leave the map.
    const std::int32_t l = std::max<std::int32_t>(0, static_cast<std::int16_t>(box->extent_left));
    const std::int32_t u = std::max<std::int32_t>(0, static_cast<std::int16_t>(box->extent_up));
    const std::int32_t r = static_cast<std::int16_t>(box->extent_right);
    const std::int32_t d = static_cast<std::int16_t>(box->extent_down);
    const std::int32_t w = static_cast<std::int32_t>(terrain.width) * 32;
    const std::int32_t h = static_cast<std::int32_t>(terrain.height) * 32;
    // The bottom keeps 33 pixels clear, the right edge only 1.
    px = std::clamp(px, l, std::max(l, w - r - 1));
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires, on a map too small for the box. With h 4096, d 50 and a small u, the largest py is
    // 4096 - 50 - 33 = 4013.
    py = std::clamp(py, u, std::max(u, h - d - 33));
    const auto index = spawn_px(owner, DARK_SWARM, px, py);
    if (!index) return;
    SimUnit& s = units[*index];
    // A timer already between 1 and 900 is kept; others become 900.
    if (s.corpse_timer < 1 || s.corpse_timer > 900) s.corpse_timer = 900;
    set_expiry(s, tick_plus(tick, 360));
}

}  // namespace vornakel::sim

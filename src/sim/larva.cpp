// Larvae: the hatcheries' own production over time, and the spawn_larva command.
#include <algorithm>
#include <array>

#include "sim/world.hpp"

namespace vornakel::sim {

namespace {

// Keeps up to LARVA_LIMIT larvae near a hatchery, made either one at a time by the per-tick step
// or on request by the command. Both paths count the larvae already there, try four spots around
// the hatchery with larva_spot_clear, clamp the chosen spot to the map and call spawn_px. Both
// then store the hatchery's id in the larva's spawner field, which is what later counts rely on.
// The step also keeps larva_timer on the hatchery; the command neither reads nor changes it.
constexpr std::uint16_t LARVA = 35;
constexpr std::int32_t LARVA_PERIOD = 296;
constexpr std::size_t LARVA_LIMIT = 3;
constexpr std::int64_t LARVA_REACH = 65536;  // 256 px on each axis
constexpr std::int32_t SPOT_GAP = 10;
constexpr std::int32_t SPOT_STEP = 22;

bool is_hatchery(std::uint16_t t) { return t == 131 || t == 132 || t == 133; }

struct Candidate {
    Point spot;  // whole pixels
    Point step;
};

// Below, left, right, above: the order in which the spots around a hatchery are tried.
std::array<Candidate, 4> candidates(const SimUnit& h, const UnitType& t) {
    const std::int32_t hx = fixed_to_px(h.x);
    const std::int32_t hy = fixed_to_px(h.y);
    // The extents are read as signed 16-bit values, so a stored 0xFFFF counts as -1.
    const std::int32_t l = static_cast<std::int16_t>(t.extent_left);
    const std::int32_t u = static_cast<std::int16_t>(t.extent_up);
    const std::int32_t r = static_cast<std::int16_t>(t.extent_right);
    const std::int32_t d = static_cast<std::int16_t>(t.extent_down);
    return {{{{hx, hy + d + SPOT_GAP}, {0, SPOT_STEP}},
             {{hx - l - SPOT_GAP, hy}, {-SPOT_STEP, 0}},
             {{hx + r + SPOT_GAP, hy}, {SPOT_STEP, 0}},
             {{hx, hy - u - SPOT_GAP}, {0, -SPOT_STEP}}}};
}

// The area is a square with its edges included. A larva that has moved out of it, or that came
// from another hatchery, does not count towards the limit.
bool is_larva_near(const SimUnit& u, const SimUnit& h) {
    return u.alive && u.unit_type == LARVA && u.spawner == h.id && std::abs(std::int64_t{u.x} - h.x) <= LARVA_REACH &&
           std::abs(std::int64_t{u.y} - h.y) <= LARVA_REACH;
}

std::size_t larvae_near(const std::vector<SimUnit>& units, const SimUnit& h) {
    return static_cast<std::size_t>(
        std::count_if(units.begin(), units.end(), [&](const SimUnit& u) { return is_larva_near(u, h); }));
}

}  // namespace

// The spot itself must have creep. The point one step further out needs a walkable cell or creep,
// so either one is enough there.
bool World::larva_spot_clear(std::int32_t x, std::int32_t y, std::int32_t dx, std::int32_t dy) {
    const std::int64_t w = std::int64_t{terrain.width} * 32;
    const std::int64_t h = std::int64_t{terrain.height} * 32;
    const std::int64_t qx = std::int64_t{x} + dx;
    const std::int64_t qy = std::int64_t{y} + dy;
    const auto on_map = [&](std::int64_t px, std::int64_t py) {
        return px >= 0 && px < w && py >= 0 && py < h;
    };
    // Both points have to be on the map, which also keeps the coordinates divided below from being
    // negative.
    if (!on_map(x, y) || !on_map(qx, qy)) return false;
    const auto has_creep = [&](std::int64_t px, std::int64_t py) {
        const std::int64_t tx = px / 32, ty = py / 32;
        if (tx >= terrain.width || ty >= terrain.height) return false;
        const auto i = static_cast<std::size_t>(ty * terrain.width + tx);
        // A tile beyond the end of the creep list counts as bare.
        return i < creep.size() && creep[i] != 0;
    };
    rebuild_creep();
    if (!has_creep(x, y)) return false;
    const std::int64_t cx = qx / 8, cy = qy / 8;
    if (cx < terrain.cell_width && cy < terrain.cell_height) {
        const auto i = static_cast<std::size_t>(cy * terrain.cell_width + cx);
        if (i < terrain.walkable.size() && terrain.walkable[i] != 0) return true;
    }
    rebuild_creep();
    return has_creep(qx, qy);
}

std::optional<Point> World::larva_spot_below_right(std::uint32_t hatchery) {
    const auto index = index_of(hatchery);
    if (!index) return std::nullopt;
    const SimUnit& h = units[*index];
    const UnitType t = unit_type_record(h.unit_type) ? *unit_type_record(h.unit_type) : UnitType{};
    const std::int32_t l = static_cast<std::int16_t>(t.extent_left);
    const std::int32_t r = static_cast<std::int16_t>(t.extent_right);
    const std::int32_t d = static_cast<std::int16_t>(t.extent_down);
    // Half the type's full width, rounded up, is added to the centre: extents of 48 and 47 give 96
    // / 2 = 48 px to the right.
    const Point p{fixed_to_px(h.x) + (l + r + 1) / 2, fixed_to_px(h.y) + d + SPOT_GAP};
    if (!larva_spot_clear(p.x, p.y, 0, SPOT_STEP)) return std::nullopt;
    return p;
}

namespace {

// A larva is never placed off the map, whatever the fallback spot says.
Point clamp_to_map(const map::Terrain& t, Point p) {
    const std::int32_t w = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{t.width} * 32, INT32_MAX));
    const std::int32_t h = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{t.height} * 32, INT32_MAX));
    // An empty map would give std::clamp an upper bound below its lower one, which is undefined,
    // so the point is returned as it is.
    if (w <= 0 || h <= 0) return p;
    // On a map 64 tiles wide the last pixel is 2047, so an x of 2050 becomes 2047.
    return {std::clamp(p.x, 0, w - 1), std::clamp(p.y, 0, h - 1)};
}

}  // namespace

std::expected<void, SimError> World::spawn_larva(std::uint32_t hatchery) {
    const auto index = index_of(hatchery);
    if (!index) return std::unexpected(SimError::BadUnit);
    const SimUnit& h = units[*index];
    const UnitType* type = unit_type_record(h.unit_type);
    if (!h.alive || !h.completed || !is_hatchery(h.unit_type) || !type) {
        return std::unexpected(SimError::MissingRequirements);
    }
    if (larvae_near(units, h) >= LARVA_LIMIT) return std::unexpected(SimError::QueueFull);

    // Copied out so that h, a reference into units, is not needed once spawn_px has run.
    const std::uint8_t owner = h.owner;
    const auto spots = candidates(h, *type);
    std::optional<Point> spot;
    for (const Candidate& c : spots) {
        if (larva_spot_clear(c.spot.x, c.spot.y, c.step.x, c.step.y)) {
            spot = c.spot;
            break;
        }
    }
    if (!spot) spot = larva_spot_below_right(hatchery);
    // Last resort: the spot below is used although it failed the test, so the command does not
    // fail for lack of a clear spot.
    if (!spot) spot = spots[0].spot;
    const Point at = clamp_to_map(terrain, *spot);
    const auto larva = spawn_px(owner, LARVA, at.x, at.y);
    if (!larva) return std::unexpected(larva.error());
    units[*larva].spawner = hatchery;
    record(RecAct::SpawnLarva{hatchery});
    return {};
}

// Runs in two passes: the first counts down timers and collects requests, the second spawns them.
// Spawning inside the first loop could invalidate references into units and alter the counts of
// later hatcheries.
void World::step_larvae() {
    struct Request {
        std::uint8_t owner;
        Point spot;
        std::uint32_t hatchery;
    };
    std::vector<Request> requests;
    const std::size_t n = units.size();
    // The hatcheries and larvae listed for the step, or every unit outside it. Nothing in the
    // loop changes a larva (new ones are made after it), so the counts hold throughout.
    const KindLists* kinds = step_kinds();
    const std::size_t visits = kinds ? kinds->hatcheries.size() : n;
    const auto larvae_of = [&](const SimUnit& h) {
        if (!kinds) return larvae_near(units, h);
        std::size_t count = 0;
        for (const std::uint32_t j : kinds->larvae) count += is_larva_near(units[j], h) ? 1 : 0;
        return count;
    };
    for (std::size_t v = 0; v < visits; ++v) {
        const std::size_t i = kinds ? std::size_t{kinds->hatcheries[v]} : v;
        if (i >= n) break;
        SimUnit& h = units[i];
        if (!is_hatchery(h.unit_type) || !h.alive || !h.completed) continue;
        // A full hatchery skips the countdown, so its timer stays where it was until there is room
        // again.
        if (larvae_of(h) >= LARVA_LIMIT) continue;
        // From 296 the timer takes 295 steps to reach 1 and the next step makes the larva, one
        // every 296 steps. A timer of 0 or 1 is due at once.
        if (h.larva_timer >= 2) {
            h.larva_timer -= 1;
            continue;
        }
        // Restarted before the larva exists, so a spawn that fails below waits a whole period for
        // its next try.
        h.larva_timer = LARVA_PERIOD;
        const UnitType* type = unit_type_record(h.unit_type);
        if (!type) continue;
        const auto spots = candidates(h, *type);
        Point spot = spots[0].spot;
        for (const Candidate& c : spots) {
            if (larva_spot_clear(c.spot.x, c.spot.y, c.step.x, c.step.y)) {
                spot = c.spot;
                break;
            }
        }
        requests.push_back({units[i].owner, spot, units[i].id});
    }
    for (const Request& r : requests) {
        const Point at = clamp_to_map(terrain, r.spot);
        const auto larva = spawn_px(r.owner, LARVA, at.x, at.y);
        if (larva) units[*larva].spawner = r.hatchery;
    }
}

}  // namespace vornakel::sim

// Where a building may go: snapping to the tile grid, per-tile verdicts, the placement ghost and
// the outward search for a free spot.
#include <algorithm>
#include <limits>

#include "sim/world.hpp"
#include "tech.hpp"

namespace vornakel::sim {

namespace {

// Decides where a building can stand, at three levels: a verdict for each tile under it, one spot
// for the ghost, and an outward search for a free spot. placement_tiles looks at terrain and
// blockers alone, using the placement box, while build_spot_search uses the body extents and adds
// creep and pylon power. placement_preview asks placement_spot, which runs the search with a
// single ring; find_build_spot runs it with many, or picks a geyser for a gas building. Callers
// pass whole pixels, and unit positions go through fixed_to_px before they are compared with them.
constexpr std::uint16_t GEYSER_TYPE = 188;
constexpr std::uint16_t PYLON_TYPE = 156;
constexpr std::int64_t GAS_OVER_GEYSER = 16384;  // 64 px, 1/256 px
// Half sizes in pixels, both inclusive: a geyser 64 pixels to the side of the cursor still counts,
// one 65 away does not.
constexpr std::int32_t GAS_CURSOR_X = 64;
constexpr std::int32_t GAS_CURSOR_Y = 32;
// Pixels on each axis from a pylon's centre to the building's centre, inclusive.
constexpr std::int64_t POWER_REACH = 192;
// Counts the centre as the first ring, so the farthest spots are 19 * 32 = 608 pixels away on an
// axis.
constexpr std::int32_t SEARCH_RINGS = 20;

// Type 131 lies inside the range but may be placed without creep.
bool creep_bound(std::uint16_t t) { return t >= 130 && t <= 150 && t != 131; }

// Edges in whole pixels. They are 64 bits wide so that sums near the ends of the 32-bit range
// cannot overflow.
struct Rect {
    std::int64_t left, top, right, bottom;
};

// Division by 32 rounded to nearest, halves away from zero.
std::int64_t round_div32(std::int64_t v) { return v < 0 ? -((-v + 16) / 32) : (v + 16) / 32; }

// The result of snapping: the tile corner that placement_tiles walks from, and the centre at which
// the building would stand.
struct Snap {
    std::int64_t w, h;    // placement box, at least 32
    std::int64_t tx, ty;  // corner tile
    Point centre;
};

// Saturates instead of wrapping, so a spot past the 32-bit range ends at its edge rather than on
// the opposite side.
std::int32_t to_i32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// The corner is rounded to the nearest tile, not the centre, so odd and even widths both line up
// with the grid. A 96 by 64 box at (100, 100) has its corner at (52, 68), which rounds to tile (2,
// 2), and its centre becomes (112, 96).
Snap snap(const UnitType& t, std::int32_t x, std::int32_t y) {
    Snap s;
    s.w = std::max<std::int64_t>(t.placement_width, 32);
    s.h = std::max<std::int64_t>(t.placement_height, 32);
    s.tx = round_div32(std::int64_t{x} - s.w / 2);
    s.ty = round_div32(std::int64_t{y} - s.h / 2);
    s.centre = {to_i32(s.tx * 32 + s.w / 2), to_i32(s.ty * 32 + s.h / 2)};
    return s;
}

// Resources block although they may lack the building flag. Ordinary mobile units and lifted
// buildings do not block.
bool is_blocker(const SimUnit& u, const UnitType& t) {
    return u.alive && !u.lifted &&
           ((t.flags & unit_flags::BUILDING) != 0 || is_resource_type(u.unit_type));
}

// Cells are 8 pixels wide, four to a tile side. Anything off the map counts as unbuildable, and so
// does a cell beyond the end of the table.
bool cell_buildable(const map::Terrain& t, std::int64_t cx, std::int64_t cy) {
    if (cx < 0 || cy < 0 || cx >= t.cell_width || cy >= t.cell_height) return false;
    const std::size_t i = static_cast<std::size_t>(cy) * t.cell_width + static_cast<std::size_t>(cx);
    return i < t.buildable.size() && t.buildable[i] != 0;
}

}  // namespace

// Verdicts come row by row from the top left, 1 for free and 0 for refused, so tile (c, r) is at r
// * cols + c. An unknown type returns a default Placement with no verdicts.
World::Placement World::placement_tiles(std::uint16_t unit_type, std::int32_t x, std::int32_t y,
                                        bool ignore_self, std::uint32_t ignore_id) const {
    Placement p;
    const UnitType* t = unit_type_record(unit_type);
    if (!t) return p;
    const Snap s = snap(*t, x, y);
    p.spot = s.centre;
    p.width = static_cast<std::uint32_t>(s.w);
    p.height = static_cast<std::uint32_t>(s.h);

    std::vector<Rect> blockers;
    for (const SimUnit& u : units) {
        const UnitType* bt = unit_type_record(u.unit_type);
        if (!bt || !is_blocker(u, *bt)) continue;
        // Lets one given unit be left out, so that its own footprint does not refuse the tiles it
        // covers.
        if (ignore_self && u.id == ignore_id) continue;
        const std::int64_t bw = bt->placement_width, bh = bt->placement_height;
        // A type without a placement size still blocks, as a rectangle one pixel wide at its
        // position.
        const std::int64_t left = fixed_to_px(u.x) - (bw < 1 ? 0 : bw / 2);
        const std::int64_t top = fixed_to_px(u.y) - (bh < 1 ? 0 : bh / 2);
        blockers.push_back({left, top, left + std::max<std::int64_t>(bw, 1),
                            top + std::max<std::int64_t>(bh, 1)});
    }

    // snap keeps both sides at 32 or more, so there is at least one tile to judge.
    const std::int64_t cols = s.w / 32, rows = s.h / 32;
    for (std::int64_t r = 0; r < rows; ++r) {
        for (std::int64_t c = 0; c < cols; ++c) {
            const std::int64_t tx = s.tx + c, ty = s.ty + r;
            bool ok = tx >= 0 && ty >= 0;
            // A tile is free only if all 16 of its cells are buildable; the loops end at the first
            // one that is not.
            for (std::int64_t cy = 0; ok && cy < 4; ++cy)
                for (std::int64_t cx = 0; ok && cx < 4; ++cx)
                    ok = cell_buildable(terrain, tx * 4 + cx, ty * 4 + cy);
            const std::int64_t px = tx * 32, py = ty * 32;
            for (const Rect& b : blockers) {
                if (!ok) break;
                // The tile is shrunk by a pixel on each side, so neighbours that touch or overlap
                // by one pixel do not refuse it. For a tile at 64, a blocker ending at 65 is let
                // through and one ending at 66 is not.
                if (b.right > px + 1 && b.left < px + 31 && b.bottom > py + 1 && b.top < py + 31) {
                    ok = false;
                }
            }
            p.verdicts.push_back(ok ? 1 : 0);
        }
    }
    return p;
}

// Gives the spot under the cursor or nothing; it does not look around for another. An unknown type
// gives nothing.
std::optional<Point> World::placement_spot(std::uint8_t player, std::uint16_t unit_type,
                                           std::int32_t x, std::int32_t y) {
    const UnitType* t = unit_type_record(unit_type);
    if (!t) return std::nullopt;
    const auto near_cursor = [&](std::int64_t px, std::int64_t py) {
        return std::abs(px - x) <= GAS_CURSOR_X && std::abs(py - y) <= GAS_CURSOR_Y;
    };
    if (is_gas_building(unit_type)) {
        const auto geyser = std::ranges::find_if(units, [&](const SimUnit& u) {
            return u.alive && u.unit_type == GEYSER_TYPE &&
                   near_cursor(fixed_to_px(u.x), fixed_to_px(u.y));
        });
        // With no geyser near the cursor the answer is already no, which saves the scan below.
        if (geyser == units.end()) return std::nullopt;
        const auto spot = find_build_spot(player, unit_type, x, y);
        // find_build_spot returns the closest free geyser at any distance. When the one under the
        // cursor is taken that may be far off, and without this test the ghost would jump there.
        if (!spot || !near_cursor(spot->x, spot->y)) return std::nullopt;
        return spot;
    }
    const Snap s = snap(*t, x, y);
    // One ring means that only the snapped centre itself is tested.
    return build_spot_search(player, unit_type, s.centre.x, s.centre.y, 1);
}

PlacementPreview World::placement_preview(std::uint8_t player, std::uint16_t unit_type,
                                          std::int32_t x, std::int32_t y) {
    PlacementPreview p;
    const UnitType* t = unit_type_record(unit_type);
    // An unknown type still gets a box of one tile, left unsnapped at the cursor.
    const Snap s = t ? snap(*t, x, y) : Snap{32, 32, 0, 0, {x, y}};
    p.width = static_cast<std::uint32_t>(s.w);
    p.height = static_cast<std::uint32_t>(s.h);
    if (const auto spot = placement_spot(player, unit_type, x, y)) {
        p.x = spot->x;
        p.y = spot->y;
        p.ok = true;
    } else {
        // A refused ghost stays on the snapped tile and ok is not set.
        p.x = s.centre.x;
        p.y = s.centre.y;
    }
    return p;
}

// For a gas building the answer is the centre of the nearest geyser not yet built over, with no
// limit on distance and without regard to player. Other buildings go through the ring search.
std::optional<Point> World::find_build_spot(std::uint8_t player, std::uint16_t unit_type,
                                            std::int32_t x, std::int32_t y) {
    rebuild_creep();
    if (!is_gas_building(unit_type)) return build_spot_search(player, unit_type, x, y, SEARCH_RINGS);
    std::optional<Point> best;
    std::int64_t best_d = 0;
    // The live gas buildings, gathered once rather than walking every unit for each geyser.
    std::vector<const SimUnit*> gas_buildings;
    for (const SimUnit& b : units) {
        if (b.alive && is_gas_building(b.unit_type)) gas_buildings.push_back(&b);
    }
    for (const SimUnit& g : units) {
        if (!g.alive || g.unit_type != GEYSER_TYPE) continue;
        // Taken means a gas building less than 64 pixels away on both axes: a difference of 16383
        // counts, 16384 does not.
        const bool taken = std::ranges::any_of(gas_buildings, [&](const SimUnit* b) {
            const std::int64_t dx = std::int64_t{b->x} - g.x, dy = std::int64_t{b->y} - g.y;
            return dx > -GAS_OVER_GEYSER && dx < GAS_OVER_GEYSER && dy > -GAS_OVER_GEYSER &&
                   dy < GAS_OVER_GEYSER;
        });
        if (taken) continue;
        const std::int64_t gx = fixed_to_px(g.x), gy = fixed_to_px(g.y);
        const std::int64_t d = (gx - x) * (gx - x) + (gy - y) * (gy - y);
        // The strict comparison keeps the earlier unit when two geysers are equally far. best_d
        // means nothing until best is set.
        if (!best || d < best_d) {
            best = Point{to_i32(gx), to_i32(gy)};
            best_d = d;
        }
    }
    return best;
}

// Tests spots 32 pixels apart around (cx, cy) and returns the first that passes. The centre is not
// snapped here, so the spots keep whatever offset to the tile grid the caller passed in.
std::optional<Point> World::build_spot_search(std::uint8_t player, std::uint16_t unit_type,
                                              std::int32_t cx, std::int32_t cy,
                                              std::int32_t rings) {
    rebuild_creep();
    const UnitType* t = unit_type_record(unit_type);
    if (!t) return std::nullopt;
    // Extents are stored unsigned but read as signed, and a negative one counts as zero: 65535 is
    // -1 and gives 0.
    const auto ext = [](std::uint16_t v) {
        return std::max<std::int64_t>(static_cast<std::int16_t>(v), 0);
    };
    // The larger side is used for both, so the footprint is symmetric about the spot: extents of
    // 48 and 40 give 48 each way.
    const std::int64_t hw = std::max(ext(t->extent_left), ext(t->extent_right));
    const std::int64_t hh = std::max(ext(t->extent_up), ext(t->extent_down));
    const bool needs_power = tech::needs_power(unit_type);
    const bool needs_creep = creep_bound(unit_type);

    std::vector<std::pair<std::int64_t, std::int64_t>> providers;
    std::vector<Rect> blockers;
    // Every footprint the rings can test lies inside this box.
    const std::int64_t span = 32 * std::max<std::int64_t>(rings - 1, 0);
    const Rect reach{std::int64_t{cx} - span - hw, std::int64_t{cy} - span - hh,
                     std::int64_t{cx} + span + hw, std::int64_t{cy} + span + hh};
    for (const SimUnit& u : units) {
        const UnitType* bt = unit_type_record(u.unit_type);
        if (!bt) continue;
        const std::int64_t px = fixed_to_px(u.x), py = fixed_to_px(u.y);
        // Only the builder's own pylons count: the build step asks for its owner's power.
        if (needs_power && u.alive && u.completed && u.unit_type == PYLON_TYPE && u.owner == player) {
            providers.emplace_back(px, py);
        }
        // Comes after the provider test because a pylon is both: it gives power and stands in the
        // way.
        if (!is_blocker(u, *bt)) continue;
        const Rect b{px - static_cast<std::int16_t>(bt->extent_left),
                     py - static_cast<std::int16_t>(bt->extent_up),
                     px + static_cast<std::int16_t>(bt->extent_right),
                     py + static_cast<std::int16_t>(bt->extent_down)};
        // A blocker clear of that box can refuse no spot.
        if (b.right <= reach.left || reach.right <= b.left || b.bottom <= reach.top ||
            reach.bottom <= b.top) {
            continue;
        }
        blockers.push_back(b);
    }
    // No spot could pass the power test, so the rings are not walked.
    if (needs_power && providers.empty()) return std::nullopt;

    const auto passes = [&](std::int64_t x, std::int64_t y) {
        const std::int64_t left = x - hw, top = y - hh, right = x + hw, bottom = y + hh;
        // Must come before the divisions below: they round toward zero, so a pixel at -1 would
        // land in cell 0. The right and bottom map edges are left to cell_buildable.
        if (left < 0 || top < 0) return false;
        // The cheap tests first: every test must pass, so their order changes no verdict.
        if (needs_creep) {
            const std::int64_t tx = x / 32, ty = y / 32;  // x, y are not negative here
            if (tx >= terrain.width || ty >= terrain.height) return false;
            // creep holds one entry per tile, and only the tile under the building's centre is
            // asked.
            const std::size_t i = static_cast<std::size_t>(ty) * terrain.width + static_cast<std::size_t>(tx);
            if (i >= creep.size() || creep[i] == 0) return false;
        }
        if (needs_power) {
            const bool powered = std::ranges::any_of(providers, [&](const auto& p) {
                return std::abs(p.first - x) <= POWER_REACH && std::abs(p.second - y) <= POWER_REACH;
            });
            if (!powered) return false;
        }
        for (const Rect& b : blockers) {
            // Strict on all sides, so buildings may stand edge to edge: a right edge at 128 does
            // not meet a left edge at 128.
            if (left < b.right && b.left < right && top < b.bottom && b.top < bottom) return false;
        }
        // The far edge is exclusive: 64 to 128 covers cells 8 to 15. The max keeps at least one
        // cell in the test when the footprint has no size.
        for (std::int64_t r = top / 8; r <= std::max(bottom - 1, top) / 8; ++r)
            for (std::int64_t c = left / 8; c <= std::max(right - 1, left) / 8; ++c)
                if (!cell_buildable(terrain, c, r)) return false;
        return true;
    };

    for (std::int64_t o = 0; o < rings; ++o) {
        for (std::int64_t p = -o; p <= o; ++p) {
            for (std::int64_t k = -o; k <= o; ++k) {
                // Skips the inside of the square, which earlier rings have tested; ring 2 tests 16
                // of its 25 spots.
                if (std::abs(p) != o && std::abs(k) != o) continue;
                const std::int64_t x = std::int64_t{cx} + 32 * k, y = std::int64_t{cy} + 32 * p;
                // Within a ring the order is top to bottom, then left to right, so the first hit
                // is on the nearest ring but not necessarily the closest spot on it.
                if (passes(x, y)) return Point{to_i32(x), to_i32(y)};
            }
        }
    }
    return std::nullopt;
}

}  // namespace vornakel::sim

// Creep: the target area that the providers cover, and the growth and recession of each tile's
// level towards it, one step every 8th tick.
#include <algorithm>
#include <cstring>
#include <utility>

#include "sim/world.hpp"

namespace vornakel::sim {

namespace {

// Levels run from 0, no creep, to this value.
constexpr std::uint8_t FULL_CREEP = 3;
// The reach of one provider: an ellipse of 320 x 200 pixels half-axes around its centre, tested
// as 25 dx^2 + 64 dy^2 <= 320^2 x 25.
constexpr std::int64_t REACH_X = 320;
constexpr std::int64_t REACH_Y = 200;
// Both half-axes meet the limit exactly: 25 * 320^2 and 64 * 200^2 are each 2,560,000. A tile
// centre right on the ellipse is inside.
constexpr std::int64_t ELLIPSE_LIMIT = 2'560'000;

bool is_obstacle(const UnitType* t, std::uint16_t unit_type) {
    if (is_resource_type(unit_type)) return true;
    return t && (t->flags & unit_flags::BUILDING) != 0;
}

// Tile columns [x0, x1) and rows [y0, y1) under a unit's placement box, clipped to the map.
struct TileRect {
    std::int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// One tile is 32 px, or 8192 position units. A centre at 160 px with a width of 128 gives left = 5
// - 2 = 3 and columns 3 to 6. A box wholly off the map gives an empty range, which the callers'
// loops skip.
TileRect footprint(const SimUnit& u, const UnitType& t, std::int64_t width, std::int64_t height) {
    const std::int64_t w = t.placement_width, h = t.placement_height;
    const std::int64_t left = u.x / 8192 - w / 64;
    const std::int64_t top = u.y / 8192 - h / 64;
    TileRect r;
    r.x0 = std::max<std::int64_t>(left, 0);
    r.x1 = std::min<std::int64_t>(left + w / 32, width);
    r.y0 = std::max<std::int64_t>(top, 0);
    r.y1 = std::min<std::int64_t>(top + h / 32, height);
    return r;
}

}  // namespace

// Does nothing unless creep_dirty is set, so a change of providers or obstacles shows only after
// the flag is raised. Works in three passes: mark the obstacles, flood the target area out from
// the providers, then adjust the levels.
void World::rebuild_creep() {
    if (!creep_dirty) return;
    const std::int64_t width = terrain.width, height = terrain.height;
    const std::size_t tiles = static_cast<std::size_t>(width * height);
    // The grids always cover the terrain's tiles.
    for (auto* g : {&creep, &creep_level, &creep_target})
        if (g->size() != tiles) g->resize(tiles, 0);
    // The target is worked out afresh, while the levels carry over so that creep changes
    // gradually.
    std::fill(creep_target.begin(), creep_target.end(), 0);
    std::vector<std::uint8_t> provider_footprint(tiles, 0), obstacle(tiles, 0);
    // Whether each tile may carry creep, looked up once: 0 unknown, 1 no, 2 yes.
    std::vector<std::uint8_t> creep_ok(tiles, 0);
    // Indexes without a bounds test, so callers must pass tiles on the map.
    const auto can_carry = [&](std::int64_t tx, std::int64_t ty) {
        std::uint8_t& k = creep_ok[static_cast<std::size_t>(ty * width + tx)];
        if (k == 0)
            k = terrain.tile_can_have_creep(static_cast<std::int32_t>(tx), static_cast<std::int32_t>(ty)) ? 2 : 1;
        return k == 2;
    };

    // This pass must be finished before the flooding starts, or buildings later in the list would
    // not block it. Unfinished buildings block too.
    for (const SimUnit& u : units) {
        if (!u.alive) continue;
        const UnitType* t = unit_type_record(u.unit_type);
        if (!t || !is_obstacle(t, u.unit_type)) continue;
        const TileRect r = footprint(u, *t, width, height);
        for (std::int64_t ty = r.y0; ty < r.y1; ++ty)
            for (std::int64_t tx = r.x0; tx < r.x1; ++tx)
                obstacle[static_cast<std::size_t>(ty * width + tx)] = 1;
    }

    // Each flood runs until this is empty, so one stack serves all providers in turn.
    std::vector<std::pair<std::int32_t, std::int32_t>> stack;
    for (const SimUnit& u : units) {
        if (!u.alive || !u.completed || !is_creep_provider(u.unit_type)) continue;
        const UnitType* t = unit_type_record(u.unit_type);
        if (!t) continue;
        // Footprint tiles seed the flood without the reach and obstacle tests.
        const TileRect r = footprint(u, *t, width, height);
        for (std::int64_t ty = r.y0; ty < r.y1; ++ty) {
            for (std::int64_t tx = r.x0; tx < r.x1; ++tx) {
                const std::size_t i = static_cast<std::size_t>(ty * width + tx);
                provider_footprint[i] = 1;
                if (creep_target[i] == 0 && can_carry(tx, ty)) {
                    creep_target[i] = 1;
                    stack.emplace_back(static_cast<std::int32_t>(tx), static_cast<std::int32_t>(ty));
                }
            }
        }
        const std::int64_t px = u.x / 256, py = u.y / 256;
        // A box around the ellipse, in tiles, that rejects far neighbours cheaply. With px = 400
        // the columns run from 80 / 32 = 2 to 720 / 32 = 22.
        const std::int64_t bx0 = std::max<std::int64_t>(px - REACH_X, 0) / 32;
        const std::int64_t bx1 = std::min<std::int64_t>((px + REACH_X) / 32, width - 1);
        const std::int64_t by0 = std::max<std::int64_t>(py - REACH_Y, 0) / 32;
        const std::int64_t by1 = std::min<std::int64_t>((py + REACH_Y) / 32, height - 1);
        static constexpr std::pair<std::int32_t, std::int32_t> NEIGHBOURS[8] = {
            {-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
        while (!stack.empty()) {
            const auto [tx, ty] = stack.back();
            stack.pop_back();
            for (const auto& [ox, oy] : NEIGHBOURS) {
                const std::int64_t nx = std::int64_t{tx} + ox, ny = std::int64_t{ty} + oy;
                if (nx < bx0 || nx > bx1 || ny < by0 || ny > by1) continue;
                // Measured from the tile's centre, hence the 16. With px = 400, column 22 gives dx
                // = 704 + 16 - 400 = 320, which just passes when dy is 0.
                const std::int64_t dx = 32 * nx + 16 - px, dy = 32 * ny + 16 - py;
                if (25 * dx * dx + 64 * dy * dy > ELLIPSE_LIMIT) continue;
                if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
                const std::size_t i = static_cast<std::size_t>(ny * width + nx);
                // A tile already in the target is not pushed again, which is what makes the flood
                // end. Obstacles are not entered, so creep has to find a way round them.
                if (creep_target[i] != 0 || obstacle[i] != 0 || !can_carry(nx, ny)) continue;
                creep_target[i] = 1;
                stack.emplace_back(static_cast<std::int32_t>(nx), static_cast<std::int32_t>(ny));
            }
        }
    }

    for (std::size_t i = 0; i < tiles; ++i) {
        std::uint8_t& level = creep_level[i];
        if (creep_target[i] == 0) {
            if (level > 0) --level;
        } else if (provider_footprint[i] != 0 && level == 0) {
            level = FULL_CREEP;
        }
        // The 0 or 1 that order_build reads; it must be updated whenever the level changes.
        creep[i] = level > 0;
    }
    creep_dirty = false;
}

namespace {

constexpr std::uint64_t ONES = 0x0101010101010101ull;

// Copying the bytes works at any alignment. Byte order does not matter, since the tests treat the
// eight tiles alike.
std::uint64_t load8(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void store8(std::uint8_t* p, std::uint64_t v) { std::memcpy(p, &v, sizeof v); }

// Subtracting 1 sets the top bit of a zero byte, and ~v discards bytes that had it already: 0x00
// becomes 0xFF and is caught, 0x01 becomes 0x00 and is not. A borrow can mark a further byte, but
// only when a real zero lies below it, so the yes or no is right.
bool has_zero_byte(std::uint64_t v) { return ((v - ONES) & ~v & (ONES << 7)) != 0; }

}  // namespace

// One pass moves each tile by at most one level. It does nothing until rebuild_creep has sized the
// grids to the terrain.
void World::spread_creep() {
    const std::int64_t width = terrain.width, height = terrain.height;
    const std::size_t tiles = static_cast<std::size_t>(width * height);
    if (creep_level.size() != tiles || creep_target.size() != tiles || creep.size() != tiles) return;
    if (tiles == 0) return;
    // Every tile reads the levels as they were before the pass: the rows above and at the one
    // being changed are kept as they were; the row below is not changed yet.
    const std::size_t w = static_cast<std::size_t>(width);
    std::vector<std::uint8_t> rows(2 * w);
    std::uint8_t* above = rows.data();
    std::uint8_t* here = rows.data() + w;
    std::uint8_t* level_row = creep_level.data();
    const std::uint8_t* target_row = creep_target.data();
    std::uint8_t* creep_row = creep.data();
    // Runs of tiles with no target and no creep, or with a target and full creep, stay as they are.
    constexpr std::uint64_t FULL = ONES * FULL_CREEP;
    for (std::int64_t ty = 0; ty < height; ++ty) {
        // Without this copy, a tile raised a moment ago would feed the next one, and creep would
        // run along the whole row in a single pass.
        std::copy(level_row, level_row + w, here);
        const std::uint8_t* below = ty + 1 < height ? level_row + w : nullptr;
        std::size_t tx = 0;
        // With targets set, levels 3, 0, 0 become 3, 1, 0 and on the next pass 3, 2, 1.
        const auto one = [&](std::size_t x) {
            const std::uint8_t level = here[x];
            if (target_row[x] == 0) {
                level_row[x] = level > 0 ? level - 1 : 0;
            } else if (level < FULL_CREEP) {
                // Only the four straight neighbours feed a tile, and its own level does not count.
                // An unfed tile keeps its level.
                const bool fed = (x > 0 && here[x - 1] > 0) || (x + 1 < w && here[x + 1] > 0) ||
                                 (ty > 0 && above[x] > 0) || (below && below[x] > 0);
                if (fed) level_row[x] = level + 1;
            }
            creep_row[x] = level_row[x] > 0;
        };
        // Eight tiles at a time, with the rest done singly: a width of 20 takes two blocks and
        // then tiles 16 to 19.
        for (; tx + 8 <= w; tx += 8) {
            const std::uint64_t target = load8(target_row + tx), level = load8(here + tx);
            if (target == 0 && level == 0) {
                store8(creep_row + tx, 0);
                continue;
            }
            if (level == FULL && !has_zero_byte(target)) {
                store8(creep_row + tx, ONES);
                continue;
            }
            for (std::size_t x = tx; x < tx + 8; ++x) one(x);
        }
        for (; tx < w; ++tx) one(tx);
        // The old levels of this row become the row above for the next one; the other buffer is
        // then overwritten by the copy.
        std::swap(above, here);
        level_row += w;
        target_row += w;
        creep_row += w;
    }
}

void World::step_creep() {
    if (tick % 8 != 0) return;
    // The rebuild comes first so that the spreading sees the current target and grids of the right
    // size.
    rebuild_creep();
    spread_creep();
}

}  // namespace vornakel::sim

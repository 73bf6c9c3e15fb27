// The World's per-tick fog of war and the seen-by questions: who sees a tile, who sees a unit.
#include <algorithm>
#include <array>
#include <utility>

#include "core/isqrt.hpp"
#include "sim/world.hpp"
#include "vision/masks.hpp"

namespace vornakel::sim {

namespace {

constexpr std::int32_t BLIND_SIGHT = 2;
constexpr std::int32_t DETECTOR_BUILDING_RANGE_PX = 224;
constexpr std::int32_t SCAN_RANGE = 8;

bool shows_status_effect(const Status& s) {
    return s.matrix_timer != 0 || s.lockdown_timer > 0 || s.maelstrom_timer > 0 ||
           s.irradiate_timer > 0 || s.ensnare_timer > 0 || s.stasis_timer > 0 ||
           s.plague_timer > 0 || s.stack_count != 0;
}

// Tile index of a whole-pixel point, or nothing off the grid.
std::optional<std::size_t> tile_of(const Vision& v, std::int32_t x, std::int32_t y) {
    if (x < 0 || y < 0) return std::nullopt;
    const std::uint64_t tx = static_cast<std::uint64_t>(x) / 32;
    const std::uint64_t ty = static_cast<std::uint64_t>(y) / 32;
    if (tx >= v.width || ty >= v.height) return std::nullopt;
    const std::size_t i = static_cast<std::size_t>(ty * v.width + tx);
    if (i >= v.visible.size()) return std::nullopt;
    return i;
}

// Whether a detector may work at all this tick, whoever asks.
bool detector_ready(const SimUnit& d, const UnitType* t) {
    return d.alive && !d.carried_by && t && (t->flags & unit_flags::DETECTOR) != 0 && d.completed &&
           !d.status.hallucination && d.status.blind_timer <= 0 && d.status.lockdown_timer <= 0 &&
           d.status.stasis_timer <= 0 && d.status.maelstrom_timer <= 0;
}

// Whether player p may use the sight and detectors of player k.
bool shares_with(const std::vector<Player>& players, std::uint8_t p, std::uint8_t k) {
    if (k == p) return true;
    return p < players.size() && ((players[p].shared_vision >> (k % 16)) & 1u) != 0;
}

// A unit type's extent box around a position, in whole pixels.
struct Box {
    std::int64_t left, top, right, bottom;
};

Box box_of(const SimUnit& u, const UnitType* t) {
    const std::int64_t px = fixed_to_px(u.x), py = fixed_to_px(u.y);
    if (!t) return {px, py, px, py};
    return {px - static_cast<std::int16_t>(t->extent_left), py - static_cast<std::int16_t>(t->extent_up),
            px + static_cast<std::int16_t>(t->extent_right), py + static_cast<std::int16_t>(t->extent_down)};
}

}  // namespace

bool World::is_visible_to(std::uint8_t player, std::int32_t x, std::int32_t y) const {
    if (!vision) return true;
    const auto t = tile_of(*vision, x, y);
    return t && ((vision->visible[*t] >> (player % 32)) & 1u) != 0;
}

void World::reveal_point(std::uint8_t player, std::int32_t x, std::int32_t y) {
    if (vision) vision->reveal(player, x, y, SCAN_RANGE, true, terrain);
}

std::int32_t World::detection_range_px(std::size_t detector) const {
    const SimUnit& d = units[detector];
    const UnitType* t = unit_type_record(d.unit_type);
    if (t && (t->flags & unit_flags::BUILDING) != 0) return DETECTOR_BUILDING_RANGE_PX;
    return std::int32_t{sight_range(d.owner, d.unit_type)} * 32;
}

bool World::can_see_unit(std::uint8_t p, std::size_t index) const {
    if (index >= units.size() || !units[index].alive) return false;
    const SimUnit& u = units[index];
    if (u.owner != p && inside_gas_building(index)) return false;
    if (u.status.revealed_timer > 0) return true;
    const std::int32_t px = fixed_to_px(u.x), py = fixed_to_px(u.y);
    if (!u.status.cloaked && !u.status.burrowed) {
        return !fog_enabled || is_visible_to(p, px, py);
    }
    if (shows_status_effect(u.status)) {
        if (!fog_enabled || !vision) return true;
        const auto t = tile_of(*vision, px, py);
        if (t && p < VISION_PLAYERS && ((vision->visible[*t] >> p) & 1u) != 0) return true;
    }
    if (fog_enabled && !is_visible_to(p, px, py)) return false;
    for (std::size_t d = 0; d < units.size(); ++d) {
        const SimUnit& du = units[d];
        if (!shares_with(players, p, du.owner)) continue;
        if (!detector_ready(du, unit_type_record(du.unit_type))) continue;
        if (units_distance_px(d, index) <= detection_range_px(d)) return true;
    }
    return false;
}

void World::update_vision() {
    if (!vision || vision->width == 0 || vision->height == 0) return;
    Vision& v = *vision;
    const std::size_t tiles = static_cast<std::size_t>(v.width * v.height);
    if (v.visible.size() != tiles || v.explored.size() != tiles) return;
    std::fill(v.visible.begin(), v.visible.end(), 0u);

    // Shared sight goes one step: a tile's bits as the units leave them decide, not what sharing
    // adds. Player k receives the sight of the players its mask names, so a tile seen by p is also
    // seen by every player whose mask names p: a viewer sets all of their bits at once. Masks
    // name players 0 to 15.
    const std::size_t sharers = std::min<std::size_t>(players.size(), VISION_PLAYERS);
    std::array<std::uint32_t, VISION_PLAYERS> receivers{};
    for (std::size_t k = 0; k < sharers; ++k) {
        const std::uint16_t mask = players[k].shared_vision;
        for (std::size_t p = 0; p < 16; ++p)
            if ((mask >> p) & 1u) receivers[p] |= 1u << k;
    }

    // Reveals only set bits, so their order does not matter: viewers go row by row, which keeps
    // the grids' reads and writes close together.
    struct Viewer {
        std::int32_t x, y;
        std::uint32_t range;
        std::uint32_t players;
        bool flyer;
    };
    std::vector<Viewer> viewers;
    viewers.reserve(units.size());
    const std::size_t rows = static_cast<std::size_t>(std::min<std::uint64_t>(v.height, 1u << 20)) + 1;
    std::vector<std::uint32_t> row_start(rows + 1, 0);
    const auto row_of = [&](const Viewer& s) {
        return std::min<std::size_t>(static_cast<std::size_t>(s.y / 32), rows - 1);
    };
    for (const SimUnit& u : units) {
        // Resources give no sight, whoever owns them.
        if (!u.alive || u.carried_by || is_resource_type(u.unit_type)) continue;
        const std::uint32_t range =
            u.status.blind_timer > 0 ? BLIND_SIGHT : sight_range(u.owner, u.unit_type);
        const std::int32_t x = fixed_to_px(u.x), y = fixed_to_px(u.y);
        if (range == 0 || x < 0 || y < 0 || u.owner >= VISION_PLAYERS) continue;
        const UnitType* t = unit_type_record(u.unit_type);
        viewers.push_back({x, y, range, (1u << u.owner) | receivers[u.owner],
                           t && (t->flags & unit_flags::FLYER) != 0});
        ++row_start[row_of(viewers.back()) + 1];
    }
    for (std::size_t r = 0; r < rows; ++r) row_start[r + 1] += row_start[r];
    std::vector<std::uint32_t> order(viewers.size());
    for (std::size_t i = 0; i < viewers.size(); ++i) order[row_start[row_of(viewers[i])]++] = static_cast<std::uint32_t>(i);
    // A disc depends on the viewer's tile, range and, on the ground, its height level: viewers
    // alike in those reveal once for all their players. Within a row, alike viewers sort next
    // to each other.
    const auto key = [&](const Viewer& s) {
        const std::uint64_t level = s.flyer ? 3 : detail::viewer_level(terrain, s.x, s.y);
        // Tiles are below 2^26 on each axis.
        return std::pair{(static_cast<std::uint64_t>(s.x / 32) << 26) | static_cast<std::uint64_t>(s.y / 32),
                         (std::uint64_t{s.range} << 2) | level};
    };
    std::vector<std::pair<std::uint64_t, std::uint64_t>> keys(viewers.size());
    for (std::size_t i = 0; i < viewers.size(); ++i) keys[i] = key(viewers[i]);
    for (std::size_t r = 0, begin = 0; r < rows; begin = row_start[r], ++r) {
        const auto first = order.begin() + static_cast<std::ptrdiff_t>(begin);
        const auto last = order.begin() + static_cast<std::ptrdiff_t>(row_start[r]);
        if (last - first > 1) {
            std::sort(first, last, [&](std::uint32_t a, std::uint32_t b) { return keys[a] < keys[b]; });
        }
        for (auto it = first; it != last;) {
            const Viewer& s = viewers[*it];
            std::uint32_t players_of = 0;
            auto end = it;
            for (; end != last && keys[*end] == keys[*it]; ++end) players_of |= viewers[*end].players;
            v.reveal_visible(players_of, s.x, s.y, s.range, s.flyer, terrain);
            it = end;
        }
    }

    std::uint32_t* vis = v.visible.data();
    std::uint32_t* exp = v.explored.data();
    for (std::size_t i = 0; i < tiles; ++i) exp[i] |= vis[i];

    update_seen_by();
}

void World::update_seen_by() {
    const std::size_t n = std::min<std::size_t>(players.size(), VISION_PLAYERS);
    const std::uint32_t everyone = n == VISION_PLAYERS ? 0xFFFFFFFFu : (1u << n) - 1;

    // Detectors that work this tick, with the players that may use each one's owner.
    struct Detector {
        std::size_t index;
        Box box;
        std::int64_t range;
        std::uint32_t users;
    };
    std::array<std::uint32_t, 256> users_of{};
    for (std::size_t k = 0; k < users_of.size(); ++k) {
        for (std::size_t p = 0; p < n; ++p)
            if (shares_with(players, static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(k)))
                users_of[k] |= 1u << p;
    }
    std::vector<Detector> detectors;
    if (everyone != 0) {
        for (std::size_t d = 0; d < units.size(); ++d) {
            const SimUnit& du = units[d];
            const UnitType* t = unit_type_record(du.unit_type);
            if (!detector_ready(du, t) || users_of[du.owner] == 0) continue;
            detectors.push_back({d, box_of(du, t), detection_range_px(d), users_of[du.owner]});
        }
    }

    for (std::size_t i = 0; i < units.size(); ++i) {
        SimUnit& u = units[i];
        if (!u.alive || everyone == 0) {
            u.seen_by = 0;
            continue;
        }
        std::uint32_t candidates = everyone;
        if (inside_gas_building(i)) candidates &= u.owner < n ? 1u << u.owner : 0u;
        if (candidates == 0 || u.status.revealed_timer > 0) {
            u.seen_by = candidates;
            continue;
        }
        const std::int32_t px = fixed_to_px(u.x), py = fixed_to_px(u.y);
        const auto tile = tile_of(*vision, px, py);
        const std::uint32_t on_tile = tile ? vision->visible[*tile] : 0u;
        if (!u.status.cloaked && !u.status.burrowed) {
            u.seen_by = candidates & (fog_enabled ? on_tile : everyone);
            continue;
        }
        std::uint32_t seen = 0;
        if (shows_status_effect(u.status)) {
            seen = candidates & (fog_enabled ? on_tile : everyone);
            candidates &= ~seen;
        }
        if (fog_enabled) candidates &= on_tile;
        if (candidates != 0 && !detectors.empty()) {
            const UnitType* t = unit_type_record(u.unit_type);
            const Box b = box_of(u, t);
            for (const Detector& d : detectors) {
                if ((d.users & candidates) == 0) continue;
                const std::int64_t gx = std::max<std::int64_t>({0, b.left - d.box.right, d.box.left - b.right});
                const std::int64_t gy = std::max<std::int64_t>({0, b.top - d.box.bottom, d.box.top - b.bottom});
                // The distance is at least the larger gap: most detectors are out at once.
                if (gx > d.range || gy > d.range) continue;
                if (units_distance_px(d.index, i) > d.range) continue;
                seen |= d.users & candidates;
                candidates &= ~d.users;
                if (candidates == 0) break;
            }
        }
        u.seen_by = seen;
    }
}

}  // namespace vornakel::sim

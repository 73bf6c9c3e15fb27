// The World's per-tick fog of war and the seen-by questions: who sees a tile, who sees a unit.
#include <algorithm>
#include <array>
#include <bit>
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

// Whole discs of one size, all for the same players, whose centres lie in a few rows: their
// union is built on bit rows (each centre row widened by each disc row's half-width) and set on
// the grid once, instead of disc after disc over the same tiles.
struct WholeDisc {
    std::uint32_t players;
    std::uint8_t mask;  // sight mask index
    std::int64_t tx, ty;
};

constexpr std::size_t BAND_ROWS = 8;   // viewer rows gathered before their discs are set
constexpr std::size_t UNION_WORDS = 8;  // widest union on bit rows: 512 columns
// Fewer discs than this per group are revealed one by one.
constexpr std::size_t UNION_MIN_DISCS = 3;

// d |= d shifted one column either way, over `n` words of columns.
void widen_by_one(std::uint64_t* d, std::size_t n) {
    std::uint64_t carry_in = 0;  // bit 63 of the word below, before this pass
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t here = d[i];
        const std::uint64_t above = i + 1 < n ? d[i + 1] : 0;
        d[i] = here | (here << 1) | (carry_in >> 63) | (here >> 1) | (above << 63);
        carry_in = here;
    }
}

// Which pieces of 16 tiles of each row the update's reveals may have set: the fold into
// explored passes over the others, which stay clear.
class Touched {
public:
    static constexpr std::size_t PIECE = 16;

    Touched(std::size_t width, std::size_t height)
        : width_(width), height_(height), words_((width + PIECE * 64 - 1) / (PIECE * 64)),
          bits_(height * words_, 0) {}

    // Tiles a .. b - 1 of a row on the grid.
    void mark(std::size_t row, std::size_t a, std::size_t b) { mark_rows(row, row + 1, a, b); }
    // The square a disc of radius `rad` around a tile may reach, as far as it lies on the grid.
    void mark_disc(std::int64_t tx, std::int64_t ty, std::int64_t rad) {
        const std::int64_t w = static_cast<std::int64_t>(width_), h = static_cast<std::int64_t>(height_);
        if (tx - rad >= w || ty - rad >= h) return;
        mark_rows(static_cast<std::size_t>(std::max<std::int64_t>(ty - rad, 0)), static_cast<std::size_t>(std::min(ty + rad + 1, h)),
                  static_cast<std::size_t>(std::max<std::int64_t>(tx - rad, 0)), static_cast<std::size_t>(std::min(tx + rad + 1, w)));
    }
    // explored |= visible over a row's marked pieces.
    void fold_row(std::size_t row, const std::uint32_t* vis, std::uint32_t* exp) const {
        const std::uint64_t* w = bits_.data() + row * words_;
        for (std::size_t i = 0; i < words_; ++i) {
            for (std::uint64_t bits = w[i]; bits != 0;) {
                const int from = std::countr_zero(bits);
                const int count = std::countr_one(bits >> from);
                const std::size_t a = (i * 64 + static_cast<std::size_t>(from)) * PIECE;
                const std::size_t b = std::min((i * 64 + static_cast<std::size_t>(from + count)) * PIECE, width_);
                for (std::size_t x = a; x < b; ++x) exp[x] |= vis[x];
                bits = count + from >= 64 ? 0 : bits & ~(((std::uint64_t{1} << count) - 1) << from);
            }
        }
    }

private:
    // Tiles a .. b - 1 of rows y0 .. y1 - 1.
    void mark_rows(std::size_t y0, std::size_t y1, std::size_t a, std::size_t b) {
        if (a >= b) return;
        const std::size_t p0 = a / PIECE, p1 = (b - 1) / PIECE;
        if (p1 >> 6 == p0 >> 6) {  // one word a row: maps up to 1,024 tiles wide always
            const std::uint64_t bits = ((std::uint64_t{2} << (p1 & 63)) - 1) & ~((std::uint64_t{1} << (p0 & 63)) - 1);
            for (std::size_t y = y0; y < y1; ++y) bits_[y * words_ + (p0 >> 6)] |= bits;
            return;
        }
        for (std::size_t y = y0; y < y1; ++y)
            for (std::size_t p = p0; p <= p1; ++p) bits_[y * words_ + (p >> 6)] |= std::uint64_t{1} << (p & 63);
    }

    std::size_t width_, height_, words_;
    std::vector<std::uint64_t> bits_;
};

// The plain reveal of one viewer, its reach marked.
void reveal_one(Vision& v, Touched& touched, std::uint32_t players, std::int32_t x, std::int32_t y,
                std::uint32_t range, bool flyer, const map::Terrain& terrain) {
    const std::int64_t rad = detail::compiled_mask(static_cast<std::uint8_t>(std::min<std::uint32_t>(range, SIGHT_MASK_COUNT - 1))).radius;
    touched.mark_disc(x / 32, y / 32, rad);
    v.reveal_visible(players, x, y, range, flyer, terrain);
}

// Sets a disc that opens whole, as far as it lies on the grid.
void reveal_whole(Vision& v, Touched& touched, const WholeDisc& d) {
    const detail::CompiledMask& m = detail::compiled_mask(d.mask);
    const std::int64_t w = static_cast<std::int64_t>(v.width), h = static_cast<std::int64_t>(v.height);
    const std::int64_t rad = m.radius;
    touched.mark_disc(d.tx, d.ty, rad);
    for (std::int64_t dy = -rad; dy <= rad; ++dy) {
        const std::int64_t row = d.ty + dy;
        if (row < 0 || row >= h) continue;
        const std::int64_t hw = m.row_half_width[static_cast<std::size_t>(dy + rad)];
        detail::or_span(v.visible.data() + row * w, std::max<std::int64_t>(d.tx - hw, 0), std::min(d.tx + hw, w - 1) + 1, d.players);
    }
}

// Sets the union of a group's discs (sorted by row) on the grid.
void reveal_union(Vision& v, Touched& touched, const WholeDisc* first, const WholeDisc* last) {
    const detail::CompiledMask& m = detail::compiled_mask(first->mask);
    const std::int64_t rad = m.radius;
    const std::int64_t w = static_cast<std::int64_t>(v.width), h = static_cast<std::int64_t>(v.height);
    std::int64_t min_tx = first->tx, max_tx = first->tx;
    for (const WholeDisc* d = first; d != last; ++d) {
        min_tx = std::min(min_tx, d->tx);
        max_tx = std::max(max_tx, d->tx);
    }
    const std::int64_t base = std::max<std::int64_t>(min_tx - rad, 0);
    const std::int64_t end_col = std::min(max_tx + rad, w - 1) + 1;
    const std::size_t words = static_cast<std::size_t>((end_col - base + 63) / 64);
    const std::int64_t top_centre = first->ty, bottom_centre = (last - 1)->ty;
    std::size_t centre_rows = 0;
    for (const WholeDisc* d = first; d != last; ++d) centre_rows += d == first || d->ty != (d - 1)->ty;
    // Bit rows pay once per centre row what a disc costs: they win where discs share rows.
    const std::size_t discs = static_cast<std::size_t>(last - first);
    if (discs < UNION_MIN_DISCS || discs < 2 * centre_rows || words > UNION_WORDS ||
        bottom_centre - top_centre >= static_cast<std::int64_t>(BAND_ROWS)) {
        for (const WholeDisc* d = first; d != last; ++d) reveal_whole(v, touched, *d);
        return;
    }
    const std::int64_t top = std::max<std::int64_t>(top_centre - rad, 0);
    const std::int64_t bottom = std::min(bottom_centre + rad, h - 1);
    constexpr std::size_t MAX_ROWS = BAND_ROWS + 2 * 13;
    if (bottom - top >= static_cast<std::int64_t>(MAX_ROWS)) {
        for (const WholeDisc* d = first; d != last; ++d) reveal_whole(v, touched, *d);
        return;
    }
    std::array<std::array<std::uint64_t, UNION_WORDS>, MAX_ROWS> rows;
    for (std::int64_t ry = top; ry <= bottom; ++ry) rows[static_cast<std::size_t>(ry - top)].fill(0);
    std::array<std::uint64_t, UNION_WORDS> centres{}, widened{};
    for (const WholeDisc* d = first; d != last;) {
        const std::int64_t cy = d->ty;
        centres.fill(0);
        for (; d != last && d->ty == cy; ++d) {
            const std::size_t col = static_cast<std::size_t>(d->tx - base);
            centres[col >> 6] |= std::uint64_t{1} << (col & 63);
        }
        // Rows farther from the centre are never wider: walk them outside in, widening once
        // per step of half-width.
        widened = centres;
        std::int32_t width_now = 0;
        for (std::int64_t j = rad; j >= 0; --j) {
            for (const std::int64_t dy : {-j, j}) {
                const std::int64_t ry = cy + dy;
                const std::int32_t hw = m.row_half_width[static_cast<std::size_t>(dy + rad)];
                if (hw < 0 || ry < top || ry > bottom) continue;
                if (hw < width_now) {
                    widened = centres;
                    width_now = 0;
                }
                for (; width_now < hw; ++width_now) widen_by_one(widened.data(), words);
                auto& row = rows[static_cast<std::size_t>(ry - top)];
                for (std::size_t i = 0; i < words; ++i) row[i] |= widened[i];
                if (j == 0) break;
            }
        }
    }
    const std::uint32_t players = first->players;
    for (std::int64_t ry = top; ry <= bottom; ++ry) {
        std::uint32_t* grid_row = v.visible.data() + ry * w;
        const auto& row = rows[static_cast<std::size_t>(ry - top)];
        for (std::size_t i = 0; i < words; ++i) {
            std::uint64_t bits = row[i];
            while (bits != 0) {
                const int from = std::countr_zero(bits);
                const int count = std::countr_one(bits >> from);
                const std::int64_t a = base + static_cast<std::int64_t>(i) * 64 + from;
                const std::int64_t b = std::min<std::int64_t>(a + count, end_col);
                detail::or_span(grid_row, a, b, players);
                touched.mark(static_cast<std::size_t>(ry), static_cast<std::size_t>(a), static_cast<std::size_t>(b));
                bits = count + from >= 64 ? 0 : bits & ~(((std::uint64_t{1} << count) - 1) << from);
            }
        }
    }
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
        std::uint8_t level;  // 0 to 2 on the ground, FLYING
    };
    constexpr std::uint8_t FLYING = 3;
    // What the loop asks of each unit type and each owner's sight, looked up once per update.
    const std::size_t types = game_data ? game_data->units.size() : 0;
    constexpr std::uint8_t RESOURCE = 1, FLYER = 2;
    std::vector<std::uint8_t> type_bits(types);
    for (std::size_t t = 0; t < types; ++t) {
        type_bits[t] = static_cast<std::uint8_t>((is_resource_type(static_cast<std::uint16_t>(t)) ? RESOURCE : 0) |
                                                 ((game_data->units[t].flags & unit_flags::FLYER) != 0 ? FLYER : 0));
    }
    // Owners without a player record share the last row: only a record's upgrades change sight.
    constexpr std::uint16_t NOT_ASKED = 0xFFFF;
    std::vector<std::uint16_t> sights((players.size() + 1) * types, NOT_ASKED);
    std::vector<Viewer> viewers;
    viewers.reserve(units.size());
    const std::size_t rows = static_cast<std::size_t>(std::min<std::uint64_t>(v.height, 1u << 20)) + 1;
    std::vector<std::uint32_t> row_start(rows + 1, 0);
    const auto row_of = [&](const Viewer& s) {
        return std::min<std::size_t>(static_cast<std::size_t>(s.y / 32), rows - 1);
    };
    for (const SimUnit& u : units) {
        if (!u.alive || u.carried_by) continue;
        const std::uint16_t type = u.unit_type;
        // Resources give no sight, whoever owns them.
        const std::uint8_t bits = type < types ? type_bits[type] : (is_resource_type(type) ? RESOURCE : 0);
        if ((bits & RESOURCE) != 0) continue;
        std::uint32_t range = BLIND_SIGHT;
        if (u.status.blind_timer <= 0) {
            range = 0;  // no record, no sight
            if (type < types) {
                std::uint16_t& sight = sights[std::min<std::size_t>(u.owner, players.size()) * types + type];
                if (sight == NOT_ASKED) sight = sight_range(u.owner, type);
                range = sight;
            }
        }
        const std::int32_t x = fixed_to_px(u.x), y = fixed_to_px(u.y);
        if (range == 0 || x < 0 || y < 0 || u.owner >= VISION_PLAYERS) continue;
        // A ground viewer's level is read below, only where another viewer shares its tile.
        const std::uint8_t level = (bits & FLYER) != 0 ? FLYING : 0;
        viewers.push_back({x, y, range, (1u << u.owner) | receivers[u.owner], level});
        ++row_start[row_of(viewers.back()) + 1];
    }
    for (std::size_t r = 0; r < rows; ++r) row_start[r + 1] += row_start[r];
    std::vector<std::uint32_t> order(viewers.size());
    for (std::size_t i = 0; i < viewers.size(); ++i) order[row_start[row_of(viewers[i])]++] = static_cast<std::uint32_t>(i);
    // A disc depends on the viewer's tile, range and, on the ground, its height level: viewers
    // alike in those reveal once for all their players. Within a row, alike viewers sort next
    // to each other.
    const auto key = [&](const Viewer& s) {
        // Tiles are below 2^26 on each axis.
        return std::pair{(static_cast<std::uint64_t>(s.x / 32) << 26) | static_cast<std::uint64_t>(s.y / 32),
                         (std::uint64_t{s.range} << 2) | s.level};
    };
    std::vector<std::pair<std::uint64_t, std::uint64_t>> keys(viewers.size());
    for (std::size_t i = 0; i < viewers.size(); ++i) keys[i] = key(viewers[i]);
    // Rows are cleared just before the first viewer that may reach them and folded into explored
    // once no later viewer can, so both passes find the row still in cache.
    const std::size_t w = static_cast<std::size_t>(v.width), h = static_cast<std::size_t>(v.height);
    const std::size_t reach = static_cast<std::size_t>(detail::compiled_mask(SIGHT_MASK_COUNT - 1).radius);
    std::uint32_t* vis = v.visible.data();
    std::uint32_t* exp = v.explored.data();
    std::size_t cleared = 0, folded = 0;
    std::vector<WholeDisc> wholes, grouped;
    std::vector<std::pair<std::uint64_t, std::size_t>> group_order;
    const auto clear_to = [&](std::size_t end) {
        end = std::min(end, h);
        if (end > cleared) std::fill(vis + cleared * w, vis + end * w, 0u);
        cleared = std::max(cleared, end);
    };
    Touched touched(w, h);
    const auto fold_to = [&](std::size_t end) {
        end = std::min(end, cleared);
        for (std::size_t y = folded; y < end; ++y) touched.fold_row(y, vis + y * w, exp + y * w);
        folded = std::max(folded, end);
    };
    for (std::size_t r = 0, begin = 0; r < rows; begin = row_start[r], ++r) {
        clear_to(r + 1 == rows ? h : r + reach + 1);  // the last row holds every viewer below the grid
        const auto first = order.begin() + static_cast<std::ptrdiff_t>(begin);
        const auto last = order.begin() + static_cast<std::ptrdiff_t>(row_start[r]);
        const auto by_key = [&](std::uint32_t a, std::uint32_t b) { return keys[a] < keys[b]; };
        if (last - first > 1) std::sort(first, last, by_key);
        // Ground viewers alike in tile and range are told apart by their levels; a viewer alone
        // on its tile leaves its level to the reveal.
        for (auto it = first; it != last;) {
            auto end = it + 1;
            while (end != last && keys[*end] == keys[*it]) ++end;
            if (end - it > 1 && viewers[*it].level != FLYING) {
                for (auto k = it; k != end; ++k) {
                    Viewer& s = viewers[*k];
                    s.level = detail::viewer_level(terrain, s.x, s.y);
                    keys[*k].second |= s.level;
                }
                std::sort(it, end, by_key);
            }
            it = end;
        }
        for (auto it = first; it != last;) {
            const Viewer& s = viewers[*it];
            std::uint32_t players_of = 0;
            auto end = it;
            for (; end != last && keys[*end] == keys[*it]; ++end) players_of |= viewers[*end].players;
            const std::int64_t tx = s.x / 32, ty = s.y / 32;
            const auto mask = static_cast<std::uint8_t>(std::min<std::uint32_t>(s.range, SIGHT_MASK_COUNT - 1));
            const bool flyer = s.level == FLYING;
            if (r + 1 < rows && tx < static_cast<std::int64_t>(w) &&
                (flyer || v.opens_whole_disc(s.x, s.y, s.range, false, terrain))) {
                wholes.push_back({players_of, mask, tx, ty});
            } else {
                reveal_one(v, touched, players_of, s.x, s.y, s.range, flyer, terrain);
            }
            it = end;
        }
        if ((r + 1) % BAND_ROWS != 0 && r + 1 != rows) continue;
        // A band of viewer rows is done: its whole discs go on the grid by groups of players and
        // mask. They came row by row, so each group keeps its centres in row order.
        group_order.clear();
        for (std::size_t i = 0; i < wholes.size(); ++i)
            group_order.push_back({(std::uint64_t{wholes[i].players} << 8) | wholes[i].mask, i});
        std::sort(group_order.begin(), group_order.end());
        grouped.clear();
        for (const auto& [group, i] : group_order) grouped.push_back(wholes[i]);
        for (std::size_t g = 0; g < grouped.size();) {
            std::size_t g_end = g + 1;
            while (g_end < grouped.size() && grouped[g_end].players == grouped[g].players &&
                   grouped[g_end].mask == grouped[g].mask)
                ++g_end;
            reveal_union(v, touched, grouped.data() + g, grouped.data() + g_end);
            g = g_end;
        }
        wholes.clear();
        // Viewers of later rows reach no row above r - reach.
        if (r >= reach) fold_to(r - reach + 1);
    }
    clear_to(h);
    fold_to(h);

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
    // Player p may use owner k's detectors when k is p or p's mask names k % 16.
    std::array<std::uint32_t, 16> naming{};
    for (std::size_t p = 0; p < n; ++p)
        for (std::size_t b = 0; b < 16; ++b)
            if ((players[p].shared_vision >> b) & 1u) naming[b] |= 1u << p;
    std::array<std::uint32_t, 256> users_of{};
    for (std::size_t k = 0; k < users_of.size(); ++k) users_of[k] = naming[k % 16] | (k < n ? 1u << k : 0u);
    // One pass over the units lists the detectors and settles every unit that needs none; the
    // hidden units left wait for the whole list.
    struct Hidden {
        std::size_t index;
        Box box;
        std::uint32_t candidates, seen;
    };
    std::vector<Detector> detectors;
    std::vector<Hidden> hidden;
    const std::size_t types = game_data ? game_data->units.size() : 0;
    for (std::size_t i = 0; i < units.size(); ++i) {
        SimUnit& u = units[i];
        const UnitType* t = u.unit_type < types ? &game_data->units[u.unit_type] : nullptr;
        if (everyone != 0 && detector_ready(u, t) && users_of[u.owner] != 0)
            detectors.push_back({i, box_of(u, t), detection_range_px(i), users_of[u.owner]});
        if (!u.alive || everyone == 0) {
            u.seen_by = 0;
            continue;
        }
        std::uint32_t candidates = everyone;
        // Only a gatherer at work can be inside a gas building.
        if (u.gather_timer != 0 && inside_gas_building(i)) candidates &= u.owner < n ? 1u << u.owner : 0u;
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
        u.seen_by = seen;
        if (candidates != 0) hidden.push_back({i, box_of(u, t), candidates, seen});
    }

    for (Hidden& hu : hidden) {
        const Box& b = hu.box;
        for (const Detector& d : detectors) {
            if ((d.users & hu.candidates) == 0) continue;
            const std::int64_t gx = std::max<std::int64_t>({0, b.left - d.box.right, d.box.left - b.right});
            const std::int64_t gy = std::max<std::int64_t>({0, b.top - d.box.bottom, d.box.top - b.bottom});
            // The distance is at least the larger gap: most detectors are out at once.
            if (gx > d.range || gy > d.range) continue;
            if (units_distance_px(d.index, hu.index) > d.range) continue;
            hu.seen |= d.users & hu.candidates;
            hu.candidates &= ~d.users;
            if (hu.candidates == 0) break;
        }
        units[hu.index].seen_by = hu.seen;
    }
}

}  // namespace vornakel::sim

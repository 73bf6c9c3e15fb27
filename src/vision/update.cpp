// The World's per-tick fog of war and the seen-by questions: who sees a tile, who sees a unit.
#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cassert>
#include <utility>

#include "core/cpu_features.hpp"
#include "core/isqrt.hpp"
#include "sim/world.hpp"
#include "vision/masks.hpp"

#if defined(__x86_64__)
#include <immintrin.h>
#define VK_VISION_AVX2 1
#endif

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

using detail::Box;
using detail::Detector;
using detail::Hidden;

Box box_of(const SimUnit& u, const UnitType* t) {
    const std::int64_t px = fixed_to_px(u.x), py = fixed_to_px(u.y);
    if (!t) return {px, py, px, py};
    return {px - static_cast<std::int16_t>(t->extent_left), py - static_cast<std::int16_t>(t->extent_up),
            px + static_cast<std::int16_t>(t->extent_right), py + static_cast<std::int16_t>(t->extent_down)};
}

// A cloaked or burrowed unit: with a status effect that shows it, the candidates see it where its
// tile is visible to them; the others are left for the detectors.
void settle_hidden(SimUnit& u, std::size_t i, const UnitType* t, std::uint32_t candidates, std::uint32_t on_tile,
                   std::uint32_t everyone, bool fog_enabled, std::vector<Hidden>& hidden) {
    std::uint32_t seen = 0;
    if (shows_status_effect(u.status)) {
        seen = candidates & (fog_enabled ? on_tile : everyone);
        candidates &= ~seen;
    }
    if (fog_enabled) candidates &= on_tile;
    u.seen_by = seen;
    if (candidates != 0) hidden.push_back({i, box_of(u, t), candidates, seen});
}

// Player p may use owner k's detectors when k is p or p's mask names k % 16.
std::array<std::uint32_t, 256> detector_users(const std::vector<Player>& players, std::size_t n) {
    std::array<std::uint32_t, 16> naming{};
    for (std::size_t p = 0; p < n; ++p)
        for (std::size_t b = 0; b < 16; ++b)
            if ((players[p].shared_vision >> b) & 1u) naming[b] |= 1u << p;
    std::array<std::uint32_t, 256> users_of{};
    for (std::size_t k = 0; k < users_of.size(); ++k) users_of[k] = naming[k % 16] | (k < n ? 1u << k : 0u);
    return users_of;
}

// Finishes the hidden units against the detectors, in list order.
void finish_hidden(World& w, std::vector<Hidden>& hidden, const std::vector<Detector>& detectors) {
    for (Hidden& hu : hidden) {
        const Box& b = hu.box;
        for (const Detector& d : detectors) {
            if ((d.users & hu.candidates) == 0) continue;
            const std::int64_t gx = std::max<std::int64_t>({0, b.left - d.box.right, d.box.left - b.right});
            const std::int64_t gy = std::max<std::int64_t>({0, b.top - d.box.bottom, d.box.top - b.bottom});
            // The distance is at least the larger gap: most detectors are out at once.
            if (gx > d.range || gy > d.range) continue;
            if (w.units_distance_px(d.index, hu.index) > d.range) continue;
            hu.seen |= d.users & hu.candidates;
            hu.candidates &= ~d.users;
            if (hu.candidates == 0) break;
        }
        w.units[hu.index].seen_by = hu.seen;
    }
}

using detail::Coverage;

// A disc key: the viewer's tile (below 2^26 on each axis), mask, level and owner.
std::uint64_t disc_key(std::uint64_t tx, std::uint64_t ty, std::uint64_t mask, std::uint64_t level, std::uint64_t owner) {
    return tx | (ty << 26) | (mask << 52) | (level << 56) | (owner << 58);
}
// The key's mask, level and owner.
constexpr unsigned KEY_KIND_SHIFT = 52;

// Gains (`ADD`) or loses one cover of `owner` on the tiles `each_tile` hands to its argument,
// on the coverage and the grids; the lit blocks' counts follow unless `count_lit` is off (they
// are counted afresh afterwards). The owner's counts exist.
template <bool ADD, typename EachTile>
void apply_tiles(Coverage& c, Vision& v, std::size_t owner, bool count_lit, EachTile&& each_tile) {
    const std::uint32_t players = c.players_of[owner];
    std::uint16_t* cnt = c.counts[owner].data();
    std::uint32_t* vis = v.visible.data();
    std::uint32_t* exp = v.explored.data();
    std::uint32_t* kept = c.visible.data();
    std::uint32_t* owners_at = c.owners_at.data();
    std::uint8_t* lit = c.lit.data();
    const std::uint32_t owner_bit = 1u << owner;
    each_tile([&](std::size_t t) {
        if constexpr (ADD) {
            if (cnt[t]++ == 0) {
                owners_at[t] |= owner_bit;
                const std::uint32_t was = vis[t];
                vis[t] = was | players;
                exp[t] |= players;
                kept[t] = vis[t];
                if (count_lit) lit[t / Coverage::LIT_BLOCK] += static_cast<std::uint8_t>((vis[t] != 0) - (was != 0));
            }
        } else {
            if (--cnt[t] == 0) {
                const std::uint32_t left = owners_at[t] & ~owner_bit;
                owners_at[t] = left;
                std::uint32_t bits = 0;
                for (std::uint32_t m = left; m != 0; m &= m - 1) bits |= c.players_of[static_cast<std::size_t>(std::countr_zero(m))];
                if (count_lit) lit[t / Coverage::LIT_BLOCK] += static_cast<std::uint8_t>((bits != 0) - (vis[t] != 0));
                vis[t] = bits;
                kept[t] = bits;
            }
        }
    });
}

struct KeyParts {
    std::int64_t tx, ty;
    std::uint8_t mask, level;
    std::size_t owner;
};
KeyParts parts_of(std::uint64_t key) {
    constexpr std::uint64_t AXIS = (std::uint64_t{1} << 26) - 1;
    return {static_cast<std::int64_t>(key & AXIS), static_cast<std::int64_t>((key >> 26) & AXIS),
            static_cast<std::uint8_t>((key >> 52) & 0xF), static_cast<std::uint8_t>((key >> 56) & 0x3),
            static_cast<std::size_t>(key >> 58)};
}

// Adds (`ADD`) or takes away a disc on its owner's coverage and the grids.
template <bool ADD>
void apply_disc(Coverage& c, Vision& v, std::uint64_t key, bool count_lit = true) {
    const KeyParts k = parts_of(key);
    std::vector<std::uint16_t>& count = c.counts[k.owner];
    if (count.empty()) {
        count.assign(static_cast<std::size_t>(v.width * v.height), 0);
        c.owners.push_back(static_cast<std::uint8_t>(k.owner));
    }
    std::array<detail::DiscRow, detail::MAX_DISC_ROWS> rows;
    const std::size_t n = detail::disc_rows(*c.cache, k.mask, k.level, k.tx, k.ty, rows.data());
    apply_tiles<ADD>(c, v, k.owner, count_lit, [&](const auto& tile) {
        for (std::size_t r = 0; r < n; ++r) {
            const std::size_t at = static_cast<std::size_t>(rows[r].y) * static_cast<std::size_t>(v.width) + static_cast<std::size_t>(k.tx);
            for (std::uint64_t bits = rows[r].right; bits != 0; bits &= bits - 1) tile(at + static_cast<std::size_t>(std::countr_zero(bits)));
            for (std::uint64_t bits = rows[r].left; bits != 0; bits &= bits - 1) tile(at - static_cast<std::size_t>(std::countr_zero(bits)));
        }
    });
}

// Whether a disc of the same owner replacing the one of `from` may be worked as a difference.
bool replaceable(std::uint64_t from, std::uint64_t to) {
    const KeyParts a = parts_of(from), b = parts_of(to);
    const auto near = [](std::int64_t p, std::int64_t q) { return p - q <= Coverage::MOVE_REACH && q - p <= Coverage::MOVE_REACH; };
    return a.owner == b.owner && near(a.tx, b.tx) && near(a.ty, b.ty);
}

std::uint64_t reversed(std::uint64_t x) {
    x = ((x >> 1) & 0x5555555555555555ull) | ((x & 0x5555555555555555ull) << 1);
    x = ((x >> 2) & 0x3333333333333333ull) | ((x & 0x3333333333333333ull) << 2);
    x = ((x >> 4) & 0x0F0F0F0F0F0F0F0Full) | ((x & 0x0F0F0F0F0F0F0F0Full) << 4);
    return __builtin_bswap64(x);
}

// Gains (`ADD`) or loses one cover of the frame's owner on the tiles its bits hold.
template <bool ADD>
void apply_frame(Coverage& c, Vision& v, const Coverage::TileFrame& f) {
    const std::int64_t w = static_cast<std::int64_t>(v.width);
    apply_tiles<ADD>(c, v, f.owner, true, [&](const auto& tile) {
        for (std::size_t r = 0; r < Coverage::MOVE_ROWS; ++r) {
            const std::int64_t at = (f.y0 + static_cast<std::int64_t>(r)) * w + f.x0;
            for (std::uint64_t bits = f.bits[r]; bits != 0; bits &= bits - 1)
                tile(static_cast<std::size_t>(at + std::countr_zero(bits)));
        }
    });
}

// Replaces the drawn disc of `from` by the one of `to` (replaceable): adds the tiles only the
// new one covers and leaves in `leaving` the tiles only the old one covers, to be taken away
// with the other discs that go. The tiles both cover keep their counts, as adding all of one
// and then taking away all of the other would leave them.
void replace_disc(Coverage& c, Vision& v, std::uint64_t from, std::uint64_t to, Coverage::TileFrame& leaving) {
    const KeyParts a = parts_of(from), b = parts_of(to);
    constexpr std::int64_t R = Coverage::MAX_RADIUS;
    leaving.owner = static_cast<std::uint8_t>(b.owner);
    leaving.x0 = std::min(a.tx, b.tx) - R;
    leaving.y0 = std::min(a.ty, b.ty) - R;
    // Each disc's rows in one frame: bit k of word y - y0 is column x0 + k of row y.
    const auto frame = [&](const KeyParts& k, std::array<std::uint64_t, Coverage::MOVE_ROWS>& out) {
        assert(detail::compiled_mask(k.mask).radius <= R);
        std::array<detail::DiscRow, detail::MAX_DISC_ROWS> rows;
        const std::size_t n = detail::disc_rows(*c.cache, k.mask, k.level, k.tx, k.ty, rows.data());
        const auto at = static_cast<unsigned>(k.tx - leaving.x0);
        for (std::size_t r = 0; r < n; ++r)
            out[static_cast<std::size_t>(rows[r].y - leaving.y0)] = (rows[r].right << at) | (reversed(rows[r].left) >> (63 - at));
    };
    std::array<std::uint64_t, Coverage::MOVE_ROWS> old_bits{}, new_bits{};
    frame(a, old_bits);
    frame(b, new_bits);
    Coverage::TileFrame gained{leaving.owner, leaving.x0, leaving.y0, {}};
    for (std::size_t r = 0; r < Coverage::MOVE_ROWS; ++r) {
        gained.bits[r] = new_bits[r] & ~old_bits[r];
        leaving.bits[r] = old_bits[r] & ~new_bits[r];
    }
    apply_frame<true>(c, v, gained);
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
    std::array<std::uint32_t, VISION_PLAYERS> players_of{};
    for (std::size_t k = 0; k < VISION_PLAYERS; ++k) players_of[k] = (1u << k) | receivers[k];

    v.cache_for(terrain);
    Coverage& c = v.coverage_.make();
    const std::size_t lit_blocks = (tiles + Coverage::LIT_BLOCK - 1) / Coverage::LIT_BLOCK;
    // The kept coverage holds only while nothing but this update wrote the grids; anything else
    // (a reveal, a load, a test) starts it afresh.
    bool afresh = false;
    if (c.width != v.width || c.height != v.height || c.cache != v.cache_ || c.players_of != players_of ||
        c.visible.size() != tiles || c.lit.size() != lit_blocks ||
        !detail::grids_as_left(v.visible, c.visible, v.explored, c.lit)) {
        c.width = v.width;
        c.height = v.height;
        c.cache = v.cache_;
        c.players_of = players_of;
        c.visible.assign(tiles, 0);
        c.owners_at.assign(tiles, 0);
        c.lit.assign(lit_blocks, 0);
        for (const std::uint8_t o : c.owners) c.counts[o].assign(tiles, 0);
        c.units.assign(units.size(), {});
        c.discs.clear();
        std::fill(v.visible.begin(), v.visible.end(), 0u);
        ++c.rebuilds;
        afresh = true;
    }

    // What the loop asks of each unit type and each owner's sight, looked up once per update.
    const std::size_t types = game_data ? game_data->units.size() : 0;
    constexpr std::uint8_t RESOURCE = 1, FLYER = 2;
    std::vector<std::uint8_t>& type_bits = c.type_bits;
    type_bits.resize(types);
    for (std::size_t t = 0; t < types; ++t) {
        type_bits[t] = static_cast<std::uint8_t>((is_resource_type(static_cast<std::uint16_t>(t)) ? RESOURCE : 0) |
                                                 ((game_data->units[t].flags & unit_flags::FLYER) != 0 ? FLYER : 0));
    }
    // Owners without a player record share the last row: only a record's upgrades change sight.
    constexpr std::uint16_t NOT_ASKED = 0xFFFF;
    std::vector<std::uint16_t>& sights = c.sights;
    sights.assign((players.size() + 1) * types, NOT_ASKED);

    // Each unit's disc against the one it gave last time; the discs whose number of units
    // changed are looked at afterwards.
    // The table's entries stay where they are while its reserved room lasts: each changed
    // disc is looked up once.
    // Each disc is listed once, the first time its count moves.
    std::vector<std::pair<std::uint64_t, Coverage::Disc*>>& changed = c.changed;
    changed.clear();
    const auto note = [&](std::uint64_t key, Coverage::Disc& d) {
        if (d.listed) return;
        d.listed = true;
        changed.push_back({key, &d});
    };
    // A viewer that steps to a tile nearby replaces its disc by one that mostly overlaps it.
    c.moves.clear();
    const auto move_disc = [&](Coverage::UnitDisc& ud, std::uint64_t key) {
        Coverage::Disc* gone = nullptr;
        if (ud.key != Coverage::NO_DISC) {
            Coverage::Disc& d = c.discs[ud.key];
            --d.units;
            note(ud.key, d);
            gone = &d;
        }
        if (key != Coverage::NO_DISC) {
            Coverage::Disc& d = c.discs[key];
            ++d.units;
            note(key, d);
            if (gone && replaceable(ud.key, key)) c.moves.push_back({ud.key, key, gone, &d});
        }
        ud.key = key;
    };
    // Each unit brings at most one new disc.
    c.discs.reserve_for(units.size());
    for (std::size_t i = units.size(); i < c.units.size(); ++i) move_disc(c.units[i], Coverage::NO_DISC);
    c.units.resize(units.size());
    const auto& sight_cache = *v.cache_;
    // The seen-by masks are read off the same pass over the units: each unit's answer is a mask
    // of players, or that mask as far as its tile is visible once the discs are in place.
    const std::size_t np = std::min<std::size_t>(players.size(), VISION_PLAYERS);
    const std::uint32_t everyone = np == VISION_PLAYERS ? 0xFFFFFFFFu : (1u << np) - 1;
    const std::array<std::uint32_t, 256> users_of = detector_users(players, np);
    std::vector<Detector>& detectors = c.detectors;
    detectors.clear();
    constexpr std::uint32_t NO_TILE = 0xFFFFFFFF, HIDDEN = 0xFFFFFFFE;
    const bool looks_fit = tiles < HIDDEN;
    c.looks.resize(units.size());
    // Held apart from the members: the stores below could otherwise be taken to move the lists.
    const std::size_t count = units.size();
    SimUnit* const unit_list = units.data();
    const UnitType* const type_list = types != 0 ? game_data->units.data() : nullptr;
    Coverage::Look* const looks = c.looks.data();
    Coverage::UnitDisc* const unit_discs = c.units.data();
    // The fields read below lie on several cache lines of a unit's record: ask for the next
    // units' while this one is worked on.
    constexpr std::size_t AHEAD = 6;
    for (std::size_t i = 0; i < count; ++i) {
        if (i + AHEAD < count) {
            const SimUnit& n = unit_list[i + AHEAD];
            __builtin_prefetch(&n.alive);
            __builtin_prefetch(&n.carried_by);
            __builtin_prefetch(&n.x);
            __builtin_prefetch(&n.status.blind_timer);
        }
        const SimUnit& u = unit_list[i];
        if (looks_fit) {
            const UnitType* t = u.unit_type < types ? &type_list[u.unit_type] : nullptr;
            if (everyone != 0 && detector_ready(u, t) && users_of[u.owner] != 0)
                detectors.push_back({i, box_of(u, t), detection_range_px(i), users_of[u.owner]});
            std::uint32_t value = 0, tile = NO_TILE;
            if (u.alive && everyone != 0) {
                value = everyone;
                // Only a gatherer at work can be inside a gas building.
                if (u.gather_timer != 0 && inside_gas_building(i)) value &= u.owner < np ? 1u << u.owner : 0u;
                if (value != 0 && u.status.revealed_timer <= 0) {
                    if (u.status.cloaked || u.status.burrowed) {
                        tile = HIDDEN;
                    } else if (fog_enabled) {
                        const auto at = tile_of(v, fixed_to_px(u.x), fixed_to_px(u.y));
                        if (at) tile = static_cast<std::uint32_t>(*at);
                        else value = 0;
                    }
                }
            }
            looks[i] = {value, tile};
        }
        Coverage::UnitDisc& ud = unit_discs[i];
        std::uint32_t range = 0;
        std::uint8_t bits = 0;
        if (u.alive && !u.carried_by) {
            const std::uint16_t type = u.unit_type;
            // Resources give no sight, whoever owns them.
            bits = type < types ? type_bits[type] : (is_resource_type(type) ? RESOURCE : 0);
            if ((bits & RESOURCE) == 0) {
                range = BLIND_SIGHT;
                if (u.status.blind_timer <= 0) {
                    range = 0;  // no record, no sight
                    if (type < types) {
                        std::uint16_t& sight = sights[std::min<std::size_t>(u.owner, players.size()) * types + type];
                        if (sight == NOT_ASKED) sight = sight_range(u.owner, type);
                        range = sight;
                    }
                }
            }
        }
        const std::int32_t x = fixed_to_px(u.x), y = fixed_to_px(u.y);
        if (range == 0 || x < 0 || y < 0 || u.owner >= VISION_PLAYERS) {
            if (ud.key != Coverage::NO_DISC) move_disc(ud, Coverage::NO_DISC);
            continue;
        }
        const std::uint64_t mask = std::min<std::uint32_t>(range, SIGHT_MASK_COUNT - 1);
        const bool flyer = (bits & FLYER) != 0;
        const auto cell_x = static_cast<std::uint32_t>(x / 8), cell_y = static_cast<std::uint32_t>(y / 8);
        // A ground viewer's level follows from its cell: the same cell, mask, owner and kind
        // give the same disc.
        const std::uint64_t kind = mask | (std::uint64_t{u.owner} << 6);
        if (ud.key != Coverage::NO_DISC && ud.cell_x == cell_x && ud.cell_y == cell_y &&
            ((ud.key >> KEY_KIND_SHIFT) & ~std::uint64_t{0x30}) == kind &&
            (((ud.key >> 56) & 3) == detail::FLYING_LEVEL) == flyer)
            continue;
        const std::uint8_t level = flyer ? detail::FLYING_LEVEL : detail::viewer_level(sight_cache, terrain, x, y);
        const std::uint64_t key = disc_key(static_cast<std::uint64_t>(x / 32), static_cast<std::uint64_t>(y / 32), mask, level, u.owner);
        ud.cell_x = cell_x;
        ud.cell_y = cell_y;
        if (key != ud.key) move_disc(ud, key);
    }

    // New discs first: a tile that a moved viewer covers both before and after never leaves
    // the grid, and a tile that leaves it is worked out once the counts are final. Within each
    // pass the order is free: a tile's count, owners and bits come out the same in any order.
    // A disc that goes is replaced by one that comes (each once) where a viewer stepped from
    // one to the other: the pair is drawn, the old one no longer.
    c.leaving.clear();
    for (const Coverage::DiscMove& m : c.moves) {
        if (m.gone->units != 0 || !m.gone->drawn || m.comes->units == 0 || m.comes->drawn) continue;
        replace_disc(c, v, m.from, m.to, c.leaving.emplace_back());
        m.gone->drawn = false;
        m.comes->drawn = true;
    }
    for (const auto& [key, d] : changed) {
        if (d->units != 0 && !d->drawn) {
            // Starting afresh draws every disc: the lit blocks are counted once at the end.
            apply_disc<true>(c, v, key, !afresh);
            d->drawn = true;
        }
    }
    // The emptied discs go from the table once none of the pointers into it is read again.
    for (const Coverage::TileFrame& leaving : c.leaving) apply_frame<false>(c, v, leaving);
    std::size_t gone = 0;
    for (std::size_t k = 0; k < changed.size(); ++k) {
        const auto [key, d] = changed[k];
        d->listed = false;
        if (d->units != 0) continue;
        if (d->drawn) apply_disc<false>(c, v, key);
        changed[gone++].first = key;
    }
    for (std::size_t k = 0; k < gone; ++k) c.discs.erase(changed[k].first);
    if (afresh) {
        std::fill(c.lit.begin(), c.lit.end(), std::uint8_t{0});
        for (std::size_t t = 0; t < tiles; ++t) c.lit[t / Coverage::LIT_BLOCK] += c.visible[t] != 0;
    }

    if (!looks_fit) {
        update_seen_by();
        return;
    }
    std::vector<Hidden>& hidden = c.hidden;
    hidden.clear();
    const std::uint32_t* const visible = v.visible.data();
    for (std::size_t i = 0; i < count; ++i) {
        const auto [value, tile] = looks[i];
        SimUnit& u = unit_list[i];
        if (tile != HIDDEN) {
            u.seen_by = tile == NO_TILE ? value : value & visible[tile];
            continue;
        }
        const auto at = tile_of(v, fixed_to_px(u.x), fixed_to_px(u.y));
        const UnitType* t = u.unit_type < types ? &type_list[u.unit_type] : nullptr;
        settle_hidden(u, i, t, value, at ? v.visible[*at] : 0u, everyone, fog_enabled, hidden);
    }
    finish_hidden(*this, hidden, detectors);
}

void World::update_seen_by() {
    const std::size_t n = std::min<std::size_t>(players.size(), VISION_PLAYERS);
    const std::uint32_t everyone = n == VISION_PLAYERS ? 0xFFFFFFFFu : (1u << n) - 1;

    const std::array<std::uint32_t, 256> users_of = detector_users(players, n);
    // One pass over the units lists the detectors and settles every unit that needs none; the
    // hidden units left wait for the whole list.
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
        settle_hidden(u, i, t, candidates, on_tile, everyone, fog_enabled, hidden);
    }

    finish_hidden(*this, hidden, detectors);
}

std::uint64_t Vision::fresh_updates() const { return coverage_.get() ? coverage_.get()->rebuilds : 0; }

namespace detail {

namespace {

// Bits by which a tile is not as the update left it: visible changed, or shown but not explored.
std::uint32_t tile_off(std::uint32_t vis, std::uint32_t kept, std::uint32_t exp) { return (vis ^ kept) | (vis & ~exp); }

constexpr std::size_t B = Coverage::LIT_BLOCK, GROUP = 64;

// The whole blocks, a group of them between two looks at the bits found. A block the update
// left dark must still be dark, which its visible tiles alone tell.
bool blocks_as_left(const std::uint32_t* vis, const std::uint32_t* kept, const std::uint32_t* exp, const std::uint8_t* lit,
                    std::size_t whole) {
    for (std::size_t g = 0; g < whole; g += GROUP) {
        const std::size_t end = std::min(whole, g + GROUP);
#if defined(__SSE2__)
        // Left to itself the compiler keeps the blocks' loops one tile at a time.
        static_assert(B == 16);
        __m128i differ = _mm_setzero_si128();
        for (std::size_t b = g; b < end; ++b) {
            const auto* v = reinterpret_cast<const __m128i*>(vis + b * B);
            const __m128i v0 = _mm_loadu_si128(v), v1 = _mm_loadu_si128(v + 1);
            const __m128i v2 = _mm_loadu_si128(v + 2), v3 = _mm_loadu_si128(v + 3);
            if (lit[b] == 0) {
                differ = _mm_or_si128(differ, _mm_or_si128(_mm_or_si128(v0, v1), _mm_or_si128(v2, v3)));
                continue;
            }
            const auto* c = reinterpret_cast<const __m128i*>(kept + b * B);
            const auto* e = reinterpret_cast<const __m128i*>(exp + b * B);
            const auto off = [](__m128i vk, __m128i ck, __m128i ek) { return _mm_or_si128(_mm_xor_si128(vk, ck), _mm_andnot_si128(ek, vk)); };
            differ = _mm_or_si128(differ, _mm_or_si128(_mm_or_si128(off(v0, _mm_loadu_si128(c), _mm_loadu_si128(e)),
                                                                      off(v1, _mm_loadu_si128(c + 1), _mm_loadu_si128(e + 1))),
                                                         _mm_or_si128(off(v2, _mm_loadu_si128(c + 2), _mm_loadu_si128(e + 2)),
                                                                      off(v3, _mm_loadu_si128(c + 3), _mm_loadu_si128(e + 3)))));
        }
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(differ, _mm_setzero_si128())) != 0xFFFF) return false;
#else
        std::uint32_t differ = 0;
        for (std::size_t b = g; b < end; ++b) {
            const std::uint32_t* v = vis + b * B;
            if (lit[b] == 0) {
                for (std::size_t k = 0; k < B; ++k) differ |= v[k];
            } else {
                const std::uint32_t* c = kept + b * B;
                const std::uint32_t* e = exp + b * B;
                for (std::size_t k = 0; k < B; ++k) differ |= tile_off(v[k], c[k], e[k]);
            }
        }
        if (differ != 0) return false;
#endif
    }
    return true;
}

#if defined(VK_VISION_AVX2)
#define VK_AVX2 __attribute__((target("avx2")))

// The same eight tiles a load: half the loads and the operations of the four-tile form.
VK_AVX2 __m256i tiles_off_avx2(const std::uint32_t* vis, const std::uint32_t* kept, const std::uint32_t* exp) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(vis));
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kept));
    const __m256i e = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(exp));
    return _mm256_or_si256(_mm256_xor_si256(v, c), _mm256_andnot_si256(e, v));
}

VK_AVX2 bool blocks_as_left_avx2(const std::uint32_t* vis, const std::uint32_t* kept, const std::uint32_t* exp,
                                 const std::uint8_t* lit, std::size_t whole) {
    static_assert(B == 16);
    for (std::size_t g = 0; g < whole; g += GROUP) {
        const std::size_t end = std::min(whole, g + GROUP);
        __m256i differ = _mm256_setzero_si256();
        for (std::size_t b = g; b < end; ++b) {
            const std::size_t at = b * B;
            if (lit[b] == 0) {
                const auto* v = reinterpret_cast<const __m256i*>(vis + at);
                differ = _mm256_or_si256(differ, _mm256_or_si256(_mm256_loadu_si256(v), _mm256_loadu_si256(v + 1)));
                continue;
            }
            differ = _mm256_or_si256(differ, _mm256_or_si256(tiles_off_avx2(vis + at, kept + at, exp + at),
                                                             tiles_off_avx2(vis + at + 8, kept + at + 8, exp + at + 8)));
        }
        if (!_mm256_testz_si256(differ, differ)) return false;
    }
    return true;
}

const bool CPU_AVX2 = cpu_has_avx2();
// Follows the CPU; tests turn it off to run the four-tile form on a machine that has AVX2.
std::atomic<bool> wide_check{CPU_AVX2};
#endif

}  // namespace

void use_wide_grids_check(bool on) {
#if defined(VK_VISION_AVX2)
    wide_check.store(on && CPU_AVX2, std::memory_order_relaxed);
#else
    (void)on;
#endif
}

bool grids_as_left(std::span<const std::uint32_t> visible, std::span<const std::uint32_t> kept_grid,
                   std::span<const std::uint32_t> explored, std::span<const std::uint8_t> lit_blocks) {
    const std::size_t n = visible.size();
    assert(kept_grid.size() == n && explored.size() == n && lit_blocks.size() == (n + Coverage::LIT_BLOCK - 1) / Coverage::LIT_BLOCK);
    const std::uint32_t *vis = visible.data(), *kept = kept_grid.data(), *exp = explored.data();
    const std::uint8_t* lit = lit_blocks.data();
    const std::size_t whole = n / B;
#if defined(VK_VISION_AVX2)
    if (wide_check.load(std::memory_order_relaxed)) {
        if (!blocks_as_left_avx2(vis, kept, exp, lit, whole)) return false;
    } else
#endif
    if (!blocks_as_left(vis, kept, exp, lit, whole)) return false;
    std::uint32_t differ = 0;
    for (std::size_t k = whole * B; k < n; ++k) differ |= tile_off(vis[k], kept[k], exp[k]);
    return differ == 0;
}

CoverageSlot::CoverageSlot() = default;
CoverageSlot::~CoverageSlot() = default;
CoverageSlot::CoverageSlot(const CoverageSlot&) {}
CoverageSlot& CoverageSlot::operator=(const CoverageSlot& o) {
    if (this != &o) kept_.reset();
    return *this;
}
CoverageSlot::CoverageSlot(CoverageSlot&& o) noexcept = default;
CoverageSlot& CoverageSlot::operator=(CoverageSlot&& o) noexcept = default;

void Coverage::DiscTable::reserve_for(std::size_t more) {
    room_ = more;
    if (!slots_.empty() && 2 * (size_ + more) <= slots_.size()) return;
    std::size_t n = 16;
    while (n < 2 * (size_ + more)) n *= 2;
    std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(n));
    shift_ = 64 - static_cast<unsigned>(std::countr_zero(n));
    const std::size_t mask = n - 1;
    for (const Slot& s : old) {
        if (s.key == NO_DISC) continue;
        std::size_t i = home(s.key);
        while (slots_[i].key != NO_DISC) i = (i + 1) & mask;
        slots_[i] = s;
    }
}

Coverage::Disc& Coverage::DiscTable::operator[](std::uint64_t key) {
    assert(!slots_.empty() && key != NO_DISC);
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = home(key);
    while (slots_[i].key != key) {
        if (slots_[i].key == NO_DISC) {
            assert(room_ != 0);
            --room_;
            ++size_;
            slots_[i].key = key;
            slots_[i].disc = {};
            break;
        }
        i = (i + 1) & mask;
    }
    return slots_[i].disc;
}

void Coverage::DiscTable::erase(std::uint64_t key) {
    if (slots_.empty()) return;
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = home(key);
    while (slots_[i].key != key) {
        if (slots_[i].key == NO_DISC) return;
        i = (i + 1) & mask;
    }
    // Later entries of the run move back into the hole unless that takes them before their home.
    for (std::size_t j = (i + 1) & mask; slots_[j].key != NO_DISC; j = (j + 1) & mask) {
        if (((j - home(slots_[j].key)) & mask) >= ((j - i) & mask)) {
            slots_[i] = slots_[j];
            i = j;
        }
    }
    slots_[i].key = NO_DISC;
    --size_;
}

void Coverage::DiscTable::clear() {
    std::fill(slots_.begin(), slots_.end(), Slot{});
    size_ = 0;
}

Coverage& CoverageSlot::make() {
    if (!kept_) kept_ = std::make_unique<Coverage>();
    return *kept_;
}

void CoverageSlot::reset() { kept_.reset(); }

}  // namespace detail

}  // namespace vornakel::sim

// Revealing the disc of one viewer.
#include <algorithm>
#include <array>
#include <bit>
#include <optional>

#include "vision/masks.hpp"

namespace vornakel::sim {

using detail::or_span;

namespace {

// Flag bits that block sight from each viewer level: from low ground, middle and high tiles and
// sight blockers; from middle ground, high tiles and blockers; from high ground, blockers only.
constexpr std::array<std::uint8_t, 3> BLOCKING = {0x7, 0x6, 0x4};

// One row of a ground viewer's disc as one word of two halves: bit k is the entry k columns
// right of the viewer's column, bit 32 + k the entry k columns left of it (both halves hold the
// viewer's column); j is the row's distance from the viewer's row. Marks say where sight stops,
// as the entry walk keeps them. Entries up to the diagonal link to the row one step closer
// (`prev`); entries past it link to the row closer and to the entry one column closer in their
// own row, a carry chain that one addition runs through. Nothing carries from one half into the
// other: bits 13 to 31 stay clear.
constexpr std::uint64_t both(std::uint64_t half) { return half | (half << 32); }
constexpr std::uint64_t HALF = 0xFFFFFFFFu;

struct RowBits {
    std::uint64_t mark, seen;
};

inline RowBits disc_row(std::uint32_t j, std::uint64_t prev, std::uint64_t forced, std::uint64_t on,
                        std::uint64_t disc) {
    const std::uint64_t closer = (prev << 1) & ~both(1);  // bit k: the entry one column closer, one row closer
    std::uint32_t last_fixed = 1;                          // entries 0 .. last_fixed do not chain
    std::uint64_t hidden = 0;                              // the 3 x 3 square is always seen
    const std::uint64_t chain_link = j == 0 ? ~std::uint64_t{0} : closer;
    if (j >= 2) {
        last_fixed = j;
        // The viewer's column links straight in, steep entries to both entries closer, the
        // diagonal to the one diagonal step closer.
        hidden = ((closer & (prev | both(std::uint64_t{1} << j))) | (prev & both(1))) &
                 both((std::uint64_t{2} << j) - 1);
    }
    const std::uint64_t fixed = both((std::uint64_t{2} << last_fixed) - 1);
    const std::uint64_t fixed_mark = (hidden | forced) & fixed;
    const std::uint64_t chain = disc & ~fixed;
    // mark[k] = forced[k] | (chain_link[k] & mark[k - 1]): carries that start at the last fixed
    // entry or at a forced mark and run on while the link is set.
    const std::uint64_t start = (forced & chain) | (fixed_mark & both(std::uint64_t{1} << last_fixed));
    const std::uint64_t run = chain_link & ~forced & chain;
    const std::uint64_t a = start | run;
    const std::uint64_t carry = ((a + start) ^ a ^ start) >> 1;
    hidden |= chain_link & (carry << 1) & chain;
    return {fixed_mark | (carry & chain), ~hidden & on & disc};
}

// Bits lo .. hi of a half, clamped to 0 .. 31.
std::uint64_t bit_span(std::int64_t lo, std::int64_t hi) {
    lo = std::max<std::int64_t>(lo, 0);
    hi = std::min<std::int64_t>(hi, 31);
    if (hi < lo) return 0;
    return ((std::uint64_t{2} << hi) - 1) & ~((std::uint64_t{1} << lo) - 1);
}

// 64 bits of a padded bit row from bit `pos` on.
std::uint64_t bits_at(const std::uint64_t* row, std::int64_t pos) {
    const std::size_t word = static_cast<std::size_t>(pos) >> 6;
    const unsigned shift = static_cast<unsigned>(pos) & 63u;
    std::uint64_t v = row[word] >> shift;
    if (shift != 0) v |= row[word + 1] << (64 - shift);
    return v;
}

// A ground viewer's disc with a stepwise mask, row by row outward from the viewer's row, each
// row's seen entries handed to `seen_row(row, word)` in the form above. Gives the same tiles as
// walking the entries.
template <typename SeenRow>
void disc_rows_masked(const detail::SightCache& cache, const detail::CompiledMask& m, std::uint8_t level,
                      std::int64_t tx, std::int64_t ty, SeenRow&& seen_row) {
    const std::int64_t w = static_cast<std::int64_t>(cache.width), h = static_cast<std::int64_t>(cache.height);
    const std::int64_t rad = m.radius;
    if (tx - rad >= w || ty - rad >= h) return;  // no entry on the map
    const std::uint64_t* right_bits = cache.block_bits[level].data();
    const std::uint64_t* left_bits = cache.block_bits_reversed[level].data();
    const std::size_t stride = cache.bit_stride;
    const std::int64_t right_pos = tx + 64, left_pos = w - 1 - tx + 64;
    const std::uint64_t on = bit_span(0, w - 1 - tx) | (bit_span(tx - w + 1, tx) << 32);
    const auto row = [&](std::int64_t dy, std::uint64_t prev) {
        const std::int64_t ry = ty + dy;
        const std::int32_t hw = m.row_half_width[static_cast<std::size_t>(dy + rad)];
        const std::uint64_t disc = hw < 0 ? 0 : both(bit_span(0, hw));
        const std::size_t at = static_cast<std::size_t>(ry) * stride;
        const std::uint64_t blocks =
            (bits_at(right_bits + at, right_pos) & HALF) | (bits_at(left_bits + at, left_pos) << 32);
        const std::uint32_t j = static_cast<std::uint32_t>(dy < 0 ? -dy : dy);
        const RowBits r = disc_row(j, prev, (blocks & on) | ~on, on, disc);
        seen_row(ry, r.seen);
        return r.mark;
    };
    // Rows off the map see nothing and stop sight: their marks are all set.
    const std::uint64_t off = both(HALF);
    const std::uint64_t centre = ty < h ? row(0, off) : off;
    std::uint64_t prev = centre;
    for (std::int64_t j = 1; j <= rad && ty + j < h; ++j) prev = row(j, prev);
    prev = centre;
    for (std::int64_t j = 1; j <= rad && ty - j >= 0; ++j) prev = ty - j < h ? row(-j, prev) : off;
}

template <bool EXPLORE>
void reveal_rows(Vision& v, const detail::SightCache& cache, const detail::CompiledMask& m,
                 std::uint8_t level, std::int64_t tx, std::int64_t ty, std::uint32_t bit) {
    const std::int64_t w = static_cast<std::int64_t>(v.width);
    std::uint32_t* vis = v.visible.data();
    std::uint32_t* exp = v.explored.data();
    const auto stamp = [&](std::uint32_t* row, std::uint64_t seen) {
        std::uint64_t right = seen & HALF;
        std::uint64_t left = (seen >> 32) & ~std::uint64_t{1};  // the viewer's column is in both
        if ((right & (right + 1)) == 0 && (left & (left + 2)) == 0) {
            or_span(row, tx - std::countr_one(left >> 1), tx + std::countr_one(right), bit);
            return;
        }
        for (; right != 0; right &= right - 1) row[tx + std::countr_zero(right)] |= bit;
        for (; left != 0; left &= left - 1) row[tx - std::countr_zero(left)] |= bit;
    };
    disc_rows_masked(cache, m, level, tx, ty, [&](std::int64_t ry, std::uint64_t seen) {
        stamp(vis + ry * w, seen);
        if constexpr (EXPLORE) stamp(exp + ry * w, seen);
    });
}

// A viewer on the grid (of sane width) may see its disc whole. Entries off the grid see nothing
// but stop nothing on it either: an entry's links lie between it and the viewer's tile, so on
// the grid when it is.
bool viewer_on_grid(std::int64_t tx, std::int64_t ty, std::int64_t w, std::int64_t h) {
    return tx >= 0 && ty >= 0 && tx < w && ty < h && w <= (1 << 24);
}

// Sight stops only at a blocker that some farther entry links to: one in rings 1 to radius - 1
// around the viewer's tile. Without one on the grid, a viewer on it sees all its disc that lies
// on the grid.
bool nothing_in_reach(const detail::SightCache& cache, std::uint8_t level, std::int64_t tx,
                      std::int64_t ty, std::int64_t rad) {
    if (cache.blockers[level].back() == 0) return true;  // open ground: nothing anywhere blocks
    const std::int64_t k = rad - 1;
    const std::int64_t w = static_cast<std::int64_t>(cache.width), h = static_cast<std::int64_t>(cache.height);
    const std::uint32_t near = cache.blockers_in(level, std::max<std::int64_t>(tx - k, 0), std::max<std::int64_t>(ty - k, 0),
                                                 std::min(tx + k, w - 1), std::min(ty + k, h - 1));
    const std::size_t own_tile = static_cast<std::size_t>(ty * static_cast<std::int64_t>(cache.width) + tx);
    const bool own = (cache.flags[own_tile] & BLOCKING[level]) != 0;
    return near == (own ? 1u : 0u);
}

template <bool EXPLORE>
void reveal_disc(Vision& v, const detail::SightCache& cache, std::uint32_t bit, std::int32_t x,
                 std::int32_t y, std::uint32_t range, bool ignore_height,
                 const map::Terrain& terrain) {
    if (x < 0 || y < 0) return;
    const std::uint8_t r = static_cast<std::uint8_t>(std::min<std::uint32_t>(range, SIGHT_MASK_COUNT - 1));
    const detail::CompiledMask& m = detail::compiled_mask(r);
    const std::int64_t tx = x / 32, ty = y / 32;
    const std::int64_t w = static_cast<std::int64_t>(v.width), h = static_cast<std::int64_t>(v.height);
    std::uint32_t* vis = v.visible.data();
    std::uint32_t* exp = v.explored.data();
    const std::int64_t rad = m.radius;
    const bool inside = viewer_on_grid(tx, ty, w, h);

    const auto whole_disc = [&] {
        for (std::int64_t dy = -rad; dy <= rad; ++dy) {
            const std::int64_t row = ty + dy;
            if (row < 0 || row >= h) continue;
            const std::int64_t hw = m.row_half_width[static_cast<std::size_t>(dy + rad)];
            const std::int64_t a = std::max<std::int64_t>(tx - hw, 0);
            const std::int64_t b = std::min<std::int64_t>(tx + hw, w - 1);
            or_span(vis + row * w, a, b + 1, bit);
            if constexpr (EXPLORE) or_span(exp + row * w, a, b + 1, bit);
        }
    };
    if (ignore_height) {
        whole_disc();
        return;
    }
    const std::uint8_t level = detail::viewer_level(cache, terrain, x, y);
    if (inside && nothing_in_reach(cache, level, tx, ty, rad)) {
        whole_disc();
        return;
    }
    // Every mask links each entry to the steps toward the centre (vision/masks.cpp checks
    // it when the masks are built), so the disc is always revealed row by row.
    reveal_rows<EXPLORE>(v, cache, m, level, tx, ty, bit);
}

}  // namespace

std::uint8_t detail::viewer_level(const map::Terrain& t, std::int32_t x, std::int32_t y) {
    const std::uint64_t cx = static_cast<std::uint64_t>(x) / 8;
    const std::uint64_t cy = static_cast<std::uint64_t>(y) / 8;
    if (cx >= t.cell_width || cy >= t.cell_height) return 0;
    const std::size_t i = static_cast<std::size_t>(cy * t.cell_width + cx);
    if (i >= t.elevation.size()) return 0;
    return std::min<std::uint8_t>(t.elevation[i], 2);
}

std::uint8_t detail::viewer_level(const SightCache& cache, const map::Terrain& t, std::int32_t x, std::int32_t y) {
    const std::uint64_t tx = static_cast<std::uint64_t>(x) / 32, ty = static_cast<std::uint64_t>(y) / 32;
    if (tx < cache.width && ty < cache.height) {
        const std::uint8_t level = cache.tile_levels[static_cast<std::size_t>(ty * cache.width + tx)];
        if (level != MIXED_LEVEL) return level;
    }
    return viewer_level(t, x, y);
}

std::size_t detail::disc_rows(const SightCache& cache, std::uint8_t mask, std::uint8_t level, std::int64_t tx,
                              std::int64_t ty, DiscRow* out) {
    const CompiledMask& m = compiled_mask(mask);
    const std::int64_t w = static_cast<std::int64_t>(cache.width), h = static_cast<std::int64_t>(cache.height);
    const std::int64_t rad = m.radius;
    std::size_t n = 0;
    if (level == FLYING_LEVEL || (viewer_on_grid(tx, ty, w, h) && nothing_in_reach(cache, level, tx, ty, rad))) {
        for (std::int64_t dy = -rad; dy <= rad; ++dy) {
            const std::int64_t row = ty + dy;
            if (row < 0 || row >= h) continue;
            const std::int64_t hw = m.row_half_width[static_cast<std::size_t>(dy + rad)];
            const std::uint64_t right = bit_span(0, std::min(hw, w - 1 - tx));
            const std::uint64_t left = bit_span(std::max<std::int64_t>(1, tx - (w - 1)), std::min(hw, tx));
            if ((right | left) != 0) out[n++] = {row, right, left};
        }
        return n;
    }
    disc_rows_masked(cache, m, level, tx, ty, [&](std::int64_t ry, std::uint64_t seen) {
        const std::uint64_t right = seen & HALF, left = (seen >> 32) & ~std::uint64_t{1};
        if ((right | left) != 0) out[n++] = {ry, right, left};
    });
    return n;
}

Vision::Vision(std::uint64_t w, std::uint64_t h)
    : visible(static_cast<std::size_t>(w * h), 0), explored(static_cast<std::size_t>(w * h), 0),
      width(w), height(h) {}

const detail::SightCache& Vision::cache_for(const map::Terrain& t) {
    if (cache_ && cache_->matches(t, width, height)) return *cache_;
    auto c = std::make_shared<detail::SightCache>();
    c->width = width;
    c->height = height;
    c->elevation_data = t.elevation.data();
    c->view_data = t.view_blocked.data();
    c->elevation_size = t.elevation.size();
    c->view_size = t.view_blocked.size();
    c->terrain_width = t.width;
    c->terrain_height = t.height;
    c->cell_width = t.cell_width;
    c->cell_height = t.cell_height;
    c->flags.assign(static_cast<std::size_t>(width * height), 0);
    // The flag query reads whole cell rows; a terrain whose grids are shorter than its size
    // says keeps its tiles at 0 rather than reading past them.
    const std::size_t cells = std::size_t{t.cell_width} * t.cell_height;
    if (t.elevation.size() >= cells && t.view_blocked.size() >= cells) {
        const std::uint64_t fw = std::min<std::uint64_t>(width, (t.cell_width + 3) / 4);
        const std::uint64_t fh = std::min<std::uint64_t>(height, (t.cell_height + 3) / 4);
        for (std::uint64_t ty = 0; ty < fh; ++ty)
            for (std::uint64_t tx = 0; tx < fw; ++tx)
                c->flags[static_cast<std::size_t>(ty * width + tx)] =
                    t.tile_height_flags(static_cast<std::int32_t>(tx), static_cast<std::int32_t>(ty));
    }
    // A tile is 4 x 4 cells. Tiles that are not wholly on the terrain stay mixed: the level
    // query answers for them.
    c->tile_levels.assign(static_cast<std::size_t>(width * height), detail::MIXED_LEVEL);
    if (t.elevation.size() >= cells) {
        const std::uint64_t lw = std::min<std::uint64_t>(width, t.cell_width / 4);
        const std::uint64_t lh = std::min<std::uint64_t>(height, t.cell_height / 4);
        for (std::uint64_t ty = 0; ty < lh; ++ty) {
            for (std::uint64_t tx = 0; tx < lw; ++tx) {
                const std::uint8_t* cell = t.elevation.data() + (ty * 4 * t.cell_width + tx * 4);
                const std::uint8_t first = std::min<std::uint8_t>(cell[0], 2);
                std::uint8_t differ = 0;
                for (std::size_t r = 0; r < 4; ++r, cell += t.cell_width)
                    for (std::size_t k = 0; k < 4; ++k) differ |= std::min<std::uint8_t>(cell[k], 2) ^ first;
                if (differ == 0) c->tile_levels[static_cast<std::size_t>(ty * width + tx)] = first;
            }
        }
    }
    const std::size_t stride = static_cast<std::size_t>(width) + 1;
    for (std::size_t level = 0; level < 3; ++level) {
        auto& p = c->blockers[level];
        p.assign(stride * (static_cast<std::size_t>(height) + 1), 0);
        for (std::size_t y = 0; y < height; ++y) {
            std::uint32_t row = 0;
            for (std::size_t x = 0; x < width; ++x) {
                row += (c->flags[y * width + x] & BLOCKING[level]) != 0;
                p[(y + 1) * stride + x + 1] = p[y * stride + x + 1] + row;
            }
        }
    }
    c->bit_stride = static_cast<std::size_t>(width / 64) + 4;
    for (std::size_t level = 0; level < 3; ++level) {
        auto& bits = c->block_bits[level];
        auto& reversed = c->block_bits_reversed[level];
        bits.assign(c->bit_stride * static_cast<std::size_t>(height), 0);
        reversed.assign(bits.size(), 0);
        for (std::size_t y = 0; y < height; ++y) {
            std::uint64_t* row = bits.data() + y * c->bit_stride;
            std::uint64_t* rev = reversed.data() + y * c->bit_stride;
            for (std::size_t x = 0; x < width; ++x) {
                if ((c->flags[y * width + x] & BLOCKING[level]) == 0) continue;
                const std::size_t at = x + 64, rat = static_cast<std::size_t>(width) - 1 - x + 64;
                row[at >> 6] |= std::uint64_t{1} << (at & 63);
                rev[rat >> 6] |= std::uint64_t{1} << (rat & 63);
            }
        }
    }
    cache_ = std::move(c);
    return *cache_;
}

void Vision::reveal(std::uint8_t player, std::int32_t x, std::int32_t y, std::uint32_t range,
                    bool ignore_height, const map::Terrain& terrain) {
    if (x < 0 || y < 0 || player >= VISION_PLAYERS || width == 0 || height == 0) return;
    if (visible.size() != width * height || explored.size() != width * height) return;
    reveal_disc<true>(*this, cache_for(terrain), 1u << player, x, y, range, ignore_height, terrain);
}

void Vision::reveal_visible(std::uint32_t players, std::int32_t x, std::int32_t y,
                            std::uint32_t range, bool ignore_height, const map::Terrain& terrain) {
    if (x < 0 || y < 0 || players == 0 || width == 0 || height == 0) return;
    if (visible.size() != width * height) return;
    reveal_disc<false>(*this, cache_for(terrain), players, x, y, range, ignore_height, terrain);
}

bool Vision::opens_whole_disc(std::int32_t x, std::int32_t y, std::uint32_t range,
                              bool ignore_height, const map::Terrain& terrain) {
    if (x < 0 || y < 0 || width == 0 || height == 0 || visible.size() != width * height) return false;
    if (ignore_height) return true;
    const detail::CompiledMask& m =
        detail::compiled_mask(static_cast<std::uint8_t>(std::min<std::uint32_t>(range, SIGHT_MASK_COUNT - 1)));
    const std::int64_t tx = x / 32, ty = y / 32;
    if (!viewer_on_grid(tx, ty, static_cast<std::int64_t>(width), static_cast<std::int64_t>(height))) return false;
    const detail::SightCache& cache = cache_for(terrain);
    return nothing_in_reach(cache, detail::viewer_level(cache, terrain, x, y), tx, ty, m.radius);
}

}  // namespace vornakel::sim

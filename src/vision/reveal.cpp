// Revealing the disc of one viewer.
#include <algorithm>
#include <array>

#include "vision/masks.hpp"

namespace vornakel::sim {

namespace {

// Flag bits that block sight from each viewer level: from low ground, middle and high tiles and
// sight blockers; from middle ground, high tiles and blockers; from high ground, blockers only.
constexpr std::array<std::uint8_t, 3> BLOCKING = {0x7, 0x6, 0x4};
constexpr std::size_t ALWAYS_SEEN = 9;  // the 3 x 3 square around the viewer

std::uint8_t viewer_level(const map::Terrain& t, std::int32_t x, std::int32_t y) {
    const std::uint64_t cx = static_cast<std::uint64_t>(x) / 8;
    const std::uint64_t cy = static_cast<std::uint64_t>(y) / 8;
    if (cx >= t.cell_width || cy >= t.cell_height) return 0;
    const std::size_t i = static_cast<std::size_t>(cy * t.cell_width + cx);
    if (i >= t.elevation.size()) return 0;
    return std::min<std::uint8_t>(t.elevation[i], 2);
}

template <bool EXPLORE>
void reveal_disc(Vision& v, const detail::SightCache& cache, std::uint8_t player, std::int32_t x,
                 std::int32_t y, std::uint32_t range, bool ignore_height,
                 const map::Terrain& terrain) {
    if (x < 0 || y < 0 || player >= VISION_PLAYERS) return;
    const std::uint8_t r = static_cast<std::uint8_t>(std::min<std::uint32_t>(range, SIGHT_MASK_COUNT - 1));
    const detail::CompiledMask& m = detail::compiled_mask(r);
    const std::int64_t tx = x / 32, ty = y / 32;
    const std::int64_t w = static_cast<std::int64_t>(v.width), h = static_cast<std::int64_t>(v.height);
    const std::uint32_t bit = 1u << player;
    std::uint32_t* vis = v.visible.data();
    std::uint32_t* exp = v.explored.data();
    const std::int64_t rad = m.radius;
    const bool inside = tx - rad >= 0 && ty - rad >= 0 && tx + rad < w && ty + rad < h;

    if (ignore_height) {
        // Every tile of the disc: one run per row.
        for (std::int64_t dy = -rad; dy <= rad; ++dy) {
            const std::int64_t row = ty + dy;
            if (row < 0 || row >= h) continue;
            const std::int64_t hw = m.row_half_width[static_cast<std::size_t>(dy + rad)];
            const std::int64_t a = std::max<std::int64_t>(tx - hw, 0);
            const std::int64_t b = std::min<std::int64_t>(tx + hw, w - 1);
            for (std::int64_t c = a; c <= b; ++c) {
                const std::size_t i = static_cast<std::size_t>(row * w + c);
                vis[i] |= bit;
                if constexpr (EXPLORE) exp[i] |= bit;
            }
        }
        return;
    }

    const std::uint8_t block = BLOCKING[viewer_level(terrain, x, y)];
    const std::uint8_t* flags = cache.flags.data();
    const std::int64_t* off = cache.offsets[r].data();
    const std::size_t n = m.dx.size();
    const std::uint16_t* l1 = m.link1.data();
    const std::uint16_t* l2 = m.link2.data();
    // Per entry: whether sight stops there (set for unseen and off-map entries).
    std::array<std::uint8_t, 512> mark;
    if (inside) {
        const std::int64_t base = ty * w + tx;
        for (std::size_t e = 0; e < n; ++e) {
            const bool seen = e < ALWAYS_SEEN || !(mark[l1[e]] & mark[l2[e]]);
            if (seen) {
                const std::size_t i = static_cast<std::size_t>(base + off[e]);
                vis[i] |= bit;
                if constexpr (EXPLORE) exp[i] |= bit;
                mark[e] = (flags[i] & block) != 0;
            } else {
                mark[e] = 1;
            }
        }
        return;
    }
    for (std::size_t e = 0; e < n; ++e) {
        const std::int64_t cx = tx + m.dx[e], cy = ty + m.dy[e];
        if (cx < 0 || cy < 0 || cx >= w || cy >= h) {
            mark[e] = 1;
            continue;
        }
        const bool seen = e < ALWAYS_SEEN || !(mark[l1[e]] & mark[l2[e]]);
        if (seen) {
            const std::size_t i = static_cast<std::size_t>(cy * w + cx);
            vis[i] |= bit;
            if constexpr (EXPLORE) exp[i] |= bit;
            mark[e] = (flags[i] & block) != 0;
        } else {
            mark[e] = 1;
        }
    }
}

}  // namespace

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
    for (std::uint8_t r = 0; r < SIGHT_MASK_COUNT; ++r) {
        const detail::CompiledMask& m = detail::compiled_mask(r);
        auto& o = c->offsets[r];
        o.resize(m.dx.size());
        for (std::size_t e = 0; e < o.size(); ++e)
            o[e] = std::int64_t{m.dy[e]} * static_cast<std::int64_t>(width) + m.dx[e];
    }
    cache_ = std::move(c);
    return *cache_;
}

void Vision::reveal(std::uint8_t player, std::int32_t x, std::int32_t y, std::uint32_t range,
                    bool ignore_height, const map::Terrain& terrain) {
    if (x < 0 || y < 0 || player >= VISION_PLAYERS || width == 0 || height == 0) return;
    if (visible.size() != width * height || explored.size() != width * height) return;
    reveal_disc<true>(*this, cache_for(terrain), player, x, y, range, ignore_height, terrain);
}

void Vision::reveal_visible(std::uint8_t player, std::int32_t x, std::int32_t y,
                            std::uint32_t range, bool ignore_height, const map::Terrain& terrain) {
    if (x < 0 || y < 0 || player >= VISION_PLAYERS || width == 0 || height == 0) return;
    if (visible.size() != width * height) return;
    reveal_disc<false>(*this, cache_for(terrain), player, x, y, range, ignore_height, terrain);
}

}  // namespace vornakel::sim

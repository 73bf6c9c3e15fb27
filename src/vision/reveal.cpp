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
    // Viewers whose disc lies on the map skip the edge tests (on grids of sane width).
    const bool inside = tx - rad >= 0 && ty - rad >= 0 && tx + rad < w && ty + rad < h && w <= (1 << 24);

    const auto whole_disc = [&] {
        for (std::int64_t dy = -rad; dy <= rad; ++dy) {
            const std::int64_t row = ty + dy;
            if (row < 0 || row >= h) continue;
            const std::int64_t hw = m.row_half_width[static_cast<std::size_t>(dy + rad)];
            const std::int64_t a = std::max<std::int64_t>(tx - hw, 0);
            const std::int64_t b = std::min<std::int64_t>(tx + hw, w - 1);
            std::uint32_t* vrow = vis + row * w;
            for (std::int64_t c = a; c <= b; ++c) vrow[c] |= bit;
            if constexpr (EXPLORE) {
                std::uint32_t* erow = exp + row * w;
                for (std::int64_t c = a; c <= b; ++c) erow[c] |= bit;
            }
        }
    };
    if (ignore_height) {
        whole_disc();
        return;
    }
    const std::uint8_t level = viewer_level(terrain, x, y);
    if (inside) {
        // Sight stops only at a blocker that some farther entry links to: one in rings 1 to
        // radius - 1. Without one, the viewer sees its whole disc.
        const std::int64_t k = rad - 1;
        const std::uint32_t near = cache.blockers_in(level, tx - k, ty - k, tx + k, ty + k);
        const bool own = (cache.flags[static_cast<std::size_t>(ty * w + tx)] & BLOCKING[level]) != 0;
        if (near == (own ? 1u : 0u)) {
            whole_disc();
            return;
        }
    }
    const std::uint8_t block = BLOCKING[level];
    const std::uint8_t* flags = cache.flags.data();
    const std::int64_t* off = cache.offsets[r].data();
    const std::size_t n = m.dx.size();
    const std::uint16_t* l1 = m.link1.data();
    const std::uint16_t* l2 = m.link2.data();
    // Per entry: whether sight stops there (set for unseen and off-map entries).
    std::array<std::uint8_t, 512> mark;
    if (inside) {
        const std::int64_t base = ty * w + tx;
        for (std::size_t e = 0; e < ALWAYS_SEEN; ++e) {
            const std::size_t i = static_cast<std::size_t>(base + off[e]);
            vis[i] |= bit;
            if constexpr (EXPLORE) exp[i] |= bit;
            mark[e] = (flags[i] & block) != 0;
        }
        const detail::SightCache::Step* step = cache.steps[r].data();
        for (std::size_t e = ALWAYS_SEEN; e < n; ++e) {
            const detail::SightCache::Step st = step[e];
            const std::size_t i = static_cast<std::size_t>(base + st.offset);
            const std::uint8_t hidden = mark[st.link1] & mark[st.link2];
            vis[i] |= hidden ? 0u : bit;
            if constexpr (EXPLORE) exp[i] |= hidden ? 0u : bit;
            mark[e] = static_cast<std::uint8_t>(hidden | ((flags[i] & block) != 0));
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
    for (std::uint8_t r = 0; r < SIGHT_MASK_COUNT; ++r) {
        const detail::CompiledMask& m = detail::compiled_mask(r);
        auto& o = c->offsets[r];
        o.resize(m.dx.size());
        for (std::size_t e = 0; e < o.size(); ++e)
            o[e] = std::int64_t{m.dy[e]} * static_cast<std::int64_t>(width) + m.dx[e];
        // The packed form serves viewers whose disc lies on the map, whose offsets fit in 32 bits
        // for any grid that fits in memory.
        auto& st = c->steps[r];
        st.resize(m.dx.size());
        for (std::size_t e = 0; e < st.size(); ++e)
            st[e] = {static_cast<std::int32_t>(std::clamp<std::int64_t>(o[e], INT32_MIN, INT32_MAX)),
                     m.link1[e], m.link2[e]};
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

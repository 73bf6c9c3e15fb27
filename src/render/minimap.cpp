// The minimap: terrain colours per tile, fog shading, unit markers and the camera's view box.
#include <algorithm>
#include <cmath>

#include "core/pixel_math.hpp"
#include "render/tileset.hpp"

namespace vornakel::render {

namespace {

constexpr std::uint32_t HIGHLIGHT = 0x00E4FC;
constexpr std::uint32_t OWN_UNIT = 0x10FC18;
constexpr std::uint32_t VIEW_BOX = 0xFFFFFF;

// Plain division truncates toward zero and would put -1 in tile 0. Here -1 and -32 give -1, and
// -33 gives -2.
std::int64_t floor_div32(std::int64_t v) { return v >= 0 ? v / 32 : -((-v + 31) / 32); }

// Explored but not seen: about 0.451 of each channel.
std::uint32_t dim(std::uint32_t c) {
    // A fixed-point product, rounded down: 255 becomes 115 and 200 becomes 90.
    const auto ch = [](std::uint32_t v) { return static_cast<std::uint32_t>((std::uint64_t{v} * 3783155) >> 23); };
    return (ch((c >> 16) & 0xFF) << 16) | (ch((c >> 8) & 0xFF) << 8) | ch(c & 0xFF);
}

}  // namespace

void Tileset::draw_minimap_with_terrain(Framebuffer& fb, DdsRect rect, std::span<const MinimapDot> dots,
                                        MapView view, const Vision* fog, std::uint8_t viewing_player,
                                        bool terrain) const {
    draw_minimap_with_terrain(fb, rect, dots, view, fog, viewing_player,
                              terrain ? MinimapMode::Cells : MinimapMode::Black);
}

void Tileset::draw_minimap_with_terrain(Framebuffer& fb, DdsRect rect, std::span<const MinimapDot> dots,
                                        MapView view, const Vision* fog, std::uint8_t viewing_player,
                                        MinimapMode mode) const {
    // An empty map draws nothing at all, which also keeps the divisions below from dividing by
    // zero.
    if (map_width == 0 || map_height == 0) return;
    const double sx = static_cast<double>(rect.w) / map_width;
    const double sy = static_cast<double>(rect.h) / map_height;

    // In any mode other than these two the background is left as it is, and markers and view box
    // go over it.
    if (mode == MinimapMode::Black) {
        fb.rect(rect.x, rect.y, rect.w, rect.h, 0);
    } else if (mode == MinimapMode::Cells) {
        for (std::uint32_t ty = 0; ty < map_height; ++ty) {
            const std::int32_t r0 = sat_i32_f64(ty * sy);
            // A cell ends where the next one starts, by the same expression, so no gaps open
            // between cells. When cells are smaller than a pixel the minimum of one keeps them
            // visible, and later tiles overwrite earlier ones.
            const std::int32_t r1 = std::max(sat_i32_f64((ty + 1) * sy), r0 + 1);
            for (std::uint32_t tx = 0; tx < map_width; ++tx) {
                const std::int32_t c0 = sat_i32_f64(tx * sx);
                const std::int32_t c1 = std::max(sat_i32_f64((tx + 1) * sx), c0 + 1);
                const std::size_t i = std::size_t{ty} * map_width + tx;
                std::uint32_t colour = i < minimap_colours.size() ? minimap_colours[i] : 0;
                // Without fog the whole map shows in full colour. With it, unexplored tiles are
                // black, and explored ones out of sight are dimmed.
                if (fog) {
                    if (!fog->explored_by(viewing_player, tx, ty))
                        colour = 0;
                    else if (!fog->sees(viewing_player, tx, ty))
                        colour = dim(colour);
                }
                fb.rect(rect.x + c0, rect.y + r0, c1 - c0, r1 - r0, colour);
            }
        }
    }

    // Unit markers: every outline first, so no outline covers another unit's fill.
    struct Marker {
        std::int32_t x0, y0, x1, y1;
        std::uint32_t colour;
    };
    std::vector<Marker> markers;
    markers.reserve(dots.size());
    for (const MinimapDot& d : dots) {
        // Sizes are in whole tiles, at least 2 and for capped dots at most 4: a width of 38 gives
        // 1, raised to 2, and 160 gives 5, cut to 4.
        std::int32_t w = d.width / 32, h = d.height / 32;
        if (d.capped) {
            w = std::min(w, 4);
            h = std::min(h, 4);
        }
        w = std::max(w, 2);
        h = std::max(h, 2);
        // From the centre to the top-left tile. A unit at x = 10 with width 38 starts at -9, which
        // is tile -1.
        const std::int64_t tx = floor_div32(std::int64_t{d.x} - d.width / 2);
        const std::int64_t ty = floor_div32(std::int64_t{d.y} - d.height / 2);
        // The highlight wins over ownership, so a highlighted unit of the viewing player does not
        // get the own-unit colour.
        const std::uint32_t colour = d.highlighted ? HIGHLIGHT : d.owner == viewing_player ? OWN_UNIT : d.colour;
        markers.push_back({rect.x + sat_i32_f64(static_cast<double>(tx) * sx), rect.y + sat_i32_f64(static_cast<double>(ty) * sy),
                           rect.x + sat_i32_f64(static_cast<double>(tx + w) * sx),
                           rect.y + sat_i32_f64(static_cast<double>(ty + h) * sy), colour});
    }
    for (const Marker& m : markers) fb.rect(m.x0 - 1, m.y0 - 1, m.x1 - m.x0 + 2, m.y1 - m.y0 + 2, 0);
    for (const Marker& m : markers) fb.rect(m.x0, m.y0, m.x1 - m.x0, m.y1 - m.y0, m.colour);

    // View box: each axis uses its own scale, so the box matches the terrain of a non-square map.
    const double f = 128.0 / std::max(map_width, map_height);
    const double kx = static_cast<double>(rect.w) / (map_width * f);
    const double ky = static_cast<double>(rect.h) / (map_height * f);
    const std::int32_t left = rect.x + round_i32_f64(std::floor(view.left / 32.0 * f) * kx);
    const std::int32_t top = rect.y + round_i32_f64(std::floor(view.top / 32.0 * f) * ky);
    const std::int32_t width =
        round_i32_f64(std::ceil((static_cast<double>(view.right) - view.left) / 32.0 * f) * kx);
    const std::int32_t height =
        round_i32_f64(std::ceil((static_cast<double>(view.bottom) - view.top) / 32.0 * f) * ky);
    const std::int32_t tw = std::max(round_i32_f64(kx), 1);
    const std::int32_t th = std::max(round_i32_f64(ky), 1);
    // The four bars lie just outside the box and leave its inside uncovered. The top and bottom
    // ones are longer by a bar on each side and fill the corners.
    fb.rect(left - tw, top - th, width + 2 * tw, th, VIEW_BOX);
    fb.rect(left - tw, top + height, width + 2 * tw, th, VIEW_BOX);
    fb.rect(left - tw, top, tw, height, VIEW_BOX);
    fb.rect(left + width, top, tw, height, VIEW_BOX);
}

}  // namespace vornakel::render

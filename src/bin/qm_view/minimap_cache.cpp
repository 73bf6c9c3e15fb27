// The console minimap: the dots, the camera frame, the cached HD terrain picture with its partial
// updates around creep changes, and the terrain button above it.
#include "minimap_cache.hpp"

#include <algorithm>
#include <limits>
#include <numeric>

#include "app.hpp"
#include "core/pixel_math.hpp"
#include "core/saturating.hpp"
#include "draw_rules.hpp"
#include "fog_memory.hpp"
#include "hud.hpp"
#include "render/fog.hpp"
#include "render/hd_terrain.hpp"

namespace qm_view {

namespace {

using vornakel::Framebuffer;

std::int32_t clamp_i32(std::int64_t v) { return vornakel::saturate_i32(v); }

}  // namespace

// The division rounds down: with 96 tiles on 256 pixels, tile 1 starts at pixel 2 and tile 2 at
// pixel 5. A map width of 0 counts as 1 to avoid dividing by zero, and a negative width gives 0.
std::int64_t minimap_tile_pixel(std::int64_t k, std::uint32_t map_width, std::int32_t width) {
    return k * std::max<std::int64_t>(width, 0) / std::max<std::int64_t>(map_width, 1);
}

// Works on tiles alone and draws nothing; minimap_picture turns the two boxes into pixels.
std::optional<MinimapPatch> minimap_patch(std::span<const std::uint8_t> old_mask,
                                          std::span<const std::uint8_t> new_mask, std::uint32_t map_width,
                                          std::uint32_t map_height, std::int32_t width) {
    const std::int64_t columns = std::max<std::int64_t>(map_width, 1);
    // The row count comes from the mask and not from map_height, so the dirty box stays within the
    // tiles that were compared.
    const std::int64_t rows = static_cast<std::int64_t>(new_mask.size()) / columns;
    MinimapPatch patch;
    // Masks of different sizes cannot be compared tile by tile, so the else branch marks the whole
    // map dirty.
    if (old_mask.size() == new_mask.size()) {
        // The minimum starts at the largest value and the maximum at -1, so the first changed tile
        // sets both; a max_c still at -1 after the loop means that nothing changed.
        std::int64_t min_c = std::numeric_limits<std::int64_t>::max(), min_r = min_c, max_c = -1, max_r = -1;
        for (std::size_t i = 0; i < new_mask.size(); ++i) {
            if (old_mask[i] == new_mask[i])
                continue;
            const std::int64_t c = static_cast<std::int64_t>(i) % columns, r = static_cast<std::int64_t>(i) / columns;
            min_c = std::min(min_c, c);
            max_c = std::max(max_c, c);
            min_r = std::min(min_r, r);
            max_r = std::max(max_r, r);
        }
        if (max_c < 0)
            return std::nullopt;
        // The ends are exclusive, so + 2 is one for the changed tile itself and one for the ring
        // around it. A single change at column 10, row 5 gives columns 9 to 12 and rows 4 to 7,
        // clipped to the map.
        patch.dirty = {std::max<std::int64_t>(min_c - 1, 0), std::max<std::int64_t>(min_r - 1, 0),
                       std::min(max_c + 2, columns), std::min(max_r + 2, rows)};
    } else {
        patch.dirty = {0, 0, columns, rows};
    }
    // Two more tiles on every side, so the creep edges at the dirty box's border are drawn
    // with their neighbours.
    TileBox& d = patch.drawing;
    // For the dirty box 9, 4, 12, 7 this gives 7, 2, 14, 9 before the start is aligned.
    d = {std::max<std::int64_t>(patch.dirty.c0 - 2, 0), std::max<std::int64_t>(patch.dirty.r0 - 2, 0),
         std::min(patch.dirty.c1 + 2, columns), std::min<std::int64_t>(patch.dirty.r1 + 2, map_height)};
    // Starting on whole minimap pixels keeps the small picture's pixels on the terrain's grid.
    const std::int64_t b = std::max<std::int64_t>(1, columns / std::gcd(columns, std::max<std::int64_t>(width, 0)));
    // With 96 columns on 256 pixels the gcd is 32 and b is 3, so a start at column 7 moves back to
    // 6, which lies exactly on pixel 16; column 7 would fall at 18.67.
    d.c0 -= d.c0 % b;
    // Rows use the same step as columns because their pixels are derived from the width too.
    d.r0 -= d.r0 % b;
    return patch;
}

// The returned reference points into `cache` and holds until the cache is rebuilt or reset, so
// callers should copy from it at once.
const Framebuffer& minimap_picture(std::optional<MinimapCache>& cache, const MinimapFrame& f,
                                   const MinimapTerrainDraw& draw) {
    // Creep and vision are not compared here, so their changes show only when the picture expires.
    // The test f.tick >= cache->tick comes before the unsigned subtraction, and a tick that went
    // back forces a rebuild.
    if (cache && cache->width == f.width && cache->height == f.height && cache->fog == f.fog &&
        cache->match == f.match && f.tick >= cache->tick && f.tick - cache->tick < MINIMAP_REUSE_TICKS)
        return cache->picture;
    // Creep values are reduced to 0 or 1, so a tile going from one nonzero value to another does
    // not count as changed.
    std::vector<std::uint8_t> mask(f.creep.size());
    std::transform(f.creep.begin(), f.creep.end(), mask.begin(),
                   [](std::uint8_t v) { return static_cast<std::uint8_t>(v != 0); });
    // Moving from an optional leaves it engaged with a moved-out value, so it is reset as well. If
    // `draw` throws, the cache is then empty and the next call starts afresh.
    std::optional<MinimapCache> old = std::move(cache);
    cache.reset();
    const std::uint32_t columns = std::max<std::uint32_t>(f.map_width, 1);
    // A tile is 32 map pixels wide, so 128 tiles on 256 pixels give 256 / 4096 = 0.0625.
    const float scale = static_cast<float>(f.width) / (static_cast<float>(columns) * 32.0f);
    MinimapCache next;
    // A changed fog flag is left out because the stored terrain carries no fog; switching it only
    // remakes the picture. A different creep tile count of the lookup redraws the whole terrain,
    // while a change in the mask alone is patched.
    if (!old || old->width != f.width || old->height != f.height || old->creep_tiles != f.creep_tiles ||
        old->match != f.match) {
        next.terrain = Framebuffer(static_cast<std::uint32_t>(std::max(f.width, 1)),
                                   static_cast<std::uint32_t>(std::max(f.height, 1)));
        draw(next.terrain, 0, 0, scale);
    } else {
        // Without a patch the old terrain goes on unchanged and only the fog is applied anew.
        next.terrain = std::move(old->terrain);
        if (const auto patch = minimap_patch(old->creep_mask, mask, f.map_width, f.map_height, f.width)) {
            const TileBox& d = patch->drawing;
            const std::int64_t x0 = minimap_tile_pixel(d.c0, columns, f.width);
            const std::int64_t y0 = minimap_tile_pixel(d.r0, columns, f.width);
            const std::int64_t x1 = minimap_tile_pixel(d.c1, columns, f.width);
            const std::int64_t y1 = minimap_tile_pixel(d.r1, columns, f.width);
            // The tile pixels are rounded down, so one extra pixel each way covers a fraction cut
            // off at the right and bottom.
            Framebuffer small(static_cast<std::uint32_t>(std::max<std::int64_t>(x1 - x0 + 1, 1)),
                              static_cast<std::uint32_t>(std::max<std::int64_t>(y1 - y0 + 1, 1)));
            // The origin is in map pixels, 32 per tile. The aligned start of the drawing box makes
            // pixel (0, 0) of `small` the same place as (x0, y0) of the terrain.
            draw(small, clamp_i32(d.c0 * 32), clamp_i32(d.r0 * 32), scale);
            // Only the dirty box changes; the wider drawing box only served its edges.
            const TileBox& k = patch->dirty;
            Framebuffer& t = next.terrain;
            // The end is held to both the frame's size and the buffer's, so the writes below stay
            // inside `t.pixels` on the right and bottom.
            const std::int64_t xe = std::min<std::int64_t>({minimap_tile_pixel(k.c1, columns, f.width), f.width, t.width});
            const std::int64_t ye = std::min<std::int64_t>({minimap_tile_pixel(k.r1, columns, f.width), f.height, t.height});
            for (std::int64_t y = minimap_tile_pixel(k.r0, columns, f.width); y < ye; ++y)
                for (std::int64_t x = minimap_tile_pixel(k.c0, columns, f.width); x < xe; ++x) {
                    // Terrain coordinates become coordinates of `small` by taking off the drawing
                    // box's origin, not the dirty box's.
                    const std::int64_t sx = x - x0, sy = y - y0;
                    const bool inside = sx >= 0 && sy >= 0 && sx < small.width && sy < small.height;
                    t.pixels[static_cast<std::size_t>(y) * t.width + static_cast<std::size_t>(x)] =
                        inside ? small.pixels[static_cast<std::size_t>(sy) * small.width + static_cast<std::size_t>(sx)]
                               : 0u;
                }
        }
    }
    // The fog goes onto a copy: drawn into the terrain itself it would build up with each rebuild
    // and end up in later patches.
    next.picture = next.terrain;
    if (f.fog)
        vornakel::render::draw_fog_smooth(next.picture, f.map_width, f.map_height, f.vision, f.viewer, 0, scale, 0,
                                          {0, 0, f.width, f.height});
    // The mask is kept with the terrain it belongs to, since the next rebuild compares its own
    // mask with this one to find what to patch.
    next.creep_mask = std::move(mask);
    next.width = f.width;
    next.height = f.height;
    next.tick = f.tick;
    next.creep_tiles = f.creep_tiles;
    next.fog = f.fog;
    next.match = f.match;
    cache = std::move(next);
    return cache->picture;
}

// The sums are made in 64 bits, so a rectangle near the 32-bit limit does not overflow before it
// is clipped. A negative width or height copies nothing.
void copy_minimap_picture(Framebuffer& fb, const Framebuffer& picture, vornakel::ui::Rect rect) {
    const std::int64_t x_begin = std::max<std::int64_t>(rect.x, 0);
    const std::int64_t x_end = std::min<std::int64_t>(std::int64_t{rect.x} + std::max(rect.w, 0), fb.width);
    const std::int64_t y_begin = std::max<std::int64_t>(rect.y, 0);
    const std::int64_t y_end = std::min<std::int64_t>(std::int64_t{rect.y} + std::max(rect.h, 0), fb.height);
    for (std::int64_t y = y_begin; y < y_end; ++y) {
        // Offsets count from the rectangle's own corner and not the clipped one, so with rect.x at
        // -10 the first visible column shows picture column 10.
        const std::int64_t py = y - rect.y;
        std::uint32_t* row = fb.pixels.data() + static_cast<std::size_t>(y) * fb.width;
        for (std::int64_t x = x_begin; x < x_end; ++x) {
            const std::int64_t px = x - rect.x;
            row[x] = px < picture.width && py < picture.height
                         ? picture.pixels[static_cast<std::size_t>(py) * picture.width + static_cast<std::size_t>(px)]
                         : 0u;
        }
    }
}

std::vector<vornakel::MinimapDot> live_minimap_dots(const vornakel::sim::World& world, std::uint8_t viewer, bool fog) {
    std::vector<vornakel::MinimapDot> dots;
    for (const vornakel::sim::MinimapEntry& e : world.minimap_units(viewer, fog ? 1 : 0))
        dots.push_back({e.width, e.height, e.x, e.y, e.colour, e.owner, e.building, e.resource});
    return dots;
}

void App::draw_minimap(Framebuffer& fb) {
    const vornakel::ui::Rect m = hud_element("minimap", 1, HUD_MINIMAP);
    const bool fog = fog_applies();
    const std::uint8_t viewer = viewer_slot(local_player);
    std::vector<vornakel::MinimapDot> dots = live_minimap_dots(world, viewer, fog);
    // Remembered dots come after the live ones and only under fog; without it the live list
    // already holds the other units.
    if (fog) {
        const std::vector<vornakel::MinimapDot> remembered = remembered_minimap_dots();
        dots.insert(dots.end(), remembered.begin(), remembered.end());
    }
    const ConsoleGeometry c = console_geometry(game_rect);
    const auto [cx, cy] = camera;
    const vornakel::render::MapView view{cx, cy, clamp_i32(std::int64_t{cx} + c.uw),
                                         clamp_i32(std::int64_t{cy} + MINIMAP_VIEW_HEIGHT)};
    // The mode goes from Black to Cells when terrain is switched on, and to Keep once the HD
    // picture has been copied into the frame.
    auto mode = vornakel::MinimapMode::Black;
    if (minimap_terrain) {
        mode = vornakel::MinimapMode::Cells;
        if (hd_terrain) {
            const vornakel::render::CreepView creep = creep_lookup();
            // This count comes from the creep lookup that the terrain is drawn with, while
            // frame.creep is the World's own map. The cache needs both: the count decides on a
            // full redraw, the map on a patch. Without a grid the count is 0.
            std::uint64_t creep_tiles = 0;
            if (creep.grid)
                creep_tiles = static_cast<std::uint64_t>(
                    std::count_if(creep.grid->begin(), creep.grid->end(), [](std::uint16_t v) { return v != 0; }));
            MinimapFrame frame;
            frame.width = m.w;
            frame.height = m.h;
            frame.map_width = scenario.width;
            frame.map_height = scenario.height;
            frame.creep = world.creep;
            frame.creep_tiles = creep_tiles;
            frame.tick = world.tick;
            frame.match = match_generation;
            frame.fog = fog;
            frame.vision = world.vision ? &*world.vision : nullptr;
            // The fog drawing takes the viewer as a bit, unlike the dots and the tileset call,
            // which take the slot from viewer_slot.
            frame.viewer = viewer_bit(local_player);
            const vornakel::HdTerrain& terrain = *hd_terrain;
            // The lambda holds references to locals; that works because minimap_picture calls it
            // before returning and does not store it.
            const Framebuffer& picture =
                minimap_picture(minimap_cache, frame, [&](Framebuffer& into, std::int32_t x, std::int32_t y, float scale) {
                    terrain.draw(into, tileset, scenario, x, y, scale,
                                 {0, 0, static_cast<std::int32_t>(into.width), static_cast<std::int32_t>(into.height)},
                                 creep, live_options.game_color_cycling, tileset.cycle_step);
                });
            // The copy has to come before the tileset's call at the end, which is told by the mode
            // to keep what is there.
            copy_minimap_picture(fb, picture, m);
            mode = vornakel::MinimapMode::Keep;
        }
    }
    // The fog shades the cells only where it applies, as it does the HD picture and the battlefield.
    const vornakel::Vision* vision = fog && world.vision ? &*world.vision : nullptr;
    tileset.draw_minimap_with_terrain(fb, {m.x, m.y, m.w, m.h}, dots, view, vision, viewer, mode);
}

void App::draw_minimap_button(Framebuffer& fb) {
    if (!console_art || !console_art->dlg_hd || console_art->dlg_hd->frames.empty())
        return;
    const auto& frames = console_art->dlg_hd->frames;
    // Takes frame 4, or the last one when there are fewer; the test for empty frames above keeps
    // size() - 1 from wrapping.
    const vornakel::DdsImage& p = frames[std::min<std::size_t>(4, frames.size() - 1)];
    const vornakel::ui::Rect r = hud_control(HUD_TERRAIN_BUTTON);
    const float g = console_geometry(game_rect).g;
    // The image is drawn at three quarters of its size times the console scale: 80 pixels wide
    // becomes 60 at g = 1.
    const std::int32_t iw = vornakel::round_i32(static_cast<float>(p.width) * 0.75f * g);
    const std::int32_t ih = vornakel::round_i32(static_cast<float>(p.height) * 0.75f * g);
    // The image is centred in the control and then moved by 8 and 12 scaled units. At g = 1 a 60
    // pixel image in a 100 pixel control starts 20 + 8 = 28 pixels from its left edge.
    const std::int64_t x = std::int64_t{r.x} + vornakel::round_i32(8.0f * g) + (std::int64_t{r.w} - iw) / 2;
    const std::int64_t y = std::int64_t{r.y} + vornakel::round_i32(12.0f * g) + (std::int64_t{r.h} - ih) / 2;
    p.draw_scaled(fb, clamp_i32(x), clamp_i32(y), iw, ih);
}

}  // namespace qm_view

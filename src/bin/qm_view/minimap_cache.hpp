// The console minimap's caches, and the progress of the HD tile warm-up that the HD battlefield
// frame shares with the minimap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "render.hpp"
#include "render/tileset.hpp"
#include "sim/world.hpp"
#include "ui.hpp"
#include "vision.hpp"

namespace qm_view::minimap_cache {

// The camera of the previous HD frame: new cached bakes are allowed only while it stands still.
struct CameraPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const CameraPoint&, const CameraPoint&) = default;
};

// How far the warm-up of the HD terrain tiles has got, for one map tile array and tile size.
struct WarmProgress {
    std::size_t resume = 0;
    std::size_t tile_size = 0;
    const void* tiles = nullptr;  // identity of the map's tile array
    std::size_t tile_count = 0;
};

// Used on the main thread only.
inline thread_local CameraPoint LAST_CAMERA;
inline thread_local WarmProgress WARM;

}  // namespace qm_view::minimap_cache

namespace qm_view {

// The camera frame on the minimap is this many map pixels tall, whatever the battlefield's height.
inline constexpr std::int32_t MINIMAP_VIEW_HEIGHT = 368;
// A cached picture serves this many World ticks.
inline constexpr std::uint64_t MINIMAP_REUSE_TICKS = 8;

// Draws the HD terrain of the map into the whole of `into`, from map pixel (map_x, map_y) at
// `scale` window pixels per map pixel. `HdTerrain::draw` in the game; tests record the calls.
using MinimapTerrainDraw =
    std::function<void(vornakel::Framebuffer& into, std::int32_t map_x, std::int32_t map_y, float scale)>;

// The HD minimap picture kept between frames.
struct MinimapCache {
    vornakel::Framebuffer picture;          // terrain with fog, ready to copy
    std::vector<std::uint8_t> creep_mask;   // 0/1 per map tile, row-major, when the terrain was made
    vornakel::Framebuffer terrain;          // without fog
    std::int32_t width = 0, height = 0;     // the minimap rectangle's size
    std::uint64_t tick = 0;                 // World tick of the picture
    std::uint64_t creep_tiles = 0;          // creep tiles of the lookup when the terrain was made
    bool fog = false;                       // fog was applied to the picture
    std::uint64_t match = 0;                // the match the terrain shows; another one redraws it whole
};

// Tiles: the left column and top row included, the right column and bottom row excluded.
struct TileBox {
    std::int64_t c0 = 0, r0 = 0, c1 = 0, r1 = 0;
    bool operator==(const TileBox&) const = default;
};

// The part of the terrain a creep change redraws: the changed tiles with one around them
// (`dirty`, the only part replaced) and the larger box drawn so its edges are right (`drawing`,
// its start on whole minimap pixels), with the pixels of each.
struct MinimapPatch {
    TileBox dirty;
    TileBox drawing;
};

// The patch for a change from `old_mask` to `new_mask` on a map `map_width` x `map_height`
// tiles shown `width` pixels wide; none when no tile changed.
std::optional<MinimapPatch> minimap_patch(std::span<const std::uint8_t> old_mask,
                                          std::span<const std::uint8_t> new_mask, std::uint32_t map_width,
                                          std::uint32_t map_height, std::int32_t width);

// The pixel of tile column or row k on a minimap `width` pixels wide (rows use the width too).
std::int64_t minimap_tile_pixel(std::int64_t k, std::uint32_t map_width, std::int32_t width);

// What the HD picture of one frame depends on.
struct MinimapFrame {
    std::int32_t width = 0, height = 0;           // the minimap rectangle's size
    std::uint32_t map_width = 0, map_height = 0;  // tiles
    std::span<const std::uint8_t> creep;          // the World's per-tile creep map
    std::uint64_t creep_tiles = 0;                // creep tiles of the creep lookup
    std::uint64_t tick = 0;
    std::uint64_t match = 0;
    bool fog = false;
    const vornakel::Vision* vision = nullptr;     // darkens the picture when fog holds
    std::uint32_t viewer = 0;                     // the viewer's vision bit
};

// The picture for this frame: the cached one while it is valid (same size and fog flag, at most
// 7 ticks old), else one made again from the terrain, which is redrawn whole, patched around
// changed creep or kept, and then darkened by the fog.
const vornakel::Framebuffer& minimap_picture(std::optional<MinimapCache>& cache, const MinimapFrame& frame,
                                             const MinimapTerrainDraw& draw);

// Copies `picture` into `rect` of the frame, opaque and clipped; beyond the picture black.
void copy_minimap_picture(vornakel::Framebuffer& fb, const vornakel::Framebuffer& picture, vornakel::ui::Rect rect);

// The live units' dots for `viewer`, in unit-list order: own units, and every other unit without
// fog or the ones the viewer sees with it.
std::vector<vornakel::MinimapDot> live_minimap_dots(const vornakel::sim::World& world, std::uint8_t viewer, bool fog);

}  // namespace qm_view

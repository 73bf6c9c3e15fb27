// High-resolution terrain: the HD megatile pictures of one tileset, decoded lazily and cached per
// drawing size, the HD creep edge pictures, and the drawing of a whole game area from them.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/bytes.hpp"
#include "dds.hpp"
#include "map.hpp"
#include "render.hpp"
#include "render/tileset.hpp"

namespace vornakel::render {

// One HD creep edge picture with its alignment inside the tile.
struct CreepFrame {
    DdsImage image;
    std::uint8_t right_align = 0;   // non-zero: flush with the tile's right edge
    std::uint8_t bottom_align = 0;  // non-zero: flush with the tile's bottom edge
};

// Where the map has creep, as the battlefield view sees it: a snapshot whose parts are shared, so
// the several users of one frame do not each copy the whole map.
struct CreepView {
    using Grid = std::vector<std::uint16_t>;
    using Variants = std::map<std::pair<std::int32_t, std::int32_t>, std::uint8_t>;

    // Per map tile, row-major; 0 no creep, else the tile id to draw. Null: no tiles.
    std::shared_ptr<const Grid> grid;
    std::uint32_t width = 0;  // tiles; the height is grid->size() / width
    // Fixed variants of tiles, drawn as variant | 0x10 where the grid has creep. Null: none.
    std::shared_ptr<const Variants> variants;

    // The tile id to draw at a tile: 0 outside the grid or without creep, else its fixed variant
    // | 0x10 when it has one, else the grid value.
    std::uint16_t at(std::int64_t tx, std::int64_t ty) const;
};

// A decoded, resized and darkened megatile picture: size * size 0xAARRGGBB pixels.
using HdTile = std::shared_ptr<const std::vector<std::uint32_t>>;

inline constexpr std::uint64_t HD_TERRAIN_FILE_CAP = std::uint64_t{2} << 30;
// The tile cache holds at most this many pixels (512 MiB); a fuller cache starts over.
inline constexpr std::uint64_t HD_TILE_CACHE_PIXELS = std::uint64_t{1} << 27;
// Entries beyond this count are not read (megatile numbers are 16-bit).
inline constexpr std::size_t HD_MAX_ENTRIES = 65536;

class HdTerrain {
public:
    Bytes data;  // the whole megatile picture file
    std::vector<std::pair<std::size_t, std::size_t>> entries;  // (offset, length) of each DDS image
    std::vector<CreepFrame> creep_frames;

    // Reads "<name>.dds.vr4" (and the creep sheets) from "hd/tileset" below `root`; nothing when
    // the megatile file is missing, shorter than 20 bytes or holds no valid entry.
    static std::optional<HdTerrain> load(const std::filesystem::path& root, std::uint32_t era);
    // The megatile file's entries (no creep frames); nothing when it holds no valid entry.
    static std::optional<HdTerrain> parse(Bytes data);

    // The shared size x size picture of a megatile, or nothing without an entry or a decodable image.
    HdTile tile(std::uint64_t megatile, std::uint64_t size) const;

    // Does the megatile's classic art hold a water palette index of the tileset? Cached.
    bool is_water(const Tileset& tileset, std::uint32_t megatile) const;

    // Every visible tile of the game area `area` (window pixels); camera = the view's top-left
    // map pixel, scale = window pixels per map pixel.
    void draw(Framebuffer& fb, const Tileset& tileset, const map::Scenario& scenario, std::int32_t camera_x,
              std::int32_t camera_y, float scale, DdsRect area, const CreepView& creep, bool cycling,
              std::uint64_t step) const;

    std::size_t cached_tiles() const { return tile_cache_.size(); }
    std::uint64_t cached_pixels() const { return cached_pixels_; }

    // Pixels the tile cache may hold; a picture that would take it over empties it first, and one
    // larger than the whole budget is handed out without being kept.
    std::uint64_t tile_cache_budget = HD_TILE_CACHE_PIXELS;

private:
    // Single-thread caches, used on the drawing thread before the bands start.
    mutable std::unordered_map<std::uint64_t, HdTile> tile_cache_;  // key megatile << 32 | size
    mutable std::uint64_t cached_pixels_ = 0;
    mutable std::unordered_map<std::uint64_t, bool> shimmer_cache_;  // at most one per megatile
};

// Neighbour mask (bit 0 south-east .. bit 7 north-west) -> creep edge number 0..37.
const std::array<std::uint8_t, 256>& creep_edge_frame_table();

// The tile size of a window scale: max(round(32 * scale), 1).
std::int32_t hd_tile_size(float scale);

// The brightness factor of water pictures at a step: 1 + 0.08 sin(2 pi (step mod 16) / 16).
double shimmer_factor(bool cycling, std::uint64_t step);

}  // namespace vornakel::render

namespace vornakel {
using render::HdTerrain;
}  // namespace vornakel

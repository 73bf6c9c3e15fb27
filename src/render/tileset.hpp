// Classic tilesets: the cv5 / vx4ex / vr4 / wpe files of one terrain kind, turning tile ids into
// 32x32 pictures, with the optional creep sheet and HD2 substitute tiles, and the minimap terrain.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/bytes.hpp"
#include "core/files.hpp"
#include "dds.hpp"
#include "map.hpp"
#include "render.hpp"
#include "render/grp.hpp"
#include "vision.hpp"

namespace vornakel::render {

// The tileset name of a scenario's era number; every unknown era is "twilight".
std::string_view tileset_name(std::uint32_t era);

// Area-weighted, alpha-weighted resampling of a 0xAARRGGBB picture to w x h (straight alpha).
std::vector<std::uint32_t> downsample_rgba(std::span<const std::uint32_t> pixels, std::uint32_t src_w,
                                           std::uint32_t src_h, std::uint32_t w, std::uint32_t h);

// The HD2 substitute file's pictures, each reduced to 32 x 32 (an empty slot where an image does
// not decode); nothing for a file of 19 bytes or fewer or without a usable image.
std::optional<std::vector<std::optional<std::vector<std::uint32_t>>>> parse_hd2_tiles(ByteSpan data);

// One unit marker of the minimap.
struct MinimapDot {
    std::int32_t width = 0;   // pixels
    std::int32_t height = 0;
    std::int32_t x = 0;       // centre, map pixels
    std::int32_t y = 0;
    std::uint32_t colour = 0;  // owner's player colour
    std::uint8_t owner = 0;
    bool capped = false;       // at most 4 x 4 tiles
    bool highlighted = false;
};

// The camera's edges in map pixels.
struct MapView {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

inline constexpr std::size_t TILE_PIXELS = 32 * 32;

// What the minimap painter puts under the dots and the camera frame.
enum class MinimapMode : std::uint8_t {
    Black = 0,  // clears the rectangle
    Cells = 1,  // the tileset's per-cell colours, shaded by the fog when a vision is given
    Keep = 2,   // leaves the rectangle as it is (a picture drawn beforehand)
};

// Base files larger than this are refused; the retail ones are well below.
inline constexpr std::uint64_t TILESET_FILE_CAP = std::uint64_t{64} << 20;
// The HD2 tile file may hold one picture per megatile; the retail one is large.
inline constexpr std::uint64_t HD2_FILE_CAP = std::uint64_t{1} << 30;
inline constexpr std::size_t HD2_MAX_TILES = 65536;  // megatile numbers are 16-bit

struct TilesetError {
    FileError file;  // the first base file that could not be read
    std::string text() const { return "cannot load the tileset: " + file.message(); }
};

struct Tileset {
    std::string name;
    Bytes cv5;
    Bytes vx4ex;
    Bytes vr4;
    Palette palette{};       // live: palette cycling rewrites it
    Palette file_palette{};  // as read
    std::optional<Grp> creep_sheet;
    // Indexed by megatile; each present image is 32 x 32 0xAARRGGBB pixels, row-major.
    std::optional<std::vector<std::optional<std::vector<std::uint32_t>>>> hd2_tiles;
    std::vector<std::uint32_t> minimap_colours;  // map_width * map_height, row-major
    std::uint32_t map_width = 0;
    std::uint32_t map_height = 0;
    std::uint64_t cycle_step = 0;

    // Reads "<name>.cv5", ".vx4ex", ".vr4" and ".wpe" from `folder`; the creep sheet and the HD2
    // tiles come from "hd/tileset" and "hd2/tileset" beside it. Only the base files can fail.
    [[nodiscard]] static std::expected<Tileset, TilesetError> load(const std::filesystem::path& folder,
                                                                   std::uint32_t era,
                                                                   const map::Scenario& scenario);

    // Megatile of a tile id; 0 when its cv5 entry lies outside the file.
    std::uint32_t megatile(std::uint16_t tile) const;

    // One 32x32 tile with its top-left corner at (x, y), clipped to the frame.
    void draw_tile(Framebuffer& fb, std::uint16_t tile, std::int32_t x, std::int32_t y) const;
    // The same, writing only rows row_begin .. row_end - 1 of the frame (a band's share).
    void draw_tile_rows(Framebuffer& fb, std::uint16_t tile, std::int32_t x, std::int32_t y,
                        std::int32_t row_begin, std::int32_t row_end) const;

    // A whole minimap into `rect`: terrain cells (or black), fog shading, unit markers, view box.
    void draw_minimap_with_terrain(Framebuffer& fb, DdsRect rect, std::span<const MinimapDot> dots,
                                   MapView view, const Vision* fog, std::uint8_t viewing_player,
                                   bool terrain) const;
    // The same with the picture under the dots chosen by `mode`.
    void draw_minimap_with_terrain(Framebuffer& fb, DdsRect rect, std::span<const MinimapDot> dots,
                                   MapView view, const Vision* fog, std::uint8_t viewing_player,
                                   MinimapMode mode) const;
};

// Every tile of the scenario visible from camera (map pixels) at the frame's top-left, drawn
// 1:1 on band workers.
void draw_classic_terrain(Framebuffer& fb, const Tileset& tileset, const map::Scenario& scenario,
                          std::int32_t camera_x, std::int32_t camera_y);

// A run of palette indices, both ends inclusive, that rotates when the palette cycles.
struct CycleRange {
    std::uint16_t first = 0;
    std::uint16_t last = 0;
};
// The cycling ranges of a tileset by its name; none for a tileset that never cycles.
std::span<const CycleRange> cycle_ranges(std::string_view tileset_name);
// The live palette for World tick `tick`: with cycling on, rebuilt from the base palette once
// per step (tick / 3) with every range rotated by the step; with it off, the base palette again.
// The step last applied is kept in `cycle_step` (0: uncycled), so a frame without a new step
// does nothing.
void cycle_palette(Tileset& tileset, std::uint64_t tick, bool cycling);

}  // namespace vornakel::render

namespace vornakel {
using render::MinimapDot;
using render::MinimapMode;
using render::Tileset;
}  // namespace vornakel

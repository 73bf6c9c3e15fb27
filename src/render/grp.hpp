// Classic sprite sheets: palette-indexed frames with run-length coded rows, decoded once on load,
// and the ways of drawing them into a Framebuffer (palette, team colour, glow, remap).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/bytes.hpp"
#include "render.hpp"

namespace vornakel::render {

// A 0x00RRGGBB colour.
using Rgb = std::uint32_t;

using Palette = std::array<Rgb, 256>;

// One decoded frame: w * h palette indices, row-major, 0 transparent.
struct GrpFrame {
    std::vector<std::uint8_t> pixels;
    std::uint32_t x = 0;  // left offset inside the cell
    std::uint32_t y = 0;  // top offset inside the cell
    std::uint32_t w = 0;  // 0 for an empty frame
    std::uint32_t h = 0;
    // The opaque runs of each row (row r's are runs[row_runs[r]] .. runs[row_runs[r + 1] - 1]), so
    // drawing visits only pixels that write, without testing each for transparency.
    struct Run {
        std::uint8_t start = 0;
        std::uint8_t len = 0;
    };
    std::vector<Run> runs;
    std::vector<std::uint32_t> row_runs;  // h + 1 entries for a non-empty frame
};

struct Grp {
    std::vector<GrpFrame> frames;
    std::uint32_t width = 0;   // cell width, 1..65535
    std::uint32_t height = 0;  // cell height, 1..65535

    static constexpr std::uint32_t MAX_FRAMES = 2400;

    // Nothing when the bytes are not a whole valid sheet; never a partial one.
    static std::optional<Grp> parse(ByteSpan bytes);
};

// The classic unit sprites: the unit palette and one sheet per unit type. Types that share a
// picture hold copies of their own.
struct SpriteBank {
    Palette palette{};
    std::map<std::uint16_t, Grp> sheets;
};

// The colour rule of draw_grp_posed.
struct GrpPaint {
    enum Kind : std::uint8_t { Palette = 0, Team = 1, Glow = 2 };
    Kind kind = Palette;
    Rgb colour = 0;
};

// Palette remap of one tileset and effect kind: a row per sprite shade, 256 target indices per row.
struct RemapTable {
    std::vector<std::uint8_t> table;  // rows * 256
    unsigned rows = 0;                // >= 1
    Palette palette{};
    // Framebuffer colour -> nearest palette index; grows while drawing, one drawing call at a time,
    // and starts over when full: a frame of many distinct colours must not make it huge.
    mutable std::unordered_map<std::uint32_t, std::uint8_t> memo;
    static constexpr std::size_t MEMO_LIMIT = std::size_t{1} << 16;

    // From an 8-bit run-length PCX picture exactly 256 pixels wide (its lines may be padded
    // longer): its scan lines give the rows, its trailing palette the colours.
    static std::optional<RemapTable> from_pcx(ByteSpan bytes);

    // The palette index nearest to a colour (squared RGB distance, lowest index on ties), memoised.
    std::uint8_t nearest(std::uint32_t colour) const;
};

// Draws one frame with the sheet's cell centred on (x, y); the frame number is clamped to the last.
void draw_grp_posed(Framebuffer& fb, const Grp& grp, std::size_t frame, const Palette& palette,
                    std::int32_t x, std::int32_t y, bool mirrored, GrpPaint paint);

// Draws one frame translucently: each pixel's value picks a table row, the colour under it a column.
void draw_grp_remapped(Framebuffer& fb, const Grp& grp, std::size_t frame, std::int32_t x,
                       std::int32_t y, bool mirrored, const RemapTable& remap);

}  // namespace vornakel::render

namespace vornakel {
using render::Grp;
using render::GrpFrame;
using render::GrpPaint;
using render::RemapTable;
using render::SpriteBank;
using render::Rgb;
}  // namespace vornakel

// The outline path's own flattener and signed-area coverage rasteriser.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "text/sfnt.hpp"

namespace vornakel::text {

// The pixel array drawing writes into: 0x00RRGGBB, row stride = width.
struct Canvas {
    std::uint32_t* pixels = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// The frame blend (old * (255 - a) + colour * a) / 255 per channel, with red and blue computed
// side by side in 16-bit lanes; (x + 1 + (x >> 8)) >> 8 equals x / 255 for every x up to 255 * 255.
inline std::uint32_t blend_fast(std::uint32_t d, std::uint32_t s, std::uint32_t a) {
    const std::uint32_t na = 255 - a;
    std::uint32_t rb = (d & 0xFF00FF) * na + (s & 0xFF00FF) * a;
    std::uint32_t g = ((d >> 8) & 0xFF) * na + ((s >> 8) & 0xFF) * a;
    rb = ((rb + 0x010001 + ((rb >> 8) & 0xFF00FF)) >> 8) & 0xFF00FF;
    g = (g + 1 + (g >> 8)) >> 8;
    return rb | (g << 8);
}

// A map from coverage byte to alpha: as bytes, and as words holding the alpha in both 16-bit
// halves, the form the eight-pixel blender gathers. Entry 0 must be 0.
struct AlphaMap {
    const std::uint8_t* bytes = nullptr;
    const std::uint32_t* pairs = nullptr;
};

// Blends rows of n coverage cells into rows of n pixels: cell v gives alpha alpha_of[v] and a
// cell of 0 leaves its pixel untouched. The same pixels as blend_fast on every covered cell.
// `room` (at least n) is how many pixels of each frame row start at its first pixel: the last
// few cells of a row may be done in a group that reads and rewrites, unchanged, up to three
// pixels after them.
void blend_rows(std::uint32_t* dst, std::size_t dst_stride, const std::uint8_t* src, std::size_t src_stride,
                std::size_t n, std::size_t rows, std::uint32_t colour, AlphaMap alpha_of, std::size_t room);
// The same without the wide vector unit (four pixels at a time with SSE2); blend_rows uses it
// on processors without AVX2.
void blend_rows_baseline(std::uint32_t* dst, std::size_t dst_stride, const std::uint8_t* src,
                         std::size_t src_stride, std::size_t n, std::size_t rows, std::uint32_t colour,
                         const std::uint8_t* alpha_of, std::size_t room);

// One blend of a glyph drawn at an offset of (dx, dy) pixels (each 0 or 1) from the glyph's own
// position: cell v gives alpha alpha_of[v] (entry 0 must be 0) toward colour.
struct Splat {
    std::int32_t dx = 0, dy = 0;
    std::uint32_t colour = 0;
    const std::uint8_t* alpha_of = nullptr;
};
// Largest glyph bitmap blend_splats takes.
inline constexpr std::size_t SPLAT_MAX_W = 48, SPLAT_MAX_H = 63;
// Draws the splats of one glyph (w x h coverage cells with its top-left cell at (x, y)) in one pass:
// each pixel goes through its blends in the order given, exactly as blend_rows called once per
// splat would leave it. Returns false, drawing nothing, when the glyph is larger than the limits
// above or the processor has no AVX2; the caller then blends splat by splat.
bool blend_splats(const Canvas& canvas, const std::uint8_t* cells, std::size_t w, std::size_t h, std::int64_t x,
                  std::int64_t y, const Splat* splats, std::size_t count);

// Turns a glyph outline (font units, y up) into line segments in bitmap coordinates (y down).
// Quadratics become 8 segments and cubics 12, so the result does not depend on a tolerance.
struct Flatten final : sfnt::OutlineSink {
    struct Segment {
        float x0, y0, x1, y1;
        bool operator==(const Segment&) const = default;
    };
    struct Point {
        float x = 0, y = 0;
    };

    std::vector<Segment> segments;
    Point start;
    Point current;
    float scale = 1;
    float x_offset = 0;
    float y_offset = 0;

    Point map(float x, float y) const { return {x_offset + x * scale, y_offset - y * scale}; }

    void move_to(float x, float y) override;
    void line_to(float x, float y) override;
    void quad_to(float x1, float y1, float x, float y) override;
    void curve_to(float x1, float y1, float x2, float y2, float x, float y) override;
    void close() override;
};

// Coverage (0..1 per cell, before the gamma) of the segments over a width x height grid,
// by signed-area accumulation: windings add, so equal windings saturate at 1 and opposite
// ones cancel.
std::vector<float> accumulate_coverage(const std::vector<Flatten::Segment>& segments, std::size_t width,
                                       std::size_t height);

// The outline path's fixed gamma (exponent 1.2) from coverage 0..1 to a byte.
std::uint8_t web_gamma(float coverage);

}  // namespace vornakel::text

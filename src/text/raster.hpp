// The outline path's own flattener and signed-area coverage rasteriser.
#pragma once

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

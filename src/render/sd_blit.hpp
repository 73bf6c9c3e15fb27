// The classic scaler: stretches the world buffer (one pixel per world pixel) into the window
// frame, row band by row band, in nearest or smooth (bilinear) sampling.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace vornakel::sd_blit {

inline constexpr std::uint8_t NEAREST = 1;  // any other mode samples smoothly

// One window column to fill and, for smooth sampling, its two source columns and the weight
// (0 to 256) of the right one.
struct Column {
    std::size_t dst = 0;
    std::size_t x0 = 0;
    std::size_t x1 = 0;
    std::uint32_t weight = 0;
};

// Shared read-only by every band of one scaling call.
struct BlitParams {
    std::size_t row_width = 0;  // window pixels per row; 0 is a caller error
    std::uint8_t mode = NEAREST;
    float scale = 1.0f;        // window pixels per source pixel
    float last_row = 0.0f;     // largest source row sampled
    std::size_t stride = 0;    // source pixels per row
    std::span<const Column> columns;
    std::int32_t origin_x = 0;   // window column of source column 0 (nearest)
    float last_column = 0.0f;    // largest source column sampled (nearest)
    std::span<const std::uint32_t> source;  // 0x00RRGGBB, row after row
    std::size_t source_rows = 0;            // smooth
};

// The band worker: fills the listed columns of every whole row of `band`, whose first row is
// window row `first_row`. Trailing pixels of a partial row are left alone. Throws
// std::invalid_argument for a zero row width and std::out_of_range for an index outside the
// source or the row.
struct BandWorker {
    const BlitParams& params;
    void operator()(std::size_t first_row, std::span<std::uint32_t> band) const;
};

// Runs the worker over `pixels` in bands on the band threads (`threads` 0: the platform's
// count). A band that failed is reported as its message, never thrown.
std::expected<void, std::string> blit_scaled_at(std::span<std::uint32_t> pixels, const BlitParams& params,
                                                unsigned threads = 0);

}  // namespace vornakel::sd_blit

// Shared helpers of the drawing primitives: saturating float conversions, the rounded-rectangle
// distances and clipped pixel ranges.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>

#include "core/pixel_math.hpp"
#include "render.hpp"

// Hot row loops get an AVX2 copy picked at load time; the plain copy is the same code.
#if defined(__x86_64__)
#define VK_UI_HOT __attribute__((target_clones("avx2", "default")))
#else
#define VK_UI_HOT
#endif

namespace vornakel::ui::detail {

// Row kernels shared by the primitives (rows.cpp).
void darken_row(std::uint32_t* p, std::size_t n, std::uint32_t a);
void blend_row(std::uint32_t* p, std::size_t n, std::uint32_t colour, std::uint32_t a);
void dim_row(std::uint32_t* p, std::size_t n);
// A layer laid over n pixels: per channel min((mul * d + 127) / 255 + add, 255), the top byte 0,
// and pixels with factor 0xFFFFFF and add 0 left whole.
void layer_row(const std::uint32_t* add, const std::uint32_t* mul, std::uint32_t* d, std::size_t n);
// For tests: false runs the four-pixel forms even where the CPU has AVX2; true follows the CPU again.
void use_wide_rows(bool on);

// Float to integer with saturation at half the i64 range, so that pixel bounds made from it may
// be offset by a few without overflow; not-a-number gives 0.
inline std::int64_t sat_i64_half(double v) {
    if (!(v == v))
        return 0;
    if (v <= -9.0e18)
        return INT64_MIN / 2;
    if (v >= 9.0e18)
        return INT64_MAX / 2;
    return static_cast<std::int64_t>(v);
}

// A half-open pixel range already clipped to the frame; empty when lo >= hi.
struct Span {
    std::int64_t lo = 0, hi = 0;
    bool empty() const { return lo >= hi; }
};
inline Span clip_span(std::int64_t lo, std::int64_t hi, std::uint32_t size) {
    return {std::max<std::int64_t>(lo, 0), std::min<std::int64_t>(hi, size)};
}

// Below this many pixels a pass runs on the calling thread: waking the band workers costs more.
inline constexpr std::size_t BAND_MIN_PIXELS = std::size_t{1} << 17;

// Runs rows_fn(lo, hi) over the frame rows rows.lo .. rows.hi - 1, split into bands on the band
// workers when the pass touches enough pixels (`cols` a row); rows_fn must touch only its rows.
template <class F>
void for_row_bands(Framebuffer& fb, Span rows, std::size_t cols, F&& rows_fn) {
    if (rows.empty())
        return;
    const std::size_t n = static_cast<std::size_t>(rows.hi - rows.lo);
    if (n * cols < BAND_MIN_PIXELS || fb.width == 0) {
        rows_fn(rows.lo, rows.hi);
        return;
    }
    const std::span<std::uint32_t> area(fb.pixels.data() + static_cast<std::size_t>(rows.lo) * fb.width,
                                        n * fb.width);
    render::par_bands(area, fb.width, [&](std::size_t first_row, std::span<std::uint32_t> band) {
        const std::int64_t lo = rows.lo + static_cast<std::int64_t>(first_row);
        rows_fn(lo, lo + static_cast<std::int64_t>(band.size() / fb.width));
    });
}

// Rounded rectangle distances: centre (cx, cy), half sizes (hw, hh), radius r.
struct RoundedBox {
    float cx = 0, cy = 0, hw = 0, hh = 0, r = 0;

    float qx(float sx) const { return std::fabs(sx - cx) + r - hw; }
    float qy(float sy) const { return std::fabs(sy - cy) + r - hh; }
    // The corner distance: never below -r.
    static float corner(float qx, float qy, float r) {
        const float mx = std::max(qx, 0.0f), my = std::max(qy, 0.0f);
        return std::sqrt(mx * mx + my * my) - r;
    }
    // The exact signed distance to the outline.
    static float box(float qx, float qy, float r) {
        // Away from the corners the root is of 0: skip it, the sum is the same.
        if (qx <= 0.0f && qy <= 0.0f)
            return std::max(qx, qy) - r;
        const float mx = std::max(qx, 0.0f), my = std::max(qy, 0.0f);
        return std::sqrt(mx * mx + my * my) + std::min(std::max(qx, qy), 0.0f) - r;
    }
    float dc(float sx, float sy) const { return corner(qx(sx), qy(sy), r); }
    float db(float sx, float sy) const { return box(qx(sx), qy(sy), r); }
};

inline constexpr float SUB[4] = {0.125f, 0.375f, 0.625f, 0.875f};

inline std::uint32_t* row_ptr(Framebuffer& fb, std::int64_t y) {
    return fb.pixels.data() + static_cast<std::size_t>(y) * fb.width;
}

}  // namespace vornakel::ui::detail

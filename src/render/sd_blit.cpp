#include "render/sd_blit.hpp"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <vector>

#include "render.hpp"

namespace vornakel::sd_blit {

namespace {

// floor(v) clamped to 0 .. hi; NaN gives 0.
std::size_t floor_clamped(float v, float hi) {
    const float f = std::floor(v);
    if (!(f > 0.0f))
        return 0;
    return static_cast<std::size_t>(std::min(f, std::max(hi, 0.0f)));
}

// Whether the table fills one run of neighbouring columns left to right (the usual case).
bool contiguous(std::span<const Column> columns) {
    for (std::size_t i = 1; i < columns.size(); ++i)
        if (columns[i].dst != columns[0].dst + i)
            return false;
    return true;
}

void nearest_rows(const BlitParams& p, std::size_t first_row, std::span<std::uint32_t> band,
                  std::size_t rows) {
    // The source column of each table entry is the same on every row: worked out once per band.
    std::vector<std::size_t> sx(p.columns.size());
    std::size_t widest = 0;
    for (std::size_t i = 0; i < p.columns.size(); ++i) {
        const Column& c = p.columns[i];
        if (c.dst >= p.row_width)
            throw std::out_of_range("column beyond the row");
        const auto diff = static_cast<std::int32_t>(static_cast<std::int64_t>(c.dst) - p.origin_x);
        sx[i] = floor_clamped(static_cast<float>(diff) / p.scale, p.last_column);
        widest = std::max(widest, sx[i]);
    }
    if (p.columns.empty())
        return;
    const bool run = contiguous(p.columns);
    const std::size_t d0 = p.columns[0].dst, n = p.columns.size();
    std::size_t previous = SIZE_MAX;
    for (std::size_t k = 0; k < rows; ++k) {
        const float y = static_cast<float>(first_row + k);
        const std::size_t base = floor_clamped(y / p.scale, p.last_row) * p.stride;
        if (base + widest >= p.source.size())
            throw std::out_of_range("source index beyond the buffer");
        std::uint32_t* row = band.data() + k * p.row_width;
        if (!run) {
            for (std::size_t i = 0; i < n; ++i)
                row[p.columns[i].dst] = p.source[base + sx[i]];
            continue;
        }
        // Rows that sample the same source row are equal: the one above is copied.
        if (base == previous) {
            std::copy_n(row - p.row_width + d0, n, row + d0);
            continue;
        }
        previous = base;
        const std::uint32_t* src = p.source.data() + base;
        std::uint32_t* dst = row + d0;
        for (std::size_t i = 0; i < n; ++i)
            dst[i] = src[sx[i]];
    }
}

// Red and blue side by side in one 64-bit lane, 32 bits apart; green alone.
constexpr std::uint64_t rb_lanes(std::uint32_t v) {
    return std::uint64_t{v & 0xFFu} | std::uint64_t{v & 0xFF0000u} << 16;
}

void smooth_rows(const BlitParams& p, std::size_t first_row, std::span<std::uint32_t> band,
                 std::size_t rows) {
    if (p.source_rows == 0)
        throw std::out_of_range("no source rows");
    std::size_t widest = 0;
    for (const Column& c : p.columns) {
        if (c.dst >= p.row_width)
            throw std::out_of_range("column beyond the row");
        widest = std::max({widest, c.x0, c.x1});
    }
    if (p.columns.empty())
        return;
    // The vertical mix of the two source rows, per source column and channel, kept exact
    // (a x (256 - wy) + c x wy, at most 65280) so the one rounding comes after the horizontal mix:
    // ((b w + a (256 - w)) (256 - wy) + (d w + c (256 - w)) wy + 32768) >> 16, regrouped.
    std::vector<std::uint64_t> mix_rb(widest + 1);
    std::vector<std::uint32_t> mix_g(widest + 1);
    for (std::size_t k = 0; k < rows; ++k) {
        const float y = static_cast<float>(first_row + k);
        float fy = (y + 0.5f) / p.scale - 0.5f;
        fy = std::min(p.last_row, std::max(0.0f, fy));
        if (std::isnan(fy))
            fy = 0.0f;
        const float fy0 = std::floor(fy);
        const auto y0 = static_cast<std::size_t>(fy0);
        const std::size_t y1 = std::min(y0 + 1, p.source_rows - 1);
        const float fw = (fy - fy0) * 256.0f;
        const std::uint32_t wy = fw > 0.0f ? std::min(static_cast<std::uint32_t>(fw), 255u) : 0u;
        const std::size_t r0 = y0 * p.stride, r1 = y1 * p.stride;
        if (std::max(r0, r1) + widest >= p.source.size())
            throw std::out_of_range("source index beyond the buffer");
        const std::uint32_t iwy = 256 - wy;
        const std::uint32_t* top = p.source.data() + r0;
        const std::uint32_t* bottom = p.source.data() + r1;
        for (std::size_t x = 0; x <= widest; ++x) {
            mix_rb[x] = rb_lanes(top[x]) * iwy + rb_lanes(bottom[x]) * wy;
            mix_g[x] = ((top[x] >> 8) & 0xFFu) * iwy + ((bottom[x] >> 8) & 0xFFu) * wy;
        }
        std::uint32_t* row = band.data() + k * p.row_width;
        for (const Column& c : p.columns) {
            const std::uint32_t w = std::min(c.weight, 256u), iw = 256 - w;
            // Each lane stays below 2^25, and the weights add up to 256 x 256: no channel
            // passes 255.
            const std::uint64_t v_rb =
                ((mix_rb[c.x1] * w + mix_rb[c.x0] * iw + 0x0000800000008000ull) >> 16) & 0x000000FF000000FFull;
            const std::uint32_t v_g = (mix_g[c.x1] * w + mix_g[c.x0] * iw + 32768u) >> 16;
            row[c.dst] = static_cast<std::uint32_t>(v_rb & 0xFFu) | v_g << 8 |
                         static_cast<std::uint32_t>(v_rb >> 32) << 16;
        }
    }
}

}  // namespace

void BandWorker::operator()(std::size_t first_row, std::span<std::uint32_t> band) const {
    const BlitParams& p = params;
    if (p.row_width == 0)
        throw std::invalid_argument("chunk size must be non-zero");
    const std::size_t rows = band.size() / p.row_width;
    if (p.mode == NEAREST)
        nearest_rows(p, first_row, band, rows);
    else
        smooth_rows(p, first_row, band, rows);
}

std::expected<void, std::string> blit_scaled_at(std::span<std::uint32_t> pixels, const BlitParams& params,
                                                unsigned threads) {
    const BandWorker worker{params};
    try {
        if (threads == 0)
            render::par_bands(pixels, params.row_width, worker);
        else
            render::par_bands_on(threads, pixels, params.row_width, worker);
    } catch (const std::exception& e) {
        return std::unexpected(std::string(e.what()));
    } catch (...) {
        return std::unexpected(std::string("a scoped thread panicked"));
    }
    return {};
}

}  // namespace vornakel::sd_blit

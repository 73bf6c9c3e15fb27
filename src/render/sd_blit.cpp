#include "render/sd_blit.hpp"

#include <algorithm>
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

void nearest_rows(const BlitParams& p, std::size_t first_row, std::span<std::uint32_t> band,
                  std::size_t rows) {
    // The source column of each table entry is the same on every row: worked out once per band.
    std::vector<std::size_t> sx(p.columns.size());
    for (std::size_t i = 0; i < p.columns.size(); ++i) {
        const Column& c = p.columns[i];
        if (c.dst >= p.row_width)
            throw std::out_of_range("column beyond the row");
        const auto diff = static_cast<std::int32_t>(static_cast<std::int64_t>(c.dst) - p.origin_x);
        sx[i] = floor_clamped(static_cast<float>(diff) / p.scale, p.last_column);
    }
    for (std::size_t k = 0; k < rows; ++k) {
        const float y = static_cast<float>(first_row + k);
        const std::size_t base = floor_clamped(y / p.scale, p.last_row) * p.stride;
        std::uint32_t* row = band.data() + k * p.row_width;
        for (std::size_t i = 0; i < p.columns.size(); ++i) {
            const std::size_t at = base + sx[i];
            if (at >= p.source.size())
                throw std::out_of_range("source index beyond the buffer");
            row[p.columns[i].dst] = p.source[at];
        }
    }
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
        if (std::max(r0, r1) + widest >= p.source.size() && !p.columns.empty())
            throw std::out_of_range("source index beyond the buffer");
        std::uint32_t* row = band.data() + k * p.row_width;
        const std::uint32_t iwy = 256 - wy;
        for (const Column& c : p.columns) {
            const std::uint32_t w = std::min(c.weight, 256u), iw = 256 - w;
            const std::uint32_t a = p.source[r0 + c.x0], b = p.source[r0 + c.x1];
            const std::uint32_t cc = p.source[r1 + c.x0], d = p.source[r1 + c.x1];
            std::uint32_t out = 0;
            for (unsigned shift = 0; shift < 24; shift += 8) {
                const auto ch = [shift](std::uint32_t v) { return (v >> shift) & 0xFFu; };
                const std::uint32_t top = ch(b) * w + ch(a) * iw;
                const std::uint32_t bottom = ch(d) * w + ch(cc) * iw;
                const std::uint32_t v = std::min((top * iwy + bottom * wy + 32768u) >> 16, 255u);
                out |= v << shift;
            }
            row[c.dst] = out;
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

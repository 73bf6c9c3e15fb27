// Smooth fog of war and column stretch.
#include "render/fog.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/pixel_math.hpp"

namespace vornakel::render {

namespace {

struct FogColumn {
    std::uint32_t x0;
    std::uint32_t x1;
    float fx;
};

}  // namespace

void draw_fog_smooth(Framebuffer& fb, std::uint32_t map_width, std::uint32_t map_height,
                     const Vision* vision, std::uint32_t player, std::int32_t camera_x, float scale,
                     std::int32_t camera_y, DdsRect view) {
    // A world without vision gives a grid of zeros, which changes no pixel.
    if (vision == nullptr || map_width == 0 || map_height == 0 || !(scale > 0)) return;
    const std::int64_t cols = std::int64_t{ceil_i32(static_cast<float>(view.w) / scale / 32.0f)} + 9;
    const std::int64_t rows = std::int64_t{ceil_i32(static_cast<float>(view.h) / scale / 32.0f)} + 9;
    if (cols <= 0 || rows <= 0) return;
    if (static_cast<std::uint64_t>(cols) * static_cast<std::uint64_t>(rows) * 16 > FOG_MAX_FINE_CELLS) return;

    const std::int64_t py0 = std::max<std::int64_t>(view.y, 0);
    const std::int64_t py1 = std::min<std::int64_t>(std::int64_t{view.y} + view.h, fb.height);
    const std::int64_t px0 = std::max<std::int64_t>(view.x, 0);
    const std::int64_t px1 = std::min<std::int64_t>(std::int64_t{view.x} + view.w, fb.width);
    if (py0 >= py1 || px0 >= px1) return;

    const std::int64_t gx0 = camera_x / 32 - 4;
    const std::int64_t gy0 = camera_y / 32 - 4;

    // Coarse values, one per tile (edge tiles repeat beyond the map).
    std::vector<std::uint16_t> coarse(static_cast<std::size_t>(cols * rows));
    bool any = false;
    for (std::int64_t cy = 0; cy < rows; ++cy) {
        const std::int64_t ty = std::clamp<std::int64_t>(gy0 + cy, 0, std::int64_t{map_height} - 1);
        for (std::int64_t cx = 0; cx < cols; ++cx) {
            const std::int64_t tx = std::clamp<std::int64_t>(gx0 + cx, 0, std::int64_t{map_width} - 1);
            std::uint16_t v = 255;
            if (vision->explored_by(player, tx, ty)) v = vision->sees(player, tx, ty) ? 0 : 150;
            coarse[static_cast<std::size_t>(cy * cols + cx)] = v;
            any = any || v != 0;
        }
    }
    if (!any) return;  // everything seen: every pixel stays

    // Fine grid by repetition, then the 11 x 11 box blur with edge cells repeating. The sums of
    // the whole-number cells stay exact in integers; one division makes the mean.
    const std::size_t fw = static_cast<std::size_t>(4 * cols);
    const std::size_t fh = static_cast<std::size_t>(4 * rows);
    const auto fine_at = [&](std::size_t i, std::size_t j) {
        return static_cast<std::uint32_t>(coarse[(j / 4) * static_cast<std::size_t>(cols) + i / 4]);
    };
    const auto clampi = [](std::int64_t v, std::size_t n) {
        return static_cast<std::size_t>(std::clamp<std::int64_t>(v, 0, static_cast<std::int64_t>(n) - 1));
    };
    std::vector<std::uint32_t> hsum(fw * fh);
    for (std::size_t j = 0; j < fh; j += 4) {  // rows of one coarse row are equal
        std::uint32_t* out = hsum.data() + j * fw;
        std::uint32_t s = 0;
        for (std::int64_t k = -5; k <= 5; ++k) s += fine_at(clampi(k, fw), j);
        for (std::size_t i = 0; i < fw; ++i) {
            out[i] = s;
            s += fine_at(clampi(static_cast<std::int64_t>(i) + 6, fw), j);
            s -= fine_at(clampi(static_cast<std::int64_t>(i) - 5, fw), j);
        }
        for (std::size_t r = 1; r < 4; ++r) std::copy(out, out + fw, hsum.data() + (j + r) * fw);
    }
    std::vector<float> fine(fw * fh);
    std::vector<std::uint32_t> vs(fw, 0);
    for (std::int64_t k = -5; k <= 5; ++k) {
        const std::uint32_t* row = hsum.data() + clampi(k, fh) * fw;
        for (std::size_t i = 0; i < fw; ++i) vs[i] += row[i];
    }
    for (std::size_t j = 0; j < fh; ++j) {
        float* out = fine.data() + j * fw;
        for (std::size_t i = 0; i < fw; ++i) out[i] = static_cast<float>(vs[i]) / 121.0f;
        const std::uint32_t* add = hsum.data() + clampi(static_cast<std::int64_t>(j) + 6, fh) * fw;
        const std::uint32_t* sub = hsum.data() + clampi(static_cast<std::int64_t>(j) - 5, fh) * fw;
        for (std::size_t i = 0; i < fw; ++i) vs[i] = vs[i] + add[i] - sub[i];
    }

    // Horizontal sampling, once per column (the + 16 is part of the horizontal formula only).
    const auto last_x = static_cast<float>(fw - 1);
    std::vector<FogColumn> columns(static_cast<std::size_t>(px1 - px0));
    for (std::int64_t px = px0; px < px1; ++px) {
        const float sx = (static_cast<float>(camera_x) + static_cast<float>(px - view.x) / scale + 16.0f -
                          static_cast<float>(gx0 * 32)) / 8.0f - 0.5f;
        const float fl = std::floor(sx);
        columns[static_cast<std::size_t>(px - px0)] = {
            static_cast<std::uint32_t>(std::clamp(fl, 0.0f, last_x)),
            static_cast<std::uint32_t>(std::clamp(fl + 1.0f, 0.0f, last_x)), sx - fl};
    }

    const auto last_y = static_cast<float>(fh - 1);
    const std::size_t width = fb.width;
    const auto alpha_of = [](float v) -> std::int16_t { return v > 0.5f ? static_cast<std::int16_t>(round_byte(v)) : 0; };
    const auto band = [&](std::size_t first_row, std::span<std::uint32_t> pixels) {
        // Per fine column of the row: the alpha when the cell pair of its columns is flat
        // horizontally (the bilinear value then does not depend on fx), else -1.
        std::vector<std::int16_t> flat(fw);
        std::vector<std::uint8_t> alpha(static_cast<std::size_t>(px1 - px0));
        const std::size_t nrows = pixels.size() / width;
        for (std::size_t r = 0; r < nrows; ++r) {
            const auto py = static_cast<std::int64_t>(first_row + r) + py0;
            const float sy = (static_cast<float>(py - view.y) / scale + static_cast<float>(camera_y) -
                              static_cast<float>(gy0 * 32)) / 8.0f - 0.5f;
            const float fl = std::floor(sy);
            const auto y0 = static_cast<std::size_t>(std::clamp(fl, 0.0f, last_y));
            const auto y1 = static_cast<std::size_t>(std::clamp(fl + 1.0f, 0.0f, last_y));
            const float fy = sy - fl;
            const float* row0 = fine.data() + y0 * fw;
            const float* row1 = fine.data() + y1 * fw;
            bool any_fog = false;
            for (std::size_t i = 0; i < fw; ++i) {
                const std::size_t j = std::min(i + 1, fw - 1);
                if (row0[i] == row0[j] && row1[i] == row1[j]) {
                    const float g00 = row0[i], g10 = row1[i];
                    flat[i] = g00 + g10 == 0.0f ? 0 : alpha_of(g00 + (g10 - g00) * fy);
                } else {
                    flat[i] = -1;
                }
                any_fog = any_fog || flat[i] != 0;
            }
            if (!any_fog) continue;  // the whole row is seen
            // First the alpha of every pixel, then one pass that darkens (a = 0 keeps the pixel).
            for (std::int64_t px = px0; px < px1; ++px) {
                const FogColumn& c = columns[static_cast<std::size_t>(px - px0)];
                std::int16_t a = flat[c.x0];  // x1 is x0 + 1, or x0 itself at the clamped ends
                if (a < 0) {
                    const float g00 = row0[c.x0], g01 = row0[c.x1], g10 = row1[c.x0], g11 = row1[c.x1];
                    const float top = g00 + (g01 - g00) * c.fx;
                    const float bottom = g10 + (g11 - g10) * c.fx;
                    a = g00 + g01 + g10 + g11 == 0.0f ? 0 : alpha_of(top + (bottom - top) * fy);
                }
                alpha[static_cast<std::size_t>(px - px0)] = static_cast<std::uint8_t>(a);
            }
            std::uint32_t* dst = pixels.data() + r * width + px0;
            const std::size_t n = static_cast<std::size_t>(px1 - px0);
            for (std::size_t i = 0; i < n; ++i) {
                const std::uint32_t d = dst[i];
                const std::uint32_t a = alpha[i];
                const std::uint32_t k = 255 - a;
                const auto ch = [k](std::uint32_t v) {
                    const std::uint32_t x = v * k;
                    return (x + 1 + (x >> 8)) >> 8;  // x / 255, exact up to 255 * 255
                };
                const std::uint32_t out = (ch((d >> 16) & 0xFF) << 16) | (ch((d >> 8) & 0xFF) << 8) | ch(d & 0xFF);
                dst[i] = a == 0 ? d : out;
            }
        }
    };
    const auto span = std::span<std::uint32_t>(fb.pixels).subspan(static_cast<std::size_t>(py0) * width,
                                                                 static_cast<std::size_t>(py1 - py0) * width);
    par_bands(span, width, band);
}

void stretch_columns(Framebuffer& fb, std::int32_t x0, std::int32_t source_width, std::int32_t output_width) {
    if (source_width <= 0 || output_width <= 0 || x0 < 0 || fb.height == 0) return;
    if (std::int64_t{x0} + output_width > fb.width || std::int64_t{x0} + source_width > fb.width) return;
    struct Tap {
        std::uint32_t i0, i1, w;
    };
    const auto src = static_cast<std::size_t>(source_width);
    const float ratio = static_cast<float>(source_width) / static_cast<float>(output_width);
    std::vector<Tap> taps(static_cast<std::size_t>(output_width));
    for (std::size_t i = 0; i < taps.size(); ++i) {
        const float s = std::max((static_cast<float>(i) + 0.5f) * ratio - 0.5f, 0.0f);
        const auto i0 = std::min(static_cast<std::size_t>(std::floor(s)), src - 1);
        const auto i1 = std::min(i0 + 1, src - 1);
        const float w = std::round((s - static_cast<float>(i0)) * 256.0f);
        taps[i] = {static_cast<std::uint32_t>(i0), static_cast<std::uint32_t>(i1),
                   w > 0 ? static_cast<std::uint32_t>(w) : 0u};
    }
    const std::size_t width = fb.width;
    const auto band = [&](std::size_t, std::span<std::uint32_t> pixels) {
        std::vector<std::uint32_t> scratch(src);
        const std::size_t nrows = pixels.size() / width;
        for (std::size_t r = 0; r < nrows; ++r) {
            std::uint32_t* row = pixels.data() + r * width + x0;
            std::copy(row, row + src, scratch.begin());
            for (std::size_t i = 0; i < taps.size(); ++i) {
                const Tap& t = taps[i];
                const std::uint32_t a = scratch[t.i0], b = scratch[t.i1];
                const std::uint32_t wa = 256 - t.w, wb = t.w;
                const auto mix = [&](unsigned sh) {
                    return ((((a >> sh) & 0xFF) * wa + ((b >> sh) & 0xFF) * wb + 128) >> 8) & 0xFF;
                };
                row[i] = (mix(16) << 16) | (mix(8) << 8) | mix(0);
            }
        }
    };
    par_bands(fb.pixels, width, band);
}

}  // namespace vornakel::render

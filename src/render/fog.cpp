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
    std::uint32_t wx;  // fx in 1/2^24, truncated
};

// The bilinear step runs on whole numbers: blurred sums (the mean times 121) and weights in
// 1/2^24, so a value is exact up to the weights' truncation. The float form it stands for differs
// from the exact value by far less than FOG_NEAR_TIE; only values that close to a rounding
// boundary take the float form, so the pixels are those of the float form.
constexpr std::uint64_t FOG_ONE = std::uint64_t{1} << 24;
constexpr std::uint64_t FOG_HALF_STEP = std::uint64_t{121} << 47;  // a half of one alpha step
constexpr std::uint64_t FOG_NEAR_TIE = FOG_HALF_STEP >> 8;           // about 0.002 of a step

// Consecutive pixel columns that sample the same two cell columns.
struct FogSegment {
    std::uint32_t begin;
    std::uint32_t end;
    std::uint32_t x0;
    std::uint32_t x1;
};

// Columns of one row pair in order: a flat run has the same cell on both sides of each of its
// columns, above (s0) and below (s1), the same for the whole run; other runs go pixel by pixel.
struct FogRun {
    std::uint32_t begin;
    std::uint32_t end;
    std::uint32_t s0;
    std::uint32_t s1;
    bool flat;
};

// Each channel times k / 255, the alpha byte cleared; bytewise so that it vectorises.
void darken_span(std::uint32_t* dst, std::size_t n, std::uint32_t k) {
    auto* bytes = reinterpret_cast<std::uint8_t*>(dst);
    const auto k16 = static_cast<std::uint16_t>(k);
    for (std::size_t j = 0; j < 4 * n; ++j) {
        const auto x = static_cast<std::uint16_t>(bytes[j] * k16);
        bytes[j] = static_cast<std::uint8_t>((x + 1 + (x >> 8)) >> 8);
    }
    for (std::size_t i = 0; i < n; ++i) dst[i] &= 0xFFFFFFu;
}

std::int16_t alpha_of(float v) { return v > 0.5f ? static_cast<std::int16_t>(round_byte(v)) : 0; }

// The float form: the mean of each of the four cells, then two horizontal steps and one vertical.
std::uint8_t float_alpha(std::uint32_t s00, std::uint32_t s01, std::uint32_t s10, std::uint32_t s11, float fx,
                         float fy) {
    const float g00 = static_cast<float>(s00) / 121.0f, g01 = static_cast<float>(s01) / 121.0f;
    const float g10 = static_cast<float>(s10) / 121.0f, g11 = static_cast<float>(s11) / 121.0f;
    const float top = g00 + (g01 - g00) * fx;
    const float bottom = g10 + (g11 - g10) * fx;
    return static_cast<std::uint8_t>(alpha_of(top + (bottom - top) * fy));
}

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

    // Fine grid by repetition, then the 11 x 11 box blur with edge cells repeating, kept as the
    // whole-number sums of the 121 cells.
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
    std::vector<std::uint32_t> fine(fw * fh);
    std::vector<std::uint32_t> vs(fw, 0);
    for (std::int64_t k = -5; k <= 5; ++k) {
        const std::uint32_t* row = hsum.data() + clampi(k, fh) * fw;
        for (std::size_t i = 0; i < fw; ++i) vs[i] += row[i];
    }
    for (std::size_t j = 0; j < fh; ++j) {
        std::copy(vs.begin(), vs.end(), fine.begin() + static_cast<std::ptrdiff_t>(j * fw));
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
        const float fx = sx - fl;
        columns[static_cast<std::size_t>(px - px0)] = {
            static_cast<std::uint32_t>(std::clamp(fl, 0.0f, last_x)),
            static_cast<std::uint32_t>(std::clamp(fl + 1.0f, 0.0f, last_x)), fx,
            static_cast<std::uint32_t>(fx * static_cast<float>(FOG_ONE))};
    }

    std::vector<FogSegment> segments;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const FogColumn& c = columns[i];
        if (!segments.empty() && segments.back().x0 == c.x0 && segments.back().x1 == c.x1) {
            segments.back().end = static_cast<std::uint32_t>(i + 1);
        } else {
            segments.push_back({static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(i + 1), c.x0, c.x1});
        }
    }

    const auto last_y = static_cast<float>(fh - 1);
    const std::size_t width = fb.width;
    const auto band = [&](std::size_t first_row, std::span<std::uint32_t> pixels) {
        // The horizontal steps of the top and bottom cell rows, per pixel column; rows of pixels
        // between the same two cell rows share them, and their runs.
        const std::size_t n = static_cast<std::size_t>(px1 - px0);
        std::vector<std::uint64_t> top(n), bottom(n);
        std::vector<std::uint8_t> alpha(n);
        std::vector<FogRun> runs;
        std::size_t have_y0 = SIZE_MAX, have_y1 = SIZE_MAX;
        bool pair_fogged = false;
        const std::size_t nrows = pixels.size() / width;
        for (std::size_t r = 0; r < nrows; ++r) {
            const auto py = static_cast<std::int64_t>(first_row + r) + py0;
            const float sy = (static_cast<float>(py - view.y) / scale + static_cast<float>(camera_y) -
                              static_cast<float>(gy0 * 32)) / 8.0f - 0.5f;
            const float fl = std::floor(sy);
            const auto y0 = static_cast<std::size_t>(std::clamp(fl, 0.0f, last_y));
            const auto y1 = static_cast<std::size_t>(std::clamp(fl + 1.0f, 0.0f, last_y));
            const float fy = sy - fl;
            const std::uint32_t* row0 = fine.data() + y0 * fw;
            const std::uint32_t* row1 = fine.data() + y1 * fw;
            if (y0 != have_y0 || y1 != have_y1) {
                have_y0 = y0;
                have_y1 = y1;
                pair_fogged = false;
                runs.clear();
                // Columns of one segment sample the same cells; only the weights differ.
                for (const FogSegment& g : segments) {
                    const std::uint32_t a0 = row0[g.x0], b0 = row0[g.x1], a1 = row1[g.x0], b1 = row1[g.x1];
                    // Conservative: a row pair of zero cells changes no pixel.
                    pair_fogged = pair_fogged || (a0 | b0 | a1 | b1) != 0;
                    const bool flat = a0 == b0 && a1 == b1;
                    if (!flat) {
                        for (std::size_t i = g.begin; i < g.end; ++i) {
                            const std::uint64_t wx = columns[i].wx;
                            top[i] = a0 * (FOG_ONE - wx) + b0 * wx;
                            bottom[i] = a1 * (FOG_ONE - wx) + b1 * wx;
                        }
                    }
                    if (!runs.empty()) {
                        FogRun& last = runs.back();
                        if (last.flat == flat && (!flat || (last.s0 == a0 && last.s1 == a1))) {
                            last.end = g.end;
                            continue;
                        }
                    }
                    runs.push_back({g.begin, g.end, a0, a1, flat});
                }
            }
            if (!pair_fogged) continue;  // the whole row is seen
            const auto wy = static_cast<std::uint64_t>(fy * static_cast<float>(FOG_ONE));
            // The value in halves of a step lies between q and q + 1; the alpha rounds it.
            const auto alpha_at = [&](std::uint64_t t, std::uint64_t b, auto&& fallback) {
                const std::uint64_t v = t * (FOG_ONE - wy) + b * wy;
                // v < 2^63, so v >> 47 fits 16 bits; floor(v / (121 << 47)) = floor((v >> 47) / 121).
                const std::uint32_t q = static_cast<std::uint32_t>(v >> 47) / 121u;
                const std::uint64_t rest = v - (std::uint64_t{q * 121u} << 47);
                // Boundaries lie at odd q: just below for an odd q, just above for an even one.
                // Both tests are made so that the choice takes no branch.
                const bool below = rest < FOG_NEAR_TIE;
                const bool above = FOG_HALF_STEP - rest <= FOG_NEAR_TIE;
                const bool near = (((q & 1) != 0) & below) | (((q & 1) == 0) & above);
                if (near) [[unlikely]]
                    return fallback();
                return static_cast<std::uint8_t>(std::min<std::uint32_t>((q + 1) / 2, 255));
            };
            std::uint32_t* dst = pixels.data() + r * width + px0;
            for (const FogRun& run : runs) {
                if (run.flat) {
                    // Equal cells on both sides: the horizontal steps are exact and one alpha holds.
                    const std::uint8_t a = alpha_at(run.s0 * FOG_ONE, run.s1 * FOG_ONE, [&] {
                        return float_alpha(run.s0, run.s0, run.s1, run.s1, columns[run.begin].fx, fy);
                    });
                    if (a == 0) continue;
                    if (a == 255) {
                        std::fill(dst + run.begin, dst + run.end, 0u);
                    } else {
                        darken_span(dst + run.begin, run.end - run.begin, 255u - a);
                    }
                    continue;
                }
                // First the alpha of every pixel, then one pass that darkens (a = 0 keeps the pixel).
                for (std::size_t i = run.begin; i < run.end; ++i) {
                    alpha[i] = alpha_at(top[i], bottom[i], [&] {
                        const FogColumn& c = columns[i];
                        return float_alpha(row0[c.x0], row0[c.x1], row1[c.x0], row1[c.x1], c.fx, fy);
                    });
                }
                for (std::size_t i = run.begin; i < run.end; ++i) {
                    const std::uint32_t d = dst[i];
                    const std::uint32_t a = alpha[i];
                    const std::uint32_t k = 255 - a;
                    const auto ch = [k](std::uint32_t v) {
                        const std::uint32_t x = v * k;
                        return (x + 1 + (x >> 8)) >> 8;  // x / 255, exact up to 255 * 255
                    };
                    const std::uint32_t out =
                        (ch((d >> 16) & 0xFF) << 16) | (ch((d >> 8) & 0xFF) << 8) | ch(d & 0xFF);
                    dst[i] = a == 0 ? d : out;
                }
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

#include "text/raster.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/cpu_features.hpp"
#include "core/pixel_math.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#define VK_TEXT_AVX2 1
#endif

namespace vornakel::text {

void Flatten::move_to(float x, float y) {
    start = map(x, y);
    current = start;
}

void Flatten::line_to(float x, float y) {
    const Point p = map(x, y);
    segments.push_back({current.x, current.y, p.x, p.y});
    current = p;
}

void Flatten::quad_to(float x1, float y1, float x, float y) {
    const Point p0 = current, p1 = map(x1, y1), p2 = map(x, y);
    Point prev = p0;
    for (int j = 1; j <= 8; ++j) {
        Point q = p2;
        if (j < 8) {
            const float t = float(j) / 8.0f, mt = 1.0f - t;
            const float w0 = mt * mt, w1 = 2.0f * t * mt, w2 = t * t;
            q = {w0 * p0.x + w1 * p1.x + w2 * p2.x, w0 * p0.y + w1 * p1.y + w2 * p2.y};
        }
        segments.push_back({prev.x, prev.y, q.x, q.y});
        prev = q;
    }
    current = p2;
}

void Flatten::curve_to(float x1, float y1, float x2, float y2, float x, float y) {
    const Point p0 = current, p1 = map(x1, y1), p2 = map(x2, y2), p3 = map(x, y);
    Point prev = p0;
    for (int j = 1; j <= 12; ++j) {
        const float t = float(j) / 12.0f, mt = 1.0f - t;
        const float w0 = mt * mt * mt, w1 = 3.0f * mt * mt * t, w2 = 3.0f * mt * t * t, w3 = t * t * t;
        const Point q{w0 * p0.x + w1 * p1.x + w2 * p2.x + w3 * p3.x,
                      w0 * p0.y + w1 * p1.y + w2 * p2.y + w3 * p3.y};
        segments.push_back({prev.x, prev.y, q.x, q.y});
        prev = q;
    }
    current = p3;
}

void Flatten::close() {
    if (current.x != start.x || current.y != start.y) {
        segments.push_back({current.x, current.y, start.x, start.y});
        current = start;
    }
}

std::vector<float> accumulate_coverage(const std::vector<Flatten::Segment>& segments, std::size_t width,
                                       std::size_t height) {
    const std::size_t stride = width + 2;
    std::vector<float> acc(stride * height, 0.0f);
    const std::int64_t last_col = static_cast<std::int64_t>(width + 1);
    auto col = [&](std::int64_t v) -> std::size_t {
        return v < 0 ? 0 : static_cast<std::size_t>(std::min(v, last_col));
    };
    const float h = static_cast<float>(height);

    for (const auto& s : segments) {
        if (std::fabs(s.y1 - s.y0) <= 1.1920929e-7f)
            continue;
        float dir, x_up, y_up, x_low, y_low;
        if (s.y0 < s.y1) {
            dir = 1.0f;
            x_up = s.x0, y_up = s.y0, x_low = s.x1, y_low = s.y1;
        } else {
            dir = -1.0f;
            x_up = s.x1, y_up = s.y1, x_low = s.x0, y_low = s.y0;
        }
        const float slope = (x_low - x_up) / (y_low - y_up);
        const float y_top = std::max(y_up, 0.0f);
        const std::int64_t row_begin = sat_i64(std::trunc(y_top));
        const float end_f = std::ceil(y_low);
        const std::int64_t row_end = end_f < 0.0f ? 0 : sat_i64(std::min(end_f, h));
        float x = x_up + (y_top - y_up) * slope;

        for (std::int64_t y = row_begin; y < row_end; ++y) {
            const float fy = static_cast<float>(y);
            const float dy = std::min(y_low, fy + 1.0f) - std::max(y_up, fy);
            if (!(dy > 0.0f))
                continue;
            float* row = acc.data() + static_cast<std::size_t>(y) * stride;
            const float xn = x + slope * dy;
            const float d = dir * dy;
            const float xl = std::min(x, xn), xr = std::max(x, xn);
            const float il = std::floor(xl), ir = std::ceil(xr);
            const std::int64_t iil = sat_i64(il), iir = sat_i64(ir);
            if (ir <= il + 1.0f) {
                const float m = (x + xn) / 2.0f - il;
                row[col(iil)] += d * (1.0f - m);
                row[col(iil + 1)] += d * m;
            } else {
                const float sc = 1.0f / (xr - xl);
                const float fl = xl - il;
                const float a0 = sc / 2.0f * (1.0f - fl) * (1.0f - fl);
                const float fr = xr - ir + 1.0f;
                const float am = sc / 2.0f * fr * fr;
                row[col(iil)] += d * a0;
                if (ir == il + 2.0f) {
                    row[col(iil + 1)] += d * (1.0f - a0 - am);
                } else {
                    const float a1 = sc * (1.5f - fl);
                    row[col(iil + 1)] += d * (a1 - a0);
                    // Columns beyond the row all land in its end cells; clamp the walk so a
                    // stray segment cannot make it long.
                    const std::int64_t k_begin = std::max<std::int64_t>(iil + 2, -1);
                    const std::int64_t k_end = std::min<std::int64_t>(iir - 2, last_col + 1);
                    for (std::int64_t k = k_begin; k <= k_end; ++k)
                        row[col(k)] += d * sc;
                    const float a2 = a1 + sc * (ir - il - 3.0f);
                    row[col(iir - 1)] += d * (1.0f - a2 - am);
                }
                row[col(iir)] += d * am;
            }
            x = xn;
        }
    }

    std::vector<float> cover(width * height);
    for (std::size_t y = 0; y < height; ++y) {
        const float* row = acc.data() + y * stride;
        float sum = 0.0f;
        for (std::size_t c = 0; c < width; ++c) {
            sum += row[c];
            cover[y * width + c] = std::min(std::fabs(sum), 1.0f);
        }
    }
    return cover;
}

namespace {

#if defined(VK_TEXT_AVX2)
#define VK_AVX2 __attribute__((target("avx2")))

// (d * (255 - a) + s * a) / 255 in 16-bit lanes.
VK_AVX2 inline __m256i mix8(__m256i d16, __m256i a16, __m256i s16) {
    const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(d16, _mm256_sub_epi16(_mm256_set1_epi16(255), a16)),
                                       _mm256_mullo_epi16(s16, a16));
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(t, _mm256_set1_epi16(1)), _mm256_srli_epi16(t, 8)), 8);
}

VK_AVX2 inline void group8(std::uint32_t* at, std::uint64_t v8, __m256i s16, const std::uint32_t* pairs) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i v32 = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(v8)));
    // Each pixel's alpha in the four 16-bit lanes of its channels, in the unpacked order.
    const __m256i a32 = _mm256_i32gather_epi32(reinterpret_cast<const int*>(pairs), v32, 4);
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i lo = mix8(_mm256_unpacklo_epi8(d, zero), _mm256_unpacklo_epi32(a32, a32), s16);
    const __m256i hi = mix8(_mm256_unpackhi_epi8(d, zero), _mm256_unpackhi_epi32(a32, a32), s16);
    const __m256i blended = _mm256_and_si256(_mm256_packus_epi16(lo, hi), _mm256_set1_epi32(0xFFFFFF));
    const __m256i keep = _mm256_cmpeq_epi32(v32, zero);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), _mm256_blendv_epi8(blended, d, keep));
}

// Eight pixels at a time, on processors that have AVX2; the same arithmetic as the SSE2 path.
VK_AVX2 void blend_rows_avx2(std::uint32_t* dst, std::size_t dst_stride, const std::uint8_t* src,
                             std::size_t src_stride, std::size_t n, std::size_t rows, std::uint32_t colour,
                             AlphaMap alpha, std::size_t room) {
    const std::uint8_t* alpha_of = alpha.bytes;
    const __m256i s16 =
        _mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int>(colour & 0xFFFFFF)), _mm256_setzero_si256());
    for (std::size_t r = 0; r < rows; ++r, dst += dst_stride, src += src_stride) {
        std::size_t k = 0;
        for (; k + 8 <= n; k += 8) {
            std::uint64_t v8;
            std::memcpy(&v8, src + k, 8);
            if (v8 != 0)
                group8(dst + k, v8, s16, alpha.pairs);
        }
        if (k < n && k + 8 <= room) {
            // The last one to seven cells as a group; the cells after them count as zero.
            std::uint64_t v8 = 0;
            for (std::size_t i = 0; k + i < n; ++i)
                v8 |= std::uint64_t(src[k + i]) << (8 * i);
            if (v8 != 0)
                group8(dst + k, v8, s16, alpha.pairs);
            k = n;
        }
        for (; k < n; ++k)
            if (const std::uint8_t v = src[k])
                dst[k] = blend_fast(dst[k], colour, alpha_of[v]);
    }
}

// The fused splats. The glyph's cells are copied into a zeroed plane of ROW-byte rows, with a
// MARGIN of zero columns on the left and a zero row above and below; each splat's alphas are then
// laid out in the pixels' own coordinates by mapping that plane read at the splat's offset, so
// eight pixels read eight alphas straight. A pixel is touched, and may change, only where some
// splat has a non-zero cell over it. Groups start on frame columns that are multiples of 8, so
// that a glyph's loads meet its neighbour's stores whole or not at all.
constexpr std::size_t MARGIN = 8;
constexpr std::size_t ROW = 64;
constexpr std::size_t MAX_SPLATS = 5;
static_assert(MARGIN + SPLAT_MAX_W + 1 + 7 <= ROW);
// Output rows (the glyph's and one below) and the cell plane's rows (a zero row before the
// glyph's, which the last splat row of a one-row offset reads, and one after).
constexpr std::size_t OUT_ROWS = SPLAT_MAX_H + 1;
constexpr std::size_t CELL_ROWS = SPLAT_MAX_H + 3;

using MapRows = void (*)(std::uint8_t* out, const std::uint8_t* in, std::size_t rows, const std::uint8_t* table);

// Most of the plane is the zero margin around the glyph: eight zero cells map to eight copies of
// entry 0 at once.
void map_rows_scalar(std::uint8_t* out, const std::uint8_t* in, std::size_t rows, const std::uint8_t* table) {
    const std::uint64_t zeros = std::uint64_t{table[0]} * 0x0101010101010101ull;
    static_assert(ROW % 8 == 0);
    for (std::size_t i = 0; i < rows * ROW; i += 8) {
        std::uint64_t cells;
        std::memcpy(&cells, in + i, 8);
        if (cells == 0) {
            std::memcpy(out + i, &zeros, 8);
            continue;
        }
        for (std::size_t k = i; k < i + 8; ++k)
            out[k] = table[in[k]];
    }
}

#define VK_VBMI __attribute__((target("avx2,avx512f,avx512bw,avx512vbmi")))
// 64 table look-ups at a time: two 128-entry permutes, picked by each index's top bit.
VK_VBMI void map_rows_vbmi(std::uint8_t* out, const std::uint8_t* in, std::size_t rows, const std::uint8_t* table) {
    const __m512i t0 = _mm512_loadu_si512(table), t1 = _mm512_loadu_si512(table + 64);
    const __m512i t2 = _mm512_loadu_si512(table + 128), t3 = _mm512_loadu_si512(table + 192);
    for (std::size_t r = 0; r < rows; ++r) {
        const __m512i idx = _mm512_loadu_si512(in + r * ROW);
        const __m512i low = _mm512_permutex2var_epi8(t0, idx, t1);
        const __m512i high = _mm512_permutex2var_epi8(t2, idx, t3);
        _mm512_storeu_si512(out + r * ROW, _mm512_mask_blend_epi8(_mm512_movepi8_mask(idx), low, high));
    }
}

const MapRows MAP_ROWS = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512bw") ? &map_rows_vbmi
                                                                                       : &map_rows_scalar;
}();

VK_AVX2 inline __m256i alpha_lanes(std::uint64_t a8, bool high) {
    __m256i a32 = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(a8)));
    a32 = _mm256_or_si256(a32, _mm256_slli_epi32(a32, 16));
    return high ? _mm256_unpackhi_epi32(a32, a32) : _mm256_unpacklo_epi32(a32, a32);
}

VK_AVX2 inline void splat_group(std::uint32_t* at, std::uint64_t t8, const std::uint8_t* alphas, const __m256i* s16,
                                std::size_t count, std::size_t offset) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    __m256i lo = _mm256_unpacklo_epi8(d, zero);
    __m256i hi = _mm256_unpackhi_epi8(d, zero);
    for (std::size_t s = 0; s < count; ++s) {
        std::uint64_t a8;
        std::memcpy(&a8, alphas + s * OUT_ROWS * ROW + offset, 8);
        // Alpha 0 gives back every channel unchanged.
        if (a8 == 0)
            continue;
        lo = mix8(lo, alpha_lanes(a8, false), s16[s]);
        hi = mix8(hi, alpha_lanes(a8, true), s16[s]);
    }
    const __m256i blended = _mm256_and_si256(_mm256_packus_epi16(lo, hi), _mm256_set1_epi32(0xFFFFFF));
    const __m256i keep =
        _mm256_cmpeq_epi32(_mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(t8))), zero);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), _mm256_blendv_epi8(blended, d, keep));
}

VK_AVX2 void blend_splats_avx2(const Canvas& canvas, const std::uint8_t* cells, std::size_t w, std::size_t h,
                               std::int64_t x, std::int64_t y, const Splat* splats, std::size_t count) {
    // The pixels any splat reaches, in glyph coordinates, clipped to the frame.
    const std::int64_t out_w = static_cast<std::int64_t>(w) + 1, out_h = static_cast<std::int64_t>(h) + 1;
    const std::int64_t c0 = std::max<std::int64_t>(0, -x), c1 = std::min<std::int64_t>(out_w, canvas.width - x);
    const std::int64_t r0 = std::max<std::int64_t>(0, -y), r1 = std::min<std::int64_t>(out_h, canvas.height - y);
    if (c0 >= c1 || r0 >= r1)
        return;
    // One zero row ahead of the plane lets the first row's left neighbour read be in bounds.
    alignas(64) std::uint8_t cell_buf[(CELL_ROWS + 1) * ROW];
    alignas(64) std::uint8_t alphas[MAX_SPLATS * OUT_ROWS * ROW];
    std::uint8_t* const plane = cell_buf + ROW;  // row 0: zeros; glyph row i at row i + 1
    std::memset(cell_buf, 0, (h + 3 + 1) * ROW);
    for (std::size_t r = 0; r < h; ++r)
        std::memcpy(plane + (r + 1) * ROW + MARGIN, cells + r * w, w);
    __m256i s16[MAX_SPLATS];
    std::size_t shift[MAX_SPLATS];  // where a splat's cell for output byte k lies: plane[k + ROW - shift]
    for (std::size_t s = 0; s < count; ++s) {
        const Splat& sp = splats[s];
        shift[s] = static_cast<std::size_t>(sp.dy) * ROW + static_cast<std::size_t>(sp.dx);
        MAP_ROWS(alphas + s * OUT_ROWS * ROW, plane + ROW - shift[s], static_cast<std::size_t>(out_h), sp.alpha_of);
        s16[s] = _mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int>(sp.colour & 0xFFFFFF)), _mm256_setzero_si256());
    }
    // Pixel indices in signed arithmetic: the glyph may start left of the frame (x < 0), and only
    // positions inside it may ever be formed into pointers.
    const std::int64_t stride = canvas.width;
    // The next glyph of a line lies just to the right: ask for its cache lines now, as its rows
    // are a whole frame row apart and come in from far memory one by one.
    const std::int64_t ahead = std::min<std::int64_t>(x + out_w + 16, canvas.width - 1);
    for (std::int64_t r = r0; r < r1; ++r)
        _mm_prefetch(reinterpret_cast<const char*>(canvas.pixels + ((y + r) * stride + ahead)), _MM_HINT_T0);
    for (std::int64_t r = r0; r < r1; ++r) {
        const std::int64_t row = (y + r) * stride;
        const std::int64_t base = r * std::int64_t{ROW} + std::int64_t{MARGIN};
        for (std::int64_t c = ((x + c0) & ~std::int64_t{7}) - x; c < c1; c += 8) {
            const std::size_t offset = static_cast<std::size_t>(base + c);
            std::uint64_t t8 = 0;
            for (std::size_t s = 0; s < count; ++s) {
                std::uint64_t v8;
                std::memcpy(&v8, plane + ROW + offset - shift[s], 8);
                t8 |= v8;
            }
            if (t8 == 0)
                continue;
            // Past the glyph the alphas and marks are 0, so those pixels are rewritten unchanged;
            // past the frame's right edge the group goes through a copy. Groups start on a frame
            // column >= 0 (a multiple of 8 at or before the first visible one).
            std::uint32_t* const at = canvas.pixels + (row + x + c);
            const std::int64_t room = canvas.width - (x + c);
            if (room >= 8) {
                splat_group(at, t8, alphas, s16, count, offset);
            } else {
                std::uint32_t tmp[8] = {};
                std::memcpy(tmp, at, static_cast<std::size_t>(room) * 4);
                splat_group(tmp, t8, alphas, s16, count, offset);
                std::memcpy(at, tmp, static_cast<std::size_t>(room) * 4);
            }
        }
    }
}

const bool HAS_AVX2 = cpu_has_avx2();
#endif

}  // namespace

void blend_rows(std::uint32_t* dst, std::size_t dst_stride, const std::uint8_t* src, std::size_t src_stride,
                std::size_t n, std::size_t rows, std::uint32_t colour, AlphaMap alpha_of, std::size_t room) {
#if defined(VK_TEXT_AVX2)
    if (HAS_AVX2 && alpha_of.pairs) {
        blend_rows_avx2(dst, dst_stride, src, src_stride, n, rows, colour, alpha_of, room);
        return;
    }
#endif
    blend_rows_baseline(dst, dst_stride, src, src_stride, n, rows, colour, alpha_of.bytes, room);
}

bool blend_splats(const Canvas& canvas, const std::uint8_t* cells, std::size_t w, std::size_t h, std::int64_t x,
                  std::int64_t y, const Splat* splats, std::size_t count) {
#if defined(VK_TEXT_AVX2)
    if (HAS_AVX2 && w > 0 && h > 0 && w <= SPLAT_MAX_W && h <= SPLAT_MAX_H && count <= MAX_SPLATS) {
        blend_splats_avx2(canvas, cells, w, h, x, y, splats, count);
        return true;
    }
#else
    (void)canvas, (void)cells, (void)w, (void)h, (void)x, (void)y, (void)splats, (void)count;
#endif
    return false;
}

void blend_rows_baseline(std::uint32_t* dst, std::size_t dst_stride, const std::uint8_t* src,
                         std::size_t src_stride, std::size_t n, std::size_t rows, std::uint32_t colour,
                         const std::uint8_t* alpha_of, std::size_t room) {
#if defined(__SSE2__)
    // Four pixels at a time in 16-bit lanes. The colour's top byte is dropped, so blended pixels
    // get a top byte of 0; pixels of zero cells keep theirs.
    const __m128i zero = _mm_setzero_si128();
    const __m128i s16 = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(colour & 0xFFFFFF)), zero);
    const __m128i c255 = _mm_set1_epi16(255);
    const __m128i one = _mm_set1_epi16(1);
    const __m128i low24 = _mm_set1_epi32(0xFFFFFF);
    auto mix = [&](__m128i d16, __m128i a16) {
        const __m128i t = _mm_add_epi16(_mm_mullo_epi16(d16, _mm_sub_epi16(c255, a16)), _mm_mullo_epi16(s16, a16));
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, one), _mm_srli_epi16(t, 8)), 8);
    };
    auto group = [&](std::uint32_t* at, std::uint32_t v4) {
        const std::uint32_t a4 = std::uint32_t(alpha_of[v4 & 0xFF]) | std::uint32_t(alpha_of[(v4 >> 8) & 0xFF]) << 8 |
                                 std::uint32_t(alpha_of[(v4 >> 16) & 0xFF]) << 16 |
                                 std::uint32_t(alpha_of[v4 >> 24]) << 24;
        const __m128i a16 = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(a4)), zero);
        const __m128i a32 = _mm_unpacklo_epi16(a16, a16);
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i lo = mix(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi32(a32, a32));
        const __m128i hi = mix(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi32(a32, a32));
        const __m128i blended = _mm_and_si128(_mm_packus_epi16(lo, hi), low24);
        const __m128i v16 = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(v4)), zero);
        const __m128i keep = _mm_cmpeq_epi32(_mm_unpacklo_epi16(v16, zero), zero);
        const __m128i out = _mm_or_si128(_mm_and_si128(keep, d), _mm_andnot_si128(keep, blended));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at), out);
    };
#endif
    for (std::size_t r = 0; r < rows; ++r, dst += dst_stride, src += src_stride) {
        std::size_t k = 0;
#if defined(__SSE2__)
        for (; k + 4 <= n; k += 4) {
            std::uint32_t v4;
            std::memcpy(&v4, src + k, 4);
            if (v4 != 0)
                group(dst + k, v4);
        }
        if (k < n && k + 4 <= room) {
            // The last one to three cells as a group; the cells after them count as zero.
            std::uint32_t v4 = 0;
            for (std::size_t i = 0; k + i < n; ++i)
                v4 |= std::uint32_t(src[k + i]) << (8 * i);
            if (v4 != 0)
                group(dst + k, v4);
            k = n;
        }
#endif
        for (; k < n; ++k)
            if (const std::uint8_t v = src[k])
                dst[k] = blend_fast(dst[k], colour, alpha_of[v]);
    }
}

std::uint8_t web_gamma(float coverage) {
    // Empty and full cells, most of a glyph, need no power: the formula gives 0 and 255 there.
    if (coverage == 0.0f)
        return 0;
    if (coverage == 1.0f)
        return 255;
    const float v = std::round((1.0f - std::pow(1.0f - coverage, 1.2f)) * 255.0f);
    return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
}

}  // namespace vornakel::text

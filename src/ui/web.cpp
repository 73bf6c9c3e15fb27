// The web-UI rounded band in layout units with up to three clip rectangles, and the coverage mask
// pass of a credits line.
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "text.hpp"
#include "ui.hpp"
#include "ui/geometry.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vornakel::ui {

using namespace detail;

void web_band(Framebuffer& fb, LayoutMap map, RectF rect, std::uint32_t colour, std::span<const RectF> clips,
              float radius, float ring, float opacity) {
    const auto to_px = [&](RectF r) {
        return RectF{r.x0 * map.x_scale + map.x_offset, r.y0 * map.y_scale, r.x1 * map.x_scale + map.x_offset,
                     r.y1 * map.y_scale};
    };
    const RectF s = to_px(rect);
    // A shape without width or height covers no samples.
    if (!(s.x1 > s.x0) || !(s.y1 > s.y0))
        return;
    RoundedBox box;
    box.hw = (s.x1 - s.x0) / 2.0f;
    box.hh = (s.y1 - s.y0) / 2.0f;
    box.cx = s.x0 + box.hw;
    box.cy = s.y0 + box.hh;
    box.r = std::max(std::min({radius * map.y_scale, box.hw, box.hh}), 0.0f);
    const float r = box.r;
    const float t = ring * map.y_scale;
    const bool is_ring = t > 0.0f;
    const Span rows = clip_span(sat_i64_half(std::floor(s.y0)), sat_i64_half(std::ceil(s.y1)), fb.height);
    const Span cols = clip_span(sat_i64_half(std::floor(s.x0)), sat_i64_half(std::ceil(s.x1)), fb.width);
    if (rows.empty() || cols.empty())
        return;

    std::array<RectF, 3> clip{};
    const std::size_t nclip = std::min<std::size_t>(clips.size(), clip.size());
    for (std::size_t k = 0; k < nclip; ++k)
        clip[k] = to_px(clips[k]);

    std::uint32_t alpha[17];
    for (std::uint32_t n = 0; n <= 16; ++n)
        alpha[n] = round_byte(static_cast<float>(n) / 16.0f * opacity * 255.0f);
    const std::uint32_t c = colour & 0xFFFFFF;

    for (std::int64_t py = rows.lo; py < rows.hi; ++py) {
        const float fy = static_cast<float>(py);
        const float qy = box.qy(fy + 0.5f);
        float sqy[4];
        for (int b = 0; b < 4; ++b)
            sqy[b] = box.qy(fy + SUB[b]);
        // Per clip: the columns whose whole pixel square it holds on this row, and which sample
        // rows it holds.
        std::int32_t span_lo[3] = {0, 0, 0}, span_hi[3] = {0, 0, 0};
        std::int32_t near_lo[3] = {0, 0, 0}, near_hi[3] = {0, 0, 0};
        // Per clip, its sample rows as bits 0, 4, 8 and 12 of a 16-sample mask (bit 4b + a).
        std::uint32_t row_bits[3] = {0, 0, 0};
        for (std::size_t k = 0; k < nclip; ++k) {
            const RectF& q = clip[k];
            if (q.y0 <= fy && fy + 1.0f <= q.y1) {
                // Columns with x0 <= px and px + 1 <= x1, kept within the frame's signed range.
                span_lo[k] = static_cast<std::int32_t>(std::clamp<std::int64_t>(sat_i64_half(std::ceil(q.x0)), INT32_MIN, INT32_MAX));
                span_hi[k] = static_cast<std::int32_t>(std::clamp<std::int64_t>(sat_i64_half(std::floor(q.x1)), INT32_MIN, INT32_MAX));
            }
            for (int b = 0; b < 4; ++b)
                if (q.y0 <= fy + SUB[b] && fy + SUB[b] < q.y1)
                    row_bits[k] |= 1u << (4 * b);
            // A margin of a pixel on each side keeps every column with a sample in the clip.
            if (row_bits[k] != 0) {
                near_lo[k] = static_cast<std::int32_t>(std::clamp<std::int64_t>(sat_i64_half(std::floor(q.x0)) - 1, INT32_MIN, INT32_MAX));
                near_hi[k] = static_cast<std::int32_t>(std::clamp<std::int64_t>(sat_i64_half(std::ceil(q.x1)) + 1, INT32_MIN, INT32_MAX));
            }
        }
        const auto sub_count = [&](std::int64_t px) {
            const float fx = static_cast<float>(px);
            // The samples inside some clip: a clip's sample columns times its sample rows.
            std::uint32_t want = 0xFFFF;
            if (nclip > 0) {
                want = 0;
                for (std::size_t k = 0; k < nclip; ++k) {
                    std::uint32_t col_bits = 0;
                    for (int a = 0; a < 4; ++a) {
                        const float sx = fx + SUB[a];
                        if (clip[k].x0 <= sx && sx < clip[k].x1)
                            col_bits |= 1u << a;
                    }
                    want |= col_bits * row_bits[k];
                }
            }
            if (want == 0)
                return 0u;
#if defined(__SSE2__)
            // Four samples of a row at a time, by the distance's full formula: where it would skip
            // the root, the root is of 0 and the result differs at most in the sign of a zero.
            // The max and min operand orders keep std::max and std::min's choices.
            const __m128 zero = _mm_setzero_ps();
            const __m128 sx = _mm_add_ps(_mm_set1_ps(fx), _mm_setr_ps(SUB[0], SUB[1], SUB[2], SUB[3]));
            const __m128 dx = _mm_and_ps(_mm_sub_ps(sx, _mm_set1_ps(box.cx)), _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)));
            const __m128 qx = _mm_sub_ps(_mm_add_ps(dx, _mm_set1_ps(r)), _mm_set1_ps(box.hw));
            const __m128 mx = _mm_max_ps(zero, qx);
            const __m128 mx2 = _mm_mul_ps(mx, mx);
            std::uint32_t inside = 0;
            for (int b = 0; b < 4; ++b) {
                if (((want >> (4 * b)) & 0xF) == 0)
                    continue;
                const __m128 qyv = _mm_set1_ps(sqy[b]);
                const __m128 my = _mm_max_ps(zero, qyv);
                const __m128 root = _mm_sqrt_ps(_mm_add_ps(mx2, _mm_mul_ps(my, my)));
                const __m128 db = _mm_sub_ps(_mm_add_ps(root, _mm_min_ps(zero, _mm_max_ps(qyv, qx))), _mm_set1_ps(r));
                __m128 ok = _mm_cmple_ps(db, zero);
                if (is_ring)
                    ok = _mm_and_ps(ok, _mm_cmpgt_ps(db, _mm_set1_ps(-t)));
                inside |= static_cast<std::uint32_t>(_mm_movemask_ps(ok)) << (4 * b);
            }
            return static_cast<std::uint32_t>(std::popcount(inside & want));
#else
            float sqx[4];
            for (int a = 0; a < 4; ++a)
                sqx[a] = box.qx(fx + SUB[a]);
            std::uint32_t n = 0;
            for (int b = 0; b < 4; ++b)
                for (int a = 0; a < 4; ++a) {
                    if (!(want >> (4 * b + a) & 1u))
                        continue;
                    const float db = RoundedBox::box(sqx[a], sqy[b], r);
                    if (db <= 0.0f && (!is_ring || db > -t))
                        ++n;
                }
            return n;
#endif
        };
        std::uint32_t* row = row_ptr(fb, py);
        const auto centre_v = [&](std::int64_t px) {
            return RoundedBox::box(box.qx(static_cast<float>(px) + 0.5f), qy, r);
        };
        // V only grows away from the centre column on either side, so each threshold test holds on
        // one run of columns around it; find its ends by bisection.
        const std::int64_t mid = std::clamp<std::int64_t>(sat_i64_half(std::floor(box.cx - 0.5f)), cols.lo, cols.hi - 1);
        const std::int64_t m = mid + 1 < cols.hi && centre_v(mid + 1) < centre_v(mid) ? mid + 1 : mid;
        const auto run_where = [&](auto holds) -> Span {
            if (!holds(centre_v(m)))
                return {m, m};
            std::int64_t lo = cols.lo, hi = m;  // first column that holds lies in [lo, hi]
            while (lo < hi) {
                const std::int64_t k = lo + (hi - lo) / 2;
                if (holds(centre_v(k)))
                    hi = k;
                else
                    lo = k + 1;
            }
            const std::int64_t first = lo;
            lo = m;
            hi = cols.hi - 1;  // last column that holds lies in [lo, hi]
            while (lo < hi) {
                const std::int64_t k = hi - (hi - lo) / 2;
                if (holds(centre_v(k)))
                    lo = k;
                else
                    hi = k - 1;
            }
            return {first, lo + 1};
        };
        const Span shape = run_where([](float v) { return v <= 1.0f; });
        const Span hole = is_ring ? run_where([&](float v) { return v < -(1.0f + t); }) : Span{0, 0};
        const Span deep = run_where([](float v) { return v <= -0.75f; });
        const Span too_deep = is_ring ? run_where([&](float v) { return v < 0.75f - t; }) : Span{0, 0};
        const auto in = [](const Span& sp, std::int64_t px) { return sp.lo <= px && px < sp.hi; };

        const auto near = [&](std::int64_t px) {
            if (nclip == 0)
                return true;
            for (std::size_t k = 0; k < nclip; ++k)
                if (near_lo[k] <= px && px < near_hi[k])
                    return true;
            return false;
        };
        // The first column at or after px that is near a clip (px itself is not).
        const auto next_near = [&](std::int64_t px, std::int64_t to) {
            std::int64_t q = to;
            for (std::size_t k = 0; k < nclip; ++k)
                if (near_lo[k] < near_hi[k] && near_lo[k] > px)
                    q = std::min<std::int64_t>(q, near_lo[k]);
            return q;
        };
        const auto sampled = [&](std::int64_t from, std::int64_t to) {
            for (std::int64_t px = from; px < to;) {
                if (!near(px)) {
                    px = next_near(px, to);
                    continue;
                }
                const std::uint32_t k = sub_count(px);
                if (k > 0)
                    row[px] = render::blend(row[px], c, alpha[k]);
                ++px;
            }
        };
        const auto whole = [&](std::int64_t from, std::int64_t to) {
            if (to > from && alpha[16] > 0)
                blend_row(row + from, static_cast<std::size_t>(to - from), c, alpha[16]);
        };
        // Deep columns are whole where a clip holds the whole pixel, else sub-sampled.
        const auto deep_part = [&](std::int64_t from, std::int64_t to) {
            if (nclip == 0) {
                whole(from, to);
                return;
            }
            Span spans[3];
            std::size_t ns = 0;
            for (std::size_t k = 0; k < nclip; ++k)
                if (span_lo[k] < span_hi[k])
                    spans[ns++] = {span_lo[k], span_hi[k]};
            for (std::size_t i = 1; i < ns; ++i)  // at most three: sorted by their left ends
                for (std::size_t j = i; j > 0 && spans[j].lo < spans[j - 1].lo; --j)
                    std::swap(spans[j], spans[j - 1]);
            std::int64_t px = from;
            for (std::size_t k = 0; k < ns && px < to; ++k) {
                const std::int64_t lo = std::clamp(spans[k].lo, px, to), hi = std::clamp(spans[k].hi, px, to);
                if (hi <= lo)
                    continue;
                sampled(px, lo);
                whole(lo, hi);
                px = hi;
            }
            sampled(px, to);
        };
        // Between consecutive ends of these runs every column falls in the same case.
        std::int64_t cuts[10] = {shape.lo, shape.hi, hole.lo, hole.hi, deep.lo, deep.hi, too_deep.lo, too_deep.hi,
                                 cols.lo, cols.hi};
        std::sort(std::begin(cuts), std::end(cuts));
        for (std::size_t k = 0; k + 1 < std::size(cuts); ++k) {
            const std::int64_t from = std::max(cuts[k], cols.lo), to = std::min(cuts[k + 1], cols.hi);
            if (from >= to || !in(shape, from) || (is_ring && in(hole, from)))
                continue;
            if (in(deep, from) && !(is_ring && in(too_deep, from)))
                deep_part(from, to);
            else
                sampled(from, to);
        }
    }
}

std::vector<std::uint8_t> render_credit_line_mask(std::uint32_t width, std::uint32_t height,
                                                  std::span<const CreditRun> runs, text::UiFont& default_font,
                                                  std::span<text::UiFont> fonts, float x_start,
                                                  std::int32_t baseline, float size, float spacing, float dx,
                                                  float dy) {
    // Frames keep signed 32-bit coordinates; a larger mask cannot be made, like one beyond memory.
    if (width >= (1u << 31) || height >= (1u << 31) ||
        static_cast<std::uint64_t>(width) * height > SIZE_MAX / sizeof(std::uint32_t)) {
        std::fputs("vornakel: credit line mask too large\n", stderr);
        std::abort();
    }
    Framebuffer off(width, height);
    float pen = x_start + dx;
    const float y = static_cast<float>(baseline) + dy;
    for (const CreditRun& run : runs) {
        text::UiFont* font = run.font == 0 ? &default_font : run.font - 1 < fonts.size() ? &fonts[run.font - 1] : nullptr;
        if (font == nullptr)
            continue;
        pen = font->draw_web(off, run.text, 0xFFFFFF, 0xFFFFFF, pen, y, size, spacing) + spacing;
    }
    std::vector<std::uint8_t> mask(off.pixels.size());
    for (std::size_t i = 0; i < mask.size(); ++i)
        mask[i] = static_cast<std::uint8_t>(off.pixels[i] & 0xFF);
    return mask;
}

}  // namespace vornakel::ui

// Rounded rectangles filled, darkened, outlined or feathered; darkened rectangles; the dimmed band.
#include <algorithm>
#include <cmath>
#include <vector>

#include "ui.hpp"
#include "ui/geometry.hpp"

namespace vornakel::ui {

using namespace detail;

namespace {

void darken_run(std::uint32_t* p, std::size_t n, std::uint32_t a) { darken_row(p, n, a); }

// The row-wise hard or ramped fills. pixel(dst, dc) paints one pixel from its corner distance;
// span(dst, n, dc) paints n pixels that share the corner distance dc. Between the corner arcs
// (qy <= 0) that is -r, the interior run; on every row the columns with qx <= 0 share one
// distance too, since the corner distance reads only max(qx, 0) there.
template <class Pixel, class Span_>
void rounded_rows(Framebuffer& fb, std::int64_t left, std::int64_t top, std::int32_t w, std::int32_t h, float r,
                  Pixel pixel, Span_ span) {
    // Adding in 64 bits keeps left + w from overflowing for a rectangle near the end of the 32-bit
    // range. The spans are half-open, so hi itself is not painted.
    const Span cols = clip_span(left, left + w, fb.width);
    const Span rows = clip_span(top, top + h, fb.height);
    if (cols.empty() || rows.empty())
        return;
    // The box is built from the unclipped rectangle, so a shape that is partly off the frame keeps
    // its true centre and corners.
    RoundedBox box;
    box.hw = static_cast<float>(w) / 2.0f;
    box.hh = static_cast<float>(h) / 2.0f;
    box.cx = static_cast<float>(left) + box.hw;
    box.cy = static_cast<float>(top) + box.hh;
    box.r = r;
    // qx falls and then rises across the columns, so the columns with qx <= 0 form one run; it is
    // the same on every row.
    const auto qx_of = [&](std::int64_t px) { return box.qx(static_cast<float>(px) + 0.5f); };
    // With left 0, w 100 and r 10, the centre of column 9 still has qx 0.5 and that of column 10
    // has -0.5, so the shared run is columns 10 to 89.
    std::int64_t mid_lo = cols.lo, mid_hi = cols.hi;
    while (mid_lo < mid_hi && !(qx_of(mid_lo) <= 0.0f))
        ++mid_lo;
    // Stopping at mid_lo keeps the three column ranges disjoint. When no column has qx <= 0, both
    // ends meet at cols.hi and the first range takes the whole row. An overlap would darken pixels
    // twice in rounded_fill_alpha.
    while (mid_hi > mid_lo && !(qx_of(mid_hi - 1) <= 0.0f))
        --mid_hi;
    // Rows are independent: a big shape's rows go to the band workers.
    for_row_bands(fb, rows, static_cast<std::size_t>(cols.hi - cols.lo), [&](std::int64_t lo, std::int64_t hi) {
        // pixel and span may run on several workers at once, so they must write only through the
        // pointer they are given.
        for (std::int64_t py = lo; py < hi; ++py) {
            std::uint32_t* row = row_ptr(fb, py);
            const float qy = box.qy(static_cast<float>(py) + 0.5f);
            const auto each = [&](std::int64_t from, std::int64_t to) {
                for (std::int64_t px = from; px < to; ++px)
                    pixel(row + px, RoundedBox::corner(qx_of(px), qy, r));
            };
            each(cols.lo, mid_lo);
            if (mid_hi > mid_lo)
                span(row + mid_lo, static_cast<std::size_t>(mid_hi - mid_lo), RoundedBox::corner(0.0f, qy, r));
            each(mid_hi, cols.hi);
        }
    });
}

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// The four sample offsets of a pixel along one axis, with their least and greatest: the box's
// distance grows with both offsets, so those two settle a pixel whenever they agree.
struct Samples {
    float v[4];
    float lo, hi;
};

template <class Q>
Samples samples_of(float l, Q q) {
    Samples s{};
    for (int i = 0; i < 4; ++i)
        s.v[i] = q(l + SUB[i]);
    // The offset falls towards the box's centre and rises after it, so in a pixel near the centre
    // the least value can belong to a middle sample. All four are therefore compared.
    s.lo = std::min({s.v[0], s.v[1], s.v[2], s.v[3]});
    s.hi = std::max({s.v[0], s.v[1], s.v[2], s.v[3]});
    return s;
}

// One entry per visible column, so never wider than the frame.
std::vector<Samples> column_samples(const RoundedBox& box, Span cols, std::int32_t x) {
    // Entry 0 belongs to column cols.lo, not to column 0, so callers index with px - cols.lo.
    std::vector<Samples> qxs(static_cast<std::size_t>(cols.hi - cols.lo));
    // px - x makes the coordinates relative to the rectangle, which is the frame of reference
    // box_in uses. Passing a box placed in frame coordinates would shift the shape.
    for (std::int64_t px = cols.lo; px < cols.hi; ++px)
        qxs[static_cast<std::size_t>(px - cols.lo)] =
            samples_of(static_cast<float>(px - x), [&](float sx) { return box.qx(sx); });
    return qxs;
}

}  // namespace

// Clears to 0 the pixels whose centre lies in the shape. The edge is hard: nothing is blended.
void rounded_fill(Framebuffer& fb, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, float radius) {
    if (w <= 0 || h <= 0)
        return;
    // The radius is held between 0 and half the shorter side: 15 on a 40 by 20 box becomes 10.
    const float r = std::max(std::min({radius, w / 2.0f, h / 2.0f}), 0.0f);
    rounded_rows(
        fb, x, y, w, h, r,
        [](std::uint32_t* p, float dc) {
            // The comparison includes 0 because with radius 0 the interior distance is itself 0.
            if (dc <= 0.0f)
                *p = 0;
        },
        [](std::uint32_t* p, std::size_t n, float dc) {
            if (dc <= 0.0f)
                std::fill_n(p, n, 0u);
        });
}

// Paints an opaque, hard-edged band that starts at the outline inset by inset on each side and
// reaches thickness pixels inwards. With thickness 3, the pixel centres 0.5, 1.5 and 2.5 deep are
// painted and the one at 3.5 is not. The corner distance never falls below -r, so a thickness
// greater than r fills the whole inset shape.
void rounded_band(Framebuffer& fb, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                  std::int32_t inset, float radius, std::int32_t thickness, std::uint32_t colour) {
    // The inset is taken off both sides in 64 bits, so doubling a large one cannot wrap. An inset
    // that leaves no width or height paints nothing.
    const std::int64_t nw = static_cast<std::int64_t>(w) - 2 * static_cast<std::int64_t>(inset);
    const std::int64_t nh = static_cast<std::int64_t>(h) - 2 * static_cast<std::int64_t>(inset);
    if (w <= 0 || h <= 0 || nw <= 0 || nh <= 0)
        return;
    const float fw = static_cast<float>(nw), fh = static_cast<float>(nh);
    // Taking the inset off the radius keeps the band's corners concentric with those of the full
    // rectangle: radius 12 with inset 2 gives 10.
    const float r = std::max(std::min({radius - static_cast<float>(inset), fw / 2.0f, fh / 2.0f}), 0.0f);
    const float t = static_cast<float>(thickness);
    const std::uint32_t c = colour & 0xFFFFFF;
    rounded_rows(
        fb, static_cast<std::int64_t>(x) + inset, static_cast<std::int64_t>(y) + inset,
        static_cast<std::int32_t>(nw), static_cast<std::int32_t>(nh), r,
        [&](std::uint32_t* p, float dc) {
            if (-t < dc && dc <= 0.0f)
                *p = c;
        },
        [&](std::uint32_t* p, std::size_t n, float dc) {
            if (-t < dc && dc <= 0.0f)
                std::fill_n(p, n, c);
        });
}

// Darkens what is already in the frame instead of replacing it, so calling it twice on the same
// area darkens it twice.
void rounded_fill_alpha(Framebuffer& fb, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                        float radius, std::uint32_t alpha) {
    if (w <= 0 || h <= 0)
        return;
    const float r = std::max(std::min({radius, w / 2.0f, h / 2.0f}), 0.0f);
    const float al = static_cast<float>(alpha & 0xFF);
    // Coverage is a ramp one pixel wide, centred on the outline. With alpha 200, a distance of 0
    // gives 100, -0.5 or less gives 200, and 0.5 or more gives 0, which the callers below take as
    // nothing to paint.
    const auto alpha_at = [&](float dc) {
        const float c = clamp01(0.5f - dc);
        return c > 0.0f ? trunc_byte(c * al) : 0u;
    };
    rounded_rows(
        fb, x, y, w, h, r,
        [&](std::uint32_t* p, float dc) {
            if (const std::uint32_t a = alpha_at(dc))
                *p = render::darken(*p, a);
        },
        [&](std::uint32_t* p, std::size_t n, float dc) {
            // The run shares one distance, so its alpha is worked out once and the row routine
            // does the rest.
            if (const std::uint32_t a = alpha_at(dc))
                darken_run(p, n, a);
        });
}

// Darkens a rectangle at strength 230, with the two top corners rounded and smoothed and the
// bottom corners left square.
void top_rounded_fill(Framebuffer& fb, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                      float radius) {
    if (w <= 0 || h <= 0)
        return;
    // k is the corner size in whole pixels. It decides both how many rows go through the per-pixel
    // path and how many columns at each side belong to a corner.
    const std::int64_t k = sat_i32(radius);
    const Span cols = clip_span(x, static_cast<std::int64_t>(x) + w, fb.width);
    const Span rows = clip_span(y, static_cast<std::int64_t>(y) + h, fb.height);
    if (cols.empty() || rows.empty())
        return;
    const float fx = static_cast<float>(x), cy = static_cast<float>(y) + radius;
    for (std::int64_t py = rows.lo; py < rows.hi; ++py) {
        std::uint32_t* row = row_ptr(fb, py);
        const std::int64_t j = py - y;
        // Below the corner rows the full width has one strength, so the row is darkened in one go.
        if (j >= k) {
            darken_run(row + cols.lo, static_cast<std::size_t>(cols.hi - cols.lo), 230);
            continue;
        }
        const float dy = static_cast<float>(py) + 0.5f - cy;
        for (std::int64_t px = cols.lo; px < cols.hi; ++px) {
            const std::int64_t i = px - x;
            // Each pixel is measured from the arc centre of its own corner. Between the corners
            // the centre is the pixel's own sx, so dx is 0 and only the height counts. With x 0, w
            // 100 and radius 8, columns 0 to 7 use 8 and columns from 92 on use 92.
            const float sx = static_cast<float>(px) + 0.5f;
            // Where the corners overlap the left one wins.
            const float ccx = i < k ? fx + radius : i < w - k ? sx : fx + static_cast<float>(w) - radius;
            const float dx = sx - ccx;
            const float cov = clamp01(radius + 0.5f - std::sqrt(dx * dx + dy * dy));
            const std::uint32_t a = trunc_byte(cov * 230.0f);
            if (cov > 0.0f && a > 0)
                row[px] = render::darken(row[px], a);
        }
    }
}

// Draws the top, left and right sides of a tab and leaves the bottom open, with the side bars
// running extend pixels past the rectangle's lower edge. Straight parts overwrite the frame, while
// the arcs are blended for smooth edges.
void tab_border_rounded(Framebuffer& fb, Rect rect, std::int32_t line_width, std::int32_t radius,
                        std::int32_t extend, std::uint32_t colour) {
    // Widened to 64 bits so that the sums of position, size and extend below cannot overflow.
    const std::int64_t x = rect.x, y = rect.y, w = rect.w, h = rect.h, lw = line_width;
    // Keeping R above the line width leaves the arc's inner radius R - lw at 1 or more: radius 2
    // with line width 3 gives R 4 and inner radius 1.
    const std::int64_t R = std::max<std::int64_t>(radius, lw + 1);
    const std::uint32_t c = colour & 0xFFFFFF;
    const auto bar = [&](std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) {
        const Span cols = clip_span(x0, x1, fb.width), rows = clip_span(y0, y1, fb.height);
        if (cols.empty() || rows.empty())
            return;
        for (std::int64_t py = rows.lo; py < rows.hi; ++py)
            render::fill_pixels(row_ptr(fb, py) + cols.lo, static_cast<std::size_t>(cols.hi - cols.lo), c);
    };
    // The top bar only fills the gap between the two corner squares, so it is left out when they
    // meet, as with w 20 and R 10.
    if (lw > 0 && w > 2 * R)
        bar(x + R, y, x + w - R, y + lw);
    if (lw > 0) {
        // The side bars start at y + R, just under the corner squares, so the arcs are not blended
        // over them.
        bar(x, y + R, x + lw, y + h + extend);
        bar(x + w - lw, y + R, x + w, y + h + extend);
    }
    const float fR = static_cast<float>(R), inner_r = static_cast<float>(R - lw);
    // x0 is the left edge of an R by R corner square and acx the arc's centre, which lies on the
    // square's side facing the middle of the tab.
    const auto arc = [&](std::int64_t x0, float acx) {
        const Span cols = clip_span(x0, x0 + R, fb.width), rows = clip_span(y, y + R, fb.height);
        if (cols.empty() || rows.empty())
            return;
        const float acy = static_cast<float>(y + R);
        for (std::int64_t py = rows.lo; py < rows.hi; ++py) {
            std::uint32_t* row = row_ptr(fb, py);
            const float dy = static_cast<float>(py) + 0.5f - acy;
            for (std::int64_t px = cols.lo; px < cols.hi; ++px) {
                const float dx = static_cast<float>(px) + 0.5f - acx;
                const float d = std::sqrt(dx * dx + dy * dy);
                // The first factor fades the outer edge and the second the inner one. With R 10
                // and inner radius 8, a distance of 9 gives full coverage, while 8 and 10 each
                // give one half, a blend strength of 127.
                const float cov = clamp01(fR - d + 0.5f) * clamp01(d - inner_r + 0.5f);
                if (cov > 0.0f)
                    row[px] = render::blend(row[px], c, trunc_byte(cov * 255.0f));
            }
        }
    };
    arc(x, static_cast<float>(x + R));
    arc(x + w - R, static_cast<float>(x + w - R));
}

namespace {

// The outline of a rectangle in its own coordinates, the radius at most half the shorter side.
RoundedBox box_in(Rect rect, float radius) {
    RoundedBox box;
    box.hw = rect.w / 2.0f;
    box.hh = rect.h / 2.0f;
    box.cx = box.hw;
    box.cy = box.hh;
    box.r = std::min({radius, box.hw, box.hh});
    return box;
}

}  // namespace

// Blends a smoothed outline of the given thickness inside the rectangle's edge. Each pixel's
// strength is the share of its 16 samples whose distance is above -thickness and at most 0.
void draw_rounded_rim(Framebuffer& fb, Rect rect, std::uint32_t colour, float radius, float thickness) {
    const RoundedBox box = box_in(rect, radius);
    const std::uint32_t c = colour & 0xFFFFFF;
    const Span cols = clip_span(rect.x, static_cast<std::int64_t>(rect.x) + rect.w, fb.width);
    const Span rows = clip_span(rect.y, static_cast<std::int64_t>(rect.y) + rect.h, fb.height);
    if (rect.w <= 0 || rect.h <= 0 || cols.empty() || rows.empty())
        return;
    // The horizontal offsets do not depend on the row, so they are computed once and reused for
    // each row.
    const std::vector<Samples> qxs = column_samples(box, cols, rect.x);
    const float inner = -thickness;
    // On a row whose samples all lie off the corners and inside the inner edge, a pixel is
    // skipped exactly when its columns' samples are too (max(qx, qy) - r rounds monotonically),
    // so such rows visit only the columns that are not: the two side bands.
    std::vector<std::int64_t> side_cols;
    for (std::int64_t px = cols.lo; px < cols.hi; ++px) {
        const float q = qxs[static_cast<std::size_t>(px - cols.lo)].hi;
        if (!(q <= 0.0f && q - box.r <= inner))
            side_cols.push_back(px);
    }
    for (std::int64_t py = rows.lo; py < rows.hi; ++py) {
        std::uint32_t* row = row_ptr(fb, py);
        const Samples qy = samples_of(static_cast<float>(py - rect.y), [&](float sy) { return box.qy(sy); });
        const auto pixel = [&](std::int64_t px) {
            const Samples& qx = qxs[static_cast<std::size_t>(px - cols.lo)];
            // The distance grows with both offsets, so the greatest and least sample settle the
            // count whenever all samples lie on one side of the band.
            const float d_hi = RoundedBox::box(qx.hi, qy.hi, box.r);
            const float d_lo = RoundedBox::box(qx.lo, qy.lo, box.r);
            // Nothing is painted when even the nearest sample is outside the shape, or when even
            // the outermost one has passed the inner edge.
            if (d_lo > 0.0f || d_hi <= inner)
                return;
            std::uint32_t n = 16;
            // Samples are counted one by one only in pixels that an edge of the band may cross;
            // otherwise all 16 are known to be in it.
            if (!(inner < d_lo && d_hi <= 0.0f)) {
                n = 0;
                for (float b : qy.v)
                    for (float a : qx.v) {
                        const float db = RoundedBox::box(a, b, box.r);
                        n += (inner < db && db <= 0.0f) ? 1u : 0u;
                    }
            }
            // The count is scaled with integer division: 8 samples give 127 and 16 give 255.
            if (n > 0)
                row[px] = render::blend(row[px], c, n * 255 / 16);
        };
        // With height 100, radius 10 and thickness 2, this holds for rows 10 to 89, where only the
        // side bands are left to draw.
        if (qy.hi <= 0.0f && qy.hi - box.r <= inner) {
            for (const std::int64_t px : side_cols)
                pixel(px);
        } else {
            for (std::int64_t px = cols.lo; px < cols.hi; ++px)
                pixel(px);
        }
    }
}

// Draws a filled body with a rim of rim_width around it, the whole at one alpha. Both colours are
// mixed first and blended into the frame once, so the frame does not show through along the line
// where rim and body meet.
void draw_rounded_box_alpha(Framebuffer& fb, Rect rect, std::uint32_t body, std::uint32_t rim,
                            std::uint32_t alpha, float radius, float rim_width) {
    const RoundedBox box = box_in(rect, radius);
    const std::uint32_t al = alpha & 0xFF;
    const Span cols = clip_span(rect.x, static_cast<std::int64_t>(rect.x) + rect.w, fb.width);
    const Span rows = clip_span(rect.y, static_cast<std::int64_t>(rect.y) + rect.h, fb.height);
    if (rect.w <= 0 || rect.h <= 0 || cols.empty() || rows.empty())
        return;
    const std::vector<Samples> qxs = column_samples(box, cols, rect.x);
    const float body_edge = -rim_width;
    // n_in is a divisor and must not be 0. With n_in 8, n_body 4 and alpha 200, the body's share
    // of the colour is 127, the edge coverage is 127, and the final strength is 127 * 200 / 255 =
    // 99.
    const auto paint = [&](std::uint32_t* p, std::uint32_t n_in, std::uint32_t n_body) {
        const std::uint32_t mixed = render::blend(rim, body, n_body * 255 / n_in);
        *p = render::blend(*p, mixed, (n_in * 255) / 16 * al / 255);
    };
    // This is the colour paint would mix for 16 samples all in the body, and its strength there
    // would be al. Runs therefore match the pixels painted singly beside them.
    const std::uint32_t body_colour = render::blend(rim, body, 255);
    for (std::int64_t py = rows.lo; py < rows.hi; ++py) {
        std::uint32_t* row = row_ptr(fb, py);
        const Samples qy = samples_of(static_cast<float>(py - rect.y), [&](float sy) { return box.qy(sy); });
        // Pixels wholly in the body share one colour and alpha: they are blended a run at a time.
        std::int64_t run = -1;
        // Paints the open run, which ends before end, and closes it; -1 means that no run is open.
        const auto flush = [&](std::int64_t end) {
            if (run >= 0)
                blend_row(row + run, static_cast<std::size_t>(end - run), body_colour, al);
            run = -1;
        };
        for (std::int64_t px = cols.lo; px < cols.hi; ++px) {
            const Samples& qx = qxs[static_cast<std::size_t>(px - cols.lo)];
            // The distance grows with both offsets, so the greatest and least sample settle
            // the counts whenever they agree.
            const float d_hi = RoundedBox::box(qx.hi, qy.hi, box.r);
            const float d_lo = RoundedBox::box(qx.lo, qy.lo, box.r);
            const bool all_in = d_hi <= 0.0f, none_in = d_lo > 0.0f;
            const bool all_body = d_hi <= body_edge, no_body = d_lo > body_edge;
            if (all_in && all_body) {
                if (run < 0)
                    run = px;
                continue;
            }
            // The run has to be closed before this pixel is handled, whether it is painted or
            // skipped, or it would later stretch across it.
            flush(px);
            if (none_in)
                continue;
            // A pixel wholly in the rim needs no sampling.
            if (all_in && no_body) {
                paint(row + px, 16, 0);
                continue;
            }
            std::uint32_t n_in = 0, n_body = 0;
            for (float b : qy.v)
                for (float a : qx.v) {
                    const float db = RoundedBox::box(a, b, box.r);
                    n_in += db <= 0.0f ? 1u : 0u;
                    n_body += db <= body_edge ? 1u : 0u;
                }
            // Skipping a count of 0 also protects the division in paint.
            if (n_in > 0)
                paint(row + px, n_in, n_body);
        }
        // A body that reaches the right end of the clipped columns still has its run open here and
        // would otherwise not be painted.
        flush(cols.hi);
    }
}

void soft_box(Framebuffer& fb, RectF rect, std::uint32_t colour, float radius, float softness) {
    const float s = softness;
    // Written as negated comparisons so that NaN is turned away along with zero and negative
    // values. softness is a divisor further down.
    if (!(s > 0.0f) || !(rect.x1 > rect.x0) || !(rect.y1 > rect.y0))
        return;
    // The bounds grow by the full softness on each side, while the fade reaches only half of it
    // past the outline, so no faded pixel is cut off by them.
    const Span cols = clip_span(sat_i64_half(std::floor(rect.x0 - s)), sat_i64_half(std::ceil(rect.x1 + s)), fb.width);
    const Span rows = clip_span(sat_i64_half(std::floor(rect.y0 - s)), sat_i64_half(std::ceil(rect.y1 + s)), fb.height);
    if (cols.empty() || rows.empty())
        return;
    RoundedBox box;
    box.hw = (rect.x1 - rect.x0) / 2.0f;
    box.hh = (rect.y1 - rect.y0) / 2.0f;
    box.cx = rect.x0 + box.hw;
    box.cy = rect.y0 + box.hh;
    box.r = std::max(std::min({radius, box.hw, box.hh}), 0.0f);
    const std::uint32_t c = colour & 0xFFFFFF;
    for (std::int64_t py = rows.lo; py < rows.hi; ++py) {
        std::uint32_t* row = row_ptr(fb, py);
        const float qy = box.qy(static_cast<float>(py) + 0.5f);
        for (std::int64_t px = cols.lo; px < cols.hi; ++px) {
            const float db = RoundedBox::box(box.qx(static_cast<float>(px) + 0.5f), qy, box.r);
            // The fade is softness wide and centred on the outline. With softness 8, a distance of
            // -4 gives full coverage, 0 gives one half and 4 gives none.
            const float cov = clamp01(0.5f - db / s);
            if (cov > 0.0f)
                row[px] = render::blend(row[px], c, round_byte(cov * 255.0f));
        }
    }
}

// Darkens a plain rectangle by the low byte of alpha; its edges are whole pixels, so no coverage
// is needed.
void fill_alpha_rect(Framebuffer& fb, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                     std::uint32_t alpha) {
    if (w <= 0 || h <= 0)
        return;
    const Span cols = clip_span(x, static_cast<std::int64_t>(x) + w, fb.width);
    const Span rows = clip_span(y, static_cast<std::int64_t>(y) + h, fb.height);
    if (cols.empty() || rows.empty())
        return;
    const std::size_t n = static_cast<std::size_t>(cols.hi - cols.lo);
    // Bands are whole rows and share no pixels, so the order in which they finish does not matter.
    for_row_bands(fb, rows, n, [&](std::int64_t lo, std::int64_t hi) {
        for (std::int64_t py = lo; py < hi; ++py)
            darken_run(row_ptr(fb, py) + cols.lo, n, alpha & 0xFF);
    });
}

// Dims the columns from x to x + w, from the top of the frame down to row rows, which is itself
// left out.
void dim_screen(Framebuffer& fb, std::int32_t x, std::int32_t w, std::int32_t rows) {
    const Span cols = clip_span(x, static_cast<std::int64_t>(x) + w, fb.width);
    const Span rs = clip_span(0, rows, fb.height);
    if (cols.empty() || rs.empty())
        return;
    const std::size_t n = static_cast<std::size_t>(cols.hi - cols.lo);
    for_row_bands(fb, rs, n, [&](std::int64_t lo, std::int64_t hi) {
        for (std::int64_t py = lo; py < hi; ++py)
            dim_row(row_ptr(fb, py) + cols.lo, n);
    });
}

}  // namespace vornakel::ui

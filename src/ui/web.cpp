// The web-UI rounded band in layout units with up to three clip rectangles, and the coverage mask
// pass of a credits line.
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "text.hpp"
#include "ui.hpp"
#include "ui/geometry.hpp"

namespace vornakel::ui {

using namespace detail;

namespace {

constexpr std::int64_t CHUNK = 256;

// The box distance at the centres of n pixels from column first on, for one row. Between the
// corner arcs (qy <= 0) the root is of mx * mx alone, which gives mx back exactly in binary floating
// point, so those rows need no root and vectorise.
VK_UI_HOT void centre_distances(float* __restrict out, std::size_t n, std::int32_t first, RoundedBox box, float qy) {
    if (qy > 0.0f) {
        for (std::size_t i = 0; i < n; ++i)
            out[i] = RoundedBox::box(box.qx(static_cast<float>(first + static_cast<std::int32_t>(i)) + 0.5f), qy, box.r);
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const float sx = static_cast<float>(first + static_cast<std::int32_t>(i)) + 0.5f;
        const float qx = std::fabs(sx - box.cx) + box.r - box.hw;
        const float mx = qx > 0.0f ? qx : 0.0f;
        const float m = qx > qy ? qx : qy;
        out[i] = (mx + (m < 0.0f ? m : 0.0f)) - box.r;
    }
}

// 0: untouched, 16: whole, 255: to be sub-sampled. Unused clip spans are empty. With clips, a pixel
// outside every clip's near span has no sample in any clip.
VK_UI_HOT void classify(std::uint32_t* __restrict code, const float* __restrict v, std::size_t n, std::int32_t first,
                        bool is_ring, float t, bool clipped, const std::int32_t* lo, const std::int32_t* hi,
                        const std::int32_t* near_lo, const std::int32_t* near_hi) {
    const float hole = -(1.0f + t), deep_ring = 0.75f - t;
    for (std::size_t i = 0; i < n; ++i) {
        const float d = v[i];
        const std::int32_t px = first + static_cast<std::int32_t>(i);
        const bool skip = (d > 1.0f) | (is_ring & (d < hole));
        const bool deep = (d <= -0.75f) & (!is_ring | (d >= deep_ring));
        const bool in = ((lo[0] <= px) & (px < hi[0])) | ((lo[1] <= px) & (px < hi[1])) | ((lo[2] <= px) & (px < hi[2]));
        const bool near = ((near_lo[0] <= px) & (px < near_hi[0])) | ((near_lo[1] <= px) & (px < near_hi[1])) |
                          ((near_lo[2] <= px) & (px < near_hi[2]));
        const bool whole = deep & (!clipped | in);
        const std::uint32_t keep = !(skip | (clipped & !near));
        code[i] = keep * (255u - 239u * static_cast<std::uint32_t>(whole));
    }
}

}  // namespace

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
    const Span rows = clip_span(sat_i64(std::floor(s.y0)), sat_i64(std::ceil(s.y1)), fb.height);
    const Span cols = clip_span(sat_i64(std::floor(s.x0)), sat_i64(std::ceil(s.x1)), fb.width);
    if (rows.empty() || cols.empty())
        return;

    std::array<RectF, 3> clip{};
    const std::size_t nclip = std::min<std::size_t>(clips.size(), clip.size());
    for (std::size_t k = 0; k < nclip; ++k)
        clip[k] = to_px(clips[k]);

    std::uint32_t alpha[17];
    for (std::uint32_t n = 0; n <= 16; ++n)
        alpha[n] = byte_of(static_cast<float>(n) / 16.0f * opacity * 255.0f);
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
        bool in_row[3][4] = {};
        for (std::size_t k = 0; k < nclip; ++k) {
            const RectF& q = clip[k];
            if (q.y0 <= fy && fy + 1.0f <= q.y1) {
                // Columns with x0 <= px and px + 1 <= x1, kept within the frame's signed range.
                span_lo[k] = static_cast<std::int32_t>(std::clamp<std::int64_t>(sat_i64(std::ceil(q.x0)), INT32_MIN, INT32_MAX));
                span_hi[k] = static_cast<std::int32_t>(std::clamp<std::int64_t>(sat_i64(std::floor(q.x1)), INT32_MIN, INT32_MAX));
            }
            bool any_row = false;
            for (int b = 0; b < 4; ++b) {
                in_row[k][b] = q.y0 <= fy + SUB[b] && fy + SUB[b] < q.y1;
                any_row = any_row || in_row[k][b];
            }
            // A margin of a pixel on each side keeps every column with a sample in the clip.
            if (any_row) {
                near_lo[k] = static_cast<std::int32_t>(std::clamp<std::int64_t>(sat_i64(std::floor(q.x0)) - 1, INT32_MIN, INT32_MAX));
                near_hi[k] = static_cast<std::int32_t>(std::clamp<std::int64_t>(sat_i64(std::ceil(q.x1)) + 1, INT32_MIN, INT32_MAX));
            }
        }
        const auto sub_count = [&](std::int64_t px) {
            const float fx = static_cast<float>(px);
            std::uint32_t n = 0;
            for (int b = 0; b < 4; ++b) {
                for (float a : SUB) {
                    const float sx = fx + a;
                    const float db = RoundedBox::box(box.qx(sx), sqy[b], r);
                    if (!(db <= 0.0f) || (is_ring && !(db > -t)))
                        continue;
                    if (nclip > 0) {
                        bool inside = false;
                        for (std::size_t k = 0; k < nclip && !inside; ++k)
                            inside = in_row[k][b] && clip[k].x0 <= sx && sx < clip[k].x1;
                        if (!inside)
                            continue;
                    }
                    ++n;
                }
            }
            return n;
        };
        std::uint32_t* row = row_ptr(fb, py);
        for (std::int64_t c0 = cols.lo; c0 < cols.hi; c0 += CHUNK) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(CHUNK, cols.hi - c0));
            float v[CHUNK];
            centre_distances(v, n, static_cast<std::int32_t>(c0), box, qy);
            std::uint32_t code[CHUNK];
            classify(code, v, n, static_cast<std::int32_t>(c0), is_ring, t, nclip > 0, span_lo, span_hi, near_lo,
                     near_hi);
            for (std::size_t i = 0; i < n;) {
                if (code[i] == 16) {
                    std::size_t j = i + 1;
                    while (j < n && code[j] == 16)
                        ++j;
                    if (alpha[16] > 0)
                        blend_row(row + c0 + static_cast<std::int64_t>(i), j - i, c, alpha[16]);
                    i = j;
                    continue;
                }
                if (code[i] != 0) {
                    std::uint32_t& p = row[c0 + static_cast<std::int64_t>(i)];
                    const std::uint32_t k = sub_count(c0 + static_cast<std::int64_t>(i));
                    if (k > 0)
                        p = render::blend(p, c, alpha[k]);
                }
                ++i;
            }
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

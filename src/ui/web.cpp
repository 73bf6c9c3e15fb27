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
        Span full[3];
        bool in_row[3][4] = {};
        for (std::size_t k = 0; k < nclip; ++k) {
            const RectF& q = clip[k];
            if (q.y0 <= fy && fy + 1.0f <= q.y1)
                full[k] = {sat_i64(std::ceil(q.x0)), sat_i64(std::floor(q.x1))};  // px + 1 <= x1
            for (int b = 0; b < 4; ++b)
                in_row[k][b] = q.y0 <= fy + SUB[b] && fy + SUB[b] < q.y1;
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
        for (std::int64_t px = cols.lo; px < cols.hi; ++px) {
            const float v = RoundedBox::box(box.qx(static_cast<float>(px) + 0.5f), qy, r);
            if (v > 1.0f || (is_ring && v < -(1.0f + t)))
                continue;
            std::uint32_t n;
            if (v <= -0.75f && (!is_ring || v >= 0.75f - t)) {
                bool whole = nclip == 0;
                for (std::size_t k = 0; k < nclip && !whole; ++k)
                    whole = full[k].lo <= px && px < full[k].hi;
                n = whole ? 16 : sub_count(px);
            } else {
                n = sub_count(px);
            }
            if (n > 0)
                row[px] = render::blend(row[px], c, alpha[n]);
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

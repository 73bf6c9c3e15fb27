// A translucent layer kept as pass-through factors and added colours, laid over later frames.
#include <algorithm>

#include "ui.hpp"
#include "ui/geometry.hpp"

namespace vornakel::ui {

using namespace detail;

namespace {

// Branch-free, so it vectorises: the general rule gives the add colour where the factor is 0, so
// one formula serves every touched pixel; (v + 127) / 255 is exact as (v + 127) * 32897 >> 23 here.
VK_UI_HOT void apply_row(const std::uint32_t* __restrict b, const std::uint32_t* __restrict c,
                         std::uint32_t* __restrict d, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t bb = b[i], cc = c[i], dd = d[i];
        std::uint32_t out = 0;
        for (int s = 0; s <= 16; s += 8) {
            const std::uint32_t v = ((cc >> s) & 0xFF) * ((dd >> s) & 0xFF) + 127;
            out |= std::min<std::uint32_t>(((v * 32897u) >> 23) + ((bb >> s) & 0xFF), 255u) << s;
        }
        d[i] = (cc == 0xFFFFFF && bb == 0) ? dd : out;
    }
}

}  // namespace

LayerCache::LayerCache(const Framebuffer& black, std::span<const std::uint32_t> white) {
    const std::size_t w = black.width, h = black.height;
    if (w == 0 || h == 0 || white.size() != black.pixels.size() || black.pixels.size() != w * h)
        return;
    const auto untouched = [](std::uint32_t k, std::uint32_t wh) {
        return (k & 0xFFFFFF) == 0 && (wh & 0xFFFFFF) == 0xFFFFFF;
    };
    std::size_t x0 = w, x1 = 0, y0 = h, y1 = 0;
    for (std::size_t row = 0; row < h; ++row) {
        const std::uint32_t* k = black.pixels.data() + row * w;
        const std::uint32_t* wh = white.data() + row * w;
        std::size_t first = w;
        for (std::size_t col = 0; col < w; ++col)
            if (!untouched(k[col], wh[col])) {
                first = col;
                break;
            }
        if (first == w)
            continue;
        std::size_t last = first;
        for (std::size_t col = w; col-- > first;)
            if (!untouched(k[col], wh[col])) {
                last = col;
                break;
            }
        x0 = std::min(x0, first);
        x1 = std::max(x1, last);
        y0 = std::min(y0, row);
        y1 = row;
    }
    if (x0 == w)
        return;
    const std::size_t bw = x1 - x0 + 1, bh = y1 - y0 + 1;
    add.resize(bw * bh);
    mul.resize(bw * bh);
    for (std::size_t row = 0; row < bh; ++row) {
        const std::uint32_t* k = black.pixels.data() + (y0 + row) * w + x0;
        const std::uint32_t* wh = white.data() + (y0 + row) * w + x0;
        std::uint32_t* a = add.data() + row * bw;
        std::uint32_t* m = mul.data() + row * bw;
        for (std::size_t col = 0; col < bw; ++col) {
            std::uint32_t f = 0;
            for (int s = 0; s <= 16; s += 8) {
                const std::uint32_t kc = (k[col] >> s) & 0xFF, wc = (wh[col] >> s) & 0xFF;
                f |= (wc > kc ? wc - kc : 0) << s;
            }
            // Untouched pixels come out as add 0, factor 0xFFFFFF by the same rule.
            a[col] = k[col] & 0xFFFFFF;
            m[col] = f;
        }
    }
    x = static_cast<std::int32_t>(x0);
    y = static_cast<std::int32_t>(y0);
    width = static_cast<std::int32_t>(bw);
}

void LayerCache::apply(Framebuffer& frame) const { apply_rows(frame, 0, frame.height); }

void LayerCache::apply_rows(Framebuffer& frame, std::int64_t first_row, std::int64_t end_row) const {
    if (width <= 0)
        return;
    const std::size_t bw = static_cast<std::size_t>(width);
    const std::size_t cells = std::min(add.size(), mul.size());
    const std::size_t rows = (cells + bw - 1) / bw;
    const Span cols = clip_span(x, static_cast<std::int64_t>(x) + width, frame.width);
    const Span rs = clip_span(y, static_cast<std::int64_t>(y) + static_cast<std::int64_t>(rows), frame.height);
    if (cols.empty() || rs.empty())
        return;
    const std::int64_t lo = std::max(rs.lo, first_row), hi_row = std::min(rs.hi, end_row);
    for (std::int64_t py = lo; py < hi_row; ++py) {
        const std::size_t base = static_cast<std::size_t>(py - y) * bw;
        // A last row shorter than the box draws only the cells it has.
        const std::int64_t hi = std::min<std::int64_t>(cols.hi, x + static_cast<std::int64_t>(cells - base));
        if (hi <= cols.lo)
            continue;
        const std::size_t j = base + static_cast<std::size_t>(cols.lo - x);
        apply_row(add.data() + j, mul.data() + j, row_ptr(frame, py) + cols.lo, static_cast<std::size_t>(hi - cols.lo));
    }
}

}  // namespace vornakel::ui

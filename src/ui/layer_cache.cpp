// A translucent layer kept as pass-through factors and added colours, laid over later frames; each
// row is kept as runs, so pixels it leaves alone are not read and pixels it covers are copied.
#include <algorithm>

#include "ui.hpp"
#include "ui/geometry.hpp"

namespace vornakel::ui {

using namespace detail;

namespace {

// Runs of keep or cover pixels shorter than this are mixed instead: the mix gives them the same
// pixels, and a short run costs more in bookkeeping than it saves.
constexpr std::int32_t MIN_RUN = 16;

LayerCache::RunKind kind_of(std::uint32_t add, std::uint32_t mul) {
    if (mul == 0xFFFFFF && add == 0)
        return LayerCache::RunKind::keep;
    return mul == 0 ? LayerCache::RunKind::cover : LayerCache::RunKind::mix;
}

// Appends the runs of one box row, short keep and cover runs folded into mixes.
void cut_row(const std::uint32_t* a, const std::uint32_t* m, std::int32_t bw, std::vector<LayerCache::Run>& runs,
             std::size_t row_start) {
    using Kind = LayerCache::RunKind;
    const auto push = [&](std::int32_t from, std::int32_t to, Kind kind) {
        if (kind != Kind::mix && to - from < MIN_RUN)
            kind = Kind::mix;
        if (runs.size() > row_start && runs.back().kind == kind && runs.back().to == from)
            runs.back().to = to;
        else
            runs.push_back({from, to, kind});
    };
    std::int32_t from = 0;
    Kind kind = kind_of(a[0], m[0]);
    for (std::int32_t col = 1; col < bw; ++col) {
        const Kind k = kind_of(a[col], m[col]);
        if (k != kind) {
            push(from, col, kind);
            from = col;
            kind = k;
        }
    }
    push(from, bw, kind);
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
    row_runs.reserve(bh + 1);
    for (std::size_t row = 0; row < bh; ++row) {
        row_runs.push_back(static_cast<std::uint32_t>(runs.size()));
        cut_row(add.data() + row * bw, mul.data() + row * bw, width, runs, runs.size());
    }
    row_runs.push_back(static_cast<std::uint32_t>(runs.size()));
}

void LayerCache::apply(Framebuffer& frame) const {
    if (width <= 0)
        return;
    const std::size_t cells = std::min(add.size(), mul.size());
    const std::size_t rows = (cells + static_cast<std::size_t>(width) - 1) / static_cast<std::size_t>(width);
    const Span cols = clip_span(x, static_cast<std::int64_t>(x) + width, frame.width);
    const Span rs = clip_span(y, static_cast<std::int64_t>(y) + static_cast<std::int64_t>(rows), frame.height);
    if (cols.empty() || rs.empty())
        return;
    for_row_bands(frame, rs, static_cast<std::size_t>(cols.hi - cols.lo),
                  [&](std::int64_t lo, std::int64_t hi) { apply_rows(frame, lo, hi); });
}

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
    // Runs from the constructor describe every box row; without them every pixel is mixed.
    const bool by_runs = row_runs.size() == rows + 1 && row_runs.back() == runs.size();
    const std::int64_t lo = std::max(rs.lo, first_row), hi_row = std::min(rs.hi, end_row);
    for (std::int64_t py = lo; py < hi_row; ++py) {
        const std::size_t k = static_cast<std::size_t>(py - y);
        const std::size_t base = k * bw;
        // A last row shorter than the box draws only the cells it has.
        const std::int64_t hi = std::min<std::int64_t>(cols.hi, x + static_cast<std::int64_t>(cells - base));
        if (hi <= cols.lo)
            continue;
        std::uint32_t* row = row_ptr(frame, py);
        if (!by_runs) {
            const std::size_t j = base + static_cast<std::size_t>(cols.lo - x);
            layer_row(add.data() + j, mul.data() + j, row + cols.lo, static_cast<std::size_t>(hi - cols.lo));
            continue;
        }
        // Box columns c0 .. c1 - 1 are in the frame.
        const std::int64_t c0 = cols.lo - x, c1 = hi - x;
        for (std::uint32_t r = row_runs[k]; r < row_runs[k + 1]; ++r) {
            const Run& run = runs[r];
            const std::int64_t from = std::max<std::int64_t>(run.from, c0), to = std::min<std::int64_t>(run.to, c1);
            if (from >= to || run.kind == RunKind::keep)
                continue;
            const std::size_t j = base + static_cast<std::size_t>(from), n = static_cast<std::size_t>(to - from);
            std::uint32_t* d = row + (x + from);
            if (run.kind == RunKind::cover)
                std::copy_n(add.data() + j, n, d);
            else
                layer_row(add.data() + j, mul.data() + j, d, n);
        }
    }
}

}  // namespace vornakel::ui

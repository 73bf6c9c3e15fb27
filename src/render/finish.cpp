#include <algorithm>

#include <cstring>
#include <utility>
#include <vector>

#include "render.hpp"

namespace vornakel::render {

namespace {

// Copies one row. When the destination sits just above the source modulo 4 KiB, the string move
// that memcpy picks for long rows slows to a crawl (the CPU matches load and store addresses by
// their low 12 bits), so such rows take a plain vector loop.
void copy_row(std::uint32_t* dst, const std::uint32_t* src, std::size_t n) {
    const auto gap = (reinterpret_cast<std::uintptr_t>(dst) - reinterpret_cast<std::uintptr_t>(src)) & 4095;
    if (gap == 0 || gap >= 256) {
        std::memcpy(dst, src, n * 4);
        return;
    }
    for (std::size_t i = 0; i < n; ++i)
        dst[i] = src[i];
}

}  // namespace

std::uint32_t game_area_width(std::uint32_t height) {
    const std::uint64_t h = height;
    // Neither ratio ever lands on a half, so adding just under half a unit rounds to nearest.
    const std::uint64_t w = GAME_PILLARBOX.load(std::memory_order_relaxed) ? (4 * h + 1) / 3 : (16 * h + 4) / 9;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(w, UINT32_MAX));
}

bool presents_as_is(const Framebuffer& frame, std::uint32_t window_w, std::uint32_t window_h,
                    std::int32_t x, std::int32_t y) {
    return x == 0 && y == 0 && frame.width == window_w && frame.height == window_h;
}

namespace {

// The frame's [first, end) span along one axis that target cell i of n covers; at least one.
std::pair<std::size_t, std::size_t> covered(std::size_t i, std::size_t n, std::size_t src) {
    const std::size_t first = i * src / n;
    const std::size_t end = std::max((i + 1) * src / n, first + 1);
    return {first, end};
}

void scale_into(const Framebuffer& frame, std::size_t W, std::size_t H, std::uint32_t* dst) {
    const std::size_t fw = frame.width;
    const std::size_t fh = frame.height;
    std::vector<std::pair<std::size_t, std::size_t>> cols(W);
    for (std::size_t c = 0; c < W; ++c)
        cols[c] = covered(c, W, fw);
    // One row of per-column channel sums, reused for every target row.
    std::vector<std::uint64_t> sums(fw * 3);
    for (std::size_t r = 0; r < H; ++r) {
        const auto [y0, y1] = covered(r, H, fh);
        std::fill(sums.begin(), sums.end(), 0);
        for (std::size_t y = y0; y < y1; ++y) {
            const std::uint32_t* line = frame.pixels.data() + y * fw;
            for (std::size_t x = 0; x < fw; ++x) {
                sums[3 * x] += (line[x] >> 16) & 0xFF;
                sums[3 * x + 1] += (line[x] >> 8) & 0xFF;
                sums[3 * x + 2] += line[x] & 0xFF;
            }
        }
        for (std::size_t c = 0; c < W; ++c) {
            const auto [x0, x1] = cols[c];
            std::uint64_t red = 0, green = 0, blue = 0;
            for (std::size_t x = x0; x < x1; ++x) {
                red += sums[3 * x];
                green += sums[3 * x + 1];
                blue += sums[3 * x + 2];
            }
            const std::uint64_t n = (x1 - x0) * (y1 - y0);
            // Rounded to nearest, so a flat area keeps its exact colour.
            const auto mean = [n](std::uint64_t s) { return static_cast<std::uint32_t>((s + n / 2) / n); };
            dst[r * W + c] = (mean(red) << 16) | (mean(green) << 8) | mean(blue);
        }
    }
}

}  // namespace

void present_into(const Framebuffer& frame, std::uint32_t window_w, std::uint32_t window_h,
                  std::int32_t x, std::int32_t y, std::vector<std::uint32_t>& out, Placement placement) {
    const std::size_t W = window_w;
    const std::size_t H = window_h;
    if (placement == Placement::Scaled) {
        out.resize(W * H);
        if (frame.width == 0 || frame.height == 0)
            std::fill(out.begin(), out.end(), 0u);
        else
            scale_into(frame, W, H, out.data());
        return;
    }
    // Every element below is written exactly once, so the old contents need no clearing first.
    out.resize(W * H);
    const std::size_t x0 = static_cast<std::size_t>(std::max(x, 0));
    const std::size_t y0 = static_cast<std::size_t>(std::max(y, 0));
    const std::size_t cols = x0 > W ? 0 : std::min<std::size_t>(W - x0, frame.width);
    const std::size_t rows = y0 > H ? 0 : std::min<std::size_t>(H - y0, frame.height);
    std::uint32_t* dst = out.data();
    if (rows == 0 || cols == 0) {
        std::fill_n(dst, W * H, 0u);
        return;
    }
    std::fill_n(dst, y0 * W, 0u);
    const std::uint32_t* src = frame.pixels.data();
    for (std::size_t r = 0; r < rows; ++r) {
        std::uint32_t* line = dst + (y0 + r) * W;
        std::fill_n(line, x0, 0u);
        copy_row(line + x0, src + r * frame.width, cols);
        std::fill_n(line + x0 + cols, W - x0 - cols, 0u);
    }
    std::fill_n(dst + (y0 + rows) * W, (H - y0 - rows) * W, 0u);
}

void mask_pillarbox(Framebuffer& frame, std::int32_t x, std::int32_t width) {
    const std::int64_t fw = frame.width;
    const std::int64_t left = std::clamp<std::int64_t>(x, 0, fw);
    const std::int64_t right = std::clamp<std::int64_t>(std::int64_t{x} + width, 0, fw);
    for (std::uint32_t r = 0; r < frame.height; ++r) {
        std::uint32_t* line = frame.pixels.data() + static_cast<std::size_t>(r) * frame.width;
        std::fill(line, line + left, 0u);
        // A negative width puts the right bar's start left of the game area's start.
        std::fill(line + right, line + fw, 0u);
    }
}

}  // namespace vornakel::render

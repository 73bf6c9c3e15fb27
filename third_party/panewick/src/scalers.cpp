#include <algorithm>
#include <cstring>

#include "panewick/scalers.hpp"

namespace panewick {

namespace {

using u32 = std::uint32_t;
using u64 = std::uint64_t;

void fill(u32* p, std::size_t n, u32 colour) {
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        p[i] = colour;
        p[i + 1] = colour;
        p[i + 2] = colour;
        p[i + 3] = colour;
    }
    for (; i < n; ++i) p[i] = colour;
}

// Both spans cover what the sizes say; a short span means a caller fault, so nothing is written.
bool spans_fit(std::span<u32> dst, u32 dst_w, u32 dst_h, std::span<const u32> src, u32 src_w,
               u32 src_h, u32 stride) {
    if (dst.size() < u64{dst_w} * dst_h) return false;
    if (src_w == 0 || src_h == 0) return true;
    return src.size() >= u64{src_h - 1} * stride + src_w;
}

// One destination row of nearest samples: column j takes in[floor(j * sw / tw)], which stays
// below sw for every j < tw, so it needs no limit.
void sample_row(u32* out, const u32* in, u32 tw, u32 sw) {
    // Same width: every column takes its own pixel, which a plain copy does fastest.
    if (tw == sw) {
        std::memcpy(out, in, std::size_t{tw} * sizeof(u32));
        return;
    }
    if (tw < 65536) {
        // 32.32 fixed point, step rounded up: after j < tw steps the error stays below tw / 2^32,
        // less than the 1 / tw gap between a fraction of j * sw / tw and the next integer, so the
        // floor is exact. One add per pixel instead of the remainder chain.
        const u64 step = ((u64{sw} << 32) + tw - 1) / tw;
        u64 pos = 0;
        u32 j = 0;
        for (; j + 4 <= tw; j += 4) {
            out[j] = in[pos >> 32];
            out[j + 1] = in[(pos + step) >> 32];
            out[j + 2] = in[(pos + 2 * step) >> 32];
            out[j + 3] = in[(pos + 3 * step) >> 32];
            pos += 4 * step;
        }
        for (; j < tw; ++j, pos += step) out[j] = in[pos >> 32];
        return;
    }
    const u64 col_step = sw / tw, col_rem = sw % tw;
    u64 col = 0, col_acc = 0;
    for (u32 j = 0; j < tw; ++j) {
        out[j] = in[col];
        col_acc += col_rem;
        const u64 carry = col_acc >= tw;
        col_acc -= carry * tw;
        col += col_step + carry;
    }
}

// Nearest sampling of the whole source into a band tw x th whose rows start `pitch` apart, with
// `left` and `right` background pixels beside it on each row (each row is then left + tw + right
// long and `dst` points at its first pixel). Indices are stepped without a division per pixel; a
// row that samples the same source row as the one before is copied from it whole.
void sample(u32* dst, std::size_t pitch, u32 tw, u32 th, const u32* src, u32 sw, u32 sh,
            u32 stride, u32 left = 0, u32 right = 0, u32 background = 0) {
    const std::size_t row_len = std::size_t{left} + tw + right;
    const u64 row_step = sh / th, row_rem = sh % th;
    u64 row = 0, row_acc = 0;
    u64 last_row = ~u64{0};
    const u32* last_out = nullptr;
    for (u32 i = 0; i < th; ++i) {
        const u64 r = std::min<u64>(row, sh - 1);
        u32* out = dst + std::size_t{i} * pitch;
        if (r == last_row) {
            std::memcpy(out, last_out, row_len * sizeof(u32));
        } else {
            fill(out, left, background);
            sample_row(out + left, src + r * stride, tw, sw);
            fill(out + left + tw, right, background);
        }
        last_row = r;
        last_out = out;
        row_acc += row_rem;
        const u64 carry = row_acc >= th;
        row_acc -= carry * th;
        row += row_step + carry;
    }
}

}  // namespace

void image_resize_linear(std::span<u32> dst, u32 dst_w, u32 dst_h, std::span<const u32> src,
                         u32 src_w, u32 src_h, u32 stride) {
    if (dst_w == 0 || dst_h == 0 || src_w == 0 || src_h == 0) return;
    if (!spans_fit(dst, dst_w, dst_h, src, src_w, src_h, stride)) return;
    sample(dst.data(), dst_w, dst_w, dst_h, src.data(), src_w, src_h, stride);
}

void image_resize_linear_aspect_fill(std::span<u32> dst, u32 dst_w, u32 dst_h,
                                     std::span<const u32> src, u32 src_w, u32 src_h, u32 stride,
                                     u32 background) {
    if (!spans_fit(dst, dst_w, dst_h, src, src_w, src_h, stride)) return;
    if (dst_w == 0 || dst_h == 0 || src_w == 0 || src_h == 0) {
        fill(dst.data(), std::size_t{dst_w} * dst_h, background);
        return;
    }
    // Only the bars beside the band are filled: the same result as filling everything first.
    const float rs = static_cast<float>(src_w) / static_cast<float>(src_h);
    const float rd = static_cast<float>(dst_w) / static_cast<float>(dst_h);
    if (rs > rd) {
        const float band = std::min(static_cast<float>(dst_w) / rs, static_cast<float>(dst_h));
        const u32 h = std::max<u32>(std::min(static_cast<u32>(band), dst_h), 1);
        const u32 y0 = (dst_h - h) / 2;
        fill(dst.data(), std::size_t{y0} * dst_w, background);
        sample(dst.data() + std::size_t{y0} * dst_w, dst_w, dst_w, h, src.data(), src_w, src_h,
               stride);
        fill(dst.data() + std::size_t{y0 + h} * dst_w, std::size_t{dst_h - y0 - h} * dst_w,
             background);
    } else {
        const float band = std::min(static_cast<float>(dst_h) * rs, static_cast<float>(dst_w));
        const u32 w = std::max<u32>(std::min(static_cast<u32>(band), dst_w), 1);
        const u32 x0 = (dst_w - w) / 2;
        sample(dst.data(), dst_w, w, dst_h, src.data(), src_w, src_h, stride, x0, dst_w - x0 - w,
               background);
    }
}

namespace {

// Copies `rows` source rows of `cols` pixels to (dst_col, dst_row) and fills everything else with
// the background. The result is that of filling first and copying after; each pixel is written once.
void place(u32* dst, u32 dst_w, u32 dst_h, const u32* src, u32 stride, u32 dst_col, u32 dst_row,
           u32 cols, u32 rows, u32 background) {
    fill(dst, std::size_t{dst_row} * dst_w, background);
    for (u32 i = 0; i < rows; ++i) {
        u32* out = dst + std::size_t{dst_row + i} * dst_w;
        fill(out, dst_col, background);
        std::memcpy(out + dst_col, src + u64{i} * stride, std::size_t{cols} * sizeof(u32));
        fill(out + dst_col + cols, dst_w - dst_col - cols, background);
    }
    const std::size_t done = std::size_t{dst_row + rows} * dst_w;
    fill(dst + done, std::size_t{dst_w} * dst_h - done, background);
}

}  // namespace

void image_center(std::span<u32> dst, u32 dst_w, u32 dst_h, std::span<const u32> src, u32 src_w,
                  u32 src_h, u32 stride, u32 background) {
    if (!spans_fit(dst, dst_w, dst_h, src, src_w, src_h, stride)) return;
    if (dst_w == 0 || dst_h == 0 || src_w == 0 || src_h == 0) {
        fill(dst.data(), std::size_t{dst_w} * dst_h, background);
        return;
    }
    u32 src_row = 0, dst_row = 0, rows = src_h;
    if (dst_h >= src_h)
        dst_row = (dst_h - src_h) / 2;
    else
        src_row = (src_h - dst_h) / 2, rows = dst_h;
    u32 src_col = 0, dst_col = 0, cols = src_w;
    if (dst_w < src_w)
        src_col = (src_w - dst_w) / 2, cols = dst_w;
    else
        dst_col = (dst_w - src_w) / 2;
    place(dst.data(), dst_w, dst_h, src.data() + u64{src_row} * stride + src_col, stride, dst_col,
          dst_row, cols, rows, background);
}

void image_upper_left(std::span<u32> dst, u32 dst_w, u32 dst_h, std::span<const u32> src, u32 src_w,
                      u32 src_h, u32 stride, u32 background) {
    if (!spans_fit(dst, dst_w, dst_h, src, src_w, src_h, stride)) return;
    if (dst_w == 0 || dst_h == 0 || src_w == 0) {
        fill(dst.data(), std::size_t{dst_w} * dst_h, background);
        return;
    }
    place(dst.data(), dst_w, dst_h, src.data(), stride, 0, 0, std::min(src_w, dst_w),
          std::min(src_h, dst_h), background);
}

}  // namespace panewick

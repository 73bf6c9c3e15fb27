/*
 * Fills, outlines, copies, fades and exports a frame held as one row-major array of 32-bit pixels.
 * Requests may lie partly or wholly outside the frame: rectangles are cut to it by clip, while the
 * circle tests each pixel it plots. Rectangle outlines are thin rect calls, which end in
 * fill_pixels. save_rect and fade_rect form a pair: the first takes a clipped copy together with
 * its position, the second later blends the current pixels with that copy. The export turns the
 * same array into a 24-bit BMP in memory before anything is written to disk.
 */
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "render.hpp"

namespace vornakel::render {

namespace {

// Clipped coordinates lie in 0..width and 0..height, so this bound lets save_rect narrow them to
// int32 and lets the BMP header hold both sides as signed fields.
constexpr std::uint32_t MAX_SIDE = static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max());

// [lo, hi) of a span start..start+len clipped to 0..limit, in 64-bit so no sum overflows.
struct Range {
    std::int64_t lo;
    std::int64_t hi;
    bool empty() const { return lo >= hi; }
};

// A start before the frame moves to 0 and an end past it to the limit: start -3, len 10, limit 640
// gives [0, 7). A span fully outside collapses to lo == hi and a negative len gives hi <= lo, so
// empty() covers both.
Range clip(std::int64_t start, std::int64_t len, std::uint32_t limit) {
    return {std::clamp<std::int64_t>(start, 0, limit), std::clamp<std::int64_t>(start + len, 0, limit)};
}

// Far-off coordinates only need to stay far off.
std::int32_t to_i32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// Branch-free, so the loop vectorises: every pixel is blended, and kept only where it changed.
__attribute__((target_clones("avx2", "default"))) void fade_row(const std::uint32_t* __restrict saved, std::uint32_t* __restrict cur, std::size_t n,
              std::uint32_t alpha) {
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t s = saved[i];
        const std::uint32_t c = cur[i];
        const std::uint32_t faded = blend(s, c, alpha);
        // Pixels equal to the copy are written back as they are, so they do not depend on how
        // blend rounds.
        cur[i] = s != c ? faded : c;
    }
}

}  // namespace

void fill_pixels(std::uint32_t* dst, std::size_t n, std::uint32_t colour) {
#if defined(__x86_64__)
    // On long runs a string store beats a vector loop: the CPU writes whole cache lines without
    // reading them first. Its start-up cost loses on short ones.
    if (n >= 256) {
        // stosl stores four bytes per count, so n stays in pixels. The instruction changes both
        // registers, hence the read-write operands, and the memory clobber tells the compiler that
        // pixels changed.
        asm volatile("rep stosl" : "+D"(dst), "+c"(n) : "a"(colour) : "memory");
        return;
    }
#endif
    std::fill_n(dst, n, colour);
}

Framebuffer::Framebuffer(std::uint32_t w, std::uint32_t h) : width(w), height(h) {
    if (w > MAX_SIDE || h > MAX_SIDE) {
        std::fputs("Framebuffer: width and height must stay below 2^31\n", stderr);
        std::abort();
    }
    // The cast comes before the product, which would otherwise wrap in 32 bits: 65536 x 65536
    // would give 0.
    pixels.assign(static_cast<std::size_t>(w) * h, 0);
}

void Framebuffer::rect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                       std::uint32_t colour) {
    if (w <= 0 || h <= 0)
        return;
    const Range cx = clip(x, w, width);
    const Range cy = clip(y, h, height);
    if (cx.empty() || cy.empty())
        return;
    const auto n = static_cast<std::size_t>(cx.hi - cx.lo);
    std::uint32_t* first = pixels.data() + static_cast<std::size_t>(cy.lo) * width + cx.lo;
    const auto rows = static_cast<std::size_t>(cy.hi - cy.lo);
    if (n == width) {
        fill_pixels(first, n * rows, colour);  // full-width rows are one run
        return;
    }
    for (std::size_t r = 0; r < rows; ++r)
        fill_pixels(first + r * width, n, colour);
}

void Framebuffer::rect_outline(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                               std::uint32_t colour) {
    // x + w - 1 can pass the int32 range. Clamping to 2147483647 still leaves such an edge
    // outside, since the last column or row a frame can have is 2147483646.
    const auto bottom = to_i32(std::int64_t{y} + h - 1);
    const auto right = to_i32(std::int64_t{x} + w - 1);
    if (w > 0) {
        rect(x, y, w, 1, colour);
        rect(x, bottom, w, 1, colour);
    }
    if (h > 0) {
        rect(x, y, 1, h, colour);
        rect(right, y, 1, h, colour);
    }
}

void Framebuffer::circle_outline(std::int32_t cx, std::int32_t cy, std::int32_t r,
                                 std::uint32_t colour) {
    if (r < 0)
        return;
    // A circle whose box misses the frame plots nothing; skip its (possibly very long) walk.
    if (std::int64_t{cx} + r < 0 || std::int64_t{cy} + r < 0 || std::int64_t{cx} - r >= width ||
        std::int64_t{cy} - r >= height)
        return;
    const auto plot = [&](std::int64_t px, std::int64_t py) {
        if (px >= 0 && px < width && py >= 0 && py < height)
            pixels[static_cast<std::size_t>(py) * width + static_cast<std::size_t>(px)] = colour;
    };
    // Midpoint walk over one eighth of the circle, mirrored eight ways; the sign of d decides
    // whether dx shrinks on the next step. For r = 3 it visits (3,0), (3,1), (2,2) with d = -2, 1,
    // 2 and ends at dx = 1, dy = 3. r = 0 plots just the centre.
    std::int64_t dx = r;
    std::int64_t dy = 0;
    std::int64_t d = 1 - std::int64_t{r};
    const std::int64_t x = cx;
    const std::int64_t y = cy;
    while (dx >= dy) {
        plot(x + dx, y + dy);
        plot(x + dy, y + dx);
        plot(x - dy, y + dx);
        plot(x - dx, y + dy);
        plot(x - dx, y - dy);
        plot(x - dy, y - dx);
        plot(x + dy, y - dx);
        plot(x + dx, y - dy);
        if (d < 0) {
            d += 2 * dy + 3;
        } else {
            // Needs dx and dy from before this step, so it must stay ahead of both updates.
            d += 2 * (dy - dx) + 5;
            --dx;
        }
        ++dy;
    }
}

SavedRect Framebuffer::save_rect(std::int32_t x, std::int32_t y, std::int32_t w,
                                 std::int32_t h) const {
    const Range cx = clip(x, w, width);
    const Range cy = clip(y, h, height);
    SavedRect out;
    // The clipped corner is stored, not the requested one, so the first saved pixel belongs
    // exactly at (out.x, out.y) when fade_rect uses it.
    out.x = static_cast<std::int32_t>(cx.lo);
    out.y = static_cast<std::int32_t>(cy.lo);
    out.w = static_cast<std::int32_t>(std::max<std::int64_t>(cx.hi - cx.lo, 0));
    out.h = static_cast<std::int32_t>(std::max<std::int64_t>(cy.hi - cy.lo, 0));
    if (out.w == 0 || out.h == 0)
        return out;
    const auto w_px = static_cast<std::size_t>(out.w);
    out.pixels.resize(w_px * static_cast<std::size_t>(out.h));
    for (std::int32_t row = 0; row < out.h; ++row) {
        const std::uint32_t* src =
            pixels.data() + static_cast<std::size_t>(out.y + row) * width + static_cast<std::size_t>(out.x);
        std::copy_n(src, w_px, out.pixels.data() + static_cast<std::size_t>(row) * w_px);
    }
    return out;
}

void Framebuffer::fade_rect(const SavedRect& saved, std::uint8_t alpha) {
    if (saved.w <= 0 || saved.h <= 0)
        return;
    // A copy must come back to the frame it was taken from; anything else is clipped rather than
    // read or written out of bounds.
    const auto sw = static_cast<std::size_t>(saved.w);
    // Dividing avoids a w * h product that could overflow; sw is at least 1 after the check above.
    if (saved.pixels.size() / sw < static_cast<std::size_t>(saved.h))
        return;
    const Range cx = clip(saved.x, saved.w, width);
    const Range cy = clip(saved.y, saved.h, height);
    if (cx.empty() || cy.empty())
        return;
    for (std::int64_t row = cy.lo; row < cy.hi; ++row) {
        const std::uint32_t* s = saved.pixels.data() + static_cast<std::size_t>(row - saved.y) * sw;
        std::uint32_t* c = pixels.data() + static_cast<std::size_t>(row) * width;
        // Columns are counted from the copy's own corner: with saved.x = -2 and cx.lo = 0, reading
        // starts at its third pixel.
        fade_row(s + (cx.lo - saved.x), c + cx.lo, static_cast<std::size_t>(cx.hi - cx.lo), alpha);
    }
}

Bytes Framebuffer::bmp_bytes() const {
    // BMP rows are padded to a multiple of four bytes: width 5 needs 15 bytes and takes 16.
    const std::size_t row_size = (3 * static_cast<std::size_t>(width) + 3) / 4 * 4;
    const std::size_t data_size = row_size * height;
    ByteWriter w;
    w.fixed_string("BM", 2);
    w.u32le(static_cast<std::uint32_t>(54 + data_size));
    w.u32le(0);
    w.u32le(54);
    w.u32le(40);
    w.i32le(static_cast<std::int32_t>(width));
    w.i32le(static_cast<std::int32_t>(height));
    w.u16le(1);
    w.u16le(24);
    w.zeros(24);
    Bytes out = w.take();
    // The zero fill also sets the padding at the end of each row, which the loop below skips.
    out.resize(54 + data_size, 0);
    std::uint8_t* dst = out.data() + 54;
    // A positive height in the header means the bottom row comes first. Testing before
    // decrementing lets the unsigned r reach row 0 and still end the loop.
    for (std::uint32_t r = height; r-- > 0;) {
        const std::uint32_t* src = pixels.data() + static_cast<std::size_t>(r) * width;
        for (std::uint32_t col = 0; col < width; ++col) {
            const std::uint32_t p = src[col];
            dst[3 * col] = static_cast<std::uint8_t>(p);
            dst[3 * col + 1] = static_cast<std::uint8_t>(p >> 8);
            dst[3 * col + 2] = static_cast<std::uint8_t>(p >> 16);
        }
        dst += row_size;
    }
    return out;
}

std::expected<void, FileError> Framebuffer::write_bmp(const std::filesystem::path& path) const {
    return write_file_atomic(path, bmp_bytes());
}

}  // namespace vornakel::render

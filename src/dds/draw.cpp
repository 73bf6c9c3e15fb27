/*
 * Draws decoded pictures onto a framebuffer scaled, cropped or one to one, and builds resized
 * copies. Scaled drawing turns the visible destination columns into source columns and 8-bit
 * weights, then keeps two horizontally interpolated source rows at hand and mixes them for each
 * frame row. The copies held by the cache come from the same integer steps, so they start from the
 * same mixed pixels as uncached drawing. The cache keeps copies up to a byte limit and drops the
 * least recently used first. Resizing and covering take a separate floating-point path over a
 * window of the result.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/pixel_math.hpp"
#include "dds.hpp"

namespace vornakel {

namespace {

// Where destination index i of extent d samples a source extent s.
struct Sample {
    std::uint32_t s0;
    std::uint32_t s1;
    float f;
};

Sample sample(std::int64_t i, std::uint32_t s, std::int64_t d) {
    // Pixel centres are lined up, so s = 2 and d = 4 give positions -0.25, 0.25, 0.75 and 1.25;
    // the clamp turns the outer two into 0 and 1, which repeats the edge pixel instead of reading
    // outside. s must not be 0, because s - 1 would wrap; the callers return early for empty
    // pictures.
    float v = ((static_cast<float>(i) + 0.5f) * static_cast<float>(s)) / static_cast<float>(d) - 0.5f;
    v = std::clamp(v, 0.0f, static_cast<float>(s - 1));
    const auto s0 = static_cast<std::uint32_t>(std::floor(v));
    return {s0, std::min(s0 + 1, s - 1), v - static_cast<float>(s0)};
}

// The 8-bit weight of a fraction: round(f * 256) half away from zero, at most 256.
std::uint32_t weight(float f) { return static_cast<std::uint32_t>(std::min<std::int64_t>(sat_i64(std::round(f * 256.0f)), 256)); }

// One source row interpolated across the destination columns, per channel
// P(x0) * (256 - fx) + P(x1) * fx (at most 255 * 256). Red and blue share one word as two 16-bit
// fields, alpha and green the other: a field never carries into its neighbour.
struct HRow {
    std::vector<std::uint32_t> rb;
    std::vector<std::uint32_t> ag;
};

// Returns whether every mixed alpha is 255 (both weights sum to 256: only two opaque samples give
// 255 * 256).
__attribute__((target_clones("avx2", "default"))) bool horizontal(
    const std::uint32_t* __restrict src, const std::uint32_t* __restrict x0, const std::uint32_t* __restrict x1,
    const std::uint32_t* __restrict fx, std::size_t n, std::uint32_t* __restrict rb, std::uint32_t* __restrict ag) {
    // The alpha sum sits in the upper 16 bits of v, so the smallest whole word also holds the
    // smallest alpha. One minimum over the row therefore answers the opacity question without a
    // branch in the loop.
    std::uint32_t least = 0xFFFFFFFF;
    for (std::size_t c = 0; c < n; ++c) {
        const std::uint32_t p0 = src[x0[c]];
        const std::uint32_t p1 = src[x1[c]];
        const std::uint32_t w = fx[c];
        const std::uint32_t g = 256 - w;
        rb[c] = (p0 & 0x00FF00FF) * g + (p1 & 0x00FF00FF) * w;
        const std::uint32_t v = ((p0 >> 8) & 0x00FF00FF) * g + ((p1 >> 8) & 0x00FF00FF) * w;
        ag[c] = v;
        least = std::min(least, v);
    }
    return (least >> 16) == 255 * 256;
}

// One pixel of two interpolated rows mixed by fy (gy = 256 - fy), as 0xAARRGGBB: every way of
// drawing a scaled picture takes its channels from here.
inline std::uint32_t mix(std::uint32_t rb0, std::uint32_t ag0, std::uint32_t rb1, std::uint32_t ag1,
                         std::uint32_t gy, std::uint32_t fy) {
    // Each field holds a channel times 256 and the row weights add another factor of 256, so the
    // shift by 16 undoes both and 32768 rounds to nearest. With 0 above, 255 * 256 below and fy =
    // 64, the sum is 65280 * 64 + 32768 = 4210688, which gives 64.
    const std::uint32_t b = ((rb0 & 0xFFFF) * gy + (rb1 & 0xFFFF) * fy + 32768) >> 16;
    const std::uint32_t r = ((rb0 >> 16) * gy + (rb1 >> 16) * fy + 32768) >> 16;
    const std::uint32_t g = ((ag0 & 0xFFFF) * gy + (ag1 & 0xFFFF) * fy + 32768) >> 16;
    const std::uint32_t a = ((ag0 >> 16) * gy + (ag1 >> 16) * fy + 32768) >> 16;
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// Two interpolated rows mixed by fy and blended over the frame row; alpha 0 leaves a pixel as it was.
__attribute__((target_clones("avx2", "default"))) void vertical_blend(
    const std::uint32_t* __restrict rb0, const std::uint32_t* __restrict ag0, const std::uint32_t* __restrict rb1,
    const std::uint32_t* __restrict ag1, std::uint32_t fy, std::size_t n, std::uint32_t* __restrict dst) {
    const std::uint32_t gy = 256 - fy;
    for (std::size_t c = 0; c < n; ++c) {
        const std::uint32_t p = mix(rb0[c], ag0[c], rb1[c], ag1[c], gy, fy);
        const std::uint32_t a = p >> 24;
        const std::uint32_t d = dst[c];
        const std::uint32_t out = render::blend(d, p, a);
        dst[c] = a ? out : d;
    }
}

// The same where both rows are wholly opaque: every mixed alpha is 255 and replaces the pixel.
__attribute__((target_clones("avx2", "default"))) void vertical_opaque(
    const std::uint32_t* __restrict rb0, const std::uint32_t* __restrict ag0, const std::uint32_t* __restrict rb1,
    const std::uint32_t* __restrict ag1, std::uint32_t fy, std::size_t n, std::uint32_t* __restrict dst) {
    const std::uint32_t gy = 256 - fy;
    for (std::size_t c = 0; c < n; ++c)
        dst[c] = mix(rb0[c], ag0[c], rb1[c], ag1[c], gy, fy) & 0x00FFFFFF;
}

// The mixed pixels kept with their alpha, for drawing later.
__attribute__((target_clones("avx2", "default"))) void vertical_store(
    const std::uint32_t* __restrict rb0, const std::uint32_t* __restrict ag0, const std::uint32_t* __restrict rb1,
    const std::uint32_t* __restrict ag1, std::uint32_t fy, std::size_t n, std::uint32_t* __restrict dst) {
    const std::uint32_t gy = 256 - fy;
    for (std::size_t c = 0; c < n; ++c)
        dst[c] = mix(rb0[c], ag0[c], rb1[c], ag1[c], gy, fy);
}

// A source row drawn at its own size (every weight 0): each mixed channel is the source's own,
// so the pixel blends straight over the frame. Returns false, drawing nothing, unless the row is
// wholly opaque, in which case it is copied.
__attribute__((target_clones("avx2", "default"))) bool direct_opaque(
    const std::uint32_t* __restrict src, std::size_t n, std::uint32_t* __restrict dst) {
    std::uint32_t least = 0xFFFFFFFF;
    // Alpha is the top byte, so the smallest word has the smallest alpha. The whole row is tested
    // before the first write, since the callers blend over the same dst row when this returns
    // false.
    for (std::size_t c = 0; c < n; ++c)
        least = std::min(least, src[c]);
    if ((least >> 24) != 255)
        return false;
    for (std::size_t c = 0; c < n; ++c)
        dst[c] = src[c] & 0x00FFFFFF;
    return true;
}

__attribute__((target_clones("avx2", "default"))) void direct_blend(
    const std::uint32_t* __restrict src, std::size_t n, std::uint32_t* __restrict dst) {
    for (std::size_t c = 0; c < n; ++c) {
        const std::uint32_t p = src[c];
        const std::uint32_t a = p >> 24;
        const std::uint32_t d = dst[c];
        const std::uint32_t out = render::blend(d, p, a);
        dst[c] = a ? out : d;
    }
}

// The source columns and weights of destination columns c0 .. c0 + n - 1 of extent d.
struct Columns {
    std::vector<std::uint32_t> x0, x1, fx;
    bool unscaled = true;  // consecutive source columns, all weights 0: the picture's own size
};

Columns columns(std::int64_t c0, std::size_t n, std::uint32_t s, std::int64_t d) {
    Columns out;
    out.x0.resize(n);
    out.x1.resize(n);
    out.fx.resize(n);
    for (std::size_t c = 0; c < n; ++c) {
        const Sample k = sample(c0 + static_cast<std::int64_t>(c), s, d);
        out.x0[c] = k.s0;
        out.x1[c] = k.s1;
        out.fx[c] = weight(k.f);
    }
    // Weights are compared after rounding, so fractions under 1/512 count as 0. Only the columns
    // passed in matter: a picture 3 wide drawn 1 wide samples position 1 with weight 0 and passes
    // as unscaled, with x0[0] = 1.
    for (std::size_t c = 0; c < n && out.unscaled; ++c)
        out.unscaled = out.fx[c] == 0 && out.x0[c] == out.x0[0] + c;
    return out;
}

// Interpolated source rows, two kept: growing pictures reuse each row for several frame rows.
class RowPair {
public:
    RowPair(const DdsImage& img, const Columns& cols) : img_(img), cols_(cols) {
        for (HRow& hr : rows_) {
            hr.rb.resize(cols.x0.size());
            hr.ag.resize(cols.x0.size());
        }
    }

    // The references point into the two slots, so a Pair is good only until the next call of rows,
    // which may overwrite a slot.
    struct Pair {
        const HRow& top;
        const HRow& bottom;
        bool opaque;  // both rows wholly opaque: every mixed alpha is 255
    };

    Pair rows(std::uint32_t s0, std::uint32_t s1) {
        // If s0 has to be computed, it goes into the slot that does not hold s1, so a row about to
        // be needed is kept. Going from rows (0, 1) to (1, 2), row 1 is found in slot 1 and only
        // row 2 is interpolated, over row 0 in slot 0.
        int i0 = key_[0] == s0 ? 0 : key_[1] == s0 ? 1 : -1;
        if (i0 < 0) {
            i0 = key_[0] == s1 ? 1 : 0;
            fill(i0, s0);
        }
        // At the picture's far edge s0 equals s1 and both results name the same slot. Otherwise a
        // missing s1 goes into the other slot, which leaves the s0 row just chosen intact.
        int i1 = key_[i0] == s1 ? i0 : key_[1 - i0] == s1 ? 1 - i0 : -1;
        if (i1 < 0) {
            i1 = 1 - i0;
            fill(i1, s1);
        }
        return {rows_[i0], rows_[i1], opaque_[i0] && opaque_[i1]};
    }

private:
    void fill(int slot, std::uint32_t sy) {
        opaque_[slot] = horizontal(img_.pixels.data() + static_cast<std::size_t>(sy) * img_.width, cols_.x0.data(),
                                   cols_.x1.data(), cols_.fx.data(), cols_.x0.size(), rows_[slot].rb.data(),
                                   rows_[slot].ag.data());
        key_[slot] = sy;
    }

    const DdsImage& img_;
    const Columns& cols_;
    HRow rows_[2];
    // Wider than a row index, so -1 marks an empty slot and equals no std::uint32_t row.
    std::int64_t key_[2] = {-1, -1};
    // Opaque source rows mix to alpha 255 everywhere (the weights sum to 256 on both axes).
    bool opaque_[2] = {false, false};
};

}  // namespace

void DdsImage::draw_scaled(Framebuffer& fb, std::int32_t x, std::int32_t y, std::int32_t w,
                           std::int32_t h) const {
    if (width == 0 || height == 0 || w <= 0 || h <= 0)
        return;
    // The visible part is clipped in 64 bits, where negating or subtracting the smallest x cannot
    // overflow. With x = -5 drawing starts at column 5 of the destination rectangle; with x = 90,
    // w = 20 and a frame 100 wide it ends before column 10.
    const std::int64_t c0 = std::max<std::int64_t>(0, -static_cast<std::int64_t>(x));
    const std::int64_t c1 = std::min<std::int64_t>(w, static_cast<std::int64_t>(fb.width) - x);
    const std::int64_t r0 = std::max<std::int64_t>(0, -static_cast<std::int64_t>(y));
    const std::int64_t r1 = std::min<std::int64_t>(h, static_cast<std::int64_t>(fb.height) - y);
    if (c0 >= c1 || r0 >= r1)
        return;
    const auto n = static_cast<std::size_t>(c1 - c0);
    // Columns are sampled against the full w, not the clipped n, so a picture partly off the frame
    // keeps its scale and position.
    const Columns cols = columns(c0, n, width, w);
    RowPair pair(*this, cols);
    for (std::int64_t r = r0; r < r1; ++r) {
        const Sample s = sample(r, height, h);
        const std::uint32_t fy = weight(s.f);
        std::uint32_t* dst = fb.pixels.data() + static_cast<std::size_t>(y + r) * fb.width + static_cast<std::size_t>(x + c0);
        // With all weights 0 the interpolation would return the source channels unchanged: p * 256
        // * 256 + 32768 shifted right by 16 is p. Reading the source directly gives the same
        // channels and skips the row pair.
        if (cols.unscaled && fy == 0) {
            const std::uint32_t* src = pixels.data() + static_cast<std::size_t>(s.s0) * width + cols.x0[0];
            if (!direct_opaque(src, n, dst))
                direct_blend(src, n, dst);
            continue;
        }
        const RowPair::Pair p = pair.rows(s.s0, s.s1);
        if (p.opaque)
            vertical_opaque(p.top.rb.data(), p.top.ag.data(), p.bottom.rb.data(), p.bottom.ag.data(), fy, n, dst);
        else
            vertical_blend(p.top.rb.data(), p.top.ag.data(), p.bottom.rb.data(), p.bottom.ag.data(), fy, n, dst);
    }
}

DdsImage DdsImage::scaled_for_draw(std::uint32_t w, std::uint32_t h) const {
    DdsImage out;
    if (width == 0 || height == 0 || w == 0 || h == 0)
        return out;
    out.width = w;
    out.height = h;
    out.pixels.resize(static_cast<std::size_t>(w) * h);
    const Columns cols = columns(0, w, width, w);
    RowPair pair(*this, cols);
    for (std::uint32_t r = 0; r < h; ++r) {
        const Sample s = sample(r, height, h);
        const RowPair::Pair p = pair.rows(s.s0, s.s1);
        // Alpha is stored and the blending left to draw_at, which finds wholly opaque rows for
        // itself. Sampling, weights and mix are those of draw_scaled; changing them in one place
        // only would make cached and uncached drawing differ.
        vertical_store(p.top.rb.data(), p.top.ag.data(), p.bottom.rb.data(), p.bottom.ag.data(), weight(s.f), w,
                       out.pixels.data() + static_cast<std::size_t>(r) * w);
    }
    return out;
}

void DdsImage::draw_at(Framebuffer& fb, std::int32_t x, std::int32_t y) const {
    const std::int64_t c0 = std::max<std::int64_t>(0, -static_cast<std::int64_t>(x));
    const std::int64_t c1 = std::min<std::int64_t>(width, static_cast<std::int64_t>(fb.width) - x);
    const std::int64_t r0 = std::max<std::int64_t>(0, -static_cast<std::int64_t>(y));
    const std::int64_t r1 = std::min<std::int64_t>(height, static_cast<std::int64_t>(fb.height) - y);
    if (c0 >= c1 || r0 >= r1)
        return;
    const auto n = static_cast<std::size_t>(c1 - c0);
    for (std::int64_t r = r0; r < r1; ++r) {
        const std::uint32_t* src = pixels.data() + static_cast<std::size_t>(r) * width + static_cast<std::size_t>(c0);
        std::uint32_t* dst = fb.pixels.data() + static_cast<std::size_t>(y + r) * fb.width + static_cast<std::size_t>(x + c0);
        if (!direct_opaque(src, n, dst))
            direct_blend(src, n, dst);
    }
}

// Only the byte limit is taken over. Entries are keyed by the addresses of pictures, so the target
// starts empty and fills again as it draws; the self-assignment test keeps a cache from emptying
// itself.
DdsScaleCache& DdsScaleCache::operator=(const DdsScaleCache& other) {
    if (this != &other) {
        clear();
        max_bytes_ = other.max_bytes_;
    }
    return *this;
}

DdsScaleCache& DdsScaleCache::operator=(DdsScaleCache&& other) noexcept {
    if (this != &other) {
        clear();
        max_bytes_ = other.max_bytes_;
    }
    return *this;
}

void DdsScaleCache::clear() {
    entries_.clear();
    bytes_ = 0;
}

void DdsScaleCache::draw(Framebuffer& fb, const DdsImage& picture, std::int32_t x, std::int32_t y, std::int32_t w,
                         std::int32_t h) {
    if (picture.width == 0 || picture.height == 0 || w <= 0 || h <= 0)
        return;
    // Off-frame pictures leave before the lookup, so they neither cost a resample nor push out an
    // entry. The sums are 64-bit because x + w may exceed 32 bits.
    if (std::int64_t{x} >= fb.width || std::int64_t{y} >= fb.height || std::int64_t{x} + w <= 0 ||
        std::int64_t{y} + h <= 0)
        return;
    const auto uw = static_cast<std::uint32_t>(w), uh = static_cast<std::uint32_t>(h);
    // At its own size nothing is resampled.
    if (uw == picture.width && uh == picture.height) {
        picture.draw_scaled(fb, x, y, w, h);
        return;
    }
    // A hit needs the same picture object, pixel buffer, source size and target size; pixel
    // contents are not compared. Raising used to a fresh clock value marks the entry as the most
    // recent for eviction.
    for (Entry& e : entries_)
        if (e.picture == &picture && e.pixels == picture.pixels.data() && e.width == picture.width &&
            e.height == picture.height && e.scaled.width == uw && e.scaled.height == uh) {
            e.used = ++clock_;
            e.scaled.draw_at(fb, x, y);
            return;
        }
    const std::uint64_t need = std::uint64_t{uw} * uh * sizeof(std::uint32_t);
    // A copy larger than the whole limit is drawn without being stored, which leaves the existing
    // entries alone and means that the loop below ends with room for need.
    if (need > max_bytes_) {
        picture.draw_scaled(fb, x, y, w, h);
        return;
    }
    // With a limit of 100000 and two copies of 40000 bytes, a third of the same size makes 120000,
    // so the one with the smallest used goes and the total ends at 80000.
    while (!entries_.empty() && bytes_ + need > max_bytes_) {
        const auto oldest = std::min_element(entries_.begin(), entries_.end(),
                                             [](const Entry& a, const Entry& b) { return a.used < b.used; });
        bytes_ -= oldest->scaled.pixels.size() * sizeof(std::uint32_t);
        entries_.erase(oldest);
    }
    entries_.push_back({&picture, picture.pixels.data(), picture.width, picture.height,
                        picture.scaled_for_draw(uw, uh), ++clock_});
    bytes_ += static_cast<std::size_t>(need);
    entries_.back().scaled.draw_at(fb, x, y);
}

void DdsImage::draw_sub(Framebuffer& fb, DdsRect src, DdsRect dst) const {
    if (dst.h <= 0 || dst.w <= 0 || src.h <= 0 || src.w <= 0)
        return;
    const std::int64_t i0 = std::max<std::int64_t>(0, -static_cast<std::int64_t>(dst.y));
    const std::int64_t i1 = std::min<std::int64_t>(dst.h, static_cast<std::int64_t>(fb.height) - dst.y);
    const std::int64_t j0 = std::max<std::int64_t>(0, -static_cast<std::int64_t>(dst.x));
    const std::int64_t j1 = std::min<std::int64_t>(dst.w, static_cast<std::int64_t>(fb.width) - dst.x);
    for (std::int64_t i = i0; i < i1; ++i) {
        // Each frame pixel takes one source pixel, without interpolation: src.h = 8 onto dst.h = 4
        // reads rows 0, 2, 4 and 6 counted from src.y. i counts from the top of dst even when
        // clipped, so cropping at the frame edge does not shift the picture.
        const std::int64_t sy =
            src.y + sat_i64(static_cast<float>(i) * static_cast<float>(src.h) / static_cast<float>(dst.h));
        // src may reach beyond the picture; such rows, and such columns below, leave the frame
        // untouched.
        if (sy < 0 || sy >= height)
            continue;
        const std::uint32_t* srow = pixels.data() + static_cast<std::size_t>(sy) * width;
        std::uint32_t* drow = fb.pixels.data() + static_cast<std::size_t>(dst.y + i) * fb.width;
        for (std::int64_t j = j0; j < j1; ++j) {
            const std::int64_t sx =
                src.x + sat_i64(static_cast<float>(j) * static_cast<float>(src.w) / static_cast<float>(dst.w));
            if (sx < 0 || sx >= width)
                continue;
            const std::uint32_t p = srow[sx];
            const std::uint32_t a = p >> 24;
            if (a == 0)
                continue;
            std::uint32_t& d = drow[dst.x + j];
            d = render::blend(d, p, a);
        }
    }
}

namespace {

// The window of columns ox .. ox + cw - 1 and rows oy .. oy + ch - 1 of the picture resized to
// full_w x full_h, written into dst (row stride `stride`); only the window is sampled, so a
// large resize that is mostly cropped away costs no more than what is kept.
void resample_window(const DdsImage& img, std::uint32_t full_w, std::uint32_t full_h, std::uint32_t ox,
                     std::uint32_t oy, std::uint32_t cw, std::uint32_t ch, std::uint32_t* dst, std::size_t stride) {
    // Column samples do not depend on the row, so they are worked out once. The caller must pass a
    // picture with nonzero sides and room in dst for ch rows of the given stride.
    std::vector<Sample> cols(cw);
    for (std::uint32_t c = 0; c < cw; ++c)
        cols[c] = sample(std::int64_t{ox} + c, img.width, full_w);
    for (std::uint32_t r = 0; r < ch; ++r) {
        const Sample sy = sample(std::int64_t{oy} + r, img.height, full_h);
        const std::uint32_t* row0 = img.pixels.data() + static_cast<std::size_t>(sy.s0) * img.width;
        const std::uint32_t* row1 = img.pixels.data() + static_cast<std::size_t>(sy.s1) * img.width;
        std::uint32_t* out = dst + static_cast<std::size_t>(r) * stride;
        for (std::uint32_t c = 0; c < cw; ++c) {
            const Sample& sx = cols[c];
            const std::uint32_t p00 = row0[sx.s0], p10 = row0[sx.s1], p01 = row1[sx.s0], p11 = row1[sx.s1];
            std::uint32_t v = 0;
            // The four channels, alpha included, are interpolated separately with float weights: 0
            // and 200 side by side with sx.f = 0.25 and sy.f = 0 give 50. Colours are not weighted
            // by alpha.
            for (int shift = 0; shift <= 24; shift += 8) {
                const auto chan = [&](std::uint32_t p) { return static_cast<float>((p >> shift) & 0xFF); };
                const float k = (chan(p00) * (1.0f - sx.f) + chan(p10) * sx.f) * (1.0f - sy.f) +
                                (chan(p01) * (1.0f - sx.f) + chan(p11) * sx.f) * sy.f;
                v |= round_byte(k) << shift;
            }
            out[c] = v;
        }
    }
}

DdsImage blank(std::uint32_t w, std::uint32_t h) {
    DdsImage out;
    out.width = w;
    out.height = h;
    out.pixels.assign(static_cast<std::size_t>(w) * h, 0);
    return out;
}

}  // namespace

DdsImage DdsImage::resize(std::uint32_t w, std::uint32_t h) const {
    DdsImage out = blank(w, h);
    // An empty source still yields a transparent picture of the requested size, whereas
    // scaled_for_draw returns one without any pixels.
    if (width == 0 || height == 0 || w == 0 || h == 0)
        return out;
    resample_window(*this, w, h, 0, 0, w, h, out.pixels.data(), w);
    return out;
}

DdsImage DdsImage::cover(std::uint32_t w, std::uint32_t h) const {
    DdsImage out = blank(w, h);
    if (width == 0 || height == 0 || w == 0 || h == 0)
        return out;
    // The larger ratio makes the picture fill both sides and overhang one. 200 x 100 onto 50 x 50
    // has ratios 0.25 and 0.5, so it becomes 100 x 50 and ox = 25 drops 25 columns on each side.
    const float scale = std::max(static_cast<float>(w) / static_cast<float>(width),
                                 static_cast<float>(h) / static_cast<float>(height));
    const auto side = [](float v) {
        return static_cast<std::uint32_t>(std::clamp<std::int64_t>(sat_i64(std::ceil(v)), 1,
                                                                   std::numeric_limits<std::uint32_t>::max()));
    };
    const std::uint32_t rw = side(static_cast<float>(width) * scale);
    const std::uint32_t rh = side(static_cast<float>(height) * scale);
    const std::uint32_t ox = rw > w ? (rw - w) / 2 : 0;
    const std::uint32_t oy = rh > h ? (rh - h) / 2 : 0;
    // Where rounding leaves the resized picture a pixel short, that edge stays transparent.
    const std::uint32_t cw = std::min(w, rw - ox);
    const std::uint32_t ch = std::min(h, rh - oy);
    resample_window(*this, rw, rh, ox, oy, cw, ch, out.pixels.data(), w);
    return out;
}

}  // namespace vornakel

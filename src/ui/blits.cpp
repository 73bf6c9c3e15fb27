// Pictures scaled into the frame (opaque, composited or added, silhouetted, gold-overlaid icons),
// anti-aliased polygon pairs and the game-area box.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ui.hpp"
#include "ui/geometry.hpp"

namespace vornakel::ui {

using namespace detail;

namespace {

// Scales pictures and icons into the frame, fills polygon pairs, and fits a whole drawing into a
// centred box. The picture blits share one path: refuse an empty or short picture, clip the
// rectangle to the frame, then map the centre of each remaining pixel back to a source position.
// That mapping counts from the unclipped corner, so a picture partly off screen is cut and not
// squeezed. The icon sampling settings are read from the environment once and kept, while the
// off-screen frame for the box belongs to the caller.
bool has_bytes(std::size_t have, std::uint32_t w, std::uint32_t h, std::uint64_t per_pixel) {
    // The test for w comes before the division by it, and dividing avoids a product that could
    // overflow. Ten bytes for a 2 by 2 RGB picture give 10 / 3 / 2 = 1 whole row, less than 2, so
    // it is refused.
    return w > 0 && h > 0 && have / per_pixel / w >= h;
}

// Bilinear tap of one destination coordinate: source index pair and an 8-bit weight 0..256.
struct Tap {
    std::uint32_t i0 = 0, i1 = 0, f = 0;
};
Tap poster_tap(std::int64_t j, std::uint32_t src, std::int32_t dst) {
    const float s = std::clamp((static_cast<float>(j) + 0.5f) * static_cast<float>(src) / static_cast<float>(dst) - 0.5f,
                               0.0f, static_cast<float>(src - 1));
    Tap t;
    t.i0 = static_cast<std::uint32_t>(std::floor(s));
    t.i1 = std::min(t.i0 + 1, src - 1);
    const float f = std::round((s - static_cast<float>(t.i0)) * 256.0f);
    t.f = f > 0.0f ? std::min(static_cast<std::uint32_t>(f), 256u) : 0u;
    return t;
}

// The weights add up to 256 and the sums are not scaled back, so each stays within 255 * 256 and
// loses nothing before the horizontal pass. At the bottom edge r0 and r1 can be the same row,
// which __restrict allows because both are only read.
VK_UI_HOT void vertical_sums(const std::uint8_t* __restrict r0, const std::uint8_t* __restrict r1, std::uint32_t w0,
                             std::uint32_t w1, std::uint32_t* __restrict out, std::size_t n) {
    for (std::size_t k = 0; k < n; ++k)
        out[k] = r0[k] * w0 + r1[k] * w1;
}

// The mode is a template argument, so it is settled once per row and not tested for every pixel.
template <bool ADDITIVE>
inline void poster_row(const Tap* __restrict taps, const std::uint32_t* __restrict vert, std::uint32_t s_lo,
                       std::uint32_t* __restrict row, std::size_t n, std::uint32_t keep) {
    for (std::size_t i = 0; i < n; ++i) {
        const Tap& t = taps[i];
        // vert starts at source column s_lo, so tap indices are shifted by it before use.
        const std::uint32_t* a = &vert[(t.i0 - s_lo) * 4];
        const std::uint32_t* b = &vert[(t.i1 - s_lo) * 4];
        const std::uint32_t f0 = 256 - t.f, f1 = t.f;
        // The two passes together scale by 256 * 256 = 65536, so adding 32768 before the shift
        // rounds to nearest.
        const std::uint32_t A = (a[3] * f0 + b[3] * f1 + 32768) >> 16;
        if (A == 0)
            continue;
        // Alpha weakened by the fade: A = 200 with keep = 128 gives (25600 + 127) / 255 = 100.
        const std::uint32_t S = (A * keep + 127) / 255;
        const std::uint32_t d = row[i];
        std::uint32_t out = 0;
        for (int c = 0; c < 3; ++c) {
            const std::uint32_t v = (a[c] * f0 + b[c] * f1 + 32768) >> 16;
            const std::uint32_t dc = (d >> (16 - 8 * c)) & 0xFF;
            // With dc = 100, v = 200 and S = 128, adding gives 100 + 100 = 200, and compositing
            // gives (12700 + 25600 + 127) / 255 = 150. Only the sum can pass 255, hence the cap.
            const std::uint32_t o = ADDITIVE ? std::min(dc + v * S / 255, 255u) : (dc * (255 - S) + v * S + 127) / 255;
            out |= o << (16 - 8 * c);
        }
        row[i] = out;
    }
}
VK_UI_HOT void poster_row_add(const Tap* taps, const std::uint32_t* vert, std::uint32_t s_lo, std::uint32_t* row,
                              std::size_t n, std::uint32_t keep) {
    poster_row<true>(taps, vert, s_lo, row, n, keep);
}
VK_UI_HOT void poster_row_over(const Tap* taps, const std::uint32_t* vert, std::uint32_t s_lo, std::uint32_t* row,
                               std::size_t n, std::uint32_t keep) {
    poster_row<false>(taps, vert, s_lo, row, n, keep);
}

}  // namespace

void blit_opaque(const RgbPicture& picture, Framebuffer& fb, std::int32_t x, std::int32_t y, std::int32_t w,
                 std::int32_t h) {
    const std::uint32_t pw = picture.width, ph = picture.height;
    if (w <= 0 || h <= 0 || !has_bytes(picture.bytes.size(), pw, ph, 3))
        return;
    // The far edge is computed in 64 bits because x + w can overflow 32.
    const Span cols = clip_span(x, static_cast<std::int64_t>(x) + w, fb.width);
    const Span rows = clip_span(y, static_cast<std::int64_t>(y) + h, fb.height);
    if (cols.empty() || rows.empty())
        return;
    const std::uint8_t* src = picture.bytes.data();
    for (std::int64_t py = rows.lo; py < rows.hi; ++py) {
        const float fi = static_cast<float>(py - y) + 0.5f;
        const std::int64_t sy = sat_i64_half(fi * static_cast<float>(ph) / static_cast<float>(h));
        // A position at or past the picture's end is skipped, leaving the frame as it was;
        // draw_tinted clamps to the last row instead.
        if (sy >= ph)
            continue;
        std::uint32_t* row = row_ptr(fb, py);
        const std::uint8_t* srow = src + static_cast<std::size_t>(sy) * pw * 3;
        for (std::int64_t px = cols.lo; px < cols.hi; ++px) {
            const float fj = static_cast<float>(px - x) + 0.5f;
            const std::int64_t sx = sat_i64_half(fj * static_cast<float>(pw) / static_cast<float>(w));
            if (sx >= pw)
                continue;
            const std::uint8_t* p = srow + sx * 3;
            row[px] = (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
        }
    }
}

void draw_poster_rgba_additive(Framebuffer& fb, const RgbaPicture& picture, Rect rect, bool additive, float fade) {
    const std::uint32_t pw = picture.width, ph = picture.height;
    if (rect.w <= 0 || rect.h <= 0 || !has_bytes(picture.bytes.size(), pw, ph, 4))
        return;
    const Span cols = clip_span(rect.x, static_cast<std::int64_t>(rect.x) + rect.w, fb.width);
    const Span rows = clip_span(rect.y, static_cast<std::int64_t>(rect.y) + rect.h, fb.height);
    if (cols.empty() || rows.empty())
        return;
    // The fade is turned into the strength that remains, 255 for fade 0 and 0 for fade 1.
    const std::uint32_t keep = 255 - round_byte(std::clamp(fade, 0.0f, 1.0f) * 255.0f);
    if (keep == 0)
        return;  // every strength rounds to 0: nothing visible
    // Horizontal taps of the visible columns, and the source columns they reach.
    std::vector<Tap> taps(static_cast<std::size_t>(cols.hi - cols.lo));
    for (std::int64_t px = cols.lo; px < cols.hi; ++px)
        taps[static_cast<std::size_t>(px - cols.lo)] = poster_tap(px - rect.x, pw, rect.w);
    // Taps never step backwards as px grows, so the first and last bound the source columns
    // needed. A picture mostly off screen then sums only the part that shows.
    const std::uint32_t s_lo = taps.front().i0, s_hi = taps.back().i1 + 1;
    // The bilinear sum is exact in integers, so the vertical pass can go first, once per source
    // column. Bands of rows run on the band workers, each with its own row of vertical sums.
    const std::uint8_t* src = picture.bytes.data();
    const std::size_t row_len = fb.width;
    // The area holds full frame rows, because the bands are cut in units of row_len; the columns
    // left of the rectangle are stepped over when row is set.
    const std::span<std::uint32_t> area(fb.pixels.data() + static_cast<std::size_t>(rows.lo) * row_len,
                                        static_cast<std::size_t>(rows.hi - rows.lo) * row_len);
    const std::size_t ncols = static_cast<std::size_t>(cols.hi - cols.lo);
    render::par_bands(area, row_len, [&](std::size_t first_row, std::span<std::uint32_t> band) {
        std::vector<std::uint32_t> vert(static_cast<std::size_t>(s_hi - s_lo) * 4);
        for (std::size_t k = 0; k * row_len < band.size(); ++k) {
            // first_row counts from the start of area, so rows.lo brings it back to a frame row.
            const std::int64_t py = rows.lo + static_cast<std::int64_t>(first_row + k);
            const Tap ty = poster_tap(py - rect.y, ph, rect.h);
            vertical_sums(src + (static_cast<std::size_t>(ty.i0) * pw + s_lo) * 4,
                          src + (static_cast<std::size_t>(ty.i1) * pw + s_lo) * 4, 256 - ty.f, ty.f, vert.data(),
                          vert.size());
            std::uint32_t* row = band.data() + k * row_len + cols.lo;
            if (additive)
                poster_row_add(taps.data(), vert.data(), s_lo, row, ncols, keep);
            else
                poster_row_over(taps.data(), vert.data(), s_lo, row, ncols, keep);
        }
    });
}

void draw_tinted(Framebuffer& fb, const ArgbPicture& image, Rect rect, std::uint32_t tint) {
    const std::uint32_t iw = image.width, ih = image.height;
    if (rect.w <= 0 || rect.h <= 0 || !has_bytes(image.pixels.size(), iw, ih, 1))
        return;
    const Span cols = clip_span(rect.x, static_cast<std::int64_t>(rect.x) + rect.w, fb.width);
    const Span rows = clip_span(rect.y, static_cast<std::int64_t>(rect.y) + rect.h, fb.height);
    if (cols.empty() || rows.empty())
        return;
    const float tr = static_cast<float>((tint >> 16) & 0xFF), tg = static_cast<float>((tint >> 8) & 0xFF),
                tb = static_cast<float>(tint & 0xFF);
    for (std::int64_t py = rows.lo; py < rows.hi; ++py) {
        const float fi = static_cast<float>(py - rect.y) + 0.5f;
        const std::int64_t sy = std::min<std::int64_t>(sat_i64_half(fi * static_cast<float>(ih) / static_cast<float>(rect.h)), ih - 1);
        const std::uint32_t* srow = image.pixels.data() + static_cast<std::size_t>(sy) * iw;
        std::uint32_t* row = row_ptr(fb, py);
        for (std::int64_t px = cols.lo; px < cols.hi; ++px) {
            const float fj = static_cast<float>(px - rect.x) + 0.5f;
            const std::int64_t sx = std::min<std::int64_t>(sat_i64_half(fj * static_cast<float>(iw) / static_cast<float>(rect.w)), iw - 1);
            const std::uint32_t p = srow[sx];
            const std::uint32_t a = p >> 24;
            if (a == 0)
                continue;
            // The largest channel serves as brightness and is doubled, so from 128 up the tint has
            // full strength. With m = 64, k is about 0.502 and a tint channel of 200 becomes 100.
            // Opacity comes from the picture alone; the tint's top byte is not used.
            const std::uint32_t m = std::max({(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF});
            const float k = std::min(2.0f * static_cast<float>(m) / 255.0f, 1.0f);
            const std::uint32_t colour = (trunc_byte(k * tr) << 16) | (trunc_byte(k * tg) << 8) | trunc_byte(k * tb);
            row[px] = render::blend(row[px], colour, a);
        }
    }
}

// ---- hotkey editor icons ----

namespace {

// The whole text must be a number: empty text, a leading space or plus sign, or trailing
// characters such as in 0.4x give the fallback.
float number_or(const char* text, float fallback) {
    if (text == nullptr)
        return fallback;
    const char* end = text + std::strlen(text);
    float v = 0;
    const auto [ptr, ec] = std::from_chars(text, end, v);
    if (ec != std::errc{} || ptr != end || std::isnan(v))
        return fallback;
    return v;
}

// The weight is 1 at distance 0 and 0 at distances 1 and 2, so a sample on a texel centre returns
// that texel. Halfway between two texels the four weights are -0.0625, 0.5625, 0.5625 and -0.0625,
// which add up to 1.
float cubic_weight(float d) {
    d = std::fabs(d);
    if (d <= 1.0f)
        return 1.5f * d * d * d - 2.5f * d * d + 1.0f;
    if (d < 2.0f)
        return -0.5f * d * d * d + 2.5f * d * d - 4.0f * d + 2.0f;
    return 0.0f;
}

// Colour already multiplied by alpha / 255, with alpha itself kept on the 0 to 255 scale. Summing
// in this form keeps the hidden colour of transparent texels from tinting the edges of an icon.
struct Premul {
    float r = 0, g = 0, b = 0, a = 0;
    void add(const Premul& p, float w) {
        r += p.r * w;
        g += p.g * w;
        b += p.b * w;
        a += p.a * w;
    }
};

}  // namespace

IconSampling IconSampling::from_values(const char* offx, const char* offy, const char* filter, const char* tent_r) {
    IconSampling s;
    s.offset_x = number_or(offx, s.offset_x);
    s.offset_y = number_or(offy, s.offset_y);
    s.tent_radius = number_or(tent_r, s.tent_radius);
    // An unknown filter name leaves the bilinear default in place.
    if (filter != nullptr && std::strcmp(filter, "bic") == 0)
        s.filter = Filter::bicubic;
    else if (filter != nullptr && std::strcmp(filter, "tent") == 0)
        s.filter = Filter::tent;
    return s;
}

const IconSampling& IconSampling::from_env() {
    static const IconSampling s = from_values(std::getenv("VK_CMD_OFFX"), std::getenv("VK_CMD_OFFY"),
                                              std::getenv("VK_CMD_FILTER"), std::getenv("VK_TENT_R"));
    return s;
}

void blit_tinted_rgba(const RgbaPicture& picture, Framebuffer& fb, std::int32_t x, std::int32_t y, std::int32_t w,
                      std::int32_t h) {
    blit_tinted_rgba(picture, fb, x, y, w, h, IconSampling::from_env());
}

void blit_tinted_rgba(const RgbaPicture& picture, Framebuffer& fb, std::int32_t x, std::int32_t y, std::int32_t w,
                      std::int32_t h, const IconSampling& sampling) {
    const std::uint32_t pw = picture.width, ph = picture.height;
    if (w <= 0 || h <= 0 || !has_bytes(picture.bytes.size(), pw, ph, 4))
        return;
    const Span cols = clip_span(x, static_cast<std::int64_t>(x) + w, fb.width);
    const Span rows = clip_span(y, static_cast<std::int64_t>(y) + h, fb.height);
    if (cols.empty() || rows.empty())
        return;
    const std::int64_t maxx = pw - 1, maxy = ph - 1;
    // Coordinates are clamped here, so the wider filters may ask for texels beyond the edge and
    // get the edge texel repeated.
    const auto texel = [&](std::int64_t tx, std::int64_t ty) {
        tx = std::clamp<std::int64_t>(tx, 0, maxx);
        ty = std::clamp<std::int64_t>(ty, 0, maxy);
        const std::uint8_t* p = picture.bytes.data() + (static_cast<std::size_t>(ty) * pw + tx) * 4;
        const float a = p[3];
        const float k = a / 255.0f;
        return Premul{p[0] * k, p[1] * k, p[2] * k, a};
    };
    const auto sample = [&](float sx, float sy) {
        Premul acc;
        switch (sampling.filter) {
        case IconSampling::Filter::bilinear: {
            const float fx0 = std::floor(sx), fy0 = std::floor(sy);
            const std::int64_t x0 = static_cast<std::int64_t>(fx0), y0 = static_cast<std::int64_t>(fy0);
            // sx and sy arrive clamped to the picture, so only the upper neighbour needs a limit;
            // on the last column fx is 0 and x1 equals x0.
            const std::int64_t x1 = std::min(x0 + 1, maxx), y1 = std::min(y0 + 1, maxy);
            const float fx = sx - fx0, fy = sy - fy0;
            acc.add(texel(x0, y0), (1 - fx) * (1 - fy));
            acc.add(texel(x1, y0), fx * (1 - fy));
            acc.add(texel(x0, y1), (1 - fx) * fy);
            acc.add(texel(x1, y1), fx * fy);
            break;
        }
        case IconSampling::Filter::bicubic: {
            const std::int64_t x0 = static_cast<std::int64_t>(std::floor(sx)), y0 = static_cast<std::int64_t>(std::floor(sy));
            for (std::int64_t ty = y0 - 1; ty <= y0 + 2; ++ty) {
                const float wy = cubic_weight(sy - static_cast<float>(ty));
                for (std::int64_t tx = x0 - 1; tx <= x0 + 2; ++tx) {
                    const float wt = cubic_weight(sx - static_cast<float>(tx)) * wy;
                    if (wt != 0.0f)
                        acc.add(texel(tx, ty), wt);
                }
            }
            break;
        }
        case IconSampling::Filter::tent: {
            const float rad = sampling.tent_radius;
            // The cast cuts toward zero, which equals floor here because sx and sy are never
            // negative.
            const std::int64_t ix = static_cast<std::int64_t>(sx), iy = static_cast<std::int64_t>(sy);
            float sum = 0;
            for (std::int64_t ty = iy - 2; ty <= iy + 2; ++ty) {
                const float wy = std::max(0.0f, 1.0f - std::fabs(sy - static_cast<float>(ty)) / rad);
                for (std::int64_t tx = ix - 2; tx <= ix + 2; ++tx) {
                    const float wt = std::max(0.0f, 1.0f - std::fabs(sx - static_cast<float>(tx)) / rad) * wy;
                    if (wt != 0.0f) {
                        acc.add(texel(tx, ty), wt);
                        sum += wt;
                    }
                }
            }
            // Tent weights do not add up to 1, so the sum is divided out. With radius 1.5 and a
            // sample on a texel centre, one row weighs 1/3 + 1 + 1/3; without the division the
            // icon would come out too bright.
            if (sum > 0.0f) {
                acc.r /= sum;
                acc.g /= sum;
                acc.b /= sum;
                acc.a /= sum;
            }
            break;
        }
        }
        return acc;
    };
    // Overlay with full red and green and no blue, on channels from 0 to 1. A grey of 0.4 becomes
    // 0.8, 0.8, 0 and a grey of 0.75 becomes 1, 1, 0.5.
    const auto overlay = [](float c, bool blue) {
        if (blue)
            return c < 0.5f ? 0.0f : 2.0f * c - 1.0f;
        return c < 0.5f ? 2.0f * c : 1.0f;
    };
    for (std::int64_t py = rows.lo; py < rows.hi; ++py) {
        // The offset is in source pixels and is added before the clamp, so a shifted sample still
        // stays inside the picture.
        const float sy = std::clamp((static_cast<float>(py - y) + 0.5f) * static_cast<float>(ph) / static_cast<float>(h) -
                                        0.5f + sampling.offset_y,
                                    0.0f, static_cast<float>(maxy));
        std::uint32_t* row = row_ptr(fb, py);
        for (std::int64_t px = cols.lo; px < cols.hi; ++px) {
            const float sx = std::clamp((static_cast<float>(px - x) + 0.5f) * static_cast<float>(pw) / static_cast<float>(w) -
                                            0.5f + sampling.offset_x,
                                        0.0f, static_cast<float>(maxx));
            const Premul p = sample(sx, sy);
            const float pass = 1.0f - p.a / 255.0f;
            const std::uint32_t d = row[px];
            // The sample is premultiplied, so it is added as it is and only the frame's share is
            // scaled by pass. The overlay then works on the mixed colour: pixels under transparent
            // parts change too, and drawing an icon twice overlays them twice.
            const float cr = (p.r + static_cast<float>((d >> 16) & 0xFF) * pass) / 255.0f;
            const float cg = (p.g + static_cast<float>((d >> 8) & 0xFF) * pass) / 255.0f;
            const float cb = (p.b + static_cast<float>(d & 0xFF) * pass) / 255.0f;
            row[px] = (round_byte(overlay(cr, false) * 255.0f) << 16) | (round_byte(overlay(cg, false) * 255.0f) << 8) |
                      round_byte(overlay(cb, true) * 255.0f);
        }
    }
}

// ---- polygons ----

void aa_polygons(Framebuffer& fb, std::span<const PointF> first, std::span<const PointF> second, std::uint32_t colour) {
    struct Edge {
        float x1, y1, x2, y2;
    };
    std::vector<Edge> edges;
    float min_x = INFINITY, min_y = INFINITY, max_x = -INFINITY, max_y = -INFINITY;
    // Both outlines feed one edge list, so where they overlap the crossings cancel and the second
    // can cut a hole in the first.
    for (const auto poly : {first, second}) {
        std::vector<PointF> pts;
        pts.reserve(poly.size());
        for (const PointF& p : poly) {
            // Leaving out a NaN point joins its neighbours directly, and keeps NaN out of the
            // bounds.
            if (std::isnan(p.x) || std::isnan(p.y))
                continue;
            pts.push_back(p);
            min_x = std::min(min_x, p.x);
            min_y = std::min(min_y, p.y);
            max_x = std::max(max_x, p.x);
            max_y = std::max(max_y, p.y);
        }
        for (std::size_t i = 0; i < pts.size(); ++i) {
            // The modulo joins the last point to the first, so callers need not repeat the
            // starting point.
            const PointF a = pts[i], b = pts[(i + 1) % pts.size()];
            edges.push_back({a.x, a.y, b.x, b.y});
        }
    }
    if (edges.empty())
        return;
    const Span rows = clip_span(sat_i64_half(std::floor(min_y)), sat_i64_half(std::ceil(max_y)), fb.height);
    const Span cols = clip_span(sat_i64_half(std::floor(min_x)), sat_i64_half(std::ceil(max_x)), fb.width);
    if (rows.empty() || cols.empty())
        return;
    // One entry for each possible count of covered samples, 0 to 16: 4 samples stand for 63.75
    // before rounding, 16 for 255.
    std::uint32_t alpha[17];
    for (std::uint32_t n = 0; n <= 16; ++n)
        alpha[n] = round_byte(static_cast<float>(n) * 0.0625f * 255.0f);
    const std::uint32_t c = colour & 0xFFFFFF;
    for (std::int64_t py = rows.lo; py < rows.hi; ++py) {
        std::uint32_t* row = row_ptr(fb, py);
        for (std::int64_t px = cols.lo; px < cols.hi; ++px) {
            std::uint32_t n = 0;
            for (float b : SUB) {
                const float sy = static_cast<float>(py) + b;
                for (float a : SUB) {
                    const float sx = static_cast<float>(px) + a;
                    bool inside = false;
                    // Counts the edges crossed to the right of the sample; an odd count means
                    // inside. Testing y1 and y2 with the same strict comparison counts a shared
                    // corner once and passes over level edges, so the division by y2 - y1 never
                    // meets zero.
                    for (const Edge& e : edges)
                        if ((e.y1 > sy) != (e.y2 > sy) && sx < e.x1 + (e.x2 - e.x1) * (sy - e.y1) / (e.y2 - e.y1))
                            inside = !inside;
                    n += inside ? 1u : 0u;
                }
            }
            if (n >= 1)
                row[px] = render::blend(row[px], c, alpha[n]);
        }
    }
}

// ---- game-area box ----

void draw_in_box(Framebuffer& fb, std::optional<Framebuffer>& in_box_frame, bool pillarbox, FrameFn draw) {
    // Sizes of 0 are raised to 1, so the off-screen frame always has at least one pixel.
    const std::uint64_t H = std::max<std::uint32_t>(fb.height, 1), W = std::max<std::uint32_t>(fb.width, 1);
    // round(H * num / den), halves up.
    const std::uint64_t num = pillarbox ? 4 : 16, den = pillarbox ? 3 : 9;
    // With pillarbox a 1920 by 1080 frame gives (2 * 1080 * 4 + 3) / 6 = 1440 columns; without it
    // the result is 1920, the full width. A frame narrower than the game area keeps its own width.
    const std::uint64_t gw = std::min(W, std::max<std::uint64_t>((2 * H * num + den) / (2 * den), 1));
    if (fb.height > 0 && W == gw) {
        draw(fb);
        return;
    }
    // The frame is taken out and the slot emptied before drawing, so if draw throws, the caller is
    // left with an empty slot and not a moved-from frame.
    std::optional<Framebuffer> off = std::move(in_box_frame);
    in_box_frame.reset();
    // A kept frame of the right size still holds the last picture, so anything draw leaves
    // unpainted would show through.
    if (!off || off->width != gw || off->height != H)
        off.emplace(static_cast<std::uint32_t>(gw), static_cast<std::uint32_t>(H));
    draw(*off);
    // For 1440 columns in 1920 this is 240. The columns on either side are not written here, so
    // they keep what the frame held.
    const std::int64_t x0 = static_cast<std::int64_t>(W - gw) / 2;
    const Span cols = clip_span(std::max<std::int64_t>(x0, 0), std::min<std::int64_t>(W, x0 + gw), fb.width);
    // A frame of height 0 was drawn into a one-row buffer, and this limit then copies nothing.
    const std::uint32_t rows = std::min(off->height, fb.height);
    if (!cols.empty())
        for (std::uint32_t r = 0; r < rows; ++r)
            std::copy_n(off->pixels.data() + static_cast<std::size_t>(r) * off->width + (cols.lo - x0),
                        static_cast<std::size_t>(cols.hi - cols.lo), row_ptr(fb, r) + cols.lo);
    in_box_frame = std::move(off);
}

}  // namespace vornakel::ui

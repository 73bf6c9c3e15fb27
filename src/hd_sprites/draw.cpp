// Drawing one HD frame: placement at quarter-pixel phase, baking into a premultiplied bitmap
// (team colour, key light, point lights, emissive), the per-thread caches, and the blend.
#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <unordered_map>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/pixel_math.hpp"
#include "hd_sprites.hpp"

namespace vornakel::hd_sprites {

namespace {

struct Vec3 {
    float x, y, z;
};

// A zero vector has no direction, so it becomes (0, 0, 1), facing out of the picture, instead of
// dividing by zero.
Vec3 normalise_or_up(float x, float y, float z) {
    const float len = std::sqrt(x * x + y * y + z * z);
    if (len == 0)
        return {0, 0, 1};
    const float inv = 1 / len;
    return {x * inv, y * inv, z * inv};
}

float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

float clamp01(float v) { return v > 0 ? (v < 1 ? v : 1) : 0; }

float pow16(float v) {
    v *= v;
    v *= v;
    v *= v;
    return v * v;
}

// Rounds the fraction of a pixel to quarters 0 to 3. A fraction of 0.9 rounds to 4 and is held at
// 3, since the caller has already fixed the whole pixel with floor and takes no carry.
std::uint8_t phase_of(float frac) {
    std::int32_t p = sat_i32(std::round(frac * 4));
    p = std::clamp(p, 0, 255);
    return static_cast<std::uint8_t>(std::min(p, 3));
}

// ---- Cache keys ----

struct BakeKey {
    // A new input to bake() that affects the pixels needs a field in this key, or draws that
    // differ in it would share one bitmap.
    std::uint64_t image = 0;
    std::uint64_t frame = 0;
    // 0 for a draw without point lights, otherwise odd; in stale keys it leaves out the eye point.
    std::uint64_t light_hash = 0;
    std::uint32_t team = 0;
    std::uint32_t scale = 0;  // float bits
    std::uint32_t hx = 0, hy = 0, hz = 0;
    std::uint32_t tag = 0;
    std::uint32_t alpha = 0;  // float bits
    std::uint32_t colour = 0;
    std::uint8_t phase_x = 0;
    std::uint8_t phase_y = 0;
    bool mirrored = false;

    bool operator==(const BakeKey&) const = default;
};

std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 29);
}

struct KeyHash {
    std::size_t operator()(const BakeKey& k) const {
        std::uint64_t h = mix(k.image, k.frame);
        h = mix(h, k.light_hash);
        h = mix(h, (std::uint64_t{k.team} << 32) | k.scale);
        h = mix(h, (std::uint64_t{k.hx} << 32) | k.hy);
        h = mix(h, (std::uint64_t{k.hz} << 32) | k.tag);
        h = mix(h, (std::uint64_t{k.alpha} << 32) | k.colour);
        h = mix(h, k.phase_x | (k.phase_y << 8) | (std::uint64_t{k.mirrored} << 16));
        return static_cast<std::size_t>(h);
    }
};

// FNV-1a over the bytes of each float, lowest byte first. The running state can be copied midway,
// which draw_frame_mode uses to derive two hashes from one common start.
struct Fnv {
    std::uint64_t h = 0xCBF29CE484222325ull;
    void add(float v) {
        const std::uint32_t b = std::bit_cast<std::uint32_t>(v);
        for (int i = 0; i < 4; ++i) {
            h ^= (b >> (8 * i)) & 0xFF;
            h *= 0x100000001B3ull;
        }
    }
};

struct Baked {
    std::vector<std::uint32_t> pixels;  // red lowest, then green, blue, alpha; premultiplied
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // Per row, the columns [first, second) outside which every pixel is transparent.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> spans;
};

using BakedPtr = std::shared_ptr<const Baked>;

// baked is keyed by the full light hash, stale by one without the eye point, so a stale bitmap may
// show highlights for an eye that has since moved. baked_pixels sums the sizes in baked alone;
// bitmaps that only stale still holds are not counted.
struct Caches {
    std::unordered_map<BakeKey, BakedPtr, KeyHash> baked;
    std::uint64_t baked_pixels = 0;
    std::unordered_map<BakeKey, BakedPtr, KeyHash> stale;
    std::int32_t rebakes = 2;
};

// One set per thread, so no locks are taken; the row shading that bake() hands to band workers
// does not touch it.
thread_local Caches caches;

// ---- Sampling ----

struct RawTaps {
    std::size_t i00, i10, i01, i11;
    float wx, wy;
};

// Clamps to the picture, whose width and height must not be 0. Past the right edge both columns
// become the last one and the weights still add up to 1: at width 8 and fx 10, ix and ix1 are 7
// and wx is 2.5, giving -1.5 + 2.5.
[[gnu::always_inline]] inline RawTaps raw_taps(std::uint32_t width, std::uint32_t height, float fx, float fy) {
    const float gx = std::max(fx - 0.5f, 0.0f);
    const float gy = std::max(fy - 0.5f, 0.0f);
    const std::int64_t ix = std::min<std::int64_t>(floor_i32(gx), std::int64_t{width} - 1);
    const std::int64_t iy = std::min<std::int64_t>(floor_i32(gy), std::int64_t{height} - 1);
    const std::int64_t ix1 = std::min<std::int64_t>(ix + 1, std::int64_t{width} - 1);
    const std::int64_t iy1 = std::min<std::int64_t>(iy + 1, std::int64_t{height} - 1);
    const auto at = [&](std::int64_t x, std::int64_t y) { return static_cast<std::size_t>(y * width + x); };
    return {at(ix, iy), at(ix1, iy), at(ix, iy1), at(ix1, iy1), gx - static_cast<float>(ix),
            gy - static_cast<float>(iy)};
}

// Not premultiplied: the colour channels come back as stored whatever the alpha is, which data
// such as normals needs. Pixels are read as 0xAARRGGBB.
[[gnu::always_inline]] inline Rgba raw_at(const DdsImage& pic, const RawTaps& t) {
    const float w00 = (1 - t.wx) * (1 - t.wy), w10 = t.wx * (1 - t.wy), w01 = (1 - t.wx) * t.wy,
                w11 = t.wx * t.wy;
    const std::uint32_t p00 = pic.pixels[t.i00], p10 = pic.pixels[t.i10], p01 = pic.pixels[t.i01],
                        p11 = pic.pixels[t.i11];
    // The weighted bytes, scaled to 0..1 once per channel.
    const auto ch = [&](int shift) {
        const auto c = [shift](std::uint32_t p) { return static_cast<float>((p >> shift) & 0xFF); };
        return (w00 * c(p00) + w10 * c(p10) + w01 * c(p01) + w11 * c(p11)) * (1.0f / 255);
    };
    return {ch(16), ch(8), ch(0), ch(24)};
}

// Taps outside the frame rectangle are dropped without re-weighting, so neighbouring atlas frames
// do not bleed in and the edge fades. At fx = x0 + 0.25 the left tap, weight 0.25, falls out and
// an opaque edge gets alpha 0.75.
[[gnu::always_inline]] inline Rgba sample_at(const DdsImage& pic, std::int32_t x0, std::int32_t y0,
                                             std::int32_t x1, std::int32_t y1, float fx, float fy) {
    const float gx = fx - 0.5f, gy = fy - 0.5f;
    const std::int32_t ix = floor_i32(gx), iy = floor_i32(gy);
    const float wx = gx - static_cast<float>(ix), wy = gy - static_cast<float>(iy);
    const struct {
        std::int64_t x, y;
        float w;
    } taps[4] = {{ix, iy, (1 - wx) * (1 - wy)},
                 {std::int64_t{ix} + 1, iy, wx * (1 - wy)},
                 {ix, std::int64_t{iy} + 1, (1 - wx) * wy},
                 {std::int64_t{ix} + 1, std::int64_t{iy} + 1, wx * wy}};
    // Sums of colour x alpha byte x weight, scaled once at the end.
    float r = 0, g = 0, b = 0, a = 0;
    for (const auto& t : taps) {
        if (!(t.w > 0) || t.x < x0 || t.x >= x1 || t.y < y0 || t.y >= y1)
            continue;
        if (t.x < 0 || t.y < 0 || t.x >= pic.width || t.y >= pic.height)
            continue;  // transparent outside the picture
        const std::uint32_t p = pic.pixels[static_cast<std::size_t>(t.y) * pic.width + static_cast<std::size_t>(t.x)];
        // Weighting by alpha keeps the hidden colour of transparent texels out of the result. An
        // opaque 255 sums to 255 * 255, and the final 1/255 brings it back to 255.
        const float aw = static_cast<float>(p >> 24) * t.w;
        r += static_cast<float>((p >> 16) & 0xFF) * aw;
        g += static_cast<float>((p >> 8) & 0xFF) * aw;
        b += static_cast<float>(p & 0xFF) * aw;
        a += aw;
    }
    constexpr float inv = 1.0f / 255;
    return {r * inv, g * inv, b * inv, a * inv};
}

}  // namespace

Rgba sample(const DdsImage& pic, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, float fx,
            float fy) {
    return sample_at(pic, x0, y0, x1, y1, fx, fy);
}

Rgba sample_raw(const DdsImage& pic, float fx, float fy) {
    if (pic.width == 0 || pic.height == 0)
        return {};
    return raw_at(pic, raw_taps(pic.width, pic.height, fx, fy));
}

namespace {

// Holds references and pointers to the caller's image and light list, so it must not outlive the
// draw that fills it.
struct BakeJob {
    const HdImage& image;
    const HdFrame& frame;
    float s;
    std::uint8_t phase_x, phase_y;
    bool mirrored;
    const DdsImage* team_layer;  // null: no team colour
    std::uint32_t team_colour;
    DrawMode mode;
    Vec3 h;
    const std::vector<ScreenLight>* lights;  // local, non-empty; null when not lit
    float kx, ky, light_scale;
    std::uint32_t width, height;  // of the bitmap made
    // Where the bitmap made starts inside the frame's whole bitmap: a bake of only the part that
    // can be seen gives the same pixels there as the whole one.
    std::uint32_t ox = 0, oy = 0;
};

// Maps the centre of each bitmap pixel back to an atlas position, samples the diffuse layer there,
// then applies either the flat colour or team colour and lighting. Width must be at least 1, since
// a band's row count is found by dividing by it.
BakedPtr bake(const BakeJob& job) {
    auto out = std::make_shared<Baked>();
    out->width = job.width;
    out->height = job.height;
    out->pixels.assign(static_cast<std::size_t>(job.width) * job.height, 0);

    const HdFrame& f = job.frame;
    const std::int32_t rx0 = f.src_x, ry0 = f.src_y, rx1 = rx0 + f.width, ry1 = ry0 + f.height;
    const float w = f.width;
    const float px = static_cast<float>(job.phase_x) / 4, py = static_cast<float>(job.phase_y) / 4;
    const bool flat = job.mode.tag == DrawTag::Flat;
    const HdLitLayers* lit = flat ? nullptr : (job.image.lit ? &*job.image.lit : nullptr);
    const float team[3] = {static_cast<float>((job.team_colour >> 16) & 0xFF) / 255.0f,
                           static_cast<float>((job.team_colour >> 8) & 0xFF) / 255.0f,
                           static_cast<float>(job.team_colour & 0xFF) / 255.0f};
    const float flat_rgb[3] = {static_cast<float>((job.mode.colour >> 16) & 0xFF),
                               static_cast<float>((job.mode.colour >> 8) & 0xFF),
                               static_cast<float>(job.mode.colour & 0xFF)};
    // The lit layers are later indexed with taps worked out from the diffuse size, so they must
    // have the same dimensions.
    const std::uint32_t dw = job.image.diffuse.width, dh = job.image.diffuse.height;

    std::vector<float> fxs(job.width);
    for (std::uint32_t i = 0; i < job.width; ++i) {
        // With s = 0.5 and px = 0.25, column 0 gives (0.5 - 0.25) / 0.5 = 0.5, the centre of the
        // first atlas column. Mirrored in a frame 30 wide it becomes 29.5, the centre of the last
        // one.
        float u = (static_cast<float>(job.ox + i) + 0.5f - px) / job.s;
        if (job.mirrored)
            u = w - u;
        fxs[i] = static_cast<float>(f.src_x) + u;
    }

    // Rows are independent: large bitmaps are shaded in bands on the band workers.
    const auto rows = [&](std::size_t first_row, std::span<std::uint32_t> band) {
    for (std::uint32_t j = static_cast<std::uint32_t>(first_row); j < first_row + band.size() / job.width; ++j) {
        const float fy = static_cast<float>(f.src_y) + (static_cast<float>(job.oy + j) + 0.5f - py) / job.s;
        std::uint32_t* row = band.data() + static_cast<std::size_t>(j - first_row) * job.width;
        for (std::uint32_t i = 0; i < job.width; ++i) {
            const float fx = fxs[i];
            Rgba c = sample_at(job.image.diffuse, rx0, ry0, rx1, ry1, fx, fy);
            // One alpha step is 1 / 255 = 0.0039, so a pixel of about one step or less stays at
            // the zero it was given above.
            if (c.alpha <= 0.004f)
                continue;
            float alpha, r, g, b;
            if (flat) {
                alpha = std::min(c.alpha * job.mode.alpha, 1.0f);
                r = flat_rgb[0] * alpha;
                g = flat_rgb[1] * alpha;
                b = flat_rgb[2] * alpha;
            } else {
                if (job.team_layer) {
                    const Rgba t = sample_at(*job.team_layer, rx0, ry0, rx1, ry1, fx, fy);
                    // The sample is premultiplied, so dividing by its alpha recovers the mask: red
                    // 64 at alpha 0.5 gives 0.25 / 0.5, about 0.5.
                    const float m = t.alpha > 0 ? std::clamp((t.red / 255.0f) / t.alpha, 0.0f, 1.0f) : 0.0f;
                    c.red *= (1 - m) + m * team[0];
                    c.green *= (1 - m) + m * team[1];
                    c.blue *= (1 - m) + m * team[2];
                }
                alpha = std::min(c.alpha, 1.0f);
                if (!lit) {
                    r = c.red;
                    g = c.green;
                    b = c.blue;
                } else {
                    const RawTaps taps = raw_taps(dw, dh, fx, fy);
                    const Rgba n = raw_at(lit->normal, taps);
                    const Rgba o = raw_at(lit->ao_depth, taps);
                    const Rgba p = raw_at(lit->specular, taps);
                    // The normal's x is in red and its y in alpha, both mapped from 0..1 to -1..1.
                    // x is negated for a mirrored frame so that the light still comes from the
                    // same side of the window.
                    float nx = 2 * n.red - 1;
                    if (job.mirrored)
                        nx = -nx;
                    const float ny = 2 * n.alpha - 1;
                    // z follows from unit length. The stored x and y can exceed that length, and
                    // without the max the root would be NaN.
                    const float nz = std::sqrt(std::max(0.0f, 1 - nx * nx - ny * ny));
                    const float ao = o.green, depth = o.alpha;
                    const float dk = clamp01(nx * 0.3698f + ny * 0.0925f + nz * 0.9245f);
                    const float sk = pow16(clamp01(nx * job.h.x + ny * job.h.y + nz * job.h.z));
                    // The layer colour p is 0..1 while c is premultiplied 0..255, so alpha * 255
                    // brings the highlight to the same units.
                    const float spec = 0.55f * sk * alpha * 255 * ao;
                    r = c.red * ao * dk + p.red * spec;
                    g = c.green * ao * dk + p.green * spec;
                    b = c.blue * ao * dk + p.blue * spec;
                    if (job.lights) {
                        const float inv = 1.0f / std::max(alpha * 255, 0.000001f);
                        const float alb[3] = {clamp01(c.red * inv), clamp01(c.green * inv), clamp01(c.blue * inv)};
                        const Vec3 nn = normalise_or_up(nx, ny, std::sqrt(std::max(1 - nx * nx - ny * ny, 0.1f)));
                        // Adding ox and oy gives the position in the whole bitmap, the space of
                        // the lights and the eye point; without it a partial bake would be lit
                        // differently from a full one.
                        const float cx = static_cast<float>(job.ox + i) + 0.5f;
                        const float cy = static_cast<float>(job.oy + j) + 0.5f;
                        const float sc = job.light_scale;
                        // Window y grows downwards and normal y upwards, so y is taken as cy - ky
                        // here and as -dy for the lights.
                        const Vec3 e = normalise_or_up(job.kx - cx, cy - job.ky, sc * 500 - sc * 75 * depth);
                        const float hz = sc * 125 - sc * 75 * depth;
                        float sum[3] = {0, 0, 0};
                        for (const ScreenLight& l : *job.lights) {
                            if (!(l.radius > 0))
                                continue;
                            const float dx = l.x - cx, dy = l.y - cy;
                            const float dist = std::sqrt(dx * dx + dy * dy);
                            if (!(dist < l.radius))
                                continue;
                            // Falls in a straight line from 0.9 at the light's centre to 0 at its
                            // radius; at half the radius it is 0.45.
                            const float att = 0.9f * (l.radius - dist) / l.radius;
                            const float power = 0.6f * l.intensity;
                            const Vec3 lp = normalise_or_up(dx, -dy, hz);
                            const float nl = clamp01(dot(nn, lp));
                            float sp = 0;
                            // lp + e, normalised, is the half vector between light and eye. A
                            // surface facing away from the light gets no highlight.
                            if (nl > 0)
                                sp = pow16(clamp01(dot(nn, normalise_or_up(lp.x + e.x, lp.y + e.y, lp.z + e.z))));
                            const float k = ao * att * power;
                            // The light's colour tints the diffuse part only; the highlight takes
                            // its colour from the specular layer.
                            sum[0] += (2 * nl * alb[0] * l.red + sp * p.red) * k;
                            sum[1] += (2 * nl * alb[1] * l.green + sp * p.green) * k;
                            sum[2] += (2 * nl * alb[2] * l.blue + sp * p.blue) * k;
                        }
                        r += sum[0] * 255 * alpha;
                        g += sum[1] * 255 * alpha;
                        b += sum[2] * 255 * alpha;
                    }
                    if (lit->emissive) {
                        // The emissive layer lights green and blue only.
                        const Rgba em = raw_at(*lit->emissive, taps);
                        g += em.green * 255 * alpha * 0.771f;
                        b += em.blue * 255 * alpha * 0.98f;
                    }
                }
            }
            // A pixel of alpha 0 keeps no colour, so the blend may treat it like any other.
            const std::uint32_t a8 = round_byte(alpha * 255);
            // Lights and emissive can leave a colour byte above the alpha byte, which is why the
            // blend has to saturate.
            row[i] = a8 ? round_byte(r) | (round_byte(g) << 8) | (round_byte(b) << 16) | (a8 << 24) : 0;
        }
    }
    };
    render::par_bands(out->pixels, job.width, rows);
    // Needs the finished pixels, so it follows the shading. A fully transparent row gets {width,
    // width}, an empty range that blend() skips.
    out->spans.resize(job.height);
    for (std::uint32_t j = 0; j < job.height; ++j) {
        const std::uint32_t* row = out->pixels.data() + static_cast<std::size_t>(j) * job.width;
        std::uint32_t b = 0, e = job.width;
        while (b < e && (row[b] >> 24) == 0)
            ++b;
        while (e > b && (row[e - 1] >> 24) == 0)
            --e;
        out->spans[j] = {b, e};
    }
    return out;
}

// One pixel: alpha 0 leaves it, 255 replaces it, else c + (d * (255 - A) + 127) / 255 per channel.
inline std::uint32_t blend_one(std::uint32_t p, std::uint32_t d) {
    // Baked alpha 128 and red 64 over a framebuffer red of 200 give 64 + (200 * 127 + 127) / 255 =
    // 64 + 100 = 164.
    const std::uint32_t a = p >> 24;
    if (a == 0)
        return d;
    const std::uint32_t r = p & 0xFF, g = (p >> 8) & 0xFF, b = (p >> 16) & 0xFF;
    if (a == 255)
        return (r << 16) | (g << 8) | b;
    const std::uint32_t ia = 255 - a;
    return (std::min(255u, r + (((d >> 16) & 0xFF) * ia + 127) / 255) << 16) |
           (std::min(255u, g + (((d >> 8) & 0xFF) * ia + 127) / 255) << 8) |
           std::min(255u, b + ((d & 0xFF) * ia + 127) / 255);
}

// The vector loop and blend_one must agree bit for bit, since which of them handles a pixel
// depends on its place in the row.
void blend_row(const std::uint32_t* src, std::uint32_t* dst, std::size_t n) {
    std::size_t i = 0;
#if defined(__SSE2__)
    // Four pixels at a time in 16-bit lanes. The one formula covers every alpha: at 255 the
    // framebuffer term is (d * 0 + 127) / 255 = 0, and at 0 the baked colour is 0 (premultiplied)
    // while (d * 255 + 127) / 255 = d.
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = _mm_set1_epi32(0xFF), mid = _mm_set1_epi32(0xFF00), top = _mm_set1_epi32(0xFF000000);
    const __m128i c127 = _mm_set1_epi16(127), one = _mm_set1_epi16(1);
    for (; i + 4 <= n; i += 4) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        const __m128i a32 = _mm_srli_epi32(p, 24);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(a32, zero)) == 0xFFFF)
            continue;
        // Baked bytes are red lowest; the framebuffer's are blue lowest.
        const __m128i c = _mm_or_si128(_mm_or_si128(_mm_slli_epi32(_mm_and_si128(p, low), 16), _mm_and_si128(p, mid)),
                                       _mm_and_si128(_mm_srli_epi32(p, 16), low));
        // Four opaque pixels replace the frame's outright (top byte 0).
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(a32, _mm_set1_epi32(255))) == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), c);
            continue;
        }
        // 255 - A in all four 16-bit lanes of each pixel.
        __m128i ia = _mm_sub_epi32(_mm_set1_epi32(255), a32);
        ia = _mm_or_si128(ia, _mm_slli_epi32(ia, 16));
        const __m128i ia_lo = _mm_unpacklo_epi32(ia, ia), ia_hi = _mm_unpackhi_epi32(ia, ia);
        const auto term = [&](__m128i d16, __m128i ia16) {
            // x is at most 255 * 255 + 127 = 65152, and 65152 + 1 + 254 = 65407 still fits in 16
            // bits, so (x + 1 + (x >> 8)) >> 8 gives x / 255 rounded down without overflow.
            const __m128i x = _mm_add_epi16(_mm_mullo_epi16(d16, ia16), c127);
            return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, one), _mm_srli_epi16(x, 8)), 8);
        };
        const __m128i lo = term(_mm_unpacklo_epi8(d, zero), ia_lo);
        const __m128i hi = term(_mm_unpackhi_epi8(d, zero), ia_hi);
        __m128i out = _mm_adds_epu8(_mm_packus_epi16(lo, hi), c);
        // Top byte: kept where alpha is 0, else 0.
        const __m128i keep = _mm_and_si128(_mm_cmpeq_epi32(a32, zero), _mm_and_si128(d, top));
        out = _mm_or_si128(_mm_andnot_si128(top, out), keep);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), out);
    }
#endif
    for (; i < n; ++i)
        dst[i] = blend_one(src[i], dst[i]);
}

// Places the bitmap's top-left corner at (left, top), which may lie outside the framebuffer. The
// bounds are 64-bit because left + width can pass the 32-bit range when left was saturated.
void blend(Framebuffer& fb, const Baked& bm, std::int32_t left, std::int32_t top, ClipRect clip) {
    const std::int64_t r0 = std::max<std::int64_t>({clip.y0, top, 0});
    const std::int64_t r1 = std::min<std::int64_t>({std::int64_t{top} + bm.height, clip.y1, fb.height});
    const std::int64_t c0 = std::max<std::int64_t>({clip.x0, left, 0});
    const std::int64_t c1 = std::min<std::int64_t>({std::int64_t{left} + bm.width, clip.x1, fb.width});
    if (r0 >= r1 || c0 >= c1)
        return;
    for (std::int64_t y = r0; y < r1; ++y) {
        const auto row = static_cast<std::size_t>(y - top);
        // Only the row's non-transparent columns, within the clipped range.
        const std::int64_t b = std::max<std::int64_t>(c0, std::int64_t{left} + bm.spans[row].first);
        const std::int64_t e = std::min<std::int64_t>(c1, std::int64_t{left} + bm.spans[row].second);
        if (b >= e)
            continue;
        const std::uint32_t* src = bm.pixels.data() + row * bm.width + static_cast<std::size_t>(b - left);
        std::uint32_t* dst = fb.pixels.data() + static_cast<std::size_t>(y) * fb.width + static_cast<std::size_t>(b);
        blend_row(src, dst, static_cast<std::size_t>(e - b));
    }
}

}  // namespace

// Places the frame, gathers the lights that reach it, then tries an exact cached bitmap, a stale
// one once the budget is spent, and last a new bake. With null lights a lit image still gets the
// default key light.
void draw_frame_mode(Framebuffer& fb, const HdImage& image, std::size_t frame_index, bool mirrored, bool team_on,
                     std::uint32_t team_colour, DrawMode mode, ClipRect clip, const LightSet* lights, float x,
                     float y, float scale) {
    const AnimHeader& hdr = image.header;
    if (frame_index >= hdr.frames.size())
        return;
    const HdFrame& f = hdr.frames[frame_index];
    if (f.width == 0 || f.height == 0)
        return;

    // Placement.
    const float s = scale / static_cast<float>(hdr.scale ? hdr.scale : 1);
    const float half_w = static_cast<float>(hdr.width) / 2, half_h = static_cast<float>(hdr.height) / 2;
    // Mirroring reflects the frame about x, the centre of the box. With a box 100 wide, off_x 10,
    // width 30, s 1 and x 200, the frame covers 160 to 190, or 210 to 240 when mirrored.
    const float x0 = mirrored ? x + (half_w - static_cast<float>(f.off_x + f.width)) * s
                              : x + (static_cast<float>(f.off_x) - half_w) * s;
    const float y0 = y + (static_cast<float>(f.off_y) - half_h) * s;
    const float x1 = x0 + static_cast<float>(f.width) * s, y1 = y0 + static_cast<float>(f.height) * s;
    const std::int32_t left = sat_i32(std::floor(x0)), top = sat_i32(std::floor(y0));
    const std::uint8_t phx = phase_of(x0 - static_cast<float>(left));
    const std::uint8_t phy = phase_of(y0 - static_cast<float>(top));
    // The phase shifts the picture right by up to 3/4 of a pixel and needs room for it: a frame 15
    // wide at phase 1 gives ceil(15.25) = 16 columns.
    const std::uint32_t bw = std::max(1u, sat_u32(std::ceil(x1 - x0 + static_cast<float>(phx) / 4)));
    const std::uint32_t bh = std::max(1u, sat_u32(std::ceil(y1 - y0 + static_cast<float>(phy) / 4)));

    // Key light and the point lights that reach the frame.
    Vec3 h{0.188f, 0.047f, 0.981f};
    std::vector<ScreenLight> local;
    float kx = 0, ky = 0;
    if (lights) {
        const Vec3 l = normalise_or_up(lights->view_w * 0.5f, lights->view_h * 0.25f, lights->scale * 500);
        const Vec3 v{0.3698001f, 0.0924500f, 0.9245003f};
        h = normalise_or_up(l.x + v.x, l.y + v.y, l.z + v.z);
        for (const ScreenLight& sl : lights->lights) {
            if (!(sl.radius > 0))
                continue;
            // Distance from the light to the nearest edge, 0 inside: a light at 200 beside a frame
            // ending at 190 has dx 10 and needs a radius above 10.
            const float dx = std::max({x0 - sl.x, 0.0f, sl.x - x1});
            const float dy = std::max({y0 - sl.y, 0.0f, sl.y - y1});
            if (!(sl.radius * sl.radius > dx * dx + dy * dy))
                continue;
            ScreenLight m = sl;
            // Positions relative to the bitmap let the key stay the same when light and frame move
            // together, and whole pixels absorb small jitter.
            m.x = std::round(sl.x - static_cast<float>(left));
            m.y = std::round(sl.y - static_cast<float>(top));
            local.push_back(m);
        }
        // Steps of 32 pixels keep the key from changing with every small move of the eye: 100 / 32
        // = 3.125 rounds to 3, giving 96.
        kx = std::round((lights->eye_x - static_cast<float>(left)) / 32) * 32;
        ky = std::round((lights->eye_y - static_cast<float>(top)) / 32) * 32;
    }
    const bool is_lit = !local.empty();
    std::uint64_t full_hash = 0, stale_hash = 0;
    if (is_lit) {
        Fnv hs;
        for (const ScreenLight& l : local) {
            for (const float v : {l.x, l.y, l.radius, l.intensity, l.red, l.green, l.blue})
                hs.add(v);
        }
        // Both hashes share the light data, but only the full one takes in the eye point, so the
        // stale one still matches after the eye has moved.
        Fnv hf = hs;
        hf.add(kx);
        hf.add(ky);
        hf.add(lights->scale);
        hs.add(lights->scale);
        // Setting the low bit keeps the hash from being 0, the value that stands for no point
        // lights.
        full_hash = hf.h | 1;
        stale_hash = hs.h | 1;
    }
    (is_lit ? DRAW_STATS.lit : DRAW_STATS.unlit).fetch_add(1, std::memory_order_relaxed);

    // The part of the bitmap that can be seen: what blend() will write.
    const std::int64_t vx0 = std::max<std::int64_t>({clip.x0, left, 0});
    const std::int64_t vx1 = std::min<std::int64_t>({std::int64_t{left} + bw, clip.x1, fb.width});
    const std::int64_t vy0 = std::max<std::int64_t>({clip.y0, top, 0});
    const std::int64_t vy1 = std::min<std::int64_t>({std::int64_t{top} + bh, clip.y1, fb.height});
    // A frame out of view leaves here, already counted in DRAW_STATS but without spending any
    // rebake budget.
    if (vx0 >= vx1 || vy0 >= vy1)
        return;
    const DdsImage* team_layer = team_on && image.teamcolor ? &*image.teamcolor : nullptr;
    const std::vector<ScreenLight>* job_lights = is_lit ? &local : nullptr;
    const float light_scale = lights ? lights->scale : 0.0f;
    // The limit 1 << 22 is 4194304, so a bitmap of 2048 x 2048 is still cached. Above it, this
    // path neither looks in the caches nor spends the budget.
    if (std::uint64_t{bw} * bh > BAKED_BITMAP_LIMIT) {
        // Too large to keep: shade only the visible part, for this draw alone.
        const auto ox = static_cast<std::uint32_t>(vx0 - left), oy = static_cast<std::uint32_t>(vy0 - top);
        const BakeJob part{image, f, s, phx, phy, mirrored, team_layer, team_colour, mode, h, job_lights, kx, ky,
                           light_scale, static_cast<std::uint32_t>(vx1 - vx0), static_cast<std::uint32_t>(vy1 - vy0),
                           ox, oy};
        blend(fb, *bake(part), static_cast<std::int32_t>(vx0), static_cast<std::int32_t>(vy0), clip);
        return;
    }

    BakeKey key;
    key.image = image.serial();
    key.frame = frame_index;
    key.light_hash = full_hash;
    // The set top byte tells a black team colour apart from no team colour.
    key.team = team_on ? 0xFF000000u | team_colour : 0u;
    key.scale = std::bit_cast<std::uint32_t>(s);
    key.hx = std::bit_cast<std::uint32_t>(h.x);
    key.hy = std::bit_cast<std::uint32_t>(h.y);
    key.hz = std::bit_cast<std::uint32_t>(h.z);
    key.tag = static_cast<std::uint32_t>(mode.tag);
    key.alpha = std::bit_cast<std::uint32_t>(mode.alpha);
    key.colour = mode.colour;
    key.phase_x = phx;
    key.phase_y = phy;
    key.mirrored = mirrored;

    Caches& cc = caches;
    if (const auto hit = cc.baked.find(key); hit != cc.baked.end()) {
        blend(fb, *hit->second, left, top, clip);
        return;
    }
    BakeKey skey = key;
    skey.light_hash = stale_hash;
    // A miss within the budget bakes and takes one from it. At 0 or below, a stale bitmap is used
    // when there is one; without one the frame is baked anyway, so the number of bakes can exceed
    // the budget.
    if (cc.rebakes > 0) {
        --cc.rebakes;
    } else if (const auto hit = cc.stale.find(skey); hit != cc.stale.end()) {
        const BakedPtr keep = hit->second;
        blend(fb, *keep, left, top, clip);
        return;
    }

    const BakeJob job{image, f, s, phx, phy, mirrored, team_layer, team_colour, mode, h, job_lights, kx, ky,
                      light_scale, bw, bh};
    const BakedPtr baked = bake(job);
    const std::uint64_t px = std::uint64_t{bw} * bh;
    // Empties the whole map when the new bitmap would not fit, and resets the sum with it. stale
    // keeps its own pointers, so the bitmaps it holds live on.
    if (cc.baked_pixels + px > BAKED_PIXEL_LIMIT) {
        cc.baked.clear();
        cc.baked_pixels = 0;
    }
    if (const auto old = cc.baked.find(key); old != cc.baked.end()) {
        cc.baked_pixels -= std::uint64_t{old->second->width} * old->second->height;
        cc.baked.erase(old);
    }
    cc.baked.emplace(key, baked);
    cc.baked_pixels += px;
    // Checked before the insert, so the map can reach 4097 entries and is then emptied at the next
    // cached bake.
    if (cc.stale.size() > STALE_ENTRY_LIMIT)
        cc.stale.clear();
    // The latest bake replaces an older one, so the stale copy has the most recently baked eye
    // point. For a draw without point lights skey equals key.
    cc.stale.insert_or_assign(skey, baked);
    blend(fb, *baked, left, top, clip);
}

void draw_flat(Framebuffer& fb, const HdImage& image, std::uint32_t colour, ClipRect clip, float x, float y,
               float scale) {
    // Shares the caches with normal draws; the tag in the key keeps the silhouette apart from an
    // ordinary bitmap of frame 0.
    draw_frame_mode(fb, image, 0, false, false, 0, DrawMode::flat(1.0f, colour), clip, nullptr, x, y, scale);
}

// draw_frame_mode only lowers the budget, so once spent it stays spent until this is called again
// on the same thread.
void set_rebakes(std::int32_t budget) { caches.rebakes = budget; }
std::int32_t rebakes() { return caches.rebakes; }

CacheStats cache_stats() { return {caches.baked.size(), caches.baked_pixels, caches.stale.size()}; }

}  // namespace vornakel::hd_sprites

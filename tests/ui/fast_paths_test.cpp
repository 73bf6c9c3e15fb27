// The vector row kernels and the shared-distance runs of the rounded fills against straight
// per-pixel rules, over random frames, shapes and alphas.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <vector>

#include "core/rng.hpp"
#include "ui.hpp"
#include "layer_rule.hpp"
#include "ui/geometry.hpp"

namespace vornakel::ui {
namespace {

// Every channel blended (d * (255 - a) + s * a) / 255, from its definition.
std::uint32_t blend_ref(std::uint32_t d, std::uint32_t s, std::uint32_t a) {
    // Only the three colour channels are built, so the top byte of the result is 0 whatever d and
    // s hold. The division truncates: d = 100, s = 200, a = 128 gives 38300 / 255 = 150.
    std::uint32_t out = 0;
    for (int sh = 0; sh < 24; sh += 8) {
        const std::uint32_t dc = (d >> sh) & 0xFF, sc = (s >> sh) & 0xFF;
        out |= ((dc * (255 - a) + sc * a) / 255) << sh;
    }
    return out;
}

TEST(RowKernels, DarkenAndBlendMatchTheChannelRuleForEveryValue) {
    // Every channel value appears in every lane position, with random top bytes.
    std::vector<std::uint32_t> base(256 + 13);
    Lcg rng{7};
    for (std::size_t i = 0; i < base.size(); ++i)
        base[i] = (rng.next() & 0xFF000000u) | std::uint32_t(i & 0xFF) << 16 | std::uint32_t((i * 7 + 3) & 0xFF) << 8 |
                  std::uint32_t((255 - i) & 0xFF);
    for (std::uint32_t a = 0; a < 256; ++a) {
        const std::uint32_t colour = rng.next();
        // Lengths and offsets that leave tails of every size.
        for (std::size_t off : {0u, 1u, 3u}) {
            // n stays between 256 and 269, so each run includes all 256 values of each channel.
            // That holds for the middle channel too, because multiplying by the odd number 7 only
            // reorders the byte values.
            const std::size_t n = base.size() - off - (a % 11);
            std::vector<std::uint32_t> dk = base, bl = base;
            detail::darken_row(dk.data() + off, n, a);
            detail::blend_row(bl.data() + off, n, colour, a);
            for (std::size_t i = 0; i < base.size(); ++i) {
                // Pixels before off and after the run must keep even their random top byte. Inside
                // the run the top byte becomes 0, also at alpha 0.
                const bool in = i >= off && i < off + n;
                ASSERT_EQ(dk[i], in ? blend_ref(base[i], 0, a) : base[i]) << "darken a " << a << " at " << i;
                ASSERT_EQ(bl[i], in ? blend_ref(base[i], colour, a) : base[i]) << "blend a " << a << " at " << i;
            }
        }
    }
}

// Distance to the rounded outline, negative inside. qx and qy are positive only near the sides, so
// deeper in the result stays at -r and does not keep falling. For a 10 x 10 shape with r = 3, the
// centre gives -3, the point (0.5, 5) gives -0.5 and the corner point (0.5, 0.5) gives about 0.54,
// which is outside.
float corner_distance(float L, float T, float w, float h, float r, float sx, float sy) {
    const float hw = w / 2, hh = h / 2;
    const float qx = std::fabs(sx - (L + hw)) + r - hw, qy = std::fabs(sy - (T + hh)) + r - hh;
    const float mx = std::max(qx, 0.0f), my = std::max(qy, 0.0f);
    return std::sqrt(mx * mx + my * my) - r;
}

// The three row-wise fills on random frames, against the per-pixel rule, with shapes that cross
// every frame edge and alphas 0, 255 and between.
TEST(RoundedRows, RandomShapesMatchThePerPixelRule) {
    constexpr int W = 70, H = 50;
    for (std::uint64_t seed = 1; seed <= 6; ++seed) {
        // The seeds are fixed, so the seed and iteration in a failure message are enough to get
        // the same shape again.
        Lcg rng{seed};
        // Both ends are included.
        const auto uniform = [&](int lo, int hi) { return lo + static_cast<int>(rng.next() % std::uint32_t(hi - lo + 1)); };
        for (int iter = 0; iter < 150; ++iter) {
            Framebuffer fb(W, H);
            for (auto& p : fb.pixels)
                p = rng.next();
            const int x = uniform(-30, W - 5), y = uniform(-30, H - 5);
            const int w = uniform(1, 90), h = uniform(1, 70);
            // The negative radius and the 100 are there for the clamps: the first has to act as 0,
            // the second as half the shorter side.
            const float radii[] = {0.0f, -2.0f, 0.2f, 0.5f, 1.0f, 3.3f, 7.5f, 12.0f, 100.0f};
            const float radius = radii[rng.next() % std::size(radii)] + (iter % 3 == 0 ? float(rng.next() % 100) / 37.0f : 0.0f);
            const std::uint32_t alphas[] = {0, 255, 1, 128, 205, rng.next() & 0xFF};
            const std::uint32_t alpha = alphas[rng.next() % std::size(alphas)];
            // A thickness of 0 or -1 must paint nothing, and an inset may use up a small shape
            // completely.
            const int inset = uniform(0, 6), thickness = uniform(-1, 12);
            const std::uint32_t colour = rng.next() & 0xFFFFFF;
            const int mode = iter % 3;
            // Copied before the fill, so both frames start from the same random pixels, top bytes
            // included.
            Framebuffer ref = fb;
            float L = float(x), T = float(y), fw = float(w), fh = float(h), r = 0;
            if (mode == 0) {
                rounded_fill(fb, x, y, w, h, radius);
                r = std::max(std::min({radius, fw / 2, fh / 2}), 0.0f);
            } else if (mode == 1) {
                rounded_band(fb, x, y, w, h, inset, radius, thickness, colour);
                // The inset moves all four sides inwards and also shortens the radius, so a radius
                // of 7.5 with inset 3 becomes 4.5. The clamp then uses the reduced size.
                L += inset, T += inset, fw -= 2 * inset, fh -= 2 * inset;
                r = std::max(std::min({radius - inset, fw / 2, fh / 2}), 0.0f);
            } else {
                rounded_fill_alpha(fb, x, y, w, h, radius, alpha);
                r = std::max(std::min({radius, fw / 2, fh / 2}), 0.0f);
            }
            // After a large inset the size can be zero or negative; the frame must then be
            // unchanged.
            if (fw > 0 && fh > 0)
                for (int py = std::max(0, int(T)); py < std::min(H, int(T + fh)); ++py)
                    for (int px = std::max(0, int(L)); px < std::min(W, int(L + fw)); ++px) {
                        // The distance is taken at the pixel centre, hence the half added to each
                        // coordinate.
                        const float dc = corner_distance(L, T, fw, fh, r, px + 0.5f, py + 0.5f);
                        std::uint32_t& p = ref.pixels[py * W + px];
                        if (mode == 0 && dc <= 0)
                            p = 0;
                        // The outer edge belongs to the band and the inner one does not, so a
                        // thickness of 2 takes distances above -2 up to and including 0.
                        if (mode == 1 && -float(thickness) < dc && dc <= 0)
                            p = colour;
                        if (mode == 2) {
                            // Coverage falls from 1 to 0 over one pixel around the outline: a
                            // distance of -0.5 is full, 0 is half and 0.5 is none.
                            const float cov = std::clamp(0.5f - dc, 0.0f, 1.0f);
                            const auto a = static_cast<std::uint32_t>(std::clamp(cov * float(alpha), 0.0f, 255.0f));
                            // The alpha is truncated, so faint coverage can give 0. Such a pixel
                            // must be skipped and not blended with 0, because blending would clear
                            // its top byte.
                            if (cov > 0 && a > 0)
                                p = blend_ref(p, 0, a);
                        }
                    }
            ASSERT_EQ(fb.pixels, ref.pixels) << "seed " << seed << " iter " << iter << " mode " << mode << " at " << x
                                             << "," << y << " " << w << "x" << h << " r " << radius << " alpha "
                                             << alpha;
        }
    }
}

// web_band pixel by pixel as its rule reads: the quick tests at the pixel centre, then the 16
// samples against the shape, the ring and the clips.
void web_band_reference(Framebuffer& fb, RectF s, std::uint32_t colour, std::span<const RectF> clips, float radius,
                        float ring, float opacity) {
    // Half sizes are used both for the centre and for the radius limit.
    const float hw = (s.x1 - s.x0) / 2, hh = (s.y1 - s.y0) / 2;
    // Written with negations so that NaN sides also end here, as well as empty and reversed
    // rectangles.
    if (!(s.x1 > s.x0) || !(s.y1 > s.y0))
        return;
    const float r = std::max(std::min({radius, hw, hh}), 0.0f), t = ring;
    // The centres of a 4 x 4 grid of cells within the pixel.
    const float sub[4] = {0.125f, 0.375f, 0.625f, 0.875f};
    // Unlike corner_distance, this keeps falling towards the middle, which a ring thicker than the
    // radius needs. For a 10 x 10 shape with r = 3 the centre gives -2 - 3 = -5, the true distance
    // to the sides.
    const auto db = [&](float sx, float sy) {
        const float qx = std::fabs(sx - (s.x0 + hw)) + r - hw, qy = std::fabs(sy - (s.y0 + hh)) + r - hh;
        const float mx = std::max(qx, 0.0f), my = std::max(qy, 0.0f);
        return std::sqrt(mx * mx + my * my) + std::min(std::max(qx, qy), 0.0f) - r;
    };
    // Only the first three clips count; later ones are ignored. No clips at all means the band is
    // not clipped.
    const std::size_t nclip = std::min<std::size_t>(clips.size(), 3);
    for (std::int64_t y = 0; y < fb.height; ++y)
        for (std::int64_t x = 0; x < fb.width; ++x) {
            // Only pixels that the rectangle touches are considered, with its sides rounded
            // outwards.
            if (x < std::floor(s.x0) || x >= std::ceil(s.x1) || y < std::floor(s.y0) || y >= std::ceil(s.y1))
                continue;
            const float fx = float(x), fy = float(y);
            const float v = db(fx + 0.5f, fy + 0.5f);
            // The farthest sample is about 0.53 from the centre, so a centre more than 1 outside
            // the shape, or more than 1 past the ring's inner edge, cannot have a sample in the
            // band.
            if (v > 1 || (t > 0 && v < -(1 + t)))
                continue;
            int n = -1;
            bool whole = false;
            // Here the centre is at least 0.75 inside each edge, again more than 0.53, so all 16
            // samples are in the band and only the clips remain to be checked.
            if (v <= -0.75f && (t <= 0 || v >= 0.75f - t)) {
                if (nclip == 0)
                    n = 16;
                for (std::size_t k = 0; k < nclip; ++k)
                    if (clips[k].x0 <= fx && fx + 1 <= clips[k].x1 && clips[k].y0 <= fy && fy + 1 <= clips[k].y1)
                        n = 16;
                // A pixel counts as whole only if one clip holds all of it. If two clips cover it
                // between them, it goes on to the sample count, which may still reach 16 but
                // leaves whole false.
                whole = n == 16;
            }
            if (n < 0) {
                n = 0;
                for (float b : sub)
                    for (float a : sub) {
                        const float sx = fx + a, sy = fy + b, d = db(sx, sy);
                        // A ring of 0 or less means a solid shape. Otherwise the inner edge is
                        // left out, as in the rounded bands.
                        bool in = d <= 0 && (t <= 0 || d > -t);
                        if (in && nclip > 0) {
                            // Clips act as a union: a sample in two overlapping clips still counts
                            // once.
                            bool any = false;
                            for (std::size_t k = 0; k < nclip; ++k)
                                any = any || (clips[k].x0 <= sx && sx < clips[k].x1 && clips[k].y0 <= sy && sy < clips[k].y1);
                            in = any;
                        }
                        n += in;
                    }
            }
            if (n == 0)
                continue;
            // Eight of 16 samples at opacity 1 give 127.5, which rounds to 128.
            const float a = std::round(float(n) / 16.0f * opacity * 255.0f);
            // Wholly covered pixels at alpha 0 are left alone, top byte and all.
            if (whole && !(a > 0))
                continue;
            std::uint32_t& p = fb.pixels[static_cast<std::size_t>(y) * fb.width + static_cast<std::size_t>(x)];
            // A partly covered pixel is blended even when its alpha rounds to 0. Its colour is
            // then unchanged but its top byte is cleared, unlike the wholly covered case above.
            p = blend_ref(p, colour, std::uint32_t(std::clamp(a, 0.0f, 255.0f)));
        }
}

TEST(WebBand, RandomBandsAndClipsMatchThePixelRule) {
    constexpr std::uint32_t W = 64, H = 48;
    for (std::uint64_t seed = 1; seed <= 5; ++seed) {
        Lcg rng{seed};
        // Edges at whole positions put the comparisons with pixel borders exactly on equality,
        // which arbitrary values would almost never do.
        const auto coord = [&](float lo, float hi) {
            const float u = float(rng.next() % 4096) / 4096.0f;
            const float v = lo + u * (hi - lo);
            // Whole, half and quarter positions as well as arbitrary ones.
            switch (rng.next() % 4) {
            case 0: return std::round(v);
            case 1: return std::round(v * 4) / 4;
            default: return v;
            }
        };
        for (int iter = 0; iter < 80; ++iter) {
            Framebuffer fb(W, H);
            for (auto& p : fb.pixels)
                p = rng.next();
            Framebuffer ref = fb;
            float x0 = coord(-20, W + 5), y0 = coord(-20, H + 5);
            // A width or height of 0 can come up, which takes the early return for empty
            // rectangles.
            const RectF rect{x0, y0, x0 + coord(0, 80), y0 + coord(0, 60)};
            // From 0 to 5 clips, so the unclipped case and lists longer than the three that count
            // both occur.
            std::vector<RectF> clips(rng.next() % 6);
            for (auto& c : clips) {
                const float cx = coord(-10, W + 5), cy = coord(-10, H + 5);
                c = {cx, cy, cx + coord(0, 50), cy + coord(0, 40)};
            }
            const float radii[] = {0.0f, 2.5f, 6.0f, 100.0f};
            const float radius = radii[rng.next() % 4];
            // At least half of the bands are solid; the others get a ring up to 8 thick.
            const float ring = rng.next() % 2 ? 0.0f : coord(0.2f, 8.0f);
            const float opacities[] = {0.0f, 1.0f, 0.6f, 0.9019608f};
            const float opacity = opacities[rng.next() % 4];
            const std::uint32_t colour = rng.next() & 0xFFFFFF;
            // The reference takes the rectangle as frame pixels, so the two agree only if this map
            // leaves coordinates and sizes unchanged.
            web_band(fb, LayoutMap{0, 1, 1}, rect, colour, clips, radius, ring, opacity);
            web_band_reference(ref, rect, colour, clips, radius, ring, opacity);
            ASSERT_EQ(fb.pixels, ref.pixels) << "seed " << seed << " iter " << iter << " clips " << clips.size()
                                             << " ring " << ring << " radius " << radius << " rect " << rect.x0 << "," << rect.y0 << "," << rect.x1 << "," << rect.y1;
        }
    }
}

// The dim and layer rules written out: c * 106 / 255 per channel with the top byte 0; and
// min((m * d + 127) / 255 + a, 255) per channel with the top byte 0, except that a pixel with
// factor 0xFFFFFF and add 0 is kept whole.
std::uint32_t dim_ref(std::uint32_t d) {
    // Multiplying before dividing matters, since 106 / 255 alone is 0 in integers. A channel of
    // 200 becomes 21200 / 255 = 83.
    std::uint32_t out = 0;
    for (int sh = 0; sh < 24; sh += 8)
        out |= (((d >> sh) & 0xFF) * 106 / 255) << sh;
    return out;
}

TEST(RowKernels, DimAndLayerMatchTheChannelRuleForEveryValue) {
    // Every channel value in every lane position, with random top bytes.
    Lcg rng{11};
    std::vector<std::uint32_t> base(256 + 13);
    for (std::size_t i = 0; i < base.size(); ++i)
        base[i] = (rng.next() & 0xFF000000u) | std::uint32_t(i & 0xFF) << 16 | std::uint32_t((i * 7 + 3) & 0xFF) << 8 |
                  std::uint32_t((255 - i) & 0xFF);
    for (std::size_t off : {0u, 1u, 5u})
        for (std::size_t cut : {0u, 3u, 7u}) {
            // At least 269 - 5 - 7 = 257 pixels remain, so each run still holds all the byte
            // values.
            const std::size_t n = base.size() - off - cut;
            std::vector<std::uint32_t> d = base;
            detail::dim_row(d.data() + off, n);
            for (std::size_t i = 0; i < base.size(); ++i)
                ASSERT_EQ(d[i], i >= off && i < off + n ? dim_ref(base[i]) : base[i]) << "dim at " << i;
        }
    // Every factor against every frame value, each channel with its own factor; adds of 0,
    // random and saturating; and the pixels kept whole or nearly so.
    for (std::uint32_t m = 0; m < 256; ++m) {
        std::vector<std::uint32_t> mul(base.size()), add(base.size());
        for (std::size_t i = 0; i < base.size(); ++i) {
            // Over the loop on m each channel's factor takes all 256 values, in a different order
            // per channel, so a kernel that mixes up channels is noticed.
            mul[i] = m << 16 | ((m * 5 + 1) & 0xFF) << 8 | (255 - m);
            // One kind per pixel puts special pixels at random beside ordinary ones, so a kernel
            // that handles several at once must choose for each of them separately.
            const std::uint32_t kind = rng.next() % 8;
            add[i] = kind == 0 ? 0 : kind == 1 ? 0xFFFFFF : rng.next() & 0xFFFFFF;
            if (kind == 2)
                mul[i] = 0xFFFFFF, add[i] = 0;  // kept whole, top byte and all
            if (kind == 3)
                mul[i] = 0x01FFFFFF, add[i] = 0;  // a top byte in the factor: not kept
            if (kind == 4)
                mul[i] = 0xFFFFFF;  // full pass-through with a colour added
        }
        for (std::size_t off : {0u, 2u})
            for (std::size_t cut : {0u, 1u, 6u}) {
                const std::size_t n = base.size() - off - cut;
                std::vector<std::uint32_t> d = base;
                detail::layer_row(add.data() + off, mul.data() + off, d.data() + off, n);
                // Outside the run the frame must be untouched; inside it the rule decides between
                // keeping a pixel whole and clearing its top byte.
                for (std::size_t i = 0; i < base.size(); ++i)
                    ASSERT_EQ(d[i], i >= off && i < off + n ? test::layer_rule(add[i], mul[i], base[i]) : base[i])
                        << "layer m " << m << " at " << i << " add " << add[i] << " mul " << mul[i];
            }
    }
}

// Passes big enough for the band workers give the plain rule at every pixel, placed off every
// edge of the frame.
TEST(BandedPasses, DimDarkenAndRoundedDarkenMatchThePlainRule) {
    // Odd sizes, so that neither rows nor bands divide evenly.
    constexpr int W = 901, H = 517;
    Lcg rng{23};
    const auto uniform = [&](int lo, int hi) { return lo + static_cast<int>(rng.next() % std::uint32_t(hi - lo + 1)); };
    for (int iter = 0; iter < 12; ++iter) {
        Framebuffer fb(W, H);
        for (auto& p : fb.pixels)
            p = rng.next();
        Framebuffer ref = fb;
        // x + w is at least 100 and y + h at least 50, so each shape overlaps the frame while it
        // may still stick out on any side.
        const int x = uniform(-200, 300), y = uniform(-200, 200), w = uniform(300, 1100), h = uniform(250, 800);
        // Iterations 4 and 8 use this 255, one for the plain darken and one for the rounded one.
        // Iteration 0 is a dim pass, which takes no alpha.
        const std::uint32_t alpha = iter % 4 == 0 ? 255 : rng.next() & 0xFF;
        const int mode = iter % 3;
        // The top row is a parameter because dim_screen takes no top: it starts at row 0, while
        // the other two start at y.
        const auto inside = [&](int px, int py, int top) { return px >= x && px < x + w && py >= top && py < y + h; };
        if (mode == 0) {
            // The last argument is the row where the dimming ends, not a height.
            dim_screen(fb, x, w, y + h);
            for (int py = 0; py < H; ++py)
                for (int px = 0; px < W; ++px)
                    if (inside(px, py, 0))
                        ref.pixels[py * W + px] = dim_ref(ref.pixels[py * W + px]);
        } else if (mode == 1) {
            fill_alpha_rect(fb, x, y, w, h, alpha);
            for (int py = 0; py < H; ++py)
                for (int px = 0; px < W; ++px)
                    if (inside(px, py, y))
                        ref.pixels[py * W + px] = blend_ref(ref.pixels[py * W + px], 0, alpha);
        } else {
            const float radius = float(uniform(0, 60)) + 0.5f;
            rounded_fill_alpha(fb, x, y, w, h, radius, alpha);
            // No clamp at 0 is needed here, as the radius is at least 0.5. It is at most 60.5 and
            // half of the shortest side is 125, so the side limits do not take effect either.
            const float r = std::min({radius, float(w) / 2, float(h) / 2});
            for (int py = 0; py < H; ++py)
                for (int px = 0; px < W; ++px) {
                    if (!inside(px, py, y))
                        continue;
                    const float dc = corner_distance(float(x), float(y), float(w), float(h), r, px + 0.5f, py + 0.5f);
                    const float cov = std::clamp(0.5f - dc, 0.0f, 1.0f);
                    const auto a = static_cast<std::uint32_t>(std::clamp(cov * float(alpha), 0.0f, 255.0f));
                    // As in the random shapes, an alpha truncated to 0 leaves the pixel and its
                    // top byte alone.
                    if (cov > 0 && a > 0)
                        ref.pixels[py * W + px] = blend_ref(ref.pixels[py * W + px], 0, a);
                }
        }
        ASSERT_EQ(fb.pixels, ref.pixels) << "iter " << iter << " mode " << mode << " at " << x << "," << y << " " << w
                                         << "x" << h;
    }
}


// The four-pixel forms run only where the CPU lacks AVX2: here they are forced and compared with the
// wide forms, which the tests above hold to the channel rules.
TEST(RowKernels, TheFourPixelFormsGiveTheWideFormsPixels) {
    Lcg rng{23};
    for (int round = 0; round < 200; ++round) {
        // Lengths from 0 to 66 include the empty row, rows shorter than one vector step and tails
        // of different sizes.
        const std::size_t n = rng.next() % 67;
        std::vector<std::uint32_t> base(n), add(n), mul(n);
        for (std::size_t i = 0; i < n; ++i) {
            base[i] = rng.next();
            // Zero adds meet full factors in some pixels, which exercises the case where a pixel
            // is kept whole.
            add[i] = rng.next() % 3 == 0 ? 0 : rng.next() & 0x3F3F3F;
            mul[i] = rng.next() % 4 == 0 ? 0xFFFFFF : rng.next() & 0xFFFFFF;
        }
        const std::uint32_t a = rng.next() & 0xFF, colour = rng.next();
        const auto run = [&](bool wide) {
            // This switch is shared by all the kernels and stays set after the call, so it is
            // chosen before any of them runs.
            detail::use_wide_rows(wide);
            std::vector<std::uint32_t> d = base, b = base, m = base, l = base;
            detail::darken_row(d.data(), n, a);
            detail::blend_row(b.data(), n, colour, a);
            detail::dim_row(m.data(), n);
            detail::layer_row(add.data(), mul.data(), l.data(), n);
            // Put back to wide, so that later tests do not run on the narrow forms.
            detail::use_wide_rows(true);
            // The order here gives the kernel number in a failure message: 0 darken, 1 blend, 2
            // dim, 3 layer.
            return std::array<std::vector<std::uint32_t>, 4>{d, b, m, l};
        };
        const auto wide = run(true), narrow = run(false);
        for (std::size_t k = 0; k < 4; ++k)
            ASSERT_EQ(narrow[k], wide[k]) << "kernel " << k << " n " << n << " alpha " << a;
        // The layer result is also held to the rule itself, so a mistake shared by both forms
        // would still show.
        for (std::size_t i = 0; i < n; ++i)
            ASSERT_EQ(narrow[3][i], test::layer_rule(add[i], mul[i], base[i])) << i;
    }
}

}  // namespace
}  // namespace vornakel::ui

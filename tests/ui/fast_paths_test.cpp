// The vector row kernels and the shared-distance runs of the rounded fills against straight
// per-pixel rules, over random frames, shapes and alphas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/rng.hpp"
#include "ui.hpp"
#include "ui/geometry.hpp"

namespace vornakel::ui {
namespace {

// Every channel blended (d * (255 - a) + s * a) / 255, from its definition.
std::uint32_t blend_ref(std::uint32_t d, std::uint32_t s, std::uint32_t a) {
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
            const std::size_t n = base.size() - off - (a % 11);
            std::vector<std::uint32_t> dk = base, bl = base;
            detail::darken_row(dk.data() + off, n, a);
            detail::blend_row(bl.data() + off, n, colour, a);
            for (std::size_t i = 0; i < base.size(); ++i) {
                const bool in = i >= off && i < off + n;
                ASSERT_EQ(dk[i], in ? blend_ref(base[i], 0, a) : base[i]) << "darken a " << a << " at " << i;
                ASSERT_EQ(bl[i], in ? blend_ref(base[i], colour, a) : base[i]) << "blend a " << a << " at " << i;
            }
        }
    }
}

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
        Lcg rng{seed};
        const auto uniform = [&](int lo, int hi) { return lo + static_cast<int>(rng.next() % std::uint32_t(hi - lo + 1)); };
        for (int iter = 0; iter < 150; ++iter) {
            Framebuffer fb(W, H);
            for (auto& p : fb.pixels)
                p = rng.next();
            const int x = uniform(-30, W - 5), y = uniform(-30, H - 5);
            const int w = uniform(1, 90), h = uniform(1, 70);
            const float radii[] = {0.0f, -2.0f, 0.2f, 0.5f, 1.0f, 3.3f, 7.5f, 12.0f, 100.0f};
            const float radius = radii[rng.next() % std::size(radii)] + (iter % 3 == 0 ? float(rng.next() % 100) / 37.0f : 0.0f);
            const std::uint32_t alphas[] = {0, 255, 1, 128, 205, rng.next() & 0xFF};
            const std::uint32_t alpha = alphas[rng.next() % std::size(alphas)];
            const int inset = uniform(0, 6), thickness = uniform(-1, 12);
            const std::uint32_t colour = rng.next() & 0xFFFFFF;
            const int mode = iter % 3;
            Framebuffer ref = fb;
            float L = float(x), T = float(y), fw = float(w), fh = float(h), r = 0;
            if (mode == 0) {
                rounded_fill(fb, x, y, w, h, radius);
                r = std::max(std::min({radius, fw / 2, fh / 2}), 0.0f);
            } else if (mode == 1) {
                rounded_band(fb, x, y, w, h, inset, radius, thickness, colour);
                L += inset, T += inset, fw -= 2 * inset, fh -= 2 * inset;
                r = std::max(std::min({radius - inset, fw / 2, fh / 2}), 0.0f);
            } else {
                rounded_fill_alpha(fb, x, y, w, h, radius, alpha);
                r = std::max(std::min({radius, fw / 2, fh / 2}), 0.0f);
            }
            if (fw > 0 && fh > 0)
                for (int py = std::max(0, int(T)); py < std::min(H, int(T + fh)); ++py)
                    for (int px = std::max(0, int(L)); px < std::min(W, int(L + fw)); ++px) {
                        const float dc = corner_distance(L, T, fw, fh, r, px + 0.5f, py + 0.5f);
                        std::uint32_t& p = ref.pixels[py * W + px];
                        if (mode == 0 && dc <= 0)
                            p = 0;
                        if (mode == 1 && -float(thickness) < dc && dc <= 0)
                            p = colour;
                        if (mode == 2) {
                            const float cov = std::clamp(0.5f - dc, 0.0f, 1.0f);
                            const auto a = static_cast<std::uint32_t>(std::clamp(cov * float(alpha), 0.0f, 255.0f));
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

}  // namespace
}  // namespace vornakel::ui

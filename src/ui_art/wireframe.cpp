// Unit wireframes: part states from hit points, and the HD and classic drawers.
#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "core/pixel_math.hpp"
#include "ui_art.hpp"

namespace vornakel {
namespace {

struct Col {
    float r, g, b;
};

constexpr Col STATE_COLOURS[3] = {{19, 247, 24}, {252, 252, 56}, {200, 24, 24}};

Col state_colour(std::uint32_t states, unsigned part) {
    return STATE_COLOURS[((states >> (8 * part)) & 0xFF) % 3];
}

bool inside(const Framebuffer& fb, std::int64_t x, std::int64_t y) {
    return x >= 0 && y >= 0 && x < fb.width && y < fb.height;
}

// The classic colour of one palette index.
Rgb classic_colour(std::uint8_t index, std::uint32_t states, const Palette& pal) {
    if (index >= 192 && index <= 239) {
        const Col c = state_colour(states, index & 3u);
        const float k = std::min(static_cast<float>(index - 191) / 28.0f, 1.0f) * 0.75f + 0.25f;
        return (trunc_byte(c.r * k) << 16) | (trunc_byte(c.g * k) << 8) | trunc_byte(c.b * k);
    }
    if (index >= 3 && index <= 15) {
        const float c = static_cast<float>(16 - index) / 9.0f;
        const std::uint32_t r = std::min(255u, trunc_byte(c * 40.0f) + 8);
        const std::uint32_t g = std::min(255u, trunc_byte(c * 215.0f) + 20);
        const std::uint32_t b = std::min(255u, trunc_byte(c * 60.0f) + 8);
        return (r << 16) | (g << 8) | b;
    }
    return pal[index];
}

}  // namespace

namespace ui_art {

std::uint32_t wireframe_states(std::int32_t hp, std::int32_t max_hp, std::uint32_t seed) {
    if (max_hp <= 0 || hp >= max_hp)
        return 0;
    const std::uint32_t pct = static_cast<std::uint32_t>(std::max(hp, 0)) * 100u / static_cast<std::uint32_t>(max_hp);
    const std::uint32_t d = 100 - pct;
    std::array<unsigned, 4> order{0, 1, 2, 3};
    const std::uint32_t e = std::rotl(seed * 0x9E3779B1u, 7) ^ 0x9E3779B9u;
    std::swap(order[e & 3], order[3]);
    const std::uint32_t e2 = std::rotl(e, 7);
    std::swap(order[(e2 ^ 0x9E3779B9u) % 3], order[2]);
    std::swap(order[(e2 >> 25) & 1], order[1]);
    static constexpr std::uint32_t HEAVY[4] = {51, 63, 75, 87};
    static constexpr std::uint32_t LIGHT[4] = {9, 23, 37, 51};
    std::uint32_t out = 0;
    for (unsigned i = 0; i < 4; ++i) {
        const std::uint32_t s = d >= HEAVY[i] ? 2 : d >= LIGHT[i] ? 1 : 0;
        out |= s << (8 * order[i]);
    }
    return out;
}

}  // namespace ui_art

bool ConsoleArt::draw_wireframe_hd(Framebuffer& fb, std::uint16_t frame, std::int32_t x, std::int32_t y,
                                   std::int32_t w, std::int32_t h, std::uint32_t states, bool highlight) const {
    if (!wirefram_hd || wirefram_hd->frames.empty())
        return false;
    const DdsImage& img = wirefram_hd->frames[std::min<std::size_t>(frame, wirefram_hd->frames.size() - 1)];
    const std::uint32_t q = img.height;
    if (q == 0 || std::uint64_t{img.width} < 7 * std::uint64_t{q})
        return false;
    if (w <= 0 || h <= 0)
        return true;
    const float qf = static_cast<float>(q);
    const auto px = [&](unsigned layer, std::uint32_t r, std::uint32_t c) -> std::uint32_t {
        const std::uint64_t col = std::uint64_t{layer} * q + c;
        if (r >= img.height || col >= img.width)
            return 0;
        return img.pixels[std::size_t{r} * img.width + col];
    };
    for (std::int32_t k = 0; k < h; ++k) {
        const std::uint32_t r0 = sat_u32(std::trunc(static_cast<float>(k) * qf / static_cast<float>(h)));
        const std::uint32_t r1 =
            std::min(sat_u32(std::ceil(static_cast<float>(k + 1) * qf / static_cast<float>(h))), q);
        for (std::int32_t j = 0; j < w; ++j) {
            const std::uint32_t c0 = sat_u32(std::trunc(static_cast<float>(j) * qf / static_cast<float>(w)));
            const std::uint32_t c1 =
                std::min(sat_u32(std::ceil(static_cast<float>(j + 1) * qf / static_cast<float>(w))), q);
            const std::int64_t tx = std::int64_t{x} + j, ty = std::int64_t{y} + k;
            const bool in = inside(fb, tx, ty);
            Col col{0, 0, 0};
            if (in) {
                const std::uint32_t p = fb.pixels[static_cast<std::size_t>(ty) * fb.width + static_cast<std::size_t>(tx)];
                col = {static_cast<float>((p >> 16) & 0xFF), static_cast<float>((p >> 8) & 0xFF),
                       static_cast<float>(p & 0xFF)};
            }
            const float n = r1 > r0 && c1 > c0 ? static_cast<float>((r1 - r0) * (c1 - c0)) : 0.0f;
            const auto mean_alpha = [&](unsigned layer) {
                if (n == 0.0f)
                    return 0.0f;
                float sum = 0.0f;
                for (std::uint32_t r = r0; r < r1; ++r)
                    for (std::uint32_t c = c0; c < c1; ++c)
                        sum += static_cast<float>(px(layer, r, c) >> 24) / 255.0f;
                return sum / n;
            };
            float s = 1.0f;
            if (n > 0.0f) {
                float sa = 0.0f, sr = 0.0f;
                for (std::uint32_t r = r0; r < r1; ++r)
                    for (std::uint32_t c = c0; c < c1; ++c) {
                        const std::uint32_t p = px(6, r, c);
                        const float a = static_cast<float>(p >> 24) / 255.0f;
                        sa += a;
                        sr += static_cast<float>((p >> 16) & 0xFF) * a;
                    }
                const float ma = sa / n;
                if (ma > 0.0f)
                    s = std::clamp(sr / n / ma / 255.0f, 0.35f, 1.0f);
            }
            const auto mix = [&](Col target, float m) {
                col = {col.r * (1 - m) + target.r * m, col.g * (1 - m) + target.g * m, col.b * (1 - m) + target.b * m};
            };
            for (unsigned p = 0; p < 4; ++p) {
                const float m = std::min(1.0f, mean_alpha(p));
                if (m > 0.0f) {
                    const Col sc = state_colour(states, p);
                    mix({sc.r * s, sc.g * s, sc.b * s}, m);
                }
            }
            if (highlight) {
                const float m = std::min(1.0f, mean_alpha(4));
                if (m > 0.0f)
                    mix({12, 72, 204}, m);
            }
            if (in) {
                fb.pixels[static_cast<std::size_t>(ty) * fb.width + static_cast<std::size_t>(tx)] =
                    (round_byte(col.r) << 16) | (round_byte(col.g) << 8) | round_byte(col.b);
            }
        }
    }
    return true;
}

void ConsoleArt::draw_wireframe(Framebuffer& fb, std::uint16_t frame, std::int32_t x, std::int32_t y,
                                std::int32_t w, std::int32_t h, std::uint32_t states) const {
    if (!wirefram || wirefram->frames.empty() || w <= 0 || h <= 0)
        return;
    const GrpFrame& f = wirefram->frames[std::min<std::size_t>(frame, wirefram->frames.size() - 1)];
    if (f.w == 0 || f.h == 0)
        return;
    for (std::int32_t k = 0; k < h; ++k) {
        const std::int64_t ty = std::int64_t{y} + k;
        const std::uint64_t sr = std::uint64_t(k) * f.h / std::uint64_t(h);
        for (std::int32_t j = 0; j < w; ++j) {
            const std::int64_t tx = std::int64_t{x} + j;
            if (!inside(fb, tx, ty))
                continue;
            const std::uint64_t sc = std::uint64_t(j) * f.w / std::uint64_t(w);
            const std::uint8_t index = f.pixels[sr * f.w + sc];
            if (index == 0)
                continue;
            fb.pixels[static_cast<std::size_t>(ty) * fb.width + static_cast<std::size_t>(tx)] =
                classic_colour(index, states, unit_pal);
        }
    }
}

}  // namespace vornakel

// The HD wireframe drawer pinned pixel for pixel against the plain box-average rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "core/pixel_math.hpp"
#include "fixtures/ui_assets.hpp"
#include "ui_art.hpp"

namespace vornakel {
namespace {

namespace ua = fixtures::ui_assets;

// Channels stay as unrounded floats on the 0 to 255 scale while layers are mixed; rounding happens
// once, when the pixel is stored.
struct Col {
    float r, g, b;
};

// Each target pixel averages its source box: parts 0-3 mix their state colour, shaded by layer 6,
// over what is there, then layer 4 mixes the highlight blue.
void reference_hd(const DdsImage& img, Framebuffer& fb, std::int32_t x, std::int32_t y, std::int32_t w,
                  std::int32_t h, std::uint32_t states, bool highlight) {
    static constexpr Col STATE[3] = {{19, 247, 24}, {252, 252, 56}, {200, 24, 24}};
    // The layers are squares lying side by side, so the sheet's height is also the side of one
    // layer. With q = 32, column 5 of layer 6 is sheet column 6 * 32 + 5 = 197.
    const std::uint32_t q = img.height;
    const float qf = static_cast<float>(q);
    const auto alpha = [&](unsigned layer, std::uint32_t r, std::uint32_t c) {
        return static_cast<float>(img.pixels[std::size_t{r} * img.width + layer * q + c] >> 24) / 255.0f;
    };
    for (std::int32_t k = 0; k < h; ++k)
        for (std::int32_t j = 0; j < w; ++j) {
            // Widened to 64 bits before adding, so a position near the 32-bit limit cannot
            // overflow.
            const std::int64_t tx = std::int64_t{x} + j, ty = std::int64_t{y} + k;
            // Clipping skips target pixels but leaves j and k counted from the unclipped corner,
            // so the visible part looks the same as in an unclipped draw.
            if (tx < 0 || ty < 0 || tx >= fb.width || ty >= fb.height)
                continue;
            // The box runs from the rounded-down start to the rounded-up end, and each source
            // pixel in it counts in full. With q = 7 and h = 3, k = 1 covers 2.33 to 4.67, which
            // becomes rows 2, 3 and 4; row 2 also belongs to the box of k = 0. When enlarging, the
            // box still holds at least one row.
            const std::uint32_t r0 = sat_u32(std::trunc(static_cast<float>(k) * qf / static_cast<float>(h)));
            const std::uint32_t r1 =
                std::min(sat_u32(std::ceil(static_cast<float>(k + 1) * qf / static_cast<float>(h))), q);
            const std::uint32_t c0 = sat_u32(std::trunc(static_cast<float>(j) * qf / static_cast<float>(w)));
            const std::uint32_t c1 =
                std::min(sat_u32(std::ceil(static_cast<float>(j + 1) * qf / static_cast<float>(w))), q);
            std::uint32_t& out = fb.pixels[static_cast<std::size_t>(ty) * fb.width + static_cast<std::size_t>(tx)];
            Col col{static_cast<float>((out >> 16) & 0xFF), static_cast<float>((out >> 8) & 0xFF),
                    static_cast<float>(out & 0xFF)};
            // The comparisons come before the unsigned subtractions, which would wrap on an empty
            // box; n = 0 then stands for no coverage and guards the divisions below.
            const float n = r1 > r0 && c1 > c0 ? static_cast<float>((r1 - r0) * (c1 - c0)) : 0.0f;
            const auto mean = [&](unsigned layer) {
                if (n == 0.0f)
                    return 0.0f;
                float sum = 0.0f;
                for (std::uint32_t r = r0; r < r1; ++r)
                    for (std::uint32_t c = c0; c < c1; ++c) sum += alpha(layer, r, c);
                return sum / n;
            };
            // Without any coverage in layer 6 the parts keep their full colour.
            float s = 1.0f;
            if (n > 0.0f) {
                float sa = 0.0f, sr = 0.0f;
                for (std::uint32_t r = r0; r < r1; ++r)
                    for (std::uint32_t c = c0; c < c1; ++c) {
                        const std::uint32_t p = img.pixels[std::size_t{r} * img.width + 6 * q + c];
                        const float a = static_cast<float>(p >> 24) / 255.0f;
                        sa += a;
                        // Red is weighted by alpha, so the colour of a transparent pixel has no
                        // effect. Dividing by the mean alpha afterwards gives the mean red of the
                        // covered area, not one darkened by gaps.
                        sr += static_cast<float>((p >> 16) & 0xFF) * a;
                    }
                const float ma = sa / n;
                if (ma > 0.0f)
                    s = std::clamp(sr / n / ma / 255.0f, 0.35f, 1.0f);
            }
            const auto mix = [&](Col t, float m) {
                col = {col.r * (1 - m) + t.r * m, col.g * (1 - m) + t.g * m, col.b * (1 - m) + t.b * m};
            };
            // Parts are mixed in order, each over the result of the one before, so where they
            // overlap the later part dominates.
            for (unsigned p = 0; p < 4; ++p) {
                const float m = std::min(1.0f, mean(p));
                if (m > 0.0f) {
                    // Part p reads byte p of the states, modulo 3. For 0x05040302 the bytes 2, 3,
                    // 4 and 5 give red, green, yellow and red.
                    const Col sc = STATE[((states >> (8 * p)) & 0xFF) % 3];
                    mix({sc.r * s, sc.g * s, sc.b * s}, m);
                }
            }
            // The highlight comes last and is not multiplied by the shade, so it lies over the
            // finished parts.
            if (highlight) {
                const float m = std::min(1.0f, mean(4));
                if (m > 0.0f)
                    mix({12, 72, 204}, m);
            }
            // The top byte is always written as zero, even where no layer covers the pixel.
            out = (round_byte(col.r) << 16) | (round_byte(col.g) << 8) | round_byte(col.b);
        }
}

std::uint32_t next(std::uint32_t& s) {
    s = s * 1664525u + 1013904223u;
    // Dropping the low byte leaves the top byte zero, so random backgrounds have the same form as
    // drawn pixels and a pixel that nothing covers compares equal before and after.
    return s >> 8;
}

// Seven layers q a side: sparse, full and partial alphas, with shade reds of every kind.
std::array<std::vector<std::uint32_t>, 7> random_layers(std::uint32_t q, std::uint32_t seed) {
    std::array<std::vector<std::uint32_t>, 7> out;
    std::uint32_t s = seed;
    for (std::size_t l = 0; l < 7; ++l) {
        out[l].assign(std::size_t{q} * q, 0);
        for (auto& p : out[l]) {
            const std::uint32_t v = next(s);
            // A quarter of the values give alpha 0, a quarter 255, and the rest take bits 4 to 11,
            // which do not overlap the two bits that made the choice.
            const std::uint32_t a = v % 4 == 0 ? 0 : v % 4 == 1 ? 255 : (v >> 4) & 0xFF;
            // Transparent pixels get a random colour too, so a drawer that ignored alpha when
            // averaging the shade would give different pixels.
            p = (a << 24) | (next(s) & 0xFFFFFF);
        }
    }
    return out;
}

TEST(Wireframe, HdEveryPixelMatchesTheBoxAverage) {
    const std::uint32_t sheets[] = {1, 2, 7, 32, 128};
    const std::int32_t sizes[] = {1, 3, 7, 16, 32, 45, 128, 150};
    const std::pair<std::int32_t, std::int32_t> spots[] = {{4, 3}, {-20, 10}, {30, -25}, {150, 90}, {-100, -100}};
    const std::uint32_t states[] = {0, 0x00020100, 0x02010201, 0x05040302};
    int drawn = 0, changed = 0;
    for (const std::uint32_t q : sheets) {
        auto art_sheet = DdsGrp::parse(ua::wireframe_hd_sheet(q, random_layers(q, q)));
        ASSERT_TRUE(art_sheet) << q;
        ConsoleArt art;
        art.wirefram_hd = std::move(*art_sheet);
        const DdsImage& img = art.wirefram_hd->frames.at(0);
        for (const std::int32_t w : sizes)
            for (const std::int32_t h : sizes) {
                // Spot, states and highlight change with periods of 5, 8 and 3 draws. These share
                // no factor, so the 320 draws (5 sheets, 64 sizes) pass through every combination
                // of the three.
                const auto [x, y] = spots[drawn % std::size(spots)];
                const std::uint32_t st = states[(drawn / 2) % std::size(states)];
                const bool highlight = drawn % 3 != 0;
                Framebuffer want(170, 120);
                std::uint32_t s = static_cast<std::uint32_t>(drawn) + 7;
                for (auto& p : want.pixels) p = next(s);
                // Both buffers start from the same noise, because partly covered pixels depend on
                // what was there and clipped areas must stay untouched.
                Framebuffer got = want;
                const Framebuffer before = want;
                reference_hd(img, want, x, y, w, h, st, highlight);
                ASSERT_TRUE(art.draw_wireframe_hd(got, 0, x, y, w, h, st, highlight));
                // The comparison is exact, so a drawer that sums or divides floats in another
                // order may fail by one step in a channel.
                ASSERT_EQ(got.pixels, want.pixels) << "sheet " << q << " at " << x << "," << y << " " << w << "x"
                                                   << h << " states " << st << " highlight " << highlight;
                changed += want.pixels != before.pixels ? 1 : 0;
                ++drawn;
            }
    }
    // A draw that lands outside the frame matches without proving anything, so more than half of
    // the draws must have changed some pixel.
    EXPECT_GT(changed, drawn / 2);
}

// Loaded art keeps each frame's terms by size: the first draw of a size and every later one, at
// other places (clipped on each side) and with other states, still give the rule's pixels.
TEST(Wireframe, HdKeptTermsGiveTheSamePixelsWhereverAndHoweverDrawn) {
    const std::pair<std::int32_t, std::int32_t> spots[] = {{4, 3}, {-20, 10}, {150, 90}, {30, -25}, {-100, -100}, {10, 100}};
    const std::uint32_t states[] = {0, 0x00020100, 0x02010201};
    int drawn = 0;
    for (const std::uint32_t q : {7u, 128u}) {
        auto art_sheet = DdsGrp::parse(ua::wireframe_hd_sheet(q, random_layers(q, q + 1)));
        ASSERT_TRUE(art_sheet) << q;
        ConsoleArt art;
        art.wirefram_hd = std::move(*art_sheet);
        // The two sheets get different serials, so nothing kept under one serial can be used for
        // the other sheet.
        art.serial = (std::uint64_t{1} << 60) + q;  // far past any load's serial
        const DdsImage& img = art.wirefram_hd->frames.at(0);
        for (const auto& size : {std::pair{45, 32}, std::pair{128, 150}, std::pair{3, 7}})
            for (int pass = 0; pass < 2; ++pass)
                for (const bool highlight : {false, true})
                    for (const auto& [x, y] : spots) {
                        const auto [w, h] = size;
                        const std::uint32_t st = states[drawn % std::size(states)];
                        Framebuffer want(170, 120);
                        std::uint32_t s = static_cast<std::uint32_t>(drawn) + 11;
                        for (auto& p : want.pixels) p = next(s);
                        Framebuffer got = want;
                        // The reference works everything out again on each call and keeps nothing,
                        // so a stale or clipped term in the drawer cannot hide in both results.
                        reference_hd(img, want, x, y, w, h, st, highlight);
                        ASSERT_TRUE(art.draw_wireframe_hd(got, 0, x, y, w, h, st, highlight));
                        ASSERT_EQ(got.pixels, want.pixels) << "sheet " << q << " at " << x << "," << y << " " << w
                                                           << "x" << h << " pass " << pass << " highlight " << highlight;
                        ++drawn;
                    }
    }
}

}  // namespace
}  // namespace vornakel

// The rounded box with a rim and the rounded rim alone, pinned pixel for pixel against the plain
// 16-sample rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "ui.hpp"
#include "ui/geometry.hpp"

namespace vornakel::ui {
namespace {

using namespace detail;

// The outline both drawers sample, in the rectangle's own coordinates.
RoundedBox box_of(Rect rect, float radius) {
    RoundedBox box;
    box.hw = rect.w / 2.0f;
    box.hh = rect.h / 2.0f;
    box.cx = box.hw;
    box.cy = box.hh;
    box.r = std::min({radius, box.hw, box.hh});
    return box;
}

// Every pixel samples 16 points: those inside the outline weigh its coverage, those inside the
// body (rim_width in from the outline) its share of body colour against rim colour.
void reference_box_alpha(Framebuffer& fb, Rect rect, std::uint32_t body, std::uint32_t rim, std::uint32_t alpha,
                         float radius, float rim_width) {
    const RoundedBox box = box_of(rect, radius);
    const std::uint32_t al = alpha & 0xFF;
    if (rect.w <= 0 || rect.h <= 0)
        return;
    for (std::int64_t py = 0; py < fb.height; ++py)
        for (std::int64_t px = 0; px < fb.width; ++px) {
            if (px < rect.x || py < rect.y || px >= std::int64_t{rect.x} + rect.w ||
                py >= std::int64_t{rect.y} + rect.h)
                continue;
            const float lx = static_cast<float>(px - rect.x), ly = static_cast<float>(py - rect.y);
            std::uint32_t n_in = 0, n_body = 0;
            for (float b : SUB)
                for (float a : SUB) {
                    const float db = RoundedBox::box(box.qx(lx + a), box.qy(ly + b), box.r);
                    n_in += db <= 0.0f ? 1u : 0u;
                    n_body += db <= -rim_width ? 1u : 0u;
                }
            if (n_in == 0)
                continue;
            std::uint32_t& p = fb.pixels[static_cast<std::size_t>(py) * fb.width + static_cast<std::size_t>(px)];
            const std::uint32_t mixed = render::blend(rim, body, n_body * 255 / n_in);
            p = render::blend(p, mixed, (n_in * 255) / 16 * al / 255);
        }
}

// Every pixel samples 16 points; those in the band `thickness` deep inside the outline weigh the
// rim colour's share.
void reference_rim(Framebuffer& fb, Rect rect, std::uint32_t colour, float radius, float thickness) {
    const RoundedBox box = box_of(rect, radius);
    if (rect.w <= 0 || rect.h <= 0)
        return;
    for (std::int64_t py = 0; py < fb.height; ++py)
        for (std::int64_t px = 0; px < fb.width; ++px) {
            if (px < rect.x || py < rect.y || px >= std::int64_t{rect.x} + rect.w ||
                py >= std::int64_t{rect.y} + rect.h)
                continue;
            const float lx = static_cast<float>(px - rect.x), ly = static_cast<float>(py - rect.y);
            std::uint32_t n = 0;
            for (float b : SUB)
                for (float a : SUB) {
                    const float db = RoundedBox::box(box.qx(lx + a), box.qy(ly + b), box.r);
                    n += (-thickness < db && db <= 0.0f) ? 1u : 0u;
                }
            std::uint32_t& p = fb.pixels[static_cast<std::size_t>(py) * fb.width + static_cast<std::size_t>(px)];
            if (n > 0)
                p = render::blend(p, colour & 0xFFFFFF, n * 255 / 16);
        }
}

Framebuffer noise(std::uint32_t w, std::uint32_t h, std::uint32_t seed) {
    Framebuffer fb(w, h);
    std::uint32_t s = seed * 2654435761u + 1;
    for (auto& p : fb.pixels) {
        s = s * 1664525u + 1013904223u;
        p = s >> 8;
    }
    return fb;
}

TEST(RoundedBoxAlpha, EveryPixelMatchesTheSixteenSampleRule) {
    const std::int32_t sizes[] = {1, 2, 3, 5, 8, 17, 40};
    const float radii[] = {-2.0f, 0.0f, 0.4f, 1.0f, 2.5f, 3.0f, 7.75f, 100.0f};
    const float rims[] = {-1.0f, 0.0f, 0.5f, 1.0f, 2.0f, 3.3f, 30.0f};
    const std::uint32_t alphas[] = {0, 1, 77, 128, 254, 255, 0x1C0};
    // Inside, over each edge of a 48 x 36 frame, and over two edges at once.
    const std::pair<std::int32_t, std::int32_t> spots[] = {{3, 2}, {-4, 5}, {6, -3}, {40, 30}, {-9, -7}, {30, 1}};
    int drawn = 0, changed = 0;
    for (const std::int32_t w : sizes)
        for (const std::int32_t h : sizes)
            for (const float r : radii)
                for (const float rw : rims) {
                    const std::uint32_t alpha = alphas[drawn % std::size(alphas)];
                    const auto [x, y] = spots[(drawn / 3) % std::size(spots)];
                    const Rect rect{x, y, w, h};
                    Framebuffer want = noise(48, 36, static_cast<std::uint32_t>(drawn));
                    Framebuffer got = want;
                    const Framebuffer before = want;
                    reference_box_alpha(want, rect, 0xFF3A7BC4, 0x01E0D020, alpha, r, rw);
                    draw_rounded_box_alpha(got, rect, 0xFF3A7BC4, 0x01E0D020, alpha, r, rw);
                    ASSERT_EQ(got.pixels, want.pixels)
                        << "rect " << x << "," << y << " " << w << "x" << h << " radius " << r << " rim " << rw
                        << " alpha " << alpha;
                    changed += want.pixels != before.pixels ? 1 : 0;
                    ++drawn;
                }
    // The table must exercise the drawing, not only empty cases.
    EXPECT_GT(changed, drawn / 2);
}

TEST(RoundedBoxAlpha, PanelSizedBoxesMatchTheRule) {
    // The sizes the command card and its tooltip draw at 1080 lines, and a box past the frame.
    const struct {
        Rect rect;
        float radius, rim_width;
        std::uint32_t alpha;
    } cases[] = {
        {{100, 80, 420, 260}, 6.0f, 2.25f, 235},
        {{5, 7, 30, 30}, 4.5f, 3.0f, 255},
        {{-50, 200, 301, 77}, 12.0f, 1.5f, 180},
        {{590, 400, 200, 150}, 20.0f, 2.0f, 255},
    };
    for (const auto& c : cases) {
        Framebuffer want = noise(640, 480, static_cast<std::uint32_t>(c.rect.w));
        Framebuffer got = want;
        reference_box_alpha(want, c.rect, 0x202830, 0x8090A0, c.alpha, c.radius, c.rim_width);
        draw_rounded_box_alpha(got, c.rect, 0x202830, 0x8090A0, c.alpha, c.radius, c.rim_width);
        EXPECT_EQ(got.pixels, want.pixels) << c.rect.x << "," << c.rect.y << " " << c.rect.w << "x" << c.rect.h;
    }
}

TEST(RoundedRim, EveryPixelMatchesTheSixteenSampleRule) {
    const std::int32_t sizes[] = {1, 2, 3, 5, 8, 17, 40};
    const float radii[] = {-2.0f, 0.0f, 0.4f, 1.0f, 2.5f, 3.0f, 7.75f, 100.0f};
    const float thicknesses[] = {-1.0f, 0.0f, 0.5f, 1.0f, 2.0f, 3.3f, 30.0f};
    // Inside, over each edge of a 48 x 36 frame, and over two edges at once.
    const std::pair<std::int32_t, std::int32_t> spots[] = {{3, 2}, {-4, 5}, {6, -3}, {40, 30}, {-9, -7}, {30, 1}};
    int drawn = 0, changed = 0;
    for (const std::int32_t w : sizes)
        for (const std::int32_t h : sizes)
            for (const float r : radii)
                for (const float t : thicknesses) {
                    const auto [x, y] = spots[(drawn / 3) % std::size(spots)];
                    const Rect rect{x, y, w, h};
                    Framebuffer want = noise(48, 36, static_cast<std::uint32_t>(drawn));
                    Framebuffer got = want;
                    const Framebuffer before = want;
                    reference_rim(want, rect, 0xFFE0D020, r, t);
                    draw_rounded_rim(got, rect, 0xFFE0D020, r, t);
                    ASSERT_EQ(got.pixels, want.pixels)
                        << "rect " << x << "," << y << " " << w << "x" << h << " radius " << r << " thickness " << t;
                    changed += want.pixels != before.pixels ? 1 : 0;
                    ++drawn;
                }
    // The table must exercise the drawing, not only empty cases.
    EXPECT_GT(changed, drawn / 2);
}

TEST(RoundedRim, ButtonSizedRimsMatchTheRule) {
    // Dialog buttons at 2160 lines, and a rim past the frame.
    const struct {
        Rect rect;
        float radius, thickness;
    } cases[] = {
        {{100, 80, 420, 130}, 18.0f, 4.5f},
        {{5, 7, 30, 30}, 4.5f, 3.0f},
        {{-50, 200, 301, 77}, 12.0f, 1.5f},
        {{590, 400, 200, 150}, 20.0f, 2.0f},
    };
    for (const auto& c : cases) {
        Framebuffer want = noise(640, 480, static_cast<std::uint32_t>(c.rect.w));
        Framebuffer got = want;
        reference_rim(want, c.rect, 0x8090A0, c.radius, c.thickness);
        draw_rounded_rim(got, c.rect, 0x8090A0, c.radius, c.thickness);
        EXPECT_EQ(got.pixels, want.pixels) << c.rect.x << "," << c.rect.y << " " << c.rect.w << "x" << c.rect.h;
    }
}

}  // namespace
}  // namespace vornakel::ui

/*
 * Draws one fixed 1280 x 720 scene with the UI's drawing functions and compares the SHA-256 of its
 * BMP bytes with a stored digest. The source pictures are computed in memory, so no image files
 * are needed. Each step draws onto the frame the earlier ones left, from the gradient through the
 * game box, the plates, the credits line and the cached layer to the final dimming, so the order
 * of the calls is part of the expected result.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/sha256.hpp"
#include "fixtures/ttf.hpp"
#include "text.hpp"
#include "ui.hpp"

namespace vornakel::ui {
namespace {

// Appends bytes one at a time (GCC 12 misreads a range insert of a short list).
void append(std::vector<std::uint8_t>& v, std::initializer_list<std::uint8_t> bytes) {
    for (std::uint8_t b : bytes)
        v.push_back(b);
}

// Three bytes per pixel, row by row. Both sizes must be at least 2, since w - 1 and h - 1 are
// divisors; with w = 32 the last column gives 31 * 255 / 31 = 255.
std::vector<std::uint8_t> rgb_picture(std::uint32_t w, std::uint32_t h) {
    std::vector<std::uint8_t> v;
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
            append(v, {static_cast<std::uint8_t>(x * 255 / (w - 1)), static_cast<std::uint8_t>(y * 255 / (h - 1)),
                               static_cast<std::uint8_t>(((x / 4 + y / 4) % 2) * 200)});
    return v;
}
std::vector<std::uint8_t> rgba_picture(std::uint32_t w, std::uint32_t h) {
    std::vector<std::uint8_t> v;
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            const int dx = static_cast<int>(x) - static_cast<int>(w / 2), dy = static_cast<int>(y) - static_cast<int>(h / 2);
            // Alpha falls from 255 at the centre to 0 at w / 2 pixels away. For w = 40, r2 is 400,
            // and 10 pixels out alpha is 255 - 100 * 255 / 400 = 192.
            const int d2 = dx * dx + dy * dy, r2 = static_cast<int>(w * w / 4);
            append(v, {static_cast<std::uint8_t>(255 - x * 200 / w), static_cast<std::uint8_t>(80 + y * 150 / h), 60,
                               static_cast<std::uint8_t>(d2 >= r2 ? 0 : 255 - d2 * 255 / r2)});
        }
    return v;
}

// One panel scene with every primitive, so any change to what they draw shows in the digest.
Framebuffer golden_scene() {
    Framebuffer fb(1280, 720);
    for (std::uint32_t y = 0; y < 720; ++y)
        for (std::uint32_t x = 0; x < 1280; ++x)
            fb.pixels[y * 1280 + x] = ((x * 200 / 1279) << 16) | ((y * 160 / 719) << 8) | 0x70;

    const auto photo = rgb_picture(32, 24);
    const auto clip = rgba_picture(40, 30);
    const auto icon = rgba_picture(16, 16);
    std::vector<std::uint32_t> dds(24 * 24);
    for (std::uint32_t i = 0; i < dds.size(); ++i) {
        const std::uint32_t x = i % 24, y = i / 24;
        // x - 12 wraps for x below 12, but the square comes out right modulo 2^32: x = 2 gives
        // 100, just as x = 22 does.
        const bool in = (x - 12) * (x - 12) + (y - 12) * (y - 12) < 100;
        dds[i] = in ? (0xFF000000u | ((x * 10) << 16) | ((y * 10) << 8) | 0x40) : (x + y) % 2 ? 0x40FFFFFFu : 0;
    }

    std::optional<Framebuffer> box_cache;
    draw_in_box(fb, box_cache, true, [&](Framebuffer& f) {
        // The 960 x 720 game area: its own background, then the panel shapes.
        std::fill(f.pixels.begin(), f.pixels.end(), 0x283850u);
        rounded_fill_alpha(f, 20, 20, 920, 680, 24.5f, 205);
        rounded_band(f, 20, 20, 920, 680, 0, 24.5f, 5, 0x331F1F);
        rounded_band(f, 20, 20, 920, 680, 6, 24.5f, 3, 0x6C0000);
        rounded_fill(f, 60, 70, 400, 44, 10);
        // The last value, 100, is more than half the height of 44, while the call above stays
        // below it with 10.
        rounded_fill(f, 60, 124, 400, 44, 100);
        top_rounded_fill(f, 500, 60, 120, 40, 12);
        top_rounded_fill(f, 630, 60, 120, 40, 12);
        tab_border_rounded(f, {500, 60, 120, 40}, 2, 12, 4, 0xC8A050);
        tab_border_rounded(f, {630, 60, 120, 40}, 3, 1, -10, 0x80A0FF);
        draw_rounded_rim(f, {500, 120, 250, 110}, 0xE0C080, 14.0f, 2.5f);
        draw_rounded_box_alpha(f, {520, 140, 210, 70}, 0x101820, 0xA0A0A0, 220, 10.0f, 3.0f);
        soft_box(f, {80.25f, 200.5f, 140.75f, 240.5f}, 0x40C0FF, 8.0f, 6.0f);
        soft_box(f, {180, 200, 240, 240}, 0xFFE060, 0.0f, 3.0f);
        fill_alpha_rect(f, 60, 260, 400, 30, 153);
        fill_alpha_rect(f, 60, 296, 400, 30, 96);
        blit_opaque({photo, 32, 24}, f, 60, 340, 160, 120);
        // The same 32 x 24 picture is enlarged five times above and shrunk here.
        blit_opaque({photo, 32, 24}, f, 230, 340, 20, 15);
        draw_poster_rgba_additive(f, {clip, 40, 30}, {260, 340, 200, 150}, false, 0.0f);
        draw_poster_rgba_additive(f, {clip, 40, 30}, {500, 250, 200, 150}, true, 0.0f);
        draw_poster_rgba_additive(f, {clip, 40, 30}, {720, 250, 200, 150}, false, 0.75f);
        draw_tinted(f, {dds, 24, 24}, {60, 480, 48, 48}, 0xFCFC4C);
        // Unlike the even doubling above, this makes the 24 x 24 picture narrower and taller at
        // once.
        draw_tinted(f, {dds, 24, 24}, {120, 480, 20, 30}, 0x40FF40);
        const char* filters[] = {"lin", "bic", "tent"};
        for (int k = 0; k < 3; ++k)
            blit_tinted_rgba({icon, 16, 16}, f, 160 + k * 60, 480, 48, 48,
                             IconSampling::from_values("0.4", "0.35", filters[k], "1.5"));
        const PointF a[] = {{360, 480}, {420, 505}, {360, 530}};
        const PointF b[] = {{380, 490}, {440, 490}, {410, 545.5f}};
        aa_polygons(f, a, b, 0xE40000);
        const PointF c[] = {{460, 480}, {500, 520}, {455.5f, 540}};
        // An empty second list must work too.
        aa_polygons(f, c, {}, 0xFF0000);
    });

    // Web-UI plates over the whole frame, in layout units of a 2560 x 1440 space.
    const LayoutMap half{0, 0.5f, 0.5f};
    // A frame with two gaps: one at the top middle, one down the right side.
    const RectF gaps[] = {{1480, 380, 1850, 1220}, {1950, 380, 2320, 700}, {1480, 900, 2320, 1220}};
    // The same rectangle is drawn twice, first whole and then limited by the three rectangles in
    // gaps. Those leave x 1850 to 1950 free, and y 700 to 900 on the right side.
    web_band(fb, half, {1480, 380, 2320, 1220}, 0x000000, {}, 30, 0, 0.6f);
    web_band(fb, half, {1480, 380, 2320, 1220}, 0x6C0000, gaps, 30, 6, 1.0f);
    web_band(fb, {100, 1, 1}, {0, 30, 120, 60}, 0xFFFFFF, {}, 8, 0, 0.9019608f);
    web_band(fb, LayoutMap{}, {10.5f, 640.25f, 150.75f, 700.5f}, 0x80FF80, {}, 12, 2.5f, 0.8f);

    // A credits line as a mask, coloured gold over the frame.
    auto font = text::UiFont::from_bytes(fixtures::sample_ttf(), "sample");
    std::vector<text::UiFont> table;
    table.push_back(std::move(*text::UiFont::from_bytes(fixtures::sample_ttf(), "second")));
    const std::vector<CreditRun> runs = {{0, "abc o"}, {1, "de f"}};
    const auto mask = render_credit_line_mask(300, 40, runs, *font, table, 4.0f, 30, 24.0f, 2.0f, 0.25f, 0.0f);
    for (std::uint32_t y = 0; y < 40; ++y)
        for (std::uint32_t x = 0; x < 300; ++x) {
            // Puts the 300 x 40 mask at (960, 660), so it ends at column 1259 and row 699, inside
            // the frame. Nothing here clips, so a larger mask or offset would need a check.
            std::uint32_t& p = fb.pixels[(y + 660) * 1280 + x + 960];
            p = render::blend(p, 0xFFD700, mask[y * 300 + x]);
        }

    // A translucent plate cached over black and white, laid over the frame.
    Framebuffer black(1280, 720);
    Framebuffer white(1280, 720);
    std::fill(white.pixels.begin(), white.pixels.end(), 0xFFFFFFu);
    // Both layers must get exactly the same calls, because the cache works out the plate from how
    // the two renders differ.
    for (Framebuffer* layer : {&black, &white}) {
        rounded_fill_alpha(*layer, 980, 40, 260, 120, 16, 180);
        soft_box(*layer, {1000, 60, 1220, 140}, 0x3080FF, 12, 8);
    }
    LayerCache(black, white.pixels).apply(fb);

    dim_screen(fb, 0, 160, 300);
    dim_screen(fb, -10, 40, 720);
    return fb;
}

TEST(UiGolden, PanelSceneDigest) {
    const Framebuffer fb = golden_scene();
    // Runs before the checks, so the picture can be looked at even when the digest differs. The
    // result is dropped: a failed write does not fail the test.
    if (const char* out = std::getenv("VK_UI_GOLDEN_BMP"))
        (void)fb.write_bmp(out);
    const Bytes bmp = fb.bmp_bytes();
    // 54 header bytes, then rows of 3840 bytes, which is a multiple of 4 and so needs no padding.
    ASSERT_EQ(bmp.size(), 54u + 1280u * 3u * 720u);
    // A mismatch does not tell which primitive changed. After an intended drawing change, look at
    // the written picture before replacing the digest.
    EXPECT_EQ(to_hex(sha256(bmp)), "0b5b14ce8d638b3a8fc5d2ec66ad75bbec8ff202c1f7448de89e28a629f0b1b5");
}

}  // namespace
}  // namespace vornakel::ui

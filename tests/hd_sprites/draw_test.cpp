/*
 * Draws small sprites made in memory and compares the resulting pixels with derived values,
 * covering sampling, sub-pixel placement, blending, clipping, lighting and the reuse of baked
 * bitmaps. Most cases describe an Anim, turn it into bytes with write_anim, parse those into an
 * HdImage and send it through the local draw helper to draw_frame_mode. The cache figures, the
 * rebake budget and DRAW_STATS carry over from one draw to the next, so a test either compares
 * with values read just before or runs on a fresh thread.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "fixtures/anim.hpp"
#include "hd_sprites.hpp"

namespace {

using namespace vornakel;
using namespace vornakel::hd_sprites;
namespace fa = vornakel::fixtures::anim;

Bytes solid(std::uint32_t w, std::uint32_t h, std::uint32_t argb) {
    return fa::argb_layer(w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w) * h, argb));
}

// A one-pixel frame in a box of box_w x 2, with optional extra layers of the same size.
HdImage pixel_image(std::uint32_t argb, std::uint16_t box_w = 2, std::vector<fa::Layer> extra = {}) {
    // A box 2 high and 2 wide puts the frame's corner at (x - 1, y - 1). A draw at (2, 2)
    // therefore lands in column 1 of row 1, which is why many tests read fb.pixels[1 * width + 1].
    fa::Anim a;
    a.box_width = box_w;
    a.box_height = 2;
    a.layers = {{"diffuse", solid(1, 1, argb), {}, {}}};
    for (auto& l : extra)
        a.layers.push_back(std::move(l));
    a.frames = {{0, 0, 0, 0, 1, 1}};
    return *HdImage::parse(fa::write_anim(a));
}

// Lit layers for a one-pixel image: normal with red/alpha given, full occlusion, the specular colour.
std::vector<fa::Layer> lit_layers(std::uint8_t normal_red, std::uint32_t spec, std::optional<std::uint32_t> emissive) {
    // Red and alpha hold the normal's two components, mapped from 0..255 to -1..1. The alpha of
    // 0x80 gives 2 * 128 / 255 - 1 = 0.004, almost level, so normal_red alone sets the tilt.
    std::vector<fa::Layer> v = {{"normal", solid(1, 1, 0x80000000u | (std::uint32_t{normal_red} << 16)), {}, {}},
                                {"ao_depth", solid(1, 1, 0x00FF0000u | 0xFF00u), {}, {}},
                                {"specular", solid(1, 1, spec), {}, {}}};
    if (emissive)
        v.push_back({"emissive", solid(1, 1, *emissive), {}, {}});
    return v;
}

constexpr ClipRect ALL{0, 0, 1 << 20, 1 << 20};

// Fixes the frame at 0 and gives defaults to the rest: full size, unmirrored, no lights, normal
// mode, no team colour, no clipping. x and y are the centre of the box, not a corner.
void draw(Framebuffer& fb, const HdImage& img, float x, float y, float scale = 1, bool mirrored = false,
          const LightSet* ls = nullptr, DrawMode mode = DrawMode::normal(), bool team_on = false,
          std::uint32_t team = 0, ClipRect clip = ALL) {
    draw_frame_mode(fb, img, 0, mirrored, team_on, team, mode, clip, ls, x, y, scale);
}

TEST(HdSample, FrameRestrictedAndRaw) {
    DdsImage pic;
    pic.width = 2;
    pic.height = 1;
    pic.pixels = {0xFFFF0000, 0x800000FF};
    // Halfway between the two pixels: only the left tap lies in the frame [0, 1).
    Rgba c = sample(pic, 0, 0, 1, 1, 1.0f, 0.5f);
    // x = 1.0 lies midway between the pixel centres 0.5 and 1.5, so each tap weighs one half. The
    // tap outside the frame adds nothing and its weight is not shared out again, hence red 255 *
    // 0.5 = 127.5 and alpha 0.5.
    EXPECT_FLOAT_EQ(c.red, 127.5f);
    EXPECT_FLOAT_EQ(c.blue, 0);
    EXPECT_FLOAT_EQ(c.alpha, 0.5f);
    // Both taps counted: the right one premultiplied by its alpha.
    c = sample(pic, 0, 0, 2, 1, 1.0f, 0.5f);
    // The right pixel has alpha 128, so its blue is 255 * 128 / 255 * 0.5 = 64 and the total alpha
    // is 0.5 + 0.251 = 0.751.
    EXPECT_FLOAT_EQ(c.blue, 255 * (128 / 255.0f) * 0.5f);
    EXPECT_FLOAT_EQ(c.alpha, 0.5f + 0.5f * 128 / 255.0f);
    // A frame rectangle past the picture reads transparent there.
    c = sample(pic, 0, 0, 9, 9, 2.5f, 0.5f);
    EXPECT_FLOAT_EQ(c.alpha, 0);

    Rgba r = sample_raw(pic, 1.0f, 0.5f);
    // The raw sampler takes no frame, works in 0..1 and does not premultiply: blue is a full half,
    // although its pixel has alpha 128.
    EXPECT_FLOAT_EQ(r.red, 0.5f);
    EXPECT_FLOAT_EQ(r.blue, 0.5f);
    EXPECT_FLOAT_EQ(r.alpha, 0.5f + 0.5f * 128 / 255.0f);
    r = sample_raw(pic, 100.0f, -7.0f);  // clamped to the last column
    EXPECT_NEAR(r.blue, 1.0f, 1e-5);
    EXPECT_NEAR(r.red, 0.0f, 1e-5);
    EXPECT_FLOAT_EQ(sample_raw(DdsImage{}, 0.5f, 0.5f).alpha, 0);
}

TEST(HdDraw, PhaseFromTheLeftEdge) {
    const HdImage img = pixel_image(0xFFFFFFFF);
    // Box width 2, offset 0: the frame's left edge is x - 1.
    Framebuffer fb(16, 4);
    draw(fb, img, 11.9f, 2);  // x0 = 10.9: left 10, phase 3 (round(3.6) = 4, limited to 3)
    // Phase 3 moves the pixel three quarters of a column to the right. Column 10 keeps 255 * 0.25
    // = 64 (0x40) and column 11 gets 255 * 0.75 = 191 (0xBF).
    EXPECT_EQ(fb.pixels[1 * 16 + 10], 0x404040u);
    EXPECT_EQ(fb.pixels[1 * 16 + 11], 0xBFBFBFu);
    EXPECT_EQ(fb.pixels[1 * 16 + 12], 0u);
    Framebuffer fb2(16, 4);
    draw(fb2, img, 11.1f, 2);  // x0 = 10.1: phase 0
    EXPECT_EQ(fb2.pixels[1 * 16 + 10], 0xFFFFFFu);
    EXPECT_EQ(fb2.pixels[1 * 16 + 11], 0u);
    EXPECT_EQ(fb2.pixels[1 * 16 + 9], 0u);
}

TEST(HdDraw, TinyFrameBakesOnePixel) {
    const HdImage img = pixel_image(0xFFFFFFFF);
    Framebuffer fb(8, 8);
    const CacheStats before = cache_stats();
    draw(fb, img, 4, 4, 0.1f);
    const CacheStats after = cache_stats();
    // At scale 0.1 the frame would be a tenth of a pixel wide; the bitmap's size is held at one
    // pixel, so there is still something to bake. This does not depend on the budget left, since a
    // new image has nothing stale to fall back on.
    EXPECT_EQ(after.baked_entries, before.baked_entries + 1);
    EXPECT_EQ(after.baked_pixels, before.baked_pixels + 1);
}

TEST(HdDraw, EmptyAndMissingFramesDrawNothing) {
    fa::Anim a;
    a.box_width = 2;
    a.box_height = 2;
    a.layers = {{"diffuse", solid(2, 2, 0xFFFFFFFF), {}, {}}};
    a.frames = {{0, 0, 0, 0, 0, 2}, {0, 0, 0, 0, 2, 0}};
    const HdImage img = *HdImage::parse(fa::write_anim(a));
    Framebuffer fb(8, 8);
    // These draws are not even counted, unlike the draws of a valid frame in
    // UnseenDrawsBakeNothing, which count although nothing shows.
    const std::uint64_t calls = DRAW_STATS.unlit + DRAW_STATS.lit;
    for (const std::size_t f : {0, 1, 2, 1000})
        draw_frame_mode(fb, img, f, false, false, 0, DrawMode::normal(), ALL, nullptr, 4, 4, 1);
    EXPECT_EQ(DRAW_STATS.unlit + DRAW_STATS.lit, calls);
    for (const std::uint32_t p : fb.pixels)
        EXPECT_EQ(p, 0u);
}

TEST(HdDraw, MirroringMovesTheFrameFlipsTheNormalAndIsKeyed) {
    // Box width 4, a one-pixel frame at offset 0: at x = 10 it covers column 8, mirrored column 11.
    const HdImage plain = pixel_image(0xFFFFFFFF, 4);
    Framebuffer fb(16, 4), fbm(16, 4);
    const CacheStats before = cache_stats();
    draw(fb, plain, 10, 2);
    draw(fbm, plain, 10, 2, 1, true);
    // Mirroring is part of the cache key. If it were not, the second draw would show the first
    // one's bitmap.
    EXPECT_EQ(cache_stats().baked_entries, before.baked_entries + 2);
    EXPECT_EQ(fb.pixels[1 * 16 + 8], 0xFFFFFFu);
    EXPECT_EQ(fbm.pixels[1 * 16 + 8], 0u);
    EXPECT_EQ(fbm.pixels[1 * 16 + 11], 0xFFFFFFu);

    // A normal tilted right, drawn mirrored, shades like one tilted left drawn plainly.
    const HdImage right = pixel_image(0xFF808080, 4, lit_layers(204, 0xFFFFFFFF, std::nullopt));
    // 204 decodes to 2 * 0.8 - 1 = 0.6 and 51 to 2 * 0.2 - 1 = -0.6, so the two normals are mirror
    // images in x.
    const HdImage left = pixel_image(0xFF808080, 4, lit_layers(51, 0xFFFFFFFF, std::nullopt));
    Framebuffer a(16, 4), b(16, 4), c(16, 4);
    draw(a, right, 10, 2, 1, true);
    draw(b, left, 10, 2, 1, false);
    draw(c, right, 10, 2, 1, false);
    EXPECT_EQ(a.pixels[1 * 16 + 11], b.pixels[1 * 16 + 8]);
    // Shows that the tilt does change the shade; without this the equality above could hold for
    // normals that are ignored.
    EXPECT_NE(c.pixels[1 * 16 + 8], b.pixels[1 * 16 + 8]);
}

TEST(HdDraw, TeamColourOnlyKeysWhenOn) {
    fa::Anim a;
    a.box_width = 2;
    a.box_height = 2;
    a.layers = {{"diffuse", solid(1, 1, 0xFFFFFFFF), {}, {}}, {"teamcolor", solid(1, 1, 0xFFFF0000), {}, {}}};
    a.frames = {{0, 0, 0, 0, 1, 1}};
    const HdImage img = *HdImage::parse(fa::write_anim(a));
    Framebuffer fb(4, 4);
    CacheStats before = cache_stats();
    // With the team switch off the colour is left out of the key, so two colours share one bitmap.
    // With it on, below, each colour needs its own because the colour is baked into the pixels.
    draw(fb, img, 2, 2, 1, false, nullptr, DrawMode::normal(), false, 0x00FF00);
    draw(fb, img, 2, 2, 1, false, nullptr, DrawMode::normal(), false, 0x0000FF);
    EXPECT_EQ(cache_stats().baked_entries, before.baked_entries + 1) << "team word 0 for both";
    EXPECT_EQ(fb.pixels[1 * 4 + 1], 0xFFFFFFu);

    before = cache_stats();
    draw(fb, img, 2, 2, 1, false, nullptr, DrawMode::normal(), true, 0x00FF00);
    EXPECT_EQ(fb.pixels[1 * 4 + 1], 0x00FF00u) << "a full mask takes the team colour";
    draw(fb, img, 2, 2, 1, false, nullptr, DrawMode::normal(), true, 0x0000FF);
    EXPECT_EQ(fb.pixels[1 * 4 + 1], 0x0000FFu);
    EXPECT_EQ(cache_stats().baked_entries, before.baked_entries + 2);
}

TEST(HdDraw, FlatCoverageIsClampedAndBlendRounds) {
    const HdImage half = pixel_image(0x80FFFFFF);
    Framebuffer fb(4, 4);
    // 2 * 128 / 255 = 1.004. Unclamped, that alpha would lift the colour above the 0x80 asked for.
    draw(fb, half, 2, 2, 1, false, nullptr, DrawMode::flat(2.0f, 0x808080));
    EXPECT_EQ(fb.pixels[1 * 4 + 1], 0x808080u) << "alpha 2 times coverage 0.5 clamps to 1";

    // Colour (200, 100, 50) at alpha 128 over (16, 32, 48): premultiplied (100, 50, 25), then
    // c + (d * 127 + 127) / 255.
    const HdImage tint = pixel_image(0x80C86432);
    Framebuffer fb2(4, 4);
    fb2.pixels[1 * 4 + 1] = 0x102030;
    draw(fb2, tint, 2, 2);
    // Red: 100 + (16 * 127 + 127) / 255 = 100 + 8. Green: 50 + 4191 / 255 = 50 + 16. Blue: 25 +
    // 6223 / 255 = 25 + 24. The divisions drop the remainder.
    EXPECT_EQ(fb2.pixels[1 * 4 + 1], (108u << 16) | (66u << 8) | 49u);

    // draw_flat: alpha 1, the colour, frame 0.
    Framebuffer fb3(4, 4);
    draw_flat(fb3, pixel_image(0xFF123456), 0xABCDEF, ALL, 2, 2, 1);
    EXPECT_EQ(fb3.pixels[1 * 4 + 1], 0xABCDEFu);
}

TEST(HdDraw, WideRowsBlendEveryAlphaByTheRule) {
    // 37 columns (not a multiple of four) with alphas from 0 to 255 and mixed colours.
    constexpr std::uint32_t W = 37;
    std::vector<std::uint32_t> px(W * 2);
    for (std::uint32_t i = 0; i < px.size(); ++i) {
        // Nine shares no factor with four, so each alpha turns up at varying places within a group
        // of four columns. Several values sit right beside 0, 128 and 255, where rounding or a
        // shortcut would first go wrong.
        const std::uint32_t alphas[] = {0, 1, 2, 64, 127, 128, 200, 254, 255};
        px[i] = (alphas[i % 9] << 24) | ((i * 37 % 256) << 16) | ((i * 91 % 256) << 8) | (255 - i * 5 % 256);
    }
    fa::Anim a;
    a.box_width = W;
    a.box_height = 2;
    a.layers = {{"diffuse", fa::argb_layer(W, 2, px), {}, {}}};
    a.frames = {{0, 0, 0, 0, W, 2}};
    const HdImage img = *HdImage::parse(fa::write_anim(a));
    // 21.5 - 37 / 2 = 3: the left edge falls on a whole column, so phase 0 applies and source
    // pixel x lands in column x + 3. Three columns on either side stay free to show overdraw.
    const float cx = static_cast<float>(W) / 2 + 3;
    // Over black the blend shows the baked premultiplied colour itself.
    Framebuffer black(W + 6, 2);
    // With d = 0 the rule gives c + (0 + 127) / 255 = c, so this run yields the colour term that
    // the second draw is checked against.
    draw(black, img, cx, 1);
    Framebuffer fb(W + 6, 2);
    for (std::uint32_t i = 0; i < fb.pixels.size(); ++i)
        fb.pixels[i] = (i * 13 % 256) << 16 | (i * 29 % 256) << 8 | (i * 71 % 256);
    const std::vector<std::uint32_t> before = fb.pixels;
    draw(fb, img, cx, 1);
    for (std::uint32_t y = 0; y < 2; ++y)
        for (std::uint32_t x = 0; x < fb.width; ++x) {
            const std::uint32_t at = y * fb.width + x, d = before[at];
            if (x < 3 || x >= 3 + W) {
                EXPECT_EQ(fb.pixels[at], d);
                continue;
            }
            const std::uint32_t A = px[y * W + x - 3] >> 24, c = black.pixels[at];
            std::uint32_t want = d;  // coverage 1/255 is below the bake's skip threshold
            if (A == 255) {
                want = c;
            } else if (A > 1) {
                // Channel by channel: for A = 64 and d = 200 the background adds (200 * 191 + 127)
                // / 255 = 150. The sum is capped at 255 so that a channel cannot spill into its
                // neighbour.
                want = 0;
                for (const int sh : {16, 8, 0})
                    want |= std::min(255u, ((c >> sh) & 0xFF) + (((d >> sh) & 0xFF) * (255 - A) + 127) / 255) << sh;
            }
            EXPECT_EQ(fb.pixels[at], want) << x << "," << y << " alpha " << A;
        }
}

TEST(HdDraw, RunsOfOpaqueAndClearPixelsBlendByTheRule) {
    // Random rows made of runs (opaque, clear, translucent, mixed) so that whole groups of opaque
    // or clear pixels meet groups of mixed ones; drawn whole and through clip rectangles.
    constexpr std::uint32_t W = 61, H = 3;
    for (const std::uint32_t seed : {3u, 77u, 4242u, 900001u}) {
        std::uint32_t s = seed;
        const auto next = [&] {
            // A linear congruential step; unsigned overflow wraps by definition. The low eight
            // bits are dropped because they repeat with a short period.
            s = s * 1103515245 + 12345;
            return s >> 8;
        };
        std::vector<std::uint32_t> px(W * H);
        // The inner loop advances i, and len is at least 1, so the outer loop ends without a step
        // of its own. Runs may cross from one row into the next.
        for (std::uint32_t i = 0; i < px.size();) {
            const std::uint32_t kind = next() % 4, len = 1 + next() % 13;
            for (std::uint32_t k = 0; k < len && i < px.size(); ++k, ++i) {
                const std::uint32_t v = next() % 256;
                const std::uint32_t A = kind == 0 ? 255 : kind == 1 ? 0 : kind == 2 ? v : (v & 1 ? 255 : v);
                px[i] = A << 24 | (next() & 0xFFFFFF);
            }
        }
        fa::Anim a;
        a.box_width = W;
        a.box_height = H;
        a.layers = {{"diffuse", fa::argb_layer(W, H, px), {}, {}}};
        a.frames = {{0, 0, 0, 0, W, H}};
        const HdImage img = *HdImage::parse(fa::write_anim(a));
        const float cx = static_cast<float>(W) / 2 + 3, cy = static_cast<float>(H) / 2;
        Framebuffer black(W + 6, H);
        draw(black, img, cx, cy);
        // The clips cut the rows at columns 9, 50, 22 and 40, so a run can be cut in its middle.
        // They must remove pixels without changing those that stay, which is why the expected
        // colours come from the unclipped black run.
        for (const ClipRect clip : {ALL, ClipRect{9, 0, 50, 1 << 20}, ClipRect{0, 1, 22, 3}, ClipRect{40, 0, 1 << 20, 2}}) {
            Framebuffer fb(W + 6, H);
            for (std::uint32_t& p : fb.pixels)
                p = next() & 0xFFFFFF;
            const std::vector<std::uint32_t> before = fb.pixels;
            draw(fb, img, cx, cy, 1, false, nullptr, DrawMode::normal(), false, 0, clip);
            for (std::uint32_t y = 0; y < H; ++y)
                for (std::uint32_t x = 0; x < fb.width; ++x) {
                    const std::uint32_t at = y * fb.width + x, d = before[at];
                    const bool inside = x >= 3 && x < 3 + W && static_cast<std::int32_t>(x) >= clip.x0 &&
                                        static_cast<std::int32_t>(x) < clip.x1 && static_cast<std::int32_t>(y) >= clip.y0 &&
                                        static_cast<std::int32_t>(y) < clip.y1;
                    std::uint32_t want = d;
                    if (inside) {
                        const std::uint32_t A = px[y * W + x - 3] >> 24, c = black.pixels[at];
                        if (A == 255) {
                            want = c;
                        } else if (A > 1) {
                            want = 0;
                            for (const int sh : {16, 8, 0})
                                want |= std::min(255u, ((c >> sh) & 0xFF) + (((d >> sh) & 0xFF) * (255 - A) + 127) / 255) << sh;
                        }
                    }
                    EXPECT_EQ(fb.pixels[at], want) << "seed " << seed << " at " << x << "," << y;
                }
        }
    }
}

TEST(HdDraw, ClipRectangleAndFramebufferBound) {
    fa::Anim a;
    a.box_width = 8;
    a.box_height = 8;
    a.layers = {{"diffuse", solid(8, 8, 0xFFFFFFFF), {}, {}}};
    a.frames = {{0, 0, 0, 0, 8, 8}};
    const HdImage img = *HdImage::parse(fa::write_anim(a));
    Framebuffer fb(8, 8);
    // Drawn at (2, 2), the 8 x 8 box covers -2 to 5 both ways and hangs over the top-left corner.
    // The clip then leaves columns 1 and 2 of rows 0 and 1.
    draw(fb, img, 2, 2, 1, false, nullptr, DrawMode::normal(), false, 0, ClipRect{1, 0, 3, 2});
    for (std::uint32_t y = 0; y < 8; ++y)
        for (std::uint32_t x = 0; x < 8; ++x)
            EXPECT_EQ(fb.pixels[y * 8 + x], (x >= 1 && x < 3 && y < 2) ? 0xFFFFFFu : 0u) << x << "," << y;
}

// Holds the view and the eye point the same, so that tests differ in their lights. The eye point
// is part of a lit bitmap's cache key, as BudgetAndStaleReuse shows by moving it.
LightSet view_lights(std::vector<ScreenLight> l) {
    LightSet s;
    s.lights = std::move(l);
    s.eye_x = 320;
    s.eye_y = 360;
    s.view_w = 640;
    s.view_h = 480;
    s.scale = 1;
    return s;
}

TEST(HdDraw, LightTouchingTheRectangleMakesTheDrawLit) {
    const HdImage img = pixel_image(0xFF808080, 2, lit_layers(128, 0xFF404040, std::nullopt));
    // The frame covers [9, 10] x [1, 2]; a light at x = 10.9 with radius 1 reaches its edge
    // but no pixel centre (its local x rounds to 2, 1.5 from the centre).
    const LightSet none = view_lights({});
    const LightSet touching = view_lights({{10.9f, 1.5f, 1, 1, 1, 1, 5}});
    // The first light reaches left to 11.1 - 1 = 10.1 and stops short of the edge at 10. The
    // second sits on the edge but its radius is 0, so it does not count.
    const LightSet missing = view_lights({{11.1f, 1.5f, 1, 1, 1, 1, 5}, {10, 1.5f, 1, 1, 1, 0, 5}});
    Framebuffer a(16, 4), b(16, 4), c(16, 4);
    const CacheStats before = cache_stats();
    const std::uint64_t lit0 = DRAW_STATS.lit, unlit0 = DRAW_STATS.unlit;
    draw(a, img, 10, 2, 1, false, &none);
    draw(c, img, 10, 2, 1, false, &missing);
    EXPECT_EQ(DRAW_STATS.lit, lit0);
    EXPECT_EQ(DRAW_STATS.unlit, unlit0 + 2);
    EXPECT_EQ(cache_stats().baked_entries, before.baked_entries + 1) << "the same key when no light reaches";
    draw(b, img, 10, 2, 1, false, &touching);
    EXPECT_EQ(DRAW_STATS.lit, lit0 + 1);
    EXPECT_EQ(cache_stats().baked_entries, before.baked_entries + 2);
    // A lit draw with a key of its own, yet the same pixels: the light passes the rectangle test
    // but is out of range of the one pixel centre. The check below rules out that both are blank.
    EXPECT_EQ(a.pixels, b.pixels);
    EXPECT_NE(a.pixels[1 * 16 + 9], 0u);
}

TEST(HdDraw, PointLightsBrighten) {
    const HdImage img = pixel_image(0xFF606060, 2, lit_layers(128, 0xFF000000, std::nullopt));
    const LightSet none = view_lights({});
    const LightSet red = view_lights({{9.5f, 1.5f, 1, 0, 0, 20, 1}});
    Framebuffer a(16, 4), b(16, 4);
    draw(a, img, 10, 2, 1, false, &none);
    draw(b, img, 10, 2, 1, false, &red);
    const std::uint32_t pa = a.pixels[1 * 16 + 9], pb = b.pixels[1 * 16 + 9];
    EXPECT_GT(pb >> 16, pa >> 16);
    EXPECT_EQ(pb & 0xFFFF, pa & 0xFFFF) << "a red light adds no green or blue";
    // Key light only: a flat normal and full occlusion give colour x dk.
    const float nx = 2 * (128 / 255.0f) - 1, ny = 2 * (128 / 255.0f) - 1;
    // nx and ny are both 0.004, so dk is about 0.926, nearly all of it from the last term, and
    // blue comes to 96 * 0.926 = 88.9, rounded to 89. The specular layer is black here and adds
    // nothing.
    const float dk = nx * 0.3698f + ny * 0.0925f + std::sqrt(1 - nx * nx - ny * ny) * 0.9245f;
    EXPECT_EQ(pa & 0xFF, static_cast<std::uint32_t>(std::lround(0x60 * dk)));
}

TEST(HdDraw, EmissiveNeverAddsRed) {
    // The emissive layer is white, red included, so equal reds below show that its red is dropped
    // and not just absent.
    const HdImage with = pixel_image(0xFF404040, 2, lit_layers(128, 0xFF000000, 0xFFFFFFFF));
    const HdImage without = pixel_image(0xFF404040, 2, lit_layers(128, 0xFF000000, std::nullopt));
    Framebuffer a(4, 4), b(4, 4);
    draw(a, with, 2, 2);
    draw(b, without, 2, 2);
    const std::uint32_t pa = a.pixels[1 * 4 + 1], pb = b.pixels[1 * 4 + 1];
    EXPECT_EQ(pa >> 16, pb >> 16);
    EXPECT_GT((pa >> 8) & 0xFF, (pb >> 8) & 0xFF);
    EXPECT_GT(pa & 0xFF, pb & 0xFF);
}

// Cache behaviour is per thread: each case runs on a fresh thread with fresh caches.
template <class F>
void on_fresh_thread(F f) {
    // Joined before returning, so a test's checks finish before the next test starts. An ASSERT
    // that fails in f ends f alone, not the test body around it.
    std::thread t(f);
    t.join();
}

TEST(HdCache, BudgetAndStaleReuse) {
    on_fresh_thread([] {
        const HdImage img = pixel_image(0xFF808080, 2, lit_layers(128, 0xFFFFFFFF, std::nullopt));
        // A new thread starts with a budget of two rebakes; a bake below takes one as long as any
        // are left.
        EXPECT_EQ(rebakes(), 2);
        LightSet ls = view_lights({{9.5f, 1.5f, 1, 1, 1, 20, 1}});
        Framebuffer a(16, 4), b(16, 4), c(16, 4);
        draw(a, img, 10, 2, 1, false, &ls);
        EXPECT_EQ(rebakes(), 1);
        EXPECT_EQ(cache_stats().baked_entries, 1u);
        // A bake is filed twice, under its full key and under a stale key that leaves out the eye
        // point.
        EXPECT_EQ(cache_stats().stale_entries, 1u);

        // The camera moved: budget 0, a new key point, the same lights: the stale bitmap is reused.
        set_rebakes(0);
        // Moving the eye changes the full key but not the stale one, so the draw misses the first
        // cache and finds the old bitmap in the second.
        ls.eye_x += 200;
        draw(b, img, 10, 2, 1, false, &ls);
        EXPECT_EQ(cache_stats().baked_entries, 1u);
        EXPECT_EQ(a.pixels, b.pixels);

        // With budget, the same draw bakes under its own key.
        set_rebakes(1);
        draw(c, img, 10, 2, 1, false, &ls);
        EXPECT_EQ(rebakes(), 0);
        EXPECT_EQ(cache_stats().baked_entries, 2u);
        EXPECT_EQ(cache_stats().stale_entries, 1u) << "same stale key, replaced";

        // Budget 0 and nothing stale: a new sprite is still baked and drawn.
        const HdImage other = pixel_image(0xFFFFFFFF);
        Framebuffer d(4, 4);
        draw(d, other, 2, 2);
        EXPECT_EQ(d.pixels[1 * 4 + 1], 0xFFFFFFu);
        EXPECT_EQ(cache_stats().baked_entries, 3u);
        // This bake was made without budget, as there was nothing older to show, and the count
        // stops at 0 instead of going negative.
        EXPECT_EQ(rebakes(), 0);
    });
}

TEST(HdCache, LimitsEmptyTheMapsWholesale) {
    on_fresh_thread([] {
        // A 64 x 64 frame at scale 32 bakes 2048 x 2048 = 2^22 pixels, the largest bitmap kept.
        fa::Anim a;
        a.box_width = 64;
        a.box_height = 64;
        a.layers = {{"diffuse", solid(64, 64, 0xFFFFFFFF), {}, {}}};
        a.frames = {{0, 0, 0, 0, 64, 64}};
        const HdImage big = *HdImage::parse(fa::write_anim(a));
        static_assert(BAKED_BITMAP_LIMIT == 1ull << 22);
        Framebuffer fb(4, 4);
        // The flat colour is part of the key, so sixteen colours make sixteen bitmaps: 16 * 2^22 =
        // 2^26 pixels. The sprite spans 0 to 2048 and so covers the small frame; a draw out of
        // sight would bake nothing.
        for (int i = 0; i < 16; ++i)
            draw(fb, big, 1024, 1024, 32, false, nullptr, DrawMode::flat(1, static_cast<std::uint32_t>(i)));
        EXPECT_EQ(cache_stats().baked_entries, 16u);
        EXPECT_EQ(cache_stats().baked_pixels, 1ull << 26) << "at the limit, not above it";
        draw(fb, big, 1024, 1024, 32, false, nullptr, DrawMode::flat(1, 99));
        // The seventeenth bitmap would pass the pixel limit, so BAKED is emptied first and then
        // holds that one alone. STALE has a limit of its own and keeps all 17.
        EXPECT_EQ(cache_stats().baked_entries, 1u);
        EXPECT_EQ(cache_stats().baked_pixels, 1ull << 22);
        EXPECT_EQ(cache_stats().stale_entries, 17u);

        // STALE empties once it holds more than 4096 entries.
        const HdImage tiny = pixel_image(0xFFFFFFFF);
        std::uint32_t n = 0;
        while (cache_stats().stale_entries < STALE_ENTRY_LIMIT + 1)
            draw(fb, tiny, 2, 2, 1, false, nullptr, DrawMode::flat(1, ++n));
        EXPECT_EQ(cache_stats().stale_entries, 4097u);
        // The limit is tested before the new entry goes in: 4097 is over 4096, so STALE is emptied
        // and this draw's entry is the one left.
        draw(fb, tiny, 2, 2, 1, false, nullptr, DrawMode::flat(1, ++n));
        EXPECT_EQ(cache_stats().stale_entries, 1u);
        // The 1 is the large bitmap left by the emptying above. With n = 4081 the map holds 4082
        // entries, but just 2^22 + 4081 pixels.
        EXPECT_EQ(cache_stats().baked_entries, 1u + n) << "BAKED is bounded by pixels only";
    });
}

// A bitmap over the keeping limit is shaded only where it can be seen, for that draw alone, and
// those pixels are the ones the whole bitmap has there: the same draw moved by whole pixels over
// a small frame, or clipped, shows the matching part of the whole draw on a frame that holds it.
TEST(HdDraw, OversizedBitmapsShadeOnlyTheVisiblePart) {
    on_fresh_thread([] {
        constexpr std::uint32_t N = 64;
        std::vector<std::uint32_t> diffuse(N * N), normal(N * N);
        for (std::uint32_t y = 0; y < N; ++y)
            for (std::uint32_t x = 0; x < N; ++x) {
                // x + y runs from 0 to 126, so alpha goes from 40 to 40 + 215 = 255. Colour, alpha
                // and normal all vary across the picture, so a part shaded from the wrong place
                // shows up.
                const std::uint32_t alpha = 40 + (x + y) * 215 / 126;
                diffuse[y * N + x] = (alpha << 24) | (x * 4 << 16) | (y * 4 << 8) | ((x ^ y) * 4);
                normal[y * N + x] = ((64 + y) << 24) | ((64 + 2 * x) << 16);
            }
        fa::Anim a;
        a.box_width = N;
        a.box_height = N;
        a.layers = {{"diffuse", fa::argb_layer(N, N, diffuse), {}, {}},
                    {"normal", fa::argb_layer(N, N, normal), {}, {}},
                    {"ao_depth", solid(N, N, 0x80E0C000u), {}, {}},
                    {"specular", solid(N, N, 0xFF606060u), {}, {}}};
        a.frames = {{0, 0, 0, 0, N, N}};
        const HdImage img = *HdImage::parse(fa::write_anim(a));
        // Scale 33 and a quarter-pixel phase: 2113 x 2113 pixels, more than may be kept.
        constexpr float SCALE = 33, X = 1056.3f, Y = 1056.6f;
        constexpr std::uint32_t BIG = 2120;
        const auto lights_at = [](float dx, float dy) {
            // Lights over the middle, the bottom-right and the clipped cases.
            LightSet s = view_lights({{1008 - dx, 708 - dy, 1, 0.6f, 0.2f, 260, 2},
                                      {2100 - dx, 2100 - dy, 0.2f, 0.4f, 1, 300, 3},
                                      {1505 - dx, 40 - dy, 0.5f, 1, 0.5f, 50, 1}});
            // The eye moves along with the lights. If one stayed behind, the shading of the
            // shifted draw would differ from the whole one.
            s.eye_x -= dx;
            s.eye_y -= dy;
            return s;
        };
        // Computed from the position in the large frame, so the small frame starts with the same
        // background under the same sprite pixel. The arguments are signed because x can be as low
        // as -5.
        const auto background = [](std::int64_t x, std::int64_t y) {
            return static_cast<std::uint32_t>((x * 2654435761u) ^ (y * 40503u)) & 0xFFFFFF;
        };
        Framebuffer whole(BIG, BIG);
        for (std::uint32_t y = 0; y < BIG; ++y)
            for (std::uint32_t x = 0; x < BIG; ++x)
                whole.pixels[y * BIG + x] = background(x, y);
        const LightSet here = lights_at(0, 0);
        draw(whole, img, X, Y, SCALE, false, &here);
        // 2113 * 2113 is 4464769 pixels, above the limit of 4194304, so the bitmap is not kept.
        EXPECT_EQ(cache_stats().baked_entries, 0u);

        const struct {
            std::int32_t dx, dy;  // the small frame shows the whole frame's pixels from (dx, dy)
            ClipRect clip;
        } cases[] = {
            {0, 0, ALL},                     // the top-left corner, phase edge included
            {1000, 700, ALL},                // the middle
            {2104, 2104, ALL},               // the bottom-right edge
            {1500, 30, ClipRect{3, 2, 11, 9}},  // clipped
            {-5, 1203, ALL},                 // the frame hangs past the bitmap's left edge
        };
        for (const auto& c : cases) {
            Framebuffer part(16, 16);
            for (std::uint32_t y = 0; y < 16; ++y)
                for (std::uint32_t x = 0; x < 16; ++x)
                    part.pixels[y * 16 + x] = background(x + c.dx, y + c.dy);
            const Framebuffer before = part;
            const LightSet moved = lights_at(static_cast<float>(c.dx), static_cast<float>(c.dy));
            // Shifting by whole pixels leaves the fractional part of the position, and so the
            // phase, as it was.
            draw(part, img, X - static_cast<float>(c.dx), Y - static_cast<float>(c.dy), SCALE, false, &moved,
                 DrawMode::normal(), false, 0, c.clip);
            for (std::uint32_t y = 0; y < 16; ++y)
                for (std::uint32_t x = 0; x < 16; ++x) {
                    const std::int64_t wx = std::int64_t{x} + c.dx, wy = std::int64_t{y} + c.dy;
                    const bool clipped = std::int32_t(x) < c.clip.x0 || std::int32_t(x) >= c.clip.x1 ||
                                         std::int32_t(y) < c.clip.y0 || std::int32_t(y) >= c.clip.y1;
                    // Only the case with dx = -5 meets this: its first five columns lie left of
                    // the large frame. The case at 2104 ends at 2119, still within 2120.
                    const bool outside = wx < 0 || wy < 0 || wx >= BIG || wy >= BIG;
                    const std::uint32_t want = clipped || outside ? before.pixels[y * 16 + x]
                                                                  : whole.pixels[wy * BIG + wx];
                    ASSERT_EQ(part.pixels[y * 16 + x], want) << c.dx << "," << c.dy << " at " << x << "," << y;
                }
            EXPECT_NE(part.pixels, before.pixels) << c.dx << "," << c.dy;
        }
        EXPECT_EQ(cache_stats().baked_entries, 0u);
        // STALE must stay empty as well: a bitmap shaded for one visible part would be wrong for
        // the next position.
        EXPECT_EQ(cache_stats().stale_entries, 0u);
    });
}

// A draw that nothing of can be seen bakes nothing and spends no budget, but still counts.
TEST(HdDraw, UnseenDrawsBakeNothing) {
    on_fresh_thread([] {
        // At (4, 4) the one pixel lands in column 4 - 2 = 2, row 4 - 1 = 3. Four cases push it
        // past the sides of the frame, one clips away column 2, and the last clip is empty because
        // its y0 of 4 is greater than its y1 of 2.
        const HdImage img = pixel_image(0xFFFFFFFF, 4);
        Framebuffer fb(8, 8);
        const std::uint64_t calls = DRAW_STATS.unlit;
        const struct {
            float x, y;
            ClipRect clip;
        } cases[] = {{-4, 4, ALL}, {14, 4, ALL}, {4, -3, ALL}, {4, 12, ALL}, {4, 4, ClipRect{0, 0, 2, 8}},
                     {4, 4, ClipRect{3, 4, 8, 2}}};
        for (const auto& c : cases)
            draw(fb, img, c.x, c.y, 1, false, nullptr, DrawMode::normal(), false, 0, c.clip);
        EXPECT_EQ(DRAW_STATS.unlit, calls + std::size(cases));
        EXPECT_EQ(cache_stats().baked_entries, 0u);
        EXPECT_EQ(rebakes(), 2);
        EXPECT_EQ(fb.pixels, std::vector<std::uint32_t>(64, 0));
        // The same image in plain view bakes once, which shows that the counts above stayed at
        // zero for want of visibility.
        draw(fb, img, 4, 4);
        EXPECT_EQ(cache_stats().baked_entries, 1u);
        EXPECT_EQ(fb.pixels[3 * 8 + 2], 0xFFFFFFu);
    });
}

}  // namespace

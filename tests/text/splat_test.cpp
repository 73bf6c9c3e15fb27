// A glyph's splats blended in one pass against the same splats blended one after another, cell by
// cell, over random frames, glyphs, positions and alphas.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <vector>

#include "core/rng.hpp"
#include "fixtures/ttf.hpp"
#include "render.hpp"
#include "text.hpp"
#include "text/raster.hpp"

namespace vornakel::text {
namespace {

// Every splat in order, every non-zero cell inside the frame blended by the frame rule.
void reference(std::vector<std::uint32_t>& px, std::int32_t fw, std::int32_t fh, const std::vector<std::uint8_t>& cells,
               std::size_t w, std::size_t h, std::int64_t x, std::int64_t y, const std::vector<Splat>& splats) {
    // The order of the list matters, because a later splat blends over what an earlier one left in
    // the same pixel.
    for (const Splat& s : splats)
        for (std::size_t r = 0; r < h; ++r)
            for (std::size_t c = 0; c < w; ++c) {
                const std::uint8_t v = cells[r * w + c];
                // Signed 64-bit sums let a glyph left of or above the frame give negative
                // coordinates, which the next check skips before an index is formed.
                const std::int64_t tx = x + s.dx + std::int64_t(c), ty = y + s.dy + std::int64_t(r);
                if (v == 0 || tx < 0 || ty < 0 || tx >= fw || ty >= fh)
                    continue;
                std::uint32_t& p = px[static_cast<std::size_t>(ty * fw + tx)];
                // The cell decides whether a pixel is touched, not the alpha. A non-zero cell
                // whose table entry is 0 still goes through the blend, which clears the top byte,
                // and the single pass has to do the same.
                p = render::blend(p, s.colour, s.alpha_of[v]);
            }
}

TEST(TextSplats, OnePassMatchesSplatBySplat) {
    // Neither side is a multiple of 4 or 8, so groups of pixels do not line up with the right
    // edge.
    constexpr std::int32_t FW = 83, FH = 71;
    // Alpha tables: all 0, all 255, identity, random; entry 0 is always 0.
    std::array<std::array<std::uint8_t, 256>, 4> tables{};
    Lcg trng{42};
    for (int v = 1; v < 256; ++v) {
        tables[1][v] = 255;
        tables[2][v] = static_cast<std::uint8_t>(v);
        tables[3][v] = static_cast<std::uint8_t>(trng.next());
    }
    std::size_t drawn = 0;
    for (std::uint64_t seed = 1; seed <= 6; ++seed) {
        Lcg rng{seed};
        const auto pick = [&](std::int64_t lo, std::int64_t hi) {
            // Both ends are included: pick(1, 14) gives 1 to 14.
            return lo + static_cast<std::int64_t>(rng.next() % std::uint64_t(hi - lo + 1));
        };
        for (int iter = 0; iter < 300; ++iter) {
            // Sizes up to the limits and the limits themselves.
            const std::size_t w = iter % 17 == 0 ? SPLAT_MAX_W : std::size_t(pick(1, iter % 5 == 0 ? SPLAT_MAX_W : 14));
            // Width and height reach their limits on different steps, and on both together at
            // iterations 0 and 221.
            const std::size_t h = iter % 13 == 0 ? SPLAT_MAX_H : std::size_t(pick(1, iter % 7 == 0 ? SPLAT_MAX_H : 18));
            std::vector<std::uint8_t> cells(w * h);
            for (auto& v : cells) {
                const std::uint32_t k = rng.next() % 4;
                // About a quarter of the cells are empty and a quarter full, so both extremes turn
                // up beside partial ones.
                v = k == 0 ? 0 : k == 1 ? 255 : static_cast<std::uint8_t>(rng.next());
            }
            // Positions across every frame edge, and wholly outside.
            const std::int64_t x = pick(-std::int64_t(w) - 3, FW + 2), y = pick(-std::int64_t(h) - 3, FH + 2);
            std::vector<Splat> splats;
            // A black splat at (1, 1) ahead of the others has the form of a shadow. The loop after
            // it offers the offsets (0,0), (1,0), (0,1) and (1,1). The list can also come out
            // empty, and then the frame has to stay as it was.
            if (rng.next() % 3 == 0)
                splats.push_back({1, 1, 0x000000, tables[rng.next() % 4].data()});
            for (int k = 0; k < 4; ++k)
                if (rng.next() % 2 == 0)
                    splats.push_back({k & 1, k >> 1, rng.next(), tables[rng.next() % 4].data()});
            std::vector<std::uint32_t> frame(FW * FH);
            for (auto& p : frame)
                p = rng.next();  // top bytes set: touched pixels clear them, others keep them
            std::vector<std::uint32_t> expected = frame;
            reference(expected, FW, FH, cells, w, h, x, y, splats);
            const Canvas canvas{frame.data(), FW, FH};
            // The sizes are within the limits here, so a false result is put down to the
            // processor.
            if (!blend_splats(canvas, cells.data(), w, h, x, y, splats.data(), splats.size()))
                GTEST_SKIP() << "no AVX2 on this processor: glyphs are blended splat by splat";
            ++drawn;
            ASSERT_EQ(frame, expected) << "seed " << seed << " iter " << iter << " " << w << "x" << h << " at " << x
                                       << "," << y << " splats " << splats.size();
        }
    }
    EXPECT_GT(drawn, 0u);
}

TEST(TextSplats, LargerGlyphsAreLeftToTheCaller) {
    std::vector<std::uint8_t> cells((SPLAT_MAX_W + 1) * (SPLAT_MAX_H + 1), 255);
    std::vector<std::uint32_t> frame(100 * 100, 0x123456);
    std::array<std::uint8_t, 256> table{};
    table.fill(255);
    table[0] = 0;
    const Splat s{0, 0, 0xFFFFFF, table.data()};
    const Canvas canvas{frame.data(), 100, 100};
    // One side is over its limit by one while the other stays at 10, so each limit is tested by
    // itself.
    EXPECT_FALSE(blend_splats(canvas, cells.data(), SPLAT_MAX_W + 1, 10, 0, 0, &s, 1));
    EXPECT_FALSE(blend_splats(canvas, cells.data(), 10, SPLAT_MAX_H + 1, 0, 0, &s, 1));
    // The refusal has to come before the first pixel changes, because a caller who then blends the
    // glyph itself would otherwise blend some pixels twice.
    EXPECT_EQ(frame, std::vector<std::uint32_t>(100 * 100, 0x123456));
}

// Whole lines drawn against the drawing rule spelled out with blit_coverage: the shadow, then the
// four splats with their weights, glyph after glyph.
TEST(TextSplats, LinesMatchTheSplatRule) {
    constexpr const char* DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    auto loaded = std::filesystem::exists(DEJAVU) ? UiFont::load(DEJAVU) : std::nullopt;
    // Also covers an installed font that does not load, so the test runs either way.
    if (!loaded)
        loaded = UiFont::from_bytes(fixtures::sample_ttf(), "sample");
    ASSERT_TRUE(loaded);
    // Half way the font moves: what it remembers of drawn glyphs must move with it.
    std::optional<UiFont> moved;
    UiFont* f = &*loaded;
    const auto rnd = [](float v) { return static_cast<std::uint32_t>(std::clamp(std::round(v), 0.0f, 255.0f)); };
    Lcg rng{5};
    for (int iter = 0; iter < 60; ++iter) {
        if (iter == 30) {
            moved.emplace(std::move(*loaded));
            // Destroys the moved-from font, so anything remembered that still pointed into it
            // would no longer be valid. The pointer f has to be set to the new object for the same
            // reason.
            loaded.reset();
            f = &*moved;
        }
        UiFont& font = *f;
        render::Framebuffer a(160, 48), b(160, 48);
        for (std::size_t i = 0; i < a.pixels.size(); ++i)
            a.pixels[i] = b.pixels[i] = rng.next();
        // Gives -30 to 169 for a frame 160 wide, so lines are cut at the left and the right.
        const std::int32_t x = static_cast<std::int32_t>(rng.next() % 200) - 30;
        const float phase = float(rng.next() % 100) / 100.0f;
        const float y = float(rng.next() % 60) - 6.0f + (iter % 2 ? float(rng.next() % 8) / 8.0f : 0.0f);
        const float px = iter % 4 == 0 ? 40.0f : 9.0f + float(rng.next() % 12);
        const float spacing = float(rng.next() % 5) / 10.0f, stretch = iter % 3 ? 1.0f : 1.1f;
        const float exponent = iter % 2 ? 0.9f : 1.0f;
        const bool shadow = iter % 3 == 0;
        const std::uint32_t colour = rng.next();
        const std::string text = "Wag 1600 |jy";
        font.draw_at_scaled_xy_phase(a, x, phase, y, text, px, colour, spacing, stretch, exponent, shadow);
        float pen = float(x) + phase;
        for (char ch : text) {
            const CachedGlyph& g = font.glyph_index(font.glyph_id(static_cast<char32_t>(ch)), px, stretch);
            const float gx = pen + float(g.xmin), gy = y - float(g.ymin) - float(g.height);
            // Rounding down, not towards zero, keeps the fraction from 0 up to 1 left of the frame
            // too: -0.25 gives x0 = -1 and fx = 0.75.
            const auto x0 = static_cast<std::int32_t>(std::floor(gx)), y0 = static_cast<std::int32_t>(std::floor(gy));
            const float fx = gx - float(x0), fy = gy - float(y0);
            // The weights share the glyph between neighbouring pixels. With fx = 0.25 and fy = 0
            // they are wx = {191, 64} and wy = {255, 0}, so two splats remain, with alphas 191 and
            // 64.
            const std::uint32_t wx[2] = {rnd((1 - fx) * 255), rnd(fx * 255)}, wy[2] = {rnd((1 - fy) * 255), rnd(fy * 255)};
            // The shadow belongs to its glyph, not to the line: it comes after the previous
            // glyph's splats and may darken them, so drawing the shadows first would give other
            // pixels.
            if (shadow)
                blit_coverage(b, g, x0 + 1, y0 + 1, 0x000000, 200, exponent);
            for (int k = 0; k < 4; ++k) {
                const std::uint32_t p = wx[k & 1] * wy[k >> 1];
                // A smaller product would divide down to alpha 0, so that splat is left out.
                if (p >= 255)
                    blit_coverage(b, g, x0 + (k & 1), y0 + (k >> 1), colour, static_cast<std::uint8_t>(p / 255), exponent);
            }
            pen += g.advance_width + spacing;
        }
        ASSERT_EQ(a.pixels, b.pixels) << "iter " << iter << " x " << x << " y " << y << " px " << px;
    }
}

}  // namespace
}  // namespace vornakel::text

#include <gtest/gtest.h>

#include "fixtures/temp_dir.hpp"
#include "fixtures/ui_assets.hpp"
#include "ui_art.hpp"

namespace vornakel {
namespace {

namespace ua = fixtures::ui_assets;

std::uint32_t pack(std::array<std::uint32_t, 4> s) { return s[0] | s[1] << 8 | s[2] << 16 | s[3] << 24; }

TEST(WireframeStates, Thresholds) {
    // Seed 0 shuffles the parts to the order 2, 3, 0, 1 (part 2 is damaged first).
    const struct {
        std::int32_t hp, max;
        std::uint32_t want;
    } cases[] = {
        {100, 100, 0}, {150, 100, 0}, {5, 0, 0}, {5, -3, 0},
        {92, 100, 0},                       // d = 8
        {91, 100, pack({0, 0, 1, 0})},      // d = 9
        {77, 100, pack({0, 0, 1, 1})},      // d = 23
        {63, 100, pack({1, 0, 1, 1})},      // d = 37
        {50, 100, pack({1, 0, 1, 1})},      // d = 50
        {49, 100, pack({1, 1, 2, 1})},      // d = 51
        {37, 100, pack({1, 1, 2, 2})},      // d = 63
        {25, 100, pack({2, 1, 2, 2})},      // d = 75
        {13, 100, pack({2, 2, 2, 2})},      // d = 87
        {0, 100, pack({2, 2, 2, 2})},       {-40, 100, pack({2, 2, 2, 2})},
        {1, 3, pack({1, 1, 2, 2})},         // pct 33, d = 67
    };
    for (const auto& c : cases)
        EXPECT_EQ(ui_art::wireframe_states(c.hp, c.max, 0), c.want) << c.hp << "/" << c.max;
}

TEST(WireframeStates, SeedDecidesTheOrder) {
    // The part damaged first (d = 9 .. 22) for several unit ids.
    const struct {
        std::uint32_t seed;
        unsigned first, second;
    } cases[] = {{0, 2, 3}, {1, 1, 0}, {2, 2, 1}, {3, 1, 2}, {12345, 3, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(ui_art::wireframe_states(90, 100, c.seed), 1u << (8 * c.first)) << c.seed;
        EXPECT_EQ(ui_art::wireframe_states(75, 100, c.seed), (1u << (8 * c.first)) | (1u << (8 * c.second))) << c.seed;
        EXPECT_EQ(ui_art::wireframe_states(90, 100, c.seed), ui_art::wireframe_states(90, 100, c.seed));
    }
    // d = 50: exactly three parts damaged, whatever the seed.
    for (std::uint32_t seed : {0u, 7u, 99u, 0xFFFFFFFFu}) {
        const std::uint32_t s = ui_art::wireframe_states(50, 100, seed);
        int ones = 0;
        for (int p = 0; p < 4; ++p) ones += ((s >> (8 * p)) & 0xFF) == 1;
        EXPECT_EQ(ones, 3) << seed;
        EXPECT_EQ(s & 0xFEFEFEFE, 0u) << seed;
    }
}

ConsoleArt art_with_classic(std::uint8_t w, std::uint8_t h, const std::vector<std::uint8_t>& px) {
    ConsoleArt art;
    art.wirefram = Grp::parse(ua::wireframe_grp(w, h, px));
    for (std::size_t i = 0; i < 256; ++i) art.unit_pal[i] = 0x00010000 * std::uint32_t(i) + 0x77;
    return art;
}

TEST(Wireframe, ClassicColours) {
    const std::vector<std::uint8_t> idx = {6, 191, 240, 192, 239, 0, 15, 3};
    const auto art = art_with_classic(8, 1, idx);
    ASSERT_TRUE(art.wirefram);
    Framebuffer fb(8, 1);
    fb.pixels.assign(8, 0x00123456);
    // Part 3 has state byte 4, which colours as state 1; part 0 is intact.
    art.draw_wireframe(fb, 0, 0, 0, 8, 1, 0x04000000);
    const std::vector<std::uint32_t> want = {
        0x0034FF4A,  // 52, 255, 74: green saturates
        0x00BF0077,  // unit_pal[191]
        0x00F00077,  // unit_pal[240]
        0x00054406,  // state 0 times k = 0.25 + 0.75 / 28
        0x00FCFC38,  // state 1 at k = 1
        0x00123456,  // transparent
    };
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(fb.pixels[i], want[i]) << "index " << int(idx[i]);
    // Index 15: c = 1 / 9 gives 4, 23, 6 (truncated) before the offsets.
    EXPECT_EQ(fb.pixels[6], 0x000C2B0E);
    // Index 3: c = 13 / 9 gives 57, 310 (clamped to 255) and 86 before the offsets.
    EXPECT_EQ(fb.pixels[7], (std::uint32_t{57 + 8} << 16) | (255u << 8) | (86u + 8));
}

TEST(Wireframe, ClassicScalingAndClipping) {
    const auto art = art_with_classic(2, 2, {16, 17, 18, 19});
    Framebuffer fb(5, 4);
    art.draw_wireframe(fb, 9, 1, 0, 4, 4, 0);  // the frame index is limited to the last frame
    for (std::uint32_t y = 0; y < 4; ++y) {
        EXPECT_EQ(fb.pixels[y * 5], 0u);
        for (std::uint32_t x = 1; x < 5; ++x) {
            const std::uint32_t i = 16 + (y / 2) * 2 + (x - 1) / 2;
            EXPECT_EQ(fb.pixels[y * 5 + x], art.unit_pal[i]) << x << "," << y;
        }
    }
    Framebuffer small(2, 2);
    art.draw_wireframe(small, 0, -1, -1, 0, 4, 0);
    art.draw_wireframe(small, 0, -1, -1, 2, 2, 0);  // only source (1, 1) lands inside
    EXPECT_EQ(small.pixels, (std::vector<std::uint32_t>{art.unit_pal[19], 0, 0, 0}));
    ConsoleArt none;
    none.draw_wireframe(small, 0, 0, 0, 2, 2, 0);  // no sheet: nothing happens
    EXPECT_EQ(small.pixels[1], 0u);
}

ConsoleArt art_with_hd(std::uint32_t q, const std::array<std::vector<std::uint32_t>, 7>& layers) {
    ConsoleArt art;
    art.wirefram_hd = DdsGrp::parse(ua::wireframe_hd_sheet(q, layers));
    return art;
}

std::vector<std::uint32_t> fill(std::uint32_t q, std::uint32_t v) { return std::vector<std::uint32_t>(q * q, v); }

using Layers = std::array<std::vector<std::uint32_t>, 7>;

// Layers 0 .. n - 1 as given, the rest empty.
Layers layers(std::vector<std::vector<std::uint32_t>> given) {
    Layers out;
    for (std::size_t i = 0; i < given.size() && i < 7; ++i) out[i] = std::move(given[i]);
    return out;
}

TEST(Wireframe, HdUsability) {
    Framebuffer fb(4, 4);
    ConsoleArt none;
    EXPECT_FALSE(none.draw_wireframe_hd(fb, 0, 0, 0, 4, 4, 0, false));
    ConsoleArt narrow;
    // 13 x 2: six and a half layers.
    narrow.wirefram_hd = DdsGrp{};
    narrow.wirefram_hd->frames.push_back(DdsImage{std::vector<std::uint32_t>(26, 0xFFFFFFFF), 13, 2});
    EXPECT_FALSE(narrow.draw_wireframe_hd(fb, 0, 0, 0, 4, 4, 0, false));
    narrow.wirefram_hd->frames.clear();
    EXPECT_FALSE(narrow.draw_wireframe_hd(fb, 0, 0, 0, 4, 4, 0, false));
    const auto art = art_with_hd(2, layers({fill(2, 0xFF000000)}));
    ASSERT_TRUE(art.wirefram_hd);
    EXPECT_TRUE(art.draw_wireframe_hd(fb, 0, 0, 0, 0, 4, 0, false));
    EXPECT_EQ(fb.pixels, std::vector<std::uint32_t>(16, 0));
}

TEST(Wireframe, HdColours) {
    const struct {
        const char* name;
        Layers layers;
        std::uint32_t states;
        bool highlight;
        std::uint32_t start, want;
    } cases[] = {
        {"part 0 intact", layers({fill(2, 0xFF000000)}), 0, false, 0, 0x0013F718},
        {"part 0 heavy", layers({fill(2, 0xFF000000)}), 2, false, 0, 0x00C81818},
        {"part 3 state 4", layers({{}, {}, {}, fill(2, 0xFF000000)}), 0x04000000, false, 0, 0x00FCFC38},
        // Shade 128 / 255: 200 * 0.502 = 100.4, 24 * 0.502 = 12.05.
        {"shaded", layers({fill(2, 0xFF000000), {}, {}, {}, {}, {}, fill(2, 0xFF800000)}), 2, false, 0, 0x00640C0C},
        // A shade below 0.35 is raised to it: 200 * 0.35 = 70, 24 * 0.35 = 8.4.
        {"shade floor", layers({fill(2, 0xFF000000), {}, {}, {}, {}, {}, fill(2, 0xFF100000)}), 2, false, 0, 0x00460808},
        // Half coverage over white: 255 * (1 - m) + 200 * m with m = 128 / 255.
        {"half over white", layers({fill(2, 0x80000000)}), 2, false, 0x00FFFFFF, 0x00E38B8B},
        {"highlight", layers({fill(2, 0xFF000000), {}, {}, {}, fill(2, 0xFF000000)}), 0, true, 0, 0x000C48CC},
        {"highlight off", layers({fill(2, 0xFF000000), {}, {}, {}, fill(2, 0xFF000000)}), 0, false, 0, 0x0013F718},
        {"nothing covered", layers({}), 0, true, 0x00ABCDEF, 0x00ABCDEF},
    };
    for (const auto& c : cases) {
        const auto art = art_with_hd(2, c.layers);
        ASSERT_TRUE(art.wirefram_hd) << c.name;
        Framebuffer fb(2, 2);
        fb.pixels.assign(4, c.start);
        EXPECT_TRUE(art.draw_wireframe_hd(fb, 0, 0, 0, 2, 2, c.states, c.highlight)) << c.name;
        for (auto p : fb.pixels) EXPECT_EQ(p, c.want) << c.name;
    }
}

TEST(Wireframe, HdBoxes) {
    // Layer 0 covers only source pixel (0, 0).
    std::vector<std::uint32_t> one(4, 0);
    one[0] = 0xFF000000;
    const auto art = art_with_hd(2, layers({one}));
    // Larger target: source (0, 0) feeds the 2 x 2 top-left target pixels.
    Framebuffer big(4, 4);
    EXPECT_TRUE(art.draw_wireframe_hd(big, 0, 0, 0, 4, 4, 0, false));
    for (std::uint32_t y = 0; y < 4; ++y)
        for (std::uint32_t x = 0; x < 4; ++x)
            EXPECT_EQ(big.pixels[y * 4 + x], x < 2 && y < 2 ? 0x0013F718u : 0u) << x << "," << y;
    // Smaller target: one pixel averages all four, m = 0.25: 4.75, 61.75, 6 rounded.
    Framebuffer small(3, 3);
    EXPECT_TRUE(art.draw_wireframe_hd(small, 0, 1, 1, 1, 1, 0, false));
    EXPECT_EQ(small.pixels[4], 0x00053E06u);
    EXPECT_EQ(small.pixels[0], 0u);
    // Partly outside the frame: the inside pixels are still right.
    Framebuffer clip(2, 2);
    EXPECT_TRUE(art.draw_wireframe_hd(clip, 0, -1, -1, 4, 4, 0, false));
    EXPECT_EQ(clip.pixels, (std::vector<std::uint32_t>{0x0013F718, 0, 0, 0}));
}

}  // namespace
}  // namespace vornakel

// The menu backdrops: the starfield, the two pictures resized once per content size, and the
// starfield in place of a missing picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>

#include "app.hpp"
#include "app_fixture.hpp"

namespace qm_view {
namespace {

using vornakel::Framebuffer;

constexpr std::uint32_t MARK = 0x123456;

Framebuffer marked(std::uint32_t w, std::uint32_t h) {
    Framebuffer fb(w, h);
    std::fill(fb.pixels.begin(), fb.pixels.end(), MARK);
    return fb;
}

vornakel::DdsImage solid(std::uint32_t argb) {
    vornakel::DdsImage img;
    img.width = img.height = 4;
    img.pixels.assign(16, argb);
    return img;
}

std::uint32_t at(const Framebuffer& fb, std::uint32_t x, std::uint32_t y) { return fb.pixels[std::size_t{y} * fb.width + x]; }

bool is_grey(std::uint32_t p) { return (p >> 16 & 0xFF) == (p >> 8 & 0xFF) && (p >> 8 & 0xFF) == (p & 0xFF); }

TEST(SpaceScene, TheSameStarsOverTheGradientInsideTheBoxOnly) {
    // 2000 wide: the 16:9 box is 1920 columns from x 40.
    Framebuffer a = marked(2000, 1080), b = marked(2000, 1080);
    App::draw_space_scene(a);
    App::draw_space_scene(b);
    EXPECT_EQ(a.pixels, b.pixels);

    // The gradient is never grey and the stars always are: every other pixel of a row is its colour.
    std::set<std::pair<std::uint32_t, std::uint32_t>> stars;
    for (std::uint32_t y = 0; y < a.height; ++y) {
        std::optional<std::uint32_t> row_colour;
        for (std::uint32_t x = 0; x < a.width; ++x) {
            const std::uint32_t p = at(a, x, y);
            if (x < 40 || x >= 1960) {
                ASSERT_EQ(p, MARK) << x << "," << y;
            } else if (is_grey(p)) {
                EXPECT_GE(p & 0xFF, 90u);
                EXPECT_LE(p & 0xFF, 185u);
                stars.insert({x, y});
            } else {
                if (!row_colour)
                    row_colour = p;
                ASSERT_EQ(p, *row_colour) << x << "," << y;
            }
        }
    }
    // The generator's first three stars.
    for (const auto& [x, y, grey] : {std::tuple{365u, 1035u, 96u}, std::tuple{1029u, 231u, 96u}, std::tuple{1116u, 1034u, 176u}})
        EXPECT_EQ(at(a, x, y), grey << 16 | grey << 8 | grey) << x << "," << y;
    // 260 stars, a few of which may share a pixel.
    EXPECT_LE(stars.size(), 260u);
    EXPECT_GE(stars.size(), 250u);

    // The gradient's top and bottom rows, away from the stars.
    std::uint32_t top = 0, bottom = 0;
    for (std::uint32_t x = 40; x < 1960; ++x) {
        if (!stars.contains({x, 0}))
            top = at(a, x, 0);
        if (!stars.contains({x, 1079}))
            bottom = at(a, x, 1079);
    }
    EXPECT_EQ(top, (69u << 16) | (22u << 8) | 24u);
    EXPECT_EQ(bottom, (18u << 16) | (8u << 8) | 36u);
}

TEST(SpaceScene, AnEmptyFrameDrawsNothing) {
    Framebuffer fb;
    App::draw_space_scene(fb);
    EXPECT_TRUE(fb.pixels.empty());
    Framebuffer thin = marked(1, 3);
    App::draw_space_scene(thin);
    EXPECT_NE(thin.pixels[0], MARK);
}

struct Backdrop {
    const char* name;
    void (App::*draw)(Framebuffer&);
    std::optional<Framebuffer> App::*cache;
    std::optional<vornakel::DdsImage> vornakel::GlueArt::*picture;
};

const Backdrop BACKDROPS[] = {
    {"plain", &App::draw_menu_backdrop_plain, &App::plain_backdrop, &vornakel::GlueArt::palmm_backgnd},
    {"moon", &App::draw_moon_backdrop, &App::moon_backdrop, &vornakel::GlueArt::palnl_backgnd},
};

TEST(MenuBackdrop, CachesRebuildOnANewContentSizeThenAreReused) {
    for (const Backdrop& d : BACKDROPS) {
        App app = testing_app::bare_app();
        app.glue_art.emplace();
        ((*app.glue_art).*d.picture) = solid(0xFF336699);
        Framebuffer big = marked(1920, 1080);
        (app.*d.draw)(big);
        ASSERT_TRUE(app.*d.cache) << d.name;
        EXPECT_EQ((app.*d.cache)->width, 1920u) << d.name;
        EXPECT_EQ((app.*d.cache)->height, 1080u) << d.name;
        EXPECT_EQ(at(big, 0, 0), 0x336699u) << d.name;
        EXPECT_EQ(at(big, 1919, 1079), 0x336699u) << d.name;

        // 1300 x 720: a 1280 box from x 10, rebuilt at the new size.
        Framebuffer small = marked(1300, 720);
        (app.*d.draw)(small);
        ASSERT_TRUE(app.*d.cache) << d.name;
        EXPECT_EQ((app.*d.cache)->width, 1280u) << d.name;
        EXPECT_EQ((app.*d.cache)->height, 720u) << d.name;
        EXPECT_EQ(at(small, 9, 0), MARK) << d.name;
        EXPECT_EQ(at(small, 10, 0), 0x336699u) << d.name;
        EXPECT_EQ(at(small, 1289, 719), 0x336699u) << d.name;
        EXPECT_EQ(at(small, 1290, 719), MARK) << d.name;

        // The next frame at that size copies the cache as it stands.
        (app.*d.cache)->pixels[5] = 0xABCDEF;
        Framebuffer again = marked(1300, 720);
        (app.*d.draw)(again);
        EXPECT_EQ(at(again, 15, 0), 0xABCDEFu) << d.name;
        EXPECT_EQ(at(again, 16, 0), 0x336699u) << d.name;
    }
}

TEST(MenuBackdrop, WithoutItsPictureTheStarfieldIsDrawnEachFrameAndNothingCached) {
    Framebuffer stars = marked(1280, 720);
    App::draw_space_scene(stars);
    for (const Backdrop& d : BACKDROPS)
        for (const bool art : {false, true}) {
            App app = testing_app::bare_app();
            if (art) {
                app.glue_art.emplace();  // art without this picture
                ((*app.glue_art).*d.picture).reset();
            }
            for (int frame = 0; frame < 2; ++frame) {
                Framebuffer fb = marked(1280, 720);
                (app.*d.draw)(fb);
                EXPECT_EQ(fb.pixels, stars.pixels) << d.name << " frame " << frame;
                EXPECT_FALSE(app.*d.cache) << d.name;
            }
        }
}

// A cached picture of distinct pixels is copied whole into the box, row for row, in bands as the
// frame is large, and nothing outside the box is written.
TEST(MenuBackdrop, TheCopyPutsEveryCachedPixelInItsPlace) {
    for (const Backdrop& d : BACKDROPS)
        for (const auto& [w, h] : {std::pair<std::uint32_t, std::uint32_t>{1300, 720}, {2560, 1440}, {200, 150}}) {
            App app = testing_app::bare_app();
            app.glue_art.emplace();
            ((*app.glue_art).*d.picture) = solid(0xFF336699);
            Framebuffer first = marked(w, h);
            (app.*d.draw)(first);
            Framebuffer& cache = *(app.*d.cache);
            for (std::size_t i = 0; i < cache.pixels.size(); ++i)
                cache.pixels[i] = static_cast<std::uint32_t>(i * 2654435761u) & 0xFFFFFF;
            Framebuffer fb = marked(w, h);
            (app.*d.draw)(fb);
            const auto x0 = static_cast<std::uint32_t>(vornakel::menu::frame_geometry(w, h).box_x);
            for (std::uint32_t y = 0; y < h; ++y)
                for (std::uint32_t x = 0; x < w; ++x) {
                    const bool in = x >= x0 && x < x0 + cache.width && y < cache.height;
                    ASSERT_EQ(at(fb, x, y), in ? at(cache, x - x0, y) : MARK) << d.name << " " << w << "x" << h << " at " << x << "," << y;
                }
        }
}

}  // namespace
}  // namespace qm_view

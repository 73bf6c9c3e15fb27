// The main menu scene: the clips behind the large entries, the labels and their colours, the
// cached static layers with the title frame or its placeholder and the ring mark, the version
// line, the development switches, golden frames and the in-game menu button.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app.hpp"
#include "core/sha256.hpp"
#include "main_menu.hpp"
#include "main_menu_clips.hpp"
#include "test_app.hpp"
#include "test_pictures.hpp"

namespace qm_view {
namespace {

namespace menu = vornakel::menu;
using main_menu_clips::FakeClips;
using main_menu_clips::solid;
using testing_app::TestApp;
using vornakel::Framebuffer;

constexpr const char* DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Sets or clears environment variables for one test and puts them back after it.
class ScopedEnv {
public:
    // A null value means the variable is cleared for the test. The old value is copied into a
    // string before the change, because the pointer from getenv may no longer be valid once setenv
    // has run.
    ScopedEnv(std::initializer_list<std::pair<const char*, const char*>> values) {
        for (const auto& [name, value] : values) {
            const char* old = std::getenv(name);
            saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            if (value)
                ::setenv(name, value, 1);
            else
                ::unsetenv(name);
        }
    }
    // Restores in the order of saving, so a name may stand once in the list: a second entry would
    // have saved the value set by the first and would put that back last.
    ~ScopedEnv() {
        for (const auto& [name, old] : saved_) {
            if (old)
                ::setenv(name.c_str(), old->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }
    // A copy would restore the same variables a second time, possibly in the middle of another
    // test.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

struct Box {
    std::int64_t x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Box&) const = default;
};
// Boxes are mostly compared through this text, so a failed check prints the four numbers instead
// of the raw bytes of the struct.
std::string show(const Box& b) { return fmt::format("({}, {}, {}, {})", b.x, b.y, b.w, b.h); }

// The bounding box of the pixels the test picks; all zero for none.
template <class Pick>
Box bbox(const Framebuffer& fb, Pick pick) {
    // x1 stays -1 until a pixel is picked, which is how an empty result is told apart from a box
    // at the origin.
    std::int64_t x0 = INT64_MAX, y0 = INT64_MAX, x1 = -1, y1 = -1;
    // Pick is called exactly once per pixel, row by row from the top left. The ring test passes a
    // predicate that counts its calls to find the matching pixel of another frame, so this order
    // must stay.
    for (std::uint32_t y = 0; y < fb.height; ++y)
        for (std::uint32_t x = 0; x < fb.width; ++x)
            if (pick(fb.pixels[std::size_t{y} * fb.width + x])) {
                x0 = std::min<std::int64_t>(x0, x), y0 = std::min<std::int64_t>(y0, y);
                x1 = std::max<std::int64_t>(x1, x), y1 = std::max<std::int64_t>(y1, y);
            }
    if (x1 < 0)
        return {};
    // Both corners are inclusive, hence the + 1: picked columns 3 to 5 give a width of 3.
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}
// A rectangle clipped to the frame.
Box clipped(Box b, const Framebuffer& fb) {
    // Cuts at the frame's edges: {150, -23, 956, 450} becomes {150, 0, 956, 427} at 1080p, and
    // {1124, 711, 459, 410} loses its lower 41 rows to become 369 high. The box must overlap the
    // frame, otherwise the size comes out negative.
    const std::int64_t x0 = std::max<std::int64_t>(b.x, 0), y0 = std::max<std::int64_t>(b.y, 0);
    const std::int64_t x1 = std::min<std::int64_t>(b.x + b.w, fb.width), y1 = std::min<std::int64_t>(b.y + b.h, fb.height);
    return {x0, y0, x1 - x0, y1 - y0};
}
std::uint32_t at(const Framebuffer& fb, std::uint32_t x, std::uint32_t y) { return fb.pixels[std::size_t{y} * fb.width + x]; }

TEST(MainMenuClips, IdleAndHoverClipsAt1920x1080) {
    using Spec = FakeClips::Spec;
    const Spec red = solid(0x400000, 255), blue = solid(0x000040, 255);
    const Box single{195, 0, 956, 394}, singleon{150, -23, 956, 450}, multi{393, 416, 635, 608},
        multion{299, 423, 743, 495}, exit{1124, 711, 459, 410}, exiton{1140, 720, 396, 360};
    struct Case {
        const char* name;
        std::size_t entry_row;  // the idle clip's row; its hover clip follows
        // The number of the hovered menu entry, which is not the clip row halved: 0 goes with row
        // 0 and 1 with row 2, but 7 goes with row 4. Entry 2 has no clip among these cases.
        std::optional<std::uint64_t> hover;
        Box idle;
        std::optional<Box> hovered;
    };
    const Case cases[] = {
        {"single, nothing hovered", 0, std::nullopt, single, std::nullopt},
        {"single hovered", 0, 0, single, singleon},
        {"multi hovered", 2, 1, multi, multion},
        {"multi, single hovered", 2, 0, multi, std::nullopt},
        {"exit hovered", 4, 7, exit, exiton},
        {"exit, options hovered", 4, 2, exit, std::nullopt},
    };
    for (const Case& c : cases) {
        TestApp t;
        FakeClips clips;
        std::array<Spec, 6> specs{};
        // Idle is pure red and hover pure blue. Both are opaque and therefore added, so where they
        // overlap each keeps its own channel and the two boxes can be measured separately in one
        // frame.
        specs[c.entry_row] = red;
        specs[c.entry_row + 1] = blue;
        t->menu_layers = clips.open(specs);
        ASSERT_TRUE(t->menu_layers->clips[c.entry_row] && t->menu_layers->clips[c.entry_row + 1]) << c.name;
        t->main_hover = c.hover;
        Framebuffer fb(1920, 1080);
        t->draw_menu_clips(fb);
        EXPECT_EQ(show(bbox(fb, [](std::uint32_t p) { return (p >> 16) != 0; })), show(clipped(c.idle, fb))) << c.name;
        EXPECT_EQ(show(bbox(fb, [](std::uint32_t p) { return (p & 0xFF) != 0; })),
                  show(c.hovered ? clipped(*c.hovered, fb) : Box{}))
            << c.name;
        const Box idle = clipped(c.idle, fb);
        // The centre of the idle clip may also lie under the hover clip. Blue adds nothing to the
        // red channel, so exactly 0x40 is expected there whether or not the entry is hovered.
        EXPECT_EQ(at(fb, static_cast<std::uint32_t>(idle.x + idle.w / 2), static_cast<std::uint32_t>(idle.y + idle.h / 2)) >> 16,
                  0x40u)
            << c.name;  // added onto black
        // A hover clip that is not drawn is still asked for its frame, so it keeps running.
        EXPECT_EQ(t->menu_layers->clips[c.entry_row + 1]->shown(), 1u) << c.name;
    }
}

TEST(MainMenuClips, TheHoverClipIsDrawnOverTheIdleOneAndOnlyOpaqueClipsAdd) {
    {
        // "multion" half-transparent green over the opaque red "multi".
        TestApp t;
        FakeClips clips;
        t->menu_layers = clips.open({std::nullopt, std::nullopt, solid(0xFF0000, 255), solid(0x00FF00, 128)});
        t->main_hover = 1;
        Framebuffer fb(1920, 1080);
        t->draw_menu_clips(fb);
        // This point lies inside both rectangles: "multi" spans x 393 to 1027 and y 416 to 1023,
        // "multion" x 299 to 1041 and y 423 to 917.
        const std::uint32_t p = at(fb, 700, 600);
        // Blending at alpha 128 takes the red from 0xFF to about 0x7F, while adding would have
        // left it at 0xFF. The bounds leave room for rounding and scaling.
        EXPECT_LT(p >> 16 & 0xFF, 0xC0u) << std::hex << p;  // the red was covered, not added to
        EXPECT_GT(p >> 8 & 0xFF, 0x60u) << std::hex << p;
    }
    // A black clip over a grey frame: an opaque one adds nothing, a translucent one darkens.
    struct Case {
        std::uint8_t alpha;
        bool darkens;
    };
    // The cases sit on both sides of the limit: alpha 250 still counts as opaque and is added, 249
    // is blended. Black makes the difference visible, since adding it changes nothing while
    // blending it at 249 nearly blacks out the grey.
    for (const Case& c : {Case{255, false}, Case{250, false}, Case{249, true}, Case{128, true}}) {
        TestApp t;
        FakeClips clips;
        t->menu_layers = clips.open({std::nullopt, std::nullopt, std::nullopt, std::nullopt, solid(0, c.alpha)});
        Framebuffer fb(1920, 1080);
        std::fill(fb.pixels.begin(), fb.pixels.end(), 0x808080u);
        t->draw_menu_clips(fb);
        EXPECT_EQ(at(fb, 1300, 900) != 0x808080u, c.darkens) << int(c.alpha);
        // x 1000 is left of the exit clip, which starts at 1124, so this pixel keeps its grey for
        // every alpha.
        EXPECT_EQ(at(fb, 1000, 900), 0x808080u) << int(c.alpha);
    }
}

TEST(MainMenuClips, MissingClipsOrFramesLeaveTheFrameAlone) {
    using Spec = FakeClips::Spec;
    const Spec no_frame = std::optional<vornakel::video::RgbaFrame>{};
    // The frame starts with a varied pattern instead of black, so that a clip drawn as black or
    // added with a small value would also show up as a change.
    Framebuffer want(640, 480);
    for (std::size_t i = 0; i < want.pixels.size(); ++i)
        want.pixels[i] = static_cast<std::uint32_t>(i * 2654435761u >> 8);
    // The first pass leaves menu_layers unset, the second has six clips without a picture. The
    // hover is set in both, so the hover clip's path is covered too.
    for (const bool layers : {false, true}) {
        TestApp t;
        FakeClips clips;
        if (layers)
            t->menu_layers = clips.open({no_frame, no_frame, no_frame, no_frame, no_frame, no_frame});
        t->main_hover = 1;
        Framebuffer fb = want;
        t->draw_menu_clips(fb);
        EXPECT_EQ(fb.pixels, want.pixels) << layers;
    }
}

TEST(MainMenuEntries, ColoursOfTheLabelsByHoverAndActivity) {
    // FIRST is the colour of an entry's first letter and GREEN that of its other letters;
    // DIM_FIRST and DIM are the same pair for an inactive menu. The pixels are compared exactly,
    // so the labels have to be drawn without blended edges.
    constexpr std::uint32_t GREEN = 0x66E335, HOVERED = 0xC4FF7C, FIRST = 0xD0FF83, DIM = 0x2D6E2D,
                            DIM_FIRST = 0x556E55;
    // Without fonts the labels are drawn in the 8 x 8 font at 2x: one row band per entry.
    struct Case {
        const char* name;
        bool active;
        std::optional<std::uint64_t> hover;
        std::vector<std::uint32_t> present, absent;
        // First row and one past the last row of the hovered label. The 8-pixel font at 2x makes
        // 16 rows, such as 439 up to but not including 455.
        std::optional<std::pair<std::int64_t, std::int64_t>> hovered_rows;
    };
    const Case cases[] = {
        {"active, nothing hovered", true, std::nullopt, {GREEN, FIRST}, {HOVERED, DIM, DIM_FIRST}, std::nullopt},
        {"multiplayer hovered", true, 1, {GREEN, FIRST, HOVERED}, {DIM, DIM_FIRST}, std::pair{439, 455}},
        {"options hovered", true, 2, {GREEN, FIRST, HOVERED}, {DIM, DIM_FIRST}, std::pair{781, 797}},
        {"inactive with a hover", false, 1, {DIM, DIM_FIRST}, {GREEN, FIRST, HOVERED}, std::nullopt},
    };
    for (const Case& c : cases) {
        // Clears the switches that drop or replace labels, so that settings in the developer's
        // shell cannot change the result.
        ScopedEnv env{{"VK_NO_TEXT", nullptr}, {"VK_TEXT_MASKS", nullptr}};
        TestApp t;
        t->main_hover = c.hover;
        Framebuffer fb(1920, 1080);
        t->draw_menu_entries(fb, c.active);
        for (const std::uint32_t colour : c.present)
            EXPECT_NE(bbox(fb, [&](std::uint32_t p) { return p == colour; }), Box{}) << c.name << std::hex << colour;
        for (const std::uint32_t colour : c.absent)
            EXPECT_EQ(bbox(fb, [&](std::uint32_t p) { return p == colour; }), Box{}) << c.name << std::hex << colour;
        if (c.hovered_rows) {
            const Box b = bbox(fb, [](std::uint32_t p) { return p == HOVERED; });
            EXPECT_GE(b.y, c.hovered_rows->first) << c.name;
            EXPECT_LE(b.y + b.h, c.hovered_rows->second) << c.name;
        }
    }
}

TEST(MainMenuEntries, TheFirstLetterAndTheRestAreFittedSideBySide) {
    ScopedEnv env{{"VK_NO_TEXT", nullptr}, {"VK_TEXT_MASKS", nullptr}};
    TestApp t;
    Framebuffer fb(640, 480);  // s = 1, origin 0; without fonts a letter is 8 scene units wide
    t->draw_menu_entries(fb, true);
    // "Exit" is centred on 509.5 over 34.34: its "E" from 492.33 on row 325, the rest 8 further.
    Framebuffer exit_row(640, 480);
    // Every entry uses the same two colours, and bbox searches a whole frame. Only the
    // surroundings of "Exit" are therefore copied into a black frame before measuring.
    for (std::uint32_t y = 320; y < 340; ++y)
        for (std::uint32_t x = 470; x < 570; ++x)
            exit_row.pixels[std::size_t{y} * 640 + x] = at(fb, x, y);
    const Box e = bbox(exit_row, [](std::uint32_t p) { return p == 0xD0FF83; });
    const Box rest = bbox(exit_row, [](std::uint32_t p) { return p == 0x66E335; });
    ASSERT_NE(e, Box{});
    ASSERT_NE(rest, Box{});
    // The start 509.5 - 34.34 / 2 = 492.33 falls on pixel 492. The "E" has 8 pixels up to 500 and
    // the three other letters 24 more up to 524. The bounds are inequalities because a glyph need
    // not fill its cell.
    EXPECT_GE(e.x, 492);
    EXPECT_LE(e.x + e.w, 500);
    EXPECT_GE(rest.x, 500);
    EXPECT_LE(rest.x + rest.w, 524);
    EXPECT_GE(e.y, 325);
    EXPECT_LE(e.y + e.h, 333);
}

TEST(MainMenuEntries, TheTextMaskSwitchAtScaleThree) {
    struct Case {
        const char* name;
        const char* masks;
        std::uint32_t w, h;
        std::optional<std::uint64_t> hover;
        // False expects a frame without a single lit pixel. The cases need the value to be exactly
        // "1" and the scale to be 3, which is 1440 / 480; 1080 / 480 is 2.25 and keeps the fonts.
        // With entry 3 hovered the fonts' path draws even at scale 3.
        bool labels;  // the labels of the fonts' path are drawn
    };
    const Case cases[] = {
        {"off", nullptr, 2560, 1440, std::nullopt, true},
        {"on at scale 3", "1", 2560, 1440, std::nullopt, false},
        {"on, entry 1 hovered", "1", 2560, 1440, 1, false},
        {"on, entry 3 hovered", "1", 2560, 1440, 3, true},
        {"on at another scale", "1", 1920, 1080, std::nullopt, true},
        {"another value", "yes", 2560, 1440, std::nullopt, true},
    };
    for (const Case& c : cases) {
        ScopedEnv env{{"VK_NO_TEXT", nullptr}, {"VK_RAW_RENDER", nullptr}, {"VK_TEXT_MASKS", c.masks}};
        TestApp t;
        t->main_hover = c.hover;
        Framebuffer fb(c.w, c.h);
        t->draw_menu_entries(fb, true);
        EXPECT_EQ(bbox(fb, [](std::uint32_t p) { return p != 0; }) != Box{}, c.labels) << c.name;
    }
    // VK_RAW_RENDER turns the switch off.
    ScopedEnv env{{"VK_NO_TEXT", nullptr}, {"VK_RAW_RENDER", "1"}, {"VK_TEXT_MASKS", "1"}};
    // Size and mask switch match the "on at scale 3" case, which drew nothing, so the lit pixels
    // expected here are due to VK_RAW_RENDER alone.
    TestApp t;
    Framebuffer fb(2560, 1440);
    t->draw_menu_entries(fb, true);
    EXPECT_NE(bbox(fb, [](std::uint32_t p) { return p != 0; }), Box{});
}

TEST(MainMenuEntries, ALabelMaskBlendsTowardItsColoursFromTheSplit) {
    // One byte per pixel, row by row: 255, 0, 255 is the upper row of the 3 x 2 mask and 128, 255,
    // 255 the lower one.
    const std::uint8_t coverage[] = {255, 0, 255, 128, 255, 255};
    LabelMask m;
    m.coverage = coverage;
    m.x = 3;
    m.y = 1;
    m.width = 3;
    m.height = 2;
    // The split is counted in the same units as m.x, before the offset passed to draw_label_mask
    // is added: column 5 is the third from x = 3, and with the offset of 2 it lands on frame
    // column 7.
    m.split = 5;  // the third column on
    m.colour = {0xFF, 0x00, 0x00};
    m.second = {0x00, 0x00, 0xFF};
    Framebuffer fb(16, 4);
    std::fill(fb.pixels.begin(), fb.pixels.end(), 0x101010u);
    draw_label_mask(fb, 2, m);
    EXPECT_EQ(at(fb, 5, 1), 0xFF0000u);
    EXPECT_EQ(at(fb, 6, 1), 0x101010u);  // no coverage
    EXPECT_EQ(at(fb, 7, 1), 0x0000FFu);  // past the split
    // Each term is divided on its own and rounds down: 16 * 127 / 255 gives 7 and 255 * 128 / 255
    // gives 128, so the pixel is 0x870707. Dividing the sum once could differ by one.
    EXPECT_EQ(at(fb, 5, 2), (0x10u * 127 / 255 + 0xFFu * 128 / 255) << 16 | (0x10u * 127 / 255) << 8 | 0x10u * 127 / 255);
    EXPECT_EQ(at(fb, 4, 1), 0x101010u);
    // A record shorter than its size draws nothing.
    m.height = 3;
    // Three rows of three need 9 bytes and the record holds 6. The two rows that would fit must
    // not appear either, hence a fresh black frame.
    Framebuffer untouched(16, 4);
    draw_label_mask(untouched, 2, m);
    EXPECT_EQ(bbox(untouched, [](std::uint32_t p) { return p != 0; }), Box{});
}

// Without glue art the static layer is the starfield with the placeholder square.
constexpr Box SQUARE_1080{1169, 149, 461, 461};

TEST(MainMenuStatic, TheRingIsDrawnIntoItsOwnCacheUnlessTextIsOff) {
    for (const bool no_text : {false, true}) {
        ScopedEnv env{{"VK_NO_TEXT", no_text ? "1" : nullptr}};
        TestApp t;
        Framebuffer plain(1920, 1080), ring(1920, 1080);
        t->copy_menu_static(plain, false);
        t->copy_menu_static(ring, true);
        // Slot 0 holds the layer without the ring and slot 1 the one with it, so the flag given to
        // copy_menu_static is also the index of the cache.
        ASSERT_TRUE(t->menu_static[0] && t->menu_static[1]);
        EXPECT_EQ(t->menu_static[0]->pixels, plain.pixels);
        EXPECT_EQ(t->menu_static[1]->pixels, ring.pixels);
        if (no_text) {
            EXPECT_EQ(plain.pixels, ring.pixels);
            continue;
        }
        // The ring: centred at (1399.875, 380.25), radius 21.4, green growing to the right.
        const Box changed = bbox(ring, [&, i = std::size_t{0}](std::uint32_t p) mutable {
            // The counter walks through the plain frame in step with bbox, so each ring pixel is
            // compared with the plain pixel at the same place.
            return p != plain.pixels[i++];
        });
        // The radius alone reaches from x 1378.475 to 1421.275. The changed box runs from 1376 to
        // 1422, about two pixels further on each side, for the width of the stroke and its soft
        // edge.
        EXPECT_EQ(show(changed), show({1376, 357, 47, 47}));
        const std::uint32_t left = at(ring, 1378, 380) >> 8 & 0xFF, right = at(ring, 1420, 380) >> 8 & 0xFF;
        EXPECT_GT(right, left + 100) << left << " " << right;
        EXPECT_EQ(at(ring, 1399, 380), at(plain, 1399, 380));  // the centre is left alone
    }
}

TEST(MainMenuStatic, TheCacheIsBuiltOncePerSizeAndKind) {
    TestApp t;
    Framebuffer fb(640, 480);
    t->copy_menu_static(fb, true);
    ASSERT_TRUE(t->menu_static[1]);
    // A cache is built when its kind is first asked for, so asking for the ring does not build the
    // plain layer.
    EXPECT_FALSE(t->menu_static[0]);
    // A mark in the cache survives another copy at the same size: nothing was rebuilt.
    t->menu_static[1]->pixels[7] = 0xABCDEF;
    t->copy_menu_static(fb, true);
    EXPECT_EQ(fb.pixels[7], 0xABCDEFu);
    t->copy_menu_static(fb, false);  // the other kind has a cache of its own
    ASSERT_TRUE(t->menu_static[0]);
    EXPECT_NE(fb.pixels[7], 0xABCDEFu);
    t->copy_menu_static(fb, true);
    // The mark is still there after the plain copy in between, so switching kinds does not throw
    // the other cache away.
    EXPECT_EQ(fb.pixels[7], 0xABCDEFu);
    // Another size rebuilds it.
    Framebuffer bigger(800, 600);
    t->copy_menu_static(bigger, true);
    // There is one cache per kind, not per size: the 800 x 600 layer took the place of the 640 x
    // 480 one, and the mark went with it.
    EXPECT_EQ(t->menu_static[1]->width, 800u);
    EXPECT_EQ(t->menu_static[1]->height, 600u);
    EXPECT_NE(bigger.pixels[7], 0xABCDEFu);
    // What was copied is the cache, over whatever the frame held.
    std::fill(fb.pixels.begin(), fb.pixels.end(), 0x123456u);
    t->copy_menu_static(fb, false);
    EXPECT_EQ(fb.pixels, t->menu_static[0]->pixels);
}

vornakel::UiControl control(std::uint32_t id, vornakel::UiRect r) {
    vornakel::UiControl c;
    c.id = id;
    c.rect = r;
    // Both rectangles are set alike, so the tests do not depend on which of the two the drawing
    // reads.
    c.abs_rect = r;
    return c;
}
vornakel::DdsImage opaque(std::uint32_t w, std::uint32_t h, std::uint32_t colour) {
    vornakel::DdsImage img;
    img.width = w;
    img.height = h;
    // The top byte is full alpha, so the colour reaches the frame unmixed and can be searched for
    // by its exact value.
    img.pixels.assign(std::size_t{w} * h, 0xFF000000u | colour);
    return img;
}

TEST(MainMenuFrameArt, TitleFrameOnItsControlsElseThePlaceholderShiftedByTheInset) {
    struct Case {
        const char* name;
        bool layout, background, overlay;
        std::int32_t inset;
        std::optional<Box> square, bg_box, overlay_box;
    };
    // At 1080p the scene scale is 2.25 and the centred scene starts at x 240. Control 22 at (100,
    // 40) lands on (225, 90) within it, three pixels further left for this picture. The size comes
    // from a quarter of the picture, not from the 10 x 10 control: 400 x 200 gives 100 x 50,
    // scaled to 225 x 113.
    const Box bg{240 + 225 - 3, 90, 225, 113}, ov{240 + 675, 113, 45, 45};
    const Case cases[] = {
        {"no art", false, false, false, 0, SQUARE_1080, std::nullopt, std::nullopt},
        {"no art, LAN inset", false, false, false, 106, Box{1169 + 106, 149, 461, 461}, std::nullopt, std::nullopt},
        {"layout without pictures", true, false, false, 0, SQUARE_1080, std::nullopt, std::nullopt},
        {"pictures without layout", false, true, true, 0, SQUARE_1080, std::nullopt, std::nullopt},
        {"both", true, true, true, 0, std::nullopt, bg, ov},
        {"background only", true, true, false, 0, std::nullopt, bg, std::nullopt},
        {"overlay only, inset", true, false, true, 50, std::nullopt, std::nullopt, Box{ov.x + 50, ov.y, ov.w, ov.h}},
    };
    for (const Case& c : cases) {
        TestApp t;
        t->glue_art.emplace();
        if (c.layout) {
            vornakel::UiDialog d;
            // Id 22 appears twice, and the expected box is that of the first one, so a duplicate
            // further down the list must not win.
            d.controls = {control(0, {0, 0, 640, 480}), control(22, {100, 40, 10, 10}), control(23, {300, 50, 10, 10}),
                          control(22, {0, 0, 10, 10})};
            t->glue_art->glumain = d;
        }
        if (c.background)
            t->glue_art->mainmenu_titleframe_bg = opaque(400, 200, 0x0000FF);
        if (c.overlay)
            t->glue_art->mainmenu_titleframe_overlay = opaque(80, 80, 0x00FF00);
        Framebuffer fb(1920, 1080);
        t->draw_menu_frame_art(fb, c.inset);
        // This is the colour of the square's outline, which gives its full extent. The check five
        // pixels in from the corner looks at the darker fill. One picture placed by a layout is
        // enough to suppress the square.
        const Box square = bbox(fb, [](std::uint32_t p) { return p == 0x961919; });
        EXPECT_EQ(show(square), show(c.square.value_or(Box{}))) << c.name;
        if (c.square) {
            EXPECT_EQ(at(fb, static_cast<std::uint32_t>(c.square->x + 5), static_cast<std::uint32_t>(c.square->y + 5)),
                      0x060303u)
                << c.name;
        }
        // The background ends at x 687 and the overlay starts at 915, so neither covers the other
        // and both boxes can be found whole.
        EXPECT_EQ(show(bbox(fb, [](std::uint32_t p) { return p == 0x0000FF; })), show(c.bg_box.value_or(Box{}))) << c.name;
        EXPECT_EQ(show(bbox(fb, [](std::uint32_t p) { return p == 0x00FF00; })), show(c.overlay_box.value_or(Box{})))
            << c.name;
    }
}

TEST(MainMenuStatic, TheEtailPictureSitsOnControlOne) {
    for (const bool with_control : {false, true}) {
        TestApp t;
        t->glue_art.emplace();
        vornakel::UiDialog d;
        d.controls = {control(0, {0, 0, 640, 480})};
        if (with_control)
            d.controls.push_back(control(1, {20, 300, 40, 20}));
        t->glue_art->glumain = d;
        t->glue_art->mainmenu_etail = opaque(4, 4, 0xFF00FF);
        Framebuffer fb(1920, 1080);
        t->copy_menu_static(fb, false);
        // The 4 x 4 picture is stretched to its control, unlike the title frame: (20, 300, 40, 20)
        // times 2.25 is (45, 675, 90, 45), moved right by the scene's 240. Without control 1 it is
        // not drawn.
        const Box want = with_control ? Box{240 + 45, 675, 90, 45} : Box{};
        EXPECT_EQ(show(bbox(fb, [](std::uint32_t p) { return p == 0xFF00FF; })), show(want)) << with_control;
    }
}

TEST(MainMenuVersion, TheLocaleField) {
    struct Case {
        const char* code;
        const char* shown;
    };
    // Four ASCII bytes become two lower-case and two upper-case letters and the rest is dropped,
    // as in "en_us" to "en_U". A shorter ASCII code is upper-cased whole. A non-ASCII byte among
    // the first four returns the code unchanged, so that no character is cut in half.
    for (const Case& c : {Case{"enus", "enUS"}, Case{"frfr", "frFR"}, Case{"ENUS", "enUS"}, Case{"abc", "ABC"},
                          Case{"en_us", "en_U"}, Case{"", ""}, Case{"dé_x", "dé_x"}, Case{"zh\xe4", "zh\xe4"},
                          Case{"ab\xc3\xa9x", "ab\xc3\xa9x"}, Case{"enus\xc3\xa9", "enUS"}})
        EXPECT_EQ(version_locale(c.code), c.shown) << c.code;
    EXPECT_EQ(version_text("frfr"), "1.8.4.10257 | frFR | 64-bit");
}

TEST(MainMenuVersion, TheLineEndsAtTheRightOfTheSceneInFontSix) {
    struct Case {
        const char* name;
        bool font, no_text;
    };
    for (const Case& c : {Case{"font 6", true, false}, Case{"no font 6", false, false}, Case{"VK_NO_TEXT", true, true}}) {
        ScopedEnv env{{"VK_NO_TEXT", c.no_text ? "1" : nullptr}};
        TestApp t;
        // In the second case the other slots still hold a font, which shows that the version line
        // does not fall back to one of them.
        for (std::size_t slot = 0; slot < t->fonts.size(); ++slot)
            if (slot != 6 || c.font)
                t->fonts[slot] = vornakel::text::UiFont::load(DEJAVU);
        ASSERT_TRUE(t->fonts[0]) << "fonts-dejavu-core is a package of scripts/setup";
        Framebuffer fb(1920, 1080);
        t->draw_menu_frame_text(fb);
        const Box ink = bbox(fb, [](std::uint32_t p) { return p != 0; });
        if (!c.font || c.no_text) {
            EXPECT_EQ(ink, Box{}) << c.name;
            continue;
        }
        // Scene x 634.33 is pixel 1667; the shadow lies two pixels right and down.
        EXPECT_LE(ink.x + ink.w, 1667 + 2 + 1) << c.name;
        EXPECT_GE(ink.x + ink.w, 1667 - 2) << c.name;
        EXPECT_GE(ink.y, 1040) << c.name;
        EXPECT_LE(ink.y + ink.h, 1080) << c.name;
        // The exact text colour must occur, so a line that consisted of its shadow alone would not
        // pass.
        EXPECT_EQ(bbox(fb, [](std::uint32_t p) { return p == 0xC6DAFF; }) != Box{}, true) << c.name;
    }
}

TEST(MainMenuVersion, VkNoTextDropsLabelsAndVersion) {
    ScopedEnv env{{"VK_NO_TEXT", "1"}};
    TestApp t;
    t->fonts[6] = vornakel::text::UiFont::load(DEJAVU);
    // The font is loaded and an entry hovered, so both calls would have something to draw if the
    // variable were not set.
    t->main_hover = 1;
    Framebuffer fb(1920, 1080);
    t->draw_menu_entries(fb, true);
    t->draw_menu_frame_text(fb);
    EXPECT_EQ(bbox(fb, [](std::uint32_t p) { return p != 0; }), Box{});
}

// Golden main-menu frames with synthetic art, fixed clip frames and the DejaVu fonts, by the
// SHA-256 of their BMP. Look at the frames (VK_GOLDEN_DIR=folder writes them) before updating.
vornakel::DdsImage gradient(std::uint32_t w, std::uint32_t h, std::uint32_t from, std::uint32_t to, std::uint8_t alpha) {
    return testing_app::diagonal_picture(w, h, from, to, alpha);
}

vornakel::video::RgbaFrame ripple(std::uint32_t colour, std::uint8_t alpha) {
    vornakel::video::RgbaFrame f = solid(colour, alpha, 32, 18);
    // Green rises by 4 per column, up to 124 in column 31, so the scaling of the clip shows in the
    // picture. The highest green used below is 0x80, which reaches 252 and does not wrap.
    for (std::size_t i = 0; i < f.rgba.size(); i += 4)
        f.rgba[i + 1] = static_cast<std::uint8_t>(f.rgba[i + 1] + (i / 4) % 32 * 4);
    return f;
}

TEST(MainMenuGolden, TheMainFrameAt640And1920) {
    ScopedEnv env{{"VK_NO_TEXT", nullptr}, {"VK_TEXT_MASKS", nullptr}};
    struct Case {
        const char* name;
        std::uint32_t w, h;
        const char* sha256;
    };
    const Case cases[] = {
        {"main-640", 640, 480, "f0deccd2df132b9a98c5f9f938b6da792d7a542d27eaa80d16dd042356e239bc"},
        {"main-1920", 1920, 1080, "6cc06d96368bdec1dbf88ef85fc51ec5cd0ce2f49af86017f90bd06d4953b21c"},
    };
    for (const Case& c : cases) {
        TestApp t;
        // The hashes depend on how these glyphs are rasterised, so another release of the font can
        // change them without any change in the menu code.
        for (const std::size_t slot : {0u, 1u, 3u, 5u, 6u}) {
            t->fonts[slot] = vornakel::text::UiFont::load(DEJAVU);
            ASSERT_TRUE(t->fonts[slot]) << "fonts-dejavu-core is a package of scripts/setup";
        }
        t->glue_art.emplace();
        t->glue_art->palmm_backgnd = gradient(160, 90, 0x081020, 0x201008, 0xFF);
        t->glue_art->mainmenu_etail = gradient(40, 20, 0x604020, 0x204060, 0x80);
        t->glue_art->mainmenu_titleframe_bg = gradient(600, 400, 0x302010, 0x603020, 0x80);
        t->glue_art->mainmenu_titleframe_overlay = gradient(500, 300, 0x405060, 0x102030, 0x40);
        vornakel::UiDialog d;
        d.controls = {control(0, {0, 0, 640, 480}), control(1, {20, 420, 40, 20}), control(22, {400, 50, 150, 100}),
                      control(23, {420, 70, 120, 70})};
        t->glue_art->glumain = d;
        FakeClips clips;
        // Rows 1 and 3 are translucent and the others opaque. With entry 1 hovered, the frame
        // contains the added idle clips as well as row 3, which is blended.
        t->menu_layers = clips.open({ripple(0x102040, 255), ripple(0x204080, 200), ripple(0x401020, 255),
                                     ripple(0x802040, 160), ripple(0x104010, 255), ripple(0x208020, 255)});
        t->main_hover = 1;
        t->menu_at = 0;
        t->menu_screen = menu::Main{};
        t->locale = "frfr";
        Framebuffer fb(c.w, c.h);
        t->draw_menu(fb, t.clock().now());
        if (const char* dir = std::getenv("VK_GOLDEN_DIR"))
            (void)fb.write_bmp(std::filesystem::path(dir) / (std::string(c.name) + ".bmp"));
        // The hash is taken over the whole BMP, header included, so a frame of another size fails
        // as well as one with a changed pixel.
        EXPECT_EQ(vornakel::to_hex(vornakel::sha256(fb.bmp_bytes())), c.sha256) << c.name;
    }
}

TEST(MainMenuButton, TheConsoleControlOrTheDefaultPlacedByHudRect) {
    TestApp t;
    t->update_view(1920, 1080);
    const auto show_rect = [](vornakel::ui::Rect r) { return fmt::format("{} {} {} {}", r.x, r.y, r.w, r.h); };
    EXPECT_EQ(show_rect(t->menu_button_rect()), show_rect(t->hud_rect("stat_f10", {416, 388, 64, 20})));
    // The literal pins what hud_rect itself returns, which the comparison above cannot. At 2.25
    // the default becomes 936, 873, 144, 45, and x is moved by the full 480 of spare width instead
    // of half of it, so the button keeps to the right.
    EXPECT_EQ(show_rect(t->menu_button_rect()), "1416 873 144 45");

    t->console_art.emplace();
    vornakel::UiDialog other;
    other.controls = {control(0, {0, 0, 640, 480}), control(1, {1, 2, 3, 4})};
    t->console_art->layouts["stat_f11"] = other;  // another layout's control 1 does not count
    vornakel::UiDialog f10;
    f10.controls = {control(0, {0, 0, 640, 480}), control(2, {5, 5, 5, 5}), control(1, {400, 380, 80, 24}),
                    control(1, {0, 0, 8, 8})};
    // The stat_f10 layout is built but not yet installed, so the default still applies although
    // stat_f11 has a control 1.
    EXPECT_EQ(show_rect(t->menu_button_rect()), show_rect(t->hud_rect("stat_f10", {416, 388, 64, 20})));
    t->console_art->layouts["stat_f10"] = f10;
    // The first control with id 1 counts, wherever it stands in the list: the one with id 2 before
    // it and the second id 1 after it are passed over.
    EXPECT_EQ(show_rect(t->menu_button_rect()), show_rect(t->hud_rect("stat_f10", {400, 380, 80, 24})));
    EXPECT_NE(show_rect(t->menu_button_rect()), "1416 873 144 45");
}

}  // namespace
}  // namespace qm_view

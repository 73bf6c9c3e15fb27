// The options widgets' looks and the background plate with its cached layer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include <fmt/format.h>

#include "menu.hpp"
#include "options_widgets.hpp"
#include "qm_view/options_kit.hpp"
#include "qm_view/test_app.hpp"

namespace qm_view {
namespace {

using vornakel::Framebuffer;
using vornakel::text::UiFont;
namespace ui = vornakel::ui;

// Pixels are stored row by row, so (x, y) is at y * width + x. There is no bounds check: a
// negative coordinate would turn into a huge index, so callers pass points inside the frame.
std::uint32_t at(const Framebuffer& fb, std::int32_t x, std::int32_t y) {
    return fb.pixels[static_cast<std::size_t>(y) * fb.width + static_cast<std::size_t>(x)];
}

// Pixels of exactly this colour inside the rectangle.
std::size_t count_colour(const Framebuffer& fb, ui::Rect r, std::uint32_t colour) {
    // The rectangle may hang over any edge of the frame: the loops clip it first, so no lookup
    // leaves the pixel buffer, and an empty or wholly outside rectangle counts 0.
    std::size_t n = 0;
    for (std::int32_t y = std::max(r.y, 0); y < std::min<std::int32_t>(r.y + r.h, fb.height); ++y)
        for (std::int32_t x = std::max(r.x, 0); x < std::min<std::int32_t>(r.x + r.w, fb.width); ++x)
            n += at(fb, x, y) == colour ? 1 : 0;
    return n;
}

TEST(OptionsSlider, KnobSitsOnTheNearestTickOfItsCount) {
    struct Case {
        float value;
        std::uint32_t ticks, tick;
    };
    // The value is spread over ticks - 1 gaps and rounded: 0.58 * 6 = 3.48 gives tick 3, 0.58 * 3
    // = 1.74 gives 2, and the half way 0.5 * 3 = 1.5 goes up to 2. Values below 0 or above 1 stop
    // at the first or last tick.
    const Case cases[] = {{0.58f, 7, 3}, {0.58f, 4, 2}, {0.5f, 4, 2}, {-1.0f, 7, 0}, {2.0f, 7, 6}, {1.0f, 4, 3}};
    for (const Case& c : cases)
        EXPECT_EQ(slider_knob_tick(c.value, c.ticks), c.tick) << c.value << " of " << c.ticks;

    // Drawn: the knob's dot is on tick 3 of 7, and tick 4 keeps its plain inner disk.
    Framebuffer fb(720, 120);
    SliderLook look{100, 600, 50, 0.58f, 1.0f, 20, 80, 7, SLIDER_NORMAL};
    opt_slider_look(fb, nullptr, look, "slow", "fast", 1.0f);
    const auto y = static_cast<std::int32_t>(look.y);
    for (std::uint32_t j = 0; j < 7; ++j) {
        const auto x = static_cast<std::int32_t>(slider_tick_x(look, j));
        // Comparing two booleans checks both directions: tick 3 must have the mark colour and the
        // other six must not.
        EXPECT_EQ(at(fb, x, y) == OPT_MARK, j == 3) << "tick " << j;
        if (j != 3) {
            EXPECT_EQ(at(fb, x, y), OPT_DISK) << "tick " << j;
        }
    }
    // The end texts in the text colour, the left one from x0.
    EXPECT_GT(count_colour(fb, {100, 80, 40, 30}, OPT_LABEL), 0u);
    EXPECT_GT(count_colour(fb, {560, 80, 45, 30}, OPT_LABEL), 0u);
}

TEST(OptionsCheckbox, MarkAndLabelColoursFollowStateAndFlag) {
    struct Case {
        CheckboxLook look;
        std::uint32_t mark;   // at the box centre
        std::uint32_t label;  // the label's bitmap pixels
    };
    // The mark follows checked and enabled alone. white_label replaces the label colour even on a
    // disabled box, but leaves the mark dimmed.
    const Case cases[] = {
        {{.checked = true, .enabled = true}, OPT_MARK, OPT_LABEL},
        {{.checked = true, .enabled = false}, OPT_MARK_OFF, OPT_LABEL_OFF},
        {{.checked = false, .enabled = true}, 0x000000, OPT_LABEL},
        {{.checked = true, .enabled = false, .white_label = true}, OPT_MARK_OFF, OPT_WHITE},
        {{.checked = false, .enabled = true, .white_label = true}, 0x000000, OPT_WHITE},
    };
    for (const Case& c : cases) {
        Framebuffer fb(400, 60);
        opt_checkbox(fb, nullptr, 10, 10, 29, "Music Volume", c.look);
        const std::string what = fmt::format("checked {} enabled {} white {}", c.look.checked, c.look.enabled,
                                             c.look.white_label);
        // The box starts at 10 and is 29 wide, so its middle pixel is 10 + 29 / 2 = 24 on both
        // axes.
        EXPECT_EQ(at(fb, 10 + 14, 10 + 14), c.mark) << what;
        // The label starts 13 pixels after the box, at 10 + 29 + 13 = 52, and the rectangle runs
        // from there to the frame's right edge at 400, keeping the mark out of the count.
        const ui::Rect label{52, 0, 348, 60};
        EXPECT_GT(count_colour(fb, label, c.label), 20u) << what;
        // Finding the expected colour isn't enough, as a label drawn in two colours would pass;
        // the other two must be absent.
        for (std::uint32_t other : {OPT_LABEL, OPT_LABEL_OFF, OPT_WHITE})
            if (other != c.label) {
                EXPECT_EQ(count_colour(fb, label, other), 0u) << what << " " << std::hex << other;
            }
    }
}

TEST(OptionsCheckbox, InfoDiskNeedsTheFont) {
    const auto draw = [](UiFont* font, bool info) {
        Framebuffer fb(500, 60);
        opt_checkbox(fb, font, 10, 10, 29, "Hardware Cursor", {.checked = true, .info = info});
        return fb.pixels;
    };
    // Without a font the info flag changes no pixel at all.
    EXPECT_EQ(draw(nullptr, true), draw(nullptr, false));
    auto font = testing_app::dejavu();
    ASSERT_TRUE(font);
    const auto with = draw(&*font, true), without = draw(&*font, false);
    EXPECT_NE(with, without);
    // The disk lies after the label: nothing left of the label's end changes.
    const float end = 10 + 29 + 13 + opt_text_width(&*font, "Hardware Cursor", 23.8f);
    // The frame is 500 wide, so i % 500 is the pixel's column. The first changed pixel at or
    // before the label's end stops the test.
    for (std::size_t i = 0; i < with.size(); ++i)
        if (with[i] != without[i]) {
            ASSERT_GT(static_cast<float>(i % 500), end) << "pixel " << i;
        }
}

TEST(OptionsText, SizeTiersSplitAtTheirBounds) {
    struct Case {
        float requested, k, size, baseline;
    };
    // Both bounds belong to the tier above them: 21.5 already gives 23.8, and 27 gives 29.9. They
    // scale with k, as do the results: at k = 0.5 a request of 10.75 counts as 21.5 and gives 23.8
    // * 0.5 = 11.9 with baseline 15.4 * 0.5 = 7.7.
    const Case cases[] = {
        {21.4f, 1, 20.7f, 14.25f},  {21.5f, 1, 23.8f, 15.4f},      {26.99f, 1, 23.8f, 15.4f},
        {27, 1, 29.9f, 20.5f},      {10.7f, 0.5f, 10.35f, 7.125f}, {10.75f, 0.5f, 11.9f, 7.7f},
        {13.5f, 0.5f, 14.95f, 10.25f},
    };
    for (const Case& c : cases) {
        const TierSize t = size_tier(c.requested, c.k);
        EXPECT_FLOAT_EQ(t.size, c.size) << c.requested << " at " << c.k;
        EXPECT_FLOAT_EQ(t.baseline, c.baseline) << c.requested << " at " << c.k;
    }
}

TEST(OptionsText, RightAlignedTextEndsAtItsEdge) {
    auto font = testing_app::dejavu();
    ASSERT_TRUE(font);
    // The cast gives both list entries the same type, without which the loop's list could not be
    // deduced.
    for (UiFont* f : {&*font, static_cast<UiFont*>(nullptr)}) {
        Framebuffer fb(400, 60);
        opt_text_right(fb, f, 300, 10, "100%", 24, OPT_WHITE, 1.0f);
        // These start values mean "nothing drawn yet": a blank frame leaves hi at -1, which the
        // assertion after the scan catches.
        std::int32_t lo = 400, hi = -1;
        for (std::int32_t y = 0; y < 60; ++y)
            for (std::int32_t x = 0; x < 400; ++x)
                if (at(fb, x, y) != 0) {
                    lo = std::min(lo, x);
                    hi = std::max(hi, x);
                }
        ASSERT_GE(hi, 0);
        if (f) {
            EXPECT_LE(hi, 302);
            EXPECT_GE(hi, 290);
        } else {
            // Not measured: the first glyph's cell starts at the edge.
            EXPECT_GE(lo, 300);
            // 324 is the edge plus the requested size of 24, so the first lit column must come
            // within one text size of the edge.
            EXPECT_LT(lo, 324);
        }
    }
}

TEST(OptionsDropdown, OnlyAnEnabledBoxHasItsArrow) {
    for (bool enabled : {true, false}) {
        Framebuffer fb(600, 60);
        opt_dropdown(fb, nullptr, 10, 516, "Windowed", 5, 1.0f, enabled);
        // The arrow's top rows, around its centre x.
        const std::int32_t cx = 10 + 516 - 26, row = 5 + 18;
        const std::uint32_t p = at(fb, cx, row);
        if (enabled) {
            // Red and green are only held to a threshold, so the arrow's exact shade is free to
            // vary, while a disabled box must leave this pixel fully black.
            EXPECT_GT((p >> 16) & 0xFF, 100u);
            EXPECT_GT((p >> 8) & 0xFF, 100u);
        } else {
            EXPECT_EQ(p, 0u);
        }
        EXPECT_GT(count_colour(fb, {10, 0, 200, 60}, enabled ? OPT_DROP_TEXT : OPT_LABEL_OFF), 20u);
    }
}

TEST(OptionsPlate, CurrentTabOpensIntoTheContentFrame) {
    // At k = 0.5 the content frame's left edge (844.9..847.9) covers column 423 whole.
    for (std::uint8_t tab = 0; tab < 5; ++tab) {
        Framebuffer fb(1280, 720);
        draw_options_plate(fb, {0, 0.5f, 0.5f}, OPTIONS_TAB_TOPS, tab);
        for (std::uint8_t other = 0; other < 5; ++other) {
            const auto row = static_cast<std::int32_t>((OPTIONS_TAB_TOPS[other] + 60) * 0.5f);
            // The frame's edge is sampled beside every tab, 60 layout units below its top. The
            // ring colour must be broken at the current tab and unbroken at the other four.
            EXPECT_EQ(at(fb, 423, row) == OPT_RING, other != tab) << "tab " << int(tab) << " row of " << int(other);
        }
    }
}

// A grey frame with a brighter band, so that both the darkening and the frames show.
Framebuffer backdrop(std::uint32_t w, std::uint32_t h) {
    Framebuffer fb(w, h);
    // Bands are 40 rows high: rows 0 to 39 get 0x405060, rows 40 to 79 get 0x808080, and so on.
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
            fb.pixels[y * w + x] = (y / 40) % 2 ? 0x808080 : 0x405060;
    return fb;
}

TEST(OptionsPlate, CachedLayerMatchesTheGoldenPicturePerTab) {
    const char* pictures = std::getenv("VK_OPTIONS_PICTURES");
    const std::array<std::string, 5> golden = {
        "d903124346520a85", "c70fb1373c676f91", "f744ebb52c84c740", "76bcc14bfd7c0337", "f28dfb1fbc4f936c",
    };
    // One App serves all five tabs, so a layer kept from the previous tab would show up as a wrong
    // hash.
    testing_app::TestApp t;
    for (std::uint8_t tab = 0; tab < 5; ++tab) {
        Framebuffer fb = backdrop(1280, 720);
        t->draw_options_background(fb, tab);
        // The picture is written before the hash is compared, so a changed plate can be looked at
        // even when the check fails.
        if (pictures) {
            ASSERT_TRUE(fb.write_bmp(fmt::format("{}/plate-{}.bmp", pictures, tab)));
        }
        EXPECT_EQ(testing_app::pixel_hash(fb), golden[tab]) << "tab " << int(tab);
        // The layer gives the picture drawing the plate directly would, within a step of rounding.
        Framebuffer direct = backdrop(1280, 720);
        draw_options_plate(direct, {0, 0.5f, 0.5f}, OPTIONS_TAB_TOPS, tab);
        // The largest difference is taken per 8-bit channel, since whole pixels would mislead:
        // 0x010000 and 0x00FFFF differ by 1 as numbers but by 255 in two channels. The casts to
        // int keep a negative difference from wrapping.
        int worst = 0;
        for (std::size_t i = 0; i < fb.pixels.size(); ++i)
            for (int s = 0; s < 24; s += 8)
                worst = std::max(worst, std::abs(int((fb.pixels[i] >> s) & 0xFF) - int((direct.pixels[i] >> s) & 0xFF)));
        EXPECT_LE(worst, 2) << "tab " << int(tab);
    }
}

TEST(OptionsPlate, LayerIsRebuiltOnlyForANewSizeOrTab) {
    testing_app::TestApp t;
    Framebuffer fb(1280, 720);
    t->draw_options_background(fb, 1);
    ASSERT_TRUE(t->options_layer);
    // The key is copied, because the later draws replace the one in options_layer.
    const std::string first = t->options_layer->first;
    // This address only identifies the buffer and is never read through, as a rebuild may free
    // what it points to.
    const std::uint32_t* cached = t->options_layer->second.add.data();
    t->draw_options_background(fb, 1);
    EXPECT_EQ(t->options_layer->second.add.data(), cached);  // reused, not rebuilt
    t->draw_options_background(fb, 2);
    EXPECT_NE(t->options_layer->first, first);
    const std::string second = t->options_layer->first;
    // Only the width changes here and the tab stays 2, so the new key must come from the size.
    Framebuffer wide(1600, 720);
    t->draw_options_background(wide, 2);
    EXPECT_NE(t->options_layer->first, second);
    // A tab past the last one draws the last.
    t->draw_options_background(wide, 9);
    // Drawing alters the frame in place, so each call gets its own fresh backdrop; sharing one
    // would darken it twice.
    Framebuffer a = backdrop(1600, 720), b = backdrop(1600, 720);
    t->draw_options_background(a, 9);
    t->draw_options_background(b, 4);
    EXPECT_EQ(a.pixels, b.pixels);
}

}  // namespace
}  // namespace qm_view

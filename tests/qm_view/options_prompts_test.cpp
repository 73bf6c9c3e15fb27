// The options screen's pop-up layers, the reset prompt with its defaults, and the APM commit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>

#include <fmt/format.h>

#include "fixtures/temp_dir.hpp"
#include "fixtures/ttf.hpp"
#include "menu.hpp"
#include "options_widgets.hpp"
#include "qm_view/options_kit.hpp"
#include "qm_view/test_app.hpp"

namespace qm_view {
namespace {

using panewick::Key;
using vornakel::Framebuffer;
namespace menu = vornakel::menu;
namespace profile = vornakel::profile;
namespace ui = vornakel::ui;

// Rows follow one another without gaps: at width 1280 the pixel (920, 236) is number 236 * 1280 +
// 920 = 303000. Both coordinates must lie inside the picture.
std::uint32_t at(const Framebuffer& fb, std::int32_t x, std::int32_t y) {
    return fb.pixels[static_cast<std::size_t>(y) * fb.width + static_cast<std::size_t>(x)];
}

void maybe_write(const Framebuffer& fb, std::string_view name) {
    // Writes pictures to look at when the variable names a folder, and does nothing otherwise. A
    // failed write fails the test, but ASSERT returns from this helper alone and the caller goes
    // on to its own checks.
    if (const char* dir = std::getenv("VK_OPTIONS_PICTURES")) {
        ASSERT_TRUE(fb.write_bmp(fmt::format("{}/{}.bmp", dir, name)));
    }
}

Framebuffer grey(std::uint32_t w, std::uint32_t h) {
    Framebuffer fb(w, h);
    // A flat colour that the tests look for again: where it is still found, nothing was painted.
    std::fill(fb.pixels.begin(), fb.pixels.end(), 0x607080u);
    return fb;
}

// ---- APM commit ----

TEST(OptionsApm, CommitReadsNumbersClampsAndAlwaysEndsEditing) {
    struct Case {
        const char* text;
        // 42 is the threshold from before the commit, so in this table it means that the text was
        // refused.
        float expected;
    };
    // The whole text has to be a number: blanks, trailing letters, hex and every spelling of nan
    // are refused. What is read is held to 0 to 1000, so 1200, inf and the overflowing 1e400 give
    // 1000, while -3, -inf and the vanishing 1e-400 give 0.
    const Case cases[] = {
        {"1200", 1000}, {"007", 7},    {"1e3", 1000}, {"inf", 1000}, {"-inf", 0},     {"INFINITY", 1000},
        {"+5", 5},      {"-3", 0},     {"2.5", 2.5f}, {"1e400", 1000}, {"1e-400", 0}, {"12a", 42},
        {"", 42},       {" 5", 42},    {"5 ", 42},    {"nan", 42},   {"-NaN", 42},   {"0x10", 42},
        {"+-5", 42},    {"nan(1)", 42}, {"e3", 42},
    };
    for (const Case& c : cases) {
        testing_app::TestApp t;
        t->live_options.apm_threshold = 42;
        t->apm_input = c.text;
        t->commit_apm_input();
        EXPECT_FLOAT_EQ(t->live_options.apm_threshold, c.expected) << '"' << c.text << '"';
        // Checked for refused texts too: the field closes whether or not the number was taken.
        EXPECT_FALSE(t->apm_input.has_value()) << c.text;
    }
    testing_app::TestApp t;
    t->live_options.apm_threshold = 42;
    t->commit_apm_input();  // not editing: nothing to take
    EXPECT_FLOAT_EQ(t->live_options.apm_threshold, 42);
}

// ---- reset prompt input ----

using Pointer = std::optional<std::pair<std::int32_t, std::int32_t>>;
// With the defaults a frame has no pointer and the button up, so the keys alone decide.
MenuInput frame(std::vector<Key> keys, Pointer pointer = std::nullopt, bool down = false) {
    MenuInput in;
    in.keys = std::move(keys);
    in.pointer = pointer;
    in.left_down = down;
    return in;
}

struct Prompt {
    testing_app::TestApp t;
    Prompt() {
        // The content is 2560 reference units wide, and the 3000 pixels leave (3000 - 2560) / 2 =
        // 220 on each side. One pixel per unit lets the tests hit box edges exactly.
        t->menu_geometry = menu::frame_geometry(3000, 1440);  // k = 1, content from x 220
        t->options_reset_prompt = true;
        // Twice the default, so that restored() can tell a restore from a prompt that was merely
        // closed.
        t->live_options.game_speed = 2.0f;
    }
    // Looks at the game speed alone, so it answers just for tabs whose reset covers that setting,
    // such as tab 0.
    bool restored() { return t->live_options.game_speed == 1.0f; }
};

TEST(OptionsReset, LastDecidingKeyOfTheFrameWins) {
    struct Case {
        std::vector<Key> keys;
        bool closed, restored;
    };
    // Enter, the keypad's Enter and Space restore, Escape closes without restoring, and A and Tab
    // decide nothing. So Escape then Enter restores, Enter then Escape does not, and an A after
    // Space leaves the Space in force.
    const Case cases[] = {
        {{Key::Escape, Key::Enter}, true, true},
        {{Key::Enter, Key::Escape}, true, false},
        {{Key::NumPadEnter}, true, true},
        {{Key::Space, Key::A}, true, true},
        {{Key::A, Key::Tab}, false, false},
        {{}, false, false},
    };
    for (const Case& c : cases) {
        Prompt p;
        p.t->handle_options_reset(frame(c.keys), 0);
        EXPECT_EQ(!p.t->options_reset_prompt, c.closed) << c.keys.size();
        EXPECT_EQ(p.restored(), c.restored) << c.keys.size();
        // One sound for closing the prompt, even when two keys of the frame each decided
        // something.
        EXPECT_EQ(p.t.sounds().size(), c.closed ? 1u : 0u);
        // Guards back(), which must not be called on an empty list.
        if (c.closed) {
            EXPECT_EQ(p.t.sounds().back(), "ui_click");
        }
    }
}

TEST(OptionsReset, PointerIsHandledBeforeTheKeys) {
    // Continue at reference (996, 813, 360 x 66) with the content box from x 220.
    Prompt p;
    // The press restores and the Escape of the same frame no longer has a say: otherwise the speed
    // would have stayed at 2.0 or a second click been heard.
    p.t->handle_options_reset(frame({Key::Escape}, std::pair{220 + 1000, 820}, true), 0);
    EXPECT_TRUE(p.restored());
    EXPECT_FALSE(p.t->options_reset_prompt);
    EXPECT_EQ(p.t.sounds(), std::vector<std::string>{"ui_click"});
    EXPECT_TRUE(p.t->button_latch);

    // A press on nothing sets the latch and leaves the keys to decide.
    Prompt q;
    q.t->handle_options_reset(frame({Key::Enter}, std::pair{220 + 10, 10}, true), 0);
    EXPECT_TRUE(q.restored());
    EXPECT_TRUE(q.t->button_latch);
}

TEST(OptionsReset, HitBoxesEndBeforeTheirFarEdge) {
    struct Case {
        std::int32_t x, y;
        bool closed, restored;
    };
    // Three boxes are walked along their edges: the close mark from (1815, 447), 50 units square,
    // the button at (1387, 813) that closes without restoring, and Continue at (996, 813), both
    // 360 x 66. The first and last pixel of a box answer and the next one does not: Continue takes
    // 1355 but not 996 + 360 = 1356.
    const Case cases[] = {
        {1815, 447, true, false},  {1864, 496, true, false},  {1814, 447, false, false}, {1865, 470, false, false},
        {1840, 497, false, false}, {1387, 813, true, false},  {1746, 878, true, false},  {1747, 850, false, false},
        {996, 813, true, true},    {1355, 878, true, true},   {1356, 850, false, false}, {996, 879, false, false},
    };
    for (const Case& c : cases) {
        Prompt p;
        // The 220 moves the reference x to where the content starts; y needs no shift in this
        // window.
        p.t->handle_options_reset(frame({}, std::pair{220 + c.x, c.y}, true), 0);
        EXPECT_EQ(!p.t->options_reset_prompt, c.closed) << c.x << "," << c.y;
        EXPECT_EQ(p.restored(), c.restored) << c.x << "," << c.y;
    }
}

TEST(OptionsReset, ButtonHeldFromBeforeThePromptDoesNothing) {
    Prompt p;
    p.t->button_latch = true;  // held since the Restore click
    const std::pair<std::int32_t, std::int32_t> on_continue{220 + 1100, 840};
    // Held over two frames and moved onto Continue, then released there.
    p.t->handle_options_reset(frame({}, std::pair{220 + 10, 10}, true), 0);
    // Moving onto the button while still holding is not a press, and neither is letting go there
    // in the next frame.
    p.t->handle_options_reset(frame({}, on_continue, true), 0);
    p.t->handle_options_reset(frame({}, on_continue, false), 0);
    EXPECT_TRUE(p.t->options_reset_prompt);
    EXPECT_FALSE(p.restored());
    EXPECT_TRUE(p.t.sounds().empty());
    // Seeing the button up is what clears the latch and makes the next press count.
    EXPECT_FALSE(p.t->button_latch);
    // A fresh press now counts.
    p.t->handle_options_reset(frame({}, on_continue, true), 0);
    EXPECT_TRUE(p.restored());
}

// Every setting moved off its default, so that a restore shows which ones it wrote.
profile::GameOptions moved_options() {
    profile::GameOptions o;
    for (const profile::OptionKey& k : profile::OPTION_KEYS) {
        switch (k.kind) {
        case profile::OptionKind::F32: put_option(o, k, 0.123f); break;
        case profile::OptionKind::Choice: put_option(o, k, 1); break;
        // A switch has just two values, so the one to write depends on its default, while the
        // other kinds take a fixed value.
        case profile::OptionKind::Switch: put_option(o, k, option_value(o, k) != 0 ? 0 : 1); break;
        }
    }
    return o;
}

TEST(OptionsReset, EachTabRestoresExactlyItsSettings) {
    // Used three times below: for tab 0 and for the numbers 5 and 255, which are past the last tab
    // and are treated as Speed.
    const std::set<std::string> speed = {"game_speed",           "key_scroll",    "mouse_scroll", "mouse_sensitivity",
                                         "use_mouse_sensitivity", "mouse_scaling", "hardware_cursor"};
    const std::vector<std::pair<std::uint8_t, std::set<std::string>>> cases = {
        {0, speed},
        {1, {"music_volume", "sfx_volume", "music_enabled", "sfx_enabled", "unit_speech", "unit_acks",
             "sound_background", "building_sounds", "cinematic_subtitles", "subtitles", "original_voice_overs",
             "original_release_campaign"}},
        {2, {"video_fps_cap", "video_vsync", "video_hd", "video_environment", "video_lighting", "video_smooth_turning",
             "video_shadow_stacking", "video_pillarbox", "video_fps_limit", "video_sd_filter"}},
        {3, {"game_timer", "game_color_cycling", "game_language_filter", "game_bonus_skins", "game_friend_notifications",
             "show_fps", "portraits", "minimap_position", "apm_threshold", "apm_display", "apm_alert", "apm_color_text",
             "apm_play_sound"}},
        {4, {"network_prefer_6112", "network_latency"}},
        {5, speed},
        {255, speed},
    };
    const profile::GameOptions defaults;
    for (const auto& [tab, written] : cases) {
        Prompt p;
        p.t->live_options = moved_options();
        // The tab comes in as an argument, so no options screen has to be open for this.
        p.t->handle_options_reset(frame({Key::Enter}), tab);
        // Goes through every key in the table and not just the listed ones, so a reset that writes
        // a setting of another tab fails just as one that forgets its own.
        for (const profile::OptionKey& k : profile::OPTION_KEYS) {
            // A setting outside the tab's list must still have its moved value; a new
            // moved_options() supplies it, as the prompt's own copy has been changed.
            const float want = written.contains(std::string(k.key)) ? option_value(defaults, k)
                                                                     : option_value(moved_options(), k);
            EXPECT_FLOAT_EQ(option_value(p.t->live_options, k), want) << "tab " << int(tab) << " " << k.key;
        }
    }
}

// ---- reset prompt drawing ----

TEST(OptionsReset, PromptPictureAndTabBodies) {
    testing_app::TestApp t;
    ASSERT_TRUE(testing_app::load_options_fonts(t.app()));
    Framebuffer fb = grey(1280, 720);
    t->draw_options_reset(fb, 1);
    maybe_write(fb, "reset-sound");
    // The hash covers every pixel, so any change to the drawing or to the font file changes it.
    // The picture written just before helps to judge such a change by eye.
    EXPECT_EQ(testing_app::pixel_hash(fb), "7fcea2caa0dc2197");
    // The close mark's centre at reference (1840, 472).
    EXPECT_EQ(at(fb, 920, 236), 0xDCDCDCu);

    // The Network body falls back to its own sentence; a tab past the last asks about Speed.
    const auto by_body = [&](std::string_view body) {
        Framebuffer f = grey(1280, 720);
        ui::fill_alpha_rect(f, 0, 0, 1280, 720, 153);
        t->draw_confirm_dialog(f, body, {744, 490, 1076, 460}, true);
        return f.pixels;
    };
    const auto by_tab = [&](std::uint8_t tab) {
        Framebuffer f = grey(1280, 720);
        t->draw_options_reset(f, tab);
        return f.pixels;
    };
    EXPECT_EQ(by_tab(4), by_body("Reset network settings?"));
    EXPECT_EQ(by_tab(9), by_body("Reset speed settings?"));
    // Shows that the sentence does reach the pixels. If no text were drawn, the two equal pairs
    // above would pass for any wording.
    EXPECT_NE(by_tab(4), by_body("Reset speed settings?"));

    // Without the close mark nothing is painted there.
    Framebuffer plain(1280, 720);
    t->draw_confirm_dialog(plain, "Reset speed settings?", {744, 490, 1076, 460}, false);
    EXPECT_NE(at(plain, 920, 236), 0xDCDCDCu);
}

// ---- pop-up layers ----

TEST(OptionsTooltip, BoxStandsAboveItsAnchorInsideTheWidth) {
    for (const OptionsTooltip& tip : OPTIONS_TOOLTIPS) {
        // The height is 18 for each line plus 16, so one line gives 34 and three give 70. The box
        // grows upward: its bottom stays 6 above the anchor line.
        const RefBox one = tooltip_box(tip, 1);
        EXPECT_FLOAT_EQ(one.h, 34) << tip.key;
        EXPECT_FLOAT_EQ(one.y + one.h, tip.anchor_y - 6) << tip.key;
        EXPECT_FLOAT_EQ(one.x, tip.anchor_x) << tip.key;
        EXPECT_FLOAT_EQ(tooltip_box(tip, 3).h, 70) << tip.key;
    }
    OptionsTooltip far = OPTIONS_TOOLTIPS[0];
    // A box 482 wide at 2300 would end at 2782, past the 2560 of the content. It is pushed left to
    // end 12 short of the edge, at 2560 - 482 - 12 = 2066; an anchor at 2 is moved right to 8.
    far.anchor_x = 2300;
    EXPECT_FLOAT_EQ(tooltip_box(far, 1).x, 2560 - 482 - 12);
    far.anchor_x = 2;
    EXPECT_FLOAT_EQ(tooltip_box(far, 1).x, 8);
}

TEST(OptionsTooltip, OnlyTheListedAreasOfSpeedAndVideoHaveOne) {
    struct Case {
        std::uint8_t tab;
        float x, y;
        const char* key;  // empty: none
    };
    // The point (1500, 350) answers on tab 0 but not on tabs 1 and 2, as an area belongs to its
    // tab; 23 units lower on tab 0 there is nothing either.
    const Case cases[] = {
        {0, 1500, 350, "glue_optionsPanel_speed_tooltip_mouseSensitivity"},
        {0, 1456, 494, "glue_optionsPanel_speed_tooltip_mouseScaling"},
        {0, 2019, 636, "optionsPanel_speed_mouseConfine_tooltip"},
        {0, 1500, 560, ""},  // the Hardware Cursor row
        {0, 2020, 350, ""},
        {0, 1500, 373, ""},
        {2, 900, 340, "glue_optionsPanel_video_tooltip_gamma"},
        {1, 1500, 350, ""},
        {2, 1500, 350, ""},
        {3, 900, 350, ""},
    };
    for (const Case& c : cases) {
        const OptionsTooltip* tip = tooltip_at(c.tab, c.x, c.y);
        // No tooltip comes back as a null pointer, turned into an empty string here so that both
        // outcomes compare in one line.
        EXPECT_EQ(tip ? std::string(tip->key) : std::string(), c.key) << int(c.tab) << " " << c.x << "," << c.y;
    }
}

TEST(OptionsTooltip, WrapsAtWhiteSpaceWithinTheWidth) {
    using Lines = std::vector<std::string>;
    // Seven characters fit in the width of 35 and the full eleven do not. Below, a word too wide
    // for the line gets one to itself and is not split, runs of blanks shrink to one space, and
    // blanks alone give no line at all.
    EXPECT_EQ(wrap_tooltip(nullptr, "aaa bbb ccc", 10, 35), (Lines{"aaa bbb", "ccc"}));
    EXPECT_EQ(wrap_tooltip(nullptr, "a verylongword b", 10, 20), (Lines{"a", "verylongword", "b"}));
    EXPECT_EQ(wrap_tooltip(nullptr, "  one\ttwo  ", 10, 100), (Lines{"one two"}));
    EXPECT_TRUE(wrap_tooltip(nullptr, " ", 10, 100).empty());
    auto font = testing_app::dejavu();
    ASSERT_TRUE(font);
    const std::string text(OPTIONS_TOOLTIPS[2].fallback);
    const Lines lines = wrap_tooltip(&*font, text, 12.45f, 231);
    // Makes sure that the text really was broken, or the width check in the loop would say little
    // about wrapping.
    ASSERT_GE(lines.size(), 2u);
    std::string joined;
    for (const std::string& l : lines) {
        EXPECT_LE(vornakel::text::UiFont::measure_web(font->data(), l, 12.45f, 0), 231) << l;
        joined += (joined.empty() ? "" : " ") + l;
    }
    // The lines put together again give the text back, so no word was lost, repeated or cut in
    // two.
    EXPECT_EQ(joined, text);
}

TEST(OptionsTooltip, DrawnAboveItsAnchorWhileHovered) {
    testing_app::TestApp t;
    ASSERT_TRUE(testing_app::load_options_fonts(t.app()));
    // k = 0.5; the box stands 6 reference units above the anchor line at 260.
    const OptionsTooltip& tip = OPTIONS_TOOLTIPS[0];
    // Wraps the text as the drawing is expected to, 20 units narrower than the box and at half
    // scale, because the top edge depends on the number of lines.
    const std::size_t lines =
        wrap_tooltip(&*t->fonts[0], std::string(tip.fallback), 12.45f, (tip.width - 20) * 0.5f).size();
    ASSERT_GE(lines, 1u);
    // With three lines, for example, 260 - 6 - 54 - 16 = 184 gives pixel row 92, and the bottom
    // edge is 254 / 2 = 127.
    const auto top = static_cast<std::int32_t>(std::lround((260 - 6 - 18.0 * lines - 16) * 0.5));
    const auto bottom = static_cast<std::int32_t>(std::lround(254 * 0.5));
    for (bool hovered : {true, false}) {
        Framebuffer fb = grey(1280, 720);
        // Over the sensitivity row, or over the Hardware Cursor row, which has no tooltip.
        t->pointer = hovered ? std::pair{750, 175} : std::pair{750, 276};
        t->draw_options_tooltip(fb, 0);
        // Comparing with hovered covers both turns: the outline must be there with the pointer on
        // the row and absent without it. The pixel rows just outside the box keep the grey either
        // way.
        EXPECT_EQ(at(fb, 740, top) == OPT_RING, hovered);
        EXPECT_EQ(at(fb, 740, bottom - 1) == OPT_RING, hovered);
        EXPECT_EQ(at(fb, 740, top - 1), 0x607080u);
        EXPECT_EQ(at(fb, 740, bottom), 0x607080u);
        // Halfway down and well to the right, at a spot that has to be free of text, so the plain
        // fill shows.
        EXPECT_EQ(at(fb, 968, (top + bottom) / 2) == 0x020204u, hovered);
    }
    // Without a pointer nothing can be hovered, and the picture must stay exactly as it was.
    t->pointer.reset();
    Framebuffer fb = grey(1280, 720);
    t->draw_options_tooltip(fb, 0);
    EXPECT_EQ(fb.pixels, grey(1280, 720).pixels);
}

// Pixels of a list row's band that are neither the box nor its outline.
std::size_t row_ink(const Framebuffer& fb, const ListLayout& list, std::size_t row, float k) {
    // The band is taken in on all sides to keep the box's outline and the neighbouring rows out. A
    // row from 463.5 to 508.5 at half scale covers pixel rows 234 to 252 here.
    const auto y0 = static_cast<std::int32_t>(std::ceil((list.top + list.row_height * row) * k)) + 2;
    const auto y1 = static_cast<std::int32_t>((list.top + list.row_height * (row + 1)) * k) - 1;
    const auto x0 = static_cast<std::int32_t>(list.x * k) + 2, x1 = static_cast<std::int32_t>((list.x + 516) * k) - 2;
    std::size_t n = 0;
    for (std::int32_t y = y0; y < y1; ++y)
        for (std::int32_t x = x0; x < x1; ++x)
            n += at(fb, x, y) != 0x020204u && at(fb, x, y) != OPT_RING ? 1 : 0;
    return n;
}

// The sample font with the four characters of the first Chinese row added to its square.
vornakel::Bytes cjk_sample() {
    auto spec = vornakel::fixtures::sample_ttf_spec();
    // These characters share the glyph of the sample's square, so a row drawn with this face
    // leaves ink that is easy to count.
    for (char32_t c : {U'\u7b80', U'\u4f53', U'\u4e2d', U'\u6587'})
        spec.glyphs[vornakel::fixtures::SAMPLE_SQUARE].chars.push_back(c);
    return vornakel::fixtures::wrap_ttc(vornakel::fixtures::write_ttf(spec));
}

TEST(OptionsList, FallbackFaceFillsSlotSevenFromTheFirstCandidateThatLoads) {
    vornakel::fixtures::TempDir dir;
    const vornakel::Bytes ttc = cjk_sample();
    vornakel::fixtures::write_file(dir.path() / "good.ttc", ttc);
    // The first 100 bytes alone: it starts as a proper font file does but ends too early to load.
    vornakel::fixtures::write_file(dir.path() / "cut.ttc", vornakel::Bytes(ttc.begin(), ttc.begin() + 100));
    const std::string junk = "not a font at all";
    vornakel::fixtures::write_file(dir.path() / "junk.ttc", vornakel::Bytes(junk.begin(), junk.end()));
    struct Case {
        std::vector<std::string> files;
        bool loaded;
    };
    // A file that is missing, cut short or no font is passed over and the search goes on; with
    // nothing left slot 7 stays empty.
    const Case cases[] = {
        {{"missing.ttc", "good.ttc"}, true},
        {{"cut.ttc", "junk.ttc", "good.ttc"}, true},
        {{}, false},
        {{"missing.ttc"}, false},
        {{"cut.ttc"}, false},
        {{"junk.ttc"}, false},
    };
    for (const Case& c : cases) {
        testing_app::TestApp t;
        ASSERT_TRUE(testing_app::load_options_fonts(t.app()));
        // Drops the paths the app starts with, so fonts installed on the machine cannot change the
        // result.
        t->cjk_font_candidates.clear();
        for (const std::string& f : c.files)
            t->cjk_font_candidates.push_back(dir.path() / f);
        t->options_drop = menu::OptionsDrop::Language;
        Framebuffer fb(1280, 720);
        t->draw_options_list(fb);
        // Set after a search without success as well, which is what keeps the next draw from
        // searching again.
        EXPECT_TRUE(t->cjk_font_tried);
        EXPECT_EQ(t->fonts[7].has_value(), c.loaded) << c.files.size();
        // English always shows; the Chinese rows only through the fallback face.
        EXPECT_GT(row_ink(fb, LANGUAGE_LIST, 0, 0.5f), 0u);
        EXPECT_GT(row_ink(fb, LANGUAGE_LIST, 12, 0.5f), 0u);  // Cyrillic is in slot 0
        EXPECT_EQ(row_ink(fb, LANGUAGE_LIST, 7, 0.5f) > 0, c.loaded) << c.files.size();
        EXPECT_EQ(row_ink(fb, LANGUAGE_LIST, 10, 0.5f) > 0, c.loaded) << c.files.size();
    }
}

TEST(OptionsList, FallbackSearchRunsOncePerRunAndOnlyForTheLanguageList) {
    vornakel::fixtures::TempDir dir;
    testing_app::TestApp t;
    ASSERT_TRUE(testing_app::load_options_fonts(t.app()));
    // The file does not exist yet, so the search below finds nothing.
    t->cjk_font_candidates = {dir.path() / "later.ttc"};
    Framebuffer fb(1280, 720);
    t->options_drop = menu::OptionsDrop::DisplayMode;
    t->draw_options_list(fb);
    EXPECT_FALSE(t->cjk_font_tried);
    t->options_drop = menu::OptionsDrop::Language;
    t->draw_options_list(fb);
    EXPECT_TRUE(t->cjk_font_tried);
    // The file is there now, but the search has been made: drawing once more must leave slot 7
    // empty.
    vornakel::fixtures::write_file(dir.path() / "later.ttc", cjk_sample());
    t->draw_options_list(fb);
    EXPECT_FALSE(t->fonts[7].has_value());
    // Without slot 0 the box stays but no row has text.
    t->fonts[0].reset();
    Framebuffer bare(1280, 720);
    t->draw_options_list(bare);
    for (std::size_t row = 0; row < 13; ++row)
        EXPECT_EQ(row_ink(bare, LANGUAGE_LIST, row, 0.5f), 0u) << row;
    // A point inside the box still has its fill, so the empty rows above are not the result of a
    // list that was never drawn.
    EXPECT_EQ(at(bare, 800, 300), 0x020204u);
}

TEST(OptionsList, HoveredRowLightsOnlyItsFirstGlyph) {
    testing_app::TestApp t;
    ASSERT_TRUE(testing_app::load_options_fonts(t.app()));
    t->options_drop = menu::OptionsDrop::DisplayMode;
    // Draws the same list on a new picture with the given pointer, so that two results differ only
    // by the hover.
    const auto draw = [&](std::optional<std::pair<std::int32_t, std::int32_t>> p) {
        t->pointer = p;
        Framebuffer fb(1280, 720);
        t->draw_options_list(fb);
        return fb;
    };
    // Row 1 spans reference rows 463.5..508.5: pixels 232..254 at k = 0.5.
    const Framebuffer lit = draw(std::pair{600, 240}), plain = draw(std::pair{100, 100});
    // Text starts 5 pixels inside the list's left edge at 450; adding the width of the row's first
    // letter gives the place where the lit part has to end.
    const float first_end = 450 + 5 + vornakel::text::UiFont::measure_web(t->fonts[0]->data(), "W", 12.45f, 0);
    std::size_t changed = 0;
    for (std::size_t i = 0; i < lit.pixels.size(); ++i) {
        if (lit.pixels[i] == plain.pixels[i])
            continue;
        ++changed;
        // Turns the running index back into a position, for a picture 1280 wide.
        const std::size_t x = i % 1280, y = i / 1280;
        EXPECT_GE(y, 232u);
        EXPECT_LT(y, 255u);
        // One pixel of room for the soft edge of the glyph.
        EXPECT_LT(static_cast<float>(x), first_end + 1) << x;
    }
    // Without this the test would pass when hovering changes nothing, since the loop would have no
    // pixel to check.
    EXPECT_GT(changed, 10u);
}

TEST(OptionsLanguageDialog, PictureAndNothingWhileClosed) {
    testing_app::TestApp t;
    ASSERT_TRUE(testing_app::load_options_fonts(t.app()));
    Framebuffer fb = grey(1280, 720);
    t->draw_language_dialog(fb);
    // Nothing was painted, so the same picture serves as the clean ground for the open dialog
    // below.
    EXPECT_EQ(fb.pixels, grey(1280, 720).pixels);
    t->language_restart_prompt = true;
    t->draw_language_dialog(fb);
    maybe_write(fb, "language");
    EXPECT_EQ(testing_app::pixel_hash(fb), "dab5f2007ed531f5");
}

}  // namespace
}  // namespace qm_view

// The glue dialog renderer at a 480-line game area (one console unit is one pixel, a reference
// unit a third of one): the stepped panel against its per-pixel rule, title lines, the wrapped
// body, the check box and its cross, the buttons' rims, bands and label baselines, and layouts
// that do not fit the dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app.hpp"
#include "app_fixture.hpp"
#include "glue_dialog.hpp"

namespace qm_view {
namespace {

using vornakel::Framebuffer;

// Draws glue dialogs from layouts built in memory and checks them in two ways. Shapes such as the
// panel, the bands and the check box are read back as pixels; texts are read from the App's call
// log, with positions in reference units. The helpers depend on each other: dialog_app gives the
// App its art, add_layout stores in that art what layout_of built from short Control entries, and
// the draw call finds the layout by name.
struct Control {
    std::int32_t id;
    vornakel::UiRect rect;
    std::string kind = "BUTTON";
};

// The root takes index 0 with the dialog's own rectangle, and the given controls follow in order.
// The cast below wraps negative ids, so -1 is stored as 4294967295.
vornakel::UiDialog layout_of(vornakel::UiRect rect, std::vector<Control> controls) {
    vornakel::UiDialog d;
    d.rect = rect;
    d.controls.emplace_back();  // the root
    d.controls[0].kind = "DIALOG";
    d.controls[0].abs_rect = rect;
    for (const Control& c : controls) {
        vornakel::UiControl u;
        u.id = static_cast<std::uint32_t>(c.id);
        // Both rectangles get the same value, so positions are absolute: a control at x = 200
        // starts at 600 reference units wherever the dialog lies.
        u.rect = u.abs_rect = c.rect;
        u.kind = c.kind;
        d.controls.push_back(u);
    }
    return d;
}

// An App with a 640 x 480 game area, text widths of 10 reference units a byte and no fonts.
App dialog_app() {
    App app = testing_app::bare_app();
    app.menu_shown = false;
    app.game_rect = {0, 0, 640, 480};
    app.console_art.emplace();
    // Counts bytes and ignores face and size, so widths can be worked out by hand: four letters
    // are 40 units.
    app.stub_results.glue_measure = [](std::string_view text, std::uint8_t, float) {
        return 10.0f * static_cast<float>(text.size());
    };
    return app;
}

// Needs an App that already has its art. A layout stored earlier under the same name is replaced.
void add_layout(App& app, const std::string& name, vornakel::UiDialog d) {
    d.name = name;
    app.console_art->layouts.insert_or_assign(name, std::move(d));
}

// x and y must lie inside the frame: pixels are stored row by row, so an x past the width would
// read from the next row.
std::uint32_t at(const Framebuffer& fb, std::int64_t x, std::int64_t y) {
    return fb.pixels[static_cast<std::size_t>(y) * fb.width + static_cast<std::size_t>(x)];
}

// The calls of one kind, in order.
std::vector<std::string> calls_of(const App& app, std::string_view prefix) {
    // Matching by prefix lets "glue_" take in several kinds of text call while leaving out
    // draw_glue_dialog_full.
    std::vector<std::string> out;
    for (const std::string& c : app.stub_calls)
        if (c.starts_with(prefix))
            out.push_back(c);
    return out;
}

// Mixes each channel on its own and rounds down: from 0 towards 100 at alpha 128 gives 12800 / 255
// = 50. The top byte comes out as zero.
std::uint32_t blend(std::uint32_t old, std::uint32_t colour, std::uint32_t a) {
    std::uint32_t out = 0;
    for (int shift : {16, 8, 0}) {
        const std::uint32_t o = (old >> shift) & 0xFF, n = (colour >> shift) & 0xFF;
        out |= ((o * (255 - a) + n * a) / 255) << shift;
    }
    return out;
}

// The panel as its rule states it: every pixel probed 4r times.
void reference_panel(Framebuffer& fb, vornakel::ui::Rect p, std::int32_t r) {
    const std::int64_t w = p.w, h = p.h;
    // Tells whether a pixel, in panel coordinates, is on the stepped shape. The inset depends on
    // the distance d to the nearer of the top and bottom rows: with r = 2, d of 0 or 1 gives 6, d
    // of 2 to 5 gives 2, and more gives none.
    const auto covered = [&](std::int64_t x, std::int64_t row) {
        // Row -1 would have d = -1 and pass for an edge row, so without this check the top outline
        // would turn into inside.
        if (row < 0 || row >= h)
            return false;
        const std::int64_t d = std::min(row, h - 1 - row);
        const std::int64_t in = d < r ? 3 * r : d < 3 * r ? r : 0;
        return x >= in && x <= w - in - 1;
    };
    for (std::int64_t row = 0; row < h; ++row)
        for (std::int64_t x = 0; x < w; ++x) {
            if (!covered(x, row))
                continue;
            // Inside means that r steps left, right, up and down all stay on the shape; diagonal
            // neighbours do not count.
            bool inside = true;
            for (std::int64_t k = 1; k <= r; ++k)
                inside = inside && covered(x - k, row) && covered(x + k, row) && covered(x, row - k) &&
                         covered(x, row + k);
            // Clipping comes after the shape is decided, so a panel running off the frame gets no
            // outline along the frame's edge.
            const std::int64_t fx = p.x + x, fy = p.y + row;
            if (fx < 0 || fy < 0 || fx >= fb.width || fy >= fb.height)
                continue;
            std::uint32_t& px = fb.pixels[static_cast<std::size_t>(fy) * fb.width + static_cast<std::size_t>(fx)];
            px = inside ? blend(px, GLUE_PANEL_INSIDE, GLUE_PANEL_INSIDE_ALPHA)
                        : blend(px, GLUE_PANEL_OUTLINE, GLUE_PANEL_OUTLINE_ALPHA);
        }
}

// On a varied background the result depends on the pixel underneath, so a wrong blend shows. The
// mask keeps the top byte zero, as blend does.
Framebuffer patterned(std::uint32_t w, std::uint32_t h) {
    Framebuffer fb(w, h);
    for (std::size_t i = 0; i < fb.pixels.size(); ++i)
        fb.pixels[i] = static_cast<std::uint32_t>((i * 2654435761u) & 0xFFFFFF);
    return fb;
}

TEST(GluePanel, MatchesThePerPixelRuleEverywhere) {
    struct Case {
        vornakel::ui::Rect rect;
        std::int32_t r;
    };
    // The list includes panels over the frame's edge, too small for their steps, and empty or
    // negative in size. At 2 x 7 with r = 1 the insets use up every row but the middle one, which
    // is two pixels wide.
    const Case cases[] = {
        {{5, 4, 60, 40}, 1},   {{5, 4, 60, 40}, 2},    {{3, 2, 70, 50}, 3},  {{-9, -5, 40, 30}, 2},
        {{50, 40, 60, 30}, 3}, {{10, 10, 1, 1}, 1},    {{10, 10, 2, 7}, 1},  {{10, 10, 6, 6}, 2},
        {{10, 10, 13, 4}, 1},  {{0, 0, 80, 60}, 4},    {{20, 20, 0, 9}, 1},  {{20, 20, 9, -3}, 1},
        {{-200, 5, 30, 9}, 1}, {{5, 500, 30, 9}, 1},
    };
    for (const Case& c : cases) {
        Framebuffer fast = patterned(80, 60), slow = fast;
        draw_glue_panel(fast, c.rect, c.r);
        reference_panel(slow, c.rect, c.r);
        EXPECT_EQ(fast.pixels, slow.pixels) << c.rect.x << "," << c.rect.y << " " << c.rect.w << "x" << c.rect.h
                                            << " r=" << c.r;
    }
}

// The dialog covers columns 100 to 299, the panel 99 to 306, which is 208 wide; the rows stay 50
// to 149. The frame starts black, so the panel colours are blended over 0.
TEST(GlueDialog, AtHeight480ThePanelStartsOnePixelLeftAndIsEightWider) {
    App app = dialog_app();
    add_layout(app, "savegame", layout_of({100, 50, 200, 100}, {}));
    Framebuffer fb(640, 480);
    app.draw_glue_dialog_full(fb, "savegame", "", {});
    const std::uint32_t outline = blend(0, GLUE_PANEL_OUTLINE, GLUE_PANEL_OUTLINE_ALPHA);
    const std::uint32_t inside = blend(0, GLUE_PANEL_INSIDE, GLUE_PANEL_INSIDE_ALPHA);
    // Columns 99 .. 306 in the middle rows, outline one pixel (r = 1) thick.
    EXPECT_EQ(at(fb, 98, 100), 0u);
    EXPECT_EQ(at(fb, 99, 100), outline);
    EXPECT_EQ(at(fb, 100, 100), inside);
    EXPECT_EQ(at(fb, 305, 100), inside);
    EXPECT_EQ(at(fb, 306, 100), outline);
    EXPECT_EQ(at(fb, 307, 100), 0u);
    // The steps: the top row inset by 3r, the next two by r.
    EXPECT_EQ(at(fb, 101, 50), 0u);
    EXPECT_EQ(at(fb, 102, 50), outline);
    EXPECT_EQ(at(fb, 99, 51), 0u);
    EXPECT_EQ(at(fb, 100, 51), outline);
    EXPECT_EQ(at(fb, 100, 53), inside);
    EXPECT_EQ(at(fb, 99, 53), outline);
    EXPECT_EQ(at(fb, 150, 149), outline);
    EXPECT_EQ(at(fb, 150, 150), 0u);
}

// Lines go in order to the controls with id -1, passing over id 7. The third line finds no control
// left and is dropped.
TEST(GlueDialog, TitleLinesPairWithTheTitleControlsUntilEitherRunsOut) {
    App app = dialog_app();
    add_layout(app, "quit",
               layout_of({100, 50, 300, 200}, {{-1, {200, 60, 120, 20}}, {7, {0, 0, 5, 5}}, {-1, {200, 80, 120, 20}}}));
    Framebuffer fb(640, 480);
    // The carriage return goes with the line break and does not count in the width: the second
    // line is 12 bytes, so x = 600 + (360 - 120) / 2 - 3 = 717.
    app.draw_glue_dialog_full(fb, "quit", "Are you sure you\nwant to exit\r\nQuellmark?", {});
    // x = 600 + (360 - width) / 2 - 3, baseline 3 y + 48.
    EXPECT_EQ(calls_of(app, "glue_shadow_text"),
              (std::vector<std::string>{R"(glue_shadow_text "Are you sure you" false 0x000000 697 228)",
                                        R"(glue_shadow_text "want to exit" false 0x000000 717 288)"}));
    EXPECT_EQ(calls_of(app, "draw_glue_dialog_full"), std::vector<std::string>{"draw_glue_dialog_full quit 3"});
}

// Words join a line while it fits: "aa bb" is 50 units of the 60, and adding "cc" would make 80.
// "spaced" fills the 60 exactly. Spaces, tabs and the ideographic space separate words and are
// trimmed at the line ends.
TEST(GlueDialog, TheBodyWrapsByWordsKeepsLongWordsWholeAndEmptyLines) {
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    // The body is 20 pixels, 60 reference units, wide: six bytes.
    const Case cases[] = {
        {"aa bb cc", {"aa bb", "cc"}},
        {"tiny enormousword x", {"tiny", "enormousword", "x"}},
        {"one\n\ntwo", {"one", "", "two"}},
        {"  spaced \t out\u3000words ", {"spaced", "out", "words"}},
        {"", {""}},
    };
    for (const Case& c : cases) {
        App app = dialog_app();
        add_layout(app, "objctdlg", layout_of({0, 0, 300, 300}, {{2, {50, 100, 20, 60}}}));
        Framebuffer fb(640, 480);
        app.draw_glue_dialog_full(fb, "objctdlg", "", {}, GlueBody{2, c.text});
        std::vector<std::string> expected;
        // The text starts at 3 * 50 - 1 = 149, the first baseline is 3 * 100 + 48 = 348, and each
        // line, even an empty one, moves on by 64.
        for (std::size_t k = 0; k < c.lines.size(); ++k)
            expected.push_back(fmt::format("glue_shadow_text {:?} false 0x000000 149 {}", c.lines[k], 348 + 64 * k));
        EXPECT_EQ(calls_of(app, "glue_shadow_text"), expected) << c.text;
    }
    // A body for an id no control carries shows nothing.
    App app = dialog_app();
    add_layout(app, "objctdlg", layout_of({0, 0, 300, 300}, {{2, {50, 100, 20, 60}}}));
    Framebuffer fb(640, 480);
    app.draw_glue_dialog_full(fb, "objctdlg", "", {}, GlueBody{3, "text"});
    EXPECT_TRUE(calls_of(app, "glue_shadow_text").empty());
}

// State 0 is an empty box and 1 a checked one; 2 draws neither box nor label, so the panel shows
// instead.
TEST(GlueDialog, TheCheckBoxShowsItsStateAndTheCheckedOneACross) {
    for (const std::uint8_t state : {0, 1, 2}) {
        App app = dialog_app();
        add_layout(app, "tips_dlg", layout_of({0, 0, 400, 400}, {{2, {100, 200, 16, 16}}}));
        Framebuffer fb(640, 480);
        app.draw_glue_dialog_full(fb, "tips_dlg", "", {}, std::nullopt, GlueCheckBox{"Show Tips", 2, state});
        const auto texts = calls_of(app, "glue_text_face");
        if (state == 2) {
            EXPECT_EQ(at(fb, 99, 200), blend(0, GLUE_PANEL_INSIDE, GLUE_PANEL_INSIDE_ALPHA));
            EXPECT_TRUE(texts.empty());
            continue;
        }
        // S = 16, b = 1, the box 1 pixel left of the control; the inner square at (100, 201), n = 14.
        const bool checked = state == 1;
        EXPECT_EQ(at(fb, 99, 200), checked ? 0x0C3091u : 0x8F1B00u);
        EXPECT_EQ(at(fb, 114, 215), checked ? 0x0C3091u : 0x8F1B00u);
        EXPECT_EQ(at(fb, 115, 215), blend(0, GLUE_PANEL_INSIDE, GLUE_PANEL_INSIDE_ALPHA));
        const std::uint32_t inner = checked ? 0x493012u : 0x0E0200u;
        for (std::int32_t i = 0; i < 14; ++i) {
            // Both diagonals three rows thick (t = 3), clamped at the square's edges.
            EXPECT_EQ(at(fb, 100 + i, 201 + i), checked ? 0xFCFC38u : inner) << i;
            EXPECT_EQ(at(fb, 113 - i, 201 + i), checked ? 0xFCFC38u : inner) << i;
            // Looks two rows below the falling diagonal, just outside its three rows. The probe is
            // skipped where that row leaves the square (i = 12 and 13) or touches the other
            // diagonal: at i = 5, row 7 is next to row 13 - 5 = 8.
            const std::int32_t off = i + 2 < 14 && std::abs(i + 2 - (13 - i)) > 1 ? i + 2 : -1;
            if (off >= 0) {
                EXPECT_EQ(at(fb, 100 + i, 201 + off), inner) << i;
            }
        }
        EXPECT_EQ(at(fb, 105, 201), inner);
        // The label is drawn twice, a black shadow first and then the text two units up and to the
        // left of it.
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[0], R"(glue_text_face "Show Tips" 0x000000 false 361 632 31.2 3)");
        EXPECT_EQ(texts[1], R"(glue_text_face "Show Tips" 0xDFDFFF false 359 630 31.2 3)");
    }
}

// The band runs along the top and the left side. Pixels just past its ends and beside it must
// still show the panel, and a disabled default button keeps its band, in grey.
TEST(GlueDialog, ADefaultButtonHasBandsInItsRimColourAlsoWhenDisabled) {
    struct Case {
        bool is_default, disabled;
        std::uint32_t band;  // 0: no band
    };
    for (const Case& c : {Case{true, false, 0x0C48CC}, Case{true, true, 0x6E6E78}, Case{false, false, 0}}) {
        App app = dialog_app();
        add_layout(app, "savegame", layout_of({0, 0, 600, 450}, {{-2, {200, 300, 90, 30}}}));
        if (c.disabled)
            app.dialog_disabled = {-2};
        // The literal is split because the a after \x01 is a hex digit and would become part of
        // the escape. The first letter is not drawn; the two codes enclose the highlighted one.
        const DialogButton b{-2, "s\x04S\x01" "ave", true, c.is_default};
        Framebuffer fb(640, 480);
        app.draw_glue_dialog_full(fb, "savegame", "", std::span(&b, 1));
        // d = 1: row 299 over columns 198 .. 288, column 198 over rows 299 .. 329.
        const std::uint32_t panel = blend(0, GLUE_PANEL_INSIDE, GLUE_PANEL_INSIDE_ALPHA);
        const std::uint32_t band = c.band ? c.band : panel;
        EXPECT_EQ(at(fb, 198, 299), band);
        EXPECT_EQ(at(fb, 288, 299), band);
        EXPECT_EQ(at(fb, 198, 329), band);
        EXPECT_EQ(at(fb, 289, 299), panel);
        EXPECT_EQ(at(fb, 198, 330), panel);
        EXPECT_EQ(at(fb, 197, 310), panel);
        const auto labels = calls_of(app, "glue_shadow_text");
        ASSERT_EQ(labels.size(), 1u);
        // x is 600 + (270 - 40) / 2 = 715, so the width counts the four visible letters and not
        // the codes. A disabled label is drawn without its codes, all in one grey.
        EXPECT_EQ(labels[0], c.disabled ? std::string(R"(glue_shadow_text "Save" true 0x8C8C96 715 953)")
                                        : fmt::format("glue_shadow_text {:?} true 0xFCFC38 715 953",
                                                      std::string_view("\x04S\x01" "ave")));
    }
}

// Layout and type act together: DEFPUSHBUTTON raises the gamemenu label from 959 to 954 but lowers
// the savegame one from 953 to 959. Hovering changes the colour and drops the codes, and the
// baseline stays.
TEST(GlueDialog, LabelBaselinesDependOnTheLayoutAndTheControlType) {
    struct Case {
        const char* layout;
        const char* type;
        int y;  // 900 + 45 + the offset
    };
    const Case cases[] = {{"gamemenu", "BUTTON", 959}, {"savegame", "BUTTON", 953}, {"gamemenu", "DEFPUSHBUTTON", 954},
                          {"savegame", "DEFPUSHBUTTON", 959}, {"restart", "BUTTON", 959}, {"loadgame", "BUTTON", 953}};
    for (const Case& c : cases) {
        for (const bool hovered : {false, true}) {
            App app = dialog_app();
            add_layout(app, c.layout, layout_of({0, 0, 600, 450}, {{5, {200, 300, 90, 30}, c.type}}));
            const DialogButton b{5, "h\x04H\x01" "elp"};
            Framebuffer fb(640, 480);
            app.draw_glue_dialog_full(fb, c.layout, "", std::span(&b, 1), std::nullopt, {},
                                      hovered ? std::optional<std::int32_t>(5) : std::nullopt);
            const auto labels = calls_of(app, "glue_shadow_text");
            ASSERT_EQ(labels.size(), 1u);
            EXPECT_EQ(labels[0], hovered ? fmt::format(R"(glue_shadow_text "Help" true 0xFFFFFF 715 {})", c.y)
                                         : fmt::format("glue_shadow_text {:?} true 0xFCFC38 715 {}",
                                                       std::string_view("\x04H\x01" "elp"), c.y))
                << c.layout << " " << c.type;
        }
    }
}

// \x04 starts a highlighted segment and \x01 ends it; a final \x04 with no text after it adds no
// call. The shadows of all segments come first, two units down and right, so none covers a letter.
TEST(GlueShadowText, DrawsTheShadowThenTheSegmentsInTheirColours) {
    App app = dialog_app();
    Framebuffer fb(64, 64);
    app.glue_shadow_text(fb, "a\x04" "B\x01\x02" "cd\x04", false, 0, 10.0f, 20.0f);
    EXPECT_EQ(calls_of(app, "glue_text_face"),
              (std::vector<std::string>{R"(glue_text_face "a" 0x000000 false 12 22 47.4 1)",
                                        R"(glue_text_face "B" 0x000000 false 12 22 47.4 1)",
                                        R"(glue_text_face "cd" 0x000000 false 12 22 47.4 1)",
                                        R"(glue_text_face "a" 0xDFDFFF false 10 20 47.4 1)",
                                        R"(glue_text_face "B" 0xFFFFFF false 10 20 47.4 1)",
                                        R"(glue_text_face "cd" 0xDFDFFF false 10 20 47.4 1)"}));
    app.stub_calls.clear();
    // With the flag set the given colour replaces the usual 0xDFDFFF; the call above had it false,
    // and its 0 went unused.
    app.glue_shadow_text(fb, "x", true, 0x123456, 0.0f, 0.0f);
    EXPECT_EQ(calls_of(app, "glue_text_face").back(), R"(glue_text_face "x" 0x123456 false 0 0 47.4 1)");
}

// Variant 0 has no art, 1 has art without layouts, and 2 has a layout under another name.
TEST(GlueDialog, NothingIsDrawnWithoutTheArtOrTheLayout) {
    for (int variant = 0; variant < 3; ++variant) {
        App app = dialog_app();
        if (variant == 0)
            app.console_art.reset();
        else if (variant == 2)
            add_layout(app, "other", layout_of({0, 0, 100, 100}, {{-1, {0, 0, 50, 20}}}));
        Framebuffer fb(64, 48);
        const DialogButton b{-1, "o\x04O\x01K"};
        app.draw_glue_dialog_full(fb, "gamemenu", "Title", std::span(&b, 1));
        EXPECT_TRUE(std::all_of(fb.pixels.begin(), fb.pixels.end(), [](std::uint32_t p) { return p == 0; }));
        EXPECT_TRUE(calls_of(app, "glue_").empty()) << variant;
    }
}

// INT_MAX / 4 still fits in 32 bits when tripled to reference units, but the tripled sum of two
// such values does not, so right edges need wider arithmetic. Other layouts are empty, negative in
// size, overlapping or larger than the frame.
TEST(GlueDialog, LayoutsThatDoNotFitDrawWithoutACrash) {
    const std::vector<vornakel::UiDialog> layouts = {
        layout_of({0, 0, 0, 0}, {}),
        layout_of({-50, -50, 10, 10}, {{-1, {0, 0, 0, 0}}, {-2, {0, 0, 0, 0}}, {2, {5, 5, -7, 0}}}),
        layout_of({10, 10, 300, 200}, {{-2, {20, 20, 100, 30}}, {-2, {20, 20, 100, 30}}, {-3, {30, 25, 100, 30}},
                                       {2, {20, 20, 1, 1}}, {-1, {20, 20, 100, 30}}}),
        layout_of({INT_MAX / 4, INT_MAX / 4, INT_MAX / 4, INT_MAX / 4},
                  {{-2, {INT_MAX / 4, 0, INT_MAX / 4, 2}}, {2, {-INT_MAX / 4, -INT_MAX / 4, 50, 50}},
                   {-1, {0, 0, INT_MAX / 4, 1}}}),
        layout_of({0, 0, 700, 500}, {{-2, {600, 460, 100, 40}, "DEFPUSHBUTTON"}, {2, {630, 470, 30, 30}}}),
    };
    // Covers an empty label, a label of a single control byte, an id used twice, and id 9, which
    // no layout has.
    const std::vector<DialogButton> buttons = {
        {-2, "", true, true}, {-3, "\x1b", true, false}, {-2, "o\x04O\x01K", false, true}, {9, "xMissing"}};
    for (std::size_t i = 0; i < layouts.size(); ++i) {
        // At a height of one line a console unit is 1/480 of a pixel, so sizes can round down to
        // nothing.
        for (const vornakel::ui::Rect area : {vornakel::ui::Rect{0, 0, 640, 480}, vornakel::ui::Rect{0, 0, 640, 1}}) {
            App app = dialog_app();
            app.game_rect = area;
            add_layout(app, "savegame", layouts[i]);
            app.dialog_disabled = {-3};
            Framebuffer fb(640, 480);
            app.draw_glue_dialog_full(fb, "savegame", "\n\nA\nB", buttons, GlueBody{-1, "word\n"},
                                      GlueCheckBox{"", 2, 1}, -2);
            EXPECT_EQ(fb.pixels.size(), 640u * 480u) << i;
        }
    }
}

}  // namespace
}  // namespace qm_view

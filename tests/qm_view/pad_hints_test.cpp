// The gamepad hint bar: which hints show, where the rows and badges go, the darkened discs and
// the tags' widths, and its place as the match frame's last drawing step.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <tuple>
#include <vector>

#include "draw_scene.hpp"
#include "game_input_fixture.hpp"
#include "pad_hints.hpp"

namespace qm_view {
namespace {

using namespace testing_app;
using K = PadHintKind;
using Hint = std::tuple<PadHintKind, std::string_view, std::string_view>;

// Copies only the first `count` entries, since slots past that are not part of the list, into
// tuples that gtest can compare and print.
std::vector<Hint> hints(const App& app) {
    const PadHintList list = pad_hint_list(app);
    std::vector<Hint> out;
    for (std::size_t i = 0; i < list.count; ++i)
        out.emplace_back(list.hints[i].kind, list.hints[i].tag, list.hints[i].label);
    return out;
}

// Sizes `wheel_pages` and `wheel_entries` together because the two are indexed by the same page
// number. The pages stay empty: these tests vary only the kind and the number of pages.
void radial(App& a, std::uint8_t kind, std::size_t pages) {
    a.pad_radial_open = true;
    a.wheel_kind = kind;
    a.wheel_pages.assign(pages, WheelPage{});
    a.wheel_entries.assign(pages, 12);
}

// Builds the expected record of one label call. The tests compare whole strings, so the quoting
// from `{:?}`, the float format and the six-digit colour must match the recorded text character
// for character.
std::string label(std::string_view text, std::int32_t x, std::int32_t y, float size, std::uint32_t colour,
                  bool right) {
    return fmt::format("pad_label {:?} {} {} {} 0x{:06X} {}", text, x, y, size, colour, right);
}
std::string tag(std::string_view text, std::int32_t x, std::int32_t y, float h) {
    return fmt::format("draw_pad_tag {:?} {} {} {}", text, x, y, h);
}

// The match scene at a window size with the pad steering.
struct HintScene : InputScene {
    // Fills the frame with a known colour so that a test can tell untouched pixels from drawn
    // ones.
    HintScene(std::int32_t w, std::int32_t h) : InputScene({}), fb(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h)) {
        app().game_rect = {0, 0, w, h};
        app().pad_pointer_mode = true;
        std::fill(fb.pixels.begin(), fb.pixels.end(), BACKGROUND);
    }
    // Clears the records first, so the returned calls come from `draw_pad_hints` alone and not
    // from setting up the scene.
    std::vector<std::string> draw() {
        test().clear_records();
        app().draw_pad_hints(fb);
        return test().calls();
    }
    // The three channels differ, so a blend that mixed up red, green and blue would give a visibly
    // wrong result.
    static constexpr std::uint32_t BACKGROUND = 0x804020;
    vornakel::Framebuffer fb;
};

// Pins the precedence: pause, a dialog or mouse steering empties the list even with a radial open;
// then come the radial, the minimap, and a pending target or site. "Switch Radial" appears only
// for kind 0 with more than one page, so kind 1 with three pages still gets the short list. A kind
// outside 0 to 2 gets the group list.
TEST(PadHints, TheFirstMatchingCaseChoosesTheList) {
    const std::vector<Hint> plain{{K::Tag, "LB RB", "Actions"}, {K::Tag, "RT", "Shortcuts"}, {K::Tag, "LT", "Groups"},
                                  {K::A, "", "Select"},         {K::X, "", "Order"},         {K::Y, "", "Attack"},
                                  {K::B, "", "Cancel"}};
    const std::vector<Hint> one_page{{K::A, "", "Select"}, {K::B, "", "Close"}};
    const std::vector<Hint> two_pages{{K::A, "", "Select"}, {K::Tag, "LB RB", "Switch Radial"}, {K::B, "", "Close"}};
    const std::vector<Hint> groups{{K::A, "", "Select"}, {K::X, "", "Assign Selection"}, {K::B, "", "Close"}};
    const std::vector<Hint> minimap{{K::A, "", "Jump"}, {K::B, "", "Leave Minimap"}};
    const std::vector<Hint> target{{K::A, "", "Confirm"}, {K::B, "", "Cancel"}};
    struct Case {
        const char* name;
        void (*set)(App&);
        std::vector<Hint> want;
    } cases[] = {
        {"plain", [](App&) {}, plain},
        {"action radial, one page", [](App& a) { radial(a, 0, 1); }, one_page},
        {"action radial, two pages", [](App& a) { radial(a, 0, 2); }, two_pages},
        {"shortcut radial", [](App& a) { radial(a, 1, 3); }, one_page},
        {"group radial", [](App& a) { radial(a, 2, 1); }, groups},
        {"unknown kind", [](App& a) { radial(a, 9, 1); }, groups},
        {"radial beats minimap and target",
         [](App& a) {
             // All three states are set at once; the order of the checks alone decides the result.
             radial(a, 0, 1);
             a.pad_minimap_mode = true;
             a.targeting = std::pair{vornakel::Act::Move, std::uint16_t{0}};
         },
         one_page},
        {"minimap beats target",
         [](App& a) {
             a.pad_minimap_mode = true;
             a.targeting = std::pair{vornakel::Act::Move, std::uint16_t{0}};
         },
         minimap},
        {"target", [](App& a) { a.targeting = std::pair{vornakel::Act::Move, std::uint16_t{0}}; }, target},
        {"site", [](App& a) { a.placing = std::uint16_t{111}; }, target},
        {"paused",
         [](App& a) {
             a.paused = true;
             radial(a, 0, 2);
         },
         {}},
        {"dialog",
         [](App& a) {
             a.open_dialog = vornakel::menu::GameDialog::Objectives;
             radial(a, 0, 2);
         },
         {}},
        {"mouse",
         [](App& a) {
             a.pad_pointer_mode = false;
             radial(a, 2, 1);
         },
         {}},
    };
    for (const Case& c : cases) {
        InputScene s({});
        // Pad steering goes on before `set` runs, so that the mouse case can turn it off again.
        s->pad_pointer_mode = true;
        c.set(s.app());
        EXPECT_EQ(hints(s.app()), c.want) << c.name;
    }
}

TEST(PadHints, LayoutAt1080AndAt480) {
    // 806 is the top of the command card at this size. The lowest row lies 75 pixels above it, at
    // 731, and the right edge is 1920 - 55 = 1865. At 480 high the same gaps shrink to 33 and 24,
    // as they scale with the height.
    const PadHintLayout big = pad_hint_layout(1920, 1080, false, 806);
    EXPECT_EQ(std::tie(big.step, big.radius, big.bottom, big.right), std::make_tuple(51, 14, 731, 1865));
    const PadHintLayout small = pad_hint_layout(640, 480, false, 358);
    EXPECT_EQ(std::tie(small.step, small.radius, small.bottom, small.right), std::make_tuple(23, 6, 325, 616));
    // Under the pillarbox the game area is 4:3 and centred: 1440 wide from x 240.
    EXPECT_EQ(pad_hint_layout(1920, 1080, true, 806).right, 240 + 1440 - 55);
    // No card button: the base is the frame's bottom, the row kept above 0.955 of the height.
    EXPECT_EQ(pad_hint_layout(1920, 1080, false, std::nullopt).bottom, 1031);
    // A window narrower than the aspect keeps its own width; empty frames stay defined.
    EXPECT_EQ(pad_hint_layout(1000, 1080, false, 806).right, 1000 - 55);
    // Only the step and the radius are pinned for an empty frame.
    const PadHintLayout none = pad_hint_layout(0, 0, false, std::nullopt);
    EXPECT_EQ(std::tie(none.step, none.radius), std::make_tuple(0, 0));
}

// Rows are filled upwards from 731 in steps of 51, so the first of seven hints lies at 731 - 6 *
// 51 = 425. "LB RB" is 40 pixels of text, scaled by 9/4 to 90, plus 12 makes a tag 102 wide; its
// centre is 51 left of 1865 and its label ends 10 further left than the tag. A badge is centred at
// 1865 - 14 = 1851 and its label ends at 1865 - 28 - 10 = 1827.
TEST(PadHints, SevenPlainHintsAt1920x1080) {
    HintScene s(1920, 1080);
    // Every row below is derived from this card top, so the test stops here if the console layout
    // moves.
    ASSERT_EQ(s->command_slots().front().y, 806);
    const std::vector<std::string> calls = s.draw();
    // Tags without the HD UI font are 8 pixels a character wide, plus the margin of 12; their
    // text is a label 8 pixels (0.0075 h) above the centre.
    const std::vector<std::string> want{
        tag("LB RB", 1865 - (40 * 9 / 4 + 12) / 2, 425, 1080),
        label("LB RB", 1865 - (40 * 9 / 4 + 12) / 2, 425 - 8, 0.015f, 0x121210, false),
        label("Actions", 1865 - (90 + 12 + 10), 425 - 11, 0.0205f, 0xF0ECE0, true),
        tag("RT", 1865 - (36 + 12) / 2, 476, 1080),
        label("RT", 1865 - (36 + 12) / 2, 476 - 8, 0.015f, 0x121210, false),
        label("Shortcuts", 1865 - (36 + 12 + 10), 476 - 11, 0.0205f, 0xF0ECE0, true),
        tag("LT", 1841, 527, 1080),
        label("LT", 1841, 527 - 8, 0.015f, 0x121210, false),
        label("Groups", 1807, 527 - 11, 0.0205f, 0xF0ECE0, true),
        label("A", 1851, 578 - 8, 0.015f, 0x78D66E, false),
        label("Select", 1865 - 38, 578 - 11, 0.0205f, 0xF0ECE0, true),
        label("X", 1851, 629 - 8, 0.015f, 0x68A8F4, false),
        label("Order", 1827, 629 - 11, 0.0205f, 0xF0ECE0, true),
        label("Y", 1851, 680 - 8, 0.015f, 0xF4D05C, false),
        label("Attack", 1827, 680 - 11, 0.0205f, 0xF0ECE0, true),
        label("B", 1851, 731 - 8, 0.015f, 0xEC6058, false),
        label("Cancel", 1827, 731 - 11, 0.0205f, 0xF0ECE0, true),
    };
    // Comparing the whole list also pins the order: a tag comes before its text, and the text
    // before the label.
    EXPECT_EQ(calls, want);
    // The B disc: darkened inside, its ring in the badge colour at r 14, untouched outside.
    const std::uint32_t dark = ((25 * 0x80 + 3220) / 255) << 16 | ((25 * 0x40 + 3220) / 255) << 8 | (25 * 0x20 + 3680) / 255;
    // Each channel keeps 25/255 of its old value plus a constant, rounded down: red is (25 * 128 +
    // 3220) / 255 = 25, or 0x19; green gives 18 and blue 17.
    EXPECT_EQ(dark, 0x191211u);
    EXPECT_EQ(draw_scene::at(s.fb, 1851, 740), dark);
    // 13 left of the centre is still inside the ring; the next checks step onto it at 14 and past
    // it at 16 and 17.
    EXPECT_EQ(draw_scene::at(s.fb, 1851 - 13, 731), dark);
    EXPECT_EQ(draw_scene::at(s.fb, 1851 + 14, 731), 0xEC6058u);
    EXPECT_EQ(draw_scene::at(s.fb, 1851 + 16, 731), HintScene::BACKGROUND);
    EXPECT_EQ(draw_scene::at(s.fb, 1851, 731 - 17), HintScene::BACKGROUND);
}

// The last hint takes the bottom row, 325, and the one before it 325 - 23 = 302, so a short list
// leaves the upper rows empty. With radius 6 the badges are centred at 616 - 6 = 610.
TEST(PadHints, TwoHintsTakeTheLowestRowsAt640x480) {
    HintScene s(640, 480);
    ASSERT_EQ(s->command_slots().front().y, 358);
    s->targeting = std::pair{vornakel::Act::Move, std::uint16_t{0}};
    const std::vector<std::string> want{
        label("A", 610, 325 - 23 - 3, 0.015f, 0x78D66E, false),
        label("Confirm", 616 - 12 - 4, 325 - 23 - 4, 0.0205f, 0xF0ECE0, true),
        label("B", 610, 325 - 3, 0.015f, 0xEC6058, false),
        label("Cancel", 600, 325 - 4, 0.0205f, 0xF0ECE0, true),
    };
    EXPECT_EQ(s.draw(), want);
    EXPECT_EQ(draw_scene::at(s.fb, 610 + 6, 325), 0xEC6058u);
}

TEST(PadHints, NothingIsDrawnWhenTheBarIsOff) {
    for (const int off : {0, 1, 2}) {
        HintScene s(640, 480);
        // An open radial would give three hints, so an empty result can only come from the switch
        // set below.
        radial(s.app(), 0, 2);
        if (off == 0) s->paused = true;
        if (off == 1) s->open_dialog = vornakel::menu::GameDialog::GameMenu;
        if (off == 2) s->pad_pointer_mode = false;
        EXPECT_TRUE(s.draw().empty()) << off;
        // The discs are painted straight into the frame and leave no call record, so the pixels
        // are checked as well.
        EXPECT_EQ(draw_scene::count(s.fb, HintScene::BACKGROUND), 640u * 480u) << off;
    }
}

TEST(PadHints, DiscsClipAtTheFrameEdges) {
    vornakel::Framebuffer fb(8, 8);
    std::fill(fb.pixels.begin(), fb.pixels.end(), 0xFFFFFFu);
    // On row 7 dy is -2, so dx * dx may be at most 36 - 4 = 32 and dx at most 5: from centre -2
    // the disc reaches x 3, and x 4 stays white.
    darken_disc(fb, -2, 9, 6);  // mostly outside, bottom-left corner inside
    darken_disc(fb, 4, 4, -1);  // nothing
    const std::uint32_t dark = ((25 * 255 + 3220) / 255) << 16 | ((25 * 255 + 3220) / 255) << 8 | (25 * 255 + 3680) / 255;
    EXPECT_EQ(draw_scene::at(fb, 0, 7), dark);
    EXPECT_EQ(draw_scene::at(fb, 3, 7), dark);   // |dx| 5, dy -2: half width 5
    EXPECT_EQ(draw_scene::at(fb, 4, 7), 0xFFFFFFu);
    EXPECT_EQ(draw_scene::at(fb, 7, 0), 0xFFFFFFu);
    // Every pixel is either white or darkened once; one blended twice would have a third value and
    // break the sum.
    EXPECT_EQ(draw_scene::count(fb, 0xFFFFFF) + draw_scene::count(fb, dark), 64u);
}

TEST(PadHints, AreTheMatchFramesLastDrawingStep) {
    draw_scene::Scene scene;
    App& app = scene.app;
    app.pad_pointer_mode = true;
    std::vector<std::string> phases;
    std::size_t hint_calls = 0;
    bool counting = false;
    // The probe reports each phase by name as the frame is drawn. Clearing the records at
    // "pad_hints" and counting at "profile_line" leaves just the calls made between the two.
    app.frame_probe = [&](std::string_view phase) {
        phases.emplace_back(phase);
        if (phase == "pad_hints") {
            counting = true;
            app.stub_calls.clear();
        }
        if (phase == "profile_line") {
            counting = false;
            // Each matching record adds 1, as the bool converts to a number.
            for (const std::string& c : app.stub_calls)
                hint_calls += c.starts_with("pad_label") || c.starts_with("draw_pad_tag");
        }
    };
    vornakel::Framebuffer fb(640, 480);
    app.draw(fb);
    EXPECT_FALSE(counting);
    EXPECT_EQ(hint_calls, 17u);  // 3 tags with their texts, 4 letters, 7 labels
    // A phase that was not reported gets the index `phases.size()`, which makes the order checks
    // below fail instead of passing by accident.
    const auto at = [&](std::string_view p) { return std::find(phases.begin(), phases.end(), p) - phases.begin(); };
    EXPECT_LT(at("overlay"), at("pad_hints"));
    // Adjacent indices mean that no other reported phase comes between the hints and the profile
    // line.
    EXPECT_EQ(at("pad_hints") + 1, at("profile_line"));
}

}  // namespace
}  // namespace qm_view

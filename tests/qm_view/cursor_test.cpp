// The pointer: which shape the App's state asks for, the unit classes, and the classic, HD and
// built-in drawings with their scales, hot spots, frames and clipping.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <climits>
#include <string>
#include <vector>

#include "cursor.hpp"
#include "draw_scene.hpp"
#include "fixtures/grp.hpp"

namespace qm_view {
namespace {

using namespace draw_scene;
using vornakel::Framebuffer;
using Kind = CursorShape::Kind;
namespace sim = vornakel::sim;

// changed_box finds drawn pixels by comparing with this value, so test art must use other colours.
constexpr std::uint32_t BACKGROUND = 0x123456;

// A classic sheet of `frames` w x h frames in a cell_w x cell_h cell at (fx, fy), frame k filled
// with palette index first + k; `hole` clears the frame's top-left pixel.
vornakel::Grp classic_sheet(std::size_t frames, std::uint8_t w, std::uint8_t h, std::uint16_t cell_w,
                            std::uint16_t cell_h, std::uint8_t fx, std::uint8_t fy, std::uint8_t first,
                            bool hole = false) {
    namespace g = vornakel::fixtures::grp;
    std::vector<g::Frame> list;
    for (std::size_t k = 0; k < frames; ++k) {
        // The cast keeps the index in a byte, so first + k wraps past 255.
        std::vector<std::uint8_t> px(std::size_t{w} * h, static_cast<std::uint8_t>(first + k));
        // Palette index 0 is the transparent one: the pixel under it keeps its old colour.
        if (hole)
            px[0] = 0;
        list.push_back(g::frame_from_pixels(fx, fy, w, h, px));
    }
    auto parsed = vornakel::Grp::parse(g::write_grp(cell_w, cell_h, list));
    // A fatal assertion cannot be used in a function that returns a value. The failure is recorded
    // and an empty sheet returned, so the caller can go on.
    EXPECT_TRUE(parsed.has_value());
    return parsed ? *parsed : vornakel::Grp{};
}

// The top byte of argb is the coverage: 0xFF is opaque and 0x00 clear. A size of 0 x 0 gives an
// image without pixels.
vornakel::DdsImage solid(std::uint32_t w, std::uint32_t h, std::uint32_t argb) {
    vornakel::DdsImage img;
    img.width = w;
    img.height = h;
    img.pixels.assign(std::size_t{w} * h, argb);
    return img;
}

vornakel::DdsGrp one_frame(vornakel::DdsImage img) {
    vornakel::DdsGrp g;
    g.frames.push_back(std::move(img));
    return g;
}

Framebuffer filled(std::uint32_t w, std::uint32_t h) {
    Framebuffer fb(w, h);
    std::fill(fb.pixels.begin(), fb.pixels.end(), BACKGROUND);
    return fb;
}

// There is no range check, so x and y must lie inside the framebuffer.
std::uint32_t at(const Framebuffer& fb, std::int32_t x, std::int32_t y) {
    return fb.pixels[static_cast<std::size_t>(y) * fb.width + static_cast<std::size_t>(x)];
}

// The box of pixels that differ from the background: x0, y0, x1, y1 (exclusive); all 0 if none.
struct Box {
    std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // Lets a whole box be compared in one expectation.
    bool operator==(const Box&) const = default;
};
Box changed_box(const Framebuffer& fb) {
    // The start values are inverted so that the first changed pixel replaces all four. A single
    // pixel at (5, 7) gives {5, 7, 6, 8}. If nothing changed, x1 is still -1 and the empty box is
    // returned.
    Box b{INT_MAX, INT_MAX, -1, -1};
    for (std::uint32_t y = 0; y < fb.height; ++y)
        for (std::uint32_t x = 0; x < fb.width; ++x)
            if (at(fb, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)) != BACKGROUND) {
                b.x0 = std::min(b.x0, static_cast<std::int32_t>(x));
                b.y0 = std::min(b.y0, static_cast<std::int32_t>(y));
                b.x1 = std::max(b.x1, static_cast<std::int32_t>(x) + 1);
                b.y1 = std::max(b.y1, static_cast<std::int32_t>(y) + 1);
            }
    return b.x1 < 0 ? Box{} : b;
}

// Shapes are compared as text so that a failure shows kind and value as numbers, for example
// "0/255", instead of raw bytes.
std::string describe(CursorShape s) {
    return std::to_string(static_cast<int>(s.kind)) + "/" + std::to_string(static_cast<int>(s.value));
}

TEST(CursorUnitClass, FollowsTheRulesInOrder) {
    Scene s;  // players 0 and 2 on team 1, player 1 on team 2
    struct Case {
        const char* name;
        std::uint16_t type;
        std::uint8_t owner;
        // May name a player outside the list; the cases use 7 for an observer.
        std::uint64_t local;
        bool completed, attached;
        // Runs on the case's own copy of the world, just before the class is asked for.
        std::function<void(sim::World&)> setup;
        std::uint8_t expected;
    };
    const auto none = [](sim::World&) {};
    // Class 0 is the local player's own unit, 1 an enemy and 2 everything else. The type and
    // add-on rules come before ownership: the player's own mineral field is 2, not 0, and an
    // enemy's completed, unattached add-on is 2, while the same add-on attached or unfinished is
    // 1. Owner 11 is 2 even when the local player is 11. A rescuable or neutral local player sees
    // an enemy as 2, and an observer goes by the owner's flags.
    const std::vector<Case> cases = {
        {"own mineral field", 176, 0, 0, true, false, none, 2},
        {"own mineral field 178", 178, 0, 0, true, false, none, 2},
        {"enemy geyser", 188, 1, 0, true, false, none, 2},
        {"owner 11", 0, 11, 0, true, false, none, 2},
        {"owner 11 is the local player", 0, 11, 11, true, false, none, 2},
        {"unattached completed add-on of the enemy", 107, 1, 0, true, false, none, 2},
        {"unattached completed add-on 120", 120, 1, 0, true, false, none, 2},
        {"attached add-on of the enemy", 107, 1, 0, true, true, none, 1},
        {"add-on under construction", 115, 1, 0, false, false, none, 1},
        {"own unit", 0, 0, 0, true, false, none, 0},
        {"own attached add-on", 108, 0, 0, true, true, none, 0},
        {"allied unit", 0, 2, 0, true, false, none, 2},
        {"enemy unit", 0, 1, 0, true, false, none, 1},
        {"a rescuable local player", 0, 1, 0, true, false, [](sim::World& w) { w.players[0].rescuable = true; }, 2},
        {"a neutral local player", 0, 1, 0, true, false, [](sim::World& w) { w.players[0].neutral = true; }, 2},
        {"an owner outside the list", 0, 5, 0, true, false, none, 1},
        {"an observer sees an enemy", 0, 1, 7, true, false, none, 1},
        {"an observer sees a rescuable owner", 0, 1, 7, true, false, [](sim::World& w) { w.players[1].rescuable = true; }, 2},
        {"an observer sees a neutral owner", 0, 1, 7, true, false, [](sim::World& w) { w.players[1].neutral = true; }, 2},
        {"a neutral owner for a player", 0, 1, 0, true, false, [](sim::World& w) { w.players[1].neutral = true; }, 2},
    };
    for (const Case& c : cases) {
        // A copy, so that flags set for one case do not reach the next.
        sim::World w = s.app.world;
        c.setup(w);
        // The unit is never added to the world: its own fields and the player list are enough to
        // class it.
        sim::SimUnit u;
        u.unit_type = c.type;
        u.owner = c.owner;
        u.completed = c.completed;
        u.addon_attached = c.attached;
        EXPECT_EQ(cursor_unit_class(w, c.local, u), c.expected) << c.name;
    }
}

// A 1280 x 720 window over the scene; window points are turned into world points to place units.
struct Pointed {
    Scene s;
    // These are window pixels, far enough apart that each pointer position finds one unit at most.
    std::pair<std::int32_t, std::int32_t> own_at{100, 100}, enemy_at{250, 100}, mineral_at{200, 250};
    // The first window row of the console; the row above it still belongs to the battlefield.
    std::int32_t console_top = 0;

    Pointed() {
        // The view size and camera must be set before window_to_world is called, since the
        // conversion depends on them.
        s.app.update_view(1280, 720);
        s.app.camera = {0, 0};
        const auto place = [&](std::uint8_t owner, std::uint16_t type, std::pair<std::int32_t, std::int32_t> p) {
            // Going from window to world puts each unit under its window point whatever the scale
            // is.
            const auto [wx, wy] = s.app.window_to_world(p.first, p.second);
            s.add(owner, type, wx, wy);
        };
        place(0, T_BANK, own_at);
        place(1, T_BANK, enemy_at);
        // The field belongs to player 0 but still gives hover class 2, because its type is looked
        // at before its owner.
        place(0, T_MINERAL, mineral_at);
        // s = 1.5 and 345 console units of battlefield: the console starts at round(517.5).
        console_top = 518;
    }
};

TEST(CursorShapeChoice, FollowsTheAppState) {
    struct Case {
        const char* name;
        // Receives the App to change and the Pointed that holds it, whose unit positions serve as
        // pointer positions.
        std::function<void(App&, const Pointed&)> setup;
        CursorShape expected;
    };
    using P = std::pair<std::int32_t, std::int32_t>;
    // Most cases point at a unit, so an Arrow there proves that the state outranks hovering.
    // Menus, dialogs and placing give the Arrow, and edge scrolling gives Scroll. Targeting
    // outranks a drag and carries the class of the unit below, or 255 over nothing; over the
    // console it gives the Arrow. A drag counts from the first pixel of movement: (600, 100) to
    // (601, 100) is a Drag, while an unmoved press still hovers.
    const std::vector<Case> cases = {
        {"no pointer", [](App& a, const Pointed&) { a.pointer.reset(); }, {Kind::Arrow, 0}},
        {"over nothing", [](App& a, const Pointed&) { a.pointer = P{600, 100}; }, {Kind::Arrow, 0}},
        {"over an own unit", [](App& a, const Pointed& p) { a.pointer = p.own_at; }, {Kind::Hover, 0}},
        {"over an enemy", [](App& a, const Pointed& p) { a.pointer = p.enemy_at; }, {Kind::Hover, 1}},
        {"over a mineral field", [](App& a, const Pointed& p) { a.pointer = p.mineral_at; }, {Kind::Hover, 2}},
        {"a menu", [](App& a, const Pointed& p) { a.pointer = p.own_at; a.menu_shown = true; }, {Kind::Arrow, 0}},
        {"the intro", [](App& a, const Pointed& p) { a.pointer = p.own_at; a.intro_playing = true; }, {Kind::Arrow, 0}},
        {"a briefing", [](App& a, const Pointed& p) { a.pointer = p.own_at; a.briefing_shown = true; }, {Kind::Arrow, 0}},
        {"the objectives panel",
         [](App& a, const Pointed& p) { a.pointer = p.own_at; a.open_dialog = vornakel::menu::GameDialog::Objectives; },
         {Kind::Arrow, 0}},
        {"an in-game dialog",
         [](App& a, const Pointed& p) { a.pointer = p.own_at; a.open_dialog = vornakel::menu::GameDialog::QuitConfirm; },
         {Kind::Arrow, 0}},
        {"a screenshot panel", [](App& a, const Pointed& p) { a.pointer = p.own_at; a.shot_dialog = 2; }, {Kind::Arrow, 0}},
        {"the in-game options", [](App& a, const Pointed& p) { a.pointer = p.own_at; a.options_from_game = true; },
         {Kind::Arrow, 0}},
        {"edge scroll over a unit", [](App& a, const Pointed& p) { a.pointer = p.own_at; a.edge_scroll = 5; },
         {Kind::Scroll, 5}},
        {"a press without movement over a unit",
         [](App& a, const Pointed& p) { a.pointer = p.own_at; a.drag_start = p.own_at; }, {Kind::Hover, 0}},
        {"a press without movement over nothing",
         [](App& a, const Pointed&) { a.pointer = P{600, 100}; a.drag_start = P{600, 100}; }, {Kind::Arrow, 0}},
        {"one pixel of movement from a unit",
         [](App& a, const Pointed& p) { a.pointer = p.own_at; a.drag_start = P{p.own_at.first, p.own_at.second - 1}; },
         {Kind::Drag, 0}},
        {"one pixel of movement over nothing",
         [](App& a, const Pointed&) { a.pointer = P{601, 100}; a.drag_start = P{600, 100}; }, {Kind::Drag, 0}},
        {"a drag while targeting",
         [](App& a, const Pointed& p) {
             a.pointer = p.enemy_at;
             // The distance to the pointer would make this a drag, so the expected Target shows
             // which of the two wins.
             a.drag_start = P{0, 0};
             a.targeting = std::pair{vornakel::Act::Attack, std::uint16_t{0}};
         },
         {Kind::Target, 1}},
        {"a drag while placing", [](App& a, const Pointed&) { a.pointer = P{601, 100}; a.drag_start = P{600, 100}; a.placing = 106; },
         {Kind::Arrow, 0}},
        {"targeting a unit",
         [](App& a, const Pointed& p) { a.pointer = p.mineral_at; a.targeting = std::pair{vornakel::Act::Move, std::uint16_t{0}}; },
         {Kind::Target, 2}},
        {"targeting nothing",
         [](App& a, const Pointed& p) { a.pointer = P{600, p.console_top - 1}; a.targeting = std::pair{vornakel::Act::Move, std::uint16_t{0}}; },
         {Kind::Target, 255}},
        {"targeting over the console",
         [](App& a, const Pointed& p) { a.pointer = P{600, p.console_top}; a.targeting = std::pair{vornakel::Act::Move, std::uint16_t{0}}; },
         {Kind::Arrow, 0}},
        {"placing over a unit", [](App& a, const Pointed& p) { a.pointer = p.own_at; a.placing = 106; }, {Kind::Arrow, 0}},
    };
    for (const Case& c : cases) {
        // Built anew for every case, as the setups only set state and never clear it.
        Pointed p;
        c.setup(p.s.app, p);
        EXPECT_EQ(describe(p.s.app.cursor_shape()), describe(c.expected)) << c.name;
    }
}

// The built-in arrow at (1, 2): 'X' black, 'g' its light edge, '.' untouched.
TEST(CursorDrawing, TheBuiltInArrowMatchesItsPicture) {
    // Twelve rows of twelve characters. Row 0, column 0 is the tip and lands on the pointer
    // itself, so golden[0][0] is pixel (1, 2).
    const std::vector<std::string> golden = {
        "Xg..........", "XXg.........", "XgXg........", "Xg.Xg.......", "Xg..Xg......", "Xg...Xg.....",
        "Xg....Xg....", "Xg.....Xg...", "Xg...XXXXg..", "Xg.Xg..Xg...", "XgXg....Xg..", "XXg.....Xg..",
    };
    Framebuffer fb = filled(16, 16);
    draw_builtin_arrow(fb, 1, 2);
    for (std::int32_t y = 0; y < 16; ++y)
        for (std::int32_t x = 0; x < 16; ++x) {
            // Pixels outside the 12 x 12 picture must stay background, so stray drawing around the
            // arrow fails too.
            char want = '.';
            if (y >= 2 && y < 14 && x >= 1 && x < 13)
                want = golden[static_cast<std::size_t>(y - 2)][static_cast<std::size_t>(x - 1)];
            const std::uint32_t c = at(fb, x, y);
            // Any colour other than the three expected ones becomes '?', which matches nothing in
            // the picture.
            const char got = c == 0 ? 'X' : c == 0xF0F0F0 ? 'g' : c == BACKGROUND ? '.' : '?';
            EXPECT_EQ(got, want) << x << "," << y;
        }
}

TEST(CursorDrawing, ClassicSpritesScaleWithTheWindowInThePaletteColours) {
    Scene s;
    s.app.menu_shown = true;  // the plain arrow, whatever lies below
    s.app.live_options.video_hd = false;
    // The sheet below is filled with index 5, so this is the colour its opaque pixels must have.
    s.app.tileset.file_palette[5] = 0xABCDEF;
    s.app.cursor_art.emplace();
    // An 8 x 8 cell with a 4 x 4 frame at (2, 2) whose top-left pixel is transparent.
    s.app.cursor_art->classic[CursorShape{}] = classic_sheet(1, 4, 4, 8, 8, 2, 2, 5, true);
    s.app.pointer = std::pair{100, 100};
    // The scale is the window height over 480. The cell's centre lies on the pointer, so frame
    // column k starts at 100 + (2 + k - 4) x 0.5, which is 99, 99.5, 100 and 100.5; halves round
    // up.
    Framebuffer fb = filled(320, 240);  // half size: S = 0.5
    s.app.draw_cursor(fb);
    // Columns and rows 99, 100, 100, 101: the frame covers 99..101, its first pixel left out.
    for (std::int32_t y = 95; y < 106; ++y)
        for (std::int32_t x = 95; x < 106; ++x) {
            // The transparent pixel is the only one that maps to (99, 99), so that spot keeps the
            // background.
            const bool inside = x >= 99 && x <= 101 && y >= 99 && y <= 101 && !(x == 99 && y == 99);
            EXPECT_EQ(at(fb, x, y), inside ? 0xABCDEFu : BACKGROUND) << x << "," << y;
        }
    // At 480 lines the same frame is drawn 1:1: 4 x 4 from (98, 98).
    Framebuffer full = filled(640, 480);
    s.app.draw_cursor(full);
    // The cell starts at 100 - 4 = 96 and the frame 2 further on. The box still begins at 98
    // despite the clear corner, since the other pixels of that row and column are drawn.
    EXPECT_EQ(changed_box(full), (Box{98, 98, 102, 102}));
}

TEST(CursorDrawing, ClassicFramesAdvanceSixTimesASecond) {
    Scene s;
    s.app.menu_shown = true;
    s.app.live_options.video_hd = false;
    for (int k = 0; k < 3; ++k)
        s.app.tileset.file_palette[static_cast<std::size_t>(10 + k)] = 0xA00000u + static_cast<std::uint32_t>(k);
    s.app.cursor_art.emplace();
    // Frame k is filled with index 10 + k, so the colour under the pointer tells which frame was
    // drawn. The 4 x 4 cell covers 48 to 51, which includes (50, 50).
    s.app.cursor_art->classic[CursorShape{}] = classic_sheet(3, 4, 4, 4, 4, 0, 0, 10);
    s.app.pointer = std::pair{50, 50};
    // Well past the clock's epoch, so subtracting the times below stays positive.
    const auto now = Clock::time_point{} + std::chrono::hours(2);
    s.app.clock_source = [now] { return now; };
    // The frame is floor(seconds x 6) mod 3: 160 ms gives 0.96 and frame 0, 170 ms gives 1.02 and
    // frame 1, 500 ms gives 3 and wraps to 0, and 1200 ms gives 7.2 and so 7 mod 3 = 1.
    const struct {
        std::chrono::milliseconds since;
        std::uint32_t frame;
    } cases[] = {{std::chrono::milliseconds(0), 0}, {std::chrono::milliseconds(160), 0},
                 {std::chrono::milliseconds(170), 1}, {std::chrono::milliseconds(340), 2},
                 {std::chrono::milliseconds(500), 0}, {std::chrono::milliseconds(1200), 1},
                 {std::chrono::milliseconds(-700), 0}};  // a clock that went back shows frame 0
    for (const auto& c : cases) {
        // A negative time puts the start after the present moment.
        s.app.started_at = now - c.since;
        Framebuffer fb = filled(640, 480);
        s.app.draw_cursor(fb);
        EXPECT_EQ(at(fb, 50, 50), 0xA00000u + c.frame) << c.since.count();
    }
    // A sheet with one frame stays on it however much time has passed.
    EXPECT_EQ(cursor_frame(1000.0f, 1), 0u);
    EXPECT_EQ(cursor_frame(0.9f, 4), 1u);  // floor(5.4) mod 4
}

TEST(CursorDrawing, HdCursorsScaleByTheWindowHeight) {
    // The scale is the height over 1920 but not below 0.25: 960 lines halve the 64 pixels to 32,
    // 2160 lines give 64 x 1.125 = 72, and 240 lines give the same 16 as 480.
    const struct {
        std::uint32_t height;
        std::int32_t size;
    } cases[] = {{240, 16}, {480, 16}, {960, 32}, {1920, 64}, {2160, 72}};
    for (const auto& c : cases) {
        Framebuffer fb = filled(200, c.height);
        // With a hot spot of (0, 0) the image's top-left corner lies on the pointer, so the box
        // starts at (10, 10).
        draw_hd_cursor(fb, solid(64, 64, 0xFFFFFFFF), {0.0f, 0.0f}, 10, 10);
        EXPECT_EQ(changed_box(fb), (Box{10, 10, 10 + c.size, 10 + c.size})) << c.height;
    }
}

TEST(CursorDrawing, HdHotSpotsPlaceTheImage) {
    // A hot spot is a fraction of the image size, and the image is moved left and up by it. Hover
    // uses 0.48: round(40 x 0.48) = 19, so the box starts at 81. Target and Drag are centred, 100
    // - 20 = 80. For Scroll the hot spot goes clockwise round the image's edge, from the top
    // middle at 0 to the top-left corner at 7.
    const struct {
        CursorShape shape;
        Box box;  // a 40 x 40 image at full size, pointer (100, 100)
    } cases[] = {
        {{Kind::Arrow, 0}, {100, 100, 140, 140}},  {{Kind::Hover, 1}, {81, 81, 121, 121}},
        {{Kind::Target, 255}, {80, 80, 120, 120}}, {{Kind::Drag, 0}, {80, 80, 120, 120}},
        {{Kind::Scroll, 0}, {80, 100, 120, 140}},  {{Kind::Scroll, 1}, {60, 100, 100, 140}},
        {{Kind::Scroll, 2}, {60, 80, 100, 120}},   {{Kind::Scroll, 3}, {60, 60, 100, 100}},
        {{Kind::Scroll, 4}, {80, 60, 120, 100}},   {{Kind::Scroll, 5}, {100, 60, 140, 100}},
        {{Kind::Scroll, 6}, {100, 80, 140, 120}},  {{Kind::Scroll, 7}, {100, 100, 140, 140}},
    };
    for (const auto& c : cases) {
        // At 1920 lines the scale is 1, so the boxes can be given in image pixels.
        Framebuffer fb = filled(300, 1920);
        draw_hd_cursor(fb, solid(40, 40, 0xFF00FF00), cursor_hot_spot(c.shape), 100, 100);
        EXPECT_EQ(changed_box(fb), c.box) << describe(c.shape);
    }
}

TEST(CursorDrawing, HdPixelsBlendByCoverage) {
    Framebuffer fb(8, 1920);  // full size: each destination pixel is one image pixel
    fb.pixels.assign(fb.pixels.size(), 0x000040);
    vornakel::DdsImage img = solid(2, 1, 0x80FF0000);  // half-covered red
    // White under zero coverage would show up at once if the colour were used without its alpha.
    img.pixels[1] = 0x00FFFFFF;                        // fully clear
    draw_hd_cursor(fb, img, {0.0f, 0.0f}, 0, 0);
    // (255 x 128 + 0 x 127) / 255 red, (64 x 127) / 255 blue.
    EXPECT_EQ(at(fb, 0, 0), 0x80001Fu);
    EXPECT_EQ(at(fb, 1, 0), 0x000040u);  // no coverage: left alone
}

// The resampling as written out plainly: bilinear, alpha-weighted, blended over `old`.
std::uint32_t reference_pixel(const vornakel::DdsImage& img, float s, std::int64_t i, std::int64_t j,
                              std::uint32_t old) {
    // Pixel centres are mapped back to the image and clamped, so the border texels repeat. At s =
    // 1.125, i = 0 gives 0.5 / 1.125 - 0.5 = -0.06, clamped to 0. The image must have at least one
    // pixel, or width - 1 would wrap.
    const float sx = std::clamp((static_cast<float>(i) + 0.5f) / s - 0.5f, 0.0f, static_cast<float>(img.width - 1));
    const float sy = std::clamp((static_cast<float>(j) + 0.5f) / s - 0.5f, 0.0f, static_cast<float>(img.height - 1));
    const std::uint32_t x0 = static_cast<std::uint32_t>(std::floor(sx)), y0 = static_cast<std::uint32_t>(std::floor(sy));
    // In the last column or row the neighbour is the texel itself, which keeps the reads inside
    // the image.
    const std::uint32_t x1 = std::min(x0 + 1, img.width - 1), y1 = std::min(y0 + 1, img.height - 1);
    const float fx = sx - static_cast<float>(x0), fy = sy - static_cast<float>(y0);
    const std::uint32_t t[4] = {img.pixels[y0 * img.width + x0], img.pixels[y0 * img.width + x1],
                                img.pixels[y1 * img.width + x0], img.pixels[y1 * img.width + x1]};
    // The four weights add up to 1, so opaque texels give a coverage of 1.
    const float wt[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
    float cover = 0, ch[3] = {0, 0, 0};
    for (int k = 0; k < 4; ++k) {
        // Colours are weighted by alpha too, so that the hidden colour of a clear texel does not
        // bleed into its neighbours.
        const float wa = wt[k] * static_cast<float>(t[k] >> 24) / 255.0f;
        cover += wa;
        for (int c = 0; c < 3; ++c)
            ch[c] += wa * static_cast<float>((t[k] >> (16 - 8 * c)) & 0xFF);
    }
    // Almost no coverage leaves the old pixel as it is, and it also keeps the division by cover
    // below away from zero.
    if (cover <= 0.003f)
        return old;
    const auto a = static_cast<std::uint32_t>(std::clamp(std::lround(cover * 255.0f), 0L, 255L));
    std::uint32_t out = 0;
    for (int c = 0; c < 3; ++c) {
        // Dividing by the coverage undoes the alpha weighting and gives back the plain colour.
        const auto v = static_cast<std::uint32_t>(std::clamp(std::lround(ch[c] / cover), 0L, 255L));
        const std::uint32_t o = (old >> (16 - 8 * c)) & 0xFF;
        // The blend is in whole numbers and rounds down, as in the coverage test: 64 x 127 / 255 =
        // 31.
        out |= ((v * a + o * (255 - a)) / 255) << (16 - 8 * c);
    }
    return out;
}

TEST(CursorDrawing, HdResamplingFollowsTheFormula) {
    // Opaque, translucent and clear texels mixed, at 2160 lines (s = 1.125).
    vornakel::DdsImage img = solid(37, 23, 0);
    // A fixed seed gives the same image on every run, so a failure can be repeated.
    std::uint32_t seed = 12345;
    for (std::uint32_t& p : img.pixels) {
        seed = seed * 1103515245u + 12345u;
        // The kind comes from high bits, as the low bits of such a generator repeat after a short
        // period. Of the four values one is clear, one has any alpha and two are opaque.
        const std::uint32_t kind = (seed >> 28) % 4;
        const std::uint32_t alpha = kind == 0 ? 0 : kind == 1 ? (seed >> 8) & 0xFF : 0xFF;
        p = alpha << 24 | (seed & 0xFFFFFF);
    }
    Framebuffer fb = filled(64, 2160);
    draw_hd_cursor(fb, img, {0.0f, 0.0f}, 3, 4);
    const float s = 1.125f;
    // The drawn size is 37 x 1.125 = 41.6 by 23 x 1.125 = 25.9, so 42 columns and 26 rows cover
    // the whole image.
    for (std::int64_t j = 0; j < 26; ++j)
        for (std::int64_t i = 0; i < 42; ++i) {
            const std::uint32_t want = reference_pixel(img, s, i, j, BACKGROUND);
            const std::uint32_t got = at(fb, static_cast<std::int32_t>(3 + i), static_cast<std::int32_t>(4 + j));
            // Rounding of a sum at exactly one half may go either way.
            for (int c = 0; c < 3; ++c) {
                const int d = static_cast<int>((got >> (8 * c)) & 0xFF) - static_cast<int>((want >> (8 * c)) & 0xFF);
                // Fatal, so that one wrong formula does not report every pixel.
                ASSERT_LE(std::abs(d), 1) << i << "," << j;
            }
        }
}

TEST(CursorDrawing, AppChoosesArtByTheHdOption) {
    Pointed p;
    App& a = p.s.app;
    a.cursor_art.emplace();
    a.tileset.file_palette[7] = 0x0000FF;
    // The classic and HD arrows have different colours, blue and red, so counting colours shows
    // which art was drawn.
    a.cursor_art->classic[CursorShape{}] = classic_sheet(1, 4, 4, 4, 4, 0, 0, 7);
    a.cursor_art->hd[CursorShape{}] = one_frame(solid(40, 40, 0xFFFF0000));
    a.pointer = p.mineral_at;  // Hover 2, whose "magy" pictures are missing
    // The fallback checks below mean something only if the shape asked for really is the one
    // without pictures.
    ASSERT_EQ(describe(a.cursor_shape()), describe({Kind::Hover, 2}));

    // HD on: the HD arrow with the arrow's top-left hot spot, classic art never used.
    a.live_options.video_hd = true;
    Framebuffer fb = filled(1280, 720);
    a.draw_cursor(fb);
    const auto [px, py] = p.mineral_at;
    // 720 lines: s = 0.375, 15 pixels.
    EXPECT_EQ(changed_box(fb), (Box{px, py, px + 15, py + 15}));
    EXPECT_EQ(std::count(fb.pixels.begin(), fb.pixels.end(), 0x0000FFu), 0);
    EXPECT_EQ(at(fb, px, py), 0xFF0000u);

    // HD off: the classic arrow, centred on the pointer.
    a.live_options.video_hd = false;
    Framebuffer classic = filled(1280, 720);
    a.draw_cursor(classic);
    EXPECT_EQ(at(classic, px, py), 0x0000FFu);
    EXPECT_EQ(std::count(classic.pixels.begin(), classic.pixels.end(), 0xFF0000u), 0);

    // HD off without any classic sheet: the HD pictures serve.
    a.cursor_art->classic.clear();
    Framebuffer hd_only = filled(1280, 720);
    a.draw_cursor(hd_only);
    EXPECT_EQ(at(hd_only, px, py), 0xFF0000u);

    // A shape with its own HD picture takes its own hot spot.
    a.cursor_art->hd[CursorShape{Kind::Hover, 2}] = one_frame(solid(40, 40, 0xFF00FF00));
    Framebuffer own = filled(1280, 720);
    a.draw_cursor(own);
    // 15 x 15 with (round(15 x 0.48) = 7) to the left and above.
    EXPECT_EQ(changed_box(own), (Box{px - 7, py - 7, px + 8, py + 8}));

    // No art at all: the built-in arrow.
    a.cursor_art.reset();
    Framebuffer none = filled(1280, 720);
    a.draw_cursor(none);
    EXPECT_EQ(at(none, px, py), 0u);
    // The top row of the built-in arrow is "Xg": black on the pointer and its light edge one pixel
    // to the right.
    EXPECT_EQ(at(none, px + 1, py), 0xF0F0F0u);
}

TEST(CursorDrawing, NothingWithARadialMenuOrWithoutAPointer) {
    Scene s;
    // The menu makes the shape the plain Arrow, and with no art set it is drawn as the built-in
    // one.
    s.app.menu_shown = true;
    s.app.pointer = std::pair{10, 10};
    s.app.pad_radial_open = true;
    Framebuffer fb = filled(64, 64);
    s.app.draw_cursor(fb);
    EXPECT_EQ(changed_box(fb), Box{});
    s.app.pad_radial_open = false;
    s.app.pointer.reset();
    // The same framebuffer can be used again because the draw before left it unchanged.
    s.app.draw_cursor(fb);
    EXPECT_EQ(changed_box(fb), Box{});
    s.app.pointer = std::pair{10, 10};
    s.app.draw_cursor(fb);
    // The last draw proves that the radial menu and the absent pointer were what stopped the first
    // two.
    EXPECT_NE(changed_box(fb), Box{});
}

// Run under the sanitizers: every case stays inside the framebuffer.
TEST(CursorDrawing, OddArtAndPointersStayInsideTheFrame) {
    // The extreme values would overflow if an image size or offset were added in 32 bits. The
    // others lie at the last pixel, just outside the right edge and partly off the top-left
    // corner.
    const std::pair<std::int32_t, std::int32_t> points[] = {
        {-100000, 5}, {5, -100000}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MIN}, {63, 63}, {-5, -5}, {64, 0}};
    vornakel::DdsImage empty = solid(0, 0, 0);
    // Far wider than the 64-pixel frame, so the drawing has to be clipped on at least one side
    // wherever it shows.
    vornakel::DdsImage wide = solid(5000, 2, 0xFFFFFFFF);
    vornakel::Grp zero;
    zero.width = 4;
    zero.height = 4;
    zero.frames.emplace_back();  // a 0 x 0 frame
    // The frame is larger than the framebuffer and its cell much larger still, so centring the
    // cell moves the frame far to the left and up.
    const vornakel::Grp big = classic_sheet(1, 200, 200, 4000, 4000, 0, 0, 3);
    const vornakel::render::Palette palette{};
    for (const auto& [x, y] : points) {
        Framebuffer fb = filled(64, 64);
        draw_hd_cursor(fb, empty, {0.5f, 0.5f}, x, y);
        draw_classic_cursor(fb, zero, 0, palette, x, y);
        // Art without pixels must draw nothing at any pointer position. This is checked before the
        // other draws, which may mark the frame.
        EXPECT_EQ(changed_box(fb), Box{}) << x << "," << y;
        draw_hd_cursor(fb, wide, {1.0f, 1.0f}, x, y);
        // Hot spots outside 0 to 1 move the image by many times its own size, here 300 widths to
        // the right and 400 heights up.
        draw_hd_cursor(fb, wide, {-300.0f, 400.0f}, x, y);
        // Frame 9 is asked of a sheet that has only one, so the index must not be used to read
        // past the list.
        draw_classic_cursor(fb, big, 9, palette, x, y);
        draw_builtin_arrow(fb, x, y);
        EXPECT_EQ(fb.pixels.size(), 64u * 64u);
    }
}

}  // namespace
}  // namespace qm_view

// The Create Game frame: the list window and its thumb, row icons from a short sheet, the
// sub-option row by game type, the default Top vs Bottom split, the speed knob, the triangle
// arrows, the "Creating game..." popup, long and broken descriptions, OK, and golden frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "app.hpp"
#include "core/sha256.hpp"
#include "memory_retail.hpp"
#include "mp_scene.hpp"
#include "test_app.hpp"

namespace qm_view {
namespace {

namespace menu = vornakel::menu;
namespace scene = mp_scene;
using testing_app::TestApp;
using testing_app::TestAppBuilder;
using vornakel::Framebuffer;

// Compared for exact equality with framebuffer pixels (RED, KNOB) or with the colour of a text
// record (CAPTION), so a pixel blended with its background does not count as a match.
constexpr std::uint32_t RED = 0xD2080A, KNOB = 0xF5F438, CAPTION = 0xA2B1F5;

// An App with `count` maps at the root of the browser (two folder rows come first), the font
// in slot 0 and, when asked, the Create Game art.
std::unique_ptr<TestApp> create_app(std::size_t count, unsigned players = 2) {
    TestAppBuilder b;
    for (std::size_t i = 0; i < count; ++i)
        b.map("M/m" + std::to_string(i) + ".chk", testing_app::small_map(), std::nullopt, players);
    auto t = b.build();
    EXPECT_TRUE(scene::load_font(t->app()));
    t->app().menu_screen = menu::MpCreate{};
    return t;
}

// One Create Game frame at 2560 x 1440 (k = 1, content box from x 0).
void frame(TestApp& t, Framebuffer& fb) {
    // The view must have this framebuffer's size before anything is laid out, and the records are
    // cleared so that a test reads the text of this frame alone. A test that draws twice therefore
    // never finds the first frame's text in the second.
    t->update_view(fb.width, fb.height);
    t.clear_records();
    t->draw_mp(fb, menu::MpCreate{});
}

// The callers pass the index of the map they choose (0 with create_map 0, 2 with create_map 2),
// which ties this ready-made information to the shown map. The preview needs MAP_PREVIEW_SIZE
// squared pixels, here all of one colour.
MapInfo info_of(std::size_t index, std::string description, unsigned players = 2) {
    MapInfo info;
    info.title = "Ridge";
    info.description = std::move(description);
    info.suggested = "2";
    info.tileset = "Jungle";
    info.index = index;
    info.width = 64;
    info.height = 96;
    info.players = players;
    info.minimap.assign(MAP_PREVIEW_SIZE * MAP_PREVIEW_SIZE, 0x204060);
    return info;
}

TEST(MpCreateDraw, TheListWindowIsClampedAndTheThumbFollowsIt) {
    struct Case {
        // The window holds 6 rows, so with n rows the last allowed top is n - 6, or 0 when
        // everything fits. The thumb travels 198 pixels from y 444: 7 rows allow only tops 0 and
        // 1, so top 1 is the full way, 444 + 198 = 642.
        std::size_t maps;  // rows = maps + 2
        std::size_t top;
        std::size_t stored;
        std::int32_t thumb;
    };
    const Case cases[] = {
        {5, 1, 1, 642},   // 7 rows, the last window
        {5, 9, 1, 642},   // pulled back to n - 6
        {2, 4, 0, 444},   // 4 rows: one window, the thumb at the top
        {10, 3, 3, 543},  // 12 rows: 444 + 198 * 3 / 6
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maps);
        auto t = create_app(c.maps);
        // The top goes in unclamped and drawing writes the corrected value back into the state.
        // With 7 rows a requested 9 becomes 1, and with 4 rows a requested 4 becomes 0.
        t->app().mp.create_top = c.top;
        Framebuffer fb(2560, 1440);
        frame(*t, fb);
        EXPECT_EQ(t->app().mp.create_top, c.stored);
        // The thumb's top edge starts 9 pixels in from its corner; nothing red just above it.
        EXPECT_EQ(fb.pixels[c.thumb * 2560 + 1338], RED);
        EXPECT_NE(fb.pixels[(c.thumb - 1) * 2560 + 1338], RED);
        // A row target carries the row's place in the whole list, not in the window: with the top
        // at 3 the first target has index 3 and y 400, the sixth index 8 and y 400 + 57 * 5 = 685.
        // Clicks depend on this once the list is scrolled.
        const std::vector<MpHit> rows = scene::hits_of(t->app(), MpTarget::Row);
        ASSERT_EQ(rows.size(), std::min<std::size_t>(c.maps + 2, 6));
        for (std::size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(rows[i], (MpHit{498, static_cast<std::int32_t>(400 + 57 * i), 800, 57, MpTarget::Row, c.stored + i}));
    }
}

TEST(MpCreateDraw, IconsMissingFromAShortSheetAreLeftOutWhileLabelsAndTargetsStay) {
    // Frames of distinct colours; the short sheet has frames 0 and 1 only.
    std::vector<vornakel::fixtures::dds::Record> frames;
    // Each frame has its own colour, so one pixel tells which frame was drawn. Frame 0 is the
    // folder icon, 2 the title's, 3 a map's and 4 the chosen map's; the short sheet thus loses
    // every icon probed here except the folder's.
    const std::uint32_t colours[] = {0x101010, 0x202020, 0x303030, 0x404040, 0x505050};
    for (const std::uint32_t c : colours)
        frames.push_back({40, 40, scene::panel_file(40, 40, c)});
    for (const std::size_t count : {std::size_t{5}, std::size_t{2}}) {
        SCOPED_TRACE(count);
        auto t = create_app(3);
        testing_app::MemoryRetail retail;
        retail.files["glue/create/icreate.dds.grp"] =
            vornakel::fixtures::dds::dds_grp(std::vector(frames.begin(), frames.begin() + static_cast<std::ptrdiff_t>(count)));
        // The sheet has to be in the retail files and attached before the first frame, since that
        // frame is the one that needs the icons.
        retail.attach(t->app());
        t->app().mp.create_map = 1;  // row 3
        Framebuffer fb(2560, 1440);
        frame(*t, fb);
        const auto at = [&](std::int32_t x, std::int32_t y) { return fb.pixels[y * 2560 + x]; };
        // 40 x 40 frames drawn at 30 x 30: the folder row, a map row, the chosen map's row, the title icon.
        EXPECT_EQ(at(510, 405), 0x101010u);
        // Comparing two booleans covers both sheets in one line: the colour must be there with
        // five frames and must be absent with two. The probes lie 5 pixels below the tops of rows
        // 2 and 3, at y 519 and 576.
        EXPECT_EQ(at(510, 400 + 57 * 2 + 5) == 0x404040u, count == 5);
        EXPECT_EQ(at(510, 400 + 57 * 3 + 5) == 0x505050u, count == 5);
        EXPECT_EQ(at(500, 325) == 0x303030u, count == 5);
        EXPECT_EQ(scene::hits_of(t->app(), MpTarget::Row).size(), 5u);
        // Text and targets are checked for both sheets, so a missing icon may not take its row
        // with it. The chosen map m1 is written in the lighter colour, m0 in the ordinary one.
        EXPECT_TRUE(scene::has_record(t->app(), "mp_ui_text", "m1.qmm", 0xDAFF8C));
        EXPECT_TRUE(scene::has_record(t->app(), "mp_ui_text", "m0.qmm", 0x5CED30));
    }
}

TEST(MpCreateDraw, OnlyTeamGreedAndSlaughterTypesHaveASubOptionRow) {
    // One entry per game type value, with the label, the value and the target kind expected for
    // it. Type 255, outside the numbered types, has to behave like 12, and types 9 to 11 share one
    // label and default to 2 teams.
    struct Case {
        std::uint8_t type;
        const char* label;  // none: no row
        const char* value;
        MpTarget kind;
    };
    const Case cases[] = {
        {0, nullptr, nullptr, MpTarget::Split},        {1, nullptr, nullptr, MpTarget::Split},
        {2, nullptr, nullptr, MpTarget::Split},        {3, nullptr, nullptr, MpTarget::Split},
        {6, nullptr, nullptr, MpTarget::Split},        {7, nullptr, nullptr, MpTarget::Split},
        {8, nullptr, nullptr, MpTarget::Split},        {4, "Resources:", "7500", MpTarget::Resources},
        {5, "Minutes:", "60", MpTarget::Minutes},      {9, "Number of Teams:", "2", MpTarget::Split},
        {10, "Number of Teams:", "2", MpTarget::Split}, {11, "Number of Teams:", "2", MpTarget::Split},
        {12, "Teams:", "1 vs 1", MpTarget::Split},     {255, "Teams:", "1 vs 1", MpTarget::Split},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.type});
        auto t = create_app(0);
        t->app().mp.create_type = c.type;
        // Both indices are set for every type, yet type 4 shows just the first and type 5 just the
        // second. Slaughter index 9 lies past the end of its choices and must come out as the last
        // one, 60, without reading beyond the table.
        t->app().mp.greed_index = 2;
        t->app().mp.slaughter_index = 9;  // read as the last
        Framebuffer fb(2560, 1440);
        frame(*t, fb);
        std::size_t boxes = 0;
        // Targets of all three kinds are counted together, so a type that showed its own box plus
        // one of another kind would give 2 and fail, even though the check of its own kind passed.
        for (const MpTarget k : {MpTarget::Split, MpTarget::Resources, MpTarget::Minutes})
            boxes += scene::hits_of(t->app(), k).size();
        if (!c.label) {
            EXPECT_EQ(boxes, 0u);
            continue;
        }
        EXPECT_EQ(scene::hits_of(t->app(), c.kind), (std::vector<MpHit>{{860, 852, 514, 44, c.kind, 0}}));
        EXPECT_EQ(boxes, 1u);
        EXPECT_TRUE(scene::has_record(t->app(), "mp_ui_text", c.label, 0xC6DAFF));
        EXPECT_TRUE(scene::has_record(t->app(), "mp_ui_text", c.value, 0x4CC428));
    }
}

TEST(MpCreateDraw, TopVsBottomWithoutASplitHalvesTheMapsPlayers) {
    // The first number is the half rounded down and the second takes the rest: 5 players give 5 /
    // 2 = 2 and 5 - 2 = 3. A split already chosen wins over the halves, as 3 vs 5 does for 8
    // players, and with no map information the row falls back to 1 vs 1.
    struct Case {
        std::optional<unsigned> players;  // none: no information
        std::optional<std::pair<std::uint8_t, std::uint8_t>> split;
        const char* shown;
    };
    const Case cases[] = {
        {8, std::nullopt, "4 vs 4"}, {3, std::nullopt, "1 vs 2"}, {5, std::nullopt, "2 vs 3"},
        {2, std::nullopt, "1 vs 1"}, {std::nullopt, std::nullopt, "1 vs 1"}, {8, std::pair{3, 5}, "3 vs 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        auto t = create_app(1, c.players.value_or(2));
        App& app = t->app();
        app.mp.create_type = 12;
        app.mp.create_split = c.split;
        if (c.players) {
            // Choosing the map is enough: drawing the frame builds its information, which the last
            // check of the loop relies on. In the other branch a map is still listed but not
            // chosen, so there is nothing to take a player count from.
            app.mp.create_map = 0;
        } else {
            app.mp.create_map.reset();
        }
        Framebuffer fb(2560, 1440);
        frame(*t, fb);
        EXPECT_TRUE(scene::has_record(app, "mp_ui_text", c.shown, 0x4CC428));
        EXPECT_EQ(app.mp.map_info.has_value(), c.players.has_value()) << "the information of the map shown";
    }
}

TEST(MpCreateDraw, TheSpeedKnobSitsOnItsTick) {
    // The value -1 stands for leaving the speed as a new App has it, which must show on tick 6,
    // the same as an explicit 6. A fresh App per round keeps that default untouched by earlier
    // rounds.
    for (int v = -1; v <= 6; ++v) {
        SCOPED_TRACE(v);
        auto t = create_app(0);
        if (v >= 0)
            t->app().mp.speed = static_cast<std::size_t>(v);
        Framebuffer fb(2560, 1440);
        frame(*t, fb);
        const int shown = v < 0 ? 6 : v;
        // All seven ticks are probed, so a knob drawn twice or left on a neighbouring tick fails
        // as well. Row 937 is the disc's middle, 928 + 9; tick 0 starts at 1319 - 432 = 887 with
        // its centre at 896, and tick 6 has its centre at 1328.
        for (int w = 0; w <= 6; ++w) {
            // The disc of diameter 18 at (1319 - 72 (6 - w), 928): a yellow centre, the rim on its left edge.
            const std::int32_t x0 = 1319 - 72 * (6 - w);
            EXPECT_EQ(fb.pixels[937 * 2560 + x0 + 9] == KNOB, w == shown) << w;
            EXPECT_EQ(fb.pixels[937 * 2560 + x0] == 0xC8B400u, w == shown) << w;
        }
        EXPECT_EQ(scene::hits_of(t->app(), MpTarget::Slower), (std::vector<MpHit>{{850, 912, 40, 50, MpTarget::Slower, 0}}));
        EXPECT_EQ(scene::hits_of(t->app(), MpTarget::Faster), (std::vector<MpHit>{{1340, 912, 40, 50, MpTarget::Faster, 0}}));
    }
}

TEST(MpTriangleRing, OutlinesPointUpOrDownAndClip) {
    const auto painted = [](const Framebuffer& fb, std::int32_t x, std::int32_t y) {
        return fb.pixels[static_cast<std::size_t>(y) * fb.width + static_cast<std::size_t>(x)] == RED;
    };
    for (const bool up : {true, false}) {
        SCOPED_TRACE(up);
        Framebuffer fb(40, 40);
        App::mp_triangle_ring(fb, 10, 10, 20, 20, up, 2.0f);
        // The box covers 10 up to but not including 30 on both axes, so its last pixel row is 29.
        // Pointing up puts the base there and the apex on row 10; pointing down swaps the two.
        const std::int32_t base = up ? 29 : 10, apex = up ? 10 : 29;
        // The whole base row inside the corners, the apex, and nothing in the middle or the corners beside the apex.
        for (std::int32_t x = 12; x <= 27; ++x)
            EXPECT_TRUE(painted(fb, x, base)) << x;
        // The apex is narrower than a pixel: half a pixel below the tip the triangle reaches only
        // 0.25 to either side of x = 20, missing the pixel centres at 19.5 and 20.5. One row
        // further in it reaches 0.75, so a hit in either place is accepted.
        EXPECT_TRUE(painted(fb, 20, apex) || painted(fb, 19, apex + (up ? 1 : -1)));
        EXPECT_FALSE(painted(fb, 20, 20));
        EXPECT_FALSE(painted(fb, 11, apex));
        EXPECT_FALSE(painted(fb, 28, apex));
        std::size_t outside = 0;
        // Row and column 30 are left out of the count, which allows one pixel of rounding past the
        // box's far edges. Anything beyond that counts as paint outside the triangle.
        for (std::int32_t y = 0; y < 40; ++y)
            for (std::int32_t x = 0; x < 40; ++x)
                if ((x < 10 || x > 30 || y < 10 || y > 30) && painted(fb, x, y))
                    ++outside;
        EXPECT_EQ(outside, 0u);
        // Thicker than the triangle's inner circle: every inside pixel is painted.
        Framebuffer full(40, 40);
        App::mp_triangle_ring(full, 10, 10, 20, 20, up, 50.0f);
        EXPECT_TRUE(painted(full, 20, 20));
        EXPECT_TRUE(painted(full, 20, up ? 25 : 14));
    }
    // Partly or wholly outside the frame, or flat: only pixels of the frame are written.
    Framebuffer small(16, 16);
    // The right side of this triangle runs from (0, -30) to (30, 30) and passes x = 15 at y = 0,
    // so part of the ring crosses the frame's top right corner. That is the red the final count
    // looks for.
    App::mp_triangle_ring(small, -30, -30, 60, 60, true, 3.0f);
    App::mp_triangle_ring(small, 10, 10, 1e9f, 1e9f, false, 3.0f);
    App::mp_triangle_ring(small, 5000, 5000, 10, 10, true, 3.0f);
    App::mp_triangle_ring(small, 2, 2, 0, 10, true, 3.0f);
    // Corners of 3e30, a NaN and an infinity have no int32 value, and converting such a float to
    // an integer is undefined in C++. They have to be rejected or clamped while still floats, and
    // NaN needs care because every ordered comparison with it is false.
    App::mp_triangle_ring(small, 3e30f, -3e30f, 10, 10, true, 3.0f);
    App::mp_triangle_ring(small, std::numeric_limits<float>::quiet_NaN(), 2, 10, 10, true, 3.0f);
    App::mp_triangle_ring(small, 2, 2, std::numeric_limits<float>::infinity(), 10, true, 3.0f);
    EXPECT_EQ(small.pixels.size(), 256u);
    EXPECT_NE(std::count(small.pixels.begin(), small.pixels.end(), RED), 0) << "the first, covering the frame";
}

TEST(MpCreateDraw, WhileCreatingOnlyThePopupsCancelAndAnOpenListAreTargets) {
    auto t = create_app(3);
    App& app = t->app();
    app.mp.create_map = 0;
    app.mp.creating_since = app.now();
    Framebuffer fb(2560, 1440);
    frame(*t, fb);
    EXPECT_EQ(app.mp.hits, (std::vector<MpHit>{{1045, 885, 472, 86, MpTarget::Dismiss, 0}}));
    EXPECT_TRUE(scene::has_record(app, "mp_ui_text", "Creating game...", 0xC6DAFF));
    EXPECT_EQ(fb.pixels[600 * 2560 + 900], 0x000000u) << "the popup's box covers the list";
    // A list opened while the popup is up stays usable. The second frame has 13 targets, the
    // popup's Cancel first and then the 12 game types; none of the screen's own rows or buttons
    // come back beneath them.
    app.mp_open_combo(MpTarget::Type, 0);
    frame(*t, fb);
    ASSERT_EQ(app.mp.hits.size(), 13u);
    EXPECT_EQ(app.mp.hits[0].target, MpTarget::Dismiss);
    EXPECT_EQ(scene::hits_of(app, MpTarget::DropItem).size(), 12u);
}

TEST(MpCreateDraw, ADescriptionShowsAtMostEightLinesInsideThePane) {
    struct Case {
        const char* name;
        std::string description;
        std::size_t lines;
    };
    std::string long_text;
    for (int i = 0; i < 60; ++i)
        long_text += "word" + std::to_string(i) + " ";
    // 0xC3 opens a two-byte UTF-8 sequence, but a space follows it; 0xFF and 0xFE never occur in
    // UTF-8. Each of the three bad bytes becomes one U+FFFD, while the spaces and letters around
    // them survive.
    std::string broken = "caf\xC3 \xFF\xFE ok";
    const Case cases[] = {
        {"long", long_text, 8},
        {"one 100 KB word", std::string(100'000, 'w'), 1},
        {"invalid UTF-8", broken, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [w, h] : {std::pair{2560u, 1440u}, std::pair{1280u, 720u}}) {
            auto t = create_app(1);
            App& app = t->app();
            app.mp.create_map = 0;
            // The plain frame is the reference: same App, same map, same pane, with a description
            // of one letter. Whatever differs in the second frame therefore comes from the
            // description alone.
            app.mp.map_info = info_of(0, "x");
            Framebuffer plain(w, h);
            frame(*t, plain);
            app.mp.map_info = info_of(0, c.description);
            Framebuffer fb(w, h);
            frame(*t, fb);
            // The three pane labels are of the same colour as the description.
            const std::vector<std::string> caption = [&] {
                std::vector<std::string> out;
                for (const std::string& r : scene::records(app, "mp_ui_text"))
                    if (r.ends_with("0xA2B1F5"))
                        out.push_back(r);
                return out;
            }();
            EXPECT_EQ(caption.size(), c.lines + 3);
            // Only the description's own band of the pane differs from a one-word description.
            const double k = w / 2560.0;
            std::size_t elsewhere = 0;
            for (std::uint32_t y = 0; y < h; ++y)
                for (std::uint32_t x = 0; x < w; ++x)
                    if ((x < 1540 * k || y < 560 * k || y > (571 + 34 * 8 + 20) * k) &&
                        fb.pixels[y * w + x] != plain.pixels[y * w + x])
                        ++elsewhere;
            EXPECT_EQ(elsewhere, 0u);
            // Guards the count above, which would also be zero if the description were not drawn
            // at all.
            EXPECT_NE(fb.pixels, plain.pixels);
        }
    }
    // Broken bytes are drawn as replacement characters.
    auto t = create_app(1);
    t->app().mp.create_map = 0;
    t->app().mp.map_info = info_of(0, broken);
    Framebuffer fb(1280, 720);
    frame(*t, fb);
    EXPECT_TRUE(scene::has_record(t->app(), "mp_ui_text", "caf\xEF\xBF\xBD \xEF\xBF\xBD\xEF\xBF\xBD ok", CAPTION));
}

TEST(MpCreateDraw, OkIsEnabledWheneverAMapIsChosen) {
    struct Case {
        const char* name;
        bool chosen;
        bool readable;
    };
    const Case cases[] = {{"no map", false, true}, {"a readable map", true, true}, {"an unreadable map", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestAppBuilder b;
        // Both branches list one map at index 0, but the second one cannot be read. Choosing it
        // still enables OK, while the pane, recognised by its "Size:" label, stays away.
        if (c.readable)
            b.map("M/a.chk");
        else
            b.missing_map("M/a.chk", "A");
        auto t = b.build();
        ASSERT_TRUE(scene::load_font(t->app()));
        App& app = t->app();
        if (c.chosen)
            app.mp.create_map = 0;
        Framebuffer fb(2560, 1440);
        frame(*t, fb);
        EXPECT_EQ(scene::has_hit(app, MpTarget::Ok, 0), c.chosen);
        EXPECT_TRUE(scene::has_hit(app, MpTarget::Cancel, 0));
        EXPECT_EQ(scene::has_record(app, "mp_ui_text", "Size:", CAPTION), c.chosen && c.readable) << "the pane";
    }
}

TEST(MpCreateDraw, DuringASlideOnlyPanelsAndPlatesAppear) {
    auto t = create_app(3);
    scene::dress_glue(t->app());
    // Only the phase and its start are set, at the current time, so this is the first moment of
    // the slide. Even then no target may be registered, or a click could land on a screen that is
    // leaving.
    t->app().screen_transition.phase = ScreenTransition::Phase::SlideOut;
    t->app().screen_transition.start = t->app().now();
    Framebuffer fb(2560, 1440);
    frame(*t, fb);
    EXPECT_TRUE(t->app().mp.hits.empty());
    EXPECT_TRUE(scene::records(t->app(), "mp_ui_text").empty());
}

// Sets every input that the picture depends on, draws one frame and returns the SHA-256 of its BMP
// bytes as hex, so a single changed pixel changes the result. Each call builds its own App, and
// the two frames share nothing.
std::string golden(bool popup, const std::string& name) {
    testing_app::MemoryRetail retail;
    scene::write_art(retail);
    std::vector<vornakel::fixtures::dds::Record> icons;
    for (const std::uint32_t c : {0x806040u, 0x604080u, 0x40A060u, 0x308030u, 0xC0C040u})
        icons.push_back({40, 40, scene::panel_file(40, 40, c)});
    retail.files["glue/create/icreate.dds.grp"] = vornakel::fixtures::dds::dds_grp(icons);
    auto t = create_app(9, 8);
    App& app = t->app();
    EXPECT_TRUE(scene::load_font(app, 5));
    retail.attach(app);
    scene::dress_glue(app);
    app.glue_art->create_plistmap = vornakel::DdsImage{};
    app.glue_art->create_plistmap->width = 1200;
    app.glue_art->create_plistmap->height = 1200;
    app.glue_art->create_plistmap->pixels.assign(1200 * 1200, 0xFF302018);
    app.mp.create_map = 2;
    // With 11 rows and the top at 1 the window shows rows 1 to 6. The chosen map 2 is on row 4, so
    // its highlighted row is part of the picture.
    app.mp.create_top = 1;
    app.mp.create_type = 12;
    app.mp.create_split = std::pair{3, 5};
    app.mp.speed = 3;
    MapInfo info = info_of(2, "A ridge between two plateaus.\n\nThe pass in the middle decides the game.", 8);
    // The doubled column goes into the bits from 8 up and the doubled row into the lowest ones:
    // column 3, row 5 gives 0x00060A. A preview that is mirrored, shifted or turned then changes
    // the hash, which a flat colour would not.
    for (std::uint32_t i = 0; i < MAP_PREVIEW_SIZE * MAP_PREVIEW_SIZE; ++i)
        info.minimap[i] = (i % MAP_PREVIEW_SIZE) * 2 << 8 | (i / MAP_PREVIEW_SIZE) * 2;
    info.starts = {{300, 0, 300}, {1800, 1, 2800}};
    app.mp.map_info = info;
    app.mp.hover = std::pair{MpTarget::Type, std::uint64_t{0}};
    if (popup)
        app.mp.creating_since = app.now();
    app.menu_at = 0;
    Framebuffer fb(1280, 720);
    // Goes through draw_menu, unlike the other tests, so whatever the menu draws around the
    // multiplayer screen is covered too.
    app.draw_menu(fb, app.now());
    // The written file is just for looking at. Its result is ignored, so a folder that cannot be
    // written does not change the hash or fail the test.
    if (const char* dir = std::getenv("VK_GOLDEN_DIR"))
        (void)fb.write_bmp(std::filesystem::path(dir) / (name + ".bmp"));
    return vornakel::to_hex(vornakel::sha256(fb.bmp_bytes()));
}

// A change of either is a change of what the player sees: look at the frames (VK_GOLDEN_DIR=folder
// writes them) before updating.
TEST(MpCreateGolden, ListSplitPreviewAndPopupFrames) {
    EXPECT_EQ(golden(false, "mp-create"), "ace203ea7127d997f66791b3b1f9ed8e90a7e69ee2aba8a72e729f784f7051d3");
    EXPECT_EQ(golden(true, "mp-create-popup"), "a36d6fac4e7d9a89b3ae83e50d00f95da4ad04f952e6b4676856ec62514f8569");
}

}  // namespace
}  // namespace qm_view

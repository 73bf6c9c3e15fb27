// The second half of a match frame (scaler, stretch, drag box, phase marks and the profile lines)
// and the overlays App::draw puts over every frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "draw_scene.hpp"
#include "hd_scene.hpp"
#include "hd_sprites.hpp"
#include "render/classic_scale.hpp"

namespace qm_view {
namespace {

using vornakel::Framebuffer;
namespace render = vornakel::render;
namespace sd_blit = vornakel::sd_blit;
namespace mp = vornakel::multiplayer;
namespace sim = vornakel::sim;

// A colour that none of the drawing under test produces, so a pixel that still holds it was not
// written.
constexpr std::uint32_t SENTINEL = 0x123456;

Framebuffer filled(std::uint32_t w, std::uint32_t h, std::uint32_t colour) {
    Framebuffer fb(w, h);
    std::fill(fb.pixels.begin(), fb.pixels.end(), colour);
    return fb;
}

// Pixels are stored row by row. Nothing checks the range, so x and y must lie inside the frame.
std::uint32_t at(const Framebuffer& fb, std::uint32_t x, std::uint32_t y) { return fb.pixels[y * fb.width + x]; }

// ---- classic scaler ----

TEST(ClassicScaler, FilterSettingPicksTheSampling) {
    // The limit is inclusive: 0.01 and everything below it, negatives too, is nearest, and 0.011
    // is already smooth. NaN must land on the smooth side, which a test of the form filter <= 0.01
    // gives because any comparison with NaN is false.
    const std::pair<float, std::uint8_t> cases[] = {{0.0f, sd_blit::NEAREST},
                                                    {0.01f, sd_blit::NEAREST},
                                                    {-3.0f, sd_blit::NEAREST},
                                                    {0.011f, 0},
                                                    {1.0f, 0},
                                                    {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const auto& [filter, mode] : cases)
        EXPECT_EQ(render::classic_mode(filter), mode) << filter;

    // Two source columns, black and 0x000100 * 200, doubled: nearest repeats them, smooth blends
    // the inner two columns.
    Framebuffer wb(2, 1);
    // Green is 200. At scale 2 output column i samples source position (i + 0.5) / 2 - 0.5, so
    // columns 1 and 2 sit at 0.25 and 0.75 and get 50 (0x32) and 150 (0x96).
    wb.pixels = {0x000000, 0x00C800};
    for (const auto& [filter, row] : std::vector<std::pair<float, std::vector<std::uint32_t>>>{
             {0.01f, {0x000000, 0x000000, 0x00C800, 0x00C800}},
             {0.011f, {0x000000, 0x003200, 0x009600, 0x00C800}}}) {
        // The 2 x 1 buffer doubles to 4 x 2, so a frame of three rows leaves one row that the
        // scaler has no pixels for.
        Framebuffer fb = filled(4, 3, SENTINEL);
        ASSERT_TRUE(render::classic_scale(fb, wb, 2.0f, 0, filter, 1));
        EXPECT_EQ(std::vector<std::uint32_t>(fb.pixels.begin(), fb.pixels.begin() + 4), row) << filter;
        // dh = 2: the last row keeps what it held.
        EXPECT_EQ(std::vector<std::uint32_t>(fb.pixels.begin() + 4, fb.pixels.begin() + 8), row) << filter;
        EXPECT_EQ(std::count(fb.pixels.begin() + 8, fb.pixels.end(), SENTINEL), 4) << filter;
    }
}

// The entries hold frame columns (dst) and the left source column each one samples (x0). Output
// column c starts at frame column ox, so dst = c + ox, and entries whose dst falls outside 0 .. 3
// are left out rather than clamped to the edge.
TEST(ClassicScaler, ColumnsOutsideTheFrameGetNoEntry) {
    struct Case {
        std::int32_t ox;
        std::vector<std::size_t> dst, x0;
    };
    // A 4-column buffer at scale 2 (dw 8) into a frame 4 wide.
    const Case cases[] = {
        {0, {0, 1, 2, 3}, {0, 0, 0, 1}},
        {-3, {0, 1, 2, 3}, {1, 1, 2, 2}},  // c 3 .. 6
        {2, {2, 3}, {0, 0}},
        {4, {}, {}},
        {-8, {}, {}},
    };
    for (const Case& c : cases) {
        // With ox -3, frame column 0 is output column 3, which samples (3 + 0.5) / 2 - 0.5 = 1.25
        // and so has x0 1. Offsets 4 and -8 push all eight output columns just past the right and
        // left edges, and the list comes back empty.
        const auto cols = render::classic_columns(4, 8, c.ox, 4, 2.0f);
        std::vector<std::size_t> dst, x0;
        for (const sd_blit::Column& col : cols) {
            dst.push_back(col.dst);
            x0.push_back(col.x0);
            // The right neighbour is held at the last source column, 3, so blending the last
            // column cannot read beyond the row.
            EXPECT_EQ(col.x1, std::min<std::size_t>(col.x0 + 1, 3));
        }
        EXPECT_EQ(dst, c.dst) << c.ox;
        EXPECT_EQ(x0, c.x0) << c.ox;
    }
    // Column 1 of scale 2 samples 0.25 of the way from source 0 to 1, column 2 0.75; the last is clamped.
    const auto cols = render::classic_columns(4, 8, 0, 8, 2.0f);
    // A frame as wide as the scaled buffer keeps all eight columns, so the index here is also the
    // output column. The fatal check guards the indexing that follows.
    ASSERT_EQ(cols.size(), 8u);
    EXPECT_EQ(cols[0].weight, 0u);  // clamped at 0
    // Weights are in 256ths and belong to the right neighbour: 0.25 * 256 = 64, and 0.75 * 256 =
    // 192 for the next column.
    EXPECT_EQ(cols[1].weight, 64u);
    EXPECT_EQ(cols[2].weight, 192u);
    EXPECT_EQ(cols[7].x0, 3u);
    // Column 7 would sample 3.25, beyond the last source column, so it is pinned to column 3 with
    // no share of a neighbour.
    EXPECT_EQ(cols[7].weight, 0u);
}

// An empty result still counts as success: the scaler returns true and writes no pixel, so a
// caller cannot tell from the return value that nothing was drawn.
TEST(ClassicScaler, NothingPositiveToScaleLeavesTheWindowUntouched) {
    struct Case {
        std::uint32_t ww, wh;
        float s;
        std::uint32_t fw, fh;
    };
    const Case cases[] = {
        {0, 4, 1.0f, 8, 8},   // empty buffer
        {4, 0, 1.0f, 8, 8},
        {1, 1, 0.4f, 8, 8},   // round(0.4) = 0 columns
        {4, 4, -2.0f, 8, 8},  // negative scale
        {4, 4, 1.0f, 0, 0},   // empty frame
    };
    for (const Case& c : cases) {
        Framebuffer wb = filled(c.ww, c.wh, 0xFFFFFF);
        Framebuffer fb = filled(c.fw, c.fh, SENTINEL);
        EXPECT_TRUE(render::classic_scale(fb, wb, c.s, 0, 0.0f, 1)) << c.ww << "x" << c.wh << " " << c.s;
        EXPECT_EQ(std::count(fb.pixels.begin(), fb.pixels.end(), SENTINEL),
                  static_cast<std::ptrdiff_t>(fb.pixels.size()));
    }
}

// ---- column stretch ----

TEST(ColumnStretch, OnlyANarrowerBattlefieldIsStretched) {
    // gx and gw are the left edge and width of the game area in window pixels, d is the width the
    // battlefield was drawn at, and applies says whether d has to be widened to gw.
    struct Case {
        std::uint32_t w, h;
        bool pillarbox;
        std::int32_t gx, gw, d;
        bool applies;
    };
    // 1919 falls one column short of 1920 and is stretched. 640 already equals gw, and 160 is
    // wider than 142, so neither of those is touched. At 2560 the area is centred: 320 + 1920 +
    // 320.
    const Case cases[] = {
        {1920, 1080, false, 0, 1920, 1919, true},
        {640, 480, false, 0, 640, 640, false},
        {150, 80, false, 4, 142, 160, false},
        {2560, 1080, false, 320, 1920, 1919, true},
    };
    for (const Case& c : cases) {
        App app = draw_scene::Scene().app;
        // This setting is global to the process, which is why it is put back to false after the
        // loop: later tests would otherwise inherit the last case.
        vornakel::GAME_PILLARBOX = c.pillarbox;
        app.update_view(c.w, c.h);
        // The scale passed in is never below 0.5, which matters for the small 150 x 80 window.
        const auto span = render::stretch_span(c.w, c.h, app.view_size.first, std::max(app.ui_scale, 0.5f),
                                               c.pillarbox);
        EXPECT_EQ(span.gx, c.gx) << c.w;
        EXPECT_EQ(span.gw, c.gw) << c.w;
        EXPECT_EQ(span.d, c.d) << c.w;
        EXPECT_EQ(span.applies(), c.applies) << c.w;
    }
    vornakel::GAME_PILLARBOX = false;
}

// Source and destination overlap here. Column 2 holds the source value 200 but is itself
// overwritten with 50, while columns 3 and 4 still need the 200, so a stretch that read its own
// output would give wrong values there.
TEST(ColumnStretch, StretchesEveryRowInPlace) {
    // d 2 into gw 4 at gx 1 of a 6-wide frame.
    Framebuffer fb(6, 2);
    for (std::uint32_t y = 0; y < 2; ++y) {
        fb.pixels[y * 6 + 0] = SENTINEL;
        fb.pixels[y * 6 + 1] = 0x000000;
        fb.pixels[y * 6 + 2] = 0x0000C8;
        fb.pixels[y * 6 + 5] = SENTINEL;
    }
    // The span is given as gx, gw, d. Columns 0 and 5 lie just outside it and carry the sentinel
    // to catch a write one pixel too far.
    ASSERT_TRUE(render::stretch_battlefield(fb, {1, 4, 2}));
    for (std::uint32_t y = 0; y < 2; ++y) {
        EXPECT_EQ(at(fb, 0, y), SENTINEL);
        EXPECT_EQ(at(fb, 1, y), 0x000000u);
        // 200 * 64 / 256 = 50, which is 0x32; the next column gets 200 * 192 / 256 = 150, which is
        // 0x96.
        EXPECT_EQ(at(fb, 2, y), 0x000032u);  // weight 64
        EXPECT_EQ(at(fb, 3, y), 0x000096u);  // weight 192
        EXPECT_EQ(at(fb, 4, y), 0x0000C8u);
        EXPECT_EQ(at(fb, 5, y), SENTINEL);
    }
    // d = gw, and a span past the frame: nothing moves.
    const Framebuffer before = fb;
    EXPECT_FALSE(render::stretch_battlefield(fb, {1, 4, 4}));
    // 3 + 4 = 7 is more than the 6 columns of the frame. Such a span is refused as a whole, not
    // cut to fit.
    EXPECT_FALSE(render::stretch_battlefield(fb, {3, 4, 2}));
    EXPECT_EQ(fb.pixels, before.pixels);
}

// ---- drag box ----

std::vector<std::pair<std::uint32_t, std::uint32_t>> box_pixels(const Framebuffer& fb) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
    for (std::uint32_t y = 0; y < fb.height; ++y)
        for (std::uint32_t x = 0; x < fb.width; ++x)
            if (at(fb, x, y) == DRAG_BOX_COLOUR)
                out.emplace_back(x, y);
    return out;
}

// The box runs between the drag start and the pointer in whichever order they lie, with the lower
// right edge exclusive: from (12, 10) to (2, 2) it covers columns 2 .. 11 and rows 2 .. 9. That is
// why (11, 9) is coloured and (12, 10) stays black.
TEST(DragBox, NestedOutlinesFollowTheScale) {
    struct Case {
        float s;
        std::size_t pixels;  // outline 10 x 8: 32 pixels; the inner 8 x 6: 24 more
        bool inner;
    };
    // An outline of w x h takes 2 * (w + h) - 4 pixels: 32 for 10 x 8 and 24 for 8 x 6, so two
    // nested outlines make 56. Scale 2.25 still gets a single one.
    const Case cases[] = {{2.25f, 32, false}, {0.5f, 32, false}, {3.0f, 56, true}};
    for (const Case& c : cases) {
        App app = draw_scene::Scene().app;
        app.drag_start = std::pair{12, 10};  // dragged up and left
        app.last_pointer = {2, 2};
        Framebuffer fb(20, 20);
        draw_drag_box(app, fb, c.s);
        EXPECT_EQ(box_pixels(fb).size(), c.pixels) << c.s;
        EXPECT_EQ(at(fb, 2, 2), DRAG_BOX_COLOUR) << c.s;
        EXPECT_EQ(at(fb, 11, 9), DRAG_BOX_COLOUR) << c.s;
        // (3, 3) is the corner of the inner outline, so it shows whether the second one was drawn.
        EXPECT_EQ(at(fb, 3, 3) == DRAG_BOX_COLOUR, c.inner) << c.s;
        EXPECT_EQ(at(fb, 12, 10), 0u) << c.s;
    }
}

// A drag with no movement on either axis draws nothing, but when only one axis is zero the box
// still gets a width of one pixel instead of vanishing.
TEST(DragBox, NoDragOrNoMoveDrawsNothingAndAVerticalDragIsOnePixelWide) {
    App app = draw_scene::Scene().app;
    Framebuffer fb(20, 20);
    app.last_pointer = {5, 5};
    draw_drag_box(app, fb, 1.0f);  // no drag
    app.drag_start = std::pair{5, 5};
    draw_drag_box(app, fb, 1.0f);
    EXPECT_TRUE(box_pixels(fb).empty());
    app.drag_start = std::pair{5, 12};
    draw_drag_box(app, fb, 1.0f);
    const auto px = box_pixels(fb);
    EXPECT_EQ(px.size(), 7u);  // rows 5 .. 11
    EXPECT_TRUE(std::all_of(px.begin(), px.end(), [](const auto& p) { return p.first == 5; }));
}

// ---- phase marks and the profile lines ----

// A clock that moves by `step` at every reading.
struct FakeClock {
    // Starting 100 seconds in keeps a clock with a negative step well above the zero time point
    // that composed() passes to the frame.
    Clock::time_point t = Clock::time_point{} + std::chrono::seconds(100);
    // One reading is 1.5 ms, so a printed figure divided by 1.5 tells how many readings fell into
    // that segment.
    Clock::duration step = std::chrono::microseconds(1500);
};

void use_clock(App& app, std::shared_ptr<FakeClock> clock) {
    // The lambda shares ownership, so the clock lives as long as the app holds it, and a caller
    // that keeps its own pointer sees the same clock. Time moves before the value is returned, so
    // two readings are never equal unless the step is zero.
    app.clock_source = [clock] { return clock->t += clock->step; };
}

// Sets the profile switch for one test and unsets it on leaving the scope, also when a fatal
// assertion returns early. A null value means switched off; an empty string is a set variable and
// counts as on.
struct ProfileEnv {
    explicit ProfileEnv(const char* value) {
        if (value)
            setenv("VK_PROFILE", value, 1);
        else
            unsetenv("VK_PROFILE");
    }
    ~ProfileEnv() { unsetenv("VK_PROFILE"); }
};

// The counters are global and carry over between tests, so a test that checks exact sprite counts
// has to zero them first.
void reset_stats() {
    vornakel::hd_sprites::DRAW_STATS.unlit = 0;
    vornakel::hd_sprites::DRAW_STATS.lit = 0;
}

// One composed frame; what it wrote to standard error.
std::string composed(App& app, bool hd, std::span<const std::size_t> hd_list = {}) {
    Framebuffer fb(64, 36);
    const Framebuffer wb(32, 18);
    // Capture starts before the first mark so that nothing printed during the frame escapes it.
    // Googletest allows one stderr capture at a time, so calls to this helper cannot be nested.
    testing::internal::CaptureStderr();
    // The marks take their start time from the app's clock, so use_clock has to be called before
    // this for the figures to be predictable.
    PhaseMarks marks = start_marks(app);
    compose_match_frame(app, fb, wb, hd, hd_list, marks, nullptr, Clock::time_point{});
    return testing::internal::GetCapturedStderr();
}

// Twelve units of the scene's bank type, each with a one-frame HD image except unit 7's type.
void hd_units(draw_scene::Scene& s, testing_app::MemoryRetail& retail) {
    retail.attach(s.app);
    // The bank type's image its own sheet, so its HD image is its own file.
    auto data = std::make_shared<vornakel::GameData>(*s.app.world.game_data);
    // The change goes into a copy of the game data that is then swapped in, so whoever still holds
    // the earlier object sees no change.
    data->images[200 + draw_scene::T_BANK].grp = 1;
    s.app.world.game_data = data;
    // The file is stored under the bank type's image number only. Unit 7 has another type and so
    // finds no HD file, which makes 11 of the 12 units count as having parts.
    retail.files[hd_scene::anim_path(200 + draw_scene::T_BANK)] = hd_scene::anim_file(1, 8, 8, 0x336699);
    for (std::int32_t k = 0; k < 12; ++k)
        s.add(0, k == 7 ? draw_scene::T_PLAIN : draw_scene::T_BANK, 20 + 4 * k, 20);
}

TEST(FrameProfile, ClassicAndHdFramesPrintTheirSegments) {
    // An empty value is enough to turn the profile on; the next test uses "1" and expects the same
    // lines.
    const ProfileEnv env("");
    reset_stats();
    App app = draw_scene::Scene().app;
    use_clock(app, std::make_shared<FakeClock>());
    // The console's own line comes first; its eight clock readings fall into the hud segment.
    EXPECT_EQ(composed(app, false), "hud: plates 1.5 | resources 1.5 | minimap 1.5 | selection 1.5 | buttons 1.5 | portrait 1.5 | card 1.5\n"
                                    "game draw: fog 1.5 | stretch 1.5 | hud 13.5 | overlay 1.5 | sprites unlit 0, lit 0\n");

    // 12 HD units, 11 with HD art; the re-run's two readings fall into the fog segment, and the
    // 11 bodies drawn without lights are counted.
    draw_scene::Scene s;
    testing_app::MemoryRetail retail;
    hd_units(s, retail);
    use_clock(s.app, std::make_shared<FakeClock>());
    s.app.ui_scale = 1.0f;
    // These are unit indices. Entry 7 stays in the list, so the line reports 12 units but only 11
    // with parts and 11 unlit sprites. The fog figure of 4.5 is three readings: the two of the
    // re-run and its own mark.
    const std::vector<std::size_t> list = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    EXPECT_EQ(composed(s.app, true, list),
              "hd units 12 (with parts 11), parts cost 1.5 ms\n"
              "hud: plates 1.5 | resources 1.5 | minimap 1.5 | selection 1.5 | buttons 1.5 | portrait 1.5 | card 1.5\n"
              "game draw: terrain 1.5 | blit 1.5 | lights 1.5 | units 1.5 | fog 4.5 | stretch 1.5 | hud 13.5 | "
              "overlay 1.5 | sprites unlit 11, lit 0\n");
}

TEST(FrameProfile, AMatchFrameThroughDrawFramePrintsTheClassicLine) {
    const ProfileEnv env("1");
    reset_stats();
    draw_scene::Scene s;
    use_clock(s.app, std::make_shared<FakeClock>());
    Framebuffer fb(64, 36);
    testing::internal::CaptureStderr();
    // Going through the full match frame must add no clock reading inside the segments, or the
    // figures would differ from those of composing the frame directly.
    s.app.draw_frame(fb);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "hud: plates 1.5 | resources 1.5 | minimap 1.5 | selection 1.5 | buttons 1.5 | portrait 1.5 | card 1.5\n"
              "game draw: fog 1.5 | stretch 1.5 | hud 13.5 | overlay 1.5 | sprites unlit 0, lit 0\n");
}

TEST(FrameProfile, AClockGoingBackCountsZero) {
    const ProfileEnv env("");
    reset_stats();
    draw_scene::Scene s;
    testing_app::MemoryRetail retail;
    hd_units(s, retail);
    s.app.ui_scale = 1.0f;
    auto clock = std::make_shared<FakeClock>();
    // Each interval comes out as -2 ms. The printed figures are held at 0.0 instead of going
    // negative, while the sprite count, which does not depend on time, is still reported.
    clock->step = -std::chrono::milliseconds(2);
    use_clock(s.app, clock);
    const std::vector<std::size_t> list = {0};
    EXPECT_EQ(composed(s.app, true, list),
              "hd units 1 (with parts 1), parts cost 0.0 ms\n"
              "hud: plates 0.0 | resources 0.0 | minimap 0.0 | selection 0.0 | buttons 0.0 | portrait 0.0 | card 0.0\n"
              "game draw: terrain 0.0 | blit 0.0 | lights 0.0 | units 0.0 | fog 0.0 | stretch 0.0 | hud 0.0 | "
              "overlay 0.0 | sprites unlit 1, lit 0\n");
}

TEST(FrameProfile, EachLineTakesOnlyItsOwnSpriteCounts) {
    const ProfileEnv env("");
    App app = draw_scene::Scene().app;
    use_clock(app, std::make_shared<FakeClock>());
    reset_stats();
    // The values are planted by hand because this classic frame draws no HD sprites of its own, so
    // what the line prints is exactly what was put in.
    vornakel::hd_sprites::DRAW_STATS.unlit = 5;
    vornakel::hd_sprites::DRAW_STATS.lit = 2;
    EXPECT_TRUE(composed(app, false).ends_with("| sprites unlit 5, lit 2\n"));
    // Printing a line takes the counts and leaves zero behind. Without that the second line would
    // read unlit 6, lit 2 instead of 1 and 0.
    vornakel::hd_sprites::DRAW_STATS.unlit += 1;
    EXPECT_TRUE(composed(app, false).ends_with("| sprites unlit 1, lit 0\n"));
}

// With the profile off the counters are not consumed either: the 3 planted here survives both an
// HD and a classic frame, and is cleared at the end for the tests that follow.
TEST(FrameProfile, WithoutTheSwitchNothingIsPrintedAndTheCountersStay) {
    const ProfileEnv env(nullptr);
    App app = draw_scene::Scene().app;
    use_clock(app, std::make_shared<FakeClock>());
    reset_stats();
    vornakel::hd_sprites::DRAW_STATS.lit = 3;
    app.stub_calls.clear();
    const std::vector<std::size_t> list = {0, 1};
    EXPECT_EQ(composed(app, true, list), "");
    EXPECT_EQ(composed(app, false), "");
    EXPECT_EQ(vornakel::hd_sprites::DRAW_STATS.lit.load(), 3u);
    reset_stats();
}

// ---- frame overlays ----

TEST(FrameOverlays, FrameRateAndTurnTexts) {
    // Halves round up, so 0.5 gives 1, where rounding to even would give 0. Negative rates and NaN
    // become 0, and a rate too large for 32 bits stops at the highest unsigned value; converting
    // such floats directly would be undefined behaviour.
    const std::pair<float, const char*> rates[] = {{59.5f, "FPS 60"},
                                                   {59.49f, "FPS 59"},
                                                   {0.5f, "FPS 1"},
                                                   {-1.0f, "FPS 0"},
                                                   {std::numeric_limits<float>::quiet_NaN(), "FPS 0"},
                                                   {1e12f, "FPS 4294967295"}};
    for (const auto& [rate, text] : rates)
        EXPECT_EQ(fps_text(rate), text) << rate;

    vornakel::fixtures::GameDataBuilder b;
    b.unit(0, vornakel::UnitType{.flingy = 3});
    // No flingy entry is defined at 60000, so this unit type has no turn radius to look up and its
    // text must fall back to a dash.
    b.unit(1, vornakel::UnitType{.flingy = 60000});
    b.flingy(3, vornakel::FlingyType{.turn_radius = 40});
    App app(vornakel::fixtures::WorldBuilder(b.build())
                .size(4, 4)
                .players({sim::Race::Veveda})
                .unit(0, 0, 40, 40)
                .unit(0, 1, 80, 80)
                .build());
    ASSERT_EQ(app.world.units.size(), 2u);
    // The selection holds unit ids, not indices into the unit list.
    const std::uint32_t known = app.world.units[0].id, far_flingy = app.world.units[1].id;
    struct Case {
        std::vector<std::uint32_t> selection;
        const char* text;
    };
    // Only the first selected unit counts: a known one in second place does not rescue the text
    // when the first has no flingy entry or its id is unknown.
    const Case cases[] = {
        {{known, far_flingy}, "TURN 40"},
        {{far_flingy, known}, "TURN -"},
        {{999, known}, "TURN -"},
        {{}, "TURN -"},
    };
    for (const Case& c : cases) {
        app.selection = c.selection;
        EXPECT_EQ(turn_text(app), c.text);
    }
}

std::vector<std::string> calls_starting(const App& app, std::string_view prefix) {
    std::vector<std::string> out;
    for (const std::string& c : app.stub_calls)
        if (c.starts_with(prefix))
            out.push_back(c);
    return out;
}

TEST(FrameOverlays, CounterAndTurnLineStackAtTheirRows) {
    // The turn line has no fixed row. It sits at 60 below the frame rate and moves up to 40 when
    // the frame rate is hidden.
    struct Case {
        bool fps, turn;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {true, true,
         {R"(glue_text_face "FPS 60" 0xFFFF00 false 20 40 25.6 3)", R"(glue_text_face "TURN -" 0xFFFF00 false 20 60 25.6 3)"}},
        {false, true, {R"(glue_text_face "TURN -" 0xFFFF00 false 20 40 25.6 3)"}},
        {true, false, {R"(glue_text_face "FPS 60" 0xFFFF00 false 20 40 25.6 3)"}},
        {false, false, {}},
    };
    for (const Case& c : cases) {
        App app = draw_scene::Scene().app;
        app.live_options.show_fps = c.fps;
        app.live_options.show_turn_rate = c.turn;
        app.fps = 59.5f;
        app.stub_calls.clear();
        // The console's texts are the HUD's: only what follows the match frame counts here.
        app.frame_probe = [&app](std::string_view phase) {
            // This phase is reported once the match frame is done, so clearing the log here drops
            // the HUD's texts and keeps the overlays that come after.
            if (phase == "profile_line")
                app.stub_calls.clear();
        };
        Framebuffer fb(64, 36);
        app.draw(fb);
        EXPECT_EQ(calls_starting(app, "glue_text_face"), c.calls) << c.fps << c.turn;
        // The last logged call is the draw itself, so the overlay texts are requested before it.
        EXPECT_EQ(app.stub_calls.back(), "draw");
    }
}

// A banner scene: a 1920 x 1440 window (one reference unit a pixel, game area at x 0, three pixels
// a console unit) with the text control of both banner dialogs at (100, 200) 400 wide, so at
// (300, 600) 1200 wide in the window, and text 10 units per byte.
struct BannerScene {
    draw_scene::Scene s;
    BannerScene() {
        // The starting state satisfies every condition for the banner, with a victory. Tests then
        // change the one thing they are about.
        s.app.game_result = true;
        s.app.result_countdown = 0;
        s.app.console_art.emplace();
        for (const char* name : {"wmission", "lmission"}) {
            vornakel::UiDialog d;
            d.name = name;
            d.controls.resize(3);
            d.controls[1].id = 7;
            // The id is -20 kept in an unsigned field. The text control is found by this id and
            // not by its position, so 20 would not match.
            d.controls[2].id = static_cast<std::uint32_t>(-20);
            d.controls[2].abs_rect = {100, 200, 400, 50};
            s.app.console_art->layouts[name] = d;
        }
        // Width depends on the byte count alone, whatever the font size, which makes the centred
        // positions easy to work out.
        s.app.stub_results.glue_measure = [](std::string_view text, std::uint8_t, float) {
            return 10.0f * static_cast<float>(text.size());
        };
    }
    std::vector<std::string> draw() {
        s.app.stub_calls.clear();
        // The console's texts are the HUD's: only what follows the match frame counts here.
        s.app.frame_probe = [this](std::string_view phase) {
            if (phase == "profile_line")
                s.app.stub_calls.clear();
        };
        Framebuffer fb(1920, 1440);
        s.app.draw(fb);
        std::vector<std::string> out;
        for (const std::string& c : s.app.stub_calls)
            if (c.starts_with("draw_glue_dialog_full") || c.starts_with("glue_measure") ||
                c.starts_with("glue_shadow_text"))
                out.push_back(c);
        return out;
    }
};

std::string dialog_call(std::string_view dialog, const std::string& label) {
    // The debug format quotes the label and escapes its control bytes, so the expected text
    // matches the logged call.
    return fmt::format("draw_glue_dialog_full {} 0 -2 {:?} true", dialog, label);
}

TEST(EndBanner, ShowsOnlyOnceTheMatchHasEndedAndTheCountdownRanOut) {
    struct Case {
        std::uint32_t countdown;
        std::optional<bool> result;
        bool menu, intro;
    };
    // Each row breaks a single condition: countdown still running, no result yet, menu open, intro
    // playing. A defeat would show a banner just as a victory does, so the false in the last row
    // is not what hides it.
    const Case cases[] = {
        {1, true, false, false}, {0, std::nullopt, false, false}, {0, true, true, false}, {0, false, false, true}};
    for (const Case& c : cases) {
        BannerScene b;
        b.s.app.result_countdown = c.countdown;
        b.s.app.game_result = c.result;
        b.s.app.menu_shown = c.menu;
        b.s.app.intro_playing = c.intro;
        EXPECT_TRUE(b.draw().empty()) << c.countdown << c.menu << c.intro;
    }
}

TEST(EndBanner, VictoryAndDefeatDrawTheirDialogAndCentredMessage) {
    const std::string victory_label = std::string{'v', '\x04', 'V', '\x01'} + "ictory";
    const std::string ok_label{'o', '\x04', 'O', '\x01', 'K'};
    ASSERT_EQ(victory_label.size(), 10u);
    {
        BannerScene b;
        // Each line is measured and then centred in the control: "Congratulations!" has 16 bytes,
        // so 160 units, and 300 + (1200 - 160) / 2 = 820. The 19 bytes of the second line give 300
        // + (1200 - 190) / 2 = 805.
        EXPECT_EQ(b.draw(), (std::vector<std::string>{
                                dialog_call("wmission", victory_label),
                                R"(glue_measure "Congratulations!" 1 47.4)",
                                R"(glue_shadow_text "Congratulations!" true 0xDCDEF0 820 649)",
                                R"(glue_measure "You are victorious!" 1 47.4)",
                                R"(glue_shadow_text "You are victorious!" true 0xDCDEF0 805 712)",
                            }));
    }
    {
        BannerScene b;
        b.s.app.game_result = false;
        EXPECT_EQ(b.draw(), (std::vector<std::string>{
                                dialog_call("lmission", ok_label),
                                R"(glue_measure "You failed to" 1 47.4)",
                                R"(glue_shadow_text "You failed to" true 0xDCDEF0 835 649)",
                                R"(glue_measure "achieve victory!" 1 47.4)",
                                R"(glue_shadow_text "achieve victory!" true 0xDCDEF0 820 712)",
                            }));
    }
}

TEST(EndBanner, WithoutConsoleArtLayoutOrTextControlOnlyTheDialogIsAsked) {
    const std::string victory_label = std::string{'v', '\x04', 'V', '\x01'} + "ictory";
    // The variants remove the art, the dialog's layout and the control's id in turn. The dialog is
    // still requested in each, but with no rectangle to centre in, no text is measured or drawn.
    for (int variant = 0; variant < 3; ++variant) {
        BannerScene b;
        if (variant == 0)
            b.s.app.console_art.reset();
        else if (variant == 1)
            b.s.app.console_art->layouts.erase("wmission");
        else
            b.s.app.console_art->layouts["wmission"].controls[2].id = 20;
        EXPECT_EQ(b.draw(), std::vector<std::string>{dialog_call("wmission", victory_label)}) << variant;
    }
}

TEST(EndBanner, AnObserverSeesWhichSideWon) {
    BannerScene b;
    App& app = b.s.app;
    mp::GameSetup setup;
    setup.game_type = mp::GameType::TopVsBottom;
    // Player 1 on the bottom side (1) is the only one left.
    for (std::uint8_t i = 0; i < 3; ++i) {
        app.world.players[i].team = i == 1 ? 1 : 0;
        app.world.players[i].defeated = i != 1;
        setup.slots.push_back({mp::SetupOccupant::computer(), sim::Race::Vare, app.world.players[i].team, 2});
    }
    app.mp.match_setup = setup;
    // Slot 5 is not among the three players set up above, which makes the local player an
    // observer.
    app.local_player = 5;
    app.game_result = false;  // the observer's result does not choose the dialog
    // The newline splits the message into the two lines that are measured and drawn separately.
    ASSERT_EQ(app.observer_result_text(), "The game is over!\nAway Team wins!");
    const auto calls = b.draw();
    // One dialog call plus a measure and a text call for each of the two lines. The check is fatal
    // because the entries are indexed next.
    ASSERT_EQ(calls.size(), 5u);
    // An observer gets the victory dialog with the plain OK label, even though game_result is
    // false.
    EXPECT_EQ(calls[0], dialog_call("wmission", std::string{'o', '\x04', 'O', '\x01', 'K'}));
    EXPECT_EQ(calls[2], R"(glue_shadow_text "The game is over!" true 0xDCDEF0 815 649)");
    EXPECT_EQ(calls[4], R"(glue_shadow_text "Away Team wins!" true 0xDCDEF0 825 712)");
}

// ---- side bars ----

std::pair<std::uint32_t, std::uint32_t> black_edges(const Framebuffer& fb) {
    // Counts black columns inwards from each side, looking only at the top and bottom rows. On an
    // entirely black frame both counts stop at the full width, and that bound is tested first so
    // the index from the right cannot wrap below zero.
    std::uint32_t left = 0, right = 0;
    while (left < fb.width && at(fb, left, 0) == 0 && at(fb, left, fb.height - 1) == 0)
        ++left;
    while (right < fb.width && at(fb, fb.width - 1 - right, 0) == 0 && at(fb, fb.width - 1 - right, fb.height - 1) == 0)
        ++right;
    return {left, right};
}

TEST(SideBars, BlackenTheColumnsOutsideTheGameArea) {
    struct Case {
        std::uint32_t w, h;
        bool pillarbox;
        std::uint32_t bar;
    };
    // 2560 - 2 * 320 = 1920 is 16:9 at a height of 1080. With the pillarbox on, 1920 - 2 * 240 =
    // 1440 is 4:3. A frame of one pixel must get no bar at all.
    const Case cases[] = {{2560, 1080, false, 320}, {1920, 1080, false, 0}, {1920, 1080, true, 240}, {1, 1, false, 0}};
    for (const Case& c : cases) {
        Framebuffer fb = filled(c.w, c.h, 0xFFFFFF);
        draw_side_bars(fb, c.pillarbox);
        EXPECT_EQ(black_edges(fb), std::pair(c.bar, c.bar)) << c.w << "x" << c.h << " " << c.pillarbox;
    }
}

TEST(SideBars, EveryFrameGetsThemMenusAndTheIntroToo) {
    for (const bool intro : {true, false}) {
        App app = draw_scene::Scene().app;
        app.intro_playing = intro;
        app.menu_shown = !intro;
        // The main menu's backdrop is white: the content box stays white where nothing else is drawn.
        app.glue_art.emplace();
        app.glue_art->palmm_backgnd = vornakel::DdsImage{std::vector<std::uint32_t>(16, 0xFFFFFFFFu), 4, 4};
        Framebuffer fb = filled(2560, 1080, 0xFFFFFF);
        app.draw(fb);
        EXPECT_EQ(black_edges(fb), std::pair(320u, 320u)) << intro;
        // Column 320 is the first one of the content box; it being white shows that the bar ends
        // exactly there and does not cover the picture.
        EXPECT_EQ(at(fb, 320, 0), 0xFFFFFFu) << intro;
    }
}

}  // namespace
}  // namespace qm_view

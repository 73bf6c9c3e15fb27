// The gamepad radial menus: opening with its refusals, the worker's build pages, the shortcut and
// group pages, assigning and stepping groups, the stick's slice, one ring's pixels against the
// per-pixel rule, and the carousel's layout over the battlefield.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "core/bytes.hpp"
#include "core/sha256.hpp"
#include "draw_scene.hpp"
#include "game_input_fixture.hpp"
#include "pad_wheel.hpp"

namespace qm_view {
namespace {

using namespace testing_app;
using Point = std::pair<std::int32_t, std::int32_t>;
namespace sim = vornakel::sim;

std::vector<std::string> titles(const App& a) {
    std::vector<std::string> out;
    for (const WheelPage& p : a.wheel_pages) out.push_back(p.title);
    return out;
}
std::vector<std::string> labels(const WheelPage& p) {
    std::vector<std::string> out;
    for (const WheelEntry& e : p.entries) out.push_back(e.label);
    return out;
}

// Checks the whole closed state, not just the flag: pages, per-page counts, page index and focus
// must all be back at empty or zero. The checks are EXPECTs, so one failing case reports every
// field that was left over, and `why` names the case.
void expect_closed(const App& a, const std::string& why) {
    EXPECT_FALSE(a.pad_radial_open) << why;
    EXPECT_TRUE(a.wheel_pages.empty()) << why;
    EXPECT_TRUE(a.wheel_entries.empty()) << why;
    EXPECT_EQ(a.wheel_page, 0u) << why;
    EXPECT_EQ(a.wheel_focus, 0u) << why;
}

TEST(PadRadial, RefusalsSayWhyAndLeaveNothingOpen) {
    // Each case gives the expected status line, the selected ids and a change made to the app
    // before the refused open. `set` is a plain function pointer, so its lambdas can't capture
    // anything.
    struct Case {
        const char* status;
        std::vector<std::uint32_t> selection;
        void (*set)(App&);
    } cases[] = {
        {"Finish or cancel the current order first", {1},
         [](App& a) { a.targeting = std::pair{vornakel::Act{vornakel::Act::Move}, std::uint16_t{0}}; }},
        {"Finish or cancel the current order first", {1}, [](App& a) { a.placing = BARRACKS; }},
        {"No unit selected", {}, [](App&) {}},
        {"No unit selected", {99, 1000}, [](App&) {}},  // unknown ids
        {"No unit selected", {4}, [](App& a) { a.world.unit(4)->alive = false; }},
        {"No commands for this selection", {1, 3}, [](App&) {}},  // an enemy among them
        {"No shared commands", {1, 2}, [](App&) {}},                 // a marine and a worker share nothing
        {"No shared commands", {5}, [](App&) {}},                    // a larva's set is empty
    };
    for (const Case& c : cases) {
        // Units get ids from 1 in the order they are placed: 1 marine, 2 FAB, 3 the other player's
        // marine, 4 marine, 5 larva. The selections in the table rely on that order, so a new unit
        // has to go at the end.
        InputScene s({{0, MARINE, 100, 100}, {0, FAB, 140, 100}, {1, MARINE, 400, 400}, {0, MARINE, 160, 100},
                      {0, LARVA, 200, 200}});
        // A radial already open closes with the refusal.
        s->open_pad_radial(1);
        ASSERT_TRUE(s->pad_radial_open);
        // The first open succeeds and plays its click. Without clearing here, the check for
        // silence at the end of the loop would see that sound.
        s.test().clear_records();
        s->selection = c.selection;
        c.set(s.app());
        s->open_pad_radial(0);
        EXPECT_EQ(s->status_text, c.status);
        expect_closed(s.app(), c.status);
        EXPECT_TRUE(s.test().sounds().empty()) << c.status;
    }
}

TEST(PadRadial, OneWorkerGetsItsBuildPagesWithoutTheirCardButtons) {
    InputScene s({{0, DRONE, 300, 300}});
    s->selection = {1};
    s->open_pad_radial(0);
    ASSERT_TRUE(s->pad_radial_open);
    EXPECT_EQ(s->wheel_kind, 0);
    EXPECT_EQ(titles(s.app()), (std::vector<std::string>{"Unit Commands", "Structures", "Advanced Structures"}));
    // One number per page, and it stays 12 even though each structure page has a single entry: it
    // isn't the length of the page's entry list.
    EXPECT_EQ(s->wheel_entries, (std::vector<std::size_t>{12, 12, 12}));
    EXPECT_EQ(s.sounds("ui_click"), 1u);
    EXPECT_EQ(labels(s->wheel_pages[0]), (std::vector<std::string>{"Move", "Action", "Action", "Action"}));
    ASSERT_EQ(s->wheel_pages[1].entries.size(), 1u);
    const WheelEntry& barracks = s->wheel_pages[1].entries[0];
    EXPECT_EQ(barracks.act, vornakel::Act::Build);
    // The entry carries the button set it belongs to, the same id that `card_page` takes further
    // down.
    EXPECT_EQ(std::tie(barracks.forced, barracks.button_set), std::make_tuple(std::uint16_t{1}, DRONE_BASIC));
    ASSERT_EQ(s->wheel_pages[2].entries.size(), 1u);
    EXPECT_EQ(s->wheel_pages[2].entries[0].slot, 1u);
    EXPECT_EQ(s->wheel_pages[2].entries[0].button_set, DRONE_ADVANCED);

    // Under a forced card page only that page shows, its way back included.
    s->card_page = DRONE_BASIC;
    // This opens the radial again while it is still open. The pages are built anew rather than
    // added to, so three pages become one.
    s->open_pad_radial(0);
    EXPECT_EQ(titles(s.app()), (std::vector<std::string>{"Unit Commands"}));
    // The first label is left open by taking it from the page itself. What the line fixes is that
    // there are exactly two entries and that the second is an Action.
    EXPECT_EQ(labels(s->wheel_pages[0]), (std::vector<std::string>{labels(s->wheel_pages[0])[0], "Action"}));
    EXPECT_EQ(s->wheel_entries.size(), 1u);
    // Two workers get no build pages.
    InputScene two({{0, DRONE, 300, 300}, {0, DRONE, 330, 300}});
    // With two workers the single page is also titled differently: Group Commands in place of Unit
    // Commands.
    two->selection = {1, 2};
    two->open_pad_radial(0);
    EXPECT_EQ(titles(two.app()), (std::vector<std::string>{"Group Commands"}));
}

TEST(PadRadial, ShortcutsGreyCameraOneOnlyWithoutAPlace) {
    for (const int c : {0, 1, 2}) {
        // 0: no unit and nothing saved; 1: a unit to find; 2: a saved slot.
        InputScene s(c == 1 ? std::vector<Placed>{{0, MARINE, 100, 100}} : std::vector<Placed>{});
        // Only this case saves a place. In case 1 all slots stay unset, so a unit alone has to be
        // enough to enable Camera 1.
        if (c == 2) s->camera_slots[0] = Point{10, 10};
        s->open_pad_radial(1);
        ASSERT_TRUE(s->pad_radial_open);
        EXPECT_EQ(s->wheel_kind, 1);
        ASSERT_EQ(s->wheel_pages.size(), 1u);
        const WheelPage& p = s->wheel_pages[0];
        EXPECT_EQ(p.title, "Shortcuts");
        EXPECT_EQ(labels(p), (std::vector<std::string>{"Game Menu", "Objectives", "Idle Unit", "Last Alert", "Main Base",
                                                       "Minimap", "Camera 1", "Camera 2", "Camera 3", "Save Camera 1",
                                                       "Save Camera 2", "Save Camera 3"}));
        // Entry 6 is Camera 1. It is greyed only in case 0, where there is neither a saved slot
        // nor a unit to go to.
        EXPECT_EQ(p.entries[6].enabled, c == 0 ? 0 : 1) << c;
        EXPECT_EQ(p.entries[6].action, 6u);
        EXPECT_EQ(p.entries[11].action, 7u);
        // `value` is the zero-based camera slot while the label counts from one, so Save Camera 3
        // carries 2. Camera 1 and the save entries differ in `action`, 6 against 7.
        EXPECT_EQ(p.entries[11].value, 2u);
        EXPECT_EQ(p.entries[5].help, "Move the pointer on the minimap. A jumps there, B leaves.");
        // The three save entries stay enabled in every case, even with no unit and nothing saved.
        for (std::size_t i = 9; i < 12; ++i) EXPECT_EQ(p.entries[i].enabled, 1);
        EXPECT_EQ(s.sounds("ui_click"), 1u);
    }
}

TEST(PadRadial, GroupHelpCountsTheLiveMembers) {
    InputScene s({{0, MARINE, 100, 100}, {0, MARINE, 140, 100}, {0, FAB, 180, 100}, {0, MARINE, 220, 100}});
    // Groups are indexed by their digit, but the page runs 1 to 9 and then 0. Entry i therefore
    // shows group (i + 1) % 10: entry 0 is group 1, entry 2 is group 3 and entry 9 is group 0.
    s->control_groups[1] = {1, 2};
    s->control_groups[2] = {1, 3, 2};
    s->control_groups[3] = {99, 4};  // an unknown id and a dead marine
    s.unit(4).alive = false;
    s->control_groups[0] = {3};
    s->open_pad_radial(2);
    ASSERT_TRUE(s->pad_radial_open);
    const WheelPage& p = s->wheel_pages.at(0);
    EXPECT_EQ(p.title, "Control Groups");
    ASSERT_EQ(p.entries.size(), 10u);
    EXPECT_EQ(p.entries[0].label, "Group 1");
    EXPECT_EQ(p.entries[9].label, "Group 0");
    EXPECT_EQ(p.entries[0].help, "2 x #1. A selects the group, X replaces it with the selection.");
    // The 3 counts all live members, two marines and the FAB, under one name; "and others" says
    // that the types are mixed.
    EXPECT_EQ(p.entries[1].help, "3 x #1 and others. A selects the group, X replaces it with the selection.");
    // Group 3 still stores two ids, but one is unknown and the other is dead. It counts as empty,
    // so its entry is disabled while keeping the hint on how to fill it.
    EXPECT_EQ(p.entries[2].help, "Empty. X assigns the current selection to this group.");
    EXPECT_EQ(p.entries[2].enabled, 0);
    EXPECT_EQ(p.entries[9].help, "1 x FAB. A selects the group, X replaces it with the selection.");
    // Empty and filled groups alike carry the same action, icon value and act, so only the help
    // and `enabled` tell them apart.
    for (const WheelEntry& e : p.entries) {
        EXPECT_EQ(e.action, WHEEL_GROUP);
        EXPECT_EQ(e.icon, 0xFFFF);
        EXPECT_EQ(e.act, vornakel::Act::Unclassified);
    }
}

TEST(PadRadial, AssigningStoresTwelveAndRefreshesThePage) {
    std::vector<Placed> units;
    // Two rows of ten, 20 apart across and 40 apart down: i = 12 stands at 140, 140 and becomes
    // unit 13.
    for (std::int32_t i = 0; i < 20; ++i) units.push_back({0, MARINE, 100 + 20 * (i % 10), 100 + 40 * (i / 10)});
    InputScene s(units);
    s->open_pad_radial(2);
    s->wheel_focus = 2;  // group 3
    s.test().clear_records();
    // With nothing selected the assignment is refused. Neither the group nor `last_group` may
    // change, so a slip of the button can't empty a group.
    s->selection.clear();
    s->assign_focused_group();
    EXPECT_EQ(s->status_text, "Select units first");
    EXPECT_TRUE(s->control_groups[3].empty());
    EXPECT_FALSE(s->last_group);

    for (std::uint32_t id = 1; id <= 20; ++id) s->selection.push_back(id);
    s->assign_focused_group();
    // The first twelve ids in selection order are stored; 13 to 20 are dropped without a refusal.
    EXPECT_EQ(s->control_groups[3], (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(s->status_text, "Group 3 assigned");
    EXPECT_EQ(s->last_group, 3u);
    EXPECT_EQ(s.sounds("ui_click"), 1u);
    // Assigning doesn't close the radial or move the focus. The page is rebuilt in place, which is
    // why its help now counts twelve and the entry has become enabled.
    EXPECT_TRUE(s->pad_radial_open);
    EXPECT_EQ(s->wheel_focus, 2u);
    ASSERT_EQ(s->wheel_pages.size(), 1u);
    EXPECT_EQ(s->wheel_pages[0].entries[2].help, "12 x #1. A selects the group, X replaces it with the selection.");
    EXPECT_EQ(s->wheel_pages[0].entries[2].enabled, 1);

    // A focus outside the page, or a page that is no group page, does nothing.
    s.test().clear_records();
    // The page has ten entries, so 10 is the first index past its end.
    s->wheel_focus = 10;
    s->assign_focused_group();
    s->open_pad_radial(1);
    // Opening the shortcuts plays its own click. The records are cleared again so that the silence
    // checked below belongs to the assignment on the wrong kind of page.
    s.test().clear_records();
    s->wheel_focus = 2;
    s->assign_focused_group();
    EXPECT_TRUE(s.test().sounds().empty());
    EXPECT_TRUE(s->control_groups[2].empty());
    EXPECT_EQ(s->control_groups[3].size(), 12u);
}

TEST(PadRadial, SteppingGroupsVisitsTheNonEmptyOnesInOrder) {
    // `filled` lists the groups that hold a live unit, `last` the group used before and `want` the
    // group reached. Groups are visited as 1 to 9 and then 0, wrapping at both ends: with 2, 5 and
    // 0 filled, +1 from 5 gives 0, +1 from 0 gives 2, and -1 from 2 gives 0.
    struct Case {
        std::vector<std::size_t> filled;
        std::optional<std::uint64_t> last;
        std::int32_t step;
        std::uint64_t want;
    } cases[] = {
        {{4}, std::nullopt, -1, 4}, {{4}, std::nullopt, 1, 4}, {{4}, 4, 1, 4}, {{4}, 4, -1, 4},
        {{2, 5, 0}, std::nullopt, -1, 0},  // no last group: -1 the last candidate
        {{2, 5, 0}, std::nullopt, 1, 2},   // and +1 the first
        {{2, 5, 0}, std::nullopt, 0, 0},
        {{2, 5, 0}, 5, 1, 0}, {{2, 5, 0}, 5, -1, 2}, {{2, 5, 0}, 0, 1, 2}, {{2, 5, 0}, 2, -1, 0},
        {{2, 5, 0}, 7, 1, 2},  // a last group that is empty now counts as none
    };
    for (const Case& c : cases) {
        InputScene s({{0, MARINE, 100, 100}, {0, MARINE, 600, 600}});
        // Group 5 gets unit 2 and the others unit 1, so comparing the selection below also shows
        // when group 5 was recalled in place of a neighbour.
        for (const std::size_t n : c.filled) s->control_groups[n] = {n == 5 ? 2u : 1u};
        s->control_groups[7] = {99};  // only an unknown id: empty
        s->last_group = c.last;
        s->pad_step_group(c.step);
        EXPECT_EQ(s->last_group, c.want) << c.filled.size() << " " << c.step;
        // A step also recalls the group: the selection becomes its members, not just the
        // remembered number.
        EXPECT_EQ(s->selection, s->control_groups[c.want]);
    }
    InputScene s({{0, MARINE, 100, 100}});
    // A group holding only an unknown id is no candidate. With none left the step reports how to
    // make one and leaves `last_group` unset.
    s->control_groups[3] = {42};
    s->pad_step_group(1);
    EXPECT_EQ(s->status_text, "No control groups: LT opens the group radial, X assigns");
    EXPECT_FALSE(s->last_group);
}

TEST(PadRadial, TheStickPointsAtSlicesClockwiseFromUp) {
    constexpr double PI = std::numbers::pi;
    // Slice i is centred at i x 30 degrees clockwise from straight up (screen y grows down).
    const auto stick = [](double degrees, double length = 1.0) {
        // Angles run clockwise from up, so x is the sine and y the negated cosine: 90 degrees
        // gives (1, 0), the stick pushed right.
        const double a = degrees * PI / 180.0;
        return std::pair{static_cast<float>(std::sin(a) * length), static_cast<float>(-std::cos(a) * length)};
    };
    for (std::size_t i = 0; i < 12; ++i) {
        // A slice is 30 degrees wide and so reaches 15 to either side of its centre. Testing at
        // 14.5 and 15.5 brackets the border without depending on how the border itself rounds.
        for (const double off : {0.0, -14.5, 14.5}) {
            const auto [x, y] = stick(30.0 * static_cast<double>(i) + off);
            EXPECT_EQ(stick_slice(x, y, 12), i) << i << " " << off;
        }
        const auto [x, y] = stick(30.0 * static_cast<double>(i) + 15.5);
        // The modulo covers the wrap: 15.5 degrees past slice 11 is 345.5, which belongs to slice
        // 0.
        EXPECT_EQ(stick_slice(x, y, 12), (i + 1) % 12) << i;
    }
    // Just under the dead zone's limit of 0.5, so no slice is chosen although the direction is
    // clear.
    const auto [sx, sy] = stick(90, 0.49);
    EXPECT_EQ(stick_slice(sx, sy, 12), std::nullopt);
    // The direction is about 36.9 degrees, which lies between 15 and 45 and so in slice 1.
    EXPECT_EQ(stick_slice(0.3f, -0.4f, 12), 1u);  // length 0.5 is enough
    // Input that has no answer gives nullopt rather than a slice: a wheel with no slices, a NaN
    // axis and a length of 3, far beyond a stick's reach.
    EXPECT_EQ(stick_slice(0, -1, 0), std::nullopt);
    EXPECT_EQ(stick_slice(std::nanf(""), -1, 12), std::nullopt);
    EXPECT_EQ(stick_slice(0, -3, 12), std::nullopt);
    // With 8 slices each is 45 degrees wide, so right, at 90 degrees, is slice 2.
    EXPECT_EQ(stick_slice(1, 0, 8), 2u);
}

// ---- one ring ----

// The ring's rule pixel by pixel, written from the rule without masks or caches.
void reference_ring(vornakel::Framebuffer& fb, const WheelRing& g, std::size_t entries, bool current,
                    std::size_t focus) {
    constexpr float PI = std::numbers::pi_v<float>;
    const float R = g.outer, r = g.inner;
    // Compact rings are the neighbour pages; every slice and rim colour is dimmed to 0.62.
    const float k = g.compact ? 0.62f : 1.0f;
    // The rim `b` and the half width of a divider `gap` grow with the ring but have a floor, so
    // small rings keep visible lines. At R = 96 both floors apply, 1.2 and 0.7; at R = 216 they
    // are 2.592 and 1.296.
    const float b = std::max(0.012f * R, 1.2f), gap = std::max(0.006f * R, 0.7f);
    // Channels are clamped and then cut down to whole numbers, not rounded. The tests compare
    // pixels exactly, so changing a rounding or the order of the float operations here can break
    // them.
    const auto chan = [](float v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0f, 255.0f)); };
    const auto rgb = [&](float red, float green, float blue, float m) {
        return chan(red * m) << 16 | chan(green * m) << 8 | chan(blue * m);
    };
    // Pixels are painted up to R + 0.5 from the centre, so the box must reach past R: R = 61.44
    // gives 63 pixels each way.
    const std::int32_t e = static_cast<std::int32_t>(std::ceil(R)) + 1;
    for (std::int32_t py = g.y - e; py <= g.y + e; ++py)
        for (std::int32_t px = g.x - e; px <= g.x + e; ++px) {
            if (px < 0 || py < 0 || px >= static_cast<std::int32_t>(fb.width) || py >= static_cast<std::int32_t>(fb.height))
                continue;
            const float dx = static_cast<float>(px - g.x), dy = static_cast<float>(py - g.y);
            const float d = std::sqrt(dx * dx + dy * dy);
            if (d > R + 0.5f) continue;
            std::uint32_t colour = 0;
            float op = 0;
            // The band of slices, without the outer rim. Both ends count as inside, so the rim
            // test further down only gets what lies beyond them.
            if (r <= d && d <= R - b) {
                // atan2 has its zero at the right; PI / 2 moves it to the top and PI / 12 turns it
                // back by half a slice, so that slice 0 is centred on up. Straight up gives a = PI
                // / 12 and q = 0.5, the middle of slice 0; right gives q = 3.5, the middle of
                // slice 3.
                float a = std::atan2(dy, dx) + PI / 2 + PI / 12;
                while (a < 0) a += 2 * PI;
                while (a >= 2 * PI) a -= 2 * PI;
                const float q = a / (PI / 6);
                // Rounding could bring q to 12 just below a full turn; the minimum keeps the index
                // within the twelve slices.
                const std::size_t s = std::min(static_cast<std::size_t>(std::floor(q)), std::size_t{11});
                const float f = q - std::floor(q);
                // The angle to the nearer slice border times d is a distance in pixels, so a
                // divider keeps the same width from the inner to the outer edge instead of fanning
                // out. In the ring of radius 2.5 no band pixel gets 0.7 away from a border, so its
                // whole band is divider.
                if (std::min(f, 1 - f) * (PI / 6) * d < gap) {
                    colour = 0x0A0E08;
                    op = 245;
                } else {
                    // The shade rises linearly outwards, from 0.78 at the inner edge towards 1.18
                    // at R, before the compact dimming.
                    const float m = ((d - r) / (R - r) * 0.4f + 0.78f) * k;
                    // The focus is tested before the entry count, so a focused slice is lit even
                    // without an entry, as with 0 entries and focus 0. More than twelve entries
                    // simply fill all slices.
                    if (current && s == focus) colour = rgb(176, 74, 28, m);
                    else if (s < entries) colour = rgb(36, 54, 24, m);
                    else colour = rgb(22, 30, 17, m);
                    op = g.compact ? 178 : 232;
                }
            } else if (r - b <= d) {
                // One test serves both rims: the band has already been taken, so what is left with
                // d >= r - b is either just inside r or beyond R - b. In the tiny ring r - b is
                // negative and no pixel reaches the hub below.
                colour = rgb(156, 132, 86, k);
                op = 245;
            } else {
                colour = 0x040604;
                // The hub is nearly clear at its centre and darkens with the cube of the distance,
                // from 34 towards 154, or from 120 towards 240 in a compact ring.
                op = std::pow(d / r, 3.0f) * 120 + (g.compact ? 120 : 34);
            }
            // The last factor softens the outer edge over one pixel: full up to R - 0.5, about
            // half at R and nothing at R + 0.5.
            const auto a = static_cast<std::uint32_t>(std::clamp(op * std::clamp(R + 0.5f - d, 0.0f, 1.0f), 0.0f, 255.0f));
            std::uint32_t& p = fb.pixels[static_cast<std::size_t>(py) * fb.width + static_cast<std::size_t>(px)];
            p = vornakel::render::blend(p, colour, a);
        }
}

std::vector<WheelEntry> commands(std::size_t n) {
    std::vector<WheelEntry> out(n);
    for (WheelEntry& e : out) e.action = WHEEL_COMMAND;  // no icon sheet: nothing drawn over the slices
    return out;
}

vornakel::Framebuffer filled(std::uint32_t w, std::uint32_t h) {
    vornakel::Framebuffer fb(w, h);
    // A background that differs from pixel to pixel: on a flat one, a shifted or wrongly blended
    // pixel could still come out equal. The mask leaves the top byte at 0.
    for (std::size_t i = 0; i < fb.pixels.size(); ++i) fb.pixels[i] = static_cast<std::uint32_t>(i * 2654435761u) & 0xFFFFFF;
    return fb;
}

TEST(PadRing, PixelsEqualThePerPixelRule) {
    struct Case {
        WheelRing ring;
        std::size_t entries;
        bool current;
        std::size_t focus;
    } cases[] = {
        {{200, 150, 96.0f, 63.84f, false}, 3, true, 0},
        {{200, 150, 61.44f, 42.72f, true}, 12, false, 4},
        {{10, 290, 96.0f, 63.84f, false}, 7, true, 6},  // clipped at the left and bottom edges
        {{395, 5, 216.0f, 143.64f, false}, 20, true, 11},
        {{-300, 150, 96.0f, 63.84f, false}, 3, true, 0},  // wholly outside
        {{200, 150, 2.5f, 0.5f, false}, 1, true, 0},      // tiny
    };
    for (const Case& c : cases) {
        InputScene s({});
        // Both frames start from the same pattern, so pixels that neither side should touch are
        // compared as well.
        vornakel::Framebuffer got = filled(400, 300), want = filled(400, 300);
        const std::vector<WheelEntry> entries = commands(c.entries);
        s->draw_radial(got, c.ring, entries, c.current, 300, c.focus);
        reference_ring(want, c.ring, c.entries, c.current, c.focus);
        EXPECT_EQ(got.pixels, want.pixels) << c.ring.x << " " << c.ring.outer;
        // The second draw of the same size comes from the kept mask.
        vornakel::Framebuffer again = filled(400, 300);
        s->draw_radial(again, c.ring, entries, c.current, 300, c.focus);
        EXPECT_EQ(again.pixels, want.pixels);
    }
}

// The rings of a 3840 x 2160 wheel, whose masks share one colour among pixels of equal shade
// class: every slice colour (focused, full, empty) at both sizes still matches the rule.
TEST(PadRing, TheRingsOfALargeWindowEqualThePerPixelRule) {
    // The proportions are those of the smaller cases: the full ring's inner radius is 0.665 of
    // 432, and the compact ring has 0.64 and 0.445 of it. A frame of 880 pixels is enough to hold
    // either ring whole, while 2160 is passed as the height.
    const WheelRing rings[] = {{440, 440, 432.0f, 287.28f, false}, {440, 440, 276.48f, 192.24f, true}};
    for (const WheelRing& ring : rings) {
        InputScene s({});
        vornakel::Framebuffer got = filled(880, 880), want = filled(880, 880);
        // Seven entries with focus 3 give all the slice colours at once on the current ring: slice
        // 3 focused, the others up to 6 full, 7 to 11 empty. The compact ring is drawn as not
        // current and so shows no focus.
        const std::vector<WheelEntry> entries = commands(7);
        s->draw_radial(got, ring, entries, !ring.compact, 2160, 3);
        reference_ring(want, ring, entries.size(), !ring.compact, 3);
        EXPECT_EQ(got.pixels, want.pixels) << ring.outer;
    }
}

// A ring drawn with one focus after another keeps a few coloured layers; one that comes back,
// whether still kept or made again, gives the rule's pixels.
TEST(PadRing, ChangingFocusAndEntriesKeepsAFewLayersAndTheRulesPixels) {
    const WheelRing ring{200, 150, 96.0f, 63.84f, false};
    InputScene s({});
    // Pairs of entry count and focus. {5, 0} comes back after five other pairs and {5, 4} after
    // only one, while {5, 2} to {9, 2} changes the count alone.
    const std::pair<std::size_t, std::size_t> draws[] = {{5, 0}, {5, 1}, {5, 2}, {9, 2}, {5, 3}, {5, 4},
                                                        {5, 0}, {5, 4}, {9, 2}, {12, 11}, {0, 0}};
    for (const auto& [count, focus] : draws) {
        vornakel::Framebuffer got = filled(400, 300), want = filled(400, 300);
        const std::vector<WheelEntry> entries = commands(count);
        s->draw_radial(got, ring, entries, true, 300, focus);
        reference_ring(want, ring, count, true, focus);
        EXPECT_EQ(got.pixels, want.pixels) << count << " entries, focus " << focus;
        // All draws share one mask, because the ring's size stays the same; entry count and focus
        // only add coloured layers to it, and RING_LAYERS bounds those.
        ASSERT_EQ(s->ring_masks.size(), 1u);
        EXPECT_LE(s->ring_masks[0].layers.size(), RING_LAYERS);
        EXPECT_GE(s->ring_masks[0].layers.size(), 1u);
    }
}

std::string digest(const vornakel::Framebuffer& fb) {
    // Hashes the pixels as they lie in memory, top byte included, so the digest depends on the
    // machine's byte order. Width and height aren't part of it.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(fb.pixels.data());
    return vornakel::to_hex(vornakel::sha256({bytes, fb.pixels.size() * sizeof(std::uint32_t)}));
}

TEST(PadRing, ThreeEntriesFillThreeSlicesClockwiseFromUp) {
    for (const bool compact : {false, true}) {
        InputScene s({});
        vornakel::Framebuffer fb(240, 240);
        std::fill(fb.pixels.begin(), fb.pixels.end(), 0);
        const WheelRing ring{120, 120, 100.0f, 66.5f, compact};
        s->draw_radial(fb, ring, commands(3), !compact, 240, 1);
        // Slice centres on the middle of the band, slice i at i x 30 degrees clockwise from up.
        const float m = (100.0f + 66.5f) / 2;
        std::vector<std::uint32_t> centre;
        for (int i = 0; i < 12; ++i) {
            const double a = i * std::numbers::pi / 6;
            // m is 83.25 and rounds to 83, so slice 3, at 90 degrees, is read at (203, 120). The
            // cosine is subtracted because screen y grows downwards.
            centre.push_back(draw_scene::at(fb, 120 + static_cast<std::int32_t>(std::lround(std::sin(a) * m)),
                                            120 - static_cast<std::int32_t>(std::lround(std::cos(a) * m))));
        }
        // The focus is on slice 1, so slice 0 shows the plain filled colour and slice 3, the first
        // one past the three entries, the empty one.
        const std::uint32_t full = centre[0], empty = centre[3];
        EXPECT_NE(full, empty);
        EXPECT_EQ(centre[2], full);
        if (!compact) {
            EXPECT_NE(centre[1], full);  // the focused slice of the page in use
            // The focused colour is the redder one: its red starts from 176 where a filled slice
            // has 36, at the same shade.
            EXPECT_GT(centre[1] >> 16, full >> 16);
        } else {
            EXPECT_EQ(centre[1], full);  // a neighbour shows no focus
        }
        for (int i = 3; i < 12; ++i) EXPECT_EQ(centre[i], empty) << i;
        // Straight up is slice 0's middle; 30 degrees either side of it lie dividers' neighbours.
        EXPECT_EQ(draw_scene::at(fb, 120, 120 - static_cast<std::int32_t>(m)), full);
        // Golden rings: the whole picture pinned.
        const char* want = compact ? "6f37b14b43d599ce3bd6df90473d8c2e66526d34d3853cc7125cd227bf256dfa"
                                    : "ad48e84abdc0cb65a5bf1a48ac39de5782d2f1fa7d26eecf584c36c60cf65d8d";
        // The digest also covers the hub, rims and dividers, which the sampled points miss. A
        // deliberate change to the ring's look needs both digests renewed and `reference_ring`
        // changed with them.
        EXPECT_EQ(digest(fb), want) << compact;
    }
}

// ---- the carousel ----

struct Ring {
    std::int32_t x, y;
    bool compact, current;
    std::size_t entries;
};

// Reads the recorded ring draws back into numbers, keeping their order, since the tests check
// which ring is painted over which. The prefix with its space is 12 characters long, and the flags
// are recorded as words, hence boolalpha.
std::vector<Ring> rings(const std::vector<std::string>& calls) {
    std::vector<Ring> out;
    for (const std::string& c : calls) {
        if (!c.starts_with("draw_radial ")) continue;
        std::istringstream in(c.substr(12));
        in >> std::boolalpha;
        Ring r{};
        // The radii are read only to get the stream past them to the flags behind.
        float outer = 0, inner = 0;
        in >> r.x >> r.y >> outer >> inner >> r.compact >> r.entries >> r.current;
        out.push_back(r);
    }
    return out;
}
std::vector<std::string> starting(const std::vector<std::string>& calls, std::string_view prefix) {
    std::vector<std::string> out;
    for (const std::string& c : calls)
        if (c.starts_with(prefix)) out.push_back(c);
    return out;
}
std::string label(std::string_view text, std::int32_t x, std::int32_t y, float size, std::uint32_t colour) {
    // Rebuilds a recorded label call character by character, so text, position, size and colour
    // must all match: the text quoted and escaped, the colour as six hex digits and the last flag
    // always false.
    return fmt::format("pad_label {:?} {} {} {} 0x{:06X} false", text, x, y, size, colour);
}

struct WheelScene : InputScene {
    // Sets the radial open by hand instead of through `open_pad_radial`, so a test can choose any
    // number of pages for any kind without units to back them.
    WheelScene(std::uint32_t w, std::uint32_t h, std::uint8_t kind, std::size_t pages) : InputScene({}), fb(w, h) {
        app().game_rect = {0, 0, static_cast<std::int32_t>(w), static_cast<std::int32_t>(h)};
        app().pad_radial_open = true;
        app().wheel_kind = kind;
        for (std::size_t p = 0; p < pages; ++p) {
            WheelPage page{fmt::format("Page{}", p), {}};
            // Page p gets p + 1 entries, so the entry count in a recorded ring tells which page it
            // shows.
            for (std::size_t i = 0; i <= p; ++i) {
                WheelEntry e;
                e.action = WHEEL_COMMAND;
                e.label = fmt::format("E{}", i);
                e.help = "Short help.";
                page.entries.push_back(e);
            }
            app().wheel_pages.push_back(page);
            // Kept in step with the pages, one number for each.
            app().wheel_entries.push_back(12);
        }
    }
    std::vector<std::string> draw() {
        // Only the calls of this one frame are returned. The frame itself isn't wiped between
        // draws, so pixel checks belong after a scene's first draw.
        test().clear_records();
        app().draw_pad_wheel(fb);
        return test().calls();
    }
    vornakel::Framebuffer fb;
};

TEST(PadWheel, TheCentreStaysBetweenAQuarterAndHalfTheHeight) {
    struct Case {
        vornakel::ui::Rect area;
        std::int32_t cx, cy;
    } cases[] = {
        {{0, 0, 1920, 1080}, 960, 392},  // 345 console lines of battlefield: 0.3636 H
        {{0, 0, 640, 300}, 320, 134},    // a short battlefield: 0.28 H
        {{0, 0, 640, 960}, 320, 242},    // one reaching far below: 0.505 H
        {{100, 0, 400, 480}, 300, 174},  // centred on the game area
    };
    for (const Case& c : cases) {
        // The three small cases share a window of 640 x 480 while their game area varies, which
        // separates the area's height from the window's. The limits scale with the window: 0.28 x
        // 480 = 134.4 gives 134 and 0.505 x 480 = 242.4 gives 242.
        WheelScene s(c.area.w == 1920 ? 1920 : 640, c.area.w == 1920 ? 1080 : 480, 1, 1);
        s->game_rect = c.area;
        const std::vector<Ring> r = rings(s.draw());
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(std::tie(r[0].x, r[0].y), std::tie(c.cx, c.cy)) << c.area.h;
        EXPECT_TRUE(r[0].current);
        EXPECT_FALSE(r[0].compact);
    }
}

TEST(PadWheel, NeighbourPagesTagsAndTitle) {
    WheelScene s(1920, 1080, 0, 3);
    const std::vector<std::string> calls = s.draw();
    // Page 0 of 3: only the right neighbours, the far one first, then the current page.
    const std::vector<Ring> r = rings(calls);
    ASSERT_EQ(r.size(), 3u);
    // Three entries mark this ring as page 2, the far one; the near page 1 has two and sits 464
    // from the centre. The far ring is drawn first so that nearer ones lie on top of it.
    EXPECT_EQ(std::tie(r[0].x, r[0].y, r[0].entries), std::make_tuple(960 + 891, 392, std::size_t{3}));
    EXPECT_EQ(std::tie(r[1].x, r[1].entries), std::make_tuple(960 + 464, std::size_t{2}));
    EXPECT_TRUE(r[0].compact && r[1].compact && !r[0].current);
    EXPECT_EQ(std::tie(r[2].x, r[2].current), std::make_tuple(960, true));
    EXPECT_EQ(starting(calls, "draw_pad_tag"),
              (std::vector<std::string>{"draw_pad_tag \"LB\" 675 220 1080", "draw_pad_tag \"RB\" 1245 220 1080"}));
    const std::vector<std::string> texts = starting(calls, "pad_label");
    // The arrows share the x of their tags, 285 to either side of the centre, and stand 21 lines
    // below them.
    EXPECT_NE(std::find(texts.begin(), texts.end(), label("<", 675, 241, 0.0205f, 0xE8E4D8)), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), label(">", 1245, 241, 0.0205f, 0xE8E4D8)), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), label("Page0  1/3", 960, 125, 0.0205f, 0xECE4D0)), texts.end());

    // The last page: only the left ones, the far one first.
    s->wheel_page = 2;
    const std::vector<Ring> left = rings(s.draw());
    ASSERT_EQ(left.size(), 3u);
    EXPECT_EQ(std::tie(left[0].x, left[1].x, left[2].x), std::make_tuple(960 - 891, 960 - 464, 960));
    // A middle page of five has all four.
    WheelScene five(1920, 1080, 0, 5);
    five->wheel_page = 2;
    const std::vector<Ring> all = rings(five.draw());
    ASSERT_EQ(all.size(), 5u);
    // Far pair first, then the near pair, left before right in each: 960 - 891, 960 + 891, 960 -
    // 464, 960 + 464. The current page comes last.
    EXPECT_EQ(std::tie(all[0].x, all[1].x, all[2].x, all[3].x), std::make_tuple(69, 1851, 496, 1424));
}

TEST(PadWheel, TagsOnlyOnTheCommandRadialWithPagesToSwitch) {
    struct Case {
        std::uint8_t kind;
        std::size_t pages;
        bool tags;
        const char* title;
    } cases[] = {{0, 2, true, "Page0  1/2"}, {0, 1, false, "Page0"}, {1, 3, false, "Page0  1/3"}, {2, 2, false, "Page0  1/2"}};
    for (const Case& c : cases) {
        WheelScene s(1920, 1080, c.kind, c.pages);
        const std::vector<std::string> calls = s.draw();
        // The braces turn the kind into an int for the message; a std::uint8_t would be printed as
        // a character.
        EXPECT_EQ(starting(calls, "draw_pad_tag").size(), c.tags ? 2u : 0u) << int{c.kind} << " " << c.pages;
        const std::vector<std::string> texts = starting(calls, "pad_label");
        EXPECT_NE(std::find(texts.begin(), texts.end(), label(c.title, 960, 125, 0.0205f, 0xECE4D0)), texts.end())
            << c.title;
        // Neighbour rings don't depend on the kind: radials without tags still show their other
        // pages.
        EXPECT_EQ(rings(calls).size(), c.pages);
    }
}

TEST(PadWheel, TheFocusedEntrysLabelAndHelpBox) {
    WheelScene s(1920, 1080, 1, 1);
    WheelEntry& e = s->wheel_pages[0].entries[0];
    // Made to fill exactly three lines. The limit of 57 counts the words' characters without the
    // spaces between them: 60 w's stand alone as an overlong word, 3 + 5 + 49 = 57 just fits, and
    // 51 + 7 = 58 pushes "dropped" onto a fourth line, which isn't drawn.
    e.help = std::string(60, 'w') + " two words " + std::string(49, 'x') + " " + std::string(51, 'y') + " dropped";
    // A disabled entry keeps its label and help box; only the label's colour changes, both in the
    // hub and at the head of the box.
    e.enabled = 0;
    const std::vector<std::string> texts = starting(s.draw(), "pad_label");
    // The label in the hub, the title, then the label heading the box and three help lines.
    const std::vector<std::string> want{
        label("Page0", 960, 125, 0.0205f, 0xECE4D0),
        label("E0", 960, 420, 0.0205f, 0x96968E),
        label("E0", 960, 639, 0.0205f, 0x96968E),
        label(std::string(60, 'w'), 960, 672, 0.0175f, 0xCEC4AC),
        label("two words " + std::string(49, 'x'), 960, 699, 0.0175f, 0xCEC4AC),
        label(std::string(51, 'y'), 960, 726, 0.0175f, 0xCEC4AC),
    };
    // The ring's own texts come first: the command entry draws none without an icon sheet.
    EXPECT_EQ(texts, want);
    // The box body at its left edge inside, the frame outside it untouched.
    const std::uint32_t body = vornakel::render::blend(0, 0x0A0908, 214);
    EXPECT_EQ(draw_scene::at(s.fb, 960, 627 + 5), body);
    EXPECT_EQ(draw_scene::at(s.fb, 609 + 5, 660), body);
    EXPECT_EQ(draw_scene::at(s.fb, 609 - 2, 660), 0u);
    // The box starts at 627 and is 33 for the head, 24 for padding and 27 for each of three help
    // lines high, 138 in all. Two lines below that the frame must still be black.
    EXPECT_EQ(draw_scene::at(s.fb, 960, 627 + 33 + 24 + 3 * 27 + 2), 0u);
}

TEST(PadWheel, AnEmptyHelpStillDrawsTheBox) {
    WheelScene s(1920, 1080, 1, 1);
    // Only blanks and a tab, so wrapping yields no lines, the same as for an empty text.
    s->wheel_pages[0].entries[0].help = " \t ";
    const std::vector<std::string> texts = starting(s.draw(), "pad_label");
    EXPECT_EQ(texts.back(), label("E0", 960, 639, 0.0205f, 0xF4F0E4));
    // Head and padding only: 33 + 2 x 12 lines high.
    const std::uint32_t body = vornakel::render::blend(0, 0x0A0908, 214);
    // The box ends at 627 + 57 = 684, so 677 is still inside it and 687 is outside.
    EXPECT_EQ(draw_scene::at(s.fb, 960, 627 + 50), body);
    EXPECT_EQ(draw_scene::at(s.fb, 960, 627 + 60), 0u);
    // No focused entry: no label and no box.
    s->wheel_focus = 5;
    const std::vector<std::string> none = starting(s.draw(), "pad_label");
    EXPECT_EQ(none, (std::vector<std::string>{label("Page0", 960, 125, 0.0205f, 0xECE4D0)}));
}

TEST(PadWheel, HelpWrapsAtFiftySevenCharactersInThreeLines) {
    const std::string w57(57, 'a'), w58(58, 'b');
    struct Case {
        std::string help;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"  one   two\tthree\n", {"one two three"}},
        {std::string(28, 'a') + " " + std::string(29, 'b'), {std::string(28, 'a') + " " + std::string(29, 'b')}},
        {std::string(28, 'a') + " " + std::string(30, 'b'), {std::string(28, 'a'), std::string(30, 'b')}},
        {w58 + " x", {w58, "x"}},  // a longer word stands alone, uncut
        {"x " + w58, {"x", w58}},
        {w57 + " a " + w57 + " b " + w57 + " c", {w57, "a", w57}},  // the rest is dropped
        {"\xC3\xA9" + std::string(56, 'e') + " z", {"\xC3\xA9" + std::string(56, 'e'), "z"}},  // characters, not bytes
    };
    // Spaces between words don't count towards the 57: 28 + 29 fits on one line although the line
    // is 58 characters long, and 28 + 30 does not. Runs of blanks, tabs and newlines become one
    // space, and leading and trailing ones vanish.
    for (const Case& c : cases) EXPECT_EQ(wheel_help_lines(c.help), c.lines) << c.help;
}

TEST(PadWheel, DrawsOnlyWhileOpenAndPlaying) {
    struct Case {
        const char* name;
        void (*set)(App&);
    } cases[] = {
        {"closed", [](App& a) { a.pad_radial_open = false; }},
        {"paused", [](App& a) { a.paused = true; }},
        {"dialog", [](App& a) { a.open_dialog = vornakel::menu::GameDialog::GameMenu; }},
        {"over", [](App& a) { a.game_result = true; }},
    };
    for (const Case& c : cases) {
        WheelScene s(640, 480, 0, 2);
        c.set(s.app());
        EXPECT_TRUE(s.draw().empty()) << c.name;
        // The call records could miss something painted directly into the frame, so every pixel is
        // checked to be still 0.
        EXPECT_EQ(draw_scene::count(s.fb, 0), 640u * 480u) << c.name;
    }
    // A page index past the pages closes the radial and draws nothing.
    WheelScene s(640, 480, 0, 2);
    // Two pages make 2 the first invalid index. The draw closes the radial and resets page and
    // focus instead of clamping to the last page.
    s->wheel_page = 2;
    s->wheel_focus = 1;
    EXPECT_TRUE(s.draw().empty());
    EXPECT_FALSE(s->pad_radial_open);
    EXPECT_TRUE(s->wheel_entries.empty());
    EXPECT_EQ(std::tie(s->wheel_page, s->wheel_focus), std::make_tuple(std::size_t{0}, std::size_t{0}));
    EXPECT_EQ(draw_scene::count(s.fb, 0), 640u * 480u);
}

TEST(PadWheel, RingTextsOfShortcutsAndGroups) {
    InputScene s({});
    s->open_pad_radial(1);
    vornakel::Framebuffer fb(480, 480);
    s.test().clear_records();
    // The ring stands in the middle of the frame with the focus on slice 0, the game menu.
    s->draw_radial(fb, {240, 240, 96.0f, 63.84f, false}, s->wheel_pages[0].entries, true, 480, 0);
    std::vector<std::string> texts;
    for (const std::string& c : starting(s.test().calls(), "pad_label ")) {
        // The recorded prefix is 10 characters and the opening quote one more, so the text starts
        // at 11 and runs to the next quote. That works because none of these short texts contains
        // a quote.
        const auto q = c.find('"', 11);
        texts.push_back(c.substr(11, q - 11));
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"MENU", "OBJ", "IDLE", "ALERT", "BASE", "MAP", "C1", "C2", "C3", "S1",
                                               "S2", "S3"}));
    // Slot 0 straight up: q = trunc(32.16 x 0.66) = 21; a 4-letter text at 0.4 q / h, lifted 0.2 q.
    const std::vector<std::string> calls = starting(s.test().calls(), "pad_label ");
    // The 80 is the middle of the band, (96 + 63.84) / 2 = 79.92 rounded, and the 4 is 0.2 x 21 =
    // 4.2 cut down. The colour is that of the focused slice.
    EXPECT_EQ(calls[0], fmt::format("pad_label \"MENU\" 240 {} {} 0xFFF4D0 false", 240 - 80 - 4, 0.4f * 21 / 480));
    // Camera 1 greyed without a place to go: the disabled colour wins.
    EXPECT_NE(calls[6].find("0x686C62"), std::string::npos);
}

}  // namespace
}  // namespace qm_view

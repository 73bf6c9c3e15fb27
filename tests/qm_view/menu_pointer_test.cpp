// The shared pointer hit test of the list and web-UI screens: the region tables of the mission
// list, the LAN screen, the collections screen and the Intro screen, the hover sound and the
// press edge.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app.hpp"
#include "test_app.hpp"

namespace qm_view {
namespace {

namespace menu = vornakel::menu;
using testing_app::TestApp;
using Point = std::pair<std::int32_t, std::int32_t>;

// Read only by the test that draws the mission dialog's label. The other tests check positions and
// run without a font.
constexpr const char* DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// `pointer` is set here, so an input with no pointer has to be built by hand from a bare
// `MenuInput`. The button defaults to up, which lets position-only checks leave the press state
// out.
MenuInput at(Point p, bool down = false) {
    MenuInput in;
    in.pointer = p;
    in.left_down = down;
    return in;
}

// A `TestApp` with its menu geometry set directly for a window size, so hit tests can run before
// anything is drawn. `app` is a reference into `t`, so `t` must stay declared first: members
// initialise in declaration order.
struct PointerApp {
    TestApp t;
    App& app = t.app();
    explicit PointerApp(std::uint32_t w = 1920, std::uint32_t h = 1080) { app.menu_geometry = menu::frame_geometry(w, h); }
    // A reference point in pixels.
    Point ref(float x, float y) const { return {app.menu_geometry.ref_x(x), app.menu_geometry.ref_y(y)}; }
};

// Turns a hit into text so that a failed comparison prints both sides. The index is dropped for
// `Nothing`, so whatever index such a hit carries can't fail a test. `clicked` is left out as well
// and has to be checked separately.
std::string show(const MenuHit& h) {
    if (h.kind == MenuHit::Nothing)
        return "nothing";
    return std::to_string(h.kind) + "/" + std::to_string(h.index);
}
// Builds the expected text in the form `show` prints, kind number, slash, index: row 3 is the
// `Row` number followed by "/3". Kinds without an index, such as `Ok`, are expected to report
// index 0. It doesn't produce "nothing", so misses are written out as that word.
std::string hit(std::uint8_t kind, std::uint64_t index = 0) { return std::to_string(kind) + "/" + std::to_string(index); }

// Each case is one pointer position on one screen. The misses matter as much as the hits, since
// they pin the gaps and outer borders. Mission rows, for instance, answer at x 4 and at x 2550,
// but not at y 466 or y 930.
TEST(MenuPointerRegions, EachScreensTableWithPointsInsideAndOutside) {
    struct Case {
        const char* name;
        menu::MenuScreen screen;
        float x, y;  // reference units
        std::string want;
    };
    const std::string none = "nothing";
    const Case cases[] = {
        {"mission ok", menu::Mission{1}, 1087, 1015, hit(MenuHit::Ok)},
        {"mission ok left edge", menu::Mission{1}, 911, 973, hit(MenuHit::Ok)},
        {"mission between the buttons", menu::Mission{1}, 1282, 1015, none},
        {"mission back", menu::Mission{1}, 1477, 1015, hit(MenuHit::Back)},
        {"mission right of back", menu::Mission{1}, 1660, 1015, none},
        {"mission below the buttons", menu::Mission{1}, 1087, 1061, none},
        {"mission row 0 far left", menu::Mission{1}, 4, 480, hit(MenuHit::Row, 0)},
        {"mission row 3", menu::Mission{1}, 1200, 643, hit(MenuHit::Row, 3)},
        {"mission row 7 far right", menu::Mission{1}, 2550, 920, hit(MenuHit::Row, 7)},
        {"mission past the eighth row", menu::Mission{1}, 1200, 930, none},
        {"mission above the rows", menu::Mission{1}, 1200, 466, none},
        // Nothing found, nothing hosted: three lines from 678 down.
        {"lan line 0", menu::Lan{}, 1280, 700, hit(MenuHit::Row, 0)},
        {"lan line 2", menu::Lan{}, 1280, 790, hit(MenuHit::Row, 2)},
        {"lan below the list", menu::Lan{}, 1280, 810, none},
        {"lan above the list", menu::Lan{}, 1280, 670, none},
        {"lan left of the list", menu::Lan{}, 770, 700, none},
        {"lan right of the list", menu::Lan{}, 1790, 700, none},
        {"collections item 0", menu::Collections{}, 587, 386, hit(MenuHit::Item, 0)},
        {"collections item 4", menu::Collections{}, 963, 707, hit(MenuHit::Item, 4)},
        {"collections item 10", menu::Collections{}, 1337, 1175, hit(MenuHit::Item, 10)},
        {"collections between items", menu::Collections{}, 775, 386, none},
        {"collections right of item 4", menu::Collections{}, 1300, 707, none},
        {"collections ok", menu::Collections{}, 2017, 1278, hit(MenuHit::Ok)},
        {"collections equip", menu::Collections{}, 1893, 449, hit(MenuHit::Equip)},
        {"collections outside", menu::Collections{}, 2300, 449, none},
        {"intro corner", menu::Intro{}, 0, 0, hit(MenuHit::Anywhere)},
        {"intro middle", menu::Intro{}, 1280, 720, hit(MenuHit::Anywhere)},
        // The custom game screen: OK and Cancel, the slot bands, the list rows at any x.
        {"lobby ok", menu::Lobby{}, 1800, 1170, hit(MenuHit::Ok)},
        {"lobby cancel", menu::Lobby{}, 1900, 1300, hit(MenuHit::Back)},
        {"lobby slot 7", menu::Lobby{}, 1000, 1300, hit(MenuHit::Slot, 7)},
        {"lobby between slots 0 and 1", menu::Lobby{}, 1000, 1005, none},
        {"lobby row 0 far left", menu::Lobby{}, 4, 400, hit(MenuHit::Row, 0)},
        {"lobby row 5", menu::Lobby{}, 2500, 735, hit(MenuHit::Row, 5)},
        {"lobby below the rows", menu::Lobby{}, 1000, 745, none},
        // Screens that test their own regions, or whose regions come with their input.
        {"main", menu::Main{}, 1087, 1015, none},
        {"saved games", menu::SavedGames{}, 1087, 1015, none},
        {"saved games ok", menu::SavedGames{}, 1871, 1182, hit(MenuHit::Ok)},
        {"saved games delete", menu::SavedGames{}, 698, 1026, hit(MenuHit::Delete)},
        {"saved games row 0 without saves", menu::SavedGames{}, 620, 310, none},
        {"replays ok", menu::Replays{}, 1800, 1170, hit(MenuHit::Ok)},
        {"replays row 3", menu::Replays{}, 700, 600, hit(MenuHit::Row, 3)},
        {"replays no slots", menu::Replays{}, 1000, 1300, none},
        {"options ok", menu::Options{menu::OptionsTab::Game}, 1800, 1250, hit(MenuHit::Ok)},
        {"options apm field", menu::Options{menu::OptionsTab::Game}, 1800, 660, hit(MenuHit::ApmField)},
        {"options panel", menu::Options{menu::OptionsTab::Game}, 1300, 1000, none},
        {"registry", menu::Registry{}, 1087, 1015, none},
        {"game type", menu::GameType{}, 1087, 1015, none},
    };
    for (const Case& c : cases) {
        // A new app for each case keeps the hover record, the button latch and the screen's state
        // from leaking into the next one, so the cases can be reordered or extended freely.
        PointerApp p;
        p.app.menu_screen = c.screen;
        EXPECT_EQ(show(p.app.menu_pointer(at(p.ref(c.x, c.y)))), c.want) << c.name;
    }
}

// The number of lines decides both the height of the list and where it starts, so each count is
// checked at its first and last line. Without a hosted lobby the expected count is the found games
// plus two, with at least one game's line kept: 0 or 1 found gives 3, 4 found gives 6. With a
// hosted lobby it is the players plus three, and found games add nothing: 4 players and 2 found
// gives 7.
TEST(MenuPointerRegions, TheLanListFollowsTheHostedLobbyAndTheFoundGames) {
    struct Case {
        const char* name;
        // Empty means no lobby is hosted; otherwise it is the lobby's player count.
        std::optional<std::uint8_t> hosted;
        std::size_t found;
        std::size_t lines;
    };
    const Case cases[] = {
        {"nothing found", std::nullopt, 0, 3},
        {"one found", std::nullopt, 1, 3},
        {"four found", std::nullopt, 4, 6},
        {"hosting four", 4, 2, 7},
        {"hosting two", 2, 0, 5},
    };
    for (const Case& c : cases) {
        PointerApp p;
        p.app.menu_screen = menu::Lan{};
        if (c.hosted) {
            p.app.hosted_lobby.emplace();
            p.app.hosted_lobby->players = *c.hosted;
        }
        // The entries are identical, as only their number affects the layout.
        for (std::size_t i = 0; i < c.found; ++i)
            p.app.lan_ui.found.emplace_back(vornakel::net::SocketAddrV4{vornakel::net::Ipv4::of(10, 0, 0, 1), 6111},
                                            vornakel::net::Announce{});
        // The list is centred: its top, and the first line 108 below it.
        const float top = std::round((1440.0f - (42.0f * static_cast<float>(c.lines) + 174.0f)) * 0.5f);
        const float first = top + 108.0f;
        // Start of the last line, which is 42 high: for three lines it covers 762 to 804, so last
        // + 40 = 802 still hits and last + 45 = 807 misses. The probes keep a few units off the
        // borders because `ref` returns whole pixels.
        const float last = first + 42.0f * static_cast<float>(c.lines - 1);
        EXPECT_EQ(show(p.app.menu_pointer(at(p.ref(1280, first + 2)))), hit(MenuHit::Row, 0)) << c.name;
        EXPECT_EQ(show(p.app.menu_pointer(at(p.ref(1280, last + 40)))), hit(MenuHit::Row, c.lines - 1)) << c.name;
        EXPECT_EQ(show(p.app.menu_pointer(at(p.ref(1280, last + 45)))), "nothing") << c.name;
        EXPECT_EQ(show(p.app.menu_pointer(at(p.ref(1280, first - 3)))), "nothing") << c.name;
    }
}

TEST(MenuPointerRegions, AScrolledCollectionsListMovesEveryItemUp) {
    PointerApp p;
    p.app.menu_screen = menu::Collections{};
    // The scroll is in reference units and shifts the items up. A pointer at y 386 now falls on
    // list position 386 + 480 = 866, which lies between two rows of items.
    p.app.collections_scroll = 480;
    // Item 0's own place now holds nothing; item 5 lies where item 3 was drawn unscrolled.
    EXPECT_EQ(show(p.app.menu_pointer(at(p.ref(587, 386)))), "nothing");
    // The item's unscrolled top less the scroll, plus 10 to land inside it: 916 - 480 + 10 = 446.
    EXPECT_EQ(show(p.app.menu_pointer(at(p.ref(587, 916 - 480 + 10)))), hit(MenuHit::Item, 5));
    EXPECT_EQ(show(p.app.menu_pointer(at(p.ref(587, 595 - 480 + 10)))), hit(MenuHit::Item, 3));
    // Ok and Equip do not scroll.
    EXPECT_EQ(show(p.app.menu_pointer(at(p.ref(2017, 1278)))), hit(MenuHit::Ok));
}

// At 1280 x 1024 the content box is the window's width: k = 0.5 and the drawn controls sit at
// these pixels.
TEST(MenuPointerRegions, At1280x1024TheDrawnPixelsHitTheirControls) {
    // At this scale one pixel spans two reference units, so the tests below use raw pixels and can
    // name the exact first and last one of a region.
    PointerApp p(1280, 1024);
    ASSERT_FLOAT_EQ(p.app.menu_geometry.ref_scale, 0.5f);
    ASSERT_EQ(p.app.menu_geometry.box_x, 0);

    // Collections item 0 covers the pixels 206..381 x 137..248.
    p.app.menu_screen = menu::Collections{};
    struct Case {
        // This member shares its name with the helper function `at`; in the loop below `at(c.at)`
        // calls the function on the member.
        Point at;
        std::string want;
    };
    // Both corners are inclusive: 381 and 248 still hit, while 382 and 249 miss, as do 205 and 136
    // on the other side.
    for (const Case& c : {Case{{206, 137}, hit(MenuHit::Item, 0)}, Case{{381, 248}, hit(MenuHit::Item, 0)},
                          Case{{205, 137}, "nothing"}, Case{{206, 136}, "nothing"}, Case{{382, 200}, "nothing"},
                          Case{{300, 249}, "nothing"}})
        EXPECT_EQ(show(p.app.menu_pointer(at(c.at))), c.want) << c.at.first << "," << c.at.second;

    // The mission dialog's Ok label, drawn with a real font: every pixel of its ink hits Ok.
    p.app.menu_screen = menu::Mission{1};
    // Each font slot gets the same face, so whichever one the dialog picks for its label is
    // loaded. A failed load ends the test here, before anything is drawn.
    for (auto& slot : p.app.fonts) {
        slot = vornakel::text::UiFont::load(DEJAVU);
        ASSERT_TRUE(slot) << "fonts-dejavu-core is a package of scripts/setup";
    }
    vornakel::Framebuffer fb(1280, 1024);
    p.app.draw_mission_dialog(fb, 1);
    std::vector<Point> ok_ink;
    // The scanned rectangle holds the whole Ok region, 455..632 by 486..528, with a margin around
    // it. Ink drawn outside the region is therefore collected too and fails the check below. It
    // stops at x 640, short of the Back button.
    for (std::int32_t y = 480; y < 560; ++y)
        for (std::int32_t x = 0; x < 640; ++x) {
            // Pixels are stored row by row, so the index is y * width + x. The casts make the
            // arithmetic unsigned and `size_t` wide.
            const std::uint32_t px = fb.pixels[static_cast<std::size_t>(y) * fb.width + static_cast<std::size_t>(x)];
            const std::uint32_t r = px >> 16 & 0xFF, g = px >> 8 & 0xFF;
            // Green must be bright and also clearly above red: r 0x40 with g 0xC0 counts as ink,
            // while a grey with both at 0xC0 does not.
            if (g > 0x80 && g > r + 0x20)  // the label's greens, not the dialog's dark red
                ok_ink.push_back({x, y});
        }
    // Guards the loop below, which would pass without checking anything if no label had been
    // drawn.
    ASSERT_GT(ok_ink.size(), 20u);
    // The assertion stops at the first stray pixel instead of reporting each one.
    for (const Point& q : ok_ink)
        ASSERT_EQ(show(p.app.menu_pointer(at(q))), hit(MenuHit::Ok)) << q.first << "," << q.second;
    // The button's region ends at these pixels.
    EXPECT_EQ(show(p.app.menu_pointer(at({455, 486}))), hit(MenuHit::Ok));
    EXPECT_EQ(show(p.app.menu_pointer(at({632, 528}))), hit(MenuHit::Ok));
    EXPECT_EQ(show(p.app.menu_pointer(at({454, 500}))), "nothing");
    EXPECT_EQ(show(p.app.menu_pointer(at({633, 500}))), "nothing");
    EXPECT_EQ(show(p.app.menu_pointer(at({500, 529}))), "nothing");
}

// `clicked` is true only on the call where the button goes from up to down. The app remembers the
// last button state in `button_latch`, so the steps depend on their order and share one app.
TEST(MenuPointerPress, ThePressEdgeHoldsWithoutAPointerAndAcrossRows) {
    PointerApp p;
    p.app.menu_screen = menu::Mission{1};
    MenuInput no_pointer;
    no_pointer.left_down = true;
    MenuHit h = p.app.menu_pointer(no_pointer);
    EXPECT_EQ(h.kind, MenuHit::Nothing);
    EXPECT_TRUE(h.clicked);
    // The latch is set even though nothing was hit. The first step below therefore releases the
    // button, or the press after it would count as held.
    EXPECT_TRUE(p.app.button_latch);

    struct Step {
        float y;
        bool down;
        std::string want;
        bool clicked;
    };
    const Step steps[] = {
        {480, false, hit(MenuHit::Row, 0), false},  // released
        {480, true, hit(MenuHit::Row, 0), true},    // pressed
        {540, true, hit(MenuHit::Row, 1), false},   // held onto the next row
        {600, true, hit(MenuHit::Row, 2), false},
        {600, false, hit(MenuHit::Row, 2), false},
        {600, true, hit(MenuHit::Row, 2), true},
        {1200, true, "nothing", false},
    };
    for (const Step& s : steps) {
        h = p.app.menu_pointer(at(p.ref(100, s.y), s.down));
        EXPECT_EQ(show(h), s.want) << s.y << " " << s.down;
        EXPECT_EQ(h.clicked, s.clicked) << s.y << " " << s.down;
        // The latch follows the button wherever the pointer is: on the last step, over nothing, it
        // stays set.
        EXPECT_EQ(p.app.button_latch, s.down);
    }
}

// The steps share one app and the sounds are never cleared, so each expected number is a running
// total. A sound plays when the kind or index differs from the record, and moving onto nothing is
// silent.
TEST(MenuPointerHover, UiMoveOncePerChangeOfTheHoveredElement) {
    PointerApp p;
    p.app.menu_screen = menu::Mission{1};
    struct Step {
        float x, y;
        std::size_t sounds;  // ui_move plays so far
    };
    const Step steps[] = {
        {100, 480, 1},    // row 0
        {2000, 500, 1},   // row 0 elsewhere
        {100, 540, 2},    // row 1
        {100, 600, 3},    // row 2
        {950, 1000, 4},   // Ok
        {1200, 1050, 4},  // Ok elsewhere
        {1500, 1000, 5},  // Back
        {1200, 1200, 5},  // nothing
        {1500, 1000, 6},  // Back again
    };
    for (const Step& s : steps) {
        (void)p.app.menu_pointer(at(p.ref(s.x, s.y)));
        // Compares the full list, so a different sound played in between would fail as well as a
        // wrong count. The parentheses select the constructor that makes `s.sounds` copies of the
        // string.
        EXPECT_EQ(p.t.sounds(), std::vector<std::string>(s.sounds, "ui_move")) << s.x << "," << s.y;
    }
    // Leaving for empty space had reset the record, which is why returning to Back played again;
    // now the record holds Back. An input without a pointer resets it in the same way.
    EXPECT_EQ(p.app.menu_hover.kind, MenuHit::Back);
    (void)p.app.menu_pointer(MenuInput{});
    EXPECT_EQ(p.app.menu_hover.kind, MenuHit::Nothing);
}

// The hover record outlives the screen: the same kind and index on the next screen is no change.
TEST(MenuPointerHover, TheRecordCarriesOverToTheNextScreen) {
    PointerApp p;
    p.app.menu_screen = menu::Mission{1};
    (void)p.app.menu_pointer(at(p.ref(100, 480)));  // row 0
    p.app.menu_screen = menu::Lan{};
    // Drops the sound that entering the mission row played, so the list below holds only what the
    // LAN screen causes.
    p.t.clear_records();
    (void)p.app.menu_pointer(at(p.ref(1280, 700)));  // the LAN list's row 0
    EXPECT_TRUE(p.t.sounds().empty());
    (void)p.app.menu_pointer(at(p.ref(1280, 740)));  // row 1
    // Proves the silence above came from the matching record and not from a screen that plays no
    // sounds: only the index changes here, from 0 to 1, and that is enough.
    EXPECT_EQ(p.t.sounds(), std::vector<std::string>{"ui_move"});
}

}  // namespace
}  // namespace qm_view

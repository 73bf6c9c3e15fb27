// The front-end input: the frame geometry, the frame's input from the window and the pad, the
// slide-out gate, the dispatch over the screens, and the main menu, Game Type, intro, credits and
// collections screens.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app.hpp"
#include "core/files.hpp"
#include "fake_window.hpp"
#include "fixtures/temp_dir.hpp"
#include "test_app.hpp"

namespace qm_view {
namespace {

namespace menu = vornakel::menu;
using panewick::Key;
using testing_app::TestApp;
using Point = std::pair<std::int32_t, std::int32_t>;

// For checks on one sound where others may be mixed in. Tests that care about order or about
// unexpected sounds compare the whole list instead.
std::size_t count_of(const std::vector<std::string>& list, std::string_view entry) {
    return static_cast<std::size_t>(std::count(list.begin(), list.end(), entry));
}

MenuInput keys(std::vector<Key> ks) {
    MenuInput in;
    in.keys = std::move(ks);
    return in;
}

// Gives one frame's state of the mouse, not an event. Whether a button that is down counts as a
// press depends on the frames handled before, through button_latch.
MenuInput at(Point p, bool down) {
    MenuInput in;
    in.pointer = p;
    in.left_down = down;
    return in;
}

// A window that reports the mouse exactly as set, unclamped, for the input building's own clamps.
class RawWindow final : public WindowInput {
public:
    std::vector<Key> pressed;
    // Indexed by the numeric value of the key. Held keys and pressed keys are separate here, so a
    // test can hold a key without reporting a press and the other way round.
    std::array<bool, panewick::KEY_TABLE_SIZE> held{};
    std::optional<std::pair<float, float>> mouse;
    std::pair<std::size_t, std::size_t> size{1280, 720};
    std::optional<std::pair<float, float>> scroll;
    bool left = false;

    std::span<const Key> get_keys_pressed() override { return pressed; }
    bool is_key_held(Key k) const override { return held[static_cast<std::size_t>(k)]; }
    // Reports just two states, 0 for a held key and -1 for one that is up. No time passes in this
    // window, so it cannot drive anything that waits for a long hold.
    float get_key_hold_time(Key k) const override { return is_key_held(k) ? 0.0f : -1.0f; }
    std::optional<std::pair<float, float>> get_unscaled_mouse_pos() const override { return mouse; }
    std::optional<std::pair<float, float>> get_scaled_mouse_pos() const override { return mouse; }
    bool is_mouse_button_down(panewick::MouseButton b) const override {
        return b == panewick::MouseButton::Left && left;
    }
    std::optional<std::pair<float, float>> get_scroll() const override { return scroll; }
    std::pair<std::size_t, std::size_t> get_window_size() const override { return size; }
    bool has_focus() const override { return true; }
};

// A front end at 1920 x 1080 on the main menu.
struct MenuApp {
    // Must stay declared before app: members are initialised in the order of declaration, and the
    // reference is taken from this object. The reference also ties the struct to its own TestApp.
    TestApp t;
    App& app = t.app();
    MenuApp() {
        app.menu_geometry = menu::frame_geometry(1920, 1080);
        app.menu_screen = menu::Main{};
    }
    // A pixel of main-menu entry `e` (or of Game Type entry `e`) under the current geometry.
    Point main_entry(std::uint8_t e) const { return pixel_of(menu::main_entry_at, e); }
    Point gametype_entry(std::uint8_t e) const { return pixel_of(menu::gametype_entry_at, e); }
    // Searches the content box row by row for the first pixel that the given hit function assigns
    // to the entry. The tests thus carry no entry coordinates of their own and follow the layout
    // when it moves. The step of 3 pixels keeps the search short and is enough for entries wider
    // and taller than that.
    Point pixel_of(std::optional<std::uint8_t> (*entry_at)(std::int32_t, std::int32_t, std::int32_t, std::int32_t, float),
                   std::uint8_t e) const {
        const menu::FrameGeometry& g = app.menu_geometry;
        for (std::int32_t y = 0; y < g.box_h; y += 3)
            for (std::int32_t x = g.box_x; x < g.box_x + g.box_w; x += 3)
                if (entry_at(g.origin_x, 0, x, y, g.scale) == e)
                    return {x, y};
        // Records a failure and carries on with the corner pixel, since a function with a return
        // value cannot use ASSERT. Later failures of the same test may only be results of this
        // one.
        ADD_FAILURE() << "no pixel of entry " << int(e);
        return {0, 0};
    }
    // The centre of a reference rectangle in pixels.
    Point ref(float x, float y, float w, float h) const {
        // Takes the centre so that rounding cannot push the point over an edge. For the Equip
        // button at scale 0.75, (1688 + 205) x 0.75 = 1419.75 becomes x = 1420 and (421 + 28.5) x
        // 0.75 = 337.125 becomes y = 337.
        return {app.menu_geometry.ref_x(x + w / 2), app.menu_geometry.ref_y(y + h / 2)};
    }
};

TEST(MenuGeometry, ContentBoxSceneAndReferenceScales) {
    struct Case {
        std::uint32_t w, h;
        bool pillarbox;
        std::int32_t box_x, box_w, box_h;
        float scale;
        std::int32_t origin_x;
        float ref;
    };
    // The scene scale is box_h / 480, and origin_x centres a scene of 640 units: (1920 - 640 x
    // 2.25) / 2 = 240. A box narrower than the scene gives a negative origin: (1280 - 1365.33) / 2
    // rounds to -43. ref is box_w / 2560. Pillarbox narrows the box to 4:3, 1080 x 4 / 3 = 1440. A
    // frame of size 0 still gets a 1 x 1 box and the lowest scale, 0.5, so no later division meets
    // a zero.
    const Case cases[] = {
        {1920, 1080, false, 0, 1920, 1080, 2.25f, 240, 0.75f},
        // Narrower than 16:9: the box is the frame's width and the reference layout follows it.
        {1280, 1024, false, 0, 1280, 1024, 1024.0f / 480.0f, -43, 0.5f},
        {2000, 1080, false, 40, 1920, 1080, 2.25f, 280, 0.75f},
        {1920, 1080, true, 240, 1440, 1080, 2.25f, 240, 0.5625f},
        {0, 0, false, 0, 1, 1, 0.5f, -160, 1.0f / 2560.0f},
    };
    for (const Case& c : cases) {
        // The switch is a global that other tests read too. It is set for this one call and put
        // back before any check runs, so a failing check cannot leave it on.
        vornakel::GAME_PILLARBOX = c.pillarbox;
        const menu::FrameGeometry g = menu::frame_geometry(c.w, c.h);
        vornakel::GAME_PILLARBOX = false;
        const std::string what = std::to_string(c.w) + "x" + std::to_string(c.h);
        EXPECT_EQ(g.box_x, c.box_x) << what;
        EXPECT_EQ(g.box_w, c.box_w) << what;
        EXPECT_EQ(g.box_h, c.box_h) << what;
        EXPECT_FLOAT_EQ(g.scale, c.scale) << what;
        EXPECT_EQ(g.origin_x, c.origin_x) << what;
        EXPECT_FLOAT_EQ(g.ref_scale, c.ref) << what;
        // The whole reference width lands on the box, so regions and painters stay inside it.
        EXPECT_LE(g.ref_x(2560), g.box_x + g.box_w) << what;
        EXPECT_LE(g.ref_y(1440), g.box_h) << what;
    }
    const menu::FrameGeometry g = menu::frame_geometry(1280, 1024);
    EXPECT_EQ(g.ref_x(2560), 1280);
    // The vertical axis uses the same factor as the horizontal one: 1440 x 0.5 = 720. In this
    // taller frame of 1024 rows the reference layout therefore ends well above the bottom.
    EXPECT_EQ(g.ref_y(1440), 720);
    EXPECT_EQ(g.ref_x(411), 206);  // 205.5 rounds away from zero
    EXPECT_EQ(g.scene_x(640), g.origin_x + 1365);
}

TEST(MenuGeometry, UpdateViewCopiesTheGeometryIntoTheFrameLayout) {
    TestApp t;
    t->update_view(1280, 1024);
    const menu::FrameGeometry g = menu::frame_geometry(1280, 1024);
    EXPECT_EQ(t->menu_geometry, g);
    // The older layout fields have to agree with menu_geometry, since a difference between them
    // would put drawing and hit regions in different places. The origin is the -43 from the narrow
    // case above, and its y is 0.
    EXPECT_EQ(t->ui_origin, (Point{-43, 0}));
    EXPECT_FLOAT_EQ(t->ui_scale, g.scale);
    EXPECT_EQ(t->game_rect.w, 1280);
    EXPECT_EQ(t->game_x, 0);
    EXPECT_EQ(t->view_size, g.view_size);
}

TEST(MenuInputBuild, WheelPointerAndPad) {
    struct Case {
        const char* what;
        std::optional<std::pair<float, float>> scroll;
        std::optional<std::pair<float, float>> mouse;
        std::pair<std::size_t, std::size_t> size;
        std::int32_t wheel;
        std::optional<Point> pointer;
    };
    // Converting NaN to an integer is undefined in C++, so the input building has to catch it
    // before the cast. It does so for each coordinate alone: x becomes 0 while y keeps its 33.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The wheel is reduced to one step with its sign turned: scrolling by +1 gives -1 and by -3
    // gives 1. A purely sideways scroll still counts, as -1. Pointer positions lose their
    // fraction, 20.9 to 20, and are clamped to the range from 0 to size - 1.
    const Case cases[] = {
        {"no wheel", std::nullopt, std::pair{10.5f, 20.9f}, {1280, 720}, 0, Point{10, 20}},
        {"wheel away from the user", std::pair{0.0f, 1.0f}, std::nullopt, {1280, 720}, -1, std::nullopt},
        {"wheel toward the user", std::pair{0.0f, -3.0f}, std::nullopt, {1280, 720}, 1, std::nullopt},
        {"sideways only counts as back", std::pair{2.0f, 0.0f}, std::nullopt, {1280, 720}, -1, std::nullopt},
        {"a window of size 0 clamps to 0", std::nullopt, std::pair{50.0f, 60.0f}, {0, 0}, 0, Point{0, 0}},
        {"past the window clamps to its last pixel", std::nullopt, std::pair{5000.0f, -4.0f}, {1280, 720}, 0,
         Point{1279, 0}},
        {"NaN gives 0", std::nullopt, std::pair{nan, 33.0f}, {1280, 720}, 0, Point{0, 33}},
    };
    for (const Case& c : cases) {
        TestApp t;
        RawWindow w;
        w.scroll = c.scroll;
        w.mouse = c.mouse;
        w.size = c.size;
        const MenuInput in = t->build_menu_input(w);
        EXPECT_EQ(in.wheel, c.wheel) << c.what;
        EXPECT_EQ(in.pointer, c.pointer) << c.what;
    }

    // The view origin is taken off the mouse; keys come in code order with Shift and the button.
    TestApp t;
    RawWindow w;
    w.mouse = std::pair{300.0f, 200.0f};
    // Pressed in the order Escape, A but expected as A, Escape: the window's keys are sorted by
    // key code, not kept in the order the window reports.
    w.pressed = {Key::Escape, Key::A};
    w.held[static_cast<std::size_t>(Key::RightShift)] = true;
    w.left = true;
    // The offset is subtracted from the mouse, so 300 - 100 = 200 and 200 - 50 = 150. It stays set
    // for the rest of the test, which matters for the pad checks below.
    t->frame_offset = {100, 50};
    MenuInput in = t->build_menu_input(w);
    EXPECT_EQ(in.pointer, (Point{200, 150}));
    EXPECT_EQ(in.keys, (std::vector<Key>{Key::A, Key::Escape}));
    EXPECT_TRUE(in.shift_down);
    EXPECT_TRUE(in.left_down);

    // An active pad frame moves the pointer to the pad's and adds its keys, wheel, click and modifier.
    w.held = {};
    // With the window's button and Shift both released, a click or modifier in the next frame can
    // only come from the pad.
    w.left = false;
    w.scroll = std::pair{0.0f, 1.0f};
    t->pad_pointer = {640, 360};
    t->pad_frame.active = true;
    t->pad_frame.menu_keys = {Key::Enter, Key::Down};
    t->pad_frame.wheel = 3;
    t->pad_frame.a_held = true;
    t->pad_frame.lt_held = true;
    in = t->build_menu_input(w);
    // The mouse still reports a position, yet the pad's wins, and it is used without subtracting
    // the frame offset.
    EXPECT_EQ(in.pointer, (Point{640, 360}));
    // The pad's keys are added after the sorted window keys in their own order. The wheels are
    // summed: -1 from the window and 3 from the pad make 2.
    EXPECT_EQ(in.keys, (std::vector<Key>{Key::A, Key::Escape, Key::Enter, Key::Down}));
    EXPECT_EQ(in.wheel, 2);
    EXPECT_TRUE(in.left_down);
    EXPECT_TRUE(in.shift_down);

    // The pad owns the pointer without an active frame: the App's pointer, else the pad's.
    t->pad_frame = PadFrame{};
    // No pad frame is active now, but the pad still owns the pointer. The mouse would give (200,
    // 150), so (7, 8) shows that it is not read at all.
    t->pad_pointer_mode = true;
    t->pointer = Point{7, 8};
    EXPECT_EQ(t->build_menu_input(w).pointer, (Point{7, 8}));
    t->pointer.reset();
    EXPECT_EQ(t->build_menu_input(w).pointer, (Point{640, 360}));
}

TEST(MenuInputBuild, TheCreditsScreenAloneCopiesTheHeldArrows) {
    for (const bool credits : {true, false}) {
        TestApp t;
        // Both branches are wrapped in MenuScreen because Credits and Main are different types and
        // the conditional operator needs a common one.
        t->menu_screen = credits ? menu::MenuScreen{menu::Credits{}} : menu::MenuScreen{menu::Main{}};
        RawWindow w;
        w.held[static_cast<std::size_t>(Key::Up)] = true;
        (void)t->build_menu_input(w);
        // The held state is written by build_menu_input as a side effect, which is why its return
        // value is discarded. On another screen a held arrow must leave the flag alone.
        EXPECT_EQ(t->credits_up_held, credits);
        EXPECT_FALSE(t->credits_down_held);
    }
}

TEST(MenuInput, ASlideOutDropsTheWholeFrame) {
    MenuApp m;
    m.app.menu_cursor = 2;
    // Everything that could act is put into one frame: a press on an entry and two keys. The
    // checks below then show that none of it gets through.
    MenuInput in = at(m.main_entry(5), true);
    in.keys = {Key::Down, Key::Escape};
    m.app.screen_transition.phase = ScreenTransition::Phase::SlideOut;
    m.app.handle_menu_input(in);
    EXPECT_EQ(m.app.menu_cursor, 2u);
    EXPECT_FALSE(m.app.main_hover);
    EXPECT_FALSE(m.app.quit_requested);
    // The latch stays open because the dropped frame is not even recorded as a press. A button
    // still down when the slide-out is over therefore counts as a new press, as the second half of
    // the test shows.
    EXPECT_FALSE(m.app.button_latch);
    EXPECT_TRUE(m.t.sounds().empty());
    EXPECT_EQ(menu::kind_of(m.app.menu_screen), menu::MenuKind::Main);

    // A slide-in lets the same frame through.
    m.app.screen_transition.phase = ScreenTransition::Phase::SlideIn;
    m.app.handle_menu_input(in);
    EXPECT_EQ(menu::kind_of(m.app.menu_screen), menu::MenuKind::Credits);
    // One move for the pointer reaching entry 5 and one click for the press. The Down key of the
    // same frame adds no sound of its own.
    EXPECT_EQ(m.t.sounds(), (std::vector<std::string>{"ui_move", "ui_click"}));
}

TEST(MainMenu, Keys) {
    struct Case {
        const char* what;
        std::uint64_t cursor;
        Key key;
        std::uint64_t cursor_after;
        std::vector<std::string> sounds;
    };
    // The cursor wraps over the entries 0 to 7 in both directions. Escape makes no sound and
    // leaves the cursor in place; it only asks to quit.
    const Case cases[] = {
        {"Up from the first entry", 0, Key::Up, 7, {"ui_move"}},
        {"Up", 5, Key::Up, 4, {"ui_move"}},
        {"Down from the last entry", 7, Key::Down, 0, {"ui_move"}},
        {"Down", 3, Key::Down, 4, {"ui_move"}},
        {"Escape", 3, Key::Escape, 3, {}},
        {"a key of no use", 3, Key::Q, 3, {}},
    };
    for (const Case& c : cases) {
        MenuApp m;
        m.app.menu_cursor = c.cursor;
        m.app.handle_menu_input(keys({c.key}));
        EXPECT_EQ(m.app.menu_cursor, c.cursor_after) << c.what;
        EXPECT_EQ(m.t.sounds(), c.sounds) << c.what;
        EXPECT_EQ(m.app.quit_requested, c.key == Key::Escape) << c.what;
        // The cases with a sound are those that moved the cursor. A move by key also puts the
        // hover on the new entry, so the highlight follows the keyboard.
        if (c.sounds.size() == 1) {
            EXPECT_EQ(m.app.main_hover, c.cursor_after) << c.what;
        }
        EXPECT_EQ(menu::kind_of(m.app.menu_screen), menu::MenuKind::Main) << c.what;
    }
}

TEST(MainMenu, EnterActivatesTheCursorAndIStartsTheEditionsIntro) {
    MenuApp m;
    // Space activates the entry under the cursor, here 3, the collections.
    m.app.menu_cursor = 3;
    m.app.handle_menu_input(keys({Key::Space}));
    EXPECT_EQ(menu::kind_of(m.app.menu_screen), menu::MenuKind::Collections);

    MenuApp n;
    n.app.expansion = true;
    n.app.handle_menu_input(keys({Key::I}));
    EXPECT_TRUE(n.app.intro_playing);
    EXPECT_EQ(n.app.intro_playlist, intro_sequence(true));
    // The first check ties the playlist to intro_sequence; this one pins the actual files and
    // their order, so a change inside intro_sequence is noticed too.
    EXPECT_EQ(n.app.intro_playlist, (std::vector<std::string>{"smk/tarrowin.webm", "smk/quelxintr.webm"}));
    EXPECT_EQ(intro_sequence(false).back(), "smk/quelintr.webm");
}

TEST(MainMenu, ROpensTheRegistryAtTheActiveProfile) {
    struct Case {
        std::optional<std::size_t> selected;
        std::uint64_t cursor;
    };
    // The registry opens with its cursor on the selected profile. Index 5 is past the end of a
    // fresh store, and like no selection it leads to row 0.
    for (const Case& c : {Case{1, 1}, Case{5, 0}, Case{std::nullopt, 0}}) {
        MenuApp m;
        m.app.profiles = vornakel::profile::ProfileStore::fresh(0);
        m.app.profiles.selected = c.selected;
        // Starts away from each expected value, so a cursor that is simply left alone would fail.
        m.app.menu_cursor = 6;
        m.app.handle_menu_input(keys({Key::R}));
        EXPECT_EQ(menu::kind_of(m.app.menu_screen), menu::MenuKind::Registry);
        EXPECT_EQ(m.app.menu_cursor, c.cursor);
        EXPECT_EQ(m.t.sounds(), (std::vector<std::string>{"ui_click"}));
    }
}

TEST(MainMenu, XWithoutAVideoStoreTogglesTheEditionAndClicks) {
    MenuApp m;
    m.app.intro_poster = vornakel::video::PosterFrame{{1, 2, 3}, 1, 1};
    m.app.handle_menu_input(keys({Key::X}));
    EXPECT_TRUE(m.app.expansion);
    m.app.handle_menu_input(keys({Key::X}));
    EXPECT_FALSE(m.app.expansion);
    EXPECT_EQ(m.t.sounds(), (std::vector<std::string>{"ui_click", "ui_click"}));
    // Without a store there is no other poster to fetch, so switching the edition keeps the one on
    // show instead of leaving nothing.
    ASSERT_TRUE(m.app.intro_poster);
    EXPECT_EQ(m.app.intro_poster->rgb, (vornakel::Bytes{1, 2, 3}));
}

TEST(MainMenu, AHeldButtonActivatesOnceAndNotTheNextEntry) {
    MenuApp m;
    m.app.menu_cursor = 0;
    const Point credits = m.main_entry(5), collections = m.main_entry(3);
    m.app.handle_menu_input(at(credits, true));
    EXPECT_EQ(menu::kind_of(m.app.menu_screen), menu::MenuKind::Credits);
    EXPECT_EQ(m.t.sounds(), (std::vector<std::string>{"ui_move", "ui_click"}));
    // Activating an entry clears the hover, so a later return to the menu does not show a stale
    // highlight. The cursor keeps its place.
    EXPECT_FALSE(m.app.main_hover);

    // Back on the main menu with the button still down: neither entry acts.
    m.app.menu_screen = menu::Main{};
    m.t.clear_records();
    // The latch is still set from the first press, so this frame cannot click. The cursor is still
    // on 5, so there is no move sound either; only the step to entry 3 in the next frame makes
    // one.
    m.app.handle_menu_input(at(credits, true));
    m.app.handle_menu_input(at(collections, true));
    EXPECT_EQ(menu::kind_of(m.app.menu_screen), menu::MenuKind::Main);
    EXPECT_EQ(m.app.menu_cursor, 3u);
    EXPECT_EQ(m.app.main_hover, 3u);
    EXPECT_EQ(m.t.sounds(), (std::vector<std::string>{"ui_move"}));

    // Let go, press again.
    m.app.handle_menu_input(at(collections, false));
    // Letting go does not activate anything. It only opens the latch, and the next frame with the
    // button down is a new press.
    EXPECT_EQ(menu::kind_of(m.app.menu_screen), menu::MenuKind::Main);
    m.app.handle_menu_input(at(collections, true));
    EXPECT_EQ(menu::kind_of(m.app.menu_screen), menu::MenuKind::Collections);

    // Off every entry the hover goes.
    MenuApp n;
    n.app.main_hover = 2;
    n.app.handle_menu_input(at({n.app.menu_geometry.box_x + 1, 1}, false));
    EXPECT_FALSE(n.app.main_hover);
}

TEST(MainMenu, ActivateEachEntry) {
    struct Case {
        std::uint64_t item;
        menu::MenuScreen screen;
        std::uint8_t mode;
        bool quits;
    };
    // Three entries lead to the same Game Type screen and differ only in the mode they set: 0, 1
    // and 2. An index past the last entry, such as 12, acts like entry 7 and quits.
    const Case cases[] = {
        {0, menu::GameType{}, 0, false},
        {1, menu::GameType{}, 1, false},
        {2, menu::Options{menu::OptionsTab::Speed}, 0, false},
        {3, menu::Collections{}, 0, false},
        {4, menu::Hotkeys{menu::HotkeyRace::Veveda}, 0, false},
        {5, menu::Credits{}, 0, false},
        {6, menu::GameType{}, 2, false},
        {7, menu::Main{}, 0, true},
        {12, menu::Main{}, 0, true},
    };
    for (const Case& c : cases) {
        auto t = testing_app::TestAppBuilder().campaign_map("c.chk", "C").map("a.chk").map("b.chk").build();
        App& app = t->app();
        // Index 0 is the campaign map, so the other maps start at 1.
        app.melee_start = 1;
        app.main_hover = 1;
        // A mode that no entry sets, so entry 0 passes only if it really writes its 0. The hover
        // and credits fields around it are filled with leftovers for the same reason.
        app.gametype_mode = 9;
        app.credits_scroll = 40;
        app.credits_down_held = true;
        app.hotkey_bindings = {vornakel::KeyBind{U'Q', 113}};
        app.saved_hotkey_bindings.clear();
        app.activate_main_item(c.item);
        const std::string what = "item " + std::to_string(c.item);
        EXPECT_EQ(app.menu_screen, c.screen) << what;
        EXPECT_EQ(app.quit_requested, c.quits) << what;
        EXPECT_FALSE(app.main_hover) << what;
        EXPECT_EQ(t->sounds(), (std::vector<std::string>{"ui_click"})) << what;
        if (std::holds_alternative<menu::GameType>(c.screen)) {
            EXPECT_EQ(app.gametype_mode, c.mode) << what;
        }
        // Only entry 1 moves the map, to the first one after the campaign maps. The other entries
        // leave it at 0.
        EXPECT_EQ(app.map_index, c.item == 1 ? 1u : 0u) << what;
        // Only the hotkey editor's entry takes the working bindings as its Cancel state.
        EXPECT_EQ(app.saved_hotkey_bindings.size(), c.item == 4 ? 1u : 0u) << what;
        if (c.item == 5) {
            // The credits restart from the top on each visit: scroll, held key and start time are
            // all reset. The equality with now() holds because the test clock stands still between
            // the two calls.
            EXPECT_EQ(app.credits_scroll, 0);
            EXPECT_FALSE(app.credits_down_held);
            EXPECT_EQ(app.credits_started, app.now());
        }
    }
    // No map after the campaign maps: the map stays.
    auto t = testing_app::TestAppBuilder().map("a.chk").build();
    App& app = t->app();
    app.map_index = 0;
    // With a single map loaded melee_start equals the number of maps, so it is no valid index, and
    // jumping to it would leave map_index out of range.
    app.melee_start = 1;
    app.activate_main_item(1);
    EXPECT_EQ(app.map_index, 0u);
}

TEST(Credits, TwoKeysInOneFrameActTwiceAndTheWheelScrolls) {
    MenuApp m;
    m.app.menu_screen = menu::Credits{};
    // Enter already leaves the credits, yet Escape in the same frame is still handled as a credits
    // key. It clicks once more and does not reach the main menu, where it would ask to quit.
    MenuInput in = keys({Key::Enter, Key::Escape});
    in.wheel = -2;
    in.left_down = true;
    m.app.handle_menu_input(in);
    EXPECT_EQ(menu::kind_of(m.app.menu_screen), menu::MenuKind::Main);
    EXPECT_EQ(m.t.sounds(), (std::vector<std::string>{"ui_click", "ui_click"}));
    // The wheel is added to the scroll as it is, and negative values are allowed. It counts even
    // in the frame that leaves the screen.
    EXPECT_EQ(m.app.credits_scroll, -2);
    EXPECT_FALSE(m.app.quit_requested);
    EXPECT_FALSE(m.app.button_latch);  // the pointer is not the credits' business

    m.app.menu_screen = menu::Credits{};
    m.app.handle_menu_input(keys({Key::Space}));
    // Space leaves the intro and the collections, but not the credits.
    EXPECT_EQ(menu::kind_of(m.app.menu_screen), menu::MenuKind::Credits);
}

TEST(Intro, APressOrAKeyReturnsToTheMainMenu) {
    struct Case {
        const char* what;
        MenuInput input;
        bool latched;
        bool leaves;
    };
    MenuInput press = at({10, 10}, true);
    // A press counts here without a pointer position, because the whole screen acts as one
    // element.
    MenuInput held_no_pointer;
    held_no_pointer.left_down = true;
    const Case cases[] = {
        {"a press", press, false, true},
        {"a press without a pointer", held_no_pointer, false, true},
        {"a button still held", press, true, false},
        {"Enter", keys({Key::Enter}), false, true},
        {"Escape", keys({Key::Escape}), false, true},
        {"Space", keys({Key::Space}), false, true},
        {"another key", keys({Key::A}), false, false},
    };
    for (const Case& c : cases) {
        MenuApp m;
        m.app.menu_screen = menu::Intro{};
        // The hover already rests on the element that covers the screen. The pointer arriving
        // there is then no change and makes no move sound, which the last check of the loop relies
        // on.
        m.app.menu_hover.kind = MenuHit::Anywhere;
        m.app.button_latch = c.latched;
        m.app.handle_menu_input(c.input);
        EXPECT_EQ(menu::kind_of(m.app.menu_screen), c.leaves ? menu::MenuKind::Main : menu::MenuKind::Intro) << c.what;
        EXPECT_EQ(count_of(m.t.sounds(), "ui_click"), c.leaves ? 1u : 0u) << c.what;
        EXPECT_EQ(count_of(m.t.sounds(), "ui_move"), 0u) << c.what;
    }
}

TEST(GameType, Keys) {
    MenuApp m;
    m.app.menu_screen = menu::GameType{};
    m.app.episode_cursor = 0;
    m.app.gametype_hover = 1;
    // Unlike on the main menu, a key move clears the hover instead of setting it.
    m.app.handle_menu_input(keys({Key::Down}));
    EXPECT_EQ(m.app.episode_cursor, 1u);
    EXPECT_FALSE(m.app.gametype_hover);
    // There are two rows and the cursor wraps: from 1 up to 0, then up again to 1. A cursor that
    // stopped at the top would end at 0.
    m.app.handle_menu_input(keys({Key::Up, Key::Up}));
    EXPECT_EQ(m.app.episode_cursor, 1u);
    EXPECT_EQ(m.t.sounds(), (std::vector<std::string>(3, "ui_move")));

    // L opens the LAN screen on the current map and scans (on a port of its own, on the real
    // clock, which the scan window runs on).
    m.t.clear_records();
    m.app.map_index = 3;
    m.app.lan_ui.discovery_port = 0;
    m.app.clock_source = nullptr;
    m.app.handle_menu_input(keys({Key::L}));
    EXPECT_EQ(menu::kind_of(m.app.menu_screen), menu::MenuKind::Lan);
    EXPECT_EQ(m.app.lan_ui.map_index, 3u);
    // The status is read right after the input call, so the scan has run its full window and found
    // nothing by the time the call returns.
    EXPECT_EQ(m.app.lan_ui.status, "no games found (H to host)");
    EXPECT_EQ(m.t.sounds(), (std::vector<std::string>{"ui_click"}));

    m.app.menu_screen = menu::GameType{};
    m.app.gametype_mode = 2;
    m.app.handle_menu_input(keys({Key::Escape}));
    EXPECT_EQ(menu::kind_of(m.app.menu_screen), menu::MenuKind::Main);
    // Leaving resets the mode, so the next visit to the screen does not inherit the 2.
    EXPECT_EQ(m.app.gametype_mode, 0);
}

TEST(GameType, FinishByMode) {
    struct Case {
        std::uint8_t mode;
        bool expansion;
        menu::MenuKind screen;
    };
    // The mode alone decides the next screen: 0 opens the registry, 1 the connection screen, and 2
    // plays the intro and returns to the main menu. The chosen row decides only the edition.
    const Case cases[] = {
        {0, false, menu::MenuKind::Registry},
        {0, true, menu::MenuKind::Registry},
        {1, true, menu::MenuKind::Connection},
        {2, false, menu::MenuKind::Main},
        {2, true, menu::MenuKind::Main},
    };
    for (const Case& c : cases) {
        MenuApp m;
        m.app.menu_screen = menu::GameType{};
        m.app.profiles = vornakel::profile::ProfileStore::fresh(0);
        m.app.profiles.selected = 1;
        m.app.gametype_mode = c.mode;
        m.app.episode_cursor = c.expansion ? 1 : 0;
        m.app.gametype_hover = 0;
        // A provider and a flag left over from an earlier multiplayer visit. Mode 1 has to clear
        // both.
        m.app.mp.provider_sel = 0;
        m.app.mp.registry_from_mp = true;
        m.app.handle_menu_input(keys({Key::Enter}));
        const std::string what = "mode " + std::to_string(c.mode) + (c.expansion ? " expansion" : " base");
        EXPECT_EQ(menu::kind_of(m.app.menu_screen), c.screen) << what;
        EXPECT_EQ(m.app.expansion, c.expansion) << what;
        // The same field serves as the row before and as the episode after: row 1, the expansion,
        // becomes 3, while row 0 stays 0. It is set in each mode, even where no episode screen
        // follows directly.
        EXPECT_EQ(m.app.episode_cursor, c.expansion ? 3u : 0u) << what;
        EXPECT_EQ(m.app.gametype_mode, 0) << what;
        EXPECT_FALSE(m.app.gametype_hover) << what;
        EXPECT_EQ(m.t.sounds(), (std::vector<std::string>{"ui_click"})) << what;
        // The registry can be reached in several ways; this flag tells it that the campaign goes
        // on afterwards, so the other modes must leave it off.
        EXPECT_EQ(m.app.registry_for_campaign, c.mode == 0) << what;
        if (c.mode == 0) {
            EXPECT_EQ(m.app.menu_cursor, 1u) << what;
        }
        if (c.mode == 1) {
            EXPECT_FALSE(m.app.mp.registry_from_mp) << what;
            EXPECT_EQ(m.app.mp.provider_sel, NO_PROVIDER) << what;
        }
        EXPECT_EQ(m.app.intro_playing, c.mode == 2) << what;
        if (c.mode == 2) {
            EXPECT_EQ(m.app.intro_playlist, intro_sequence(c.expansion)) << what;
            EXPECT_EQ(m.app.last_menu_screen, menu::MenuScreen{menu::Main{}}) << what;
        }
    }
}

TEST(GameType, ThePointerHoversAndPressesRows) {
    MenuApp m;
    m.app.menu_screen = menu::GameType{};
    // A hover left from the main menu, which the first pointer frame here must drop.
    m.app.main_hover = 4;
    m.app.gametype_mode = 1;
    m.app.handle_menu_input(at(m.gametype_entry(1), false));
    EXPECT_EQ(m.app.gametype_hover, 1u);
    EXPECT_FALSE(m.app.main_hover);
    m.app.handle_menu_input(at(m.gametype_entry(2), false));
    EXPECT_FALSE(m.app.gametype_hover);  // Cancel is no row

    m.app.handle_menu_input(at(m.gametype_entry(2), true));
    EXPECT_EQ(menu::kind_of(m.app.menu_screen), menu::MenuKind::Main);
    EXPECT_EQ(m.app.gametype_mode, 0);
    // The list covers all three pointer frames and holds no ui_move: hovering over rows is silent
    // on this screen, and only the press on Cancel sounds.
    EXPECT_EQ(m.t.sounds(), (std::vector<std::string>{"ui_click"}));

    MenuApp n;
    n.app.menu_screen = menu::GameType{};
    n.app.gametype_mode = 1;
    n.app.handle_menu_input(at(n.gametype_entry(1), true));
    EXPECT_EQ(menu::kind_of(n.app.menu_screen), menu::MenuKind::Connection);
    EXPECT_TRUE(n.app.expansion);
    // The latch stays set across the change of screen, so the button that is still down does not
    // also press something on the connection screen.
    EXPECT_TRUE(n.app.button_latch);
}

// A collections screen whose profile saves land in a temporary folder.
class CollectionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder is only named here, not created, so a save has to make the missing
        // directories before it can write.
        root = dir.path() / "data" / "root";
        // The saves folder is taken from the environment, so this must be set before anything is
        // saved. The variable belongs to the whole process, and TearDown removes it again, also
        // after a failed test.
        ASSERT_EQ(::setenv("VORNAKEL_SAVES", root.c_str(), 1), 0);
        m.app.menu_screen = menu::Collections{};
        m.app.profiles = vornakel::profile::ProfileStore::fresh(0);
        m.app.profiles_persistent = true;
        // The live options and the saved bytes both start from the same fresh store, so the only
        // differences later on are those a test makes.
        m.app.live_options = m.app.profiles.options;
        m.app.saved_profile_bytes = m.app.profiles.to_bytes();
    }
    void TearDown() override { ::unsetenv("VORNAKEL_SAVES"); }
    // The options in the profile file on disk.
    std::optional<vornakel::profile::GameOptions> saved_options() const {
        // Reads the file itself instead of asking the App, so the checks cover what was really
        // written. A missing file and one that cannot be parsed both give no options.
        const auto bytes = vornakel::read_file(root / "profiles.bin");
        if (!bytes)
            return std::nullopt;
        auto store = vornakel::profile::ProfileStore::from_bytes(*bytes);
        if (!store)
            return std::nullopt;
        return store->options;
    }
    // Three frames make one full click: the pointer arrives, the button goes down, the button is
    // released. The last frame opens the latch; without it a second click would be taken for a
    // held button.
    void click(Point p) {
        m.app.handle_menu_input(at(p, false));
        m.app.handle_menu_input(at(p, true));
        m.app.handle_menu_input(at(p, false));
    }
    // Declared before m, so it is destroyed after it: the temporary folder still exists while the
    // App is torn down.
    vornakel::fixtures::TempDir dir;
    std::filesystem::path root;
    MenuApp m;
};

TEST_F(CollectionsTest, TheScrollStaysInRange) {
    struct Case {
        float before;
        std::int32_t wheel;
        float after;
    };
    // One wheel step moves 40 units and the result is clamped to 0 to 480: 460 + 40 stops at 480
    // and 40 - 80 at 0. A wheel of 0 keeps the position.
    for (const Case& c : {Case{0, 1, 40}, Case{0, 100, 480}, Case{460, 1, 480}, Case{40, -2, 0}, Case{200, 0, 200},
                          Case{480, -1, 440}}) {
        m.app.collections_scroll = c.before;
        MenuInput in;
        in.wheel = c.wheel;
        m.app.handle_menu_input(in);
        EXPECT_FLOAT_EQ(m.app.collections_scroll, c.after) << c.before << " " << c.wheel;
    }
}

TEST_F(CollectionsTest, EquipSetsTheSelectedItemsOptionAndSaves) {
    struct Case {
        std::uint64_t item;
        std::uint8_t unit_skin, console_skin, announcer;
    };
    // Equip writes only the option group of its item. Item 4 sets unit skin 2 and item 3 sets it
    // back to 0; items 1 and 2 set the console skin to their own number; from item 5 on the
    // announcer is the item number minus 5, so 10 gives 5.
    const Case cases[] = {
        {4, 2, 0, 0}, {3, 0, 0, 0}, {0, 0, 0, 0}, {2, 0, 2, 0}, {1, 0, 1, 0}, {5, 0, 0, 0}, {7, 0, 0, 2}, {10, 0, 0, 5},
    };
    const Point equip = m.ref(1688, 421, 410, 57);
    for (const Case& c : cases) {
        // Items 3 and 5 expect 0, so their option starts at another value. Otherwise an Equip that
        // did nothing would pass.
        m.app.live_options.game_unit_skin = c.item == 3 ? 2 : 0;
        m.app.live_options.game_console_skin = 0;
        m.app.live_options.game_announcer = c.item == 5 ? 3 : 0;
        m.app.voices.announcer = m.app.live_options.game_announcer;
        // A clip in the cache, so it can be seen whether Equip empties it. A new announcer must
        // not go on with clips of the old one, while a change of skin has no reason to drop them.
        m.app.voices.clips[7] = vornakel::Samples{1, 2};
        m.app.collections_sel = c.item;
        m.t.clear_records();
        click(equip);
        const std::string what = "item " + std::to_string(c.item);
        EXPECT_EQ(m.t.sounds(), (std::vector<std::string>{"ui_move", "ui_click"})) << what;
        // Forgets the hovered element. The move sound comes only when the element changes, so
        // without this the next round's click on the same button would lack its ui_move.
        m.app.menu_hover = {};
        EXPECT_EQ(m.app.live_options.game_unit_skin, c.unit_skin) << what;
        EXPECT_EQ(m.app.live_options.game_console_skin, c.console_skin) << what;
        EXPECT_EQ(m.app.live_options.game_announcer, c.announcer) << what;
        const bool voice_item = c.item >= 5;
        EXPECT_EQ(m.app.voices.announcer, voice_item ? c.announcer : m.app.live_options.game_announcer) << what;
        EXPECT_EQ(m.app.voices.clips.empty(), voice_item) << what;
        const auto saved = saved_options();
        ASSERT_TRUE(saved) << what;
        EXPECT_EQ(saved->game_unit_skin, c.unit_skin) << what;
        EXPECT_EQ(saved->game_console_skin, c.console_skin) << what;
        EXPECT_EQ(saved->game_announcer, c.announcer) << what;
    }
    // Past the items Equip changes nothing.
    m.app.collections_sel = 11;
    m.app.live_options.game_announcer = 1;
    click(equip);
    EXPECT_EQ(m.app.live_options.game_announcer, 1);
    // Still the 5 from the last case, item 10, although the live option was set to 1 just before.
    // Equip without a valid item therefore writes no file either.
    EXPECT_EQ(saved_options()->game_announcer, 5);
}

TEST_F(CollectionsTest, ItemsOkAndTheScrolledList) {
    m.app.handle_menu_input(at(m.ref(787, 595, 353, 224), true));
    EXPECT_EQ(m.app.collections_sel, 4u);
    // The button was down in the very frame the pointer arrived, so hover and press fall into one
    // frame and both sounds come from it, the move first.
    EXPECT_EQ(m.t.sounds(), (std::vector<std::string>{"ui_move", "ui_click"}));

    // Scrolled by 480, the first item lies above the screen and its old place holds no item.
    m.app.handle_menu_input(at(m.ref(787, 595, 353, 224), false));
    // The item's top edge is now at 274 - 480 = -206, so its old place must not select it and the
    // selection stays at 4. Item 5, at 916 in the unscrolled list, is now reached at 436.
    m.app.collections_scroll = 480;
    m.app.handle_menu_input(at(m.ref(411, 274, 353, 224), true));
    EXPECT_EQ(m.app.collections_sel, 4u);
    m.app.handle_menu_input(at(m.ref(411, 274, 353, 224), false));
    m.app.handle_menu_input(at(m.ref(411, 916 - 480, 353, 224), true));
    EXPECT_EQ(m.app.collections_sel, 5u);

    m.t.clear_records();
    click(m.ref(1837, 1245, 360, 66));
    EXPECT_EQ(menu::kind_of(m.app.menu_screen), menu::MenuKind::Main);
    // The release frame of click() already runs on the main menu, so only this one sound is
    // counted and hover sounds are left out.
    EXPECT_EQ(count_of(m.t.sounds(), "ui_click"), 1u);

    m.app.menu_screen = menu::Collections{};
    m.app.handle_menu_input(keys({Key::Space}));
    EXPECT_EQ(menu::kind_of(m.app.menu_screen), menu::MenuKind::Main);
}

TEST(MenuPointer, HoverSoundsOncePerElementAndThePressEdge) {
    MenuApp m;
    m.app.menu_screen = menu::Collections{};
    const Point item0 = m.ref(411, 274, 353, 224), item1 = m.ref(787, 274, 353, 224);
    const Point equip = m.ref(1688, 421, 410, 57);
    MenuHit h = m.app.menu_pointer(at(item0, false));
    EXPECT_EQ(h.kind, MenuHit::Item);
    EXPECT_EQ(h.index, 0u);
    EXPECT_FALSE(h.clicked);
    h = m.app.menu_pointer(at(item0, true));
    EXPECT_TRUE(h.clicked);
    // The hit follows the pointer while the button is held, but clicked belongs only to the frame
    // in which the button goes down. Dragging across items therefore selects none of them.
    h = m.app.menu_pointer(at(item1, true));  // moved while held
    EXPECT_EQ(h.index, 1u);
    EXPECT_FALSE(h.clicked);
    (void)m.app.menu_pointer(at(equip, false));
    (void)m.app.menu_pointer(at(equip, false));
    // Three moves for item 0, item 1 and Equip: neither the press on item 0 nor the second frame
    // on Equip repeats one. No ui_click is in the list either, so the click sound is left to the
    // screens that act on the hit.
    EXPECT_EQ(m.t.sounds(), (std::vector<std::string>(3, "ui_move")));

    // Nothing under the pointer, or no pointer: no hit, yet the press edge holds.
    h = m.app.menu_pointer(at({m.app.menu_geometry.box_x + 2, 2}, false));
    EXPECT_EQ(h.kind, MenuHit::Nothing);
    EXPECT_EQ(m.app.menu_hover.kind, MenuHit::Nothing);
    MenuInput no_pointer;
    no_pointer.left_down = true;
    h = m.app.menu_pointer(no_pointer);
    EXPECT_EQ(h.kind, MenuHit::Nothing);
    // clicked can be true while kind is Nothing, which lets the intro react to a press without a
    // pointer. A screen that needs a target has to look at kind as well.
    EXPECT_TRUE(h.clicked);
    EXPECT_TRUE(m.app.button_latch);
}

TEST(MenuDispatch, EachListScreenLeavesOnEscape) {
    // Each screen goes back one step, not to the main menu: the three campaign lists return to
    // Episode, and the LAN screen to Game Type, from where the L key opens it.
    const std::pair<menu::MenuScreen, menu::MenuScreen> cases[] = {
        {menu::Mission{2}, menu::Episode{}},
        {menu::SavedGames{}, menu::Episode{}},
        {menu::Replays{}, menu::Episode{}},
        {menu::Lan{}, menu::GameType{}},
    };
    for (const auto& [from, to] : cases) {
        MenuApp m;
        m.app.menu_screen = from;
        MenuInput in;
        in.keys = {Key::Escape};
        m.app.handle_menu_input(in);
        EXPECT_EQ(m.app.menu_screen, to) << menu::to_string(from);
        EXPECT_EQ(m.t.sounds(), std::vector<std::string>{"ui_click"}) << menu::to_string(from);
    }
}

TEST(MenuDispatch, EachMultiplayerScreenCancelsOnEscape) {
    // Creating a game and leaving a lobby both return to the list of games, and that list returns
    // to the connection screen. Only the connection screen itself leads back to the main menu.
    const std::pair<menu::MenuScreen, menu::MenuScreen> cases[] = {
        {menu::Connection{}, menu::Main{}},
        {menu::Games{}, menu::Connection{}},
        {menu::MpCreate{}, menu::Games{}},
        {menu::MpLobby{}, menu::Games{}},
    };
    for (const auto& [from, to] : cases) {
        MenuApp m;
        m.app.menu_screen = from;
        MenuInput in;
        in.keys = {Key::Escape};
        m.app.handle_menu_input(in);
        EXPECT_EQ(m.app.menu_screen, to) << menu::to_string(from);
        EXPECT_EQ(m.t.sounds(), std::vector<std::string>{"ui_click"}) << menu::to_string(from);
    }
}

TEST(MenuDispatch, TheWindowFrameReachesTheScreen) {
    MenuApp m;
    testing_app::FakeWindow w;
    // Takes the full path of a frame, from the window through the input building to the main menu,
    // where Down moves the cursor from 0 to 1. The other tests here hand over a finished
    // MenuInput.
    w.press({Key::Down});
    m.app.handle_menu(static_cast<WindowInput&>(w));
    EXPECT_EQ(m.app.menu_cursor, 1u);
}

TEST(OpenMenu, ClearsTheGamesStateAndKeepsTheScreen) {
    TestApp t;
    App& app = t.app();
    // Carries a value of its own, so the check below shows that the same lobby is kept and not
    // just the same kind of screen. All other fields are set to something open_menu has to undo,
    // since a field left at its default would prove nothing.
    app.menu_screen = menu::Lobby{2};
    app.menu_shown = false;
    app.briefing_shown = true;
    app.intro_playing = true;
    app.paused = true;
    app.open_dialog = menu::GameDialog::GameMenu;
    app.hovered_control = 3;
    app.replay.emplace();
    app.game_result = true;
    app.next_map = 4;
    app.selection = {1, 2};
    app.status_text = "Saved";
    app.score_backdrop = vornakel::DdsImage{};
    app.result_art = vornakel::DdsImage{};
    app.result_panel = true;
    // A pending end of the score screen. If it survived, it could still fire after the menu has
    // opened.
    app.score_finish_at = std::pair{app.now(), std::uint8_t{1}};
    app.open_menu();
    EXPECT_EQ(app.menu_screen, menu::MenuScreen{menu::Lobby{2}});
    EXPECT_TRUE(app.menu_shown);
    EXPECT_FALSE(app.briefing_shown);
    EXPECT_FALSE(app.intro_playing);
    EXPECT_FALSE(app.paused);
    EXPECT_FALSE(app.open_dialog);
    EXPECT_FALSE(app.hovered_control);
    EXPECT_FALSE(app.replay);
    EXPECT_FALSE(app.game_result);
    EXPECT_FALSE(app.next_map);
    EXPECT_TRUE(app.selection.empty());
    EXPECT_TRUE(app.status_text.empty());
    EXPECT_FALSE(app.score_backdrop);
    EXPECT_FALSE(app.result_art);
    EXPECT_FALSE(app.result_panel);
    EXPECT_FALSE(app.score_finish_at);
    // Opening the menu also switches the music to the title track.
    EXPECT_EQ(app.current_music, "title");
}

}  // namespace
}  // namespace qm_view

// The player-ID registry: the list's window of rows, the new-ID dialog and the notice with their
// pointer targets and pixels, the name typing, the list keys and clicks, and where confirming
// leads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "app.hpp"
#include "registry.hpp"
#include "test_app.hpp"

namespace qm_view {
namespace {

namespace menu = vornakel::menu;
using panewick::Key;
using testing_app::TestApp;
using vornakel::Framebuffer;

// Feeds an App single frames of keys and clicks and checks the resulting screen, cursor, profiles,
// sounds, hit targets and pixels. The fixture puts the app on the list with a known number of
// profiles, and its draw renders only the dialogs over plain grey. Drawing also fills app.mp.hits,
// which dialog clicks are matched against, so a test must draw before it clicks a dialog button.
// Clicks on the list itself need only the geometry the fixture sets. The grey 0x909090 tells
// untouched pixels from the darkened box, which is a third as bright at 0x303030.
constexpr std::uint32_t PAPER = 0x909090;

// Profiles are named Player 0, Player 1 and so on, so a check can match a name to its index. The
// geometry is set by hand because the whole menu is not drawn here, yet list clicks are mapped
// through it. Keep t declared above app: members are initialised in order and app is bound to what
// t provides.
struct Registry {
    TestApp t;
    App& app = t.app();
    explicit Registry(std::size_t profiles = 2) {
        app.menu_geometry = menu::frame_geometry(1280, 720);
        app.menu_screen = menu::Registry{};
        for (std::size_t i = 0; i < profiles; ++i)
            EXPECT_TRUE(app.profiles.create(fmt::format("Player {}", i), 0));
    }
    // The whole vector goes into one handle_menu_input call, so several keys count as one frame
    // and are handled in order. Two calls are needed where the second key must arrive in a later
    // frame.
    void keys(std::vector<Key> k, bool shift = false) {
        MenuInput in;
        in.keys = std::move(k);
        in.shift_down = shift;
        app.handle_menu_input(in);
    }
    // A press, then its release on whatever screen the press led to.
    void click(std::int32_t x, std::int32_t y, bool release = true) {
        MenuInput in;
        in.pointer = std::pair{x, y};
        in.left_down = true;
        app.handle_menu_input(in);
        in.left_down = false;
        // With release false the app stays just as the press left it, so the release cannot act on
        // the screen the press opened.
        if (release)
            app.handle_menu_input(in);
    }
    Framebuffer draw(std::uint32_t w = 1280, std::uint32_t h = 720) {
        Framebuffer fb(w, h);
        fb.rect(0, 0, static_cast<std::int32_t>(w), static_cast<std::int32_t>(h), PAPER);
        app.draw_registry_dialogs(fb);
        return fb;
    }
};

// The window holds seven rows and starts at the cursor minus 6, but not below 0. Cursor 8 of 10
// therefore shows p2 to p8 with row 6 lit, while cursor 5 shows p0 to p6 with row 5 lit. A list
// shorter than the window, such as three names, is shown whole.
TEST(RegistryList, ShowsSevenRowsEndingAtTheCursorAndGreysWhatNeedsAProfile) {
    struct Case {
        std::size_t profiles;
        std::uint64_t cursor;
        std::vector<std::string> shown;
        std::size_t lit;
    };
    const Case cases[] = {
        {10, 8, {"p2", "p3", "p4", "p5", "p6", "p7", "p8"}, 6},
        {3, 1, {"p0", "p1", "p2"}, 1},
        {10, 5, {"p0", "p1", "p2", "p3", "p4", "p5", "p6"}, 5},
        {10, 6, {"p0", "p1", "p2", "p3", "p4", "p5", "p6"}, 6},
        {10, 9, {"p3", "p4", "p5", "p6", "p7", "p8", "p9"}, 6},
        {0, 0, {}, 0},
    };
    for (const Case& c : cases) {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < c.profiles; ++i)
            names.push_back(fmt::format("p{}", i));
        const std::vector<GlueRow> rows = registry_rows(names, c.cursor);
        std::vector<std::string> shown;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            shown.push_back(rows[i].text);
            // Each row is compared, so a second highlighted row fails too. For the empty list the
            // loop does not run and lit is not looked at.
            EXPECT_EQ(rows[i].highlighted, i == c.lit) << c.profiles << " " << c.cursor << " row " << i;
        }
        EXPECT_EQ(shown, c.shown) << c.profiles << " " << c.cursor;
    }
    const auto enabled = [](std::size_t n) {
        std::vector<std::pair<std::string, bool>> out;
        for (const GlueButton& b : registry_buttons(n))
            out.emplace_back(b.label, b.enabled);
        return out;
    };
    // Delete and Ok act on the row under the cursor, so they are disabled with no profiles; New ID
    // and Cancel stay usable.
    EXPECT_EQ(enabled(0), (std::vector<std::pair<std::string, bool>>{
                              {"New ID", true}, {"Delete", false}, {"Ok", false}, {"Cancel", true}}));
    EXPECT_EQ(enabled(1), (std::vector<std::pair<std::string, bool>>{
                              {"New ID", true}, {"Delete", true}, {"Ok", true}, {"Cancel", true}}));
}

// Only trailing spaces are forgiven: "Ann " counts as "Ann", but " Ann" is refused, as are a name
// of spaces alone and one with a bar in it.
TEST(RegistryDialog, OkIsATargetOnlyForANameThatTrimsToAValidOne) {
    struct Case {
        const char* typed;
        bool ok;
    };
    const Case cases[] = {{"Ann", true}, {"Ann ", true}, {"", false}, {"   ", false}, {" Ann", false}, {"a|b", false}};
    for (const Case& c : cases) {
        Registry r;
        r.app.registry_name_input = vornakel::profile::NameEntry{c.typed};
        // This leftover must be gone after the draw. If drawing only appended, the old row would
        // stay clickable under the dialog and the exact comparison below would fail.
        r.app.mp.hits = {MpHit{0, 0, 5, 5, MpTarget::Row, 0}};  // the previous frame's
        r.draw();
        const MpHit cancel{650, 450, 231, 40, MpTarget::Dismiss, 0};
        if (c.ok) {
            // A hit is x, y, width, height, target and index, and the order in the vector counts:
            // Ok comes before Cancel.
            EXPECT_EQ(r.app.mp.hits, (std::vector<MpHit>{MpHit{397, 450, 234, 40, MpTarget::Ok, 0}, cancel})) << c.typed;
        } else {
            EXPECT_EQ(r.app.mp.hits, std::vector<MpHit>{cancel}) << c.typed;
        }
    }
}

TEST(RegistryDialog, TheCaretShowsOnlyWhileTheTextIsEmpty) {
    Registry r;
    r.app.registry_name_input = vornakel::profile::NameEntry{};
    Framebuffer fb = r.draw();
    // (405, 335) to (406, 349) at half scale; the box around it is darkened.
    EXPECT_EQ(fb.pixels[335 * 1280 + 405], 0xC6DAFFu);
    EXPECT_EQ(fb.pixels[349 * 1280 + 405], 0xC6DAFFu);
    // Rows 335 to 349 make the caret 15 pixels tall, so row 350 must already show the darkened
    // box. Pixels are stored row by row, hence y * 1280 + x.
    EXPECT_EQ(fb.pixels[350 * 1280 + 405], 0x303030u);
    r.app.registry_name_input->push(U'A');
    fb = r.draw();
    EXPECT_EQ(fb.pixels[335 * 1280 + 405], 0x303030u);
}

// A frame 2560 wide draws at scale 1, so reference units are pixels. The box covers x 740 to 1817
// and y 420 to 1014, which is 1078 by 595, and the checks on both sides of each edge catch an
// error of one pixel.
TEST(RegistryDialog, TheDarkenedBoxAtFullSizeIsExactlyItsReferenceRectangle) {
    Registry r;
    r.app.registry_name_input = vornakel::profile::NameEntry{};
    const Framebuffer fb = r.draw(2560, 1440);
    const auto at = [&](std::uint32_t x, std::uint32_t y) { return fb.pixels[y * 2560 + x]; };
    // The outer border lies on the box's edges; the cut corners leave the darkened box.
    EXPECT_EQ(at(739, 700), PAPER);
    EXPECT_EQ(at(740, 700), 0x4C4842u);
    EXPECT_EQ(at(1817, 700), 0x4C4842u);
    EXPECT_EQ(at(1818, 700), PAPER);
    EXPECT_EQ(at(1000, 419), PAPER);
    EXPECT_EQ(at(1000, 420), 0x4C4842u);
    EXPECT_EQ(at(1000, 1014), 0x4C4842u);
    EXPECT_EQ(at(1000, 1015), PAPER);
    EXPECT_EQ(at(740, 420), 0x303030u);
    EXPECT_EQ(at(1817, 1014), 0x303030u);
    // The red inner frame two pixels thick at (754, 434, 1050, 567), then the darkened inside.
    EXPECT_EQ(at(754, 700), 0x9C0C0Cu);
    EXPECT_EQ(at(755, 700), 0x9C0C0Cu);
    EXPECT_EQ(at(756, 700), 0x303030u);
    // The inner frame starts at y 434 and is 567 high, so its last row is 434 + 567 - 1 = 1000,
    // and 1001 is darkened box again.
    EXPECT_EQ(at(1000, 1000), 0x9C0C0Cu);
    EXPECT_EQ(at(1000, 1001), 0x303030u);
}

TEST(RegistryDialog, TheNoticeKeepsOnlyItsOkAsATarget) {
    Registry r;
    r.app.registry_name_input = vornakel::profile::NameEntry{"Ann"};
    r.app.registry_notice = std::string(NAME_TAKEN_NOTICE);
    r.draw();
    // The dialog's own Ok and Cancel must drop out while the notice is up. The press below at
    // (600, 470) also lies inside the dialog's Ok, which spans x 397 to 630, so a target left
    // there could confirm the name instead of closing the notice.
    EXPECT_EQ(r.app.mp.hits, (std::vector<MpHit>{MpHit{528, 452, 235, 40, MpTarget::Ok, 0}}));

    // A press there closes the notice and leaves the dialog open; the pointer over it hovers first.
    r.click(600, 470);
    EXPECT_FALSE(r.app.registry_notice);
    EXPECT_EQ(r.app.registry_name_input->text, "Ann");
    EXPECT_EQ(r.t.sounds(), (std::vector<std::string>{"ui_move", "ui_click"}));
}

// The three keys arrive in one frame and give a single ui_click: the notice closes, and neither
// the letter nor the Backspace changes the text behind it. Escape does not go on to close the
// dialog either, since the next frame's B is typed into it.
TEST(RegistryInput, WithTheNoticeOpenKeysDoNotReachTheDialog) {
    Registry r;
    r.app.registry_name_input = vornakel::profile::NameEntry{"Ann"};
    r.app.registry_notice = std::string(NAME_TAKEN_NOTICE);
    r.keys({Key::B, Key::Backspace, Key::Escape});
    EXPECT_FALSE(r.app.registry_notice);
    EXPECT_EQ(r.app.registry_name_input->text, "Ann");
    EXPECT_EQ(r.t.sounds(), std::vector<std::string>{"ui_click"});
    r.keys({Key::B});
    EXPECT_EQ(r.app.registry_name_input->text, "Annb");
}

// A space is refused as the first character but accepted after one, even twice. The text stops at
// 24 characters, so the 24th is taken and a 25th is dropped without a change. Shift turns a minus
// into an underscore and raises letters, but leaves digits alone. Backspace removes a whole UTF-8
// character: the two bytes C3 A9 go together.
TEST(RegistryInput, TypingFollowsTheKeysAndTheLimits) {
    const std::string full(24, 'a'), almost(23, 'a');
    struct Case {
        std::string before;
        std::vector<Key> keys;
        bool shift;
        std::string after;
    };
    const Case cases[] = {
        {"", {Key::Space}, false, ""},
        {"A", {Key::Space, Key::Space}, false, "A  "},
        {almost, {Key::Period}, false, almost + "."},
        {full, {Key::Period}, false, full},
        {almost, {Key::Space}, false, almost + " "},
        {full, {Key::Space}, false, full},
        {"", {Key::Minus}, true, "_"},
        {"", {Key::Minus}, false, "-"},
        {"", {Key::Q, Key::Key7}, true, "Q7"},
        {"", {Key::Q, Key::Key0}, false, "q0"},
        {"ab", {Key::Backspace}, false, "a"},
        {"a\xc3\xa9", {Key::Backspace}, false, "a"},
        {"", {Key::Backspace, Key::F1, Key::Comma}, false, ""},
    };
    for (const Case& c : cases) {
        Registry r;
        r.app.registry_name_input = vornakel::profile::NameEntry{c.before};
        r.keys(c.keys, c.shift);
        // The dialog has to be open still before its text is read, as dereferencing an empty
        // optional is undefined.
        ASSERT_TRUE(r.app.registry_name_input) << c.before;
        EXPECT_EQ(r.app.registry_name_input->text, c.after) << c.before;
    }
}

TEST(RegistryInput, EnterCreatesOnlyAValidNameAndTheButtonsCloseTheDialog) {
    Registry r;
    r.app.registry_name_input = vornakel::profile::NameEntry{};
    r.keys({Key::Enter});
    EXPECT_TRUE(r.app.registry_name_input) << "an empty name does nothing";
    EXPECT_EQ(r.app.profiles.profiles.size(), 2u);
    EXPECT_TRUE(r.t.sounds().empty());

    // The Enter in the same frame sees the letters typed before it. The text is "zoe " by then,
    // and the trailing space is trimmed before the profile is stored. The cursor moves to the new
    // profile, index 2.
    r.keys({Key::Z, Key::O, Key::E, Key::Space, Key::NumPadEnter}, false);
    EXPECT_FALSE(r.app.registry_name_input);
    ASSERT_EQ(r.app.profiles.profiles.size(), 3u);
    EXPECT_EQ(r.app.profiles.profiles[2].name, "zoe");
    EXPECT_EQ(r.app.menu_cursor, 2u);

    // The buttons as drawn: Cancel closes, Ok confirms.
    r.app.registry_name_input = vornakel::profile::NameEntry{"Max"};
    // The click is matched against the targets of the last draw, so the dialog is drawn again each
    // time it is reopened.
    r.draw();
    r.click(700, 470);
    EXPECT_FALSE(r.app.registry_name_input);
    EXPECT_EQ(r.app.profiles.profiles.size(), 3u);
    r.app.registry_name_input = vornakel::profile::NameEntry{"Max"};
    r.draw();
    r.click(400, 470);
    EXPECT_FALSE(r.app.registry_name_input);
    EXPECT_EQ(r.app.profiles.profiles.size(), 4u);
    // A name taken in another case opens the notice.
    r.app.registry_name_input = vornakel::profile::NameEntry{"MAX"};
    r.keys({Key::Enter});
    EXPECT_EQ(r.app.registry_notice, std::optional<std::string>(NAME_TAKEN_NOTICE));
}

// The cursor stops at both ends and does not wrap. After two Ups from 11 it is 9, so the window
// shows profiles 3 to 9.
TEST(RegistryInput, TheCursorStaysInTheListAndAClickPicksTheShownRow) {
    Registry r(12);
    r.keys({Key::Up});
    EXPECT_EQ(r.app.menu_cursor, 0u);
    r.app.menu_cursor = 11;
    r.keys({Key::Down});
    EXPECT_EQ(r.app.menu_cursor, 11u);
    r.keys({Key::Up, Key::Up});
    EXPECT_EQ(r.app.menu_cursor, 9u);

    // Rows start 16/3 below the list's top at scene y 100; row 0 shows profile 3.
    const auto px = [&](float sx, float sy) {
        return std::pair{r.app.menu_geometry.scene_x(sx), r.app.menu_geometry.scene_y(sy)};
    };
    r.t.clear_records();
    const auto [x0, y0] = px(120, 110);
    r.click(x0, y0);
    EXPECT_EQ(r.app.menu_cursor, 3u);
    EXPECT_EQ(r.t.sounds(), std::vector<std::string>{"ui_move"});
    // The first click set the cursor to 3, which moved the window back to start at profile 0. The
    // third row now shows profile 2; with the old window it would have been profile 5.
    const auto [x1, y1] = px(120, 110 + 19 * 2);
    r.click(x1, y1);
    EXPECT_EQ(r.app.menu_cursor, 2u) << "the window moved to the new cursor";

    Registry empty(0);
    empty.keys({Key::Down});
    EXPECT_EQ(empty.app.menu_cursor, 0u);
}

// Two flags decide the way out. Confirming goes to the episode screen for a campaign, to the games
// list when multiplayer opened the registry, and to the main menu otherwise. Each flag serves one
// visit and is cleared on leaving, or a later visit would be sent to the wrong screen.
TEST(RegistryFlow, ConfirmingLeadsOnToWhereTheRegistryWasOpenedFrom) {
    // After the Game Type dialog: the episode screen of the chosen edition, once.
    for (const bool expansion : {true, false}) {
        Registry r;
        r.app.menu_screen = menu::GameType{};
        r.app.gametype_mode = 0;
        r.app.finish_gametype(expansion);
        ASSERT_EQ(r.app.menu_screen, menu::MenuScreen{menu::Registry{}});
        r.app.menu_cursor = 1;
        r.keys({Key::Enter});
        EXPECT_EQ(r.app.menu_screen, menu::MenuScreen{menu::Episode{}});
        EXPECT_EQ(r.app.episode_cursor, expansion ? 3u : 0u);
        EXPECT_EQ(r.app.profiles.selected, std::optional<std::size_t>{1});
        r.keys({Key::C});
        EXPECT_EQ(r.app.menu_screen, menu::MenuScreen{menu::Registry{}});
        // In the list Space confirms like Enter, while in the new-ID dialog it types a space.
        r.keys({Key::Space});
        EXPECT_EQ(r.app.menu_screen, menu::MenuScreen{menu::Main{}}) << "the campaign flag went with the first pass";
        EXPECT_EQ(r.app.menu_cursor, 0u);
    }

    Registry mp;
    mp.app.mp.registry_from_mp = true;
    mp.keys({Key::Enter});
    EXPECT_EQ(mp.app.menu_screen, menu::MenuScreen{menu::Games{}});
    EXPECT_FALSE(mp.app.mp.registry_from_mp);

    struct Back {
        bool from_mp;
        bool escape;
        menu::MenuScreen to;
    };
    const Back backs[] = {{true, true, menu::Connection{}}, {false, true, menu::Main{}}, {true, false, menu::Connection{}},
                          {false, false, menu::Main{}}};
    // Escape and Cancel must agree. Leaving goes to the connection screen for multiplayer and to
    // the main menu otherwise, even with the campaign flag set. The cursor starts at 1 so that its
    // reset to 0 can be seen.
    for (const Back& b : backs) {
        Registry r;
        r.app.mp.registry_from_mp = b.from_mp;
        r.app.registry_for_campaign = true;
        r.app.menu_cursor = 1;
        if (b.escape) {
            r.keys({Key::Escape});
        } else {
            // The Cancel button (477, 419, 132, 22).
            r.click(r.app.menu_geometry.scene_x(540), r.app.menu_geometry.scene_y(430), false);
        }
        EXPECT_EQ(r.app.menu_screen, b.to) << b.from_mp << b.escape;
        EXPECT_FALSE(r.app.mp.registry_from_mp);
        EXPECT_FALSE(r.app.registry_for_campaign);
        EXPECT_EQ(r.app.menu_cursor, 0u);
    }
}

// Deleting Player 1 leaves the cursor at index 1, which is now Player 2. Ok then selects index 1
// of the shortened list.
TEST(RegistryFlow, TheListButtonsOpenTheDialogDeleteAndConfirm) {
    Registry r(3);
    const auto click_scene = [&](float x, float y) {
        r.click(r.app.menu_geometry.scene_x(x), r.app.menu_geometry.scene_y(y));
    };
    click_scene(100, 345);  // New ID
    ASSERT_TRUE(r.app.registry_name_input);
    // Closes the dialog by hand so that the next clicks meet the list again.
    r.app.registry_name_input.reset();
    r.app.menu_cursor = 1;
    click_scene(290, 345);  // Delete
    EXPECT_EQ(r.app.profiles.names(), (std::vector<std::string>{"Player 0", "Player 2"}));
    click_scene(500, 393);  // Ok
    EXPECT_EQ(r.app.menu_screen, menu::MenuScreen{menu::Main{}});
    EXPECT_EQ(r.app.profiles.selected, std::optional<std::size_t>{1});
}

}  // namespace
}  // namespace qm_view

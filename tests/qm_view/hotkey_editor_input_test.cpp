// The hotkey editor's entry, binding, restore prompt, Cancel, leaving and per-frame input over the
// hit lists that the drawing fills (filled by hand here).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "hotkey_editor_kit.hpp"

namespace qm_view {
namespace {

namespace menu = vornakel::menu;
using hotkey_kit::at;
using hotkey_kit::Editor;
using hotkey_kit::keys;
using hotkey_kit::Point;
using hotkey_kit::sorted;
using panewick::Key;
using vornakel::Bindings;
using vornakel::KeyBind;

// Drives the editor one input frame at a time and compares the resulting app state and sound names
// with hand-worked expectations. The tests place captures, hit lists or prompt flags straight into
// the app, then send keys or a pointer through its menu input. Two tables run through them: the
// working one that rebinding edits, and the saved one that Cancel copies back and that Save or a
// new entry overwrites. Presses also share a latch: a button-down frame acts once, and a frame
// with the button up must come before the next press counts.
const std::vector<std::string> CLICK = {"ui_click"};

TEST(HotkeyEditorEntry, CopiesTheTableClearsTheCaptureAndListsTheUnboundUnits) {
    struct Case {
        const char* what;
        std::size_t table_size;            // the working table cut to this many entries (0: whole)
        std::optional<std::uint16_t> cleared;  // an action left without a key
        std::vector<std::uint16_t> unbound;
    };
    // The third case cuts the table to entries 0 to 20, so an action numbered 21 or more has no
    // entry at all. Its units must be listed as unbound just like a unit whose entry exists but is
    // empty, as with action 9 in the second case.
    const Case cases[] = {
        {"every action bound", 0, std::nullopt, {}},
        {"the fabricator's build unbound", 0, 9, {7}},
        {"the flyer's spit and the crawler's burrow, hive and nest past the table", 21, std::nullopt,
         {37, 58, 65, 131}},
    };
    for (const Case& c : cases) {
        // Built without entering, because the stale state below must be in place before the entry
        // under test runs.
        Editor e(false);
        Bindings working = e.defaults;
        if (c.table_size != 0)
            working.resize(c.table_size);
        if (c.cleared)
            working[*c.cleared].reset();
        e.app.hotkey_bindings = working;
        // A one-entry saved table differs from each working table here, so the later comparison
        // passes only if entry really copied the working table over it.
        e.app.saved_hotkey_bindings = {KeyBind{U'Q', 113}};
        e.app.hotkey_selected_unit = 7;
        e.app.hotkey_capture = 3;
        e.app.unbound_units = {99};
        e.app.hotkey_unbound_warning = c.unbound.empty();  // the opposite of what entry must set
        e.app.menu_screen = menu::Main{};
        e.app.activate_main_item(4);
        EXPECT_EQ(e.app.menu_screen, menu::MenuScreen{menu::Hotkeys{menu::HotkeyRace::Veveda}}) << c.what;
        EXPECT_EQ(e.app.saved_hotkey_bindings, working) << c.what;
        EXPECT_EQ(e.app.hotkey_bindings, working) << c.what;
        EXPECT_FALSE(e.app.hotkey_selected_unit) << c.what;
        EXPECT_FALSE(e.app.hotkey_capture) << c.what;
        EXPECT_EQ(sorted(e.app.unbound_units), c.unbound) << c.what;
        EXPECT_EQ(e.app.hotkey_unbound_warning, !c.unbound.empty()) << c.what;
        EXPECT_EQ(e.t.sounds(), CLICK) << c.what;
    }
}

TEST(HotkeyEditorBinding, LettersRebindTheCapturedCommandAndClearItsRivals) {
    Editor e;
    // 7 "a", 9 "b", 21 "a" and 23 "b" sit on units that hold the move command; 19 "a" does not.
    ASSERT_EQ(e.bind(7), (KeyBind{U'a', 97}));
    ASSERT_EQ(e.bind(19), (KeyBind{U'a', 97}));
    e.app.hotkey_cards = {{3, 100, 100, 50, 50}};
    e.click({120, 120});
    ASSERT_EQ(e.app.hotkey_capture, 3);
    e.t.clear_records();

    // A binding pairs the upper-case key with the lower-case code: A gives U'A' with 97. Rivals
    // are matched by that code, which is why the default U'a' with 97 on actions 7 and 21 is
    // cleared although its key differs.
    e.press(Key::A);
    EXPECT_EQ(e.bind(3), (KeyBind{U'A', 97}));
    EXPECT_FALSE(e.bind(7));
    EXPECT_FALSE(e.bind(21));
    EXPECT_EQ(e.bind(9), (KeyBind{U'b', 98}));
    EXPECT_EQ(e.bind(19), (KeyBind{U'a', 97}));
    EXPECT_EQ(sorted(e.app.unbound_units), (std::vector<std::uint16_t>{0, 58}));
    EXPECT_TRUE(e.app.hotkey_unbound_warning);

    e.press(Key::B);  // the capture stays on the command
    EXPECT_EQ(e.bind(3), (KeyBind{U'B', 98}));
    // Moving action 3 from A to B does not hand A back to action 7. Cleared rivals stay empty, so
    // the unbound list grows from 0 and 58 to 0, 7, 37 and 58 when 9 and 23 lose their key as
    // well.
    EXPECT_FALSE(e.bind(7));
    EXPECT_FALSE(e.bind(9));
    EXPECT_FALSE(e.bind(23));
    EXPECT_EQ(e.bind(19), (KeyBind{U'a', 97}));
    EXPECT_EQ(e.bind(5), (KeyBind{U's', 115}));
    EXPECT_EQ(sorted(e.app.unbound_units), (std::vector<std::uint16_t>{0, 7, 37, 58}));
    EXPECT_EQ(e.t.sounds(), (std::vector<std::string>{"ui_click", "ui_click"}));
    EXPECT_EQ(e.app.hotkey_capture, 3);

    const Bindings before = e.app.hotkey_bindings;
    // Digits, Space, Enter and a function key are ignored while a command is captured: no rebind,
    // no sound, and Enter neither confirms nor leaves. The sound count therefore stays at the two
    // clicks of A and B.
    for (Key k : {Key::Key5, Key::NumPad5, Key::Space, Key::Enter, Key::F1}) {
        e.press(k);
        EXPECT_EQ(e.app.hotkey_bindings, before) << panewick::key_name(k);
    }
    EXPECT_EQ(e.t.sounds().size(), 2u);
    EXPECT_EQ(e.app.menu_screen, menu::MenuScreen{menu::Hotkeys{}});
}

TEST(HotkeyEditorBinding, WithoutACaptureLettersDoNothingAndTheShotRebindTakesH) {
    Editor e;
    e.press(Key::M);
    EXPECT_EQ(e.app.hotkey_bindings, e.defaults);
    EXPECT_TRUE(e.t.sounds().empty());

    // Action 664 lies past this table: only its rivals of code 104 go, and there are none.
    e.app.rebind_hotkey();
    EXPECT_EQ(e.app.hotkey_bindings, e.defaults);
    Bindings wide = e.defaults;
    // 700 entries give indexes 0 to 699, so action 664 now has a slot to receive H with code 104.
    // The call above left the shorter table at its old length, which shows that rebinding never
    // grows it.
    wide.resize(700);
    e.app.hotkey_bindings = wide;
    e.app.rebind_hotkey();
    EXPECT_EQ(e.bind(664), (KeyBind{U'H', 104}));
}

TEST(HotkeyEditorLeaving, EscapeKeepsEditsAndTheNextEntryMakesThemTheCancelState) {
    Editor e;
    // The capture is set directly because the card list that a click would search is filled by
    // drawing, and nothing is drawn here.
    e.app.hotkey_capture = 5;
    e.press(Key::Q);
    const Bindings edited = e.app.hotkey_bindings;
    ASSERT_EQ(e.bind(5), (KeyBind{U'Q', 113}));
    e.t.clear_records();

    // Escape ends the editor's frame: the Tab after it does not turn it back on.
    e.frame(keys({Key::Escape, Key::Tab}));
    EXPECT_EQ(e.app.menu_screen, menu::MenuScreen{menu::Main{}});
    EXPECT_EQ(e.app.menu_cursor, 4u);
    EXPECT_EQ(e.app.hotkey_bindings, edited);
    // Escape leaves without committing: the edits stay in the working table while the saved one
    // still holds the defaults. The two agree again only after the next entry copies working over
    // saved.
    EXPECT_EQ(e.app.saved_hotkey_bindings, e.defaults);
    EXPECT_EQ(e.app.hotkey_capture, 5);  // kept until the next entry
    EXPECT_EQ(e.t.sounds(), CLICK);

    e.app.activate_main_item(4);
    EXPECT_FALSE(e.app.hotkey_capture);
    e.app.hotkey_capture = 7;
    e.press(Key::Z);
    ASSERT_NE(e.app.hotkey_bindings, edited);
    e.click({1900, 1340});  // Cancel
    EXPECT_EQ(e.app.menu_screen, menu::MenuScreen{menu::Main{}});
    // The second entry took the table with Q on action 5 as its saved copy, so Cancel drops the Z
    // edit but keeps Q. Getting the defaults back here would mean that entry had not refreshed the
    // saved table.
    EXPECT_EQ(e.app.hotkey_bindings, edited);
    EXPECT_TRUE(e.app.unbound_units.empty());
    EXPECT_FALSE(e.app.hotkey_unbound_warning);
}

TEST(HotkeyEditorRestore, RestoreThenCancelGivesBackTheTableFromBefore) {
    Editor e;
    e.app.hotkey_capture = 3;
    e.press(Key::A);  // unbinds 7 and 21
    const Bindings edited = e.app.hotkey_bindings;
    // Without this second entry the saved table would equal the defaults, and Cancel after Restore
    // could not be told apart from Restore alone.
    e.app.activate_main_item(4);  // the edits are now the Cancel state
    e.t.clear_records();

    e.click({400, 1320});  // Restore to Default
    ASSERT_TRUE(e.app.hotkey_restore_prompt);
    e.press(Key::Enter);
    EXPECT_FALSE(e.app.hotkey_restore_prompt);
    EXPECT_EQ(e.app.hotkey_bindings, e.defaults);
    EXPECT_TRUE(e.app.unbound_units.empty());
    EXPECT_FALSE(e.app.hotkey_unbound_warning);
    // Confirming the prompt replaces the working table and leaves the saved one alone, which is
    // what lets the Cancel below undo the restore.
    EXPECT_EQ(e.app.saved_hotkey_bindings, edited);
    EXPECT_EQ(e.t.sounds(), (std::vector<std::string>{"ui_click", "ui_click"}));

    e.click({2000, 1340});  // Cancel
    EXPECT_EQ(e.app.hotkey_bindings, edited);
    EXPECT_EQ(e.app.menu_screen, menu::MenuScreen{menu::Main{}});
}

TEST(HotkeyEditorRestore, ThePromptTakesEnterSpaceEscapeAndItsTwoButtonsOnly) {
    struct Case {
        const char* what;
        MenuInput input;
        bool restored;
        bool closed;
    };
    // Continue's hit area includes x 1355 and y 878 and ends before x 1356. The letter and Save
    // rows show that input meant for the editor underneath is swallowed: A does not rebind the
    // captured action 3, and the press on Save neither leaves nor clicks.
    const Case cases[] = {
        {"keypad Enter", keys({Key::NumPadEnter}), false, false},
        {"a letter", keys({Key::A}), false, false},
        {"Enter", keys({Key::Enter}), true, true},
        {"Space", keys({Key::Space}), true, true},
        {"Escape", keys({Key::Escape}), false, true},
        {"Continue", at({1000, 820}, true), true, true},
        {"Continue's last pixel", at({1355, 878}, true), true, true},
        {"just right of Continue", at({1356, 820}, true), false, false},
        {"the prompt's Cancel", at({1400, 850}, true), false, true},
        {"the Save button under the prompt", at({1500, 1340}, true), false, false},
    };
    for (const Case& c : cases) {
        Editor e;
        e.app.hotkey_capture = 3;
        e.press(Key::X);
        const Bindings edited = e.app.hotkey_bindings;
        e.app.hotkey_restore_prompt = true;
        e.t.clear_records();
        e.frame(c.input);
        EXPECT_EQ(e.app.hotkey_bindings, c.restored ? e.defaults : edited) << c.what;
        EXPECT_EQ(e.app.hotkey_restore_prompt, !c.closed) << c.what;
        EXPECT_EQ(e.t.sounds(), c.closed ? CLICK : std::vector<std::string>{}) << c.what;
        EXPECT_EQ(e.app.menu_screen, menu::MenuScreen{menu::Hotkeys{}}) << c.what;
        // Closing the prompt either way keeps the capture, so the player can go on rebinding the
        // same command.
        EXPECT_EQ(e.app.hotkey_capture, 3) << c.what;
    }
}

TEST(HotkeyEditorRestore, ThePromptTakesEveryKeyOfItsFrameAndOnlyAPressEdge) {
    Editor e;
    e.app.hotkey_restore_prompt = true;
    // Escape closes first, then Space restores and plays again.
    e.app.hotkey_bindings.assign(3, std::nullopt);
    e.frame(keys({Key::Escape, Key::Space}));
    EXPECT_EQ(e.app.hotkey_bindings, e.defaults);
    EXPECT_EQ(e.t.sounds(), (std::vector<std::string>{"ui_click", "ui_click"}));

    // A button held since before the prompt opened does not press Continue.
    e.app.hotkey_restore_prompt = true;
    e.app.hotkey_bindings.assign(3, std::nullopt);
    // The latch stands for a press already spent. The first frame at Continue is ignored, the
    // frame with the button up clears the latch, and the next press is a fresh edge that confirms.
    e.app.button_latch = true;
    e.frame(at({1000, 820}, true));
    EXPECT_TRUE(e.app.hotkey_restore_prompt);
    e.frame(at({1000, 820}, false));
    EXPECT_FALSE(e.app.button_latch);
    e.frame(at({1000, 820}, true));
    EXPECT_FALSE(e.app.hotkey_restore_prompt);
    EXPECT_EQ(e.app.hotkey_bindings, e.defaults);
}

TEST(HotkeyEditorPointer, TheBottomButtonsActOnAPressEdgeAndSaveOwnsTheSharedStrip) {
    struct Case {
        const char* what;
        Point p;
        enum { None, Restore, Save, Cancel } act;
    };
    // At 2560 x 1440 one pixel is one reference unit, so these are the raw edges. Restore covers x
    // 354 to 743 and y 1302 to 1385. Save covers x 1453 to 1830 and Cancel 1825 to 2202, so they
    // overlap on 1825 to 1830, where Save must be tested first.
    const Case cases[] = {
        {"left of Restore", {353, 1320}, Case::None},
        {"Restore", {354, 1302}, Case::Restore},
        {"Restore's last pixel", {743, 1385}, Case::Restore},
        {"below Restore", {743, 1386}, Case::None},
        {"left of Save", {1452, 1320}, Case::None},
        {"Save", {1453, 1320}, Case::Save},
        {"the shared strip's first column", {1825, 1320}, Case::Save},
        {"the shared strip's last column", {1830, 1320}, Case::Save},
        {"Cancel past Save", {1831, 1320}, Case::Cancel},
        {"Cancel's last column", {2202, 1320}, Case::Cancel},
        {"right of Cancel", {2203, 1320}, Case::None},
    };
    vornakel::fixtures::TempDir dir;
    // The variable belongs to the whole process and outlives this test unless it is unset at the
    // end. The folder it names does not exist yet, so the first Save has to create it.
    ASSERT_EQ(::setenv("VORNAKEL_SAVES", (dir.path() / "root").c_str(), 1), 0);
    for (const Case& c : cases) {
        Editor e;
        e.app.hotkey_capture = 3;
        e.press(Key::K);
        const Bindings edited = e.app.hotkey_bindings;
        e.t.clear_records();
        // The file's presence is how a row proves that Save ran, so one left by an earlier row
        // must go first.
        std::filesystem::remove(dir.path() / "root" / "hotkeys.bin");

        e.frame(at(c.p, true));
        const bool leaves = c.act == Case::Save || c.act == Case::Cancel;
        EXPECT_EQ(e.app.menu_screen, leaves ? menu::MenuScreen{menu::Main{}} : menu::MenuScreen{menu::Hotkeys{}})
            << c.what;
        EXPECT_EQ(e.app.hotkey_restore_prompt, c.act == Case::Restore) << c.what;
        EXPECT_EQ(std::filesystem::exists(dir.path() / "root" / "hotkeys.bin"), c.act == Case::Save) << c.what;
        // Restore only opens the prompt, so the edited table survives that press as it does Save.
        // Cancel alone brings the defaults back, and Save alone changes the saved copy.
        EXPECT_EQ(e.app.hotkey_bindings, c.act == Case::Cancel ? e.defaults : edited) << c.what;
        EXPECT_EQ(e.app.saved_hotkey_bindings, c.act == Case::Save ? edited : e.defaults) << c.what;
        EXPECT_EQ(e.t.sounds(), c.act == Case::None ? std::vector<std::string>{} : CLICK) << c.what;
        EXPECT_TRUE(e.app.button_latch) << c.what;  // a press on nothing is spent too
    }
    ::unsetenv("VORNAKEL_SAVES");
}

TEST(HotkeyEditorPointer, APressDraggedOntoAButtonDoesNothing) {
    Editor e;
    e.app.hotkey_units = {{7, 100, 300, 80, 80}};
    e.frame(at({50, 50}, true));  // on nothing
    EXPECT_TRUE(e.app.button_latch);
    // With the button still down, the pointer crosses Restore, Save, Cancel, the first tab and
    // unit 7. Only the last two have a hover sound, hence two "ui_move" and no click.
    for (Point p : {Point{400, 1320}, Point{1500, 1340}, Point{1900, 1340}, Point{900, 60}, Point{120, 320}})
        e.frame(at(p, true));
    EXPECT_EQ(e.app.menu_screen, menu::MenuScreen{menu::Hotkeys{}});
    EXPECT_FALSE(e.app.hotkey_restore_prompt);
    EXPECT_FALSE(e.app.hotkey_selected_unit);
    EXPECT_EQ(e.app.hotkey_hover_unit, 7);  // hovering still follows the pointer
    EXPECT_EQ(e.app.hotkey_race_tab, NO_PICK8);
    EXPECT_EQ(e.t.sounds(), (std::vector<std::string>{"ui_move", "ui_move"}));
}

TEST(HotkeyEditorPointer, TheFirstPressOnATabSelectsTheTabAndNoUnitUnderIt) {
    Editor e;
    e.app.hotkey_units = {{58, 1080, 40, 300, 100}};  // a cell drawn under the Vedadod tab
    e.app.hotkey_cards = {{21, 1080, 40, 300, 100}};
    e.app.hotkey_selected_unit = 0;
    e.app.hotkey_capture = 3;
    // One frame does both press and hover. The tab takes the press, so neither unit 58 nor card 21
    // is chosen, and the old choice of unit 0 and action 3 is dropped with the race change. Hover
    // still reports both the tab and the cell, giving two "ui_move" after the click.
    e.frame(at({1100, 50}, true));
    EXPECT_EQ(e.app.menu_screen, menu::MenuScreen{menu::Hotkeys{menu::HotkeyRace::Vedadod}});
    EXPECT_FALSE(e.app.hotkey_selected_unit);
    EXPECT_FALSE(e.app.hotkey_capture);
    EXPECT_EQ(e.app.hotkey_hover_unit, 58);
    EXPECT_EQ(e.app.hotkey_race_tab, 1);
    EXPECT_EQ(e.t.sounds(), (std::vector<std::string>{"ui_click", "ui_move", "ui_move"}));
}

TEST(HotkeyEditorPointer, TabsAreHitByTheirOwnLeftEdgeAndWidth) {
    struct Case {
        Point p;
        std::uint8_t tab;
    };
    // Each tab is 261 wide and 75 high, with left edges at 811, 1090 and 1369. The last hit pixel
    // is left + 260, so 1071 belongs to the first tab and 1072 to the gap of 18 pixels before the
    // second.
    const Case cases[] = {
        {{810, 60}, NO_PICK8}, {{811, 42}, 0},        {{1071, 116}, 0},  {{1072, 60}, NO_PICK8},
        {{1090, 60}, 1},       {{1350, 60}, 1},       {{1369, 60}, 2},   {{1629, 60}, 2},
        {{1630, 60}, NO_PICK8}, {{900, 41}, NO_PICK8}, {{900, 117}, NO_PICK8},
    };
    for (const Case& c : cases) {
        Editor e;
        e.frame(at(c.p, false));
        e.frame(at(c.p, false));  // still on the same tab: no second sound
        EXPECT_EQ(e.app.hotkey_race_tab, c.tab) << c.p.first << "," << c.p.second;
        EXPECT_EQ(e.t.sounds().size(), c.tab == NO_PICK8 ? 0u : 1u) << c.p.first << "," << c.p.second;
    }
    // 1920 x 1080 in a 2000-pixel frame: k = 0.75 and the box starts at x = 40. The Veveda tab's
    // left edge is 40 + trunc(608.25) and its width trunc(195.75), so it ends before 843.
    const menu::FrameGeometry g = menu::frame_geometry(2000, 1080);
    ASSERT_EQ(g.box_x, 40);
    ASSERT_FLOAT_EQ(g.ref_scale, 0.75f);
    EXPECT_FALSE(hotkey_tab_hit(g, HOTKEY_TABS[0], {647, 40}));
    // Vertically, 42 x 0.75 = 31.5 is cut to 31 and 75 x 0.75 = 56.25 to 56, so the rows hit are
    // 31 to 86. Left and width are cut separately too: 648 + 195 = 843 is the first column
    // outside.
    EXPECT_TRUE(hotkey_tab_hit(g, HOTKEY_TABS[0], {648, 31}));
    EXPECT_TRUE(hotkey_tab_hit(g, HOTKEY_TABS[0], {842, 86}));
    EXPECT_FALSE(hotkey_tab_hit(g, HOTKEY_TABS[0], {843, 40}));
    EXPECT_FALSE(hotkey_tab_hit(g, HOTKEY_TABS[0], {700, 87}));
}

TEST(HotkeyEditorPointer, TheButtonsFollowTheContentBox) {
    vornakel::fixtures::TempDir dir;
    ASSERT_EQ(::setenv("VORNAKEL_SAVES", (dir.path() / "root").c_str(), 1), 0);
    // Cancel begins at 40 + trunc(1825 x 0.75) = 1408; Save ends before 40 + trunc(1831 x 0.75) = 1413.
    for (auto [x, saves] : {std::pair{1412, true}, std::pair{1413, false}}) {
        Editor e;
        e.app.menu_geometry = menu::frame_geometry(2000, 1080);
        // Both presses lead to the main menu, so the file is what tells Save from Cancel. The
        // scaled button row starts near y 976; with the unscaled geometry y 1000 would lie above
        // the row and hit nothing.
        e.frame(at({x, 1000}, true));
        EXPECT_EQ(e.app.menu_screen, menu::MenuScreen{menu::Main{}}) << x;
        EXPECT_EQ(std::filesystem::exists(dir.path() / "root" / "hotkeys.bin"), saves) << x;
        std::filesystem::remove(dir.path() / "root" / "hotkeys.bin");
    }
    ::unsetenv("VORNAKEL_SAVES");
}

TEST(HotkeyEditorPointer, CommandsCaptureAndUnitsSelectOnAPressEdge) {
    Editor e;
    // Unit 99 covers the cells of both 0 and 7 but comes last, and units are searched from the
    // front, so it is never picked. Cards are searched the other way round, the last hitting entry
    // first, to match what is drawn on top.
    e.app.hotkey_units = {{0, 100, 300, 80, 80}, {7, 180, 300, 80, 80}, {99, 100, 300, 160, 80}};
    // 5 is drawn after 9 and lies on top of its left half: a click there takes 5.
    e.app.hotkey_cards = {{9, 600, 600, 120, 60}, {5, 600, 600, 60, 60}};

    e.frame(at({190, 310}, false));  // hover the fabricator: the first hitting entry wins
    EXPECT_EQ(e.app.hotkey_hover_unit, 7);
    e.frame(at({195, 315}, false));  // the same unit: no second sound
    EXPECT_EQ(e.t.sounds(), (std::vector<std::string>{"ui_move"}));
    e.t.clear_records();

    e.frame(at({195, 315}, true));
    EXPECT_EQ(e.app.hotkey_selected_unit, 7);
    EXPECT_EQ(e.t.sounds(), CLICK);
    e.frame(at({195, 315}, true));  // held: no second click
    EXPECT_EQ(e.t.sounds(), CLICK);
    e.frame(at({650, 620}, false));
    EXPECT_FALSE(e.app.hotkey_hover_unit);
    e.t.clear_records();

    e.frame(at({650, 620}, true));
    EXPECT_EQ(e.app.hotkey_capture, 5);
    EXPECT_EQ(e.app.hotkey_selected_unit, 7);
    // Each press needs a frame with the button up before it, or the latch would swallow it. At x
    // 700 the pointer is past card 5, which ends at 659, so card 9 takes this press.
    e.frame(at({700, 620}, false));
    e.frame(at({700, 620}, true));
    EXPECT_EQ(e.app.hotkey_capture, 9);
    e.frame(at({900, 900}, false));
    e.frame(at({900, 900}, true));  // a press on nothing keeps the capture
    EXPECT_EQ(e.app.hotkey_capture, 9);
    EXPECT_EQ(e.t.sounds(), (std::vector<std::string>{"ui_click", "ui_click"}));

    e.frame(at({900, 900}, false));
    e.frame(at({120, 310}, true));  // a unit press ends the capture
    // Unit 0 is a real id, so the selection must hold the value 0 and not be empty.
    EXPECT_EQ(e.app.hotkey_selected_unit, 0);
    EXPECT_FALSE(e.app.hotkey_capture);

    // Without a pointer only the release counts.
    e.frame(MenuInput{});
    EXPECT_FALSE(e.app.button_latch);
}

TEST(HotkeyEditorKeys, TabCyclesTheRacesAndClearsTheChoice) {
    struct Case {
        menu::HotkeyRace from, to;
    };
    // The last row holds a value outside the three races; Tab treats it like the first race and
    // goes to the second instead of counting on from 7.
    const Case cases[] = {
        {menu::HotkeyRace::Veveda, menu::HotkeyRace::Vedadod},
        {menu::HotkeyRace::Vedadod, menu::HotkeyRace::Vare},
        {menu::HotkeyRace::Vare, menu::HotkeyRace::Veveda},
        {static_cast<menu::HotkeyRace>(7), menu::HotkeyRace::Vedadod},
    };
    for (const Case& c : cases) {
        Editor e;
        e.app.menu_screen = menu::Hotkeys{c.from};
        e.app.hotkey_hover_unit = 0;
        e.app.hotkey_selected_unit = 7;
        e.app.hotkey_capture = 3;
        e.press(Key::Tab);
        const int from = static_cast<int>(c.from);
        EXPECT_EQ(e.app.menu_screen, menu::MenuScreen{menu::Hotkeys{c.to}}) << from;
        EXPECT_FALSE(e.app.hotkey_hover_unit) << from;
        EXPECT_FALSE(e.app.hotkey_selected_unit) << from;
        EXPECT_FALSE(e.app.hotkey_capture) << from;
        EXPECT_EQ(e.t.sounds(), CLICK) << from;
    }
}

TEST(HotkeyEditorKeys, F12AsksForAScreenshotAndBindsNothing) {
    Editor e;
    e.app.hotkey_capture = 3;
    // F12 is handled although a command is waiting for a key, and it leaves both the capture's
    // table and the screen as they were.
    e.frame(keys({Key::F12}));
    EXPECT_TRUE(e.app.capture_requested);
    EXPECT_EQ(e.app.hotkey_bindings, e.defaults);
    EXPECT_TRUE(e.t.sounds().empty());
    EXPECT_EQ(e.app.menu_screen, menu::MenuScreen{menu::Hotkeys{}});
}

TEST(HotkeyEditorKeys, EmptyHotkeyDataListsNothingAndCapturesNothing) {
    Editor e(false);
    e.app.hotkey_data_source = std::make_shared<const vornakel::HotkeyData>();
    // With no actions the default table is a single empty entry. It is set by hand because the
    // Editor was built with the kit's full table, and entry copies whatever is in force.
    e.app.hotkey_bindings = e.app.hotkey_panel().default_bindings();
    e.app.activate_main_item(4);
    EXPECT_TRUE(e.app.unbound_units.empty());
    EXPECT_FALSE(e.app.hotkey_unbound_warning);
    e.app.hotkey_capture = 40;  // past the one-entry table
    // Action 40 has no slot, so the letter must neither write past the end nor lengthen the table.
    e.press(Key::A);
    EXPECT_EQ(e.app.hotkey_bindings, Bindings(1));
}

}  // namespace
}  // namespace qm_view

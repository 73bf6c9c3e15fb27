// The in-game dialogs' model: the buttons each dialog shows in a plain and a shared match, the
// disabled ones, what the actions do to the pause, the tips, the keystroke help list and the end
// of a match, and the help list's scroll bar.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "app.hpp"
#include "app_fixture.hpp"
#include "fixtures/temp_dir.hpp"
#include "game_dialog.hpp"

namespace qm_view {
namespace {

using vornakel::Framebuffer;
using vornakel::menu::GameDialog;
namespace action = vornakel::menu::action;

// Builds on bare_app with the menu hidden, a 640 x 480 game rectangle and console art that is
// present but gets no layouts here. add_layout dereferences console_art, so it depends on this
// emplace.
App match_app() {
    App app = testing_app::bare_app();
    app.menu_shown = false;
    app.game_rect = {0, 0, 640, 480};
    app.console_art.emplace();
    return app;
}

// Stores a layout under name, replacing one stored before. A default control goes in front, so the
// listed ones start at index 1. The dialog sits at 0, 0, which lets rect and abs_rect hold the
// same numbers. Text areas are given the kind BUTTON too.
void add_layout(App& app, const std::string& name, std::vector<std::pair<std::int32_t, vornakel::UiRect>> controls) {
    vornakel::UiDialog d;
    d.name = name;
    d.rect = {0, 0, 600, 450};
    d.controls.emplace_back();
    for (const auto& [id, rect] : controls) {
        vornakel::UiControl c;
        c.id = static_cast<std::uint32_t>(id);
        c.rect = c.abs_rect = rect;
        c.kind = "BUTTON";
        d.controls.push_back(c);
    }
    app.console_art->layouts.insert_or_assign(name, std::move(d));
}

// Keeps the order in which the calls were made. Records pile up over an app's lifetime, so a test
// that compares a second draw has to clear stub_calls first.
std::vector<std::string> calls_of(const App& app, std::string_view prefix) {
    std::vector<std::string> out;
    for (const std::string& c : app.stub_calls)
        if (c.starts_with(prefix))
            out.push_back(c);
    return out;
}

using Buttons = std::vector<std::pair<std::int32_t, std::string_view>>;

// The renderer's record of a dialog with those buttons, all enabled.
std::string dialog_record(std::string_view layout, std::size_t title_lines, const Buttons& buttons) {
    // The debug format quotes each label and escapes its control bytes, so a mismatch in a colour
    // or hotkey byte shows up in the comparison.
    std::string s = fmt::format("draw_glue_dialog_full {} {}", layout, title_lines);
    for (const auto& [id, label] : buttons)
        s += fmt::format(" {} {:?} true", id, label);
    return s;
}

TEST(GameDialogButtons, PlainAndSharedMatchesShowTheirOwnLists) {
    // A hex escape takes in every hex digit after it, so a literal is split where the next letter
    // is one of a to f: \x01 directly before "ave" would be read as \x01a. Before the o of "oad"
    // no split is needed.
    const Buttons plain_menu = {{1, "s\x04S\x01" "ave Game"}, {2, "l\x04L\x01oad Game"},  {3, "o\x04O\x01ptions"},
                                {5, "h\x04H\x01" "elp"},      {6, "jMission Ob\x04j\x01" "ectives"},
                                {7, "e\x04" "E\x01nd Mission"}, {-3, "\x1bReturn to Game (\x04" "Esc\x01)"}};
    Buttons shared_menu = plain_menu;
    // In a shared match id 8, Pause Game, takes the slot of id 2, Load Game. The record also
    // compares the order, so the position counts.
    shared_menu[1] = {8, "p\x04P\x01" "ause Game"};
    const Buttons plain_end = {{1, "r\x04R\x01" "estart Mission"}, {2, "q\x04Q\x01uit Mission"},
                               {3, "xE\x04x\x01it Program"}, {-3, "\x1bPrevious (\x04" "Esc\x01)"}};
    // Id 2 reads Surrender here instead of Quit Mission, and id 1, Restart Mission, is absent.
    const Buttons shared_end = {{2, "s\x04S\x01urrender"}, {3, "xE\x04x\x01it Program"},
                                {-3, "\x1bPrevious (\x04" "Esc\x01)"}};
    // The tips dialog's button 2 is its check box.
    const Buttons tips = {{-2, "o\x04O\x01K"}, {3, "p\x04P\x01revious Tip"}, {1, "n\x04N\x01" "ext Tip"}};
    const Buttons load = {{-2, "l\x04L\x01oad"}, {-3, "c\x04" "C\x01" "ancel"}};
    struct Case {
        GameDialog kind;
        bool shared;
        std::string record;
    };
    const Case cases[] = {
        {GameDialog::GameMenu, false, dialog_record("gamemenu", 1, plain_menu)},
        {GameDialog::GameMenu, true, dialog_record("gamemenu", 1, shared_menu)},
        {GameDialog::EndMission, false, dialog_record("abrtmenu", 1, plain_end)},
        {GameDialog::EndMission, true, dialog_record("abrtmenu", 1, shared_end)},
        {GameDialog::QuitConfirm, false,
         dialog_record("quit2mnu", 3, {{-2, "q\x04Q\x01uit Mission"}, {-3, "\x1b" "Cancel (\x04" "Esc\x01)"}})},
        {GameDialog::Tips, true, dialog_record("tips_dlg", 1, tips)},
        {GameDialog::LoadGame, false, dialog_record("loadgame", 0, load)},
    };
    for (const Case& c : cases) {
        App app = match_app();
        // A match counts as shared once match_setup holds a value; its contents stay at their
        // defaults.
        if (c.shared)
            app.mp.match_setup.emplace();
        Framebuffer fb(64, 48);
        app.draw_game_dialog(fb, c.kind);
        EXPECT_EQ(calls_of(app, "draw_glue_dialog_full"), std::vector<std::string>{c.record})
            << static_cast<int>(c.kind) << c.shared;
        EXPECT_TRUE(app.dialog_disabled.empty());
    }
}

TEST(GameDialogButtons, TheDefaultButtonOfEachKindIsMarked) {
    // The game menu marks its Return button (-3), the confirmations their -2 button.
    App app = match_app();
    add_layout(app, "gamemenu", {{-3, {100, 100, 90, 30}}, {1, {100, 200, 90, 30}}});
    // This layout holds both -3 and -2, so the mark has to follow from the dialog's kind and
    // cannot be chosen by id alone.
    add_layout(app, "restart", {{-3, {100, 100, 90, 30}}, {-2, {100, 200, 90, 30}}});
    // marked_y is the row just above the expected button: 100 - 1 = 99 or 200 - 1 = 199. Column 98
    // lies two pixels left of the buttons' edge at 100.
    for (const auto& [kind, marked_y] : {std::pair{GameDialog::GameMenu, 99}, std::pair{GameDialog::RestartConfirm, 199}}) {
        Framebuffer fb(640, 480);
        app.draw_game_dialog(fb, kind);
        // The default band's row above the button, at its first column.
        EXPECT_EQ(fb.pixels[static_cast<std::size_t>(marked_y) * 640 + 98], 0x0C48CCu) << static_cast<int>(kind);
        const std::int32_t other_y = marked_y == 99 ? 199 : 99;
        EXPECT_NE(fb.pixels[static_cast<std::size_t>(other_y) * 640 + 98], 0x0C48CCu) << static_cast<int>(kind);
    }
}

TEST(GameDialogDisabled, SaveNeedsANameDeleteAndLoadASelectedRow) {
    vornakel::fixtures::TempDir dir;
    // With one saved game, row 0 is the sole valid selection.
    dir.write("one.vksave", "x");
    struct Case {
        GameDialog kind;
        std::string name;
        std::optional<std::size_t> selection;
        std::vector<std::int32_t> disabled;
    };
    // Id -2 confirms the dialog and 3 is Delete. A name of blanks counts as empty, the wide space
    // U+3000 included, so the second case still disables -2 while its selected row keeps Delete
    // enabled. The ids are compared in order, -2 before 3.
    const Case cases[] = {
        {GameDialog::SaveGame, "", std::nullopt, {-2, 3}},
        {GameDialog::SaveGame, " \t\u3000", 0, {-2}},
        {GameDialog::SaveGame, "x", std::nullopt, {3}},
        {GameDialog::SaveGame, "x", 1, {3}},  // past the one save
        {GameDialog::SaveGame, "x", 0, {}},
        {GameDialog::LoadGame, "", std::nullopt, {-2}},
        {GameDialog::LoadGame, "", 1, {-2}},
        {GameDialog::LoadGame, "", 0, {}},
        {GameDialog::GameMenu, "", std::nullopt, {}},
        {GameDialog::Tips, "", std::nullopt, {}},
    };
    for (const Case& c : cases) {
        App app = match_app();
        app.saves_dir = dir.path();
        app.save_name = c.name;
        app.save_selection = c.selection;
        EXPECT_EQ(app.game_dialog_disabled(c.kind), c.disabled) << static_cast<int>(c.kind) << " " << c.name;
    }
}

TEST(GameDialogActions, OpeningPausesAPlainMatchAndSwitchingKeepsThePause) {
    App app = match_app();
    app.game_dialog_action(0);
    EXPECT_EQ(app.open_dialog, std::optional{GameDialog::GameMenu});
    EXPECT_TRUE(app.paused);
    EXPECT_EQ(app.played_sounds, std::vector<std::string>{"ui_click"});
    // The pause is lifted by hand so that a second pause on switching would show. The hovered
    // control belonged to the old dialog and must be forgotten with it.
    app.paused = false;
    app.hovered_control = 3;
    app.game_dialog_action(5);
    EXPECT_EQ(app.open_dialog, std::optional{GameDialog::Objectives});
    EXPECT_FALSE(app.paused);
    EXPECT_FALSE(app.hovered_control);
    app.paused = true;
    app.game_dialog_action(action::RETURN_TO_GAME);
    EXPECT_FALSE(app.open_dialog);
    EXPECT_FALSE(app.paused);

    App shared = match_app();
    shared.mp.match_setup.emplace();
    shared.game_dialog_action(0);
    EXPECT_EQ(shared.open_dialog, std::optional{GameDialog::GameMenu});
    EXPECT_FALSE(shared.paused);
}

// The outcome depends on app.net and not on match_setup: both rounds have a setup, but the one
// with a net session stays unpaused. The dialog closes either way.
TEST(GameDialogActions, PauseHaltsAGameAgainstTheComputerButNotALanGame) {
    for (const bool lan : {false, true}) {
        App app = match_app();
        app.mp.match_setup.emplace();  // a custom game, or the LAN match's setup
        if (lan)
            app.net.emplace();
        app.game_dialog_action(0);
        app.game_dialog_action(action::PAUSE);
        EXPECT_FALSE(app.open_dialog);
        EXPECT_EQ(app.paused, !lan);
        EXPECT_EQ(app.status_text, lan ? "Pause Game is not available in LAN games yet" : "Game paused - F10 for the menu");
    }
    // Closing a dialog in a LAN match keeps the session's own pause.
    App app = match_app();
    app.mp.match_setup.emplace();
    app.net.emplace();
    // Opening the menu does not pause a match with a setup, so the pause expected at the end comes
    // from the session's flag, which the return carries into app.paused.
    app.net->paused = true;
    app.game_dialog_action(0);
    app.game_dialog_action(action::RETURN_TO_GAME);
    EXPECT_TRUE(app.paused);
}

// The pause made by opening the menu outlasts the dialog, so the match stays halted behind the
// options screen. A reset prompt left from before is taken down.
TEST(GameDialogActions, OptionsLeavesNoDialogOpenAndShowsTheOptionsScreen) {
    App app = match_app();
    app.options_reset_prompt = true;
    app.game_dialog_action(0);
    app.game_dialog_action(action::OPTIONS);
    EXPECT_FALSE(app.open_dialog);
    EXPECT_TRUE(app.options_from_game);
    EXPECT_FALSE(app.options_reset_prompt);
    EXPECT_EQ(app.menu_screen, vornakel::menu::MenuScreen{vornakel::menu::Options{}});
    EXPECT_TRUE(app.paused);
}

// Seven tips make 6 the last index. From 0, Previous wraps to 6, two Next steps give 0 and then 1,
// and closing the tips dialog moves on once more, to 2.
TEST(GameDialogActions, TipsStepRoundTheListAndOkAdvancesOnce) {
    App app = match_app();
    app.tips = {"t0", "t1", "t2", "t3", "t4", "t5", "t6"};
    app.game_dialog_action(6);
    app.game_dialog_action(action::PREVIOUS_TIP);
    EXPECT_EQ(app.tip_index, 6u);
    app.game_dialog_action(action::NEXT_TIP);
    app.game_dialog_action(action::NEXT_TIP);
    EXPECT_EQ(app.tip_index, 1u);
    app.game_dialog_action(action::RETURN_TO_GAME);
    EXPECT_EQ(app.tip_index, 2u);
    EXPECT_FALSE(app.open_dialog);
    // Return to Game from another dialog leaves the tip alone; without tips the index stays 0.
    app.game_dialog_action(0);
    app.game_dialog_action(action::RETURN_TO_GAME);
    EXPECT_EQ(app.tip_index, 2u);
    // With no tips, wrapping by the list's size would divide by zero, so both steps need to leave
    // the index alone.
    App none = match_app();
    none.game_dialog_action(action::NEXT_TIP);
    none.game_dialog_action(action::PREVIOUS_TIP);
    EXPECT_EQ(none.tip_index, 0u);

    const bool before = app.live_options.tips_at_startup;
    app.game_dialog_action(action::TOGGLE_STARTUP_TIPS);
    EXPECT_EQ(app.live_options.tips_at_startup, !before);
}

TEST(GameDialogActions, TheTipsDialogShowsTheTipAndTheCheckBoxState) {
    App app = match_app();
    app.tips = {"first", "second"};
    app.tip_index = 1;
    app.live_options.tips_at_startup = true;
    // With each width measured as 0 no text is too wide for its area, so a tip stays one line and
    // makes one record.
    app.stub_results.glue_measure = [](std::string_view, std::uint8_t, float) { return 0.0f; };
    // Control -10 is the tip's text area and 2 the check box. One pixel is three reference units
    // at this size, so the left edge at 100 becomes 300 and the text is expected at 299.
    add_layout(app, "tips_dlg", {{-10, {100, 100, 200, 60}}, {2, {100, 200, 16, 16}}});
    Framebuffer fb(640, 480);
    app.draw_game_dialog(fb, GameDialog::Tips);
    EXPECT_EQ(calls_of(app, "glue_shadow_text"),
              std::vector<std::string>{R"(glue_shadow_text "second" false 0x000000 299 348)"});
    EXPECT_EQ(fb.pixels[200u * 640 + 99], 0x0C3091u);  // checked
    // Out of range: an empty tip.
    app.tip_index = 5;
    app.stub_calls.clear();
    app.draw_game_dialog(fb, GameDialog::Tips);
    EXPECT_EQ(calls_of(app, "glue_shadow_text"),
              std::vector<std::string>{R"(glue_shadow_text "" false 0x000000 299 348)"});
}

TEST(GameDialogActions, EndingTheMatch) {
    {
        // Quit Mission: the episode screen at the edition's first campaign.
        for (const bool expansion : {false, true}) {
            App app = match_app();
            app.expansion = expansion;
            app.game_dialog_action(3);
            app.game_dialog_action(action::QUIT_MISSION);
            EXPECT_TRUE(app.menu_shown);
            EXPECT_FALSE(app.open_dialog);
            EXPECT_EQ(app.menu_screen, vornakel::menu::MenuScreen{vornakel::menu::Episode{}});
            EXPECT_EQ(app.episode_cursor, expansion ? 3u : 0u);
        }
    }
    {
        // Surrender: a defeat for the score screen, with its music.
        App app = match_app();
        app.mp.match_setup.emplace();
        app.world.tick = 777;
        // A countdown still running makes its reset to 0 visible, as the odd tick does for the
        // copy into result_tick.
        app.result_countdown = 9;
        app.game_dialog_action(1);
        app.game_dialog_action(action::SURRENDER);
        EXPECT_FALSE(app.open_dialog);
        // An undecided match has no value and a lost one holds false, so the optional is compared
        // as a whole; EXPECT_FALSE on it would test for a missing result.
        EXPECT_EQ(app.game_result, std::optional<bool>(false));
        EXPECT_TRUE(app.result_panel);
        EXPECT_EQ(app.result_countdown, 0u);
        EXPECT_EQ(app.result_tick, 777u);
        EXPECT_EQ(calls_of(app, "play_result_music"), std::vector<std::string>{"play_result_music defeat"});
    }
    {
        // Exit Program: the frame loop ends the program; the dialog stays.
        App app = match_app();
        app.game_dialog_action(4);
        app.game_dialog_action(action::EXIT_PROGRAM);
        EXPECT_TRUE(app.quit_requested);
        EXPECT_EQ(app.open_dialog, std::optional{GameDialog::ExitConfirm});
    }
}

TEST(GameDialogHelp, TheListClampsItsScrollAndTheThumbSitsAtTheBottom) {
    App app = match_app();
    for (int i = 0; i < 10; ++i)
        app.help_lines.push_back(fmt::format("line {}", i));
    // 64 pixels: 192 reference units, four rows of 48.
    add_layout(app, "help", {{1, {100, 100, 300, 64}}});
    // Ten lines in four rows leave 10 - 4 = 6 as the largest scroll. The draw clamps 9 to 6 and
    // writes it back, so the stored value agrees with the lines on screen.
    app.help_scroll = 9;
    Framebuffer fb(640, 480);
    app.draw_game_dialog(fb, GameDialog::KeystrokeHelp);
    EXPECT_EQ(app.help_scroll, 6u);
    std::vector<std::string> shown;
    for (const std::string& c : calls_of(app, "glue_text_face"))
        if (c.find("0xDFDFFF") != std::string::npos)
            shown.push_back(c);
    // The text starts 8 units inside the area, at 300 + 8, and each row lies 48 units below the
    // last.
    EXPECT_EQ(shown, (std::vector<std::string>{R"(glue_text_face "line 6" 0xDFDFFF false 308 330 31.2 3)",
                                               R"(glue_text_face "line 7" 0xDFDFFF false 308 378 31.2 3)",
                                               R"(glue_text_face "line 8" 0xDFDFFF false 308 426 31.2 3)",
                                               R"(glue_text_face "line 9" 0xDFDFFF false 308 474 31.2 3)"}));
    // a = 9, sw = 8: the track at x = round((300 + 900 - 34) / 3) = 389, rows 109 .. 154; the thumb's
    // outline starts 2 in, at the track's bottom (offset 46 - 8 = 38).
    const auto px = [&](int x, int y) { return fb.pixels[static_cast<std::size_t>(y) * 640 + static_cast<std::size_t>(x)]; };
    EXPECT_EQ(px(389, 109), 0x0C48CCu);
    EXPECT_EQ(px(389, 154), 0x0C48CCu);
    // The track's top is row 109, so the outline starts at 109 + 38 + 2 = 149. It is four pixels
    // across, which puts the far corner at 394, 152. With the thumb at the top the first row would
    // be 109 + 2 = 111.
    EXPECT_EQ(px(391, 149), 0x6E8CFFu);
    EXPECT_EQ(px(394, 152), 0x6E8CFFu);
    EXPECT_NE(px(391, 111), 0x6E8CFFu);
    // The arrows: a point at the top row, widening downwards.
    EXPECT_EQ(px(393, 100), 0x0C48CCu);
    EXPECT_EQ(px(393, 163), 0x0C48CCu);

    // At the top the thumb is at the top.
    app.help_scroll = 0;
    // A new buffer keeps pixels of the first draw from being taken for the second thumb.
    fb = Framebuffer(640, 480);
    app.draw_game_dialog(fb, GameDialog::KeystrokeHelp);
    EXPECT_EQ(px(391, 111), 0x6E8CFFu);
    EXPECT_NE(px(391, 149), 0x6E8CFFu);
}

TEST(GameDialogHelp, ColourBytesSwitchTheSegmentsColour) {
    App app = match_app();
    // A colour byte holds until the next one: 3 gives 0xFCFC38, 4 gives 0xFFFFFF and 1 returns to
    // the list's 0xDFDFFF. The bytes are not drawn themselves, and each change starts a new text
    // call.
    app.help_lines = {"a\x03" "B\x04" "c\x01" "d"};
    add_layout(app, "help", {{1, {100, 100, 300, 64}}});
    Framebuffer fb(640, 480);
    app.draw_game_dialog(fb, GameDialog::KeystrokeHelp);
    std::vector<std::string> colours;
    for (const std::string& c : calls_of(app, "glue_text_face"))
        if (c.find(" 0x000000 ") == std::string::npos)
            colours.push_back(c.substr(0, c.find(" false")));
    EXPECT_EQ(colours, (std::vector<std::string>{R"(glue_text_face "a" 0xDFDFFF)", R"(glue_text_face "B" 0xFCFC38)",
                                                 R"(glue_text_face "c" 0xFFFFFF)", R"(glue_text_face "d" 0xDFDFFF)"}));
}

TEST(GameDialogObjectives, TheMapsTextOrTheDefault) {
    App app = match_app();
    EXPECT_EQ(app.objectives_text(), DEFAULT_OBJECTIVES);
    app.scenario.strings = {"Kill\r\nall", "   ", ""};
    app.world.triggers.emplace();
    // The list is indexed by player and holds string numbers counted from 1, so player 1's value 1
    // means strings[0]. Its carriage return is removed and the line feed stays.
    app.world.triggers->objectives = {std::nullopt, 1u};
    app.local_player = 1;
    EXPECT_EQ(app.objectives_text(), "Kill\nall");
    // Each value falls back for its own reason: 0 names no string, 2 a blank one, 3 an empty one,
    // and 4 lies past the three strings.
    for (const std::uint32_t n : {0u, 2u, 3u, 4u}) {
        app.world.triggers->objectives[1] = n;
        EXPECT_EQ(app.objectives_text(), DEFAULT_OBJECTIVES) << n;
    }
    // The list has two entries, so player 2 lies past its end and the index must be checked before
    // the read.
    app.local_player = 2;
    EXPECT_EQ(app.objectives_text(), DEFAULT_OBJECTIVES);
}

TEST(GameDialogPanels, TipsAndObjectivesDrawTheirFixedContent) {
    App app = match_app();
    app.tips = {"a real tip"};
    app.draw_tips_panel(*std::make_unique<Framebuffer>(64, 48));
    app.draw_objectives_panel(*std::make_unique<Framebuffer>(64, 48));
    EXPECT_EQ(calls_of(app, "draw_glue_dialog_full"),
              (std::vector<std::string>{
                  dialog_record("tips_dlg", 1, {{-2, "o\x04O\x01K"}, {3, "p\x04P\x01revious Tip"}, {1, "n\x04N\x01" "ext Tip"}}),
                  dialog_record("objctdlg", 1, {{-3, "\x1bPrevious (\x04" "Esc\x01)"}})}));
    // The panel draws its fixed sentence although app.tips holds a tip. The area is wide enough to
    // keep the sentence on one line.
    add_layout(app, "tips_dlg", {{-10, {100, 100, 900, 60}}});
    app.stub_calls.clear();
    Framebuffer fb(640, 480);
    app.draw_tips_panel(fb);
    EXPECT_EQ(calls_of(app, "glue_shadow_text"),
              std::vector<std::string>{
                  R"(glue_shadow_text "Tips are read from your Quellmark installation." false 0x000000 299 348)"});
}

}  // namespace
}  // namespace qm_view

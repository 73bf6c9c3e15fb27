// The in-game dialogs of the App: what each button does, which buttons are disabled, the list
// areas the input tests, and the selection of a saved game. Drawing is game_dialog_draw.cpp's.
#include "game_dialog.hpp"

#include <algorithm>
#include <system_error>

#include <fmt/format.h>

#include "app.hpp"
#include "core/unicode_text.hpp"
#include "game_input_parts.hpp"
#include "input_dispatch.hpp"
#include "menu.hpp"
#include "ui_art.hpp"

namespace qm_view {

using vornakel::menu::GameDialog;
namespace action = vornakel::menu::action;

namespace {

// The position in this table is the numeric value of the GameDialog, and TITLES is read the same
// way. A row inserted or moved in one table alone would pair a dialog's picture with another
// dialog's title.
constexpr std::array<std::string_view, vornakel::menu::GAME_DIALOG_COUNT> LAYOUTS = {
    "gamemenu", "abrtmenu", "restart", "quit2mnu", "quit", "objctdlg", "tips_dlg", "helpmenu", "help",
    "savegame", "loadgame",
};
constexpr std::array<std::string_view, vornakel::menu::GAME_DIALOG_COUNT> TITLES = {
    "Game Menu",
    "End Mission",
    "Are you sure you\nwant to restart\nthe mission?",
    "Are you sure you\nwant to quit\nthe mission?",
    "Are you sure you\nwant to exit\nQuellmark?",
    "Mission Objectives",
    "Quellmark Tips",
    "Help Menu",
    "Quellmark Help",
    "Save Game",
    "Load Game",
};

}  // namespace

// at() makes a kind beyond the table throw std::out_of_range instead of reading past its end.
std::string_view game_dialog_layout(GameDialog kind) { return LAYOUTS.at(static_cast<std::size_t>(kind)); }

std::string_view game_dialog_title(GameDialog kind) { return TITLES.at(static_cast<std::size_t>(kind)); }

// The result is a control id, not a position in the button list. renderer_buttons compares it with
// each button's control to mark the default one.
std::int32_t game_dialog_default(GameDialog kind) {
    switch (kind) {
    case GameDialog::GameMenu:
    case GameDialog::EndMission:
    case GameDialog::Objectives:
    case GameDialog::Help: return vornakel::menu::CONTROL_BACK;
    default: return vornakel::menu::CONTROL_DEFAULT;
    }
}

namespace {

// Closing a dialog: a plain match runs again, a LAN match keeps its own pause.
void close_dialog(App& app) {
    app.open_dialog.reset();
    app.hovered_control.reset();
    app.paused = app.net ? app.net->paused : false;
}

}  // namespace

// One number carries two meanings: a value below GAME_DIALOG_COUNT opens the dialog of that value,
// and the others are matched against the action constants. An action constant below the count
// would open a dialog and never reach the switch.
void App::game_dialog_action(std::uint8_t act) {
    note_call(fmt::format("game_dialog_action {}", act));
    play("ui_click");
    if (act < vornakel::menu::GAME_DIALOG_COUNT) {
        const auto kind = static_cast<GameDialog>(act);
        // Only the first dialog sets the pause. Going from one dialog to another leaves the pause
        // as it stands.
        if (!open_dialog && game_input::may_pause(*this))
            paused = true;
        open_dialog = kind;
        hovered_control.reset();
        if (kind == GameDialog::KeystrokeHelp) {
            help_scroll = 0;
        } else if (kind == GameDialog::SaveGame) {
            // The save dialog starts with no name and no row, so game_dialog_disabled turns off
            // both its default button and control 3 until the player types or picks something.
            save_name.clear();
            save_selection.reset();
            save_selection_path.reset();
        } else if (kind == GameDialog::LoadGame) {
            // The load dialog starts on the first save when there is one, so its default button
            // works at once. With an empty listing the selection stays empty and the button is
            // disabled.
            save_selection.reset();
            save_selection_path.reset();
            if (const auto files = save_list(0); !files.empty()) {
                save_selection = 0;
                save_selection_path = files.front();
            }
        }
        return;
    }
    // At least 1, because the tip steps below divide by it. Without tips, (0 + 1) % 1 keeps the
    // index at 0.
    const std::size_t tip_count = std::max<std::size_t>(tips.size(), 1);
    switch (act) {
    case action::RETURN_TO_GAME:
        // Leaving the tips dialog moves on, so the next opening shows another tip; with 5 tips,
        // index 4 wraps to 0. This must be tested before close_dialog, which empties open_dialog.
        if (open_dialog == GameDialog::Tips)
            tip_index = (tip_index + 1) % tip_count;
        close_dialog(*this);
        break;
    case action::PAUSE:
        // The dialog is closed by hand here, since close_dialog would also end the pause this
        // action asks for.
        open_dialog.reset();
        hovered_control.reset();
        if (net) {
            status("Pause Game is not available in LAN games yet");
        } else {
            paused = true;
            status("Game paused - F10 for the menu");
        }
        break;
    case action::OPTIONS:
        open_dialog.reset();
        hovered_control.reset();
        options_from_game = true;
        options_reset_prompt = false;
        menu_screen = vornakel::menu::Options{};
        if (game_input::may_pause(*this))
            paused = true;
        break;
    // The dialog and its pause are cleared before the map loads again.
    case action::RESTART:
        close_dialog(*this);
        load_map(map_index);
        break;
    case action::QUIT_MISSION:
        close_dialog(*this);
        open_menu();
        // The first slot row of the edition, in the numbering of slot_row: 3 for the expansion, 0
        // for the base edition. Cursor and screen are set after open_menu so that they have the
        // last word.
        episode_cursor = expansion ? 3 : 0;
        menu_screen = vornakel::menu::Episode{};
        break;
    case action::SURRENDER: {
        close_dialog(*this);
        game_result = false;
        result_panel = true;
        result_countdown = 0;
        result_tick = world.tick;
        // An observer's number lies past the player list, so it has no race and the backdrop is
        // chosen without one.
        const auto race = local_player < world.players.size() ? std::optional(world.players[local_player].race)
                                                               : std::nullopt;
        score_backdrop = vornakel::ui_art::load_dds(asset_root, score_backdrop_path(race, false, false));
        play_result_music(false);
        break;
    }
    case action::EXIT_PROGRAM: quit_requested = true; break;
    // The count is added before 1 is taken off because the arithmetic is unsigned. From index 0
    // with 5 tips, (0 + 5 - 1) % 5 gives 4, the last tip.
    case action::PREVIOUS_TIP: tip_index = (tip_index + tip_count - 1) % tip_count; break;
    case action::NEXT_TIP: tip_index = (tip_index + 1) % tip_count; break;
    case action::TOGGLE_STARTUP_TIPS: live_options.tips_at_startup = !live_options.tips_at_startup; break;
    case action::SAVE: save_game(); break;
    case action::DELETE_SAVE:
        // The row's own file, and only while the listing still holds it.
        if (save_selection && save_selection_path) {
            const auto files = save_list(0);
            if (std::find(files.begin(), files.end(), *save_selection_path) != files.end()) {
                std::error_code ec;
                std::filesystem::remove(*save_selection_path, ec);  // a failure leaves the file listed
                // The selection goes even when the removal failed. After a successful one the same
                // row number would point at a different save.
                save_selection.reset();
                save_selection_path.reset();
            }
        }
        break;
    case action::LOAD:
        if (save_selection && save_selection_path) {
            const auto files = save_list(0);
            if (std::find(files.begin(), files.end(), *save_selection_path) != files.end()) {
                // A copy, so that load_save does not work on a reference to App state that may
                // change while it loads. A file no longer listed leaves the dialog open and loads
                // nothing.
                const std::filesystem::path path = *save_selection_path;
                close_dialog(*this);
                load_save(path, false);
            }
        }
        break;
    default: break;
    }
}

// Keeps the row and its path together: the row serves the highlight and the disabled buttons,
// while deleting and loading go by the path, which still names the same file if the listing
// shifts. In the save dialog the row's name is also put in the name box.
void App::select_save_row(std::size_t row) {
    const auto files = save_list(0);
    if (row >= files.size())
        return;
    save_selection = row;
    save_selection_path = files[row];
    if (open_dialog == GameDialog::SaveGame) {
        const auto names = save_names();
        save_name = row < names.size() ? names[row] : std::string{};
    }
}

// Returns control ids; kinds other than the save and load dialogs have none disabled.
std::vector<std::int32_t> App::game_dialog_disabled(GameDialog kind) {
    std::vector<std::int32_t> out;
    if (kind != GameDialog::SaveGame && kind != GameDialog::LoadGame)
        return out;
    // A row left over from a longer listing counts as no selection: row 4 with 4 files is out of
    // range.
    const bool selected = save_selection && *save_selection < save_list(0).size();
    if (kind == GameDialog::SaveGame) {
        // A name of nothing but white space cannot be saved.
        if (vornakel::trim_white(save_name).empty())
            out.push_back(vornakel::menu::CONTROL_DEFAULT);
        if (!selected)
            out.push_back(3);
    } else if (!selected) {
        out.push_back(vornakel::menu::CONTROL_DEFAULT);
    }
    return out;
}

// Gives one rectangle for each save that fits, empty without the console art, the layout or its
// control 1. draw_save_parts draws from these same rectangles, so what is shown and what can be
// clicked agree.
std::vector<vornakel::ui::Rect> App::dialog_list_rows(std::string_view layout, std::size_t count) {
    std::vector<vornakel::ui::Rect> rows;
    const vornakel::UiDialog* dialog = console_art ? console_art->layout(layout) : nullptr;
    const vornakel::UiControl* list = dialog ? dispatch::control_with_id(*dialog, 1) : nullptr;
    if (!list || count == 0)
        return rows;
    const vornakel::ui::Rect r = hud_rect(layout, {list->abs_rect.x, list->abs_rect.y, list->abs_rect.w, list->abs_rect.h});
    const std::int64_t rh = vornakel::menu::round_to_i32(static_cast<float>(game_rect.h) / 480.0f * 16.0f);
    // A very small game area rounds the row height to 0, which would yield rows without height.
    if (rh <= 0)
        return rows;
    for (std::int64_t k = 0; k < static_cast<std::int64_t>(count); ++k) {
        // Only whole rows count. With a game area 1440 high a row is 48, so a list 200 high holds
        // tops at 2, 50, 98 and 146; the next row would end at 242 and stops the loop.
        const std::int64_t top = std::int64_t{r.y} + 2 + k * rh;
        if (top + rh > std::int64_t{r.y} + r.h)
            break;
        // Two pixels are left free on each side for the two nested outlines of the list.
        rows.push_back({r.x + 2, static_cast<std::int32_t>(top), r.w - 4, static_cast<std::int32_t>(rh)});
    }
    return rows;
}

// The list area of the keystroke help, taken from the same control that draw_help_list fills, so
// both follow the layout together.
std::optional<vornakel::ui::Rect> App::dialog_control_rect() {
    const vornakel::UiDialog* dialog = console_art ? console_art->layout("help") : nullptr;
    const vornakel::UiControl* list = dialog ? dispatch::control_with_id(*dialog, 1) : nullptr;
    if (!list)
        return std::nullopt;
    return hud_rect("help", {list->abs_rect.x, list->abs_rect.y, list->abs_rect.w, list->abs_rect.h});
}

}  // namespace qm_view

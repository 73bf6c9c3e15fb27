// The in-game dialogs of the App as far as the input needs them: opening and closing, the
// disabled buttons and the list areas. Drawing and the buttons' own commands come with the
// dialogs.
#include <algorithm>

#include <fmt/format.h>

#include "app.hpp"
#include "input_dispatch.hpp"
#include "menu.hpp"

namespace qm_view {

using vornakel::menu::GameDialog;

void App::game_dialog_action(std::uint8_t action) {
    note_call(fmt::format("game_dialog_action {}", action));
    if (action < vornakel::menu::GAME_DIALOG_COUNT) {
        open_dialog = static_cast<GameDialog>(action);
        hovered_control.reset();
        if (!multiplayer_game())
            paused = true;
    } else if (action == vornakel::menu::action::RETURN_TO_GAME) {
        open_dialog.reset();
        hovered_control.reset();
        paused = false;  // no LAN session to keep a pause of its own
    }
}

std::vector<std::int32_t> App::game_dialog_disabled(GameDialog kind) {
    std::vector<std::int32_t> out;
    if (kind != GameDialog::SaveGame && kind != GameDialog::LoadGame)
        return out;
    const bool selected = save_selection && *save_selection < save_list(0).size();
    if (kind == GameDialog::SaveGame) {
        const bool blank = std::all_of(save_name.begin(), save_name.end(), [](char c) {
            return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
        });
        if (blank)
            out.push_back(vornakel::menu::CONTROL_DEFAULT);
        if (!selected)
            out.push_back(3);
    } else if (!selected) {
        out.push_back(vornakel::menu::CONTROL_DEFAULT);
    }
    return out;
}

std::vector<vornakel::ui::Rect> App::dialog_list_rows(std::string_view layout, std::size_t count) {
    std::vector<vornakel::ui::Rect> rows;
    const vornakel::UiDialog* dialog = console_art ? console_art->layout(layout) : nullptr;
    const vornakel::UiControl* list = dialog ? dispatch::control_with_id(*dialog, 1) : nullptr;
    if (!list || count == 0)
        return rows;
    const vornakel::ui::Rect r = hud_rect(layout, {list->abs_rect.x, list->abs_rect.y, list->abs_rect.w, list->abs_rect.h});
    const std::int64_t rh = vornakel::menu::round_to_i32(static_cast<float>(game_rect.h) / 480.0f * 16.0f);
    if (rh <= 0)
        return rows;
    for (std::int64_t k = 0; k < static_cast<std::int64_t>(count); ++k) {
        const std::int64_t top = std::int64_t{r.y} + 2 + k * rh;
        if (top + rh > std::int64_t{r.y} + r.h)
            break;
        rows.push_back({r.x + 2, static_cast<std::int32_t>(top), r.w - 4, static_cast<std::int32_t>(rh)});
    }
    return rows;
}

std::optional<vornakel::ui::Rect> App::dialog_control_rect() {
    const vornakel::UiDialog* dialog = console_art ? console_art->layout("help") : nullptr;
    const vornakel::UiControl* list = dialog ? dispatch::control_with_id(*dialog, 1) : nullptr;
    if (!list)
        return std::nullopt;
    return hud_rect("help", {list->abs_rect.x, list->abs_rect.y, list->abs_rect.w, list->abs_rect.h});
}

}  // namespace qm_view

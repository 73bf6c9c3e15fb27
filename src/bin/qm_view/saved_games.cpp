// The Saved Games screen: the save list in a classic list dialog with Delete, Ok and Cancel, its
// input, and the removal of a listed file that it shares with the replay browser.
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "app.hpp"
#include "list_screen.hpp"

namespace qm_view {

namespace menu = vornakel::menu;

// The first list row on show. The list scrolls only as far as it must to make the selected row the
// last visible one: with ten rows on show, selection 12 gives 12 - 9 = 3, so rows 3 to 12 appear.
// Drawing, hit testing and row clicks all take the top from here, so they agree on which file a
// row means.
std::size_t App::saved_games_top(std::size_t count) const {
    if (count == 0)
        return 0;
    // A selection past the end, as after the list has shrunk, counts as the last entry here;
    // list_selection itself is left alone.
    const std::size_t selected = std::min(list_selection, count - 1);
    return selected >= menu::SAVED_LIST_ROWS ? selected - (menu::SAVED_LIST_ROWS - 1) : 0;
}

std::vector<GlueRow> App::saved_games_rows(std::span<const std::filesystem::path> saves) {
    const std::size_t top = saved_games_top(saves.size());
    // The top is 0 or at most count - 1, so the subtraction cannot wrap and an empty list gives an
    // empty span.
    const std::span<const std::filesystem::path> shown =
        saves.subspan(top, std::min(saves.size() - top, menu::SAVED_LIST_ROWS));
    std::vector<GlueRow> rows;
    rows.reserve(shown.size());
    for (std::size_t i = 0; i < shown.size(); ++i)
        rows.push_back(GlueRow{saved_row_text(shown[i], saved_summaries.get(shown[i]).summary), top + i == list_selection});
    saved_summaries.retain(shown);
    return rows;
}

std::vector<GlueButton> App::saved_games_buttons(std::size_t saves) {
    return {{"Delete", saves > 0}, {"Ok", saves > 0}, {"Cancel", true}};
}

void App::draw_saved(vornakel::Framebuffer& fb) {
    const std::vector<std::filesystem::path> saves = save_list(0);
    const std::vector<GlueRow> rows = saved_games_rows(saves);
    const std::vector<GlueButton> buttons = saved_games_buttons(saves.size());
    // Null when the art set or its list panel is absent. Otherwise it points into glue_art, which
    // must stay in place until the draw is done.
    const vornakel::DdsImage* panel = glue_art && glue_art->load_plist ? &*glue_art->load_plist : nullptr;
    draw_glue_list(fb, menu::SAVED_LIST, panel, "Saved Games", rows, buttons);
}

void App::saved_games_hit(std::int32_t px, std::int32_t py, MenuHit& hit) {
    const std::size_t count = save_list(0).size();
    const std::size_t top = saved_games_top(count);
    const std::size_t shown = std::min(count - top, menu::SAVED_LIST_ROWS);
    // Undoes the menu's scaling. Only x has an origin to take off: at scale 2 with origin 160,
    // pixel 360 becomes (360 - 160) / 2 = 100.
    const float s = menu_geometry.scale;
    const float sx = static_cast<float>(std::int64_t{px} - menu_geometry.origin_x) / s;
    const float sy = static_cast<float>(py) / s;
    const std::optional<menu::ListHit> found = menu::SAVED_LIST.hit(shown, sx, sy);
    if (!found)
        return;
    switch (found->kind) {
    case menu::ListHit::Kind::Ok: hit.kind = MenuHit::Ok; break;
    case menu::ListHit::Kind::Cancel: hit.kind = MenuHit::Back; break;
    case menu::ListHit::Kind::Extra: hit.kind = MenuHit::Delete; break;
    case menu::ListHit::Kind::Row:
        hit.kind = MenuHit::Row;
        // Counted from the top visible row, not from the start of the list; handle_saved_input
        // adds the scroll offset.
        hit.index = found->row;
        break;
    case menu::ListHit::Kind::Third: break;  // the dialog has no third button
    }
}

void App::delete_listed_file(const std::filesystem::path& path) {
    // unlink, not remove: a folder that happens to carry the extension is never taken away.
    if (::unlink(path.c_str()) != 0)
        status(fmt::format("Cannot delete {}: {}", path.string(), std::strerror(errno)));
}

void App::handle_saved_input(const MenuInput& input) {
    ListScreen list(*this, 0);
    const MenuHit hit = menu_pointer(input);
    if (hit.clicked) {
        switch (hit.kind) {
        case MenuHit::Ok:
            // A true result ends the input at once, so this frame's keys are not handled; after a
            // false one they still are.
            if (list.load())
                return;
            break;
        case MenuHit::Back: list.leave(); return;
        case MenuHit::Delete: list.remove(); break;
        case MenuHit::Row: {
            // The top is worked out from the selection before it changes, and the click then moves
            // it: with ten rows on show and selection 12, clicking row 0 picks entry 3 and the
            // list scrolls back to the start.
            const std::size_t index = saved_games_top(list.files().size()) + hit.index;
            if (index < list.files().size() && index != list_selection) {
                list_selection = index;
                play("ui_click");
            }
            break;
        }
        default: break;
        }
    }
    list.keys(input.keys);
}

}  // namespace qm_view

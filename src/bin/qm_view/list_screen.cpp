/*
 * Holds a copy of one kind of save list, read at construction and again after a removal, and turns
 * keys into moves of the selection. That selection lives in the App, not here, so loading,
 * removing and leaving all work on the same index. Loading and removing check it against the list
 * first, as it can lie past the end, for instance when the list is empty.
 */
#include "list_screen.hpp"

#include <algorithm>

namespace qm_view {

ListScreen::ListScreen(App& app, std::uint8_t kind) : app_(app), kind_(kind), files_(app.save_list(kind)) {}

void ListScreen::leave() {
    app_.menu_screen = vornakel::menu::Episode{};
    app_.list_selection = 0;
    app_.play("ui_click");
}

bool ListScreen::load() {
    if (app_.list_selection >= files_.size())
        return false;
    app_.load_save(files_[app_.list_selection], kind_ == 1, app_.now());
    return true;
}

void ListScreen::remove() {
    if (app_.list_selection >= files_.size())
        return;
    app_.delete_listed_file(files_[app_.list_selection]);
    // Stepping back keeps the index inside the shortened list when its last entry goes: removing
    // entry 2 of three selects entry 1.
    app_.list_selection = app_.list_selection > 0 ? app_.list_selection - 1 : 0;
    app_.play("ui_click");
    files_ = app_.save_list(kind_);
}

void ListScreen::keys(std::span<const panewick::Key> keys) {
    using panewick::Key;
    for (const Key k : keys) {
        switch (k) {
        case Key::Down:
            if (!files_.empty())
                app_.list_selection = std::min(app_.list_selection + 1, files_.size() - 1);
            app_.play("ui_move");
            break;
        case Key::Up:
            app_.list_selection = app_.list_selection > 0 ? app_.list_selection - 1 : 0;
            app_.play("ui_move");
            break;
        case Key::Backspace:
        case Key::Delete: remove(); break;
        case Key::Enter:
        case Key::Space:
            if (load())
                return;
            break;
        case Key::Escape: leave(); return;
        default: break;
        }
    }
}

}  // namespace qm_view

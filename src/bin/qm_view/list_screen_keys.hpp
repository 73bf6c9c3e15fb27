// The keys the saved-games screen and the replay browser share.
#pragma once

#include <algorithm>
#include <span>

#include "app.hpp"

namespace qm_view {

// Down and Up move `app.list_selection` over the entries of `list` (read at each key: a removal
// changes it), Delete or Backspace removes the selected file, Enter or Space loads it (`load` gives whether the screen is done with this frame)
// and Escape leaves; nothing after a finished frame's key is read.
template <class List, class Load, class Remove, class Leave>
void list_screen_keys(App& app, std::span<const panewick::Key> keys, const List& list, Load load, Remove remove,
                      Leave leave) {
    using panewick::Key;
    for (const Key k : keys) {
        switch (k) {
        case Key::Down:
            if (!list.empty())
                app.list_selection = std::min(app.list_selection + 1, list.size() - 1);
            app.play("ui_move");
            break;
        case Key::Up:
            app.list_selection = app.list_selection > 0 ? app.list_selection - 1 : 0;
            app.play("ui_move");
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
